// Drawing 32-bit RGBA images (IMAGE32, and form-5 icons) into a BITMAP: whole, in part, in one
// half, or turned by any angle with bilinear sampling. Coordinates are logical (y up); an
// image is placed by its lower-left pixel unless stated. Streams and blends: g_image_types.h.
#pragma once

#include "gfx/image/g_image_types.h"

// The whole image with the shift blend, written straight into the buffer, and only when the
// image lies wholly inside the clip rectangle (and has rows); a write also needs its pixel
// inside pixels_wide x pixels_high.
void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
// Identical to G_IMAGE32_vPut.
void G_IMAGE32_vPutBitmap(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
// The whole image clipped pixel by pixel, exact blend (the image given as a form-5 icon).
void G_IMAGE32_vPutOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptLowerLeft);
// As G_IMAGE32_vPut, restricted to rows and columns: u8Top 1 rows 0 .. h / 2, 2 rows h / 2 .. h,
// else all; u8Left 1 columns 0 .. w / 2, 2 columns w / 2 .. w, else all (row 0 the bottom row).
void G_IMAGE32_vPut_Half(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U8 u8Top, U8 u8Left);
// The lower trunc(fHightPercent x h) rows (fractions clamped to 0 .. 1), clipped per pixel,
// exact blend. A width fraction below 1 draws the left trunc(fwidthPercent x w) columns of
// each row; the rest of the row is read and passed over.
void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, float fwidthPercent,
                            float fHightPercent);

// The image turned counterclockwise by dRotateAngle (radians) about pptRotateCenter (image
// coordinates), which lands on pptAnchor; bilinear, inside the bitmap's pixels_wide x
// pixels_high. The stream must hold pixel records only.
void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                           const POINT* pptRotateCenter, double dRotateAngle);
// The same inside 1024 x 600 whatever the bitmap, with the older channel rounding.
void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle);

// --- the stream and the blends, shared by the image drawers --------------------------------

// One record of an IMAGE32 stream.
struct G_IMAGE32_RECORD {
  U8 u8Red, u8Green, u8Blue, u8Alpha;
  BOOLEAN bRun;
  U32 u32Count;  // pixels of a run record
};

inline G_IMAGE32_RECORD G_IMAGE32_recordRead(const U8* pu8Record) {
  G_IMAGE32_RECORD record;
  record.u8Red = pu8Record[0];
  record.u8Green = pu8Record[1];
  record.u8Blue = pu8Record[2];
  record.u8Alpha = pu8Record[3];
  record.bRun = (pu8Record[0] == G_IMAGE32_RUN_MARK && pu8Record[3] == 0) ? TRUE : FALSE;
  record.u32Count = record.bRun ? (static_cast<U32>(pu8Record[1]) | (static_cast<U32>(pu8Record[2]) << 8)) : 0;
  return record;
}

// The record's colour in RGB565.
inline COLOR G_IMAGE32_colorOf(const G_IMAGE32_RECORD& record) {
  return static_cast<COLOR>(((record.u8Red >> 3) << 11) | ((record.u8Green >> 2) << 5) | (record.u8Blue >> 3));
}

// (A x s + (255 - A) x o) >> 8 per channel.
inline COLOR G_IMAGE32_colorShiftBlend(COLOR colorNew, COLOR colorOld, U32 u32Alpha) {
  U32 na = 255 - u32Alpha;
  U32 r = (((colorNew >> 11) & 31u) * u32Alpha + ((colorOld >> 11) & 31u) * na) >> 8;
  U32 g = (((colorNew >> 5) & 63u) * u32Alpha + ((colorOld >> 5) & 63u) * na) >> 8;
  U32 b = ((colorNew & 31u) * u32Alpha + (colorOld & 31u) * na) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// (A x s + (255 - A) x o) / 255 per channel, rounded down.
inline COLOR G_IMAGE32_colorExactBlend(COLOR colorNew, COLOR colorOld, U32 u32Alpha) {
  U32 na = 255 - u32Alpha;
  U32 r = (((colorNew >> 11) & 31u) * u32Alpha + ((colorOld >> 11) & 31u) * na) / 255;
  U32 g = (((colorNew >> 5) & 63u) * u32Alpha + ((colorOld >> 5) & 63u) * na) / 255;
  U32 b = ((colorNew & 31u) * u32Alpha + (colorOld & 31u) * na) / 255;
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// The pixel at logical (x, y) when it lies inside the clip rectangle, else 0: what the
// blending drawers read as the old pixel.
COLOR G_IMAGE32_colorOldPixel(const BITMAP* pDest, S64 x, S64 y);
// G_PIXEL_vPut for coordinates that may lie outside the PIXEL range.
void G_IMAGE32_vPutPixel64(BITMAP* pDest, S64 x, S64 y, COLOR color);
// A fraction clamped to 0 .. 1 (NaN counts as 0).
float G_IMAGE32_fClampFraction(float f);
