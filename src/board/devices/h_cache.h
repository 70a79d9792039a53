// Cache control of the board. The host has no cache to manage: every hook returns at once.
#pragma once

#include "base/types.h"

enum NON_CACHEABLE_AREA {
  SONAR_AREA = 1,
  ASSIGNABLE_AREA = 2,
};

// The driver hooks (empty on this board).
void DD_CACHE_vEnable(void);
void DD_CACHE_vDisable(void);
void DD_CACHE_vFlush(void);
void DD_CACHE_vSetNonCacheableArea0(void* pvStart, void* pvEnd);
void DD_CACHE_vSetNonCacheableArea1(void* pvStart, void* pvEnd);
void DD_CACHE_vResetNonCacheableArea0(void);
void DD_CACHE_vResetNonCacheableArea1(void);

// Enables (TRUE) or disables the cache.
void H_CACHE_vEnable(BOOLEAN bState);
void H_CACHE_vFlush(void);
// SONAR_AREA goes to the area-0 hook and ASSIGNABLE_AREA to the area-1 hook, with the end
// address start + size - 1; other areas are ignored.
void H_CACHE_vSetNonCacheableArea(NON_CACHEABLE_AREA area_num, void* pvAddress, U32 u32Size);
void H_CACHE_vReinstateCacheableArea(NON_CACHEABLE_AREA area_num);
