// The ports-and-services reader on arbitrary ports data: the bytes are the ports image, stored
// in a chart behind a valid blue-pages record and served from memory; the directory is read, a
// language set (the first byte's code, else 1), then every query runs over every site code
// from 0 to the site count + 1 (tests/support/ports_walk). Reads past the chart's end escape and
// are caught; every query must end by itself without touching memory outside its buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ports/bp.h"
#include "support/chart_memory.h"
#include "support/ports_walk.h"
#include "support/ports_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bInstalled = (TEST_CHART_vInstall(), true);
  (void)s_bInstalled;
  U32 at = 0;
  TEST_CHART_vSetChart(0, TEST_PortsChart(std::vector<U8>(data, data + size), &at));
  static BPTABLE table;
  try {
    bp_ResetBPTable(&table);
    table.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
    bp_SetBluePagesStatus(&table, 2, at);
    bp_ReadBPTableAddr(&table, 0);
    if (bp_SetLanguage(&table, size > 0 ? data[0] : 1) != BP_SUCCESS) bp_SetLanguage(&table, 1);
    TEST_PortsExercise(&table);
  } catch (const CH2_READ_ESCAPE&) {
  }
  return 0;
}
