// Transmit pulse length in carrier cycles from the transmit beam, the depth and the
// transducer: short pulses in shallow water, longer ones deeper.
#pragma once

#include "sonar/ping/ping_descriptor.h"

// Transmit beams (not receive beams): 0 the 2D low-frequency beam, 1 the 2D 200 kHz beam, 2 the
// 455 kHz side-looking beam, 3 the down-looking beam. A beam above 3 is fatal.
U8 S_TXCYCLES_u8CalculateTxCycles(BEAM Beam, float fDepthInMetres, float fSpeedInMPH, U32 u32Transducer);

// The depth tables, one row per whole metre from 0: {depth, cycles}.
struct DEPTH_CYCLES {
  U32 u32Depth;
  U32 u32Cycles;
};
constexpr U32 DEPTH_CYCLES_200KHZ_ROWS = 153;
constexpr U32 DEPTH_CYCLES_455KHZ_DOWN_ROWS = 47;
constexpr U32 DEPTH_CYCLES_455KHZ_DI_ROWS = 17;
extern const DEPTH_CYCLES gDepthCycles200kHzMapping[DEPTH_CYCLES_200KHZ_ROWS];
extern const DEPTH_CYCLES gDepthCycles455kHzDownBeamMapping[DEPTH_CYCLES_455KHZ_DOWN_ROWS];
extern const DEPTH_CYCLES gDepthCycles455kHzDIMapping[DEPTH_CYCLES_455KHZ_DI_ROWS];
