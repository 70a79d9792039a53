// Arbitrary bytes through the PC Connect receiver and every command handler, with the NVRAM
// task, XMODEM, the navigation stream and the exits as doubles (layout of the input:
// tests/support/instrument_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  PCC_FUZZ_vReceive(data, size);
  return 0;
}
