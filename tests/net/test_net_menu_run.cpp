// The "Network Source Setup" panel in the running unit on a fresh board folder whose settings
// name no transducer ("SSTS" 0), driven by a host script the way a person would: MENU during
// the splash and "Simulator", EXIT on the disclaimer and the quick-setup menu, MENU twice to
// the main menu, RIGHT three times to the "Network" tab, DOWN twice to "Network Source Setup",
// RIGHT opens it (the status tab: eight of nine rows and the scroll mark), DOWN scrolls the
// status table by one row. Each snapshot's panel is compared with the same panel drawn here
// into bitmaps over two backgrounds: every pixel the drawing sets alike over both must be in
// the snapshot as drawn (title, tab row, status rows; the scroll marks lie under the blinking
// simulation banner and are left out). The snapshots stay in the test's board folder
// (network_setup.png, network_setup_scrolled.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/store/h_database.h"
#include "core/store/h_nvram.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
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
T_ETHERNET_SEAMS s_seams(void) {
  T_ETHERNET_SEAMS seams{};
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.L_SEMA_Signal = s_signal;
  return seams;
}
const T_ETHERNET_SEAMS s_doubles = s_seams();

// Pixels drawn alike over two backgrounds (covered) and how many of them the snapshot holds.
void s_vCompare(const TestPng& snap, U32* pCovered, U32* pSame) {
  TestFrame one(0x1111), two(0x2222);
  for (TestFrame* frame : {&one, &two}) T_ETHERNET_vDrawNetSourceMenu(&frame->bmp, nullptr);
  U32 covered = 0, same = 0;
  // The simulation banner blinks over the bottom rows: rows below 40 are left out.
  for (U32 y = 40; y < 600; y++) {
    for (U32 x = 0; x < 1024; x++) {
      if (one.at(x, y) != two.at(x, y)) continue;
      covered++;
      same += snap.at(x, y) == one.at(x, y);
    }
  }
  *pCovered = covered;
  *pSame = same;
}

TEST(NetMenuRun, NetworkSourceSetupFromTheNetworkTab) {
  const std::string board = TEST_FreshBoard("-netmenu");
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
  const std::string open = board + "/network_setup.png";
  const std::string scrolled = board + "/network_setup_scrolled.png";
  std::ostringstream script;
  // The simulator through the shared start script, which waits for what the unit shows.
  script << TEST_SimulatorStartScript()
         << "key tap MENU\nwait 1500\nkey tap MENU\nwait 1500\n"
         << "key tap RIGHT\nwait 800\nkey tap RIGHT\nwait 800\nkey tap RIGHT\nwait 1200\n"
         << "key tap DOWN\nwait 800\nkey tap DOWN\nwait 1200\nkey tap RIGHT\nwait 2000\n"
         << "snap " << open << "\n"
         << "key tap DOWN\nwait 1500\n"
         << "snap " << scrolled << "\n"
         << "term\n";
  ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script.str(), {}, 120000);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("run state 4"), std::string::npos) << r.out;  // the simulator

  const TestPng first = TEST_ReadPng(open);
  const TestPng second = TEST_ReadPng(scrolled);
  ASSERT_EQ(first.width, 1024u) << open;
  ASSERT_EQ(second.width, 1024u) << scrolled;

  // The same panel drawn here: fresh lists, nothing selected, the status tab.
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  U_WSTRING_vUpdateCurrentLanguage();
  T_ETHERNET_vSetSeams(&s_doubles);
  T_ETHERNET_vResetMenuState();
  T_ETHERNET_vInitTabTable();
  T_ETHERNET_vNetworkSourceSetup();
  ASSERT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 9);
  U32 covered = 0, same = 0;
  s_vCompare(first, &covered, &same);
  EXPECT_GT(covered, 200000u) << "the panel covers most of its 640 x 560 pixels above row 40";
  EXPECT_EQ(same, covered) << open;
  EXPECT_TRUE(T_ETHERNET_sSetupLayout().bScroll);

  // DOWN scrolls the status table by one row (the up mark appears, "GPS" comes in).
  MSG_KEY_CHANGE key{};
  key.state = KEY_DOWN;
  key.count = 1;
  key.key = KEY_BIT_CURSOR;
  key.cursor = CURSOR_SOUTH;
  T_ETHERNET_vHandleKeys(&key);
  ASSERT_EQ(T_ETHERNET_u8StatusTopItem(), 1);
  s_vCompare(second, &covered, &same);
  EXPECT_GT(covered, 200000u);
  EXPECT_EQ(same, covered) << scrolled;
  T_ETHERNET_vSetSeams(nullptr);
}

}  // namespace
