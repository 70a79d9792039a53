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
#include "board/util/u_convert.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/task/t_nav.h"
#include "support/nav_tick_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_TICK_FUZZ_vSetUp("fuzz_nav_tick");
  T_NAV_vResetState();
  T_NAV_vInit();
  NAV_TICK_FUZZ_vRun(data, size);
  return 0;
}
