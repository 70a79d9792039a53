// The power-key panel in the running unit on a fresh board folder, driven by a
// host script the way a person would: MENU during the splash and "Simulator",
// EXIT on the disclaimer, EXIT on the quick-setup menu of the first start
// (which marks the quick configuration done, "SQCD" TRUE), then, with the
// simulator's motor linked, POWER opens the panel (CONTRAST_LAYER, with the
// motor's rows) and POWER on its first row closes it again. The
// snapshots stay in the test's board folder for a person to look at
// (power_before.png, power_panel.png, power_closed.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/display/t_display_menu.h"
#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "ui/dialog/u_dialog_bars.h"

namespace {

// Colour-table entries of the menus as the unit starts (RGB565).
constexpr COLOR BORDER = 0x0000;     // 32: panel border
constexpr COLOR SEPARATOR = 0x8410;  // 236: row separators
constexpr COLOR BODY = 0x5ACB;       // 237: panel fill
constexpr COLOR TAB = 0x3A08;        // 238: the last row's separator
constexpr COLOR AMBER = 0xFDC4;      // 241: the highlighted row's frame

TEST(PowerMenuRun, PowerOpensThePanelAfterTheQuickSetupAndClosesIt) {
  const std::string board = TEST_FreshBoard("-power");
  const std::string before = board + "/power_before.png";
  const std::string panel = board + "/power_panel.png";
  const std::string closed = board + "/power_closed.png";
  // The hint "Press and hold POWER to turn unit Off" as the dialog library's
  // notification, drawn here over two backgrounds: the pixels it draws alike over
  // both must be in a snapshot of the panel as drawn here.
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  TestFrame one(0x1111), two(0x2222);
  for (TestFrame *frame : {&one, &two}) {
    U_DIALOG_vDrawDialogGenericNotification(&frame->bmp, "Press and hold POWER to turn unit Off");
  }
  auto hintPixels = [&](const TestPng &s) {
    U32 same = 0;
    for (U32 y = 0; y < 600; y++)
      for (U32 x = 0; x < 1024; x++) same += one.at(x, y) == two.at(x, y) && s.at(x, y) == one.at(x, y);
    return same;
  };
  U32 covered = 0;
  for (U32 y = 0; y < 600; y++)
    for (U32 x = 0; x < 1024; x++) covered += one.at(x, y) == two.at(x, y);
  EXPECT_GT(covered, 10000u);
  // The panel shows: its first row's amber frame along the top line, the hint, and the
  // last of the six rows' separator. The display task takes the motor's items (type, state,
  // version) from change notices as they come, so under load a first frame of the panel may
  // still lack the trim row; the snapshots go on until the rows are complete.
  const auto shows = [&](const TestPng &s) {
    return s.run(AMBER, 599) >= POWER_MENU_MIN_WIDTH && hintPixels(s) == covered &&
           s.run(TAB, 276) >= POWER_MENU_MIN_WIDTH;
  };

  // Once the simulator has linked its motor (whose rows the panel then has), a
  // snapshot; POWER, snapshots until one shows the panel (POWER again every 2 s
  // while none does: a note of the start may take the key that closes it, at most
  // three times); POWER on its first row, snapshots until one shows it gone.
  enum { START, BEFORE, PANEL, CLOSED, DONE } phase = START;
  std::string snap, failure;
  int snaps = 0, presses = 0;
  const auto shoot = [&](const std::string &keys) {
    snap = board + "/power-" + std::to_string(static_cast<int>(phase)) + "-" + std::to_string(snaps++) + ".png";
    return keys + "snap " + snap + "\n";
  };
  auto next = [&](const std::string &out) -> std::string {
    if (phase == START) {
      for (const std::string &text : TEST_SplashTakesKeys())
        if (out.find(text) == std::string::npos) return "";
      phase = BEFORE;
      return shoot(TEST_SimulatorStartScript() + "await item IPUF = 1 60000\nawait item IPMS = 3 60000\nawait item IP30 = 1 60000\n");
    }
    if (phase == DONE) return "";
    const TestPng s = TEST_ReadPng(snap);
    if (s.width != 1024 || s.height != 600) return "";  // not written whole yet
    if (phase == BEFORE) {
      std::filesystem::rename(snap, before);
      phase = PANEL;
      snaps = 0;
      presses = 1;
      return shoot("key tap POWER\n");
    }
    if (phase == PANEL && shows(s)) {
      std::filesystem::rename(snap, panel);
      phase = CLOSED;
      snaps = 0;
      return shoot("key tap POWER\n");
    }
    if (phase == CLOSED && s.run(AMBER, 599) < POWER_MENU_MIN_WIDTH && hintPixels(s) < covered * 9 / 10) {
      std::filesystem::rename(snap, closed);
      phase = DONE;
      return "term\n";
    }
    if (snaps > 40) {
      failure = phase == PANEL ? "POWER never showed the panel" : "POWER never closed the panel";
      phase = DONE;
      return "term\n";
    }
    if (phase == PANEL && snaps % 8 == 0 && presses < 4) {
      presses++;
      return shoot("key tap POWER\nwait 250\n");
    }
    return shoot("wait 250\n");
  };

  // The script starts once the splash shows and the key layer runs: MENU during the splash
  // must reach the start-up menu.
  ChildResult r = TEST_RunUnitDriven(board, next, {}, 180000);
  ASSERT_EQ(failure, "") << TEST_Ending(r);
  EXPECT_EQ(r.status, 2) << TEST_Ending(r);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << TEST_Ending(r);
  EXPECT_NE(r.out.find("run state 4"), std::string::npos) << TEST_Ending(r);  // the simulator

  const TestPng b = TEST_ReadPng(before);
  const TestPng p = TEST_ReadPng(panel);
  const TestPng c = TEST_ReadPng(closed);
  ASSERT_EQ(b.width, 1024u) << before;
  ASSERT_EQ(p.width, 1024u) << panel;
  ASSERT_EQ(c.width, 1024u) << closed;

  // The simulator links its simulated motor, so the panel has six rows (trim, stow, sonar,
  // backlight, night mode, standby), 54 pixels each, hanging from the top; the first row is
  // highlighted by amber frames from row 546 to the top row, as wide as the panel. The trim
  // row's arrows ("Up", "Down") are drawn across the frame's bottom line and left side.
  U32 x0 = 0;
  const U32 w = p.run(AMBER, 599, &x0);
  ASSERT_EQ(w, POWER_MENU_MIN_WIDTH) << panel;  // English texts: the minimum panel width
  U32 right = 0, left = 0;
  for (U32 y = 546; y <= 599; y++) {
    right += p.at(x0 + w - 1, y) == AMBER;
    left += p.at(x0, y) == AMBER;
  }
  EXPECT_EQ(right, 54u) << panel;
  EXPECT_GE(left, 40u) << panel;
  // The panel's left edge is centred in the view area right of the readout
  // column.
  bool centred = false;
  for (U32 origin = 0; origin < 1024 && !centred; origin++) {
    centred = T_DISPLAY_s32PanelLeft(origin, w) == static_cast<S32>(x0);
  }
  EXPECT_TRUE(centred) << "left edge " << x0;
  // The next three rows: the border on both sides, the fill inside, separators at the rows'
  // lower edges (492, 438); the last row's own separator (entry 238) on row 600 - 6 x 54 = 276.
  auto rowLines = [&](const TestPng &s) {
    U32 n = 0;
    for (U32 y = 385; y <= 537; y++) {  // below the trim row's arrow
      const bool separator = y == 492 || y == 438;  // drawn across the border
      const COLOR edge = separator ? SEPARATOR : BORDER;
      const COLOR inside = separator ? SEPARATOR : BODY;
      n += s.at(x0, y) == edge && s.at(x0 + w - 1, y) == edge && s.at(x0 + 2, y) == inside;
    }
    return n;
  };
  EXPECT_EQ(rowLines(p), 153u) << panel;
  U32 last = 0;
  EXPECT_EQ(p.run(TAB, 276, &last), w) << panel;
  EXPECT_EQ(last, x0) << panel;

  EXPECT_EQ(hintPixels(p), covered) << panel;

  // Nothing of it before POWER, nor after POWER on the first row closed it.
  for (const TestPng *s : {&b, &c}) {
    EXPECT_LT(s->run(AMBER, 546), w);
    EXPECT_LT(rowLines(*s), 40u);
    EXPECT_LT(hintPixels(*s), covered * 9 / 10);
  }
}

}  // namespace
