// The navigation task's reactions to change notices, in-process: the live-chart copies and the
// rows that make the renderer rebuild, the depth-range rule in metres and feet, the contour
// intervals, the navigation keys of the views that carry the navigation overlay, the cursor key
// mode, the drift reference and the playback transitions of the current track. Notices reach
// the handler the way the task's loop hands them over: the store posts them to mailbox 16 and
// the mailbox is drained until it is empty, so a change a reaction writes comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/devices/h_keyboard.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/t_startup.h"
#include "nav/task/t_nav.h"
#include "chart/sources/u_chart_generic.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/exchange/t_nav_newdata.h"
#include "board/navmath/nav_records.h"
#include "nav/manager/t_nav_group.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/task/t_nav_route.h"
#include "sonar/frontend/s_transducer.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "support/chart_cards.h"
#include "support/chart_select_cards.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"
#include "support/navgen.h"
#include "support/nav_task_doubles.h"

namespace {

constexpr double FOOT = 0.3048;

float s_f(const char (&id)[5]) {
  float f = -999.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}
S32 s_s(const char (&id)[5]) {
  S32 n = 0x7EADBEEF;
  H_DATABASE_bFetchS32(FCID(id), &n, nullptr, nullptr);
  return n;
}
T_NAV_NEWDATA_COPIES C() { return T_NAV_NEWDATA_Copies(); }

class NavNewData : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    T_NAV_NEWDATA_bTakeSettingUpdated();
    g_navTask.calls.clear();
  }
  // A write, and every notice it causes handled until the mailbox is empty.
  static void u32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, 2);
    T_NAV_vDrainMailbox();
  }
  static void s32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateValueS32(FCID(id), v, 2);
    T_NAV_vDrainMailbox();
  }
  static void f32(const char (&id)[5], float v) {
    H_DATABASE_bUpdateValueFloat(FCID(id), v, 2);
    T_NAV_vDrainMailbox();
  }
  // A write, and a notice handed over directly as well, as the store sends one also for a write
  // of the same value.
  static void notice(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, 2);
    T_NAV_vDrainMailbox();
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = DB_VALUE_U32(v);
    m.bValid = TRUE;
    T_NAV_vHandleNewData(&m);
    T_NAV_vDrainMailbox();
  }
};

// Every row of the copy table: where the value goes, by which rule, and whether the renderer is
// told to rebuild.
TEST_F(NavNewData, CopiesFollowTheirRulesAndRaiseTheFlagOnlyWhereMarked) {
  struct Row {
    const char* id;
    U32 value;
    U32 (*read)(void);
    U32 expected;
    bool flag;
  };
  const Row rows[] = {
      {"SACT", 30, [] { return C().u32SMXTransparency; }, 70, true},
      {"SART", 20, [] { return C().u32SMXRightPaneTransparency; }, 80, false},
      {"SARV", 100, [] { return C().u32BTRightPaneVegTransparency; }, 0, false},
      {"SAHL", 10, [] { return C().u32BTBHTransparency; }, 90, true},
      {"SAVL", 0, [] { return C().u32BTVegTransparency; }, 100, true},
      {"SARH", 40, [] { return C().u32BTRightPaneBHTransparency; }, 60, false},
      {"SAC1", 4, [] { return C().u32SMXColorPalette; }, 4, true},
      {"SARC", 7, [] { return C().u32SMXRightPaneContourColor; }, 7, false},
      {"SACB", 3, [] { return C().u32SMXColorBar; }, 3, false},
      {"SACL", 5, [] { return static_cast<U32>(C().bSMXContourLinesOn); }, 1, true},
      {"SARL", 9, [] { return static_cast<U32>(C().bSMXRightPaneContourLinesOn); }, 1, false},
      {"SACE", 2, [] { return static_cast<U32>(C().bSoundmeshShowBoundaryMain); }, 1, false},
      {"SACD", 1, [] { return static_cast<U32>(C().bSMXDepthShading); }, 1, true},
      {"SARD", 1, [] { return static_cast<U32>(C().bSMXRightPaneDepthShading); }, 1, false},
      {"SABI", 12, [] { return C().u32BTBHMinRange; }, 12, true},
      {"SAVC", 2, [] { return C().u32BTVegColorPalette; }, 2, true},
      {"SCDC", 6, [] { return C().u32SFDepthColors; }, 6, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const char id[5] = {r.id[0], r.id[1], r.id[2], r.id[3], '\0'};
    H_DATABASE_bUpdateValueU32(T_NAV_fcid(id), r.value, 2);
    T_NAV_vDrainMailbox();
    EXPECT_EQ(r.read(), r.expected);
    EXPECT_EQ(T_NAV_NEWDATA_bTakeSettingUpdated() != FALSE, r.flag);
  }
  s32("SACG", -20);
  EXPECT_EQ(C().s32BTGain, -20);
  EXPECT_TRUE(T_NAV_NEWDATA_bTakeSettingUpdated());
  f32("SCHD", 4.5f);
  EXPECT_EQ(C().fSFDepthHighlight, 4.5f);
  EXPECT_TRUE(T_NAV_NEWDATA_bTakeSettingUpdated());
  // Items the task takes no action on leave the flag alone.
  u32("SACS", 1);
  u32("SCOC", 3);
  EXPECT_FALSE(T_NAV_NEWDATA_bTakeSettingUpdated());
}

// The live chart's depth range in metres: each write comes back as a notice and moves the other
// end, until the two are at least 3 m apart and within 0..500 m.
TEST_F(NavNewData, DepthRangeKeepsThreeMetresBetweenMinimumAndMaximum) {
  struct Case {
    const char* first;
    float a;
    const char* second;
    float b;
    float min, max;
  };
  const Case cases[] = {
      {"SACX", 499, "SACN", 498, 497, 500},
      {"SACX", 497, "SACN", 496, 496, 499},
      {"SACN", 1, "SACX", 2, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    NAV_TASK_DOUBLES_vFresh(3);
    u32("YUDP", U_METRES);
    f32("SACN", 10.0f);
    f32("SACX", 40.0f);
    const char a[5] = {c.first[0], c.first[1], c.first[2], c.first[3], '\0'};
    const char b[5] = {c.second[0], c.second[1], c.second[2], c.second[3], '\0'};
    H_DATABASE_bUpdateValueFloat(T_NAV_fcid(a), c.a, 2);
    T_NAV_vDrainMailbox();
    H_DATABASE_bUpdateValueFloat(T_NAV_fcid(b), c.b, 2);
    T_NAV_vDrainMailbox();
    EXPECT_FLOAT_EQ(s_f("SACN"), c.min);
    EXPECT_FLOAT_EQ(s_f("SACX"), c.max);
    EXPECT_FLOAT_EQ(C().fSMXMinRange, c.min);
    EXPECT_FLOAT_EQ(C().fSMXMaxRange, c.max);
  }
}

// In feet the gap is 10 ft and the maximum never passes 1500 ft.
TEST_F(NavNewData, DepthRangeInFeetUsesATenFootGapUnderA1500FootCeiling) {
  u32("YUDP", U_FEET);
  f32("SACN", static_cast<float>(20 * FOOT));
  f32("SACX", static_cast<float>(100 * FOOT));
  f32("SACN", static_cast<float>(95 * FOOT));
  EXPECT_NEAR(s_f("SACX"), 105 * FOOT, 1e-4);
  f32("SACN", static_cast<float>(1495 * FOOT));
  EXPECT_NEAR(s_f("SACX"), 1500 * FOOT, 1e-4);
  EXPECT_NEAR(s_f("SACN"), 1490 * FOOT, 1e-4);  // the ceiling's own rule moved the minimum back
  f32("SACX", static_cast<float>(5 * FOOT));
  EXPECT_NEAR(s_f("SACN"), 0.0, 1e-6);
  EXPECT_NEAR(s_f("SACX"), 10 * FOOT, 1e-4);
}

// The interval is looked up in the table of the depth unit in force when the index changes;
// a unit change rebuilds the live chart's interval menu, which takes the main pane's interval
// again from its index in the new unit (the right pane's and the lake chart's stay until their
// index changes). An index past the table is not followed.
TEST_F(NavNewData, ContourIntervalsFollowTheIndexInTheUnitOfTheirTime) {
  u32("YUDP", U_METRES);
  u32("SACI", 4);
  EXPECT_FLOAT_EQ(C().fSMXContourIntervalValue, 3.0f);
  EXPECT_TRUE(T_NAV_NEWDATA_bTakeSettingUpdated());
  u32("YUDP", U_FEET);
  EXPECT_NEAR(C().fSMXContourIntervalValue, 10 * FOOT, 1e-5);
  notice("SACI", 4);
  EXPECT_NEAR(C().fSMXContourIntervalValue, 10 * FOOT, 1e-5);
  // Feet: 8 choices, the last 60 ft; index 8 is past the list and keeps the interval.
  u32("SARI", 7);
  EXPECT_NEAR(C().fSMXRightPaneContourIntervalValue, 60 * FOOT, 1e-5);
  u32("SARI", 8);
  EXPECT_NEAR(C().fSMXRightPaneContourIntervalValue, 60 * FOOT, 1e-5);
  u32("SARI", 6);
  EXPECT_NEAR(C().fSMXRightPaneContourIntervalValue, 30 * FOOT, 1e-5);
  u32("SCCI", 13);
  EXPECT_NEAR(C().fSFContourIntervalValue, 60 * FOOT, 1e-5);
  T_NAV_NEWDATA_bTakeSettingUpdated();
  u32("SCCI", 14);
  EXPECT_NEAR(C().fSFContourIntervalValue, 60 * FOOT, 1e-5);
  u32("YUDP", U_FATHOMS);
  u32("SARI", 0);
  EXPECT_NEAR(C().fSMXRightPaneContourIntervalValue, 0.2 * 6 * FOOT, 1e-5);
  EXPECT_FALSE(T_NAV_NEWDATA_bTakeSettingUpdated());  // the right pane and the lake chart: no flag
}

// The navigation views: the full chart views whatever pane is named, the chart panes of the
// split views, and -3 for the current view and pane.
TEST_F(NavNewData, NavigationViewsAreTheChartPanesOfTheViewTable) {
  struct Case {
    S32 view, split;
    bool mine;
  };
  const Case cases[] = {
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},   {CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true},
      {CHART_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true}, {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},
      {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true},
      {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, false},
      {CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true},
      {CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, false},
      {50, SPLIT_LEFT_WINDOW, true},  {50, SPLIT_RIGHT_WINDOW, false}, {57, SPLIT_LEFT_WINDOW, true},
      {78, SPLIT_RIGHT_WINDOW, true}, {1, SPLIT_FULL_WINDOW, false},   {0, SPLIT_FULL_WINDOW, false},
      {-1, SPLIT_FULL_WINDOW, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_NAV_bIsMyView(c.view, c.split) != FALSE, c.mine) << c.view << " " << c.split;
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, 2);
  EXPECT_TRUE(T_NAV_bIsMyView(UNKNOWN_SPLIT, UNKNOWN_SPLIT));
  EXPECT_FALSE(T_NAV_bIsMyView(UNKNOWN_SPLIT, SPLIT_LEFT_WINDOW));
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_LEFT_WINDOW, 2);
  EXPECT_FALSE(T_NAV_bIsMyView(UNKNOWN_SPLIT, UNKNOWN_SPLIT));
  EXPECT_TRUE(T_NAV_bIsMyView(CHART_VIEW_PRIORITY, UNKNOWN_SPLIT));
}

// Onto a navigation view the zoom keys (on change), INFO (on key down) and the cursor (on change,
// repeating) are taken once; off it the four are given back; a pane change inside a split view
// follows the pane. Every view change drops the active cursor and starts the chart panes
// without zoom, slide or offset.
TEST_F(NavNewData, ViewChangesTakeAndGiveBackTheNavigationKeysOnce) {
  const std::vector<std::string> take = {"keys 16 96 3", "keys 16 512 2", "keys 16 16 3"};
  const auto keyCalls = [] {
    std::vector<std::string> out;
    for (const std::string& c : g_navTask.calls)
      if (c.rfind("keys 16 ", 0) == 0 || c.rfind("unkeys 16 ", 0) == 0) out.push_back(c);
    g_navTask.calls.clear();
    return out;
  };
  s32("CVAS", SPLIT_FULL_WINDOW);
  keyCalls();
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  for (const char* pc : {"KZMC", "KZLC", "KTMC", "KTLC", "OMCC", "OLCC"}) H_DATABASE_bUpdateValueS32(T_NAV_fcid(pc), 5, 2);
  H_DATABASE_bUpdateValueFloat(FCID("KSMC"), 2.5f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("OMLC"), 7.0f, 2);
  s32("CVEW", CHART_VIEW_PRIORITY);
  std::vector<std::string> k = keyCalls();
  // The cursor's EXIT key goes back with the cursor.
  EXPECT_EQ(k, (std::vector<std::string>{take[0], take[1], take[2], "unkeys 16 8"}));
  EXPECT_TRUE(C().bKeysRegistered);
  BOOLEAN b = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
  for (const char* pc : {"KZMC", "KZLC", "KTMC", "KTLC", "OMCC", "OLCC"}) {
    const char id[5] = {pc[0], pc[1], pc[2], pc[3], '\0'};
    EXPECT_EQ(s_s(id), 0) << pc;
  }
  EXPECT_EQ(s_f("KSMC"), 0.0f);
  EXPECT_EQ(s_f("OMLC"), -380.0f);
  // Another navigation view: the keys are held already.
  s32("CVEW", CHART_ICE_VIEW_PRIORITY);
  EXPECT_EQ(keyCalls(), std::vector<std::string>{"unkeys 16 8"});
  // Chart + 2D: the chart is the right pane only.
  s32("CVAS", SPLIT_LEFT_WINDOW);
  s32("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(keyCalls(), (std::vector<std::string>{"unkeys 16 8", "unkeys 16 624", "unkeys 16 8"}));
  EXPECT_FALSE(C().bKeysRegistered);
  s32("CVAS", SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(keyCalls(), (std::vector<std::string>{take[0], take[1], take[2], "unkeys 16 8"}));
  // A sonar view.
  s32("CVEW", 1);
  EXPECT_EQ(keyCalls(), (std::vector<std::string>{"unkeys 16 624", "unkeys 16 8"}));
  s32("CVEW", 2);
  EXPECT_EQ(keyCalls(), std::vector<std::string>{"unkeys 16 8"});
}

// The pilot-book opener's own view change keeps the cursor: its pane change and its view change
// leave "ICAC", and the view change clears the flag, so the next one drops the cursor again.
TEST_F(NavNewData, ThePilotBookOpenerKeepsTheCursorOverItsOwnViewChange) {
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  T_NAV_vSetOpenPilotBook(TRUE);
  s32("CVAS", 3);
  EXPECT_TRUE(s_bOpenPilotBook);
  s32("CVEW", 50);
  EXPECT_FALSE(s_bOpenPilotBook);
  BOOLEAN b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  EXPECT_EQ(g_navTask.count("unkeys 16 8"), 0u);
  s32("CVEW", CHART_VIEW_PRIORITY);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
}

// The cursor's first repeat: mode 1 with a menu open, 3 without.
TEST_F(NavNewData, AnOpenMenuSetsTheCursorKeyMode) {
  u32("CMNU", 10);
  EXPECT_EQ(H_KEYBOARD_u32CursorKeyMode(), 1u);
  u32("CMNU", 0);
  EXPECT_EQ(H_KEYBOARD_u32CursorKeyMode(), 3u);
  u32("CMNU", 2);
  EXPECT_EQ(H_KEYBOARD_u32CursorKeyMode(), 1u);
  EXPECT_EQ(C().u32CurrentMenu, 2u);
}

// A drift distance takes the boat as its reference with a fix; without one it says so and leaves
// the reference.
TEST_F(NavNewData, DriftDistanceTakesTheBoatAsReferenceOnlyWithAFix) {
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4048494, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -9345639, 2);
  f32("CNDA", 100.0f);
  EXPECT_EQ(s_s("IDLT"), 4048494);
  EXPECT_EQ(s_s("IDLN"), -9345639);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Alarms().empty());
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  f32("CNDA", 200.0f);
  EXPECT_EQ(s_s("IDLT"), 4048494);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms(), std::vector<std::string>{"+31 GPS Fix required for this operation"});
}

// Playback empties the current track once on entering (also when the state is written again)
// and stops any navigation's fix; leaving it rebuilds the track from its journal, once.
TEST_F(NavNewData, PlaybackEmptiesTheCurrentTrackOnceAndLeavingItRebuildsIt) {
  TRACK* t = T_NAV_pGetCurrentTrackPtr();
  const auto addPoints = [t] {
    for (S32 i = 0; i < 3; ++i) U_NAV_vAddTrackPoint(t, POINT{-9345639 + 40 * i, 4048494 + 40 * i}, 0, FALSE);
  };
  addPoints();
  ASSERT_GT(t->sHeader.u16Count, 0);
  notice("CCST", STATE_PLAYBACK);
  EXPECT_EQ(t->sHeader.u16Count, 0);
  U32 fix = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("IPFI"), &fix, nullptr, nullptr));
  EXPECT_EQ(fix, 2u);
  addPoints();
  const U16 n = t->sHeader.u16Count;
  notice("CCST", STATE_PLAYBACK);
  EXPECT_EQ(t->sHeader.u16Count, n);
  // Back to the normal run: the points added during playback are not in the (empty) journal.
  notice("CCST", STATE_NORMAL_RUN);
  EXPECT_EQ(t->sHeader.u16Count, 0);
  addPoints();
  notice("CCST", STATE_NORMAL_RUN);
  EXPECT_EQ(t->sHeader.u16Count, n);
}

// A chart-select reload ("CSLR" TRUE): the slots with cards of unknown type are scanned, the
// chart-select cards typed 3, the request cleared and the chart told to reload ("CLMR"); the
// base layer's grouping follows the chosen base layer. A later reload first closes the
// chart-select overlay the set-up may have opened. Without typed cards the layer choices go
// back to their start.
TEST_F(NavNewData, AChartSelectReloadTypesTheCardsAndClearsTheRequest) {
  TEST_vChartSetupStart();
  U_CHART_GENERIC_vResetLayerLists();
  NAV_TASK_DOUBLES_vFresh(3);
  H_DATABASE_bUpdateValueU32(FCID("CLMB"), 2, 2);
  H_DATABASE_bUpdateValueS32(FCID("CLMO"), 1, 2);
  s32("CSL0", -1);
  s32("CSL1", -1);
  u32("CSLR", 1);
  EXPECT_EQ(s_s("CSLR"), 0);
  EXPECT_EQ(s_s("CLMR"), 1);
  EXPECT_EQ(s_s("CLMB"), 0);
  EXPECT_EQ(s_s("CLMO"), -1);
  EXPECT_EQ(U_CHART_GENERIC_pLayerList()->u32NumRecords, 0u);
  // The set-up ran: the request's clearing comes back and closes its overlay.
  EXPECT_EQ(g_navTask.count("unkeys 76 65534"), 1u);

  const std::string c0 = TEST_ChartCardInsert(0, "nav-select0"), c1 = TEST_ChartCardInsert(1, "nav-select1");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  T_NAV_vDrainMailbox();
  H_DATABASE_bUpdateValueU32(FCID("CLMR"), 0, 2);
  u32("CSLR", 1);
  EXPECT_EQ(s_s("CSL0"), 3);
  EXPECT_EQ(s_s("CSL1"), 3);
  EXPECT_EQ(s_s("CSLR"), 0);
  EXPECT_EQ(s_s("CLMR"), 1);
  EXPECT_EQ(U_CHART_GENERIC_pLayerList()->u32NumRecords, 5u);
  H_DATABASE_bUpdateValueU32(FCID("CLMB"), 4, 2);
  g_navTask.calls.clear();
  u32("CSLR", 1);
  EXPECT_EQ(g_navTask.count("unkeys 76 65534"), 2u);  // the request and its clearing
  EXPECT_EQ(g_navTask.count("unlayer 288"), 2u);
  EXPECT_EQ(static_cast<U32>(s_s("CLGB")), U_CHART_GENERIC_u32GetGroupingFromIndex(4));
  EXPECT_EQ(s_s("CLMB"), 4);

  U_CHART_GENERIC_vResetLayerLists();
  TEST_ChartCardRemove(0);
  TEST_ChartCardRemove(1);
  TEST_vChartSetupEnd();
}

// The premium charts' aerial overlay: with the charts present the "Rederudi" tab, its three
// selectors and the two bird's-eye "Exaggeration" sliders; "Overlay Transparency" in the 17 chart
// views only while an overlay is also chosen; without the charts all of it goes.
TEST_F(NavNewData, PremiumChartsShowTheAerialTabAndTheTransparencyOnlyWithAnOverlay) {
  NAV_TASK_DOUBLES_vWatchMenus();
  const auto count = [](const std::vector<std::string>& m, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& e : m) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  u32("SPCO", 0);
  NAV_TASK_DOUBLES_Menus();
  H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), TRUE, 2);
  T_NAV_vDrainMailbox();
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(g_navTask.count("tab 7 icon"), 1u) << "the tab strip shows the Rederudi tab with an icon";
  EXPECT_EQ(count(m, "menu+ Chart Aerial Overlay"), 1u);
  EXPECT_EQ(count(m, "menu+ Rederudi 3D"), 1u);
  EXPECT_EQ(count(m, "menu+ 3D Aerial Overlay"), 1u);
  EXPECT_EQ(count(m, "hot+ Exaggeration 44 1"), 1u);
  EXPECT_EQ(count(m, "hot+ Exaggeration 47 2"), 1u);
  EXPECT_EQ(count(m, "hot+ Overlay Transparency"), 0u);
  EXPECT_EQ(count(m, "hot- Overlay Transparency"), 17u);
  u32("SPCO", 2);
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "hot+ Overlay Transparency"), 17u);
  EXPECT_EQ(count(m, "hot+ Overlay Transparency 40 1"), 1u);
  EXPECT_EQ(count(m, "hot+ Overlay Transparency 44 "), 0u);  // not in the bird's-eye view
  H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), FALSE, 2);
  T_NAV_vDrainMailbox();
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "hot- Overlay Transparency"), 17u);
  EXPECT_EQ(count(m, "menu- Chart Aerial Overlay"), 1u);
  EXPECT_EQ(count(m, "menu- 3D Aerial Overlay"), 1u);
  EXPECT_EQ(count(m, "hot- Exaggeration"), 2u);
  // An overlay chosen without the charts registers nothing.
  u32("SPCO", 1);
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "hot+"), 0u);
}

// The Chart tab follows the chart source: the vendor's charts bring their four items, the shared
// items, "Spot Soundings" and "Chart Declutter" in the 17 chart views; the base map then takes
// the seven items and every "Chart Declutter" away and brings "Spot Soundings", "Text Size"
// and "Symbol Size".
TEST_F(NavNewData, TheChartTabFollowsTheChartSource) {
  NAV_TASK_DOUBLES_vWatchMenus();
  const auto count = [](const std::vector<std::string>& m, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& e : m) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  U_CHART_GENERIC_vSetChartSourceVendor();
  T_NAV_vUpdateChartMenu();
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  for (const char* item : {"3D View Outline", "Map Datum", "Easy View Text", "Map Borders", "Shaded Depth",
                           "Navaids on Bird's Eye View", "Lat/Lon Grid", "Spot Soundings"})
    EXPECT_EQ(count(m, std::string("menu+ ") + item), 1u) << item;
  EXPECT_EQ(count(m, "hot+ Chart Declutter"), 17u);
  EXPECT_EQ(count(m, "hot+ Chart Declutter 44 "), 0u);
  EXPECT_EQ(count(m, "hot+ Chart Declutter 47 2"), 0u);
  EXPECT_EQ(count(m, "hot+ Chart Declutter 47 3"), 1u);
  // Nothing registered before: nothing removed but the detail level, which is always renewed.
  EXPECT_EQ(count(m, "menu- "), count(m, "menu- Chart Detail Level"));
  EXPECT_EQ(count(m, "menu+ Text Size"), 0u);

  U_CHART_GENERIC_vResetForTest();  // back to the built-in base map
  T_NAV_vUpdateChartMenu();
  m = NAV_TASK_DOUBLES_Menus();
  for (const char* item : {"3D View Outline", "Map Datum", "Easy View Text", "Map Borders", "Shaded Depth",
                           "Navaids on Bird's Eye View", "Lat/Lon Grid"})
    EXPECT_EQ(count(m, std::string("menu- ") + item), 1u) << item;
  EXPECT_EQ(count(m, "hot- Chart Declutter"), 17u);
  EXPECT_EQ(count(m, "hot+"), 0u);
  EXPECT_EQ(count(m, "menu+ Spot Soundings"), 1u);
  EXPECT_EQ(count(m, "menu+ Text Size"), 1u);
  EXPECT_EQ(count(m, "menu+ Symbol Size"), 1u);
  EXPECT_EQ(count(m, "menu+ Map Datum"), 0u);
}

// Card types: a blank charting card in either slot offers "Shoreline Reference" under
// "Soundmesh Options"; any type change brings the Chart tab up to the chart source.
TEST_F(NavNewData, ABlankChartingCardOffersTheShorelineReference) {
  NAV_TASK_DOUBLES_vWatchMenus();
  const auto count = [](const std::vector<std::string>& m, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& e : m) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  U_CHART_GENERIC_vSetChartSourceVendor();
  s32("CSL1", 2);
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "menu+ Shoreline Reference"), 1u);
  EXPECT_EQ(count(m, "menu+ Map Datum"), 1u);
  s32("CSL0", 0);
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "menu+ Shoreline Reference"), 1u);  // slot 1 still holds it
  s32("CSL1", 3);
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "menu+ Shoreline Reference"), 0u);
  EXPECT_EQ(count(m, "menu- Shoreline Reference"), 1u);
  U_CHART_GENERIC_vResetForTest();
}

// "Base/Overlay Reset" is offered once a base layer is chosen, never for a negative choice; the
// action forgets the choices of both panes, reloads the charts and takes itself away.
TEST_F(NavNewData, BaseOverlayResetIsOfferedForAChosenBaseLayer) {
  TEST_vChartSetupStart();
  NAV_TASK_DOUBLES_vFresh(3);
  NAV_TASK_DOUBLES_vWatchMenus();
  s32("SCB1", -1);
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_TRUE(m.empty());
  s32("SCB1", 2);
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), std::vector<std::string>{"menu+ Base/Overlay Reset"});
  for (const char* pc : {"SCB2", "SCO1", "SCO2", "SO1R", "SO2R"}) H_DATABASE_bUpdateValueS32(T_NAV_fcid(pc), 3, 2);
  T_NAV_vResetBaseOverlaySelections();
  T_NAV_vDrainMailbox();
  for (const char* pc : {"SCB1", "SCB2", "SCO1", "SCO2", "SO1R", "SO2R"}) {
    S32 n = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(T_NAV_fcid(pc), &n, nullptr, nullptr)) << pc;
    EXPECT_EQ(n, -1) << pc;
  }
  void* p = reinterpret_cast<void*>(1);
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("SCB3"), &p, nullptr, nullptr));
  EXPECT_EQ(p, nullptr);
  // The charts were reloaded (the reload registers the map source item) and the action went.
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{"menu+ Map Source", "menu- Base/Overlay Reset"}));
  TEST_vChartSetupEnd();
}

// The Go To key's contour pick chooses its trace mode from its own copies of what the live
// chart shows: they follow the settings.
TEST_F(NavNewData, TheContourPickSeesWhatTheLiveChartShows) {
  u32("YUDP", U_METRES);
  u32("SACH", TRUE);
  u32("SACT", 30);
  u32("SABL", TRUE);
  u32("SABT", 2);
  u32("SAVL", 40);
  u32("SAHL", 100);
  u32("SAVI", 12);
  u32("SABI", 7);
  u32("SACD", TRUE);
  u32("SACI", 4);
  EXPECT_TRUE(s_bShowSMXData);
  EXPECT_EQ(s_u32SMXTransparency, 70u);
  EXPECT_TRUE(s_bBottomLayer);
  EXPECT_EQ(s_u32BTType, 2u);
  EXPECT_EQ(s_u32BTVegTransparency, 60u);
  EXPECT_EQ(s_u32BTBHTransparency, 0u);
  EXPECT_EQ(s_s32BTDisplayMinRange, 12);
  EXPECT_TRUE(s_bSMXDepthShading);
  EXPECT_FLOAT_EQ(s_fSMXContourIntervalValue, 3.0f);
  u32("SABT", 1);
  EXPECT_EQ(s_u32BTType, 1u);
  EXPECT_EQ(s_s32BTDisplayMinRange, 7);
  u32("SACH", FALSE);
  u32("SABL", FALSE);
  EXPECT_FALSE(s_bShowSMXData);
  EXPECT_FALSE(s_bBottomLayer);
}

// The lake-chart library's text unit answered through the area's table; the combination views
// read back from the view task's mailbox, the menus from the menu task's.
std::vector<std::string> s_units;
void s_vUnit(U32 unit) { s_units.push_back("unit " + std::to_string(unit)); }

class NavNewDataNeighbours : public NavNewData {
 protected:
  void SetUp() override {
    NavNewData::SetUp();
    NAV_SEAMS part{};
    part.ClSetUnitType = s_vUnit;
    TEST_NAV_vAddSeams(part);
    s_units.clear();
    T_NAV_OVERLAY_VIEWS_vResetForTest();
    H_DATABASE_bUpdateValueU32(FCID("TVUE"), M_VIEW, 2);
    NAV_TASK_DOUBLES_Views();
  }
  void TearDown() override {
    TEST_NAV_vResetSeams();
    T_NAV_OVERLAY_VIEWS_vResetForTest();
    NAV_TASK_DOUBLES_Views();
    g_navTask.menuDetail = false;
    T_NAV_GROUP_vResetState();
  }
  static size_t count(const std::vector<std::string>& m, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& e : m) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
};

// The depth unit tells the lake-chart library its text unit (0 feet, 1 metres, 2 fathoms) and
// renews the live chart's contour-interval menu with the unit's choices (8 in feet, else 9).
TEST_F(NavNewDataNeighbours, TheDepthUnitReachesTheLakeChartTextsAndTheIntervalMenu) {
  NAV_TASK_DOUBLES_vWatchMenus();
  g_navTask.menuDetail = true;
  struct Case {
    U32 unit;
    const char* text;
    const char* choices;
  };
  const Case cases[] = {{U_FEET, "unit 0", "N8"}, {U_FATHOMS, "unit 2", "N9"}, {U_METRES, "unit 1", "N9"},
                        {99, "unit 1", "N9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    s_units.clear();
    u32("YUDP", c.unit);
    EXPECT_EQ(s_units, std::vector<std::string>{c.text});
    EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{
                                            "menu- Contour Intervals",
                                            std::string("menu+ Soundmesh Options/Contour Intervals L1 ") + c.choices}));
  }
}

// The views and layers registered with the view task, kept up to date from its mailbox: a view
// counts from its first pane's registration to its first pane's removal.
std::set<int> s_registered;
const std::set<int>& s_views(void) {
  for (const std::string& v : NAV_TASK_DOUBLES_Views()) {
    const int n = std::stoi(v.substr(1));
    if (v[0] == '+')
      s_registered.insert(n);
    else
      s_registered.erase(n);
  }
  return s_registered;
}

// Each sonar source's transducer item switches its combination views; sonar on enables the
// sources with a transducer, sonar off none; the 360 views need a 360 bit in the ping masks
// (the local mask only while the sonar is on) and a 360 transducer. Transducer 3 (2D) has
// chart + 2D (52) alone, which takes the place of 77; 7 (side-looking slot) is of no imaging
// type, so neither it nor the empty down-looking slot brings a view; the 360 transducer brings
// the sweep view (56) and its readout layer (228).
TEST_F(NavNewDataNeighbours, SonarSourcesSwitchTheirCombinationViews) {
  s_registered.clear();
  // These items are subscribed at GPS detection: their notices are handed over directly.
  notice("YST1", 3);
  EXPECT_EQ(NAV_TASK_DOUBLES_Views(), (std::vector<std::string>{"+52 2 2d SVCO SZCO", "+52 3 chart SVCO SZCO",
                                                                "-77 2", "-77 3"}));
  notice("YST2", 0);
  EXPECT_EQ(NAV_TASK_DOUBLES_Views(), std::vector<std::string>{});
  notice("YST4", 5);
  EXPECT_EQ(NAV_TASK_DOUBLES_Views(), (std::vector<std::string>{"+56 2 chart SVP3 SZPC", "+56 3 ppi SVP3 SZPC",
                                                                "+228 on 56 info"}));
  s_registered = {52, 56, 228};
  const U32 bit360 = S_TRANSDUCER_u32GetElementBit(0xFFFFFFFFu, 3);
  ASSERT_NE(bit360, 0u);
  struct Case {
    U32 local, network;
    bool on;
    std::set<int> registered;  // after the sonar's switch
  };
  const Case cases[] = {
      {bit360, 0, true, {52, 56, 228}},
      {bit360, 0, false, {}},
      {0, bit360, false, {56, 228}},
      {0, 0, true, {52}},
  };
  H_DATABASE_bUpdateValueU32(FCID("YST3"), 7, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.network) + " " + std::to_string(c.on));
    notice("ELPM", c.local);
    notice("ENPM", c.network);
    notice("ISEN", c.on ? TRUE : FALSE);
    EXPECT_EQ(s_views(), c.registered);
  }
  // A side-looking transducer in the side-looking slot brings chart + side-looking (55) and
  // chart + 2D + side-looking (59) with the sonar on, and takes them away with it off.
  notice("YST3", 26);
  EXPECT_EQ(s_views(), (std::set<int>{52, 55, 59}));
  notice("ISEN", FALSE);
  EXPECT_EQ(s_views(), std::set<int>{});
}

// The chart selection ("SCSL") renews the bird's-eye layers and the Chart tab.
TEST_F(NavNewDataNeighbours, TheChartSelectionRenewsTheBirdsEyeLayersAndTheChartTab) {
  NAV_TASK_DOUBLES_vWatchMenus();
  U_CHART_GENERIC_vSetChartSourceVendor();
  u32("SCSL", 0);
  EXPECT_EQ(g_navTask.count("layer 44"), 2u);  // the refresh, and the Chart tab's own at the end
  const std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "menu+ Map Datum"), 1u);
  EXPECT_EQ(count(m, "hot+ Chart Declutter"), 17u);
  U_CHART_GENERIC_vResetForTest();
}

// The last saved route's "Route" hot menu and the travelled route's "Reverse" come once in the
// 19 navigation views; later changes register nothing; a negative route registers nothing.
// A new last waypoint builds its hot menu once and goes on to the data manager, which, open,
// brings its listing back with the waypoint highlighted.
TEST_F(NavNewDataNeighbours, RouteAndWaypointHotMenusAreBuiltOnce) {
  NAV_DOUBLES_vFreshStore(3);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  for (U32 slot : {4u, 5u}) {
    NAV_vWaypointFromBytes(navgen::Waypoint(NAV_KIND_SAVED, 0, 0, 5, static_cast<S32>(slot), 1,
                                            "W" + std::to_string(slot)).data(),
                           &T_NAV_TWR_pBank0()[slot]);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(slot)));
  }
  T_NAV_GROUP_vResetState();
  g_NavGroup.u16CurrentGroupID = root;
  g_NavGroup.InputState = STATE_OPTIONS_MENU;  // open, its options menu up
  const auto highlighted = [] {
    return g_NavGroup.u16HighlightIndex < g_NavGroup.u16ShowItemsCount
               ? g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex]
               : 0xFFFF;
  };
  NAV_TASK_DOUBLES_vWatchMenus();
  s32("CLRT", 2);
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "hot+ Route "), 19u);
  EXPECT_EQ(count(m, "hot+ Route 44 1"), 1u);
  s32("CLRT", 3);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());

  s32("CCRT", -1);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  s32("CCRT", 1);
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "hot+ Reverse "), 19u);
  s32("CCRT", 2);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());

  u32("CLWC", 4);
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(count(m, "hot+ Waypoint "), 17u);
  EXPECT_EQ(g_NavGroup.InputState, STATE_ITEM_LIST);
  EXPECT_EQ(highlighted(), 4);
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  u32("CLWC", 5);
  EXPECT_EQ(count(NAV_TASK_DOUBLES_Menus(), "hot+ Waypoint "), 0u);
  EXPECT_EQ(g_NavGroup.InputState, STATE_ITEM_LIST);
  EXPECT_EQ(highlighted(), 5);
  // The motor's navigation rebuilds the last-waypoint menu: removed (with the remote view's)
  // and registered again; the cursor waypoint is kept.
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), 9, 2);
  T_NAV_vDrainMailbox();
  NAV_TASK_DOUBLES_Menus();
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  T_NAV_vDrainMailbox();
  m = NAV_TASK_DOUBLES_Menus();
  // 18 for the last waypoint's menu, 2 for the cursor waypoint's item of the current view,
  // dropped and applied again.
  EXPECT_EQ(count(m, "hot- Waypoint "), 20u);
  EXPECT_EQ(count(m, "hot- Waypoint 68 "), 1u);
  EXPECT_EQ(count(m, "hot+ Waypoint "), 17u);
  EXPECT_EQ(s_s("ICWP"), 9);
}

}  // namespace
