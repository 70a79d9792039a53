// The bit reader of the packet headers: takes header bits from the read cache.
#pragma once

#include "core/types.h"

struct JP2_Cache;
struct JP2_Memory;

struct JP2_Read_Bits {
  JP2_Cache* cache;
  U32 position;  // input offset of the current byte
  U8 bit;        // index (7 to 0) of the next bit of byte to deliver
  U8 byte;       // the current byte
};

// A reader on cache at position 0, bit 7, byte 0. 0, or -1 (*reader then null).
int JP2_Read_Bits_New(JP2_Read_Bits** reader, JP2_Memory* memory, JP2_Cache* cache);
// Frees the reader and clears *reader; the free callback's result.
int JP2_Read_Bits_Delete(JP2_Read_Bits** reader, JP2_Memory* memory);
