// The frame layout the drawing library expects, for bitmaps the tests draw into.
#pragma once

#include <vector>

#include "base/g_types.h"

// A width x height bitmap over store (at least width * height / 2 words), y up, clipped to
// the whole surface.
void TEST_vBitmapOver(BITMAP* pBitmap, std::vector<U32>* store, S32 width, S32 height);
