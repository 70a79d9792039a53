/*
 * Hands out equal-sized block buffers to tiles from one pool and fills them from the tile files.
 * DoLoadBlock finds or assigns a slot, reads the block into it, inflating it where needed, and
 * marks it loaded. Slots in use form a doubly linked list, most recently used first.
 * BeginNewRefinement moves a marker to the front and blocks touched later pass ahead of it, so
 * what stays behind can be released from the tail. InitBlockCache must succeed before a slot can
 * be assigned, and all state is global with no locking here.
 */
#include "terrain/dam/dam_block_cache.h"

#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_tile.h"

BlockCache gBlockCache;
// Stands for "no slot free": DoLoadBlock recognises it by DAM_SLOT_NONE, and its slot number of -1
// makes touch and release ignore it.
CacheBlock gNullBlock = {-1, nullptr, nullptr, nullptr, nullptr, -1, 0, DAM_SLOT_NONE};
U8* gLoadBuffer = nullptr;
S32 gLoadBufferSize = 0;
S32 gOwnsLoadBuffer = 0;
DamLoadBlockCallback DamTile_sLoadBlockCallback = DoLoadBlock;

namespace {

// Shared by all loads of compressed blocks, so two of them must not run at once.
U8 sBlockTmp[DAM_BLOCK_SCRATCH];

// The head and tail sentinels give a listed node two neighbours, and s_vUnlink nulls both
// pointers, so this tells listed from unlisted.
bool s_bLinked(const CacheBlock* b) { return b->previous != nullptr && b->next != nullptr; }

void s_vUnlink(CacheBlock* b) {
  b->previous->next = b->next;
  b->next->previous = b->previous;
  b->previous = b->next = nullptr;
}

void s_vInsertFront(CacheBlock* b) {
  BlockCache& c = gBlockCache;
  b->next = c.head.next;
  b->previous = &c.head;
  c.head.next->previous = b;
  c.head.next = b;
}

bool s_bReadAt(FILE* file, U64 offset, U8* out, U32 count) {
  if (offset > 0x7FFFFFFFFFFFull) return false;
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, file) == count;
}

}  // namespace

S32 InitBlockCache(S32 count, S32 blockSize, U8* memory) {
  BlockCache& c = gBlockCache;
  // Multiplied in 64 bits because the total is returned as an S32: 40000 blocks of 65536 bytes
  // make 2621440000 and are refused.
  if (count <= 0 || blockSize <= 0 || static_cast<S64>(count) * blockSize > 0x7FFFFFFF) return 0;
  const U32 total = static_cast<U32>(count) * static_cast<U32>(blockSize);
  U8* mem = memory;
  const bool owns = memory == nullptr;
  if (owns) mem = static_cast<U8*>(H_MEMORY_pvMallocNoWait(total));
  CacheBlock* slots = static_cast<CacheBlock*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(count) * sizeof(CacheBlock)));
  S32* stack = static_cast<S32*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(count) * sizeof(S32)));
  // On a partial failure only what was allocated here is freed; the caller's memory stays his, and
  // gBlockCache has not been touched yet.
  if (mem == nullptr || slots == nullptr || stack == nullptr) {
    if (owns && mem != nullptr) H_MEMORY_vFree(mem);
    if (slots != nullptr) H_MEMORY_vFree(slots);
    if (stack != nullptr) H_MEMORY_vFree(stack);
    return 0;
  }
  std::memset(&c, 0, sizeof c);
  c.memory = mem;
  c.ownsMemory = owns ? 1 : 0;
  c.slots = slots;
  c.freeStack = stack;
  c.count = count;
  c.blockSize = blockSize;
  for (S32 i = 0; i < count; i++) {
    slots[i] = CacheBlock{i, nullptr, nullptr, mem + static_cast<size_t>(i) * static_cast<size_t>(blockSize), nullptr, -1, 0,
                          DAM_SLOT_ASSIGNED};
    // freeStack[used] up to freeStack[count - 1] hold the free slot numbers; entries below used
    // are spent.
    stack[i] = i;
  }
  c.head = CacheBlock{-1, nullptr, &c.tail, nullptr, nullptr, -1, 0, 0};
  c.tail = CacheBlock{-1, &c.head, nullptr, nullptr, nullptr, -1, 0, 0};
  c.marker = CacheBlock{-1, nullptr, nullptr, nullptr, nullptr, -1, 0, 0};
  return static_cast<S32>(total);
}

void ReleaseBlockCache(void) {
  BlockCache& c = gBlockCache;
  if (c.ownsMemory && c.memory != nullptr) H_MEMORY_vFree(c.memory);
  if (c.slots != nullptr) H_MEMORY_vFree(c.slots);
  if (c.freeStack != nullptr) H_MEMORY_vFree(c.freeStack);
  // Clearing leaves slots null and count 0, which makes the slot functions return early until the
  // next InitBlockCache.
  std::memset(&c, 0, sizeof c);
}

S32 InitLoadBuffer(S32 size, U8* buffer) {
  ReleaseLoadBuffer();
  // A caller's buffer is used but not owned, so it must outlive its use here and is not freed on
  // release.
  if (buffer != nullptr) {
    gLoadBuffer = buffer;
    gLoadBufferSize = size;
    gOwnsLoadBuffer = 0;
    return 1;
  }
  gLoadBuffer = size > 0 ? static_cast<U8*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(size))) : nullptr;
  gOwnsLoadBuffer = gLoadBuffer != nullptr ? 1 : 0;
  gLoadBufferSize = gLoadBuffer != nullptr ? size : 0;
  return gLoadBuffer != nullptr ? 1 : 0;
}

void ReleaseLoadBuffer(void) {
  if (gOwnsLoadBuffer && gLoadBuffer != nullptr) H_MEMORY_vFree(gLoadBuffer);
  gLoadBuffer = nullptr;
  gOwnsLoadBuffer = 0;
}

// Returns the previous callback so that the caller can put it back.
DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback callback) {
  DamLoadBlockCallback previous = DamTile_sLoadBlockCallback;
  DamTile_sLoadBlockCallback = callback;
  return previous;
}

CacheBlock* BlockCache_pSlotOf(const DamTile* tile, S32 block) {
  if (tile == nullptr || block < 0 || block >= DAM_MAX_BLOCKS) return nullptr;
  const S16 slot = tile->slots[block];
  // A tile entry is -1 for a block without a slot; the upper bound also rejects entries once the
  // cache is released.
  if (slot < 0 || slot >= gBlockCache.count || gBlockCache.slots == nullptr) return nullptr;
  return &gBlockCache.slots[slot];
}

// Takes the next free slot and links tile and slot both ways. It evicts nothing: when the pool is
// full the caller has to release blocks first. The tile must not be null.
CacheBlock* BlockCache_pAssignSlot(DamTile* tile, S32 block) {
  BlockCache& c = gBlockCache;
  if (c.slots == nullptr || c.used >= c.count || block < 0 || block >= DAM_MAX_BLOCKS) return &gNullBlock;
  CacheBlock* b = &c.slots[c.freeStack[c.used]];
  b->state = DAM_SLOT_ASSIGNED;
  s_vInsertFront(b);
  c.listLength++;
  c.used++;
  tile->slots[block] = static_cast<S16>(b->slot);
  b->tile = tile;
  b->block = static_cast<S16>(block);
  return b;
}

void BlockCache_vTouch(CacheBlock* b) {
  BlockCache& c = gBlockCache;
  if (b == nullptr || b->slot < 0 || c.head.next == b) return;
  if (s_bLinked(b)) {
    s_vUnlink(b);
  } else {
    c.listLength++;
  }
  s_vInsertFront(b);
}

void BlockCache_vReleaseBlock(CacheBlock* b) {
  BlockCache& c = gBlockCache;
  if (b == nullptr || b->slot < 0) return;
  DamTile* tile = b->tile;
  if (tile != nullptr && b->block >= 0 && b->block < DAM_MAX_BLOCKS) tile->slots[b->block] = -1;
  if (c.used > 0 && s_bLinked(b)) {
    s_vUnlink(b);
    c.listLength--;
    c.used--;
    // Pushed back where the next assignment looks, so the slot released last is reused first.
    c.freeStack[c.used] = b->slot;
    b->tile = nullptr;
    b->block = -1;
    b->state = DAM_SLOT_ASSIGNED;
  }
  if (tile != nullptr) tile->loadedBlocks--;
}

// Starts a new round of use. When the marker is already in front, no block has been touched since
// the last round and nothing changes.
void BeginNewRefinement(void) {
  BlockCache& c = gBlockCache;
  if (c.slots == nullptr || c.head.next == &c.marker) return;
  if (s_bLinked(&c.marker)) {
    s_vUnlink(&c.marker);
  } else {
    // The marker counts in listLength from the moment it is linked.
    c.listLength++;
  }
  s_vInsertFront(&c.marker);
}

// Stops at the marker, so blocks touched in the current round are kept. With the list A, marker,
// B, C and n = 5 it releases C, then B, and returns 2. Before the first BeginNewRefinement it
// releases nothing.
S32 BlockCache_nReleaseUnused(S32 n) {
  BlockCache& c = gBlockCache;
  if (c.slots == nullptr || !s_bLinked(&c.marker)) return 0;
  S32 released = 0;
  while (released < n && c.tail.previous != &c.marker && c.tail.previous != &c.head) {
    BlockCache_vReleaseBlock(c.tail.previous);
    released++;
  }
  return released;
}

S32 DiscardUnusedBlocks(S32 n) {
  const S32 before = gBlockCache.listLength;
  BlockCache_nReleaseUnused(n);
  return before - gBlockCache.listLength;
}

S32 GetLoadedBlocks(void) { return gBlockCache.listLength; }

S32 BlockCache_nUseList(S32* out, S32 max) {
  BlockCache& c = gBlockCache;
  S32 n = 0;
  if (c.slots == nullptr) return 0;
  for (const CacheBlock* b = c.head.next; b != nullptr && b != &c.tail && n < max; b = b->next) {
    out[n++] = b == &c.marker ? -1 : b->slot;
  }
  return n;
}

S32 DoLoadBlock(S32 tileNumber, S32 block) {
  DatasetMgr* mgr = &gDatasetMgr;
  if (tileNumber < 0 || tileNumber >= DAM_MAX_TILES || mgr->tileObjects[tileNumber] == nullptr) return -6;
  DamTile* tile = mgr->tileObjects[tileNumber];
  if (block < 0 || block >= tile->blockCount) return -14;
  char name[DAM_PATH];
  U32 offset = 0;
  DatasetMgr_GetTileFileInfo(mgr, tileNumber, name, &offset);
  FILE* file = HOSTFS_fopen(name, "rb");
  if (file == nullptr) return -21;
  // A block that already has a slot, for instance after a failed load, gets the same one again
  // instead of using up a second.
  CacheBlock* slot = BlockCache_pSlotOf(tile, block);
  if (slot == nullptr) slot = BlockCache_pAssignSlot(tile, block);
  if (slot->state == DAM_SLOT_NONE) {
    std::fclose(file);
    return -19;
  }
  // Stays in this state on each failure below; only the last lines of the function set
  // DAM_SLOT_LOADED.
  slot->state = DAM_SLOT_LOADING;
  const U32 size = tile->blockSize;
  S32 result = 0;
  if ((tile->blockFlags & DAM_BLOCKS_FIXED) != 0) {
    // Fixed blocks lie back to back. With a tile offset of 1000, a data offset of 200 and a size
    // of 512, block 3 starts at 2736.
    const U64 at = static_cast<U64>(offset) + static_cast<U32>(tile->blockDataOffset) + static_cast<U64>(block) * size;
    if (size > static_cast<U32>(gBlockCache.blockSize) || !s_bReadAt(file, at, slot->data, size)) result = -22;
  } else {
    const U32 start = tile->blockOffsets[block];
    // The table needs one entry more than there are blocks, as the next entry ends this block:
    // 4096 and 4608 give 512 bytes.
    const U32 end = tile->blockOffsets[block + 1];
    const U32 length = end - start;
    // An entry below the one before, or a block longer than its slot or the scratch: refused
    // before any byte is read.
    if (end < start) {
      result = -22;
    } else if ((tile->blockFlags & DAM_BLOCKS_ZLIB) != 0) {
      if (length > DAM_BLOCK_SCRATCH || !s_bReadAt(file, static_cast<U64>(offset) + start, sBlockTmp, length)) {
        result = -22;
      } else {
        std::fclose(file);
        // Closed before inflating, since all bytes are in the scratch; the null keeps the common
        // exit from closing it twice.
        file = nullptr;
        U32 capacity = size;
        result = Zipper_DecodeData(sBlockTmp, length, slot->data, &capacity);
      }
    } else if (length > size || !s_bReadAt(file, static_cast<U64>(offset) + start, slot->data, length)) {
      result = -22;
    }
  }
  if (file != nullptr) std::fclose(file);
  if (result != 0) return result;
  tile->loadedBlocks++;
  slot->state = DAM_SLOT_LOADED;
  return 0;
}
