#include "board/util/u_shutdown.h"

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"

namespace {

typedef GENERIC_MESSAGE MSG_SHUTDOWN;

// A message from the pools, or null when they are empty: a shutdown never waits for a block.
MSG_SHUTDOWN* s_pNewMessage(void) {
  auto* message = static_cast<MSG_SHUTDOWN*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SHUTDOWN)));
  if (message != nullptr) {
    memset(message, 0, sizeof *message);
    message->Cmd = CMD_ID_SHUTDOWN;
  }
  return message;
}

bool s_bKeptAlive(FOURCHARID id, const FOURCHARID* pKeepAlive) {
  if (pKeepAlive == nullptr) return false;
  for (const FOURCHARID* p = pKeepAlive; *p != 0; p++) {
    if (*p == id) return true;
  }
  return false;
}

// The message's acknowledgement state, which the mailbox layer keeps in its header
// (MSG_IN_FLIGHT until the receiver acknowledges it, or the sender abandons it).
std::atomic_ref<U8> s_disposal(MSG_SHUTDOWN* message) { return std::atomic_ref<U8>(message->msghdr.u8Disposal); }

// Sends the message and waits until its receiver has acknowledged this very message, at most
// *pTicks ticks (null: no limit). Signals of the semaphore that belong to other messages are
// passed over. TRUE when acknowledged. FALSE when the mailbox refused the message (it stays at
// hand) or the time ran out: the message is then abandoned to its receiver, which frees it
// when it answers, unless the answer came in the meantime (then it is TRUE after all).
bool s_bSendAndAwait(MBOX mailbox, MSG_SHUTDOWN* message, const U32* pTicks, ERC* pResult, bool* pbAbandoned) {
  *pbAbandoned = false;
  L_SEMA_SetPending(SEMA_SHUTDOWN_KEYB);
  *pResult = L_MBOX_Send(mailbox, message, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB);
  if (*pResult != lsSUCCESS) return false;
  U64 deadline = pTicks != nullptr ? L_CLOCK_qwGetTimeInTicks() + *pTicks : 0;
  for (;;) {
    if (pTicks == nullptr) {
      *pResult = L_SEMA_Wait(SEMA_SHUTDOWN_KEYB);
    } else {
      U64 now = L_CLOCK_qwGetTimeInTicks();
      *pResult = now < deadline ? L_SEMA_WaitTicks(SEMA_SHUTDOWN_KEYB, static_cast<U32>(deadline - now)) : -lsTIMEOUT;
    }
    if (s_disposal(message).load() == MSG_ACKNOWLEDGED) {
      *pResult = lsSUCCESS;
      return true;
    }
    if (*pResult == lsSUCCESS) continue;  // another message's late answer
    if (*pResult != -lsTIMEOUT) {
      // The semaphore itself failed: nothing will tell this message's answer apart any more.
      log_me("[%d]%s: wait failed (%d)", __LINE__, __func__, static_cast<int>(*pResult));
    }
    U8 expected = MSG_IN_FLIGHT;
    if (s_disposal(message).compare_exchange_strong(expected, MSG_ABANDONED)) {
      *pbAbandoned = true;
      return false;
    }
    // Acknowledged between the wait's end and now.
    *pResult = lsSUCCESS;
    return true;
  }
}

}  // namespace

ERC U_SHUTDOWN_vShutdown(const FOURCHARID* pKeepAlive) {
  MSG_SHUTDOWN* message = s_pNewMessage();
  MBOX nvramMailbox = 0;
  bool bNvramKnown = false;

  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  walk.cMatch = 'T';
  walk.__bNotFirst = FALSE;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    if (message == nullptr) {
      ERROR_error(__FILE__, __LINE__, "Out of messages in shutdown");
      U_RESET_vReset(FALSE, FALSE);
    }
    MBOX mailbox = static_cast<MBOX>(walk.data.u32Val);
    if (walk.id == FCID("TNVR")) {
      nvramMailbox = mailbox;
      bNvramKnown = true;
      continue;
    }
    if (walk.id == FCID("TKBD") || s_bKeptAlive(walk.id, pKeepAlive)) continue;
    const U32 ticks = U_SHUTDOWN_WAIT_TICKS;
    ERC result = lsSUCCESS;
    bool bAbandoned = false;
    if (!s_bSendAndAwait(mailbox, message, &ticks, &result, &bAbandoned) && bAbandoned) {
      // The message is its task's now; the next task gets a fresh one.
      message = s_pNewMessage();
    }
  }

  if (message == nullptr || !bNvramKnown) return 0;
  ERC result = lsSUCCESS;
  bool bAbandoned = false;
  s_bSendAndAwait(nvramMailbox, message, nullptr, &result, &bAbandoned);
  return result;
}
