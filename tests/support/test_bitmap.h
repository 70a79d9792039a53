// The frame layout the drawing library expects, for bitmaps the tests draw into.
#pragma once

#include <utility>
#include <vector>

#include "base/g_types.h"

// A width x height bitmap over store (at least width * height / 2 words), y up, clipped to
// the whole surface.
void TEST_vBitmapOver(BITMAP* pBitmap, std::vector<U32>* store, S32 width, S32 height);

// The whole 1024 x 600 screen over a store of its own, every pixel fill, and a pixel of it at
// (x, y), y up: the surface the pane tests draw into and read back.
struct TestScreenSurface {
  explicit TestScreenSurface(COLOR fill = 0);
  TestScreenSurface(const TestScreenSurface&) = delete;  // the bitmap points into the store
  TestScreenSurface& operator=(const TestScreenSurface&) = delete;
  COLOR At(S32 x, S32 y) const;
  std::vector<U32> store;
  BITMAP bmp{};
};

// A reference picture (drawn alone over a plain background) against a picture over the same
// store layout: how many pixels the reference draws, and how many of them the picture shows in
// another colour.
std::pair<int, int> TEST_ComparePixels(const std::vector<U32>& reference, const std::vector<U32>& picture,
                                       COLOR background);
