// Coordinate chains and vectors, on chains written out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_vector.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"

namespace {

// Builds small hand-written chart images, runs them through the chart reader and compares the
// pixel points that come out. Serve lays out the bytes, Start sets scaling and origin and reads
// the layer and its feature, and Next fetches one buffer of points. A test calls them in that
// order, because the contexts carry the reading position from one call to the next. The state left
// in the layer context tells whether more points are to come.
typedef std::vector<std::pair<SINT, SINT>> Points;

Points PointsOf(const MAPDATA2& m) {
  Points p;
  // iCount counts coordinates, not points, so 64 points make 128. A lone last value would be
  // dropped.
  for (SINT i = 0; i + 1 < m.iCount; i += 2) p.emplace_back(m.iBuf[i], m.iBuf[i + 1]);
  return p;
}

class Vectors : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_CHART_vInstall();
    map.sMapHeader.iChartDeviceId = 0;
    map.sMapHeader.ulAddrOfTheFirstMapLayerRec = 0;
  }
  void TearDown() override { TEST_CHART_vUninstall(); }

  // One line feature (type 24) whose references are given; each reference's offset bits are
  // the index of a chain, replaced by the chain's offset. Chains follow the feature list.
  void Serve(const std::vector<U32>& refs, const std::vector<std::vector<U8>>& chains, U32 count = ~0u) {
    TEST_ChartBytes b = TEST_OneLayerAt29();
    const U32 n = count == ~0u ? static_cast<U32>(refs.size()) : count;
    // The length byte counts what follows it: 11 bytes of fixed fields, the count byte and 4 bytes
    // per reference, so one reference gives 16. It can describe at most 60 references (252).
    b.u16(0x8018).u8(static_cast<U32>(12 + 4 * refs.size())).u16(0).u16(0).u16(1).u16(1).u8(5).u8(0x0F).u8(0);
    b.u8(n);
    const size_t refsAt = b.size();
    for (size_t i = 0; i < refs.size(); ++i) b.u32(0);
    TEST_AppendLink(b, 0xFFFFFFFFu);
    std::vector<U32> at;
    for (const auto& c : chains) {
      at.push_back(static_cast<U32>(b.size()));
      b.v.insert(b.v.end(), c.begin(), c.end());
    }
    // Offsets are known only once the chains are appended, so the zeros written above are patched
    // here. The top two bits stay and the low byte picks the chain: 0xC0000002 becomes 0xC0000000
    // joined with the offset of chain 2.
    for (size_t i = 0; i < refs.size(); ++i) b.put32(refsAt + 4 * i, (refs[i] & 0xC0000000u) | at[refs[i] & 0xFF]);
    TEST_CHART_vSetChart(0, b.v);
  }
  void Start(SINT scaling, S32 originX = 0, S32 originY = 0) {
    map.sChartView.iScaling = scaling;
    // A negative origin is stored modulo 2^32, so -100 becomes 4294967196.
    map.sChartView.ulViewOrigX = static_cast<UINT32>(originX);
    map.sChartView.ulViewOrigY = static_cast<UINT32>(originY);
    ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
    ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x80000000u);
  }
  ERRORCODE Next() { return ch2_GetVector(&map, layer.get(), &feature, &vector, &buffer); }

  MAPCONTEXT2 map{};
  std::unique_ptr<LAYERCONTEXT2> layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 feature{};
  VECTORCONTEXT2 vector{};
  MAPDATA2 buffer{};
};

TEST_F(Vectors, OneMoveAtEveryKindOfScaling) {
  const std::vector<U8> chain = {100, 0, 100, 0, 0x12, 0x00};
  const struct {
    SINT s;
    Points points;
  } cases[] = {{0, {{100, 100}, {101, 102}}}, {1, {{50, 50}, {50, 51}}}, {-2, {{400, 400}, {404, 408}}}};
  // From (100,100) the byte 0x12 moves x by 1 and y by 2. Scaling 1 halves and rounds down, taking
  // 101 to 50 and 102 to 51; scaling -2 multiplies by 4, giving 404 and 408.
  for (const auto& c : cases) {
    Serve({0x80000000u}, {chain});
    Start(c.s);
    EXPECT_EQ(Next(), 0x80000000u) << c.s;
    EXPECT_EQ(PointsOf(buffer), c.points) << c.s;
    EXPECT_EQ(layer->usCurrentState, LAYERSTATE_ENDOF_RECORD2);
    EXPECT_EQ(Next(), 0x80000000u);
    EXPECT_EQ(buffer.iCount, 0);
  }
  // Two moves inside one pixel: the first emits nothing, the second carries into x.
  Serve({0x80000000u}, {{100, 0, 100, 0, 0x10, 0x10, 0x00}});
  Start(1);
  EXPECT_EQ(Next(), 0x80000000u);
  EXPECT_EQ(PointsOf(buffer), (Points{{50, 50}, {51, 50}}));
}

TEST_F(Vectors, OpcodeForms) {
  const struct {
    std::vector<U8> ops;
    SINT dx, dy;
  } cases[] = {
      {{0x85, 0xFE}, -2, 5},        {{0x38, 0x7F}, 3, 127},       {{0x89, 0x05, 0xFB}, 5, -5},
      {{0x9F}, -7, -1},             {{0x08, 0x80}, 0, -128},      {{0x8A, 0x81}, -127, -6},
      {{0x88, 0x34, 0x12, 0x02, 0x00}, 0x1234 - 100, 2 - 100},
  };
  // Each nibble is a signed step, x in the high one, so 0x9F is -7, -1. A nibble of 8 takes its
  // step from a following signed byte: 0x85 0xFE is -2, 5. The byte 0x89 takes both steps from
  // bytes, and 0x88 gives an absolute 16-bit position, here x 0x1234 and y 2, hence the minus 100
  // in the table.
  for (const auto& c : cases) {
    std::vector<U8> chain = {100, 0, 100, 0};
    chain.insert(chain.end(), c.ops.begin(), c.ops.end());
    chain.push_back(0x00);
    for (SINT s : {0, 2}) {
      Serve({0x80000000u}, {chain});
      Start(s);
      EXPECT_EQ(Next(), 0x80000000u);
      const Points p = PointsOf(buffer);
      ASSERT_EQ(p.size(), 2u) << int(c.ops[0]);
      // Exact at every scaling: the point is the grid point shifted by s.
      EXPECT_EQ(p[1].first, (100 + c.dx) >> s) << int(c.ops[0]) << " s " << s;
      EXPECT_EQ(p[1].second, (100 + c.dy) >> s) << int(c.ops[0]) << " s " << s;
    }
  }
}

TEST_F(Vectors, FullBufferResumesWithItsLastPoint) {
  std::vector<U8> chain = {0, 0, 0, 0};
  for (int i = 0; i < 69; ++i) chain.push_back(0x11);
  chain.push_back(0x00);
  Serve({0x80000000u}, {chain});
  Start(0);
  // The chain has 70 points, 0 to 69. The first call hands out 64 of them, up to 63; the second
  // repeats 63, so lines drawn buffer by buffer stay joined, and adds the last six.
  EXPECT_EQ(Next(), 0x10008103u);
  Points p = PointsOf(buffer);
  ASSERT_EQ(p.size(), 64u);
  EXPECT_EQ(p[63], std::make_pair(63, 63));
  EXPECT_EQ(layer->usCurrentState, LAYERSTATE_BUFFER_FULL2);
  EXPECT_EQ(Next(), 0x80000000u);
  p = PointsOf(buffer);
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[0], std::make_pair(63, 63));
  EXPECT_EQ(p[6], std::make_pair(69, 69));
}

TEST_F(Vectors, PartsAndContinuations) {
  Serve({0x80000000u, 0x00000001u, 0xC0000002u},
        {{1, 0, 1, 0, 0x11, 0x00}, {2, 0, 2, 0, 0x00}, {3, 0, 3, 0, 0x01, 0x00}});
  Start(0);
  // Bit 31 of a reference starts a part and bit 30 marks it hidden. The second reference has
  // neither, so the first call returns a code of its own: the part goes on in the next chain.
  EXPECT_EQ(Next(), 0x10008112u);
  EXPECT_EQ(PointsOf(buffer), (Points{{1, 1}, {2, 2}}));
  EXPECT_EQ(Next(), 0x80000000u);
  EXPECT_EQ(PointsOf(buffer), (Points{{2, 2}}));
  EXPECT_EQ(layer->usCurrentState, LAYERSTATE_BUFFER_RETURNED2);
  EXPECT_FALSE(vector.bIsHiddenLine);
  EXPECT_EQ(Next(), 0x80000000u);
  EXPECT_EQ(PointsOf(buffer), (Points{{3, 3}, {3, 4}}));
  EXPECT_TRUE(vector.bIsHiddenLine);
  EXPECT_EQ(layer->usCurrentState, LAYERSTATE_ENDOF_RECORD2);
  EXPECT_EQ(vector.ulCOORDSPointerCounter, 3u);
}

TEST_F(Vectors, SecondListOfAnAreaItem) {
  TEST_ChartBytes b = TEST_OneLayerAt29();
  b.u16(0x8019).u8(21).u16(0).u16(0).u16(9).u16(9).u8(42);   // type 25 at 29, one item
  b.u8(0x0F).u8(0).u8(1).u32(60).u8(1).u32(66);               // zoom, attributes, two lists
  TEST_AppendLink(b, 0xFFFFFFFFu);                            // 53
  ASSERT_EQ(b.size(), 60u);
  b.u16(1).u16(1).u8(0x11).u8(0x00);                          // 60: the outline
  b.u16(5).u16(5).u8(0x10).u8(0x00);                          // 66: the second list's chain
  TEST_CHART_vSetChart(0, b.v);
  Start(0);
  EXPECT_EQ(ch2_GetVector(&map, layer.get(), &feature, &vector, &buffer), 0x80000000u);
  EXPECT_EQ(PointsOf(buffer), (Points{{1, 1}, {2, 2}}));
  // The first walk has run to the end of the record, so the state is set back by hand before the
  // same feature's list at 66 is read.
  layer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  EXPECT_EQ(ch2_GetVectorForBridge(&map, layer.get(), &feature, &vector, &buffer), 0x80000000u);
  EXPECT_EQ(PointsOf(buffer), (Points{{5, 5}, {6, 5}}));
  EXPECT_EQ(layer->usCurrentState, LAYERSTATE_ENDOF_RECORD2);
}

TEST_F(Vectors, NoReferences) {
  Serve({}, {});
  Start(0);
  EXPECT_EQ(Next(), 0x80000000u);
  EXPECT_EQ(buffer.iCount, 0);
  EXPECT_EQ(layer->usCurrentState, LAYERSTATE_ENDOF_RECORD2);
}

TEST_F(Vectors, ReferenceListLeavingItsRecord) {
  // A count of 200 references in a record that holds one: the feature reader refuses it.
  Serve({0x80000000u}, {{1, 0, 1, 0, 0x00}}, 200);
  // Start is not used here because it asserts that the feature can be read.
  ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
  EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x8130u);
}

TEST_F(Vectors, WidestGridZoomedOut) {
  // A grid of 131,071 units zoomed out as far as it goes: chart view scaling 7.
  map.sMapHeader.slRightInMercatorMeters = 1000000;
  map.sMapHeader.slTopInMercatorMeters = 1000000;
  // 131071 << 14 is 2,147,467,264; one grid unit more would reach 2^31.
  map.sMapHeader.slResolutionX = 131071 << 14;
  map.sMapHeader.slResolutionY = 131071 << 14;
  map.sMapHeader.iMaxScale = 21;
  map.sMapHeader.sEnvLim = {6, 14};
  // Beyond min(14 + 6, 21): reported, with the zoom set for the whole map.
  ASSERT_EQ(ch2_CalcMapZoom(&map, 21, 0, 0), 0x10008101u);
  map.sMapView.fRange = 1;
  ch2_CalcChartView(&map);
  ASSERT_EQ(map.sChartView.iScaling, 7);
  Serve({0x80000000u}, {{0xE8, 0x03, 0xE8, 0x03, 0x89, 0x7F, 0x7F, 0x89, 0x7F, 0x7F, 0x89, 0x7F, 0x81, 0x00}});
  Start(7);
  EXPECT_EQ(Next(), 0x80000000u);
  // x 1000, 1127, 1254, 1381; y the same, then back to 1127: each floor(v / 128).
  EXPECT_EQ(PointsOf(buffer), (Points{{7, 7}, {8, 8}, {9, 9}, {10, 8}}));
  // Beyond the tables the decoder refuses before reading.
  for (SINT s : {8, -15}) {
    // Scaling 7 decodes here and -14 in the next test, so these two values lie one step outside
    // the range.
    Start(s);
    EXPECT_EQ(Next(), 0x810Bu) << s;
  }
}

TEST_F(Vectors, OverZoomedMovesStayInside64Bits) {
  std::vector<U8> chain = {0, 0, 0, 0};
  for (int i = 0; i < 2000; ++i) chain.insert(chain.end(), {0x80, 0x7F});
  chain.push_back(0x00);
  Serve({0x80000000u}, {chain});
  Start(-14);
  Points all;
  ERRORCODE e;
  int calls = 0;
  // Each full buffer is followed by one that repeats its last point, so 2000 moves need about 32
  // calls at most; the cap of 100 ends a walk that makes no progress. The last buffer comes with
  // another code and is appended after the loop.
  while ((e = Next()) == 0x10008103u && ++calls < 100) {
    const Points p = PointsOf(buffer);
    all.insert(all.end(), p.begin(), p.end());
  }
  EXPECT_EQ(e, 0x80000000u);
  const Points p = PointsOf(buffer);
  all.insert(all.end(), p.begin(), p.end());
  EXPECT_EQ(all[1].first, 127 << 14);
  EXPECT_EQ(all[5].first, 5 * (127 << 14));
  // Without a limit x would reach 254,000 << 14, or 4,161,536,000. The expected end is held at
  // 2^30, which the moves pass at number 517.
  EXPECT_EQ(all.back().first, 1 << 30);
  EXPECT_EQ(all.back().second, 0);
}

TEST_F(Vectors, ViewOriginLeftOfAndBelowTheMap) {
  for (SINT s : {0, 1, -1}) {
    Serve({0x80000000u}, {{0, 0, 0, 0, 0x11, 0x00}});
    Start(s, -100, -100);
    EXPECT_EQ(Next(), 0x80000000u);
    // Points are relative to the origin, so grid 0 lies at 100. At scaling 1 both 100 and 101 fall
    // on pixel 50, and the second point is left out.
    const SINT at = s >= 0 ? 100 >> s : 200;
    const SINT next = s >= 0 ? 101 >> s : 202;
    Points expected = {{at, at}};
    if (next != at) expected.emplace_back(next, next);
    EXPECT_EQ(PointsOf(buffer), expected) << s;
  }
}

}  // namespace
