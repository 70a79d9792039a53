// The scaling state of the output stage: reduction and enlargement factors, and the two
// scaling steps of a decode (averaging lines down, interpolating lines up). Held in the
// decoder record.
#pragma once

#include "base/types.h"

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

// Reduction by averaging: lines rows of input_width samples, stride samples apart in
// line_store, become one row of output_width samples. Input sample i belongs to output sample
// floor(i x output_width / input_width). Without a palette every output sample is the running
// mean over the lines of its group means (after line j: (j x previous + mean) / (j + 1),
// truncating); with a palette it is the last input sample of its group on the first line
// (indices are never mixed). Nothing happens when output_width is 0.
void JP2_Scale_Downwards(const S64* line_store, U64 stride, U32 lines, U32 input_width, S64* output, U32 output_width,
                         U32 palette);
// Enlargement: output row row (0 to factor - 1) of the factor rows between previous line A and
// current line B (width samples each) into output (width x factor samples). With
// P[j] = A[j] + row x (B[j] - A[j]) / factor, samples j x factor + t are
// P[j] + (P[j + 1] - P[j]) x t / factor for j below width - 1, and P[width - 1] for the last
// input sample. 64-bit arithmetic, divisions truncating toward zero.
void JP2_Scale_Upwards(const S64* previous, const S64* current, S64* output, U32 width, U32 factor, U32 row);
