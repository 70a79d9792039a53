// Reversing currents: the signed current, hydraulic stations, slack and maximum searches and
// secondary stations derived from their reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/tide/tc.h"

namespace {

// A phase is held as a fraction of a full turn, so 90 degrees becomes the fixed-point form of
// 0.25.
fixed Turn(double degrees) { return tc_ToFixed(degrees / 360.0); }

// A reversing station: M2 1.2 kn, S2 0.2, N2 0.25 (thousandths of a knot), no mean flow.
struct Channel {
  tide_component c[3] = {{Turn(80), 1200, 0}, {Turn(110), 200, 1}, {Turn(60), 250, 12}};
  // The series points at this object's own c, so a copied Channel would still read the components
  // of the one it was copied from. The last 0 leaves the sum as it is; the hydraulic test below
  // sets it to 1.
  CURRENT_SERIES s{{0, 3, c, 0, 0}, 45 * 60, 225 * 60, 0};
  fixed ratios[TC_MAX_COMPONENTS] = {};
};

constexpr U32 kStart = 500000000u;

// Every time difference stays 0 from the value initialisation and both ratios are one, so the
// secondary should repeat its reference. Only the pointer is kept: the reference must outlive the
// record.
SECONDARY_CURRENT Identity(const CURRENT_SERIES* ref) {
  SECONDARY_CURRENT r{};
  r.reference = ref;
  r.flood_ratio = r.ebb_ratio = FIXED_ONE;
  return r;
}

TEST(TideCurrents, EventsFollowSlackFloodSlackEbbAndSitOnTheCurrent) {
  Channel ch;
  U32 t = kStart;
  S32 previous = -1;
  for (int i = 0; i < 12; i++) {
    TIDE_EVENT e;
    next_primary_current(&e, &ch.s, t, ch.ratios);
    ASSERT_NE(e.kind, NOCURR) << i;
    ASSERT_GT(e.time, t);
    // With M2 dominant, neighbouring events are about a quarter of 12.4 h apart, roughly 3 h, so 8
    // h leaves ample room and still catches a skipped cycle.
    ASSERT_LT(e.time - t, 8u * 3600u) << i;
    if (previous >= 0) {
      // Indexed by the kind of the event before, so it relies on the numbering MAX_FLOOD 0,
      // MAX_EBB 1, SLACK_BEFORE_FLOOD 2, SLACK_BEFORE_EBB 3. Renumbering the kinds means
      // reordering this table.
      const S32 expected[4] = {SLACK_BEFORE_EBB, SLACK_BEFORE_FLOOD, MAX_FLOOD, MAX_EBB};   // after 0,1,2,3
      EXPECT_EQ(e.kind, expected[previous]) << i;
    }
    const S32 v = compute_primary_current(&ch.s, e.time);
    const S32 before = compute_primary_current(&ch.s, e.time - 900), after = compute_primary_current(&ch.s, e.time + 900);
    switch (e.kind) {
      case MAX_FLOOD:
        EXPECT_GT(v, 0);
        EXPECT_GE(v, before);
        EXPECT_GE(v, after);
        break;
      case MAX_EBB:
        EXPECT_LT(v, 0);
        EXPECT_LE(v, before);
        EXPECT_LE(v, after);
        break;
      case SLACK_BEFORE_FLOOD:
        // Near a zero M2 changes by about 1200 * 2 pi / 44714 = 0.17 a second, or 10 a minute; S2
        // and N2 add at most about 4, which makes 15 roughly one minute's change.
        EXPECT_LE(std::abs(v), 15) << "within a minute of the zero";
        EXPECT_LT(before, 0);
        EXPECT_GT(after, 0);
        break;
      case SLACK_BEFORE_EBB:
        EXPECT_LE(std::abs(v), 15);
        EXPECT_GT(before, 0);
        EXPECT_LT(after, 0);
        break;
    }
    // The extreme search, given the same start, must land on the same event, slacks included, and
    // report the current at that very second.
    TIDE_EXTREME x;
    search_next_current_extreme(&x, &ch.s.series, t, ch.ratios);
    EXPECT_EQ(x.kind, e.kind);
    EXPECT_EQ(static_cast<U32>(x.time), e.time);
    EXPECT_EQ(x.value, v);
    previous = e.kind;
    t = e.time + 60;   // a search from the event itself may find it again
  }
}

TEST(TideCurrents, StillCurrentStepsPastTheStartAndOnlyExactZerosCountBeyondTheReach) {
  // No constituents: the current and its derivative are 0 everywhere. The search steps 600 s
  // from the start (the slack at the start is not returned) up to the reach, then a step that
  // lands exactly on a zero is still a slack.
  CURRENT_SERIES still{{0, 0, nullptr, 0, 0}, 0, 0, 0};
  fixed ratios[TC_MAX_COMPONENTS] = {};
  TIDE_EVENT e;
  next_primary_current(&e, &still, kStart, ratios);
  EXPECT_EQ(e.kind, SLACK_BEFORE_FLOOD);
  // Past the reach the steps are 3600 s long, so the first one ends here; the exact comparison
  // pins both the reach and that step.
  EXPECT_EQ(e.time, kStart + TC_CURRENT_REACH + 3600u);
  // A steady flood: the derivative stays 0, so the first step past the reach is a maximum.
  CURRENT_SERIES steady{{300, 0, nullptr, 0, 0}, 0, 0, 0};
  // The mean flow of 300 is positive, which makes the maximum a flood and not an ebb.
  next_primary_current(&e, &steady, kStart, ratios);
  EXPECT_EQ(e.kind, MAX_FLOOD);
  EXPECT_EQ(e.time, kStart + TC_CURRENT_REACH + 3600u);
  EXPECT_EQ(compute_primary_current(&steady, kStart), 300);
  // No room for the reach at the end of the range.
  next_primary_current(&e, &steady, 0xFFFFFFFFu - 1000u, ratios);
  EXPECT_EQ(e.kind, NOCURR);
}

TEST(TideCurrents, HydraulicSeriesTakesTheSignedSquareRoot) {
  tide_component c[1] = {{Turn(30), 900, 0}};
  CURRENT_SERIES h{{12, 1, c, 0, 0}, 0, 0, 1};
  int negative = 0, positive = 0;
  // Thirteen hours cover a whole M2 cycle, so the sum takes both signs.
  for (U32 t = kStart; t < kStart + 13u * 3600u; t += 1500) {
    CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
    compute_local_tide_data(&h.series, terms, t);
    const double s = tc_ToFLOAT(sum_variable_components(&h.series, terms, t));
    const double r = s >= 0 ? std::sqrt(s) : -std::sqrt(-s);
    // The mean is added after the root and is not under it. For s = 900 the root is 30 and the
    // result 10 * (300 + 12) = 3120; for s = -900 it is 10 * (-300 + 12) = -2880.
    const double expected = 10.0 * (10.0 * r + 12.0);
    EXPECT_NEAR(compute_primary_current(&h, t), expected, 1.5) << "s " << s;
    (s < -1.0 ? negative : positive)++;
    // Sums just below zero are left out because the mean of 12 outweighs them: the current turns
    // negative only once 10 * r is below -12, that is s below -1.44.
    if (s < -200.0) {
      EXPECT_LT(compute_primary_current(&h, t), 0) << "a negative sum is an ebb";
    }
  }
  EXPECT_GT(negative, 3);
  EXPECT_GT(positive, 3);
}

TEST(TideCurrents, SeriesMatchesSingleCurrents) {
  Channel ch;
  S32 out[12];
  // Entry i belongs to kStart + 900 * i, so the twelfth lies 9900 s after the start.
  compute_primary_current_array(&ch.s, kStart, 900, 12, out);
  for (int i = 0; i < 12; i++) EXPECT_NEAR(out[i], compute_primary_current(&ch.s, kStart + 900u * i), 1) << i;
}

TEST(TideCurrents, PreviousSearchFindsMaximaOnly) {
  Channel ch;
  TIDE_EVENT next;
  U32 t = kStart;
  do {
    next_primary_current(&next, &ch.s, t, ch.ratios);
    t = next.time + 60;
  } while (next.kind != MAX_EBB);
  TIDE_EXTREME back;
  // Starting 20 minutes after the ebb maximum leaves that maximum as the nearest event behind, the
  // slack before it being some three hours away.
  search_previous_current_extreme(&back, &ch.s.series, next.time + 1200, ch.ratios);
  EXPECT_EQ(back.kind, MAX_EBB);
  EXPECT_NEAR(static_cast<double>(static_cast<U32>(back.time)), next.time, 120.0);
  // Compared at the time found, not at next.time, since the two may differ by up to the 120 s
  // allowed above.
  EXPECT_EQ(back.value, compute_primary_current(&ch.s, static_cast<U32>(back.time)));
}

TEST(TideCurrents, IdentitySecondaryReproducesTheReference) {
  Channel ch;
  const SECONDARY_CURRENT rec = Identity(&ch.s);
  S32 ref[48], sec[48];
  compute_primary_current_array(&ch.s, kStart, 1800, 48, ref);
  compute_secondary_current_array(&rec, kStart, 1800, 48, sec, ch.ratios);
  for (int i = 0; i < 48; i++) EXPECT_NEAR(sec[i], ref[i], 3) << i;

  // Events: the reference maxima, reference slacks as NOCURR records with 0, and the secondary
  // slacks from the zero search beside them.
  SECONDARY_CURRENT_EVENT ev[12];
  next_secondary_currents(&rec, kStart, ev, 12, ch.ratios);
  U32 t = kStart;
  int maxima = 0, slacks = 0, none = 0;
  for (int i = 0; i < 12; i++) {
    const U32 at = static_cast<U32>(ev[i].time);
    if (ev[i].kind == MAX_FLOOD || ev[i].kind == MAX_EBB) {
      TIDE_EVENT e;
      // The reference search carries on from where the last match ended, so each maximum is paired
      // with the next one of its kind. This works only while the records come in time order.
      do next_primary_current(&e, &ch.s, t, ch.ratios), t = e.time + 60;
      while (e.kind != ev[i].kind);
      EXPECT_NEAR(static_cast<double>(at), e.time, 60.0) << i;
      EXPECT_NEAR(ev[i].current, compute_primary_current(&ch.s, e.time), 2) << i;
      maxima++;
    } else if (ev[i].kind == NOCURR) {
      EXPECT_EQ(ev[i].current, 0);
      none++;
    } else {
      ASSERT_TRUE(ev[i].kind == SLACK_BEFORE_FLOOD || ev[i].kind == SLACK_BEFORE_EBB) << ev[i].kind;
      EXPECT_EQ(ev[i].current, 0);
      const S32 before = compute_primary_current(&ch.s, at - 900), after = compute_primary_current(&ch.s, at + 900);
      if (ev[i].kind == SLACK_BEFORE_FLOOD) {
        EXPECT_LT(before, 0) << i;
        EXPECT_GT(after, 0) << i;
      } else {
        EXPECT_GT(before, 0) << i;
        EXPECT_LT(after, 0) << i;
      }
      slacks++;
    }
    if (i > 0) {
      // Equal times are allowed, because a NOCURR record and the secondary slack beside it can
      // fall on the same second.
      EXPECT_GE(ev[i].time, ev[i - 1].time) << i;
    }
  }
  EXPECT_GE(maxima, 3);
  EXPECT_GE(slacks, 3);
  EXPECT_GE(none, 2);
}

TEST(TideCurrents, OneSecondaryEventBeforeAMaximumIsTheSlack) {
  Channel ch;
  const SECONDARY_CURRENT rec = Identity(&ch.s);
  TIDE_EVENT e;
  U32 t = kStart;
  do next_primary_current(&e, &ch.s, t, ch.ratios), t = e.time + 60;
  while (e.kind != SLACK_BEFORE_FLOOD);
  // Filled with -1 so that a record left unwritten fails the checks; a zeroed one would already
  // pass the test for a current of 0.
  SECONDARY_CURRENT_EVENT one[1] = {{-1, -1, -1}};
  // With room for one record and a start half an hour before the slack, neither the NOCURR record
  // nor the following maximum may take its place.
  next_secondary_currents(&rec, e.time - 1800, one, 1, ch.ratios);
  EXPECT_EQ(one[0].kind, SLACK_BEFORE_FLOOD);
  EXPECT_NEAR(static_cast<double>(static_cast<U32>(one[0].time)), e.time, 120.0);
  EXPECT_EQ(one[0].current, 0);
}

TEST(TideCurrents, SecondaryRatiosAndTimeDifferencesApply) {
  Channel ch;
  SECONDARY_CURRENT rec = Identity(&ch.s);
  rec.flood_ratio = rec.ebb_ratio = FIXED_ONE / 2;
  // All four differences are equal, so the whole sequence moves an hour later and keeps its order.
  rec.flood_time = rec.ebb_time = rec.slack_flood_time = rec.slack_ebb_time = 3600;
  SECONDARY_CURRENT_EVENT ev[8];
  next_secondary_currents(&rec, kStart, ev, 8, ch.ratios);
  int checked = 0;
  for (const auto& x : ev) {
    // Slacks are skipped because half of 0 is still 0 and would say nothing about the ratios.
    if (x.kind != MAX_FLOOD && x.kind != MAX_EBB) continue;
    // The reference maximum an hour earlier, at half its strength.
    TIDE_EXTREME r;
    // Taking off 3600 s undoes the time difference, and the further 1800 s puts the start ahead of
    // the reference maximum so that the forward search can meet it. Events of another kind are
    // stepped over.
    search_next_current_extreme(&r, &ch.s.series, static_cast<U32>(x.time) - 3600 - 1800, ch.ratios);
    while (r.kind != x.kind) search_next_current_extreme(&r, &ch.s.series, static_cast<U32>(r.time) + 60, ch.ratios);
    EXPECT_NEAR(static_cast<double>(static_cast<U32>(x.time)), static_cast<U32>(r.time) + 3600.0, 60.0);
    EXPECT_NEAR(x.current, r.value / 2.0, 2.0);
    checked++;
  }
  // Guards against a loop that skipped every record and so compared nothing.
  EXPECT_GE(checked, 2);
}

}  // namespace
