// The chart's orientation on two threads as in the unit: the chart task takes the orientation
// setting ("SCOR": Course-Up keeps the heading of the moment) and turns its renders by the
// orientation, while the view task turns its chart panes by the same orientation. Under
// ThreadSanitizer the pair is free of data races: the orientation's memory is held under its own
// lock.
#include <gtest/gtest.h>

#include "chart/task/t_chart.h"
#include "chart/task/t_chart_orientation.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "support/chart_task_fixture.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"

namespace {

void s_vItemU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void s_vItemFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

TEST(ChartOrientationRace, TheChartTaskTakesTheSettingWhileTheViewTurnsItsPanes) {
  CHART_DOUBLES_vFreshTask();
  s_vItemFloat("IHDG", 100.0f);
  s_vItemFloat("ITRK", 45.0f);
  S32 s32Last = -1;
  const U32 reads = TEST_u32TaskRace(
      10000,
      [&](U32 r) {
        const U32 u32Orientation = r % 3 == 2 ? 0 : 2;  // Course-Up, now and then North-Up between
        s_vItemU32("SCOR", u32Orientation);
        s_vItemU32("INIP", r % 2);  // navigating or not
        auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
        m->Header.Cmd = CMD_ID_NEW_DATA;
        m->FourCharId = FCID("SCOR");
        m->dbValue.u32Val = u32Orientation;
        ASSERT_EQ(L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0)), 0);
        T_CHART_vHandleMail(TRUE);
        s32Last = T_CHART_s32GetChartOrientationAngle(FALSE);  // a render's turn
      },
      [] { T_CHART_s32GetChartOrientationAngle(FALSE); });  // a pane's turn
  EXPECT_GE(reads, 20u);
  // The last round: Course-Up while navigating along a track of 45 degrees.
  EXPECT_EQ(s32Last, 45);
  CHART_DOUBLES_vEndTask();
}

}  // namespace
