// Texture images of the terrain tiles: the fusion of shade, height and photo maps into 512 x 512
// RGB565 textures, in-place shading, 24-bit reduction and expansion, halving and mip-map chains.
// The three channels of a pixel travel together in one 32-bit word (the 0x07E0F81F spread).
#include "terrain/render/ts_display.h"

namespace {

// Blue sits in bits 0..4, red in 11..15 and green in 21..26. The gaps take a product with 32 or a
// sum of four pixels without a carry into the next channel.
constexpr U32 kSpread = 0x07E0F81Fu;
constexpr int kSide = 512;

inline U32 s_Spread(U16 p) { return (p | (static_cast<U32>(p) << 16)) & kSpread; }
inline U16 s_Fold(U32 e) {
  // Masking first removes the fraction bits that the caller's shift left in the gaps, which would
  // otherwise fall into a neighbouring channel.
  e &= kSpread;
  return static_cast<U16>(e | (e >> 16));
}
// Each channel x f / 32, truncated (f 0..32).
inline U16 s_ShadeBy(U16 p, U32 f) { return s_Fold((s_Spread(p) * f) >> 5); }

inline U16 s_Pack(const U8* rgb) {
  return static_cast<U16>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

void s_vDownScale24(U16* dst, S32 width, S32 height, const U8* pixels, bool flip) {
  // Pixels are picked, not averaged: a width of 1024 takes every second one. A remainder over a
  // multiple of 512 is left out at the end.
  const S32 stepX = width / kSide, stepY = height / kSide;
  for (int r = 0; r < kSide; r++) {
    const U8* row = pixels + static_cast<int64_t>(r) * stepY * width * 3;
    U16* out = dst + static_cast<int64_t>(flip ? kSide - 1 - r : r) * kSide;
    for (int c = 0; c < kSide; c++) out[c] = s_Pack(row + static_cast<int64_t>(c) * stepX * 3);
  }
}

}  // namespace

void tsDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap) {
  for (int r = 0; r < kSide; r++) {
    // The maps are stored in the opposite row order to the texture, so output row 0 reads map row
    // 511.
    const U8* h = heightMap + (kSide - 1 - r) * kSide;
    const U8* s = shadeMap + (kSide - 1 - r) * kSide;
    U16* out = dst + r * kSide;
    // The table holds 256 shades for each height: height 2 with shade 10 reads entry 522.
    for (int c = 0; c < kSide; c++) out[c] = colorMap[h[c] * 256 + s[c]];
  }
}

void tsDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap, const U8* heightMap,
                                    const U16* colorMap, S32 enlarge) {
  for (int r = 0; r < kSide; r++) {
    const U8* h = heightMap + (kSide - 1 - r) * kSide;
    const U8* s = shadeMap + (kSide - 1 - r) * kSide;
    // When enlarging, the photo is 256 x 256 and each pixel covers 2 x 2 texels. Its rows run in
    // the texture's order, unlike the maps'.
    const U16* photo = enlarge ? photoMap + (r / 2) * (kSide / 2) : photoMap + r * kSide;
    U16* out = dst + r * kSide;
    for (int c = 0; c < kSide; c++) {
      if (h[c] <= 128) {
        out[c] = colorMap[h[c] * 256 + s[c]];
      } else {
        // The lift by 16 keeps the factor within 2..31, so the darkest shade still leaves 2/32 of
        // the photo's brightness.
        const U32 shade = s[c] + 16u > 255u ? 255u : s[c] + 16u;
        out[c] = s_ShadeBy(enlarge ? photo[c / 2] : photo[c], shade >> 3);
      }
    }
  }
}

void tsDisplay_Shade(U16* land, const U8* shade) {
  for (int r = 0; r < 256; r++) {
    for (int c = 0; c < 256; c++) {
      const U32 s = shade[2 * r * kSide + 2 * c];
      // Shade 0 gives factor 4, and shades from 223 up give 32, which leaves the pixel unchanged.
      const U32 f = (s + 33u > 256u ? 256u : s + 33u) >> 3;
      land[r * 256 + c] = s_ShadeBy(land[r * 256 + c], f);
    }
  }
}

void tsDisplay_DownScale24(U16* dst, S32 width, S32 height, const U8* pixels) {
  s_vDownScale24(dst, width, height, pixels, false);
}

void tsDisplay_FlipDownScale24(U16* final, S32 width, S32 height, const U8* pixels) {
  s_vDownScale24(final, width, height, pixels, true);
}

void tsDisplay_UpScale24(U8* dst, S32 width, S32 height, const U16* pixels) {
  const int64_t n = static_cast<int64_t>(width) * height;
  for (int64_t i = 0; i < n; i++) {
    const U16 p = pixels[i];
    dst[3 * i] = static_cast<U8>((p >> 8) & 0xF8);
    dst[3 * i + 1] = static_cast<U8>((p >> 3) & 0xFC);
    dst[3 * i + 2] = static_cast<U8>((p << 3) & 0xF8);
  }
}

void tsDisplay_DownScale(U16* dst, S32 width, S32 height, const U16* pixels) {
  const S32 w2 = width >> 1, h2 = height >> 1;
  if (w2 < 1 || h2 < 1) return;
  for (S32 i = 0; i < h2; i++) {
    const U16* a = pixels + static_cast<int64_t>(2 * i) * width;
    const U16* b = a + width;
    U16* out = dst + static_cast<int64_t>(i) * w2;
    for (S32 j = 0; j < w2 - 1; j++) {
      // The last row averages only two pixels side by side, and the last column is copied without
      // averaging.
      if (i < h2 - 1) {
        out[j] = s_Fold((s_Spread(a[2 * j]) + s_Spread(a[2 * j + 1]) + s_Spread(b[2 * j]) + s_Spread(b[2 * j + 1])) >> 2);
      } else {
        out[j] = s_Fold((s_Spread(a[2 * j]) + s_Spread(a[2 * j + 1])) >> 1);
      }
    }
    out[w2 - 1] = a[2 * w2 - 2];
  }
}

void tsDisplay_CreateMipMap(U16* dst, S32 width, S32 height, const U16* /*pixels*/, S32 levels) {
  // Level 0 is read from dst, so the image must already be there. The levels follow without gaps:
  // for 512 x 512, level 1 starts at pixel 262144 and level 2 at 327680.
  U16* level = dst;
  for (S32 k = 1; k <= levels; k++) {
    const S32 w = width >> (k - 1), h = height >> (k - 1);
    if (w < 2 || h < 2) return;
    U16* next = level + static_cast<int64_t>(w) * h;
    tsDisplay_DownScale(next, w, h, level);
    level = next;
  }
}
