// The library's 8-bit palette bitmaps (rows from the bottom up) and the BMP loader.
#pragma once

#include "base/types.h"
#include "lakechart/cl_library.h"

struct CL_BITMAP {
  ClPalette palette;
  int width;
  int height;
  U8* pixels;  // from the library heap; null: not valid
};

constexpr int CL_BMP_MAX_SIDE = 4096;

void BmInit(CL_BITMAP* b);
// 1, or 0 when the heap cannot supply the pixels (the non-fatal form: sizes may come from a card).
int BmCreate(CL_BITMAP* b, int width, int height, const ClPalette* palette);
void BmDestroy(CL_BITMAP* b);
void BmClear(CL_BITMAP* b, U8 index);
int BmIsValid(const CL_BITMAP* b);
// Loads an uncompressed 8-bit BMP of 1-4096 x 1-4096 whose rows lie in the file: 0, 11 (file
// error or another form) or 12 (no memory); on failure the bitmap holds no pixels.
int BmLoad(CL_BITMAP* b, const char* path);
// Rotates the work image about (cx, cy) by degrees (counter-clockwise) into width x height
// pixels (rows from the bottom); output pixels whose source lies outside are left alone.
void BmRotateCopy(const CL_BITMAP* work, int cx, int cy, int degrees, U8* pixels, int width, int height);
