// The 360 sweep on untrusted pings, 360 items and frames: every sector index stays inside the
// turn, the buffers' guards stay intact and the descriptor inside what a row holds.
#include <cstddef>
#include <cstdint>

#include "core/service/options.h"
#include "support/sonar_sweep_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  SONAR_SWEEP_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SONAR_SWEEP_FUZZ_bRun(data, size)) __builtin_trap();
  return 0;
}
