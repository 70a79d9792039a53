// Tests of the chart engine's rectangles, arcs, area-pattern spans and special line styles.
#include "engine/gr/gr_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/gr/gr_lines.h"
#include "support/engine_canvas.h"

namespace {

// The last n rows of the canvas as text.
std::vector<std::string> Tail(const EngineCanvas& canvas, std::size_t n) {
  // Each canvas pixel becomes one character, looked up in the shared legend, with the top buffer
  // row first.
  const std::vector<std::string> art = canvas.art(TEST_EngineLegend());
  // Public y coordinates run upwards from the bottom row, so on a canvas 600 rows high the shapes
  // drawn near y = 0 stand in the last few rows. n must not exceed the number of rows, or the
  // iterator would start before the vector.
  return std::vector<std::string>(art.end() - static_cast<long>(n), art.end());
}

// Steps of 1.8 degrees divide the circle into 200 points, indices 0 to 199. A value rounded to six
// decimals is at most 0.0000005 off, which is inside the tolerance of 1e-6.
TEST(GrShapes, CircleTablesHoldSixDecimals) {
  for (int k = 0; k < GL_CIRCLE_STEPS; ++k) {
    const double a = k * 1.8 * std::numbers::pi / 180.0;
    EXPECT_NEAR(gl_cos[k], std::cos(a), 1e-6) << k;
    EXPECT_NEAR(gl_sin[k], std::sin(a), 1e-6) << k;
  }
}

TEST(GrShapes, RectanglesReachUpFromTheirCorner) {
  EngineCanvas canvas(16, 600);
  GR_CONTEXT* gc = canvas.gc();
  // The corner is the lowest row: y = 0 with height 3 covers y = 0 to 2, the last three buffer
  // rows, and x = 10 with width 4 covers columns 10 to 13. That makes the 12 pixels counted below.
  EXPECT_EQ(gr_DrawRectangle(gc, 10, 0, 4, 3), 0x80000000u);
  EXPECT_EQ(Tail(canvas, 4), (std::vector<std::string>{
                                 "................",
                                 "..........####..",
                                 "..........####..",
                                 "..........####..",
                             }));
  EXPECT_EQ(canvas.countNot(0), 12);
  EXPECT_EQ(gc->cp.px, 0);  // rectangles leave the pen
  EXPECT_EQ(gc->cp.py, 0);

  EngineCanvas widths(16, 600);
  // Both rectangles cover y = 1 and y = 2, so the bottom row stays empty. Width 0 is a case of its
  // own: it gives columns 4 and 5, one more column than width 1 gives.
  EXPECT_EQ(gr_DrawRectangle(widths.gc(), 5, 1, 0, 2), 0x80000000u);  // width 0: columns x - 1 and x
  EXPECT_EQ(gr_DrawRectangle(widths.gc(), 9, 1, 1, 2), 0x80000000u);  // width 1: one column
  EXPECT_EQ(Tail(widths, 4), (std::vector<std::string>{
                                 "................",
                                 "....##...#......",
                                 "....##...#......",
                                 "................",
                             }));
}

TEST(GrShapes, RectanglesAreCutToTheClipRectangle) {
  EngineCanvas canvas(16, 600);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetClipArea(gc, 0, 0, 8, 600);
  // Columns 5 to 14 are asked for and the clip ends at column 7, so 3 columns by 2 rows remain,
  // the 6 pixels counted at the end. A partly visible rectangle still answers 0x80000000;
  // 0x10000401 is kept for one with no visible pixel.
  EXPECT_EQ(gr_DrawRectangle(gc, 5, 0, 10, 2), 0x80000000u);
  // The clip covers columns 0 to 7, so a left edge at 8 is the first position that misses it
  // completely.
  EXPECT_EQ(gr_DrawRectangle(gc, 8, 3, 4, 2), 0x10000401u);   // wholly right of the clip
  EXPECT_EQ(gr_DrawRectangle(gc, -6, 3, 4, 2), 0x10000401u);  // wholly left of the buffer
  EXPECT_EQ(gr_DrawRectangle(gc, 2, 700, 4, 2), 0x10000401u);  // wholly above
  EXPECT_EQ(Tail(canvas, 3), (std::vector<std::string>{
                                 "................",
                                 ".....###........",
                                 ".....###........",
                             }));
  EXPECT_EQ(canvas.countNot(0), 6);
}

// The gf_ calls take buffer rows counted from the top and extents that include both ends, unlike
// the width and height of gr_DrawRectangle. Start (1, 2) with extents 3 and 1 therefore covers
// columns 1 to 4 and rows 2 to 3.
TEST(GrShapes, RectangleFillsTheInclusiveRange) {
  EngineCanvas canvas(16, 8, 0x00F0);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetGMode(gc, 24);
  // The expected 0x0F00 is the background 0x00F0 combined by exclusive or with the colour's low 16
  // bits, 0x0FF0. Writing a pixel twice would bring 0x00F0 back, so the picture also proves that
  // the fill touches each pixel once.
  gr_SetColor(gc, static_cast<SINT>(0x80000FF0u));
  gf_DrawRectangle(gc, 1, 2, 3, 1);
  // Columns 14 to 19 and rows 6 to 11 are asked for; on a 16 x 8 buffer only columns 14 to 15 and
  // rows 6 to 7 remain.
  gf_DrawRectangle(gc, 14, 6, 5, 5);    // runs past the buffer: cut at its edges
  gf_DrawRectangle(gc, 8, 0, -1, 3);    // a negative extent fills nothing
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {
                                 "................",
                                 "................",
                                 ".xxxx...........",
                                 ".xxxx...........",
                                 "................",
                                 "................",
                                 "..............xx",
                                 "..............xx",
                             },
                             {{'.', 0x00F0}, {'x', 0x0F00}}));
  EXPECT_TRUE(canvas.guardsIntact());
}

// A zero radius is accepted as a success without plotting the centre, in contrast to an arc of no
// length, which leaves one dot.
TEST(GrShapes, ArcOfRadiusZeroDrawsNothing) {
  EngineCanvas canvas(16, 16);
  gr_SetAbsPenPos(canvas.gc(), 8, 8);
  EXPECT_EQ(gr_DrawArc(canvas.gc(), 0, 0, 0.0, 3.0, 0), 0x80000000u);
  EXPECT_EQ(canvas.countNot(0), 0);
}

TEST(GrShapes, QuarterArcRunsCounterClockwiseOverItsTablePoints) {
  // Radius 10 from 0 to pi/2: table points 0..50, each 1.8 degrees on; their chords are a
  // pixel long at most, so exactly the points show.
  EngineCanvas canvas(14, 13);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 1, 1);  // centre at column 1, buffer row 11
  // The offsets 0, 0 put the centre on the pen. A quarter turn is 90 / 1.8 = 50 steps, and the arc
  // ends straight above the centre at buffer row 11 - 10 = 1. The pen is stored in buffer rows, so
  // cp.py is 1 here although y was given upwards.
  EXPECT_EQ(gr_DrawArc(gc, 0, 0, 0.0, std::numbers::pi / 2, 10), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "..............",
                                         ".####.........",
                                         "....###.......",
                                         "......###.....",
                                         "........##....",
                                         ".........#....",
                                         ".........##...",
                                         "..........#...",
                                         "..........##..",
                                         "...........#..",
                                         "...........#..",
                                         "...........#..",
                                         "..............",
                                     }));
  EXPECT_EQ(gc->cp.px, 1);  // the pen on the upper point
  EXPECT_EQ(gc->cp.py, 1);
}

// Angles are turned into table indices before anything is drawn. 1.0 radian is 57.3 degrees or
// 31.83 steps, and point 32 is expected: column 16 + 5.36, row 16 - 8.44, rounded to (21, 8). A
// whole turn is 200 steps, which wraps to the index it started from, so it cannot be told from an
// arc of no length and gives a dot instead of a circle.
TEST(GrShapes, ArcOfNoLengthOrAWholeTurnIsOneDot) {
  struct {
    double a0, a1;
    SINT x, row;
  } const cases[] = {
      {1.0, 1.0, 21, 8},                       // index 32: cos 0.535827, sin 0.844328
      {0.0, 2 * std::numbers::pi, 26, 16},      // a whole turn ends where it started
      {-2 * std::numbers::pi, 0.0, 26, 16},
  };
  for (const auto& c : cases) {
    EngineCanvas canvas(32, 32);
    gr_SetAbsPenPos(canvas.gc(), 16, 15);  // centre in buffer row 16
    EXPECT_EQ(gr_DrawArc(canvas.gc(), 0, 0, c.a0, c.a1, 10), 0x80000000u);
    EXPECT_EQ(canvas.countNot(0), 1) << c.a0 << ".." << c.a1;
    EXPECT_EQ(canvas.pixel(c.x, c.row), 0xFFFF) << c.a0 << ".." << c.a1;
    EXPECT_EQ(canvas.gc()->cp.px, c.x);
    EXPECT_EQ(canvas.gc()->cp.py, c.row);
  }
}

TEST(GrShapes, NearlyFullArcLeavesTheClosingChordOpen) {
  // 0..6.26 covers table indices 0..199: 199 chords, none from point 199 back to point 0.
  EngineCanvas canvas(640, 640);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 320, 319);  // centre (320, buffer row 320)
  // 6.26 radians are 358.67 degrees or 199.26 steps, so the last point is 199. With radius 300,
  // point 1 lies 9.42 rows above the centre row and point 199 as far below it, which gives rows
  // 311 and 329. The large radius opens a gap of eight rows between points 199 and 0, so that a
  // wrongly drawn closing chord would show.
  EXPECT_EQ(gr_DrawArc(gc, 0, 0, 0.0, 6.26, 300), 0x80000000u);
  EXPECT_EQ(canvas.pixel(620, 320), 0xFFFF);  // point 0
  EXPECT_EQ(canvas.pixel(620, 311), 0xFFFF);  // point 1 (cos 0.999507, sin 0.031411)
  EXPECT_EQ(canvas.pixel(620, 329), 0xFFFF);  // point 199, the last
  for (SINT r = 321; r <= 328; ++r) EXPECT_EQ(canvas.pixel(620, r), 0) << "closing chord row " << r;
  EXPECT_EQ(canvas.pixel(320, 20), 0xFFFF);   // point 50, straight up
  EXPECT_EQ(canvas.pixel(20, 320), 0xFFFF);   // point 100
  EXPECT_EQ(canvas.pixel(320, 620), 0xFFFF);  // point 150
  EXPECT_EQ(gc->cp.px, 620);
  EXPECT_EQ(gc->cp.py, 329);
}

TEST(GrShapes, ArcEndingOutsideTheClipSaysSo) {
  EngineCanvas canvas(32, 32);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 2, 15);
  // The arc starts visibly at column 2 and ends at column 2 - 10 = -8. The answer speaks of the
  // end, not of whether anything was painted, and the pen moves to the end even though it is
  // outside the buffer.
  EXPECT_EQ(gr_DrawArc(gc, 0, 0, std::numbers::pi / 2, std::numbers::pi, 10), 0x10000401u);
  EXPECT_EQ(gc->cp.px, -8);
  EXPECT_GT(canvas.countNot(0), 0);
  // Arcs restart the line pattern.
  gc->ptrnattrib.curbit = 5;
  // The pen is still at column -8, so this arc reaches column -3 at most and paints nothing. The
  // pattern position must go back to 0 all the same.
  gr_DrawArc(gc, 0, 0, 0.0, 0.1, 5);
  EXPECT_EQ(gc->ptrnattrib.curbit, 0);
}

// start and end are offsets from the centre, while centre is a buffer position. In the first case
// the centre (2, 0) plus the start (-2, 0) gives back the given point (0, 0), and plus the end
// gives (4, 0), four columns closer to the target.
struct FindArcCase {
  SINT x0, r0, x1, r1;
  PIXELPOS start, end, centre;
};

// The expected offsets are all among the twelve points of the radius-two circle, which matters
// because gf_DrawArc plots nothing from a start that is not one of them. The direction is reduced
// to the nearest such point: (10, 3) becomes (2, 0) and (10, 5) becomes (2, 1). Two equal points
// give no direction, so start and end are the same and the centre lies two rows above.
TEST(GrShapes, FindArcPointsTheScallopTowardsTheEnd) {
  const FindArcCase cases[] = {
      {0, 0, 10, 3, {-2, 0}, {2, 0}, {2, 0}},
      {0, 0, 0, 10, {0, -2}, {0, 2}, {0, 2}},
      {0, 0, -5, -5, {2, 1}, {-2, -1}, {-2, -1}},
      {0, 0, 10, 5, {-2, -1}, {2, 1}, {2, 1}},
      {0, 0, 4, -10, {-1, 2}, {1, -2}, {1, -2}},
      {3, 4, 3, 4, {0, -2}, {0, -2}, {3, 2}},
  };
  for (const FindArcCase& c : cases) {
    // The outputs are filled with 99, which no case expects, so a result left unwritten fails the
    // comparison.
    PIXELPOS start{99, 99}, end{99, 99}, centre{99, 99};
    gf_FindArc(c.x0, c.r0, c.x1, c.r1, &start, &end, &centre);
    EXPECT_EQ(start.px, c.start.px) << c.x1 << "," << c.r1;
    EXPECT_EQ(start.py, c.start.py) << c.x1 << "," << c.r1;
    EXPECT_EQ(end.px, c.end.px) << c.x1 << "," << c.r1;
    EXPECT_EQ(end.py, c.end.py) << c.x1 << "," << c.r1;
    EXPECT_EQ(centre.px, c.centre.px) << c.x1 << "," << c.r1;
    EXPECT_EQ(centre.py, c.centre.py) << c.x1 << "," << c.r1;
  }
}

TEST(GrShapes, RadiusTwoCircleHasTwelvePoints) {
  EngineCanvas canvas(16, 8);
  // From the right point all the way round counter-clockwise to the point below it.
  gf_DrawArc(canvas.gc(), 2, 0, 2, 1, 5, 3, 1);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "................",
                                         "....###.........",
                                         "...#...#........",
                                         "...#...#........",
                                         "...#...#........",
                                         "....###.........",
                                         "................",
                                         "................",
                                     }));
  EXPECT_EQ(canvas.countNot(0), 12);
  // A start that is no point of the circle plots nothing.
  EngineCanvas none(16, 8);
  gf_DrawArc(none.gc(), 1, 1, 2, 0, 5, 3, 1);
  EXPECT_EQ(none.countNot(0), 0);
}

// Each half wave spans 4 columns, the first above the line and the next below it. The line from
// column 2 to 40 needs ten of them, because nine end at column 38; only whole half waves are
// drawn, so the tenth runs on to column 42.
const std::vector<std::string> kWaveForward = {
    "................................................",
    "................................................",
    "...###.....###.....###.....###.....###..........",
    "..#...#...#...#...#...#...#...#...#...#.........",
    "..#...#...#...#...#...#...#...#...#...#...#.....",
    "......#...#...#...#...#...#...#...#...#...#.....",
    ".......###.....###.....###.....###.....###......",
    "................................................",
};

TEST(GrShapes, UndulatedLineWavesFromItsStart) {
  EngineCanvas canvas(48, 8);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 0, 0);
  EXPECT_EQ(gf_DrawUndulatedLine(gc, 2, 4, 40, 4), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, kWaveForward));
  EXPECT_EQ(gc->cp.px, 0);  // the pen stays
  EXPECT_EQ(gc->cp.py, 7);
  EXPECT_EQ(gc->ptrnattrib.status, 1);  // the pattern is on again, restarted
  EXPECT_EQ(gc->ptrnattrib.curbit, 0);
}

// Swapping the ends does not give the same picture. The walk again begins at column 2, but its
// first half wave hangs below the line and there are nine instead of ten, so it stops at column
// 38, short of the given 40.
TEST(GrShapes, UndulatedLineGivenBackwardsWalksFromItsFarEnd) {
  EngineCanvas canvas(48, 8);
  EXPECT_EQ(gf_DrawUndulatedLine(canvas.gc(), 40, 4, 2, 4), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "................................................",
                                         "................................................",
                                         ".......###.....###.....###.....###..............",
                                         "......#...#...#...#...#...#...#...#.............",
                                         "..#...#...#...#...#...#...#...#...#...#.........",
                                         "..#...#...#...#...#...#...#...#...#...#.........",
                                         "...###.....###.....###.....###.....###..........",
                                         "................................................",
                                     }));
}

// Without a length there is no direction to wave in. Here the pen does move to the dot, whereas a
// longer undulated line leaves it where it was.
TEST(GrShapes, UndulatedLineOfNoLengthIsADot) {
  EngineCanvas canvas(16, 8);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gf_DrawUndulatedLine(gc, 5, 3, 5, 3), 0x80000000u);
  EXPECT_EQ(canvas.countNot(0), 1);
  EXPECT_EQ(canvas.pixel(5, 3), 0xFFFF);
  EXPECT_EQ(gc->cp.px, 5);
  EXPECT_EQ(gc->cp.py, 3);
}

TEST(GrShapes, PatternIndices255And254SelectTheSpecialLines) {
  EngineTablesGuard guard;
  // The table holds 256 patterns of 8 one-byte rows, so that indices 254 and 255 exist in it.
  // gr_InitPattern takes no context: both canvases below draw with what is set here.
  static const UCHAR table[8 * 256] = {};
  gr_InitPattern(table, 0, PIXELDIM{8, 8}, 8);

  EngineCanvas wave(48, 8);
  GR_CONTEXT* gc = wave.gc();
  gr_SetPatternType(gc, 0);
  gr_SetPatternIndex(gc, 255);
  gr_SetPatternStatus(gc, 1);
  gr_SetAbsPenPos(gc, 2, 3);
  // y = 3 on 8 rows is buffer row 4, so the picture equals that of the direct call. The pen goes
  // to the requested column 40, not to column 42 where the last half wave ends.
  EXPECT_EQ(gr_DrawAbsLine(gc, 40, 3), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(wave, kWaveForward));
  EXPECT_EQ(gc->cp.px, 40);  // the line operation still moves the pen
  EXPECT_EQ(gc->cp.py, 4);

  EngineCanvas cross(16, 8);
  gc = cross.gc();
  gr_SetPatternType(gc, 0);
  gr_SetPatternIndex(gc, 254);
  gr_SetPatternStatus(gc, 1);
  gr_SetAbsPenPos(gc, 1, 3);
  EXPECT_EQ(gr_DrawAbsLine(gc, 15, 3), 0x80000000u);
  EXPECT_EQ(cross.art(TEST_EngineLegend())[4], ".###..#####..###");  // with gaps
}

// Ticks are five pixels long and centred on the line, at columns 1, 8 and 15. With a last argument
// of 1 the line itself shows only within two pixels of a tick, which leaves columns 4, 5, 11 and
// 12 empty; with 0, as in the vertical case, it is unbroken.
TEST(GrShapes, CrossLineTicksEverySevenPixels) {
  EngineCanvas canvas(16, 8);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gf_DrawCrossLine(gc, 1, 4, 15, 4, 1), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "................",
                                         "................",
                                         ".#......#......#",
                                         ".#......#......#",
                                         ".###..#####..###",
                                         ".#......#......#",
                                         ".#......#......#",
                                         "................",
                                     }));
  EXPECT_EQ(gc->cp.px, 0);  // the pen stays
  EXPECT_EQ(gc->ptrnattrib.status, 1);

  EngineCanvas vertical(16, 8);
  EXPECT_EQ(gf_DrawCrossLine(vertical.gc(), 7, 0, 7, 7, 0), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(vertical, {
                                           ".....#####......",
                                           ".......#........",
                                           ".......#........",
                                           ".......#........",
                                           ".......#........",
                                           ".......#........",
                                           ".......#........",
                                           ".....#####......",
                                       }));
}

TEST(GrShapes, DiagonalCrossLineSlantsItsTicksAndMayEndInAGap) {
  EngineCanvas canvas(16, 16);
  // Ticks sit at (2, 2) and (9, 9) and run at right angles to the line, the first from (4, 0) to
  // (0, 4). The line shows up to (11, 11), two steps past the second tick, so its own end (12, 12)
  // falls into a gap and stays empty.
  EXPECT_EQ(gf_DrawCrossLine(canvas.gc(), 2, 2, 12, 12, 1), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, {
                                         "....#...........",
                                         "...#............",
                                         "..#.............",
                                         ".#.#............",
                                         "#...#...........",
                                         "................",
                                         "................",
                                         ".......#...#....",
                                         "........#.#.....",
                                         ".........#......",
                                         "........#.#.....",
                                         ".......#...#....",
                                         "................",
                                         "................",
                                         "................",
                                         "................",
                                     }));
  // A tick beyond the clip rectangle makes the answer 0x10000401.
  EngineCanvas edge(16, 8);
  // The tick at column 0 covers rows -1 to 3. Only row -1 is lost; the rest is still painted, as
  // the pixel in row 3 shows.
  EXPECT_EQ(gf_DrawCrossLine(edge.gc(), 0, 1, 10, 1, 1), 0x10000401u);
  EXPECT_EQ(edge.pixel(0, 3), 0xFFFF);
}

TEST(GrShapes, AreaPatternSpansFollowTheBufferAnchoredPattern) {
  EngineTablesGuard guard;
  // Pattern 0 of slot 2: a diagonal, pattern row i (top first) has bit i set; pattern 1 all set.
  static const UCHAR table[2 * 8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  gr_InitPattern(table, 2, PIXELDIM{8, 8}, 8);

  // The background differs from zero so that the picture shows that clear pattern bits leave the
  // pixels alone instead of painting them black.
  EngineCanvas canvas(16, 8, 0x1234);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetPatternType(gc, 2);
  // Bit 0 of a pattern byte is the leftmost column and the pattern repeats every 8 columns: row 2
  // is 0x04, bit 2, hence columns 2 and 10.
  gf_HorLineWithPattern(gc, 0, 2, 16);   // buffer row 2 uses pattern row 2: columns 2 and 10
  // A negative width runs to the left and includes the start column, so -5 from column 12 covers
  // columns 8 to 12.
  gf_HorLineWithPattern(gc, 12, 3, -5);  // columns 8..12; pattern row 3: column 11
  gf_HorLineWithPattern(gc, 4, 5, 0);    // nothing
  gr_SetPatternIndex(gc, 1);
  gf_HorLineWithPattern(gc, 3, 6, 5);    // a run of 5: columns 3..7 exactly
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {
                                 "................",
                                 "................",
                                 "..#.......#.....",
                                 "...........#....",
                                 "................",
                                 "................",
                                 "...#####........",
                                 "................",
                             },
                             {{'.', 0x1234}, {'#', 0xFFFF}}));

  // The pattern is anchored to the bottom of the buffer: on 10 rows, buffer row 2 is y 7.
  EngineCanvas tall(16, 10);
  gr_SetPatternType(tall.gc(), 2);
  // y = 7 uses pattern row 0 (0x01), so columns 0 and 8 are set. Counting pattern rows from the
  // top of the buffer would give columns 2 and 10, as on the canvas of 8 rows.
  gf_HorLineWithPattern(tall.gc(), 0, 2, 16);
  EXPECT_EQ(tall.art(TEST_EngineLegend())[2], "#.......#.......");
}

// The answers differ although none of the calls paints: the rectangle, the arc and the cross line
// report 0x10000401, while the undulated line reports success.
TEST(GrShapes, EmptyClipRectangleDrawsNoShape) {
  EngineCanvas canvas(16, 8);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetClipArea(gc, 0, 20, 16, 3);  // above the buffer: empty
  EXPECT_EQ(gr_DrawRectangle(gc, 0, 0, 16, 8), 0x10000401u);
  gr_SetAbsPenPos(gc, 8, 4);
  EXPECT_EQ(gr_DrawArc(gc, 0, 0, 0.0, 3.0, 3), 0x10000401u);
  EXPECT_EQ(gf_DrawCrossLine(gc, 0, 4, 15, 4, 1), 0x10000401u);
  EXPECT_EQ(gf_DrawUndulatedLine(gc, 0, 4, 15, 4), 0x80000000u);
  gf_DrawArc(gc, 2, 0, 2, 1, 5, 3, 1);
  EXPECT_EQ(canvas.countNot(0), 0);
}

TEST(GrShapes, FarSpecialLinesCostOnlyTheirVisiblePart) {
  EngineCanvas canvas(16, 8);
  GR_CONTEXT* gc = canvas.gc();
  // The distance of 4000000000 does not fit a signed 32-bit integer, and a full walk would take a
  // thousand million half waves.
  EXPECT_EQ(gf_DrawUndulatedLine(gc, -2000000000, 4, 2000000000, 4), 0x80000000u);
  EXPECT_GT(canvas.countNot(0), 16);
  EXPECT_EQ(gf_DrawCrossLine(gc, 3, -2000000000, 3, 2000000000, 1), 0x10000401u);
  // Skipping the hidden part must keep the tick spacing. 2000000000 leaves 5 when divided by 7, so
  // row 0 is five steps after a tick and two before the next, where the line shows; steps 3 and 4
  // would be a gap.
  EXPECT_EQ(canvas.pixel(3, 0), 0xFFFF);
  EXPECT_TRUE(canvas.guardsIntact());
}

TEST(GrShapes, AnyDrawingStaysInsideTheBuffer) {
  // Random operations with random, partly absurd arguments on a context with a random clip
  // rectangle: nothing is ever written outside the buffer.
  EngineTablesGuard guard;
  static const UCHAR table[8 * 256] = {0x0F, 0x33, 0x55};
  gr_InitPattern(table, 0, PIXELDIM{8, 8}, 8);
  // The fixed seed makes the round number in a failure message enough to repeat it. Adding or
  // moving a call to rng changes everything after it, and C++ leaves the order in which arguments
  // are evaluated open, so another compiler may pass the coordinates in a different order.
  std::mt19937 rng(4242);
  const SINT extremes[] = {INT32_MIN, -2000000000, -70000, -17, -1, 0, 1, 7, 15, 16, 17, 70000, 2000000000, INT32_MAX};
  // One value in four is an extreme; the others run from -12 to 27, on both sides of the 15 x 9
  // canvas, so that many shapes cross its edges.
  auto coord = [&]() {
    if (rng() % 4 == 0) return extremes[rng() % (sizeof extremes / sizeof extremes[0])];
    return static_cast<SINT>(static_cast<int>(rng() % 40) - 12);
  };
  for (int n = 0; n < 3000; ++n) {
    EngineCanvas canvas(15, 9);
    GR_CONTEXT* gc = canvas.gc();
    gr_SetClipArea(gc, coord(), coord(), coord(), coord());
    gr_SetGMode(gc, static_cast<UCHAR>((rng() % 4) * 8));
    gr_SetDrawingTool(gc, rng() % 2 ? BRUSH : STD_PEN);
    gr_SetPixelSize(gc, 1 + static_cast<SINT>(rng() % 5));
    gr_SetPatternType(gc, 0);
    // One round in three takes index 254 or 255, so the ordinary line calls reach the special line
    // styles too.
    gr_SetPatternIndex(gc, static_cast<PTTRNTABLENDX>(rng() % 3 == 0 ? 254 + rng() % 2 : rng() % 3));
    gr_SetPatternStatus(gc, static_cast<BOOL>(rng() % 2));
    gr_SetPatternZoom(gc, static_cast<ZOOMFACTOR>(rng() % 3), 1);
    gr_SetAbsPenPos(gc, coord(), coord());
    switch (rng() % 12) {
      case 0: gr_SetPixel(gc, coord(), coord()); break;
      case 1: gr_DrawAbsLine(gc, coord(), coord()); break;
      case 2: gr_DrawRelLine(gc, coord(), coord()); break;
      case 3: gr_ClipAndDrawAbsLine(gc, coord(), coord(), static_cast<SINT>(rng() % 2)); break;
      case 4: gr_SmartDrawLine(gc, static_cast<SINT>(rng() % 2), coord(), coord(), coord(), coord()); break;
      case 5: gr_DrawRectangle(gc, coord(), coord(), coord(), coord()); break;
      // The angles go up to 6.99, past a whole turn of 6.28, and the mask keeps the radius within
      // 0 to 65535: -1 becomes 65535 and INT32_MIN becomes 0.
      case 6: gr_DrawArc(gc, coord(), coord(), (rng() % 700) / 100.0, (rng() % 700) / 100.0, coord() & 0xFFFF); break;
      case 7: gf_DrawUndulatedLine(gc, coord(), coord(), coord(), coord()); break;
      case 8: gf_DrawCrossLine(gc, coord(), coord(), coord(), coord(), static_cast<SINT>(rng() % 2)); break;
      case 9: gf_DrawRectangle(gc, coord(), coord(), coord(), coord()); break;
      case 10: gf_HorLineWithPattern(gc, coord(), coord(), coord()); break;
      default: gf_DrawBrushLine(gc, coord(), coord(), coord(), coord()); break;
    }
    ASSERT_TRUE(canvas.guardsIntact()) << "round " << n;
    // Column 15 is one past the width of 15, so a span that runs a single pixel too far is seen
    // here. ASSERT ends the test at the first bad round.
    for (SINT r = 0; r < 9; ++r) ASSERT_EQ(canvas.pixel(15, r), 0) << "round " << n;
  }
}

}  // namespace
