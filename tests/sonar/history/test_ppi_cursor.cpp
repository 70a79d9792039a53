// The 360 cursor keys: switching on, steps and acceleration, the outer ring, an isolated
// sector, and the published bearing and distance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "support/ppi_doubles.h"
#include "support/service_fixture.h"

namespace {

// The doubles record a sound as "sema " and its number, so the expected text is built from the
// constants and follows them if they change.
const std::string GOOD = "sema " + std::to_string(SEMA_KEYCLICK_GOOD), BAD = "sema " + std::to_string(SEMA_KEYCLICK_BAD);

// The pod is deployed here, unlike a plain reset, because the key handler refuses a retracted one.
// The displayed range of 100 m over a width of 289 pixels sets the scale for the distances below.
class PpiCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetPPIDraw();
    TEST_vResetPPIRecord();
    SONAR_vSetSeams(&TEST_PPISeams());
    H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = 100.0f;
    WINDOW_SPECIFICATION w{};
    w.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
    w.drawWindow = {0, 599, 1023, 0};
    vInitPPIDisplayDescriptor(&w);  // centre (511, 300), width 289
    s_bMSSDeployed = TRUE;
  }
  void TearDown() override { SONAR_vSetSeams(nullptr); }
  static TEST_PPI_RECORD& R() { return TEST_PPIRecord(); }
  // The handler takes pointers, so it gets the addresses of these by-value copies and cannot
  // change the caller's arguments.
  static void Key(U32 count, CURSOR_POSITION dir) { T_N_HISTORY_vHandleKeyPPICursor(&count, &dir); }
  static POINT Off() { return s_PPIDisplayDescriptor.s32CursorOffset; }
  // The array type accepts only four-letter identifiers plus the terminator, checked at compile
  // time. A fetch that writes nothing leaves -1, which no expected bearing or distance equals.
  static float F(const char (&id)[5]) {
    float f = -1.0f;
    H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
    return f;
  }
};

// The old offset is cleared and the key's own step is not applied, so the cursor starts at the
// disc's centre, 511.
TEST_F(PpiCursor, TheFirstKeyOnlySwitchesTheCursorOn) {
  s_PPIDisplayDescriptor.s32CursorOffset = {30, 30};
  Key(1, CURSOR_NORTH);
  EXPECT_TRUE(s_bPPICursorActive);
  EXPECT_EQ(Off().x, 0);
  EXPECT_EQ(Off().y, 0);
  EXPECT_EQ(R().calls, std::vector<std::string>({"keys+ 8", GOOD}));
  S32 x = 0;
  H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr);
  EXPECT_EQ(x, 511);
}

// The first key is spent on switching on. After that the picture moves against the key, so north
// lowers y and east lowers x.
TEST_F(PpiCursor, StepsAccelerateAndStopOnTheOuterRing) {
  Key(1, CURSOR_NORTH);
  struct Step {
    U32 count;
    CURSOR_POSITION dir;
    PIXEL x, y;
    bool bad;
  };
  // The repeat count sets the step: 1 pixel at 1, 20 at 10 and 256 at 300, so -21 + 256 = 235. The
  // last step reaches 491, a length of 491.4, and is scaled by 291 / 491.4 to (-11.8, 290.8), cut
  // towards zero.
  const Step steps[] = {
      {1, CURSOR_NORTH, 0, -1, false},   {10, CURSOR_NORTH, 0, -21, false}, {10, CURSOR_EAST, -20, -21, false},
      {300, CURSOR_SOUTH, -20, 235, false}, {300, CURSOR_SOUTH, -11, 290, true},  // (-20, 491) scaled to length 291
  };
  for (const Step& s : steps) {
    R().calls.clear();
    Key(s.count, s.dir);
    EXPECT_EQ(Off().x, s.x) << s.count;
    EXPECT_EQ(Off().y, s.y) << s.count;
    EXPECT_EQ(R().count(BAD), s.bad ? 1 : 0) << s.count;
  }
}

TEST_F(PpiCursor, BearingAndDistance) {
  Key(1, CURSOR_NORTH);
  struct Case {
    PIXEL x, y;
    float bearing, distance;
  };
  // Offsets move the picture: the cursor sits at centre - offset.
  const Case cases[] = {
      {0, -100, 0.0f, 98.0f * 100.0f / 289.0f},    {-100, 0, 90.0f, 98.0f * 100.0f / 289.0f},
      {0, 100, 180.0f, 98.0f * 100.0f / 289.0f},   {100, 0, 270.0f, 98.0f * 100.0f / 289.0f},
      {-50, -50, 45.0f, (std::hypot(50.0f, 50.0f) - 2.0f) * 100.0f / 289.0f},
      {-50, 50, 135.0f, (std::hypot(50.0f, 50.0f) - 2.0f) * 100.0f / 289.0f}, {0, -4, 0.0f, 0.0f},
      {-3, 2, 0.0f, 0.0f},
  };
  // Distance counts from the edge of the centre circle: (100 - 2) x 100 / 289 = 33.9 m. The last
  // two rows lie within 4 pixels of the centre, where bearing and distance both read 0.
  for (const Case& c : cases) {
    // One step west from (x - 1, y) lands on (x, y).
    s_PPIDisplayDescriptor.s32CursorOffset = {c.x - 1, c.y};
    Key(1, CURSOR_WEST);
    // Stops the test here, since the values below mean nothing if the cursor is elsewhere.
    ASSERT_EQ(Off().x, c.x);
    EXPECT_NEAR(F("ICMB"), c.bearing, 0.01f) << c.x << "," << c.y;
    EXPECT_NEAR(F("ICMD"), c.distance, 0.01f) << c.x << "," << c.y;
  }
  // No range: distance 0, no division.
  for (float range : {0.0f, NAN}) {
    SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = range;
    s_PPIDisplayDescriptor.s32CursorOffset = {-101, 0};
    Key(1, CURSOR_WEST);
    EXPECT_EQ(F("ICMD"), 0.0f);
    // The bearing needs no range and stays valid.
    EXPECT_NEAR(F("ICMB"), 90.0f, 0.01f);
  }
}

TEST_F(PpiCursor, InAnIsolatedSectorTheCursorSnapsInside) {
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
  s_MSSObject.s32SweepStart = 400;
  s_MSSObject.s32SweepRange = 400;  // the upper right quarter
  // The maps tie a pixel to its sector's class and the next call fills the classes; the lookup at
  // the end needs both.
  T_N_HISTORY_vBuildPPIMaps(WINDOW_LOCATION{0, 599, 1023, 0});
  S32 e1 = 0, e2 = 0;
  T_N_HISTORY_vPPIAlphaClasses(&e1, &e2);
  Key(1, CURSOR_NORTH);
  // Must follow the first key, which would clear it.
  s_PPIDisplayDescriptor.s32CursorOffset = {-50, -1};  // cursor at (561, 301), just inside
  R().calls.clear();
  Key(1, CURSOR_SOUTH);  // would go to (561, 299), outside the quarter
  EXPECT_EQ(R().count(BAD), 1);
  const S32 cy = s_PPIDisplayDescriptor.CenterY - Off().y;
  EXPECT_GE(cy, 300);
  // The map counts rows from the bottom, so y is used directly, and 511 less the offset is the
  // cursor's x. A null entry lies outside the disc, and class 2 outside the isolated sector.
  const U8* cls = s_pu8BitmapAlphaBlending[static_cast<size_t>(cy) * 1024 + 511 - Off().x];
  ASSERT_NE(cls, nullptr);
  EXPECT_NE(*cls, 2);
}

TEST_F(PpiCursor, RetractedPodRefusesTheKey) {
  s_bMSSDeployed = FALSE;
  Key(1, CURSOR_NORTH);
  // The exact list also shows that the cursor keys were not switched on.
  EXPECT_EQ(R().calls, std::vector<std::string>({BAD}));
  EXPECT_FALSE(s_bPPICursorActive);
}

TEST_F(PpiCursor, OffsetQueryOnlyWithAnIsolatedSector) {
  s_PPIDisplayDescriptor.s32CursorOffset = {10, -20};
  // With a sector, the offset is subtracted: 100 - 10 = 90 and 100 + 20 = 120. Without one the
  // point must be left as it was.
  POINT p = {100, 100};
  EXPECT_FALSE(T_N_HISTORY_bMSSCursorOffset(&p));
  EXPECT_EQ(p.x, 100);
  s_MSSObject.SweepingSetting = QUICK_SWEEP_IN_ISOLATE_ON;
  EXPECT_TRUE(T_N_HISTORY_bMSSCursorOffset(&p));
  EXPECT_EQ(p.x, 90);
  EXPECT_EQ(p.y, 120);
  EXPECT_FALSE(T_N_HISTORY_bCursoredWaypointInMSS());
}

}  // namespace
