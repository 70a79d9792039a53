// The anchor link's received bytes: completion, parse and dispatch against waiting requests with
// recording callbacks, then the parsed record composed into a small buffer
// (tests/support/brask_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/brask_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BRASK_FUZZ_vRunMessage(data, size);
  return 0;
}
