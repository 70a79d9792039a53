// The tide and current tables and the public tide and current functions over ports images
// written from portgen's description lines (tests/support/ports_desc), with the current blocks
// laid out by hand once.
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

// Sites: 1 reference gauge (M2), 2 reversing current (M2, flood 90, ebb 270), 3 subordinate
// gauge, 4 diurnal gauge (K1), 5 subordinate without low-water parameters, 6 an Admiralty tide
// station (kind 0x80), 7 subordinate current with its own directions, 8 a reference gauge whose
// constants hold no constituent (its height is the datum, negative).
const char* const kStations =
    "language 1 \"English\"\ntoken 1 \"Tides\"\ntoken 2 \"Currents\"\nmode 1\n"
    "item 1 1 0\nitem 2 2 0\ntable 13 1\ntable 14 2\n"
    "site tide 25.70,-80.20 \"Gauge\" services=1\n"
    "site current 25.71,-80.21 \"Channel\" services=2\n"
    "site tide 25.72,-80.22 \"Harbour Steps\" services=1\n"
    "site tide 25.73,-80.23 \"Diurnal Bay\" services=1\n"
    "site tide 25.74,-80.24 \"High Only\" services=1\n"
    "site tide 25.75,-80.25 \"Admiralty Quay\" services=1\n"
    "site current 25.76,-80.26 \"Channel Narrows\" services=2\n"
    "site tide 25.77,-80.27 \"Still Pond\" services=1\n"
    "tide 1 units=m meridian=0 datum=0.5 levels=1,0.5,0.2,0 const=0:0.8:30\n"
    "current 2 units=kn meridian=0 flood=90 ebb=270 datum=0 const=0:1.5:60\n"
    "tide 3 ref=1 meridian=0 hw=30,1.0,0.1 lw=45,1.0,-0.05\n"
    "tide 4 units=m meridian=0 datum=0 levels=0,0,0,0 const=2:0.6:10\n"
    "tide 5 ref=1 meridian=0 hw=20,1.1,0.1 lw=-,-,-\n"
    "tide 6 units=m meridian=0 datum=0 levels=0,0,0,0 const=0:0.5:0\n"
    "current 7 ref=2 meridian=0 offsets=10,20,30,40 ratios=0.5,0.5 dirs=100,280\n"
    "tide 8 units=m meridian=0 datum=-0.25 levels=0,0,0,0 const=0:0:0\n";

class TideTablesTest : public PortsTest {
 protected:
  void OpenStations() {
    std::istringstream desc(kStations);
    TEST_PortsImage img;
    int line = 0;
    std::string reason;
    ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
    // Site 6's record becomes an Admiralty standard port.
    for (auto& table : img.tables)
      if (table.type == 13) table.records[img.sites[5].services[0].record - 1].kind = 0x80;
    ASSERT_EQ(Open(img), BP_SUCCESS);
  }
};

TEST(TideTablesDesc, CurrentLinesWriteTheBlocksLaidOutByHand) {
  std::istringstream desc(
      "language 1 \"English\"\ntoken 1 \"Currents\"\nmode 1\nitem 1 1 0\ntable 14 1\n"
      "site current 25.7,-80.2 \"Main\" services=1\nsite current 25.8,-80.2 \"Sub\" services=1\n"
      "current 1 units=kn100 meridian=-300 flood=45 ebb=225 datum=0.5 const=1:1.25:90\n"
      "current 2 ref=1 meridian=60 offsets=10,-20,30,- ratios=0.5,2 dirs=90,270\n");
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
  const std::vector<U8> primary = {
      0x00, 0x00, 0xD4, 0xFE,                                            // meridian -300
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 4-19
      0x00, 0x00, 0x34, 0x42,                                            // flood 45
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                // 24-35
      0x00, 0x00, 0x61, 0x43,                                            // ebb 225
      0x00, 0x00, 0x00, 0x3F,                                            // datum 0.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                    // row 0 absent
      0x00, 0x00, 0xA0, 0x3F, 0x00, 0x00, 0xB4, 0x42};                   // row 1: 1.25, 90
  std::vector<U8> secondary = {0x00, 0x00, 0x3C, 0x00,                   // meridian 60
                               0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xA0, 0xC1,  // 10, -20
                               0x00, 0x00, 0xF0, 0x41, 0xFF, 0xFF, 0xFF, 0xFF,  // 30, missing
                               0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40}; // 0.5, 2
  secondary.resize(44, 0);
  for (U8 b : {0x00, 0x00, 0xB4, 0x42}) secondary.push_back(b);   // 90 at 44
  secondary.resize(60, 0);
  for (U8 b : {0x00, 0x00, 0x87, 0x43}) secondary.push_back(b);   // 270 at 60
  ASSERT_EQ(img.tables.size(), 1u);
  ASSERT_EQ(img.tables[0].records.size(), 2u);
  EXPECT_EQ(img.tables[0].records[0].data, primary);
  EXPECT_EQ(img.tables[0].records[0].kind, 2);   // unit code 2 (hydraulic), reversing
  EXPECT_EQ(img.tables[0].records[1].data, secondary);
  EXPECT_EQ(img.tables[0].records[1].refRecord, 1u);
}

TEST_F(TideTablesTest, CurrentStationsLoad) {
  OpenStations();
  SINT item = 0;
  ASSERT_EQ(bp_GetItemId(&t, 14, &item), BP_SUCCESS);
  bp_SetFilterQualifier(&t, CURRENT_STATION);
  for (SINT code : {2, 7}) {
    UINT32 offset = 0;
    ASSERT_EQ(bp_CheckPortDataService(&t, code, item, &offset), BP_SUCCESS);
    U32 kind = 0, length = 0, refOffset = 0;
    SINT refType = 0;
    ASSERT_EQ(bp_GetPortServiceDataInfo(&t, item, offset, &kind, &length, &refType, &refOffset), BP_SUCCESS);
    NOAA_CURRENT_DATA rec;
    tc_InitCurrentStruct(&rec, &t);
    ASSERT_EQ(tc_NOAACurrentDataLoad(&rec, item, offset, refType, refOffset, static_cast<SINT>(length), &kind),
              TC_SUCCESS);
    EXPECT_EQ(rec.First.series.count, 1);
    EXPECT_EQ(t.HarmonicInfoTable.MHC.HarmonicComponentA[0].amplitude, 1500);
    EXPECT_EQ(rec.First.flood_direction, 5400);
    EXPECT_EQ(rec.First.ebb_direction, 16200);
    EXPECT_EQ(rec.First.hydraulic, 0);
    if (code == 7) {
      // Offsets 1..4: slack before flood, maximum flood, slack before ebb, maximum ebb.
      EXPECT_EQ(rec.Secondary.slack_flood_time, 600);
      EXPECT_EQ(rec.Secondary.flood_time, 1200);
      EXPECT_EQ(rec.Secondary.slack_ebb_time, 1800);
      EXPECT_EQ(rec.Secondary.ebb_time, 2400);
      EXPECT_EQ(rec.Secondary.flood_ratio, 0x8000);
      EXPECT_EQ(rec.Secondary.flood_direction, 6000);
      EXPECT_EQ(rec.Secondary.ebb_direction, 16800);
      EXPECT_EQ(rec.Secondary.reference, &rec.First);
    }
  }
}

TEST_F(TideTablesTest, SeriesOfTheTables) {
  OpenStations();
  // 25 hours at step 5: 100 heights 900 s apart, Time 0 .. 24:45:00 as UT_TIMEOFS.
  std::vector<TIDE> h(101);
  ASSERT_EQ(tc_GetTidesByPortCode(&t, 1, UT_DATETIME{150626, 0}, 25, 5, h.data()), TC_SUCCESS);
  for (int i = 0; i < 100; i++) {
    const S64 s = i * 900;
    EXPECT_EQ(h[i].Time, (s / 3600) * 10000 + (s / 60 % 60) * 100) << i;
    EXPECT_EQ(h[i].Type, h[i].Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
  }
  EXPECT_EQ(h[99].Time, 244500);
  // The TC_ level: RISING/FALLING by the previous value, the first value's kind the second's.
  NOAA_TIDE_DATA rec;
  tc_InitGlobalsStruct(&rec, 0, &t);
  TIDE raw[4];
  ASSERT_EQ(TC_compute_primary_tide_array(&rec.Primary, 1781481600, 900, 0, raw, nullptr, nullptr), TC_SUCCESS);
  // hours x 20 below the step: nothing written, success.
  TIDE untouched{9, 77, 1.0};
  ASSERT_EQ(tc_GetTidesByPortCode(&t, 1, UT_DATETIME{150626, 0}, 1, 21, &untouched), TC_SUCCESS);
  EXPECT_EQ(untouched.Type, 9);
  // A single height of 0 is UP_TIDE, a negative one DOWN_TIDE (a gauge whose height is its datum).
  TIDE one{};
  ASSERT_EQ(tc_GetTideByPortCode(&t, 8, UT_DATETIME{150626, 120000}, &one), TC_SUCCESS);
  EXPECT_DOUBLE_EQ(one.Intensity, -0.25);
  EXPECT_EQ(one.Type, DOWN_TIDE);
  EXPECT_EQ(one.Time, 120000);
  HARMONIC_SERIES zero{0, 0, nullptr, 0, 0};
  NOAA_TIDE_DATA z;
  tc_InitGlobalsStruct(&z, 0, &t);
  z.Primary = zero;
  ASSERT_EQ(tc_NOAATide(&z, 1, 150626, 120000, &one), TC_SUCCESS);
  EXPECT_EQ(one.Type, UP_TIDE);
}

TEST_F(TideTablesTest, CurrentValuesAndDirections) {
  // 99 thousandths: direction 0; 100: the flood (or ebb) direction.
  for (S32 mean : {99, 100, -99, -100}) {
    CURRENT_SERIES c{{static_cast<SINT16>(mean), 0, nullptr, 0, 0}, 5400, 16200, 0};
    CURRENT v{};
    SINT raw[1];
    ASSERT_EQ(TC_compute_primary_current_array(&c, 1781481600, 900, 1, &v, raw), TC_SUCCESS);
    EXPECT_EQ(v.Type, mean < 0 ? EBB_CURRENT : FLOOD_CURRENT);
    EXPECT_DOUBLE_EQ(v.Direction, std::abs(mean) < 100 ? 0.0 : (mean < 0 ? 16200.0 : 5400.0)) << mean;
    EXPECT_DOUBLE_EQ(v.Intensity, mean * 0.001);
  }
  OpenStations();
  // A series of currents: every speed positive, every direction magnetic; a single current keeps
  // the sign of an ebb.
  tc_SetMagneticVariation(&t, -10.0);
  std::vector<CURRENT> s(41);
  ASSERT_EQ(tc_GetCurrentsByPortCode(&t, 2, UT_DATETIME{150626, 0}, 12, 6, s.data()), TC_SUCCESS);
  bool ebb = false;
  for (int i = 0; i < 40; i++) {
    EXPECT_GE(s[i].Intensity, 0.0) << i;
    if (s[i].Intensity >= 0.1) {
      EXPECT_DOUBLE_EQ(s[i].Direction, s[i].Type == EBB_CURRENT ? 260.0 : 80.0) << i;
    }
    ebb = ebb || s[i].Type == EBB_CURRENT;
  }
  ASSERT_TRUE(ebb);
  for (int i = 0; i < 40; i++) {
    if (s[i].Type != EBB_CURRENT || s[i].Intensity < 0.5) continue;
    CURRENT one{};
    const UT_TIME at = static_cast<UT_TIME>(s[i].Time);
    ASSERT_EQ(tc_GetCurrentByPortCode(&t, 2, UT_DATETIME{150626, at}, &one), TC_SUCCESS);
    EXPECT_LT(one.Intensity, 0.0);
    EXPECT_DOUBLE_EQ(one.Intensity, -s[i].Intensity);
    EXPECT_DOUBLE_EQ(one.Direction, 260.0);
    break;
  }
  // A form-4 two-component station is refused by the series.
  NOAA_CURRENT_DATA rec;
  tc_InitCurrentStruct(&rec, &t);
  CURRENT c[20];
  EXPECT_EQ(tc_NOAACurrents(&rec, 0, 4, 150626, 0, 1, 1, c), TC_ERR_KIND);
}

TEST_F(TideTablesTest, DailyTables) {
  OpenStations();
  // The diurnal gauge: its day's high and low water, the rest NOTIDE; every kept event on the day.
  DAILY_TIDES d{};
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 4, 150626, &d), TC_SUCCESS);
  int kept = 0;
  for (const TIDE& e : d.Tide) {
    if (e.Type == NOTIDE) continue;
    kept++;
    EXPECT_TRUE(e.Type == HIGH_TIDE || e.Type == LOW_TIDE);
    EXPECT_GE(e.Time, 0);
    EXPECT_LE(e.Time, 235959);
    EXPECT_EQ(e.Time % 100, 0);   // rounded to the minute
  }
  EXPECT_GE(kept, 1);
  EXPECT_LE(kept, 3);
  // A subordinate without low-water parameters: lows NOTIDE, highs corrected from the reference.
  DAILY_TIDES ref{}, sub{};
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 1, 150626, &ref), TC_SUCCESS);
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 5, 150626, &sub), TC_SUCCESS);
  int highs = 0;
  for (const TIDE& e : sub.Tide) {
    EXPECT_NE(e.Type, LOW_TIDE);
    if (e.Type != HIGH_TIDE) continue;
    highs++;
    // 20 minutes after a reference high water, 1.1 x its height + 0.1 m.
    bool found = false;
    for (const TIDE& r : ref.Tide)
      if (r.Type == HIGH_TIDE && ut_timeofstosecs(static_cast<UT_TIMEOFS>(r.Time)) + 1200 ==
                                     ut_timeofstosecs(static_cast<UT_TIMEOFS>(e.Time))) {
        EXPECT_NEAR(e.Intensity, 1.1 * r.Intensity + 0.1, 1e-6);   // the card's floats
        found = true;
      }
    EXPECT_TRUE(found) << e.Time;
  }
  EXPECT_GE(highs, 1);
  // The day's current events: maxima with directions, slacks, each on the day.
  DAILY_CURRENTS c{};
  ASSERT_EQ(tc_DailyCurrentsByPortCode(&t, 2, 150626, &c), TC_SUCCESS);
  int maxima = 0, slacks = 0;
  for (const CURRENT& e : c.Curr) {
    if (e.Type == MAX_FLOOD || e.Type == MAX_EBB) {
      maxima++;
      EXPECT_NEAR(e.Intensity, 1.5, 0.1);   // 1.5 kn x the node factor of M2
      EXPECT_DOUBLE_EQ(e.Direction, e.Type == MAX_FLOOD ? 90.0 : 270.0);
    } else if (e.Type == SLACK_BEFORE_FLOOD || e.Type == SLACK_BEFORE_EBB) {
      slacks++;
    } else {
      EXPECT_EQ(e.Type, NOCURR);
      continue;
    }
    EXPECT_GE(e.Time, 0);
    EXPECT_LE(e.Time, 235959);
  }
  EXPECT_GE(maxima, 3);
  EXPECT_GE(slacks, 3);
  // The simple correction: a slack keeps its intensity and gets direction -1.
  NOAA_CURRENT_DATA rec;
  tc_InitCurrentStruct(&rec, &t);
  rec.SlackFloodTime = 600;
  DAILY_CURRENTS one{};
  for (CURRENT& e : one.Curr) e.Type = NOCURR;
  one.Curr[0] = {SLACK_BEFORE_FLOOD, 100000, 45.0, 0.25};
  ASSERT_EQ(tc_NOAADailySecondaryCurrents(&rec, 150626, &one), TC_SUCCESS);
  EXPECT_EQ(one.Curr[0].Type, SLACK_BEFORE_FLOOD);
  EXPECT_EQ(one.Curr[0].Time, 101000);
  EXPECT_DOUBLE_EQ(one.Curr[0].Direction, -1.0);
  EXPECT_DOUBLE_EQ(one.Curr[0].Intensity, 0.25);
  one.Curr[1] = {UNDIRECT_CURRENT, 100000, 45.0, 0.25};
  EXPECT_EQ(tc_NOAADailySecondaryCurrents(&rec, 150626, &one), TC_ERR_KIND);
}

TEST_F(TideTablesTest, EntryPointsRefuseWhatTheyCannotAnswer) {
  OpenStations();
  TIDE h[100];
  CURRENT c[100];
  DAILY_TIDES dt{};
  DAILY_CURRENTS dc{};
  // Step 65536 (low 16 bits 0).
  EXPECT_EQ(tc_GetTidesByPortCode(&t, 1, UT_DATETIME{150626, 0}, 25, 65536, h), TC_ERR_STEP);
  EXPECT_EQ(tc_GetCurrentsByPortCode(&t, 2, UT_DATETIME{150626, 0}, 25, 0, c), TC_ERR_STEP);
  // Dates: 31 January 2000 and 1 January 2051 refused by every entry point; 1 February 2000 and
  // 31 December 2050 answered.
  for (UT_DATE d : {310100u, 10151u}) {
    EXPECT_EQ(tc_GetTideByPortCode(&t, 1, UT_DATETIME{d, 120000}, h), TC_DATE_OUT_OF_RANGE) << d;
    EXPECT_EQ(tc_GetTidesByPortCode(&t, 1, UT_DATETIME{d, 0}, 25, 5, h), TC_DATE_OUT_OF_RANGE) << d;
    EXPECT_EQ(tc_DailyTidesByPortCode(&t, 1, d, &dt), TC_DATE_OUT_OF_RANGE) << d;
    EXPECT_EQ(tc_GetCurrentByPortCode(&t, 2, UT_DATETIME{d, 120000}, c), TC_DATE_OUT_OF_RANGE) << d;
    EXPECT_EQ(tc_GetCurrentsByPortCode(&t, 2, UT_DATETIME{d, 0}, 25, 5, c), TC_DATE_OUT_OF_RANGE) << d;
    EXPECT_EQ(tc_DailyCurrentsByPortCode(&t, 2, d, &dc), TC_DATE_OUT_OF_RANGE) << d;
    EXPECT_EQ(tc_DailyTidesByPortName(&t, "Gauge", d, &dt), TC_DATE_OUT_OF_RANGE) << d;
  }
  for (UT_DATE d : {10200u, 311250u}) {
    EXPECT_EQ(tc_GetTideByPortCode(&t, 1, UT_DATETIME{d, 120000}, h), TC_SUCCESS) << d;
    EXPECT_EQ(tc_GetTidesByPortCode(&t, 1, UT_DATETIME{d, 0}, 25, 5, h), TC_SUCCESS) << d;
    EXPECT_EQ(tc_DailyTidesByPortCode(&t, 1, d, &dt), TC_SUCCESS) << d;
    EXPECT_EQ(tc_GetCurrentsByPortCode(&t, 2, UT_DATETIME{d, 0}, 25, 5, c), TC_SUCCESS) << d;
    EXPECT_EQ(tc_DailyCurrentsByPortCode(&t, 2, d, &dc), TC_SUCCESS) << d;
  }
  EXPECT_EQ(tc_GetTideByPortCode(&t, 1, UT_DATETIME{300200, 0}, h), TC_ERR_CONVERSION);
  // A current station's code asked for a tide: 0x10010012, the filter left at tide stations.
  EXPECT_EQ(tc_GetTideByPortCode(&t, 2, UT_DATETIME{150626, 0}, h), TC_NOT_A_STATION);
  EXPECT_EQ(t.SiteQual, TIDE_STATION);
  EXPECT_EQ(tc_DailyCurrentsByPortCode(&t, 1, 150626, &dc), TC_NOT_A_STATION);
  EXPECT_EQ(t.SiteQual, CURRENT_STATION);
  // By name: the first station beginning with the text; none, or one of the other kind first.
  DAILY_TIDES byName{}, byCode{};
  ASSERT_EQ(tc_DailyTidesByPortName(&t, "harbour st", 150626, &byName), TC_SUCCESS);
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 3, 150626, &byCode), TC_SUCCESS);
  for (int i = 0; i < 5; i++) EXPECT_EQ(byName.Tide[i].Time, byCode.Tide[i].Time);
  EXPECT_EQ(tc_DailyTidesByPortName(&t, "Nowhere", 150626, &byName), TC_NO_NAME);
  EXPECT_EQ(tc_DailyTidesByPortName(&t, "Channel", 150626, &byName), TC_NOT_A_STATION);
  EXPECT_EQ(tc_DailyCurrentsByPortName(&t, "Channel N", 150626, &dc), TC_SUCCESS);
  // Kind 0x80 goes to the Admiralty loader, which refuses a block too short for its form.
  EXPECT_EQ(tc_DailyTidesByPortCode(&t, 6, 150626, &dt), TC_ERR_SHORT_BLOCK);
  EXPECT_EQ(tc_GetTideByPortCode(&t, 6, UT_DATETIME{150626, 0}, h), TC_ERR_SHORT_BLOCK);
}

TEST(TideRotary, DirectionsKindsAndFloodHalf) {
  // Speed 0 gives direction 0.
  CURRENT_SERIES still{{0, 0, nullptr, 0, 0}, 0, 10800, 0};
  const ROTARY_PAIR none{&still, &still, 0, 0, 10800};
  current_data v{123, 456};
  compute_primary_rotary(&v, &none, 836000000u);
  EXPECT_EQ(v.speed, 0u);
  EXPECT_EQ(v.direction, 0u);
  // A steady current of 3 units along A and 4 along B: 5 units towards 53.13 degrees, turned by
  // the reference.
  CURRENT_SERIES a{{3, 0, nullptr, 0, 0}, 0, 0, 0}, b{{4, 0, nullptr, 0, 0}, 0, 0, 0};
  const ROTARY_PAIR steady{&a, &b, 600, 0, 10800};
  compute_primary_rotary(&v, &steady, 836000000u);
  EXPECT_EQ(v.speed, 5u);
  EXPECT_EQ(v.direction, 600u + 3188u);   // round(9672 / 65536 x 21600)
  // identify_rotary: 0 and 3 flood, 1 and 2 ebb, anything else none.
  EXPECT_EQ(identify_rotary(0), FLOOD_CURRENT);
  EXPECT_EQ(identify_rotary(1), EBB_CURRENT);
  EXPECT_EQ(identify_rotary(2), EBB_CURRENT);
  EXPECT_EQ(identify_rotary(3), FLOOD_CURRENT);
  EXPECT_EQ(identify_rotary(8), NOCURR);
  // Flood 90 and ebb 270 degrees: headings 0 to 180 inclusive are the flood half.
  for (U32 d : {0u, 1u, 5400u, 10799u, 10800u}) EXPECT_TRUE(tc_bInFloodHalf(d, 5400, 16200)) << d;
  for (U32 d : {10801u, 16200u, 21599u}) EXPECT_FALSE(tc_bInFloodHalf(d, 5400, 16200)) << d;
  // Flood 270, ebb 90: the other half.
  EXPECT_TRUE(tc_bInFloodHalf(16200, 16200, 5400));
  EXPECT_FALSE(tc_bInFloodHalf(5400, 16200, 5400));
}

TEST(TideRotary, OfTwoMaximaOfOneKindWithinThreeHoursTheStrongerIsTheEvent) {
  // Along A an M2 flow of 1 unit with a ripple of a constituent of 2.05 hours (row 131, 0.15
  // units) on it, across it (B) a weak M2 flow: near each M2 peak the speed has maxima about
  // 2 hours apart, all heading for the flood (0 degrees; ebb 180).
  tide_component ca[2] = {{0, 1000, 0}, {tc_ToFixed(0.25), 150, 131}};
  tide_component cb[1] = {{tc_ToFixed(0.25), 50, 0}};
  const CURRENT_SERIES a{{0, 2, ca, 0, 0}, 0, 10800, 0}, b{{0, 1, cb, 0, 0}, 0, 10800, 0};
  const ROTARY_PAIR pair{&a, &b, 0, 0, 10800};
  // The speed every minute over 26 hours; its local maxima in the flood half.
  constexpr U32 kFrom = 836000000u, kStep = 60, kCount = 26 * 60;
  std::vector<current_data> v(kCount);
  for (U32 i = 0; i < kCount; i++) compute_primary_rotary(&v[i], &pair, kFrom + i * kStep);
  std::vector<U32> maxima;
  for (U32 i = 1; i + 1 < kCount; i++)
    if (v[i].speed > v[i - 1].speed && v[i].speed >= v[i + 1].speed && tc_bInFloodHalf(v[i].direction, 0, 10800))
      maxima.push_back(i);
  // The strongest of them and the maximum before it.
  ASSERT_GE(maxima.size(), 3u);
  size_t strongest = 1;
  for (size_t k = 1; k + 1 < maxima.size(); k++)
    if (v[maxima[k]].speed > v[maxima[strongest]].speed) strongest = k;
  const U32 earlier = maxima[strongest - 1], later = maxima[strongest];
  const U32 apart = (later - earlier) * kStep;
  ASSERT_GT(apart, 5400u);
  ASSERT_LT(apart, 10800u);
  ASSERT_LT(v[earlier].speed, v[later].speed);
  // The classified event after a time shortly before both is the later, stronger one.
  fixed ratios[2 * TC_MAX_COMPONENTS] = {};
  ROTARY_EVENT e{};
  next_primary_rotary(&e, &pair, kFrom + earlier * kStep - 600, ratios);
  EXPECT_EQ(e.kind, MAX_FLOOD);
  EXPECT_NEAR(static_cast<double>(e.time), static_cast<double>(kFrom + later * kStep), 120.0);
  EXPECT_NEAR(e.speed, static_cast<double>(v[later].speed), 3.0);
}

TEST_F(TideTablesTest, RotaryStationEvents) {
  // An elliptic M2 current: 1 kn along A (towards 0 degrees), 0.5 kn along B a quarter period
  // later; flood 0 and ebb 180 degrees.
  std::istringstream desc(
      "language 1 \"English\"\ntoken 1 \"Currents\"\nmode 1\nitem 1 1 0\ntable 14 1\n"
      "site current 25.7,-80.2 \"Spinner\" services=1\n"
      "site current 25.8,-80.2 \"Spinner Sub\" services=1\n"
      "current 1 units=kn meridian=0 flood=0 ebb=180 datum=0 form=rotary8 const=0:1.0:0 const2=0:0.5:90\n"
      "current 2 ref=1 meridian=0 offsets=10,20,30,40 ratios=0.5,0.5 dirs=10,190\n");
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
  ASSERT_EQ(Open(img), BP_SUCCESS);
  DAILY_CURRENTS d{};
  ASSERT_EQ(tc_DailyCurrentsByPortCode(&t, 1, 150626, &d), TC_SUCCESS);
  int kept = 0;
  S64 previous = -1;
  for (const CURRENT& e : d.Curr) {
    if (e.Type == NOCURR) continue;
    kept++;
    EXPECT_GT(e.Time, previous);
    previous = e.Time;
    switch (e.Type) {
      case MAX_FLOOD:
        EXPECT_NEAR(e.Direction, 0.0, 0.5);
        EXPECT_NEAR(e.Intensity, 1.0, 0.06);
        break;
      case MAX_EBB:
        EXPECT_NEAR(e.Direction, 180.0, 0.5);
        break;
      case SLACK_BEFORE_FLOOD:
      case SLACK_BEFORE_EBB:
        // The weakest current, across the ellipse.
        EXPECT_NEAR(e.Intensity, 0.5, 0.03);
        EXPECT_NEAR(std::fmod(e.Direction, 180.0), 90.0, 0.5);
        break;
      default:
        ADD_FAILURE() << "kind " << static_cast<int>(e.Type);
    }
  }
  EXPECT_GE(kept, 7);
  // Its series: speeds and the kind of the next classified event.
  std::vector<CURRENT> s(21);
  ASSERT_EQ(tc_GetCurrentsByPortCode(&t, 1, UT_DATETIME{150626, 0}, 1, 1, s.data()), TC_SUCCESS);
  for (int i = 0; i < 20; i++) {
    EXPECT_TRUE(s[i].Type == FLOOD_CURRENT || s[i].Type == EBB_CURRENT);
    EXPECT_GE(s[i].Intensity, 0.45);
    EXPECT_LE(s[i].Intensity, 1.06);
  }
  // The subordinate station: the reference's events moved by the time differences (maxima by
  // 20 and 40 minutes at the strongest, slacks by 10 and 30), speeds halved, directions turned
  // to its own flood and ebb.
  DAILY_CURRENTS sub{};
  ASSERT_EQ(tc_DailyCurrentsByPortCode(&t, 2, 150626, &sub), TC_SUCCESS);
  int matched = 0;
  for (const CURRENT& e : sub.Curr) {
    if (e.Type == NOCURR) continue;
    const S64 te = ut_timeofstosecs(static_cast<UT_TIMEOFS>(e.Time));
    S64 shift = e.Type == MAX_FLOOD ? 1200 : e.Type == MAX_EBB ? 2400 : e.Type == SLACK_BEFORE_FLOOD ? 600 : 1800;
    for (const CURRENT& r : d.Curr) {
      if (r.Type != e.Type) continue;
      const S64 tr = ut_timeofstosecs(static_cast<UT_TIMEOFS>(r.Time));
      if (te - tr < shift - 120 || te - tr > shift + 120) continue;
      matched++;
      EXPECT_NEAR(e.Intensity, r.Intensity / 2, 0.003);
      if (e.Type == MAX_FLOOD || e.Type == MAX_EBB) {
        EXPECT_NEAR(e.Direction, e.Type == MAX_FLOOD ? 10.0 : 190.0, 0.5);
      }
    }
  }
  EXPECT_GE(matched, 5);
  CURRENT one{};
  ASSERT_EQ(tc_GetCurrentByPortCode(&t, 2, UT_DATETIME{150626, 120000}, &one), TC_SUCCESS);
  EXPECT_GT(one.Intensity, 0.2);
  EXPECT_LT(one.Intensity, 0.55);
  // The secondary direction next to a missing event is 10800 arc-minutes.
  EXTREMES_RING ring{};
  ring.current = 3;
  ring.previous = 2;
  ring.slot[3].kind = 8;
  EXPECT_EQ(secondary_rotary_direction(&ring, 0, 10800, 500), 10800u);
}

// One day of single rotary values at a reference station whose meridian is an hour east: the
// value at each hour is the station's current at that time (as the single-current call gives it,
// direction in arc-minutes), and at the day's events it shows their speeds and directions.
TEST_F(TideTablesTest, PrimaryRotaryCurrentOverOneDay) {
  std::istringstream desc(
      "language 1 \"English\"\ntoken 1 \"Currents\"\nmode 1\nitem 1 1 0\ntable 14 1\n"
      "site current 25.7,-80.2 \"Spinner\" services=1\nsite current 25.8,-80.2 \"Channel\" services=1\n"
      "current 1 units=kn meridian=60 flood=0 ebb=180 datum=0 form=rotary8 const=0:1.0:0 const2=0:0.5:90\n"
      "current 2 units=kn meridian=0 flood=90 ebb=270 datum=0 const=0:1.5:60\n");
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
  ASSERT_EQ(Open(img), BP_SUCCESS);
  NOAA_CURRENT_DATA rec;
  U32 kind = 0;
  SINT secondary = -1;
  ASSERT_EQ(tc_LoadCurrentStationByPortCode(&t, 1, &rec, &kind, &secondary), TC_SUCCESS);
  EXPECT_EQ(secondary, 0);
  EXPECT_EQ(rec.OwnMeridian, 3600);
  for (UT_TIME hour = 0; hour < 240000; hour += 10000) {
    S64 s = 0;
    ASSERT_TRUE(tc_bDateTimeToSeconds(150626, hour, &s));
    CURRENT c{}, one{};
    ASSERT_EQ(tc_NOAAPrimaryRotaryCurrent(&rec, 0, s - rec.OwnMeridian, &c), TC_SUCCESS) << hour;
    ASSERT_EQ(tc_NOAACurrent(&rec, 1, 150626, hour, &one), TC_SUCCESS);
    EXPECT_EQ(c.Time, s);
    EXPECT_EQ(c.Type, one.Type) << hour;
    EXPECT_DOUBLE_EQ(c.Intensity, one.Intensity) << hour;
    EXPECT_NEAR(c.Direction, one.Direction * 60, 1e-9) << hour;
    EXPECT_GE(c.Intensity, 0.45) << hour;   // between the ellipse's axes
    EXPECT_LE(c.Intensity, 1.06) << hour;
  }
  DAILY_CURRENTS d{};
  ASSERT_EQ(tc_NOAADailyCurrents(&rec, 0, kind, 150626, &d), TC_SUCCESS);
  int kept = 0;
  for (const CURRENT& e : d.Curr) {
    if (e.Type == NOCURR) continue;
    kept++;
    S64 s = 0;
    ASSERT_TRUE(tc_bDateTimeToSeconds(150626, static_cast<UT_TIME>(e.Time), &s));
    CURRENT c{};
    ASSERT_EQ(tc_NOAAPrimaryRotaryCurrent(&rec, 0, s - rec.OwnMeridian, &c), TC_SUCCESS);
    // The event's minute is rounded: the value lies within half a minute of it.
    EXPECT_NEAR(c.Intensity, e.Intensity, 0.01) << e.Time;
    if (e.Type == MAX_FLOOD || e.Type == MAX_EBB) {
      const double arcMinutes = e.Type == MAX_FLOOD ? 0 : 10800;
      EXPECT_NEAR(std::remainder(c.Direction - arcMinutes, 21600), 0, 30) << e.Time;
      EXPECT_NEAR(c.Intensity, 1.0, 0.06);
    } else {
      EXPECT_NEAR(c.Intensity, 0.5, 0.03);
    }
  }
  EXPECT_GE(kept, 7);
  // A reversing station has no rotary values; the dates end with 2069 and the
  // predictions start with 2000.
  NOAA_CURRENT_DATA reversing;
  ASSERT_EQ(tc_LoadCurrentStationByPortCode(&t, 2, &reversing, &kind, &secondary), TC_SUCCESS);
  CURRENT c{};
  EXPECT_EQ(tc_NOAAPrimaryRotaryCurrent(&reversing, 0, 1435298400, &c), TC_ERR_KIND);
  for (S64 outside : {3155760000LL, 631152000LL})  // 2070, past the dates; 1990, before the predictions
    EXPECT_EQ(tc_NOAAPrimaryRotaryCurrent(&rec, 0, outside - rec.OwnMeridian, &c), TC_ERR_CONVERSION) << outside;
}

TEST(TideDates, SecondsAndDatesRoundTripPast2038) {
  S64 s = 0;
  ASSERT_TRUE(tc_bDateTimeToSeconds(311250, 235959, &s));
  EXPECT_EQ(s, static_cast<S64>(TC_LAST_DATE_SECONDS));
  ASSERT_TRUE(tc_bDateTimeToSeconds(10200, 0, &s));
  EXPECT_EQ(s, static_cast<S64>(TC_FEBRUARY_2000));
  UT_DATE d = 0;
  UT_TIME t = 0;
  ASSERT_TRUE(tc_bSecondsToDateTime(2556143999LL, &d, &t));
  EXPECT_EQ(d, 311250u);
  EXPECT_EQ(t, 235959u);
  EXPECT_FALSE(tc_bDateTimeToSeconds(320100, 0, &s));
  EXPECT_FALSE(tc_bDateTimeToSeconds(10100, 240000, &s));
}

}  // namespace
