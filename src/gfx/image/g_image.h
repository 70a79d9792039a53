// Drawing 16-bit RGB565 images (IMAGE) into a BITMAP, clipped pixel by pixel. The stream holds
// the bottom row first; 0xFFFF and a count stand for that many copies of the row's last colour
// (0 at a row's start). Coordinates are logical (y up); the image's lower-left pixel goes at
// pptLowerLeft.
#pragma once

#include "gfx/image/g_image_types.h"

// The whole image. A run stops at its row's end (the rest of its count is dropped).
void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft);
// The lower trunc(fHightPercent x h) rows, fractions clamped to 0 .. 1. A width fraction below
// 1 draws the left trunc(fwidthPercent x w) columns of each row and passes over the rest.
void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                          float fHightPercent);
// The lower rows of an uncoded picture (every value a pixel, 0xFFFF included): row i is the
// data from i x w on, of which the left trunc(fwidthPercent x w) values are drawn. Fractions
// above 1 count as 1, so the data is never read beyond its w x h values.
void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                       float fHightPercent);
