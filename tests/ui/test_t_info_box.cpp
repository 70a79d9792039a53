// Readout boxes: measuring, backgrounds, the digits box with small tenths and blinking, and the
// layout questions of the readout column.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/info/u_fonts.h"

namespace {

// Stands in for the database's monotonic clock and moves only when a test adds to it, so an item
// expires at a chosen point and not by waiting.
std::atomic<U64> s_now{1000000};
U64 s_monotonic(void) { return s_now.load(); }

class InfoBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    // Gives the table entries colours that can be told apart, so a pixel shows which entry it was
    // drawn with. Entry 35 is made white after this, as the checks look for text by that colour.
    TEST_UI_vDistinctColors();
    gCOLOR_pcolColorTable[35] = G_COLOR_WHITE;  // readout texts are drawn in entry 35
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
    // The database is shared by the cases in the process, so slots, "INIP" and the box option left
    // by an earlier one are cleared. "INIP" matters most, as it switches the layout to the
    // navigation slots.
    for (const FOURCHARID id : fcidSelectionSonar) H_DATABASE_vDeleteEntry(id);
    for (const FOURCHARID id : fcidSelectionNavigation) H_DATABASE_vDeleteEntry(id);
    H_DATABASE_vDeleteEntry(FCID("INIP"));
    // Fixes the depth unit, so that 12.3 metres is shown as "12.3" with "m".
    H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_METRES, P_HIGHEST, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  }
  const FONT_DEF* value = myriad_pro_bold_size62_font_def_ptr;
  const FONT_DEF* tenths = myriad_pro_bold_size32_font_def_ptr;
  const FONT_DEF* units = myriad_pro_bold_size14_font_def_ptr;
};

// The timeout is given only by the case that needs an item to expire; otherwise the value stays
// valid.
void s_vDepth(const char (&id)[5], float metres, U32 timeout = DB_NEVER_EXPIRES) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), metres, P_HIGHEST, D_DEPTH, nullptr, timeout);
}
// The type can be changed so that a case can store a slot or choice that should not count as an
// ordinary id.
void s_vFcid(FOURCHARID id, FOURCHARID value, DATA_TYPE type = D_FCID) {
  H_DATABASE_bUpdateEverythingU32(id, value, P_HIGHEST, type, nullptr, DB_NEVER_EXPIRES);
}

// The white pixels of rows y0..y1, cropped to their bounding box, as text rows.
std::vector<std::string> s_mask(const TestScreen& s, S32 y0, S32 y1) {
  // The bounds start inside out, so the first white pixel sets all four. Here top is the largest
  // y, as y grows upwards on these screens.
  S32 x0 = 1 << 30, x1 = -1, top = -1, bottom = 1 << 30;
  for (S32 y = y0; y <= y1; y++) {
    for (S32 x = 0; x < s.bmp.pixels_wide; x++) {
      if (s.get(x, y) != G_COLOR_WHITE) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), top = std::max(top, y), bottom = std::min(bottom, y);
    }
  }
  std::vector<std::string> rows;
  // Goes from the highest y down, so the rows read as on the screen. If no pixel was white, x1 is
  // still -1 and the result is empty. Cropping makes two drawings comparable wherever they stand.
  for (S32 y = top; y >= bottom && x1 >= 0; y--) {
    std::string row;
    for (S32 x = x0; x <= x1; x++) row += s.get(x, y) == G_COLOR_WHITE ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST_F(InfoBox, MeasureAddsTheBorder) {
  s_vDepth("XDEP", 12.3f);
  // The width of digits and unit alone, with the value font also passed for the tenths; it is the
  // base for the sums below.
  const S32 text = T_INFO_nInfoStrings(nullptr, nullptr, nullptr, 0, FCID("XDEP"), value, units, value, SMALL_TENTHS,
                                       0, 40, nullptr, nullptr);
  ASSERT_GT(text, 0);
  struct Row {
    INFO_BOX_STYLE style;
    S32 extra;
  };
  for (const Row& row : {Row{IBS_GRAY_ROUNDED_BORDER, 13}, Row{IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER, 13},
                         Row{IBS_NONE, 1}, Row{IBS_WHITE_BAR, 1}, Row{IBS_TORVA_DARK_GRAY_BAR, 1}}) {
    // The rounded border styles add 13 pixels and the others 1: a text of 100 would give 113 or
    // 101.
    EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FCID("XDEP"), value, units, row.style, 0), text + row.extra) << row.style;
  }
  // The first argument is a least width: 500 wins over the narrower text. A missing item with a
  // least width of 0 measures 0.
  EXPECT_EQ(T_INFO_nMeasureInfoBox(500, FCID("XDEP"), value, units, IBS_NONE, 0), 500);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FCID("XMIS"), value, units, IBS_NONE, 0), 0);
  // With small tenths the box is measured with the tenths rule.
  S32 vw = 0;
  T_INFO_nInfoStrings(nullptr, nullptr, nullptr, 0, FCID("XDEP"), value, units, tenths, SMALL_TENTHS, 0, 40, &vw,
                      nullptr);
  // The tenth is measured as '4' although the value ends in 3, so the width expected does not
  // depend on which tenth is shown.
  EXPECT_EQ(vw, static_cast<S32>(G_STRING_u32GetWidth(value, "12") + G_FONTS_u32GetWidth(tenths, '4') + 8));
  const S32 uw = static_cast<S32>(G_STRING_u32GetWidth(units, "m"));
  EXPECT_EQ(T_INFO_nMeasureDigitsInfoBox(0, FCID("XDEP"), value, units, tenths, SMALL_TENTHS, IBS_NONE, 0), vw + uw + 1);
}

TEST_F(InfoBox, BarStartsLowerAboveRowZero) {
  struct Row {
    S32 x, y;
    TestScreen::Box want;
  };
  // Above row 0 the bar starts one row lower and is two rows higher: y = 30 and height 20 give 29
  // and 22. Negative positions count back from the far edges of the 1024 by 600 screen: -100 gives
  // 924, and -50 gives 550, so the bar starts at 549.
  for (const Row& row : {Row{10, 30, {10, 29, 50, 22}}, Row{10, 0, {10, 0, 50, 20}}, Row{-100, -50, {924, 549, 50, 22}}}) {
    TestScreen s;
    T_INFO_vDrawInfoBar(&s.bmp, 50, 20, row.x, row.y, IBS_WHITE_BAR);
    const TestScreen::Box b = s.colored(TEST_UI_Entry(128));
    EXPECT_EQ(b.x, row.want.x) << row.x << "," << row.y;
    EXPECT_EQ(b.y, row.want.y) << row.x << "," << row.y;
    EXPECT_EQ(b.w, row.want.w);
    EXPECT_EQ(b.h, row.want.h);
  }
  // Colour entries by style.
  struct Style {
    INFO_BOX_STYLE style;
    U32 entry;
  };
  for (const Style& st : {Style{IBS_BLACK_BAR, 131}, Style{IBS_RED_BAR, 132},
                          Style{IBS_TORVA_LIGHT_GRAY_BAR, 236}, Style{IBS_TORVA_DARK_GRAY_BAR, 238},
                          Style{IBS_TORVA_SKERRYMOOR_YELLOW_BAR, 241}, Style{IBS_DK_GRAY_ROUNDED_BAR, 130}}) {
    TestScreen s;
    T_INFO_vDrawInfoBar(&s.bmp, 60, 30, 100, 0, st.style);
    // The middle of the box: 100 + 60 / 2 = 130 across and 30 / 2 = 15 up, clear of rounded
    // corners.
    EXPECT_EQ(s.get(130, 15), TEST_UI_Entry(st.entry)) << st.style;
  }
  TestScreen border;
  T_INFO_vDrawInfoBar(&border.bmp, 60, 30, 100, 0, IBS_GRAY_ROUNDED_BORDER);
  // Row 0 is the edge, drawn in the border's entry, and row 15 is the fill. Taking the middle
  // column keeps the check away from the corners.
  EXPECT_EQ(border.get(130, 0), TEST_UI_Entry(130));
  EXPECT_EQ(border.get(130, 15), TEST_UI_Entry(128));
  TestScreen none;
  T_INFO_vDrawInfoBar(&none.bmp, 60, 30, 100, 0, IBS_NONE);
  EXPECT_EQ(none.drawn().w, 0);
}

TEST_F(InfoBox, SmallTenthsDrawTheTenthsInTheirFont) {
  s_vDepth("XDEP", 12.3f);
  // Gives back only the shape of the digits, so the place where the box justifies them does not
  // matter for the comparison.
  auto draw = [&](DIGITS_FORMAT format) {
    TestScreen s(400, 200);
    const S32 w = T_INFO_nDrawDigitsInfoBox(&s.bmp, 0, 100, 10, 0, FCID("XDEP"), value, units, tenths, format, IBS_NONE,
                                            INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, 0);
    EXPECT_GT(w, 0);
    return s_mask(s, 0, 80);  // the value's rows, below the units in the corner
  };
  TestScreen ref(400, 200);
  POINT at{50, 4};
  G_STRING_vPut(&ref.bmp, G_COLOR_WHITE, &at, value, "12");
  // The same point is used for both calls, so ".3" follows "12". The decimal point belongs to the
  // tenths and is in the small font.
  G_STRING_vPut(&ref.bmp, G_COLOR_WHITE, &at, tenths, ".3");
  EXPECT_EQ(draw(SMALL_TENTHS), s_mask(ref, 0, 80));
  TestScreen large(400, 200);
  POINT at2{50, 4};
  G_STRING_vPut(&large.bmp, G_COLOR_WHITE, &at2, value, "12.3");
  // With LARGE_TENTHS the whole number is in the value font, even though a tenths font is passed.
  EXPECT_EQ(draw(LARGE_TENTHS), s_mask(large, 0, 80));
}

TEST_F(InfoBox, InvalidBlinksAndPlaceholderIsSteady) {
  H_DATABASE_vSetClocks(s_monotonic, nullptr);
  s_vDepth("XOLD", 5.5f, 1);
  // The item was stored with a timeout of 1, so moving the clock on by 5000 makes it invalid while
  // it still exists.
  s_now += 5000;
  BOOLEAN valid = TRUE;
  H_DATABASE_bFetch(FCID("XOLD"), nullptr, &valid, nullptr);
  ASSERT_FALSE(valid);
  ASSERT_FALSE(T_INFO_bBlinkState());  // the off phase: no task runs the blink clock here
  TestScreen s;
  const S32 w = T_INFO_nDrawDigitsInfoBox(&s.bmp, 0, 100, 10, 0, FCID("XOLD"), value, units, tenths, SMALL_TENTHS,
                                          IBS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_CENTER, 0);
  // An expired item keeps its width in the off phase, so the layout does not jump while the digits
  // blink; a missing item gives 0, as checked at the end.
  EXPECT_GT(w, 0);
  EXPECT_EQ(s.colored(TEST_UI_Entry(128)).w, w);  // the bar only
  // An x of -1 means that no white pixel was found, so the digits and the unit are both hidden.
  EXPECT_EQ(s.white(0, 0, 1023, 599).x, -1);
  // Puts the default clocks back, so that the items stored from here on and the later cases do not
  // depend on s_now.
  H_DATABASE_vSetClocks(nullptr, nullptr);
  // "INVL": "---" whatever an item of that name would hold, in the off phase too.
  s_vDepth("INVL", 42.0f);
  TestScreen p(400, 200);
  T_INFO_nDrawDigitsInfoBox(&p.bmp, 0, 100, 10, 0, FCID("INVL"), value, units, tenths, SMALL_TENTHS, IBS_NONE,
                            JUSTIFY_LEFT, 0);
  TestScreen ref(400, 200);
  POINT at{14, 4};
  G_STRING_vPut(&ref.bmp, G_COLOR_WHITE, &at, value, "---");
  EXPECT_EQ(s_mask(p, 0, 199), s_mask(ref, 0, 199));
  // A missing item: width 0, nothing drawn.
  TestScreen m;
  EXPECT_EQ(T_INFO_nDrawDigitsInfoBox(&m.bmp, 0, 100, 10, 0, FCID("XMIS"), value, units, tenths, SMALL_TENTHS,
                                      IBS_WHITE_BAR, JUSTIFY_LEFT, 0),
            0);
  EXPECT_EQ(m.drawn().w, 0);
}

TEST_F(InfoBox, XOrigin) {
  // A slot counts through a chain: "SIS4" names the choice "BXDP", which names the item "XDEP".
  // The later steps break one link at a time.
  s_vDepth("XDEP", 1.0f);
  s_vFcid(FCID("BXDP"), FCID("XDEP"));
  s_vFcid(FCID("SIS4"), FCID("BXDP"));
  struct Row {
    DATA_BOXES_OPTION option;
    U32 view;
    U32 origin;
  };
  // In view 53 the column takes 160 pixels only with the option ON. Views 151 and 153 take them
  // whatever the option is, while 0, 6, 155, 156 and 159 give 0 even with ON. Views 7 and 160 are
  // neighbours that follow the option.
  const Row rows[] = {
      {DATA_BOXES_ON, 53, 160},      {DATA_BOXES_OVERLAY, 53, 0},   {DATA_BOXES_OFF, 53, 0},
      {DATA_BOXES_OFF, 151, 160},    {DATA_BOXES_OVERLAY, 153, 160}, {DATA_BOXES_ON, 0, 0},
      {DATA_BOXES_ON, 6, 0},         {DATA_BOXES_ON, 155, 0},       {DATA_BOXES_ON, 156, 0},
      {DATA_BOXES_ON, 159, 0},       {DATA_BOXES_ON, 7, 160},       {DATA_BOXES_ON, 160, 160},
  };
  for (const Row& row : rows) {
    T_INFO_vStoreDataBoxOption(row.option);
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), row.view, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(T_INFO_u32XOrigin(), row.origin) << row.option << " " << row.view;
  }
  // No valid slot: 0. A slot naming a missing choice, or not of type D_FCID, is empty.
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), 53, P_HIGHEST);
  s_vFcid(FCID("SIS4"), FCID("BNON"));
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);
  // The value is the valid choice again and only the type is wrong, so the 0 comes from the type
  // check.
  s_vFcid(FCID("SIS4"), FCID("BXDP"), D_UNKNOWN);
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);
  // While "INIP" is set the navigation slots count.
  s_vFcid(FCID("SIS4"), FCID("BXDP"));
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 3, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // "SIS4" is valid again here, so the 0 shows that the sonar slots no longer count; filling
  // "SC52" brings back 160.
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);
  s_vFcid(FCID("SC52"), FCID("BXDP"));
  EXPECT_EQ(T_INFO_u32XOrigin(), 160u);
}

TEST_F(InfoBox, BoxWidthBands) {
  s_vDepth("XDEP", 1.0f);
  s_vFcid(FCID("BXDP"), FCID("XDEP"));
  // A choice of type D_POINTER fills its box even though it holds 0 and names no item, unlike
  // "BLST", whose missing instrument leaves box 4 empty.
  s_vFcid(FCID("BPTR"), 0, D_POINTER);
  s_vFcid(FCID("BLST"), FCID("XGON"));  // names a missing instrument
  s_vFcid(FCID("SIS1"), FCID("BXDP"));  // box 0: rows 498-602
  s_vFcid(FCID("SIS3"), FCID("BPTR"));  // box 2: rows 298-402
  s_vFcid(FCID("SIS5"), FCID("BLST"));  // box 4: rows 98-202
  struct Row {
    S32 y0, y1, width;
  };
  // The limits belong to the box: row 402 touches box 2 and 403 does not, and 297-298 touches it
  // from below. A range that spans several boxes needs just one filled, and the two rows may come
  // in either order.
  const Row rows[] = {{550, 560, 162}, {490, 497, 0}, {403, 410, 0}, {402, 402, 162}, {297, 298, 162},
                      {150, 160, 0},   {0, 50, 0},    {0, 600, 162}, {560, 550, 162}};
  for (const Row& row : rows) {
    EXPECT_EQ(T_INFO_nBoxWidth_Common(row.y0, row.y1, fcidSelectionSonar), row.width) << row.y0 << "-" << row.y1;
  }
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(550, 560), 162);
  // Without "INIP" the chart view also goes by the sonar slots, as no navigation slot is filled
  // here.
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(550, 560), 162);
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 3, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // With "INIP" set the sonar view goes by the navigation slots, which are empty, so "SIS1" no
  // longer gives a width.
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(550, 560), 0);
}

TEST_F(InfoBox, TitleAndTexts) {
  s_vDepth("IDEP", 3.0f);
  TestScreen s;
  POINT pt{10, 50};
  T_INFO_vDrawInfoBoxTitle(&s.bmp, &pt, FCID("IDEP"), units, 0);
  // The call moves the caller's point: the size 14 font shifts it by 2 and 1, while size 17 below
  // leaves x at 10. So each title gets a new point.
  EXPECT_EQ(pt.x, 12);
  EXPECT_EQ(pt.y, 51);
  EXPECT_NE(s.white(0, 0, 1023, 599).x, -1);
  POINT right{10, 50};
  T_INFO_vDrawInfoBoxTitle(&s.bmp, &right, FCID("IXTE"), units, 0);
  // This title is set to the right instead: its text ends at x = 156, whatever x was passed in.
  EXPECT_EQ(right.x, 156 - static_cast<S32>(G_STRING_u32GetWidth(units, "XTE")));
  POINT other{10, 50};
  TestScreen none;
  T_INFO_vDrawInfoBoxTitle(&none.bmp, &other, FCID("IZZZ"), units, 0);
  EXPECT_EQ(none.drawn().w, 0);
  POINT big{10, 50};
  T_INFO_vDrawInfoBoxTitle(&none.bmp, &big, FCID("IDEP"), myriad_pro_bold_size17_font_def_ptr, 0);
  EXPECT_EQ(big.x, 10);
  // The same word in all 27 entries makes the result independent of the language index.
  static const char* const table[27] = {"RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT",
                                        "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT",
                                        "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT",
                                        "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT"};
  TestScreen r;
  // The text is drawn in entry 131, so making that entry white lets the check below find it.
  gCOLOR_pcolColorTable[131] = G_COLOR_WHITE;
  T_INFO_vDrawTextRight(&r.bmp, 20, 100, table, units, 0);
  EXPECT_LT(r.colored(G_COLOR_WHITE).x, 5);  // wider than 20 pixels: starts at 0
}

}  // namespace
