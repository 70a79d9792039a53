// Page images.

#include "pilotbook/htk_image.h"

#include <cstdlib>
#include <vector>

namespace {
// Gives every image the shared placeholder picture and hands out picture memory from one fixed
// arena. Blocks are taken in sequence by moving a fill mark and cannot be freed singly;
// htk_resetImageBuffer releases them all, after which their memory is handed out again.
std::vector<UCHAR>& Arena() {
  static std::vector<UCHAR> s_img_buff(HTK_IMAGE_ARENA);
  return s_img_buff;
}
U32 s_u32Fill = 0;
}  // namespace

const UCHAR* htk_getNoImage(void) {
  static const auto* s_noImage = [] {
    static UCHAR pixels[HTK_NO_IMAGE_SIZE * HTK_NO_IMAGE_SIZE];
    // In row 0 the cross covers columns 0 to 3 and 28 to 31.
    for (int r = 0; r < HTK_NO_IMAGE_SIZE; ++r)
      for (int c = 0; c < HTK_NO_IMAGE_SIZE; ++c)
        pixels[r * HTK_NO_IMAGE_SIZE + c] = (std::abs(c - r) <= 3 || std::abs(c + r - 31) <= 3) ? 1 : 255;
    return pixels;
  }();
  return s_noImage;
}

ERRORCODE htk_loadImage(const HT_CONTEXT* model, IMAGE_ELEMENT* image) {
  if (model == nullptr || image == nullptr) return HTK_ERR_MISSING;
  image->src.text = reinterpret_cast<UCHAR*>(ht_getCurrentImageSrcTxt(model));
  image->src.len = static_cast<SINT>(ht_getCurrentImageSrcTxtLen(model));
  image->alt.text = reinterpret_cast<UCHAR*>(ht_getCurrentImageAltTxt(model));
  image->alt.len = static_cast<SINT>(ht_getCurrentImageAltTxtLen(model));
  image->available = FALSE;
  image->image_dimension = {HTK_NO_IMAGE_SIZE, HTK_NO_IMAGE_SIZE};
  image->image = htk_getNoImage();
  return HTK_OK;
}

UCHAR* htk_getImageMemory(SINT width, SINT height) {
  if (width < 0 || height < 0) return nullptr;
  const U64 n = static_cast<U64>(width) * static_cast<U64>(height);
  // A block must leave at least one byte free, so 2048 x 1024 is refused even when the arena is
  // empty.
  if (s_u32Fill + n >= HTK_IMAGE_ARENA) return nullptr;
  UCHAR* block = Arena().data() + s_u32Fill;
  s_u32Fill += static_cast<U32>(n);
  return block;
}

void htk_resetImageBuffer(void) { s_u32Fill = 0; }
