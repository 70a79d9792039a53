/*
 * Lays a bitmap of 16-bit pixels over a vector of 32-bit words, two pixels to a word, and reads or
 * compares the pixels afterwards. The bitmap borrows the vector's memory, so the vector must
 * outlive it and not be resized while it is in use.
 */
#include "support/test_bitmap.h"

#include <algorithm>

void TEST_vBitmapOver(BITMAP* pBitmap, std::vector<U32>* store, S32 width, S32 height) {
  pBitmap->pBuffer = store->data();
  pBitmap->pixels_wide = pBitmap->pixels_wide_full_screen = width;
  pBitmap->pixels_high = pBitmap->pixels_high_full_screen = height;
  pBitmap->s32ClipLeft = pBitmap->s32ClipLeft_full_screen = 0;
  // Clip limits are inclusive, hence width - 1.
  pBitmap->s32ClipRight = pBitmap->s32ClipRight_full_screen = width - 1;
  pBitmap->s32ClipBottom = pBitmap->s32ClipBottom_full_screen = 0;
  pBitmap->s32ClipTop = pBitmap->s32ClipTop_full_screen = height - 1;
  pBitmap->__u32PixelWidthOfBuffer = static_cast<U32>(width);
  pBitmap->__u32PixelHeightOfBuffer = static_cast<U32>(height);
}

TestScreenSurface::TestScreenSurface(COLOR fill)
    : store(static_cast<size_t>(G_SCREEN_WIDTH) * G_SCREEN_HEIGHT / 2, fill | (static_cast<U32>(fill) << 16)) {
  TEST_vBitmapOver(&bmp, &store, G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
}

COLOR TestScreenSurface::At(S32 x, S32 y) const {
  // Rows are stored top first while y counts up: (0, G_SCREEN_HEIGHT - 1) is index 0, the low half
  // of word 0.
  const size_t i = static_cast<size_t>(G_SCREEN_HEIGHT - 1 - y) * G_SCREEN_WIDTH + static_cast<size_t>(x);
  const U32 word = store[i / 2];
  return static_cast<COLOR>(i % 2 == 0 ? word & 0xFFFF : word >> 16);
}

std::pair<int, int> TEST_ComparePixels(const std::vector<U32>& reference, const std::vector<U32>& picture,
                                       COLOR background) {
  const auto* r = reinterpret_cast<const U16*>(reference.data());
  const auto* p = reinterpret_cast<const U16*>(picture.data());
  const size_t n = std::min(reference.size(), picture.size()) * 2;
  int drawn = 0, wrong = 0;
  for (size_t i = 0; i < n; i++)
    if (r[i] != background) {
      // Only pixels the reference draws count; what the picture adds over the background goes
      // unnoticed.
      drawn++;
      wrong += p[i] != r[i];
    }
  return {drawn, wrong};
}
