// Clock, ticks and timers.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <fstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/l_utils.h"
#include "support/service_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    L_SEMA_SetPending(SEMA_TIMER_SONAR_TEST);
    slot = L_TIMER_Allocate();
    ASSERT_NE(slot, nullptr);
  }
  void TearDown() override { L_TIMER_Release(slot); }
  TIMER_INFO* slot = nullptr;
};

TEST_F(Timers, OneShotFiresOnceThenIdles) {
  auto start = Clock::now();
  ASSERT_EQ(L_TIMER_Start(slot, 100, 0, SEMA_TIMER_SONAR_TEST), slot);
  EXPECT_EQ(slot->u8TimerState.load(), TMRST_RUNNING);
  EXPECT_GT(L_TIMER_GetRemaining(slot), 0u);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 5000), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(95));
  EXPECT_TRUE(TEST_WaitFor([&] { return slot->u8TimerState.load() == TMRST_IDLE; }));
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 150), -lsTIMEOUT);
  EXPECT_EQ(L_TIMER_Stop(slot), -lsTIMER_INACTIVE);
}

TEST_F(Timers, ZeroStartSignalsAtOnceThenCycles) {
  ASSERT_EQ(L_TIMER_Start(slot, 0, 100, SEMA_TIMER_SONAR_TEST), slot);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0), 0);  // at once
  auto start = Clock::now();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 5000), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 5000), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(L_TIMER_Stop(slot), 0);

  ASSERT_EQ(L_TIMER_Start(slot, 0, 0, SEMA_TIMER_SONAR_TEST), slot);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 150), -lsTIMEOUT);
  EXPECT_EQ(slot->u8TimerState.load(), TMRST_IDLE);
}

TEST_F(Timers, NegativeSemaphoreKeepsTheBinding) {
  L_TIMER_Start(slot, 0, 0, SEMA_TIMER_SONAR_TEST);
  L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0);
  ASSERT_EQ(L_TIMER_Start(slot, 0, 0, -1), slot);
  EXPECT_EQ(slot->Semaphore.load(), SEMA_TIMER_SONAR_TEST);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0), 0);
}

TEST_F(Timers, SlotsRunOutAndBelongToTheirOwner) {
  std::vector<TIMER_INFO*> all;
  while (TIMER_INFO* t = L_TIMER_Allocate()) all.push_back(t);
  EXPECT_EQ(all.size() + 1, static_cast<size_t>(ntmrs));  // the fixture holds one
  EXPECT_EQ(L_TIMER_Allocate(), nullptr);
  for (TIMER_INFO* t : all) L_TIMER_Release(t);

  std::atomic<ERC> stopRc{0}, releaseRc{0};
  std::atomic<TIMER_INFO*> started{slot};
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [&] {
              stopRc = L_TIMER_Stop(slot);
              releaseRc = L_TIMER_Release(slot);
              started = L_TIMER_Start(slot, 10, 0, SEMA_TIMER_SONAR_TEST);
            }),
            0);
  ASSERT_TRUE(TEST_WaitFor([&] { return started.load() != slot; }));
  EXPECT_EQ(stopRc.load(), -lsTIMER_ILLEGAL);
  EXPECT_EQ(releaseRc.load(), -lsTIMER_ILLEGAL);
  EXPECT_EQ(started.load(), nullptr);
  EXPECT_EQ(L_TIMER_Stop(nullptr), -lsTIMER_ILLEGAL);
  EXPECT_EQ(L_TIMER_GetRemaining(nullptr), 0u);
}

TEST_F(Timers, ATaskThatFallsBehindSeesOneEvent) {
  U32 fired = slot->timer_fired_count.load();
  U32 queued = slot->timer_queue_count.load();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(L_TIMER_Start(slot, 10, 10, SEMA_TIMER_SONAR_TEST), slot);
  // Eight periods go by while nobody takes the semaphore.
  EXPECT_TRUE(TEST_WaitFor("eight firings", [&] { return slot->timer_fired_count.load() - fired >= 8; }));
  L_TIMER_Stop(slot);
  // Not faster than one firing per period.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(70));
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0), -lsTIMEOUT);
  EXPECT_EQ(slot->timer_queue_count.load() - queued, 1u);
}

TEST_F(Timers, ATaskThatKeepsUpSeesEveryPeriod) {
  ASSERT_EQ(L_TIMER_Start(slot, 20, 20, SEMA_TIMER_SONAR_TEST), slot);
  for (int i = 0; i < 5; i++) ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 2000), 0) << i;
  L_TIMER_Stop(slot);
}

// Voluntary context switches of this process's "timer" thread: each one a sleep it woke from.
long TimerThreadSleeps(void) {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  long switches = -1;
  while (dirent* entry = readdir(dir)) {
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream comm(task + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "timer") continue;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
    }
  }
  closedir(dir);
  return switches;
}

// A periodic slot whose task does not take its signal stays held: the timer thread sleeps from
// one expiry to the next instead of looking every few milliseconds, and once the task took
// the signal it gets the next one at the slot's next expiry.
TEST_F(Timers, TheTimerThreadSleepsWhileAHeldSlotsTaskLags) {
  ASSERT_EQ(L_TIMER_Start(slot, 50, 50, SEMA_TIMER_SONAR_TEST), slot);
  ASSERT_TRUE(TEST_WaitFor([&] { return slot->u8TimerSignal.load() != 0; }));
  const U32 fired = slot->timer_fired_count.load();
  const long before = TimerThreadSleeps();
  ASSERT_GE(before, 0) << "no thread named timer";
  ASSERT_TRUE(TEST_WaitFor("ten periods", [&] { return slot->timer_fired_count.load() - fired >= 10; }));
  const long wakes = TimerThreadSleeps() - before;
  // One wake an expiry and a few early ones; a look every 2 ms would be about 250.
  EXPECT_LE(wakes, 40) << wakes;
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0), 0);  // one event for all of them
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 2000), 0);  // the next expiry's
  L_TIMER_Stop(slot);
}

// A held slot set anew is signalled on its new setting, not at the old one's next expiry.
TEST_F(Timers, AHeldSlotRestartedIsSignalledOnItsNewSetting) {
  ASSERT_EQ(L_TIMER_Start(slot, 10, 5000, SEMA_TIMER_SONAR_TEST), slot);
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 2000), 0);  // held now until about 5 s
  ASSERT_TRUE(TEST_WaitFor([&] { return slot->u8TimerSignal.load() != 0; }));
  const auto start = Clock::now();
  ASSERT_EQ(L_TIMER_Start(slot, 20, 20, SEMA_TIMER_SONAR_TEST), slot);
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 4000), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  for (int i = 0; i < 3; i++) ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 2000), 0) << i;
  L_TIMER_Stop(slot);
}

TEST(Ticks, ElapsedWrapsAt32Bits) {
  EXPECT_EQ(H_TICK_u32ElapsedTime(0xFFFFFFF0u, 16), 32u);
  EXPECT_EQ(H_TICK_u32ElapsedTime(5, 5), 0u);
  U32 mark = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  L_CLOCK_Sleep(20);
  EXPECT_GE(L_TIMER_GetElapsed(&mark), 20u);
}

TEST(Ticks, TimerSettingsInMilliseconds) {
  struct itimerspec it;
  L_CLOCK_StoreTimerspec(&it, 1500, 250);
  EXPECT_EQ(it.it_value.tv_sec, 1);
  EXPECT_EQ(it.it_value.tv_nsec, 500000000);
  EXPECT_EQ(it.it_interval.tv_sec, 0);
  EXPECT_EQ(it.it_interval.tv_nsec, 250000000);
  it.it_value = {2, 499999};
  EXPECT_EQ(L_CLOCK_ScanTimerspec(&it), 2000u);
  it.it_value = {2, 500000};
  EXPECT_EQ(L_CLOCK_ScanTimerspec(&it), 2001u);
}

}  // namespace
