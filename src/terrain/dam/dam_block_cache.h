// The terrain dataset library's block cache (one pool of equal slots shared by every tile of
// the open dataset, with a least-recently-used list and a refinement marker), its load buffer
// for compressed textures, and block loading from the tile files.
#pragma once

#include "base/types.h"

struct DamTile;

// Slot states.
constexpr S32 DAM_SLOT_NONE = 0;     // the null block only
constexpr S32 DAM_SLOT_ASSIGNED = 1;
constexpr S32 DAM_SLOT_LOADING = 2;  // also a failed load
constexpr S32 DAM_SLOT_LOADED = 3;
// The scratch a compressed block is read into before it is inflated.
constexpr U32 DAM_BLOCK_SCRATCH = 16384;

struct CacheBlock {
  S32 slot;  // -1 for the null block
  CacheBlock* previous;
  CacheBlock* next;
  U8* data;
  DamTile* tile;
  S16 block;
  S32 spare;
  S32 state;
};

struct BlockCache {
  U8* memory;
  S32 ownsMemory;
  CacheBlock* slots;
  S32* freeStack;
  S32 count;
  S32 used;
  S32 blockSize;
  S32 listLength;
  CacheBlock head;
  CacheBlock tail;
  CacheBlock marker;
};

extern BlockCache gBlockCache;
extern CacheBlock gNullBlock;
extern U8* gLoadBuffer;
extern S32 gLoadBufferSize;
extern S32 gOwnsLoadBuffer;

typedef S32 (*DamLoadBlockCallback)(S32 tile, S32 block);
extern DamLoadBlockCallback DamTile_sLoadBlockCallback;

// count x blockSize on success, 0 when an allocation fails (memory null: the cache allocates).
S32 InitBlockCache(S32 count, S32 blockSize, U8* memory);
void ReleaseBlockCache(void);
S32 InitLoadBuffer(S32 size, U8* buffer);
void ReleaseLoadBuffer(void);
DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback callback);
// 0 loaded; -6 no tile object, -14 no such block, -19 no free slot, -21 the tile file cannot
// be opened, -22 a short read or a block that does not fit, or zlib's code of a failed inflate.
S32 DoLoadBlock(S32 tile, S32 block);
void BeginNewRefinement(void);
S32 DiscardUnusedBlocks(S32 n);
S32 GetLoadedBlocks(void);

// The slot operations of the tile and tree code.
// The slot holding a tile's block (null when none): never the null block.
CacheBlock* BlockCache_pSlotOf(const DamTile* tile, S32 block);
// A slot for a block that has none, or the null block when every slot is in use.
CacheBlock* BlockCache_pAssignSlot(DamTile* tile, S32 block);
void BlockCache_vTouch(CacheBlock* slot);
void BlockCache_vReleaseBlock(CacheBlock* slot);
// Releases up to n blocks behind the refinement marker, least recently used first; how many.
S32 BlockCache_nReleaseUnused(S32 n);
// The use list from the most recently used (slot numbers, -1 for the marker), for tests.
S32 BlockCache_nUseList(S32* out, S32 max);
