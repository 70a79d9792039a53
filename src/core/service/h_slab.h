// Small records packed many to a pool block. A record that has no pool of its own size would take
// a whole block of the next pool up, and a few hundred of them empty that pool for every other
// task; packed, they take a few large blocks. Each slab is one 4,096-byte block holding up to 32
// records (its free slots one bit each) and goes back to the pools when its last record is freed.
// The slabs are kept under a mutex of their own, and a block is never waited for under it: a
// record asked for with no free slot and no block left is refused (null).
#pragma once

#include <cstring>
#include <mutex>

#include "base/types.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"

template <typename T>
class H_SLAB_POOL {
 public:
  static constexpr U32 BLOCK_BYTES = 4096;
  static constexpr U32 ITEMS = (BLOCK_BYTES - 16) / sizeof(T);

  // A zeroed record from a slab with a free slot, or from a new slab; null (logged with pcWhat)
  // when the pools give no block for a new slab.
  T* pNew(const char* pcWhat) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Slab* slab = m_pSlabs;
    while (slab != nullptr && slab->u32FreeMask == 0) slab = slab->pNext;
    if (slab == nullptr) {
      slab = static_cast<Slab*>(H_MEMORY_pvMallocNoWait(BLOCK_BYTES));
      if (slab == nullptr) {
        log_me("H_SLAB_POOL: no memory block for a %s", pcWhat);
        return nullptr;
      }
      slab->pNext = m_pSlabs;
      slab->u32Used = 0;
      slab->u32FreeMask = ALL_FREE;
      m_pSlabs = slab;
    }
    const U32 k = static_cast<U32>(__builtin_ctz(slab->u32FreeMask));
    slab->u32FreeMask &= ~(1u << k);
    slab->u32Used++;
    T* p = &slab->aItems[k];
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
  }

  // The record's slot free again, its slab back to the pools when it was the last; a record
  // freed twice or not of this pool is logged (with pcWhat) and left alone.
  void vFree(T* p, const char* pcWhat) {
    if (p == nullptr) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Slab** link = &m_pSlabs; *link != nullptr; link = &(*link)->pNext) {
      Slab* slab = *link;
      if (p < &slab->aItems[0] || p >= &slab->aItems[0] + ITEMS) continue;
      const U32 k = static_cast<U32>(p - &slab->aItems[0]);
      if ((slab->u32FreeMask & (1u << k)) != 0) {
        log_me("H_SLAB_POOL: %s %p freed twice", pcWhat, static_cast<void*>(p));
        return;
      }
      slab->u32FreeMask |= 1u << k;
      if (--slab->u32Used == 0) {
        *link = slab->pNext;
        H_MEMORY_vFree(slab);
      }
      return;
    }
    log_me("H_SLAB_POOL: %p is no %s", static_cast<void*>(p), pcWhat);
  }

 private:
  struct Slab {
    Slab* pNext;
    U32 u32Used;
    U32 u32FreeMask;  // bit k set: slot k is free
    T aItems[ITEMS];
  };
  static_assert(sizeof(Slab) <= BLOCK_BYTES, "a slab fits its block");
  static_assert(ITEMS >= 8 && ITEMS <= 32, "a slab's free mask is one word");
  static constexpr U32 ALL_FREE = ITEMS == 32 ? 0xFFFFFFFFu : (1u << ITEMS) - 1;

  std::mutex m_mutex;
  Slab* m_pSlabs = nullptr;
};
