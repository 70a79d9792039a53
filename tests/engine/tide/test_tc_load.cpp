// Harmonic tide stations loaded from ports images written by tests/support/ports_writer (and
// portgen's description lines), with the byte layout of a station block pinned by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ports/bp_fixture.h"
#include "engine/tide/tc.h"
#include "support/ports_desc.h"

namespace {

// Builds tide station blocks byte by byte or from description lines, puts them in a ports image,
// opens it and loads the stations as the program would. Load looks up the port's service, reads
// its record information and hands both to tc_NOAATideDataLoad. The results end up in two places:
// the station's record in rec, and its constituents in the harmonic table of the fixture's t, so
// both describe the latest load. Stored metres or feet become millimetres, minutes become seconds,
// and degrees become 65536ths of a turn. The last test checks the value conversions without an
// image.
void Float(std::vector<U8>& b, float v) {
  U32 bits = 0;
  std::memcpy(&bits, &v, 4);
  // Lowest byte first, whatever the host's order: 1.5 is 0x3FC00000 and is written 00 00 C0 3F.
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(bits >> (8 * i)));
}

// A reference station's block: the meridian in minutes at byte 2, four levels from 16, the datum
// at 32, then 8 bytes of amplitude and phase per constituent from 36. The row number identifies
// the constituent, so an unused one still needs its row.
std::vector<U8> Primary(S16 meridian, float datum, const std::vector<std::pair<float, float>>& pairs) {
  std::vector<U8> b = {0, 0, static_cast<U8>(meridian & 0xFF), static_cast<U8>((meridian >> 8) & 0xFF)};
  b.resize(16, 0);
  for (float level : {1.0f, 0.75f, 0.25f, 0.0f}) Float(b, level);
  Float(b, datum);
  for (const auto& p : pairs) {
    Float(b, p.first);
    Float(b, p.second);
  }
  return b;
}

// A secondary station's block is 28 bytes: the meridian at byte 2, then from byte 4 the time
// difference, ratio and height difference of high water, followed by the same three for low water.
std::vector<U8> Secondary(S16 meridian, const float v[6]) {
  std::vector<U8> b = {0, 0, static_cast<U8>(meridian & 0xFF), static_cast<U8>((meridian >> 8) & 0xFF)};
  for (int i = 0; i < 6; i++) Float(b, v[i]);
  return b;
}

// Call Open with an image before Load. Repeated loads in one test reuse the same rec and kind, so
// check a station's values before loading the next.
class TideLoadTest : public PortsTest {
 protected:
  NOAA_TIDE_DATA rec{};
  U32 kind = 0;

  // Sites 1..n, each with the tide service pointing at record i of the type-13 table.
  TEST_PortsImage Stations(const std::vector<TEST_PortsRecord>& records) {
    TEST_PortsImage img;
    img.languages.push_back({1, "English", {"Tide predictions"}});
    img.modes.push_back({1, {}});
    img.items = {{0, 1, 0}};
    TEST_PortsDataTable table;
    table.type = 13;
    table.item = 1;
    table.records = records;
    img.tables.push_back(table);
    for (size_t i = 0; i < records.size(); i++)
      img.sites.push_back(Site(0x220, 25.0 + 0.01 * i, -80.0, "Gauge " + std::to_string(i + 1), {{1, static_cast<U32>(i + 1)}}));
    return img;
  }
  // ref is the 1-based number of the reference station's record in the same table; 0 means the
  // station has none.
  static TEST_PortsRecord Record(U16 k, std::vector<U8> data, U32 ref = 0) {
    TEST_PortsRecord r;
    r.kind = k;
    r.data = std::move(data);
    if (ref != 0) {
      r.refItem = 1;
      r.refRecord = ref;
    }
    return r;
  }
  // Takes the 1-based site number and returns the loader's own code, so tests can check refusals
  // as well as successes. Failures in the lookup before it are reported here.
  ERRORCODE Load(SINT code) {
    SINT item = 0;
    EXPECT_EQ(bp_GetItemId(&t, 13, &item), BP_SUCCESS);
    UINT32 offset = 0;
    const ERRORCODE e = bp_CheckPortDataService(&t, code, item, &offset);
    // A filtered station also passes, since its offset is used below in the same way.
    EXPECT_TRUE(e == BP_SUCCESS || e == BP_FILTERED) << std::hex << e;
    U32 length = 0, refOffset = 0;
    SINT refType = 0;
    EXPECT_EQ(bp_GetPortServiceDataInfo(&t, item, offset, &kind, &length, &refType, &refOffset), BP_SUCCESS);
    // Initialising the record must leave the local time offset alone: it may have been set before
    // the load, and the load uses it for the time shift.
    const S32 lto = t.HarmonicInfoTable.LocalTimeOffset;
    tc_InitGlobalsStruct(&rec, 0, &t);
    EXPECT_EQ(t.HarmonicInfoTable.LocalTimeOffset, lto);
    // kind goes in as the station's own kind and may be changed by the load; a secondary station
    // comes back with its reference's.
    return tc_NOAATideDataLoad(&rec, item, offset, refOffset, static_cast<SINT>(length), &kind);
  }
  // Reads the table in t, not rec, so i counts the constituents kept by the latest load, not the
  // rows of the block.
  const tide_component& C(int i) const { return t.HarmonicInfoTable.MHC.HarmonicComponentA[i]; }
};

// Ties the description parser to the byte layout, then loads the same image, so a change of layout
// on one side alone shows up here.
TEST_F(TideLoadTest, DescriptionLineWritesTheBlockLaidOutByHand) {
  std::istringstream desc(
      "language 1 \"English\"\ntoken 1 \"Tide predictions\"\nmode 1\nitem 1 1 0\ntable 13 1\n"
      "site tide 25.7,-80.2 \"Gauge\" services=1\n"
      "tide 1 units=m meridian=-300 datum=1.5 levels=2,1.5,0.5,0 const=0:1.25:90,2:-:10\n");
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
  const std::vector<U8> want = {
      0x00, 0x00, 0xD4, 0xFE,                                                                      // meridian -300
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                          // 4-15
      0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,  // levels
      0x00, 0x00, 0xC0, 0x3F,                                                                      // datum 1.5
      0x00, 0x00, 0xA0, 0x3F, 0x00, 0x00, 0xB4, 0x42,                                              // row 0: 1.25, 90
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                              // row 1 absent
      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x20, 0x41};                                             // row 2: -, 10
  ASSERT_EQ(img.tables.size(), 1u);
  ASSERT_EQ(img.tables[0].records.size(), 1u);
  EXPECT_EQ(img.tables[0].records[0].data, want);
  EXPECT_EQ(img.tables[0].records[0].kind, 0);
  ASSERT_EQ(Open(img), BP_SUCCESS);
  ASSERT_EQ(Load(1), TC_SUCCESS);
  // The missing amplitude of row 2 leaves that constituent out; row 0 is predicted.
  ASSERT_EQ(rec.Primary.count, 1);
  EXPECT_EQ(C(0).amplitude, 1250);
  EXPECT_EQ(C(0).phase, 0x4000);
  EXPECT_EQ(C(0).index, 0);
  // -300 minutes x 60 = -18000 s. The time shift is the local offset minus the meridian, here 0 +
  // 18000.
  EXPECT_EQ(rec.Primary.meridian_offset, -18000);
  EXPECT_EQ(rec.Primary.time_shift, 18000);
  EXPECT_EQ(rec.Primary.mean_level, 1500);
  EXPECT_DOUBLE_EQ(rec.Levels[0], 2000.0);
  // num_cst counts the rows in the block, including the two left out of Primary.count.
  EXPECT_EQ(t.HarmonicInfoTable.num_cst, 3);
  // A height other than the mean level shows that the constituent takes part in the prediction.
  EXPECT_NE(compute_primary_tide(&rec.Primary, 100000000u), 1500);
}

TEST_F(TideLoadTest, ConstituentCountsAndSkippedAmplitudes) {
  std::vector<std::pair<float, float>> many(151, {0.1f, 10.0f});
  ASSERT_EQ(Open(Stations({Record(0, Primary(0, 1.0f, {})),
                           Record(0, Primary(0, 1.0f, {{0.0f, 5}, {1.2f, 30}, {0.0f, 7}, {0.5f, 450}})),
                           Record(0, Primary(0, 1.0f, many)),
                           Record(0, Primary(0, 1.0f, {{1e20f, 10}, {0.3f, -90}}))})),
            BP_SUCCESS);
  ASSERT_EQ(Load(1), TC_SUCCESS);  // 36 bytes: no constituents
  EXPECT_EQ(rec.Primary.count, 0);
  EXPECT_EQ(t.HarmonicInfoTable.num_cst, 0);
  ASSERT_EQ(Load(2), TC_SUCCESS);
  // Rows 0 and 2 have amplitude 0 and are skipped. The kept ones close up in the array, and index
  // remembers their rows, 1 and 3.
  ASSERT_EQ(rec.Primary.count, 2);
  EXPECT_EQ(C(0).index, 1);
  EXPECT_EQ(C(0).amplitude, 1200);
  EXPECT_EQ(C(1).index, 3);
  EXPECT_EQ(C(1).amplitude, 500);
  EXPECT_EQ(C(1).phase, 0x4000);  // 450 degrees reduced to 90
  EXPECT_EQ(Load(3), TC_ERR_TOO_MANY);
  // The row count is stored even though the load is refused.
  EXPECT_EQ(t.HarmonicInfoTable.num_cst, 151);
  ASSERT_EQ(Load(4), TC_SUCCESS);  // an amplitude whose exponent is out of range reads as missing
  // 1e20 is about 2^66, far outside the accepted exponents, so row 0 drops out and row 1 becomes
  // the first constituent.
  ASSERT_EQ(rec.Primary.count, 1);
  EXPECT_EQ(C(0).index, 1);
  EXPECT_EQ(C(0).phase, 0xC000);  // -90 degrees is 270
}

TEST_F(TideLoadTest, ValuesThatDoNotFitAndShortBlocksAreRefused) {
  std::vector<U8> shortBlock = Primary(0, 1.0f, {});
  shortBlock.resize(20);
  std::vector<U8> noDatum = Primary(0, 1.0f, {{0.5f, 10}});
  // Bytes 32 to 35 are the datum, and four 0xFF bytes mark a value as missing.
  std::fill(noDatum.begin() + 32, noDatum.begin() + 36, 0xFF);
  ASSERT_EQ(Open(Stations({Record(0, Primary(0, 1.0f, {{100.0f, 10}})), Record(0, shortBlock),
                           Record(0, Primary(0, 40.0f, {{0.5f, 10}})), Record(0, noDatum),
                           Record(0, Primary(0, 1.0f, {{-3.0f, 10}}))})),
            BP_SUCCESS);
  // 100 m is 100,000 mm, above 65,535.
  EXPECT_EQ(Load(1), TC_VALUE_MISSING);   // 100 m is no UINT16 of millimetres
  EXPECT_EQ(Load(2), TC_ERR_SHORT_BLOCK); // 20 bytes
  EXPECT_EQ(Load(3), TC_VALUE_MISSING);   // a datum of 40 m is no SINT16 of millimetres
  // Without a datum there is no mean level, so the load fails, whereas a constituent without an
  // amplitude is just left out.
  EXPECT_EQ(Load(4), TC_VALUE_MISSING);
  EXPECT_EQ(Load(5), TC_VALUE_MISSING);   // a negative amplitude
}

TEST_F(TideLoadTest, SecondaryStationsTakeTheirReferencesUnit) {
  const float corr[6] = {30.0f, 1.1f, 0.5f, -45.0f, 0.9f, -1.0f};
  const float partly[6] = {30.0f, 1.1f, 0.5f, -45.0f, 0.9f, -1.0f};
  std::vector<U8> missing = Secondary(60, partly);
  // Byte 12 is 4 + 2 x 4, the third float of the block.
  std::fill(missing.begin() + 12, missing.begin() + 16, 0xFF);  // high water height difference
  std::vector<U8> shortSecondary = Secondary(60, corr);
  shortSecondary.resize(20);
  ASSERT_EQ(Open(Stations({Record(1, Primary(-300, 3.0f, {{2.0f, 100}, {0.5f, 20}})),  // feet
                           Record(0, Secondary(60, corr), 1), Record(0x80, Primary(0, 1.0f, {})),
                           Record(0, Secondary(0, corr), 3), Record(0, missing, 1), Record(0, shortSecondary, 1)})),
            BP_SUCCESS);
  ASSERT_EQ(Load(2), TC_SUCCESS);
  EXPECT_EQ(kind, 1u);  // the reference's kind word
  const SECONDARY_TIDE& s = rec.Secondary;
  EXPECT_EQ(s.reference, &rec.Primary);
  EXPECT_EQ(s.hw_time, 1800);
  EXPECT_EQ(s.lw_time, -2700);
  // The expected value starts from 1.1f because the block holds a 32-bit float, which differs
  // slightly from the double 1.1.
  EXPECT_EQ(s.hw_ratio, tc_ToFixed(static_cast<double>(1.1f)));
  EXPECT_EQ(s.lw_ratio, tc_ToFixed(static_cast<double>(0.9f)));
  // The heights carry no unit of their own: the reference is in feet, so 0.5 is 152.4 mm. The
  // whole-number offset below is 152.4 + 0.5, cut to 152.
  EXPECT_DOUBLE_EQ(rec.HWHeightDiff, 0.5 * 304.8);
  EXPECT_EQ(s.hw_offset, 152);
  EXPECT_EQ(s.lw_offset, -304);  // -304.8 + 0.5, truncated
  EXPECT_EQ(s.meridian_offset, 3600);
  EXPECT_EQ(s.time_shift, -3600);
  EXPECT_EQ(rec.OwnMeridian, 3600);
  EXPECT_EQ(rec.ReferenceMeridian, -18000);
  EXPECT_EQ(rec.Primary.mean_level, 914);  // 3 ft
  ASSERT_EQ(rec.Primary.count, 2);
  // 2 ft is 609.6 mm; amplitudes are cut, not rounded, so this is 609 and not 610.
  EXPECT_EQ(C(0).amplitude, 609);          // 2 ft
  EXPECT_EQ(Load(4), TC_ERR_REFERENCE);    // an Admiralty reference
  ASSERT_EQ(Load(5), TC_SUCCESS);          // missing stays marked in the record
  // The two forms differ on purpose: the record keeps the missing mark, while the offset used for
  // predictions becomes 0.
  EXPECT_TRUE(IsNaF(&rec.HWHeightDiff));
  EXPECT_EQ(rec.Secondary.hw_offset, 0);
  EXPECT_EQ(Load(6), TC_ERR_SHORT_BLOCK);
}

TEST_F(TideLoadTest, CommonConstituentsAndTimeMeridian) {
  TEST_PortsImage img = Stations({Record(0, Primary(-300, 1.0f, {{0.5f, 10}}))});
  img.common.push_back({0, {0xD0, 0x07, 0, 0, 0x3D, 0, 0, 0, 0x25, 0, 0, 0}});  // 2000, 61, 37
  ASSERT_EQ(Open(img), BP_SUCCESS);
  ASSERT_EQ(tc_GetGlobalCommonConstituents(&t), TC_SUCCESS);
  EXPECT_EQ(t.HarmonicInfoTable.first_year, 2000);
  EXPECT_EQ(t.HarmonicInfoTable.num_epochs, 61);
  EXPECT_EQ(t.HarmonicInfoTable.max_cst, 37);
  // The argument is written as hours, minutes and seconds in decimal digits, so 20000 is 7200 s.
  tc_SetLocalTimeOffset(&t, 20000);  // 2:00:00
  SLONG out = 0;
  ASSERT_EQ(tc_GetTimeMeridian(&t, 1, FALSE, &out), TC_SUCCESS);
  EXPECT_EQ(out, 7200);
  EXPECT_EQ(t.HarmonicInfoTable.UC_Buffer.Count, 4);
  EXPECT_NE(tc_GetTimeMeridian(&t, 1, TRUE, &out), TC_SUCCESS);  // no current station table
  // The local offset enters the load: time shift = offset - meridian.
  ASSERT_EQ(Load(1), TC_SUCCESS);
  EXPECT_EQ(rec.Primary.time_shift, 7200 + 18000);
}

TEST(TideValues, ConversionsAndMissingValues) {
  EXPECT_EQ(tc_ToFixed(-0.25), -16384);
  EXPECT_EQ(tc_ToFixed(0.0), 0);
  EXPECT_EQ(tc_ToFixed(90.0 / 360.0), 16384);
  EXPECT_EQ(tc_ToFixed(1e30), 0);  // does not fit: no undefined conversion
  EXPECT_DOUBLE_EQ(tc_ToFLOAT(0x18000), 1.5);
  // The mark is recognised by its bytes: changing the one at index 3 to 0xFE is enough to make it
  // an ordinary value.
  FLOAT m = tc_MissingValue();
  EXPECT_EQ(IsNaF(&m), 1);
  UCHAR* b = reinterpret_cast<UCHAR*>(&m);
  b[3] = 0xFE;
  EXPECT_EQ(IsNaF(&m), 0);
  const UCHAR bytes[] = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0x2F};
  const UCHAR* cur = bytes;
  FLOAT v = 0;
  // Each call reads four bytes and moves the cursor on, even when the value counts as missing, so
  // four calls end at byte 16. Zero is accepted although its exponent field is 0.
  EXPECT_EQ(IsNaN(&cur, &v), 0);
  EXPECT_DOUBLE_EQ(v, 1.5);
  EXPECT_EQ(IsNaN(&cur, &v), 0);
  EXPECT_DOUBLE_EQ(v, 0.0);
  EXPECT_EQ(IsNaN(&cur, &v), 1);  // infinity: exponent 255
  EXPECT_EQ(IsNaN(&cur, &v), 1);  // 2^-32: exponent 95, 32 below the bias
  EXPECT_EQ(cur, bytes + 16);
  S64 out = 0;
  // Halves round away from zero, so -2.5 gives -3.
  EXPECT_TRUE(tc_bRoundToInt(-2.5, -10, 10, &out));
  EXPECT_EQ(out, -3);
  // The limits apply after rounding: 65535.6 becomes 65536, one above the maximum.
  EXPECT_FALSE(tc_bRoundToInt(65535.6, 0, 65535, &out));
  EXPECT_FALSE(tc_bRoundToInt(std::nan(""), 0, 65535, &out));
}

}  // namespace
