// Admiralty tide and stream stations loaded from blocks laid out by hand in ports images of
// tests/support/ports_writer: the standard and seasonal forms, secondary ports, streams, and
// the parameters of a date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

std::vector<U8> Head(S16 meridian) {
  std::vector<U8> b = {0, 0, static_cast<U8>(meridian & 0xFF), static_cast<U8>((meridian >> 8) & 0xFF)};
  b.resize(16, 0);
  for (float level : {5.0f, 4.0f, 1.5f, 0.5f}) Float(b, level);
  return b;
}

// Standard form: mean 3.0 m; M2 (g 100, H 1.5), S2 (130, 0.5), K1 (200, 0.1), O1 (180, 0.08);
// F4 and F6 (missing phase of F6); then `monthly` monthly heights (88 bytes without them).
std::vector<U8> Standard(int monthly) {
  std::vector<U8> b = Head(60);
  Float(b, 3.0f);
  const float pairs[4][2] = {{100, 1.5f}, {130, 0.5f}, {200, 0.1f}, {180, 0.08f}};
  for (const auto& p : pairs) {
    Float(b, p[0]);
    Float(b, p[1]);
  }
  Float(b, 40);
  Float(b, 0.02f);
  Missing(b);
  Float(b, 0.0f);
  // Monthly heights from byte 84; a block without them is 88 bytes long.
  for (int m = 0; m < monthly; m++) Float(b, 0.01f * static_cast<float>(m + 1));
  if (monthly == 0) b.resize(88, 0);
  return b;
}

// Seasonal form: fields of the given counts (mean level, then phase/amplitude 1..6, monthly).
std::vector<U8> Seasonal(const std::vector<int>& counts) {
  std::vector<U8> b = Head(0);
  for (size_t f = 0; f < counts.size(); f++) {
    b.push_back(static_cast<U8>(counts[f]));
    for (int i = 0; i < counts[f]; i++) Float(b, f == 0 ? 2.5f : (f % 2 == 1 ? 10.0f * static_cast<float>(i + 1) : 0.1f * static_cast<float>(i + 1)));
  }
  return b;
}

class BaLoadTest : public PortsTest {
 protected:
  BA_TIDE_DATA rec{};
  // Sites 1..n, tide service at record i (items 1, table type 13), records as given.
  ERRORCODE OpenRecords(const std::vector<TEST_PortsRecord>& records, U16 type = 13) {
    TEST_PortsImage img;
    img.languages.push_back({1, "English", {"Tides"}});
    img.modes.push_back({1, {}});
    img.items = {{0, 1, 0}};
    TEST_PortsDataTable table;
    table.type = type;
    table.item = 1;
    table.records = records;
    img.tables.push_back(table);
    for (size_t i = 0; i < records.size(); i++)
      img.sites.push_back(Site(0x220, 25.0 + 0.01 * static_cast<double>(i), -80.0, "Port", {{1, static_cast<U32>(i + 1)}}));
    return Open(img);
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
  ERRORCODE Load(SINT code, U32* kindOut = nullptr) {
    UINT32 offset = 0;
    bp_SetFilterQualifier(&t, TIDE_STATION);
    EXPECT_EQ(bp_CheckPortDataService(&t, code, 1, &offset), BP_SUCCESS);
    U32 kind = 0, length = 0, refOffset = 0;
    SINT refType = 0;
    EXPECT_EQ(bp_GetPortServiceDataInfo(&t, 1, offset, &kind, &length, &refType, &refOffset), BP_SUCCESS);
    tc_InitBATideStruct(&rec, &t);
    const ERRORCODE e = tc_BATideDataLoad(&rec, 1, offset, refOffset, static_cast<SINT>(length), &kind);
    if (kindOut != nullptr) *kindOut = kind;
    return e;
  }
};

TEST_F(BaLoadTest, StandardFormAndItsMonthlyHeights) {
  // 88 bytes: no monthly heights, bit 13 clear; 89 and more read them; 100 bytes read months
  // 1-4 and 0.0 beyond the block.
  std::vector<U8> b89 = Standard(0);
  b89.push_back(0);
  ASSERT_EQ(OpenRecords({Record(0x80, Standard(0)), Record(0x80, b89), Record(0x80, Standard(12)),
                         Record(0x81, Standard(4))}),
            BP_SUCCESS);
  ASSERT_EQ(Load(1), TC_SUCCESS);
  EXPECT_EQ(rec.flags & (1u << 13), 0u);
  for (FLOAT v : rec.monthly) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(rec.meridian, 3600);
  EXPECT_DOUBLE_EQ(rec.mean_level[0], 3.0);
  EXPECT_DOUBLE_EQ(rec.phase[0][0], 100.0);
  EXPECT_DOUBLE_EQ(rec.amplitude[0][1], 0.5);
  EXPECT_DOUBLE_EQ(rec.phase5[0], 40.0);
  EXPECT_DOUBLE_EQ(rec.phase6[0], 0.0);   // missing reads 0.0
  ASSERT_EQ(Load(2), TC_SUCCESS);
  EXPECT_NE(rec.flags & (1u << 13), 0u);
  ASSERT_EQ(Load(3), TC_SUCCESS);
  EXPECT_NEAR(rec.monthly[6], 0.07, 1e-6);
  // Feet: levels x 0.3048; months 5-12 beyond the 100-byte block read 0.0.
  ASSERT_EQ(Load(4), TC_SUCCESS);
  EXPECT_NEAR(rec.levels[0], 5.0 * 0.3048, 1e-9);
  EXPECT_NEAR(rec.monthly[3], 0.04, 1e-6);
  for (int m = 4; m < 12; m++) EXPECT_EQ(rec.monthly[m], 0.0) << m;
  // The parameters of a date: millimetres and turns.
  BA_TIDE_PARAM p{};
  ASSERT_EQ(Load(1), TC_SUCCESS);
  ASSERT_EQ(tc_GetTideParamByDate(&rec, 150726, 120000, &p), TC_SUCCESS);
  EXPECT_EQ(p.mean_level, 3000);
  EXPECT_EQ(p.amplitude[0], 1500);
  EXPECT_EQ(p.phase[0], tc_ToFixed(100.0 / 360));
  EXPECT_EQ(p.amplitude[5], 0);
  EXPECT_EQ(p.phase[5], 0);   // amplitude 0: phase 0 even though it was missing
  EXPECT_EQ(p.monthly_height, 0);
  EXPECT_EQ(p.meridian, 3600);
}

TEST_F(BaLoadTest, StandardPortThroughThePublicFunctions) {
  std::vector<U8> sec(16, 0);
  for (float v : {0.0f, 30.0f, 600.0f, 45.0f, 300.0f, -20.0f, 900.0f, -10.0f}) Float(sec, v);
  for (float v : {0.5f, 0.3f, 0.1f, 0.0f}) Float(sec, v);
  ASSERT_EQ(OpenRecords({Record(0x80, Standard(0)), Record(0x80, sec, 1)}), BP_SUCCESS);
  // The day: alternating high and low waters on the day, highs above the mean level of 3 m.
  DAILY_TIDES d{};
  ASSERT_EQ(tc_DailyTidesByPortCode(&t, 1, 150626, &d), TC_SUCCESS);
  int kept = 0, previous = -1;
  for (const TIDE& e : d.Tide) {
    if (e.Type == NOTIDE) continue;
    kept++;
    EXPECT_NE(e.Type, previous);
    previous = e.Type;
    EXPECT_EQ(e.Type == HIGH_TIDE, e.Intensity > 3.0);
    EXPECT_GE(e.Time, 0);
    EXPECT_LE(e.Time, 235900);
    EXPECT_EQ(e.Time % 100, 0);
  }
  EXPECT_GE(kept, 3);
  // 25 hours at step 5: 100 heights, the same as single heights.
  TIDE s[100];
  ASSERT_EQ(tc_GetTidesByPortCode(&t, 1, UT_DATETIME{150626, 0}, 25, 5, s), TC_SUCCESS);
  EXPECT_EQ(s[99].Time, 244500);
  TIDE one{};
  ASSERT_EQ(tc_GetTideByPortCode(&t, 1, UT_DATETIME{150626, 13000}, &one), TC_SUCCESS);
  EXPECT_NEAR(one.Intensity, s[6].Intensity, 0.003);
  EXPECT_EQ(one.Type, one.Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
  // Its secondary port answers too (test_tc_ba_secondary checks its values).
  EXPECT_EQ(tc_DailyTidesByPortCode(&t, 2, 150626, &d), TC_SUCCESS);
}

TEST_F(BaLoadTest, SeasonalFormCounts) {
  // Count 1 everywhere: flags clear; phase 1 counted 12: bit 1 set, July uses row 6; a phase
  // field of 6 months: January predicted, July missing; a count of 13 refuses the station.
  const std::vector<int> ones(14, 1);
  std::vector<int> twelve = ones;
  twelve[1] = 12;
  std::vector<int> six = ones;
  six[1] = 6;
  std::vector<int> thirteen = ones;
  thirteen[3] = 13;
  ASSERT_EQ(OpenRecords({Record(0x90, Seasonal(ones)), Record(0x90, Seasonal(twelve)), Record(0x90, Seasonal(six)),
                         Record(0x90, Seasonal(thirteen))}),
            BP_SUCCESS);
  BA_TIDE_PARAM p{};
  ASSERT_EQ(Load(1), TC_SUCCESS);
  EXPECT_EQ(rec.flags, 0u);
  ASSERT_EQ(tc_GetTideParamByDate(&rec, 150726, 0, &p), TC_SUCCESS);
  EXPECT_EQ(p.phase[0], tc_ToFixed(10.0 / 360));
  ASSERT_EQ(Load(2), TC_SUCCESS);
  EXPECT_EQ(rec.flags, 1u << 1);
  ASSERT_EQ(tc_GetTideParamByDate(&rec, 150726, 0, &p), TC_SUCCESS);
  EXPECT_EQ(p.phase[0], tc_ToFixed(70.0 / 360));   // row 6
  ASSERT_EQ(Load(3), TC_SUCCESS);
  EXPECT_EQ(tc_GetTideParamByDate(&rec, 150126, 0, &p), TC_SUCCESS);
  EXPECT_EQ(tc_GetTideParamByDate(&rec, 150726, 0, &p), TC_VALUE_MISSING);
  EXPECT_EQ(Load(4), TC_ERR_SHORT_BLOCK);
  // A block that ends before the monthly field: the monthly table reads 0.0.
  std::vector<U8> noMonthly = Seasonal(std::vector<int>(13, 1));
  ASSERT_EQ(OpenRecords({Record(0x90, noMonthly)}), BP_SUCCESS);
  ASSERT_EQ(Load(1), TC_SUCCESS);
  for (FLOAT v : rec.monthly) EXPECT_EQ(v, 0.0);
}

TEST_F(BaLoadTest, SecondaryPortsAndTheirStandardPort) {
  std::vector<U8> sec(16, 0);
  for (float v : {0.0f, 30.0f, 600.0f, 45.0f, 300.0f, -20.0f, 900.0f, -10.0f}) Float(sec, v);
  for (float v : {0.5f, 0.3f, 0.1f, 0.0f}) Float(sec, v);
  ASSERT_EQ(OpenRecords({Record(0x80, sec, 2), Record(0x81, Standard(0)), Record(0x80, sec, 4), Record(0x00, Standard(0))}),
            BP_SUCCESS);
  U32 kind = 0;
  ASSERT_EQ(Load(1, &kind), TC_SUCCESS);
  EXPECT_EQ(kind, 0x81u);
  EXPECT_EQ(rec.own_kind, 0x80);
  EXPECT_DOUBLE_EQ(rec.port_time[1], 600.0 * 60);
  EXPECT_DOUBLE_EQ(rec.time_difference[1], 45.0 * 60);
  EXPECT_DOUBLE_EQ(rec.time_difference[2], -20.0 * 60);
  // The standard port is in feet: the differences x 0.3048.
  EXPECT_NEAR(rec.height_difference[0], 0.5 * 0.3048, 1e-7);
  EXPECT_DOUBLE_EQ(rec.mean_level[0], 3.0);
  // A secondary whose standard port is a harmonic station.
  EXPECT_EQ(Load(3), TC_ERR_REFERENCE);
}

TEST_F(BaLoadTest, StreamGroups) {
  const auto stream = [](int badGroup, bool negative) {
    std::vector<U8> b = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int g = 0; g < 13; g++) {
      b.push_back(static_cast<U8>(static_cast<S8>(g - 6)));
      const S16 dir = g == badGroup && negative ? -5 : static_cast<S16>(30 * g);
      b.push_back(static_cast<U8>(dir & 0xFF));
      b.push_back(static_cast<U8>((dir >> 8) & 0xFF));
      if (g == badGroup && !negative) Missing(b);
      else Float(b, 0.1f * static_cast<float>(g));
      b.push_back(0);
      b.push_back(0);
      Float(b, 0.05f * static_cast<float>(g));
    }
    return b;
  };
  ASSERT_EQ(OpenRecords({Record(0x20, stream(-1, false)), Record(0x20, stream(4, true)), Record(0x20, stream(7, false))},
                        14),
            BP_SUCCESS);
  for (SINT code : {1, 2, 3}) {
    UINT32 offset = 0;
    bp_SetFilterQualifier(&t, GENERIC_SITE);
    ASSERT_FALSE(ENG_bIsError(bp_CheckPortDataService(&t, code, 1, &offset)));
    U32 kind = 0, length = 0, refOffset = 0;
    SINT refType = 0;
    ASSERT_EQ(bp_GetPortServiceDataInfo(&t, 1, offset, &kind, &length, &refType, &refOffset), BP_SUCCESS);
    BA_STREAM_DATA s{};
    s.table = &t;
    tc_InitBATideStruct(&rec, &t);
    const ERRORCODE e = tc_BACurrentDataLoad(&rec, &s, 1, offset, refType, refOffset, static_cast<SINT>(length), &kind);
    if (code == 1) {
      ASSERT_EQ(e, TC_SUCCESS);
      EXPECT_DOUBLE_EQ(s.group[0][0], -6.0);
      EXPECT_DOUBLE_EQ(s.group[12][1], 360.0);
      EXPECT_NEAR(s.group[5][2], 0.5, 1e-6);
      EXPECT_NEAR(s.group[5][4], 0.25, 1e-6);
    } else {
      EXPECT_EQ(e, TC_VALUE_MISSING) << code;
    }
  }
}

}  // namespace

namespace {

// Admiralty standard-port heights: the derived constituents, the shallow-water terms, the search.
BA_TIDE_PARAM Block(S32 m2, S32 s2, S32 k1, S32 o1, S32 f4, S32 f6) {
  BA_TIDE_PARAM b{};
  b.mean_level = 3000;
  b.monthly_height = 50;
  const S32 amp[6] = {m2, s2, k1, o1, f4, f6};
  const double deg[6] = {100, 130, 200, 180, 40, 10};
  for (int k = 0; k < 6; k++) {
    b.amplitude[k] = static_cast<SINT16>(amp[k]);
    b.phase[k] = tc_ToFixed(deg[k] / 360.0);
  }
  b.meridian = 3600;
  return b;
}

TEST(BaTide, DerivedConstituentsAreTheHarmonicSumOfTheirTables) {
  // Without shallow-water terms the height is the harmonic sum of the 20 derived constituents:
  // each round(ratio x source amplitude) at the row's index, phase = offset + source phase.
  const BA_TIDE_PARAM b = Block(1500, 500, 100, 80, 0, 0);
  struct Row {
    int source;
    UINT16 index;
    fixed offset, ratio;
  };
  const Row rows[20] = {{0, 0, 0, 0x10000},   {0, 16, 60075, 1661},  {0, 17, 60075, 2003}, {0, 12, 62805, 12548},
                        {0, 13, 62805, 2383}, {0, 32, 2731, 484},    {0, 15, 2731, 1853},  {1, 1, 0, 0x10000},
                        {1, 18, 0, 3841},     {1, 14, 0, 17836},     {2, 2, 0, 0x10000},   {2, 40, 0, 1271},
                        {2, 11, 0, 21688},    {2, 42, 0, 933},       {2, 22, 0, 3664},     {3, 3, 0, 0x10000},
                        {3, 28, 0, 1661},     {3, 38, 0, 2003},      {3, 10, 0, 12548},    {3, 33, 0, 2384}};
  tide_component c[20];
  for (int i = 0; i < 20; i++)
    c[i] = {fixed_add(rows[i].offset, b.phase[rows[i].source]),
            static_cast<UINT16>(round_fixed_to_int(fixed_multiply_int(rows[i].ratio, b.amplitude[rows[i].source]))),
            rows[i].index};
  EXPECT_EQ(c[3].amplitude, 287);   // round(12548 / 65536 x 1500)
  const HARMONIC_SERIES s{3050, 20, c, 3600, 0};
  S32 worst = 0;
  for (U32 t = 836000000u; t < 836000000u + 2 * 86400u; t += 997) {
    const S32 d = ba_compute_primary_tide(&b, t) - compute_primary_tide(&s, t);
    worst = std::max(worst, d < 0 ? -d : d);
  }
  EXPECT_LE(worst, 2);
  // The series reuses its terms for 1800 s and agrees with the single heights.
  S32 series[8];
  ba_compute_primary_tide_array(&b, 836000000u, 900, 8, series);
  for (int i = 0; i < 8; i++) EXPECT_NEAR(series[i], ba_compute_primary_tide(&b, 836000000u + 900u * i), 2) << i;
}

TEST(BaTide, ShallowWaterTermsGrowWithTheSemidiurnalAmplitude) {
  // F4 = 0.1: a quarter-diurnal term of at most 0.1 x R1^2 metres (R1 the semidiurnal amplitude).
  const BA_TIDE_PARAM plain = Block(1000, 0, 0, 0, 0, 0), f4 = Block(1000, 0, 0, 0, 100, 0);
  S32 biggest = 0;
  for (U32 t = 836000000u; t < 836000000u + 86400u; t += 1200) {
    const S32 d = ba_compute_primary_tide(&f4, t) - ba_compute_primary_tide(&plain, t);
    EXPECT_LE(d < 0 ? -d : d, 130) << t;   // R1 up to about 1.1 m with the node factor
    biggest = std::max(biggest, d < 0 ? -d : d);
  }
  EXPECT_GE(biggest, 50);
}

TEST(BaTide, NextHighAndLowWater) {
  const BA_TIDE_PARAM b = Block(1500, 500, 100, 80, 20, 5);
  U32 t = 836000000u;
  S32 previous = -1;
  for (int i = 0; i < 6; i++) {
    TIDE_EVENT e{};
    ba_next_primary_tide(&e, &b, t);
    ASSERT_TRUE(e.kind == HIGH_TIDE || e.kind == LOW_TIDE);
    EXPECT_NE(e.kind, previous);
    const S32 h = ba_compute_primary_tide(&b, e.time);
    for (U32 d : {600u, 1800u}) {
      if (e.kind == HIGH_TIDE) {
        EXPECT_GE(h, ba_compute_primary_tide(&b, e.time - d));
        EXPECT_GE(h, ba_compute_primary_tide(&b, e.time + d));
      } else {
        EXPECT_LE(h, ba_compute_primary_tide(&b, e.time - d));
        EXPECT_LE(h, ba_compute_primary_tide(&b, e.time + d));
      }
    }
    previous = e.kind;
    t = e.time + 10800;
  }
  // A port whose height never changes: NOTIDE at the 40-hour limit.
  const BA_TIDE_PARAM still = Block(0, 0, 0, 0, 0, 0);
  TIDE_EVENT e{};
  ba_next_primary_tide(&e, &still, 836000000u);
  EXPECT_EQ(e.kind, NOTIDE);
  EXPECT_EQ(e.time, 836000000u + 144000u);
}

TEST(BaTide, TheClockLevelSeriesAndEventsOfABlock) {
  // Shifted by 14 hours (a caller far from the station's zone): the clock value L predicts at
  // L - shift - 2000-01-01, whole, not cut to 16 bits.
  BA_TIDE_PARAM b = Block(1500, 500, 100, 80, 20, 5);
  b.local_offset = 14 * 3600;
  const S64 L = static_cast<S64>(836000000u) + TC_UNIX_2000 + b.local_offset;
  // 25 hours at 15 minutes (100 heights), then 300 heights (two batches of the 256-value buffer),
  // against the single heights.
  std::vector<TIDE> out(300);
  std::vector<S32> buffer(256);
  ASSERT_EQ(TC_ba_compute_primary_tide_array(&b, L, 900, 100, out.data(), buffer.data()), TC_SUCCESS);
  for (U32 i = 0; i < 100; i++) {
    const S32 mm = ba_compute_primary_tide(&b, 836000000u + 900u * i);
    EXPECT_NEAR(out[i].Intensity, mm * 0.001, 0.0025) << i;
    EXPECT_EQ(out[i].Time, L + 900 * static_cast<S64>(i));
    if (i > 0) {
      const S32 before = static_cast<S32>(std::lround(out[i - 1].Intensity * 1000));
      EXPECT_EQ(out[i].Type, std::lround(out[i].Intensity * 1000) > before ? RISING : FALLING) << i;
    }
  }
  EXPECT_EQ(out[0].Type, out[1].Type);
  ASSERT_EQ(TC_ba_compute_primary_tide_array(&b, L, 300, 300, out.data(), buffer.data()), TC_SUCCESS);
  EXPECT_NEAR(out[299].Intensity, ba_compute_primary_tide(&b, 836000000u + 300u * 299) * 0.001, 0.0025);
  EXPECT_EQ(out[299].Time, L + 300 * 299);
  // One value: no second to copy from; a first height above 0 is RISING (the value before it
  // counts as 0).
  TIDE one{};
  S32 raw = 0;
  ASSERT_EQ(TC_ba_compute_primary_tide_array(&b, L, 0, 1, &one, &raw), TC_SUCCESS);
  EXPECT_EQ(one.Type, raw > 0 ? RISING : FALLING);
  // The next high and low waters on the clock scale, as the inner search finds them.
  TIDE ev[4];
  ASSERT_EQ(TC_ba_next_primary_tides(&b, L, ev, 4), TC_SUCCESS);
  U32 t = 836000000u;
  for (int i = 0; i < 4; i++) {
    TIDE_EVENT e{};
    ba_next_primary_tide(&e, &b, t);
    EXPECT_EQ(ev[i].Type, e.kind) << i;
    EXPECT_EQ(ev[i].Time, static_cast<S64>(e.time) + TC_UNIX_2000 + b.local_offset) << i;
    EXPECT_DOUBLE_EQ(ev[i].Intensity, ba_compute_primary_tide(&b, e.time) * 0.001) << i;
    if (i > 0) {
      EXPECT_NE(ev[i].Type, ev[i - 1].Type) << i;
    }
    t = e.time + 10800;
  }
  // Before 2000 on the prediction scale: a conversion failure, nothing predicted.
  EXPECT_EQ(TC_ba_next_primary_tides(&b, TC_UNIX_2000, ev, 1), TC_ERR_CONVERSION);
}

}  // namespace
