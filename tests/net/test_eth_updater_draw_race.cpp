// The accessory updater's status layer on two threads as in the unit: the view task draws it as
// its frames do (U_VIEW_vCallDraw, under the draw lock the updater names at its start) while the
// updater's task asks about an older file on the card (the question rewritten with the
// accessory's version of the moment) and the person declines. Under ThreadSanitizer the pair is
// free of data races: the question is written under the layer's draw lock.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "net/net_seams.h"
#include "net/t_eth_updater.h"
#include "support/draw_race.h"
#include "support/eth_updater_double.h"
#include "support/service_fixture.h"
#include "support/ui_canvas.h"
#include "ui/keys/u_keyboard.h"
#include "unit/startup/t_startup.h"

namespace fs = std::filesystem;

namespace {

std::string LE32(U32 v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// A gateway update file of version 1.000.
std::string GatewayFile(void) {
  std::string s = "HDRXYZZY" + LE32(0x544C0101) + std::string("@V@e@r@\0", 8) + LE32(1000);
  s.resize(5000, 'x');
  return s;
}

TEST(EthUpdaterDrawRace, TheTaskAsksAboutAnOlderFileWhileTheViewDrawsTheQuestion) {
  TEST_UI_vInit();
  const fs::path board = getenv("TOLVIN_BOARD");
  fs::remove_all(board / "mnt/mmc0");
  fs::create_directories(board / "mnt/mmc0");
  std::ofstream(board / "mnt/mmc0/GW.BIN", std::ios::binary) << GatewayFile();
  U_VIEW_vForgetDrawLocks();
  TEST_EthInstall();
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CBMI"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_ETH_UPDATER_vNameDrawLock();
  ASSERT_EQ(U_VIEW_resDrawLock(T_ETH_UPDATER_vDrawStatus), RES_NET_DIALOG);
  // The gateway is on the network, the file on the card.
  ETH_UPDATE_INFO* pRow = T_ETH_UPDATER_pRow(NMEA2K);
  ASSERT_EQ(T_ETH_UPDATER_s32CheckForUpdateFiles(0), 1);
  pRow->bClientReady = TRUE;
  U32 u32Asked = 0;
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(T_ETH_UPDATER_vDrawStatus, spec, 10000, [&](U32 r) {
    if (r % 2 == 0) {
      pRow->clientVersion = 1001 + r % 997;  // the version the gateway announced last
      pRow->bQueried = FALSE;                 // the next card scan
      T_ETH_UPDATER_vCheckClientFileReady(NMEA2K);
      if (T_ETH_UPDATER_eState() == QUERYING) u32Asked++;
    } else {
      MSG_KEY_CHANGE no = {};
      no.key = KEY_BIT_CURSOR;
      no.cursor = CURSOR_WEST;
      T_ETH_UPDATER_vHandleKeys(&no);
      TEST_EthWorldNow().calls.clear();
    }
  });
  EXPECT_GE(draws, 20u);
  EXPECT_EQ(u32Asked, 5000u);
  EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
  char acLast[16];
  T_ETH_UPDATER_vFormatVersion(1001 + 9998 % 997, acLast);
  EXPECT_NE(std::string(T_ETH_UPDATER_pcMessage()).find(acLast), std::string::npos) << T_ETH_UPDATER_pcMessage();
  T_ETH_UPDATER_vReset();
  NETHOST_vSetHooks(nullptr);
  NET_vSetSeams(nullptr);
  U_VIEW_vForgetDrawLocks();
}

}  // namespace
