// Community depth tiles: names, quadkeys, the inventory, decrypting and loading tiles, and the
// border enumeration, against tiles written from their layout and one tile written by hand.
#include "livemap/u_socialdatamng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "livemap/livemap_seams.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_qsvslwrapper.h"
#include "livemap/u_shorelineextractor.h"
#include "support/livemap_cards.h"
#include "support/livemap_fixture.h"
#include "support/nav_card.h"

namespace {

constexpr double kStep = 1.5259021896696422e-05;

void WriteHost(const std::string& path, const LiveBytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Social : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&SocialDataMng, 0, sizeof SocialDataMng);
    m_card = ::testing::TempDir() + "/socialcard";
    std::filesystem::remove_all(m_card);
    std::filesystem::create_directories(m_card + "/zrsocial");
    ASSERT_TRUE(NAV_CARD_bInsert(0, m_card, false));
    U_SOCIALDATAMNG_vSetCardPaths(0);
    lat.assign(kCap, 0);
    lon.assign(kCap, 0);
    dpt.assign(kCap, 0);
    bt.assign(kCap, 0);
  }
  void TearDown() override { NAV_CARD_vRemove(0); }
  void Write(const std::string& rel, const LiveBytes& bytes) { WriteHost(m_card + "/" + rel, bytes); }

  // Loads every tile of a box into arrays of capacity cap; returns the points.
  S32 Load(double latMin, double latMax, double lonMin, double lonMax, S32 cap = kCap, S32 from = 0) {
    EXPECT_TRUE(U_SOCIALDATAMNG_bHasZRSocialData());
    U_SOCIALDATAMNG_s32EnumerateTiles(latMin, latMax, lonMin, lonMax);
    S32 index = from;
    while (U_SOCIALDATAMNG_bLoadNextTileFile(lat.data(), lon.data(), dpt.data(), bt.data(), &index, cap)) {
    }
    return index;
  }
  // The box of zoom-15 tile (x, y).
  static void Box(int x, int y, double* s, double* n, double* w, double* e) {
    U_SOCIALDATAMNG_XY2LatLong(n, w, 15, x, y);
    U_SOCIALDATAMNG_XY2LatLong(s, e, 15, x + 1, y + 1);
  }
  static constexpr S32 kCap = 2000;
  std::string m_card;
  std::vector<double> lat, lon;
  std::vector<float> dpt, bt;
};

// A card slot chosen as the save location takes in its archives and its blank card before the
// navigation task's layer menu is updated (which shows the community rows by
// U_SOCIALDATAMNG_bHasSocialData); the internal location forgets the archives and keeps the
// shoreline of the slot's blank card ("Shoreline Reference" is offered while the slot holds it).
std::vector<int> g_menuSawCommunity;
TEST_F(Social, SaveLocationOnACardTakesInArchivesAndTheBlankCard) {
  Write("zrs1abcd.zip", LIVE_Zip({{LIVE_SocialTileName(3, 4), LIVE_SocialTile({{1, 2, 3}}, 1.0f), 8}}));
  LIVE_WriteBlankCard(m_card, LiveBlankCard{});
  LIVE_vInstallDoubles();
  U_DATAFILEMNG_vSetSimulationMode(FALSE);
  U_DATAFILEMNG_vInit();
  LIVE_Seams().T_NAV_vUpdateSoundmesh_Live_LayerMenu = [] {
    g_menuSawCommunity.push_back(U_SOCIALDATAMNG_bHasSocialData() ? 1 : 0);
  };
  g_menuSawCommunity.clear();
  U_DATAFILEMNG_vSetActiveLogPath(0);
  EXPECT_FALSE(std::filesystem::exists(m_card + "/zrs1abcd.zip"));
  EXPECT_TRUE(std::filesystem::exists(m_card + "/zrsocial/" + LIVE_SocialTileName(3, 4)));
  EXPECT_TRUE(U_SHORELINEEXTRACTOR_bNullmarkSLAviable());
  EXPECT_EQ(std::string(SocialDataMng.cBasePath), "/mnt/mmc0/zrsocial/");
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  EXPECT_TRUE(U_SHORELINEEXTRACTOR_bNullmarkSLAviable());
  EXPECT_FALSE(U_SOCIALDATAMNG_bHasZRSocialData());
  EXPECT_EQ(g_menuSawCommunity, (std::vector<int>{1, 0}));
  U_DATAFILEMNG_vExit();
  LIVEMAP_vSetSeams(nullptr);
}

// The shoreline of a blank charting card loads whenever a slot holds one: with the internal save
// location, and with a save location on the other slot's plain card; without one it stays off.
TEST_F(Social, TheShorelineOfABlankCardInAnySlotLoads) {
  const std::string other = ::testing::TempDir() + "/socialcard1";
  std::filesystem::remove_all(other);
  std::filesystem::create_directories(other);
  ASSERT_TRUE(NAV_CARD_bInsert(1, other, false));
  LIVE_vInstallDoubles();
  U_DATAFILEMNG_vSetSimulationMode(FALSE);
  U_DATAFILEMNG_vInit();
  const struct {
    bool blank0, blank1;
    S32 device;
    bool shoreline;
    const char* folder;
  } cases[] = {
      {false, false, -1, false, ""},  {false, true, -1, true, "/mnt/mmc1/Shoalcft"},
      {false, true, 0, true, "/mnt/mmc1/Shoalcft"}, {true, false, -1, true, "/mnt/mmc0/Shoalcft"},
      {true, true, 1, true, "/mnt/mmc1/Shoalcft"},  {false, false, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.blank0) + std::to_string(c.blank1) + " save " + std::to_string(c.device));
    std::filesystem::remove_all(m_card + "/Shoalcft");
    std::filesystem::remove_all(other + "/Shoalcft");
    if (c.blank0) LIVE_WriteBlankCard(m_card, LiveBlankCard{});
    if (c.blank1) LIVE_WriteBlankCard(other, LiveBlankCard{});
    U_DATAFILEMNG_vSetActiveLogPath(c.device);
    EXPECT_EQ(U_SHORELINEEXTRACTOR_bNullmarkSLAviable() != FALSE, c.shoreline);
    if (c.shoreline) {
      EXPECT_EQ(std::string(QsvSLWrapper.strShoalcftPath), c.folder);
    }
  }
  U_DATAFILEMNG_vExit();
  LIVEMAP_vSetSeams(nullptr);
  NAV_CARD_vRemove(1);
}

TEST(SocialNames, ArchiveAndTileNames) {
  const struct {
    const char* name;
    S32 ok;
  } kArchives[] = {{"zrs1abcd.zip", 1}, {"ZRS9ABCD.ZIP", 1}, {"zRs0;x;$.ZiP", 1}, {"zrsXabcd.zip", 0},
                   {"zrs1abc.zip", 0},  {"zrs1abcde.zip", 0}, {"zrt1abcd.zip", 0}, {"zrs1abcd.zap", 0}};
  for (const auto& c : kArchives) EXPECT_EQ(U_SOCIALDATAMNG_s32VerifyZrsZip(c.name), c.ok) << c.name;
  EXPECT_EQ(U_SOCIALDATAMNG_u32TileNameKey("0A1B2C3D.zrs"), 0x0A1B2C3Du);
  EXPECT_EQ(U_SOCIALDATAMNG_u32TileNameKey("AB.zrs"), 0u);
  EXPECT_EQ(U_SOCIALDATAMNG_u32TileNameKey("x/FFFF0001.ZRS"), 0xFFFF0001u);
}

TEST(SocialNames, QuadkeysInterleaveColumnAboveRow) {
  const struct {
    U32 x, y, qk;
  } kCases[] = {{1, 0, 0x00000002u}, {0, 1, 0x00000001u}, {0xFFFF, 0, 0xAAAAAAAAu}, {0, 0xFFFF, 0x55555555u},
                {0x8000, 0x8000, 0xC0000000u}, {3, 2, 0x0000000Eu}};
  for (const auto& c : kCases) EXPECT_EQ(U_SOCIALDATAMNG_u32XY2QK(c.x << 16 | c.y), c.qk) << c.x << "," << c.y;
}

// A zoom-12 tile (shift 3) is found through any one of its 64 zoom-15 tiles; the inventory
// mixes tiles both sides of Greenwich (quadkeys above and below 2^31).
TEST_F(Social, LowerZoomLookUpFindsAnyOfItsTiles) {
  for (int i = 0; i < 64; i++) {
    memset(&SocialDataMng, 0, sizeof SocialDataMng);
    const U32 keys[] = {(0x0005u << 16) | 0x0007u, ((8 * 0x1234u + i % 8) << 16) | (8 * 0x0456u + i / 8),
                        (0xF000u << 16) | 0x0001u, (0x9000u << 16) | 0x1234u};
    for (U32 k : keys) SocialDataMng.u32InventoryQK[SocialDataMng.u32InventoryEntries++] = U_SOCIALDATAMNG_u32XY2QK(k);
    qsort(SocialDataMng.u32InventoryQK, SocialDataMng.u32InventoryEntries, 4, U_SOCIALDATAMNG_u32SortFun);
    SocialDataMng.bHasInventory = TRUE;
    EXPECT_TRUE(U_SOCIALDATAMNG_bInventoryLookUpQK(0x1234, 0x0456, 3)) << i;
    EXPECT_FALSE(U_SOCIALDATAMNG_bInventoryLookUpQK(0x1235, 0x0456, 3)) << i;
    EXPECT_FALSE(U_SOCIALDATAMNG_bInventoryLookUpQK(0x1234, 0x0457, 3)) << i;
    EXPECT_TRUE(U_SOCIALDATAMNG_bInventoryLookUpQK(0xF000, 0x0001, 0));
    EXPECT_TRUE(U_SOCIALDATAMNG_bInventoryLookUpQK(0x9000, 0x1234, 0));
    EXPECT_FALSE(U_SOCIALDATAMNG_bInventoryLookUpQK(0x9000, 0x1235, 0));
  }
}

TEST_F(Social, InventoryOfTheTileFolderStopsAtFiftyThousand) {
  const std::string dir = m_card + "/zrsocial/";
  for (int i = 0; i < 50001; i++) std::ofstream(dir + LIVE_SocialTileName(i % 50000, i / 50000));
  std::ofstream(dir + "AB.zrs");
  std::ofstream(dir + "notes.txt");
  std::ofstream(dir + "zrs");
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 50000);
  EXPECT_TRUE(U_SOCIALDATAMNG_bHasSocialData());
  for (U32 i = 1; i < SocialDataMng.u32InventoryEntries; i++)
    ASSERT_LE(SocialDataMng.u32InventoryQK[i - 1], SocialDataMng.u32InventoryQK[i]);
  U_SOCIALDATAMNG_s32ClearSocialData();
  EXPECT_FALSE(U_SOCIALDATAMNG_bHasSocialData());
}

TEST_F(Social, ScanWithoutATileFolderHasNoInventory) {
  std::filesystem::remove_all(m_card + "/zrsocial");
  EXPECT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 0);
  EXPECT_FALSE(U_SOCIALDATAMNG_bHasSocialData());
  EXPECT_FALSE(U_SOCIALDATAMNG_bHasZRSocialData());
}

TEST(SocialGeometry, TileCornersAndRanges) {
  double lat = 0, lon = 0;
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, 0, 0);
  EXPECT_NEAR(lat, 85.0511287798066, 1e-9);
  EXPECT_DOUBLE_EQ(lon, -180.0);
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, 16384, 16384);
  EXPECT_NEAR(lat, 0.0, 1e-12);
  EXPECT_NEAR(lon, 0.0, 1e-12);
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, 16385, 16385);
  EXPECT_NEAR(lat, -0.010986328125 * 1.0, 1e-6);  // one tile of 360/32768 degrees at the equator
  EXPECT_NEAR(lon, 0.010986328125, 1e-12);
  double x = 0, y = 0;
  U_SOCIALDATAMNG_LatLong2XY(57.8253, 11.6241, 15, &x, &y);
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, x, y);
  EXPECT_NEAR(lat, 57.8253, 1e-9);
  EXPECT_NEAR(lon, 11.6241, 1e-9);
  memset(&SocialDataMng, 0, sizeof SocialDataMng);
  // Inside one tile: 1 x 1; across a column edge: 2 x 1; across both: 2 x 2.
  const double s = 57.8200, n = 57.8210, w = 11.6200;
  U_SOCIALDATAMNG_LatLong2XY(n, w, 15, &x, &y);
  double edgeLat = 0, edgeLon = 0;
  U_SOCIALDATAMNG_XY2LatLong(&edgeLat, &edgeLon, 15, floor(x) + 1, floor(y) + 1);
  const double e = edgeLon - 0.0005;
  const double sIn = std::max(s, edgeLat + 0.0002);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateTiles(sIn, n, w, e), 1);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateTiles(sIn, n, w, edgeLon + 0.0005), 2);
  EXPECT_EQ(SocialDataMng.s32SplitX, 2);
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateTiles(edgeLat - 0.0002, n, w, edgeLon + 0.0005), 4);
  EXPECT_EQ(SocialDataMng.s32SplitY, 2);
  // The poles and a box that is not a number stay inside the world.
  EXPECT_EQ(U_SOCIALDATAMNG_s32EnumerateTiles(-90, 90, -180, 180), 32769 * 32769);
  EXPECT_GE(U_SOCIALDATAMNG_s32EnumerateTiles(NAN, NAN, NAN, NAN), 1);
}

// One tile written out by hand: version 20, revision 7, and two AES-256-CBC blocks of the
// payload {16 x A5, count 1, scale 0.5, sample (0x8000, 0x4000, 10), 0 0} under the tile key.
TEST_F(Social, HandWrittenTileDecryptsThroughTheChain) {
  const LiveBytes tile = {0x14, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xf1, 0x9f, 0x07, 0x0c,
                          0x8a, 0x34, 0xe5, 0x2d, 0xbd, 0x3c, 0x42, 0x7b, 0x6e, 0x9a, 0x85, 0x60,
                          0x8d, 0xea, 0x0e, 0xd4, 0x18, 0x9e, 0xc9, 0x88, 0xfb, 0xa6, 0x40, 0xe0,
                          0x2b, 0xcb, 0x41, 0x31};
  EXPECT_EQ(LIVE_SocialTile({{0x8000, 0x4000, 10}}, 0.5f, -1, 20, 7), tile);
  const int x = 17441, y = 9481;
  WriteHost(m_card + "/zrsocial/" + LIVE_SocialTileName(x, y), tile);
  double s, n, w, e;
  Box(x, y, &s, &n, &w, &e);
  ASSERT_EQ(Load(s + 1e-6, n - 1e-6, w + 1e-6, e - 1e-6), 1);
  EXPECT_DOUBLE_EQ(lat[0], s + (n - s) * (0x8000 * kStep));
  EXPECT_DOUBLE_EQ(lon[0], w + (e - w) * (0x4000 * kStep));
  EXPECT_FLOAT_EQ(dpt[0], 5.0f);
  EXPECT_FLOAT_EQ(bt[0], -1.0f);
}

// Chunks of 1200 bytes: the first holds the header and 196 samples, the later ones 200; a count
// beyond the file ends at the file's end (the two zero samples of the last block's padding
// included, as the file holds them); samples beyond the count are ignored.
TEST_F(Social, ChunksCountsAndVersions) {
  const int x = 17441, y = 9481;
  double s, n, w, e;
  Box(x, y, &s, &n, &w, &e);
  std::vector<LiveSample> samples;
  for (int i = 0; i < 450; i++) samples.push_back({static_cast<U16>(100 * i), static_cast<U16>(65535 - 100 * i),
                                                   static_cast<S16>(i - 200)});
  const std::string path = m_card + "/zrsocial/" + LIVE_SocialTileName(x, y);
  const struct {
    int64_t count;
    U32 version;
    S32 points;
  } kCases[] = {{450, 20, 450}, {1000000, 20, 452}, {196, 20, 196}, {197, 20, 197}, {397, 20, 397},
                {0, 20, 0},     {450, 19, 0},       {450, 21, 0}};
  for (const auto& c : kCases) {
    WriteHost(path, LIVE_SocialTile(samples, 0.25f, c.count, c.version));
    ASSERT_EQ(Load(s, n, w, e), c.points) << c.count << " v" << c.version;
    for (S32 i = 0; i < std::min(c.points, 450); i++) {
      ASSERT_FLOAT_EQ(dpt[i], 0.25f * (i - 200)) << i;
      ASSERT_DOUBLE_EQ(lat[i], s + (n - s) * (100 * i * kStep)) << i;
    }
  }
  // A file too short for the version, and one cut inside the first block.
  WriteHost(path, {20, 0, 0});
  EXPECT_EQ(Load(s, n, w, e), 0);
  LiveBytes cut = LIVE_SocialTile(samples, 0.25f);
  cut.resize(8 + 15);
  WriteHost(path, cut);
  EXPECT_EQ(Load(s, n, w, e), 0);
}

// Only samples inside the load box (edges included) are taken, from the caller's index on; a
// full array stops the tile with its log line.
TEST_F(Social, BoxAndCapacity) {
  const int x = 17441, y = 9481;
  double s, n, w, e;
  Box(x, y, &s, &n, &w, &e);
  std::vector<LiveSample> samples;
  for (int i = 0; i <= 10; i++) samples.push_back({static_cast<U16>(6553 * i), 0, static_cast<S16>(i)});
  WriteHost(m_card + "/zrsocial/" + LIVE_SocialTileName(x, y), LIVE_SocialTile(samples, 1.0f));
  const double mid = s + (n - s) * (6553 * 5 * kStep);
  EXPECT_EQ(Load(s, mid, w, e), 6);  // rows 0..5, the box edge at row 5 included
  EXPECT_EQ(Load(s, n, w, e, kCap, 100), 111);
  EXPECT_FLOAT_EQ(dpt[100], 0.0f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load(s, n, w, e, 4, 0), 4);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("loading social data, buffer ran out of space, addindex = 4"), std::string::npos) << log;
  EXPECT_FLOAT_EQ(dpt[3], 3.0f);
}

// Tiles missing in the range are skipped; every tile of the range is visited once.
TEST_F(Social, MissingTilesAreSkipped) {
  double s, n, w, e, s2, n2, w2, e2;
  Box(17441, 9481, &s, &n, &w, &e);
  Box(17442, 9482, &s2, &n2, &w2, &e2);
  WriteHost(m_card + "/zrsocial/" + LIVE_SocialTileName(17442, 9482), LIVE_SocialTile({{1000, 1000, 7}}, 2.0f));
  EXPECT_EQ(Load(s2 + 1e-7, n - 1e-7, w + 1e-7, e2 - 1e-7), 1);
  EXPECT_EQ(SocialDataMng.s32TilesThisArea, 4);
  EXPECT_EQ(SocialDataMng.s32NextTile, 4);
  EXPECT_FLOAT_EQ(dpt[0], 14.0f);
}

TEST(SocialBorders, ZoomByMetresPerPixel) {
  memset(&SocialDataMng, 0, sizeof SocialDataMng);
  EXPECT_FALSE(U_SOCIALDATAMNG_bDisplayChartTiles(1048576 / 39));  // frames off
  SocialDataMng.bDisplaySocialFrames = TRUE;
  const struct {
    double mpp;
    BOOLEAN shown;
    S32 zoom;
  } kCases[] = {{2, FALSE, 0}, {3, TRUE, 15}, {39, TRUE, 15}, {40, TRUE, 14}, {79, TRUE, 14},
                {159, TRUE, 13}, {160, TRUE, 12}, {5000, TRUE, 12}};
  for (const auto& c : kCases) {
    SocialDataMng.s32ChartEnumZoom = 0;
    EXPECT_EQ(U_SOCIALDATAMNG_bDisplayChartTiles(static_cast<S32>(1048576.0 / c.mpp)), c.shown) << c.mpp;
    if (c.shown) {
      EXPECT_EQ(SocialDataMng.s32ChartEnumZoom, c.zoom) << c.mpp;
    }
  }
  EXPECT_FALSE(U_SOCIALDATAMNG_bDisplayChartTiles(0));
  EXPECT_FALSE(U_SOCIALDATAMNG_bDisplayChartTiles(-5));
}

// 2 x 2 tiles: covered (0,0), (1,0) and (1,1): 14, then 10 (shared left edge), then nothing,
// then 14 without its top edge (the tile above is covered) plus the last-tile bit: 7.
TEST(SocialBorders, SharedEdgesAndTheLastTile) {
  memset(&SocialDataMng, 0, sizeof SocialDataMng);
  const U32 x = 17441, y = 9481;
  for (U32 k : {x << 16 | y, (x + 1) << 16 | y, (x + 1) << 16 | (y + 1)})
    SocialDataMng.u32InventoryQK[SocialDataMng.u32InventoryEntries++] = U_SOCIALDATAMNG_u32XY2QK(k);
  qsort(SocialDataMng.u32InventoryQK, SocialDataMng.u32InventoryEntries, 4, U_SOCIALDATAMNG_u32SortFun);
  SocialDataMng.bHasInventory = TRUE;
  SocialDataMng.bDisplaySocialFrames = TRUE;
  ASSERT_TRUE(U_SOCIALDATAMNG_bDisplayChartTiles(1048576 / 10));
  double n, w, s, e;
  U_SOCIALDATAMNG_XY2LatLong(&n, &w, 15, x + 0.5, y + 0.5);
  U_SOCIALDATAMNG_XY2LatLong(&s, &e, 15, x + 1.5, y + 1.5);
  ASSERT_EQ(U_SOCIALDATAMNG_s32EnumerateChartTiles(s, n, w, e), 4);
  const U32 kWant[] = {14, 10, 0, 7};
  for (int i = 0; i < 4; i++) {
    double a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(U_SOCIALDATAMNG_u32GetNextChartTile(&a, &b, &c, &d), kWant[i]) << i;
    if (i == 3) {
      double nn, ww, ss, ee;
      U_SOCIALDATAMNG_XY2LatLong(&nn, &ww, 15, x + 1, y + 1);
      U_SOCIALDATAMNG_XY2LatLong(&ss, &ee, 15, x + 2, y + 2);
      EXPECT_DOUBLE_EQ(a, ss);
      EXPECT_DOUBLE_EQ(b, nn);
      EXPECT_DOUBLE_EQ(c, ww);
      EXPECT_DOUBLE_EQ(d, ee);
    }
  }
  EXPECT_EQ(U_SOCIALDATAMNG_u32GetNextChartTile(&n, &s, &w, &e), 1u);  // past the end
  // At zoom 12 the one tile holding all three is covered and the last: 15.
  ASSERT_TRUE(U_SOCIALDATAMNG_bDisplayChartTiles(1048576 / 200));
  U_SOCIALDATAMNG_XY2LatLong(&n, &w, 12, x / 8 + 0.5, y / 8 + 0.5);
  ASSERT_EQ(U_SOCIALDATAMNG_s32EnumerateChartTiles(n - 1e-6, n, w, w + 1e-6), 1);
  EXPECT_EQ(U_SOCIALDATAMNG_u32GetNextChartTile(&n, &s, &w, &e), 15u);
}

}  // namespace
