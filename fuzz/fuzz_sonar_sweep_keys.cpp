// The 360 pane's keys on untrusted key sequences, 360 item notices and sector updates: the
// sweep setting, sectors, starts, ranges, motor calls and zoom stay in their bounds; a frame of
// view 24 and of each enhance dialog ends every input.
#include <cstddef>
#include <cstdint>

#include "core/service/options.h"
#include "support/sweep_keys_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  SWEEP_KEYS_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SWEEP_KEYS_FUZZ_bRun(data, size)) __builtin_trap();
  return 0;
}
