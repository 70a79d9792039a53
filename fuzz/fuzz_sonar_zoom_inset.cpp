// The imaging zoom insets on untrusted column stores and settings: sample factors, counts and
// depths of the side and down-looking stores, the view and pane, the cursor, the zoom items,
// the split share and the side selections. Both inset updates and both draws run into a
// full-screen bitmap: no write leaves the bitmap and no inset outgrows its buffer.
#include <cstddef>
#include <cstdint>

#include "core/service/options.h"
#include "support/sonar_zoom_inset_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  SONAR_ZOOM_INSET_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SONAR_ZOOM_INSET_FUZZ_bRun(data, size)) __builtin_trap();
  return 0;
}
