// Reversing currents of harmonic stations: the signed current of a reference station (positive
// flood, negative ebb; hydraulic stations predict its signed square), the next slack or maximum,
// and subordinate stations derived from their reference through time differences for slacks and
// maxima and speed ratios interpolated by the strength of the current.
#include <cstdlib>

#include "engine/tide/tc.h"

namespace {

constexpr U32 kRefresh = 1800;   // terms are reused for this many seconds
constexpr U32 kStill = 600;      // step past a point where the current or its derivative is 0
constexpr U32 kSearchEnd = 144000;
// 0xA0000 / 65536 = 10, so this is 10.0 in 16.16.
constexpr fixed kTen = 0xA0000;

// The cast holds only for a series that sits at the start of a CURRENT_SERIES record, because
// CurrentValue goes on to read the hydraulic flag through the result.
const CURRENT_SERIES* AsCurrent(const HARMONIC_SERIES* s) { return reinterpret_cast<const CURRENT_SERIES*>(s); }

// round(f x d) in 64 bits: card time differences beyond 32,767 s cannot wrap.
S32 SafeRound(fixed f, S64 d) {
  // Halves go away from zero on both sides: f = 0x8000 (0.5) with d = 3 gives 2, and with d = -3
  // gives -2.
  const S64 p = static_cast<S64>(f) * d;
  return static_cast<S32>(p >= 0 ? (p + 0x8000) >> 16 : -((0x8000 - p) >> 16));
}

// An ordinary station is the harmonic sum plus its mean level. A hydraulic one takes the signed
// root of the sum and returns 10 x (10 x root + mean level): a sum of 4.0 with a mean level of 0
// gives 2.0, then 20.0, then 200.0.
fixed CurrentValue(const CURRENT_SERIES* c, const CONSTITUENT_TERM* terms, U32 t) {
  const fixed s = sum_variable_components(&c->series, terms, t);
  if (!c->hydraulic) return fixed_add(s, int_to_fixed(c->series.mean_level));
  // fixed_square_root returns 0 for negative input, so the sign is taken off before the root and
  // put back after it.
  const fixed r = s >= 0 ? fixed_square_root(s) : fixed_minus(fixed_square_root(fixed_minus(s)));
  return fixed_multiply_int(fixed_add(fixed_multiply(r, kTen), int_to_fixed(c->series.mean_level)), 10);
}

// Zero counts as positive here, so next_primary_current tests for an exact zero before it compares
// signs.
bool SameSign(fixed a, fixed b) { return fixed_same_sign(a, b) != 0; }

}  // namespace

// Has the shape search_zero expects of a setup function; the ratios argument is ignored because
// the current itself needs unscaled amplitudes.
void setup_primary_current(const HARMONIC_SERIES* series, const fixed*, CONSTITUENT_TERM* terms, U32 t) {
  compute_local_tide_data(series, terms, t);
}

fixed evaluate_primary_current(const HARMONIC_SERIES* series, const fixed*, const CONSTITUENT_TERM* terms, U32 t) {
  return CurrentValue(AsCurrent(series), terms, t);
}

S32 compute_primary_current(const CURRENT_SERIES* series, U32 t) {
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_local_tide_data(&series->series, terms, t);
  return round_fixed_to_int(CurrentValue(series, terms, t));
}

// Terms are rebuilt only when t is more than kRefresh past the last build. With a step of 600 s
// they serve i = 0 to 3 and are rebuilt at i = 4 (2400 s), so a value can differ slightly from
// compute_primary_current at the same time.
void compute_primary_current_array(const CURRENT_SERIES* series, U32 start, U32 step, U32 n, S32* out) {
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_local_tide_data(&series->series, terms, start);
  U32 last = start;
  for (U32 i = 0; i < n; i++) {
    const U32 t = start + i * step;
    if (t - last > kRefresh) {
      compute_local_tide_data(&series->series, terms, t);
      last = t;
    }
    out[i] = round_fixed_to_int(CurrentValue(series, terms, t));
  }
}

// Walks forward in steps of TC_CURRENT_STEP and watches two signs: a change in the current v
// brackets a slack, a change in the derivative D brackets a maximum, and search_zero refines the
// bracket. The caller's ratios buffer is overwritten and needs one entry per component. NOCURR
// reports that no event was found within the reach.
void next_primary_current(TIDE_EVENT* out, const CURRENT_SERIES* c, U32 t, fixed* ratios) {
  const HARMONIC_SERIES* s = &c->series;
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS], dterms[TC_MAX_COMPONENTS];
  // The ratios must be filled first, since setup_derivative scales the amplitudes by them. For a
  // hydraulic station D belongs to the signed square, which turns at the same times as its root.
  compute_component_ratios(s, search_min_period(s), ratios);
  compute_local_tide_data(s, terms, t);
  setup_derivative(s, ratios, dterms, t);
  U32 last = t;
  // From here on t + TC_CURRENT_REACH fits in 32 bits, so reach cannot wrap.
  if (t >= 0xFFFFFFFFu - TC_CURRENT_REACH + 1) {
    *out = {NOCURR, t};
    return;
  }
  const U32 reach = t + TC_CURRENT_REACH;
  const U32 end = t + kSearchEnd;   // below 2^32 + 36000: may wrap only past the reach, checked first
  fixed v = CurrentValue(c, terms, t);
  fixed D = compute_primary_derivative(s, dterms, t);
  // A start exactly on a slack or a maximum has no usable sign, so the walk first moves off it in
  // steps of kStill. This also keeps a search begun at an event from returning that same event.
  while (v == 0 || D == 0) {
    t += kStill;
    if (t >= reach) break;
    if (t - last > kRefresh) {
      compute_local_tide_data(s, terms, t);
      setup_derivative(s, ratios, dterms, t);
      last = t;
    }
    v = CurrentValue(c, terms, t);
    D = compute_primary_derivative(s, dterms, t);
  }
  U32 p = t;
  fixed vp = v, Dp = D;
  for (;;) {
    // A time past the end of the range stops the walk rather than wrapping to 1970.
    if (p > 0xFFFFFFFFu - TC_CURRENT_STEP) {
      *out = {NOCURR, p};
      return;
    }
    t = p + TC_CURRENT_STEP;
    compute_local_tide_data(s, terms, t);
    setup_derivative(s, ratios, dterms, t);
    // search_zero gets this as the time its terms were built for, and rebuilds them only for
    // probes more than 1800 s away from it.
    last = t;
    v = CurrentValue(c, terms, t);
    // The kind comes from the sign before the zero: a current that was positive is turning to ebb.
    if (v == 0) {
      *out = {vp > 0 ? SLACK_BEFORE_EBB : SLACK_BEFORE_FLOOD, t};
      return;
    }
    // The slack is tested before the maximum, so when both fall within one step the slack is the
    // event returned.
    if (!SameSign(v, vp)) {
      if (t >= reach) {
        *out = {NOCURR, t};
        return;
      }
      *out = {vp > 0 ? SLACK_BEFORE_EBB : SLACK_BEFORE_FLOOD,
              search_zero(s, ratios, terms, last, p, t, vp, v, setup_primary_current, evaluate_primary_current)};
      return;
    }
    D = compute_primary_derivative(s, dterms, t);
    if (D == 0) {
      *out = {Dp > 0 ? MAX_EBB : MAX_FLOOD, t};
      return;
    }
    // D is the sum of A x sin, which is minus the slope of the cosine sum. Dp > 0 therefore means
    // a falling current, and the turn ahead is a minimum, reported as MAX_EBB. The sign of the
    // current plays no part in this choice.
    if (!SameSign(D, Dp)) {
      if (t >= reach) {
        *out = {NOCURR, t};
        return;
      }
      *out = {Dp > 0 ? MAX_EBB : MAX_FLOOD,
              search_zero(s, ratios, dterms, last, p, t, Dp, D, setup_derivative, evaluate_tide_derivative)};
      return;
    }
    p = t;
    vp = v;
    Dp = D;
    // A stretch without any sign change runs on past the reach and stops here, so the walk is
    // bounded even for a constant series.
    if (t >= end) {
      *out = {NOCURR, t};
      return;
    }
  }
}

// Converts an event to a ring slot. Slack kinds pass through unchanged, so a slot is not
// necessarily a maximum. The adjusted time starts equal to the reference time.
void search_next_current_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  TIDE_EVENT e;
  next_primary_current(&e, AsCurrent(series), t, ratios);
  // Times are stored as the bits of a U32 in a signed field and turn negative from 2^31 on, so
  // readers cast back to U32 before comparing.
  out->time = out->adjusted = static_cast<S32>(e.time);
  out->kind = e.kind;
  out->value = compute_primary_current(AsCurrent(series), e.time);
  out->direction = 0;
}

// Searches backward through the tide code: a high of the harmonic curve is a maximum flood, a low
// a maximum ebb. Unlike the forward search it yields no slacks.
void search_previous_current_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  TIDE_EVENT e;
  previous_primary_tide(&e, series, t, ratios);
  out->time = out->adjusted = static_cast<S32>(e.time);
  out->kind = e.kind == HIGH_TIDE ? MAX_FLOOD : (e.kind == LOW_TIDE ? MAX_EBB : NOCURR);
  out->value = compute_primary_current(AsCurrent(series), e.time);
  out->direction = 0;
}

S32 is_null_current_extreme(const TIDE_EXTREME* slot) { return slot->kind == NOCURR ? 1 : 0; }

// Finds the slack that splits the span between the previous and current slots, for ReferenceTime
// to use. If the next event after the previous slot is not a slack, the midpoint of the two slots
// stands in, for reference and adjusted times alike.
void search_current_slack(EXTREMES_RING* ring, const HARMONIC_SERIES* series, fixed* ratios) {
  const SECONDARY_CURRENT* rec = static_cast<const SECONDARY_CURRENT*>(ring->secondary);
  const TIDE_EXTREME& p = ring->slot[ring->previous % 12];
  const TIDE_EXTREME& c = ring->slot[ring->current % 12];
  TIDE_EVENT e;
  // The 300 s move the start off the previous event so that the search looks for the one after it.
  next_primary_current(&e, AsCurrent(series), static_cast<U32>(p.time) + 300u, ratios);
  if (e.kind == SLACK_BEFORE_FLOOD || e.kind == SLACK_BEFORE_EBB) {
    const S32 d = e.kind == SLACK_BEFORE_FLOOD ? rec->slack_flood_time : rec->slack_ebb_time;
    ring->slack_time = static_cast<S32>(e.time);
    // Unsigned addition lets a negative difference move the time back: -600 lands 600 s earlier.
    ring->slack_adjusted = static_cast<S32>(e.time + static_cast<U32>(d));
  } else {
    // The sum is formed in 64 bits: 3,000,000,000 + 3,000,007,200 exceeds 32 bits, while half of
    // it, 3,000,003,600, fits.
    ring->slack_time = static_cast<S32>((static_cast<U64>(static_cast<U32>(c.time)) + static_cast<U32>(p.time)) >> 1);
    ring->slack_adjusted =
        static_cast<S32>((static_cast<U64>(static_cast<U32>(c.adjusted)) + static_cast<U32>(p.adjusted)) >> 1);
  }
}

// Sets a slot's adjusted time. An event as strong as the ring's extreme gets the full flood or ebb
// difference; a weaker one slides toward the mean of the two slack differences. With a maximum of
// 200, a flood of 100, slack differences of 600 and 1200 and a flood difference of 1500, the
// offset is 900 + 0.5 x 600 = 1200 s.
S32 compute_secondary_current_time(EXTREMES_RING* ring, U32 index) {
  const SECONDARY_CURRENT* rec = static_cast<const SECONDARY_CURRENT*>(ring->secondary);
  TIDE_EXTREME& x = ring->slot[index % 12];
  S64 v, bound, difference;
  if (x.kind == MAX_FLOOD) {
    v = x.value;
    bound = ring->maximum;
    difference = rec->flood_time;
  } else {
    // Every kind but MAX_FLOOD comes here, slacks included. Negating makes a stronger ebb the
    // larger v, so one comparison serves both directions.
    v = -static_cast<S64>(x.value);
    bound = -static_cast<S64>(ring->minimum);
    difference = rec->ebb_time;
  }
  S64 offset = difference;
  if (v < bound) {
    const S64 start = (static_cast<S64>(rec->slack_flood_time) + rec->slack_ebb_time) / 2;
    offset = start;
    // Here 0 <= v < bound, so the divisor is positive and the ratio stays within the 0 to 1 that
    // fixed_long_ratio can represent. A negative v keeps the slack mean alone.
    if (v >= 0) offset += SafeRound(fixed_long_ratio(static_cast<U32>(v), static_cast<U32>(bound)), difference - start);
  }
  x.adjusted = static_cast<S32>(static_cast<U32>(x.time) + static_cast<U32>(offset));
  return x.adjusted;
}

namespace {

void CurrentRing(EXTREMES_RING* ring, const SECONDARY_CURRENT* record) {
  *ring = EXTREMES_RING{};
  ring->step = TC_CURRENT_STEP;
  // The callbacks below read the record through this pointer, so it must be set before the ring is
  // loaded and the record must outlive the ring.
  ring->secondary = record;
  ring->next_event = search_next_current_extreme;
  ring->previous_event = search_previous_current_extreme;
  ring->is_none = is_null_current_extreme;
  ring->secondary_time = compute_secondary_current_time;
  ring->post_load = search_current_slack;
}

// Reads the time at x off the line through (a1, t1) and (a2, t2), extending it when x lies
// outside. For (1600, 1000), (6400, 4600) and x = 4000 the result is 1000 + 2400 x 3600 / 4800 =
// 2800.
U32 Interpolate(U32 t1, U32 a1, U32 t2, U32 a2, U32 x) {
  if (a2 == a1) return t1 - 1;
  // Each difference can reach 32 bits plus a sign, so their product can exceed 64 signed bits.
  const __int128 num = static_cast<__int128>(static_cast<S64>(x) - a1) * (static_cast<S64>(t2) - t1);
  return static_cast<U32>(static_cast<U64>(static_cast<__int128>(t1) + num / (static_cast<S64>(a2) - a1)));
}

// The reference time of a secondary time x: through the slack between the previous and the
// current event.
U32 ReferenceTime(const EXTREMES_RING* ring, U32 x) {
  const TIDE_EXTREME& c = ring->slot[ring->current % 12];
  const TIDE_EXTREME& p = ring->slot[ring->previous % 12];
  const U32 st = static_cast<U32>(ring->slack_time), sa = static_cast<U32>(ring->slack_adjusted);
  if (x < sa) return Interpolate(static_cast<U32>(p.time), static_cast<U32>(p.adjusted), st, sa, x);
  return Interpolate(st, sa, static_cast<U32>(c.time), static_cast<U32>(c.adjusted), x);
}

// The fraction g blends the ebb figures (g = 0) into the flood figures (g = 1). With u = 200, g =
// 0.5, ratios 0.5 and 1.0 and offsets 0 and 10, the result is 0.75 x 200 + 5 = 155.
S32 Correction(const EXTREMES_RING* ring, const SECONDARY_CURRENT* s, S32 u) {
  const fixed g = tc_level_fraction(ring, u);
  const S32 offset = s->ebb_offset + SafeRound(g, static_cast<S64>(s->flood_offset) - s->ebb_offset);
  const fixed ratio = fixed_add(s->ebb_ratio, fixed_multiply(g, fixed_subtract(s->flood_ratio, s->ebb_ratio)));
  return round_fixed_to_int(fixed_multiply_int(ratio, u)) + offset;
}

const HARMONIC_SERIES* Reference(const SECONDARY_CURRENT* record) {
  return &static_cast<const CURRENT_SERIES*>(record->reference)->series;
}

// The root finder's operations for a secondary station: the record stands in the series' place
// and the ring in the ratios'.
void setup_secondary_current(const HARMONIC_SERIES* record, const fixed*, CONSTITUENT_TERM* terms, U32 t) {
  compute_local_tide_data(Reference(reinterpret_cast<const SECONDARY_CURRENT*>(record)), terms, t);
}

// Maps the secondary time x to a reference time, predicts there and corrects the result. The terms
// belong to the reference series, and the ring must already span x. The value is a whole number,
// so search_zero stops at any probe that rounds to 0.
fixed evaluate_secondary_current(const HARMONIC_SERIES* record, const fixed* ring, const CONSTITUENT_TERM* terms,
                                 U32 x) {
  const SECONDARY_CURRENT* rec = reinterpret_cast<const SECONDARY_CURRENT*>(record);
  const EXTREMES_RING* r = reinterpret_cast<const EXTREMES_RING*>(ring);
  const U32 tau = ReferenceTime(r, x);
  const S32 u = round_fixed_to_int(evaluate_primary_current(Reference(rec), nullptr, terms, tau));
  return int_to_fixed(Correction(r, rec, u));
}

}  // namespace

void compute_secondary_current_array(const SECONDARY_CURRENT* record, U32 start, U32 step, U32 n, S32* out,
                                     fixed* ratios) {
  const HARMONIC_SERIES* ref = Reference(record);
  EXTREMES_RING ring;
  CurrentRing(&ring, record);
  load_extremes_array(&ring, ref, start, ratios);
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  U32 last = ReferenceTime(&ring, start);
  compute_local_tide_data(ref, terms, last);
  for (U32 i = 0; i < n; i++) {
    const U32 x = start + i * step;
    if (x > static_cast<U32>(ring.slot[ring.current % 12].adjusted) && !newest_extreme_none(&ring))
      advance_extremes(&ring, ref, x, ratios);
    // ReferenceTime and Correction both read the ring, so it has to be brought to x before either
    // is called.
    update_extremes(&ring, x);
    const U32 tau = ReferenceTime(&ring, x);
    // The difference is taken as signed because the reference time may lie before the last refresh
    // as well as after it.
    const S64 moved = static_cast<S64>(static_cast<S32>(tau - last));
    if (moved > static_cast<S64>(kRefresh) || moved < -static_cast<S64>(kRefresh)) {
      compute_local_tide_data(ref, terms, tau);
      last = tau;
    }
    out[i] = Correction(&ring, record, round_fixed_to_int(evaluate_primary_current(ref, nullptr, terms, tau)));
  }
}

// Lists n events from the ring's adjusted times and inserts a slack wherever the corrected current
// changes sign between two of them. The ratios buffer stays scratch space for the reference
// searches, while the ring itself is what search_zero receives as its ratios.
void next_secondary_currents(const SECONDARY_CURRENT* record, U32 x, SECONDARY_CURRENT_EVENT* out, U32 n,
                             fixed* ratios) {
  // The tests against n come after each write, so n = 0 must leave before the loop.
  if (n == 0) return;
  const HARMONIC_SERIES* ref = Reference(record);
  const HARMONIC_SERIES* asSeries = reinterpret_cast<const HARMONIC_SERIES*>(record);
  EXTREMES_RING ring;
  CurrentRing(&ring, record);
  load_extremes_array(&ring, ref, x, ratios);
  const fixed* asRatios = reinterpret_cast<const fixed*>(&ring);
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_local_tide_data(ref, terms, ReferenceTime(&ring, x));
  S32 vprev = round_fixed_to_int(evaluate_secondary_current(asSeries, asRatios, terms, x));
  U32 tprev = x;
  U32 i = 0;
  for (;;) {
    const TIDE_EXTREME& c = ring.slot[ring.current % 12];
    update_extremes(&ring, static_cast<U32>(c.adjusted));
    SECONDARY_CURRENT_EVENT e{NOCURR, c.adjusted, 0};
    if (c.kind == MAX_FLOOD || c.kind == MAX_EBB) e = {c.kind, c.adjusted, Correction(&ring, record, c.value)};
    // Zero counts as flood. A step from -120 to 80 writes two entries, SLACK_BEFORE_FLOOD and then
    // the maximum.
    if ((e.current >= 0) != (vprev >= 0)) {
      // A secondary slack lies between the last event and this one.
      setup_secondary_current(asSeries, asRatios, terms, tprev);
      // The terms were just built for tprev, which is why it is passed both as their time and as
      // the start of the bracket.
      const U32 zero = search_zero(asSeries, asRatios, terms, tprev, tprev, static_cast<U32>(e.time),
                                   int_to_fixed(vprev), int_to_fixed(e.current), setup_secondary_current,
                                   evaluate_secondary_current);
      // The kind follows the turn of the current (ebb to flood is a slack before flood): the
      // event after it may be a reference slack (NOCURR), which tells no direction.
      out[i++] = {vprev < 0 ? SLACK_BEFORE_FLOOD : SLACK_BEFORE_EBB, static_cast<S32>(zero), 0};
      if (i == n) return;
    }
    out[i++] = e;
    if (i == n) return;
    // Moving a step past the event makes the ring go on to a later one.
    const U32 target = static_cast<U32>(e.time) + TC_CURRENT_STEP;
    advance_extremes(&ring, ref, target, ratios);
    update_extremes(&ring, target);
    vprev = e.current;
    tprev = static_cast<U32>(e.time);
  }
}
