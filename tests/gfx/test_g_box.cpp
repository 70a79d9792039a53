// Boxes: outlined, filled, rounded, blended.
#include "gfx/raster/g_box.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "raster_text.h"
#include "support/child_process.h"

namespace {

using raster::Legend;
using raster::Rows;
using raster::TextBitmap;

// '.' black, '#' white, 'a' white at 128 over black once, 'b' twice.
const Legend s_legend = {{'.', 0x0000}, {'#', 0xFFFF}, {'a', 0x7BEF}, {'b', 0xBDF7}};

// Checks the box functions, plain and rounded, outlined and filled, opaque and blended, against
// pictures typed as text and against each other. This helper runs one draw call on a fresh black
// bitmap and returns its rows, top row first, so an expected picture also proves that nothing
// outside the box was touched. Blended tests draw white at 128 over black, where the resulting
// shade tells how often a pixel was visited. Rounded boxes are compared with their opaque or plain
// counterparts, and the last test looks only at clipping.
Rows Drawn(U32 w, U32 h, const std::function<void(BITMAP*)>& draw) {
  TextBitmap b(w, h);
  draw(b.get());
  return b.rows(s_legend);
}

TEST(GBox, EmptyAndOnePixel) {
  POINT at{1, 1};
  const Rows empty = {"....", "....", "...."};
  // Each of the eight box functions is called with one side of 0. A far edge worked out as start +
  // size - 1 would then lie before the start, for example at column 0 for a box at column 1, and a
  // function that draws both edges without checking would leave marks on two columns.
  for (auto draw : std::vector<std::function<void(BITMAP*)>>{
           [&](BITMAP* b) { G_BOX_vDrawFilled(b, 0xFFFF, &at, 2, 0); },
           [&](BITMAP* b) { G_BOX_vDrawFilled(b, 0xFFFF, &at, 0, 2); },
           [&](BITMAP* b) { G_BOX_vDraw(b, 0xFFFF, &at, 0, 2); },
           [&](BITMAP* b) { G_BOX_vDraw(b, 0xFFFF, &at, 2, 0); },
           [&](BITMAP* b) { G_BOX_vDrawAlpha(b, 0xFFFF, &at, 0, 2, 128); },
           [&](BITMAP* b) { G_BOX_vDrawFilledAlpha(b, 0xFFFF, &at, 0, 2, 128); },
           [&](BITMAP* b) { G_BOX_vDrawRounded(b, 0xFFFF, &at, 0, 2, 1); },
           [&](BITMAP* b) { G_BOX_vDrawRoundedFilled(b, 0xFFFF, &at, 2, 0, 1); },
           [&](BITMAP* b) { G_BOX_vDrawRoundedAlpha(b, 0xFFFF, &at, 0, 2, 1, 128); },
           [&](BITMAP* b) { G_BOX_vDrawRoundedFilledAlpha(b, 0xFFFF, &at, 2, 0, 1, 128); },
       }) {
    EXPECT_EQ(Drawn(4, 3, draw), empty);
  }
  EXPECT_EQ(Drawn(4, 3, [&](BITMAP* b) { G_BOX_vDrawFilled(b, 0xFFFF, &at, 1, 1); }), (Rows{"....", ".#..", "...."}));
  // For a 1 x 1 outline all four edges fall on the same pixel, so the result must equal the filled
  // box.
  EXPECT_EQ(Drawn(4, 3, [&](BITMAP* b) { G_BOX_vDraw(b, 0xFFFF, &at, 1, 1); }), (Rows{"....", ".#..", "...."}));
}

TEST(GBox, PlainOutlineAndFill) {
  POINT at{1, 1};
  // A 5 x 3 box at (1, 1) covers columns 1..5 and rows 1..3: width and height count pixels, and
  // the edges are part of the box.
  EXPECT_EQ(Drawn(7, 5, [&](BITMAP* b) { G_BOX_vDraw(b, 0xFFFF, &at, 5, 3); }), (Rows{
                                                                                   ".......",
                                                                                   ".#####.",
                                                                                   ".#...#.",
                                                                                   ".#####.",
                                                                                   ".......",
                                                                               }));
  EXPECT_EQ(Drawn(7, 5, [&](BITMAP* b) { G_BOX_vDrawFilled(b, 0xFFFF, &at, 5, 3); }), (Rows{
                                                                                         ".......",
                                                                                         ".#####.",
                                                                                         ".#####.",
                                                                                         ".#####.",
                                                                                         ".......",
                                                                                     }));
}

TEST(GBox, AlphaOutlineBlendsTheCornersTwice) {
  POINT at{0, 0};
  // A corner pixel belongs to a horizontal and a vertical edge, so it is blended by both. Each
  // blend goes about half of the way to white: red goes from 0 to 15 and then 23 of 31, green from
  // 0 to 31 and then 47 of 63, which gives 0x7BEF ('a') and then 0xBDF7 ('b').
  EXPECT_EQ(Drawn(6, 4, [&](BITMAP* b) { G_BOX_vDrawAlpha(b, 0xFFFF, &at, 6, 4, 128); }), (Rows{
                                                                                            "baaaab",
                                                                                            "a....a",
                                                                                            "a....a",
                                                                                            "baaaab",
                                                                                        }));
  // The height is 3 in a bitmap of 4 rows. The box grows upward from y = 0, so the row left black
  // is the top one, and inside the fill no pixel may be blended twice.
  EXPECT_EQ(Drawn(6, 4, [&](BITMAP* b) { G_BOX_vDrawFilledAlpha(b, 0xFFFF, &at, 6, 3, 128); }), (Rows{
                                                                                                  "......",
                                                                                                  "aaaaaa",
                                                                                                  "aaaaaa",
                                                                                                  "aaaaaa",
                                                                                              }));
}

TEST(GBox, RoundedOutline) {
  POINT at{0, 0};
  // Radius 1 takes just the single corner pixel off each corner; the straight edges keep their
  // full length between them.
  EXPECT_EQ(Drawn(6, 4, [&](BITMAP* b) { G_BOX_vDrawRounded(b, 0xFFFF, &at, 6, 4, 1); }), (Rows{
                                                                                            ".####.",
                                                                                            "#....#",
                                                                                            "#....#",
                                                                                            ".####.",
                                                                                        }));
  // With radius 3 the top row keeps columns 2..7, the next row has columns 1..2 and 7..8, and the
  // third has 0..1 and 8..9. From there the sides run straight down to the mirrored lower corners.
  // Neighbouring steps touch, so the outline has no gaps.
  EXPECT_EQ(Drawn(10, 10, [&](BITMAP* b) { G_BOX_vDrawRounded(b, 0xFFFF, &at, 10, 10, 3); }), (Rows{
                                                                                                "..######..",
                                                                                                ".##....##.",
                                                                                                "##......##",
                                                                                                "#........#",
                                                                                                "#........#",
                                                                                                "#........#",
                                                                                                "#........#",
                                                                                                "##......##",
                                                                                                ".##....##.",
                                                                                                "..######..",
                                                                                            }));
}

// The blended outline visits the same pixels as the opaque one (some of them more than once).
TEST(GBox, RoundedAlphaOutlineCoversTheSamePixels) {
  POINT at{0, 0};
  for (U32 radius : {1u, 2u, 3u, 4u}) {
    TextBitmap opaque(12, 11), blended(12, 11);
    G_BOX_vDrawRounded(opaque.get(), 0xFFFF, &at, 12, 11, radius);
    G_BOX_vDrawRoundedAlpha(blended.get(), 0xFFFF, &at, 12, 11, radius, 128);
    for (S32 y = 0; y < 11; y++) {
      for (S32 x = 0; x < 12; x++) {
        // The two bitmaps cannot be compared by value, because pixels blended more than once are
        // lighter than the others. Only drawn or not drawn is compared. The box fills the whole 12
        // x 11 bitmap, so a missing edge or corner pixel is found at any place, and the radius in
        // the message tells which shape failed.
        EXPECT_EQ(opaque.at(x, y) != 0, blended.at(x, y) != 0) << radius << " " << x << "," << y;
        if (blended.at(x, y) != 0) {
          // Blending at 128 leaves part of the background each time, so full white here would mean
          // that a pixel had been written opaquely.
          EXPECT_NE(blended.at(x, y), 0xFFFF);
        }
      }
    }
  }
}

TEST(GBox, RoundedFill) {
  POINT at{0, 0};
  // The filled form cuts its corners differently from the outline at this radius: with radius 1
  // the outline drops the corner pixel, while the fill stays a full rectangle.
  EXPECT_EQ(Drawn(6, 4, [&](BITMAP* b) { G_BOX_vDrawRoundedFilled(b, 0xFFFF, &at, 6, 4, 1); }), (Rows{
                                                                                                  "######",
                                                                                                  "######",
                                                                                                  "######",
                                                                                                  "######",
                                                                                              }));
  // Radius 2 is the first at which the fill loses a pixel, one at each corner.
  EXPECT_EQ(Drawn(10, 10, [&](BITMAP* b) { G_BOX_vDrawRoundedFilled(b, 0xFFFF, &at, 10, 10, 2); }), (Rows{
                                                                                                      ".########.",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      ".########.",
                                                                                                  }));
  // At radius 3 the outer edge of the fill is that of the outline with the same radius: columns
  // 2..7, then 1..8, then the full width.
  EXPECT_EQ(Drawn(10, 10, [&](BITMAP* b) { G_BOX_vDrawRoundedFilled(b, 0xFFFF, &at, 10, 10, 3); }), (Rows{
                                                                                                      "..######..",
                                                                                                      ".########.",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      "##########",
                                                                                                      ".########.",
                                                                                                      "..######..",
                                                                                                  }));
}

TEST(GBox, RoundedAlphaFillBlendsTheOpaqueFillsPixelsOnce) {
  POINT at{0, 0};
  EXPECT_EQ(Drawn(10, 10, [&](BITMAP* b) { G_BOX_vDrawRoundedFilledAlpha(b, 0xFFFF, &at, 10, 10, 2, 128); }),
            (Rows{
                ".aaaaaaaa.",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                "aaaaaaaaaa",
                ".aaaaaaaa.",
            }));
  // Any size and radius, also radii too large for the box: the same pixels, each blended once.
  for (U32 w : {3u, 7u, 12u}) {
    for (U32 h : {2u, 9u, 13u}) {
      for (U32 radius : {1u, 2u, 3u, 5u, 7u}) {
        TextBitmap opaque(24, 24), blended(24, 24);
        // The largest box, 12 x 13, ends at column 16 and row 17 of the 24 x 24 bitmap. This
        // leaves a free margin on all sides, so corner steps that overshoot a small box, such as
        // radius 7 on 3 x 2, show up as stray pixels instead of being clipped away.
        POINT inside{5, 5};
        G_BOX_vDrawRoundedFilled(opaque.get(), 0xFFFF, &inside, w, h, radius);
        G_BOX_vDrawRoundedFilledAlpha(blended.get(), 0xFFFF, &inside, w, h, radius, 128);
        for (S32 y = 0; y < 24; y++) {
          for (S32 x = 0; x < 24; x++) {
            // The opaque fill serves as the mask. Where it drew, the blended pixel must be exactly
            // one blend, 0x7BEF; overlapping spans from the corner steps and the middle part would
            // give 0xBDF7 instead. Where it did not draw, the background must still be black.
            EXPECT_EQ(blended.at(x, y), opaque.at(x, y) != 0 ? 0x7BEF : 0x0000)
                << w << "x" << h << " r" << radius << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// Radius 0 is the plain box of the same kind. Run in a child under a time limit: the corner
// stepping must end.
TEST(GBox, RadiusZeroIsThePlainBox) {
  ChildResult r = TEST_RunInChild(
      [] {
        // The drawing lambdas below hold this point by reference, so it has to live until the loop
        // has run them. A 7 x 5 box here covers columns 2..8 and rows 1..5 of the 12 x 8 bitmap,
        // with free pixels all round.
        POINT at{2, 1};
        struct Pair {
          std::function<void(BITMAP*)> rounded, plain;
        };
        const Pair pairs[] = {
            {[&](BITMAP* b) { G_BOX_vDrawRounded(b, 0xFFFF, &at, 7, 5, 0); },
             [&](BITMAP* b) { G_BOX_vDraw(b, 0xFFFF, &at, 7, 5); }},
            {[&](BITMAP* b) { G_BOX_vDrawRoundedFilled(b, 0xFFFF, &at, 7, 5, 0); },
             [&](BITMAP* b) { G_BOX_vDrawFilled(b, 0xFFFF, &at, 7, 5); }},
            {[&](BITMAP* b) { G_BOX_vDrawRoundedAlpha(b, 0xFFFF, &at, 7, 5, 0, 128); },
             [&](BITMAP* b) { G_BOX_vDrawAlpha(b, 0xFFFF, &at, 7, 5, 128); }},
            {[&](BITMAP* b) { G_BOX_vDrawRoundedFilledAlpha(b, 0xFFFF, &at, 7, 5, 0, 128); },
             [&](BITMAP* b) { G_BOX_vDrawFilledAlpha(b, 0xFFFF, &at, 7, 5, 128); }},
        };
        // The child reports through its exit status: the units count pairs whose pictures differ,
        // the tens count plain boxes that drew nothing. A status of 12 means two mismatches and
        // one blank picture. With four pairs the largest value is 44, which fits into the 8 bits
        // that a parent process gets to see.
        int differ = 0;
        for (const Pair& pair : pairs) {
          if (Drawn(12, 8, pair.rounded) != Drawn(12, 8, pair.plain)) differ++;
          // Two blank pictures would compare equal, so the plain box is also checked against an
          // empty drawing.
          if (Drawn(12, 8, pair.plain) == Drawn(12, 8, [](BITMAP*) {})) differ += 10;  // drew nothing
        }
        // Ends the child at once, without exit handlers or static destructors, so that nothing of
        // the test program's own shutdown runs here and the status is just the count.
        _exit(differ);
      },
      10000);
  // Checked apart from the status, so that corner stepping that never ends is reported as a
  // timeout and not as a wrong picture.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(GBox, HugeBoxesStayInsideTheClip) {
  TextBitmap b(16, 16, 0x8401);
  b.clip(4, 4, 11, 11);
  // Starts near the largest column, so adding the width overflows 32-bit signed arithmetic.
  // Vertically, INT32_MIN plus 0xFFFFFFFF rows reaches up to INT32_MAX - 1 and so passes through
  // the clip. An edge that wrapped round could land among the visible columns.
  POINT far{INT32_MAX - 2, INT32_MIN};
  POINT near{-1000, -1000};
  G_BOX_vDrawFilled(b.get(), 0xFFFF, &far, 0xFFFFFFFFu, 0xFFFFFFFFu);
  G_BOX_vDraw(b.get(), 0xFFFF, &far, 0xFFFFFFFFu, 0xFFFFFFFFu);
  G_BOX_vDrawFilledAlpha(b.get(), 0x0000, &near, 0xFFFFFFFFu, 0xFFFFFFFFu, 128);
  // This box covers -1000..1999 both ways, so its rounded corners lie far outside the clip and
  // every clip pixel becomes white. It paints over whatever the three calls before it left inside;
  // those are therefore judged by the pixels outside the clip, which must keep 0x8401.
  G_BOX_vDrawRoundedFilled(b.get(), 0xFFFF, &near, 3000, 3000, 10);
  for (S32 y = 0; y < 16; y++) {
    for (S32 x = 0; x < 16; x++) {
      // The clip bounds are inclusive, so the visible part is 8 x 8 pixels.
      bool inside = x >= 4 && x <= 11 && y >= 4 && y <= 11;
      if (inside) {
        EXPECT_EQ(b.at(x, y), 0xFFFF) << x << "," << y;  // the rounded fill came last
      } else {
        EXPECT_EQ(b.at(x, y), 0x8401) << x << "," << y;
      }
    }
  }
}

}  // namespace
