// Layers and features of a chart map, on records written out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"

namespace {

// A layer record (type 18, 1-byte length) without masks, or with one mask entry.
void AppendLayer(TEST_ChartBytes& b, U8 code, U32 firstFeature, S32 lower = 0, S32 upper = 0, U16 flags = 0,
                 bool mask = false) {
  // The length counts the bytes behind the 3-byte head: 1 + 2 + 4 * 4 = 19, and 9 more for a mask
  // entry of one object code and two 4-byte masks. The whole record is 22 or 31 bytes, which the
  // offsets in the tests rely on.
  b.u16(0x8012 | flags).u8(mask ? 28 : 19);
  b.u8(code).u16(0x0102).u32(firstFeature).u32(0x0A0B0C0D).s32(lower).s32(upper);
  if (mask) b.u8(17).u32(0x11111111).u32(0x22222222);
}

// Fixture with a map view and one layer and feature context. A test serves a chart, selects a
// layer with ch2_GetLayer and then calls ch2_GetFeature until the end result; both walks keep
// their place in these contexts between calls.
class Features : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_CHART_vInstall();
    // 1000 x 1000 km in 1000 x 1000 grid units; chart view = grid units; the metre view is
    // the lower-left quarter; zoom level 5.
    map.sMapHeader.iChartDeviceId = 0;
    map.sMapHeader.iMapId = 0;
    map.sMapHeader.slRightInMercatorMeters = 1000000;
    map.sMapHeader.slTopInMercatorMeters = 1000000;
    // With iScaling at 14 this stands for 1000 grid units across 1000000 m, or 1000 m per pixel,
    // and fractions are cut: x = 1500 m gives pixel 1.
    map.sMapHeader.slResolutionX = 1000 << 14;
    map.sMapHeader.slResolutionY = 1000 << 14;
    map.sMapZoom.iScaling = 14;
    map.sMapView.sRightTopInMM = {500000, 500000};
    map.sChartView.iZoomLevel = 5;
    map.sVideoSize = {1000, 1000};
  }
  void TearDown() override { TEST_CHART_vUninstall(); }

  // Serves b with a layer list at offset 0 (one layer, then the end) and features from 29.
  void ServeLayerAt29(TEST_ChartBytes& b) {
    TEST_CHART_vSetChart(0, b.v);
    map.sMapHeader.ulAddrOfTheFirstMapLayerRec = 0;
  }
  static TEST_ChartBytes LayerHead(U8 code = 60) {
    TEST_ChartBytes b;
    // The layer is built with its mask entry and then cut back to 22 bytes with length 19. The
    // 7-byte end link brings the size to 29, the feature offset written here, so whatever a test
    // appends next is the first feature.
    AppendLayer(b, code, 29, 0, 0, 0, true);
    b.v.resize(22);   // the mask entry is checked separately below
    b.v[2] = 19;
    TEST_AppendLink(b, 0xFFFFFFFFu);
    return b;
  }

  MAPCONTEXT2 map{};
  std::unique_ptr<LAYERCONTEXT2> layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 feature{};
};

// What one call should return. Coordinates and value are compared for types 40 to 45, the class,
// zoom range and group flag for all of them.
struct Expected {
  UINT16 type;
  UCHAR cls;
  SCHAR zmin, zmax;
  SLONG x, y;
  double value;
  BOOL group;
};

// One list with line, area, point and relation types plus records that must be passed over. The
// vectors list collects, in writing order, where the vector data of each line or area begins, so
// it has to match the order of the returned features.
TEST_F(Features, OneRecordOfEachType) {
  TEST_ChartBytes b = LayerHead();
  std::vector<U32> vectors;
  // Length 12 holds four 2-byte corners and a 4-byte skip offset; the metre group below needs 20
  // for 4-byte corners. Groups are not returned as features themselves.
  b.u16(0x8013).u8(12).u16(10).u16(10).u16(20).u16(20).u32(static_cast<U32>(b.size() + 15));   // grid group
  b.u16(0x8113).u8(20).s32(1).s32(2).s32(3).s32(4).u32(static_cast<U32>(b.size() + 23));       // metre group
  // Bit 15 of the type word is clear here, unlike in the live records. Class 99 must not appear,
  // yet the length of 13, padding included, is still needed to reach the next record.
  b.u16(0x0028).u8(13).u8(99).u8(0x00).u8(0).s32(0).s32(0).pad(2);                            // deleted point
  // Bit 14 of the type word comes back as the group flag. The zoom byte has the minimum in its
  // high half and the maximum in its low half: 0x0F is 0 to 15. The two attribute bytes sit before
  // the vector data, so the vector address must step over them.
  b.u16(0xC018).u8(18).u16(1).u16(2).u16(3).u16(4).u8(11).u8(0x0F).u8(2).u16(0xAAAA);          // line 24
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400);
  b.u16(0x8020).u8(16).u16(1).u16(2).u16(3).u16(4).u8(12).u8(0x1E).u8(0);                       // area 32
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400);
  // Type 25 shares its box and class among its items, while zoom, attributes and vectors belong to
  // the item. An area item has two counted vector lists, each a count byte and 4 bytes per entry:
  // the first item takes 1 + 1 + 5 + 1 = 8 bytes, the second 13, and with 9 shared bytes the
  // length is 30.
  b.u16(0x8019).u8(30).u16(1).u16(2).u16(3).u16(4).u8(13);                                       // areas 25
  b.u8(0x12).u8(0);
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400).u8(0);
  b.u8(0x34).u8(1).u8(0xEE);
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400).u8(1).u32(0x80000500);
  // In type 26 the zoom byte is shared too, so both items come back with 2 to 5.
  b.u16(0x801A).u8(20).u16(1).u16(2).u16(3).u16(4).u8(14).u8(0x25);                              // areas 26
  b.u8(0);
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400).u8(0);
  b.u8(0);
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(0).u8(0);
  // Line items carry one counted vector list, where the area items above have two. As in type 25,
  // each item has its own zoom byte.
  b.u16(0x8021).u8(19).u16(1).u16(2).u16(3).u16(4).u8(15);                                       // lines 33
  b.u8(0x01).u8(0);
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400);
  b.u8(0x16).u8(0);
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(0);
  b.u16(0x8022).u8(16).u16(1).u16(2).u16(3).u16(4).u8(16).u8(0x02).u8(0);                        // lines 34
  vectors.push_back(static_cast<U32>(b.size()));
  b.u8(1).u32(0x80000400);
  b.u16(0x8032).u8(4).u8(1).u8(2).u8(3).u8(4);                                                   // type 50: passed
  b.u16(0x8028).u8(11).u8(17).u8(0x03).u8(0).s32(1000).s32(2000);                                 // point 40
  // Items hold 2-byte distances from the corner at 5000, 6000: 10 and 20 give 5010 and 6020. Class
  // and attribute length are stored per item; type 42 below shares the class.
  b.u16(0x8029).u8(25).s32(5000).s32(6000).u16(100).u16(200).u8(0x04);                           // points 41
  b.u8(18).u8(0).u16(10).u16(20);
  b.u8(19).u8(0).u16(30).u16(40);
  b.u16(0x802A).u8(24).s32(7000).s32(8000).u16(100).u16(200).u8(20).u8(0x05);                    // points 42
  b.u8(0).u16(1).u16(2);
  b.u8(0).u16(3).u16(4);
  b.u16(0x802C).u8(13).u8(21).u8(0x06).u8(0).u16(0x4005).s32(-3000).s32(4000);                   // valued 44
  // The attribute length is shared as well, and an item is a value word with two distances. 0x2001
  // decodes to -819.1 and 0xC003 to 300.0.
  b.u16(0x802D).u8(27).s32(9000).s32(10000).u16(100).u16(100).u8(22).u8(0x07).u8(0);             // soundings 45
  b.u16(0x2001).u16(5).u16(6);
  b.u16(0xC003).u16(7).u16(8);
  b.u16(0x8036).u8(12).u8(23).u8(0);                                                              // relation 54
  const U32 relation = static_cast<U32>(b.size());
  b.u8(1).u32(0x01020304).u8(2).u32(0x05060708);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  ServeLayerAt29(b);

  ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
  const Expected expected[] = {
      {24, 11, 0, 15, 0, 0, 0, TRUE},       {32, 12, 1, 14, 0, 0, 0, FALSE},   {25, 13, 1, 2, 0, 0, 0, FALSE},
      {25, 13, 3, 4, 0, 0, 0, FALSE},       {26, 14, 2, 5, 0, 0, 0, FALSE},    {26, 14, 2, 5, 0, 0, 0, FALSE},
      {33, 15, 0, 1, 0, 0, 0, FALSE},       {33, 15, 1, 6, 0, 0, 0, FALSE},    {34, 16, 0, 2, 0, 0, 0, FALSE},
      {40, 17, 0, 3, 1000, 2000, 0, FALSE}, {41, 18, 0, 4, 5010, 6020, 0, FALSE},
      {41, 19, 0, 4, 5030, 6040, 0, FALSE}, {42, 20, 0, 5, 7001, 8002, 0, FALSE},
      {42, 20, 0, 5, 7003, 8004, 0, FALSE}, {44, 21, 0, 6, -3000, 4000, 5.0, FALSE},
      {45, 22, 0, 7, 9005, 10006, -819.1, FALSE}, {45, 22, 0, 7, 9007, 10008, 300.0, FALSE},
      {54, 23, 0, 0, 0, 0, 0, FALSE},
  };
  // Index of the next expected vector address; the check after the loop makes sure that none was
  // left out.
  size_t v = 0;
  for (const Expected& e : expected) {
    ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x80000000u) << e.type;
    const FEATUREINFO2& i = feature.sFeatureRecordInfo;
    EXPECT_EQ(feature.usRecordTypeOfFeature, e.type);
    EXPECT_EQ(i.ucS57Type, e.cls) << e.type;
    EXPECT_EQ(i.cMinZoomLevel, e.zmin) << e.type;
    EXPECT_EQ(i.cMaxZoomLevel, e.zmax) << e.type;
    EXPECT_EQ(i.bGroupFlag, e.group) << e.type;
    EXPECT_EQ(layer->usCurrentState, LAYERSTATE_RETRIVED_FEATURE2);
    if (e.type >= 40 && e.type <= 45) {
      EXPECT_EQ(i.lLongitudeCoordinates, e.x) << e.type;
      EXPECT_EQ(i.lLatitudeCoordinates, e.y) << e.type;
      EXPECT_NEAR(i.fValue, e.value, 1e-9) << e.type;
    } else if (e.type != 54) {
      ASSERT_LT(v, vectors.size());
      EXPECT_EQ(feature.ulVectorOrRelationDataAddress, vectors[v++]) << e.type;
      EXPECT_EQ(feature.iLowerLeftLonInPixels, 1);
      EXPECT_EQ(feature.iUpperRightLatInPixels, 4);
    }
  }
  EXPECT_EQ(v, vectors.size());
  // The context still holds the last feature, the relation record: two pairs of one kind byte and
  // a 4-byte value make 10 bytes.
  EXPECT_EQ(feature.ulVectorOrRelationDataAddress, relation);
  EXPECT_EQ(feature.usLengthOfRelationData, 10u);
  EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x10008111u);
  EXPECT_EQ(layer->usCurrentState, LAYERSTATE_ENDOF_LAYER2);
  // Asking again after the end must give the end result again and not read on.
  EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x10008111u);
  EXPECT_EQ(ch2_GetLayer(&map, layer.get(), 0), 0x10008110u);
}

TEST_F(Features, AttributesAndMasksReachTheFeature) {
  TEST_ChartBytes b;
  AppendLayer(b, 60, 35, 0, 0, 0, true);   // 31 bytes with the mask of object code 17
  TEST_AppendLink(b, 0xFFFFFFFFu);
  ASSERT_EQ(b.size(), 38u);
  // The link at 31 loses its last three bytes. That does no harm here because the test selects the
  // first layer and never asks for a second.
  b.v.resize(35);                           // features from 35 overwrite the end record's tail
  b.u16(0x8028).u8(14).u8(17).u8(0x03).u8(3).raw({1, 2, 3}).s32(10).s32(20);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, b.v);
  map.sMapHeader.ulAddrOfTheFirstMapLayerRec = 0;
  ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
  const MAPLAYER2& info = layer->sLayerInformation;
  EXPECT_EQ(info.ucLayerCode, 60);
  EXPECT_EQ(info.usLayerDescription, 0x0102);
  EXPECT_EQ(info.ulAddressOfFirstFeatureRecord, 35u);
  EXPECT_EQ(info.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation, 0x0A0B0C0Du);
  EXPECT_EQ(info.sAttributesPresentMask[17].ulAttributeBitMask1, 0x11111111u);
  EXPECT_EQ(info.sAttributesPresentMask[17].ulAttributeBitMask2, 0x22222222u);
  ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x80000000u);
  EXPECT_EQ(feature.usLengthOfAttributeData, 3u);
  // The attributes start behind the 2-byte type, 1-byte length, class, zoom and attribute length.
  EXPECT_EQ(feature.ulAddressOfStartOfAttributes, 35u + 6);
  // The layer stores masks by object code, and the feature receives the one of its own class, 17.
  EXPECT_EQ(feature.sAttributesPresentMask.ulAttributeBitMask2, 0x22222222u);
  EXPECT_EQ(feature.sFeatureRecordInfo.lLatitudeCoordinates, 20);
}

TEST_F(Features, GroupsAndViewTests) {
  TEST_ChartBytes b = LayerHead();
  // A group in grid units beyond the 1000 x 1000 view, around one point; then a point outside
  // the zoom range; then one that passes every test.
  const size_t group = b.size();
  b.u16(0x8013).u8(12).u16(2000).u16(2000).u16(2100).u16(2100).u32(0);
  // The point itself lies inside the view and suits every zoom level, so it can be dropped only
  // through its group.
  b.u16(0x8028).u8(11).u8(30).u8(0x0F).u8(0).s32(1000).s32(1000);
  // The skip offset follows 3 bytes of head and 8 of corners. It is filled in now that the end of
  // the group is known.
  b.put32(group + 11, static_cast<U32>(b.size()));
  // Zoom 6 to 7 leaves out the map's level 5.
  b.u16(0x8028).u8(11).u8(31).u8(0x67).u8(0).s32(1000).s32(1000);
  b.u16(0x8028).u8(11).u8(32).u8(0x0F).u8(0).s32(1500).s32(2500);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  ServeLayerAt29(b);
  // Flag 1 turns on the view tests and drops class 30 with its group; flag 2 turns on the zoom
  // test and drops class 31; 3 does both. Selecting the layer again restarts the feature walk for
  // the next case.
  const struct {
    SINT flags;
    std::vector<UCHAR> classes;
  } cases[] = {{0, {30, 31, 32}}, {1, {31, 32}}, {2, {30, 32}}, {3, {32}}};
  for (const auto& c : cases) {
    ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
    std::vector<UCHAR> got;
    while (ch2_GetFeature(&map, layer.get(), &feature, c.flags) == 0x80000000u) got.push_back(feature.sFeatureRecordInfo.ucS57Type);
    EXPECT_EQ(got, c.classes) << c.flags;
  }
  // The point test places the point in screen pixels: 1500 m is 1 pixel at scaling 14.
  EXPECT_EQ(feature.sFeatureRecordInfo.lxViewCoordinates, 1);
  EXPECT_EQ(feature.sFeatureRecordInfo.lyViewCoordinates, 2);
}

TEST_F(Features, MultiplePointRecordsAgainstTheView) {
  TEST_ChartBytes b = LayerHead();
  // Type 41 whose box lies inside the view: its items are not tested one by one (the last one
  // lies outside the view and is still returned).
  b.u16(0x8029).u8(31).s32(100000).s32(100000).u16(100).u16(100).u8(0x0F);
  b.u8(1).u8(0).u16(0).u16(0);
  b.u8(2).u8(0).u16(50).u16(50);
  b.u8(3).u8(0).u16(60000).u16(0);
  // Type 45 reaching over the right edge: items up to the first one right of it.
  b.u16(0x802D).u8(39).s32(490000).s32(100000).u16(20000).u16(100).u8(4).u8(0x0F).u8(0);
  b.u16(0x4001).u16(0).u16(0);
  b.u16(0x4002).u16(5000).u16(0);
  b.u16(0x4003).u16(15000).u16(0);
  b.u16(0x4004).u16(1000).u16(0);
  b.u16(0x8028).u8(11).u8(99).u8(0x0F).u8(0).s32(1000).s32(1000);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  ServeLayerAt29(b);
  ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
  const struct {
    UCHAR cls;
    SLONG x, vx;
    double value;
    BOOL check;
  } expected[] = {{1, 100000, 100, 0, FALSE}, {2, 100050, 100, 0, FALSE}, {3, 160000, 160, 0, FALSE},
                  {4, 490000, 490, 1, TRUE},  {4, 495000, 495, 2, TRUE},  {99, 1000, 1, 0, TRUE}};
  for (const auto& e : expected) {
    ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 1), 0x80000000u) << int(e.cls);
    EXPECT_EQ(feature.sFeatureRecordInfo.ucS57Type, e.cls);
    EXPECT_EQ(feature.sFeatureRecordInfo.lLongitudeCoordinates, e.x) << int(e.cls);
    EXPECT_EQ(feature.sFeatureRecordInfo.lxViewCoordinates, e.vx) << int(e.cls);
    EXPECT_EQ(feature.sFeatureRecordInfo.lyViewCoordinates, e.cls == 99 ? 1 : 100);
    if (e.cls == 4) {
      EXPECT_EQ(feature.sFeatureRecordInfo.fValue, e.value);
    }
    // The flag is compared for items of multiple-point records; the single point is left out.
    if (e.cls != 99) {
      EXPECT_EQ(feature.bCheckWithinView, e.check) << int(e.cls);
    }
  }
  EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 1), 0x10008111u);
}

TEST(ValueWords, ScalesAndSign) {
  // The top two bits choose the factor 0.1, 1, 10 or 100, and the low 14 bits are a signed number.
  // 0x2001 has factor 0.1 and 8193 - 16384 = -8191, giving -819.1; 0xBFFF has factor 10 and -1,
  // giving -10.
  const struct {
    UINT16 word;
    double value;
  } cases[] = {{0x2001, -819.1}, {0x4005, 5.0}, {0xC003, 300.0}, {0x1FFF, 819.1}, {0xBFFF, -10.0}, {0x0000, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(ch2_DecodeValueWord(c.word), c.value, 1e-9) << c.word;
}

TEST_F(Features, DepthLayersAndTheirCount) {
  TEST_ChartBytes b;
  AppendLayer(b, 38, 0, 100, 300, 0x0000);
  AppendLayer(b, 38, 0, 100, 300, 0x0000);
  AppendLayer(b, 38, 0, 200, 300, 0x0000);
  AppendLayer(b, 40, 0);
  AppendLayer(b, 38, 0, 0, 0);        // 0, 0: passed over by the count
  AppendLayer(b, 38, 0, 1000, 0, 0x0100);   // feet
  AppendLayer(b, 37, 0, 5, 6, 0x0200);      // a line layer with depths in fathoms
  TEST_AppendLink(b, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, b.v);
  map.sMapHeader.ulAddrOfTheFirstMapLayerRec = 0;
  // Layers of code 38 are numbered from 1, and another code or the 0, 0 layer starts the numbering
  // afresh. Codes 40 and 37 have number 0. Units follow the flags: 2 without any, 3 for 0x0100 and
  // 4 for 0x0200, while code 40 has none.
  const struct {
    UCHAR code;
    UINT16 depthNo;
    UCHAR unit;
  } layers[] = {{38, 1, 2}, {38, 2, 2}, {38, 3, 2}, {40, 0, 0}, {38, 1, 2}, {38, 2, 3}, {37, 0, 4}};
  SINT restart = 1;
  for (const auto& l : layers) {
    ASSERT_EQ(ch2_GetLayer(&map, layer.get(), restart), 0x80000000u);
    restart = 0;
    EXPECT_EQ(layer->sLayerInformation.ucLayerCode, l.code);
    EXPECT_EQ(layer->iCurrentDepthLayerNumber, l.depthNo);
    EXPECT_EQ(layer->ucUnitOfMeasure, l.unit);
  }
  // The limits are stored in tenths: 6 reads as 0.6.
  EXPECT_EQ(layer->sLayerInformation.dLimitUpper, 0.6);
  EXPECT_EQ(ch2_GetLayer(&map, layer.get(), 0), 0x10008110u);
  // The call that met the end counted as well: seven layers and one more.
  EXPECT_EQ(map.usCurrentLayerNumber, 8);

  ASSERT_EQ(ch2_CountLayers(&map), 0x80000000u);
  EXPECT_EQ(map.usNumberOfLayers, 7);
  // The list holds the lower limits of the code 38 layers in their stored scale, largest first,
  // with the repeated 100 entered once. Unused places hold 0x7FFFFFFE.
  const SINT depths[] = {304, 200, 100, 0x7FFFFFFE};   // 1000 ft = 304.8 m, truncated
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map.slDepthValuesList[i], depths[i]) << i;

  TEST_ChartBytes three;
  AppendLayer(three, 38, 0, 100, 1);
  AppendLayer(three, 38, 0, 100, 1);
  AppendLayer(three, 38, 0, 200, 1);
  TEST_AppendLink(three, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, three.v);
  // The count must rebuild the list, or the 304 of the chart before would remain in it.
  ASSERT_EQ(ch2_CountLayers(&map), 0x80000000u);
  const SINT list[] = {200, 100, 0x7FFFFFFE, 0x7FFFFFFE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map.slDepthValuesList[i], list[i]) << i;

  TEST_ChartBytes empty;
  TEST_AppendLink(empty, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, empty.v);
  EXPECT_EQ(ch2_CountLayers(&map), 0x10008110u);
}

TEST_F(Features, LayerListStartingWithAGroup) {
  TEST_ChartBytes b;
  // The skip offset is the group's own 23 bytes plus two layers of 22, that is 67.
  b.u16(0x8013).u8(20).s32(0).s32(0).s32(100000).s32(100000).u32(23 + 44);   // group around two layers
  AppendLayer(b, 60, 0);
  AppendLayer(b, 64, 0);
  // A second group outside the view, whose layer is skipped.
  const size_t far = b.size();
  b.u16(0x8013).u8(20).s32(600000).s32(600000).s32(700000).s32(700000).u32(0);
  AppendLayer(b, 68, 0);
  // Behind 3 bytes of head and 16 of corners lies the skip offset; it leads past layer 68 to layer
  // 72.
  b.put32(far + 19, static_cast<U32>(b.size()));
  AppendLayer(b, 72, 0);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, b.v);
  ASSERT_EQ(ch2_CountLayers(&map), 0x80000000u);
  // A list that opens with a group counts as no layers, though the call succeeds and the walk
  // below still finds them.
  EXPECT_EQ(map.usNumberOfLayers, 0);
  std::vector<UCHAR> codes;
  for (SINT restart = 1; ch2_GetLayer(&map, layer.get(), restart) == 0x80000000u; restart = 0)
    codes.push_back(layer->sLayerInformation.ucLayerCode);
  EXPECT_EQ(codes, (std::vector<UCHAR>{60, 64, 72}));
}

TEST_F(Features, RelationDataInPortions) {
  TEST_ChartBytes b = LayerHead();
  // The body of 653 bytes does not fit a 1-byte length. It holds the class, a 2-byte attribute
  // length and 130 pairs of 5 bytes.
  b.u16(0x8076).u16(3 + 130 * 5).u8(23).u16(0);   // size code 1: a 2-byte attribute length
  for (int i = 0; i < 130; ++i) b.u8(i).u32(1000 + i);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  ServeLayerAt29(b);
  ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
  ASSERT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x80000000u);
  auto data = std::make_unique<RELATIONDATA2>();
  // One call delivers at most 128 pairs, and this result says that more are left. The next call,
  // without a restart, brings the remaining two.
  EXPECT_EQ(ch2_GetRelationData(0, &feature, data.get(), 1), 0x10008103u);
  EXPECT_EQ(data->iCount, 128);
  EXPECT_EQ(data->sPair[127].ucKind, 127);
  EXPECT_EQ(data->sPair[127].ulValue, 1127u);
  EXPECT_EQ(ch2_GetRelationData(0, &feature, data.get(), 0), 0x80000000u);
  EXPECT_EQ(data->iCount, 2);
  EXPECT_EQ(data->sPair[1].ulValue, 1129u);
  FEATURECONTEXT2 other{};
  other.usRecordTypeOfFeature = 40;
  EXPECT_EQ(ch2_GetRelationData(0, &other, data.get(), 1), 0x811Au);
  // Relation data that do not end on a whole pair are damaged.
  feature.usLengthOfRelationData -= 2;
  // 648 bytes remain: 128 whole pairs use 640 in this call, so the damage shows in the next one,
  // where 8 bytes are one pair and 3 over.
  ch2_GetRelationData(0, &feature, data.get(), 1);
  EXPECT_EQ(ch2_GetRelationData(0, &feature, data.get(), 0), 0x8130u);
}

TEST_F(Features, NoLayerSelected) {
  layer->usCurrentState = LAYERSTATE_NONESPECIFIED2;
  EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x8119u);
}

TEST_F(Features, DamagedListsEndAtOnce) {
  // A group in a feature list skipping to itself; one in a layer list; an attribute length of
  // 0xFFFFFFF0 in a type-25 item; a point record shorter than its fields.
  TEST_ChartBytes selfGroup = LayerHead();
  // The group starts at 29 and skips to 29. A skip that does not lead forward has to be refused,
  // or the walk could go round without end.
  selfGroup.u16(0x8013).u8(12).u16(0).u16(0).u16(1).u16(1).u32(29);
  TEST_ChartBytes attributes = LayerHead();
  // 0x8099 is type 25 with 4-byte lengths. Added to a 32-bit address, 0xFFFFFFF0 would wrap round
  // to a lower one, so the length must be held against the record's end first.
  attributes.u16(0x8099).u32(14).u16(0).u16(0).u16(1).u16(1).u8(1).u8(0x0F).u32(0xFFFFFFF0u);
  TEST_ChartBytes shortPoint = LayerHead();
  // Seven bytes end after the first coordinate; a point needs 11.
  shortPoint.u16(0x8028).u8(7).u8(1).u8(0x0F).u8(0).s32(0);
  for (TEST_ChartBytes* b : {&selfGroup, &attributes, &shortPoint}) {
    // The padding keeps a read past the record inside the file, so the damage must be found from
    // the lengths and not from running off the end.
    b->pad(64);
    ServeLayerAt29(*b);
    ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
    EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x8130u);
  }
  TEST_ChartBytes layerGroup;
  layerGroup.u16(0x8013).u8(20).s32(0).s32(0).s32(1).s32(1).u32(0);
  layerGroup.pad(32);
  TEST_CHART_vSetChart(0, layerGroup.v);
  EXPECT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x8130u);
  // A feature list that runs off the end of the file escapes.
  TEST_ChartBytes open = LayerHead();
  open.u16(0x8028).u8(11).u8(1).u8(0x0F).u8(0).s32(0).s32(0);
  ServeLayerAt29(open);
  ASSERT_EQ(ch2_GetLayer(&map, layer.get(), 1), 0x80000000u);
  // The complete point is still delivered; the next call finds no record behind it and throws
  // instead of returning a code.
  EXPECT_EQ(ch2_GetFeature(&map, layer.get(), &feature, 0), 0x80000000u);
  EXPECT_THROW(ch2_GetFeature(&map, layer.get(), &feature, 0), CH2_READ_ESCAPE);
}

TEST(LayerSwitches, OnOffAndCopy) {
  MAPCONTEXT2 a{}, b{};
  ch2_SetAllLayersOff(&a);
  ch2_SetLayerOn(&a, 38);
  ch2_SetLayerOn(&a, 255);
  // Switches are packed 32 to a word: code 38 is bit 6 of word 1, and code 255 falls into word 7.
  EXPECT_EQ(a.ulLayerOnOffFlags[1], 1u << 6);
  EXPECT_NE(ch2_IsLayerOn(&a, 255), 0u);
  EXPECT_EQ(ch2_IsLayerOn(&a, 37), 0u);
  // The destination comes first. Switching 38 off in the source afterwards shows that the target
  // has flags of its own.
  ch2_CopyLayerOnOffFlags(&b, &a);
  ch2_SetLayerOff(&a, 38);
  EXPECT_EQ(ch2_IsLayerOn(&a, 38), 0u);
  EXPECT_NE(ch2_IsLayerOn(&b, 38), 0u);
  ch2_SetAllLayersOn(&a);
  EXPECT_NE(ch2_IsLayerOn(&a, 0), 0u);
  EXPECT_EQ(ch2_GetLayerTypeFromLayerCode(38), 2);
  EXPECT_EQ(ch2_GetLayerIDFromLayerCode(38), 36);
}

}  // namespace
