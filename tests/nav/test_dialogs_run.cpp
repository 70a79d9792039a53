// The running unit in the simulator on a fresh board: MENU, the Nav tab and "Saved Tracks
// Defaults", each key chosen from the "menu dump" verb's active line, open the "Default Track"
// dialog (its 410-wide title bar from y 409 and the visibility row framed in entry 241, left edge
// X = o + (614 - o) / 2). DOWN and RIGHT three times step the style to 3 (a fourth RIGHT would be
// refused); EXIT asks "Save Changes?" and RIGHT answers Yes. "SNDS" is then 3, read back with the
// host verb "item", and the next snapshot has no dialog. Every wait has a deadline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// Whether a snapshot shows the dialog: the title bar's fill (entry 239) from X + 1 and the
// visibility row's frame (entry 241) from X + 1, X for a data-box column of 0 or 160 pixels.
// -1: the picture is not whole (not written yet).
int s_dialogShown(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0) return -1;
  const TestPng p = TEST_ReadPng(path);
  if (p.width != 1024 || p.height != 600 || p.px.size() != static_cast<size_t>(p.width) * p.height * p.channels)
    return -1;
  U32 start = 0;
  const U32 title = p.run(gCOLOR_pcolColorTable[239], 440, &start);  // above the title text
  const bool bTitle = title >= 400 && (start == 308 || start == 388 || start == 307 || start == 387);
  const U32 frame = p.run(gCOLOR_pcolColorTable[241], 355, &start);
  const bool bFrame = frame >= 400 && (start == 309 || start == 389 || start == 308 || start == 388);
  return bTitle && bFrame ? 1 : bTitle ? 2 : 0;
}

TEST(DialogsRun, TrackDefaultsOpenFromTheMenusAndSaveTheStyle) {
  const std::string board = TEST_FreshBoard("-dialogs");
  const std::string dump = board + "/menus.txt";
  const std::string row = "Saved Tracks Defaults";
  enum { START, ROWS, WALK, OPENING, STEPPED, GONE, DONE } phase = START;
  std::string previous, failure, snap;
  std::vector<std::string> walk;
  int steps = 0, unchanged = 0, snaps = 0, rights = 0, yeses = 0;
  bool sawDialog = false, sawGone = false;
  const auto fail = [&](const std::string& why) {
    failure = why;
    phase = DONE;
    return std::string("term\n");
  };
  const auto shoot = [&](const std::string& keys) {
    snap = board + "/dialog-" + std::to_string(static_cast<int>(phase)) + "-" + std::to_string(snaps++) + ".png";
    return keys + "snap " + snap + "\n";
  };
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = ROWS;
        return TEST_SimulatorStartScript() + "await log 60000 T_NAV_vHandleGPSDetected: GPS detected\nmenu dump " + dump +
               "\n";
      case ROWS: {
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string text = TEST_ReadFile(dump);
        unlink(dump.c_str());
        if (text.find("\t" + row) == std::string::npos) {
          if (++steps > 100) return fail("no \"" + row + "\" row in the dump:\n" + text);
          return "wait 100\nmenu dump " + dump + "\n";
        }
        steps = 0;
        phase = WALK;
        return "key tap MENU\nmenu dump " + dump + "\n";
      }
      case WALK: {
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string active = TEST_LastLine(TEST_ReadFile(dump));
        unlink(dump.c_str());
        if (++steps > 120) return fail("the menus never reached the row");
        if (active == previous && ++unchanged < 4) return "menu dump " + dump + "\n";
        unchanged = 0;
        previous = active;
        walk.push_back(active);
        const std::vector<std::string> f = TEST_TabFields(active);
        std::string key;
        if (f.size() < 2 || f[1] == "none" || f[1] == "hot") key = "MENU";
        else if (f[1] != "main" || f.size() < 5) key = "EXIT";
        else if (f[2] != "Nav") key = f[3] == "-" ? "RIGHT" : "UP";
        else if (f[3] != row) key = "DOWN";
        else {
          phase = OPENING;
          rights = 1;
          snaps = 0;
          return shoot("key tap RIGHT\n");
        }
        return "key tap " + key + "\nmenu dump " + dump + "\n";
      }
      case OPENING: {
        const int shown = s_dialogShown(snap);
        if (shown < 0) {
          if (access(snap.c_str(), F_OK) == 0 && ++steps > 200) return shoot("");
          return "";
        }
        steps = 0;
        if (shown != 1) {
          // The menu may drop a sideways key right after a move of its list: RIGHT again now and
          // then (on the open dialog's visibility row it would change nothing either).
          if (snaps % 6 == 0) {
            if (++rights > 8) return fail("RIGHT on the row never opened the dialog");
            return shoot("key tap RIGHT\n");
          }
          if (snaps > 60) return fail("the dialog never appeared");
          return shoot("wait 250\n");
        }
        sawDialog = true;
        phase = STEPPED;
        // Down to the style row, three steps to the last style.
        return "key tap DOWN\nkey tap RIGHT\nkey tap RIGHT\nkey tap RIGHT\nkey tap EXIT\nwait 500\n"
               "key tap RIGHT\nawait item SNDS = 3 3000\nitem SNDS\n";
      }
      case STEPPED: {
        // Answered Yes once the box was up; RIGHT before that was refused on style 3.
        const std::vector<long long> v = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "SNDS");
        if (!v.empty() && v.back() == 3) {
          phase = GONE;
          snaps = 0;
          return shoot("wait 250\n");
        }
        if (++steps < 100) return "";
        steps = 0;
        if (++yeses > 6) return fail("\"SNDS\" never became 3");
        return "key tap RIGHT\nawait item SNDS = 3 3000\nitem SNDS\n";
      }
      case GONE: {
        const int shown = s_dialogShown(snap);
        if (shown < 0) {
          if (access(snap.c_str(), F_OK) == 0 && ++steps > 200) return shoot("");
          return "";
        }
        if (shown != 0) {
          if (snaps > 40) return fail("the dialog stayed on the screen");
          return shoot("wait 250\n");
        }
        sawGone = true;
        phase = DONE;
        return "term\n";
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 540000);
  std::string path;
  for (const std::string& a : walk) path += a + "\n";
  ASSERT_EQ(failure, "") << path << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  EXPECT_EQ(phase, DONE) << path;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(sawDialog);
  EXPECT_TRUE(sawGone);
  const std::vector<long long> v = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "SNDS");
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back(), 3);
}

}  // namespace
