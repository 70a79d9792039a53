// Doubles of the chart information's neighbours for its tests: ports tables of sites (a port
// with the telephone "555 0199" and the services "Fuel" and "Water" with the sub-service
// "Diesel", and the day of a tide and of a current station), the chart engine's searches and a
// natural-language engine that names every found object "object <code>", a map context of a
// chosen range, lake-chart texts, and station predictions (the tide 0.7 + 0.7 sin(2 pi t /
// 12.42 h)). One test program uses them; their state is plain globals that each test resets.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_graph.h"
#include "engine/ch2/ch2_read.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "engine/tide/tc.h"

namespace chart_info_fakes {

// ---- Ports tables: per table index a list of sites (code, position, kind, name)

struct Site {
  SINT code;
  POINT at;
  S32 kind;
  std::string name;
};
inline std::vector<std::vector<Site>> g_tables;
inline bool g_escapeInSearch = false;
// The ports tables handed out: real tables (the graph's prediction sets their local-time offset),
// told apart by their place in this array.
inline BPTABLE g_tableTag[8];

inline void* PortTable(S32 i) { return i < static_cast<S32>(g_tables.size()) ? &g_tableTag[i] : nullptr; }
inline S32 TableIndex(void* t) { return static_cast<S32>(static_cast<BPTABLE*>(t) - g_tableTag); }
inline S32 g_filterQualifier = -1;
inline ERRORCODE SetFilters(void*, S32 q, S32, void*) {
  g_filterQualifier = q;
  return 0x80000000u;
}
inline double Distance(const POINT& a, const POINT& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }
inline SINT Closest(void* t, S32 x, S32 y, SINT* codes, SINT n) {
  if (g_escapeInSearch) throw CH2_READ_ESCAPE{0, 0};
  std::vector<Site> sites;
  for (const Site& s : g_tables[TableIndex(t)]) {
    if (g_filterQualifier == 11 || s.kind == g_filterQualifier) sites.push_back(s);
  }
  const POINT p{x, y};
  std::stable_sort(sites.begin(), sites.end(),
                   [&](const Site& a, const Site& b) { return Distance(a.at, p) < Distance(b.at, p); });
  SINT k = 0;
  for (; k < n && k < static_cast<SINT>(sites.size()); k++) codes[k] = sites[k].code;
  return k;
}
inline const Site* Find(void* t, SINT code) {
  for (const Site& s : g_tables[TableIndex(t)]) {
    if (s.code == code) return &s;
  }
  return nullptr;
}
inline ERRORCODE Coord(void* t, U32 code, POINT* p) {
  const Site* s = Find(t, static_cast<SINT>(code));
  if (s == nullptr) return 0x8100u;
  *p = s->at;
  return 0x80000000u;
}
inline ERRORCODE Qualifier(void* t, U32 code, S32* q) {
  const Site* s = Find(t, static_cast<SINT>(code));
  if (s == nullptr) return 0x8100u;
  *q = s->kind;
  return 0x80000000u;
}
inline ERRORCODE Name(void* t, SINT code, char* name, U32 size) {
  const Site* s = Find(t, code);
  if (s == nullptr) return 0x8100u;
  std::strncpy(name, s->name.c_str(), size - 1);
  return 0x80000000u;
}

// ---- Port services and station days of the fakes

inline ERRORCODE OtherData(void*, SINT code, const char* name, char* value, U32 size) {
  if (code != 1 || std::strcmp(name, "Tel.") != 0) return 0x8100u;
  std::strncpy(value, "555 0199", size - 1);
  return 0x80000000u;
}
inline ERRORCODE Principal(void*, SINT code, BP_SERVICE* out, U32 max, U32* n) {
  if (code != 1 || max < 2) return 0x8100u;
  out[0] = {10, 0};  // "Fuel"
  out[1] = {20, 0};  // "Water"
  *n = 2;
  return 0x80000000u;
}
inline ERRORCODE Sub(void*, SINT, BP_SERVICE svc, BP_SERVICE* out, U32, U32* n) {
  *n = 0;
  if (svc.nCode == 10) {
    out[0] = {11, 1};  // "Diesel"
    out[1] = {12, 1};  // no text
    *n = 2;
  }
  return 0x80000000u;
}
inline ERRORCODE Token(void*, BP_SERVICE svc, char* text, U32 size) {
  const char* t = svc.nCode == 10 ? "Fuel" : svc.nCode == 20 ? "Water" : svc.nCode == 11 ? "Diesel" : nullptr;
  if (t == nullptr) return BP_NO_TEXT;
  std::strncpy(text, t, size - 1);
  return 0x80000000u;
}
inline ERRORCODE Tides(void*, SINT, S32, DAILY_TIDES* d) {
  *d = DAILY_TIDES{};
  d->Tide[0] = {0, 10300, 1.4};
  d->Tide[1] = {1, 163000, 0.0};
  d->Tide[2] = {0, 224500, 1.35};
  for (int i = 3; i < 5; i++) d->Tide[i] = {6, 0, 0.0};
  return 0x80000000u;
}
inline ERRORCODE Currents(void*, SINT, S32, DAILY_CURRENTS* d) {
  *d = DAILY_CURRENTS{};
  for (auto& c : d->Curr) c = {8, 0, -1, 0};
  d->Curr[0] = {0, 20000, 10.0, 1.5};
  d->Curr[1] = {7, 80000, -1.0, 0.0};
  return 0x80000000u;
}
inline void* OtherTable(S32 i) { return PortTable(i); }

// ---- The chart engine's searches and the natural-language engine of the fakes: g_found
// features per kind (object codes), each loaded as "object <code>".

inline std::vector<UCHAR> g_found[4];
inline size_t g_foundNext = 0;
struct Described {
  U32 code;
  std::string text;
};
inline std::vector<Described> g_described;
inline bool g_failText = false;
inline BOOLEAN Waypoint5(U32 slot, WAYPOINT* w) {
  if (slot != 5) return FALSE;
  *w = WAYPOINT{};
  std::memcpy(w->sName, "WAYPOINT 123", 12);  // all 12 bytes, no terminator
  w->u16Depth = 1234;
  w->u32DateTime = 1000000;
  return TRUE;
}
inline ERRORCODE Find(SINT kind, MAPCONTEXT2*, FEATURECONTEXT2* f, SEARCHCONTEXT2*, SINT restart) {
  if (restart) g_foundNext = 0;
  if (g_foundNext >= g_found[kind].size()) return 0x10008111u;
  *f = FEATURECONTEXT2{};
  f->sFeatureRecordInfo.ucS57Type = g_found[kind][g_foundNext++];
  return 0x80000000u;
}
inline void XpInit(S32, RESOURCECONTEXT2*, RESOURCECONTEXT2*, RESOURCECONTEXT2*, S32) {}
inline void XpReset(void) { g_described.clear(); }
inline BOOLEAN XpLoad(MAPCONTEXT2*, FEATURECONTEXT2* f, SINT) {
  const U32 code = f->sFeatureRecordInfo.ucS57Type;
  g_described.push_back({code, "object " + std::to_string(code)});
  return TRUE;
}
inline U32 XpCount(void) { return static_cast<U32>(g_described.size()); }
inline U32 XpCode(U32 i) { return g_described[i].code; }
inline BOOLEAN XpText(U32 i, char* text, U32 size) {
  if (g_failText && g_described[i].code == 99) return FALSE;
  std::strncpy(text, g_described[i].text.c_str(), size - 1);
  return TRUE;
}

// The chart engine's map at a point: a range of g_rangeNm, no guide file.
inline float g_rangeNm = 1.0f;
inline BOOLEAN MapContext(CHART_FILETYPE e, const POINT*, MAPCONTEXT2* map, RESOURCECONTEXT2** res) {
  if (e != CHART_FILETYPE_NV2) return FALSE;
  *map = MAPCONTEXT2{};
  map->sMapView.fRange = g_rangeNm;
  if (res != nullptr) *res = nullptr;
  return TRUE;
}
inline BOOLEAN Vendor(void) { return TRUE; }

// Lake-chart texts: g_lakeCount of them.
inline int g_lakeCount = 0, g_lakeNext = 0, g_lakeEnds = 0;
inline std::string g_lakeText;
inline BOOLEAN LakeBegin(double, double) {
  g_lakeNext = 0;
  return g_lakeCount > 0 ? TRUE : FALSE;
}
inline const char* LakeNext(void) {
  if (g_lakeNext >= g_lakeCount) return nullptr;
  g_lakeText = "lake text " + std::to_string(g_lakeNext++);
  return g_lakeText.c_str();
}
inline void LakeEnd(void) { g_lakeEnds++; }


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
