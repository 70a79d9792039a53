// The decoder's memory object: every block the decoder uses comes from the caller's
// allocate callback and goes back through its free callback, with a small header in front.
// Also the requirement protocol that sizes and carves the decoder record.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "jp2/jp2_decompress.h"

struct JP2_Decomp;
struct JP2_Cache;

struct JP2_Memory {
  JP2_Callback_Malloc allocate;
  JP2_Callback_Param allocate_param;
  JP2_Callback_Free free;
  JP2_Callback_Param free_param;
  U32 references;
};

// Bytes in front of every block handed out: a word 0 and the caller's size.
constexpr U32 JP2_MEMORY_HEADER = 8;
// Largest block the memory object asks for: the header plus the block must fit the
// allocate callback's signed 32-bit size.
constexpr U64 JP2_MEMORY_MAX_BLOCK = 0x7FFFFFFFull - JP2_MEMORY_HEADER;
// Alignment of the areas carved out of one block (the machine's pointer alignment).
constexpr U32 JP2_MEMORY_ALIGNMENT = alignof(void*);

// The default callbacks: blocks from the unit's pools. The allocation never waits and
// answers null for a size the pools cannot serve (above H_MEMORY_MAX_BLOCK, or every
// fitting pool empty); the free always reports 0. They, JP2_Memory_New and
// JP2_Decompress_Start live apart from the rest of the decoder (jp2_memory_pools.cpp,
// jp2_decompress_start.cpp), so that a program that brings its own allocator and starts
// the decoder with JP2_Decompress_Start_With_Callbacks links no pools.
void* JP2_Memory_Default_Malloc(S32 size, JP2_Callback_Param param);
S32 JP2_Memory_Default_Free(void* block, JP2_Callback_Param param);

// Creates a memory object on the two callbacks. A null free callback is replaced by the
// default free (with the given parameter). 0, or -1 when the record cannot be allocated
// (*memory is then null).
int JP2_Memory_New(JP2_Memory** memory, JP2_Callback_Malloc allocate, JP2_Callback_Param allocate_param,
                   JP2_Callback_Free free, JP2_Callback_Param free_param);
// The same without the default: both callbacks are required (-1 and a null *memory when
// either is missing).
int JP2_Memory_New_With_Callbacks(JP2_Memory** memory, JP2_Callback_Malloc allocate,
                                  JP2_Callback_Param allocate_param, JP2_Callback_Free free,
                                  JP2_Callback_Param free_param);
int JP2_Memory_Add_Ref(JP2_Memory* memory);
// Drops one reference; at 0 frees the record through the free callback and clears *memory.
// Returns the callback's result (0 while references remain).
int JP2_Memory_Delete(JP2_Memory** memory);

// A block of size bytes (not cleared), null when the object or callback is missing, size is
// 0 or above JP2_MEMORY_MAX_BLOCK (the callback is then not called), or the callback fails.
void* JP2_Memory_Alloc(JP2_Memory* memory, U64 size);
// Grows a block: null without touching old when new_size is 0 or not above old_size (or
// the object is missing); when the allocation fails the old block is freed and null
// returned; otherwise the old bytes are copied, the rest cleared and the old block freed.
void* JP2_Memory_Realloc(JP2_Memory* memory, void* old, U64 old_size, U64 new_size);
// Frees a block through the free callback and returns the callback's result (0 for a null
// block, which is not passed on).
int JP2_Memory_Free_Block(JP2_Memory* memory, void* block);
// Frees *block, clears the caller's pointer (whatever the result) and returns the free
// callback's result.
template <typename T>
int JP2_Memory_Free(JP2_Memory* memory, T** block) {
  int result = JP2_Memory_Free_Block(memory, *block);
  *block = nullptr;
  return result;
}
// Rounds *size up to a multiple of JP2_MEMORY_ALIGNMENT.
int JP2_Memory_Align(U64* size);

// The decoder's record: handle, output record with its per-component arrays, output writer
// and scaling state in one block. Get tells its size and the number of components (read
// from the input through cache); Set lays the record out in the cleared block.
int JP2_Memory_Decomp_Get_Initial_Requirements(U64* size, U16* components, JP2_Cache* cache);
int JP2_Memory_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, U64 size, U16 components);
// The output stage's line buffers (the main memory), read after the main header.
int JP2_Memory_Decomp_Get_Main_Requirements(JP2_Decomp* decomp, U64* size);
int JP2_Memory_Decomp_Set_Main_Memory(JP2_Decomp* decomp, void* block);
