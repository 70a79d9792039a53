/*
 * Gives drawing tests a prepared environment and an in-memory screen whose pixels can be searched.
 * The setup functions fill the data store, colour table and language that the drawing code reads,
 * so they come before any drawing. A TestScreen then owns the pixels behind its bitmap, and its
 * probes go through one accessor that hides the order of rows in memory.
 */
#include "support/ui_canvas.h"

#include <algorithm>

#include "board/util/u_convert.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "gfx/text/u_wstring.h"

void TEST_UI_vInit(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  TEST_vServiceInit();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
}

void TEST_UI_vDistinctColors(void) {
  for (U32 i = 0; i < COLOR_TABLE_SIZE; i++) gCOLOR_pcolColorTable[i] = TEST_UI_Entry(i);
}

void TEST_UI_vLanguage(U32 u32Language) {
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), u32Language, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
}

// Two pixels share a 32-bit word; the extra word covers an odd pixel count.
TestScreen::TestScreen(S32 w, S32 h, COLOR fill) : store(static_cast<size_t>(w) * h / 2 + 1) {
  TEST_vBitmapOver(&bmp, &store, w, h);
  for (S32 y = 0; y < h; y++)
    for (S32 x = 0; x < w; x++) at(x, y) = fill;
}

// y counts up from the bottom while memory starts with the top row: on a 600-row screen y = 0 is
// memory row 599. Coordinates are not checked.
COLOR& TestScreen::at(S32 x, S32 y) {
  return reinterpret_cast<COLOR*>(store.data())[x + static_cast<size_t>(bmp.__u32PixelWidthOfBuffer) *
                                                        (bmp.pixels_high_full_screen - 1 - y)];
}

COLOR TestScreen::get(S32 x, S32 y) const { return const_cast<TestScreen*>(this)->at(x, y); }

TestScreen::Box TestScreen::colored(COLOR c) const {
  // The box starts inside out, so the first match sets all four edges; x1 still at -1 afterwards
  // means no match.
  S32 x0 = bmp.pixels_wide, y0 = bmp.pixels_high, x1 = -1, y1 = -1;
  for (S32 y = 0; y < bmp.pixels_high; y++) {
    for (S32 x = 0; x < bmp.pixels_wide; x++) {
      if (get(x, y) != c) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TestScreen::Box TestScreen::drawn() const {
  S32 x0 = bmp.pixels_wide, y0 = bmp.pixels_high, x1 = -1, y1 = -1;
  for (S32 y = 0; y < bmp.pixels_high; y++) {
    for (S32 x = 0; x < bmp.pixels_wide; x++) {
      // Compares with the standard background, not with the fill given to the constructor, so a
      // screen filled otherwise counts as drawn all over.
      if (get(x, y) == TEST_UI_BACKGROUND) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::vector<S32> TestScreen::rowsWith(COLOR c, S32 x0, S32 x1) const {
  std::vector<S32> rows;
  for (S32 y = 0; y < bmp.pixels_high; y++) {
    for (S32 x = std::max(x0, 0); x <= std::min(x1, bmp.pixels_wide - 1); x++) {
      if (get(x, y) == c) {
        rows.push_back(y);
        // One hit is enough, so a row is listed once, and the rows come out in ascending order.
        break;
      }
    }
  }
  return rows;
}

// The two minima are independent, so the point returned need not be white itself: white pixels at
// (5, 9) and (8, 3) give (5, 3). The size stays 0 even on a hit, so test x for -1.
TestScreen::Box TestScreen::white(S32 x0, S32 y0, S32 x1, S32 y1) const {
  Box found{-1, -1, 0, 0};
  S32 lowest = 1 << 30, leftmost = 1 << 30;
  for (S32 y = std::max(y0, 0); y <= std::min(y1, bmp.pixels_high - 1); y++) {
    for (S32 x = std::max(x0, 0); x <= std::min(x1, bmp.pixels_wide - 1); x++) {
      if (get(x, y) != G_COLOR_WHITE) continue;
      lowest = std::min(lowest, y), leftmost = std::min(leftmost, x);
    }
  }
  if (lowest == (1 << 30)) return found;
  return {leftmost, lowest, 0, 0};
}

S32 TEST_UI_BaselineLift(const FONT_DEF* pFont) {
  TestScreen s(200, 200);
  POINT at{20, 80};
  // In a 16-bit language the text is read as two-byte characters, high byte first, so both "H" and
  // the terminator need two bytes.
  G_STRING_vPut(&s.bmp, G_COLOR_WHITE, &at, pFont, U_WSTRING_bIsUnicodeLanguage() ? "\0H\0\0" : "H");
  const TestScreen::Box w = s.white(0, 0, 199, 199);
  // Relative to the anchor row 80: a lowest white row of 83 gives 3.
  return w.y - 80;
}
