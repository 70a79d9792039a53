// Transducer detection at start-up: a transducer counts as connected when one other than the
// default is configured, when its thermistor reads on the transducer temperature input, or
// when more than five of up to ten test pings of the front end return clearly more energy than
// noise.
#pragma once

#include "base/types.h"

BOOLEAN S_DETECT_bTransducerConnected(void);

// Writes the detection command into the first 117 bytes of a transfer block, in place: only the
// bytes the command sets are written, every other byte keeps what the block held.
void S_DETECT_vWriteCommand(U8* pau8Block);

// One test ping's measure from a receive block: channel 0's echo (at most 32 samples) and noise
// (at most 256 values) as the echo counts them; the integer means, truncated to 8 bits.
void S_DETECT_vMeasure(const U8* pau8Block, S32* ps32Energy, S32* ps32Noise);
// The published value of a difference: (energy - noise) x 90 / 256, rounded toward zero.
S32 S_DETECT_s32Value(S32 s32Difference);
