// Registrations and bytes through the UART task's receive step on channel 2: a free channel
// queues only lines that began with a registered character, and the queue holds exactly what
// a model of the channel keeps (layout of the input: tests/support/nmea_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/nmea_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  NMEA_FUZZ_vUartReceive(data, size);
  return 0;
}
