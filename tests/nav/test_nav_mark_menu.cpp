// The Mark floating menu against the real menu task: "Waypoint" taken from it with the icon
// choice on ("STOS") leaves the data manager's "New Waypoint Icon" picker open after the menu
// task has handled everything the choice posted. Each case runs in a child process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_mark.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/nav_group_doubles.h"
#include "support/nav_seams_table.h"
#include "support/service_fixture.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu.h"

namespace {

BOOLEAN s_bNo(S32, S32) { return FALSE; }
BOOLEAN s_bNever(void) { return FALSE; }
BOOLEAN s_bAlways(void) { return TRUE; }
void s_vNothing(void) {}

// A motor linked before whose entries keep the Mark menu open; no sonar, radar or sweep view; the
// icon pickers are the data manager's own.
NAV_SEAMS s_seams(void) {
  NAV_SEAMS t{};
  t.T_N_HISTORY_bIsMyCursorView = s_bNo;
  t.T_RADAR_bIsMyRadarView = s_bNo;
  t.T_INFO_bIsMssView = s_bNever;
  t.U_CHART_GENERIC_bIsChartShoalcraft = s_bNever;
  t.T_CHART_vReRenderAll = s_vNothing;
  t.U_NAV_VECTRO_bIsVectroConnectedBefore = s_bAlways;
  t.T_VECTRO_bRegisterVectroMarkMenu = s_bAlways;
  return t;
}

// Whatever the menu task posted to itself while handling a key is handled too.
void s_vSettle(void) {
  for (int i = 0; i < 3; i++) TEST_MENU_vSync();
}

}  // namespace

TEST(NavMarkMenu, WaypointWithTheIconChoiceLeavesThePickerOpenAfterTheMenusClose) {
  ChildResult r = TEST_RunInChild(
      [] {
        NAV_GROUP_DOUBLES_vFresh();
        if (!TEST_MENU_bStart()) _exit(2);
        H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CUSR"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateValueBoolean(FCID("STOS"), TRUE, 2);
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
        H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000, 2);
        H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, 2);
        TEST_NAV_vAddSeams(s_seams());
        T_NAV_MARK_vReset();
        s_vSettle();

        T_NAV_vHandleMarkKey();
        s_vSettle();
        const T_MENU_SNAPSHOT& open = TEST_MENU_Snapshot();
        EXPECT_EQ(open.activeMenu, FLOATING_MENU);
        EXPECT_FALSE(T_NAV_GROUP_vWindowExist());

        // RIGHT on the highlighted "Waypoint" (again while the menu stays: it takes sideways
        // keys only a moment after it opened): the menus close and the picker stays.
        g_navGroup.calls.clear();
        EXPECT_TRUE(TEST_WaitFor([] {
          if (TEST_MENU_Snapshot().activeMenu == NO_MENU) return true;
          TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
          s_vSettle();
          return TEST_MENU_Snapshot().activeMenu == NO_MENU;
        }, 5000));
        EXPECT_TRUE(T_NAV_GROUP_vWindowExist()) << "the picker was shut with the menus";
        EXPECT_TRUE(g_navGroup.has("layer 286 -1 on"));
        EXPECT_FALSE(g_navGroup.has("unlayer 286"));
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}
