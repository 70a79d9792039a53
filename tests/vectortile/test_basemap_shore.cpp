// Shorelines into the base map: the polygon text read, rings cut at the date line and closed
// around a pole, Douglas-Peucker per level without self-crossing, and basemapgen end to end
// (its statements written into a file by wexgen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/nv/nv_math.h"
#include "support/basemap_shore.h"
#include "support/wex_tiles.h"
#include "support/unit_run.h"
#include "vectortile/wex_presentation.h"

namespace {

std::vector<SHORE_POLYGON> Read(const std::string& text, std::string* pError = nullptr) {
  std::istringstream in(text);
  std::vector<SHORE_POLYGON> out;
  std::string error;
  const bool ok = BASEMAP_bReadShore(in, "shore.txt", &out, &error);
  if (pError != nullptr) *pError = ok ? "" : error;
  return out;
}

// Twice the signed area of a ring in degrees (longitudes as given).
double TwiceArea(const std::vector<SHORE_POINT>& r) {
  double a = 0;
  for (size_t i = 0; i < r.size(); i++) {
    const SHORE_POINT& p = r[i];
    const SHORE_POINT& q = r[(i + 1) % r.size()];
    a += p.lon * q.lat - q.lon * p.lat;
  }
  return a;
}

// World units of the simplification (Web Mercator, the square's side 1).
void World(const SHORE_POINT& p, double* x, double* y) {
  const double lat = p.lat * M_PI / 180;
  *x = (p.lon + 180) / 360;
  *y = 0.5 - std::log(std::tan(M_PI / 4 + lat / 2)) / (2 * M_PI);
}

double SegmentDistance(const SHORE_POINT& p, const SHORE_POINT& a, const SHORE_POINT& b) {
  double px, py, ax, ay, bx, by;
  World(p, &px, &py);
  World(a, &ax, &ay);
  World(b, &bx, &by);
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

TEST(BasemapShore, PolygonsOfEveryLevelAreRead) {
  std::string error;
  const auto pieces = Read(
      "# a comment, then a blank line\n\n"
      "> Shore Bin # 0, Level 1\n-81 25\n-80\t25\n-80,26\n-81 26\n-81 25\n"
      ">level 2\n-80.8 25.2\n-80.5 25.2\n-80.5 25.5\n-80.8 25.2\n"
      "> LEVEL=3\n-80.7 25.3\n-80.6 25.3\n-80.6 25.4\n-80.7 25.3\n"
      "> Level: 4\n-80.65 25.33\n-80.62 25.33\n-80.62 25.36\n-80.65 25.33\n"
      "> Level 1\n10 10\n11 11\n10 10\n",  // two positions: no polygon
      &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0].points.size(), 5u);  // as given
  size_t open = 9;
  const auto p = BASEMAP_JoinPieces(pieces, &open);
  EXPECT_EQ(open, 0u);
  ASSERT_EQ(p.size(), 4u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(p[static_cast<size_t>(i)].level, i + 1);
  ASSERT_EQ(p[0].points.size(), 4u);  // the closing repeat dropped
  EXPECT_DOUBLE_EQ(p[0].points[1].lon, -80);
  EXPECT_DOUBLE_EQ(p[0].points[2].lat, 26);
  // An empty region: no polygons, no error.
  EXPECT_TRUE(Read("", &error).empty());
  EXPECT_EQ(error, "");
  EXPECT_TRUE(Read("> Level 1\n", &error).empty());
  EXPECT_EQ(error, "");
}

TEST(BasemapShore, PiecesCutAtBinEdgesAreJoinedIntoPolygons) {
  // An island cut by a bin edge at 10 E into three pieces given out of order; an island cut at
  // the 180th meridian (its pieces meeting at 180 and -180); a lake piece that would continue
  // a land piece (another level: not joined); a piece that never closes.
  const auto pieces = Read(
      "> Shore Bin # 1, Level 1\n10 1\n11 1\n11 2\n10 2\n"
      "> Shore Bin # 0, Level 1\n10 2\n9.5 2\n"
      "> Shore Bin # 0, Level 1\n9.5 2\n9 1.5\n10 1\n"
      "> Shore Bin # 7, Level 1\n180 -16\n179 -16\n179 -17\n180 -17\n"
      "> Shore Bin # 8, Level 1\n-180 -17\n-179 -17\n-179 -16\n-180 -16\n"
      "> Shore Bin # 9, Level 2\n11 1\n12 5\n"
      "> Shore Bin # 9, Level 1\n30 30\n31 31\n32 30\n");
  size_t open = 0;
  const auto p = BASEMAP_JoinPieces(pieces, &open);
  EXPECT_EQ(open, 2u);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].level, 1);
  EXPECT_EQ(p[0].points.size(), 6u);
  EXPECT_NEAR(std::fabs(TwiceArea(p[0].points)), 2 * (1.0 + 0.625), 1e-9);  // 1 east of 10 E, 0.625 west of it
  ASSERT_EQ(p[1].points.size(), 6u);
  // The date-line island comes back whole from the split as two halves of one degree each.
  double area = 0;
  for (const auto& half : BASEMAP_SplitAtDateLine(p[1].points)) area += std::fabs(TwiceArea(half));
  EXPECT_NEAR(area, 4.0, 1e-9);
}

TEST(BasemapShore, PiecesCutAtTheRegionsEdgeAreClosedAlongIt) {
  // The region 0/10/0/10; land on the left of every shoreline. Expected: the polygons' areas
  // (degrees squared, sorted) and the chains left out.
  const SHORE_BOX box{0, 10, 0, 10};
  const struct {
    const char* text;
    std::vector<double> areas;
    size_t open;
  } cases[] = {
      // Land north of an eastward shore, south of a westward one (corners passed either way).
      {"> Level 1\n0 5\n10 5\n", {50}, 0},
      {"> Level 1\n10 5\n0 5\n", {50}, 0},
      // A peninsula from the south edge: its ring passes no corner.
      {"> Level 1\n6 0\n5 6\n4 0\n", {6}, 0},
      // Two strips of land, west and east, and a lake inside the region left as it is.
      {"> Level 1\n3 0\n3 10\n> Level 1\n7 10\n7 0\n> Level 2\n4 4\n4 5\n5 5\n4 4\n", {0.5, 30, 30}, 0},
      // A lake (water on the right) cut by the region: north of a westward shore.
      {"> Level 2\n10 5\n0 5\n", {50}, 0},
      // A bay of the sea entering from the north edge and its two shores: the land around it.
      {"> Level 1\n6 10\n6 3\n4 3\n4 10\n", {86}, 0},
      // Shores that contradict each other (both with land on the west): the first closes
      // along the edge, the second meets the first's end on its way and is left out.
      {"> Level 1\n3 0\n3 10\n> Level 1\n7 0\n7 10\n", {30}, 1},
      // A shore ending inside the region and a single position: left out.
      {"> Level 1\n0 5\n5 5\n> Level 1\n10 2\n", {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    size_t open = 99;
    const auto p = BASEMAP_JoinPieces(Read(c.text), &open, &box);
    std::vector<double> areas;
    for (const SHORE_POLYGON& polygon : p) areas.push_back(std::fabs(TwiceArea(polygon.points)) / 2);
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), c.areas.size());
    for (size_t i = 0; i < areas.size(); i++) EXPECT_NEAR(areas[i], c.areas[i], 1e-9);
    EXPECT_EQ(open, c.open);
    for (const SHORE_POLYGON& polygon : p) EXPECT_FALSE(BASEMAP_bSelfCrossing(polygon.points));
  }
  // Without the region the same chains stay open.
  size_t open = 0;
  EXPECT_TRUE(BASEMAP_JoinPieces(Read("> Level 1\n0 5\n10 5\n"), &open).empty());
  EXPECT_EQ(open, 1u);
}

TEST(BasemapShore, MalformedLinesAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"-81 25\n", "shore.txt:1: a position before any polygon header"},
      {"> Shore Bin # 0\n", "shore.txt:1: a polygon header without its level"},
      {"> Level 5\n", "shore.txt:1: a polygon level not 1 to 4"},
      {"> Level 0\n", "shore.txt:1: a polygon level not 1 to 4"},
      {"> Level 1\n1\n", "shore.txt:2: expected LON LAT"},
      {"> Level 1\n1 2 3\n", "shore.txt:2: expected LON LAT"},
      {"> Level 1\n1 north\n", "shore.txt:2: expected LON LAT"},
      {"> Level 1\n1 nan\n", "shore.txt:2: expected LON LAT"},
      {"> Level 1\n0 0\n180.5 10\n", "shore.txt:3: longitude outside -180 .. 180"},
      {"> Level 1\n-180.01 10\n", "shore.txt:2: longitude outside -180 .. 180"},
      {"> Level 1\n10 -90.5\n", "shore.txt:2: latitude outside -90 .. 90"},
  };
  for (const auto& c : cases) {
    std::string error;
    Read(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(BasemapShore, ARingAcrossTheDateLineIsCutThere) {
  // An island from 179 E to 179 W: two pieces, meeting at 180, of the whole's area.
  const std::vector<SHORE_POINT> ring = {{179, -17}, {-179, -17}, {-179, -16}, {179, -16}};
  const auto pieces = BASEMAP_SplitAtDateLine(ring);
  ASSERT_EQ(pieces.size(), 2u);
  double area = 0;
  for (const auto& piece : pieces) {
    double lo = 999, hi = -999;
    for (const SHORE_POINT& p : piece) {
      lo = std::min(lo, p.lon);
      hi = std::max(hi, p.lon);
    }
    EXPECT_TRUE((lo == 179 && hi == 180) || (lo == -180 && hi == -179)) << lo << " " << hi;
    area += std::fabs(TwiceArea(piece));
  }
  EXPECT_NEAR(area, 4.0, 1e-9);  // 2 x 1 degrees, twice
  // A ring that does not cross comes back alone and unchanged.
  const std::vector<SHORE_POINT> plain = {{-81, 25}, {-80, 25}, {-80, 26}};
  const auto alone = BASEMAP_SplitAtDateLine(plain);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].size(), 3u);
  // Around the south pole: the ring is closed along the map's southern edge; every piece lies
  // within the map, and the pieces cover all longitudes.
  std::vector<SHORE_POINT> pole;
  for (int lon = -170; lon <= 180; lon += 30) pole.push_back({static_cast<double>(lon), -70.0 - (lon % 60 == 0 ? 2 : 0)});
  const auto around = BASEMAP_SplitAtDateLine(pole);
  ASSERT_FALSE(around.empty());
  double lo = 999, hi = -999, south = 0;
  for (const auto& piece : around) {
    for (const SHORE_POINT& p : piece) {
      lo = std::min(lo, p.lon);
      hi = std::max(hi, p.lon);
      south = std::min(south, p.lat);
      EXPECT_LE(std::fabs(p.lon), 180.0);
    }
  }
  EXPECT_EQ(lo, -180);
  EXPECT_EQ(hi, 180);
  EXPECT_NEAR(south, -85.0511, 1e-9);
}

TEST(BasemapShore, SimplifiedRingsStayWithinHalfAPixelAndNeverCrossThemselves) {
  // A wobbly island of 2,000 positions about 0.2 degrees across (its radius wobbling by 4%).
  std::mt19937 random(7);
  std::uniform_real_distribution<double> wobble(-0.004, 0.004);
  std::vector<SHORE_POINT> ring;
  for (int i = 0; i < 2000; i++) {
    const double a = 2 * M_PI * i / 2000, r = 0.1 + wobble(random);  // wobbling along its radius
    ring.push_back({-80.2 + r * std::cos(a), 25.7 + r * std::sin(a)});
  }
  ASSERT_FALSE(BASEMAP_bSelfCrossing(ring));
  ASSERT_FALSE(BASEMAP_bSelfCrossing({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  ASSERT_TRUE(BASEMAP_bSelfCrossing({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));  // a bow tie
  size_t before = ring.size() + 1;
  for (int level : {4, 8, 12, 16}) {
    SCOPED_TRACE(level);
    const double tolerance = BASEMAP_dHalfPixel(level);
    const auto kept = BASEMAP_Simplify(ring, tolerance);
    if (level == 4) {
      EXPECT_TRUE(kept.empty() || kept.size() <= 8u) << kept.size();  // a pixel or two at level 4
      continue;
    }
    ASSERT_GE(kept.size(), 3u);
    EXPECT_LT(kept.size(), ring.size());
    EXPECT_GE(kept.size(), before == ring.size() + 1 ? 3u : before);  // finer levels keep more
    before = kept.size();
    EXPECT_FALSE(BASEMAP_bSelfCrossing(kept));
    // Every position of the original lies within the tolerance of the kept edge spanning it.
    size_t k = 0;
    for (size_t i = 0; i < ring.size(); i++) {
      const SHORE_POINT& a = kept[k % kept.size()];
      const SHORE_POINT& b = kept[(k + 1) % kept.size()];
      if (i > 0 && ring[i].lon == b.lon && ring[i].lat == b.lat) {
        k++;
        continue;
      }
      EXPECT_LE(SegmentDistance(ring[i], a, b), tolerance * (1 + 1e-9)) << i;
    }
    EXPECT_EQ(k, kept.size() - 1);
  }
  // A comb whose teeth a coarse tolerance would cut across the gaps between them: the result
  // may drop the teeth but never crosses itself.
  std::vector<SHORE_POINT> comb = {{0, 0}, {1, 0}};
  for (int t = 10; t >= 1; t--) {
    comb.push_back({t * 0.1, 0.5});
    comb.push_back({t * 0.1 - 0.05, 0.5});
    comb.push_back({t * 0.1 - 0.05, 0.01});
    comb.push_back({t * 0.1 - 0.06, 0.01});
  }
  ASSERT_FALSE(BASEMAP_bSelfCrossing(comb));
  for (int level : {6, 8, 10}) EXPECT_FALSE(BASEMAP_bSelfCrossing(BASEMAP_Simplify(comb, BASEMAP_dHalfPixel(level)))) << level;
}

struct RUN {
  int status;
  std::string out;
};

RUN Shell(const std::string& line) {
  RUN r{-1, {}};
  FILE* p = popen(line.c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

TEST(BasemapShore, BasemapgenWritesAreasThatWexgenTakes) {
  const char* basemapgen = std::getenv("TOLVIN_BASEMAPGEN");
  const char* wexgen = std::getenv("TOLVIN_WEXGEN");
  ASSERT_NE(basemapgen, nullptr);
  ASSERT_NE(wexgen, nullptr);
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "basemapgen";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "head.txt") << "theme Day\ncolour 0 0xA8D8F0\ncolour 1 0xF0E0B0\nendtheme\n"
                                     "areadef 0 colour=0\nareadef 1 colour=1\n"
                                     "featuredef land type=general area=1\nfeaturedef water type=general area=0\n"
                                     "feature land\nfeature water\nlevels 0 6\n";
  std::ofstream(dir / "shore.txt") << "> Shore Bin # 0, Level 1\n-81 25\n-80 25\n-80 26\n-81 26\n-81 25\n"
                                      "> Shore Bin # 1, Level 2\n-80.8 25.2\n-80.5 25.2\n-80.5 25.5\n-80.8 25.2\n";
  const std::string desc = (dir / "map.txt").string();
  const RUN gen = Shell(std::string(basemapgen) + " --head " + (dir / "head.txt").string() + " --bands 0-3,4-8 --land 0 --water 1 " +
                      (dir / "shore.txt").string() + " >" + desc);
  ASSERT_EQ(gen.status, 0);
  std::ifstream in(desc);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("feature water\nlevels 0 6\narea 0 tiles=0-3 25.000000000,-81.000000000 "), std::string::npos) << text;
  EXPECT_NE(text.find("\narea 1 tiles=0-3 25.200000000,-80.800000000 "), std::string::npos) << text;
  EXPECT_NE(text.find("\narea 0 tiles=4-8 "), std::string::npos) << text;
  EXPECT_EQ(Shell(std::string(wexgen) + " " + desc + " " + (dir / "map.wex").string() + " 2>&1").status, 0);
  // A region (--box): its sea first, over the whole box, then the land closed along its edge.
  const RUN boxed = Shell("printf '> Level 1\\n-81 25.5\\n-80 25.5\\n' | " + std::string(basemapgen) +
                          " --box -81/-80/25/26 --bands 8-12 --land 0 --water 1");
  EXPECT_EQ(boxed.status, 0);
  EXPECT_EQ(boxed.out,
            "area 1 tiles=8-12 25.000000000,-81.000000000 25.000000000,-80.000000000 26.000000000,-80.000000000 26.000000000,-81.000000000\n"
            "area 0 tiles=8-12 25.500000000,-81.000000000 25.500000000,-80.000000000 26.000000000,-80.000000000 26.000000000,-81.000000000\n");
  // Inland (lakes, no coast of land): the ground is land, the lake over it.
  const RUN inland = Shell("printf '> Level 2\\n-80.5 25.2\\n-80.4 25.2\\n-80.4 25.3\\n-80.5 25.2\\n' | " + std::string(basemapgen) +
                           " --box -81/-80/25/26 --bands 8-12 --land 0 --water 1");
  EXPECT_EQ(inland.status, 0);
  EXPECT_EQ(inland.out.rfind("area 0 tiles=8-12 25.000000000,-81.000000000 ", 0), 0u) << inland.out;
  EXPECT_NE(inland.out.find("\narea 1 tiles=8-12 25.200000000,-80.500000000 "), std::string::npos) << inland.out;
  EXPECT_EQ(Shell(std::string(basemapgen) + " --box -80/-81/25/26 </dev/null 2>/dev/null").status, 2);
  // Refusals: the line, exit 1; bad arguments exit 2.
  const RUN bad = Shell("printf '> Level 1\\n-81 25\\n200 25\\n' | " + std::string(basemapgen) + " 2>&1");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "basemapgen: 3: longitude outside -180 .. 180\n");
  EXPECT_EQ(Shell(std::string(basemapgen) + " --bands 5-2 2>/dev/null").status, 2);
}

// A region ending at the edges of a tile of level 8 (x 70, y 109), given in degrees a hair
// inside them as basemapgen writes it: wexgen stores its runs along the tile's edges as edge
// chains (flags 1: filled, never outlined), so no false shore is drawn along the region's
// edge, and the neighbouring tiles get nothing of it (they stay absent, the coarser tile shows).
TEST(BasemapShore, ARegionEndingAtATilesEdgeIsNotOutlinedThere) {
  const char* wexgen = std::getenv("TOLVIN_WEXGEN");
  const char* wexdump = std::getenv("TOLVIN_WEXDUMP");
  ASSERT_NE(wexgen, nullptr);
  ASSERT_NE(wexdump, nullptr);
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "regionedge";
  std::filesystem::create_directories(dir);
  // The tile's edges: 81.5625 W, 80.15625 W, 24.5271348226 N, 25.7998911821 N. The sea over
  // the whole tile, the land over its western half (its eastern side inside the tile).
  std::ofstream(dir / "map.txt") << "theme Day\ncolour 0 0xA8D8F0\ncolour 1 0xF0E0B0\nendtheme\n"
                                    "areadef 0 colour=0\nareadef 1 colour=1\nlinedef 0 colour=1 thick=1\n"
                                    "featuredef water type=general area=0\nfeaturedef land type=general area=1 line=0\n"
                                    "feature water\nfeature land\nlevels 8 8\n"
                                    "area 0 24.527134823,-81.5625 24.527134823,-80.15625 25.799891182,-80.15625 25.799891182,-81.5625\n"
                                    "area 1 24.527134823,-81.5625 24.527134823,-80.859375 25.799891182,-80.859375 25.799891182,-81.5625\n";
  const std::string wex = (dir / "map.wex").string();
  ASSERT_EQ(Shell(std::string(wexgen) + " " + (dir / "map.txt").string() + " " + wex + " 2>&1").status, 0);
  // The tile, then its four neighbours, in one run.
  const char* const neighbours[] = {"71,109,8", "69,109,8", "70,108,8", "70,110,8"};
  std::string tiles = " --tile 70,109,8";
  for (const char* neighbour : neighbours) tiles += std::string(" --tile ") + neighbour;
  const RUN all = Shell(std::string(wexdump) + tiles + " " + wex + " 2>&1");
  ASSERT_EQ(all.status, 0) << all.out;
  const std::vector<std::string> parts = TEST_WexTileParts(all.out);
  ASSERT_EQ(parts.size(), 2 + std::size(neighbours)) << all.out;
  const RUN tile{all.status, parts[0] + parts[1]};
  // The sea: one chain, all edge; the land: its three sides on the edge one chain (flags 1,
  // four vertices with the corners), its eastern side the outlined one (flags 0).
  EXPECT_NE(tile.out.find("objects 2 rings 2 chains "), std::string::npos) << tile.out;
  EXPECT_NE(tile.out.find("chain 0 count 5 flags 1 vertex 0\n"), std::string::npos) << tile.out;
  std::istringstream lines(tile.out);
  std::string line;
  int edge = 0, outlined = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("chain ", 0) != 0) continue;
    edge += line.find(" flags 1 ") != std::string::npos ? 1 : 0;
    outlined += line.find(" flags 0 ") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(outlined, 1) << tile.out;
  EXPECT_GE(edge, 2) << tile.out;
  for (size_t i = 0; i < std::size(neighbours); i++) {
    EXPECT_NE(parts[2 + i].find("vtile none"), std::string::npos) << neighbours[i];
  }
}

// The tiling: a polygon spanning the four tiles of level 1 (across 0 E and the equator),
// written by wexgen with 16-bit vertices, comes back from each tile (wexdump --tile) as one
// closed ring; the rings' areas in world units add up to the polygon's within 0.1 %.
TEST(BasemapShore, APolygonOverFourTilesBecomesFourRingsCoveringIt) {
  const char* wexgen = std::getenv("TOLVIN_WEXGEN");
  const char* wexdump = std::getenv("TOLVIN_WEXDUMP");
  ASSERT_NE(wexgen, nullptr);
  ASSERT_NE(wexdump, nullptr);
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "tiling";
  std::filesystem::create_directories(dir);
  const std::vector<SHORE_POINT> polygon = {{-10, -8}, {12, -9}, {15, 5}, {0, 14}, {-12, 6}};
  std::string area = "area 0";
  for (const SHORE_POINT& p : polygon) area += " " + std::to_string(p.lat) + "," + std::to_string(p.lon);
  std::ofstream(dir / "map.txt") << "theme Day\ncolour 0 0xF0E0B0\nendtheme\nareadef 0 colour=0\n"
                                    "featuredef land type=general area=0\nfeature land\nlevels 0 1\nencoding 0-1 u16\n"
                                 << area << "\n";
  const std::string wex = (dir / "map.wex").string();
  ASSERT_EQ(Shell(std::string(wexgen) + " " + (dir / "map.txt").string() + " " + wex + " 2>&1").status, 0);
  double whole = 0;
  for (size_t i = 0; i < polygon.size(); i++) {
    double ax, ay, bx, by;
    World(polygon[i], &ax, &ay);
    World(polygon[(i + 1) % polygon.size()], &bx, &by);
    whole += ax * by - bx * ay;
  }
  whole = std::fabs(whole) / 2;
  double sum = 0;
  // The four tiles in one run, (0, 0), (1, 0), (0, 1), (1, 1).
  const RUN all = Shell(std::string(wexdump) + " --tile 0,0,1 --tile 1,0,1 --tile 0,1,1 --tile 1,1,1 " + wex + " 2>/dev/null");
  ASSERT_EQ(all.status, 0);
  const std::vector<std::string> parts = TEST_WexTileParts(all.out);
  ASSERT_EQ(parts.size(), 5u) << all.out;
  for (int ty = 0; ty < 2; ty++) {
    for (int tx = 0; tx < 2; tx++) {
      SCOPED_TRACE(std::to_string(tx) + "," + std::to_string(ty));
      const RUN r{all.status, parts[static_cast<size_t>(1 + 2 * ty + tx)]};
      // "ring I count C chain K", "chain I count N flags F vertex V", "vertex I X Y wide ...".
      std::istringstream in(r.out);
      std::string line;
      std::vector<std::pair<int, int>> rings, chains;
      std::vector<std::pair<double, double>> vertices;
      while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind, w;
        int i = 0, a = 0, b = 0;
        if (!(l >> kind >> i)) continue;
        if (kind == "ring" && (l >> w >> a >> w >> b)) rings.push_back({a, b});
        if (kind == "chain" && (l >> w >> a >> w >> w >> w >> b)) chains.push_back({a, b});
        if (kind == "vertex" && (l >> a >> b)) vertices.push_back({(tx + a / 65535.0) / 2, (ty + b / 65535.0) / 2});
      }
      ASSERT_EQ(rings.size(), 1u) << r.out;
      std::vector<std::pair<double, double>> ring;
      for (int c = rings[0].second; c < rings[0].second + rings[0].first; c++) {
        ASSERT_LT(static_cast<size_t>(c), chains.size());
        for (int v = chains[static_cast<size_t>(c)].second; v < chains[static_cast<size_t>(c)].second + chains[static_cast<size_t>(c)].first; v++) {
          ASSERT_LT(static_cast<size_t>(v), vertices.size());
          ring.push_back(vertices[static_cast<size_t>(v)]);
        }
      }
      ASSERT_GE(ring.size(), 4u);
      EXPECT_EQ(ring.front(), ring.back());  // closed: the cut ring's last vertex repeats its first
      double twice = 0;
      for (size_t i = 0; i + 1 < ring.size(); i++) twice += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
      sum += std::fabs(twice) / 2;
    }
  }
  EXPECT_NEAR(sum, whole, whole * 0.001);
}

// Even-odd: inside an odd number of the rings (longitude and latitude taken as plane
// coordinates, as the rings' edges are short).
bool Inside(const std::vector<std::vector<SHORE_POINT>>& rings, double lon, double lat) {
  bool in = false;
  for (const auto& r : rings) {
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      if ((r[i].lat > lat) != (r[j].lat > lat) &&
          lon < (r[j].lon - r[i].lon) * (lat - r[i].lat) / (r[j].lat - r[i].lat) + r[i].lon) {
        in = !in;
      }
    }
  }
  return in;
}

// The agreement of the drawn base map with the shorelines it is made of: an island with a lake
// (levels 1 and 2, 600 and 300 positions on circles whose radius wobbles by 3 %) through
// basemapgen, wexgen and the rendering pass (wexdump --render, 256 x 192, about 60 m a pixel),
// against the test's own raster of the same rings (each pixel turned into a position by the
// chart engine's Mercator, pixel (W / 2, H / 2) the view's centre, then even-odd): at least 98 %
// of the pixels of the same class (land or water) in two panes, one on the island's coast and
// one on the lake. The lake is written clockwise, as an extraction writes lakes, and centred on
// a corner of tiles of every level from 8: no pixel three pixels or more inside the water is
// drawn as land (the seams of tiles once left a row of land across a lake).
TEST(BasemapShore, TheDrawnPaneAgreesWithTheShorelines) {
  const char* basemapgen = std::getenv("TOLVIN_BASEMAPGEN");
  const char* wexgen = std::getenv("TOLVIN_WEXGEN");
  const char* wexdump = std::getenv("TOLVIN_WEXDUMP");
  ASSERT_NE(basemapgen, nullptr);
  ASSERT_NE(wexgen, nullptr);
  ASSERT_NE(wexdump, nullptr);
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "agreement";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "head.txt") << "theme Day\ncolour 0 0xA8D8F0\ncolour 1 0xF0E0B0\nendtheme\n"
                                     "areadef 0 colour=0\nareadef 1 colour=1\noptions background=0 radius=3 sounding=0\n"
                                     "featuredef land type=general area=1\nfeaturedef water type=general area=0\n"
                                     "feature land\nfeature water\nlevels 0 14\n";
  std::mt19937 random(11);
  std::uniform_real_distribution<double> wobble(-0.03, 0.03);
  constexpr double kLon = -80.15625, kLat = 25.7998912;  // the corner of tiles (71, 109, 8) and (70, 108, 8)
  std::vector<std::vector<SHORE_POINT>> rings(2);
  std::ostringstream shore;
  const struct {
    int level, n;
    double radius;
  } shapes[] = {{1, 600, 0.06}, {2, 300, 0.02}};
  for (size_t k = 0; k < 2; k++) {
    shore << "> Shore Bin # " << k << ", Level " << shapes[k].level << "\n";
    for (int i = 0; i < shapes[k].n; i++) {
      const double a = (shapes[k].level == 2 ? -2 : 2) * M_PI * i / shapes[k].n, r = shapes[k].radius * (1 + wobble(random));
      const SHORE_POINT p{kLon + r * std::cos(a) / 0.9, kLat + r * std::sin(a)};
      rings[k].push_back(p);
      char line[64];
      std::snprintf(line, sizeof line, "%.7f %.7f\n", p.lon, p.lat);
      shore << line;
    }
    char closing[64];  // the first position again, as an extraction closes a polygon
    std::snprintf(closing, sizeof closing, "%.7f %.7f\n", rings[k][0].lon, rings[k][0].lat);
    shore << closing;
  }
  std::ofstream(dir / "shore.txt") << shore.str();
  const std::string desc = (dir / "map.txt").string(), wex = (dir / "map.wex").string();
  ASSERT_EQ(Shell(std::string(basemapgen) + " --head " + (dir / "head.txt").string() + " " + (dir / "shore.txt").string() +
                  " >" + desc)
                .status,
            0);
  ASSERT_EQ(Shell(std::string(wexgen) + " " + desc + " " + wex + " 2>&1").status, 0);
  constexpr int W = 256, H = 192, PPMMM = 17476;  // 60 m a pixel
  const COLOR land = Tarvel::WexColorToPixel(0xF0E0B0);
  for (const SHORE_POINT centre : {SHORE_POINT{kLon + 0.06 / 0.9, kLat}, SHORE_POINT{kLon, kLat}}) {
    SCOPED_TRACE(centre.lon);
    const std::string png = (dir / "pane.png").string();
    char at[64];
    std::snprintf(at, sizeof at, "%.7f,%.7f", centre.lat, centre.lon);
    const RUN r = Shell(std::string(wexdump) + " --render " + at + " " + std::to_string(PPMMM) + " " + std::to_string(W) + " " +
                        std::to_string(H) + " 0 --theme Day " + png + " " + wex + " 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    const TestPng p = TEST_ReadPng(png);
    ASSERT_EQ(p.width, static_cast<U32>(W));
    POSITION c{centre.lat, centre.lon};
    POINT m{};
    ASSERT_EQ(nv_DegrToMeter(&c, &m), 0x80000000u);
    int same = 0, landPixels = 0, landInWater = 0;
    std::vector<char> wanted(static_cast<size_t>(W * H));
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        const POINT q{static_cast<PIXEL>(m.x + std::lround((x - W / 2.0) * 1048576.0 / PPMMM)),
                      static_cast<PIXEL>(m.y + std::lround((y - H / 2.0) * 1048576.0 / PPMMM))};
        POSITION g{};
        ASSERT_EQ(nv_MeterToDegr(&q, &g), 0x80000000u);
        const bool want = Inside(rings, g.lon, g.lat);
        wanted[static_cast<size_t>(y * W + x)] = want ? 1 : 0;
        const bool drawn = p.at(static_cast<U32>(x), static_cast<U32>(y)) == land;
        same += want == drawn ? 1 : 0;
        landPixels += drawn ? 1 : 0;
      }
    }
    for (int y = 3; y < H - 3; y++) {
      for (int x = 3; x < W - 3; x++) {
        bool deep = true;
        for (int dy = -3; dy <= 3 && deep; dy++) {
          for (int dx = -3; dx <= 3 && deep; dx++) deep = wanted[static_cast<size_t>((y + dy) * W + x + dx)] == 0;
        }
        landInWater += deep && p.at(static_cast<U32>(x), static_cast<U32>(y)) == land ? 1 : 0;
      }
    }
    EXPECT_EQ(landInWater, 0);
    EXPECT_GE(same, W * H * 98 / 100) << same << " of " << W * H;
    EXPECT_GT(landPixels, W * H / 10);      // both classes in the pane
    EXPECT_LT(landPixels, W * H * 9 / 10);
  }
}

// A concave ring whose parts leave a tile's edge and come back: a U of land lying across
// 78.75 W (an edge of the tiles of level 5 and finer), its bar on one side of the edge, its arms
// across it, the sea between the arms. The tile holding the arms but not the bar keeps them as
// two rings (never one joined by a run out and back along its edge, which the fill, taking the
// pixels of both its edges, paints as a column of land), and a pane on the sea between the arms
// draws no land; a pane on an arm draws land on both sides of the edge. Either sense of the
// ring, the bar west or east of the edge.
TEST(BasemapShore, TheArmsOfALandCutAtATilesEdgeStaySeparateRings) {
  const char* wexgen = std::getenv("TOLVIN_WEXGEN");
  const char* wexdump = std::getenv("TOLVIN_WEXDUMP");
  ASSERT_NE(wexgen, nullptr);
  ASSERT_NE(wexdump, nullptr);
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "arms";
  std::filesystem::create_directories(dir);
  constexpr double kEdge = -78.75;
  const struct {
    double side;      // -1: the bar west of the edge, the arms reaching east; 1: the other way
    bool clockwise;
    const char* armTile;  // the tile of level 5 holding the arms only
  } cases[] = {{-1, false, "9,15,5"}, {-1, true, "9,15,5"}, {1, false, "8,15,5"}, {1, true, "8,15,5"}};
  const COLOR land = Tarvel::WexColorToPixel(0xF0E0B0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.armTile) + (c.clockwise ? " clockwise" : " counter-clockwise"));
    // The U: the bar 1 to 2 degrees beyond the edge, the arms (2 - 3 N, 5 - 6 N) 1.75 degrees
    // across it.
    const double bar = kEdge + c.side * 2, barEnd = kEdge + c.side, tip = kEdge - c.side * 1.75;
    std::vector<SHORE_POINT> u = {{bar, 2}, {tip, 2}, {tip, 3}, {barEnd, 3}, {barEnd, 5}, {tip, 5}, {tip, 6}, {bar, 6}};
    if (c.clockwise) std::reverse(u.begin(), u.end());
    std::string area = "area 0";
    for (const SHORE_POINT& p : u) area += " " + std::to_string(p.lat) + "," + std::to_string(p.lon);
    std::ofstream(dir / "map.txt") << "theme Day\ncolour 0 0xF0E0B0\nendtheme\nareadef 0 colour=0\n"
                                      "featuredef land type=general area=0\nfeature land\nlevels 0 6\n"
                                   << area << "\n";
    const std::string wex = (dir / "map.wex").string();
    ASSERT_EQ(Shell(std::string(wexgen) + " " + (dir / "map.txt").string() + " " + wex + " 2>&1").status, 0);
    const RUN tile = Shell(std::string(wexdump) + " --tile " + c.armTile + " " + wex + " 2>/dev/null");
    ASSERT_EQ(tile.status, 0) << tile.out;
    EXPECT_NE(tile.out.find("\nobject 0 fid 0 "), std::string::npos) << tile.out;
    EXPECT_NE(tile.out.find("\nring 1 "), std::string::npos) << tile.out;
    EXPECT_EQ(tile.out.find("\nring 2 "), std::string::npos) << tile.out;
    // 64 x 64 pixels of 2 km, on the edge: between the arms (4 N), on the northern arm (5.5 N).
    for (const double lat : {4.0, 5.5}) {
      SCOPED_TRACE(lat);
      const std::string png = (dir / "pane.png").string();
      char at[64];
      std::snprintf(at, sizeof at, "%.6f,%.6f", lat, kEdge);
      const RUN r = Shell(std::string(wexdump) + " --render " + at + " 524 64 64 0 --theme Day " + png + " " + wex + " 2>/dev/null");
      ASSERT_EQ(r.status, 0) << r.out;
      const TestPng p = TEST_ReadPng(png);
      ASSERT_EQ(p.width, 64u);
      int landPixels = 0, westOfEdge = 0, eastOfEdge = 0;
      for (U32 y = 0; y < 64; y++) {
        for (U32 x = 0; x < 64; x++) {
          if (p.at(x, y) != land) continue;
          landPixels++;
          westOfEdge += x < 28 ? 1 : 0;
          eastOfEdge += x > 36 ? 1 : 0;
        }
      }
      if (lat == 4.0) {
        EXPECT_EQ(landPixels, 0);
      } else {
        EXPECT_GT(westOfEdge, 64 * 10);
        EXPECT_GT(eastOfEdge, 64 * 10);
      }
    }
  }
}

}  // namespace
