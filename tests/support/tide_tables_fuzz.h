// The input of fuzz_tide_tables and its seeds: a ports image with three tide station records
// and three current station records whose kind words, blocks and references come from the
// input, and five sites (two tide stations, two current stations, a port); every public tide
// and current function by code and by name at the input's date, time, span and step.
//
// Layout (little-endian): 0-11 six kind words (tide records 1-3, current records 1-3); 12 flags
// (bit 0 tide record 2 refers to record 3, bit 1 tide record 1 to record 3, bit 2 current record
// 2 to record 3, bit 3 current record 1 to record 3, bit 4 the current records refer to the tide
// record 3 instead, as a stream names its reference port); 13, 14, 15 day, month, two-digit year; 16,
// 17, 18 hour, minute, second; 19-20 hours (S16); 21-24 step (U32); 25-26 local time offset
// (S16, x 4 seconds); 27 magnetic variation (S8, degrees); 28-39 six block lengths; then the
// six blocks in record order (each cut to what is left).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"

constexpr size_t TIDE_TABLES_FUZZ_HEADER = 40;

// Runs one input; every path must end and stay in its buffers.
void TEST_TideTablesFuzzRun(const U8* data, size_t size);
// The seeds: reference and subordinate tide and current stations, a hydraulic current, a
// two-component current, an Admiralty kind.
std::vector<std::vector<U8>> TEST_TideTablesFuzzSeeds(void);
// Admiralty seeds, with their names: standard, seasonal and secondary ports and streams, the
// seasonal fields at counts 0 to 255, blocks cut at every edge of their layouts up to 140 bytes.
std::vector<std::vector<U8>> TEST_TideTablesAdmiraltySeeds(std::vector<std::string>* names);
