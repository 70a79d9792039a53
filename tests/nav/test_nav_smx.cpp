// The live chart's "Delete" neighbourhood: the ground metres of 1,024 and of 64 pixels from the
// scale bar's length, the Mercator scaling and the pixels per metre, in 64-bit arithmetic, and
// no neighbourhood for a zero divisor or a chart scale outside the scale-bar table.
#include <gtest/gtest.h>

#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_decorations.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_smx.h"

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "engine/gr/gr_context.h"
#include "nav/exchange/t_nav_newdata.h"
#include "support/nav_seams_table.h"
#include "support/test_bitmap.h"

namespace {

TEST(SmxDelete, GroundOfTheViewAndTheDiameterWorkedByHand) {
  struct Case {
    U32 L, S;
    S32 ppm;
    double ground, diameter;
  } const cases[] = {
      // (5 x 1019) >> 10 = 4; 5 x 2^30 / (2^22 x 4) = 320; 5 x 2^26 / 2^24 = 20.
      {5, 1019, 1 << 22, 320, 20},
      // (1000 x 1019) >> 10 = 995; 1000 x 2^30 / (2^20 x 995) = 1029.1; 2^26 x 1000 / same = 64.3.
      {1000, 1019, 1 << 20, 1029, 64},
      // L x 2^30 and ppm x 255,996,093 both pass 32 bits.
      {4000000, 65535, 0x7FFFFFFF, 0, 0},
      {4000000, 65535, 1 << 10, 16384, 1024},
  };
  for (const Case& c : cases) {
    double g = -1, d = -1;
    ASSERT_TRUE(T_NAV_SMX_bDeleteGround(c.L, c.S, c.ppm, &g, &d)) << c.L;
    EXPECT_EQ(g, c.ground) << c.L;
    EXPECT_EQ(d, c.diameter) << c.L;
  }
  // A divisor of 0 (no pixels per metre, or a bar so short that L x S >> 10 is 0): nothing.
  double g = -1, d = -1;
  EXPECT_FALSE(T_NAV_SMX_bDeleteGround(5, 1019, 0, &g, &d));
  EXPECT_FALSE(T_NAV_SMX_bDeleteGround(5, 1019, -4, &g, &d));
  EXPECT_FALSE(T_NAV_SMX_bDeleteGround(1, 1000, 1 << 20, &g, &d));
  EXPECT_EQ(g, -1);
  EXPECT_EQ(d, -1);
}

TEST(SmxDelete, ChartScalesOutsideTheScaleBarTableOfferNothing) {
  double g = -1, d = -1;
  for (S32 scale : {7, 26, -1}) EXPECT_FALSE(T_NAV_SMX_bDeleteNeighbourhood(scale, 0, 1 << 20, &g, &d)) << scale;
  for (S32 scale : {8, 25}) {
    const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(scale);
    ASSERT_NE(pRow, nullptr);
    double eg = 0, ed = 0;
    ASSERT_TRUE(T_NAV_SMX_bDeleteGround(pRow->nMeters, U_NAV_u16ScalingMMPerKm(4048494), 1 << 20, &eg, &ed));
    ASSERT_TRUE(T_NAV_SMX_bDeleteNeighbourhood(scale, 4048494, 1 << 20, &g, &d)) << scale;
    EXPECT_EQ(g, eg);
    EXPECT_EQ(d, ed);
  }
  EXPECT_FALSE(T_NAV_SMX_bDeleteNeighbourhood(8, 0, 0, &g, &d));
}

// ---- Community tile outlines

struct Tile {
  double minLat, maxLat, minLon, maxLon;
  U32 flags;
};
std::vector<Tile> g_tiles;
size_t g_next = 0;
int g_enumerations = 0;
std::vector<std::string> g_lines;

const NAV_SEAMS kTiles = [] {
  NAV_SEAMS s{};
  s.U_SOCIALDATAMNG_bDisplayChartTiles = [](S32) -> BOOLEAN { return TRUE; };
  s.U_SOCIALDATAMNG_s32EnumerateChartTiles = [](double, double, double, double) -> S32 {
    g_enumerations++;
    g_next = 0;
    return static_cast<S32>(g_tiles.size());
  };
  s.U_SOCIALDATAMNG_u32GetNextChartTile = [](double* a, double* b, double* c, double* d) -> U32 {
    const Tile t = g_tiles.at(g_next++);
    *a = t.minLat, *b = t.maxLat, *c = t.minLon, *d = t.maxLon;
    return t.flags;
  };
  return s;
}();

constexpr S32 W = 200, H = 160;
struct OutlinePane {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bmp{};
  NAV_VIEW_INFO nvi{};
  OutlinePane() {
    TEST_vBitmapOver(&bmp, &store, W, H);
    nvi.pBitmap = &bmp;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bmp.pBuffer);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.RotContext.IntCosAngle = 1024;
    nvi.nPixelsPerMMM = 1 << 20;
  }
  COLOR at(S32 x, S32 y) { return reinterpret_cast<COLOR*>(store.data())[(H - 1 - y) * W + x]; }
};

void s_vOutlines(bool bOn) {
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("SACE");
  m.dbValue = DB_VALUE_U32(bOn ? 1 : 0);
  m.bValid = TRUE;
  T_NAV_vHandleNewData(&m);
}

// A tile of about +-55 m around the equator's prime meridian (the view centre): its edges 55
// pixels from the pane's centre at a pixel per metre.
constexpr double D = 0.0005;

TEST(SmxTileOutlines, TheWalkEndsAtTheLastTileAndTheFlagsChooseTheEdges) {
  TEST_NAV_vAddSeams(kTiles);
  T_NAV_OVERLAY_vSetObserver([](const char* pc) { g_lines.push_back(pc); });
  // The outline setting off: nothing asked, nothing drawn.
  s_vOutlines(false);
  g_tiles = {{-D, D, -D, D, 2 | 4 | 8}};
  g_enumerations = 0;
  OutlinePane off;
  T_NAV_vRenderSocialFrames(&off.nvi, TRUE);
  EXPECT_EQ(g_enumerations, 0);
  s_vOutlines(true);
  // The first tile already the last: only it, though more were counted.
  g_tiles = {{-D, D, -D, D, 1 | 2 | 4 | 8}, {-2 * D, 2 * D, -2 * D, 2 * D, 2 | 4 | 8}};
  g_lines.clear();
  OutlinePane last;
  T_NAV_vRenderSocialFrames(&last.nvi, TRUE);
  EXPECT_EQ(g_enumerations, 1);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_next, 1u);
  // The right pane has its own setting (off).
  g_lines.clear();
  T_NAV_vRenderSocialFrames(&last.nvi, FALSE);
  EXPECT_TRUE(g_lines.empty());
  // Edges by flag: 8 the north edge, 4 the west edge; east and south always; 2 missing: none.
  struct Case {
    U32 flags;
    bool north, west, east;
  } const cases[] = {{2 | 4 | 8, true, true, true}, {2, false, false, true}, {2 | 8, true, false, true},
                     {2 | 4, false, true, true}, {4 | 8, false, false, false}};
  for (const Case& c : cases) {
    g_tiles = {{-D, D, -D, D, c.flags | 1}};
    OutlinePane p;
    T_NAV_vRenderSocialFrames(&p.nvi, TRUE);
    // Mid-points of the edges: (100, 100 + 55) north, (100 - 55, 80) west, (100 + 55, 80) east.
    const auto inked = [&p](S32 x, S32 y) {
      for (S32 dy = -2; dy <= 2; dy++)
        for (S32 dx = -2; dx <= 2; dx++)
          if (p.at(x + dx, y + dy) != 0) return true;
      return false;
    };
    EXPECT_EQ(inked(100, 80 + 55), c.north) << c.flags;
    EXPECT_EQ(inked(100 - 55, 80), c.west) << c.flags;
    EXPECT_EQ(inked(100 + 55, 80), c.east) << c.flags;
    EXPECT_EQ(inked(100, 80 - 55), c.east) << c.flags;  // the south edge goes with the east edge
  }
  s_vOutlines(false);
  T_NAV_OVERLAY_vSetObserver(nullptr);
  TEST_NAV_vDropSeams(kTiles);
}

}  // namespace
