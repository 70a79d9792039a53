// Hand-made fonts, bitmap tables and a palette for the chart engine's text and bitmap tests,
// so that no pixel expectation depends on the committed glyph tables.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/gr/gr_context.h"

// One glyph: its advance byte and its rows as art, top row first, '#' ink.
struct EngineGlyphArt {
  UCHAR advance;
  std::vector<std::string> rows;
};

// A glyph table in the engine's format (256 little-endian offsets, 0xFFFFFFFF, the blank block,
// then one block per glyph in code order) and a descriptor over it.
class EngineTestFont {
 public:
  // The 6 x 9 test font (descender 2): glyphs '1', '2', 'A', 'B', 'F', 'T', 'a', 'b', 'c',
  // a narrow 'i' (advance 4) and a 'W' whose advance byte (8) is wider than its cell.
  EngineTestFont();
  // Any font: width x height cells, RowSize (width + 7) / 8.
  EngineTestFont(const char* name, SINT width, SINT height, SINT descender, const std::map<UCHAR, EngineGlyphArt>& glyphs);
  EngineTestFont(const EngineTestFont&) = delete;
  EngineTestFont& operator=(const EngineTestFont&) = delete;

  FONT* font() { return &m_font; }
  const std::vector<UCHAR>& table() const { return m_table; }

 private:
  void build(const char* name, SINT width, SINT height, SINT descender, const std::map<UCHAR, EngineGlyphArt>& glyphs);
  std::vector<UCHAR> m_table;
  FONT m_font;
};

// A table of 4-bit bitmaps from art: each bitmap's rows top first, one hex digit per pixel;
// rows are stored bottom row first, rowbytes bytes each (padding 0), the even pixel in the
// high nibble; bitmap n at n x (rowbytes x height).
std::vector<UCHAR> TEST_EngineBitmapTable(const std::vector<std::vector<std::string>>& bitmaps, SINT rowbytes);

// The test palette (256 entries): entry 0 is 0x0F0F, entries 1-15 are 0x0v0A, the rest
// 0x5555. Install it with gr_SetColorPalette.
const U16* TEST_EnginePalette();
// Legend of canvases drawn with the test palette on a 0 background: '.' 0, '#' 0xFFFF (the
// ink used by the tests), 'o' palette entry 0, '1'-'9' and 'a'-'f' palette entries 1-15.
const std::map<char, U16>& TEST_EnginePaletteLegend();
