// Keys from the host keypad to the settings files, end to end. Each case runs in a child
// process with a board folder of its own: the service layer, the data store, the host keypad
// FIFO and the NVRAM, keyboard and menu tasks as the unit runs them. Doubles stand in for the
// view task (it records the menu layers it is asked for and owns the VIEW and EXIT keys of its
// view, whose hot menu has an item) and for a settings task (it offers one selector in "Setup"
// and reports what it is told). The script writes key records into the FIFO, as the keypad
// would, and looks at what the doubles saw. The key path runs on the real 25-ms poll and the
// real timers: each key record is written once the key layer has taken the one before, and the
// script waits for what the tasks show (a published item, a line a double saw, an answered
// marker), never for a time, except where a rule of the menus is a time itself.
//
// The child ends either through the unit's own power-down (status 10) or with status 0; what
// it checked on the way is reported on standard output and judged by the parent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "board/devices/h_keyboard.h"
#include "board/host/hostfs.h"
#include "board/host/keypad_dev.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "unit/startup/main_start.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "support/child_process.h"
#include "support/keypad_records.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu_open.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

namespace {

constexpr LAYER_ID VIEW = static_cast<LAYER_ID>(20);
constexpr U32 SELECTOR_VALUES[] = {10, 20, 30, 40};
// "SX01": slot 1296 x 33 ("X") + 36 x 0 + 1 = 42,769, at byte 4 x 42,769 of "nvr_entries.dat".
constexpr size_t SX01_OFFSET = 171076;
static_assert(SX01_OFFSET == 4 * (1296 * 33 + 36 * 0 + 1));

// ---- What the doubles saw (written on their task threads, read by the script)

std::mutex s_seenMutex;
std::vector<std::string> s_viewSeen;      // "reg N", "unreg N", "key 0xK S", "cmd N"
std::vector<std::string> s_settingsSeen;  // "new V", "cmd N"

void s_vSaw(std::vector<std::string>& list, const std::string& line) {
  std::lock_guard<std::mutex> lock(s_seenMutex);
  list.push_back(line);
}
std::vector<std::string> s_take(std::vector<std::string>& list) {
  std::lock_guard<std::mutex> lock(s_seenMutex);
  std::vector<std::string> out;
  out.swap(list);
  return out;
}
bool s_bSawLine(std::vector<std::string>& list, const std::string& line) {
  std::lock_guard<std::mutex> lock(s_seenMutex);
  for (const std::string& seen : list) {
    if (seen == line) return true;
  }
  return false;
}

DB_TEXT_TABLE s_setupTab = nullptr;

// The view task's stand-in: "TVUE", the hot menu of its view, the VIEW and EXIT keys of the
// view; it records the layer requests and key events and acknowledges everything.
void s_vViewDouble(void) {
  U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("Hot item"), nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC, VIEW,
                                SPLIT_FULL_WINDOW);
  U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_BIT_VIEW | KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  // Published last: once "TVUE" is there, the registrations are on their way.
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_VIEW);
    while (void* message = L_MBOX_Receive(M_VIEW)) {
      const auto* header = static_cast<const GENERIC_MESSAGE*>(message);
      if (header->Cmd == CMD_ID_USER_TEST) {  // the script's marker: answered, not recorded
        H_MEMORY_vDumpMail(message);
        continue;
      }
      char line[64];
      if (header->Cmd == CMD_ID_REGISTER_LAYER) {
        snprintf(line, sizeof(line), "reg %d", static_cast<const MSG_REGISTER_LAYER*>(message)->layer);
      } else if (header->Cmd == CMD_ID_UNREGISTER_LAYER) {
        snprintf(line, sizeof(line), "unreg %d", static_cast<const MSG_UNREGISTER_LAYER*>(message)->layer);
      } else if (header->Cmd == CMD_ID_KEY_CHANGE) {
        const auto* key = static_cast<const MSG_KEY_CHANGE*>(message);
        snprintf(line, sizeof(line), "key 0x%X %d", static_cast<unsigned>(key->key), key->state);
      } else {
        snprintf(line, sizeof(line), "cmd %d", header->Cmd);
      }
      s_vSaw(s_viewSeen, line);
      H_MEMORY_vDumpMail(message);
    }
  }
}

// A settings task's stand-in ("TSET", mailbox M_NAV): it creates "SX01" with 10, offers it in
// "Setup" as the first row with the values 10, 20, 30, 40, and reports the changes it is told
// of on standard output as well.
void s_vSettingsDouble(void) {
  static const DB_TEXT_TABLE choices[] = {TEST_MENU_Text("ten"), TEST_MENU_Text("twenty"), TEST_MENU_Text("thirty"),
                                          TEST_MENU_Text("forty")};
  H_DATABASE_bUpdateEverythingU32(FCID("SX01"), 10, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_MENU_bRegisterMainSelectorMenu(TEST_MENU_Text("Setting X"), s_setupTab, MENU_SELECT_ACTIVE_SIDE, FCID("SX01"), 4,
                                   choices, SELECTOR_VALUES, M_BASIC);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SX01"), M_NAV, TRUE, FALSE, FALSE);
  // Published last, as the view's stand-in does.
  H_DATABASE_bUpdateEverythingU32(FCID("TSET"), M_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_NAV);
    while (void* message = L_MBOX_Receive(M_NAV)) {
      const auto* header = static_cast<const GENERIC_MESSAGE*>(message);
      std::string line = "cmd " + std::to_string(header->Cmd);
      if (header->Cmd == CMD_ID_NEW_DATA) {
        const auto* notice = static_cast<const MESSAGE_NEW_DATA*>(message);
        if (notice->FourCharId == FCID("SX01")) line = "new " + std::to_string(notice->dbValue.u32Val);
      }
      s_vSaw(s_settingsSeen, line);
      printf("E2E settings %s\n", line.c_str());
      fflush(stdout);
      H_MEMORY_vDumpMail(message);
    }
  }
}

FOURCHARID s_id(const char* text) {
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

bool s_bItemIs(const char* id, U32 expected) {
  U32 value = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(s_id(id), &value, &bValid, nullptr) && bValid && value == expected;
}

// The keyboard task has handled everything posted to it so far (a command it ignores as the
// marker; no task waits on SEMA_XID_COMPLETE here).
void s_vKeyboardSync(void) { EXPECT_TRUE(TEST_MailboxSync(M_KEYB, CMD_ID_USER_TEST, SEMA_XID_COMPLETE)); }

void s_vPost(MBOX mailbox, CMD_ID command) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(m, 0, sizeof(*m));
  m->Cmd = command;
  L_MBOX_Send(mailbox, m, NORMAL_PRIORITY, 0);
}

// The child's start: a fresh board folder, the service layer, the keypad FIFO, the three tasks
// and the doubles, the "Setup" and "Sonar" tabs the start-up task declares, then the run state.
void s_vBoot(const std::string& name) {
  TEST_KeypadBoot(name);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), VIEW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  auto published = [](const char* id) {
    return TEST_WaitFor([id] {
      BOOLEAN bValid = FALSE;
      return H_DATABASE_bFetchU32(s_id(id), nullptr, &bValid, nullptr) && bValid;
    }, 20000);
  };
  ASSERT_EQ(L_TASK_Start(TASK_NVRTASK), 0);
  ASSERT_TRUE(published("TNVR"));
  ASSERT_EQ(L_TASK_Start(TASK_MENUTASK), 0);
  ASSERT_TRUE(published("TMNU"));
  ASSERT_EQ(L_TASK_Start(TASK_KBDTASK), 0);
  ASSERT_TRUE(published("TKBD"));
  s_setupTab = TEST_MENU_Text("Setup");
  U_MENU_bRegisterTab(s_setupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  DB_TEXT_TABLE sonar = TEST_MENU_Text("Sonar");
  U_MENU_bRegisterTab(sonar, SONAR_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("Sonar item"), sonar, static_cast<MENU_PRIORITY>(1), nullptr, FALSE,
                                 M_BASIC);
  TEST_MENU_vSync();
  ASSERT_EQ(TEST_StartTask(TASK_VIEWTASK, s_vViewDouble), 0);
  ASSERT_EQ(TEST_StartTask(TASK_NAVTASK, s_vSettingsDouble), 0);
  ASSERT_TRUE(published("TVUE"));
  ASSERT_TRUE(published("TSET"));
  s_vPost(M_MENU, CMD_ID_RUN_SYSTEM);
  s_vPost(M_KEYB, CMD_ID_RUN_SYSTEM);
  // The menu task has posted its key registrations once it has handled the run state, the
  // doubles theirs before they published their mailboxes: the keyboard task has them all once
  // it answers a marker.
  TEST_MENU_vSync();
  s_vKeyboardSync();
}

// ---- The keypad side of the script

void s_vKeyRecord(const char* name, S32 value) {
  const std::string fifo = TEST_KeypadFifo(HOSTFS_pcBoardRoot());
  EXPECT_TRUE(TEST_WriteKeypadRecords(fifo, {TEST_KeypadKey(name, value)})) << name;
}
// The key layer's key for a host key name (the four direction keys are the cursor key).
HKEY_ID s_logicalKey(const std::string& name) {
  static const std::pair<const char*, HKEY_ID> keys[] = {
      {"POWER", HKEY_POWER}, {"MENU", HKEY_MENU},   {"EXIT", HKEY_EXIT},     {"VIEW", HKEY_VIEW},
      {"UP", HKEY_CURSOR},   {"DOWN", HKEY_CURSOR}, {"LEFT", HKEY_CURSOR},   {"RIGHT", HKEY_CURSOR},
  };
  for (const auto& key : keys) {
    if (name == key.first) return key.second;
  }
  ADD_FAILURE() << "no key layer key for " << name;
  return HKEY_NUM_KEYS;
}
// The key layer has taken the key's change: it is in that state with no event left to hand on.
bool s_bKeyLayerHas(HKEY_ID key, KEY_STATE state) {
  const H_KEY_STATE now = H_KEYBOARD_keyState(key);
  return now.state == state && !now.changed;
}
// A press and its release. The key layer polls the keypad every 25 ms and a press released
// before a poll is never seen, so the release is written once the layer has taken the press.
// The tap ends when the keyboard task has handed both on to the key's owner and the menu task
// has handled what it got of them (what it shows may be looked at then).
void s_vTap(const char* name) {
  const HKEY_ID key = s_logicalKey(name);
  s_vKeyRecord(name, TEST_KEYPAD_PRESSED);
  EXPECT_TRUE(TEST_WaitFor(std::string("the key layer to take ") + name + " down",
                           [key] { return s_bKeyLayerHas(key, KEY_DOWN); }));
  s_vKeyRecord(name, TEST_KEYPAD_RELEASED);
  EXPECT_TRUE(TEST_WaitFor(std::string("the key layer to take ") + name + " up",
                           [key] { return s_bKeyLayerHas(key, KEY_UP); }));
  s_vKeyboardSync();
  TEST_MENU_vSync();
}
U32 s_cmnu(void) {
  U32 value = 99;
  H_DATABASE_bFetchU32(FCID("CMNU"), &value, nullptr, nullptr);
  return value;
}
bool s_bMenuBecomes(U32 kind) {
  return TEST_WaitFor("CMNU " + std::to_string(kind), [kind] { return s_cmnu() == kind; });
}

// What the screen shows, read under the menu lock as the menu layers read it.
template <typename F>
auto s_screen(F f) {
  L_MUTEX_LockWait(RES_MENU);
  auto result = f();
  L_MUTEX_Unlock(RES_MENU);
  return result;
}
std::string s_highlighted(void) {
  return s_screen([] {
    const menu_item* item = T_MENU_pActiveItem();
    return item != nullptr && s_bMenuItemActive ? std::string(item->pMenuTitle[0]) : std::string("(tab strip)");
  });
}

// Opens the main menu through the hot menu and brings "Setup" forward on the tab strip. Every
// tap here follows the one before at once: the menus take every press, a RIGHT right after the
// menu opened or a row was reached as well.
void s_vOpenSetup(void) {
  s_vTap("MENU");
  ASSERT_TRUE(s_bMenuBecomes(EVIVERE_MENU)) << "CMNU " << s_cmnu();
  s_vTap("MENU");
  ASSERT_TRUE(s_bMenuBecomes(MAIN_MENU)) << "CMNU " << s_cmnu();
  for (int taps = 0; taps < static_cast<int>(NUM_TAB_PRIORITIES); taps++) {
    const S32 tab = s_screen([] { return s_activeTab; });
    if (tab == static_cast<S32>(SETUP_TAB_PRIORITY)) break;
    s_vTap("RIGHT");
    ASSERT_TRUE(TEST_WaitFor([tab] { return s_screen([] { return s_activeTab; }) != tab; }));
  }
  ASSERT_EQ(s_screen([] { return s_activeTab; }), static_cast<S32>(SETUP_TAB_PRIORITY));
}

// The key layer's set-up of the cursor key (a diagnostic copy of the keyboard task's table):
// with repeat and acceleration in four directions while the menu task holds it, neither while
// nobody does.
bool s_bCursorSetUp(BOOLEAN bHeldByMenus) {
  const H_KEY_STATE cursor = H_KEYBOARD_keyState(HKEY_CURSOR);
  return cursor.repeat == bHeldByMenus && cursor.accelerate == bHeldByMenus && cursor.c_mode == CURSOR_4;
}

void s_vReport(const char* what) {
  printf("E2E child checks %s: %s\n", what, ::testing::Test::HasFailure() ? "failed" : "ok");
  fflush(stdout);
}

std::vector<std::string> s_e2eLines(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : TEST_Lines(out)) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

TEST(KeysNvramE2e, SelectorStepsReachTheOwnerAndTheSettingsFiles) {
  const std::string board = [] {
    const char* base = getenv("TOLVIN_BOARD");
    return std::string(base != nullptr ? base : "board") + "/keys_nvram_e2e";
  }();
  ChildResult r = TEST_RunInChild(
      [] {
        s_vBoot("keys_nvram_e2e");
        // MENU in a view whose hot menu has items: the hot menu, and the menu task holds the
        // view's keys, so VIEW no longer reaches the view.
        s_take(s_viewSeen);
        s_vTap("MENU");
        EXPECT_TRUE(s_bMenuBecomes(EVIVERE_MENU)) << "CMNU " << s_cmnu();
        // The cursor key is the menu task's, with repeat and acceleration, four directions:
        // the key layer is set up for the head of its list.
        EXPECT_TRUE(TEST_WaitFor([] { return s_bCursorSetUp(TRUE); }));
        // VIEW goes to the menu task now; were it the view's, its event would be in the view's
        // mailbox before the layer requests of the MENU tap after it.
        s_vTap("VIEW");
        // MENU again: the main menu in place of the hot menu.
        s_vTap("MENU");
        EXPECT_TRUE(s_bMenuBecomes(MAIN_MENU)) << "CMNU " << s_cmnu();
        EXPECT_TRUE(TEST_WaitFor([] { return s_bSawLine(s_viewSeen, "reg 284"); }));
        EXPECT_EQ(s_take(s_viewSeen), (std::vector<std::string>{"reg 283", "unreg 283", "reg 284"}));
        // "Setup" forward, into its list (the selector is the first row), three steps right.
        for (int taps = 0; taps < static_cast<int>(NUM_TAB_PRIORITIES); taps++) {
          const S32 tab = s_screen([] { return s_activeTab; });
          if (tab == static_cast<S32>(SETUP_TAB_PRIORITY)) break;
          s_vTap("RIGHT");
          EXPECT_TRUE(TEST_WaitFor([tab] { return s_screen([] { return s_activeTab; }) != tab; }));
        }
        EXPECT_EQ(s_screen([] { return s_activeTab; }), static_cast<S32>(SETUP_TAB_PRIORITY));
        s_vTap("DOWN");
        EXPECT_TRUE(TEST_WaitFor([] { return s_highlighted() == "Setting X"; })) << s_highlighted();
        for (U32 value : {20u, 30u, 40u}) {
          s_vTap("RIGHT");
          const std::string line = "new " + std::to_string(value);
          EXPECT_TRUE(TEST_WaitFor(line, [&line] { return s_bSawLine(s_settingsSeen, line); })) << line;
        }
        // MENU a third time closes every menu; an EXIT at once (within the 400-ms hold that
        // starts when the menu task handles the MENU tap) is swallowed by the hold.
        s_take(s_viewSeen);
        s_vTap("MENU");
        s_vTap("EXIT");
        EXPECT_TRUE(s_bMenuBecomes(NO_MENU)) << "CMNU " << s_cmnu();
        EXPECT_TRUE(TEST_WaitFor([] { return s_bSawLine(s_viewSeen, "unreg 283"); }));
        EXPECT_EQ(s_take(s_viewSeen), (std::vector<std::string>{"unreg 308", "unreg 285", "unreg 284", "unreg 283"}));
        EXPECT_TRUE(TEST_WaitFor("the cursor key to be nobody's again", [] { return s_bCursorSetUp(FALSE); }));
        // After the hold, EXIT is the view's again: EXIT taps until the view has one (a tap
        // while the hold lasts goes to the menu task and does nothing); each tap is in the
        // view's mailbox, or not, once the tap ends, and handled once the view answers a marker.
        EXPECT_TRUE(TEST_WaitFor("EXIT to reach the view", [] {
          s_vTap("EXIT");
          EXPECT_TRUE(TEST_MailboxSync(M_VIEW, CMD_ID_USER_TEST, SEMA_XID_COMPLETE));
          return s_bSawLine(s_viewSeen, "key 0x8 2");
        }));
        s_vTap("VIEW");
        EXPECT_TRUE(TEST_WaitFor([] { return s_bSawLine(s_viewSeen, "key 0x2 2"); }));
        EXPECT_EQ(s_take(s_viewSeen), (std::vector<std::string>{"key 0x8 2", "key 0x2 2"}));
        s_vReport("before power");
        // Power held: past 3 s the keyboard task starts the orderly shutdown, which tells the
        // other tasks to end (the view's stand-in sees it), waits for the key's release, saves
        // the settings and ends the process.
        s_vKeyRecord("POWER", TEST_KEYPAD_PRESSED);
        if (TEST_WaitFor([] { return s_bSawLine(s_viewSeen, "cmd " + std::to_string(CMD_ID_SHUTDOWN)); }, 30000)) {
          s_vKeyRecord("POWER", TEST_KEYPAD_RELEASED);
        }
        TEST_WaitFor([] { return false; }, 30000);  // the deadline for the process to end
        printf("E2E still running\n");
        fflush(stdout);
        _exit(3);
      },
      120000);
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_EQ(s_e2eLines(r.out, "E2E child checks "), (std::vector<std::string>{"before power: ok"})) << r.out;
  // The settings task was told of each step once, in order.
  std::vector<std::string> news;
  for (const std::string& line : s_e2eLines(r.out, "E2E settings ")) {
    if (line.rfind("new ", 0) == 0) news.push_back(line);
  }
  EXPECT_EQ(news, (std::vector<std::string>{"new 20", "new 30", "new 40"})) << r.out;
  EXPECT_NE(r.out.find("T_KEYBOARD_vShutdown: power down"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  // "nvr_entries.dat" holds 40 in the slot of "SX01".
  std::ifstream in(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary);
  std::vector<char> entries((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(entries.size(), SX01_OFFSET + 4);
  EXPECT_EQ(std::vector<U8>(entries.begin() + SX01_OFFSET, entries.begin() + SX01_OFFSET + 4),
            (std::vector<U8>{0x28, 0x00, 0x00, 0x00}));
}

TEST(KeysNvramE2e, RestoreDefaultsThroughItsConfirmation) {
  ChildResult r = TEST_RunInChild(
      [] {
        s_vBoot("restore_defaults");
        H_DATABASE_bUpdateEverythingU32(FCID("SBAK"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("SCDW"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("SCIW"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        s_vOpenSetup();
        s_vTap("DOWN");
        for (int rows = 0; rows < 10 && s_highlighted() != "Restore Defaults"; rows++) s_vTap("DOWN");
        ASSERT_EQ(s_highlighted(), "Restore Defaults");
        EXPECT_EQ(s_screen([] { return T_MENU_pActiveItem()->priority; }), MENU_RESTORE_FACTORY_DEFAULTS);
        // Right: the confirmation; right again: the action.
        s_take(s_viewSeen);
        s_vTap("RIGHT");
        EXPECT_TRUE(TEST_WaitFor([] { return s_bSawLine(s_viewSeen, "reg 308"); }));
        s_take(s_viewSeen);
        s_take(s_settingsSeen);
        while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS) {
        }
        s_vTap("RIGHT");
        EXPECT_TRUE(TEST_WaitFor([] { return s_bSawLine(s_settingsSeen, "cmd " + std::to_string(CMD_ID_RESET_POS)); }));
        EXPECT_TRUE(TEST_WaitFor([] { return s_bSawLine(s_viewSeen, "cmd " + std::to_string(CMD_ID_RESET_POS)); }));
        // The menu task was told too: it closes its menus.
        EXPECT_TRUE(s_bMenuBecomes(NO_MENU)) << "CMNU " << s_cmnu();
        EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 10000), lsSUCCESS);
        struct Row {
          const char* id;
          U32 value;
        };
        for (const Row& row : {Row{"SDBV", 1}, Row{"SBAK", 10}, Row{"SRDF", 1}, Row{"SCDW", 0}, Row{"SCIW", 0}}) {
          EXPECT_TRUE(s_bItemIs(row.id, row.value)) << row.id;
        }
        s_vReport("restore");
        _exit(0);
      },
      60000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(s_e2eLines(r.out, "E2E child checks "), (std::vector<std::string>{"restore: ok"})) << r.out;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// The unit's program on a fresh board: power held for 3 s ends it with status 10 after the
// orderly shutdown, which it logs. A key already down when the key layer starts gives no event,
// and the script cannot see when the layer runs: it holds the key for 4 s and lets it go, up
// to five times, so that a press made before the layer ran (a slow start) is followed by one
// the layer sees. Once the shutdown has begun the release only ends its wait for the key.
TEST(KeysNvramE2e, PowerHeldEndsTheUnitsProgram) {
  const char* bin = getenv("TOLVIN_BIN");
  const char* base = getenv("TOLVIN_BOARD");
  const std::string board = std::string(base != nullptr ? base : "board") + "/power_key";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board);
  const std::string script = board + "-script.txt";
  {
    std::ofstream out(script);
    out << "wait 2000\n";
    for (int round = 0; round < 5; round++) out << "key down POWER\nwait 4000\nkey up POWER\nwait 100\n";
  }
  ChildResult r = TEST_RunProgram({bin != nullptr ? bin : "build/tolvin"},
                                  {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script}, 120000);
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("T_KEYBOARD_vShutdown: power down"), std::string::npos) << r.out;
}

}  // namespace
