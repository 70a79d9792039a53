// Decoded bodies and sender addresses into the NMEA task's five and the temperature task's
// three network handlers, with sends, registrations and lost peers between them (layout of
// the input: tests/support/instrument_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/instrument_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  INSTRUMENT_NET_FUZZ_vInput(data, size);
  return 0;
}
