// The live chart's depth and bottom-type blits over a raster region, palette, rotation, clip,
// frame, centre, scale and transparency of the input's choosing (support/nav_smx_blit_fuzz).
#include <cstddef>
#include <cstdint>

#include "support/nav_smx_blit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_SMX_BLIT_FUZZ_vRun(data, size);
  return 0;
}
