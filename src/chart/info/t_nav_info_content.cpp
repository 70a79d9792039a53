// The chart information content: position, lake-chart texts, sites and port-services guide.
#include "chart/info/t_nav_info_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/navmath/u_nav_position.h"
#include "chart/chart_seams.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_decorations.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/info/t_chart_info.h"
#include "chart/info/t_nav_info_details.h"
#include "chart/info/t_nav_info_graph.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "engine/ais_pool.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info_format.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_text.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "engine/xp/xp.h"
#include "gfx/text/u_wstring.h"

namespace {

// Collects what is known about a chart point and adds it, line by line, to the chart-information
// window. T_NAV_INFO_vFill starts the work: a cursor on a waypoint gives the waypoint's block
// alone, anything else gives the position, lake texts, a nearby vessel and then
// T_NAV_INFO_vAddChartInfo, which looks up chart objects, port sites and guide entries. Engine
// results pass through shared static buffers (object list, service tree, guide lines), so one
// lookup must finish before another starts. Most steps stop when the window has closed or refuses
// a line, and lines already added stay.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Latitude = U_WSTRING_ENGLISH_TEXTS("Latitude");
TABLE Longitude = U_WSTRING_ENGLISH_TEXTS("Longitude");
TABLE Waypoint = U_WSTRING_ENGLISH_TEXTS("Waypoint");
TABLE Depth = U_WSTRING_ENGLISH_TEXTS("Depth");
TABLE Time = U_WSTRING_ENGLISH_TEXTS("Time");
TABLE Date = U_WSTRING_ENGLISH_TEXTS("Date");

// The search distance is 5/128 of the map view's range, so it grows with the view: a range of
// 12,800 gives a limit of 500.
constexpr double RANGE_TO_LIMIT = 0.0390625;
// Longest lake text taken from the enumeration, without its terminator; a longer one is cut here.
constexpr U32 LAKE_TEXT_BYTES = 87;
constexpr U32 SITE_NAME_BYTES = 176;
constexpr UCHAR GUIDE_LAYER = 188;
constexpr UCHAR GUIDE_OBJECT = 214;

// The guide's format rows: prefix, attribute, list separator, postfix, line.
struct PSG_INFO_FORMAT {
  // Prefix and postfix are written whenever the attribute is found, even if its value yields no
  // text. Each fits 20 bytes with its terminator.
  char sPrefix[20];
  U16 u16Attribute;
  char sListSep[20];
  char sPostfix[20];
  // Index into acLine and abPresent of PSG_LINES, so it must stay below PSG_LINE_COUNT. Rows with
  // the same number are joined on one line.
  U32 eLineType;
};
const PSG_INFO_FORMAT s_PsgInfoFormat[13] = {
    {"-", 204, "", "-", 0},        {"--", 205, ", ", "--", 1},      {"", 109, "", "", 2},
    {"", 223, "", "", 3},          {"", 224, "", ", ", 4},          {"", 226, "", " ", 4},
    {"", 202, "", "", 4},          {"", 106, "", "", 5},            {"tel: ", 221, "", "", 6},
    {"toll-free: ", 212, "", "", 7}, {"fax: ", 211, "", "", 8},     {"email: ", 210, "", "", 9},
    {"http://", 222, "", "", 10},
};

// Site kinds and their labels.
const char* s_pcSiteLabel(S32 nQualifier) {
  switch (nQualifier) {
    case 1: return "PORT: ";
    case 2: return "POINT OF INTEREST: ";
    case 3: return "LAKE OR POND: ";
    case 4: return "TOWN: ";
    case 5: return "TIDE STATION: ";
    case 6: return "CURRENT STATION: ";
    // An unknown kind gets an empty label, so the site's name is still shown, on its own.
    default: return "";
  }
}

// The natural-language engine's set-up for one lookup.
void s_vXpInit(S32 nLanguage, RESOURCECONTEXT2* a, RESOURCECONTEXT2* b, RESOURCECONTEXT2* c, S32 nDepth) {
  CHART_SEAM(xp_Init)(nLanguage, a, b, c, static_cast<U32>(nDepth));
}
// The object list of the chart-information queries (one query at a time, in this task).
XP_OBJSLIST_CONTEXT s_xpList;
// Must run before the loads of each search, or the descriptions of the previous kind would be
// converted a second time.
void s_vXpReset(void) { CHART_SEAM(xp_reset_objectinfo_list)(&s_xpList); }
BOOLEAN s_bXpLoad(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, SINT nKind) {
  // The load call takes the feature from the list's own context, so it is copied there first.
  s_xpList.sFeatureCtx = *pFeature;
  return CHART_SEAM(xp_load_object_info)(pMap, &s_xpList, nKind) == ENG_SUCCESS ? TRUE : FALSE;
}
// The count is forced into 0..XP_MAX_DESCRIPTIONS, so an index below it stays inside sObjDescr
// whatever the engine reports.
U32 s_u32XpCount(void) {
  const S32 n = s_xpList.sObjsInfo.iMaxLines;
  return n < 0 ? 0u : static_cast<U32>(std::min<S32>(n, XP_MAX_DESCRIPTIONS));
}
// The code of the description's first line stands for the whole. 0 is returned for a bad index or
// an empty description, and it matches neither of the codes that T_NAV_INFO_vConvertObjectList
// treats specially.
U32 s_u32XpObjectCode(U32 u32Index) {
  if (u32Index >= s_u32XpCount()) return 0;
  const XP_OBJ_DESCR& d = s_xpList.sObjsInfo.sObjDescr[u32Index];
  return d.iMaxLines > 0 ? d.uiObjCode[0] : 0u;
}
// Reads the text into a full-size local buffer first, so that a smaller caller's buffer gets a cut
// but terminated copy. On FALSE the caller's buffer is untouched.
BOOLEAN s_bXpText(U32 u32Index, char* pcText, U32 u32Size) {
  if (u32Index >= s_u32XpCount() || u32Size == 0) return FALSE;
  char text[XP_TEXT_SIZE] = {};
  BOOL bAbbreviation = FALSE;
  // Results below 0x10000000 count as failures; a higher one is accepted even if it is not plain
  // success.
  if (CHART_SEAM(xp_GetNaturalLanguageString)(&s_xpList.sObjsInfo.sObjDescr[u32Index], text, &bAbbreviation) <
      0x10000000u)
    return FALSE;
  // u32Size includes the terminator: with a size of 10, a text of 12 characters is cut to 9.
  const size_t n = std::min<size_t>(std::strlen(text), u32Size - 1);
  std::memcpy(pcText, text, n);
  pcText[n] = '\0';
  return TRUE;
}
// A copy of the waypoint in a slot, taken under RES_NAV_DATA; FALSE for an empty slot.
BOOLEAN s_bGetWaypoint(U32 u32Slot, WAYPOINT* pWaypoint) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* w = CHART_SEAM(T_NAV_pGetWaypoint)(u32Slot);
  if (w != nullptr) *pWaypoint = *w;
  L_MUTEX_Unlock(RES_NAV_DATA);
  // After the unlock the pointer is just compared with null; the waypoint it points to may already
  // be changing, which is why the caller works on the copy.
  return w != nullptr ? TRUE : FALSE;
}
// The searches by kind: 1 points (all layers), 2 lines (within 10), 3 areas.
ERRORCODE s_eFind(SINT nKind, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch, SINT nRestart) {
  // nRestart 1 begins a search and 0 continues it, so the caller must keep the same feature and
  // search contexts between calls. Kinds other than 1 and 2 are searched as areas.
  switch (nKind) {
    case 1: return CHART_SEAM(ch2_FindPoint)(pMap, 0, pFeature, pSearch, nRestart, 1, 1);
    case 2: return CHART_SEAM(ch2_FindLine)(pMap, 0, pFeature, pSearch, nRestart, 1, 1, 0);
    default: return CHART_SEAM(ch2_FindArea)(pMap, 0, pFeature, pSearch, nRestart, 1, 1, 0);
  }
}
// The engine's ports database.
BPTABLE* s_pBp(void* pTable) { return static_cast<BPTABLE*>(pTable); }
// The result goes through a local SINT because the engine's type differs from the caller's. *q is
// written on failure too, so the return value has to be checked before using it.
ERRORCODE s_eGetSiteQualifier(void* pTable, U32 code, S32* q) {
  SINT v = 0;
  const ERRORCODE e = CHART_SEAM(bp_GetSiteQualifier)(s_pBp(pTable), static_cast<SINT>(code), &v);
  *q = v;
  return e;
}
// The named datum of a port as text (a number written out).
ERRORCODE s_eGetOtherDataByName(void* pTable, SINT nCode, const char* pcName, char* pcValue, U32 u32Size) {
  OTHERDATA o{};
  const ERRORCODE e = CHART_SEAM(bp_GetOtherDataByName)(s_pBp(pTable), nCode, pcName, &o);
  // On failure the caller's buffer keeps its content. A null or zero-sized buffer is accepted and
  // merely asks whether the datum exists.
  if (e != ENG_SUCCESS || pcValue == nullptr || u32Size == 0) return e;
  const ATTRIBUTEVALUE& v = o.AttribValue[0];
  // The attribute type tells which member of the value is filled in. Types other than string,
  // float and integer are printed as unsigned numbers.
  switch (o.AttributeType) {
    case ATTRIB_STRING: T_NAV_INFO_vCopyTableText(pcValue, u32Size, v.String, BP_TEXT_BYTES - 1); break;
    case ATTRIB_FLOAT: std::snprintf(pcValue, u32Size, "%g", v.Float); break;
    case ATTRIB_INTEGER: std::snprintf(pcValue, u32Size, "%ld", v.SignedInteger); break;
    default: std::snprintf(pcValue, u32Size, "%lu", v.UnSignedInteger); break;
  }
  return e;
}
// The service tree of the last port asked for (the chart-info task's alone).
PORTSERV s_aPortServices[BP_MAX_SERVICES];
// The table and port that s_aPortServices was built for. A null table marks the tree as not
// usable.
void* s_pvTreeTable = nullptr;
SINT s_nTreeCode = -1;
// Builds the service tree, or keeps the present one if it belongs to the same table and port.
// s_ePrincipalServices forces a rebuild, and the s_eSubServices calls that follow for that port
// reuse the result.
bool s_bTree(void* pTable, SINT nCode, bool bRebuild) {
  if (!bRebuild && s_pvTreeTable == pTable && s_nTreeCode == nCode) return true;
  // Cleared before the engine overwrites the array, so that a failed build is not taken for the
  // earlier port's tree on the next call.
  s_pvTreeTable = nullptr;
  const ERRORCODE e = CHART_SEAM(bp_GetPortBPServices)(s_pBp(pTable), nCode, s_aPortServices, BP_MAX_SERVICES);
  // An item left out for lack of nodes or a bad index still leaves a tree to show.
  if (e != ENG_SUCCESS && e != BP_LIST_FULL && e != BP_FILTERED && e != BP_INDEX_OUT_OF_RANGE) return false;
  s_pvTreeTable = pTable;
  s_nTreeCode = nCode;
  return true;
}
// Unpacks the engine's flat list, a count followed by two numbers per service, swapping each pair:
// {2, 7, 1, 9, 3} gives {1, 7} and {3, 9}. A list that was full still counts as success with the
// entries that fitted. On an error the count is not written, so callers set it to 0 beforehand.
ERRORCODE s_eListServices(ERRORCODE e, const SINT* list, BP_SERVICE* pServices, U32 u32Max, U32* pu32Count) {
  if (e != ENG_SUCCESS && e != BP_LIST_FULL) return e;
  // A negative count becomes 0 and a large one is cut to the caller's array.
  const U32 n = std::min<U32>(static_cast<U32>(std::max<SINT>(list[0], 0)), u32Max);
  for (U32 k = 0; k < n; k++) pServices[k] = BP_SERVICE{list[2 * k + 2], list[2 * k + 1]};
  *pu32Count = n;
  return ENG_SUCCESS;
}
// Lists the top services of a port from a freshly built tree, which then serves the sub-service
// queries for the same port.
ERRORCODE s_ePrincipalServices(void* pTable, SINT nCode, BP_SERVICE* pServices, U32 u32Max, U32* pu32Count) {
  *pu32Count = 0;
  if (!s_bTree(pTable, nCode, true)) return BP_NO_SERVICES;
  // One count plus two numbers per service. Being static, the list is overwritten by the next
  // call, so the entries are copied out before returning.
  static SINT list[1 + 2 * BP_MAX_SERVICES];
  const SINT cap = static_cast<SINT>(std::min<U32>(u32Max, BP_MAX_SERVICES));
  return s_eListServices(CHART_SEAM(bp_GetPortPrincipalServices)(&s_aPortServices[0], list, cap), list, pServices, u32Max,
                         pu32Count);
}
// Lists the services below one principal service. The tree is built here only if the last one was
// for another port or table.
ERRORCODE s_eSubServices(void* pTable, SINT nCode, BP_SERVICE service, BP_SERVICE* pServices, U32 u32Max,
                             U32* pu32Count) {
  *pu32Count = 0;
  if (!s_bTree(pTable, nCode, false)) return BP_NO_SERVICES;
  static SINT list[1 + 2 * BP_MAX_SERVICES];
  const SINT cap = static_cast<SINT>(std::min<U32>(u32Max, BP_MAX_SERVICES));
  return s_eListServices(CHART_SEAM(bp_GetPortSubServices)(&s_aPortServices[0], service.nType, service.nCode, list, cap), list,
                         pServices, u32Max, pu32Count);
}
// The size is cut to the largest signed value, as a greater one would turn negative in the
// conversion to SINT.
ERRORCODE s_eGetToken(void* pTable, BP_SERVICE service, char* pcText, U32 u32Size) {
  return CHART_SEAM(bp_GetToken)(s_pBp(pTable), service.nType, service.nCode, pcText,
                     static_cast<SINT>(std::min<U32>(u32Size, 0x7FFFFFFFu)));
}

// Declared ahead because the daily tables below need the offset before its definition.
S32 s_s32LocalOffset(void);

// The day's tables of the chart engine for a day number (days since 1970 in the table's local
// time); the table's local time offset is the unit's (time zone and daylight saving).
bool s_bDayToDate(S32 nDay, UT_DATE* pDate) {
  // The product is made in 64 bits: from day 24,856 on, the seconds no longer fit in a signed
  // 32-bit number. Day 1 gives 86,400, which is 2 January 1970.
  UT_TIME t = 0;
  return tc_bSecondsToDateTime(static_cast<S64>(nDay) * 86400, pDate, &t) != FALSE;
}
ERRORCODE s_eDailyTides(void* pTable, SINT nCode, S32 nDay, DAILY_TIDES* pDay) {
  UT_DATE date = 0;
  if (!s_bDayToDate(nDay, &date)) return TC_ERR_CONVERSION;
  // The offset is handed over inside the table, so it must be written before the query. Writing it
  // each time also picks up a changed time zone or daylight saving setting.
  s_pBp(pTable)->HarmonicInfoTable.LocalTimeOffset = s_s32LocalOffset();
  return CHART_SEAM(tc_DailyTidesByPortCode)(s_pBp(pTable), nCode, date, pDay);
}
// Works like s_eDailyTides, including the offset that has to be in the table before the query.
ERRORCODE s_eDailyCurrents(void* pTable, SINT nCode, S32 nDay, DAILY_CURRENTS* pDay) {
  UT_DATE date = 0;
  if (!s_bDayToDate(nDay, &date)) return TC_ERR_CONVERSION;
  s_pBp(pTable)->HarmonicInfoTable.LocalTimeOffset = s_s32LocalOffset();
  return CHART_SEAM(tc_DailyCurrentsByPortCode)(s_pBp(pTable), nCode, date, pDay);
}

// A label of the block pools: the text-table text followed by ": ", handed to the window.
char* s_pcLabel(DB_TEXT_TABLE pText) {
  // The modulo keeps the index inside the text table for an unexpected language number.
  const char* t = pText[static_cast<U32>(nCurrentLanguage()) % DB_LANGUAGE_COUNT];
  // Three bytes are kept back for the colon, the space and the terminator.
  const size_t n = std::min<size_t>(std::strlen(t), NAV_INFO_BLOCK_TEXT - 3);
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(NAV_INFO_BLOCK_BYTES));
  // The allocation does not wait, so it can fail. Callers treat a null label like a refused line
  // and stop.
  if (p == nullptr) return nullptr;
  std::memset(p, 0, NAV_INFO_BLOCK_BYTES);
  std::memcpy(p, t, n);
  std::memcpy(p + n, ": ", 2);
  return p;
}

NAV_FORMAT_ENUM s_ePosFormat(void) {
  U32 u = 6;
  // The value is set to 6 again after a failed fetch, so whatever the fetch may have left in it is
  // not used as a format.
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u, nullptr, nullptr)) u = 6;
  return static_cast<NAV_FORMAT_ENUM>(u);
}

// The two labelled position lines; FALSE when one was refused.
bool s_bPositionLines(const POSITION& pos, U32 nIndent) {
  // Format and language are read once, so that both lines are written the same way even if a
  // setting changes in between.
  const NAV_FORMAT_ENUM eFormat = s_ePosFormat();
  const U32 nLang = static_cast<U32>(nCurrentLanguage());
  char value[96] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, value, eFormat, nLang, IPS_SPACE);
  char* label = s_pcLabel(Latitude);
  // In these calls TRUE goes with a block from H_MEMORY that is handed over, here the label; FALSE
  // goes with literals and buffers that stay with the caller. A wrong flag would upset who owns
  // the block.
  if (label == nullptr || !T_NAV_INFO_bAddChartInfoLine(label, value, TRUE, nIndent)) return false;
  std::memset(value, 0, sizeof value);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, value, eFormat, nLang, IPS_SPACE);
  label = s_pcLabel(Longitude);
  return label != nullptr && T_NAV_INFO_bAddChartInfoLine(label, value, TRUE, nIndent);
}

// The six lines of a waypoint; the first refused line ends them.
void s_vWaypointLines(const WAYPOINT& w, const POSITION& pos) {
  // One byte longer than the stored name and zeroed, so a name that fills its whole field still
  // ends properly.
  char name[sizeof w.sName + 1] = {};
  std::memcpy(name, w.sName, sizeof w.sName);
  char* label = s_pcLabel(Waypoint);
  if (label == nullptr || !T_NAV_INFO_bAddChartInfoLine(label, name, TRUE, 0) || !s_bPositionLines(pos, 0)) return;
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  // The stored depth is in hundredths of a metre: 1250 is 12.5 m, which becomes about 41 when the
  // depth unit is feet.
  const double depth =
      dConvertFromInternal(dConvertToInternal(w.u16Depth / 100.0, D_DEPTH, U_METRES), D_DEPTH, unit);
  char value[96] = {};
  T_INFO_vFormatDepth(depth, unit, value, FALSE);
  const char* unitText = H_DATABASE_pcUnitsString(unit, static_cast<U32>(nCurrentLanguage()));
  if (unitText != nullptr) std::strncat(value, unitText, sizeof value - std::strlen(value) - 1);
  label = s_pcLabel(Depth);
  if (label == nullptr || !T_NAV_INFO_bAddChartInfoLine(label, value, TRUE, 1)) return;
  char time[64] = {}, date[64] = {};
  // One call fills both the time and the date, which are then added as separate lines.
  T_INFO_vFormatTime(static_cast<time_t>(w.u32DateTime), FALSE, TRUE, time, date, nullptr);
  label = s_pcLabel(Time);
  if (label == nullptr || !T_NAV_INFO_bAddChartInfoLine(label, time, TRUE, 1)) return;
  label = s_pcLabel(Date);
  if (label != nullptr) T_NAV_INFO_bAddChartInfoLine(label, date, TRUE, 1);
}

// The lake-chart texts at the point; the enumeration is always ended (also when the window
// refuses a text) so that neither it nor "Retrieving Data" is left open.
void s_vLakeTexts(const POSITION& chartPos) {
  // If the enumeration does not begin there is nothing to end, so returning here is correct; after
  // this point the way out must pass the call that ends it.
  if (!U_CHART_GENERIC_bEnumChartInfoBegin(chartPos.lat, chartPos.lon)) return;
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  for (const char* t = U_CHART_GENERIC_pcEnumChartInfoNext(); t != nullptr; t = U_CHART_GENERIC_pcEnumChartInfoNext()) {
    const size_t n = strnlen(t, LAKE_TEXT_BYTES);
    // The wide form needs two bytes per character and a two-byte terminator: a text of 3
    // characters takes 8 bytes, against 4 in the plain form.
    const U32 size = static_cast<U32>(bWide ? 2 * n + 2 : n + 1);
    auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(size));
    if (p == nullptr) break;
    std::memset(p, 0, size);
    for (size_t i = 0; i < n; i++) {
      // Wide characters are stored high byte first. The high byte stays 0 from the clearing above,
      // so "A" becomes 00 41.
      if (bWide) p[2 * i + 1] = t[i];
      else p[i] = t[i];
    }
    if (!T_NAV_INFO_bAddChartInfoLine(nullptr, p, TRUE, 0)) break;
  }
  U_CHART_GENERIC_pcEnumChartInfoEnd();
}

// The station's local time: the unit's time zone "SLTZ" (minutes) and daylight saving "SDST".
S32 s_s32LocalOffset(void) {
  S32 zone = 0;
  U32 dst = 0;
  if (!H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr) ||
      !H_DATABASE_bFetchU32(FCID("SDST"), &dst, nullptr, nullptr)) {
    // If either setting cannot be read the offset is 0, so times are then treated as UTC.
    return 0;
  }
  // Result in seconds: a zone of -300 minutes with daylight saving gives -18,000 + 3,600 =
  // -14,400.
  return zone * 60 + (dst != 0 ? 3600 : 0);
}

// The graph of the first tide or current station listed (the window ignores later ones).
void s_vStationGraph(void* pTable, SINT nCode, bool bTide) {
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid clock the graph is still requested, with time 0, whereas s_vStationDay then
  // lists nothing.
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, &bValid, nullptr) || !bValid) now = 0;
  const BOOLEAN bKind = bTide ? TRUE : FALSE;
  const NAV_INFO_GRAPH_REQUEST r{pTable, nCode, bKind, static_cast<S32>(now), s_s32LocalOffset()};
  T_NAV_INFO_bStartGraph(&r);
}

// Indexed by the extreme's type. Type 6 does not get here from s_vStationDay, which skips it, and
// higher types read "Unknown".
const char* s_pcTideLabel(U8 t) {
  static const char* const labels[6] = {"High Tide: ",   "Low Tide: ",    "Up Tide: ",
                                        "Down Tide: ",   "Rising Tide: ", "Falling Tide: "};
  return t < 6 ? labels[t] : "Unknown: ";
}
// Indexed by the event's type, 0 to 7; s_vStationDay skips type 8 before asking for a label.
const char* s_pcCurrentLabel(U8 t) {
  static const char* const labels[8] = {"Max Flood:",   "Max Ebb:",      "Slack Before Flood:", "Slack Before Ebb:",
                                        "Flood Current:", "Ebb Current:", "Indirect Current:",   "Slack:"};
  return t < 8 ? labels[t] : "Unknown";
}

// The time of an extreme (hhmmss) as the unit shows the time of day.
void s_vEventTime(S32 hhmmss, S32 nOffset, char* pcOut) {
  // The time is packed in decimal digits: 143015 gives hour 14 and minute 30, and the seconds are
  // dropped.
  const S32 hh = hhmmss / 10000, mm = (hhmmss / 100) % 100;
  // Taking the offset away turns local time back into UTC for the formatter. The two added days
  // keep the result positive for early hours and do not alter the time of day. With an offset of
  // 7,200, 14:30 becomes 52,200 + 172,800 - 7,200 = 217,800, which is 12:30 UTC on the third day.
  const time_t t = static_cast<time_t>((hh * 60 + mm) * 60 + 172800 - nOffset);
  char date[64] = {};
  T_INFO_vFormatTime(t, FALSE, TRUE, pcOut, date, nullptr);
}

// The day's tide extremes or current events of a station; a refused line ends the list.
void s_vStationDay(void* pTable, SINT nCode, bool bTide) {
  const S32 offset = s_s32LocalOffset();
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, &bValid, nullptr) || !bValid) return;
  // The day is counted in local time, as the tables expect. At 1,700,000,000 the UTC day is
  // 19,675, but with an offset of 7,200 it is already 19,676. The sum is made in 64 bits so that
  // it cannot overflow.
  const S32 day = static_cast<S32>((static_cast<S64>(now) + offset) / 86400);
  char value[160], time[64];
  if (bTide) {
    DAILY_TIDES d{};
    if (s_eDailyTides(pTable, nCode, day, &d) != ENG_SUCCESS) return;
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
    const char* unitText = H_DATABASE_pcUnitsString(unit, static_cast<U32>(nCurrentLanguage()));
    for (const TIDE& e : d.Tide) {
      // Entries of type 6 give no line, and the rest of the array is still read.
      if (e.Type == 6) continue;
      std::memset(time, 0, sizeof time);
      s_vEventTime(static_cast<S32>(e.Time), offset, time);
      // The height comes in metres and goes through the internal unit to the depth unit of the
      // settings.
      const double h = dConvertFromInternal(dConvertToInternal(e.Intensity, D_DEPTH, U_METRES), D_DEPTH, unit);
      std::snprintf(value, sizeof value, "%s %3.2f%s", time, h, unitText != nullptr ? unitText : "");
      if (!T_NAV_INFO_bAddChartInfoLine(s_pcTideLabel(e.Type), value, FALSE, 0)) return;
    }
    return;
  }
  DAILY_CURRENTS d{};
  if (s_eDailyCurrents(pTable, nCode, day, &d) != ENG_SUCCESS) return;
  const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED), headingUnit = H_DATABASE_CurrentUnits(D_HEADING);
  const char* speedText = H_DATABASE_pcUnitsString(speedUnit, static_cast<U32>(nCurrentLanguage()));
  const char* headingText = H_DATABASE_pcUnitsString(headingUnit, static_cast<U32>(nCurrentLanguage()));
  float variation = 0;
  BOOLEAN bVariation = FALSE;
  // The variation is fetched and applied only for a magnetic heading unit, and only when its value
  // is valid.
  const bool bMagnetic = headingUnit == U_DEG_MAGNETIC &&
                         H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, &bVariation, nullptr) && bVariation;
  for (const CURRENT& e : d.Curr) {
    if (e.Type == 8) continue;
    std::memset(time, 0, sizeof time);
    s_vEventTime(static_cast<S32>(e.Time), offset, time);
    size_t n = static_cast<size_t>(std::snprintf(value, sizeof value, "%s", time));
    // A speed of 0 or less is left out of the line. snprintf returns the length it wanted, which
    // may exceed the buffer, so n is checked before it is subtracted from the size.
    if (e.Intensity > 0 && n < sizeof value) {
      const double v = dConvertFromInternal(dConvertToInternal(e.Intensity, D_SPEED, U_KNOTS), D_SPEED, speedUnit);
      n += static_cast<size_t>(
          std::snprintf(value + n, sizeof value - n, " %3.2f%s", v, speedText != nullptr ? speedText : ""));
    }
    // A negative direction means no direction is printed.
    if (e.Direction >= 0 && n < sizeof value) {
      // Adding 360 before the remainder keeps the result from going negative: direction 10 with
      // variation 15 gives 355.
      const double dir = bMagnetic ? std::fmod(e.Direction + 360 - variation, 360) : e.Direction;
      std::snprintf(value + n, sizeof value - n, " %03.0f%s", dir, headingText != nullptr ? headingText : "");
    }
    if (!T_NAV_INFO_bAddChartInfoLine(s_pcCurrentLabel(e.Type), value, FALSE, 2)) return;
  }
}

// The sites of every ports table within the limit of p, nearest first.
void s_vSites(const POINT& p, const POSITION& pDeg, double dLimit) {
  // Empty slots and tables that refuse the filters are passed over; a closed window ends the whole
  // search.
  for (S32 t = 0; t < CHART_MAX_CHARTS && T_NAV_INFO_bIsOpen(); t++) {
    void* table = g_pBluePagesTable[t];
    if (table == nullptr) continue;
    if (ENG_bIsError(T_NAV_INFO_eSetSiteFilters(table, 11, 3, nullptr))) continue;
    SINT codes[5] = {};
    // At most five sites per table are looked at, and the count is cut to the size of codes.
    const SINT n = std::min<SINT>(T_NAV_INFO_nClosestPortCodes(table, p.x, p.y, codes, 5), 5);
    for (SINT k = 0; k < n && T_NAV_INFO_bIsOpen(); k++) {
      POINT site{};
      if (T_NAV_INFO_eGetPortCoord(table, static_cast<U32>(codes[k]), &site) != ENG_SUCCESS) break;
      POSITION siteDeg{};
      FLOAT fAngle = 0, fDist = 0;
      if (nv_MeterToDegr(&site, &siteDeg) != ENG_SUCCESS) break;
      // A site exactly at the point has no bearing: its distance is 0.
      const bool bHere = site.x == p.x && site.y == p.y;
      // The distance needs the bearing first, so the two calls are chained. As the codes come
      // nearest first, the first site beyond the limit ends this table; the next table is still
      // searched.
      if (!bHere && (nv_RouteAngle(&p, &site, &fAngle) != ENG_SUCCESS ||
                     nv_CalcDistance(&pDeg, &siteDeg, fAngle, &fDist) != ENG_SUCCESS || fDist > dLimit)) {
        break;
      }
      POINT nav{};
      // The search runs in the chart frame, but the position shown must be in the navigation
      // frame, so the site is shifted back before its degrees are made.
      T_CHART_INFO_vToNavigationFrame(&site, &nav);
      POSITION navDeg{};
      if (nv_MeterToDegr(&nav, &navDeg) != ENG_SUCCESS) break;
      S32 q = 0;
      if (s_eGetSiteQualifier(table, static_cast<U32>(codes[k]), &q) != ENG_SUCCESS) break;
      char name[SITE_NAME_BYTES + 1] = {};
      if (T_NAV_INFO_eGetPortName(table, codes[k], name, SITE_NAME_BYTES) != ENG_SUCCESS) break;
      name[SITE_NAME_BYTES] = '\0';
      // A name already in the window ends this table's sites, which also keeps a site found in two
      // tables from being listed twice.
      if (T_NAV_INFO_bLineExists(name)) break;
      if (!T_NAV_INFO_bAddChartInfoLine(s_pcSiteLabel(q), name, FALSE, 0) || !s_bPositionLines(navDeg, 0)) break;
      if (q == 1 && T_NAV_INFO_eGetPortServices(table, g_pBluePagesTable2[t], codes[k]) != ENG_SUCCESS) break;
      // Tide (5) and current (6) stations get the day's events as lines first and then the graph.
      if (q == 5 || q == 6) {
        s_vStationDay(table, codes[k], q == 5);
        s_vStationGraph(table, codes[k], q == 5);
      }
    }
  }
}

// The natural-language engine's language code of the current language, and its depth unit.
S32 s_s32EngineLanguage(void) { return T_CHART_nChartTextLanguage(static_cast<LANGUAGE>(nCurrentLanguage())); }
// The engine's codes are 2 for feet and 3 for fathoms; any other unit, metres included, gives 1.
S32 s_s32EngineDepthUnit(void) {
  const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DEPTH);
  return u == U_FEET ? 2 : (u == U_FATHOMS ? 3 : 1);
}

// One search of a kind (1 points, 3 areas, 2 lines): every found object but the left-out codes
// loaded, then the descriptions turned into lines.
void s_vObjects(MAPCONTEXT2* pMap, const POINT& p, SINT nKind, double dMaxDistance) {
  if (!T_NAV_INFO_bIsOpen()) return;
  s_vXpReset();
  SEARCHCONTEXT2 search{};
  search.sCriteria.usVALFLAG = 2;
  // Despite the field names these are chart-frame Mercator metres, y for latitude and x for
  // longitude, not degrees.
  search.sCriteria.lLatitudeCoordinates = p.y;
  search.sCriteria.lLongitudeCoordinates = p.x;
  search.sCriteria.fMaxDistance = static_cast<FLOAT>(dMaxDistance);
  FEATURECONTEXT2 feature{};
  // The first pass starts the search and later ones continue it. The restart flag is cleared in
  // the loop's own step, so it is also cleared when a left-out code skips the body.
  for (SINT restart = 1; T_NAV_INFO_bIsOpen() && s_eFind(nKind, pMap, &feature, &search, restart) == ENG_SUCCESS;
       restart = 0) {
    const UCHAR code = feature.sFeatureRecordInfo.ucS57Type;
    if (nKind == 1 && (code == 136 || code == 201)) continue;
    if (nKind == 3 && code == 82) continue;
    // The result is not needed: an object that cannot be loaded is passed over and the search goes
    // on.
    s_bXpLoad(pMap, &feature, nKind);
  }
  // Conversion waits until the search is finished, because a description can replace the line of
  // an earlier one.
  T_NAV_INFO_vConvertObjectList();
}

// Carries the guide's contexts through the untyped pointer of the two reader callbacks. It borrows
// its pointers, so the contexts must outlive the call to T_NAV_INFO_bComposeGuideLines.
struct GUIDE_READ {
  MAPCONTEXT2* pMap;
  FEATURECONTEXT2* pFeature;
  RESOURCECONTEXT2* pResources;
};
ERRORCODE s_eGuideAttribute(void* pContext, ATTRIBUTEINFO2* pAttribute, SINT nCode) {
  auto* g = static_cast<GUIDE_READ*>(pContext);
  return ch2_GetSpecificAttribute(g->pMap, g->pFeature, pAttribute, nCode);
}
ERRORCODE s_eGuideResource(void* pContext, UINT16 u16Id, UCHAR* pText, UINT16* pu16Length) {
  auto* g = static_cast<GUIDE_READ*>(pContext);
  // A guide without text resources reports the text as not found; the line is then composed
  // without that value.
  if (g->pResources == nullptr) return CH2_TEXT_NOT_FOUND;
  return ch2_GetResourceText(u16Id, g->pResources, pText, pu16Length);
}

// Appends as much as fits in PSG_LINE_BYTES with the terminator. The used length is capped one
// below the size, so the room cannot wrap below zero.
void s_vAppend(char* pLine, const char* pText) {
  const size_t used = strnlen(pLine, PSG_LINE_BYTES - 1);
  const size_t room = PSG_LINE_BYTES - 1 - used;
  const size_t n = std::min(room, std::strlen(pText));
  std::memcpy(pLine + used, pText, n);
  pLine[used + n] = '\0';
}
void s_vAppendAnd(char* pLine, const char* pText, U32 u32Bytes) {
  const size_t used = strnlen(pLine, PSG_LINE_BYTES - 1);
  // The remaining size passed on includes the terminator, as T_NAV_INFO_vCopyWithAnd expects.
  T_NAV_INFO_vCopyWithAnd(pLine + used, static_cast<U32>(PSG_LINE_BYTES - used), pText, u32Bytes);
}

// The guide objects near p in the chart's port-services guide file.
void s_vGuide(MAPCONTEXT2& map, RESOURCECONTEXT2* pResources, const POINT& p, double dLimit) {
  SEARCHCONTEXT2 search{};
  search.sCriteria.ucS57Type = GUIDE_OBJECT;
  search.sCriteria.usVALFLAG = 2;
  search.sCriteria.lLatitudeCoordinates = p.y;
  search.sCriteria.lLongitudeCoordinates = p.x;
  search.sCriteria.fMaxDistance = static_cast<FLOAT>(dLimit);
  FEATURECONTEXT2 feature{};
  SINT restart = 1;
  while (T_NAV_INFO_bIsOpen() && ch2_FindPoint(&map, GUIDE_LAYER, &feature, &search, restart, 1, 1) == ENG_SUCCESS) {
    // Cleared at the top of the body, so that the continue statements below go on to the next
    // object instead of starting the search again.
    restart = 0;
    GUIDE_READ read{&map, &feature, pResources};
    static PSG_LINES lines;  // the chart-info task's alone; too large for its stack
    if (!T_NAV_INFO_bComposeGuideLines(s_eGuideAttribute, s_eGuideResource, &read, &lines)) continue;
    // Large enough for all lines at full length, so the joining cannot run over.
    char joined[PSG_LINE_COUNT * PSG_LINE_BYTES] = {};
    for (U32 k = 0; k < PSG_LINE_COUNT; k++) {
      if (lines.abPresent[k]) std::strcat(joined, lines.acLine[k]);
    }
    if (T_NAV_INFO_bLineExists(joined)) continue;
    // An empty line sets each guide entry apart from what stands above it.
    if (!T_NAV_INFO_bAddChartInfoLine(nullptr, "", FALSE, 0)) break;
    for (U32 k = 0; k < PSG_LINE_COUNT; k++) {
      if (lines.abPresent[k] && !T_NAV_INFO_bAddChartInfoLine(nullptr, lines.acLine[k], FALSE, 0)) break;
    }
  }
}

}  // namespace



// Turns the loaded descriptions into window lines. The first text with code 74 is added and
// remembered, and a later code 70 replaces that line's value instead of adding a line. Other texts
// are added unless already present. For example 74 "A", 70 "B", 30 "C", 30 "C" leaves "B" and "C".
void T_NAV_INFO_vConvertObjectList(void) {
  const U32 n = std::min(s_u32XpCount(), XP_MAX_OBJECTS);
  char remembered[XP_TEXT_BYTES + 2] = {};
  bool bRemembered = false;
  for (U32 i = 0; i < n && T_NAV_INFO_bIsOpen(); i++) {
    char text[XP_TEXT_BYTES + 2] = {};
    if (!s_bXpText(i, text, XP_TEXT_BYTES)) continue;
    text[XP_TEXT_BYTES] = '\0';
    const U32 code = s_u32XpObjectCode(i);
    // Further texts of code 74 fall through to the ordinary case below, as does a code 70 that
    // comes before any 74.
    if (code == 74 && !bRemembered) {
      std::memcpy(remembered, text, sizeof remembered);
      bRemembered = true;
      if (!T_NAV_INFO_bAddChartInfoLine(nullptr, text, FALSE, 0)) return;
    } else if (code == 70 && bRemembered) {
      T_NAV_INFO_bReplaceLineValue(remembered, text);
    } else if (!T_NAV_INFO_bLineExists(text)) {
      if (!T_NAV_INFO_bAddChartInfoLine(nullptr, text, FALSE, 0)) return;
    }
  }
}

// Adds a port's telephone number, if the second table has one, then its services as an indented
// tree. A port without services returns the same value as a complete listing; a refused line is
// reported separately, so that the caller can stop.
ERRORCODE T_NAV_INFO_eGetPortServices(void* pBluePagesTable, void* pOtherTable, SINT nPortCode) {
  if (pOtherTable != nullptr && nPortCode >= 0) {
    char tel[BP_SERVICE_TEXT + 1] = {};
    if (s_eGetOtherDataByName(pOtherTable, nPortCode, "Tel.", tel, BP_SERVICE_TEXT) == ENG_SUCCESS &&
        tel[0] != '\0') {
      if (!T_NAV_INFO_bAddChartInfoLine("TEL: ", tel, FALSE, 0)) return NAV_INFO_LINE_REFUSED;
    }
  }
  static BP_SERVICE principal[BP_MAX_SERVICES], sub[BP_MAX_SERVICES];  // the chart-info task's alone
  U32 count = 0;
  if (s_ePrincipalServices(pBluePagesTable, nPortCode, principal, BP_MAX_SERVICES, &count) != ENG_SUCCESS) {
    return 0x80000000u;
  }
  count = std::min(count, BP_MAX_SERVICES);
  // One service text as a line of its own, handed over; a service without text adds nothing.
  const auto add = [&](const BP_SERVICE& svc, U32 indent) -> bool {
    char text[BP_SERVICE_TEXT + 1] = {};
    const ERRORCODE e = s_eGetToken(pBluePagesTable, svc, text, BP_SERVICE_TEXT);
    // A service without a readable text is skipped by returning true, since false would end the
    // whole listing.
    if (e == BP_NO_TEXT || e != ENG_SUCCESS) return true;
    text[BP_SERVICE_TEXT] = '\0';
    auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(BP_SERVICE_TEXT + 2));
    // With no memory for the line just this one is dropped, unlike the position labels, where a
    // missing block ends the lines.
    if (p == nullptr) return true;
    std::memset(p, 0, BP_SERVICE_TEXT + 2);
    std::memcpy(p, text, std::strlen(text));
    return T_NAV_INFO_bAddChartInfoLine(nullptr, p, TRUE, indent) != FALSE;
  };
  // Each principal service is followed at once by its own sub-services, one indent deeper, so the
  // order of the lines shows the tree.
  for (U32 i = 0; i < count; i++) {
    if (!add(principal[i], 1)) return NAV_INFO_LINE_REFUSED;
    U32 subCount = 0;
    if (s_eSubServices(pBluePagesTable, nPortCode, principal[i], sub, BP_MAX_SERVICES, &subCount) !=
        ENG_SUCCESS) {
      // A principal service without a sub-list is normal; the next one follows.
      continue;
    }
    subCount = std::min(subCount, BP_MAX_SERVICES);
    for (U32 k = 0; k < subCount; k++) {
      if (!add(sub[k], 2)) return NAV_INFO_LINE_REFUSED;
    }
  }
  return 0x80000000u;
}

// Copies text, writing "and" for each ampersand: "Fuel & Ice" becomes "Fuel and Ice". The source
// is read up to its terminator or u32SrcBytes, so it need not be terminated, and a null source
// gives an empty text.
void T_NAV_INFO_vCopyWithAnd(char* pDst, U32 u32Size, const char* pSrc, U32 u32SrcBytes) {
  if (pDst == nullptr || u32Size == 0) return;
  U32 o = 0;
  for (U32 i = 0; pSrc != nullptr && i < u32SrcBytes && pSrc[i] != '\0'; i++) {
    if (pSrc[i] == '&') {
      // The word goes in whole or not at all. With a size of 4, "A&B" gives "A", because "and"
      // would leave no room for the terminator.
      if (o + 3 > u32Size - 1) break;
      std::memcpy(pDst + o, "and", 3);
      o += 3;
    } else {
      if (o + 1 > u32Size - 1) break;
      pDst[o++] = pSrc[i];
    }
  }
  pDst[o] = '\0';
}

// Fills the guide lines of one object by asking the reader for the attribute of each format row.
// It knows nothing of charts itself, as attributes and resource texts come through the two
// callbacks; a null resource reader merely leaves those texts out.
BOOLEAN T_NAV_INFO_bComposeGuideLines(PSG_ATTRIBUTE_READER pfnRead, PSG_RESOURCE_READER pfnResource, void* pContext,
                                      PSG_LINES* pLines) {
  if (pfnRead == nullptr || pLines == nullptr) return FALSE;
  std::memset(pLines, 0, sizeof *pLines);
  for (const PSG_INFO_FORMAT& row : s_PsgInfoFormat) {
    ATTRIBUTEINFO2 a{};
    const ERRORCODE e = pfnRead(pContext, &a, row.u16Attribute);
    // A result below 0x10000000 is a real failure: the lines made so far are wiped, so that no
    // half-filled entry is shown.
    if (e < 0x10000000u) {
      std::memset(pLines, 0, sizeof *pLines);
      return FALSE;
    }
    // Other results than success mean the object lacks this attribute. The row is skipped before
    // its prefix is written, so no lone "tel: " appears.
    if (e != ENG_SUCCESS) continue;
    char* line = pLines->acLine[row.eLineType];
    s_vAppend(line, row.sPrefix);
    const auto& s = a.uAttributeValue.String;
    switch (a.ucAttributeType) {
      case CH2_ATTR_ENUM: {
        const char* t = ch2_GetAttributeEnumText(row.u16Attribute, a.uAttributeValue.UnSignedChar);
        if (t != nullptr) s_vAppendAnd(line, t, PSG_LINE_BYTES);
        break;
      }
      case CH2_ATTR_LIST: {
        // The stored count is limited to the bytes the attribute can hold.
        const U32 n = std::min<U32>(s.ulCount, sizeof s.aucBytes);
        for (U32 i = 0; i < n; i++) {
          const char* t = ch2_GetAttributeEnumText(row.u16Attribute, s.aucBytes[i]);
          // The separator goes before each item but the first: codes with texts "a" and "b" give
          // "a, b" on the row with ", ".
          if (i > 0) s_vAppend(line, row.sListSep);
          if (t != nullptr) s_vAppendAnd(line, t, PSG_LINE_BYTES);
        }
        break;
      }
      case CH2_ATTR_STRING:
        s_vAppendAnd(line, reinterpret_cast<const char*>(s.aucBytes),
                     std::min<U32>(s.ulCount, sizeof s.aucBytes));
        break;
      case CH2_ATTR_TEXT_ID: {
        UCHAR text[257] = {};
        // Goes in as the room for the text and comes back as its length. The buffer has one zeroed
        // byte more, so the text stays terminated at full length.
        UINT16 length = 256;
        if (pfnResource != nullptr &&
            pfnResource(pContext, static_cast<UINT16>(a.uAttributeValue.UnSignedInteger), text, &length) ==
                ENG_SUCCESS) {
          s_vAppendAnd(line, reinterpret_cast<const char*>(text), std::min<U32>(length, 256));
        }
        break;
      }
      default: break;
    }
    s_vAppend(line, row.sPostfix);
    pLines->abPresent[row.eLineType] = true;
  }
  // TRUE even if no attribute was found; abPresent tells which lines hold text.
  return TRUE;
}

// Adds the chart's own information for a point in navigation-frame metres. The point is first
// moved to the chart frame, in which the maps and ports tables are searched. Without a chart map
// there nothing is added, while a missing guide map just leaves out the guide entries.
void T_NAV_INFO_vAddChartInfo(S32 x, S32 y) {
  const POINT nav{x, y};
  POINT p{};
  T_CHART_INFO_vToChartFrame(&nav, &p);
  POSITION pDeg{};
  if (nv_MeterToDegr(&p, &pDeg) != ENG_SUCCESS) return;
  MAPCONTEXT2 map{}, guide{};
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &p, &map, nullptr)) return;
  RESOURCECONTEXT2* pGuideTexts = nullptr;
  const bool bGuide = T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PSG, &p, &guide, &pGuideTexts) != FALSE;
  (void)U_CHART_CACHE_pJumpBuffer();
  // The chart data stay while they are read: a reload waits for the lookup.
  struct SHARED {
    // The lock is tied to the object's lifetime, so it is released on a normal end and also when a
    // read escape leaves the try block.
    SHARED() { T_CHART_vLockChartDataShared(); }
    ~SHARED() { T_CHART_vUnlockChartDataShared(); }
    SHARED(const SHARED&) = delete;
    SHARED& operator=(const SHARED&) = delete;
  } shared;
  try {
    const double dLimit = static_cast<double>(map.sMapView.fRange) * RANGE_TO_LIMIT;
    // These stay null if no charts are loaded or the chart has no companion file; the set-up below
    // is called in either case.
    RESOURCECONTEXT2 *pChart = nullptr, *pGuide = nullptr, *pPhotos = nullptr;
    if (T_CHART_bChartsAreLoaded()) {
      const SINT id = map.sMapHeader.iChartDeviceId;
      T_CHART_bGetResourceContext(&pChart, id);
      const S32 psg = U_CHART_CACHE_s32GetPSGChartId(id), pp = U_CHART_CACHE_s32GetPPChartId(id);
      // A negative id means there is no companion chart of that kind.
      if (psg >= 0) T_CHART_bGetResourceContext(&pGuide, psg);
      if (pp >= 0) T_CHART_bGetResourceContext(&pPhotos, pp);
    }
    // Must come before the searches, whose descriptions are written in the language and depth unit
    // set here.
    s_vXpInit(s_s32EngineLanguage(), pChart, pGuide, pPhotos, s_s32EngineDepthUnit());
    // Points come first, then areas, then lines. Texts already shown are not added again, so the
    // order decides where a repeated text stands.
    s_vObjects(&map, p, 1, dLimit);
    s_vObjects(&map, p, 3, dLimit);
    // Lines use a fixed distance of 10 instead of one that grows with the view.
    s_vObjects(&map, p, 2, 10.0);
    s_vSites(p, pDeg, dLimit);
    if (bGuide) s_vGuide(guide, pGuideTexts, p, dLimit);
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: the lines added so far stay.
  }
}

// Fills whichever window is open for a request; the information window and the vector window are
// handled one after the other, each by its own test. The point is in navigation-frame metres and
// the position is the same place in degrees.
void T_NAV_INFO_vFill(POINT* pptMM, POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  BOOLEAN bCursor = FALSE;
  const bool bCursorActive = H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor;
  if (T_NAV_INFO_bIsOpen()) {
    // 0xFFFF stands for no waypoint under the cursor. An empty slot also fails the test below, and
    // the ordinary position lines are shown instead.
    U32 u32Slot = 0xFFFF;
    WAYPOINT w{};
    if (bCursorActive && H_DATABASE_bFetchU32(FCID("ICWP"), &u32Slot, nullptr, nullptr) && u32Slot != 0xFFFF &&
        s_bGetWaypoint(u32Slot, &w)) {
      // A cursor on a waypoint: its block alone.
      s_vWaypointLines(w, *ppos);
    } else if (s_bPositionLines(*ppos, 0)) {
      U32 u32Select = 0;
      // The lake texts are looked up only when this setting can be read and is 0.
      if (H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select, nullptr, nullptr) && u32Select == 0) {
        POINT p{};
        T_CHART_INFO_vToChartFrame(pptMM, &p);
        POSITION pDeg{};
        // The lookup takes degrees of the chart frame, so the position given by the caller cannot
        // be used directly. If the conversion fails, just the lake texts are missing.
        if (nv_MeterToDegr(&p, &pDeg) == ENG_SUCCESS) s_vLakeTexts(pDeg);
      }
      if (bCursorActive && T_NAV_INFO_bIsOpen()) {
        // The vessel near the cursor; its lines are added while the pool is held.
        L_MUTEX_LockWait(RES_AIS_DATA);
        // Points into the shared pool, so it must not be used after the unlock.
        ais_DeviceInfo* pTarget = nullptr;
        if (CHART_SEAM(T_NAV_bFindNearbyAisTarget)(pptMM, 10.0f, &pTarget) && pTarget != nullptr) T_NAV_INFO_vFillVessel(pTarget);
        L_MUTEX_Unlock(RES_AIS_DATA);
      }
      if (T_NAV_INFO_bIsOpen() && U_CHART_GENERIC_bIsChartVendor()) T_NAV_INFO_vAddChartInfo(pptMM->x, pptMM->y);
    }
    // Reached after a refused line as well, so that the window does not keep showing that it is
    // retrieving data.
    T_NAV_INFO_vSetRetrievingData(FALSE);
  }
  if (T_NAV_INFO_bRavickActive()) {
    // The vector window: the request position, then every object of the base map there with
    // its attributes.
    if (!T_NAV_INFO_bAddRavickPosition(ppos, bCursorActive ? &WhiteCursor_icon : &boat_icon_0_medium)) return;
    if (!U_CHART_GENERIC_bRavickInfo(ppos->lat, ppos->lon)) return;
    // Valid for the lookup just made at this position; the item numbers below refer to its result.
    const U32 items = U_CHART_GENERIC_u32GetTotalRavickItem();
    for (U32 i = 0; i < items; i++) {
      // Set by the item call below and used as the limit of the attribute loop, so an item that
      // sets nothing has no attributes.
      U32 attributes = 0;
      POSITION pos{};
      ICON* pIcon = U_CHART_GENERIC_pGetRavickInfo(i, &attributes, &pos.lat, &pos.lon);
      if (!T_NAV_INFO_bAddRavickPosition(&pos, pIcon)) return;
      // A sounding's (or a point's) depth, in the depth unit of the settings.
      FLOAT fDepth = 0;
      // Items without a depth skip this block and go straight to their attributes.
      if (U_CHART_GENERIC_bGetRavickDepth(i, &fDepth)) {
        const U32 nLang = static_cast<U32>(nCurrentLanguage());
        const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
        char value[96] = {};
        T_INFO_vFormatDepth(dConvertToInternal(fDepth, D_DEPTH, U_METRES), unit, value, FALSE);
        const char* unitText = H_DATABASE_pcUnitsString(unit, nLang);
        char line[160];
        std::snprintf(line, sizeof line, "%s: %s%s", Depth[nLang % DB_LANGUAGE_COUNT], value,
                      unitText != nullptr ? unitText : "");
        if (!T_NAV_INFO_bAddRavickText(line)) return;
      }
      for (U32 k = 0; k < attributes; k++) {
        U32 u32Length = 0;
        const char* t = U_CHART_GENERIC_pcRavickInfoAttrib(i, k, &u32Length);
        // A missing attribute text is passed over, but a refused line ends the whole fill.
        if (t != nullptr && !T_NAV_INFO_bAddRavickText(t)) return;
      }
    }
  }
}

ERRORCODE T_NAV_INFO_eSetSiteFilters(void* pTable, S32 q, S32 m, void* f) {
  return CHART_SEAM(bp_SetSiteFilters)(static_cast<BPTABLE*>(pTable), static_cast<SITE_QUALIFIER>(q),
                                       static_cast<SITE_TYPE>(m), static_cast<WALKINFOTABLE*>(f));
}

// Asks for the nearest ports of a table, nearest first, and returns how many codes were stored.
// The engine's list begins with its count, so codes start at index 1. A failure or an nMax of 0 or
// less returns 0 and leaves pnCodes untouched.
SINT T_NAV_INFO_nClosestPortCodes(void* pTable, S32 x, S32 y, SINT* pnCodes, SINT nMax) {
  SINT list[1 + 5] = {};
  // The local list holds five codes, so a larger request is cut to five.
  const SINT cap = std::clamp<SINT>(nMax, 0, 5);
  if (cap == 0 || CHART_SEAM(bp_GetClosestPortCodes)(static_cast<BPTABLE*>(pTable), x, y, list, cap) != ENG_SUCCESS) {
    return 0;
  }
  const SINT n = std::clamp<SINT>(list[0], 0, cap);
  for (SINT k = 0; k < n; k++) pnCodes[k] = list[k + 1];
  return n;
}

// The point is written even on failure, so callers must check the result before using it.
ERRORCODE T_NAV_INFO_eGetPortCoord(void* pTable, U32 code, POINT* p) {
  SLONG xy[2] = {};
  const ERRORCODE e = CHART_SEAM(bp_GetPortCoord)(static_cast<BPTABLE*>(pTable), static_cast<SINT>(code), xy);
  p->x = static_cast<S32>(xy[0]);
  p->y = static_cast<S32>(xy[1]);
  return e;
}

// Copies a table field that may lack a terminator: at most nMax bytes are read and the copy is
// always terminated. With a size of 4, "Harbor" becomes "Har".
void T_NAV_INFO_vCopyTableText(char* pcTo, U32 u32Size, const void* pText, size_t nMax) {
  if (pcTo == nullptr || u32Size == 0) return;
  const char* pcText = static_cast<const char*>(pText);
  const size_t n = std::min<size_t>(strnlen(pcText, nMax), u32Size - 1);
  std::memcpy(pcTo, pcText, n);
  pcTo[n] = '\0';
}

// The size is limited to the signed range before the conversion, as in s_eGetToken.
ERRORCODE T_NAV_INFO_eGetPortName(void* pTable, SINT nCode, char* pcName, U32 u32Size) {
  return CHART_SEAM(bp_GetPortName)(static_cast<BPTABLE*>(pTable), nCode, pcName,
                                    static_cast<SINT>(std::min<U32>(u32Size, 0x7FFFFFFFu)));
}
