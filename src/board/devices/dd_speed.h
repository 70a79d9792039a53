// The paddle-wheel driver: "/dev/paddlewheel" yields the running 32-bit count of water-speed
// sensor pulses. One user, the speed task; no locks.
#pragma once

#include "base/types.h"

// Opens the device read-only; failure is fatal ("DD_SPEED_vInit open?", status 10).
void DD_SPEED_vInit(void);
// The pulses since the previous read (unsigned difference, so the count may wrap); 0 on the
// first successful read, which only sets the reference, and 0 when a read does not return 4
// bytes (the reference stays).
U32 DD_SPEED_u32GetPulses(void);

// Test seam: closes the device and forgets the reference.
void DD_SPEED_vReset(void);
