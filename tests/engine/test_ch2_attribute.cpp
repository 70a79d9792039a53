// Attributes of chart features, on attribute bytes written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"

namespace {

// Class codes and attribute codes used below, with the list positions the tests rely on.
constexpr UCHAR kDEPARE = 41;   // 191 82 83 84 117 130 149 98 188 193 194
constexpr UCHAR kBCNSAW = 8;    // 191 1 72 73 75 76 77 80 81 85 90 96 103 105 109 112 112 ...
constexpr UCHAR kANNOTA = 201;  // 191 109 98 164 188 199 193 194
constexpr UCHAR kROAEDG = 208;  // 191 98 109 188 158 192 179 177 163 162 189 171 182 181 ...

// Mask bits for list positions.
ATTRIBUTESPRESENT2 Mask(std::initializer_list<int> positions) {
  ATTRIBUTESPRESENT2 m{0, 0};
  for (int p : positions) {
    if (p < 32)
      m.ulAttributeBitMask1 |= 1u << (31 - p);
    else
      m.ulAttributeBitMask2 |= 1u << (31 - (p - 32));
  }
  return m;
}

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }

  // A feature of the class whose attribute block (at offset 6 of chart 0, behind six bytes of
  // other data, and followed by 0xEE bytes that are not part of it) holds data.
  void Feature(UCHAR cls, ATTRIBUTESPRESENT2 mask, const std::vector<U8>& data, UCHAR unit = 0, SCHAR zmin = 0,
               SCHAR zmax = 15) {
    std::vector<U8> bytes(6, 0xAA);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), 8, 0xEE);
    TEST_CHART_vSetChart(0, bytes);
    map.sMapHeader.iChartDeviceId = 0;
    feature = FEATURECONTEXT2{};
    feature.sFeatureRecordInfo.ucS57Type = cls;
    feature.sFeatureRecordInfo.cMinZoomLevel = zmin;
    feature.sFeatureRecordInfo.cMaxZoomLevel = zmax;
    feature.sAttributesPresentMask = mask;
    feature.ulAddressOfStartOfAttributes = 6;
    feature.usLengthOfAttributeData = static_cast<UINT32>(data.size());
    feature.ucUnitOfMeasure = unit;
  }

  MAPCONTEXT2 map{};
  FEATURECONTEXT2 feature{};
  ATTRIBUTEINFO2 a{};
};

// A layer record with a mask entry for DEPARE, then a point record of class DEPARE whose
// attribute block holds uniqid, DRVAL1 and DRVAL2, read through the layer and feature walk.
TEST_F(Attributes, DepthAreaThroughTheFeatureWalk) {
  for (const auto& [flags, unit] : std::vector<std::pair<U16, UCHAR>>{{0x0000, 2}, {0x0100, 3}}) {
    TEST_ChartBytes b;
    b.u16(0x8012 | flags).u8(28);                                        // layer, 28 bytes
    b.u8(38).u16(0).u32(38).u32(0).s32(0).s32(20);                        // depth areas, features at 38
    b.u8(kDEPARE).u32(0xE0000000).u32(0);                                 // positions 0-2 present
    TEST_AppendLink(b, 0xFFFFFFFFu);
    ASSERT_EQ(b.size(), 38u);
    b.u16(0x8028).u8(23).u8(kDEPARE).u8(0x0F);                            // point, class, zoom 0-15
    b.u8(12).raw({0x04, 0x03, 0x02, 0x01, 0x7D, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00});
    b.s32(100).s32(200);
    TEST_AppendLink(b, 0xFFFFFFFFu);
    TEST_CHART_vSetChart(0, b.v);
    MAPCONTEXT2 m{};
    m.sMapHeader.iChartDeviceId = 0;
    m.sMapHeader.ulAddrOfTheFirstMapLayerRec = 0;
    m.ulAddrOfTheNextMapLayerRec = 0;
    auto layer = std::make_unique<LAYERCONTEXT2>();
    ASSERT_EQ(ch2_GetLayer(&m, layer.get(), 1), ENG_SUCCESS);
    FEATURECONTEXT2 f{};
    ASSERT_EQ(ch2_GetFeature(&m, layer.get(), &f, 0), ENG_SUCCESS);
    ASSERT_EQ(f.usLengthOfAttributeData, 12u);

    ASSERT_EQ(ch2_GetSpecificAttribute(&m, &f, &a, 82), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, 82);
    EXPECT_EQ(a.ucAttributeType, CH2_ATTR_FLOAT);
    EXPECT_DOUBLE_EQ(a.uAttributeValue.Float, 12.5);
    EXPECT_EQ(a.ucUnitOfMeasure, unit);
    ASSERT_EQ(ch2_GetSpecificAttribute(&m, &f, &a, 83), ENG_SUCCESS);
    EXPECT_DOUBLE_EQ(a.uAttributeValue.Float, 20.0);

    // A fresh feature's walk starts at its first attribute also without a restart.
    FEATURECONTEXT2 fresh = f;
    ASSERT_EQ(ch2_GetAttribute(&m, &fresh, &a, 0), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, 191);
    // The walk: uniqid, DRVAL1, DRVAL2, then the end.
    ASSERT_EQ(ch2_GetAttribute(&m, &f, &a, 1), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, 191);
    EXPECT_EQ(a.ucAttributeType, CH2_ATTR_UNSIGNED);
    EXPECT_EQ(a.uAttributeValue.UnSignedInteger, 0x01020304u);
    ASSERT_EQ(ch2_GetAttribute(&m, &f, &a, 0), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, 82);
    ASSERT_EQ(ch2_GetAttribute(&m, &f, &a, 0), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, 83);
    EXPECT_EQ(ch2_GetAttribute(&m, &f, &a, 0), CH2_NO_MORE_ATTRIBUTES);
  }
  // Without a depth layer the attribute keeps the table's unit 2.
  Feature(kDEPARE, Mask({0, 1}), {0, 0, 0, 0, 0x7D, 0, 0, 0});
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 82), ENG_SUCCESS);
  EXPECT_EQ(a.ucUnitOfMeasure, 2);
}

struct DecodeCase {
  const char* name;
  UCHAR cls;
  int position;
  UINT16 code;
  std::vector<U8> bytes;
  UCHAR type;
  double number;       // Float, SignedInteger or UnSignedInteger by type
  std::string text;    // A, S and L: the bytes
  UCHAR unit;
};

TEST_F(Attributes, OneValueOfEveryStorageLetter) {
  const std::vector<DecodeCase> cases = {
      {"A DATEND", 1, 4, 80, {3, 'a', 'b', 'c'}, CH2_ATTR_STRING, 3, "abc", 0},
      {"S telnum", 214, 14, 221, {2, '5', '6'}, CH2_ATTR_STRING, 2, "56", 0},
      {"L COLOUR", kBCNSAW, 2, 72, {3, 1, 3, 1}, CH2_ATTR_LIST, 3, "\x01\x03\x01", 0},
      {"B COMCHA", 112, 2, 74, {0x34, 0x12}, CH2_ATTR_TEXT_ID, 0x1234, "", 0},
      {"T OBJNAM", kANNOTA, 1, 109, {0x09, 0x00}, CH2_ATTR_TEXT_ID, 9, "", 0},
      {"E BCNSHP", kBCNSAW, 1, 1, {4}, CH2_ATTR_ENUM, 4, "", 0},
      {"G atrb1", kDEPARE, 9, 193, {0x10, 0x27}, CH2_ATTR_WORD, 10000, "", 0},
      {"H VALMAG scale 100", 91, 5, 140, {0x06, 0xFF}, CH2_ATTR_FLOAT, -2.5, "", 5},
      {"I ofsetx scale 1", 214, 3, 215, {0xF9, 0xFF, 0xFF, 0xFF}, CH2_ATTR_SIGNED, -7, "", 0},
      {"J HEIGHT scale 10", kBCNSAW, 10, 90, {0x7B, 0x00}, CH2_ATTR_FLOAT, 12.3, "", 2},
      {"K ELEVAT scale 10", kBCNSAW, 9, 85, {0xA0, 0x86, 0x01, 0x00}, CH2_ATTR_FLOAT, 10000.0, "", 2},
      {"M VALSOU scale 100", 154, 10, 143, {0x0F, 0x27, 0x00, 0x00}, CH2_ATTR_FLOAT, 99.99, "", 2},
      {"M DRVAL1 negative", kDEPARE, 1, 82, {0xF6, 0xFF, 0xFF, 0xFF}, CH2_ATTR_FLOAT, -1.0, "", 2},
      {"N grnend scale 1", kROAEDG, 19, 168, {0xFE, 0xFF}, CH2_ATTR_SIGNED, -2, "", 0},
      {"O sourid scale 1", kDEPARE, 8, 188, {0xFF, 0x7F}, CH2_ATTR_UNSIGNED, 32767, "", 0},
      {"P CSCALE scale 1", 83, 1, 78, {0x40, 0x42, 0x0F, 0x00}, CH2_ATTR_UNSIGNED, 1000000, "", 0},
      {"P uniqid above 2^31", kDEPARE, 0, 191, {0x00, 0x00, 0x00, 0x90}, CH2_ATTR_UNSIGNED, 2415919104.0, "", 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ch2_PositionOfAttributeInList(c.cls, c.code), c.position);
    Feature(c.cls, Mask({c.position}), c.bytes);
    ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, c.code), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, c.code);
    EXPECT_EQ(a.ucAttributeType, c.type);
    EXPECT_EQ(a.ucUnitOfMeasure, c.unit);
    const ATTRIBUTEVALUE2& v = a.uAttributeValue;
    switch (c.type) {
      case CH2_ATTR_STRING:
      case CH2_ATTR_LIST:
        EXPECT_EQ(v.String.ulCount, c.number);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.String.aucBytes)), c.text);
        break;
      case CH2_ATTR_ENUM: EXPECT_EQ(v.UnSignedChar, c.number); break;
      case CH2_ATTR_FLOAT: EXPECT_NEAR(v.Float, c.number, 1e-9); break;
      case CH2_ATTR_SIGNED: EXPECT_EQ(v.SignedInteger, c.number); break;
      default: EXPECT_EQ(v.UnSignedInteger, c.number); break;
    }
    // The walk reads the same value.
    ASSERT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), ENG_SUCCESS);
    EXPECT_EQ(a.usAttributeCode, c.code);
    EXPECT_EQ(ch2_GetAttribute(&map, &feature, &a, 0), CH2_NO_MORE_ATTRIBUTES);
  }
}

struct SentinelCase {
  const char* name;
  UCHAR cls;
  UINT16 code;
  std::vector<U8> unknown, notAvailable;
  UCHAR type;
};

TEST_F(Attributes, EverySentinelPair) {
  const std::vector<SentinelCase> cases = {
      {"A", 1, 80, {255}, {254}, CH2_ATTR_STRING},
      {"S", 214, 221, {255}, {254}, CH2_ATTR_STRING},
      {"L", kBCNSAW, 72, {255}, {254}, CH2_ATTR_LIST},
      {"B", 112, 74, {1, 0}, {2, 0}, CH2_ATTR_TEXT_ID},
      {"T", kANNOTA, 109, {1, 0}, {2, 0}, CH2_ATTR_TEXT_ID},
      {"E", kBCNSAW, 1, {255}, {254}, CH2_ATTR_ENUM},
      {"G", kDEPARE, 193, {1, 0}, {2, 0}, CH2_ATTR_WORD},
      {"H", 91, 140, {0xFF, 0x7F}, {0xFE, 0x7F}, CH2_ATTR_FLOAT},
      {"I", 214, 215, {0xFF, 0xFF, 0xFF, 0x7F}, {0xFE, 0xFF, 0xFF, 0x7F}, CH2_ATTR_SIGNED},
      {"J", kBCNSAW, 90, {0xFF, 0xFF}, {0xFE, 0xFF}, CH2_ATTR_FLOAT},
      {"K", kBCNSAW, 85, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFE, 0xFF, 0xFF, 0xFF}, CH2_ATTR_FLOAT},
      {"M", kDEPARE, 82, {0xFF, 0xFF, 0xFF, 0x7F}, {0xFE, 0xFF, 0xFF, 0x7F}, CH2_ATTR_FLOAT},
      {"O", kDEPARE, 188, {0xFF, 0xFF}, {0xFE, 0xFF}, CH2_ATTR_UNSIGNED},
      {"P", kDEPARE, 191, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFE, 0xFF, 0xFF, 0xFF}, CH2_ATTR_UNSIGNED},
  };
  for (const SentinelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int p = ch2_PositionOfAttributeInList(c.cls, c.code);
    ASSERT_GE(p, 0);
    for (const auto& [bytes, result] :
         std::vector<std::pair<std::vector<U8>, ERRORCODE>>{{c.unknown, CH2_VALUE_UNKNOWN}, {c.notAvailable, CH2_VALUE_NOT_AVAILABLE}}) {
      // A value behind it shows that the sentinel was stepped over by its stored size.
      std::vector<U8> data = bytes;
      Feature(c.cls, Mask({p}), data);
      a = ATTRIBUTEINFO2{};
      EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, c.code), result);
      EXPECT_EQ(a.usAttributeCode, c.code);
      EXPECT_EQ(a.ucAttributeType, c.type);
      EXPECT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), result);
      EXPECT_EQ(feature.ulAddressOfNextAttribute, 6 + bytes.size());
    }
  }
  // N and D have no sentinels: N's 0x7FFF is a number.
  Feature(kROAEDG, Mask({19}), {0xFF, 0x7F});
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 168), ENG_SUCCESS);
  EXPECT_EQ(a.uAttributeValue.SignedInteger, 32767);
}

TEST_F(Attributes, WalkResults) {
  // An unreadable F value (realen, position 12 of roaedg) before rdunit at position 13.
  Feature(kROAEDG, Mask({12, 13}), {0, 0, 0, 0, 1});
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 181), CH2_ERR_STORAGE_TYPE);
  EXPECT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), CH2_ERR_STORAGE_TYPE);
  // A code beyond the table, and a blank entry.
  Feature(kDEPARE, Mask({0}), {1, 2, 3, 4});
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 259), CH2_ERR_ATTRIBUTE_CODE);
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 258), CH2_ERR_ATTRIBUTE_CODE);
  // Not in DEPARE's list; in the list with its mask bit clear.
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 1), CH2_ATTRIBUTE_ABSENT);
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 82), CH2_ATTRIBUTE_ABSENT);
  EXPECT_EQ(a.usAttributeCode, 0);
  EXPECT_EQ(a.ucAttributeType, 0);
  // No attribute data.
  Feature(kDEPARE, Mask({0}), {});
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 191), CH2_NO_ATTRIBUTES);
  EXPECT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), CH2_NO_ATTRIBUTES);
  // The values end before DRVAL1 (only uniqid stored), and DRVAL1 cut after two bytes.
  Feature(kDEPARE, Mask({0, 1}), {1, 2, 3, 4});
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 82), CH2_ERR_ATTRIBUTE_NOT_FOUND);
  Feature(kDEPARE, Mask({0, 1}), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 82), CH2_ERR_DAMAGED);
  // A string whose count passes the block's end.
  Feature(1, Mask({4}), {9, 'a', 'b'});
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 80), CH2_ERR_DAMAGED);
  // The walk: a mask bit beyond DEPARE's eleven entries.
  Feature(kDEPARE, Mask({0, 20}), {1, 2, 3, 4});
  ASSERT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), ENG_SUCCESS);
  EXPECT_EQ(ch2_GetAttribute(&map, &feature, &a, 0), CH2_ERR_POSITION_WITHOUT_CODE);
  // Mask 2 marks positions 32-63: roaedg's position 33 is 237 (onslg4, E).
  ASSERT_EQ(ch2_AttributeAtPositionForS57(kROAEDG, 33), 237);
  Feature(kROAEDG, Mask({33}), {0x0A});
  ASSERT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), ENG_SUCCESS);
  EXPECT_EQ(a.usAttributeCode, 237);
  EXPECT_EQ(a.uAttributeValue.UnSignedChar, 10);
  EXPECT_EQ(feature.slCurrentAttributePosition, 33);
}

TEST_F(Attributes, DisplayControlRepeatsAndIsSteppedOver) {
  // dspcnt (position 3 of annota) for zoom levels 2-4: full, 255, full; then sourid.
  const std::vector<U8> data = {0xA5, 0x34, 0x12, 0xFE, 0x03,   // flags, size and rotation, x -2, y 3
                                0xFF,                           // level 3 repeats level 2
                                0x10, 0xFF, 0x3F, 0x01, 0x80,   // level 4
                                0x39, 0x30};                    // sourid 12345
  Feature(kANNOTA, Mask({3, 4}), data, 0, 2, 4);
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 164), ENG_SUCCESS);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_DISPLAY);
  const auto& d = a.uAttributeValue.DisplayControl;
  ASSERT_EQ(d.ulCount, 3u);
  EXPECT_EQ(d.asEntry[0].ucDirectionAlignmentAndJustification, 0xA5);
  EXPECT_EQ(d.asEntry[0].iSymbolSizeAndRotation, 0x1234);
  EXPECT_EQ(d.asEntry[0].cOffsetX, -2);
  EXPECT_EQ(d.asEntry[0].cOffsetY, 3);
  EXPECT_EQ(std::memcmp(&d.asEntry[1], &d.asEntry[0], sizeof d.asEntry[0]), 0);
  EXPECT_EQ(d.asEntry[2].ucDirectionAlignmentAndJustification, 0x10);
  EXPECT_EQ(d.asEntry[2].iSymbolSizeAndRotation, 0x3FFF);
  EXPECT_EQ(d.asEntry[2].cOffsetX, 1);
  EXPECT_EQ(d.asEntry[2].cOffsetY, -128);
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 188), ENG_SUCCESS);
  EXPECT_EQ(a.uAttributeValue.UnSignedInteger, 12345u);
  ASSERT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), ENG_SUCCESS);
  EXPECT_EQ(feature.ulAddressOfNextAttribute, 6u + 11u);

  // 0xA5 = 1 01 0 0101: a bits 5-6, b bits 0-3, c bit 4, d bit 7; 0x1234: e bits 9-13, f 0-8.
  SINT v[8];
  ASSERT_EQ(ch2_DecodeAttributeDisplayControl(&d.asEntry[0], &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
            ENG_SUCCESS);
  EXPECT_EQ(std::vector<SINT>(v, v + 8), (std::vector<SINT>{1, 5, 0, 1, 9, 0x34, -2, 3}));

  // Minimum above maximum: one entry. Levels 0-15 all repeated: sixteen entries.
  Feature(kANNOTA, Mask({3}), {1, 2, 0, 0, 0}, 0, 9, 4);
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 164), ENG_SUCCESS);
  EXPECT_EQ(a.uAttributeValue.DisplayControl.ulCount, 1u);
  std::vector<U8> sixteen = {1, 2, 0, 0, 0};
  sixteen.insert(sixteen.end(), 15, 0xFF);
  Feature(kANNOTA, Mask({3}), sixteen, 0, 0, 15);
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 164), ENG_SUCCESS);
  EXPECT_EQ(a.uAttributeValue.DisplayControl.ulCount, 16u);
  EXPECT_EQ(a.uAttributeValue.DisplayControl.asEntry[15].ucDirectionAlignmentAndJustification, 1);
  // A full entry cut by the block's end.
  Feature(kANNOTA, Mask({3}), {1, 2, 0, 0, 0, 7, 7}, 0, 2, 3);
  EXPECT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 164), CH2_ERR_DAMAGED);
}

TEST_F(Attributes, RepeatedListEntriesArePositionsOfTheirOwn) {
  EXPECT_EQ(ch2_PositionOfAttributeInList(kBCNSAW, 112), 15);
  EXPECT_EQ(ch2_AttributeAtPositionForS57(kBCNSAW, 16), 112);
  // PERSTA at 15 and 16: "ab" and "cde".
  Feature(kBCNSAW, Mask({15, 16}), {2, 'a', 'b', 3, 'c', 'd', 'e'});
  ASSERT_EQ(ch2_GetSpecificAttribute(&map, &feature, &a, 112), ENG_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(a.uAttributeValue.String.aucBytes), "ab");
  ASSERT_EQ(ch2_GetAttribute(&map, &feature, &a, 1), ENG_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char*>(a.uAttributeValue.String.aucBytes), "ab");
  ASSERT_EQ(ch2_GetAttribute(&map, &feature, &a, 0), ENG_SUCCESS);
  EXPECT_EQ(a.usAttributeCode, 112);
  EXPECT_STREQ(reinterpret_cast<const char*>(a.uAttributeValue.String.aucBytes), "cde");
  EXPECT_EQ(feature.slCurrentAttributePosition, 16);
  EXPECT_EQ(ch2_GetAttribute(&map, &feature, &a, 0), CH2_NO_MORE_ATTRIBUTES);
}

}  // namespace
