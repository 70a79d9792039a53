// The board hooks that are empty on the host, and the transfer memory of the MMU layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/devices/h_accpower.h"
#include "board/devices/h_cache.h"
#include "board/devices/h_mmu.h"
#include "board/devices/h_recselect.h"
#include "core/service/h_memory.h"

namespace {

TEST(BoardHooks, NonCachedAreaIsPlainHeapMemoryOfThatSize) {
  const U32 size = 213121;  // what the sonar front end asks for
  U32* area = H_MMU_pu32AllocateNonCachedArea(size);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(H_MEMORY_u32PoolOf(area), 0u);  // not from the block pools
  auto* bytes = reinterpret_cast<U8*>(area);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(area) % 64, 0u) << "aligned as a device buffer";
  size_t nonZero = 0;
  for (U32 i = 0; i < size; i++) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u) << "zero-filled when made";
  memset(bytes, 0x5A, size);  // every byte is the caller's (AddressSanitizer checks the end)
  EXPECT_EQ(bytes[size - 1], 0x5A);
  free(area);
  EXPECT_EQ(H_MMU_pu32AllocateNonCachedArea(0), nullptr);
}

// The hooks do nothing: memory handed to them is left as it was.
TEST(BoardHooks, HooksLeaveWhatTheyAreGiven) {
  std::vector<U8> area(4096, 0xA5);
  H_MMU_vInit();
  H_MMU_vSetMTT(0x80000000u, 0x8FFFFFFFu, 0x80000000u, 0);
  H_CACHE_vEnable(TRUE);
  H_CACHE_vSetNonCacheableArea(SONAR_AREA, area.data(), static_cast<U32>(area.size()));
  H_CACHE_vSetNonCacheableArea(ASSIGNABLE_AREA, area.data(), static_cast<U32>(area.size()));
  H_CACHE_vSetNonCacheableArea(static_cast<NON_CACHEABLE_AREA>(7), area.data(), 0);
  H_CACHE_vFlush();
  H_CACHE_vReinstateCacheableArea(SONAR_AREA);
  H_CACHE_vReinstateCacheableArea(ASSIGNABLE_AREA);
  H_CACHE_vEnable(FALSE);
  H_MMU_vDisableAll();
  H_ACCPOWER_vPowerOn();
  H_ACCPOWER_vPowerOff();
  H_RECSELECT_vConnectElementToReceiver(2, 200000);
  EXPECT_EQ(area, std::vector<U8>(4096, 0xA5));
}

}  // namespace
