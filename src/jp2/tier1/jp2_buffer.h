// A bit writer with the bit stuffing of the packet headers: after a completed byte 0xFF the
// next byte starts with a 0 bit. The decoder itself writes nothing; the writer and the
// tag-tree encoders serve those who make packet headers (the tests' fixtures).
#pragma once

#include "base/types.h"

// Results of the writer.
constexpr int JP2_BUFFER_FULL = -3;

struct JP2_Bit_Buffer {
  U32 raw;       // 1: bytes are not cleared before they are written
  U32 count;     // bytes completed
  U32 capacity;  // bytes the destination holds
  U8 bit;        // next bit position in the current byte, 7 to 0
  U8* current;   // the byte being filled
  U8* start;     // the first byte
};

// Starts writing at destination; the first byte is cleared unless raw (or capacity is 0).
int JP2_Buffer_Init(JP2_Bit_Buffer* buffer, U8* destination, U32 capacity, U32 raw);
// Writes one bit (any non-zero value writes a 1): 0, or -3 when the buffer is full.
int JP2_Buffer_Put_Bit(JP2_Bit_Buffer* buffer, U32 bit);
// Writes the low n bits of value (n up to 32), most significant first: 0 or -3.
int JP2_Buffer_Copy_Bits(JP2_Bit_Buffer* buffer, U32 value, U32 n);
// Pads the current byte with 0 bits and completes it: 0 (nothing to do at a byte boundary),
// -19 when the buffer is full.
int JP2_Buffer_Next_Byte(JP2_Bit_Buffer* buffer);
