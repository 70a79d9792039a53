// Placeholders for what is not built yet.
#include "pending/pending.h"

#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "net/t_sudp_in.h"
#include "core/service/log_me.h"

// The once-only rule lives in the macro's static flag, one for each place it is expanded; a direct
// call logs every time.
void PENDING_vLogOnce(const char* name) { log_me("%s: not in this build", name); }

void PENDING_vTaskNotInThisBuild(const char* name) {
  log_me("%s: not in this build", name);
  // The loop keeps the [[noreturn]] promise, since each sleep ends.
  for (;;) L_CLOCK_Sleep(3600 * 1000);
}

void PENDING_vTaskEmptiesMailbox(const char* name, MBOX mailbox, SEMA sema) {
  log_me("%s: not in this build", name);
  for (;;) {
    L_SEMA_Wait(sema);
    while (void* pMessage = L_MBOX_Receive(mailbox)) {
      auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
      if (pHeader->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
        auto* pReceive = static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage);
        // The stream buffer is a block of its own that the receiver must free, and its only
        // pointer here is inside the message, so it goes before the message block.
        if (pReceive->cpMessageBody != nullptr) H_MEMORY_vFree(pReceive->cpMessageBody);
        pReceive->cpMessageBody = nullptr;
      }
      H_MEMORY_vDumpMail(pMessage);
    }
  }
}
