// The renderer through OpenGL ES on the surfaceless platform: a flat tile drawn with the frame
// matrix lands where the fixed-point projection puts it, its texture north up and east right,
// the clear colour around it; a vertex offset with the camera built relative to it gives the
// same picture. Skips when the platform gives no display.
#include <gtest/gtest.h>

#include <vector>

#include "board/devices/dd_lcd_egl.h"
#include "terrain/render/ts_display.h"
#include "terrain/render/ts_tile_cache.h"

namespace {

std::vector<U32> s_front(1024 * 600), s_back(1024 * 600);

constexpr U16 kNW = 0xF800, kNE = 0x07E0, kSW = 0x001F, kSE = 0xFFFF, kClear = 0x8410;

// 512 x 512, row 0 the north edge: quadrants NW red, NE green, SW blue, SE white.
std::vector<U16> Texture() {
  std::vector<U16> t(512 * 512);
  for (int r = 0; r < 512; r++)
    for (int c = 0; c < 512; c++) t[r * 512 + c] = r < 256 ? (c < 256 ? kNW : kNE) : (c < 256 ? kSW : kSE);
  return t;
}

int Release(int) { return 1; }

// The 3D chart's camera (heading 0, eye offset 200 m): the combined matrix, and the frame
// matrix built relative to the vertex offset.
void Camera(tsDisplay* d) {
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Translatex(d, 0, 0, 0);
  tsDisplay_Perspective(d, 35.0f, 1024.0f / 600.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  const S32 c[3] = {0, 100 << 8, 200 * 256};
  const S32 rel[3] = {c[0] - d->vertOffsetX, c[1], c[2] - d->vertOffsetY};
  tsMatrix m;
  tsMatrix_Set(&m, 0, 245396, 0, rel);
  tsDisplay_LoadMatrixx(d, &m);
  tsDisplay_CombineMatrices(d);
  d->OpenGlMatrix = d->Combine;
  tsDisplay_LoadIdentity(d);
  tsMatrix_Set(&m, 0, 245396, 0, c);
  tsDisplay_LoadMatrixx(d, &m);
  tsDisplay_CombineMatrices(d);
}

// A flat square of two counter-clockwise triangles, metres -50 .. 50 east and north, height 0,
// in vertex units; u 0 west to 0xFFFF east, v 0xFFFF south to 0 north.
void Tile(std::vector<S32>& v, std::vector<S32>& uv) {
  const S32 w = -400, e = 400, s = -400, n = 400;
  v = {w, s, 0, e, s, 0, e, n, 0, w, s, 0, e, n, 0, w, n, 0};
  uv = {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0};
}

std::vector<U16> Frame(tsDisplay* d, S32 tile, bool reload) {
  std::vector<S32> v, uv;
  Tile(v, uv);
  static const std::vector<U16> tex = Texture();
  Camera(d);
  tsDisplay_SetClearColor(d, kClear);
  tsDisplay_BeginScene(d);
  tsDisplay_ClearScene(d);
  tsDisplay_DrawTile(d, tile, v.data(), 6, tex.data(), uv.data(), reload ? 1 : 0);
  tsDisplay_EndScene(d);
  const U16* px = DD_LCD_EGL_pu16Pixmap(0);
  return std::vector<U16>(px, px + 1024 * 600);
}

TEST(TsGl, ATileLandsWhereTheProjectionPutsIt) {
  tsDisplay d;
  tsDisplay_Init(&d, 1024, 600, s_front.data(), s_back.data(), nullptr);
  if (!tsDisplay_bHasGL()) GTEST_SKIP() << "no OpenGL ES display on this machine: drawing not checked";
  TS_TILE_CACHE_vReset();
  TS_TILE_CACHE_vSetRelease(Release);
  const std::vector<U16> a = Frame(&d, 1, false);
  auto at = [&](const std::vector<U16>& img, double east, double north) {
    S32 sx = 0, sy = 0;
    EXPECT_EQ(tsDisplay_ProjectPoint(&d, static_cast<S32>(east * 256), static_cast<S32>(north * 256), 0, &sx, &sy), 1);
    return img[static_cast<size_t>(sy) * 1024 + static_cast<size_t>(sx)];
  };
  EXPECT_EQ(at(a, 25, 25), kNE);
  EXPECT_EQ(at(a, -25, 25), kNW);
  EXPECT_EQ(at(a, -25, -25), kSW);
  EXPECT_EQ(at(a, 25, -25), kSE);
  EXPECT_EQ(at(a, 0, 80), kClear);
  EXPECT_EQ(at(a, 70, 0), kClear);
  EXPECT_EQ(at(a, -70, 0), kClear);
  EXPECT_EQ(a[0], kClear);
  // The corners: just inside each is tile, just outside is clear colour.
  S32 sx = 0, sy = 0;
  ASSERT_EQ(tsDisplay_ProjectPoint(&d, 50 * 256, 50 * 256, 0, &sx, &sy), 1);
  EXPECT_EQ(a[static_cast<size_t>(sy + 2) * 1024 + static_cast<size_t>(sx - 2)], kNE);
  EXPECT_EQ(a[static_cast<size_t>(sy - 2) * 1024 + static_cast<size_t>(sx + 2)], kClear);
  // The same picture with a vertex offset and the frame matrix built relative to it.
  d.vertOffsetX = 50 * 256;
  d.vertOffsetY = -100 * 256;
  const std::vector<U16> b = Frame(&d, 1, true);
  int differ = 0;
  for (size_t i = 0; i < a.size(); i++) differ += a[i] != b[i];
  EXPECT_LT(differ, 200) << "pixels that moved with the vertex offset";
  EXPECT_EQ(at(b, 25, 25), kNE);
  TS_TILE_CACHE_COUNTS n = TS_TILE_CACHE_sCounts();
  EXPECT_EQ(n.textureUploads, 1u);
  EXPECT_EQ(n.bufferUploads, 2u);
  TS_TILE_CACHE_vSetRelease(nullptr);
  TS_TILE_CACHE_vReset();
  tsDisplay_Release(&d);
}

}  // namespace
