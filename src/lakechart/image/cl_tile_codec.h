// The tile codec of the lake-chart cards (shared with live charting's shoreline): an LZO1X
// block whose output is a run-length stream of signed control bytes.
#pragma once

#include <cstddef>

#include "base/types.h"

int InitLZO(void);
// LZO1X alone: the decoded size, or 0.
int DecompressBinaryRecord(U8* out, int outSize, const U8* in, int inSize);
// The run-length decoder: bytes written, 0 when the output would pass outSize.
int DeCompressByteArray(const U8* in, int inSize, U8* out, int outSize);
// The LZO stream buffer a decoded size limit needs (a run-length stream is at most one
// control byte per 127 bytes longer than its output).
int ClTileStreamLimit(int limit);
// Both stages into out (at most limit bytes): 1 with *decoded set, 0 on any failure (LZO
// error, empty output, overflow, no memory for the stream buffer).
int DecompressTile(U8* out, int limit, const U8* in, int inSize, int* decoded);
