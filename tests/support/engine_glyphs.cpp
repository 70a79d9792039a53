// Hand-made fonts, bitmap tables and the test palette of the chart engine's text tests.
#include "support/engine_glyphs.h"

#include <cstring>

namespace {

const std::map<UCHAR, EngineGlyphArt>& s_TestGlyphs() {
  static const std::map<UCHAR, EngineGlyphArt> s_glyphs = {
      {'1', {6, {"......", "..#...", ".##...", "..#...", "..#...", "..#...", ".###..", "......", "......"}}},
      {'2', {6, {"......", ".##...", "#..#..", "...#..", "..#...", ".#....", "####..", "......", "......"}}},
      {'A', {6, {"......", ".###..", "#...#.", "#...#.", "#####.", "#...#.", "#...#.", "......", "......"}}},
      {'B', {6, {"......", "####..", "#...#.", "####..", "#...#.", "#...#.", "####..", "......", "......"}}},
      {'F', {6, {"......", "......", "###...", "#.....", "##....", "#.....", "#.....", "......", "......"}}},
      {'T', {6, {"......", "#####.", "..#...", "..#...", "..#...", "..#...", "..#...", "......", "......"}}},
      {'a', {6, {"......", "......", "......", ".###..", "...#..", ".###..", ".####.", "......", "......"}}},
      {'b', {6, {"......", "#.....", "#.....", "###...", "#..#..", "#..#..", "###...", "......", "......"}}},
      {'c', {6, {"......", "......", "......", ".###..", "#.....", "#.....", ".###..", "......", "......"}}},
      {'i', {4, {"......", ".#....", "......", "##....", ".#....", ".#....", "###...", "......", "......"}}},
      {'W', {8, {"......", "#...#.", "#...#.", "#.#.#.", "#.#.#.", "##.##.", "#...#.", "......", "......"}}},
  };
  return s_glyphs;
}

void s_vAppendLE32(std::vector<UCHAR>* out, U32 v) {
  // Shifting the value gives little-endian bytes whatever the byte order of the host.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<UCHAR>(v >> (8 * i)));
}

}  // namespace

EngineTestFont::EngineTestFont() {
  build("TestFont06x09", 6, 9, 2, s_TestGlyphs());
}

EngineTestFont::EngineTestFont(const char* name, SINT width, SINT height, SINT descender,
                               const std::map<UCHAR, EngineGlyphArt>& glyphs) {
  build(name, width, height, descender, glyphs);
}

void EngineTestFont::build(const char* name, SINT width, SINT height, SINT descender,
                           const std::map<UCHAR, EngineGlyphArt>& glyphs) {
  // The 6 x 9 font has 1 byte per row, and its block is 9 row bytes plus the advance byte, so 10.
  const SINT rowSize = (width + 7) / 8;
  const SINT blockSize = rowSize * height + 1;
  // 256 offsets and the end word take 257 x 4 = 1028 bytes. The blank block starts there, and a
  // code without a glyph keeps that offset.
  std::vector<U32> offsets(256, 1028);
  U32 next = 1028 + static_cast<U32>(blockSize);
  for (const auto& g : glyphs) {
    offsets[g.first] = next;
    next += static_cast<U32>(blockSize);
  }
  m_table.clear();
  for (U32 o : offsets) s_vAppendLE32(&m_table, o);
  s_vAppendLE32(&m_table, 0xFFFFFFFFu);
  m_table.push_back(static_cast<UCHAR>(width));
  m_table.insert(m_table.end(), static_cast<std::size_t>(rowSize * height), 0);
  // The blocks must follow in the same map order in which the offsets were given out: with 10-byte
  // blocks '1' is at 1038 and '2' at 1048.
  for (const auto& g : glyphs) {
    m_table.push_back(g.second.advance);
    for (SINT j = 0; j < height; ++j) {
      // Each glyph needs at least height rows of art, since the index is not checked.
      const std::string& art = g.second.rows[static_cast<std::size_t>(height - 1 - j)];  // bottom row first
      for (SINT b = 0; b < rowSize; ++b) {
        UCHAR byte = 0;
        for (SINT k = 0; k < 8; ++k) {
          const std::size_t c = static_cast<std::size_t>(b * 8 + k);
          // The leftmost pixel is bit 0, so "#...#." becomes 0x11. Art shorter than the row leaves
          // its remaining bits 0.
          if (c < art.size() && art[c] == '#') byte = static_cast<UCHAR>(byte | (1u << k));
        }
        m_table.push_back(byte);
      }
    }
  }
  std::memset(&m_font, 0, sizeof m_font);
  // The memset before this leaves the last byte 0, so a name that is too long is cut but still
  // terminated.
  std::strncpy(reinterpret_cast<char*>(m_font.FontDescr), name, sizeof m_font.FontDescr - 1);
  // The pointer is taken once the table is complete, because appending to the vector could move
  // its bytes.
  m_font.TablePtr = m_table.data();
  m_font.PixWidth = width;
  m_font.PixHeight = height;
  m_font.BlockSize = blockSize;
  m_font.RowSize = rowSize;
  m_font.FirstChar = 0;
  m_font.LastChar = 255;
  m_font.Descender = descender;
}

std::vector<UCHAR> TEST_EngineBitmapTable(const std::vector<std::vector<std::string>>& bitmaps, SINT rowbytes) {
  std::vector<UCHAR> table;
  for (const auto& art : bitmaps) {
    // The test comes before the decrement, so the unsigned index ends after row 0 without wrapping
    // into the body.
    for (std::size_t i = art.size(); i-- > 0;) {  // bottom row first
      std::vector<UCHAR> row(static_cast<std::size_t>(rowbytes), 0);
      for (std::size_t j = 0; j < art[i].size(); ++j) {
        const char ch = art[i][j];
        // Digits must be 0-9 or lower-case a-f. The art "3a" becomes the byte 0x3A, and a row may
        // hold at most 2 x rowbytes digits.
        const UCHAR v = static_cast<UCHAR>(ch <= '9' ? ch - '0' : ch - 'a' + 10);
        row[j / 2] = static_cast<UCHAR>(row[j / 2] | ((j % 2 == 0) ? (v << 4) : v));
      }
      table.insert(table.end(), row.begin(), row.end());
    }
  }
  return table;
}

const U16* TEST_EnginePalette() {
  // The palette is built once and lives until the process ends, so the returned pointer stays
  // valid after a test installs it.
  static const std::vector<U16> s_palette = [] {
    std::vector<U16> p(GR_PALETTE_ENTRIES, 0x5555);
    p[0] = 0x0F0F;
    for (int v = 1; v < 16; ++v) p[static_cast<std::size_t>(v)] = static_cast<U16>(0x0100 * v + 0x0A);
    return p;
  }();
  return s_palette.data();
}

const std::map<char, U16>& TEST_EnginePaletteLegend() {
  static const std::map<char, U16> s_legend = [] {
    std::map<char, U16> m = {{'.', 0}, {'#', 0xFFFF}, {'o', 0x0F0F}};
    const char digits[] = "123456789abcdef";
    // This must stay the same formula as in the palette: entry 3 is 0x030A in both. The 0x5555 of
    // entries 16 and up has no character, so art shows it as '?'.
    for (int v = 1; v < 16; ++v) m[digits[v - 1]] = static_cast<U16>(0x0100 * v + 0x0A);
    return m;
  }();
  return s_legend;
}
