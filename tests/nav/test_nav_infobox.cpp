// The navigation info boxes drawn into a test bitmap with distinct colour-table entries: their
// separators, icons and text rows, and when they stay undrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "nav/infobox/t_nav_infobox.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_services.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info_services.h"

namespace {

constexpr COLOR TEXT = TEST_UI_Entry(35);
constexpr COLOR SEPARATOR = TEST_UI_Entry(236);

U16 s_keepfix = 0xFFFF;
bool s_paused = false;
void s_activeStr(char* p) { std::strcpy(p, "ContourLine7"); }
U16 s_keepfixIndex(void) { return s_keepfix; }
BOOLEAN s_isPaused(void) { return s_paused ? TRUE : FALSE; }
const NAV_SEAMS kSeams = [] {
  NAV_SEAMS s{};
  s.T_VECTRO_vGetActiveStr = s_activeStr;
  s.T_VECTRO_u16GetKeepfixIndex = s_keepfixIndex;
  s.T_VECTRO_bIsNavigationPaused = s_isPaused;
  return s;
}();

void U32Item(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void FloatItem(const char (&id)[5], float v, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_HIGHEST, type, nullptr, DB_NEVER_EXPIRES);
}

class InfoBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
    TEST_NAV_vAddSeams(kSeams);
    s_keepfix = 0xFFFF;
    s_paused = false;
  }
  void TearDown() override { TEST_NAV_vDropSeams(kSeams); }
  // Draws a box with its corner at (100, 100) of a fresh 400 x 300 screen.
  TestScreen Draw(void (*pfn)(BITMAP*, POINT*, U32, U32)) {
    TestScreen s(400, 300);
    POINT at{X, Y};
    pfn(&s.bmp, &at, 0, 0);
    return s;
  }
  static int Count(const TestScreen& s, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += s.get(x, y) == c;
    return n;
  }
  static bool Untouched(const TestScreen& s) { return Count(s, TEST_UI_BACKGROUND, 0, 0, 399, 299) == 400 * 300; }
  static constexpr S32 X = 100, Y = 100;
};

TEST_F(InfoBoxes, TwoValueBoxesStayUndrawnWithoutNavigation) {
  for (auto pfn : {IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, IBRF_vRenderTimeToGoOverSpeedInfoBox,
                   IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox,
                   IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox})
    EXPECT_TRUE(Untouched(Draw(pfn)));
}

TEST_F(InfoBoxes, TwoValueBoxSeparatorsAndTheReadoutsByMotorMode) {
  U32Item("INIP", 1);
  FloatItem("IXTE", 12.0f, D_DISTANCE);
  // Only one of the lower candidates exists at a time: the lower row shows text exactly when the
  // box asked for that one.
  struct Case {
    U32 mode;
    const char* lowerItem;
    bool drawn;
  } cases[] = {{0, "IDTG", true}, {0, "IDST", false}, {9, "IDST", true}, {9, "IDTG", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.lowerItem);
    U32Item("IPMD", c.mode);
    H_DATABASE_vDeleteEntry(FCID("IDTG"));
    H_DATABASE_vDeleteEntry(FCID("IDST"));
    H_DATABASE_bUpdateEverythingFloat(std::string(c.lowerItem) == "IDTG" ? FCID("IDTG") : FCID("IDST"), 100.0f,
                                      P_HIGHEST, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
    const TestScreen s = Draw(IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox);
    // Separators: rows y + 50 and y + 51 from x + 4 to x + 155 in entry 236.
    EXPECT_EQ(Count(s, SEPARATOR, X + 4, Y + 50, X + 155, Y + 51), 2 * 152);
    EXPECT_EQ(Count(s, SEPARATOR, X + 4, Y + 52, X + 155, Y + 52), 0);
    EXPECT_GT(Count(s, TEXT, X, Y + 52, X + 157, Y + 97), 0);  // "IXTE" above
    EXPECT_EQ(Count(s, TEXT, X, Y, X + 157, Y + 49) > 0, c.drawn);
  }
}

TEST_F(InfoBoxes, CourseBoxesShowEmptyReadoutsInMotorModes) {
  U32Item("IPNO", 1);
  FloatItem("ICMG", 90.0f, D_HEADING);
  FloatItem("ISMG", 3.0f, D_SPEED);
  // IPMD 3 (position hold): both empty; 2 (track forward): upper empty, lower "ISMG"; paused in
  // mode 0: both empty; mode 0: both shown. Each compared with the two-value box of those items.
  struct Case {
    U32 mode;
    bool paused;
    FOURCHARID upper, lower;
  } cases[] = {{3, false, FCID("INVL"), FCID("INVL")},
               {2, false, FCID("INVL"), FCID("ISMG")},
               {0, true, FCID("INVL"), FCID("INVL")},
               {0, false, FCID("ICMG"), FCID("ISMG")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    U32Item("IPMD", c.mode);
    s_paused = c.paused;
    const TestScreen s = Draw(IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox);
    TestScreen ref(400, 300);
    POINT at{X, Y};
    T_NAV_INFOBOX_vRenderDualInfoBox2(&ref.bmp, &at, 0, c.upper, c.lower);
    EXPECT_EQ(ref.store, s.store);
  }
  // The elapsed-time box: "INVL" over "IETM" in position hold.
  U32Item("IPMD", 3);
  s_paused = false;
  const TestScreen s = Draw(IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox);
  TestScreen ref(400, 300), other(400, 300);
  POINT at{X, Y};
  T_NAV_INFOBOX_vRenderDualInfoBox2(&ref.bmp, &at, 0, FCID("INVL"), FCID("IETM"));
  T_NAV_INFOBOX_vRenderDualInfoBox2(&other.bmp, &at, 0, FCID("ICMG"), FCID("IETM"));
  EXPECT_EQ(ref.store, s.store);
  EXPECT_NE(other.store, s.store);  // the comparison can tell the readouts apart
}

TEST_F(InfoBoxes, ThreeRowBoxesWithoutNavigationShowDashesAndIconZero) {
  for (auto pfn : {IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox,
                   IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox,
                   IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox}) {
    const TestScreen s = Draw(pfn);
    EXPECT_EQ(Count(s, SEPARATOR, X + 2, Y + 65, X + 155, Y + 66), 2 * 154);
    EXPECT_EQ(Count(s, SEPARATOR, X + 2, Y + 31, X + 155, Y + 32), 2 * 154);
    // The name row ("---", right-aligned to x + 156) and the label above it.
    EXPECT_GT(Count(s, TEXT, X + 100, Y + 35, X + 156, Y + 50), 0);
    EXPECT_EQ(Count(s, TEXT, X + 157, Y + 35, X + 200, Y + 50), 0);
    // Icon 0 at (x + 2, y + 49 - h / 2): its pixels differ from the bar there.
    const ICON* pIcon = &Waypoint1_icon;
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(pIcon)), w = static_cast<S32>(G_ICON_u32GetWidth(pIcon));
    TestScreen ref(400, 300);
    POINT at{X + 2, Y + 49 - h / 2};
    G_ICON_vPut(&ref.bmp, pIcon, &at);
    int same = 0, seen = 0;
    for (S32 y = at.y; y < at.y + h; y++)
      for (S32 x = at.x; x < at.x + w; x++)
        if (ref.get(x, y) != TEST_UI_BACKGROUND) {
          seen++;
          same += s.get(x, y) == ref.get(x, y);
        }
    EXPECT_GT(seen, 50);
    EXPECT_EQ(same, seen);
  }
  // Without navigation the waypoint box shows "---" as well.
  const TestScreen s = Draw(IBRF_vRenderWayPointOverTimeToGoInfoBox);
  EXPECT_GT(Count(s, TEXT, X + 100, Y + 60, X + 156, Y + 97), 0);
}

// Each three-row box compared with the builder given the name, items and icon it should show.
TEST_F(InfoBoxes, ThreeRowBoxesDuringAGoToAndUnderTheMotor) {
  WAYPOINT& w = T_NAV_TWR_pBank(0)[5];
  w = WAYPOINT{};
  w.u8Status = NAV_KIND_SAVED;
  w.u8Icon = 3;
  std::memcpy(w.sName, "ABCDEFGHIJKL", 12);  // 12 bytes, no terminator
  U32Item("INIP", 1);
  U32Item("IDWP", 5);
  FloatItem("ITTG", 60.0f, D_UNKNOWN);
  FloatItem("IDTG", 100.0f, D_DISTANCE);
  const auto expect = [&](void (*pfn)(BITMAP*, POINT*, U32, U32), const char* label, const char* name, FOURCHARID top,
                          FOURCHARID bottom, U8 icon) {
    const TestScreen s = Draw(pfn);
    TestScreen ref(400, 300);
    POINT at{X, Y};
    IBRF_vRender3RowWaypointInfoBox(&ref.bmp, &at, 0, label, name, top, bottom, icon);
    return ref.store == s.store;
  };
  // The go-to's destination: its name cut to 8 characters and its icon.
  EXPECT_TRUE(expect(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "NEXT", "ABCDEFGH", FCID("ITTG"), FCID("IDTG"), 3));
  EXPECT_FALSE(expect(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "NEXT", "ABCDEFGHIJ", FCID("ITTG"), FCID("IDTG"), 3));
  EXPECT_FALSE(expect(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "NEXT", "ABCDEFGH", FCID("ITTG"), FCID("IDTG"), 0));
  // The motor (no go-to): contour following (9) shows its text cut to 8 bytes, empty readouts and
  // no icon.
  U32Item("INIP", 0);
  U32Item("IPNO", 1);
  U32Item("IPMD", 9);
  EXPECT_TRUE(expect(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "NEXT", "ContourL", FCID("INVL"), FCID("INVL"), 0));
  // Paused in another mode: empty readouts except in the final arrival-time box.
  U32Item("IPMD", 0);
  s_paused = true;
  EXPECT_TRUE(expect(IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, "NEXT", "", FCID("INVL"), FCID("INVL"), 0));
  EXPECT_TRUE(expect(IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, "END", "", FCID("IETF"), FCID("IDTF"), 0));
  EXPECT_TRUE(expect(IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, "END", "", FCID("INVL"), FCID("INVL"), 0));
  // Position hold with a saved hold point: that waypoint's name and icon, empty readouts.
  s_paused = false;
  U32Item("IPMD", 3);
  s_keepfix = 5;
  EXPECT_TRUE(expect(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "NEXT", "ABCDEFGH", FCID("INVL"), FCID("INVL"), 3));
}

TEST_F(InfoBoxes, TheMotorTargetText) {
  char acText[40] = {};
  const ICON* pIcon = &Waypoint1_icon;
  U32Item("IPMD", 9);
  T_NAV_INFOBOX_vGetVectroActiveStr(acText, &pIcon, FALSE);
  EXPECT_STREQ(acText, "ContourLine7");
  EXPECT_EQ(pIcon, nullptr);
  U32Item("IPMD", 3);
  T_NAV_INFOBOX_vGetVectroActiveStr(acText, &pIcon, FALSE);  // no hold point saved
  EXPECT_STREQ(acText, "");
  U32Item("IPMD", 5);
  T_NAV_INFOBOX_vGetVectroActiveStr(acText, nullptr, TRUE);
  EXPECT_STREQ(acText, "");
}

TEST_F(InfoBoxes, PositionAndTimeBoxes) {
  EXPECT_TRUE(Untouched(Draw(IBRF_vRenderPositionInfoBox)));  // no "ILTD"
  EXPECT_TRUE(Untouched(Draw(IBRF_vRenderTimeDateInfoBox)));  // no "IDTM"
  EXPECT_TRUE(Untouched(Draw(IBRF_vRenderTimeOnlyInfoBox)));
  FloatItem("ILTD", 44.5f, D_POSITION_LAT);
  FloatItem("ILND", -80.25f, D_POSITION_LON);
  TestScreen s = Draw(IBRF_vRenderPositionInfoBox);
  EXPECT_GT(Count(s, TEXT, X, Y + 57, X + 157, Y + 80), 0);  // latitude
  EXPECT_GT(Count(s, TEXT, X, Y + 20, X + 157, Y + 49), 0);  // longitude
  EXPECT_EQ(Count(s, TEXT, X + 158, Y, X + 300, Y + 97), 0);  // nothing right of the box
  // A latitude that is not a number: the bar only.
  FloatItem("ILTD", std::numeric_limits<float>::quiet_NaN(), D_POSITION_LAT);
  s = Draw(IBRF_vRenderPositionInfoBox);
  EXPECT_FALSE(Untouched(s));
  EXPECT_EQ(Count(s, TEXT, X, Y, X + 157, Y + 97), 0);
  U32Item("IDTM", 1718900000);
  U32Item("SITF", 4);
  s = Draw(IBRF_vRenderTimeDateInfoBox);
  EXPECT_EQ(Count(s, SEPARATOR, X + 18, Y + 48, X + 137, Y + 49), 2 * 120);
  EXPECT_GT(Count(s, TEXT, X, Y + 63, X + 157, Y + 97), 0);
  EXPECT_GT(Count(s, TEXT, X, Y + 15, X + 157, Y + 40), 0);
  s = Draw(IBRF_vRenderTimeOnlyInfoBox);
  EXPECT_GT(Count(s, TEXT, X, Y + 4, X + 157, Y + 60), 0);
}

TEST_F(InfoBoxes, AmPmSuffix) {
  char acText[20];
  struct tm morning = {}, evening = {};
  morning.tm_hour = 11;
  evening.tm_hour = 12;
  H_DATABASE_vDeleteEntry(FCID("SITF"));
  IBRF_vAddAmPm(acText, &morning);
  EXPECT_STREQ(acText, "");  // no "SITF": no suffix
  U32Item("SITF", 4);
  IBRF_vAddAmPm(acText, &evening);
  EXPECT_STREQ(acText, "");  // 24-hour
  U32Item("SITF", 1);
  IBRF_vAddAmPm(acText, &morning);
  EXPECT_STREQ(acText, "AM");
  IBRF_vAddAmPm(acText, &evening);
  EXPECT_STREQ(acText, "PM");
}

TEST_F(InfoBoxes, SunriseAndMoonBoxes) {
  U32Item("IDTM", 1718928000);  // 2024-06-21 00:00 UTC
  U32Item("SITF", 4);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 91.0f}) {
    FloatItem("ILTD", bad, D_POSITION_LAT);
    FloatItem("ILND", -80.25f, D_POSITION_LON);
    EXPECT_TRUE(Untouched(Draw(IBRF_vRenderSunriseSunsetInfoBox))) << bad;
    EXPECT_TRUE(Untouched(Draw(IBRF_vRenderMoonPhaseInfoBox))) << bad;
  }
  FloatItem("ILTD", 44.5f, D_POSITION_LAT);
  TestScreen s = Draw(IBRF_vRenderSunriseSunsetInfoBox);
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&SunriseSunset_icon));
  EXPECT_EQ(Count(s, SEPARATOR, X + w + 8, Y + 50, X + 155, Y + 51), 2 * (155 - w - 8 + 1));
  EXPECT_GT(Count(s, TEXT, X + w + 8, Y + 56, X + 155, Y + 97), 0);  // sunrise
  EXPECT_GT(Count(s, TEXT, X + w + 8, Y + 4, X + 155, Y + 49), 0);   // sunset
  EXPECT_EQ(Count(s, TEXT, X + 156, Y, X + 300, Y + 97), 0);          // ending at x + 155
  s = Draw(IBRF_vRenderMoonPhaseInfoBox);
  EXPECT_EQ(Count(s, SEPARATOR, X + 4, Y + 48, X + 155, Y + 49), 2 * 152);
  EXPECT_EQ(Count(s, SEPARATOR, X + 78, Y + 3, X + 79, Y + 47), 2 * 45);
  EXPECT_EQ(Count(s, SEPARATOR, X + 78, Y + 50, X + 79, Y + 93), 2 * 44);
  // A date in each of the four cells.
  EXPECT_GT(Count(s, TEXT, X, Y + 54, X + 77, Y + 75), 0);
  EXPECT_GT(Count(s, TEXT, X + 80, Y + 54, X + 157, Y + 75), 0);
  EXPECT_GT(Count(s, TEXT, X, Y + 3, X + 77, Y + 25), 0);
  EXPECT_GT(Count(s, TEXT, X + 80, Y + 3, X + 157, Y + 25), 0);
}

}  // namespace
