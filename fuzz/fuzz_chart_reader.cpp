// The chart reader on arbitrary bytes served as chart id 0: the map directory (capacity 8),
// languages and text index, blue pages, and every layer, feature, vector and relation of every
// map, with the view and tests chosen by the first byte (tests/support/chart_walk). Reads past
// the end escape and are caught; every walk must end by itself.
#include <cstddef>
#include <cstdint>

#include "support/chart_memory.h"
#include "support/chart_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bInstalled = (TEST_CHART_vInstall(), true);
  (void)s_bInstalled;
  TEST_ChartWalkBytes(data, size);
  return 0;
}
