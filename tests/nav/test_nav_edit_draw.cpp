// The case-blind comparisons of the navigation edit helpers.
#include <gtest/gtest.h>

#include <string>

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
    if (c.length == 0xFFFFFFFFu) EXPECT_EQ(T_NAV_EDIT_s32StrcmpIgnoreCase(c.a, c.b), c.result);
    EXPECT_EQ(T_NAV_EDIT_s32StrncmpIgnoreCase(c.a, c.b, c.length), c.result);
  }
}
