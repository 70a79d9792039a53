// The ping task takes its local source mask from the data store ("ELPM") while the view task's
// sonar draw asks which sources are pinged (the history's choice of ping mode), on two threads as
// in the unit: every answer is one of the masks set, the last set holds, and under
// ThreadSanitizer the two show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/store/h_database.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "support/service_fixture.h"

namespace {

constexpr U32 CHANGES = 20000;

void s_vNewLocalMask(U32 u32Mask) {
  MESSAGE_NEW_DATA m = {};
  m.FourCharId = FCID("ELPM");
  m.dbValue.u32Val = u32Mask;
  vHandleNewData(&m);
}

TEST(PingMaskRace, TheViewTaskAsksWhileThePingTaskTakesNewMasks) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  s_u32NetworkPingMask = 0;
  s_vNewLocalMask(1);
  std::atomic<bool> done{false};
  std::atomic<U32> asks{0}, strange{0};
  std::thread viewTask([&] {
    while (!done.load()) {
      const U32 u32Mask = T_N_PING_u32GetSourcesSelectedByLocal();
      if (u32Mask != 1 && u32Mask != 3) strange++;
      asks++;
    }
  });
  // The changes start once the view task asks (a loaded machine may start its thread late).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (asks.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  for (U32 i = 0; i < CHANGES; i++) s_vNewLocalMask(i % 2 == 0 ? 3 : 1);
  done.store(true);
  viewTask.join();
  EXPECT_GT(asks.load(), 0u);
  EXPECT_EQ(strange.load(), 0u) << "answers that are none of the masks set";
  EXPECT_EQ(T_N_PING_u32GetSourcesSelectedByLocal(), 1u);
}

}  // namespace
