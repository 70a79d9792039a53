// Rotary currents of reference stations of the harmonic method: two harmonic series, the
// perpendicular components of the current vector; speed and direction from their vector sum,
// the moments of maximum and minimum speed (the zeros of the rotary derivative), and their
// classification as flood or ebb maxima and slacks by the flood half of the station's
// directions. Subordinate rotary stations follow their reference pair through a ring of its
// extremes, with the station's time offsets, speed ratios and flood and ebb directions.
#include <algorithm>
#include <utility>

#include "engine/tide/tc.h"

namespace {

// Longest distance in seconds between the time the terms were set for and the time they are summed
// at. Beyond it the loops set the terms up again.
constexpr U32 kRefresh = 1800;
constexpr U32 kStill = 600;
// The sum of kMerge and kStill. The searches step back by this much and then forward again by
// kStill, so the first local search starts exactly 10,800 s from t.
constexpr U32 kLookBack = 11400;
constexpr U32 kMerge = 10800;
constexpr int kMaxRounds = 64;   // classified-event rounds: each moves at least 600 s forward

const HARMONIC_SERIES* A(const ROTARY_PAIR* p) { return &p->a->series; }
const HARMONIC_SERIES* B(const ROTARY_PAIR* p) { return &p->b->series; }

// The root finder's operations: the pair stands in the series' place, the four term arrays
// follow each other.
void SetupRotary(const HARMONIC_SERIES* pair, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t) {
  setup_rotary(reinterpret_cast<const ROTARY_PAIR*>(pair), ratios, terms, t);
}
fixed EvaluateRotary(const HARMONIC_SERIES* pair, const fixed* ratios, const CONSTITUENT_TERM* terms, U32 t) {
  return compute_rotary_derivative(reinterpret_cast<const ROTARY_PAIR*>(pair), ratios, terms, t);
}

void Polar(const ROTARY_PAIR* pair, const CONSTITUENT_TERM* ta, const CONSTITUENT_TERM* tb, U32 t, current_data* out) {
  const fixed a = sum_components(A(pair), ta, t);
  const fixed b = sum_components(B(pair), tb, t);
  // The angle comes back as a fraction of a full turn, so multiplying by 21,600 gives direction
  // units of 60 to the degree.
  fixed angle = 0, length = 0;
  cartesian_to_polar(a, b, &angle, &length);
  const S32 speed = round_fixed_to_int(length);
  out->speed = speed < 0 ? 0u : static_cast<U32>(speed);
  // A speed that rounds to 0 has no usable direction, so 0 is reported instead of the angle of a
  // tiny vector.
  if (out->speed == 0) {
    out->direction = 0;
    return;
  }
  S32 d = pair->reference + round_fixed_to_int(fixed_multiply_int(angle, 21600));
  // The remainder keeps the sign of d, so a negative sum needs one more turn. With reference 900
  // and an angle of minus a quarter turn, 900 - 5400 = -4500 becomes 17100.
  d %= 21600;
  if (d < 0) d += 21600;
  out->direction = static_cast<U32>(d);
}

}  // namespace

void compute_primary_rotary(current_data* out, const ROTARY_PAIR* pair, U32 t) {
  CONSTITUENT_TERM ta[TC_MAX_COMPONENTS], tb[TC_MAX_COMPONENTS];
  compute_local_tide_data(A(pair), ta, t);
  compute_local_tide_data(B(pair), tb, t);
  Polar(pair, ta, tb, t, out);
}

void compute_primary_rotary_array(const ROTARY_PAIR* pair, U32 start, U32 step, U32 n, current_data* out) {
  CONSTITUENT_TERM ta[TC_MAX_COMPONENTS], tb[TC_MAX_COMPONENTS];
  U32 last = start;
  compute_local_tide_data(A(pair), ta, start);
  compute_local_tide_data(B(pair), tb, start);
  for (U32 i = 0; i < n; i++) {
    const U32 t = start + i * step;
    // The terms serve until a time lies more than 1800 s after their setup. With a step of 600 s,
    // i = 3 (1800 s) still uses the old terms and i = 4 (2400 s) sets them up again.
    if (t - last > kRefresh) {
      compute_local_tide_data(A(pair), ta, t);
      compute_local_tide_data(B(pair), tb, t);
      last = t;
    }
    Polar(pair, ta, tb, t, &out[i]);
  }
}

// Lays out four blocks of TC_MAX_COMPONENTS terms: the sums of a and of b, then their derivatives
// in the same order. compute_rotary_derivative reads them at the same offsets, so the two must
// change together. In ratios the entries of b follow directly after the count entries of a.
void setup_rotary(const ROTARY_PAIR* pair, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t) {
  compute_local_tide_data(A(pair), terms, t);
  compute_local_tide_data(B(pair), terms + TC_MAX_COMPONENTS, t);
  setup_derivative(A(pair), ratios, terms + 2 * TC_MAX_COMPONENTS, t);
  setup_derivative(B(pair), ratios + A(pair)->count, terms + 3 * TC_MAX_COMPONENTS, t);
}

fixed compute_rotary_derivative(const ROTARY_PAIR* pair, const fixed*, const CONSTITUENT_TERM* terms, U32 t) {
  const fixed sa = sum_components(A(pair), terms, t);
  const fixed sb = sum_components(B(pair), terms + TC_MAX_COMPONENTS, t);
  const fixed da = compute_primary_derivative(A(pair), terms + 2 * TC_MAX_COMPONENTS, t);
  const fixed db = compute_primary_derivative(B(pair), terms + 3 * TC_MAX_COMPONENTS, t);
  // Half the derivative of a² + b² is a·a' + b·b', so its zeros are the extremes of the speed
  // without taking a root. Both products carry the same scaling, otherwise one component would
  // weigh more and the zero would move.
  return fixed_add(fixed_multiply(fixed_scale(da, 128), fixed_scale(sa, 128)),
                   fixed_multiply(fixed_scale(db, 128), fixed_scale(sb, 128)));
}

// The local speed event nearest t on one side (forward: after t, else before t): R, the derivative
// of the squared speed, is stepped over by 600 s while exactly 0, then by 3600 s until its sign
// changes, and the zero is found between the earlier and the later time. R > 0 while the speed
// falls, so k = 0 (a maximum) when R is positive after the event, 2 (a minimum) otherwise; {8, t}
// when nothing is found within 30 h or the range of prediction times ends first.
static void s_vLocalPrimaryRotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios, bool forward) {
  *out = ROTARY_EVENT{8, t, 0, 0};
  // One component is chosen from both series and used for the ratios of both, so that the two
  // derivatives share a scale and can be added in R.
  const S32 fastest = min_period_index(search_min_period(A(pair)), search_min_period(B(pair)));
  compute_component_ratios(A(pair), fastest, ratios);
  compute_component_ratios(B(pair), fastest, ratios + A(pair)->count);
  // Leaves early when t plus or minus the reach would wrap around 32 bits. After this check reach
  // is a true bound and past() can compare plainly.
  if (forward ? t >= 0xFFFFFFFFu - TC_CURRENT_REACH + 1 : t <= TC_CURRENT_REACH - 1) return;
  const U32 reach = forward ? t + TC_CURRENT_REACH : t - TC_CURRENT_REACH;
  const auto past = [&](U32 x) { return forward ? x >= reach : x <= reach; };
  const auto step = [&](U32 x, U32 d) { return forward ? x + d : x - d; };
  CONSTITUENT_TERM terms[TC_ROTARY_TERMS];
  setup_rotary(pair, ratios, terms, t);
  U32 last = t;
  fixed R = compute_rotary_derivative(pair, ratios, terms, t);
  // Starting exactly on an event gives R = 0, which has no sign to compare against. Stepping off
  // it supplies a nonzero R and keeps the same event from being found again.
  while (R == 0) {
    t = step(t, kStill);
    if (past(t)) {
      out->time = t;
      return;
    }
    if ((forward ? t - last : last - t) > kRefresh) {
      setup_rotary(pair, ratios, terms, t);
      last = t;
    }
    R = compute_rotary_derivative(pair, ratios, terms, t);
  }
  U32 p = t;
  fixed Rp = R;
  for (;;) {
    // Tested before stepping, because the step would otherwise wrap past the end or the start of
    // the 32-bit time range.
    if (forward ? p > 0xFFFFFFFFu - TC_CURRENT_STEP : p < TC_CURRENT_STEP) {
      out->time = p;
      return;
    }
    t = step(p, TC_CURRENT_STEP);
    setup_rotary(pair, ratios, terms, t);
    // search_zero receives this time along with the terms, so last has to name the time they were
    // set up for.
    last = t;
    R = compute_rotary_derivative(pair, ratios, terms, t);
    // The earlier and the later time with their values of R.
    const U32 early = forward ? p : t, late = forward ? t : p;
    const fixed Re = forward ? Rp : R, Rl = forward ? R : Rp;
    // Both branches test Rp, the value at p, which is nonzero here, so the kind is also right when
    // R is exactly 0. Going forward with Rp = -5 and R = 3, the speed rises and then falls, which
    // gives 0, a maximum.
    const S32 k = forward ? (Re <= 0 ? 0 : 2) : (Rl > 0 ? 0 : 2);
    if (R == 0) {
      *out = {k, t, 0, 0};
      return;
    }
    if (!fixed_same_sign(R, Rp)) {
      // A sign change whose far end touches or passes the reach does not count as an event; the
      // result keeps kind 8 and carries the time reached.
      if (past(t)) {
        out->time = t;
        return;
      }
      *out = {k,
              search_zero(reinterpret_cast<const HARMONIC_SERIES*>(pair), ratios, terms, last, early, late, Re, Rl,
                          SetupRotary, EvaluateRotary),
              0, 0};
      return;
    }
    p = t;
    Rp = R;
    if (past(t)) {
      out->time = t;
      return;
    }
  }
}

// Fills in kind and time only; direction and speed stay 0, and callers compute them at the
// returned time. ratios is a work buffer that every search rewrites, with room for the components
// of both series.
void next_local_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios) {
  s_vLocalPrimaryRotary(out, pair, t, ratios, true);
}

// Splits the circle along the line midway between flood and ebb and tests the half that holds the
// flood direction, both edges included. With flood 1200 and ebb 12000, b is 6600 and lo is -4200,
// so the half runs from 17400 through 0 to 6600. Direction 20000 gives rel 2600, which is flood.
// With the two swapped, lo is 6600 and the half ends at 17400.
BOOL tc_bInFloodHalf(U32 direction, U16 flood, U16 ebb) {
  const S32 b = (static_cast<S32>(flood) + ebb) >> 1;
  const S32 lo = flood > ebb ? b : b - 10800;
  S32 rel = (static_cast<S32>(direction % 21600) - lo) % 21600;
  if (rel < 0) rel += 21600;
  return rel <= 10800 ? TRUE : FALSE;
}

// Takes the classified kind of a ring slot, not the 0 or 2 of a local event. Anything outside 0 to
// 3 gives NOCURR.
S32 identify_rotary(S32 kind) {
  static const S32 kinds[4] = {FLOOD_CURRENT, EBB_CURRENT, EBB_CURRENT, FLOOD_CURRENT};
  return kind >= 0 && kind < 4 ? kinds[kind] : NOCURR;
}

// Turns a local kind (0 or 2) into a flood or ebb class. For a maximum the caller must already
// have filled in c->direction, since it alone decides.
S32 identify_rotary_event(const ROTARY_EVENT* c, const ROTARY_PAIR* pair, fixed* ratios) {
  if (c->kind == 0)
    return tc_bInFloodHalf(static_cast<U32>(c->direction), pair->flood_direction, pair->ebb_direction) ? MAX_FLOOD
                                                                                                      : MAX_EBB;
  // A minimum: the direction the current takes after it.
  ROTARY_EVENT f{};
  // An hour past the minimum, so that the search looks for the event after it and does not meet
  // the same zero again.
  const U32 after = c->time > 0xFFFFFFFFu - TC_CURRENT_STEP ? 0xFFFFFFFFu : c->time + TC_CURRENT_STEP;
  next_local_primary_rotary(&f, pair, after, ratios);
  current_data v{};
  // f.time is set even when the search found nothing; it is then the time at which the search
  // stopped, and the direction there decides.
  compute_primary_rotary(&v, pair, f.time);
  return tc_bInFloodHalf(v.direction, pair->flood_direction, pair->ebb_direction) ? SLACK_BEFORE_FLOOD
                                                                                   : SLACK_BEFORE_EBB;
}

void next_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios) {
  // Starting before t lets a candidate from the last 10,800 s compete with its neighbours on both
  // sides of t. For t = 100000 the first search starts at 88600 + 600 = 89200.
  U32 x = t > kLookBack ? t - kLookBack : 0;
  for (int round = 0; round < kMaxRounds; round++) {
    ROTARY_EVENT e{};
    next_local_primary_rotary(&e, pair, x > 0xFFFFFFFFu - kStill ? 0xFFFFFFFFu : x + kStill, ratios);
    if (e.kind == 8) {
      *out = {NOCURR, e.time, 0, 0};
      return;
    }
    current_data v{};
    compute_primary_rotary(&v, pair, e.time);
    ROTARY_EVENT c{e.kind, e.time, static_cast<S32>(v.direction), static_cast<S32>(v.speed)};
    // Within 10,800 s of the candidate the strongest maximum (weakest minimum) of its kind wins.
    U32 y = c.time;
    for (;;) {
      ROTARY_EVENT f{};
      next_local_primary_rotary(&f, pair, y > 0xFFFFFFFFu - kStill ? 0xFFFFFFFFu : y + kStill, ratios);
      // The window is measured from c, which moves when a stronger event replaces it. Maxima at 0,
      // 7200 and 14400 s with speeds 10, 12 and 15 therefore end in the last one, though it lies
      // more than 10,800 s after the first. The test against y stops the walk when a search makes
      // no progress.
      if (f.kind == 8 || f.time <= y || f.time - c.time > kMerge) break;
      y = f.time;
      // An event of the other kind does not compete, but y has already moved past it, so the walk
      // goes on to the next of the same kind.
      if (f.kind != c.kind) continue;
      current_data s{};
      compute_primary_rotary(&s, pair, f.time);
      const S32 speed = static_cast<S32>(s.speed);
      if ((c.kind == 0 && speed > c.speed) || (c.kind == 2 && speed < c.speed))
        c = {c.kind, f.time, static_cast<S32>(s.direction), speed};
    }
    // Strictly after t: a winner at or before t is dropped and the next round continues from it.
    if (c.time > t) {
      *out = {identify_rotary_event(&c, pair, ratios), c.time, c.direction, c.speed};
      return;
    }
    x = c.time;
  }
  *out = {NOCURR, t, 0, 0};
}

// ---- Subordinate rotary stations: the reference pair's extremes in a ring, found by rotary searches ----

void previous_local_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios) {
  s_vLocalPrimaryRotary(out, pair, t, ratios, false);
}

// Adapter with the ring's search signature: series is really the rotary pair. The adjusted time
// starts as the reference's own time, and compute_secondary_rotary_time later replaces it. Times
// are stored as S32 bit patterns, so readers must cast them back to U32 before comparing.
void search_next_rotary_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  ROTARY_EVENT e{};
  next_primary_rotary(&e, reinterpret_cast<const ROTARY_PAIR*>(series), t, ratios);
  *out = TIDE_EXTREME{static_cast<S32>(e.time), static_cast<S32>(e.time), e.kind, e.speed, e.direction};
}

// Mirror image of next_primary_rotary: starts 10,800 s after t, walks backward through the same
// merging and accepts a winner strictly before t. Of equal speeds, the one met first stays.
void search_previous_rotary_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  const ROTARY_PAIR* pair = reinterpret_cast<const ROTARY_PAIR*>(series);
  U32 x = t > 0xFFFFFFFFu - kLookBack ? 0xFFFFFFFFu : t + kLookBack;
  for (int round = 0; round < kMaxRounds; round++) {
    ROTARY_EVENT e{};
    previous_local_primary_rotary(&e, pair, x < kStill ? 0 : x - kStill, ratios);
    if (e.kind == 8) {
      *out = TIDE_EXTREME{static_cast<S32>(e.time), static_cast<S32>(e.time), NOCURR, 0, 0};
      return;
    }
    current_data v{};
    compute_primary_rotary(&v, pair, e.time);
    ROTARY_EVENT c{e.kind, e.time, static_cast<S32>(v.direction), static_cast<S32>(v.speed)};
    U32 y = c.time;
    for (;;) {
      ROTARY_EVENT f{};
      previous_local_primary_rotary(&f, pair, y < kStill ? 0 : y - kStill, ratios);
      if (f.kind == 8 || f.time >= y || c.time - f.time > kMerge) break;
      y = f.time;
      if (f.kind != c.kind) continue;
      current_data s{};
      compute_primary_rotary(&s, pair, f.time);
      const S32 speed = static_cast<S32>(s.speed);
      if ((c.kind == 0 && speed > c.speed) || (c.kind == 2 && speed < c.speed))
        c = {c.kind, f.time, static_cast<S32>(s.direction), speed};
    }
    if (c.time < t) {
      *out = TIDE_EXTREME{static_cast<S32>(c.time), static_cast<S32>(c.time), identify_rotary_event(&c, pair, ratios),
                          c.speed, c.direction};
      return;
    }
    x = c.time;
  }
  *out = TIDE_EXTREME{static_cast<S32>(t), static_cast<S32>(t), NOCURR, 0, 0};
}

// The searches mark an empty result with NOCURR, so this test depends on that constant being 8.
S32 is_null_rotary_extreme(const TIDE_EXTREME* slot) { return slot->kind == 8 ? 1 : 0; }

namespace {

// Multiplies d by a 16.16 fraction and rounds halves away from zero, the same way for both signs:
// with g = 0x8000, d = 3 gives 2 and d = -3 gives -2. The negative case is worked on the magnitude
// because a plain right shift would round it downward.
S32 RoundTimes(fixed g, S64 d) {
  const S64 p = static_cast<S64>(g) * d;
  return static_cast<S32>(p >= 0 ? (p + 0x8000) >> 16 : -((0x8000 - p) >> 16));
}

// Place of v between the ring's lowest and highest speed, from 0 to FIXED_ONE. Past the two guards
// v lies strictly between them, so the divisor is positive, even for a ring whose extremes are
// equal.
fixed SpeedFraction(const EXTREMES_RING* ring, S32 v) {
  if (v <= ring->minimum) return 0;
  if (v >= ring->maximum) return FIXED_ONE;
  return fixed_long_ratio(static_cast<U32>(static_cast<S64>(v) - ring->minimum),
                          static_cast<U32>(static_cast<S64>(ring->maximum) - ring->minimum));
}

void RotaryRing(EXTREMES_RING* ring, const SECONDARY_CURRENT* record) {
  *ring = EXTREMES_RING{};
  ring->step = TC_CURRENT_STEP;
  // The ring keeps only the pointer, so the record has to outlive it.
  // compute_secondary_rotary_time reads its offsets through this field, which must therefore be
  // set before the ring is loaded.
  ring->secondary = record;
  ring->next_event = search_next_rotary_extreme;
  ring->previous_event = search_previous_rotary_extreme;
  ring->is_none = is_null_rotary_extreme;
  ring->secondary_time = compute_secondary_rotary_time;
  ring->post_load = skip_slack_search;
}

// The two-point reference time between the previous and the current slot.
U32 ReferenceTime(const EXTREMES_RING* ring, U32 x) {
  const TIDE_EXTREME& c = ring->slot[ring->current % 12];
  const TIDE_EXTREME& p = ring->slot[ring->previous % 12];
  // Equal adjusted times would make the divisor below 0; the second before the previous event
  // stands in.
  if (c.adjusted == p.adjusted) return static_cast<U32>(p.time) - 1;
  // Undoes the station's time offsets by linear interpolation. With previous time 10000 adjusted
  // to 10600, current 30000 adjusted to 31000 and x = 20800, the result is 10000 + 10200 · 20000 /
  // 20400 = 20000. The product of two 32-bit spans can exceed 64 signed bits, hence the 128-bit
  // type.
  const __int128 num = static_cast<__int128>(static_cast<S64>(x) - static_cast<U32>(p.adjusted)) *
                       (static_cast<S64>(static_cast<U32>(c.time)) - static_cast<U32>(p.time));
  const S64 den = static_cast<S64>(static_cast<U32>(c.adjusted)) - static_cast<U32>(p.adjusted);
  return static_cast<U32>(static_cast<U64>(static_cast<__int128>(static_cast<U32>(p.time)) + num / den));
}

// The speed correction of a secondary rotary value.
S32 CorrectedSpeed(const EXTREMES_RING* ring, const SECONDARY_CURRENT* s, S32 v) {
  fixed d = 0;
  if (v <= ring->minimum) d = 0;
  else if (v >= ring->maximum) d = FIXED_ONE;
  else if (ring->maximum <= ring->minimum) d = 0x8000;
  else d = SpeedFraction(ring, v);
  const S32 k = ring->slot[ring->current % 12].kind;
  // g is the weight of the flood values against the ebb values, and one half takes their mean.
  // Kinds 0 and 3 raise it with the speed fraction, kinds 1 and 2 lower it, so the mix shifts
  // smoothly between flood and ebb instead of jumping at a slack.
  fixed g = 0x8000;
  if (k == 0 || k == 3) g = fixed_add(0x8000, fixed_scale(d, 2));
  else if (k == 1 || k == 2) g = fixed_subtract(0x8000, fixed_scale(d, 2));
  // With ebb offset 4, flood offset 10 and g one half, the offset is 4 + 3 = 7. The ratio is mixed
  // the same way. The sum can fall below 0, and both callers clamp it.
  const S32 offset = s->ebb_offset + RoundTimes(g, static_cast<S64>(s->flood_offset) - s->ebb_offset);
  const fixed ratio = fixed_add(s->ebb_ratio, fixed_multiply(g, fixed_subtract(s->flood_ratio, s->ebb_ratio)));
  return offset + RoundTimes(ratio, v);
}

const ROTARY_PAIR* PairOf(const SECONDARY_CURRENT* record) {
  return static_cast<const ROTARY_PAIR*>(record->reference);
}

}  // namespace

// Shifts a slot's reference time by an offset that depends on its speed. A maximum moves from the
// mean slack offset towards its own offset as its speed nears the ring's highest; a slack moves
// from its own offset towards the mean maximum offset. With slack offsets 600 and 1200, flood
// offset 1800 and a flood maximum at half the range, the shift is 900 + 450 = 1350. Other kinds
// get the mean maximum offset.
S32 compute_secondary_rotary_time(EXTREMES_RING* ring, U32 index) {
  const SECONDARY_CURRENT* r = static_cast<const SECONDARY_CURRENT*>(ring->secondary);
  TIDE_EXTREME& x = ring->slot[index % 12];
  const S64 ms = (static_cast<S64>(r->slack_flood_time) + r->slack_ebb_time) / 2;
  const S64 mm = (static_cast<S64>(r->flood_time) + r->ebb_time) / 2;
  S64 base = mm, span = 0;
  switch (x.kind) {
    case MAX_FLOOD: base = ms; span = r->flood_time - ms; break;
    case MAX_EBB: base = ms; span = r->ebb_time - ms; break;
    case SLACK_BEFORE_FLOOD: base = r->slack_flood_time; span = mm - base; break;
    case SLACK_BEFORE_EBB: base = r->slack_ebb_time; span = mm - base; break;
    default: break;
  }
  const fixed g = SpeedFraction(ring, x.value);
  // The sum is unsigned so that a negative offset wraps to the correct earlier time.
  x.adjusted = static_cast<S32>(static_cast<U32>(x.time) + static_cast<U32>(base + RoundTimes(g, span)));
  return x.adjusted;
}

// Maps the reference direction a onto the station's own flood and ebb directions. The directions
// of two neighbouring events bound an arc of the reference circle, and the place of a in it is
// carried over to the arc between flood and ebb. Returns 10800 when a needed neighbour is missing.
U32 secondary_rotary_direction(const EXTREMES_RING* ring, U16 flood, U16 ebb, U32 a) {
  const TIDE_EXTREME& c = ring->slot[ring->current % 12];
  if (c.kind == 8) return 10800;
  const TIDE_EXTREME& p = ring->slot[ring->previous % 12];
  S32 k = 0;
  S64 d = 0;
  // At a slack the bounds are the previous event and the one after the slack, so the slot
  // following the current one must already be loaded.
  if (c.kind == 2 || c.kind == 3) {
    const TIDE_EXTREME& n = ring->slot[(ring->current + 1) % 12];
    if (n.kind == 8 || p.kind == 8) return 10800;
    k = n.kind;
    d = n.direction;
  } else {
    if (p.kind == 8) return 10800;
    k = c.kind;
    d = c.direction;
  }
  S64 e = p.direction;
  const S64 av = a;
  // Tells whether a lies on the arc that runs upward from d to e, passing through 0 when d is not
  // below e.
  const bool inside = d < e ? (d < av && av < e) : (av > d || av < e);
  if (!inside) {
    // When a lies on the other arc, the roles of flood and ebb swap. In all three branches the arc
    // ends up running from e upward to d, with d raised by a turn where it crosses 0.
    k = k < 2 ? 1 - k : 0;
    if (e >= d) d += 21600;
  } else if (d < e) {
    std::swap(d, e);
  } else {
    const S64 old = d;
    d = e + 21600;
    e = old;
  }
  // Distance from a up to the arc's end, with a raised by a turn when it lies below e. For k = 0,
  // d = 3000, e = 14000 and a = 8500, the swap gives 5500 of 11000, one half. Flood 2000 and ebb
  // 12800 then yield 12800 - 5400 = 7400, midway between them.
  const S64 num = d - av - (av < e ? 21600 : 0);
  const S64 den = d - e;
  const fixed f = den <= 0 ? 0 : fixed_long_ratio(static_cast<U32>(std::clamp<S64>(num, 0, den)), static_cast<U32>(den));
  S64 g = 0, h = 0;
  if (k != 0) {
    g = ebb;
    h = flood;
  } else {
    g = flood;
    h = ebb;
  }
  // Raises the end by a turn so that the station's arc also runs upward from g to h.
  if (h < g) h += 21600;
  S64 r = h - RoundTimes(f, h - g);
  if (r > 21600) r -= 21600;
  return static_cast<U32>(r);
}

void compute_secondary_rotary_array(const SECONDARY_CURRENT* record, U32 start, U32 step, U32 n, current_data* out,
                                    U32* kinds, fixed* ratios) {
  const ROTARY_PAIR* pair = PairOf(record);
  const HARMONIC_SERIES* asSeries = reinterpret_cast<const HARMONIC_SERIES*>(pair);
  EXTREMES_RING ring;
  RotaryRing(&ring, record);
  load_extremes_array(&ring, asSeries, start, ratios);
  for (U32 i = 0; i < n; i++) {
    const U32 x = start + i * step;
    // The ring moves only forward here, so the times must ascend. Once its newest slot is empty
    // there is nothing further to load.
    if (x > static_cast<U32>(ring.slot[ring.current % 12].adjusted) && !newest_extreme_none(&ring))
      advance_extremes(&ring, asSeries, x, ratios);
    // Must run before the calls below, which all read the previous and current slots chosen here
    // for x.
    update_extremes(&ring, x);
    const U32 tau = ReferenceTime(&ring, x);
    current_data v{};
    compute_primary_rotary(&v, pair, tau);
    const S32 speed = CorrectedSpeed(&ring, record, static_cast<S32>(v.speed));
    out[i].direction = secondary_rotary_direction(&ring, record->flood_direction, record->ebb_direction, v.direction);
    out[i].speed = speed < 0 ? 0u : static_cast<U32>(speed);
    kinds[i] = static_cast<U32>(identify_rotary(ring.slot[ring.current % 12].kind));
  }
}

void next_secondary_rotaries(const SECONDARY_CURRENT* record, U32 t, ROTARY_EVENT* out, U32 n, fixed* ratios) {
  const ROTARY_PAIR* pair = PairOf(record);
  const HARMONIC_SERIES* asSeries = reinterpret_cast<const HARMONIC_SERIES*>(pair);
  EXTREMES_RING ring;
  RotaryRing(&ring, record);
  load_extremes_array(&ring, asSeries, t, ratios);
  for (U32 i = 0; i < n; i++) {
    // A copy, because the ring is changed below while these values are still needed.
    const TIDE_EXTREME c = ring.slot[ring.current % 12];
    // Brings the ring to the event's own adjusted time, since the speed and direction corrections
    // read its current slot.
    update_extremes(&ring, static_cast<U32>(c.adjusted));
    const S32 speed = CorrectedSpeed(&ring, record, c.value);
    out[i] = {c.kind, static_cast<U32>(c.adjusted),
              static_cast<S32>(secondary_rotary_direction(&ring, record->flood_direction, record->ebb_direction,
                                                          static_cast<U32>(c.direction))),
              speed < 0 ? 0 : speed};
    // An hour past the event, so that the next turn of the loop picks up a later one.
    const U32 target = static_cast<U32>(c.adjusted) + TC_CURRENT_STEP;
    if (!newest_extreme_none(&ring)) advance_extremes(&ring, asSeries, target, ratios);
    update_extremes(&ring, target);
  }
}
