// The navigation task's keys in-process: moving the cursor (first press, acceleration, the
// one-metre minimum, the rotated chart, snapping, world limits, the bird's-eye rule, a chart
// without a scale), the zoom keys, the Mark and Go To keys, the tracking-memory warning, the map
// offset and the "Cursor To" item; marks at the cursor, the boat and the sonar-history cursor;
// target rings and grids. The current view is the task table's (g_navTask.view), the snap
// searches find the store's waypoints and recorded tracks; the sonar history's and the radar's
// cursor views, the sweep view, the chart source and re-render and the motor are answered by the
// test through NAV_SEAMS; menus are read back from the menu mailbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <atomic>
#include <thread>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/ais_pool.h"
#include "engine/nv/nv_math.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "ui/menu/u_menu.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_hotmenu.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/edit/t_nav_notices.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "nav/task/t_nav_info.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_target.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "support/card_doubles.h"
#include "support/chart_seams_table.h"
#include "support/chart_source_fakes.h"
#include "support/png_fixtures.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_visible.h"
#include "support/test_bitmap.h"

namespace {

constexpr S32 X0 = -9345639;  // about 34.325 N, 83.95 W
constexpr S32 Y0 = 4048494;
constexpr S32 ONE_PX_PER_M = 1048576;

// Views of the task table: the chart view (every navigation predicate), a sonar view (none of
// them) and the bird's-eye view (a navigation view without the chart cursor).
constexpr LAYER_ID SONAR_VIEW = static_cast<LAYER_ID>(20);
constexpr LAYER_ID BIRDS_EYE_VIEW = static_cast<LAYER_ID>(44);

struct Views {
  bool sonar = false, radar = false, mss = false, lake = false;
  int rerenders = 0;
  bool motorBefore = false;
};
Views g_v;

BOOLEAN s_bSonar(S32, S32) { return g_v.sonar ? TRUE : FALSE; }
BOOLEAN s_bRadar(S32, S32) { return g_v.radar ? TRUE : FALSE; }
BOOLEAN s_bMss(void) { return g_v.mss ? TRUE : FALSE; }
BOOLEAN s_bLake(void) { return g_v.lake ? TRUE : FALSE; }
void s_vRerender(void) { ++g_v.rerenders; }
BOOLEAN s_bMotorBefore(void) { return g_v.motorBefore ? TRUE : FALSE; }
BOOLEAN s_bNoMotorMenu(void) { return FALSE; }

U32 s_u(const char (&id)[5]) {
  U32 n = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &n, nullptr, nullptr);
  return n;
}
S32 s_s(const char (&id)[5]) {
  S32 n = 0x7EADBEEF;
  H_DATABASE_bFetchS32(FCID(id), &n, nullptr, nullptr);
  return n;
}
float s_f(const char (&id)[5]) {
  float f = -999.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}
bool s_b(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

U16 s_u16Waypoint(S32 x, S32 y, const char* name, U8 icon = 0) {
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.u8Icon = icon;
  wp.pt = POINT{x, y};
  std::strncpy(wp.sName, name, sizeof wp.sName);
  return T_NAV_nAddWaypoint(&wp, FALSE);
}

class NavCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_NAV_vResetSeams();  // before the task's doubles, which go into the same table
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_TASK_DOUBLES_vWatchMenus();
    g_v = Views{};
    NAV_SEAMS seams{};
    seams.T_N_HISTORY_bIsMyCursorView = s_bSonar;
    seams.T_RADAR_bIsMyRadarView = s_bRadar;
    seams.T_INFO_bIsMssView = s_bMss;
    seams.U_CHART_GENERIC_bIsChartShoalcraft = s_bLake;
    seams.T_CHART_vReRenderAll = s_vRerender;
    seams.U_NAV_VECTRO_bIsVectroConnectedBefore = s_bMotorBefore;
    seams.T_VECTRO_bRegisterVectroMarkMenu = s_bNoMotorMenu;
    TEST_NAV_vAddSeams(seams);
    T_NAV_GROUP_vResetState();
    boat(X0, Y0);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 10.0f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ICHH"), 30.0f, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICPM"), ONE_PX_PER_M, 2);
    H_DATABASE_bUpdateValueS32(FCID("SCOR"), 0, 2);
    g_navTask.calls.clear();
    g_navSeams.calls.clear();
    g_navShared.calls.clear();
  }
  void TearDown() override {
    TEST_NAV_vResetSeams();
    T_NAV_GROUP_vResetState();
    NAV_TASK_DOUBLES_Menus();
  }
  static void boat(S32 x, S32 y) {
    H_DATABASE_bUpdateValueS32(FCID("ILON"), x, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, 2);
  }
  static void cursorAt(S32 x, S32 y, float heading = 0.0f) {
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), x, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), y, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ICHD"), heading, 2);
  }
  static void key(U32 bit, KEY_STATE state, U32 count = 1, CURSOR_POSITION cursor = CURSOR_ILLEGAL) {
    MSG_KEY_CHANGE m = {};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = bit;
    m.state = state;
    m.count = count;
    m.cursor = cursor;
    T_NAV_vHandleKeys(&m);
  }
  static size_t clicks(bool good) { return g_navTask.count(good ? "sema 100" : "sema 101"); }
  static void clear() {
    g_navTask.calls.clear();
    g_navSeams.calls.clear();
    g_navShared.calls.clear();
  }
  static std::vector<std::string> menus() { return NAV_TASK_DOUBLES_Menus(); }
  static size_t countOf(const std::vector<std::string>& v, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& s : v)
      if (s.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

// ---- Moving the cursor

TEST_F(NavCursor, TheFirstPressStartsAtTheBoatWithTheChartHeadingAndStepsByTheScale) {
  struct Case {
    S32 p;
    S32 metres;
    size_t good;
  };
  // At half a pixel per metre or less the first step is 2 px (4 m), silent; above it 1 px, with
  // a good click.
  for (const Case c : {Case{524288, 4, 0}, Case{ONE_PX_PER_M, 1, 1}}) {
    SetUp();
    H_DATABASE_bUpdateValueS32(FCID("ICPM"), c.p, 2);
    T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
    EXPECT_TRUE(s_b("ICAC"));
    EXPECT_EQ(g_navTask.count("keys 16 8 2"), 1u);
    EXPECT_FLOAT_EQ(s_f("ICHD"), 30.0f);
    EXPECT_EQ(s_s("ICLN"), X0);
    EXPECT_EQ(s_s("ICLT"), Y0 + c.metres) << c.p;
    EXPECT_EQ(clicks(true), c.good) << c.p;
    EXPECT_EQ(clicks(false), 0u);
    EXPECT_GE(g_navTask.count("sema 104"), 1u);
    EXPECT_NEAR(s_f("ICBH"), 0.0f, 0.5f);
    // Mercator metres north, on the ground times the cosine of the latitude (about 34.3 N).
    const double ground = c.metres * std::cos(34.325 * M_PI / 180.0);
    EXPECT_NEAR(s_f("ICBD"), ground, 0.01 * ground);
    // Published with their kinds, so the cursor bar shows a bearing and a distance (not the
    // float's bits as a plain number).
    DB_ATTRIBUTES bearing = {}, distance = {};
    ASSERT_TRUE(H_DATABASE_bFetch(FCID("ICBH"), nullptr, nullptr, &bearing));
    ASSERT_TRUE(H_DATABASE_bFetch(FCID("ICBD"), nullptr, nullptr, &distance));
    EXPECT_EQ(bearing.DataType, D_HEADING);
    EXPECT_EQ(distance.DataType, D_DISTANCE);
  }
}

TEST_F(NavCursor, AHeldKeyAcceleratesToSixtyOnePixelsAndNeverStepsBelowAMetre) {
  cursorAt(X0, Y0);
  // One pixel per metre: counts 2, 3, 4 step 3, 5, 7; count 40 is held at 61.
  S32 y = Y0;
  for (const auto& [count, step] : std::vector<std::pair<U32, S32>>{{2, 3}, {3, 5}, {4, 7}, {40, 61}}) {
    T_NAV_vHandleCursor(CURSOR_NORTH, count, KEY_DOWN);
    y += step;
    EXPECT_EQ(s_s("ICLT"), y) << count;
  }
  EXPECT_EQ(clicks(true) + clicks(false), 0u);
  // Four pixels per metre: a 3-pixel step would round to no movement; it is at least 4 px.
  H_DATABASE_bUpdateValueS32(FCID("ICPM"), 4 * ONE_PX_PER_M, 2);
  T_NAV_vHandleCursor(CURSOR_EAST, 2, KEY_DOWN);
  EXPECT_EQ(s_s("ICLN"), X0 + 1);
}

TEST_F(NavCursor, ARotatedChartTurnsTheScreenVectorByTheCursorHeading) {
  struct Case {
    float heading;
    S32 dx, dy;
  };
  // The screen's (0, 5) turned by the cursor heading: east at 90 degrees, south at 180, and
  // 5 x (sin 45, cos 45) rounded to whole metres at 45.
  for (const Case c : {Case{90.0f, 5, 0}, Case{180.0f, 0, -5}, Case{45.0f, 4, 4}}) {
    SetUp();
    cursorAt(X0, Y0, c.heading);
    H_DATABASE_bUpdateValueS32(FCID("SCOR"), 1, 2);
    T_NAV_vHandleCursor(CURSOR_NORTH, 3, KEY_DOWN);
    EXPECT_EQ(s_s("ICLN"), X0 + c.dx) << c.heading;
    EXPECT_EQ(s_s("ICLT"), Y0 + c.dy) << c.heading;
  }
}

TEST_F(NavCursor, AReleaseNearAWaypointSnapsAndTheNextFourRepeatsHold) {
  // Ahead of the cursor moving east and within the 10 m the snap reaches at a pixel a metre.
  const U16 wp = s_u16Waypoint(X0 + 7, Y0 + 3, "NEAR");
  cursorAt(X0, Y0);
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 4, 2);
  T_NAV_vHandleCursor(CURSOR_EAST, 1, KEY_DOWN);
  EXPECT_EQ(s_s("ICLN"), X0 + 1);  // only a release searches
  EXPECT_EQ(s_s("ICLT"), Y0);
  T_NAV_vHandleCursor(CURSOR_UP, 1, KEY_UP);
  EXPECT_EQ(s_s("ICLN"), X0 + 7);
  EXPECT_EQ(s_s("ICLT"), Y0 + 3);
  EXPECT_EQ(s_u("ICWP"), wp);  // the cursor waypoint
  EXPECT_EQ(s_u("ICIT"), 0xFFFFu) << "no recorded track under the cursor";
  EXPECT_EQ(clicks(false), 0u);
  // The hot menus write the cursor waypoint; with it, the held key stays four repeats.
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), wp, 2);
  for (U32 count = 2; count <= 5; ++count) {
    T_NAV_vHandleCursor(CURSOR_EAST, count, KEY_DOWN);
    EXPECT_EQ(s_s("ICLN"), X0 + 7) << count;
  }
  T_NAV_vHandleCursor(CURSOR_EAST, 6, KEY_DOWN);
  EXPECT_EQ(s_s("ICLN"), X0 + 7 + 1);
}

TEST_F(NavCursor, ARecordedTrackEndWinsOverAWaypoint) {
  // Both ahead of the cursor moving north, the waypoint the nearer.
  s_u16Waypoint(X0 + 1, Y0 + 2, "NEAR");
  ROVELO r;
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.tHeader.sName, "TRACK", sizeof r.tHeader.sName);
  r.tHeader.u32DateTime = 9;
  r.tHeader.nCount = 2;
  r.tHeader.u32Visible = 1;
  r.tHeader.u32DisplayedOnChart = 1;
  r.aTrackPoints[0] = POINT{X0 + 5000, Y0 + 5000};
  r.aTrackPoints[1] = POINT{X0 - 3, Y0 + 4};
  *T_NAV_TWR_pRoveloSlot(4) = r;
  cursorAt(X0, Y0);
  T_NAV_vHandleCursor(CURSOR_UP, 1, KEY_UP);
  EXPECT_EQ(s_s("ICLN"), X0 - 3);
  EXPECT_EQ(s_s("ICLT"), Y0 + 4);
  EXPECT_EQ(s_u("ICIT"), 4u);
  EXPECT_EQ(s_u("ICWP"), 0xFFFFu);  // no cursor waypoint
}

TEST_F(NavCursor, TheCursorWrapsAcrossTheAntimeridianAndStopsAtTheNorthLimit) {
  H_DATABASE_bUpdateValueS32(FCID("ICPM"), 1024, 2);  // 1,024 m a pixel
  cursorAt(20038000, 0);
  T_NAV_vHandleCursor(CURSOR_EAST, 1, KEY_DOWN);  // 2 px = 2,048 m
  EXPECT_EQ(s_s("ICLN"), 20038000 + 2048 - 40076600);
  EXPECT_EQ(clicks(false), 0u);
  cursorAt(0, 15432000);
  T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
  EXPECT_EQ(s_s("ICLT"), 15433198);
  EXPECT_EQ(clicks(false), 1u);
}

TEST_F(NavCursor, ABirdsEyeViewMovesAlongTheHeadingAndTurnsByThreeDegrees) {
  g_navTask.view = BIRDS_EYE_VIEW;
  H_DATABASE_bUpdateValueS32(FCID("IBPM"), 8388608 / 100, 2);  // d = 100 m
  cursorAt(X0, Y0, 0.0f);
  T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
  EXPECT_EQ(s_s("ICLT"), Y0 + 100);
  EXPECT_EQ(s_s("ICLN"), X0);
  EXPECT_EQ(clicks(true), 1u);
  cursorAt(X0, Y0, 90.0f);
  T_NAV_vHandleCursor(CURSOR_NORTH_EAST, 2, KEY_DOWN);
  EXPECT_EQ(s_s("ICLN"), X0 + 100);
  EXPECT_FLOAT_EQ(s_f("ICHD"), 93.0f);
  cursorAt(X0, Y0, 1.0f);
  T_NAV_vHandleCursor(CURSOR_WEST, 1, KEY_DOWN);
  EXPECT_FLOAT_EQ(s_f("ICHD"), 358.0f);
  EXPECT_EQ(s_s("ICLT"), Y0);
  // Without a scale the key is refused.
  clear();
  H_DATABASE_bUpdateValueS32(FCID("IBPM"), 0, 2);
  T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
  EXPECT_EQ(clicks(false), 1u);
}

// Before the chart has drawn, "ICPM" is 0 or missing: no step can be turned into metres.
TEST_F(NavCursor, AChartWithoutAScaleRefusesTheKeyAndMovesNothing) {
  for (bool bMissing : {false, true}) {
    SetUp();
    // A waypoint the snap would reach from the boat.
    const U16 wp = s_u16Waypoint(X0 + 1, Y0 + 3, "NEAR");
    if (bMissing)
      H_DATABASE_vDeleteEntry(FCID("ICPM"));
    else
      H_DATABASE_bUpdateValueS32(FCID("ICPM"), 0, 2);
    T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
    T_NAV_vHandleCursor(CURSOR_UP, 1, KEY_UP);
    EXPECT_EQ(clicks(false), 2u);
    EXPECT_FALSE(s_b("ICAC"));
    EXPECT_EQ(s_s("ICLT"), 0x7EADBEEF);
    EXPECT_NE(s_u("ICWP"), wp) << "no snap search";
  }
}

TEST_F(NavCursor, NoNavigationViewOrNoBoatRefusesTheKey) {
  g_navTask.view = SONAR_VIEW;
  T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
  EXPECT_EQ(clicks(false), 1u);
  g_navTask.view = CHART_VIEW_PRIORITY;
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  T_NAV_vHandleCursor(CURSOR_NORTH, 1, KEY_DOWN);
  EXPECT_EQ(clicks(false), 2u);
  EXPECT_FALSE(s_b("ICAC"));
}

// ---- Keys

TEST_F(NavCursor, ACursorReleaseWaitsForTheSnapTimerAndThePressTakesTheCursor) {
  // A waypoint ahead of the cursor moving east, within the snap's reach.
  s_u16Waypoint(X0 + 4, Y0 + 2, "NEAR");
  cursorAt(X0, Y0);
  key(KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
  EXPECT_EQ(s_s("ICLN"), X0 + 1);
  key(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP);
  EXPECT_EQ(g_navTask.count("timer 600 0 315"), 1u);
  EXPECT_EQ(s_s("ICLN"), X0 + 1) << "no search before the timer";
  T_NAV_vHandleSemaphore(SEMA_CURSOR_STOP);
  EXPECT_EQ(s_s("ICLN"), X0 + 4);
  EXPECT_EQ(s_s("ICLT"), Y0 + 2);
  cursorAt(X0 + 1, Y0);
  T_NAV_vHandleSemaphore(SEMA_CURSOR_STOP);  // once only
  EXPECT_EQ(s_s("ICLN"), X0 + 1);
}

TEST_F(NavCursor, ExitMakesTheCursorInactiveOrClicksBad) {
  cursorAt(X0, Y0);
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_FALSE(s_b("ICAC"));
  EXPECT_EQ(g_navTask.count("unkeys 16 8"), 1u);
  EXPECT_EQ(s_u("ICWP"), 0xFFFFu);  // no cursor waypoint
  EXPECT_EQ(clicks(true), 1u);
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(clicks(false), 1u);
}

TEST_F(NavCursor, ZoomKeysChangeTheRangeWithinItsLimits) {
  struct Case {
    U32 bit;
    U32 index;
    bool lake;
    U32 after;
    bool good;
  };
  for (const Case c : {Case{KEY_BIT_ZOOM_IN, 8, false, 8, false}, Case{KEY_BIT_ZOOM_IN, 9, true, 9, false},
                       Case{KEY_BIT_ZOOM_IN, 9, false, 8, true}, Case{KEY_BIT_ZOOM_OUT, 25, false, 25, false},
                       Case{KEY_BIT_ZOOM_OUT, 24, false, 25, true}}) {
    SetUp();
    g_v.lake = c.lake;
    H_DATABASE_bUpdateValueU32(FCID("SNCS"), c.index, 2);
    key(c.bit, KEY_DOWN);
    key(c.bit, KEY_UP);
    EXPECT_EQ(s_u("SNCS"), c.after) << c.index;
    EXPECT_EQ(clicks(c.good), 1u) << c.index;
    EXPECT_FALSE(s_b("KZHD"));
  }
  SetUp();
  H_DATABASE_bUpdateValueU32(FCID("SNCS"), 17, 2);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(s_u("SNCS"), 16u);
  EXPECT_EQ(s_u("KZMC"), 1u);
  EXPECT_FLOAT_EQ(s_f("KSMC"), 0.0f);
  EXPECT_EQ(s_u("KTMC"), 0u);
  EXPECT_TRUE(s_b("IARO"));
  // A release without a press changes nothing.
  clear();
  key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(s_u("SNCS"), 16u);
  EXPECT_EQ(clicks(true) + clicks(false), 0u);
}

TEST_F(NavCursor, AMarkKeyHeldOneAndAHalfSecondsDoesNotMark) {
  for (const auto& [held, marks] : std::vector<std::pair<U32, bool>>{{1499, true}, {1500, false}}) {
    SetUp();
    g_navTask.view = BIRDS_EYE_VIEW;  // a navigation view without the chart cursor
    g_navTask.millis = 5000;
    key(KEY_BIT_MARK, KEY_DOWN);
    g_navTask.millis += held;
    key(KEY_BIT_MARK, KEY_UP);
    EXPECT_EQ(g_navShared.count("add "), marks ? 1u : 0u) << held;
  }
}

TEST_F(NavCursor, GoToWithTheFloatingMenuOpenGoesToTheCursor) {
  T_NAV_vHandleGoTo_Common(FALSE, FALSE, TRUE);
  ASSERT_TRUE(T_NAV_GOTO_bGoToMenuOpen());
  cursorAt(X0 + 500, Y0 + 500);
  clear();
  key(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(s_u("INIP"), 1u);
  EXPECT_GE(clicks(true), 1u);
  // With the menu open but no cursor, the key is refused.
  T_NAV_vHandleGoTo_Common(FALSE, FALSE, TRUE);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  clear();
  key(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(clicks(false), 1u);
}

// Go To at the cursor asks the chart task for its contour-following paths and tries the lake-chart
// pick only when a shown layer suits contour following ("ZR..." or "2D").
TEST_F(NavCursor, GoToAtTheCursorPicksALakeContourOnlyOnAContourLayer) {
  TEST_vInstallChartSourceFakes();
  char lake[4096];
  ASSERT_TRUE(HOSTFS_bResolve("/usr/tolvin/lakecard/shoalcft", lake, sizeof lake));
  std::error_code error;
  std::filesystem::create_directories(lake, error);
  H_DATABASE_bUpdateValueBoolean(FCID("SCCL"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  cursorAt(X0 + 500, Y0 + 500);
  struct Case {
    const char* layerId;
    size_t picks;
  } cases[] = {{"ZR12", 1}, {"2d", 1}, {"SAT", 0}};
  for (const Case& c : cases) {
    TEST_vChartLayerList({{"0AA", c.layerId, "/usr/tolvin/lakecard", 3, 0}});
    s_u32BaseLayerIndex = 0;
    s_s32OverlayLayerIndex = -1;
    clear();
    T_NAV_vHandleGoTo();
    EXPECT_EQ(g_navTask.count("lakepick"), c.picks) << c.layerId;
  }
  TEST_vChartLayerListReset();
  std::filesystem::remove_all(std::filesystem::path(lake).parent_path(), error);
  U_CHART_GENERIC_vResetForTest();
  TEST_CHART_vResetSeams();
  T_CHART_vResetForTest();
}

TEST_F(NavCursor, AnyKeyDuringTheTrackingMemoryWarningOnlyRemovesIt) {
  TRACK* pTrack = T_NAV_pGetCurrentTrackPtr();
  pTrack->sHeader.u16Count = static_cast<U16>(TRACK_DELTA_COUNT - 5);
  H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
  H_DATABASE_bUpdateValueS32(FCID("SNTI"), 1, 2);
  for (int i = 0; i < 3 && g_navTask.count("layer 268") == 0; ++i) NAV_TASK_DOUBLES_vTick();
  ASSERT_EQ(g_navTask.count("layer 268"), 1u) << "the warning did not come up";
  cursorAt(X0, Y0);
  clear();
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(g_navTask.count("unlayer 268"), 1u);
  EXPECT_EQ(g_navTask.count("unkeys 16 8"), 1u);
  EXPECT_TRUE(s_b("ICAC"));  // the Exit did nothing else
  EXPECT_EQ(clicks(true) + clicks(false), 0u);
}

TEST_F(NavCursor, AnUnknownKeyClicksBad) {
  key(KEY_BIT_SOFT1, KEY_DOWN);
  EXPECT_EQ(clicks(false), 1u);
}

// ---- Map offset and "Cursor To"

TEST_F(NavCursor, SetMapOffsetStoresTheCursorsOffsetAndSwapsTheChartEntry) {
  cursorAt(X0 + 120, Y0 - 40);
  menus();
  T_NAV_vSetMapOffset();
  EXPECT_EQ(s_s("SCOT"), -40);
  EXPECT_EQ(s_s("SCON"), 120);
  EXPECT_FALSE(s_b("ICAC"));
  EXPECT_EQ(g_v.rerenders, 1);
  EXPECT_EQ(clicks(true), 1u);
  std::vector<std::string> m = menus();
  EXPECT_EQ(countOf(m, "menu- Set Map Offset"), 1u);
  EXPECT_EQ(countOf(m, "menu+ Clear Map Offset"), 1u);
  T_NAV_vClearMapOffset();
  EXPECT_EQ(s_s("SCOT"), 0);
  EXPECT_EQ(s_s("SCON"), 0);
  m = menus();
  EXPECT_EQ(countOf(m, "menu+ Set Map Offset"), 1u);
  // Across the antimeridian the x offset is the short way round.
  boat(20038000, 0);
  cursorAt(-20038000, 0);
  T_NAV_vSetMapOffset();
  EXPECT_EQ(s_s("SCON"), 600);
}

TEST_F(NavCursor, SetMapOffsetWithoutACursorPositionRefusesInsteadOfResetting) {
  const std::vector<std::string> note = {
      "+31 Exit menu mode and move the cursor to the position on the chart where you are currently located, then "
      "select \"Set Map Offset\" again."};
  // No active cursor, and an active cursor whose position is missing.
  for (bool bActive : {false, true}) {
    SetUp();
    NAV_TASK_DOUBLES_Alarms();
    if (bActive) H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
    T_NAV_vSetMapOffset();
    EXPECT_EQ(g_navTask.count("fatal"), 0u);
    EXPECT_EQ(clicks(false), 1u);
    EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), note);
    EXPECT_EQ(s_s("SCOT"), 0x7EADBEEF);
  }
  // Without a fix.
  cursorAt(X0, Y0);
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  NAV_TASK_DOUBLES_Alarms();
  T_NAV_vSetMapOffset();
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 GPS Fix required for this operation"});
}

TEST_F(NavCursor, CursorToIsOfferedInTheSeventeenChartViewsWhileAWaypointExists) {
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  EXPECT_EQ(countOf(menus(), "hot+"), 0u);
  const U16 wp = s_u16Waypoint(X0, Y0 + 10, "ONE");
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();  // once only
  std::vector<std::string> m = menus();
  EXPECT_EQ(countOf(m, "hot+ Cursor To Waypoint"), 17u);
  EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());
  T_NAV_bDeleteWaypoint(wp, FALSE);
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  m = menus();
  EXPECT_EQ(countOf(m, "hot- Cursor To Waypoint"), 17u);
  EXPECT_FALSE(T_NAV_bCursorToWaypointMenuCreated());
}

TEST_F(NavCursor, CursorToAWaypointPlacesTheCursorOnItWithTheBoatsHeading) {
  const U16 wp = s_u16Waypoint(X0 + 300, Y0 + 400, "TO");
  T_NAV_vCursorToWaypoint(wp);
  EXPECT_TRUE(s_b("ICAC"));
  EXPECT_EQ(s_s("ICLN"), X0 + 300);
  EXPECT_EQ(s_s("ICLT"), Y0 + 400);
  EXPECT_FLOAT_EQ(s_f("ICHD"), 10.0f);
  EXPECT_EQ(s_u("ICWP"), wp);
  EXPECT_EQ(clicks(true), 1u);
  T_NAV_vCursorToWaypoint(2999);  // no waypoint there
  EXPECT_EQ(clicks(false), 1u);
}

// An AIS vessel at 34.33 N 83.94 W with its position.
ais_DeviceInfo s_vessel() {
  ais_DeviceInfo target = {};
  target.aisInfo.validTarget = 1;
  target.aisInfo.MMSI = 366123456;
  target.aisInfo.Latitude = 34.33;
  target.aisInfo.Longitude = -83.94;
  target.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = 1;
  return target;
}

// "Nearest Target Vessel" of the chart information puts the cursor on the vessel, where INFO
// then lists its details.
TEST_F(NavCursor, CursorToAnAisTargetPlacesTheCursorOnItsPosition) {
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  ais_DeviceInfo target = s_vessel();
  T_NAV_vCursorToAisPoint(&target);
  POSITION deg = {34.33, -83.94};
  POINT expected = {};
  ASSERT_EQ(nv_DegrToMeter(&deg, &expected), ENG_SUCCESS);
  EXPECT_TRUE(s_b("ICAC"));
  EXPECT_EQ(s_s("ICLN"), expected.x);
  EXPECT_EQ(s_s("ICLT"), expected.y);
  EXPECT_FLOAT_EQ(s_f("ICHD"), 10.0f);
  EXPECT_NEAR(s_f("ICTD"), 34.33f, 1e-4);
  EXPECT_NEAR(s_f("ICND"), -83.94f, 1e-4);
  EXPECT_EQ(clicks(true), 1u);
  // A target without a position: the cursor stays, bad click.
  clear();
  target.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = 0;
  target.aisInfo.Latitude = 35.0;
  T_NAV_vCursorToAisPoint(&target);
  EXPECT_EQ(s_s("ICLT"), expected.y);
  EXPECT_EQ(clicks(false), 1u);
  // Without a boat position nothing moves.
  clear();
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  target.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = 1;
  T_NAV_vCursorToAisPoint(&target);
  EXPECT_EQ(s_s("ICLT"), expected.y);
  EXPECT_EQ(clicks(false), 1u);
  T_NAV_vCursorToAisPoint(nullptr);
  EXPECT_EQ(clicks(false), 2u);
}

// ---- Marks

class NavMark : public NavCursor {};

TEST_F(NavMark, ACursorMarkHasNoDepthAndBecomesTheCursorWaypoint) {
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();  // no visibility marks left from earlier tests
  H_DATABASE_vDeleteEntry(FCID("SWID"));  // the data manager's names count from WP001
  cursorAt(X0 + 50, Y0 + 60);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 12.0f, 2);
  T_NAV_vHandleMarkKey();
  ASSERT_EQ(g_navShared.count("add "), 1u);
  const U16 slot = static_cast<U16>(s_u("CLWC"));
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(slot, &wp);
  EXPECT_EQ(wp.u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(wp.u16Depth, 0);
  EXPECT_EQ(wp.pt.x, X0 + 50);
  EXPECT_EQ(wp.pt.y, Y0 + 60);
  EXPECT_EQ(std::string(wp.sName, 5), "WP001");
  EXPECT_EQ(s_u("ICWP"), slot);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(slot), 1u);  // in the default group once
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(slot));
  EXPECT_EQ(g_NavGroup.u16NewMarkedWpUid, slot);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 Waypoint WP001 Created"});
  EXPECT_EQ(clicks(true), 1u);
  // The same place again: the note only.
  clear();
  T_NAV_vHandleMarkKey();
  EXPECT_EQ(g_navShared.count("add "), 0u);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 Waypoint WP001 already exists at this location"});
  EXPECT_EQ(clicks(true), 1u);
}

TEST_F(NavMark, ABoatMarkHoldsItsDepthAtTheU16LimitAndNeedsAFix) {
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 700.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0x10B, 2);
  T_NAV_vHandleMark();
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(s_u("CLWC"), &wp);
  EXPECT_EQ(wp.u16Depth, 65535);
  EXPECT_EQ(wp.u8Icon, 0x0B);
  EXPECT_EQ(wp.pt.x, X0);
  EXPECT_EQ(wp.pt.y, Y0);
  EXPECT_EQ(s_u("ICWP"), 0xDEADBEEFu);  // a boat mark leaves the cursor waypoint alone
  clear();
  NAV_TASK_DOUBLES_Alarms();
  H_DATABASE_vDeleteEntry(FCID("ILON"));
  POINT pt = {1, 1};
  BOOLEAN bValid = TRUE;
  T_NAV_vHandleNamedMarkWithIcon(nullptr, 0, &pt, &bValid);
  EXPECT_FALSE(bValid);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 GPS Fix required for this operation"});
  EXPECT_EQ(clicks(false), 1u);
  EXPECT_EQ(g_navShared.count("add "), 0u);
}

TEST_F(NavMark, ASonarHistoryMarkTakesTheCursorDepthHeldToTheU16Range) {
  g_navTask.view = SONAR_VIEW;
  g_v.sonar = true;
  struct Case {
    float metres;
    U16 cm;
  };
  S32 dx = 0;
  for (const Case c : {Case{700.0f, 65535}, Case{-1.0f, 0}, Case{3.456f, 346}}) {
    cursorAt(X0 + (dx += 10), Y0);
    H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), TRUE, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ICDP"), c.metres, 2);
    T_NAV_vHandleMark();
    WAYPOINT wp = {};
    T_NAV_vCopyWaypoint(s_u("CLWC"), &wp);
    EXPECT_EQ(wp.pt.x, X0 + dx);
    EXPECT_EQ(wp.u16Depth, c.cm) << c.metres;
  }
  // A cursor off the history refuses the mark.
  clear();
  H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), FALSE, 2);
  T_NAV_vHandleMark();
  EXPECT_EQ(clicks(false), 1u);
  EXPECT_EQ(g_navShared.count("add "), 0u);
}

TEST_F(NavMark, ThePlaceOfANewMarkIsAskedBeforeItsIconIsPicked) {
  POINT pt = {};
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(nullptr, FALSE)) << "no place to write";
  EXPECT_EQ(clicks(false), 0u);
  cursorAt(X0 + 30, Y0 - 40);
  ASSERT_TRUE(T_NAV_vGetPosBeforeMark(&pt, FALSE));
  EXPECT_EQ(pt.x, X0 + 30);
  EXPECT_EQ(pt.y, Y0 - 40);
  ASSERT_TRUE(T_NAV_vGetPosBeforeMark(&pt, TRUE)) << "the vessel asked: the boat";
  EXPECT_EQ(pt.x, X0);
  EXPECT_EQ(pt.y, Y0);
  // The cursor's longitude unreadable: refused without the fix message.
  clear();
  NAV_TASK_DOUBLES_Alarms();
  H_DATABASE_vDeleteEntry(FCID("ICLN"));
  pt = POINT{7, 7};
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(&pt, FALSE));
  EXPECT_EQ(pt.x, 7) << "nothing written";
  EXPECT_EQ(clicks(false), 1u);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Alarms().empty());
  // A sonar pane: only a valid cursor with its depth.
  g_navTask.view = SONAR_VIEW;
  g_v.sonar = true;
  cursorAt(X0 + 5, Y0 + 5);
  H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), FALSE, 2);
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(&pt, FALSE));
  H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), TRUE, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ICDP"), 4.0f, 2);
  EXPECT_TRUE(T_NAV_vGetPosBeforeMark(&pt, FALSE));
  EXPECT_EQ(pt.x, X0 + 5);
  // The vessel without a fix.
  clear();
  H_DATABASE_vDeleteEntry(FCID("ILON"));
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(&pt, TRUE));
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 GPS Fix required for this operation"});
  EXPECT_EQ(clicks(false), 1u);
}

TEST_F(NavMark, WithAMotorKnownTheMarkKeyOpensTheMarkMenu) {
  g_v.motorBefore = true;
  cursorAt(X0 + 80, Y0);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 5.0f, 2);
  menus();
  T_NAV_vHandleMarkKey();
  const std::vector<std::string> m = menus();
  EXPECT_EQ(countOf(m, "float Mark"), 1u);
  EXPECT_EQ(countOf(m, "float+ Mark/Waypoint"), 1u);
  EXPECT_EQ(countOf(m, "float+ Mark/Vessel Position"), 1u);
  EXPECT_EQ(countOf(m, "open Mark"), 1u);
  EXPECT_EQ(g_navShared.count("add "), 0u);
  // "Vessel Position" marks at the boat, without depth because the cursor is active.
  T_NAV_vHandleMarkAtPosition();
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(s_u("CLWC"), &wp);
  EXPECT_EQ(wp.pt.x, X0);
  EXPECT_EQ(wp.u16Depth, 0);
  // Without an active cursor the menu has nothing to offer and the key marks at once.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  boat(X0 + 1000, Y0);
  clear();
  T_NAV_vHandleMarkKey();
  EXPECT_EQ(g_navShared.count("add "), 1u);
}

TEST_F(NavMark, PickingTheIconFirstAndTheSweepViewRule) {
  H_DATABASE_bUpdateValueBoolean(FCID("STOS"), TRUE, 2);
  T_NAV_vHandleMarkKey();
  // The data manager's icon picker is open, for a mark at the place asked for first.
  ASSERT_NE(g_NavGroup.pPopupWindow, nullptr);
  EXPECT_TRUE(g_NavGroup.pPopupWindow->bActive);
  EXPECT_EQ(g_navShared.count("add "), 0u);
  T_NAV_GROUP_vResetState();
  H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, 2);
  g_v.mss = true;
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNIM"), FALSE, 2);
  T_NAV_vHandleMark();
  EXPECT_EQ(clicks(false), 1u);
  EXPECT_EQ(g_navShared.count("add "), 0u);
  H_DATABASE_bUpdateValueBoolean(FCID("SNIM"), TRUE, 2);
  T_NAV_vHandleMark();
  EXPECT_EQ(g_navShared.count("add "), 1u);
}

TEST_F(NavMark, ANamedMarkWithThePositionHoldIconReportsAKeepfix) {
  // The name from a peer may fill all 12 bytes: at most 11 are kept.
  T_NAV_vHandleNamedMarkWithIcon("KF1", 71, nullptr, nullptr);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 Keepfix KF1 Created"});
  boat(X0 + 10, Y0);
  POINT pt = {};
  BOOLEAN bValid = FALSE;
  T_NAV_vHandleNamedMarkWithIcon("ABCDEFGHIJKLMNOP", 3, &pt, &bValid);
  EXPECT_TRUE(bValid);
  EXPECT_EQ(pt.x, X0 + 10);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 Waypoint ABCDEFGHIJK Created"});
  // Marks at a given position always say "Waypoint".
  POINT at = {X0 + 20, Y0};
  T_NAV_vHandleNamedMarkWithoutUpdatingPos("KF2", 71, &at, nullptr);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 Waypoint KF2 Created"});
}

// ---- Targets and grids

TEST_F(NavMark, ATargetReplacesTheGridWithoutAClick) {
  T_NAV_vGridWaypoint(7);
  EXPECT_EQ(s_u("IGWP"), 7u);
  EXPECT_EQ(clicks(true), 1u);
  std::vector<std::string> m = menus();
  EXPECT_EQ(countOf(m, "hot+ Remove Grid"), 19u);
  clear();
  T_NAV_vTargetWaypoint(5);
  EXPECT_EQ(s_u("ITWP"), 5u);
  EXPECT_EQ(s_u("IGWP"), 0xFFFFu);
  m = menus();
  EXPECT_EQ(countOf(m, "hot+ Remove Target"), 19u);
  EXPECT_EQ(countOf(m, "hot- Remove Grid"), 19u);
  EXPECT_EQ(clicks(true) + clicks(false), 0u);
  // The "Now" removals are silent; the hot item's action clicks.
  T_NAV_vRemoveTargetNow();
  EXPECT_EQ(s_u("ITWP"), 0xFFFFu);
  EXPECT_EQ(countOf(menus(), "hot- Remove Target"), 19u);
  T_NAV_vRemoveGridNow();
  EXPECT_EQ(clicks(true) + clicks(false), 0u);
  T_NAV_vRemoveTarget();
  EXPECT_EQ(clicks(true), 1u);
}

TEST_F(NavMark, ATargetWithNoGridClicksGoodAndTheCursorFormsReadTheirItems) {
  T_NAV_vTargetWaypoint(5);
  EXPECT_EQ(s_u("ITWP"), 5u);
  EXPECT_EQ(clicks(true), 1u);
  const U16 a = s_u16Waypoint(X0, Y0 + 10, "A");
  const U16 b = s_u16Waypoint(X0, Y0 + 20, "B");
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), a, 2);
  T_NAV_vGridCursorWaypoint();
  EXPECT_EQ(s_u("IGWP"), a);
  EXPECT_EQ(s_u("ITWP"), 0xFFFFu);
  H_DATABASE_bUpdateValueU32(FCID("CLWC"), b, 2);
  T_NAV_vTargetLastWaypoint();
  EXPECT_EQ(s_u("ITWP"), b);
  EXPECT_EQ(s_u("IGWP"), 0xFFFFu);
  // An item naming no waypoint (out of the table, or a free slot) counts as none.
  for (U32 bad : {99999u, 2998u}) {
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), bad, 2);
    T_NAV_vTargetCursorWaypoint();
    EXPECT_EQ(s_u("ITWP"), 0xFFFFu) << bad;
  }
}

// ---- Cursor hot menus

// The menu mailbox as "hot+ TEXT VIEW SPLIT [A,B,...] ID" for list items and "hot- TEXT VIEW
// SPLIT" for removals (other messages are dropped).
std::vector<std::string> s_hotLists(void) {
  std::vector<std::string> out;
  const auto text = [](DB_TEXT_TABLE t) { return std::string(t != nullptr && t[0] != nullptr ? t[0] : "?"); };
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      std::string line = "hot+ " + text(m->descriptor.pMenuName) + " " + std::to_string(m->view) + " " +
                         std::to_string(m->splitType);
      if (m->descriptor.control == M_ACTION_LIST) {
        const M_ACTION_LIST_PARAMETERS& a = m->descriptor.parameters.actionList;
        line += " [";
        for (U32 i = 0; i < a.numberChoices; ++i) line += (i == 0 ? "" : ",") + text(a.pActionListChoices[i]);
        char id[5] = {};
        std::memcpy(id, &a.FourCharId, 4);
        line += "] " + std::string(id);
      }
      out.push_back(line);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      auto* m = static_cast<MSG_REMOVE_MENU*>(p);
      out.push_back("hot- " + text(m->pMenuName) + " " + std::to_string(m->view) + " " + std::to_string(m->splitType));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// "IP30" as the motor link writes it, handed to the navigation task.
void s_vIp30(U32 u32Value) {
  H_DATABASE_bUpdateValueU32(FCID("IP30"), u32Value, 2);
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("IP30");
  m.dbValue.u32Val = u32Value;
  m.bValid = TRUE;
  T_NAV_vHandleNewData(&m);
}

class NavHotMenu : public NavCursor {
 protected:
  void SetUp() override {
    NavCursor::SetUp();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
    s_hotLists();
  }
  static U16 route(const std::vector<U16>& pts, const char* name) {
    ROUTE r = {};
    for (size_t i = 0; i < pts.size(); ++i) r.anWaypoint[i] = pts[i];
    r.nCount = static_cast<U32>(pts.size());
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    return T_NAV_nAddRoute(&r);
  }
  static std::vector<std::string> only(const std::vector<std::string>& v, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& s : v)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
};

TEST_F(NavHotMenu, ALocalWaypointOffersEditDeleteGoToTargetAndGrid) {
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);  // whatever the motor's state
  const U16 wp = s_u16Waypoint(X0, Y0 + 50, "LOCAL");
  T_NAV_vUpdateCursorWaypoint(wp);
  EXPECT_EQ(s_u("ICWP"), wp);
  const std::vector<std::string> h = only(s_hotLists(), "hot+");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0], "hot+ Waypoint 40 1 [Edit,Delete,Go To,Target,Grid] ICWP");
  // No waypoint: the item goes.
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  EXPECT_EQ(only(s_hotLists(), "hot- Waypoint"), std::vector<std::string>{"hot- Waypoint 40 1"});
}

TEST_F(NavHotMenu, APeersWaypointOffersTheMotorChoicesByItsIcon) {
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  s_vIp30(1);
  struct Case {
    U8 icon;
    const char* list;
  };
  for (const Case c : {Case{3, "[Go To,Keepfix,Circle,Target,Grid]"}, Case{71, "[Go To,Circle,Target,Grid]"}}) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_SAVED;
    wp.u8Icon = c.icon;
    wp.pt = POINT{X0 + c.icon, Y0};
    std::memcpy(wp.sName, "PEERNAME1234", 12);  // a full name without its terminator
    ASSERT_GE(T_NAV_TWR_nAddNetworkWaypoint(5, &wp, 1), 0);
    const U16 index = static_cast<U16>(1 << 12 | 5);
    ASSERT_FALSE(T_NAV_TWR_bIsLocalWaypoint(index));
    s_hotLists();  // the add's own menu refresh ("Cursor To Waypoint") set aside
    T_NAV_vUpdateCursorWaypoint(index);
    const std::vector<std::string> h = only(s_hotLists(), "hot+");
    ASSERT_EQ(h.size(), 1u) << c.icon;
    EXPECT_EQ(h[0], std::string("hot+ Waypoint 40 1 ") + c.list + " ICWP");
  }
}

// "IP30" at the start and while the unit runs: "Circle" is offered on the cursor waypoint of a
// peer and on the last waypoint exactly while the motor reports protocol version 3; a value out
// of range is not version 3.
TEST_F(NavHotMenu, CircleFollowsTheMotorsProtocolAtStartAndAtRunTime) {
  // At the start: the item as the motor link left it.
  for (const U32 ip30 : {1u, 0u, 7u}) {
    H_DATABASE_bUpdateValueU32(FCID("IP30"), ip30, 2);
    T_NAV_vInit();
    T_NAV_vDrainMailbox();
    EXPECT_EQ(T_NAV_bIsVectroVersion3(), ip30 == 1 ? TRUE : FALSE) << ip30;
  }
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  WAYPOINT peer = {};
  peer.u8Status = NAV_KIND_SAVED;
  peer.u8Icon = 3;
  peer.pt = POINT{X0 + 40, Y0};
  std::memcpy(peer.sName, "PEER", 5);
  ASSERT_GE(T_NAV_TWR_nAddNetworkWaypoint(6, &peer, 1), 0);
  const U16 index = static_cast<U16>(1 << 12 | 6);
  const U16 last = s_u16Waypoint(X0, Y0 + 80, "LAST");
  H_DATABASE_bUpdateValueU32(FCID("CLWC"), last, 2);
  T_NAV_vUpdateCursorWaypoint(index);
  s_hotLists();
  // At run time: every change rebuilds both menus.
  for (const U32 ip30 : {1u, 0u, 1u, 3u, 0xFFFFFFFFu, 1u, 0u}) {
    s_vIp30(ip30);
    const bool circle = ip30 == 1;
    const std::vector<std::string> h = s_hotLists();
    std::vector<std::string> cursor, lastLists;
    for (const std::string& line : only(h, "hot+ Waypoint")) {
      if (line.size() > 5 && line.compare(line.size() - 5, 5, " ICWP") == 0) cursor.push_back(line);
      if (line.size() > 5 && line.compare(line.size() - 5, 5, " CLWC") == 0) lastLists.push_back(line);
    }
    ASSERT_EQ(cursor.size(), 1u) << ip30;
    EXPECT_EQ(cursor[0], std::string("hot+ Waypoint 40 1 ") +
                             (circle ? "[Go To,Keepfix,Circle,Target,Grid]" : "[Go To,Keepfix,Target,Grid]") + " ICWP")
        << ip30;
    ASSERT_FALSE(lastLists.empty()) << ip30;
    for (const std::string& line : lastLists)
      EXPECT_NE(line.find(circle ? "[Edit,Delete,Go To,Keepfix,Circle,Target,Grid]" : "[Edit,Delete,Go To,Keepfix,Target,Grid]"),
                std::string::npos)
          << ip30 << " " << line;
  }
}

// A card in slot 0 holding a snapshot taken at waypoint "SNAP"; "PLAIN" has none.
class NavThumbnail : public NavHotMenu {
 protected:
  void SetUp() override {
    NavHotMenu::SetUp();
    HOSTFS_vInit();
    SD_SLOTS_vStart();
    HOSTFS_vResetMounts();
    T_MMC_vResetState();
    if (SD_SLOTS_bHoldsCard(0)) SD_SLOTS_bRemove(0);
    T_MMC_vResetThumbnailList();
    T_NAV_OVERLAY_vClearSnapshotPreview();  // nothing left armed by an earlier test
    T_NAV_INFO_vClearSnapshotAtCursor();
    const std::string folder = TEST_CardFolder("hotmenu-thumb");
    SD_SLOT_CARD options = {};
    ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), &options));
    ASSERT_EQ(HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r"), 0);
    T_MMC_vSetCardFlags(0, CARD_FLAG_CARD_PRESENT | CARD_FLAG_WRITE_ENABLED);
    with = s_u16Waypoint(X0 + 300, Y0 + 400, "SNAP");
    without = s_u16Waypoint(X0 + 900, Y0 + 400, "PLAIN");
    T_NAV_vCopyWaypoint(with, &w);
    std::filesystem::create_directories(folder + "/SNAPSHOT");
    TestWaypoint at;
    at.time = 20;
    at.x = w.pt.x;
    at.y = w.pt.y;
    TEST_WriteHostFile(folder + "/SNAPSHOT/S00001.DAT", TEST_ThumbnailFileBytes(true, at, 38400, 7));
  }
  void TearDown() override {
    HOSTFS_umount("/mnt/mmc0");
    SD_SLOTS_bRemove(0);
    HOSTFS_vResetMounts();
    T_MMC_vResetState();
    T_MMC_vResetThumbnailList();
    NavHotMenu::TearDown();
  }
  static long removals() {
    const std::string unlayer = "unlayer " + std::to_string(SNAPSHOT_THUMBNAIL_LAYER);
    return std::count(g_navTask.calls.begin(), g_navTask.calls.end(), unlayer);
  }
  // The preview armed for the overlay is the card's picture taken at the waypoint.
  bool shownAt(const WAYPOINT& wp) const {
    const THUMBNAIL_HEADER_TYPE* p = T_NAV_OVERLAY_pSnapshotPreview();
    return p != nullptr && p->snapshot != nullptr && p->snapshot->Header.Image_Waypoint.pt.x == wp.pt.x &&
           p->snapshot->Header.Image_Waypoint.pt.y == wp.pt.y && T_NAV_INFO_bSnapshotAtCursor();
  }
  U16 with = 0xFFFF, without = 0xFFFF;
  WAYPOINT w = {};
};

// The snapshot taken at a waypoint shows beside it while the cursor rests there: the preview is
// armed for the overlay, kept while the cursor stays, and taken away with its layer (209) when
// the cursor moves to a waypoint without one or leaves.
TEST_F(NavThumbnail, TheSnapshotAtTheCursorWaypointIsArmedAndTakenAway) {
  T_NAV_vUpdateCursorWaypoint(with);
  THUMBNAIL_HEADER_TYPE* p = T_NAV_OVERLAY_pSnapshotPreview();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->snapshot, nullptr);
  EXPECT_EQ(p->snapshot->Header.Image_Waypoint.pt.x, w.pt.x);
  EXPECT_EQ(p->snapshot->Header.Image_Waypoint.pt.y, w.pt.y);
  EXPECT_EQ(p->snapshot->ImageData[0], 7u);
  EXPECT_EQ(p->snapshot->ImageData[38399], static_cast<COLOR>(7 + 38399));
  // The thumbnail layer's drawing on a chart pane centred on the waypoint (pixel (500, 300), a
  // metre a pixel, north up) shows the card's picture: row 0 at the bottom, 5 pixels inside the
  // frame whose lower left corner lies 133 left of the waypoint and 160 + half the cursor icon
  // below it.
  NAV_VIEW_INFO* pane = const_cast<NAV_VIEW_INFO*>(T_NAV_OVERLAY_pSnapshotNVI());
  pane->ptCenterMM = w.pt;
  pane->RotContext.IntCosAngle = 1024;
  pane->RotContext.IntSinAngle = 0;
  pane->CenterOffset = POINT{500, 300};
  pane->nPixelsPerMMM = 1 << 20;
  std::vector<U32> store(1024 * 600 / 2, 0);
  BITMAP screen = {};
  TEST_vBitmapOver(&screen, &store, 1024, 600);
  T_NAV_vDrawPreviewThumbnail(&screen, nullptr);
  const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon) / 2);
  const S32 left = 500 - 133 + 5, bottom = 300 - half - 160 + 5;
  for (const U32 row : {0u, 1u, 74u, 149u})
    for (const U32 col : {0u, 1u, 128u, 255u})
      EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&screen, left + static_cast<S32>(col), 599 - (bottom + static_cast<S32>(row))),
                static_cast<COLOR>(7 + row * 256 + col))
          << row << "," << col;
  g_navTask.calls.clear();
  // The cursor stays on it: the thumbnail stays.
  T_NAV_vUpdateCursorWaypoint(with);
  EXPECT_EQ(T_NAV_OVERLAY_pSnapshotPreview(), p);
  EXPECT_EQ(removals(), 0);
  // Another waypoint without a snapshot: gone, with its layer.
  T_NAV_vUpdateCursorWaypoint(without);
  EXPECT_EQ(T_NAV_OVERLAY_pSnapshotPreview(), nullptr);
  EXPECT_EQ(removals(), 1);
  // A draw still under way when the layer goes draws nothing.
  std::fill(store.begin(), store.end(), 0u);
  T_NAV_vDrawPreviewThumbnail(&screen, nullptr);
  EXPECT_EQ(std::count_if(store.begin(), store.end(), [](U32 v) { return v != 0; }), 0);
  // Back on it, then the cursor leaves: gone again.
  T_NAV_vUpdateCursorWaypoint(with);
  EXPECT_NE(T_NAV_OVERLAY_pSnapshotPreview(), nullptr);
  g_navTask.calls.clear();
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  EXPECT_EQ(T_NAV_OVERLAY_pSnapshotPreview(), nullptr);
  EXPECT_EQ(removals(), 1);
}

// The cursor put somewhere else by "Cursor To" (a recorded track, another waypoint, the same
// waypoint) or onto a plain point leaves the waypoint with the snapshot: its thumbnail goes with
// its layer, and the cursor items name only what the cursor rests on now.
TEST_F(NavThumbnail, TheCursorPutElsewhereTakesTheThumbnailAway) {
  constexpr U32 TRACK = 2;
  ROVELO* rovelo = T_NAV_TWR_pRoveloSlot(TRACK);
  ASSERT_NE(rovelo, nullptr);
  rovelo->tHeader.nCount = 1;
  rovelo->aTrackPoints[0] = POINT{X0 + 5000, Y0 - 3000};
  WAYPOINT plain = {};
  T_NAV_vCopyWaypoint(without, &plain);
  const auto to = [](U32 index, U32 type) {
    const U32 words[2] = {index, type};
    ST_POINT_TYPE_INDEX* p = reinterpret_cast<ST_POINT_TYPE_INDEX*>(const_cast<U32*>(words));
    T_NAV_vCursorToTWRPoint(p);
  };
  struct Case {
    const char* name;
    std::function<void()> put;
    POINT cursor;
    U32 icwp;        // the cursor waypoint after it
    U16 rovelo;      // the last cursor track set
    bool thumbnail;  // the snapshot shows again (at "SNAP")
  };
  constexpr U16 BEFORE = 77;  // a cursor track named before, to see whether it is replaced
  const POINT open{X0 - 700, Y0 + 1200};
  const std::vector<Case> cases = {
      {"a recorded track", [&] { to(TRACK, 1); }, POINT{X0 + 5000, Y0 - 3000}, 0xFFFF, TRACK, false},
      {"another waypoint", [&] { to(without, 0); }, plain.pt, without, 0xFFFF, false},
      {"Cursor To Waypoint", [&] { T_NAV_vCursorToWaypoint(without); }, plain.pt, without, 0xFFFF, false},
      {"the same waypoint", [&] { to(with, 0); }, w.pt, with, 0xFFFF, true},
      {"a point", [&] { POINT p = open; T_NAV_vMoveCursorToWaypoint(&p); }, open, 0xFFFF, BEFORE, false},
  };
  for (const Case& c : cases) {
    T_NAV_vCursorToWaypoint(with);
    ASSERT_TRUE(shownAt(w)) << c.name;
    H_DATABASE_bUpdateValueU32(FCID("ICIT"), BEFORE, 2);
    g_navTask.calls.clear();
    c.put();
    EXPECT_EQ(s_s("ICLN"), c.cursor.x) << c.name;
    EXPECT_EQ(s_s("ICLT"), c.cursor.y) << c.name;
    EXPECT_EQ(s_u("ICWP"), c.icwp) << c.name;
    EXPECT_EQ(s_u("ICIT"), c.rovelo) << c.name;
    EXPECT_EQ(shownAt(w), c.thumbnail) << c.name;
    if (!c.thumbnail) {
      EXPECT_EQ(T_NAV_OVERLAY_pSnapshotPreview(), nullptr) << c.name;
      EXPECT_FALSE(T_NAV_INFO_bSnapshotAtCursor()) << c.name;
      EXPECT_EQ(removals(), 1) << c.name;
    }
  }
}

// The hot menu's "Waypoint" item acts on the cursor waypoint: once the cursor is put on
// anything but that waypoint, the item goes and its "Delete" can no longer reach the waypoint.
TEST_F(NavThumbnail, TheHotMenusDeleteNeverReachesAWaypointTheCursorLeft) {
  ais_DeviceInfo vessel = s_vessel();
  struct Case {
    const char* name;
    std::function<void()> put;
  };
  const std::vector<Case> cases = {
      {"a point", [] { POINT p{X0 - 700, Y0 + 1200}; T_NAV_vMoveCursorToWaypoint(&p); }},
      {"an AIS target", [&] { T_NAV_vCursorToAisPoint(&vessel); }},
  };
  for (const Case& c : cases) {
    T_NAV_vCursorToWaypoint(with);
    ASSERT_EQ(s_u("ICWP"), with) << c.name;
    const std::vector<std::string> offered = only(s_hotLists(), "hot+ Waypoint");
    ASSERT_EQ(offered.size(), 1u) << c.name;
    EXPECT_NE(offered[0].find("Delete"), std::string::npos) << c.name;
    c.put();
    EXPECT_EQ(s_u("ICWP"), 0xFFFFu) << c.name;
    const std::vector<std::string> h = s_hotLists();
    EXPECT_EQ(only(h, "hot+ Waypoint").size(), 0u) << c.name;
    EXPECT_EQ(only(h, "hot- Waypoint"), std::vector<std::string>{"hot- Waypoint 40 1"}) << c.name;
    // The item's action, had the menu still held it: nothing is deleted.
    T_NAV_vDeleteCursorWaypoint();
    WAYPOINT left = {};
    T_NAV_vCopyWaypoint(with, &left);
    EXPECT_EQ(left.u8Status, NAV_KIND_SAVED) << c.name;
    EXPECT_EQ(left.pt.x, w.pt.x) << c.name;
  }
}

// Its callers put the cursor on an AIS target holding RES_AIS_DATA; the navigation task takes
// RES_NAV_DATA before RES_AIS_DATA, so leaving the cursor waypoint must not wait for RES_NAV_DATA:
// with another task holding it the cursor still moves and leaves the waypoint.
TEST_F(NavThumbnail, AnAisTargetTakesTheCursorOffItsWaypointWithoutTheNavigationLock) {
  T_NAV_vCursorToWaypoint(with);
  ASSERT_EQ(s_u("ICWP"), with);
  ais_DeviceInfo vessel = s_vessel();
  std::promise<void> held, release;
  std::thread store([&] {
    L_MUTEX_LockWait(RES_NAV_DATA);
    held.set_value();
    release.get_future().wait();
    L_MUTEX_Unlock(RES_NAV_DATA);
  });
  held.get_future().wait();
  std::future<void> put = std::async(std::launch::async, [&] {
    L_MUTEX_LockWait(RES_AIS_DATA);  // as the AIS list and the chart information call it
    T_NAV_vCursorToAisPoint(&vessel);
    L_MUTEX_Unlock(RES_AIS_DATA);
  });
  const bool bDone = put.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release.set_value();
  store.join();
  put.wait();
  EXPECT_TRUE(bDone) << "the cursor waited for RES_NAV_DATA under RES_AIS_DATA";
  EXPECT_EQ(s_u("ICWP"), 0xFFFFu);
  EXPECT_EQ(only(s_hotLists(), "hot- Waypoint"), std::vector<std::string>{"hot- Waypoint 40 1"});
}

// The cursor keys with the real snap search: a tap beside the waypoint snaps back onto it when
// the snap timer runs; taps quicker than the timer, or a held key, take the cursor well past the
// snap reach, and when the timer runs after the last release the cursor waypoint and its
// thumbnail are gone.
TEST_F(NavThumbnail, TheCursorMovedOffByTheKeysLeavesTheWaypointWhenTheSnapTimerRuns) {
  // One pixel a metre: the snap reaches 10 m.
  const auto timer = [] { T_NAV_vHandleSemaphore(SEMA_CURSOR_STOP); };
  const auto tap = [] {
    key(KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
    key(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP);
  };
  struct Case {
    const char* name;
    std::function<void()> move;
  };
  const std::vector<Case> cases = {
      {"taps quicker than the timer", [&] {
         for (int i = 0; i < 20; ++i) tap();
       }},
      {"a held key", [&] {
         for (U32 count = 1; count <= 6; ++count) key(KEY_BIT_CURSOR, KEY_DOWN, count, CURSOR_EAST);
         key(KEY_BIT_CURSOR, KEY_UP, 6, CURSOR_UP);
       }},
  };
  for (const Case& c : cases) {
    T_NAV_vCursorToWaypoint(with);
    ASSERT_TRUE(shownAt(w)) << c.name;
    // A tap beside it: back on it, the thumbnail kept.
    tap();
    timer();
    EXPECT_EQ(s_s("ICLN"), w.pt.x) << c.name;
    EXPECT_EQ(s_u("ICWP"), with) << c.name;
    EXPECT_TRUE(shownAt(w)) << c.name;
    g_navTask.calls.clear();
    c.move();
    EXPECT_GT(s_s("ICLN") - w.pt.x, 15) << c.name;
    EXPECT_EQ(s_u("ICWP"), with) << c.name;  // no search before the timer
    timer();
    EXPECT_EQ(s_u("ICWP"), 0xFFFFu) << c.name;
    EXPECT_EQ(T_NAV_OVERLAY_pSnapshotPreview(), nullptr) << c.name;
    EXPECT_FALSE(T_NAV_INFO_bSnapshotAtCursor()) << c.name;
    EXPECT_EQ(removals(), 1) << c.name;
  }
}

TEST_F(NavHotMenu, AWaypointInThreeRoutesGetsThreeSlotsAndADeletionRebuildsThem) {
  const U16 a = s_u16Waypoint(X0, Y0 + 100, "A");
  const U16 b = s_u16Waypoint(X0, Y0 + 200, "B");
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
  const U16 r0 = route({a, b}, "R0");
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 2000, 2);
  const U16 r1 = route({b, a}, "R1");
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 3000, 2);
  const U16 r2 = route({a, b, a}, "R2");
  ASSERT_NE(r2, 0xFFFF);
  T_NAV_vUpdateCursorWaypoint(a);
  std::vector<std::string> h = only(s_hotLists(), "hot+ Route");
  ASSERT_EQ(h.size(), 3u);
  for (const std::string& line : h)
    EXPECT_NE(line.find("[Travel Forward,Travel Reverse,Edit,Delete] IRT"), std::string::npos) << line;
  std::vector<U32> slots = {s_u("IRT0"), s_u("IRT1"), s_u("IRT2")};
  std::vector<U32> routes = {r0, r1, r2};
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, routes);
  EXPECT_EQ(s_s("IRT3"), 0x7EADBEEF);
  const U32 deleted = s_u("IRT1");
  T_NAV_vDeleteCursoredRoute1();
  ROUTE gone = {};
  T_NAV_vCopyRoute(deleted, &gone);
  EXPECT_EQ(gone.nCount, 0u);
  h = s_hotLists();
  EXPECT_EQ(only(h, "hot- Route").size(), 3u);
  EXPECT_EQ(only(h, "hot+ Route").size(), 2u);
  EXPECT_NE(s_u("IRT0"), deleted);
  EXPECT_NE(s_u("IRT1"), deleted);
  EXPECT_EQ(s_s("IRT2"), -1);
  // A slot item whose item names no route is refused.
  H_DATABASE_bUpdateValueU32(FCID("IRT4"), 99999, 2);
  clear();
  T_NAV_vEditCursoredRoute4();
  EXPECT_EQ(clicks(false), 1u);
}

TEST_F(NavHotMenu, TheTravelledRouteOffersOnlyEditAndDelete) {
  const U16 a = s_u16Waypoint(X0, Y0 + 100, "A");
  const U16 b = s_u16Waypoint(X0, Y0 + 200, "B");
  const U16 r = route({a, b}, "R");
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), r, 2);
  T_NAV_vUpdateCursorWaypoint(a);
  const std::vector<std::string> h = only(s_hotLists(), "hot+ Route");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NE(h[0].find("[Edit,Delete] IRT0"), std::string::npos) << h[0];
}

TEST_F(NavHotMenu, AWaypointOfTheCurrentRouteCannotBeDeleted) {
  const U16 a = s_u16Waypoint(X0, Y0 + 100, "A");
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(a));
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), a, 2);
  NAV_TASK_DOUBLES_Alarms();
  clear();
  T_NAV_vDeleteCursorWaypoint();
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(),
            std::vector<std::string>{"+31 Waypoint cannot be deleted because it is used in a route"});
  EXPECT_EQ(clicks(false), 1u);
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(a, &wp);
  EXPECT_EQ(wp.u8Status, NAV_KIND_SAVED);
  // One in no route goes, with a good click.
  const U16 b = s_u16Waypoint(X0, Y0 + 300, "B");
  clear();
  T_NAV_vDeleteSelectedWaypoint(b);
  T_NAV_vCopyWaypoint(b, &wp);
  EXPECT_EQ(wp.u8Status, NAV_KIND_FREE);
  EXPECT_EQ(clicks(true), 1u);
}

TEST_F(NavHotMenu, TheLastWaypointItemGoesIntoTheChartViews) {
  H_DATABASE_bUpdateValueU32(FCID("CLWC"), s_u16Waypoint(X0, Y0 + 100, "A"), 2);
  T_NAV_vRegister_Last_Waypoint_Menu();
  const std::vector<std::string> h = only(s_hotLists(), "hot+ Waypoint");
  ASSERT_EQ(h.size(), 17u);
  EXPECT_NE(h[0].find("[Edit,Delete,Go To,Target,Grid] CLWC"), std::string::npos) << h[0];
  T_NAV_vUnregister_Last_Waypoint_Menu();
  EXPECT_EQ(only(s_hotLists(), "hot- Waypoint").size(), 18u);
}

// ---- Chart information, AIS items, arrival sliders, proximity ordering

bool g_bPredictionCard = false;
BOOLEAN s_bPrediction(U32) { return g_bPredictionCard ? TRUE : FALSE; }
BOOLEAN s_bLoadList(U32) { return TRUE; }
BOOLEAN s_bNotRavick(void) { return FALSE; }
// Every neighbour of the chart information and the snapshot view (the members to drop).
NAV_SEAMS s_infoSeams(void) {
  NAV_SEAMS seams{};
  seams.U_SFS_bIsBiteplannerCard = U_SFS_bIsBiteplannerCard;
  seams.U_SFS_bLoadLakeList = U_SFS_bLoadLakeList;
  seams.U_CHART_GENERIC_bIsChartRavick = U_CHART_GENERIC_bIsChartRavick;
  seams.T_VIEW_bRequestSnapshotImage = T_VIEW_bRequestSnapshotImage;
  seams.T_VIEW_vDrawSnapshotPreviewBorder = T_VIEW_vDrawSnapshotPreviewBorder;
  seams.H_DISPLAY_vFreeDisplayBuffer = H_DISPLAY_vFreeDisplayBuffer;
  seams.G_BUFFERS_vFreeFullScreenBitmapHeader = G_BUFFERS_vFreeFullScreenBitmapHeader;
  return seams;
}

class NavInfo : public NavCursor {
 protected:
  void SetUp() override {
    NavCursor::SetUp();
    g_bPredictionCard = false;
    NAV_SEAMS seams{};
    seams.U_SFS_bIsBiteplannerCard = s_bPrediction;
    seams.U_SFS_bLoadLakeList = s_bLoadList;
    seams.U_CHART_GENERIC_bIsChartRavick = s_bNotRavick;
    TEST_NAV_vAddSeams(seams);
    H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, 2);
  }
  void TearDown() override {
    TEST_NAV_vDropSeams(s_infoSeams());
    NavCursor::TearDown();
  }
};

TEST_F(NavInfo, TheChartInfoEntriesFollowThePredictionListTheChartSourceAndAIS) {
  struct Case {
    bool prediction;
    U32 source;
    bool ais;
    const char* entries;  // nullptr: refused
  };
  const Case cases[] = {
      {true, 1, true, "Biteplanner,Nearest Target Vessel"},
      {true, 1, false, "Biteplanner"},
      {true, 0, true, "Nearest Port,Nearest Tide Station,Nearest Current Station,Nearest Target Vessel"},
      {true, 4, false, "Nearest Port,Nearest Tide Station,Nearest Current Station"},
      {false, 1, true, "Nearest Target Vessel"},
      {false, 4, true, "Nearest Target Vessel"},
      {false, 1, false, nullptr},
      {false, 4, false, nullptr},
      {false, 0, true, "Nearest Port,Nearest Tide Station,Nearest Current Station,Nearest Target Vessel"},
      {false, 0, false, "Nearest Port,Nearest Tide Station,Nearest Current Station"},
  };
  for (const Case& c : cases) {
    SetUp();
    g_bPredictionCard = c.prediction;
    H_DATABASE_bUpdateValueU32(FCID("IPCS"), c.source, 2);
    if (c.ais) T_NAV_vSetupAISMenuItems();
    menus();
    clear();
    T_NAV_vHandleInfo();  // the INFO key without a cursor
    const std::vector<std::string> m = menus();
    const std::string label = std::to_string(c.prediction) + "/" + std::to_string(c.source) + "/" + std::to_string(c.ais);
    if (c.entries == nullptr) {
      EXPECT_EQ(countOf(m, "info "), 0u) << label;
      EXPECT_EQ(clicks(false), 1u) << label;
    } else {
      ASSERT_EQ(countOf(m, "info Chart Info"), 1u) << label;
      for (const std::string& line : m)
        if (line.rfind("info Chart Info", 0) == 0) {
          EXPECT_EQ(line, "info Chart Info [" + std::string(c.entries) + "] 0 ") << label;
        }
      EXPECT_EQ(clicks(true), 1u) << label;
    }
  }
}

// The prediction lake list is loaded from the slots holding prediction cards: 0 the first slot,
// 1 the second, 2 both.
bool g_abPredictionSlot[2] = {false, false};
S32 g_s32LoadedFrom = -1;
BOOLEAN s_bPredictionInSlot(U32 slot) { return slot < 2 && g_abPredictionSlot[slot] ? TRUE : FALSE; }
BOOLEAN s_bLoadListFrom(U32 which) {
  g_s32LoadedFrom = static_cast<S32>(which);
  return TRUE;
}

TEST_F(NavInfo, ThePredictionListIsLoadedFromTheSlotsThatHoldIt) {
  const struct {
    bool slot0, slot1;
    S32 which;
  } cases[] = {{true, false, 0}, {false, true, 1}, {true, true, 2}, {false, false, -1}};
  for (const auto& c : cases) {
    SetUp();
    NAV_SEAMS seams{};
    seams.U_SFS_bIsBiteplannerCard = s_bPredictionInSlot;
    seams.U_SFS_bLoadLakeList = s_bLoadListFrom;
    TEST_NAV_vAddSeams(seams);
    H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), TRUE, 2);
    g_abPredictionSlot[0] = c.slot0;
    g_abPredictionSlot[1] = c.slot1;
    g_s32LoadedFrom = -1;
    T_NAV_vSetupChartInfo();
    EXPECT_EQ(g_s32LoadedFrom, c.which) << c.slot0 << c.slot1;
  }
}

TEST_F(NavInfo, ChartInfoWithoutAFixShowsTheErrorAndClicksBad) {
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  NAV_TASK_DOUBLES_Alarms();
  T_NAV_vSetupChartInfo();
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 GPS Fix required for this operation"});
  EXPECT_EQ(clicks(false), 1u);
  EXPECT_EQ(countOf(menus(), "info "), 0u);
}

TEST_F(NavInfo, TheAISItemsAreRegisteredOnce) {
  EXPECT_FALSE(T_NAV_bIsAISAvailable());
  menus();
  T_NAV_vSetupAISMenuItems();
  std::vector<std::string> m = menus();
  for (const char* text : {"AIS", "Tracking Target", "CPA Limits", "Target List", "Target Course Line", "MMSI Label"})
    EXPECT_EQ(countOf(m, std::string("menu+ ") + text), 1u) << text;
  EXPECT_TRUE(T_NAV_bIsAISAvailable());
  T_NAV_vSetupAISMenuItems();
  EXPECT_TRUE(menus().empty());
}

TEST_F(NavInfo, TheArrivalSlidersAreRemovedAndRestored) {
  menus();
  T_NAV_vRegisterArrivalAlarms(TRUE);
  std::vector<std::string> m = menus();
  EXPECT_EQ(countOf(m, "menu- Off Course Alarm"), 1u);
  EXPECT_EQ(countOf(m, "menu- Arrival Alarm"), 1u);
  T_NAV_vRegisterArrivalAlarms(FALSE);
  m = menus();
  EXPECT_EQ(countOf(m, "menu+ Off Course Alarm"), 1u);
  EXPECT_EQ(countOf(m, "menu+ Arrival Alarm"), 1u);
}

// NaN must order consistently: an inconsistent comparator lets a sort run outside its array.
TEST(NavProximity, NaNsSortLastAndNumbersAscendWithQsortAndStdSort) {
  const float nan = std::nanf("");
  const NAV_PROXIMITY e1 = {1, 0, 0, 0}, e2 = {1, 5, 0, 0};
  EXPECT_EQ(T_NAV_iProximitySortBoat(&e1, &e2), 0);
  const NAV_PROXIMITY a = {1, 9, 0, 0}, b = {2, 3, 0, 0}, n = {nan, nan, 0, 0};
  EXPECT_EQ(T_NAV_iProximitySortBoat(&a, &b), -1);
  EXPECT_EQ(T_NAV_iProximitySortBoat(&b, &a), 1);
  EXPECT_EQ(T_NAV_iProximitySortCenter(&a, &b), 1);
  EXPECT_EQ(T_NAV_iProximitySortBoat(&a, &n), -1);
  EXPECT_EQ(T_NAV_iProximitySortBoat(&n, &a), 1);
  EXPECT_EQ(T_NAV_iProximitySortBoat(&n, &n), 0);
  std::mt19937 rng(57);
  std::uniform_real_distribution<float> dist(0.0f, 100.0f);
  for (int round = 0; round < 4; ++round) {
    std::vector<NAV_PROXIMITY> v(1000);
    for (NAV_PROXIMITY& r : v) {
      r.fBoat = rng() % 5 == 0 ? nan : dist(rng);
      r.fCenter = rng() % 3 == 0 ? nan : dist(rng);
    }
    const bool bCenter = round % 2 == 1;
    auto cmp = bCenter ? T_NAV_iProximitySortCenter : T_NAV_iProximitySortBoat;
    if (round < 2)
      std::qsort(v.data(), v.size(), sizeof v[0], cmp);
    else
      std::sort(v.begin(), v.end(), [&](const NAV_PROXIMITY& x, const NAV_PROXIMITY& y) { return cmp(&x, &y) < 0; });
    bool bSeenNan = false;
    float last = -1.0f;
    for (const NAV_PROXIMITY& r : v) {
      const float f = bCenter ? r.fCenter : r.fBoat;
      if (std::isnan(f)) {
        bSeenNan = true;
        continue;
      }
      ASSERT_FALSE(bSeenNan) << "a number after a NaN, round " << round;
      ASSERT_GE(f, last) << round;
      last = f;
    }
    EXPECT_TRUE(bSeenNan);
  }
}

// ---- The snapshot view

// A small picture of 8 rows of 1,024 pixels on the heap, so that ASan sees a use after release.
BITMAP* s_pPicture(void) {
  auto* b = new BITMAP{};
  b->pBuffer = new U32[8 * 1024 / 2]();
  b->pixels_wide = b->pixels_wide_full_screen = 1024;
  b->pixels_high = b->pixels_high_full_screen = 8;
  b->__u32PixelWidthOfBuffer = 1024;
  return b;
}
std::atomic<int> g_releases{0};
std::atomic<int> g_borders{0};
bool g_bLoadFails = false;
BOOLEAN s_bLoad(BITMAP** pp, const char*, SEMA) {
  if (g_bLoadFails) return FALSE;
  *pp = s_pPicture();
  return TRUE;
}
// The picture's page and header given back (the page first, as the real release does).
void s_vReleasePage(U32* p) { delete[] p; }
void s_vReleaseHeader(BITMAP* b) {
  ++g_releases;
  delete b;
}
void s_vRelease(BITMAP* b) {
  if (b == nullptr) return;
  s_vReleasePage(b->pBuffer);
  s_vReleaseHeader(b);
}
void s_vBorder(BITMAP*) { ++g_borders; }

class NavSnapshot : public NavInfo {
 protected:
  void SetUp() override {
    NavInfo::SetUp();
    g_releases = 0;
    g_borders = 0;
    g_bLoadFails = false;
    NAV_SEAMS seams{};
    seams.T_VIEW_bRequestSnapshotImage = s_bLoad;
    seams.T_VIEW_vDrawSnapshotPreviewBorder = s_vBorder;
    seams.H_DISPLAY_vFreeDisplayBuffer = s_vReleasePage;
    seams.G_BUFFERS_vFreeFullScreenBitmapHeader = s_vReleaseHeader;
    TEST_NAV_vAddSeams(seams);
  }
  void TearDown() override {
    T_NAV_vUnRegisterSnapshotPreviewLayer();
    NavInfo::TearDown();
  }
};

TEST_F(NavSnapshot, AWrongSizeThumbnailOrAFailedLoadRefusesViewSnapshot) {
  T_NAV_vViewSnapshot();  // no snapshot at the cursor waypoint
  EXPECT_EQ(clicks(false), 1u);
  T_NAV_INFO_vSetSnapshotAtCursor("SNAP0001.PNG", TRUE);
  T_NAV_vViewSnapshot();
  EXPECT_EQ(clicks(false), 2u);
  T_NAV_INFO_vSetSnapshotAtCursor("SNAP0001.PNG", FALSE);
  g_bLoadFails = true;
  T_NAV_vViewSnapshot();
  EXPECT_EQ(clicks(false), 3u);
  EXPECT_EQ(g_navTask.count("layer 316"), 0u);
  EXPECT_FALSE(T_NAV_INFO_bSnapshotPreviewShown());
}

TEST_F(NavSnapshot, ThePreviewTakesTheKeysUntilExitReleasesItOnce) {
  T_NAV_INFO_vSetSnapshotAtCursor("SNAP0001.PNG", FALSE);
  T_NAV_vViewSnapshot();
  EXPECT_EQ(g_navTask.count("layer 316"), 1u);
  EXPECT_EQ(clicks(true), 1u);
  key(KEY_BIT_GOTO, KEY_DOWN);
  EXPECT_EQ(clicks(false), 1u);
  EXPECT_TRUE(T_NAV_INFO_bSnapshotPreviewShown());
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(g_navTask.count("unlayer 316"), 1u);
  EXPECT_EQ(clicks(true), 2u);
  EXPECT_EQ(g_releases, 1);
  T_NAV_vUnRegisterSnapshotPreviewLayer();  // a second call does nothing
  EXPECT_EQ(g_releases, 1);
  // With a snapshot at the cursor waypoint, INFO opens the waypoint's info menu.
  menus();
  key(KEY_BIT_INFO, KEY_DOWN);
  EXPECT_EQ(countOf(menus(), "info Waypoint Info [Chart Info,View Snapshot]"), 1u);
}

// Releases race draws on another thread: a released picture is never drawn (ASan would see it).
TEST_F(NavSnapshot, ReleasesRacingDrawsNeverTouchAReleasedPicture) {
  T_NAV_INFO_vSetSnapshotAtCursor("SNAP0001.PNG", FALSE);
  BITMAP* pScreen = s_pPicture();
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    while (!stop) T_NAV_vRenderViewSnapshot(pScreen, nullptr);
  });
  while (g_borders == 0) std::this_thread::yield();  // the drawer runs
  for (int i = 0; i < 300; ++i) {
    T_NAV_vViewSnapshot();
    T_NAV_vUnRegisterSnapshotPreviewLayer();
  }
  stop = true;
  drawer.join();
  EXPECT_EQ(g_releases, 300);
  s_vRelease(pScreen);
}

}  // namespace
