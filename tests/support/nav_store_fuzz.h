// A navigation store image at the front of a fuzz input, shared by the data manager's targets:
// route and track counts taken from two bytes the target chooses (each modulo 51 and cut to what
// the input holds), that many 128-byte route records and 60-byte track headers, a little-endian
// 16-bit slot count and that many 28-byte waypoint slots (at most the bank's).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.h"
#include "nav/nav_seams.h"

struct NAV_FUZZ_STORE {
  U32 u32Routes = 0;
  const U8* pRoutes = nullptr;
  U32 u32Tracks = 0;
  const U8* pTracks = nullptr;
  size_t nSlots = 0;
  const U8* pSlots = nullptr;
};

// Splits the image that starts at `at`; returns the offset after it, or 0 when the input ends
// before the slot count or gives no slot.
size_t TEST_NavFuzzSplitStore(const uint8_t* data, size_t size, size_t at, U8 u8RouteCount, U8 u8TrackCount,
                              NAV_FUZZ_STORE* pStore);

// Loads the image under the store's lock: every waypoint slot from the given slots in turn, the
// routes and track headers given, the rest empty; then hashes the waypoints and builds the groups.
void TEST_NavFuzzLoadStore(const NAV_FUZZ_STORE& store);

// Once per process: a board folder of its own under /tmp (named after the target, removed at
// exit) as TOLVIN_BOARD, the services, the data store and the unit conversions, point of sale
// ("CCST" 6: nothing is written to or deleted from flash) and an empty navigation store.
void TEST_NavFuzzStartStore(const char* pcTarget);

// The navigation area's neighbours quiet for the data manager's targets: signals, keys, view
// layers, the menus and the chart popup do nothing; the motor is neither connected nor navigating
// nor recording and takes no command; a question is never answered (a target that answers sets
// its own); a pause (the busy notice's second) returns at once. Fills those members of *pSeams; a target sets what it needs otherwise after it.
void TEST_NavFuzzQuietNeighbours(NAV_SEAMS* pSeams);
