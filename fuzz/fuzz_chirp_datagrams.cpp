// CHIRP scanner and adaptor datagrams through the readers of their codes (layout of the input:
// tests/support/radar_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/radar_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  RADAR_FUZZ_nChirpDatagrams(data, size);
  return 0;
}
