// Block maps and the eight pools.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mem.h"
#include "support/child_process.h"
#include "support/service_fixture.h"

namespace {

// Drives the pool allocator through its public calls and drops to the block maps beneath it where
// a rule is only visible there. A caller's pointer sits H_MEMORY_HEADER bytes into its block, so
// tests step back by that amount to reach the map id or to call L_MEM_Free directly. Service
// initialisation has to run before the first allocation, and the fixture does this for each test.
// Tests that drain pools hand their blocks back at the end, so that later exact counts still hold.
class Pools : public ::testing::Test {
 protected:
  void SetUp() override { TEST_vServiceInit(); }
};

// Sizes come mostly in pairs around a pool's upper limit: 44 still fits pool 1 and 45 moves to
// pool 2. A request for 0 bytes still yields a real block, from pool 1.
TEST_F(Pools, SizesChooseThePool) {
  struct Case {
    U32 size;
    U32 pool;
  } cases[] = {{0, 1},    {44, 1},    {45, 2},     {168, 2},    {169, 3},     {1024, 3},        {1025, 4},
               {4096, 4}, {8796, 5},  {8797, 6},   {16384, 6},  {65536, 7},   {65537, 8},       {1399996, 8}};
  for (const Case& c : cases) {
    void* p = H_MEMORY_pvMalloc(c.size);
    EXPECT_EQ(H_MEMORY_u32PoolOf(p), c.pool) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
    H_MEMORY_vFree(p);
  }
}

TEST_F(Pools, MapIdStandsLittleEndianInFrontOfTheCallersBytes) {
  void* p = H_MEMORY_pvMalloc(100);
  const U8* block = static_cast<const U8*>(p) - H_MEMORY_HEADER;
  EXPECT_EQ(block[0], 2);  // pool 2 is map 2
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[2], 0);
  EXPECT_EQ(block[3], 0);
  H_MEMORY_vFree(p);
}

// Draining pool 1 makes a 10-byte request land in pool 2. Freeing must follow the block's own map
// rather than the requested size, or the final count would not return to exactly 2700.
TEST_F(Pools, ExhaustedPoolSpillsIntoTheNextAndNoWaitReturnsNull) {
  S32 free1 = H_MEMORY_s32PoolAvailable(1);
  ASSERT_EQ(free1, 2700);
  std::vector<void*> taken;
  for (int i = 0; i < free1; i++) taken.push_back(H_MEMORY_pvMalloc(10));
  void* spilled = H_MEMORY_pvMalloc(10);
  EXPECT_EQ(H_MEMORY_u32PoolOf(spilled), 2u);
  H_MEMORY_vFree(spilled);

  void* noWait = H_MEMORY_pvMallocNoWait(10);
  EXPECT_EQ(H_MEMORY_u32PoolOf(noWait), 2u);
  H_MEMORY_vFree(noWait);
  for (void* p : taken) H_MEMORY_vFree(p);
  EXPECT_EQ(H_MEMORY_s32PoolAvailable(1), 2700);
}

TEST_F(Pools, ReallocMovesOnlyWhenTheBestPoolChanges) {
  auto* p = static_cast<U8*>(H_MEMORY_pvMalloc(44));
  for (int i = 0; i < 44; i++) p[i] = static_cast<U8>(i + 1);
  // 44 and 40 bytes both belong to pool 1, so the pointer stays the same; 100 belongs to pool 2
  // and forces a copy.
  EXPECT_EQ(H_MEMORY_pvRealloc(p, 40), p);
  auto* moved = static_cast<U8*>(H_MEMORY_pvRealloc(p, 100));
  EXPECT_NE(moved, p);
  EXPECT_EQ(H_MEMORY_u32PoolOf(moved), 2u);
  for (int i = 0; i < 44; i++) ASSERT_EQ(moved[i], i + 1);
  auto* back = static_cast<U8*>(H_MEMORY_pvRealloc(moved, 8));  // shrinking moves too
  EXPECT_EQ(H_MEMORY_u32PoolOf(back), 1u);
  // Only 8 bytes were requested, yet all 44 survive, because the copy is not cut to the new size
  // and a pool 1 block has room for them.
  for (int i = 0; i < 44; i++) ASSERT_EQ(back[i], i + 1);
  H_MEMORY_vFree(back);
  void* fresh = H_MEMORY_pvRealloc(nullptr, 20);
  EXPECT_EQ(H_MEMORY_u32PoolOf(fresh), 1u);
  H_MEMORY_vFree(fresh);
}

TEST_F(Pools, CallocClears) {
  // Both 150 and 15 * 10 fall in pool 2, so the cleared request can receive the block just filled
  // with 0xAB.
  auto* p = static_cast<U8*>(H_MEMORY_pvMalloc(150));
  memset(p, 0xAB, 150);
  H_MEMORY_vFree(p);
  auto* z = static_cast<U8*>(H_MEMORY_pvCalloc(15, 10));
  for (int i = 0; i < 150; i++) ASSERT_EQ(z[i], 0);
  H_MEMORY_vFree(z);
}

TEST_F(Pools, DoubleFreeIsRefusedSoNoBlockIsHandedOutTwice) {
  void* p = H_MEMORY_pvMalloc(30);
  U8* block = static_cast<U8*>(p) - H_MEMORY_HEADER;
  EXPECT_EQ(L_MEM_Free(1, block), 0);
  EXPECT_LT(L_MEM_Free(1, block), 0);
  H_MEMORY_vFree(p);  // refused as well, with a log line
  // A block entered twice in the free list could come out for both of these requests.
  void* a = H_MEMORY_pvMalloc(30);
  void* b = H_MEMORY_pvMalloc(30);
  EXPECT_NE(a, b);
  H_MEMORY_vFree(a);
  H_MEMORY_vFree(b);
}

TEST_F(Pools, BlockMapsRefuseBadArguments) {
  void* p = H_MEMORY_pvMalloc(30);
  U8* block = static_cast<U8*>(p) - H_MEMORY_HEADER;
  // Blocks of map 1 are 64 bytes apart, so an address 8 bytes in is not the start of one.
  EXPECT_EQ(L_MEM_Free(1, block + 8), -lsMAP_CROSSED);
  EXPECT_EQ(L_MEM_Free(9, block), -lsMAP_INVALID);
  EXPECT_EQ(L_MEM_Free(0, block), -lsMAP_INVALID);
  EXPECT_EQ(L_MEM_Allocate(9), nullptr);
  EXPECT_EQ(L_MEM_GetBlockSize(1), 64);
  EXPECT_EQ(L_MEM_GetBlockSize(9), -lsMAP_INVALID);
  U8 body[64];
  // A zero block size is reported as invalid even though no map is left, so arguments are checked
  // first. The next call has valid arguments, 4 blocks of 16 bytes in 64, and fails only for want
  // of a map.
  EXPECT_EQ(L_MEM_Create(body, 0, 4), -lsMAP_INVALID);
  EXPECT_EQ(L_MEM_Create(body, 16, 4), -lsMAP_NONE_AVAIL);  // all eight are the pools
  H_MEMORY_vFree(p);
}

TEST_F(Pools, WaitingAllocationWakesWhenABlockIsFreed) {
  std::vector<void*> taken;
  while (void* p = H_MEMORY_pvMallocNoWait(60000)) taken.push_back(p);  // pools 7 and 8
  EXPECT_EQ(H_MEMORY_pvMallocNoWait(60000), nullptr);
  std::atomic<void*> got{nullptr};
  std::thread waiter([&] { got = H_MEMORY_pvMalloc(60000); });
  // Gives the waiter time to start and block; a null result afterwards shows it has not been
  // served.
  L_CLOCK_Sleep(50);
  EXPECT_EQ(got.load(), nullptr);
  void* first7 = taken.front();
  ASSERT_EQ(H_MEMORY_u32PoolOf(first7), 7u);
  H_MEMORY_vFree(first7);
  waiter.join();
  // Both pools were empty, so the freed block is the only one the waiter can get. It is released
  // through got, which is why the last loop starts at 1.
  EXPECT_EQ(got.load(), first7);
  H_MEMORY_vFree(got.load());
  for (size_t i = 1; i < taken.size(); i++) H_MEMORY_vFree(taken[i]);
}

// The bounded wait: null once the time is up while the pools stay empty, a block freed within
// the time is taken, no wait at all with 0, null for a request no block can hold.
TEST_F(Pools, BoundedWaitGivesUpOrTakesTheFreedBlock) {
  std::vector<void*> taken;
  while (void* p = H_MEMORY_pvMallocNoWait(60000)) taken.push_back(p);  // pools 7 and 8
  const U64 t0 = L_CLOCK_qwGetTimeInMillis();
  EXPECT_EQ(H_MEMORY_pvMallocWithin(60000, 200), nullptr);
  // The limit is 200 ms; the lower bound leaves 10 ms of slack for clock measurement.
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 190u);
  const U64 t1 = L_CLOCK_qwGetTimeInMillis();
  EXPECT_EQ(H_MEMORY_pvMallocWithin(60000, 0), nullptr);
  EXPECT_LT(L_CLOCK_qwGetTimeInMillis() - t1, 150u);
  EXPECT_EQ(H_MEMORY_pvMallocWithin(H_MEMORY_MAX_BLOCK + 1, 0), nullptr);
  std::atomic<void*> got{nullptr};
  // A null in got could mean still waiting or given up; this flag tells the two apart.
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    got = H_MEMORY_pvMallocWithin(60000, 60000);
    done = true;
  });
  L_CLOCK_Sleep(50);
  EXPECT_FALSE(done.load());
  void* first7 = taken.front();
  H_MEMORY_vFree(first7);
  waiter.join();
  EXPECT_EQ(got.load(), first7);
  H_MEMORY_vFree(got.load());
  for (size_t i = 1; i < taken.size(); i++) H_MEMORY_vFree(taken[i]);
}

// The fatal path ends the process, so it runs in a child whose status and output are then
// examined. 1399997 is one byte more than the largest request pool 8 accepts. Without the fixture,
// child and parent each initialise the service themselves.
TEST(PoolsFatal, TooLargeARequestEndsTheUnit) {
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    H_MEMORY_pvMalloc(1399997);
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("error: Requesting a partition that is too large in"), std::string::npos);
  EXPECT_NE(r.out.find("status 10\r\n"), std::string::npos);
  // The no-wait allocator answers such a request with null instead.
  TEST_vServiceInit();
  EXPECT_EQ(H_MEMORY_pvMallocNoWait(1399997), nullptr);
}

}  // namespace
