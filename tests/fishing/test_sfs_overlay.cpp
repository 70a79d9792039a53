// The fishing-area result over a chart image, and the preview.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_overlay.h"
#include "fishing/sfs_utm.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_pixel.h"
#include "support/sfs_engine_fixture.h"

namespace {

struct Canvas {
  std::vector<U32> buffer;
  BITMAP bitmap{};
  Canvas(int w, int h, U32 fill = 0) : buffer(static_cast<size_t>(w) * h / 2 + w + h, fill) {
    G_BUFFERS_pCreateBitmap(static_cast<U32>(w), static_cast<U32>(h), &bitmap, buffer.data());
  }
  COLOR at(int x, int y) const { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, bitmap.pixels_high_full_screen - 1 - y); }
  // Pixels of a colour (or, with bNot, of any other) and their bounding box.
  int count(COLOR c, bool bNot, int* pW = nullptr, int* pH = nullptr, int* pMinX = nullptr) const {
    int n = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    for (int y = 0; y < bitmap.pixels_high; ++y)
      for (int x = 0; x < bitmap.pixels_wide; ++x)
        if ((at(x, y) == c) != bNot) {
          ++n;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    if (pW) *pW = n ? maxX - minX + 1 : 0;
    if (pH) *pH = n ? maxY - minY + 1 : 0;
    if (pMinX) *pMinX = minX;
    return n;
  }
};

constexpr COLOR kMagenta = 0xF81F;

class SfsOverlay : public SfsEngineTest {
 protected:
  NAV_VIEW_INFO nvi{};
  POINT lakeMM{};  // Mercator metres of the match's scan point

  // A 10 x 10 lake of 5 m cells with matches at the given grid cells; the search has run.
  void lakeWith(std::vector<unsigned> matches, long xll = 470000, long yll = 5120000, int zone = 15) {
    SFSCARD_LAKE lake;
    lake.folder = "ovl";
    lake.width = lake.height = 10;
    lake.cellSize = 5;
    lake.xll = xll;
    lake.yll = yll;
    lake.zone = zone;
    for (unsigned i : matches) {
      CSfsData d{};
      d.depth = 5;
      lake.cells.push_back({i, d});
    }
    ASSERT_TRUE(load(lake));
    FISH_INFO_SPECIES_SEARCH_INFO all{};
    all.s32SearchInfo = 1;
    all.sSearchInfo[0] = {0, 100, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15};
    ASSERT_TRUE(Sfs_SearchLakeBySpieces(&all));
    // Grid cell 55 (row 5, column 5) is drawn at (xll + 25, yll + 20).
    POSITION p{};
    ConvertUTMtoLatLonDouble(xll + 25.0, yll + 20.0, &p.lat, &p.lon, zone);
    nv_DegrToMeter(&p, &lakeMM);
    gr_ResetRotationContext(&nvi.RotContext);
  }
  // The overlay into a W x H canvas centred on (cx, cy) at mpp Mercator metres per pixel.
  int draw(Canvas& c, int scale, double mpp, S32 cx, S32 cy, S32* pSeq) {
    nvi.nChartScale = scale;
    nvi.nPixelsPerMMM = static_cast<S32>(1048576 / mpp);
    const S32 hw = static_cast<S32>(c.bitmap.pixels_wide * mpp / 2), hh = static_cast<S32>(c.bitmap.pixels_high * mpp / 2);
    return SFS_s32RenderOverlay(&nvi, &c.bitmap, cx, cy, cx - hw, cy - hh, cx + hw, cy + hh, pSeq);
  }
};

TEST_F(SfsOverlay, SquaresOfTheCellsSizeInExactMagenta) {
  lakeWith({55});
  Canvas c(200, 200);
  S32 seq = -1;
  ASSERT_EQ(draw(c, 12, 0.5, lakeMM.x, lakeMM.y, &seq), 1);
  EXPECT_EQ(seq, CFishSearch::instance()->s32GetSequenceNo());
  int w = 0, h = 0, minX = 0;
  EXPECT_EQ(c.count(kMagenta, false, &w, &h, &minX), 100);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(c.count(0, true), 100);  // nothing but the square
  // Centred on a scan point of the cell: the scan steps a cell at a time from the window's
  // edge, so the square lies within one cell (5 m, 14.4 pixels here) east of the cell's corner
  // at the canvas centre.
  EXPECT_GE(minX, 95);
  EXPECT_LT(minX, 95 + 15);
  EXPECT_FALSE(Sfs_bRenderOverlay(seq));
}

TEST_F(SfsOverlay, SquaresTooLargeAreNotDrawnButTheNumberIsStored) {
  lakeWith({55});
  Canvas c(200, 200);
  S32 seq = -1;
  EXPECT_EQ(draw(c, 12, 0.04, lakeMM.x, lakeMM.y, &seq), 1);
  EXPECT_EQ(seq, CFishSearch::instance()->s32GetSequenceNo());
  EXPECT_EQ(c.count(0, true), 0);
}

TEST_F(SfsOverlay, MarkersAtWideScales) {
  lakeWith({0, 9, 55, 90, 99});
  COLOR palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = static_cast<COLOR>(0x1000 + i);
  G_ICON_vSetIconPalette(palette);
  Canvas c(200, 200, 0xFFFFFFFF);
  S32 seq = -1;
  // Scale 13 with 32-pixel blocks wider than the lake: one marker.
  ASSERT_EQ(draw(c, 13, 10, lakeMM.x, lakeMM.y, &seq), 1);
  int w = 0, h = 0;
  EXPECT_GT(c.count(0xFFFF, true, &w, &h), 20);
  EXPECT_LE(w, 32);
  EXPECT_LE(h, 32);
  EXPECT_EQ(c.count(kMagenta, false), 0);
  G_ICON_vSetIconPalette(nullptr);
  // The same view at scale 12 paints squares.
  Canvas d(200, 200);
  ASSERT_EQ(draw(d, 12, 10, lakeMM.x, lakeMM.y, &seq), 1);
  // 5 m cells at 10 m a pixel: a pixel each (a column scanned twice where the window's edge
  // falls inside the lake's first cell).
  const int dots = d.count(kMagenta, false, &w, &h);
  EXPECT_GE(dots, 5);
  EXPECT_LE(dots, 10);
  EXPECT_LE(w, 8);
}

TEST_F(SfsOverlay, OneMarkerPerBlockThatHoldsAMatch) {
  // Cells of 5 m at 0.5 m a pixel: 32-pixel blocks of 15 m, so the corners' matches fall in
  // blocks of their own and draw four markers well apart.
  lakeWith({0, 9, 90, 99});
  COLOR palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = static_cast<COLOR>(0x1000 + i);
  G_ICON_vSetIconPalette(palette);
  Canvas c(400, 400, 0xFFFFFFFF);
  S32 seq = -1;
  ASSERT_EQ(draw(c, 13, 0.5, lakeMM.x, lakeMM.y, &seq), 1);
  G_ICON_vSetIconPalette(nullptr);
  int w = 0, h = 0;
  const int one = [&] {
    Canvas d(400, 400, 0xFFFFFFFF);
    lakeWith({0});
    G_ICON_vSetIconPalette(palette);
    draw(d, 13, 0.5, lakeMM.x, lakeMM.y, &seq);
    G_ICON_vSetIconPalette(nullptr);
    return d.count(0xFFFF, true);
  }();
  EXPECT_GT(one, 20);
  EXPECT_EQ(c.count(0xFFFF, true, &w, &h), 4 * one);
  EXPECT_GT(w, 64);
  EXPECT_GT(h, 64);
}

TEST_F(SfsOverlay, NothingOutsideTheWindowOrWithoutAResult) {
  lakeWith({55});
  Canvas c(100, 100);
  S32 seq = -7;
  EXPECT_EQ(draw(c, 12, 0.5, lakeMM.x + 100000, lakeMM.y, &seq), 0);
  EXPECT_EQ(draw(c, 12, 0.5, lakeMM.x, lakeMM.y - 100000, &seq), 0);
  EXPECT_EQ(seq, -7);
  Sfs_ClearSearchResult();
  EXPECT_EQ(draw(c, 12, 0.5, lakeMM.x, lakeMM.y, &seq), 0);
  EXPECT_EQ(seq, -7);
  EXPECT_EQ(c.count(0, true), 0);
}

TEST_F(SfsOverlay, ALakeAcrossTheDateLineLandsOnItsSide) {
  double e = 0, n = 0;
  ConvertLatLontoUtmDouble(-17.0, 179.9995, -60, &e, &n);
  lakeWith({55}, static_cast<long>(e), static_cast<long>(n), -60);
  ASSERT_GT(lakeMM.x, 20038000);
  Canvas c(400, 100);
  S32 seq = -1;
  // The chart centre lies east of the line; the window is given on the lake's side.
  const S32 cx = -20038300 + 150;
  nvi.nChartScale = 12;
  nvi.nPixelsPerMMM = 1048576;
  ASSERT_EQ(SFS_s32RenderOverlay(&nvi, &c.bitmap, cx, lakeMM.y, lakeMM.x - 100, lakeMM.y - 50, lakeMM.x + 100,
                                 lakeMM.y + 50, &seq),
            1);
  int minX = 0;
  ASSERT_GT(c.count(kMagenta, false, nullptr, nullptr, &minX), 0);
  // West of the centre by the distance across the line.
  const int expect = 200 + static_cast<int>(lakeMM.x - 40076600 - cx);
  EXPECT_NEAR(minX, expect, 6);
  EXPECT_LT(minX, 200);
}

TEST_F(SfsOverlay, PreviewCentredInItsBox) {
  const struct {
    int w, h, atX, atY;
  } cases[] = {{120, 90, 25, 50}, {200, 100, 10, 20}};
  for (const auto& k : cases) {
    SFSCARD_LAKE lake = bowl("prev", 10, 10);
    lake.previewWidth = k.w;
    lake.previewHeight = k.h;
    ASSERT_TRUE(load(lake));
    Canvas c(400, 300);
    Sfs_vRenderPreview(&c.bitmap, POINT{10, 20});
    const std::vector<U8> idx = SFSCARD_PreviewIndices(k.w, k.h);
    // The preview's lower-left pixel and one inside it.
    for (const auto& p : {std::pair<int, int>{0, 0}, std::pair<int, int>{k.w / 2, k.h / 2}}) {
      U8 r, g, b;
      SFSCARD_vPaletteColour(idx[static_cast<size_t>(p.second) * k.w + p.first], &r, &g, &b);
      const COLOR want = static_cast<COLOR>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
      EXPECT_EQ(c.at(k.atX + p.first, k.atY + p.second), want) << k.w;
    }
    EXPECT_EQ(c.at(k.atX - 1, k.atY), 0);
    EXPECT_EQ(c.at(k.atX, k.atY - 1), 0);
  }
}

TEST_F(SfsOverlay, RotatedBlendCopiesAtAngleZero) {
  U8 px[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
  IMAGE32 image{px, nullptr, 2, 2, 5};
  Canvas c(8, 8);
  const POINT at{3, 4}, origin{0, 0};
  G_IMAGE32_vPutRotatedSfs(&c.bitmap, &image, &at, &origin, 0.0);
  EXPECT_EQ(c.at(3, 4), 0xF800);
  EXPECT_EQ(c.at(4, 4), 0x07E0);
  EXPECT_EQ(c.at(3, 5), 0x001F);
  EXPECT_EQ(c.at(4, 5), 0);  // alpha 0 leaves the pixel
  EXPECT_EQ(c.count(0, true), 3);
}

TEST_F(SfsOverlay, MetresToPixels) {
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  POINT p{100, -50};
  U_NAV_vConvertMMToPixelSfsRotation(&p, &rot, 1048576 / 2, 10, 20);  // half a pixel a metre
  EXPECT_EQ(p.x, 60);
  EXPECT_EQ(p.y, -5);
  POINT q{3, 7};
  U_NAV_vConvertMMToPixelSfsRotation(&q, nullptr, 1048576 * 4, 0, 0);  // above 65,536: scaled down first
  EXPECT_EQ(q.x, 12);
  EXPECT_EQ(q.y, 28);
}

}  // namespace
