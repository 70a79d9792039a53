// The prediction menu's layer against geometry worked out by hand: the menu's place, the title
// bar, the tab frame, the popup's scroll window and footers, the slider and progress fills, the
// counts with their separators and the lake name's cut.
#include "fishing/t_biteplanner_draw.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "core/store/h_database.h"
#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "support/biteplanner_fixture.h"
#include "support/ui_canvas.h"

namespace {

TEST(BiteplannerSums, PlaceFillsCountsAndName) {
  // L = X + ((384 - X) >> 1).
  EXPECT_EQ(T_BITEPLANNER_s32MenuLeft(0), 192);
  EXPECT_EQ(T_BITEPLANNER_s32MenuLeft(160), 272);
  const struct {
    S32 value, maximum;
    U32 steps;
  } sliders[] = {{0, 40, 0}, {40, 40, 126}, {20, 40, 63}, {1, 3, 42}, {0, 0, 0}, {5, 0, 0}, {50, 40, 126}, {-2, 40, 0}};
  for (const auto& s : sliders) EXPECT_EQ(T_BITEPLANNER_u32SliderFill(s.value, s.maximum), s.steps) << s.value << "/" << s.maximum;
  EXPECT_EQ(T_BITEPLANNER_u32ProgressFill(0), 0u);
  EXPECT_EQ(T_BITEPLANNER_u32ProgressFill(50), 182u);
  EXPECT_EQ(T_BITEPLANNER_u32ProgressFill(100), 364u);
  EXPECT_EQ(T_BITEPLANNER_u32ProgressFill(250), 364u);
  const struct {
    S32 n;
    const char* text;
  } counts[] = {{0, "0 pts"}, {999, "999 pts"}, {1000, "1,000 pts"}, {1234567, "1,234,567 pts"},
                {-45000, "-45,000 pts"}, {2147483647, "2,147,483,647 pts"}};
  for (const auto& c : counts) {
    char text[32];
    T_BITEPLANNER_vFormatPoints(c.n, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  const std::string forty(40, 'n'), fortyOne = forty + "X";
  char name[64];
  T_BITEPLANNER_vTitleName(forty.c_str(), name, sizeof name);
  EXPECT_EQ(std::string(name), forty);
  T_BITEPLANNER_vTitleName(fortyOne.c_str(), name, sizeof name);
  EXPECT_EQ(std::string(name), std::string(39, 'n') + "...");
}

class BiteplannerLayer : public BiteplannerTest {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    BiteplannerTest::SetUp();
    TEST_UI_vDistinctColors();
  }
  void frame() {
    screen = std::make_unique<TestScreen>();
    T_BITEPLANNER_vDrawBiteplannerMenu(&screen->bmp, nullptr);
  }
  COLOR at(S32 x, S32 y) const { return screen->get(x, y); }
  // Columns between x0 and x1 holding colour c in row y.
  int columns(COLOR c, S32 x0, S32 x1, S32 y) const {
    int n = 0;
    for (S32 x = x0; x <= x1; ++x) n += at(x, y) == c;
    return n;
  }
  std::unique_ptr<TestScreen> screen;
  static constexpr S32 L = 192;  // no information column in the test board
};

COLOR ent(U32 i) { return TEST_UI_Entry(i); }

TEST_F(BiteplannerLayer, TitleBarAndTheTabFrame) {
  open(0);
  frame();
  // Title bar (L, 560) 640 x 40: outline 32, filled 238.
  EXPECT_EQ(at(L, 565), ent(32));
  EXPECT_EQ(at(L + 639, 565), ent(32));
  EXPECT_EQ(at(L + 600, 565), ent(238));
  EXPECT_EQ(at(L - 1, 565), TEST_UI_BACKGROUND);
  EXPECT_EQ(at(L + 640, 565), TEST_UI_BACKGROUND);
  EXPECT_EQ(at(L + 600, 599), ent(32));
  // Cursor on the tab row: the current tab framed three pixels deep in 241 from (L, 520).
  EXPECT_EQ(at(L, 530), ent(241));
  EXPECT_EQ(at(L + 2, 530), ent(241));
  EXPECT_NE(at(L + 3, 530), ent(241));
  // Into the list: the frame moves to the first row, (L + 1, 473 - 7), 485 x 54.
  key(CURSOR_SOUTH);
  frame();
  EXPECT_NE(at(L, 530), ent(241));
  EXPECT_EQ(at(L + 1, 470), ent(241));
  EXPECT_EQ(at(L + 485, 470), ent(241));
  EXPECT_EQ(at(L + 100, 466), ent(241));
  // The preview square's background at (E - 152, 409) and the statistics panel below it.
  EXPECT_EQ(at(L + 640 - 152 + 149, 409 + 149), 0x0400);
  EXPECT_EQ(at(L + 640 - 2, 141), ent(238));
}

TEST_F(BiteplannerLayer, APopupOfTwelveScrollsNineRows) {
  open(0);
  // A popup of twelve entries on the Options tab.
  static SFS_TEXT twelve = {"Twelve"};
  static const char* const names[12] = {"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11", "e12"};
  static const char* texts[12][SFS_TEXT_LANGUAGES] = {};
  SFS_menu_item* popup = T_BITEPLANNER_pNewItem();
  popup->pMenuTitle = twelve;
  popup->eMenuType = POPUP;
  popup->bActive = TRUE;
  ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_OPTIONS, popup, nullptr, nullptr));
  for (int i = 0; i < 12; ++i) {
    texts[i][0] = names[i];
    SFS_menu_item* e = T_BITEPLANNER_pNewItem();
    e->pMenuTitle = texts[i];
    e->eMenuType = CHECKBOX;
    e->bActive = TRUE;
    ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_OPTIONS, e, twelve, nullptr));
  }
  toItem("Twelve");
  key(CURSOR_EAST);
  frame();
  const S32 P = (614 >> 1);  // X + ((614 - X) >> 1)
  EXPECT_EQ(g_Biteplanner.s16ActiveSubMenus.load(), 12);
  EXPECT_EQ(g_Biteplanner.s16TopMenuIndex.load(), 1);
  EXPECT_EQ(g_Biteplanner.s16BottomMenuIndex.load(), 9);
  EXPECT_TRUE(g_Biteplanner.bScrollDown);
  EXPECT_FALSE(g_Biteplanner.bScrollUp);
  // The list box (P - 1, 49), 412 x 512.
  EXPECT_EQ(at(P - 1, 49), ent(32));
  EXPECT_EQ(at(P - 1, 49 + 511), ent(32));
  EXPECT_EQ(at(P + 410, 49), ent(32));
  // Nine rows: the cursor frame on row 1 at y 506, and the row separators of rows 2 to 9.
  EXPECT_EQ(at(P, 506), ent(241));
  for (int r = 2; r <= 9; ++r) EXPECT_EQ(at(P + 200, 506 - 54 * (r - 1)), ent(236)) << r;
  // The down footer, white (entry 84) pixels above the box's lower edge.
  EXPECT_GT(columns(ent(84), P, P + 410, 62), 0);
  // North wraps to the last entry: the window shows 4 to 12 and the up footer.
  key(CURSOR_NORTH);
  frame();
  EXPECT_STREQ(entry(), "e12");
  EXPECT_EQ(g_Biteplanner.s16TopMenuIndex.load(), 4);
  EXPECT_EQ(g_Biteplanner.s16BottomMenuIndex.load(), 12);
  EXPECT_TRUE(g_Biteplanner.bScrollUp);
  EXPECT_FALSE(g_Biteplanner.bScrollDown);
  EXPECT_EQ(at(P, 506 - 54 * 8), ent(241));
}

TEST_F(BiteplannerLayer, SliderFillAtZeroAndAtTheMaximum) {
  writeLake(bowl("a", 40, 30, 10));  // a lake 10 ft deep
  open(0);
  toTab(SFS_ADVANCED);
  toItem("Depth/Slope");
  key(CURSOR_EAST);
  key(CURSOR_EAST);  // "Less Than" shows "Depth"
  toEntry("Depth");
  frame();
  const S32 P = 307, y = 506 - 54;  // second row
  const S32 tx = P + 139, fy = y + 3 + 8;
  EXPECT_EQ(columns(ent(87), tx + 3, tx + 3 + 130, fy + 2), 0);
  for (int i = 0; i < 10; ++i) key(CURSOR_EAST);
  EXPECT_EQ(BITEPLANNER_TEST_Value("CS40"), 10);
  frame();
  EXPECT_EQ(columns(ent(87), tx + 3, tx + 3 + 130, fy + 2), 126);
}

TEST_F(BiteplannerLayer, ProgressWindowFills) {
  open(0);
  g_Biteplanner.bSFSLoadingComplete = FALSE;  // the loading bar, at the engine's 100 %
  frame();
  const S32 Q = 604 >> 1;
  EXPECT_EQ(columns(ent(90), Q + 20, Q + 410, 280), 364);
  screen = std::make_unique<TestScreen>();
  T_BITEPLANNER_vDrawProgressBar(&screen->bmp, 0, "Searching");
  EXPECT_EQ(columns(ent(90), Q + 20, Q + 410, 280), 0);
  EXPECT_EQ(at(Q, 236), ent(32));
  EXPECT_EQ(at(Q + 419, 236 + 127), ent(32));
}

TEST_F(BiteplannerLayer, NoResultsIsReportedOnceAndTheMenuStaysWithoutProgress) {
  open(0);
  // Deeper than 40 ft, on a lake 40 ft deep at most: nothing.
  H_DATABASE_bUpdateValueU32(FCID("CS39"), CS_DEPTH_LGB_GREATER, 2);
  H_DATABASE_bUpdateValueS32(FCID("CS40"), 40, 2);
  BITEPLANNER_TEST_Pump();
  toTab(SFS_ADVANCED);
  toItem("Execute Search");
  key(CURSOR_EAST);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(g_BiteplannerRecord.boxes, (std::vector<std::string>{"No results found within search area. 4"}));
  const S32 Q = 604 >> 1;
  EXPECT_NE(at(Q, 236), ent(32));  // no progress window
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
}

TEST_F(BiteplannerLayer, NothingIsDrawnAfterShutdown) {
  open(0);
  g_Biteplanner.bShutDown = TRUE;
  frame();
  EXPECT_EQ(screen->drawn().w, 0);
  g_Biteplanner.bShutDown = FALSE;
}

// The counts take their separators from our own formatting: a frame leaves the process's number
// format (shared with every other task) alone.
TEST_F(BiteplannerLayer, AFrameLeavesTheLocaleAlone) {
  open(0);
  const std::string before = setlocale(LC_NUMERIC, nullptr);
  frame();
  EXPECT_EQ(std::string(setlocale(LC_NUMERIC, nullptr)), before);
}

}  // namespace
