// The input in 1,024-byte blocks to the PC-link receiver, which rebuilds the store from it.
#include <cstddef>
#include <cstdint>

#include "support/nav_exchange_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_EXCHANGE_FUZZ_vPcLink(data, size);
  return 0;
}
