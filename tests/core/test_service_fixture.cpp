// The waits every task-level test relies on: TEST_WaitFor (returns at once when met, fails
// after its deadline naming what was awaited), TEST_MailboxSync (the task has handled
// everything posted before the marker) and TEST_bThreadAsleep (a thread waits).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "support/service_fixture.h"
#include "support/thread_state.h"

namespace {

using Clock = std::chrono::steady_clock;

long long s_msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(WaitFor, ConditionMetAtOnceIsLookedAtOnceAndReturns) {
  int looks = 0;
  // A deadline of ten minutes: only returning at once keeps this test short.
  EXPECT_TRUE(TEST_WaitFor([&] { return ++looks > 0; }, 600000));
  EXPECT_EQ(looks, 1);
  looks = 0;
  EXPECT_TRUE(TEST_WaitFor("a named condition", [&] { return ++looks > 0; }, 600000));
  EXPECT_EQ(looks, 1);
}

TEST(WaitFor, NeverMetFailsAfterTheDeadlineNamingWhatWasAwaited) {
  struct Case {
    const char* name;
    std::function<::testing::AssertionResult()> wait;
    std::string named;  // what the message must name
  };
  const int line = __LINE__ + 2;  // the line of the unnamed wait below
  const Case cases[] = {
      {"unnamed", [] { return TEST_WaitFor([] { return false; }, 300); },
       "test_service_fixture.cpp:" + std::to_string(line)},
      {"named", [] { return TEST_WaitFor("the answer of the marker", [] { return false; }, 300); },
       "the answer of the marker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point start = Clock::now();
    const ::testing::AssertionResult result = c.wait();
    EXPECT_FALSE(result);
    EXPECT_GE(s_msSince(start), 300);
    const std::string message = result.message();
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
    EXPECT_NE(message.find("deadline 300 ms"), std::string::npos) << message;
    EXPECT_NE(message.find("never held"), std::string::npos) << message;
  }
}

TEST(WaitFor, ConditionMetByAnotherThreadEndsTheWait) {
  std::atomic<int> looks{0};
  std::atomic<bool> flag{false};
  std::thread other([&] {
    while (looks.load() < 3) std::this_thread::yield();
    flag = true;
  });
  EXPECT_TRUE(TEST_WaitFor([&] {
    looks++;
    return flag.load();
  }, 60000));
  other.join();
  // The flag may be set between the third look's count and its read of the flag.
  EXPECT_GE(looks.load(), 3);
}

// A condition that throws (a parser of a half-written log line) fails the wait at once, naming
// the exception, and the exception goes no further: left to unwind through a test that still
// runs a unit on a thread, it ended the whole test program.
TEST(WaitFor, AConditionThatThrowsFailsTheWaitAtOnceNamingIt) {
  struct Case {
    const char* name;
    std::function<bool()> condition;
    const char* named;
  };
  const Case cases[] = {
      {"std::exception", [] { return std::stoul(std::string("")) > 0; }, "stoul"},
      {"out of range", [] { return std::string("12 cmd 0A").substr(40, 2) == "0A"; }, "substr"},
      {"anything else", []() -> bool { throw 7; }, "not a std::exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point start = Clock::now();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    EXPECT_NO_THROW(result = TEST_WaitFor("the sonar log", c.condition, 600000));
    EXPECT_FALSE(result);
    EXPECT_LT(s_msSince(start), 60000) << "the wait went on after the exception";
    const std::string message = result.message();
    EXPECT_NE(message.find("the sonar log"), std::string::npos) << message;
    EXPECT_NE(message.find("threw"), std::string::npos) << message;
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
  }
}

// A waiter that lost the processor past its deadline still sees a condition that holds by
// then: a deadline already passed at the first look stands for it, and the wait looks once more.
TEST(WaitFor, ConditionHoldingAtTheDeadlineCounts) {
  int looks = 0;
  EXPECT_TRUE(TEST_WaitFor([&] { return ++looks > 1; }, 0));
  EXPECT_EQ(looks, 2);
}

// ---- TEST_MailboxSync against a task that takes its messages one drain at a time

std::mutex s_seenMutex;
std::vector<S32> s_seen;

void s_vPost(S32 cmd, PRIORITY priority) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(m, 0, sizeof *m);
  m->Cmd = static_cast<CMD_ID>(cmd);
  ASSERT_EQ(L_MBOX_Send(M_XID, m, priority, 0), 0);
}

TEST(MailboxSync, AnsweredOnceEverythingBeforeItIsHandled) {
  TEST_vServiceInit();
  L_MBOX_DefineSema(M_XID, SEMA_MBOX_XID);
  std::atomic<bool> release{false};
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [&release] {
              for (;;) {
                L_SEMA_Wait(SEMA_MBOX_XID);
                while (void* message = L_MBOX_Receive(M_XID)) {
                  const S32 cmd = static_cast<GENERIC_MESSAGE*>(message)->Cmd;
                  // The first message is held until the marker has been posted, so that the
                  // marker arrives while the task drains its mailbox.
                  if (cmd == 100) TEST_WaitFor("the release", [&release] { return release.load(); }, 60000);
                  {
                    std::lock_guard<std::mutex> lock(s_seenMutex);
                    s_seen.push_back(cmd);
                  }
                  H_MEMORY_vDumpMail(message);
                  if (cmd == CMD_ID_SHUTDOWN) return;
                }
              }
            }),
            0);
  for (S32 cmd = 100; cmd < 105; cmd++) s_vPost(cmd, NORMAL_PRIORITY);
  ::testing::AssertionResult synced = ::testing::AssertionFailure();
  std::thread sender([&synced] {
    TEST_vNameThread("marker sender");
    synced = TEST_MailboxSync(M_XID, CMD_ID_USER_TEST, SEMA_XID_COMPLETE);
  });
  // The sender sleeps once its marker is posted and it waits for the answer.
  EXPECT_TRUE(TEST_WaitFor("the marker's sender to wait", [] { return TEST_bThreadAsleep("marker sender"); }));
  release = true;
  sender.join();
  EXPECT_TRUE(synced);
  {
    std::lock_guard<std::mutex> lock(s_seenMutex);
    EXPECT_EQ(s_seen, (std::vector<S32>{100, 101, 102, 103, 104, CMD_ID_USER_TEST}));
  }
  // The task ends on the shutdown; the test waits until it has taken it, so that its last
  // record never meets the list's destruction at the program's exit.
  s_vPost(CMD_ID_SHUTDOWN, NORMAL_PRIORITY);
  EXPECT_TRUE(TEST_WaitFor("the task's shutdown", [] {
    std::lock_guard<std::mutex> lock(s_seenMutex);
    return !s_seen.empty() && s_seen.back() == CMD_ID_SHUTDOWN;
  }));
}

// A thread is asleep while it waits on a condition, and gone once it has ended.
TEST(ThreadState, AsleepWhileWaiting) {
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  std::thread waiter([&] {
    TEST_vNameThread("cv waiter");
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return go; });
  });
  EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("cv waiter"); }));
  EXPECT_EQ(TEST_nThreadsNamed("cv waiter"), 1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  changed.notify_all();
  waiter.join();
  EXPECT_FALSE(TEST_bThreadAsleep("cv waiter"));
  EXPECT_EQ(TEST_nThreadsNamed("cv waiter"), 0);
  EXPECT_FALSE(TEST_bThreadAsleep("no such thread"));
}

TEST(MailboxSync, UnansweredMarkerFailsNamingTheMailbox) {
  TEST_vServiceInit();
  // Nobody reads M_KEYB in this program.
  const Clock::time_point start = Clock::now();
  const ::testing::AssertionResult result = TEST_MailboxSync(M_KEYB, CMD_ID_USER_TEST, SEMA_XID_COMPLETE, 300);
  EXPECT_FALSE(result);
  EXPECT_GE(s_msSince(start), 300);
  EXPECT_NE(std::string(result.message()).find(get_mailbox_name(M_KEYB)), std::string::npos) << result.message();
}

}  // namespace
