// The eight block pools from which the unit takes its messages and working buffers.
#pragma once

#include "base/types.h"

// Largest request the pools can serve; larger ones are fatal in H_MEMORY_pvMalloc.
constexpr U32 H_MEMORY_MAX_BLOCK = 1399996;
constexpr U32 H_MEMORY_POOLS = 8;
// The caller's pointer lies this far behind the block start, which holds the map id.
constexpr U32 H_MEMORY_HEADER = 16;

void* H_MEMORY_pvMalloc(U32 size);
void* H_MEMORY_pvMallocNoWait(U32 size);
// As H_MEMORY_pvMalloc, but waits at most u32WaitMs for a block to be freed: null when none
// came (or the request is larger than any block). For a caller that holds a lock others need,
// or serves other tasks, and may fail instead: it logs one line naming what was not done and
// goes on.
void* H_MEMORY_pvMallocWithin(U32 size, U32 u32WaitMs);
void* H_MEMORY_pvCalloc(U32 count, U32 size);
void* H_MEMORY_pvRealloc(void* pointer, U32 size);
void H_MEMORY_vFree(void* pointer);
// Ends the receiver's work on a mailbox message: acknowledges one that carries a semaphore
// (the sender keeps it) and frees any other.
void H_MEMORY_vDumpMail(void* message);
int H_MEMORY_intCompareMapLists(const void* a, const void* b);

// Pool of a block (1..8 by ascending size), 0 for a pointer from elsewhere; free blocks of a
// pool. For diagnostics and tests.
U32 H_MEMORY_u32PoolOf(const void* pointer);
S32 H_MEMORY_s32PoolAvailable(U32 pool);
