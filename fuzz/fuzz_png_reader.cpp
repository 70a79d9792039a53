// Arbitrary bytes through the picture reader as a PNG of a saved snapshot (the chunk walk,
// the IHDR checks, inflate and the row filters), into a full-screen bitmap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unit/snapshot/t_mmc_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U32> pixels(1024 * 600 / 2);
  BITMAP bitmap = {};
  bitmap.pBuffer = pixels.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = 1024;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = 600;
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = 1023;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = 599;
  bitmap.__u32PixelWidthOfBuffer = 1024;
  bitmap.__u32PixelHeightOfBuffer = 600;
  // An exact-size heap copy, so a read past the end is caught.
  std::vector<U8> bytes(data, data + size);
  const PICTURE_PLACEMENT place = {0, 0, TRUE};
  T_MMC_eDecodePngMemory(bytes.data(), bytes.size(), &bitmap, &place);
  return 0;
}
