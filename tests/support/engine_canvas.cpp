// Pixel buffers and ASCII-art comparison for the chart engine's drawing tests.
#include "support/engine_canvas.h"

#include <cstring>
#include <sstream>

// Two pixels share a word, so a row takes (width + 1) / 2 words: a width of 5 gives 3, with half a
// word spare.
EngineCanvas::EngineCanvas(SINT width, SINT height, U16 fill)
    : m_width(width), m_height(height), m_rowWords((width + 1) / 2) {
  // Everything starts as guard value and the fill then overwrites the buffer alone, which leaves
  // 64 guard words on each side.
  m_words.assign(static_cast<std::size_t>(2 * kGuardWords + m_rowWords * height), kGuardValue);
  this->fill(fill);
  // The context gets an address inside m_words, so the vector must not be resized afterwards.
  gr_InitGC(&m_gc, PIXELDIM{width, height}, m_words.data() + kGuardWords);
}

U16 EngineCanvas::pixel(SINT x, SINT row) const {
  // Even x is the low half of the word, odd x the high half: x 5 in row 1 of a 6-wide canvas is
  // the high half of word 64 + 3 + 2 = 69. Coordinates are not checked.
  const U32 w = m_words[static_cast<std::size_t>(kGuardWords + row * m_rowWords + x / 2)];
  return static_cast<U16>((x & 1) ? (w >> 16) : (w & 0xFFFF));
}

void EngineCanvas::setPixel(SINT x, SINT row, U16 value) {
  U32& w = m_words[static_cast<std::size_t>(kGuardWords + row * m_rowWords + x / 2)];
  if (x & 1) {
    w = (w & 0x0000FFFFu) | (static_cast<U32>(value) << 16);
  } else {
    w = (w & 0xFFFF0000u) | value;
  }
}

void EngineCanvas::fill(U16 value) {
  for (SINT r = 0; r < m_height; ++r) {
    for (SINT x = 0; x < 2 * m_rowWords; ++x) {
      // The unused half of an odd-width row's last word stays 0.
      setPixel(x, r, x < m_width ? value : 0);
    }
  }
}

void EngineCanvas::scramble(U32 seed) {
  U32 state = seed * 2654435761u + 1;
  for (SINT r = 0; r < m_height; ++r) {
    for (SINT x = 0; x < m_width; ++x) {
      // Unsigned wrap-around keeps the sequence the same on every run. The upper 16 bits are used
      // because the low bits of such a generator repeat after short periods.
      state = state * 1664525u + 1013904223u;
      setPixel(x, r, static_cast<U16>(state >> 16));
    }
  }
}

std::vector<U16> EngineCanvas::pixels() const {
  std::vector<U16> out;
  out.reserve(static_cast<std::size_t>(m_width * m_height));
  for (SINT r = 0; r < m_height; ++r) {
    for (SINT x = 0; x < m_width; ++x) out.push_back(pixel(x, r));
  }
  return out;
}

bool EngineCanvas::guardsIntact() const {
  const std::size_t nEnd = m_words.size();
  for (std::size_t i = 0; i < static_cast<std::size_t>(kGuardWords); ++i) {
    // Each step checks one word from the front and its mirror from the back.
    if (m_words[i] != kGuardValue || m_words[nEnd - 1 - i] != kGuardValue) return false;
  }
  return true;
}

int EngineCanvas::countNot(U16 value) const {
  int n = 0;
  for (U16 p : pixels()) n += p != value ? 1 : 0;
  return n;
}

std::vector<std::string> EngineCanvas::art(const std::map<char, U16>& legend) const {
  std::vector<std::string> rows;
  for (SINT r = 0; r < m_height; ++r) {
    std::string line;
    for (SINT x = 0; x < m_width; ++x) {
      char c = '?';
      // The map is walked in character order, so of two characters with the same value the smaller
      // is drawn.
      for (const auto& [ch, value] : legend) {
        if (value == pixel(x, r)) {
          c = ch;
          break;
        }
      }
      line += c;
    }
    rows.push_back(line);
  }
  return rows;
}

EngineTablesGuard::EngineTablesGuard() : m_palette(gl_pucPalette) {
  // This copies font pointers, not the fonts, so a FONT changed in place is not restored.
  std::memcpy(m_fonts, FontsRack, sizeof m_fonts);
  std::memcpy(m_bitmaps, BitmapInfo, sizeof m_bitmaps);
  std::memcpy(m_patterns, PatternInfo, sizeof m_patterns);
}

EngineTablesGuard::~EngineTablesGuard() {
  gl_pucPalette = m_palette;
  std::memcpy(FontsRack, m_fonts, sizeof m_fonts);
  std::memcpy(BitmapInfo, m_bitmaps, sizeof m_bitmaps);
  std::memcpy(PatternInfo, m_patterns, sizeof m_patterns);
}

const std::map<char, U16>& TEST_EngineLegend() {
  static const std::map<char, U16> s_legend{{'.', 0x0000}, {'#', 0xFFFF}};
  return s_legend;
}

::testing::AssertionResult TEST_EngineArt(const EngineCanvas& canvas, const std::vector<std::string>& expected,
                                          const std::map<char, U16>& legend) {
  const std::vector<std::string> actual = canvas.art(legend);
  bool bSame = actual.size() == expected.size();
  // The sizes were compared first, so expected[i] exists whenever the loop body runs.
  for (std::size_t i = 0; bSame && i < actual.size(); ++i) bSame = actual[i] == expected[i];
  if (bSame) return ::testing::AssertionSuccess();
  std::ostringstream os;
  os << "pixels differ (row: expected | actual)\n";
  // Rows that one side lacks are shown as empty text.
  const std::size_t n = std::max(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string e = i < expected.size() ? expected[i] : std::string();
    const std::string a = i < actual.size() ? actual[i] : std::string();
    os << (e == a ? "   " : " * ") << (i < 10 ? " " : "") << i << ": " << e << " | " << a << "\n";
  }
  return ::testing::AssertionFailure() << os.str();
}
