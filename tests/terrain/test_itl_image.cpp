// The pixel engine: bilinear weights, rectangle clipping, the copy routines, rotation and the
// matrix transformation, against values worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "terrain/image/itl_image.h"

namespace {

// Draws small pictures held in memory through the itl calls and compares single pixels with
// expected values. An Img owns the pixel bytes together with the ItlImage that describes them; a
// test fills the source with set16 or set24, passes both descriptors to a call and reads the
// target back with p16 or p24. Rows are packed without padding, so pixel (x, y) starts at byte (y
// x width + x) x depth. Targets often start with a fill byte, which shows where nothing was drawn.
struct Img {
  std::vector<U8> bytes;
  ItlImage image;
  Img(S32 w, S32 h, S32 depth, U8 fill = 0) : bytes(static_cast<size_t>(w) * h * depth, fill) {
    // The descriptor points into bytes, so an Img must not be copied or its vector resized while
    // image is in use.
    image = ItlImage{bytes.data(), w, h, depth, static_cast<U32>(bytes.size())};
  }
  // For images of depth 2. memcpy reads the pixel in the machine's byte order without needing an
  // aligned address; the coordinates are not checked.
  U16 p16(S32 x, S32 y) const {
    U16 v;
    std::memcpy(&v, &bytes[(static_cast<size_t>(y) * image.width + x) * 2], 2);
    return v;
  }
  void set16(S32 x, S32 y, U16 v) { std::memcpy(&bytes[(static_cast<size_t>(y) * image.width + x) * 2], &v, 2); }
  const U8* p24(S32 x, S32 y) const { return &bytes[(static_cast<size_t>(y) * image.width + x) * 3]; }
  void set24(S32 x, S32 y, U8 r, U8 g, U8 b) {
    U8* p = &bytes[(static_cast<size_t>(y) * image.width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
};

// Takes channels already cut to 5, 6 and 5 bits and does not mask them: a red of 31 gives 0xF800,
// but a green above 63 would spill into red.
U16 Rgb565(U32 r5, U32 g6, U32 b5) { return static_cast<U16>((r5 << 11) | (g6 << 5) | b5); }

class ItlImageTest : public ::testing::Test {
 protected:
  // The weight test reads gBiLin without a call of its own, so the set-up has to come first.
  void SetUp() override { itlInit(); }
};

TEST_F(ItlImageTest, WeightsSumTo32WithTheOddParityCorrections) {
  EXPECT_EQ(gBiLin[0][0], 32u);
  // Four weights packed a byte each, the pixel itself lowest and the diagonal neighbour highest.
  // At one eighth both ways the exact shares of 32 are 24.5, 3.5, 3.5 and 0.5; they become 25, 3,
  // 3 and 1.
  EXPECT_EQ(gBiLin[1][1], 25u | (3u << 8) | (3u << 16) | (1u << 24));
  EXPECT_EQ(gBiLin[3][3], 13u | (7u << 8) | (7u << 16) | (5u << 24));
  for (int fy = 0; fy < 8; fy++) {
    for (int fx = 0; fx < 8; fx++) {
      const U32 w = gBiLin[fy][fx];
      // A sum other than 32 would change flat colours, because the blend ends with a shift by 5:
      // 31 x 32 >> 5 is 31 again.
      EXPECT_EQ((w & 255) + ((w >> 8) & 255) + ((w >> 16) & 255) + (w >> 24), 32u) << fy << "," << fx;
    }
  }
}

TEST_F(ItlImageTest, ClippingKeepsTheScaleAndRoundsTheCut) {
  struct Case {
    S32 srcW, dstW;
    ItlRect s, d, s2, d2;
  };
  const Case cases[] = {
      // 10 pixels off the left at half size: 5 target pixels go.
      {200, 200, {-10, 0, 100, 100}, {0, 0, 50, 50}, {0, 0, 90, 100}, {5, 0, 45, 50}},
      // Off the right edge of the source at double size.
      {100, 400, {80, 0, 40, 100}, {0, 0, 80, 200}, {80, 0, 20, 100}, {0, 0, 40, 200}},
      // A target hanging off the left of its image at half size.
      {200, 200, {0, 0, 100, 100}, {-10, 0, 50, 50}, {20, 0, 80, 100}, {0, 0, 40, 50}},
      // 40,000 pixels wide: the cut products pass 32 bits.
      {40000, 40000, {-35000, 0, 40000, 10}, {0, 0, 20000, 10}, {0, 0, 5000, 10}, {17500, 0, 2500, 10}},
  };
  for (const Case& c : cases) {
    // Clipping works from the sizes alone, so the images need no pixels. A height of 400 holds
    // each rectangle, which leaves just the horizontal cut to test.
    const ItlImage src{nullptr, c.srcW, 400, 2, 0}, dst{nullptr, c.dstW, 400, 2, 0};
    // Copies, because itlCheckRects writes the clipped rectangles back through its pointers.
    ItlRect s = c.s, d = c.d;
    ASSERT_EQ(itlCheckRects(&src, &dst, &s, &d), 1);
    EXPECT_EQ(s.left, c.s2.left);
    EXPECT_EQ(s.width, c.s2.width);
    EXPECT_EQ(s.height, c.s2.height);
    EXPECT_EQ(d.left, c.d2.left);
    EXPECT_EQ(d.width, c.d2.width);
    EXPECT_EQ(d.height, c.d2.height);
  }
  // Nothing left.
  const ItlImage src{nullptr, 100, 100, 2, 0};
  // The source starts at column 100 of an image whose last column is 99.
  ItlRect s{100, 0, 10, 10}, d{0, 0, 10, 10};
  EXPECT_EQ(itlCheckRects(&src, &src, &s, &d), 0);
  ItlRect s0{0, 0, 0, 10}, d0{0, 0, 10, 10};
  EXPECT_EQ(itlCheckRects(&src, &src, &s0, &d0), 0);
}

TEST_F(ItlImageTest, AWideClippedCopyDrawsWhereComputed) {
  Img src(40000, 2, 2, 0x11), dst(40000, 2, 2, 0);
  // The last clipping case drawn for real: 35000 source pixels cut at half size are 17500 target
  // pixels, so drawing runs from column 17500 to 19999.
  const ItlRect s{-35000, 0, 40000, 2}, d{0, 0, 20000, 2};
  itlCopyImage(&src.image, &dst.image, &s, &d, ITL_NEAREST);
  EXPECT_EQ(dst.p16(17499, 0), 0);
  EXPECT_EQ(dst.p16(17500, 0), 0x1111);
  EXPECT_EQ(dst.p16(19999, 1), 0x1111);
  EXPECT_EQ(dst.p16(20000, 1), 0);
}

TEST_F(ItlImageTest, EqualSizesTakeThePlainPathAndUnknownCombinationsDrawNothing) {
  Img src(4, 4, 3, 0), dst(4, 4, 2, 0);
  src.set24(1, 1, 200, 100, 50);
  // Method 7 is no method: only the plain path draws with it.
  itlCopyImage(&src.image, &dst.image, nullptr, nullptr, 7);
  // The low bits are dropped, not rounded: 200, 100, 50 become 25, 25, 6.
  EXPECT_EQ(dst.p16(1, 1), Rgb565(200 >> 3, 100 >> 2, 50 >> 3));
  // 4 x 4 into 2 x 2 needs scaling, which the plain path does not do, so the fill stays.
  Img small(2, 2, 2, 0x55);
  itlCopyImage(&src.image, &small.image, nullptr, nullptr, 7);
  EXPECT_EQ(small.p16(0, 0), 0x5555);
  // 16 bits into 24 bits draws nothing, whatever the sizes.
  Img s16(4, 4, 2, 0xFF), d24(4, 4, 3, 0x22), d24b(8, 8, 3, 0x22);
  itlCopyImage(&s16.image, &d24.image, nullptr, nullptr, ITL_NEAREST);
  itlCopyImage(&s16.image, &d24b.image, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(d24.bytes, std::vector<U8>(4 * 4 * 3, 0x22));
  EXPECT_EQ(d24b.bytes, std::vector<U8>(8 * 8 * 3, 0x22));
}

TEST_F(ItlImageTest, TwoByTwoToFourByFour) {
  Img src(2, 2, 2);
  src.set16(0, 0, 0xF800);  // red
  src.set16(1, 0, 0x07E0);  // green
  src.set16(0, 1, 0x001F);  // blue
  src.set16(1, 1, 0xFFFF);  // white
  Img near(4, 4, 2);
  itlCopyImage(&src.image, &near.image, nullptr, nullptr, ITL_NEAREST);
  for (S32 y = 0; y < 4; y++) {
    for (S32 x = 0; x < 4; x++) EXPECT_EQ(near.p16(x, y), src.p16(x / 2, y / 2)) << x << "," << y;
  }
  Img lin(4, 4, 2);
  itlCopyImage(&src.image, &lin.image, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(lin.p16(0, 0), 0xF800);
  // Column 1: fx 4, half red and half green: red (31 x 16) >> 5, green (63 x 16) >> 5.
  EXPECT_EQ(lin.p16(1, 0), Rgb565(15, 31, 0));
  // The last source column and row: the neighbour beyond the edge has weight 0.
  EXPECT_EQ(lin.p16(2, 0), 0x07E0);
  EXPECT_EQ(lin.p16(3, 3), 0xFFFF);
  EXPECT_EQ(lin.p16(0, 2), 0x001F);
  // (1, 1): four weights of 8: red (31 x 8 + 31 x 8) >> 5, green (63 x 16) >> 5, blue likewise.
  EXPECT_EQ(lin.p16(1, 1), Rgb565(15, 31, 15));

  Img s24(2, 2, 3);
  s24.set24(0, 0, 255, 0, 0);
  s24.set24(1, 0, 0, 255, 0);
  s24.set24(0, 1, 0, 0, 255);
  s24.set24(1, 1, 255, 255, 255);
  Img l16(4, 4, 2), l24(4, 4, 3);
  itlCopyImage(&s24.image, &l16.image, nullptr, nullptr, ITL_BILINEAR);
  itlCopyImage(&s24.image, &l24.image, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(l16.p16(1, 0), Rgb565(15, 31, 0));
  EXPECT_EQ(l16.p16(1, 1), Rgb565(15, 31, 15));
  EXPECT_EQ(l16.p16(0, 1), Rgb565(15, 0, 15));
  // 24 bits per channel: (255 x 16) >> 5 = 127; (1, 1): (255 x 8 x 2) >> 5 = 127 red, 127, 127.
  EXPECT_EQ(l24.p24(1, 0)[0], 127);
  EXPECT_EQ(l24.p24(1, 0)[1], 127);
  EXPECT_EQ(l24.p24(1, 0)[2], 0);
  EXPECT_EQ(l24.p24(1, 1)[2], 127);
  EXPECT_EQ(l24.p24(3, 3)[0], 255);
}

TEST_F(ItlImageTest, ScaledCopyStepsWithoutHalfPixelOffset) {
  // 8 pixels into 3: steps of 8/3 in 14.18: samples at 0, 2, 5.
  Img src(8, 1, 2), dst(3, 1, 2);
  // Values are column + 1, so a pixel that was not drawn, 0, differs from each sample. Sampling at
  // pixel centres would pick columns 1, 4 and 6 instead.
  for (S32 x = 0; x < 8; x++) src.set16(x, 0, static_cast<U16>(x + 1));
  itlCopyImage(&src.image, &dst.image, nullptr, nullptr, ITL_NEAREST);
  EXPECT_EQ(dst.p16(0, 0), 1);
  EXPECT_EQ(dst.p16(1, 0), 3);
  EXPECT_EQ(dst.p16(2, 0), 6);
}

TEST_F(ItlImageTest, RotationByZeroCopiesTheOverlapAndLeavesTheRest) {
  Img src(4, 4, 2), dst(6, 6, 2, 0xAA);
  for (S32 y = 0; y < 4; y++)
    for (S32 x = 0; x < 4; x++) src.set16(x, y, static_cast<U16>(1 + x + 4 * y));
  // Both centres are (2, 2), so at angle 0 target and source coordinates agree. The nearest method
  // does reach the last source column and row here.
  itlRotateImage(&src.image, &dst.image, 2, 2, 2, 2, 0.0f, ITL_NEAREST);
  for (S32 y = 0; y < 6; y++) {
    for (S32 x = 0; x < 6; x++) {
      EXPECT_EQ(dst.p16(x, y), x < 4 && y < 4 ? src.p16(x, y) : 0xAAAA) << x << "," << y;
    }
  }
}

TEST_F(ItlImageTest, RotationBy90NearestTurnsAboutTheCentre) {
  Img src(9, 9, 2), dst(9, 9, 2);
  for (S32 y = 0; y < 9; y++)
    for (S32 x = 0; x < 9; x++) src.set16(x, y, static_cast<U16>(1 + x + 16 * y));
  itlRotateImage(&src.image, &dst.image, 4, 4, 4, 4, 90.0f, ITL_NEAREST);
  // With row 0 at the top the picture turns counterclockwise: the pixel right of the centre lands
  // above it, and the one below lands to the right.
  EXPECT_EQ(dst.p16(5, 4), src.p16(4, 5));
  EXPECT_EQ(dst.p16(4, 3), src.p16(5, 4));
  EXPECT_EQ(dst.p16(4, 4), src.p16(4, 4));
}

TEST_F(ItlImageTest, LinearRotationSamplesAroundTheSourceCentre) {
  Img src(8, 8, 3), dst(16, 16, 3, 0x33);
  for (S32 y = 0; y < 8; y++)
    for (S32 x = 0; x < 8; x++) src.set24(x, y, static_cast<U8>(10 * x), static_cast<U8>(10 * y), 7);
  // Centre (3, 3) goes to (10, 10), a shift of 7 both ways: target (13, 12) shows source (6, 5),
  // and target column 6 would need source column -1.
  itlRotateImage(&src.image, &dst.image, 3, 3, 10, 10, 0.0f, ITL_BILINEAR);
  EXPECT_EQ(std::memcmp(dst.p24(10, 10), src.p24(3, 3), 3), 0);
  EXPECT_EQ(std::memcmp(dst.p24(7, 7), src.p24(0, 0), 3), 0);
  EXPECT_EQ(std::memcmp(dst.p24(13, 12), src.p24(6, 5), 3), 0);
  // Source column 7 is the last one: bilinear sampling never reaches it.
  EXPECT_EQ(dst.p24(14, 10)[0], 0x33);
  EXPECT_EQ(dst.p24(6, 10)[0], 0x33);
}

TEST_F(ItlImageTest, TransformationsNeverSampleTheLastColumnOrRow) {
  const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  for (int method : {ITL_NEAREST, ITL_BILINEAR}) {
    Img src(4, 4, 2), dst(4, 4, 2, 0x77);
    for (S32 y = 0; y < 4; y++)
      for (S32 x = 0; x < 4; x++) src.set16(x, y, static_cast<U16>(0x100 + x + 4 * y));
    itlTransformImage(&src.image, &dst.image, 0, 0, 0, 0, identity, method);
    for (S32 y = 0; y < 4; y++) {
      for (S32 x = 0; x < 4; x++) {
        // At whole positions the bilinear weight rests on one pixel, so both methods give exact
        // copies inside the 3 x 3 area.
        EXPECT_EQ(dst.p16(x, y), x < 3 && y < 3 ? src.p16(x, y) : 0x7777) << method << ":" << x << "," << y;
      }
    }
  }
  // Scale 2 through itlScaleRotateImage: target (2, 0) samples source (1, 0).
  Img src(4, 4, 3), dst(4, 4, 3);
  src.set24(1, 0, 9, 8, 7);
  itlScaleRotateImage(&src.image, &dst.image, 0, 0, 0, 0, 2.0f, 2.0f, 0.0f, ITL_NEAREST);
  EXPECT_EQ(dst.p24(2, 0)[0], 9);
}

}  // namespace
