// The radar readout boxes: the number formats, which boxes are shown and where, the four box
// shapes pixel by pixel against the rectangles of their tables, the contents of the gain and
// range boxes against the texts placed by hand, the CHIRP distance images, and CHIRP indexes
// from outside the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/layer_id.h"
#include "core/store/h_database.h"
#include "core/store/run_state.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_overlay.h"
#include "radar/t_radar_readouts.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info_layers.h"

namespace {

// The x origin that the replaced seam reports to the radar code. Tests set 160 to act as if data
// boxes took up the left of the screen; SetUp puts it back to 0.
U32 g_xOrigin = 0;
U32 XOrigin(void) { return g_xOrigin; }
// Value-initialises the table, so every entry except the x origin is null.
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.T_INFO_u32XOrigin = XOrigin;
  return s;
}
// The fixture passes this table by address, so it has static storage and outlives each test;
// TearDown withdraws the pointer.
const RADAR_SEAMS kSeams = MakeSeams();

U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Lets formatters of one signature be tested from a table. Each gets the buffer's real size, and
// the text is copied into a string before the buffer goes out of scope.
std::string Fmt(void (*fn)(float, char*, size_t), float v) {
  char ac[64];
  fn(v, ac, sizeof ac);
  return ac;
}

TEST(RadarReadoutFormats, NumbersAreWrittenByTheirRules) {
  struct Case {
    void (*fn)(float, char*, size_t);
    float v;
    const char* want;
  };
  // 0.0625 lies exactly between 0.062 and 0.063 and must go up, where a printf that rounds ties to
  // even gives 0.062. A VRM of 10.0 keeps three decimals and 12.3 loses them all. Bearings are
  // brought into the circle after rounding: -90 reads 270, and 359.8 rounds to 360 and so reads 0.
  const Case cases[] = {
      {T_RADAR_vFormatRangeValue, 0.125f, "0.125"}, {T_RADAR_vFormatRangeValue, 0.25f, "0.25"},
      {T_RADAR_vFormatRangeValue, 0.75f, "0.75"},   {T_RADAR_vFormatRangeValue, 0.5f, "0.5"},
      {T_RADAR_vFormatRangeValue, 1.5f, "1.5"},     {T_RADAR_vFormatRangeValue, 12.0f, "12"},
      {T_RADAR_vFormatRangeValue, 0.0625f, "0.063"}, {T_RADAR_vFormatRingInterval, 0.0625f, "0.063"},
      {T_RADAR_vFormatRingInterval, 0.125f, "0.125"}, {T_RADAR_vFormatRingInterval, 0.25f, "0.25"},
      {T_RADAR_vFormatRingInterval, 0.5f, "0.5"},    {T_RADAR_vFormatRingInterval, 2.0f, "2"},
      {T_RADAR_vFormatRingInterval, 0.375f, "0.375"}, {T_RADAR_vFormatVrm, 10.0f, "10.000"},
      {T_RADAR_vFormatVrm, 12.3f, "12"},             {T_RADAR_vFormatVrm, 0.5f, "0.500"},
      {T_RADAR_vFormatEbl, -90.0f, "270\xBA"},        {T_RADAR_vFormatEbl, 359.8f, "0\xBA"},
      {T_RADAR_vFormatEbl, 359.4f, "359\xBA"},        {T_RADAR_vFormatEbl, 45.0f, "45\xBA"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.fn, c.v), c.want) << c.v;
}

class RadarReadouts : public testing::Test {
 protected:
  // The order matters. The database is emptied before Model writes the range into it, and the
  // seams are in place before any radar call. Markers and draw state live in the radar modules,
  // not in the database, so they are reset one by one.
  void SetUp() override {
    TEST_UI_vInit();
    // Pixel checks compare palette entries, which works only if different entries have different
    // colours.
    TEST_UI_vDistinctColors();
    H_DATABASE_vInit();
    RADAR_vSetSeams(&kSeams);
    g_xOrigin = 0;
    T_RADAR_vClearShowTopGrayBorder();
    Model(RADAR_MODEL_PULSA_6, 3);  // 0.75 NM
    Marker(0, RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED);
    Marker(1, RADAR_MARKER_NOT_PLACED, RADAR_MARKER_NOT_PLACED);
    T_RADAR_READOUTS_vResetDrawState();
  }
  // These tests share a process, so the seam table and the radar state must not stay behind for
  // the next one.
  void TearDown() override {
    RADAR_vSetSeams(nullptr);
    T_RADAR_DRAW_vSetState(RADAR_STATE_NOT_PRESENT, 0);
  }
  static void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Sets state and range index in the drawing module and the matching distance in the database.
  // The index goes to the module unchanged, but an index of 16 or more takes entry 0 for the
  // distance, so the table is not read past the entries used here.
  static void Model(U32 model, U32 idx) {
    T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, model);
    T_RADAR_DRAW_vSetRange(model, idx);
    const float* t = U_RADAR_SERVER_CHIRP_bIsQuantumRadar(model) ? s_RadarRangeInNMTable_Chirp : s_RadarRangeInNMTable;
    H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), t[idx < 16 ? idx : 0], P_NORMAL, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  }
  static void Marker(U32 m, float e, float v) {
    T_RADAR_DRAW_vItemChanged(m == 0 ? FCID("CRE1") : FCID("CRE2"), Bits(e));
    T_RADAR_DRAW_vItemChanged(m == 0 ? FCID("CRV1") : FCID("CRV2"), Bits(v));
  }
  // Expected widths are measured with the same font that Text draws with, so the tests hold no
  // glyph widths of their own.
  static U32 W(const char* pc) { return G_STRING_u32GetWidth(myriad_pro_bold_size14_font_def_ptr, pc); }
  static void Text(TestScreen& s, S32 x, S32 y, const char* pc, U32 entry = 35) {
    POINT pt = {x, y};
    G_STRING_vPut(&s.bmp, TEST_UI_Entry(entry), &pt, myriad_pro_bold_size14_font_def_ptr, pc);
  }
  static void Rect(TestScreen& s, S32 x, S32 y, S32 w, S32 h, COLOR c) {
    POINT pt = {x, y};
    G_BOX_vDrawFilled(&s.bmp, c, &pt, static_cast<U32>(w), static_cast<U32>(h));
  }
  // Compares the whole 1024 x 600 page and returns the number of differing pixels. px and py
  // receive the first one, scanning row by row from row 0; they keep their old values if the pages
  // are equal, and must be passed together.
  static S32 Diff(const TestScreen& a, const TestScreen& b, S32* px = nullptr, S32* py = nullptr) {
    S32 n = 0;
    for (S32 y = 0; y < 600; ++y)
      for (S32 x = 0; x < 1024; ++x)
        if (a.get(x, y) != b.get(x, y)) {
          if (n == 0 && px != nullptr) *px = x, *py = y;
          ++n;
        }
    return n;
  }
};

COLOR E(U32 i) { return TEST_UI_Entry(i); }

TEST_F(RadarReadouts, TheLeftColumnIs88HighWithBothBoxes44WithOneAndNoneWithout) {
  TestScreen s;
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, -1), 0);
  EXPECT_FALSE(T_RADAR_bGainBoxActive());
  Set("CRGN", 128);
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, -1), 44);
  EXPECT_TRUE(T_RADAR_bGainBoxActive());
  EXPECT_FALSE(T_RADAR_bEblVrm1BoxActive());
  // 145 is the least width. With marker 1 placed, the width is that of its VRM line plus 28, if
  // that is more.
  EXPECT_EQ(T_RADAR_vComputeLeftReadoutBoxWidth(), 145);
  Marker(0, 45.0f, 0.5f);
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, 0), 88);
  EXPECT_TRUE(T_RADAR_bEblVrm1BoxActive());
  EXPECT_EQ(T_RADAR_vComputeLeftReadoutBoxWidth(),
            static_cast<S32>(std::max<U32>(W("VRM") + W("1") + W(":") + W("0.500") + W("nm") + 28, 145)));
  // Emptying the database removes the gain but not the marker, which the drawing module holds, so
  // one box of 44 remains.
  H_DATABASE_vInit();  // no gain: marker 1's box alone
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, 0), 44);
  // NaN compares unequal to every value, so a plain comparison with RADAR_MARKER_NOT_PLACED would
  // take it for a placed ring.
  Marker(0, 45.0f, std::nanf(""));
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, 0), 0) << "a ring that is not a number counts as not placed";
}

TEST_F(RadarReadouts, ColumnsArePlacedByTheSplitAndTheWidestLine) {
  TestScreen s;
  Set("CRGN", 128);
  Set("CVEW", RADAR_PLUS_CHART_VIEW_PRIORITY);
  H_DATABASE_bUpdateEverythingS32(FCID("SZRC"), 40, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, 0);
  // 40 percent of 1024 is 409.6, cut to 409, and 3 more give 412.
  EXPECT_EQ(T_RADAR_READOUTS_s32LastLeftX(), 412) << "3 + 40 x 1024 / 100";
  g_xOrigin = 160;
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), DATA_BOXES_ON);
  T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, 0);
  // With data boxes on, the percentage applies to the columns right of the origin: 40 x 864 / 100
  // is cut to 345, and 160 + 3 + 345 gives 508.
  EXPECT_EQ(T_RADAR_READOUTS_s32LastLeftX(), 160 + 3 + 40 * (1024 - 160) / 100);
  // The drawing module keeps this switch and SetUp does not reset it, so the test turns it off
  // again itself.
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), 0);
  // The right column: as wide as the widest of its lines, ending at 1021.
  Marker(1, 10.0f, 12.345f);
  T_RADAR_vDrawReadoutInfoBox(&s.bmp, 0, 0);
  const U32 range = std::max<U32>(W("Radar") + W(":") + W("0.75") + W("nm") + 24, 145);
  const U32 ring = std::max<U32>(W("Ring") + W(":") + W("0.25") + W("nm") + 24, 145);
  // The ring of 12.345 is written as "12", so the width follows the shortened text. Marker lines
  // add 28 to their text where range and ring lines add 24, and none goes below 145.
  const U32 vrm = std::max<U32>(W("VRM") + W("2") + W(":") + W("12") + W("nm") + 28, 145);
  EXPECT_EQ(T_RADAR_vComputeRadarRangeWidth(), range);
  EXPECT_EQ(T_RADAR_vComputeRingIntervalWidth(), ring);
  EXPECT_EQ(T_RADAR_vComputeVRMWidth(1), vrm);
  // All lines share one column, so the widest sets its left edge: at the least width of 145 it
  // starts at 876.
  EXPECT_EQ(T_RADAR_READOUTS_s32LastRightX(), 1021 - static_cast<S32>(std::max({range, ring, vrm})));
}

// Every box shape without contents (an fcid of no box) against its table of rectangles.
TEST_F(RadarReadouts, TheFourBoxShapesMatchTheirTablesPixelByPixel) {
  // Rows count upwards from the bottom of the screen, so y is the lower edge of a box. The
  // right-hand shapes keep their outer edge at column 1023 whatever x and w are, which is why this
  // x leaves a gap before it.
  const S32 x = 300, y = 100, w = 160;
  // The colours of the bands for marker 1 on the left and marker 2 on the right. Both are above
  // 0xFF, which is how the loop below tells them from palette entries.
  const COLOR m1 = 0x6E7E, m2 = 0x3317;
  struct Shape {
    const char* what;
    bool bUpper, bGrey;
    READOUT_BOX_POSITION side;
    std::vector<std::vector<S32>> rects;  // x, y, w, h, colour (entry or, above 0xFF, a colour)
  };
  // h is the height of a lower box's body, and hg is the height when it has the grey top, two rows
  // more. o is the first row of an upper box, which starts two rows above the given y.
  const S32 h = 44, hg = 46, o = y + 2;
  // The rectangles are painted in the order listed, and later ones win where they overlap. In the
  // upper left shape the column at x + w + 2 reaches row y + 49, and the marker band listed after
  // it covers that row.
  const std::vector<Shape> shapes = {
      {"lower left", false, false, LEFT_READOUTBOX,
       {{x, y, 1, h, 236}, {x + 1, y, w, h, 238}, {x, y + 44, w + 2, 1, 236}, {x, y + 45, w + 4, 2, 32},
        {x + w + 1, y, 1, h, 239}, {x + w + 2, y, 2, h + 3, 32}}},
      {"lower left, grey top", false, true, LEFT_READOUTBOX,
       {{x, y, 1, hg, 236}, {x + 1, y, w, hg, 238}, {x + 5, y + 44, w - 8, 2, 236}, {x + w + 1, y, 1, hg, 239},
        {x + w + 2, y, 2, hg + 3, 32}, {x + w + 4, y, 3, 49, m1}}},
      {"lower right, grey top", false, true, RIGHT_READOUTBOX,
       {{x, y, 2, hg + 1, 32}, {x + 2, y, 1, hg, 236}, {x + 3, y, w, hg, 238}, {x + 7, y + 44, w - 8, 2, 236},
        {1023, y, 1, hg, 239}, {x - 3, y, 3, 48, m2}}},
      {"lower right", false, false, RIGHT_READOUTBOX,
       {{x, y, 2, h + 1, 32}, {x + 2, y, 1, h, 236}, {x + 3, y, w, h, 238}, {x + 2, y + 44, w + 2, 1, 236},
        {x, y + 45, w + 4, 2, 32}, {1023, y, 1, h, 239}}},
      {"upper left", true, false, LEFT_READOUTBOX,
       {{x, o, 1, 44, 236}, {x + 1, o, w, 44, 238}, {x, y + 46, w + 2, 1, 236}, {x, y + 47, w + 2, 2, 32},
        {x + w + 1, o, 1, 44, 239}, {x + w + 2, o, 2, 48, 32}, {x, y + 49, w + 7, 3, m1}, {x + w + 4, o, 3, 47, m1}}},
      {"upper right, grey top", true, true, RIGHT_READOUTBOX,
       {{x, o, 2, 45, 32}, {x + 2, o, 1, 44, 236}, {x + 3, o, w, 44, 238}, {x + 7, y + 46, w - 8, 2, 236},
        {1023, o, 1, 44, 239}, {x - 3, o, 3, 47, m2}, {x - 3, y + 49, w + 6, 3, m2}}},
  };
  for (const Shape& sh : shapes) {
    // Both pages are new for each shape, so a stray pixel outside the rectangles also shows up as
    // a difference.
    TestScreen got, want;
    if (sh.bUpper)
      T_RADAR_vDrawUpperReadoutBox(&got.bmp, POINT{x, y}, sh.bGrey ? TRUE : FALSE, FCID("XXXX"), w, sh.side);
    else
      T_RADAR_vDrawUnderReadoutBox(&got.bmp, POINT{x, y}, sh.bGrey ? TRUE : FALSE, FCID("XXXX"), w, sh.side);
    for (const auto& r : sh.rects) Rect(want, r[0], r[1], r[2], r[3], r[4] > 0xFF ? static_cast<COLOR>(r[4]) : E(r[4]));
    S32 fx = 0, fy = 0;
    EXPECT_EQ(Diff(got, want, &fx, &fy), 0) << sh.what << ": first difference at " << fx << "," << fy;
  }
}

// The pane of the simulator: pulse 0.75 NM with 3 rings, gain 128, head up.
TEST_F(RadarReadouts, GainAndRangeBoxesShowTheirTextsWhereTheRulesPlaceThem) {
  // The expected ring text rests on this: 0.75 NM divided by 3 rings gives the "0.25" composed
  // below.
  ASSERT_EQ(U_RADAR_u8RangeRings(RADAR_MODEL_PULSA_6, 3), 3);
  Set("CRGN", 128);
  Set("SRRO", 1);
  TestScreen got, want;
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&got.bmp, 0, -1), 44);
  // Left: the gain box at (0, 0), 145 wide.
  const S32 w = 145;
  for (const auto& r : std::vector<std::vector<S32>>{{0, 0, 1, 44, 236}, {1, 0, w, 44, 238}, {0, 44, w + 2, 1, 236},
                                                     {0, 45, w + 4, 2, 32}, {w + 1, 0, 1, 44, 239},
                                                     {w + 2, 0, 2, 47, 32}})
    Rect(want, r[0], r[1], r[2], r[3], E(r[4]));
  // Labels start at L and values end at R, which is 142 for the width of 145. Values are placed by
  // subtracting their width, so the gain's leading space counts as part of it.
  const S32 L = 5, R = w - 3;
  Text(want, L, 6, "Gain");
  Text(want, L + static_cast<S32>(W("Gain")), 6, ":");
  Text(want, R - static_cast<S32>(W(" 128")), 6, " 128");
  Text(want, L, 25, "H");
  Text(want, L + static_cast<S32>(W("H")) + 5, 25, "Up");
  // Right: the range box.
  const S32 wr = static_cast<S32>(std::max(T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth()));
  const S32 xr = 1021 - wr;
  for (const auto& r : std::vector<std::vector<S32>>{{xr, 0, 2, 45, 32}, {xr + 2, 0, 1, 44, 236},
                                                     {xr + 3, 0, wr, 44, 238}, {xr + 2, 44, wr + 2, 1, 236},
                                                     {xr, 45, wr + 4, 2, 32}, {1023, 0, 1, 44, 239}})
    Rect(want, r[0], r[1], r[2], r[3], E(r[4]));
  // The box ends at a fixed column, so Rr is 1020 for any width. The unit ends there, and the
  // number ends where the unit begins.
  const S32 Lr = xr + 7, Rr = xr + wr - 1;
  const S32 wu = static_cast<S32>(W("nm"));
  Text(want, Lr, 6, "Ring");
  Text(want, Lr + static_cast<S32>(W("Ring")), 6, ":");
  Text(want, Rr - static_cast<S32>(W("0.25")) - wu, 6, "0.25");
  Text(want, Rr - wu, 6, "nm");
  Text(want, Lr, 25, "Radar");
  Text(want, Lr + static_cast<S32>(W("Radar")), 25, ":");
  Text(want, Rr - static_cast<S32>(W("0.75")) - wu, 25, "0.75");
  Text(want, Rr - wu, 25, "nm");
  S32 fx = 0, fy = 0;
  EXPECT_EQ(Diff(got, want, &fx, &fy), 0) << "first difference at " << fx << "," << fy << " got " << got.get(fx, fy)
                                          << " want " << want.get(fx, fy);
  // An orientation outside the three: "Up" alone at x + 10.
  Set("SRRO", 9);
  TestScreen got9, want9;
  // Only the orientation line may change, so the expected page starts as a copy of the first one.
  // The fill then clears rows 21 to 43, which leaves the gain line below and the border in row 44
  // as they were.
  want9.store = got.store;  // the same page, with "Up" alone instead of "H" and "Up"
  T_RADAR_vDrawReadoutInfoBox(&got9.bmp, 0, -1);
  Rect(want9, 1, 21, w, 23, E(238));
  Text(want9, 10, 25, "Up");
  EXPECT_EQ(Diff(got9, want9, &fx, &fy), 0) << "first difference at " << fx << "," << fy << " got "
                                            << got9.get(fx, fy) << " want " << want9.get(fx, fy);
}

TEST_F(RadarReadouts, AStackedMarkerBoxShowsItsBearingAndRing) {
  Set("CRGN", 128);
  Marker(0, -90.0f, 10.0f);
  TestScreen got;
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&got.bmp, 0, 0), 88);
  const S32 w = T_RADAR_vComputeLeftReadoutBoxWidth();
  // The upper box's texts: "10.000" ending at R minus the unit, "270º" ending at the icon.
  TestScreen want;
  const S32 R = w - 3, wu = static_cast<S32>(W("nm"));
  // The marker box is stacked on the gain box, so its texts sit 44 rows higher than in a box at
  // row 0. The ring stands 8 rows above the box's start and the bearing 27.
  Text(want, R - wu - static_cast<S32>(W("10.000")), 44 + 8, "10.000");
  Text(want, R - static_cast<S32>(G_ICON_u32GetWidth(&EBL1_Icon)) - static_cast<S32>(W("270\xBA")), 44 + 27, "270\xBA");
  for (S32 y = 44 + 8; y < 44 + 40; ++y)
    for (S32 x = R - 120; x < R - static_cast<S32>(G_ICON_u32GetWidth(&EBL1_Icon)); ++x) {
      // Only the glyph pixels are compared, because the expected page holds no box, unit or icon.
      // Extra pixels drawn elsewhere would not be noticed here.
      if (want.get(x, y) == E(35)) {
        ASSERT_EQ(got.get(x, y), E(35)) << x << "," << y;
      }
    }
  // Marker band over the pair: 0x6E7E along the top at y + 49.
  EXPECT_EQ(got.get(10, 44 + 49), 0x6E7E);
  // The band is three columns wide and starts at w + 4, so w + 5 is its middle.
  EXPECT_EQ(got.get(w + 5, 20), 0x6E7E) << "the lower box's band beside it";
}

TEST_F(RadarReadouts, ChirpRangeIndexesDrawTheirImagesAndIndexesOutsideTheTablesTheLabelAlone) {
  EXPECT_EQ(T_RADAR_READOUTS_pRangeIcon(7), &Yv_Radar_Range_1_12nm);
  EXPECT_EQ(T_RADAR_READOUTS_pIntervalIcon(7), &Yv_Radar_Range_1_4nm);
  EXPECT_EQ(T_RADAR_READOUTS_pIntervalIcon(3), &Yv_Radar_Range_3_16nm);
  // 16 is the first index past the tables. 0xFFFFFFFF would pass as -1 in a signed comparison, so
  // it tests that large values are refused too.
  EXPECT_EQ(T_RADAR_READOUTS_pRangeIcon(16), nullptr);
  EXPECT_EQ(T_RADAR_READOUTS_pIntervalIcon(0xFFFFFFFF), nullptr);
  Model(RADAR_MODEL_CHIRP, 7);
  Set("CRGN", 50);
  Set("SRMO", 1);
  TestScreen got;
  T_RADAR_vDrawReadoutInfoBox(&got.bmp, 0, 0);
  const S32 xr = T_RADAR_READOUTS_s32LastRightX();
  const S32 wr = 1021 - xr, Rr = xr + wr - 1;
  // The images at (R - width, y + 6) and (R - width, y + 25), no range text.
  TestScreen icons;
  // The images are composed on the box's own background colour. Pixels that still have it
  // afterwards were not changed by an image and are left out of the comparison.
  Rect(icons, 0, 0, 1024, 600, E(238));
  POINT a = {Rr - static_cast<S32>(G_ICON_u32GetWidth(&Yv_Radar_Range_1_4nm)), 6};
  G_ICON_vPut(&icons.bmp, &Yv_Radar_Range_1_4nm, &a);
  POINT b = {Rr - static_cast<S32>(G_ICON_u32GetWidth(&Yv_Radar_Range_1_12nm)), 25};
  G_ICON_vPut(&icons.bmp, &Yv_Radar_Range_1_12nm, &b);
  S32 drawn = 0;
  for (S32 y = 6; y < 44; ++y)
    for (S32 x = Rr - 44; x < Rr; ++x)
      if (icons.get(x, y) != E(238)) {
        ++drawn;
        ASSERT_EQ(got.get(x, y), icons.get(x, y)) << x << "," << y;
      }
  // Guards against an empty comparison: if the images had left no pixels in the area, the loop
  // above would pass without testing anything.
  EXPECT_GT(drawn, 20);
  // "SRRI" 16 and 0xFFFFFFFF, "SRMO" 4 and 255: the boxes are drawn with their labels alone.
  for (U32 idx : {16u, 0xFFFFFFFFu}) {
    for (U32 mode : {4u, 255u}) {
      // The index goes to the drawing module directly, so the distance stored for index 7 stays in
      // the database and must not appear as text either.
      T_RADAR_DRAW_vSetRange(RADAR_MODEL_CHIRP, idx);
      Set("SRMO", mode);
      TestScreen bad;
      EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&bad.bmp, 0, 0), 44);
      // Without an image the line is just label and padding, so the width falls back to that sum
      // or to 145.
      EXPECT_EQ(T_RADAR_vComputeRadarRangeWidth(), std::max<U32>(W("Radar") + W(":") + 24, 145));
      const S32 x2 = T_RADAR_READOUTS_s32LastRightX(), R2 = 1021 - 1;
      // The 40 columns before the right margin, where an image or number would end, must be plain
      // background. The second loop checks the same for the mode name in the left box, whose
      // margin is at 142.
      for (S32 y = 6; y < 44; ++y)
        for (S32 x = R2 - 40; x < R2; ++x) ASSERT_EQ(bad.get(x, y), E(238)) << idx << " " << mode << " at " << x << "," << y;
      for (S32 y = 6; y < 24; ++y)
        for (S32 x = 145 - 3 - 40; x < 145 - 3; ++x) ASSERT_EQ(bad.get(x, y), E(238)) << "no mode name " << mode;
      EXPECT_LT(x2, 1021);
    }
  }
}

TEST_F(RadarReadouts, TheInformationLayersDrawingSkipsExactlyOnePaneFrame) {
  Set("CRGN", 128);
  EXPECT_FALSE(T_RADAR_READOUTS_bTakeInfoLayerDrawing());
  // Raises a flag that is good for one frame. Taking it returns TRUE once and clears it, so the
  // pane leaves out its boxes a single time and then draws them again without being told.
  T_RADAR_vSetReadoutBoxDrawing();
  EXPECT_EQ(T_RADAR_READOUTS_eDrawState(), READOUTBOX_DRAW_IN_WAYPOINTBOX);
  EXPECT_TRUE(T_RADAR_READOUTS_bTakeInfoLayerDrawing()) << "this frame skips its boxes";
  EXPECT_FALSE(T_RADAR_READOUTS_bTakeInfoLayerDrawing()) << "the next one draws them";
  // Through the pane itself.
  std::vector<U32> store(1024 * 600 / 2, 0);
  TestScreen page;
  WINDOW_SPECIFICATION window = {};
  window.currentLayer = RADAR_VIEW_PRIORITY;
  window.drawWindow = {0, 599, 1023, 0};
  T_RADAR_vSetReadoutBoxDrawing();
  T_RADAR_vDrawView(&page.bmp, &window);
  // Column 1, row 10 lies inside the body of the gain box, so it has entry 238 exactly when that
  // box was drawn.
  EXPECT_NE(page.get(1, 10), E(238)) << "skipped";
  T_RADAR_vDrawView(&page.bmp, &window);
  EXPECT_EQ(page.get(1, 10), E(238)) << "drawn again";
}

TEST_F(RadarReadouts, TheInformationLayerPlacesTheBoxesAtItsOwnHeight) {
  Set("CRGN", 128);
  TestScreen s;
  EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&s.bmp, 160, 60), 44);
  // The height moves the box up to row 60, but the 160 does not shift it sideways: its edge is
  // still in column 0. Row 59 below stays untouched.
  EXPECT_EQ(s.get(0, 60), E(236)) << "the left edge from row 60";
  EXPECT_EQ(s.get(0, 59), TEST_UI_BACKGROUND);
  EXPECT_EQ(s.get(1, 60 + 45), E(32)) << "the top band";
}

// The three CHIRP gauges: rain 0 ("Off", inactive), sea 11 (level 2), gain
// 100 (level 10), composed by hand in the order of the rules.
TEST_F(RadarReadouts, TheGainGaugesShowTheirLevelsAndZeroAsOffOrAuto) {
  Set("SRFC", 0);
  Set("CRSC", 11);
  Set("CRGN", 100);
  const WINDOW_LOCATION pane = {0, 599, 1023, 0};
  TestScreen got, want;
  T_RADAR_vDrawGainGauges(&got.bmp, pane);
  // The gauges stand against the right edge of the pane, starting at column 909.
  const S32 x = 1023 - 114;
  const S32 H = static_cast<S32>(G_ICON_u32GetHeight(&Radar_Gauge_Inactive_icon));
  const U32 Wi = G_ICON_u32GetWidth(&Radar_Gauge_Inactive_icon);
  // level is null for a gauge at zero, which then shows the inactive icon alone instead of the
  // active icon with a level on top.
  struct Gauge {
    const char* label;
    S32 labelY;
    const char* value;
    const ICON* level;
  };
  // The labels are 101 rows apart, the same as the height of each backdrop, so the three backdrops
  // meet without a gap and without being blended twice.
  const Gauge gauges[3] = {{"Rain", 134, "Off", nullptr},
                           {"Sea", 235, "11", &Radar_Gauge_Level2_icon},
                           {"Gain", 336, "100", &Radar_Gauge_Level10_icon}};
  for (const Gauge& g : gauges) {
    const S32 iconY = g.labelY - 5 - H;
    POINT box = {x, iconY - 9};
    // The backdrop is blended into what is already on the page, so it has to be painted before the
    // texts, lines and icons.
    G_BOX_vDrawFilledAlpha(&want.bmp, E(32), &box, Wi, 101, 51);
    Text(want, x, g.labelY, g.label);
    Rect(want, x, g.labelY - 3, 1023 - 17 - x + 1, 1, E(237));
    Rect(want, x, g.labelY - 4, 1023 - 17 - x + 1, 1, E(237));
    Text(want, x, g.labelY - 18, g.value, 241);
    POINT at = {x, iconY};
    if (g.level == nullptr) {
      G_ICON_vPut(&want.bmp, &Radar_Gauge_Inactive_icon, &at);
    } else {
      G_ICON_vPut(&want.bmp, &Radar_Gauge_Active_icon, &at);
      G_ICON_vPut(&want.bmp, g.level, &at);
    }
  }
  S32 fx = 0, fy = 0;
  EXPECT_EQ(Diff(got, want, &fx, &fy), 0) << "first difference at " << fx << "," << fy;
  // Levels 1 to 10 by the value: 1-10 level 1, 11 level 2, 100 level 10; sea 0 reads "Auto".
  for (const auto& [v, level] : {std::pair{1u, &Radar_Gauge_Level1_icon}, std::pair{10u, &Radar_Gauge_Level1_icon},
                                 std::pair{11u, &Radar_Gauge_Level2_icon}, std::pair{255u, &Radar_Gauge_Level10_icon}}) {
    // Levels go up in steps of ten, with a part of a step counted as a whole one: 10 is still
    // level 1 and 11 is level 2. 255 would be far beyond the last level and stays at 10.
    Set("CRSC", v);
    TestScreen a, b;
    T_RADAR_vDrawGainGauges(&a.bmp, pane);
    POINT at = {x, 235 - 5 - H};
    G_ICON_vPut(&b.bmp, &Radar_Gauge_Active_icon, &at);
    G_ICON_vPut(&b.bmp, level, &at);
    for (S32 yy = at.y; yy < at.y + H; ++yy)
      for (S32 xx = x; xx < x + static_cast<S32>(Wi); ++xx)
        if (b.get(xx, yy) == E(80 + 10)) {
          ASSERT_EQ(a.get(xx, yy), b.get(xx, yy)) << v << " at " << xx << "," << yy;
        }
  }
  // Zero reads "Auto" on the sea gauge, where the rain gauge reads "Off", but the icon is the
  // inactive one for both.
  Set("CRSC", 0);
  TestScreen a, b;
  T_RADAR_vDrawGainGauges(&a.bmp, pane);
  Text(b, x, 235 - 18, "Auto", 241);
  POINT at = {x, 235 - 5 - H};
  G_ICON_vPut(&b.bmp, &Radar_Gauge_Inactive_icon, &at);  // drawn over the text, as in the rules
  S32 n = 0;
  for (S32 yy = 235 - 18; yy < 235 - 6; ++yy)
    for (S32 xx = x; xx < x + 40; ++xx)
      if (b.get(xx, yy) == E(241)) {
        ++n;
        ASSERT_EQ(a.get(xx, yy), E(241)) << xx << "," << yy;
      }
  EXPECT_GT(n, 20);
}

TEST_F(RadarReadouts, TheCaptionsAreCentredRightOfTheDataBoxes) {
  WINDOW_SPECIFICATION window = {};
  window.currentLayer = RADAR_VIEW_PRIORITY;
  window.drawWindow = {0, 599, 1023, 0};
  g_xOrigin = 160;
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), DATA_BOXES_ON);
  T_RADAR_vLoadStandbyMessageLayer(TRUE);
  T_RADAR_vLoadSimMessageLayer(TRUE);
  TestScreen s;
  T_RADAR_vDrawStandbyMessage(&s.bmp, &window);
  T_RADAR_vDrawSimMessage(&s.bmp, &window);
  // The caption is centred in the space right of the origin: (1023 - 160 - 179) / 2 is 342, so it
  // starts at column 502 and its last column is 681.
  const S32 x0 = 160 + (1023 - 160 - 179) / 2;
  EXPECT_EQ(s.get(x0, 565), E(32)) << "standby: the top line of the box at y0";
  EXPECT_EQ(s.get(x0 - 1, 565), TEST_UI_BACKGROUND);
  EXPECT_EQ(s.get(x0 + 179, 565), E(32));
  EXPECT_EQ(s.get(x0 + 180, 565), TEST_UI_BACKGROUND);
  EXPECT_EQ(s.get(x0 + 2, 568), E(241)) << "its background";
  // Both captions share the same columns and differ in height, with standby near the top of the
  // screen and simulation on row 0.
  EXPECT_EQ(s.get(x0, 0), E(236)) << "simulation: the left bevel at the bottom";
  EXPECT_EQ(s.get(x0 + 2, 2), E(237));
  EXPECT_EQ(s.get(x0, 34), E(32));
  T_RADAR_vLoadStandbyMessageLayer(FALSE);
  T_RADAR_vLoadSimMessageLayer(FALSE);
  TestScreen none;
  T_RADAR_vDrawStandbyMessage(&none.bmp, &window);
  EXPECT_EQ(none.get(x0, 565), TEST_UI_BACKGROUND) << "no caption without its layer";
  // The switch would otherwise stay on in the drawing module and shift the boxes of later tests.
  T_RADAR_DRAW_vItemChanged(FCID("SDBO"), 0);
}

}  // namespace
