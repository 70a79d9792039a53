// The renderer context without OpenGL ES (TOLVIN_NO_EGL=1): initialisation values, the matrix
// stacks and their error codes, the frame matrix comparison, colours, the overlay buffers, the
// projection and clip tests, the inverse projection of the 3D chart's camera, vertex processing
// with registered and pool buffers, and the tile cache's bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/service/h_memory.h"
#include "terrain/render/ts_display.h"
#include "terrain/render/ts_tile_cache.h"

namespace {

std::vector<U32> s_front(1024 * 600), s_back(1024 * 600);

struct Context {
  tsDisplay d;
  explicit Context(S32 w = 1024, S32 h = 600) { tsDisplay_Init(&d, w, h, s_front.data(), s_back.data(), nullptr); }
  ~Context() { tsDisplay_Release(&d); }
};


void SetCombine(tsDisplay* d, const tsMatrix& m) { d->Combine = m; }

tsMatrix Identity() {
  tsMatrix m;
  tsMatrix_Identity(&m);
  return m;
}

// Runs first in this process: the previous frame's floats are zero bytes at start, and a zero
// matrix negated has -0.0 entries, so the first frame always differs.
TEST(TsDisplay, AFirstZeroFrameDiffersThenRepeats) {
  Context c;
  EXPECT_FALSE(tsDisplay_bHasGL());
  EXPECT_EQ(tsDisplay_BeginScene(&c.d), FALSE);
  EXPECT_EQ(tsDisplay_BeginScene(&c.d), TRUE);
  tsMatrix_Identity(&c.d.OpenGlMatrix);
  EXPECT_EQ(tsDisplay_BeginScene(&c.d), FALSE);
  EXPECT_EQ(tsDisplay_BeginScene(&c.d), TRUE);
}

TEST(TsDisplay, InitialisationValues) {
  Context c;
  EXPECT_EQ(c.d.ViewScaleX, 512);
  EXPECT_EQ(c.d.ViewScaleY, 300);
  EXPECT_EQ(c.d.ViewTransX, 0x2000000);
  EXPECT_EQ(c.d.ViewTransY, 0x12C0000);
  EXPECT_EQ(c.d.RenderPitch, 2048);
  EXPECT_EQ(c.d.DispSize, 614400);
  EXPECT_EQ(c.d.RenderMode, tsRM_FLAT);
  EXPECT_EQ(c.d.MVStackPtr, 0);
  EXPECT_EQ(c.d.ProjStackPtr, 0);
  EXPECT_EQ(c.d.Error, 0);
  EXPECT_EQ(c.d.VertexArray, nullptr);
  EXPECT_EQ(c.d.TexCoordArray, nullptr);
  EXPECT_EQ(c.d.TVerts, nullptr);
  EXPECT_EQ(c.d.CurTexturePtr, nullptr);
  EXPECT_EQ(c.d.BackBuffer, s_back.data());
  EXPECT_EQ(c.d.RenderSurface, s_back.data());
  EXPECT_EQ(c.d.FrontBuffer, s_front.data());
  EXPECT_EQ(c.d.vertOffsetX, 0);
  EXPECT_EQ(c.d.ScanRows, 600);  // the row table covers the whole height
  tsDisplay_Resize(&c.d, 800, 480);
  EXPECT_EQ(std::vector<S32>({c.d.Width, c.d.Height, c.d.DispSize, c.d.RenderPitch, c.d.ViewScaleX, c.d.ViewTransY, c.d.ScanRows}),
            (std::vector<S32>{800, 480, 384000, 1600, 400, 240 << 16, 480}));
}

TEST(TsDisplay, StacksAndTheirErrors) {
  Context c;
  for (S32 mode : {TS_MODELVIEW, TS_PROJECTION}) {
    tsDisplay_MatrixMode(&c.d, mode);
    tsDisplay_LoadIdentity(&c.d);
    tsDisplay_Translatex(&c.d, 5 << 16, 0, 0);
    for (int i = 0; i < 14; i++) tsDisplay_PushMatrix(&c.d);
    EXPECT_EQ(c.d.Error, 0);
    const S32 ptr = mode == TS_MODELVIEW ? c.d.MVStackPtr : c.d.ProjStackPtr;
    EXPECT_EQ(ptr, 14);
    const tsMatrix& top = mode == TS_MODELVIEW ? c.d.ModelView[14] : c.d.Projection[14];
    EXPECT_EQ(top.m[3][0], 5 << 16);  // each push copies the top
    tsDisplay_PushMatrix(&c.d);
    EXPECT_EQ(static_cast<U32>(c.d.Error), mode == TS_MODELVIEW ? TS_ERR_MVStackOverflow : TS_ERR_ProjStackOverflow);
    EXPECT_EQ(mode == TS_MODELVIEW ? c.d.MVStackPtr : c.d.ProjStackPtr, 14);
    for (int i = 0; i < 14; i++) tsDisplay_PopMatrix(&c.d);
    c.d.Error = 0;
    tsDisplay_PopMatrix(&c.d);
    EXPECT_EQ(static_cast<U32>(c.d.Error), mode == TS_MODELVIEW ? TS_ERR_MVStackUnderflow : TS_ERR_ProjStackUnderflow);
    EXPECT_EQ(mode == TS_MODELVIEW ? c.d.MVStackPtr : c.d.ProjStackPtr, 0);
    c.d.Error = 0;
  }
  // In the texture mode nothing changes.
  std::vector<U8> before(sizeof c.d);
  std::memcpy(before.data(), &c.d, sizeof c.d);
  tsDisplay_MatrixMode(&c.d, TS_TEXTURE);
  std::memcpy(before.data() + offsetof(tsDisplay, MatrixMode), &c.d.MatrixMode, sizeof c.d.MatrixMode);
  const tsMatrix id = Identity();
  tsDisplay_LoadMatrixx(&c.d, &id);
  tsDisplay_LoadIdentity(&c.d);
  tsDisplay_Translatex(&c.d, 1, 2, 3);
  tsDisplay_Perspective(&c.d, 35, 1.7f, 0.1f, 10000);
  tsDisplay_PushMatrix(&c.d);
  tsDisplay_PopMatrix(&c.d);
  EXPECT_EQ(std::memcmp(before.data(), &c.d, sizeof c.d), 0);
}

TEST(TsDisplay, TranslateAndPerspectiveMultiplyIntoTheTop) {
  Context c;
  tsDisplay_MatrixMode(&c.d, TS_PROJECTION);
  tsDisplay_LoadIdentity(&c.d);
  tsDisplay_Translatex(&c.d, 0x8000, 0, 0);
  tsDisplay_Perspective(&c.d, 35, 1024.0f / 600.0f, 0.1f, 10000);
  // The perspective multiplied in acts before the translation already on top: x' = x f / aspect
  // + 0.5 w, which moves the vanishing point half a view to the right.
  EXPECT_EQ(c.d.Projection[0].m[0][0], 121789);
  EXPECT_EQ(c.d.Projection[0].m[2][0], 0x8000);
  EXPECT_EQ(c.d.Projection[0].m[3][0], 0);
  EXPECT_EQ(c.d.Projection[0].m[3][2], -6553);
  tsDisplay_MatrixMode(&c.d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(&c.d);
  tsDisplay_Translatex(&c.d, 0, 0, 2 << 16);
  tsDisplay_CombineMatrices(&c.d);
  // Model-view first, then projection: z + 2 into the depth column.
  EXPECT_EQ(c.d.Combine.m[3][3], 2 << 16);
  EXPECT_EQ(c.d.Combine.m[3][2], ((2LL << 16) * 65536 >> 16) - 6553);
}

TEST(TsDisplay, ColoursBuffersAndColourKey) {
  Context c(1024, 10);
  float rgba[4];
  tsDisplay_SetClearColor(&c.d, 0xFFFF);
  tsDisplay_vLastClearColor(rgba);
  EXPECT_NEAR(rgba[0], 1.0f, 1e-6);
  EXPECT_NEAR(rgba[1], 1.0f, 1e-6);
  EXPECT_NEAR(rgba[2], 1.0f, 1e-6);
  EXPECT_EQ(rgba[3], 0.0f);
  tsDisplay_SetColor(&c.d, 0x8401);
  tsDisplay_vLastColor(rgba);
  EXPECT_EQ(rgba[0], 16 * 0.032258064f);
  EXPECT_EQ(rgba[1], 32 * 0.015873017f);
  EXPECT_EQ(rgba[2], 1 * 0.032258064f);
  EXPECT_EQ(c.d.CurColor, 0u);  // the OpenGL ES colour only
  // The colour key: Height x 512 words, nothing after.
  std::fill(s_back.begin(), s_back.end(), 0x12345678u);
  tsDisplay_DrawColorKey(&c.d);
  EXPECT_EQ(std::count(s_back.begin(), s_back.end(), 0x84018401u), 10 * 512);
  EXPECT_EQ(s_back[10 * 512], 0x12345678u);
  tsDisplay_SwapBuffers(&c.d);
  EXPECT_EQ(c.d.BackBuffer, s_front.data());
  EXPECT_EQ(c.d.RenderSurface, s_front.data());
  EXPECT_EQ(c.d.FrontBuffer, s_back.data());
  tsDisplay_Enable(&c.d, 0x11);
  tsDisplay_Disable(&c.d, 0x01);
  EXPECT_EQ(c.d.GeneralState, 0x10u);
}

TEST(TsDisplay, ProjectionAndClipWithTheIdentity) {
  Context c;
  SetCombine(&c.d, Identity());
  S32 sx = -1, sy = -1;
  ASSERT_EQ(tsDisplay_ProjectPoint(&c.d, 0, 0, 0, &sx, &sy), 1);
  EXPECT_EQ(std::vector<S32>({sx, sy}), (std::vector<S32>{512, 300}));
  ASSERT_EQ(tsDisplay_ProjectPoint(&c.d, 0x10000, 0, 0, &sx, &sy), 1);
  EXPECT_EQ(std::vector<S32>({sx, sy}), (std::vector<S32>{1024, 300}));
  ASSERT_EQ(tsDisplay_ProjectPoint(&c.d, 0x20000, 0, 0, &sx, &sy), 1);
  EXPECT_EQ(std::vector<S32>({sx, sy}), (std::vector<S32>{1024, 300}));
  // Height 0.5 is y = -0.5: a quarter of the half height above the centre.
  ASSERT_EQ(tsDisplay_ProjectPoint(&c.d, 0, 0, 0x8000, &sx, &sy), 1);
  EXPECT_EQ(std::vector<S32>({sx, sy}), (std::vector<S32>{512, 150}));
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0x20000, 0, 0, 8), 0);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0x20000, 0, 0, 4), 1);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0, -1, 0, 16), 0);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0, -1, 0, 32), 1);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0, 0x20000, 0, 32), 0);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0, 0, 0x20000, 1), 0);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 0, 0, -0x20000, 2), 0);
  // A zero matrix: W = 0.
  SetCombine(&c.d, tsMatrix{});
  sx = 77;
  sy = 88;
  EXPECT_EQ(tsDisplay_ProjectPoint(&c.d, 5, 6, 7, &sx, &sy), 0);
  EXPECT_EQ(std::vector<S32>({sx, sy}), (std::vector<S32>{77, 88}));
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 5, 6, 7, 0), 0);
  EXPECT_EQ(tsDisplay_ClipCheck(&c.d, 5, 6, 7, 127), 0);
}

// The 3D chart's camera: projection 35 degrees, eye 200 m behind and 100 m above the centre,
// pitch 245396, heading 0.
void ChartCamera(tsDisplay* d) {
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Translatex(d, 0, 0, 0);
  tsDisplay_Perspective(d, 35.0f, 1024.0f / 600.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  const S32 centre[3] = {0, (200 >> 1) << 8, 200 * 256};
  tsMatrix m;
  tsMatrix_Set(&m, 0, 245396, 0, centre);
  tsDisplay_LoadMatrixx(d, &m);
  tsDisplay_CombineMatrices(d);
}

TEST(TsDisplay, InverseRowsOfTheChartCamera) {
  Context c;
  ChartCamera(&c.d);
  for (S32 row : {99, 599}) {
    S32 z = 0x7FFFFFFF;
    tsDisplay_CalcZ(&c.d, row, 0, 0, &z);
    ASSERT_NE(z, 0x7FFFFFFF) << row;
    // The ground point found projects back onto that row (rows grow downwards here).
    S32 sx = 0, sy = 0;
    ASSERT_EQ(tsDisplay_ProjectPoint(&c.d, 0, z, 0, &sx, &sy), 1);
    EXPECT_EQ(sx, 512);
    EXPECT_NEAR(sy, row, 1) << z;
    // By hand in doubles: the eye adds (0, 25600, 51200) to (x, -height, north), the pitch turns
    // it, the projection scales y by f; the row's normalised s solves Y / W = s on the ground.
    TrigRec p;
    tsMatrix_Trig(245396, &p);
    const double sP = p.sin / 1073741824.0, cP = p.cos / 1073741824.0, f = 207853 / 65536.0;
    const double s = ((300 + row * 65536 - 0x12C0000 - 1) / 300) / 65536.0;
    const double zEye = -25600 * (s * sP + f * cP) / (f * sP - s * cP);
    EXPECT_NEAR(z, zEye - 51200, std::abs(zEye) * 0.002 + 64) << row;
    // East at the left column at that north is mirrored by the right column.
    S32 xl = 0, xr = 0;
    tsDisplay_CalcX(&c.d, 0, &xl, 0, z);
    tsDisplay_CalcX(&c.d, 1023, &xr, 0, z);
    EXPECT_LT(xl, 0);
    EXPECT_NEAR(xl, -xr, std::abs(xr) / 100 + 256);
    ASSERT_EQ(tsDisplay_ProjectPoint(&c.d, xl, z, 0, &sx, &sy), 1);
    EXPECT_NEAR(sx, 0, 1);
  }
  S32 z99 = 0, z599 = 0;
  tsDisplay_CalcZ(&c.d, 99, 0, 0, &z99);
  tsDisplay_CalcZ(&c.d, 599, 0, 0, &z599);
  EXPECT_GT(z99, z599);  // the upper row looks further ahead
}

TEST(TsDisplay, InverseRowParallelToTheAxisKeepsTheValue) {
  Context c;
  SetCombine(&c.d, Identity());  // Y / W does not depend on the north: d = 0
  S32 z = 1234, x = 5678;
  tsDisplay_CalcZ(&c.d, 100, 0, 0, &z);
  EXPECT_EQ(z, 1234);
  tsMatrix m = Identity();
  m.m[0][0] = 0;  // X / W does not depend on the east
  SetCombine(&c.d, m);
  tsDisplay_CalcX(&c.d, 100, &x, 0, 0);
  EXPECT_EQ(x, 5678);
}

TEST(TsDisplay, VertexProcessing) {
  Context c;
  SetCombine(&c.d, Identity());
  tsTVertex tv[6];
  tsVertex sv[6];
  tsDisplay_SetVertexBuffers(&c.d, tv, sv, 6);
  c.d.RenderMode = tsRM_FULL;
  // x 32: X = W at east 2048.
  S32 both[6] = {-3000, 100, 0, 3000, 100, 0};
  S32 uv[4] = {0x100, 0x200, 0xFFFF, 0};
  tsDisplay_VertexPointer(&c.d, 3, 0, 0, both);
  tsDisplay_TexCoordPointer(&c.d, 2, 0, 0, uv);
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 2), 1);
  EXPECT_EQ(tv[0].clip, 4);
  EXPECT_EQ(tv[1].clip, 8);
  EXPECT_EQ(tv[0].v, 0xFFFF - 0x200);
  EXPECT_EQ(sv[1].u, 0xFFFF);
  EXPECT_EQ(std::vector<S32>({sv[0].x, sv[0].y}), (std::vector<S32>{0, 0}));
  S32 left[6] = {-3000, 100, 0, -4000, 100, 0};
  tsDisplay_VertexPointer(&c.d, 3, 0, 0, left);
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 2), 0);
  // Inside: (1024, 1024, 512): X 0x8000, Y -0x4000, Z 0x8000, W 0x10000.
  S32 inside[3] = {1024, 1024, 512};
  tsDisplay_VertexPointer(&c.d, 3, 0, 0, inside);
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 1), 1);
  EXPECT_EQ(std::vector<S32>({tv[0].x, tv[0].y, tv[0].z, tv[0].w, tv[0].clip}),
            (std::vector<S32>{0x8000, -0x4000, 0x8000, 0x10000, 0}));
  EXPECT_EQ(std::vector<S32>({sv[0].x, sv[0].y, sv[0].w, sv[0].iw}),
            (std::vector<S32>{0x8000 * 512 + 0x2000000, -0x4000 * 300 + 0x12C0000, 0x10000, 0x10000}));
  // Flat: the height is ignored.
  c.d.RenderMode = tsRM_FLAT;
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 1), 1);
  EXPECT_EQ(tv[0].y, 0);
  // W = 0 marks 64.
  SetCombine(&c.d, tsMatrix{});
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 1), 0);
  EXPECT_EQ(tv[0].clip, 64);
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 0), 0);
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 2, 1), 0);
}

TEST(TsDisplay, RegisteredBuffersAreNeverGivenToThePool) {
  Context c;
  SetCombine(&c.d, Identity());
  static tsTVertex tv[6];
  static tsVertex sv[6];
  tsDisplay_SetVertexBuffers(&c.d, tv, sv, 6);
  std::vector<S32> v(3 * 8, 10), uv(2 * 8, 0);
  tsDisplay_VertexPointer(&c.d, 3, 0, 0, v.data());
  tsDisplay_TexCoordPointer(&c.d, 2, 0, 0, uv.data());
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 8), 1);
  EXPECT_NE(c.d.TVerts, tv);
  EXPECT_NE(c.d.SVerts, sv);
  EXPECT_NE(H_MEMORY_u32PoolOf(c.d.TVerts), 0u);
  EXPECT_EQ(c.d.TVertCount, 8);
  // Growing again gives the pool's buffer back and takes a larger one; the statics stay.
  v.assign(3 * 12, 10);
  uv.assign(2 * 12, 0);
  tsDisplay_VertexPointer(&c.d, 3, 0, 0, v.data());
  tsDisplay_TexCoordPointer(&c.d, 2, 0, 0, uv.data());
  EXPECT_EQ(tsDisplay_ProcessVertices(&c.d, 0, 12), 1);
  EXPECT_EQ(c.d.TVertCount, 12);
  EXPECT_EQ(c.d.TVerts[11].x, 320);
}

// ---- The tile cache's bookkeeping (no OpenGL ES) ------------------------------------------------

U32 s_now = 0;
U32 Clock(U32* ticks) {
  const U32 e = s_now - *ticks;
  *ticks = s_now;
  return e;
}
std::vector<int> s_released;
int Release(int tile) {
  s_released.push_back(tile);
  return 1;
}

struct Cache : Context {
  std::vector<S32> verts;
  std::vector<S32> uv;
  std::vector<U16> tex;
  Cache() : verts(18, 0), uv(12, 0), tex(512 * 512, 0) {
    TS_TILE_CACHE_vReset();
    TS_TILE_CACHE_vSetClock(Clock);
    TS_TILE_CACHE_vSetRelease(Release);
    s_released.clear();
    s_now = 1000;
  }
  ~Cache() {
    TS_TILE_CACHE_vSetClock(nullptr);
    TS_TILE_CACHE_vSetRelease(nullptr);
    TS_TILE_CACHE_vReset();
  }
  void Draw(S32 tile) {
    std::vector<S32> v = verts;
    tsDisplay_DrawTile(&d, tile, v.data(), 6, tex.data(), uv.data(), 0);
  }
  int Entry(S32 tile) {
    tsTileCache* e = tsDisplay_CheckCache(tile);
    return e == nullptr ? -1 : static_cast<int>(e - g_TileCache);
  }
};

TEST(TsTileCache, LookupKickAndReplacement) {
  Cache c;
  EXPECT_EQ(c.Entry(7), -1);
  c.Draw(7);
  EXPECT_EQ(c.Entry(7), 0);
  EXPECT_EQ(g_TileCache[0].vcount, 6);
  S32 kick[] = {7, 99};
  tsDisplay_KickTiles(&c.d, kick, 2);
  EXPECT_EQ(c.Entry(7), -1);
  EXPECT_EQ(s_released, (std::vector<int>{7}));
  tsDisplay_KickTiles(&c.d, kick, 2);  // no longer cached: nothing called
  EXPECT_EQ(s_released, (std::vector<int>{7}));
  tsDisplay_KickTiles(&c.d, kick, 0);
  // Fill all 64, each drawn at its own time; tile 100 + i in entry i.
  for (int i = 0; i < 64; i++) {
    s_now = 2000 + i;
    c.Draw(100 + i);
  }
  EXPECT_EQ(c.Entry(163), 63);
  // Redraw entry 0's tile later: entry 1 is now the oldest.
  s_now = 3000;
  c.Draw(100);
  s_now = 3001;
  c.Draw(500);
  EXPECT_EQ(c.Entry(500), 1);
  EXPECT_EQ(s_released, (std::vector<int>{7, 101}));
  // Equal ages: the lowest entry goes.
  for (int i = 0; i < 64; i++) g_TileCache[i].tix = 5000;
  s_now = 6000;
  c.Draw(600);
  EXPECT_EQ(c.Entry(600), 0);
  EXPECT_EQ(s_released.back(), 100);
  // A free entry 0 with later ones active takes the new tile.
  S32 k0[] = {600};
  tsDisplay_KickTiles(&c.d, k0, 1);
  c.Draw(700);
  EXPECT_EQ(c.Entry(700), 0);
}

TEST(TsTileCache, ReloadAndUploadCounts) {
  Cache c;
  c.Draw(3);
  TS_TILE_CACHE_COUNTS n = TS_TILE_CACHE_sCounts();
  EXPECT_EQ(std::vector<U32>({n.textureUploads, n.bufferUploads, n.draws}), (std::vector<U32>{1, 1, 1}));
  // Reload 0: drawn from the cache with nothing else given.
  tsDisplay_DrawTile(&c.d, 3, nullptr, 0, nullptr, nullptr, 0);
  // Reload 1: buffers again, never the texture.
  std::vector<S32> v(9, 0);
  tsDisplay_DrawTile(&c.d, 3, v.data(), 3, nullptr, c.uv.data(), 1);
  n = TS_TILE_CACHE_sCounts();
  EXPECT_EQ(std::vector<U32>({n.textureUploads, n.bufferUploads, n.draws}), (std::vector<U32>{1, 2, 3}));
  EXPECT_EQ(g_TileCache[0].vcount, 3);
  // A tile not cached without its texture is not taken.
  tsDisplay_DrawTile(&c.d, 4, v.data(), 3, nullptr, c.uv.data(), 1);
  EXPECT_EQ(c.Entry(4), -1);
}

TEST(TsTileCache, VerticesRelativeToTheOffset) {
  Cache c;
  c.d.vertOffsetX = -64;
  c.d.vertOffsetY = 96;
  std::vector<S32> v = {0, 0, 0, 1, 2, 3, 0, 0, 0};
  tsDisplay_DrawTile(&c.d, 1, v.data(), 3, c.tex.data(), c.uv.data(), 0);
  float f[9];
  ASSERT_EQ(TS_TILE_CACHE_nLastVertices(f, 9), 9);
  EXPECT_EQ(f[0], -0.0009765625f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 0.00146484375f);
  // (1 - 2, 2 + 3, 3) -> (-1 x 32, -3 x 32, 5 x 32) / 65536.
  EXPECT_EQ(f[3], -32 / 65536.0f);
  EXPECT_EQ(f[4], -96 / 65536.0f);
  EXPECT_EQ(f[5], 160 / 65536.0f);
  EXPECT_EQ(g_TileCache[0].vertOffsetX, -64);
  // -33 truncates toward zero: -1.
  c.d.vertOffsetX = -33;
  c.d.vertOffsetY = 0;
  v = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  tsDisplay_DrawTile(&c.d, 1, v.data(), 3, nullptr, c.uv.data(), 1);
  ASSERT_EQ(TS_TILE_CACHE_nLastVertices(f, 9), 9);
  EXPECT_EQ(f[0], -32 / 65536.0f);
}

}  // namespace
