// A terrain dataset opened through the library interface under a camera, a screen error, a
// vertex budget and query points taken from the input: every tile meshed in every form within
// its budget, heights asked and a profile walked (input layout in tests/support/terrain_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/terrain_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TERRAIN_FUZZ_nQueries(data, size);
  return 0;
}
