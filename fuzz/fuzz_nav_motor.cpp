// The input is a stream of the trolling motor's commands to the navigation task, reported
// patterns, contour and circle requests and canned library answers (layout in
// tests/support/nav_motor_fuzz.h): nothing may read or write outside a record, every record
// handed over is owned exactly once, and the navigation copy stays within its track.
#include <cstddef>
#include <cstdint>

#include "nav/task/t_nav.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_motor_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NAV_MOTOR_FUZZ_vSetUp("fuzz_nav_motor");
  T_NAV_vResetState();
  T_NAV_vInitTracksWaypointsRoutes();
  NAV_MOTOR_FUZZ_vRun(data, size);
  return 0;
}
