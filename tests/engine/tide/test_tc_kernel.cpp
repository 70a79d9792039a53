// The tide predictor's fixed-point kernel, its tables and the moon's quarter phases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/tide/tc.h"
#include "engine/tide/tc_tables.h"

namespace {

// Checks the tide predictor's integer arithmetic, its lookup tables and the moon events against
// values worked out independently. Numbers are 16.16 fixed point, so 0x10000 is 1.0, and as an
// angle it is a whole turn. The tables are recomputed here in long double and must match exactly.
// The moon tests build on one another: moon_phase_time is first compared with written dates, then
// serves as the expected value for the searches and the fraction. Internal moon times count
// seconds from 2000, while the TC_ functions take Unix seconds, hence the TC_UNIX_2000 added to
// their arguments.
TEST(TideKernel, OperationsGiveTheWrittenValues) {
  EXPECT_EQ(round_fixed_to_int(0x8000), 1);
  EXPECT_EQ(round_fixed_to_int(-0x8000), -1);
  EXPECT_EQ(round_fixed_to_int(-0x7FFF), 0);
  // Halves round away from zero: -3/2 gives -2 and 3/2 gives 2, while -5/4 = -1.25 gives -1.
  EXPECT_EQ(fixed_scale(-3, 2), -2);
  EXPECT_EQ(fixed_scale(3, 2), 2);
  EXPECT_EQ(fixed_scale(-5, 4), -1);
  // Quotients are rounded, not cut: 65536/3 = 21845.33 gives 21845, but 131072/3 = 43690.67 gives
  // 43691.
  EXPECT_EQ(fixed_divide(1, 3), 21845);
  EXPECT_EQ(fixed_divide(2, 3), 43691);
  EXPECT_EQ(fixed_divide(-0x10000, 0x30000), -21845);
  EXPECT_EQ(fixed_long_ratio(1, 2), 0x8000);
  EXPECT_EQ(fixed_long_ratio(5, 5), 0x10000);
  // x is 65791, that is 65536 + 255. Its exact square is 65536 + 510 + 255 x 255 / 65536 =
  // 66046.99, and leaving out the last term gives 66046.
  const fixed x = static_cast<fixed>(std::lround(1.00389 * 65536));
  EXPECT_EQ(fixed_multiply(x, x), 66046);  // one below the rounded product: Al x Bl is dropped
  EXPECT_EQ(fixed_square(x), 66046);
  EXPECT_EQ(fixed_multiply(-0x20000, 0x30000), -0x60000);
  EXPECT_EQ(fixed_multiply(0, -5), 0);
  // The smallest positive input is 1/65536, whose root 1/256 is stored as 256.
  EXPECT_EQ(fixed_square_root(1), 256);
  EXPECT_EQ(fixed_square_root(0x20000), 92682);
  EXPECT_EQ(fixed_square_root(0x7FFFFFFF), 11863283);
  EXPECT_EQ(fixed_square_root(0x40000), 0x20000);
  EXPECT_EQ(fixed_square_root(0), 0);
  fixed angle = 0, length = 0;
  // A 3-4-5 triangle: 53.13 degrees is 53.13 / 360 x 65536 = 9672. With both signs reversed the
  // angle moves half a turn, to 9672 + 32768 = 42440.
  cartesian_to_polar(0x30000, 0x40000, &angle, &length);
  EXPECT_EQ(angle, 9672);
  EXPECT_EQ(length, 0x50000);
  cartesian_to_polar(-0x30000, -0x40000, &angle, &length);
  EXPECT_EQ(angle, 42440);
  cartesian_to_polar(0x10000, 0x10000, &angle, &length);
  EXPECT_EQ(angle, 0x2000);
  EXPECT_EQ(length, 92682);
  const struct {
    fixed x, y, angle;
  } axes[] = {{1, 0, 0}, {0, 1, 0x4000}, {-1, 0, 0x8000}, {0, -1, 0xC000}};
  for (const auto& a : axes) {
    cartesian_to_polar(a.x << 16, a.y << 16, &angle, &length);
    EXPECT_EQ(angle, a.angle) << a.x << "," << a.y;
    EXPECT_EQ(length, 0x10000);
  }
  // The zero vector has no direction, so the angle is defined as 0.
  cartesian_to_polar(0, 0, &angle, &length);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(length, 0);
  // Wrapping is modular, not undefined: the largest values pass through.
  EXPECT_EQ(fixed_add(0x7FFFFFFF, 1), static_cast<fixed>(0x80000000u));
  // 0x40000000 x 4 is 2^32, whose low 32 bits are 0.
  EXPECT_EQ(fixed_multiply_int(0x40000000, 4), 0);
  EXPECT_EQ(int_to_fixed(-1), -0x10000);
  EXPECT_EQ(fixed_positive_sin(0x4000), 0x10000);
  EXPECT_EQ(fixed_positive_cos(0x8000), -0x10000);
  EXPECT_EQ(fixed_positive_sin(0x14000), 0x10000);  // whole turns are ignored
}

TEST(TideKernel, TablesFollowTheirRules) {
  constexpr long double pi = 3.141592653589793238462643383279502884L;
  for (int i = 0; i <= 256; i++) EXPECT_EQ(sqrt_array[i], std::llround(8192.0L * std::sqrt((long double)i))) << i;
  // Index 128 is the ratio 1, so these two tables hold one entry beyond it. The angles are in
  // 65536ths of a turn: atan(1) is an eighth, 8192.
  for (int i = 0; i <= 129; i++) {
    const long double r = i / 128.0L;
    EXPECT_EQ(distance_array[i], std::llround(65536.0L * std::sqrt(1 + r * r))) << i;
    EXPECT_EQ(atan_array[i], std::llround(65536.0L * std::atan(r) / (2 * pi))) << i;
  }
  for (int i = 0; i <= 512; i++) EXPECT_EQ(sin_array[i], std::llround(65536.0L * std::sin(2 * pi * i / 512))) << i;
  for (int i = 0; i <= 8; i++) EXPECT_EQ(sqrt_scale[i], 1u << i);
  // Entries written out: the ends and a few inner ones.
  EXPECT_EQ(sqrt_array[256], 131072);
  EXPECT_EQ(sqrt_array[2], 11585);
  EXPECT_EQ(distance_array[0], 65536);
  EXPECT_EQ(distance_array[128], 92682);
  EXPECT_EQ(sin_array[128], 65536);
  EXPECT_EQ(sin_array[64], 46341);
  EXPECT_EQ(atan_array[128], 8192);
  EXPECT_EQ(atan_array[129], 8233);
}

// Seconds since 2000 of a UTC date.
S64 Since2000(int y, int mo, int d, int h, int mi, int s) {
  // For January and February a is 1, which counts them as months 10 and 11 of the year before, so
  // a leap day falls at the end of the counted year. 2451545 is the Julian day number of 1 January
  // 2000, which therefore gives 0.
  const int a = (14 - mo) / 12, yy = y + 4800 - a, mm = mo + 12 * a - 3;
  const S64 jdn = d + (153 * mm + 2) / 5 + 365LL * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return (jdn - 2451545) * 86400 + h * 3600 + mi * 60 + s;
}

TEST(TideMoon, EventTimesAgreeWithTheWrittenOnes) {
  // The corrections come from our own lunar theory; every event agrees with its written time
  // within a few seconds (reported when they differ).
  const struct {
    S32 n;
    S64 written;
    S64 tolerance;
  } events[] = {{0, Since2000(2000, 1, 6, 18, 14, 8), 3},
                {1, Since2000(2000, 1, 14, 13, 34, 5), 3},
                {2, Since2000(2000, 1, 21, 4, 40, 56), 3},
                {2523, Since2000(2051, 1, 5, 4, 27, 47), 3}};
  for (const auto& e : events) {
    const S64 d = moon_phase_time(e.n) - e.written;
    if (d != 0) std::printf("moon event %d: %lld s from the written time\n", e.n, static_cast<long long>(d));
    EXPECT_LE(std::llabs(d), e.tolerance) << "event " << e.n;
  }
  const S16 first[8] = {-2430, 11090, 10792, -2047, 3049, 13566, 20868, 7790};
  const S16 last[4] = {-14987, -4599, 7439, 1470};
  for (int i = 0; i < 12; i++) {
    // Values 0 to 7 of i test the start of the table, and 8 to 11 its last four entries, from
    // TC_MOON_LAST_EVENT - 3 to TC_MOON_LAST_EVENT.
    const int n = i < 8 ? i : TC_MOON_LAST_EVENT - 11 + i;
    const int written = i < 8 ? first[i] : last[i - 8];
    const int d = moon_phase_correction[n] - written;
    if (d != 0) std::printf("moon_phase_correction[%d] = %d, written %d (%+d s)\n", n, moon_phase_correction[n], written, d);
    EXPECT_LE(std::abs(d), 2) << n;
  }
  // The approximation without the table term.
  EXPECT_EQ(moon_phase_time(7) - moon_phase_correction[7], moon_approximated_phase(7));
}

TEST(TideMoon, SearchesFindTheNeighbouringEventsAndStopAtTheTablesEnds) {
  const S32 t0 = moon_phase_time(0), t1 = moon_phase_time(1);
  S32 at = 0, kind = -1;
  // The search is strict: starting exactly on event 0 gives event 1, and starting one second
  // earlier gives event 0 itself.
  ASSERT_EQ(next_moon_phase(t0, &at, &kind), TC_SUCCESS);
  EXPECT_EQ(at, t1);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(next_moon_phase(t0 - 1, &at, &kind), TC_SUCCESS);
  EXPECT_EQ(at, t0);
  EXPECT_EQ(kind, 0);
  ASSERT_EQ(previous_moon_phase(t1, &at, &kind), TC_SUCCESS);
  EXPECT_EQ(at, t0);
  // A start beyond the last event is still answered when searching backwards.
  ASSERT_EQ(previous_moon_phase(Since2000(2060, 1, 1, 0, 0, 0), &at, &kind), TC_SUCCESS);
  EXPECT_EQ(at, moon_phase_time(TC_MOON_LAST_EVENT));
  EXPECT_EQ(kind, 3);
  // A whole year of events: each next is the previous one's successor.
  S32 t = t0;
  for (S32 n = 1; n < 60; n++) {
    ASSERT_EQ(next_moon_phase(t, &at, &kind), TC_SUCCESS);
    EXPECT_EQ(at, moon_phase_time(n));
    EXPECT_EQ(kind, n % 4);
    t = at;
  }
  // Mended: no event outside the tables is computed; nothing is written.
  S64 out = 12345;
  S32 k = 9;
  // The values 12345, 9 and 777 are markers that must survive the refused calls, as checked below.
  EXPECT_EQ(TC_next_moon_phase(TC_UNIX_2000 + static_cast<S64>(moon_phase_time(TC_MOON_LAST_EVENT)), &out, &k),
            TC_DATE_OUT_OF_RANGE);
  // The first event is on 6 January 2000, so nothing precedes this time.
  EXPECT_EQ(TC_previous_moon_phase(TC_UNIX_2000, &out, &k), TC_DATE_OUT_OF_RANGE);  // 1 January 2000
  fixed f = 777;
  EXPECT_EQ(TC_moon_phase_fraction(TC_UNIX_2000, &f), TC_DATE_OUT_OF_RANGE);
  // A fraction needs an event on either side, so one second past the last event is refused.
  EXPECT_EQ(TC_moon_phase_fraction(TC_UNIX_2000 + static_cast<S64>(moon_phase_time(TC_MOON_LAST_EVENT)) + 1, &f),
            TC_DATE_OUT_OF_RANGE);
  EXPECT_EQ(out, 12345);
  EXPECT_EQ(k, 9);
  EXPECT_EQ(f, 777);
  EXPECT_EQ(TC_next_moon_phase(-2000000000LL, &out, &k), TC_SUCCESS);  // before 2000: the first event
  EXPECT_EQ(out, TC_UNIX_2000 + static_cast<S64>(t0));
}

TEST(TideMoon, FractionCountsLunations) {
  fixed f = 0;
  ASSERT_EQ(moon_phase_fraction(moon_phase_time(1), &f), TC_SUCCESS);
  EXPECT_EQ(f, 0x4000);  // 0.25 at the first quarter
  ASSERT_EQ(moon_phase_fraction(moon_phase_time(6), &f), TC_SUCCESS);
  EXPECT_EQ(f, 0x18000);  // 1.5: the second full moon
  // Halfway from event 8 to event 9 is 8.5 / 4 = 2.125 lunations, 0x22000. The tolerance of 2
  // covers the midpoint being cut to a whole second.
  const S32 mid = moon_phase_time(8) + (moon_phase_time(9) - moon_phase_time(8)) / 2;
  ASSERT_EQ(moon_phase_fraction(mid, &f), TC_SUCCESS);
  EXPECT_NEAR(f, 0x20000 + 0x2000, 2);
}

}  // namespace
