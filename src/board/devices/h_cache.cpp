/*
 * Forwards cache requests to driver hooks whose bodies are empty, so no call here changes cache or
 * memory; the area number picks which pair of set and reset hooks is used.
 */
#include "board/devices/h_cache.h"

#include <cstdint>

void DD_CACHE_vEnable(void) {}
void DD_CACHE_vDisable(void) {}
void DD_CACHE_vFlush(void) {}
void DD_CACHE_vSetNonCacheableArea0(void* pvStart, void* pvEnd) {
  (void)pvStart;
  (void)pvEnd;
}
void DD_CACHE_vSetNonCacheableArea1(void* pvStart, void* pvEnd) {
  (void)pvStart;
  (void)pvEnd;
}
void DD_CACHE_vResetNonCacheableArea0(void) {}
void DD_CACHE_vResetNonCacheableArea1(void) {}

void H_CACHE_vEnable(BOOLEAN bState) {
  if (bState) {
    DD_CACHE_vEnable();
  } else {
    DD_CACHE_vDisable();
  }
}

void H_CACHE_vFlush(void) { DD_CACHE_vFlush(); }

// The end address passed on is inclusive: a start of 0x1000 with size 0x100 gives 0x10FF, and size
// 0 gives one byte below the start.
void H_CACHE_vSetNonCacheableArea(NON_CACHEABLE_AREA area_num, void* pvAddress, U32 u32Size) {
  // The end address is computed as a number: the area is never touched.
  void* pvEnd = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pvAddress) + u32Size - 1);
  if (area_num == SONAR_AREA) {
    DD_CACHE_vSetNonCacheableArea0(pvAddress, pvEnd);
  } else if (area_num == ASSIGNABLE_AREA) {
    DD_CACHE_vSetNonCacheableArea1(pvAddress, pvEnd);
  }
}

void H_CACHE_vReinstateCacheableArea(NON_CACHEABLE_AREA area_num) {
  if (area_num == SONAR_AREA) {
    DD_CACHE_vResetNonCacheableArea0();
  } else if (area_num == ASSIGNABLE_AREA) {
    DD_CACHE_vResetNonCacheableArea1();
  }
}
