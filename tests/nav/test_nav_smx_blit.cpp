// The live chart's raster blits: the depth palette vector, the depth blit (nearest and bilinear
// sampling, transparency, the blend worked by hand, indexes past the palette) and the bottom-type
// blit (levels, the no-data level, the sampling ways).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "livemap/u_mapgenerator_render.h"
#include "nav/overlay/t_nav_smx_blit.h"
#include "support/test_bitmap.h"

namespace {

constexpr S32 W = 64, H = 48;

struct Pane {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bmp{};
  explicit Pane(COLOR fill = 0x0841) {
    TEST_vBitmapOver(&bmp, &store, W, H);
    for (S32 y = 0; y < H; y++)
      for (S32 x = 0; x < W; x++) at(x, y) = fill;
  }
  // Pixel (x, y), y up: buffer row full height - 1 - y.
  COLOR& at(S32 x, S32 y) { return reinterpret_cast<COLOR*>(store.data())[(H - 1 - y) * W + x]; }
  std::set<COLOR> colours() {
    std::set<COLOR> s;
    for (S32 y = 0; y < H; y++)
      for (S32 x = 0; x < W; x++) s.insert(at(x, y));
    return s;
  }
};

// A 32-entry palette: entry i = (8 i, 255 - 8 i, 4 i), alpha a0 for entry 0 and a for the rest.
std::vector<T_NAV_SMX_CLR> Palette(U8 a0, U8 a = 255) {
  std::vector<T_NAV_SMX_CLR> p(32);
  for (U32 i = 0; i < 32; i++)
    p[i] = T_NAV_SMX_CLR{static_cast<U8>(8 * i), static_cast<U8>(255 - 8 * i), static_cast<U8>(4 * i), i == 0 ? a0 : a};
  return p;
}

COLOR Rgb565(U32 r, U32 g, U32 b) { return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// A square raster of side n filled by f(u, v), v counted upward.
template <typename F>
std::vector<U8> Raster(S32 n, F f) {
  std::vector<U8> r(static_cast<size_t>(n) * n);
  for (S32 v = 0; v < n; v++)
    for (S32 u = 0; u < n; u++) r[static_cast<size_t>(v) * n + u] = static_cast<U8>(f(u, v));
  return r;
}

// The whole raster placed with its centre at the clip's centre (the pane's middle).
T_NAV_SMX_DEPTH_FRAME Whole(S32 n, S32 T) { return {0, n - 1, 1, n, n / 2.0, n / 2.0, T}; }

void Depth(Pane& p, const std::vector<U8>& r, S32 n, double a, const T_NAV_SMX_DEPTH_FRAME& f) {
  const IMAGE32 img = {r.data(), nullptr, n, n, 0};
  vPutRotatedSMX_V2(&p.bmp, &img, a, 0, 0, W, H, &f);
}

TEST(SmxPalette, TransparencyCountsAndPremultipliedComponents) {
  struct {
    U8 a0;
    U16 t;
  } const alphas[] = {{5, 0}, {7, 0}, {8, 8}, {128, 128}, {248, 248}, {249, 256}, {250, 256}, {255, 256}};
  for (const auto& c : alphas) {
    T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(c.a0).data(), 32);
    EXPECT_EQ(T_NAV_SMX_u16Transparency(), c.t) << +c.a0;
  }
  // Premultiplied by the entry's own alpha: below 8 nothing, above 248 the plain components.
  std::vector<T_NAV_SMX_CLR> p = Palette(255);
  p[1] = {200, 100, 50, 128};
  p[2] = {200, 100, 50, 5};
  p[3] = {200, 100, 50, 250};
  T_NAV_vUpdateSMXNeonColorPaletteVector(p.data(), 31);
  U8 r = 0, g = 0, b = 0;
  ASSERT_TRUE(T_NAV_SMX_bPremultiplied(1, &r, &g, &b));
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({100, 50, 25}));
  T_NAV_SMX_bPremultiplied(2, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 0}));
  T_NAV_SMX_bPremultiplied(3, &r, &g, &b);
  EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({200, 100, 50}));
  EXPECT_EQ(T_NAV_SMX_colNeon(1), Rgb565(200, 100, 50));
  EXPECT_FALSE(T_NAV_SMX_bPremultiplied(32, &r, &g, &b));
  // Counts: 31 leaves entry 31 without components (its RGB565 as it was); 0 and 40 are 32.
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(255).data(), 32);
  const COLOR neon31 = T_NAV_SMX_colNeon(31);
  std::vector<T_NAV_SMX_CLR> q = Palette(255);
  q[31] = {1, 2, 3, 255};
  T_NAV_vUpdateSMXNeonColorPaletteVector(q.data(), 31);
  T_NAV_SMX_bPremultiplied(31, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(T_NAV_SMX_colNeon(31), neon31);
  for (S32 n : {0, -3, 32, 40}) {
    T_NAV_vUpdateSMXNeonColorPaletteVector(q.data(), n);
    T_NAV_SMX_bPremultiplied(31, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({1, 2, 3})) << n;
  }
  // One valid colour: entries 1 to 31 add nothing.
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(255).data(), 1);
  T_NAV_SMX_bPremultiplied(5, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
}

TEST(SmxDepthBlit, OpacityZeroDrawsNothingAndFullOpacityCopiesTheEntries) {
  const S32 n = 32;
  const std::vector<U8> r = Raster(n, [](S32 u, S32) { return u < 16 ? 1 : 2; });
  Pane p;
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(5).data(), 32);
  Depth(p, r, n, 0.0, Whole(n, 0));
  EXPECT_EQ(p.colours(), std::set<COLOR>({0x0841}));
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(250).data(), 32);
  Depth(p, r, n, 0.0, Whole(n, 0));
  // The raster covers x 16..47, y 8..39 of the 64 x 48 pane (its centre at the pane's).
  EXPECT_EQ(p.at(20, 20), Rgb565(8, 247, 4));
  EXPECT_EQ(p.at(40, 20), Rgb565(16, 239, 8));
  EXPECT_EQ(p.at(10, 20), 0x0841);
  EXPECT_EQ(p.at(20, 44), 0x0841);
  EXPECT_EQ(p.colours(), std::set<COLOR>({0x0841, Rgb565(8, 247, 4), Rgb565(16, 239, 8)}));
}

TEST(SmxDepthBlit, NearestUpToAThousandthOfARadianBilinearBeyond) {
  const S32 n = 32;
  const std::vector<U8> r = Raster(n, [](S32 u, S32) { return u < 16 ? 1 : 2; });
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(255).data(), 32);
  const std::set<COLOR> plain = {0x0841, T_NAV_SMX_colNeon(1), T_NAV_SMX_colNeon(2)};
  Pane nearest;
  Depth(nearest, r, n, 0.0005, Whole(n, 0));
  EXPECT_EQ(nearest.colours(), plain);
  Pane bilinear;
  Depth(bilinear, r, n, 0.002, Whole(n, 0));
  size_t mixed = 0;
  for (COLOR c : bilinear.colours()) mixed += plain.count(c) == 0;
  EXPECT_GE(mixed, 1u);  // the edge between the two entries is interpolated
}

TEST(SmxDepthBlit, TheEarlierFormPlacesTheRasterByAnchorAndRotationCentre) {
  U_MAPGENERATOR_vInitSoundmeshRendering();
  const S32 T = U_MAPGENERATOR_s32GetSoundmeshTransparencyColorIndex();
  ASSERT_GE(T, 0);
  ASSERT_LT(T, 32);
  const S32 n = 32;
  const U8 a = static_cast<U8>(T == 1 ? 3 : 1), b = static_cast<U8>(T == 2 ? 4 : 2);
  const std::vector<U8> r = Raster(n, [&](S32 u, S32) { return u == 0 ? T : u < 16 ? a : b; });
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(255).data(), 32);
  // Anchor at the clip's centre and the raster's middle as the rotation centre: the same
  // pixels as the descriptor's form over the whole raster.
  Pane v2, early;
  Depth(v2, r, n, 0.3, Whole(n, T));
  const IMAGE32 img = {r.data(), nullptr, n, n, 0};
  const POINT centre{W / 2, H / 2}, middle{n / 2, n / 2};
  vPutRotatedSMX(&early.bmp, &img, &centre, &middle, 0.3, 0, 0, W, H);
  EXPECT_EQ(early.store, v2.store);
  // Another anchor moves the picture with it; the transparent column stays undrawn.
  Pane moved;
  const POINT shifted{W / 2 + 5, H / 2 - 3};
  vPutRotatedSMX(&moved.bmp, &img, &shifted, &middle, 0.0, 0, 0, W, H);
  Pane plain;
  Depth(plain, r, n, 0.0, Whole(n, T));
  for (S32 y = 8; y < H - 8; y++)
    for (S32 x = 8; x < W - 8; x++) EXPECT_EQ(moved.at(x + 5, y - 3), plain.at(x, y)) << x << "," << y;
  EXPECT_EQ(plain.at(W / 2 - n / 2, H / 2), 0x0841);  // column 0, the transparent index
}

TEST(SmxPixels, TheConversionsWithoutCallers) {
  struct Case {
    S32 x, y, ppm;
    POINT plain;
  } const cases[] = {{8, -8, 65536, {1 + 10, 0 + 20}},
                     {1000000, 3, 196623, {187500 + 10, 1 + 20}},  // x16 and 196,623 / 16 = 12,288
                     {100, 200, 1 << 20, {110, 220}}};
  for (const Case& c : cases) {
    POINT p{c.x, c.y};
    U_NAV_vConvertMMToPixelSMX(&p, c.ppm, 10, 20);
    EXPECT_EQ(p.x, c.plain.x) << c.x;
    EXPECT_EQ(p.y, c.plain.y) << c.x;
    POINT q{c.x, c.y};
    U_NAV_vConvertMMToPixelSMXRotation(&q, nullptr, c.ppm, 10, 20);
    EXPECT_EQ(q.x, c.plain.x) << c.x;
    EXPECT_EQ(q.y, c.plain.y) << c.x;
  }
  // A quarter turn (cos 0, sin 1024): (100, 0) m becomes (0, 100) before scaling.
  GP_ROTCONTEXT rot{};
  rot.IntCosAngle = 0;
  rot.IntSinAngle = 1024;
  POINT p{100, 0};
  U_NAV_vConvertMMToPixelSMXRotation(&p, &rot, 1 << 19, 5, 5);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 50 + 5);
  // Above 65,536 the x16 comes before the turn: 1 m at 65,551 (65,551 / 16 = 4,096) turned.
  POINT q{0, 1};
  U_NAV_vConvertMMToPixelSMXRotation(&q, &rot, 65551, 0, 0);
  EXPECT_EQ(q.x, (-16 * 4096 + 0x80000) >> 20);
  EXPECT_EQ(q.y, 0);
}

TEST(SmxDepthBlit, TransparentNeighboursDrawNothingOrFadeTheEdge) {
  const S32 n = 32;
  const S32 T = 3;
  // The transparent index everywhere but one column of entry 1.
  const std::vector<U8> r = Raster(n, [](S32 u, S32) { return u == 16 ? 1 : T; });
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(255).data(), 32);
  Pane p(0x0000);
  Depth(p, r, n, 0.002, Whole(n, T));
  // Far from the column (all four neighbours transparent): untouched; at it: the entry, faded
  // at the edge (neither the entry's colour nor the old one, and never entry 3's colour).
  for (S32 x : {16, 20, 40}) EXPECT_EQ(p.at(x, 24), 0x0000) << x;
  int faded = 0;
  for (S32 x = 28; x <= 36; x++) {
    const COLOR c = p.at(x, 24);
    EXPECT_NE(c, T_NAV_SMX_colNeon(T));
    faded += c != 0 && c != T_NAV_SMX_colNeon(1);
  }
  EXPECT_GE(faded, 1);
}

TEST(SmxDepthBlit, HalfOpacityBlendWorkedByHandAndTheDestinationRow) {
  // Entry 1 (200, 100, 50) at alpha 128: premultiplied (100, 50, 25); t = 128 (entry 0's alpha).
  std::vector<T_NAV_SMX_CLR> pal = Palette(128);
  pal[1] = {200, 100, 50, 128};
  T_NAV_vUpdateSMXNeonColorPaletteVector(pal.data(), 32);
  const S32 n = 32;
  const std::vector<U8> r(static_cast<size_t>(n) * n, 1);
  Pane p;
  p.at(20, 10) = 0x07E0;  // green: R8 0, G8 252, B8 0
  p.at(21, 10) = 0xFFFF;  // R8 248, G8 252, B8 248
  p.at(22, 10) = 0x0000;
  Depth(p, r, n, 0.0, Whole(n, 0));
  // R = (100 + 128 x R8 >> 8) & 0xF8, G = (50 + 128 x G8 >> 8) & 0xFC, B = ((25 + 128 x B8 >> 8) & 0xFF) >> 3.
  EXPECT_EQ(p.at(20, 10), 0x6583);  // R 96, G 176, B 3
  EXPECT_EQ(p.at(21, 10), 0xE592);  // R 224, G 176, B 18
  EXPECT_EQ(p.at(22, 10), 0x6183);  // R 96, G 48, B 3
  // y counts up: pixel (20, 10) is buffer row 48 - 1 - 10.
  EXPECT_EQ(reinterpret_cast<COLOR*>(p.store.data())[(H - 1 - 10) * W + 20], 0x6583);
}

TEST(SmxDepthBlit, IndexesPastThePaletteAreNotDrawn) {
  const S32 n = 32;
  const std::vector<U8> r = Raster(n, [](S32 u, S32 v) { return u < 10 ? 200 : u < 20 ? 255 : v < 16 ? 31 : 32; });
  T_NAV_vUpdateSMXNeonColorPaletteVector(Palette(255).data(), 32);
  for (double a : {0.0, 0.3}) {
    Pane p;
    Depth(p, r, n, a, Whole(n, 0));
    const std::set<COLOR> seen = p.colours();
    for (COLOR c : seen) EXPECT_TRUE(c == 0x0841 || c == T_NAV_SMX_colNeon(31) || (a != 0.0)) << a << " " << c;
    EXPECT_EQ(p.at(18, 24), 0x0841) << a;  // entries 200 and 255 left the pane as it was
    EXPECT_EQ(p.at(40, 14), T_NAV_SMX_colNeon(31)) << a;
  }
  // A frame reaching beyond the raster is clipped to it.
  Pane p;
  Depth(p, r, n, 0.3, T_NAV_SMX_DEPTH_FRAME{-5000, 90000, -7, 1 << 30, 16.0, 16.0, 0});
  EXPECT_EQ(p.at(40, 14), T_NAV_SMX_colNeon(31));
}

// ---- Bottom type

T_NAV_SMX_BT_FRAME BtFrame(double s, S32 T, U16 t = 256) {
  T_NAV_SMX_BT_FRAME f{};
  f.bValidBT = TRUE;
  for (U32 i = 0; i < 32; i++) f.BTColor[i] = T_NAV_SMX_CLR{static_cast<U8>(8 * i + 8), static_cast<U8>(7 * i + 7), static_cast<U8>(3 * i + 3), 255};
  f.s32BTTransparentColorIndex = T;
  f.u16BTTransparency = t;
  f.dScale = s;
  f.dScrCenterPixX = f.dScrCenterPixY = 16;
  return f;
}

// Entry i is (8 i + 8, 7 i + 7, 3 i + 3); drawn at full opacity as its RGB565 form.
COLOR Entry(U32 i) {
  return static_cast<COLOR>((((8 * i + 8) & 0xF8) << 8) | (((7 * i + 7) & 0xFC) << 3) | ((3 * i + 3) >> 3));
}

void Bt(Pane& p, const std::vector<U8>& r, S32 n, double a, const T_NAV_SMX_BT_FRAME& f) {
  const IMAGE32 img = {r.data(), nullptr, n, n, 0};
  vPutRotatedBT(&p.bmp, &img, a, 0, 0, W, H, &f);
}

TEST(SmxBottomType, LevelsTheNoDataValueAndTheEntryDrawn) {
  const S32 n = 32;
  // Columns of levels 15, 16, 24 (the no-data value of T = 1), 25, 255.
  const std::vector<U8> r = Raster(n, [](S32 u, S32) { return u < 6 ? 15 : u < 12 ? 16 : u < 18 ? 24 : u < 24 ? 25 : 255; });
  Pane p;
  Bt(p, r, n, 0.0, BtFrame(1.0, 1));
  // Raster column u at screen x = 16 + u (the raster centre 16 at the pane centre 32).
  EXPECT_EQ(p.at(16 + 2, 24), 0x0841);      // level 15: empty
  EXPECT_EQ(p.at(16 + 8, 24), Entry(0));    // level 16: entry 0
  EXPECT_EQ(p.at(16 + 14, 24), 0x0841);     // 24 = (1 + 2) x 8: no data
  EXPECT_EQ(p.at(16 + 20, 24), Entry(1));   // 25: entry 1
  EXPECT_EQ(p.at(16 + 28, 24), Entry(29));  // 255: entry 29
  // Not valid: nothing.
  Pane q;
  T_NAV_SMX_BT_FRAME f = BtFrame(1.0, 1);
  f.bValidBT = FALSE;
  Bt(q, r, n, 0.0, f);
  EXPECT_EQ(q.colours(), std::set<COLOR>({0x0841}));
}

TEST(SmxBottomType, TheFourSamplingWays) {
  const S32 n = 32;
  // Levels 16 and 40 (entries 0 and 3) side by side.
  const std::vector<U8> r = Raster(n, [](S32 u, S32) { return u < 16 ? 16 : 40; });
  const std::set<COLOR> ends = {0x0841, Entry(0), Entry(3)};
  struct Case {
    double a, s;
    bool bilinear, rotated;
  } const cases[] = {{0.0008, 0.5, true, false}, {0.3, 0.5, true, true}, {0.0008, 1.5, false, false}, {0.3, 1.5, false, true}};
  for (const Case& c : cases) {
    Pane p;
    Bt(p, r, n, c.a, BtFrame(c.s, 28));
    const std::set<COLOR> seen = p.colours();
    EXPECT_EQ(seen.count(Entry(0)) + seen.count(Entry(3)), 2u) << c.a << " " << c.s;
    size_t between = 0;
    for (COLOR k : seen) between += ends.count(k) == 0;
    // Bilinear: levels between 16 and 40 where the two meet (entries 1 and 2).
    EXPECT_EQ(between > 0, c.bilinear) << c.a << " " << c.s;
    // Unrotated walks keep each column's colour on every row the raster covers.
    bool straight = true;
    for (S32 x = 0; x < W; x++) {
      std::set<COLOR> column;
      for (S32 y = 0; y < H; y++)
        if (p.at(x, y) != 0x0841) column.insert(p.at(x, y));
      straight = straight && column.size() <= 1;
    }
    EXPECT_EQ(straight, !c.rotated) << c.a << " " << c.s;
  }
  // 16 next to 23: one group of eight, so the enlarged bilinear walk draws entry 0 only there.
  const std::vector<U8> same = Raster(n, [](S32 u, S32) { return u < 16 ? 16 : 23; });
  Pane p;
  Bt(p, same, n, 0.0, BtFrame(0.5, 28));
  EXPECT_EQ(p.colours(), std::set<COLOR>({0x0841, Entry(0)}));
  EXPECT_EQ(p.at(32, 24), Entry(0));
}

}  // namespace

// The seeds of fuzz_nav_smx_blit through its harness under the sanitizers, whole and cut short.
#include "support/nav_smx_blit_fuzz.h"
TEST(SmxBlitFuzzSeeds, EverySeedRunsToItsEnd) {
  const std::vector<FuzzSeed> seeds = NAV_SMX_BLIT_FUZZ_Seeds();
  ASSERT_EQ(seeds.size(), 6u);
  for (const FuzzSeed& s : seeds) {
    SCOPED_TRACE(s.name);
    ASSERT_GT(s.bytes.size(), NAV_SMX_BLIT_FUZZ_CONTROL + 128 + 4);
    for (size_t n : {s.bytes.size(), NAV_SMX_BLIT_FUZZ_CONTROL, NAV_SMX_BLIT_FUZZ_CONTROL + 61, NAV_SMX_BLIT_FUZZ_CONTROL + 130})
      NAV_SMX_BLIT_FUZZ_vRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), n);
  }
}
