// A terrain dataset (info file, tile file, texture link file) opened, every tile, stage and block
// loaded, both trees walked and every link read (input layout in tests/support/terrain_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/terrain_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TERRAIN_FUZZ_vFiles(data, size);
  return 0;
}
