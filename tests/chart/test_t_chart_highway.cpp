// The perspective chart view on a test bitmap: its geometry and items, the visible part of an
// axis line, the grid colours, the custom colour, the saved copy, the frames without chart
// reading and the 3D tile outlines, with the chart task's neighbours and the overlays replaced
// by doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_highway.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_pane.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "board/navmath/u_nav_highway.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_cache.h"
#include "support/chart_seams_table.h"
#include "support/chart_doubles.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

// Draws frames of the view into a 1024 by 600 bitmap held in the fixture's store, then checks
// single pixels and the report of the last draw. SetUp points the chart seams at small doubles
// that answer from file globals, fills the database items with a boat position, scale and heading,
// and loads the colours. A test then changes a global or an item and draws again. State survives
// from one draw to the next within a test, so a test that wants a freshly drawn frame resets the
// view or invalidates the saved copy first.
constexpr COLOR CHART = 0x0841;  // entry 100
constexpr COLOR WATER = 0x1111;  // entry 96

// Answer of the T_INFO_u32XOrigin double: 0 stands for no readout column, 160 for one that takes
// the left 160 pixels. The view asks through the seam, so a new value counts from the next call
// on.
U32 g_xOrigin = 0;
U32 XOrigin(void) { return g_xOrigin; }
std::vector<CHART_3D_TILE_BOX> g_tiles;
// Copies all of g_tiles and reports the count through pn. No capacity is passed in, so a test must
// keep the list within what the caller's array holds.
void Tiles(CHART_3D_TILE_BOX* pBoxes, S32* pn) {
  *pn = static_cast<S32>(g_tiles.size());
  for (size_t i = 0; i < g_tiles.size(); i++) pBoxes[i] = g_tiles[i];
}
int g_overlays = 0, g_compasses = 0;
void Overlay(NAV_VIEW_INFO*) { g_overlays++; }
void Compass(NAV_VIEW_INFO*) { g_compasses++; }
bool g_bCursorView = false;
// TRUE needs both the flag and view 44, the view Draw uses by default, so setting the flag does
// not turn other views into cursor views.
BOOLEAN CursorView(S32 view, S32) { return g_bCursorView && view == 44 ? TRUE : FALSE; }

class Highway : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    d = &CHART_DOUBLES_vInstall();
    d->eView = 44;
    U_CHART_CACHE_vRegisterReaderThread();
    T_CHART_vResetForTest();
    T_CHART_HIGHWAY_vResetForTest();
    g_xOrigin = 0;
    g_tiles.clear();
    g_overlays = g_compasses = 0;
    CHART_SEAMS& seams = TEST_CHART_Seams();
    seams.T_INFO_u32XOrigin = XOrigin;
    seams.T_CHART_3D_vGetTilesInCurrentDataset = Tiles;
    seams.T_NAV_vDrawHighwayOverlay = Overlay;
    seams.T_NAV_vDrawHighwayCompass = Compass;
    seams.T_NAV_bIsMyBirdsEyeCursorView = CursorView;
    g_bCursorView = false;
    // Applies the table filled in just above, so a double assigned after this call would need
    // another apply to take effect.
    TEST_CHART_vApplySeams();
    COLOR_vSetColorTableSection(100, 1, &CHART);
    COLOR_vSetColorTableSection(96, 1, &WATER);
    // The engine's palette is the tail of the shared table from entry 148 on, 108 entries. The
    // custom colour's entry 179 therefore lies at offset 31 of that tail, and a change to it can
    // reach what the engine draws.
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148], 256 - 148);
    // Two 16-bit pixels share one U32, hence half of 1024 * 600, or 307,200 words. Zero is the
    // background that later checks compare against.
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    S("SNBS", 18);
    U("SCOR", 0);
    U("IPFI", 1);
    S("ILAT", 5000000);
    S("ILON", 1000000);
    F("IHDG", 0.0f);
    s_bChartsAvailable = false;
  }
  void TearDown() override {
    T_CHART_HIGHWAY_vResetForTest();
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
  }
  // The array reference of length 5 accepts just four-character ids plus the terminator, so a
  // mistyped length fails to compile. Values never expire, so an item stays readable until a test
  // deletes it.
  static void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Starts from -1 and reports a missing item by its id without ending the test, so the caller's
  // comparison still runs and shows which value was wrong.
  static S32 Item(const char (&id)[5]) {
    S32 v = -1;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  // Draws one frame and returns the report of that draw. Nothing is reset here, so two calls with
  // unchanged inputs exercise the saved copy. The pane is always 600 rows high; left and right
  // choose its columns.
  T_CHART_HIGHWAY_REPORT Draw(S32 view = 44, S32 left = 0, S32 right = 1023, BOOLEAN bExpedited = FALSE) {
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = static_cast<LAYER_ID>(view);
    spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = WINDOW_LOCATION{left, 599, right, 0};
    spec.bExpedited = bExpedited;
    T_CHART_vDrawHighwayView(&screen, &spec);
    T_CHART_HIGHWAY_REPORT r{};
    EXPECT_TRUE(T_CHART_HIGHWAY_bLastDraw(&r));
    return r;
  }
  // Tests count rows from the bottom, as the projection does, while the physical pixel is counted
  // from the top: row 550 reads physical row 49.
  COLOR Pixel(S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&screen, x, 599 - y); }
  CHART_DOUBLES* d = nullptr;
  std::vector<U32> store;
  BITMAP screen{};
};

TEST_F(Highway, TheGeometryAndItsItems) {
  struct Case {
    U32 xOrigin;
    S32 view, currentView, left, right, scale;
    S32 centreX, eye, ppm;
  };
  // At scale 18 the pixel factor is 17 << 14, drops to 14 << 14 beside the readout column and to
  // 10 << 14 when the drawn view is not the current one. Two scale steps up, from 18 to 20,
  // multiply the eye offset by 4 and divide the pixel factor by 4, so their product stays the
  // same. With the column shown, the left pane's middle is 160 + 351 / 2 = 335.
  const Case cases[] = {
      {0, 44, 44, 0, 1023, 18, 512, 4096, 17 << 14},
      {160, 44, 44, 0, 1023, 18, 614, 4096, 14 << 14},
      // A left pane: its middle, counted from the readout column when it shows.
      {0, 47, 47, 0, 511, 18, 255, 4096, 17 << 14},
      {160, 47, 47, 0, 511, 18, 160 + (511 - 160) / 2, 4096, 14 << 14},
      {0, 47, 48, 0, 511, 18, 255, 4096, 10 << 14},
      {0, 44, 44, 0, 1023, 20, 512, 16384, 17 << 12},
  };
  for (const Case& c : cases) {
    g_xOrigin = c.xOrigin;
    d->eView = c.currentView;
    NAV_VIEW_INFO nvi{};
    nvi.nChartScale = c.scale;
    T_CHART_vCalculateHighwayParameters(&nvi, c.left, c.right, static_cast<LAYER_ID>(c.view));
    EXPECT_EQ(nvi.CenterOffset.x, c.centreX) << c.view << " " << c.xOrigin;
    EXPECT_EQ(nvi.CenterOffset.y, 596);
    EXPECT_EQ(nvi.nEyeOffsetMM, c.eye);
    EXPECT_EQ(nvi.nPixelsPerMMM, c.ppm) << c.view << " " << c.xOrigin;
    EXPECT_EQ(T_CHART_nCalculateHighwayEyeOffsetMM(c.scale), c.eye);
    // Takes the scale alone, yet scale 18 must answer three different factors across the cases, so
    // the result also rests on the origin and current view set at the top of the loop.
    EXPECT_EQ(T_CHART_nCalculateHighwayPixelsPerMMM(c.scale), c.ppm);
    // The same geometry is published as database items, and these must agree with nvi after each
    // calculation; the last one carries the pane's right edge.
    EXPECT_EQ(Item("IBCX"), c.centreX);
    EXPECT_EQ(Item("IBCY"), 596);
    EXPECT_EQ(Item("IBEO"), c.eye);
    EXPECT_EQ(Item("IBPM"), c.ppm);
    EXPECT_EQ(Item("IBCR"), c.right);
  }
}

// The visible part of an axis line, against the region's own inequalities point by point.
TEST_F(Highway, TheVisiblePartOfAnAxisLine) {
  const S32 E = 4096;
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  S32 lo = 0, hi = 0;
  // On the line through the boat the side lines open to half the eye offset on either hand: 2x <=
  // E + y with y = 0 gives 2048.
  ASSERT_TRUE(T_CHART_bPerspectiveLimitsX(0, &lo, &hi, &rot, E));
  EXPECT_EQ(lo, -E / 2);
  EXPECT_EQ(hi, E / 2);
  // Far ahead the circle of 14 E bounds the side lines' spread; beyond it nothing.
  ASSERT_TRUE(T_CHART_bPerspectiveLimitsX(13 * E, &lo, &hi, &rot, E));
  // At 13 E ahead the side lines would allow (E + 13 E) / 2 = 28,672, but the circle leaves
  // sqrt(27) * 4096, cut to 21,283, so the tighter bound must win.
  EXPECT_EQ(hi, static_cast<S32>(std::sqrt(196.0 * E * E - 169.0 * E * E)));
  EXPECT_EQ(lo, -hi);
  EXPECT_FALSE(T_CHART_bPerspectiveLimitsX(14 * E + 1, &lo, &hi, &rot, E));
  // Behind the near limit nothing.
  EXPECT_FALSE(T_CHART_bPerspectiveLimitsY(0, &lo, &hi, &rot, E) && lo > -E / 2);
  ASSERT_TRUE(T_CHART_bPerspectiveLimitsY(0, &lo, &hi, &rot, E));
  EXPECT_EQ(lo, -E / 2);
  EXPECT_EQ(hi, 14 * E);

  // The region written out directly, with the rotation's sine and cosine scaled by 1024. Unrotated
  // it reads 2x - y <= E, 2x + y >= -E, y >= -E / 2 and a distance of at most 14 E. S64 is needed
  // because 196 * E * E is about 3.29 billion, past the S32 range.
  auto inside = [&](const GP_ROTCONTEXT& r, S64 x, S64 y) {
    const S64 c = r.IntCosAngle, s = r.IntSinAngle;
    const S64 X = x * c - y * s, Y = x * s + y * c;
    return 2 * X - Y <= 1024 * E && 2 * X + Y >= -1024 * E && 2 * Y >= -512 * 2 * E && x * x + y * y <= 196 * S64{E} * E;
  };
  for (const double angle : {0.0, 30.0, 90.0, 135.0, 200.0, 315.0}) {
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, angle);
    for (const S32 fixed : {-50000, -9000, -2000, 0, 1500, 7000, 40000}) {
      for (const bool bX : {true, false}) {
        const bool seen = bX ? T_CHART_bPerspectiveLimitsX(fixed, &lo, &hi, &rot, E)
                             : T_CHART_bPerspectiveLimitsY(fixed, &lo, &hi, &rot, E);
        auto at = [&](S64 v) { return bX ? inside(rot, v, fixed) : inside(rot, fixed, v); };
        // Brute force over the line.
        S64 first = INT64_MAX, last = INT64_MIN;
        // Scanning 15 E each way reaches past the 14 E circle, so no visible point is missed. The
        // region is convex, so its points on a line form one stretch and the first and last hits
        // describe it fully.
        for (S64 v = -15 * E; v <= 15 * E; v++) {
          if (at(v)) {
            first = std::min(first, v);
            last = std::max(last, v);
          }
        }
        SCOPED_TRACE(testing::Message() << angle << " " << fixed << " " << bX);
        // The order of the tests matters: when nothing was hit, first and last still hold their
        // extreme start values, and subtracting those would overflow. For a stretch of under 2
        // units rounding may decide either way, so both answers are accepted.
        if (first > last || last - first < 2) {
          EXPECT_TRUE(!seen || hi - lo <= 2);
          continue;
        }
        ASSERT_TRUE(seen);
        EXPECT_NEAR(static_cast<double>(lo), static_cast<double>(first), 1.0);
        EXPECT_NEAR(static_cast<double>(hi), static_cast<double>(last), 1.0);
      }
    }
  }
}

// Colour 16 marks whole degrees, 17 whole minutes and 18 finer lines. The match has a tolerance:
// 0.00001 degree off still counts as whole, while one second, about 0.00028 degree, does not.
// 45.25 + 1/240 is 45 degrees 15 minutes 15 seconds, hence 18.
TEST_F(Highway, GridColoursAndSpacing) {
  EXPECT_EQ(T_CHART_nHighwayGridColour(45.00001), 16);
  EXPECT_EQ(T_CHART_nHighwayGridColour(-80.0), 16);
  EXPECT_EQ(T_CHART_nHighwayGridColour(45.5), 17);
  EXPECT_EQ(T_CHART_nHighwayGridColour(25.7166667), 17);  // 25 deg 43 min
  EXPECT_EQ(T_CHART_nHighwayGridColour(45.25 + 1.0 / 240), 18);
  EXPECT_EQ(T_CHART_nHighwayGridColour(45.0 + 1.0 / 3600), 18);
  // The table's ends, and scales outside it held inside.
  EXPECT_DOUBLE_EQ(T_CHART_dHighwayLineSpacing(8), 1.0 / 7200);
  // Spacings are in degrees: scale 18 gives 5 minutes, and scale 8, the finest, half a second.
  EXPECT_DOUBLE_EQ(T_CHART_dHighwayLineSpacing(18), 1.0 / 12);
  EXPECT_DOUBLE_EQ(T_CHART_dHighwayLineSpacing(25), 10.0);
  EXPECT_DOUBLE_EQ(T_CHART_dHighwayLineSpacing(7), 1.0 / 7200);
  EXPECT_DOUBLE_EQ(T_CHART_dHighwayLineSpacing(30), 10.0);
  EXPECT_DOUBLE_EQ(T_CHART_dHighwayLineSpacing(-1000), 1.0 / 7200);
  // Whole frames at those scales draw lines without reading outside the table.
  for (const S32 scale : {7, 30}) {
    S("SNBS", scale);
    T_CHART_HIGHWAY_vResetForTest();
    const T_CHART_HIGHWAY_REPORT r = Draw();
    EXPECT_FALSE(r.bFilledOnly);
  }
}

TEST_F(Highway, TheCustomColourByPalette) {
  struct Case {
    U32 index;
    int palette;  // -1 none
    COLOR colour;
  };
  // Index 3 shows that a missing palette item gives the same colour as palette 1, not palette 2.
  // Index 7 is the last one the tables hold.
  const Case cases[] = {{3, 2, 0xFFFF}, {3, 1, 0xE000}, {3, -1, 0xE000}, {4, 2, 0xFFF5}, {0, 1, 0x0000}, {7, 2, 0xFFFF}};
  for (const Case& c : cases) {
    if (c.palette < 0) H_DATABASE_vDeleteEntry(FCID("SPAL"));
    else U("SPAL", static_cast<U32>(c.palette));
    // A marker value no case expects, written again for each case, so that any store into entry
    // 179 by the lookup shows up below.
    const COLOR before = 0x1357;
    COLOR_vSetColorTableSection(179, 1, &before);
    EXPECT_EQ(T_CHART_colRederudiHighwayViewCustomColor(c.index), c.colour) << c.index << " " << c.palette;
    EXPECT_EQ(gCOLOR_pcolColorTable[179], 0x1357) << "the shared entry is left alone";
  }
  // An index beyond the tables answers the entry as it is.
  const COLOR before = 0x1357;
  COLOR_vSetColorTableSection(179, 1, &before);
  EXPECT_EQ(T_CHART_colRederudiHighwayViewCustomColor(8), 0x1357);
}

TEST_F(Highway, ThePaneIsOneBoxWhenThereIsNothingToShow) {
  s_bHasChartInPopupWindow = true;
  EXPECT_TRUE(Draw().bFilledOnly);
  EXPECT_EQ(Pixel(512, 100), CHART);
  EXPECT_EQ(Pixel(512, 550), CHART);  // no sky either
  EXPECT_EQ(g_overlays, 0);
  s_bHasChartInPopupWindow = false;
  H_DATABASE_vDeleteEntry(FCID("SNBS"));
  EXPECT_TRUE(Draw().bFilledOnly);
  S("SNBS", 18);
  const T_CHART_HIGHWAY_REPORT r = Draw();
  EXPECT_FALSE(r.bFilledOnly);
  EXPECT_EQ(Pixel(512, 100), WATER);
  EXPECT_EQ(Pixel(512, 550), T_CHART_HIGHWAY_SKY);
  // Three frames were drawn by now, and a count of 1 proves that neither filled frame reached the
  // overlay or the compass.
  EXPECT_EQ(g_overlays, 1);
  EXPECT_EQ(g_compasses, 1);
}

TEST_F(Highway, TheSkyBandRowByRow) {
  const T_CHART_HIGHWAY_REPORT r = Draw();
  ASSERT_EQ(r.nvi.CenterOffset.x, 512);
  for (S32 row = 507; row <= 599; row++) {
    for (S32 x : {0, 300, 512, 1023}) EXPECT_EQ(Pixel(x, row), T_CHART_HIGHWAY_SKY) << row;
  }
  // Twelve rows where the sky closes in from both sides over the ground. In a row with half width
  // w the ground runs from 512 - w + 1 to 512 + w - 2; for w = 100 that is columns 413 to 610,
  // with sky at 412 and 611.
  for (S32 i = 0; i < 12; i++) {
    const S32 row = 495 + i, w = T_CHART_HIGHWAY_SKY_HALF_WIDTHS[i];
    EXPECT_EQ(Pixel(0, row), T_CHART_HIGHWAY_SKY) << row;
    EXPECT_EQ(Pixel(512 - w, row), T_CHART_HIGHWAY_SKY) << row;
    EXPECT_NE(Pixel(512 - w + 1, row), T_CHART_HIGHWAY_SKY) << row;
    EXPECT_NE(Pixel(512 + w - 2, row), T_CHART_HIGHWAY_SKY) << row;
    EXPECT_EQ(Pixel(512 + w - 1, row), T_CHART_HIGHWAY_SKY) << row;
    EXPECT_EQ(Pixel(1023, row), T_CHART_HIGHWAY_SKY) << row;
  }
  EXPECT_NE(Pixel(0, 494), T_CHART_HIGHWAY_SKY);
}

TEST_F(Highway, TheSavedCopyAndTheHeading) {
  EXPECT_FALSE(Draw().bSavedCopy);
  EXPECT_TRUE(Draw().bSavedCopy);
  // A heading change this small keeps the saved copy, while 0.001 redraws; the tolerance lies
  // between the two.
  F("IHDG", 0.00005f);
  EXPECT_TRUE(Draw().bSavedCopy);
  F("IHDG", 0.001f);
  EXPECT_FALSE(Draw().bSavedCopy);
  EXPECT_TRUE(Draw().bSavedCopy);
  // Another scale, another horizon centre, or an invalidation redraws.
  S("SNBS", 17);
  EXPECT_FALSE(Draw().bSavedCopy);
  // Showing the readout column moves the horizon centre from 512 to 614, so the stored picture no
  // longer fits.
  g_xOrigin = 160;
  EXPECT_FALSE(Draw().bSavedCopy);
  EXPECT_TRUE(Draw().bSavedCopy);
  T_CHART_PANE_vInvalidateSaved();
  EXPECT_FALSE(Draw().bSavedCopy);
  // A chart pane drawn in between is another view: the next perspective frame redraws.
  T_CHART_PANE_vSetLastView(40);
  EXPECT_FALSE(Draw().bSavedCopy);
}

TEST_F(Highway, ExpeditedFramesAndFramesWithoutChartsDrawOnlyTheGrid) {
  CHART_TEST_TABLES tables;
  // The chart's extent encloses the boat at 1,000,000 and 5,000,000, so a frame that reads no
  // chart does so because of the expedited flag or the availability flag, not for want of
  // coverage.
  tables.nAddChart({CHART_TEST_MAP{0, 4000000, 2000000, 6000000, 16}});
  tables.vPublish();
  s_bChartsAvailable = true;
  T_CHART_HIGHWAY_REPORT r = Draw(44, 0, 1023, TRUE);
  EXPECT_FALSE(r.bChartRead);
  EXPECT_GT(r.nGridLines, 0);
  // Without this the next frame could be taken from the saved copy, and its report would say
  // nothing about chart reading.
  T_CHART_PANE_vInvalidateSaved();
  r = Draw();
  EXPECT_TRUE(r.bChartRead);
  EXPECT_GT(r.nGridLines, 0);
  s_bChartsAvailable = false;
  T_CHART_PANE_vInvalidateSaved();
  r = Draw();
  EXPECT_FALSE(r.bChartRead);
  EXPECT_GT(r.nGridLines, 0);
}

TEST_F(Highway, TheTileOutlinesOfThe3DDataset) {
  // Two boxes ahead of the boat (heading north), one square, one wide.
  g_tiles = {CHART_3D_TILE_BOX{5004000, 998000, 5008000, 1002000}, CHART_3D_TILE_BOX{5020000, 990000, 5030000, 1010000}};
  for (const int palette : {2, 1}) {
    U("SPAL", static_cast<U32>(palette));
    const COLOR colour = palette == 2 ? 0xFFF5 : 0xC5F7;
    // The frame with outlines off sets the baseline: the colour must not occur below the sky band,
    // or the later count would prove nothing.
    U("SCMB", 0);
    T_CHART_HIGHWAY_vResetForTest();
    Draw();
    S32 without = 0;
    for (S32 y = 0; y < 495; y++)
      for (S32 x = 0; x < 1024; x++) without += Pixel(x, y) == colour ? 1 : 0;
    EXPECT_EQ(without, 0);
    U("SCMB", 1);
    // There is no reset between the two draws, so switching the outlines on must show even though
    // scale, heading and centre are unchanged.
    Draw();
    EXPECT_EQ(gCOLOR_pcolColorTable[179], colour);
    // The near box's south edge crosses the centre column at its projected row.
    POINT south{0, 4000};
    GP_ROTCONTEXT rot{};
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, 0.0);
    POINT centre{512, 596};
    U_NAV_vConvertMMToHighwayViewPixel(&south, 0, &rot, &centre, 17 << 14, 4096);
    bool found = false;
    // One row of slack either way absorbs rounding between the projection and the line drawing.
    for (S32 dy = -1; dy <= 1; dy++) found = found || Pixel(512, south.y + dy) == colour;
    EXPECT_TRUE(found) << south.y;
    S32 with = 0;
    for (S32 y = 0; y < 495; y++)
      for (S32 x = 0; x < 1024; x++) with += Pixel(x, y) == colour ? 1 : 0;
    EXPECT_GT(with, 200);
  }
}

TEST_F(Highway, TheCentreIsTheCursorInItsViewAndTheMapOffsetApplies) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  S("ICLT", 5100000);
  S("ICLN", 1200000);
  F("ICHD", 45.0f);
  F("IHDG", 10.0f);
  T_CHART_HIGHWAY_REPORT r = Draw();
  EXPECT_FALSE(r.nvi.bCursorActive);  // not the cursor's view
  EXPECT_EQ(r.nvi.ptCenterMM.x, 1000000);
  EXPECT_FLOAT_EQ(r.nvi.fHeading, 10.0f);
  g_bCursorView = true;
  r = Draw();
  EXPECT_TRUE(r.nvi.bCursorActive);
  EXPECT_EQ(r.nvi.ptCenterMM.x, 1200000);
  EXPECT_EQ(r.nvi.ptCenterMM.y, 5100000);
  EXPECT_FLOAT_EQ(r.nvi.fHeading, 45.0f);
  // "IHDC" is the boat's heading when readable.
  g_bCursorView = false;
  F("IHDC", 20.0f);
  EXPECT_FLOAT_EQ(Draw().nvi.fHeading, 20.0f);
  // The map offset, also across the date line; only when both items are readable.
  S("SCON", 100);
  S("SCOT", -50);
  r = Draw();
  EXPECT_EQ(r.nvi.ptOffsetCenterMM.x, 1000100);
  EXPECT_EQ(r.nvi.ptOffsetCenterMM.y, 4999950);
  // 20,038,250 + 100 passes half the circumference of 40,076,600 m, so the sum wraps to the
  // western side, -20,038,250.
  S("ILON", 20038250);
  r = Draw();
  EXPECT_EQ(r.nvi.ptOffsetCenterMM.x, 20038350 - 40076600);
  // With one item gone the other is ignored as well: x returns to the plain longitude instead of
  // keeping the 100 m.
  H_DATABASE_vDeleteEntry(FCID("SCOT"));
  EXPECT_EQ(Draw().nvi.ptOffsetCenterMM.x, 20038250);
}

TEST_F(Highway, TheOverlayOfA3DScene) {
  NAV_VIEW_INFO nvi{};
  // A copy of the descriptor over the same pixel store, so Pixel, which reads through screen, sees
  // what is drawn through pane.
  BITMAP pane = screen;
  nvi.pBitmap = &pane;
  nvi.nChartScale = 18;
  nvi.ptCenterMM = nvi.ptOffsetCenterMM = POINT{1000000, 5000000};
  gr_ResetRotationContext(&nvi.RotContext);
  T_CHART_vCalculateHighwayParameters(&nvi, 0, 1023, static_cast<LAYER_ID>(44));
  T_CHART_vDrawRederudiHighwayViewOverlay(&nvi);
  EXPECT_EQ(g_overlays, 1);
  EXPECT_EQ(g_compasses, 1);
  EXPECT_EQ(Pixel(512, 560), T_CHART_HIGHWAY_SKY);
  // The 3D render's grid takes half the spacing and is left to the 3D scene: nothing below.
  nvi.bRederudiRender = TRUE;
  // Cleared so that any pixel found below comes from the second call and not from the grid of the
  // first.
  std::fill(store.begin(), store.end(), 0);
  T_CHART_vDrawRederudiHighwayViewOverlay(&nvi);
  S32 drawn = 0;
  for (S32 y = 0; y < 490; y++)
    for (S32 x = 0; x < 1024; x++) drawn += Pixel(x, y) != 0 ? 1 : 0;
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(Pixel(512, 560), T_CHART_HIGHWAY_SKY);
}

}  // namespace
