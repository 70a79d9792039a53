// The paddle wheel on the host: "/dev/paddlewheel" is a pulse counter. Its descriptor reads,
// at offset 0, the running count as a native-order U32 (4 bytes), like the register the
// board's driver exposes; the count is raised by PADDLE_DEV_vAdd and by the host-control verb
// "paddle add N", and wraps at 2^32. TOLVIN_NO_PADDLE=1 makes the open fail (ENOENT).
#pragma once

#include "base/types.h"

// Creates the counter (once, at 0), claims "/dev/paddlewheel", registers "paddle" and reads
// TOLVIN_NO_PADDLE.
void PADDLE_DEV_vStart(void);

// Raises the count by u32Pulses (modulo 2^32); sets it; reads it.
void PADDLE_DEV_vAdd(U32 u32Pulses);
void PADDLE_DEV_vSetCount(U32 u32Count);
U32 PADDLE_DEV_u32Count(void);

// Test seams: with bShort TRUE a read returns only 2 bytes, until it is cleared; reads
// TOLVIN_NO_PADDLE again.
void PADDLE_DEV_vSetShortRead(BOOLEAN bShort);
void PADDLE_DEV_vReadSettings(void);
