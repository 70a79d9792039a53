// A header and record through the reader of card records, the byte-order conversions and the
// conversion of older versions.
#include <cstddef>
#include <cstdint>

#include "support/nav_exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_EXCHANGE_FUZZ_vItem(data, size);
  return 0;
}
