// The menu controls drawn into a full-screen bitmap with a distinct colour per table entry;
// positions are computed from the widths the font and icon functions report.
#include <cstring>

#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "menu_draw_fixture.h"
#include "ui/menu/u_menu_controls.h"

namespace {

using MenuControls = MenuDrawTest;

// The unsigned icon width is made signed here because the tests subtract it from coordinates, as
// in x - W(...) - 3.
S32 W(const ICON& icon) { return static_cast<S32>(G_ICON_u32GetWidth(&icon)); }
COLOR C(U32 entry) { return TEST_MenuColor(entry); }

// The parameters point into the storage of the vector, so it must outlive them and must not grow
// before the draw call. bOpen ends up in bIsActive, which is what makes the list itself appear.
M_ACTION_LIST_PARAMETERS ActionList(std::vector<DB_TEXT_TABLE>* choices, bool bOpen) {
  M_ACTION_LIST_PARAMETERS p{};
  p.pActionListChoices = choices->data();
  p.numberChoices = static_cast<U32>(choices->size());
  p.bIsActive = bOpen ? TRUE : FALSE;
  return p;
}

// With a single choice there is nothing to pick from, so the open and the closed control must both
// match a plain action control of the same size, pixel for pixel.
TEST_F(MenuControls, ActionListWithOneChoiceShowsOnlyTheArrow) {
  std::vector<DB_TEXT_TABLE> one{TEST_MenuText("Only")};
  for (bool bOpen : {false, true}) {
    MenuBitmap list, arrow;
    const M_ACTION_LIST_PARAMETERS p = ActionList(&one, bOpen);
    U_MENU_vDrawControlActionList(&list.bmp, POINT{300, 300}, 0, &p, 400, 27);
    U_MENU_vDrawControlAction(&arrow.bmp, POINT{300, 300}, 0, 400, 27);
    EXPECT_TRUE(list.sameAs(arrow)) << "open " << bOpen;
    EXPECT_GT(arrow.count(C(84), 300 + 400 - 2 - W(Yv_Torva_Action_Arrow), 300, 698, 340), 0);  // the arrow's white
  }
}

// The list opens to the right of the control, from R = anchor.x + width. Its expected width is
// rebuilt here from font and icon measurements, so a change of font data does not break the test.
TEST_F(MenuControls, ActionListInnerWidthFollowsItsWidestChoice) {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  struct Case {
    std::string widest;
  } cases[] = {{"Off"}, {"A much longer choice text than the minimum list width allows"}};
  for (const Case& c : cases) {
    // The long text sits in the middle while the last choice is highlighted, so the width has to
    // come from a look at the whole list and not from the first or the highlighted row.
    std::vector<DB_TEXT_TABLE> choices{TEST_MenuText("On"), TEST_MenuText(c.widest), TEST_MenuText("Auto")};
    const M_ACTION_LIST_PARAMETERS p = ActionList(&choices, true);
    MenuBitmap b;
    const POINT anchor{100, 300};
    U_MENU_vDrawControlActionList(&b.bmp, anchor, 2, &p, 200, 27);  // the last choice highlighted
    const S32 T = W(Yv_Torva_Action_Arrow) + 12 + static_cast<S32>(G_STRING_u32GetWidth(regular, choices[1][0]));
    // Text widths up to 177 use the minimum of 208, and 178 gives 178 + 30 = 208 as well, so the
    // width grows from there without a jump.
    const S32 inner = T <= 177 ? 208 : T + 30;
    const S32 R = anchor.x + 200;
    // Rows are 39 pixels high and y grows upwards, so three rows hang down from anchor.y + 53.
    // Integer division gives 117 / 2 = 58 and mid = 300 + 53 - 58 = 295, a row halfway down the
    // list, where only the side borders have the border colour.
    const S32 mid = anchor.y + 53 - 39 * 3 / 2;
    EXPECT_EQ(b.at(R + 1, mid), C(32)) << c.widest;               // left border
    EXPECT_EQ(b.at(R + 2 + inner, mid), C(32)) << c.widest;       // right border
    // One column further out must differ, which pins the right border to a single pixel at exactly
    // this width.
    EXPECT_NE(b.at(R + 3 + inner, mid), C(32)) << c.widest;
    EXPECT_EQ(b.at(R + 1 + inner, anchor.y + 53), C(236)) << c.widest;  // the top line of the fill
  }
}

// A list that would pass the right edge is moved left as a whole and keeps its width.
TEST_F(MenuControls, ActionListAtTheRightEdgeStaysOnScreen) {
  std::vector<DB_TEXT_TABLE> choices{TEST_MenuText("One"), TEST_MenuText("Two")};
  const M_ACTION_LIST_PARAMETERS p = ActionList(&choices, true);
  MenuBitmap b;
  U_MENU_vDrawControlActionList(&b.bmp, POINT{700, 300}, 1, &p, 300, 27);  // R = 1000, W = 208
  // Unshifted, the right border would stand at 1000 + 2 + 208 = 1210. The shift is 187, which puts
  // it on 1210 - 187 = 1023 and the left border on 1001 - 187 = 814.
  const S32 s = 1000 + 208 - 1021;
  EXPECT_EQ(b.at(1023, 300), C(32));             // right border on the last column
  EXPECT_EQ(b.at(1000 + 1 - s, 300), C(32));     // left border shifted by s
  // Highlighted choice 1: three amber outlines from (X + 2, y1).
  const S32 X = 1000 - s, y1 = 300 + 15 - 39;
  // With X = 813 and y1 = 276 the outlines are sampled at x 815, 816 and 817 on row 286, which
  // shows that the highlight moves along with the shifted list.
  for (S32 k = 0; k < 3; k++) EXPECT_EQ(b.at(X + 2 + k, y1 + 10), C(241)) << k;
}

// By the row step of 39 seen in the test above, choice 39 would start at y = 20 + 15 - 39 * 39 =
// -1486. Most rows therefore have a negative y, and drawing them must leave the visible part of
// the list intact.
TEST_F(MenuControls, ActionListLongerThanFourteenRowsDrawsEveryRowInsideTheBitmap) {
  std::vector<DB_TEXT_TABLE> choices;
  for (int i = 0; i < 40; i++) choices.push_back(TEST_MenuText("Choice " + std::to_string(i)));
  const M_ACTION_LIST_PARAMETERS p = ActionList(&choices, true);
  MenuBitmap b;
  U_MENU_vDrawControlActionList(&b.bmp, POINT{100, 20}, 39, &p, 200, 27);  // the last row far below the bottom
  EXPECT_GT(b.countAll(C(236)), 0);
}

// One slider position with the number of filled columns it must give. The format decides which
// member of the value and of both limits is read, so all three have to be built with the macro
// that matches it.
struct FillCase {
  const char* name;
  DATA_FORMAT format;
  DB_DATA_TYPE value, minValue, maxValue;
  int columns;  // -1: B - 6
};

TEST_F(MenuControls, SliderFillMovesInSteps) {
  // Values outside the limits are clamped to an empty or a full bar. Equal limits leave no range
  // to divide by and count as empty, even though the value is also at its maximum. The signed
  // quarter is 50 of a range of 200, so 126 / 4 = 31.5 is cut to 31 columns.
  const FillCase cases[] = {
      {"float at min", DF_FLOAT, DB_VALUE_FLOAT(0), DB_VALUE_FLOAT(0), DB_VALUE_FLOAT(10), 0},
      {"float at max", DF_FLOAT, DB_VALUE_FLOAT(10), DB_VALUE_FLOAT(0), DB_VALUE_FLOAT(10), -1},
      {"float below min", DF_FLOAT, DB_VALUE_FLOAT(-3), DB_VALUE_FLOAT(0), DB_VALUE_FLOAT(10), 0},
      {"float equal limits", DF_FLOAT, DB_VALUE_FLOAT(5), DB_VALUE_FLOAT(5), DB_VALUE_FLOAT(5), 0},
      {"unsigned half", DF_UNSIGNED32, DB_VALUE_U32(50), DB_VALUE_U32(0), DB_VALUE_U32(100), (126 * 63) / 126},
      {"unsigned at max", DF_UNSIGNED32, DB_VALUE_U32(100), DB_VALUE_U32(0), DB_VALUE_U32(100), -1},
      {"unsigned equal limits", DF_UNSIGNED32, DB_VALUE_U32(7), DB_VALUE_U32(7), DB_VALUE_U32(7), 0},
      {"signed quarter", DF_SIGNED32, DB_VALUE_S32(-50), DB_VALUE_S32(-100), DB_VALUE_S32(100), (126 * 31) / 126},
      {"signed above max", DF_SIGNED32, DB_VALUE_S32(500), DB_VALUE_S32(-100), DB_VALUE_S32(100), -1},
  };
  // A width of 132 leaves 132 - 6 = 126 columns for the fill, so half of the range is exactly 63.
  const S32 B = 132;
  for (const FillCase& c : cases) {
    M_SLIDER_PARAMETERS p{};
    p.minValue = c.minValue;
    p.maxValue = c.maxValue;
    MenuBitmap b;
    const POINT anchor{400, 300};
    U_MENU_vDrawControlSlider(&b.bmp, anchor, c.value, &p, c.format, B, 54);
    // The fill is palette index 7 (entry 87), one column per step on row anchor.y + 11.
    const int expected = c.columns < 0 ? B - 6 : c.columns;
    // Both corners are included in the count, so equal y values select one row. The 10 extra
    // pixels on either side would also catch a fill that runs past the ends of the slider.
    EXPECT_EQ(b.count(C(87), anchor.x - 10, anchor.y + 11, anchor.x + B + 10, anchor.y + 11), expected) << c.name;
    EXPECT_GT(b.count(C(80), anchor.x - 3, anchor.y + 3, anchor.x + B, anchor.y + 22), 0) << c.name;  // the tray
  }
}

// The selection does not wrap around: the first choice has no left arrow, the last has no right
// arrow, and a single choice has neither.
TEST_F(MenuControls, SelectorArrowsShowOnlyWhereThereIsAChoiceToMoveTo) {
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  std::vector<DB_TEXT_TABLE> three{TEST_MenuText("Low"), TEST_MenuText("Mid"), TEST_MenuText("High")};
  std::vector<DB_TEXT_TABLE> one{TEST_MenuText("Only")};
  struct Case {
    std::vector<DB_TEXT_TABLE>* list;
    U8 current;
    bool left, right;
  } cases[] = {{&three, 0, false, true}, {&three, 1, true, true}, {&three, 2, true, false}, {&one, 0, false, false}};
  for (const Case& c : cases) {
    M_SELECTION_BOX_PARAMETERS p{};
    p.pSelectionList = c.list->data();
    p.numberSelections = static_cast<U32>(c.list->size());
    MenuBitmap b;
    const POINT anchor{300, 300};
    const S32 S = 200;
    U_MENU_vDrawControlSelectionBox(&b.bmp, anchor, c.current, &p, S, 20, 0);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(bold, (*c.list)[c.current][0]));
    // The text is centred in the width S and the arrows keep 3 pixels away from it, so the areas
    // searched below move with the measured text width.
    const S32 x = anchor.x + (S - w) / 2;
    // The arrows are amber glyphs (palette index 7, entry 87).
    const int left = b.count(C(87), x - W(Yv_Torva_Selection_Arrow_Left) - 3, anchor.y - 2, x - 3, anchor.y + 27);
    const int right = b.count(C(87), x + w + 3, anchor.y - 2, x + w + 3 + W(Yv_Torva_Selection_Arrow_Right), anchor.y + 27);
    // Only the presence of an arrow is compared, since the number of amber pixels depends on the
    // glyph.
    EXPECT_EQ(left > 0, c.left) << int(c.current) << "/" << c.list->size();
    EXPECT_EQ(right > 0, c.right) << int(c.current) << "/" << c.list->size();
  }
}

// A value equal to maxValue replaces the number with pCtrlTextRight and removes the arrow that
// would step further up.
TEST_F(MenuControls, NumericEntryAtItsMaximumShowsTheRightTextAndNoRightArrow) {
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  M_NUMERIC_ENTRY_PARAMETERS p{};
  p.minValue = DB_VALUE_U32(0);
  p.maxValue = DB_VALUE_U32(20);
  p.pCtrlTextRight = TEST_MenuText("Max");
  const POINT anchor{400, 300};
  // The height of 30 gives arrows of 29 pixels, and the odd numbers from 1 to 29 add up to 15 * 15
  // = 225, the pixel count expected for the left arrow.
  const S32 BW = 60, BH = 30;
  MenuBitmap b;
  U_MENU_vDrawControlNumericEntry(&b.bmp, anchor, DB_VALUE_U32(20), &p, DF_UNSIGNED32, BW, BH);
  // Step arrows (entry 67): the left one stands, the right one is gone.
  // Height 29 (30 less one): 15 columns of 29, 27 .. 1 pixels.
  EXPECT_EQ(b.count(C(67), anchor.x - 4 - 15, anchor.y, anchor.x - 4, anchor.y + BH), 225);
  EXPECT_EQ(b.count(C(67), anchor.x + BW, anchor.y, anchor.x + BW + 20, anchor.y + BH), 0);
  // The box text is "Max", placed from its measured width.
  MenuBitmap expected;
  const S32 y = anchor.y + 1 + (BH - 4) / 2 - static_cast<S32>(G_FONTS_u32GetHeight(bold)) / 2 +
                static_cast<S32>(G_FONTS_u32GetDescenderHeight(bold));
  POINT at{anchor.x + 1 + (BW - static_cast<S32>(G_STRING_u32GetWidth(bold, "Max")) - 4) / 2, y};
  POINT box{anchor.x + 1, anchor.y + 1};
  // The reference picture uses the same drawing functions in the order background, then text,
  // because the fill would otherwise cover the letters.
  G_BOX_vDrawFilled(&expected.bmp, C(66), &box, BW - 2, BH - 2);
  G_STRING_vPut(&expected.bmp, C(68), &at, bold, "Max");
  // The loops leave out the outermost pixel on each side, so the frame of the box is not compared.
  // ASSERT ends the test at the first difference instead of reporting up to 58 * 28 pixels.
  for (S32 yy = anchor.y + 1; yy < anchor.y + BH - 1; yy++)
    for (S32 xx = anchor.x + 1; xx < anchor.x + BW - 1; xx++) ASSERT_EQ(b.at(xx, yy), expected.at(xx, yy)) << xx << "," << yy;
}

// An even size is reduced by one, because only an odd base can shrink by two pixels per step and
// end in a single-pixel tip.
TEST_F(MenuControls, ArrowsAreTrianglesOfOddSize) {
  MenuBitmap b;
  U_MENU_vDrawArrowLeft(&b.bmp, POINT{100, 100}, 8, 0x1234);
  // Base of 7 pixels, then 5, 3 and 1: four columns, tip 3 pixels left of the base.
  const int columns[] = {7, 5, 3, 1};
  for (S32 k = 0; k < 4; k++) {
    EXPECT_EQ(b.count(0x1234, 100 - k, 90, 100 - k, 120), columns[k]) << k;
    // The lowest pixel of column k is at 100 + k and the highest at 106 - k. Together with the
    // count this proves that a column has no gaps: for k = 1 it covers 101 to 105, five pixels.
    EXPECT_EQ(b.at(100 - k, 100 + k), 0x1234) << k;
    EXPECT_EQ(b.at(100 - k, 106 - k), 0x1234) << k;
  }
  EXPECT_EQ(b.countAll(0x1234), 16);
  MenuBitmap up;
  U_MENU_vDrawArrowUp(&up.bmp, POINT{50, 50}, 5, 0x4321);
  EXPECT_EQ(up.count(0x4321, 40, 50, 70, 50), 5);
  // The tip lies two rows above the base at the larger y, which confirms that up means growing y
  // in these bitmaps.
  EXPECT_EQ(up.count(0x4321, 40, 52, 70, 52), 1);
  EXPECT_EQ(up.at(52, 52), 0x4321);
  EXPECT_EQ(up.countAll(0x4321), 9);
  MenuBitmap none;
  // Size 0 is even too, but must draw nothing.
  U_MENU_vDrawArrowDown(&none.bmp, POINT{50, 50}, 0, 0x4321);
  EXPECT_EQ(none.countAll(0x4321), 0);
}

// A text in the top field alone is enough to remove both separators.
TEST_F(MenuControls, ComboBoxSeparatorsOnlyWithoutTopOrLowerText) {
  const POINT anchor{300, 200};
  const S32 BW = 200, BH = 160;
  const S32 cx = anchor.x + BW / 2, cy = anchor.y + BH / 2;
  struct Case {
    bool top;
    bool separators;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    M_COMBO_BOX_PARAMETERS p{};
    p.pTitle = TEST_MenuText("Speed");
    if (c.top) p.top.pText = TEST_MenuText("Up");
    MenuBitmap b;
    U_MENU_vDrawControlComboBox(&b.bmp, anchor, DB_VALUE_FLOAT(0), &p, DF_FLOAT, BW, BH, FALSE, 0, FALSE);
    for (S32 x : {cx - 45, cx + 45}) {
      // From cy - 62 to cy + 62 are 125 rows with both ends included, so a count of 125 means an
      // unbroken line.
      EXPECT_EQ(b.count(C(236), x, cy - 62, x, cy + 62), c.separators ? 125 : 0) << "top " << c.top;
    }
  }
}

TEST_F(MenuControls, PrecisionFormat) {
  struct Case {
    U8 precision;
    const char* expected;
  } cases[] = {{0, "3"}, {1, "3.1"}, {2, "3.14"}, {7, "3.142"}};
  // The precision is limited to three decimals: 7 gives the same "3.142" as 3 decimals would. The
  // last digit is rounded, not cut.
  for (const Case& c : cases) {
    char out[40];
    U_MENU_vPrecisionFormat(out, sizeof out, 3.14159f, c.precision);
    EXPECT_STREQ(out, c.expected) << int(c.precision);
  }
  SetLanguage(LANGUAGE_JAPANESE);
  char wide[40];
  // The filler makes sure that the zero bytes expected below were really written. In a 16-bit
  // language each character has its high byte first and the text ends with two zero bytes.
  memset(wide, 0x55, sizeof wide);
  U_MENU_vPrecisionFormat(wide, sizeof wide, 2.5f, 1);
  const char expected[] = {0, '2', 0, '.', 0, '5', 0, 0};
  EXPECT_EQ(memcmp(wide, expected, sizeof expected), 0);
  // A buffer too small for the widened text is cut, never overrun.
  char small[8];
  memset(small, 0x55, sizeof small);
  // The full text would need 6 * 2 + 2 = 14 bytes. The function is told of 6 of the 8, which
  // leaves the last two as guard bytes.
  U_MENU_vPrecisionFormat(small, 6, 123456.0f, 0);
  EXPECT_EQ(small[6], 0x55);
  EXPECT_EQ(small[7], 0x55);
}

TEST_F(MenuControls, MissingTranslationFallsBackToEnglishWidenedIn16BitLanguages) {
  const DB_TEXT_TABLE table = TEST_MenuEnglishOnly("Gain");
  char buffer[40];
  EXPECT_STREQ(U_MENU_pcText(table, buffer, sizeof buffer), "Gain");
  SetLanguage(LANGUAGE_KOREAN);
  const char* text = U_MENU_pcText(table, buffer, sizeof buffer);
  const char expected[] = {0, 'G', 0, 'a', 0, 'i', 0, 'n', 0, 0};
  // The pointer is asserted first because memcmp must not be given a null pointer.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(memcmp(text, expected, sizeof expected), 0);
  // Bounded by the buffer: at most half of it before widening.
  char small[6];
  // Half of 6 is 3 narrow bytes, "Ga" and its zero, which widen to exactly 6 bytes.
  text = U_MENU_pcText(table, small, sizeof small);
  const char cut[] = {0, 'G', 0, 'a', 0, 0};
  EXPECT_EQ(memcmp(text, cut, sizeof cut), 0);
}

}  // namespace
