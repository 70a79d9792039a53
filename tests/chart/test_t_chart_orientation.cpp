// Chart rotation, speed ranges, auto range and vessel offset.
#include <gtest/gtest.h>

#include <cmath>

#include "chart/task/t_chart.h"
#include "chart/task/t_chart_orientation.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "support/chart_doubles.h"
#include "support/service_fixture.h"

namespace {

constexpr double MPH_PER_MPS = 2.2369362920544025;

class ChartOrientation : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
  }
  void TearDown() override {
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
  }
  static void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void B(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // "ISOG" for a speed in miles per hour, never above it.
  static void Mph(double mph) {
    float f = static_cast<float>(mph / MPH_PER_MPS);
    while (T_CHART_dSpeedMph(f) > mph) f = std::nextafter(f, 0.0f);
    F("ISOG", f);
  }
};

TEST(ChartSpeed, Ranges) {
  const struct {
    float mph;
    S32 range;
  } cases[] = {{0.0f, 0}, {5.99f, 0}, {6.0f, 1}, {20.0f, 1}, {20.01f, 2}, {49.0f, 2}, {49.01f, 3}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(T_CHART_s32GetSpeedRange(c.mph), c.range) << c.mph;
}

TEST_F(ChartOrientation, SpeedOverGroundInMilesPerHour) {
  // 1 m/s = 3.6 km/h = 2.2369362920544025 mph.
  EXPECT_NEAR(T_CHART_dSpeedMph(1.0f), MPH_PER_MPS, 1e-6);
  EXPECT_NEAR(T_CHART_dSpeedMph(10.0f), 22.369362920544025, 1e-5);
}

TEST_F(ChartOrientation, ARangeChangeIsConfirmedOnTheThirdCheck) {
  EXPECT_FALSE(T_CHART_bCrossSpeedRange());  // auto zoom off
  B("SAZM", TRUE);
  Mph(10);
  T_CHART_bCrossSpeedRange();
  T_CHART_bCrossSpeedRange();
  T_CHART_bCrossSpeedRange();  // history 1, 1, 1
  Mph(30);
  EXPECT_FALSE(T_CHART_bCrossSpeedRange());
  EXPECT_FALSE(T_CHART_bCrossSpeedRange());
  EXPECT_TRUE(T_CHART_bCrossSpeedRange());
  // Back in range 1 (history 2, 2, 2), then straight to 3: never confirmed.
  Mph(10);
  for (int i = 0; i < 3; i++) T_CHART_bCrossSpeedRange();
  Mph(60);
  for (int i = 0; i < 6; i++) EXPECT_FALSE(T_CHART_bCrossSpeedRange()) << i;
}

TEST(ChartAutoRange, ScaleForBoatAndWaypoint) {
  const struct {
    S32 dx, dy;
    U32 xSize, ySize;
    S32 scale;
  } cases[] = {
      // x: q = 512 x 2^20 / 64 = 2^23 gives 9; y: 8 x 2^20 / 1 = 2^23 gives 9. 9 becomes 10.
      {64, 0, 512, 8, 10},
      // q = 2^20: 12, shown as 13.
      {512, 0, 512, 1, 13},
      // q = 2^14: 18 becomes 19; q = 2^13: 19 stays.
      {32768, 0, 512, 8, 19},
      {65536, 0, 512, 8, 19},
      // The waypoint on the boat: 600 x 2^20 = 629,145,600 (log2 29.2) gives 3, limited to 8, shown 10.
      {0, 0, 600, 600, 10},
      // 4096 x 2^20 wraps to 0 in 32 bits: q below 2 gives 32, limited to 25.
      {0, 0, 4096, 4096, 25},
      // A difference across half the earth: q below 2.
      {40000000, 0, 1, 1, 25},
  };
  for (const auto& c : cases) {
    const POINT boat{1000, 2000};
    const POINT waypoint{1000 + c.dx, 2000 + c.dy};
    EXPECT_EQ(T_CHART_sGetAutoRangeScale(&boat, &waypoint, c.xSize, c.ySize), c.scale) << c.dx << " " << c.xSize;
  }
}

TEST_F(ChartOrientation, VesselOffsetVector) {
  U("SVOS", 1);
  F("SNOS", 1.0f);
  F("ISOG", 5.0f);
  const struct {
    S32 rotation;
    float heading;
    float x, y;
  } cases[] = {
      {0, 0.0f, 0.0f, 100.0f},     // north up, heading north: theta 90
      {0, 90.0f, 200.0f, 0.0f},    // heading east: theta 0
      {0, 180.0f, 0.0f, -100.0f},  // heading south: theta 270
      {90, 90.0f, 100.0f, 0.0f},   // heading up while heading east: (0, 100) turned by -90
  };
  for (const auto& c : cases) {
    NAV_VIEW_INFO nvi{};
    nvi.nWindowWidth = 600;
    nvi.nWindowHeight = 300;
    nvi.nChartRotation = c.rotation;
    nvi.fBoatHeading = c.heading;
    float x = NAN, y = NAN;
    ASSERT_TRUE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE));
    EXPECT_NEAR(x, c.x, 1e-3) << c.rotation << " " << c.heading;
    EXPECT_NEAR(y, c.y, 1e-3) << c.rotation << " " << c.heading;
  }
  // Slower than the offset speed with no offset shown: no offset.
  F("ISOG", 0.5f);
  NAV_VIEW_INFO nvi{};
  nvi.nWindowWidth = 600;
  nvi.nWindowHeight = 300;
  float x = NAN, y = NAN;
  ASSERT_TRUE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE));
  EXPECT_NEAR(x, 0.0f, 1e-6);
  EXPECT_NEAR(y, 0.0f, 1e-6);
  // Off, or a pane of no size: FALSE.
  U("SVOS", 0);
  EXPECT_FALSE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE));
  U("SVOS", 1);
  nvi.nWindowWidth = 0;
  EXPECT_FALSE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE));
}

TEST_F(ChartOrientation, VesselOffsetDirection) {
  float angle = 0;
  EXPECT_FALSE(T_CHART_bGetVesselOffsetAngle(TRUE, 10.0f, FALSE, &angle));
  // No last course (-380): the heading, count 0.
  F("OMLC", -380.0f);
  H_DATABASE_bUpdateEverythingS32(FCID("OMCC"), 77, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 10.0f, FALSE, &angle));
  EXPECT_EQ(angle, 10.0f);
  S32 count = -1;
  H_DATABASE_bFetchS32(FCID("OMCC"), &count, nullptr, nullptr);
  EXPECT_EQ(count, 0);
  // Holding within 15 degrees of the remembered course: the course stays, the count grows.
  F("OMLC", 20.0f);
  F("OMPC", 12.0f);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 10.0f, FALSE, &angle));
  EXPECT_EQ(angle, 20.0f);
  H_DATABASE_bFetchS32(FCID("OMCC"), &count, nullptr, nullptr);
  EXPECT_EQ(count, 1);
  // A larger turn follows the heading.
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 40.0f, FALSE, &angle));
  EXPECT_EQ(angle, 40.0f);
  // The left pane keeps its own items.
  F("OLLC", -380.0f);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 70.0f, TRUE, &angle));
  EXPECT_EQ(angle, 70.0f);
}

TEST_F(ChartOrientation, CourseUpWhileStationaryKeepsTheFirstHeading) {
  U("SCOR", 2);
  F("ISOG", 0.0f);
  F("IHDG", 0.01f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);  // below 0.05: nothing captured
  F("IHDG", 10.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 10);
  F("IHDG", 40.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 10);
  F("ISOG", static_cast<float>(2.159 / 3.6));  // 2.159 km/h: still stationary
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 10);
  F("ISOG", static_cast<float>(2.161 / 3.6));
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 40);
}

TEST_F(ChartOrientation, RotationBySetting) {
  F("IHDG", 33.4f);
  F("ITRK", 120.6f);
  F("ICHH", 250.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);  // "SCOR" missing
  U("SCOR", 0);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(TRUE), 250);  // the cursor's heading
  U("SCOR", 1);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 33);
  U("SCOR", 2);
  U("IPAH", 1);  // navigation heading 0 degrees
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);
  U("IPAH", 0);
  U("INIP", 1);  // navigating without a navigation heading: course over ground
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 121);
  U("INIP", 0);  // after a navigation the last course-up angle stays
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 121);
  U("SCOR", 7);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);
}

}  // namespace
