// The input of fuzz_nav_route_update, shared by the fuzz target, its seeds and the test that
// runs the seeds. Byte 0 chooses the run state (even: 3, odd: 6, where nothing reaches flash),
// then a stream of operations, each a byte followed by its arguments (numbers little-endian):
//   0 WAYPOINT(2)                        T_NAV_bWaypointToCurrentRoute; a WAYPOINT below 16
//                                        names the N-th of the fixture's waypoints
//   1 N(1) NEWINDEX(2) REV(1) POINT(2)xN T_NAV_bUpdateCurrentRoute with a route whose count is
//                                        N (the record keeps the first 50 points)
//   2 N(1) NEWINDEX(2) ENTRY(2)x(N+1)    T_NAV_bReLoadCurrentRoute with a fresh array of N+1
//   3 WAYPOINT(2)                        T_NAV_bUpdateCurrentGoToWayPt
//   4 N(1) ROUTE(2) START(2) REV(1) X(4) Y(4) POINT(2)xN
//                                        T_NAV_vTravelRoute (the start point (X, Y))
//   5 ROUTE(2)                           T_NAV_vUnifiedNextRouteWaypoint
//   6                                    T_NAV_bReverseCurrentRoute
//   7                                    T_NAV_vOnArrival without a callback
//   8 X(4) Y(4)                          the boat ("ILON", "ILAT")
// After every operation the current route must keep its invariants: at most 50 entries, while
// navigating 1 <= "INIP" <= count - 1, entries 1 on slots of this unit. An operation whose
// arguments are cut short ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

// The service layer, the data store, the host layer on a temporary board folder named after the
// caller and a store with 16 waypoints and two routes; once per process.
void NAV_ROUTE_FUZZ_vSetUp(const char* pcName);
// The fixture's 16 waypoints and two routes added to the store in use.
void NAV_ROUTE_FUZZ_vPrepareStore(void);
// Runs one input from a fresh navigation; traps when an invariant breaks.
void NAV_ROUTE_FUZZ_vRun(const uint8_t* data, size_t size);
std::vector<FuzzSeed> NAV_ROUTE_FUZZ_Seeds(void);
