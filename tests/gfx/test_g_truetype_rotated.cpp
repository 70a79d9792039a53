// Rotated text: the upright temporary image and its hand-over to the rotated-image drawer.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/text/g_truetype_rotated.h"
#include "text_fixture.h"

namespace {

// The last temporary image, copied by the hook.
struct Captured {
  // Both sizes stay 0 until the hook runs, so a test can tell that no image was handed over.
  S32 w = 0, h = 0;
  // Four bytes per pixel, rows packed without padding, the bottom row first.
  std::vector<U8> rgba;
};
Captured s_captured;
void s_vCapture(const IMAGE32* image) {
  s_captured.w = image->s32Width;
  s_captured.h = image->s32Height;
  const U8* p = static_cast<const U8*>(image->data);
  s_captured.rgba.assign(p, p + static_cast<size_t>(image->s32Width) * image->s32Height * 4);
}

class RotatedText : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // Without this reset a test whose draw hands over nothing would still see the image of the
    // test before it.
    s_captured = {};
    G_TRUETYPE_vSetRotatedImageHook(s_vCapture);
  }
  void TearDown() override {
    G_TRUETYPE_vSetRotatedImageHook(nullptr);
    TextTest::TearDown();
  }
};

// Pastes a reference glyph into an expected RGBA image (row 0 the bottom row).
void s_vPaste(std::vector<U8>& image, S32 w, S32 h, const RefGlyph& g, S32 pen, S32 baseline, const U8 rgb[3]) {
  // Glyph rows come top first and image rows bottom first, so the row order is flipped. With
  // baseline 34, top 20 and 20 rows, bottom is 34; glyph row 0 lands on image row 53 and glyph row
  // 19 on row 34.
  const S32 bottom = baseline + g.top - g.rows;
  for (int r = 0; r < g.rows; r++) {
    for (int c = 0; c < g.width; c++) {
      const U8 a = g.coverage[static_cast<size_t>(r) * g.pitch + c];
      const S32 x = pen + c, row = bottom + g.rows - 1 - r;
      // Uncovered pixels are skipped rather than written, so a glyph's empty margin does not erase
      // a neighbour it overlaps after kerning.
      if (a == 0 || x < 0 || x >= w || row < 0 || row >= h) continue;
      U8* p = &image[(static_cast<size_t>(row) * w + x) * 4];
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
      // Coverage becomes the alpha as it is; the colour bytes are not scaled by it.
      p[3] = a;
    }
  }
}

TEST_F(RotatedText, DepthLabelDrawsTheDecimalsSmallerAndLower) {
  TestBitmap t(300, 200);
  const POINT anchor = {50, 50}, centre = {0, 0};
  vDrawRotateDepth(&t.bmp, "12.5", &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][32], &myriad_pro_fonts[0][21],
                   &centre, 0.0, 0, 0, FALSE, 0);
  ASSERT_GT(s_captured.w, 0);
  // The width is measured with the large font for the whole text, decimals included, plus a margin
  // of 32.
  EXPECT_EQ(s_captured.w, static_cast<S32>(G_TRUETYPE_M_u32GetWidth("12.5", &myriad_pro_fonts[0][32])) + 32);
  EXPECT_EQ(s_captured.h, 32 + 34);
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const RefGlyph one = bold.glyph('1', 32), two = bold.glyph('2', 32), five = bold.glyph('5', 21);
  // The 5-6-5 white widened by shifts alone: 31 << 3 is 248 and 63 << 2 is 252, so no channel
  // reaches 255.
  const U8 white[3] = {248, 252, 248};
  std::vector<U8> expected(s_captured.rgba.size(), 0);
  S32 pen = 2;
  s_vPaste(expected, s_captured.w, s_captured.h, one, pen, 34, white);
  pen += TEST_Advance(one, 32) + static_cast<S32>(bold.kerningX(one.index, two.index, 32));
  s_vPaste(expected, s_captured.w, s_captured.h, two, pen, 34, white);
  // The point is neither drawn nor given an advance: the 5 follows the 2 directly, kerned at the
  // small size, 21.
  pen += TEST_Advance(two, 32) + static_cast<S32>(bold.kerningX(two.index, five.index, 21));
  // Row 0 is the bottom, so baseline 28 puts the decimal six rows below the digits on 34.
  s_vPaste(expected, s_captured.w, s_captured.h, five, pen, 28, white);
  EXPECT_EQ(s_captured.rgba, expected);
  EXPECT_GT(t.inked(), 0u);
}

TEST_F(RotatedText, BoxOfAnEmptyText) {
  TestBitmap t(300, 200);
  const POINT anchor = {50, 50}, centre = {0, 0};
  vDrawRotateText(&t.bmp, "", &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][17], &centre, 0.0, 1, G_COLOR_RED, TRUE,
                  G_COLOR_BLUE);
  ASSERT_EQ(s_captured.w, 32);
  ASSERT_EQ(s_captured.h, 17 + 34);
  for (S32 row = 0; row < s_captured.h; row++) {
    for (S32 x = 0; x < s_captured.w; x++) {
      const U8* p = &s_captured.rgba[(static_cast<size_t>(row) * s_captured.w + x) * 4];
      // Even with no text the box fills columns 0 to 3 and rows 32 to 50, the last being the top
      // row of the 51-row image.
      const bool inBox = x <= 3 && row >= 32 && row <= 17 + 33;
      // No red is expected anywhere: an outline width of 1 adds nothing when there is no glyph to
      // surround.
      const U8 want[4] = {0, 0, static_cast<U8>(inBox ? 248 : 0), static_cast<U8>(inBox ? 255 : 0)};
      ASSERT_EQ(memcmp(p, want, 4), 0) << x << "," << row;
    }
  }
}

TEST_F(RotatedText, OutlineAndTextOverTheBox) {
  TestBitmap t(300, 200);
  const POINT anchor = {50, 50}, centre = {0, 0};
  vDrawRotateText(&t.bmp, "I", &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][17], &centre, 0.0, 3, G_COLOR_RED, FALSE, 0);
  RefFace bold(MyriadPro_Bold_Yvcoding);
  const RefGlyph i = bold.glyph('I', 17);
  size_t outline = 0, text = 0;
  for (size_t k = 0; k < s_captured.rgba.size(); k += 4) {
    const U8* p = &s_captured.rgba[k];
    if (p[0] == 248 && p[1] == 0 && p[2] == 0 && p[3] == 255) outline++;
    // Text pixels count at any alpha above 0, since glyph edges are only partly covered; outline
    // pixels must be fully opaque.
    if (p[0] == 248 && p[1] == 252 && p[3] != 0) text++;
  }
  size_t covered = 0;
  for (U8 a : i.coverage) covered += a != 0;
  // Equality shows that the text is written over the outline: a red pixel left on top of a covered
  // one would lower the count.
  EXPECT_EQ(text, covered);
  EXPECT_GT(outline, 0u);
}

TEST_F(RotatedText, UprightPlainTextSitsOnTheAnchor) {
  TestBitmap rotated(200, 100), upright(200, 100);
  const POINT anchor = {40, 30}, centre = {0, 0};
  G_TRUETYPE_M_vPutRotated(&rotated.bmp, "HE", &anchor, G_COLOR_RED, &myriad_pro_fonts[0][26], &centre, 0.0);
  // The upright draw moves the anchor it is given, so it gets a copy.
  POINT p = anchor;
  G_TRUETYPE_M_vPut(&upright.bmp, "HE", &p, G_COLOR_RED, &myriad_pro_fonts[0][26]);
  size_t same = 0, full = 0;
  for (S32 y = 0; y < 100; y++) {
    for (S32 x = 0; x < 200; x++) {
      const COLOR r = rotated.at(x, y), u = upright.at(x, y);
      EXPECT_EQ(r != 0, u != 0) << x << "," << y;
      same += (r != 0) == (u != 0);
      if (u == G_COLOR_RED) {
        full++;
        // Full red is 31 in the upper five bits, but the rotated path yields 30, so the two
        // bitmaps are compared by shape and not by equal colours.
        EXPECT_EQ(r >> 11, 30) << x << "," << y;
        EXPECT_EQ(r & 0x7FF, 0) << x << "," << y;
      }
    }
  }
  // Without a fully covered pixel the colour checks in the loop would never have run.
  EXPECT_GT(full, 0u);
  // By size and style: the same.
  TestBitmap bySize(200, 100);
  G_TRUETYPE_vPutRotated(&bySize.bmp, "HE", &anchor, &centre, 0.0, G_COLOR_RED, 26, 2);
  EXPECT_EQ(bySize.pixels(), rotated.pixels());
  TestBitmap none(200, 100);
  // A size of 162 draws nothing at all.
  G_TRUETYPE_vPutRotated(&none.bmp, "HE", &anchor, &centre, 0.0, G_COLOR_RED, 162, 2);
  EXPECT_EQ(none.inked(), 0u);
}

}  // namespace
