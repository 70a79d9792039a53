// Contour following across tiles on cards made by hand: one grid of 3 x 3 cells of 64 m in
// 32 x 32-pixel tiles (2 m a pixel). A ring contour of 12 feet around the middle crosses every
// tile edge it meets; the water inside it is 15 to 25 feet, outside 10 to 15.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/follow/cl_vectro_request.h"
#include "lakechart/follow/cl_vectro_trace.h"
#include "lakechart/follow/cl_vectro_walk.h"
#include "lakechart/image/cl_colors.h"

namespace {

constexpr S32 X0 = 500000, Y0 = 3000000;
constexpr int PX = 32, CELLS = 3, SIDE = PX * CELLS;
constexpr double MPP = 2.0;
// Palette indexes: 2 + s the depth code of symbol s (0: 12 ft, 1: 10-15, 2: 20 ft, 3: 15-25).
constexpr uint8_t C12 = 2, R10_15 = 3, R15_25 = 5;
const LakeGrid GRID{4, X0, Y0, X0 + 64 * CELLS, Y0 + 64 * CELLS, 64, 64, CELLS, CELLS, MPP};
// The ring: centre and radius in grid pixels.
constexpr double CX = 48, CY = 48, R = 30;

using Raster = std::vector<uint8_t>;  // SIDE x SIDE, rows from the bottom

Raster ring(double radius = R) {
  Raster r(SIDE * SIDE, R10_15);
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++)
      if (std::hypot(x - CX, y - CY) < radius) r[static_cast<size_t>(y * SIDE + x)] = R15_25;
  for (int a = 0; a < 3600; a++) {
    const int x = static_cast<int>(std::lround(CX + radius * std::cos(a * M_PI / 1800)));
    const int y = static_cast<int>(std::lround(CY + radius * std::sin(a * M_PI / 1800)));
    r[static_cast<size_t>(y * SIDE + x)] = C12;
  }
  return r;
}

// World position of a grid pixel's corner.
DPOINT world(double x, double y) { return DPOINT{X0 + x * MPP, Y0 + y * MPP}; }
double radiusOf(const DPOINT& p) { return std::hypot(p.x - (X0 + CX * MPP), p.y - (Y0 + CY * MPP)); }

class VectroWalk : public LakeTest {
 protected:
  void TearDown() override {
    for (int i = numActiveVectros - 1; i >= 0; i--) QSVVectroClear(activeVectros[i]);
    VectroCreateSelectionImage = nullptr;
    if (in_ != nullptr) ClDestroyInstance(in_);
    in_ = nullptr;
    DepthOffset = 0;
    Dbug = 0;
    LakeTest::TearDown();
  }
  void card(const Raster& r, int zone = 17, int hemisphere = 1) {
    const std::string root = freshCard("follow");
    const std::string dir = folder(root);
    std::vector<uint32_t> pal(256, 0);
    pal[0] = 0x00D6C496u;
    pal[1] = 0x0000F0F0u;
    for (int s = 0; s < 4; s++) pal[static_cast<size_t>(2 + s)] = 0x000080FFu | static_cast<uint32_t>(s) << 16;
    std::vector<LakeSubTile> tiles;
    for (int c = 0; c < CELLS * CELLS; c++) {
      const int col = c % CELLS, row = c / CELLS;
      Raster px(PX * PX);
      for (int y = 0; y < PX; y++)
        for (int x = 0; x < PX; x++)
          px[static_cast<size_t>(y * PX + x)] = r[static_cast<size_t>((row * PX + y) * SIDE + col * PX + x)];
      tiles.push_back({c, LAKE_CompressTile(LAKE_TileBmp(PX, PX, pal, px))});
    }
    write(dir + "setup.bin", LAKE_SetupBytes(zone, 0, "mn", 'A', "FOLLOW", 4, hemisphere));
    write(dir + "mngrddef.bin", LAKE_GridDefBytes({GRID}));
    write(dir + "mn4X.bin", LAKE_SubIndexBytes({{GRID.minX, GRID.minY, GRID.maxX, GRID.maxY}}));
    write(dir + "mn4A.bin", LAKE_SubFileBytes(tiles, PX, PX));
    write(dir + "mnsymls2.bin", LAKE_SymBytes(0, 3, {{12, 0}, {10, 15}, {20, 0}, {15, 25}}));
    ClEmptyReadCache();
    in_ = ClCreateInstance(root.c_str(), 0);
    ASSERT_NE(in_, nullptr);
  }
  // A pick at grid pixel (x, y) with a scale of 5 world units (a radius of 21 m).
  VECTRO* pick(double x, double y, int points = 60, double spacing = 8.0, double scale = 5.0) {
    const DPOINT p = world(x, y);
    text_[0] = '\0';
    return QSVVectroInit(static_cast<S32>(p.x), static_cast<S32>(p.y), scale, points, spacing, text_, &depth_, az_,
                         deeper_, user_);
  }
  static VECTRO* request(VECTRO* v, int kind, double offset, double lat = 0, double lon = 0) {
    return static_cast<VECTRO*>(QSVVectroRequestTrack(v, kind, lon, lat, 0, 0, offset,
                                                      static_cast<int>(std::fabs(offset) + 15), 0, 1));
  }
  // The output track's points as world positions.
  static std::vector<DPOINT> track(VECTRO* v) {
    int n = 0;
    const S32* t = GetFTCTrack(v, &n);
    std::vector<DPOINT> out;
    for (int i = 0; i < n; i++) {
      double north = 0, east = 0;
      char zone[8];
      LLtoUTM(CL_WGS84, t[2 * i] / 1e6, t[2 * i + 1] / 1e6, &north, &east, 17, zone, 1);
      out.push_back(DPOINT{east, north});
    }
    return out;
  }
  ClInstance in_ = nullptr;
  char text_[32] = {};
  int depth_ = 0, az_[2] = {}, deeper_[2] = {}, user_[2] = {};
};

TEST_F(VectroWalk, APickNearTheRingGivesItsDepthTwoOppositeDirectionsAndTheDeeperSide) {
  card(ring());
  // Just outside the ring's east point.
  VECTRO* v = pick(CX + R + 3, CY);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(text_, "12 feet");
  EXPECT_EQ(depth_, 12);
  EXPECT_EQ(v->command, VECTRO_SHOW_DIRECTIONS);
  // At the east point the ring runs north and south: azimuths about 90 and 270 (or 270 and 90).
  const int diff = std::abs(az_[0] - az_[1]);
  EXPECT_NEAR(diff, 180, 40) << az_[0] << " " << az_[1];
  for (int k = 0; k < 2; k++) {
    const double a = az_[k] * M_PI / 180;
    // The deeper water (inside) lies to the right (+1) of a direction running anticlockwise.
    const bool anticlockwise = std::sin(a) > 0;
    EXPECT_EQ(deeper_[k], anticlockwise ? -1 : 1) << az_[k];
    // The user touched outside: the opposite side to the deeper one.
    EXPECT_EQ(user_[k], -deeper_[k]) << az_[k];
  }
  // The pick walk stays inside the pick square widened by one cell.
  const VECTRO_WALK_STATS s = VectroWalkStats();
  EXPECT_GE(s.walked.xmn, s.bounds.xmn);
  EXPECT_LE(s.walked.xmx, s.bounds.xmx);
  EXPECT_GE(s.walked.ymn, s.bounds.ymn);
  EXPECT_LE(s.walked.ymx, s.bounds.ymx);
  EXPECT_GT(s.tilesLoaded, 2);  // the ring crosses tile edges
}

TEST_F(VectroWalk, NoContourWithinReachLeavesNothingAndANegativeDepthIsRefused) {
  card(ring());
  const int before = ClFreeMemorySize();
  EXPECT_EQ(pick(CX, CY), nullptr);  // the centre, 60 m from the ring
  EXPECT_EQ(ClFreeMemorySize(), before);
  EXPECT_EQ(numActiveVectros, 0);
  // A latitude beyond the pole has no position on the card.
  char text[32];
  int depth = 0, az[2], deeper[2], user[2];
  EXPECT_EQ(ClQSVPilotInit(in_, 95.0, -81.0, 5.0, 60, 8.0, text, &depth, az, deeper, user), nullptr);
  EXPECT_EQ(ClFreeMemorySize(), before);
  // A 12-foot contour with the lake level 13 feet down lies dry.
  DepthOffset = -13;
  EXPECT_EQ(pick(CX + R + 3, CY), nullptr);
  EXPECT_EQ(DepthOffset, -13);  // restored after the pick
  EXPECT_EQ(ClFreeMemorySize(), before);
  DepthOffset = -12;
  EXPECT_NE(pick(CX + R + 3, CY), nullptr);
}

TEST_F(VectroWalk, ThePickThroughTheInterfaceAtALatitudeAndLongitude) {
  card(ring());
  double lat = 0, lon = 0;
  const DPOINT p = world(CX + R + 3, CY);
  UTMtoLL(CL_WGS84, p.y + 0.5, p.x + 0.5, 17, 1, &lat, &lon);
  char text[32] = {};
  int depth = 0, az[2] = {}, deeper[2] = {}, user[2] = {};
  void* v = ClQSVPilotInit(in_, lat, lon, 5.0, 60, 8.0, text, &depth, az, deeper, user);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(text, "12 feet");
  EXPECT_EQ(depth, 12);
}

TEST_F(VectroWalk, AClosedRingIsWalkedAgainForHalfItsLengthWithTheMarkerThere) {
  card(ring());
  VECTRO* v = pick(CX + R + 3, CY);
  ASSERT_NE(v, nullptr);
  // The marker lies about half way round direction 1: near the west side of the ring.
  const DPOINT m = world(v->marker.x, v->marker.y);
  EXPECT_NEAR(radiusOf(m), R * MPP, 3 * MPP);
  EXPECT_LT(m.x, X0 + CX * MPP) << v->marker.x << "," << v->marker.y;
  // The pixel list ends on its first entry again; the seams appear in pairs of neighbours.
  ASSERT_GT(v->pixelCount, 4);
  EXPECT_EQ(v->pixels[v->pixelCount - 1].x, v->pixels[0].x);
  EXPECT_EQ(v->pixels[v->pixelCount - 1].y, v->pixels[0].y);
  EXPECT_GT(v->secondStart, 0);
  EXPECT_LT(v->secondStart, v->pixelCount);
}

TEST_F(VectroWalk, AKindOneTrackLiesOnTheRingAndAnOffsetTrackInDeeperWater) {
  card(ring());
  VECTRO* v = pick(CX + R + 3, CY, 20, 8.0);
  ASSERT_NE(v, nullptr);
  VECTRO copy;
  std::memcpy(&copy, v, sizeof copy);
  VECTRO* t = request(v, 1, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, v);
  EXPECT_EQ(std::memcmp(&copy, v, sizeof copy), 0);  // the request never changes its context
  const std::vector<DPOINT> pts = track(t);
  ASSERT_GE(pts.size(), 10u);
  EXPECT_LE(pts.size(), 20u);
  for (const DPOINT& p : pts) EXPECT_NEAR(radiusOf(p), R * MPP, 1.5 * MPP);
  // (The resampling puts the last point on the trace's end.)
  for (size_t i = 1; i + 1 < pts.size(); i++)
    EXPECT_NEAR(std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y), 8.0, 2.5) << i;
  int n = 0;
  const int* depths = GetFTCTrackDepths(t, &n);
  ASSERT_EQ(n, static_cast<int>(pts.size()));
  EXPECT_EQ(depths[0], 120);
  EXPECT_EQ(IsFTCTrackContinuous(t), 0);  // 20 x 8 m is less than the ring
  // Offset by 6 m toward the deeper side: 6 m inside the ring.
  VECTRO* o = request(v, 1, 6.0 * deeper_[0]);
  ASSERT_NE(o, nullptr);
  for (const DPOINT& p : track(o)) EXPECT_NEAR(radiusOf(p), R * MPP - 6, 1.5 * MPP);
}

// The debug timers of contour following: cleared by a pick, left at 0 while the debug switch
// is off, and with it on the parts of a track request never add up to more than the request.
TEST_F(VectroWalk, TheDebugTimersAreClearedByAPickAndCountOnlyWithTheSwitchOn) {
  card(ring());
  int* timers[] = {&ipOpt1Time, &ipOpt3Time, &ipcptime, &ipOffTime, &ipTrkTime, &ipdeptime, &iptltime};
  for (int* t : timers) *t = 1000;
  Dbug = 0;
  VECTRO* v = pick(CX + R + 3, CY, 20, 8.0);
  ASSERT_NE(v, nullptr);
  for (int* t : timers) EXPECT_EQ(*t, 0);
  ASSERT_NE(request(v, 1, 3.0), nullptr);
  for (int* t : timers) EXPECT_EQ(*t, 0);  // no clock while the switch is off
  Dbug = 1;
  for (int* t : timers) *t = 1000;
  VECTRO* w = pick(CX + R + 3, CY, 20, 8.0);
  ASSERT_NE(w, nullptr);
  EXPECT_GE(ipOpt1Time, 0);
  EXPECT_LT(ipOpt1Time, 1000);  // cleared, then the pick's own time
  for (int k = 0; k < 3; k++) ASSERT_NE(request(w, 1, 3.0), nullptr);
  EXPECT_GE(ipOffTime, 0);
  EXPECT_GE(ipTrkTime, 0);
  EXPECT_GE(ipdeptime, 0);
  EXPECT_LE(ipOffTime + ipTrkTime + ipdeptime + ipOpt3Time, iptltime);
  EXPECT_EQ(ipcptime, 0);  // nothing painted without a render
  Dbug = 0;
}

TEST_F(VectroWalk, ARingTracedAllRoundIsContinuous) {
  card(ring());
  VECTRO* v = pick(CX + R + 3, CY, 120, 8.0);
  ASSERT_NE(v, nullptr);
  VECTRO* t = request(v, 2, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(IsFTCTrackContinuous(t), 1);
  // Around the whole ring the trace crossed tile edges: the pixel list holds seam pairs.
  EXPECT_GT(t->pixelCount, 4);
}

TEST_F(VectroWalk, RequestKindsOffsetsReversalsAndRetraces) {
  card(ring());
  VECTRO* v = pick(CX + R + 3, CY, 20, 8.0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(request(v, 0, 0), nullptr);
  EXPECT_EQ(request(v, 8, 0), nullptr);
  EXPECT_EQ(request(v, 5, 3), nullptr);  // no track to re-offset yet
  EXPECT_EQ(request(nullptr, 1, 0), nullptr);
  VECTRO* t = request(v, 1, 5);  // 5 m to the right of direction 1
  ASSERT_NE(t, nullptr);
  const double side = radiusOf(track(t)[3]) - R * MPP;
  EXPECT_NEAR(std::fabs(side), 5, 1.5 * MPP);
  // Kind 5: the same polyline, only the offset changes.
  VECTRO* k5 = request(t, 5, -5);
  ASSERT_NE(k5, nullptr);
  EXPECT_EQ(k5->nSource, t->nSource);
  EXPECT_EQ(std::memcmp(k5->source, t->source, sizeof(DPOINT) * t->nSource), 0);
  EXPECT_DOUBLE_EQ(k5->offset, -5);
  EXPECT_EQ(k5->knotWindow, 20);
  EXPECT_NEAR(radiusOf(track(k5)[3]) - R * MPP, -side, 1.5 * MPP);
  // Kind 4: back along the contour, the offset whatever the request says on the same side.
  VECTRO* k4 = request(t, 4, 123);
  ASSERT_NE(k4, nullptr);
  EXPECT_DOUBLE_EQ(k4->offset, -5);
  const std::vector<DPOINT> back = track(k4);
  ASSERT_GE(back.size(), 3u);
  EXPECT_NEAR(radiusOf(back[2]) - R * MPP, side, 1.5 * MPP);
  // It starts at the end of the old track and runs back toward its second-last point.
  EXPECT_LT(std::hypot(k4->start.x - t->end.x, k4->start.y - t->end.y), 3 * MPP);
  EXPECT_LT(std::hypot(k4->source[1].x - t->beforeEnd.x, k4->source[1].y - t->beforeEnd.y),
            std::hypot(k4->source[1].x - t->end.x, k4->source[1].y - t->end.y) + 8);
  // Kind 3: onward from the end, away from the second-last point.
  VECTRO* k3 = request(t, 3, 0);
  ASSERT_NE(k3, nullptr);
  EXPECT_GT(std::hypot(k3->source[2].x - t->beforeEnd.x, k3->source[2].y - t->beforeEnd.y),
            std::hypot(k3->source[2].x - t->end.x, k3->source[2].y - t->end.y));
  // Kind 6 at a point beyond the last track point: re-traced from the last segment.
  const DPOINT beyond{t->end.x + 3 * (t->end.x - t->beforeEnd.x), t->end.y + 3 * (t->end.y - t->beforeEnd.y)};
  double lat = 0, lon = 0;
  UTMtoLL(CL_WGS84, beyond.y, beyond.x, 17, 1, &lat, &lon);
  VECTRO* k6 = request(t, 6, 0, lat, lon);
  ASSERT_NE(k6, nullptr);
  EXPECT_LT(std::hypot(k6->start.x - t->end.x, k6->start.y - t->end.y), 3 * MPP);
}

// The positions the navigation task gives and takes are latitudes and longitudes of the card's
// own zone and hemisphere: a pick there finds the contour, the track handed back lies on it, and
// a re-trace from the motor's position starts where the motor is.
TEST_F(VectroWalk, TheFollowSpeaksLatitudeAndLongitudeInTheCardsZoneAndHemisphere) {
  const struct {
    int zone, hemisphere;
    double latMin, latMax, centralMeridian;
  } cases[] = {{17, 1, 27.0, 27.2, -81.0}, {56, 0, -63.2, -63.0, 153.0}, {33, 1, 27.0, 27.2, 15.0}};
  for (const auto& c : cases) {
    card(ring(), c.zone, c.hemisphere);
    const auto toLatLon = [&](const DPOINT& world) {
      DPOINT p = world;
      ConvertUTMtoLatLon(&p, c.zone, c.hemisphere);
      return p;
    };
    const auto toWorld = [&](S32 lat, S32 lon) {
      double e = 0, n = 0;
      int zoneOfPoint = 0;
      Convert_Geodetic_To_UTM(lat / 1e6, lon / 1e6, c.zone, &zoneOfPoint, 0, &e, &n, c.hemisphere);
      EXPECT_EQ(zoneOfPoint, c.zone) << c.zone;
      return DPOINT{e, n};
    };
    const DPOINT near = toLatLon(world(CX + R + 3 + 0.25, CY + 0.25));
    EXPECT_GT(near.y, c.latMin) << c.zone;
    EXPECT_LT(near.y, c.latMax) << c.zone;
    EXPECT_NEAR(near.x, c.centralMeridian, 0.01) << c.zone;
    char text[32] = {};
    int depth = 0, az[2] = {}, deeper[2] = {}, user[2] = {};
    auto* v = static_cast<VECTRO*>(ClQSVPilotInit(in_, near.y, near.x, 5.0, 20, 8.0, text, &depth, az, deeper, user));
    ASSERT_NE(v, nullptr) << c.zone;
    EXPECT_STREQ(text, "12 feet");
    // The pick ran at the touched point, truncated to whole metres.
    EXPECT_DOUBLE_EQ(v->pickPoint.x, std::trunc(world(CX + R + 3 + 0.25, 0).x)) << c.zone;
    EXPECT_DOUBLE_EQ(v->pickPoint.y, std::trunc(world(0, CY + 0.25).y)) << c.zone;
    VECTRO* t = request(v, 1, 0);
    ASSERT_NE(t, nullptr) << c.zone;
    int n = 0;
    const S32* pts = GetFTCTrack(t, &n);
    ASSERT_GE(n, 10) << c.zone;
    for (int i = 0; i < n; i++) {
      EXPECT_GT(pts[2 * i], c.latMin * 1e6) << c.zone << " " << i;
      EXPECT_LT(pts[2 * i], c.latMax * 1e6) << c.zone << " " << i;
      // Each point lies on the ring (the millionths of a degree lose at most 0.2 m).
      EXPECT_NEAR(radiusOf(toWorld(pts[2 * i], pts[2 * i + 1])), R * MPP, 1.5 * MPP) << c.zone << " " << i;
    }
    // The motor a little past the track's end: the re-trace starts at the track's last point.
    const DPOINT beyond{t->end.x + 2 * (t->end.x - t->beforeEnd.x), t->end.y + 2 * (t->end.y - t->beforeEnd.y)};
    const DPOINT motor = toLatLon(beyond);
    VECTRO* k6 = request(t, 6, 0, motor.y, motor.x);
    ASSERT_NE(k6, nullptr) << c.zone;
    EXPECT_LT(std::hypot(k6->start.x - t->end.x, k6->start.y - t->end.y), 3 * MPP) << c.zone;
    for (int i = numActiveVectros - 1; i >= 0; i--) QSVVectroClear(activeVectros[i]);
    ClDestroyInstance(in_);
    in_ = nullptr;
  }
}

TEST_F(VectroWalk, ExtendingOrReversingATrackOfOneSegmentIsRefused) {
  card(ring());
  VECTRO* v = pick(CX + R + 3, CY, 20, 8.0);
  ASSERT_NE(v, nullptr);
  VECTRO* t = request(v, 1, 0);
  ASSERT_NE(t, nullptr);
  t->nSource = 2;  // one segment
  EXPECT_EQ(request(t, 3, 0), nullptr);
  EXPECT_EQ(request(t, 4, 0), nullptr);
  EXPECT_NE(request(t, 5, 0), nullptr);
}

TEST_F(VectroWalk, AShortGapIsBridgedAWideOneEndsTheTrace) {
  // A straight contour along row 40 from column 2 across the middle tiles, with a gap of 3
  // pixels (at most 5 from a walked pixel to the next) or 6 (at least 7).
  for (int gap : {3, 6}) {
    Raster r(SIDE * SIDE, R10_15);
    for (int x = 2; x < SIDE - 2; x++)
      if (x < 50 || x >= 50 + gap) r[static_cast<size_t>(40 * SIDE + x)] = C12;
    card(r);
    VECTRO* v = pick(24, 42, 60, 4.0);  // far enough from the west end not to look closed
    ASSERT_NE(v, nullptr) << gap;
    VECTRO* t = request(v, v->directionPoint[0].x > v->start.x ? 1 : 2, 0);
    ASSERT_NE(t, nullptr) << gap;
    double east = 0;
    for (int i = 0; i < t->nSource; i++) east = std::max(east, t->source[i].x);
    if (gap == 3) EXPECT_GT(east, X0 + 60 * MPP) << gap;
    else EXPECT_LT(east, X0 + 50 * MPP) << gap;
    for (int i = numActiveVectros - 1; i >= 0; i--) QSVVectroClear(activeVectros[i]);
    ClDestroyInstance(in_);
    in_ = nullptr;
  }
}

TEST_F(VectroWalk, PaintingTheChoiceAndTheHighlightIntoATile) {
  card(ring(20));
  VECTRO* v = pick(CX + 20 + 3, CY);
  ASSERT_NE(v, nullptr);
  const U8 red[4] = {255, 0, 0, 0}, green[4] = {0, 255, 0, 0};
  QSVVectroEnableSelectionImage(v, red, green, 0, 0);
  int error = 0;
  // The east tile (column 2, row 1) holds part of the ring.
  CL_TILE* tile = GetQSVImageTileFromScaleAndID(0, 1 * CELLS + 2, &error);
  ASSERT_NE(tile, nullptr);
  const std::vector<U8> before(tile->pixels, tile->pixels + PX * PX);
  ProcessVectroCrossingPoints(v, tile);
  int a = 0, b = 0;
  for (int i = 0; i < PX * PX; i++) {
    if (tile->pixels[i] == tile->spare[0]) a++;
    if (tile->pixels[i] == tile->spare[1]) b++;
  }
  EXPECT_GT(a, 5);
  EXPECT_GT(b, 5) << "second direction";
  EXPECT_EQ(tile->palette[tile->spare[0]].rgbRed, 255);
  EXPECT_EQ(tile->palette[tile->spare[1]].rgbGreen, 255);
  // A highlight request with the highlight off paints nothing.
  std::memcpy(tile->pixels, before.data(), before.size());
  v->command = VECTRO_HIGHLIGHT;
  v->highlightOn = 0;
  ProcessVectroCrossingPoints(v, tile);
  EXPECT_EQ(std::memcmp(tile->pixels, before.data(), before.size()), 0);
  cl_free(tile);
  // A tile without the contour colour (the south-west corner lies outside the ring) is untouched.
  CL_TILE* corner = GetQSVImageTileFromScaleAndID(0, 0, &error);
  ASSERT_NE(corner, nullptr);
  const std::vector<U8> plain(corner->pixels, corner->pixels + PX * PX);
  v->command = VECTRO_SHOW_DIRECTIONS;
  ProcessVectroCrossingPoints(v, corner);
  EXPECT_EQ(std::memcmp(corner->pixels, plain.data(), plain.size()), 0);
  cl_free(corner);
}

}  // namespace

namespace {

// A contour drawn on both sides of a seam: the 12-foot line along the top row of the bottom
// tiles and again along the bottom row of the middle ones, east to west across the card.
Raster seamLine() {
  Raster r(SIDE * SIDE, R10_15);
  for (int y = 0; y < PX - 1; y++)
    for (int x = 0; x < SIDE; x++) r[static_cast<size_t>(y * SIDE + x)] = R15_25;
  for (int x = 0; x < SIDE; x++) {
    r[static_cast<size_t>((PX - 1) * SIDE + x)] = C12;
    r[static_cast<size_t>(PX * SIDE + x)] = C12;
  }
  return r;
}

}  // namespace

// The seam repair of a pick: the doubled line is walked once, east and west of the hit to the
// card's edges, without hopping between its two copies.
TEST_F(VectroWalk, AContourDrawnOnBothSidesOfASeamIsWalkedOnceEachWay) {
  card(seamLine());
  VECTRO* v = pick(SIDE / 2 + 0.5, PX - 4);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(text_, "12 feet");
  EXPECT_NEAR(std::abs(az_[0] - az_[1]), 180, 20) << az_[0] << " " << az_[1];
  // Without the repair each step hops between the two copies and each hop puts both seam
  // positions into the pixel list (about 150 entries here; a long enough seam fills the list and
  // ends the walk): with it, the walk crosses the seam only where the line leaves a tile.
  EXPECT_LT(v->pixelCount, 40);
  const MNMXCORL walked = VectroWalkStats().walked;
  EXPECT_LE(walked.xmn, world(2, 0).x);
  EXPECT_GE(walked.xmx, world(SIDE - 3, 0).x);
  // The repair alone, on the bottom middle tile as the card holds it: the top row but its two
  // end pixels, for a pick or a trace only (a render's painting leaves the tile as it is).
  int error = 0;
  CL_TILE* tile = GetQSVImageTileFromScaleAndID(0, 1, &error);
  ASSERT_NE(tile, nullptr);
  CL_RGBQUAD colour{};  // the picked contour's colour (the 12-foot code)
  std::memcpy(&colour, v->contourColour, sizeof colour);
  const U8 index = VectroContourIndex(tile, &colour);
  ASSERT_EQ(index, C12);
  const int saved = v->command;
  for (const int command : {VECTRO_SHOW_DIRECTIONS, VECTRO_HIGHLIGHT, VECTRO_PICK, VECTRO_TRACE}) {
    v->command = command;
    const bool repairs = command == VECTRO_PICK || command == VECTRO_TRACE;
    EXPECT_EQ(FixTopAndRightEdge(tile, v, index, 250), repairs ? PX - 2 : 0) << command;
    if (repairs) {
      EXPECT_EQ(tile->pixels[static_cast<size_t>((PX - 1) * PX)], C12);
      EXPECT_EQ(tile->pixels[static_cast<size_t>((PX - 1) * PX + 1)], 250);
      EXPECT_EQ(tile->pixels[static_cast<size_t>((PX - 1) * PX + PX - 1)], C12);
      std::memset(tile->pixels + static_cast<size_t>((PX - 1) * PX), C12, PX);
    }
  }
  v->command = saved;
  cl_free(tile);
  // The direction points lie on either side of the hit.
  EXPECT_LT(v->directionPoint[0].x < v->directionPoint[1].x ? v->directionPoint[0].x : v->directionPoint[1].x,
            world(SIDE / 2, 0).x);
  EXPECT_GT(v->directionPoint[0].x > v->directionPoint[1].x ? v->directionPoint[0].x : v->directionPoint[1].x,
            world(SIDE / 2, 0).x);
}
