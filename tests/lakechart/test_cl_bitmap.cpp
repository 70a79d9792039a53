// Library bitmaps, the BMP loader and its limits, the font list, font files and text measure,
// and the rotate-and-copy.
#include <gtest/gtest.h>

#include "lake_test.h"
#include "lakechart/image/cl_bitmap.h"
#include "lakechart/image/cl_text.h"

namespace {

class Bitmaps : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    card_ = freshCard("bitmaps");
  }
  std::string card_;
};

const std::vector<uint32_t> kPal = {0x000000FFu, 0x0000FF00u, 0x00FF0000u};

TEST_F(Bitmaps, BmpRowsFillBytesAndTopDownFiles) {
  // 3 x 2, rows from the bottom: 0 1 2 / 2 1 0.
  const std::vector<uint8_t> rows = {0, 1, 2, 2, 1, 0};
  LakeBytes bmp = LAKE_Bmp8(3, 2, kPal, rows);
  ASSERT_EQ(bmp.size(), 1078u + 8u);
  EXPECT_EQ(bmp[1078 + 3], 0xAB);  // the fill byte ending the first row
  write(folder(card_) + "up.bmp", bmp);
  write(folder(card_) + "down.bmp", LAKE_Bmp8(3, 2, kPal, rows, true));
  CL_BITMAP a, b;
  ASSERT_EQ(BmLoad(&a, (folder(card_) + "up.bmp").c_str()), 0);
  ASSERT_EQ(BmLoad(&b, (folder(card_) + "down.bmp").c_str()), 0);
  ASSERT_EQ(a.width, 3);
  ASSERT_EQ(a.height, 2);
  EXPECT_EQ(std::vector<U8>(a.pixels, a.pixels + 6), std::vector<U8>(rows.begin(), rows.end()));
  EXPECT_EQ(std::vector<U8>(b.pixels, b.pixels + 6), std::vector<U8>(rows.begin(), rows.end()));
  EXPECT_EQ(a.palette.colors[0].ucBlue, 255);
  EXPECT_EQ(a.palette.colors[2].ucRed, 255);
  BmDestroy(&a);
  BmDestroy(&b);
}

TEST_F(Bitmaps, OnlyUncompressedEightBitBmpsWhoseRowsLieInTheFile) {
  const std::vector<uint8_t> rows(16, 1);
  struct Case {
    const char* what;
    LakeBytes bytes;
  } cases[] = {{"24 bits", LAKE_Bmp8(4, 4, kPal, rows, false, 24)},
               {"compressed", LAKE_Bmp8(4, 4, kPal, rows, false, 8, 1)},
               {"width 0", LAKE_Bmp8(0, 4, kPal, {})},
               {"width 4097", [] {
                  LakeBytes b = LAKE_Bmp8(4, 4, kPal, std::vector<uint8_t>(16, 1));
                  b[18] = 0x01;
                  b[19] = 0x10;
                  return b;
                }()},
               {"rows beyond the file", [] {
                  LakeBytes b = LAKE_Bmp8(4, 4, kPal, std::vector<uint8_t>(16, 1));
                  b.resize(b.size() - 1);
                  return b;
                }()},
               {"short header", LakeBytes(30, 0)}};
  for (const Case& c : cases) {
    write(folder(card_) + "bad.bmp", c.bytes);
    CL_BITMAP b;
    EXPECT_EQ(BmLoad(&b, (folder(card_) + "bad.bmp").c_str()), 11) << c.what;
    EXPECT_EQ(BmIsValid(&b), 0) << c.what;
  }
  CL_BITMAP b;
  EXPECT_EQ(BmLoad(&b, (folder(card_) + "none.bmp").c_str()), 11);
}

TEST_F(Bitmaps, ABmpTheFreeSpaceCannotHoldIsCode12) {
  write(folder(card_) + "big.bmp", LAKE_Bmp8(1000, 1000, kPal, std::vector<uint8_t>(1000000, 2)));
  std::vector<void*> taken;
  while (ClFreeMemorySize() > 900000) taken.push_back(cl_malloc(65536));
  CL_BITMAP b;
  EXPECT_EQ(BmLoad(&b, (folder(card_) + "big.bmp").c_str()), 12);
  EXPECT_EQ(BmIsValid(&b), 0);
  for (void* p : taken) cl_free(p);
  EXPECT_EQ(BmLoad(&b, (folder(card_) + "big.bmp").c_str()), 0);
  BmDestroy(&b);
}

// A font of three glyphs written by hand: 'A' 2 x 3, 'B' 3 x 2, and code 200 (the shared glyph) 1 x 1.
LakeBytes handFont() {
  LakeBytes f;
  const int n = 3, pixels = 6 + 6 + 1;
  LAKE_Put32(f, 4 + 16 * n + pixels);
  LAKE_Put32(f, n);
  const int base = 8 + 16 * n;
  for (int v : std::initializer_list<int>{'A', base, 2, 3, 'B', base + 6, 3, 2, 200, base + 12, 1, 1}) LAKE_Put32(f, v);
  for (int v : {0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}) f.push_back(static_cast<uint8_t>(v));
  return f;
}

TEST_F(Bitmaps, FontsWrittenByHand) {
  EXPECT_EQ(LAKE_FontBytes({{'A', 2, 3, {0, 1, 1, 0, 0, 0}}, {'B', 3, 2, {0, 0, 0, 1, 1, 1}}, {200, 1, 1, {0}}}), handFont());
  write(folder(card_) + "f12.fnt", handFont());
  writeText(folder(card_) + "fonts.txt", "12 ,f12.fnt\r\n14 ,f14.fnt\r\n");
  CL_TEXT_IMAGES t;
  ASSERT_EQ(TextImagesInit(&t, folder(card_).c_str(), 12), 0);
  ASSERT_EQ(TextImagesAreValid(&t), 1);
  EXPECT_EQ(t.nFonts, 2);
  const CL_GLYPH* a = ClGlyphOf(&t, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->offset, 0);
  EXPECT_EQ(a->height, 3);
  EXPECT_EQ(ClGlyphOf(&t, 'B')->offset, 6);
  EXPECT_EQ(ClGlyphOf(&t, 250)->width, 1);  // the shared glyph
  EXPECT_EQ(ClGlyphOf(&t, 'C'), nullptr);
  // The same size again reads nothing: even with its file gone.
  std::filesystem::remove(host(folder(card_) + "f12.fnt"));
  EXPECT_EQ(TextChangeFontSize(&t, folder(card_).c_str(), 12), 0);
  EXPECT_EQ(TextChangeFontSize(&t, folder(card_).c_str(), 14), 7);  // listed, file missing
  EXPECT_EQ(TextChangeFontSize(&t, folder(card_).c_str(), 16), 8);  // not listed
  TextImagesDestroy(&t);
}

TEST_F(Bitmaps, MeasureTwoLinesAndDrawWithTheSharedGlyph) {
  // Glyphs: 'a' 5 x 12, 'b' 4 x 14, no shared glyph.
  LakeGlyph ga{'a', 5, 12, std::vector<uint8_t>(60, 0)}, gb{'b', 4, 14, std::vector<uint8_t>(56, 255)};
  gb.pixels[0] = 0;
  write(folder(card_) + "f.fnt", LAKE_FontBytes({ga, gb}));
  writeText(folder(card_) + "fonts.txt", "18 ,f.fnt\r\n");
  CL_TEXT_IMAGES t;
  ASSERT_EQ(TextImagesInit(&t, folder(card_).c_str(), 18), 0);
  int half = 0, width = 0;
  TextMeasure(&t, "aa\nb\xC8", 5, &half, &width);  // the byte 200 has no glyph: skipped
  EXPECT_EQ(half, 13);
  EXPECT_EQ(width, 10);
  CL_BITMAP b;
  ASSERT_EQ(BmCreate(&b, 40, 40, nullptr), 1);
  BmClear(&b, 5);
  EXPECT_EQ(TextRender(&t, &b, "b", 1, 1, 20, 20, 0, 0, 0x0000FF, 0), 1);
  EXPECT_EQ(b.palette.nColorCount, 1);  // the colour became index 0
  // One ink pixel, the glyph's bottom-left: left edge 20 - 4 / 2, bottom row 40 - 20 + 7 - 14.
  int ink = 0;
  for (int i = 0; i < 1600; i++) ink += b.pixels[i] == 0;
  EXPECT_EQ(ink, 1);
  EXPECT_EQ(b.pixels[13 * 40 + 18], 0);
  BmDestroy(&b);
  TextImagesDestroy(&t);
}

TEST_F(Bitmaps, DamagedFontListsAndFonts) {
  struct Case {
    const char* what;
    std::string list;
    LakeBytes font;
    int code;
  } cases[] = {{"missing list", "", {}, 7},
               {"empty list", "\r\n", handFont(), 9},
               {"a line that does not parse", "twelve ,f.fnt\r\n", handFont(), 10},
               {"a count beyond the block", "12 ,f.fnt\r\n", [] {
                  LakeBytes f = handFont();
                  f[4] = 200;
                  return f;
                }(), 7},
               {"a total beyond the file", "12 ,f.fnt\r\n", [] {
                  LakeBytes f = handFont();
                  f[1] = 0x10;
                  return f;
                }(), 7}};
  for (const Case& c : cases) {
    std::filesystem::remove(host(folder(card_) + "fonts.txt"));
    if (!c.list.empty()) writeText(folder(card_) + "fonts.txt", c.list);
    write(folder(card_) + "f.fnt", c.font);
    CL_TEXT_IMAGES t;
    EXPECT_EQ(TextImagesInit(&t, folder(card_).c_str(), 12), c.code) << c.what;
    EXPECT_EQ(t.list, nullptr) << c.what;
    EXPECT_EQ(t.block, nullptr) << c.what;
  }
  // A 300-character name is cut to its 127 characters.
  writeText(folder(card_) + "fonts.txt", "12 ," + std::string(300, 'n') + "\r\n");
  CL_TEXT_IMAGES t;
  EXPECT_EQ(TextImagesInit(&t, folder(card_).c_str(), 99), 8);
  // A glyph whose pixels lie past the block is dropped.
  LakeBytes f = handFont();
  f[8 + 4] = 0xFF;  // offset of 'A'
  write(folder(card_) + "f.fnt", f);
  writeText(folder(card_) + "fonts.txt", "12 ,f.fnt\r\n");
  ASSERT_EQ(TextImagesInit(&t, folder(card_).c_str(), 12), 0);
  EXPECT_EQ(ClGlyphOf(&t, 'A'), nullptr);
  EXPECT_NE(ClGlyphOf(&t, 'B'), nullptr);
  TextImagesDestroy(&t);
}

TEST_F(Bitmaps, RotateCopyAtZeroAndNinety) {
  CL_BITMAP w;
  ASSERT_EQ(BmCreate(&w, 9, 9, nullptr), 1);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) w.pixels[y * 9 + x] = static_cast<U8>(10 * y + x);  // value = 10 row + column
  std::vector<U8> out(5 * 3, 0xEE);
  BmRotateCopy(&w, 4, 4, 0, out.data(), 5, 3);
  // Unchanged: output (col, row) is work (4 - 2 + col, 4 - 1 + row).
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 5; c++) EXPECT_EQ(out[r * 5 + c], 10 * (3 + r) + (2 + c)) << r << c;
  // 90: the top row (row 2, v = 1) shows the column one pixel east of the centre, north at the left.
  BmRotateCopy(&w, 4, 4, 90, out.data(), 5, 3);
  for (int c = 0; c < 5; c++) EXPECT_EQ(out[2 * 5 + c], 10 * (4 + 2 - c) + 5) << c;
  // Sources outside the work image leave the output alone.
  std::vector<U8> wide(21 * 1, 0xEE);
  BmRotateCopy(&w, 4, 4, 0, wide.data(), 21, 1);
  EXPECT_EQ(wide[0], 0xEE);
  EXPECT_EQ(wide[10], 44);
  BmDestroy(&w);
}

}  // namespace
