// Fill, region copy and rectangle copies.
#include "gfx/raster/g_bmp.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster_text.h"

namespace {

using raster::Legend;
using raster::Rows;
using raster::TextBitmap;

// Checks the whole-buffer fill and three kinds of rectangle copy on small bitmaps whose pixels are
// typed as text. The copy tests paint a source through this legend, copy a block into a
// destination prefilled with 0x8401 ('k'), and read the result back as rows of letters, top row
// first, so a misplaced, flipped or overlong copy shows up as wrong letters. Physical source
// points count rows from the top, while logical points count y from the bottom.
const Legend s_legend = {{'.', 0x0000}, {'#', 0xFFFF}, {'r', 0xF800}, {'g', 0x07E0}, {'b', 0x001F}, {'k', 0x8401}};

TEST(GBmp, SetFillsTheWholeBufferWhateverTheClip) {
  // Both sides are odd, so the buffer is padded from 5 x 3 to 6 x 4 pixels. The fill has to reach
  // the padding too and ignore the 2 x 1 clip.
  TextBitmap b(5, 3, 0x0000);
  b.clip(1, 1, 2, 1);
  G_BMP_vSet(b.get(), 0x8401);
  ASSERT_EQ(b.elements(), 24u);  // stride 6, 4 rows
  for (size_t i = 0; i < b.elements(); i++) EXPECT_EQ(b.pixels()[i], 0x8401) << i;
}

TEST(GBmp, SetOnABufferOffAnEightByteBoundary) {
  // One guard word, then 4 rows of two words, each word holding two 16-bit pixels. The pixels
  // start 4 bytes past the start of the vector, so a fill that works in 8-byte steps must treat
  // the ends separately and leave word 0 alone.
  std::vector<U32> storage(1 + 4 * 2, 0);
  BITMAP b{};
  G_BUFFERS_pCreateBitmap(4, 4, &b, storage.data() + 1);
  G_BMP_vSet(&b, 0x1234);
  EXPECT_EQ(storage[0], 0u);
  for (size_t i = 1; i < storage.size(); i++) EXPECT_EQ(storage[i], 0x12341234u) << i;
}

TEST(GBmp, CopyPhysicalToLogicalKeepsTheOrientation) {
  TextBitmap source(4, 3);
  source.paint({
      "rg#b",
      ".#r.",
      "b..g",
  }, s_legend);
  TextBitmap all(6, 5, 0x8401);
  POINT from{0, 0};  // physical: the top-left corner
  POINT to{1, 1};
  G_BMP_vCopyPhysicalToLogical(all.get(), &to, source.get(), &from, 4, 3, G_BMP_COPY_ALL);
  EXPECT_EQ(all.rows(s_legend), (Rows{
                                    "kkkkkk",
                                    "krg#bk",
                                    "k.#r.k",
                                    "kb..gk",
                                    "kkkkkk",
                                }));
  TextBitmap keyed(6, 5, 0x8401);
  // The last argument is now a colour key: source pixels equal to 0xF800 are skipped, so both 'r'
  // places keep the 'k' beneath.
  G_BMP_vCopyPhysicalToLogical(keyed.get(), &to, source.get(), &from, 4, 3, 0xF800);
  EXPECT_EQ(keyed.rows(s_legend), (Rows{
                                      "kkkkkk",
                                      "kkg#bk",
                                      "k.#k.k",
                                      "kb..gk",
                                      "kkkkkk",
                                  }));
  // Clipped through the pixel put; a block from physical row 1 on.
  TextBitmap clipped(6, 5, 0x8401);
  clipped.clip(0, 0, 2, 4);
  // The block is columns 1..3 of the lower two source rows. It lands on columns 1..3 as well, and
  // since the clip ends at column 2 its last column is lost.
  POINT lower{1, 1};
  G_BMP_vCopyPhysicalToLogical(clipped.get(), &to, source.get(), &lower, 3, 2, G_BMP_COPY_ALL);
  EXPECT_EQ(clipped.rows(s_legend), (Rows{
                                        "kkkkkk",
                                        "kkkkkk",
                                        "k#rkkk",
                                        "k..kkk",
                                        "kkkkkk",
                                    }));
}

TEST(GBmp, CopyRegionCopiesEveryRowOfTheSource) {
  TextBitmap source(6, 3);
  source.paint({
      "rgb#..",
      "#bgr..",
      "..rgb#",
  }, s_legend);
  TextBitmap destination(8, 4, 0x8401);
  // Source columns 1..3 to destination columns 4..6, for the source's three rows from the top.
  G_BMP_vCopyRegion(source.get(), destination.get(), 1, 4, 3);
  EXPECT_EQ(destination.rows(s_legend), (Rows{
                                            "kkkkgb#k",
                                            "kkkkbgrk",
                                            "kkkk.rgk",
                                            "kkkkkkkk",
                                        }));
  TextBitmap untouched(8, 4, 0x8401);
  G_BMP_vCopyRegion(source.get(), untouched.get(), 0, 0, 0);
  // The row count comes from this field, so at 0 even a full-width copy must write nothing.
  source->pixels_high_full_screen = 0;
  G_BMP_vCopyRegion(source.get(), untouched.get(), 0, 0, 6);
  for (size_t i = 0; i < untouched.elements(); i++) EXPECT_EQ(untouched.pixels()[i], 0x8401);
}

TEST(GBmp, PlaceLogicalOnLogical) {
  TextBitmap source(5, 4);
  source.paint({
      "#####",
      "#rgb#",
      "#bgr#",
      "#####",
  }, s_legend);
  TextBitmap destination(6, 5, 0x8401);
  POINT from{1, 1};
  POINT to{0, 2};
  // With y counting upward on both sides, source rows 1..2 go to destination rows 2..3, which are
  // the third and second text lines of five.
  G_BMP_vPlaceLogicalOnLogical(destination.get(), &to, source.get(), &from, 3, 2);
  EXPECT_EQ(destination.rows(s_legend), (Rows{
                                            "kkkkkk",
                                            "rgbkkk",
                                            "bgrkkk",
                                            "kkkkkk",
                                            "kkkkkk",
                                        }));
  TextBitmap untouched(6, 5, 0x8401);
  G_BMP_vPlaceLogicalOnLogical(untouched.get(), &to, source.get(), &from, 3, 0);
  G_BMP_vPlaceLogicalOnLogical(untouched.get(), &to, source.get(), &from, 0, 2);
  for (size_t i = 0; i < untouched.elements(); i++) EXPECT_EQ(untouched.pixels()[i], 0x8401);
}

}  // namespace
