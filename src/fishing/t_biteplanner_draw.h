// The prediction menu's layer (287): the sums and texts of its drawing, kept apart so that the
// geometry can be checked on its own.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "gfx/raster/g_buffers.h"

// The menu's left edge in the area the information column leaves free from x0.
S32 T_BITEPLANNER_s32MenuLeft(U32 u32XOrigin);
// Fill steps of the popup slider (0-126; 0 while the maximum is 0 or less).
U32 T_BITEPLANNER_u32SliderFill(S32 s32Value, S32 s32Maximum);
// Fill steps of the progress window (0-364).
U32 T_BITEPLANNER_u32ProgressFill(U32 u32Percentage);
// A count with "," every three digits and " pts" ("1,234,567 pts").
void T_BITEPLANNER_vFormatPoints(S32 s32Count, char* pText, size_t bytes);
// The title bar's lake name: whole up to 40 characters, else its first 39 and "...".
void T_BITEPLANNER_vTitleName(const char* pName, char* pText, size_t bytes);
void T_BITEPLANNER_vDrawProgressBar(BITMAP* pBitmap, U32 u32Percentage, const char* pTitle);
void T_BITEPLANNER_vDrawBoldBox(BITMAP* pBitmap, COLOR color, S32 x, S32 y, S32 w, S32 h, S32 s32Width);
