// The 360 pane's keys on untrusted input (fuzz_sonar_sweep_keys). The first byte chooses the
// run state (even: normal run, items; odd: simulation, the motor); then operations to the end
// of the input, each starting with a selector byte taken modulo 8:
//   0 INFO, 1 EXIT, 2 ZOOM IN, 3 ZOOM OUT (no more bytes);
//   4 the cursor key: direction u8 (taken modulo 8, plus 1), count u32 little-endian;
//   5 a notice of a 360 item: item selector u8 (into SWEEP_KEYS_FUZZ_Items()), value u32 (also
//     written to the data store first), handled as the history task handles it;
//   6 a sector update as the 360 ping processing makes it: position word u32 (sector in bits
//     16-31, step count in bits 0-6, clockwise in bit 7), a side-face ping of two samples (the
//     first 32 of an input; later ones are read and passed over);
//   7 the isolate menu action (the way into the isolate setting).
// After every step the sweep setting, the sector, starts and ranges, the motor model's sweep
// area and the zoom stay in their bounds. The input ends with a frame of view 24 and of each enhance dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

const std::vector<std::string>& SWEEP_KEYS_FUZZ_Items(void);
std::vector<FuzzSeed> SWEEP_KEYS_FUZZ_Seeds(void);
// Once per process: the service layer, the data store and the fonts.
void SWEEP_KEYS_FUZZ_vInit(void);
// One input; FALSE when a bound was broken.
bool SWEEP_KEYS_FUZZ_bRun(const uint8_t* data, size_t size);
