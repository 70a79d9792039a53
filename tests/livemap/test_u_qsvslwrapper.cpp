// The shoreline of blank charting cards: card loading, the cells of a load area, sub-file
// look-ups (with and without the trailer), tile decoding, the shore band and the margins, the
// caller's capacity, and cards with hostile headers.
#include "livemap/u_qsvslwrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lakechart/card/cl_geo.h"
#include "lakechart/cl_library.h"
#include "livemap/u_shorelineextractor.h"
#include "support/livemap_cards.h"
#include "support/nav_card.h"

namespace {

namespace fs = std::filesystem;

std::vector<U8> Classes(U8 fill) { return std::vector<U8>(65536, fill); }

class Shore : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&QsvSLWrapper, 0, sizeof QsvSLWrapper);
    m_card = ::testing::TempDir() + "/blankcard";
    fs::remove_all(m_card);
    fs::create_directories(m_card);
    ASSERT_TRUE(NAV_CARD_bInsert(0, m_card, false));
    lat.assign(kCap + 1, -99);
    lon.assign(kCap + 1, -99);
    dpt.assign(kCap + 1, -99);
    bt.assign(kCap + 1, -99);
  }
  void TearDown() override { NAV_CARD_vRemove(0); }

  BOOLEAN Write(const LiveBlankCard& card) {
    fs::remove_all(m_card);
    fs::create_directories(m_card);
    LIVE_WriteBlankCard(m_card, card);
    return U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv("/mnt/mmc0/");
  }
  // Patches a little-endian S32 of a card file (negative offsets count from the end).
  void Patch(const std::string& file, long at, S32 value) {
    const std::string path = m_card + "/Shoalcft/" + file;
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    if (at < 0) at += static_cast<long>(fs::file_size(path));
    f.seekp(at);
    for (int i = 0; i < 4; i++) f.put(static_cast<char>(static_cast<U32>(value) >> (8 * i)));
  }
  // The degrees box of UTM metres (x0..x1, y0..y1) of the card's zone.
  static void Box(double x0, double y0, double x1, double y1, double* s, double* n, double* w, double* e) {
    *s = *w = 1e9;
    *n = *e = -1e9;
    for (double x : {x0, x1})
      for (double y : {y0, y1}) {
        double la = 0, lo = 0;
        UTMtoLL(23, y, x, 32, 1, &la, &lo);
        *s = std::min(*s, la);
        *n = std::max(*n, la);
        *w = std::min(*w, lo);
        *e = std::max(*e, lo);
      }
  }
  // Prepares the area of cell (col, row) of a grid of m-metre cells, with a margin, and extracts.
  S32 Extract(int col, int row, int m = 200, S32 from = 0, S32 cap = kCap) {
    const LiveBlankCard d;
    double s, n, w, e;
    Box(d.minX + col * m - 30.0, d.minY + row * m - 30.0, d.minX + (col + 1) * m + 30.0, d.minY + (row + 1) * m + 30.0,
        &s, &n, &w, &e);
    if (!U_SHORELINEEXTRACTOR_bPrepareSLTiling(s, n, w, e)) return -1;
    return U_SHORELINEEXTRACTOR_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), from, cap);
  }
  static constexpr S32 kCap = 20000;
  std::string m_card;
  std::vector<double> lat, lon;
  std::vector<float> dpt, bt;
};

// The set-up record's hemisphere, the grid chosen by the first tile file present, and the log.
TEST_F(Shore, CardLoadPicksTheShorelineGrid) {
  const struct {
    int extra, hemisphere, zoom;
    S32 wantHemisphere, wantIndex;
    double res;
  } kCases[] = {{0, 0, 20, 1, 12, 0.78125}, {4, 0, 40, 0, 11, 1.5625}, {5, -1, 80, -1, 10, 3.125},
                {4, 7, 20, 7, 12, 0.78125}};
  for (const auto& c : kCases) {
    LiveBlankCard card;
    card.setupExtra = c.extra;
    card.hemisphere = c.hemisphere;
    card.zoom = c.zoom;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Write(card)) << c.zoom;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(U_SHORELINEEXTRACTOR_bNullmarkSLAviable());
    EXPECT_EQ(QsvSLWrapper.nUTMZoneHemisphere, c.wantHemisphere) << c.extra;
    EXPECT_EQ(QsvSLWrapper.s32ZoomSL, c.zoom);
    EXPECT_EQ(QsvSLWrapper.s32ZoomSLIndex, c.wantIndex);
    EXPECT_EQ(QsvSLWrapper.dResPixSL, c.res);
    EXPECT_EQ(QsvSLWrapper.SetupData.UTMZone, 32);
    EXPECT_EQ(QsvSLWrapper.minsym, 100);
    EXPECT_EQ(QsvSLWrapper.maxsym, 101);
    EXPECT_NE(log.find("ZR JQ card ok. BLANKCARD,  m_nNumGrids: 13, Zoom: " + std::to_string(c.zoom)), std::string::npos)
        << log;
  }
  U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard();
  EXPECT_FALSE(U_SHORELINEEXTRACTOR_bNullmarkSLAviable());
  EXPECT_FALSE(U_SHORELINEEXTRACTOR_bPrepareSLTiling(57, 58, 11, 12));
}

// A 3 x 2 cell area lists the lower row's three cells, then the upper row's.
TEST_F(Shore, AreaCellsRowsFromTheSouth) {
  ASSERT_TRUE(Write(LiveBlankCard{}));
  const LiveBlankCard d;
  double s, n, w, e;
  Box(d.minX + 460.0, d.minY + 1060.0, d.minX + 940.0, d.minY + 1340.0, &s, &n, &w, &e);
  ASSERT_TRUE(U_SHORELINEEXTRACTOR_bPrepareSLTiling(s, n, w, e));
  ASSERT_EQ(QsvSLWrapper.s32NumSLTiles, 6);
  const S32 kIds[] = {52, 53, 54, 62, 63, 64};
  for (int i = 0; i < 6; i++) EXPECT_EQ(QsvSLWrapper.s32CellIDArraySL[i], kIds[i]) << i;
  EXPECT_EQ(QsvSLWrapper.NumIndexBounds, 1);
  // Outside the card: no cells, no preparation.
  EXPECT_FALSE(U_SHORELINEEXTRACTOR_bPrepareSLTiling(10, 10.1, 20, 20.1));
}

// Zero-depth pixels at zoom 20 (band 1): alone in land, itself and its 8 neighbours besides the
// 2-pixel margin frame (2,032 pixels); in water itself only, at its pixel centre; a land-only
// tile gives the frame alone; at zoom 40 the frame is 3 pixels (3,036).
TEST_F(Shore, ShoreBandAndMargins) {
  std::vector<U8> land = Classes(0), water = Classes(2), landZero = Classes(0), waterZero = Classes(2);
  landZero[100 * 256 + 100] = 1;
  waterZero[100 * 256 + 120] = 1;
  const struct {
    const char* name;
    int zoom;
    std::vector<U8> classes;
    S32 points;
  } kCases[] = {{"land", 20, land, 2032},         {"water", 20, water, 0},        {"land+zero", 20, landZero, 2041},
                {"water+zero", 20, waterZero, 1}, {"land zoom 40", 40, land, 3036}, {"land+zero 40", 40, landZero, 3036 + 25}};
  for (const auto& c : kCases) {
    LiveBlankCard card;
    card.zoom = c.zoom;
    card.tiles[0] = LIVE_ShoreTile(c.classes);
    ASSERT_TRUE(Write(card)) << c.name;
    const S32 got = Extract(0, 0, LIVE_ShoreCellMetres(c.zoom));
    EXPECT_EQ(got, c.points) << c.name;
    for (S32 i = 0; i < got; i++) {
      ASSERT_EQ(dpt[i], 0.0f);
      ASSERT_EQ(bt[i], -1.0f);
    }
  }
  // The lone point in water lies at its pixel's centre: column 120, row 100 from the south.
  LiveBlankCard d;
  d.tiles[0] = LIVE_ShoreTile(waterZero);
  ASSERT_TRUE(Write(d));
  ASSERT_EQ(Extract(0, 0), 1);
  double la = 0, lo = 0;
  UTMtoLL(23, d.minY + 100.5 * 0.78125, d.minX + 120.5 * 0.78125, 32, 1, &la, &lo);
  EXPECT_NEAR(lat[0], la, 2e-7);
  EXPECT_NEAR(lon[0], lo, 4e-7);
}

// Room for 100 points: 100 appended, the last into the final slot, then the log line.
TEST_F(Shore, CapacityIsNeverExceeded) {
  LiveBlankCard card;
  card.tiles[0] = LIVE_ShoreTile(Classes(0));
  ASSERT_TRUE(Write(card));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Extract(0, 0, 200, 50, 150), 100);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("max no points reached! exiting!"), std::string::npos) << log;
  EXPECT_EQ(dpt[149], 0.0f);
  EXPECT_EQ(dpt[150], -99.0f);
  EXPECT_EQ(dpt[49], -99.0f);
  EXPECT_EQ(Extract(0, 0, 200, 150, 150), 0);
  EXPECT_EQ(Extract(0, 0, 200, 149, 150), 1);
  EXPECT_EQ(dpt[150], -99.0f);
}

// Sub-files with the 268-byte trailer, several cells, and cells missing from the file.
TEST_F(Shore, TrailerAndSeveralCells) {
  std::vector<U8> waterZero = Classes(2);
  waterZero[128] = 1;
  for (bool trailer : {false, true}) {
    LiveBlankCard card;
    card.trailer = trailer;
    card.tiles[11] = LIVE_ShoreTile(waterZero);
    card.tiles[13] = LIVE_ShoreTile(waterZero);
    ASSERT_TRUE(Write(card));
    EXPECT_EQ(Extract(1, 1), 1) << trailer;
    EXPECT_EQ(Extract(3, 1), 1) << trailer;
    EXPECT_EQ(Extract(2, 1), 0) << trailer;
    EXPECT_EQ(U_QSVSLWRAPPER_s32GetQsvTile(12), 0);
    EXPECT_EQ(U_QSVSLWRAPPER_s32GetQsvTile(13), static_cast<S32>(card.tiles[13].size()));
  }
}

// A tile that decodes short after a full one gives no points (its bytes would be the last tile's).
TEST_F(Shore, ShortTileAfterAFullOneIsSkipped) {
  std::vector<U8> waterZero = Classes(2);
  waterZero[100 * 256 + 44] = 1;
  LiveBytes shortBmp = LIVE_ShoreBmp(Classes(0));
  shortBmp.resize(1078 + 100);
  LiveBlankCard card;
  card.tiles[0] = LIVE_ShoreTile(waterZero);
  card.tiles[1] = LIVE_ShoreRecord(shortBmp);
  LiveBytes longBmp = LIVE_ShoreBmp(Classes(0));
  longBmp.push_back(0);
  card.tiles[2] = LIVE_ShoreRecord(longBmp);
  ASSERT_TRUE(Write(card));
  const LiveBlankCard d;
  double s, n, w, e;
  Box(d.minX + 10.0, d.minY + 40.0, d.minX + 590.0, d.minY + 160.0, &s, &n, &w, &e);
  ASSERT_TRUE(U_SHORELINEEXTRACTOR_bPrepareSLTiling(s, n, w, e));
  ASSERT_EQ(QsvSLWrapper.s32NumSLTiles, 3);
  EXPECT_EQ(U_SHORELINEEXTRACTOR_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 0, kCap), 1);
}

// Hostile card headers: the card is refused, or the cell is skipped; nothing is read outside
// the buffers (ASan).
TEST_F(Shore, HostileHeaders) {
  const LiveBlankCard base = [] {
    LiveBlankCard c;
    c.tiles[0] = LIVE_ShoreTile(Classes(0));
    return c;
  }();
  ASSERT_TRUE(Write(base));
  ASSERT_EQ(Extract(0, 0), 2032);
  {  // 19 grids
    LiveBlankCard c = base;
    c.gridCount = 19;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Write(c));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("19 grid definitions: the card is refused"), std::string::npos);
  }
  {  // the shoreline grid not among the grids read
    LiveBlankCard c = base;
    c.gridCount = 12;
    EXPECT_FALSE(Write(c));
    c.gridCount = 13;
    c.numGridsOverride = 12;
    EXPECT_FALSE(Write(c));
    c.numGridsOverride = 0;
    EXPECT_FALSE(Write(c));
    c.numGridsOverride = 14;  // a count beyond the definitions present
    EXPECT_FALSE(Write(c));
  }
  const struct {
    const char* name;
    const char* file;
    long at;
    S32 value;
  } kRefused[] = {{"width 0", "zrgrddef.bin", 4 + 12 * 44 + 20, 0},   {"height -1", "zrgrddef.bin", 4 + 12 * 44 + 24, -1},
                  {"columns 0", "zrgrddef.bin", 4 + 12 * 44 + 28, 0},
                  {"count -5", "zrgrddef.bin", 0, -5}, {"rows 0", "zrgrddef.bin", 4 + 12 * 44 + 32, 0},
                  {"prefix", "setup.bin", 8, 0x2F2E},                 {"zone 0", "setup.bin", 0, 0},
                  {"zone 61", "setup.bin", 0, 61},                    {"zone 503316480", "setup.bin", 0, 503316480},                 {"symbols 4096", "zrsymls2.bin", 0, 4195 << 16 | 100},
                  {"symbols reversed", "zrsymls2.bin", 0, 99 << 16 | 100}, {"symbols short", "zrsymls2.bin", 0, 102 << 16 | 100}};
  for (const auto& c : kRefused) {
    memset(&QsvSLWrapper, 0, sizeof QsvSLWrapper);
    ASSERT_TRUE(Write(base));
    memset(&QsvSLWrapper, 0, sizeof QsvSLWrapper);
    Patch(c.file, c.at, c.value);
    EXPECT_FALSE(U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv("/mnt/mmc0/")) << c.name;
    EXPECT_FALSE(U_QSVSLWRAPPER_bNullmarkSLAviable()) << c.name;
  }
  const long recordLength = 4;
  const S32 fileSize = static_cast<S32>(LIVE_ShoreSubFile(base).size());
  const struct {
    const char* name;
    long at;
    S32 value;
  } kSkipped[] = {{"65 records a block", -16, 65},  {"9 levels", -12, 9},
                  {"0 levels", -12, 0},             {"index outside the file", -8, fileSize},
                  {"tile 512 wide", -24, 512},      {"record above 67,638", recordLength, 67639},
                  {"record past the file", recordLength, fileSize - 8}};
  for (const auto& c : kSkipped) {
    ASSERT_TRUE(Write(base));
    Patch("zr20A.bin", c.at, c.value);
    EXPECT_EQ(Extract(0, 0), 0) << c.name;
  }
  // A failed load keeps the card loaded before it.
  ASSERT_TRUE(Write(base));
  fs::remove(m_card + "/Shoalcft/zrsymls2.bin");
  EXPECT_FALSE(U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv("/mnt/mmc0/"));
  EXPECT_TRUE(U_QSVSLWRAPPER_bNullmarkSLAviable());
  EXPECT_EQ(QsvSLWrapper.s32ZoomSL, 20);
}

// The slot's card: in the root, or in a folder of the root.
TEST_F(Shore, CardOfASlot) {
  EXPECT_FALSE(U_QSVSLWRAPPER_bLoadCardOfSlot(0));
  LIVE_WriteBlankCard(m_card + "/Lakes", LiveBlankCard{});
  EXPECT_TRUE(U_QSVSLWRAPPER_bLoadCardOfSlot(0));
  EXPECT_EQ(std::string(QsvSLWrapper.strShoalcftPath), "/mnt/mmc0/Lakes/Shoalcft");
  EXPECT_FALSE(U_QSVSLWRAPPER_bLoadCardOfSlot(2));
}

// A blank charting card is a lake-chart card as well: the chart task opens it as its lake-chart
// source and draws it. Its label font belongs to it; without one every render fails with the
// font's error, and the chart pane (with the live chart drawn into its image) stays empty.
TEST_F(Shore, TheCardDrawsAsALakeChart) {
  LiveBlankCard card;
  card.tiles[0] = LIVE_ShoreTile(Classes(2));
  ASSERT_TRUE(Write(card));
  std::vector<U8> heap(8u << 20);
  void* old = nullptr;
  ClReleaseHeap(&old);
  ASSERT_EQ(ClSetHeap(heap.data(), static_cast<U32>(heap.size())), 1);
  ClInstance in = ClCreateInstance("/mnt/mmc0", 0);
  ASSERT_NE(in, nullptr);
  ClRenderChartParams p{};
  UTMtoLL(23, card.minY + 100.0, card.minX + 100.0, 32, 1, &p.dblLatitude, &p.dblLongitude);
  p.dblScale = 1;
  p.bIsNorthUp = 1;
  p.iWantDepthColors = 1;
  std::vector<U8> px(320u * 240u);
  ClBitmap bitmap{320, 240, px.data()};
  ClRenderChartParams q = p;
  EXPECT_EQ(ClRenderChart(in, &q, &bitmap, nullptr, 0), clError_Success);
  fs::remove(m_card + "/Shoalcft/fonts.txt");
  q = p;
  EXPECT_EQ(ClRenderChart(in, &q, &bitmap, nullptr, 0), clError_FontFileIo);
  ClDestroyInstance(in);
  ClReleaseHeap(&old);
}

}  // namespace
