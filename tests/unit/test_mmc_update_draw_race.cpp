// The card update's question on two threads as in the unit: the view task draws the question as
// its frames do (U_VIEW_vCallDraw; it names no draw lock) while the card task examines a card's
// software image, asks, and is answered (keys the person pressed at once: "Yes", then "Yes" to
// abort). Under ThreadSanitizer the pair is free of data races: the question is written under its
// lock and the draw copies it under the same lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"
#include "support/unit_quiet_seams.h"
#include "ui/keys/u_keyboard.h"
#include "unit/cards/t_mmc.h"
#include "unit/cards/t_mmc_update.h"
#include "unit/unit_seams.h"

namespace fs = std::filesystem;

namespace {

void s_vRight(void) {
  auto* key = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  std::memset(static_cast<void*>(key), 0, sizeof *key);
  key->header.Cmd = CMD_ID_KEY_CHANGE;
  key->key = KEY_BIT_CURSOR;
  key->state = KEY_DOWN;
  key->cursor = CURSOR_EAST;
  L_MBOX_Send(M_MMC, key, 1, 0);
}

TEST(MmcUpdateDrawRace, TheCardTaskAsksAboutAnImageWhileTheViewDrawsTheQuestion) {
  TEST_vServiceInit();
  L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
  H_DATABASE_vInit();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  COLOR_vSetStandardPalette();
  U_VIEW_vForgetDrawLocks();
  UNIT_vSetSeams(&TEST_UnitQuietSeams());
  const fs::path board = getenv("TOLVIN_BOARD");
  fs::remove_all(board / "mnt/mmc0");
  fs::create_directories(board / "mnt/mmc0");
  // An image for every model, version 1.800; its trailer: lines, each with its NUL, to 512 bytes.
  std::string trailer = std::string("model=all") + '\0' + "version=1800" + '\0';
  trailer.resize(512, '\0');
  std::ofstream(board / "mnt/mmc0/TEST.BIN", std::ios::binary) << std::string(3000, 'I') + trailer;
  H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 494, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CBMI"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  while (void* mail = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(mail);
  U32 u32Asked = 0;
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(T_MMC_vDrawConfirmMessage, spec, 10000, [&](U32) {
    T_MMC_vResetState();
    T_MMC_UPDATE_vReset();
    s_vRight();  // "Yes" to the update
    s_vRight();  // and "Yes" to abort it
    T_MMC_vUpdateFlash(0);
    if (T_MMC_bUpdateQueried() && T_MMC_eReflashState() == REFLASH_ABORT) u32Asked++;
  });
  EXPECT_GE(draws, 20u);
  EXPECT_EQ(u32Asked, 10000u);
  EXPECT_NE(std::string(T_MMC_pcReflashMessage()).find("1.800"), std::string::npos) << T_MMC_pcReflashMessage();
  UNIT_vSetSeams(nullptr);
  T_MMC_UPDATE_vReset();
}

}  // namespace
