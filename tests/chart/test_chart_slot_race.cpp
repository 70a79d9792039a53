// The card type of each slot on two threads as in the unit: the chart task takes the "CSL0" and
// "CSL1" notices (its mail read while a render runs; now and then the render returns and the task
// reloads the charts) while the navigation task, on a position found, builds the lake-chart
// layer rows of "Yv Chart" from the two types and, as "Base/Overlay Reset" does, reloads the
// charts on its own thread. Under ThreadSanitizer the pair is free of data races: the navigation
// task reads the types from their items, and the chart modules share them as atomics.
#include <gtest/gtest.h>

#include "chart/sources/u_chart_cache.h"
#include "chart/task/t_chart.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "nav/task/t_nav_chartmenu.h"
#include "support/chart_task_fixture.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"

namespace {

void s_vPostSlotType(U32 u32Slot, S32 s32Type) {
  const FOURCHARID id = u32Slot == 0 ? FCID("CSL0") : FCID("CSL1");
  // The writer of the item (the chart set-up, the navigation task's chart-select rebuild), then the
  // notice the chart task subscribed to.
  H_DATABASE_bUpdateEverythingS32(id, s32Type, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = id;
  m->dbValue.s32Val = s32Type;
  ASSERT_EQ(L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0)), 0);
}

TEST(ChartSlotRace, TheChartTaskTypesTheSlotsWhileTheNavigationTaskBuildsItsLayerRows) {
  CHART_DOUBLES_vFreshTask();
  // On the lake-chart cards, with one layer record at most: the rows follow the slot types.
  H_DATABASE_bUpdateEverythingU32(FCID("IPCS"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NAV_CHARTMENU_vSetLayerRecordCount([]() -> U32 { return 1; });
  // Both threads read chart files in the reloads; off the task table they declare themselves.
  U_CHART_CACHE_vRegisterReaderThread();
  U32 u32NavRounds = 0;
  const U32 reads = TEST_u32TaskRace(
      10000,
      [&](U32 r) {
        s_vPostSlotType(r % 2, static_cast<S32>(r % 7) - 1);
        T_CHART_vHandleMail(TRUE);                 // read while a render runs: the reload waits
        if (r % 500 == 499) T_CHART_vLoopTail();  // the render returned: the reload
      },
      [&] {
        if (u32NavRounds == 0) U_CHART_CACHE_vRegisterReaderThread();
        T_NAV_vUpdateLakeChartLayerMenus();
        if (++u32NavRounds % 200 == 0) T_CHART_vReloadCharts(0);
      });
  EXPECT_GE(reads, 20u);
  // The last notices of each slot (rounds 9998 and 9999) are the types the chart task keeps.
  EXPECT_EQ(static_cast<S32>(s_eSlotType[0]), static_cast<S32>(9998 % 7) - 1);
  EXPECT_EQ(static_cast<S32>(s_eSlotType[1]), static_cast<S32>(9999 % 7) - 1);
  T_NAV_CHARTMENU_vSetLayerRecordCount(nullptr);
  CHART_DOUBLES_vEndTask();
}

}  // namespace
