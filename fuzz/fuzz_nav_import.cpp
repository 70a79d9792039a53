// A card folder (DATA.YWR, a ".YT" and DATA.YIT cut from the input by length prefixes)
// imported and merged into a small store; the unit's tree stays sound.
#include <cstddef>
#include <cstdint>

#include "support/nav_exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_EXCHANGE_FUZZ_vImport(data, size);
  return 0;
}
