// The TrueType renderer: font tables, code-page look-up, measuring, drawing and fixed digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/devices/model.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "text_fixture.h"
#include "gfx/text/u_codepage.h"

namespace {

using TrueType = TextTest;

TEST_F(TrueType, PixelSizesAndRecords) {
  const struct {
    U32 size;
    // The ratio is not a plain 4 to 3: size 161 gives 219 pixels, where 4/3 would give about 215.
    S32 pixels;
  } cases[] = {{3, 4}, {17, 23}, {161, 219}, {0, 0}, {44, 60}};
  for (const auto& c : cases) EXPECT_EQ(G_TRUETYPE_s32PixelSize(c.size), c.pixels) << c.size;
  for (U32 i = 0; i < TTF_SIZE_COUNT; i++) {
    // u32Height holds the size number, which is also the index of the record, and not a height in
    // pixels: record 17 says 17 although its glyphs are set at 23 pixels.
    EXPECT_EQ(myriad_pro_fonts[0][i].u32Height, i);
    EXPECT_EQ(myriad_pro_fonts[1][i].u32Height, i);
    EXPECT_EQ(arialuni_fonts[0][i].u32Height, i);
    EXPECT_NE(arialuni_fonts[0][i].pu8TTFdata, nullptr);
    EXPECT_EQ(myriad_pro_fonts[0][i].u32InterCharSpacing, 0u);
  }
  // Line metrics of the size: bold 17 is a 23-pixel size of the bold face.
  RefFace bold(MyriadPro_Bold_Yvcoding);
  FT_Set_Pixel_Sizes(bold.face(), 23, 23);
  const FT_Size_Metrics& m = bold.face()->size->metrics;
  // FreeType gives these metrics in 1/64 pixel, hence the divisions. u32Ascender takes the line
  // height, not FreeType's ascender, and the descender, negative in FreeType, is stored as a
  // positive number.
  EXPECT_EQ(myriad_pro_fonts[0][17].u32Ascender, static_cast<U32>(m.height / 64));
  EXPECT_EQ(myriad_pro_fonts[0][17].u32Descender, static_cast<U32>(-(m.descender / 64)));
  EXPECT_EQ(myriad_pro_fonts[0][17].u32MaxWidth, static_cast<U32>(m.max_advance / 64));
  EXPECT_GT(myriad_pro_fonts[0][17].u32Descender, 0u);
  // The face descriptors: the file image and its size.
  EXPECT_EQ(MyriadPro_Bold_Yvcoding.u32MaxWidth, 667844u);
  EXPECT_EQ(MyriadPro_Regular_Yvcoding.u32MaxWidth, 682828u);
  EXPECT_EQ(ARIALUNI.u32MaxWidth, 5177387u);
  // "ttcf" is the tag that opens a TrueType collection, a file that can hold several faces.
  EXPECT_EQ(memcmp(ARIALUNI.pu8TTFdata, "ttcf", 4), 0);
}

TEST_F(TrueType, FiftyThreeNamedFontsPointAtTheirRecords) {
  U32 count = 0;
#define CHECK_NAMED(name, record) \
  EXPECT_EQ(name, &record) << #name; \
  count++;
  // The list macro applies CHECK_NAMED to its entries, so one expansion both compares the pointers
  // and counts them. Adding a named font means changing the 53 below.
  G_TRUETYPE_NAMED_FONTS(CHECK_NAMED)
#undef CHECK_NAMED
  EXPECT_EQ(count, 53u);
  EXPECT_EQ(myriad_pro_bold_size17_font_def_ptr->u32Height, 17u);
  EXPECT_EQ(myriad_pro_bold_size17_font_def_ptr, &myriad_pro_fonts[0][17]);
  EXPECT_EQ(myriad_pro_size12_font_def_ptr, &myriad_pro_fonts[1][12]);
  EXPECT_EQ(arialuni_size14_font_def_ptr, &arialuni_fonts[0][14]);
}

TEST_F(TrueType, LineMetrics) {
  const FONT_DEF* f = &myriad_pro_fonts[0][17];
  EXPECT_EQ(G_FONTS_u32GetHeight(f), 23u);
  EXPECT_EQ(G_FONTS_u32GetCoreHeight(f), 23u);
  EXPECT_EQ(G_FONTS_u32GetAscenderHeight(f), f->u32Ascender - 23);
  EXPECT_EQ(G_FONTS_u32GetDescenderHeight(f), f->u32Descender);
  EXPECT_EQ(G_FONTS_u32GetMaxWidth(f), f->u32MaxWidth);
  EXPECT_EQ(G_FONTS_u32GetInterCharSpacing(f), 0u);
  EXPECT_EQ(G_STRING_u32GetHeight(f), 23u);
  // Sixteen-bit mode raises the line height from 23 to 26 but leaves the core height at 23. The
  // ascender height is u32Ascender less the line height, so it shrinks by the same 3.
  language.SetSixteenBit(true);
  EXPECT_EQ(G_FONTS_u32GetHeight(f), 26u);
  EXPECT_EQ(G_FONTS_u32GetCoreHeight(f), 23u);
  EXPECT_EQ(G_FONTS_u32GetAscenderHeight(f), f->u32Ascender - 26);
  for (auto fn : {G_FONTS_u32GetHeight, G_FONTS_u32GetCoreHeight, G_FONTS_u32GetAscenderHeight,
                  G_FONTS_u32GetDescenderHeight, G_FONTS_u32GetMaxWidth, G_FONTS_u32GetInterCharSpacing}) {
    EXPECT_EQ(fn(nullptr), 0u);
  }
  EXPECT_EQ(G_FONTS_u32GetWidth(nullptr, 'A'), 0u);
}

TEST_F(TrueType, SpaceAdvancesHalfTheSizeAndBreaksKerning) {
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const RefGlyph a = bold.glyph('A', 17), b = bold.glyph('B', 17);
  // The blank adds 17 >> 1 = 8 pixels, and the expected sum holds no kerning term on either side
  // of it. The last argument of the by-size calls picks the face: 2 for bold, 1 for regular.
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth("A B", &myriad_pro_fonts[0][17]),
            static_cast<U32>(TEST_Advance(a, 17) + (17 >> 1) + TEST_Advance(b, 17)));
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("A B", 17, 2), G_TRUETYPE_M_u32GetWidth("A B", &myriad_pro_fonts[0][17]));
  RefFace regular(MyriadPro_Regular_Yvcoding);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("A", 17, 1), static_cast<U32>(TEST_Advance(regular.glyph('A', 17), 17)));
}

TEST_F(TrueType, KerningBetweenNeighbours) {
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const RefGlyph a = bold.glyph('A', 32), v = bold.glyph('V', 32);
  const long kern = bold.kerningX(a.index, v.index, 32);
  // With a kerning of zero the width check below would hold even if kerning were ignored. The
  // width is compared as a signed long because the term may be negative.
  EXPECT_NE(kern, 0) << "the bold face kerns A and V";
  EXPECT_EQ(static_cast<long>(G_TRUETYPE_M_u32GetWidth("AV", &myriad_pro_fonts[0][32])),
            TEST_Advance(a, 32) + kern + TEST_Advance(v, 32));
}

TEST_F(TrueType, SizesOutsideTheTableMeasureZeroAndDrawNothing) {
  TestBitmap t(200, 100);
  // Size 0 has a record in the table but still counts as outside, like 162, the first size past
  // 161.
  for (U32 size : {0u, 162u, 1000u}) {
    EXPECT_EQ(G_TRUETYPE_u32GetWidth("AB", size, 2), 0u) << size;
    EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed("12", size, 2), 0u) << size;
    POINT p = {10, 50};
    G_TRUETYPE_vPut(&t.bmp, "AB", &p, G_COLOR_WHITE, size, 2);
    G_TRUETYPE_vPutNumWidthFixed(&t.bmp, "12", &p, G_COLOR_WHITE, size, 2);
  }
  EXPECT_EQ(t.inked(), 0u);
  EXPECT_EQ(G_STRING_u32GetWidth(&myriad_pro_fonts[0][17], nullptr), 0u);
  EXPECT_EQ(G_STRING_u32GetWidth(&myriad_pro_fonts[0][17], ""), 0u);
}

TEST_F(TrueType, PixelsAreTheBlendOfTheGlyphCoverage) {
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const RefGlyph a = bold.glyph('A', 32);
  const COLOR old = 0x8410;  // r 16, g 32, b 16
  const COLOR text = G_COLOR_WHITE;
  TestBitmap t(100, 80, old);
  POINT p = {10, 20};
  G_TRUETYPE_M_vPut(&t.bmp, "A", &p, text, &myriad_pro_fonts[0][32]);
  // The anchor's y is the baseline. FreeType's top is the distance from there up to the highest
  // bitmap row, so top less rows gives the lowest row of the glyph. The coverage rows run
  // downwards while y runs upwards, which is why row is counted back from y0 + rows - 1.
  const S32 y0 = 20 + a.top - a.rows;
  int partial = 0;
  for (S32 y = 0; y < 80; y++) {
    for (S32 x = 0; x < 100; x++) {
      COLOR expected = old;
      const S32 col = x - 10, row = y0 + a.rows - 1 - y;
      if (col >= 0 && col < a.width && row >= 0 && row < a.rows) {
        const U32 cov = a.coverage[static_cast<size_t>(row) * a.pitch + col];
        if (cov != 0) {
          // Each channel is weighted by coverage out of 255 and rounded down. At coverage 128 red
          // becomes (127 x 16 + 128 x 31) / 255 = 23 and green (127 x 32 + 128 x 63) / 255 = 47.
          // Zero coverage leaves the old pixel alone.
          const U32 r = ((255 - cov) * 16 + cov * 31) / 255, g = ((255 - cov) * 32 + cov * 63) / 255,
                    b = ((255 - cov) * 16 + cov * 31) / 255;
          expected = static_cast<COLOR>(r << 11 | g << 5 | b);
          partial += cov != 255;
        }
      }
      ASSERT_EQ(t.at(x, y), expected) << x << "," << y;
    }
  }
  // Makes sure the glyph had soft edges, as pixels of coverage 0 and 255 alone would hardly test
  // the formula.
  EXPECT_GT(partial, 0);
  EXPECT_EQ(p.x, 10 + TEST_Advance(a, 32));
}

TEST_F(TrueType, HalfCoverageWhiteOverBlack) {
  // Find a pixel of coverage 128 in some glyph and check its blend over black: 15/31/15.
  RefFace bold(MyriadPro_Bold_Yvcoding);
  // The search stops at the first pixel of coverage 128, checks it and returns, so arriving at the
  // end of the loops means that none was found.
  for (U32 size = 9; size <= 76; size++) {
    for (char c : std::string("AOSQRBgoe08&@")) {
      const RefGlyph g = bold.glyph(static_cast<unsigned char>(c), size);
      for (int row = 0; row < g.rows; row++) {
        for (int col = 0; col < g.width; col++) {
          if (g.coverage[static_cast<size_t>(row) * g.pitch + col] != 128) continue;
          TestBitmap t(300, 200);
          POINT p = {5, 100};
          const char text[2] = {c, 0};
          G_TRUETYPE_M_vPut(&t.bmp, text, &p, G_COLOR_WHITE, &myriad_pro_fonts[0][size]);
          const S32 y = 100 + g.top - g.rows + g.rows - 1 - row;
          // Over black only the text's share is left: 128 x 31 / 255 gives 15 and 128 x 63 / 255
          // gives 31, both rounded down.
          EXPECT_EQ(t.at(5 + col, y), static_cast<COLOR>(15 << 11 | 31 << 5 | 15));
          return;
        }
      }
    }
  }
  FAIL() << "no glyph pixel of coverage 128";
}

TEST_F(TrueType, AnchorMovesAndClip) {
  const FONT_DEF* f = &myriad_pro_fonts[0][17];
  const S32 w = static_cast<S32>(G_TRUETYPE_M_u32GetWidth("AB", f));
  TestBitmap t(300, 100);
  POINT p = {10, 50};
  G_STRING_vPut(&t.bmp, G_COLOR_WHITE, &p, f, "AB");
  // Drawing through a font record moves the anchor by the measured width, so a second call
  // continues where the first one ended.
  EXPECT_EQ(p.x, 10 + w);
  EXPECT_EQ(p.y, 50);
  G_TRUETYPE_M_vPut(&t.bmp, "AB", &p, G_COLOR_WHITE, f);
  EXPECT_EQ(p.x, 10 + 2 * w);
  // Through the by-size call the anchor stays.
  POINT q = {10, 20};
  G_TRUETYPE_vPut(&t.bmp, "AB", &q, G_COLOR_WHITE, 17, 2);
  EXPECT_EQ(q.x, 10);
  // The by-size call leaves its anchor alone, yet the move switch must read TRUE afterwards, or
  // later calls would stop advancing.
  EXPECT_EQ(G_TRUETYPE_bGetMove(), TRUE);
  // One left of the clip: nothing.
  TestBitmap c(300, 100);
  c.bmp.s32ClipLeft = 20;
  // A start one pixel left of the clip drops the whole text, including the part that would have
  // reached inside, and the anchor does not move.
  POINT r = {19, 50};
  G_TRUETYPE_M_vPut(&c.bmp, "AB", &r, G_COLOR_WHITE, f);
  EXPECT_EQ(r.x, 19);
  EXPECT_EQ(c.inked(), 0u);
  r.x = 20;
  G_TRUETYPE_M_vPut(&c.bmp, "AB", &r, G_COLOR_WHITE, f);
  EXPECT_EQ(r.x, 20 + w);
  EXPECT_GT(c.inked(), 0u);
}

TEST_F(TrueType, GlyphCrossingRowZeroEndsTheText) {
  const FONT_DEF* f = &myriad_pro_fonts[0][32];
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const RefGlyph a = bold.glyph('A', 32);
  TestBitmap only(200, 60), both(200, 60);
  POINT p = {10, 3}, q = {10, 3};
  G_TRUETYPE_M_vPut(&only.bmp, "A", &p, G_COLOR_WHITE, f);
  // The first A and the blank are handled before the g stops the text. The last A is not drawn
  // although it would fit, and the anchor rests after the blank, at 10 + advance of A + 16.
  G_TRUETYPE_M_vPut(&both.bmp, "A gA", &q, G_COLOR_WHITE, f);  // the g descends below row 0
  EXPECT_EQ(only.pixels(), both.pixels());
  EXPECT_EQ(q.x, 10 + TEST_Advance(a, 32) + (32 >> 1));
  // And one reaching the top row.
  TestBitmap top(200, 30);
  POINT t = {10, 5};
  // The glyph does not fit in 30 rows above baseline 5, and it is left out whole instead of being
  // cut at the top.
  G_TRUETYPE_M_vPut(&top.bmp, "A", &t, G_COLOR_WHITE, f);
  EXPECT_EQ(top.inked(), 0u);
}

TEST_F(TrueType, OutlineLeavesTheAnchorWhereAPlainPutDoes) {
  const FONT_DEF* f = &myriad_pro_fonts[0][21];
  TestBitmap t(300, 100), plain(300, 100);
  POINT p = {30, 40}, q = {30, 40};
  G_STRING_vPutWithOutline(&t.bmp, G_COLOR_WHITE, &p, f, "Hg", G_COLOR_RED);
  G_STRING_vPut(&plain.bmp, G_COLOR_WHITE, &q, f, "Hg");
  EXPECT_EQ(p.x, q.x);
  EXPECT_EQ(p.y, 40);
  EXPECT_GT(t.inked(), plain.inked());
  size_t red = 0;
  // Counting pure red shows that the outline stays visible around the white text and is not
  // painted over completely.
  for (COLOR c : t.pixels()) red += c == G_COLOR_RED;
  EXPECT_GT(red, 0u);
}

TEST_F(TrueType, CodePageLookUp) {
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const FONT_DEF* f = &myriad_pro_fonts[0][17];
  const struct {
    int set;
    U8 byte;
    // Set 0 maps 0x80 to U+20AC as Windows-1252 does, and set 1 maps 0xC0 to U+0410 as
    // Windows-1251 does. Byte 0xBA is U+00BA in both sets, although Windows-1251 has U+0454 there,
    // so the table cannot simply be replaced by the standard page.
    FT_ULong expected;
  } cases[] = {{0, 0xC5, 0x00C5}, {1, 0xC0, 0x0410}, {0, 0xBA, 0x00BA}, {1, 0xBA, 0x00BA}, {0, 0x80, 0x20AC},
               {1, 0xA8, 0x0401}, {0, 'A', 'A'}};
  for (const auto& c : cases) {
    G_TRUETYPE_vSelectFontSet(c.set);
    const char text[2] = {static_cast<char>(c.byte), 0};
    EXPECT_EQ(G_TRUETYPE_u32GlyphIndex(text, f), FT_Get_Char_Index(bold.face(), c.expected)) << std::hex << +c.byte;
  }
  G_TRUETYPE_vSelectFontSet(0);
  // A byte without a mapping yields glyph 0 and adds no width, so "A" followed by it measures the
  // same as "A" alone.
  EXPECT_EQ(G_TRUETYPE_u32GlyphIndex("\x81", f), 0u);
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth("\x81", f), 0u);
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth("A\x81", f), G_TRUETYPE_M_u32GetWidth("A", f));
  // Map 2 reads as set 2; anything else as set 1.
  G_TRUETYPE_vSelectFontSet(2);
  // Selecting 2 gives the Cyrillic U+0410, as selecting 1 does, while 7 falls back to the Latin
  // U+00C0, as selecting 0 does.
  EXPECT_EQ(G_TRUETYPE_u32GlyphIndex("\xC0", f), FT_Get_Char_Index(bold.face(), 0x0410));
  G_TRUETYPE_vSelectFontSet(7);
  EXPECT_EQ(G_TRUETYPE_u32GlyphIndex("\xC0", f), FT_Get_Char_Index(bold.face(), 0x00C0));
}

TEST_F(TrueType, EveryMappedByteHasAGlyphInBothLatinFaces) {
  for (int set = 0; set < 2; set++) {
    G_TRUETYPE_vSelectFontSet(set);
    for (U32 b = 0x21; b <= 0xFF; b++) {
      UCHAR16 u = 0;
      // Bytes without a mapping are skipped; the others must have a glyph in both the bold and the
      // regular face.
      if (!U_CODEPAGE_bToUnicode(set, static_cast<U8>(b), &u)) continue;
      const char text[2] = {static_cast<char>(b), 0};
      EXPECT_NE(G_TRUETYPE_u32GlyphIndex(text, &myriad_pro_fonts[0][17]), 0u) << set << " " << b;
      EXPECT_NE(G_TRUETYPE_u32GlyphIndex(text, &myriad_pro_fonts[1][17]), 0u) << set << " " << b;
    }
  }
  // One code point each from Hangul, the ideographs, Katakana and the full-width Latin letters,
  // looked up in face 2.
  for (U32 cp : {0xAC00u, 0x65E5u, 0x30A2u, 0xFF21u}) EXPECT_NE(G_TRUETYPE_u32FaceGlyphIndex(2, cp), 0u) << cp;
  // The table: 312 rows, ASCII the same in both sets.
  EXPECT_EQ(U_CODEPAGE_ROW_COUNT, 312u);
  for (U32 b = 0x20; b <= 0x7E; b++) {
    UCHAR16 u1 = 0, u2 = 0;
    EXPECT_TRUE(U_CODEPAGE_bToUnicode(0, static_cast<U8>(b), &u1));
    EXPECT_TRUE(U_CODEPAGE_bToUnicode(1, static_cast<U8>(b), &u2));
    EXPECT_EQ(u1, b);
    EXPECT_EQ(u2, b);
  }
}

TEST_F(TrueType, AsciiModeUsesTheBoldFacesOwnMap) {
  RefFace bold(MyriadPro_Bold_Yvcoding);
  G_TRUETYPE_vSelectFontSet(1);
  G_TRUETYPE_vSetASCIIMode(TRUE);
  // In ASCII mode byte 0xC0 is U+00C0 whatever the font set.
  EXPECT_EQ(G_TRUETYPE_u32GlyphIndex("\xC0", &myriad_pro_fonts[1][17]), FT_Get_Char_Index(bold.face(), 0xC0));
  G_TRUETYPE_vSetASCIIMode(FALSE);
  EXPECT_EQ(G_TRUETYPE_u32GlyphIndex("\xC0", &myriad_pro_fonts[1][17]), FT_Get_Char_Index(bold.face(), 0x0410));
}

// A 16-bit text from ASCII: big-endian units and the 16-bit zero.
std::string s_wide(const std::string& ascii) {
  std::string out;
  // Each character gets a zero high byte, so "A" becomes 00 41 00 00 with the terminator.
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  out.append(2, '\0');
  return out;
}

TEST_F(TrueType, SixteenBitTexts) {
  language.SetSixteenBit(true);
  RefFace cjk(ARIALUNI);
  const RefGlyph ri = cjk.glyph(0x65E5, 32);  // 日
  // The explicit length is needed because the text contains zero bytes; without it the string
  // would end at the first one and lose its 16-bit terminator.
  const std::string text = std::string("\x65\xE5\x00\x00", 4);
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth(text.c_str(), &arialuni_fonts[0][32]), static_cast<U32>(TEST_Advance(ri, 32)));
  // Ideographic space and blank both advance N >> 1.
  const std::string spaced = std::string("\x65\xE5\x30\x00\x65\xE5\x00\x20\x00\x00", 10);
  // Two ideographs and two kinds of blank, U+3000 and U+0020. At size 32 a blank advances 16,
  // hence the 2 x 16.
  EXPECT_EQ(G_TRUETYPE_M_u32GetWidth(spaced.c_str(), &arialuni_fonts[0][32]),
            static_cast<U32>(2 * TEST_Advance(ri, 32) + 2 * 16));
  // Sizes above 130 draw with the 130 font; measuring does not cap. (Low glyphs: the
  // small-bitmap cache holds glyphs whose top and advance are at most 127 pixels.)
  const std::string narrow = s_wide("-.");
  TestBitmap big(600, 400), capped(600, 400);
  POINT p = {10, 100}, q = {10, 100};
  G_TRUETYPE_vPut(&big.bmp, narrow.c_str(), &p, G_COLOR_WHITE, 150, 2);
  G_TRUETYPE_M_vPut(&capped.bmp, narrow.c_str(), &q, G_COLOR_WHITE, &arialuni_fonts[0][130]);
  EXPECT_EQ(big.pixels(), capped.pixels());
  EXPECT_GT(big.inked(), 0u);
  EXPECT_EQ(p.x, 10);
  // Drawing was capped at 130 but measuring uses record 150, so for such sizes the reported width
  // is larger than what is drawn.
  EXPECT_EQ(G_TRUETYPE_u32GetWidth(narrow.c_str(), 150, 2),
            G_TRUETYPE_M_u32GetWidth(narrow.c_str(), &arialuni_fonts[0][150]));
  EXPECT_GT(G_TRUETYPE_u32GetWidth(narrow.c_str(), 150, 2),
            G_TRUETYPE_M_u32GetWidth(narrow.c_str(), &arialuni_fonts[0][130]));
  // One character in 16-bit form.
  EXPECT_EQ(G_FONTS_u32GetWidth(&arialuni_fonts[0][17], 'A'), G_TRUETYPE_M_u32GetWidth(s_wide("A").c_str(), &arialuni_fonts[0][17]));
}

TEST_F(TrueType, PresetNameMarker) {
  language.SetSixteenBit(true);
  // Value 22 of SLNG goes with the English replacement names expected below. It is set back to 0
  // at the end, as the database would otherwise carry it on.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 22, P_NORMAL);
  const FONT_DEF* f = &arialuni_fonts[0][17];
  const std::string airport = s_wide("Airport");
  const struct {
    std::string text;
    std::string drawnAs;
  } cases[] = {
      {std::string("\xFD\xD0\x00\x00", 4), airport},
      {std::string("\xFD\xD0", 2) + s_wide("AB"), s_wide("Airport") .substr(0, 14) + s_wide("AB")},
      {std::string("\xFD\xEE", 2) + s_wide("AB"), s_wide("AB")},
      {std::string("\xFD\xED\x00\x00", 4), s_wide("Wreck")},
      {s_wide("Plain"), s_wide("Plain")},
  };
  for (const auto& c : cases) {
    TestBitmap t(400, 60), expected(400, 60);
    POINT p = {5, 20}, q = {5, 20};
    G_STRING_vPut(&t.bmp, G_COLOR_WHITE, &p, f, c.text.c_str());
    G_STRING_vPut(&expected.bmp, G_COLOR_WHITE, &q, f, c.drawnAs.c_str());
    EXPECT_EQ(t.pixels(), expected.pixels());
    EXPECT_GT(t.inked(), 0u);
    EXPECT_EQ(G_STRING_u32GetWidth(f, c.text.c_str()), G_STRING_u32GetWidth(f, c.drawnAs.c_str()));
  }
  TestBitmap none(100, 40);
  POINT p = {5, 20};
  // Two zero bytes form an empty 16-bit text, which draws nothing and leaves the anchor in place.
  G_STRING_vPut(&none.bmp, G_COLOR_WHITE, &p, f, std::string(2, '\0').c_str());
  EXPECT_EQ(none.inked(), 0u);
  EXPECT_EQ(p.x, 5);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
}

TEST_F(TrueType, FixedWidthDigits) {
  const S32 fw32 = G_TRUETYPE_s32FixedWidth(0, 32), fw22 = G_TRUETYPE_s32FixedWidth(0, 22);
  // The fixed width is the width of "0" in the bold or regular face. Index 2 gives the bold value
  // too, and sizes 0 and 161 give 0.
  EXPECT_EQ(fw32, static_cast<S32>(G_TRUETYPE_M_u32GetWidth("0", &myriad_pro_fonts[0][32])));
  EXPECT_EQ(G_TRUETYPE_s32FixedWidth(1, 32), static_cast<S32>(G_TRUETYPE_M_u32GetWidth("0", &myriad_pro_fonts[1][32])));
  EXPECT_EQ(G_TRUETYPE_s32FixedWidth(2, 32), fw32);
  EXPECT_EQ(G_TRUETYPE_s32FixedWidth(0, 0), 0);
  EXPECT_EQ(G_TRUETYPE_s32FixedWidth(0, 161), 0);
  TestBitmap t(300, 80), expected(300, 80);
  POINT p = {10, 30};
  G_TRUETYPE_vPutNumWidthFixed(&t.bmp, "12.5", &p, G_COLOR_WHITE, 32, 2);
  EXPECT_EQ(p.x, 10);
  const struct {
    const char* c;
    U32 size;
    S32 x;
  } parts[] = {{"1", 32, 10}, {"2", 32, 10 + fw32}, {".", 22, 10 + 2 * fw32}, {"5", 22, 10 + 2 * fw32 + fw22 / 2}};
  for (const auto& part : parts) {
    POINT a = {part.x, 30};
    G_TRUETYPE_M_vPut(&expected.bmp, part.c, &a, G_COLOR_WHITE, &myriad_pro_fonts[0][part.size]);
  }
  EXPECT_EQ(t.pixels(), expected.pixels());
  EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed("12.5", 32, 2), static_cast<U32>(2 * fw32 + fw22 / 2 + fw22));
  // After a non-digit the point is an ordinary character at the caller's size.
  EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed("A.5", 32, 2),
            G_TRUETYPE_M_u32GetWidth("A", &myriad_pro_fonts[0][32]) + G_TRUETYPE_M_u32GetWidth(".", &myriad_pro_fonts[0][32]) +
                static_cast<U32>(fw32));
}

// The glyph cache of 8-bit texts gives what the direct look-ups give, pixel for pixel and to the
// pixel of width, also when the font set and the ASCII mode change between uses of one font (the
// same byte is another glyph then), for large glyphs it does not copy, and for more fonts than it
// keeps.
TEST_F(TrueType, TheGlyphCacheDrawsAndMeasuresAsTheDirectLookUps) {
  struct Use {
    int set;
    BOOLEAN ascii;
    const FONT_DEF* font;
    const char* text;
    COLOR colour;
  };
  std::vector<Use> uses;
  const char* texts[] = {"AVATAR To Wa", "\xC0\xC1\xC2 \xA8x", "Lake 12 ...", "WWW..", "fi fl ff"};
  const FONT_DEF* fonts[] = {&myriad_pro_fonts[0][14], &myriad_pro_fonts[1][14], &myriad_pro_fonts[0][8],
                             &myriad_pro_fonts[1][40], &myriad_pro_fonts[0][120], &myriad_pro_fonts[0][17],
                             &myriad_pro_fonts[1][17], &myriad_pro_fonts[0][22], &myriad_pro_fonts[1][22],
                             &myriad_pro_fonts[0][30]};
  // Two rounds of ten fonts, five texts and two sets make 200 uses. The font set changes from one
  // use to the next while the font stays, so a cache that ignored the set would return the wrong
  // glyph. ASCII mode is on only for set 1 in the second round.
  for (int round = 0; round < 2; round++)
    for (const FONT_DEF* f : fonts)
      for (const char* t : texts)
        for (int set = 0; set < 2; set++)
          uses.push_back({set, static_cast<BOOLEAN>(round == 1 && set == 1), f, t, static_cast<COLOR>(0xF81F >> set)});
  // Draws the whole list with the cache on or off. The final anchor and the measured width are
  // appended to the pixels, so one comparison covers drawing, advance and measuring. The mode and
  // the font set are put back before returning.
  const auto run = [&](BOOLEAN bCache) {
    G_TRUETYPE_vSetGlyphCache(bCache);
    std::vector<std::vector<COLOR>> out;
    for (const Use& u : uses) {
      G_TRUETYPE_vSelectFontSet(u.set);
      G_TRUETYPE_vSetASCIIMode(u.ascii);
      TestBitmap b(400, 200, 0x4208);
      POINT at{3, 40};
      G_TRUETYPE_M_vPut(&b.bmp, u.text, &at, u.colour, u.font);
      std::vector<COLOR> px = b.pixels();
      px.push_back(static_cast<COLOR>(at.x));
      px.push_back(static_cast<COLOR>(G_TRUETYPE_M_u32GetWidth(u.text, u.font)));
      out.push_back(std::move(px));
    }
    G_TRUETYPE_vSetASCIIMode(FALSE);
    G_TRUETYPE_vSelectFontSet(0);
    return out;
  };
  const auto direct = run(FALSE);
  const auto cached = run(TRUE);
  const auto again = run(TRUE);  // the second round with a warm cache
  G_TRUETYPE_vSetGlyphCache(TRUE);
  ASSERT_EQ(direct.size(), cached.size());
  size_t inked = 0;
  for (size_t i = 0; i < direct.size(); i++) {
    EXPECT_TRUE(direct[i] == cached[i]) << i << " " << uses[i].text << " size " << uses[i].font->u32Height;
    EXPECT_TRUE(direct[i] == again[i]) << i;
    // The last two entries are the anchor and the width, not pixels, so the count stops before
    // them.
    for (size_t k = 0; k + 2 < direct[i].size(); k++) inked += direct[i][k] != 0x4208;
  }
  EXPECT_GT(inked, 100000u);  // the texts were drawn
  // The same byte is another glyph in the other font set: the widths differ, cached or not.
  G_TRUETYPE_vSelectFontSet(0);
  const U32 latin = G_TRUETYPE_M_u32GetWidth("\xC0\xC0\xC0", &myriad_pro_fonts[0][17]);
  G_TRUETYPE_vSelectFontSet(1);
  const U32 cyrillic = G_TRUETYPE_M_u32GetWidth("\xC0\xC0\xC0", &myriad_pro_fonts[0][17]);
  G_TRUETYPE_vSelectFontSet(0);
  RefFace bold(MyriadPro_Bold_Yvcoding);
  // Three equal letters give three advances and two kerning pairs. The kerning is looked up by
  // glyph index, not by character code.
  EXPECT_EQ(latin, 3u * static_cast<U32>(TEST_Advance(bold.glyph(0x00C0, 17), 17)) +
                       2u * static_cast<U32>(bold.kerningX(FT_Get_Char_Index(bold.face(), 0xC0),
                                                           FT_Get_Char_Index(bold.face(), 0xC0), 17)));
  EXPECT_EQ(cyrillic, 3u * static_cast<U32>(TEST_Advance(bold.glyph(0x0410, 17), 17)) +
                          2u * static_cast<U32>(bold.kerningX(FT_Get_Char_Index(bold.face(), 0x0410),
                                                              FT_Get_Char_Index(bold.face(), 0x0410), 17)));
}

TEST_F(TrueType, UnknownFaceIdIsRefused) {
  LogCapture log;
  int notADescriptor = 0;
  FT_Face face = nullptr;
  // The address of a plain int stands for no known descriptor, so the requester returns 1, leaves
  // the face null and logs a single line.
  EXPECT_EQ(G_TRUETYPE_FaceRequester(&notADescriptor, nullptr, nullptr, &face), 1);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(log.count("Unknown face id: 0x"), 1u);
}

TEST_F(TrueType, CharacterCallWithBadPointerEndsTheProcess) {
  TestBitmap t(50, 50);
  for (int which = 0; which < 2; which++) {
    // The call ends the process on a null pointer, so it runs in a child and the test reads its
    // exit status, 10. The first pass gives a null anchor with a good font, the second a good
    // anchor with a null font.
    ChildResult r = TEST_RunInChild([&] {
      POINT p = {1, 20};
      G_FONTS_vPut(&t.bmp, G_COLOR_WHITE, which == 0 ? nullptr : &p, which == 0 ? &myriad_pro_fonts[0][17] : nullptr,
                   'A');
    });
    EXPECT_EQ(r.status, 10);
    EXPECT_NE((r.out + r.err).find("G_FONTS_vPut received bad pointer"), std::string::npos) << r.out << r.err;
  }
  POINT p = {1, 20};
  G_FONTS_vPut(&t.bmp, G_COLOR_WHITE, &p, &myriad_pro_fonts[0][17], 'A');
  EXPECT_EQ(p.x, 1 + static_cast<S32>(G_FONTS_u32GetWidth(&myriad_pro_fonts[0][17], 'A')));
}

TEST(TrueTypeDomestic, OnlyTheLatinFacesAreSetUp) {
  // Setting up for a domestic model changes the font tables of the whole process, so it happens in
  // a child and the other tests keep theirs.
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    // Model numbers are tried in turn until one counts as domestic. This has to come before
    // G_TRUETYPE_bInit, as the model decides which faces are set up.
    for (U32 model = 471; model <= 643; model++) {
      H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL);
      if (MODEL_bDomesticModel()) break;
    }
    // Each check leaves with its own status, from 3 to 8, so the number reported by the parent
    // names the step that failed; 0 means that they all held.
    if (!MODEL_bDomesticModel()) _exit(3);
    if (G_TRUETYPE_bInit() != TRUE) _exit(4);
    for (U32 i = 0; i < TTF_SIZE_COUNT; i++) {
      const FONT_DEF& f = arialuni_fonts[0][i];
      if (f.pu8TTFdata != nullptr || f.u32Height != 0 || f.u32Ascender != 0 || f.u32MaxWidth != 0) _exit(5);
    }
    if (myriad_pro_fonts[1][17].u32Ascender == 0) _exit(6);
    if (G_TRUETYPE_u32GetWidth("AB", 17, 2) == 0) _exit(7);
    // Face 2 was not set up, so the look-up must give 0 for the ideograph that has a glyph when
    // all three faces are present.
    if (G_TRUETYPE_u32FaceGlyphIndex(2, 0x65E5) != 0) _exit(8);
    _exit(0);
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
