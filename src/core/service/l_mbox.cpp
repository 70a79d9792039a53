// Mailboxes: priority-ordered singly linked lists of messages. The sender links its own
// block in, so nothing is copied; the bound semaphore fires when mail enters an empty box.
#include "core/service/l_mbox.h"

#include <atomic>
#include <pthread.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

struct MBOX_INFO {
  MsgHeader* MboxHeadPtr;
  std::atomic<U32> u32Pending;  // messages linked in, read without the lock
  SEMA MboxSemaphore;
  pthread_mutex_t MboxMutex;
  pthread_condattr_t MboxCondAttr;
  pthread_cond_t MboxCond;
};

std::atomic<MBOX_INFO*> s_mboxes{nullptr};

MBOX_INFO* s_mbox(MBOX mbox) {
  MBOX_INFO* mboxes = s_mboxes.load(std::memory_order_acquire);
  if (mboxes == nullptr || mbox < 1 || mbox > nmboxes) return nullptr;
  return &mboxes[mbox];
}

struct MboxLock {
  MBOX_INFO* info;
  explicit MboxLock(MBOX_INFO* m) : info(m) { pthread_mutex_lock(&info->MboxMutex); }
  ~MboxLock() { pthread_mutex_unlock(&info->MboxMutex); }
};

MsgHeader* s_unlinkHead(MBOX_INFO* info) {
  MsgHeader* head = info->MboxHeadPtr;
  if (head != nullptr) {
    info->MboxHeadPtr = head->MsgNext;
    head->MsgNext = nullptr;
    info->u32Pending.fetch_sub(1, std::memory_order_relaxed);
  }
  return head;
}

void* s_receiveUntil(MBOX mbox, const struct timespec* deadline) {
  MBOX_INFO* info = s_mbox(mbox);
  if (info == nullptr) return nullptr;
  MboxLock lock(info);
  while (info->MboxHeadPtr == nullptr) {
    L_TASK_Deactivate();
    int rc;
    {
      TaskCancelWindow window;
      rc = deadline == nullptr ? pthread_cond_wait(&info->MboxCond, &info->MboxMutex)
                               : pthread_cond_timedwait(&info->MboxCond, &info->MboxMutex, deadline);
    }
    L_TASK_Activate();
    if (rc != 0 && info->MboxHeadPtr == nullptr) return nullptr;
  }
  return s_unlinkHead(info);
}

std::atomic_ref<U8> s_disposal(void* message) { return std::atomic_ref<U8>(static_cast<MsgHeader*>(message)->u8Disposal); }

// Send-and-wait with an optional deadline. The semaphore may also be signalled by the late
// acknowledgement of an earlier message that was given up on, so a wake-up counts only once
// this message itself is acknowledged; otherwise the wait goes on for the time left. On a
// time-out the message is marked abandoned, so that the receiver frees it when it is done; if
// the receiver acknowledged it in the meantime, the sender frees it here. Either way the
// caller never touches it again.
ERC s_sendWait(MBOX mbox, void* message, PRIORITY priority, SEMA sema, const U32* ticks) {
  L_SEMA_SetPending(sema);
  ERC rc = L_MBOX_Send(mbox, message, priority, sema);
  if (rc != lsSUCCESS) return rc;
  U64 start = L_CLOCK_qwGetTimeInTicks();
  for (;;) {
    if (ticks == nullptr) {
      rc = L_SEMA_Wait(sema);
    } else {
      U64 elapsed = L_CLOCK_qwGetTimeInTicks() - start;
      rc = elapsed >= *ticks ? -lsTIMEOUT : L_SEMA_WaitTicks(sema, static_cast<U32>(*ticks - elapsed));
    }
    if (rc == lsSUCCESS && s_disposal(message).load() != MSG_ACKNOWLEDGED) continue;  // someone else's answer
    if (rc != -lsTIMEOUT) return rc;
    break;
  }
  U8 expected = MSG_IN_FLIGHT;
  if (!s_disposal(message).compare_exchange_strong(expected, MSG_ABANDONED)) H_MEMORY_vFree(message);
  return -lsTIMEOUT;
}

}  // namespace

void MBOX_Init(void) {
  if (s_mboxes.load() != nullptr) return;
  MBOX_INFO* mboxes = new (std::nothrow) MBOX_INFO[nmboxes + 1]();
  if (mboxes == nullptr) return;
  for (int i = 0; i <= nmboxes; i++) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mboxes[i].MboxMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pthread_condattr_init(&mboxes[i].MboxCondAttr);
    pthread_condattr_setclock(&mboxes[i].MboxCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&mboxes[i].MboxCond, &mboxes[i].MboxCondAttr);
  }
  s_mboxes.store(mboxes, std::memory_order_release);
}

ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema) {
  MBOX_INFO* info = s_mbox(mbox);
  if (info == nullptr) return -lsMBOX_INVALID;
  if (sema < 0 || sema > nsemas) return -lsSEMA_INVALID;
  MboxLock lock(info);
  info->MboxSemaphore = sema;
  // Mail that came before the binding gave no wake-up, and later mail into the non-empty box
  // gives none either: the owner hears of it now, or never would.
  if (sema != 0 && info->MboxHeadPtr != nullptr) L_SEMA_Signal(sema);
  return lsSUCCESS;
}

ERC L_MBOX_Send(MBOX mbox, void* message, PRIORITY priority, SEMA sema) {
  MBOX_INFO* info = s_mbox(mbox);
  if (info == nullptr || message == nullptr) return -lsMBOX_INVALID;
  MsgHeader* msg = static_cast<MsgHeader*>(message);
  msg->sema = sema;
  msg->MsgPriority = priority;
  msg->task = L_TASK_GetID(0);
  s_disposal(message).store(MSG_IN_FLIGHT);
  MboxLock lock(info);
  info->u32Pending.fetch_add(1, std::memory_order_relaxed);
  MsgHeader* head = info->MboxHeadPtr;
  if (head == nullptr) {
    msg->MsgNext = nullptr;
    info->MboxHeadPtr = msg;
    if (info->MboxSemaphore != 0) L_SEMA_Signal(info->MboxSemaphore);
    pthread_cond_broadcast(&info->MboxCond);
  } else if (priority < head->MsgPriority) {
    msg->MsgNext = head;
    info->MboxHeadPtr = msg;
  } else {
    MsgHeader* at = head;
    while (at->MsgNext != nullptr && at->MsgNext->MsgPriority <= priority) at = at->MsgNext;
    msg->MsgNext = at->MsgNext;
    at->MsgNext = msg;
  }
  return lsSUCCESS;
}

U32 L_MBOX_u32Pending(MBOX mbox) {
  MBOX_INFO* info = s_mbox(mbox);
  return info != nullptr ? info->u32Pending.load(std::memory_order_relaxed) : 0;
}

ERC L_MBOX_SendWait(MBOX mbox, void* message, PRIORITY priority, SEMA sema) {
  return s_sendWait(mbox, message, priority, sema, nullptr);
}

ERC L_MBOX_SendWaitTicks(MBOX mbox, void* message, PRIORITY priority, SEMA sema, U32 ticks) {
  return s_sendWait(mbox, message, priority, sema, &ticks);
}

ERC L_MBOX_SendWaitSeconds(MBOX mbox, void* message, PRIORITY priority, SEMA sema, U32 seconds) {
  U32 ticks = seconds * 1000;
  return s_sendWait(mbox, message, priority, sema, &ticks);
}

void* L_MBOX_Receive(MBOX mbox) {
  MBOX_INFO* info = s_mbox(mbox);
  if (info == nullptr) return nullptr;
  MboxLock lock(info);
  return s_unlinkHead(info);
}

void* L_MBOX_ReceiveWait(MBOX mbox) { return s_receiveUntil(mbox, nullptr); }

void* L_MBOX_ReceiveWaitTicks(MBOX mbox, U32 ticks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return s_receiveUntil(mbox, &deadline);
}

void* L_MBOX_ReceiveWaitSeconds(MBOX mbox, U32 seconds) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, seconds);
  return s_receiveUntil(mbox, &deadline);
}

ERC L_MBOX_AckMessage(void* message) {
  if (message == nullptr) return -lsSEMA_INVALID;
  return L_SEMA_Signal(static_cast<MsgHeader*>(message)->sema);
}

// Settles a received message that carries a semaphore: normally it is acknowledged and stays
// the sender's; when the sender has given up waiting, it is acknowledged and freed here.
void MBOX_vDisposeAcknowledged(void* message) {
  SEMA sema = static_cast<MsgHeader*>(message)->sema;
  U8 expected = MSG_IN_FLIGHT;
  if (s_disposal(message).compare_exchange_strong(expected, MSG_ACKNOWLEDGED)) {
    // From here the sender may free the message at any moment: only the saved id is used.
    L_SEMA_Signal(sema);
    return;
  }
  L_SEMA_Signal(sema);
  H_MEMORY_vFree(message);
}

void L_MBOX_Debug(void) {
  MBOX_INFO* mboxes = s_mboxes.load(std::memory_order_acquire);
  if (mboxes == nullptr) return;
  log_me("mbox information (%d total)", nmboxes);
  for (int i = 1; i <= nmboxes; i++) {
    const MBOX_INFO& m = mboxes[i];
    log_me("  %02d %s: sema #%d (%s) mutex.lock %d", i, get_mailbox_name(i), m.MboxSemaphore,
           get_semaphore_name(m.MboxSemaphore), m.MboxMutex.__data.__lock);
    int position = 1;
    for (const MsgHeader* msg = m.MboxHeadPtr; msg != nullptr; msg = msg->MsgNext, position++) {
      log_me("    msg #%d: sema %d (%s) priority %d task %d (%s)", position, msg->sema, get_semaphore_name(msg->sema),
             msg->MsgPriority, msg->task, get_task_name(msg->task));
    }
  }
}
