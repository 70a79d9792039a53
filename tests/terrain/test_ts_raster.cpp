// The software rasterisers: Bresenham lines and clipped line strips into the render surface,
// and textured quads through the row table (edge entry, row filling, tiled texels, clipping at
// the near plane and the sides), with the row table covering the whole 600-row height.
#include <gtest/gtest.h>

#include <vector>

#include "terrain/render/ts_display.h"

namespace {

constexpr S32 U = 2048;  // one model unit in vertex units

std::vector<U32> s_front(1024 * 600), s_back(1024 * 600);

struct Raster {
  tsDisplay d;
  tsTVertex tv[8];
  tsVertex sv[8];
  std::vector<U16> tex;
  Raster() : tex(512 * 512, 0x07E0) {
    tsDisplay_Init(&d, 1024, 600, s_front.data(), s_back.data(), nullptr);
    std::fill(s_back.begin(), s_back.end(), 0u);
    tsDisplay_SetVertexBuffers(&d, tv, sv, 8);
    tsMatrix_Identity(&d.Combine);
    d.CurColor = 0xF81F;
    d.CurTexturePtr = tex.data();
    d.RenderMode = tsRM_FULL;
  }
  ~Raster() { tsDisplay_Release(&d); }
  U16 Px(int x, int y) const { return reinterpret_cast<const U16*>(s_back.data())[y * 1024 + x]; }
  int Count(U16 c) const {
    int n = 0;
    const U16* p = reinterpret_cast<const U16*>(s_back.data());
    for (int i = 0; i < 1024 * 600; i++) n += p[i] == c;
    return n;
  }
  // f = 1 (90 degrees), square, near 1 unit, far 1000.
  void Perspective() { tsMatrix_SetFOV(&d.Combine, 90, 1, 1, 1000); }
  S32 Process(std::vector<S32>& v, S32 n) {
    tsDisplay_VertexPointer(&d, 3, 0, 0, v.data());
    tsDisplay_TexCoordPointer(&d, 2, 0, 0, nullptr);
    return tsDisplay_ProcessVertices(&d, 0, n);
  }
};

TEST(TsLines, PlottedPixels) {
  Raster r;
  tsDisplay_DrawLine(&r.d, 10 << 16, 20 << 16, 13 << 16, 20 << 16, 0xF81F);
  EXPECT_EQ(r.Count(0xF81F), 3);
  for (int x : {10, 11, 12}) EXPECT_EQ(r.Px(x, 20), 0xF81F);
  tsDisplay_DrawLine(&r.d, 10 << 16, 30 << 16, 10 << 16, 30 << 16, 0x1111);
  EXPECT_EQ(r.Count(0x1111), 0);
  tsDisplay_DrawLine(&r.d, 0, 0, 2 << 16, 4 << 16, 0x2222);
  EXPECT_EQ(r.Count(0x2222), 4);
  for (auto p : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 2}, {2, 3}}) EXPECT_EQ(r.Px(p.first, p.second), 0x2222);
  // Ends beyond the view are clamped to the last column and row.
  tsDisplay_DrawLine(&r.d, 1020 << 16, 599 << 16, 5000 << 16, 599 << 16, 0x3333);
  EXPECT_EQ(r.Count(0x3333), 3);
  EXPECT_EQ(r.Px(1022, 599), 0x3333);
}

TEST(TsLines, StripsAndClipping) {
  Raster r;
  std::vector<S32> left = {-3000, 100, 0, -4000, 100, 0};
  EXPECT_EQ(r.Process(left, 2), 0);
  const S32 two[] = {0, 1};
  tsDisplay_DrawLineStrip(&r.d, 1, two);
  EXPECT_EQ(r.Count(0xF81F), 0);
  // Three points: (512, 300) -> (768, 300) -> (768, 150).
  std::vector<S32> strip = {0, 1024, 0, 1024, 1024, 0, 1024, 1024, 1024};
  EXPECT_EQ(r.Process(strip, 3), 1);
  const S32 three[] = {0, 1, 2};
  tsDisplay_DrawLineStrip(&r.d, 2, three);
  EXPECT_EQ(r.Count(0xF81F), 256 + 150);
  EXPECT_EQ(r.Px(512, 300), 0xF81F);
  EXPECT_EQ(r.Px(767, 300), 0xF81F);
  EXPECT_EQ(r.Px(768, 151), 0xF81F);
  EXPECT_EQ(r.Px(768, 150), 0);
  tsDisplay_DrawLineStrip(&r.d, 0, three);
}

TEST(TsLines, ASegmentThroughTheNearPlaneEndsOnTheBorder) {
  Raster r;
  r.Perspective();
  // In view 2 units ahead; the other end behind the eye and far right. Cut at the near plane
  // (north 1, east 4 units: beyond the right edge), then at x = +1.
  std::vector<S32> v = {0, 2 * U, 0, 16 * U, -2 * U, 0};
  r.Process(v, 2);
  EXPECT_EQ(r.tv[0].clip, 0);
  EXPECT_NE(r.tv[1].clip & 16, 0);
  const S32 two[] = {0, 1};
  tsDisplay_DrawLineStrip(&r.d, 1, two);
  EXPECT_EQ(r.Count(0xF81F), 1022 - 512 + 1);
  EXPECT_EQ(r.Px(512, 300), 0xF81F);
  EXPECT_EQ(r.Px(1022, 300), 0xF81F);
  EXPECT_EQ(r.Px(1023, 300), 0);
}

// Screen vertices of a rectangle wholly inside, rows y0..y1, columns x0..x1, w 1.
void Rect(Raster& r, int x0, int y0, int x1, int y1, S32 clip = 0) {
  const int xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int k = 0; k < 4; k++) {
    r.tv[k] = tsTVertex{0, 0, 0, 0x10000, 0, 0, 0, clip};
    r.sv[k] = tsVertex{xs[k] << 16, ys[k] << 16, 0x10000, 0x10000, 0, 0, 0};
  }
}

TEST(TsQuads, RowsAndEnds) {
  Raster r;
  Rect(r, 100, 10, 200, 20);
  const S32 q[] = {0, 1, 2, 3};
  tsDisplay_DrawTextureQuad(&r.d, 4, q);
  EXPECT_EQ(r.Px(100, 10), 0x07E0);
  EXPECT_EQ(r.Px(199, 19), 0x07E0);
  EXPECT_EQ(r.Px(150, 20), 0);
  EXPECT_EQ(r.Px(150, 9), 0);
  EXPECT_EQ(r.Px(200, 15), 0);
  EXPECT_EQ(r.Count(0x07E0), 100 * 10);
  // Beyond the far plane in all four: nothing.
  std::fill(s_back.begin(), s_back.end(), 0u);
  Rect(r, 100, 10, 200, 20, 32);
  tsDisplay_DrawTextureQuad(&r.d, 4, q);
  EXPECT_EQ(r.Count(0x07E0), 0);
  tsDisplay_DrawTextureQuad(&r.d, 0, q);
}

TEST(TsQuads, RowsBeyond480AreFilled) {
  Raster r;
  Rect(r, 0, 470, 1024, 590);
  const S32 q[] = {0, 1, 2, 3};
  tsDisplay_DrawTextureQuad(&r.d, 4, q);
  for (int y = 470; y < 590; y++) ASSERT_EQ(r.Px(512, y), 0x07E0) << y;
  EXPECT_EQ(r.Count(0x07E0), 1024 * 120);
}

TEST(TsQuads, EdgeEntryAndTexels) {
  Raster r;
  r.d.MinScan = 600;
  r.d.MaxScan = 0;
  const tsVertex a{50 << 16, 0, 0x10000, 0x10000, 0, 0, 0}, b{50 << 16, 4 << 16, 0x10000, 0x10000, 0, 0, 0};
  const tsVertex c{10 << 16, 0, 0x10000, 0x10000, 0, 0, 0}, e{10 << 16, 4 << 16, 0x10000, 0x10000, 0, 0, 0};
  tsDisplay_CalcScans(&r.d, &a, &b);
  tsDisplay_CalcScans(&r.d, &c, &e);
  EXPECT_EQ(r.d.Scans[2].points, 2);
  EXPECT_EQ(r.d.Scans[2].x1, 10 << 16);
  EXPECT_EQ(r.d.Scans[2].x2, 50 << 16);
  EXPECT_EQ(std::vector<S32>({r.d.MinScan, r.d.MaxScan}), (std::vector<S32>{0, 4}));
  // Clamped ends.
  const tsVertex f{-(5 << 16), 0, 0x10000, 0x10000, 0, 0, 0}, g{-(5 << 16), 2 << 16, 0x10000, 0x10000, 0, 0, 0};
  const tsVertex h{2000 << 16, 0, 0x10000, 0x10000, 0, 0, 0}, k{2000 << 16, 2 << 16, 0x10000, 0x10000, 0, 0, 0};
  r.d.Scans[0].points = r.d.Scans[1].points = 0;
  tsDisplay_CalcScans(&r.d, &f, &g);
  tsDisplay_CalcScans(&r.d, &h, &k);
  EXPECT_EQ(r.d.Scans[1].x1, 0);
  EXPECT_EQ(r.d.Scans[1].x2, 1024 << 16);
  // Same y: nothing entered.
  const S32 before = r.d.Scans[0].points;
  tsDisplay_CalcScans(&r.d, &a, &c);
  EXPECT_EQ(r.d.Scans[0].points, before);
  tsDisplay_DrawScans(&r.d);
  for (int y = 0; y < 4; y++) EXPECT_EQ(r.d.Scans[y].points, 0);
  // Texels wrap: u 512 is column 0, -1 is 511 (tiled layout: (x, y) at tiles of 16 x 16).
  std::fill(s_back.begin(), s_back.end(), 0u);
  r.tex[0] = 0x1111;                                 // texel (0, 0)
  r.tex[(31 << 8) + 15] = 0x2222;                    // texel (511, 0)
  tsScanInfo& row = r.d.Scans[5];
  row = tsScanInfo{2, 0, int64_t{1} << 40, 1 << 24, 0, 1 << 16, 1 << 24, 0};
  r.d.MinScan = 5;
  r.d.MaxScan = 6;
  EXPECT_EQ(tsDisplay_DrawScans(&r.d), 1);
  EXPECT_EQ(r.Px(0, 5), 0x1111);
  row = tsScanInfo{2, 0, int64_t{1} << 40, -(1 << 15), 0, 1 << 16, -(1 << 15), 0};
  r.d.MinScan = 5;
  r.d.MaxScan = 6;
  tsDisplay_DrawScans(&r.d);
  EXPECT_EQ(r.Px(0, 5), 0x2222);
  r.d.MinScan = r.d.MaxScan = 3;
  EXPECT_EQ(tsDisplay_DrawScans(&r.d), 0);
}

TEST(TsQuads, ThroughTheNearPlaneCutThenTheSides) {
  Raster r;
  r.Perspective();
  // A floor half a unit below the eye from 2 units behind to 2 ahead, 1.5 units either side:
  // cut at north 1 (row 450, wider than the view: cut again at x = +-w), far edge row 375.
  std::vector<S32> v = {-3 * U / 2, 2 * U, -U / 2, 3 * U / 2, 2 * U, -U / 2, 3 * U / 2, -2 * U, -U / 2,
                        -3 * U / 2, -2 * U, -U / 2};
  std::vector<S32> uv(8, 0);
  tsDisplay_VertexPointer(&r.d, 3, 0, 0, v.data());
  tsDisplay_TexCoordPointer(&r.d, 2, 0, 0, uv.data());
  tsDisplay_ProcessVertices(&r.d, 0, 4);
  EXPECT_NE(r.tv[2].clip & 16, 0);
  const S32 q[] = {0, 1, 2, 3};
  tsDisplay_DrawTextureQuad(&r.d, 4, q);
  EXPECT_EQ(r.Px(0, 449), 0x07E0);
  EXPECT_EQ(r.Px(1023, 449), 0x07E0);
  EXPECT_EQ(r.Px(512, 376), 0x07E0);
  EXPECT_EQ(r.Px(512, 373), 0);
  EXPECT_EQ(r.Px(512, 451), 0);
  int drawn = r.Count(0x07E0);
  EXPECT_GT(drawn, 60 * 700);
  EXPECT_LT(drawn, 76 * 1024);
}

}  // namespace
