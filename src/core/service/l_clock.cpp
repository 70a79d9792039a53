// The service clock. On the unit "since boot" is the board's uptime; on the host it is the
// process's own age, so log times and "quit_sec" count from process start. Deadlines of
// blocking calls stay absolute CLOCK_MONOTONIC readings.
#include "core/service/l_clock.h"

#include "core/service/l_task.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

// Measures time as the distance from one CLOCK_MONOTONIC reading, taken once by whichever clock
// call comes first. The readers scale that distance to the unit they return. The other calls turn
// tick and second counts into deadlines, timer settings and sleeps. Deadlines start from the raw
// reading, since the waits that use them compare with CLOCK_MONOTONIC itself.
std::once_flag s_startOnce;
struct timespec StartTimespec;
std::atomic<S64 (*)(void)> s_rawSource{nullptr};

constexpr S64 NANOS_PER_SECOND = 1000000000LL;

S64 s_toNanos(const struct timespec& ts) { return static_cast<S64>(ts.tv_sec) * NANOS_PER_SECOND + ts.tv_nsec; }

// Nanoseconds since the first clock call.
S64 s_serviceNanos(void) {
  struct timespec now;
  // Must come before StartTimespec is read, because the very first call fills it in.
  CLOCK_internalGetTimespec(&now);
  return s_toNanos(now) - s_toNanos(StartTimespec);
}

}  // namespace

void CLOCK_internalGetTimespec(struct timespec* ts) {
  std::call_once(s_startOnce, [] { clock_gettime(CLOCK_MONOTONIC, &StartTimespec); });
  clock_gettime(CLOCK_MONOTONIC, ts);
}

U64 L_CLOCK_qwGetTimeInNans(void) { return static_cast<U64>(s_serviceNanos()); }
U64 L_CLOCK_qwGetTimeInMicros(void) { return static_cast<U64>(s_serviceNanos() / 1000); }
U64 L_CLOCK_qwGetTimeInMillis(void) { return static_cast<U64>(s_serviceNanos() / 1000000); }
U64 L_CLOCK_qwGetTimeInTicks(void) { return L_CLOCK_qwGetTimeInMillis(); }

S64 lm_gettime(struct timeval* tv) {
  S64 (*source)(void) = s_rawSource.load(std::memory_order_relaxed);
  S64 micros = source != nullptr ? source() * 1000 : s_serviceNanos() / 1000;
  if (tv != nullptr) {
    tv->tv_sec = static_cast<time_t>(micros / 1000000);
    tv->tv_usec = static_cast<suseconds_t>(micros % 1000000);
  }
  return micros / 1000;
}

void L_CLOCK_vSetRawSource(S64 (*source)(void)) { s_rawSource.store(source, std::memory_order_relaxed); }

void L_CLOCK_PrepTimeoutTicks(struct timespec* ts, U32 ticks) {
  struct timespec now;
  CLOCK_internalGetTimespec(&now);
  // Whole seconds and the rest are added apart so that tv_nsec stays below one second, as timed
  // waits demand. 1500 ticks at 700,000,000 ns give 1,200,000,000: one second is carried and
  // 200,000,000 stays.
  S64 nanos = now.tv_nsec + static_cast<S64>(ticks % 1000) * 1000000;
  ts->tv_sec = now.tv_sec + ticks / 1000 + nanos / NANOS_PER_SECOND;
  ts->tv_nsec = nanos % NANOS_PER_SECOND;
}

void L_CLOCK_PrepTimeoutSeconds(struct timespec* ts, U32 seconds) {
  CLOCK_internalGetTimespec(ts);
  ts->tv_sec += seconds;
}

void L_CLOCK_StoreTimerspec(struct itimerspec* it, U32 start, U32 recur) {
  it->it_value.tv_sec = start / 1000;
  it->it_value.tv_nsec = static_cast<long>(start % 1000) * 1000000;
  it->it_interval.tv_sec = recur / 1000;
  it->it_interval.tv_nsec = static_cast<long>(recur % 1000) * 1000000;
}

U32 L_CLOCK_ScanTimerspec(const struct itimerspec* it) {
  S64 nanos = s_toNanos(it->it_value);
  // Rounds to the nearest millisecond: 1,499,999 ns give 1 and 1,500,000 give 2.
  return static_cast<U32>((nanos + 500000) / 1000000);
}

void L_CLOCK_Sleep(U32 ticks) {
  struct timespec left = {static_cast<time_t>(ticks / 1000), static_cast<long>(ticks % 1000) * 1000000};
  L_TASK_Deactivate();
  {
    // A task being terminated ends here.
    TaskCancelWindow window;
    // An interrupted nanosleep writes the time still to go into left, so a signal neither shortens
    // the sleep nor starts it afresh.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  L_TASK_Activate();
}
