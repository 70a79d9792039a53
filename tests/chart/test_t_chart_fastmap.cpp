// The fast map on small maps served from memory: which layers it draws, slices stopped by the
// clock and continued, starting over, clipping, old eyes, hidden chains, a chart that goes
// away, and two callers each continuing their own map.
#include <gtest/gtest.h>

#include <vector>

#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_fastmap.h"
#include "chart/sources/u_chart_cache.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "gfx/raster/g_buffers.h"
#include "support/chart_seams_table.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/service_fixture.h"

namespace {

constexpr S32 W = 64, H = 64;
constexpr ERRORCODE OK = 0x80000000u;
constexpr ERRORCODE STOPPED = 0x8100u;

// A clock that jumps past the slice at every reading after the first, when asked to.
U32 g_ms = 0;
bool g_bJump = false;
U64 Clock(void) {
  const U32 now = g_ms;
  if (g_bJump) g_ms += 101;
  return now;
}

struct Picture {
  std::vector<U32> pixels;
  BITMAP bitmap{};
  NAV_VIEW_INFO nvi{};
  U16 palette[256];
  Picture() {
    pixels.assign(static_cast<size_t>(W) * H / 2, 0);
    G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, pixels.data());
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.ptCenterRel = POINT{32, 32};
    nvi.CenterOffset = POINT{32, 32};
  }
  bool At(S32 x, S32 y) const {  // y up
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    const S32 row = H - 1 - y;
    return static_cast<U16>(pixels[static_cast<size_t>(row) * (W / 2) + x / 2] >> ((x & 1) * 16)) != 0;
  }
  S32 Count() const {
    S32 n = 0;
    for (S32 y = 0; y < H; y++)
      for (S32 x = 0; x < W; x++) n += At(x, y) ? 1 : 0;
    return n;
  }
};

// A coastline feature of many short chains (more than 64 coordinate reads).
TEST_PlLayer Coast(S32 chains, S32 y = 20) {
  TEST_PlLayer coast(61);
  TEST_PlFeature f{24, 29, 0x0F};
  for (S32 i = 0; i < chains; i++) {
    const S32 x = 2 + (i % 58);
    f.rings.push_back({{x, y + i / 58}, {x + 1, y + i / 58}});
  }
  coast.features.push_back(f);
  return coast;
}

class ChartFastMap : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    d = &CHART_DOUBLES_vInstall();
    TEST_CHART_Seams().L_CLOCK_qwGetTimeInMillis = Clock;
    TEST_CHART_vApplySeams();
    g_ms = 1000;
    g_bJump = false;
    T_CHART_FASTMAP_vResetForTest();
    TEST_CHART_vInstall();
    U_CHART_CACHE_vRegisterReaderThread();
    // The engine palette: entry k draws 0x1000 + k.
    for (U32 k = 0; k < 256; k++) pal[k] = static_cast<U16>(0x1000 + k);
    gr_SetColorPalette(pal, 256);
  }
  void TearDown() override {
    T_CHART_FASTMAP_vResetForTest();
    TEST_CHART_vUninstall();
    CHART_DOUBLES_vUninstall();
  }
  // The map context as the pane prepares it: every layer off.
  std::unique_ptr<MAPCONTEXT2> Map(const std::vector<TEST_PlLayer>& layers) {
    const MAPHEADER2 h = TEST_PL_WriteMap(layers);
    auto map = TEST_PL_Map(h, W, H);
    ch2_SetAllLayersOff(map.get());
    return map;
  }
  CHART_DOUBLES* d = nullptr;
  U16 pal[256];
};

TEST_F(ChartFastMap, OnlyLandLinesPointsAndLakesAreDrawn) {
  TEST_PlLayer depth(38);
  depth.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {TEST_PL_Square(5, 40, 30, 60)}});
  TEST_PlLayer lake(58);
  lake.features.push_back(TEST_PlFeature{32, 69, 0x0F, {}, {TEST_PL_Square(40, 40, 60, 60)}});
  auto map = Map({depth, Coast(1), lake});
  Picture p;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, FALSE), OK);
  EXPECT_TRUE(p.At(2, 20));    // the coastline
  EXPECT_TRUE(p.At(40, 50));   // the lake's outline
  EXPECT_FALSE(p.At(5, 50));   // the depth area stays off
  EXPECT_FALSE(p.At(50, 50));  // outlines only, no fill
  EXPECT_TRUE(ch2_IsLayerOn(map.get(), 61) && ch2_IsLayerOn(map.get(), 60) && ch2_IsLayerOn(map.get(), 58));
  EXPECT_FALSE(ch2_IsLayerOn(map.get(), 38));
}

TEST_F(ChartFastMap, AStoppedSliceContinuesWithTheNextBufferOfTheSameFeature) {
  const std::vector<TEST_PlLayer> layers = {Coast(300)};
  // One uninterrupted run.
  auto whole = Map(layers);
  Picture once;
  EXPECT_EQ(T_CHART_eRenderFastMap(whole.get(), &once.nvi, FALSE), OK);
  // Stopped by the clock at the first check, then continued.
  auto map = Map(layers);
  Picture sliced;
  g_bJump = true;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &sliced.nvi, FALSE), STOPPED);
  const T_CHART_FASTMAP_WALK* w = T_CHART_FASTMAP_pWalk(map.get());
  ASSERT_NE(w, nullptr);
  const UINT32 featureAt = w->feature.ulVectorOrRelationDataAddress;
  const UINT32 chainsDone = w->vector.ulCOORDSPointerCounter;
  EXPECT_GT(chainsDone, 50u);
  EXPECT_LT(chainsDone, 300u);
  EXPECT_LT(sliced.Count(), once.Count());
  S32 calls = 1;
  while (T_CHART_eRenderFastMap(map.get(), &sliced.nvi, TRUE) == STOPPED && calls < 100) {
    calls++;
    // Still in the same feature: it was not read again from its start.
    if (w->layer.usCurrentState != LAYERSTATE_ENDOF_LAYER2) {
      EXPECT_EQ(w->feature.ulVectorOrRelationDataAddress, featureAt);
    }
  }
  EXPECT_GE(calls, 4);
  EXPECT_EQ(sliced.pixels, once.pixels);
}

TEST_F(ChartFastMap, AContinueAfterTheEndStartsOver) {
  auto map = Map({Coast(3)});
  Picture p;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, FALSE), OK);
  const S32 n = p.Count();
  ASSERT_GT(n, 0);
  ASSERT_EQ(T_CHART_FASTMAP_pWalk(map.get())->layer.usCurrentState, LAYERSTATE_ENDOF_LAYER2);
  std::fill(p.pixels.begin(), p.pixels.end(), 0u);
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, TRUE), OK);
  EXPECT_EQ(p.Count(), n);
}

TEST_F(ChartFastMap, SegmentsAreClippedToTheBox) {
  TEST_PlLayer coast(61);
  // One end far outside on the right: drawn up to the image's edge.
  coast.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{10, 10}, {900, 10}}}});
  auto map = Map({coast});
  Picture p;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, FALSE), OK);
  for (S32 x = 10; x < W; x++) EXPECT_TRUE(p.At(x, 10)) << x;
  EXPECT_FALSE(p.At(9, 10));
  // Seen from far to the right both ends lie left of the box: nothing is drawn.
  Picture q;
  q.nvi.ptCenterRel = POINT{950, 32};
  auto again = Map({coast});
  EXPECT_EQ(T_CHART_eRenderFastMap(again.get(), &q.nvi, FALSE), OK);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(T_CHART_FASTMAP_ptTransform(&q.nvi, 10, 10, FALSE).x, 10 - 950 + 32);
}

TEST_F(ChartFastMap, OldEyesOnTheVendorSourceDoubleEveryOffset) {
  const struct {
    S32 x, y;
    BOOLEAN bDouble;
    S32 ex, ey;
  } cases[] = {{40, 32, FALSE, 40, 32}, {40, 32, TRUE, 48, 32}, {30, 25, TRUE, 28, 18}, {32, 32, TRUE, 32, 32}};
  Picture p;
  for (const auto& c : cases) {
    const POINT r = T_CHART_FASTMAP_ptTransform(&p.nvi, c.x, c.y, c.bDouble);
    EXPECT_EQ(r.x, c.ex);
    EXPECT_EQ(r.y, c.ey);
  }
  // Through the map: a coastline from (30, 25) to (34, 25) lands 14 pixels below the centre.
  TEST_PlLayer coast(61);
  coast.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{30, 25}, {34, 25}}}});
  auto map = Map({coast});
  p.nvi.bOldEyes = TRUE;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, FALSE), OK);
  for (S32 x = 28; x < 36; x++) EXPECT_TRUE(p.At(x, 18)) << x;
  EXPECT_FALSE(p.At(31, 25));
  // Not on another source.
  U_CHART_GENERIC_vResetForTest();  // the base-map source, not the vendor charts
  Picture plain;
  plain.nvi.bOldEyes = TRUE;
  auto map2 = Map({coast});
  EXPECT_EQ(T_CHART_eRenderFastMap(map2.get(), &plain.nvi, FALSE), OK);
  EXPECT_TRUE(plain.At(31, 25));
  EXPECT_FALSE(plain.At(29, 18));
}

TEST_F(ChartFastMap, HiddenChainsAreNotDrawn) {
  TEST_PlLayer lake(58);
  lake.features.push_back(TEST_PlFeature{32, 69, 0x0F, {}, {TEST_PL_Square(10, 10, 20, 20), TEST_PL_Square(30, 30, 40, 40)},
                                         {false, true}});
  auto map = Map({lake});
  Picture p;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, FALSE), OK);
  EXPECT_TRUE(p.At(10, 15));
  EXPECT_FALSE(p.At(30, 35));
}

TEST_F(ChartFastMap, AChartThatGoesAwayEndsTheMapWithSuccess) {
  auto map = Map({Coast(3)});
  TEST_CHART_vRemoveChart(0);
  Picture p;
  EXPECT_EQ(T_CHART_eRenderFastMap(map.get(), &p.nvi, FALSE), OK);
}

TEST_F(ChartFastMap, EachCallerContinuesItsOwnMap) {
  // Two panes on two maps, both stopped mid-map, continued in turns: each ends with the
  // outlines of a single-pane run of its own map.
  const std::vector<TEST_PlLayer> left = {Coast(300, 10)}, right = {Coast(200, 40)};
  Picture aloneLeft, aloneRight;
  {
    auto a = Map(left);
    EXPECT_EQ(T_CHART_eRenderFastMap(a.get(), &aloneLeft.nvi, FALSE), OK);
  }
  T_CHART_FASTMAP_vResetForTest();
  {
    auto b = Map(right);
    EXPECT_EQ(T_CHART_eRenderFastMap(b.get(), &aloneRight.nvi, FALSE), OK);
  }
  T_CHART_FASTMAP_vResetForTest();
  // Both maps are served as chart 0 in turn, so each pane reads its map right before its call.
  auto serve = [](const std::vector<TEST_PlLayer>& layers) { TEST_PL_WriteMap(layers); };
  auto mapLeft = Map(left), mapRight = Map(right);
  Picture pl, pr;
  g_bJump = true;
  serve(left);
  EXPECT_EQ(T_CHART_eRenderFastMap(mapLeft.get(), &pl.nvi, FALSE), STOPPED);
  serve(right);
  EXPECT_EQ(T_CHART_eRenderFastMap(mapRight.get(), &pr.nvi, FALSE), STOPPED);
  bool leftDone = false, rightDone = false;
  for (S32 i = 0; i < 100 && !(leftDone && rightDone); i++) {
    if (!leftDone) {
      serve(left);
      leftDone = T_CHART_eRenderFastMap(mapLeft.get(), &pl.nvi, TRUE) == OK;
    }
    if (!rightDone) {
      serve(right);
      rightDone = T_CHART_eRenderFastMap(mapRight.get(), &pr.nvi, TRUE) == OK;
    }
  }
  EXPECT_TRUE(leftDone && rightDone);
  EXPECT_EQ(pl.pixels, aloneLeft.pixels);
  EXPECT_EQ(pr.pixels, aloneRight.pixels);
}

}  // namespace
