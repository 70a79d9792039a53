// Admiralty secondary ports: their day, heights and series from the standard port's high and low
// waters through the public functions, the time differences by time of day, the seasonal
// corrections, and the cases the method leaves open (no earlier standard event found from 12
// hours before; a standard port whose height never changes). Blocks laid out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ports/bp_fixture.h"
#include "engine/tide/tc.h"

namespace {

void Float(std::vector<U8>& b, float v) {
  U32 bits = 0;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(bits >> (8 * i)));
}
void Missing(std::vector<U8>& b) { b.insert(b.end(), 4, 0xFF); }

// A standard port (88 bytes): levels MHWS 5.0, MHWN 4.0, MLWN 1.5, MLWS 0.5 m, mean 3.0 m, the
// four (phase, amplitude) pairs given, no shallow-water terms.
std::vector<U8> Standard(const float (&pairs)[4][2]) {
  std::vector<U8> b = {0, 0, 0, 0};
  b.resize(16, 0);
  for (float level : {5.0f, 4.0f, 1.5f, 0.5f}) Float(b, level);
  Float(b, 3.0f);
  for (const auto& p : pairs) {
    Float(b, p[0]);
    Float(b, p[1]);
  }
  b.resize(88, 0);
  return b;
}
const float kSemidiurnal[4][2] = {{100, 1.5f}, {130, 0.5f}, {200, 0.1f}, {180, 0.08f}};

// A secondary block: eight times (minutes) and four height differences (metres), NAN missing.
std::vector<U8> Secondary(const std::vector<float>& times, const std::vector<float>& heights) {
  std::vector<U8> b(16, 0);
  for (float v : times) std::isnan(v) ? Missing(b) : Float(b, v);
  for (float v : heights) std::isnan(v) ? Missing(b) : Float(b, v);
  return b;
}
const float X = NAN;

class BaSecondaryTest : public PortsTest {
 protected:
  // Sites 1..n with the records as given (item 1, table 13).
  void OpenRecords(const std::vector<TEST_PortsRecord>& records) {
    TEST_PortsImage img;
    img.languages.push_back({1, "English", {"Tides"}});
    img.modes.push_back({1, {}});
    img.items = {{0, 1, 0}};
    TEST_PortsDataTable table;
    table.type = 13;
    table.item = 1;
    table.records = records;
    img.tables.push_back(table);
    for (size_t i = 0; i < records.size(); i++)
      img.sites.push_back(Site(0x220, 25.0 + 0.01 * static_cast<double>(i), -80.0, "Port", {{1, static_cast<U32>(i + 1)}}));
    ASSERT_EQ(Open(img), BP_SUCCESS);
  }
  static TEST_PortsRecord Record(U16 kind, std::vector<U8> data, U32 ref = 0) {
    TEST_PortsRecord r;
    r.kind = kind;
    r.data = std::move(data);
    if (ref != 0) {
      r.refItem = 1;
      r.refRecord = ref;
    }
    return r;
  }
};

S64 Secs(S64 hhmmss) { return ut_timeofstosecs(static_cast<UT_TIMEOFS>(hhmmss)); }

TEST_F(BaSecondaryTest, TheDayIsTheStandardPortsEventsMovedAndScaled) {
  // 2: fixed differences (HW +30 min, LW -20 min; dHWS 0.5, dHWN 0.3, dLWN 0.1, dLWS 0.0);
  // 3: only the spring differences dHWS 0.5 and dLWS 0.2; 4: no HW height differences.
  const std::vector<float> times = {0, 30, 600, 45, 300, -20, 900, -10};
  OpenRecords({Record(0x80, Standard(kSemidiurnal)), Record(0x80, Secondary(times, {0.5f, 0.3f, 0.1f, 0.0f}), 1),
               Record(0x80, Secondary(times, {0.5f, X, X, 0.2f}), 1), Record(0x80, Secondary(times, {X, X, 0.1f, 0.0f}), 1)});
  DAILY_TIDES standard{}, sec{};
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 1, 150626, &standard), TC_SUCCESS);
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 2, 150626, &sec), TC_SUCCESS);
  int matched = 0;
  for (const TIDE& e : sec.Tide) {
    if (e.Type == NOTIDE) continue;
    const bool high = e.Type == HIGH_TIDE;
    for (const TIDE& s : standard.Tide) {
      if (s.Type != e.Type || Secs(e.Time) - Secs(s.Time) != (high ? 1800 : -1200)) continue;
      matched++;
      // h + dN + (h - N)(dS - dN) / (S - N): HW between MHWS 5.0 and MHWN 4.0, LW between
      // MLWN 1.5 and MLWS 0.5.
      const double h = s.Intensity;
      const double expected = high ? h + 0.3 + (h - 4.0) * (0.5 - 0.3) / (5.0 - 4.0) : h + 0.0 + (h - 0.5) * 0.1 / (1.5 - 0.5);
      EXPECT_NEAR(e.Intensity, expected, 1e-6) << e.Time;
    }
  }
  EXPECT_GE(matched, 3);
  // Only the spring differences: both kinds still found, highs scaled between MHWS 5.0 and
  // MLWS 0.5 (dHWN = dLWS 0.2, MHWN = MLWS).
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 3, 150626, &sec), TC_SUCCESS);
  int highs = 0, lows = 0;
  for (const TIDE& e : sec.Tide) {
    highs += e.Type == HIGH_TIDE ? 1 : 0;
    lows += e.Type == LOW_TIDE ? 1 : 0;
    if (e.Type != HIGH_TIDE) continue;
    for (const TIDE& s : standard.Tide) {
      if (s.Type != HIGH_TIDE || Secs(e.Time) - Secs(s.Time) != 1800) continue;
      EXPECT_NEAR(e.Intensity, s.Intensity + 0.2 + (s.Intensity - 0.5) * (0.5 - 0.2) / (5.0 - 0.5), 1e-6);
    }
  }
  EXPECT_GE(highs, 1);
  EXPECT_GE(lows, 1);
  // No HW height differences: every high-water slot is NOTIDE, the lows stay.
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 4, 150626, &sec), TC_SUCCESS);
  lows = 0;
  for (const TIDE& e : sec.Tide) {
    EXPECT_NE(e.Type, HIGH_TIDE);
    lows += e.Type == LOW_TIDE ? 1 : 0;
  }
  EXPECT_GE(lows, 1);
}

TEST_F(BaSecondaryTest, HeightsAndSeriesFollowTheStandardCurve) {
  const std::vector<float> times = {0, 30, 600, 45, 300, -20, 900, -10};
  OpenRecords({Record(0x80, Standard(kSemidiurnal)), Record(0x80, Secondary(times, {0.5f, 0.3f, 0.1f, 0.0f}), 1)});
  // 25 hours at step 5: 100 heights 15 minutes apart, between the secondary low and high waters.
  TIDE s[101];
  s[100].Type = 99;
  ASSERT_EQ(tc_GetTidesByPortCode(&t, 2, UT_DATETIME{150626, 0}, 25, 5, s), TC_SUCCESS);
  EXPECT_EQ(s[99].Time, 244500);
  EXPECT_EQ(s[100].Type, 99);
  for (int i = 0; i < 100; i++) {
    EXPECT_GT(s[i].Intensity, 0.0) << i;
    EXPECT_LT(s[i].Intensity, 6.5) << i;
    if (i > 0) {
      EXPECT_LT(std::fabs(s[i].Intensity - s[i - 1].Intensity), 0.6) << i;
    }
  }
  // A single height equals the series' value at its time.
  TIDE one{};
  ASSERT_EQ(tc_GetTideByPortCode(&t, 2, UT_DATETIME{150626, 13000}, &one), TC_SUCCESS);
  EXPECT_NEAR(one.Intensity, s[6].Intensity, 0.02);
  EXPECT_EQ(one.Time, 13000);
  // Step 7: 25 x 20 / 7 = 71 values, the count callers size the series for, never 72.
  TIDE seven[72];
  seven[71].Type = 99;
  ASSERT_EQ(tc_GetTidesByPortCode(&t, 2, UT_DATETIME{150626, 0}, 25, 7, seven), TC_SUCCESS);
  EXPECT_EQ(seven[71].Type, 99);
}

TEST(BaSecondary, TimeDifferencesVaryOverTheFiveIntervals) {
  // HW at 01:00 with +10 min and at 07:00 with +20 min: linear between, with 12-hour repetition.
  BA_TIDE_DATA st;
  tc_InitBATideStruct(&st, nullptr);
  st.port_time[0] = 3600;
  st.port_time[1] = 25200;
  st.time_difference[0] = 600;
  st.time_difference[1] = 1200;
  const S64 midnight = 1781740800;   // any midnight
  struct Case {
    S64 g;         // the standard event, seconds from midnight
    S64 expected;  // the secondary event
  } cases[] = {
      {14400, 15300},   // T1 <= g < T2: 600 + g + (g - 3600) x 600 / 21600
      {36000, 36900},   // T2 <= g < T1 + 12 h: from d2 back to d1
      {57600, 58500},   // T1 + 12 h <= g < T2 + 12 h
      {79200, 80100},   // g >= T2 + 12 h: towards T1 + 24 h
      {1800, 2450},     // g < T1: from T2 - 12 h
      {-1800, -1050},   // the day before: moved forward a day and back
      {88200, 88850},   // past the day: reduced by a day and added back (as 00:30)
  };
  for (const Case& c : cases) {
    BA_EVENT e{HIGH_TIDE, midnight + c.g, 1.0};
    ASSERT_EQ(tc_GetBASecWaterTime(&st, midnight, &e), TC_SUCCESS) << c.g;
    EXPECT_EQ(e.at - midnight, c.expected) << c.g;
    EXPECT_EQ(e.kind, HIGH_TIDE);
  }
  // A kind whose times are missing becomes NOTIDE; an interval of zero length is degenerate.
  st.port_time[2] = st.port_time[3] = tc_MissingValue();
  BA_EVENT low{LOW_TIDE, midnight + 3600, 1.0};
  ASSERT_EQ(tc_GetBASecWaterTime(&st, midnight, &low), TC_SUCCESS);
  EXPECT_EQ(low.kind, NOTIDE);
  st.port_time[0] = 0;
  st.port_time[1] = 43200;
  BA_EVENT edge{HIGH_TIDE, midnight + 86400, 1.0};
  EXPECT_EQ(tc_GetBASecWaterTime(&st, midnight, &edge), TC_ERR_KIND);
}

TEST(BaSecondary, SeasonalCorrectionsOfTheRequestedAndOfTheEventsMonth) {
  BA_TIDE_DATA st;
  tc_InitBATideStruct(&st, nullptr);
  const float levels[4] = {5.0f, 4.0f, 1.5f, 0.5f};
  for (int i = 0; i < 4; i++) st.levels[i] = levels[i];
  st.height_difference[0] = 0.5;
  st.height_difference[1] = 0.3;
  st.time_difference[0] = 1800;   // fixed: +30 min
  st.flags = 1u << 13;
  for (int m = 0; m < 12; m++) {
    st.monthly[m] = 0.01 * (m + 1);
    st.further[m] = 0.1 * (m + 1);
  }
  S64 midnight = 0;
  ASSERT_TRUE(tc_bDateTimeToSeconds(300626, 0, &midnight));
  // A high water at 23:50 on 30 June is 00:20 on 1 July at the secondary port: June's standard
  // correction off (0.06), July's secondary correction on (0.7).
  BA_EVENT e{HIGH_TIDE, midnight + 85800, 4.5};
  ASSERT_EQ(tc_GetBABigSec(&st, 300626, midnight, &e), TC_SUCCESS);
  EXPECT_EQ(e.at - midnight, 87600);
  EXPECT_NEAR(e.height, 4.5 + 0.3 + 0.5 * 0.2 - 0.06 + 0.7, 1e-9);
  // Equal levels are degenerate; a NOTIDE event is no data.
  st.levels[1] = 5.0;
  BA_EVENT same{HIGH_TIDE, midnight + 3600, 4.5};
  EXPECT_EQ(tc_GetBABigSec(&st, 300626, midnight, &same), TC_ERR_KIND);
  BA_EVENT none{NOTIDE, midnight, 0};
  EXPECT_EQ(tc_GetBABigSec(&st, 300626, midnight, &none), TC_VALUE_MISSING);
}

TEST_F(BaSecondaryTest, APreviousEventMoreThanTwelveHoursBackIsSearchedFromADayBefore) {
  // O1 alone: high and low waters 12.9 hours apart. Just before a high water the search from
  // 12 hours back finds that high water first; the low water before it is found from a day back.
  const float diurnal[4][2] = {{0, 0}, {0, 0}, {0, 0}, {180, 1.0f}};
  const std::vector<float> times = {0, 30, 600, 30, 300, -20, 900, -20};
  OpenRecords({Record(0x80, Standard(diurnal)), Record(0x80, Secondary(times, {0.5f, 0.3f, 0.1f, 0.0f}), 1)});
  BA_TIDE_DATA st;
  tc_InitBATideStruct(&st, &t);
  UINT32 offset = 0;
  bp_SetFilterQualifier(&t, TIDE_STATION);
  ASSERT_EQ(bp_CheckPortDataService(&t, 1, 1, &offset), BP_SUCCESS);
  U32 kind = 0x80;
  ASSERT_EQ(tc_BATideDataLoad(&st, 1, offset, 0, 88, &kind), TC_SUCCESS);
  BA_TIDE_PARAM p{};
  ASSERT_EQ(tc_GetTideParamByDate(&st, 150626, 0, &p), TC_SUCCESS);
  S64 from = 0;
  ASSERT_TRUE(tc_bDateTimeToSeconds(150626, 0, &from));
  BA_EVENT high{NOTIDE, 0, 0};
  for (int i = 0; i < 4 && high.kind != HIGH_TIDE; i++) {
    ASSERT_EQ(tc_BANextEvent(&st, &p, from, &high), TC_SUCCESS);
    from = high.at + 3600;
  }
  ASSERT_EQ(high.kind, HIGH_TIDE);
  const S64 at = high.at - 60;
  BA_EVENT P{}, N{};
  ASSERT_EQ(tc_GetBABigEvents(&st, &p, at, &P, &N), TC_SUCCESS);
  EXPECT_EQ(N.kind, HIGH_TIDE);
  EXPECT_NEAR(static_cast<double>(N.at), static_cast<double>(high.at), 120.0);   // searched from elsewhere
  EXPECT_EQ(P.kind, LOW_TIDE);
  EXPECT_LT(P.at, at - 43200);
  EXPECT_LT(P.height, N.height);
  // The secondary height there is answered from that pair.
  UT_DATE date = 0;
  UT_TIME time = 0;
  ASSERT_TRUE(tc_bSecondsToDateTime(at, &date, &time));
  TIDE one{};
  ASSERT_EQ(tc_GetTideByPortCode(&t, 2, UT_DATETIME{date, time}, &one), TC_SUCCESS);
  EXPECT_GT(one.Intensity, 1.5);
  EXPECT_LT(one.Intensity, 5.0);
}

TEST_F(BaSecondaryTest, AStandardHighWaterAt235940RoundsIntoTheNextDayAndLeavesTheTable) {
  // An M2 port whose phase is tuned until a high water falls at 23:59:40 on 15 June 2026 (one
  // degree of phase moves it by 124 s).
  S64 midnight = 0, next = 0;
  ASSERT_TRUE(tc_bDateTimeToSeconds(150626, 0, &midnight));
  ASSERT_TRUE(tc_bDateTimeToSeconds(160626, 0, &next));
  const S64 target = next - 20;
  float phase = 100.0f;
  BA_EVENT high{NOTIDE, 0, 0};
  for (int round = 0; round < 6; round++) {
    const float pairs[4][2] = {{phase, 1.5f}, {0, 0}, {0, 0}, {0, 0}};
    OpenRecords({Record(0x80, Standard(pairs))});
    BA_TIDE_DATA st;
    tc_InitBATideStruct(&st, &t);
    UINT32 offset = 0;
    bp_SetFilterQualifier(&t, TIDE_STATION);
    ASSERT_EQ(bp_CheckPortDataService(&t, 1, 1, &offset), BP_SUCCESS);
    U32 kind = 0x80;
    ASSERT_EQ(tc_BATideDataLoad(&st, 1, offset, 0, 88, &kind), TC_SUCCESS);
    BA_TIDE_PARAM p{};
    ASSERT_EQ(tc_GetTideParamByDate(&st, 150626, 0, &p), TC_SUCCESS);
    // The high water nearest the target.
    S64 from = target - 9 * 3600;
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(tc_BANextEvent(&st, &p, from, &high), TC_SUCCESS);
      if (high.kind == HIGH_TIDE) break;
      from = high.at + 3600;
    }
    ASSERT_EQ(high.kind, HIGH_TIDE);
    if (std::llabs(high.at - target) <= 3) break;
    phase += static_cast<float>(static_cast<double>(target - high.at) / 124.2);
  }
  ASSERT_LE(std::llabs(high.at - target), 3);
  // Its day's table has no slot for it; the next day's starts with it at midnight.
  DAILY_TIDES day{}, after{};
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 1, 150626, &day), TC_SUCCESS);
  for (const TIDE& e : day.Tide) {
    if (e.Type == NOTIDE) continue;
    EXPECT_LT(Secs(e.Time), 86400 - 3 * 3600) << e.Time;   // the day's last event is hours before
  }
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 1, 160626, &after), TC_SUCCESS);
  EXPECT_EQ(after.Tide[0].Type, HIGH_TIDE);
  EXPECT_EQ(after.Tide[0].Time, 0);
}

TEST_F(BaSecondaryTest, AStandardPortWithoutTideIsADegenerateInterpolation) {
  // Only the constant mean level: the previous and next events have one height.
  const float still[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  const std::vector<float> times = {0, 30, 600, 30, 300, -20, 900, -20};
  OpenRecords({Record(0x80, Standard(still)), Record(0x80, Secondary(times, {0.5f, 0.3f, 0.1f, 0.0f}), 1)});
  TIDE one{};
  EXPECT_EQ(tc_GetTideByPortCode(&t, 2, UT_DATETIME{150626, 120000}, &one), TC_ERR_KIND);
  TIDE s[100];
  EXPECT_EQ(tc_GetTidesByPortCode(&t, 2, UT_DATETIME{150626, 0}, 25, 5, s), TC_ERR_KIND);
}

TEST_F(BaSecondaryTest, TwoHighWatersUnderSixHoursWithoutALowGiveOneSlotWithTheHigher) {
  // M2 1.0 m with a sixth-diurnal term (coefficient 0.10 or 0.12 at about 180 degrees) and a little
  // K1: a double high water whose dip the search steps over, the two highs about two hours apart;
  // in the first port the earlier is higher, in the second the later.
  struct Case {
    float f6, phase;
  } cases[] = {{0.10f, 180.0f}, {0.12f, 175.0f}};
  S64 midnight = 0;
  ASSERT_TRUE(tc_bDateTimeToSeconds(150626, 0, &midnight));
  for (const Case& c : cases) {
    const float pairs[4][2] = {{100, 1.0f}, {0, 0}, {30, 0.05f}, {0, 0}};
    std::vector<U8> b = Standard(pairs);
    std::vector<U8> f6;
    Float(f6, c.phase);
    Float(f6, c.f6);
    std::copy(f6.begin(), f6.end(), b.begin() + 76);
    OpenRecords({Record(0x80, b)});
    BA_TIDE_DATA st;
    tc_InitBATideStruct(&st, &t);
    UINT32 offset = 0;
    bp_SetFilterQualifier(&t, TIDE_STATION);
    ASSERT_EQ(bp_CheckPortDataService(&t, 1, 1, &offset), BP_SUCCESS);
    U32 kind = 0x80;
    ASSERT_EQ(tc_BATideDataLoad(&st, 1, offset, 0, 88, &kind), TC_SUCCESS);
    BA_TIDE_PARAM p{};
    ASSERT_EQ(tc_GetTideParamByDate(&st, 150626, 0, &p), TC_SUCCESS);
    // The searched events of the day: two high waters in a row, less than 6 hours apart.
    BA_EVENT prev{NOTIDE, 0, 0}, first{NOTIDE, 0, 0}, second{NOTIDE, 0, 0};
    S64 from = midnight - 7200;
    for (int i = 0; i < 8 && second.kind == NOTIDE; i++) {
      BA_EVENT e{};
      ASSERT_EQ(tc_BANextEvent(&st, &p, from, &e), TC_SUCCESS);
      if (e.kind == HIGH_TIDE && prev.kind == HIGH_TIDE && e.at - prev.at < 21600 && e.at < midnight + 86400 - 3600) {
        first = prev;
        second = e;
      }
      prev = e;
      from = e.at + 3600;
    }
    ASSERT_EQ(second.kind, HIGH_TIDE) << c.phase;
    ASSERT_NE(first.height, second.height);
    const BA_EVENT& higher = first.height > second.height ? first : second;
    // The day's table: one slot for both, holding the higher, between a low before and after.
    DAILY_TIDES day{};
    ASSERT_EQ(tc_DailyTidesByPortCode(&t, 1, 150626, &day), TC_SUCCESS);
    int inPair = 0;
    for (int i = 0; i < 5; i++) {
      const TIDE& e = day.Tide[i];
      if (e.Type == NOTIDE) continue;
      if (i > 0 && day.Tide[i - 1].Type != NOTIDE) {
        EXPECT_NE(e.Type, day.Tide[i - 1].Type) << c.phase << " slot " << i;
      }
      const S64 at = midnight + Secs(e.Time);
      if (at < first.at - 60 || at > second.at + 60) continue;
      inPair++;
      EXPECT_EQ(e.Type, HIGH_TIDE);
      EXPECT_NEAR(static_cast<double>(at), static_cast<double>(higher.at), 30.0) << c.phase;
      EXPECT_DOUBLE_EQ(e.Intensity, higher.height) << c.phase;
    }
    EXPECT_EQ(inPair, 1) << c.phase;
  }
}

TEST(BaSecondary, AStandardDayIsMadeTheSecondaryPortsInPlace) {
  // Fixed differences HW +30 min, LW -20 min; dHWS 0.5, dHWN 0.3 between MHWS 5.0 and MHWN 4.0;
  // dLWN 0.1, dLWS 0.0 between MLWN 1.5 and MLWS 0.5; no seasonal corrections.
  BA_TIDE_DATA st;
  tc_InitBATideStruct(&st, nullptr);
  const float levels[4] = {5.0f, 4.0f, 1.5f, 0.5f}, heights[4] = {0.5f, 0.3f, 0.1f, 0.0f};
  for (int i = 0; i < 4; i++) {
    st.levels[i] = levels[i];
    st.height_difference[i] = heights[i];
  }
  st.time_difference[0] = 1800;
  st.time_difference[2] = -1200;
  struct Case {
    UCHAR type;
    S32 time;         // the standard event about the date (HHMMSS, may lie outside the day)
    double height;
    UCHAR expectedType;
    S32 expectedTime;
    double expectedHeight;
  } cases[] = {
      {LOW_TIDE, -1000, 0.6, NOTIDE, 0, 0},                   // 23:50 the day before -> 23:30: gone
      {LOW_TIDE, 2500, 0.6, LOW_TIDE, 500, 0.6 + 0.0 + 0.1 * 0.1},   // 00:25 -> 00:05
      {HIGH_TIDE, 62000, 4.5, HIGH_TIDE, 65000, 4.5 + 0.3 + 0.5 * 0.2},
      {HIGH_TIDE, 234500, 4.5, NOTIDE, 0, 0},                // 00:15 the day after: gone
      {LOW_TIDE, 240500, 1.0, LOW_TIDE, 234500, 1.0 + 0.0 + 0.5 * 0.1},   // 00:05 the day after -> 23:45
  };
  DAILY_TIDES day{};
  for (int i = 0; i < 5; i++) day.Tide[i] = TIDE{cases[i].type, cases[i].time, cases[i].height};
  ASSERT_EQ(tc_BASecondaryDailyTides(&st, 150626, &day), TC_SUCCESS);
  for (int i = 0; i < 5; i++) {
    const Case& c = cases[i];
    EXPECT_EQ(day.Tide[i].Type, c.expectedType) << c.time;
    if (c.expectedType == NOTIDE) continue;
    EXPECT_EQ(day.Tide[i].Time, c.expectedTime) << c.time;
    EXPECT_NEAR(day.Tide[i].Intensity, c.expectedHeight, 1e-6) << c.time;   // levels held as floats
  }
  // Without HW height differences the high waters become NOTIDE, the lows stay; a NOTIDE slot
  // stays as it is.
  st.height_difference[0] = st.height_difference[1] = tc_MissingValue();
  DAILY_TIDES d2{};
  d2.Tide[0] = TIDE{HIGH_TIDE, 62000, 4.5};
  d2.Tide[1] = TIDE{LOW_TIDE, 122000, 1.0};
  d2.Tide[2] = TIDE{NOTIDE, 0, 0};
  d2.Tide[3] = d2.Tide[4] = d2.Tide[2];
  ASSERT_EQ(tc_BASecondaryDailyTides(&st, 150626, &d2), TC_SUCCESS);
  EXPECT_EQ(d2.Tide[0].Type, NOTIDE);
  EXPECT_EQ(d2.Tide[1].Type, LOW_TIDE);
  EXPECT_EQ(d2.Tide[1].Time, 120000);
  EXPECT_EQ(d2.Tide[2].Type, NOTIDE);
}

}  // namespace
