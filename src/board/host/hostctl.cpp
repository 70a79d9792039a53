/*
 * A detached reader thread turns bytes into lines and lines into verb calls. LineCollector cuts
 * the input, HOSTCTL_bExecuteLine splits a line into words and looks up the verb, and the verb
 * runs on the thread that executes the line, so a slow verb holds up the lines behind it. The verb
 * table is shared under a mutex and the sleep hook is atomic, because other threads may change
 * them while the reader runs. A verb that the script uses has to be registered before
 * HOSTCTL_vStart, or its line may be skipped as unknown.
 */
#include "board/host/hostctl.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"

namespace {

constexpr U32 s_kMaxWaitMs = 86400000;

std::atomic<void (*)(U32)> s_sleep{nullptr};
std::once_flag s_startOnce;

// Line feed is left out on purpose: it ends a line, and the splitter tests for it separately.
bool s_bBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

constexpr U32 s_kMaxSlowMs = 10000;

U32 s_u32ReadSlowMs(void) {
  const char* text = getenv("TOLVIN_SLOW_MS");
  if (text == nullptr || text[0] == '\0') return 0;
  U32 ms = 0;
  for (const char* p = text; *p != '\0'; p++) {
    // The range test sees the value before this digit is added, so ms never exceeds 100,009 and
    // cannot wrap. "12000" leaves the loop as 12000 and is caught by the test below.
    if (*p < '0' || *p > '9' || ms > s_kMaxSlowMs) {
      ms = s_kMaxSlowMs + 1;
      break;
    }
    ms = ms * 10 + static_cast<U32>(*p - '0');
  }
  if (ms > s_kMaxSlowMs) {
    log_me("host control: TOLVIN_SLOW_MS must be 0..%u, taken as 0", static_cast<unsigned>(s_kMaxSlowMs));
    return 0;
  }
  log_me("host control: every host step %u ms slower (TOLVIN_SLOW_MS)", static_cast<unsigned>(ms));
  return ms;
}

// A line that holds a word (not blank, not only a comment).
bool s_bHasWord(const char* line) {
  while (s_bBlank(*line)) line++;
  return *line != '\0' && *line != '#';
}

BOOLEAN s_bVerbWait(int argc, char* argv[]) {
  U32 ms = 0;
  bool good = (argc == 2 && argv[1][0] != '\0');
  // argv[1] is null when the verb stands alone, so it is walked only once the word count is known
  // to be right.
  for (const char* p = good ? argv[1] : ""; *p != '\0' && good; p++) {
    if (*p < '0' || *p > '9') {
      good = false;
    } else {
      ms = ms * 10 + static_cast<U32>(*p - '0');
      // Tested after each digit, so ms reaches at most 10 * 86,400,000 + 9 = 864,000,009 before
      // the loop stops, however long the number is.
      if (ms > s_kMaxWaitMs) good = false;
    }
  }
  if (!good) {
    log_me("host control: wait needs milliseconds 0..%u: %s", static_cast<unsigned>(s_kMaxWaitMs),
           argc >= 2 ? argv[1] : "(none)");
    return FALSE;
  }
  // Loaded once, so the null test and the call use the same pointer even if HOSTCTL_vSetSleep
  // changes it in between.
  void (*sleep)(U32) = s_sleep.load();
  if (sleep != nullptr) {
    sleep(ms);
  } else {
    L_CLOCK_Sleep(ms);
  }
  return TRUE;
}

BOOLEAN s_bVerbTerm(int argc, char* argv[]) {
  (void)argv;
  if (argc != 1) {
    log_me("host control: term takes no arguments");
    return FALSE;
  }
  LOG_vSignalExit(SIGTERM);
}

struct VerbTable {
  std::mutex mutex;
  std::vector<std::pair<std::string, HOSTCTL_VERB>> verbs{{"wait", s_bVerbWait}, {"term", s_bVerbTerm}};
};

VerbTable& s_verbs(void) {
  static VerbTable table;
  return table;
}

// The lock is released on return, before the verb runs, so a verb may itself register verbs or
// execute a line without deadlock.
HOSTCTL_VERB s_pfnFindVerb(const char* name) {
  VerbTable& table = s_verbs();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const auto& entry : table.verbs) {
    if (entry.first == name) return entry.second;
  }
  return nullptr;
}

// Collects bytes into lines, at most HOSTCTL_MAX_LINE bytes each; longer lines are counted,
// reported and skipped whole.
class LineCollector {
 public:
  void vFeed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
      if (bytes[i] == '\n') {
        vFinish();
      } else if (m_length < HOSTCTL_MAX_LINE) {
        m_line[m_length++] = bytes[i];
      } else {
        // Excess bytes are only counted: a line of 1030 bytes ends with m_length 1023 and
        // m_overflow 7, and the log reports the sum.
        m_overflow++;
      }
    }
  }

  // Runs what is left when the input ends without a line feed.
  void vEnd(void) {
    if (m_length > 0 || m_overflow > 0) vFinish();
  }

 private:
  void vFinish(void) {
    if (m_overflow > 0) {
      log_me("host control: line too long (%zu bytes), skipped", m_length + m_overflow);
    } else if (memchr(m_line, '\0', m_length) != nullptr) {
      // The line is executed as a C string, so a zero byte would cut it short and run only its
      // first part.
      log_me("host control: line holds a zero byte, skipped");
    } else {
      m_line[m_length] = '\0';
      const U32 slowMs = HOSTCTL_u32SlowMs();
      // Blank and comment lines cost no delay. This calls L_CLOCK_Sleep directly, so the hook set
      // for "wait" does not replace it.
      if (slowMs > 0 && s_bHasWord(m_line)) L_CLOCK_Sleep(slowMs);
      HOSTCTL_bExecuteLine(m_line);
    }
    m_length = 0;
    m_overflow = 0;
  }

  char m_line[HOSTCTL_MAX_LINE + 1] = {};
  size_t m_length = 0;
  size_t m_overflow = 0;
};

// Feeds everything fd gives to the collector; FALSE when reading failed.
bool s_bReadAll(int fd, LineCollector& collector, const char* name) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      collector.vFeed(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      collector.vEnd();
      return true;
    } else if (errno != EINTR) {
      // EINTR just reads again. After any other error the unfinished line is dropped, since vEnd
      // runs only at the end of the input.
      log_me("host control: cannot read %s: %s", name, strerror(errno));
      return false;
    }
  }
}

void s_vReadScript(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    log_me("host control: cannot open script %s: %s", path, strerror(errno));
    return;
  }
  LineCollector collector;
  s_bReadAll(fd, collector, path);
  close(fd);
}

void s_vReadFifo(void) {
  char path[PATH_MAX];
  if (!HOSTFS_bResolve("/host/ctl", path, sizeof path)) {
    log_me("host control: no control FIFO: %s", strerror(errno));
    return;
  }
  // A FIFO left from an earlier run is reused. mkfifo makes no parent folders, so the board's
  // /host, which HOSTFS_vInit creates, must exist by now.
  if (mkfifo(path, 0600) != 0 && errno != EEXIST) {
    log_me("host control: cannot create %s: %s", path, strerror(errno));
    return;
  }
  // Opened for writing too, so the FIFO never reads as ended when a writer goes away.
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    log_me("host control: cannot open %s: %s", path, strerror(errno));
    return;
  }
  struct stat st;
  // EEXIST is reported for any kind of file, so a regular file of that name gets this far and is
  // turned away here instead of being run as a script.
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    log_me("host control: %s is not a FIFO", path);
    close(fd);
    return;
  }
  LineCollector collector;
  s_bReadAll(fd, collector, path);
  close(fd);
}

void s_vReader(void) {
  const char* script = getenv("TOLVIN_SCRIPT");
  // The script runs to its end, waits included, before the FIFO is created or opened. A script
  // that cannot be read does not keep the FIFO from being served.
  if (script != nullptr && script[0] != '\0') s_vReadScript(script);
  s_vReadFifo();
}

void s_vStartReader(void) {
  // The reader takes no process signals: they belong to the signal thread (and SIGUSR1 to
  // "timer"). Blocking them around the creation gives the new thread that mask from its
  // first instruction.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  try {
    std::thread(s_vReader).detach();
  } catch (const std::system_error& e) {
    log_me("host control: cannot start the reader: %s", e.what());
  }
  // Reached after a failed start too, so the caller gets its own mask back either way.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void HOSTCTL_vRegisterVerb(const char* name, HOSTCTL_VERB verb) {
  // An empty name could never match, as the splitter yields no empty words, and a null verb would
  // look like an unknown one to s_pfnFindVerb.
  if (name == nullptr || name[0] == '\0' || verb == nullptr) return;
  VerbTable& table = s_verbs();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (auto& entry : table.verbs) {
    if (entry.first == name) {
      entry.second = verb;
      return;
    }
  }
  table.verbs.emplace_back(name, verb);
}

int HOSTCTL_iSplitLine(const char* line, char* storage, size_t storageSize, char* argv[], int maxArgs) {
  if (argv == nullptr || maxArgs < 1) return -1;
  argv[0] = nullptr;
  if (line == nullptr) return -1;
  // Without storage every word fails the size test below, yet a blank line still gives 0.
  if (storage == nullptr) storageSize = 0;
  int argc = 0;
  size_t used = 0;
  const char* p = line;
  for (;;) {
    while (s_bBlank(*p)) p++;
    if (*p == '\0' || *p == '\n' || *p == '#') break;
    const char* start = p;
    while (*p != '\0' && *p != '\n' && *p != '#' && !s_bBlank(*p)) p++;
    size_t length = static_cast<size_t>(p - start);
    // Keeps one argv slot for the null pointer and one byte for each terminator. "ab cd" needs 6
    // bytes: with 5, "cd" finds 5 - 3 = 2 left and is refused. used never passes storageSize, so
    // the subtraction cannot wrap.
    if (argc + 1 >= maxArgs || length >= storageSize - used) {
      argv[0] = nullptr;
      return -1;
    }
    memcpy(storage + used, start, length);
    storage[used + length] = '\0';
    argv[argc++] = storage + used;
    used += length + 1;
  }
  argv[argc] = nullptr;
  return argc;
}

BOOLEAN HOSTCTL_bExecuteLine(const char* line) {
  if (line == nullptr) return FALSE;
  size_t length = 0;
  while (length <= HOSTCTL_MAX_LINE && line[length] != '\0' && line[length] != '\n') length++;
  if (length > HOSTCTL_MAX_LINE) {
    log_me("host control: line too long, skipped");
    return FALSE;
  }
  char storage[HOSTCTL_MAX_LINE + 1];
  char* argv[HOSTCTL_MAX_WORDS + 1];
  int argc = HOSTCTL_iSplitLine(line, storage, sizeof storage, argv, HOSTCTL_MAX_WORDS + 1);
  if (argc < 0) {
    // Too many words is the only cause left: each word takes its length plus one byte, and blanks
    // separate the words, so a line of n bytes needs at most n + 1 bytes of storage.
    log_me("host control: more than %d words, skipped", HOSTCTL_MAX_WORDS);
    return FALSE;
  }
  if (argc == 0) return FALSE;
  HOSTCTL_VERB verb = s_pfnFindVerb(argv[0]);
  if (verb == nullptr) {
    log_me("host control: unknown verb %s, skipped", argv[0]);
    return FALSE;
  }
  return verb(argc, argv);
}

void HOSTCTL_vStart(void) {
  std::call_once(s_startOnce, s_vStartReader);
}

U32 HOSTCTL_u32SlowMs(void) {
  // The static is initialized once, even when several threads call first, so a bad value is logged
  // a single time and later changes of the variable have no effect.
  static const U32 s_u32SlowMs = s_u32ReadSlowMs();
  return s_u32SlowMs;
}

void HOSTCTL_vSetSleep(void (*sleep)(U32 milliseconds)) {
  s_sleep.store(sleep);
}

BOOLEAN HOSTCTL_bWriteHostFile(const char* hostPath, const std::string& text, const char* pcVerb) {
  // The temporary file sits beside the target, so the rename stays within one folder and replaces
  // an existing file in one step.
  const std::string temporary = std::string(hostPath) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    log_me("host control: %s: cannot write %s: %s", pcVerb, temporary.c_str(), std::strerror(errno));
    return FALSE;
  }
  BOOLEAN bWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size() ? TRUE : FALSE;
  // fclose stands first so that the file is closed even after a short write. It also flushes, so a
  // full disk may show up only here.
  bWritten = std::fclose(file) == 0 && bWritten ? TRUE : FALSE;
  // A failed write never reaches the rename, so a file already at hostPath keeps its old content.
  if (!bWritten || std::rename(temporary.c_str(), hostPath) != 0) {
    log_me("host control: %s: cannot write %s", pcVerb, hostPath);
    std::remove(temporary.c_str());
    return FALSE;
  }
  return TRUE;
}
