// The imaging zoom insets on untrusted input (fuzz_sonar_zoom_inset). Layout, little-endian,
// read as zeros past the end:
//   view selector u8 (into SONAR_ZOOM_INSET_FUZZ_Views()), pane u8 (1 full, 2 left, 3 right),
//   pane rectangle: left, top, right, bottom as S16, cursor x and y as S16,
//   "ISIZ", "IDIZ", "ICAC" u8 each, the split share u32 (into "SZD3", "SZC1" and "SZD2"),
//   side selections "SSWV", "SSWU", "SSWL" u8 each, flags u8 (bit 0 data boxes on, bit 1 a box
//   shown, bit 2 "SIRO"), "YST2" and "YST3" u8 (the
//   down-looking beam routing follows them),
//   per window (nine) upper and lower sample u32,
//   per column store of beams 1-4: a column count u8 (at most 16), then per column its sample
//   factor u8, samples in store u16, smoothed depth u16 and the value of its samples u8.
// Both updates and both draws run into a 1024 x 600 bitmap with guard words on both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

const std::vector<int>& SONAR_ZOOM_INSET_FUZZ_Views(void);
std::vector<FuzzSeed> SONAR_ZOOM_INSET_FUZZ_Seeds(void);
// Once per process: the service layer, the data store, the rings and column stores.
void SONAR_ZOOM_INSET_FUZZ_vInit(void);
// One input; FALSE when a guard word of the bitmap changed or an inset left its buffer.
bool SONAR_ZOOM_INSET_FUZZ_bRun(const uint8_t* data, size_t size);
