// Flag states from MMSIs and the number-text helpers behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ais/ais_regtbl.h"
#include "engine/ais_pool.h"

namespace {

// Tries the country lookup with MMSIs that have a row and with short, negative or unlisted ones
// that must come back as UnKnown, then reads the table itself by row position. A row added before
// Germany therefore shifts index 13 here.
TEST(AisFlagState, CountryOfTheFirstThreeDigits) {
  const struct {
    int mmsi;
    const char* country;
  } cases[] = {{366123456, "USA"},         {367000000, "USA"},       {369999999, "USA"},
               {338000001, "USA"},         {303000000, "Alaska"},    {244650123, "Netherlands"},
               {209000001, "Cyprus"},      {208000000, "Vatican"},   {211000000, "Germany"},
               {201000000, "Albania"},     {775000000, "Venezuela"}, {274000000, "FYR Macedonia"},
               {999000000, "UnKnown"},     {12, "UnKnown"},          {0, "UnKnown"},
               {-366123456, "UnKnown"},    {216000000, "UnKnown"},   {100000000, "UnKnown"}};
  for (const auto& k : cases) EXPECT_STREQ(GetRegInfoFromMMSI(k.mmsi), k.country) << k.mmsi;
}

TEST(AisFlagState, TableRows) {
  EXPECT_EQ(regTable[0].nMid, 201);
  EXPECT_STREQ(regTable[0].acSymbol, "ALB");
  EXPECT_STREQ(regTable[13].acSymbol, "D  ");  // 211 Germany, padded
  EXPECT_EQ(regTable[13].nMid, 211);
  EXPECT_EQ(regTable[AIS_REG_ROWS - 1].nMid, 1000);
  EXPECT_STREQ(regTable[AIS_REG_ROWS - 1].acSymbol, "UKN");
  EXPECT_STREQ(regTable[AIS_REG_ROWS - 1].acName, "UnKnown");
  EXPECT_STREQ(regTable[AIS_REG_ROWS - 2].acName, "Venezuela");
  // Ascending except for the one repeated run.
  int falls = 0;
  // An equal neighbour counts as a fall too, so a second fall means that a row was put in out of
  // order.
  for (int i = 1; i < AIS_REG_ROWS; i++) falls += regTable[i].nMid <= regTable[i - 1].nMid ? 1 : 0;
  EXPECT_EQ(falls, 1);
}

TEST(AisFlagState, NumberTexts) {
  unsigned char buffer[40];
  // The fill shows that a refused radix, here 8, leaves the first byte as it was.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ut_ltoa(45, buffer, 8), nullptr);
  EXPECT_EQ(buffer[0], 'x');
  const struct {
    long value;
    int radix;
    const char* text;
  } cases[] = {{-45, 10, "-45"}, {0, 10, "0"}, {255, 16, "ff"}, {5, 2, "101"}, {-1, 16, "ffffffff"},
               {366123456, 10, "366123456"}, {-2147483648L, 10, "-2147483648"}};
  // Radix 10 writes a sign, while radix 16 writes the 32-bit pattern: -1 becomes ffffffff.
  for (const auto& k : cases) {
    EXPECT_EQ(ut_ltoa(k.value, buffer, k.radix), buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), k.text) << k.value;
  }
  const struct {
    const char* text;
    int value;
  } numbers[] = {{"12a", 0}, {"-7", -7}, {"+8", 8}, {"-+9", -9}, {"366", 366}, {"", 0}, {" 1", 0}};
  // One bad character turns the whole text into 0, so 12a is not read as 12, yet a minus followed
  // by a plus still gives -9.
  for (const auto& k : numbers) EXPECT_EQ(ut_atoi(reinterpret_cast<const unsigned char*>(k.text)), k.value) << k.text;
}

}  // namespace
