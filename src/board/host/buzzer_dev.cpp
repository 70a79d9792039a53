#include "board/host/buzzer_dev.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <ctime>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"

namespace {

// One open of the device: the device's end of the socket pair and the thread that reads it.
struct OPENING {
  int peer;
  std::thread reader;
};

std::mutex s_mutex;                 // the records below
std::vector<BUZZER_EVENT> s_events;
std::map<int, OPENING> s_openings;  // by the unit's descriptor
std::atomic<bool> s_bNoBuzzer{false};
std::once_flag s_startOnce;

// Records an event; s64Millis is the unit's log time of the event.
void s_vRecordAt(const std::string& text, S64 s64Millis) {
  BUZZER_EVENT event{s64Millis, text};
  std::lock_guard<std::mutex> lock(s_mutex);
  s_events.push_back(event);
  if (FILE* log = HOSTFS_fopen("/host/buzzer.log", "a")) {
    fprintf(log, "%lld %s\n", static_cast<long long>(event.s64Millis), event.text.c_str());
    fclose(log);
  }
}

void s_vRecord(const std::string& text) { s_vRecordAt(text, lm_gettime(nullptr)); }

// The log time at which the kernel queued a write (its receive time stamp), so that a reader
// that wakes late still records when the unit wrote.
S64 s_s64WriteTime(const struct timespec& stamp) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const S64 s64AgoMs = (static_cast<S64>(now.tv_sec) - stamp.tv_sec) * 1000 + (now.tv_nsec - stamp.tv_nsec) / 1000000;
  const S64 s64Now = lm_gettime(nullptr);
  return s64AgoMs > 0 && s64AgoMs < s64Now ? s64Now - s64AgoMs : s64Now;
}

// Takes the unit's writes until its end is closed.
void s_vReader(int peer) {
  const int on = 1;
  const bool bStamped = setsockopt(peer, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
  for (;;) {
    unsigned char packet[64];
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct timespec))];
    struct iovec iov = {packet, sizeof packet};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(peer, &msg, MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    S64 s64When = lm_gettime(nullptr);
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); bStamped && c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        struct timespec stamp;
        memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        s64When = s_s64WriteTime(stamp);
      }
    }
    if (n == static_cast<ssize_t>(sizeof(int))) {
      int frequency;
      memcpy(&frequency, packet, sizeof frequency);
      s_vRecordAt("tone " + std::to_string(frequency), s64When);
    } else {
      s_vRecordAt("bad write " + std::to_string(n), s64When);
    }
  }
}

int s_iOpen(const char* unitPath, int flags) {
  (void)flags;
  if (s_bNoBuzzer.load()) {
    errno = ENOENT;
    return -1;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  s_vRecord(std::string("open ") + unitPath);
  // The reader takes no process signals: they belong to the signal thread (and SIGUSR1 to
  // "timer").
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  bool started = true;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    try {
      s_openings[pair[0]] = OPENING{pair[1], std::thread(s_vReader, pair[1])};
    } catch (const std::system_error& e) {
      log_me("buzzer: cannot start the reader: %s", e.what());
      s_openings.erase(pair[0]);
      started = false;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!started) {
    close(pair[0]);
    close(pair[1]);
    errno = EAGAIN;
    return -1;
  }
  return pair[0];
}

int s_iClose(int fd) {
  OPENING opening{-1, std::thread()};
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_openings.find(fd);
    if (it != s_openings.end()) {
      opening = std::move(it->second);
      s_openings.erase(it);
    }
  }
  int rc = close(fd);
  // The reader sees the end only after every write made before it.
  if (opening.reader.joinable()) opening.reader.join();
  if (opening.peer >= 0) close(opening.peer);
  s_vRecord("close");
  return rc;
}

const HOSTFS_DEVICE s_device = {s_iOpen, s_iClose, nullptr, nullptr};

}  // namespace

void BUZZER_DEV_vReadSettings(void) {
  const char* noBuzzer = getenv("TOLVIN_NO_BUZZER");
  s_bNoBuzzer.store(noBuzzer != nullptr && strcmp(noBuzzer, "1") == 0);
}

void BUZZER_DEV_vStart(void) {
  std::call_once(s_startOnce, [] {
    BUZZER_DEV_vReadSettings();
    HOSTFS_vClaimDevice("/dev/buzzer0", &s_device);
    HOSTFS_vClaimDevice("/dev/buzzer", &s_device);
  });
}

std::vector<BUZZER_EVENT> BUZZER_DEV_Events(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_events;
}

void BUZZER_DEV_vClearEvents(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_events.clear();
}

U32 BUZZER_DEV_u32OpenCount(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return static_cast<U32>(s_openings.size());
}
