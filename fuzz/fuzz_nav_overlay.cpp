// The navigation overlay's line work on untrusted records (layout in
// tests/support/nav_overlay_fuzz.h): a saved track, up to four recorded tracks with any count,
// style, colour and name, a poly-line, the boat and the move/copy arrow on a test bitmap of any
// size; every write must stay inside the bitmap and every count in range.
#include <cstddef>
#include <cstdint>

#include "support/nav_overlay_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_OVERLAY_FUZZ_vSetUp();
  NAV_OVERLAY_FUZZ_vRun(data, size);
  return 0;
}
