// The host verb "menu dump FILE": the registry's lines, written through FILE.tmp and a rename,
// and the "active" line that follows the highlight as keys move it. Each case runs the real
// menu task in a child process; keys are posted to its mailbox as the keyboard task would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/layer_id.h"
#include "board/host/hostctl.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/menu_dump.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

namespace {

constexpr LAYER_ID VIEW = static_cast<LAYER_ID>(20);

std::string s_folder(void) {
  char pattern[] = "/tmp/tolvin-menu-dump-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "/tmp";
}

ChildResult s_run(const std::function<void()>& body) {
  return TEST_RunInChild(
      [&body] {
        if (!TEST_MENU_bStart()) _exit(2);
        H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), VIEW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CUSR"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        TEST_MENU_vSync();
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
}

void s_vExpectClean(const ChildResult& r) {
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// The menu task's requests to the keyboard and view tasks are not looked at here.
void s_vDropRequests(void) {
  for (MBOX box : {M_KEYB, M_VIEW})
    while (void* message = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(message);
}

void s_vKey(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  TEST_MENU_vPostKey(key, KEY_DOWN, 1, cursor);
  TEST_MENU_vSync();
  s_vDropRequests();
}

// A press of the cursor pad and its release.
void s_vTap(CURSOR_POSITION direction) {
  TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_DOWN, 1, direction);
  TEST_MENU_vPostKey(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP);
  TEST_MENU_vSync();
  s_vDropRequests();
}

std::vector<std::string> s_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Writes the dump through the host control line, as a script does, and reads it back.
std::vector<std::string> s_dump(const std::string& path) {
  const std::string line = "menu dump " + path;
  EXPECT_TRUE(HOSTCTL_bExecuteLine(line.c_str()));
  return s_lines(path);
}

std::string s_active(const std::string& path) {
  const std::vector<std::string> lines = s_dump(path);
  return lines.empty() ? "(no lines)" : lines.back();
}

// Presses the cursor key in a direction until the dump's last line is the one wanted (a press
// that the menu does not take yet changes nothing); FALSE when 5 s pass first.
bool s_bPressUntil(const std::string& path, CURSOR_POSITION direction, const std::string& wanted) {
  return static_cast<bool>(TEST_WaitFor(
      [&] {
        if (s_active(path) == wanted) return true;
        s_vKey(KEY_BIT_CURSOR, direction);
        return s_active(path) == wanted;
      },
      5000));
}

const MENU_LIMITS kRangeLimits[] = {{U_NONE, 0, 10, 1}};
const U32 kOffOn[] = {0, 1};

// One tab with a slider, a sub-menu (holding an action) and a selector; one hot menu.
void s_vRegistry(void) {
  DB_TEXT_TABLE chart = TEST_MENU_Text("Chart");
  DB_TEXT_TABLE options = TEST_MENU_Text("Options");
  static DB_TEXT_TABLE s_options[1];
  static DB_TEXT_TABLE s_choices[2];
  s_options[0] = options;
  s_choices[0] = TEST_MENU_Text("Off");
  s_choices[1] = TEST_MENU_Text("On");
  H_DATABASE_bUpdateEverythingU32(FCID("SMOD"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SRNG"), 4, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_MENU_bRegisterTab(chart, CHART_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(TEST_MENU_Text("Range"), chart, static_cast<MENU_PRIORITY>(100), FCID("SRNG"),
                                 kRangeLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSubMenu(options, chart, static_cast<MENU_PRIORITY>(101), s_options, s_options, nullptr, 1,
                              M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(TEST_MENU_Text("Mode"), chart, static_cast<MENU_PRIORITY>(102), FCID("SMOD"), 2,
                                   s_choices, kOffOn, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(TEST_MENU_Text("Reset"), options, nullptr, static_cast<MENU_PRIORITY>(103), nullptr,
                                    FALSE, M_BASIC);
  U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("Zoom"), nullptr, static_cast<MENU_PRIORITY>(104), nullptr, FALSE,
                                M_BASIC, VIEW, SPLIT_FULL_WINDOW);
  TEST_MENU_vSync();
}

TEST(MenuDump, WritesEveryEntryThenTheOpenMenu) {
  const std::string folder = s_folder();
  s_vExpectClean(s_run([&folder] {
    MENU_DUMP_vStart();
    s_vRegistry();
    const std::string path = folder + "/menus.txt";
    const std::vector<std::string> expected = {
        "tab\t5\tChart",
        "main\tChart\t100\tslider\tSRNG\tRange",
        "main\tChart\t101\tsub_menu\t-\tOptions",
        "main\tChart\t102\tselection_box\tSMOD\tMode",
        "sub\tOptions\t103\taction\t-\tReset",
        "hot\t20/1\t104\taction\t-\tZoom",
        "active\tnone",
    };
    EXPECT_EQ(s_dump(path), expected);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // The MENU key opens the view's hot menu, a second press the main menu on its tab strip.
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tZoom\t-");
    s_vKey(KEY_BIT_MENU);
    const std::string strip = s_active(path);
    EXPECT_EQ(strip.rfind("active\tmain\t", 0), 0u) << strip;
    EXPECT_EQ(strip.substr(strip.size() - 4), "\t-\t-") << "the tab strip has the focus: " << strip;
    // Sideways keys are taken only a while after the menu opened: press until the dump shows
    // the tab, within a deadline.
    EXPECT_TRUE(s_bPressUntil(path, CURSOR_EAST, "active\tmain\tChart\t-\t-"));
    // Walking down the list by the dump: each press moves the highlight one row.
    std::vector<std::string> seen;
    for (int press = 0; press < 6 && (seen.empty() || seen.back() != "active\tmain\tChart\tMode\tOn"); press++) {
      s_vKey(KEY_BIT_CURSOR, CURSOR_SOUTH);
      seen.push_back(s_active(path));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"active\tmain\tChart\tRange\t4", "active\tmain\tChart\tOptions\t-",
                                              "active\tmain\tChart\tMode\tOn"}));
    // Up to the sub-menu and into it.
    s_vKey(KEY_BIT_CURSOR, CURSOR_NORTH);
    EXPECT_EQ(s_active(path), "active\tmain\tChart\tOptions\t-");
    EXPECT_TRUE(s_bPressUntil(path, CURSOR_EAST, "active\tsub\tOptions\tReset\t-"));
    // The registry is untouched by the dumps.
    const std::vector<std::string> again = s_dump(path);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.end() - 1),
              std::vector<std::string>(expected.begin(), expected.end() - 1));
  }));
  std::filesystem::remove_all(folder);
}

// A view's selector whose display item holds no value (a view registered before its item is
// written, or whose item has lapsed) shows its box on the first choice when highlighted: the
// dump reads that choice, as the screen does, not "-"; a selector with a value reads its value.
TEST(MenuDump, ASelectorWhoseItemHoldsNoValueReadsTheChoiceItsBoxShows) {
  const std::string folder = s_folder();
  s_vExpectClean(s_run([&folder] {
    MENU_DUMP_vStart();
    DB_TEXT_TABLE views = TEST_MENU_Text("Views");
    static DB_TEXT_TABLE s_choices[2];
    s_choices[0] = TEST_MENU_Text("Hidden");
    s_choices[1] = TEST_MENU_Text("Visible");
    H_DATABASE_bUpdateEverythingU32(FCID("SV40"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    U_MENU_bRegisterTab(views, SELECT_VIEWS_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(TEST_MENU_Text("Chart View"), views, static_cast<MENU_PRIORITY>(40), FCID("SV40"),
                                     2, s_choices, kOffOn, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(TEST_MENU_Text("NMEA2K Gauge View"), views, static_cast<MENU_PRIORITY>(42),
                                     FCID("SV42"), 2, s_choices, kOffOn, M_BASIC);
    TEST_MENU_vSync();
    const std::string path = folder + "/menus.txt";
    // Without a hot menu the MENU key opens the main menu at once.
    s_vKey(KEY_BIT_MENU);
    ASSERT_EQ(s_active(path).rfind("active\tmain\t", 0), 0u) << s_active(path);
    ASSERT_TRUE(s_bPressUntil(path, CURSOR_EAST, "active\tmain\tViews\t-\t-"));
    std::vector<std::string> seen;
    for (int press = 0; press < 2; press++) {
      s_vKey(KEY_BIT_CURSOR, CURSOR_SOUTH);
      seen.push_back(s_active(path));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"active\tmain\tViews\tChart View\tVisible",
                                              "active\tmain\tViews\tNMEA2K Gauge View\tHidden"}));
  }));
  std::filesystem::remove_all(folder);
}

// An open action list of a hot menu shows the choice its cursor is on as the row's value (a script
// picks a choice by it); closed, the value is "-". The chosen action runs on a sideways key.
int s_nTargetRuns = 0;
void s_vTarget(void) { s_nTargetRuns++; }
void s_vOther(void) {}

TEST(MenuDump, AnOpenActionListShowsTheChoiceUnderItsCursor) {
  const std::string folder = s_folder();
  s_vExpectClean(s_run([&folder] {
    MENU_DUMP_vStart();
    static DB_TEXT_TABLE s_choices[3];
    static MENU_FUNCTION s_actions[3] = {s_vOther, s_vTarget, s_vOther};
    static BOOLEAN s_confirm[3] = {FALSE, FALSE, FALSE};
    s_choices[0] = TEST_MENU_Text("Go To");
    s_choices[1] = TEST_MENU_Text("Target");
    s_choices[2] = TEST_MENU_Text("Grid");
    U_MENU_bRegisterHotActionListMenu(TEST_MENU_Text("Waypoint"), nullptr, static_cast<MENU_PRIORITY>(104), s_choices,
                                      s_actions, 3, M_BASIC, VIEW, SPLIT_FULL_WINDOW, FCID("CLWC"), s_confirm);
    TEST_MENU_vSync();
    const std::string path = folder + "/menus.txt";
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tWaypoint\t-");
    EXPECT_TRUE(s_bPressUntil(path, CURSOR_EAST, "active\thot\t20/1\tWaypoint\tGo To"));
    s_vKey(KEY_BIT_CURSOR, CURSOR_SOUTH);
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tWaypoint\tTarget");
    EXPECT_EQ(s_nTargetRuns, 0);
    // A sideways key right after a move up or down is not taken: pressed until the action ran.
    EXPECT_TRUE(TEST_WaitFor(
        [] {
          if (s_nTargetRuns == 0) s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
          return s_nTargetRuns > 0;
        },
        5000));
    EXPECT_EQ(s_nTargetRuns, 1);
  }));
  std::filesystem::remove_all(folder);
}

// A question that takes the keys but is no menu (the network's source question) is the active
// line while it is shown, over whatever menu is open; the menu's line comes back after it.
BOOLEAN s_bQuestionShown = FALSE;
BOOLEAN s_bQuestion(std::string* pFirst, std::string* pSecond) {
  if (!s_bQuestionShown) return FALSE;
  *pFirst = "2D Sonar Source not found.";
  *pSecond = "Turn\tOff";
  return TRUE;
}

TEST(MenuDump, AQuestionThatTakesTheKeysIsTheActiveLine) {
  const std::string folder = s_folder();
  s_vExpectClean(s_run([&folder] {
    MENU_DUMP_vStart();
    MENU_DUMP_vSetQuestion(s_bQuestion);
    s_vRegistry();
    const std::string path = folder + "/menus.txt";
    s_bQuestionShown = TRUE;
    EXPECT_EQ(s_active(path), "active\tquestion\t2D Sonar Source not found.\tTurn Off\tNo|Yes");
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_active(path), "active\tquestion\t2D Sonar Source not found.\tTurn Off\tNo|Yes");
    s_bQuestionShown = FALSE;
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tZoom\t-");
    MENU_DUMP_vSetQuestion(nullptr);
  }));
  std::filesystem::remove_all(folder);
}

// A screen of a higher floor that holds the keys but is no menu of the menu task (a dialog, the
// prediction menu) is the active line while it is shown, over an open menu; a question still
// comes first; the menu's line comes back after it.
BOOLEAN s_bDialogShown = FALSE;
BOOLEAN s_bDialog(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue) {
  if (!s_bDialogShown) return FALSE;
  *pKind = "dialog";
  *pTitle = "Select Lake";
  *pRow = "Lake\tTolvin";
  pValue->clear();
  return TRUE;
}
BOOLEAN s_bNeverShown(std::string*, std::string*, std::string*, std::string*) { return FALSE; }

TEST(MenuDump, AScreenThatHoldsTheKeysIsTheActiveLine) {
  const std::string folder = s_folder();
  s_vExpectClean(s_run([&folder] {
    MENU_DUMP_vStart();
    EXPECT_TRUE(MENU_DUMP_bAddScreen(s_bNeverShown));
    EXPECT_TRUE(MENU_DUMP_bAddScreen(s_bDialog));
    EXPECT_TRUE(MENU_DUMP_bAddScreen(s_bDialog));  // kept once
    s_vRegistry();
    const std::string path = folder + "/menus.txt";
    EXPECT_EQ(s_active(path).rfind("active\tdialog", 0), std::string::npos);
    s_bDialogShown = TRUE;
    EXPECT_EQ(s_active(path), "active\tdialog\tSelect Lake\tLake Tolvin\t-");
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_active(path), "active\tdialog\tSelect Lake\tLake Tolvin\t-");
    MENU_DUMP_vSetQuestion(s_bQuestion);
    s_bQuestionShown = TRUE;
    EXPECT_EQ(s_active(path), "active\tquestion\t2D Sonar Source not found.\tTurn Off\tNo|Yes");
    s_bQuestionShown = FALSE;
    MENU_DUMP_vSetQuestion(nullptr);
    s_bDialogShown = FALSE;
    const std::string menu = s_active(path);
    EXPECT_TRUE(menu.rfind("active\tmain\t", 0) == 0 || menu.rfind("active\thot\t", 0) == 0) << menu;
    MENU_DUMP_vRemoveScreen(s_bDialog);
    s_bDialogShown = TRUE;
    EXPECT_EQ(s_active(path).rfind("active\tdialog", 0), std::string::npos);
    MENU_DUMP_vRemoveScreen(s_bNeverShown);
    // Room for MENU_DUMP_SCREENS sources, no more.
    BOOLEAN (*const apfn[])(std::string*, std::string*, std::string*, std::string*) = {
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; },
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; },
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; },
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; },
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; },
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; },
        [](std::string*, std::string*, std::string*, std::string*) -> BOOLEAN { return FALSE; }};
    static_assert(sizeof apfn / sizeof apfn[0] == MENU_DUMP_SCREENS + 1);
    for (int i = 0; i < MENU_DUMP_SCREENS; i++) EXPECT_TRUE(MENU_DUMP_bAddScreen(apfn[i]));
    EXPECT_FALSE(MENU_DUMP_bAddScreen(apfn[MENU_DUMP_SCREENS]));
    for (auto* pfn : apfn) MENU_DUMP_vRemoveScreen(pfn);
  }));
  std::filesystem::remove_all(folder);
}

// The "Confirm:" box of a row that asks (as the hot menu's "Cancel MOB Navigation") is the active
// line while it is up, with the menu it belongs to and the box's statement; an action list's box
// reads the choice and the row's title. While the data manager holds the keys the line names the
// manager, not the main menu's row that opened it.
TEST(MenuDump, TheConfirmBoxAndTheDataManagerAreTheActiveLine) {
  const std::string folder = s_folder();
  s_vExpectClean(s_run([&folder] {
    MENU_DUMP_vStart();
    static DB_TEXT_TABLE s_choices[2];
    static MENU_FUNCTION s_actions[2] = {s_vOther, s_vOther};
    static BOOLEAN s_confirm[2] = {FALSE, TRUE};
    s_choices[0] = TEST_MENU_Text("Go To");
    s_choices[1] = TEST_MENU_Text("Delete");
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("Cancel MOB Navigation"), nullptr, static_cast<MENU_PRIORITY>(2),
                                  s_vOther, TRUE, M_BASIC, VIEW, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionListMenu(TEST_MENU_Text("Waypoint"), nullptr, static_cast<MENU_PRIORITY>(3), s_choices,
                                      s_actions, 2, M_BASIC, VIEW, SPLIT_FULL_WINDOW, 0, s_confirm);
    TEST_MENU_vSync();
    const std::string path = folder + "/menus.txt";
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tCancel MOB Navigation\t-");
    s_vTap(CURSOR_EAST);
    EXPECT_EQ(s_active(path), "active\tconfirm\t20/1\tCancel MOB Navigation\tNo|Yes");
    s_vTap(CURSOR_WEST);  // No
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tCancel MOB Navigation\t-");
    s_vTap(CURSOR_SOUTH);
    s_vTap(CURSOR_EAST);
    s_vTap(CURSOR_SOUTH);
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tWaypoint\tDelete");
    s_vTap(CURSOR_EAST);
    EXPECT_EQ(s_active(path), "active\tconfirm\t20/1\tDelete Waypoint\tNo|Yes");
    s_vKey(KEY_BIT_EXIT);  // the box goes, the list stays
    EXPECT_EQ(s_active(path), "active\thot\t20/1\tWaypoint\tDelete");
    // The data manager takes the keys as it opens ("Waypoints, Routes, Tracks"), and gives them
    // back as it closes.
    T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU);
    EXPECT_EQ(s_active(path), "active\tmanager\t-\t-\t-");
    T_MENU_vUpdateActivateMenu(NO_MENU);
    EXPECT_EQ(s_active(path), "active\tnone");
  }));
  std::filesystem::remove_all(folder);
}

TEST(MenuDump, AFolderThatDoesNotExistIsLoggedAndTheUnitRunsOn) {
  const std::string folder = s_folder();
  const ChildResult r = s_run([&folder] {
    MENU_DUMP_vStart();
    s_vRegistry();
    const std::string bad = folder + "/no/such/folder/menus.txt";
    EXPECT_FALSE(HOSTCTL_bExecuteLine(("menu dump " + bad).c_str()));
    EXPECT_FALSE(std::filesystem::exists(bad));
    // Bad arguments are refused without a file.
    EXPECT_FALSE(HOSTCTL_bExecuteLine("menu dump"));
    EXPECT_FALSE(HOSTCTL_bExecuteLine(("menu list " + folder + "/x").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
    // The menu task still answers, and a good path still works.
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_active(folder + "/menus.txt"), "active\thot\t20/1\tZoom\t-");
  });
  s_vExpectClean(r);
  EXPECT_NE(r.out.find("host control: menu dump: cannot write " + folder + "/no/such/folder/menus.txt.tmp"),
            std::string::npos)
      << r.out;
  std::filesystem::remove_all(folder);
}

}  // namespace
