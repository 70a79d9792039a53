#include "board/host/keypad_dev.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "board/devices/dd_keyboard.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"

namespace {

std::mutex s_mutex;  // the descriptor and the path below
int s_fd = -1;
std::string s_path;
std::atomic<void (*)(U32)> s_pfnSleep{nullptr};

constexpr U32 TAP_DEFAULT_MS = 100;
constexpr U32 TAP_MAX_MS = 86400000;
// How long a key verb waits at most for the key scan to see its change.
constexpr auto SCAN_WAIT = std::chrono::seconds(30);

struct KEY_NAME {
  const char* pcName;
  U16 code;
};
constexpr KEY_NAME s_names[] = {
    {"POWER", 46}, {"MENU", 50}, {"EXIT", 30},  {"VIEW", 28},  {"ZOOM_IN", 106}, {"ZOOM_OUT", 103},
    {"MARK", 36},  {"GOTO", 18}, {"INFO", 24},  {"UP", 105},   {"DOWN", 108},    {"LEFT", 23},
    {"RIGHT", 49}, {"SOFT1", 48}, {"SOFT2", 33}, {"SOFT3", 37},
};

// Creates the folders above the FIFO, one level at a time.
void s_vMakeParents(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      log_me("keypad: cannot create %s: %s", folder.c_str(), strerror(errno));
      return;
    }
  }
}

BOOLEAN s_bDecimal(const char* text, U32* pValue) {
  if (text == nullptr || *text == '\0') return FALSE;
  U64 value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return FALSE;
    value = value * 10 + static_cast<U64>(*p - '0');
    if (value > TAP_MAX_MS) return FALSE;
  }
  *pValue = static_cast<U32>(value);
  return TRUE;
}

void s_vSleep(U32 ms) {
  void (*sleep)(U32) = s_pfnSleep.load();
  if (sleep != nullptr) {
    sleep(ms);
  } else {
    L_CLOCK_Sleep(ms);
  }
}

// Raises the calling thread to FIFO priority TAP_PRIORITY where permitted; TRUE when it did, with
// the policy it had in *pPolicy and *pParam.
constexpr int TAP_PRIORITY = 98;  // the key thread's
BOOLEAN s_bRaisePriority(int* pPolicy, sched_param* pParam) {
  if (pthread_getschedparam(pthread_self(), pPolicy, pParam) != 0) return FALSE;
  sched_param raised{};
  raised.sched_priority = TAP_PRIORITY;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised) == 0 ? TRUE : FALSE;
}

// The keypad flag that a record of code sets, DKEY_NUM_KEYS for none.
U32 s_u32Flag(S32 code) {
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
    if (dev_key_codes[i] == code) return i;
  }
  return DKEY_NUM_KEYS;
}

// The key layer looks at the keypad's flags once per key scan: a press and its release that
// fall between two scans, or a release and the next press of another cursor key, would never
// reach it as separate key events (a busy machine may scan late, and the first scan may come
// well after the key thread started). Once the unit started its key thread, the verb returns
// only when the key thread has applied the record and a scan that began after that has ended
// (counted from the record: the keyboard task stops scanning soon after every key is up, maybe
// before this thread looks). Not seen within
// SCAN_WAIT (host time): logged, and the verb goes on.
void s_vAwaitScan(const char* name, S32 code, S32 value) {
  const U32 flag = s_u32Flag(code);
  if (flag >= DKEY_NUM_KEYS || !DD_KEYBOARD_bThreadStarted()) return;
  const auto deadline = std::chrono::steady_clock::now() + SCAN_WAIT;
  const BOOLEAN bPressed = value != 0 ? TRUE : FALSE;
  while (DD_KEYBOARD_bFlag(static_cast<DKEY_ID>(flag)) != bPressed) {
    if (std::chrono::steady_clock::now() >= deadline) {
      log_me("host control: key %s: the key thread did not take the %s", name, bPressed ? "press" : "release");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const U32 u32Seen = DD_KEYBOARD_u32ScansAtLastRecord();
  while (DD_KEYBOARD_u32Scans() - u32Seen < 2) {
    if (std::chrono::steady_clock::now() >= deadline) {
      log_me("host control: key %s: no key scan saw the %s", name, bPressed ? "press" : "release");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The key layer takes its first scan as the keypad at rest: a key already down then never
// becomes a key-down event. Once the unit started its key thread, a press therefore waits
// (at most SCAN_WAIT) until that first scan is over, as a person waits for the unit to be up.
void s_vAwaitFirstScan(const char* name) {
  if (!DD_KEYBOARD_bThreadStarted() || DD_KEYBOARD_u32Scans() != 0) return;
  log_me("host control: key %s waits for the key layer's first scan", name);
  const auto deadline = std::chrono::steady_clock::now() + SCAN_WAIT;
  while (DD_KEYBOARD_u32Scans() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      log_me("host control: key %s: the key layer did not scan the keypad", name);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes a record and waits for the key scan to see it; bLate: a slow machine's pace first
// (TOLVIN_SLOW_MS).
BOOLEAN s_bSendSeen(const char* name, S32 code, S32 value, bool bLate) {
  if (value != 0) s_vAwaitFirstScan(name);
  if (bLate && HOSTCTL_u32SlowMs() > 0) s_vSleep(HOSTCTL_u32SlowMs());
  if (!KEYPAD_DEV_bSendKey(static_cast<U16>(code), value)) return FALSE;
  s_vAwaitScan(name, code, value);
  return TRUE;
}

// "key down NAME", "key up NAME", "key tap NAME [MS]".
BOOLEAN s_bVerbKey(int argc, char* argv[]) {
  const bool bTap = argc >= 3 && strcmp(argv[1], "tap") == 0;
  const bool bDownUp = argc == 3 && (strcmp(argv[1], "down") == 0 || strcmp(argv[1], "up") == 0);
  if (!bDownUp && !(bTap && argc <= 4)) {
    log_me("host control: key down|up NAME, key tap NAME [MS]");
    return FALSE;
  }
  const S32 code = KEYPAD_DEV_s32KeyCode(argv[2]);
  if (code < 0) {
    log_me("host control: key %s: unknown key", argv[2]);
    return FALSE;
  }
  if (bDownUp) return s_bSendSeen(argv[2], code, strcmp(argv[1], "down") == 0 ? 1 : 0, true);
  U32 ms = TAP_DEFAULT_MS;
  if (argc == 4 && !s_bDecimal(argv[3], &ms)) {
    log_me("host control: key tap %s: bad time %s", argv[2], argv[3]);
    return FALSE;
  }
  // The press runs at the key thread's real-time priority where that is permitted: a loaded
  // machine would otherwise wake the reader late, and a press held past the first repeat delay
  // (200 ms for cursor keys) repeats the key.
  int policy = SCHED_OTHER;
  sched_param param{};
  s_vAwaitFirstScan(argv[2]);
  // A slow machine's late press (TOLVIN_SLOW_MS); the release follows the press as always.
  if (HOSTCTL_u32SlowMs() > 0) s_vSleep(HOSTCTL_u32SlowMs());
  const BOOLEAN bRaised = s_bRaisePriority(&policy, &param);
  const BOOLEAN bDown = KEYPAD_DEV_bSendKey(static_cast<U16>(code), 1);
  s_vSleep(ms);
  if (bDown) s_vAwaitScan(argv[2], code, 1);
  const BOOLEAN bUp = s_bSendSeen(argv[2], code, 0, false);
  if (bRaised) pthread_setschedparam(pthread_self(), policy, &param);
  return (bDown && bUp) ? TRUE : FALSE;
}

}  // namespace

void KEYPAD_DEV_vStart(void) {
  char path[PATH_MAX];
  if (!HOSTFS_bResolve(devname, path, sizeof path)) {
    log_me("keypad: cannot resolve %s: %s", devname, strerror(errno));
    return;
  }
  HOSTCTL_vRegisterVerb("key", s_bVerbKey);
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_fd >= 0 && s_path == path) return;
  if (s_fd >= 0) close(s_fd);
  s_fd = -1;
  s_path = path;
  s_vMakeParents(s_path);
  struct stat st;
  if (lstat(path, &st) == 0 && !S_ISFIFO(st.st_mode)) unlink(path);
  if (mkfifo(path, 0600) != 0 && errno != EEXIST) {
    log_me("keypad: cannot create %s: %s", path, strerror(errno));
    return;
  }
  // Reading and writing: the FIFO never reaches end of file while the unit runs.
  s_fd = open(path, O_RDWR | O_CLOEXEC);
  if (s_fd < 0) log_me("keypad: cannot open %s: %s", path, strerror(errno));
}

S32 KEYPAD_DEV_s32KeyCode(const char* name) {
  if (name == nullptr) return -1;
  for (const KEY_NAME& entry : s_names) {
    if (strcmp(entry.pcName, name) == 0) return entry.code;
  }
  return -1;
}

S32 KEYPAD_DEV_s32WindowKeyCode(S32 s32SdlKey) {
  switch (s32SdlKey) {
    case SDLK_p: return KEYPAD_DEV_s32KeyCode("POWER");
    case SDLK_m: return KEYPAD_DEV_s32KeyCode("MENU");
    case SDLK_ESCAPE: return KEYPAD_DEV_s32KeyCode("EXIT");
    case SDLK_v: return KEYPAD_DEV_s32KeyCode("VIEW");
    case SDLK_PLUS:
    case SDLK_EQUALS:  // "+" without shift on a US layout
    case SDLK_KP_PLUS:
    case SDLK_PAGEUP: return KEYPAD_DEV_s32KeyCode("ZOOM_IN");
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
    case SDLK_PAGEDOWN: return KEYPAD_DEV_s32KeyCode("ZOOM_OUT");
    case SDLK_k: return KEYPAD_DEV_s32KeyCode("MARK");
    case SDLK_g: return KEYPAD_DEV_s32KeyCode("GOTO");
    case SDLK_i: return KEYPAD_DEV_s32KeyCode("INFO");
    case SDLK_UP: return KEYPAD_DEV_s32KeyCode("UP");
    case SDLK_DOWN: return KEYPAD_DEV_s32KeyCode("DOWN");
    case SDLK_LEFT: return KEYPAD_DEV_s32KeyCode("LEFT");
    case SDLK_RIGHT: return KEYPAD_DEV_s32KeyCode("RIGHT");
    case SDLK_F1: return KEYPAD_DEV_s32KeyCode("SOFT1");
    case SDLK_F2: return KEYPAD_DEV_s32KeyCode("SOFT2");
    case SDLK_F3: return KEYPAD_DEV_s32KeyCode("SOFT3");
    default: return -1;
  }
}

BOOLEAN KEYPAD_DEV_bSendKey(U16 code, S32 value) {
  struct timeval tv;
  lm_gettime(&tv);
  DD_KEYBOARD_EVENT event = {static_cast<U32>(tv.tv_sec), static_cast<U32>(tv.tv_usec), DD_KEYBOARD_EV_KEY, code,
                             value};
  U8 bytes[DD_KEYBOARD_RECORD_SIZE];
  DD_KEYBOARD_vEncodeRecord(event, bytes);
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_fd < 0) return FALSE;
  ssize_t n;
  do {
    n = write(s_fd, bytes, sizeof bytes);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    log_me("keypad: cannot write a record: %s", n < 0 ? strerror(errno) : "short write");
    return FALSE;
  }
  return TRUE;
}

void KEYPAD_DEV_vWindowKey(S32 s32SdlKey, BOOLEAN bDown, BOOLEAN bRepeat) {
  const S32 code = KEYPAD_DEV_s32WindowKeyCode(s32SdlKey);
  if (code < 0) return;
  KEYPAD_DEV_bSendKey(static_cast<U16>(code), bDown ? (bRepeat ? 2 : 1) : 0);
}

void KEYPAD_DEV_vSetSleep(void (*sleep)(U32 milliseconds)) { s_pfnSleep.store(sleep); }
