// Shared set-up of the text tests: the service layer, the data store with a model, the font
// tables, an 8-bit/16-bit language switch, a small RGB565 bitmap, and glyphs rendered by an
// independent FreeType instance from the embedded face files.
#pragma once

#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "support/unicode_language_double.h"

// A W x H bitmap, y up, clip = the whole surface.
struct TestBitmap {
  std::vector<U32> store;
  BITMAP bmp{};
  TestBitmap(S32 w, S32 h, COLOR fill = 0) : store(static_cast<size_t>(w) * h / 2 + 1) {
    TEST_vBitmapOver(&bmp, &store, w, h);
    for (S32 y = 0; y < h; y++)
      for (S32 x = 0; x < w; x++) at(x, y) = fill;
  }
  COLOR& at(S32 x, S32 y) {
    return reinterpret_cast<COLOR*>(store.data())[x + static_cast<size_t>(bmp.__u32PixelWidthOfBuffer) *
                                                          (bmp.pixels_high_full_screen - 1 - y)];
  }
  std::vector<COLOR> pixels() const {
    const COLOR* p = reinterpret_cast<const COLOR*>(store.data());
    return std::vector<COLOR>(p, p + static_cast<size_t>(bmp.pixels_wide) * bmp.pixels_high);
  }
  size_t inked() const {
    size_t n = 0;
    for (COLOR c : pixels()) n += c != 0;
    return n;
  }
};

// A glyph as an independent FreeType instance renders it from a face file image.
struct RefGlyph {
  FT_UInt index = 0;
  int width = 0, rows = 0, top = 0, pitch = 0;
  std::vector<unsigned char> coverage;
};

class RefFace {
 public:
  RefFace(const FONT_DEF& file, FT_Long faceIndex = 0);
  ~RefFace();
  RefGlyph glyph(FT_ULong codePoint, U32 nominalSize);
  long kerningX(FT_UInt left, FT_UInt right, U32 nominalSize);  // kerning x >> 6
  FT_Face face() { return m_face; }

 private:
  FT_Library m_lib = nullptr;
  FT_Face m_face = nullptr;
};

// adv = bitmap width + (N >> 6) + 1
inline S32 TEST_Advance(const RefGlyph& g, U32 n) { return g.width + static_cast<S32>(n >> 6) + 1; }

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  UnicodeLanguageDouble language;
};
