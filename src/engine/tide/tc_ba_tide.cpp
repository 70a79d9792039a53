// Admiralty tidal heights of standard ports: the four main constituents (M2, S2, K1, O1) widened
// by fixed equilibrium ratios to 20 constituents, and shallow-water terms that grow with the
// square and cube of the semidiurnal amplitude; heights in millimetres inside, `fixed` per step.
// The next high or low water by a bracketing search of at most 40 hours.
//
// Times: dates and times are read on the caller's clock (universal time + the table's
// LocalTimeOffset) and predicted on the station's standard time, exactly as the harmonic tables
// do; reading the date on the station's zone and then shifting by LocalTimeOffset - zone as well
// would count the zone twice for a caller on another zone.
#include <cmath>

#include "engine/tide/tc.h"

namespace {

// One row derives a constituent from a main one: source picks the amplitude and phase in the
// parameter block, offset is added to that phase, and ratio is 16.16 fixed point. A row with
// offset 0 and ratio 0x10000 passes the main constituent through unchanged.
struct Derived {
  S32 source;   // 0 M2, 1 S2, 2 K1, 3 O1
  UINT16 index;
  fixed offset;
  fixed ratio;
};

// The row counts 7, 3 and 10 of these tables recur as literals in Build, Terms and Height, so
// adding a row means changing all of them.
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
  // Components and terms share one order: 0-6 from M2, 7-9 from S2, 10-19 from K1 and O1. The
  // series in g point into this array, so a Groups must stay where Build filled it; a copy would
  // still point at the old one.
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
      // With amplitude 1000 and ratio 12548 this is 12548000 / 65536, about 191.5, stored as 191.
      // A negative product becomes 0 because the component's amplitude is unsigned.
      const S32 amp = round_fixed_to_int(fixed_multiply_int(r.ratio, b->amplitude[r.source]));
      out->c[n++] = {fixed_add(r.offset, b->phase[r.source]), static_cast<UINT16>(amp < 0 ? 0 : amp), r.index};
    }
  };
  add(kM2, 7);
  add(kS2, 3);
  add(kSimple, 10);
  out->g[0] = {0, 7, out->c, 0, 0};
  out->g[1] = {0, 3, out->c + 7, 0, 0};
  // The wrap back to 16 bits lets a negative monthly height subtract: 2000 and -100 give 2000 +
  // 65436 = 67436, which is 1900. Only this group carries the level, so the semidiurnal vector in
  // Height starts from zero.
  out->g[2] = {static_cast<SINT16>(static_cast<U16>(b->mean_level) + static_cast<U16>(b->monthly_height)), 10,
               out->c + 10, 0, 0};
  out->meridian = b->meridian;
}

// Must run after Build and before Height. The subtraction is done in 64 bits because a time near 0
// at a station with a positive meridian goes negative, and would become a huge U32 without the
// clamp.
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

// Adds the ten semidiurnal terms as a vector. X is their height, while the length R and angle
// theta drive the shallow-water terms: e4 follows the square of R at twice the angle, e6 the cube
// at three times the angle, each with its own amplitude and phase from the block.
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
  // Only the K1 and O1 group is summed here, since X already holds the other two.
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
    // Terms are reused for up to 1800 s and then recomputed. With a step of 600 s, samples 0 to 3
    // share one set and sample 4, at 2400 s, gets a new one.
    if (t - last > kRefresh) {
      Terms(&g, t);
      last = t;
    }
    out[i] = round_fixed_to_int(Height(block, &g, t));
  }
}

// Finds the direction of the tide at t0, strides ahead until it reverses, narrows the bracket l <
// m < r and fits a parabola to it. When nothing is found the kind is NOTIDE and the time is where
// the search stopped.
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
  // Keeps t0 plus the 40 hours plus one further 3-hour stride below 2^32, because r is computed
  // before it is compared with the limit.
  if (t0 > 0xFFFFFFFFu - kLimit - 10800) {
    *out = {NOTIDE, t0};
    return;
  }
  const U32 limit = t0 + kLimit;
  const fixed h0 = h(t0);
  U32 t = t0;
  fixed ht = h0;
  // A start on a flat stretch gives no direction, so the probe moves on in 10-minute steps until
  // the height differs. A first change upwards means the next event is a high water.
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
    // Stops once the slope changes sign or goes flat, which leaves m at least as extreme as both
    // ends. Otherwise the bracket slides on by one stride.
    if (hm == hr || (hl > hm) != (hm > hr)) break;
    l = m;
    hl = hm;
    m = r;
    hm = hr;
  }
  const auto atLeast = [&](fixed v, fixed a, fixed b) { return high ? (v >= a && v >= b) : (v <= a && v <= b); };
  // Tries the midpoint of the left half, then of the right; one that is at least as extreme as its
  // neighbours becomes the new centre. If neither is, both ends move in around m. Two halves of
  // 10800 s shrink to under 180 s in seven passes.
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
  // The second difference of the three heights, taken as evenly spaced. Heights 10, 14, 12 give a
  // = -6 and (10 - 12) / -6 = 1/3; times half of an 84 s spacing, the peak lies 14 s after m.
  const fixed a = fixed_subtract(fixed_add(hl, hr), fixed_multiply_int(hm, 2));
  U32 at = m;
  // With a zero difference there is no vertex and m stands. A negative shift cast to U32 wraps in
  // the addition and so moves the time back.
  if (a != 0)
    at = m + static_cast<U32>(round_fixed_to_int(
                 fixed_multiply_int(fixed_divide(fixed_subtract(hl, hr), a), static_cast<S32>((m - l) >> 1))));
  *out = {high ? HIGH_TIDE : LOW_TIDE, at};
}

// ---- Standard ports on the caller's clock ----

namespace {
// The caller's buffer must hold the smaller of n and this many values, as every batch reuses it
// from the start.
constexpr U32 kBatch = 256;

// Prediction time of the caller's clock value L; false outside the 32-bit prediction range.
bool BlockInner(const BA_TIDE_PARAM* block, S64 L, S64 span, U32* t) {
  const S64 p = L - block->local_offset - TC_UNIX_2000;
  // The 80 hours kept free at the top exceed the margin ba_next_primary_tide needs, so an accepted
  // time can still be searched from.
  if (p < 0 || p + span > 0xFFFFFFFFLL - 2 * 144000) return false;
  *t = static_cast<U32>(p);
  return true;
}
}  // namespace

ERRORCODE TC_ba_compute_primary_tide_array(const BA_TIDE_PARAM* block, S64 L, U32 step, U32 n, TIDE* out,
                                           S32* buffer) {
  S32 previous = 0;
  for (U32 done = 0; done < n;) {
    const U32 m = n - done < kBatch ? n - done : kBatch;
    const S64 at = L + static_cast<S64>(done) * step;
    U32 t = 0;
    // Each batch is checked on its own, so on failure the earlier batches have already been
    // written to out.
    if (!BlockInner(block, at, static_cast<S64>(m) * step, &t)) return TC_ERR_CONVERSION;
    ba_compute_primary_tide_array(block, t, step, m, buffer);
    for (U32 i = 0; i < m; i++) {
      TIDE& v = out[done + i];
      v.Time = at + static_cast<S64>(i) * step;
      v.Intensity = buffer[i] * 0.001;
      v.Type = buffer[i] > previous ? RISING : FALLING;
      previous = buffer[i];
    }
    done += m;
  }
  // The first sample was compared with 0 rather than with an earlier height, so it takes the
  // second one's direction. With n = 1 its Type tells only whether the height is above zero.
  if (n > 1) out[0].Type = out[1].Type;
  return TC_SUCCESS;
}

ERRORCODE TC_ba_next_primary_tides(const BA_TIDE_PARAM* block, S64 L, TIDE* out, U32 n) {
  U32 t = 0;
  if (!BlockInner(block, L, 0, &t)) return TC_ERR_CONVERSION;
  for (U32 i = 0; i < n; i++) {
    TIDE_EVENT e{};
    ba_next_primary_tide(&e, block, t);
    out[i].Type = static_cast<UCHAR>(e.kind);
    out[i].Time = static_cast<S64>(e.time) + block->local_offset + TC_UNIX_2000;
    out[i].Intensity = ba_compute_primary_tide(block, e.time) * 0.001;
    // Close to the end of the range the remaining entries become NOTIDE with the last time and
    // height, so t never passes the range that was checked only once, before the loop.
    if (e.time > 0xFFFFFFFFu - 2 * 144000 - 10800) {
      for (U32 k = i + 1; k < n; k++) out[k] = TIDE{NOTIDE, out[i].Time, out[i].Intensity};
      break;
    }
    // Starting three hours after the event keeps the next search from finding the same one again.
    t = e.time + 10800;
  }
  return TC_SUCCESS;
}

namespace {

constexpr S64 kEpoch = TC_UNIX_2000;

// The shift from the caller's clock to prediction time (the station's standard time).
S64 Shift(const BA_TIDE_DATA* s) { return static_cast<S64>(s->table->HarmonicInfoTable.LocalTimeOffset) - s->meridian; }

bool Inner(const BA_TIDE_DATA* s, S64 caller, U32* t) {
  const S64 p = caller - kEpoch - Shift(s);
  if (p < 0 || p > 0xFFFFFFFFLL - 2 * 144000) return false;
  *t = static_cast<U32>(p);
  return true;
}

// A tie goes down: 90 s becomes 60 and 91 s becomes 120. The remainder is made non-negative first,
// so times before the epoch round the same way.
S64 RoundMinute(S64 t) {
  S64 r = t % 60;
  if (r < 0) r += 60;
  return r <= 30 ? t - r : t - r + 60;
}

}  // namespace

// A search that finds nothing still returns TC_SUCCESS, so callers must look at the kind.
ERRORCODE tc_BANextEvent(const BA_TIDE_DATA* station, const BA_TIDE_PARAM* block, S64 from, BA_EVENT* out) {
  U32 t = 0;
  if (!Inner(station, from, &t)) return TC_ERR_CONVERSION;
  TIDE_EVENT x{};
  ba_next_primary_tide(&x, block, t);
  *out = BA_EVENT{x.kind, static_cast<S64>(x.time) + kEpoch + Shift(station), ba_compute_primary_tide(block, x.time) * 0.001};
  return TC_SUCCESS;
}

ERRORCODE tc_BAHeightAt(const BA_TIDE_DATA* station, const BA_TIDE_PARAM* block, S64 at, double* metres) {
  U32 t = 0;
  if (!Inner(station, at, &t)) return TC_ERR_CONVERSION;
  *metres = ba_compute_primary_tide(block, t) * 0.001;
  return TC_SUCCESS;
}

ERRORCODE tc_BATide(BA_TIDE_DATA* station, SINT primary, UT_DATE date, UT_TIME time, TIDE* out) {
  if (primary == 0) return tc_BASecondaryTide(station, date, time, out);
  S64 s = 0;
  if (!tc_bDateTimeToSeconds(date, time, &s)) return TC_ERR_CONVERSION;
  BA_TIDE_PARAM p{};
  const ERRORCODE e = tc_GetTideParamByDate(station, date, time, &p);
  if (e != TC_SUCCESS) return e;
  S32 raw = 0;
  if (TC_ba_compute_primary_tide_array(&p, s, 0, 1, out, &raw) != TC_SUCCESS) return TC_ERR_CONVERSION;
  // Replaces the rising or falling mark with the sign of the height, and the next line puts the
  // caller's time of day in place of the absolute seconds.
  out->Type = out->Intensity >= 0 ? UP_TIDE : DOWN_TIDE;
  out->Time = time;
  return TC_SUCCESS;
}

ERRORCODE tc_BATides(BA_TIDE_DATA* station, SINT primary, UT_DATE date, UT_TIME time, SINT hours, U16 step,
                     TIDE* out) {
  if (primary == 0) return tc_BASecondaryTides(station, date, time, hours, step, out);
  S64 s = 0;
  if (!tc_bDateTimeToSeconds(date, time, &s)) return TC_ERR_CONVERSION;
  if (step == 0) return TC_ERR_STEP;
  BA_TIDE_PARAM p{};
  const ERRORCODE e = tc_GetTideParamByDate(station, date, time, &p);
  if (e != TC_SUCCESS) return e;
  // step counts units of 3 minutes, 20 to the hour: 24 hours at step 2 give 240 samples 360 s
  // apart. Zero or negative hours give no samples and success.
  const U32 n = hours > 0 ? static_cast<U32>(static_cast<S64>(hours) * 20 / step) : 0;
  const U32 secs = static_cast<U32>(step) * 180;
  // The scratch space belongs to the port table, so its earlier contents are overwritten; p is a
  // local block and is unaffected.
  S32* raw = reinterpret_cast<S32*>(station->table->HarmonicInfoTable.MHC.Buffer.Vect.Sint);
  if (TC_ba_compute_primary_tide_array(&p, s, secs, n, out, raw) != TC_SUCCESS) return TC_ERR_CONVERSION;
  for (U32 i = 0; i < n; i++) {
    TIDE& v = out[i];
    v.Type = v.Intensity >= 0 ? UP_TIDE : DOWN_TIDE;
    v.Time = ut_secstotimeofs(
        static_cast<S32>(ut_timeofstosecs(static_cast<UT_TIMEOFS>(time)) + static_cast<S64>(i) * secs));
  }
  return TC_SUCCESS;
}

ERRORCODE tc_BADailyTides(BA_TIDE_DATA* station, SINT primary, UT_DATE date, DAILY_TIDES* out) {
  for (TIDE& t : out->Tide) t.Type = NOTIDE;
  S64 M = 0;
  if (!tc_bDateTimeToSeconds(date, 0, &M)) return TC_ERR_CONVERSION;
  BA_TIDE_PARAM p{};
  ERRORCODE e = tc_GetTideParamByDate(station, date, 0, &p);
  if (e != TC_SUCCESS) return e;
  // A secondary port starts earlier by its largest time difference and ends as much earlier.
  S64 d = 0;
  if (primary == 0) {
    for (const FLOAT v : station->time_difference) {
      FLOAT x = v;
      // Keeps the difference of largest magnitude with its sign and skips missing values: -1200
      // and 900 give -1200.
      if (!IsNaF(&x) && std::fabs(x) > std::fabs(static_cast<double>(d))) d = static_cast<S64>(std::trunc(x));
    }
  }
  struct Ev {
    BA_EVENT e;
    S64 at;   // rounded to the minute
  };
  const auto search = [&](S64 from, Ev* ev) {
    const ERRORCODE r = tc_BANextEvent(station, &p, from, &ev->e);
    ev->at = RoundMinute(ev->e.at);
    return r;
  };
  Ev cand{};
  if ((e = search(M - 7200 - (d < 0 ? -d : d), &cand)) != TC_SUCCESS) return e;
  for (int slot = 0; slot < 5 && cand.e.kind != NOTIDE && cand.at < M + 86400 - d; slot++) {
    Ev best = cand;
    Ev latest = cand;
    bool next = false;
    // Merges double waters into one slot. A more extreme event of the same kind replaces best; a
    // lesser one within six hours is dropped. Highs of 4.10 at 06:00, 4.25 at 08:00 and 4.00 at
    // 10:00 leave only 4.25. The opposite kind, or a lesser one later on, opens the next slot.
    for (int guard = 0; guard < 16; guard++) {
      Ev f{};
      if ((e = search(latest.e.at + 3600, &f)) != TC_SUCCESS) return e;
      latest = f;
      if (f.e.kind == NOTIDE || f.at > M + 172800) break;
      if (f.e.kind == best.e.kind) {
        const bool more = best.e.kind == HIGH_TIDE ? f.e.height > best.e.height : f.e.height < best.e.height;
        if (more) {
          best = f;
          continue;
        }
        if (f.at - best.at <= 21599) continue;
      }
      cand = f;
      next = true;
      break;
    }
    // The standard event's time of day about the requested date (before it negative, after it
    // past 24 hours).
    TIDE& s = out->Tide[slot];
    const S64 ofs = best.at - M;
    s.Type = static_cast<UCHAR>(best.e.kind);
    s.Intensity = best.e.height;
    s.Time = ut_secstotimeofs(static_cast<S32>(ofs));
    // For a standard port an event outside the day still uses up its slot, so a NOTIDE entry can
    // precede valid ones and readers must test each slot. For a secondary port it is kept, as its
    // time differences may bring it into the day.
    if (primary != 0 && (ofs < 0 || ofs > 86399)) {
      s.Type = NOTIDE;
      s.Time = 0;
    }
    if (!next) break;
  }
  return primary != 0 ? TC_SUCCESS : tc_BASecondaryDailyTides(station, date, out);
}

ERRORCODE tc_BATideByPortCode(BPTABLE* table, SINT item, UINT32 offset, U32 kind, UINT32 referenceOffset,
                              SINT length, SINT ask, UT_DATE date, UT_TIME time, SINT hours, U32 step, TIDE* out,
                              DAILY_TIDES* daily) {
  BA_TIDE_DATA rec;
  tc_InitBATideStruct(&rec, table);
  U32 k = kind;
  const ERRORCODE e = tc_BATideDataLoad(&rec, item, offset, referenceOffset, length, &k);
  if (e != TC_SUCCESS) return e;
  // A zero reference offset marks a standard port. Then ask selects one height (0), a series (1)
  // or the day's events (other values); only the last writes to daily, the others to out.
  const SINT primary = referenceOffset == 0 ? 1 : 0;
  if (ask == 0) return tc_BATide(&rec, primary, date, time, out);
  if (ask == 1) return tc_BATides(&rec, primary, date, time, hours, static_cast<U16>(step), out);
  return tc_BADailyTides(&rec, primary, date, daily);
}
