// Loading stored points around a map centre and the simulation source.
#include "livemap/u_datafilemng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "lakechart/card/cl_geo.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_socialdatamng.h"
#include "support/livemap_cards.h"
#include "support/livemap_fixture.h"
#include "support/nav_card.h"

namespace {

const std::string kZr = "/usr/tolvin/zrdata/";
constexpr double kLat = 45.0, kLon = 10.0;
constexpr double kM = 1.0 / 111177.4733520388;  // one metre of latitude in degrees

class Loading : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    LIVE_vRemoveTree("/usr/tolvin/zrdata");
    LIVE_vMakeDirs("/usr/tolvin");
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vInit();
  }
  void TearDown() override {
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    if (m_bCard) {
      U_DATAFILEMNG_vSetActiveLogPath(-1);
      NAV_CARD_vRemove(0);
    }
  }
  // A card in slot 0 chosen as the save location, holding a blank charting card (its shoreline)
  // and community tiles (file name, bytes) in its tile folder; its logs folder is kCard.
  void UseCard(const LiveBlankCard& blank, const std::vector<std::pair<std::string, LiveBytes>>& tiles) {
    const std::string root = ::testing::TempDir() + "/loadcard";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/zrsocial");
    std::filesystem::create_directories(root + "/zrdata");
    LIVE_WriteBlankCard(root, blank);
    for (const auto& t : tiles) {
      std::ofstream f(root + "/zrsocial/" + t.first, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(t.second.data()), static_cast<std::streamsize>(t.second.size()));
    }
    ASSERT_TRUE(NAV_CARD_bInsert(0, root, false));
    m_bCard = true;
    U_DATAFILEMNG_vSetActiveLogPath(0);
    ASSERT_TRUE(U_SHORELINEEXTRACTOR_bNullmarkSLAviable());
    ASSERT_TRUE(U_SOCIALDATAMNG_bHasZRSocialData());
  }
  static constexpr const char* kCard = "/mnt/mmc0/zrdata/";
  bool m_bCard = false;
  // A whole load around the centre; the number of loaded points.
  static S32 Load(double lat = kLat, double lon = kLon) {
    EXPECT_TRUE(U_DATAFILEMNG_bLoadAddData_Setup(lat, lon));
    int slices = 0;
    while (!U_DATAFILEMNG_bLoadAddData_GetFiles(80) && ++slices < 1000) {
    }
    U_DATAFILEMNG_bLoadAddData_Finalize();
    return DataFileMng.s32AddIndex;
  }
};

TEST_F(Loading, StationaryLogGivesOnePointPerHalfMetre) {
  std::vector<LivePoint> pts(10, LivePoint{kLat, kLon, 5, 0, -1, -1});
  for (int i = 1; i < 60; ++i) pts.push_back({kLat + i * 0.12 * kM, kLon, 5, 0, -1, -1});
  LIVE_vWriteFile(kZr + "26121400.zru", LIVE_MakeLog(11, 100, pts));
  EXPECT_EQ(Load(), 12);  // the first, then every fifth step of 0.12 m
  EXPECT_EQ(DataFileMng.s32FilesRead, 1);
  EXPECT_EQ(DataFileMng.s32AddDataSize, 69 * 20);
}

// With the shoreline and community tiles on the card (none of them here), the community-only
// choice keeps the logs' bottom type and drops their depths.
TEST_F(Loading, CommunityOnlyKeepsBottomTypeAndDropsDepths) {
  UseCard(LiveBlankCard{}, {{LIVE_SocialTileName(1, 1), LIVE_SocialTile({{1, 2, 3}}, 1.0f)}});
  g_live.items = {{"SACC", 1}};
  LIVE_vWriteFile(std::string(kCard) + "a.zru", LIVE_MakeLog(11, 100, {{kLat, kLon, 5, 0, 3.5f, -1}, {kLat + kM, kLon, 6, 0, -1, -1}}));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(DataFileMng.s32InUseDataMode, SOUNDMESH_DATA_USE_MODE_SOCIAL);
  EXPECT_EQ(DataFileMng.fAddDpt[0], -1.0f);
  EXPECT_EQ(DataFileMng.fAddBT[0], 3.5f);
}

TEST_F(Loading, BoxEdgesAndVersionsAndSampleFields) {
  U_DATAFILEMNG_vSetLoadBox(kLat, kLon);
  const DataFileMng_Struct& m = DataFileMng;
  double north = m.dLoadLatMax;
  // Touching the load box along its north edge: not read.
  LIVE_vWriteFile(kZr + "edge.zru", LIVE_MakeLog(11, 100, {{north, kLon, 5, 0, 1, 1}, {north + kM, kLon, 5, 0, 1, 1}}));
  // A point exactly on the edge of a log that overlaps: taken.
  LIVE_vWriteFile(kZr + "on.zru", LIVE_MakeLog(11, 100, {{north, kLon, 7, 0, 2, 9}, {north - 50 * kM, kLon, 7, 0, 2, 9}}));
  LIVE_vWriteFile(kZr + "v10.zru", LIVE_MakeLog(10, 100, {{kLat, kLon + 0.001, 8, 0, 0, 0}}));
  LIVE_vWriteFile(kZr + "f5.zru", LIVE_MakeLog(11, 100, {{kLat, kLon - 0.001, 9, 0, 4, 6}}, 5));
  U_DATAFILEMNG_vSetBTDataType(2);
  ASSERT_EQ(Load(), 4);
  EXPECT_EQ(DataFileMng.s32FilesRead, 4);
  std::map<float, float> btOfDepth;
  for (S32 i = 0; i < DataFileMng.s32AddIndex; ++i) btOfDepth[DataFileMng.fAddDpt[i]] = DataFileMng.fAddBT[i];
  EXPECT_EQ(btOfDepth, (std::map<float, float>{{7, 9}, {8, -1}, {9, 6}}));
  U_DATAFILEMNG_vSetBTDataType(1);
  ASSERT_EQ(Load(), 4);
  btOfDepth.clear();
  for (S32 i = 0; i < DataFileMng.s32AddIndex; ++i) btOfDepth[DataFileMng.fAddDpt[i]] = DataFileMng.fAddBT[i];
  EXPECT_EQ(btOfDepth, (std::map<float, float>{{7, 2}, {8, -1}, {9, -1}}));
}

TEST_F(Loading, DamagedLogsAreSkipped) {
  std::vector<U8> bad = LIVE_MakeLog(11, 100, {{kLat, kLon, 5, 0, -1, -1}});
  bad[48] ^= 1;  // checksum
  LIVE_vWriteFile(kZr + "bad.zru", bad);
  LIVE_vWriteFile(kZr + "short.zru", std::vector<U8>(bad.begin(), bad.begin() + 30));
  std::vector<U8> cut = LIVE_MakeLog(11, 100, {{kLat, kLon, 6, 0, -1, -1}, {kLat + kM, kLon, 6, 0, -1, -1}});
  cut.resize(cut.size() - 10);  // the count says two, the file holds one and a bit
  LIVE_vWriteFile(kZr + "cut.zru", cut);
  EXPECT_EQ(Load(), 1);
}

TEST_F(Loading, HostileCountHoldsTheStoredSizeAtItsMaximum) {
  LIVE_vWriteFile(kZr + "a.zru", LIVE_MakeLog(11, 100, {{kLat, kLon, 6, 0, -1, -1}}, 7, 0xFFFFFFFFu));
  LIVE_vWriteFile(kZr + "b.zru", LIVE_MakeLog(11, 100, {{kLat, kLon, 6, 0, -1, -1}}, 7, 0xFFFFFFFFu));
  EXPECT_EQ(Load(), 2);
  EXPECT_EQ(DataFileMng.s32AddDataSize, 0x7FFFFFFF);
  EXPECT_GT(U_DATAFILEMNG_s32GetSavedDataInSec(), 0);
}

// The community tiles fill the buffer to 431,950 points: one log is read, the next is not
// opened, and the blank card's one shoreline point (a zero-depth pixel in water) still comes last.
TEST_F(Loading, FullBufferOpensNoFurtherLogButShorelineStillRuns) {
  const LiveBlankCard blank;
  double lat = 0, lon = 0;  // the middle of the card's first 200 m cell
  UTMtoLL(23, blank.minY + 100.0, blank.minX + 100.0, 32, 1, &lat, &lon);
  const double kPi = std::acos(-1.0);
  const int tx = static_cast<int>(std::floor((lon + 180.0) / 360.0 * 32768));
  const int ty = static_cast<int>(
      std::floor((1 - std::asinh(std::tan(lat * kPi / 180)) / kPi) / 2 * 32768));
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, tx, ty);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, tx + 1, ty + 1);
  ASSERT_TRUE(lat > south && lat < north && lon > west && lon < east);
  const LiveSample at = {static_cast<uint16_t>(std::lround((lat - south) / (north - south) * 65535)),
                         static_cast<uint16_t>(std::lround((lon - west) / (east - west) * 65535)), 3};
  std::vector<uint8_t> classes(65536, 2);
  classes[100 * 256 + 44] = 1;
  LiveBlankCard card = blank;
  card.tiles[0] = LIVE_ShoreTile(classes);
  UseCard(card, {{LIVE_SocialTileName(tx, ty), LIVE_SocialTile(std::vector<LiveSample>(431950, at), 1.0f)}});
  g_live.items = {{"SACC", 2}};
  std::vector<LivePoint> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({lat + i * kM, lon, 4, 0, -1, -1});
  LIVE_vWriteFile(std::string(kCard) + "a.zru", LIVE_MakeLog(11, 100, ten));
  LIVE_vWriteFile(std::string(kCard) + "b.zru", LIVE_MakeLog(11, 100, ten));
  EXPECT_EQ(Load(lat, lon), 431950 + 10 + 1);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromSocial, 431950);
  EXPECT_EQ(DataFileMng.s32FilesRead, 1);
  EXPECT_EQ(DataFileMng.s32AddDataPointsFromFileBeforeSD, 431960);
  const S32 last = DataFileMng.s32AddIndex - 1;
  EXPECT_EQ(DataFileMng.fAddDpt[last], 0.0f);
  EXPECT_NEAR(DataFileMng.dAddLat[last], lat, 0.002);
  EXPECT_NEAR(DataFileMng.dAddLong[last], lon, 0.003);
}

TEST_F(Loading, SimulationShowsTheFirstFiveHundredTrackPoints) {
  U_DATAFILEMNG_vSetSimulationPosition(kLat, kLon);
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  EXPECT_EQ(DataFileMng.s32SimLogMax, 1215);
  EXPECT_EQ(DataFileMng.s32SimLogIndex, -1);
  LIVE_vMakeDirs("/usr/tolvin/zr_sim");
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  EXPECT_STREQ(DataFileMng.cBasePath, "/usr/tolvin/zr_sim/");
  EXPECT_EQ(Load(), 500);
  EXPECT_EQ(DataFileMng.s32SimLogIndex, 500);
  EXPECT_DOUBLE_EQ(DataFileMng.dAddLat[0], kLat - 57.8253666 + 57.825268);
  EXPECT_EQ(DataFileMng.fAddDpt[0], 19.06f);
  EXPECT_EQ(DataFileMng.fAddBT[0], -1.0f);
  double lat, lon;
  float depth;
  ASSERT_TRUE(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth));
  EXPECT_DOUBLE_EQ(lat, DataFileMng.dSimLogLat[500]);
  // Far away: nothing.
  EXPECT_EQ(Load(kLat + 1, kLon), 0);
  // The boat's points in simulation stay in memory, at most twice the track.
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  for (int i = 0; i < 2 * 1215 + 5; ++i) ASSERT_TRUE(U_DATAFILEMNG_bAddPointToActiveLog(kLat, kLon, 3, -1, -1));
  EXPECT_EQ(DataFileMng.s32ActiveLogIndex, 2 * 1215);
  EXPECT_EQ(LIVE_ListDir("/usr/tolvin/zr_sim"), std::vector<std::string>{});
}

TEST_F(Loading, NoTrackNoSimulationPoint) {
  double lat, lon;
  float depth;
  EXPECT_FALSE(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth));
}

}  // namespace
