// The case-blind comparisons of the navigation edit helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "support/test_bitmap.h"
#include "unit/startup/main_start.h"

#include "nav/edit/t_nav_edit_draw.h"

TEST(NavEditDraw, CaseBlindComparisons) {
  struct Case {
    const char* a;
    const char* b;
    U32 length;  // 0xFFFFFFFF: the whole text
    S32 result;
  } cases[] = {
      {"Lake Ontario", "LAKE ONTARIO", 0xFFFFFFFFu, 0},
      {"a", "B", 0xFFFFFFFFu, -1},
      {"B", "a", 0xFFFFFFFFu, 1},
      {"\xC9", "\xE9", 0xFFFFFFFFu, -1},  // accented capitals are not folded
      {"abc", "abcd", 0xFFFFFFFFu, -1},
      {"abcd", "abc", 0xFFFFFFFFu, 1},
      {"abcX", "ABCY", 3, 0},
      {"abcX", "ABCY", 4, -1},
      {"ab", "AB", 10, 0},  // stops at the end of the first text
      {"xa", "Yb", 0, -1},  // a length of 0 still compares the first characters
      {"xa", "Xb", 0, 0},
      {"_", "A", 0xFFFFFFFFu, -1},  // '_' (0x5F) lies below the folded 'a', above 'A'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.length));
    if (c.length == 0xFFFFFFFFu) {
      EXPECT_EQ(T_NAV_EDIT_s32StrcmpIgnoreCase(c.a, c.b), c.result);
    }
    EXPECT_EQ(T_NAV_EDIT_s32StrncmpIgnoreCase(c.a, c.b, c.length), c.result);
  }
}

namespace {

constexpr S32 W = 300, H = 60;

class NavEditNames : public ::testing::Test {
 protected:
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  const FONT_DEF* font = nullptr;
  void SetUp() override {
    H_DATABASE_vInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    TEST_vBitmapOver(&bitmap, &store, W, H);
    Language(LANGUAGE_ENGLISH);
  }
  void TearDown() override { Language(LANGUAGE_ENGLISH); }
  void Language(U32 u) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), u, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  }
  int Lit() const {
    int n = 0;
    for (int i = 0; i < W * H; i++) n += reinterpret_cast<const U16*>(store.data())[i] == 0xFFFF;
    return n;
  }
};

TEST_F(NavEditNames, DrawnWholeOrNotAtAll) {
  const U32 w = T_NAV_EDIT_u32GetWidthWaypointName(font, "HARBOUR");
  ASSERT_GT(w, 10u);
  struct Case {
    S32 x;
    bool drawn;
  } cases[] = {{0, true},
               {W - 1 - static_cast<S32>(w), true},   // ends on the right edge
               {W - static_cast<S32>(w), false},      // would run one pixel past it
               {W, false}};                           // anchor right of the clip box
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    std::fill(store.begin(), store.end(), 0u);
    POINT anchor{c.x, 20};
    T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap, 0xFFFF, &anchor, font, "HARBOUR");
    EXPECT_EQ(Lit() > 0, c.drawn);
  }
}

TEST_F(NavEditNames, A16BitLanguageWidensIntoItsOwnBuffer) {
  Language(LANGUAGE_JAPANESE);
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  // A 12-character 8-bit name filling its 12-byte field, then the terminator and guard bytes.
  char record[16];
  std::memcpy(record, "TWELVE_CHARS", 12);
  record[12] = '\0';
  record[13] = record[14] = record[15] = static_cast<char>(0xA5);
  char before[16];
  std::memcpy(before, record, sizeof record);
  POINT anchor{2, 20};
  T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap, 0xFFFF, &anchor, font, record);
  EXPECT_GT(Lit(), 0);
  EXPECT_EQ(std::memcmp(record, before, sizeof record), 0);
}

TEST_F(NavEditNames, PresetCodesMeasureAsTheirText) {
  Language(LANGUAGE_SIMPLIFIED_CHINESE);
  const char beverage[] = {static_cast<char>(0xFD), static_cast<char>(0xD3), 0, 'A', 0, 0};
  const char none[] = {static_cast<char>(0xFD), static_cast<char>(0xFF), 0, 'A', 0, 0};
  const char rest[] = {0, 'A', 0, 0};
  const U32 wRest = G_STRING_u32GetWidth(font, rest);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(font, beverage),
            G_STRING_u32GetWidth(font, T_NAV_EDIT_sGetChineseWyptType(3)->sName[LANGUAGE_SIMPLIFIED_CHINESE]) + wRest);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(font, none), 2 + wRest);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(3)->u16Id, 0xFDD3);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(30)->sName, nullptr);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(30)->u16Id, 0xFDFF);
  EXPECT_EQ(T_NAV_EDIT_sGetChineseWyptType(31), nullptr);
  EXPECT_EQ(T_NAV_EDIT_u32GetWidthChineseWypt(font, 0xFDFF), 2u);
}

}  // namespace
