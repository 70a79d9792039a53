// Pixel buffers for the chart engine's drawing tests: a small GR_CONTEXT buffer with guard
// words before and after it, and comparison of its pixels with ASCII art written in the test
// (the first line of the art is buffer row 0, the top of the picture).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/gr/gr_context.h"

class EngineCanvas {
 public:
  // A width x height buffer filled with fill, and a context initialised over it.
  EngineCanvas(SINT width, SINT height, U16 fill = 0);
  EngineCanvas(const EngineCanvas&) = delete;
  EngineCanvas& operator=(const EngineCanvas&) = delete;

  GR_CONTEXT* gc() { return &m_gc; }
  SINT width() const { return m_width; }
  SINT height() const { return m_height; }

  U16 pixel(SINT x, SINT row) const;
  void setPixel(SINT x, SINT row, U16 value);
  void fill(U16 value);
  // Fills every pixel from a simple deterministic sequence.
  void scramble(U32 seed);
  // The pixels as one vector, row by row.
  std::vector<U16> pixels() const;
  // TRUE when no word before or after the buffer was written.
  bool guardsIntact() const;
  // Number of pixels that differ from value.
  int countNot(U16 value) const;

  // The buffer drawn as text: each pixel as the legend's character for its value, '?' for a
  // value the legend does not name.
  std::vector<std::string> art(const std::map<char, U16>& legend) const;

 private:
  static constexpr int kGuardWords = 64;
  static constexpr U32 kGuardValue = 0xDEADBEEFu;
  SINT m_width;
  SINT m_height;
  SINT m_rowWords;
  std::vector<U32> m_words;  // guard, buffer, guard
  GR_CONTEXT m_gc;
};

// Keeps the engine's process-wide tables (fonts, bitmap and pattern tables, palette) as they
// were before a test that fills them, and puts them back at its end.
class EngineTablesGuard {
 public:
  EngineTablesGuard();
  ~EngineTablesGuard();
  EngineTablesGuard(const EngineTablesGuard&) = delete;
  EngineTablesGuard& operator=(const EngineTablesGuard&) = delete;

 private:
  const U16* m_palette;
  FONT* m_fonts[GR_FONT_SLOTS];
  BITMAPTABLE m_bitmaps[GR_BITMAP_SLOTS];
  PATTERNTABLE m_patterns[GR_PATTERN_SLOTS];
};

// The usual legend: '.' is 0 and '#' is 0xFFFF.
const std::map<char, U16>& TEST_EngineLegend();

// Compares the canvas with expected art (one string per buffer row, top row first) and shows
// both pictures when they differ.
::testing::AssertionResult TEST_EngineArt(const EngineCanvas& canvas, const std::vector<std::string>& expected,
                                          const std::map<char, U16>& legend = TEST_EngineLegend());
