// The "Network Source Setup" panel in the running unit on a fresh board folder whose settings
// name no transducer ("SSTS" 0), reached the way a person would: the simulator through the
// shared start script, then each key chosen from the `menu dump` verb's active line: MENU to
// the main menu, RIGHT to the "Network" tab, DOWN to "Network Source Setup", RIGHT opens it (the
// status tab: eight of nine rows and the scroll mark), DOWN scrolls the status table by one row.
// The snapshots' panel is compared with the same panel drawn here into bitmaps over two
// backgrounds: every pixel the drawing sets alike over both must be in a snapshot as drawn
// (title, tab row, status rows; the scroll marks lie under the blinking simulation banner and
// are left out). The snapshots stay in the test's board folder (network_setup*.png,
// network_setup_scrolled*.png).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/store/h_nvram.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "net/net_seams.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_setup_menu.h"
#include "net/t_ethernet_sources.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"
#include "gfx/text/u_wstring.h"

namespace {

BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID) { return TRUE; }
BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_unkeys(MBOX, U32) { return TRUE; }
ERC s_signal(SEMA) { return 0; }
NET_SEAMS s_seams(void) {
  NET_SEAMS seams{};
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.L_SEMA_Signal = s_signal;
  return seams;
}
const NET_SEAMS s_doubles = s_seams();

// The panel drawn here over two backgrounds: the pixels drawn alike over both are the panel's.
struct Drawn {
  TestFrame one{0x1111}, two{0x2222};
  Drawn() {
    for (TestFrame* frame : {&one, &two}) T_ETHERNET_vDrawNetSourceMenu(&frame->bmp, nullptr);
  }
};

// The panel's pixels (covered) and how many of them the snapshot holds.
void s_vCompare(const TestPng& snap, const Drawn& d, U32* pCovered, U32* pSame) {
  U32 covered = 0, same = 0;
  // The simulation banner blinks over the bottom rows: rows below 40 are left out.
  for (U32 y = 40; y < 600; y++) {
    for (U32 x = 0; x < 1024; x++) {
      if (d.one.at(x, y) != d.two.at(x, y)) continue;
      covered++;
      same += snap.at(x, y) == d.one.at(x, y);
    }
  }
  *pCovered = covered;
  *pSame = same;
}

TEST(NetMenuRun, NetworkSourceSetupFromTheNetworkTab) {
  const std::string board = TEST_FreshBoard("-netmenu");
  // The same panel drawn here first: fresh lists, nothing selected, the status tab; then
  // scrolled by one row by DOWN (the up mark appears, "GPS" comes in).
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  U_WSTRING_vUpdateCurrentLanguage();
  NET_vSetSeams(&s_doubles);
  T_ETHERNET_vResetMenuState();
  T_ETHERNET_vInitTabTable();
  T_ETHERNET_vNetworkSourceSetup();
  ASSERT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 9);
  const Drawn status;
  EXPECT_TRUE(T_ETHERNET_sSetupLayout().bScroll);
  MSG_KEY_CHANGE key{};
  key.state = KEY_DOWN;
  key.count = 1;
  key.key = KEY_BIT_CURSOR;
  key.cursor = CURSOR_SOUTH;
  T_ETHERNET_vHandleKeys(&key);
  ASSERT_EQ(T_ETHERNET_u8StatusTopItem(), 1);
  const Drawn down;
  NET_vSetSeams(nullptr);

  // A unit without a transducer of its own ("SSTS" 0 has no sonar sources), so that its lists
  // start empty: a fresh simulator would list and select its own 2D and DI sources. "SSTD" 0
  // makes that choice the configured one, so that start-up probes the front end (which has no
  // transducer without a scene) instead of taking a chosen transducer as fitted.
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SSTS"), 0);
  image.vSet(TEST_u32SSlot("SSTD"), 0);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));

  // The simulator through the shared start script; then the menus walked by the `menu dump`
  // verb's active line: MENU to the main menu's tab strip, RIGHT to "Network", DOWN to
  // "Network Source Setup", RIGHT on it. Snapshots until one shows the panel as drawn here, DOWN,
  // snapshots until one shows it scrolled.
  const std::string dump = board + "/menus.txt";
  const std::string row = "Network Source Setup";
  enum { START, WALK, OPENED, SCROLLED, DONE } phase = START;
  std::string failure, previous, snap, walked;
  int steps = 0, unchanged = 0, snaps = 0, rights = 0;
  U32 covered = 0, same = 0;
  const auto fail = [&](const std::string& why) {
    failure = why;
    phase = DONE;
    return std::string("term\n");
  };
  const auto shoot = [&](const std::string& keys) {
    snap = board + (phase == OPENED ? "/network_setup" : "/network_setup_scrolled") + std::to_string(snaps++) + ".png";
    unlink(snap.c_str());
    return keys + "snap " + snap + "\n";
  };
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = WALK;
        return TEST_SimulatorStartScript() + "menu dump " + dump + "\n";
      case WALK: {
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string active = TEST_LastLine(TEST_ReadFile(dump));
        unlink(dump.c_str());
        if (++steps > 150) return fail("the menus never reached \"" + row + "\"");
        // A key not taken yet leaves the line as it was: looked at again before the key goes again.
        if (active == previous && ++unchanged < 4) return "menu dump " + dump + "\n";
        unchanged = 0;
        previous = active;
        walked += active + "\n";
        const std::vector<std::string> f = TEST_TabFields(active);
        std::string key;
        if (f.size() < 2 || f[1] == "none" || f[1] == "hot") key = "MENU";
        else if (f[1] != "main" || f.size() < 5) key = "EXIT";
        else if (f[2] != "Network") key = f[3] == "-" ? "RIGHT" : "UP";
        else if (f[3] != row) key = "DOWN";
        else {
          phase = OPENED;
          rights = 1;
          return shoot("key tap RIGHT\n");
        }
        return "key tap " + key + "\nmenu dump " + dump + "\n";
      }
      case OPENED:
      case SCROLLED: {
        const TestPng p = TEST_ReadPng(snap);
        if (p.width != 1024 || p.height != 600) return "";
        s_vCompare(p, phase == OPENED ? status : down, &covered, &same);
        if (same == covered) {
          if (phase == SCROLLED) {
            phase = DONE;
            return "term\n";
          }
          phase = SCROLLED;
          snaps = 0;
          return shoot("key tap DOWN\nwait 250\n");
        }
        if (snaps > 60) return fail(std::string(phase == OPENED ? "the panel" : "the scrolled panel") +
                                    " never showed as drawn: " + std::to_string(same) + " of " +
                                    std::to_string(covered) + " pixels in " + snap);
        // The menu takes no sideways key for a moment after a move: RIGHT again while no panel
        // shows (every 2 s, at most five times).
        if (phase == OPENED && snaps % 8 == 0 && rights < 5) {
          rights++;
          return shoot("key tap RIGHT\nwait 250\n");
        }
        return shoot("wait 250\n");
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 300000);
  ASSERT_EQ(failure, "") << walked << TEST_Ending(r);
  EXPECT_EQ(r.status, 2) << TEST_Ending(r);
  EXPECT_NE(r.out.find("run state 4"), std::string::npos) << TEST_Ending(r);  // the simulator
  EXPECT_GT(covered, 200000u) << "the panel covers most of its 640 x 560 pixels above row 40";
}

}  // namespace
