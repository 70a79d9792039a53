// The chart-information query of the vector-tile library: the attribute texts, the circle test,
// the nearest point of the tiles around a position with its attributes, depth and icon, the
// refinement into finer tiles, and the faults mended (the tile across a crossed edge, files of
// another TileSize, a zero scale). Files are written with the test writer.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <locale>
#include <map>
#include <string>

#include "support/wex_board.h"
#include "support/wex_writer.h"
#include "vectortile/wex_file.h"
#include "vectortile/wex_query.h"
#include "vectortile/wex_query_text.h"

using namespace Tarvel;

namespace {

// ---- Texts ----

// A locale whose decimal separator is a comma, for the process's streams.
struct COMMA : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(WexQueryText, ValuesWrittenOutWhateverTheLocale) {
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new COMMA));
  struct CASE {
    RavickQueryItemAttribute a;
    const char* title;
    const char* text;
  } cases[] = {
      {Util_Query::attribute("Depth", 12.5), "Depth", "12.5"},
      {Util_Query::attribute("Depth", 12.5f), "Depth", "12.5"},
      {Util_Query::attribute("t", 1.0 / 3), "t", "0.33333333333333331"},
      {Util_Query::attribute("t", 1.0f / 3), "t", "0.333333343"},
      {Util_Query::attribute("t", 0.1), "t", "0.10000000000000001"},
      {Util_Query::attribute("t", 0.1f), "t", "0.100000001"},
      {Util_Query::attribute("t", 1e20), "t", "1e+20"},
      {Util_Query::attribute("t", -0.0), "t", "-0"},
      {Util_Query::attribute("t", std::nan("")), "t", "nan"},
      {Util_Query::attribute("t", -HUGE_VAL), "t", "-inf"},
      {Util_Query::attribute("t", HUGE_VALF), "t", "inf"},
      {Util_Query::attribute("t", true), "t", "TRUE"},
      {Util_Query::attribute("t", false), "t", "FALSE"},
      {Util_Query::attribute("t", Int32{-5}), "t", "-5"},
      {Util_Query::attribute("t", Int32{INT32_MIN}), "t", "-2147483648"},
      {Util_Query::attribute("t", Int64{INT64_MIN}), "t", "-9223372036854775808"},
      {Util_Query::attribute("t", Int64{1234567}), "t", "1234567"},
      {Util_Query::attribute("", std::string("")), "", ""},
  };
  for (const CASE& k : cases) {
    ASSERT_NE(k.a.title, nullptr);
    ASSERT_NE(k.a.description, nullptr);
    EXPECT_STREQ(k.a.title, k.title);
    EXPECT_STREQ(k.a.description, k.text);
    cleanItemAttribute(k.a);
  }
  std::locale::global(before);
}

TEST(WexQueryText, PointInCircle) {
  EXPECT_TRUE(pointInCircle(3, 4, 0, 0, 5));
  EXPECT_FALSE(pointInCircle(4, 4, 0, 0, 5));
  EXPECT_TRUE(pointInCircle(-5, 0, 0, 0, 5));
  EXPECT_TRUE(pointInCircle(2, 2, 0, 0, 5));  // inside the diamond
  EXPECT_FALSE(pointInCircle(NAN, 0, 0, 0, 5));
  EXPECT_FALSE(pointInCircle(0, 0, 0, NAN, 5));
  EXPECT_FALSE(pointInCircle(0, 0, 0, 0, NAN));
}

// ---- Queries ----

// Features: 0 a buoy with name, description and two more attributes (and a point override to
// icon 1), 1 a buoy with a blank name, 2 a sounding, 3 a rock with no icon and nothing to show.
const char* const MAP =
    "theme Day\ncolour 0 0x102030\nicon 0 \"rk/kr\" 0 0\nicon 1 \"kk/kk\" 0 0\ntext 0 font=3 colour=0\nendtheme\n"
    "pointdef 0 text=0 icon=0 link=1\npointdef 1 text=0 icon=1 link=0\npointdef 2 text=-1 icon=-1 link=0\n"
    "featuredef buoy type=general point=0 name:string:name note:string:description colour:int height:double sym:int:point\n"
    "featuredef sounding type=sounding point=2 depth:single:depth\n"
    "featuredef rock type=general point=2 blank:string\n"
    "feature buoy name=\"G 1\" note=\"Green can\" colour=3 height=2.5 sym=1\n"
    "feature buoy name=\"  \" note=\"Unnamed\" colour=4 height=1 sym=-1\n"
    "feature sounding depth=3.5\n"
    "feature rock blank=\" \"\n";

class WexQuery : public ::testing::Test {
 protected:
  void Open(const std::string& name, const std::string& body, const std::string& header = "") {
    const std::string path = "/tmp/wq/" + name + ".wex";
    ASSERT_TRUE(TEST_bWexPutDescription(path, header + MAP + body));
    handle = WexFile_Open(path.c_str());
    ASSERT_NE(handle, nullptr);
    inst.wexFile = handle;
    inst.nPixelsPerMMM = 100000;
  }
  void TearDown() override {
    WexFile_FreeChartInfo(&inst);
    WexFile_Close(handle);
  }
  // The query position moved east by a number of metres (Web Mercator).
  static double East(double lon, double metres) { return WebMercator::XToLon(WebMercator::LonToX(lon, true) + metres); }
  double Radius() const { return 25 * 1e6 / inst.nPixelsPerMMM; }
  WexFileH handle = nullptr;
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
};

TEST_F(WexQuery, NearestPointWithItsAttributesInOrder) {
  Open("buoys", "levels 0 16\npoint 0 10,10\npoint 1 10,10.0004\npoint 2 10.0004,10\npoint 3 10,9.9996\n");
  WexFile_ChartInfo(&inst, 10.00001, 10.00001, 25);
  ASSERT_EQ(inst.nQueryItemCount, 1u);
  const RavickQueryItem& q = inst.queryItems[0];
  EXPECT_STREQ(q.resultType, "buoy");
  EXPECT_NEAR(q.latitude, 10, 1e-5);
  EXPECT_NEAR(q.longitude, 10, 1e-5);
  EXPECT_TRUE(std::isnan(q.depth));
  // The point override (sym 1) gives point definition 1's icon of the query sheet.
  EXPECT_EQ(q.icon, WexFile_pReader(handle)->queryResponseIcons->GetIconAt(1));
  const char* const want[4][2] = {{"name", "G 1"}, {"note", "Green can"}, {"colour", "3"}, {"height", "2.5"}};
  ASSERT_EQ(q.nAttributeCount, 4u);
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(q.attributes[i].title, want[i][0]);
    EXPECT_STREQ(q.attributes[i].description, want[i][1]);
  }
  WexFile_FreeChartInfo(&inst);
  EXPECT_EQ(inst.nQueryItemCount, 0u);
  EXPECT_EQ(inst.queryItems, nullptr);
  // The blank name is left out and the description comes first; sym -1 keeps the icon.
  WexFile_ChartInfo(&inst, 10.00001, 10.00039, 25);
  ASSERT_EQ(inst.nQueryItemCount, 1u);
  ASSERT_EQ(inst.queryItems[0].nAttributeCount, 3u);
  EXPECT_STREQ(inst.queryItems[0].attributes[0].description, "Unnamed");
  EXPECT_EQ(inst.queryItems[0].icon, WexFile_pReader(handle)->queryResponseIcons->GetIconAt(0));
  WexFile_FreeChartInfo(&inst);
  // The sounding: its depth, no attribute line for it.
  WexFile_ChartInfo(&inst, 10.00039, 10.00001, 25);
  ASSERT_EQ(inst.nQueryItemCount, 1u);
  EXPECT_STREQ(inst.queryItems[0].resultType, "sounding");
  EXPECT_EQ(inst.queryItems[0].depth, 3.5f);
  EXPECT_EQ(inst.queryItems[0].nAttributeCount, 0u);
  WexFile_FreeChartInfo(&inst);
  // The rock (no icon, a blank text only) is nearest: nothing is reported, and the buoy farther
  // away inside the circle is hidden by it.
  WexFile_ChartInfo(&inst, 10.0, 9.9997, 25);
  EXPECT_EQ(inst.nQueryItemCount, 0u);
  EXPECT_EQ(inst.queryItems, nullptr);
}

TEST_F(WexQuery, TheRadiusAndTheTileAcrossAnEdge) {
  Open("edge", "levels 0 16\npoint 0 10,10\n");
  WexFile* f = WexFile_pReader(handle);
  const double r = Radius();
  // Found at 0.99 of the radius east of the query, not at 1.01.
  WexFile_ChartInfo(&inst, 10, East(10, -0.99 * r), 25);
  EXPECT_EQ(inst.nQueryItemCount, 1u);
  WexFile_FreeChartInfo(&inst);
  WexFile_ChartInfo(&inst, 10, East(10, -1.01 * r), 25);
  EXPECT_EQ(inst.nQueryItemCount, 0u);
  // The buoy's display-level tile; a query 5 pixels inside its west edge, at its middle: the
  // circle crosses the edge and holds no corner. A buoy 3 pixels across is found in the tile to
  // the west.
  TileId t;
  Coverage c;
  ASSERT_TRUE(f->TileAtLatLon(inst.nPixelsPerMMM, 10, 10, &t, &c));
  const double pixel = 1e6 / inst.nPixelsPerMMM;
  const double midLat = WebMercator::YToLat((c.MinY() + c.MaxY()) / 2);
  WexFile_Close(handle);
  const double west = WebMercator::XToLon(c.MinX() - 3 * pixel), far = WebMercator::XToLon(c.MinX() - 30 * pixel);
  char body[256];
  std::snprintf(body, sizeof body, "levels 0 16\npoint 0 %.9f,%.9f\npoint 1 %.9f,%.9f\n", midLat, west, midLat + 0.01, far);
  Open("across", body);
  const double queryLon = WebMercator::XToLon(c.MinX() + 5 * pixel);
  WexFile_ChartInfo(&inst, midLat, queryLon, 25);
  ASSERT_EQ(inst.nQueryItemCount, 1u);
  EXPECT_STREQ(inst.queryItems[0].attributes[0].description, "G 1");
  WexFile_FreeChartInfo(&inst);
  WexFile_ChartInfo(&inst, midLat + 0.01, queryLon, 25);
  EXPECT_EQ(inst.nQueryItemCount, 0u);
}

// A file of MAP's definitions whose tiles are given by hand (key {level, y, x}); header lines
// (a TileSize) before the map.
std::string s_HandFile(const std::string& name, const std::map<WEX_TILE_KEY, WEX_TILE>& tiles, const std::string& header = "") {
  WexWriter w;
  std::string error;
  EXPECT_TRUE(WEX_bParseDescription(header + MAP, "test", ".", &w, &error)) << error;
  std::vector<WEX_BLOCK> kept;
  for (const WEX_BLOCK& b : w.blocks) {
    if (b.chain != WEX_CHAIN_TILE) kept.push_back(b);
  }
  w.blocks = kept;
  std::map<WEX_TILE_KEY, std::map<int, WexBytes>> tree;
  for (const auto& [key, tile] : tiles) tree[key][0] = WEX_VectorTileBytes(tile);
  WEX_vAddTileTree(&w, tree, false);
  const std::string path = "/tmp/wq/" + name + ".wex";
  EXPECT_TRUE(TEST_bWexPutFiles(path, w.Build()));
  return path;
}

WEX_TILE s_OnePoint(uint8_t encoding, uint32_t x, uint32_t y) {
  WEX_TILE t;
  t.encoding = encoding;
  t.objects = {{0, 0, 1, 0x20, WexGeometryType_Point}};
  t.vertices = {{x, y}};
  return t;
}

TEST_F(WexQuery, RefinedIntoFinerTilesAndTheSameForAnyTileSize) {
  // Buoy 0 in tile (40, 30) of level 6 at the 8-bit vertex (100, 100); again in the 16-bit child
  // that holds it, inside the child coverage of the 8-bit vertex; again in the 32-bit grandchild,
  // inside the coverage of the 16-bit one.
  const Vertex32 w8 = Vertex::ToVertex32(Vertex32{100, 100}, WexVertexEncoding_U8);
  const TileId parent(40, 30, 6);
  const TileId child = parent.Child(Vertex::Vertex32Quadrant(w8));
  const Vertex32Range r8 = Vertex32Range::ChildCoverage(w8, WexVertexEncoding_U8);
  const Vertex32 v16{(r8.TopLeft.X >> 16) + 1, (r8.TopLeft.Y >> 16) + 1};
  const Vertex32 w16 = Vertex::ToVertex32(v16, WexVertexEncoding_U16);
  ASSERT_TRUE(r8.Contains(w16));
  const TileId grandchild = child.Child(Vertex::Vertex32Quadrant(w16));
  const Vertex32Range r16 = Vertex32Range::ChildCoverage(w16, WexVertexEncoding_U16);
  const Vertex32 v32{r16.TopLeft.X + 77, r16.TopLeft.Y + 99};
  auto key = [](const TileId& t) { return WEX_TILE_KEY{t.Level(), t.Y(), t.X(false)}; };
  std::map<WEX_TILE_KEY, WEX_TILE> tiles = {{key(parent), s_OnePoint(0, 100, 100)},
                                            {key(child), s_OnePoint(1, v16.X, v16.Y)},
                                            {key(grandchild), s_OnePoint(2, v32.X, v32.Y)}};
  // The expected positions: from the grandchild, and from the parent alone.
  double rx = 0, ry = 0, lat = 0, lon = 0, coarseLat = 0, coarseLon = 0;
  grandchild.ToRootTile(v32, &rx, &ry, 256);
  TileId::Root().GetLocation(rx, ry, &lat, &lon, 256);
  parent.ToRootTile(w8, &rx, &ry, 256);
  TileId::Root().GetLocation(rx, ry, &coarseLat, &coarseLon, 256);
  ASSERT_GT(std::fabs(lon - coarseLon), 1e-6);
  struct CASE {
    const char* name;
    bool withChildren;
    const char* header;
    double lat, lon;
  } cases[] = {{"refine", true, "", lat, lon},
               {"refine512", true, "header tilesize=512\n", lat, lon},
               {"coarse", false, "", coarseLat, coarseLon}};
  for (const CASE& k : cases) {
    std::map<WEX_TILE_KEY, WEX_TILE> files = tiles;
    if (!k.withChildren) {
      files.erase(key(child));
      files.erase(key(grandchild));
    }
    handle = WexFile_Open(s_HandFile(k.name, files, k.header).c_str());
    ASSERT_NE(handle, nullptr);
    inst.wexFile = handle;
    inst.nPixelsPerMMM = 1;
    while (WebMercator::Level(inst.nPixelsPerMMM) < 6) inst.nPixelsPerMMM++;
    WexFile_ChartInfo(&inst, coarseLat, coarseLon, 25);
    ASSERT_EQ(inst.nQueryItemCount, 1u) << k.name;
    EXPECT_DOUBLE_EQ(inst.queryItems[0].latitude, k.lat) << k.name;
    EXPECT_DOUBLE_EQ(inst.queryItems[0].longitude, k.lon) << k.name;
    WexFile_FreeChartInfo(&inst);
    WexFile_Close(handle);
    handle = nullptr;
  }
}

TEST_F(WexQuery, ZeroScaleDebugItemAndFreeing) {
  Open("zero", "levels 0 16\npoint 0 10,10\n");
  for (int scale : {0, -5}) {
    inst.nPixelsPerMMM = scale;
    const U_CHART_GENERIC_ChartInstance_RBTestChartData before = inst;
    WexFile_ChartInfo(&inst, 10, 10, 25);
    EXPECT_EQ(std::memcmp(&before, &inst, sizeof inst), 0);
  }
  // Freeing nothing changes nothing.
  const U_CHART_GENERIC_ChartInstance_RBTestChartData before = inst;
  WexFile_FreeChartInfo(&inst);
  EXPECT_EQ(std::memcmp(&before, &inst, sizeof inst), 0);
  // Debug level 1 and nothing found: one "Debug Info" item naming the tile.
  inst.nPixelsPerMMM = 100000;
  WexFile_pReader(handle)->debugLevel = 1;
  testing::internal::CaptureStdout();
  WexFile_ChartInfo(&inst, -10, -10, 25);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WexFile_ChartInfo FINISH inst->nQueryItemCount = 1"), std::string::npos) << out;
  ASSERT_EQ(inst.nQueryItemCount, 1u);
  EXPECT_STREQ(inst.queryItems[0].resultType, "Debug Info");
  ASSERT_EQ(inst.queryItems[0].nAttributeCount, 1u);
  EXPECT_STREQ(inst.queryItems[0].attributes[0].title, "Tile");
  const std::string tile = inst.queryItems[0].attributes[0].description;
  EXPECT_EQ(tile.substr(tile.size() - 24), "; Vector data NOT FOUND.") << tile;
  EXPECT_EQ(inst.queryItems[0].latitude, -10);
}

}  // namespace
