// The depth overlay: palettes and the colour table, opacity, window placement and when it
// moves, full and incremental redraws, depth colours, contours, highlights, the water-level
// offset, raw surfaces, an invalid grid and the resampling at the grid's edge.
#include "livemap/u_mapgenerator_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/store/h_database.h"
#include "livemap/u_mapgenerator.h"
#include "support/livemap_overlay.h"
#include "support/service_fixture.h"

namespace {

std::string s_rgb(Union_CLR c) {
  return std::to_string(c.cColor.r) + "," + std::to_string(c.cColor.g) + "," + std::to_string(c.cColor.b);
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override { LIVE_vGridReset(); }
  static BOOLEAN Update(LiveOverlay& ovl, bool frequent = false) {
    return U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), frequent ? TRUE : FALSE);
  }
  // Contours off, no highlights, range 2..12 m, so a pixel shows its depth colour.
  static void Plain(SMX_OVERLAY* o) {
    o->m_bContours = 0;
    o->m_dRangeMin = 2.0;
    o->m_dRangeMax = 12.0;
  }
};

TEST_F(Render, PalettesAsBuiltInAndTheirNumbers) {
  LiveOverlay ovl;
  const Union_CLR* blue = U_MAPGENERATOR_pDepthPalette(1);
  EXPECT_EQ(s_rgb(blue[0]), "255,255,255");
  EXPECT_EQ(s_rgb(blue[1]), "242,242,255");
  EXPECT_EQ(s_rgb(blue[9]), "134,134,255");
  EXPECT_EQ(s_rgb(blue[19]), "0,0,255");
  EXPECT_EQ(blue[20].u32Color, SMX_PALETTE_END);
  for (S32 n : {4, 12, 35, 0, -1, 30}) EXPECT_EQ(U_MAPGENERATOR_pDepthPalette(n), blue) << n;
  // Entry counts by number (T of a full redraw).
  const std::pair<S32, S32> counts[] = {{1, 20}, {2, 20}, {6, 20}, {11, 20}, {31, 17}, {32, 3}, {33, 20}, {34, 7}};
  for (const auto& [number, T] : counts) {
    ovl.o->m_s32SMXColorPalette = number;
    ASSERT_TRUE(Update(ovl));
    EXPECT_EQ(ovl.o->s32SoundmeshTransparentColorIndex, T) << number;
    EXPECT_EQ(ovl.o->s32SoundmeshActiveColorNumber, T + 4) << number;
    EXPECT_EQ(U_MAPGENERATOR_s32GetSoundmeshTransparencyColorIndex(), T);
  }
  EXPECT_EQ(s_rgb(ovl.o->m_SoundmeshColor[0]), "128,64,64");  // QsvBrownGreen's first
  EXPECT_EQ(s_rgb(U_MAPGENERATOR_pDepthPalette(32)[2]), "255,255,255");
  EXPECT_EQ(s_rgb(U_MAPGENERATOR_pDepthPalette(3)[19]), "0,50,175");
}

// A palette without its end marker within 28 entries gives no colours and the console line.
TEST_F(Render, APaletteWithoutEndMarkerGivesNoColours) {
  LiveOverlay ovl;
  Union_CLR* noaa = U_MAPGENERATOR_pDepthPalette(32);
  for (int k = 0; k < 28; k++) noaa[k].u32Color = 0x00808080u + static_cast<U32>(k);
  ovl.o->m_s32SMXColorPalette = 32;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Update(ovl));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("color setup was wrong!!"), std::string::npos);
  EXPECT_EQ(ovl.o->s32SoundmeshTransparentColorIndex, 0);
  EXPECT_EQ(ovl.o->s32SoundmeshActiveColorNumber, 4);
  U_MAPGENERATOR_vInitSoundmeshRendering();
}

// The table after the palette: transparent, contour, highlight and hazard colours by their codes.
TEST_F(Render, TheColourTableBehindThePalette) {
  struct Case {
    int contour, highlight, hazard;
    const char *contourRgb, *highlightRgb, *hazardRgb;
  };
  const Case cases[] = {{2, 1, 1, "192,192,192", "8,243,0", "236,0,5"},
                        {3, 2, 2, "0,162,232", "150,0,80", "248,184,32"},
                        {4, 0, 0, "255,255,255", "0,0,0", "0,0,0"},
                        {9, 0, 0, "0,0,0", "0,0,0", "0,0,0"}};
  for (const Case& c : cases) {
    LiveOverlay ovl;
    ovl.o->m_s32ContourLineColor = c.contour;
    ovl.o->m_s32HighlightColor = c.highlight;
    ovl.o->m_s32ShallowWaterColor = c.hazard;
    ASSERT_TRUE(Update(ovl));
    const SMX_OVERLAY& o = *ovl.o;
    const int T = o.s32SoundmeshTransparentColorIndex;
    ASSERT_EQ(T, 20);
    EXPECT_EQ(o.m_SoundmeshColor[T].u32Color, 0u);
    EXPECT_EQ(o.s32SoundmeshContourColorIndex, T + 1);
    EXPECT_EQ(o.s32SoundmeshHighlightColorIndex, T + 2);
    EXPECT_EQ(o.s32SoundmeshHazardColorIndex, T + 3);
    EXPECT_EQ(o.s32SoundmeshInvalidColorIndex, 0);
    EXPECT_EQ(s_rgb(o.m_SoundmeshColor[T + 1]), c.contourRgb) << c.contour;
    EXPECT_EQ(s_rgb(o.m_SoundmeshColor[T + 2]), c.highlightRgb) << c.highlight;
    EXPECT_EQ(s_rgb(o.m_SoundmeshColor[T + 3]), c.hazardRgb) << c.hazard;
    EXPECT_EQ(U_MAPGENERATOR_pGetSoundmeshColor()[T + 1].u32Color, o.m_SoundmeshColor[T + 1].u32Color);
  }
}

TEST_F(Render, OpacityByteAndBlendingWeight) {
  struct Case {
    double t;
    int a, weight;
  };
  for (const Case& c : {Case{1.0, 255, 256}, Case{0.976, 248, 248}, Case{0.98, 249, 256}, Case{0.5, 127, 127}}) {
    LiveOverlay ovl;
    ovl.o->m_dTransparency = c.t;
    ASSERT_TRUE(Update(ovl));
    EXPECT_EQ(ovl.o->m_SoundmeshColor[0].cColor.a, c.a) << c.t;
    EXPECT_EQ(ovl.o->m_SoundmeshColor[23].cColor.a, c.a) << c.t;  // hazard entry
    EXPECT_EQ(ovl.o->m_SoundmeshColor[20].cColor.a, 0) << c.t;    // transparent entry
    EXPECT_EQ(ovl.o->u16SoundmeshTransparency, c.weight) << c.t;
  }
}

// The move test's half-extents of a 1024 x 600 pane.
TEST_F(Render, PaneHalfExtentsByRotation) {
  int ex = 0, ey = 0;
  U_MAPGENERATOR_vPaneHalfExtents(1024, 600, 0.0, &ex, &ey);
  EXPECT_EQ(ex, 512);
  EXPECT_EQ(ey, 512);
  U_MAPGENERATOR_vPaneHalfExtents(1024, 600, M_PI / 2, &ex, &ey);
  EXPECT_EQ(ex, 512);
  EXPECT_EQ(ey, 300);
}

// The frequent mode answers whether the window stayed (TRUE) or was placed (FALSE).
TEST_F(Render, WindowReplacedByScaleChangeAndSequenceJump) {
  LiveOverlay ovl;
  SMX_OVERLAY* o = ovl.o.get();
  ASSERT_TRUE(Update(ovl));
  EXPECT_TRUE(Update(ovl, true));
  o->dScale = o->dScale2 = 1.001;  // exactly 0.001: kept
  EXPECT_TRUE(Update(ovl, true));
  o->dScale = o->dScale2 = 1.0011;
  EXPECT_FALSE(Update(ovl, true));
  EXPECT_TRUE(Update(ovl, true));
  ASSERT_TRUE(Update(ovl));
  const U32 last = o->u32SequencyNoLast;
  LIVE_vAdvance(8, 500, 510, 500, 510);
  EXPECT_TRUE(Update(ovl, true)) << "8 ahead: not placed";
  LIVE_vAdvance(1, 500, 510, 500, 510);
  EXPECT_FALSE(Update(ovl, true)) << "9 ahead: placed";
  EXPECT_EQ(o->u32SequencyNoLast, last) << "the frequent mode draws nothing";
}

// Full redraws clear the raster, incremental ones only touch the changed region.
TEST_F(Render, FullOrIncrementalByHowFarTheGridAdvanced) {
  LiveOverlay ovl;
  Plain(ovl.o.get());
  LIVE_vFillDepth(0, 1024, 0, 1024, 400);
  ASSERT_TRUE(Update(ovl));
  const int before = ovl.At(800, 800);
  EXPECT_EQ(before, 20 * (400 - 160) / 800);
  const auto mark = [&] { ovl.raster[(1599 - 100) * 1600 + 100] = 77; };
  struct Case {
    U32 step;
    bool full;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{8, true}}) {
    mark();
    const double centreLat = ovl.o->dOverlayCenterLat;
    LIVE_vAdvance(c.step, 500, 510, 500, 510);
    ASSERT_TRUE(Update(ovl));
    EXPECT_EQ(ovl.At(100, 100) == 77, !c.full) << c.step;
    EXPECT_EQ(ovl.o->u32SequencyNoLast, ZrShmGrid.u32SequencyNo.load());
    EXPECT_EQ(ovl.o->dOverlayCenterLat, centreLat) << "no re-placement";
  }
  // Nothing new: nothing drawn.
  mark();
  ASSERT_TRUE(Update(ovl));
  EXPECT_EQ(ovl.At(100, 100), 77);
  // A setting change redraws everything.
  ovl.o->m_dRangeMax = 13.0;
  ASSERT_TRUE(Update(ovl));
  EXPECT_NE(ovl.At(100, 100), 77);
}

TEST_F(Render, PlacementPushesTheWindowInsideTheGrid) {
  struct Case {
    double scale, cells;
    bool inside;
  };
  // Chart centre at the grid's south-west corner.
  for (const Case& c : {Case{0.64, 1023.0, true}, Case{0.65, 1023.0, false}, Case{0.5, 600.0, true}}) {
    LIVE_vGridReset(10, LIVE_OVL_LAT, LIVE_OVL_LON, c.cells);
    LiveOverlay ovl;
    SMX_OVERLAY* o = ovl.o.get();
    o->dScale = o->dScale2 = c.scale;
    o->dChartCenterLat = ZrShmGrid.dLat[2];
    o->dChartCenterLong = ZrShmGrid.dLong[2];
    ASSERT_TRUE(Update(ovl));
    const double h = c.scale * 799 * 8.99462786704589e-06;
    const double top = ZrShmGrid.dLat[0], bottom = ZrShmGrid.dLat[2];
    if (!c.inside) {
      EXPECT_DOUBLE_EQ(o->dOverlayCenterLat, (top + bottom) / 2);
    } else if (top - bottom < 2 * h) {
      EXPECT_DOUBLE_EQ(o->dOverlayCenterLat, top - h) << "taller than the grid: the top on the grid's top";
    } else {
      EXPECT_DOUBLE_EQ(o->dOverlayCenterLat, bottom + h);
    }
    EXPECT_NEAR(o->dLatMax - o->dLatMin, 2 * h, 1e-12);
    EXPECT_NEAR(o->dScrCenterPixY, (o->dChartCenterLat - o->dLatMin) * 1599 / (o->dLatMax - o->dLatMin), 1e-9);
  }
}

TEST_F(Render, DepthColoursAtTheRangeEndsAndWithTheWaterLevelOffset) {
  struct Case {
    S16 depth;
    bool offsetOn;
    double offset;
    int colour;
  };
  // Range 2..12 m = 160..960 counts, T 20.
  const Case cases[] = {{960, false, 0.0, 19}, {959, false, 0.0, 19}, {160, false, 0.0, 0}, {100, false, 0.0, 0},
                        {560, false, 0.0, 10}, {400, false, 0.0, 6},
                        // Offset 1 m: d + 80 against (2 - 1) x 80 .. (12 - 1) x 80.
                        {400, true, 1.0, 20 * (480 - 80) / 800}, {800, true, 1.0, 19}};
  for (const Case& c : cases) {
    LIVE_vGridReset();
    LiveOverlay ovl;
    Plain(ovl.o.get());
    ovl.o->m_bWaterLevelOffsetOn = c.offsetOn;
    ovl.o->m_dWaterLevelOffset = c.offset;
    LIVE_vFillDepth(0, 1024, 0, 1024, c.depth);
    ASSERT_TRUE(Update(ovl));
    EXPECT_EQ(ovl.At(800, 800), c.colour) << c.depth << " offset " << c.offset;
    EXPECT_EQ(ovl.Resampled(800, 800), c.depth);
  }
}

// A corrected depth of 0 or less leaves the byte as it was.
TEST_F(Render, CorrectedDepthZeroKeepsTheOldByte) {
  LiveOverlay ovl;
  Plain(ovl.o.get());
  ovl.o->m_bWaterLevelOffsetOn = 1;
  ovl.o->m_dWaterLevelOffset = -2.0;  // lc = integer part of -159.5 = -159
  LIVE_vFillDepth(0, 1024, 0, 1024, 800);
  ASSERT_TRUE(Update(ovl));
  const U8 old = ovl.At(800, 800);
  EXPECT_EQ(old, 20 * (800 - 159 - 320) / 800);  // range (2 + 2) .. (12 + 2) m
  LIVE_vFillDepth(400, 620, 400, 620, 159);
  LIVE_vAdvance(1, 400, 620, 400, 620);
  ASSERT_TRUE(Update(ovl));
  EXPECT_EQ(ovl.Resampled(800, 800), 159);
  EXPECT_EQ(ovl.At(800, 800), old);
}

TEST_F(Render, HighlightAndShallowWater) {
  struct Case {
    S16 depth;
    int expect;  // -1 depth colour, else the index offset from T
  };
  // Shallow under 3 m (240), highlight 5 +/- 1 m (320..480, open).
  const Case cases[] = {{239, 3}, {240, -1}, {320, -1}, {321, 2}, {479, 2}, {480, -1}};
  for (const Case& c : cases) {
    LIVE_vGridReset();
    LiveOverlay ovl;
    SMX_OVERLAY* o = ovl.o.get();
    Plain(o);
    o->m_bShallowWaterHighlight = 1, o->m_dShallowWaterHighlightMax = 3.0, o->m_s32ShallowWaterColor = 1;
    o->m_bHighlightDepth = 1, o->m_dHighlightDepthMin = 4.0, o->m_dHighlightDepthMax = 6.0;
    LIVE_vFillDepth(0, 1024, 0, 1024, c.depth);
    ASSERT_TRUE(Update(ovl));
    const int expect = c.expect < 0 ? 20 * (c.depth - 160) / 800 : 20 + c.expect;
    EXPECT_EQ(ovl.At(800, 800), expect) << c.depth;
  }
}

// A step between 79 and 80 counts: in metres the level of 79 is 79 (one count shallower), so
// the 79 side borders a line; in feet the level is 80 and there is none.
TEST_F(Render, MetresPutTheContourLevelsOneCountShallower) {
  for (const U32 unit : {static_cast<U32>(U_METRES), static_cast<U32>(U_FEET), static_cast<U32>(U_FATHOMS)}) {
    LIVE_vGridReset();
    LiveOverlay ovl;
    ovl.o->u32CurrentDepthUnit = unit;
    ovl.o->m_dRangeMin = 0.0;
    LIVE_vFillDepth(0, 512, 0, 1024, 79);
    LIVE_vFillDepth(512, 1024, 0, 1024, 80);
    ASSERT_TRUE(Update(ovl));
    int lines = 0;
    for (int i = 300; i < 1300; i++) lines += ovl.At(i, 800) == ovl.o->s32SoundmeshContourColorIndex;
    if (unit == U_METRES)
      EXPECT_GT(lines, 0);
    else
      EXPECT_EQ(lines, 0) << unit;
  }
}

// Contour colour 4: lines in the depth colours; with shading off the water between them is
// transparent. Other codes draw lines in the contour entry.
TEST_F(Render, ContourColourFourAndShading) {
  struct Case {
    int colour, shading;
  };
  for (const Case& c : {Case{4, 0}, Case{4, 1}, Case{1, 0}, Case{1, 1}}) {
    LIVE_vGridReset();
    LiveOverlay ovl;
    SMX_OVERLAY* o = ovl.o.get();
    o->m_s32ContourLineColor = c.colour;
    o->m_s32SMXDepthShadingOn = c.shading;
    o->m_dRangeMin = 2.0, o->m_dRangeMax = 12.0;
    LIVE_vFillDepth(0, 512, 0, 1024, 300);
    LIVE_vFillDepth(512, 1024, 0, 1024, 500);
    ASSERT_TRUE(Update(ovl));
    const int T = o->s32SoundmeshTransparentColorIndex;
    std::set<int> row;
    for (int i = 300; i < 1300; i++) row.insert(ovl.At(i, 800));  // the columns over the grid
    const int shallow = 20 * (300 - 160) / 800, deep = 20 * (500 - 160) / 800;
    std::set<int> expect;
    if (c.shading) expect.insert({shallow, deep});
    else expect.insert(T);
    if (c.colour == 4) expect.insert(shallow);  // the line lies on the shallow side, in its colour
    else expect.insert(T + 1);
    // Interpolated pixels of the step take colours between the two.
    for (int v : row) {
      if (expect.count(v) != 0) continue;
      EXPECT_TRUE(v > shallow && v < deep && (c.shading || c.colour == 4)) << "colour " << c.colour << " value " << v;
    }
    EXPECT_EQ(row.count(T + 1) != 0, c.colour != 4) << c.colour;
    EXPECT_EQ(row.count(T) != 0, c.shading == 0) << c.shading;
  }
}

TEST_F(Render, RawSurfaceUsesTheNearestCellAndNoLabels) {
  LiveOverlay ovl;
  Plain(ovl.o.get());
  ZrShmGrid.bSurfaceIsRawData = TRUE;
  LIVE_vSetDepth(512, 512, 560);  // a lone block: no triangle has four values
  ASSERT_TRUE(Update(ovl));
  int coloured = 0;
  for (int j = 0; j < 1600; j++)
    for (int i = 0; i < 1600; i++) coloured += ovl.At(i, j) == 10;
  EXPECT_GE(coloured, 1);
  EXPECT_LE(coloured, 4);
  EXPECT_FALSE(ovl.o->MapLabels.bValid);
  ZrShmGrid.bSurfaceIsRawData = FALSE;
  ovl.o->m_dRangeMax = 13.0;  // a full redraw as a gridded surface: the lone cell makes no pixel
  ASSERT_TRUE(Update(ovl));
  coloured = 0;
  for (int j = 0; j < 1600; j++)
    for (int i = 0; i < 1600; i++) coloured += ovl.At(i, j) != ovl.o->s32SoundmeshTransparentColorIndex;
  EXPECT_EQ(coloured, 0);
}

TEST_F(Render, InvalidGridGivesFalseAndATransparentRaster) {
  LiveOverlay ovl;
  LIVE_vFillDepth(0, 1024, 0, 1024, 400);
  ASSERT_TRUE(Update(ovl));
  ASSERT_TRUE(ovl.o->MapLabels.bValid);
  ZrShmGrid.bValid = FALSE;
  EXPECT_FALSE(Update(ovl));
  EXPECT_FALSE(ovl.o->MapLabels.bValid);
  for (int j = 0; j < 1600; j += 7)
    for (int i = 0; i < 1600; i += 7) ASSERT_EQ(ovl.At(i, j), 20);
  double l = 1, b = 2, r = 3, t = 4;
  EXPECT_FALSE(U_MAPGENERATOR_bGetSoundmeshBoundary(&l, &b, &r, &t));
  EXPECT_EQ(l + b + r + t, 10.0) << "outputs untouched";
}

// Zoomed out past 2 m per pixel the first pixel's footprint starts west of the first written
// cell: neighbours outside the grid count as no value (ASan watches the reads).
TEST_F(Render, ResamplingAtTheGridEdgeStaysInside) {
  LiveOverlay ovl;
  SMX_OVERLAY* o = ovl.o.get();
  Plain(o);
  o->dScale = o->dScale2 = 8.0;
  LIVE_vFillDepth(1, 1024, 1, 1024, 400);
  const S16 written[4] = {1, 1024, 1, 1024};
  std::copy(written, written + 4, ZrShmGrid.s16UpdateRangeTotalInTile);
  ASSERT_TRUE(Update(ovl));
  EXPECT_EQ(o->s32FrameMinX, std::max(0, static_cast<int>((1 - o->dIGrid2BaseX) / 8.0 + 0.5)));
  // The border pixels whose cell lies west of or north of the grid have no value.
  for (int j = o->s32FrameMinY; j < o->s32FrameMaxY; j++) {
    const double gx = o->dIGrid2BaseX + o->s32FrameMinX * 8.0, gy = o->dIGrid2BaseY + j * 8.0;
    if (gx < 0.0 || gy < 0.0) {
      EXPECT_EQ(ovl.Resampled(o->s32FrameMinX, j), -1) << j;
    }
  }
  EXPECT_EQ(ovl.Resampled(800, 800), 400);
}

// Degenerate panes from the client: a far zoom, a pole, a centre that is not a number. Nothing
// is read outside the grid and nothing converts out of range (the sanitizers watch).
TEST_F(Render, DegeneratePanesDrawNothingOutside) {
  LIVE_vFillDepth(0, 1024, 0, 1024, 400);
  struct Case {
    double scale, lat, lon;
  };
  for (const Case& c : {Case{1e9, LIVE_OVL_LAT, LIVE_OVL_LON}, Case{1.0, 90.0, LIVE_OVL_LON},
                        Case{1.0, std::nan(""), LIVE_OVL_LON}, Case{1e-9, LIVE_OVL_LAT, LIVE_OVL_LON}}) {
    LiveOverlay ovl;
    ovl.o->dScale = ovl.o->dScale2 = c.scale;
    ovl.o->dChartCenterLat = c.lat;
    ovl.o->dChartCenterLong = c.lon;
    EXPECT_TRUE(Update(ovl)) << c.scale << " " << c.lat;
    EXPECT_TRUE(Update(ovl, true)) << "the move test of a kept window";
    ovl.o->dChartCenterLong = std::nan("");
    Update(ovl, true);
  }
}

TEST_F(Render, SetSmxUpdatedRaisesBothRedrawItems) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingBoolean(FCID("CACD"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CALL"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_TRUE(U_MAPGENERATOR_bSetSmxUpdated());
  BOOLEAN a = FALSE, b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CACD"), &a, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CALL"), &b, nullptr, nullptr));
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

}  // namespace
