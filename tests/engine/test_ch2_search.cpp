// Chart searches on maps written with the chart writer (pinned against hand-written bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_search.h"
#include "support/chart_memory.h"
#include "support/chart_writer.h"

namespace {

constexpr UCHAR kBCNSAW = 8;   // uniqid at list position 0
constexpr U32 kUniqidMask = 0x80000000u;

struct Feature {
  U8 type;                 // 40, 44, 45 points; 24 lines; 32 areas
  S32 x = 0, y = 0;        // points: metres
  U32 id = 0;              // uniqid, 0: none stored
  std::vector<std::vector<std::pair<S32, S32>>> rings;   // lines and areas: grid units
  std::vector<U8> rawChain;                              // a chain written as given
  U16 box[4] = {0, 0, 0, 0};                             // grid box; 0s: from the rings
};

Feature Point(U8 type, S32 x, S32 y, U32 id = 0) {
  Feature f;
  f.type = type;
  f.x = x;
  f.y = y;
  f.id = id;
  return f;
}
Feature Chained(U8 type) {
  Feature f;
  f.type = type;
  return f;
}

struct Layer {
  U8 code;
  std::vector<Feature> features;
};

// One map of 100 km x 100 km in 1000 x 1000 grid units (100 m each) from Mercator 0,0.
struct MapSpec {
  U16 code = 0;
  S32 left = 0, bottom = 0, right = 100000, top = 100000;
  std::vector<Layer> layers;
};

std::vector<U8> Id(U32 id) { return {U8(id), U8(id >> 8), U8(id >> 16), U8(id >> 24)}; }

// Writes the maps; returns their headers as loaded (resolution x 2^14).
std::vector<MAPHEADER2> WriteChart(const std::vector<MapSpec>& maps) {
  TEST_ChartWriter w;
  w.start();
  std::vector<MAPHEADER2> headers;
  for (const MapSpec& m : maps) {
    // Chains first, then the layer list, then the feature lists.
    std::vector<std::vector<std::vector<U32>>> refs(m.layers.size());
    for (size_t li = 0; li < m.layers.size(); ++li) {
      for (const Feature& f : m.layers[li].features) {
        std::vector<U32> r;
        if (!f.rawChain.empty()) {
          r.push_back(0x80000000u | static_cast<U32>(w.here()));
          w.bytes.insert(w.bytes.end(), f.rawChain.begin(), f.rawChain.end());
        }
        for (const auto& ring : f.rings) {
          r.push_back(0x80000000u | static_cast<U32>(w.here()));
          const auto c = TEST_EncodeChain(ring);
          w.bytes.insert(w.bytes.end(), c.begin(), c.end());
        }
        refs[li].push_back(r);
      }
    }
    const U32 firstLayer = static_cast<U32>(w.here());
    std::vector<size_t> firstFeatureAt;
    for (const Layer& l : m.layers) {
      bool ids = false;
      for (const Feature& f : l.features) ids |= f.id != 0;
      size_t body = 0;
      w.record(18, [&](TEST_RecordBody& b) {
        b.u8(l.code).u16(0).u32(0).u32(0).s32(0).s32(0);
        if (ids) b.u8(kBCNSAW).u32(kUniqidMask).u32(0);
      }, 0, -1, true, &body);
      firstFeatureAt.push_back(body + 3);
    }
    w.link(0xFFFFFFFFu);
    for (size_t li = 0; li < m.layers.size(); ++li) {
      w.put32(firstFeatureAt[li], static_cast<U32>(w.here()));
      bool ids = false;
      for (const Feature& f : m.layers[li].features) ids |= f.id != 0;
      for (size_t fi = 0; fi < m.layers[li].features.size(); ++fi) {
        const Feature& f = m.layers[li].features[fi];
        const std::vector<U8> attributes = ids ? Id(f.id) : std::vector<U8>();
        if (f.type == 40 || f.type == 44) {
          w.record(f.type, [&](TEST_RecordBody& b) {
            b.u8(kBCNSAW).u8(0x0F).attributes(attributes);
            if (f.type == 44) b.u16(0x4005);
            b.s32(f.x).s32(f.y);
          });
        } else if (f.type == 45) {
          w.record(45, [&](TEST_RecordBody& b) {
            b.s32(f.x).s32(f.y).u16(0).u16(0).u8(kBCNSAW).u8(0x0F).attributes(attributes);
            b.u16(0x4003).u16(0).u16(0);
          });
        } else {
          U16 box[4] = {f.box[0], f.box[1], f.box[2], f.box[3]};
          if (box[2] == 0) {
            box[0] = box[1] = 65535;
            for (const auto& ring : f.rings)
              for (const auto& [x, y] : ring) {
                box[0] = std::min<U16>(box[0], static_cast<U16>(x));
                box[1] = std::min<U16>(box[1], static_cast<U16>(y));
                box[2] = std::max<U16>(box[2], static_cast<U16>(x));
                box[3] = std::max<U16>(box[3], static_cast<U16>(y));
              }
          }
          w.record(f.type, [&](TEST_RecordBody& b) {
            b.u16(box[0]).u16(box[1]).u16(box[2]).u16(box[3]).u8(kBCNSAW).u8(0x0F).attributes(attributes).references(refs[li][fi]);
          });
        }
      }
      w.link(0xFFFFFFFFu);
    }
    MAPHEADER2 h{};
    h.iChartDeviceId = 0;
    h.iMapId = static_cast<SINT>(headers.size());
    h.usMapCode = m.code;
    h.slLeftInMercatorMeters = m.left;
    h.slBottomInMercatorMeters = m.bottom;
    h.slRightInMercatorMeters = m.right;
    h.slTopInMercatorMeters = m.top;
    h.slResolutionX = 1000 << 14;
    h.slResolutionY = 1000 << 14;
    h.ulAddrOfTheFirstMapLayerRec = firstLayer;
    headers.push_back(h);
  }
  TEST_CHART_vSetChart(0, w.bytes);
  return headers;
}

class Searches : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }

  // The map context on a map with screen pixels of 2^-s grid units (s <= 0: over-zoom).
  void Use(const MAPHEADER2& h, SINT s = 0) {
    map = std::make_unique<MAPCONTEXT2>();
    ch2_SetMapHeader(map.get(), &h);
    map->sMapZoom.iScaling = 14 + s;
    map->sChartView.iScaling = s;
    ch2_SetAllLayersOn(map.get());
  }
  void At(S32 x, S32 y) {
    search = std::make_unique<SEARCHCONTEXT2>();
    search->sCriteria.lLongitudeCoordinates = x;
    search->sCriteria.lLatitudeCoordinates = y;
    search->sCriteria.usVALFLAG = 2;
  }
  // Every result of a point search: the x of each point, then the final code.
  std::vector<S32> AllPoints(ERRORCODE* last) {
    std::vector<S32> xs;
    for (SINT restart = 1;; restart = 0) {
      FEATURECONTEXT2 f{};
      *last = ch2_FindPoint(map.get(), 0, &f, search.get(), restart, 0, 1);
      if (*last != ENG_SUCCESS) return xs;
      xs.push_back(static_cast<S32>(f.sFeatureRecordInfo.lLongitudeCoordinates));
      if (xs.size() > 100) return xs;
    }
  }

  std::unique_ptr<MAPCONTEXT2> map;
  std::unique_ptr<SEARCHCONTEXT2> search;
};

TEST_F(Searches, TwelvePointsInTwoBatches) {
  // Twelve points east of the position at 1-12 km, stored out of order.
  MapSpec m;
  m.layers.push_back({0, {}});
  for (S32 k : {7, 3, 12, 1, 9, 5, 11, 2, 8, 4, 10, 6}) {
    Feature f;
    f.type = 40;
    f.x = 1000 * k;
    f.y = 50000;
    m.layers[0].features.push_back(f);
  }
  Use(WriteChart({m})[0]);
  At(0, 50000);
  ERRORCODE last = 0;
  const std::vector<S32> xs = AllPoints(&last);
  EXPECT_EQ(last, CH2_NO_MORE_FEATURES);
  EXPECT_EQ(xs, (std::vector<S32>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000}));
  // The batch after the first held two.
  EXPECT_EQ(search->iNearestCount, 2);
  EXPECT_EQ(search->iSameDistNum, 10);

  // A limit of 5.5 km (in nautical miles) keeps five.
  At(0, 50000);
  search->sCriteria.fMaxDistance = 5500 / 1852.0;
  EXPECT_EQ(AllPoints(&last).size(), 5u);
}

TEST_F(Searches, EqualDistancesKeepFileOrderAndPointKinds) {
  // Two plain points, then a valued point and a sounding; in a second layer two points at the
  // same place, told apart by their identifiers.
  MapSpec m;
  m.layers.push_back({0, {}});
  m.layers.push_back({4, {}});
  m.layers.push_back({8, {}});
  m.layers[0].features = {Point(40, 40000, 50000), Point(40, 60000, 50000)};
  m.layers[1].features = {Point(44, 70000, 50000), Point(45, 80000, 50000)};
  m.layers[2].features = {Point(40, 90000, 90000, 2), Point(40, 90000, 90000, 1)};
  Use(WriteChart({m})[0]);
  ERRORCODE last = 0;
  At(0, 0);
  std::vector<UINT32> order;
  ATTRIBUTEINFO2 a{};
  FEATURECONTEXT2 f{};
  for (SINT restart = 1; ch2_FindPoint(map.get(), 8, &f, search.get(), restart, 0, 1) == ENG_SUCCESS; restart = 0) {
    ASSERT_EQ(ch2_GetSpecificAttribute(map.get(), &f, &a, 191), ENG_SUCCESS);
    order.push_back(a.uAttributeValue.UnSignedInteger);
  }
  EXPECT_EQ(order, (std::vector<UINT32>{2, 1}));
  const struct {
    UINT16 flag;
    std::vector<S32> xs;
  } cases[] = {{0, {40000, 60000}}, {1, {70000, 80000}}, {2, {40000, 60000, 70000, 80000}}};
  for (const auto& c : cases) {
    At(0, 50000);
    search->sCriteria.usVALFLAG = c.flag;
    std::vector<S32> xs = AllPoints(&last);
    xs.erase(std::remove(xs.begin(), xs.end(), 90000), xs.end());
    EXPECT_EQ(xs, c.xs) << c.flag;
    EXPECT_EQ(last, CH2_NO_MORE_FEATURES);
  }
  // Restart 0 on a context never started.
  search = std::make_unique<SEARCHCONTEXT2>();
  EXPECT_EQ(ch2_FindPoint(map.get(), 0, &f, search.get(), 0, 0, 1), CH2_ERR_NOT_STARTED);
  EXPECT_EQ(ch2_FindLine(map.get(), 0, &f, search.get(), 0, 0, 1, 0), CH2_ERR_NOT_STARTED);
  // A layer code that is not there, and a layer switched off.
  At(50000, 50000);
  EXPECT_EQ(ch2_FindPoint(map.get(), 12, &f, search.get(), 1, 0, 1), CH2_NO_MORE_FEATURES);
  ch2_SetAllLayersOff(map.get());
  EXPECT_EQ(ch2_FindPoint(map.get(), 0, &f, search.get(), 1, 0, 0), CH2_NO_MORE_FEATURES);
  EXPECT_EQ(ch2_FindPoint(map.get(), 0, &f, search.get(), 1, 0, 1), ENG_SUCCESS);
}

TEST_F(Searches, AreasWithHolesAndTheNearestBox) {
  MapSpec m;
  m.layers.push_back({2, {}});
  Feature ring = Chained(32);
  ring.rings = {{{100, 100}, {500, 100}, {500, 500}, {100, 500}, {100, 100}},
                {{200, 200}, {300, 200}, {300, 300}, {200, 300}, {200, 200}}};
  Feature far = Chained(32);
  far.rings = {{{700, 700}, {900, 700}, {900, 900}, {700, 900}, {700, 700}}};
  m.layers[0].features = {ring, far};
  Use(WriteChart({m})[0]);
  FEATURECONTEXT2 f{};
  // Inside the hole (25 km, 25 km = grid 250, 250): nothing.
  At(25000, 25000);
  EXPECT_EQ(ch2_FindArea(map.get(), 0, &f, search.get(), 1, 0, 1, 0), CH2_NO_MORE_FEATURES);
  // Inside the ring, outside the hole: the first area at distance 0, then nothing more.
  At(15000, 40000);
  ASSERT_EQ(ch2_FindArea(map.get(), 0, &f, search.get(), 1, 0, 1, 0), ENG_SUCCESS);
  EXPECT_EQ(f.iLowerLeftLonInPixels, 100);
  EXPECT_EQ(search->fDistanceTable[0], 0.0);
  EXPECT_EQ(ch2_FindArea(map.get(), 0, &f, search.get(), 0, 0, 1, 0), CH2_NO_MORE_FEATURES);
  // Outside both: with the nearest box the search ends at the first area met.
  At(60000, 60000);
  EXPECT_EQ(ch2_FindArea(map.get(), 0, &f, search.get(), 1, 0, 1, 0), CH2_NO_MORE_FEATURES);
  ASSERT_EQ(ch2_FindArea(map.get(), 0, &f, search.get(), 1, 0, 1, 1), ENG_SUCCESS);
  EXPECT_EQ(f.iLowerLeftLonInPixels, 100);
  EXPECT_EQ(search->iNearestCount, 1);
  // The box corner (50 km, 50 km) is 10 km east and north: about 14.1 km.
  EXPECT_NEAR(search->fDistanceTable[0] * 1852.0, std::hypot(10000.0, 10000.0), 200.0);
  EXPECT_EQ(ch2_FindArea(map.get(), 0, &f, search.get(), 0, 0, 1, 1), CH2_NO_MORE_FEATURES);
}

TEST_F(Searches, LinesBySegmentsAndVertices) {
  MapSpec m;
  m.layers.push_back({1, {}});
  Feature diagonal = Chained(24);
  diagonal.rings = {{{0, 0}, {100, 100}}};
  Feature away = Chained(24);   // its box misses the position
  away.rings = {{{300, 0}, {400, 0}}};
  m.layers[0].features = {diagonal, away};
  Use(WriteChart({m})[0]);
  FEATURECONTEXT2 f{};
  At(6000, 4000);   // grid 60, 40
  ASSERT_EQ(ch2_FindLine(map.get(), 0, &f, search.get(), 1, 0, 1, 0), ENG_SUCCESS);
  EXPECT_DOUBLE_EQ(search->fDistanceTable[0], std::sqrt(200.0));   // the foot at 50, 50
  EXPECT_EQ(search->iNearestCount, 1);
  EXPECT_EQ(ch2_FindLine(map.get(), 0, &f, search.get(), 0, 0, 1, 0), CH2_NO_MORE_FEATURES);
  // Vertices only: both lines, each by its nearest vertex.
  At(6000, 4000);
  ASSERT_EQ(ch2_FindLine(map.get(), 0, &f, search.get(), 1, 0, 1, 1), ENG_SUCCESS);
  ASSERT_EQ(search->iNearestCount, 2);
  EXPECT_DOUBLE_EQ(search->fDistanceTable[0], std::hypot(40.0, 60.0));
  EXPECT_DOUBLE_EQ(search->fDistanceTable[1], std::hypot(240.0, 40.0));
  EXPECT_EQ(search->sCriteria.usVALFLAG, 0);
}

TEST_F(Searches, ZeroLengthSegmentGivesTheVertexDistance) {
  // Chain: 10,10 then 0x89 0 0 (a repeated point), then 0x89 0 20 (north); box 0,0-40,20.
  MapSpec m;
  m.layers.push_back({1, {}});
  Feature f = Chained(24);
  f.rawChain = {10, 0, 10, 0, 0x89, 0x00, 0x00, 0x89, 0x00, 0x14, 0x00};
  f.box[0] = 0, f.box[1] = 0, f.box[2] = 40, f.box[3] = 20;
  m.layers[0].features = {f};
  Use(WriteChart({m})[0], -2);   // four pixels per grid unit: the start at pixel 40, 40
  At(1075, 900);                  // pixel 43, 36: below the northward segment's range
  FEATURECONTEXT2 out{};
  ASSERT_EQ(ch2_FindLine(map.get(), 0, &out, search.get(), 1, 0, 1, 0), ENG_SUCCESS);
  EXPECT_DOUBLE_EQ(search->fDistanceTable[0], 5.0);
  // West of the chain: the northward segment's foot is its start.
  At(700, 1000);                  // pixel 28, 40
  ASSERT_EQ(ch2_FindLine(map.get(), 0, &out, search.get(), 1, 0, 1, 0), ENG_SUCCESS);
  EXPECT_DOUBLE_EQ(search->fDistanceTable[0], 12.0);
}

TEST(SearchBoxes, CheckBoundingBoxesInMeters) {
  const struct {
    S32 a[4];
    SINT want;
  } cases[] = {
      {{10, 10, 20, 20}, 2},        // inside
      {{-50, 10, -1, 20}, 0},       // wholly left
      {{10, 101, 20, 120}, 0},      // wholly above
      {{-10, 10, 20, 20}, 1},       // overlapping
      {{90, 10, -90, 20}, 1},       // across the meridian
  };
  for (const auto& c : cases)
    EXPECT_EQ(ch2_CheckBoundingBoxesInMeters(c.a[0], c.a[1], c.a[2], c.a[3], 0, 0, 100, 100), c.want) << c.a[0];
}

class ById : public Searches {
 protected:
  // Map 0 without the identifier, map 1 with it at (70 km, 70 km) and a second copy at
  // (20 km, 20 km) in map 0's layer of a second id.
  void SetUp() override {
    Searches::SetUp();
    MapSpec m0, m1;
    m0.code = 10;
    m1.code = 11;
    m0.layers.push_back({0, {Point(40, 20000, 20000, 5), Point(40, 30000, 30000, 6)}});
    m1.layers.push_back({0, {Point(40, 70000, 70000, 77), Point(40, 80000, 80000, 5)}});
    headers = WriteChart({m0, m1});
    directory = MAPDIRECTORY2{2, 2, headers.data()};
    map = std::make_unique<MAPCONTEXT2>();
  }
  std::vector<MAPHEADER2> headers;
  MAPDIRECTORY2 directory{};
  FEATURECONTEXT2 f{};
};

TEST_F(ById, FindPointByID) {
  ASSERT_EQ(ch2_FindPointByID(0, &directory, 77, map.get(), &f), ENG_SUCCESS);
  EXPECT_EQ(map->sMapHeader.usMapCode, 11);
  EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, 70000);
  ASSERT_EQ(ch2_FindPointByID(0, &directory, 5, map.get(), &f), ENG_SUCCESS);
  EXPECT_EQ(map->sMapHeader.usMapCode, 10);
  EXPECT_EQ(ch2_FindPointByID(0, &directory, 78, map.get(), &f), CH2_ID_NOT_FOUND);
}

TEST_F(ById, FindPointByIDInAreaIgnoresMatchesOutsideTheBox) {
  FINDBYIDREQUEST2 q{60000, 60000, 90000, 90000, &directory, 5, map.get(), &f};
  ASSERT_EQ(ch2_FindPointByIDInArea(0, &q), ENG_SUCCESS);
  EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, 80000);   // not map 0's at 20 km
  q.slLeft = q.slBottom = 85000;
  EXPECT_EQ(ch2_FindPointByIDInArea(0, &q), CH2_ID_NOT_FOUND);
}

TEST_F(ById, MultipleIdentifiers) {
  auto set = std::make_unique<SEARCHRESULTSET2>();
  // The whole world: id 5 matches twice (maps 0 and 1), so two entries for two identifiers.
  const UINT32 ids[] = {5, 6, 77};
  FINDBYIDSREQUEST2 q{-CH2_MAX_X, -CH2_MAX_Y, CH2_MAX_X, CH2_MAX_Y, &directory, ids, 2, set.get()};
  ASSERT_EQ(ch2_FindPointByMultipeIDsInArea(0, &q), ENG_SUCCESS);
  EXPECT_EQ(set->ulCount, 2u);
  EXPECT_EQ(set->sFeature[0].sFeatureRecordInfo.lLongitudeCoordinates, 20000);
  EXPECT_EQ(set->sFeature[1].sFeatureRecordInfo.lLongitudeCoordinates, 30000);
  EXPECT_EQ(set->sMap[1].sMapHeader.usMapCode, 10);
  // Stored count 8 with three identifiers: output full, nothing written.
  set->ulCount = 8;
  auto before = std::make_unique<SEARCHRESULTSET2>();
  std::memcpy(before.get(), set.get(), sizeof *set);
  q.pulIdentifiers = ids;
  q.iNumberOfIdentifiers = 3;
  EXPECT_EQ(ch2_FindPointByMultipeIDsInArea(0, &q), CH2_BUFFER_FULL);
  EXPECT_EQ(std::memcmp(before.get(), set.get(), sizeof *set), 0);
  // Stored count 9 with id 77 alone: the last entry.
  set->ulCount = 9;
  q.pulIdentifiers = ids + 2;
  q.iNumberOfIdentifiers = 1;
  ASSERT_EQ(ch2_FindPointByMultipeIDsInArea(0, &q), ENG_SUCCESS);
  EXPECT_EQ(set->ulCount, 10u);
  EXPECT_EQ(set->sMap[9].sMapHeader.usMapCode, 11);
  // None found in an empty set: not found; in a set with results: success, nothing counted.
  const UINT32 none[] = {99};
  q.pulIdentifiers = none;
  set->ulCount = 0;
  EXPECT_EQ(ch2_FindPointByMultipeIDsInArea(0, &q), CH2_ID_NOT_FOUND);
  set->ulCount = 3;
  EXPECT_EQ(ch2_FindPointByMultipeIDsInArea(0, &q), ENG_SUCCESS);
  EXPECT_EQ(set->ulCount, 3u);
}

}  // namespace
