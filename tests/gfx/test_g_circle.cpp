// Circle outlines and filled circles: pixel sets typed by hand, the edge moving of the bounded
// outline, and diameters that are negative or far larger than the bitmap.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <utility>

#include "gfx/raster/g_circle.h"
#include "gfx/raster_text.h"

namespace {

using raster::TextBitmap;
using PixelSet = std::set<std::pair<S32, S32>>;

// Checks circle outlines, with and without moving points onto the bitmap's edge, and filled
// circles. Small circles are compared with typed pictures. For larger bitmaps this helper collects
// the coordinates of all pixels that differ from the background, and the tests compare these sets
// with ones built by shifting, clamping or listing coordinates. Further tests cover diameters that
// are negative as signed numbers and one so large that drawing it step by step would take too
// long.
PixelSet Drawn(TextBitmap& bitmap, COLOR fill = 0x0000) {
  PixelSet out;
  for (S32 y = 0; y < bitmap->pixels_high; y++) {
    for (S32 x = 0; x < bitmap->pixels_wide; x++) {
      if (bitmap.at(x, y) != fill) out.insert({x, y});
    }
  }
  return out;
}

TEST(Circle, DiametersZeroAndOneWriteTheCentre) {
  POINT centre = {3, 4};
  for (U32 d : {0u, 1u}) {
    TextBitmap a(8, 8), b(8, 8), c(8, 8);
    G_CIRCLE_vDraw(a.get(), 0xFFFF, &centre, d);
    G_CIRCLE_vDrawWithNoBound(b.get(), 0xFFFF, &centre, d);
    G_CIRCLE_vDrawFilled(c.get(), 0xFFFF, &centre, d);
    EXPECT_EQ(Drawn(a), PixelSet({{3, 4}})) << d;
    EXPECT_EQ(Drawn(b), PixelSet({{3, 4}})) << d;
    EXPECT_EQ(Drawn(c), PixelSet({{3, 4}})) << d;
  }
}

TEST(Circle, DiameterTenOutline) {
  TextBitmap bitmap(13, 13);
  POINT centre = {6, 6};
  // The radius is 10 / 2 = 5, so the circle reaches from 6 - 5 = 1 to 6 + 5 = 11 both ways: 11
  // pixels across, one more than the diameter. The 13 x 13 bitmap leaves a free border of one
  // pixel.
  G_CIRCLE_vDraw(bitmap.get(), 0xFFFF, &centre, 10);
  EXPECT_EQ(bitmap.rows(), raster::Rows({".............",
                                         ".....###.....",
                                         "...##...##...",
                                         "..#.......#..",
                                         "..#.......#..",
                                         ".#.........#.",
                                         ".#.........#.",
                                         ".#.........#.",
                                         "..#.......#..",
                                         "..#.......#..",
                                         "...##...##...",
                                         ".....###.....",
                                         "............."}));
  TextBitmap unbounded(13, 13);
  // As long as the circle lies wholly inside the bitmap, no point has to be moved and both
  // outlines agree.
  G_CIRCLE_vDrawWithNoBound(unbounded.get(), 0xFFFF, &centre, 10);
  EXPECT_EQ(unbounded.rows(), bitmap.rows());
}

TEST(Circle, DiameterTenFilled) {
  TextBitmap bitmap(13, 13);
  POINT centre = {6, 6};
  // Each row is filled between the outermost pixels that the outline of the same diameter has in
  // that row.
  G_CIRCLE_vDrawFilled(bitmap.get(), 0xFFFF, &centre, 10);
  EXPECT_EQ(bitmap.rows(), raster::Rows({".............",
                                         ".....###.....",
                                         "...#######...",
                                         "..#########..",
                                         "..#########..",
                                         ".###########.",
                                         ".###########.",
                                         ".###########.",
                                         "..#########..",
                                         "..#########..",
                                         "...#######...",
                                         ".....###.....",
                                         "............."}));
}

TEST(Circle, OutlinePointsLeftOfTheBitmapLandOnColumnZero) {
  // The true outline of D = 20, drawn about a centre well inside, shifted to the centre (5, 300).
  TextBitmap inside(1024, 600);
  // The same circle drawn 500 columns further right, where nothing is cut off. Shifting it back
  // gives columns -5..15; the bounded outline should move the negative ones to column 0, and the
  // unbounded one should drop them.
  POINT far = {505, 300};
  G_CIRCLE_vDrawWithNoBound(inside.get(), 0xFFFF, &far, 20);
  PixelSet outline = Drawn(inside);
  PixelSet moved, kept;
  for (const auto& [x, y] : outline) {
    moved.insert({std::max(0, x - 500), y});
    if (x - 500 >= 0) kept.insert({x - 500, y});
  }
  // If no point were left of the bitmap, both expected sets would be equal and the test could not
  // tell the two functions apart.
  ASSERT_NE(moved, kept);  // some points lie left of column 0

  TextBitmap bounded(1024, 600), unbounded(1024, 600);
  POINT centre = {5, 300};
  G_CIRCLE_vDraw(bounded.get(), 0xFFFF, &centre, 20);
  G_CIRCLE_vDrawWithNoBound(unbounded.get(), 0xFFFF, &centre, 20);
  EXPECT_EQ(Drawn(bounded), moved);
  EXPECT_EQ(Drawn(unbounded), kept);
}

TEST(Circle, EdgeMovingUsesTheDrawingAreaAndThenTheClip) {
  // Centre beyond the top right: every point moves onto the corner, which the clip removes.
  TextBitmap bitmap(10, 10);
  // The circle covers 37..43 both ways, so every point is beyond column 9 and row 9 and is moved
  // to (9, 9).
  POINT centre = {40, 40};
  G_CIRCLE_vDraw(bitmap.get(), 0xFFFF, &centre, 6);
  EXPECT_EQ(Drawn(bitmap), PixelSet({{9, 9}}));
  TextBitmap clipped(10, 10);
  // The clip ends at 8. Points moved to the clip's edge would light (8, 8); the empty result shows
  // that they are moved to the bitmap's corner first and then clipped.
  clipped.clip(0, 0, 8, 8);
  G_CIRCLE_vDraw(clipped.get(), 0xFFFF, &centre, 6);
  EXPECT_EQ(Drawn(clipped), PixelSet());
}

TEST(Circle, NegativeDiametersDrawNothing) {
  POINT centre = {5, 5};
  // As signed 32-bit numbers these are INT32_MIN, -1 and -16. The value -1 is the delicate one:
  // halved with C++ division it becomes 0, so a test of the radius alone would let it through as a
  // single centre pixel.
  for (U32 d : {0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
    TextBitmap a(10, 10), b(10, 10), c(10, 10);
    G_CIRCLE_vDraw(a.get(), 0xFFFF, &centre, d);
    G_CIRCLE_vDrawWithNoBound(b.get(), 0xFFFF, &centre, d);
    G_CIRCLE_vDrawFilled(c.get(), 0xFFFF, &centre, d);
    EXPECT_EQ(Drawn(a), PixelSet()) << d;
    EXPECT_EQ(Drawn(b), PixelSet()) << d;
    EXPECT_EQ(Drawn(c), PixelSet()) << d;
  }
}

// Without the limit, D = 2,000,000,000 steps about 1.4 x 10^9 times per circle.
TEST(Circle, HugeDiametersAreLimitedAndDrawTheSamePixels) {
  POINT centre = {512, 300};
  const U32 huge = 2000000000u;
  auto start = std::chrono::steady_clock::now();
  TextBitmap outline(1024, 600), outlineRef(1024, 600);
  G_CIRCLE_vDraw(outline.get(), 0xFFFF, &centre, huge);
  TextBitmap unbounded(1024, 600);
  G_CIRCLE_vDrawWithNoBound(unbounded.get(), 0xFFFF, &centre, huge);
  TextBitmap filled(1024, 600);
  G_CIRCLE_vDrawFilled(filled.get(), 0xFFFF, &centre, huge);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The time covers all three drawing functions together, so a missing limit in one of them is
  // enough to fail.
  EXPECT_LT(seconds, 10.0);

  // A radius of 10000 already puts the whole circle outside the bitmap, whose corners are less
  // than 600 pixels from the centre. All points are moved onto the border, and a larger diameter
  // cannot change the picture, so both outlines must be the full frame.
  G_CIRCLE_vDraw(outlineRef.get(), 0xFFFF, &centre, 20000);
  PixelSet border;
  for (S32 x = 0; x < 1024; x++) border.insert({{x, 0}, {x, 599}});
  for (S32 y = 0; y < 600; y++) border.insert({{0, y}, {1023, y}});
  EXPECT_EQ(Drawn(outline), border);
  EXPECT_EQ(Drawn(outlineRef), border);
  // Without edge moving, no point of the circle falls on the bitmap.
  EXPECT_EQ(Drawn(unbounded), PixelSet());
  EXPECT_EQ(Drawn(filled).size(), 1024u * 600u);

  // The same with a clip rectangle: the fill covers exactly the clip.
  TextBitmap clipped(1024, 600);
  // The limits are inclusive, so the fill should cover 800 x 450 pixels: the clip, and not the
  // bitmap, bounds it.
  clipped.clip(100, 50, 899, 499);
  G_CIRCLE_vDrawFilled(clipped.get(), 0xFFFF, &centre, huge);
  PixelSet clip;
  for (S32 y = 50; y <= 499; y++) {
    for (S32 x = 100; x <= 899; x++) clip.insert({x, y});
  }
  EXPECT_EQ(Drawn(clipped), clip);
}

}  // namespace
