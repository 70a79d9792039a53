// Tests of the chart engine's text and bitmap printing, with the hand-made test font and
// bitmap tables of tests/support (no expectation depends on the committed glyph tables).
#include "engine/gr/gr_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_canvas.h"
#include "support/engine_glyphs.h"

namespace {

// The slots after these two, 8 and 10, are filled with broken entries by the refusal tests, so a
// new test should not count on their being free.
constexpr FONTINDEX kTestSlot = 7;
constexpr BMAPTYPE kBitmapSlot = 9;

// A region of the canvas as art: columns x0 .. x0 + w - 1 of rows r0 .. r0 + h - 1.
std::vector<std::string> Region(const EngineCanvas& canvas, int x0, int r0, int w, int h) {
  // The legend turns pixel values into the letters used in the expected pictures, where '#' is the
  // white ink, 'o' the paper (palette colour 0) and '.' an untouched pixel.
  const std::vector<std::string> art = canvas.art(TEST_EnginePaletteLegend());
  std::vector<std::string> out;
  // The region has to lie inside the canvas: the row index is unchecked, and a region that runs
  // past the right edge would come back with shorter strings.
  for (int r = r0; r < r0 + h; ++r) out.push_back(art[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(x0), static_cast<std::size_t>(w)));
  return out;
}

// Gives each test a palette and the test font in kTestSlot. The guard is the first member, so it
// is constructed before SetUp changes the process-wide tables.
class GrText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Text that is not transparent paints its paper with palette colour 0, so a palette has to be
    // in place before anything is printed.
    gr_SetColorPalette(TEST_EnginePalette());
    ASSERT_EQ(gr_AddFont(m_font.font(), kTestSlot), 0x80000000u);
  }
  // Selects the test font, white ink, and puts the pen at (x, y) (y up).
  void Prepare(GR_CONTEXT* gc, SINT x, SINT y, SINT transparent) {
    // A failed ASSERT leaves only this helper, not the test that called it, so a test may report
    // further failures after the one that matters.
    ASSERT_EQ(gr_SetFontType(gc, kTestSlot), 0x80000000u);
    // The top bit makes this a direct colour, so the ink does not depend on the palette.
    gr_SetColor(gc, static_cast<SINT>(0x8000FFFFu));
    gr_SetTranspAttr(gc, transparent, 15);
    gr_SetAbsPenPos(gc, x, y);
  }

  EngineTablesGuard m_guard;
  EngineTestFont m_font;
};

TEST_F(GrText, UnzoomedStringTakesTheFastPathAndPaintsTheCell) {
  EngineCanvas canvas(16, 16);
  GR_CONTEXT* gc = canvas.gc();
  // The pen marks the bottom-left corner of the cell, not the baseline. Row 16 - 1 - 3 = 12 is the
  // cell's last row, and a height of 9 puts its top at row 4.
  Prepare(gc, 2, 3, 0);  // buffer row 12
  EXPECT_EQ(gr_PrintString(gc, "12"), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {
                                 "................",
                                 "................",
                                 "................",
                                 "................",
                                 "..oooooooooooo..",
                                 "..oo#oooo##ooo..",
                                 "..o##ooo#oo#oo..",
                                 "..oo#oooooo#oo..",
                                 "..oo#ooooo#ooo..",
                                 "..oo#oooo#oooo..",
                                 "..o###oo####oo..",
                                 "..oooooooooooo..",
                                 "..oooooooooooo..",
                                 "................",
                                 "................",
                                 "................",
                             },
                             TEST_EnginePaletteLegend()));
  EXPECT_EQ(gc->cp.px, 14);  // 12 pixels on
  EXPECT_EQ(gc->cp.py, 12);
  EXPECT_EQ(gc->colour, 0xFFFFu);  // the ink colour is kept

  // The fast character alone draws the same pixels as the general one at zoom 1.
  EngineCanvas fast(16, 16), general(16, 16);
  // Each variant gets its own canvas with the same state, because printing moves the pen.
  // Comparing whole canvases also catches a stray pixel outside the cell.
  Prepare(fast.gc(), 2, 3, 0);
  Prepare(general.gc(), 2, 3, 0);
  EXPECT_EQ(gf_PrintFastChar(fast.gc(), '2'), 0x80000000u);
  EXPECT_EQ(gf_PrintChar(general.gc(), '2'), 0x80000000u);
  EXPECT_EQ(fast.pixels(), general.pixels());
  EXPECT_EQ(fast.gc()->cp.px, 8);
  EXPECT_EQ(general.gc()->cp.px, 8);
}

// The canvas starts at 0x1234, which is neither ink nor paper, so a pixel painted by mistake is
// counted whichever of the two it was.
TEST_F(GrText, TransparentTextPaintsOnlyTheInk) {
  EngineCanvas canvas(16, 16, 0x1234);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 2, 3, 1);
  EXPECT_EQ(gr_PrintString(gc, "1"), 0x80000000u);
  EXPECT_EQ(canvas.countNot(0x1234), 9);  // the nine ink pixels of '1', nothing behind them
  EXPECT_EQ(canvas.pixel(4, 5), 0xFFFF);
  EXPECT_EQ(canvas.pixel(2, 4), 0x1234);
  EXPECT_EQ(gc->colour, 0xFFFFu);
  EXPECT_EQ(gc->cp.px, 8);
}

TEST_F(GrText, ZoomTwoByTwoDoublesGlyphsAndSteps) {
  EngineCanvas canvas(64, 32);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 4, 6, 1);  // buffer row 25
  gr_SetFontZoom(gc, 2, 2);
  EXPECT_EQ(gr_PrintString(gc, "12"), 0x80000000u);
  // The cell grows upwards from pen row 25 to a height of 9 x 2 = 18, so its top is row 8. Each
  // glyph is 6 x 2 = 12 columns wide.
  EXPECT_EQ(Region(canvas, 4, 8, 24, 18), (std::vector<std::string>{
                                              "........................",
                                              "........................",
                                              "....##........####......",
                                              "....##........####......",
                                              "..####......##....##....",
                                              "..####......##....##....",
                                              "....##............##....",
                                              "....##............##....",
                                              "....##..........##......",
                                              "....##..........##......",
                                              "....##........##........",
                                              "....##........##........",
                                              "..######....########....",
                                              "..######....########....",
                                              "........................",
                                              "........................",
                                              "........................",
                                              "........................",
                                          }));
  // Each ink pixel turns into a 2 x 2 block; '1' has 9 of them and '2' has 11.
  EXPECT_EQ(canvas.countNot(0), 4 * (9 + 11));  // nothing outside the two 12 x 18 glyphs
  EXPECT_EQ(gc->cp.px, 4 + 24);
  EXPECT_EQ(gc->cp.py, 25);
}

// The pen steps left, yet the text still reads from left to right because the string is taken from
// its end: B goes to column 14 and A to column 8.
TEST_F(GrText, DirectionOneEightyPrintsTheLastCharacterFirst) {
  EngineCanvas canvas(32, 16);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 14, 5, 1);  // buffer row 10
  ASSERT_EQ(gr_SetPrintingDirection(gc, 180), 0x80000000u);
  // Only B's cell is inside the clip rectangle: the result is that of the character printed
  // last, so A (clipped) comes after B.
  gr_SetClipArea(gc, 14, 0, 6, 16);
  EXPECT_EQ(gr_PrintString(gc, "AB"), 0x10000401u);
  EXPECT_EQ(gc->cp.px, 2);  // two steps of -6
  EXPECT_EQ(gc->cp.py, 10);
  gr_SetClipArea(gc, 0, 0, 32, 16);
  // The first print left the pen at column 2, so it has to be put back before the same string is
  // printed without clipping.
  gr_SetAbsPenPos(gc, 14, 5);
  EXPECT_EQ(gr_PrintString(gc, "AB"), 0x80000000u);
  EXPECT_EQ(Region(canvas, 8, 2, 12, 9), (std::vector<std::string>{
                                             "............",
                                             ".###..####..",
                                             "#...#.#...#.",
                                             "#...#.####..",
                                             "#####.#...#.",
                                             "#...#.#...#.",
                                             "#...#.####..",
                                             "............",
                                             "............",
                                         }));
}

// A step leads from one cell to the edge of the next along the direction. A shallow angle takes
// the full width: at 200 degrees dx = -6 and dy = -6 x tan(20) = -2.2, rounded to -2. A steep one
// takes the full height: at 60 degrees dy = 9 and dx = 9 / tan(60) = 5.2, rounded to 5.
TEST_F(GrText, HorizontalModeStepsAlongTheDirection) {
  struct Case {
    SINT angle, w, h, zx, zy, dx, dy;
  };
  const Case cases[] = {
      {0, 6, 9, 1, 1, 6, 0},     {45, 6, 9, 1, 1, 6, 6},    {45, 6, 9, 2, 2, 12, 12}, {60, 6, 9, 1, 1, 5, 9},
      {90, 6, 9, 1, 1, 0, 9},    {100, 6, 9, 1, 1, -2, 9},  {135, 6, 9, 1, 1, -6, 6}, {180, 6, 9, 1, 1, -6, 0},
      {200, 6, 9, 1, 1, -6, -2}, {250, 6, 9, 1, 1, -3, -9}, {270, 6, 9, 1, 1, 0, -9}, {300, 6, 9, 1, 1, 5, -9},
      {330, 6, 9, 1, 1, 6, -3},  {45, 0, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at 99 shows that both values are written, also for the cell of size 0.
    SINT dx = 99, dy = 99;
    gf_ComputeNewCurPosInHorMode(c.angle, c.w, c.h, c.zx, c.zy, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << "angle " << c.angle;
    EXPECT_EQ(dy, c.dy) << "angle " << c.angle;
  }

  EngineCanvas canvas(32, 32);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 1, 1, 1);  // buffer row 30
  gr_SetPrintingDirection(gc, 45);
  EXPECT_EQ(gr_PrintString(gc, "11"), 0x80000000u);
  // The step's dy counts upwards but the stored row counts downwards, so row 30 becomes 30 - 12 =
  // 18.
  EXPECT_EQ(gc->cp.px, 13);  // two steps of (6, 6), dy upwards
  EXPECT_EQ(gc->cp.py, 18);
  EXPECT_EQ(canvas.pixel(3, 23), 0xFFFF);  // the first '1' upright at the pen ...
  EXPECT_EQ(canvas.pixel(9, 17), 0xFFFF);  // ... the second 6 right and 6 up
  // Twice the nine ink pixels of '1': the glyphs do not overlap, and the direction moves the pen
  // without turning them.
  EXPECT_EQ(canvas.countNot(0), 18);
}

TEST_F(GrText, OrientationOneIsUprightAndStepsDown) {
  EngineCanvas turned(16, 40), upright(16, 40);
  Prepare(turned.gc(), 2, 10, 0);  // buffer row 29
  Prepare(upright.gc(), 2, 10, 0);
  gr_SetFontZoom(turned.gc(), 1, 2);
  gr_SetFontZoom(upright.gc(), 1, 2);
  gr_SetFontDirection(turned.gc(), 1);
  EXPECT_EQ(gf_PrintChar(turned.gc(), 'F'), 0x80000000u);
  EXPECT_EQ(gf_PrintChar(upright.gc(), 'F'), 0x80000000u);
  // Orientation 1 changes only where the pen goes next; the pixels are those of orientation 0,
  // zoom included.
  EXPECT_EQ(turned.pixels(), upright.pixels());
  EXPECT_EQ(turned.gc()->cp.px, 2);
  // 29 + 18 = 47 lies below the last row, 39. The pen is not held inside the canvas, and the
  // character itself still reports success.
  EXPECT_EQ(turned.gc()->cp.py, 29 + 18);  // down by PixHeight x zy
}

// 'F' is used because it has no symmetry: a mirrored glyph or a turn the wrong way would give a
// different picture.
TEST_F(GrText, OrientationsTwoAndThreeTurnTheGlyph) {
  EngineCanvas ccw(16, 16);
  Prepare(ccw.gc(), 8, 7, 1);  // buffer row 8
  gr_SetFontDirection(ccw.gc(), 2);
  // Orientation 2 is a quarter turn counter-clockwise. The glyph's bottom row lies in the pen's
  // column 8, and the two blank rows below the letter leave columns 7 and 8 empty.
  EXPECT_EQ(gf_PrintChar(ccw.gc(), 'F'), 0x80000000u);
  // Glyph rows stack to the left of the pen column, glyph x runs up from the pen row.
  EXPECT_EQ(Region(ccw, 0, 5, 16, 5), (std::vector<std::string>{
                                          "................",
                                          "..#.............",
                                          "..#.#...........",
                                          "..#####.........",
                                          "................",
                                      }));
  // Five pixels of stem, two more in the top arm and one more in the middle arm; a turn must
  // neither lose nor double any.
  EXPECT_EQ(ccw.countNot(0), 8);
  EXPECT_EQ(ccw.gc()->cp.px, 8);
  EXPECT_EQ(ccw.gc()->cp.py, 2);  // up by the advance

  EngineCanvas cw(16, 16);
  Prepare(cw.gc(), 8, 7, 1);
  gr_SetFontDirection(cw.gc(), 3);
  // A quarter turn clockwise: the same two blank rows now fill columns 8 and 9, and the letter
  // begins at column 10.
  EXPECT_EQ(gf_PrintChar(cw.gc(), 'F'), 0x80000000u);
  // Glyph rows stack to the right, glyph x runs down.
  EXPECT_EQ(Region(cw, 0, 7, 16, 5), (std::vector<std::string>{
                                         "................",
                                         "..........#####.",
                                         "............#.#.",
                                         "..............#.",
                                         "................",
                                     }));
  EXPECT_EQ(cw.countNot(0), 8);
  EXPECT_EQ(cw.gc()->cp.py, 14);  // down by the advance
}

TEST_F(GrText, NarrowAndWideAdvanceBytes) {
  EngineCanvas canvas(32, 16);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 0, 5, 0);
  // 'i' has an advance byte of 4 and 'W' one of 8, on a font whose cells are 6 wide. Printing
  // limits the advance to the cell, so the pen moves 4 + 6 = 10.
  EXPECT_EQ(gr_PrintString(gc, "iW"), 0x80000000u);
  EXPECT_EQ(gc->cp.px, 4 + 6);  // 'i' draws and steps 4; 'W' is cut to its 6-pixel cell
  EXPECT_EQ(canvas.pixel(3, 10), 0x0F0F);
  EXPECT_EQ(canvas.pixel(10, 10), 0);  // W's cell ends at column 9
  // Measuring adds the advance bytes themselves.
  EXPECT_EQ(gr_GetPStrLen(gc, "iW", 's'), 12);
}

TEST_F(GrText, MeasuringStrings) {
  EngineCanvas canvas(16, 16);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 0, 0, 0);
  // A counted string carries its length in the first byte. The 'z' lies beyond the count of 3 and
  // must not be measured, so the result is 3 x 6 = 18.
  const char counted[] = {3, 'a', 'b', 'c', 'z', 0};
  EXPECT_EQ(gf_GetPStrLen(gc, m_font.font(), counted, 'l'), 18);
  EXPECT_EQ(gf_GetPStrLen(gc, m_font.font(), counted, 'L'), 18);
  EXPECT_EQ(gf_GetPStrLen(gc, m_font.font(), "abc", 'S'), 18);
  // The last argument selects the kind of string: 's' ends at a zero byte, 'l' is counted, and
  // either case is accepted. An unknown letter gives -1, which differs from the 0 of an empty
  // string.
  EXPECT_EQ(gf_GetPStrLen(gc, m_font.font(), "abc", 'x'), -1);
  EXPECT_EQ(gf_GetPStrLen(gc, m_font.font(), "", 's'), 0);
  const char emptyCounted[] = {0, 'a', 0};
  EXPECT_EQ(gf_GetPStrLen(gc, m_font.font(), emptyCounted, 'l'), 0);
  gr_SetFontZoom(gc, 3, 2);
  // The horizontal zoom multiplies the whole length: 18 x 3 = 54.
  EXPECT_EQ(gr_GetPStrLen(gc, "abc", 's'), 54);

  PIXELDIM dim{-1, -1};
  EXPECT_EQ(gr_StringPixelDim(gc, "12W", &dim), 0x80000000u);
  EXPECT_EQ(dim.pw, 3 * (6 + 6 + 8));
  EXPECT_EQ(dim.ph, 2 * 9);

  // Odd starting values show that a refused call writes neither field. Only upright text printed
  // along direction 0 is measured here, since a turned string would not fill a simple width by
  // height box.
  PIXELDIM untouched{-5, -7};
  gr_SetFontDirection(gc, 2);
  EXPECT_EQ(gr_StringPixelDim(gc, "12", &untouched), 0x41Du);
  EXPECT_EQ(untouched.pw, -5);
  EXPECT_EQ(untouched.ph, -7);
  // The orientation goes back to 0 first, so that the next refusal comes from the printing
  // direction alone.
  gr_SetFontDirection(gc, 0);
  gr_SetPrintingDirection(gc, 45);
  EXPECT_EQ(gr_StringPixelDim(gc, "12", &untouched), 0x41Du);
  EXPECT_EQ(untouched.pw, -5);
}

TEST_F(GrText, ClippedPixelsAreLeftOutAndReported) {
  EngineCanvas canvas(16, 16);
  GR_CONTEXT* gc = canvas.gc();
  Prepare(gc, 2, 3, 1);
  gr_SetClipArea(gc, 0, 0, 4, 16);  // columns 0-3: the stem of '1' (column 4) is outside
  EXPECT_EQ(gr_PrintString(gc, "1"), 0x10000401u);
  // With the cell starting at column 2, the flag and the foot of '1' each have one pixel in column
  // 3; the rest of the glyph lies in columns 4 and 5.
  EXPECT_EQ(canvas.countNot(0), 2);  // the two ink pixels in column 3
  EXPECT_EQ(canvas.pixel(3, 6), 0xFFFF);
  EXPECT_EQ(canvas.pixel(3, 10), 0xFFFF);
  EXPECT_EQ(gc->cp.px, 8);  // the pen advances all the same

  EngineCanvas inside(16, 16);
  Prepare(inside.gc(), 2, 3, 1);
  // Columns 2 to 7 and rows 4 to 12. The paper pixels along the border count too, so a limit taken
  // as one past the end would already give a warning here.
  gr_SetClipArea(inside.gc(), 2, 3, 6, 9);  // exactly the cell
  EXPECT_EQ(gr_PrintString(inside.gc(), "1"), 0x80000000u);
  gr_SetFontZoom(inside.gc(), 2, 1);
  EXPECT_EQ(gr_PrintString(inside.gc(), "1"), 0x10000401u);  // the zoomed one starts past the clip
}

TEST_F(GrText, BadFontsZoomsAndOrientationsAreRefused) {
  EngineCanvas canvas(16, 16, 0x2222);
  GR_CONTEXT* gc = canvas.gc();
  gr_SetAbsPenPos(gc, 2, 3);
  // No font selected (gr_InitGC leaves none).
  EXPECT_EQ(gr_PrintString(gc, "12"), GR_ERR_NO_FONT);
  EXPECT_EQ(gf_PrintChar(gc, '1'), GR_ERR_NO_FONT);
  EXPECT_EQ(gf_PrintFastChar(gc, '1'), GR_ERR_NO_FONT);
  PIXELDIM dim{0, 0};
  EXPECT_EQ(gr_StringPixelDim(gc, "1", &dim), GR_ERR_NO_FONT);
  // The length functions return a number rather than a status, so they report a missing font as
  // -1.
  EXPECT_EQ(gr_GetPStrLen(gc, "1", 's'), -1);
  EXPECT_EQ(gf_GetPStrLen(gc, nullptr, "1", 's'), -1);
  // A descriptor without a table.
  FONT empty = *m_font.font();
  empty.TablePtr = nullptr;
  gr_AddFont(&empty, kTestSlot + 1);
  gr_SetFontType(gc, kTestSlot + 1);
  EXPECT_EQ(gr_PrintString(gc, "1"), GR_ERR_NO_FONT);

  // The working font is selected again, so from here on a refusal comes from the setting under
  // test and not from the font.
  Prepare(gc, 2, 3, 0);
  gr_SetFontZoom(gc, 0, 1);
  EXPECT_EQ(gr_PrintString(gc, "1"), GR_ERR_ZOOM);
  EXPECT_EQ(gf_PrintChar(gc, '1'), GR_ERR_ZOOM);
  EXPECT_EQ(gr_GetPStrLen(gc, "1", 's'), -1);
  gr_SetFontZoom(gc, 1, 0);
  EXPECT_EQ(gr_PrintString(gc, "1"), GR_ERR_ZOOM);
  // Each bad value is put right before the next one is tried; otherwise the earlier check could
  // answer in place of the one being tested.
  gr_SetFontZoom(gc, 1, 1);
  gr_SetFontDirection(gc, 4);
  EXPECT_EQ(gr_PrintString(gc, "1"), GR_ERR_ORIENTATION);
  EXPECT_EQ(gf_PrintChar(gc, '1'), GR_ERR_ORIENTATION);
  gr_SetFontDirection(gc, 0);
  gr_SetColorPalette(nullptr);  // the background needs palette colour 0
  EXPECT_EQ(gr_PrintString(gc, "1"), GR_ERR_PALETTE_INDEX);
  gr_SetTranspAttr(gc, 1, 15);
  EXPECT_EQ(gr_PrintString(gc, "1"), 0x80000000u);  // ink only: no palette needed
  // Nine changed pixels in total: the refused calls left no paper and no part of a glyph behind.
  EXPECT_EQ(canvas.countNot(0x2222), 9);
  for (ERRORCODE e : {GR_ERR_NO_FONT, GR_ERR_NO_BITMAP, GR_ERR_ZOOM, GR_ERR_ORIENTATION}) EXPECT_LT(e, 0x10000000u);
}

// Adds a table of two small bitmaps to the palette and font of GrText. Its Prepare hides the one
// for text, which has other parameters.
class GrBitmap : public GrText {
 protected:
  void SetUp() override {
    // The base set-up has to run because bitmap pixels are palette indices and need the palette it
    // installs.
    GrText::SetUp();
    // Two bitmaps of 3 x 2 pixels. Three pixels of four bits take 12 bits, padded to 2 bytes a
    // row, which makes 4 bytes a bitmap.
    m_table = TEST_EngineBitmapTable({{"12f", "3f4"}, {"567", "89a"}}, 2);
  }
  // A canvas of 8 x 6 with the test table in kBitmapSlot and the pen at column 5, row 3.
  void Prepare(EngineCanvas* canvas, PRINTDIR dir, SINT transparent) {
    GR_CONTEXT* gc = canvas->gc();
    ASSERT_EQ(gr_InitBitmap(gc, m_table.data(), kBitmapSlot, PIXELDIM{3, 2}, 4), 0x80000000u);
    gr_SetBitmapDirection(gc, dir);
    gr_SetTranspAttr(gc, transparent, 15);
    gr_SetAbsPenPos(gc, 5, 2);  // buffer row 3
  }
  // BitmapInfo points into this vector, so it must not be resized or replaced once Prepare has
  // installed it.
  std::vector<UCHAR> m_table;
};

TEST_F(GrBitmap, TableRowsAreStoredBottomFirstWithTheEvenPixelHigh) {
  // The picture "12f" over "3f4" is stored from its lower row: 3f4 gives 3F 40, then 12f gives 12
  // F0. The low half of each second byte is padding, and the second bitmap starts at byte 4.
  EXPECT_EQ(m_table, (std::vector<UCHAR>{0x3F, 0x40, 0x12, 0xF0, 0x89, 0xA0, 0x56, 0x70}));
}

// The first stored pixel, '3', stays at the pen in all four cases and the bitmap turns around it:
// 1 is a quarter turn clockwise, 2 a half turn, 3 a quarter turn counter-clockwise. The numbers do
// not mean the same as for fonts, where 1 is upright, 2 counter-clockwise and 3 clockwise.
TEST_F(GrBitmap, FourOrientations) {
  struct Case {
    PRINTDIR dir;
    std::vector<std::string> art;
  };
  const Case cases[] = {
      {0, {"........", "........", ".....12f", ".....3f4", "........", "........"}},
      {1, {"........", "........", "........", ".....31.", ".....f2.", ".....4f."}},
      // The first stored row at the pen row, the next below; pixels run left.
      {2, {"........", "........", "........", "...4f3..", "...f21..", "........"}},
      {3, {"........", "....f4..", "....2f..", "....13..", "........", "........"}},
  };
  for (const Case& c : cases) {
    EngineCanvas canvas(8, 6);
    Prepare(&canvas, c.dir, 0);
    // The pixels are painted in palette colours, but the context's own colour has to be the same
    // after the call, or the next line or text would come out in the bitmap's last colour.
    const GL_COLOUR colour = canvas.gc()->colour;
    EXPECT_EQ(gr_PrintBitmapWithType(canvas.gc(), kBitmapSlot, 0), 0x80000000u) << int(c.dir);
    EXPECT_TRUE(TEST_EngineArt(canvas, c.art, TEST_EnginePaletteLegend())) << "orientation " << int(c.dir);
    EXPECT_EQ(canvas.gc()->cp.px, 5);  // bitmaps never move the pen
    EXPECT_EQ(canvas.gc()->cp.py, 3);
    EXPECT_EQ(canvas.gc()->colour, colour);
  }
}

TEST_F(GrBitmap, TransparentColourLeavesTheBackground) {
  EngineCanvas canvas(8, 6);
  Prepare(&canvas, 2, 1);
  EXPECT_EQ(gr_PrintBitmapWithType(canvas.gc(), kBitmapSlot, 0), 0x80000000u);
  // The transparent value 15 is the 'f' of the picture, so those two places keep the canvas
  // colour.
  EXPECT_TRUE(TEST_EngineArt(canvas, {"........", "........", "........", "...4.3..", "....21..", "........"},
                             TEST_EnginePaletteLegend()));
  EngineCanvas fast(8, 6);
  Prepare(&fast, 0, 1);
  EXPECT_EQ(gr_PrintBitmapWithType(fast.gc(), kBitmapSlot, 1), 0x80000000u);  // no 15 in bitmap 1
  EXPECT_TRUE(TEST_EngineArt(fast, {"........", "........", ".....567", ".....89a", "........", "........"},
                             TEST_EnginePaletteLegend()));
  EXPECT_EQ(fast.gc()->bmpattrib.index, 1);
  // Printing selects the bitmap as well: index 1 sets the pointer 1 x 4 bytes into the table.
  EXPECT_EQ(fast.gc()->bmpattrib.ptr, m_table.data() + 4);
}

TEST_F(GrBitmap, ZoomCopiesEachPixel) {
  EngineCanvas canvas(8, 6);
  Prepare(&canvas, 0, 1);
  gr_SetBitmapZoom(canvas.gc(), 2, 1);
  // Three pixels doubled take six columns, which would not fit from column 5 of an 8-pixel canvas;
  // from column 1 they end at column 6.
  gr_SetAbsPenPos(canvas.gc(), 1, 2);
  EXPECT_EQ(gr_PrintBitmapWithType(canvas.gc(), kBitmapSlot, 0), 0x80000000u);
  EXPECT_TRUE(TEST_EngineArt(canvas, {"........", "........", ".1122...", ".33..44.", "........", "........"},
                             TEST_EnginePaletteLegend()));
  gr_SetAbsPenPos(canvas.gc(), 6, 2);
  // Columns 6 to 11 are needed and only 6 and 7 exist. The part outside is left out and the call
  // returns the clip warning.
  EXPECT_EQ(gr_PrintBitmapWithType(canvas.gc(), kBitmapSlot, 0), 0x10000401u);  // runs off the right edge
}

TEST_F(GrBitmap, TwentyOneSquareBitmapsOfTwoHundredThirtyOneBytes) {
  // Indexed as bitmap, row from the top, column. The marked corners sit in the first and last
  // stored rows, so a wrong row length or bitmap offset would move or lose them.
  std::vector<std::vector<std::string>> art(3, std::vector<std::string>(21, std::string(21, '0')));
  art[2][20][0] = '7';   // bottom-left pixel of bitmap 2
  art[2][0][20] = '9';   // top-right pixel of bitmap 2
  art[1][20][0] = 'c';   // bitmap 1 differs
  const std::vector<UCHAR> table = TEST_EngineBitmapTable(art, 11);
  ASSERT_EQ(table.size(), 3u * 231u);
  EngineCanvas canvas(32, 32);
  GR_CONTEXT* gc = canvas.gc();
  ASSERT_EQ(gr_InitBitmap(gc, table.data(), kBitmapSlot, PIXELDIM{21, 21}, 231), 0x80000000u);
  EXPECT_EQ(BitmapInfo[kBitmapSlot].rowbytes, 11u);
  gr_SetAbsPenPos(gc, 4, 4);  // buffer row 27
  // Here 0 is the transparent value, so the zeros that fill the bitmap paint nothing and only the
  // two marks remain to be counted.
  gr_SetTranspAttr(gc, 1, 0);
  EXPECT_EQ(gr_PrintBitmapWithType(gc, kBitmapSlot, 2), 0x80000000u);
  EXPECT_EQ(gc->bmpattrib.ptr, table.data() + 462);
  EXPECT_EQ(canvas.pixel(4, 27), TEST_EnginePalette()[7]);
  // The top-right corner lies 20 columns right of the pen and 20 rows above it: 4 + 20 = 24 and 27
  // - 20 = 7.
  EXPECT_EQ(canvas.pixel(24, 7), TEST_EnginePalette()[9]);
  EXPECT_EQ(canvas.countNot(0), 2);
}

TEST_F(GrBitmap, MissingTablesZoomsAndOrientationsAreRefused) {
  EngineCanvas canvas(8, 6);
  GR_CONTEXT* gc = canvas.gc();
  // The entries are written straight into the table, so the checks under test are those made when
  // printing, not those made at installation.
  BitmapInfo[kBitmapSlot + 1] = BITMAPTABLE{nullptr, 3, 2, 4, 2};
  EXPECT_EQ(gr_PrintBitmapWithType(gc, kBitmapSlot + 1, 0), GR_ERR_NO_BITMAP);
  EXPECT_EQ(gr_PrintBitmapWithType(gc, 100, 0), GR_ERR_BITMAP_SLOT);
  // Five pixels of four bits need 3 bytes, but the entry gives 2 bytes a row; printing it would
  // read into the next row.
  BitmapInfo[kBitmapSlot + 1] = BITMAPTABLE{m_table.data(), 5, 2, 4, 2};  // rows too short for 5 pixels
  EXPECT_EQ(gr_PrintBitmapWithType(gc, kBitmapSlot + 1, 0), GR_ERR_NO_BITMAP);
  // A valid table is selected from here on, so the remaining refusals come from the zoom, the
  // orientation and the palette in turn.
  Prepare(&canvas, 0, 0);
  gr_SetBitmapZoom(gc, 0, 1);
  EXPECT_EQ(gr_PrintBitmapWithType(gc, kBitmapSlot, 0), GR_ERR_ZOOM);
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetBitmapDirection(gc, 4);
  EXPECT_EQ(gr_PrintBitmapWithType(gc, kBitmapSlot, 0), GR_ERR_ORIENTATION);
  gr_SetBitmapDirection(gc, 0);
  // Unlike text with a direct ink colour, a bitmap cannot do without the palette, since its pixels
  // are indices into it.
  gr_SetColorPalette(nullptr);
  EXPECT_EQ(gr_PrintBitmapWithType(gc, kBitmapSlot, 0), GR_ERR_PALETTE_INDEX);
  // The checks come before any drawing, so not one of the refused calls has changed a pixel.
  EXPECT_EQ(canvas.countNot(0), 0);
}

}  // namespace
