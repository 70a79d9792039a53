// The menus in the running unit on a fresh board folder, driven by a host script the way a
// person would: MENU during the splash and "Simulator", EXIT on the disclaimer, then the
// quick-setup menu of the first start, EXIT, VIEW to the snapshot view, MENU twice (the view has
// a hot menu) to the main menu's Setup tab, DOWN into its list and on to "User Mode" (LEFT and
// RIGHT change it), then to "Restore Defaults", whose RIGHT asks "Confirm:". The snapshots stay
// in the test's board folder for a person to look at (quick_setup.png, hot_menu.png,
// main_menu_setup.png, main_menu_first_row.png, main_menu_item.png, user_mode_left.png,
// user_mode_right.png, confirm.png); the test probes them for the strips and frames the menu
// layers draw, in the start-up colours, and compares the dialog with the dialog library's own
// drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "base/g_types.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"
#include "ui/dialog/u_dialog.h"
#include "ui/menu/u_menu_controls.h"

namespace {

// Colour-table entries of the menus as the unit starts (RGB565).
constexpr COLOR BODY = 0x5ACB;       // 237: menu body, notification bar
constexpr COLOR TAB = 0x3A08;        // 238: header and title-strip fill
constexpr COLOR SEPARATOR = 0x8410;  // 236: row separators
constexpr COLOR AMBER = 0xFDC4;      // 241: focus frames

// Pixels of row band y0 .. y1 that differ between two snapshots.
U32 s_differ(const TestPng& a, const TestPng& b, U32 y0, U32 y1) {
  U32 n = 0;
  for (U32 y = y0; y <= y1; y++)
    for (U32 x = 0; x < 1024; x++) n += a.at(x, y) != b.at(x, y);
  return n;
}

// The main menu: the active tab in amber focus on the strip's bottom row (559), and rows 54
// pixels high with their separators at 505 and 451.
// The bottom line of the "User Mode" row's frame: the seventh row of the Setup list.
constexpr U32 kUserModeFrame = 505 - 54 * 6;

bool s_bMainMenu(const TestPng& s) { return s.run(AMBER, 559) >= 185 && s.run(SEPARATOR, 505) >= 150; }

TEST(MenuDrawRun, QuickSetupThenTheMainMenu) {
  const std::string board = TEST_FreshBoard("-menus");
  const std::string quick = board + "/quick_setup.png";
  const std::string hot = board + "/hot_menu.png";
  const std::string main = board + "/main_menu_setup.png";
  const std::string first = board + "/main_menu_first_row.png";
  const std::string item = board + "/main_menu_item.png";
  const std::string right = board + "/user_mode_right.png";
  const std::string left = board + "/user_mode_left.png";
  const std::string confirm = board + "/confirm.png";
  // Each snapshot waits until the screen shows the pixel that tells its state (a loaded machine
  // may take long to draw).
  // MENU opens the start-up menu ("Simulator" highlighted: no transducer), RIGHT takes it, EXIT
  // closes the disclaimer; then the quick-setup menu of the first start is open.
  std::ostringstream start;
  start << "key tap MENU\nawait item CVEW = 2 60000\nkey tap RIGHT\nawait item CVEW = 3 60000\nkey tap EXIT\n"
        << "await item CMNU = 1 60000\n"
        << "await pixel 500 563 0x3A08 60000\nawait pixel 500 400 0x5ACB 30000\n"  // its strip and body
        << "snap " << quick << "\n"
        // The main menu's Setup list has the speed task's rows once the simulated GPS gives a
        // speed.
        << "key tap EXIT\nawait item IPFI = 2 60000\nawait item ISOG > 0 60000\n"
        // The sonar history has registered its items (and views) once. The factory settings of
        // a first start may reach it later, or not at all when they went out before its mailbox
        // was known: it then registers them again and the view may move on from the one that
        // went. So the view is not known for good here: a MENU that finds a view without a hot
        // menu opens the main menu, which the walk below closes before it looks for the view
        // again.
        << "await log 60000 vRegisterDatabaseItems: update YST2 to\n"
        << "item CVEW\n";
  // The snapshot view's hot menu, the main menu's Setup tab and its first row, each menu taken
  // as open once a "menu dump" names it in its "active" line (a key is pressed again only when
  // five seconds of dumps show it not taken), then drawn. The rows are then reached by their
  // titles: DOWN, and a "menu dump" until its "active" line names another row (the key taken),
  // until it names the row wanted.
  const std::string dump = board + "/menu";
  std::ostringstream hotShown;
  hotShown << "await pixel 500 545 0xFDC4 30000\n"  // the hot menu's first row
           << "snap " << hot << "\n";
  std::ostringstream mainShown;
  mainShown << "await pixel 500 559 0xFDC4 30000\n"  // the main menu's active tab
            << "snap " << main << "\n"
            << "key tap DOWN\nawait pixel 500 505 0xFDC4 30000\n"  // the first row's frame
            << "snap " << first << "\n";
  // "User Mode" (the seventh row, below the four units rows and the NMEA 2000 pressure and
  // volume units of the simulator): LEFT changes it, RIGHT back. Its frame's bottom line lies
  // at 505 - 54 x 6.
  // The live-charting task's five-second note of a first start ("Selected Soundmesh Nullmark Card
  // removed. ...", after GPS detection) may lie over the menu: each snapshot waits until the
  // note's left frame (column 305, row 300 from the top) is gone.
  const std::string noNote = "await pixel 305 299 !0xFDC4 30000\n";
  std::ostringstream userMode;
  userMode << "await pixel 500 " << kUserModeFrame << " 0xFDC4 30000\nwait 1500\n"  // the row's frame
           << noNote << "snap " << item << "\n"
           << "key tap LEFT\nawait pixel 202 " << kUserModeFrame + 1 << " !0x0000 30000\n"  // the other mode
           << noNote << "snap " << left << "\n"
           << "key tap RIGHT\nawait pixel 202 " << kUserModeFrame + 1 << " 0x0000 30000\n"
           << noNote << "snap " << right << "\n";
  // "Restore Defaults": RIGHT asks "Confirm:".
  std::ostringstream restore;
  restore << "key tap RIGHT\n"  // taken at once after the DOWN that reached the row
          << "await pixel 307 235 0xFDC4 30000\n"  // the confirmation's frame
          << "snap " << confirm << "\n"
          << "key tap LEFT\nwait 1000\n"
          << "term\n";

  // The row the "active" line of a dump, its last, names ("" while the file is not complete).
  auto activeRow = [](const std::string& text) -> std::string {
    if (text.empty() || text.back() != '\n') return "";
    const std::vector<std::string> fields = TEST_TabFields(TEST_LastLine(text));
    if (fields.empty() || fields[0] != "active") return "";
    return fields.size() >= 4 ? fields[1] + "|" + fields[3] : "?";
  };

  // The start goes in once the splash shows and the key layer runs (MENU during the splash must
  // reach the start-up menu). Then VIEW until the snapshot view (155), whose hot menu the
  // snapshots show, each press waiting for the view to change, and the rest of the script.
  bool started = false;
  size_t seen = 0;
  int taps = 0;
  enum { VIEWS, HOT, CLOSE, MAIN, TO_USER_MODE, TO_RESTORE, DONE } phase = VIEWS;
  int dumps = 0, polls = 0, downs = 0, menuTaps = 0, closes = 0, exits = 0;
  std::string before, trail;  // the active row before the last DOWN; the rows passed
  auto nextDump = [&]() { return "menu dump " + dump + std::to_string(++dumps) + ".txt\n"; };
  auto next = [&](const std::string& out) -> std::string {
    if (!started) {
      for (const std::string& text : TEST_SplashTakesKeys()) {
        if (out.find(text) == std::string::npos) return "";
      }
      started = true;
      return start.str();
    }
    if (phase == DONE) return "";
    if (phase == VIEWS) {
      const std::vector<long long> views = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW");
      if (views.size() == seen) return "";
      seen = views.size();
      if (views.back() == 155 || ++taps > 24) {
        phase = HOT;
        return "key tap MENU\n" + nextDump();
      }
      return "key tap VIEW\nawait item CVEW != " + std::to_string(views.back()) + " 30000\nitem CVEW\n";
    }
    // Read the last dump asked for.
    const std::string row = activeRow(TEST_ReadFile(dump + std::to_string(dumps) + ".txt"));
    if (row.empty()) return "";
    if (phase == CLOSE) {
      // The main menu EXITed (one level a tap) until no menu is open; then the view again.
      if (row == "?") {
        trail += "closed\n";
        phase = VIEWS;
        seen = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW").size();
        taps = polls = 0;
        before.clear();
        return "item CVEW\n";
      }
      if (row == before && ++polls < 40) return "wait 50\n" + nextDump();
      if (++exits > 8) {
        trail += "lost at " + row + "\n";
        phase = DONE;
        return "term\n";
      }
      before = row;
      polls = 0;
      return "key tap EXIT\n" + nextDump();
    }
    if (phase == HOT && row.rfind("main|", 0) == 0 && ++closes <= 3) {
      // The view under MENU had no hot menu (it moved on after the walk saw the snapshot view,
      // or a MENU pressed again found the hot menu open): close it and find the view again.
      trail += "main menu instead of the hot menu: " + row + "\n";
      phase = CLOSE;
      before = row;
      polls = exits = 0;
      menuTaps = 0;
      return "key tap EXIT\n" + nextDump();
    }
    if (phase == HOT || phase == MAIN) {
      const std::string want = phase == HOT ? "hot|" : "main|";
      if (row.rfind(want, 0) == 0) {
        trail += row + "\n";
        polls = 0;
        if (phase == HOT) {
          phase = MAIN;
          return hotShown.str() + "key tap MENU\n" + nextDump();
        }
        phase = TO_USER_MODE;
        return mainShown.str() + nextDump();
      }
      // Still the menu before (or none): dump again, and press again after two seconds of it.
      const std::string prior = phase == HOT ? "?" : "hot|";
      const bool waiting = row.rfind(prior, 0) == 0;
      if (waiting && ++polls < 100) return "wait 50\n" + nextDump();
      if (waiting && ++menuTaps <= 3) {
        trail += "again after " + row + "\n";
        polls = 0;
        return "key tap MENU\n" + nextDump();
      }
      trail += "lost at " + row + "\n";
      phase = DONE;
      return "term\n";
    }
    // A row walk.
    const std::string want = phase == TO_USER_MODE ? "main|User Mode" : "main|Restore Defaults";
    if (row == want) {
      trail += row + "\n";
      before.clear();
      polls = 0;
      if (phase == TO_USER_MODE) {
        phase = TO_RESTORE;
        return userMode.str() + nextDump();
      }
      phase = DONE;
      return restore.str();
    }
    if (downs > 40 || row.rfind("main|", 0) != 0) {  // lost: end the run, the checks below tell
      trail += "lost at " + row + "\n";
      phase = DONE;
      return "term\n";
    }
    // The DOWN not taken yet: dump again (a second DOWN after two seconds without a change).
    if (!before.empty() && row == before && ++polls < 40) return "wait 50\n" + nextDump();
    trail += row + "\n";
    before = row;
    polls = 0;
    downs++;
    return "key tap DOWN\n" + nextDump();
  };
  ChildResult r = TEST_RunUnitDriven(board, next, {}, 180000);
  if (FILE* log = std::fopen((board + "/host/unit.log").c_str(), "w")) {  // kept for a failed run
    std::fwrite(r.out.data(), 1, r.out.size(), log);
    std::fclose(log);
  }
  EXPECT_LE(taps, 24) << "the snapshot view never came up\n" << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("run state 4"), std::string::npos) << r.out;  // the simulator
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  EXPECT_EQ(phase, DONE) << trail;
  EXPECT_NE(trail.find("main|Restore Defaults"), std::string::npos) << trail;

  // The quick-setup menu hangs from the top with its title strip over the body.
  const TestPng q = TEST_ReadPng(quick);
  ASSERT_EQ(q.width, 1024u) << quick;
  EXPECT_GE(q.run(TAB, 563), 416u) << quick;
  EXPECT_GE(q.run(BODY, 400), 416u) << quick;

  // MENU once shows the view's hot menu, hanging from the top; the second the main menu.
  const TestPng h = TEST_ReadPng(hot);
  ASSERT_EQ(h.width, 1024u) << hot;
  EXPECT_FALSE(s_bMainMenu(h)) << hot;
  EXPECT_GE(h.run(AMBER, 545), 378u) << hot;  // its first row, active
  const TestPng m = TEST_ReadPng(main);
  ASSERT_EQ(m.width, 1024u) << main;
  EXPECT_TRUE(s_bMainMenu(m)) << main;
  EXPECT_GE(m.run(SEPARATOR, 451), 150u) << main;

  // DOWN moves the three-pixel amber frame into the list: the first row's frame bottom at 505
  // (three rows of it), and the tab loses its focus outline.
  const TestPng f = TEST_ReadPng(first);
  ASSERT_EQ(f.width, 1024u) << first;
  for (U32 y = 505; y <= 507; y++) EXPECT_GE(f.run(AMBER, y), 185u) << first << " " << y;
  EXPECT_LT(f.run(AMBER, 559), 185u) << first;
  // The walk ends on "User Mode", the seventh row, framed.
  const TestPng i = TEST_ReadPng(item);
  ASSERT_EQ(i.width, 1024u) << item;
  EXPECT_GE(i.run(AMBER, kUserModeFrame), 185u) << item;
  EXPECT_LT(i.run(AMBER, kUserModeFrame + 54), 185u) << item;
  // "User Mode" stands on its last choice: LEFT changes it (and the list the mode shows),
  // RIGHT brings it back. The simulation banner blinks at the bottom: rows below 40 are left
  // out of the comparison.
  const TestPng l1 = TEST_ReadPng(left);
  const TestPng r1 = TEST_ReadPng(right);
  ASSERT_EQ(l1.width, 1024u) << left;
  ASSERT_EQ(r1.width, 1024u) << right;
  EXPECT_GT(s_differ(i, l1, kUserModeFrame + 1, kUserModeFrame + 53), 0u) << left;

  // "Restore Defaults" asks with the dialog library's confirmation: title "Confirm:", the
  // item's title as the statement, "No" and "Yes". The dialog covers what lies beneath it, so
  // the pixels it draws alike over two backgrounds must be in the snapshot as drawn here.
  const TestPng c = TEST_ReadPng(confirm);
  ASSERT_EQ(c.width, 1024u) << confirm;
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  TestFrame one(0x1111), two(0x2222);
  for (TestFrame* frame : {&one, &two}) {
    U_DIALOG_vDrawDialogWithConfirm(&frame->bmp, "Confirm:", "Restore Defaults", U_MENU_pFont(17, FALSE), "No", "Yes",
                                    JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  }
  U32 covered = 0, same = 0;
  for (U32 y = 0; y < 600; y++) {
    for (U32 x = 0; x < 1024; x++) {
      if (one.at(x, y) != two.at(x, y)) continue;
      covered++;
      same += c.at(x, y) == one.at(x, y);
    }
  }
  EXPECT_GT(covered, 20000u) << confirm;
  EXPECT_EQ(same, covered) << confirm;

  // RIGHT brought "User Mode" back: the screen is as before LEFT. A note of the start (the
  // simulated motor's "Vectro Connected") comes and goes in the alarm bar along the top in
  // between: the rows the bar covers, as the dialog library draws it, are left out too.
  TestFrame barOne(0x1111), barTwo(0x2222);
  for (TestFrame* frame : {&barOne, &barTwo}) U_DIALOG_vDrawDialogAlarm(&frame->bmp, "Vectro Connected");
  U32 barLow = 600;  // the lowest row the bar covers
  for (U32 y = 0; y < 600; y++) {
    for (U32 x = 0; x < 1024 && barLow == 600; x++) {
      if (barOne.at(x, y) == barTwo.at(x, y)) barLow = y;
    }
  }
  ASSERT_LT(barLow, 600u) << "the alarm bar draws nothing";
  ASSERT_GT(barLow, kUserModeFrame + 54) << "the alarm bar reaches the menu rows";
  EXPECT_EQ(s_differ(i, r1, 40, barLow - 1), 0u) << right;
}

}  // namespace
