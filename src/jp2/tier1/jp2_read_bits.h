// The bit reader of the packet headers: takes header bits from the read cache with the
// bit stuffing of the packet headers (after a byte 0xFF the next byte carries a 0 in its top
// bit), and passes over the optional SOP segment and EPH marker.
//
// A byte is fetched when its first bit is needed, so a header that ends at the end of the
// input (or at the reader's limit) delivers all its bits. The last bit of a byte 0xFF is
// only delivered once the byte after it is known not to start a marker.
#pragma once

#include "base/types.h"

struct JP2_Cache;
struct JP2_Memory;

// Result of JP2_Read_Bits_Get_Next_Bit when no bit can be delivered.
constexpr U8 JP2_READ_BITS_FAILED = 255;

struct JP2_Read_Bits {
  JP2_Cache* cache;
  U32 position;  // input offset of the byte that holds the next bit
  U8 bit;        // index (7 to 0) of the next bit of that byte
  U8 byte;       // the byte at position, once loaded
  U8 loaded;     // 1 when byte holds the byte at position
  U64 limit;     // no byte at or beyond this offset is read
  int error;     // the read error behind the last failure: -50, or -1 when a cache block could not be allocated
  // The cache block the last byte came from: window_count bytes from input offset
  // window_first (none when 0), read straight from the block while they last.
  const U8* window;
  U32 window_first;
  U32 window_count;
};

// A reader on cache at position 0, bit 7, byte 0, without limit. 0, or -1 (*reader then null).
int JP2_Read_Bits_New(JP2_Read_Bits** reader, JP2_Memory* memory, JP2_Cache* cache);
// Frees the reader and clears *reader; the free callback's result.
int JP2_Read_Bits_Delete(JP2_Read_Bits** reader, JP2_Memory* memory);

// Reads from cache from now on.
void JP2_Read_Bits_Set_Cache(JP2_Read_Bits* reader, JP2_Cache* cache);
// Bytes at or beyond limit are not read (JP2_INPUT_LIMIT: the whole input).
void JP2_Read_Bits_Set_Limit(JP2_Read_Bits* reader, U64 limit);
// Moves to the first bit of the byte at position and reads that byte: -50 when it cannot be
// read (-1 when the cache cannot allocate a block).
int JP2_Read_Bits_Set_Position(JP2_Read_Bits* reader, U32 position);
// Offset of the byte that holds the next bit; after a header and its alignment, the first
// byte after it.
U32 JP2_Read_Bits_Get_Position(const JP2_Read_Bits* reader);
// The next bit (0 or 1), or JP2_READ_BITS_FAILED when its byte cannot be read or the byte
// after a 0xFF starts a marker (0x80 or above); the reason is left in error.
U8 JP2_Read_Bits_Get_Next_Bit(JP2_Read_Bits* reader);
// The next n bits (n up to 32), most significant first, into *value: 0, or the error.
int JP2_Read_Bits_Get_Bits(JP2_Read_Bits* reader, U32 n, U32* value);
// Goes on to the next byte unless no bit of the current one has been used. 0.
int JP2_Read_Bits_Byte_Align(JP2_Read_Bits* reader);
// At the start of a packet header: passes over an SOP segment (FF 91 and four more bytes)
// when one stands at the position. 0; -50 when the byte at the position cannot be read (-1
// for an allocation failure of the cache).
int JP2_Read_Bits_Skip_Optional_SOP_Marker(JP2_Read_Bits* reader);
// After an aligned header: passes over an EPH marker (FF 92) when one stands at the
// position. A missing EPH, or a position that cannot be read, is no error: 0 (-1 only for an
// allocation failure of the cache).
int JP2_Read_Bits_Skip_EPH_Marker(JP2_Read_Bits* reader);
