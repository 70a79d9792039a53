// The trolling motor's route updates with arbitrary routes, arrays, counts and indexes (layout
// in tests/support/nav_route_fuzz.h): the current route must stay within its 50 entries, its
// leg within the route and its points on this unit's slots.
#include <cstddef>
#include <cstdint>

#include "support/nav_route_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_ROUTE_FUZZ_vSetUp("fuzz_nav_route_update");
  NAV_ROUTE_FUZZ_vRun(data, size);
  return 0;
}
