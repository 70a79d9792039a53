// The buzzer: a kernel device that sounds at the frequency last written while it is open.
// One user, the tone task; no locks.
#pragma once

#include "base/types.h"

// Nothing to do on this board.
void H_TONE_vInit(void);
// Sounds fFrequency (Hz, converted to an integer and written as 4 native-order bytes). Opens
// "/dev/buzzer0", else "/dev/buzzer", when no device is open; the device stays open, so a
// following start only writes the new frequency. A missing device leaves the unit silent and
// is tried again at the next start. With the "notone" option nothing is opened.
void H_TONE_vStartTone(float fFrequency);
// Closes the device when it is open, which silences it.
void H_TONE_vStopTone(void);

// The open device's descriptor, -1 when closed (for tests).
int H_TONE_nHandle(void);
