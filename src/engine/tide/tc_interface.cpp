// The public tide and current functions of the chart engine: by port code (and by the beginning
// of a station's name) they find the station's record in the tide or current station table,
// load it, run the harmonic or Admiralty predictor and hand back heights or currents at one
// instant, as a series of hours at a step of 3-minute units, or as the events of one day.
// Currents come back with directions converted to magnetic. The working records live on the
// stack of one call; the table's filter qualifier is left at the asked kind.
#include <cmath>

#include "engine/tide/tc.h"

namespace {

constexpr SINT kTideTable = 13;
constexpr SINT kCurrentTable = 14;

struct Station {
  SINT item = 0;
  UINT32 offset = 0;
  U32 kind = 0;
  U32 length = 0;
  SINT referenceType = 0;
  UINT32 referenceOffset = 0;
};

// Steps 2-5: the station's record, its kind word and block.
ERRORCODE Find(BPTABLE* table, SINT code, bool tide, Station* s, ERRORCODE noData) {
  ERRORCODE e = bp_GetItemId(table, tide ? kTideTable : kCurrentTable, &s->item);
  if (e != TC_SUCCESS) return e;
  const SITE_QUALIFIER q = tide ? TIDE_STATION : CURRENT_STATION;
  bp_SetFilterQualifier(table, q);
  e = bp_CheckPortDataService(table, code, s->item, &s->offset);
  if (e != TC_SUCCESS) return e;
  if (s->offset == 0) {
    // A site that lists no record of this table: not a station of the asked kind, or one
    // without data.
    SINT qualifier = 0;
    const ERRORCODE k = bp_GetSiteQualifier(table, code, &qualifier);
    if ((k == TC_SUCCESS || k == TC_NOT_A_STATION) && qualifier != q) return TC_NOT_A_STATION;
    return noData;
  }
  return bp_GetPortServiceDataInfo(table, s->item, s->offset, &s->kind, &s->length, &s->referenceType,
                                   &s->referenceOffset);
}

// The date checks of every entry point (tc_SplitDateTime) and the date of a day's table.
ERRORCODE Split(const UT_DATETIME& when, UT_DATE* date, UT_TIME* time) {
  return tc_SplitDateTime(&when, date, time, nullptr, nullptr);
}

enum class Ask { One = 0, Series = 1, Day = 2 };

ERRORCODE Tides(BPTABLE* table, SINT code, UT_DATE date, UT_TIME time, SINT hours, U32 step, Ask ask, TIDE* out,
                DAILY_TIDES* daily) {
  Station s;
  ERRORCODE e = Find(table, code, true, &s, TC_VALUE_MISSING);
  if (e != TC_SUCCESS) return e;
  const U32 nibble = s.kind & 0xF0u;
  if (nibble == 0x20 || nibble == 0x80 || nibble == 0x90)
    return tc_BATideByPortCode(table, s.item, s.offset, s.kind, s.referenceOffset, static_cast<SINT>(s.length),
                               static_cast<SINT>(ask), date, time, hours, step, out, daily);
  if (nibble != 0x00 && nibble != 0x40) return TC_ERR_UNSUPPORTED;
  NOAA_TIDE_DATA rec;
  tc_InitGlobalsStruct(&rec, 0, table);
  U32 kind = s.kind;
  e = tc_NOAATideDataLoad(&rec, s.item, s.offset, s.referenceOffset, static_cast<SINT>(s.length), &kind);
  if (e != TC_SUCCESS) return e;
  const SINT primary = s.referenceOffset == 0 ? 1 : 0;
  switch (ask) {
    case Ask::One:
      return tc_NOAATide(&rec, primary, date, time, out);
    case Ask::Series:
      return tc_NOAATides(&rec, primary, date, time, hours, static_cast<U16>(step), out);
    case Ask::Day:
      break;
  }
  return tc_NOAADailyTides(&rec, primary, date, daily);
}

void Magnetic(const BPTABLE* table, CURRENT* c, bool absolute) {
  if (c->Type == NOCURR) return;
  c->Direction = tc_MagneticVariation(table, c->Direction);
  if (absolute) c->Intensity = std::fabs(c->Intensity);
}

// A harmonic current station found by Find, loaded.
ERRORCODE LoadHarmonicCurrent(BPTABLE* table, const Station& s, NOAA_CURRENT_DATA* rec, U32* kind, SINT* secondary) {
  const U32 nibble = s.kind & 0xF0u;
  if (nibble != 0x00 && nibble != 0x40) return TC_ERR_UNSUPPORTED;
  tc_InitCurrentStruct(rec, table);
  *kind = s.kind;
  *secondary = s.referenceOffset != 0 ? 1 : 0;
  return tc_NOAACurrentDataLoad(rec, s.item, s.offset, s.referenceType, s.referenceOffset,
                                static_cast<SINT>(s.length), kind);
}

ERRORCODE Currents(BPTABLE* table, SINT code, UT_DATE date, UT_TIME time, SINT hours, U32 step, Ask ask,
                   CURRENT* out, DAILY_CURRENTS* daily) {
  Station s;
  ERRORCODE e = Find(table, code, false, &s, ask == Ask::Day ? TC_ERR_NO_DATA : TC_VALUE_MISSING);
  if (e != TC_SUCCESS) return e;
  const U32 nibble = s.kind & 0xF0u;
  if (nibble == 0x20)
    return tc_BACurrentByPortCode(table, s.item, s.offset, s.kind, s.referenceType, s.referenceOffset,
                                  static_cast<SINT>(s.length), static_cast<SINT>(ask), date, time, hours, step, out,
                                  daily);
  NOAA_CURRENT_DATA rec;
  U32 kind = 0;
  SINT secondary = 0;
  e = LoadHarmonicCurrent(table, s, &rec, &kind, &secondary);
  if (e != TC_SUCCESS) return e;
  switch (ask) {
    case Ask::One:
      // A two-component current must have form bit 3 (form 4 is not supported).
      if ((kind & 0x0Cu) == 4u) return TC_ERR_UNSUPPORTED;
      return tc_NOAACurrent(&rec, secondary ? 0 : 1, date, time, out);
    case Ask::Series:
      return tc_NOAACurrents(&rec, secondary, kind, date, time, hours, static_cast<U16>(step), out);
    case Ask::Day:
      break;
  }
  return tc_NOAADailyCurrents(&rec, secondary, kind, date, daily);
}

// By name: the first station whose name begins with `name`.
ERRORCODE ByName(BPTABLE* table, const char* name, bool tide, SINT* code) {
  bp_SetFilterQualifier(table, tide ? TIDE_STATION : CURRENT_STATION);
  UINT32 range[2] = {0, 0};
  SINT list[5] = {};   // the count, then up to 4 codes
  const ERRORCODE e = bp_GetPortCodesByName(table, name, 1, range, 1, list, 4);
  if (e != TC_SUCCESS) return e;
  if (list[0] < 1) return TC_NO_NAME;
  *code = list[1];
  return TC_SUCCESS;
}

}  // namespace

ERRORCODE tc_SplitDateTime(const UT_DATETIME* when, UT_DATE* date, UT_TIME* time, SINT* month, SINT* day) {
  if (when != nullptr) {
    if (ut_getdate(*when, date) != UT_OK || ut_gettime(*when, time) != UT_OK) return TC_ERR_CONVERSION;
  }
  S64 s = 0;
  if (!tc_bDateTimeToSeconds(*date, 0, &s)) return TC_ERR_CONVERSION;
  // The moon tables and the node-factor grid cover February 2000 to December 2050 (the
  // searches reach 40 hours past the day).
  if (s < static_cast<S64>(TC_FEBRUARY_2000) || s > static_cast<S64>(TC_LAST_DATE_SECONDS)) return TC_DATE_OUT_OF_RANGE;
  if (month != nullptr && day != nullptr) {
    if (ut_getmonth(*date, month) != UT_OK || ut_getday(*date, day) != UT_OK) return TC_ERR_CONVERSION;
  }
  return TC_SUCCESS;
}

ERRORCODE tc_GetTideByPortCode(BPTABLE* table, SINT code, UT_DATETIME when, TIDE* out) {
  UT_DATE date = 0;
  UT_TIME time = 0;
  const ERRORCODE e = Split(when, &date, &time);
  if (e != TC_SUCCESS) return e;
  return Tides(table, code, date, time, 0, 0, Ask::One, out, nullptr);
}

ERRORCODE tc_GetTidesByPortCode(BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, U32 step, TIDE* out) {
  UT_DATE date = 0;
  UT_TIME time = 0;
  const ERRORCODE e = Split(start, &date, &time);
  if (e != TC_SUCCESS) return e;
  if ((step & 0xFFFFu) == 0) return TC_ERR_STEP;
  return Tides(table, code, date, time, hours, step & 0xFFFFu, Ask::Series, out, nullptr);
}

ERRORCODE tc_DailyTidesByPortCode(BPTABLE* table, SINT code, UT_DATE date, DAILY_TIDES* out) {
  for (TIDE& t : out->Tide) t.Type = NOTIDE;
  const ERRORCODE e = tc_SplitDateTime(nullptr, &date, nullptr, nullptr, nullptr);
  if (e != TC_SUCCESS) return e;
  return Tides(table, code, date, 0, 0, 0, Ask::Day, nullptr, out);
}

ERRORCODE tc_GetCurrentByPortCode(BPTABLE* table, SINT code, UT_DATETIME when, CURRENT* out) {
  out->Type = NOCURR;
  UT_DATE date = 0;
  UT_TIME time = 0;
  ERRORCODE e = Split(when, &date, &time);
  if (e != TC_SUCCESS) return e;
  e = Currents(table, code, date, time, 0, 0, Ask::One, out, nullptr);
  if (e == TC_SUCCESS) Magnetic(table, out, false);
  return e;
}

ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, U32 step,
                                   CURRENT* out) {
  UT_DATE date = 0;
  UT_TIME time = 0;
  ERRORCODE e = Split(start, &date, &time);
  if (e != TC_SUCCESS) return e;
  if ((step & 0xFFFFu) == 0) return TC_ERR_STEP;
  e = Currents(table, code, date, time, hours, step & 0xFFFFu, Ask::Series, out, nullptr);
  if (e != TC_SUCCESS) return e;
  const U32 n = hours > 0 ? static_cast<U32>(static_cast<S64>(hours) * 20 / (step & 0xFFFFu)) : 0;
  for (U32 i = 0; i < n; i++) Magnetic(table, &out[i], true);
  return TC_SUCCESS;
}

ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* table, SINT code, UT_DATE date, DAILY_CURRENTS* out) {
  for (CURRENT& c : out->Curr) c.Type = NOCURR;
  ERRORCODE e = tc_SplitDateTime(nullptr, &date, nullptr, nullptr, nullptr);
  if (e != TC_SUCCESS) return e;
  e = Currents(table, code, date, 0, 0, 0, Ask::Day, nullptr, out);
  if (e != TC_SUCCESS) return e;
  for (CURRENT& c : out->Curr) Magnetic(table, &c, true);
  return TC_SUCCESS;
}

ERRORCODE tc_LoadCurrentStationByPortCode(BPTABLE* table, SINT code, NOAA_CURRENT_DATA* record, U32* kind,
                                          SINT* secondary) {
  Station s;
  const ERRORCODE e = Find(table, code, false, &s, TC_ERR_NO_DATA);
  if (e != TC_SUCCESS) return e;
  return LoadHarmonicCurrent(table, s, record, kind, secondary);
}

ERRORCODE tc_GetTideByPortName(BPTABLE* table, const char* name, UT_DATETIME when, TIDE* out) {
  SINT code = 0;
  const ERRORCODE e = ByName(table, name, true, &code);
  return e != TC_SUCCESS ? e : tc_GetTideByPortCode(table, code, when, out);
}
ERRORCODE tc_GetCurrentByPortName(BPTABLE* table, const char* name, UT_DATETIME when, CURRENT* out) {
  SINT code = 0;
  const ERRORCODE e = ByName(table, name, false, &code);
  return e != TC_SUCCESS ? e : tc_GetCurrentByPortCode(table, code, when, out);
}
ERRORCODE tc_GetTidesByPortName(BPTABLE* table, const char* name, UT_DATETIME start, SINT hours, U32 step,
                                TIDE* out) {
  SINT code = 0;
  const ERRORCODE e = ByName(table, name, true, &code);
  return e != TC_SUCCESS ? e : tc_GetTidesByPortCode(table, code, start, hours, step, out);
}
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* table, const char* name, UT_DATETIME start, SINT hours, U32 step,
                                   CURRENT* out) {
  SINT code = 0;
  const ERRORCODE e = ByName(table, name, false, &code);
  return e != TC_SUCCESS ? e : tc_GetCurrentsByPortCode(table, code, start, hours, step, out);
}
ERRORCODE tc_DailyTidesByPortName(BPTABLE* table, const char* name, UT_DATE date, DAILY_TIDES* out) {
  SINT code = 0;
  const ERRORCODE e = ByName(table, name, true, &code);
  return e != TC_SUCCESS ? e : tc_DailyTidesByPortCode(table, code, date, out);
}
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* table, const char* name, UT_DATE date, DAILY_CURRENTS* out) {
  SINT code = 0;
  const ERRORCODE e = ByName(table, name, false, &code);
  return e != TC_SUCCESS ? e : tc_DailyCurrentsByPortCode(table, code, date, out);
}
