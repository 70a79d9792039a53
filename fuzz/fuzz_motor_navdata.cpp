// The trolling motor's navigation data: one of the waypoint, track, route, mode and query rows
// of the motor's handler table with a token and a link state chosen by the input, its body read
// into a store on a fresh board folder (layout in tests/support/vectro_navdata_fuzz.h). Nothing
// may read or write outside a body or a record, and the store's counts and route slots stay
// within their tables.
#include <cstddef>
#include <cstdint>

#include "support/vectro_navdata_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VECTRO_NAVDATA_FUZZ_vSetUp();
  VECTRO_NAVDATA_FUZZ_vRun(data, size);
  return 0;
}
