// The "Network Source Setup" panel: the two-line splitting of 8-bit and 16-bit texts, the tab
// set as lists fill and empty, the opening, and the drawing into a bitmap with a distinct
// colour per palette entry (greyed and normal texts, the highlight rectangles, the check boxes,
// a widened column that stays wide, the status table's scrolling).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "net/net_seams.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_setup_menu.h"
#include "net/t_ethernet_sources.h"
#include "core/net/net_source_type.h"
#include "sonar/frontend/s_transducer.h"
#include "support/ui_canvas.h"
#include "ui/menu/u_menu_controls.h"

namespace {

std::string s_wide(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  out += std::string(2, '\0');
  return out;
}
std::u16string s_narrow16(const char* bytes) {
  std::u16string out;
  for (size_t i = 0; bytes[i] != 0 || bytes[i + 1] != 0; i += 2) {
    out += static_cast<char16_t>(static_cast<U8>(bytes[i]) << 8 | static_cast<U8>(bytes[i + 1]));
  }
  return out;
}

TEST(SetupSplit, EightBitTexts) {
  struct Case {
    const char* text;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"BOW UNIT", "BOW", "UNIT"},
      {"ABCDEFGH IJ", "ABCDEFGH", "IJ"},
      {"A BCDEFGHIJ", "A", "BCDEFGHIJ"},
      {"AB D", "AB", "D"},
      {"A BC", "A BC", ""},
      {"ABC ", "ABC ", ""},    // its only space at the end
      {"ABCDEFGH", "ABCDEFGH", ""},
      {"", "", ""},
      {"50/200 kHz CHIRP", "50/200 kHz", "CHIRP"},
  };
  for (const Case& k : cases) {
    char line1[ETH_LINE_BYTES], line2[ETH_LINE_BYTES];
    std::memset(line1, 'X', sizeof line1);
    std::memset(line2, 'X', sizeof line2);
    T_ETHERNET_vBreakASCIIStringInTwo(k.text, line1, line2);
    EXPECT_STREQ(line1, k.line1) << k.text;
    EXPECT_STREQ(line2, k.line2) << k.text;
  }
  // A text longer than a line is cut, terminated.
  std::string longText(100, 'A');
  char line1[ETH_LINE_BYTES], line2[ETH_LINE_BYTES];
  T_ETHERNET_vBreakASCIIStringInTwo(longText.c_str(), line1, line2);
  EXPECT_EQ(std::string(line1), std::string(ETH_LINE_BYTES - 1, 'A'));
}

TEST(SetupSplit, SixteenBitTexts) {
  struct Case {
    std::u16string text, line1, line2;
  } cases[] = {
      {u"AB ", u"AB", u""},        // three characters, the space at 2
      {u"A B", u"A B", u""},       // the space at 1: whole
      {u"BOW\u3000UNIT", u"BOW", u"UNIT"},
      {u"\u8239\u9996\u3000\u8239\u5C3E", u"\u8239\u9996", u"\u8239\u5C3E"},
      {u"ABCD", u"ABCD", u""},
  };
  for (const Case& k : cases) {
    const std::string in = s_wide(k.text);
    char line1[ETH_LINE_BYTES], line2[ETH_LINE_BYTES];
    std::memset(line1, 'X', sizeof line1);
    std::memset(line2, 'X', sizeof line2);
    T_ETHERNET_vBreakUNICODEStringInTwo(in.c_str(), line1, line2);
    EXPECT_TRUE(s_narrow16(line1) == k.line1) << in.size();
    EXPECT_TRUE(s_narrow16(line2) == k.line2) << in.size();
  }
}

BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID) { return TRUE; }
BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_unkeys(MBOX, U32) { return TRUE; }
int s_good = 0;
ERC s_signal(SEMA sema) {
  if (sema == SEMA_KEYCLICK_GOOD) s_good++;
  return 0;
}
NET_SEAMS s_seams(void) {
  NET_SEAMS seams{};
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.L_SEMA_Signal = s_signal;
  return seams;
}
const NET_SEAMS s_doubles = s_seams();

class SetupPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
  }
  void SetUp() override {
    NET_vSetSeams(&s_doubles);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12, P_NORMAL);
    T_ETHERNET_vResetMenuState();
    T_ETHERNET_vInitTabTable();
    T_ETHERNET_vResetSetupLayout();
  }
  void TearDown() override {
    T_ETHERNET_vRemoveAllNetSources();
    T_ETHERNET_vResetMenuState();
    NET_vSetSeams(nullptr);
  }
  static std::vector<U32> activeTabs() {
    std::vector<U32> out;
    for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
      if (T_ETHERNET_pTab(tab)->bActive) out.push_back(tab);
    }
    return out;
  }
  static size_t count(const TestScreen& s, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
    size_t n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += s.get(x, y) == TEST_UI_Entry(entry);
    return n;
  }
};

TEST_F(SetupPanel, TabsFollowTheLists) {
  EXPECT_TRUE(activeTabs().empty());
  T_ETHERNET_vAddNetSource("BOW", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("BOW", 60, 0, 1, 0x21, GPS_SOURCE, FALSE, FALSE, nullptr);
  EXPECT_EQ(activeTabs(), (std::vector<U32>{0, 8}));  // "Status", "2D", "GPS"
  // Two temperature sources: tabs T1 and T2; greyed ones still count.
  T_ETHERNET_vAddNetSource("BOW", 60, 0, 0, 0x21, TEMP_SOURCE, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("AFT", 60, 1, 0, 0x01000022, TEMP_SOURCE, TRUE, FALSE, nullptr);
  EXPECT_EQ(activeTabs(), (std::vector<U32>{0, 4, 5, 8}));
  // A source that vanished is greyed: its tab stays.
  T_ETHERNET_vDeleteNetSource(0x21, 1, SONAR_SOURCE_2D);
  EXPECT_EQ(activeTabs(), (std::vector<U32>{0, 4, 5, 8}));
  // Emptied lists remove their tabs; an active tab among them falls back to the status tab.
  T_ETHERNET_pMenuCtrl()->activeTab = 5;
  T_ETHERNET_vRemoveAllNetSources();
  T_ETHERNET_vAddNetSource("BOW", 60, 0, 0, 0x21, TEMP_SOURCE, FALSE, FALSE, nullptr);
  EXPECT_EQ(activeTabs(), (std::vector<U32>{0, 4, 8}));
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 9);
  T_ETHERNET_pMenuCtrl()->activeTab = 0;
  T_ETHERNET_vUpdateNetworkSourceTabs(SONAR_SOURCE_2D);
  T_ETHERNET_vUpdateNetworkSourceTabs(GPS_SOURCE);
  EXPECT_EQ(activeTabs(), (std::vector<U32>{4}));
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 9);
}

TEST_F(SetupPanel, OpensOnTheStatusTabOnlyWhenTheLayerIsClosed) {
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x21, P_NORMAL);
  s_good = 0;
  T_ETHERNET_pMenuCtrl()->activeTab = 3;
  T_ETHERNET_vNetworkSourceSetup();
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->eEthMenuState, TAB_SELECT);
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 9);
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->pActiveItem, nullptr);
  EXPECT_EQ(T_ETHERNET_pTab(0)->u32SelectedValue, 0x21u);
  EXPECT_EQ(s_good, 1);
  T_ETHERNET_pMenuCtrl()->eEthMenuState = UNIT_EDIT_NAME;
  T_ETHERNET_vNetworkSourceSetup();
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->eEthMenuState, UNIT_EDIT_NAME);
  EXPECT_EQ(s_good, 1);
}

TEST_F(SetupPanel, TableColoursHighlightAndCheckBoxes) {
  T_ETHERNET_vAddNetSource("AFT", 60, 1, 0x10, 0x22, SONAR_SOURCE_2D, TRUE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("BOW", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, FALSE, nullptr);
  NETSOURCE_ITEM* first = T_ETHERNET_pList(0)->pHeadItem;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->pNextItem, nullptr);
  ASSERT_TRUE(first->bGrayed) << "AFT comes first in name order";
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, first->pNextItem, FALSE));
  ETH_NET_SETUP_MENU_CTRL* m = T_ETHERNET_pMenuCtrl();
  m->eEthMenuState = NET_SOURCE_SELECT;
  m->activeTab = 0;
  m->pActiveItem = first->pNextItem;
  TestScreen screen;
  T_ETHERNET_vDrawNetSourceMenu(&screen.bmp, nullptr);
  const ETH_SETUP_LAYOUT l = T_ETHERNET_sSetupLayout();
  EXPECT_FALSE(l.bScroll);
  EXPECT_EQ(l.s32AnchorY, 48);
  EXPECT_EQ(l.s32Height, 514);
  const S32 header = 48 + 514 - 80;
  const S32 row0 = header - 54, row1 = header - 108;
  // Row 0 greyed (entry 32), row 1 normal (entry 35), in the name column.
  EXPECT_GT(count(screen, 32, l.s32X0, row0 + 1, l.s32X0 + 143, row0 + 52), 20u);
  EXPECT_EQ(count(screen, 35, l.s32X0, row0 + 1, l.s32X0 + 143, row0 + 52), 0u);
  EXPECT_GT(count(screen, 35, l.s32X0, row1 + 4, l.s32X0 + 143, row1 + 50), 20u);
  EXPECT_EQ(count(screen, 32, l.s32X0, row1 + 4, l.s32X0 + 143, row1 + 50), 0u);
  // The highlight: 637 x 54, 635 x 52 and 633 x 50, one pixel right of the panel's edge.
  const TestScreen::Box focus = screen.colored(TEST_UI_Entry(241));
  EXPECT_EQ(focus.x, l.s32X0 + 1);
  EXPECT_EQ(focus.y, row1);
  EXPECT_EQ(focus.w, 637);
  EXPECT_EQ(focus.h, 54);
  for (S32 i = 0; i < 3; i++) {
    EXPECT_EQ(screen.get(l.s32X0 + 1 + i, row1 + 27), TEST_UI_Entry(241)) << i;
    EXPECT_EQ(screen.get(l.s32X0 + 1 + 636 - i, row1 + 27), TEST_UI_Entry(241)) << i;
    EXPECT_EQ(screen.get(l.s32X0 + 320, row1 + i), TEST_UI_Entry(241)) << i;
  }
  EXPECT_NE(screen.get(l.s32X0 + 4, row1 + 27), TEST_UI_Entry(241));
  // Check boxes: white (entry 84) marks only in the selected row's box.
  const S32 cx = l.s32X0 + 576;
  EXPECT_GT(count(screen, 84, cx, row1, cx + 63, row1 + 53), count(screen, 84, cx, row0, cx + 63, row0 + 53));
  // Choosing a tab draws no row highlight but frames the active tab.
  m->eEthMenuState = TAB_SELECT;
  TestScreen tabs;
  T_ETHERNET_vDrawNetSourceMenu(&tabs.bmp, nullptr);
  const TestScreen::Box frame = tabs.colored(TEST_UI_Entry(241));
  EXPECT_EQ(frame.h, 37);
  EXPECT_GE(frame.y, 48 + 514 - 40);
}

TEST_F(SetupPanel, AWideModelWidensItsColumnForGood) {
  T_ETHERNET_vAddNetSource("BOW", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, FALSE, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD");
  T_ETHERNET_pMenuCtrl()->activeTab = 0;
  TestScreen screen;
  T_ETHERNET_vDrawNetSourceMenu(&screen.bmp, nullptr);
  const ETH_SETUP_LAYOUT wide = T_ETHERNET_sSetupLayout();
  EXPECT_EQ(wide.as32Sonar[0], 144);
  EXPECT_GT(wide.as32Sonar[1], 276);
  EXPECT_EQ(wide.as32Sonar[2] - wide.as32Sonar[1], 425 - 276) << "the next column moved with it";
  // Later frames with short texts keep the width.
  T_ETHERNET_vRemoveAllNetSources();
  T_ETHERNET_vAddNetSource("BOW", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, FALSE, "X1");
  T_ETHERNET_pMenuCtrl()->activeTab = 0;
  TestScreen again;
  T_ETHERNET_vDrawNetSourceMenu(&again.bmp, nullptr);
  EXPECT_EQ(T_ETHERNET_sSetupLayout().as32Sonar[1], wide.as32Sonar[1]);
}

TEST_F(SetupPanel, StatusTableScrollsEightOfNine) {
  T_ETHERNET_pMenuCtrl()->activeTab = 9;
  TestScreen screen;
  T_ETHERNET_vDrawNetSourceMenu(&screen.bmp, nullptr);
  const ETH_SETUP_LAYOUT l = T_ETHERNET_sSetupLayout();
  EXPECT_TRUE(l.bScroll);
  EXPECT_EQ(l.s32AnchorY, 26);
  EXPECT_EQ(l.s32Height, 536);
  // Eight rows of labels (greyed: nothing selected) from the header down, none below them.
  const S32 header = 26 + 536 - 80;
  for (S32 row = 0; row < 8; row++) {
    const S32 bottom = header - 54 * (row + 1);
    EXPECT_GT(count(screen, 32, l.s32X0 + 5, bottom + 4, l.s32X0 + 150, bottom + 50), 10u) << row;
  }
  EXPECT_EQ(count(screen, 32, l.s32X0 + 5, 26, l.s32X0 + 150, header - 54 * 8 - 1), 0u);
  // The scroll mark strip below the panel.
  EXPECT_GT(screen.drawn().h, 0);
  bool mark = false;
  for (S32 y = 0; y < 24 && !mark; y++)
    for (S32 x = l.s32X0; x < l.s32X0 + 640 && !mark; x++) mark = screen.get(x, y) != TEST_UI_BACKGROUND;
  EXPECT_TRUE(mark);
}

// The CHIRP suffix: " CHIRP" after the frequency puts it on two lines on the 2D, DI and SI tabs,
// never on the 360 tab; on the DI tab not for a transducer whose CHIRP-DI beams hold bit 23.
TEST_F(SetupPanel, ChirpSuffixOnTwoLines) {
  U8 wideDI = 0;
  for (U8 t = 1; t < TRANSDUCER_ROWS && wideDI == 0; t++) {
    if ((S_TRANSDUCER_u32GetBeamsForTransducerAndSource(t, SONAR_SOURCE_CHIRP_DI) & (1u << 23)) != 0) wideDI = t;
  }
  struct Case {
    const char* what;
    U32 kind, tab, transducer;
    BOOLEAN chirp;
    bool twoLines;
  } cases[] = {
      {"2D with CHIRP", SONAR_SOURCE_2D, 0, 1, TRUE, true},
      {"2D without", SONAR_SOURCE_2D, 0, 1, FALSE, false},
      {"SI with CHIRP", SONAR_SOURCE_SI, 2, 12, TRUE, true},
      {"360 with CHIRP", SONAR_SOURCE_360, 3, 20, TRUE, false},
      {"DI, CHIRP-DI bit 23", SONAR_SOURCE_DI, 1, wideDI, TRUE, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.transducer == 0) continue;  // no such transducer in the table
    T_ETHERNET_vRemoveAllNetSources();
    T_ETHERNET_vResetSetupLayout();
    T_ETHERNET_vAddNetSource("BOW", 60, k.transducer, 0x10, 0x21, k.kind, FALSE, k.chirp, nullptr);
    NETSOURCE_ITEM* e = T_ETHERNET_pList(k.tab)->pHeadItem;
    ASSERT_NE(e, nullptr);
    e->bChirpOn = k.chirp;
    std::strcpy(e->col3Str, "T");  // a short transducer text keeps the columns at their widths
    std::strcpy(e->col4Str, "83 kHz");
    T_ETHERNET_pMenuCtrl()->activeTab = static_cast<S8>(k.tab);
    TestScreen screen;
    T_ETHERNET_vDrawNetSourceMenu(&screen.bmp, nullptr);
    const ETH_SETUP_LAYOUT l = T_ETHERNET_sSetupLayout();
    const S32 row0 = 48 + 514 - 80 - 54;
    // One line stands on the row's middle; the second of two lines lies below it.
    const size_t low = count(screen, 35, l.s32X0 + l.as32Sonar[2] + 1, row0 + 5, l.s32X0 + 575, row0 + 18);
    EXPECT_EQ(low > 0, k.twoLines) << low;
  }
}

// The active temperature tab shows its long label ("Temp.1", "Temp.2"): the focus frame of the
// active tab is as wide as its label and 26 pixels.
TEST_F(SetupPanel, TemperatureTabLongLabel) {
  T_ETHERNET_vAddNetSource("BOW", 60, 0, 0, 0x21, TEMP_SOURCE, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("AFT", 60, 1, 0, 0x01000022, TEMP_SOURCE, FALSE, FALSE, nullptr);
  ASSERT_TRUE(T_ETHERNET_pTab(5)->bActive);
  const FONT_DEF* font = U_MENU_pFont(17, TRUE);
  for (U32 tab : {4u, 5u, 9u}) {
    T_ETHERNET_pMenuCtrl()->eEthMenuState = TAB_SELECT;
    T_ETHERNET_pMenuCtrl()->activeTab = static_cast<S8>(tab);
    TestScreen screen;
    T_ETHERNET_vDrawNetSourceMenu(&screen.bmp, nullptr);
    const char* label = tab == 4 ? "Temp.1" : tab == 5 ? "Temp.2" : "Status";
    EXPECT_EQ(screen.colored(TEST_UI_Entry(241)).w, static_cast<S32>(G_TRUETYPE_M_u32GetWidth(label, font)) + 26)
        << tab;
  }
}

// A 16-bit language: texts are widened and split as 16-bit text; a long model text with its
// space near the middle goes on two lines and widens its column to the wider line only.
TEST_F(SetupPanel, SixteenBitLanguageDrawsAndSplits) {
  TEST_UI_vLanguage(22);
  T_ETHERNET_vAddNetSource("BOW", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, FALSE, nullptr);
  NETSOURCE_ITEM* e = T_ETHERNET_pList(0)->pHeadItem;
  ASSERT_NE(e, nullptr);
  std::strcpy(e->modelStr, "ABCDEFGHIJKL MNOPQRSTUVWX");
  T_ETHERNET_pMenuCtrl()->activeTab = 0;
  TestScreen screen;
  T_ETHERNET_vDrawNetSourceMenu(&screen.bmp, nullptr);
  const ETH_SETUP_LAYOUT l = T_ETHERNET_sSetupLayout();
  const S32 row0 = 48 + 514 - 80 - 54;
  // Two lines in the model column: text above and below the row's middle.
  EXPECT_GT(count(screen, 35, l.s32X0 + 145, row0 + 5, l.s32X0 + l.as32Sonar[1] - 1, row0 + 18), 0u);
  EXPECT_GT(count(screen, 35, l.s32X0 + 145, row0 + 30, l.s32X0 + l.as32Sonar[1] - 1, row0 + 50), 0u);
  EXPECT_GT(l.as32Sonar[1], 276);
  TEST_UI_vLanguage(0);
}

// In a 16-bit language the entries' display texts are 16-bit texts: 8-bit texts are widened
// (they were copied as 16-bit text, reading past their ends).
TEST_F(SetupPanel, DisplayTextsOfA16BitLanguage) {
  TEST_UI_vLanguage(22);
  T_ETHERNET_vAddNetSource("G", 60, 0, 1, 0x21, GPS_SOURCE, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("T", 60, 0, 0, 0x21, TEMP_SOURCE, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("S", 60, 0, 0, 0x21, SONAR_SOURCE_2D, FALSE, FALSE, nullptr);
  struct Case {
    U32 tab;
    const char* col3;
    const char* col4;
  } cases[] = {{8, "Ext.", nullptr}, {4, "Transducer", nullptr}, {0, "Unknown", "None"}};
  for (const Case& k : cases) {
    NETSOURCE_ITEM* e = T_ETHERNET_pList(k.tab)->pHeadItem;
    ASSERT_NE(e, nullptr) << k.tab;
    EXPECT_TRUE(s_narrow16(e->col3Str) == std::u16string(k.col3, k.col3 + std::strlen(k.col3))) << k.tab;
    if (k.col4 != nullptr) {
      EXPECT_TRUE(s_narrow16(e->col4Str) == std::u16string(k.col4, k.col4 + std::strlen(k.col4))) << k.tab;
    }
  }
  TEST_UI_vLanguage(0);
}

}  // namespace
