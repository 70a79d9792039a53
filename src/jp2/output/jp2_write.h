// The output writer: the caller's output callback and its parameter, and the clipping of a
// run of samples to a channel's region. Held in the decoder record.
#pragma once

#include "base/types.h"
#include "jp2/jp2_decompress.h"

struct JP2_Decomp;

struct JP2_Write {
  JP2_Callback_Output callback;
  JP2_Callback_Param param;
};

int JP2_Write_Decomp_Get_Initial_Requirements(U64* size, U16 components);
int JP2_Write_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used);
// Hands one run of samples to the output callback with the registered parameter and
// returns its result (0 when no callback is set).
int JP2_Write_Decomp_Output(const JP2_Write* writer, const void* samples, S16 channel, U32 row, U32 column, U32 count);
// Clips a run of count packed samples (bytes each) that starts at column on row of a
// channel's output grid to its region (x0, x1, y0, y1; columns x0 to x1 - 1, rows y0 to
// y1 - 1) and delivers what is left with row and column relative to the region's corner.
// 0 without calling the callback when nothing of the run lies inside; else the callback's
// result.
int JP2_Clip_and_Write_Decomp_Array(const JP2_Write* writer, const U8* samples, U32 bytes, U64 count, U64 row,
                                    U64 column, S16 channel, const U64 region[4]);
