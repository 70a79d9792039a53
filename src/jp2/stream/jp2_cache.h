// The read cache: every input byte reaches the decoder through it. It offers random access
// by input offset and big-endian typed reads, and keeps every block it ever read (style 1)
// so that the source sees each byte once.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Read_Data;
// A cache that keeps its blocks outside memory; no part of the decoder makes one.
struct JP2_External_Cache;

constexpr S32 JP2_CACHE_STYLE_NONE = 0;      // every read goes to the source
constexpr S32 JP2_CACHE_STYLE_MEMORY = 1;    // blocks kept in memory
constexpr S32 JP2_CACHE_STYLE_EXTERNAL = 2;  // not supported: New answers -100
// The decoder's block size.
constexpr U32 JP2_CACHE_BLOCK_SIZE = 10240;
// Inputs are addressed with 32-bit offsets: nothing lies at or beyond this offset.
constexpr U64 JP2_INPUT_LIMIT = 1ull << 32;

struct JP2_Cache {
  JP2_Memory* memory;
  JP2_Read_Data* read_data;  // null: nothing can be read
  U64 size;                  // one past the last byte the source ever delivered
  U32 block_size;
  S32 style;
  U32 num_entries;  // entries of the block table
  U8** blocks;      // per block index the block, null for one never read
};

// Creates a cache of the given style (0 or 1) and block size (0: 1024). -100 for the
// external style or an unknown one, -1 when the record cannot be allocated.
int JP2_Cache_New(JP2_Cache** cache, JP2_Memory* memory, JP2_Read_Data* read_data, S32 style, U32 block_size,
                  JP2_External_Cache* external);
// Releases every block, the table and the record; clears *cache. The first failing free
// stops the release and its result is returned.
int JP2_Cache_Delete(JP2_Cache** cache);

// Reads up to length bytes at offset into destination; *count tells how many arrived (a
// short count means the input ended; nothing lies at or beyond offset 2^32). 0, or -1 when
// a block or the block table cannot be allocated (*count then holds the bytes copied so far).
int JP2_Cache_Read(JP2_Cache* cache, U32 offset, U32 length, U32* count, U8* destination);
// The block that holds offset, made present as a read of the byte there would make it: in
// *bytes its first byte, which lies at input offset *first, and in *count the bytes it holds
// (0 when the byte at offset cannot be read, or for a cache without blocks). The block
// stays in place until the cache is deleted. 0, or -1 when it cannot be allocated.
int JP2_Cache_Block(JP2_Cache* cache, U32 offset, const U8** bytes, U32* first, U32* count);
// Big-endian reads of 1, 2 and 4 bytes: -2 when fewer bytes could be read (the output is
// then untouched), a read error as it came.
int JP2_Cache_Read_UChar(JP2_Cache* cache, U32 offset, U8* value);
int JP2_Cache_Read_UShort(JP2_Cache* cache, U32 offset, U16* value);
int JP2_Cache_Read_ULong(JP2_Cache* cache, U32 offset, U32* value);

// The high-water mark (0 for a null cache), the style (1 for a null cache), the external
// cache (always null).
U64 JP2_Cache_Get_Size(const JP2_Cache* cache);
S32 JP2_Cache_Get_Style(const JP2_Cache* cache);
JP2_External_Cache* JP2_Cache_Get_External(const JP2_Cache* cache);
