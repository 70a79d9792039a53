// The public tide and current functions on arbitrary tide and current stations: kind words,
// blocks and references from the input (tests/support/tide_tables_fuzz.h), every function by
// code and by name at the input's date, time, span and step. Every path must end and stay
// inside its buffers.
#include <cstddef>
#include <cstdint>

#include "support/tide_tables_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TEST_TideTablesFuzzRun(data, size);
  return 0;
}
