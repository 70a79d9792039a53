// Heights, high and low waters of reference stations and the secondary station predictions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/tide/tc.h"

namespace {

fixed Turn(double degrees) { return tc_ToFixed(degrees / 360.0); }

struct Station {
  tide_component c[6] = {{Turn(120), 1350, 0}, {Turn(145), 260, 1}, {Turn(100), 280, 12},
                         {Turn(200), 410, 2},  {Turn(185), 290, 3}, {Turn(40), 60, 19}};
  HARMONIC_SERIES s{1500, 6, c, 0, 0};
  fixed ratios[TC_MAX_COMPONENTS] = {};
};

TEST(TideHeights, SeriesMatchesSingleHeightsAndZeroCountWritesNothing) {
  Station st;
  S32 out[4] = {111, 222, 333, 444};
  compute_primary_tide_array(&st.s, 500000000u, 3600, 0, out);
  EXPECT_EQ(out[0], 111);
  compute_primary_tide_array(&st.s, 500000000u, 3600, 3, out);
  for (int i = 0; i < 3; i++) EXPECT_EQ(out[i], compute_primary_tide(&st.s, 500000000u + 3600u * i)) << i;
  EXPECT_EQ(out[3], 444);
  // Within 1800 s the terms are reused: the values stay within a millimetre of fresh ones.
  S32 fine[10];
  compute_primary_tide_array(&st.s, 500000000u, 180, 10, fine);
  for (int i = 0; i < 10; i++) EXPECT_NEAR(fine[i], compute_primary_tide(&st.s, 500000000u + 180u * i), 1) << i;
}

TEST(TideHeights, EventsAlternateAndAreExtremes) {
  Station st;
  U32 t = 500000000u;
  S32 previousKind = -1;
  for (int i = 0; i < 12; i++) {
    TIDE_EVENT e;
    next_primary_tide(&e, &st.s, t, st.ratios);
    ASSERT_NE(e.kind, NOTIDE);
    EXPECT_GT(e.time, t);
    if (previousKind >= 0) {
      EXPECT_NE(e.kind, previousKind);
    }
    const S32 h = compute_primary_tide(&st.s, e.time);
    const S32 before = compute_primary_tide(&st.s, e.time - 1200), after = compute_primary_tide(&st.s, e.time + 1200);
    if (e.kind == HIGH_TIDE) {
      EXPECT_GE(h, before);
      EXPECT_GE(h, after);
    } else {
      EXPECT_LE(h, before);
      EXPECT_LE(h, after);
    }
    // The previous search from just after it finds the same event.
    TIDE_EVENT back;
    previous_primary_tide(&back, &st.s, e.time + 600, st.ratios);
    EXPECT_EQ(back.kind, e.kind);
    EXPECT_NEAR(static_cast<double>(back.time), e.time, 60.0);
    previousKind = e.kind;
    t = e.time + TC_TIDE_STEP;
  }
}

TEST(TideHeights, StartAtAHighWaterStepsOnToTheLow) {
  // One S2 constituent of phase 0: the derivative is exactly 0 at every multiple of 43,200 s.
  tide_component c{0, 1000, 1};
  HARMONIC_SERIES s{0, 1, &c, 0, 0};
  fixed ratios[1];
  const U32 high = 43200u * 1000u;
  TIDE_EVENT e;
  next_primary_tide(&e, &s, high, ratios);
  EXPECT_EQ(e.kind, LOW_TIDE);
  EXPECT_NEAR(static_cast<double>(e.time), high + 21600.0, 60.0);
  previous_primary_tide(&e, &s, high, ratios);
  EXPECT_EQ(e.kind, LOW_TIDE);
  EXPECT_NEAR(static_cast<double>(e.time), high - 21600.0, 60.0);
  // A series without constituents has no events: the search ends after 40 hours.
  HARMONIC_SERIES flat{100, 0, &c, 0, 0};
  next_primary_tide(&e, &flat, 1000000u, ratios);
  EXPECT_EQ(e.kind, NOTIDE);
  EXPECT_GE(e.time, 1000000u + TC_SEARCH_SPAN);
}

TEST(TideHeights, ADoubleHighWaterWithinOneStepIsOneEvent) {
  // S2 1000 mm and S4 260 mm in opposition: highs 1,908 s either side of a shallow low at every
  // multiple of 43,200 s, all three inside one 10,800 s step of the search.
  tide_component c[2] = {{0, 1000, 1}, {0x8000, 260, 30}};
  HARMONIC_SERIES s{0, 2, c, 0, 0};
  fixed ratios[2];
  const U32 base = 43200u * 1000u;
  TIDE_EVENT e;
  next_primary_tide(&e, &s, base - 5000, ratios);
  EXPECT_EQ(e.kind, HIGH_TIDE);
  const double off = static_cast<double>(e.time) - base;
  EXPECT_TRUE(std::abs(off + 1908) < 90 || std::abs(off) < 90 || std::abs(off - 1908) < 90) << off;
  // The search goes on from three hours after it: the next event is the low at half period.
  next_primary_tide(&e, &s, e.time + TC_TIDE_STEP, ratios);
  EXPECT_EQ(e.kind, LOW_TIDE);
  EXPECT_NEAR(static_cast<double>(e.time), base + 21600.0, 60.0);
}

TEST(TideHeights, SearchesNearTheEndsOfTimeGiveNoTideAtOnce) {
  Station st;
  TIDE_EVENT e;
  next_primary_tide(&e, &st.s, 4294823296u, st.ratios);
  EXPECT_EQ(e.kind, NOTIDE);
  EXPECT_EQ(e.time, 4294823296u);
  next_primary_tide(&e, &st.s, 0xFFFFFFFFu, st.ratios);
  EXPECT_EQ(e.kind, NOTIDE);
  previous_primary_tide(&e, &st.s, 143999u, st.ratios);
  EXPECT_EQ(e.kind, NOTIDE);
  EXPECT_EQ(e.time, 143999u);
  previous_primary_tide(&e, &st.s, 0, st.ratios);
  EXPECT_EQ(e.kind, NOTIDE);
}

TEST(TideHeights, LevelFraction) {
  EXTREMES_RING ring{};
  ring.minimum = -1000;
  ring.maximum = 3000;
  EXPECT_EQ(tc_level_fraction(&ring, 0), 0x8000);  // zero height maps to one half
  EXPECT_EQ(tc_level_fraction(&ring, 3000), 0x10000);
  EXPECT_EQ(tc_level_fraction(&ring, -1000), 0);
  EXPECT_EQ(tc_level_fraction(&ring, -500), 0x4000);
  EXPECT_EQ(tc_level_fraction(&ring, 3000 - 1), 0x8000 + fixed_long_ratio(2999, 6000));
}

TEST(TideHeights, SecondaryWithEqualCorrectionsIsTheReferenceShifted) {
  Station st;
  SECONDARY_TIDE sec{&st.s, 1800, 0, 0x10000, 1800, 0, 0x10000, 0, 0};
  const U32 start = 500000000u;
  std::vector<S32> mine(30), ref(30);
  compute_secondary_tide_array(&sec, start, 3600, 30, mine.data(), st.ratios);
  compute_primary_tide_array(&st.s, start - 1800, 3600, 30, ref.data());
  for (int i = 0; i < 30; i++) EXPECT_NEAR(mine[i], ref[i], 1) << i;
  // Equal offsets add to every height; ratios 1.0 keep the shape.
  SECONDARY_TIDE lifted{&st.s, 0, 250, 0x10000, 0, 250, 0x10000, 0, 0};
  compute_secondary_tide_array(&lifted, start, 3600, 30, mine.data(), st.ratios);
  compute_primary_tide_array(&st.s, start, 3600, 30, ref.data());
  for (int i = 0; i < 30; i++) EXPECT_NEAR(mine[i], ref[i] + 250, 1) << i;
  // A reference height of 0 takes the mean of the two corrections: heights about a zero mean
  // level with offsets +100 and -100 cross zero where the reference does.
  tide_component one{0, 1000, 0};
  HARMONIC_SERIES zero{0, 1, &one, 0, 0};
  SECONDARY_TIDE split{&zero, 0, 100, 0x10000, 0, -100, 0x10000, 0, 0};
  mine.resize(200);
  ref.resize(200);
  compute_secondary_tide_array(&split, start, 600, 200, mine.data(), st.ratios);
  compute_primary_tide_array(&zero, start, 600, 200, ref.data());
  for (int i = 0; i < 200; i++) {
    if (ref[i] == 0) {
      EXPECT_EQ(mine[i], 0) << i;
    }
    if (ref[i] > 990) {
      EXPECT_NEAR(mine[i], ref[i] + 100, 5) << i;
    }
    if (ref[i] < -990) {
      EXPECT_NEAR(mine[i], ref[i] - 100, 5) << i;
    }
  }
}

TEST(TideHeights, SecondaryEventsAreShiftedAndAtLeastThreeHoursApart) {
  Station st;
  SECONDARY_TIDE sec{&st.s, 2400, 300, 0x12000, -1200, -50, 0xE000, 0, 0};
  SECONDARY_EVENT ev[16];
  next_secondary_tides(&sec, 500000000u, ev, 16, st.ratios);
  for (int i = 1; i < 16; i++) EXPECT_GE(ev[i].time - ev[i - 1].time, TC_TIDE_STEP) << i;
  // Each event is its reference event moved by a difference between the low and the high
  // water ones (interpolated by the level of the tide).
  U32 t = 500000000u - 7200;
  for (int i = 0; i < 4; i++) {
    TIDE_EVENT e;
    next_primary_tide(&e, &st.s, t, st.ratios);
    t = e.time + TC_TIDE_STEP;
    bool found = false;
    for (const SECONDARY_EVENT& s : ev)
      if (s.kind == e.kind && s.time - static_cast<S32>(e.time) >= -1200 - 60 && s.time - static_cast<S32>(e.time) <= 2400 + 60)
        found = true;
    if (e.time > 500000000u + 3000) {
      EXPECT_TRUE(found) << "reference event at " << e.time;
    }
  }
  // A double high water (strong quarter-diurnal M4) still gives events three hours apart.
  tide_component dbl[2] = {{0, 1000, 0}, {Turn(180), 600, 19}};
  HARMONIC_SERIES d{0, 2, dbl, 0, 0};
  SECONDARY_TIDE ds{&d, 0, 0, 0x10000, 0, 0, 0x10000, 0, 0};
  next_secondary_tides(&ds, 500000000u, ev, 16, st.ratios);
  for (int i = 1; i < 16; i++) EXPECT_GE(ev[i].time - ev[i - 1].time, TC_TIDE_STEP) << i;
}

// A ring of events every six hours whose adjusted times lag their events by a fixed time: the
// walks towards a day's 96 points, 15 minutes apart, count the events searched.
int s_searched = 0;
S32 s_lag = 0;
void SixHourly(TIDE_EXTREME* out, const HARMONIC_SERIES*, U32 t, fixed*) {
  ++s_searched;
  *out = {static_cast<S32>(t + 21600 - t % 21600), 0, HIGH_TIDE, 1000, 0};
}
S32 NeverNone(const TIDE_EXTREME*) { return 0; }
S32 Lagging(EXTREMES_RING* ring, U32 index) {
  TIDE_EXTREME& x = ring->slot[index % 12];
  x.adjusted = x.time - s_lag;
  return x.adjusted;
}
void NoSlack(EXTREMES_RING*, const HARMONIC_SERIES*, fixed*) {}

TEST(TideHeights, AWalkThatCannotCatchUpEndsTheWalksOfItsRing) {
  struct Case {
    S32 lag;         // seconds the adjusted times lag their events
    int maxSearched; // events searched for the whole day at most
  };
  // A lag of hours: a day's four events and the ring's start. A lag of a year (a card's
  // nonsense time difference): one walk to its limit, then no more, where every point used to
  // walk to the limit again (96 x 64 searches, each a harmonic search).
  for (const Case& c : {Case{3 * 3600, 12}, Case{365 * 86400, 64}}) {
    s_lag = c.lag;
    s_searched = 0;
    EXTREMES_RING ring{};
    ring.step = TC_TIDE_STEP;
    ring.next_event = SixHourly;
    ring.is_none = NeverNone;
    ring.secondary_time = Lagging;
    ring.post_load = NoSlack;
    const U32 start = 1000000000u;
    for (U32 k = 0; k < 12; k++) {
      ring.slot[k] = {static_cast<S32>(start - 6 * 21600 + k * 21600), 0, HIGH_TIDE, 1000, 0};
      Lagging(&ring, k);
    }
    ring.current = 6;
    ring.previous = 5;
    for (U32 i = 0; i < 96; i++) advance_extremes(&ring, nullptr, start + i * 900, nullptr);
    EXPECT_LE(s_searched, c.maxSearched) << "lag " << c.lag;
    EXPECT_GT(s_searched, 0) << "lag " << c.lag;
  }
}

}  // namespace
