// The framer of the serial NMEA ports over arbitrary bytes in run states 3, 4 and 6; the
// parser is replaced by a recorder that checks every sentence it gets is terminated within the
// 150-byte buffer (layout of the input: tests/support/nmea_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/nmea_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  NMEA_FUZZ_vReceive(data, size);
  return 0;
}
