// Deleting recorded points inside a circle, moving the internal logs to a card and erasing them,
// against logs written by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "support/livemap_fixture.h"
#include "support/nav_card.h"

namespace {

// Drives the delete, move and erase calls on real log files and compares what is left, mostly byte
// for byte. The tests write logs into the internal folder or onto a mounted card folder, set the
// shared DataFileMng state through a load or by hand, make the call, then read back memory and
// files. Without() builds the expected file from the one written, so a changed header, box or
// checksum byte shows up too. The circle, load box and log path persist between calls, so they
// must be set before a delete that works on one file.
const std::string kZr = "/usr/tolvin/zrdata/";
const std::string kCard = "/mnt/mmc0/zrdata/";
constexpr double kM = 111177.4733520388;  // metres per degree; at the equator in both axes
constexpr U32 kToday = 1797206400;        // 2026-12-14 00:00:00 UTC

// A point m metres north and e metres east of (0, 0).
LivePoint At(double n, double e, float depth = 5.0f) { return {n / kM, e / kM, depth, 7, 1.5f, 2.5f}; }

// The log's bytes with the count replaced and the records of the points at `drop` removed.
std::vector<U8> Without(const std::vector<U8>& log, U32 headerBytes, U32 perPoint, std::vector<int> drop) {
  std::vector<U8> out(log.begin(), log.begin() + headerBytes);
  // The number of points comes from the file's length, not from its count field, so this also
  // works for a log written with a count of 0xFFFFFFFF.
  U32 n = static_cast<U32>((log.size() - headerBytes) / perPoint), kept = 0;
  for (U32 i = 0; i < n; ++i) {
    if (std::find(drop.begin(), drop.end(), static_cast<int>(i)) != drop.end()) continue;
    out.insert(out.end(), log.begin() + headerBytes + i * perPoint, log.begin() + headerBytes + (i + 1) * perPoint);
    ++kept;
  }
  // The count lies at byte 52, low byte first. Everything else in the header stays as it was, so
  // the expected log keeps its old box and checksum even when the points that set the box are
  // gone.
  for (int b = 0; b < 4; ++b) out[52 + b] = static_cast<U8>(kept >> (8 * b));
  return out;
}

// Gives each test an empty internal log folder, a freshly initialised module and a fixed clock. A
// card is mounted only by tests that call InsertCard, and TearDown undoes it only for those.
class Deleting : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    // One hour into the day of kToday, so a log closed now is named 26121400: year, month, day and
    // a two-digit sequence.
    g_live.seconds = kToday + 3600;
    LIVE_vRemoveTree("/usr/tolvin/zrdata");
    LIVE_vMakeDirs("/usr/tolvin/zrdata");
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vInit();
    U_DATAFILEMNG_vSetActiveLogPath(-1);
  }
  void TearDown() override {
    U_DATAFILEMNG_vExit();
    if (m_card) {
      // The space limit and the stream hooks belong to the host file system, not to the fixture,
      // so they would carry over into later tests if they were not reset here.
      HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
      HOSTFS_vSetStreamHooks(FALSE);
      NAV_CARD_vRemove(0);
    }
  }
  void InsertCard(void) {
    m_cardDir = ::testing::TempDir() + "/livecard4";
    std::filesystem::remove_all(m_cardDir);
    std::filesystem::create_directories(m_cardDir + "/zrdata");
    // Set before the insertion, so that TearDown cleans up the slot even if the assertion below
    // fails. That assertion leaves only this helper; the calling test would run on.
    m_card = true;
    ASSERT_TRUE(NAV_CARD_bInsert(0, m_cardDir, false));
  }
  bool m_card = false;
  std::string m_cardDir;
};

// The test is strict: a point goes only if its distance is below min(diameter / 2, 26 m). A
// diameter of 20 takes 9.99 m but not 10 m, and zero or a negative diameter takes nothing, not
// even the centre.
TEST_F(Deleting, RadiusIsHalfTheDiameterAtMostTwentySixMetres) {
  struct Case {
    double diameter, north;
    bool inside;
  } cases[] = {
      {100, 25.99, true}, {100, 26.0, false},  // capped: exactly on the circle stays
      {150, 26.0, false}, {20, 9.99, true},   {20, 10.0, false}, {0, 0.0, false}, {-4, 0.0, false},
  };
  for (const Case& c : cases) {
    U_DATAFILEMNG_vSetCursor(0, 0, c.diameter);
    EXPECT_EQ(U_DATAFILEMNG_bIsWithinCursor(c.north / kM, 0), c.inside ? TRUE : FALSE) << c.diameter << " " << c.north;
    EXPECT_EQ(U_DATAFILEMNG_bIsWithinCursor(0, c.north / kM), c.inside ? TRUE : FALSE) << "east";
  }
  // East-west metres shrink with the cosine of the cursor's latitude, which is 0.5 at 60 degrees.
  // So 53 / kM degrees of longitude is 26.5 m, just outside, where at the equator it would be 53
  // m.
  U_DATAFILEMNG_vSetCursor(60, 0, 100);
  EXPECT_DOUBLE_EQ(DataFileMng.ddLong2m, kM * 0.5);
  EXPECT_TRUE(U_DATAFILEMNG_bIsWithinCursor(60, 51.0 / kM));  // 25.5 m east at 60 degrees north
  EXPECT_FALSE(U_DATAFILEMNG_bIsWithinCursor(60, 53.0 / kM));
}

TEST_F(Deleting, ControllerWidensTheDiameterAndTheActiveLogLosesThePointsInMemoryAndOnFile) {
  U_LIVEMAPPER_vInit();
  ASSERT_TRUE(U_DATAFILEMNG_bStartNewLog());
  const LivePoint pts[] = {At(0, 0, 1), At(25, 0, 2), At(0, -27, 3), At(10, 10, 4), At(40, 0, 5), At(-30, 0, 6)};
  for (const LivePoint& p : pts) ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(p.lat, p.lon, p.depth, 1.0f, 2.0f));
  // 100 m chosen: 150 m passed, radius capped at 26 m: 0, 25 m and (10, 10) go.
  U_LIVEMAPPER_vDeleteDataAndRefresh(0, 0, 100);
  // The distances are 0, 25, 27, 14.1, 40 and 30 m, so the points with depths 3, 5 and 6 survive.
  // They close up in memory without changing their order.
  ASSERT_EQ(DataFileMng.s32ActiveLogIndex, 3);
  EXPECT_FLOAT_EQ(DataFileMng.fActiveLogDpt[0], 3);
  EXPECT_FLOAT_EQ(DataFileMng.fActiveLogDpt[1], 5);
  EXPECT_FLOAT_EQ(DataFileMng.fActiveLogDpt[2], 6);
  EXPECT_EQ(LIVE_ReadFile(kZr + "actvelog.zru").size(), 64u + 3 * 32u);
  // Appending continues after the kept points; the closed log holds exactly them.
  ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(pts[4].lat, pts[4].lon, 7.0f, 1.0f, 2.0f));
  // Read before the transfer below, which closes the active log into a dated one; these bytes are
  // the reference for it.
  std::vector<U8> active = LIVE_ReadFile(kZr + "actvelog.zru");
  ASSERT_EQ(active.size(), 64u + 4 * 32u);
  ASSERT_TRUE(U_DATAFILEMNG_bCheckTransferLog());
  std::vector<U8> dated = LIVE_ReadFile(kZr + "26121400.zru");
  ASSERT_EQ(dated.size(), active.size());
  EXPECT_EQ(dated[52], 4);
  // Compared from byte 56 on, after the common header. Of the header itself only the low byte of
  // the count is checked.
  EXPECT_EQ(std::vector<U8>(dated.begin() + 56, dated.end()), std::vector<U8>(active.begin() + 56, active.end()))
      << "sub-header and points as recorded";
}

// Four logs cover the cases: two with hits, in the 64-byte header, 32-byte point layout and in the
// older 56 and 20 byte one, one whose box overlaps the circle though its points are 56.6 m away,
// and one far off. They hold 5 + 2 + 2 + 2 = 11 points, of which the load is expected to give 9.
TEST_F(Deleting, DatedLogsAreRewrittenOnlyWhereTheyHeldPointsInsideTheCircle) {
  std::vector<U8> hit = LIVE_MakeLog(11, kToday - 86400, {At(-50, 0), At(5, 5), At(50, 0), At(-5, 0), At(30, 30)});
  hit[56] = 1;  // salt water, kept
  std::vector<U8> v10 = LIVE_MakeLog(10, kToday - 2 * 86400, {At(1, 1), At(60, 60)});
  std::vector<U8> miss = LIVE_MakeLog(11, kToday - 86400, {At(-40, -40), At(40, 40)}, 3);  // box overlaps
  std::vector<U8> far = LIVE_MakeLog(11, kToday - 86400, {At(900, 900), At(950, 950)});
  LIVE_vWriteFile(kZr + "26121300.zru", hit);
  LIVE_vWriteFile(kZr + "26121200.zru", v10);
  LIVE_vWriteFile(kZr + "26121301.zru", miss);
  LIVE_vWriteFile(kZr + "26121302.zru", far);
  ASSERT_TRUE(U_DATAFILEMNG_bLoadAddData(0, 0));
  const S32 loaded = DataFileMng.s32AddIndex;
  ASSERT_EQ(loaded, 9);
  // The three are (5, 5) and (-5, 0) from the first log and (1, 1) from the version 10 log. The
  // load before this call matters, because the result counts points removed from memory.
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(0, 0, 100), 3);
  EXPECT_EQ(DataFileMng.s32AddIndex, loaded - 3);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, loaded - 3);
  for (S32 i = 0; i < DataFileMng.s32AddIndex; ++i)
    EXPECT_GE(std::hypot(DataFileMng.dAddLat[i], DataFileMng.dAddLong[i]) * kM, 26.0) << i;
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121300.zru"), Without(hit, 64, 32, {1, 3}));
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121200.zru"), Without(v10, 56, 20, {0}));
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121301.zru"), miss);
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121302.zru"), far);
  EXPECT_EQ(LIVE_ListDir("/usr/tolvin/zrdata").size(), 4u) << "no temporary left";
  // The rewritten log still passes the reader: its box and checksum are kept.
  ASSERT_TRUE(U_DATAFILEMNG_bLoadAddData(0, 0));
  EXPECT_EQ(DataFileMng.s32AddIndex, loaded - 3);
}

TEST_F(Deleting, WithAnIndexOnlyIndexedLogsWhoseBoxOverlapsAreVisited) {
  std::vector<U8> indexed = LIVE_MakeLog(11, kToday - 86400, {At(1, 0), At(40, 0)});
  LIVE_vWriteFile(kZr + "26121300.zru", indexed);
  ASSERT_TRUE(U_DATAFILEMNG_bCreateIndex());
  ASSERT_EQ(DataFileMng_Index.s32IndexSize, 1);
  // A log the index does not know yet: left for the next synchronisation.
  std::vector<U8> unknown = LIVE_MakeLog(11, kToday - 86400, {At(2, 0), At(45, 0)});
  LIVE_vWriteFile(kZr + "26121301.zru", unknown);
  ASSERT_TRUE(U_DATAFILEMNG_bLoadAddData(0, 0));
  // Both near points, at 1 m and 2 m, were in memory, hence 2, although only the indexed log is
  // rewritten. The point at 2 m is gone from memory but stays on file.
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(0, 0, 100), 2);
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121300.zru"), Without(indexed, 64, 32, {0}));
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121301.zru"), unknown);
}

// The add buffer is ordered community, own, shoreline. Own points are those from
// s32AddDataPointsFromSocial up to, not including, s32AddDataPointsFromFileBeforeSD, and only
// these may be deleted. With both at 2 that range is empty, and the logs are then left alone even
// though they hold points inside the circle.
TEST_F(Deleting, CommunityAndShorelinePointsAreNeverDeletedAndNoLogIsTouched) {
  std::vector<U8> log = LIVE_MakeLog(11, kToday - 86400, {At(1, 0), At(2, 0)});
  LIVE_vWriteFile(kZr + "26121300.zru", log);
  DataFileMng_Struct& m = DataFileMng;
  // Two community points, no own points, two shoreline points, all inside.
  for (int i = 0; i < 4; ++i) {
    m.dAddLat[i] = i / kM;
    m.dAddLong[i] = 0;
    m.fAddDpt[i] = static_cast<float>(i);
    m.fAddBT[i] = -1;
  }
  m.s32AddIndex = 4;
  m.s32AddDataPointsFromSocial = 2;
  m.s32AddDataPointsFromFileBeforeSD = 2;
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(0, 0, 100), 0);
  EXPECT_EQ(m.s32AddIndex, 4);
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121300.zru"), log);
  // One own point between them: it goes, the shoreline points move down behind the community ones.
  m.dAddLat[4] = m.dAddLat[3];
  // The two shoreline points are shifted up from the back, 3 to 4 and then 2 to 3, so neither is
  // overwritten before it is copied. Index 2 is then free for the own point, marked by depth 9.
  m.fAddDpt[4] = 3;
  m.dAddLat[3] = m.dAddLat[2];
  m.fAddDpt[3] = 2;
  m.dAddLat[2] = 0.5 / kM;
  m.fAddDpt[2] = 9;
  m.s32AddIndex = 5;
  m.s32AddDataPointsFromFileBeforeSD = 3;
  // One is the number removed from memory; the log loses two points in the same call.
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteData(0, 0, 100), 1);
  EXPECT_EQ(m.s32AddIndex, 4);
  EXPECT_EQ(m.s32AddDataPointsFromFileBeforeSD, 2);
  // The depths equal the points' first indices, so 2 and 3 back at those places show that both
  // shoreline points moved down in order.
  EXPECT_FLOAT_EQ(m.fAddDpt[2], 2);
  EXPECT_FLOAT_EQ(m.fAddDpt[3], 3);
  // Both points go, which leaves a log of just its 64-byte header with a count of 0. The file is
  // not removed.
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121300.zru"), Without(log, 64, 32, {0, 1}));
}

// The delete for one file must rely on the bytes present rather than on the stored count, and must
// return 0 without writing when it cannot take the log.
TEST_F(Deleting, HostileOrOversizedCountsAreHeldAndBigLogsLeftAlone) {
  std::vector<U8> hostile = LIVE_MakeLog(11, kToday - 86400, {At(1, 0), At(30, 0), At(-2, 0)}, 7, 0xFFFFFFFFu);
  LIVE_vWriteFile(kZr + "26121300.zru", hostile);
  // The per-file call is made directly, so the circle and the load box are set by hand here. A
  // diameter of 52 gives exactly the 26 m radius, and the box of one degree each way holds all the
  // points.
  U_DATAFILEMNG_vSetCursor(0, 0, 52);
  DataFileMng.dLoadLatMin = DataFileMng.dLoadLongMin = -1;
  DataFileMng.dLoadLatMax = DataFileMng.dLoadLongMax = 1;
  char name[] = "26121300.zru";
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile(name), 2);
  // The points at 1 m and -2 m go and the one at 30 m stays, so the impossible count is replaced
  // by the true one, 1.
  std::vector<U8> expect = Without(hostile, 64, 32, {0, 2});
  EXPECT_EQ(LIVE_ReadFile(kZr + name), expect);
  // More points than a log can hold: left as it is.
  std::vector<LivePoint> many(36001, At(40, 0));
  // One point lies inside the circle, so the 0 below comes from the log's size and not from a lack
  // of hits.
  many[7] = At(0, 0);
  std::vector<U8> big = LIVE_MakeLog(11, kToday - 86400, many);
  LIVE_vWriteFile(kZr + name, big);
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile(name), 0);
  EXPECT_EQ(LIVE_ReadFile(kZr + name).size(), big.size());
  // Too short, wrong version, broken checksum: 0 and unchanged.
  std::vector<U8> bad = LIVE_MakeLog(11, kToday - 86400, {At(1, 0), At(2, 0)});
  // Flips one bit of the checksum. Both points are inside the circle, so the log would give 2 if
  // it were accepted.
  bad[48] ^= 1;
  // 55 bytes is one less than the shorter, 56-byte header.
  for (const std::vector<U8>& b : {std::vector<U8>(hostile.begin(), hostile.begin() + 55), bad}) {
    LIVE_vWriteFile(kZr + name, b);
    EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile(name), 0);
    EXPECT_EQ(LIVE_ReadFile(kZr + name), b);
  }
}

// A rewrite that runs out of space must report 0, keep the old log and leave no temporary. The new
// log needs 64 + 3 * 32 = 160 bytes and only 100 are free; once the limit is lifted, the same call
// succeeds.
TEST_F(Deleting, AFullCardLeavesTheDatedLogWhole) {
  InsertCard();
  std::vector<U8> log = LIVE_MakeLog(11, kToday - 86400, {At(1, 0), At(30, 0), At(40, 0), At(50, 0)});
  LIVE_vWriteFile(kCard + "26121300.zru", log);
  // Slot 0 makes the card's folder the one in which the per-file call looks for its log.
  U_DATAFILEMNG_vSetActiveLogPath(0);
  U_DATAFILEMNG_vSetCursor(0, 0, 52);
  DataFileMng.dLoadLatMin = DataFileMng.dLoadLongMin = -1;
  DataFileMng.dLoadLatMax = DataFileMng.dLoadLongMax = 1;
  HOSTFS_vSetFreeBytes("/mnt/mmc0", 100);
  char name[] = "26121300.zru";
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile(name), 0);
  EXPECT_EQ(LIVE_ReadFile(kCard + name), log);
  EXPECT_FALSE(LIVE_bExists(kCard + "26121300.zru.tmp"));
  HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
  EXPECT_EQ(U_DATAFILEMNG_s32DeleteDataFromFile(name), 1);
  EXPECT_EQ(LIVE_ReadFile(kCard + name), Without(log, 64, 32, {0}));
}

// Logs of the current day are renumbered after the highest sequence on the card, even where their
// own name is free there, as 26121401 is. Older logs keep their name unless the card has it
// already: 26121300 stays, 26121200 becomes 26121201.
TEST_F(Deleting, MovingGivesTodaysLogsTheCardsNextSequencesAndNeverReplacesACardLog) {
  InsertCard();
  std::vector<U8> t0 = LIVE_MakeLog(11, kToday + 10, {At(1, 0)});
  std::vector<U8> t1 = LIVE_MakeLog(11, kToday + 20, {At(2, 0)});
  std::vector<U8> old = LIVE_MakeLog(11, kToday - 86400, {At(3, 0)});
  std::vector<U8> same = LIVE_MakeLog(11, kToday - 2 * 86400, {At(4, 0)});
  std::vector<U8> cardSame = LIVE_MakeLog(11, kToday - 2 * 86400, {At(5, 0)});
  std::vector<U8> cardToday = LIVE_MakeLog(11, kToday + 5, {At(6, 0)});
  LIVE_vWriteFile(kZr + "26121400.zru", t0);
  LIVE_vWriteFile(kZr + "26121401.zru", t1);
  LIVE_vWriteFile(kZr + "26121300.zru", old);
  LIVE_vWriteFile(kZr + "26121200.zru", same);
  LIVE_vWriteFile(kZr + "actvelog.zru", {1, 2, 3});
  LIVE_vWriteFile(kCard + "26121200.zru", cardSame);
  LIVE_vWriteFile(kCard + "26121400.zru", cardToday);
  LIVE_vWriteFile(kCard + "26121402.zru", cardToday);
  U_DATAFILEMNG_vSetActiveLogPath(0);
  U_DATAFILEMNG_vFindNextSequence(DataFileMng.cBasePath);
  // The card holds sequences 00 and 02 for today. The next one is 3: it follows the highest, and
  // the gap at 01 is not filled.
  ASSERT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 3);
  U_DATAFILEMNG_vMoveFilesToMMC();
  EXPECT_EQ(LIVE_ListDir("/usr/tolvin/zrdata"), std::vector<std::string>{"actvelog.zru"});
  EXPECT_EQ(LIVE_ListDir("/mnt/mmc0/zrdata"),
            (std::vector<std::string>{"26121200.zru", "26121201.zru", "26121300.zru", "26121400.zru", "26121402.zru",
                                      "26121403.zru", "26121404.zru"}));
  EXPECT_EQ(LIVE_ReadFile(kCard + "26121200.zru"), cardSame);
  EXPECT_EQ(LIVE_ReadFile(kCard + "26121201.zru"), same);
  EXPECT_EQ(LIVE_ReadFile(kCard + "26121300.zru"), old);
  std::vector<U8> a = LIVE_ReadFile(kCard + "26121403.zru"), b = LIVE_ReadFile(kCard + "26121404.zru");
  // Which of today's two logs gets 03 and which 04 is left open; what counts is that both arrive
  // whole under different names.
  EXPECT_TRUE((a == t0 && b == t1) || (a == t1 && b == t0));
  // Two sequences were used by the move, so the next log of today cannot take the name of a moved
  // one.
  EXPECT_EQ(U_DATAFILEMNG_s32GetNextSequence(), 5);
}

// The source may go only after its copy is complete. The log is 64 + 300 * 32 = 9664 bytes against
// 5000 free, so the copy fails, and a second move with enough space finishes the job.
TEST_F(Deleting, AFailedCopyKeepsTheSourceAndLeavesNoPartOnTheCard) {
  InsertCard();
  std::vector<LivePoint> pts(300, At(1, 0));
  std::vector<U8> log = LIVE_MakeLog(11, kToday - 86400, pts);
  LIVE_vWriteFile(kZr + "26121300.zru", log);
  U_DATAFILEMNG_vSetActiveLogPath(0);
  HOSTFS_vSetFreeBytes("/mnt/mmc0", 5000);
  U_DATAFILEMNG_vMoveFilesToMMC();
  EXPECT_EQ(LIVE_ReadFile(kZr + "26121300.zru"), log);
  EXPECT_FALSE(LIVE_bExists(kCard + "26121300.zru"));
  HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
  U_DATAFILEMNG_vMoveFilesToMMC();
  EXPECT_FALSE(LIVE_bExists(kZr + "26121300.zru"));
  EXPECT_EQ(LIVE_ReadFile(kCard + "26121300.zru"), log);
}

TEST_F(Deleting, ErasingKeepsTheActiveLogAndTheIndex) {
  LIVE_vWriteFile(kZr + "26121300.zru", LIVE_MakeLog(11, kToday - 86400, {At(1, 0)}));
  // The extension in capitals counts as a log too, so this file is erased with the other.
  LIVE_vWriteFile(kZr + "26121401.ZRU", LIVE_MakeLog(11, kToday, {At(1, 0)}));
  LIVE_vWriteFile(kZr + "actvelog.zru", {1, 2, 3});
  LIVE_vWriteFile(kZr + "index.aic", {0, 0, 0, 0});
  U_DATAFILEMNG_vRemoveAllInternalFiles();
  EXPECT_EQ(LIVE_ListDir("/usr/tolvin/zrdata"), (std::vector<std::string>{"actvelog.zru", "index.aic"}));
  // Nothing in simulation mode.
  LIVE_vWriteFile(kZr + "26121300.zru", {1});
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  U_DATAFILEMNG_vRemoveAllInternalFiles();
  U_DATAFILEMNG_vSetSimulationMode(FALSE);
  EXPECT_TRUE(LIVE_bExists(kZr + "26121300.zru"));
}

}  // namespace
