// MENU pressed at once after a view was chosen in the held VIEW's menu opens that view's hot
// menu, also when the view registers its hot menu only as it first draws (as the review view
// does). The real menu task runs in a child process; the test plays the view task: it takes the
// choice from the view task's mailbox, writes "CVEW" as the view task does, and draws the view's
// first frame on a thread of its own (the hot menu registered, then the report that the view is
// on screen) while MENU goes to the menu task at once, as a person's key or a script's would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/menu_dump.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

namespace {

constexpr LAYER_ID OLD_VIEW = static_cast<LAYER_ID>(58);
constexpr LAYER_ID NEW_VIEW = CAPTURE_REVIEW_VIEW_PRIORITY;
constexpr LAYER_ID PICKER = VIRTUAL_DISPLAY_VIEW_LAYER;  // the held VIEW's menu
constexpr int ROUNDS = 200;

DB_TEXT_TABLE s_pNewViewRow = nullptr;

void s_vRunCase(const std::function<void()>& body) { TEST_MENU_vRunInChild(OLD_VIEW, body, 300000); }

// The picker's row, as the view choice does it: the view change to the view task, the menus closed.
void s_vChooseNewView(void) {
  auto* m = static_cast<MSG_LAYER_FROM_HOT*>(H_MEMORY_pvMalloc(sizeof(MSG_LAYER_FROM_HOT)));
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->header.Cmd = CMD_ID_SET_VIEW;
  m->layer = NEW_VIEW;
  L_MBOX_Send(M_VIEW, m, NORMAL_PRIORITY, 0);
  U_MENU_vClearMenus();
}

// The view task's mailbox until the view choice came (the menu layers' registrations are
// passed over); FALSE when none came in time.
bool s_bTakeViewChoice(void) {
  bool chosen = false;
  return TEST_WaitFor([&] {
    while (void* m = L_MBOX_Receive(M_VIEW)) {
      const auto* header = static_cast<const GENERIC_MESSAGE*>(m);
      if (header->Cmd == CMD_ID_SET_VIEW && static_cast<const MSG_LAYER_FROM_HOT*>(m)->layer == NEW_VIEW) chosen = true;
      H_MEMORY_vDumpMail(m);
    }
    return chosen;
  }, 10000);
}

U32 s_cmnu(void) {
  U32 value = 99;
  H_DATABASE_bFetchU32(FCID("CMNU"), &value, nullptr, nullptr);
  return value;
}

// The view on screen for the menu task, the picker closed, and the new view's hot menu not
// registered yet (it comes with the view's first frame).
void s_vBackToTheOldView(void) {
  U_MENU_vClearMenus();
  U_MENU_bUnregisterHotMenuItem(s_pNewViewRow, NEW_VIEW, SPLIT_FULL_WINDOW);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), OLD_VIEW, P_NORMAL);
  T_MENU_bViewShown(OLD_VIEW);
  TEST_MENU_vSync();
}

}  // namespace

TEST(MenuViewShown, MenuAtOnceAfterAViewChosenInTheHeldViewMenuOpensThatViewsHotMenu) {
  s_vRunCase([] {
    s_pNewViewRow = TEST_MENU_Text("Start Recording");
    // The held VIEW's menu as the unit registers it: the group "System", the view's row in it.
    static DB_TEXT_TABLE s_aGroup[1] = {TEST_MENU_Text("System")};
    U_MENU_bRegisterEvivereMenu(PICKER, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotSubMenuWithNoArrow(s_aGroup[0], nullptr, MENU_NMEA2K_TO_SYSTEM_VIEW, s_aGroup, s_aGroup,
                                          nullptr, 1, M_BASIC, PICKER, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotSubMenuActionMenu(TEST_MENU_Text("Snapshot and Recording View"), s_aGroup[0], nullptr,
                                         static_cast<MENU_PRIORITY>(NEW_VIEW), s_vChooseNewView, FALSE, M_BASIC);
    // The old view has a hot menu of its own.
    U_MENU_bRegisterEvivereMenu(OLD_VIEW, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("Stop Playback"), nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC,
                                  OLD_VIEW, SPLIT_FULL_WINDOW);
    s_vBackToTheOldView();
    int wrong = 0;
    for (int round = 0; round < ROUNDS && wrong < 3; round++) {
      SCOPED_TRACE("round " + std::to_string(round));
      U_MENU_vActivateSpecifiedHotMenu(PICKER);
      TEST_MENU_vSync();
      ASSERT_EQ(s_cmnu(), static_cast<U32>(EVIVERE_MENU));
      // DOWN to the group, RIGHT into it, DOWN to the view's row, RIGHT on it: each key once the
      // menu shows what the one before did.
      for (CURSOR_POSITION direction : {CURSOR_SOUTH, CURSOR_EAST, CURSOR_SOUTH, CURSOR_EAST}) {
        TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_DOWN, 1, direction);
        TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP);
        TEST_MENU_vSync();
      }
      ASSERT_TRUE(s_bTakeViewChoice()) << MENU_DUMP_sText(TEST_MENU_Snapshot());
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), NEW_VIEW, P_NORMAL);
      // The view's first frame, on the view task's own time: its hot menu, then the report.
      auto frame = [] {
        U_MENU_bRegisterEvivereMenu(NEW_VIEW, SPLIT_FULL_WINDOW);
        U_MENU_bRegisterHotActionMenu(s_pNewViewRow, nullptr, static_cast<MENU_PRIORITY>(110), nullptr, FALSE,
                                      M_BASIC, NEW_VIEW, SPLIT_FULL_WINDOW);
        T_MENU_bViewShown(NEW_VIEW);
      };
      // MENU at once: before the frame begins in even rounds, while it is drawn in odd ones.
      std::thread drawer;
      if (round % 2 == 0) {
        TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
        drawer = std::thread(frame);
      } else {
        drawer = std::thread(frame);
        TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
      }
      drawer.join();
      ASSERT_TRUE(TEST_WaitFor([] { return s_cmnu() != NO_MENU; }, 10000));
      const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
      const bool hot = s.activeMenu == EVIVERE_MENU && s.s32ActiveHotMenu >= 0 &&
                       s.hotView[s.s32ActiveHotMenu] == NEW_VIEW && s.bActiveRow &&
                       std::string(s.activeRow.pMenuTitle[0]) == "Start Recording";
      EXPECT_TRUE(hot) << "menu " << s.activeMenu << ", hot slot of view "
                       << (s.s32ActiveHotMenu >= 0 ? s.hotView[s.s32ActiveHotMenu] : -1);
      wrong += hot ? 0 : 1;
      s_vBackToTheOldView();
    }
  });
}

// A press while the current view is on screen is not held; presses behind a held one keep their
// order (MENU, MENU: the hot menu, then the main menu), and nothing is held before the view task
// reported any view (a menu task without a view task, as in the other menu tests).
TEST(MenuViewShown, PressesHeldForAViewKeepTheirOrderAndNothingWaitsForAViewOnScreen) {
  s_vRunCase([] {
    s_pNewViewRow = TEST_MENU_Text("Start Recording");
    U_MENU_bRegisterEvivereMenu(NEW_VIEW, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(s_pNewViewRow, nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC, NEW_VIEW,
                                  SPLIT_FULL_WINDOW);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), NEW_VIEW, P_NORMAL);
    TEST_MENU_vSync();
    const U32 before = TEST_MENU_Snapshot().u32KeyPresses;
    // No view reported yet: MENU acts at once.
    TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), static_cast<U32>(EVIVERE_MENU));
    EXPECT_EQ(TEST_MENU_Snapshot().u32KeyPresses, before + 1);
    U_MENU_vClearMenus();
    // The view task reports another view on screen: two presses wait, counted once they act.
    T_MENU_bViewShown(OLD_VIEW);
    TEST_MENU_vSync();
    TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
    TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), static_cast<U32>(NO_MENU));
    EXPECT_EQ(TEST_MENU_Snapshot().u32KeyPresses, before + 1);
    // A report of a view that is not the current one does not release them.
    T_MENU_bViewShown(static_cast<LAYER_ID>(40));
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), static_cast<U32>(NO_MENU));
    T_MENU_bViewShown(NEW_VIEW);
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), static_cast<U32>(MAIN_MENU));  // hot, then main: both, in order
    EXPECT_EQ(TEST_MENU_Snapshot().u32KeyPresses, before + 3);
    // The view on screen: MENU acts at once (closes the main menu).
    TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), static_cast<U32>(NO_MENU));
    // A repeat of a held key is no press; a release neither.
    TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_DOWN, 2, CURSOR_SOUTH);
    TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP);
    TEST_MENU_vSync();
    EXPECT_EQ(TEST_MENU_Snapshot().u32KeyPresses, before + 4);
  });
}

// A held MENU press is never held for ever: the view went back to the one last reported on
// screen before the chosen one was drawn (its change notice releases it), or no report of the
// current view came within T_MENU_HELD_PRESS_MS (the next message the task takes releases it).
TEST(MenuViewShown, AHeldPressIsActedOnWhenTheViewGoesBackOrItsWaitRunsOut) {
  s_vRunCase([] {
    s_pNewViewRow = TEST_MENU_Text("Start Recording");
    U_MENU_bRegisterEvivereMenu(OLD_VIEW, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("Stop Playback"), nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC,
                                  OLD_VIEW, SPLIT_FULL_WINDOW);
    T_MENU_bViewShown(OLD_VIEW);
    TEST_MENU_vSync();
    const struct {
      const char* name;
      bool back;  // the view goes back to OLD_VIEW; else it stays on NEW_VIEW, never reported
    } cases[] = {{"back to the view on screen", true}, {"the wait runs out", false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), NEW_VIEW, P_NORMAL);
      TEST_MENU_vSync();
      const U32 before = TEST_MENU_Snapshot().u32KeyPresses;
      TEST_MENU_vPostKey(KEY_BIT_MENU, KEY_DOWN, 1, CURSOR_UP);
      TEST_MENU_vSync();
      EXPECT_EQ(s_cmnu(), static_cast<U32>(NO_MENU));  // held: NEW_VIEW is not on screen
      if (c.back) H_DATABASE_bUpdateValueS32(FCID("CVEW"), OLD_VIEW, P_NORMAL);
      // Any message the task takes after the wait acts on the held press.
      EXPECT_TRUE(TEST_WaitFor([] {
        TEST_MENU_vSync();
        return s_cmnu() != NO_MENU;
      }, 10000));
      EXPECT_EQ(TEST_MENU_Snapshot().u32KeyPresses, before + 1);
      if (c.back) {
        const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
        EXPECT_TRUE(s.activeMenu == EVIVERE_MENU && s.s32ActiveHotMenu >= 0 && s.hotView[s.s32ActiveHotMenu] == OLD_VIEW);
      }
      U_MENU_vClearMenus();
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), OLD_VIEW, P_NORMAL);
      T_MENU_bViewShown(OLD_VIEW);
      TEST_MENU_vSync();
    }
  });
}
