// Doubles of the chart information's neighbours for its tests: ports tables of sites (a port
// with the telephone "555 0199" and the services "Fuel" and "Water" with the sub-service
// "Diesel", and the day of a tide and of a current station), the chart engine's searches and a
// natural-language engine that names every found object "object <code>", a waypoint in slot 5,
// and station predictions (the tide 0.7 + 0.7 sin(2 pi t / 12.42 h)). One test program uses
// them through the chart area's table; their state is plain globals that each test resets.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_graph.h"
#include "engine/ch2/ch2_read.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "engine/tide/tc.h"
#include "engine/xp/xp.h"
#include "nav/store/t_nav_twr.h"

namespace chart_info_fakes {

// ---- Ports tables: per table index a list of sites (code, position, kind, name). The tables
// handed out are real tables (the station lookups set their local-time offset) told apart by
// their place in g_tableTag; the engine's calls answer for g_tables.size() of them and refuse the
// site filter of any other.

struct Site {
  SINT code;
  POINT at;
  S32 kind;
  std::string name;
};
inline std::vector<std::vector<Site>> g_tables;
inline bool g_escapeInSearch = false;
inline BPTABLE g_tableTag[8];

inline S32 TableIndex(const void* t) { return static_cast<S32>(static_cast<const BPTABLE*>(t) - g_tableTag); }
inline bool Known(const void* t) {
  const S32 i = TableIndex(t);
  return t != nullptr && i >= 0 && i < static_cast<S32>(g_tables.size());
}
inline S32 g_filterQualifier = -1;
inline ERRORCODE SetFilters(BPTABLE* t, SITE_QUALIFIER q, SITE_TYPE, WALKINFOTABLE*) {
  if (!Known(t)) return 0x8100u;
  g_filterQualifier = static_cast<S32>(q);
  return 0x80000000u;
}
inline double Distance(const POINT& a, const POINT& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }
// The nearest sites of the filter's kind (11: any), nearest first: list[0] the count, then codes.
inline ERRORCODE Closest(BPTABLE* t, SLONG x, SLONG y, SINT* list, SINT n) {
  if (g_escapeInSearch) throw CH2_READ_ESCAPE{0, 0};
  list[0] = 0;
  if (!Known(t)) return 0x8100u;
  std::vector<Site> sites;
  for (const Site& s : g_tables[TableIndex(t)]) {
    if (g_filterQualifier == 11 || s.kind == g_filterQualifier) sites.push_back(s);
  }
  const POINT p{static_cast<S32>(x), static_cast<S32>(y)};
  std::stable_sort(sites.begin(), sites.end(),
                   [&](const Site& a, const Site& b) { return Distance(a.at, p) < Distance(b.at, p); });
  SINT k = 0;
  for (; k < n && k < static_cast<SINT>(sites.size()); k++) list[k + 1] = sites[k].code;
  list[0] = k;
  return 0x80000000u;
}
inline const Site* Find(const void* t, SINT code) {
  if (!Known(t)) return nullptr;
  for (const Site& s : g_tables[TableIndex(t)]) {
    if (s.code == code) return &s;
  }
  return nullptr;
}
inline ERRORCODE Coord(BPTABLE* t, SINT code, SLONG* xy) {
  const Site* s = Find(t, code);
  if (s == nullptr) return 0x8100u;
  xy[0] = s->at.x;
  xy[1] = s->at.y;
  return 0x80000000u;
}
inline ERRORCODE Qualifier(BPTABLE* t, SINT code, SINT* q) {
  const Site* s = Find(t, code);
  if (s == nullptr) return 0x8100u;
  *q = s->kind;
  return 0x80000000u;
}
inline ERRORCODE Name(BPTABLE* t, SINT code, char* name, SINT size) {
  const Site* s = Find(t, code);
  if (s == nullptr) return 0x8100u;
  std::strncpy(name, s->name.c_str(), static_cast<size_t>(size) - 1);
  return 0x80000000u;
}

// ---- Port services and station days of the fakes: port 1 has the telephone "555 0199" and the
// services "Fuel" (10) and "Water" (20), "Fuel" the sub-services "Diesel" (11) and one without
// text (12).

inline ERRORCODE OtherData(BPTABLE*, SINT code, const char* name, OTHERDATA* out) {
  *out = OTHERDATA{};
  if (code != 1 || std::strcmp(name, "Tel.") != 0) return 0x8100u;
  out->AttributeType = ATTRIB_STRING;
  std::strncpy(reinterpret_cast<char*>(out->AttribValue[0].String), "555 0199", sizeof out->AttribValue[0].String - 1);
  return 0x80000000u;
}
inline ERRORCODE ServiceTree(BPTABLE*, SINT code, PORTSERV*, SINT) { return code == 1 ? 0x80000000u : 0x8100u; }
// Service lists: list[0] the count, then (type, code) pairs.
inline ERRORCODE Principal(const PORTSERV*, SINT* list, SINT max) {
  if (max < 2) return 0x8100u;
  const SINT l[] = {2, 0, 10, 0, 20};
  std::copy(std::begin(l), std::end(l), list);
  return 0x80000000u;
}
inline ERRORCODE Sub(const PORTSERV*, SINT, SINT code, SINT* list, SINT) {
  list[0] = 0;
  if (code == 10) {
    const SINT l[] = {2, 1, 11, 1, 12};
    std::copy(std::begin(l), std::end(l), list);
  }
  return 0x80000000u;
}
inline ERRORCODE Token(BPTABLE*, SINT, SINT code, char* text, SINT size) {
  const char* t = code == 10 ? "Fuel" : code == 20 ? "Water" : code == 11 ? "Diesel" : nullptr;
  if (t == nullptr) return BP_NO_TEXT;
  std::strncpy(text, t, static_cast<size_t>(size) - 1);
  return 0x80000000u;
}
inline ERRORCODE Tides(BPTABLE*, SINT, UT_DATE, DAILY_TIDES* d) {
  *d = DAILY_TIDES{};
  d->Tide[0] = {0, 10300, 1.4f};
  d->Tide[1] = {1, 163000, 0.0f};
  d->Tide[2] = {0, 224500, 1.35f};
  for (int i = 3; i < 5; i++) d->Tide[i] = {6, 0, 0.0f};
  return 0x80000000u;
}
inline ERRORCODE Currents(BPTABLE*, SINT, UT_DATE, DAILY_CURRENTS* d) {
  *d = DAILY_CURRENTS{};
  for (auto& c : d->Curr) c = {8, 0, -1, 0};
  d->Curr[0] = {0, 20000, 10.0f, 1.5f};
  d->Curr[1] = {7, 80000, -1.0f, 0.0f};
  return 0x80000000u;
}

// ---- The chart engine's searches and the natural-language engine of the fakes: g_found
// features per kind (1 points, 2 lines, 3 areas; object codes), each loaded as "object <code>".

inline std::vector<UCHAR> g_found[4];
inline size_t g_foundNext = 0;
inline std::vector<U32> g_described;  // the codes loaded since the last reset
inline bool g_failText = false;
inline WAYPOINT* Waypoint5(U32 slot) {
  static WAYPOINT w;
  if (slot != 5) return nullptr;
  w = WAYPOINT{};
  std::memcpy(w.sName, "WAYPOINT 123", 12);  // all 12 bytes, no terminator
  w.u16Depth = 1234;
  w.u32DateTime = 1000000;
  return &w;
}
inline ERRORCODE FindOf(SINT kind, FEATURECONTEXT2* f, SINT restart) {
  if (restart) g_foundNext = 0;
  if (g_foundNext >= g_found[kind].size()) return 0x10008111u;
  *f = FEATURECONTEXT2{};
  f->sFeatureRecordInfo.ucS57Type = g_found[kind][g_foundNext++];
  return 0x80000000u;
}
inline ERRORCODE FindPoints(MAPCONTEXT2*, UCHAR, FEATURECONTEXT2* f, SEARCHCONTEXT2*, SINT restart, SINT, SINT) {
  return FindOf(1, f, restart);
}
inline ERRORCODE FindLines(MAPCONTEXT2*, UCHAR, FEATURECONTEXT2* f, SEARCHCONTEXT2*, SINT restart, SINT, SINT, SINT) {
  return FindOf(2, f, restart);
}
inline ERRORCODE FindAreas(MAPCONTEXT2*, UCHAR, FEATURECONTEXT2* f, SEARCHCONTEXT2*, SINT restart, SINT, SINT, SINT) {
  return FindOf(3, f, restart);
}
inline ERRORCODE XpInit(S32, RESOURCECONTEXT2*, RESOURCECONTEXT2*, RESOURCECONTEXT2*, U32) { return 0x80000000u; }
inline ERRORCODE XpReset(XP_OBJSLIST_CONTEXT* list) {
  list->sObjsInfo.iMaxLines = 0;
  g_described.clear();
  return 0x80000000u;
}
// One description of the feature the search found last: its object code.
inline ERRORCODE XpLoad(MAPCONTEXT2*, XP_OBJSLIST_CONTEXT* list, SINT) {
  const S32 n = list->sObjsInfo.iMaxLines;
  if (n < 0 || n >= XP_MAX_DESCRIPTIONS) return 0x8100u;
  const U32 code = list->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
  XP_OBJ_DESCR& d = list->sObjsInfo.sObjDescr[n];
  d.iMaxLines = 1;
  d.uiObjCode[0] = static_cast<XP_OBJECT_CODE>(code);
  list->sObjsInfo.iMaxLines = n + 1;
  g_described.push_back(code);
  return 0x80000000u;
}
inline ERRORCODE XpText(const XP_OBJ_DESCR* d, char* text, BOOL*) {
  const U32 code = d->uiObjCode[0];
  if (g_failText && code == 99) return 0x8100u;
  std::snprintf(text, 64, "object %u", static_cast<unsigned>(code));
  return 0x80000000u;
}

// ---- Station predictions: the chart engine's series of a station (a function of the 15-minute
// step), or failure; the start of the last series asked for, in seconds.

inline int g_predictions = 0;
inline S32 g_lastDayStart = 0;
inline bool g_predictFails = false;
inline double (*g_height)(U32 i) = nullptr;
inline NAV_INFO_PREDICTION (*g_current)(U32 i) = nullptr;
inline U32 SeriesStart(UT_DATETIME start, SINT hours, U32 step) {
  g_predictions++;
  S64 seconds = -1;
  if (!tc_bDateTimeToSeconds(start.Date, start.Time, &seconds)) seconds = -1;
  g_lastDayStart = static_cast<S32>(seconds);
  // The step counts 3-minute units: 25 hours at 5 give 100 values.
  return step == 0 ? 0 : static_cast<U32>(hours) * 20 / step;
}
inline ERRORCODE SeriesTides(BPTABLE*, SINT, UT_DATETIME start, SINT hours, U32 step, TIDE* out) {
  const U32 n = SeriesStart(start, hours, step);
  if (g_predictFails) return 0x8100u;
  for (U32 i = 0; i < n; i++) out[i] = TIDE{0, 0, static_cast<FLOAT>(g_height ? g_height(i) : 0.0)};
  return 0x80000000u;
}
inline ERRORCODE SeriesCurrents(BPTABLE*, SINT, UT_DATETIME start, SINT hours, U32 step, CURRENT* out) {
  const U32 n = SeriesStart(start, hours, step);
  if (g_predictFails) return 0x8100u;
  for (U32 i = 0; i < n; i++) {
    const NAV_INFO_PREDICTION p = g_current ? g_current(i) : NAV_INFO_PREDICTION{0.0, 0.0};
    out[i] = CURRENT{0, 0, static_cast<FLOAT>(p.dDirection), static_cast<FLOAT>(p.dIntensity)};
  }
  return 0x80000000u;
}
// The tide of the fakes: 0.7 + 0.7 sin(2 pi t / 12.42 h).
inline double Tide(U32 i) { return 0.7 + 0.7 * std::sin(2 * M_PI * (i * 0.25) / 12.42); }

}  // namespace chart_info_fakes
