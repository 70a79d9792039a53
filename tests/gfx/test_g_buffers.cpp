// Bitmap headers and buffers from the block pools.
#include "gfx/raster/g_buffers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "core/service/h_memory.h"

namespace {

// Checks how bitmap headers and pixel buffers are laid out, taken from the block pools and given
// back. This snapshot of the free count of each pool is taken before the first allocation and
// compared after the last free, so a header or buffer that was not returned shows up as a
// difference. Pools are numbered from 1, and the array from 0.
std::array<S32, H_MEMORY_POOLS> PoolState(void) {
  std::array<S32, H_MEMORY_POOLS> state{};
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) state[pool - 1] = H_MEMORY_s32PoolAvailable(pool);
  return state;
}

// The pool block a created buffer came from: the address in the 8 bytes before the pixels.
void* BlockOf(const BITMAP* bitmap) {
  void* block = nullptr;
  // Valid only for buffers that came from the pools; a caller's own storage has no such address in
  // front of it.
  memcpy(&block, reinterpret_cast<const U8*>(bitmap->pBuffer) - 8, sizeof block);
  return block;
}

TEST(GBuffers, FiveByThree) {
  auto before = PoolState();
  BITMAP* b = G_BUFFERS_pCreateBitmap(5, 3, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->pBuffer, nullptr);
  EXPECT_EQ(b->pixels_wide, 5);
  EXPECT_EQ(b->pixels_high, 3);
  EXPECT_EQ(b->pixels_wide_full_screen, 5);
  EXPECT_EQ(b->pixels_high_full_screen, 3);
  // Width and height are rounded up to even numbers for the buffer, while the clip limits below
  // stay at the last real pixel, 4 and 2.
  EXPECT_EQ(b->__u32PixelWidthOfBuffer, 6u);
  EXPECT_EQ(b->__u32PixelHeightOfBuffer, 4u);
  EXPECT_EQ(b->s32ClipLeft, 0);
  EXPECT_EQ(b->s32ClipBottom, 0);
  EXPECT_EQ(b->s32ClipRight, 4);
  EXPECT_EQ(b->s32ClipTop, 2);
  EXPECT_EQ(b->s32ClipLeft_full_screen, 0);
  EXPECT_EQ(b->s32ClipBottom_full_screen, 0);
  EXPECT_EQ(b->s32ClipRight_full_screen, 4);
  EXPECT_EQ(b->s32ClipTop_full_screen, 2);
  // 8 x ceil(3 / 2) x ceil(5 / 2) + 8 bytes: the pixels start 8 bytes into the block.
  EXPECT_EQ(G_BUFFERS_u64BufferRequest(5, 3), 8u * 2 * 3 + 8);
  void* block = BlockOf(b);
  // The block is aligned to 16 bytes, so the pixels, 8 bytes in, are aligned to 8.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<U8*>(b->pBuffer), static_cast<U8*>(block) + 8);
  EXPECT_NE(H_MEMORY_u32PoolOf(block), 0u);
  EXPECT_NE(H_MEMORY_u32PoolOf(b), 0u);
  // The whole buffer is usable: 6 x 4 pixels.
  memset(b->pBuffer, 0xA5, 6 * 4 * 2);
  // Shows that the snapshot does react to an allocation, without which the equality after the free
  // would prove little.
  EXPECT_NE(PoolState(), before);
  G_BUFFERS_vFreeBitmap(b);
  EXPECT_EQ(PoolState(), before);
}

TEST(GBuffers, CallersHeaderAndBuffer) {
  auto before = PoolState();
  // 8 words are 32 bytes, exactly 4 x 4 pixels of 2 bytes: a caller's buffer needs no extra 8
  // bytes.
  U32 storage[8];
  BITMAP header{};
  BITMAP* b = G_BUFFERS_pCreateBitmap(4, 4, &header, storage);
  EXPECT_EQ(b, &header);
  EXPECT_EQ(b->pBuffer, storage);
  EXPECT_EQ(b->__u32PixelWidthOfBuffer, 4u);
  EXPECT_EQ(b->__u32PixelHeightOfBuffer, 4u);
  EXPECT_EQ(PoolState(), before);
}

TEST(GBuffers, FullScreen) {
  auto before = PoolState();
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(b->pBuffer, nullptr);
  EXPECT_EQ(G_BUFFERS_u64BufferRequest(1024, 600), 1228808u);
  EXPECT_EQ(b->__u32PixelWidthOfBuffer, 1024u);
  EXPECT_EQ(b->__u32PixelHeightOfBuffer, 600u);
  EXPECT_EQ(b->s32ClipRight, 1023);
  EXPECT_EQ(b->s32ClipTop, 599);
  EXPECT_EQ(H_MEMORY_u32PoolOf(BlockOf(b)), H_MEMORY_POOLS);  // only the largest pool holds it
  // Writes the very last pixel, to show that the block reaches that far.
  static_cast<U16*>(static_cast<void*>(b->pBuffer))[1024 * 600 - 1] = 0x1234;
  G_BUFFERS_vFreeFullScreenBitmap(b);

  BITMAP* h = G_BUFFERS_pCreateFullScreenBitmapHeader();
  EXPECT_EQ(h->pBuffer, nullptr);
  EXPECT_EQ(h->pixels_wide, 1024);
  EXPECT_EQ(h->pixels_high_full_screen, 600);
  EXPECT_EQ(h->__u32PixelWidthOfBuffer, 1024u);
  EXPECT_EQ(h->s32ClipTop_full_screen, 599);
  G_BUFFERS_vFreeFullScreenBitmapHeader(h);
  EXPECT_EQ(PoolState(), before);
}

TEST(GBuffers, TooLargeForThePoolsHasNoBuffer) {
  auto before = PoolState();
  // The request is about 32 MB. Creation still returns a header with its sizes filled in, so
  // callers must test pBuffer, and freeing has to accept a bitmap without one.
  BITMAP* b = G_BUFFERS_pCreateBitmap(4000, 4000, nullptr, nullptr);
  EXPECT_EQ(b->pBuffer, nullptr);
  EXPECT_EQ(b->__u32PixelWidthOfBuffer, 4000u);
  G_BUFFERS_vFreeBitmap(b);
  // Here the size would be 8 x 2^31 x 2^31 = 2^65 bytes, which wraps to 0 in 64 bits and could
  // pass for a tiny request.
  BITMAP* huge = G_BUFFERS_pCreateBitmap(0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, nullptr);
  EXPECT_EQ(huge->pBuffer, nullptr);
  G_BUFFERS_vFreeBitmap(huge);
  EXPECT_EQ(PoolState(), before);
}

}  // namespace
