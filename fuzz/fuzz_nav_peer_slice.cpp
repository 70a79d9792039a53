// Operation, start, count and records into a peer's slice, and a fetch of a range.
#include <cstddef>
#include <cstdint>

#include "support/nav_exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_EXCHANGE_FUZZ_vPeerSlice(data, size);
  return 0;
}
