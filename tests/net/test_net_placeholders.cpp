// The placeholder tasks the networking posts to while their areas are not built (network ping
// receive, temperature, navigation) empty their mailboxes: registrations and stream messages
// go back to the pools, stream buffers with them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "net/t_slp_client.h"
#include "net/t_sudp_in.h"
#include "pending/pending.h"
#include "support/service_fixture.h"

namespace {

std::vector<S32> s_pools(void) {
  std::vector<S32> out;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) out.push_back(H_MEMORY_s32PoolAvailable(pool));
  return out;
}

TEST(NetPlaceholders, MailboxesAreEmptiedAndBuffersFreed) {
  TEST_vServiceInit();
  const std::vector<S32> before = s_pools();
  struct Box {
    MBOX mbox;
    SEMA sema;
  } boxes[] = {{M_NETPING, SEMA_MBOX_NETPING_RECEIVE}, {M_NAV, SEMA_MBOX_NAV}, {M_WTEMP, SEMA_MBOX_WTEMP}};
  for (const Box& b : boxes) {
    L_MBOX_DefineSema(b.mbox, b.sema);  // as the start of the unit does
    // The task runs for the rest of the process, as on the unit.
    std::thread([b] { PENDING_vTaskEmptiesMailbox("placeholder", b.mbox, b.sema); }).detach();
  }
  for (int round = 0; round < 3; round++) {
    auto* stream = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_RECEIVE)));
    stream->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    stream->cpMessageBody = static_cast<U8*>(H_MEMORY_pvMallocNoWait(71276));
    ASSERT_NE(stream->cpMessageBody, nullptr);
    stream->u32MessageLength = 71276;
    L_MBOX_Send(M_NETPING, stream, NORMAL_PRIORITY, 0);
    for (MBOX m : {M_NAV, M_WTEMP}) {
      auto* r = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
      r->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
      r->bRegister = TRUE;
      L_MBOX_Send(m, r, NORMAL_PRIORITY, 0);
    }
  }
  EXPECT_TRUE(TEST_WaitFor([&] { return s_pools() == before; }, 10000));
}

}  // namespace
