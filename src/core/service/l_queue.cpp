// Queues: bounded rings of fixed-size elements between a producer and a consumer, with
// semaphores for the not-empty, not-full, full and empty conditions.
#include "core/service/l_queue.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <pthread.h>

#include "base/dd_util.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

// Each queue is a ring of equal elements guarded by its own mutex. Public calls find the entry
// through s_queue and hold QueueLock; the calls that move elements first let s_ready allocate the
// ring on first use, then advance the put or get pointer, which wraps at ptrQueueEnd. When
// elements are put, taken, dropped or purged, the bound semaphores are signalled and QueueCond is
// broadcast. The waiting calls sleep on that condition inside s_retry and try again after each
// wake. QUEUE_Init has to run first; until then lookups fail with -lsQUEUE_INVALID.
struct QUEUE_INFO {
  // Starts as the table row and is replaced by each definition, even one whose allocation fails,
  // so a later use tries again with the same sizes.
  QUEUE_PARAM QueueParam;
  U8* ptrQueueBase;
  // One past the last byte of the ring: base + 32 for width 8 and depth 4.
  U8* ptrQueueEnd;
  // Put and get pointers are equal both when the ring is empty and when it is full, so the count
  // alone tells the two apart.
  U32 QueueCount;
  U8* ptrQueuePut;
  U8* ptrQueueGet;
  // Set for a ring allocated here. A buffer supplied by the caller is never stored in this field,
  // so free never reaches it.
  U8* ptrQueueCreated;
  // Allocated bytes, which can exceed width * depth after a redefinition to a smaller ring.
  U32 sizQueueCreated;
  // Indexed by QUEUE_CONDITION; 0 means no semaphore is bound to that condition.
  SEMA QueueSemas[4];
  pthread_mutex_t QueueMutex;
  pthread_condattr_t QueueCondAttr;
  pthread_cond_t QueueCond;
};

std::atomic<QUEUE_INFO*> s_queues{nullptr};

// Null for an id outside 1..nqueues or before QUEUE_Init. Entry 0 exists but is never handed out,
// so ids index the array directly.
QUEUE_INFO* s_queue(QUEUE queue) {
  QUEUE_INFO* queues = s_queues.load(std::memory_order_acquire);
  if (queues == nullptr || queue < 1 || queue > nqueues) return nullptr;
  return &queues[queue];
}

// The destructor also matters when a task is cancelled while it sleeps in s_retry: the condition
// wait takes the mutex back before the stack unwinds, and this guard then releases it.
struct QueueLock {
  QUEUE_INFO* info;
  explicit QueueLock(QUEUE_INFO* q) : info(q) { pthread_mutex_lock(&info->QueueMutex); }
  ~QueueLock() { pthread_mutex_unlock(&info->QueueMutex); }
};

// Runs with the queue's mutex held, which fixes the lock order as queue, then semaphore, then
// task. An overrun result is dropped, because the semaphore is already signalled.
void s_signal(QUEUE_INFO* info, QUEUE_CONDITION condition) {
  if (info->QueueSemas[condition] != 0) L_SEMA_Signal(info->QueueSemas[condition]);
}

// The caller holds the queue's lock. Elements queued before are given up. With a caller's buffer,
// count says how many elements it already holds, cut to depth; without one, count is ignored and
// the ring starts empty.
ERC s_define(QUEUE_INFO* info, U32 width, U32 depth, void* buffer, U32 count) {
  // Multiplied in 64 bits so that a large product is seen and refused below: 65536 * 65536 would
  // wrap to 0 in 32 bits.
  U64 bytes = static_cast<U64>(width) * depth;
  info->QueueParam = {width, depth};
  if (buffer != nullptr) {
    free(info->ptrQueueCreated);
    info->ptrQueueCreated = nullptr;
    info->sizQueueCreated = 0;
    info->ptrQueueBase = static_cast<U8*>(buffer);
    info->QueueCount = count > depth ? depth : count;
  } else {
    // An own allocation is kept when it is large enough. Going from 16 x 8 (128 bytes) to 16 x 4
    // (64) reuses it; going to 16 x 16 (256) replaces it.
    if (info->ptrQueueCreated == nullptr || info->sizQueueCreated < bytes) {
      free(info->ptrQueueCreated);
      info->ptrQueueCreated = nullptr;
      info->sizQueueCreated = 0;
      // Cleared before the failure returns, so that s_ready sees an undefined queue instead of
      // pointers into freed memory.
      info->ptrQueueBase = nullptr;
      info->ptrQueueEnd = nullptr;
      if (bytes == 0 || bytes > UINT32_MAX) return -lsQUEUE_NO_MEMORY;
      info->ptrQueueCreated = static_cast<U8*>(malloc(bytes));
      if (info->ptrQueueCreated == nullptr) return -lsQUEUE_NO_MEMORY;
      info->sizQueueCreated = static_cast<U32>(bytes);
    }
    info->ptrQueueBase = info->ptrQueueCreated;
    info->QueueCount = 0;
  }
  info->ptrQueueEnd = info->ptrQueueBase + bytes;
  info->ptrQueueGet = info->ptrQueueBase;
  info->ptrQueuePut = info->ptrQueueBase + static_cast<size_t>(width) * info->QueueCount;
  // With width 8 and depth 4, three preloaded elements put the pointer at base + 24. Four put it
  // at base + 32, the end, so it wraps to the base and the count of 4 marks the ring full.
  if (info->ptrQueuePut >= info->ptrQueueEnd) info->ptrQueuePut = info->ptrQueueBase;
  return lsSUCCESS;
}

// A queue without a buffer defines itself from its table row on first use.
bool s_ready(QUEUE_INFO* info, QUEUE queue) {
  if (info->ptrQueueBase != nullptr) return true;
  // Sizes already held by the entry win over the table row; rows count from 0 and queue ids from
  // 1.
  const QUEUE_PARAM& row = info->QueueParam.QParamWidth != 0 ? info->QueueParam : QueueParams[queue - 1];
  return s_define(info, row.QParamWidth, row.QParamDepth, nullptr, 0) == lsSUCCESS;
}

// Needs the queue's lock. A full queue is refused before anything is changed, which lets s_retry
// call again with the same element.
ERC s_put(QUEUE_INFO* info, QUEUE queue, const void* element) {
  if (!s_ready(info, queue)) return -lsQUEUE_INVALID;
  if (info->QueueCount >= info->QueueParam.QParamDepth) return -lsQUEUE_FULL;
  DD_UTIL_Memcpy(info->ptrQueuePut, element, info->QueueParam.QParamWidth);
  info->ptrQueuePut += info->QueueParam.QParamWidth;
  if (info->ptrQueuePut >= info->ptrQueueEnd) info->ptrQueuePut = info->ptrQueueBase;
  info->QueueCount++;
  // Signalled on each put, not just on the step from empty to one, so a consumer that left
  // elements behind is woken again by the next put.
  s_signal(info, QNE);
  if (info->QueueCount == info->QueueParam.QParamDepth) s_signal(info, QF);
  // Producers and consumers sleep on the same condition. Waking a single thread could pick one
  // that still cannot go on.
  pthread_cond_broadcast(&info->QueueCond);
  return lsSUCCESS;
}

ERC s_get(QUEUE_INFO* info, QUEUE queue, void* element) {
  if (!s_ready(info, queue)) return -lsQUEUE_INVALID;
  if (info->QueueCount == 0) return -lsQUEUE_EMPTY;
  DD_UTIL_Memcpy(element, info->ptrQueueGet, info->QueueParam.QParamWidth);
  info->ptrQueueGet += info->QueueParam.QParamWidth;
  if (info->ptrQueueGet >= info->ptrQueueEnd) info->ptrQueueGet = info->ptrQueueBase;
  // Must be read before the count drops, since afterwards the queue is never full. QNF fires just
  // on leaving the full state.
  bool wasFull = info->QueueCount == info->QueueParam.QParamDepth;
  info->QueueCount--;
  if (wasFull) s_signal(info, QNF);
  if (info->QueueCount == 0) s_signal(info, QE);
  pthread_cond_broadcast(&info->QueueCond);
  return lsSUCCESS;
}

// Retries an operation, sleeping on the queue's condition between tries, until it succeeds
// or the deadline (null: none) passes.
template <typename Operation>
ERC s_retry(QUEUE queue, const struct timespec* deadline, ERC failure, Operation operation) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  for (;;) {
    ERC rc = operation(info);
    // Only the expected full or empty code leads to a sleep. Success and -lsQUEUE_INVALID end the
    // loop at once.
    if (rc != failure) return rc;
    L_TASK_Deactivate();
    int waitRc;
    {
      // A terminated task can be cancelled only during this wait. The window closes before the
      // time accounting resumes.
      TaskCancelWindow window;
      waitRc = deadline == nullptr ? pthread_cond_wait(&info->QueueCond, &info->QueueMutex)
                                   : pthread_cond_timedwait(&info->QueueCond, &info->QueueMutex, deadline);
    }
    L_TASK_Activate();
    // One last try after the deadline, as another thread may have made room or added an element
    // before the mutex was taken back. If not, the caller gets the full or empty code; there is no
    // separate time-out code.
    if (waitRc != 0) return operation(info);
  }
}

}  // namespace

// Does nothing once the table exists. The trailing () zeroes the entries, so rings start undefined
// and no semaphores are bound. If allocation fails the table stays null.
void QUEUE_Init(void) {
  if (s_queues.load() != nullptr) return;
  QUEUE_INFO* queues = new (std::nothrow) QUEUE_INFO[nqueues + 1]();
  if (queues == nullptr) return;
  for (int i = 0; i <= nqueues; i++) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The owning thread may lock again, but a sleep on QueueCond needs the lock held just once,
    // since the wait's implicit unlock may not undo nested locks.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&queues[i].QueueMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pthread_condattr_init(&queues[i].QueueCondAttr);
    // Deadlines are compared with this clock, so setting the wall clock does not stretch or cut a
    // wait.
    pthread_condattr_setclock(&queues[i].QueueCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&queues[i].QueueCond, &queues[i].QueueCondAttr);
    if (i > 0) queues[i].QueueParam = QueueParams[i - 1];
  }
  // Published last, with release order, so a thread that sees the pointer also sees initialised
  // mutexes and conditions.
  s_queues.store(queues, std::memory_order_release);
}

// A supplied buffer stays the caller's: it must hold width * depth bytes and remain valid while
// the queue uses it.
ERC L_QUEUE_Define(QUEUE queue, U32 width, U32 depth, void* buffer, U32 count) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  return s_define(info, width, depth, buffer, count);
}

ERC L_QUEUE_Put(QUEUE queue, const void* element) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  return s_put(info, queue, element);
}

ERC L_QUEUE_Get(QUEUE queue, void* element) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  return s_get(info, queue, element);
}

S32 L_QUEUE_PutBlock(QUEUE queue, const void* elements, U32 count) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  if (!s_ready(info, queue)) return -lsQUEUE_INVALID;
  const U32 width = info->QueueParam.QParamWidth;
  const U32 room = info->QueueParam.QParamDepth - info->QueueCount;
  const U32 n = count < room ? count : room;
  const U8* pFrom = static_cast<const U8*>(elements);
  // With depth 8, the put pointer at slot 6 and n = 5, the first run is 2 (slots 6 and 7) and the
  // second is 3 (slots 0 to 2).
  for (U32 left = n; left > 0;) {
    // One copy up to the end of the ring, then one from its start.
    const U32 run = std::min<U32>(left, static_cast<U32>((info->ptrQueueEnd - info->ptrQueuePut) / width));
    DD_UTIL_Memcpy(info->ptrQueuePut, pFrom, run * width);
    pFrom += static_cast<size_t>(run) * width;
    info->ptrQueuePut += static_cast<size_t>(run) * width;
    if (info->ptrQueuePut >= info->ptrQueueEnd) info->ptrQueuePut = info->ptrQueueBase;
    left -= run;
  }
  // A full queue or a count of 0 changes nothing, so no semaphore is signalled and no sleeper is
  // woken.
  if (n == 0) return 0;
  info->QueueCount += n;
  s_signal(info, QNE);
  if (info->QueueCount == info->QueueParam.QParamDepth) s_signal(info, QF);
  pthread_cond_broadcast(&info->QueueCond);
  return static_cast<S32>(n);
}

S32 L_QUEUE_PeekBlock(QUEUE queue, void* elements, U32 count) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  if (!s_ready(info, queue)) return -lsQUEUE_INVALID;
  const U32 width = info->QueueParam.QParamWidth;
  const U32 n = count < info->QueueCount ? count : info->QueueCount;
  U8* pTo = static_cast<U8*>(elements);
  // A local cursor walks the ring; ptrQueueGet and the count stay put, so a repeated peek returns
  // the same elements.
  const U8* pAt = info->ptrQueueGet;
  for (U32 left = n; left > 0;) {
    const U32 run = std::min<U32>(left, static_cast<U32>((info->ptrQueueEnd - pAt) / width));
    DD_UTIL_Memcpy(pTo, pAt, run * width);
    pTo += static_cast<size_t>(run) * width;
    pAt += static_cast<size_t>(run) * width;
    if (pAt >= info->ptrQueueEnd) pAt = info->ptrQueueBase;
    left -= run;
  }
  return static_cast<S32>(n);
}

S32 L_QUEUE_DropBlock(QUEUE queue, U32 count) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  if (!s_ready(info, queue)) return -lsQUEUE_INVALID;
  const U32 n = count < info->QueueCount ? count : info->QueueCount;
  // Beyond this point the queue holds elements, so the ring size used as divisor below is not
  // zero.
  if (n == 0) return 0;
  const size_t bytes = static_cast<size_t>(info->ptrQueueEnd - info->ptrQueueBase);
  const size_t at = static_cast<size_t>(info->ptrQueueGet - info->ptrQueueBase) + static_cast<size_t>(n) * info->QueueParam.QParamWidth;
  // With width 4 and depth 8, a get offset of 24 and n = 5 give 24 + 20 = 44, and 44 % 32 = 12,
  // which is slot 3.
  info->ptrQueueGet = info->ptrQueueBase + at % bytes;
  const bool wasFull = info->QueueCount == info->QueueParam.QParamDepth;
  info->QueueCount -= n;
  if (wasFull) s_signal(info, QNF);
  if (info->QueueCount == 0) s_signal(info, QE);
  pthread_cond_broadcast(&info->QueueCond);
  return static_cast<S32>(n);
}

// With no deadline this returns on success or for an invalid queue, never with -lsQUEUE_FULL from
// a time-out.
ERC L_QUEUE_PutWait(QUEUE queue, const void* element) {
  return s_retry(queue, nullptr, -lsQUEUE_FULL, [&](QUEUE_INFO* q) { return s_put(q, queue, element); });
}

ERC L_QUEUE_GetWait(QUEUE queue, void* element) {
  return s_retry(queue, nullptr, -lsQUEUE_EMPTY, [&](QUEUE_INFO* q) { return s_get(q, queue, element); });
}

ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* element, U32 ticks) {
  struct timespec deadline;
  // Fixed once, before the first try, so wakes that bring no room do not lengthen the total wait.
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return s_retry(queue, &deadline, -lsQUEUE_FULL, [&](QUEUE_INFO* q) { return s_put(q, queue, element); });
}

ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* element, U32 seconds) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, seconds);
  return s_retry(queue, &deadline, -lsQUEUE_FULL, [&](QUEUE_INFO* q) { return s_put(q, queue, element); });
}

ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* element, U32 ticks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return s_retry(queue, &deadline, -lsQUEUE_EMPTY, [&](QUEUE_INFO* q) { return s_get(q, queue, element); });
}

ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* element, U32 seconds) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, seconds);
  return s_retry(queue, &deadline, -lsQUEUE_EMPTY, [&](QUEUE_INFO* q) { return s_get(q, queue, element); });
}

ERC L_QUEUE_Purge(QUEUE queue) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  // Also covers a queue not yet defined, whose ring is then not allocated just to be emptied.
  if (info->QueueCount == 0) return lsSUCCESS;
  bool wasFull = info->QueueCount == info->QueueParam.QParamDepth;
  info->QueueCount = 0;
  info->ptrQueuePut = info->ptrQueueGet = info->ptrQueueBase;
  if (wasFull) s_signal(info, QNF);
  s_signal(info, QE);
  pthread_cond_broadcast(&info->QueueCond);
  return lsSUCCESS;
}

// Semaphore 0 removes a binding. A condition that already holds is not signalled here; the
// semaphore fires at the next matching change.
ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, S32 condition) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  if (condition < QNE || condition > QE) return -lsQCOND_INVALID;
  if (sema < 0 || sema > nsemas) return -lsSEMA_INVALID;
  QueueLock lock(info);
  info->QueueSemas[condition] = sema;
  return lsSUCCESS;
}

// A snapshot that can be stale on return. It does not allocate the ring, so an unused queue
// reports 0.
S32 L_QUEUE_Inquire(QUEUE queue) {
  QUEUE_INFO* info = s_queue(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  QueueLock lock(info);
  return static_cast<S32>(info->QueueCount);
}

void L_QUEUE_Debug(void) {
  QUEUE_INFO* queues = s_queues.load(std::memory_order_acquire);
  if (queues == nullptr) return;
  log_me("queue information (%d total)", nqueues);
  for (int i = 1; i <= nqueues; i++) {
    QUEUE_INFO& q = queues[i];
    // The count changes under the queue's lock; a queue whose lock is held just now (the dump
    // must never wait, it may run while a task is stuck) shows -1.
    int lockWord = q.QueueMutex.__data.__lock;
    int count = -1;
    // The lock word was read before this attempt, so the dump shows another holder's lock and not
    // its own.
    if (pthread_mutex_trylock(&q.QueueMutex) == 0) {
      count = static_cast<int>(q.QueueCount);
      pthread_mutex_unlock(&q.QueueMutex);
    }
    log_me("  %02d %s: width %d depth %d count %d QNE %d QNF %d QF %d QE %d mutex.lock %d", i, get_queue_name(i),
           static_cast<int>(q.QueueParam.QParamWidth), static_cast<int>(q.QueueParam.QParamDepth), count,
           q.QueueSemas[QNE], q.QueueSemas[QNF], q.QueueSemas[QF], q.QueueSemas[QE], lockWord);
  }
}
