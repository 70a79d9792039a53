// Water speed from the paddle wheel, computed by the speed task once a second.
#pragma once

#include "base/types.h"

// The speed factors by pulse-rate band (knots x 10 per pulse per second).
constexpr int H_SPEED_BANDS = 11;
extern const float SpeedConvFactor[H_SPEED_BANDS];

// Opens the paddle wheel (fatal when it is missing).
void H_SPEED_vInit(void);
// The water speed since the last call, in the internal speed unit (metres per second), into
// *pfData, and whether it is plausible (at most 50 m/s):
// - first call ever: starts the stopwatch and takes the pulse reference; returns the last
//   plausibility (FALSE at start) and writes nothing;
// - no time since the last call: FALSE, nothing written;
// - no pulses: writes 0 and returns the last plausibility unchanged.
BOOLEAN H_SPEED_bGetSpeed(float* pfData);
// One step of the above: the speed in metres per second of u32Pulses in u32Millis (> 0)
// milliseconds, and the band used (0..10) when pnBand is given.
float H_SPEED_fCalculateSpeed(U32 u32Pulses, U32 u32Millis, int* pnBand);

// Test seams: the stopwatch's clock in milliseconds (null: the service clock) and the state
// back to before the first call.
void H_SPEED_vSetClock(U32 (*pfnMillis)(void));
void H_SPEED_vReset(void);
