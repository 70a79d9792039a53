// The countdown timer in the running unit on a fresh board folder, driven by a host script the
// way a person would: through the splash, "Simulator" and the first-start screens to the main
// menu, one tab left to "Alarms" ("Timer Setup" and "Start Timer" below "Alarm Tone"), "Timer
// Setup" opened and set to 0 h 0 min 20 s, "Start". The main menu is opened while the countdown
// runs ("Stop Timer" in the row of "Start Timer") and closed again before the end. After 20 s the
// expiry question "Timer Alarm" with "Clear" / "Repeat" is up; "Repeat" takes it away and brings
// it back after the same length; "Clear" takes it away for good and "Start Timer" is back.
//
// The snapshots stay in the test's board folder for a person to look at (alarms_idle.png,
// setup.png, started.png, alarms_running.png, expired.png, repeated.png, repeat_running.png,
// expired_again.png, cleared.png, alarms_after.png). The expiry question is compared with the dialog library's
// own drawing of it; the rows of the "Alarms" tab are compared between the snapshots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// The newest "CVEW" line of the board's items.log (-1: none) and how many there are.
long s_newestView(const std::string& board, size_t* pCount) {
  std::istringstream in(TEST_ReadFile(board + "/host/items.log"));
  long view = -1;
  *pCount = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream one(line);
    std::string ms, id, state;
    long value = 0;
    if (one >> ms >> id >> state >> value && id == "CVEW" && state == "valid") {
      view = value;
      ++*pCount;
    }
  }
  return view;
}

// The keypad is scanned every 25 ms: two taps of one key need a release between them that a
// scan sees, else they are one press. Every tap of text is followed by such a release.
std::string s_withReleases(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    out += line + "\n";
    if (line.rfind("key tap ", 0) == 0) out += "wait 150\n";
  }
  return out;
}

// Whether the unit's host-control FIFO took all of text.
bool s_bSend(const std::string& board, const std::string& text) {
  const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The "active" line of a menu dump file, its last ("" while the file is not complete).
std::string s_activeLine(const std::string& file) {
  const std::string text = TEST_ReadFile(file);
  return text.empty() || text.back() != '\n' ? "" : TEST_LastLine(text);
}

// Looked at on every turn of the unit's output collection: sends startUp once the splash takes
// keys, VIEW until the review view shows; once the navigation task has detected the simulated
// GPS, MENU until a menu dump names the view's hot menu (a note of the start, such as the
// simulated motor's "Vectro Connected", holds the keys for some seconds and takes a MENU: it is
// pressed again after five seconds of dumps without the menu); then script.
std::function<bool(const std::string&)> s_Driver(const std::string& board, const std::string& startUp,
                                                 const std::string& script) {
  struct State {
    int stage = 0;
    size_t seen = 0;
    long view = -1;
    int dumps = 0;
    Clock::time_point next{}, read{};
  };
  auto st = std::make_shared<State>();
  return [=](const std::string& out) {
    if (st->stage == 0) {
      for (const std::string& text : TEST_SplashTakesKeys()) {
        if (out.find(text) == std::string::npos) return false;
      }
      if (s_bSend(board, s_withReleases(startUp))) st->stage = 1;
      return false;
    }
    if (st->stage == 1 || st->stage == 2) {
      size_t count = 0;
      const long view = s_newestView(board, &count);
      if (count == 0) return false;  // the start-up has not ended yet
      const bool fresh = count > st->seen && (st->stage == 1 || view != st->view);
      if (fresh) {
        st->seen = count;
        st->view = view;
        if (view == 155) {
          const std::string first = "await log 60000 T_NAV_vHandleGPSDetected: GPS detected\nkey tap MENU\n";
          if (s_bSend(board, s_withReleases(first) + "menu dump " + board + "/hot1.txt\n")) {
            st->stage = 3;
            st->dumps = 1;
            st->next = Clock::time_point::max();  // set once the GPS is detected
          }
          return false;
        }
        st->stage = 2;
        if (s_bSend(board, "key tap VIEW\n")) st->next = Clock::now() + std::chrono::seconds(5);
        return false;
      }
      if (Clock::now() >= st->next) {
        // Not changed yet: tapped again after 5 s of readings.
        if (s_bSend(board, "key tap VIEW\n")) st->next = Clock::now() + std::chrono::seconds(5);
      } else if (Clock::now() >= st->read) {
        if (s_bSend(board, "item CVEW\n")) st->read = Clock::now() + std::chrono::milliseconds(300);
      }
    }
    if (st->stage == 3) {
      const std::string active = s_activeLine(board + "/hot" + std::to_string(st->dumps) + ".txt");
      if (active.empty()) return false;  // the dump asked for is not written yet
      if (active.rfind("active\thot\t", 0) == 0) {
        if (s_bSend(board, s_withReleases(script))) st->stage = 4;
        return false;
      }
      if (st->next == Clock::time_point::max()) st->next = Clock::now() + std::chrono::seconds(5);
      std::string again = "wait 100\n";
      if (Clock::now() >= st->next) {
        again = s_withReleases("key tap MENU\n");
        st->next = Clock::now() + std::chrono::seconds(5);
      }
      if (s_bSend(board, again + "menu dump " + board + "/hot" + std::to_string(st->dumps + 1) + ".txt\n")) st->dumps++;
    }
    return false;
  };
}

TEST(TimerRun, FiveSecondCountdownRepeatThenClear) {
  const std::string board = TEST_FreshBoard("-timer");
  const auto png = [&board](const char* name) { return board + "/" + name; };
  // Every step waits for what the screen or the data store shows once the step before it has
  // landed (a loaded machine may take long to draw), never for a guessed time. Pixels (y up):
  // an open menu or set-up dialog dims the view with black odd rows ((1000, 471) black); the
  // amber focus frames and tabs; the set-up dialog's title strip at (320, 594); the yellow
  // arrows of the focused seconds row at (455, 426) (left, seconds above 0) and (565, 426)
  // (right); the expiry question's amber border at (512, 363).
  const std::string noMask = "await pixel 1000 471 !0x0000 60000\n";
  const std::string question = "await pixel 512 363 0xFDC4 120000\n";
  const std::string noQuestion = "await pixel 512 363 !0xFDC4 60000\n";
  // Start-up to the simulator, the quick-setup menu of the first start closed; the line "item
  // CVEW" then tells the test which view the run started in.
  const std::string startUp = TEST_SimulatorStartScript() + "item CVEW\n";
  std::string script;
  // MENU twice (the view has a hot menu) to the main menu on "Setup"; LEFT five times ("Yv
  // Chart", "Chart" and "Nav" of the navigation task and the sonar tab of the unit's own
  // transducer lie between) brings "Alarms" forward.
  const std::string toMainMenu = "key tap MENU\nawait pixel 500 545 0xFDC4 60000\nkey tap MENU\n";
  const std::string alarmsTab = "await pixel 210 559 0xFDC4 60000\n";
  // The navigation task registers its tabs and alarm rows once the simulated GPS is detected:
  // the driver opens the hot menu after that (above); MENU again goes to the main menu.
  script += "await pixel 500 545 0xFDC4 60000\nkey tap MENU\nawait pixel 500 559 0xFDC4 60000\n";
  // The active tab's amber frame starts 54 px further left with each step (tab k of the strip
  // covers x 210 + 54 k on line 559, which the tab to its right does not).
  for (int tab = 4; tab >= 0; tab--) script += "key tap LEFT\nawait pixel " + std::to_string(210 + 54 * tab) + " 559 0xFDC4 60000\n";
  // "Start Timer" is the eleventh row (after the 2D sonar's depth and fish alarms, the 360
  // unit's "360 Retract Alarm", the temperature task's two alarm rows, the navigation task's
  // three, "Alarm Tone" and "Timer Setup"): eleven DOWNs from the tab scroll the list by two rows
  // and show it focused at the bottom (its amber frame's top line at 125). Every picture of the
  // tab is taken that way.
  std::string toStart;
  for (int row = 1; row <= 9; row++) {
    toStart += "key tap DOWN\nawait pixel 500 " + std::to_string(125 + 54 * (9 - row)) + " 0xFDC4 60000\n";
  }
  // The tenth scrolls the list: the up mark shows at (500, 56); the eleventh scrolls it once more
  // (a tap returns once the key scan took it).
  toStart += "key tap DOWN\nawait pixel 500 56 0xFFFF 60000\nawait pixel 500 125 0xFDC4 60000\n";
  // The frame stays at 125 on the eleventh, so the scroll itself is awaited: the row above the
  // frame no longer shows "Alarm Tone"'s value "Medium" (the stem of its "M" at 723, 142 turns
  // to the menu body).
  toStart += "key tap DOWN\nawait pixel 500 125 0xFDC4 60000\nawait pixel 723 142 0x5ACB 60000\n";
  script += toStart + "snap " + png("alarms_idle.png") + "\n";
  // "Timer Setup" one row up (its frame at 179), opened; down to the seconds, twenty rights.
  script += "key tap UP\nawait pixel 500 179 0xFDC4 60000\nkey tap RIGHT\nawait pixel 320 594 0x3A08 60000\n";
  script += "key tap DOWN\nkey tap DOWN\nawait pixel 565 426 0xFEC0 60000\n";
  for (int i = 0; i < 20; i++) script += "key tap RIGHT\n";
  script += "await pixel 455 426 0xFEC0 60000\nsnap " + png("setup.png") + "\n";
  // Down to "Start", right: the countdown runs from here (the setting is saved with the start).
  // The countdown starts before the set-up dialog has left the screen: its strip (at 320, 594)
  // is awaited gone.
  script += "key tap DOWN\nkey tap RIGHT\nawait item STAW > 0 60000\n" + noMask;
  script += "await pixel 320 594 !0x3A08 60000\nsnap " + png("started.png") + "\n";
  // The main menu while it runs ("Stop Timer" in the row of "Start Timer"), closed again: EXIT
  // takes the focus from the row back to the tab, the second EXIT closes the menu.
  script += toMainMenu + alarmsTab + toStart + "snap " + png("alarms_running.png") + "\n";
  script += "key tap EXIT\nawait pixel 500 125 !0xFDC4 60000\nkey tap EXIT\n" + noMask;
  // The one-second check after the countdown's end raises the question.
  script += question + "snap " + png("expired.png") + "\n";
  // "Repeat": the question goes and comes back after the same length. The countdown's remaining
  // seconds ("ITAW") show it running anew (12 or more), then a few seconds on (11 or fewer)
  // without the question.
  script += "key tap RIGHT\n" + noQuestion + "snap " + png("repeated.png") + "\n";
  script += "await item ITAW >= 12 60000\nawait item ITAW <= 11 60000\nsnap " + png("repeat_running.png") + "\n";
  script += question + "snap " + png("expired_again.png") + "\n";
  // "Clear": the question goes; "Start Timer" is back in "Alarms".
  script += "key tap LEFT\n" + noQuestion + "snap " + png("cleared.png") + "\n";
  script += toMainMenu + alarmsTab + toStart + "snap " + png("alarms_after.png") + "\n";
  script += "term\n";

  // The start-up goes once the splash shows and the key layer runs: MENU during the splash must
  // reach the start-up menu. Which view the run starts in depends on which task registers its
  // view first: VIEW goes round the views until the review view (layer 155, "CVEW"), whose hot
  // menu the script opens; each tap is followed by readings of "CVEW" until it changed (a tap
  // the unit was not ready for is tapped again). Then the script goes.
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, {"TOLVIN_BOARD=" + board}, s_Driver(board, startUp, script),
                                       0, 120000);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("run state 4"), std::string::npos) << r.out;  // the simulator
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;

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
