// Sorted lists of navigation items.
#include "nav/store/t_nav_twr_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "gfx/text/u_wstring.h"

namespace {

// Collects waypoints, recorded tracks and routes into index lists and sorts them by name, time or
// distance. A builder takes the lock, counts what qualifies, writes man-overboard waypoints ahead
// of the rest and sorts the two runs separately. Before a distance sort it reads the boat position
// and empties the distance cache, which the comparisons then fill as they meet each waypoint. The
// comparison functions take no lock and share that cache and position, so they rely on the caller
// for both. Mixed point lists get a second pass that puts a start ahead of its own end.
constexpr double s_dUnknown = std::numeric_limits<double>::infinity();

// Distance from the boat to every slot index in nautical miles: negative until computed,
// infinite when it cannot be measured.
double s_adDistance[NAV_SLOT_INDEXES];
// The boat in chart coordinates, x from the longitude value and y from the latitude value.
// s_posBoat is the same place in degrees, and the two are renewed together because s_dMeasure
// needs both.
POINT s_ptBoatMM = {0, 0};
POSITION s_posBoat = {};

void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// Returns null for an index above 0x3FFF or slot bits above 2999, so 0x2BB7 is the last slot of
// bank 2 and 0x2BB8 gives null. The slot returned may be free; callers that care check its kind.
const WAYPOINT* s_pSlot(U32 index) {
  if (index >= NAV_SLOT_INDEXES || NAV_u32Slot(index) >= NAV_WAYPOINT_SLOTS) return nullptr;
  return T_NAV_TWR_pBank(NAV_u32Bank(index)) + NAV_u32Slot(index);
}
const ROUTE* s_pRoute(U32 n) { return n < NAV_MAX_ROUTES ? T_NAV_pGetRoute(n) : nullptr; }

void s_vResetDistances(void) {
  // The mark is -1 and not 0, because 0 is a real distance when the boat is on the waypoint.
  std::fill(std::begin(s_adDistance), std::end(s_adDistance), -1.0);
  S32 lat = 0, lon = 0;
  // Cleared before the fetch, so a missing position leaves zeros instead of the position of the
  // previous sort.
  s_ptBoatMM = POINT{0, 0};
  s_posBoat = POSITION{};
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr)) {
    s_ptBoatMM = POINT{lon, lat};
    if (ENG_bIsError(nv_MeterToDegr(&s_ptBoatMM, &s_posBoat))) s_posBoat = POSITION{};
  }
}

// The distance call needs the bearing and the target in degrees, so these are worked out first and
// the chain stops at the first error. A negative result also counts as unknown, since the cache
// would take it for a value not yet computed.
double s_dMeasure(const POINT& to) {
  POSITION pos = {};
  FLOAT bearing = 0, nm = 0;
  if (ENG_bIsError(nv_RouteAngle(&s_ptBoatMM, &to, &bearing)) || ENG_bIsError(nv_MeterToDegr(&to, &pos)) ||
      ENG_bIsError(nv_CalcDistance(&s_posBoat, &pos, bearing, &nm)) || !std::isfinite(nm) || nm < 0) {
    return s_dUnknown;
  }
  return nm;
}

// The cached distance of a waypoint slot index (computed on first use).
double s_dWaypoint(U32 index) {
  const WAYPOINT* w = s_pSlot(index);
  if (w == nullptr) return s_dUnknown;
  // Infinity is not negative, so an unknown distance is cached as well and not measured again. The
  // null check above has already bounded the index to the table.
  if (s_adDistance[index] < 0) s_adDistance[index] = s_dMeasure(w->pt);
  return s_adDistance[index];
}

// The waypoint a route entry stands for: its first or (end) last point; 0xFFFF when none.
U16 s_u16RoutePoint(const ROUTE& r, U32 startEnd) {
  // The count is limited to the point table before it is used as an index. Values 0 and 1 both
  // select the first point; with 4 points, 2 selects entry 3.
  const U32 n = std::min<U32>(r.nCount, NAV_MAX_ROUTE_POINTS);
  if (n == 0) return NAV_NO_INDEX;
  return r.anWaypoint[startEnd == 2 ? n - 1 : 0];
}

// Distance of an entry, infinite when unknown.
double s_dEntry(const ST_POINT_TYPE_INDEX& e) {
  switch (e.nType) {
    case TWR_POINT_TYPE_WPT:
      return s_dWaypoint(e.nIndex);
    case TWR_POINT_TYPE_ROVELO: {
      const ROVELO* r = T_NAV_TWR_pRoveloSlot(e.nIndex);
      if (r == nullptr) return s_dUnknown;
      // Tracks use the distance stored in their header, so start and end of one track get the same
      // value: 3704 m gives 2.0.
      return r->tHeader.u32ClosestDTG / 1852.0;  // metres to nautical miles
    }
    case TWR_POINT_TYPE_ROUTE: {
      const ROUTE* r = s_pRoute(e.nIndex);
      const U16 point = r == nullptr ? NAV_NO_INDEX : s_u16RoutePoint(*r, e.nRouteStartEnd);
      const WAYPOINT* w = point == NAV_NO_INDEX ? nullptr : s_pSlot(point);
      // Measured anew at each comparison and not cached. The result stays the same during a sort
      // because the boat position does not change.
      return w == nullptr ? s_dUnknown : s_dMeasure(w->pt);
    }
    default:
      return s_dUnknown;
  }
}

// Later dates come first: 200 against 100 gives -1. Comparing avoids the wrap that subtracting
// unsigned dates would bring.
int s_nNewestFirst(U32 a, U32 b) { return b > a ? 1 : b < a ? -1 : 0; }
// Two infinite distances compare as equal, where a subtraction would give NaN.
int s_nNearestFirst(double a, double b) { return a < b ? -1 : b < a ? 1 : 0; }

// Names copied from their fields into terminated buffers.
template <size_t N>
struct Name {
  // The two extra zero bytes end both an 8-bit and a 16-bit text that fills its whole field. A
  // null field leaves an empty name.
  char text[N + 2] = {};
  explicit Name(const char* field) {
    if (field != nullptr) std::memcpy(text, field, N);
  }
};

// Decides only between two entries of the same track or route whose start/end values differ. The
// flag is separate because a return of 0 otherwise means that the caller must compare by its own
// key.
int s_nTie(const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b, bool* pbDecided) {
  *pbDecided = false;
  if (a.nIndex != b.nIndex || a.nType != b.nType) return 0;
  U32 fa = 0, fb = 0;
  if (a.nType == TWR_POINT_TYPE_ROVELO) {
    fa = a.nRoveloStartEnd;
    fb = b.nRoveloStartEnd;
  } else if (a.nType == TWR_POINT_TYPE_ROUTE) {
    fa = a.nRouteStartEnd;
    fb = b.nRouteStartEnd;
  } else {
    return 0;
  }
  if (fa == fb) return 0;
  *pbDecided = true;
  // A start goes first, even before a whole item (0); the remaining values follow in number order,
  // 0 before 2.
  if (fa == 1) return -1;
  if (fb == 1) return 1;
  return fa < fb ? -1 : 1;
}

const ST_POINT_TYPE_INDEX& s_entry(const void* p) { return *static_cast<const ST_POINT_TYPE_INDEX*>(p); }
U16 s_u16(const void* p) { return *static_cast<const U16*>(p); }

template <typename T>
void s_vSort(T* first, T* last, int (*compare)(const void*, const void*)) {
  // Only a negative result counts as less, so a comparison may return 0 or 1 for equal items.
  // Items with equal keys end up in no particular order, since std::sort is not stable.
  std::sort(first, last, [compare](const T& a, const T& b) { return compare(&a, &b) < 0; });
}

// Appends a waypoint entry, keeping the caller's other bits.
void s_vPut(ST_POINT_TYPE_INDEX* list, U32 at, U32 type, U32 index, U32 startEnd) {
  ST_POINT_TYPE_INDEX& e = list[at];
  e.nType = type;
  e.nIndex = index;
  // Only the field of the entry's own type is written. A waypoint entry keeps whatever the buffer
  // held in both, which is why s_u32StartEnd answers 0 for it without reading them.
  if (type == TWR_POINT_TYPE_ROVELO) e.nRoveloStartEnd = startEnd;
  if (type == TWR_POINT_TYPE_ROUTE) e.nRouteStartEnd = startEnd;
}

// Man-overboard waypoints are left out here because the builders count and place them on their
// own.
bool s_bListedKind(U8 kind, BOOLEAN bTemp) { return kind == NAV_KIND_SAVED || (bTemp && kind == NAV_KIND_TEMPORARY); }

void s_vAppendText(std::string* out, const char* narrow, bool wide) {
  for (const char* p = narrow; *p != 0; p++) {
    // The zero goes before the character, giving 16-bit text with the high byte first: "to"
    // becomes 00 74 00 6F.
    if (wide) out->push_back(0);
    out->push_back(*p);
  }
}

}  // namespace

// ---------------------------------------------------------------- comparisons
int T_NAV_nCompareWaypointsByName(const void* pA, const void* pB) {
  const WAYPOINT* a = s_pSlot(s_u16(pA));
  const WAYPOINT* b = s_pSlot(s_u16(pB));
  // An index without a slot compares as an empty name and comes first. The temporary copies last
  // until the comparison has returned.
  return std::strcmp(Name<12>(a == nullptr ? nullptr : a->sName).text,
                     Name<12>(b == nullptr ? nullptr : b->sName).text);
}

int T_NAV_nCompareWaypointsByTime(const void* pA, const void* pB) {
  const WAYPOINT* a = s_pSlot(s_u16(pA));
  const WAYPOINT* b = s_pSlot(s_u16(pB));
  // A missing slot counts as date 0 and therefore goes to the end.
  return s_nNewestFirst(a == nullptr ? 0 : a->u32DateTime, b == nullptr ? 0 : b->u32DateTime);
}

int T_NAV_nCompareWaypointsByDistance(const void* pA, const void* pB) {
  // Equal distances give 1 in both directions. s_vSort treats that as neither being less, so the
  // order stays consistent there.
  return s_dWaypoint(s_u16(pA)) < s_dWaypoint(s_u16(pB)) ? -1 : 1;
}

int T_NAV_nCompareRoveloNames(const void* pA, const void* pB) {
  const ROVELO* a = T_NAV_TWR_pRoveloSlot(s_u16(pA));
  const ROVELO* b = T_NAV_TWR_pRoveloSlot(s_u16(pB));
  return std::strcmp(Name<12>(a == nullptr ? nullptr : a->tHeader.sName).text,
                     Name<12>(b == nullptr ? nullptr : b->tHeader.sName).text);
}

int T_NAV_nCompareRovelosByName(const void* pA, const void* pB) {
  const ROVELO* a = T_NAV_TWR_pRoveloSlot(s_u16(pA));
  const ROVELO* b = T_NAV_TWR_pRoveloSlot(s_u16(pB));
  return U_WSTRING_s32w_strncmp(Name<12>(a == nullptr ? nullptr : a->tHeader.sName).text,
                                Name<12>(b == nullptr ? nullptr : b->tHeader.sName).text, 0);
}

int T_NAV_nCompareRovelosByTime(const void* pA, const void* pB) {
  const ROVELO* a = T_NAV_TWR_pRoveloSlot(s_u16(pA));
  const ROVELO* b = T_NAV_TWR_pRoveloSlot(s_u16(pB));
  return s_nNewestFirst(a == nullptr ? 0 : a->tHeader.u32DateTime, b == nullptr ? 0 : b->tHeader.u32DateTime);
}

int T_NAV_nCompareRovelosByDistance(const void* pA, const void* pB) {
  const ROVELO* a = T_NAV_TWR_pRoveloSlot(s_u16(pA));
  const ROVELO* b = T_NAV_TWR_pRoveloSlot(s_u16(pB));
  // A missing track gets the largest distance and goes last. The stored header value is used, so
  // this order needs no boat position.
  const U32 da = a == nullptr ? 0xFFFFFFFFu : a->tHeader.u32ClosestDTG,
            db = b == nullptr ? 0xFFFFFFFFu : b->tHeader.u32ClosestDTG;
  return da < db ? -1 : db < da ? 1 : 0;
}

int T_NAV_nCompareRouteNames(const void* pA, const void* pB) {
  const ROUTE* a = s_pRoute(s_u16(pA));
  const ROUTE* b = s_pRoute(s_u16(pB));
  return std::strcmp(Name<20>(a == nullptr ? nullptr : a->sName).text,
                     Name<20>(b == nullptr ? nullptr : b->sName).text);
}

int T_NAV_nCompareTracks(const void* pA, const void* pB) {
  // The number is checked before the header is fetched; one out of range compares as an empty
  // name.
  const TRACK_HEADER* a = s_u16(pA) < NAV_MAX_TRACKS ? T_NAV_pGetTrackHeader(s_u16(pA)) : nullptr;
  const TRACK_HEADER* b = s_u16(pB) < NAV_MAX_TRACKS ? T_NAV_pGetTrackHeader(s_u16(pB)) : nullptr;
  return U_WSTRING_s32w_strncmp(Name<20>(a == nullptr ? nullptr : a->sName).text,
                                Name<20>(b == nullptr ? nullptr : b->sName).text, 0);
}

namespace {
// The keys of the point orders alone, without the tie rule.
int s_nPointTime(const void* pA, const void* pB) {
  // The getter leaves its outputs alone when an entry names nothing, so the zero set here makes
  // such an entry the oldest.
  U32 da = 0, db = 0;
  POINT ignored = {};
  T_NAV_vGetTwrPointDateTime(&s_entry(pA), &da, &ignored);
  T_NAV_vGetTwrPointDateTime(&s_entry(pB), &db, &ignored);
  return s_nNewestFirst(da, db);
}
// Unknown distances (infinite) come after every known one.
int s_nPointDistance(const void* pA, const void* pB) {
  return s_nNearestFirst(s_dEntry(s_entry(pA)), s_dEntry(s_entry(pB)));
}
int s_nPointName(const void* pA, const void* pB) {
  char a[24], b[24];
  T_NAV_TWR_vPointName(&s_entry(pA), a);
  T_NAV_TWR_vPointName(&s_entry(pB), b);
  return std::strcmp(a, b);
}

U32 s_u32StartEnd(const ST_POINT_TYPE_INDEX& e) {
  return e.nType == TWR_POINT_TYPE_ROVELO ? e.nRoveloStartEnd : e.nType == TWR_POINT_TYPE_ROUTE ? e.nRouteStartEnd : 0;
}

// Sorts point entries by a key. The tie rule (a start before its own end) does not agree with
// the keys (a start may be farther than its end), so it cannot be part of a sort's order: the
// entries are sorted by key, equal keys by type, number and start before end, and then every
// end that came before its own start changes places with it.
void s_vSortPoints(ST_POINT_TYPE_INDEX* first, ST_POINT_TYPE_INDEX* last, int (*key)(const void*, const void*)) {
  // Type, number and start/end break equal keys, so two different entries do not compare as equal
  // and the result does not depend on the order of collection.
  std::sort(first, last, [key](const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b) {
    const int k = key(&a, &b);
    if (k != 0) return k < 0;
    if (a.nType != b.nType) return a.nType < b.nType;
    if (a.nIndex != b.nIndex) return a.nIndex < b.nIndex;
    return s_u32StartEnd(a) < s_u32StartEnd(b);
  });
  // If a route's end is 2 miles away and its start 5, sorting puts the end first. The swap then
  // gives the start the nearer place and the end the farther one, so the finished list can depart
  // from pure key order at such pairs. An end moved back this way finds no start behind it and
  // stays there.
  for (ST_POINT_TYPE_INDEX* p = first; p != last; p++) {
    if (p->nType == TWR_POINT_TYPE_WPT || s_u32StartEnd(*p) != 2) continue;
    for (ST_POINT_TYPE_INDEX* q = p + 1; q != last; q++) {
      if (q->nType == p->nType && q->nIndex == p->nIndex && s_u32StartEnd(*q) == 1) {
        std::swap(*p, *q);
        break;
      }
    }
  }
}
}  // namespace

int T_NAV_nCompareTwrPointsByTime(const void* pA, const void* pB) {
  // The start/end rule is asked before the date. The list builder uses s_nPointTime instead,
  // because this combined order is not consistent enough for std::sort.
  bool decided = false;
  const int tie = s_nTie(s_entry(pA), s_entry(pB), &decided);
  return decided ? tie : s_nPointTime(pA, pB);
}

int T_NAV_nCompareTwrPointsByDistance(const void* pA, const void* pB) {
  bool decided = false;
  const int tie = s_nTie(s_entry(pA), s_entry(pB), &decided);
  return decided ? tie : s_nPointDistance(pA, pB);
}

// ---------------------------------------------------------------- entry accessors
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pEntry, U32* pu32Date, POINT* pPosition) {
  if (pEntry == nullptr || pu32Date == nullptr || pPosition == nullptr) return;
  switch (pEntry->nType) {
    case TWR_POINT_TYPE_WPT: {
      const WAYPOINT* w = s_pSlot(pEntry->nIndex);
      if (w == nullptr) return;
      *pu32Date = w->u32DateTime;
      *pPosition = w->pt;
      return;
    }
    case TWR_POINT_TYPE_ROVELO: {
      const ROVELO* r = T_NAV_TWR_pRoveloSlot(pEntry->nIndex);
      if (r == nullptr) return;
      // The count is limited to the point table. For an empty track the n > 0 test in the position
      // lookup stops n - 1 from wrapping, and entry 0 is used.
      const U32 n = std::min<U32>(r->tHeader.nCount, NAV_MAX_ROVELO_POINTS);
      *pu32Date = r->tHeader.u32DateTime;
      *pPosition = r->aTrackPoints[pEntry->nRoveloStartEnd == 2 && n > 0 ? n - 1 : 0];
      return;
    }
    case TWR_POINT_TYPE_ROUTE: {
      const ROUTE* r = s_pRoute(pEntry->nIndex);
      if (r == nullptr) return;
      *pu32Date = r->u32DateTime;
      // The date is already set at this point. If the route has no usable point, the position
      // keeps the caller's value, so the caller should initialise it.
      const U16 point = s_u16RoutePoint(*r, pEntry->nRouteStartEnd);
      const WAYPOINT* w = point == NAV_NO_INDEX ? nullptr : T_NAV_pGetWaypoint(point);
      if (w != nullptr) *pPosition = w->pt;
      return;
    }
    default:
      return;
  }
}

void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pEntry, char* pBuf, int nBufLen, BOOLEAN bIncludeStartEnd) {
  if (pBuf == nullptr || nBufLen <= 0) return;
  // Zeroing comes before the entry check, so a null entry yields an empty string. It also supplies
  // the terminator for the copy at the end.
  std::memset(pBuf, 0, static_cast<size_t>(nBufLen));
  if (pEntry == nullptr) return;
  // This choice sets the width of the result: two bytes per character when true, one otherwise. It
  // depends on the current language, not on how the name is stored.
  const bool wide = nCurrentLanguage() >= static_cast<int>(LANGUAGE_JAPANESE) && nCurrentLanguage() <= 26;
  char raw[24];
  T_NAV_TWR_vPointName(pEntry, raw);
  std::string text;
  if (wide) {
    // A name of 22 bytes widens to 44, which leaves four zero bytes behind it.
    char widened[48] = {};
    U_WSTRING_vAscii2Unicode(widened, raw, 44, TRUE);
    const U32 n = U_WSTRING_u32w_strlen(widened, TRUE);
    // The length is given explicitly because 16-bit text contains zero bytes that would end a
    // plain C string.
    text.assign(widened, std::min<U32>(n, 44));
  } else {
    text = raw;
  }
  const bool track = pEntry->nType == TWR_POINT_TYPE_ROVELO, route = pEntry->nType == TWR_POINT_TYPE_ROUTE;
  if (bIncludeStartEnd && (track || route)) {
    const U32 field = track ? pEntry->nRoveloStartEnd : pEntry->nRouteStartEnd;
    s_vAppendText(&text, " ", wide);
    if (field == 1) s_vAppendText(&text, "to start", wide);
    if (field == 2) s_vAppendText(&text, "to end", wide);
  }
  // Whole characters that leave room for the terminator.
  const size_t unit = wide ? 2 : 1;
  // For 16-bit text and a 15-byte buffer, 13 bytes remain after the terminator and are rounded
  // down to 12, or six characters. A buffer smaller than one terminator gets no text.
  size_t room = static_cast<size_t>(nBufLen) >= unit ? static_cast<size_t>(nBufLen) - unit : 0;
  room -= room % unit;
  std::memcpy(pBuf, text.data(), std::min(room, text.size()));
}

double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pEntry) {
  if (pEntry == nullptr) return -1;
  // Only a waypoint marked as not computed causes the boat to be read again. The distance is then
  // cached, so later calls return the same value until the next distance sort clears it. Route
  // distances use whatever position was loaded last.
  if (pEntry->nType == TWR_POINT_TYPE_WPT && pEntry->nIndex < NAV_SLOT_INDEXES && s_adDistance[pEntry->nIndex] < 0) {
    // Outside a distance sort the boat is read afresh.
    S32 lat = 0, lon = 0;
    s_ptBoatMM = POINT{0, 0};
    s_posBoat = POSITION{};
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr)) {
      s_ptBoatMM = POINT{lon, lat};
      if (ENG_bIsError(nv_MeterToDegr(&s_ptBoatMM, &s_posBoat))) s_posBoat = POSITION{};
    }
  }
  const double d = s_dEntry(*pEntry);
  // Unknown distances are infinite inside this code so that they sort last; callers outside get -1
  // instead.
  return std::isfinite(d) ? d : -1;
}

// ---------------------------------------------------------------- builders
void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, U16* pu16Indexes,
                               BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints) {
  if (pnCount == nullptr || pu16Indexes == nullptr) return;
  s_lock();
  const U32 banks = bIncludeNonLocalWaypoints ? NAV_WAYPOINT_BANKS : 1;
  // Counting comes first because the second run starts where the first ends. The totals are not
  // checked against the array, which must have room for up to 3000 indexes per bank searched.
  U32 m = 0, n = 0;
  for (U32 b = 0; b < banks; b++) {
    const WAYPOINT* bank = T_NAV_TWR_pBank(b);
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      m += bank[s].u8Status == NAV_KIND_MOB ? 1 : 0;
      n += s_bListedKind(bank[s].u8Status, bIncludeTempWaypoints) ? 1 : 0;
    }
  }
  if (m + n != 0) {
    // With 2 man-overboard waypoints and 5 others, the first run fills entries 0 and 1 and the
    // second entries 2 to 6.
    U32 mob = 0, rest = m;
    for (U32 b = 0; b < banks; b++) {
      const WAYPOINT* bank = T_NAV_TWR_pBank(b);
      for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
        // Bank 2, slot 5 becomes 0x2005, the form s_pSlot takes apart again.
        const U16 index = static_cast<U16>((b << 12) | s);
        if (bank[s].u8Status == NAV_KIND_MOB)
          pu16Indexes[mob++] = index;
        else if (s_bListedKind(bank[s].u8Status, bIncludeTempWaypoints))
          pu16Indexes[rest++] = index;
      }
    }
    int (*compare)(const void*, const void*) = T_NAV_nCompareWaypointsByName;
    if (eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
      // The cache is emptied once before both sorts, so the comparisons see one boat position and
      // unchanging distances.
      s_vResetDistances();
      compare = T_NAV_nCompareWaypointsByDistance;
    } else if (eSortBy == NAV_WPT_SORT_BY_TIME) {
      compare = T_NAV_nCompareWaypointsByTime;
    }
    // Sorting the runs apart keeps man-overboard waypoints on top in every order.
    s_vSort(pu16Indexes, pu16Indexes + m, compare);
    s_vSort(pu16Indexes + m, pu16Indexes + m + n, compare);
  }
  s_unlock();
  *pnCount = m + n;
}

// The caller supplies the track numbers and their count; this only reorders them. An order other
// than distance or time sorts by name.
void T_NAV_vGetSortedRovelos(NAV_WPT_SORT_ORDER eSortBy, U32 nCount, U16* pu16Indexes) {
  if (nCount == 0 || pu16Indexes == nullptr) return;
  s_lock();
  int (*compare)(const void*, const void*) = T_NAV_nCompareRovelosByName;
  if (eSortBy == NAV_WPT_SORT_BY_DISTANCE)
    compare = T_NAV_nCompareRovelosByDistance;
  else if (eSortBy == NAV_WPT_SORT_BY_TIME)
    compare = T_NAV_nCompareRovelosByTime;
  s_vSort(pu16Indexes, pu16Indexes + nCount, compare);
  s_unlock();
}

void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, ST_POINT_TYPE_INDEX* patSortedList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bVectroConnected, BOOLEAN bInclRoveloStartEnd) {
  if (pnCount == nullptr || patSortedList == nullptr) return;
  s_lock();
  const U32 banks = bIncludeNonLocalWaypoints ? NAV_WAYPOINT_BANKS : 1;
  U32 m = 0, n = 0;
  // The tests on eSortBy here and below compare numeric order, so they depend on how the values
  // are arranged. A new or moved value can change which kinds of item are collected.
  if (eSortBy <= NAV_WPT_SORT_BY_WAYPOINTS) {
    // The waypoint-only list leaves out waypoints with the keepfix icon. Counting and filling must
    // share this filter, or the start of the second run would not match what was written.
    auto take = [&](const WAYPOINT& w) {
      return !(eSortBy == NAV_WPT_SORT_BY_WAYPOINTS && w.u8Icon == VECTRO_KEEPFIX_ICON);
    };
    for (U32 b = 0; b < banks; b++) {
      const WAYPOINT* bank = T_NAV_TWR_pBank(b);
      for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
        if (!take(bank[s])) continue;
        m += bank[s].u8Status == NAV_KIND_MOB ? 1 : 0;
        n += s_bListedKind(bank[s].u8Status, bIncludeTempWaypoints) ? 1 : 0;
      }
    }
    U32 mob = 0, rest = m;
    for (U32 b = 0; b < banks; b++) {
      const WAYPOINT* bank = T_NAV_TWR_pBank(b);
      for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
        if (!take(bank[s])) continue;
        if (bank[s].u8Status == NAV_KIND_MOB)
          s_vPut(patSortedList, mob++, TWR_POINT_TYPE_WPT, (b << 12) | s, 0);
        else if (s_bListedKind(bank[s].u8Status, bIncludeTempWaypoints))
          s_vPut(patSortedList, rest++, TWR_POINT_TYPE_WPT, (b << 12) | s, 0);
      }
    }
  }
  // Tracks and routes extend the second run, so m must be final before the first call. The
  // position is m plus the old n, and a start is written just ahead of its end.
  auto appendBoth = [&](U32 type, U32 index) {
    if (bInclRoveloStartEnd) {
      s_vPut(patSortedList, m + n++, type, index, 1);
      s_vPut(patSortedList, m + n++, type, index, 2);
    } else {
      s_vPut(patSortedList, m + n++, type, index, 0);
    }
  };
  if (bVectroConnected && (eSortBy <= NAV_WPT_SORT_BY_DISTANCE || eSortBy == NAV_WPT_SORT_BY_ROVELOS)) {
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
      if (T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount != 0) appendBoth(TWR_POINT_TYPE_ROVELO, i);
  }
  if (eSortBy <= NAV_WPT_SORT_BY_DISTANCE || eSortBy == NAV_WPT_SORT_BY_ROUTES) {
    for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
      const ROUTE& r = *T_NAV_pGetRoute(i);
      // A route that has a date but no points is listed too; its distance is unknown, so it sorts
      // last by distance.
      if (r.nCount != 0 || r.u32DateTime != 0) appendBoth(TWR_POINT_TYPE_ROUTE, i);
    }
  }
  if (eSortBy == NAV_WPT_SORT_BY_KEEPFIXES) {
    // Counting restarts at entry 0, and m stays 0, so the keepfix list is a single run.
    // Man-overboard waypoints do not enter it, whatever their icon.
    m = n = 0;
    for (U32 b = 0; b < banks; b++) {
      const WAYPOINT* bank = T_NAV_TWR_pBank(b);
      for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
        if (bank[s].u8Icon == VECTRO_KEEPFIX_ICON && s_bListedKind(bank[s].u8Status, bIncludeTempWaypoints)) {
          s_vPut(patSortedList, n++, TWR_POINT_TYPE_WPT, (b << 12) | s, 0);
        }
      }
    }
  }
  if (m + n != 0) {
    // Name order applies to every selection except distance and time, including the lists limited
    // to one kind of item.
    int (*key)(const void*, const void*) = s_nPointName;
    if (eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
      s_vResetDistances();
      key = s_nPointDistance;
    } else if (eSortBy == NAV_WPT_SORT_BY_TIME) {
      key = s_nPointTime;
    }
    // An empty first run is a valid range and does nothing. Starts and ends both lie in the second
    // run, so the swap pass finds the partners there.
    s_vSortPoints(patSortedList, patSortedList + m, key);
    s_vSortPoints(patSortedList + m, patSortedList + m + n, key);
  }
  s_unlock();
  *pnCount = m + n;
}
