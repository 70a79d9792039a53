// The ping pool: 27 descriptors over three sample blocks, circulating through Q_PING, and the
// wake-up of the ping task by every put.
#include "sonar/ping/t_n_ping_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>

#include "core/gen/service_tables.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "support/service_fixture.h"

namespace {

class PingPool : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    vInitialisePingDescriptorQueue();
  }
};

TEST_F(PingPool, HoldsTwentySevenDistinctDescriptorsOverThreeBlocks) {
  std::set<PING_DESCRIPTOR*> taken;
  std::vector<PING_DESCRIPTOR*> order;
  PING_DESCRIPTOR* p = nullptr;
  while (L_QUEUE_Get(Q_PING, &p) == 0) {
    taken.insert(p);
    order.push_back(p);
  }
  ASSERT_EQ(order.size(), 27u);
  EXPECT_EQ(taken.size(), 27u);
  for (U32 k = 0; k < 27; k++) {
    PING_DESCRIPTOR* d = T_N_PING_pGetPoolDescriptor(k);
    EXPECT_EQ(order[k], d) << "filled in array order";
    U8* block = T_N_PING_pu8GetPoolBlock(k / 9);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(d->pu8RawSonarData, block + (k % 9) * 142000) << k;
    EXPECT_EQ(d->pu8TvgdData, d->pu8RawSonarData + 71000) << k;
    EXPECT_EQ(d->u16MilliSecondsBetweenPings, 0);
    EXPECT_EQ(d->u16MilliSecondsBeforeNextPing, 0);
  }
  EXPECT_NE(T_N_PING_pu8GetPoolBlock(0), T_N_PING_pu8GetPoolBlock(1));
  // The last byte of every TVG buffer is the pool's own (ASan checks the block's size).
  T_N_PING_pGetPoolDescriptor(26)->pu8TvgdData[70999] = 1;
  for (PING_DESCRIPTOR* d : order) ASSERT_EQ(L_QUEUE_Put(Q_PING, &d), 0);
}

TEST_F(PingPool, ElementIsExactlyOnePointer) {
  // A take writes one pointer and nothing behind it.
  struct {
    PING_DESCRIPTOR* p;
    U8 guard[16];
  } slot;
  memset(&slot, 0xCC, sizeof slot);
  ASSERT_EQ(L_QUEUE_Get(Q_PING, &slot.p), 0);
  for (U8 g : slot.guard) EXPECT_EQ(g, 0xCC);
  EXPECT_NE(slot.p, nullptr);
  bool known = false;
  for (U32 k = 0; k < 27; k++) known = known || slot.p == T_N_PING_pGetPoolDescriptor(k);
  EXPECT_TRUE(known);
  ASSERT_EQ(L_QUEUE_PutWait(Q_PING, &slot.p), 0);
}

TEST_F(PingPool, EveryPutWakesTheWaiter) {
  // Consume what the fill left pending, then a waiter on SEMA_PING_QNE wakes at a return.
  L_SEMA_WaitTicks(SEMA_PING_QNE, 1);
  PING_DESCRIPTOR* p = nullptr;
  ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
  std::atomic<int> phase{0};
  ASSERT_EQ(TEST_StartTask(TASK_PINGTASK, [&] {
              phase = 1;
              if (L_SEMA_WaitSeconds(SEMA_PING_QNE, 30) == 0) phase = 2;
            }),
            0);
  ASSERT_TRUE(TEST_WaitFor([&] { return phase.load() == 1 && L_SEMA_GetWaitingTaskID(SEMA_PING_QNE) > 0; }, 20000));
  EXPECT_EQ(phase.load(), 1) << "nothing was put yet";
  ASSERT_EQ(L_QUEUE_PutWait(Q_PING, &p), 0);
  EXPECT_TRUE(TEST_WaitFor([&] { return phase.load() == 2; }, 20000));
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 27);
}

TEST(PingSource, BeamsMapToTheirSonarSource) {
  struct CASE {
    BEAM beam;
    NET_SOURCE_TYPE source;
  } cases[] = {{0, SONAR_SOURCE_2D}, {1, SONAR_SOURCE_2D}, {2, SONAR_SOURCE_SI}, {3, SONAR_SOURCE_SI},
               {4, SONAR_SOURCE_DI}, {5, SONAR_SOURCE_2D}, {6, SONAR_SOURCE_2D}, {255, SONAR_SOURCE_2D}};
  for (const CASE& k : cases) EXPECT_EQ(T_N_PING_eGetNetSourceType(k.beam), k.source) << int(k.beam);
}

}  // namespace
