// The harmonic core: node factors and corrections of an instant, terms, angles, the harmonic sum
// against a plain double-precision sum, the shortest period and the root finder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/tide/tc.h"
#include "engine/tide/tc_tables.h"

namespace {

struct Short {
  const S32* table;
  S32 slot;
};
const Short kShort[] = {{f73_table, 1},  {f75_table, 3},  {f76_table, 4},  {f77_table, 5},   {f78_table, 6},
                        {f79_table, 7},  {f149_table, 8}, {f227_table, 11}, {f235_table, 12}, {xi_table, 37},
                        {ni_table, 38},  {minus_ni_1_table, 40}, {ni_2_table, 42}};
const Short kLong[] = {{f206_table, 9}, {f215_table, 10}, {minus_ni_q_table, 39}, {xi_ni_r_table, 41}};

TEST(TideHarmonic, GlobalDataAtGridPointsAndPastTheGridEnd) {
  GLOBAL_TIDE_DATA g;
  for (U32 k : {0u, 1u, 100u, 383u, 767u}) {
    compute_global_tide_data(&g, k << 21);
    EXPECT_EQ(g.slot[0], 65536);
    EXPECT_EQ(g.slot[43], 0);
    for (const Short& s : kShort) EXPECT_EQ(g.slot[s.slot], s.table[k]) << "slot " << s.slot << " entry " << k;
    for (const Short& s : kLong) EXPECT_EQ(g.slot[s.slot], s.table[4 * k]) << "slot " << s.slot << " entry " << 4 * k;
    EXPECT_EQ(g.slot[2], fixed_multiply(65007, g.slot[7]));
    EXPECT_EQ(g.slot[14], fixed_multiply(g.slot[3], g.slot[6]));
    EXPECT_EQ(g.slot[36], fixed_multiply(g.slot[29], g.slot[24]));
    EXPECT_EQ(g.slot[43 + 41], fixed_subtract(fixed_add(0x10000, g.slot[43 + 19]), g.slot[43 + 11]));
  }
  // Halfway between two entries: the rounded mean.
  compute_global_tide_data(&g, (5u << 21) + (1u << 20));
  EXPECT_NEAR(g.slot[1], (f73_table[5] + f73_table[6]) / 2.0, 0.51);
  // Mended: any time after the grid's end takes the grid end's values, never reading past it.
  for (U32 T : {TC_GRID_END, TC_GRID_END + 1, 0xFFFFFFFFu}) {
    compute_global_tide_data(&g, T);
    for (const Short& s : kShort) EXPECT_EQ(g.slot[s.slot], s.table[TC_NODE_SHORT_ENTRIES - 1]) << T;
    for (const Short& s : kLong) EXPECT_EQ(g.slot[s.slot], s.table[TC_NODE_LONG_ENTRIES - 1]) << T;
  }
}

TEST(TideHarmonic, NodeTablesAgreeWithTheTellingEntries) {
  // Generated from Schureman's formulae by our own tool; within a unit or two of the written
  // entries, printed when they differ.
  const struct {
    const char* name;
    const S32* t;
    S32 e0, e1, tolerance;
  } telling[] = {{"f73_table", f73_table, 70395, 70235, 2},        {"f78_table", f78_table, 66959, 66913, 2},
                 {"f227_table", f227_table, 61833, 61997, 2},       {"xi_table", xi_table, 2005, 2025, 2},
                 {"ni_table", ni_table, 2163, 2186, 2},             {"minus_ni_1_table", minus_ni_1_table, 64096, 64078, 2},
                 {"ni_2_table", ni_2_table, 2760, 2800, 2},         {"f206_table", f206_table, 64325, 63873, 2},
                 {"minus_ni_q_table", minus_ni_q_table, 60542, 60606, 2}, {"xi_ni_r_table", xi_ni_r_table, 64166, 64198, 2}};
  for (const auto& e : telling) {
    for (int k = 0; k < 2; k++) {
      const S32 written = k == 0 ? e.e0 : e.e1;
      if (e.t[k] != written) std::printf("%s[%d] = %d, written %d\n", e.name, k, e.t[k], written);
      EXPECT_LE(std::abs(e.t[k] - written), e.tolerance) << e.name << "[" << k << "]";
    }
  }
  // Over the grid the node factors stay near 1 and the angles small.
  for (int k = 0; k < TC_NODE_SHORT_ENTRIES; k++) {
    EXPECT_GT(f78_table[k], 62000);
    EXPECT_LT(f78_table[k], 70000);
    EXPECT_LT(std::abs(xi_table[k]), 2400);
  }
}

TEST(TideHarmonic, AnglesAreExactResiduesOverTheWholeTimeRange) {
  const U32 times[] = {0u, 1u, 59u, 86400u, 123456789u, 1610612736u, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (S32 row = 0; row < TC_CONSTITUENTS; row++) {
    const CONSTITUENT_ROW& r = constituent_table[row];
    for (U32 t : times) {
      const unsigned __int128 m = ((static_cast<unsigned __int128>(t) << r.e) % r.P);
      const fixed want = static_cast<fixed>((static_cast<U64>(m) * 65536 + r.P / 2 + (r.P & 1 ? 0 : 0)) / r.P);
      const fixed got = compute_angle(row, 0, t);
      EXPECT_LE(std::abs(got - want), 1) << "row " << row << " t " << t;
    }
  }
  // Place-holder rows: period 1 s, so the angle is the offset at every time.
  for (S32 row : {65, 68, 69, 70})
    for (U32 t : times) EXPECT_EQ(compute_angle(row, 0x1234, t), 0x1234);
  EXPECT_EQ(period_fraction(3, 4, 0), 0xC000);
  EXPECT_EQ(period_fraction(3, 4, 1), 0x8000);  // 6 mod 4 = 2
}

TEST(TideHarmonic, TermsAtTheEpochAreTheEquilibriumArgumentsLessThePhases) {
  tide_component c[3] = {{0x1000, 1000, 1}, {0x3000, 500, 0}, {0x100, 70, 2}};
  HARMONIC_SERIES s{250, 3, c, 0, 0};
  CONSTITUENT_TERM terms[3];
  GLOBAL_TIDE_DATA g;
  compute_global_tide_data(&g, 0);
  compute_local_tide_data(&s, terms, 0);
  // Row 1: node factor slot 0 (1.0), V0 0, u0 = 0.
  EXPECT_EQ(terms[0].A, 1000 << 16);
  EXPECT_EQ(terms[0].phi, 0x10000 - 0x1000);
  for (int i = 0; i < 3; i++) {
    const CONSTITUENT_ROW& r = constituent_table[c[i].index];
    EXPECT_EQ(terms[i].A, fixed_multiply_int(g.slot[r.node], c[i].amplitude));
    const fixed angle = compute_angle(c[i].index, terms[i].phi, 0);
    EXPECT_EQ(angle & 0xFFFF, (g.slot[43 + r.u] + r.V0 - c[i].phase) & 0xFFFF) << i;
  }
  // An empty series sums to 0; with the mean level it gives the mean level.
  HARMONIC_SERIES empty{250, 0, c, 0, 0};
  EXPECT_EQ(sum_variable_components(&empty, terms, 5000), 0);
  EXPECT_EQ(sum_components(&empty, terms, 5000), 250 << 16);
}

// A plain double-precision harmonic sum of the same constituents, with the same node factors
// and corrections: the integer method must agree within a few millimetres.
double DoubleHeight(const HARMONIC_SERIES& s, U32 t) {
  GLOBAL_TIDE_DATA g;
  compute_global_tide_data(&g, static_cast<U32>(static_cast<S64>(t) - s.meridian_offset));
  double h = s.mean_level;
  for (S32 i = 0; i < s.count; i++) {
    const tide_component& c = s.components[i];
    const CONSTITUENT_ROW& r = constituent_table[c.index];
    const double turns = std::fmod(std::ldexp(static_cast<double>(t), r.e) / r.P, 1.0) +
                         (g.slot[43 + r.u] + r.V0 - c.phase) / 65536.0;
    h += g.slot[r.node] / 65536.0 * c.amplitude * std::cos(2 * M_PI * turns);
  }
  return h;
}

TEST(TideHarmonic, IntegerSumAgreesWithADoubleSum) {
  tide_component c[6] = {{tc_ToFixed(120.0 / 360), 1350, 0}, {tc_ToFixed(145.0 / 360), 260, 1},
                         {tc_ToFixed(100.0 / 360), 280, 12}, {tc_ToFixed(200.0 / 360), 410, 2},
                         {tc_ToFixed(185.0 / 360), 290, 3},  {tc_ToFixed(10.0 / 360), 40, 24}};
  HARMONIC_SERIES s{1500, 6, c, -18000, 0};
  double worst = 0;
  for (U32 t = 600000000u; t < 600000000u + 3 * 86400u; t += 1111) {
    worst = std::max(worst, std::fabs(compute_primary_tide(&s, t) - DoubleHeight(s, t)));
  }
  EXPECT_LT(worst, 4.0);
}

TEST(TideHarmonic, ShortestPeriodTiesAndRatios) {
  // Rows 51 and 76 have the same period and exponent: the candidate wins a tie.
  EXPECT_EQ(min_period_index(51, 76), 76);
  EXPECT_EQ(min_period_index(76, 51), 51);
  EXPECT_EQ(min_period_index(0, 2), 0);   // M2 is faster than K1
  EXPECT_EQ(min_period_index(2, 0), 0);
  EXPECT_EQ(min_period_index(6, 24), 24); // M3 beats Mm across exponents 0 and 13
  tide_component c[4] = {{0, 100, 2}, {0, 100, 0}, {0, 100, 24}, {0, 100, 3}};
  HARMONIC_SERIES s{0, 4, c, 0, 0};
  EXPECT_EQ(search_min_period(&s), 24);
  fixed ratios[4];
  compute_component_ratios(&s, 24, ratios);
  EXPECT_EQ(ratios[2], 0x10000);
  // K1 against M3: 29809.0 / 86164.1.
  EXPECT_NEAR(ratios[0], 65536.0 * (244198956.0 / 8192) / (88232029.0 / 1024), 1.0);
  HARMONIC_SERIES one{0, 1, c + 3, 0, 0};
  EXPECT_EQ(search_min_period(&one), 3);
  compute_component_ratios(&one, 3, ratios);
  EXPECT_EQ(ratios[0], 0x10000);
}

int g_calls = 0;
void CountSetup(const HARMONIC_SERIES*, const fixed*, CONSTITUENT_TERM*, U32) { g_calls++; }
fixed Line(const HARMONIC_SERIES*, const fixed*, const CONSTITUENT_TERM*, U32 t) {
  g_calls++;
  return static_cast<fixed>((123457.0 - t) * 3);  // zero at 123457
}

TEST(TideHarmonic, RootFinder) {
  HARMONIC_SERIES s{0, 0, nullptr, 0, 0};
  CONSTITUENT_TERM terms[1];
  g_calls = 0;
  EXPECT_EQ(search_zero(&s, nullptr, terms, 0, 1000, 1060, 0x10000, -0x10000, CountSetup, Line), 1030u);
  EXPECT_EQ(g_calls, 0);  // a bracket of 60 s or less is interpolated without a call
  EXPECT_EQ(search_zero(&s, nullptr, terms, 0, 1000, 1060, 0, -0x10000, CountSetup, Line), 1000u);
  const U32 root = search_zero(&s, nullptr, terms, 100000, 100000, 110800 + 20000, Line(&s, nullptr, terms, 100000),
                               Line(&s, nullptr, terms, 130800), CountSetup, Line);
  EXPECT_NEAR(static_cast<double>(root), 123457.0, 1.0);
  EXPECT_LT(g_calls, 40);
}

}  // namespace
