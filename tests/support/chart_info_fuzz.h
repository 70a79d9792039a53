// The chart information window's fuzz input and its seeds. The first byte chooses the mode:
// even, window lines; odd, guide lines from attribute values.
//
// Window lines: byte 1 bit 0 chooses a 16-bit language, bit 1 the vector base map as chart
// source (the vector window: a labelled record adds a position entry, every value a text); then
// records of
//   flags (bit 0 a label, bit 1 hand the text over), indent, label length, label bytes, value
//   length, value bytes
// added until the input ends; then one shown-text question with the last value, the keys of
// the remaining record count (north, south, east, INFO) and one draw into a 1024 x 600 bitmap.
// Guide lines: per row of the guide's 13 rows: result (0 success, 1 a condition, 2 an error),
// type, length, bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/fuzz_seeds.h"

// Brings up what the window needs (once) and runs one input; the window is closed afterwards.
void CHART_INFO_FUZZ_vRun(const uint8_t* data, size_t size);
std::vector<FuzzSeed> CHART_INFO_FUZZ_Seeds(void);
