// A TPG file through open, information, the metadata section, a tile and a region decode
// with the region and reduction taken from the input (layout in tests/support/image_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IMAGE_FUZZ_vTpg(data, size);
  return 0;
}
