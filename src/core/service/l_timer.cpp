// Timers: each slot drives a POSIX timer whose expiry signal (SIGUSR1, aimed at the "timer"
// thread, which keeps it blocked as every thread does) is read by that thread from a signalfd
// and turned into a semaphore signal of the owning task. An expiry costs the thread one wake:
// no handler runs, nothing is relayed through a pipe.
//
// A periodic slot stays queued from its first expiry until its task has taken the semaphore
// signal; expiries meanwhile are only counted. So a task that falls behind sees one event for
// several expiries. While slots are held the
// timer thread sleeps until the next expiry of one of them: that is when a held slot may need
// its next signal (a task that took its signal late gets the next one at the slot's next
// expiry, for all expiries since). A held slot that is restarted or stopped wakes the thread
// through a pipe so that it sleeps on the new setting.
#include "core/service/l_timer.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"

namespace {

constexpr int EXTRA_TIMERS = 32;  // caller-owned records set up with L_TIMER_InitTimer
constexpr int REGISTRY_SIZE = ntmrs + EXTRA_TIMERS;
constexpr int HELD_CHECK_MS = 2;
constexpr long long HELD_SLEEP_MAX_MS = 1000;
constexpr S32 WAKE_ENTRY = -1;

TIMER_INFO* s_slots = nullptr;
std::atomic<TIMER_INFO*> s_registry[REGISTRY_SIZE];
std::atomic<int> s_registryUsed{ntmrs};
std::atomic<U32> timer_fired_count{0};
std::atomic<U32> timer_queue_count{0};
int timer_pipe_handles[2] = {-1, -1};  // wakes the timer thread for a held slot's new setting
int s_signalFd = -1;                    // the timers' expiry signals, read by the timer thread
pthread_mutex_t TimerMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_t timer_thread_id;
std::atomic<pid_t> s_timerThreadTid{0};
std::atomic<bool> s_bInitialised{false};

// Expiry count at the moment a held slot's semaphore was signalled, per registry index;
// touched by the timer thread only.
U32 s_heldMark[REGISTRY_SIZE];
bool s_held[REGISTRY_SIZE];
int s_heldCount = 0;

void s_expired(int index);

// An expiry signal of the slot at the registry index (with the expiries the kernel folded into
// it): counted, and handed to its task unless the slot waits for its task already.
void s_expiry(int index, U32 u32Overrun) {
  if (index < 0 || index >= REGISTRY_SIZE) return;
  TIMER_INFO* slot = s_registry[index].load(std::memory_order_relaxed);
  if (slot == nullptr) return;
  const U32 expiries = 1 + static_cast<U32>(static_cast<S32>(u32Overrun) > 0 ? u32Overrun : 0);
  timer_fired_count.fetch_add(expiries, std::memory_order_relaxed);
  slot->timer_fired_count.fetch_add(expiries, std::memory_order_relaxed);
  if (slot->u8TimerSignal.fetch_add(expiries) == 0) {
    timer_queue_count.fetch_add(1, std::memory_order_relaxed);
    slot->timer_queue_count.fetch_add(1, std::memory_order_relaxed);
    s_expired(index);
  }
}

bool s_stillSignalled(SEMA sema) { return L_SEMA_GetWaitingTaskID(sema) == -lsSEMA_DONE; }

void s_hold(int index, U32 mark) {
  if (!s_held[index]) s_heldCount++;
  s_held[index] = true;
  s_heldMark[index] = mark;
}

void s_release(int index) {
  if (s_held[index]) s_heldCount--;
  s_held[index] = false;
}

void s_expired(int index) {
  TIMER_INFO* slot = s_registry[index].load();
  if (slot == nullptr) return;
  U8 state = slot->u8TimerState.load();
  SEMA sema = slot->Semaphore.load();
  if (state == TMRST_RUNNING) {
    slot->u8TimerState.store(TMRST_IDLE);
    slot->u8TimerSignal.store(0);
    if (sema > 0) L_SEMA_Signal(sema);
    return;
  }
  if (state != TMRST_CYCLING || sema <= 0) {
    slot->u8TimerSignal.store(0);
    return;
  }
  U32 mark = slot->u8TimerSignal.load();
  L_SEMA_Signal(sema);
  s_hold(index, mark);
}

// Lets go of held slots whose task took the signal; signals again when the slot expired
// meanwhile.
void s_checkHeld(void) {
  for (int index = 0; index < REGISTRY_SIZE && s_heldCount > 0; index++) {
    if (!s_held[index]) continue;
    TIMER_INFO* slot = s_registry[index].load();
    SEMA sema = slot->Semaphore.load();
    if (slot->u8TimerState.load() != TMRST_CYCLING || sema <= 0) {
      slot->u8TimerSignal.store(0);
      s_release(index);
      continue;
    }
    if (s_stillSignalled(sema)) continue;
    U32 mark = s_heldMark[index];
    if (slot->u8TimerSignal.compare_exchange_strong(mark, 0)) {
      s_release(index);
    } else {
      s_heldMark[index] = slot->u8TimerSignal.load();
      L_SEMA_Signal(sema);
    }
  }
}

// The poll time-out of the timer thread: -1 (no held slot), HELD_CHECK_MS while the next
// expiry of a held slot is unknown, else the milliseconds to the earliest next expiry of a held
// slot (rounded up, at most HELD_SLEEP_MAX_MS).
int s_sleepMs(void) {
  if (s_heldCount == 0) return -1;
  long long best = HELD_SLEEP_MAX_MS;
  for (int index = 0; index < REGISTRY_SIZE; index++) {
    if (!s_held[index]) continue;
    TIMER_INFO* slot = s_registry[index].load();
    struct itimerspec left = {};
    if (!slot->bTimerCreated || timer_gettime(slot->TimerID, &left) != 0 ||
        (left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0)) {
      return HELD_CHECK_MS;
    }
    const long long ms = static_cast<long long>(left.it_value.tv_sec) * 1000 + (left.it_value.tv_nsec + 999999) / 1000000;
    if (ms < best) best = ms;
  }
  return static_cast<int>(best < 1 ? 1 : best);
}

// Wakes the timer thread when the slot is held, so that it looks at the slot's new setting.
void s_wakeIfHeld(TIMER_INFO* slot) {
  if (slot->u8TimerSignal.load() == 0 || timer_pipe_handles[1] < 0) return;
  const S32 value = WAKE_ENTRY;
  if (write(timer_pipe_handles[1], &value, sizeof value) != sizeof value) {
    // The pipe is full: the thread is awake and about to read it anyway.
  }
}

void* s_timerThread(void*) {
  // The expiry signal stays blocked here too (it is taken from the signalfd), before the
  // thread's id lets the first timer aim at it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  s_timerThreadTid.store(static_cast<pid_t>(syscall(SYS_gettid)));
  pthread_detach(pthread_self());
  struct sched_param param = {};
  param.sched_priority = 98;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) LOG_vRealtimeRefused("timer");
  for (;;) {
    struct pollfd pfd[2] = {{s_signalFd, POLLIN, 0}, {timer_pipe_handles[0], POLLIN, 0}};
    int rc = poll(pfd, 2, s_sleepMs());
    if (rc < 0 && errno != EINTR) return nullptr;
    if (rc > 0 && (pfd[0].revents & POLLIN) != 0) {
      struct signalfd_siginfo infos[16];
      const ssize_t n = read(s_signalFd, infos, sizeof infos);
      if (n < 0 && errno != EINTR && errno != EAGAIN) return nullptr;
      for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof infos[0]); i++) {
        if (infos[i].ssi_code == SI_TIMER) s_expiry(infos[i].ssi_int, infos[i].ssi_overrun);
      }
    }
    if (rc > 0 && (pfd[1].revents & POLLIN) != 0) {
      S32 wakes[64];  // only asks to look at the held slots again
      const ssize_t n = read(timer_pipe_handles[0], wakes, sizeof wakes);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return nullptr;
    }
    s_checkHeld();
  }
}

bool s_createPosixTimer(TIMER_INFO* slot) {
  struct sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGUSR1;
  event.sigev_value.sival_int = slot->s32Index;
  event._sigev_un._tid = s_timerThreadTid.load();
  slot->bTimerCreated = timer_create(CLOCK_MONOTONIC, &event, &slot->TimerID) == 0;
  return slot->bTimerCreated;
}

void s_disarm(TIMER_INFO* slot) {
  if (slot->bTimerCreated) {
    struct itimerspec off = {};
    timer_settime(slot->TimerID, 0, &off, nullptr);
  }
  slot->u8TimerState.store(TMRST_IDLE);
  s_wakeIfHeld(slot);
}

bool s_ownedByCaller(TIMER_INFO* slot) { return slot->OwningTaskID.load() == L_TASK_GetID(0); }

}  // namespace

void TIMER_Init(void) {
  if (s_bInitialised.load()) return;
  s_slots = new (std::nothrow) TIMER_INFO[ntmrs]();
  if (s_slots == nullptr) return;
  if (pipe2(timer_pipe_handles, O_CLOEXEC) != 0) {
    delete[] s_slots;
    s_slots = nullptr;
    return;
  }
  fcntl(timer_pipe_handles[1], F_SETFL, O_NONBLOCK);
  sigset_t expiry;
  sigemptyset(&expiry);
  sigaddset(&expiry, SIGUSR1);
  s_signalFd = signalfd(-1, &expiry, SFD_CLOEXEC | SFD_NONBLOCK);
  timer_thread_id = s_signalFd < 0 ? pthread_t{} : L_UTILS_threadCreateSimpleThread("timer", s_timerThread, nullptr);
  if (timer_thread_id == pthread_t{}) {
    log_me("timers: no signalfd or no timer thread (%s); no timer will run", strerror(errno));
    if (s_signalFd >= 0) close(s_signalFd);
    s_signalFd = -1;
    close(timer_pipe_handles[0]);
    close(timer_pipe_handles[1]);
    delete[] s_slots;
    s_slots = nullptr;
    return;
  }
  while (s_timerThreadTid.load() == 0) L_CLOCK_Sleep(1);

  for (int i = 0; i < ntmrs; i++) {
    s_slots[i].s32Index = i;
    s_registry[i].store(&s_slots[i]);
    s_createPosixTimer(&s_slots[i]);
  }
  s_bInitialised.store(true);
}

TIMER_INFO* L_TIMER_Allocate(void) {
  if (!s_bInitialised.load()) return nullptr;
  TASK caller = L_TASK_GetID(0);
  pthread_mutex_lock(&TimerMutex);
  for (int i = 0; i < ntmrs; i++) {
    TIMER_INFO* slot = &s_slots[i];
    if (slot->OwningTaskID.load() == 0) {
      slot->OwningTaskID.store(caller);
      slot->u8TimerState.store(TMRST_IDLE);
      slot->Semaphore.store(0);
      pthread_mutex_unlock(&TimerMutex);
      return slot;
    }
  }
  pthread_mutex_unlock(&TimerMutex);
  return nullptr;
}

TIMER_INFO* L_TIMER_Start(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) {
  if (slot == nullptr) slot = L_TIMER_Allocate();
  if (slot == nullptr || !s_ownedByCaller(slot)) return nullptr;
  if (slot->u8TimerState.load() != TMRST_IDLE) s_disarm(slot);
  if (sema >= 0) slot->Semaphore.store(sema);
  SEMA bound = slot->Semaphore.load();
  if (bound > 0) L_SEMA_SetPending(bound);
  struct itimerspec setting;
  if (start > 0) {
    L_CLOCK_StoreTimerspec(&setting, start, recur);
    slot->u8TimerState.store(recur > 0 ? TMRST_CYCLING : TMRST_RUNNING);
    if (!slot->bTimerCreated || timer_settime(slot->TimerID, 0, &setting, nullptr) != 0) slot->u8TimerState.store(TMRST_IDLE);
    s_wakeIfHeld(slot);
    return slot;
  }
  if (bound > 0) L_SEMA_Signal(bound);
  if (recur > 0) {
    L_CLOCK_StoreTimerspec(&setting, recur, recur);
    slot->u8TimerState.store(TMRST_CYCLING);
    if (!slot->bTimerCreated || timer_settime(slot->TimerID, 0, &setting, nullptr) != 0) slot->u8TimerState.store(TMRST_IDLE);
    s_wakeIfHeld(slot);
  }
  return slot;
}

ERC L_TIMER_Stop(TIMER_INFO* slot) {
  if (slot == nullptr || !s_ownedByCaller(slot)) return -lsTIMER_ILLEGAL;
  if (slot->u8TimerState.load() == TMRST_IDLE) return -lsTIMER_INACTIVE;
  s_disarm(slot);
  return lsSUCCESS;
}

ERC L_TIMER_Release(TIMER_INFO* slot) {
  if (!s_bInitialised.load()) return -lsTIMER_UNINIT;
  if (slot == nullptr || !s_ownedByCaller(slot)) return -lsTIMER_ILLEGAL;
  if (slot->u8TimerState.load() != TMRST_IDLE) s_disarm(slot);
  slot->OwningTaskID.store(0);
  return lsSUCCESS;
}

ERC L_TIMER_InitTimer(TIMER_INFO* slot, TASK owner) {
  if (slot == nullptr || !s_bInitialised.load()) return -lsNO_TIMER;
  int index = s_registryUsed.fetch_add(1);
  if (index >= REGISTRY_SIZE) return -lsNO_TIMER;
  slot->u8TimerState.store(TMRST_IDLE);
  slot->u8TimerSignal.store(0);
  slot->OwningTaskID.store(owner);
  slot->Semaphore.store(0);
  slot->s32Index = index;
  slot->timer_fired_count.store(0);
  slot->timer_queue_count.store(0);
  s_registry[index].store(slot);
  return s_createPosixTimer(slot) ? lsSUCCESS : -lsNO_TIMER;
}

U32 L_TIMER_GetRemaining(TIMER_INFO* slot) {
  if (slot == nullptr || slot->u8TimerState.load() == TMRST_IDLE || !slot->bTimerCreated) return 0;
  struct itimerspec setting;
  if (timer_gettime(slot->TimerID, &setting) != 0) return 0;
  return L_CLOCK_ScanTimerspec(&setting);
}

U32 L_TIMER_GetElapsed(U32* ticks) {
  U32 now = static_cast<U32>(L_CLOCK_qwGetTimeInTicks());
  U32 elapsed = now - *ticks;
  *ticks = now;
  return elapsed;
}

U32 L_TIMER_u32FiredCount(void) { return timer_fired_count.load(); }
U32 L_TIMER_u32QueueCount(void) { return timer_queue_count.load(); }

void L_TIMER_Debug(void) {
  static const char* const stateNames[3] = {"idle", "running", "cycling"};
  log_me("timer information (%d total %d fired %d queued)", ntmrs, static_cast<int>(timer_fired_count.load()),
         static_cast<int>(timer_queue_count.load()));
  if (s_slots == nullptr) return;
  for (int i = 0; i < ntmrs; i++) {
    const TIMER_INFO& t = s_slots[i];
    TASK owner = t.OwningTaskID.load();
    SEMA sema = t.Semaphore.load();
    log_me("  %02d: %s %squeued owner task #%d (%s) semaphore #%d (%s) fired %d queued %d", i + 1,
           stateNames[t.u8TimerState.load() % 3], t.u8TimerSignal.load() == 0 ? "not " : "", owner,
           get_task_name(owner), sema, get_semaphore_name(sema), static_cast<int>(t.timer_fired_count.load()),
           static_cast<int>(t.timer_queue_count.load()));
  }
}
