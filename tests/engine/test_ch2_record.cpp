// Chart file records, the presence test and the map header, on bytes written out by hand.
#include <gtest/gtest.h>

#include "chart/sources/u_chart_cache.h"

#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"

namespace {

class ChartRecords : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }
  void Serve(const TEST_ChartBytes& b, SINT id = 0) { TEST_CHART_vSetChart(id, b.v); }
};

TEST_F(ChartRecords, LengthFieldSizeCodes) {
  const struct {
    U16 word;
    U8 sizeBytes;
    UINT32 dataAt;
  } cases[] = {{0x8005, 1, 3}, {0x8045, 2, 4}, {0x8085, 4, 6}, {0x80C5, 4, 6}};
  for (const auto& c : cases) {
    TEST_ChartBytes b;
    b.u16(c.word);
    if (c.sizeBytes == 1) b.u8(6);
    if (c.sizeBytes == 2) b.u16(6);
    if (c.sizeBytes == 4) b.u32(6);
    b.pad(6);
    Serve(b);
    RECORDCONTEXT2 r{};
    SetRecordContext(&r, 0, 0);
    EXPECT_EQ(GetRecordTypeAndLength(&r), 5) << c.word;
    EXPECT_EQ(r.usRecordType, c.word);
    EXPECT_EQ(r.ucNoOfBytesForLengthsWithinRecord, c.sizeBytes);
    EXPECT_EQ(r.ulRecordLength, 6u);
    EXPECT_EQ(r.ulRecordAddress, c.dataAt);
    EXPECT_EQ(r.sChartContext.Address, c.dataAt);
    EXPECT_EQ(r.ulNextRecordAddress, c.dataAt + 6);
  }
}

TEST_F(ChartRecords, FindRecordPassesDeletedAndFollowsLinks) {
  TEST_ChartBytes b;
  b.u16(0x0009).u8(2).u16(0xAAAA);   // 0: type 9, deleted
  TEST_AppendLink(b, 20, false);      // 5: link with bit 15 clear, to 20
  b.u16(0x8009).u8(1).u8(0xBB);       // 12: a valid type 9 the link jumps over
  b.pad(20 - b.size());
  b.u16(0x8009).u8(2).u16(0xCCCC);    // 20: the one found
  TEST_AppendLink(b, 0xFFFFFFFFu);    // 25: end of the chain
  Serve(b);
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, 0, 0);
  EXPECT_EQ(FindRecord(&r, 9), 9);
  EXPECT_EQ(r.ulRecordAddress, 23u);
  EXPECT_EQ(r.sChartContext.Address, 23u);
  // From behind it the chain ends at the link 0xFFFFFFFF.
  SetRecordPointer(&r, r.ulNextRecordAddress);
  EXPECT_EQ(FindRecord(&r, 9), 0);
  // A deleted record of the wanted type alone is not found either.
  TEST_ChartBytes d;
  d.u16(0x0009).u8(0);
  TEST_AppendLink(d, 0xFFFFFFFFu);
  Serve(d);
  SetRecordContext(&r, 0, 0);
  EXPECT_EQ(FindRecord(&r, 9), 0);
}

TEST_F(ChartRecords, FindRecordEndsOnChainsThatLoop) {
  // A self-link; two links at each other; a 1,000-record loop back to its start.
  TEST_ChartBytes self;
  TEST_AppendLink(self, 0);
  TEST_ChartBytes pair;
  TEST_AppendLink(pair, 7);
  TEST_AppendLink(pair, 0);
  TEST_ChartBytes ring;
  for (int i = 0; i < 999; ++i) ring.u16(0x8007).u8(0);
  TEST_AppendLink(ring, 0);
  for (const TEST_ChartBytes* b : {&self, &pair, &ring}) {
    Serve(*b);
    RECORDCONTEXT2 r{};
    SetRecordContext(&r, 0, 0);
    const U64 before = TEST_CHART_u64Reads();
    EXPECT_EQ(FindRecord(&r, 9), 0);
    // Brent's method stops within a few rounds of the loop.
    EXPECT_LT(TEST_CHART_u64Reads() - before, 20000u);
  }
}

TEST_F(ChartRecords, LengthsThatWouldWrapAreHeldAtTheLimit) {
  TEST_ChartBytes b;
  b.u16(0x8087).u32(0xFFFFFFFCu).pad(8);   // 6 + length passes 2^32
  Serve(b);
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, 0, 0);
  EXPECT_EQ(GetRecordTypeAndLength(&r), 7);
  EXPECT_EQ(r.ulNextRecordAddress, 0xFFFFFFFFu);
  // A search goes on there and escapes instead of wrapping to the file's start.
  SetRecordContext(&r, 0, 0);
  try {
    FindRecord(&r, 9);
    ADD_FAILURE() << "no escape";
  } catch (const CH2_READ_ESCAPE& e) {
    EXPECT_EQ(e.ulAddress, 0xFFFFFFFFu);
  }
}

TEST_F(ChartRecords, PresenceMark) {
  Serve(TEST_ChartStart(0x081273ABu), 0);
  Serve(TEST_ChartStart(0x1103EF70u), 1);
  EXPECT_EQ(ch2_ChartPresence(0), 0x80000000u);
  EXPECT_EQ(ch2_ChartPresence(1), 0x1000810Du);
  // A file shorter than the mark, and a file not served, escape.
  Serve(TEST_ChartBytes{}.raw({0x41, 0x80, 0x04, 0x00, 0xAB}), 2);
  EXPECT_THROW(ch2_ChartPresence(2), CH2_READ_ESCAPE);
  EXPECT_THROW(ch2_ChartPresence(3), CH2_READ_ESCAPE);
}

TEST(ChartReadSeam, HostHooksEscapeWhileNoFileIsOpen) {
  // Without a table of its own the reader asks the host's hooks; no chart file is open here, so
  // each read escapes as for a closed file, with the offset it was asked for. The test's thread
  // has an escape point as a chart reader.
  U_CHART_CACHE_vRegisterReaderThread();
  CH2_vSetReadHooks(nullptr);
  CHARTCONTEXT2 c{5, 12, 0};
  try {
    CH2_ulReadLong(&c);
    ADD_FAILURE() << "no escape";
  } catch (const CH2_READ_ESCAPE& e) {
    EXPECT_EQ(e.iChartId, 5);
    EXPECT_EQ(e.ulAddress, 12u);
  }
  EXPECT_THROW(CH2_ucReadByte(&c), CH2_READ_ESCAPE);
  EXPECT_THROW(CH2_usReadWord(&c), CH2_READ_ESCAPE);
  U8 block[4];
  EXPECT_THROW(CH2_vReadBlock(block, 4, &c), CH2_READ_ESCAPE);
  EXPECT_THROW(ch2_ChartPresence(0), CH2_READ_ESCAPE);
}

class MapHeaders : public ChartRecords {
 protected:
  MAPHEADER2 Read(const TEST_MapHeaderFields& f, ERRORCODE expect = 0x80000000u) {
    TEST_ChartBytes b;
    TEST_AppendMapHeader(b, f);
    Serve(b, 3);
    RECORDCONTEXT2 r{};
    SetRecordContext(&r, 3, 0);
    MAPHEADER2 h{};
    EXPECT_EQ(ch2_ReadMapHeader(&r, 7, &h), expect);
    return h;
  }
};

TEST_F(MapHeaders, FieldsAndScale) {
  TEST_MapHeaderFields f;
  f.code = 0x1234;
  f.type = -2;
  f.left = -8930000;
  f.bottom = 2950000;
  f.right = -8920000;
  f.top = 2960000;
  f.resX = 1024;
  f.resY = 1024;
  f.firstLayer = 0xABCDEF;
  const MAPHEADER2 h = Read(f);
  EXPECT_EQ(h.iChartDeviceId, 3);
  EXPECT_EQ(h.iMapId, 7);
  EXPECT_EQ(h.usMapCode, 0x1234);
  EXPECT_EQ(h.usMapType, -2);
  EXPECT_EQ(h.slLeftInMercatorMeters, -8930000);
  EXPECT_EQ(h.slTopInMercatorMeters, 2960000);
  EXPECT_EQ(h.slResolutionX, 1024 << 14);
  EXPECT_EQ(h.slResolutionY, 1024 << 14);
  EXPECT_EQ(h.ulAddrOfTheFirstMapLayerRec, 0xABCDEFu);
  EXPECT_EQ(h.iMaxScale, 15);   // floor(log2(1024 x 16384 / 512))
  EXPECT_EQ(h.sEnvLim.iMaxScale, 6);
  EXPECT_EQ(h.sEnvLim.iMaxOvz, 14);
  // The field of the whole height at the top zoom, and the same at zoom 0.
  FLOAT field = 0;
  ASSERT_EQ(ch2_CalcField(2950000, 2960000, 0, 0, &field), 0x80000000u);
  EXPECT_DOUBLE_EQ(h.fMaxField, field);
  EXPECT_DOUBLE_EQ(h.fMinField, static_cast<float>(field / 32768.0));
}

TEST_F(MapHeaders, ExtentOutsideMercatorKeepsDefaults) {
  TEST_MapHeaderFields f;
  f.left = -20038301;
  f.bottom = 0;
  f.right = 0;
  f.top = 100000;
  f.resX = 100;
  f.resY = 100;
  const MAPHEADER2 h = Read(f);
  EXPECT_EQ(h.iMaxScale, 0);
  EXPECT_EQ(h.fMaxField, 6.0);
  EXPECT_EQ(h.fMinField, -14.0);
  EXPECT_EQ(h.slResolutionX, 100 << 14);
  EXPECT_EQ(h.slResolutionY, 100 << 14);
}

TEST_F(MapHeaders, ResolutionsThatCannotBeShiftedAreHeldAsZero) {
  const S32 bad[] = {0, -5, 131072};
  for (S32 r : bad) {
    TEST_MapHeaderFields f;
    f.left = 0;
    f.bottom = 0;
    f.right = 100000;
    f.top = 100000;
    f.resX = 1000;
    f.resY = r;
    const MAPHEADER2 h = Read(f);
    EXPECT_EQ(h.slResolutionY, 0) << r;
    EXPECT_EQ(h.slResolutionX, 1000 << 14) << r;
    EXPECT_EQ(h.iMaxScale, 0) << r;
    EXPECT_EQ(h.fMinField, -14.0) << r;
    MAPCONTEXT2 map{};
    map.sMapHeader = h;
    EXPECT_EQ(ch2_CalcMapZoom(&map, 3, 0, 0), 0x810Bu) << r;
    const POINT pixel{1, 1};
    POINT metres{};
    EXPECT_EQ(ch2_PixelToMeter(&map, &pixel, &metres), 0x810Bu) << r;
  }
  // The largest usable grid, 131,071 : 1: its height leaves the Mercator range, so the field
  // computation takes its failing branch.
  TEST_MapHeaderFields f;
  f.left = 0;
  f.bottom = 0;
  f.right = 100000;
  f.top = 100000;
  f.resX = 131071;
  f.resY = 1;
  const MAPHEADER2 h = Read(f);
  EXPECT_EQ(h.slResolutionX, 131071 << 14);
  EXPECT_EQ(h.iMaxScale, 5);
  EXPECT_EQ(h.fMaxField, 0.0);
  EXPECT_EQ(h.fMinField, -14.0);
}

TEST_F(MapHeaders, EmptyExtentRefusesTheConversionsThatDivideByIt) {
  const struct {
    S32 right, top;
  } cases[] = {{100000, 0}, {0, 100000}};
  for (const auto& c : cases) {
    TEST_MapHeaderFields f;
    f.right = c.right;
    f.top = c.top;
    f.resX = 100;
    f.resY = 100;
    MAPCONTEXT2 map{};
    map.sMapHeader = Read(f);
    const POINT metres{0, 0};
    POINT pixel{};
    EXPECT_EQ(ch2_MeterToPixel(&map, &metres, &pixel), 0x810Bu);
  }
}

TEST_F(MapHeaders, OtherRecordTypeAndShortRecord) {
  TEST_ChartBytes b;
  b.u16(0x8052).u16(52).pad(52);   // type 18
  Serve(b, 3);
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, 3, 0);
  MAPHEADER2 h{};
  EXPECT_EQ(ch2_ReadMapHeader(&r, 0, &h), 0x8118u);
  // A header record too short for its fields is damaged, not read from the next record.
  TEST_ChartBytes s;
  s.u16(0x8051).u16(40).pad(60);
  Serve(s, 3);
  SetRecordContext(&r, 3, 0);
  EXPECT_EQ(ch2_ReadMapHeader(&r, 0, &h), 0x8130u);
}

TEST_F(MapHeaders, ClearLeavesIdsAtMinusOne) {
  MAPCONTEXT2 map{};
  map.sMapHeader.iChartDeviceId = 3;
  map.sMapHeader.iMapId = 2;
  map.sMapHeader.slResolutionX = 77;
  map.usNumberOfLayers = 5;
  map.usCurrentLayerNumber = 4;
  EXPECT_EQ(ch2_ClearMapHeader(&map), 0x80000000u);
  EXPECT_EQ(map.sMapHeader.iChartDeviceId, -1);
  EXPECT_EQ(map.sMapHeader.iMapId, -1);
  EXPECT_EQ(map.sMapHeader.slResolutionX, 0);
  EXPECT_EQ(map.usNumberOfLayers, 0);
  EXPECT_EQ(map.usCurrentLayerNumber, 0);
}

}  // namespace
