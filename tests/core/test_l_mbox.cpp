// Mailboxes: order, wake-up signals, send-and-wait and the disposal of abandoned messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "support/service_fixture.h"

namespace {

// Runs the mailbox calls against the initialised service layer: a test takes a message from the
// memory pool, sends it to M_XID and has it received on its own thread or in a started task. The
// receiver disposes of it through H_MEMORY_vDumpMail, which either frees the block or signals the
// sender's semaphore. SEMA_MBOX_XID announces new mail, SEMA_XID_COMPLETE an answer. After a
// send-and-wait the result decides the owner: on 0 the sender frees the message, after a time-out
// the receiver's dump does. Pool counts show whether a block was lost or freed twice.
struct TEST_MESSAGE {
  GENERIC_MESSAGE header;
  U32 u32Tag;
};

// Sets just the command and the tag. The sending task's id is left out here, although received
// messages are expected to carry it. The caller owns the block until a send succeeds.
TEST_MESSAGE* s_message(U32 tag) {
  auto* msg = static_cast<TEST_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(TEST_MESSAGE)));
  msg->header.Cmd = CMD_ID_USER_TEST;
  msg->u32Tag = tag;
  return msg;
}

class Mbox : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    L_MBOX_DefineSema(M_XID, SEMA_MBOX_XID);
    // Pending comes after the binding, because binding a box that already holds mail signals its
    // semaphore.
    L_SEMA_SetPending(SEMA_MBOX_XID);
    L_SEMA_SetPending(SEMA_XID_COMPLETE);
  }
};

TEST_F(Mbox, PriorityThenArrivalOrder) {
  U32 tags[4] = {1, 2, 3, 4};
  PRIORITY priorities[4] = {3, 1, 3, 2};
  // The lower number is delivered first, so tags 1, 2, 3, 4 with priorities 3, 1, 3, 2 come out as
  // 2, 4, 1, 3.
  for (int i = 0; i < 4; i++) ASSERT_EQ(L_MBOX_Send(M_XID, s_message(tags[i]), priorities[i], 0), 0);
  EXPECT_EQ(L_MBOX_u32Pending(M_XID), 4u);
  EXPECT_EQ(L_MBOX_u32Pending(0), 0u) << "no such mailbox";
  U32 order[4];
  for (U32& tag : order) {
    auto* msg = static_cast<TEST_MESSAGE*>(L_MBOX_Receive(M_XID));
    ASSERT_NE(msg, nullptr);
    // 72 is the id of the main thread, which sent the message.
    EXPECT_EQ(msg->header.msghdr.task, 72);
    tag = msg->u32Tag;
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_EQ(order[0], 2u);  // priority 1
  EXPECT_EQ(order[1], 4u);  // priority 2
  EXPECT_EQ(order[2], 1u);  // priority 3, first sent
  EXPECT_EQ(order[3], 3u);  // priority 3, second sent
  EXPECT_EQ(L_MBOX_Receive(M_XID), nullptr);
  EXPECT_EQ(L_MBOX_u32Pending(M_XID), 0u);
}

TEST_F(Mbox, OnlyTheFirstMessageIntoAnEmptyBoxSignals) {
  L_MBOX_Send(M_XID, s_message(1), NORMAL_PRIORITY, 0);
  L_MBOX_Send(M_XID, s_message(2), NORMAL_PRIORITY, 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_XID, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_XID, 0), -lsTIMEOUT);
  // One signal stood for two messages, so a consumer has to empty the box after each wake-up;
  // taking one message per signal would leave mail behind.
  int drained = 0;
  while (void* msg = L_MBOX_Receive(M_XID)) {
    H_MEMORY_vDumpMail(msg);
    drained++;
  }
  EXPECT_EQ(drained, 2);

  // A box bound to semaphore 0 takes mail without any wake-up; binding its semaphore later
  // (a task that binds its own box when it starts) signals the mail already waiting, once.
  L_MBOX_DefineSema(M_XID, 0);
  // The box was drained above, so this send would have signalled a bound semaphore.
  L_MBOX_Send(M_XID, s_message(3), NORMAL_PRIORITY, 0);
  L_MBOX_Send(M_XID, s_message(4), NORMAL_PRIORITY, 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_XID, 0), -lsTIMEOUT);
  L_MBOX_DefineSema(M_XID, SEMA_MBOX_XID);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_XID, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_XID, 0), -lsTIMEOUT);
  while (void* msg = L_MBOX_Receive(M_XID)) H_MEMORY_vDumpMail(msg);
  // Bound again over an empty box: no wake-up.
  L_MBOX_DefineSema(M_XID, SEMA_MBOX_XID);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_XID, 0), -lsTIMEOUT);
}

TEST_F(Mbox, BadIds) {
  TEST_MESSAGE* msg = s_message(1);
  // Valid ids run from 1 to nmboxes; these values lie just outside both ends. A refused send
  // leaves the message with the caller, which is why one block serves all rounds and is freed once
  // at the end.
  for (MBOX bad : {0, -1, nmboxes + 1}) {
    EXPECT_EQ(L_MBOX_Send(bad, msg, NORMAL_PRIORITY, 0), -lsMBOX_INVALID);
    EXPECT_EQ(L_MBOX_Receive(bad), nullptr);
    EXPECT_EQ(L_MBOX_ReceiveWaitTicks(bad, 1), nullptr);
    EXPECT_EQ(L_MBOX_DefineSema(bad, 1), -lsMBOX_INVALID);
  }
  EXPECT_EQ(L_MBOX_DefineSema(M_XID, nsemas + 1), -lsSEMA_INVALID);
  H_MEMORY_vFree(msg);
}

TEST_F(Mbox, DumpMailFreesOrAcknowledges) {
  TEST_MESSAGE* plain = s_message(1);
  // The pool is looked up while the block is still held, since the dump gives it back.
  U32 pool = H_MEMORY_u32PoolOf(plain);
  // Counted with the block already taken, so freeing it must show as before + 1.
  S32 before = H_MEMORY_s32PoolAvailable(pool);
  L_MBOX_Send(M_XID, plain, NORMAL_PRIORITY, 0);
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_XID));
  EXPECT_EQ(H_MEMORY_s32PoolAvailable(pool), before + 1);

  TEST_MESSAGE* acked = s_message(2);
  before = H_MEMORY_s32PoolAvailable(pool);
  // With a completion semaphore the dump signals instead of freeing, and the count stays unchanged
  // until the sender's own free.
  L_MBOX_Send(M_XID, acked, NORMAL_PRIORITY, SEMA_XID_COMPLETE);
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_XID));
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_XID_COMPLETE, 0), 0);
  EXPECT_EQ(H_MEMORY_s32PoolAvailable(pool), before);  // still the sender's
  H_MEMORY_vFree(acked);
}

TEST_F(Mbox, SendWaitTicksTimesOutAndTheLateAnswerFreesTheMessage) {
  // The receiver answers once the sender's wait has run out (however late a loaded machine
  // lets the sender start waiting).
  static std::atomic<bool> s_bSenderGaveUp;
  // The flag is static so that the captureless lambda can read it, and it therefore needs a fresh
  // value at each run.
  s_bSenderGaveUp = false;
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [] {
              void* msg = L_MBOX_ReceiveWait(M_XID);
              TEST_WaitFor([] { return s_bSenderGaveUp.load(); });
              H_MEMORY_vDumpMail(msg);
            }),
            0);
  TEST_MESSAGE* msg = s_message(9);
  U32 pool = H_MEMORY_u32PoolOf(msg);
  S32 taken = H_MEMORY_s32PoolAvailable(pool);
  auto start = std::chrono::steady_clock::now();
  // After this time-out the message belongs to the receiver's side; the sender must not touch or
  // free it again.
  EXPECT_EQ(L_MBOX_SendWaitTicks(M_XID, msg, NORMAL_PRIORITY, SEMA_XID_COMPLETE, 100), -lsTIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  s_bSenderGaveUp = true;
  // The late acknowledgement frees the abandoned message and leaves the semaphore signalled.
  ASSERT_TRUE(TEST_WaitFor([&] { return H_MEMORY_s32PoolAvailable(pool) == taken + 1; }));
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_XID_COMPLETE), -lsSEMA_DONE);

  // The next send-and-wait resets it to pending before sending.
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [] {
              void* answer = L_MBOX_ReceiveWait(M_XID);
              static_cast<TEST_MESSAGE*>(answer)->u32Tag = 77;
              H_MEMORY_vDumpMail(answer);
            }),
            0);
  TEST_MESSAGE* second = s_message(10);
  // A signal left over from the late answer would end this wait at once, before the task has
  // written 77.
  EXPECT_EQ(L_MBOX_SendWaitTicks(M_XID, second, NORMAL_PRIORITY, SEMA_XID_COMPLETE, 5000), 0);
  EXPECT_EQ(second->u32Tag, 77u);
  H_MEMORY_vFree(second);
}

TEST_F(Mbox, ALateAnswerToAnAbandonedMessageDoesNotEndTheNextWait) {
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [] {
              // Both messages are taken before either is answered, so the first answer arrives
              // while the sender is already waiting for the second.
              void* first = L_MBOX_ReceiveWait(M_XID);
              void* second = L_MBOX_ReceiveWait(M_XID);
              H_MEMORY_vDumpMail(first);  // the late answer signals the shared semaphore
              // Gives a wait that ended too early time to show: the sender would then find tag 2
              // instead of 99.
              L_CLOCK_Sleep(100);
              static_cast<TEST_MESSAGE*>(second)->u32Tag = 99;
              H_MEMORY_vDumpMail(second);
            }),
            0);
  EXPECT_EQ(L_MBOX_SendWaitTicks(M_XID, s_message(1), NORMAL_PRIORITY, SEMA_XID_COMPLETE, 10), -lsTIMEOUT);
  TEST_MESSAGE* second = s_message(2);
  EXPECT_EQ(L_MBOX_SendWaitTicks(M_XID, second, NORMAL_PRIORITY, SEMA_XID_COMPLETE, 5000), 0);
  EXPECT_EQ(second->u32Tag, 99u);  // returned only once its own message was answered
  H_MEMORY_vFree(second);
}

TEST_F(Mbox, RacingTimeOutsNeverLoseOrDoubleFreeAMessage) {
  std::atomic<bool> stop{false};
  ASSERT_EQ(TEST_StartTask(TASK_SLPTESTTASK, [&] {
              while (!stop.load()) {
                // The short wait lets the task look at the stop flag even when no mail comes.
                if (void* msg = L_MBOX_ReceiveWaitTicks(M_XID, 10)) H_MEMORY_vDumpMail(msg);
              }
              while (void* msg = L_MBOX_Receive(M_XID)) H_MEMORY_vDumpMail(msg);
            }),
            0);
  S32 before = H_MEMORY_s32PoolAvailable(1);
  for (int round = 0; round < 1000; round++) {
    TEST_MESSAGE* msg = s_message(static_cast<U32>(round));
    // The limit cycles through 0, 1 and 2 ticks, so that answers and time-outs cross in varying
    // order.
    ERC rc = L_MBOX_SendWaitTicks(M_XID, msg, NORMAL_PRIORITY, SEMA_XID_COMPLETE, round % 3);
    if (rc == 0) H_MEMORY_vFree(msg);
  }
  stop = true;
  // The task may still be dumping abandoned messages, hence the wait. A lost block would keep the
  // count below its start value, a double free could push it above.
  EXPECT_TRUE(TEST_WaitFor([&] { return H_MEMORY_s32PoolAvailable(1) == before; }));
}

}  // namespace
