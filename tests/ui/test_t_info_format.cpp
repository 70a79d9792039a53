// Readout texts: value and units by data type and unit, the digits formats, the time and date
// texts, and the bounds of the value string.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "board/util/u_convert.h"
#include "unit/startup/main_start.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "nav/store/t_nav_twr.h"
#include "support/log_capture.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info_format.h"
#include "ui/info/u_fonts.h"

namespace {

// Checks the text formatting of readouts by storing items in the database, calling the T_INFO
// functions and comparing the strings, widths and units they return. Most tests go through two
// helpers: s_vItem or s_vRaw writes an item together with its data type, and s_texts formats it
// and returns plain strings. The unit, time and date settings are database items too, and the
// fixture deletes none of them, so a test sets or deletes the ones its result depends on. Only the
// language is put back around each test.
class InfoFormat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override { TEST_UI_vLanguage(LANGUAGE_ENGLISH); }
  void TearDown() override { TEST_UI_vLanguage(LANGUAGE_ENGLISH); }
};

// An item of the given type holding the value shown in `unit`, with the unit setting set.
void s_vItem(const char (&id)[5], DATA_TYPE type, double shown, UNIT_TYPE unit) {
  // Stays 0 for a type without a unit setting here, such as D_FLOAT. No setting is then written
  // and the value is stored without conversion.
  FOURCHARID unitItem = 0;
  switch (type) {
    case D_SPEED: unitItem = FCID("SUSP"); break;
    case D_DISTANCE: unitItem = FCID("SUDS"); break;
    case D_DEPTH: unitItem = FCID("YUDP"); break;
    case D_HEADING: unitItem = FCID("SUHD"); break;
    case D_TEMPERATURE: unitItem = FCID("SUTE"); break;
    default: break;
  }
  if (unitItem != 0) H_DATABASE_bUpdateEverythingU32(unitItem, unit, P_HIGHEST, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  // The formatter converts from internal units back to the chosen unit, so the shown value is
  // converted the other way first. A row can then state its input as the reader would see it.
  const double internal = unitItem != 0 ? dConvertToInternal(shown, type, unit) : shown;
  H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(internal), P_HIGHEST, type, nullptr, DB_NEVER_EXPIRES);
}

// Stores the 32 bits as they are, without unit setting or conversion, for types whose value is a
// count, an index or a bit pattern.
void s_vRaw(const char (&id)[5], DATA_TYPE type, U32 raw) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), raw, P_HIGHEST, type, nullptr, DB_NEVER_EXPIRES);
}

struct Texts {
  std::string value;
  std::string units;
  S32 width = -1;
};

// The texts of an item as 8-bit strings (16-bit texts narrowed by dropping the high bytes).
Texts s_texts(FOURCHARID id, DIGITS_FORMAT format = DONT_FORCE) {
  // Eight spare bytes behind the permitted size, filled with a known pattern, reveal a write past
  // the end. The fill also makes an unwritten value show up as 40 'Z' characters instead of
  // passing for an empty text.
  char value[T_INFO_VALUE_STRING_SIZE + 8];
  memset(value, 0x5A, sizeof value);
  const char* units = nullptr;
  BOOLEAN valid = FALSE;
  Texts t;
  t.width = T_INFO_nInfoStrings(value, &units, &valid, 200, id, U_FONTS_pBoldFont(32), U_FONTS_pBoldFont(14),
                                U_FONTS_pBoldFont(32), format, static_cast<U32>(nCurrentLanguage()),
                                T_INFO_VALUE_STRING_SIZE, nullptr, nullptr);
  // Nothing beyond the 40 bytes of the value string is written.
  for (size_t i = T_INFO_VALUE_STRING_SIZE; i < sizeof value; i++) EXPECT_EQ(value[i], 0x5A) << i;
  // Languages from LANGUAGE_JAPANESE on use two bytes per character, high byte first, so the low
  // byte is at p[i + 1].
  const bool wide = nCurrentLanguage() >= static_cast<int>(LANGUAGE_JAPANESE);
  auto narrow = [wide](const char* p, size_t limit) {
    std::string out;
    if (p == nullptr) return out;
    for (size_t i = 0; i < limit; i += wide ? 2 : 1) {
      const char c = wide ? p[i + 1] : p[i];
      // A 16-bit text ends only where both bytes are zero; a zero high byte alone is normal, as in
      // 00 31 for "1".
      if (c == '\0' && (!wide || p[i] == '\0')) break;
      out += c;
    }
    return out;
  };
  t.value = narrow(value, T_INFO_VALUE_STRING_SIZE);
  t.units = narrow(units, 64);
  return t;
}

TEST_F(InfoFormat, ValueTextsByTypeAndUnit) {
  struct Row {
    const char* what;
    DATA_TYPE type;
    double shown;
    UNIT_TYPE unit;
    DIGITS_FORMAT format;
    const char* value;
    const char* units;  // null: not checked
  };
  // The short distances change to a smaller unit: 0.05 nm is 303.8 ft or 92.6 m, shown as 304 and
  // 93, and 0.05 statute miles is 264 ft. Heading 359.6 rounds to 360 and wraps to 000. The float
  // 1.005f is stored slightly below 1.005, so two decimals give 1.00.
  const Row rows[] = {
      {"speed 9.96 kts", D_SPEED, 9.96, U_KNOTS, DONT_FORCE, "10", "kts"},
      {"speed 9.94 kts", D_SPEED, 9.94, U_KNOTS, DONT_FORCE, "9.9", "kts"},
      {"speed 99.9 mph", D_SPEED, 99.9, U_MPH, DONT_FORCE, "99.9", "mph"},
      {"speed 3.3 kts no tenths", D_SPEED, 3.3, U_KNOTS, NO_TENTHS, "3", nullptr},
      {"0.05 nm as feet", D_DISTANCE, 0.05, U_NAUT_MILES_FT, DONT_FORCE, "304", "ft"},
      {"0.05 nm as metres", D_DISTANCE, 0.05, U_NAUT_MILES_M, DONT_FORCE, "93", "m"},
      {"0.5 km", D_DISTANCE, 0.5, U_KM, DONT_FORCE, "500.00", "m"},
      {"0.05 statute mi", D_DISTANCE, 0.05, U_STAT_MILES, DONT_FORCE, "264", "ft"},
      {"150.4 nm", D_DISTANCE, 150.4, U_NAUT_MILES_FT, DONT_FORCE, "150", nullptr},
      {"12.34 km", D_DISTANCE, 12.34, U_KM, DONT_FORCE, "12.3", "km"},
      {"3.456 km", D_DISTANCE, 3.456, U_KM, DONT_FORCE, "3.46", "km"},
      {"depth 99.96 m", D_DEPTH, 99.96, U_METRES, DONT_FORCE, "100", "m"},
      {"depth 12.3 m", D_DEPTH, 12.3, U_METRES, DONT_FORCE, "12.3", "m"},
      {"depth 12.3 fathoms no tenths", D_DEPTH, 12.3, U_FATHOMS, NO_TENTHS, "12", nullptr},
      {"heading 359.6", D_HEADING, 359.6, U_DEG_TRUE, DONT_FORCE, "000", nullptr},
      {"heading 5.4", D_HEADING, 5.4, U_DEG_TRUE, DONT_FORCE, "005", nullptr},
      {"temperature 21.26", D_TEMPERATURE, 21.26, U_CELSIUS, DONT_FORCE, "21.3", nullptr},
      {"float", D_FLOAT, 1.005f, U_NONE, DONT_FORCE, "1.00", ""},
  };
  for (const Row& row : rows) {
    // One item is reused for all rows, and each write replaces its type as well as its value.
    s_vItem("XVAL", row.type, row.shown, row.unit);
    const Texts t = s_texts(FCID("XVAL"), row.format);
    EXPECT_EQ(t.value, row.value) << row.what;
    if (row.units != nullptr) {
      EXPECT_EQ(t.units, row.units) << row.what;
    }
  }
}

TEST_F(InfoFormat, TimesAndRawTypes) {
  struct Row {
    DATA_TYPE type;
    U32 raw;
    const char* value;
  };
  // D_TIME changes its meaning with size: 59 seconds reads as minutes and seconds, 3600 as hours
  // and minutes. 4000000000 is above the signed 32-bit range, so D_UNKNOWN must print unsigned.
  // The fixed-point value has 16 fraction bits: 0x18000 / 65536 = 1.5. The mailbox number is
  // padded to eight lowercase hex digits.
  const Row rows[] = {
      {D_TIME, 59, "0:59"},          {D_TIME, 3600, "1:00"},         {D_TIME, 0xFFFFFFFF, "---"},
      {D_LONG_TIME, 3661, "01:01:01"}, {D_LONG_TIME, 0x80000000, "---"}, {D_UNKNOWN, 4000000000u, "4000000000"},
      {D_SIGNED32, static_cast<U32>(-12), "-12"}, {D_FIXED_POINT, 0x00018000, "1.50"}, {D_PERCENT, 42, "42"},
      {D_MAILBOX, 0xBEEF, "0000beef"},
  };
  for (const Row& row : rows) {
    s_vRaw("XRAW", row.type, row.raw);
    EXPECT_EQ(s_texts(FCID("XRAW")).value, row.value) << row.type << " " << row.raw;
  }
  // The last row left the item as D_MAILBOX, so the percentage is stored again before its units
  // are read.
  s_vRaw("XRAW", D_PERCENT, 42);
  EXPECT_EQ(s_texts(FCID("XRAW")).units, "%");
}

TEST_F(InfoFormat, MagneticHeadingNeedsTheVariation) {
  s_vItem("XHDG", D_HEADING, 10.0, U_DEG_MAGNETIC);
  // Without the variation a magnetic heading cannot be worked out, and the readout must give
  // dashes with empty units, not the unconverted angle.
  H_DATABASE_vDeleteEntry(FCID("IMGV"));
  Texts t = s_texts(FCID("XHDG"));
  EXPECT_EQ(t.value, "---");
  EXPECT_EQ(t.units, "");
  H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), 12.0f, P_HIGHEST, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(s_texts(FCID("XHDG")).value, "358");  // 10 + 360 - 12
  H_DATABASE_vDeleteEntry(FCID("IMGV"));
}

// For an item that is not in the database T_INFO_nInfoStrings returns 0 and leaves its outputs
// alone, so a caller has to preset them. T_INFO_vGetData keeps the value text too, but does write
// two spaces as the units.
TEST_F(InfoFormat, MissingItemWritesNothing) {
  char value[T_INFO_VALUE_STRING_SIZE];
  memset(value, 'q', sizeof value);
  const char* units = "untouched";
  S32 vw = -7;
  EXPECT_EQ(T_INFO_nInfoStrings(value, &units, nullptr, 0, FCID("XNON"), U_FONTS_pBoldFont(32), U_FONTS_pBoldFont(14),
                                U_FONTS_pBoldFont(32), DONT_FORCE, 0, 40, &vw, nullptr),
            0);
  EXPECT_EQ(value[0], 'q');
  EXPECT_STREQ(units, "untouched");
  EXPECT_EQ(vw, -7);
  char psValue[T_INFO_VALUE_STRING_SIZE] = "keep";
  char psUnits[T_INFO_UNITS_STRING_SIZE];
  T_INFO_vGetData(FCID("XNON"), nullptr, psValue, psUnits, U_FONTS_pBoldFont(32), U_FONTS_pBoldFont(14), 0);
  EXPECT_STREQ(psValue, "keep");
  EXPECT_STREQ(psUnits, "  ");
}

// A bad NMEA 2000 value must not overrun the value string: it shows "---".
TEST_F(InfoFormat, OversizedAndNonFiniteValuesShowDashes) {
  const float huge = 3.4e38f;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    DATA_TYPE type;
    float internal;
  };
  // These go in as internal values, without s_vItem's conversion. 3.4e38 is finite but has 39
  // digits before the point; with a point, a decimal and the terminator it needs at least 42
  // bytes, more than the 40 available.
  const Row rows[] = {{D_TEMPERATURE, huge}, {D_FLOAT, huge}, {D_SPEED, inf}, {D_SPEED, nan},
                      {D_DEPTH, inf},        {D_DEPTH, nan},  {D_DEPTH, -inf}};
  // Speed and depth get valid unit settings first, so that their dashes come from the value and
  // not from a missing setting.
  H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), U_KNOTS, P_HIGHEST, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_METRES, P_HIGHEST, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  for (const Row& row : rows) {
    H_DATABASE_bUpdateEverythingFloat(FCID("XBAD"), row.internal, P_HIGHEST, row.type, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(s_texts(FCID("XBAD")).value, "---") << row.type << " " << row.internal;
  }
  // In English a 39-digit speed still fits the 40 bytes; in Japanese (19 characters) it does not.
  H_DATABASE_bUpdateEverythingFloat(FCID("XBAD"), huge, P_HIGHEST, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  // 39 digits and the terminator fill the 40 bytes exactly.
  EXPECT_EQ(s_texts(FCID("XBAD")).value.size(), 39u);
  TEST_UI_vLanguage(LANGUAGE_JAPANESE);
  EXPECT_EQ(s_texts(FCID("XBAD")).value, "---");
  // An ordinary value must still appear in a 16-bit language: "12.3" takes 10 bytes with its
  // terminator.
  s_vItem("XOKK", D_DEPTH, 12.3, U_METRES);
  EXPECT_EQ(s_texts(FCID("XOKK")).value, "12.3");
}

TEST_F(InfoFormat, SmallTenthsWidth) {
  s_vItem("XTEN", D_DEPTH, 12.3, U_METRES);
  const FONT_DEF* value = U_FONTS_pBoldFont(62);
  const FONT_DEF* tenths = U_FONTS_pBoldFont(32);
  char text[T_INFO_VALUE_STRING_SIZE];
  S32 vw = 0, uw = 0;
  const char* units = nullptr;
  T_INFO_nInfoStrings(text, &units, nullptr, 0, FCID("XTEN"), value, U_FONTS_pBoldFont(14), tenths, SMALL_TENTHS, 0,
                      40, &vw, &uw);
  EXPECT_STREQ(text, "12.3");
  // The text stays whole, but the width is made up of "12" in the value font, one digit in the
  // tenths font and 8 more pixels. The digit measured is '4' although the text has a 3, so the
  // width does not depend on the actual tenth.
  EXPECT_EQ(vw, static_cast<S32>(G_STRING_u32GetWidth(value, "12") + G_FONTS_u32GetWidth(tenths, '4') + 8));
  EXPECT_EQ(uw, static_cast<S32>(G_STRING_u32GetWidth(U_FONTS_pBoldFont(14), "m")));
  // Tenths in the value font, or another format: the whole text in the value font.
  for (DIGITS_FORMAT format : {LARGE_TENTHS, NO_TENTHS}) {
    T_INFO_nInfoStrings(text, &units, nullptr, 0, FCID("XTEN"), value, U_FONTS_pBoldFont(14), tenths, format, 0, 40,
                        &vw, &uw);
    EXPECT_EQ(vw, static_cast<S32>(G_STRING_u32GetWidth(value, text))) << format;
  }
}

// A waypoint index of "none" or beyond the slot tables never reaches the navigation tables.
TEST_F(InfoFormat, WaypointIndexIsChecked) {
  // Named waypoints where a cut-down index would land (bank 0, slot 0) and at a real index.
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  std::strcpy(w.sName, "SLOT0");
  T_NAV_vSaveWaypoint(0, &w, FALSE, FALSE);
  std::strcpy(w.sName, "BUOY");
  ASSERT_EQ(T_NAV_TWR_nAddNetworkWaypoint(5, &w, 1), 0x1005);
  // 0x4000 has its low 12 bits zero, so dropping the upper bits would land on slot 0 and show
  // "SLOT0". 0x7FFFFFFF cut to 16 bits becomes 0xFFFF, and 0x0BB8 is slot 3000 of bank 0.
  for (U32 index : {0xFFFFu, 0x7FFFFFFFu, 0x4000u, 0x0BB8u}) {
    s_vRaw("XWPT", D_WAYPOINT, index);
    const Texts t = s_texts(FCID("XWPT"));
    // Unlike a missing item, a rejected index does write an empty, terminated text; otherwise the
    // fill pattern would be read back.
    EXPECT_EQ(t.value, "") << index;
    EXPECT_EQ(t.width, 0) << index;
  }
  s_vRaw("XWPT", D_WAYPOINT, 0x1005);  // bank 1, slot 5: a real index is looked up
  EXPECT_EQ(s_texts(FCID("XWPT")).value, "BUOY");
  T_NAV_TWR_bDeleteNetworkWaypoint(5, 1);
  T_NAV_bDeleteWaypoint(0, FALSE);
}

TEST_F(InfoFormat, TwelveAndTwentyFourHourTimes) {
  // With neither time zone nor daylight saving stored, the expected texts are plain UTC.
  H_DATABASE_vDeleteEntry(FCID("SLTZ"));
  H_DATABASE_vDeleteEntry(FCID("SDST"));
  H_DATABASE_bUpdateEverythingU32(FCID("SITF"), 1, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  struct Row {
    int hour, minute;
    const char* text;
  };
  // Midnight and noon are both written as 12, and the hour has no leading zero. The 24-hour form
  // below does pad it, as in "03:07".
  const Row rows[] = {{0, 5, "12:05 AM"}, {12, 0, "12:00 PM"}, {13, 7, "1:07 PM"}, {11, 59, "11:59 AM"}};
  const time_t day = 1709596800;  // 5 March 2024 00:00 UTC
  for (const Row& row : rows) {
    char t[T_INFO_TIME_STRING_SIZE];
    T_INFO_vFormatTimeAscii(day + row.hour * 3600 + row.minute * 60, FALSE, TRUE, t, nullptr, nullptr, FALSE);
    EXPECT_STREQ(t, row.text);
  }
  char t[T_INFO_TIME_STRING_SIZE];
  H_DATABASE_bUpdateValueU32(FCID("SITF"), 4, P_HIGHEST);
  T_INFO_vFormatTimeAscii(day + 13 * 3600 + 7 * 60 + 9, TRUE, TRUE, t, nullptr, nullptr, FALSE);
  EXPECT_STREQ(t, "13:07:09");
  T_INFO_vFormatTimeAscii(day + 3 * 3600 + 7 * 60, FALSE, TRUE, t, nullptr, nullptr, FALSE);
  EXPECT_STREQ(t, "03:07");
  // Time zone and daylight saving apply only together.
  H_DATABASE_bUpdateEverythingS32(FCID("SLTZ"), -90, P_HIGHEST, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  T_INFO_vFormatTimeAscii(day + 3 * 3600, FALSE, FALSE, t, nullptr, nullptr, FALSE);
  EXPECT_STREQ(t, "03:00");
  // Now both settings exist and the offset applies: 03:00 less 90 minutes is 01:30, and the
  // daylight saving hour makes it 02:30.
  H_DATABASE_bUpdateEverythingU32(FCID("SDST"), 1, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_INFO_vFormatTimeAscii(day + 3 * 3600, FALSE, FALSE, t, nullptr, nullptr, FALSE);
  EXPECT_STREQ(t, "02:30");
  H_DATABASE_vDeleteEntry(FCID("SLTZ"));
  H_DATABASE_vDeleteEntry(FCID("SDST"));
  // Time 0: empty texts.
  char d[T_INFO_TIME_STRING_SIZE] = "x";
  // Both buffers hold other text beforehand, so empty strings prove that the call wrote them.
  T_INFO_vFormatTimeAscii(0, FALSE, FALSE, t, d, nullptr, FALSE);
  EXPECT_STREQ(t, "");
  EXPECT_STREQ(d, "");
}

TEST_F(InfoFormat, DatesAndMissingSettings) {
  const time_t day = 1709596800 + 3600;  // 5 March 2024
  char t[T_INFO_TIME_STRING_SIZE], d[T_INFO_TIME_STRING_SIZE];
  struct Row {
    U32 format;
    const char* date;
  };
  // Format 7 stands for an unknown setting, which falls back to the same month/day/year order as
  // 0.
  for (const Row& row : {Row{1, "05.03.24"}, Row{2, "24.03.05"}, Row{0, "03/05/24"}, Row{7, "03/05/24"}}) {
    H_DATABASE_bUpdateEverythingU32(FCID("SIDF"), row.format, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_INFO_vFormatTimeAscii(day, FALSE, FALSE, nullptr, d, nullptr, FALSE);
    EXPECT_STREQ(d, row.date) << row.format;
  }
  // A missing setting differs from an unknown number: it gives dashes for both time and date.
  H_DATABASE_vDeleteEntry(FCID("SIDF"));
  H_DATABASE_vDeleteEntry(FCID("SITF"));
  T_INFO_vFormatTimeAscii(day, FALSE, FALSE, t, d, nullptr, FALSE);
  EXPECT_STREQ(t, "---");
  EXPECT_STREQ(d, "---");
  H_DATABASE_vDeleteEntry(FCID("SIPF"));
  H_DATABASE_bUpdateEverythingFloat(FCID("XLAT"), 45.5f, P_HIGHEST, D_POSITION_LAT, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(s_texts(FCID("XLAT")).value, "---");
  H_DATABASE_bUpdateEverythingU32(FCID("SIPF"), 6, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_NE(s_texts(FCID("XLAT")).value, "---");
  // A 16-bit language with bForceUnicode: the 12-hour time widened, then the AM/PM text.
  TEST_UI_vLanguage(LANGUAGE_KOREAN);
  H_DATABASE_bUpdateEverythingU32(FCID("SITF"), 1, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_INFO_vFormatTime(1709596800 + 13 * 3600 + 7 * 60, FALSE, TRUE, t, nullptr, nullptr);
  // Six characters of two bytes and a two-byte terminator make 14 bytes, with no space before PM.
  // The literal is split because "\0" directly followed by a digit would be read as one octal
  // escape, and the length is passed because the text contains zero bytes.
  EXPECT_EQ(std::string(t, 14), std::string("\0" "1\0:\0" "0\0" "7\0P\0M\0\0", 14));
  H_DATABASE_vDeleteEntry(FCID("SITF"));
}

TEST_F(InfoFormat, DistanceDepthAndTenthsSplit) {
  char text[T_INFO_VALUE_STRING_SIZE];
  UNIT_TYPE units = U_NAUT_MILES_M;
  // The unit is both input and output: the sign is dropped, 0.05 nm becomes 92.6 m, and the unit
  // changes to metres. It must therefore be set again before the next call.
  T_INFO_vFormatDistance(-0.05, &units, text);
  EXPECT_STREQ(text, "93");
  EXPECT_EQ(units, U_METRES);
  units = U_STAT_MILES;
  T_INFO_vFormatDistance(5.5, &units, text);
  EXPECT_STREQ(text, "5.50");
  EXPECT_EQ(units, U_STAT_MILES);
  T_INFO_vFormatDepth(dConvertToInternal(33.33, D_DEPTH, U_FEET), U_FEET, text, FALSE);
  EXPECT_STREQ(text, "33.3");
  T_INFO_vFormatDepth(dConvertToInternal(33.33, D_DEPTH, U_FEET), U_FEET, text, TRUE);
  EXPECT_STREQ(text, "33");
  char source[] = "12.3";
  char integer[8];
  char* tenths = nullptr;
  EXPECT_TRUE(T_INFO_pSplitTenths(source, integer, &tenths, FALSE));
  EXPECT_STREQ(integer, "12");
  // The tenths are not copied: the pointer refers to the decimal point inside the source text, so
  // it is valid only as long as that text is. The last argument set to TRUE keeps the point with
  // the integer part.
  EXPECT_EQ(tenths, source + 2);
  EXPECT_TRUE(T_INFO_pSplitTenths(source, integer, &tenths, TRUE));
  EXPECT_STREQ(integer, "12.");
  char whole[] = "42";
  EXPECT_FALSE(T_INFO_pSplitTenths(whole, integer, &tenths, FALSE));
  // Without a decimal point the old pointer is cleared, and the whole text still goes to the
  // integer part.
  EXPECT_EQ(tenths, nullptr);
  EXPECT_STREQ(integer, "42");
  EXPECT_FALSE(T_INFO_pSplitTenths(source, nullptr, &tenths, FALSE));
}

TEST_F(InfoFormat, UnitsCopyIsBoundedAndTerminated) {
  s_vItem("XUNI", D_DEPTH, 3.0, U_FEET);
  char value[T_INFO_VALUE_STRING_SIZE];
  // Four bytes more than the permitted size, filled with a pattern, show whether the copy of the
  // units stays within T_INFO_UNITS_STRING_SIZE.
  char units[T_INFO_UNITS_STRING_SIZE + 4];
  memset(units, 0x5A, sizeof units);
  BOOLEAN valid = FALSE;
  T_INFO_vGetData(FCID("XUNI"), &valid, value, units, U_FONTS_pBoldFont(32), U_FONTS_pBoldFont(14), 0);
  EXPECT_TRUE(valid);
  EXPECT_STREQ(units, "ft");
  for (size_t i = T_INFO_UNITS_STRING_SIZE; i < sizeof units; i++) EXPECT_EQ(units[i], 0x5A);
}

}  // namespace
