// The chart portrayal on arbitrary bytes: a control header (tests/support/chart_portrayal_input.h)
// chooses power, rotation, detail, night, old eyes, INT, safety, units and the group and layer
// lists of plt_SetLayerOnOff mode 3; the rest is served as chart id 0 and every layer of every
// map (at most 8) is rendered into a 256 x 192 bitmap centred on the map. Read escapes are
// caught; every walk must end by itself.
#include <cstddef>
#include <cstdint>

#include "support/chart_memory.h"
#include "support/chart_portrayal_input.h"
#include "support/chart_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = (TEST_CHART_vInstall(), TEST_RENDER_vSetupEngine(), true);
  (void)s_bReady;
  TEST_RunPortrayalInput(data, size);
  return 0;
}
