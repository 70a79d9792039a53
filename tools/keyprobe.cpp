// keyprobe [SECONDS]: shows what reaches the key layer. Starts the service layer, the host
// keypad and host control (TOLVIN_SCRIPT, then board/host/ctl) and the key layer with every key
// set up with repeat and acceleration; every 25 ms it scans and fetches the events, printing
// one line per event: milliseconds since start, key, state, count, cursor. Runs for SECONDS
// (default: until "term").
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "board/devices/h_keyboard.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "board/host/keypad_dev.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"

namespace {

const char* const s_keyNames[HKEY_NUM_KEYS] = {"POWER", "MENU", "EXIT", "VIEW", "CURSOR", "ZOOM_IN", "ZOOM_OUT",
                                                 "MARK",  "GOTO", "INFO", "SOFT1", "SOFT2", "SOFT3"};
const char* const s_cursorNames[11] = {"?",          "NORTH",     "NORTH_EAST", "EAST",     "SOUTH_EAST", "SOUTH",
                                       "SOUTH_WEST", "WEST",      "NORTH_WEST", "UP",       "ILLEGAL"};

const char* s_state(KEY_STATE state) {
  return state == KEY_DOWN ? "KEY_DOWN" : (state == KEY_UP ? "KEY_UP" : "?");
}

}  // namespace

int main(int argc, char* argv[]) {
  const long seconds = argc > 1 ? strtol(argv[1], nullptr, 10) : 0;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  HOSTFS_vInit();
  KEYPAD_DEV_vStart();
  H_KEYBOARD_vInit();
  for (U32 key = 0; key < HKEY_NUM_KEYS; ++key) {
    H_KEYBOARD_vSetupKey(static_cast<HKEY_ID>(key), TRUE, TRUE, key == HKEY_CURSOR ? CURSOR_4 : NOT_CURSOR_KEY);
  }
  HOSTCTL_vStart();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  printf("keyprobe: scanning every 25 ms\n");
  const S64 start = lm_gettime(nullptr);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += 25 * 1000000L;
    if (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    const S64 now = lm_gettime(nullptr) - start;
    if (seconds > 0 && now >= seconds * 1000) break;
    if (!H_KEYBOARD_bProcessKeys()) continue;
    HKEY_ID key;
    KEY_STATE state;
    U32 count;
    CURSOR_POSITION cursor;
    while (H_KEYBOARD_bFetchKeyEvent(&key, &state, &count, &cursor)) {
      printf("%6lld %s %s count %u cursor %s\n", static_cast<long long>(now), key < HKEY_NUM_KEYS ? s_keyNames[key] : "?",
             s_state(state), count, cursor <= CURSOR_ILLEGAL ? s_cursorNames[cursor] : "?");
    }
  }
  fflush(stdout);
  _exit(0);
}
