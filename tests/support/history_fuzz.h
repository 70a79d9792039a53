// The history task's settings on untrusted values (fuzz_sonar_settings): records of 5 bytes,
// an index into HISTORY_FUZZ_Items() (taken modulo its size) and the item's 32-bit value,
// little-endian; each notice goes through the task's settings handling and is followed by one
// column of a synthetic ping for every acquired beam; the first eight notices and the last are
// followed by one frame of a 2D view (in turn the full-screen 2D view, the 2D split pane, the
// dual-beam view and the two corner windows over another view) with the A-scopes, frequency
// labels and temperature graph. The seeds come from
// tools/make_fuzz_seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

// The items the history task subscribes to, in the order the records index them.
const std::vector<const char*>& HISTORY_FUZZ_Items(void);
std::vector<FuzzSeed> HISTORY_FUZZ_SettingsSeeds(void);

// Once per process: the service layer, the data store and the task started (its neighbours the
// real ones), window 0 showing beam 1 over samples 0-481 in 600 rows, and every beam's column
// store full of the synthetic pings, so that every input meets the same history.
void HISTORY_FUZZ_vInit(void);
// One input; FALSE when a bound failed (the fuzz target traps on it).
bool HISTORY_FUZZ_bRun(const uint8_t* data, size_t size);
