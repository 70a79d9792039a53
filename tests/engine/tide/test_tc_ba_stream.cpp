// Admiralty tidal streams over ports images written from portgen's description lines: the stream
// at an instant between the hourly rows about high water at the reference port, the spring-neap
// weight, the event hours, the day's slacks and maxima, series, and the public functions.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ports/bp_fixture.h"
#include "engine/tide/tc.h"
#include "support/ports_desc.h"

namespace {

// Site 1: an Admiralty standard port with M2 only (high waters 12 h 25 min apart); site 2: a
// stream over it (the demonstration card's rates); site 3: a flat stream (every rate 1.0).
const char* const kStations =
    "language 1 \"English\"\ntoken 1 \"Tides\"\ntoken 2 \"Currents\"\nmode 1\n"
    "item 1 1 0\nitem 2 2 0\ntable 13 1\ntable 14 2\n"
    "site tide 25.70,-80.20 \"Quay\" services=1\n"
    "site current 25.71,-80.21 \"Bar\" services=2\n"
    "site current 25.72,-80.22 \"Flat\" services=2\n"
    "batide 1 units=m meridian=0 levels=0.95,0.75,0.30,0.10 mean=0.5 m2=120,0.4 s2=0,0 k1=0,0 o1=0,0\n"
    "bastream 2 ref=1 meridian=0 hours=-6:225:0.9:0.4,-5:225:1.3:0.6,-4:230:1.1:0.5,-3:235:0.6:0.3,"
    "-2:40:0.3:0.1,-1:45:0.9:0.4,0:45:1.4:0.7,1:45:1.6:0.8,2:350:1.2:0.6,3:10:0.6:0.3,4:220:0.3:0.1,"
    "5:90:0.7:0.3,6:270:1.0:0.5\n"
    "bastream 3 ref=1 meridian=0 hours=-6:0:1:1,-5:0:1:1,-4:0:1:1,-3:0:1:1,-2:0:1:1,-1:0:1:1,"
    "0:0:1:1,1:0:1:1,2:0:1:1,3:0:1:1,4:0:1:1,5:0:1:1,6:0:1:1\n";

class BaStreamTest : public PortsTest {
 protected:
  BA_TIDE_DATA tide{};
  BA_STREAM_DATA stream{};

  void SetUp() override {
    PortsTest::SetUp();
    std::istringstream desc(kStations);
    TEST_PortsImage img;
    int line = 0;
    std::string reason;
    ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
    ASSERT_EQ(Open(img), BP_SUCCESS);
  }
  // Loads the stream of site `code` and its reference port.
  void Load(SINT code) {
    UINT32 offset = 0;
    bp_SetFilterQualifier(&t, CURRENT_STATION);
    ASSERT_EQ(bp_CheckPortDataService(&t, code, 2, &offset), BP_SUCCESS);
    U32 kind = 0, length = 0, refOffset = 0;
    SINT refType = 0;
    ASSERT_EQ(bp_GetPortServiceDataInfo(&t, 2, offset, &kind, &length, &refType, &refOffset), BP_SUCCESS);
    tc_InitBATideStruct(&tide, &t);
    stream = BA_STREAM_DATA{};
    stream.table = &t;
    ASSERT_EQ(tc_BACurrentDataLoad(&tide, &stream, 2, offset, refType, refOffset, static_cast<SINT>(length), &kind),
              TC_SUCCESS);
  }
  // The stream at high water + `after` seconds, with the row values of that instant's weight.
  void At(S64 water, S64 after, CURRENT* c, SINT* kind, FLOAT* P) {
    UT_DATE d = 0;
    UT_TIME tm = 0;
    ASSERT_TRUE(tc_bSecondsToDateTime(water + after, &d, &tm));
    ASSERT_EQ(tc_BACurrent(&tide, &stream, d, tm, c), TC_SUCCESS);
    ASSERT_EQ(tc_DaySpringNeapRatio(&stream, water + after, kind, P), TC_SUCCESS);
  }
};

TEST(BaDesc, AdmiraltyLinesWriteTheBlocksLaidOutByHand) {
  std::istringstream desc(
      "language 1 \"English\"\ntoken 1 \"Tides\"\ntoken 2 \"Currents\"\nmode 1\n"
      "item 1 1 0\nitem 2 2 0\ntable 13 1\ntable 14 2\n"
      "site tide 25.70,-80.20 \"Standard\" services=1\nsite tide 25.71,-80.20 \"Secondary\" services=1\n"
      "site current 25.72,-80.20 \"Stream\" services=2\nsite tide 25.73,-80.20 \"Seasonal\" services=1\n"
      "batide 1 units=ft meridian=-300 levels=2,1,0.5,- mean=1 m2=120,0.5 s2=90,0.25 k1=45,1 o1=10,2 f6=30,0.5\n"
      "batide 2 ref=1 times=0,30,600,-20,-,10,60,- heights=0.5,-,1,2\n"
      "bastream 3 ref=1 meridian=60 hours=-6:225:1:0.5,-5:225:1:0.5,-4:225:1:0.5,-3:225:1:0.5,-2:225:1:0.5,"
      "-1:225:1:0.5,0:225:1:0.5,1:225:1:0.5,2:225:1:0.5,3:225:1:0.5,4:225:1:0.5,5:225:1:0.5,6:225:1:0.5\n"
      "batide 4 seasonal units=m meridian=0 levels=1,1,1,1 mean=1,2 m2=10/20,0.5 s2=0,0 k1=0,0 o1=0,0\n");
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
  const std::vector<U8> one = {0x00, 0x00, 0x80, 0x3F}, half = {0x00, 0x00, 0x00, 0x3F}, two = {0x00, 0x00, 0x00, 0x40},
                        zero = {0, 0, 0, 0}, missing = {0xFF, 0xFF, 0xFF, 0xFF};
  const auto cat = [](std::initializer_list<std::vector<U8>> parts) {
    std::vector<U8> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<U8> standard = cat({{0x00, 0x00, 0xD4, 0xFE},                  // meridian -300
                                        std::vector<U8>(12, 0),                     // 4-15
                                        two, one, half, missing,                    // levels
                                        one,                                        // mean
                                        {0x00, 0x00, 0xF0, 0x42}, half,             // M2 120, 0.5
                                        {0x00, 0x00, 0xB4, 0x42}, {0x00, 0x00, 0x80, 0x3E},  // S2 90, 0.25
                                        {0x00, 0x00, 0x34, 0x42}, one,              // K1 45, 1
                                        {0x00, 0x00, 0x20, 0x41}, two,              // O1 10, 2
                                        zero, zero,                                 // F4 absent
                                        {0x00, 0x00, 0xF0, 0x41}, half,             // F6 30, 0.5
                                        zero});                                     // to 88 bytes
  const std::vector<U8> secondary = cat({std::vector<U8>(16, 0), zero, {0x00, 0x00, 0xF0, 0x41},  // 0, 30
                                         {0x00, 0x00, 0x16, 0x44}, {0x00, 0x00, 0xA0, 0xC1},      // 600, -20
                                         missing, {0x00, 0x00, 0x20, 0x41},                       // -, 10
                                         {0x00, 0x00, 0x70, 0x42}, missing,                       // 60, -
                                         half, missing, one, two});                               // heights
  std::vector<U8> stream = {0x00, 0x00, 0x3C, 0x00, 0, 0, 0, 0};   // meridian 60, 4-7
  for (int h = -6; h <= 6; h++)
    stream = cat({stream, {static_cast<U8>(h & 0xFF), 0xE1, 0x00}, one, {0x00, 0x00}, half});   // 225, 1, 0, 0.5
  const std::vector<U8> seasonal = cat({zero, std::vector<U8>(12, 0), one, one, one, one,
                                        {2}, one, two,                                              // mean 1, 2
                                        {2}, {0x00, 0x00, 0x20, 0x41}, {0x00, 0x00, 0xA0, 0x41},   // M2 phases 10, 20
                                        {1}, half,                                                  // M2 amplitude
                                        {1}, zero, {1}, zero, {1}, zero, {1}, zero, {1}, zero, {1}, zero,
                                        {1}, zero, {1}, zero, {1}, zero, {1}, zero});              // S2 .. F6
  ASSERT_EQ(img.tables.size(), 2u);
  const auto& tides = img.tables[0].records;
  ASSERT_EQ(tides.size(), 3u);
  EXPECT_EQ(tides[0].kind, 0x81);
  EXPECT_EQ(tides[0].data, standard);
  EXPECT_EQ(tides[1].kind, 0x88);
  EXPECT_EQ(tides[1].data, secondary);
  EXPECT_EQ(tides[1].refRecord, 1u);
  EXPECT_EQ(tides[2].kind, 0x90);
  EXPECT_EQ(tides[2].data, seasonal);
  const auto& currents = img.tables[1].records;
  ASSERT_EQ(currents.size(), 1u);
  EXPECT_EQ(currents[0].kind, 0x20);
  EXPECT_EQ(currents[0].data, stream);
  EXPECT_EQ(currents[0].refItem, 1);   // the tide stations' item
  EXPECT_EQ(currents[0].refRecord, 1u);
}

TEST_F(BaStreamTest, TheStreamBetweenTheHourlyRows) {
  Load(2);
  SINT n = 0;
  S64 hw[3];
  ASSERT_EQ(tc_GetHWTides(&tide, 150626, &n, hw), TC_SUCCESS);
  ASSERT_GE(n, 2);
  EXPECT_NEAR(static_cast<double>(hw[1] - hw[0]), 12 * 3600 + 25 * 60, 600.0);   // M2 and its derived terms
  const S64 a = hw[0];
  CURRENT c{}, r1{}, r2{};
  SINT kind = 0;
  FLOAT P = 0;
  // One hour after: row +1 itself.
  At(a, 3600, &c, &kind, &P);
  tc_BADayCurrent(&stream, 1, kind, P, &r1);
  EXPECT_DOUBLE_EQ(c.Direction, 45.0);
  EXPECT_NEAR(c.Intensity, r1.Intensity, 1e-9);
  EXPECT_EQ(c.Type, UNDIRECT_CURRENT);
  // Half past four: the mean of rows +4 and +5 (220 and 90 degrees: along the shorter arc).
  At(a, 4 * 3600 + 1800, &c, &kind, &P);
  tc_BADayCurrent(&stream, 4, kind, P, &r1);
  tc_BADayCurrent(&stream, 5, kind, P, &r2);
  EXPECT_NEAR(c.Intensity, (r1.Intensity + r2.Intensity) / 2, 1e-9);
  EXPECT_NEAR(c.Direction, 155.0, 1e-9);
  // 5 h 30 min after the first of two high waters 12 h 25 min apart: rows +5 and +6 of the first
  // (90 and 270 degrees, a reversing stream: the linear rule, 180).
  At(a, 5 * 3600 + 1800, &c, &kind, &P);
  tc_BADayCurrent(&stream, 5, kind, P, &r1);
  tc_BADayCurrent(&stream, 6, kind, P, &r2);
  EXPECT_NEAR(c.Intensity, (r1.Intensity + r2.Intensity) / 2, 1e-9);
  EXPECT_NEAR(c.Direction, 180.0, 1e-9);
  // Rows +2 at 350 and +3 at 10 degrees, halfway: north, not south.
  At(a, 2 * 3600 + 1800, &c, &kind, &P);
  EXPECT_NEAR(std::fmod(c.Direction + 180.0, 360.0) - 180.0, 0.0, 1e-9);
}

TEST_F(BaStreamTest, TheSpringNeapWeightAfterNewOrFullMoon) {
  Load(2);
  // Six hours after a new or full moon: p = 1 day, the next phase a quarter; P = n / (n + 1).
  UT_DATETIME when{};
  ASSERT_EQ(ut_mkdatetime(&when, 150626, 0), UT_OK);
  SINT phase = 1;
  S64 at = 0;
  for (int i = 0; i < 4 && (phase == 1 || phase == 3); i++) {
    ASSERT_EQ(tc_GetNextMoonPhase(static_cast<S32>(t.HarmonicInfoTable.LocalTimeOffset), &when, &phase), TC_SUCCESS);
    UT_DATE d = 0;
    UT_TIME tm = 0;
    ASSERT_EQ(ut_getdate(when, &d), UT_OK);
    ASSERT_EQ(ut_gettime(when, &tm), UT_OK);
    ASSERT_TRUE(tc_bDateTimeToSeconds(d, tm, &at));
    if (phase == 1 || phase == 3) {
      UT_DATE d2 = 0;
      UT_TIME t2 = 0;
      ASSERT_TRUE(tc_bSecondsToDateTime(at + 3600, &d2, &t2));
      ASSERT_EQ(ut_mkdatetime(&when, d2, t2), UT_OK);
    }
  }
  ASSERT_TRUE(phase == 0 || phase == 2);
  SINT kind = 0;
  FLOAT P = 0;
  ASSERT_EQ(tc_DaySpringNeapRatio(&stream, at + 6 * 3600, &kind, &P), TC_SUCCESS);
  EXPECT_TRUE(kind == 1 || kind == 3);
  const double n = std::round(1.0 / (1.0 / P - 1.0));   // P = n / (n + 1)
  EXPECT_GE(n, 6.0);
  EXPECT_LE(n, 9.0);
  EXPECT_NEAR(P, n / (n + 1), 1e-9);
  // Springs weigh most: row 1 is nearer its spring rate 1.6 than its neap rate 0.8.
  CURRENT r{};
  tc_BADayCurrent(&stream, 1, kind, P, &r);
  EXPECT_NEAR(r.Intensity, P * 1.6 + (1 - P) * 0.8, 1e-6);
  EXPECT_GT(r.Intensity, 1.4);
}

TEST_F(BaStreamTest, EventHoursAndTheDaysSlacksAndMaxima) {
  Load(2);
  // On the spring rates (kind 0, P 0): first slack -2, first maximum +1, second slack +4,
  // second maximum -5.
  S32 hours[4] = {};
  ASSERT_EQ(tc_FindBACurrentOffsets(&stream, 0, 0.0, hours), TC_SUCCESS);
  EXPECT_EQ(hours[0], -2);
  EXPECT_EQ(hours[1], 1);
  EXPECT_EQ(hours[2], 4);
  EXPECT_EQ(hours[3], -5);
  // The day: alternating kinds, no two of one kind in a row, NOCURR after the last.
  DAILY_CURRENTS d{};
  ASSERT_EQ(tc_DailyCurrentsByPortCode(&t, 2, 150626, &d), TC_SUCCESS);
  int kept = 0;
  bool ended = false;
  for (int i = 0; i < 11; i++) {
    const CURRENT& e = d.Curr[i];
    if (e.Type == NOCURR) {
      ended = true;
      continue;
    }
    EXPECT_FALSE(ended) << i;
    EXPECT_LE(e.Type, SLACK_BEFORE_EBB);
    if (i > 0) {
      EXPECT_NE(e.Type, d.Curr[i - 1].Type) << i;
    }
    EXPECT_GE(e.Time, 0);
    EXPECT_LE(e.Time, 235959);
    if (e.Type == MAX_FLOOD) {
      EXPECT_NEAR(e.Direction, 45.0, 1e-9);
    }
    kept++;
  }
  EXPECT_GE(kept, 6);
  // A flat table: no events.
  EXPECT_EQ(tc_DailyCurrentsByPortCode(&t, 3, 150626, &d), TC_FLAT_STREAM);
}

TEST_F(BaStreamTest, SeriesAndSingleValuesThroughThePublicFunctions) {
  CURRENT s[100];
  ASSERT_EQ(tc_GetCurrentsByPortCode(&t, 2, UT_DATETIME{150626, 0}, 25, 5, s), TC_SUCCESS);
  for (int i = 0; i < 100; i++) {
    EXPECT_TRUE(s[i].Type == FLOOD_CURRENT || s[i].Type == EBB_CURRENT) << i;
    EXPECT_GE(s[i].Intensity, 0.0);
    EXPECT_LE(s[i].Intensity, 1.6);
    EXPECT_GE(s[i].Direction, 0.0);
    EXPECT_LT(s[i].Direction, 360.0);
  }
  // The last slot, 24:45 to 25:00, holds its record's time (the hours keep their own instants).
  EXPECT_GE(s[99].Time, 244500);
  EXPECT_LT(s[99].Time, 250000);
  CURRENT one{};
  ASSERT_EQ(tc_GetCurrentByPortCode(&t, 2, UT_DATETIME{150626, 13000}, &one), TC_SUCCESS);
  // (The series weighs springs and neaps once for its start; the single value for its instant.)
  EXPECT_NEAR(one.Intensity, s[6].Intensity, 0.1);
  // The flat stream is still computed, and says so.
  EXPECT_EQ(tc_GetCurrentByPortCode(&t, 3, UT_DATETIME{150626, 13000}, &one), TC_FLAT_STREAM);
  EXPECT_NEAR(one.Intensity, 1.0, 1e-9);
}

TEST_F(BaStreamTest, TheSeriesPlacesTheTabulatedHoursInTheirSlotsAndFillsBetween) {
  Load(2);
  S64 S = 0;
  ASSERT_TRUE(tc_bDateTimeToSeconds(150626, 0, &S));
  constexpr S64 D = 900;   // step 5
  CURRENT out[101];
  out[100].Type = 99;
  ASSERT_EQ(tc_BACurrents(&tide, &stream, 150626, 0, 25, 5, out), TC_SUCCESS);
  EXPECT_EQ(out[100].Type, 99);
  SINT kind = 0;
  FLOAT P = 0;
  ASSERT_EQ(tc_DaySpringNeapRatio(&stream, S, &kind, &P), TC_SUCCESS);
  S32 ev[4];
  ASSERT_EQ(tc_FindBACurrentOffsets(&stream, kind, P, ev), TC_SUCCESS);
  SINT n = 0;
  S64 hw[3];
  ASSERT_EQ(tc_GetHWTides(&tide, 150626, &n, hw), TC_SUCCESS);
  ASSERT_GE(n, 2);
  // Every record's time lies within its slot.
  for (S64 i = 0; i < 100; i++) {
    const S64 at = S + ut_timeofstosecs(static_cast<UT_TIMEOFS>(out[i].Time));
    EXPECT_GE(at, S + i * D) << i;
    EXPECT_LT(at, S + (i + 1) * D) << i;
  }
  // The hours of the day's high waters (the same weight all day) in the slots of their instants,
  // each the row itself.
  const auto slotOf = [&](S64 at) { return (at - S) / D; };
  int placed = 0;
  for (int w = 0; w < n; w++) {
    for (int h = -6; h <= 6; h++) {
      const S64 at = hw[w] + 3600 * h;
      if (at < S || at >= S + 86400) continue;
      const CURRENT& c = out[slotOf(at)];
      CURRENT row{};
      tc_BADayCurrent(&stream, h, kind, P, &row);
      EXPECT_EQ(c.Time, ut_secstotimeofs(static_cast<S32>(at - S))) << w << " " << h;
      EXPECT_NEAR(c.Intensity, row.Intensity, 1e-9) << w << " " << h;
      EXPECT_DOUBLE_EQ(c.Direction, row.Direction) << w << " " << h;
      // Flood from the slack before flood (-2) to the slack before ebb (+4), ebb from there.
      const bool flood = h >= ev[0] && h < ev[2];
      EXPECT_EQ(c.Type, flood ? FLOOD_CURRENT : EBB_CURRENT) << w << " " << h;
      placed++;
    }
  }
  EXPECT_GE(placed, 20);
  // Between hours +1 (45 degrees) and +2 (350 degrees) of the first high water: linear in the
  // slots, the direction through north; the kind of the earlier record.
  const S64 g = slotOf(hw[0] + 3600), i = slotOf(hw[0] + 7200);
  ASSERT_GE(g, 0);
  ASSERT_GT(i - g, 2);
  CURRENT r1{}, r2{};
  tc_BADayCurrent(&stream, 1, kind, P, &r1);
  tc_BADayCurrent(&stream, 2, kind, P, &r2);
  for (S64 k = g + 1; k < i; k++) {
    const double f = static_cast<double>(k - g) / static_cast<double>(i - g);
    EXPECT_NEAR(out[k].Intensity, (1 - f) * r1.Intensity + f * r2.Intensity, 1e-9) << k;
    EXPECT_NEAR(out[k].Direction, std::fmod(45.0 - 55.0 * f + 360.0, 360.0), 1e-9) << k;
    EXPECT_EQ(out[k].Type, FLOOD_CURRENT) << k;
    EXPECT_EQ(ut_timeofstosecs(static_cast<UT_TIMEOFS>(out[k].Time)),
              ut_timeofstosecs(static_cast<UT_TIMEOFS>(out[g].Time)) + (k - g) * D) << k;
  }
  // A flat table: every record without a phase, and the code says so.
  Load(3);
  ASSERT_EQ(tc_BACurrents(&tide, &stream, 150626, 0, 25, 5, out), TC_FLAT_STREAM);
  for (int k = 0; k < 100; k++) {
    EXPECT_EQ(out[k].Type, UNDIRECT_CURRENT) << k;
    EXPECT_NEAR(out[k].Intensity, 1.0, 1e-9) << k;
  }
}

}  // namespace
