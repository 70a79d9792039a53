// The diagnostic log and every planned end of the process.
//
// Termination signals are never handled in signal context: SIGINT and SIGTERM are blocked in
// every thread and taken by one signal thread with sigwait. Every end flushes the streams and
// leaves with _exit, so no static destructor runs under live task threads.
#include "core/service/log_me.h"
#include "core/service/log_observer.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/l_utils.h"
#include "core/service/options.h"

namespace {

// Each log line is formatted, stamped with the time since the line before, written to the current
// stream and handed to the observer, all on the calling thread. Logging also drives the process:
// the first line installs the signal thread, a later one may start the watchdog or find that the
// quit time has passed. The watchdog, the quit time and the termination signals first claim
// s_bEnding, so that one of them proceeds; a dump then needs s_beginDump before LOG_vDump, and
// lm_exit comes last.
constexpr size_t TEXT_SIZE = 256;
constexpr size_t ERROR_LINE_SIZE = 128;
// The watchdog's sleep counts 1000 ticks to a second, so this holds other threads for 60 seconds
// while a dump is written.
constexpr U32 DUMP_WAIT_TICKS = 60000;

std::atomic<FILE*> output_handle{nullptr};
std::atomic<FILE*> s_testOutput{nullptr};
std::atomic<LOG_OBSERVER> s_observer{nullptr};
// Time of the latest logged line in milliseconds. It feeds the first column of the next line and
// is the sign of life the watchdog samples.
std::atomic<S64> last_time{0};
// The value-initialised id means that no dump has begun. Once set it stays set, because the
// process ends after the dump.
std::atomic<pthread_t> s_dumpThread{pthread_t{}};
std::atomic<bool> s_bWatchdogStarted{false};
std::atomic<bool> s_bEnding{false};
std::once_flag s_firstCall;
// Why the board powers down (status 10): a switch-off unless a fatal error or a reset came
// first, so the log's last lines tell a switch-off from a crash.
enum PowerDownCause : int { POWER_DOWN_SWITCH_OFF, POWER_DOWN_RESET, POWER_DOWN_FATAL };
std::atomic<int> s_ePowerDownCause{POWER_DOWN_SWITCH_OFF};

void* s_signalThread(void*) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  for (;;) {
    int signal = 0;
    // sigwait needs both signals blocked in this thread, which inherits the mask from s_install.
    // LOG_vSignalExit does not return, so the loop repeats only when sigwait fails.
    if (sigwait(&set, &signal) == 0) LOG_vSignalExit(signal);
  }
}

// First log line of the process: the termination signals (and the timer signal, which only
// the "timer" thread takes) are blocked here, before any other thread exists, so every later
// thread inherits the mask; one thread takes SIGINT and SIGTERM.
void s_install(void) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t thread;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (pthread_create(&thread, &attr, s_signalThread, nullptr) == 0) pthread_setname_np(thread, "signals");
  pthread_attr_destroy(&attr);
  FILE* expected = nullptr;
  // The signal thread may already be running here. If it has switched the log to standard error
  // for a dump, the handle is no longer null and the exchange leaves it alone.
  output_handle.compare_exchange_strong(expected, stdout);
}

FILE* s_output(void) {
  FILE* test = s_testOutput.load(std::memory_order_relaxed);
  FILE* out = output_handle.load(std::memory_order_relaxed);
  // The test stream stands in for standard output only, so a dump still reaches standard error.
  if (test != nullptr && out == stdout) return test;
  return out;
}

// Makes the caller the dumping thread and sends the log to standard error for good.
void s_beginDump(void) {
  output_handle.store(stderr);
  s_dumpThread.store(pthread_self());
}

void* lm_debug(void*) {
  pthread_detach(pthread_self());
  struct sched_param param = {};
  param.sched_priority = 98;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) LOG_vRealtimeRefused("watchdog");
  S64 previous = last_time.load();
  for (;;) {
    L_CLOCK_Sleep(static_cast<U32>(debug_seconds) * 1000);
    S64 now = last_time.load();
    // Equal samples mean no line was logged in between. With debug_seconds 5, samples at 10 s and
    // 15 s and a last line at 10.2 s, the 15 s sample still differs and the 20 s one matches, so
    // silence can last almost two periods before the dump.
    if (now == previous) {
      // Another end has already been claimed, so the watchdog retires instead of writing a second
      // dump.
      if (s_bEnding.exchange(true)) return nullptr;
      s_beginDump();
      LOG_vDump();
      lm_exit(__FILE__, __LINE__, 3);
    }
    previous = now;
  }
}

void s_writeLine(const char* text, S64 now) {
  S64 previous = last_time.load(std::memory_order_relaxed);
  // Threads can store last_time out of order, so a negative difference is shown as 0. With 12000
  // before and 12345 now, the columns read 0.345 and 12.345.
  S64 difference = now > previous ? now - previous : 0;
  TASK id = L_TASK_GetID(0);
  char line[TEXT_SIZE + 64];
  snprintf(line, sizeof line, "%5lld.%03d %5lld.%03d %2d %s %s\r\n", static_cast<long long>(difference / 1000),
           static_cast<int>(difference % 1000), static_cast<long long>(now / 1000), static_cast<int>(now % 1000), id,
           get_task_name(id), text);
  FILE* out = s_output();
  fputs(line, out);
  fflush(out);
  if (opt_fsync) fsync(1);
}

void s_vlog(const char* format, va_list args) {
  // s_install must not log: a nested call_once on the same flag from the same thread would
  // deadlock.
  std::call_once(s_firstCall, s_install);
  pthread_t dumper = s_dumpThread.load();
  // Keeps other threads' lines out of the dump; the process normally ends while they sleep.
  if (dumper != pthread_t{} && !pthread_equal(dumper, pthread_self())) L_CLOCK_Sleep(DUMP_WAIT_TICKS);

  char text[TEXT_SIZE];
  vsnprintf(text, sizeof text, format, args);
  S64 now = lm_gettime(nullptr);
  if (!opt_nolog) s_writeLine(text, now);
  // Stored after s_writeLine, which still needs the previous time, and also under no_log, so that
  // the watchdog sees activity when nothing is printed.
  last_time.store(now, std::memory_order_relaxed);
  LOG_OBSERVER observer = s_observer.load(std::memory_order_acquire);
  if (observer != nullptr) observer(text);

  // Tested only when a line is logged, so the end comes with the first line at or after
  // quit_seconds. The exchange stands last because it claims the end; the lines of the dump itself
  // pass through here again and are stopped by the stderr test.
  if (quit_seconds != 0 && output_handle.load() != stderr && now >= quit_seconds && !s_bEnding.exchange(true)) {
    s_beginDump();
    LOG_vDump();
    log_me("quit seconds expired");
    lm_exit(__FILE__, __LINE__, 4);
  }
  if (debug_seconds != 0 && !s_bWatchdogStarted.exchange(true)) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, lm_debug, nullptr) == 0) pthread_setname_np(thread, "watchdog");
  }
}

}  // namespace

void log_me(const char* format, ...) {
  va_list args;
  va_start(args, format);
  s_vlog(format, args);
  va_end(args);
}

void lm_exit(const char* file, int line, int status) {
  log_me("exit from file %s line #%d status %d", file, line, status);
  // _exit discards whatever stdio still buffers.
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}

void lm_bail_out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  s_vlog(format, args);
  va_end(args);
  lm_exit(__FILE__, __LINE__, 1);
}

void LOG_vSignalExit(int signal) {
  if (s_bEnding.exchange(true)) {
    for (;;) pause();  // another end is already under way
  }
  // SIGTERM skips the dump, so its exit line stays on the normal output.
  if (signal == SIGINT) {
    s_beginDump();
    LOG_vDump();
  }
  lm_exit(__FILE__, __LINE__, 2);
}

void LOG_vDump(void) {
  L_TASK_Debug();
  L_TIMER_Debug();
  L_SEMA_Debug();
  L_QUEUE_Debug();
  L_MUTEX_Debug();
  L_MBOX_Debug();
  L_MEM_Debug();
}

void LOG_vSetOutput(FILE* stream) { s_testOutput.store(stream); }

void LOG_vSetObserver(LOG_OBSERVER observer) { s_observer.store(observer, std::memory_order_release); }

void LOG_vRealtimeRefused(const char* thread) {
  static std::atomic<bool> s_bSaid{false};
  if (!s_bSaid.exchange(true)) log_me("%s: real-time priority refused, running under the default policy", thread);
}

void ERROR_error(const char* file, int line, const char* description) {
  s_ePowerDownCause.store(POWER_DOWN_FATAL);
  time_t now = time(nullptr);
  char timeLine[ERROR_LINE_SIZE];
  if (ctime_r(&now, timeLine) == nullptr) snprintf(timeLine, sizeof timeLine, "?\n");

  char path[PATH_MAX];
  snprintf(path, sizeof path, "%s/FATAL.LOG", L_UTILS_cpGetPathnamePtr());
  FILE* file_handle = HOSTFS_fopen(path, "a+");
  if (file_handle == nullptr) file_handle = HOSTFS_fopen(path, "w+");
  // Kept at once, since later library calls may overwrite errno before it is logged.
  int openErrno = errno;

  // The error line always ends with its line feed, even when the description is cut.
  char errorLine[ERROR_LINE_SIZE];
  int length = snprintf(errorLine, sizeof errorLine, "error: %s in %s at %d%c", description, file, line, '\n');
  // A cut text fills indexes 0 to 126 with the terminator at 127, so the line feed replaces the
  // last character at 126.
  if (length < 0 || static_cast<size_t>(length) >= sizeof errorLine) errorLine[sizeof errorLine - 2] = '\n';

  if (file_handle != nullptr) {
    fputs(timeLine, file_handle);
    fputs(errorLine, file_handle);
    fclose(file_handle);
  } else {
    log_me(" Error opening %s, Result = %d, error %d, %s", path, -1, openErrno, strerror(openErrno));
  }
  size_t textLength = strlen(errorLine);
  // s_writeLine adds its own line ending, so the one meant for the file is removed.
  if (textLength > 0 && errorLine[textLength - 1] == '\n') errorLine[textLength - 1] = '\0';
  log_me("%s", errorLine);
}

void DD_POWER_vShutdown(void) {
  switch (s_ePowerDownCause.load()) {
    case POWER_DOWN_FATAL:
      log_me("power down after a fatal error (status 10)");
      break;
    case POWER_DOWN_RESET:
      log_me("power down for a reset (status 10)");
      break;
    default:
      log_me("switched off: power down (status 10)");
      break;
  }
  lm_exit(__FILE__, __LINE__, 10);
}

void H_SHUTDOWN_vShutdown(void) {
  DD_POWER_vShutdown();
}

void U_RESET_vReset(BOOLEAN, BOOLEAN) {
  int expected = POWER_DOWN_SWITCH_OFF;
  // Replaces only the switch-off cause. After ERROR_error the cause is already POWER_DOWN_FATAL,
  // the exchange fails and the log still reports the fatal error.
  s_ePowerDownCause.compare_exchange_strong(expected, POWER_DOWN_RESET);
  H_SHUTDOWN_vShutdown();
}

void DD_POWER_vSetupPins(void) {}

void __rt_raise(void) {
  ERROR_error(__FILE__, __LINE__, "rt_raise");
  U_RESET_vReset(FALSE, FALSE);
}

void show_linux_priority(const char* name) {
  static std::atomic<bool> s_bLimitsShown{false};
  if (!s_bLimitsShown.exchange(true)) {
    log_me("sched priorities min %d max %d", sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
  }
  int policy = 0;
  struct sched_param param = {};
  if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) {
    log_me("priority for \"%s\" is %d policy %d", name, param.sched_priority, policy);
  } else {
    log_me("could not get priority for \"%s\"", name);
  }
}
