// The backlight: set-up from "SBAK", the two brightness files, stepping, the PWM run file,
// and the sysfs files the host board creates.
#include "board/devices/h_backlight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "board/host/hostfs.h"
#include "board/host/sysfs_files.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/test_log_capture.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"

namespace {

// The store's monotonic clock: items that may expire are made invalid by moving it on.
std::atomic<U64> s_u64StoreMillis{0};
U64 s_u64FakeStoreMillis(void) { return s_u64StoreMillis.load(); }

constexpr FOURCHARID SBAK = FCID("SBAK");
const std::string ANALOG = BRIGHTNESS_ANALOG;
const std::string DIGITAL = BRIGHTNESS_DIGITAL;
const std::string RUN = BACKLIGHT_PWM_RUN;
const std::string SYSTEM_ID = REVISION_BITS;

std::string s_file(const std::string& unitPath) {
  TEST_Bytes bytes = TEST_ReadBoardFile(unitPath);
  return std::string(bytes.begin(), bytes.end());
}

void s_vWrite(const std::string& unitPath, const std::string& text) {
  ASSERT_TRUE(TEST_WriteBoardFile(unitPath, TEST_Bytes(text.begin(), text.end())));
}

class Backlight : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    for (const char* path : SYSFS_FILES_apcPaths) TEST_RemoveBoardPath(path);
    SYSFS_FILES_vStart();
    s_u64StoreMillis = 1000000;
    H_DATABASE_vSetClocks(s_u64FakeStoreMillis, nullptr);
    H_DATABASE_vInit();
  }
  void TearDown() override {
    H_DATABASE_vSetClocks(nullptr, nullptr);
    // The change notices of "SBAK" went to the display task's mailbox.
    while (void* notice = L_MBOX_Receive(M_DISPLAY)) H_MEMORY_vDumpMail(notice);
  }

  static void StoreLevel(S32 level, U32 priority = P_NVR) {
    H_DATABASE_bUpdateEverythingS32(SBAK, level, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // A level stored with a time-out of one second, which then passes: the item is invalid.
  static void StoreExpiredLevel(S32 level) {
    H_DATABASE_bUpdateEverythingS32(SBAK, level, P_NVR, D_UNKNOWN, nullptr, 1);
    s_u64StoreMillis += 5000;
    BOOLEAN bValid = TRUE;
    ASSERT_TRUE(H_DATABASE_bFetchS32(SBAK, nullptr, &bValid, nullptr));
    ASSERT_FALSE(bValid);
  }
  static S32 Level(BOOLEAN* pbValid = nullptr) {
    S32 level = -100;
    BOOLEAN bValid = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchS32(SBAK, &level, &bValid, nullptr));
    if (pbValid != nullptr) *pbValid = bValid;
    return level;
  }
  // The item is held at priority 2: a writer of priority 3 is refused, one of 2 is not.
  static void ExpectHeldAtPriority2(void) {
    S32 level = Level();
    EXPECT_TRUE(H_DATABASE_bUpdateValueS32(SBAK, level + 1, P_SELECTED_GPS_OVERRIDE));
    EXPECT_EQ(Level(), level);
    EXPECT_FALSE(H_DATABASE_bUpdateValueS32(SBAK, level, P_NORMAL));
  }
};

TEST_F(Backlight, TheHostBoardCreatesTheSysfsFiles) {
  EXPECT_EQ(SYSFS_FILES_COUNT, 4u);
  for (const std::string& path : {ANALOG, DIGITAL, RUN}) {
    bool exists = false;
    EXPECT_TRUE(TEST_ReadBoardFile(path, &exists).empty()) << path;
    EXPECT_TRUE(exists) << path;
  }
  EXPECT_EQ(s_file(SYSTEM_ID), "0");
  // Files that exist keep what they hold.
  s_vWrite(SYSTEM_ID, "12");
  s_vWrite(ANALOG, "77");
  SYSFS_FILES_vStart();
  EXPECT_EQ(s_file(SYSTEM_ID), "12");
  EXPECT_EQ(s_file(ANALOG), "77");
}

TEST_F(Backlight, SetupRaisesALowStoredLevelToFive) {
  StoreLevel(2);
  H_BACKLIGHT_vSetup(M_DISPLAY);
  EXPECT_EQ(Level(), 5);
  ExpectHeldAtPriority2();
  EXPECT_EQ(s_file(ANALOG), "10");
  EXPECT_EQ(s_file(DIGITAL), "75");
}

TEST_F(Backlight, SetupOnFreshSettings) {
  H_BACKLIGHT_vSetup(M_DISPLAY);
  BOOLEAN bValid = FALSE;
  EXPECT_EQ(Level(&bValid), 10);
  EXPECT_TRUE(bValid);
  ExpectHeldAtPriority2();
  DB_ATTRIBUTES attributes = {};
  ASSERT_TRUE(H_DATABASE_bFetch(SBAK, nullptr, nullptr, &attributes));
  EXPECT_EQ(attributes.DataType, D_UNKNOWN);
  EXPECT_EQ(attributes.u32TimeOut, DB_NEVER_EXPIRES);
  ASSERT_NE(attributes.ppcText, nullptr);
  // 8-bit text in languages 0-21, big-endian 16-bit text ending in two zero bytes in 22-26.
  static const char kWide[] = {0, 'L', 0, 'i', 0, 'g', 0, 'h', 0, 't', 0, 0};
  for (U32 language = 0; language < DB_LANGUAGE_COUNT; language++) {
    ASSERT_NE(attributes.ppcText[language], nullptr) << "language " << language;
    if (language < 22) {
      EXPECT_STREQ(attributes.ppcText[language], "Light") << "language " << language;
    } else {
      EXPECT_EQ(std::string(attributes.ppcText[language], sizeof kWide), std::string(kWide, sizeof kWide))
          << "language " << language;
    }
  }
  EXPECT_EQ(s_file(ANALOG), "255");
  EXPECT_EQ(s_file(DIGITAL), "100");
  // The display task's mailbox is told of changes.
  MBOX subscribers[4];
  ASSERT_EQ(H_DATABASE_u32Subscribers(SBAK, subscribers, 4), 1u);
  EXPECT_EQ(subscribers[0], M_DISPLAY);
}

// "SBAK" is declared never expiring and takes that from the declaration, so a stored level
// that had expired counts again (a fetch after the declaration cannot see an invalid level in
// this store); it is raised and written back like any other.
TEST_F(Backlight, SetupRevivesAnExpiredLevel) {
  StoreExpiredLevel(3);
  H_BACKLIGHT_vSetup(M_DISPLAY);
  BOOLEAN bValid = FALSE;
  EXPECT_EQ(Level(&bValid), 5);
  EXPECT_TRUE(bValid);
  ExpectHeldAtPriority2();
  EXPECT_EQ(s_file(ANALOG), "10");
  EXPECT_EQ(s_file(DIGITAL), "75");
}

TEST_F(Backlight, SetupLogsTheRevisionBits) {
  struct Case {
    const char* file;  // null: no file
    const char* line;
    U32 bits;
  };
  const Case cases[] = {
      {"0", "pmp ./Working/SOURCE/h_backlight:350 Revision bits = 0x00000000", 0},
      {"12\n", "pmp ./Working/SOURCE/h_backlight:350 Revision bits = 0x0000000c", 12},
      {"123456", "pmp ./Working/SOURCE/h_backlight:350 Revision bits = 0x000004d2", 1234},
      {nullptr, "pmp ./Working/SOURCE/h_backlight:350 Revision bits = 0x00000000", 0},
  };
  for (const Case& c : cases) {
    TEST_RemoveBoardPath(SYSTEM_ID);
    if (c.file != nullptr) s_vWrite(SYSTEM_ID, c.file);
    H_DATABASE_vInit();
    raster::LogCapture log;
    H_BACKLIGHT_vSetup(M_DISPLAY);
    EXPECT_EQ(log.count(c.line), 1u) << (c.file ? c.file : "(none)");
    EXPECT_EQ(H_BACKLIGHT_u32RevisionBits(), c.bits);
    while (void* notice = L_MBOX_Receive(M_DISPLAY)) H_MEMORY_vDumpMail(notice);
  }
}

TEST_F(Backlight, EveryLevelWritesItsPair) {
  const char* const expected[11][2] = {{"10", "2"},   {"10", "3"},   {"10", "6"},   {"10", "15"},
                                       {"10", "39"},  {"10", "75"},  {"25", "100"}, {"50", "100"},
                                       {"75", "100"}, {"110", "100"}, {"255", "100"}};
  for (U32 level = 0; level <= 10; level++) {
    H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level));
    EXPECT_EQ(s_file(ANALOG), expected[level][0]) << level;
    EXPECT_EQ(s_file(DIGITAL), expected[level][1]) << level;
  }
}

TEST_F(Backlight, ChangeIntensityWritesNothingAboveTen) {
  s_vWrite(ANALOG, "x");
  s_vWrite(DIGITAL, "y");
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(11));
  H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(0xFFFFFFFF));
  EXPECT_EQ(s_file(ANALOG), "x");
  EXPECT_EQ(s_file(DIGITAL), "y");
}

TEST_F(Backlight, ChangeIntensityWritesNeitherFileWhenOneDoesNotOpen) {
  s_vWrite(ANALOG, "x");
  TEST_RemoveBoardPath(DIGITAL);
  ASSERT_EQ(HOSTFS_mkdir(DIGITAL.c_str(), 0755), 0);  // a folder in its place
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_5);
  EXPECT_EQ(s_file(ANALOG), "x");
  TEST_RemoveBoardPath(ANALOG);
  TEST_RemoveBoardPath(DIGITAL);
  s_vWrite(DIGITAL, "y");
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_5);  // the analog file is missing
  EXPECT_EQ(s_file(DIGITAL), "y");
}

TEST_F(Backlight, RunFile) {
  H_BACKLIGHT_vEnableDisableBacklight(1);
  EXPECT_EQ(s_file(RUN), "1");
  H_BACKLIGHT_vEnableDisableBacklight(2);
  EXPECT_EQ(s_file(RUN), "0");
  H_BACKLIGHT_vEnableDisableBacklight(1);
  H_BACKLIGHT_vEnableDisableBacklight(0);
  EXPECT_EQ(s_file(RUN), "0");
}

TEST_F(Backlight, Stepping) {
  struct Case {
    S32 level;
    S32 amount;
    BOOLEAN result;
    S32 after;
  };
  const Case cases[] = {
      {9, 3, TRUE, 10}, {10, 1, FALSE, 10}, {4, -20, TRUE, 0}, {0, -1, FALSE, 0}, {5, 0, FALSE, 5},
      {0, 0, FALSE, 0}, {3, 2, TRUE, 5},    {1, -1, TRUE, 0},  {10, -3, TRUE, 7}, {12, 1, FALSE, 12},
  };
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    StoreLevel(c.level);
    EXPECT_EQ(H_BACKLIGHT_bChange(c.amount), c.result) << c.level << " " << c.amount;
    EXPECT_EQ(Level(), c.after) << c.level << " " << c.amount;
    if (c.result) ExpectHeldAtPriority2();
  }
  H_DATABASE_vInit();
  EXPECT_FALSE(H_BACKLIGHT_bChange(1));  // missing
  StoreExpiredLevel(5);
  EXPECT_FALSE(H_BACKLIGHT_bChange(1));  // invalid
  EXPECT_EQ(Level(), 5);
}

TEST_F(Backlight, SaveAndRestore) {
  StoreLevel(7);
  H_BACKLIGHT_vSave();
  StoreLevel(3, P_NORMAL);
  H_BACKLIGHT_vRestore();
  EXPECT_EQ(Level(), 7);
  ExpectHeldAtPriority2();
  // An invalid level is not remembered.
  H_DATABASE_vInit();
  StoreExpiredLevel(4);
  H_BACKLIGHT_vSave();
  StoreLevel(2, P_NORMAL);
  H_BACKLIGHT_vRestore();
  EXPECT_EQ(Level(), 7);
}

}  // namespace
