// Position texts: hemisphere letter, blank, degrees in three formats; and reading them back.
#include <gtest/gtest.h>

#include <string>

#include "board/navmath/u_nav_position.h"
#include "core/store/h_database.h"
#include "support/service_fixture.h"

namespace {

// Two settings steer these tests: the language in the database, set once for the suite, and the
// 16-bit flag, which goes back to false after each test.
class NavPosition : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);  // English
  }
  // The lambda reads the flag at each call, so a test can switch to 16-bit text after SetUp has
  // run.
  void SetUp() override { U_NAV_vSetUnicodeLanguageQuery([]() -> BOOLEAN { return s_bSixteen ? TRUE : FALSE; }); }
  void TearDown() override {
    U_NAV_vSetUnicodeLanguageQuery(nullptr);
    s_bSixteen = false;
  }
  // Static because a lambda without captures, passed here as the query, cannot reach a member of
  // the fixture object.
  static inline bool s_bSixteen = false;
};

// A 16-bit big-endian text of the given units, with its 16-bit zero.
std::string s_units(std::initializer_list<U16> units) {
  std::string out;
  for (U16 u : units) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  out.append(2, '\0');
  return out;
}

// The buffer is filled with 0x55 ('U') first, so a formatter that leaves its own ending zero out
// cannot pass on zeros already there.
std::string s_format(DATA_TYPE type, double value, U32 format, INFO_POSITION_SPACING spacing) {
  char text[80];
  memset(text, 0x55, sizeof text);
  U_NAV_vFormatPosition(type, value, text, static_cast<NAV_FORMAT_ENUM>(format), 0, spacing);
  return text;
}

// Rounding must carry upwards: 10.9999999 has 59.999994 minutes, which round to 60.000 and so give
// 11 degrees 00.000. The unknown format 9 gives the same text as F_DD_MM_MMM. The literals are
// split after \xBA because a hex escape would take the following digits as its own.
TEST_F(NavPosition, Formats) {
  const struct {
    DATA_TYPE type;
    double value;
    U32 format;
    INFO_POSITION_SPACING spacing;
    const char* expected;
  } cases[] = {
      {D_POSITION_LAT, 45.5, F_DD_MM_MMM, IPS_SPACE, "N 45\xBA" "30.000'"},
      {D_POSITION_LON, -122.25, F_DD_DDDDD, IPS_SPACE, "W 122.25000\xBA"},
      {D_POSITION_LAT, 45.5, F_DD_MM_MMM, IPS_NO_SPACE, "N45\xBA" "30.000'"},
      {D_POSITION_LAT, 10.9999999, F_DD_MM_MMM, IPS_SPACE, "N 11\xBA" "00.000'"},
      {D_POSITION_LAT, 10.99999, F_DD_MM_SS, IPS_SPACE, "N 11\xBA" "00'00\""},
      {D_POSITION_LAT, 45.5, 9, IPS_SPACE, "N 45\xBA" "30.000'"},
      {D_POSITION_LAT, -5.25, F_DD_DDDDD, IPS_SPACE, "S 05.25000\xBA"},
      {D_POSITION_LON, 7.5, F_DD_MM_SS, IPS_SPACE, "E 007\xBA" "30'00\""},
      {D_POSITION_LON, 7.5, F_DD_MM_MMM, IPS_SPACE, "E 007\xBA" "30.000'"},
      {D_POSITION_LAT, 12.50416667, F_DD_MM_SS, IPS_SPACE, "N 12\xBA" "30'15\""},
      {D_POSITION, 1.0, F_DD_DDDDD, IPS_SPACE, "E 001.00000\xBA"},  // any other type: longitude
  };
  for (const auto& c : cases) EXPECT_EQ(s_format(c.type, c.value, c.format, c.spacing), c.expected) << c.value;
}

TEST_F(NavPosition, SixteenBitFormatIsWidened) {
  s_bSixteen = true;
  char text[80];
  U_NAV_vFormatPosition(D_POSITION_LAT, 45.5, text, F_DD_MM_MMM, 22, IPS_SPACE);
  const std::string expected = s_units({'N', ' ', '4', '5', 0xBA, '3', '0', '.', '0', '0', '0', '\''});
  // The length is given because the high bytes are zero and would end a plain C string at once; it
  // also takes in the 16-bit zero at the end.
  EXPECT_EQ(std::string(text, expected.size()), expected);
}

// Result and stored value are checked apart: a wrong letter returns FALSE yet still stores the
// unsigned degrees, while a missing blank stores nothing.
TEST_F(NavPosition, Parses) {
  const struct {
    DATA_TYPE type;
    const char* text;
    double value;
    BOOLEAN result;
    bool stored;
  } cases[] = {
      {D_POSITION_LAT, "S 12\xBA" "30'", -12.5, TRUE, true},
      {D_POSITION_LAT, "N 12\xBA" "30'15\"", 12.5 + 15.0 / 3600, TRUE, true},
      {D_POSITION_LAT, "S12\xBA" "30'", 0, FALSE, false},
      {D_POSITION_LAT, "X 12\xBA" "30'", 12.5, FALSE, true},
      {D_POSITION_LAT, "N 12", 0, TRUE, true},
      {D_POSITION_LON, "W 122.25000\xBA", -122.25, TRUE, true},
      {D_POSITION_LON, "E 007\xBA" "30.000'", 7.5, TRUE, true},
      {D_POSITION_LON, "N 7\xBA", 7, FALSE, true},  // a latitude letter on a longitude
      // Only 20 bytes after the blank are read: the seconds fall beyond them.
      {D_POSITION_LAT, "N 000000000000012\xBA" "30'15\"", 12.5, TRUE, true},
  };
  for (const auto& c : cases) {
    // No case parses to 99, so finding it afterwards shows that the output was left untouched.
    double value = 99;
    EXPECT_EQ(U_NAV_bParsePosition(c.type, c.text, &value, F_DD_MM_MMM, 0), c.result) << c.text;
    EXPECT_NEAR(value, c.stored ? c.value : 99, 1e-7) << c.text;
  }
}

TEST_F(NavPosition, ParsesSixteenBit) {
  s_bSixteen = true;
  const std::string ideographic = s_units({'S', 0x3000, '1', '2', 0xBA, '3', '0', '\''});
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 22, P_NORMAL);  // Japanese: 16-bit letters
  double value = 0;
  EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LAT, ideographic.c_str(), &value, F_DD_MM_MMM, 0), TRUE);
  EXPECT_NEAR(value, -12.5, 1e-9);
  // The suite sets the language only once, so it is put back here for the tests that follow.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  const std::string noBlank = s_units({'S', '1', '2'});
  EXPECT_EQ(U_NAV_bParsePosition(D_POSITION_LAT, noBlank.c_str(), &value, F_DD_MM_MMM, 0), FALSE);
}

}  // namespace
