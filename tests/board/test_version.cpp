// The version record: its texts in 8-bit and 16-bit languages, and the version check at start.
#include "board/util/version.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "support/text_widening_double.h"

namespace {

// Checks the version record's fixed-width texts and the start-up decision whether the saved
// version and waypoint groups call for an upgrade. Each test begins with an initialised database,
// stores the items a former run would have left, and then calls the unit. The two query functions
// are read after VERSION_bDetectVersionChange, whose findings they report. The text helpers cut a
// field at its terminating zero, so that it can be compared with a plain string.
std::string s_text(const U8* field, size_t size) {
  return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), size));
}

// A 16-bit text up to and including its 16-bit zero.
std::vector<U8> s_wide(const U8* field, size_t size) {
  // Steps in whole 16-bit units, so the zero high byte of one character is not taken for the end.
  // Without a terminator the whole field comes back, and the comparison fails.
  for (size_t i = 0; i + 1 < size; i += 2) {
    if (field[i] == 0 && field[i + 1] == 0) return std::vector<U8>(field, field + i + 2);
  }
  return std::vector<U8>(field, field + size);
}

// High byte first, then a 16-bit zero: "7" becomes 00 37 00 00.
std::vector<U8> s_expectedWide(const std::string& text) {
  std::vector<U8> bytes;
  for (char c : text) {
    bytes.push_back(0);
    bytes.push_back(static_cast<U8>(c));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

class Version : public testing::Test {
 protected:
  void SetUp() override { H_DATABASE_vInit(); }
  // The array type admits only four-character ids with their zero. The item is stored at P_NVR and
  // without expiry, like a setting loaded at start.
  static void Store(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NVR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  TextWideningDouble widening;
};

// The offsets give widths of 40, 40 and 20 bytes; rev, read as 20 bytes by the tests below, ends
// at 120.
TEST_F(Version, RecordIsOneHundredTwentyBytes) {
  EXPECT_EQ(offsetof(VERSION_INFO, version), 0u);
  EXPECT_EQ(offsetof(VERSION_INFO, date), 40u);
  EXPECT_EQ(offsetof(VERSION_INFO, speed), 80u);
  EXPECT_EQ(offsetof(VERSION_INFO, rev), 100u);
}

TEST_F(Version, EightBitTexts) {
  VERSION_INFO* info = VERSION_pversion_infoGetCurrentVersion();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(s_text(info->version, 40), "1.900");
  EXPECT_EQ(s_text(info->date, 40), "Jan 21 2019");
  EXPECT_EQ(s_text(info->speed, 20), "800Mhz");
  // The dashes stand in while the database holds no "CREV".
  EXPECT_EQ(s_text(info->rev, 20), "---");
  // strncpy fills the rest of a field with zeros.
  for (size_t i = 5; i < 40; i++) EXPECT_EQ(info->version[i], 0) << i;
  Store("CREV", 7);
  // The record is fetched again after each Store, as the call brings rev up to date.
  EXPECT_EQ(s_text(VERSION_pversion_infoGetCurrentVersion()->rev, 20), "7");
  // The stored U32 is 4294967284; the text shows it as a signed number.
  Store("CREV", static_cast<U32>(-12));
  EXPECT_EQ(s_text(VERSION_pversion_infoGetCurrentVersion()->rev, 20), "-12");
}

TEST_F(Version, SixteenBitTextsAreBigEndianWithinTheirFields) {
  Store("CREV", 7);
  // Must come before the record is fetched, since the width is applied when the texts are made.
  widening.SetSixteenBit(true);
  VERSION_INFO* info = VERSION_pversion_infoGetCurrentVersion();
  EXPECT_EQ(s_wide(info->version, 40), s_expectedWide("1.900"));
  EXPECT_EQ(s_wide(info->date, 40), s_expectedWide("Jan 21 2019"));
  EXPECT_EQ(s_wide(info->speed, 20), s_expectedWide("800Mhz"));
  EXPECT_EQ(s_wide(info->rev, 20), s_expectedWide("7"));
  // The first two characters, '1' (0x31) and '.' (0x2E), spelled out without the helpers.
  EXPECT_EQ(std::vector<U8>(info->version, info->version + 4), (std::vector<U8>{0x00, 0x31, 0x00, 0x2E}));
}

TEST_F(Version, FirstStartOnEmptySettings) {
  EXPECT_TRUE(VERSION_bDetectVersionChange());
  EXPECT_TRUE(VERSION_bIsVersionChanged());
  EXPECT_TRUE(VERSION_bIsUpgradingToGroupedWaypointManagement());
  U32 saved = 0;
  BOOLEAN valid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SFVR"), &saved, &valid, nullptr));
  EXPECT_TRUE(valid);
  // The version text "1.900" is saved as the number 1900.
  EXPECT_EQ(saved, 1900u);
  // Written at priority 2: a writer of priority 3 is refused.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SFVR"), 1, P_SELECTED_GPS_OVERRIDE));
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SFVR"), 1900, P_NORMAL));
}

TEST_F(Version, LaterStarts) {
  // The three flags say whether an item is stored at all; where one is false, the value beside it
  // is not used.
  struct Case {
    const char* what;
    bool sfvr;
    U32 sfvrValue;
    bool sags;
    U32 sagsValue;
    bool sage;
    U32 sageValue;
    BOOLEAN changed;
    BOOLEAN upgrading;
  };
  const Case cases[] = {
      {"same version, same groups", true, 1900, true, 5, true, 5, FALSE, FALSE},
      {"same version, other groups", true, 1900, true, 5, true, 6, FALSE, TRUE},
      {"same version, no SAGE", true, 1900, true, 5, false, 0, FALSE, TRUE},
      {"same version, no SAGS", true, 1900, false, 0, true, 5, FALSE, TRUE},
      {"older version, same groups", true, 1899, true, 5, true, 5, TRUE, FALSE},
      {"no version, same groups", false, 0, true, 5, true, 5, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    // Clears what the previous row stored. SetUp runs once for the whole test, not for each row.
    H_DATABASE_vInit();
    if (c.sfvr) Store("SFVR", c.sfvrValue);
    if (c.sags) Store("SAGS", c.sagsValue);
    if (c.sage) Store("SAGE", c.sageValue);
    EXPECT_EQ(VERSION_bDetectVersionChange(), c.changed) << c.what;
    EXPECT_EQ(VERSION_bIsVersionChanged(), c.changed) << c.what;
    EXPECT_EQ(VERSION_bIsUpgradingToGroupedWaypointManagement(), c.upgrading) << c.what;
    U32 saved = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SFVR"), &saved, nullptr, nullptr)) << c.what;
    EXPECT_EQ(saved, 1900u) << c.what;
    // Unchanged: "SFVR" is not written again (its loaded holder of priority 14 stays).
    if (!c.changed) {
      EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SFVR"), 1901, P_EXTERNAL_AIS2)) << c.what;
    }
  }
}

// Kept outside the test because the clock is passed as a plain function pointer, which cannot
// carry state.
U64 s_u64StoreMillis = 0;
U64 s_u64FakeStoreMillis(void) { return s_u64StoreMillis; }

// An item with a time-out that has passed is invalid.
TEST_F(Version, AnInvalidSavedVersionCountsAsChanged) {
  s_u64StoreMillis = 1000000;
  // Set before the item is stored, so that its age is measured on the fake clock throughout.
  H_DATABASE_vSetClocks(s_u64FakeStoreMillis, nullptr);
  // The same value as the current version, but with a time-out of 1 in place of Store's
  // DB_NEVER_EXPIRES.
  H_DATABASE_bUpdateEverythingU32(FCID("SFVR"), 1900, P_NVR, D_UNKNOWN, nullptr, 1);
  // Equal groups, so the upgrade reported below can only come from the expired version.
  Store("SAGS", 1);
  Store("SAGE", 1);
  s_u64StoreMillis += 5000;
  EXPECT_TRUE(VERSION_bDetectVersionChange());
  EXPECT_TRUE(VERSION_bIsUpgradingToGroupedWaypointManagement());
  BOOLEAN valid = FALSE;
  U32 saved = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SFVR"), &saved, &valid, nullptr));
  EXPECT_TRUE(valid);
  EXPECT_EQ(saved, 1900u);
  // Takes the fake clock out for later tests. The checks above are EXPECTs, so this line is
  // reached even when one fails.
  H_DATABASE_vSetClocks(nullptr, nullptr);
}

}  // namespace
