// Read cache, memory object and arithmetic helpers of the JPEG 2000 decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/service/h_memory.h"
#include "jp2/stream/jp2_cache.h"
#include "jp2/stream/jp2_common.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/stream/jp2_read_data.h"
#include "support/jp2_callbacks.h"

namespace {

using Calls = std::vector<std::pair<U32, U32>>;

// The shifted term changes the pattern from one 256-byte run to the next, since offset * 7 alone
// repeats every 256 bytes in its low byte. Offset 0 gives 0 and offset 256 gives 1, so bytes taken
// from a wrong block don't pass as the right ones.
U8 PatternByte(U64 offset) { return static_cast<U8>((offset * 7) ^ (offset >> 8)); }

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>(PatternByte(i));
  return bytes;
}

// A memory object, read-data object and cache over a logging source and a counting
// allocator; everything must be released when it ends.
struct CacheRig {
  // The library objects are given the addresses of the allocator and the source. Both are members,
  // so they are still alive while the destructor's body deletes those objects.
  TEST_JP2_Allocator allocator;
  TEST_JP2_Source source;
  JP2_Memory* memory = nullptr;
  JP2_Read_Data* read_data = nullptr;
  JP2_Cache* cache = nullptr;

  // The memory object comes first because the other two are created with it. The checks are EXPECT
  // because gtest's ASSERT returns from the function, which a constructor does not allow.
  explicit CacheRig(size_t bytes, S32 style = JP2_CACHE_STYLE_MEMORY, U32 block_size = JP2_CACHE_BLOCK_SIZE) {
    source.bytes = Pattern(bytes);
    EXPECT_EQ(
        JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free, TEST_JP2_Param(&allocator)),
        0);
    EXPECT_EQ(JP2_Read_Data_New(&read_data, memory, TEST_JP2_Read, TEST_JP2_Param(&source)), 0);
    EXPECT_EQ(JP2_Cache_New(&cache, memory, read_data, style, block_size, nullptr), 0);
  }
  // Deletion runs in reverse order of creation; the memory object goes last because
  // JP2_Read_Data_Delete still takes it as an argument. Only then must the allocator's live count
  // be back at 0.
  ~CacheRig() {
    EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
    EXPECT_EQ(cache, nullptr);
    EXPECT_EQ(JP2_Read_Data_Delete(&read_data, memory), 0);
    EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
    EXPECT_EQ(memory, nullptr);
    EXPECT_EQ(allocator.live, 0u);
  }
  // Reads and checks the bytes against the source; returns the count.
  U32 Read(U32 offset, U32 length, int expected = 0) {
    // One byte more than asked for, all preset to 0xEE, so there is a byte to check behind the
    // data even when the read is delivered in full.
    std::vector<U8> out(length + 1, 0xEE);
    U32 count = 12345;
    EXPECT_EQ(JP2_Cache_Read(cache, offset, length, &count, out.data()), expected);
    for (U32 i = 0; i < count; i++) {
      // The sum is formed in 64 bits, so an offset near 2^32 does not wrap. The loop stops at the
      // first wrong byte to keep one fault from filling the log.
      if (out[i] != PatternByte(static_cast<U64>(offset) + i)) {
        ADD_FAILURE() << "byte " << offset + i;
        break;
      }
    }
    EXPECT_EQ(out[count], 0xEE) << "nothing beyond the count is written";
    return count;
  }
};

TEST(Jp2Cache, ReadOfNothingAsksNoSource) {
  CacheRig rig(1000);
  U8 byte = 0;
  U32 count = 99;
  EXPECT_EQ(JP2_Cache_Read(rig.cache, 10, 0, &count, &byte), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(rig.source.calls.empty());
}

TEST(Jp2Cache, ReadsAtOrBeyondTheEndDeliverNothing) {
  CacheRig rig(1000);
  EXPECT_EQ(rig.Read(1000, 10), 0u);
  EXPECT_EQ(rig.Read(50000, 10), 0u);
  // Only 990 to 999 exist, so 10 of the 20 bytes arrive, and the call still returns 0: a short
  // JP2_Cache_Read shows in its count, not in its result.
  EXPECT_EQ(rig.Read(990, 20), 10u);
  EXPECT_EQ(JP2_Cache_Get_Size(rig.cache), 1000u);
}

TEST(Jp2Cache, TypedReadsAreBigEndianAndShortReadsGiveMinus2) {
  CacheRig rig(1000);
  U8 b = 0;
  U16 s = 0xABCD;
  U32 l = 0x12345678;
  EXPECT_EQ(JP2_Cache_Read_UChar(rig.cache, 999, &b), 0);
  EXPECT_EQ(b, PatternByte(999));
  // Two bytes from 999 would need offset 1000, the first one past the input. Unlike
  // JP2_Cache_Read, the typed reads report this as an error and leave the caller's variable as it
  // was.
  EXPECT_EQ(JP2_Cache_Read_UShort(rig.cache, 999, &s), JP2_ERR_SHORT_READ);
  EXPECT_EQ(s, 0xABCD) << "untouched";
  EXPECT_EQ(JP2_Cache_Read_ULong(rig.cache, 997, &l), JP2_ERR_SHORT_READ);
  EXPECT_EQ(l, 0x12345678u) << "untouched";
  EXPECT_EQ(JP2_Cache_Read_UChar(rig.cache, 1000, &b), JP2_ERR_SHORT_READ);
  EXPECT_EQ(JP2_Cache_Read_UShort(rig.cache, 10, &s), 0);
  // PatternByte(10) is 0x46 and PatternByte(11) is 0x4D, so the expected value is 0x464D.
  EXPECT_EQ(s, (PatternByte(10) << 8) | PatternByte(11));
  EXPECT_EQ(JP2_Cache_Read_ULong(rig.cache, 20, &l), 0);
  // The top byte is cast before its shift: PatternByte(20) is 0x8C, and shifting that by 24 as an
  // int would leave the int's range.
  EXPECT_EQ(l, (static_cast<U32>(PatternByte(20)) << 24) | (PatternByte(21) << 16) | (PatternByte(22) << 8) |
                   PatternByte(23));
}

TEST(Jp2Cache, BlocksAreFetchedForwardAndOnce) {
  CacheRig rig(40000);
  // Offset 20000 lies in block 1, which starts at 10240. The fetch begins at the block's start and
  // ends at the last byte wanted: 20100 - 10240 = 9860.
  EXPECT_EQ(rig.Read(20000, 100), 100u);
  EXPECT_EQ(rig.source.calls, (Calls{{10240, 9860}}));  // offsets 10240 to 20099, block 0 absent
  // Data is already known beyond block 0, so that block is no longer the last one and is fetched
  // to its full 10240 bytes although 100 are wanted.
  EXPECT_EQ(rig.Read(5000, 100), 100u);
  EXPECT_EQ(rig.source.calls, (Calls{{10240, 9860}, {0, 10240}}));  // block 0 whole
  EXPECT_EQ(rig.Read(25000, 100), 100u);
  // The rest of block 1 (20100 to 20479), then block 2 from its start up to the wanted end.
  EXPECT_EQ(rig.source.calls, (Calls{{10240, 9860}, {0, 10240}, {20100, 380}, {20480, 4620}}));
  size_t before = rig.source.calls.size();
  EXPECT_EQ(rig.Read(20000, 100), 100u);
  EXPECT_EQ(rig.Read(5000, 100), 100u);
  EXPECT_EQ(rig.Read(25000, 100), 100u);
  // Covers all three blocks up to 25100, exactly the end of what the earlier reads brought in; one
  // byte more would need the source again.
  EXPECT_EQ(rig.Read(0, 25100), 25100u);
  EXPECT_EQ(rig.source.calls.size(), before) << "repeated reads use the cache only";
}

// The block of an offset is made present as a one-byte read makes it and handed out whole:
// below the end of the data its 10,240 bytes, at the end the bytes known so far (which grow
// as later offsets are asked for), beyond the input none; a cache without blocks hands out
// none.
TEST(Jp2Cache, TheBlockOfAnOffsetIsHandedOutAsAOneByteReadFillsIt) {
  CacheRig rig(25000);
  const U8* bytes = nullptr;
  // Preset to 1 so that a 0 found later was written by the call.
  U32 first = 1, count = 1;
  ASSERT_EQ(JP2_Cache_Block(rig.cache, 12345, &bytes, &first, &count), 0);
  EXPECT_EQ(first, 10240u);
  EXPECT_EQ(count, 2106u) << "the end block up to the byte asked for, as a read of it takes in";
  EXPECT_EQ(rig.source.calls, (Calls{{10240, 2106}}));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[12345 - 10240], PatternByte(12345));
  // 20479 is the last byte of block 1, so the block handed out before with 2106 bytes is now
  // filled up to 10240.
  ASSERT_EQ(JP2_Cache_Block(rig.cache, 20479, &bytes, &first, &count), 0);
  EXPECT_EQ(first, 10240u);
  EXPECT_EQ(count, 10240u);
  EXPECT_EQ(bytes[20479 - 10240], PatternByte(20479));
  ASSERT_EQ(JP2_Cache_Block(rig.cache, 3, &bytes, &first, &count), 0);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(count, 10240u);
  EXPECT_EQ(bytes[3], PatternByte(3));
  // The last byte of the input: 25000 - 20480 = 4520 bytes are all that block 2 can hold.
  ASSERT_EQ(JP2_Cache_Block(rig.cache, 24999, &bytes, &first, &count), 0);
  EXPECT_EQ(first, 20480u);
  EXPECT_EQ(count, 4520u);
  ASSERT_EQ(JP2_Cache_Block(rig.cache, 25000, &bytes, &first, &count), 0);
  EXPECT_EQ(count, 0u) << "beyond the input";
  EXPECT_EQ(bytes, nullptr);
  CacheRig none(1000, JP2_CACHE_STYLE_NONE);
  ASSERT_EQ(JP2_Cache_Block(none.cache, 10, &bytes, &first, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_TRUE(none.source.calls.empty());
}

TEST(Jp2Cache, ASourceShortInAMiddleBlockStopsTheReadAndTheBlockIsNotKept) {
  CacheRig rig(40000);
  EXPECT_EQ(rig.Read(30000, 100), 100u);  // data known up to 30100
  bool shortSource = true;
  // The lambda captures by reference, so clearing shortSource later restores the source without
  // replacing the limit. Until then a fetch starting at 10240 gets 100 bytes, whatever it asks
  // for.
  rig.source.limit = [&](U32 offset, U32 count) { return shortSource && offset == 10240 ? 100 : count; };
  // The read wants 10000 to 10999. Block 0 supplies 10240 - 10000 = 240 bytes; the 100 bytes the
  // source gave for block 1 are not passed on, and the call still returns 0.
  EXPECT_EQ(rig.Read(10000, 1000), 240u) << "block 0 completely, block 1 could not be completed";
  shortSource = false;
  size_t before = rig.source.calls.size();
  EXPECT_EQ(rig.Read(10240, 10), 10u);
  ASSERT_EQ(rig.source.calls.size(), before + 1) << "block 1 was not kept";
  // The whole block is asked for again from its start, not the part after the 100 bytes received
  // earlier.
  EXPECT_EQ(rig.source.calls.back(), (std::pair<U32, U32>{10240, 10240}));
}

TEST(Jp2Cache, AFailedTableGrowthLeavesTheCacheIntact) {
  CacheRig rig(400000);
  EXPECT_EQ(rig.Read(0, 100), 100u);
  // Block 35 lies beyond the first 32 entries of the table: its block is allocated, then the
  // table's growth fails.
  rig.allocator.fail_at = rig.allocator.allocations + 2;
  U8 out[16];
  U32 count = 0;
  EXPECT_EQ(JP2_Cache_Read(rig.cache, 35 * 10240, 16, &count, out), JP2_ERR_MEMORY);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(rig.allocator.allocations, rig.allocator.fail_at) << "the table growth was the failed allocation";
  size_t before = rig.source.calls.size();
  // The first read wanted only 100 bytes. That 10240 now come without a source call means the
  // failed read had already completed block 0 on its way to block 35.
  EXPECT_EQ(rig.Read(0, 10240), 10240u);
  EXPECT_EQ(rig.source.calls.size(), before) << "earlier bytes are still cached";
  EXPECT_EQ(rig.Read(35 * 10240, 16), 16u) << "the next try succeeds";
}

TEST(Jp2Cache, AReadEndsAtOffset2Pow32) {
  CacheRig rig(1024);
  // The end of the range, 0xFFFFFF00 + 0x200, is 0x100 above 2^32 and would wrap to 0x100 in 32
  // bits.
  EXPECT_EQ(rig.Read(0xFFFFFF00u, 0x200), 0u);
  // Offset 0xFFFFFF00 falls in block 419430, so a table reaching it would exceed 20000 bytes even
  // at one byte an entry, while a single block of 10240 stays below the bound.
  EXPECT_LT(rig.allocator.largest_request, 20000u) << "no table for blocks beyond the data";
  for (const auto& call : rig.source.calls) {
    EXPECT_LE(static_cast<U64>(call.first) + call.second, 1ull << 32);
  }
}

// A source of 2^32 bytes of pattern.
U32 EndlessRead(U8* destination, U32 offset, U32 count, JP2_Callback_Param) {
  U64 end = std::min<U64>(static_cast<U64>(offset) + count, 1ull << 32);
  // The counter has 64 bits because end can be 2^32, a value a 32-bit counter never reaches.
  for (U64 at = offset; at < end; at++) destination[at - offset] = PatternByte(at);
  return static_cast<U32>(end - offset);
}

TEST(Jp2Cache, AReadAcrossOffset2Pow32DeliversTheBytesBelowIt) {
  TEST_JP2_Allocator allocator;
  JP2_Memory* memory = nullptr;
  JP2_Read_Data* readData = nullptr;
  JP2_Cache* cache = nullptr;
  ASSERT_EQ(
      JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free, TEST_JP2_Param(&allocator)),
      0);
  // The objects are built by hand because CacheRig keeps its input in a string, which would need 4
  // GiB here.
  ASSERT_EQ(JP2_Read_Data_New(&readData, memory, EndlessRead, 0), 0);
  ASSERT_EQ(JP2_Cache_New(&cache, memory, readData, JP2_CACHE_STYLE_MEMORY, JP2_CACHE_BLOCK_SIZE, nullptr), 0);
  std::vector<U8> out(0x200);
  U32 count = 0;
  EXPECT_EQ(JP2_Cache_Read(cache, 0xFFFFFF00u, 0x200, &count, out.data()), 0);
  // 2^32 - 0xFFFFFF00 = 0x100, half of what was asked for.
  EXPECT_EQ(count, 0x100u);
  for (U32 i = 0; i < count; i++) ASSERT_EQ(out[i], PatternByte(0xFFFFFF00ull + i));
  // The size is one more than the largest U32, so it has to be carried in 64 bits.
  EXPECT_EQ(JP2_Cache_Get_Size(cache), 1ull << 32);
  EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
  EXPECT_EQ(JP2_Read_Data_Delete(&readData, memory), 0);
  EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
  EXPECT_EQ(allocator.live, 0u);
}

TEST(Jp2Cache, WithoutCachingEveryReadGoesToTheSource) {
  CacheRig rig(1000, JP2_CACHE_STYLE_NONE);
  // The fetch has exactly the range asked for, with no widening to a block's start.
  EXPECT_EQ(rig.Read(10, 20), 20u);
  EXPECT_EQ(rig.Read(10, 20), 20u);
  EXPECT_EQ(rig.source.calls, (Calls{{10, 20}, {10, 20}}));
  EXPECT_EQ(JP2_Cache_Get_Style(rig.cache), JP2_CACHE_STYLE_NONE);
}

TEST(Jp2Cache, CreationAndAccessors) {
  TEST_JP2_Allocator allocator;
  JP2_Memory* memory = nullptr;
  ASSERT_EQ(
      JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free, TEST_JP2_Param(&allocator)),
      0);
  // Starts as a pointer that is not null, so the checks for nullptr below prove that a failed
  // JP2_Cache_New clears it.
  JP2_Cache* cache = reinterpret_cast<JP2_Cache*>(&allocator);
  EXPECT_EQ(JP2_Cache_New(&cache, memory, nullptr, JP2_CACHE_STYLE_EXTERNAL, 0, nullptr), JP2_ERR_INTERNAL);
  EXPECT_EQ(cache, nullptr);
  // Makes the next allocation, the first one JP2_Cache_New asks for, fail.
  allocator.fail_at = allocator.allocations + 1;
  EXPECT_EQ(JP2_Cache_New(&cache, memory, nullptr, JP2_CACHE_STYLE_MEMORY, 0, nullptr), JP2_ERR_MEMORY);
  EXPECT_EQ(cache, nullptr);
  ASSERT_EQ(JP2_Cache_New(&cache, memory, nullptr, JP2_CACHE_STYLE_MEMORY, 0, nullptr), 0);
  EXPECT_EQ(cache->block_size, 1024u) << "block size 0 means 1024";
  U8 byte = 0;
  U32 count = 5;
  EXPECT_EQ(JP2_Cache_Read(cache, 0, 1, &count, &byte), 0) << "nothing to read without a read-data object";
  EXPECT_EQ(count, 0u);
  // Both accessors accept a null cache and answer with a default: size 0 and the memory style.
  EXPECT_EQ(JP2_Cache_Get_Size(nullptr), 0u);
  EXPECT_EQ(JP2_Cache_Get_Style(nullptr), JP2_CACHE_STYLE_MEMORY);
  EXPECT_EQ(JP2_Cache_Get_External(cache), nullptr);
  EXPECT_EQ(JP2_Cache_Delete(&cache), 0);
  EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
  EXPECT_EQ(allocator.live, 0u);
}

class Jp2Memory : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test's body, so the tests can use memory without
  // checking it.
  void SetUp() override {
    ASSERT_EQ(
        JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), TEST_JP2_Free, TEST_JP2_Param(&allocator)),
        0);
  }
  // Drops the last reference, then expects nothing to be live. A test must therefore free its own
  // blocks and leave exactly one reference.
  void TearDown() override {
    EXPECT_EQ(JP2_Memory_Delete(&memory), 0);
    EXPECT_EQ(allocator.live, 0u);
  }
  TEST_JP2_Allocator allocator;
  JP2_Memory* memory = nullptr;
};

TEST_F(Jp2Memory, BlocksCarryAnEightByteHeader) {
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, 100));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(allocator.blocks.count(block - 8), 1u) << "the callback's block starts 8 bytes in front";
  // 100 bytes asked for plus the header of 8.
  EXPECT_EQ(allocator.blocks[block - 8], 108u);
  U32 header[2];
  std::memcpy(header, block - 8, sizeof header);
  EXPECT_EQ(header[0], 0u);
  EXPECT_EQ(header[1], 100u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u);
  // Takes the address of the pointer so that it can be cleared along with the release.
  EXPECT_EQ(JP2_Memory_Free(memory, &block), 0);
  EXPECT_EQ(block, nullptr);
}

TEST_F(Jp2Memory, SizesBeyondTheCallbacksRangeAreRefusedWithoutACall) {
  U64 before = allocator.allocations;
  EXPECT_EQ(JP2_Memory_Alloc(memory, 0), nullptr);
  // With the header this makes 0x80000000, one more than a signed 32-bit size can express. The
  // request of one byte less, further down, is the largest that reaches the callback.
  EXPECT_EQ(JP2_Memory_Alloc(memory, 0x80000000ull - 8), nullptr);
  EXPECT_EQ(JP2_Memory_Alloc(memory, 0x100000000ull + 16), nullptr) << "a 64-bit size that would wrap to 24";
  EXPECT_EQ(allocator.allocations, before);
  // Lets the allocator turn down the huge request below, so the test sees the size passed on
  // without needing 2 GiB.
  allocator.refuse_above = 1000;
  EXPECT_EQ(JP2_Memory_Alloc(memory, 0x80000000ull - 9), nullptr);
  EXPECT_EQ(allocator.allocations, before + 1);
  EXPECT_EQ(allocator.largest_request, 0x7FFFFFFFull) << "the largest block the callback sees";
}

TEST_F(Jp2Memory, ReallocOnlyGrows) {
  U64 base = allocator.live;  // the memory object itself
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, 16));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; i++) block[i] = static_cast<U8>(i + 1);
  U64 live = allocator.live;
  // A size that does not grow gives null and keeps the old block, whereas a failed growth gives
  // null and frees it. A caller has to compare the sizes to know whether its pointer is still
  // valid.
  EXPECT_EQ(JP2_Memory_Realloc(memory, block, 16, 16), nullptr);
  EXPECT_EQ(JP2_Memory_Realloc(memory, block, 16, 8), nullptr);
  EXPECT_EQ(JP2_Memory_Realloc(memory, block, 16, 0), nullptr);
  EXPECT_EQ(allocator.live, live) << "the old block stays";
  for (int i = 0; i < 16; i++) ASSERT_EQ(block[i], i + 1);
  U8* grown = static_cast<U8*>(JP2_Memory_Realloc(memory, block, 16, 32));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 16; i++) EXPECT_EQ(grown[i], i + 1);
  for (int i = 16; i < 32; i++) EXPECT_EQ(grown[i], 0);
  // Only the new block remains besides the memory object: 32 bytes and the header of 8.
  EXPECT_EQ(allocator.live, base + 40) << "the old block went";
  allocator.fail_at = allocator.allocations + 1;
  EXPECT_EQ(JP2_Memory_Realloc(memory, grown, 32, 64), nullptr);
  EXPECT_EQ(allocator.live, base) << "a failed Realloc frees the old block";
}

TEST_F(Jp2Memory, ReferencesKeepTheObject) {
  JP2_Memory* second = memory;
  EXPECT_EQ(JP2_Memory_Add_Ref(memory), 0);
  // Clears only the pointer it is given and drops one reference; memory still points to the live
  // object, which TearDown deletes.
  EXPECT_EQ(JP2_Memory_Delete(&second), 0);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(allocator.frees, 0u) << "one reference left";
}

TEST(Jp2MemoryCreation, AFailedRecordGivesMinus1AndNull) {
  TEST_JP2_Allocator allocator;
  allocator.fail_at = 1;
  JP2_Memory* memory = reinterpret_cast<JP2_Memory*>(&allocator);
  EXPECT_EQ(JP2_Memory_New(&memory, TEST_JP2_Malloc, TEST_JP2_Param(&allocator), nullptr, 0), JP2_ERR_MEMORY);
  EXPECT_EQ(memory, nullptr);
}

TEST(Jp2MemoryDefaults, PoolsServeWhatTheyHoldAndNeverTheFatalPath) {
  EXPECT_EQ(JP2_Memory_Default_Malloc(static_cast<S32>(H_MEMORY_MAX_BLOCK) + 1, 0), nullptr);
  EXPECT_EQ(JP2_Memory_Default_Malloc(-1, 0), nullptr);
  // Later counts are compared with this one rather than with a fixed number, as the pool is not
  // created by the test.
  S32 before = H_MEMORY_s32PoolAvailable(8);
  void* big = JP2_Memory_Default_Malloc(static_cast<S32>(H_MEMORY_MAX_BLOCK), 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(H_MEMORY_u32PoolOf(big), 8u);
  EXPECT_EQ(JP2_Memory_Default_Free(big, 0), 0);
  EXPECT_EQ(H_MEMORY_s32PoolAvailable(8), before);
  // With every large block taken the request is refused at once instead of waiting.
  std::vector<void*> taken;
  while (void* block = JP2_Memory_Default_Malloc(static_cast<S32>(H_MEMORY_MAX_BLOCK), 0)) taken.push_back(block);
  // As many blocks as were available, no more: a request of this size is not served from anywhere
  // else once pool 8 is empty.
  EXPECT_EQ(taken.size(), static_cast<size_t>(before));
  for (void* block : taken) JP2_Memory_Default_Free(block, 0);
  EXPECT_EQ(H_MEMORY_s32PoolAvailable(8), before);
}

TEST(Jp2Common, WidthsAndHeightsOfTheWaveletLevels) {
  JP2_Wavelet_Level levels[3] = {};
  // Width 5 and height 7 from origin (1, 2), so the area ends at (6, 9). Two levels fill three
  // entries, as entry 0 is the full size.
  ASSERT_EQ(JP2_Common_Calc_Widths_Heights(5, 7, 1, 2, 2, levels), 0);
  EXPECT_EQ(levels[0].columns, 5u);
  EXPECT_EQ(levels[0].rows, 7u);
  EXPECT_EQ(levels[0].extended_rows, 7u + 2u);  // y0 modulo 4
  EXPECT_EQ(levels[0].low_columns, 2u);         // ceil(6/2) - ceil(1/2)
  EXPECT_EQ(levels[0].high_columns, 3u);        // floor(6/2) - floor(1/2)
  EXPECT_EQ(levels[0].x0_odd, 1u);
  EXPECT_EQ(levels[0].x1_odd, 0u);
  EXPECT_EQ(levels[0].y0_odd, 0u);
  EXPECT_EQ(levels[0].y1_odd, 1u);
  EXPECT_EQ(levels[1].columns, 2u);  // x0 odd: 5 / 2
  EXPECT_EQ(levels[1].rows, 4u);     // y0 even: (7 + 1) / 2
  // Level 1 spans 1..3 horizontally and 1..5 vertically.
  EXPECT_EQ(levels[1].low_columns, 1u);
  EXPECT_EQ(levels[1].high_columns, 1u);
  // Halving 1..3 with rounding up gives 1..2, one column; 1..5 gives 1..3, two rows.
  EXPECT_EQ(levels[2].columns, 1u);
  EXPECT_EQ(levels[2].rows, 2u);
}

TEST(Jp2Common, ThirtyTwoLevelsFormTheirPeriodInSixtyFourBits) {
  std::vector<JP2_Wavelet_Level> levels(33);
  // Level 0 of 32 has a period of 2^32, which does not fit in 32 bits, and shifting a 32-bit 1 by
  // 32 is undefined in C++.
  ASSERT_EQ(JP2_Common_Calc_Widths_Heights(1, 10, 0, 0x80000001u, 32, levels.data()), 0);
  EXPECT_EQ(levels[0].extended_rows, 10u + 0x80000001u) << "y0 modulo 2^32 is y0";
  EXPECT_EQ(levels[32].columns, 1u);
}

TEST(Jp2Common, Helpers) {
  EXPECT_EQ(JP2_Common_GCD(12, 18), 6);
  EXPECT_EQ(JP2_Common_GCD(7, 5), 1);
  EXPECT_EQ(JP2_Common_LCM(4, 6), 12);
  U16 probe = 1;
  U8 first = 0;
  std::memcpy(&first, &probe, 1);
  // The U16 value 1 has its 1 in the first byte on a little-endian machine, for which 0 is
  // expected; big-endian gives 1.
  EXPECT_EQ(JP2_Common_Get_Native_Byte_Order(), first == 1 ? 0 : 1);
  EXPECT_EQ(JP2_Common_SIMD_Support(), 0);
}

}  // namespace
