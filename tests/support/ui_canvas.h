// Drawing fixtures of the readout and dialog tests: the service layer, the data store with a
// model, unit conversion and the fonts set up once; a colour table with a distinct value in
// every entry (none of them white, so white pixels are text); a 1024 x 600 screen bitmap on a
// background that no entry holds; and probes of rows, columns and text lines.
#pragma once

#include <vector>

#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "base/g_types.h"

// Once per process: service layer, empty data store with model 494, unit conversion, fonts and
// the icon palette.
void TEST_UI_vInit(void);
// Every colour entry i gets TEST_UI_Entry(i).
void TEST_UI_vDistinctColors(void);
constexpr COLOR TEST_UI_Entry(U32 i) { return static_cast<COLOR>(0x0100 + i); }
constexpr COLOR TEST_UI_BACKGROUND = 0x0042;
// The user-interface language ("SLNG") and the 16-bit text flag with it.
void TEST_UI_vLanguage(U32 u32Language);

struct TestScreen {
  std::vector<U32> store;
  BITMAP bmp{};
  explicit TestScreen(S32 w = 1024, S32 h = 600, COLOR fill = TEST_UI_BACKGROUND);
  COLOR& at(S32 x, S32 y);
  COLOR get(S32 x, S32 y) const;
  // The lower-left corner and size of every pixel that is not the background (w = 0: none).
  struct Box {
    S32 x = 0, y = 0, w = 0, h = 0;
  };
  Box drawn() const;
  Box colored(COLOR c) const;
  // Rows (y) that hold at least one pixel of colour c between columns x0 and x1 inclusive.
  std::vector<S32> rowsWith(COLOR c, S32 x0, S32 x1) const;
  // The lowest and leftmost white pixel inside a rectangle (x = -1 when none).
  Box white(S32 x0, S32 y0, S32 x1, S32 y1) const;
};

// How far above a text's anchor the lowest full-coverage pixel of "H" lies (the baseline row
// of the glyph relative to the anchor), measured by drawing.
S32 TEST_UI_BaselineLift(const FONT_DEF* pFont);
