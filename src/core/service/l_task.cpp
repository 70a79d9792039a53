// Tasks: one detached thread per running row of the task table. The caller of every
// service call is identified by its thread handle; threads outside the table are task 72.
//
// Termination is deferred: a task thread runs with cancellation disabled and opens it only
// while it waits inside a service call (TaskCancelWindow), so a terminated task ends at a
// point where the service layer can release what the wait held.
#include "core/service/l_task.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sched.h>

#include "core/service/l_clock.h"
#include "core/service/log_me.h"

// Runs rows of the task table as threads and keeps an entry for each with its handle, priority,
// lock, condition and time accounting. L_TASK_Start creates the thread and waits until
// TASK_KickOff has registered it; an end guard removes the handle when the thread ends.
// L_TASK_GetID turns a handle back into an id, and most other calls find their entry that way. The
// semaphores sleep and wake through the lock, wait and signal calls here. TASK_Init has to run
// before tasks are started.
BOOLEAN task_disabled[ntasks];

namespace {

struct TASK_INFO {
  TASK_PARAM TaskParam;
  // 0 selects ordinary scheduling; another value is used as a SCHED_FIFO priority.
  std::atomic<int> iConvertedPriority;  // set by the task itself, read by others and the dump
  // A zero handle means no thread is registered. It is set by the thread itself and cleared by its
  // end guard or by L_TASK_Terminate.
  std::atomic<pthread_t> ThreadID;
  pthread_mutex_t TaskMutex;
  pthread_condattr_t TaskCondAttr;
  pthread_cond_t TaskCond;
  std::atomic<int> active_count;
  std::atomic<S64> activ_time;  // microseconds of raw time at the last activation
  std::atomic<S64> accum_time;  // accumulated active microseconds
};

// One entry more than the table has rows, for threads that are not tasks.
constexpr int TASK_ENTRIES = ntasks + 1;
constexpr size_t MIN_STACK_SIZE = 1024 * 1024;
constexpr size_t STACK_ADDITION = 16384;

std::atomic<TASK_INFO*> s_tasks{nullptr};
pthread_mutex_t KickOffMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t KickOffCond = PTHREAD_COND_INITIALIZER;
bool s_bKickedOff = false;

// A cached id is only a hint: L_TASK_GetID compares the entry's handle with the thread before
// trusting it.
__attribute__((tls_model("initial-exec"))) thread_local TASK s_tlsTaskId = 0;  // set on task threads only
__attribute__((tls_model("initial-exec"))) thread_local TASK s_tlsFoundId = 0;  // the caller's entry as last found by a search of the table

S64 s_nowMicros(void) {
  struct timeval tv;
  lm_gettime(&tv);
  return static_cast<S64>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

// The condition runs on the monotonic clock, so deadlines given to L_TASK_WaitConditionalTimed
// must be times on that clock. The recursive lock should be held once when waiting.
void s_initLockAndCondition(TASK_INFO* info) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&info->TaskMutex, &attr);
  pthread_mutexattr_destroy(&attr);
  pthread_condattr_init(&info->TaskCondAttr);
  pthread_condattr_setclock(&info->TaskCondAttr, CLOCK_MONOTONIC);
  pthread_cond_init(&info->TaskCond, &info->TaskCondAttr);
}

// Entry of a task id, 0 meaning the caller; null for an id outside 1..72 or before TASK_Init.
TASK_INFO* s_entry(TASK id) {
  TASK_INFO* tasks = s_tasks.load(std::memory_order_acquire);
  if (tasks == nullptr) return nullptr;
  if (id == 0) id = L_TASK_GetID(0);
  if (id < 1 || id > TASK_ENTRIES) return nullptr;
  return &tasks[id - 1];
}

void s_applyScheduling(TASK_INFO* info) {
  struct sched_param param = {};
  param.sched_priority = info->iConvertedPriority.load();
  // SCHED_OTHER accepts only priority 0 on Linux. The result is ignored, so a process without the
  // right to realtime scheduling still runs the task.
  pthread_setschedparam(pthread_self(), param.sched_priority != 0 ? SCHED_FIFO : SCHED_OTHER, &param);
}

// Clears the entry's handle when the task's thread ends, however it ends (entry returned,
// terminated itself, cancelled), so that a later handle never names this task.
struct TaskEndGuard {
  TASK_INFO* info;
  ~TaskEndGuard() {
    pthread_mutex_lock(&info->TaskMutex);
    pthread_t self = pthread_self();
    // Clears the handle only if it is still this thread's own. L_TASK_Terminate may have removed
    // it already, and a new start may have stored another thread's.
    info->ThreadID.compare_exchange_strong(self, pthread_t{});
    pthread_mutex_unlock(&info->TaskMutex);
    L_TASK_Deactivate();
    s_tlsTaskId = 0;
  }
};

void* TASK_KickOff(void* argument) {
  TASK id = static_cast<TASK>(reinterpret_cast<intptr_t>(argument));
  TASK_INFO* info = &s_tasks.load()[id - 1];
  // Comes before the handle is stored, because from then on L_TASK_Terminate can cancel this
  // thread, and the end guard does not exist yet.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  // Stored by the new thread rather than by its creator, so that L_TASK_GetID already knows it in
  // the calls that follow.
  info->ThreadID.store(pthread_self());
  s_tlsTaskId = id;
  L_TASK_Activate();
  TaskEndGuard guard{info};
  s_applyScheduling(info);
  pthread_mutex_lock(&KickOffMutex);
  // Announced after registration, so L_TASK_Start does not return before the handle has been set.
  s_bKickedOff = true;
  pthread_cond_broadcast(&KickOffCond);
  pthread_mutex_unlock(&KickOffMutex);
  info->TaskParam.TParamStartFunction();
  return nullptr;
}

}  // namespace

TaskCancelWindow::TaskCancelWindow() : m_oldState(PTHREAD_CANCEL_DISABLE) {
  // Threads that are not tasks are left as they are. A cancel request that came earlier stays
  // pending and acts at the wait inside the window.
  if (s_tlsTaskId != 0) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &m_oldState);
}

TaskCancelWindow::~TaskCancelWindow() {
  if (s_tlsTaskId != 0) pthread_setcancelstate(m_oldState, nullptr);
}

// Lower numbers are more urgent. Linux reports 0 for both limits of SCHED_OTHER, so there the
// result is 0 and tasks use ordinary scheduling. With a maximum of 50, priority 30 would become 70
// and be cut to 49.
int TASK_iConvertPriority(PRIORITY priority) {
  int maximum = sched_get_priority_max(SCHED_OTHER);
  int minimum = sched_get_priority_min(SCHED_OTHER);
  if (priority >= 100 || maximum <= 0) return 0;
  int converted = 100 - priority;
  if (converted >= maximum) converted = maximum - 1;
  if (converted < minimum) converted = minimum;
  return converted;
}

void TASK_Init(void) {
  if (s_tasks.load() != nullptr) return;
  TASK_INFO* tasks = new (std::nothrow) TASK_INFO[TASK_ENTRIES]();
  if (tasks == nullptr) return;
  for (int i = 0; i < TASK_ENTRIES; i++) {
    TASK_INFO* info = &tasks[i];
    // The last entry has no table row and keeps its zeroed parameters, but still needs a lock and
    // a condition.
    if (i < ntasks) {
      info->TaskParam = TaskParams[i];
      info->iConvertedPriority = TASK_iConvertPriority(info->TaskParam.TParamPriority);
    }
    s_initLockAndCondition(info);
  }
  // The thread that calls TASK_Init is registered as MAIN_TASK_ID.
  tasks[MAIN_TASK_ID - 1].ThreadID.store(pthread_self());
  s_tasks.store(tasks, std::memory_order_release);
}

// A zero handle stands for the caller. Before TASK_Init, and for a handle that is not in the
// table, the result is MAIN_TASK_ID.
TASK L_TASK_GetID(pthread_t thread) {
  TASK_INFO* tasks = s_tasks.load(std::memory_order_acquire);
  if (tasks == nullptr) return MAIN_TASK_ID;
  if (thread == pthread_t{}) {
    thread = pthread_self();
    TASK cached = s_tlsTaskId;
    // The handle is compared again each time, as termination can remove it while the thread is
    // still running.
    if (cached != 0 && pthread_equal(tasks[cached - 1].ThreadID.load(std::memory_order_acquire), thread)) return cached;
    cached = s_tlsFoundId;
    if (cached != 0 && pthread_equal(tasks[cached - 1].ThreadID.load(std::memory_order_acquire), thread)) return cached;
  }
  const bool bCaller = pthread_equal(thread, pthread_self()) != 0;
  for (int i = 0; i < TASK_ENTRIES; i++) {
    if (pthread_equal(tasks[i].ThreadID.load(std::memory_order_acquire), thread)) {
      // Only a search for the caller is remembered; another thread's id would be wrong for later
      // calls. A search that finds nothing is not cached and scans the table again next time.
      if (bCaller) s_tlsFoundId = static_cast<TASK>(i + 1);
      return i + 1;
    }
  }
  return MAIN_TASK_ID;
}

ERC L_TASK_Start(TASK id) {
  TASK_INFO* tasks = s_tasks.load(std::memory_order_acquire);
  if (id == 0) id = L_TASK_GetID(0);
  if (tasks == nullptr || id < 1 || id > ntasks) return -lsTASK_INVALID;
  // A disabled task reports success without a thread, so callers need no special case.
  if (task_disabled[id - 1]) return lsSUCCESS;
  TASK_INFO* info = &tasks[id - 1];

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return -lsTASK_PARAMS;
  // A row asking for 8192 bytes gives 24576 with the addition and is raised to 1048576; one asking
  // for 2097152 gets 2113536.
  size_t stack = std::max(MIN_STACK_SIZE, static_cast<size_t>(info->TaskParam.TParamStackSize) + STACK_ADDITION);
  if (pthread_attr_setstacksize(&attr, stack) != 0 || pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0) {
    pthread_attr_destroy(&attr);
    return -lsTASK_PARAMS;
  }

  pthread_mutex_lock(&KickOffMutex);
  if (info->ThreadID.load() != pthread_t{}) {
    pthread_mutex_unlock(&KickOffMutex);
    pthread_attr_destroy(&attr);
    log_me("[%d]%s: task %d (%s) is already running", __LINE__, __func__, id, get_task_name(id));
    return -lsTASK_START;
  }
  // Reset before the thread exists; a true left from an earlier start would end the wait below at
  // once. The new thread needs KickOffMutex to set it, so it cannot do so before the wait begins.
  s_bKickedOff = false;
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, TASK_KickOff, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    pthread_mutex_unlock(&KickOffMutex);
    log_me("[%d]%s: pthread_create for task %d (%s) failed: %s", __LINE__, __func__, id, get_task_name(id), strerror(rc));
    return -lsTASK_START;
  }
  // Linux allows 15 characters and the terminator. A longer name would be refused, so it is cut
  // here.
  char name[16];
  snprintf(name, sizeof name, "%s", get_task_name(id));
  // The thread is detached, but its handle is still valid: it cannot pass its kick-off step while
  // KickOffMutex is held here.
  pthread_setname_np(thread, name);
  L_TASK_Deactivate();
  while (!s_bKickedOff) pthread_cond_wait(&KickOffCond, &KickOffMutex);
  L_TASK_Activate();
  pthread_mutex_unlock(&KickOffMutex);
  return lsSUCCESS;
}

ERC L_TASK_Terminate(TASK id) {
  TASK_INFO* tasks = s_tasks.load(std::memory_order_acquire);
  TASK caller = L_TASK_GetID(0);
  if (id == 0) id = caller;
  // Only table rows can be terminated; the extra entry is refused.
  if (tasks == nullptr || id < 1 || id > ntasks) return -lsTASK_INVALID;
  TASK_INFO* info = &tasks[id - 1];
  // A task that ends itself does not return from this call.
  if (id == caller && s_tlsTaskId == id) {
    // The end guard of the task's own thread clears the handle while unwinding.
    pthread_exit(nullptr);
  }
  // Under the task's lock the thread cannot finish its end guard, so its handle is valid.
  pthread_mutex_lock(&info->TaskMutex);
  // The exchange lets just one caller get the handle, so two terminations do not both cancel the
  // thread. A task that is not running also yields success.
  pthread_t thread = info->ThreadID.exchange(pthread_t{});
  // This is a request. The thread ends when it next waits inside a TaskCancelWindow, so the task
  // may still be running when the call returns.
  if (thread != pthread_t{}) pthread_cancel(thread);
  pthread_mutex_unlock(&info->TaskMutex);
  return lsSUCCESS;
}

S32 L_TASK_GetPriority(TASK id) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  // Reverses the conversion, so a stored 0 reads as 100 whatever priority was first asked for.
  return static_cast<U16>(100 - info->iConvertedPriority.load());
}

ERC L_TASK_SetPriority(TASK id, PRIORITY priority) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  // Priority 0 keeps the stored value and merely applies it again.
  if (priority != 0) info->iConvertedPriority = TASK_iConvertPriority(priority);
  pthread_t thread = info->ThreadID.load();
  // For a task that is not running the value is only stored, and TASK_KickOff applies it at the
  // next start.
  if (thread != pthread_t{}) {
    struct sched_param param = {};
    param.sched_priority = info->iConvertedPriority.load();
    if (pthread_setschedparam(thread, param.sched_priority != 0 ? SCHED_FIFO : SCHED_OTHER, &param) != 0) {
      return -lsTASK_PARAMS;
    }
  }
  return lsSUCCESS;
}

ERC L_TASK_LockMutex(TASK id) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  pthread_mutex_lock(&info->TaskMutex);
  return lsSUCCESS;
}

ERC L_TASK_UnlockMutex(TASK id) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  pthread_mutex_unlock(&info->TaskMutex);
  return lsSUCCESS;
}

ERC L_TASK_SignalConditional(TASK id) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  if (info->ThreadID.load() == pthread_t{}) return lsSUCCESS;
  // Threads outside the table share entry 72 and its condition: wake them all, each checks
  // its own semaphores.
  pthread_mutex_lock(&info->TaskMutex);
  pthread_cond_broadcast(&info->TaskCond);
  pthread_mutex_unlock(&info->TaskMutex);
  return lsSUCCESS;
}

// The caller must hold the task's lock and holds it again on return. Wakes can come without cause,
// so the caller has to check its own condition in a loop.
ERC L_TASK_WaitConditional(TASK id) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  L_TASK_Deactivate();
  {
    TaskCancelWindow window;
    pthread_cond_wait(&info->TaskCond, &info->TaskMutex);
  }
  L_TASK_Activate();
  return lsSUCCESS;
}

ERC L_TASK_WaitConditionalTimed(TASK id, const struct timespec* deadline) {
  TASK_INFO* info = s_entry(id);
  if (info == nullptr) return -lsTASK_INVALID;
  L_TASK_Deactivate();
  int rc;
  {
    TaskCancelWindow window;
    rc = pthread_cond_timedwait(&info->TaskCond, &info->TaskMutex, deadline);
  }
  L_TASK_Activate();
  // The deadline is an absolute time. Any failure of the wait, not just its expiry, is reported as
  // -lsTIMEOUT.
  return rc == 0 ? lsSUCCESS : -lsTIMEOUT;
}

void L_TASK_Activate(void) {
  TASK_INFO* info = s_entry(0);
  if (info == nullptr) return;
  info->active_count.fetch_add(1, std::memory_order_relaxed);
  info->activ_time.store(s_nowMicros(), std::memory_order_relaxed);
}

void L_TASK_Deactivate(void) {
  TASK_INFO* info = s_entry(0);
  if (info == nullptr) return;
  // A task activated at 1000000 and deactivated at 1250000 gains 250000 microseconds. Waits are
  // bracketed by Deactivate and Activate to keep sleep out of this sum.
  info->accum_time.fetch_add(s_nowMicros() - info->activ_time.load(std::memory_order_relaxed), std::memory_order_relaxed);
  info->active_count.fetch_sub(1, std::memory_order_relaxed);
}

void TASK_vSetEntry(TASK id, TASK_ENTRY entry) {
  TASK_INFO* tasks = s_tasks.load(std::memory_order_acquire);
  // Read when a thread starts, so a running task keeps its function and the new one applies from
  // the next start.
  if (tasks != nullptr && id >= 1 && id <= ntasks) tasks[id - 1].TaskParam.TParamStartFunction = entry;
}

void L_TASK_Debug(void) {
  TASK_INFO* tasks = s_tasks.load(std::memory_order_acquire);
  if (tasks == nullptr) return;
  S64 now = s_nowMicros();
  S64 totals[TASK_ENTRIES];
  S64 sum = 0;
  for (int i = 0; i < TASK_ENTRIES; i++) {
    int active = tasks[i].active_count.load(std::memory_order_relaxed);
    totals[i] = tasks[i].accum_time.load(std::memory_order_relaxed);
    // Adds the stretch still in progress, which accum_time receives only at the next deactivation.
    if (active > 0) totals[i] += active * (now - tasks[i].activ_time.load(std::memory_order_relaxed));
    sum += totals[i];
  }
  log_me("run time %d.%06d accumulated time %d.%06d", static_cast<int>(now / 1000000), static_cast<int>(now % 1000000),
         static_cast<int>(sum / 1000000), static_cast<int>(sum % 1000000));
  log_me("task information (%d total)", TASK_ENTRIES);
  for (int i = 0; i < TASK_ENTRIES; i++) {
    // Whole percent, rounded down: 333 of 1000 gives 33. With no time recorded, -1 is shown
    // instead of dividing by zero.
    int share = sum == 0 ? -1 : static_cast<int>(totals[i] * 100 / sum);
    log_me("  %02d %s: active %d time (%d%%) %d.%06d priority %d pthread ID #%lu mutex.lock %d", i + 1,
           get_task_name(i + 1), tasks[i].active_count.load(std::memory_order_relaxed), share,
           static_cast<int>(totals[i] / 1000000), static_cast<int>(totals[i] % 1000000), tasks[i].iConvertedPriority.load(),
           static_cast<unsigned long>(tasks[i].ThreadID.load(std::memory_order_relaxed)), tasks[i].TaskMutex.__data.__lock);
  }
}
