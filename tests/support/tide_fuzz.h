// The input of fuzz_tide_station and its seeds: a ports image with one tide station (harmonic, or
// Admiralty by its kind) whose kind, data block and reference come from the input, loaded and
// predicted over a day, then the moon and sun entries at the input's time and place.
//
// Layout (little-endian): 0-1 station kind word; 2 flags (bit 0: the station refers to the
// second record); 3-4 the second record's kind word; 5-8 prediction start (seconds since 2000);
// 9-10 latitude and 11-12 longitude (S16, 1/360 degree); 13-16 a time (S32, seconds since
// 1970); 17, 18, 19 day, month, two-digit year; 20-21 zone offset (S16, x 4 seconds); 22-23 the
// station block's length N; then N bytes of the station's block, the rest the second record's.
#pragma once

#include <cstddef>
#include <vector>

#include "base/types.h"

constexpr size_t TIDE_FUZZ_HEADER = 24;

// Runs one input; every path must end and stay in its buffers.
void TEST_TideFuzzRun(const U8* data, size_t size);
// The seeds: the demonstration gauge, Admiralty standard, seasonal and secondary ports, a
// secondary station on a feet reference, a long block.
std::vector<std::vector<U8>> TEST_TideFuzzSeeds(void);
