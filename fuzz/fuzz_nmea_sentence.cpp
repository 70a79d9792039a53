// The sentence parser over arbitrary texts on each port kind, in run states 3, 4, 9 and 11,
// with and without AIS tracking and checksum (layout of the input: tests/support/nmea_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/nmea_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 202) return 0;
  NMEA_FUZZ_vSentence(data, size);
  return 0;
}
