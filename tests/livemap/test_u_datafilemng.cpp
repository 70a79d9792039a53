// Point logs, dated logs and their index, against bytes written out by hand.
#include "livemap/u_datafilemng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/livemap_fixture.h"
#include "support/nav_card.h"

namespace {

const std::string kZr = "/usr/tolvin/zrdata/";

// Turns hex text into bytes, skipping spaces and newlines between pairs. The digits of a byte must
// stand together, since the pointer moves on by two whatever was parsed. Multi-byte fields are
// written in file order, low byte first: "0b000000" is 11.
std::vector<U8> Hex(const char* text) {
  std::vector<U8> out;
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ' || *p == '\n') {
      ++p;
      continue;
    }
    unsigned v = 0;
    sscanf(p, "%2x", &v);
    out.push_back(static_cast<U8>(v));
    p += 2;
  }
  return out;
}

// The module keeps its state in globals, so each test empties both data directories and
// initialises again before it runs.
class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    LIVE_vRemoveTree("/usr/tolvin/zrdata");
    LIVE_vRemoveTree("/usr/tolvin/zr_sim");
    LIVE_vMakeDirs("/usr/tolvin");
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vInit();
  }
  // A test that inserts a card sets m_card, so that slot 0 is emptied even when an assertion ends
  // the test early. The module exits first, while the card is still there.
  void TearDown() override {
    U_DATAFILEMNG_vExit();
    if (m_card) NAV_CARD_vRemove(0);
  }
  bool m_card = false;
  static S16 Len(const char* s) { return static_cast<S16>(strlen(s)); }
};

TEST_F(LogFiles, StartedLogHeaderIsSixtyFourBytesAsSpecified) {
  g_live.seconds = 0x6B1F3144;
  g_live.items = {{"SSWA", 2}};
  U_DATAFILEMNG_vSetBTGain(-30);
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  // The start time 0x6B1F3144 sits at offset 4. The box, checksum and count stay zero until the
  // log is closed. The last four bytes are the gain as a float: -30 gives 10^(-30/10) = 0.001,
  // stored as 6f12833a.
  EXPECT_EQ(LIVE_ReadFile(kZr + "actvelog.zru"), Hex("0b000000 44311f6b 0a000000 00000000"
                                                     "0000000000000000 0000000000000000"
                                                     "0000000000000000 0000000000000000"
                                                     "00000000 00000000 01000007 6f12833a"));
  g_live.items = {};
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  // Byte 56 was 1 with the item listed above and falls to 0 with an empty item list.
  EXPECT_EQ(LIVE_ReadFile(kZr + "actvelog.zru")[56], 0);
}

TEST_F(LogFiles, ClosedLogCarriesBoxCountAndChecksumOfNegativeCoordinates) {
  g_live.seconds = 1797206340;  // 2026-12-13 23:59:00
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  g_live.ms = 0x01020304;
  ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(-33.5, -70.25, 4.5f, -1.0f, 0.001f));
  ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(-33.25, -70.5, 5.0f, 2.5f, -1.0f));
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 2);
  // 23:59:00 plus 120 seconds is 00:01 on the 14th, yet the file is still named 261213 with
  // sequence 00.
  g_live.seconds += 120;  // closed after midnight: the start's date names it
  ASSERT_TRUE(U_DATAFILEMNG_bCheckTransferLog());
  EXPECT_FALSE(LIVE_bExists(kZr + "actvelog.zru"));
  std::vector<U8> log = LIVE_ReadFile(kZr + "26121300.zru");
  ASSERT_EQ(log.size(), 64u + 2 * 32u);
  // The first 96 bytes are the header and the first point. A point is latitude and longitude as
  // doubles, then depth, the millisecond clock and the last two arguments, four bytes each. With
  // negative coordinates the maximum is the value nearer zero.
  EXPECT_EQ(std::vector<U8>(log.begin(), log.begin() + 96),
            Hex("0b000000 44311f6b 0a000000 01000000"
                "0000000000a040c0 0000000000c040c0"   // LatMax -33.25, LatMin -33.5
                "00000000009051c0 0000000000a051c0"   // LongMax -70.25, LongMin -70.5
                "4962bc6b 02000000 00000007 0000803f"  // checksum, count, flags, gain 1.0
                "0000000000c040c0 00000000009051c0 00009040 04030201 000080bf 6f12833a"));
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 1);
}

TEST_F(LogFiles, PointLogNames) {
  struct Case {
    const char* name;
    // The extension matches in any case, but the reserved active log names match only in lower
    // case, so ACTVELOG.ZRU counts as a point log. A bare extension has no name and is refused.
    bool log;
  } cases[] = {{"a.zru", true}, {"X.ZRU", true}, {"12345678.zRu", true}, {"actvelog.zru", false},
               {"active~1.zru", false}, {"ACTVELOG.ZRU", true}, {".zru", false}, {"index.aic", false}};
  for (const Case& c : cases) {
    std::string s = c.name;
    EXPECT_EQ(U_DATAFILEMNG_bVerifyZru(s.data(), Len(c.name)) != 0, c.log) << c.name;
  }
  // The length limit is 128 characters with the extension: 124 + 4 passes, one more fails.
  std::string longName = std::string(124, 'a') + ".zru";
  EXPECT_TRUE(U_DATAFILEMNG_bVerifyZru(longName.data(), 128));
  longName = "a" + longName;
  EXPECT_FALSE(U_DATAFILEMNG_bVerifyZru(longName.data(), 129));
}

// A log without points is not worth a dated file: the transfer reports FALSE and still removes the
// active log, leaving the directory empty.
TEST_F(LogFiles, HeaderOnlyActiveLogIsDeletedWithoutDatedLog) {
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  EXPECT_FALSE(U_DATAFILEMNG_bCheckTransferLog());
  EXPECT_EQ(LIVE_ListDir("/usr/tolvin/zrdata"), std::vector<std::string>{});
}

TEST_F(LogFiles, PointPastTheActiveLimitIsDroppedAndStartsANewLog) {
  g_live.seconds = 1797206400;
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  // Fills the log exactly to its limit without a restart; the next point triggers it.
  for (int i = 0; i < DATAFILEMNG_ACTIVE_POINTS; ++i)
    ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(10 + i * 1e-6, 20, 3.0f, -1, -1));
  EXPECT_FALSE(DataFileMng.bActiveLogRestarted);
  // The call still returns TRUE although latitude 11 is stored nowhere: the dated log holds the
  // 36000 earlier points and the new active log only its header. The next point, latitude 12,
  // takes slot 0.
  ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(11, 21, 9.0f, -1, -1));
  EXPECT_TRUE(DataFileMng.bActiveLogRestarted);
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 0);
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121400.zru").size(), 64u + 36000u * 32u);
  EXPECT_EQ(LIVE_ReadFile(kZr + "actvelog.zru").size(), 64u);
  ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(12, 22, 8.0f, -1, -1));
  EXPECT_EQ(LIVE_ReadFile(kZr + "actvelog.zru").size(), 96u);
  EXPECT_EQ(DataFileMng.dActiveLogLat[0], 12);
}

// A card that refuses the dated log keeps every sounding of the active log.
TEST_F(LogFiles, ActiveLogThatCannotBeTransferredIsKept) {
  std::string card = ::testing::TempDir() + "/livecard";
  std::filesystem::remove_all(card);
  std::filesystem::create_directories(card + "/zrdata");
  // Two points make 64 + 2 x 32 = 128 bytes. Zeroing bytes 12 to 55 also clears the count at
  // offset 52, so the later transfer has to find the points without it.
  std::vector<U8> active = LIVE_MakeLog(11, 1797206400, {{1, 2, 3, 4, 5, 6}, {1.5, 2.5, 3.5, 4, 5, 6}});
  // The active log as it is on the card: a started header (no box yet) and its points.
  for (int i = 12; i < 56; ++i) active[i] = 0;
  {
    std::ofstream out(card + "/zrdata/actvelog.zru", std::ios::binary);
    out.write(reinterpret_cast<const char*>(active.data()), static_cast<std::streamsize>(active.size()));
  }
  m_card = true;
  ASSERT_TRUE(NAV_CARD_bInsert(0, card, true));
  U_DATAFILEMNG_vSetActiveLogPath(0);
  EXPECT_FALSE(U_DATAFILEMNG_bCheckTransferLog());
  // Starting a new log must fail too, as it would otherwise overwrite points that have not been
  // saved.
  EXPECT_FALSE(U_DATAFILEMNG_bStartNewLog());
  EXPECT_EQ(LIVE_ReadFile("/mnt/mmc0/zrdata/actvelog.zru"), active);
  // The card unlocked: the next transfer takes the points.
  NAV_CARD_vRemove(0);
  ASSERT_TRUE(NAV_CARD_bInsert(0, card, false));
  U_DATAFILEMNG_vSetActiveLogPath(0);
  // No explicit transfer is called here: setting the path on a writable card moves the leftover
  // active log by itself.
  EXPECT_EQ(LIVE_ReadFile("/mnt/mmc0/zrdata/26121400.zru").size(), 128u);
  EXPECT_FALSE(LIVE_bExists("/mnt/mmc0/zrdata/actvelog.zru"));
}

TEST_F(LogFiles, FullDayMovesTheLogToTheNextDateWithAFreeSequence) {
  std::vector<U8> one = LIVE_MakeLog(11, 1797206400, {{1, 2, 3, 0, -1, -1}});
  char name[32];
  // The sequence is two hex digits, so 00 to FF uses up all 256 names of the day.
  for (int seq = 0; seq < 256; ++seq) {
    snprintf(name, sizeof name, "261214%02X.zru", seq);
    LIVE_vWriteFile(kZr + name, one);
  }
  LIVE_vWriteFile(kZr + "26121500.zru", one);
  g_live.seconds = 1797206400 + 3600;
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(1, 2, 3, -1, -1));
  ASSERT_TRUE(U_DATAFILEMNG_bCheckTransferLog());
  // The 14th is full and 26121500 is taken, so the log becomes 26121501. Only the name moves to
  // the next day; the header keeps the real start time.
  std::vector<U8> moved = LIVE_ReadFile(kZr + "26121501.zru");
  ASSERT_EQ(moved.size(), 96u);
  EXPECT_EQ(moved[4] | moved[5] << 8 | moved[6] << 16 | static_cast<U32>(moved[7]) << 24, 1797206400u + 3600u);
  // 256 logs of the full day, the one already on the 15th and the moved one; no active log
  // remains.
  EXPECT_EQ(LIVE_ListDir("/usr/tolvin/zrdata").size(), 258u);
  for (const std::string& n : LIVE_ListDir("/usr/tolvin/zrdata")) EXPECT_EQ(n.size(), 12u) << n;
}

TEST_F(LogFiles, BottomTypeChoiceAndGain) {
  U_DATAFILEMNG_vSetBTDataType(2);
  EXPECT_EQ(DataFileMng.pfActiveLogBT, DataFileMng.fActiveLogWeed);
  // An unknown selector such as 3 is ignored: both the pointer and the stored selector keep the
  // previous choice.
  U_DATAFILEMNG_vSetBTDataType(3);
  EXPECT_EQ(DataFileMng.pfActiveLogBT, DataFileMng.fActiveLogWeed);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 2);
  U_DATAFILEMNG_vSetBTDataType(0);
  EXPECT_EQ(DataFileMng.pfActiveLogBT, DataFileMng.fActiveLogHardness);
  EXPECT_EQ(DataFileMng.s32BTDataSelector, 0);
  U_DATAFILEMNG_vSetBTGain(-30);
  EXPECT_EQ(DataFileMng.fBTGain, 0.001f);
}

TEST_F(LogFiles, IndexKeysArePaddedNamePrefixes) {
  char ab[] = "ab.zru";
  // The key is the first eight characters of the name, first character in the lowest byte, padded
  // with zeros. Longer names are cut, so both names below reduce to "26121300".
  EXPECT_EQ(U_DATAFILEMNG_u64GetStrHash(ab), 0x000075727a2e6261ull);
  char a[] = "26121300.zru", b[] = "26121300x.zru";
  EXPECT_EQ(U_DATAFILEMNG_u64GetStrHash(a), U_DATAFILEMNG_u64GetStrHash(b));
  // Two logs sharing a key: the index holds the first, the second is taken for it.
  LIVE_vWriteFile(kZr + a, LIVE_MakeLog(11, 100, {{1, 2, 3, 0, -1, -1}}));
  LIVE_vWriteFile(kZr + b, LIVE_MakeLog(11, 100, {{5, 6, 3, 0, -1, -1}}));
  ASSERT_TRUE(U_DATAFILEMNG_bCreateIndex());
  // Building the index does not look for equal keys, so both logs get an entry; the sync then
  // reduces them to one.
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 2);
  U_DATAFILEMNG_vSyncIndex();
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 1);
  EXPECT_EQ(U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(b)),
            U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(a)));
}

TEST_F(LogFiles, IndexFileBytesAndReload) {
  LIVE_vWriteFile(kZr + "ab.zru", LIVE_MakeLog(11, 100, {{-1.5, 2.25, 3, 0, -1, -1}, {-1, 2.5, 3, 0, -1, -1}}));
  LIVE_vWriteFile(kZr + "bad.zru", std::vector<U8>(40, 0));  // too short: no entry
  ASSERT_TRUE(U_DATAFILEMNG_bCreateIndex());
  // The file is a 4-byte count followed by 40 bytes per log: four doubles and the 8-byte key.
  // Minimum comes before maximum here, the reverse of the log header.
  EXPECT_EQ(LIVE_ReadFile(kZr + "index.aic"), Hex("01000000"
                                                  "000000000000f8bf 000000000000f0bf"    // LatMin -1.5, LatMax -1
                                                  "0000000000000240 0000000000000440"    // LongMin 2.25, LongMax 2.5
                                                  "61622e7a72750000"));
  // Clearing the size first proves that the values checked next come from the file.
  DataFileMng_Index.s32IndexSize = 0;
  ASSERT_TRUE(U_DATAFILEMNG_bLoadIndex());
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 1);
  EXPECT_EQ(DataFileMng_Index.dBBIndexTable[3], 2.5);
  // A count past 5000 is unreadable; the caller builds the index from the headers.
  std::vector<U8> bad = Hex("89130000");
  LIVE_vWriteFile(kZr + "index.aic", bad);
  EXPECT_FALSE(U_DATAFILEMNG_bLoadIndex());
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 0);
  ASSERT_TRUE(U_DATAFILEMNG_bCreateIndex());
  EXPECT_EQ(DataFileMng_Index.s32IndexSize, 1);
  EXPECT_EQ(LIVE_ReadFile(kZr + "index.aic").size(), 44u);
}

TEST_F(LogFiles, SyncAddsNewLogsAndDropsRemovedOnes) {
  LIVE_vWriteFile(kZr + "a1.zru", LIVE_MakeLog(11, 100, {{1, 2, 3, 0, -1, -1}}));
  LIVE_vWriteFile(kZr + "a2.zru", LIVE_MakeLog(11, 100, {{3, 4, 3, 0, -1, -1}}));
  ASSERT_TRUE(U_DATAFILEMNG_bCreateIndex());
  LIVE_vRemoveTree(kZr + "a1.zru");
  LIVE_vWriteFile(kZr + "a3.zru", LIVE_MakeLog(11, 100, {{5, 6, 3, 0, -1, -1}}));
  // One sync handles both directions and rewrites the saved index: a1 is gone, a2 stays and a3 is
  // added, giving 4 + 2 x 40 bytes.
  U_DATAFILEMNG_vSyncIndex();
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 2);
  char a1[] = "a1.zru", a2[] = "a2.zru", a3[] = "a3.zru";
  EXPECT_EQ(U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(a1)), -1);
  EXPECT_GE(U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(a2)), 0);
  EXPECT_GE(U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(a3)), 0);
  EXPECT_EQ(LIVE_ReadFile(kZr + "index.aic").size(), 4u + 2 * 40u);
}

TEST_F(LogFiles, FiveThousandLogsOverrunTheIndexAndNothingIsSaved) {
  std::vector<U8> one = LIVE_MakeLog(11, 100, {{1, 2, 3, 0, -1, -1}});
  char name[32];
  for (int i = 0; i < DATAFILEMNG_INDEX_ENTRIES; ++i) {
    // Five digits keep the number within the eight characters of the key, so every log has its own
    // key.
    snprintf(name, sizeof name, "L%05d.zru", i);
    LIVE_vWriteFile(kZr + name, one);
  }
  // Reaching the table size already counts as an overrun, so 4999 logs is the most that can be
  // saved. The index in memory is still marked present, but no file is written.
  EXPECT_FALSE(U_DATAFILEMNG_bCreateIndex());
  EXPECT_TRUE(DataFileMng_Index.bIndexOverrun);
  EXPECT_TRUE(DataFileMng_Index.bHasIndex);
  EXPECT_FALSE(LIVE_bExists(kZr + "index.aic"));
  // With one log fewer the rebuild succeeds, clears the overrun flag and saves the file.
  LIVE_vRemoveTree(kZr + "L00000.zru");
  EXPECT_TRUE(U_DATAFILEMNG_bCreateIndex());
  EXPECT_FALSE(DataFileMng_Index.bIndexOverrun);
  EXPECT_EQ(LIVE_ReadFile(kZr + "index.aic").size(), 4u + 4999u * 40u);
}

}  // namespace
