// The sonar cursor on untrusted input (fuzz_sonar_cursor). Layout, little-endian:
//   view selector u8 (into SONAR_CURSOR_FUZZ_Views()), pane u8 (1 full, 2 left, 3 right),
//   pane rectangle: left, top, right, bottom as S16,
//   per window (nine): its beam u8 (255 none; others taken modulo 7) and its range u16 r (upper
//   r mod 100 m, lower that plus r / 100 m),
//   "SSWV", "SSWU", "SSWL", "SDBO", "SSZW", "SZRW" as u32, "SZRT" as float bits, "YST3" u32,
//   column count u8 (at most 16), then per column 18 bytes: longitude S32, latitude S32, depth
//   float, heading float, heading source u8, position valid u8,
//   then key events of 6 bytes to the end: key selector u8 (cursor, zoom in, zoom out, INFO,
//   EXIT), count u32, direction u8.
// The columns are the newest of every beam's column store; the keys go to vHandleKeys with the
// cursor's neighbours replaced by recording doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

const std::vector<int>& SONAR_CURSOR_FUZZ_Views(void);
std::vector<FuzzSeed> SONAR_CURSOR_FUZZ_Seeds(void);
// Once per process: the service layer and the data store.
void SONAR_CURSOR_FUZZ_vInit(void);
// One input; FALSE when the cursor left its pane or a published value is not finite.
bool SONAR_CURSOR_FUZZ_bRun(const uint8_t* data, size_t size);
