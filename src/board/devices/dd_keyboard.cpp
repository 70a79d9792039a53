// The keypad driver.
#include "board/devices/dd_keyboard.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"
#include "core/service/options.h"

const U16 dev_key_codes[DKEY_NUM_KEYS] = {46, 50, 30, 28, 106, 103, 36, 18, 24, 105, 108, 23, 49, 48, 33, 37};
const char devname[] = "/dev/input/event6";

namespace {

// One byte per key; the key thread writes, the scanning thread reads.
std::atomic<BOOLEAN> s_state[DKEY_NUM_KEYS];
// Presses per key counted by the key thread, and what the scans made of them: a press and its
// release that both fall between two scans still show as one scan down and the next one up, so
// that no press is lost however short it was or however late a scan came.
std::atomic<U32> s_u32Presses[DKEY_NUM_KEYS];
// When the key thread took each key's last press and last release (service clock ms): a key
// is timed where it is taken, not where a loaded task gets round to it.
std::atomic<U32> s_u32PressMs[DKEY_NUM_KEYS];
std::atomic<U32> s_u32ReleaseMs[DKEY_NUM_KEYS];
std::mutex s_scanMutex;
U32 s_u32PressesShown[DKEY_NUM_KEYS];
BOOLEAN s_bShownDown[DKEY_NUM_KEYS];
std::mutex s_initMutex;
pthread_t hw_thread{};
bool s_bThreadStarted = false;
std::atomic<BOOLEAN> s_bReading{FALSE};
std::atomic<U32> s_u32Scans{0};
std::atomic<U32> s_u32ScansAtRecord{0};
std::atomic<void (*)(void)> s_pfnEdge{nullptr};

// The fake key: its state and the next toggle time; the press and release lengths.
std::atomic<S32> fk_currstate{0};
std::atomic<S64> fk_lasttime{200};
constexpr S64 fk_timeouts[2] = {250, 100};  // after a release, after a press

constexpr int KEY_THREAD_PRIORITY = 98;

void s_vClearFlags(void) {
  for (auto& flag : s_state) flag.store(FALSE, std::memory_order_relaxed);
  for (auto& ms : s_u32PressMs) ms.store(0);
  for (auto& ms : s_u32ReleaseMs) ms.store(0);
  std::lock_guard<std::mutex> lock(s_scanMutex);
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
    s_u32PressesShown[i] = s_u32Presses[i].load();
    s_bShownDown[i] = FALSE;
  }
}

// What a scan sees of one key: a press not shown yet is down for one scan (after an up scan
// when the previous press is still shown), otherwise the key as it is now.
BOOLEAN s_bScanKey(U32 i) {
  const U32 presses = s_u32Presses[i].load();
  BOOLEAN shown = s_state[i].load(std::memory_order_acquire);
  if (presses != s_u32PressesShown[i]) {
    if (!s_bShownDown[i]) {
      s_u32PressesShown[i]++;
      shown = TRUE;
    } else {
      shown = FALSE;
    }
  }
  s_bShownDown[i] = shown;
  return shown;
}

U32 s_u32Le(const U8* p, int bytes) {
  U32 value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

void s_vPutLe(U8* p, U32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<U8>(value >> (8 * i));
}

void s_vApplyFakeKey(void) {
  const S32 key = opt_fakekey;
  if (key < 0 || key >= static_cast<S32>(DKEY_NUM_KEYS)) return;
  const S64 now = lm_gettime(nullptr);
  if (now <= fk_lasttime.load()) return;
  const S32 next = fk_currstate.load() != 0 ? 0 : 1;
  fk_currstate.store(next);
  (next != 0 ? s_u32PressMs : s_u32ReleaseMs)[key].store(static_cast<U32>(now));
  s_state[key].store(static_cast<BOOLEAN>(next), std::memory_order_release);
  fk_lasttime.store(now + fk_timeouts[next]);
}

}  // namespace

void DD_KEYBOARD_vDecodeRecord(const U8 (&bytes)[DD_KEYBOARD_RECORD_SIZE], DD_KEYBOARD_EVENT* pEvent) {
  pEvent->u32Seconds = s_u32Le(&bytes[0], 4);
  pEvent->u32Micros = s_u32Le(&bytes[4], 4);
  pEvent->type = static_cast<U16>(s_u32Le(&bytes[8], 2));
  pEvent->code = static_cast<U16>(s_u32Le(&bytes[10], 2));
  pEvent->value = static_cast<S32>(s_u32Le(&bytes[12], 4));
}

void DD_KEYBOARD_vEncodeRecord(const DD_KEYBOARD_EVENT& event, U8 (&bytes)[DD_KEYBOARD_RECORD_SIZE]) {
  s_vPutLe(&bytes[0], event.u32Seconds, 4);
  s_vPutLe(&bytes[4], event.u32Micros, 4);
  s_vPutLe(&bytes[8], event.type, 2);
  s_vPutLe(&bytes[10], event.code, 2);
  s_vPutLe(&bytes[12], static_cast<U32>(event.value), 4);
}

void DD_KEYBOARD_vApplyEvent(const DD_KEYBOARD_EVENT& event) {
  if (event.type != DD_KEYBOARD_EV_KEY) return;
  if (event.value != DD_KEYBOARD_RELEASED && event.value != DD_KEYBOARD_PRESSED) return;
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
    if (dev_key_codes[i] == event.code) {
      // The stamp and the count go first: a scan that sees the flag also sees the press and
      // when it was taken.
      const U32 now = static_cast<U32>(lm_gettime(nullptr));
      if (event.value == DD_KEYBOARD_PRESSED) {
        if (!s_state[i].load(std::memory_order_relaxed)) {
          s_u32PressMs[i].store(now);
          s_u32Presses[i].fetch_add(1);
        }
      } else {
        s_u32ReleaseMs[i].store(now);
      }
      s_state[i].store(static_cast<BOOLEAN>(event.value), std::memory_order_release);
      s_u32ScansAtRecord.store(s_u32Scans.load());
      // After the flag: whoever the hook wakes scans after the change.
      if (void (*edge)(void) = s_pfnEdge.load()) edge();
      return;
    }
  }
}

U32 DD_KEYBOARD_u32ReadRecords(int fd) {
  U8 record[DD_KEYBOARD_RECORD_SIZE];
  size_t filled = 0;
  U32 u32Records = 0;
  for (;;) {
    const ssize_t n = read(fd, record + filled, sizeof record - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return u32Records;
    filled += static_cast<size_t>(n);
    if (filled < sizeof record) continue;
    filled = 0;
    DD_KEYBOARD_EVENT event;
    DD_KEYBOARD_vDecodeRecord(record, &event);
    DD_KEYBOARD_vApplyEvent(event);
    ++u32Records;
  }
}

void* DD_KEYBOARD_vThread(void*) {
  struct sched_param param = {};
  param.sched_priority = KEY_THREAD_PRIORITY;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) LOG_vRealtimeRefused("key thread");
  pthread_detach(pthread_self());
  show_linux_priority("key thread");
  // Descriptor 0 is a good descriptor: a unit started without standard input gets it here.
  const int fd = HOSTFS_open(devname, O_RDONLY);
  if (fd == -1) {
    s_vClearFlags();
    return nullptr;
  }
  s_bReading.store(TRUE);
  DD_KEYBOARD_u32ReadRecords(fd);
  s_bReading.store(FALSE);
  HOSTFS_close(fd);
  return nullptr;
}

void DD_KEYBOARD_vInit(void) {
  std::lock_guard<std::mutex> lock(s_initMutex);
  if (s_bThreadStarted) return;
  s_vClearFlags();
  hw_thread = L_UTILS_threadCreateSimpleThread("keyboard", DD_KEYBOARD_vThread, nullptr);
  s_bThreadStarted = true;
}

void DD_KEYBOARD_vGetState(BOOLEAN* pbList, U32* pu32EdgeMs) {
  s_vApplyFakeKey();
  {
    std::lock_guard<std::mutex> lock(s_scanMutex);
    for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
      pbList[i] = s_bScanKey(i);
      if (pu32EdgeMs != nullptr) pu32EdgeMs[i] = (pbList[i] ? s_u32PressMs : s_u32ReleaseMs)[i].load();
    }
  }
  s_u32Scans.fetch_add(1);
}

U32 DD_KEYBOARD_u32Scans(void) { return s_u32Scans.load(); }

U32 DD_KEYBOARD_u32ScansAtLastRecord(void) { return s_u32ScansAtRecord.load(); }

void DD_KEYBOARD_vPhasedScan(void) {}

void DD_KEYBOARD_vSetEdgeHook(void (*pfnEdge)(void)) { s_pfnEdge.store(pfnEdge); }

BOOLEAN DD_KEYBOARD_bScansNeeded(void) {
  return opt_fakekey >= 0 && opt_fakekey < static_cast<S32>(DKEY_NUM_KEYS) ? TRUE : FALSE;
}

BOOLEAN DD_KEYBOARD_bThreadReading(void) { return s_bReading.load(); }

BOOLEAN DD_KEYBOARD_bThreadStarted(void) {
  std::lock_guard<std::mutex> lock(s_initMutex);
  return s_bThreadStarted ? TRUE : FALSE;
}

BOOLEAN DD_KEYBOARD_bFlag(DKEY_ID key) {
  return key < DKEY_NUM_KEYS ? s_state[key].load(std::memory_order_acquire) : FALSE;
}

void DD_KEYBOARD_vSetFlag(DKEY_ID key, BOOLEAN bPressed) {
  if (key < DKEY_NUM_KEYS) s_state[key].store(bPressed ? TRUE : FALSE, std::memory_order_relaxed);
}

void DD_KEYBOARD_vResetFlags(void) {
  s_vClearFlags();
  fk_currstate.store(0);
  fk_lasttime.store(200);
}
