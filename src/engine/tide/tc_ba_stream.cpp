// Admiralty tidal streams: thirteen hourly rows (direction, spring and neap rate) about high water
// at a reference standard port, weighted between springs and neaps by the moon's phases; the
// stream at an instant, a series and the day's slacks and maxima. Also the spring-neap cycle of
// the standard ports' mean level. Times are seconds on the caller's clock (universal time +
// LocalTimeOffset), as everywhere in the tide tables; the moon phases are read on that clock.
//
// Sound behaviour where the method is loose: directions are interpolated along the shorter arc
// and reduced to 0..360 (350 and 10 degrees halfway give 0; a half turn keeps the linear rule);
// an hour beyond the table (high waters more than 13 hours apart) reads its end row. A series
// places the tabulated hours in the slots holding their instants and fills the slots between
// linearly; a slot's time is its record's (the hour's instant, or the earlier record's plus whole
// slots), so every time lies within its slot, whatever the step.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/tide/tc.h"

namespace {

bool Missing(FLOAT v) { return IsNaF(&v) != 0; }

constexpr S64 kDay = 86400;

S32 Offset(const BPTABLE* table) { return static_cast<S32>(table->HarmonicInfoTable.LocalTimeOffset); }

// A moon phase next to `at` (caller's clock): its instant and kind.
ERRORCODE Phase(const BPTABLE* table, S64 at, bool next, S64* when, SINT* kind) {
  UT_DATE d = 0;
  UT_TIME t = 0;
  UT_DATETIME dt{};
  if (!tc_bSecondsToDateTime(at, &d, &t) || ut_mkdatetime(&dt, d, t) != UT_OK) return TC_ERR_CONVERSION;
  const ERRORCODE e = next ? tc_GetNextMoonPhase(Offset(table), &dt, kind) : tc_GetPrevMoonPhase(Offset(table), &dt, kind);
  if (e != TC_SUCCESS) return e;
  if (ut_getdate(dt, &d) != UT_OK || ut_gettime(dt, &t) != UT_OK || !tc_bDateTimeToSeconds(d, t, when))
    return TC_ERR_CONVERSION;
  return TC_SUCCESS;
}

// Rows: 0 hour, 1 direction, 2 spring rate, 3 second value, 4 neap rate.
double Rate(const BA_STREAM_DATA* s, int row, SINT kind, FLOAT P) {
  const double spring = s->group[row][2], neap = s->group[row][4];
  return kind == 1 || kind == 3 ? P * spring + (1 - P) * neap : P * neap + (1 - P) * spring;
}

// Directions in degrees between a and b at fraction f, along the shorter arc.
double Direction(double a, double b, double f) {
  double d = b - a;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  double v = a + f * d;
  v = std::fmod(v, 360.0);
  return v < 0 ? v + 360.0 : v;
}

// Seconds as HHMMSS; beyond the offsets' range 0, as the date helpers answer.
UT_TIMEOFS TimeOfs(S64 seconds) {
  return seconds >= -35999999 && seconds <= 35999999 ? ut_secstotimeofs(static_cast<S32>(seconds)) : 0;
}

int Row(S64 h) { return static_cast<int>(h < -6 ? 0 : h > 6 ? 12 : h + 6); }

S64 FloorDiv(S64 a, S64 b) {
  S64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

// The high waters of three days around `date`: the day's (1 to 3), the day before's last (the one
// before it when within 3599 s of the day's first) and the day after's first.
struct Waters {
  S64 day[3];
  int n = 0;
  S64 before = 0, after = 0;
  S64 midnight = 0;
};

ERRORCODE DayWaters(BA_TIDE_DATA* tide, UT_DATE date, S64* out, int* n) {
  SINT count = 0;
  const ERRORCODE e = tc_GetHWTides(tide, date, &count, out);
  *n = count;
  return e;
}

ERRORCODE LoadWaters(BA_TIDE_DATA* tide, UT_DATE date, Waters* w) {
  if (!tc_bDateTimeToSeconds(date, 0, &w->midnight)) return TC_ERR_CONVERSION;
  UT_DATE prev = 0, next = 0;
  UT_TIME t = 0;
  if (!tc_bSecondsToDateTime(w->midnight - kDay, &prev, &t) || !tc_bSecondsToDateTime(w->midnight + kDay, &next, &t))
    return TC_ERR_CONVERSION;
  ERRORCODE e = DayWaters(tide, date, w->day, &w->n);
  if (e != TC_SUCCESS) return e;
  S64 p[3], q[3];
  int np = 0, nq = 0;
  if ((e = DayWaters(tide, prev, p, &np)) != TC_SUCCESS) return e;
  if ((e = DayWaters(tide, next, q, &nq)) != TC_SUCCESS) return e;
  w->before = p[np - 1];
  if (w->day[0] - w->before <= 3599 && np > 1) w->before = p[np - 2];
  w->after = q[0];
  return TC_SUCCESS;
}

// The high water whose table holds instant t: the day before's last until six hours before the
// day's first, then each of the day's until six hours after it, then the day after's first.
S64 Governing(const Waters& w, S64 t) {
  if (t < w.day[0] - 21599) return w.before;
  S64 G = w.day[0];
  for (int i = 1; i < w.n; i++)
    if (t > w.day[i - 1] + 21600) G = w.day[i];
  return t > w.day[w.n - 1] + 21600 ? w.after : G;
}

// The stream at instant H from the waters: its hour offset x (for the phase) too.
void StreamAt(const BA_STREAM_DATA* s, const Waters& w, S64 H, SINT kind, FLOAT P, CURRENT* out, double* hours) {
  const S64 a = w.day[0], last = w.day[w.n - 1];
  S64 ref = 0, e1 = 0, e2 = 0;
  bool two = false;
  if (H < a - 18000) {
    two = true, e1 = w.before, e2 = a;
  } else if (H > last + 18000) {
    two = true, e1 = last, e2 = w.after;
  } else {
    ref = last;
    for (int i = 0; i < w.n; i++) {
      if (H <= w.day[i] + (i == 0 ? 17999 : 18000)) {
        ref = w.day[i];
        break;
      }
      if (i + 1 < w.n && H <= w.day[i + 1] - 18000) {
        two = true, e1 = w.day[i], e2 = w.day[i + 1];
        break;
      }
    }
  }
  double x = 0;
  S64 u = 0, u2 = 0;
  if (!two) {
    x = static_cast<double>(H - ref) / 3600.0;
    u = static_cast<S64>(std::floor(x));
    u2 = u + 1;
  } else {
    const double x1 = static_cast<double>(H - e1) / 3600.0;
    if (std::floor(x1) <= 6) {
      x = x1;
      u = static_cast<S64>(std::floor(x1));
      u2 = u + 1 > 6 ? static_cast<S64>(std::floor(1 + static_cast<double>(H - e2) / 3600.0)) : u + 1;
    } else {
      x = static_cast<double>(H - e2) / 3600.0;
      u = static_cast<S64>(std::floor(x));
      u2 = u + 1;
    }
  }
  const double f = x - std::floor(x);
  const int r1 = Row(u), r2 = Row(u2);
  out->Direction = Direction(s->group[r1][1], s->group[r2][1], f);
  out->Intensity = (1 - f) * Rate(s, r1, kind, P) + f * Rate(s, r2, kind, P);
  out->Type = UNDIRECT_CURRENT;
  *hours = x;
}

// The table check: 0x10010017 for a negative direction; *flat when every spring rate is the first.
ERRORCODE Check(const BA_STREAM_DATA* s, bool* flat) {
  *flat = true;
  for (int r = 0; r < 13; r++) {
    if (s->group[r][1] < 0 || Missing(s->group[r][2]) || Missing(s->group[r][4])) return TC_VALUE_MISSING;
    if (s->group[r][2] != s->group[0][2]) *flat = false;
  }
  return TC_SUCCESS;
}

// A work sample of the day: hour offset, instant, value and kind.
struct Sample {
  S64 h;
  S64 at;
  CURRENT c;
};

void Classify(Sample* r, Sample* q, const S32 hours[4]) {
  const S64 h = r->h;
  const S32 s1 = hours[0], m1 = hours[1], s2 = hours[2], m2 = hours[3];
  UCHAR k = UNDIRECT_CURRENT;
  if (h != 6 && h != -6) {
    k = h == s1 ? SLACK_BEFORE_FLOOD : h == m1 ? MAX_FLOOD : h == s2 ? SLACK_BEFORE_EBB : h == m2 ? MAX_EBB : UNDIRECT_CURRENT;
  } else {
    k = std::abs(s1) == 6   ? SLACK_BEFORE_FLOOD
        : std::abs(m1) == 6 ? MAX_FLOOD
        : std::abs(s2) == 6 ? SLACK_BEFORE_EBB
        : std::abs(m2) == 6 ? MAX_EBB
                            : UNDIRECT_CURRENT;
  }
  r->c.Type = k;
  if (q == nullptr || q->c.Type != k || k == UNDIRECT_CURRENT) return;
  const bool slack = k == SLACK_BEFORE_FLOOD || k == SLACK_BEFORE_EBB;
  const bool demoteQ = slack ? q->c.Intensity >= r->c.Intensity : q->c.Intensity <= r->c.Intensity;
  (demoteQ ? q : r)->c.Type = UNDIRECT_CURRENT;
}

}  // namespace

ERRORCODE ddays(S64 first, S64 second, S64* days) {
  const S64 d = first - second;
  *days = d <= 0 ? -FloorDiv(-d, kDay) : FloorDiv(d + kDay - 1, kDay);
  return TC_SUCCESS;
}

ERRORCODE tc_BA_Mean_Level(const BPTABLE* table, S64 at, const FLOAT table10[10], FLOAT* out) {
  S64 prev = 0, next = 0;
  SINT kind = 0;
  ERRORCODE e = Phase(table, at, false, &prev, &kind);
  if (e != TC_SUCCESS) return e;
  if (kind == 1 || kind == 3) {
    if ((e = Phase(table, prev - 60, false, &prev, &kind)) != TC_SUCCESS) return e;
  }
  if ((e = Phase(table, at, true, &next, &kind)) != TC_SUCCESS) return e;
  if (kind == 1 || kind == 3) {
    if ((e = Phase(table, next + 60, true, &next, &kind)) != TC_SUCCESS) return e;
  }
  const FLOAT age = table10[0];
  if (Missing(age)) return TC_VALUE_MISSING;
  const S64 whole = static_cast<S64>(std::trunc(age));
  S64 da = 0, db = 0;
  ddays(at, prev, &da);
  ddays(next, at, &db);
  const S64 a = da - whole, b = db + whole;
  const S64 k = std::min(b, a < 0 ? -a : a);
  const FLOAT v = k >= 0 && k <= 7 ? table10[k + 2] : table10[1];
  if (Missing(v)) return TC_VALUE_MISSING;
  *out = v;
  return TC_SUCCESS;
}

ERRORCODE tc_GetHWTides(BA_TIDE_DATA* tide, UT_DATE date, SINT* count, S64 out[3]) {
  *count = 0;
  DAILY_TIDES d{};
  const ERRORCODE e = tc_BADailyTides(tide, 1, date, &d);
  if (e != TC_SUCCESS) return e;
  S64 midnight = 0;
  if (!tc_bDateTimeToSeconds(date, 0, &midnight)) return TC_ERR_CONVERSION;
  for (const TIDE& t : d.Tide) {
    if (t.Type != HIGH_TIDE || *count >= 3) continue;
    out[(*count)++] = midnight + ut_timeofstosecs(static_cast<UT_TIMEOFS>(t.Time));
  }
  return *count == 0 ? TC_VALUE_MISSING : TC_SUCCESS;
}

ERRORCODE tc_CheckBACurrent(const BA_STREAM_DATA* stream) {
  bool flat = false;
  const ERRORCODE e = Check(stream, &flat);
  if (e != TC_SUCCESS) return e;
  return flat ? TC_FLAT_STREAM : TC_SUCCESS;
}

ERRORCODE tc_DaySpringNeapRatio(const BA_STREAM_DATA* stream, S64 at, SINT* kind, FLOAT* P) {
  S64 prev = 0, next = 0;
  ERRORCODE e = Phase(stream->table, at, false, &prev, kind);
  if (e != TC_SUCCESS) return e;
  if ((e = Phase(stream->table, at, true, &next, kind)) != TC_SUCCESS) return e;
  S64 p = 0, n = 0;
  ddays(at, prev, &p);
  ddays(next, at, &n);
  *P = n + p > 0 ? static_cast<FLOAT>(n) / static_cast<FLOAT>(n + p) : 0.5;
  return TC_SUCCESS;
}

void tc_BADayCurrent(const BA_STREAM_DATA* stream, S32 h, SINT kind, FLOAT P, CURRENT* out) {
  const int row = Row(h);
  out->Type = static_cast<UCHAR>(static_cast<S8>(h));
  out->Direction = stream->group[row][1];
  out->Intensity = Rate(stream, row, kind, P);
}

ERRORCODE tc_FindBACurrentOffsets(const BA_STREAM_DATA* stream, SINT kind, FLOAT P, S32 hours[4]) {
  double V[13];
  for (int r = 0; r < 13; r++) V[r] = Rate(stream, r, kind, P);
  // 1. The first slack.
  int lo = V[10] <= V[11] ? 10 : V[11] <= V[12] ? 11 : 12;
  int j = 0;
  for (int r = 0; r <= 4; r++) {
    if (V[r] <= V[lo]) {
      lo = r;
      if (r >= 1) j = r;
    }
  }
  if (j >= 1 && V[5] <= V[lo]) lo = j = 5;
  const int s1 = lo - 6;
  // 2. The first maximum.
  int hi = j;
  const int from = s1 < 1 ? j + 1 : 1, to = s1 < 1 ? std::min(j, 3) + 6 : s1 - 1;
  for (int r = from; r <= to && r <= 12; r++)
    if (V[r] > V[hi]) hi = r;
  if (hi == to)
    while (hi < 12 && V[hi + 1] >= V[hi]) hi++;
  const int m1 = hi - 6;
  // 3. The second slack; 4. the second maximum.
  const auto bound = [&](int row) { return std::min(row + 6, 12) - (s1 > 0 ? 6 - s1 : 0); };
  int lo2 = hi;
  for (int r = hi + 1; r <= bound(hi); r++)
    if (V[r] < V[lo2]) lo2 = r;
  int hi2 = lo2;
  for (int r = lo2 + 1; r <= bound(lo2); r++)
    if (V[r] > V[hi2]) hi2 = r;
  if (s1 >= -5 && s1 <= -1)
    for (int r = 0; r < s1 + 6; r++)
      if (V[r] > V[hi2]) hi2 = r;
  const int m2 = hi2 - 6;
  // 5. A second maximum before the high water: the second slack may lie before it.
  if (m2 < 0 && m2 > -6)
    for (int r = 0; r < m2 + 6; r++)
      if (V[r] < V[lo2]) lo2 = r;
  const int s2 = lo2 - 6;
  hours[0] = s1, hours[1] = m1, hours[2] = s2, hours[3] = m2;
  return m1 == s1 || m1 == s2 || s2 == m2 || m2 == s1 ? TC_SAME_HOURS : TC_SUCCESS;
}

ERRORCODE tc_BACurrent(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, UT_DATE date, UT_TIME time, CURRENT* out) {
  bool flat = false;
  ERRORCODE e = Check(stream, &flat);
  if (e != TC_SUCCESS) return e;
  S64 H = 0;
  if (!tc_bDateTimeToSeconds(date, time, &H)) return TC_ERR_CONVERSION;
  SINT kind = 0;
  FLOAT P = 0;
  if ((e = tc_DaySpringNeapRatio(stream, H, &kind, &P)) != TC_SUCCESS) return e;
  Waters w;
  if ((e = LoadWaters(tide, date, &w)) != TC_SUCCESS) return e;
  double x = 0;
  StreamAt(stream, w, H, kind, P, out, &x);
  out->Time = time;
  return flat ? TC_FLAT_STREAM : TC_SUCCESS;
}

ERRORCODE tc_BADailyCurrents(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, UT_DATE date, DAILY_CURRENTS* out) {
  for (CURRENT& c : out->Curr) c = CURRENT{NOCURR, 0, 0.0, 0.0};
  bool flat = false;
  ERRORCODE e = Check(stream, &flat);
  if (e != TC_SUCCESS) return e;
  if (flat) return TC_FLAT_STREAM;
  Waters w;
  if ((e = LoadWaters(tide, date, &w)) != TC_SUCCESS) return e;
  const S64 M = w.midnight;
  SINT kind = 0;
  FLOAT P = 0;
  if ((e = tc_DaySpringNeapRatio(stream, M, &kind, &P)) != TC_SUCCESS) return e;
  S32 hours[4];
  const ERRORCODE distinct = tc_FindBACurrentOffsets(stream, kind, P, hours);
  // Hourly samples of the day, each at its hour about the governing high water.
  Sample samples[27];
  int n = 0;
  S64 t = M;
  for (int guard = 0; guard < 120 && n < 27 && t < M + kDay; guard++) {
    const S64 G = Governing(w, t);
    S64 h = FloorDiv(t - G, 3600);
    t = G + 3600 * h;
    if (t < M || t >= M + kDay || h < -6 || h > 6) {
      t += 3600;
      continue;
    }
    for (; h <= 6 && n < 27 && t < M + kDay; h++, t += 3600) {
      Sample& s = samples[n];
      s.h = h;
      s.at = t;
      tc_BADayCurrent(stream, static_cast<S32>(h), kind, P, &s.c);
      s.c.Time = ut_secstotimeofs(static_cast<S32>(t - M));
      Classify(&s, n > 0 ? &samples[n - 1] : nullptr, hours);
      n++;
    }
  }
  int k = 0;
  for (int i = 0; i < n && k < 11; i++) {
    const UCHAR type = samples[i].c.Type;
    if (type == UNDIRECT_CURRENT) continue;
    if (distinct != TC_SUCCESS && type != MAX_FLOOD && type != SLACK_BEFORE_FLOOD) continue;
    if (k > 0 && out->Curr[k - 1].Type == type) continue;
    out->Curr[k++] = samples[i].c;
  }
  return TC_SUCCESS;
}

ERRORCODE tc_BACurrents(BA_TIDE_DATA* tide, BA_STREAM_DATA* stream, UT_DATE date, UT_TIME time, SINT hours,
                        U16 step, CURRENT* out) {
  bool flat = false;
  ERRORCODE e = Check(stream, &flat);
  if (e != TC_SUCCESS) return e;
  if (step == 0) return TC_ERR_STEP;
  S64 S = 0;
  if (!tc_bDateTimeToSeconds(date, time, &S)) return TC_ERR_CONVERSION;
  const S64 D = 180 * static_cast<S64>(step);
  const S64 count = hours > 0 ? static_cast<S64>(hours) * 3600 / D : 0;
  for (S64 i = 0; i < count; i++) out[i] = CURRENT{NOCURR, 0, 0.0, 0.0};
  if (count == 0) return TC_SUCCESS;
  SINT kind = 0;
  FLOAT P = 0;
  if ((e = tc_DaySpringNeapRatio(stream, S, &kind, &P)) != TC_SUCCESS) return e;
  S32 ev[4];
  const ERRORCODE distinct = tc_FindBACurrentOffsets(stream, kind, P, ev);
  Waters w;
  UT_DATE day = date;
  if ((e = LoadWaters(tide, day, &w)) != TC_SUCCESS) return e;
  const S64 M0 = w.midnight, end = S + static_cast<S64>(hours) * 3600;
  const auto stamp = [&](Sample* r) { r->c.Time = TimeOfs(r->at - M0); };
  // The leading record: the tabulated hour at or before the start.
  S64 G = Governing(w, S);
  S64 h = std::min<S64>(FloorDiv(S - G, 3600), 6);
  Sample B{h, G + 3600 * h, {}};
  tc_BADayCurrent(stream, static_cast<S32>(h), kind, P, &B.c);
  stamp(&B);
  Classify(&B, nullptr, ev);
  // The tabulated hours in their slots: each at the slot holding its instant.
  Sample prev{};
  S64 prevSlot = -1;
  S64 I = B.at + 3600;
  h++;
  for (S64 guard = 0; guard < 2 * static_cast<S64>(hours) + 64; guard++) {
    if (h > 6) {
      // Past the table of one high water: the next one's, on the instant's own day.
      UT_DATE d = 0;
      UT_TIME t = 0;
      if (!tc_bSecondsToDateTime(I, &d, &t)) return TC_ERR_CONVERSION;
      if (d != day) {
        day = d;
        if ((e = LoadWaters(tide, day, &w)) != TC_SUCCESS) return e;
        if ((e = tc_DaySpringNeapRatio(stream, w.midnight, &kind, &P)) != TC_SUCCESS) return e;
      }
      G = Governing(w, I);
      S64 h2 = FloorDiv(I - G, 3600);
      S64 I2 = G + 3600 * h2;
      if (h2 > 6) {
        // Still the same table (the next high water more than 13 hours on): its end row.
        I2 = I;
        h2 = 6;
      } else if (h2 < -6) {
        I2 += (-6 - h2) * 3600;
        h2 = -6;
      }
      // Tables overlapping (high waters less than 12 hours apart): on from the last hour.
      const S64 lastAt = prevSlot >= 0 ? prev.at : B.at;
      while (I2 <= lastAt && h2 < 6) {
        I2 += 3600;
        h2++;
      }
      if (prevSlot >= 0 && h2 > ev[0] && h2 < ev[1]) {
        prev.c.Type = SLACK_BEFORE_FLOOD;
        out[prevSlot].Type = SLACK_BEFORE_FLOOD;
      }
      I = I2;
      h = h2;
    }
    const S64 slot = FloorDiv(I - S, D);
    if (slot >= count || I >= end) break;
    if (slot >= 0) {
      Sample r{h, I, {}};
      tc_BADayCurrent(stream, static_cast<S32>(h), kind, P, &r.c);
      stamp(&r);
      Classify(&r, prevSlot >= 0 ? &prev : nullptr, ev);
      if (prevSlot >= 0 && prevSlot != slot) out[prevSlot].Type = prev.c.Type;
      out[slot] = r.c;
      prev = r;
      prevSlot = slot;
    }
    h++;
    I += 3600;
  }
  // The trailing record: the next hour.
  Sample A{std::max<S64>(h, -6), I, {}};
  tc_BADayCurrent(stream, static_cast<S32>(A.h), kind, P, &A.c);
  stamp(&A);
  Classify(&A, prevSlot >= 0 ? &prev : nullptr, ev);
  if (prevSlot >= 0) out[prevSlot].Type = prev.c.Type;
  // The phase: flood from a slack before flood, ebb from a slack before ebb.
  if (!flat && distinct == TC_SUCCESS) {
    const auto floodOrEbb = [](UCHAR k) -> UCHAR {
      return k == MAX_FLOOD || k == SLACK_BEFORE_FLOOD ? FLOOD_CURRENT : EBB_CURRENT;
    };
    UCHAR firstSlack = NOCURR;
    for (S64 i = 0; i < count && firstSlack == NOCURR; i++)
      if (out[i].Type == SLACK_BEFORE_FLOOD || out[i].Type == SLACK_BEFORE_EBB) firstSlack = out[i].Type;
    if (B.c.Type == UNDIRECT_CURRENT) {
      if (firstSlack != NOCURR) B.c.Type = firstSlack == SLACK_BEFORE_FLOOD ? EBB_CURRENT : FLOOD_CURRENT;
    } else {
      B.c.Type = floodOrEbb(B.c.Type);
    }
    UCHAR phase = B.c.Type;
    for (S64 i = 0; i < count; i++) {
      UCHAR& k = out[i].Type;
      if (k == NOCURR) continue;
      if (k == SLACK_BEFORE_FLOOD || k == SLACK_BEFORE_EBB) phase = floodOrEbb(k);
      k = phase;
    }
    A.c.Type = A.c.Type == UNDIRECT_CURRENT ? phase : floodOrEbb(A.c.Type);
  } else {
    for (S64 i = 0; i < count; i++)
      if (out[i].Type != NOCURR) out[i].Type = UNDIRECT_CURRENT;
    B.c.Type = A.c.Type = UNDIRECT_CURRENT;
  }
  // The empty slots, linear in slot distance between the records about them (the leading one,
  // the placed ones, the trailing one); the kind and the time run on from the earlier record.
  CURRENT earlier = B.c;
  S64 earlierSlot = FloorDiv(B.at - S, D);
  bool leading = true;
  S64 later = -1;
  for (S64 k = 0; k < count; k++) {
    if (out[k].Type != NOCURR) {
      earlier = out[k];
      earlierSlot = k;
      leading = false;
      continue;
    }
    if (later <= k) {
      later = k + 1;
      while (later < count && out[later].Type == NOCURR) later++;
    }
    const CURRENT& next = later < count ? out[later] : A.c;
    const S64 nextSlot = later < count ? later : FloorDiv(A.at - S, D);
    const double f = nextSlot > earlierSlot
                         ? std::min(1.0, static_cast<double>(k - earlierSlot) / static_cast<double>(nextSlot - earlierSlot))
                         : 0.0;
    CURRENT& c = out[k];
    c.Direction = Direction(earlier.Direction, next.Direction, f);
    c.Intensity = (1 - f) * earlier.Intensity + f * next.Intensity;
    c.Type = earlier.Type;
    c.Time = leading ? TimeOfs(S - M0 + k * D)
                     : TimeOfs(ut_timeofstosecs(static_cast<UT_TIMEOFS>(earlier.Time)) + (k - earlierSlot) * D);
  }
  return flat ? TC_FLAT_STREAM : distinct;
}

ERRORCODE tc_BACurrentByPortCode(BPTABLE* table, SINT item, UINT32 offset, U32 kind, SINT referenceType,
                                 UINT32 referenceOffset, SINT length, SINT ask, UT_DATE date, UT_TIME time,
                                 SINT hours, U32 step, CURRENT* out, DAILY_CURRENTS* daily) {
  if (referenceOffset == 0) return TC_VALUE_MISSING;   // a stream needs its reference port
  BA_TIDE_DATA tide;
  tc_InitBATideStruct(&tide, table);
  BA_STREAM_DATA stream{};
  stream.table = table;
  U32 k = kind;
  const ERRORCODE e = tc_BACurrentDataLoad(&tide, &stream, item, offset, referenceType, referenceOffset, length, &k);
  if (e != TC_SUCCESS) return e;
  if (ask == 0) return tc_BACurrent(&tide, &stream, date, time, out);
  if (ask == 1) return tc_BACurrents(&tide, &stream, date, time, hours, static_cast<U16>(step), out);
  return tc_BADailyCurrents(&tide, &stream, date, daily);
}
