// Which views and panes carry the navigation chart, and the chart + sonar combination views that
// follow the transducer types. Registrations are read back from the view task's mailbox, the
// current view and pane from "CVEW" and "CVAS".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "support/log_capture.h"
#include "support/nav_task_doubles.h"

namespace {

// Stores the current view and pane that the predicates fall back on when a caller passes
// UNKNOWN_VIEW and UNKNOWN_SPLIT, so a check must set them before it asks.
void s_vCurrent(S32 view, S32 pane) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), pane, 2);
}

// Per view: what a pane-taking predicate answers. 'A' any pane, 'R' right only, 'L' left only,
// '-' none. Written from the table of the predicates.
struct PredicateRow {
  S32 view;
  char mine, cursor, main, birdsCursor, plusLeft;
  // Two flags are needed because views 56, 58, 59 and 61 count as chart views only by the current
  // pane, while 46 or 52 count in every pane.
  bool chart;      // chart view whatever the pane
  bool chartLeft;  // chart view only while the current pane is the left one
  bool birds, plus;
};
// Views 20 and 41 carry no navigation at all; they are here to prove that every predicate also
// answers no.
const PredicateRow kRows[] = {
    // view  IsMy cur main bird left chart chartL birds plus
    {40, 'A', 'A', 'A', '-', '-', true, false, false, false},
    {44, 'A', '-', '-', 'A', '-', false, false, true, false},
    {46, 'A', 'A', 'R', '-', 'L', true, false, false, true},
    {47, 'A', 'R', 'R', 'L', '-', true, false, true, false},
    {50, 'L', 'L', 'L', '-', '-', true, false, false, false},
    {52, 'R', 'R', 'R', '-', '-', true, false, false, false},
    {53, 'R', 'R', 'R', '-', '-', true, false, false, false},
    {55, 'R', 'R', 'R', '-', '-', true, false, false, false},
    {56, 'L', 'L', '-', '-', 'L', false, true, false, true},
    {57, 'L', 'L', 'L', '-', '-', true, false, false, false},
    {58, 'L', 'L', '-', '-', 'L', false, true, false, true},
    {59, 'L', 'L', '-', '-', 'L', false, true, false, true},
    {61, 'L', 'L', '-', '-', 'L', false, true, false, true},
    {75, 'A', 'A', 'A', '-', '-', true, false, false, false},
    {77, 'R', 'R', 'R', '-', '-', true, false, false, false},
    {78, 'A', 'A', 'R', '-', 'L', true, false, false, true},
    {20, '-', '-', '-', '-', '-', false, false, false, false},
    {41, '-', '-', '-', '-', '-', false, false, false, false},
};

// The full window satisfies only 'A'. For example 'R' with the full or left pane gives false, and
// '-' matches no branch, so it is false for every pane.
bool s_bExpect(char c, S32 pane) {
  return c == 'A' || (c == 'R' && pane == SPLIT_RIGHT_WINDOW) || (c == 'L' && pane == SPLIT_LEFT_WINDOW);
}

TEST(NavOverlayViews, PredicatesFollowTheTableInEveryPaneAndForTheCurrentOne) {
  NAV_TASK_DOUBLES_vFresh(3);
  for (const PredicateRow& r : kRows) {
    for (S32 pane : {SPLIT_FULL_WINDOW, SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
      s_vCurrent(r.view, pane);
      // Each row and pane is asked twice, once by name and once with both arguments unknown. The
      // expected answer is the same, because the named view and pane were just made the current
      // ones.
      for (S32 v : {r.view, static_cast<S32>(UNKNOWN_VIEW)}) {
        const S32 p = v == r.view ? pane : static_cast<S32>(UNKNOWN_SPLIT);
        const std::string at = std::to_string(r.view) + "/" + std::to_string(pane) + (v < 0 ? " current" : "");
        EXPECT_EQ(T_NAV_bIsMyView(v, p) != FALSE, s_bExpect(r.mine, pane)) << at;
        EXPECT_EQ(T_NAV_bIsMyChartCursorView(v, p) != FALSE, s_bExpect(r.cursor, pane)) << at;
        EXPECT_EQ(T_NAV_bIsMyChartMainView(v, p) != FALSE, s_bExpect(r.main, pane)) << at;
        EXPECT_EQ(T_NAV_bIsMyBirdsEyeCursorView(v, p) != FALSE, s_bExpect(r.birdsCursor, pane)) << at;
        EXPECT_EQ(T_NAV_bIsMyChartPlusChartLeftView(v, p) != FALSE, s_bExpect(r.plusLeft, pane)) << at;
        // For view 56 this expects true with the left pane and false with the full or right one;
        // for view 52 it expects true in all three.
        EXPECT_EQ(T_NAV_bIsMyChartView(static_cast<LAYER_ID>(v), static_cast<SPLIT_WINDOW_TYPE>(p)) != FALSE,
                  r.chart || (r.chartLeft && pane == SPLIT_LEFT_WINDOW))
            << at;
        // This predicate and the next take no pane, so their expectation stays the same through
        // all three panes of a row.
        EXPECT_EQ(T_NAV_bIsMyBirdsEyeView(static_cast<LAYER_ID>(v)) != FALSE, r.birds) << at;
        EXPECT_EQ(T_NAV_bIsMyChartPlusChartView(v) != FALSE, r.plus) << at;
      }
    }
  }
  // The chart-view question of 58 follows the current pane, not the pane the caller names.
  s_vCurrent(CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  // The loop above cannot show this, since there the named pane and the current pane are always
  // equal. Here they differ: the right pane is named, the left one is current, and the answer is
  // yes.
  EXPECT_TRUE(T_NAV_bIsMyChartView(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  s_vCurrent(CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_FALSE(T_NAV_bIsMyChartView(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  // Chart + bird's eye: the bird's-eye pane on the left, the chart cursor on the right.
  EXPECT_TRUE(T_NAV_bIsMyChartCursorView(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  // The current pane is still the right one, so a yes for the left pane shows that this predicate
  // goes by the pane passed in, unlike the chart-view question above.
  EXPECT_TRUE(T_NAV_bIsMyBirdsEyeCursorView(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
}

// The two tables, written out from the view list: 19 navigation panes, 17 chart panes.
TEST(NavOverlayViews, TheViewTablesListTheNavigationAndTheChartPanes) {
  // Each pair is view, then pane; 2 is the left pane and 3 the right, as views 56 and 52 show
  // against the predicate rows.
  const S32 nav[19][2] = {{40, 1}, {75, 1}, {44, 1}, {52, 3}, {77, 3}, {58, 2}, {59, 2}, {53, 3}, {55, 3}, {47, 2},
                          {47, 3}, {46, 3}, {46, 2}, {78, 3}, {78, 2}, {50, 2}, {57, 2}, {56, 2}, {61, 2}};
  // The same order as the navigation list without {44, 1} and {47, 2}, the two bird's-eye entries,
  // which leaves 17 of 19.
  const S32 chart[17][2] = {{40, 1}, {75, 1}, {52, 3}, {77, 3}, {58, 2}, {59, 2}, {53, 3}, {55, 3}, {47, 3},
                            {46, 3}, {46, 2}, {78, 3}, {78, 2}, {50, 2}, {57, 2}, {56, 2}, {61, 2}};
  // One index walks both arrays, so order counts: a view added to the table needs its row at the
  // same position here.
  for (U32 i = 0; i < NAV_VIEW_COUNT; i++) {
    EXPECT_EQ(s_aNavViews[i].eView, nav[i][0]) << i;
    EXPECT_EQ(s_aNavViews[i].eSplit, nav[i][1]) << i;
  }
  for (U32 i = 0; i < NAV_CHART_VIEW_COUNT; i++) {
    EXPECT_EQ(s_aChartViews[i].eView, chart[i][0]) << i;
    EXPECT_EQ(s_aChartViews[i].eSplit, chart[i][1]) << i;
  }
}

// Views() empties the mailbox as it reads, so each expectation covers only what was posted since
// the previous Views() call. Which views are registered is remembered outside the fixture, and the
// tests depend on that memory between calls.
class NavComboViews : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    T_NAV_OVERLAY_VIEWS_vResetForTest();
    H_DATABASE_bUpdateValueU32(FCID("TVUE"), M_VIEW, 2);
    // Run state 3 is the normal case here: a disable really removes views. Tests that need the
    // simulation behaviour overwrite it.
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
    // Throws away whatever the set-up itself posted, so that the first expectation of a test
    // starts from an empty mailbox.
    Views();
  }
  // The registration memory outlives the fixture object, so it is cleared here as well to keep it
  // from reaching a later test.
  void TearDown() override {
    T_NAV_OVERLAY_VIEWS_vResetForTest();
    Views();
  }
  // "+VIEW PANE DRAW CONTROL SPLIT" (a whole layer: "+LAYER on VIEW DRAW"), "-VIEW PANE".
  static std::vector<std::string> Views() { return NAV_TASK_DOUBLES_Views(); }
  // Keeps only the lines of the T_NAV_vEnableSonar functions and cuts the bracketed prefix, so
  // "[x]T_NAV_vEnableSonarSIDisplays: ..." becomes "T_NAV_vEnableSonarSIDisplays: ...". A trailing
  // newline is kept, which is why some expected texts end in one.
  static std::vector<std::string> Lines(LogCapture& log) {
    std::vector<std::string> out;
    for (const std::string& t : log.texts()) {
      const size_t at = t.find("]T_NAV_vEnableSonar");
      // The rfind with position 0 is a starts-with test. The match begins at the closing bracket,
      // so at + 1 is the first character of the function name.
      if (t.rfind("[", 0) == 0 && at != std::string::npos) out.push_back(t.substr(at + 1));
    }
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(NavComboViews, TwoDTransducerRegistersChartPlus2DAndTheImagingCombinationsItsTypeAllows) {
  {
    LogCapture log;
    T_NAV_vEnableSonar2DDisplays(TRUE, 15);
    // Type 15 brings 58 but not 59. Registering 52 also posts the removal of 77, although this
    // test never registered 77.
    EXPECT_EQ(Views(), (V{"+52 2 2d SVCO SZCO", "+52 3 chart SVCO SZCO", "-77 2", "-77 3", "+58 2 chart SVC1 SZC1",
                          "+58 3 di-split SVC1 SZC1"}));
    EXPECT_EQ(Lines(log), (V{"T_NAV_vEnableSonar2DDisplays: bEnable=[1], u32Transducer=[15], "
                             "s_bChartFlasherViewRegistered 0",
                             "T_NAV_vEnableSonar2DDisplays: register Chart/2D/DI view\n"}));
  }
  T_NAV_vEnableSonar2DDisplays(TRUE, 15);
  EXPECT_EQ(Views(), V{}) << "the same call twice registers nothing";
  // Type 34 allows both 59 and 58, but 58 is still registered from type 15, so only 59 is posted.
  // The last call of this test shows both.
  T_NAV_vEnableSonar2DDisplays(TRUE, 34);
  EXPECT_EQ(Views(), (V{"+59 2 chart SVC2 SZC2", "+59 3 si-split SVC2 SZC2"}));
  // Created only now so that it holds the lines of the disable and none from the two calls before
  // it.
  LogCapture log;
  T_NAV_vEnableSonar2DDisplays(FALSE, 0);
  EXPECT_EQ(Views(), (V{"-52 2", "-52 3", "-59 2", "-59 3", "-58 2", "-58 3"})) << "77 is not registered again";
  EXPECT_EQ(Lines(log), (V{"T_NAV_vEnableSonar2DDisplays: bEnable=[0], u32Transducer=[0], "
                           "s_bChartFlasherViewRegistered 0",
                           "T_NAV_vEnableSonar2DDisplays: unregister Chart/2D/SI view\n",
                           "T_NAV_vEnableSonar2DDisplays: unregister Chart/2D/DI view\n"}));
  // The disable cleared the registration memory, so the full set is posted again, this time with
  // 59 ahead of 58.
  T_NAV_vEnableSonar2DDisplays(TRUE, 34);
  EXPECT_EQ(Views(), (V{"+52 2 2d SVCO SZCO", "+52 3 chart SVCO SZCO", "-77 2", "-77 3", "+59 2 chart SVC2 SZC2",
                        "+59 3 si-split SVC2 SZC2", "+58 2 chart SVC1 SZC1", "+58 3 di-split SVC1 SZC1"}));
}

TEST_F(NavComboViews, ImagingDisablesKeepTheViewsInSimulationAndRemoveThemOutside) {
  // View 61 depends on these two slots, not just on the type passed in, so both must be set before
  // the enable.
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 26, 2);
  H_DATABASE_bUpdateValueU32(FCID("YST3"), 26, 2);
  T_NAV_vEnableSonarSIDisplays(TRUE, 26);
  EXPECT_EQ(Views(), (V{"+55 2 si SVCS SZCS", "+55 3 chart SVCS SZCS", "+59 2 chart SVC2 SZC2",
                        "+59 3 si-split SVC2 SZC2", "+61 2 chart SVC6 SZC4", "+61 3 sidi SVC6 SZC4"}));
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, 2);
  T_NAV_vEnableSonarSIDisplays(FALSE, 0);
  T_NAV_vEnableSonarDIDisplays(FALSE, 0);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, 2);
  T_NAV_vEnableSonarSIDisplays(FALSE, 0);
  H_DATABASE_vDeleteEntry(FCID("CCST"));
  T_NAV_vEnableSonarSIDisplays(FALSE, 0);
  // One read covers all four disables above, so a removal posted by any of them would show up
  // here.
  EXPECT_EQ(Views(), V{}) << "simulation, point of sale or no run state: 55, 59 and 61 stay";
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  LogCapture log;
  // The same call now removes all three views, which also proves that the ignored disables left
  // the registration memory intact.
  T_NAV_vEnableSonarSIDisplays(FALSE, 0);
  EXPECT_EQ(Views(), (V{"-55 2", "-55 3", "-59 2", "-59 3", "-61 2", "-61 3"}));
  EXPECT_EQ(Lines(log), (V{"T_NAV_vEnableSonarSIDisplays: unregister Chart/SI view\n",
                           "T_NAV_vEnableSonarSIDisplays: unregister Chart/2D/SI view\n",
                           "T_NAV_vEnableSonarSIDisplays: unregister Chart/SI/DI view\n"}));
  // Down-looking: 53 and 58 by type, 61 by the two slots; the disable removes 58, 53, 61.
  T_NAV_vEnableSonarDIDisplays(TRUE, 26);
  // View 61 comes back although the side-looking displays were just disabled, because both slots
  // still hold 26.
  EXPECT_EQ(Views(), (V{"+53 2 di SVCQ SZCD", "+53 3 chart SVCQ SZCD", "+58 2 chart SVC1 SZC1",
                        "+58 3 di-split SVC1 SZC1", "+61 2 chart SVC6 SZC4", "+61 3 sidi SVC6 SZC4"}));
  T_NAV_vEnableSonarDIDisplays(FALSE, 0);
  EXPECT_EQ(Views(), (V{"-58 2", "-58 3", "-53 2", "-53 3", "-61 2", "-61 3"}));
}

// With 61 registered and "YST2" outside the down-looking beam set, the side-looking enable
// removes 61 and registers it again in one call; the down-looking enable removes it for good.
TEST_F(NavComboViews, TheSideAndDownLookingPairDecidesViewSixtyOne) {
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 26, 2);
  H_DATABASE_bUpdateValueU32(FCID("YST3"), 26, 2);
  T_NAV_vEnableSonarSIDisplays(TRUE, 26);
  // Discards the registrations of 55, 59 and 61, which the previous test already checks.
  Views();
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 5, 2);
  {
    LogCapture log;
    T_NAV_vEnableSonarSIDisplays(TRUE, 26);
    // Views 55 and 59 are not posted, since they are already registered and type 26 still allows
    // them.
    EXPECT_EQ(Views(), (V{"-61 2", "-61 3", "+61 2 chart SVC6 SZC4", "+61 3 sidi SVC6 SZC4"}));
    EXPECT_EQ(Lines(log), (V{"T_NAV_vEnableSonarSIDisplays: unregister Chart/SI/DI view\n",
                             "T_NAV_vEnableSonarSIDisplays: register Chart/SI/DI view\n"}));
  }
  T_NAV_vEnableSonarDIDisplays(TRUE, 5);
  EXPECT_EQ(Views(), (V{"+53 2 di SVCQ SZCD", "+53 3 chart SVCQ SZCD", "+58 2 chart SVC1 SZC1",
                        "+58 3 di-split SVC1 SZC1", "-61 2", "-61 3"}));
  T_NAV_vEnableSonarDIDisplays(TRUE, 5);
  EXPECT_EQ(Views(), (V{"+61 2 chart SVC6 SZC4", "+61 3 sidi SVC6 SZC4"}))
      << "the next call finds 61 removed and both slots set";
  // A side-looking type that leaves the set takes 55, 59 and 61 with it.
  T_NAV_vEnableSonarSIDisplays(TRUE, 15);
  // The slots are unchanged, so 61 first goes through the same removal and return as above; only
  // then does type 15 take out 59 and 61. The net result is that 61 is gone, but the exact
  // sequence is compared.
  EXPECT_EQ(Views(), (V{"-55 2", "-55 3", "-61 2", "-61 3", "+61 2 chart SVC6 SZC4", "+61 3 sidi SVC6 SZC4",
                        "-59 2", "-59 3", "-61 2", "-61 3"}));
}

TEST_F(NavComboViews, SweepViewAndItsInfoLayerFollowTheRunState) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, 2);
  // With run state 4 the sweep view is registered even though the argument is FALSE, so the TRUE
  // that follows has nothing left to post.
  T_NAV_vEnableSonar360Displays(FALSE);
  EXPECT_EQ(Views(), (V{"+56 2 chart SVP3 SZPC", "+56 3 ppi SVP3 SZPC", "+228 on 56 info"}));
  T_NAV_vEnableSonar360Displays(TRUE);
  EXPECT_EQ(Views(), V{});
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  T_NAV_vEnableSonar360Displays(FALSE);
  // The info layer 228 lies on view 56, so it goes before the view's panes, the reverse of the
  // registration order.
  EXPECT_EQ(Views(), (V{"-228 1", "-56 2", "-56 3"}));
  T_NAV_vEnableSonar360Displays(FALSE);
  EXPECT_EQ(Views(), V{});
  T_NAV_vEnableSonar360Displays(TRUE);
  EXPECT_EQ(Views(), (V{"+56 2 chart SVP3 SZPC", "+56 3 ppi SVP3 SZPC", "+228 on 56 info"}));
}

}  // namespace
