// Admiralty secondary ports: heights and high and low waters derived from the standard port's
// high and low waters with time differences (fixed, or varying with the time of day of the
// standard event), height differences between springs and neaps, and seasonal corrections.
// Times are seconds on the caller's clock, as for the standard port (tc_ba_tide).
//
// Sound behaviour where the method leaves a gap: when no standard event before the requested
// time is found from 12 hours before, the search starts again 24 hours before, and without one
// the previous event is NOTIDE and a height needing it is "no data"; equal standard heights of
// the previous and next event (a port whose height never changes) and coinciding interval ends
// give the code of a degenerate interpolation instead of a division by zero; a series never holds more than the
// hours x 20 / step values its caller sized it for.
#include <cmath>
#include <initializer_list>

#include "engine/tide/tc.h"

namespace {

bool Missing(FLOAT v) { return IsNaF(&v) != 0; }

constexpr S64 kDay = 86400;
constexpr S64 kHalfDay = 43200;

// The standard port's seasonal correction of month m (1-12): the monthly height table's entry
// when it holds months, else its single value; missing reads 0.
double StandardSeasonal(const BA_TIDE_DATA* st, S32 m) {
  const FLOAT v = (st->flags & (1u << 13)) != 0 ? st->monthly[m - 1] : st->monthly[0];
  return Missing(v) ? 0.0 : v;
}

S32 MonthOf(UT_DATE date) { return static_cast<S32>(date / 100 % 100); }

// The secondary height at `at` from the pair (standard P, N and their secondary copies).
ERRORCODE Height(const BA_TIDE_DATA* st, const BA_TIDE_PARAM* block, S64 at, const BA_EVENT& P, const BA_EVENT& N,
                 const BA_EVENT& P2, const BA_EVENT& N2, double* metres) {
  const bool pHigh = P.kind == HIGH_TIDE;
  const BA_EVENT& h0 = pHigh ? P : N;
  const BA_EVENT& l0 = pHigh ? N : P;
  const BA_EVENT& hs = pHigh ? P2 : N2;
  const BA_EVENT& ls = pHigh ? N2 : P2;
  if (hs.at == ls.at || N.height == P.height) return TC_ERR_KIND;
  const double w = std::fabs(static_cast<double>(h0.at - l0.at)) / std::fabs(static_cast<double>(hs.at - ls.at));
  const S64 standard = h0.at + static_cast<S64>(std::trunc(w * static_cast<double>(at - hs.at)));
  double h = 0;
  const ERRORCODE e = tc_BAHeightAt(st, block, standard, &h);
  if (e != TC_SUCCESS) return e;
  *metres = N2.height + std::fabs((h - N.height) / (N.height - P.height)) * (P2.height - N2.height);
  return TC_SUCCESS;
}

// The pair around `at` with its secondary copies (validated and converted).
ERRORCODE Pair(BA_TIDE_DATA* st, const BA_TIDE_PARAM* block, UT_DATE date, S64 midnight, S64 at, BA_EVENT* P,
               BA_EVENT* N, BA_EVENT* P2, BA_EVENT* N2) {
  ERRORCODE e = tc_GetBABigEvents(st, block, at, P, N);
  if (e != TC_SUCCESS) return e;
  *P2 = *P;
  *N2 = *N;
  for (BA_EVENT* x : {P2, N2}) {
    tc_SetBASecHeight(x, st);
    if (x->kind != NOTIDE && (e = tc_GetBABigSec(st, date, midnight, x)) != TC_SUCCESS) return e;
  }
  return TC_SUCCESS;
}

bool Usable(const BA_EVENT& P, const BA_EVENT& N, const BA_EVENT& P2, const BA_EVENT& N2) {
  return P.kind != NOTIDE && N.kind != NOTIDE && P2.kind != NOTIDE && N2.kind != NOTIDE;
}

}  // namespace

ERRORCODE tc_GetBABigEvents(const BA_TIDE_DATA* station, const BA_TIDE_PARAM* block, S64 at, BA_EVENT* previous,
                            BA_EVENT* next) {
  *previous = BA_EVENT{NOTIDE, at, 0.0};
  *next = BA_EVENT{NOTIDE, at, 0.0};
  for (const S64 back : {kHalfDay, kDay}) {
    bool found = false;
    S64 from = at - back;
    for (int guard = 0; guard < 32; guard++) {
      BA_EVENT e{};
      const ERRORCODE r = tc_BANextEvent(station, block, from, &e);
      if (r != TC_SUCCESS) return r;
      if (e.kind == NOTIDE || e.at >= at) {
        *next = e;
        break;
      }
      *previous = e;
      found = true;
      from = e.at + 3600;
    }
    if (found) return TC_SUCCESS;
  }
  // No earlier extreme: the previous event stands at the requested time with its height (a port
  // whose height never changes then has P and N of one height).
  return tc_BAHeightAt(station, block, at, &previous->height);
}

void tc_SetBASecHeight(BA_EVENT* event, BA_TIDE_DATA* station) {
  FLOAT* d = station->height_difference;   // dHWS, dHWN, dLWN, dLWS
  FLOAT* l = station->levels;              // MHWS, MHWN, MLWN, MLWS
  if (!Missing(d[0]) && Missing(d[1]) && !Missing(d[3]) && Missing(d[2])) {
    d[1] = d[3];
    d[2] = d[0];
    l[1] = l[3];
    l[2] = l[0];
  }
  if (event->kind == HIGH_TIDE && (Missing(d[0]) || Missing(d[1]))) event->kind = NOTIDE;
  if (event->kind == LOW_TIDE && (Missing(d[2]) || Missing(d[3]))) event->kind = NOTIDE;
}

ERRORCODE tc_GetBASecWaterTime(const BA_TIDE_DATA* station, S64 midnight, BA_EVENT* event) {
  const int k = event->kind == HIGH_TIDE ? 0 : 2;
  const FLOAT T1f = station->port_time[k], T2f = station->port_time[k + 1];
  const FLOAT d1 = station->time_difference[k], d2 = station->time_difference[k + 1];
  if (Missing(T1f) || Missing(T2f) || Missing(d1) || Missing(d2)) {
    event->kind = NOTIDE;
    return TC_SUCCESS;
  }
  const double T1 = T1f, T2 = T2f;
  S64 g = event->at - midnight;
  S64 days = 0;
  if (g < 0) {
    g += kDay;
    days = -kDay;
  } else if (g > kDay) {
    days = g / kDay * kDay;
    g %= kDay;
  }
  const double x = static_cast<double>(g);
  double Ta = 0, da = 0, Tb = 0, db = 0;
  if (T1 <= x && x < T2) {
    Ta = T1, da = d1, Tb = T2, db = d2;
  } else if (T2 <= x && x < T1 + kHalfDay) {
    Ta = T2, da = d2, Tb = T1 + kHalfDay, db = d1;
  } else if (T1 + kHalfDay <= x && x < T2 + kHalfDay) {
    Ta = T1 + kHalfDay, da = d1, Tb = T2 + kHalfDay, db = d2;
  } else if (x >= T2 + kHalfDay && x <= kDay) {
    Ta = T2 + kHalfDay, da = d2, Tb = T1 + kDay, db = d1;
  } else if (x < T1 && x >= 0) {
    Ta = T2 - kHalfDay, da = d2, Tb = T1, db = d1;
  } else {
    return TC_ERR_INTERVAL;
  }
  if (Tb == Ta) return TC_ERR_KIND;
  const double t = std::trunc(da + x + (x - Ta) * (db - da) / (Tb - Ta));
  if (!std::isfinite(t) || std::fabs(t) > 1e9) return TC_ERR_CONVERSION;
  event->at = midnight + static_cast<S64>(t) + days;
  return TC_SUCCESS;
}

ERRORCODE tc_GetBABigSec(const BA_TIDE_DATA* station, UT_DATE date, S64 midnight, BA_EVENT* event) {
  if (event->kind == NOTIDE) return TC_VALUE_MISSING;
  if (event->kind != HIGH_TIDE && event->kind != LOW_TIDE) return TC_ERR_KIND;
  const bool high = event->kind == HIGH_TIDE;
  // Time.
  if ((station->own_kind & 8) != 0) {
    const ERRORCODE e = tc_GetBASecWaterTime(station, midnight, event);
    if (e != TC_SUCCESS || event->kind == NOTIDE) return e;
  } else {
    const FLOAT d = station->time_difference[high ? 0 : 2];
    if (Missing(d)) {
      event->kind = NOTIDE;
      return TC_SUCCESS;
    }
    event->at += static_cast<S64>(std::trunc(d));
  }
  // Height.
  const FLOAT* l = station->levels;
  const FLOAT* hd = station->height_difference;
  const FLOAT S = high ? l[0] : l[2], N = high ? l[1] : l[3];
  const FLOAT dS = high ? hd[0] : hd[2], dN = high ? hd[1] : hd[3];
  if (Missing(S) || Missing(N) || Missing(dS) || Missing(dN)) {
    event->kind = NOTIDE;
    return TC_SUCCESS;
  }
  if (S == N) return TC_ERR_KIND;
  const double h = event->height;
  double v = h + dN + (h - N) * (dS - dN) / (S - N);
  // Seasonal corrections: the standard port's of the requested month off, the secondary port's of
  // the month of the event's own date on.
  const S32 m = MonthOf(date);
  if (m >= 1 && m <= 12) v -= StandardSeasonal(station, m);
  UT_DATE own = 0;
  UT_TIME ownTime = 0;
  if (tc_bSecondsToDateTime(event->at, &own, &ownTime) && MonthOf(own) >= 1 && MonthOf(own) <= 12) {
    const FLOAT c = station->further[MonthOf(own) - 1];
    if (!Missing(c)) v += c;
  }
  event->height = v;
  return TC_SUCCESS;
}

ERRORCODE tc_BASecondaryTide(BA_TIDE_DATA* station, UT_DATE date, UT_TIME time, TIDE* out) {
  S64 at = 0, midnight = 0;
  if (!tc_bDateTimeToSeconds(date, time, &at) || !tc_bDateTimeToSeconds(date, 0, &midnight)) return TC_ERR_CONVERSION;
  BA_TIDE_PARAM p{};
  ERRORCODE e = tc_GetTideParamByDate(station, date, time, &p);
  if (e != TC_SUCCESS) return e;
  BA_EVENT P{}, N{}, P2{}, N2{};
  if ((e = Pair(station, &p, date, midnight, at, &P, &N, &P2, &N2)) != TC_SUCCESS) return e;
  if (P.height == N.height) return TC_ERR_KIND;
  if (!Usable(P, N, P2, N2)) return TC_VALUE_MISSING;
  double h = 0;
  if ((e = Height(station, &p, at, P, N, P2, N2, &h)) != TC_SUCCESS) return e;
  out->Intensity = h;
  out->Type = h >= 0 ? UP_TIDE : DOWN_TIDE;
  out->Time = time;
  return TC_SUCCESS;
}

ERRORCODE tc_BASecondaryTides(BA_TIDE_DATA* station, UT_DATE date, UT_TIME time, SINT hours, U16 step, TIDE* out) {
  S64 start = 0, midnight = 0;
  if (!tc_bDateTimeToSeconds(date, time, &start) || !tc_bDateTimeToSeconds(date, 0, &midnight))
    return TC_ERR_CONVERSION;
  if (step == 0) return TC_ERR_STEP;
  const U32 n = hours > 0 ? static_cast<U32>(static_cast<S64>(hours) * 20 / step) : 0;
  if (n == 0) return TC_SUCCESS;
  const S64 secs = static_cast<S64>(step) * 180;
  BA_TIDE_PARAM p{};
  ERRORCODE e = tc_GetTideParamByDate(station, date, time, &p);
  if (e != TC_SUCCESS) return e;
  BA_EVENT P{}, N{}, P2{}, N2{};
  if ((e = Pair(station, &p, date, midnight, start, &P, &N, &P2, &N2)) != TC_SUCCESS) return e;
  if (P.height == N.height) return TC_ERR_KIND;
  for (U32 i = 0; i < n; i++) {
    const S64 m = start + static_cast<S64>(i) * secs;
    // The pair moves on once the output time reaches the later standard event, or while the two
    // secondary times coincide.
    for (int guard = 0; guard < 64 && N.kind != NOTIDE && (m >= N.at || P2.at == N2.at); guard++) {
      P = N;
      P2 = N2;
      BA_EVENT x{};
      S64 from = m + 7200;
      for (int again = 0; again < 16; again++) {
        if ((e = tc_BANextEvent(station, &p, from, &x)) != TC_SUCCESS) return e;
        if (x.kind == NOTIDE || x.at - P.at > 7199) break;
        from = x.at + 7200;
      }
      N = x;
      N2 = x;
      if (N2.kind != NOTIDE && (e = tc_GetBABigSec(station, date, midnight, &N2)) != TC_SUCCESS) return e;
    }
    if (!Usable(P, N, P2, N2)) return TC_VALUE_MISSING;
    double h = 0;
    if ((e = Height(station, &p, m, P, N, P2, N2, &h)) != TC_SUCCESS) return e;
    TIDE& v = out[i];
    v.Intensity = h;
    v.Type = h >= 0 ? UP_TIDE : DOWN_TIDE;
    v.Time = ut_secstotimeofs(
        static_cast<S32>(ut_timeofstosecs(static_cast<UT_TIMEOFS>(time)) + static_cast<S64>(i) * secs));
  }
  return TC_SUCCESS;
}

ERRORCODE tc_BASecondaryDailyTides(BA_TIDE_DATA* station, UT_DATE date, DAILY_TIDES* inout) {
  S64 midnight = 0;
  if (!tc_bDateTimeToSeconds(date, 0, &midnight)) return TC_ERR_CONVERSION;
  for (TIDE& s : inout->Tide) {
    if (s.Type == NOTIDE) continue;
    BA_EVENT ev{s.Type, midnight + ut_timeofstosecs(static_cast<UT_TIMEOFS>(s.Time)), s.Intensity};
    tc_SetBASecHeight(&ev, station);
    if (ev.kind != NOTIDE) {
      const ERRORCODE e = tc_GetBABigSec(station, date, midnight, &ev);
      if (e != TC_SUCCESS) return e;
    }
    const S64 at = ev.at - midnight;
    const bool inDay = at >= 0 && at <= 86399;
    s.Type = static_cast<UCHAR>(inDay ? ev.kind : NOTIDE);
    s.Intensity = ev.height;
    s.Time = inDay ? ut_secstotimeofs(static_cast<S32>(at)) : 0;
  }
  return TC_SUCCESS;
}
