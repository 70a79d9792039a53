// Tests of the chart engine's string library, integer converter and number formatter.
#include "engine/nv/ut_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SprintfCase {
  const char* format;
  double value;
  const char* expected;
};

TEST(UtSprintf, FormatsOneNumberWithPaddingAndRounding) {
  const SprintfCase cases[] = {
      {"% 3.1f", 0.0, "0.0"},
      {"% 3.1f", 1.5, "1.5"},
      {"% 3.1f", 12.34, "12.3"},  // wider than the width and not cut
      {"% 3.1f", 0.96, "1.0"},
      {"% 3.1f", -1.25, "-1.3"},  // half rounds away from zero
      {"% 3.1f", -0.04, "-0.0"},  // the sign stays
      {"% 5.1f", 1.5, "  1.5"},
      {"% 5.1f", -1.5, " -1.5"},  // the pad goes before the sign
      {"% 4.2f", 0.05, "0.05"},
      {"% 3.0f", 1999999999.5, "2000000000"},
      {"% 3.0f", 0.5, "  1"},
      {"% 3.0f", 999.5, "1000"},  // the carry runs through every digit
      {"%*6.3f", 2.0, "*2.000"},   // any pad character
      {"% 1.9f", 0.123456789, "0.123456789"},
      {"% 3.1fm trailing", 7.0, "7.0"},  // what follows the decimals digit is neither read nor copied
  };
  for (const SprintfCase& c : cases) {
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    const SINT n = ut_sprintf(buffer, c.format, c.value);
    EXPECT_STREQ(buffer, c.expected) << c.format << " " << c.value;
    EXPECT_EQ(n, static_cast<SINT>(std::strlen(c.expected))) << c.format << " " << c.value;
  }
}

TEST(UtSprintf, CopiesThePrefixAndCountsIt) {
  char buffer[32];
  EXPECT_EQ(ut_sprintf(buffer, "Depth: % 3.1f", 2.25), 10);
  EXPECT_STREQ(buffer, "Depth: 2.3");
}

TEST(UtSprintf, LargeMagnitudesAreExactUpToTenGroupsOfDigits) {
  char buffer[64];
  EXPECT_EQ(ut_sprintf(buffer, "% 1.0f", 1e30), 31);
  EXPECT_STREQ(buffer, "1000000000000000019884624838656");  // the double nearest 10^30, exactly
  EXPECT_EQ(ut_sprintf(buffer, "% 1.0f", -9007199254740993.0), 17);  // 2^53 + 1 is not a double: 2^53
  EXPECT_STREQ(buffer, "-9007199254740992");
  EXPECT_EQ(ut_sprintf(buffer, "% 1.2f", 1152921504606846976.0), 22);  // 2^60, exact after scaling
  EXPECT_STREQ(buffer, "1152921504606846976.00");
}

TEST(UtSprintf, RefusesWhatItCannotWrite) {
  struct Bad {
    const char* format;
    double value;
    const char* kept;  // the terminated buffer afterwards
  };
  const Bad cases[] = {
      {"no conversion", 1.0, "no conversion"},
      {"x% 3,1f", 1.0, "x"},   // third character not "."
      {"x% 3.af", 1.0, "x"},   // decimals not a digit
      {"x% a.1f", 1.0, "x"},   // width not a digit
      {"x%", 1.0, "x"},        // the format ends inside the conversion
      {"x% 3", 1.0, "x"},
      {"v% 1.0f", 1e40, "v"},  // 10^40 or more
      {"v% 1.5f", 1e36, "v"},  // 10^41 after scaling
      {"v% 1.0f", -1e300, "v"},
      {"n% 1.0f", std::nan(""), "n"},
      {"i% 1.0f", HUGE_VAL, "i"},
  };
  for (const Bad& c : cases) {
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(ut_sprintf(buffer, c.format, c.value), 0) << c.format;
    EXPECT_STREQ(buffer, c.kept) << c.format;
  }
  char buffer[64];
  EXPECT_EQ(ut_sprintf(buffer, "% 1.0f", 9.999999999999999e39), 40);  // just below 10^40
  EXPECT_EQ(std::string(buffer).substr(0, 4), "9999");
}

TEST(UtItoa, ConvertsInThreeBases) {
  struct Case {
    S32 value;
    SINT base;
    const char* expected;
  };
  const Case cases[] = {
      {-42, 10, "-42"},  {255, 16, "ff"},      {-1, 16, "ffffffff"}, {0, 10, "0"},   {0, 2, "0"},
      {5, 2, "101"},     {-1, 2, "11111111111111111111111111111111"},  {INT32_MIN, 10, "-2147483648"},
      {INT32_MAX, 10, "2147483647"}, {0x7fffabcd, 16, "7fffabcd"},
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_EQ(ut_itoa(c.value, buffer, c.base), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.value << " base " << c.base;
  }
  char untouched[8] = "keep";
  EXPECT_EQ(ut_itoa(8, untouched, 8), nullptr);
  EXPECT_EQ(ut_itoa(8, untouched, 0), nullptr);
  EXPECT_STREQ(untouched, "keep");
}

TEST(UtString, CopiesAndAppendsWithTheirLimits) {
  char buffer[16];
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(ut_strncpy(buffer, "abcdef", 3), buffer);
  EXPECT_EQ(std::string(buffer, 5), std::string("abc\0Z", 5));  // three bytes and a terminator, no more

  std::memset(buffer, 'Z', sizeof buffer);
  ut_strncpy(buffer, "ab", 5);  // stops at the source's terminator, no padding
  EXPECT_EQ(std::string(buffer, 4), std::string("ab\0Z", 4));
  ut_strncpy(buffer, "xy", 0);  // n <= 0 writes nothing
  ut_strncpy(buffer, "xy", -4);
  EXPECT_STREQ(buffer, "ab");

  EXPECT_STREQ(ut_strcpy(buffer, "one"), "one");
  EXPECT_STREQ(ut_strcat(buffer, "two"), "onetwo");
  EXPECT_STREQ(ut_strncat(buffer, "three", 2), "onetwoth");
  EXPECT_STREQ(ut_strncat(buffer, "zz", 0), "onetwoth");
  EXPECT_EQ(ut_strlen(buffer), 8);
  EXPECT_EQ(ut_strlen(""), 0);
}

TEST(UtString, ComparesBytesAsSignedChars) {
  EXPECT_GT(ut_strcmp("a", "\xE9"), 0);  // 0xE9 counts as -23
  EXPECT_EQ(ut_strcmp("a", "\xE9"), 'a' + 23);
  EXPECT_EQ(ut_strcmp("abc", "abc"), 0);
  EXPECT_LT(ut_strcmp("ab", "abc"), 0);
  EXPECT_EQ(ut_strcmp("abd", "abc"), 1);

  EXPECT_EQ(ut_stricmp("Harbour LIGHT", "hARBOUR light"), 0);
  EXPECT_NE(ut_stricmp("\xC9", "\xE9"), 0);  // only A-Z fold
  EXPECT_EQ(ut_stricmp("B", "a"), 1);       // after folding, 'b' - 'a'
  EXPECT_EQ(ut_strnicmp("ABCx", "abcy", 3), 0);
  EXPECT_NE(ut_strnicmp("ABCx", "abcy", 4), 0);
  EXPECT_EQ(ut_strnicmp("A", "B", 0), 0);
  EXPECT_EQ(ut_strnicmp("A", "B", -1), 0);
  EXPECT_EQ(ut_strnicmp("ab", "AB", 10), 0);  // ends at the terminators
}

}  // namespace
