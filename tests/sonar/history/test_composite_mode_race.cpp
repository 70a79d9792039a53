// The composite down-looking imaging flag set by the ping task (on a source change, from "YST2")
// while the menu task reads it (the chirp menus at the end of a playback), on two threads as in
// the unit: every read is one of the two values, the last set holds, and under ThreadSanitizer
// the two show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/store/h_database.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "support/service_fixture.h"

namespace {

constexpr U32 CHANGES = 10000;

void s_vSetSource(U32 u32Yst2) {
  H_DATABASE_bUpdateEverythingU32(FCID("YST2"), u32Yst2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

TEST(CompositeModeRace, TheMenuTaskReadsTheFlagWhileThePingTaskSetsIt) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  T_N_HISTORY_vResetCopies();
  std::atomic<bool> done{false};
  std::atomic<U32> reads{0};
  std::thread menu([&] {
    while (!done.load()) {
      const BOOLEAN b = T_N_HISTORY_bGetCompositeDIMode();
      EXPECT_TRUE(b == TRUE || b == FALSE);
      reads++;
    }
  });
  // The changes start once the menu task reads (a loaded machine may start its thread late).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reads.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  for (U32 i = 0; i < CHANGES; i++) {
    s_vSetSource(i % 2 == 0 ? 5 : 1);  // 5: a composite transducer; 1: not
    T_N_HISTORY_vSetCompositeDIMode();
  }
  done.store(true);
  menu.join();
  EXPECT_GT(reads.load(), 0u);
  // The last change (source 1) holds; and source 34 is composite again.
  EXPECT_EQ(T_N_HISTORY_bGetCompositeDIMode(), FALSE);
  s_vSetSource(34);
  T_N_HISTORY_vSetCompositeDIMode();
  EXPECT_EQ(T_N_HISTORY_bGetCompositeDIMode(), TRUE);
}

}  // namespace
