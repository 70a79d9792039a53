// The output writer: the caller's output callback and its parameter. Part of the decoder
// record.
#pragma once

#include "core/types.h"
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
