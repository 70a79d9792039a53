// The data manager's item actions: which close the manager and which show the chart view, the
// motor's position hold by icon, route travel refused during man-overboard navigation, and
// "Set As Default" refused inside a route.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_actions.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_route.h"
#include "support/nav_group_doubles.h"

namespace {

class NavActions : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), 12, 2);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    g_navGroup.calls.clear();
  }
  void TearDown() override {
    // No fix and nothing navigated for the tests after.
    H_DATABASE_vDeleteEntry(FCID("ILON"));
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    T_NAV_vResetState();
  }
  U16 wp(const char* name, U8 icon) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = 5;
    w.pt = {1000, static_cast<S32>(1000 + std::strlen(name))};
    std::strncpy(w.sName, name, sizeof w.sName);
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, slot));
    return slot;
  }
  void highlight(U16 id) {
    T_NAV_GROUP_bEnterDirectory(g_NavGroup.u16CurrentGroupID, id);
    ASSERT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], id);
  }
  static U32 view() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("CVEW"), &v, nullptr, nullptr);
    return v;
  }
  static bool open() { return g_NavGroup.InputState != STATE_SLEEP; }
  U16 root = 0xFFFF;
};

TEST_F(NavActions, GoToKeepsTheViewCursorToShowsTheChart) {
  const U16 a = wp("A", 3), b = wp("B", 4);
  // A boat with a fix and nothing navigated: GO TO makes the route from the boat to A.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 900, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 900, 2);
  T_NAV_vResetState();
  ASSERT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  highlight(a);
  T_NAV_GROUP_vWaypointGoTo(0);
  ASSERT_EQ(T_NAV_pCurrentRoute()->nCount, 2u) << "navigating to A";
  EXPECT_EQ(T_NAV_pCurrentRoute()->anWaypoint[1], a);
  EXPECT_FALSE(open());
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_EQ(view(), 12u) << "the view stays";
  T_NAV_GROUP_vSetup();
  highlight(b);
  T_NAV_GROUP_vWaypointCursorTo(0);
  EXPECT_FALSE(open());
  EXPECT_EQ(view(), 40u) << "the full chart view";
}

TEST_F(NavActions, KeepfixHoldsPositionOnlyAtTheHoldIcon) {
  struct Case {
    U8 icon;
    const char* expect;
  } cases[] = {{71, " 1"}, {3, " 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    T_NAV_GROUP_vSetup();
    const U16 w = wp(c.icon == 71 ? "Hold" : "Go", c.icon);
    highlight(w);
    g_navGroup.calls.clear();
    T_NAV_GROUP_vWaypointKeepfix(0);
    EXPECT_TRUE(g_navGroup.has("motor goto " + std::to_string(w) + c.expect));
    EXPECT_FALSE(open());
  }
}

TEST_F(NavActions, TravelDuringManOverboardChangesNothing) {
  const U16 a = wp("A", 3), b = wp("B", 3);
  ROUTE r = {};
  r.nCount = 2;
  r.u32DateTime = 9;
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  std::strcpy(r.sName, "R");
  const U16 id = static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
  T_NAV_vInitiateMOB(a);
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  highlight(id);
  const ROUTE before = *T_NAV_vGetCurrentRoute();
  T_NAV_GROUP_vTravelRouteReverse(0);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "MOB navigation is in progress");
  EXPECT_TRUE(open());
  EXPECT_EQ(std::memcmp(&before, T_NAV_vGetCurrentRoute(), sizeof before), 0);
  T_NAV_vStopMOB();
}

TEST_F(NavActions, SetAsDefaultOnlyForGroupsAndNewRoveloKeepsTheManagerOpen) {
  const U16 a = wp("A", 3);
  ROUTE r = {};
  r.nCount = 1;
  r.u32DateTime = 9;
  r.anWaypoint[0] = a;
  std::strcpy(r.sName, "R");
  const U16 id = static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
  const U16 before = T_NAV_GROUP_DATA_nGetDefaultGroup();
  T_NAV_GROUP_bEnterRoute(id, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSetAsDefaultGroup(0);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "Only groups can be set as the default");
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), before);
  T_NAV_GROUP_vNewRovelo(0);
  EXPECT_TRUE(g_navGroup.has("motor record 1"));
  EXPECT_TRUE(open());
}

}  // namespace
