// The menu task and its registry: each case runs the real task in a child process, posts
// registrations through the client family and reads the registry through the inspection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/main_start.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

namespace {

// Runs body in a child with the menu task started; the child's gtest failures end it with 1.
void s_vRunCase(const std::function<void()>& body) {
  // Each case gets its own process, so the registry, the database and the memory pools start fresh
  // and a failure cannot spoil the next case. The limit of 20000 ends a child that hangs.
  ChildResult r = TEST_RunInChild(
      [&body] {
        // Exit status 2 keeps a failed start apart from failed expectations, which give 1.
        if (!TEST_MENU_bStart()) {
          printf("the menu task did not publish TMNU\n");
          fflush(stdout);
          _exit(2);
        }
        body();
        // _exit does not flush stdio buffers, so without this the failure messages would not reach
        // the parent's r.out.
        fflush(stdout);
        // Expectations that fail in the child are unknown to the parent's gtest, so they are
        // turned into an exit status. _exit also skips destructors and exit handlers while the
        // menu task is still running.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(r.timedOut);
  // Sanitizer reports are searched for in the text as well, since an undefined-behaviour report
  // can be printed without changing the exit status.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// Sends a bare command. The block comes from the memory pools and is handed over with the send, so
// the caller must not touch or free it afterwards; the task gives it back once handled. Zeroing
// keeps stale pool contents out of the other fields.
void s_vPost(CMD_ID cmd) {
  void* block = H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(block, 0, sizeof(GENERIC_MESSAGE));
  static_cast<GENERIC_MESSAGE*>(block)->Cmd = cmd;
  L_MBOX_Send(M_MENU, block, NORMAL_PRIORITY, 0);
}

// Free blocks per pool, with pool 1 at index 0. Comparing two results shows whether blocks were
// kept, but only after the task has been synchronised: a message still queued holds its block too.
std::vector<S32> s_pools(void) {
  std::vector<S32> free;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) free.push_back(H_MEMORY_s32PoolAvailable(pool));
  return free;
}

// Stored values matching the two-entry selection lists: the first choice gives 1, the second 2.
const U32 kValues[] = {1, 2};

// Registers a plain item with no action, at the basic level. The cases look at where items land in
// the registry and do not run them.
BOOLEAN s_action(DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY priority) {
  return U_MENU_bRegisterMainActionMenu(name, tab, priority, nullptr, FALSE, M_BASIC);
}

TEST(MenuRegistry, InsertionOrder) {
  s_vRunCase([] {
    const DB_TEXT_TABLE tab = TEST_MENU_Text("Tab");
    U_MENU_bRegisterTab(tab, NAV_TAB_PRIORITY, nullptr, M_BASIC);
    struct Row {
      const char* name;
      MENU_PRIORITY priority;
    };
    // Items sort by ascending priority, and a newcomer goes ahead of those with the same one: c
    // arrives after a, both with priority 5, and ends before it. Items with NO_PRIORITY go to the
    // end in order of arrival, hence n1, n2.
    const Row rows[] = {{"a", MENU_PRIORITY_5}, {"b", MENU_PRIORITY_3}, {"n1", NO_PRIORITY},
                        {"c", MENU_PRIORITY_5}, {"d", MENU_PRIORITY_1}, {"n2", NO_PRIORITY}};
    for (const Row& row : rows) s_action(TEST_MENU_Text(row.name), tab, row.priority);
    // Registrations are only posted by the calls above. The snapshot comes back after the task has
    // handled them, so it is safe to read the lists from here on.
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    EXPECT_EQ(TEST_MENU_Titles(s.tabs[NAV_TAB_PRIORITY]), "d,b,c,a,n1,n2");
    EXPECT_EQ(s.tabs[NAV_TAB_PRIORITY].numMenuItems, 6);
    // Compares the table's address, not its text: the registry identifies menus by their text
    // table.
    EXPECT_EQ(s.tabs[NAV_TAB_PRIORITY].name, tab);
    EXPECT_EQ(s.s32LastTabIndex, NAV_TAB_PRIORITY);
  });
}

TEST(MenuRegistry, SameTitleReplacesInPlace) {
  s_vRunCase([] {
    const DB_TEXT_TABLE tab = TEST_MENU_Text("Tab");
    const DB_TEXT_TABLE x = TEST_MENU_Text("x");
    const DB_TEXT_TABLE list[] = {TEST_MENU_Text("One"), TEST_MENU_Text("Two")};
    U_MENU_bRegisterTab(tab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    s_action(TEST_MENU_Text("first"), tab, MENU_PRIORITY_1);
    U_MENU_bRegisterMainSelectorMenu(x, tab, MENU_PRIORITY_2, FCID("SAAA"), 2, list, kValues, M_BASIC);
    s_action(TEST_MENU_Text("last"), tab, MENU_PRIORITY_3);
    // Same title table as the second item, but with another priority, database item and level. The
    // entry is overwritten where it stands: it stays between first and last although priority 9
    // would sort it after priority 3.
    U_MENU_bRegisterMainSelectorMenu(x, tab, MENU_PRIORITY_9, FCID("SBBB"), 2, list, kValues, M_ADVANCED);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    const T_MENU_LIST_SNAPSHOT& t = s.tabs[SETUP_TAB_PRIORITY];
    // An assertion that ends the case, because the lines below index items[1].
    ASSERT_EQ(TEST_MENU_Titles(t), "first,x,last");
    EXPECT_EQ(t.numMenuItems, 3);
    EXPECT_EQ(t.items[1].parameters.selector.FourCharId, FCID("SBBB"));
    EXPECT_EQ(t.items[1].priority, MENU_PRIORITY_9);
    EXPECT_EQ(t.items[1].activeLevel, M_ADVANCED);
  });
}

TEST(MenuRegistry, UndeclaredTargetsDropTheItemAndFreeItsBlock) {
  s_vRunCase([] {
    // Lets the task finish the messages queued so far; otherwise blocks they still hold would make
    // the count taken next too low.
    TEST_MENU_vSync();
    const std::vector<S32> before = s_pools();
    // One item for each kind of target, tab, sub-menu, info menu and floating menu, none of which
    // has been declared.
    s_action(TEST_MENU_Text("lost"), TEST_MENU_Text("No such tab"), MENU_PRIORITY_1);
    U_MENU_bRegisterSubMenuActionMenu(TEST_MENU_Text("lost"), TEST_MENU_Text("No sub"), nullptr, MENU_PRIORITY_1,
                                      nullptr, FALSE, M_BASIC);
    U_MENU_bRegisterInfoActionMenu(TEST_MENU_Text("lost"), TEST_MENU_Text("No info"), MENU_PRIORITY_1, nullptr,
                                   FALSE, M_BASIC);
    U_MENU_bRegisterFloatingActionMenu(TEST_MENU_Text("No float"), TEST_MENU_Text("lost"), nullptr, MENU_PRIORITY_1,
                                       nullptr, FALSE, M_BASIC);
    // A tab slot outside the table is ignored.
    U_MENU_bRegisterTab(TEST_MENU_Text("Too far"), static_cast<TAB_PRIORITY>(14), nullptr, M_BASIC);
    // Taken before the pools are read again, since the dropped items' blocks are back only after
    // the task has handled the messages.
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    EXPECT_EQ(s_pools(), before);
    // The empty names also show that the tab with slot 14 was not stored.
    for (const T_MENU_LIST_SNAPSHOT& tab : s.tabs) EXPECT_TRUE(tab.items.empty() && tab.name == nullptr);
    EXPECT_EQ(s.s32LastTabIndex, 0);
  });
}

TEST(MenuRegistry, ItemsForEveryHotMenu) {
  s_vRunCase([] {
    const DB_TEXT_TABLE early = TEST_MENU_Text("early");
    const DB_TEXT_TABLE late = TEST_MENU_Text("late");
    // Registered while no hot menu exists: kept for the hot menus declared later.
    U_MENU_bRegisterHotActionMenu(early, nullptr, MENU_CANCEL_NAV, nullptr, FALSE, M_BASIC, USED_BY_ALL,
                                  SPLIT_FULL_WINDOW);
    // The first declaration. The item registered earlier is copied from the saved list into this
    // new hot menu, and likewise into the next one.
    U_MENU_bRegisterEvivereMenu(static_cast<LAYER_ID>(44), SPLIT_FULL_WINDOW);
    U_MENU_bRegisterEvivereMenu(static_cast<LAYER_ID>(47), SPLIT_LEFT_WINDOW);
    // Goes into the two hot menus that exist now, and into the saved list for those still to come.
    U_MENU_bRegisterHotActionMenu(late, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, USED_BY_ALL,
                                  SPLIT_FULL_WINDOW);
    U_MENU_bRegisterEvivereMenu(static_cast<LAYER_ID>(50), SPLIT_FULL_WINDOW);
    U_MENU_bRegisterEvivereMenu(static_cast<LAYER_ID>(44), SPLIT_FULL_WINDOW);  // exists: nothing
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    // Slots 0 and 1 received late directly, slot 2 got both items from the saved list; the outcome
    // must be the same.
    for (int slot = 0; slot < 3; slot++) {
      EXPECT_EQ(TEST_MENU_Titles(s.hotMenus[slot]), "early,late") << slot;
      EXPECT_EQ(s.hotMenus[slot].numMenuItems, 2) << slot;
    }
    // A fourth slot still unused shows that declaring view 44 a second time took no new one.
    EXPECT_EQ(s.hotView[3], USED_BY_NONE);
    EXPECT_EQ(TEST_MENU_Titles(s.savedHotMenuItems), "early,late");
    EXPECT_EQ(s.savedHotMenuItems.numMenuItems, 2);

    // Removal for every hot menu also empties the saved list; a view's own item stays.
    const DB_TEXT_TABLE own = TEST_MENU_Text("own");
    // Meant for view 47 alone, which has slot 1. Its priority 2 puts it after late, which has
    // priority 1.
    U_MENU_bRegisterHotActionMenu(own, nullptr, MENU_PRIORITY_2, nullptr, FALSE, M_BASIC, static_cast<LAYER_ID>(47),
                                  SPLIT_LEFT_WINDOW);
    // The pane given here does not limit the removal: with USED_BY_ALL the item also leaves slot
    // 1, which was declared for the left window.
    U_MENU_bUnregisterHotMenuItem(early, USED_BY_ALL, SPLIT_FULL_WINDOW);
    const T_MENU_SNAPSHOT& after = TEST_MENU_Snapshot();
    EXPECT_EQ(TEST_MENU_Titles(after.hotMenus[0]), "late");
    EXPECT_EQ(TEST_MENU_Titles(after.hotMenus[1]), "late,own");
    EXPECT_EQ(after.hotMenus[1].numMenuItems, 2);
    EXPECT_EQ(TEST_MENU_Titles(after.savedHotMenuItems), "late");
    EXPECT_EQ(after.savedHotMenuItems.numMenuItems, 1);
    // SPLIT_FULL_WINDOW removes from every pane of the view.
    U_MENU_bUnregisterHotMenuItem(own, static_cast<LAYER_ID>(47), SPLIT_FULL_WINDOW);
    EXPECT_EQ(TEST_MENU_Titles(TEST_MENU_Snapshot().hotMenus[1]), "late");
  });
}

// What a playback does to the registry: two items for every hot menu, kept once per declared
// hot menu (here 70), and taken out again at its end. Items are packed into shared blocks: the
// pair costs a few blocks, not one block per copy (which ran the pools dry once the 80 blocks
// of the item's own size were taken), and every byte comes back when they are taken out.
TEST(MenuRegistry, ItemsForEveryHotMenuArePackedAndGiveTheirBlocksBack) {
  s_vRunCase([] {
    // Below the table's limit of 80 hot menus, so that none of the declarations is dropped.
    constexpr int kViews = 70;
    for (int v = 0; v < kViews; v++) U_MENU_bRegisterEvivereMenu(static_cast<LAYER_ID>(100 + v), SPLIT_FULL_WINDOW);
    // The baseline is taken after the declarations have been handled, so what they use is not
    // charged to the items.
    TEST_MENU_vSync();
    const std::vector<S32> before = s_pools();
    const DB_TEXT_TABLE stop = TEST_MENU_Text("Stop Playback");
    const DB_TEXT_TABLE speed = TEST_MENU_Text("Playback Speed");
    U_MENU_bRegisterHotActionMenu(stop, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, USED_BY_ALL,
                                  SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(speed, nullptr, MENU_PRIORITY_2, nullptr, FALSE, M_BASIC, USED_BY_ALL,
                                  SPLIT_FULL_WINDOW);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    for (int slot = 0; slot < kViews; slot++) ASSERT_EQ(TEST_MENU_Titles(s.hotMenus[slot]), "Stop Playback,Playback Speed");
    // Bytes of pool blocks the 2 x 71 copies hold now.
    const std::vector<S32> during = s_pools();
    // Block size of each pool, in the same order as s_pools: index k belongs to pool k + 1.
    const U32 blockBytes[H_MEMORY_POOLS] = {64, 192, 1040, 4112, 8816, 16400, 65552, 1400016};
    long long held = 0;
    // Signed arithmetic, so a pool with more free blocks than before would reduce the sum instead
    // of wrapping round.
    for (U32 k = 0; k < H_MEMORY_POOLS; k++) held += static_cast<long long>(before[k] - during[k]) * blockBytes[k];
    // Shows that the copies do occupy pool memory; without it the upper bound could be met by
    // holding nothing.
    EXPECT_GT(held, 0);
    // 71 is the 70 hot menus plus the saved list, so two items make 142 copies. The allowance of
    // two 4112-byte blocks covers space left unused in shared blocks.
    EXPECT_LE(held, 2LL * (kViews + 1) * static_cast<long long>(sizeof(menu_item)) + 2 * 4112) << held;
    U_MENU_bUnregisterHotMenuItem(stop, USED_BY_ALL, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(speed, USED_BY_ALL, SPLIT_FULL_WINDOW);
    // Called for its wait alone: both removals must have been handled before the pools are
    // compared with the baseline.
    TEST_MENU_Snapshot();
    EXPECT_EQ(s_pools(), before);
  });
}

TEST(MenuRegistry, HotItemDeclaresItsViewAndTableLimit) {
  s_vRunCase([] {
    const DB_TEXT_TABLE item = TEST_MENU_Text("item");
    // No hot menu has been declared for view 60. Registering an item for it creates the hot menu,
    // with the item's own pane, in slot 0.
    U_MENU_bRegisterHotActionMenu(item, nullptr, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC, static_cast<LAYER_ID>(60),
                                  SPLIT_RIGHT_WINDOW);
    // Eighty more declarations for the 79 slots left: views 100 to 178 fill slots 1 to 79 and view
    // 179 finds the table full.
    for (int view = 100; view < 180; view++) U_MENU_bRegisterEvivereMenu(static_cast<LAYER_ID>(view), SPLIT_FULL_WINDOW);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    EXPECT_EQ(s.hotView[0], static_cast<LAYER_ID>(60));
    EXPECT_EQ(s.hotType[0], SPLIT_RIGHT_WINDOW);
    EXPECT_EQ(TEST_MENU_Titles(s.hotMenus[0]), "item");
    EXPECT_EQ(s.hotView[79], static_cast<LAYER_ID>(178));  // the 81st declaration (view 179) is dropped
    // Looks through the whole table, so the refused view cannot have overwritten an earlier slot
    // either.
    for (const LAYER_ID view : s.hotView) EXPECT_NE(view, static_cast<LAYER_ID>(179));
  });
}

TEST(MenuRegistry, RemovalFromATabWithoutTheItemChangesNothing) {
  s_vRunCase([] {
    const DB_TEXT_TABLE tab = TEST_MENU_Text("Tab");
    const DB_TEXT_TABLE other = TEST_MENU_Text("Other");
    const DB_TEXT_TABLE a = TEST_MENU_Text("a");
    U_MENU_bRegisterTab(tab, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterTab(other, DATA_TAB_PRIORITY, nullptr, M_BASIC);
    s_action(a, tab, MENU_PRIORITY_1);
    s_action(TEST_MENU_Text("b"), tab, MENU_PRIORITY_2);
    // The item exists, but under the first tab. The removal searches the named tab alone and finds
    // nothing to take out.
    U_MENU_bUnregisterMainMenuItem(a, other);
    // Items are matched by the address of the title table, so a caller has to remove an item with
    // the very table it was registered with.
    U_MENU_bUnregisterMainMenuItem(TEST_MENU_Text("a"), tab);  // same text, another table
    EXPECT_EQ(TEST_MENU_Titles(TEST_MENU_Snapshot().tabs[ALARM_TAB_PRIORITY]), "a,b");
    U_MENU_bUnregisterMainMenuItem(a, tab);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    EXPECT_EQ(TEST_MENU_Titles(s.tabs[ALARM_TAB_PRIORITY]), "b");
    EXPECT_EQ(s.tabs[ALARM_TAB_PRIORITY].numMenuItems, 1);
    // A removed tab keeps its items with the slot.
    U_MENU_bUnregisterTab(tab);
    // Removing the tab clears its name and active flag, while its item list is left as it was.
    const T_MENU_SNAPSHOT& removed = TEST_MENU_Snapshot();
    EXPECT_EQ(removed.tabs[ALARM_TAB_PRIORITY].name, nullptr);
    EXPECT_FALSE(removed.bTabActive[ALARM_TAB_PRIORITY]);
    EXPECT_EQ(TEST_MENU_Titles(removed.tabs[ALARM_TAB_PRIORITY]), "b");
  });
}

TEST(MenuRegistry, SubMenuChooser) {
  s_vRunCase([] {
    const DB_TEXT_TABLE tab = TEST_MENU_Text("Tab");
    U_MENU_bRegisterTab(tab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    static DB_TEXT_TABLE names[3];
    static DB_TEXT_TABLE choices[3];
    for (int i = 0; i < 3; i++) {
      names[i] = TEST_MENU_Text("Sub " + std::to_string(i));
      choices[i] = TEST_MENU_Text("Choice " + std::to_string(i));
    }
    // Takes slot 0, so the chooser's sub-menus start at slot 1. This makes a first slot number of
    // 0 distinguishable from a correct one.
    U_MENU_bRegisterSubMenu(TEST_MENU_Text("Before"), MENU_PRIORITY_1, nullptr, M_BASIC);
    // Registering the chooser also declares the three sub-menus it names, in consecutive slots 1
    // to 3.
    U_MENU_bRegisterMainSubMenu(TEST_MENU_Text("chooser"), tab, MENU_PRIORITY_2, choices, names, nullptr, 3, M_BASIC);
    // names[1] is the second of the three, so this item belongs in slot 2. It can be posted
    // straight after the chooser because the task has declared the sub-menu by the time it handles
    // this message.
    U_MENU_bRegisterSubMenuActionMenu(TEST_MENU_Text("inside"), names[1], nullptr, MENU_PRIORITY_1, nullptr, FALSE,
                                      M_BASIC);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    for (int i = 0; i < 3; i++) {
      EXPECT_TRUE(s.subMenuRegistered[1 + i]);
      EXPECT_EQ(s.subMenus[1 + i].name, names[i]);
    }
    ASSERT_EQ(s.tabs[SETUP_TAB_PRIORITY].items.size(), 1u);
    // The item stores the slot of its first sub-menu; the others follow on from it.
    EXPECT_EQ(s.tabs[SETUP_TAB_PRIORITY].items[0].parameters.submenu.subMenuID, 1);
    EXPECT_EQ(TEST_MENU_Titles(s.subMenus[2]), "inside");
    // The index is that of the last slot taken, not the number of sub-menus, which is four here.
    EXPECT_EQ(s.s32SubMenuIndex, 3);

    // Fill the table to slot 97, then a chooser naming three new sub-menus: two fit, the
    // third is refused and the item is dropped.
    for (int i = 4; i < 98; i++) U_MENU_bRegisterSubMenu(TEST_MENU_Text("Fill"), MENU_PRIORITY_1, nullptr, M_BASIC);
    static DB_TEXT_TABLE more[3];
    for (int i = 0; i < 3; i++) more[i] = TEST_MENU_Text("More " + std::to_string(i));
    TEST_MENU_vSync();  // the task has handled every registration posted so far
    const std::vector<S32> before = s_pools();
    // Slots 98 and 99 are the last two. The sub-menus that fit stay declared even though the
    // chooser itself is dropped.
    U_MENU_bRegisterMainSubMenu(TEST_MENU_Text("too many"), tab, MENU_PRIORITY_3, choices, more, nullptr, 3, M_BASIC);
    const T_MENU_SNAPSHOT& full = TEST_MENU_Snapshot();
    EXPECT_EQ(full.subMenus[98].name, more[0]);
    EXPECT_EQ(full.subMenus[99].name, more[1]);
    for (const T_MENU_LIST_SNAPSHOT& sub : full.subMenus) EXPECT_NE(sub.name, more[2]);
    EXPECT_EQ(TEST_MENU_Titles(full.tabs[SETUP_TAB_PRIORITY]), "chooser");
    // The refused item's block must have been returned, even though the task had already started
    // declaring its sub-menus.
    EXPECT_EQ(s_pools(), before);
  });
}

TEST(MenuRegistry, FloatingMenus) {
  s_vRunCase([] {
    // Longer than the field for the alternative title: 39 characters are kept and the fortieth
    // byte is the terminator.
    const std::string title45(45, 'T');
    DB_TEXT_TABLE names[5];
    for (int i = 0; i < 5; i++) names[i] = TEST_MENU_Text("Float " + std::to_string(i));
    U_MENU_bRegisterFloatingMenu(names[0], nullptr, nullptr, TRUE, title45.c_str());
    // Asks for the alternative title without giving one. The request is turned off, so the display
    // flag reads FALSE further down.
    U_MENU_bRegisterFloatingMenu(names[1], nullptr, nullptr, TRUE, nullptr);
    U_MENU_bRegisterFloatingMenu(names[2], nullptr, nullptr, FALSE, nullptr);
    U_MENU_bRegisterFloatingMenu(names[3], nullptr, nullptr, FALSE, nullptr);
    // Puts an item into the last of the four slots, so that the replacement below has something to
    // empty.
    U_MENU_bRegisterFloatingActionMenu(names[3], TEST_MENU_Text("go"), nullptr, MENU_PRIORITY_1, nullptr, FALSE,
                                       M_BASIC);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    EXPECT_EQ(std::string(s.floatingAltName[0]), std::string(39, 'T'));
    EXPECT_EQ(s.floatingAltName[0][39], '\0');
    EXPECT_TRUE(s.floatingDisplayAltName[0]);
    EXPECT_FALSE(s.floatingDisplayAltName[1]);
    EXPECT_EQ(s.floatingMenus[3].numMenuItems, 1);
    ASSERT_EQ(s.floatingMenus[3].items.size(), 1u);
    EXPECT_TRUE(s.floatingMenus[3].items[0].bActive);
    // A fifth name empties slot 3 and takes it.
    U_MENU_bRegisterFloatingMenu(names[4], nullptr, nullptr, FALSE, nullptr);
    const T_MENU_SNAPSHOT& fifth = TEST_MENU_Snapshot();
    EXPECT_EQ(fifth.floatingMenus[3].name, names[4]);
    // The list and its count are cleared together; the new menu must not inherit the item of the
    // one it replaced.
    EXPECT_EQ(fifth.floatingMenus[3].numMenuItems, 0);
    EXPECT_TRUE(fifth.floatingMenus[3].items.empty());
    // While a floating menu is open a registration is dropped.
    T_MENU_vUpdateActivateMenu(FLOATING_MENU);
    // names[3] lost its slot to the fifth menu, so this would have to replace a slot again. That
    // is refused while a floating menu is in use.
    U_MENU_bRegisterFloatingMenu(names[3], nullptr, nullptr, FALSE, nullptr);
    const T_MENU_SNAPSHOT& open = TEST_MENU_Snapshot();
    for (const T_MENU_LIST_SNAPSHOT& menu : open.floatingMenus) EXPECT_NE(menu.name, names[3]);
    U32 cmnu = 0;
    // The kind of menu now active is also published in the database, where it can be read without
    // a snapshot.
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CMNU"), &cmnu, nullptr, nullptr));
    EXPECT_EQ(cmnu, static_cast<U32>(FLOATING_MENU));
  });
}

TEST(MenuRegistry, InfoMenusAndSingleCentredMenu) {
  s_vRunCase([] {
    DB_TEXT_TABLE names[5];
    // Five names for four slots. Unlike the floating menus, where a fifth takes over the last
    // slot, the fifth info menu is dropped and the first four keep their places.
    for (int i = 0; i < 5; i++) {
      names[i] = TEST_MENU_Text("Info " + std::to_string(i));
      U_MENU_bRegisterInfoMenu(names[i]);
    }
    U_MENU_bRegisterInfoActionMenu(TEST_MENU_Text("act"), names[2], MENU_PRIORITY_1, nullptr, FALSE, M_BASIC);
    const DB_TEXT_TABLE list[] = {TEST_MENU_Text("A"), TEST_MENU_Text("B")};
    const DB_TEXT_TABLE first = TEST_MENU_Text("first");
    const DB_TEXT_TABLE second = TEST_MENU_Text("second");
    // There is one such menu, so the second registration replaces the first instead of adding to
    // it. The two flags are swapped between the calls, so a loop flag left over from the first
    // would show.
    U_MENU_bRegisterSingleCenteredMenuSelectorMenu(first, FCID("SAAA"), 2, list, kValues, TRUE, FALSE);
    U_MENU_bRegisterSingleCenteredMenuSelectorMenu(second, FCID("SBBB"), 2, list, kValues, FALSE, TRUE);
    const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
    for (int i = 0; i < 4; i++) EXPECT_EQ(s.infoMenus[i].name, names[i]);
    EXPECT_EQ(TEST_MENU_Titles(s.infoMenus[2]), "act");
    EXPECT_EQ(s.s32InfoMenuIndex, 3);
    EXPECT_EQ(TEST_MENU_Titles(s.singleCentered), "second");
    EXPECT_EQ(s.singleCentered.numMenuItems, 1);
    // The menu has no name of its own and takes the title of its single item.
    EXPECT_EQ(s.singleCentered.name, second);
    EXPECT_TRUE(s.bSingleCenteredLoop);
  });
}

TEST(MenuRegistry, ReadoutsOptionSetsTheReadoutLevels) {
  s_vRunCase([] {
    const DB_TEXT_TABLE setup = TEST_MENU_Text("Setup");
    U_MENU_bRegisterTab(setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    // The first two items are recognised by their priorities, not by their titles. The third has
    // an unrelated priority and must keep its level through all the changes.
    s_action(TEST_MENU_Text("Select Readouts"), setup, MENU_DIGITAL_READOUTS);
    s_action(TEST_MENU_Text("Select Nav Readouts"), setup, MENU_DIGITAL_NAV_READOUTS);
    s_action(TEST_MENU_Text("Other"), setup, MENU_TIME_ZONE);
    // The task subscribes to "SDBO" after publishing "TMNU": once it has answered a message it
    // is in its loop and sees every change.
    TEST_MENU_vSync();
    struct Row {
      U32 option;
      MENU_USER_LEVEL level;
    };
    // Option 2 gives the advanced level, 0 and 1 the super-user level. Option 2 comes back before
    // 0 so that each row has to change the level, not merely leave it alone.
    for (const Row row : {Row{2, M_ADVANCED}, Row{1, M_SUPER_USER}, Row{2, M_ADVANCED}, Row{0, M_SUPER_USER}}) {
      // The change reaches the task as a message, since it subscribes to the item; the snapshot
      // that follows is answered after that message.
      H_DATABASE_bUpdateEverythingU32(FCID("SDBO"), row.option, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
      const std::vector<menu_item>& items = s.tabs[SETUP_TAB_PRIORITY].items;
      ASSERT_EQ(items.size(), 3u);
      EXPECT_EQ(items[0].activeLevel, row.level) << row.option;
      EXPECT_EQ(items[1].activeLevel, row.level) << row.option;
      EXPECT_EQ(items[2].activeLevel, M_BASIC);
    }
  });
}

// Start-up finished: the user mode, the task's own item and, at shutdown, the saved mode.
TEST(MenuTask, RunSystemAndShutdown) {
  struct Row {
    int state;  // "CCST", -1: missing
    int saved;  // "SUSR", -1: missing
    U32 mode;
  };
  // State 6 forces mode 2 whatever was saved. Otherwise the saved mode is used, and mode 2 when
  // none was saved. With no state item at all, the saved mode counts as well.
  for (const Row row : {Row{6, 1, 2}, Row{3, 1, 1}, Row{3, -1, 2}, Row{-1, 2, 2}}) {
    SCOPED_TRACE(row.state * 10 + row.saved);
    s_vRunCase([row] {
      if (row.state >= 0) {
        H_DATABASE_bUpdateEverythingU32(FCID("CCST"), row.state, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      }
      if (row.saved >= 0) {
        H_DATABASE_bUpdateEverythingU32(FCID("SUSR"), row.saved, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      }
      const DB_TEXT_TABLE setup = TEST_MENU_Text("Setup");
      U_MENU_bRegisterTab(setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
      s_vPost(CMD_ID_RUN_SYSTEM);
      const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();  // handles the run, then the item it posted
      // While handling the run command the task posts its own registration, which queues up behind
      // the first snapshot's request. A second round is needed before the item can be seen.
      const T_MENU_SNAPSHOT& again = TEST_MENU_Snapshot();
      (void)s;
      U32 mode = 0;
      EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CUSR"), &mode, nullptr, nullptr));
      EXPECT_EQ(mode, row.mode);
      ASSERT_EQ(again.tabs[SETUP_TAB_PRIORITY].items.size(), 1u);
      const menu_item& item = again.tabs[SETUP_TAB_PRIORITY].items[0];
      EXPECT_STREQ(item.pMenuTitle[LANGUAGE_ENGLISH], "User Mode");
      EXPECT_EQ(item.priority, MENU_USER_MODE);
      EXPECT_EQ(item.activeLevel, M_BASIC);
      EXPECT_EQ(item.control, M_SELECTION_BOX);
      EXPECT_EQ(item.parameters.selector.FourCharId, FCID("CUSR"));
      ASSERT_EQ(item.parameters.selector.numberSelections, 2u);
      EXPECT_STREQ(item.parameters.selector.pSelectionList[0][LANGUAGE_ENGLISH], "Angler");
      EXPECT_STREQ(item.parameters.selector.pSelectionList[1][LANGUAGE_ENGLISH], "Custom");
      EXPECT_EQ(item.parameters.selector.pSelectionValueArray[0], 1u);
      EXPECT_EQ(item.parameters.selector.pSelectionValueArray[1], 2u);
      MBOX subscribers[8];
      // The task must be subscribed to the mode, and once only, or a change would not be saved as
      // the next block expects.
      const U32 n = H_DATABASE_u32Subscribers(FCID("CUSR"), subscribers, 8);
      EXPECT_EQ(n, 1u);
      EXPECT_EQ(subscribers[0], static_cast<MBOX>(M_MENU));
      // A change of the mode is kept at once, outside the point-of-sale demonstration.
      if (row.saved >= 0) {
        // Picks the mode that is not in force, so that the update is a real change.
        const U32 other = row.mode == 2 ? 1u : 2u;
        H_DATABASE_bUpdateValueU32(FCID("CUSR"), other, P_NORMAL);
        TEST_MENU_vSync();
        U32 kept = 0;
        EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SUSR"), &kept, nullptr, nullptr));
        // In state 6 the saved mode is left alone, so a mode chosen there does not replace the
        // user's own. In the other states the new mode is stored immediately.
        EXPECT_EQ(kept, row.state == 6 ? static_cast<U32>(row.saved) : other);
        // Puts the mode back, because the shutdown check below is written for row.mode.
        H_DATABASE_bUpdateValueU32(FCID("CUSR"), row.mode, P_NORMAL);
        TEST_MENU_vSync();
      }
      // Shutdown saves 2 for mode 2, else 1.
      s_vPost(CMD_ID_SHUTDOWN);
      TEST_MENU_vSync();
      U32 saved = 0;
      EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SUSR"), &saved, nullptr, nullptr));
      EXPECT_EQ(saved, row.mode == 2 ? 2u : 1u);
    });
  }
}

TEST(MenuTask, PublishesItsItemsAndHidesMenus) {
  s_vRunCase([] {
    DB_ATTRIBUTES attributes{};
    U32 value = 0;
    BOOLEAN bValid = FALSE;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TMNU"), &value, &bValid, &attributes));
    EXPECT_EQ(value, 15u);
    EXPECT_EQ(attributes.DataType, D_MAILBOX);
    EXPECT_EQ(attributes.u32TimeOut, DB_NEVER_EXPIRES);
    // The start waits for TMNU alone. An answered message shows that the task is past its
    // start-up, so CMNU can be read.
    TEST_MENU_vSync();
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CMNU"), &value, &bValid, &attributes));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(attributes.DataType, D_UNKNOWN);
    // Priority 15: a writer of priority 14 wins.
    EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("CMNU"), 3, P_NVR));
    // Hiding and restoring are requests to the task as well; each snapshot waits until the request
    // has taken effect.
    U_MENU_vHideMenus();
    EXPECT_TRUE(TEST_MENU_Snapshot().bMenuHidden);
    U_MENU_vRestoreMenus();
    EXPECT_FALSE(TEST_MENU_Snapshot().bMenuHidden);
    // A command the task does not know is disposed of unread.
    const std::vector<S32> before = s_pools();
    s_vPost(CMD_ID_PLAY_TONE);
    TEST_MENU_vSync();
    // Equal counts show that the task gives back the message block even when it does not act on
    // the command.
    EXPECT_EQ(s_pools(), before);
  });
}

TEST(MenuTask, LanguageChangeSelectsTheFontSet) {
  GTEST_SKIP() << "the TrueType module offers no query of its font set yet";
}

TEST(MenuTask, AnotherWriterOfTheMailboxItemIsFatal) {
  char path[512];
  ASSERT_TRUE(HOSTFS_bResolve("/usr/tolvin/FATAL.LOG", path, sizeof path));
  // Removes the log of an earlier run, so that the text found below can only come from this one.
  std::remove(path);
  // Creates the directory in case it is not there, since opening a log file does not create its
  // parent.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Does not use s_vRunCase, which needs a task that starts up properly. Here the task's main
  // function is called directly and is expected to end the process.
  ChildResult r = TEST_RunInChild(
      [] {
        TEST_vServiceInit();
        H_DATABASE_vInit();
        // The mailbox item is taken before the task starts, with the highest priority and another
        // value, so the task's own registration cannot win.
        H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_MENU_vMain();
      },
      20000);
  // 10 is the status of the fatal exit. If the task carried on into its message loop instead, the
  // time limit would end the child and this would fail.
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  // The message is matched letter for letter, including its spelling, so it has to be changed here
  // together with the task's text.
  EXPECT_NE(text.str().find("Somebody else registered the Menu Task Maibox"), std::string::npos) << text.str();
}

}  // namespace
