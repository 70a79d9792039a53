// The navigation overlay's line work on untrusted records (fuzz_nav_overlay and its seeds).
//
// The recorded tracks' names go through the name drawer (12 bytes, maybe without their end).
//
// Input: 16 control bytes (scale, rotation low and high, centre x and y little-endian, pane
// width and height in 4-pixel steps, flags: bit 0 cursor, bits 1-2 palette 1-4, bit 3 the track
// drawn as the current one; style of the saved track; speed in tenths of m/s; course low and high),
// one byte of recorded tracks (0 to 4), each a 3,072-byte record, one byte of item flags (bit 0:
// an item block follows and the whole chart overlay, the perspective overlay and its compass are
// drawn over it; bit 1 decluttering, bit 2 proximity flags, bit 3 no AIS course lines), the item
// block (a count of waypoint slots, at most 32, each a 2-byte index of any bank and a 28-byte
// record; two 128-byte routes, the first also the route being navigated; a count of AIS vessels,
// at most 150, each 61 bytes of numbers, type, call sign, validity bits, alarm and time), then
// the bytes of one saved track record (zeros after a shorter input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t NAV_OVERLAY_FUZZ_CONTROL = 17;

void NAV_OVERLAY_FUZZ_vSetUp(void);
// One pass: the track, the recorded tracks and the boat drawn on a test bitmap; traps when a
// count or flag leaves its range.
void NAV_OVERLAY_FUZZ_vRun(const uint8_t* data, size_t size);
// Tracks with gaps, breadcrumbs, date-line crossings; recorded tracks of 0, 1, 352 and 353 points.
std::vector<FuzzSeed> NAV_OVERLAY_FUZZ_Seeds(void);
