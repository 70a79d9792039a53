// Orderly shutdown with test tasks that publish "T" items and serve their mailboxes on their
// own threads. Orders are checked by a sequence counter and by the service clock's lower
// bounds (a wait of 500 ms lasts at least that long), never by upper wall-clock bounds. A
// wait is measured from a reading taken before the routine is called, which comes before its
// send: a task's own receive time can lag the send by however long a loaded machine takes to
// wake it, so it gives no lower bound.
#include "board/util/u_shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/thread_state.h"

namespace {

std::atomic<int> s_sequence{0};

// What one test task saw.
struct Record {
  std::atomic<bool> published{false};
  std::atomic<bool> received{false};
  std::atomic<bool> answered{false};
  std::atomic<bool> done{false};
  std::atomic<int> receivedSeq{0};
  std::atomic<int> answeredSeq{0};
  std::atomic<U64> receivedAt{0};
  std::atomic<void*> message{nullptr};
  std::atomic<int> cmd{-1};
  std::atomic<int> sema{-1};
  std::atomic<int> priority{-1};
};

struct TestTask {
  TestTask(const char* i, TASK t, MBOX m, int after = 0) : item(i), task(t), mailbox(m), answerAfterMs(after) {}
  const char* item;
  TASK task;
  MBOX mailbox;
  int answerAfterMs;
  std::function<void()> beforeAnswer;  // runs after the delay, before the acknowledgement
  Record record;
};

void s_vStart(TestTask& t) {
  Record* r = &t.record;
  TestTask* task = &t;
  ASSERT_EQ(TEST_StartTask(t.task, [task, r] {
              const char* item = task->item;
              FOURCHARID id = static_cast<FOURCHARID>(static_cast<U8>(item[0])) | static_cast<FOURCHARID>(static_cast<U8>(item[1])) << 8 |
                              static_cast<FOURCHARID>(static_cast<U8>(item[2])) << 16 |
                              static_cast<FOURCHARID>(static_cast<U8>(item[3])) << 24;
              H_DATABASE_bUpdateEverythingU32(id, static_cast<U32>(task->mailbox), P_NORMAL, D_MAILBOX, nullptr,
                                              DB_NEVER_EXPIRES);
              r->published = true;
              auto* message = static_cast<GENERIC_MESSAGE*>(L_MBOX_ReceiveWaitTicks(task->mailbox, 15000));
              if (message != nullptr && message->Cmd == CMD_ID_SHUTDOWN) {
                r->receivedAt = L_CLOCK_qwGetTimeInTicks();
                r->receivedSeq = ++s_sequence;
                r->message = message;
                r->cmd = message->Cmd;
                r->sema = message->msghdr.sema;
                r->priority = message->msghdr.MsgPriority;
                r->received = true;
                if (task->answerAfterMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(task->answerAfterMs));
                if (task->beforeAnswer) task->beforeAnswer();
                r->answeredSeq = ++s_sequence;
                r->answered = true;
                H_MEMORY_vDumpMail(message);
              } else if (message != nullptr) {
                H_MEMORY_vDumpMail(message);  // the test's release
              }
              r->done = true;
            }),
            0);
}

// Ends a task that got no shutdown message.
void s_vRelease(TestTask& t) {
  if (t.record.received) return;
  auto* release = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  release->Cmd = CMD_ID_INVALID_ID;
  L_MBOX_Send(t.mailbox, release, NORMAL_PRIORITY, 0);
}

class Shutdown : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    s_sequence = 0;
  }

  // A test task owned by the fixture, so that it outlives its thread.
  TestTask& Add(const char* item, TASK task, MBOX mailbox, int answerAfterMs = 0) {
    m_owned.push_back(std::make_unique<TestTask>(item, task, mailbox, answerAfterMs));
    return *m_owned.back();
  }

  void StartAll(std::vector<TestTask*> tasks) {
    for (TestTask* t : tasks) {
      s_vStart(*t);
      m_started.push_back(t);
    }
    for (TestTask* t : tasks) ASSERT_TRUE(TEST_WaitFor([t] { return t->record.published.load(); }));
  }

  void TearDown() override {
    for (TestTask* t : m_started) s_vRelease(*t);
    for (TestTask* t : m_started) EXPECT_TRUE(TEST_WaitFor([t] { return t->record.done.load(); }, 20000)) << t->item;
  }

  // The "T" items in the store's iteration order.
  static std::vector<std::string> WalkOrder(void) {
    std::vector<std::string> order;
    MULTI_FETCH_CONTROL_STRUCTURE walk = {};
    walk.cMatch = 'T';
    walk.__bNotFirst = FALSE;
    while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
      char text[5];
      order.push_back(H_DATABASE_pcIdText(walk.id, text));
    }
    return order;
  }

  // The given tasks in the store's iteration order of their items.
  static std::vector<TestTask*> WalkedTasks(const std::vector<TestTask*>& tasks) {
    std::vector<TestTask*> walked;
    for (const std::string& item : WalkOrder()) {
      for (TestTask* t : tasks) {
        if (item == t->item) walked.push_back(t);
      }
    }
    return walked;
  }

  std::vector<std::unique_ptr<TestTask>> m_owned;
  std::vector<TestTask*> m_started;
};

TEST_F(Shutdown, KeepAliveKeyboardAndNvramLast) {
  TestTask& mmc = Add("TMMC", TASK_MMCTASK, M_MMC);
  TestTask& vue = Add("TVUE", TASK_VIEWTASK, M_VIEW);
  TestTask& dsp = Add("TDSP", TASK_DISPTASK, M_DISPLAY);
  TestTask& kbd = Add("TKBD", TASK_KBDTASK, M_KEYB);
  TestTask& nav = Add("TNAV", TASK_NAVTASK, M_NAV);
  TestTask& nvr = Add("TNVR", TASK_NVRTASK, M_NVRAM);
  StartAll({&mmc, &vue, &dsp, &kbd, &nav, &nvr});
  const FOURCHARID keepAlive[] = {FCID("TMMC"), FCID("TVUE"), FCID("TDSP"), 0};
  EXPECT_EQ(U_SHUTDOWN_vShutdown(keepAlive), 0);
  for (TestTask* t : {&mmc, &vue, &dsp, &kbd}) EXPECT_FALSE(t->record.received) << t->item;
  ASSERT_TRUE(nav.record.received);
  ASSERT_TRUE(nvr.record.received);
  EXPECT_TRUE(nvr.record.answered);  // the routine returned after the NVRAM task answered
  EXPECT_GT(nvr.record.receivedSeq, nav.record.answeredSeq);
  for (TestTask* t : {&nav, &nvr}) {
    EXPECT_EQ(t->record.cmd, CMD_ID_SHUTDOWN);
    EXPECT_EQ(t->record.sema, SEMA_SHUTDOWN_KEYB);
    EXPECT_EQ(SEMA_SHUTDOWN_KEYB, 103);
    EXPECT_EQ(t->record.priority, 3);
  }
  // The message was answered, so the NVRAM task got the same one.
  EXPECT_EQ(nvr.record.message.load(), nav.record.message.load());
}

TEST_F(Shutdown, ASilentTaskIsLeftAfterFiveHundredMilliseconds) {
  TestTask& slow = Add("TCHT", TASK_CHARTTASK, M_CHART, 2000);
  TestTask& next = Add("TMNU", TASK_MENUTASK, M_MENU);
  TestTask& nvr = Add("TNVR", TASK_NVRTASK, M_NVRAM);
  StartAll({&slow, &next, &nvr});
  // Whichever of the two the store walks first is the slow one.
  std::vector<TestTask*> walked = WalkedTasks({&slow, &next});
  ASSERT_EQ(walked.size(), 2u);
  TestTask& first = *walked[0];
  TestTask& second = *walked[1];
  first.answerAfterMs = 2000;
  second.answerAfterMs = 0;
  // However slowly the machine runs, the slow one answers only once the next has its message.
  first.beforeAnswer = [&second] { TEST_WaitFor([&second] { return second.record.received.load(); }, 30000); };
  const U64 calledAt = L_CLOCK_qwGetTimeInTicks();
  EXPECT_EQ(U_SHUTDOWN_vShutdown(nullptr), 0);
  ASSERT_TRUE(first.record.received);
  ASSERT_TRUE(second.record.received);
  // The second task's message went out only after the whole wait for the first.
  EXPECT_GE(second.record.receivedAt - calledAt, U_SHUTDOWN_WAIT_TICKS);
  // It moved on before the slow task answered.
  EXPECT_TRUE(first.record.answeredSeq == 0 || second.record.receivedSeq < first.record.answeredSeq);
  EXPECT_NE(second.record.message.load(), first.record.message.load());  // a fresh message
  EXPECT_TRUE(nvr.record.answered);
  // The late answer frees the abandoned message (the pools get it back).
  EXPECT_TRUE(TEST_WaitFor([&] { return first.record.done.load(); }, 10000));
}

TEST_F(Shutdown, EachWaitEndsOnlyOnItsOwnAnswer) {
  TestTask& a = Add("TCHT", TASK_CHARTTASK, M_CHART);
  TestTask& b = Add("TMNU", TASK_MENUTASK, M_MENU);
  TestTask& c = Add("TNAV", TASK_NAVTASK, M_NAV);
  TestTask& nvr = Add("TNVR", TASK_NVRTASK, M_NVRAM);
  StartAll({&a, &b, &c, &nvr});
  // Give the behaviours by walk order: the first walked task answers after 600 ms (its wait
  // ends at 500), the second after 400 ms (so at about 900, with the first's late answer at
  // 600 in between), the third at once.
  std::vector<TestTask*> walked = WalkedTasks({&a, &b, &c});
  ASSERT_EQ(walked.size(), 3u);
  walked[0]->answerAfterMs = 600;
  walked[1]->answerAfterMs = 400;
  walked[2]->answerAfterMs = 0;
  // However slowly the machine runs, the second answers only after the first's late answer.
  Record& late = walked[0]->record;
  walked[1]->beforeAnswer = [&late] { TEST_WaitFor([&late] { return late.done.load(); }, 30000); };
  const U64 calledAt = L_CLOCK_qwGetTimeInTicks();
  EXPECT_EQ(U_SHUTDOWN_vShutdown(nullptr), 0);
  Record& ra = walked[0]->record;
  Record& rb = walked[1]->record;
  Record& rc = walked[2]->record;
  ASSERT_TRUE(ra.received && rb.received && rc.received);
  EXPECT_GE(rb.receivedAt - calledAt, U_SHUTDOWN_WAIT_TICKS);
  EXPECT_NE(rb.message.load(), ra.message.load());
  // The first task's late answer came while the second was waited for, and did not end that
  // wait: the third task got its message only after the second had answered, and never a
  // message still linked in another task's mailbox.
  EXPECT_GT(rb.answeredSeq, ra.answeredSeq);
  EXPECT_GT(rc.receivedSeq, rb.answeredSeq);
  EXPECT_GE(rc.receivedAt - rb.receivedAt, 400u);
  EXPECT_NE(rc.message.load(), ra.message.load());
  EXPECT_TRUE(nvr.record.answered);
}

TEST_F(Shutdown, AStrayAnswerDoesNotEndTheNvramWait) {
  TestTask& late = Add("TNAV", TASK_NAVTASK, M_NAV, 1200);
  TestTask& nvr = Add("TNVR", TASK_NVRTASK, M_NVRAM);
  // The late task answers once the NVRAM task has its message; the NVRAM task answers once the
  // late answer has reached the caller and the caller waits again (woken by it, it was ready
  // to run at once; asleep again, it has seen that the answer was not the NVRAM task's).
  late.beforeAnswer = [&nvr] { TEST_WaitFor([&nvr] { return nvr.record.received.load(); }, 30000); };
  nvr.beforeAnswer = [&late] {
    TEST_WaitFor([&late] { return late.record.done.load(); }, 30000);
    TEST_WaitFor([] { return TEST_bThreadAsleep("shutdown caller"); }, 30000);
  };
  TEST_vNameThread("shutdown caller");
  StartAll({&late, &nvr});
  EXPECT_EQ(U_SHUTDOWN_vShutdown(nullptr), 0);
  EXPECT_TRUE(late.record.answered);
  EXPECT_TRUE(nvr.record.answered);  // returned only after the NVRAM task's own answer
  EXPECT_GT(nvr.record.answeredSeq, late.record.answeredSeq);
  EXPECT_GT(nvr.record.receivedSeq, 0);
  EXPECT_LT(nvr.record.receivedSeq, late.record.answeredSeq);  // the stray came during that wait
}

TEST_F(Shutdown, WithoutNvramTaskEveryOtherTaskIsStopped) {
  TestTask& p = Add("TCHT", TASK_CHARTTASK, M_CHART);
  TestTask& q = Add("TMNU", TASK_MENUTASK, M_MENU);
  StartAll({&p, &q});
  EXPECT_EQ(U_SHUTDOWN_vShutdown(nullptr), 0);
  EXPECT_TRUE(p.record.answered);
  EXPECT_TRUE(q.record.answered);
}

// Fills every pool so that no further block is free.
void s_vExhaustPools(void) {
  while (H_MEMORY_pvMallocNoWait(sizeof(GENERIC_MESSAGE)) != nullptr) {
  }
}

TEST(ShutdownPools, NoMessageForTheNextTaskIsFatal) {
  TEST_vServiceInit();
  ChildResult child = TEST_RunInChild([] {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TNAV"), M_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    s_vExhaustPools();
    U_SHUTDOWN_vShutdown(nullptr);
    _exit(0);
  });
  EXPECT_EQ(child.status, 10);
  EXPECT_NE(child.out.find("Out of messages in shutdown"), std::string::npos) << child.out;
}

TEST(ShutdownPools, NoTasksAndNoMessageReturnsZero) {
  TEST_vServiceInit();
  ChildResult child = TEST_RunInChild([] {
    H_DATABASE_vInit();
    s_vExhaustPools();
    _exit(40 + U_SHUTDOWN_vShutdown(nullptr));
  });
  EXPECT_EQ(child.status, 40);
}

}  // namespace
