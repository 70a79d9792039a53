// RGBA and 16-bit images: streams written by hand, the two blends, the whole-image test, the
// half, part and turned drawers, and drawing that never leaves the clip rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/image/g_image.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster_text.h"

namespace {

using raster::TextBitmap;

// Stream records.
std::vector<U8> Px(U8 r, U8 g, U8 b, U8 a) { return {r, g, b, a}; }
std::vector<U8> RunOf(U16 n) { return {0x5A, static_cast<U8>(n & 0xFF), static_cast<U8>(n >> 8), 0x00}; }
std::vector<U8> Cat(std::initializer_list<std::vector<U8>> parts) {
  std::vector<U8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// w x h opaque records of one colour.
std::vector<U8> Solid(S32 w, S32 h, U8 r, U8 g, U8 b) {
  std::vector<U8> out;
  for (S32 i = 0; i < w * h; i++) out.insert(out.end(), {r, g, b, 255});
  return out;
}

IMAGE32 Image(const std::vector<U8>& stream, S32 w, S32 h) { return {stream.data(), nullptr, w, h, 5}; }
ICON Icon5(const std::vector<U8>& stream, S32 w, S32 h) { return {stream.data(), nullptr, w, h, ICON_PNG_IMAGE32}; }

COLOR Rgb565(U32 r, U32 g, U32 b) { return static_cast<COLOR>((r << 11) | (g << 5) | b); }

// Rows (logical y) of the bitmap that hold at least one pixel other than the fill.
std::vector<S32> DrawnRows(TextBitmap& bitmap, COLOR fill) {
  std::vector<S32> rows;
  for (S32 y = 0; y < bitmap->pixels_high; y++) {
    for (S32 x = 0; x < bitmap->pixels_wide; x++) {
      if (bitmap.at(x, y) != fill) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

std::vector<S32> Range(S32 first, S32 last) {
  std::vector<S32> out;
  for (S32 i = first; i <= last; i++) out.push_back(i);
  return out;
}

TEST(Image32, BlendsOfAHalfTransparentWhite) {
  // Over black: shift (128 x 31) >> 8 = 15, 31, 15; exact 3968 / 255 = 15, 8064 / 255 = 31, 15.
  // Over white: shift 30, 62, 30; exact 31, 63, 31.
  const std::vector<U8> stream = Px(255, 255, 255, 128);
  IMAGE32 image = Image(stream, 1, 1);
  ICON icon = Icon5(stream, 1, 1);
  POINT at = {2, 1};
  struct Case {
    COLOR background;
    COLOR shift;
    COLOR exact;
  } cases[] = {{0x0000, 0x7BEF, Rgb565(15, 31, 15)}, {0xFFFF, Rgb565(30, 62, 30), Rgb565(31, 63, 31)}};
  for (const Case& c : cases) {
    TextBitmap a(4, 4, c.background), b(4, 4, c.background);
    G_IMAGE32_vPut(a.get(), &image, &at);
    G_IMAGE32_vPutOld(b.get(), &icon, &at);
    EXPECT_EQ(a.at(2, 1), c.shift) << std::hex << c.background;
    EXPECT_EQ(b.at(2, 1), c.exact) << std::hex << c.background;
    EXPECT_EQ(G_IMAGE32_colorShiftBlend(0xFFFF, c.background, 128), c.shift);
    EXPECT_EQ(G_IMAGE32_colorExactBlend(0xFFFF, c.background, 128), c.exact);
  }
  EXPECT_EQ(Rgb565(15, 31, 15), 0x7BEF);
}

TEST(Image32, RunsRepeatTheLastPixelRecord) {
  const COLOR fill = 0x1234;
  // A run of 5 after a transparent record leaves the five pixels; after opaque red it writes red.
  const std::vector<U8> clear = Cat({Px(255, 0, 0, 0), RunOf(5)});
  const std::vector<U8> red = Cat({Px(255, 0, 0, 255), RunOf(5)});
  IMAGE32 clearImage = Image(clear, 6, 1), redImage = Image(red, 6, 1);
  ICON clearIcon = Icon5(clear, 6, 1), redIcon = Icon5(red, 6, 1);
  POINT at = {1, 0};
  TextBitmap a(8, 1, fill), b(8, 1, fill), c(8, 1, fill), d(8, 1, fill);
  G_IMAGE32_vPut(a.get(), &clearImage, &at);
  G_IMAGE32_vPutOld(b.get(), &clearIcon, &at);
  G_IMAGE32_vPut(c.get(), &redImage, &at);
  G_IMAGE32_vPutOld(d.get(), &redIcon, &at);
  for (S32 x = 0; x < 8; x++) {
    EXPECT_EQ(a.at(x, 0), fill) << x;
    EXPECT_EQ(b.at(x, 0), fill) << x;
    COLOR expected = (x >= 1 && x <= 6) ? 0xF800 : fill;
    EXPECT_EQ(c.at(x, 0), expected) << x;
    EXPECT_EQ(d.at(x, 0), expected) << x;
  }
}

TEST(Image32, RunsStopAtTheRowEndAndTheLastRecordCarriesOver) {
  // Row 0: green, a run of 9 (only 2 columns left); row 1 starts with a run: still green.
  const std::vector<U8> stream = Cat({Px(0, 255, 0, 255), RunOf(9), RunOf(3)});
  IMAGE32 image = Image(stream, 3, 2);
  POINT at = {0, 0};
  TextBitmap bitmap(4, 3);
  G_IMAGE32_vPut(bitmap.get(), &image, &at);
  raster::Legend legend = {{'.', 0x0000}, {'G', 0x07E0}};
  EXPECT_EQ(bitmap.rows(legend), raster::Rows({"....", "GGG.", "GGG."}));
  // A run before any pixel record repeats opaque black.
  const std::vector<U8> leading = Cat({RunOf(2), Px(255, 255, 255, 255)});
  IMAGE32 leadingImage = Image(leading, 3, 1);
  TextBitmap white(3, 1, 0xFFFF);
  G_IMAGE32_vPut(white.get(), &leadingImage, &at);
  EXPECT_EQ(white.rows(), raster::Rows({"..#"}));
}

TEST(Image32, WholeImageTestAgainstPerPixelClipping) {
  // 4 x 2 red image whose right column is one beyond s32ClipRight.
  const std::vector<U8> stream = Solid(4, 2, 255, 0, 0);
  IMAGE32 image = Image(stream, 4, 2);
  ICON icon = Icon5(stream, 4, 2);
  POINT at = {3, 1};
  TextBitmap whole(8, 4), perPixel(8, 4);
  whole.clip(0, 0, 5, 3);
  perPixel.clip(0, 0, 5, 3);
  G_IMAGE32_vPut(whole.get(), &image, &at);
  G_IMAGE32_vPutOld(perPixel.get(), &icon, &at);
  raster::Legend legend = {{'.', 0x0000}, {'R', 0xF800}};
  EXPECT_EQ(whole.rows(legend), raster::Rows({"........", "........", "........", "........"}));
  EXPECT_EQ(perPixel.rows(legend), raster::Rows({"........", "...RRR..", "...RRR..", "........"}));
  // Moved one column left, it lies inside and both draw it.
  POINT inside = {2, 1};
  G_IMAGE32_vPut(whole.get(), &image, &inside);
  EXPECT_EQ(whole.rows(legend), raster::Rows({"........", "..RRRR..", "..RRRR..", "........"}));
  // No rows: nothing.
  IMAGE32 flat = Image(stream, 4, 0);
  TextBitmap none(8, 4);
  G_IMAGE32_vPut(none.get(), &flat, &inside);
  EXPECT_EQ(DrawnRows(none, 0x0000), std::vector<S32>());
}

TEST(Image32, DirectWritesStayInsideTheDrawingArea) {
  // A clip rectangle larger than the drawing area (pixels_wide 4): the image passes the clip
  // test, but only columns below pixels_wide are written.
  const std::vector<U8> stream = Solid(6, 1, 255, 255, 255);
  IMAGE32 image = Image(stream, 6, 1);
  POINT at = {0, 0};
  TextBitmap bitmap(6, 1);
  bitmap->pixels_wide = 4;
  G_IMAGE32_vPut(bitmap.get(), &image, &at);
  bitmap->pixels_wide = 6;
  EXPECT_EQ(bitmap.rows(), raster::Rows({"####.."}));
}

TEST(Image32, HalfSelectsRowsAndColumnsInclusively) {
  const std::vector<U8> stream = Solid(6, 20, 255, 255, 255);
  IMAGE32 image = Image(stream, 6, 20);
  POINT at = {0, 0};
  TextBitmap lower(6, 20), upper(6, 20), left(6, 20);
  G_IMAGE32_vPut_Half(lower.get(), &image, &at, 1, 0);
  G_IMAGE32_vPut_Half(upper.get(), &image, &at, 2, 0);
  G_IMAGE32_vPut_Half(left.get(), &image, &at, 7, 1);
  EXPECT_EQ(DrawnRows(lower, 0), Range(0, 10));
  EXPECT_EQ(DrawnRows(upper, 0), Range(10, 19));
  for (S32 x = 0; x < 6; x++) EXPECT_EQ(left.at(x, 19), x <= 3 ? 0xFFFF : 0x0000) << x;
  // A run crossing the selection is passed over by its count.
  const std::vector<U8> runs = Cat({Px(255, 0, 0, 255), RunOf(3), Px(0, 0, 255, 255), RunOf(1)});
  IMAGE32 runImage = Image(runs, 6, 1);
  TextBitmap right(6, 1);
  G_IMAGE32_vPut_Half(right.get(), &runImage, &at, 0, 2);
  raster::Legend legend = {{'.', 0x0000}, {'R', 0xF800}, {'B', 0x001F}};
  EXPECT_EQ(right.rows(legend), raster::Rows({"...RBB"}));
}

TEST(Image32, PartDrawsTheLowerRows) {
  const std::vector<U8> stream = Solid(3, 10, 255, 255, 255);
  IMAGE32 image = Image(stream, 3, 10);
  POINT at = {0, 0};
  struct Case {
    float fraction;
    std::vector<S32> rows;
  } cases[] = {{0.5f, Range(0, 4)}, {1.7f, Range(0, 9)}, {-1.0f, {}}, {0.05f, {}}, {NAN, {}}};
  for (const Case& c : cases) {
    TextBitmap bitmap(3, 10);
    G_IMAGE32_PART_vPutNew(bitmap.get(), &image, &at, 1.0f, c.fraction);
    EXPECT_EQ(DrawnRows(bitmap, 0), c.rows) << c.fraction;
  }
  // A width fraction below 1 keeps the rows in place: the left columns of every drawn row.
  const std::vector<U8> striped = Cat({Px(255, 0, 0, 255), RunOf(2), Px(0, 0, 255, 255), RunOf(2)});
  IMAGE32 stripedImage = Image(striped, 3, 2);
  TextBitmap narrow(3, 2);
  G_IMAGE32_PART_vPutNew(narrow.get(), &stripedImage, &at, 0.7f, 1.0f);
  raster::Legend legend = {{'.', 0x0000}, {'R', 0xF800}, {'B', 0x001F}};
  EXPECT_EQ(narrow.rows(legend), raster::Rows({"BB.", "RR."}));
}

TEST(Image32, PartUsesTheExactBlend) {
  const std::vector<U8> stream = Cat({Px(255, 255, 255, 128), RunOf(1)});
  IMAGE32 image = Image(stream, 2, 1);
  POINT at = {0, 0};
  TextBitmap bitmap(2, 1, 0xFFFF);
  G_IMAGE32_PART_vPutNew(bitmap.get(), &image, &at, 1.0f, 1.0f);
  EXPECT_EQ(bitmap.at(0, 0), Rgb565(31, 63, 31));
  EXPECT_EQ(bitmap.at(1, 0), Rgb565(31, 63, 31));
}

TEST(Image32, RotatedByZeroIsAShiftWithTheFullCoverageRounding) {
  // Pixel (u, v) at (ax + u, ay + v); red 255 gives 31, 248 gives 30 (byte x 255 / 2048).
  const std::vector<U8> stream = Cat({Px(255, 0, 0, 255), Px(248, 0, 0, 255), Px(0, 255, 0, 255),
                                      Px(0, 0, 255, 255), Px(0, 0, 0, 0), Px(255, 255, 255, 255)});
  IMAGE32 image = Image(stream, 3, 2);
  POINT anchor = {4, 3};
  POINT centre = {0, 0};
  const COLOR fill = 0x18E3;
  TextBitmap bitmap(10, 8, fill);
  G_IMAGE32_vPutRotated(bitmap.get(), &image, &anchor, &centre, 0.0);
  EXPECT_EQ(bitmap.at(4, 3), Rgb565(31, 0, 0));
  EXPECT_EQ(bitmap.at(5, 3), Rgb565(30, 0, 0));
  EXPECT_EQ(bitmap.at(6, 3), Rgb565(0, 63, 0));
  EXPECT_EQ(bitmap.at(4, 4), Rgb565(0, 0, 31));
  EXPECT_EQ(bitmap.at(5, 4), fill);  // transparent
  EXPECT_EQ(bitmap.at(6, 4), 0xFFFF);
  for (S32 y = 0; y < 8; y++) EXPECT_EQ(bitmap.at(3, y), fill) << y;  // column ax - 1
  for (S32 x = 0; x < 10; x++) EXPECT_EQ(bitmap.at(x, 2), fill) << x;  // row ay - 1
  for (S32 x = 0; x < 10; x++) EXPECT_EQ(bitmap.at(x, 5), fill) << x;
  for (S32 y = 0; y < 8; y++) EXPECT_EQ(bitmap.at(7, y), fill) << y;
}

TEST(Image32, RotatedByAQuarterTurnCounterclockwise) {
  // Angle pi/2, centre (0, 0): image pixel (u, v) lands on (ax - v, ay + u).
  const std::vector<U8> stream = Cat({Px(255, 0, 0, 255), Px(0, 255, 0, 255), Px(0, 0, 255, 255),
                                      Px(255, 255, 255, 255), Px(255, 0, 0, 255), Px(0, 255, 0, 255)});
  IMAGE32 image = Image(stream, 3, 2);
  POINT anchor = {5, 2};
  POINT centre = {0, 0};
  TextBitmap bitmap(8, 8);
  G_IMAGE32_vPutRotated(bitmap.get(), &image, &anchor, &centre, M_PI / 2);
  raster::Legend legend = {{'.', 0x0000}, {'R', 0xF800}, {'G', 0x07E0}, {'B', 0x001F}, {'#', 0xFFFF}};
  EXPECT_EQ(bitmap.rows(legend), raster::Rows({"........", "........", "........", "....GB..", "....RG..",
                                               "....#R..", "........", "........"}));
}

TEST(Image32, RotatedCoverageBlendsDifferInTheOldDrawer) {
  // A half-transparent white pixel over black: the newer drawer gives 15, 31, 15, the older
  // one 16, 32, 16 (its division by 0xFF0000 instead of the shift by 24).
  const std::vector<U8> stream = Px(255, 255, 255, 128);
  IMAGE32 image = Image(stream, 1, 1);
  ICON icon = Icon5(stream, 1, 1);
  POINT anchor = {1, 1};
  POINT centre = {0, 0};
  TextBitmap newer(3, 3), older(3, 3);
  G_IMAGE32_vPutRotated(newer.get(), &image, &anchor, &centre, 0.0);
  G_IMAGE32_vPutRotatedOld(older.get(), &icon, &anchor, &centre, 0.0);
  EXPECT_EQ(newer.at(1, 1), Rgb565(15, 31, 15));
  EXPECT_EQ(older.at(1, 1), Rgb565(16, 32, 16));
  // A coverage of 1 / 255 of a pixel or less writes nothing.
  const std::vector<U8> faint = Px(255, 255, 255, 1);
  IMAGE32 faintImage = Image(faint, 1, 1);
  TextBitmap untouched(3, 3);
  G_IMAGE32_vPutRotated(untouched.get(), &faintImage, &anchor, &centre, 0.0);
  EXPECT_EQ(DrawnRows(untouched, 0), std::vector<S32>());
}

TEST(Image32, RotatedOldIsBoundedByTheScreen) {
  const std::vector<U8> stream = Solid(40, 4, 255, 255, 255);
  ICON icon = Icon5(stream, 40, 4);
  IMAGE32 image = Image(stream, 40, 4);
  POINT anchor = {1010, 10};
  POINT centre = {0, 0};
  TextBitmap older(1100, 20), newer(1100, 20);
  G_IMAGE32_vPutRotatedOld(older.get(), &icon, &anchor, &centre, 0.0);
  G_IMAGE32_vPutRotated(newer.get(), &image, &anchor, &centre, 0.0);
  for (S32 x = 1005; x < 1060; x++) {
    bool inImage = x >= 1010 && x < 1050;
    EXPECT_EQ(older.at(x, 11), (inImage && x < 1024) ? 0xFFFF : 0x0000) << x;
    EXPECT_EQ(newer.at(x, 11), inImage ? 0xFFFF : 0x0000) << x;
  }
}

TEST(Image, RunsRepeatTheRowsLastColour) {
  POINT at = {0, 0};
  // 0x001F, 0xFFFF, 3: four blue pixels.
  const std::vector<COLOR> blue = {0x001F, 0xFFFF, 3};
  IMAGE blueImage = {blue.data(), nullptr, 4, 1, 5};
  TextBitmap a(5, 1);
  G_IMAGE_vPut(a.get(), &blueImage, &at);
  raster::Legend legend = {{'.', 0x0000}, {'B', 0x001F}, {'#', 0xFFFF}, {'R', 0xF800}};
  EXPECT_EQ(a.rows(legend), raster::Rows({"BBBB."}));
  // A row starting 0xFFFF, 2: two black pixels (the last colour is 0 at every row's start).
  const std::vector<COLOR> black = {0xFFFF, 2, 0xF800, 0xFFFF, 9, 0xFFFF, 1, 0x001F};
  IMAGE blackImage = {black.data(), nullptr, 3, 2, 5};
  TextBitmap b(3, 2, 0xFFFF);
  G_IMAGE_vPut(b.get(), &blackImage, &at);
  // Row 0: two black, red; row 1: the run of 9 stops at the row's end (three black), and the
  // values after it are not read.
  EXPECT_EQ(b.rows(legend), raster::Rows({"...", "..R"}));
}

TEST(Image, PartDrawsLowerRowsOfCodedAndUncodedPictures) {
  POINT at = {0, 0};
  // Coded, 2 x 4: half the rows.
  const std::vector<COLOR> coded = {0x001F, 0xFFFF, 1, 0xF800, 0xFFFF, 1, 0x07E0, 0x07E0, 0xFFFF, 0xFFFF, 1};
  IMAGE codedImage = {coded.data(), nullptr, 2, 4, 5};
  TextBitmap a(2, 4, 0x1111);
  G_IMAGE_PART_vPutNew(a.get(), &codedImage, &at, 1.0f, 0.5f);
  raster::Legend legend = {{'.', 0x1111}, {'B', 0x001F}, {'R', 0xF800}, {'G', 0x07E0}, {'#', 0xFFFF}, {'k', 0}};
  EXPECT_EQ(a.rows(legend), raster::Rows({"..", "..", "RR", "BB"}));
  TextBitmap none(2, 4, 0x1111);
  G_IMAGE_PART_vPutNew(none.get(), &codedImage, &at, 1.0f, 0.2f);
  EXPECT_EQ(none.rows(legend), raster::Rows({"..", "..", "..", ".."}));
  // Uncoded, 0.5 x 1.0 of 2 x 4: the lower two rows, 0xFFFF taken as white.
  const std::vector<COLOR> plain = {0x001F, 0xFFFF, 0xF800, 0x0000, 0x07E0, 0x07E0, 0x07E0, 0x07E0};
  IMAGE plainImage = {plain.data(), nullptr, 2, 4, 5};
  TextBitmap b(2, 4, 0x1111);
  G_IMAGE_PART_vPut(b.get(), &plainImage, &at, 1.0f, 0.5f);
  EXPECT_EQ(b.rows(legend), raster::Rows({"..", "..", "Rk", "B#"}));
  // Fractions above 1 never read beyond the picture's values.
  std::vector<COLOR> exact(plain.begin(), plain.end());
  IMAGE exactImage = {exact.data(), nullptr, 2, 4, 5};
  TextBitmap c(2, 4, 0x1111);
  G_IMAGE_PART_vPut(c.get(), &exactImage, &at, 1.5f, 1.7f);
  EXPECT_EQ(c.rows(legend), raster::Rows({"GG", "GG", "Rk", "B#"}));
}

// Every drawer on a bitmap whose clip rectangle is smaller than its buffer, at places inside,
// across the edges and far outside: nothing outside the clip rectangle changes.
TEST(ImageBadInput, NoDrawerWritesOutsideTheClipRectangle) {
  // Five rows of 7: a pixel record and a run that is cut at the row's end.
  const std::vector<U8> stream = Cat({Px(255, 255, 255, 255), RunOf(6), Px(9, 9, 9, 100), RunOf(300), Px(1, 2, 3, 0),
                                      RunOf(6), Px(90, 0, 0, 255), RunOf(300), Px(0, 90, 0, 255), RunOf(6)});
  const std::vector<COLOR> coded = {0xF800, 0xFFFF, 500, 0x001F, 0xFFFF, 0, 0x07E0, 0x07E0};
  const S32 w = 7, h = 5;
  IMAGE32 image = Image(stream, w, h);
  ICON icon = Icon5(stream, w, h);
  IMAGE picture = {coded.data(), nullptr, 3, 2, 5};
  const POINT places[] = {{3, 3},       {-3, 4},       {10, 9},       {-6, -4},     {2147483647, 5},
                          {5, -2147483647 - 1}, {2147483640, 2147483640}, {-2147483647 - 1, 0}};
  const COLOR fill = 0x2222;
  for (const POINT& at : places) {
    for (int drawer = 0; drawer < 9; drawer++) {
      TextBitmap bitmap(16, 12, fill);
      bitmap.clip(2, 2, 12, 9);
      POINT centre = {3, 2};
      switch (drawer) {
        case 0: G_IMAGE32_vPut(bitmap.get(), &image, &at); break;
        case 1: G_IMAGE32_vPutOld(bitmap.get(), &icon, &at); break;
        case 2: G_IMAGE32_vPut_Half(bitmap.get(), &image, &at, 1, 2); break;
        case 3: G_IMAGE32_PART_vPutNew(bitmap.get(), &image, &at, 1.0f, 0.6f); break;
        case 4: G_IMAGE_vPut(bitmap.get(), &picture, &at); break;
        case 5: G_IMAGE_PART_vPutNew(bitmap.get(), &picture, &at, 1.0f, 1.0f); break;
        case 6: G_IMAGE_PART_vPut(bitmap.get(), &picture, &at, 1.0f, 1.0f); break;
        case 7: {
          const std::vector<U8> plain = Solid(w, h, 200, 100, 50);
          IMAGE32 flat = Image(plain, w, h);
          G_IMAGE32_vPutRotated(bitmap.get(), &flat, &at, &centre, 0.6);
          break;
        }
        default: {
          const std::vector<U8> plain = Solid(w, h, 200, 100, 50);
          ICON flat = Icon5(plain, w, h);
          G_IMAGE32_vPutRotatedOld(bitmap.get(), &flat, &at, &centre, -2.0);
          break;
        }
      }
      for (S32 y = 0; y < 12; y++) {
        for (S32 x = 0; x < 16; x++) {
          if (x >= 2 && x <= 12 && y >= 2 && y <= 9) continue;
          ASSERT_EQ(bitmap.at(x, y), fill) << "drawer " << drawer << " at " << at.x << "," << at.y << " pixel " << x
                                           << "," << y;
        }
      }
    }
  }
}

}  // namespace
