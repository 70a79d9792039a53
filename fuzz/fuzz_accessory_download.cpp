// A code download into an accessory driven by replies taken from the input (layout in
// tests/support/accessory_fuzz.h): every frame stays within its buffer and every block is freed.
#include <cstddef>
#include <cstdint>

#include "support/accessory_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ACC_FUZZ_vRun(data, size);
  return 0;
}
