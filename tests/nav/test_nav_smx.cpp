// The live chart's "Delete" neighbourhood: the ground metres of 1,024 and of 64 pixels from the
// scale bar's length, the Mercator scaling and the pixels per metre, in 64-bit arithmetic, and
// no neighbourhood for a zero divisor or a chart scale outside the scale-bar table.
#include <gtest/gtest.h>

#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_decorations.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_smx.h"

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

}  // namespace
