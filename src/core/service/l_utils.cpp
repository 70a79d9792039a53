// Small utilities of the service layer: the root folder, simple threads and the system date.
#include "core/service/l_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "board/host/hostcmd.h"
#include "core/service/log_me.h"

namespace {
// Simple threads get at least this much stack on the host (the unit's 24 KiB is too tight for
// 64-bit code and the sanitizers).
constexpr size_t SIMPLE_THREAD_STACK = 1024 * 1024;
U32 s_u32LastSysDate = 0;
std::mutex s_sysDateMutex;

// What a simple thread starts from. The thread names itself (naming another thread opens its
// /proc comm file, which would take the lowest free descriptor from whatever the process opens
// at that moment) and tells its creator, who waits: the thread is named once the call returns.
struct SimpleStart {
  void* (*function)(void*);
  void* argument;
  char name[16];
  std::mutex mutex;
  std::condition_variable cv;
  bool named = false;
};

void* s_pvSimpleThread(void* pv) {
  SimpleStart* start = static_cast<SimpleStart*>(pv);
  void* (*const function)(void*) = start->function;
  void* const argument = start->argument;
  pthread_setname_np(pthread_self(), start->name);
  {
    // Told under the lock: the record lives on the creator's stack, and the creator can leave
    // its wait (and the record) only once the lock is given back, after which it is not touched.
    std::lock_guard<std::mutex> lock(start->mutex);
    start->named = true;
    start->cv.notify_one();
  }
  return function(argument);
}
}  // namespace

const char* L_UTILS_cpGetPathnamePtr(void) {
  static const char* const s_root = [] {
    const char* value = getenv("TOLVIN_CWD");
    return (value != nullptr && value[0] != '\0') ? value : "/usr/tolvin";
  }();
  return s_root;
}

pthread_t L_UTILS_threadCreateSimpleThread(const char* name, void* (*function)(void*), void* argument) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, SIMPLE_THREAD_STACK);
  if (rc != 0) {
    log_me("pthread_attr_setstack result = %d, %d, %s", rc, errno, strerror(errno));
    pthread_attr_destroy(&attr);
    return pthread_t{};
  }
  SimpleStart start;
  start.function = function;
  start.argument = argument;
  snprintf(start.name, sizeof start.name, "%s", name);
  pthread_t thread{};
  rc = pthread_create(&thread, &attr, s_pvSimpleThread, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    log_me("pthread_create result = %d, %d, %s", rc, rc, strerror(rc));
    return pthread_t{};
  }
  {
    std::unique_lock<std::mutex> lock(start.mutex);
    start.cv.wait(lock, [&] { return start.named; });
  }
  log_me("pthread_create (%s): %lu", name, static_cast<unsigned long>(thread));
  return thread;
}

void L_UTILS_vSetSysDate(U32 seconds) {
  std::lock_guard<std::mutex> lock(s_sysDateMutex);
  U32 difference = seconds > s_u32LastSysDate ? seconds - s_u32LastSysDate : s_u32LastSysDate - seconds;
  if (difference < 3600) return;
  s_u32LastSysDate = seconds;
  time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  gmtime_r(&t, &utc);
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%4d.%02d.%02d-%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
           utc.tm_hour, utc.tm_min, utc.tm_sec);
  // The host's clock is not the unit's to set: the command seam logs this and refuses it.
  const char* const argv[] = {"date", "-u", "-s", stamp, nullptr};
  HOST_CMD_iRun(argv);
}
