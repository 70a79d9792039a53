// Tasks: ids, starts, the start hand-over, termination and timed condition waits.
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <thread>

#include "core/service/l_clock.h"
#include "core/service/l_task.h"
#include "core/service/options.h"
#include "support/service_fixture.h"

namespace {

// Follows a task through its life: start on a thread of its own, identification by thread handle,
// return or termination, and a new start of the same row. Threads without a row count as the main
// thread, id 72, so a handle that maps to 72 again shows that its task has ended. The entries
// report through atomics, which the tests poll.
TEST(Tasks, IdOfThreadsOutsideTheTable) {
  // Before the table exists every caller is the main thread.
  EXPECT_EQ(L_TASK_GetID(0), 72);
  TEST_vServiceInit();
  EXPECT_EQ(L_TASK_GetID(0), 72);
  TASK other = 0;
  std::thread([&] { other = L_TASK_GetID(0); }).join();
  EXPECT_EQ(other, 72);
}

TEST(Tasks, StartRunsTheEntryOnItsOwnThreadAndClearsTheHandleWhenItReturns) {
  TEST_vServiceInit();
  std::atomic<TASK> seen{0};
  std::atomic<bool> release{false};
  std::atomic<pthread_t> thread{};
  ASSERT_EQ(TEST_StartTask(TASK_DUMMYTASK, [&] {
              thread = pthread_self();
              seen = L_TASK_GetID(0);
              while (!release) L_CLOCK_Sleep(1);
            }),
            0);
  // The entry stores its handle before its id, so a nonzero id means that the handle can be used
  // below.
  ASSERT_TRUE(TEST_WaitFor([&] { return seen.load() != 0; }));
  EXPECT_EQ(seen.load(), TASK_DUMMYTASK);
  EXPECT_EQ(L_TASK_GetID(thread.load()), TASK_DUMMYTASK);

  // A running task is not started a second time.
  EXPECT_EQ(L_TASK_Start(TASK_DUMMYTASK), -lsTASK_START);

  release = true;
  // Once the entry returned, its old handle names no task.
  ASSERT_TRUE(TEST_WaitFor([&] { return L_TASK_GetID(thread.load()) == 72; }));
}

TEST(Tasks, BadIdsAndDisabledTasks) {
  TEST_vServiceInit();
  // 73 is one past the last id, 72.
  EXPECT_EQ(L_TASK_Start(73), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_Start(-1), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_Terminate(73), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_GetPriority(73), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_GetPriority(TASK_VIEWTASK), 100);
  EXPECT_EQ(L_TASK_GetPriority(TASK_UARTTASK), 100);

  std::atomic<bool> ran{false};
  // Ids start at 1, the array at 0. Starting a disabled task reports 0 but does not run the entry.
  task_disabled[TASK_BARTASK - 1] = TRUE;
  EXPECT_EQ(TEST_StartTask(TASK_BARTASK, [&] { ran = true; }), 0);
  task_disabled[TASK_BARTASK - 1] = FALSE;
  L_CLOCK_Sleep(20);
  EXPECT_FALSE(ran.load());
}

TEST(Tasks, TerminatingItselfEndsTheThread) {
  TEST_vServiceInit();
  std::atomic<pthread_t> thread{};
  std::atomic<bool> afterTerminate{false};
  ASSERT_EQ(TEST_StartTask(TASK_SOUNDTASK, [&] {
              thread = pthread_self();
              // Id 0 stands for the calling task, and the call does not return.
              L_TASK_Terminate(0);
              afterTerminate = true;
            }),
            0);
  // The handle must be stored first, since an empty one could pass for an ended task.
  ASSERT_TRUE(TEST_WaitFor([&] { return thread.load() != pthread_t{} && L_TASK_GetID(thread.load()) == 72; }));
  L_CLOCK_Sleep(20);
  EXPECT_FALSE(afterTerminate.load());
}

TEST(Tasks, AnotherTaskEndsAtItsNextWait) {
  TEST_vServiceInit();
  std::atomic<int> loops{0};
  ASSERT_EQ(TEST_StartTask(TASK_XIDTASK, [&] {
              for (;;) {
                loops++;
                L_CLOCK_Sleep(1);
              }
            }),
            0);
  ASSERT_TRUE(TEST_WaitFor([&] { return loops.load() > 2; }));
  EXPECT_EQ(L_TASK_Terminate(TASK_XIDTASK), 0);
  // The task ends at its next sleep, so it gets time for that before the count is sampled; a loop
  // still running would raise it during the second pause.
  L_CLOCK_Sleep(20);
  int after = loops.load();
  L_CLOCK_Sleep(30);
  EXPECT_EQ(loops.load(), after);
  // The row can be started again.
  std::atomic<bool> again{false};
  ASSERT_EQ(TEST_StartTask(TASK_XIDTASK, [&] { again = true; }), 0);
  EXPECT_TRUE(TEST_WaitFor([&] { return again.load(); }));
}

TEST(Tasks, TimedConditionWaitPastItsDeadline) {
  TEST_vServiceInit();
  struct timespec deadline;
  CLOCK_internalGetTimespec(&deadline);
  deadline.tv_sec -= 1;
  // The condition wait needs its mutex held by the caller, and it is still held after the
  // time-out.
  L_TASK_LockMutex(0);
  EXPECT_EQ(L_TASK_WaitConditionalTimed(0, &deadline), -1);
  L_TASK_UnlockMutex(0);
}

}  // namespace
