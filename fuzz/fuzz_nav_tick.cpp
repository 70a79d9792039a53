// The input is a stream of item writes and ticks in the run states 3, 4, 6 and 11 (layout in
// tests/support/nav_tick_fuzz.h): the navigation tick, the simulator and the recording must
// keep the track ring in range whatever the items hold (NaN, infinities, extremes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/u_convert.h"
#include "core/fs_utils.h"
#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/l_mem.h"
#include "core/l_mutex.h"
#include "core/l_queue.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "nav/t_nav.h"
#include "support/nav_tick_fuzz.h"

namespace {
BOOLEAN s_bNoAddress(void) { return FALSE; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool setUp = false;
  if (!setUp) {
    setUp = true;
    char board[] = "/tmp/fuzz_nav_tick_XXXXXX";
    if (mkdtemp(board) == nullptr) std::abort();
    setenv("TOLVIN_BOARD", board, 1);
    static std::string s_board = board;
    std::atexit([] { std::filesystem::remove_all(s_board); });
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    HOSTFS_vInit();
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
    T_NAV_SEAMS seams = {};
    seams.T_ETHERNET_bIsAddressReady = s_bNoAddress;
    T_NAV_vSetSeams(&seams);
  }
  T_NAV_vResetState();
  T_NAV_vInit();
  NAV_TICK_FUZZ_vRun(data, size);
  return 0;
}
