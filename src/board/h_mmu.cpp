/*
 * Leaves memory mapping untouched: the set-up calls do nothing, and a non-cached area is plain
 * malloc memory.
 */
#include "board/h_mmu.h"

#include <cstdlib>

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
  // The memory is uninitialised, and null also means malloc failed.
  return static_cast<U32*>(malloc(u32Size));
}
