// Fixed-point trigonometry, plane helpers, UTM against published values, and the scale and
// grid rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/image/cl_tiles.h"

namespace {

TEST(FixedPoint, SquareRootSineAndCosine) {
  EXPECT_EQ(FxSqrt(255), 240);
  EXPECT_EQ(FxSqrt(256), 256);
  EXPECT_EQ(FxSqrt(4294967295u), 1048560);
  EXPECT_EQ(FxSin(402), 256);
  EXPECT_EQ(FxCos(0), 256);
  EXPECT_EQ(FxCos(804), -256);
  EXPECT_EQ(FxSin(0), 0);
  const S32 head[10] = {0, 3, 6, 9, 12, 15, 18, 21, 25, 28};
  for (int i = 0; i < 10; i++) EXPECT_EQ(m_sinTable[i], head[i]) << i;
  EXPECT_EQ(m_sinTable[128], 256);
  EXPECT_EQ(ClFxAngle(90), 402);
  EXPECT_EQ(ClFxAngle(180), 804);
}

TEST(Plane, AzimuthsAndAngleDifferences) {
  EXPECT_NEAR(DeltaAZ(0.1, 6.2), 6.1 - 2 * M_PI, 1e-12);
  EXPECT_NEAR(DeltaAZ(6.2, 0.1), 2 * M_PI - 6.1, 1e-12);
  EXPECT_EQ(GetAZMInDegrees(0, 0, 0, -1), 270);
  EXPECT_EQ(GetAZMInDegrees(0, 0, 1, 1), 45);
  EXPECT_DOUBLE_EQ(BTWNTWOPI(-M_PI / 2), 1.5 * M_PI);
  EXPECT_EQ(ININT(-2.5), -3);
  EXPECT_EQ(ININT(2.5), 3);
  EXPECT_EQ(UTMLetterDesignator(84.5), 'Z');
  EXPECT_EQ(UTMLetterDesignator(-80), 'C');
  EXPECT_EQ(UTMLetterDesignator(0), 'N');
  EXPECT_EQ(UTMLetterDesignator(-0.1), 'M');
}

// Published values: a point on the equator 3 degrees from the central meridian lies at easting
// 833,978.556 m (WGS 84); the same point projected in the neighbouring zone at 166,021.444 m; on
// the central meridian at 500,000 m. The worked example of the U.S. Geological Survey's map
// projections manual (Clarke 1866, 40.5 N 73.5 W, central meridian 75 W): x = 127,106.5 m,
// y = 4,484,124.4 m.
TEST(Utm, ForwardAndInverseAgainstPublishedValues) {
  struct Case {
    int ellipsoid;
    double lat, lon;
    int zone;
    double northing, easting, tolerance;
  } cases[] = {{CL_WGS84, 0, -72, 18, 0, 833978.556, 0.005},
               {CL_WGS84, 0, -72, 19, 0, 166021.444, 0.005},
               {CL_WGS84, 0, -75, 18, 0, 500000, 0.0001},
               {5, 40.5, -73.5, 18, 4484124.4, 627106.5, 0.5}};
  for (const Case& c : cases) {
    double n = 0, e = 0;
    char text[8];
    EXPECT_EQ(LLtoUTM(c.ellipsoid, c.lat, c.lon, &n, &e, c.zone, text, 1), 0);
    EXPECT_NEAR(n, c.northing, c.tolerance) << c.lat << " " << c.lon;
    EXPECT_NEAR(e, c.easting, c.tolerance) << c.lat << " " << c.lon;
    double lat = 0, lon = 0;
    UTMtoLL(c.ellipsoid, c.northing, c.easting, c.zone, 1, &lat, &lon);
    const double degrees = c.tolerance / 100000 + 1e-8;  // the published rounding, in degrees
    EXPECT_NEAR(lat, c.lat, degrees);
    EXPECT_NEAR(lon, c.lon, degrees);
  }
}

TEST(Utm, ZoneTextIsWhereThePointLies) {
  for (int zone : {1, 31, 32, 33, 60}) {
    double n, e;
    char text[8];
    LLtoUTM(CL_WGS84, 60, 5, &n, &e, zone, text, 1);
    EXPECT_STREQ(text, "32V") << zone;
  }
  double n, e;
  char text[8];
  LLtoUTM(CL_WGS84, 75, 10, &n, &e, 33, text, 1);
  EXPECT_STREQ(text, "33X");
  LLtoUTM(CL_WGS84, 10, 190, &n, &e, 1, text, 1);  // longitude brought into -180..180
  EXPECT_STREQ(text, "2P");
}

TEST(Utm, SouthernPointsRoundTrip) {
  for (double lat : {-0.5, -12.3, -44.9}) {
    double n, e;
    char text[8];
    LLtoUTM(CL_WGS84, lat, 10.7, &n, &e, 32, text, 0);
    EXPECT_GT(n, 5000000);
    double la, lo, n2, e2;
    UTMtoLL(CL_WGS84, n, e, 32, 0, &la, &lo);
    LLtoUTM(CL_WGS84, la, lo, &n2, &e2, 32, text, 0);
    EXPECT_LT(std::hypot(n2 - n, e2 - e), 0.05) << lat;
  }
}

TEST(Plane, DistancesAzimuthsAndPointsAtADistance) {
  const DPOINT o{1, 2}, p{4, 6};
  EXPECT_DOUBLE_EQ(distpd(&o, &p), 5);
  EXPECT_DOUBLE_EQ(distp(1, 2, 4, 6), 5);
  const struct {
    S32 dx, dy;
    double azimuth;
  } az[] = {{1, 0, 0}, {0, 1, M_PI / 2}, {-1, 0, M_PI}, {0, -1, 1.5 * M_PI}, {1, -1, 1.75 * M_PI}};
  for (const auto& c : az) {
    EXPECT_NEAR(getazm(10, 20, 10 + c.dx, 20 + c.dy), c.azimuth, 1e-12) << c.dx << " " << c.dy;
    const DPOINT q{o.x + c.dx, o.y + c.dy};
    EXPECT_NEAR(getazmd(&o, &q), c.azimuth, 1e-12);
  }
  // 10 metres at 3 pi / 4 from (100, 100): (92.93, 107.07), rounded half away from zero.
  const struct {
    S32 x, y;
    double angle, distance;
    S32 wantX, wantY;
  } pts[] = {{100, 100, 0.75 * M_PI, 10, 93, 107}, {0, 0, M_PI, 2.5, -3, 0}, {0, 0, M_PI / 2, 2.5, 0, 3},
             {-5, -5, 1.25 * M_PI, 0, -5, -5}};
  for (const auto& c : pts) {
    CL_POINT r{};
    inewpt(&r, c.x, c.y, 0, c.angle, c.distance);
    EXPECT_EQ(r.x, c.wantX) << c.angle;
    EXPECT_EQ(r.y, c.wantY) << c.angle;
  }
  DPOINT d = o;
  dnewpt(&d, &d, 0.75 * M_PI, 10);  // in place, not rounded
  EXPECT_NEAR(d.x, 1 - 5 * M_SQRT2, 1e-12);
  EXPECT_NEAR(d.y, 2 + 5 * M_SQRT2, 1e-12);
}

// Values of GeographicLib's GeoConvert (exact transverse Mercator, WGS 84): zone edges on the 6
// degree boundaries projected into both zones, the Norwegian and Svalbard zones, the southern
// hemisphere with its false northing.
TEST(Utm, PointFormsAgainstGeographicLib) {
  const struct {
    double lat, lon;
    int zone;
    long hemisphere;
    double easting, northing;
    const char* own;  // the zone text of where the point lies
  } cases[] = {
      {45, -90, 15, 1, 736446.0261, 4987329.5047, "16T"},
      {45, -90, 16, 1, 263553.9739, 4987329.5047, "16T"},
      {-33.9, 151.2, 56, 0, 333568.9410, 6247473.3368, "56H"},
      {-0.5, -78.0, 17, 0, 833965.9017, 9944658.6118, "18M"},  // on the edge: the zone to the east
      {56, 3, 32, 1, 126049.9707, 6222336.3353, "32V"},
      {63.99, 11.99, 32, 1, 646258.7848, 7099330.6752, "32V"},
      {78.2, 15.6, 33, 1, 513696.9454, 8680760.0532, "33X"},
      {-54.8, -68.3, 19, 0, 545000.0534, 3927239.3813, "19F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon) + " zone " + std::to_string(c.zone));
    // The series is good to a few millimetres within 3 degrees of the central meridian and to a
    // few centimetres 6 degrees out (the Norwegian zone).
    const double tolerance = std::fabs(c.lon - (c.zone * 6 - 183)) > 3.01 ? 0.05 : 0.005;
    DPOINT p{c.lon, c.lat};
    char text[8] = "";
    EXPECT_EQ(ConvertLatLontoUTM(&p, c.zone, text, c.hemisphere), 0);
    EXPECT_NEAR(p.x, c.easting, tolerance);
    EXPECT_NEAR(p.y, c.northing, tolerance);
    EXPECT_STREQ(text, c.own);
    double e = 0, n = 0;
    int number = 0;
    EXPECT_EQ(Convert_Geodetic_To_UTM(c.lat, c.lon, c.zone, &number, 0, &e, &n, c.hemisphere), 0);
    EXPECT_EQ(e, p.x);
    EXPECT_EQ(n, p.y);
    EXPECT_EQ(number, std::atoi(c.own));
    DPOINT back{c.easting, c.northing};
    ConvertUTMtoLatLon(&back, c.zone, c.hemisphere);
    EXPECT_NEAR(back.y, c.lat, 1e-6);
    EXPECT_NEAR(back.x, c.lon, 1e-6);
  }
  // The special zones' edges: where each point lies, whatever zone it is projected in.
  const struct {
    double lat, lon;
    int want;
  } zones[] = {{56, 3, 32},      {55.99, 3, 31}, {63.99, 11.99, 32}, {64, 5, 31},     {56, 12, 33},
               {72, 9, 33},      {72, 8.99, 31}, {71.99, 9, 32},     {83.99, 21, 35}, {84, 33, 36},
               {78, 41.99, 37},  {78, 42, 38},   {0, -180, 1},       {0, 179.99, 60}, {-10, 6, 32}};
  for (const auto& z : zones) {
    double e = 0, n = 0;
    int number = 0;
    Convert_Geodetic_To_UTM(z.lat, z.lon, 31, &number, 0, &e, &n, 1);
    EXPECT_EQ(number, z.want) << z.lat << " " << z.lon;
  }
}

class Scales : public LakeTest {};

// The correction file: a 100-byte header "n length width height x0 y0", then one record per
// cell (index column + row x n) whose numbers start at its third character.
class GridCorrection : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    card_ = freshCard("lltran");
    char name[13];
    QSVToYvInit(folder(card_).c_str(), name);  // no setup file: only the folder is taken
  }
  void TearDown() override {
    ClGridCorrectionReset();
    LakeTest::TearDown();
  }
  static std::string record(const std::string& numbers) {
    std::string r = "c " + numbers;
    r.resize(120, ' ');
    return r;
  }
  void writeFile(const std::string& header, const std::vector<std::string>& records) {
    std::string text = header;
    text.resize(100, ' ');
    for (const std::string& r : records) text += r;
    writeText(folder(card_) + "LLTRAN.txt", text);
  }
  void writeGoodFile() {
    // Cells of 1000 m from (400000, 5000000), n = 2; cell 3 is column 1, row 1.
    const std::string other = record("0 0 1 1 0 0 0 0 0 0 0 0 0");
    writeFile("2 120 1000 1000 400000 5000000",
              {other, other, other, record("401000 5001000 402000 5002000 401000 5001000 10 2 3 20 5 7 99")});
  }
  std::string card_;
};

TEST_F(GridCorrection, PresentAbsentAndOutsideTheCells) {
  DPOINT p{401500, 5001250};
  ConvertUTMtoLatLon_grid(&p, 0);  // nothing read yet: unchanged, the file is not looked at
  EXPECT_EQ(p.x, 401500);
  ConvertUTMtoLatLon_grid(&p, 1);  // no file
  EXPECT_EQ(p.x, 401500);
  EXPECT_EQ(p.y, 5001250);
  writeGoodFile();
  // x' = (y - BASY) C1 + (x - BASX) B1 + A1 = 250 x 3 + 500 x 2 + 10;
  // y' = (x - BASX) C2 + (y - BASY) B2 + A2 = 500 x 7 + 250 x 5 + 20.
  ConvertUTMtoLatLon_grid(&p, 1);
  EXPECT_DOUBLE_EQ(p.x, 1760);
  EXPECT_DOUBLE_EQ(p.y, 4770);
  // The cell in memory serves the next point without the file.
  std::filesystem::remove(host(folder(card_) + "LLTRAN.txt"));
  DPOINT q{401000, 5002000};  // its corner counts as inside
  ConvertUTMtoLatLon_grid(&q, 0);
  EXPECT_DOUBLE_EQ(q.x, 1000 * 3 + 0 + 10);
  EXPECT_DOUBLE_EQ(q.y, 0 + 1000 * 5 + 20);
  // Outside the held cell with the file gone: unchanged.
  DPOINT r{400500, 5000500};
  ConvertUTMtoLatLon_grid(&r, 0);
  EXPECT_EQ(r.x, 400500);
  writeGoodFile();
  const struct {
    double x, y;
  } outside[] = {{399999, 5001500},   // column -1
                 {401500, 4999000},   // row -1
                 {403500, 5001500},   // column 3 > n
                 {400500, 5000500}};  // cell 0: its record's rectangle does not hold the point
  for (const auto& o : outside) {
    DPOINT u{o.x, o.y};
    ConvertUTMtoLatLon_grid(&u, 1);
    EXPECT_EQ(u.x, o.x) << o.x << " " << o.y;
    EXPECT_EQ(u.y, o.y) << o.x << " " << o.y;
  }
}

TEST_F(GridCorrection, DamagedFilesLeaveThePointAlone) {
  const std::string cell3 = record("401000 5001000 402000 5002000 401000 5001000 10 2 3 20 5 7 99");
  const struct {
    const char* header;
    std::vector<std::string> records;
  } bad[] = {{"2 120 1000", {cell3, cell3, cell3, cell3}},           // header short of numbers
             {"2 120 0 1000 400000 5000000", {cell3, cell3, cell3, cell3}},  // zero cell width
             {"2 -5 1000 1000 400000 5000000", {cell3, cell3, cell3, cell3}},  // negative record length
             {"2 120 1000 1000 400000 5000000", {cell3, cell3}},    // file ends before cell 3
             {"2 120 1000 1000 400000 5000000", {cell3, cell3, cell3, record("401000 5001000 x")}}};
  for (const auto& b : bad) {
    writeFile(b.header, b.records);
    DPOINT p{401500, 5001250};
    ConvertUTMtoLatLon_grid(&p, 1);
    EXPECT_EQ(p.x, 401500) << b.header;
    EXPECT_EQ(p.y, 5001250) << b.header;
  }
  // A cell held from one card does not apply on the next.
  writeFile("2 120 1000 1000 400000 5000000", {cell3, cell3, cell3, cell3});
  DPOINT p{401500, 5001250};
  ConvertUTMtoLatLon_grid(&p, 1);
  ASSERT_EQ(p.x, 1760);
  char name[13];
  QSVToYvInit(folder(freshCard("lltran2")).c_str(), name);
  DPOINT q{401500, 5001250};
  ConvertUTMtoLatLon_grid(&q, 0);
  EXPECT_EQ(q.x, 401500);
}

TEST_F(Scales, ClosestScaleAndLevels) {
  NumGrids = 4;
  const double res[4] = {20, 10, 5, 2.5};
  for (int i = 0; i < 4; i++) {
    GridDefs[i] = GRIDDEF{i, 0, 0, 1000, 1000, 100, 100, 10, 10, res[i]};
    GridUsable[i] = 1;
  }
  const double cases[][2] = {{30, 30}, {12, 10}, {16, 20}, {15, 10}, {1, 2.5}, {7.5, 5}, {20, 20}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(c[0]), c[1]) << c[0];
  EXPECT_EQ(ClLevelForScale(30), 1);  // grid 0 is never drawn
  EXPECT_EQ(ClLevelForScale(5), 2);
  EXPECT_EQ(ClLevelForScale(1), 3);
  GridUsable[2] = 0;  // an unusable grid is never chosen
  EXPECT_EQ(ClLevelForScale(5), 3);
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(6), 2.5);
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(7), 10);
  EXPECT_EQ(ClCoarserLevel(3), 1);
  NumGrids = 1;  // one grid: that grid
  EXPECT_EQ(ClLevelForScale(30), 0);
  EXPECT_EQ(ClLevelForScale(1), 0);
  NumGrids = 0;
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(7), 7);
  EXPECT_EQ(ClLevelForScale(7), -1);
}

TEST_F(Scales, GridCellsAndRectangles) {
  NumGrids = 1;
  GridDefs[0] = GRIDDEF{1, 400000, 5000000, 405000, 5005000, 1000, 1000, 5, 5, 4};
  GridUsable[0] = 1;
  ASSERT_EQ(SetGridVals(0), 1);
  MNMXCORL b{};
  ASSERT_EQ(GetGridBounds(7, &b), 1);
  EXPECT_EQ(b.xmn, 402000);
  EXPECT_EQ(b.xmx, 403000);
  EXPECT_EQ(b.ymn, 5001000);
  EXPECT_EQ(b.ymx, 5002000);
  const CL_POINT p{402500, 5001500};
  EXPECT_EQ(GridCellID(&p), 7);
  CL_POINT corner{};
  GetGridPoint(&corner, 7);
  EXPECT_EQ(corner.x, 402000);
  EXPECT_EQ(corner.y, 5001000);
  // A point on a row's south edge counts to the row below.
  const struct {
    S32 y;
    int row;
  } rows[] = {{5001000, 0}, {5001001, 1}, {5002500, 2}, {5000001, 0}};
  for (const auto& r : rows) {
    const CL_POINT q{402500, r.y};
    EXPECT_EQ(GridCellRow(&q), r.row) << r.y;
  }
  EXPECT_EQ(PointInBound(402000, 5002000, &b), 1);
  EXPECT_EQ(PointInBound(401999, 5002000, &b), 0);
  const MNMXCORL touching{403000, 5002000, 404000, 5003000};
  EXPECT_EQ(BoundsInBound(&touching, &b, 1), 1);
  EXPECT_EQ(BoundsInBound(&touching, &b, 0), 0);
  EXPECT_EQ(BoundsInBound(&touching, &b, 7), 1);
  GridUsable[0] = 0;
  EXPECT_EQ(SetGridVals(0), 0);
  EXPECT_EQ(GetGridBounds(7, &b), 0);
  GetGridPoint(&corner, 7);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
}

// Tile points in 1/10000 of the rectangle, y from its north edge, in integer arithmetic: the
// tenths are dropped first, then the metres truncated.
TEST(Transforms, TilePointsToWorldAndImage) {
  const MNMXCORL b{1000, 2000, 1400, 2400};
  // Image pixels at 2.5 m per pixel, centre (1200, 2200) on pixel (80, 60): the direct form keeps
  // the centimetres the world point drops (19 ten-thousandths of 400 m is 0.76 m).
  const struct {
    S32 tx, ty, x, y, ix, iy;
  } cases[] = {{0, 0, 1000, 2400, 0, -20},
               {10000, 10000, 1400, 2000, 160, 140},
               {5000, 2500, 1200, 2300, 80, 20},
               {19, 9, 1000, 2399, 1, -19}};
  MetersPerPixel = 2.5;
  MetersPerPixel_100000 = 250000;
  YvImageCenterWorld = CL_POINT{1200, 2200};
  YvImageCenter = CL_POINT{80, 60};
  for (const auto& c : cases) {
    CL_POINT w{}, i{};
    TilePointToWorldPoint(&w, c.tx, c.ty, &b);
    EXPECT_EQ(w.x, c.x) << c.tx << " " << c.ty;
    EXPECT_EQ(w.y, c.y) << c.tx << " " << c.ty;
    TilePointToImagePoint(&i, c.tx, c.ty, &b);
    EXPECT_EQ(i.x, c.ix) << c.tx << " " << c.ty;
    EXPECT_EQ(i.y, c.iy) << c.tx << " " << c.ty;
  }
}

TEST(Transforms, AFarPointIsHeldOffTheImage) {
  MetersPerPixel = 0.01;
  YvImageCenterWorld = CL_POINT{1200, 2200};
  YvImageCenter = CL_POINT{80, 60};
  const struct {
    S32 x, y, ix, iy;
  } cases[] = {{2000000000, -2000000000, 80 + (1 << 28), 60 + (1 << 28)},
               {-2000000000, 2000000000, 80 - (1 << 28), 60 - (1 << 28)},
               {1201, 2199, 180, 160}};
  for (const auto& c : cases) {
    CL_POINT p{};
    WorldPointToScreenPoint(&p, c.x, c.y);
    EXPECT_EQ(p.x, c.ix) << c.x;
    EXPECT_EQ(p.y, c.iy) << c.y;
  }
  DPOINT w{};
  ScreenPointToWorldPoint(&w, 180, 160);
  EXPECT_NEAR(w.x, 1201, 1e-9);
  EXPECT_NEAR(w.y, 2199, 1e-9);
}

// Tiles whose 64-fold bounds lie next to the largest int32: pixels to 1/64-metre units (rounded)
// and back to the same pixel, with no product overflowing.
TEST(Transforms, TilePixelsAtThe64FoldEdge) {
  const struct {
    MNMXCORL bounds;
    int side;
  } tiles[] = {{{33554200, 33554170, 33554230, 33554400}, 256},   // 30 m wide: 7.5 units a pixel
               {{-33554432, -33554432, -33554332, -33554332}, 8}};  // the most negative corner
  for (const auto& tc : tiles) {
    CL_TILE t{};
    t.width = t.height = tc.side;
    t.bounds = tc.bounds;
    t.bounds64 = MNMXCORL{tc.bounds.xmn * 64, tc.bounds.ymn * 64, tc.bounds.xmx * 64, tc.bounds.ymx * 64};
    for (int px : {0, 1, 3, tc.side / 2, tc.side - 1, tc.side}) {
      CL_POINT w{}, back{};
      TilePointToWorldPoint64(&w, px, px, &t);
      WorldPoint64ToTilePoint(&back, w.x, w.y, &t);
      EXPECT_EQ(back.x, px) << tc.bounds.xmn;
      EXPECT_EQ(back.y, px) << tc.bounds.xmn;
    }
  }
  CL_TILE t{};
  t.width = t.height = 256;
  t.bounds64 = MNMXCORL{33554200 * 64, 33554170 * 64, 33554230 * 64, 33554400 * 64};
  CL_POINT w{};
  TilePointToWorldPoint64(&w, 1, 255, &t);
  EXPECT_EQ(w.x, 33554200 * 64 + 8);            // 7.5 rounded half away from zero
  EXPECT_EQ(w.y, 33554170 * 64 + 14663);        // 255 x 14720 / 256 = 14662.5
  TilePointToWorldPoint64(&w, 256, 256, &t);
  EXPECT_EQ(w.x, 2147470720);
  EXPECT_EQ(w.y, 2147481600);
}

}  // namespace
