// The unit's program in the simulator with the 360 transducer ("SSTS" 16 in its settings): the
// pod deploys, VIEW reaches the 360 view (24), whose snapshot shows the disc centred at (511,
// 300) with its outer circle of radius 292, its range rings and the boat; the zoom keys change
// "PPIZ" and the circle; the range box under the sweep shows the sweep range setting; INFO and
// EXIT enter and leave the quick-sweep setting; "Retract 360 Sonar" and "Deploy 360 Sonar" of
// the main menu take the disc away and bring it back. Every step waits for what the unit shows (items,
// log texts, pixels, snapshots), never for a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/store/h_nvram.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/ui_canvas.h"
#include "support/unit_run.h"

namespace {

class Unit {
 public:
  explicit Unit(const std::string& board) : m_board(board) {}
  // Asks for an item and waits until its next line is in the log; its value (-1: not valid).
  long long Item(const std::string& id, const std::string& why) {
    const size_t before = Lines(id);
    TEST_WriteControl(m_board, "item " + id);
    EXPECT_TRUE(TEST_WaitFor(id + " logged " + why, [&] { return Lines(id) > before; }, 90000));
    std::istringstream in(TEST_ReadFile(m_board + "/host/items.log"));
    std::string line, ms, name, state;
    long long value = -1;
    while (std::getline(in, line)) {
      std::istringstream one(line);
      long long bits = 0;
      if (one >> ms >> name >> state && name == id) value = state == "valid" && one >> bits ? bits : -1;
    }
    return value;
  }
  // The item's value read as a float (its bits as the log gives them).
  float Float(const std::string& id, const std::string& why) {
    const long long bits = Item(id, why);
    const U32 u = static_cast<U32>(bits);
    float f = 0.0f;
    std::memcpy(&f, &u, sizeof f);
    return bits < 0 ? NAN : f;
  }
  // The `menu dump` verb's active line ("" when no dump came).
  std::string Active() {
    const std::string file = m_board + "/menus-" + std::to_string(++m_dumps) + ".txt";
    TEST_WriteControl(m_board, "menu dump " + file);
    if (!TEST_WaitFor("menu dump " + file, [&] { return access(file.c_str(), F_OK) == 0; }, 60000)) return "";
    return TEST_LastLine(TEST_ReadFile(file));
  }
  // How many lines of an item the log holds, whatever their state.
  size_t Lines(const std::string& id) const {
    std::istringstream in(TEST_ReadFile(m_board + "/host/items.log"));
    std::string line, ms, name;
    size_t n = 0;
    while (std::getline(in, line)) {
      std::istringstream one(line);
      if (one >> ms >> name && name == id) n++;
    }
    return n;
  }
  // A snapshot of the screen once the condition holds in it (at most 120 tries).
  template <class F>
  bool Snap(const std::string& name, TestPng* pPng, F&& ok) {
    for (int k = 0; k < 120; k++) {
      const std::string file = m_board + "/" + name + std::to_string(k) + ".png";
      TEST_WriteControl(m_board, "snap " + file);
      if (!TEST_WaitFor("snapshot " + file, [&] { return TEST_ReadPng(file).width == 1024; }, 60000)) return false;
      *pPng = TEST_ReadPng(file);
      if (ok(*pPng)) return true;
    }
    return false;
  }

 private:
  std::string m_board;
  int m_dumps = 0;
};

// The first column left of x0 on row y (the disc's centre row 300 by default) that is not the background.
S32 FirstFromRight(const TestPng& png, COLOR bg, S32 x0, U32 y = 300) {
  for (S32 x = x0; x > 511; x--)
    if (png.at(static_cast<U32>(x), y) != bg) return x;
  return -1;
}

// Whether the ring colour appears on the centre row within 2 px right of the centre + r.
bool RingAt(const TestPng& png, COLOR ring, S32 r) {
  for (S32 x = 511 + r - 2; x <= 511 + r + 2; x++)
    if (png.at(static_cast<U32>(x), 300) == ring) return true;
  return false;
}

// How many pixels of the 149 x 47 range box at (876, 10) disagree between the snapshot and the
// same box drawn here with the range's text: a pixel in the snapshot's frame-and-text colour (the
// colour of the frame's corner) must be text or frame here, and a pixel of text or frame here
// must differ from the snapshot's box fill (its smoothed edges blend into the fill).
U32 RangeBoxDiffers(const TestPng& png, float fShown, BOOLEAN bRings, U32 u32Unit) {
  TEST_UI_vInit();
  TEST_UI_vDistinctColors();
  TestScreen here;
  T_N_HISTORY_vDrawRangeBox(&here.bmp, 876, 10, fShown, bRings, u32Unit);
  const COLOR ink = png.at(876, 10), fill = png.at(878, 54);
  U32 n = 0;
  for (S32 y = 10; y <= 56; y++) {
    for (S32 x = 876; x <= 1023; x++) {
      const COLOR shot = png.at(static_cast<U32>(x), static_cast<U32>(y));
      const bool text = here.get(x, y) == TEST_UI_Entry(35);
      n += (shot == ink && !text) || (text && shot == fill) ? 1 : 0;
    }
  }
  return n;
}

TEST(SweepRun, TheThreeSixtyViewComesUpDrawsTheDiscAndTakesItsKeys) {
  const std::string board = TEST_FreshBoard("-sweep-view");
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SQCD"), 1);  // not a first start: the quick set-up done
  image.vSet(TEST_u32SSlot("SSTS"), 16);
  image.vSet(TEST_u32SSlot("SSTD"), 16);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
  const std::string script = board + ".sim.ctl";
  {
    std::ifstream src(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
    std::ofstream(script) << src.rdbuf();
  }
  ChildResult result;
  std::thread unit([&] {
    result = TEST_RunProgram({TEST_UnitBinary()},
                             {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 600000);
  });
  // The FIFO comes once the simulator script is done.
  if (!TEST_WaitFor([&] { return std::filesystem::exists(board + "/host/ctl"); }, 300000)) {
    unit.join();
    FAIL() << "no host control: " << result.out.substr(result.out.size() > 4000 ? result.out.size() - 4000 : 0);
  }
  // The unit is ended on every way out of the test, a failed assertion's too.
  struct Ender {
    std::thread& unit;
    const std::string& board;
    ~Ender() {
      if (!unit.joinable()) return;
      TEST_WriteControl(board, "term");
      unit.join();
    }
  } ender{unit, board};
  Unit u(board);
  // The simulation deploys the pod. The wait for the log line is shorter than the item's own
  // (90 s), so that the item is logged whether or not the line came.
  TEST_WriteControl(board, "await log 60000 MSS Deployed");
  EXPECT_EQ(u.Item("YMSS", "once deployed"), 2);

  // VIEW until the view is 24: each press is followed by the next value of "CVEW".
  auto goTo24 = [&] {
    long long view = u.Item("CVEW", "before VIEW");
    for (int tap = 1; tap <= 16 && view != 24; tap++) {
      TEST_WriteControl(board, "key tap VIEW");
      TEST_WriteControl(board, "await item CVEW != " + std::to_string(view) + " 20000");
      view = u.Item("CVEW", "after VIEW press " + std::to_string(tap));
    }
    return view;
  };
  long long view = goTo24();
  EXPECT_EQ(view, 24);
  EXPECT_EQ(u.Item("PPIZ", "in view 24"), 0);

  // The disc: the background right of it, the outer circle at radius 292 on the centre row,
  // the boat over the centre.
  TestPng png;
  COLOR bg = 0, ring = 0;
  // The unit's own start may still move the view on while its views re-register: a round of
  // snapshots that never showed the disc goes back to view 24 and looks again.
  auto showsDisc = [&](const TestPng& p) {
    bg = p.at(980, 300);
    // The "Simulation" banner's box at the bottom centre (which holds the keys, and covers the
    // disc's lowest rows) has gone: the background shows under the disc.
    if (p.at(511, 4) != bg) return false;
    const S32 edge = FirstFromRight(p, bg, 979);
    if (edge < 803 || edge > 805) return false;
    ring = p.at(static_cast<U32>(edge), 300);
    return p.at(511, 300) != bg;
  };
  bool disc = view == 24 && u.Snap("view24_", &png, showsDisc);
  for (int round = 0; round < 3 && !disc && view == 24; round++) {
    view = goTo24();
    disc = view == 24 && u.Snap("view24_" + std::to_string(round) + "_", &png, showsDisc);
  }
  ASSERT_TRUE(disc);
  // The same ring colour straight below the centre at radius 292 (y 8 from the bottom).
  bool below = false;
  for (S32 y = 6; y <= 10; y++) below = below || png.at(511, static_cast<U32>(y)) == ring;
  EXPECT_TRUE(below);
  // Range rings of diameters 149, 294 and 438 around the 4-pixel centre.
  for (S32 r : {74, 147, 219}) EXPECT_TRUE(RingAt(png, ring, r)) << r;

  // The range box under the sweep: "Range:" the sweep range setting in the depth unit.
  const float metres = u.Float("YASR", "in view 24");
  const long long udp = u.Item("YUDP", "in view 24");
  const U32 depthUnit = udp < 0 ? 11 : static_cast<U32>(udp);  // the box's own default: feet
  const BOOLEAN rings = u.Item("SRNG", "in view 24") > 0 ? TRUE : FALSE;
  EXPECT_GT(metres, 0.0f);
  const float shown = depthUnit == 11 ? metres / 0.3048f : depthUnit == 12 ? metres / 1.8288f : metres;
  TestPng boxed;
  EXPECT_TRUE(u.Snap("range_", &boxed, [&](const TestPng& p) { return RangeBoxDiffers(p, shown, rings, depthUnit) == 0; }))
      << "range " << shown << " unit " << depthUnit;
  // A box of range 0 would read differently.
  EXPECT_GT(RangeBoxDiffers(boxed, 0.0f, rings, depthUnit), 0u);

  // ZOOM IN: "PPIZ" 1 and the circle at radius 364; ZOOM OUT back to 292.
  TEST_WriteControl(board, "key tap ZOOM_IN");
  TEST_WriteControl(board, "await item PPIZ = 1 20000");
  EXPECT_EQ(u.Item("PPIZ", "after ZOOM IN"), 1);
  // The " 2x " box at the right edge from y 47 (its fill at y 65) was not there at zoom 0.
  EXPECT_EQ(png.at(1015, 65), bg);
  EXPECT_TRUE(u.Snap("zoom_", &png, [&](const TestPng& p) {
    const S32 edge = FirstFromRight(p, bg, 979);
    return edge >= 874 && edge <= 877 && p.at(1015, 65) != bg;
  }));
  TEST_WriteControl(board, "key tap ZOOM_OUT");
  TEST_WriteControl(board, "await item PPIZ = 0 20000");
  EXPECT_EQ(u.Item("PPIZ", "after ZOOM OUT"), 0);

  // INFO enters the quick-sweep setting, EXIT returns to the full sweep.
  TEST_WriteControl(board, "key tap INFO");
  TEST_WriteControl(board, "await item YASS = 1 20000");
  EXPECT_EQ(u.Item("YASS", "after INFO"), 1);
  TEST_WriteControl(board, "key tap EXIT");
  TEST_WriteControl(board, "await item YASS = 0 20000");
  EXPECT_EQ(u.Item("YASS", "after EXIT"), 0);

  // The main menu's "Accessories" tab holds "360 Sonar Settings", "Deploy 360 Sonar" and
  // "Retract 360 Sonar" (beside a linked motor's rows): each key chosen from the `menu dump`
  // verb's active line, MENU to the main menu's tab strip, RIGHT to the tab, DOWN to the row; a
  // key that changes nothing within 3 s is pressed again. RIGHT on the row runs it (the menu
  // takes no sideways key for a moment after it moved: again while the item has not changed, at
  // most three times).
  auto chooseInMainMenu = [&](const std::string& row, const char* id, int value) {
    std::string active = u.Active(), walked;
    for (int step = 0; step < 80; step++) {
      walked += active + "\n";
      const std::vector<std::string> f = TEST_TabFields(active);
      std::string key;
      if (f.size() < 2 || f[1] == "none" || f[1] == "hot") key = "MENU";
      else if (f[1] != "main" || f.size() < 5) key = "EXIT";
      else if (f[2] != "Accessories") key = f[3] == "-" ? "RIGHT" : "UP";
      else if (f[3] != row) key = "DOWN";
      else break;
      const std::string before = active;
      TEST_WriteControl(board, "key tap " + key);
      TEST_WaitFor([&] { return (active = u.Active()) != before; }, 3000);
    }
    const std::vector<std::string> f = TEST_TabFields(active);
    ASSERT_TRUE(f.size() >= 4 && f[1] == "main" && f[3] == row) << walked;
    long long now = u.Item(id, "before the action");
    for (int press = 0; press < 3 && now != value; press++) {
      TEST_WriteControl(board, "key tap RIGHT");
      TEST_WriteControl(board, std::string("await item ") + id + " = " + std::to_string(value) + " 5000");
      now = u.Item(id, "after the action");
    }
    EXPECT_EQ(now, value) << row;
  };
  // EXIT until the `menu dump` active line says no menu is open (one press at a time: an EXIT
  // with no menu open would answer the question in the pane).
  auto closeMenus = [&] {
    std::string active = u.Active(), walked;
    for (int step = 0; step < 10; step++) {
      walked += active + "\n";
      const std::vector<std::string> f = TEST_TabFields(active);
      if (f.size() >= 2 && f[1] == "none") return;
      const std::string before = active;
      TEST_WriteControl(board, "key tap EXIT");
      TEST_WaitFor([&] { return (active = u.Active()) != before; }, 3000);
    }
    ADD_FAILURE() << "the menus did not close:\n" << walked;
  };
  // "Retract 360 Sonar" writes "MSSS" 1: the disc goes, and the question whether to deploy
  // again comes up in the pane. The open menu covers the disc's centre row (and, with a linked
  // motor's rows in the tab, the question's left border), and the 15 s "retracting" message the
  // question's middle: the disc is looked at below them (rows count from the bottom; its edge
  // on row 150, radius 293 about the centre 511, 300: x 763), the question once the menus are
  // closed, by its amber left border at x 355 in row 220.
  chooseInMainMenu("Retract 360 Sonar", "MSSS", 1);
  EXPECT_TRUE(u.Snap("retracted_", &png, [&](const TestPng& p) {
    for (U32 x = 700; x <= 780; x++)
      if (p.at(x, 150) != bg) return false;
    return true;
  }));
  closeMenus();
  EXPECT_TRUE(u.Snap("question_", &png, [&](const TestPng& p) { return p.at(355, 220) == 0xFDC4; }));
  // "Deploy 360 Sonar" writes "MSSS" 2: the question goes and the disc comes back.
  chooseInMainMenu("Deploy 360 Sonar", "MSSS", 2);
  EXPECT_TRUE(u.Snap("deployed_", &png, [&](const TestPng& p) {
    const S32 edge = FirstFromRight(p, bg, 979, 150);
    return edge >= 759 && edge <= 766 && p.at(355, 220) != 0xFDC4;
  }));
  TEST_WriteControl(board, "term");
  unit.join();
  EXPECT_NE(result.out.find("sweepstatus to FULL_SWEEP"), std::string::npos);
  EXPECT_NE(result.out.find("on a sweeping view and current sweep status is"), std::string::npos);
  EXPECT_TRUE(TEST_OnlyRacingViewDraws(result.out));
}

}  // namespace
