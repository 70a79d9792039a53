// Tests of the chart engine's graphic context: set-up, state setters, the process-wide
// tables and the rotation context.
#include "engine/gr/gr_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/engine_canvas.h"

namespace {

// A palette whose entry i is 0x1000 + i.
std::array<U16, GR_PALETTE_ENTRIES> MakePalette() {
  std::array<U16, GR_PALETTE_ENTRIES> a{};
  // The offset makes the index readable in any colour that comes back: 0x1003 is entry 3 and
  // 0x10FF is entry 255, the last one.
  for (int i = 0; i < GR_PALETTE_ENTRIES; ++i) a[i] = static_cast<U16>(0x1000 + i);
  return a;
}

// The context is filled with junk first, so a default that set-up fails to write shows up as a
// wrong value. Status codes used throughout: 0x80000000 is success, values from 0x10000000 such as
// 0x10000401 are warnings, and smaller ones are errors.
TEST(GrContext, InitOverFullScreenSetsEveryDefault) {
  // Two 16-bit pixels share one U32, so a row of 1024 pixels takes 512 words and the screen takes
  // 512 x 600 x 4 = 1228800 bytes.
  std::vector<U32> buffer(512 * 600, 0);
  GR_CONTEXT gc;
  std::memset(&gc, 0xA5, sizeof gc);  // whatever was there before
  EXPECT_EQ(gr_InitGC(&gc, PIXELDIM{1024, 600}, buffer.data()), 0x80000000u);
  EXPECT_EQ(gc.vsptr, buffer.data());
  EXPECT_EQ(gc.npix, 2);
  EXPECT_EQ(gc.scrdim.rowsize, 512);
  EXPECT_EQ(gc.scrdim.nrows, 600);
  EXPECT_EQ(gc.nbytes, 1228800u);
  EXPECT_EQ(gc.pixdim.pw, 1024);
  EXPECT_EQ(gc.pixdim.ph, 600);
  EXPECT_EQ(gc.cliporig.px, 0);
  EXPECT_EQ(gc.cliporig.py, 0);
  // The clip limit is inclusive: it names the last column and row that may be drawn, 1024 - 1 and
  // 600 - 1, not one past them.
  EXPECT_EQ(gc.cliplim.px, 1023);
  EXPECT_EQ(gc.cliplim.py, 599);
  EXPECT_EQ(gc.colour, 0xFFFFu);
  EXPECT_EQ(gc.mode, 0);
  EXPECT_EQ(gc.cp.px, 0);
  EXPECT_EQ(gc.cp.py, 0);
  EXPECT_EQ(gc.status, GC_VIRTUAL);
  EXPECT_EQ(gc.transpflag, 0);
  EXPECT_EQ(gc.PixelSize, 1);
  EXPECT_EQ(gc.DrTool, STD_PEN);
  EXPECT_EQ(gc.PrintDir, 0);
  EXPECT_EQ(gc.fntattrib.Ftyp, 0);
  EXPECT_EQ(gc.fntattrib.Fptr, nullptr);
  EXPECT_EQ(gc.fntattrib.zx, 1);
  EXPECT_EQ(gc.fntattrib.zy, 1);
  EXPECT_EQ(gc.ptrnattrib.status, 0);
  EXPECT_EQ(gc.ptrnattrib.ptr, nullptr);
  EXPECT_EQ(gc.bmpattrib.ptr, nullptr);
}

// Seven pixels need (7 + 1) / 2 = 4 words a row, and 4 words x 4 bytes x 3 rows gives the 48
// bytes.
TEST(GrContext, OddWidthRowsEndInAHalfUsedWord) {
  EngineCanvas canvas(7, 3);
  EXPECT_EQ(canvas.gc()->scrdim.rowsize, 4);
  EXPECT_EQ(canvas.gc()->nbytes, 48u);
}

TEST(GrContext, VideoModeOnlyMarksTheStatus) {
  EngineCanvas canvas(4, 4);
  EXPECT_EQ(gr_SetVideoGraphMode(canvas.gc()), 0x80000000u);
  EXPECT_EQ(canvas.gc()->status, GC_PHYSICAL);
  EXPECT_EQ(gr_ResetVideoGraphMode(canvas.gc()), 0x80000000u);
  EXPECT_EQ(canvas.gc()->status, GC_VIRTUAL);
}

// Callers count y from the bottom, while the context stores a buffer row counted from the top: row
// = height - 1 - y. So y = 0 becomes row 599, and gr_GetLogicPosition turns it back into 0.
TEST(GrContext, PenPositionsCountYUpwards) {
  std::vector<U32> buffer(512 * 600, 0);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{1024, 600}, buffer.data());
  EXPECT_EQ(gr_SetAbsPenPos(&gc, 0, 0), 0x80000000u);
  EXPECT_EQ(gc.cp.px, 0);
  EXPECT_EQ(gc.cp.py, 599);
  PIXELPOS logic{-1, -1};
  EXPECT_EQ(gr_GetLogicPosition(&gc, &logic), 0x80000000u);
  EXPECT_EQ(logic.px, 0);
  EXPECT_EQ(logic.py, 0);

  // A positive dy moves the pen up, which lowers the stored row: 599 - 5 = 594.
  EXPECT_EQ(gr_SetRelPenPos(&gc, 3, 5), 0x80000000u);
  EXPECT_EQ(gc.cp.px, 3);
  EXPECT_EQ(gc.cp.py, 594);

  // Outside the clip rectangle: the pen moves all the same.
  EXPECT_EQ(gr_SetAbsPenPos(&gc, -4, 700), 0x10000401u);
  // Row 599 - 700 = -101 is stored unclamped. That lets the next relative move start from the true
  // position: -101 + 200 = row 99, inside the screen again, so the warning goes away.
  EXPECT_EQ(gc.cp.px, -4);
  EXPECT_EQ(gc.cp.py, -101);
  EXPECT_EQ(gr_SetRelPenPos(&gc, 10, -200), 0x80000000u);
  EXPECT_EQ(gc.cp.px, 6);
  EXPECT_EQ(gc.cp.py, 99);
}

// One call of gr_SetClipArea on a pw x ph canvas. x, y, w and h are the arguments, with y counted
// upwards; ox, orow, lx and lrow are the expected first and last column and row as stored, with
// rows counted downwards and both ends included.
struct ClipCase {
  SINT pw, ph;
  SINT x, y, w, h;
  SINT ox, orow, lx, lrow;
  ERRORCODE result;
};

TEST(GrContext, ClipAreaIsStoredInBufferRowsAndLimitedToTheBuffer) {
  const ClipCase cases[] = {
      {1024, 600, -10, 0, 100, 20, 0, 580, 89, 599, 0x10000401u},   // cut at the left
      {1024, 600, 100, 100, 50, 30, 100, 470, 149, 499, 0x80000000u},  // inside
      {1024, 600, 100, 100, 50, -30, 100, 499, 149, 530, 0x80000000u},  // a negative height reaches down
      {1024, 600, 1000, 590, 100, 100, 1000, 0, 1023, 9, 0x10000401u},  // cut at the right and the top
      {40, 10, 50, 0, 5, 1, 50, 9, 39, 9, 0x10000401u},               // beyond the right edge: empty
  };
  // The far edge is y + h - 1, and the larger y gives the smaller row. For y = 100, h = 30 the
  // edges are 100 and 129, so rows 470 to 499; for h = -30 they are 100 and 69, so rows 499 to
  // 530. In the last case the first column, 50, lies past the limit, 39: that is how an empty area
  // is represented.
  for (const ClipCase& c : cases) {
    // The word count is rounded up per row before it is multiplied by the height, because each row
    // starts on a fresh word.
    std::vector<U32> buffer(static_cast<std::size_t>((c.pw + 1) / 2 * c.ph), 0);
    GR_CONTEXT gc;
    gr_InitGC(&gc, PIXELDIM{c.pw, c.ph}, buffer.data());
    EXPECT_EQ(gr_SetClipArea(&gc, c.x, c.y, c.w, c.h), c.result) << c.x << "," << c.y;
    EXPECT_EQ(gc.cliporig.px, c.ox) << c.x << "," << c.y;
    EXPECT_EQ(gc.cliporig.py, c.orow) << c.x << "," << c.y;
    EXPECT_EQ(gc.cliplim.px, c.lx) << c.x << "," << c.y;
    EXPECT_EQ(gc.cliplim.py, c.lrow) << c.x << "," << c.y;
  }
}

// A set top bit marks the rest of the argument as a direct RGB565 colour; without it the argument
// is an index into the installed palette. The palette is process-wide, so the guard is constructed
// before the first change to it.
TEST(GrContext, ColoursAreDirectOrFromThePalette) {
  EngineTablesGuard guard;
  const auto palette = MakePalette();
  EngineCanvas canvas(4, 4);
  GR_CONTEXT* gc = canvas.gc();

  gl_pucPalette = nullptr;
  EXPECT_EQ(gr_SetColor(gc, 3), GR_ERR_PALETTE_INDEX);  // no palette installed
  // The refused call leaves the colour at white, the default from set-up.
  EXPECT_EQ(gc->colour, 0xFFFFu);

  EXPECT_EQ(gr_SetColorPalette(palette.data()), 0x80000000u);
  EXPECT_EQ(gl_pucPalette, palette.data());
  // The cast is needed because the parameter is signed and 0x8000F800 does not fit a positive
  // SINT. The top bit is dropped when the colour is stored, leaving 0xF800.
  EXPECT_EQ(gr_SetColor(gc, static_cast<SINT>(0x8000F800u)), 0x80000000u);
  EXPECT_EQ(gc->colour, 0xF800u);
  EXPECT_EQ(gr_GetColor(gc), 0xF800u);
  EXPECT_EQ(gr_SetColor(gc, 3), 0x80000000u);
  EXPECT_EQ(gc->colour, 0x1003u);
  EXPECT_EQ(gr_SetColor(gc, 255), 0x80000000u);
  EXPECT_EQ(gc->colour, 0x10FFu);
  // Beyond the 256 installed entries: an error, the colour unchanged.
  EXPECT_EQ(gr_SetColor(gc, 256), GR_ERR_PALETTE_INDEX);
  // Errors stay below the warning range, so a caller can tell a refusal from a call that was
  // carried out with a remark by comparing against 0x10000000.
  EXPECT_LT(GR_ERR_PALETTE_INDEX, 0x10000000u);
  EXPECT_EQ(gc->colour, 0x10FFu);
  // Success is reported, yet the caller's table keeps its value. The installed pointer refers to a
  // const array, so nothing may be written through it.
  EXPECT_EQ(gr_SetPaletteEntry(3, 0x1234), 0x80000000u);
  EXPECT_EQ(palette[3], 0x1003u);
  // A palette that is the tail of the colour table from entry 148 holds 108 entries.
  EXPECT_EQ(gr_SetColorPalette(palette.data() + 148, 108), 0x80000000u);
  // Index 107 of the tail is entry 148 + 107 = 255 of the whole table, hence 0x10FF.
  EXPECT_EQ(gr_SetColor(gc, 107), 0x80000000u);
  EXPECT_EQ(gc->colour, 0x10FFu);
  // Index 108 would read entry 256, one past the array. The pointer alone cannot reveal that, so
  // the count given at installation has to be right.
  EXPECT_EQ(gr_SetColor(gc, 108), GR_ERR_PALETTE_INDEX);
  EXPECT_EQ(gc->colour, 0x10FFu);
}

TEST(GrContext, XorAndTheBrushWarnButAreStored) {
  EngineCanvas canvas(4, 4);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gr_SetGMode(gc, 24), 0x80000000u);  // the pen is the tool: no warning
  // The brush is chosen while mode 24 is still set, so here the tool call warns with 0x405.
  // Further down the brush is already in use when mode 24 is set, and the mode call warns with
  // 0x404.
  EXPECT_EQ(gr_SetDrawingTool(gc, BRUSH), 0x10000405u);
  EXPECT_EQ(gc->DrTool, BRUSH);
  EXPECT_EQ(gr_SetGMode(gc, 16), 0x80000000u);
  EXPECT_EQ(gr_SetGMode(gc, 24), 0x10000404u);
  EXPECT_EQ(gc->mode, 24);
  EXPECT_EQ(gr_SetDrawingTool(gc, STD_PEN), 0x80000000u);
  // There is no range check on the mode, so 99 is accepted and any later code that reads it has to
  // cope with unknown values.
  EXPECT_EQ(gr_SetGMode(gc, 99), 0x80000000u);  // stored as given
  EXPECT_EQ(gc->mode, 99);
}

TEST(GrContext, PixelSizeAndPrintingDirectionRefuseBadValues) {
  EngineCanvas canvas(4, 4);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gr_SetPixelSize(gc, 3), 0x80000000u);
  EXPECT_EQ(gr_SetPixelSize(gc, 0), 0x419u);
  EXPECT_EQ(gr_SetPixelSize(gc, -2), 0x419u);
  // Still the 3 from the first call: neither 0 nor -2 was stored. The size must be at least 1.
  EXPECT_EQ(gc->PixelSize, 3);
  EXPECT_EQ(gr_SetPrintingDirection(gc, 359), 0x80000000u);
  // Directions are whole degrees below 360, and 360 is refused rather than wrapped to 0, so the
  // 359 set before it survives.
  EXPECT_EQ(gr_SetPrintingDirection(gc, 360), 0x41Du);
  EXPECT_EQ(gc->PrintDir, 359);
  EXPECT_EQ(gr_SetTranspAttr(gc, 1, 15), 0x80000000u);
  EXPECT_EQ(gc->transpflag, 1);
  EXPECT_EQ(gc->bmpattrib.transpcolour, 15u);
}

// The font rack has slots 0 to 69. Adding or selecting outside that range is an error, but the
// measuring functions have no error code to return and answer 0 instead.
TEST(GrContext, FontSlotsAreCheckedAndEmptySlotsMeasureZero) {
  EngineTablesGuard guard;
  FONT font{};
  font.PixWidth = 9;
  font.PixHeight = 15;
  font.Descender = 3;
  EngineCanvas canvas(4, 4);
  GR_CONTEXT* gc = canvas.gc();

  EXPECT_EQ(gr_AddFont(&font, 70), 0x404u);
  EXPECT_EQ(gr_AddFont(&font, -1), 0x404u);
  EXPECT_EQ(gr_AddFont(&font, 69), 0x80000000u);
  // The rack holds the caller's pointer and not a copy, so a FONT has to live as long as something
  // may still print with its slot.
  EXPECT_EQ(FontsRack[69], &font);
  EXPECT_EQ(gr_SetFontType(gc, 69), 0x80000000u);
  EXPECT_EQ(gc->fntattrib.Ftyp, 69);
  EXPECT_EQ(gc->fntattrib.Fptr, &font);
  EXPECT_EQ(gr_SetFontType(gc, 70), 0x404u);
  EXPECT_EQ(gc->fntattrib.Ftyp, 69);

  EXPECT_EQ(gr_GetFontWidth(69), 9);
  EXPECT_EQ(gr_GetFontHeight(69), 15);
  EXPECT_EQ(gr_GetFontDescender(69), 3);
  // Slot 68 is emptied by hand so that the loop covers a valid slot without a font as well as
  // indices on both sides of the rack.
  FontsRack[68] = nullptr;
  for (FONTINDEX slot : {68, 70, -1, 1000}) {
    EXPECT_EQ(gr_GetFontWidth(slot), 0) << slot;
    EXPECT_EQ(gr_GetFontHeight(slot), 0) << slot;
    EXPECT_EQ(gr_GetFontDescender(slot), 0) << slot;
  }
  EXPECT_EQ(gr_SetFontZoom(gc, 2, 3), 0x80000000u);
  EXPECT_EQ(gc->fntattrib.zx, 2);
  EXPECT_EQ(gc->fntattrib.zy, 3);
  EXPECT_EQ(gr_SetFontDirection(gc, 2), 0x80000000u);
  EXPECT_EQ(gc->fntattrib.fntdir, 2);
}

TEST(GrContext, BitmapTablesAreInstalledAndSelected) {
  EngineTablesGuard guard;
  // Three bitmaps of 21 x 21 pixels at four bits each: 21 pixels take 10.5 bytes, rounded up to 11
  // a row, and 11 x 21 = 231 bytes a bitmap.
  static const UCHAR table[3 * 231] = {};
  EngineCanvas canvas(4, 4);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gr_InitBitmap(gc, table, 99, PIXELDIM{21, 21}, 231), 0x80000000u);
  EXPECT_EQ(BitmapInfo[99].ptr, table);
  EXPECT_EQ(BitmapInfo[99].pw, 21);
  EXPECT_EQ(BitmapInfo[99].ph, 21);
  EXPECT_EQ(BitmapInfo[99].size, 231u);
  EXPECT_EQ(BitmapInfo[99].rowbytes, 11u);
  EXPECT_EQ(gc->bmpattrib.type, 99);
  EXPECT_EQ(gc->bmpattrib.index, 0);
  EXPECT_EQ(gc->bmpattrib.ptr, table + 231);
  EXPECT_EQ(gc->bmpattrib.zx, 1);
  EXPECT_EQ(gc->bmpattrib.zy, 1);
  EXPECT_EQ(gc->bmpattrib.bmpdir, 0);

  // Slot 100 lies beyond the table: refused, nothing touched.
  const BITMAPTABLE before = BitmapInfo[99];
  // Slots run from 0 to 99. The last valid entry is compared byte for byte with the copy taken
  // before the call, and the context must still have slot 99 selected.
  EXPECT_EQ(gr_InitBitmap(gc, table, 100, PIXELDIM{8, 8}, 32), GR_ERR_BITMAP_SLOT);
  EXPECT_LT(GR_ERR_BITMAP_SLOT, 0x10000000u);
  EXPECT_EQ(std::memcmp(&before, &BitmapInfo[99], sizeof before), 0);
  EXPECT_EQ(gc->bmpattrib.type, 99);

  EXPECT_EQ(gr_SetBitmapZoom(gc, 2, 4), 0x80000000u);
  EXPECT_EQ(gc->bmpattrib.zx, 2);
  EXPECT_EQ(gc->bmpattrib.zy, 4);
  EXPECT_EQ(gr_SetBitmapDirection(gc, 3), 0x80000000u);
  EXPECT_EQ(gc->bmpattrib.bmpdir, 3);
}

TEST(GrContext, PatternTablesAreInstalledSelectedAndRestarted) {
  EngineTablesGuard guard;
  // Four patterns of 8 x 8 pixels at one bit each, so 8 bytes a pattern; index n starts at byte 8
  // x n.
  static const UCHAR table[4 * 8] = {0x0F};
  EngineCanvas canvas(4, 4);
  GR_CONTEXT* gc = canvas.gc();
  EXPECT_EQ(gr_InitPattern(table, 49, PIXELDIM{8, 8}, 8), 0x80000000u);
  EXPECT_EQ(PatternInfo[49].ptr, table);
  EXPECT_EQ(PatternInfo[49].size, 8u);
  EXPECT_EQ(gr_InitPattern(table, 50, PIXELDIM{8, 8}, 8), GR_ERR_PATTERN_SLOT);
  EXPECT_LT(GR_ERR_PATTERN_SLOT, 0x10000000u);

  EXPECT_EQ(gr_SetPatternType(gc, 49), 0x80000000u);
  EXPECT_EQ(gc->ptrnattrib.type, 49);
  EXPECT_EQ(gc->ptrnattrib.ptr, table);
  EXPECT_EQ(gr_SetPatternType(gc, 50), GR_ERR_PATTERN_SLOT);
  // The refused selection keeps slot 49, so the checks below still work on a valid table.
  EXPECT_EQ(gc->ptrnattrib.type, 49);

  // These are the running position within the pattern. Setting them by hand stands in for a line
  // drawn halfway through it, so that a restart can be seen.
  gc->ptrnattrib.curbyte = 3;
  gc->ptrnattrib.curbit = 5;
  gc->ptrnattrib.zxcounter = 1;
  gc->ptrnattrib.zx = 4;
  // Choosing an index restarts the pattern and also puts the zoom back to 1, so a zoom has to be
  // set after the index. Index 2 starts at byte 2 x 8 = 16.
  EXPECT_EQ(gr_SetPatternIndex(gc, 2), 0x80000000u);
  EXPECT_EQ(gc->ptrnattrib.index, 2);
  EXPECT_EQ(gc->ptrnattrib.ptr, table + 16);
  EXPECT_EQ(gc->ptrnattrib.curbyte, 0);
  EXPECT_EQ(gc->ptrnattrib.curbit, 0);
  EXPECT_EQ(gc->ptrnattrib.zxcounter, 0);
  EXPECT_EQ(gc->ptrnattrib.zx, 1);

  gc->ptrnattrib.curbyte = 3;
  gc->ptrnattrib.curbit = 5;
  gc->ptrnattrib.zxcounter = 1;
  // Only the repeat counter is cleared here, since a count begun under the old zoom means nothing
  // under the new one.
  EXPECT_EQ(gr_SetPatternZoom(gc, 3, 2), 0x80000000u);
  EXPECT_EQ(gc->ptrnattrib.zx, 3);
  EXPECT_EQ(gc->ptrnattrib.zy, 2);
  EXPECT_EQ(gc->ptrnattrib.zxcounter, 0);
  EXPECT_EQ(gc->ptrnattrib.curbyte, 3);  // zoom keeps the position
  EXPECT_EQ(gc->ptrnattrib.curbit, 5);
  // Switching the status restarts the pattern, so the byte and bit position set above go back to
  // 0.
  EXPECT_EQ(gr_SetPatternStatus(gc, 1), 0x80000000u);
  EXPECT_EQ(gc->ptrnattrib.status, 1);
  EXPECT_EQ(gc->ptrnattrib.curbyte, 0);
  EXPECT_EQ(gc->ptrnattrib.curbit, 0);
  gc->ptrnattrib.curbit = 6;
  EXPECT_EQ(gr_ResetPattern(gc), 0x80000000u);
  EXPECT_EQ(gc->ptrnattrib.curbit, 0);
}

// One angle and what it should be reduced to. Quadrant 0 is not an expected result; it marks the
// row for which only the range of AngleRad is checked.
struct AngleCase {
  double degrees;
  int quadrant;
  double normDegrees;  // AngleNorm in degrees
  double radDegrees;   // AngleRad in degrees
};

// The angle is first brought into (-180, 180], then split into the nearest quarter turn and a rest
// from -45 up to but not including 45. For example 300 becomes -60, which is quadrant 4 (centre
// -90) with a rest of 30; 45 belongs to quadrant 2 (centre 90) with a rest of -45.
TEST(GrRotation, AnglesAreNormalisedIntoQuadrants) {
  const AngleCase cases[] = {
      {540, 3, 0, 180}, {-180, 3, 0, 180}, {300, 4, 30, -60}, {45, 2, -45, 45},
      {-45, 1, -45, -45}, {0, 1, 0, 0},    {135, 3, -45, 135}, {-135, 4, -45, -135},
      {720, 1, 0, 0},   {-200, 3, -20, 160}, {90, 2, 0, 90},   {1e20, 0, 0, 0},
  };
  // This degrees-to-radians factor differs from pi / 180 in the twelfth decimal place. At 180
  // degrees that makes about 1.7e-10, more than the 1e-12 allowed below, so a more exact value
  // here would make the test fail.
  const double k = 0.017453292520882225;
  for (const AngleCase& c : cases) {
    // The context is deliberately left without a reset: the angle fields must depend on the
    // argument alone.
    GP_ROTCONTEXT r;
    EXPECT_EQ(gr_SetRotationAngle(&r, c.degrees), 0x80000000u);
    if (c.quadrant == 0) {
      // An angle so large that its fraction is lost still lands in (-180, 180].
      EXPECT_GT(r.AngleRad, -180.0 * k - 1e-12);
      EXPECT_LE(r.AngleRad, 180.0 * k + 1e-12);
      continue;
    }
    EXPECT_EQ(r.Quadrant, c.quadrant) << c.degrees;
    EXPECT_NEAR(r.AngleNorm, c.normDegrees * k, 1e-12) << c.degrees;
    EXPECT_NEAR(r.AngleRad, c.radDegrees * k, 1e-12) << c.degrees;
  }
}

TEST(GrRotation, SineAndCosineAreScaledBy1024AndTruncated) {
  // Sine and cosine belong to the whole angle, the two shears only to the rest within the
  // quadrant: shearX is -tan(rest / 2) and shearY is sin(rest). Truncation goes towards zero, so
  // cos(30) x 1024 = 886.8 gives 886 and -274.4 gives -274.
  struct {
    double degrees;
    SLONG sin, cos, shearX, shearY;
  } const cases[] = {
      {90, 1024, 0, 0, 0},        // quadrant 2, nothing left within it
      {30, 512, 886, -274, 512},  // -tan(15) x 1024 = -274.4; sin(30) x 1024 = 512
      {45, 724, 724, 424, -724},  // within quadrant 2 by -45: -tan(-22.5) x 1024 = 424.2
      {180, 0, -1024, 0, 0},
      {-30, -512, 886, 274, -512},
  };
  for (const auto& c : cases) {
    GP_ROTCONTEXT r;
    gr_SetRotationAngle(&r, c.degrees);
    EXPECT_EQ(r.IntSinAngle, c.sin) << c.degrees;
    EXPECT_EQ(r.IntCosAngle, c.cos) << c.degrees;
    EXPECT_EQ(r.IntShearX, c.shearX) << c.degrees;
    EXPECT_EQ(r.IntShearY, c.shearY) << c.degrees;
  }
}

// The turn is x' = x cos - y sin, y' = x sin + y cos, divided by 1024. At 90 degrees (10, 0) goes
// to (0, 10), and gr_PutStraightPoint applies the opposite turn to bring it back.
TEST(GrRotation, PointsTurnAndTurnBack) {
  GP_ROTCONTEXT r;
  gr_ResetRotationContext(&r);
  gr_SetRotationAngle(&r, 90);
  SINT x = 0, y = 0;
  EXPECT_EQ(gr_RotatePoint(&r, 10, 0, &x, &y), 0x80000000u);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(gr_PutStraightPoint(&r, 0, 10, &x, &y), 0x80000000u);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);
  // The centre of rotation is the caller's business: it is not added.
  gr_SetCenterOfRotation(&r, 100, 200);
  gr_RotatePoint(&r, 0, 7, &x, &y);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, 0);
}

TEST(GrRotation, ProductsRoundHalfAwayFromZero) {
  GP_ROTCONTEXT r;
  gr_ResetRotationContext(&r);
  struct {
    SLONG cos;
    SINT x;
    SINT expected;
  } const cases[] = {{1536, -1, -2}, {1536, 1, 2}, {511, 1, 0}, {512, 1, 1}, {512, -1, -1}, {513, -1, -1}};
  for (const auto& c : cases) {
    // The factors are written directly because 1536, which stands for 1.5, is no cosine that an
    // angle could produce. Then -1 x 1.5 = -1.5 must give -2, where adding a half and shifting
    // right would give -1; 511 / 1024 is just under a half and gives 0.
    r.IntCosAngle = c.cos;
    r.IntSinAngle = 0;
    // Both results start at 99, so a 0 proves that the function wrote them.
    SINT x = 99, y = 99;
    gr_RotatePoint(&r, c.x, 0, &x, &y);
    EXPECT_EQ(x, c.expected) << c.cos << " x " << c.x;
    EXPECT_EQ(y, 0);
  }
}

// Only an angle of exactly 0 clears the origin; 0.0001 leaves it alone. A caller that wants an
// origin together with angle 0 has to set the origin after the angle.
TEST(GrRotation, AngleZeroClearsTheDestinationOrigin) {
  GP_ROTCONTEXT r;
  gr_ResetRotationContext(&r);
  gr_SetRotationAreaDestOrg(&r, PIXELPOS{5, 6});
  gr_SetRotationAngle(&r, 0.0001);
  EXPECT_EQ(r.RotAreaDestOrg.px, 5);
  EXPECT_EQ(r.RotAreaDestOrg.py, 6);
  gr_SetRotationAngle(&r, 0);
  EXPECT_EQ(r.RotAreaDestOrg.px, 0);
  EXPECT_EQ(r.RotAreaDestOrg.py, 0);
}

TEST(GrRotation, StepAddsToTheCurrentAngle) {
  GP_ROTCONTEXT r;
  gr_ResetRotationContext(&r);
  gr_SetRotationAngle(&r, 80);
  EXPECT_EQ(gr_StepRotationAngle(&r, 20), 0x80000000u);
  EXPECT_EQ(r.Quadrant, 2);
  EXPECT_NEAR(r.AngleRad * 57.29577951, 100.0, 1e-6);
  // 100 + 100 = 200 passes the half turn and comes back as 200 - 360 = -160. The tolerance of 1e-6
  // allows for the short conversion factor.
  gr_StepRotationAngle(&r, 100);
  EXPECT_NEAR(r.AngleRad * 57.29577951, -160.0, 1e-6);
}

TEST(GrRotation, ResetClearsEveryWorkingField) {
  GP_ROTCONTEXT r;
  // Junk in all the bytes makes a field that the reset forgets differ from the expected value.
  std::memset(&r, 0x5A, sizeof r);
  EngineCanvas canvas(4, 4);
  EXPECT_EQ(gr_ResetRotationContext(&r), 0x80000000u);
  EXPECT_EQ(r.AngleRad, 0.0);
  EXPECT_EQ(r.Quadrant, 1);
  // 1024 stands for 1.0, so a context that has just been reset turns points by nothing.
  EXPECT_EQ(r.IntCosAngle, 1024);
  EXPECT_EQ(r.IntSinAngle, 0);
  for (SINT v : {r.CenterX, r.CenterY, r.CurrX, r.CurrY, r.PrevRotX, r.PrevRotY, r.x, r.y, r.xrot, r.yrot,
                 r.RotAreaSrcOrg.px, r.RotAreaSrcOrg.py, r.RotAreaDestOrg.px, r.RotAreaDestOrg.py, r.RotAreaDim.pw,
                 r.RotAreaDim.ph}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(r.pSrcGC, nullptr);
  gr_SetRotationAreaSource(&r, canvas.gc());
  EXPECT_EQ(r.pSrcGC, canvas.gc());
  gr_SetRotationAreaSrcOrg(&r, PIXELPOS{3, 4});
  EXPECT_EQ(r.RotAreaSrcOrg.px, 3);
  EXPECT_EQ(r.RotAreaSrcOrg.py, 4);
  gr_SetRotationAreaDim(&r, PIXELDIM{100, 50});
  // The area is stored as the last offset rather than the size, 100 - 1 and 50 - 1, so a loop over
  // it has to include the end value.
  EXPECT_EQ(r.RotAreaDim.pw, 99);
  EXPECT_EQ(r.RotAreaDim.ph, 49);
}

}  // namespace
