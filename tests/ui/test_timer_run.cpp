// The countdown timer in the running unit on a fresh board folder, driven by a host script the
// way a person would: through the splash, "Simulator" and the first-start screens to the main
// menu, one tab left to "Alarms" ("Timer Setup" and "Start Timer" below "Alarm Tone"), "Timer
// Setup" opened and set to 0 h 0 min 10 s, "Start". The main menu is opened while the countdown
// runs ("Stop Timer" in the row of "Start Timer") and closed again before the end. After 10 s the
// expiry question "Timer Alarm" with "Clear" / "Repeat" is up; "Repeat" takes it away and brings
// it back after the same length; "Clear" takes it away for good and "Start Timer" is back.
//
// The snapshots stay in the test's board folder for a person to look at (alarms_idle.png,
// setup.png, started.png, alarms_running.png, expired.png, repeated.png, repeat_running.png,
// expired_again.png, cleared.png, alarms_after.png). The expiry question is compared with the dialog library's
// own drawing of it; the rows of the "Alarms" tab are compared between the snapshots.
#include <gtest/gtest.h>

#include <string>

#include "core/h_database.h"
#include "gfx/color.h"
#include "gfx/g_icon.h"
#include "gfx/g_truetype.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "ui/u_dialog.h"
#include "ui/u_fonts.h"

namespace {

// Colour-table entries of the menus as the unit starts (RGB565).
constexpr COLOR AMBER = 0xFDC4;  // 241: focus frames, the active tab
constexpr COLOR TAB = 0x3A08;    // 238: header and title-strip fill
constexpr COLOR ARROW = 0xFEC0;  // the selection arrows' yellow

// Pixels of colour c on row y between x0 and x1.
U32 s_count(const TestPng& s, COLOR c, U32 x0, U32 x1, U32 y) {
  U32 n = 0;
  for (U32 x = x0; x <= x1; x++) n += s.at(x, y) == c;
  return n;
}

// Pixels of the band y0 .. y1 (y up), x0 .. x1, that differ between two snapshots.
U32 s_differ(const TestPng& a, const TestPng& b, U32 x0, U32 x1, U32 y0, U32 y1) {
  U32 n = 0;
  for (U32 y = y0; y <= y1; y++)
    for (U32 x = x0; x <= x1; x++) n += a.at(x, y) != b.at(x, y);
  return n;
}

// The expiry question as the dialog library draws it, over two backgrounds: the pixels that
// come out alike are the dialog's own.
struct ExpiryDialog {
  TestFrame one{0x1111}, two{0x2222};
  ExpiryDialog() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    EXPECT_EQ(G_TRUETYPE_bInit(), TRUE);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    for (TestFrame* frame : {&one, &two}) {
      U_DIALOG_vDrawDialogWithConfirm(&frame->bmp, "Confirm:", "Timer Alarm", U_FONTS_pRegularFont(17), "Clear",
                                      "Repeat", JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
    }
  }
  // How many of the dialog's pixels the snapshot shows as drawn (*pCovered: how many there are).
  U32 same(const TestPng& snap, U32* pCovered) const {
    U32 covered = 0, same = 0;
    for (S32 y = 0; y < 600; y++) {
      for (S32 x = 0; x < 1024; x++) {
        if (one.at(x, y) != two.at(x, y)) continue;
        covered++;
        same += snap.at(static_cast<U32>(x), static_cast<U32>(y)) == one.at(x, y);
      }
    }
    *pCovered = covered;
    return same;
  }
};

TEST(TimerRun, FiveSecondCountdownRepeatThenClear) {
  const std::string board = TEST_FreshBoard("-timer");
  const auto png = [&board](const char* name) { return board + "/" + name; };
  // Start-up as in the menu run: MENU during the splash, "Simulator", EXIT on the disclaimer
  // and on the quick-setup menu, MENU twice (the view has a hot menu) to the main menu on
  // "Setup"; LEFT five times ("Yv Chart", "Chart" and "Nav" of the navigation task and the
  // sonar tab of the unit's own transducer lie between) brings "Alarms" forward.
  std::string script = "key tap MENU\nwait 1000\nkey tap RIGHT\nwait 2500\nkey tap EXIT\nwait 4000\n"
                       "key tap EXIT\nwait 1500\nkey tap MENU\nwait 1500\nkey tap MENU\nwait 1500\n"
                       "key tap LEFT\nwait 800\nkey tap LEFT\nwait 800\nkey tap LEFT\nwait 800\n"
                       "key tap LEFT\nwait 800\nkey tap LEFT\nwait 1500\n";
  // "Start Timer" is the eleventh row (after the 2D sonar's depth and fish alarms, the 360
  // unit's "360 Retract Alarm", the temperature task's two alarm rows, the navigation task's
  // three, "Alarm Tone" and "Timer Setup"): eleven DOWNs from the tab scroll the list and show it
  // focused at the bottom. Every picture of the tab is taken that way.
  std::string toStart;
  for (int i = 0; i < 11; i++) toStart += "key tap DOWN\nwait 300\n";
  script += toStart + "wait 800\n";
  script += "snap " + png("alarms_idle.png") + "\n";
  // "Timer Setup" one row up, down to the seconds, ten rights.
  script += "key tap UP\nwait 1000\nkey tap RIGHT\nwait 1200\nkey tap DOWN\nwait 600\nkey tap DOWN\nwait 600\n";
  for (int i = 0; i < 10; i++) script += "key tap RIGHT\nwait 500\n";
  script += "snap " + png("setup.png") + "\n";
  // Down to "Start", right: the countdown runs from here (call it T).
  script += "key tap DOWN\nwait 700\nkey tap RIGHT\nwait 1500\n";
  script += "snap " + png("started.png") + "\n";
  // The main menu while it runs (T + 7.3 s), closed again before T + 10 s.
  script += "key tap MENU\nwait 1000\nkey tap MENU\nwait 1000\n" + toStart + "wait 800\n";
  script += "snap " + png("alarms_running.png") + "\n";
  // EXIT takes the focus from the row back to the tab, the second EXIT closes the menu.
  script += "key tap EXIT\nwait 300\nkey tap EXIT\nwait 500\n";
  // The one-second check after T + 10 s raises the question; snapped at about T + 14 s.
  script += "wait 6000\nsnap " + png("expired.png") + "\n";
  // "Repeat" (call it R): the question goes and comes back 10 s (plus up to a check) later:
  // not there at R + 1 s and R + 4 s, there at R + 12 s.
  script += "key tap RIGHT\nwait 1000\nsnap " + png("repeated.png") + "\n";
  script += "wait 3000\nsnap " + png("repeat_running.png") + "\n";
  script += "wait 8000\nsnap " + png("expired_again.png") + "\n";
  // "Clear": the question goes; "Start Timer" is back in "Alarms".
  script += "key tap LEFT\nwait 1000\nsnap " + png("cleared.png") + "\n";
  script += "key tap MENU\nwait 1000\nkey tap MENU\nwait 1200\n" + toStart + "wait 800\n";
  script += "snap " + png("alarms_after.png") + "\n";
  script += "term\n";

  // The script starts once the splash shows and the key layer runs: MENU during the splash
  // must reach the start-up menu.
  ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script, {}, 120000);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("run state 4"), std::string::npos) << r.out;  // the simulator

  const TestPng idle = TEST_ReadPng(png("alarms_idle.png"));
  const TestPng setup = TEST_ReadPng(png("setup.png"));
  const TestPng started = TEST_ReadPng(png("started.png"));
  const TestPng running = TEST_ReadPng(png("alarms_running.png"));
  const TestPng expired = TEST_ReadPng(png("expired.png"));
  const TestPng repeated = TEST_ReadPng(png("repeated.png"));
  const TestPng repeatRunning = TEST_ReadPng(png("repeat_running.png"));
  const TestPng again = TEST_ReadPng(png("expired_again.png"));
  const TestPng cleared = TEST_ReadPng(png("cleared.png"));
  const TestPng after = TEST_ReadPng(png("alarms_after.png"));
  for (const TestPng* snap : {&idle, &setup, &started, &running, &expired, &repeated, &repeatRunning, &again, &cleared, &after}) {
    ASSERT_EQ(snap->width, 1024u) << board;
  }

  // "Alarms" is shown with its timer row focused (the amber frame's top line at 125) in all
  // three menu pictures.
  for (const TestPng* snap : {&idle, &running, &after}) EXPECT_GE(snap->run(AMBER, 125), 500u) << board;

  // Rows 54 px high under the strip, scrolled by one: "Zadi ZA Alarm" of the 2D sonar,
  // "Temp. Alarm" and "Aux. Temp. Alarm" of the temperature task and "Off Course Alarm",
  // "Arrival Alarm" and "Drift Alarm" of the navigation task in 236 .. 558, "Alarm Tone" in
  // 182 .. 234, "Timer Setup" in 128 .. 180, "Start Timer" / "Stop Timer" in 74 .. 126 and the
  // scroll mark below it; the simulation banner blinks below 40. The menu hangs in the middle
  // third; x 330 .. 700 holds it. While the countdown runs only the timer's row differs; after
  // "Clear" the tab is as it was.
  EXPECT_EQ(s_differ(idle, running, 330, 700, 132, 558), 0u) << "the rows above, Alarm Tone and Timer Setup";
  // The row's label itself changes, at the menu's left edge.
  EXPECT_GT(s_differ(idle, running, 205, 700, 78, 122), 50u) << "Start Timer became Stop Timer";
  EXPECT_EQ(s_differ(idle, running, 330, 700, 40, 72), 0u) << "the scroll mark below";
  EXPECT_EQ(s_differ(idle, after, 330, 700, 40, 599), 0u) << "Start Timer is back";

  // The set-up dialog replaces the menu: its title strip fills the dialog's 408-px width at
  // x 309 .. 716 (the tab strip there is cut into tabs; the view's header starts at 357), and
  // the focused seconds row (third, its line at 398) shows the yellow arrows on both sides of
  // its number: 0 < seconds < 59.
  EXPECT_LT(s_count(idle, TAB, 309, 716, 594), 380u);
  EXPECT_LT(s_count(started, TAB, 309, 716, 594), 380u);
  EXPECT_GE(s_count(setup, TAB, 309, 716, 594), 400u);
  EXPECT_GE(s_count(setup, ARROW, 420, 500, 427), 5u) << "left arrow";
  EXPECT_GE(s_count(setup, ARROW, 520, 600, 427), 5u) << "right arrow";
  for (U32 y : {535u, 481u}) EXPECT_EQ(s_count(setup, ARROW, 330, 700, y), 0u) << "hours and minutes rows unfocused";

  // The expiry question is up exactly as the dialog library draws it, twice; the pictures
  // between (just started, after "Repeat", after "Clear") do not show it.
  const ExpiryDialog dialog;
  U32 covered = 0;
  const U32 shownExpired = dialog.same(expired, &covered);
  EXPECT_GT(covered, 20000u);
  EXPECT_EQ(shownExpired, covered) << png("expired.png");
  EXPECT_EQ(dialog.same(again, &covered), covered) << png("expired_again.png");
  for (const TestPng* snap : {&started, &running, &repeated, &repeatRunning, &cleared}) {
    EXPECT_LT(dialog.same(*snap, &covered), covered * 9 / 10) << board;
  }
}

}  // namespace
