// The input of fuzz_nav_motor, shared by the fuzz target, its seeds and the tests that run the
// seeds: a stream of operations, each a byte (taken modulo 8) followed by its arguments; all
// numbers little-endian.
//   0 CMD SUB                     a command without a data block (group CMD % 5, sub-command
//                                 SUB % 14 - 1)
//   1 SUB BTOSTART CLOSEST(2) TYPE COUNT(4) ORIGIN(8) N POINTS(8 x N)
//                                 a recorded-track command (SUB % 8) with a ROVL_NAV_START_MSG
//                                 and a ROVELO of COUNT (as given) holding N points; SUB 1
//                                 hands over no record, SUB 3 to 5 take a POINT (the first)
//   2 SUB COUNT(4) N POINTS(8 x N) a contour notification (7 + SUB % 4) with a ROVELO
//   3 DIR(4) START(4) PASSED(4) RADIUS(8, double) CX(4) CY(4)   a reported circle pattern
//   4 KIND OPTION TARGET(4)       selection kind KIND % 4, the motor's target index TARGET, then
//                                 the contour command OPTION % 7 (1 start 1, 2 start 2, 3
//                                 extend, 4 reverse, 5 offset build, 6 end, 0 motor's end)
//   5 ITEM VALUE(4)               item ILAT, ILON, IHDG, SPCR, IPMD or IDTM (ITEM % 6)
//   6 X(4) Y(4)                   a circle planned at (X, Y) with the radius "SPCR"
//   7 N DEPTHS(N) SECTION(1)      the canned library answers: lake-chart depths (tenths of a foot)
//                                 and a live-chart section of N % 121 points
// An operation whose arguments are cut short ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

// The service layer, the data store, the host layer on a temporary board and the motor doubles;
// once per process.
void NAV_MOTOR_FUZZ_vSetUp(const char* pcName);
// Runs one input from a fresh navigation state; traps when the navigation copy or the contour
// track leaves its bounds. The held record is released at the end (ASan checks ownership).
void NAV_MOTOR_FUZZ_vRun(const uint8_t* data, size_t size, bool bRelease = true);
std::vector<FuzzSeed> NAV_MOTOR_FUZZ_Seeds(void);
