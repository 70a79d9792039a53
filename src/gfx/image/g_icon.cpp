/*
 * Draws icons into a bitmap by two routes chosen from eCompression. The 4-bit forms go through
 * G_ICON_vDecompressAndPutIndirect, which turns each data position into a colour index or
 * "transparent", looks the index up in the shared palette pointer and hands the pixel to a
 * placement function. The unturned and quarter-turn drawers differ just in the placement function
 * they pass. The RGBA form skips palette and placement and goes to the IMAGE32 drawers.
 * G_ICON_vSetIconPalette must run before a 4-bit icon is drawn, or nothing appears.
 */
#include "gfx/image/g_icon.h"

#include <cmath>

#include "gfx/image/g_image32.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/image/u_rle_nibble.h"

namespace {

// The 16 colours of the 4-bit icons; set once at start-up.
const COLOR* s_pcolorLookup = nullptr;

// Nibble i of a byte sequence, high nibble first.
U8 s_u8Nibble(const void* pvBytes, S64 i) {
  U8 u8Byte = static_cast<const U8*>(pvBytes)[i / 2];
  return static_cast<U8>((i % 2 == 0) ? (u8Byte >> 4) : (u8Byte & 0x0F));
}

// Pixel nX of data row r of a form-0 picture: 8 pixels per native 32-bit word, the first pixel
// in the top nibble.
U8 s_u8PaddedNibble(const BITMAP* pBitmap, S64 nX, S64 r) {
  // The row stride is the buffer's pixel width, not the icon's, so padding at a row's end is
  // stepped over. With a stride of 16, pixel 3 of row 2 is in word (3 + 32) / 8 = 4, shifted right
  // by 4 * (7 - 3) = 16 bits. The shift looks at nX alone, which needs a stride that is a multiple
  // of 8.
  U32 u32Word = pBitmap->pBuffer[(nX + r * static_cast<S64>(pBitmap->__u32PixelWidthOfBuffer)) / 8];
  return static_cast<U8>((u32Word >> (4 * (7 - nX % 8))) & 0xF);
}

constexpr U8 s_u8MaskTransparent = 0xF;

void s_vPutWithRotation(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, S32 nRotation) {
  // The unturned function is the starting value, so a rotation outside 1 to 3 still draws the
  // icon.
  G_ICON_PUT_PIXEL_FUNCTION* pPut = G_ICON_vRot0PutPixel;
  if (nRotation == G_ICON_ROTATE_90) pPut = G_ICON_vRot90PutPixel;
  if (nRotation == G_ICON_ROTATE_180) pPut = G_ICON_vRot180PutPixel;
  if (nRotation == G_ICON_ROTATE_270) pPut = G_ICON_vRot270PutPixel;
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptAnchor, pPut, nullptr);
}

}  // namespace

// Passing null turns 4-bit drawing off, because the decoder returns early without a palette. The
// table must outlive its use here.
void G_ICON_vSetIconPalette(COLOR* pcolorTable) { s_pcolorLookup = pcolorTable; }

U32 G_ICON_u32GetWidth(const ICON* pIcon) { return (pIcon == nullptr) ? 0 : static_cast<U32>(pIcon->nWidth); }

U32 G_ICON_u32GetHeight(const ICON* pIcon) { return (pIcon == nullptr) ? 0 : static_cast<U32>(pIcon->nHeight); }

void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void*) {
  // The sum is made in 64 bits so that an anchor near the 32-bit limit cannot wrap back into the
  // visible area.
  G_IMAGE32_vPutPixel64(pDest, static_cast<S64>(pptAnchor->x) + nX, static_cast<S64>(pptAnchor->y) + nY, color);
}

void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void*) {
  // With the anchor at (10, 20), icon pixel (3, 0) lands on (10, 17): the bottom row now runs
  // downwards from the anchor.
  G_IMAGE32_vPutPixel64(pDest, static_cast<S64>(pptAnchor->x) + nY, static_cast<S64>(pptAnchor->y) - nX, color);
}

void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void*) {
  G_IMAGE32_vPutPixel64(pDest, static_cast<S64>(pptAnchor->x) - nX, static_cast<S64>(pptAnchor->y) - nY, color);
}

void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void*) {
  G_IMAGE32_vPutPixel64(pDest, static_cast<S64>(pptAnchor->x) - nY, static_cast<S64>(pptAnchor->y) + nX, color);
}

void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther) {
  if (pIcon == nullptr || pIcon->pBitmap == nullptr || s_pcolorLookup == nullptr) return;
  const S32 w = pIcon->nWidth;
  const S32 h = pIcon->nHeight;
  const void* pMask = pIcon->pMask;
  // Calls pixelAt once per pixel in data order, left to right and top row first. The run-length
  // forms depend on this, since their decoders can only step forward.
  auto visit = [&](auto&& pixelAt) {
    // pixelAt(nX, r) gives the index, or -1 for a transparent pixel.
    for (S32 r = 0; r < h; r++) {
      S32 nY = h - 1 - r;
      for (S32 nX = 0; nX < w; nX++) {
        int nIndex = pixelAt(nX, r);
        if (nIndex >= 0) pPutPixel(pDest, pptAnchor, nX, nY, s_pcolorLookup[nIndex], vpOther);
      }
    }
  };

  switch (pIcon->eCompression) {
    case ICON_PADDED_BITMAPS: {
      const BITMAP* pPicture = static_cast<const BITMAP*>(pIcon->pBitmap);
      const BITMAP* pMaskBitmap = static_cast<const BITMAP*>(pMask);
      visit([&](S32 nX, S32 r) -> int {
        if (pMaskBitmap != nullptr && s_u8PaddedNibble(pMaskBitmap, nX, r) == s_u8MaskTransparent) return -1;
        return s_u8PaddedNibble(pPicture, nX, r);
      });
      break;
    }
    case ICON_UNPADDED_BUFFERS:
      visit([&](S32 nX, S32 r) -> int {
        // Rows follow each other without padding, even in mid-byte: with w = 5, row 1 starts at
        // nibble 5, the low half of byte 2.
        S64 i = static_cast<S64>(r) * w + nX;
        if (pMask != nullptr && s_u8Nibble(pMask, i) == s_u8MaskTransparent) return -1;
        return s_u8Nibble(pIcon->pBitmap, i);
      });
      break;
    case ICON_TRANSPARENT_COLOR: {
      // In this form pMask points to one byte holding the transparent index, not to a mask
      // picture, so it must exist before it is read.
      if (pMask == nullptr) return;
      U8 u8Transparent = *static_cast<const U8*>(pMask);
      visit([&](S32 nX, S32 r) -> int {
        U8 u8Index = s_u8Nibble(pIcon->pBitmap, static_cast<S64>(r) * w + nX);
        return (u8Index == u8Transparent) ? -1 : u8Index;
      });
      break;
    }
    case ICON_RLE_BUFFERS: {
      NIBBLE_RLE_STATE picture;
      NIBBLE_RLE_STATE mask;
      U_RLE_NIBBLE_vInit(&picture, static_cast<const U8*>(pIcon->pBitmap));
      if (pMask != nullptr) U_RLE_NIBBLE_vInit(&mask, static_cast<const U8*>(pMask));
      visit([&](S32, S32) -> int {
        // The picture is advanced before the mask is tested. Returning first on a masked pixel
        // would leave the picture stream one pixel behind the mask.
        U8 u8Index = U_RLE_NIBBLE_u8GetNext(&picture);
        if (pMask != nullptr && U_RLE_NIBBLE_u8GetNext(&mask) == s_u8MaskTransparent) return -1;
        return u8Index;
      });
      break;
    }
    case ICON_RLE_TRANSPARENT_COLOR: {
      if (pMask == nullptr) return;
      U8 u8Transparent = *static_cast<const U8*>(pMask);
      NIBBLE_RLE_STATE picture;
      U_RLE_NIBBLE_vInit(&picture, static_cast<const U8*>(pIcon->pBitmap));
      visit([&](S32, S32) -> int {
        U8 u8Index = U_RLE_NIBBLE_u8GetNext(&picture);
        return (u8Index == u8Transparent) ? -1 : u8Index;
      });
      break;
    }
    default:
      break;
  }
}

void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft) {
  if (pIcon == nullptr) return;
  if (pIcon->eCompression == ICON_PNG_IMAGE32) {
    if (pIcon->nWidth <= 59 || pIcon->nHeight <= 59) {
      G_IMAGE32_vPutOld(pDest, pIcon, pptLowerLeft);
    } else {
      // The descriptor borrows the icon's data and lives just for this call; no pixels are copied.
      IMAGE32 image = {pIcon->pBitmap, pIcon->pMask, pIcon->nWidth, pIcon->nHeight,
                       static_cast<U32>(pIcon->eCompression)};
      G_IMAGE32_vPut(pDest, &image, pptLowerLeft);
    }
    return;
  }
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptLowerLeft, G_ICON_vRot0PutPixel, nullptr);
}

void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, G_ICON_ROTATION eRotation) {
  if (pIcon == nullptr || pIcon->eCompression == ICON_PNG_IMAGE32) return;
  s_vPutWithRotation(pDest, pIcon, pptAnchor, eRotation);
}

void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                             const POINT* pptRotateCenter, double dRotateAngle) {
  if (pIcon == nullptr) return;
  if (pIcon->eCompression == ICON_PNG_IMAGE32) {
    G_IMAGE32_vPutRotatedOld(pDest, pIcon, pptAnchor, pptRotateCenter, dRotateAngle);
    return;
  }
  // Quarter turns from the angle in degrees, 45 degrees early; out-of-range and non-numbers
  // count as no turn.
  double dQuarter = (45.0 + dRotateAngle * 57.29577951471995) * 0.011111111111111112;
  // The range is tested before the cast, so NaN and huge values never reach it. An angle of 100
  // degrees gives 145 / 90 = 1.61, hence 1; 315 degrees gives about 4, where the turn is back to
  // none.
  S32 nRotation = (dQuarter >= 1.0 && dQuarter < 4.0) ? static_cast<S32>(dQuarter) : 0;
  s_vPutWithRotation(pDest, pIcon, pptAnchor, nRotation);
}
