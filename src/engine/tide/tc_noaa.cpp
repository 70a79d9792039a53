// The tide and current tables of harmonic stations: one height or current, a series over a
// number of hours at a step of 3-minute units, and the day's high and low waters or maxima and
// slacks. The tc_NOAA calls read dates and times on the caller's clock (universal time plus the
// table's LocalTimeOffset) and give UT_TIMEOFS times; the TC_ calls below them work on seconds
// since 1970 on that clock and convert to and from the prediction time of a series (seconds
// since 2000 on the station's standard-time clock: the caller's seconds - 946684800 - the
// series' time shift). Arrays go in chunks of at most 256 values through the table's work
// buffer, event lists in chunks of at most 50.
//
// Dates are converted in 64 bits here: the node-factor tables reach January 2051, past the
// engine calendar's 2038 limit.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "engine/tide/tc.h"

namespace {

// FillTides and the TC_ array calls ask for at most this many values at a time, so the raw, ratios
// and kinds buffers handed to them must hold at least 256 entries.
constexpr U32 kChunk = 256;
constexpr U32 kEventChunk = 50;
constexpr S64 kEpoch2000 = TC_UNIX_2000;
// Prediction times are unsigned 32-bit seconds since 2000; the searches need room after them.
constexpr S64 kLastPrediction = 4294823295LL;

// Day number counted from 1 January 1970. Years start on 1 March here, so a leap day falls at the
// end of its year. For 1 January 1970: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4
// * 146097 + 135080 - 719468 = 0.
S64 DaysFromCivil(S64 y, S64 m, S64 d) {
  y -= m <= 2;
  // Integer division truncates toward zero; the - 399 turns it into a floor for negative years, so
  // that yoe stays within 0 to 399.
  const S64 era = (y >= 0 ? y : y - 399) / 400;
  const S64 yoe = y - era * 400;
  // The month index runs from 0 for March to 11 for February, and (153 * index + 2) / 5 is the
  // number of days before that month. January has index 10: 1532 / 5 = 306.
  const S64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const S64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, on the same years starting in March. Day 0 gives z = 719468, era 4,
// doe 135080, yoe 369, doy 306 and mp 10, hence 1 January; the last line adds a year for January
// and February, which makes 1970.
void CivilFromDays(S64 z, S64* y, S64* m, S64* d) {
  z += 719468;
  const S64 era = (z >= 0 ? z : z - 146096) / 146097;
  const S64 doe = z - era * 146097;
  // The divisions take out the leap days before the one by 365, so that the last day of a leap
  // year does not spill into the next year; doe / 146096 is 1 only on the last day of the 400
  // years.
  const S64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const S64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const S64 mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Prediction time of caller's seconds s for a series of time shift `shift`; FALSE outside the
// predictor's range.
bool Prediction(S64 s, S32 shift, U32* t) {
  // Subtracting the shift moves the caller's clock to the station's standard time. With s =
  // 946684800 and a shift of -3600 the prediction time is 3600.
  const S64 p = s - kEpoch2000 - shift;
  // The upper limit lies 144000 seconds (40 hours) below the largest U32, so a search or a step
  // starting at an accepted time has that much room before the unsigned value wraps.
  if (p < 0 || p > kLastPrediction) return false;
  *t = static_cast<U32>(p);
  return true;
}
// Inverse of Prediction. The time is widened before the sum, because seconds since 2000 plus the
// 1970 offset need not fit in 32 bits.
S64 Back(U32 t, S32 shift) { return static_cast<S64>(t) + kEpoch2000 + shift; }

// The ratios and raw values live in the table, not in the station: calls for two stations of one
// table use the same storage, so one call must be finished with its values before the next begins.
fixed* Ratios(BPTABLE* table) { return table->HarmonicInfoTable.MHC.Buffer.Vect.Fixed; }
SINT* Raw(BPTABLE* table) { return table->HarmonicInfoTable.MHC.Buffer.Vect.Sint; }

// Only the pattern of all 0xFF bytes written by tc_MissingValue counts as missing. An ordinary
// comparison would not find it, since that pattern is a NaN and unequal to itself.
bool Missing(FLOAT v) { return IsNaF(&v) != 0; }

// A tc_NOAA call's date and time: the seconds on the caller's clock.
bool Seconds(UT_DATE date, UT_TIME time, S64* s) { return tc_bDateTimeToSeconds(date, time, s) != FALSE; }

// Series length: hours x 20 / step values (a step of 0 never reaches here).
U32 SeriesCount(SINT hours, U16 step) {
  // A span of zero or negative hours gives an empty series, which the array calls accept with
  // success and without writing a value.
  if (hours <= 0 || step == 0) return 0;
  // An hour has 20 units of 3 minutes. 24 hours at step 10 (30 minutes) give 480 / 10 = 48 values:
  // the start is included, the end is not. The division rounds down, so 1 hour at step 7 gives 2
  // values. The caller's array must have room for this count.
  return static_cast<U32>(static_cast<S64>(hours) * 20 / step);
}

// `Time` of value i of a series that starts at `time`: the time advanced i steps, as a
// UT_TIMEOFS (no date change: hours pass 24).
S64 SeriesTime(UT_TIME time, U32 i, U16 step) {
  // Worked in plain seconds so that minutes and hours carry correctly. From 23:00 at step 20 (one
  // hour), value 2 lies at 82800 + 7200 = 90000 seconds, which is 25 hours.
  const S64 secs = static_cast<S64>(ut_timeofstosecs(static_cast<UT_TIMEOFS>(time))) + static_cast<S64>(i) * step * 180;
  return ut_secstotimeofs(static_cast<S32>(secs));
}

// Round to the minute (30 s or less down).
S64 RoundMinute(S64 t) {
  // The remainder of a negative time is negative; adding 60 makes the rounding work the same way
  // before 1970. 90 seconds become 60, 91 become 120.
  S64 r = t % 60;
  if (r < 0) r += 60;
  return r <= 30 ? t - r : t - r + 60;
}

// The loader fills a field of the Secondary record only when its value is present, so that record
// may go to the secondary predictor only if all six values are there. Otherwise the daily table
// falls back on a simple correction and the other calls refuse.
bool TideSecondaryComplete(const NOAA_TIDE_DATA* s) {
  return !Missing(s->HWTimeDiff) && !Missing(s->LWTimeDiff) && !Missing(s->HWRatio) && !Missing(s->LWRatio) &&
         !Missing(s->HWHeightDiff) && !Missing(s->LWHeightDiff);
}

// The same condition for a subordinate current station: four time differences and two ratios. The
// directions are not part of the test.
bool CurrentSecondaryComplete(const NOAA_CURRENT_DATA* s) {
  return !Missing(s->FloodTime) && !Missing(s->EbbTime) && !Missing(s->SlackFloodTime) &&
         !Missing(s->SlackEbbTime) && !Missing(s->FloodRatio) && !Missing(s->EbbRatio);
}

void CurrentValue(CURRENT* out, S32 c, U16 flood, U16 ebb) {
  // The predictor works in whole thousandths with ebb negative. A value of -250 becomes -0.25, an
  // ebb, with the ebb direction; zero counts as flood.
  out->Intensity = c * 0.001;
  out->Type = c < 0 ? EBB_CURRENT : FLOOD_CURRENT;
  // Below 0.1 in either sense the direction is given as 0, though the type still follows the sign.
  // The widening to 64 bits keeps the absolute value defined for the smallest S32.
  out->Direction = std::abs(static_cast<S64>(c)) < 100 ? 0.0 : (c < 0 ? ebb : flood);
}

// The events of a subordinate station, fetched in chunks: fetch(t, events, m) gives the m events
// after t, put(i, event) stores event i of the answer; each chunk starts `gap` seconds after the
// last event of the one before (never past the predictor's range).
template <typename EVENT, typename FETCH, typename PUT>
void SecondaryEvents(U32 t, U32 n, S64 gap, FETCH fetch, PUT put) {
  EVENT ev[kEventChunk];
  for (U32 done = 0; done < n;) {
    // For 60 events the chunks are 50 and 10. As done < n here, m is at least 1 and ev[m - 1]
    // below exists; n = 0 fetches nothing.
    const U32 m = n - done < kEventChunk ? n - done : kEventChunk;
    fetch(t, ev, m);
    for (U32 i = 0; i < m; i++) put(done + i, ev[i]);
    done += m;
    // The event time may be held in a signed field. Going through U32 first keeps times from 2^31
    // seconds on (in the year 2068) from turning negative when widened.
    const S64 next = static_cast<S64>(static_cast<U32>(ev[m - 1].time)) + gap;
    t = next > kLastPrediction ? static_cast<U32>(kLastPrediction) : static_cast<U32>(next);
  }
}

}  // namespace

// Dates are DDMMYY and times HHMMSS as decimal numbers: 60100 is 6 January 2000. Two-digit years
// 70 to 99 mean 1970 to 1999 and 0 to 69 mean 2000 to 2069. On FALSE the seconds are left
// unwritten.
BOOL tc_bDateTimeToSeconds(UT_DATE date, UT_TIME time, S64* seconds) {
  if (ut_dateisvalid(date) != UT_OK || ut_timeisvalid(time) != UT_OK) return FALSE;
  const S64 yy = date % 100;
  const S64 year = yy < 70 ? 2000 + yy : 1900 + yy;
  // The two-digit check lets 29 February through in every fourth year; 1900 is not among them.
  const S64 days = DaysFromCivil(year, date / 100 % 100, date / 10000);
  *seconds = days * 86400 + (time / 10000) * 3600 + (time / 100 % 100) * 60 + time % 100;
  return TRUE;
}

// Inverse of tc_bDateTimeToSeconds. The outputs are written only on success.
BOOL tc_bSecondsToDateTime(S64 seconds, UT_DATE* date, UT_TIME* time) {
  S64 days = seconds / 86400, rest = seconds % 86400;
  // Rounds the day down for times before 1970: -1 second becomes day -1 with 86399 seconds rather
  // than day 0 with a negative time.
  if (rest < 0) {
    rest += 86400;
    days--;
  }
  S64 y = 0, m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  // Two digits can name only the hundred years that tc_bDateTimeToSeconds reads back; a year
  // outside them would return as another one.
  if (y < 1970 || y > 2069) return FALSE;
  *date = static_cast<UT_DATE>(d * 10000 + m * 100 + y % 100);
  *time = static_cast<UT_TIME>((rest / 3600) * 10000 + (rest / 60 % 60) * 100 + rest % 60);
  return TRUE;
}

// ---- TC_: seconds since 1970 on the caller's clock ----

namespace {

// Steps 2-5 of the tide arrays; `first` is the height before the first value.
ERRORCODE FillTides(S64 start, U32 step, U32 count, TIDE* out, SINT* raw, S32 prev,
                    void (*compute)(const void*, U32, U32, U32, S32*, fixed*), const void* what, S32 shift,
                    fixed* ratios) {
  // The height before a value is carried in prev across chunk borders, so the first value of a
  // chunk is compared with the last of the one before. A failure in a later chunk leaves the
  // earlier chunks already written.
  for (U32 done = 0; done < count;) {
    const U32 m = count - done < kChunk ? count - done : kChunk;
    U32 t = 0;
    // Both ends of the chunk are checked: Prediction tests its first time, the sum its end, in 64
    // bits so that it cannot wrap. The chunk's start is derived anew from the series start.
    if (!Prediction(start + static_cast<S64>(done) * step, shift, &t) ||
        static_cast<S64>(t) + static_cast<S64>(m) * step > kLastPrediction)
      return TC_ERR_CONVERSION;
    compute(what, t, step, m, reinterpret_cast<S32*>(raw), ratios);
    for (U32 i = 0; i < m; i++) {
      TIDE& v = out[done + i];
      const S32 h = raw[i];
      v.Time = start + static_cast<S64>(done + i) * step;
      v.Intensity = h * 0.001;
      // Equal heights count as falling. The sign plays no part here; the tc_NOAA calls put their
      // own type in place of this one.
      v.Type = prev >= h ? FALLING : RISING;
      prev = h;
    }
    done += m;
  }
  // The first value has no real height before it, so it takes the kind of the second. A series of
  // one value relies on the prev chosen by the caller instead.
  if (count >= 2) out[0].Type = out[1].Type;
  return TC_SUCCESS;
}

// Adapters that give both predictors the one signature FillTides calls; the primary one has no use
// for the ratios.
void PrimaryArray(const void* s, U32 t, U32 step, U32 n, S32* raw, fixed*) {
  compute_primary_tide_array(static_cast<const HARMONIC_SERIES*>(s), t, step, n, raw);
}
void SecondaryArray(const void* s, U32 t, U32 step, U32 n, S32* raw, fixed* ratios) {
  compute_secondary_tide_array(static_cast<const SECONDARY_TIDE*>(s), t, step, n, raw, ratios);
}

}  // namespace

ERRORCODE TC_compute_primary_tide_array(const HARMONIC_SERIES* series, S64 start, U32 step, U32 count, TIDE* out,
                                        SINT* raw, fixed* ratios) {
  if (count == 0) return TC_SUCCESS;
  S32 prev = 0;
  // With a single value the direction comes from the next event: before a low water prev is
  // INT_MAX, which compares as falling, before a high water INT_MIN, which compares as rising.
  if (count == 1) {
    U32 t = 0;
    if (!Prediction(start, series->time_shift, &t)) return TC_ERR_CONVERSION;
    TIDE_EVENT e{};
    next_primary_tide(&e, series, t, ratios);
    prev = e.kind == LOW_TIDE ? INT_MAX : INT_MIN;
  }
  return FillTides(start, step, count, out, raw, prev, PrimaryArray, series, series->time_shift, ratios);
}

ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_TIDE* record, S64 start, U32 step, U32 count, TIDE* out,
                                          SINT* raw, fixed* ratios) {
  if (count == 0) return TC_SUCCESS;
  S32 prev = 0;
  if (count == 1) {
    U32 t = 0;
    // The time shift is that of the subordinate record, not of its reference series; FillTides
    // gets the same one, so event and value are on one clock.
    if (!Prediction(start, record->time_shift, &t)) return TC_ERR_CONVERSION;
    SECONDARY_EVENT e{};
    next_secondary_tides(record, t, &e, 1, ratios);
    prev = e.kind == LOW_TIDE ? INT_MAX : INT_MIN;
  }
  return FillTides(start, step, count, out, raw, prev, SecondaryArray, record, record->time_shift, ratios);
}

ERRORCODE TC_next_primary_tides(const HARMONIC_SERIES* series, S64 start, TIDE* out, U32 n, fixed* ratios) {
  U32 t = 0;
  if (!Prediction(start, series->time_shift, &t)) return TC_ERR_CONVERSION;
  for (U32 i = 0; i < n; i++) {
    TIDE_EVENT e{};
    next_primary_tide(&e, series, t, ratios);
    out[i].Type = static_cast<UCHAR>(e.kind);
    out[i].Time = Back(e.time, series->time_shift);
    // The event carries only its time and kind into the answer, so the height is computed
    // separately at that moment and scaled from thousandths.
    out[i].Intensity = compute_primary_tide(series, e.time) * 0.001;
    // The search ends where the predictor's range ends.
    t = e.time > kLastPrediction - TC_TIDE_STEP ? static_cast<U32>(kLastPrediction) : e.time + TC_TIDE_STEP;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_next_secondary_tides(const SECONDARY_TIDE* record, S64 start, TIDE* out, U32 n, fixed* ratios) {
  U32 t = 0;
  if (!Prediction(start, record->time_shift, &t)) return TC_ERR_CONVERSION;
  SecondaryEvents<SECONDARY_EVENT>(
      t, n, TC_TIDE_STEP, [&](U32 at, SECONDARY_EVENT* ev, U32 m) { next_secondary_tides(record, at, ev, m, ratios); },
      [&](U32 i, const SECONDARY_EVENT& e) {
        // Unlike the primary search, the height comes with the event itself. The time goes through
        // U32 for the same reason as in SecondaryEvents.
        out[i].Type = static_cast<UCHAR>(e.kind);
        out[i].Time = Back(static_cast<U32>(e.time), record->time_shift);
        out[i].Intensity = e.height * 0.001;
      });
  return TC_SUCCESS;
}

ERRORCODE TC_compute_primary_current_array(const CURRENT_SERIES* series, S64 start, U32 step, U32 count,
                                           CURRENT* out, SINT* raw) {
  // The type of a current follows from its sign, so no value before the first is needed and a
  // count of 1 is no special case. A count of 0 skips the loop and succeeds whatever the start.
  for (U32 done = 0; done < count;) {
    const U32 m = count - done < kChunk ? count - done : kChunk;
    U32 t = 0;
    if (!Prediction(start + static_cast<S64>(done) * step, series->series.time_shift, &t) ||
        static_cast<S64>(t) + static_cast<S64>(m) * step > kLastPrediction)
      return TC_ERR_CONVERSION;
    compute_primary_current_array(series, t, step, m, reinterpret_cast<S32*>(raw));
    for (U32 i = 0; i < m; i++) {
      CurrentValue(&out[done + i], raw[i], series->flood_direction, series->ebb_direction);
      out[done + i].Time = start + static_cast<S64>(done + i) * step;
    }
    done += m;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_compute_secondary_current_array(const SECONDARY_CURRENT* record, S64 start, U32 step, U32 count,
                                             CURRENT* out, SINT* raw, fixed* ratios) {
  for (U32 done = 0; done < count;) {
    const U32 m = count - done < kChunk ? count - done : kChunk;
    U32 t = 0;
    if (!Prediction(start + static_cast<S64>(done) * step, record->time_shift, &t) ||
        static_cast<S64>(t) + static_cast<S64>(m) * step > kLastPrediction)
      return TC_ERR_CONVERSION;
    compute_secondary_current_array(record, t, step, m, reinterpret_cast<S32*>(raw), ratios);
    for (U32 i = 0; i < m; i++) {
      CurrentValue(&out[done + i], raw[i], record->flood_direction, record->ebb_direction);
      out[done + i].Time = start + static_cast<S64>(done + i) * step;
    }
    done += m;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_next_primary_currents(const CURRENT_SERIES* series, S64 start, CURRENT* out, U32 n, fixed* ratios) {
  U32 t = 0;
  if (!Prediction(start, series->series.time_shift, &t)) return TC_ERR_CONVERSION;
  for (U32 i = 0; i < n; i++) {
    TIDE_EVENT e{};
    next_primary_current(&e, series, t, ratios);
    const S32 c = compute_primary_current(series, e.time);
    // CurrentValue sets the type from the sign, so it must run before the next line replaces that
    // type with the kind of event, such as a slack.
    CurrentValue(&out[i], c, series->flood_direction, series->ebb_direction);
    out[i].Type = static_cast<UCHAR>(e.kind);
    out[i].Time = Back(e.time, series->series.time_shift);
    t = e.time > kLastPrediction - TC_CURRENT_STEP ? static_cast<U32>(kLastPrediction) : e.time + TC_CURRENT_STEP;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_next_secondary_currents(const SECONDARY_CURRENT* record, S64 start, CURRENT* out, U32 n,
                                     fixed* ratios) {
  U32 t = 0;
  if (!Prediction(start, record->time_shift, &t)) return TC_ERR_CONVERSION;
  SecondaryEvents<SECONDARY_CURRENT_EVENT>(
      t, n, 1800,
      [&](U32 at, SECONDARY_CURRENT_EVENT* ev, U32 m) { next_secondary_currents(record, at, ev, m, ratios); },
      [&](U32 i, const SECONDARY_CURRENT_EVENT& e) {
        // The same order as for the primary currents: the event's kind has to overwrite the flood
        // or ebb type set here.
        CurrentValue(&out[i], e.current, record->flood_direction, record->ebb_direction);
        out[i].Type = static_cast<UCHAR>(e.kind);
        out[i].Time = Back(static_cast<U32>(e.time), record->time_shift);
      });
  return TC_SUCCESS;
}

ERRORCODE TC_compute_primary_rotary_array(const ROTARY_PAIR* pair, S64 start, U32 step, U32 count, CURRENT* out,
                                          current_data* raw, fixed* ratios) {
  const S32 shift = pair->a->series.time_shift;
  U32 t0 = 0;
  // Tested before the start is converted, so an empty series succeeds even at a time outside the
  // predictor's range.
  if (count == 0) return TC_SUCCESS;
  if (!Prediction(start, shift, &t0)) return TC_ERR_CONVERSION;
  ROTARY_EVENT e{};
  // The event after the start is found once and reused until a value passes it, which saves a
  // search per value. Once a search gives NOCURR, no further one is made and the later values keep
  // that kind.
  next_primary_rotary(&e, pair, t0, ratios);
  for (U32 done = 0; done < count;) {
    const U32 m = count - done < kChunk ? count - done : kChunk;
    U32 t = 0;
    if (!Prediction(start + static_cast<S64>(done) * step, shift, &t) ||
        static_cast<S64>(t) + static_cast<S64>(m) * step > kLastPrediction)
      return TC_ERR_CONVERSION;
    compute_primary_rotary_array(pair, t, step, m, raw);
    for (U32 i = 0; i < m; i++) {
      const U32 x = t + i * step;
      // The kind of a value is that of the next classified event after it.
      if (x > e.time && e.kind != NOCURR) next_primary_rotary(&e, pair, x, ratios);
      CURRENT& v = out[done + i];
      v.Type = static_cast<UCHAR>(identify_rotary(e.kind));
      v.Time = start + static_cast<S64>(done + i) * step;
      v.Intensity = raw[i].speed * 0.001;
      v.Direction = raw[i].speed >= 100 ? raw[i].direction : 0.0;
    }
    done += m;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_next_primary_rotaries(const ROTARY_PAIR* pair, S64 start, CURRENT* out, U32 n, fixed* ratios) {
  const S32 shift = pair->a->series.time_shift;
  U32 t = 0;
  if (!Prediction(start, shift, &t)) return TC_ERR_CONVERSION;
  for (U32 i = 0; i < n; i++) {
    ROTARY_EVENT e{};
    next_primary_rotary(&e, pair, t, ratios);
    out[i].Type = static_cast<UCHAR>(e.kind);
    out[i].Time = Back(e.time, shift);
    out[i].Intensity = e.speed * 0.001;
    out[i].Direction = e.speed > 99 ? e.direction : 0.0;
    t = e.time > kLastPrediction - TC_CURRENT_STEP ? static_cast<U32>(kLastPrediction) : e.time + TC_CURRENT_STEP;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_compute_secondary_rotary_array(const SECONDARY_CURRENT* record, S64 start, U32 step, U32 count,
                                            CURRENT* out, current_data* raw, U32* kinds, fixed* ratios) {
  for (U32 done = 0; done < count;) {
    const U32 m = count - done < kChunk ? count - done : kChunk;
    U32 t = 0;
    if (!Prediction(start + static_cast<S64>(done) * step, record->time_shift, &t) ||
        static_cast<S64>(t) + static_cast<S64>(m) * step > kLastPrediction)
      return TC_ERR_CONVERSION;
    // The kinds are delivered with the values, so no event has to be followed as in the primary
    // case; they need a buffer of their own, as long as the chunk.
    compute_secondary_rotary_array(record, t, step, m, raw, kinds, ratios);
    for (U32 i = 0; i < m; i++) {
      CURRENT& v = out[done + i];
      v.Type = static_cast<UCHAR>(kinds[i]);
      v.Time = start + static_cast<S64>(done + i) * step;
      v.Intensity = raw[i].speed * 0.001;
      v.Direction = raw[i].speed >= 100 ? raw[i].direction : 0.0;
    }
    done += m;
  }
  return TC_SUCCESS;
}

ERRORCODE TC_next_secondary_rotaries(const SECONDARY_CURRENT* record, S64 start, CURRENT* out, U32 n,
                                     fixed* ratios) {
  U32 t = 0;
  if (!Prediction(start, record->time_shift, &t)) return TC_ERR_CONVERSION;
  SecondaryEvents<ROTARY_EVENT>(
      t, n, TC_CURRENT_STEP, [&](U32 at, ROTARY_EVENT* ev, U32 m) { next_secondary_rotaries(record, at, ev, m, ratios); },
      [&](U32 i, const ROTARY_EVENT& e) {
        out[i].Type = static_cast<UCHAR>(e.kind);
        out[i].Time = Back(e.time, record->time_shift);
        out[i].Intensity = e.speed * 0.001;
        out[i].Direction = e.speed > 99 ? e.direction : 0.0;
      });
  return TC_SUCCESS;
}

// ---- tc_NOAA: dates and times of the caller's clock ----

ERRORCODE tc_NOAATide(NOAA_TIDE_DATA* station, SINT reference, UT_DATE date, UT_TIME time, TIDE* out) {
  // Only a subordinate station needs the differences and ratios; a reference station is predicted
  // from its own constituents.
  if (!reference && !TideSecondaryComplete(station)) return TC_VALUE_MISSING;
  S64 s = 0;
  if (!Seconds(date, time, &s)) return TC_ERR_CONVERSION;
  BPTABLE* table = station->table;
  const ERRORCODE e =
      reference ? TC_compute_primary_tide_array(&station->Primary, s, 0, 1, out, Raw(table), Ratios(table))
                : TC_compute_secondary_tide_array(&station->Secondary, s, 0, 1, out, Raw(table), Ratios(table));
  // The rising or falling type is replaced by the sign of the height, with 0 counted as UP_TIDE,
  // and the seconds since 1970 by the time as the caller gave it.
  out->Type = out->Intensity >= 0 ? UP_TIDE : DOWN_TIDE;
  out->Time = time;
  return e;
}

ERRORCODE tc_NOAATides(NOAA_TIDE_DATA* station, SINT reference, UT_DATE date, UT_TIME time, SINT hours, U16 step,
                       TIDE* out) {
  if (!reference && !TideSecondaryComplete(station)) return TC_VALUE_MISSING;
  S64 s = 0;
  if (!Seconds(date, time, &s)) return TC_ERR_CONVERSION;
  if (step == 0) return TC_ERR_STEP;
  const U32 n = SeriesCount(hours, step);
  BPTABLE* table = station->table;
  // A step unit is 3 minutes, so step 10 means 1800 seconds.
  const U32 secs = static_cast<U32>(step) * 180;
  const ERRORCODE e =
      reference ? TC_compute_primary_tide_array(&station->Primary, s, secs, n, out, Raw(table), Ratios(table))
                : TC_compute_secondary_tide_array(&station->Secondary, s, secs, n, out, Raw(table), Ratios(table));
  if (e != TC_SUCCESS) return e;
  for (U32 i = 0; i < n; i++) {
    out[i].Time = SeriesTime(time, i, step);
    out[i].Type = out[i].Intensity >= 0 ? UP_TIDE : DOWN_TIDE;
  }
  return TC_SUCCESS;
}

// Fills five entries and drops none: an event that does not belong to the date, or cannot be
// corrected, stays in its place with type NOTIDE. Readers must test Type before they use Time or
// Intensity.
ERRORCODE tc_NOAADailyTides(NOAA_TIDE_DATA* station, SINT reference, UT_DATE date, DAILY_TIDES* out) {
  S64 m = 0;
  if (!Seconds(date, 0, &m)) return TC_ERR_CONVERSION;
  S64 b = m - 1800;
  BPTABLE* table = station->table;
  TIDE* ev = out->Tide;
  bool corrected = false;
  if (!reference) {
    FLOAT D = 0;
    const bool hw = !Missing(station->HWTimeDiff), lw = !Missing(station->LWTimeDiff);
    if (hw && lw)
      D = std::fabs(station->HWTimeDiff) > std::fabs(station->LWTimeDiff) ? station->HWTimeDiff : station->LWTimeDiff;
    else if (hw)
      D = station->HWTimeDiff;
    else if (lw)
      D = station->LWTimeDiff;
    // The search begins earlier by the larger time difference, in minutes, since a correction can
    // carry an event over midnight. With -45 minutes b is midnight - 1800 - 2700, and the search
    // starts at b + 900, one hour before midnight.
    b -= static_cast<S64>(std::fabs(D) * 60.0);
    if (TideSecondaryComplete(station)) {
      const ERRORCODE e = TC_next_secondary_tides(&station->Secondary, b + 900, ev, 5, Ratios(table));
      if (e != TC_SUCCESS) return e;
      corrected = true;
    }
  }
  if (!corrected) {
    // For a station without a reference record the loader sets both meridians equal, so the
    // bracket is zero.
    const S64 start = b + 900 + (station->ReferenceMeridian - station->OwnMeridian);
    const ERRORCODE e = TC_next_primary_tides(&station->Primary, start, ev, 5, Ratios(table));
    if (e != TC_SUCCESS) return e;
    if (!reference) {
      // The simple correction of a subordinate station that lacks a parameter.
      const bool hwSet = !Missing(station->HWTimeDiff) && !Missing(station->HWRatio) && !Missing(station->HWHeightDiff);
      // High and low water are judged apart: a station with only the high water values still gives
      // its high waters, and its low waters become NOTIDE.
      const bool lwSet = !Missing(station->LWTimeDiff) && !Missing(station->LWRatio) && !Missing(station->LWHeightDiff);
      for (int i = 0; i < 5; i++) {
        TIDE& t = ev[i];
        if (t.Type == HIGH_TIDE) {
          if (!hwSet) {
            t.Type = NOTIDE;
            continue;
          }
          // The loader has already brought the height difference to thousandths, hence the 0.001;
          // the ratio is a plain factor. A height of 1.5 with ratio 0.9 and difference 100 becomes
          // 1.35 + 0.1 = 1.45.
          t.Intensity = station->HWRatio * t.Intensity + station->HWHeightDiff * 0.001;
          t.Time += static_cast<S64>(station->HWTimeDiff * 60.0);
        } else if (t.Type == LOW_TIDE) {
          if (!lwSet) {
            t.Type = NOTIDE;
            continue;
          }
          t.Intensity = station->LWRatio * t.Intensity + station->LWHeightDiff * 0.001;
          t.Time += static_cast<S64>(station->LWTimeDiff * 60.0);
        } else {
          return TC_ERR_KIND;
        }
      }
    }
  }
  for (int i = 0; i < 5; i++) {
    TIDE& t = ev[i];
    if (t.Type == NOTIDE) continue;
    UT_DATE d = 0;
    UT_TIME hms = 0;
    // The date is compared after rounding. An event at 23:59:40 rounds to 00:00 of the next day,
    // so it is left out here and belongs to the next day's table, whose search starts before
    // midnight.
    if (!tc_bSecondsToDateTime(RoundMinute(t.Time), &d, &hms)) return TC_ERR_CONVERSION;
    if (d != date) {
      t.Type = NOTIDE;
      continue;
    }
    // Up to here Time holds seconds since 1970, from here the time of day as HHMMSS.
    t.Time = hms;
  }
  return TC_SUCCESS;
}

ERRORCODE tc_NOAACurrent(NOAA_CURRENT_DATA* station, SINT reference, UT_DATE date, UT_TIME time, CURRENT* out) {
  if (!reference && !CurrentSecondaryComplete(station)) return TC_VALUE_MISSING;
  S64 s = 0;
  if (!Seconds(date, time, &s)) return TC_ERR_CONVERSION;
  BPTABLE* table = station->table;
  if (station->Form != 0) {
    // A two-component current: one rotary value.
    if ((station->Form & 8u) == 0) return TC_ERR_UNSUPPORTED;
    auto& el = table->HarmonicInfoTable.MHC.Buffer.El;
    const ERRORCODE e =
        reference ? TC_compute_primary_rotary_array(&station->Pair, s, 0, 1, out, el.CurrentData, el.Fixed)
                  : TC_compute_secondary_rotary_array(&station->Secondary, s, 0, 1, out, el.CurrentData, el.Enum,
                                                      el.Fixed);
    if (e != TC_SUCCESS) return e;
    out->Time = time;
    // The stations hold directions in sixtieths of the unit given to the caller: 5400 becomes 90.
    out->Direction /= 60.0;
    return TC_SUCCESS;
  }
  const ERRORCODE e =
      reference ? TC_compute_primary_current_array(&station->First, s, 0, 1, out, Raw(table))
                : TC_compute_secondary_current_array(&station->Secondary, s, 0, 1, out, Raw(table), Ratios(table));
  if (e != TC_SUCCESS) return e;
  out->Time = time;
  out->Direction /= 60.0;
  return TC_SUCCESS;
}

ERRORCODE tc_NOAAPrimaryRotaryCurrent(NOAA_CURRENT_DATA* station, SINT, S64 seconds, CURRENT* out) {
  // Bits 4 and 8 are tested together, so a form with both is refused as well as one with neither,
  // and both components must be present before the pair is used.
  if ((station->Form & 0x0Cu) != 8u || station->Pair.a == nullptr || station->Pair.b == nullptr) return TC_ERR_KIND;
  const S64 s = seconds + station->OwnMeridian;
  UT_DATE date = 0;
  UT_TIME time = 0;
  // The conversion serves as a range check: a time outside 1970 to 2069 is refused before any
  // prediction. The answer keeps its time in seconds.
  if (!tc_bSecondsToDateTime(s, &date, &time)) return TC_ERR_CONVERSION;
  auto& el = station->table->HarmonicInfoTable.MHC.Buffer.El;
  return TC_compute_primary_rotary_array(&station->Pair, s, 0, 1, out, el.CurrentData, el.Fixed);
}

ERRORCODE tc_NOAACurrents(NOAA_CURRENT_DATA* station, SINT secondary, U32 type, UT_DATE date, UT_TIME time,
                          SINT hours, U16 step, CURRENT* out) {
  // The flag has the opposite sense of the reference flag of tc_NOAACurrent: here nonzero means a
  // subordinate station.
  if (secondary && !CurrentSecondaryComplete(station)) return TC_VALUE_MISSING;
  S64 s = 0;
  if (!Seconds(date, time, &s)) return TC_ERR_CONVERSION;
  if (step == 0) return TC_ERR_STEP;
  const U32 form = type & 0x0Cu;
  if (form == 4 || form == 12) return TC_ERR_KIND;
  const U32 n = SeriesCount(hours, step);
  BPTABLE* table = station->table;
  const U32 secs = static_cast<U32>(step) * 180;
  auto& el = table->HarmonicInfoTable.MHC.Buffer.El;
  // Form 8 selects the rotary calls and form 0 the one-directional ones; the secondary flag then
  // chooses between the subordinate record and the station's own series.
  const ERRORCODE e =
      form == 8 && secondary
          ? TC_compute_secondary_rotary_array(&station->Secondary, s, secs, n, out, el.CurrentData, el.Enum, el.Fixed)
      : form == 8 ? TC_compute_primary_rotary_array(&station->Pair, s, secs, n, out, el.CurrentData, el.Fixed)
      : secondary ? TC_compute_secondary_current_array(&station->Secondary, s, secs, n, out, Raw(table),
                                                       Ratios(table))
                  : TC_compute_primary_current_array(&station->First, s, secs, n, out, Raw(table));
  if (e != TC_SUCCESS) return e;
  for (U32 i = 0; i < n; i++) {
    out[i].Time = SeriesTime(time, i, step);
    out[i].Direction /= 60.0;
  }
  return TC_SUCCESS;
}

// Corrects the table in place. On entry Time is an offset from midnight of the date, as
// tc_NOAADailyCurrents leaves it; on return it is a time of day, so the correction must be applied
// only once.
ERRORCODE tc_NOAADailySecondaryCurrents(NOAA_CURRENT_DATA* station, UT_DATE date, DAILY_CURRENTS* table) {
  S64 m = 0;
  if (!Seconds(date, 0, &m)) return TC_ERR_CONVERSION;
  for (CURRENT& c : table->Curr) {
    if (c.Type == NOCURR) continue;
    // The time of day; a negative offset counts back from midnight.
    S64 t = m + ut_timeofstosecs(static_cast<UT_TIMEOFS>(c.Time));
    switch (c.Type) {
      case MAX_FLOOD:
        if (Missing(station->FloodTime) || Missing(station->FloodRatio)) {
          c.Type = NOCURR;
          continue;
        }
        c.Intensity *= station->FloodRatio;
        // The current time differences are added as seconds, whereas those of the tides are
        // minutes and are multiplied by 60.
        t += static_cast<S64>(station->FloodTime);
        c.Direction = station->SecondaryDir1;
        break;
      case MAX_EBB:
        if (Missing(station->EbbTime) || Missing(station->EbbRatio)) {
          c.Type = NOCURR;
          continue;
        }
        c.Intensity *= station->EbbRatio;
        t += static_cast<S64>(station->EbbTime);
        c.Direction = station->SecondaryDir2;
        break;
      case SLACK_BEFORE_FLOOD:
      case SLACK_BEFORE_EBB: {
        const FLOAT d = c.Type == SLACK_BEFORE_FLOOD ? station->SlackFloodTime : station->SlackEbbTime;
        if (Missing(d)) {
          c.Type = NOCURR;
          continue;
        }
        t += static_cast<S64>(d);
        // A slack has no direction, which is marked by -1; its intensity is left as it was.
        c.Direction = -1.0;
        break;
      }
      default:
        return TC_ERR_KIND;
    }
    UT_DATE d = 0;
    UT_TIME hms = 0;
    if (!tc_bSecondsToDateTime(t, &d, &hms)) return TC_ERR_CONVERSION;
    c.Time = hms;
    // A correction can push an event over midnight; it then no longer belongs to this date.
    if (d != date) c.Type = NOCURR;
  }
  return TC_SUCCESS;
}

ERRORCODE tc_NOAADailySimpleCurrents(NOAA_CURRENT_DATA* station, SINT secondary, UT_DATE date,
                                     DAILY_CURRENTS* table) {
  // A reference station, or a subordinate one with all its values, has events that need no simple
  // correction, so the table is left untouched and the call succeeds.
  if (!secondary || CurrentSecondaryComplete(station)) return TC_SUCCESS;
  return tc_NOAADailySecondaryCurrents(station, date, table);
}

ERRORCODE tc_NOAADailyCurrents(NOAA_CURRENT_DATA* station, SINT secondary, U32 type, UT_DATE date,
                               DAILY_CURRENTS* out) {
  S64 m = 0;
  if (!Seconds(date, 0, &m)) return TC_ERR_CONVERSION;
  const U32 form = type & 0x0Cu;
  if (form == 4 || form == 12) return TC_ERR_KIND;
  BPTABLE* table = station->table;
  CURRENT* ev = out->Curr;
  const bool complete = secondary && CurrentSecondaryComplete(station);
  S64 start = m - 1800;
  if (secondary) {
    FLOAT D = 0;
    for (FLOAT v : {station->FloodTime, station->EbbTime, station->SlackFloodTime, station->SlackEbbTime})
      if (!Missing(v) && std::fabs(v) >= std::fabs(D)) D = v;
    // Moves the search back by the largest of the four time differences, in seconds. With -3600
    // the start is midnight - 5400, and the search below begins 900 seconds later, at midnight -
    // 4500.
    start = m - static_cast<S64>(std::fabs(D)) - 1800;
  }
  // A subordinate station that lacks a value is searched on the reference series here and
  // corrected at the end of the function.
  const ERRORCODE e =
      form == 8 && complete ? TC_next_secondary_rotaries(&station->Secondary, start + 900, ev, 11, Ratios(table))
      : form == 8           ? TC_next_primary_rotaries(&station->Pair, start + 900, ev, 11, Ratios(table))
      : complete            ? TC_next_secondary_currents(&station->Secondary, start + 900, ev, 11, Ratios(table))
                            : TC_next_primary_currents(&station->First, start + 900, ev, 11, Ratios(table));
  if (e != TC_SUCCESS) return e;
  for (CURRENT& c : out->Curr) {
    c.Direction /= 60.0;
    const S64 t = RoundMinute(c.Time);
    UT_DATE d = 0;
    UT_TIME hms = 0;
    if (!tc_bSecondsToDateTime(t, &d, &hms)) return TC_ERR_CONVERSION;
    const S64 ofs = t - m;
    // 35999999 seconds are 9999 hours, 59 minutes and 59 seconds; an offset beyond that in either
    // sense is given as 0. Events before midnight get a negative offset.
    c.Time = ofs > 35999999 || ofs < -35999999 ? 0 : ut_secstotimeofs(static_cast<S32>(ofs));
    if (d != date) c.Type = NOCURR;
  }
  // Must follow the loop, because the correction reads Time as an offset from midnight and not as
  // seconds since 1970.
  if (secondary && !complete) return tc_NOAADailySecondaryCurrents(station, date, out);
  return TC_SUCCESS;
}
