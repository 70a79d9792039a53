// The anchor link's JSON checker and decoder over any text, with the check that the decoder
// never accepts what the checker refuses (layout in tests/support/brask_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/brask_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BRASK_FUZZ_vRunJson(data, size);
  return 0;
}
