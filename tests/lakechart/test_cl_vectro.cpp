// Contour-follow contexts: creation, copies, release, the painted context, the track and
// depths handed to the navigation task; the neighbour rings and the in-tile walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/follow/cl_vectro.h"
#include "lakechart/follow/cl_vectro_trace.h"

namespace {

class Vectro : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    DepthOffset = 0;
  }
  void TearDown() override {
    while (numActiveVectros > 0) QSVVectroClear(activeVectros[0]);
    VectroCreateSelectionImage = nullptr;
    DepthOffset = 0;
    LakeTest::TearDown();
  }
  // A context holding a track of the given {latitude, longitude} millionths and raw depths.
  static VECTRO* withTrack(const std::vector<std::pair<S32, S32>>& pts, const std::vector<int>& raw) {
    VECTRO* v = NewVectro();
    v->trackCount = static_cast<int>(pts.size());
    v->track = static_cast<S32*>(cl_malloc(pts.size() * 2 * sizeof(S32)));
    for (size_t i = 0; i < pts.size(); i++) {
      v->track[2 * i] = pts[i].first;
      v->track[2 * i + 1] = pts[i].second;
    }
    if (!raw.empty()) {
      v->rawDepths = static_cast<int*>(cl_malloc(raw.size() * sizeof(int)));
      v->depths = static_cast<int*>(cl_malloc(raw.size() * sizeof(int)));
      std::memcpy(v->rawDepths, raw.data(), raw.size() * sizeof(int));
    }
    return v;
  }
};

TEST_F(Vectro, NewAndClearLeaveTheHeapAsItWasAndKeepTheActiveListPacked) {
  const int before = ClFreeMemorySize();
  QSVVectroClear(nullptr);
  VECTRO* a = NewVectro();
  VECTRO* b = NewVectro();
  VECTRO* c = NewVectro();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->pixelCapacity, 1024);
  EXPECT_EQ(a->command, 0);
  EXPECT_EQ(numActiveVectros, 3);
  QSVVectroClear(a);  // the last entry takes its slot
  EXPECT_EQ(numActiveVectros, 2);
  EXPECT_EQ(activeVectros[0], c);
  EXPECT_EQ(activeVectros[1], b);
  EXPECT_EQ(activeVectros[2], nullptr);
  ASSERT_EQ(QSVVectroEnableSelectionImageSF(b, nullptr, nullptr, 1, 0), 1);
  EXPECT_EQ(numActiveVectros, 0);  // the selection empties the list
  QSVVectroClear(b);                // the painted context: nothing is painted any more
  EXPECT_EQ(VectroCreateSelectionImage, nullptr);
  QSVVectroClear(c);
  EXPECT_EQ(ClFreeMemorySize(), before);
  // More contexts than the list holds: the ninth lives and clears without the list.
  std::vector<VECTRO*> many;
  for (int i = 0; i < 9; i++) many.push_back(NewVectro());
  EXPECT_EQ(numActiveVectros, 8);
  for (VECTRO* v : many) QSVVectroClear(v);
  EXPECT_EQ(numActiveVectros, 0);
  EXPECT_EQ(ClFreeMemorySize(), before);
}

TEST_F(Vectro, CloneOwnsItsPixelListAndSourceTrackButNoOutput) {
  VECTRO* v = withTrack({{25712000, -80215000}}, {40});
  v->maxPoints = 4;
  v->source = static_cast<DPOINT*>(cl_malloc(4 * sizeof(DPOINT)));
  v->nSource = 2;
  v->source[0] = {1.0, 2.0};
  v->source[1] = {3.0, 4.0};
  v->pixelCount = 2;
  v->pixels[0] = {10, 11};
  v->pixels[1] = {12, 13};
  v->offset = 5.0;
  v->command = VECTRO_HIGHLIGHT;
  VECTRO* c = CloneVectro(v);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->pixels, v->pixels);
  EXPECT_NE(c->source, v->source);
  EXPECT_EQ(c->pixelCapacity, 1024);
  EXPECT_EQ(c->track, nullptr);
  EXPECT_EQ(c->trackCount, 0);
  EXPECT_EQ(c->rawDepths, nullptr);
  EXPECT_EQ(c->depths, nullptr);
  EXPECT_EQ(c->offsetTrack, nullptr);
  EXPECT_EQ(c->offset, 5.0);
  EXPECT_EQ(numActiveVectros, 2);
  QSVVectroClear(v);  // the copy stands alone
  EXPECT_EQ(c->pixelCount, 2);
  EXPECT_EQ(c->pixels[1].x, 12);
  EXPECT_EQ(c->pixels[1].y, 13);
  EXPECT_EQ(c->nSource, 2);
  EXPECT_EQ(c->source[1].y, 4.0);
  EXPECT_EQ(CloneVectro(nullptr), nullptr);
}

TEST_F(Vectro, ContextsNeverComeFromAHeapThatCannotHoldThem) {
  // Take all but a little of the heap: a context with its 8 KiB pixel list no longer fits.
  std::vector<void*> taken;
  while (void* p = cl_trymalloc(4096)) taken.push_back(p);
  const int before = ClFreeMemorySize();
  EXPECT_EQ(NewVectro(), nullptr);
  EXPECT_EQ(ClFreeMemorySize(), before);
  EXPECT_EQ(numActiveVectros, 0);
  cl_free(taken.back());
  taken.pop_back();
  cl_free(taken.back());
  taken.pop_back();
  cl_free(taken.back());
  taken.pop_back();
  VECTRO* v = NewVectro();
  ASSERT_NE(v, nullptr);
  // The copy fails as a whole: nothing of it is left.
  const int held = ClFreeMemorySize();
  void* rest = nullptr;
  while (void* p = cl_trymalloc(1024)) rest = p, taken.push_back(p);
  (void)rest;
  const int full = ClFreeMemorySize();
  EXPECT_EQ(CloneVectro(v), nullptr);
  EXPECT_EQ(ClFreeMemorySize(), full);
  EXPECT_LT(full, held);
  for (void* p : taken) cl_free(p);
}

TEST_F(Vectro, EnableRequestsSetThePaintedContextColoursAndHeldWidths) {
  VECTRO* v = NewVectro();
  const U8 red[4] = {255, 0, 0, 0}, green[4] = {0, 255, 0, 0};
  EXPECT_EQ(QSVVectroEnableSelectionImageSF(nullptr, red, green, 1, 0), 0);
  EXPECT_EQ(QSVVectroEnableSelectionImageSF(v, red, green, 9, 3), 1);
  EXPECT_EQ(VectroCreateSelectionImage, v);
  EXPECT_EQ(v->command, VECTRO_SHOW_DIRECTIONS);
  EXPECT_EQ(std::memcmp(v->colour[0], red, 4), 0);
  EXPECT_EQ(std::memcmp(v->colour[1], green, 4), 0);
  EXPECT_EQ(v->lineWidth, 5);  // the widest dot the painting draws
  EXPECT_EQ(v->dashed, 1);
  QSVVectroEnableSelectedContourHighlight(v, 0x00102030u, -2);
  EXPECT_EQ(v->command, VECTRO_HIGHLIGHT);
  EXPECT_EQ(v->highlightOn, 1);
  EXPECT_EQ(v->lineWidth, 0);
  const U8 bytes[4] = {0x30, 0x20, 0x10, 0x00};
  EXPECT_EQ(std::memcmp(v->colour[0], bytes, 4), 0);
  QSVVectroEnableSelectedContourHighlight(nullptr, 0, 1);  // even null is painted: nothing
  EXPECT_EQ(VectroCreateSelectionImage, nullptr);
  QSVVectroClear(v);
}

TEST_F(Vectro, TrackAndDepthsForTheNavigationTask) {
  int n = -1;
  EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(GetFTCTrackDepths(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  POINT pts[4];
  int depths[4];
  EXPECT_EQ(GetFTCTrack(nullptr, pts, 4), 0);
  EXPECT_EQ(GetFTCTrackDepths(nullptr, depths, 4), 0);
  EXPECT_EQ(IsFTCTrackContinuous(nullptr), 0);

  VECTRO* v = withTrack({{25712000, -80215000}, {25712100, -80215200}, {-1000, 2000}}, {5, 123, 0});
  const S32* t = GetFTCTrack(v, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(t[2], 25712100);
  EXPECT_EQ(t[3], -80215200);
  // The copying form: at most the capacity, x the longitude, y the latitude.
  ASSERT_EQ(GetFTCTrack(v, pts, 2), 2);
  EXPECT_EQ(pts[0].x, -80215000);
  EXPECT_EQ(pts[0].y, 25712000);
  EXPECT_EQ(pts[1].x, -80215200);
  ASSERT_EQ(GetFTCTrack(v, pts, 4), 3);
  EXPECT_EQ(pts[2].x, 2000);
  EXPECT_EQ(pts[2].y, -1000);
  // Depths with the lake-level offset in feet, tenths, never below 0.
  const struct {
    int offset;
    int d0, d1, d2;
  } cases[] = {{0, 5, 123, 0}, {2, 25, 143, 20}, {-1, 0, 113, 0}, {-13, 0, 0, 0}};
  for (const auto& c : cases) {
    DepthOffset = c.offset;
    ASSERT_EQ(GetFTCTrackDepths(v, depths, 4), 3) << c.offset;
    EXPECT_EQ(depths[0], c.d0) << c.offset;
    EXPECT_EQ(depths[1], c.d1) << c.offset;
    EXPECT_EQ(depths[2], c.d2) << c.offset;
  }
  EXPECT_EQ(v->rawDepths[1], 123);  // the raw depths stay as traced
  DepthOffset = 0;
  EXPECT_EQ(GetFTCTrackDepths(v, depths, 1), 1);
  EXPECT_EQ(depths[0], 5);
  v->continuous = 1;
  EXPECT_EQ(IsFTCTrackContinuous(v), 1);
  // A track made without depths has none to give.
  VECTRO* w = withTrack({{1, 2}}, {});
  EXPECT_EQ(GetFTCTrackDepths(w, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(GetFTCTrackDepths(w, depths, 4), 0);
  EXPECT_EQ(GetFTCTrack(w, pts, 0), 0);
}

TEST_F(Vectro, FollowingNeedsACardThatSupportsIt) {
  const int saved = isFTCChip;
  isFTCChip = 0;
  EXPECT_EQ(IsFTCCompatible(), 0);
  isFTCChip = 1;
  EXPECT_EQ(IsFTCCompatible(), 1);
  isFTCChip = saved;
}

TEST_F(Vectro, PickScaleIsTheValidGridNearestHalfAUnit) {
  const struct {
    std::vector<double> scales;
    std::vector<int> valid;
    double expect;
  } cases[] = {
      {{8, 4, 2}, {1, 1, 1}, 2.0},          // none that fine: the finest
      {{2, 0.6, 0.3}, {1, 1, 1}, 0.6},      // the one before is nearer
      {{2, 0.75, 0.25}, {1, 1, 1}, 0.25},   // a tie keeps the first at most 0.5
      {{2, 0.6, 0.3}, {1, 0, 1}, 0.3},      // invalid grids are passed over
      {{0.4, 0.2}, {1, 1}, 0.5},            // already fine at the first valid grid
      {{9, 0.4}, {0, 1}, 0.5},
      {{8, 4}, {0, 0}, 0.0},                // no valid grid
  };
  const int savedN = NumGrids;
  for (const auto& c : cases) {
    NumGrids = static_cast<int>(c.scales.size());
    for (int i = 0; i < NumGrids; i++) {
      GridDefs[i].MetersPerPixel = c.scales[i];
      GridDefsValid[i] = c.valid[i];
    }
    EXPECT_EQ(VectroPickScale(), c.expect) << c.scales.size() << " " << c.scales.back();
  }
  NumGrids = 0;
  EXPECT_EQ(VectroPickScale(), 0.0);
  NumGrids = savedN;
}

TEST(VectroRings, OffsetsInTheirOrder) {
  // Rings 1 and 2 as written out; rings 3 to 5 the same square walk.
  const VECTRO_OFFSET ring12[24] = {{-1, 0},  {0, 1},   {1, 0},  {0, -1}, {-1, 1}, {1, 1},  {1, -1}, {-1, -1},
                                    {-2, 0},  {-2, 1},  {-2, 2}, {-1, 2}, {0, 2},  {1, 2},  {2, 2},  {2, 1},
                                    {2, 0},   {2, -1},  {2, -2}, {1, -2}, {0, -2}, {-1, -2}, {-2, -2}, {-2, -1}};
  for (int i = 0; i < 24; i++) {
    EXPECT_EQ(VectroRingOffsets[i].dx, ring12[i].dx) << i;
    EXPECT_EQ(VectroRingOffsets[i].dy, ring12[i].dy) << i;
  }
  const struct {
    int index, dx, dy;
  } marks[] = {{24, -3, 0}, {27, -3, 3}, {33, 3, 3}, {39, 3, -3}, {45, -3, -3}, {47, -3, -1},
               {48, -4, 0}, {79, -4, -1}, {80, -5, 0}, {85, -5, 5}, {119, -5, -1}};
  for (const auto& m : marks) {
    EXPECT_EQ(VectroRingOffsets[m.index].dx, m.dx) << m.index;
    EXPECT_EQ(VectroRingOffsets[m.index].dy, m.dy) << m.index;
  }
  std::set<std::pair<int, int>> seen;
  for (const auto& o : VectroRingOffsets) seen.insert({o.dx, o.dy});
  EXPECT_EQ(seen.size(), 120u);  // every pixel within 5 but the centre, once
}

class TileWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&tile_, 0, sizeof(tile_));
    tile_.width = 16;
    tile_.height = 12;
    pixels_.assign(16 * 12, 1);
    tile_.pixels = pixels_.data();
    tile_.paletteCount = 4;
    tile_.palette[1] = {200, 200, 200, 0};
    tile_.palette[3] = {0x30, 0x20, 0x10, 0};  // the contour colour (blue, green, red)
  }
  void set(int x, int y, U8 v) { pixels_[static_cast<size_t>(y) * 16 + x] = v; }
  U8 at(int x, int y) const { return pixels_[static_cast<size_t>(y) * 16 + x]; }
  CL_TILE tile_;
  std::vector<U8> pixels_;
};

TEST_F(TileWalk, ContourIndexByColourOnly) {
  CL_RGBQUAD c{0x30, 0x20, 0x10, 0x7F};  // the info byte is not compared
  EXPECT_EQ(VectroContourIndex(&tile_, &c), 3);
  c.rgbRed = 0x11;
  EXPECT_EQ(VectroContourIndex(&tile_, &c), VECTRO_NO_CONTOUR);
  tile_.paletteCount = 3;  // entries past the count are not the tile's
  c.rgbRed = 0x10;
  EXPECT_EQ(VectroContourIndex(&tile_, &c), VECTRO_NO_CONTOUR);
}

TEST_F(TileWalk, GapsUpToFivePixelsAreBridgedWiderOnesEndTheWalk) {
  // A row of contour pixels at y = 4. Marking consumes the ring-1 neighbours, so the walk
  // steps 0, 2, then bridges to 7 (5 away); 13 lies 6 away from 7 and ends it.
  for (int x : {0, 1, 2, 3, 7, 8, 13}) set(x, 4, 3);
  int x = 0, y = 4;
  std::vector<int> walked;
  VectroMarkPixelInTile(&tile_, x, y, 3, 9, 0);
  while (VectroNextPixelInTile(&tile_, &x, &y, 3)) {
    walked.push_back(x);
    VectroMarkPixelInTile(&tile_, x, y, 3, 9, 0);
  }
  EXPECT_EQ(walked, (std::vector<int>{2, 7}));
  EXPECT_EQ(at(13, 4), 3);  // beyond the wide gap: untouched
  EXPECT_EQ(at(8, 4), 9);
  EXPECT_EQ(at(3, 4), 9);
  EXPECT_EQ(at(5, 4), 1);
  // Edges: candidates outside the tile are never read.
  x = 13, y = 11;
  EXPECT_EQ(VectroNextPixelInTile(&tile_, &x, &y, 3), 0);  // 7 rows away: too far
  EXPECT_EQ(y, 11);
  x = 15, y = 9;
  EXPECT_EQ(VectroNextPixelInTile(&tile_, &x, &y, 3), 1);  // ring 5, at the tile's edge
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, 4);
}

TEST_F(TileWalk, MarkingConsumesThickLines) {
  for (int x = 2; x < 8; x++) {
    set(x, 5, 3);
    set(x, 6, 3);
  }
  EXPECT_EQ(VectroMarkPixelInTile(&tile_, 4, 5, 3, 9, 0), 6);  // itself and five neighbours
  EXPECT_EQ(at(3, 6), 9);
  EXPECT_EQ(at(6, 5), 3);
  EXPECT_EQ(VectroMarkPixelInTile(&tile_, 4, 5, 3, 9, 1), 4);  // ring 2 reaches x 2 and 6
  EXPECT_EQ(at(6, 6), 9);
  EXPECT_EQ(VectroMarkPixelInTile(&tile_, 40, 5, 3, 9, 1), 0);
}

TEST_F(TileWalk, PaintingDashesTheSecondDirectionInRunsOfEight) {
  // A line of 16 contour pixels at y = 2 and nothing else in the contour colour.
  for (int x = 0; x < 16; x++) set(x, 2, 3);
  std::vector<U8> wide(pixels_.size(), 0);
  int dash = 0;
  VECTRO_PAINT p{7, 1, 1, &dash, wide.data(), 0, 0, 0};
  EXPECT_EQ(VectroPaintFromPixel(&tile_, 0, 2, 3, &p), 16);
  EXPECT_EQ(dash, 16);
  for (int x = 0; x < 16; x++) {
    EXPECT_EQ(at(x, 2), 7) << x;
    // x 0-7 narrow, x 8-15 widened: a dot of width 1 reaches the rows beside; x 7 only by
    // the dot of x 8.
    EXPECT_EQ(wide[static_cast<size_t>(1) * 16 + x], x >= 7 ? 7 : 0) << x;
    EXPECT_EQ(wide[static_cast<size_t>(4) * 16 + x], 0) << x;
  }
  EXPECT_EQ(at(0, 0), 1);  // only contour pixels are painted in the tile itself
  // The counter runs on across walks: 16-23 narrow, 24-27 widened; the walk stops on the stop
  // pixel.
  for (int x = 0; x < 16; x++) set(x, 8, 3);
  std::fill(wide.begin(), wide.end(), 0);
  p.stop = 1, p.stopX = 11, p.stopY = 8;
  EXPECT_EQ(VectroPaintFromPixel(&tile_, 0, 8, 3, &p), 12);
  EXPECT_EQ(at(11, 8), 7);
  EXPECT_EQ(at(12, 8), 3);
  EXPECT_EQ(wide[static_cast<size_t>(7) * 16 + 3], 0);
  EXPECT_EQ(wide[static_cast<size_t>(7) * 16 + 6], 0);
  EXPECT_EQ(wide[static_cast<size_t>(7) * 16 + 9], 7);
  // Undashed with a width: every pixel widened; nothing when the start is not the contour.
  VECTRO_PAINT solid{5, 2, 0, nullptr, wide.data(), 0, 0, 0};
  EXPECT_EQ(VectroPaintFromPixel(&tile_, 12, 8, 3, &solid), 4);
  EXPECT_EQ(wide[static_cast<size_t>(10) * 16 + 14], 5);
  EXPECT_EQ(VectroPaintFromPixel(&tile_, 12, 8, 3, &solid), 0);
}

TEST_F(TileWalk, SeamRepairMarksTheMiddleOfThreeOverTheNeighboursContour) {
  // The tile above: same width, its own palette with the contour colour at index 2.
  CL_TILE above = tile_;
  std::vector<U8> abovePx(16 * 12, 0);
  above.pixels = abovePx.data();
  above.palette[2] = tile_.palette[3];
  above.palette[3] = {1, 1, 1, 0};
  CL_TILE right = above;
  std::vector<U8> rightPx(16 * 12, 0);
  right.pixels = rightPx.data();
  // Top row (y 11): contour at x 3, 4, 5 and 9, 10 (only two); the tile above carries its
  // contour at x 4 (under the middle of three) and x 10 in its first row.
  for (int x : {3, 4, 5, 9, 10}) set(x, 11, 3);
  abovePx[4] = 2;
  abovePx[10] = 2;
  abovePx[5] = 3;  // index 3 is not the contour in the tile above
  // Right column (x 15): contour at y 0, 1, 2; the right tile's first column at y 1.
  for (int y : {0, 1, 2}) set(15, y, 3);
  rightPx[static_cast<size_t>(1) * 16] = 2;
  const CL_RGBQUAD colour = tile_.palette[3];
  EXPECT_EQ(VectroFixSeams(&tile_, &above, &right, 3, &colour, 9), 2);
  EXPECT_EQ(at(4, 11), 9);
  EXPECT_EQ(at(3, 11), 3);
  EXPECT_EQ(at(5, 11), 3);
  EXPECT_EQ(at(10, 11), 3);
  EXPECT_EQ(at(15, 1), 9);
  EXPECT_EQ(at(15, 0), 3);
  // A neighbour without the contour colour, or not loaded: nothing.
  for (int x : {3, 4, 5}) set(x, 11, 3);
  set(15, 1, 3);
  above.palette[2] = {0, 0, 0, 0};
  EXPECT_EQ(VectroFixSeams(&tile_, &above, nullptr, 3, &colour, 9), 0);
  EXPECT_EQ(at(4, 11), 3);
}

}  // namespace
