// The scaling state of the output stage: reduction and enlargement factors and the
// per-decode scaling buffers. Part of the decoder record.
#pragma once

#include "core/types.h"

struct JP2_Decomp;

struct JP2_Scale {
  U32 no_scaling;         // reduction and enlargement are both 1
  U32 reduction;          // f
  U32 enlargement;        // e
  U32 largest_reduction;  // largest reduction left for averaging in a decode
  void* line_store;       // per-decode buffers of the scaling stage
  void* scaled_line;
};

int JP2_Scale_Get_Initial_Requirements(U64* size, U16 components);
int JP2_Scale_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used);
