// The history task on its own thread with the real data store: it releases the process side,
// serves its settings, and the process side as the process task drives it (each ping into the
// accumulator, then the pacing into the column adder) fills window 0's ring and beam 1's store.
#include <gtest/gtest.h>

#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/t_n_process_pacing.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"

namespace {

COLOR s_At(U32 window, U32 c, U32 k) {
  const BITMAP* b = SonarViewInfo.Window[window].ScreenHistory.pBmp;
  return G_PIXEL_pcolBuffer(b)[static_cast<size_t>(k) * b->__u32PixelWidthOfBuffer + c];
}

TEST(HistoryRun, TheTaskReleasesTheProcessSideAndItsRingFills) {
  TEST_vServiceInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  T_N_HISTORY_vReset();
  // Colour entry k holds colour k: the grey table's entries read back from the ring.
  for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k);
  T_N_HISTORY_vSetSleep([](U32) { L_CLOCK_Sleep(1); });
  while (L_SEMA_WaitTicks(SEMA_TNHIST_WAIT, 0) == 0) {
  }
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  L_MBOX_DefineSema(M_HISTORY, SEMA_MBOX_HISTORY);  // as the process entry binds it
  ASSERT_EQ(TEST_StartTask(TASK_HISTORYTASK, T_N_HISTORY_vMain), 0);
  // The process task waits for this before its loop.
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TNHIST_WAIT, 30000), 0);
  EXPECT_TRUE(gbSonarWindowsSetup);
  for (const char* id : {"TVUE", "TPNG", "TSNR"})
    H_DATABASE_bUpdateValueU32(static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24), 1, P_NORMAL);
  EXPECT_TRUE(TEST_WaitFor("ICCV", [] {
    BOOLEAN b = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("ICCV"), &b, nullptr, nullptr) && b;
  }));
  // Every notice of the registration handled.
  ASSERT_TRUE(TEST_MailboxSync(M_HISTORY, CMD_ID_USER_TEST, SEMA_XID_COMPLETE));
  EXPECT_EQ(T_N_HISTORY_pCopies()->u32LocalTransducer, 15u);
  EXPECT_NE(T_N_HISTORY_pCopies()->db_SonarElementSelect & 1u, 0u);

  // Window 0: samples 0-481 over 600 rows.
  L_MUTEX_LockWait(RES_S_INFO);
  vSetupSonarWindows();
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  ASSERT_EQ(w0.Beam, BEAM_200KHZ);
  w0.u32UpperSample = 0;
  w0.u32LowerSample = 481;
  w0.u32HistoryHeight = 600;
  w0.bManualDepthRange = TRUE;
  const U16 start = w0.ScreenHistory.u16NextFreeColumn;
  L_MUTEX_Unlock(RES_S_INFO);

  vInitializeAccumulators();
  T_N_PROCESS_vResetPacing();
  s_sBeamInfo[BEAM_200KHZ].bPinging = TRUE;
  for (U32 n = 0; n < 20; n++) {
    std::vector<U8> s = TEST_SonarStep(1000, 315, 0, 200);
    PING_DESCRIPTOR p = TEST_SonarPing(BEAM_200KHZ, &s);
    vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
    ASSERT_TRUE(bCheckAddColumns(BEAM_200KHZ, 1, 15));
    vAddNewColumns(BEAM_200KHZ, 15);
  }

  // The first row of the bottom colour is the one the resampling gives.
  std::vector<U8> ping = TEST_SonarStep(1000, 315, 0, 200), column(600);
  S_FRESAMPLE_vFastResample(ping.data(), 481, 1000, column.data(), 600);
  const COLOR bottom = StandardBeamGrayScaleTable.acColor[200];
  U32 first = 0;
  while (first < 600 && StandardBeamGrayScaleTable.acColor[column[first]] != bottom) first++;
  ASSERT_LT(first, 600u);
  ASSERT_GT(first, 0u);
  ASSERT_NE(StandardBeamGrayScaleTable.acColor[0], bottom);
  for (U32 k = 0; k < 20; k++) {
    const U32 c = (start + k) % 1044;
    EXPECT_NE(s_At(0, c, first - 1), bottom) << k;
    EXPECT_EQ(s_At(0, c, first), bottom) << k;
  }
  EXPECT_EQ(SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn, (start + 20) % 1044);
  EXPECT_EQ(TSUStore[BEAM_200KHZ].u32ColumnsInUse, 20u);
  T_N_PROCESS_vResetPacing();
}

}  // namespace
