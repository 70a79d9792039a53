// Fast resampling of one ping's samples into one pane column, and two byte-range helpers.
#pragma once

#include "base/types.h"

// Writes exactly u32OutputLength bytes to pu8OutData: u32InputLength samples spread over the
// column, of which only the first u32ExtentOfInputData exist (the rest read as absent, 0).
// Shrinking averages the samples of each pixel's bin; stretching interpolates between
// neighbours in Q15 positions. No sample at or beyond min(length, extent) is read; with no
// real sample every pixel is 0, and an output length of 0 writes nothing.
void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData, U8* pu8OutData,
                               U32 u32OutputLength);

// Largest byte and average (rounded down) of the inclusive range first..last; 0 when last
// lies before first.
U8 S_FRESAMPLE_u8FindMax(const U8* pu8First, const U8* pu8Last);
U8 S_FRESAMPLE_u8FindAvg(const U8* pu8First, const U8* pu8Last);
