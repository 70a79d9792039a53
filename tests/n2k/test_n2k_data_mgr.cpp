// The latest values: offsets added once per stored instance, headings wrapped, expiry at
// 10 s, both instances of a source, and the offsets loaded from their items at start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/n2k_data_offset.h"
#include "n2k/nmea2k_source.h"
#include "support/n2k_datagrams.h"
#include "support/n2k_doubles.h"

namespace {

float Stored(U32 id, U32 instance, U32 index) {
  DB_DATA_TYPE v = DB_VALUE_U32(0);
  if (!DataMgr_bFetchData(N2K_DATA_KEY(id, instance, index), nullptr, &v, nullptr)) return NAN;
  return v.fVal;
}

TEST(N2kValues, KeyLayout) {
  EXPECT_EQ(N2K_DATA_KEY(8, 1, 0), 0x10900u);
  EXPECT_EQ(N2K_DATA_KEY(42, 2, 3), 0x10000u + 44 * 256 + 3);
  EXPECT_EQ(N2K_DATA_KEY(42, 2, 3), N2K_DATA_KEY(43, 1, 3));  // instance 2 reads as the next id
}

TEST(N2kValues, DepthOffsetOnEveryDepthId) {
  N2K_TEST_vReset();
  const float half = 0.5f;
  U32 bits;
  std::memcpy(&bits, &half, 4);
  H_DATABASE_bUpdateValueU32(FCID("SOD1"), bits, P_NORMAL);
  ASSERT_TRUE(CDataSource::Init());
  for (U32 id : {8u, 10u, 11u, 12u}) {
    ASSERT_TRUE(NMEA2kSource_bUpdateData(0, 1, id, 28, N2K_TEST_FloatBits(3.0f))) << id;
    EXPECT_FLOAT_EQ(Stored(id, 1, 0), 3.5f) << id;
  }
  ASSERT_TRUE(NMEA2kSource_bUpdateData(0, 1, 9, 28, N2K_TEST_FloatBits(3.0f)));  // "SOD2" holds none
  EXPECT_FLOAT_EQ(Stored(9, 1, 0), 3.0f);
  EXPECT_FALSE(NMEA2kSource_bUpdateData(0, 0, 8, 28, N2K_TEST_FloatBits(3.0f)));  // selected for nothing
  H_DATABASE_bUpdateValueU32(FCID("SOD1"), 0, P_NORMAL);
}

TEST(N2kValues, HeadingWrapsIntoATurn) {
  N2K_TEST_vReset();
  const U32 list[] = {125, 126, 0};
  struct {
    float offset, value, stored;
  } cases[] = {{15.0f, 350.0f, 5.0f},   {0.0f, 359.95f, 0.0f}, {0.0f, -10.0f, 350.0f},
               {0.0f, 720.0f, 0.0f},    {-20.0f, 5.0f, 345.0f}};
  for (const auto& c : cases) {
    CDataSource::SetOffset(list, c.offset);
    ASSERT_TRUE(NMEA2kSource_bUpdateData(0, 1, DI_HEADING_TRUE, 28, N2K_TEST_FloatBits(c.value)));
    EXPECT_NEAR(Stored(DI_HEADING_TRUE, 1, 0), c.stored, 0.01f) << c.value << " + " << c.offset;
  }
  // A huge heading comes back within a turn; infinity stays what it is, and takes no time.
  ASSERT_TRUE(NMEA2kSource_bUpdateData(0, 1, DI_HEADING_TRUE, 28, N2K_TEST_FloatBits(1e30f)));
  EXPECT_GE(Stored(DI_HEADING_TRUE, 1, 0), 0.0f);
  EXPECT_LT(Stored(DI_HEADING_TRUE, 1, 0), 360.0f);
  ASSERT_TRUE(NMEA2kSource_bUpdateData(0, 1, DI_HEADING_MAGNETIC, 28,
                                       N2K_TEST_FloatBits(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isinf(Stored(DI_HEADING_MAGNETIC, 1, 0)));
  CDataSource::SetOffset(list);
}

TEST(N2kValues, BothInstancesEachWithTheOffsetOnce) {
  N2K_TEST_vReset();
  const U32 list[] = {DI_SPEED_THROUGH_WATER, 0};
  CDataSource::SetOffset(list, 2.0f);
  ASSERT_TRUE(NMEA2kSource_bUpdateData(4, 3, DI_SPEED_THROUGH_WATER, 28, N2K_TEST_FloatBits(10.0f)));
  EXPECT_FLOAT_EQ(Stored(DI_SPEED_THROUGH_WATER, 1, 4), 12.0f);
  EXPECT_FLOAT_EQ(Stored(DI_SPEED_THROUGH_WATER, 2, 4), 12.0f);
  // An id without offset keeps its raw bits exactly.
  ASSERT_TRUE(NMEA2kSource_bUpdateData(4, 1, DI_ENGINE_HOURS, 30, 0x7FC00001));
  DB_DATA_TYPE v = DB_VALUE_U32(0);
  ASSERT_TRUE(DataMgr_bFetchData(N2K_DATA_KEY(DI_ENGINE_HOURS, 1, 4), nullptr, &v, nullptr));
  EXPECT_EQ(v.u32Val, 0x7FC00001u);
  CDataSource::SetOffset(list);
}

TEST(N2kValues, ExpiryAtTenSeconds) {
  N2K_TEST_vReset();
  U32 index = 0;
  U8 inst = 0;
  char text[64] = "GW\nWYQ,DEP2000,Instance 0\n1";
  NMEA2kSource_bSaveSource(DI_DEPTH, text, &index, &inst);
  ASSERT_TRUE(NMEA2kSource_bUpdateData(index, inst, DI_DEPTH, 28, N2K_TEST_FloatBits(7.0f)));
  const U32 t = N2K_TEST_u32Now();
  N2K_TEST_vSetNow(t + 10000);
  DB_DATA_TYPE v = DB_VALUE_U32(0);
  U32 stamp = 0;
  EXPECT_TRUE(DataMgr_bGetData(DI_DEPTH, &v, &stamp));
  EXPECT_FLOAT_EQ(v.fVal, 7.0f);
  EXPECT_EQ(stamp, t);
  N2K_TEST_vSetNow(t + 10001);
  EXPECT_FALSE(DataMgr_bGetData(DI_DEPTH, &v, &stamp));
  EXPECT_EQ(v.u32Val, 0xFFFFFFFFu);
  EXPECT_FALSE(DataMgr_bGetData(0, &v, &stamp));
}

// A newer source is listed in front of the older ones, moving their positions; values stay
// keyed by the entry itself, so no source ever reads another's value.
TEST(N2kValues, OtherSelectedSourceReadsItsOwnKey) {
  N2K_TEST_vReset();
  char a[64] = "GW\nWYQ,DEP2000,Instance 0\n1", b[64] = "GW\nWYQ,DEP2000,Instance 0\n2";
  U32 ia = 0, ib = 0;
  U8 sa = 0, sb = 0;
  NMEA2kSource_bSaveSource(DI_DEPTH, a, &ia, &sa);
  NMEA2kSource_bUpdateData(ia, sa, DI_DEPTH, 28, N2K_TEST_FloatBits(1.0f));
  NMEA2kSource_bSaveSource(DI_DEPTH, b, &ib, &sb);  // listed first, not selected
  EXPECT_EQ(sb, 0);
  NMEA2kSource_bSaveSource(DI_DEPTH, a, &ia, &sa);  // now at position 1
  NMEA2kSource_bUpdateData(ia, sa, DI_DEPTH, 28, N2K_TEST_FloatBits(1.0f));
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_DEPTH), 1.0f);
  ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceDepth, 1, 0));
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_DEPTH)));  // b has not sent since
  NMEA2kSource_bSaveSource(DI_DEPTH, b, &ib, &sb);
  NMEA2kSource_bUpdateData(ib, sb, DI_DEPTH, 28, N2K_TEST_FloatBits(2.0f));
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_DEPTH), 2.0f);
}

TEST(N2kValues, WaterTemperatureOffsetTakesTheLastValidItem) {
  N2K_TEST_vReset();
  auto put = [](const char (&id)[5], float f) {
    U32 bits;
    std::memcpy(&bits, &f, 4);
    H_DATABASE_bUpdateValueU32(FCID(id), bits, P_NORMAL);
  };
  put("SOT2", 1.5f);
  put("SOTP", -2.0f);
  ASSERT_TRUE(CDataSource::Init());
  EXPECT_FLOAT_EQ(CDataSource::fOffset(DI_SEA_TEMPERATURE), -2.0f);
  EXPECT_EQ(GUI_pGetDataOffsetArray(), CDataSource::s_Offset);
  put("SOT2", 0.0f);
  put("SOTP", 0.0f);
  ASSERT_TRUE(CDataSource::Init());
  EXPECT_FLOAT_EQ(CDataSource::fOffset(DI_SEA_TEMPERATURE), 0.0f);
  // The items with a declared type carry it afterwards.
  DB_ATTRIBUTES a{};
  float f = 1.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SOHD"), &f, nullptr, &a));
  EXPECT_EQ(a.DataType, D_FLOAT);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SOSW"), &f, nullptr, &a));
  EXPECT_EQ(a.DataType, D_SPEED);
}

TEST(N2kValues, OffsetIdsAndDefaults) {
  for (U32 id = 0; id < 333; id++) {
    const bool expected = id == 1 || id == 5 || id == 6 || (id >= 8 && id <= 12) || id == 125 || id == 126 ||
                          id == 132 || id == 133 || id == 154 || (id >= 161 && id <= 164) || (id >= 170 && id <= 175);
    EXPECT_EQ(GUI_bDataAdjustOffset(id) == TRUE, expected) << id;
  }
  H_DATABASE_bUpdateValueFloat(FCID("SOD1"), 1.0f, P_NORMAL);
  GUI_vSetDataOffsetDefaultVal();
  float f = 1.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SOD1"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 0.0f);
}

// A changed offset item sets the offsets of its list, applied to the next record; the items
// loaded at start only, and values that are not finite, change nothing.
TEST(N2kValues, ChangedOffsetItemsReachTheirLists) {
  N2K_TEST_vReset();
  struct Case {
    const char* item;
    U32 id;
    bool live;
  };
  const Case cases[] = {{"SOT0", DI_SEA_TEMPERATURE, true}, {"SOT1", DI_SEA_TEMPERATURE, true},
                        {"SOT3", DI_SEA_TEMPERATURE, true}, {"SOTP", DI_SEA_TEMPERATURE, true},
                        {"SOAX", DI_SEA_TEMPERATURE, true}, {"SOD1", 12, true},
                        {"SOHD", 126, true},                {"SOSW", 6, true},
                        {"SOD2", 9, false},                 {"SOPR", 133, false},
                        {"SOWA", 171, false},               {"SOWS", 175, false},
                        {"SIDF", 8, false}};
  float f = 1.25f;
  for (const Case& c : cases) {
    CDataSource::SetOffset(N2K_OFFSET_pDataIdList(FCID("SOT0")));
    for (const U32* list : {s_Offset_Depth1DataIdList, s_Offset_Depth2DataIdList, s_Offset_HeadingDataIdList,
                            s_Offset_PitchRollDataIdList, s_Offset_STWDataIdList, s_Offset_WindAngleDataIdList,
                            s_Offset_WindSpeedDataIdList})
      CDataSource::SetOffset(list);
    const FOURCHARID id = c.item[0] | c.item[1] << 8 | c.item[2] << 16 | static_cast<U32>(c.item[3]) << 24;
    EXPECT_EQ(GUI_bApplyDataOffsetItem(id, N2K_TEST_FloatBits(f)) == TRUE, c.live) << c.item;
    EXPECT_FLOAT_EQ(CDataSource::fOffset(c.id), c.live ? f : 0.0f) << c.item;
    f += 0.5f;
  }
  // The depth item covers every depth id; the next depth record carries the new offset.
  ASSERT_TRUE(GUI_bApplyDataOffsetItem(FCID("SOD1"), N2K_TEST_FloatBits(-0.5f)));
  for (U32 id : {8u, 10u, 11u, 12u}) EXPECT_FLOAT_EQ(CDataSource::fOffset(id), -0.5f) << id;
  EXPECT_FLOAT_EQ(CDataSource::fOffset(9), 0.0f);
  const char* src = "GW\nWYQ,DEP2000,Instance 0\n1011020060";
  U32 index = 0;
  U8 instances = 0;
  ASSERT_TRUE(NMEA2kSource_bSaveSource(DI_DEPTH, src, &index, &instances));
  ASSERT_TRUE(NMEA2kSource_bUpdateData(index, instances, DI_DEPTH, 28, N2K_TEST_FloatBits(3.0f)));
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_DEPTH), 2.5f);
  // NaN and infinity from an item leave the offset as it was, at start and afterwards.
  const float bads[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float bad : bads) {
    EXPECT_FALSE(GUI_bApplyDataOffsetItem(FCID("SOD1"), N2K_TEST_FloatBits(bad)));
    EXPECT_FLOAT_EQ(CDataSource::fOffset(8), -0.5f);
  }
  for (float bad : bads) {
    H_DATABASE_bUpdateValueFloat(FCID("SOHD"), bad, P_NORMAL);
    ASSERT_TRUE(CDataSource::Init());
    EXPECT_FLOAT_EQ(CDataSource::fOffset(125), 0.0f);
  }
  H_DATABASE_bUpdateValueFloat(FCID("SOHD"), 0.0f, P_NORMAL);
}

}  // namespace
