// The input of fuzz_nav_tick, shared by the fuzz target, its seeds and the test that runs the
// seeds: a stream of operations, each a byte followed by its arguments.
//   0 ITEM VALUE(4, little-endian) VALID  write item ITEM (of NAV_TICK_FUZZ_Items) with the 32
//                                         bits of VALUE at priority 2; VALID 0 makes it invalid
//   1 STATE                                one tick in run state 3, 4, 6 or 11 (STATE % 4)
//   2 COUNT WAYPOINT(2)...                 the current route: COUNT points (any count up to 255
//                                         is given; the record keeps what fits)
//   3                                      the simulator's start (the first 64 of an input)
//   4                                      the current track becomes a full ring
// An operation whose arguments are cut short ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

const std::vector<const char*>& NAV_TICK_FUZZ_Items(void);
// The service layer, the data store and the host layer on a temporary board folder (removed at
// exit) named after the caller, with the navigation task's neighbours seeing no network; once
// per process.
void NAV_TICK_FUZZ_vSetUp(const char* pcName);
// Runs one input on the store and task set up by the caller; traps when the track ring leaves
// its range.
void NAV_TICK_FUZZ_vRun(const uint8_t* data, size_t size);
std::vector<FuzzSeed> NAV_TICK_FUZZ_Seeds(void);
