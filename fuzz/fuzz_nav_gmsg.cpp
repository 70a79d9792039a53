// The waypoint-sharing handlers on bodies and senders of any unit (layout in
// tests/support/nav_share_fuzz.h): registrations, slices and status replies keep the peer
// banks whole and leave the own table alone.
#include <cstddef>
#include <cstdint>

#include "support/nav_share_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 90000) return 0;
  NAV_SHARE_FUZZ_vRun(data, size);
  return 0;
}
