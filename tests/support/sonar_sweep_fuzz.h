// The 360 sweep on untrusted input (fuzz_sonar_sweep). A sequence of operations to the end of
// the input, each starting with a selector byte taken modulo 3:
//   0 a ping: position word u32 little-endian (sector in bits 16-31, step count in bits 0-6,
//     clockwise in bit 7, split as the process task splits it), beam u8, sample count u8 (at
//     most 16) and that many sample bytes, repeated over the ping;
//   1 a notice of a 360 item: item selector u8 (into SONAR_SWEEP_FUZZ_Items()), value u32 (also
//     written to the data store first);
//   2 a frame of view 24 drawn into a full-screen bitmap.
// The sector store, menus, keys, timers and motor are the recording doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

const std::vector<std::string>& SONAR_SWEEP_FUZZ_Items(void);
std::vector<FuzzSeed> SONAR_SWEEP_FUZZ_Seeds(void);
// Once per process: the service layer and the data store.
void SONAR_SWEEP_FUZZ_vInit(void);
// One input; FALSE when a sector, the sweep line, the descriptor or a buffer guard left its
// bounds.
bool SONAR_SWEEP_FUZZ_bRun(const uint8_t* data, size_t size);
