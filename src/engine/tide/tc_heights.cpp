// Heights and high and low waters of harmonic stations: the height series of a reference
// station, the next and previous high or low water, the ring of twelve events around a time,
// and secondary stations derived from their reference through time differences, height offsets
// and ratios interpolated by the level of the tide.
#include <algorithm>

#include "engine/tide/tc.h"

namespace {

// Sums constituent terms into heights, and steps along the sign of their derivative to bracket
// high and low waters, which search_zero then pins down. For a secondary station, a ring of twelve
// reference events holds the level bounds and the pairs of reference and adjusted times. A
// secondary time is mapped back to reference time between two neighbouring events, the reference
// height is summed there, and its level within the bounds picks the correction.
// load_extremes_array must fill a ring before it is walked, and update_extremes must set the
// bounds before a level fraction is taken.
constexpr U32 kRefresh = 1800;   // terms are reused for this many seconds
constexpr U32 kStill = 600;      // step past a point where the derivative is 0
// The advances of one ring walk: the loops of the secondary predictions end here even when
// a card's time differences would keep them walking. A walk that ends here stalls the ring
// (EXTREMES_RING::stalled), so a series of many points pays the limit once, not at every point.
constexpr int kMaxAdvance = 64;

S32 SafeRound(fixed f, S64 d) {
  // round(f x d) for a level fraction 0 .. 1.0 in 64 bits: time differences of more than
  // 32,767 s stay exact instead of wrapping.
  const S64 p = static_cast<S64>(f) * d;
  // Halves round away from zero on both sides: with f = 0x8000, d = 3 gives 2 and d = -3 gives -2.
  // The negative branch shifts a positive number, so the shift does not round towards minus
  // infinity.
  return static_cast<S32>(p >= 0 ? (p + 0x8000) >> 16 : -((0x8000 - p) >> 16));
}

// Adjusted times are stored signed but compared as unsigned seconds, so times past 2^31 still sort
// after earlier ones.
U32 Adj(const EXTREMES_RING* r, U32 i) { return static_cast<U32>(r->slot[i % 12].adjusted); }

}  // namespace

S32 compute_primary_tide(const HARMONIC_SERIES* series, U32 t) {
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_local_tide_data(series, terms, t);
  return round_fixed_to_int(sum_components(series, terms, t));
}

void compute_primary_tide_array(const HARMONIC_SERIES* series, U32 start, U32 step, U32 n, S32* out) {
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_local_tide_data(series, terms, start);
  U32 last = start;
  for (U32 i = 0; i < n; i++) {
    const U32 t = start + i * step;
    // With a step of 600 s the terms of the start serve offsets 0 to 1800, and offset 2400 is the
    // first to recompute them.
    if (t - last > kRefresh) {
      compute_local_tide_data(series, terms, t);
      last = t;
    }
    out[i] = round_fixed_to_int(sum_components(series, terms, t));
  }
}

// Finds the first change of the derivative's sign after t. The ratios array belongs to the caller
// and is overwritten here. On failure the event is NOTIDE and its time is where the search
// stopped.
void next_primary_tide(TIDE_EVENT* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_component_ratios(series, search_min_period(series), ratios);
  setup_derivative(series, ratios, terms, t);
  U32 last = t;
  // Keeps t + TC_SEARCH_SPAN from wrapping past the 32-bit range, which would put the limit before
  // the start.
  if (t >= 0xFFFFFFFFu - TC_SEARCH_SPAN + 1) {
    *out = {NOTIDE, t};
    return;
  }
  const U32 limit = t + TC_SEARCH_SPAN;
  fixed D = compute_primary_derivative(series, terms, t);
  // A start exactly on a turning point has no sign to compare, so the search first moves off it;
  // that event itself is not reported.
  while (D == 0) {
    t += kStill;
    if (t >= limit) {
      *out = {NOTIDE, t};
      return;
    }
    if (t - last > kRefresh) {
      setup_derivative(series, ratios, terms, t);
      last = t;
    }
    D = compute_primary_derivative(series, terms, t);
  }
  U32 p = t;
  fixed Dp = D;
  for (;;) {
    t = p + TC_TIDE_STEP;
    setup_derivative(series, ratios, terms, t);
    last = t;
    D = compute_primary_derivative(series, terms, t);
    // The derivative here counts as positive while the water falls, so a positive value before the
    // zero means low water.
    const S32 kind = Dp > 0 ? LOW_TIDE : HIGH_TIDE;
    if (D == 0) {
      *out = {kind, t};
      return;
    }
    if (!fixed_same_sign(D, Dp)) {
      if (t >= limit) {
        *out = {NOTIDE, t};
        return;
      }
      *out = {kind, search_zero(series, ratios, terms, last, p, t, Dp, D, setup_derivative, evaluate_tide_derivative)};
      // The bracket goes in as p before t with the derivative values in the same order; last tells
      // at which time the terms were set up.
      return;
    }
    p = t;
    if (t >= limit) {
      *out = {NOTIDE, t};
      return;
    }
    Dp = D;
  }
}

void previous_primary_tide(TIDE_EVENT* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  compute_component_ratios(series, search_min_period(series), ratios);
  setup_derivative(series, ratios, terms, t);
  U32 last = t;
  // Below the span, t - TC_SEARCH_SPAN would wrap to a huge limit, so the search gives up at once.
  if (t <= TC_SEARCH_SPAN - 1) {
    *out = {NOTIDE, t};
    return;
  }
  const U32 limit = t - TC_SEARCH_SPAN;
  fixed D = compute_primary_derivative(series, terms, t);
  while (D == 0) {
    t -= kStill;
    if (t <= limit) {
      *out = {NOTIDE, t};
      return;
    }
    if (last - t > kRefresh) {
      setup_derivative(series, ratios, terms, t);
      last = t;
    }
    D = compute_primary_derivative(series, terms, t);
  }
  if (t <= limit) {
    *out = {NOTIDE, t};
    return;
  }
  U32 n = t;
  fixed Dn = D;
  for (;;) {
    t = n - TC_TIDE_STEP;
    setup_derivative(series, ratios, terms, t);
    last = t;
    D = compute_primary_derivative(series, terms, t);
    // Dn belongs to the later side of the event, so the test is the reverse of the forward search:
    // a negative value after the zero means low water.
    const S32 kind = Dn <= 0 ? LOW_TIDE : HIGH_TIDE;
    if (D == 0) {
      *out = {kind, t};
      return;
    }
    if (!fixed_same_sign(D, Dn)) {
      if (t <= limit) {
        *out = {NOTIDE, t};
        return;
      }
      *out = {kind, search_zero(series, ratios, terms, last, t, n, D, Dn, setup_derivative, evaluate_tide_derivative)};
      return;
    }
    n = t;
    if (t <= limit) {
      *out = {NOTIDE, t};
      return;
    }
    Dn = D;
  }
}

void search_next_tide_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  TIDE_EVENT e;
  next_primary_tide(&e, series, t, ratios);
  // Both times start equal; a secondary station's time differences change only adjusted, while
  // time stays the reference time from which further searches start.
  out->time = out->adjusted = static_cast<S32>(e.time);
  out->kind = e.kind;
  out->value = compute_primary_tide(series, e.time);
  out->direction = 0;
}

void search_previous_tide_extreme(TIDE_EXTREME* out, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  TIDE_EVENT e;
  previous_primary_tide(&e, series, t, ratios);
  out->time = out->adjusted = static_cast<S32>(e.time);
  out->kind = e.kind;
  out->value = compute_primary_tide(series, e.time);
  out->direction = 0;
}

S32 is_null_tide_extreme(const TIDE_EXTREME* slot) { return slot->kind == NOTIDE ? 1 : 0; }

void skip_slack_search(EXTREMES_RING*, const HARMONIC_SERIES*, fixed*) {}

// Maps a height to 0 .. 1.0 in two linear pieces that meet at height 0, which is 0.5. With bounds
// -400 and 1200, a height of -100 gives 0.5 - 100/800 = 0.375 and 300 gives 0.5 + 300/2400 =
// 0.625. The two early returns also ensure a positive divisor in the piece that follows.
fixed tc_level_fraction(const EXTREMES_RING* ring, S32 v) {
  const S32 m = ring->minimum, M = ring->maximum;
  if (v >= M) return FIXED_ONE;
  if (v <= m) return 0;
  if (v < 0)
    return fixed_subtract(0x8000, fixed_long_ratio(static_cast<U32>(-static_cast<S64>(v)),
                                                   static_cast<U32>(std::min<S64>(-2 * static_cast<S64>(m), 0x7FFFFFFF))));
  return fixed_add(0x8000, fixed_long_ratio(static_cast<U32>(v), static_cast<U32>(std::min<S64>(2 * static_cast<S64>(M), 0x7FFFFFFF))));
}

S32 compute_secondary_tide_time(EXTREMES_RING* ring, U32 index) {
  const SECONDARY_TIDE* s = static_cast<const SECONDARY_TIDE*>(ring->secondary);
  TIDE_EXTREME& x = ring->slot[index % 12];
  const fixed g = tc_level_fraction(ring, x.value);
  // The low water difference applies at fraction 0, the high water difference at 1.0, and a blend
  // between: 600 s and 1800 s at 0.375 give 600 + 450 = 1050 s. The sum is unsigned so that late
  // times wrap instead of overflowing a signed type.
  x.adjusted = static_cast<S32>(static_cast<U32>(x.time) + static_cast<U32>(s->lw_time) +
                                static_cast<U32>(SafeRound(g, static_cast<S64>(s->hw_time) - s->lw_time)));
  return x.adjusted;
}

void update_extremes(EXTREMES_RING* ring, U32 t) {
  const U32 c = ring->current % 12, p = ring->previous % 12;
  // Five slots follow the current one, so current + 5 is the newest event and current + 6, modulo
  // 12, the oldest: current 6 gives w = 11 and o = 0. The ten slots between them enter the bounds
  // in full.
  const U32 o = (c + 6) % 12, w = (c + 5) % 12;
  S32 lo = ring->slot[(o + 1) % 12].value, hi = lo;
  for (U32 k = 2; k <= 10; k++) {
    lo = std::min(lo, ring->slot[(o + k) % 12].value);
    hi = std::max(hi, ring->slot[(o + k) % 12].value);
  }
  fixed f = 0x8000;
  const U32 ac = Adj(ring, c), ap = Adj(ring, p);
  if (ac != ap) {
    // Between the previous and the current event; times outside take the nearer end.
    const S64 num = static_cast<S64>(ac) - static_cast<S64>(t), den = static_cast<S64>(ac) - static_cast<S64>(ap);
    if (den > 0) f = num <= 0 ? 0 : (num >= den ? FIXED_ONE : fixed_long_ratio(static_cast<U32>(num), static_cast<U32>(den)));
    else f = 0x8000;
  }
  const S32 vo = ring->slot[o].value, vw = ring->slot[w].value;
  if (vo > hi) hi = vo + SafeRound(f, static_cast<S64>(hi) - vo);
  if (vo < lo) lo = vo + SafeRound(f, static_cast<S64>(lo) - vo);
  if (vw > hi) hi = hi + SafeRound(f, static_cast<S64>(vw) - hi);
  if (vw < lo) lo = lo + SafeRound(f, static_cast<S64>(vw) - lo);
  ring->minimum = lo;
  ring->maximum = hi;
}

// Step 9 of loading: move on while the target is after the current slot's adjusted time.
void advance_extremes(EXTREMES_RING* ring, const HARMONIC_SERIES* series, U32 target, fixed* ratios) {
  if (ring->stalled) return;
  for (int i = 0; target > Adj(ring, ring->current); i++) {
    if (i == kMaxAdvance) {
      ring->stalled = 1;
      return;
    }
    // The oldest slot is reused for the event after the newest. With current 6, slot 0 receives
    // the event after slot 11, then 7 becomes current and slot 0 is the newest.
    const U32 o = (ring->current + 6) % 12, w = (o + 11) % 12;
    // Without a newest event there is nothing to search on from, so the ring stays put and current
    // may remain before the target.
    if (ring->is_none(&ring->slot[w])) return;
    // Starting one step past the newest event keeps the search from finding the same one again.
    ring->next_event(&ring->slot[o], series, static_cast<U32>(ring->slot[w].time) + static_cast<U32>(ring->step), ratios);
    ring->previous = ring->current;
    ring->current = (ring->current + 1) % 12;
    // Must follow the search that filled slot o. It uses the bounds of the last update_extremes,
    // which this loop does not renew.
    ring->secondary_time(ring, o);
    ring->post_load(ring, series, ratios);
  }
}

S32 newest_extreme_none(const EXTREMES_RING* ring) { return ring->is_none(&ring->slot[(ring->current + 5) % 12]); }

void load_extremes_array(EXTREMES_RING* ring, const HARMONIC_SERIES* series, U32 t, fixed* ratios) {
  ring->current = 6;
  ring->previous = 5;
  const U32 step = static_cast<U32>(ring->step);
  // Slots 5 down to 0 are filled backwards from t, then 6 to 11 forwards from slot 5, which leaves
  // all twelve in time order.
  ring->previous_event(&ring->slot[5], series, t, ratios);
  for (int k = 4; k >= 0; k--) ring->previous_event(&ring->slot[k], series, static_cast<U32>(ring->slot[k + 1].time) - step, ratios);
  ring->next_event(&ring->slot[6], series, static_cast<U32>(ring->slot[5].time) + step, ratios);
  for (int k = 7; k < 12; k++) ring->next_event(&ring->slot[k], series, static_cast<U32>(ring->slot[k - 1].time) + step, ratios);
  // The time differences depend on the level bounds, and the bounds on adjusted times, so the
  // first pass uses the plain reference times.
  for (auto& s : ring->slot) s.adjusted = s.time;
  while (t > Adj(ring, ring->current) && ring->current < 11) {
    ring->current++;
    ring->previous = ring->current - 1;
  }
  // Sets the bounds that secondary_time reads on the next line.
  update_extremes(ring, t);
  for (U32 k = 0; k < 12; k++) ring->secondary_time(ring, k);
  // Positive time differences can move the previous event past t, so the pair steps back; stopping
  // at 1 keeps previous at slot 0 or above. Negative differences are handled by advance_extremes
  // below.
  while (ring->current > 1 && t < Adj(ring, ring->current - 1)) {
    ring->current--;
    ring->previous = ring->current - 1;
  }
  ring->post_load(ring, series, ratios);
  advance_extremes(ring, series, t, ratios);
  update_extremes(ring, t);
}

namespace {

// Plugs the tide functions into the ring's hooks. The ring keeps only a pointer to the record,
// which must outlive it.
void TideRing(EXTREMES_RING* ring, const SECONDARY_TIDE* record) {
  *ring = EXTREMES_RING{};
  ring->step = TC_TIDE_STEP;
  ring->secondary = record;
  ring->next_event = search_next_tide_extreme;
  ring->previous_event = search_previous_tide_extreme;
  ring->is_none = is_null_tide_extreme;
  ring->secondary_time = compute_secondary_tide_time;
  ring->post_load = skip_slack_search;
}

// The reference time of a secondary time x, between the previous and the current event.
U32 ReferenceTime(const EXTREMES_RING* ring, U32 x) {
  const TIDE_EXTREME& c = ring->slot[ring->current % 12];
  const TIDE_EXTREME& p = ring->slot[ring->previous % 12];
  // Example: events at reference times 10000 and 32000 with adjusted times 10600 and 33800 give
  // den = 23200. For x = 22200 the result is 10000 + 11600 x 22000 / 23200 = 21000.
  const S64 den = static_cast<S64>(static_cast<U32>(c.adjusted)) - static_cast<U32>(p.adjusted);
  // Two events adjusted to the same time leave no interval to interpolate over.
  if (den == 0) return static_cast<U32>(p.time) - 1;
  // In 128 bits: times near both ends of the range (a ring at its limits) cannot overflow.
  const __int128 num = static_cast<__int128>(static_cast<S64>(x) - static_cast<U32>(p.adjusted)) *
                       (static_cast<S64>(static_cast<U32>(c.time)) - static_cast<U32>(p.time));
  return static_cast<U32>(static_cast<U64>(static_cast<__int128>(static_cast<U32>(p.time)) + num / den));
}

// Takes a reference height u and returns ratio x u + offset, both blended by the level of u. At
// fraction 0.625, offsets 10 and 50 give 35 and ratios 0.8 and 1.2 give 1.05, so u = 300 becomes
// 315 + 35 = 350.
S32 LevelCorrection(const EXTREMES_RING* ring, const SECONDARY_TIDE* s, S32 u) {
  const fixed g = tc_level_fraction(ring, u);
  const S32 offset = s->lw_offset + SafeRound(g, static_cast<S64>(s->hw_offset) - s->lw_offset);
  const fixed ratio = fixed_add(s->lw_ratio, fixed_multiply(g, fixed_subtract(s->hw_ratio, s->lw_ratio)));
  return round_fixed_to_int(fixed_multiply_int(ratio, u)) + offset;
}

}  // namespace

void compute_secondary_tide_array(const SECONDARY_TIDE* record, U32 start, U32 step, U32 n, S32* out, fixed* ratios) {
  const HARMONIC_SERIES* ref = record->reference;
  EXTREMES_RING ring;
  TideRing(&ring, record);
  load_extremes_array(&ring, ref, start, ratios);
  CONSTITUENT_TERM terms[TC_MAX_COMPONENTS];
  // The terms are set up for reference time, not for the secondary station's own time.
  U32 last = ReferenceTime(&ring, start);
  compute_local_tide_data(ref, terms, last);
  for (U32 i = 0; i < n; i++) {
    const U32 x = start + i * step;
    if (x > Adj(&ring, ring.current) && !newest_extreme_none(&ring)) advance_extremes(&ring, ref, x, ratios);
    // When the ring could not reach x, the bounds of the last update stay in force.
    if (!(x > Adj(&ring, ring.current))) update_extremes(&ring, x);
    const U32 tau = ReferenceTime(&ring, x);
    // The signed difference lets the terms be renewed when tau moves backwards as well as
    // forwards.
    const S64 moved = static_cast<S64>(static_cast<S32>(tau - last));
    if (moved > static_cast<S64>(kRefresh) || moved < -static_cast<S64>(kRefresh)) {
      compute_local_tide_data(ref, terms, tau);
      last = tau;
    }
    out[i] = LevelCorrection(&ring, record, round_fixed_to_int(sum_components(ref, terms, tau)));
  }
}

void next_secondary_tides(const SECONDARY_TIDE* record, U32 t, SECONDARY_EVENT* out, U32 n, fixed* ratios) {
  const HARMONIC_SERIES* ref = record->reference;
  EXTREMES_RING ring;
  TideRing(&ring, record);
  load_extremes_array(&ring, ref, t, ratios);
  for (U32 i = 0; i < n; i++) {
    const TIDE_EXTREME& c = ring.slot[ring.current % 12];
    // Bounds are taken at the event's own adjusted time before its height is corrected; the
    // advance below also uses them to adjust new slots.
    update_extremes(&ring, static_cast<U32>(c.adjusted));
    // A slot without an event is passed on with kind NOTIDE, so callers must check the kind.
    out[i] = {c.kind, c.adjusted, LevelCorrection(&ring, record, c.value)};
    // Lies past the event just written, so the walk leaves the current slot.
    const U32 target = static_cast<U32>(c.adjusted) + TC_TIDE_STEP;
    advance_extremes(&ring, ref, target, ratios);
    update_extremes(&ring, target);
  }
}
