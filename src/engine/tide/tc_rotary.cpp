// Rotary currents of reference stations of the harmonic method: two harmonic series, the
// perpendicular components of the current vector; speed and direction from their vector sum,
// the moments of maximum and minimum speed (the zeros of the rotary derivative), and their
// classification as flood or ebb maxima and slacks by the flood half of the station's
// directions. Subordinate rotary stations are not predicted in this build.
#include "engine/tide/tc.h"

namespace {

constexpr U32 kRefresh = 1800;
constexpr U32 kStill = 600;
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
  fixed angle = 0, length = 0;
  cartesian_to_polar(a, b, &angle, &length);
  const S32 speed = round_fixed_to_int(length);
  out->speed = speed < 0 ? 0u : static_cast<U32>(speed);
  if (out->speed == 0) {
    out->direction = 0;
    return;
  }
  S32 d = pair->reference + round_fixed_to_int(fixed_multiply_int(angle, 21600));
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
    if (t - last > kRefresh) {
      compute_local_tide_data(A(pair), ta, t);
      compute_local_tide_data(B(pair), tb, t);
      last = t;
    }
    Polar(pair, ta, tb, t, &out[i]);
  }
}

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
  return fixed_add(fixed_multiply(fixed_scale(da, 128), fixed_scale(sa, 128)),
                   fixed_multiply(fixed_scale(db, 128), fixed_scale(sb, 128)));
}

void next_local_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios) {
  *out = ROTARY_EVENT{8, t, 0, 0};
  const S32 fastest = min_period_index(search_min_period(A(pair)), search_min_period(B(pair)));
  compute_component_ratios(A(pair), fastest, ratios);
  compute_component_ratios(B(pair), fastest, ratios + A(pair)->count);
  CONSTITUENT_TERM terms[TC_ROTARY_TERMS];
  setup_rotary(pair, ratios, terms, t);
  U32 last = t;
  if (t >= 0xFFFFFFFFu - TC_CURRENT_REACH + 1) return;
  const U32 reach = t + TC_CURRENT_REACH;
  fixed R = compute_rotary_derivative(pair, ratios, terms, t);
  while (R == 0) {
    t += kStill;
    if (t >= reach) {
      out->time = t;
      return;
    }
    if (t - last > kRefresh) {
      setup_rotary(pair, ratios, terms, t);
      last = t;
    }
    R = compute_rotary_derivative(pair, ratios, terms, t);
  }
  U32 p = t;
  fixed Rp = R;
  for (;;) {
    t = p + TC_CURRENT_STEP;
    setup_rotary(pair, ratios, terms, t);
    last = t;
    R = compute_rotary_derivative(pair, ratios, terms, t);
    const S32 k = Rp <= 0 ? 0 : 2;
    if (R == 0) {
      *out = {k, t, 0, 0};
      return;
    }
    if (!fixed_same_sign(R, Rp)) {
      if (t >= reach) {
        out->time = t;
        return;
      }
      *out = {k,
              search_zero(reinterpret_cast<const HARMONIC_SERIES*>(pair), ratios, terms, last, p, t, Rp, R,
                          SetupRotary, EvaluateRotary),
              0, 0};
      return;
    }
    p = t;
    Rp = R;
    if (t >= reach) {
      out->time = t;
      return;
    }
  }
}

BOOL tc_bInFloodHalf(U32 direction, U16 flood, U16 ebb) {
  const S32 b = (static_cast<S32>(flood) + ebb) >> 1;
  const S32 lo = flood > ebb ? b : b - 10800;
  S32 rel = (static_cast<S32>(direction % 21600) - lo) % 21600;
  if (rel < 0) rel += 21600;
  return rel <= 10800 ? TRUE : FALSE;
}

S32 identify_rotary(S32 kind) {
  static const S32 kinds[4] = {FLOOD_CURRENT, EBB_CURRENT, EBB_CURRENT, FLOOD_CURRENT};
  return kind >= 0 && kind < 4 ? kinds[kind] : NOCURR;
}

S32 identify_rotary_event(const ROTARY_EVENT* c, const ROTARY_PAIR* pair, fixed* ratios) {
  if (c->kind == 0)
    return tc_bInFloodHalf(static_cast<U32>(c->direction), pair->flood_direction, pair->ebb_direction) ? MAX_FLOOD
                                                                                                      : MAX_EBB;
  // A minimum: the direction the current takes after it.
  ROTARY_EVENT f{};
  const U32 after = c->time > 0xFFFFFFFFu - TC_CURRENT_STEP ? 0xFFFFFFFFu : c->time + TC_CURRENT_STEP;
  next_local_primary_rotary(&f, pair, after, ratios);
  current_data v{};
  compute_primary_rotary(&v, pair, f.time);
  return tc_bInFloodHalf(v.direction, pair->flood_direction, pair->ebb_direction) ? SLACK_BEFORE_FLOOD
                                                                                   : SLACK_BEFORE_EBB;
}

void next_primary_rotary(ROTARY_EVENT* out, const ROTARY_PAIR* pair, U32 t, fixed* ratios) {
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
      if (f.kind == 8 || f.time <= y || f.time - c.time > kMerge) break;
      y = f.time;
      if (f.kind != c.kind) continue;
      current_data s{};
      compute_primary_rotary(&s, pair, f.time);
      const S32 speed = static_cast<S32>(s.speed);
      if ((c.kind == 0 && speed > c.speed) || (c.kind == 2 && speed < c.speed))
        c = {c.kind, f.time, static_cast<S32>(s.direction), speed};
    }
    if (c.time > t) {
      *out = {identify_rotary_event(&c, pair, ratios), c.time, c.direction, c.speed};
      return;
    }
    x = c.time;
  }
  *out = {NOCURR, t, 0, 0};
}
