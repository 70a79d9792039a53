// The chart information window on arbitrary lines: labels, values and indents added in an
// 8-bit and a 16-bit language, the shown-text question, scrolling keys and one draw; and the
// port-services guide's lines composed from arbitrary attribute values (input layout in
// tests/support/chart_info_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "support/chart_info_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHART_INFO_FUZZ_vRun(data, size);
  return 0;
}
