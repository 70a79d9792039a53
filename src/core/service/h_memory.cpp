// The eight block pools. Every block starts with a 16-byte header whose first four bytes
// hold the block's map id (little-endian); the caller gets the 16-byte aligned bytes behind
// it. Requests go to the smallest pool that fits, then to larger ones, and wait when all of
// them are empty; nothing fragments and nothing goes back to the operating system.
#include "core/service/h_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/dd_util.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/log_me.h"

namespace {

struct PARTITION_CONFIG {
  U32 u32Usable;  // bytes the caller may use
  U32 u32Count;
};

// Usable bytes and block count of each pool.
constexpr PARTITION_CONFIG s_partitionConfig[H_MEMORY_POOLS] = {
    {44, 2700}, {168, 8000}, {1024, 80}, {4096, 600}, {8796, 250}, {16384, 15}, {65536, 10}, {1399996, 8},
};

// Adds the header and rounds up to a multiple of 16, so that each following block stays aligned:
// 44 + 16 = 60 becomes 64, and 168 + 16 = 184 becomes 192.
constexpr U32 s_blockSize(U32 usable) { return (usable + H_MEMORY_HEADER + 15) & ~15u; }

constexpr size_t s_areaSize(void) {
  size_t total = 0;
  for (const PARTITION_CONFIG& p : s_partitionConfig) total += static_cast<size_t>(s_blockSize(p.u32Usable)) * p.u32Count;
  return total;
}

// One static area holds all pools back to back. Its alignment and the 16-byte header give the
// caller aligned memory.
alignas(16) U8 s_partitionData[s_areaSize()];

struct PARTITION {
  U32 u32Usable;
  MAP map;
  U32 u32Pool;  // 1..8 in configuration order
};
// Only the first s_partitionCount entries are valid, sorted by usable size once s_createPools has
// finished.
PARTITION s_partitions[H_MEMORY_POOLS];
int s_partitionCount = 0;
std::once_flag s_poolsOnce;

void s_createPools(void) {
  MEM_Init();
  U8* base = s_partitionData;
  for (U32 i = 0; i < H_MEMORY_POOLS; i++) {
    const PARTITION_CONFIG& p = s_partitionConfig[i];
    U32 blockSize = s_blockSize(p.u32Usable);
    MAP map = L_MEM_Create(base, blockSize, p.u32Count);
    // The base moves on even if a pool could not be created, so each pool keeps the place that
    // s_areaSize counted for it.
    base += static_cast<size_t>(blockSize) * p.u32Count;
    if (map > 0) s_partitions[s_partitionCount++] = {p.u32Usable, map, i + 1};
  }
  // s_fittingPool takes the first pool that is large enough, which is the smallest one only in
  // ascending order.
  qsort(s_partitions, s_partitionCount, sizeof s_partitions[0], H_MEMORY_intCompareMapLists);
}

// Concurrent first callers wait here until the pools are complete; later calls pass straight
// through.
void s_ensurePools(void) { std::call_once(s_poolsOnce, s_createPools); }

// Index of the smallest pool whose usable size fits, -1 when none does.
int s_fittingPool(U32 size) {
  for (int i = 0; i < s_partitionCount; i++) {
    if (s_partitions[i].u32Usable >= size) return i;
  }
  return -1;
}

// Does not return, so callers go on to use the pool index without another check.
[[noreturn]] void s_tooLarge(void) {
  ERROR_error(__FILE__, __LINE__, "Requesting a partition that is too large");
  U_RESET_vReset(FALSE, FALSE);
}

// The map id in the header is how H_MEMORY_vFree finds the pool again, also when the block came
// from a larger pool than the request needed.
void* s_stamp(void* block, MAP map) {
  U8* bytes = static_cast<U8*>(block);
  bytes[0] = static_cast<U8>(map);
  bytes[1] = static_cast<U8>(map >> 8);
  bytes[2] = static_cast<U8>(map >> 16);
  bytes[3] = static_cast<U8>(map >> 24);
  return bytes + H_MEMORY_HEADER;
}

// Tries the fitting pool and every larger one; null when all are empty.
void* s_tryFrom(int first) {
  for (int i = first; i < s_partitionCount; i++) {
    if (void* block = L_MEM_Allocate(s_partitions[i].map)) return s_stamp(block, s_partitions[i].map);
  }
  return nullptr;
}

void* s_allocate(int first) {
  if (void* pointer = s_tryFrom(first)) return pointer;
  // The wait is on the fitting pool alone; the larger pools are not tried again.
  void* block = L_MEM_AllocateWait(s_partitions[first].map);
  return block != nullptr ? s_stamp(block, s_partitions[first].map) : nullptr;
}

// As s_allocate, waiting at most u32WaitMs for the fitting pool.
void* s_allocateWithin(int first, U32 u32WaitMs) {
  if (void* pointer = s_tryFrom(first)) return pointer;
  if (u32WaitMs == 0) return nullptr;
  void* block = L_MEM_AllocateWaitTicks(s_partitions[first].map, u32WaitMs);
  return block != nullptr ? s_stamp(block, s_partitions[first].map) : nullptr;
}

MAP s_mapOf(const void* pointer) {
  const U8* bytes = static_cast<const U8*>(pointer) - H_MEMORY_HEADER;
  return static_cast<MAP>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<U32>(bytes[3]) << 24));
}

// The lowest pointer a caller can hold lies one header behind the start of the area. The check
// must come before the header is read, since a foreign pointer has none.
bool s_inArea(const void* pointer) {
  const U8* p = static_cast<const U8*>(pointer);
  return p >= s_partitionData + H_MEMORY_HEADER && p < s_partitionData + sizeof s_partitionData;
}

const PARTITION* s_partitionOfMap(MAP map) {
  for (int i = 0; i < s_partitionCount; i++) {
    if (s_partitions[i].map == map) return &s_partitions[i];
  }
  return nullptr;
}

}  // namespace

// Compares instead of subtracting, because a U32 difference would wrap when the left size is
// smaller.
int H_MEMORY_intCompareMapLists(const void* a, const void* b) {
  U32 left = static_cast<const PARTITION*>(a)->u32Usable;
  U32 right = static_cast<const PARTITION*>(b)->u32Usable;
  return left < right ? -1 : (left > right ? 1 : 0);
}

// For a request that must succeed: it waits when the pools are empty, and a size above the largest
// pool resets the unit.
void* H_MEMORY_pvMalloc(U32 size) {
  s_ensurePools();
  int first = s_fittingPool(size);
  if (first < 0) s_tooLarge();
  return s_allocate(first);
}

// Returns NULL both for empty pools and for a size that no pool can hold, so callers must check
// the result.
void* H_MEMORY_pvMallocNoWait(U32 size) {
  s_ensurePools();
  int first = s_fittingPool(size);
  if (first < 0) return nullptr;
  return s_tryFrom(first);
}

void* H_MEMORY_pvMallocWithin(U32 size, U32 u32WaitMs) {
  s_ensurePools();
  int first = s_fittingPool(size);
  if (first < 0) return nullptr;
  return s_allocateWithin(first, u32WaitMs);
}

void* H_MEMORY_pvCalloc(U32 count, U32 size) {
  // The product is formed in 64 bits: 65536 * 65536 would wrap to 0 in 32 bits and pass the size
  // check.
  U64 bytes = static_cast<U64>(count) * size;
  if (bytes > H_MEMORY_MAX_BLOCK) s_tooLarge();
  void* pointer = H_MEMORY_pvMalloc(static_cast<U32>(bytes));
  memset(pointer, 0, bytes);
  return pointer;
}

void* H_MEMORY_pvRealloc(void* pointer, U32 size) {
  s_ensurePools();
  if (pointer == nullptr) return H_MEMORY_pvMalloc(size);
  int first = s_fittingPool(size);
  if (first < 0) s_tooLarge();
  const PARTITION* own = s_partitionOfMap(s_mapOf(pointer));
  if (own == nullptr) {
    log_me("[%d]%s: %p is not a pool block", __LINE__, __func__, pointer);
    return nullptr;
  }
  // The block stays only if its own pool is the fitting one. Shrinking moves it too: a block of
  // the 1024 pool resized to 100 bytes goes to the 168 pool.
  if (own->map == s_partitions[first].map) return pointer;
  void* moved = s_allocate(first);
  // The size first requested is not recorded, so the copy covers the smaller of the two usable
  // sizes. Old pointers into the block are invalid afterwards.
  DD_UTIL_Memcpy(moved, pointer, std::min(own->u32Usable, s_partitions[first].u32Usable));
  H_MEMORY_vFree(pointer);
  return moved;
}

void H_MEMORY_vFree(void* pointer) {
  if (pointer == nullptr) return;
  if (!s_inArea(pointer)) {
    log_me("[%d]%s: %p is not a pool block", __LINE__, __func__, pointer);
    return;
  }
  MAP map = s_mapOf(pointer);
  // The pool takes back the start of the block, which lies one header before the caller's pointer.
  ERC rc = L_MEM_Free(map, static_cast<U8*>(pointer) - H_MEMORY_HEADER);
  if (rc != lsSUCCESS) log_me("[%d]%s: %p refused by map %d: %d", __LINE__, __func__, pointer, map, rc);
}

// A message with a semaphore set is handed to the mailbox code for disposal; the others are plain
// pool blocks. The message must begin with a MsgHeader.
void H_MEMORY_vDumpMail(void* message) {
  if (message == nullptr) return;
  if (static_cast<MsgHeader*>(message)->sema != 0) {
    MBOX_vDisposeAcknowledged(message);
  } else {
    H_MEMORY_vFree(message);
  }
}

// Gives the number 1 to 8 in configuration order, which sorting does not change, or 0 for null and
// for pointers outside the area.
U32 H_MEMORY_u32PoolOf(const void* pointer) {
  s_ensurePools();
  if (pointer == nullptr || !s_inArea(pointer)) return 0;
  const PARTITION* p = s_partitionOfMap(s_mapOf(pointer));
  return p != nullptr ? p->u32Pool : 0;
}

// An unknown pool number, or a pool that could not be created, gives a negated error code instead
// of a count.
S32 H_MEMORY_s32PoolAvailable(U32 pool) {
  s_ensurePools();
  for (int i = 0; i < s_partitionCount; i++) {
    if (s_partitions[i].u32Pool == pool) return L_MEM_GetAvailable(s_partitions[i].map);
  }
  return -lsMAP_INVALID;
}
