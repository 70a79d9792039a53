// Admiralty tidal heights of standard ports: the four main constituents (M2, S2, K1, O1) widened
// by fixed equilibrium ratios to 20 constituents, and shallow-water terms that grow with the
// square and cube of the semidiurnal amplitude; heights in millimetres inside, `fixed` per step.
// The next high or low water by a bracketing search of at most 40 hours.
#include "engine/tide/tc.h"

namespace {

struct Derived {
  S32 source;   // 0 M2, 1 S2, 2 K1, 3 O1
  UINT16 index;
  fixed offset;
  fixed ratio;
};

const Derived kM2[7] = {{0, 0, 0, 0x10000},      {0, 16, 60075, 1661}, {0, 17, 60075, 2003}, {0, 12, 62805, 12548},
                        {0, 13, 62805, 2383},    {0, 32, 2731, 484},   {0, 15, 2731, 1853}};
const Derived kS2[3] = {{1, 1, 0, 0x10000}, {1, 18, 0, 3841}, {1, 14, 0, 17836}};
const Derived kSimple[10] = {{2, 2, 0, 0x10000}, {2, 40, 0, 1271}, {2, 11, 0, 21688}, {2, 42, 0, 933},
                             {2, 22, 0, 3664},   {3, 3, 0, 0x10000}, {3, 28, 0, 1661}, {3, 38, 0, 2003},
                             {3, 10, 0, 12548},  {3, 33, 0, 2384}};

constexpr U32 kRefresh = 1800;
constexpr U32 kLimit = 144000;

// The three groups of one prediction and their terms.
struct Groups {
  tide_component c[20];
  HARMONIC_SERIES g[3];
  CONSTITUENT_TERM terms[20];
  S32 meridian;
};

void Build(const BA_TIDE_PARAM* b, Groups* out) {
  int n = 0;
  const auto add = [&](const Derived* rows, int count) {
    for (int i = 0; i < count; i++) {
      const Derived& r = rows[i];
      const S32 amp = round_fixed_to_int(fixed_multiply_int(r.ratio, b->amplitude[r.source]));
      out->c[n++] = {fixed_add(r.offset, b->phase[r.source]), static_cast<UINT16>(amp < 0 ? 0 : amp), r.index};
    }
  };
  add(kM2, 7);
  add(kS2, 3);
  add(kSimple, 10);
  out->g[0] = {0, 7, out->c, 0, 0};
  out->g[1] = {0, 3, out->c + 7, 0, 0};
  out->g[2] = {static_cast<SINT16>(static_cast<U16>(b->mean_level) + static_cast<U16>(b->monthly_height)), 10,
               out->c + 10, 0, 0};
  out->meridian = b->meridian;
}

void Terms(Groups* g, U32 t) {
  S64 ut = static_cast<S64>(t) - g->meridian;
  if (ut < 0) ut = 0;
  if (ut > TC_GRID_END) ut = TC_GRID_END;
  GLOBAL_TIDE_DATA d;
  compute_global_tide_data(&d, static_cast<U32>(ut));
  set_tide_data(&g->g[0], &d, g->terms);
  set_tide_data(&g->g[1], &d, g->terms + 7);
  set_tide_data(&g->g[2], &d, g->terms + 10);
}

fixed Height(const BA_TIDE_PARAM* b, const Groups* g, U32 t) {
  fixed X = int_to_fixed(g->g[0].mean_level), Y = 0;
  for (int k = 0; k < 10; k++) {
    const fixed a = compute_angle(g->c[k].index, g->terms[k].phi, t);
    X = fixed_add(X, fixed_multiply(g->terms[k].A, fixed_positive_cos(a)));
    Y = fixed_add(Y, fixed_multiply(g->terms[k].A, fixed_positive_sin(a)));
  }
  fixed theta = 0, R = 0;
  cartesian_to_polar(X, fixed_minus(Y), &theta, &R);
  const fixed R1 = fixed_scale(R, 1000);
  const fixed Q = fixed_square(R1);
  const fixed e4 = fixed_multiply(fixed_multiply_int(Q, b->amplitude[4]),
                                  fixed_positive_cos(fixed_add(fixed_multiply_int(theta, 2), b->phase[4])));
  const fixed e6 = fixed_multiply(fixed_multiply_int(fixed_multiply(R1, Q), b->amplitude[5]),
                                  fixed_positive_cos(fixed_add(fixed_multiply_int(theta, 3), b->phase[5])));
  fixed h = fixed_add(X, sum_components(&g->g[2], g->terms + 10, t));
  h = fixed_add(h, e4);
  return fixed_add(h, e6);
}

}  // namespace

S32 ba_compute_primary_tide(const BA_TIDE_PARAM* block, U32 t) {
  Groups g;
  Build(block, &g);
  Terms(&g, t);
  return round_fixed_to_int(Height(block, &g, t));
}

void ba_compute_primary_tide_array(const BA_TIDE_PARAM* block, U32 start, U32 step, U32 n, S32* out) {
  Groups g;
  Build(block, &g);
  U32 last = start;
  Terms(&g, start);
  for (U32 i = 0; i < n; i++) {
    const U32 t = start + i * step;
    if (t - last > kRefresh) {
      Terms(&g, t);
      last = t;
    }
    out[i] = round_fixed_to_int(Height(block, &g, t));
  }
}

void ba_next_primary_tide(TIDE_EVENT* out, const BA_TIDE_PARAM* block, U32 t0) {
  Groups g;
  Build(block, &g);
  U32 last = t0;
  Terms(&g, t0);
  const auto h = [&](U32 t) {
    if (t - last > kRefresh || last - t > kRefresh) {
      Terms(&g, t);
      last = t;
    }
    return Height(block, &g, t);
  };
  if (t0 > 0xFFFFFFFFu - kLimit - 10800) {
    *out = {NOTIDE, t0};
    return;
  }
  const U32 limit = t0 + kLimit;
  const fixed h0 = h(t0);
  U32 t = t0;
  fixed ht = h0;
  while (ht == h0) {
    t += 600;
    if (t >= limit) {
      *out = {NOTIDE, t};
      return;
    }
    ht = h(t);
  }
  const bool high = ht > h0;
  U32 l = t0, m = t, r = 0;
  fixed hl = h0, hm = ht, hr = 0;
  for (;;) {
    r = m + 10800;
    hr = h(r);
    if (r >= limit) {
      *out = {NOTIDE, r};
      return;
    }
    if (hm == hr || (hl > hm) != (hm > hr)) break;
    l = m;
    hl = hm;
    m = r;
    hm = hr;
  }
  const auto atLeast = [&](fixed v, fixed a, fixed b) { return high ? (v >= a && v >= b) : (v <= a && v <= b); };
  while (r - l > 180) {
    const U32 ml = (l + m) >> 1;
    const fixed hml = h(ml);
    if (atLeast(hml, hl, hm)) {
      r = m;
      hr = hm;
      m = ml;
      hm = hml;
      continue;
    }
    const U32 mr = (m + r) >> 1;
    const fixed hmr = h(mr);
    if (atLeast(hmr, hm, hr)) {
      l = m;
      hl = hm;
      m = mr;
      hm = hmr;
      continue;
    }
    l = ml;
    hl = hml;
    r = mr;
    hr = hmr;
  }
  const fixed a = fixed_subtract(fixed_add(hl, hr), fixed_multiply_int(hm, 2));
  U32 at = m;
  if (a != 0)
    at = m + static_cast<U32>(round_fixed_to_int(
                 fixed_multiply_int(fixed_divide(fixed_subtract(hl, hr), a), static_cast<S32>((m - l) >> 1))));
  *out = {high ? HIGH_TIDE : LOW_TIDE, at};
}
