// The live chart's bottom model: bottom hardness and vegetation from the echo energy of each
// 200 kHz ping with a bottom, smoothed over pings. The process task feeds it (InvalidBtData,
// BTUpdate, SetBTGain, declared with the process task) and reads bGetBtBHValue and
// bGetBtVegValue; all on the process task's thread.
#pragma once

#include "base/types.h"

// The linear gain of the last SetBTGain (1.0 at start).
double U_BOTTOMTYPE_dGain(void);
// Back to the start: gain 1.0, both values invalid (-1), counts 0.
void U_BOTTOMTYPE_vReset(void);
