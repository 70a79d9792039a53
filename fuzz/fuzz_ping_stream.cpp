// Stream pings of a serving unit through the network ping receive task's handler: a group
// address as received, the unit's state flags and the stream body (layout in
// tests/support/sonar_net_fuzz.h). Whatever the body says, it is freed, every descriptor goes
// back exactly once and only beams 0-4 with at most 71,000 samples reach the process task.
#include <cstddef>
#include <cstdint>

#include "support/sonar_net_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SONAR_NET_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 17 + 276 + 72000) return 0;
  SONAR_NET_FUZZ_vStream(data, size);
  return 0;
}
