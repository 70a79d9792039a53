// The sonar cursor on untrusted column stores and settings: a store of up to 16 columns (every
// field from the input), a view and pane, the side selections and layout settings, then cursor,
// zoom, INFO and EXIT keys with any counts and directions. The cursor stays in its pane, every
// index stays inside the pane and the 1044-column ring, and the published values are finite.
#include <cstddef>
#include <cstdint>

#include "core/service/options.h"
#include "support/sonar_cursor_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  SONAR_CURSOR_FUZZ_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SONAR_CURSOR_FUZZ_bRun(data, size)) __builtin_trap();
  return 0;
}
