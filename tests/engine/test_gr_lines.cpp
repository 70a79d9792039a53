// Tests of the chart engine's rasteriser core: raster operations, brush, spans, line
// patterns, the line clipper and the lines, pixel-exact on 16 x 8 buffers.
#include "engine/gr/gr_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/engine_canvas.h"

namespace {

constexpr SINT kW = 16;
constexpr SINT kH = 8;

// Upward y of a buffer row on the 8-row canvases.
SINT Y(SINT row) {
  // The mapping is its own inverse: row 2 becomes upward y 5 and back. The gr_ calls take upward y
  // while the gf_ calls, the pen in cp and the canvas accessors use buffer rows counted from the
  // top, so convert only for gr_ calls. It holds for kH rows only; canvases of another height need
  // their own conversion.
  return kH - 1 - row;
}

const std::vector<std::string> kBlank(kH, std::string(kW, '.'));

// The clip rectangle of the clipping cases: columns 4..11, buffer rows 2..5.
void SetTestClip(GR_CONTEXT* gc) {
  // Y(5) is 2, so the area starts at its lower left corner (4, 2) and reaches upward y 5. In
  // buffer rows that gives top 2 and bottom 5, and both corners are inclusive: 4 + 8 - 1 = 11. A
  // failed ASSERT leaves just this helper, and the calling test carries on.
  ASSERT_EQ(gr_SetClipArea(gc, 4, Y(5), 8, 4), 0x80000000u);
  ASSERT_EQ(gc->cliporig.px, 4);
  ASSERT_EQ(gc->cliporig.py, 2);
  ASSERT_EQ(gc->cliplim.px, 11);
  ASSERT_EQ(gc->cliplim.py, 5);
}

// Collects every non-zero pixel as (column, row), so it suits canvases that start at zero and are
// drawn in a non-zero colour. A set makes the comparison independent of the order in which pixels
// were painted and of repeated painting.
std::set<std::pair<SINT, SINT>> Painted(const EngineCanvas& canvas) {
  std::set<std::pair<SINT, SINT>> out;
  for (SINT r = 0; r < canvas.height(); ++r) {
    for (SINT x = 0; x < canvas.width(); ++x) {
      if (canvas.pixel(x, r) != 0) out.insert({x, r});
    }
  }
  return out;
}

// A line paints its start and leaves out its end, so joined lines share no pixel twice. Columns 0
// to 3 paint 0, 1, 2, and the way back from 3 to 0 paints 3, 2, 1. The pen still moves to the
// unpainted end.
TEST(GrLines, LinesAreHalfOpen) {
  EngineCanvas forward(kW, kH);
  gr_SetAbsPenPos(forward.gc(), 0, Y(2));
  EXPECT_EQ(gr_DrawAbsLine(forward.gc(), 3, Y(2)), 0x80000000u);
  EXPECT_EQ(forward.gc()->cp.px, 3);
  EXPECT_EQ(forward.gc()->cp.py, 2);
  EXPECT_TRUE(TEST_EngineArt(forward, {
                                          "................",
                                          "................",
                                          "###.............",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                      }));

  EngineCanvas backward(kW, kH);
  gr_SetAbsPenPos(backward.gc(), 3, Y(2));
  EXPECT_EQ(gr_DrawAbsLine(backward.gc(), 0, Y(2)), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(backward, {
                                           "................",
                                           "................",
                                           ".###............",
                                           "................",
                                           "................",
                                           "................",
                                           "................",
                                           "................",
                                       }));
}

// A line of length 0 is the exception to the half-open rule: by that rule it would be empty, yet
// it paints its one pixel and reports success. All three lines share a canvas, so the picture also
// shows that no neighbour was touched.
TEST(GrLines, ShortLinesPlotTheirStartOnly) {
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 5, Y(4));
  EXPECT_EQ(gr_DrawAbsLine(gc, 6, Y(3)), 0x80000000u);  // to a neighbour
  gr_SetAbsPenPos(gc, 9, Y(6));
  EXPECT_EQ(gr_DrawRelLine(gc, 0, 0), 0x80000000u);  // length 0
  EXPECT_EQ(gc->cp.px, 9);
  EXPECT_EQ(gc->cp.py, 6);
  gr_SetAbsPenPos(gc, 12, Y(1));
  // Relative steps are upward too: +1 in y takes the pen from buffer row 1 to row 0.
  EXPECT_EQ(gr_DrawRelLine(gc, -1, 1), 0x80000000u);  // up and left: row 0
  EXPECT_EQ(gc->cp.px, 11);
  EXPECT_EQ(gc->cp.py, 0);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "................",
                                         "............#...",
                                         "................",
                                         "................",
                                         ".....#..........",
                                         "................",
                                         ".........#......",
                                         "................",
                                     }));
}

// The rows r0 and r1 are buffer rows, turned into upward y at the call. In these tests 0x80000000
// is the answer for a drawn line and 0x10000401 the answer when nothing is visible.
struct ClipDrawCase {
  const char* name;
  SINT x0, r0, x1, r1;
  ERRORCODE result;
  std::vector<std::string> art;
};

TEST(GrLines, ClippedLinesDrawWhatIsInside) {
  const ClipDrawCase cases[] = {
      {"inside to beyond the right edge: up to and including the edge column",
       6, 3, 14, 3, 0x80000000u,
       {"................",
        "................",
        "................",
        "......######....",
        "................",
        "................",
        "................",
        "................"}},
      {"beyond the left edge to inside: from the edge column, the end excluded",
       1, 4, 8, 4, 0x80000000u,
       {"................",
        "................",
        "................",
        "................",
        "....####........",
        "................",
        "................",
        "................"}},
      {"both ends outside, crossing: both edge pixels",
       1, 1, 14, 6, 0x80000000u,
       {"................",
        "................",
        "....##..........",
        "......####......",
        "..........##....",
        "................",
        "................",
        "................"}},
      {"horizontal, both ends outside",
       0, 5, 15, 5, 0x80000000u,
       {"................",
        "................",
        "................",
        "................",
        "................",
        "....########....",
        "................",
        "................"}},
      {"vertical, both ends outside",
       8, 0, 8, 7, 0x80000000u,
       {"................",
        "................",
        "........#.......",
        "........#.......",
        "........#.......",
        "........#.......",
        "................",
        "................"}},
      {"start outside: the line runs back from its end, which stays undrawn",
       1, 1, 8, 4, 0x80000000u,
       {"................",
        "................",
        "....##..........",
        "......##........",
        "................",
        "................",
        "................",
        "................"}},
      {"end outside below: cut at the bottom edge",
       8, 4, 14, 6, 0x80000000u,
       {"................",
        "................",
        "................",
        "................",
        "........##......",
        "..........##....",
        "................",
        "................"}},
      {"both above the clip rectangle", 2, 0, 13, 1, 0x10000401u, kBlank},
      {"start outside on the left, end on the left edge", 1, 4, 4, 4, 0x10000401u, kBlank},
  };
  for (const ClipDrawCase& c : cases) {
    EngineCanvas canvas(kW, kH);
    GR_CONTEXT* gc = canvas.gc();
    SetTestClip(gc);
    gr_SetAbsPenPos(gc, c.x0, Y(c.r0));
    EXPECT_EQ(gr_DrawAbsLine(gc, c.x1, Y(c.r1)), c.result) << c.name;
    // The pen goes to the requested end, not to the cut one, and does so even when the line is
    // rejected. Otherwise the next line of a chain would start in the wrong place: the first case
    // leaves the pen at column 14 although painting stops at 11.
    EXPECT_EQ(gc->cp.px, c.x1) << c.name;
    EXPECT_EQ(gc->cp.py, c.r1) << c.name;
    EXPECT_TRUE(TEST_EngineArt(canvas, c.art)) << c.name;
  }
}

// Holds the ends passed in, the answer, and the ends and flags expected back. drawLast asks for
// the final pixel to be painted as well, and skipFirst for the first to be left out. Rows are
// buffer rows, as gf_ClipLine takes them.
struct ClipperCase {
  SINT x0, r0, x1, r1;
  ERRORCODE result;
  SINT ox0, or0, ox1, or1, drawLast, skipFirst;
};

// Cutting breaks the plain half-open rule: a cut end is an edge pixel that must be painted, and a
// reversed line starts on the end that must not be. For (1,1) to (8,4) the clipper returns (8,4)
// to (4,2) with both flags set, so (8,4) stays blank and (4,2) is painted. A horizontal line needs
// no skip, because its start is moved one pixel in, from 8 to 7.
TEST(GrLines, ClipperKeepsTheHalfOpenMeaningInItsFlags) {
  // The crossings are not rounded to the nearest row: from (1,1) to (14,6) the exact line passes
  // column 11 at about row 4.8, and row 4 is expected. Changing that rounding shifts the clipped
  // pictures as well.
  const ClipperCase cases[] = {
      {6, 3, 8, 4, 0x80000000u, 6, 3, 8, 4, 0, 0},    // inside
      {6, 3, 14, 3, 0x80000000u, 6, 3, 11, 3, 1, 0},  // horizontal, end outside
      {1, 4, 8, 4, 0x80000000u, 7, 4, 4, 4, 1, 0},    // horizontal, start outside: reversed, one pixel in
      {8, 0, 8, 4, 0x80000000u, 8, 3, 8, 2, 1, 0},    // vertical, start above
      {1, 4, 4, 4, 0x10000401u, 0, 0, 0, 0, 0, 0},    // nothing visible
      {8, 0, 8, 7, 0x80000000u, 8, 2, 8, 5, 1, 0},    // vertical, both outside
      {0, 5, 15, 5, 0x80000000u, 4, 5, 11, 5, 1, 0},  // horizontal, both outside
      {1, 1, 14, 6, 0x80000000u, 4, 2, 11, 4, 1, 0},  // both outside
      {1, 1, 8, 4, 0x80000000u, 8, 4, 4, 2, 1, 1},    // start outside: reversed, start skipped
      {8, 4, 14, 6, 0x80000000u, 8, 4, 11, 5, 1, 0},  // end outside
      {0, 0, 15, 1, 0x10000401u, 0, 0, 0, 0, 1, 0},   // both above
      {0, 7, 3, 0, 0x10000401u, 0, 0, 0, 0, 1, 0},    // both left
  };
  for (const ClipperCase& c : cases) {
    EngineCanvas canvas(kW, kH);
    SetTestClip(canvas.gc());
    // The flags start at -1, a value no case expects, so a path that succeeds without writing them
    // fails the comparison.
    SINT x0 = c.x0, r0 = c.r0, x1 = c.x1, r1 = c.r1, drawLast = -1, skipFirst = -1;
    const ERRORCODE e = gf_ClipLine(canvas.gc(), &x0, &r0, &x1, &r1, &drawLast, &skipFirst);
    EXPECT_EQ(e, c.result) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
    // For a rejected line the coordinates and flags carry no promise, so the remaining columns of
    // those table rows are not compared.
    if (e != 0x80000000u) continue;
    EXPECT_EQ(x0, c.ox0) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
    EXPECT_EQ(r0, c.or0) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
    EXPECT_EQ(x1, c.ox1) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
    EXPECT_EQ(r1, c.or1) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
    EXPECT_EQ(drawLast, c.drawLast) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
    EXPECT_EQ(skipFirst, c.skipFirst) << c.x0 << "," << c.r0 << " " << c.x1 << "," << c.r1;
  }
}

// Draws a fan of lines in all octants from the middle and a few across the canvas.
void DrawFan(GR_CONTEXT* gc) {
  // The coordinates assume the 16 x 8 canvas, since the rows pass through Y(). The pen is put back
  // to column 7, row 4 before each line because drawing moves it. The start pixel is therefore
  // painted many times, which matters for XOR, where an even number of writes cancels out.
  const SINT ends[][2] = {{15, 4}, {15, 0}, {12, 0}, {8, 0}, {3, 0}, {0, 0}, {0, 3}, {0, 7},
                          {4, 7}, {8, 7}, {13, 7}, {15, 7}, {1, 1}, {14, 6}};
  for (const auto& e : ends) {
    gr_SetAbsPenPos(gc, 7, Y(4));
    gr_DrawAbsLine(gc, e[0], Y(e[1]));
  }
  // These two take both ends as arguments and so do not depend on where the fan left the pen.
  gr_SmartDrawLine(gc, 1, 0, Y(2), 15, Y(5));
  gr_SmartDrawLine(gc, 1, 3, Y(0), 5, Y(7));
}

TEST(GrLines, RasterOperationsCombineAsTheTableSays) {
  // XOR twice restores the buffer.
  EngineCanvas xorCanvas(kW, kH);
  // Random-looking contents let the comparison notice a write of any value; on a blank buffer,
  // some wrong results could look unchanged.
  xorCanvas.scramble(7);
  const std::vector<U16> before = xorCanvas.pixels();
  gr_SetGMode(xorCanvas.gc(), 24);
  gr_SetColor(xorCanvas.gc(), static_cast<SINT>(0x80005A5Au));
  DrawFan(xorCanvas.gc());
  // Guards against a hollow pass: if the fan drew nothing, the buffer would be equal after the
  // second round as well.
  EXPECT_NE(xorCanvas.pixels(), before);
  DrawFan(xorCanvas.gc());
  EXPECT_EQ(xorCanvas.pixels(), before);

  // AND with 0xFFFF changes nothing; OR with 0 changes nothing; an unknown mode draws nothing.
  for (auto [mode, colour] : {std::pair<UCHAR, U32>{8, 0x8000FFFFu}, {16, 0x80000000u}, {5, 0x80001234u}}) {
    EngineCanvas canvas(kW, kH);
    canvas.scramble(11);
    const std::vector<U16> start = canvas.pixels();
    gr_SetGMode(canvas.gc(), mode);
    gr_SetColor(canvas.gc(), static_cast<SINT>(colour));
    DrawFan(canvas.gc());
    gf_HorLine(canvas.gc(), 0, 3, 16);
    gf_VertLine(canvas.gc(), 5, 0, 8);
    EXPECT_EQ(canvas.pixels(), start) << "mode " << int(mode);
  }

  // Each mode on one pixel of a known value.
  struct {
    UCHAR mode;
    U16 expected;
  } const single[] = {{0, 0x8421}, {8, 0x8421 & 0xF0F0}, {16, 0x8421 | 0xF0F0}, {24, 0x8421 ^ 0xF0F0}};
  // With colour 0x8421 over 0xF0F0 the four modes give 0x8421, 0x8020, 0xF4F1 and 0x74D1, all
  // different, so no mode can pass for another. Only the low 16 bits of the colour reach the
  // pixel.
  for (const auto& s : single) {
    EngineCanvas canvas(kW, kH, 0xF0F0);
    gr_SetGMode(canvas.gc(), s.mode);
    gr_SetColor(canvas.gc(), static_cast<SINT>(0x80008421u));
    EXPECT_EQ(gr_SetPixel(canvas.gc(), 3, Y(2)), 0x80000000u);
    EXPECT_EQ(canvas.pixel(3, 2), s.expected) << "mode " << int(s.mode);
    // Two pixels share a 32-bit word, the even column in the low half. Column 2 is the other half
    // of the word just written and column 4 lies in the next word, so both must keep their value.
    EXPECT_EQ(canvas.pixel(2, 2), 0xF0F0);
    EXPECT_EQ(canvas.pixel(4, 2), 0xF0F0);
    EXPECT_EQ(gf_GetPixel(canvas.gc(), 3, 2), s.expected);
  }
}

// The second argument is the bit position of the half, 16 or 0, and the last one the raster mode.
// The steps build on each other: 0x2222 AND 0x00FF gives 0x0022, OR 0x0F00 gives 0x0F22, and
// finally 0xABCD XOR 0xFFFF gives 0x5432. The other half must survive each step.
TEST(GrLines, SetBitWritesOneHalfOfAWord) {
  U32 word = 0x11112222u;
  gf_SetBit(&word, 16, 0xABCD, 0);
  EXPECT_EQ(word, 0xABCD2222u);
  gf_SetBit(&word, 0, 0x00FF, 8);
  EXPECT_EQ(word, 0xABCD0022u);
  gf_SetBit(&word, 0, 0x0F00, 16);
  EXPECT_EQ(word, 0xABCD0F22u);
  gf_SetBit(&word, 16, 0xFFFF, 24);
  EXPECT_EQ(word, 0x54320F22u);
}

// The last argument is a signed count that includes the starting pixel. From column 10 a count of
// -3 covers 10, 9 and 8, and from row 6 it covers 6, 5 and 4. A count of 0 paints nothing, unlike
// a line of length 0.
TEST(GrLines, SpansCoverTheStatedColumnsAndRows) {
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  gf_HorLine(gc, 10, 1, -3);
  gf_HorLine(gc, 10, 3, 0);
  gf_HorLine(gc, 3, 5, 4);
  gf_VertLine(gc, 1, 2, 3);
  gf_VertLine(gc, 14, 6, -3);
  gf_VertLine(gc, 15, 0, 0);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "................",
                                         "........###.....",
                                         ".#..............",
                                         ".#..............",
                                         ".#............#.",
                                         "...####.......#.",
                                         "..............#.",
                                         "................",
                                     }));
}

// Going through every start and end lets a span begin and end in either half of a word, with or
// without whole words between, down to a single pixel. The pixel-by-pixel writes serve as the
// reference, and the scrambled surroundings reveal a write outside the span.
TEST(GrLines, SpansOfEveryAlignmentMatchPixelByPixelWrites) {
  for (SINT xa = 0; xa < kW; ++xa) {
    for (SINT xb = xa; xb < kW; ++xb) {
      EngineCanvas spans(kW, 1);
      spans.scramble(static_cast<U32>(xa * 31 + xb));
      EngineCanvas pixels(kW, 1);
      pixels.scramble(static_cast<U32>(xa * 31 + xb));
      // The modes run one after another on the same buffers, each on the result of the one before.
      // A pixel in the span goes from 0x3C5A to 0x3C42 by AND, 0x3C6A by OR and 0x0018 by XOR, so
      // changing the order changes the values compared.
      for (UCHAR mode : {0, 8, 16, 24}) {
        gr_SetGMode(spans.gc(), mode);
        gr_SetGMode(pixels.gc(), mode);
        gr_SetColor(spans.gc(), static_cast<SINT>(0x80003C5Au + mode));
        gr_SetColor(pixels.gc(), static_cast<SINT>(0x80003C5Au + mode));
        gf_HorLine(spans.gc(), xa, 0, xb - xa + 1);
        for (SINT x = xa; x <= xb; ++x) gf_PutPixel(pixels.gc(), x, 0);
      }
      EXPECT_EQ(spans.pixels(), pixels.pixels()) << xa << ".." << xb;
    }
  }
}

// Bits count from the least significant, and the counter steps before the bit is read, so a fresh
// pattern begins at bit 1. With 0x0F, bits 1 to 3 paint three pixels, 4 to 7 leave four blank, and
// 0 to 3 paint four.
TEST(GrLines, LinePatternRunsOverItsBitsAfterTheCounters) {
  EngineTablesGuard guard;
  static const UCHAR pattern[1] = {0x0F};
  // The call takes no context, so the pattern lands in a table beyond this canvas; each test that
  // fills it holds an EngineTablesGuard first. The 0 is the slot that gr_SetPatternType selects
  // later.
  ASSERT_EQ(gr_InitPattern(pattern, 0, PIXELDIM{8, 1}, 1), 0x80000000u);
  struct {
    ZOOMFACTOR zx;
    const char* row;
  } const cases[] = {
      {1, "###....####....."},  // bits 1, 2, 3, 4..7, 0, then 1, 2, ...
      {0, "###....####....."},  // a zoom of 0 counts as 1
      {2, "#######........."},  // bit 0 for one pixel, every later bit for two
  };
  for (const auto& c : cases) {
    EngineCanvas canvas(kW, kH);
    GR_CONTEXT* gc = canvas.gc();
    gr_SetPatternType(gc, 0);
    gr_SetPatternStatus(gc, 1);
    gr_SetPatternZoom(gc, c.zx, 1);
    gr_SetAbsPenPos(gc, 0, Y(3));
    EXPECT_EQ(gr_DrawAbsLine(gc, 15, Y(3)), 0x80000000u);
    EXPECT_EQ(canvas.art(TEST_EngineLegend())[3], c.row) << "zx " << int(c.zx);
  }

  // The pattern runs on across lines until it is reset.
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetPatternType(gc, 0);
  gr_SetPatternStatus(gc, 1);
  gr_SetAbsPenPos(gc, 0, Y(1));
  gr_DrawAbsLine(gc, 5, Y(1));    // bits 1..5
  gr_SetAbsPenPos(gc, 0, Y(2));
  // Moving the pen does not restart the pattern. Five pixels used bits 1 to 5, so this line opens
  // with two blanks for bits 6 and 7 and then paints bits 0, 1 and 2.
  gr_DrawAbsLine(gc, 5, Y(2));    // bits 6, 7, 0, 1, 2
  gr_ResetPattern(gc);
  gr_SetAbsPenPos(gc, 0, Y(3));
  gr_DrawAbsLine(gc, 5, Y(3));    // bits 1..5 again
  const auto art = canvas.art(TEST_EngineLegend());
  EXPECT_EQ(art[1], "###.............");
  EXPECT_EQ(art[2], "..###...........");
  EXPECT_EQ(art[3], "###.............");

  // A patterned line of a single pixel that the pattern leaves out answers as outside.
  gr_ResetPattern(gc);
  for (int i = 0; i < 3; ++i) gf_CheckPattern(gc);  // bit 4 comes next: off
  gr_SetAbsPenPos(gc, 9, Y(6));
  EXPECT_EQ(gr_DrawAbsLine(gc, 10, Y(6)), 0x10000401u);
  EXPECT_EQ(canvas.pixel(9, 6), 0);
}

// 0x0D has bits 0, 2 and 3 set. Running back, (8,4) is skipped, (7,3) takes bit 1 and stays blank,
// (6,3) and (5,2) take bits 2 and 3 and are painted, and the added (4,2) is painted without
// asking. Three bits are used, hence the final curbit of 3.
TEST(GrLines, PatternSkipsTheUndrawnStartAndNotTheAddedEnd) {
  // Bits from bit 1 on: 0, 1, 1, 0 ... The line from outside the clip runs back from (8, 4):
  // its start is skipped without using a bit; the edge pixel added at the end uses none.
  EngineTablesGuard guard;
  static const UCHAR pattern[1] = {0x0D};
  gr_InitPattern(pattern, 0, PIXELDIM{8, 1}, 1);
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  SetTestClip(gc);
  gr_SetPatternType(gc, 0);
  gr_SetPatternStatus(gc, 1);
  gr_SetAbsPenPos(gc, 1, Y(1));
  EXPECT_EQ(gr_DrawAbsLine(gc, 8, Y(4)), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "................",
                                         "................",
                                         "....##..........",
                                         "......#.........",
                                         "................",
                                         "................",
                                         "................",
                                         "................",
                                     }));
  EXPECT_EQ(gc->ptrnattrib.curbit, 3);
}

TEST(GrLines, DotsHonourClipPatternAndBrush) {
  EngineTablesGuard guard;
  static const UCHAR pattern[1] = {0x02};  // bit 1 first: on, then off
  gr_InitPattern(pattern, 0, PIXELDIM{8, 1}, 1);
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  SetTestClip(gc);
  gr_SetPatternType(gc, 0);
  gr_SetPatternStatus(gc, 1);
  // Had the rejected dot used up bit 1, the next dot would meet bit 2 and stay blank. The pen
  // moves all the same.
  EXPECT_EQ(gr_SetPixel(gc, 1, Y(1)), 0x10000401u);  // outside: the pattern does not move
  EXPECT_EQ(gc->cp.px, 1);
  EXPECT_EQ(gc->cp.py, 1);
  EXPECT_EQ(gr_SetPixel(gc, 5, Y(3)), 0x80000000u);  // bit 1: drawn
  EXPECT_EQ(gr_SetPixel(gc, 7, Y(3)), 0x80000000u);  // bit 2: left out, still success
  EXPECT_EQ(canvas.pixel(5, 3), 0xFFFF);
  EXPECT_EQ(canvas.pixel(7, 3), 0);
  EXPECT_EQ(canvas.countNot(0), 1);
}

// The flag decides whether the clip rectangle counts: rows 0, 6 and 7 all lie outside rows 2 to 5,
// and only the call with flag 1 is refused. The lines stay half-open without clipping, so column
// 15 is blank.
TEST(GrLines, ClipFlagOffDrawsBeyondTheClipRectangle) {
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  SetTestClip(gc);
  gr_SetAbsPenPos(gc, 0, Y(6));
  EXPECT_EQ(gr_ClipAndDrawAbsLine(gc, 15, Y(6), 0), 0x80000000u);
  EXPECT_EQ(gc->cp.px, 15);
  gr_SetAbsPenPos(gc, 0, Y(7));
  EXPECT_EQ(gr_ClipAndDrawAbsLine(gc, 15, Y(7), 1), 0x10000401u);
  EXPECT_EQ(gr_SmartDrawLine(gc, 0, 0, Y(0), 15, Y(0)), 0x80000000u);
  const auto art = canvas.art(TEST_EngineLegend());
  EXPECT_EQ(art[6], "###############.");
  EXPECT_EQ(art[7], "................");
  EXPECT_EQ(art[0], "###############.");
}

TEST(GrLines, PatternOffAnswersDrawAlways) {
  EngineCanvas canvas(kW, kH);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(gf_CheckPattern(canvas.gc()), 1);
}

// A size of n reaches n - 1 pixels each way, so size 3 paints a 5 x 5 square. The path from 3 to
// 13 runs over columns 3 to 12, and the squares widen it to 1 to 14; the excluded end is thus
// covered by the square of its neighbour.
TEST(GrLines, BrushPaintsSquaresAlongTheLine) {
  EngineCanvas dot(kW, kH);
  gr_SetDrawingTool(dot.gc(), BRUSH);
  gr_SetPixelSize(dot.gc(), 3);
  EXPECT_EQ(gr_SetPixel(dot.gc(), 5, Y(3)), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(dot, {
                                      "................",
                                      "...#####........",
                                      "...#####........",
                                      "...#####........",
                                      "...#####........",
                                      "...#####........",
                                      "................",
                                      "................",
                                  }));

  EngineCanvas line(kW, kH);
  gr_SetDrawingTool(line.gc(), BRUSH);
  gr_SetPixelSize(line.gc(), 3);
  gr_SetAbsPenPos(line.gc(), 3, Y(3));
  EXPECT_EQ(gr_DrawAbsLine(line.gc(), 13, Y(3)), 0x80000000u);
  EXPECT_EQ(line.gc()->cp.px, 13);
  EXPECT_EQ(line.gc()->cp.py, 3);
  EXPECT_TRUE(TEST_EngineArt(line, {
                                       "................",
                                       ".##############.",
                                       ".##############.",
                                       ".##############.",
                                       ".##############.",
                                       ".##############.",
                                       "................",
                                       "................",
                                   }));
}

TEST(GrLines, BrushLinesPaintTheSquaresOfThePath) {
  // Every brush line equals the union of its squares around the pixels of the 1-pixel line.
  std::mt19937 rng(1234);
  // Coordinates 4 to 35 keep the squares within 2 to 37 of the 40 columns and rows, so the
  // expected set needs no cutting at the edges. The seed is fixed, but how the distribution maps
  // it may differ between standard libraries.
  std::uniform_int_distribution<SINT> coord(4, 35);
  for (int n = 0; n < 200; ++n) {
    const SINT x0 = coord(rng), r0 = coord(rng), x1 = coord(rng), r1 = coord(rng);
    if (x0 == x1 && r0 == r1) continue;
    EngineCanvas path(40, 40);
    gf_DrawSolidLine(path.gc(), x0, r0, x1, r1, 1);
    // A move to a neighbour plots just its start, so that pixel is set here directly to give the
    // reference path its one square.
    if (std::abs(x1 - x0) <= 1 && std::abs(r1 - r0) <= 1) path.setPixel(x0, r0, 0xFFFF);
    std::set<std::pair<SINT, SINT>> expected;
    for (const auto& [x, r] : Painted(path)) {
      for (SINT dy = -2; dy <= 2; ++dy) {
        for (SINT dx = -2; dx <= 2; ++dx) expected.insert({x + dx, r + dy});
      }
    }
    EngineCanvas brush(40, 40);
    gr_SetDrawingTool(brush.gc(), BRUSH);
    gr_SetPixelSize(brush.gc(), 3);
    // The pen is set directly in buffer rows because gf_DrawAbsLine takes rows as well, and Y()
    // would be wrong on a canvas of 40 rows.
    brush.gc()->cp = PIXELPOS{x0, r0};
    gf_DrawAbsLine(brush.gc(), x1, r1);
    EXPECT_EQ(Painted(brush), expected) << x0 << "," << r0 << " -> " << x1 << "," << r1;
  }
}

// With both active, the line is patterned and one pixel wide: 15 pixels under 0x0F give three
// painted, four blank, four painted, four blank, so seven in all. A brush line would paint far
// more.
TEST(GrLines, PatternWinsOverTheBrushInTheContextStyle) {
  EngineTablesGuard guard;
  static const UCHAR pattern[1] = {0x0F};
  gr_InitPattern(pattern, 0, PIXELDIM{8, 1}, 1);
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 3);
  gr_SetPatternType(gc, 0);
  gr_SetPatternStatus(gc, 1);
  gr_SetAbsPenPos(gc, 0, Y(3));
  gr_DrawAbsLine(gc, 15, Y(3));
  EXPECT_EQ(canvas.countNot(0), 7);  // the 1-pixel patterned line
  // gr_ClipAndDrawAbsLine takes the pattern only when its status is exactly 1.
  gc->ptrnattrib.status = 2;
  gr_SetAbsPenPos(gc, 3, Y(6));
  gr_ClipAndDrawAbsLine(gc, 8, Y(6), 1);
  // Row 4 has been blank until now, since the patterned line touched only row 3, so this pixel can
  // come only from the brush line on row 6.
  EXPECT_EQ(canvas.pixel(3, 4), 0xFFFF);  // the brush reaches two rows up
}

TEST(GrLines, SmartLineLeavesPenAndPatternAlone) {
  EngineTablesGuard guard;
  static const UCHAR pattern[1] = {0x0F};
  gr_InitPattern(pattern, 0, PIXELDIM{8, 1}, 1);

  EngineCanvas left(kW, kH);
  SetTestClip(left.gc());
  EXPECT_EQ(gr_SmartDrawLine(left.gc(), 1, 0, Y(2), 2, Y(5)), 0x10000401u);
  EXPECT_TRUE(TEST_EngineArt(left, kBlank));

  EngineCanvas crossing(kW, kH);
  GR_CONTEXT* gc = crossing.gc();
  SetTestClip(gc);
  gr_SetPatternType(gc, 0);
  gr_SetPatternStatus(gc, 1);
  // Two bits are used up in advance so that curbit is 2 and not its starting value; a reset by the
  // smart line would then show as clearly as an advance.
  gf_CheckPattern(gc);
  gf_CheckPattern(gc);
  gr_SetAbsPenPos(gc, 1, Y(7));
  // The picture matches a line run anew between the cut points (5,2) and (9,5), with the latter
  // left out. Unlike gr_DrawAbsLine, no edge pixel is added at the cut. The pattern would next
  // give bits 3 to 6, painting one pixel of four, so four painted pixels show that it is ignored.
  EXPECT_EQ(gr_SmartDrawLine(gc, 1, 2, Y(0), 13, Y(7)), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(crossing, {
                                           "................",
                                           "................",
                                           ".....#..........",
                                           "......#.........",
                                           ".......##.......",
                                           "................",
                                           "................",
                                           "................",
                                       }));
  EXPECT_EQ(gc->cp.px, 1);
  EXPECT_EQ(gc->cp.py, 7);
  EXPECT_EQ(gc->ptrnattrib.curbit, 2);
}

TEST(GrLines, SmartLineMatchesTheSolidLineFromItsLowerEnd) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<SINT> cx(0, 30), cr(0, 20);
  for (int n = 0; n < 300; ++n) {
    SINT x0 = cx(rng), r0 = cr(rng), x1 = cx(rng), r1 = cr(rng);
    if (std::abs(x1 - x0) <= 1 && std::abs(r1 - r0) <= 1) continue;
    // The smart line walks from the end with the smaller major coordinate.
    const bool bXMajor = std::abs(x1 - x0) > std::abs(r1 - r0);
    // Rounding depends on the end a walk starts from, so both calls get the ends in this order,
    // which also makes them leave out the same pixel. Equal distances count as y-major, hence the
    // strict comparison. The canvases have 21 rows, so the conversion is 20 - r.
    if ((bXMajor && x0 > x1) || (!bXMajor && r0 > r1)) {
      std::swap(x0, x1);
      std::swap(r0, r1);
    }
    EngineCanvas smart(31, 21);
    EngineCanvas solid(31, 21);
    gr_SmartDrawLine(smart.gc(), 0, x0, 20 - r0, x1, 20 - r1);
    gf_DrawSolidLine(solid.gc(), x0, r0, x1, r1, 0);
    EXPECT_EQ(smart.pixels(), solid.pixels()) << x0 << "," << r0 << " -> " << x1 << "," << r1;
  }
}

TEST(GrLines, EmptyClipRectangleDrawsNothing) {
  EngineTablesGuard guard;
  static const UCHAR pattern[1] = {0x0F};
  gr_InitPattern(pattern, 0, PIXELDIM{8, 1}, 1);
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  // Column 50 lies beyond the 16 columns, so nothing of the area remains. The context then keeps a
  // rectangle whose left edge is greater than its right edge, and each way of drawing has to treat
  // that as empty.
  EXPECT_EQ(gr_SetClipArea(gc, 50, 0, 5, 1), 0x10000401u);
  EXPECT_GT(gc->cliporig.px, gc->cliplim.px);
  EXPECT_EQ(gr_SetPixel(gc, 3, 3), 0x10000401u);
  gr_SetAbsPenPos(gc, 0, 0);
  EXPECT_EQ(gr_DrawAbsLine(gc, 15, 7), 0x10000401u);
  EXPECT_EQ(gr_DrawAbsLine(gc, 0, 7), 0x10000401u);
  EXPECT_EQ(gr_SmartDrawLine(gc, 1, 0, 0, 15, 7), 0x10000401u);
  SINT x0 = 0, r0 = 0, x1 = 15, r1 = 7, dl, sf;
  EXPECT_EQ(gf_ClipLine(gc, &x0, &r0, &x1, &r1, &dl, &sf), 0x10000401u);
  gr_SetPatternType(gc, 0);
  gr_SetPatternStatus(gc, 1);
  gr_DrawAbsLine(gc, 15, 0);
  // The pattern must go off first, because an active one takes precedence and the brush would not
  // be exercised.
  gr_SetPatternStatus(gc, 0);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 4);
  gr_DrawAbsLine(gc, 3, 3);
  gr_SetPixel(gc, 5, 5);
  EXPECT_EQ(canvas.countNot(0), 0);
  EXPECT_TRUE(canvas.guardsIntact());
}

// With the clip flag at 0, the writers themselves must keep to the buffer. The lines and spans
// here start, end or lie wholly outside it, and the checks at the end look at the guards around
// the memory and at the unused half word of each row.
TEST(GrLines, WritersStayInsideTheBufferWhenPromisesBreak) {
  EngineCanvas canvas(15, kH);  // odd width: the last word's high half is no pixel
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 3, Y(3));
  // The start lies on the canvas, so part of the line is visible and it succeeds; the smart line
  // that stays left of column 0 is answered as outside.
  EXPECT_EQ(gr_ClipAndDrawAbsLine(gc, 1000, -500, 0), 0x80000000u);
  gr_SetAbsPenPos(gc, -700, 900);
  gr_ClipAndDrawAbsLine(gc, 3000, -3000, 0);
  gr_SmartDrawLine(gc, 0, -1000, -1000, 2000, 3000);
  EXPECT_EQ(gr_SmartDrawLine(gc, 0, -1000, -1000, -900, 3000), 0x10000401u);
  gf_DrawSolidLine(gc, -100, 4, 200, 4, 0);
  gf_DrawPttrnLine(gc, 4, -100, 4, 200, 0);
  gf_HorLine(gc, -5, 2, 100);
  gf_HorLine(gc, 20, 2, -100);
  gf_HorLine(gc, 0, 8, 16);
  gf_HorLine(gc, 0, -1, 16);
  gf_VertLine(gc, 3, -5, 100);
  gf_VertLine(gc, 15, 0, 8);
  gf_PutPixel(gc, 15, 0);
  gf_PutPixel(gc, -1, 0);
  gf_PutPixel(gc, 0, 8);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 6);
  gr_SetAbsPenPos(gc, 14, 0);
  gr_ClipAndDrawAbsLine(gc, -30, 20, 0);
  // Upward y 0 is the bottom row, so the two dots sit in opposite corners. Size 6 reaches five
  // pixels each way, and the squares hang over all four edges between them.
  gr_SetPixel(gc, 0, 0);
  gr_SetPixel(gc, 14, 7);
  EXPECT_TRUE(canvas.guardsIntact());
  for (SINT r = 0; r < kH; ++r) EXPECT_EQ(canvas.pixel(15, r), 0) << "row " << r;
  EXPECT_EQ(gf_GetPixel(gc, 15, 0), 0u);
  EXPECT_EQ(gf_GetPixel(gc, 0, -1), 0u);
}

TEST(GrLines, FarLinesCostOnlyTheirVisiblePart) {
  // Brush lines walk without clipping; a line reaching 2^31 pixels away is cut first.
  EngineCanvas canvas(kW, kH);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
  gr_SetAbsPenPos(gc, -2000000000, Y(3));
  // The ends are 4,000,000,000 columns apart, more than a signed 32-bit integer holds
  // (2,147,483,647), so the distance needs a wider type. A brush of size 2 reaches one pixel each
  // way, which gives rows 2 to 4.
  EXPECT_EQ(gr_DrawAbsLine(gc, 2000000000, Y(3)), 0x80000000u);
  EXPECT_EQ(gc->cp.px, 2000000000);
  const auto art = canvas.art(TEST_EngineLegend());
  EXPECT_EQ(art[1], "................");
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(art[r], "################") << r;
  EXPECT_EQ(art[5], "................");
}

}  // namespace
