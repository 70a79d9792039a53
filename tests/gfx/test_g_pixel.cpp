// Pixel primitives, the logical addressing and the blend.
#include "gfx/raster/g_pixel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/raster/g_buffers.h"
#include "raster_text.h"

namespace {

using raster::Rows;
using raster::TextBitmap;

TEST(GPixel, ScreenBitmapRowZeroIsTheBottomBufferRow) {
  // One U32 holds two 16-bit pixels, hence half the pixel count.
  std::vector<U32> buffer(G_SCREEN_PIXELS / 2, 0);
  BITMAP screen{};
  G_BUFFERS_pCreateBitmap(1024, 600, &screen, buffer.data());
  COLOR* p = reinterpret_cast<COLOR*>(buffer.data());
  G_PIXEL_vPut(&screen, 0, 0, 0x1234);
  G_PIXEL_vPut(&screen, 0, 599, 0x5678);
  G_PIXEL_vPut(&screen, 1023, 0, 0x9ABC);
  // Logical row y lies in buffer row 599 - y, so y 0 is the last row and y 599 the first.
  EXPECT_EQ(p[599 * 1024], 0x1234);
  EXPECT_EQ(p[0], 0x5678);
  EXPECT_EQ(p[599 * 1024 + 1023], 0x9ABC);
  // The physical read and the direct write skip that flip: their y is the buffer row itself, so
  // (0, 599) finds the pixel put at logical (0, 0).
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&screen, 0, 599), 0x1234);
  G_PIXEL_vPutDirect(&screen, 3, 2, 0x0042);
  EXPECT_EQ(p[2 * 1024 + 3], 0x0042);
}

TEST(GPixel, PutWritesInsideTheClipOnly) {
  TextBitmap b(8, 6);
  b.clip(2, 1, 5, 4);
  // The four corners of the clip rectangle, then one beyond each edge.
  G_PIXEL_vPut(b.get(), 2, 1, 0xFFFF);
  G_PIXEL_vPut(b.get(), 5, 4, 0xFFFF);
  G_PIXEL_vPut(b.get(), 2, 4, 0xFFFF);
  G_PIXEL_vPut(b.get(), 5, 1, 0xFFFF);
  for (auto [x, y] : std::vector<std::pair<S32, S32>>{{1, 2}, {6, 2}, {3, 0}, {3, 5}, {1, 1}, {6, 5}}) {
    G_PIXEL_vPut(b.get(), x, y, 0xFFFF);
    // Alpha 0 and 100 go through the opaque and the blending path, and both have to respect the
    // clip.
    G_PIXEL_vPutAlpha(b.get(), x, y, 0xFFFF, 0);
    G_PIXEL_vPutAlpha(b.get(), x, y, 0xFFFF, 100);
  }
  EXPECT_EQ(b.rows(), (Rows{
                          "........",
                          "..#..#..",
                          "........",
                          "........",
                          "..#..#..",
                          "........",
                      }));
}

TEST(GPixel, AlphaWeightsTheOldPixel) {
  struct Case {
    COLOR color, old;
    U8 alpha;
    COLOR expected;
  };
  const Case cases[] = {
      {0xFFFF, 0x0000, 0, 0xFFFF},    // alpha 0: the colour exactly
      {0x1234, 0xFFFF, 0, 0x1234},
      {0xFFFF, 0x0000, 128, 0x7BEF},  // half and half, rounded down
      {0xFFFF, 0x0000, 255, 0x0000},  // (31 x 1) >> 8 = 0 in every channel
      {0x0000, 0xFFFF, 128, 0x7BEF},
      {0xF800, 0x001F, 64, 0xB807},   // R (31 x 192) >> 8 = 23, B (31 x 64) >> 8 = 7
  };
  for (const Case& c : cases) {
    TextBitmap b(2, 2, c.old);
    G_PIXEL_vPutAlpha(b.get(), 1, 1, c.color, c.alpha);
    EXPECT_EQ(b.at(1, 1), c.expected) << std::hex << c.color << " over " << c.old << " alpha " << std::dec << int(c.alpha);
    EXPECT_EQ(b.at(0, 0), c.old);
  }
}

TEST(GPixel, AnyAlphaOverTheSameColourKeepsIt) {
  // The weights add up to 256, so a colour over itself must come back whole. Shifting each product
  // alone would lose a step: (31 x 128) >> 8 is 15, and twice that is 30, not 31.
  for (COLOR c : {0x0000, 0xFFFF, 0x8401, 0x1234, 0xF81F, 0x07E0}) {
    for (int a = 0; a < 256; a++) EXPECT_EQ(G_PIXEL_colorBlend(c, c, static_cast<U8>(a)), c) << c << " " << a;
  }
}

// The run helpers give exactly the per-pixel results at every alignment and length.
TEST(GPixel, RunsEqualThePixelFormula) {
  std::mt19937 random(7);
  for (size_t offset = 0; offset < 16; offset++) {
    for (size_t count = 0; count < 41; count++) {
      // The longest run ends at 15 + 40 = 55, inside the 64 pixels. The whole vectors are
      // compared, so a write before or after the run also fails the test.
      std::vector<COLOR> base(64);
      for (COLOR& c : base) c = static_cast<COLOR>(random());
      COLOR color = static_cast<COLOR>(random());
      U8 alpha = static_cast<U8>(random());
      std::vector<COLOR> blended = base, filled = base, expectBlend = base, expectFill = base;
      G_PIXEL_vBlendRun(blended.data() + offset, count, color, alpha);
      G_PIXEL_vFillRun(filled.data() + offset, count, color);
      for (size_t i = offset; i < offset + count; i++) {
        // The random alpha may be 0, which the run treats as a plain fill; the expected value is
        // chosen the same way.
        expectBlend[i] = (alpha == 0) ? color : G_PIXEL_colorBlend(color, base[i], alpha);
        expectFill[i] = color;
      }
      ASSERT_EQ(blended, expectBlend) << offset << " " << count;
      ASSERT_EQ(filled, expectFill) << offset << " " << count;
    }
  }
}

}  // namespace
