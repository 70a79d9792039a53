// The AIS intake over a sequence of sentences split at line ends, with removals and changing
// receive times; the pool's rules are checked after each call (support/ais_fuzz).
#include <cstddef>
#include <cstdint>

#include "support/ais_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AIS_FUZZ_vRun(data, size);
  return 0;
}
