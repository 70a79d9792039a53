// The live-chart drawing settings between their two tasks, as in the unit: the navigation task
// copies each changed setting while the view task draws the live chart from the copies and takes
// the rebuild flag. Every copy the view task reads is whole, and under ThreadSanitizer the pair
// shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/store/h_database.h"
#include "nav/exchange/t_nav_newdata.h"
#include "support/nav_task_doubles.h"

namespace {

MESSAGE_NEW_DATA s_Notice(const char (&id)[5], DB_DATA_TYPE value) {
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = value;
  m.bValid = TRUE;
  return m;
}

TEST(NavNewDataRace, TheViewTaskDrawsFromTheCopiesTheNavigationTaskWrites) {
  NAV_TASK_DOUBLES_vFresh(3);
  // What the start fetched from the kept settings, before the first notice.
  const T_NAV_NEWDATA_COPIES start = T_NAV_NEWDATA_Copies();
  constexpr int ROUNDS = 10000;
  std::atomic<bool> drawing{true};
  std::atomic<int> notices{0};
  std::thread navTask([&] {
    for (int i = 0; i < ROUNDS || drawing.load(std::memory_order_relaxed); i++) {
      // The transparency (kept as 100 - value) and the water level offset, in turns.
      MESSAGE_NEW_DATA a = s_Notice("SACT", DB_VALUE_U32(i % 2 == 0 ? 30u : 60u));
      T_NAV_vHandleNewData(&a);
      MESSAGE_NEW_DATA b = s_Notice("SCLO", DB_DATA_TYPE{});
      b.dbValue.fVal = i % 2 == 0 ? 1.5f : -2.0f;
      T_NAV_vHandleNewData(&b);
      notices.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // The draws go on until the navigation task has also had its turns (a loaded machine may start
  // it late), for a minute at the most.
  U32 odd = 0, flags = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int r = 0; r < ROUNDS || (notices.load(std::memory_order_relaxed) < 100 && std::chrono::steady_clock::now() < deadline);
       r++) {
    const T_NAV_NEWDATA_COPIES c = T_NAV_NEWDATA_Copies();
    if (c.u32SMXTransparency != 70 && c.u32SMXTransparency != 40 && c.u32SMXTransparency != start.u32SMXTransparency)
      odd++;
    if (c.fSFWaterLevelOffset != 1.5f && c.fSFWaterLevelOffset != -2.0f &&
        c.fSFWaterLevelOffset != start.fSFWaterLevelOffset)
      odd++;
    flags += T_NAV_NEWDATA_bTakeSettingUpdated() ? 1 : 0;
  }
  drawing.store(false);
  navTask.join();
  flags += T_NAV_NEWDATA_bTakeSettingUpdated() ? 1 : 0;  // the last notices' flag
  EXPECT_EQ(odd, 0u);
  EXPECT_GT(flags, 0u) << "the transparency raises the rebuild flag";
  const U32 last = T_NAV_NEWDATA_Copies().u32SMXTransparency;
  EXPECT_TRUE(last == 70 || last == 40) << last;
}

}  // namespace
