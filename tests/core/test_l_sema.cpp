// Semaphores, resources and queues.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "support/service_fixture.h"

namespace {

// Checks the three blocking primitives of the service layer: binary semaphores, resources with
// nested ownership, and ring queues that signal semaphores when their fill state changes. Ids
// start at 1, lists of semaphores end with 0, and failures come back as negative codes. Where a
// second party is needed, a started task or a plain thread plays it, and the test waits until that
// party has reached the wanted state before it goes on. Tests that bind semaphores to a queue take
// the bindings off at the end.
class Sema : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    for (SEMA s : {CBUGSEMA, CBUGSEMA2, SEMA_TEST_PARAMS, SEMA_USER_TEST}) L_SEMA_SetPending(s);
  }
};

TEST_F(Sema, SignalIsBinary) {
  EXPECT_EQ(L_SEMA_Signal(CBUGSEMA), 0);
  // The call reports a state as well as a task: a waiter's id, or a negative code for signalled or
  // pending.
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(CBUGSEMA), -lsSEMA_DONE);
  // A second signal is refused, not counted, so one wait uses up the semaphore and the next one
  // times out.
  EXPECT_EQ(L_SEMA_Signal(CBUGSEMA), -lsSEMA_OVERRUN);
  EXPECT_EQ(L_SEMA_Wait(CBUGSEMA), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(CBUGSEMA), -lsSEMA_PENDING);
  EXPECT_EQ(L_SEMA_WaitTicks(CBUGSEMA, 20), -lsTIMEOUT);
}

TEST_F(Sema, ListWaitTakesTheEarliestSignalFirst) {
  SEMA list[] = {CBUGSEMA, CBUGSEMA2, 0};
  L_SEMA_Signal(CBUGSEMA2);
  // Keeps the two signals apart in time, so that it is definite which one came first.
  L_CLOCK_Sleep(1);
  L_SEMA_Signal(CBUGSEMA);
  // CBUGSEMA stands first in the list, yet the older signal wins. The other signal stays for the
  // next wait.
  EXPECT_EQ(L_SEMA_WaitMultiple(list), CBUGSEMA2);
  EXPECT_EQ(L_SEMA_WaitMultipleTicks(list, 0), CBUGSEMA);
  EXPECT_EQ(L_SEMA_WaitMultipleTicks(list, 0), -lsTIMEOUT);
}

TEST_F(Sema, ZeroTicksTimesOutAtOnce) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(L_SEMA_WaitTicks(CBUGSEMA, 0), -lsTIMEOUT);
  // The bound is loose to allow for a loaded machine; it tells an immediate return from a real
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(Sema, BadIdsAndLists) {
  for (SEMA bad : {0, -1, nsemas + 1}) {
    EXPECT_EQ(L_SEMA_Signal(bad), -lsSEMA_INVALID);
    EXPECT_EQ(L_SEMA_SetPending(bad), -lsSEMA_INVALID);
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(bad), -lsSEMA_INVALID);
    // This wait has no time limit, so a bad id must be refused rather than waited on.
    EXPECT_EQ(L_SEMA_Wait(bad), -lsSEMA_INVALID);
  }
  SEMA empty[] = {0};
  SEMA onlyBad[] = {-1, nsemas + 1, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(nullptr), -lsSEMA_INVALID);
  // A list without a single valid id is an error, since nothing could end such a wait.
  EXPECT_EQ(L_SEMA_WaitMultiple(empty), -lsSEMA_INVALID);
  EXPECT_EQ(L_SEMA_SignalMultiple(onlyBad), -lsSEMA_INVALID);
  // Invalid ids inside a list are skipped.
  SEMA mixed[] = {-1, CBUGSEMA, nsemas + 1, 0};
  EXPECT_EQ(L_SEMA_SignalMultiple(mixed), 0);
  EXPECT_EQ(L_SEMA_WaitMultiple(mixed), CBUGSEMA);
}

TEST_F(Sema, SharedSemaphoreIsAWaitConflictAndPendingKeepsAWaitersSignal) {
  // 0 means that the task's wait has not ended, as it is no valid semaphore id.
  std::atomic<SEMA> result{0};
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [&] {
              SEMA list[] = {SEMA_TEST_PARAMS, SEMA_USER_TEST, 0};
              result = L_SEMA_WaitMultiple(list);
            }),
            0);
  // The task must be registered as the waiter first; otherwise the wait below could time out
  // instead of meeting a conflict.
  ASSERT_TRUE(TEST_WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_USER_TEST) == TASK_SLPTESTTASK; }));
  SEMA mine[] = {CBUGSEMA, SEMA_USER_TEST, 0};
  // A semaphore has one waiter at a time, and a single shared entry fails the whole list although
  // CBUGSEMA is free.
  EXPECT_EQ(L_SEMA_WaitMultipleTicks(mine, 10), -lsSEMA_WAIT_CONFLICT);
  // Setting to pending does not remove the waiter, so the signal that follows still reaches the
  // task.
  EXPECT_EQ(L_SEMA_SetPending(SEMA_USER_TEST), 0);
  EXPECT_EQ(L_SEMA_Signal(SEMA_USER_TEST), 0);
  ASSERT_TRUE(TEST_WaitFor([&] { return result.load() != 0; }));
  EXPECT_EQ(result.load(), SEMA_USER_TEST);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_USER_TEST), -lsSEMA_PENDING);
}

// Two tasks whose lists name the same two semaphores in opposite orders, both polling: every
// wait ends (a time-out, or a conflict while the other task is the waiter) and neither task is
// left holding one semaphore while it waits for the other (ThreadSanitizer's lock-order check
// sees it in the service layer's build).
TEST_F(Sema, ListsNamingSemaphoresInEitherOrderNeverHoldEachOther) {
  constexpr int ROUNDS = 2000;
  std::atomic<int> done{0}, odd{0};
  const auto poll = [&](SEMA first, SEMA second) {
    SEMA list[] = {first, second, 0};
    for (int k = 0; k < ROUNDS; k++) {
      const SEMA r = L_SEMA_WaitMultipleTicks(list, 0);
      // Nobody signals these semaphores, which leaves a time-out and a conflict as the two
      // expected results.
      if (r != -lsTIMEOUT && r != -lsSEMA_WAIT_CONFLICT) odd++;
    }
    done++;
  };
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [&] { poll(SEMA_TEST_PARAMS, SEMA_USER_TEST); }), 0);
  poll(SEMA_USER_TEST, SEMA_TEST_PARAMS);
  // The task uses this function's locals by reference, so the test must not return before its
  // polls are done.
  ASSERT_TRUE(TEST_WaitFor("both tasks' polls", [&] { return done.load() == 2; }, 60000));
  EXPECT_EQ(odd.load(), 0);
}

TEST_F(Sema, TerminatedWaiterLeavesItsSemaphoresFree) {
  ASSERT_EQ(TEST_StartTask(TASK_SOCKETTASK, [] {
              SEMA list[] = {SEMA_TEST_PARAMS, 0};
              L_SEMA_WaitMultiple(list);
            }),
            0);
  ASSERT_TRUE(TEST_WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_TEST_PARAMS) == TASK_SOCKETTASK; }));
  L_TASK_Terminate(TASK_SOCKETTASK);
  // Pending in place of the task's id shows that the ended task is no longer registered as waiter.
  // The main thread can then signal and wait without a conflict.
  ASSERT_TRUE(TEST_WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_TEST_PARAMS) == -lsSEMA_PENDING; }));
  EXPECT_EQ(L_SEMA_Signal(SEMA_TEST_PARAMS), 0);
  EXPECT_EQ(L_SEMA_Wait(SEMA_TEST_PARAMS), 0);
}

TEST(Resources, NestingOwnersAndBadIds) {
  TEST_vServiceInit();
  EXPECT_EQ(L_MUTEX_Lock(RES_TRACE), 0);
  // NESTED still means that the lock was taken once more; it needs an unlock of its own.
  EXPECT_EQ(L_MUTEX_LockWait(RES_TRACE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRACE), 72);

  // 1 marks a result not yet stored, since the calls are expected to give negative codes here.
  std::atomic<ERC> other{1}, otherUnlock{1};
  ASSERT_EQ(TEST_StartTask(TASK_DEVELOPMENTTASK, [&] {
              other = L_MUTEX_Lock(RES_TRACE);
              otherUnlock = L_MUTEX_Unlock(RES_TRACE);
            }),
            0);
  // The unlock result is stored last, so once it has changed the lock result is there too.
  ASSERT_TRUE(TEST_WaitFor([&] { return otherUnlock.load() != 1; }));
  EXPECT_EQ(other.load(), -lsMUTEX_BUSY);
  EXPECT_EQ(otherUnlock.load(), -lsMUTEX_BUSY);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRACE), 72);

  // The first unlock just lowers the depth from 2 to 1 and reports NESTED; the second one frees
  // the resource. Owner 0 then means free, and a further unlock gets the same BUSY as one from a
  // thread that is not the owner.
  EXPECT_EQ(L_MUTEX_Unlock(RES_TRACE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_TRACE), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_TRACE), 0);
  EXPECT_EQ(L_MUTEX_Unlock(RES_TRACE), -lsMUTEX_BUSY);

  for (RESOURCE bad : {0, -1, nres + 1}) {
    EXPECT_EQ(L_MUTEX_Lock(bad), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_Unlock(bad), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(bad), -lsMUTEX_INVALID);
  }
}

TEST(Resources, ThreadsOutsideTheTableAreSeparateOwners) {
  TEST_vServiceInit();
  ASSERT_EQ(L_MUTEX_LockWait(RES_PRINT), 0);
  ERC second = 0;
  // Both threads go by task id 72, so ownership has to be told by thread, not by id. The join
  // comes before the result is read, so a plain variable will do.
  std::thread([&] { second = L_MUTEX_Lock(RES_PRINT); }).join();
  EXPECT_EQ(second, -lsMUTEX_BUSY);
  // The owner's timed lock nests as well, which is why two unlocks follow below.
  EXPECT_EQ(L_MUTEX_LockTime(RES_PRINT, 5), -lsMUTEX_NESTED);
  ERC timed = 0;
  std::thread([&] { timed = L_MUTEX_LockTime(RES_PRINT, 20); }).join();
  EXPECT_EQ(timed, -lsMUTEX_BUSY);
  EXPECT_EQ(L_MUTEX_Unlock(RES_PRINT), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_PRINT), 0);
}

TEST(Resources, NetworkLayerWrappers) {
  TEST_vServiceInit();
  GMUTEX lock = RES_GMSG_TEST;
  EXPECT_TRUE(MUTEX_bInit(&lock, TRUE));
  EXPECT_TRUE(MUTEX_bLock(&lock));
  EXPECT_FALSE(MUTEX_bLock(&lock));  // nested: held, but not newly taken
  // Unlike MUTEX_bLock, the try reports TRUE for a nested hold. The depth is now 3, so the unlocks
  // give FALSE, FALSE and, on the release, TRUE.
  EXPECT_TRUE(MUTEX_bTryLock(&lock));
  EXPECT_FALSE(MUTEX_bUnlock(&lock));
  EXPECT_FALSE(MUTEX_bUnlock(&lock));
  EXPECT_TRUE(MUTEX_bUnlock(&lock));
  // Starts as true so that the expected false can come only from the call.
  bool tried = true;
  ASSERT_TRUE(MUTEX_bLock(&lock));
  std::thread([&] { tried = MUTEX_bTryLock(&lock); }).join();
  EXPECT_FALSE(tried);
  EXPECT_TRUE(MUTEX_bUnlock(&lock));
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    for (SEMA s : {CBUGSEMA, CBUGSEMA2, SEMA_TEST_PARAMS, SEMA_USER_TEST}) L_SEMA_SetPending(s);
  }
};

TEST_F(Queue, DepthTwoSignalsItsConditions) {
  // Two-byte elements, two slots, no caller buffer and no elements to begin with.
  ASSERT_EQ(L_QUEUE_Define(Q_SOUND, 2, 2, nullptr, 0), 0);
  L_QUEUE_DefineSema(Q_SOUND, CBUGSEMA, QNE);
  L_QUEUE_DefineSema(Q_SOUND, CBUGSEMA2, QNF);
  L_QUEUE_DefineSema(Q_SOUND, SEMA_TEST_PARAMS, QF);
  L_QUEUE_DefineSema(Q_SOUND, SEMA_USER_TEST, QE);
  U16 a = 0x1111, b = 0x2222, c = 0x3333, out = 0;
  EXPECT_EQ(L_QUEUE_Put(Q_SOUND, &a), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(CBUGSEMA, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TEST_PARAMS, 0), -lsTIMEOUT);
  EXPECT_EQ(L_QUEUE_Put(Q_SOUND, &b), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TEST_PARAMS, 0), 0);  // full
  // The refused element is dropped and the count stays at 2.
  EXPECT_EQ(L_QUEUE_Put(Q_SOUND, &c), -lsQUEUE_FULL);
  EXPECT_EQ(L_QUEUE_Inquire(Q_SOUND), 2);
  EXPECT_EQ(L_QUEUE_Get(Q_SOUND, &out), 0);
  EXPECT_EQ(out, a);
  EXPECT_EQ(L_SEMA_WaitTicks(CBUGSEMA2, 0), 0);  // not full
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_USER_TEST, 0), -lsTIMEOUT);
  EXPECT_EQ(L_QUEUE_Get(Q_SOUND, &out), 0);
  EXPECT_EQ(out, b);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_USER_TEST, 0), 0);  // empty
  EXPECT_EQ(L_QUEUE_Get(Q_SOUND, &out), -lsQUEUE_EMPTY);
  // Semaphore 0 removes a binding, so later use of this queue does not signal these semaphores.
  for (QUEUE_CONDITION cond : {QNE, QNF, QF, QE}) L_QUEUE_DefineSema(Q_SOUND, 0, cond);
}

TEST_F(Queue, CallerBufferHoldsItsElementsAndTheRingWraps) {
  U32 buffer[8] = {10, 20, 30, 40, 50};
  // The last argument says that the first 5 of the 8 slots already hold elements, so they can be
  // read without a put.
  ASSERT_EQ(L_QUEUE_Define(Q_JSON_MSG, 4, 8, buffer, 5), 0);
  U32 out = 0;
  for (U32 expected : {10u, 20u, 30u, 40u, 50u}) {
    ASSERT_EQ(L_QUEUE_Get(Q_JSON_MSG, &out), 0);
    EXPECT_EQ(out, expected);
  }
  EXPECT_EQ(L_QUEUE_Get(Q_JSON_MSG, &out), -lsQUEUE_EMPTY);
  // Writing goes on at slot 5, counted from 0, so the values 4, 12 and 20 land in slot 0 again
  // after passing the ring's end.
  for (U32 v = 1; v <= 20; v++) {
    ASSERT_EQ(L_QUEUE_Put(Q_JSON_MSG, &v), 0);
    ASSERT_EQ(L_QUEUE_Get(Q_JSON_MSG, &out), 0);
    EXPECT_EQ(out, v);
  }
  EXPECT_EQ(L_QUEUE_Purge(Q_JSON_MSG), 0);
}

// Blocks across the ring's end: a put takes what fits, a peek copies without taking, a drop
// takes from the front and signals the conditions once per block.
TEST_F(Queue, BlocksWrapTheRingAndPeekLeavesWhatIsNotDropped) {
  ASSERT_EQ(L_QUEUE_Define(Q_SOUND, 2, 5, nullptr, 0), 0);
  L_QUEUE_DefineSema(Q_SOUND, CBUGSEMA, QNE);
  L_QUEUE_DefineSema(Q_SOUND, CBUGSEMA2, QNF);
  L_QUEUE_DefineSema(Q_SOUND, SEMA_TEST_PARAMS, QF);
  L_QUEUE_DefineSema(Q_SOUND, SEMA_USER_TEST, QE);
  const U16 first[3] = {1, 2, 3};
  ASSERT_EQ(L_QUEUE_PutBlock(Q_SOUND, first, 3), 3);
  EXPECT_EQ(L_SEMA_WaitTicks(CBUGSEMA, 0), 0);
  U16 out[8] = {};
  // Asking for more than is there gives what is there: 3 of 8.
  ASSERT_EQ(L_QUEUE_PeekBlock(Q_SOUND, out, 8), 3);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  ASSERT_EQ(L_QUEUE_DropBlock(Q_SOUND, 2), 2);  // 3 stays at the front, two slots from the start
  const U16 second[6] = {4, 5, 6, 7, 8, 9};
  // One element is left in five slots, so four fit: 4 and 5 go to the last two slots, 6 and 7 to
  // the first two.
  EXPECT_EQ(L_QUEUE_PutBlock(Q_SOUND, second, 6), 4);  // the ring wraps; 8 and 9 find no room
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TEST_PARAMS, 0), 0);  // full
  // No room is a count of 0, not an error; a bad queue id, tried below, gives a negative value.
  EXPECT_EQ(L_QUEUE_PutBlock(Q_SOUND, second, 1), 0);
  ASSERT_EQ(L_QUEUE_PeekBlock(Q_SOUND, out, 8), 5);
  EXPECT_EQ(std::vector<U16>(out, out + 5), (std::vector<U16>{3, 4, 5, 6, 7}));
  ASSERT_EQ(L_QUEUE_DropBlock(Q_SOUND, 4), 4);
  EXPECT_EQ(L_SEMA_WaitTicks(CBUGSEMA2, 0), 0);  // not full
  // The drop left one element, 7, so the empty condition has not come up yet.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_USER_TEST, 0), -lsTIMEOUT);
  U16 last = 0;
  ASSERT_EQ(L_QUEUE_Get(Q_SOUND, &last), 0);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_USER_TEST, 0), 0);  // empty
  EXPECT_EQ(L_QUEUE_DropBlock(Q_SOUND, 3), 0);
  EXPECT_EQ(L_QUEUE_PeekBlock(Q_SOUND, out, 3), 0);
  EXPECT_LT(L_QUEUE_PutBlock(0, first, 1), 0);
  for (QUEUE_CONDITION cond : {QNE, QNF, QF, QE}) L_QUEUE_DefineSema(Q_SOUND, 0, cond);
}

TEST_F(Queue, UndefinedQueueTakesItsTableRowAndWaitingCallsTimeOut) {
  U16 value = 7, out = 0;
  // No L_QUEUE_Define came before; the first put sets the queue up from its table row.
  EXPECT_EQ(L_QUEUE_Put(Q_RECEIVE_UART3, &value), 0);
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART3), 1);
  EXPECT_EQ(L_QUEUE_Purge(Q_RECEIVE_UART3), 0);
  // A timed get that runs out reports an empty queue, not -lsTIMEOUT.
  EXPECT_EQ(L_QUEUE_GetWaitTicks(Q_RECEIVE_UART3, &out, 10), -lsQUEUE_EMPTY);
  // Puts its element while the main thread is already waiting. It reads a local by reference, so
  // it is joined before the test ends.
  std::thread producer([&] {
    L_CLOCK_Sleep(20);
    L_QUEUE_Put(Q_RECEIVE_UART3, &value);
  });
  EXPECT_EQ(L_QUEUE_GetWaitTicks(Q_RECEIVE_UART3, &out, 5000), 0);
  EXPECT_EQ(out, 7);
  producer.join();
}

TEST_F(Queue, BadIdsAndConditions) {
  U8 element[4] = {};
  for (QUEUE bad : {0, -1, nqueues + 1}) {
    EXPECT_EQ(L_QUEUE_Put(bad, element), -lsQUEUE_INVALID);
    EXPECT_EQ(L_QUEUE_Get(bad, element), -lsQUEUE_INVALID);
    EXPECT_EQ(L_QUEUE_Inquire(bad), -lsQUEUE_INVALID);
    EXPECT_EQ(L_QUEUE_Purge(bad), -lsQUEUE_INVALID);
  }
  // 4 lies outside the four conditions, so the binding is refused although queue and semaphore are
  // valid.
  EXPECT_EQ(L_QUEUE_DefineSema(Q_PING, CBUGSEMA, 4), -lsQCOND_INVALID);
  EXPECT_EQ(L_QUEUE_DefineSema(Q_PING, nsemas + 1, QNE), -lsSEMA_INVALID);
}

}  // namespace
