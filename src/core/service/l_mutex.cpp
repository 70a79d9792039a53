// Resources: nestable locks that remember their owner. Ownership is kept per thread, so
// two threads outside the task table (both task 72) never share a lock as "nested"; the
// owner's task id is kept beside it for the dump and L_MUTEX_GetOwnerTaskID.
#include "core/service/l_mutex.h"

#include <atomic>
#include <pthread.h>

#include <ctime>

#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

struct MUTEX_INFO {
  std::atomic<TASK> OwningTaskID;
  std::atomic<pthread_t> OwningThread;
  U32 NestLevel;  // written by the owner only
  pthread_mutex_t MutexStruct;
};

std::atomic<MUTEX_INFO*> s_mutexes{nullptr};

MUTEX_INFO* s_resource(RESOURCE res) {
  MUTEX_INFO* mutexes = s_mutexes.load(std::memory_order_acquire);
  if (mutexes == nullptr || res < 1 || res > nres) return nullptr;
  return &mutexes[res];
}

bool s_ownedByCaller(MUTEX_INFO* info) { return pthread_equal(info->OwningThread.load(), pthread_self()); }

void s_takeOwnership(MUTEX_INFO* info) {
  info->OwningThread.store(pthread_self());
  info->OwningTaskID.store(L_TASK_GetID(0));
  info->NestLevel = 1;
}

// A wait for the mutex until a deadline on the monotonic clock. The thread sanitizer of our
// toolchain does not know pthread_mutex_clocklock (it would see the lock as never taken and
// report its unlock), so its builds wait with the same time left on the realtime clock.
int s_timedLock(pthread_mutex_t* mutex, const struct timespec& deadline) {
#if defined(__SANITIZE_THREAD__)
  struct timespec now, real;
  clock_gettime(CLOCK_MONOTONIC, &now);
  clock_gettime(CLOCK_REALTIME, &real);
  long long left = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
  if (left < 0) left = 0;
  long long nsec = real.tv_nsec + left % 1000000000LL;
  real.tv_sec += static_cast<time_t>(left / 1000000000LL + nsec / 1000000000LL);
  real.tv_nsec = static_cast<long>(nsec % 1000000000LL);
  return pthread_mutex_timedlock(mutex, &real);
#else
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

void MUTEX_Init(void) {
  if (s_mutexes.load() != nullptr) return;
  MUTEX_INFO* mutexes = new (std::nothrow) MUTEX_INFO[nres + 1]();
  if (mutexes == nullptr) return;
  for (int i = 0; i <= nres; i++) pthread_mutex_init(&mutexes[i].MutexStruct, nullptr);
  s_mutexes.store(mutexes, std::memory_order_release);
}

ERC L_MUTEX_LockWait(RESOURCE res) {
  MUTEX_INFO* info = s_resource(res);
  if (info == nullptr) return -lsMUTEX_INVALID;
  if (s_ownedByCaller(info)) {
    info->NestLevel++;
    return -lsMUTEX_NESTED;
  }
  // A free lock is taken at once; only a wait for another owner counts as time not active.
  if (pthread_mutex_trylock(&info->MutexStruct) != 0) {
    L_TASK_Deactivate();
    pthread_mutex_lock(&info->MutexStruct);
    L_TASK_Activate();
  }
  s_takeOwnership(info);
  return lsSUCCESS;
}

ERC L_MUTEX_Lock(RESOURCE res) {
  MUTEX_INFO* info = s_resource(res);
  if (info == nullptr) return -lsMUTEX_INVALID;
  if (s_ownedByCaller(info)) {
    info->NestLevel++;
    return -lsMUTEX_NESTED;
  }
  if (pthread_mutex_trylock(&info->MutexStruct) != 0) return -lsMUTEX_BUSY;
  s_takeOwnership(info);
  return lsSUCCESS;
}

ERC L_MUTEX_LockTime(RESOURCE res, U32 ticks) {
  MUTEX_INFO* info = s_resource(res);
  if (info == nullptr) return -lsMUTEX_INVALID;
  if (s_ownedByCaller(info)) {
    info->NestLevel++;
    return -lsMUTEX_NESTED;
  }
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  L_TASK_Deactivate();
  int rc = s_timedLock(&info->MutexStruct, deadline);
  L_TASK_Activate();
  if (rc != 0) return -lsMUTEX_BUSY;
  s_takeOwnership(info);
  return lsSUCCESS;
}

ERC L_MUTEX_Unlock(RESOURCE res) {
  MUTEX_INFO* info = s_resource(res);
  if (info == nullptr) return -lsMUTEX_INVALID;
  if (!s_ownedByCaller(info)) return -lsMUTEX_BUSY;
  if (--info->NestLevel > 0) return -lsMUTEX_NESTED;
  info->OwningTaskID.store(0);
  info->OwningThread.store(pthread_t{});
  pthread_mutex_unlock(&info->MutexStruct);
  return lsSUCCESS;
}

ERC L_MUTEX_GetOwnerTaskID(RESOURCE res) {
  MUTEX_INFO* info = s_resource(res);
  if (info == nullptr) return -lsMUTEX_INVALID;
  return info->OwningTaskID.load();
}

void L_MUTEX_Debug(void) {
  MUTEX_INFO* mutexes = s_mutexes.load(std::memory_order_acquire);
  if (mutexes == nullptr) return;
  log_me("mutex information (%d total)", nres);
  for (int i = 1; i <= nres; i++) {
    TASK owner = mutexes[i].OwningTaskID.load();
    log_me("  %02d %s: task #%d (%s) nest %d mutex.lock %d", i, get_mutex_name(i), owner, get_task_name(owner),
           owner != 0 ? static_cast<int>(mutexes[i].NestLevel) : 0, mutexes[i].MutexStruct.__data.__lock);
  }
}

BOOLEAN MUTEX_bInit(GMUTEX*, BOOLEAN) { return TRUE; }
BOOLEAN MUTEX_bDestroy(GMUTEX*) { return TRUE; }
BOOLEAN MUTEX_bLock(GMUTEX* lock) { return lock != nullptr && L_MUTEX_LockWait(*lock) == lsSUCCESS; }
BOOLEAN MUTEX_bUnlock(GMUTEX* lock) { return lock != nullptr && L_MUTEX_Unlock(*lock) == lsSUCCESS; }
BOOLEAN MUTEX_bTryLock(GMUTEX* lock) { return lock != nullptr && L_MUTEX_Lock(*lock) != -lsMUTEX_BUSY; }
