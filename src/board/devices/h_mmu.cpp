#include "board/devices/h_mmu.h"

#include <cstdlib>
#include <cstring>

void H_MMU_vInit(void) {}

void H_MMU_vSetMTT(U32 u32VirtualAddrStart, U32 u32VirtualAddrEnd, U32 u32PhysicalAddrStart, U32 u32Attributes) {
  (void)u32VirtualAddrStart;
  (void)u32VirtualAddrEnd;
  (void)u32PhysicalAddrStart;
  (void)u32Attributes;
}

void H_MMU_vDisableAll(void) {}

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size) {
  if (u32Size == 0) return nullptr;
  // Zero-filled and aligned to a cache line, as a device buffer the board maps for the unit.
  size_t rounded = (static_cast<size_t>(u32Size) + 63) & ~static_cast<size_t>(63);
  void* p = aligned_alloc(64, rounded);
  if (p != nullptr) memset(p, 0, rounded);
  return static_cast<U32*>(p);
}
