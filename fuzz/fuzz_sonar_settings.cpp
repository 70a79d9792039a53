// The sonar history's settings on untrusted values: a series of change notices of the items the
// history task subscribes to (any 32-bit value, as settings files, PC Connect and peers deliver
// them), each followed by a column of every acquired beam. Every value used as an index, count
// or bound stays inside its limit, and the rings' columns stay inside their bitmaps.
#include <cstddef>
#include <cstdint>

#include "core/service/options.h"
#include "support/history_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  HISTORY_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!HISTORY_FUZZ_bRun(data, size)) __builtin_trap();
  return 0;
}
