// The chart-object sentences on arbitrary bytes served as chart id 0: every feature of every
// layer through the object list's loader, every description composed in the five languages
// with the attribute-by-attribute lines of its entries (tests/support/xp_describe_walk). A broken bound (a list or description past 100 entries, a
// sentence not terminated inside its 1024 bytes or written past them) stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/chart_memory.h"
#include "support/xp_describe_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bInstalled = (TEST_CHART_vInstall(), true);
  (void)s_bInstalled;
  const TEST_XpDescribeWalk w = TEST_XpDescribeBytes(data, size);
  if (!w.fault.empty()) {
    fprintf(stderr, "fuzz_xp_describe: %s\n", w.fault.c_str());
    abort();
  }
  return 0;
}
