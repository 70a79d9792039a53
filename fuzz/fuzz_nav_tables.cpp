// The input fills the slot banks, routes, recorded tracks and the current track (layout in
// tests/support/nav_tables_fuzz.h): both rescans, every sort, the searches, the closest points
// and a back-track must stay inside the tables and give answers in range for any bytes.
#include <cstddef>
#include <cstdint>

#include "support/nav_tables_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_TABLES_FUZZ_vSetUp("fuzz_nav_tables");
  NAV_TABLES_FUZZ_vRun(data, size);
  return 0;
}
