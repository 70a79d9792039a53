// Binary event semaphores. A task waits on a list of them under its own task lock and
// condition; a signaller takes that lock to wake it, so no signal between the waiter's
// check and its sleep is lost.
#include "core/service/l_sema.h"

#include <atomic>
#include <pthread.h>

#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

// Each semaphore is a pair of flag bits plus the time it fired and the task waiting on it. A wait
// marks the listed semaphores with the caller's id under their locks, takes the caller's task lock
// before letting them go, and sleeps until one is signalled. A signaller sets the flag under the
// semaphore's lock and then wakes the marked task, so the lock order is semaphore first, task
// second. ListWait removes the marks and chooses which signal to consume. SEMA_Init must run
// before the other calls.
constexpr U8 SEMA_WAITING = 0x01;
constexpr U8 SEMA_SIGNALLED = 0x02;

struct SEMA_INFO {
  std::atomic<U8> u8SemaState;
  // 0 while nobody waits. A semaphore has one waiting task at most; a second wait is refused with
  // -lsSEMA_WAIT_CONFLICT.
  std::atomic<TASK> WaitingTaskID;
  // Left in place when the signal is consumed, so it orders signals only while SEMA_SIGNALLED is
  // set.
  std::atomic<U64> u64FireTimestamp;
  pthread_mutex_t SemaMutex;
};

std::atomic<SEMA_INFO*> s_semas{nullptr};

SEMA_INFO* s_sema(SEMA sema) {
  SEMA_INFO* semas = s_semas.load(std::memory_order_acquire);
  if (semas == nullptr || sema < 1 || sema > nsemas) return nullptr;
  return &semas[sema];
}

// One known id is enough. Unknown ids in the list are skipped by the loops below rather than
// failing the wait.
bool s_listValid(const SEMA* list) {
  if (list == nullptr) return false;
  for (const SEMA* s = list; *s != 0; s++) {
    if (s_sema(*s) != nullptr) return true;
  }
  return false;
}

// The smallest valid id of the list above after (0: none left). A list's semaphores are
// locked in ascending id order, whatever order the list names them in: two tasks whose lists
// share two semaphores in opposite orders must not each hold one and wait for the other.
SEMA s_nextInOrder(const SEMA* list, SEMA after) {
  // For the list 9, 4, 9, 7 successive calls give 4, 7, 9 and then 0. The repeated 9 comes up
  // once, which matters because locking its plain mutex twice would block the thread on itself.
  SEMA next = 0;
  for (const SEMA* s = list; *s != 0; s++) {
    if (*s > after && (next == 0 || *s < next) && s_sema(*s) != nullptr) next = *s;
  }
  return next;
}

void s_lockList(const SEMA* list) {
  for (SEMA s = s_nextInOrder(list, 0); s != 0; s = s_nextInOrder(list, s)) pthread_mutex_lock(&s_sema(s)->SemaMutex);
}

// Works out the ids from the list again, so the list must stay unchanged from lock to unlock.
void s_unlockList(const SEMA* list) {
  for (SEMA s = s_nextInOrder(list, 0); s != 0; s = s_nextInOrder(list, s)) pthread_mutex_unlock(&s_sema(s)->SemaMutex);
}

bool s_anySignalled(const SEMA* list) {
  for (const SEMA* s = list; *s != 0; s++) {
    SEMA_INFO* info = s_sema(*s);
    if (info != nullptr && (info->u8SemaState.load() & SEMA_SIGNALLED)) return true;
  }
  return false;
}

// Holds the caller's task lock while it sleeps; whether the wait ends normally, by time-out
// or because the task is terminated, the marks on the listed semaphores are cleared and, when
// a semaphore fired, the earliest one is consumed.
class ListWait {
 public:
  ListWait(const SEMA* list, TASK caller) : m_list(list), m_caller(caller) {}
  // Does nothing after a normal finish. When the task is cancelled in its sleep, this clears the
  // marks and leaves any signal in place for a later wait.
  ~ListWait() { finish(false); }

  SEMA finish(bool consume) {
    if (m_done) return -lsTIMEOUT;
    m_done = true;
    // Released before the semaphores are locked. A signaller holds a semaphore while it takes the
    // task lock, so keeping the task lock here could leave both waiting for each other.
    L_TASK_UnlockMutex(m_caller);
    s_lockList(m_list);
    SEMA fired = -lsTIMEOUT;
    if (consume) {
      U64 earliest = 0;
      for (const SEMA* s = m_list; *s != 0; s++) {
        SEMA_INFO* info = s_sema(*s);
        if (info == nullptr || !(info->u8SemaState.load() & SEMA_SIGNALLED)) continue;
        U64 stamp = info->u64FireTimestamp.load();
        // If 7 fired at 500 and 9 at 300, 9 is returned and 7 stays signalled for the next wait.
        // Equal times go to the one listed first.
        if (fired < 0 || stamp < earliest) {
          fired = *s;
          earliest = stamp;
        }
      }
      if (fired > 0) s_sema(fired)->u8SemaState.fetch_and(static_cast<U8>(~SEMA_SIGNALLED));
    }
    // Done after a time-out too; a mark left behind would make later waits fail with a conflict.
    for (const SEMA* s = m_list; *s != 0; s++) {
      if (SEMA_INFO* info = s_sema(*s)) {
        info->WaitingTaskID.store(0);
        info->u8SemaState.fetch_and(static_cast<U8>(~SEMA_WAITING));
      }
    }
    s_unlockList(m_list);
    return fired;
  }

 private:
  const SEMA* m_list;
  // Kept from the start of the wait, because L_TASK_Terminate removes the thread's handle from the
  // table and L_TASK_GetID(0) would then no longer find this task.
  TASK m_caller;
  bool m_done = false;
};

SEMA s_waitList(const SEMA* list, const struct timespec* deadline) {
  if (!s_listValid(list)) return -lsSEMA_INVALID;
  TASK caller = L_TASK_GetID(0);
  s_lockList(list);
  // Checked in full before anything is marked, so a conflict leaves no marks to undo and an id
  // listed twice does not conflict with itself.
  for (const SEMA* s = list; *s != 0; s++) {
    SEMA_INFO* info = s_sema(*s);
    if (info != nullptr && info->WaitingTaskID.load() != 0) {
      s_unlockList(list);
      return -lsSEMA_WAIT_CONFLICT;
    }
  }
  for (const SEMA* s = list; *s != 0; s++) {
    if (SEMA_INFO* info = s_sema(*s)) {
      info->WaitingTaskID.store(caller);
      info->u8SemaState.fetch_or(SEMA_WAITING);
    }
  }
  // Taken while the semaphores are still locked. A signaller that finds the mark must then wait
  // for this lock, which is given up only by the sleep or by finish.
  L_TASK_LockMutex(caller);
  s_unlockList(list);

  ListWait wait(list, caller);
  bool timedOut = false;
  // Checked before the first sleep, so an earlier signal is consumed without waiting, and after
  // each wake, since a wake alone proves nothing.
  while (!s_anySignalled(list)) {
    if (deadline == nullptr) {
      L_TASK_WaitConditional(caller);
    } else if (L_TASK_WaitConditionalTimed(caller, deadline) != lsSUCCESS && !s_anySignalled(list)) {
      // Reached only if still nothing is signalled; a signal that arrives together with the
      // deadline counts as success.
      timedOut = true;
      break;
    }
  }
  return wait.finish(!timedOut);
}

}  // namespace

void SEMA_Init(void) {
  if (s_semas.load() != nullptr) return;
  SEMA_INFO* semas = new (std::nothrow) SEMA_INFO[nsemas + 1]();
  if (semas == nullptr) return;
  for (int i = 0; i <= nsemas; i++) pthread_mutex_init(&semas[i].SemaMutex, nullptr);
  s_semas.store(semas, std::memory_order_release);
}

ERC L_SEMA_Signal(SEMA sema) {
  SEMA_INFO* info = s_sema(sema);
  if (info == nullptr) return -lsSEMA_INVALID;
  pthread_mutex_lock(&info->SemaMutex);
  // Signals do not add up: a second one before the first is consumed is reported as an overrun and
  // keeps the first time.
  if (info->u8SemaState.load() & SEMA_SIGNALLED) {
    pthread_mutex_unlock(&info->SemaMutex);
    return -lsSEMA_OVERRUN;
  }
  info->u64FireTimestamp.store(L_CLOCK_qwGetTimeInNans());
  info->u8SemaState.fetch_or(SEMA_SIGNALLED);
  TASK waiter = info->WaitingTaskID.load();
  // Called with the semaphore locked, so the waiter cannot clear its mark in between.
  if (waiter != 0) L_TASK_SignalConditional(waiter);
  pthread_mutex_unlock(&info->SemaMutex);
  return lsSUCCESS;
}

// Signals one by one in list order and ignores overruns, so a waiter may wake after the first.
ERC L_SEMA_SignalMultiple(const SEMA* list) {
  if (!s_listValid(list)) return -lsSEMA_INVALID;
  for (const SEMA* s = list; *s != 0; s++) {
    if (s_sema(*s) != nullptr) L_SEMA_Signal(*s);
  }
  return lsSUCCESS;
}

ERC L_SEMA_SetPending(SEMA sema) {
  SEMA_INFO* info = s_sema(sema);
  if (info == nullptr) return -lsSEMA_INVALID;
  pthread_mutex_lock(&info->SemaMutex);
  // Left alone while a task is marked as waiting: it may have been woken by this very signal and
  // not have consumed it yet.
  if (info->WaitingTaskID.load() == 0) info->u8SemaState.fetch_and(static_cast<U8>(~SEMA_SIGNALLED));
  pthread_mutex_unlock(&info->SemaMutex);
  return lsSUCCESS;
}

ERC L_SEMA_SetPendingMultiple(const SEMA* list) {
  if (!s_listValid(list)) return -lsSEMA_INVALID;
  for (const SEMA* s = list; *s != 0; s++) {
    if (s_sema(*s) != nullptr) L_SEMA_SetPending(*s);
  }
  return lsSUCCESS;
}

ERC L_SEMA_GetWaitingTaskID(SEMA sema) {
  SEMA_INFO* info = s_sema(sema);
  if (info == nullptr) return -lsSEMA_INVALID;
  pthread_mutex_lock(&info->SemaMutex);
  TASK waiter = info->WaitingTaskID.load();
  U8 state = info->u8SemaState.load();
  pthread_mutex_unlock(&info->SemaMutex);
  // A positive result is a task id; with no waiter the negative code tells signalled
  // (-lsSEMA_DONE) from not signalled.
  if (waiter != 0) return waiter;
  return (state & SEMA_SIGNALLED) ? -lsSEMA_DONE : -lsSEMA_PENDING;
}

SEMA L_SEMA_WaitMultiple(const SEMA* list) { return s_waitList(list, nullptr); }

SEMA L_SEMA_WaitMultipleTicks(const SEMA* list, U32 ticks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return s_waitList(list, &deadline);
}

ERC L_SEMA_Wait(SEMA sema) {
  SEMA list[2] = {sema, 0};
  // Rejected before the wait; an id of 0 would otherwise read as an empty list.
  if (s_sema(sema) == nullptr) return -lsSEMA_INVALID;
  SEMA rc = s_waitList(list, nullptr);
  return rc == sema ? lsSUCCESS : rc;
}

ERC L_SEMA_WaitTicks(SEMA sema, U32 ticks) {
  SEMA list[2] = {sema, 0};
  if (s_sema(sema) == nullptr) return -lsSEMA_INVALID;
  SEMA rc = L_SEMA_WaitMultipleTicks(list, ticks);
  return rc == sema ? lsSUCCESS : rc;
}

ERC L_SEMA_WaitSeconds(SEMA sema, U32 seconds) { return L_SEMA_WaitTicks(sema, seconds * 1000); }

void L_SEMA_Debug(void) {
  // Indexed by the two flag bits: 0 neither, 1 waiting, 2 signalled, 3 both. The dump reads them
  // without locking, so it cannot block.
  static const char* const stateNames[4] = {"pending", "waiting", "done", "reset"};
  SEMA_INFO* semas = s_semas.load(std::memory_order_acquire);
  if (semas == nullptr) return;
  log_me("semaphore information (%d total)", nsemas);
  for (int i = 1; i <= nsemas; i++) {
    TASK waiter = semas[i].WaitingTaskID.load();
    log_me("  %02d %s: %s task #%d (%s) fired at %lld mutex.lock %d", i, get_semaphore_name(i),
           stateNames[semas[i].u8SemaState.load() & 3], waiter, get_task_name(waiter),
           static_cast<long long>(semas[i].u64FireTimestamp.load()), semas[i].SemaMutex.__data.__lock);
  }
}
