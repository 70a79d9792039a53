#include "gfx/raster/g_pixel.h"

#include <cstdint>
#include <cstring>

namespace {

// 32-bit words over pixel memory: pixels are written both as COLOR and as doubled words.
typedef U32 __attribute__((__may_alias__)) PIXEL_WORD;
// Eight pixels for the blend; the arithmetic stays within 16 bits (a channel term is at most
// 63 x 256).
typedef U16 PIXEL_VECTOR __attribute__((vector_size(16)));

}  // namespace

G_PIXEL_RUN void G_PIXEL_vFillRun(COLOR* pPixels, size_t count, COLOR color) {
  if (count == 0) return;
  if ((reinterpret_cast<uintptr_t>(pPixels) & 3u) != 0) {
    *pPixels++ = color;
    count--;
  }
  PIXEL_WORD* pWords = reinterpret_cast<PIXEL_WORD*>(pPixels);
  U32 word = color * 0x10001u;
  size_t words = count / 2;
  for (size_t i = 0; i < words; i++) pWords[i] = word;
  if ((count & 1u) != 0) pPixels[count - 1] = color;
}

G_PIXEL_RUN void G_PIXEL_vBlendRun(COLOR* pPixels, size_t count, COLOR color, U8 u8Alpha) {
  if (u8Alpha == 0) {
    G_PIXEL_vFillRun(pPixels, count, color);
    return;
  }
  // Single pixels up to a 16-byte boundary, then eight at a time.
  while (count > 0 && (reinterpret_cast<uintptr_t>(pPixels) & 15u) != 0) {
    *pPixels = G_PIXEL_colorBlend(color, *pPixels, u8Alpha);
    pPixels++;
    count--;
  }
  const U16 a = u8Alpha;
  const U16 na = static_cast<U16>(256 - u8Alpha);
  const U16 redTerm = static_cast<U16>(((color >> 11) & 31u) * na);
  const U16 greenTerm = static_cast<U16>(((color >> 5) & 63u) * na);
  const U16 blueTerm = static_cast<U16>((color & 31u) * na);
  while (count >= 8) {
    PIXEL_VECTOR old;
    memcpy(&old, pPixels, sizeof old);
    PIXEL_VECTOR r = (redTerm + ((old >> 11) & 31) * a) >> 8;
    PIXEL_VECTOR g = (greenTerm + ((old >> 5) & 63) * a) >> 8;
    PIXEL_VECTOR b = (blueTerm + (old & 31) * a) >> 8;
    PIXEL_VECTOR blended = (r << 11) | (g << 5) | b;
    memcpy(pPixels, &blended, sizeof blended);
    pPixels += 8;
    count -= 8;
  }
  for (size_t i = 0; i < count; i++) pPixels[i] = G_PIXEL_colorBlend(color, pPixels[i], u8Alpha);
}

G_PIXEL_RUN void G_PIXEL_vFillColumn(COLOR* pPixels, size_t count, ptrdiff_t stepStride, COLOR color) {
  for (size_t i = 0; i < count; i++, pPixels += stepStride) *pPixels = color;
}

G_PIXEL_RUN void G_PIXEL_vBlendColumn(COLOR* pPixels, size_t count, ptrdiff_t stepStride, COLOR color, U8 u8Alpha) {
  for (size_t i = 0; i < count; i++, pPixels += stepStride) {
    *pPixels = (u8Alpha == 0) ? color : G_PIXEL_colorBlend(color, *pPixels, u8Alpha);
  }
}
