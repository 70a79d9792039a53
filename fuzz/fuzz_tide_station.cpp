// The tide predictor on an arbitrary harmonic tide station: kind words, data block and
// reference from the input (tests/support/tide_fuzz.h), loaded and predicted over a day
// (heights and events), then the moon and sun entries at the input's time and place. Every
// path must end and stay inside its buffers.
#include <cstddef>
#include <cstdint>

#include "support/tide_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TEST_TideFuzzRun(data, size);
  return 0;
}
