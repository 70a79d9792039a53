// The PC Connect screen on two threads as in the unit: the view task draws it as its frames do
// (U_VIEW_vCallDraw; the screen names no draw lock) while the PC Connect task takes the PC's
// commands: a connection, nav data that the PC program must be upgraded for (the warning), a
// software image whose download starts (the download note), and its reset. Under
// ThreadSanitizer the pair is free of data races: what the screen reads of the task is atomic.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "instruments/instruments_seams.h"
#include "instruments/pcc/t_pcc.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "unit/startup/t_startup.h"

namespace fs = std::filesystem;

namespace {

// The task's neighbours, silent: the channel, the PC that sends no image, the keys, the view and
// the backlight (which the draw steps too).
INSTRUMENTS_SEAMS Quiet(void) {
  INSTRUMENTS_SEAMS d{};
  d.U_UART_bTransmitData = [](U8, const char*, int) -> BOOLEAN { return TRUE; };
  d.U_UART_bRegisterForChannel = [](U8, U8, SEMA) -> BOOLEAN { return TRUE; };
  d.U_UART_bReleaseChannel = [](U8, BOOLEAN) -> BOOLEAN { return TRUE; };
  d.U_XMODEM_bReceive = [](U8, U8*, S32*, RECEIVE_BLOCK_FUNCTION*, void*) -> BOOLEAN { return FALSE; };
  d.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  d.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  d.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                               DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  d.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
  d.H_BACKLIGHT_vChangeIntensity = [](DISPLAY_BACKLIGHT) {};
  return d;
}
const INSTRUMENTS_SEAMS s_quiet = Quiet();

void s_vSend(const std::string& bytes) { T_PCC_vReceive(reinterpret_cast<const U8*>(bytes.data()), bytes.size()); }

TEST(PccDrawRace, TheTaskTakesThePcsCommandsWhileTheViewDrawsTheScreen) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  COLOR_vSetStandardPalette();
  U_VIEW_vForgetDrawLocks();
  fs::create_directories(TEST_BoardPath("/tmp"));
  INSTRUMENTS_vSetSeams(&s_quiet);
  T_PCC_vReset();
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CGRP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_PCC_vStart();
  U32 u32Warned = 0, u32Downloads = 0;
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(T_PCC_vDrawScreen, spec, 10000, [&](U32 r) {
    switch (r % 4) {
      case 0:
        T_PCC_vEnterPCConnect();  // the "#" that hands the channel over
        break;
      case 1:
        s_vSend("#G\r");  // nav data without groups: the warning
        if (T_PCC_bWarning()) u32Warned++;
        break;
      case 2:
        if (r % 100 == 2) {
          s_vSend("#B\r");  // an image: its download starts (the PC sends none)
          if (T_PCC_eUpdateState() == PCC_UPDATE_DOWNLOAD) u32Downloads++;
        }
        break;
      default:
        if (r % 100 == 51) T_PCC_vReset();
        break;
    }
  });
  EXPECT_GE(draws, 20u);
  EXPECT_EQ(u32Warned, 2500u);
  EXPECT_EQ(u32Downloads, 100u);
  INSTRUMENTS_vSetSeams(nullptr);
  T_PCC_vReset();
}

}  // namespace
