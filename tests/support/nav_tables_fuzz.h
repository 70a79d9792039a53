// The input of fuzz_nav_tables, shared by the fuzz target, its seeds and the test that runs the
// seeds. A 24-byte control block, then records, each little-endian as on flash:
//   0      flags: 1 peers, 2 temporary waypoints, 4 motor connected, 8 start and end entries
//   1, 2   "SNCS" and "SNCL" (signed bytes)
//   3, 4   a direction in degrees (U16)
//   5-12   a position x, y (S32)
//   13-16  width, length (S16 each)
//   17     route count R (mod 51), 18 recorded-track count V (mod 51)
//   19     current-track point count C, 20 spacing of the back-track in metres, 21-23 unused
// then R routes of 128 bytes, V recorded tracks of 3,072 bytes, C points (x, y), and slots of
// 28 bytes filling banks 0 to 3 from slot 0 on, as far as the input goes. What is cut short is
// left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t NAV_TABLES_FUZZ_CONTROL = 24;

// The service layer, the data store and the host layer on a temporary board folder (removed at
// exit) named after the caller, in point of sale (nothing reaches the flash), and the store's
// start-up load; once per process.
void NAV_TABLES_FUZZ_vSetUp(const char* pcName);
// Fills the tables from the input and runs both rescans, every sort, the searches, the
// closest-point operations and a back-track; traps when an answer leaves its range. The store's
// seams are its own while it runs and restored afterwards.
void NAV_TABLES_FUZZ_vRun(const uint8_t* data, size_t size);
std::vector<FuzzSeed> NAV_TABLES_FUZZ_Seeds(void);
