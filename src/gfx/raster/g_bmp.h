// Bulk operations on bitmaps: fill, region copy and rectangle copies. They work on 32-bit
// words or whole rows; none takes a lock.
#pragma once

#include "base/g_types.h"

// Fills the whole buffer, ignoring the clip rectangle: (stride / 2) x rows 32-bit words with
// the colour in both halves.
void G_BMP_vSet(BITMAP* pDest, COLOR color);

// For each of the source's pixels_high_full_screen rows r (0 = top buffer row), copies
// u32Length pixels from source element pixSource + r x source stride to destination element
// pixDestination + r x destination stride. No clipping; rows must not overlap.
void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource, PIXEL pixDestination,
                       U32 u32Length);

// Copies the u32Width x u32Height rectangle with lower-left corner pLogicalSrc in the source
// to the one with lower-left corner pLogicalDest in the destination, one row copy per row,
// top row first. No clipping.
void G_BMP_vPlaceLogicalOnLogical(BITMAP* pDestBitmap, POINT* pLogicalDest, BITMAP* pSrcBitmap, POINT* pLogicalSrc,
                                  U32 u32Width, U32 u32Height);

// Copies the block whose top-left corner is physical pSrc to the block whose lower-left
// corner is logical pLogicalDest, keeping the picture's orientation, pixel by pixel through
// the clipped put. Source pixels equal to colorTransparency are skipped, unless it is
// 0xFFFE, which copies every pixel.
void G_BMP_vCopyPhysicalToLogical(BITMAP* pDestBitmap, POINT* pLogicalDest, BITMAP* pSrcBitmap, POINT* pSrc,
                                  U32 u32Width, U32 u32Height, COLOR colorTransparency);

// The transparency value that copies every pixel.
constexpr COLOR G_BMP_COPY_ALL = 0xFFFE;
