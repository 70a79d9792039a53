// A file of the kind named by its first byte (JPEG, JPEG 2000 or TPG) through the image
// toolkit's information and read, with rectangles, depth and method from the next bytes
// (layout in tests/support/image_fuzz.h). No file may stay open.
#include <cstddef>
#include <cstdint>

#include "support/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IMAGE_FUZZ_vRead(data, size);
  return 0;
}
