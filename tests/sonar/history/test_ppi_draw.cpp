// The 360 sweep display on a full-screen test bitmap: the retracted pane, the maps (inner and
// outer radius, sectors against atan2, rebuilds only on a change, rows never left), painting by
// sweeping setting, alpha classes, rings and the frame request.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "support/ppi_doubles.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

// Builds the identifier with the first character in the lowest byte. Going through U8 avoids sign
// extension, and four readable characters are required.
FOURCHARID Id(const char* p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

// All bits set means each colour channel is at its maximum, so dimming changes all three, and the
// value differs from the 0x100 to 0x1FF of the test colour table.
constexpr COLOR ECHO = 0xFFFF;

// The bitmap draws into the vector of the same object, so a Surface must outlive the drawing and
// should be passed by address, not copied.
struct Surface {
  // Written with an explicit vector because braces with 307200 and 0 would make a list of two
  // elements instead of 307200 zeros.
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2, 0);
  BITMAP bmp{};
  Surface() { TEST_vBitmapOver(&bmp, &store, 1024, 600); }
  // Undoes the packing: the top row comes first in memory and the even pixel is the low half. So
  // (0, 599) is the low half of store[0] and (1, 599) its high half.
  COLOR At(S32 x, S32 y) const {
    const size_t i = static_cast<size_t>(599 - y) * 1024 + static_cast<size_t>(x);
    return static_cast<COLOR>(i % 2 == 0 ? store[i / 2] & 0xFFFF : store[i / 2] >> 16);
  }
};

// The sector a map entry points into, and the sample.
S32 SectorOf(const COLOR* p) { return static_cast<S32>((p - &s_aPPIColorData[0][0]) / PPI_ROW_SAMPLES); }
// With SectorOf this turns a pointer back into row and column, relying on the colour rows lying
// one after another in memory. The pointer must not be null, so callers test it first.
S32 SampleOf(const COLOR* p) { return static_cast<S32>((p - &s_aPPIColorData[0][0]) % PPI_ROW_SAMPLES); }

// Some tests draw whole frames and others build the maps and classes directly. The latter need the
// descriptor filled first, as BuildFull does.
class PpiDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetPPIPing();
    T_N_HISTORY_vResetPPIDraw();
    TEST_vResetPPIRecord();
    SONAR_vSetSeams(&TEST_PPISeams());
    TEST_vIdentitySweepTable();
    s_sBeamInfo[2].s8Gain = 0;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
    for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x100 + k);
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
    // With the same colour in all rows, what a pixel shows after painting depends on its class
    // alone and not on sonar data.
    for (auto& row : s_aPPIColorData)
      for (COLOR& c : row) c = ECHO;
    U("PPIZ", 0);
    S("YMHL", 0);
    B("SRNG", TRUE);
    B("SMSB", TRUE);
  }
  void TearDown() override { SONAR_vSetSeams(nullptr); }
  static void U(const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Id(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void S(const char* id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(Id(id), v, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static void B(const char* id, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(Id(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The top edge can be varied to get a pane of another height, which changes the disc's width and
  // sample count.
  static WINDOW_SPECIFICATION Full(S32 top = 599) {
    WINDOW_SPECIFICATION w{};
    w.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
    w.drawWindowType = SPLIT_FULL_WINDOW;
    w.drawWindow = {0, top, 1023, 0};
    return w;
  }
  static TEST_PPI_RECORD& R() { return TEST_PPIRecord(); }
  // The descriptor comes first because the maps take centre and radius from it: (511, 300), with
  // radii 2 to 291.
  static void BuildFull() {
    WINDOW_SPECIFICATION w = Full();
    vInitPPIDisplayDescriptor(&w);
    T_N_HISTORY_vBuildPPIMaps(w.drawWindow);
  }
};

TEST_F(PpiDraw, RetractedPaneShowsTheBackgroundAndAsksForTheNextFrame) {
  Surface s;
  WINDOW_SPECIFICATION w = Full();
  // An odd clip value serves two checks: column 0 must still be painted although it lies left of
  // the clip, and the 5 must be back afterwards.
  s.bmp.s32ClipLeft = 5;
  T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);
  for (S32 y : {0, 300, 599})
    for (S32 x : {0, 511, 600, 1023}) EXPECT_EQ(s.At(x, y), gCOLOR_pcolColorTable[32]) << x << "," << y;
  EXPECT_EQ(R().count("sema " + std::to_string(SEMA_VIEW_UPDATE)), 1);
  EXPECT_EQ(s.bmp.s32ClipLeft, 5);  // the clip is given back
  // The retracted pane is filled without the maps, so none may have been built.
  EXPECT_EQ(T_N_HISTORY_u32PPIMapBuilds(), 0u);
}

// Both radii are inclusive: (2, 0) and (291, 0) are drawn, while (1, 1) at radius 1.4 and (292, 0)
// are not. The colour map and the class map must have their null entries in the same places, since
// painting uses them as a pair.
TEST_F(PpiDraw, TheRingRunsFromTheInnerToTheOuterRadius) {
  BuildFull();
  struct Case {
    S32 dx, dy;
    bool drawn;
  };
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 0, true},     {0, -2, true},
                        {291, 0, true}, {292, 0, false}, {-291, 0, true}, {0, -292, false}};
  for (const Case& c : cases) {
    // The maps count rows from the bottom, so y is not flipped here as it is when reading the
    // bitmap.
    const size_t i = static_cast<size_t>(300 + c.dy) * 1024 + static_cast<size_t>(511 + c.dx);
    EXPECT_EQ(s_paBitmapColor[i] != nullptr, c.drawn) << c.dx << "," << c.dy;
    EXPECT_EQ(s_pu8BitmapAlphaBlending[i] != nullptr, c.drawn) << c.dx << "," << c.dy;
  }
  EXPECT_NE(s_paBitmapColor[static_cast<size_t>(300 + 206) * 1024 + 511 + 205], nullptr);  // r 290.6
  EXPECT_EQ(s_paBitmapColor[static_cast<size_t>(300 + 207) * 1024 + 511 + 207], nullptr);  // r 292.7
}

TEST_F(PpiDraw, MapSectorsAgreeWithAtan2) {
  BuildFull();
  int pixels = 0, off = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 1024; x++) {
      const COLOR* p = s_paBitmapColor[static_cast<size_t>(y) * 1024 + x];
      if (p == nullptr) continue;
      pixels++;
      // The arguments are swapped, x before y, so that 0 points up and angles grow clockwise; a
      // point straight right is step 400.
      const double a = std::atan2(static_cast<double>(x - 511), static_cast<double>(y - 300));
      // Negative angles are moved up by a full turn before the division. The wrap catches a
      // quotient that rounds up to 1600.
      const S32 want = PPI_s32Wrap(static_cast<S64>(std::floor((a < 0 ? a + 2 * M_PI : a) / (2 * M_PI / 1600))));
      // The wrapped difference makes one step back read as 1599, also between sectors 0 and 1599.
      const S32 got = SectorOf(p), diff = PPI_s32Wrap(got - want);
      ASSERT_TRUE(diff == 0 || diff == 1 || diff == 1599) << x << "," << y << " got " << got << " want " << want;
      off += diff != 0;
      // The class map points at the sector's entry instead of holding a copy, so a new class takes
      // effect without rebuilding the maps.
      EXPECT_EQ(s_pu8BitmapAlphaBlending[static_cast<size_t>(y) * 1024 + x], &s_u8PPIAlphaBlending[got]);
    }
  EXPECT_GT(pixels, 260000);  // about pi x 291^2
  // A neighbouring sector is accepted for pixels close to a boundary, but for fewer than 2 percent
  // of them; a map turned by one step would pass the check above and fail here.
  EXPECT_LT(off, pixels / 50);
}

// The row walk of the rebuild gives every pixel exactly the sector of the per-pixel search and
// the sample floor(sqrt(dx^2 + dy^2)) (at most the last one used), inside the clip only: discs
// cut by the screen edges, a centre off the screen, a pane clip and a short row.
TEST_F(PpiDraw, MapsHoldTheSectorAndRadiusOfEveryPixel) {
  // In the row {100, 50, 40, 20} the radius reaches 42 but only 20 samples are used, so pixels
  // from radius 19 outwards must all point at sample 19. The clip {-10, 700, 2000, -5} is larger
  // than the screen and must not lead to writes outside the maps.
  struct Case {
    S32 cx, cy;
    U16 width, samples;
    WINDOW_LOCATION clip;
  } cases[] = {{511, 300, 289, 300, {0, 599, 1023, 0}},  {767, 300, 718, 729, {0, 599, 1023, 0}},
               {-200, 650, 1077, 1088, {0, 599, 1023, 0}}, {511, 300, 289, 300, {600, 450, 1023, 100}},
               {100, 50, 40, 20, {0, 599, 1023, 0}},      {511, 78, 500, 511, {-10, 700, 2000, -5}},
               // The centre beside the clip, left or right, near the diagonal or far past it.
               {1300, 300, 1077, 1088, {0, 599, 1023, 0}}, {511, 300, 289, 300, {0, 599, 400, 0}},
               {-500, 300, 1077, 1088, {0, 599, 1023, 0}}, {400, 20, 600, 611, {0, 599, 100, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy) + " w " + std::to_string(c.width));
    // The descriptor is written directly, because the normal placement would not give centres such
    // as (-200, 650).
    s_PPIDisplayDescriptor.CenterX = c.cx;
    s_PPIDisplayDescriptor.CenterY = c.cy;
    s_PPIDisplayDescriptor.u32CenterRadius = 2;
    s_PPIDisplayDescriptor.u32Width = c.width;
    s_PPIDisplayDescriptor.u32MaxSamples = c.samples;
    T_N_HISTORY_vBuildPPIMaps(c.clip);
    const S64 outer = 2 + c.width;
    int wrong = 0, drawn = 0;
    // The limit is tested between rows, so one bad row may still report more than five pixels
    // before the walk ends.
    for (S32 y = 0; y < 600 && wrong < 5; y++)
      for (S32 x = 0; x < 1024; x++) {
        const S64 dx = x - c.cx, dy = y - c.cy, r2 = dx * dx + dy * dy;
        const bool inClip = x >= c.clip.s32ClipLeft && x <= c.clip.s32ClipRight && y >= c.clip.s32ClipBottom &&
                            y <= c.clip.s32ClipTop;
        // Squares are compared, which avoids rounding at the rim: 4 is the inner radius of 2
        // squared, and both limits belong to the ring.
        const bool want = inClip && r2 >= 4 && r2 <= outer * outer;
        const size_t i = static_cast<size_t>(y) * 1024 + static_cast<size_t>(x);
        const COLOR* p = s_paBitmapColor[i];
        if (!want) {
          if (p != nullptr || s_pu8BitmapAlphaBlending[i] != nullptr) wrong++, ADD_FAILURE() << x << "," << y;
          continue;
        }
        drawn++;
        // The floating-point root is only a first guess. The two loops below correct it to the
        // largest r with r x r not above r2, so the expected sample is exact.
        S64 r = static_cast<S64>(std::sqrt(static_cast<double>(r2)));
        while (r * r > r2) r--;
        while ((r + 1) * (r + 1) <= r2) r++;
        const S32 sector = T_N_HISTORY_s32PPISectorOf(static_cast<S32>(dx), static_cast<S32>(dy));
        // The null test must come first, since the pointer arithmetic after it is meaningful only
        // for an entry that points into the colour rows.
        if (p == nullptr || SectorOf(p) != sector || SampleOf(p) != std::min<S64>(r, c.samples - 1) ||
            s_pu8BitmapAlphaBlending[i] != &s_u8PPIAlphaBlending[sector]) {
          wrong++;
          ADD_FAILURE() << x << "," << y << " sector " << (p ? SectorOf(p) : -1) << " want " << sector << " sample "
                        << (p ? SampleOf(p) : -1) << " want " << std::min<S64>(r, c.samples - 1);
        }
      }
    // Guards against a case whose disc misses the clip and would pass without checking anything.
    // Even the smallest disc, with radius 42, has about 5500 pixels.
    EXPECT_GT(drawn, 1000);
  }
}

TEST_F(PpiDraw, WideLayoutsNeverPointPastARow) {
  U("PPIZ", 6);
  for (U32 layout : {4u, 5u}) {
    // The reset restores the full layout, so the layout has to be set after it.
    T_N_HISTORY_vResetPPI();
    s_u32PPIViewOffset = layout;
    WINDOW_SPECIFICATION w = Full();
    vInitPPIDisplayDescriptor(&w);
    ASSERT_EQ(s_PPIDisplayDescriptor.u32Width, 1077u);
    T_N_HISTORY_vBuildPPIMaps(w.drawWindow);
    S32 maxSample = 0;
    for (const COLOR* p : s_paBitmapColor)
      if (p != nullptr) maxSample = std::max(maxSample, SampleOf(p));
    // The outer radius is 1077 + 2 = 1079, the largest sample a pixel can ask for. The lower bound
    // below makes sure the map was really filled far out and did not pass by being empty.
    EXPECT_LE(maxSample, 1079) << layout;
    EXPECT_GT(maxSample, 700) << layout;
  }
}

TEST_F(PpiDraw, MapsAreRebuiltOnlyWhenTheCentreOrWidthChange) {
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  Surface s;
  WINDOW_SPECIFICATION w = Full();
  T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);
  T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);
  EXPECT_EQ(T_N_HISTORY_u32PPIMapBuilds(), 1u);
  // A pan of one pixel moves the centre from 511 to 512, which is enough to make the maps stale.
  // The frame after it finds them current again.
  s_PPIDisplayDescriptor.s32CursorOffset = {1, 0};
  T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);
  EXPECT_EQ(T_N_HISTORY_u32PPIMapBuilds(), 2u);
  EXPECT_EQ(s_PPIDisplayDescriptor.CenterX, 512);
  T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);
  EXPECT_EQ(T_N_HISTORY_u32PPIMapBuilds(), 2u);
  // Four frames were drawn, and each asked for the next one whether or not it rebuilt the maps.
  EXPECT_EQ(R().count("sema " + std::to_string(SEMA_VIEW_UPDATE)), 4);
}

// A frame rebuilds the 1600 colour rows once at most: for a new sample count, a reset or the
// cursor's unlock, alone or together, and not at all when nothing asks for it.
TEST_F(PpiDraw, AFrameRebuildsTheColourRowsOnceAtMost) {
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  Surface s;
  // The shorter pane gives the disc another sample count, which is how a case asks for a rebuild
  // by resizing.
  const WINDOW_SPECIFICATION full = Full(), lower = Full(400);
  struct Case {
    const char* name;
    bool bReset, bLocked, bResize;
    U32 recalculations;
  } const cases[] = {
      {"nothing asked", false, false, false, 0}, {"reset", true, false, false, 1},
      {"unlock", false, true, false, 1},         {"new sample count", false, false, true, 1},
      {"reset and resize", true, false, true, 1}, {"unlock and resize", false, true, true, 1},
  };
  for (const Case& c : cases) {
    WINDOW_SPECIFICATION w = full;
    // This frame uses up whatever the previous case left, including its other pane size, so that
    // the count taken below starts from a settled display.
    T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);  // the sample count of the full pane settled
    s_bPPIDisplayReset = c.bReset ? TRUE : FALSE;
    s_bMSSDataLocked = c.bLocked ? TRUE : FALSE;
    // The counter runs on through the whole test, so only the difference is compared.
    const U32 before = T_N_HISTORY_u32PPIRecalculations();
    WINDOW_SPECIFICATION next = c.bResize ? lower : full;
    T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &next);
    EXPECT_EQ(T_N_HISTORY_u32PPIRecalculations() - before, c.recalculations) << c.name;
    EXPECT_FALSE(s_bPPIDisplayReset) << c.name;
    EXPECT_FALSE(s_bMSSDataLocked) << c.name;
    // Same pane and no flags: a request that had not been cleared would show here as a second
    // rebuild.
    T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &next);
    EXPECT_EQ(T_N_HISTORY_u32PPIRecalculations() - before, c.recalculations) << c.name << ", the frame after";
  }
}

TEST_F(PpiDraw, OutsideSectorsAreDimmedOrBlankByTheSetting) {
  BuildFull();
  s_MSSObject.s32SweepStart = 400;
  s_MSSObject.s32SweepRange = 200;
  // Each channel is scaled on its own: 31 x 51 >> 8 = 6 for red and blue, 63 x 51 >> 8 = 12 for
  // green.
  const COLOR background = 0x1234, dim = static_cast<COLOR>(6 << 11 | 12 << 5 | 6);  // 0xFFFF x 51 >> 8
  struct Case {
    U32 setting;
    COLOR inside, outside;
  };
  // A colour found nowhere else in the test, so the quick sweep's outside can be told from dimmed
  // echo and from untouched background.
  SweepscanGrayScaleTable.acColor[0] = 0x0042;
  const Case cases[] = {{0, ECHO, ECHO}, {3, ECHO, dim}, {4, ECHO, background}, {2, ECHO, 0x0042}};
  for (const Case& c : cases) {
    Surface s;
    // Both pixels of a word get 0x1234, so a pixel that painting skips is recognised by keeping
    // it.
    std::fill(s.store.begin(), s.store.end(), 0x12341234u);
    s_MSSObject.SweepingSetting = c.setting;
    if (c.setting == 2) s_MSSObject.s32SweepStart = 400;  // start mod 800
    S32 e1 = 0, e2 = 0;
    // The classes must be set before painting, which looks up each pixel's sector class through
    // the map.
    T_N_HISTORY_vPPIAlphaClasses(&e1, &e2);
    T_N_HISTORY_vPaintPPIMaps(&s.bmp);
    // Sector 300 (inside 200-400) and sector 1000 (outside; for the quick sweep 1000 is inside
    // the opposite arc, so 1200 is used).
    const double in = 300 * 2 * M_PI / 1600, out = 1300 * 2 * M_PI / 1600;
    EXPECT_EQ(s.At(511 + static_cast<S32>(100 * std::sin(in)), 300 + static_cast<S32>(100 * std::cos(in))), c.inside)
        << c.setting;
    EXPECT_EQ(s.At(511 + static_cast<S32>(100 * std::sin(out)), 300 + static_cast<S32>(100 * std::cos(out))),
              c.outside)
        << c.setting;
    EXPECT_EQ(s.At(5, 5), background) << "outside the disc stays as it was";
    if (c.setting >= 3) {
      // The edges are the start and the first step inside the far end: 400 - 200 + 1 = 201.
      EXPECT_EQ(e1, 400);
      EXPECT_EQ(e2, 201);
    }
  }
}

TEST_F(PpiDraw, QuickSweepInsideAnIsolatedArea) {
  s_MSSObject.s32SweepStartSaved = 500;
  s_MSSObject.s32SweepRangeSaved = 300;  // isolated 201-499
  s_MSSObject.s32SweepDisplayStart = 450;
  s_MSSObject.s32SweepDisplayRange = 100;  // display 351-449
  struct Case {
    U32 setting;
    S32 sector;
    U8 cls;
  };
  // Class 0 is the displayed part, 351 to 449. With setting 5 the rest of the isolated area, such
  // as 300, gets class 1 and what lies outside it class 2; setting 6 gives both class 2.
  const Case cases[] = {{5, 400, 0}, {5, 300, 1}, {5, 100, 2}, {6, 400, 0}, {6, 300, 2}, {6, 100, 2}};
  for (const Case& c : cases) {
    s_MSSObject.SweepingSetting = c.setting;
    S32 e1 = 0, e2 = 0;
    T_N_HISTORY_vPPIAlphaClasses(&e1, &e2);
    EXPECT_EQ(s_u8PPIAlphaBlending[c.sector], c.cls) << c.setting << " " << c.sector;
    // The edges come from the saved, isolated sector (500 and 500 - 300 + 1 = 201), not from the
    // displayed one at 450.
    EXPECT_EQ(e1, 500);
    EXPECT_EQ(e2, 201);
  }
  // Starts from outside never index outside the turn.
  s_MSSObject.s32SweepStartSaved = -2000000000;
  // Start less range is -4000000000 here, beyond a signed 32-bit value, and the display pair
  // overflows the other way. The edges must still fall within 0 to 1599.
  s_MSSObject.s32SweepRangeSaved = 2000000000;
  s_MSSObject.s32SweepDisplayStart = 0x7FFFFFFF;
  s_MSSObject.s32SweepDisplayRange = -0x7FFFFFFF;
  S32 e1 = 0, e2 = 0;
  T_N_HISTORY_vPPIAlphaClasses(&e1, &e2);
  EXPECT_GE(e1, 0);
  EXPECT_LT(e2, 1600);
}

TEST_F(PpiDraw, RangeRingsAndOuterCircles) {
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  // The pod is deployed, so the first frame rebuilds the colour rows from the store and replaces
  // the fixture's echo. Between the rings the axis must then show this value.
  TEST_vStorePPIColumn(400, 0x41);  // the stored row straight right
  struct Case {
    S32 top;
    U32 width;
    std::vector<S32> rings;  // radii on the axis: diameter / 2
  };
  // Odd diameters are halved downwards: 149 gives 74 and 583 gives 291. With width 300 the centre
  // radius r is 2, so the first ring is (4 + 151) / 2 = 77. The width itself is half the pane
  // height less 11: 600 / 2 - 11 = 289 and 622 / 2 - 11 = 300.
  const Case cases[] = {
      {599, 289, {74, 147, 219, 292, 291}},  // diameters 149, 294, 438, 584, 583
      {621, 300, {77, 152, 227, 303, 302}},  // 2r + 151, + 301, + 451
  };
  const COLOR ring = gCOLOR_pcolColorTable[35];
  for (const Case& c : cases) {
    // Drops the maps and drawing state of the previous pane, so both cases start alike.
    T_N_HISTORY_vResetPPIDraw();
    Surface s;
    WINDOW_SPECIFICATION w = Full(c.top);
    T_N_HISTORY_vDrawPPIDisplay(&s.bmp, &w);
    ASSERT_EQ(s_PPIDisplayDescriptor.u32Width, c.width);
    const S32 cx = s_PPIDisplayDescriptor.CenterX, cy = s_PPIDisplayDescriptor.CenterY;
    for (S32 r : c.rings) EXPECT_EQ(s.At(cx + r, cy), ring) << "width " << c.width << " radius " << r;
    // 60 pixels out lies inside the first ring in both cases, at 74 and 77, so the stored data
    // shows and not a ring.
    EXPECT_EQ(s.At(cx + 60, cy), 0x41) << c.width;
    // Width plus 5 is just past the outermost circle, 294 against 292 and 305 against 303, where
    // only the pane's background may be seen.
    EXPECT_EQ(s.At(cx + static_cast<S32>(c.width) + 5, cy), gCOLOR_pcolColorTable[32]) << c.width;
  }
}

}  // namespace
