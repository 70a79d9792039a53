// Value texts, widths and the navigation objects that menu rows name, on items built by the
// test and placed in the active list directly.
#include <cstring>

#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "menu_draw_fixture.h"
#include "support/log_capture.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/menu/u_menu_controls.h"

namespace {

// Each test puts a value in the database under a four-character id, builds a menu_item naming that
// id, runs one pass over it and reads the result. The text pass T_MENU_vUpdateDisplayStrings takes
// the item itself and fills in its strings and selection. The width pass
// T_MENU_u32FindMinMenuWidths takes a count and finds its items through s_activeMenuList, so a
// test fills the slot before calling it. The value must be stored before either pass runs. The
// list, the item index and the repeat flag are globals shared by the tests, and SetUp resets them.
class MenuStrings : public MenuDrawTest {
 protected:
  void SetUp() override {
    MenuDrawTest::SetUp();
    // Tests leave pointers to their own local items in this list, so it is cleared before the next
    // test can run a pass over them.
    memset(s_activeMenuList, 0, sizeof s_activeMenuList);
    s_numActiveMenuItems = 0;
    s_activeMenuItemIndex = 0;
    // The key repeat test leaves this flag TRUE; without the reset a later test could keep its
    // edited value instead of the stored one.
    s_repeatActive = FALSE;
  }
  // The array reference accepts exactly four characters and the closing zero, so an id of another
  // length does not compile.
  static void Store(const char (&id)[5], DB_DATA_TYPE value, DATA_TYPE type) {
    H_DATABASE_bUpdateEverything(FCID(id), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
  }
  // Fields not set here stay zero, so a slider starts with no left text and no suffix. The limits
  // are held by pointer and must outlive the item.
  static menu_item Slider(const char (&id)[5], DATA_FORMAT format, DATA_TYPE type, const MENU_LIMITS* limits) {
    menu_item item{};
    item.pMenuTitle = TEST_MenuText("Setting");
    item.control = M_SLIDER;
    item.parameters.slider.FourCharId = FCID(id);
    item.parameters.slider.pLimits = limits;
    item.dataFormat = format;
    item.DataType = type;
    return item;
  }
  // Copying into a std::string makes EXPECT_EQ compare characters rather than addresses.
  static std::string Value(const menu_item& item) { return std::string(item.value_string); }
};

// A row holds the unit, minimum, maximum and increment; this one runs from 0 to 1000 in steps of
// 1.
const MENU_LIMITS kWide[] = {{U_NONE, 0, 1000, 1}};
const MENU_LIMITS kTen[] = {{U_NONE, 10, 100, 1}};

// The data type picks the layout: 125 seconds is 2 * 60 + 5, shown as "2:05", and 1.5 MHz gets
// three decimals, while the plain float 42 gets none with an increment of 1.
TEST_F(MenuStrings, SliderValueTexts) {
  struct Case {
    const char* name;
    const char* id;
    DATA_TYPE type;
    DATA_FORMAT format;
    DB_DATA_TYPE value;
    const char* expected;
  } cases[] = {
      {"time", "TST1", D_TIME, DF_UNSIGNED32, DB_VALUE_U32(125), "2:05"},
      {"kHz", "TST2", D_FREQUENCY, DF_UNSIGNED32, DB_VALUE_U32(200), "200 kHz"},
      {"MHz", "TST3", D_FREQUENCY_MHZ, DF_FLOAT, DB_VALUE_FLOAT(1.5f), "1.500 MHz"},
      {"plain", "TST4", D_FLOAT, DF_FLOAT, DB_VALUE_FLOAT(42.0f), "42"},
  };
  for (const Case& c : cases) {
    // Store and Slider need a five-character array, which the pointer in the case table is not.
    const char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    Store(id, c.value, c.type);
    menu_item item = Slider(id, c.format, c.type, kWide);
    T_MENU_vUpdateDisplayStrings(&item, FALSE);
    EXPECT_EQ(Value(item), c.expected) << c.name;
  }
}

// The stored 3 lies under the minimum of 10, so both the text and unitsValue are raised to 10.
// Once a left text exists it replaces the number, while minString still reads "10".
TEST_F(MenuStrings, SliderBelowItsMinimumShowsTheMinimumOrItsLeftText) {
  Store("TST5", DB_VALUE_U32(3), D_TIME);
  menu_item item = Slider("TST5", DF_UNSIGNED32, D_TIME, kTen);
  T_MENU_vUpdateDisplayStrings(&item, FALSE);
  EXPECT_EQ(Value(item), "10");
  EXPECT_EQ(item.unitsValue.u32Val, 10u);
  item.parameters.slider.pCtrlTextLeft = TEST_MenuText("Off");
  item.parameters.slider.valueStrSuffix = TEST_MenuText(" ft");
  T_MENU_vUpdateDisplayStrings(&item, FALSE);
  EXPECT_EQ(Value(item), "Off");  // no suffix, no unit
  EXPECT_EQ(std::string(item.parameters.slider.minString), "10");
  EXPECT_EQ(std::string(item.parameters.slider.maxString), "100");
}

// The stored 50 must not overwrite the edited 70 while a repeat runs; passing TRUE as the second
// argument reads the stored value again.
TEST_F(MenuStrings, DuringAKeyRepeatTheEditedValueStaysUnlessForced) {
  Store("TST6", DB_VALUE_U32(50), D_TIME);
  menu_item item = Slider("TST6", DF_UNSIGNED32, D_TIME, kWide);
  item.value = DB_VALUE_U32(70);
  s_repeatActive = TRUE;
  T_MENU_vUpdateDisplayStrings(&item, FALSE);
  EXPECT_EQ(item.value.u32Val, 70u);
  T_MENU_vUpdateDisplayStrings(&item, TRUE);
  EXPECT_EQ(item.value.u32Val, 50u);
}

// Precision is the count of decimals needed to write the increment: 0.25 needs two, 2.0 none.
TEST_F(MenuStrings, PrecisionFollowsTheIncrement) {
  struct Case {
    float increment;
    U8 precision;
  } cases[] = {{0.5f, 1}, {0.25f, 2}, {0.125f, 3}, {2.0f, 0}};
  Store("TST7", DB_VALUE_FLOAT(1.0f), D_FLOAT);
  for (const Case& c : cases) {
    const MENU_LIMITS limits[] = {{U_NONE, 0, 10, c.increment}};
    menu_item item = Slider("TST7", DF_FLOAT, D_FLOAT, limits);
    T_MENU_vUpdateDisplayStrings(&item, FALSE);
    EXPECT_EQ(item.parameters.slider.u8precision, c.precision) << c.increment;
  }
}

TEST_F(MenuStrings, SelectionBoxMatchesItsValueOrShowsTheFirstChoice) {
  static const DB_TEXT_TABLE choices[] = {TEST_MenuText("Zero"), TEST_MenuText("One"), TEST_MenuText("Two")};
  static const U32 values[] = {0, 1, 2};
  struct Case {
    const char* id;
    U32 stored;
    // A stored 1 matches values[1], and 9 matches nothing, so choice 0 is shown. SO01 and SO14 do
    // not follow this plain match: 6 and 5 are not in values, yet they select choices 2 and 1.
    U8 choice;
  } cases[] = {{"TSB1", 1, 1}, {"TSB1", 9, 0}, {"SO01", 6, 2}, {"SO14", 5, 1}, {"SO15", 6, 0}};
  for (const Case& c : cases) {
    const char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    Store(id, DB_VALUE_U32(c.stored), D_UNKNOWN);
    menu_item item{};
    item.control = M_SELECTION_BOX;
    item.parameters.selector = M_SELECTION_BOX_PARAMETERS{FCID(id), choices, nullptr, values, 7, 3};
    T_MENU_vUpdateDisplayStrings(&item, FALSE);
    EXPECT_EQ(item.parameters.selector.CurSelection, c.choice) << c.id << " " << c.stored;
    EXPECT_EQ(Value(item), choices[c.choice][0]) << c.id << " " << c.stored;
  }
}

// The maximum sets the digit count, decimals add to it and a negative minimum adds one place.
// 250.5 with one decimal gives 3 + 1 = 4, the point not counted; -5 to 20 gives 2 + 1 = 3; -500 to
// 0 gives 1 + 1 = 2, so the length of the minimum does not matter.
TEST_F(MenuStrings, NumericEntryBoxWidthCountsDigits) {
  const FONT_DEF* bold14 = U_MENU_pFont(14, TRUE);
  struct Case {
    DATA_FORMAT format;
    DB_DATA_TYPE minValue, maxValue;
    U8 precision;
    const char* digits;
  } cases[] = {
      {DF_FLOAT, DB_VALUE_FLOAT(0), DB_VALUE_FLOAT(250.5f), 1, "0000"},
      {DF_UNSIGNED32, DB_VALUE_U32(0), DB_VALUE_U32(99999), 0, "00000"},
      {DF_SIGNED32, DB_VALUE_S32(-5), DB_VALUE_S32(20), 0, "000"},
      {DF_SIGNED32, DB_VALUE_S32(-500), DB_VALUE_S32(0), 0, "00"},
  };
  for (const Case& c : cases) {
    M_NUMERIC_ENTRY_PARAMETERS p{};
    p.minValue = c.minValue;
    p.maxValue = c.maxValue;
    p.u8precision = c.precision;
    EXPECT_EQ(T_MENU_u32FindNumericEntryBoxWidth(&p, c.format), G_STRING_u32GetWidth(bold14, c.digits) + 6) << c.digits;
  }
}

TEST_F(MenuStrings, EmptyListAndTooWideListWidths) {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  EXPECT_EQ(T_MENU_u32FindMinMenuWidths(0), G_STRING_u32GetWidth(regular, "No Menus Available") + 12);
  menu_item wide{};
  wide.control = M_ACTION;
  wide.pMenuTitle = TEST_MenuText(std::string(200, 'W'));
  s_activeMenuList[0] = &wide;
  const U32 W = T_MENU_u32FindMinMenuWidths(1);
  // Wider than the screen: centred at 0, cut to end at x 1021.
  EXPECT_EQ(W, 1021u);
  EXPECT_EQ(s_minMenuWidth, 1021u);
  // The getter reports one more than the width the pass returned, here 1022.
  EXPECT_EQ(T_MENU_u32GetMinMenuWidth(), W + 1);
}

TEST_F(MenuStrings, ActionListNamingNoNavigationObjectIsAPlainList) {
  LogCapture log;
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  menu_item item{};
  item.control = M_ACTION_LIST;
  item.pMenuTitle = TEST_MenuText("Odd list");
  item.parameters.actionList.FourCharId = FCID("SX01");
  // The value text is written by hand because this test runs no text pass, and the width must
  // include it.
  strcpy(item.value_string, "Value");
  s_activeMenuList[0] = &item;
  const U32 first = T_MENU_u32FindMinMenuWidths(1);
  // The second pass over the same item is there to show that the log entry is not repeated.
  T_MENU_u32FindMinMenuWidths(1);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  EXPECT_EQ(first, G_STRING_u32GetWidth(regular, "Odd list") + 20 + G_STRING_u32GetWidth(bold, "Value"));
  EXPECT_EQ(log.count("SX01"), 1u);  // once per item, the process lives
  char title[50];
  const ICON* list = nullptr;
  const ICON* marker = nullptr;
  T_MENU_vRowTitle(&item, title, sizeof title, &list, &marker);
  EXPECT_STREQ(title, "Odd list");
}

// The highest indexes accepted here are 2999 for CLWC and 49 for IRT4, while 3001 and 51 are
// refused. A refused index leaves the row with its own title and no marker.
TEST_F(MenuStrings, NavigationIndexesOutsideTheirTablesLoadNothing) {
  struct Case {
    const char* id;
    U32 index;
    bool loads;
  } cases[] = {
      {"ICWP", 0xFFFF, false}, {"ICWP", 3001, false}, {"ICWP", 0x5000, false}, {"ICWP", 12, true},
      {"CLWC", 0xFFFF, false}, {"CLWC", 3001, false}, {"CLWC", 2999, true},
      {"IRT0", 0xFFFF, false}, {"IRT2", 51, false},   {"IRT4", 49, true},
      {"CLRT", 0xFFFF, false}, {"CLRT", 51, false},   {"CLRT", 0, true},
      {"ICIT", 0xFFFF, false}, {"ICIT", 51, false},   {"ICIT", 0xFFFFFFFF, false}, {"ICIT", 3, true},
  };
  for (const Case& c : cases) {
    const char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    Store(id, DB_VALUE_U32(c.index), D_UNKNOWN);
    menu_item item{};
    item.control = M_ACTION_LIST;
    item.pMenuTitle = TEST_MenuText("Own title");
    item.parameters.actionList.FourCharId = FCID(id);
    s_activeMenuList[0] = &item;
    T_MENU_u32FindMinMenuWidths(1);
    char title[50];
    const ICON* list = nullptr;
    const ICON* marker = nullptr;
    T_MENU_vRowTitle(&item, title, sizeof title, &list, &marker);
    EXPECT_EQ(T_MENU_bNamesLoadedNavObject(&item) != FALSE, c.loads) << c.id << " " << c.index;
    // Both sides are booleans: the item's own title must remain exactly when nothing was loaded.
    EXPECT_EQ(std::string(title) == "Own title", !c.loads) << c.id << " " << c.index;
    EXPECT_EQ(marker != nullptr, c.loads) << c.id << " " << c.index;
  }
}

TEST_F(MenuStrings, MenusCentreRightOfTheReadoutColumn) {
  // The readout column is off in this program: the view area starts at 0.
  ASSERT_EQ(T_INFO_u32XOrigin(), 0u);
  // (1024 - 410) / 2 is 307, less 1 gives 306. For 1024 the same sum gives -1 and for 2000 it
  // gives -489, and both are held at 0.
  EXPECT_EQ(T_MENU_s32CenteredLeft(410), -1 + (1024 - 410) / 2);
  EXPECT_EQ(T_MENU_s32CenteredLeft(1024), 0);
  EXPECT_EQ(T_MENU_s32CenteredLeft(2000), 0);
}

// Kilometres and U_NAUT_MILES_M fall back to the metre row, nautical and statute miles to the foot
// row. Taking the ending row instead would show a maximum of "9".
TEST_F(MenuStrings, DistanceSliderWithoutARowForTheUnitFallsBackToMetresOrFeet) {
  // Rows for metres and feet only; the ending row stands for any other unit.
  const MENU_LIMITS limits[] = {{U_METRES, 0, 500, 1}, {U_FEET, 0, 1600, 1}, {U_NONE, 0, 9, 1}};
  struct Case {
    UNIT_TYPE current;
    UNIT_TYPE shown;
    const char* max;
  } cases[] = {
      {U_KM, U_METRES, "500"},   {U_NAUT_MILES_M, U_METRES, "500"}, {U_NAUT_MILES, U_FEET, "1600"},
      {U_STAT_MILES, U_FEET, "1600"}, {U_METRES, U_METRES, "500"},       {U_FEET, U_FEET, "1600"},
  };
  Store("TSD1", DB_VALUE_FLOAT(100.0f), D_DISTANCE);
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), c.current, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Stops the test if the unit did not take effect, since the expected rows depend on it.
    ASSERT_EQ(H_DATABASE_CurrentUnits(D_DISTANCE), c.current);
    menu_item item = Slider("TSD1", DF_FLOAT, D_DISTANCE, limits);
    T_MENU_vUpdateDisplayStrings(&item, FALSE);
    EXPECT_EQ(item.units, c.shown) << c.current;
    EXPECT_EQ(std::string(item.parameters.slider.maxString), c.max) << c.current;
  }
  // The entry does not expire, so metres are set again rather than leaving the feet of the last
  // case.
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_METRES, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The limit is 974 less the menu's left edge. A menu 900 wide starts at 61 and leaves 913; one 300
// wide starts at 361 and leaves 613. Short choices do not fill that room and give 148.
TEST_F(MenuStrings, SelectorBoxWidthNeverPassesTheRoomRightOfTheMenu) {
  static const DB_TEXT_TABLE wide[] = {TEST_MenuText("A"), TEST_MenuText(std::string(120, 'W'))};
  static const DB_TEXT_TABLE narrow[] = {TEST_MenuText("A"), TEST_MenuText("B")};
  static const U32 values[] = {0, 1};
  struct Case {
    const DB_TEXT_TABLE* choices;
    U32 menuWidth;  // the menu width of the last pass, which places the menu
    U32 expected;
  } cases[] = {
      {wide, 900, static_cast<U32>(974 - (-1 + (1024 - 900) / 2))},
      {wide, 300, static_cast<U32>(974 - (-1 + (1024 - 300) / 2))},
      {narrow, 300, 148},
  };
  Store("TSW1", DB_VALUE_U32(0), D_UNKNOWN);
  for (const Case& c : cases) {
    menu_item item{};
    item.control = M_SELECTION_BOX;
    item.pMenuTitle = TEST_MenuText("Choice");
    item.parameters.selector = M_SELECTION_BOX_PARAMETERS{FCID("TSW1"), c.choices, nullptr, values, 0, 2};
    s_activeMenuList[0] = &item;
    s_activeMenuItemIndex = 0;
    s_minMenuWidth = c.menuWidth;
    // The value is above each expected width, so a pass that could only raise it would fail.
    s_minSelectorWidth = 2000;  // reset by the pass
    T_MENU_u32FindMinMenuWidths(1);
    EXPECT_EQ(s_minSelectorWidth, c.expected) << c.menuWidth;
  }
}

}  // namespace
