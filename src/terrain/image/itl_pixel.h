// Pixel access and bilinear blending shared by the copy, rotation and transformation routines
// of the pixel engine. Depth 2 is RGB565, depth 3 the bytes R, G, B.
#pragma once

#include <cstring>

#include "terrain/image/itl_image.h"

namespace itl {

inline const U8* At(const ItlImage* image, S32 x, S32 y) {
  return image->data + (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)) *
                           static_cast<size_t>(image->depth);
}
inline U8* At(ItlImage* image, S32 x, S32 y) {
  return image->data + (static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)) *
                           static_cast<size_t>(image->depth);
}
inline U16 Load16(const U8* p) {
  U16 v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(U8* p, U16 v) { std::memcpy(p, &v, 2); }

// One pixel copied (and converted from 24 to 16 bits) from s to t.
template <int SD, int TD>
inline void Put(const U8* s, U8* t) {
  if constexpr (SD == 2) {
    t[0] = s[0];
    t[1] = s[1];
  } else if constexpr (TD == 2) {
    Store16(t, itlPack565(s[0], s[1], s[2]));
  } else {
    t[0] = s[0];
    t[1] = s[1];
    t[2] = s[2];
  }
}

// A 24-bit pixel reduced to 5-6-5 and spread: red bits 4-0, green 15-10, blue 26-22.
inline U32 Spread24(const U8* p) {
  return static_cast<U32>(p[0] >> 3) | (static_cast<U32>(p[1] >> 2) << 10) | (static_cast<U32>(p[2] >> 3) << 22);
}
// An RGB565 pixel spread: blue bits 4-0, green 15-10, red 26-22.
inline U32 Spread16(const U8* p) {
  const U32 v = Load16(p);
  return (v & 31u) | (((v >> 5) & 63u) << 10) | ((v >> 11) << 22);
}

// The 2 x 2 neighbourhood a (top-left), b (top-right), c (bottom-left), d (bottom-right)
// weighted with the packed weights w into the target pixel t.
template <int SD, int TD>
inline void Blend(const U8* a, const U8* b, const U8* c, const U8* d, U32 w, U8* t) {
  const U32 wa = w & 0xFFu, wb = (w >> 8) & 0xFFu, wc = (w >> 16) & 0xFFu, wd = w >> 24;
  if constexpr (SD == 3 && TD == 3) {
    for (int k = 0; k < 3; k++) t[k] = static_cast<U8>((wa * a[k] + wb * b[k] + wc * c[k] + wd * d[k]) >> 5);
  } else if constexpr (SD == 3) {
    const U32 sum = wa * Spread24(a) + wb * Spread24(b) + wc * Spread24(c) + wd * Spread24(d);
    const U32 r = (sum >> 5) & 31u, g = (sum >> 15) & 63u, bl = (sum >> 27) & 31u;
    Store16(t, static_cast<U16>((r << 11) | (g << 5) | bl));
  } else {
    const U32 sum = wa * Spread16(a) + wb * Spread16(b) + wc * Spread16(c) + wd * Spread16(d);
    const U32 bl = (sum >> 5) & 31u, g = (sum >> 15) & 63u, r = (sum >> 27) & 31u;
    Store16(t, static_cast<U16>((r << 11) | (g << 5) | bl));
  }
}

}  // namespace itl
