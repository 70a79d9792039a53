// Which acquired beams should ping for what the views show, and the range of the side-looking
// and 360 windows. Both work on SonarViewInfo and the beam table; callers hold RES_S_INFO
// where the views may read at the same time.
#pragma once

#include "base/types.h"

// Sets bPinging of beams 0-4: in playback from the recording's ping mask; otherwise, for the
// sources pinged locally, from what the windows show, the selected 2D beam and the
// transducer.
void vSelectPingMode(void);
// Sets the lower edges (digits and samples) of the side windows 1, 2, 5-8 and the 360 window
// 4 in the side-looking and 360 views; follows the bottom when the side range is 2 m or less
// and publishes that automatic range in "CSIR" (0 when not automatic).
void vSetSideBeamRange(BOOLEAN bForceRecalculation);

// The automatic side range in feet for a bottom depth in feet.
double T_N_HISTORY_dAutoSideRangeFeet(double dDepthFeet);
// The side range last taken from the settings (metres), and the remembered values back to
// their start (tests).
float T_N_HISTORY_fSIRange(void);
void T_N_HISTORY_vResetSideRanges(void);
