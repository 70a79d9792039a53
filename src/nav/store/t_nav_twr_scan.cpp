// Waypoint duplicates, declutter and searches.
#include "nav/store/t_nav_twr_scan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "gfx/image/g_image_types.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_twr.h"
#include "ui/menu/t_menu_strings.h"
#include "gfx/text/u_wstring.h"

namespace {

BOOLEAN s_bWaypointDuplicateTable[NAV_SLOT_INDEXES];
U32 s_nWaypointDuplicateTable[NAV_SLOT_INDEXES];
S32 s_bDeclutterWaypoints[NAV_SLOT_INDEXES];
S32 s_bDeclutterWaypointsLeft[NAV_SLOT_INDEXES];
std::atomic<U32> s_u32DuplicateScans{0};

void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// Slots of a bank below its high-water mark (the mark held within the bank).
U32 s_u32Mark(U32 bank) {
  const int mark = T_NAV_TWR_nGetMaxUsedWaypointIndex(static_cast<int>(bank));
  return mark <= 0 ? 0 : std::min<U32>(static_cast<U32>(mark), NAV_WAYPOINT_SLOTS);
}

U32 s_u32Index(U32 bank, U32 slot) { return (bank << 12) | slot; }

// The slot of an index of the four banks, null for anything else (no name widening).
WAYPOINT* s_pSlot(U32 index) {
  if (index >= NAV_SLOT_INDEXES || NAV_u32Slot(index) >= NAV_WAYPOINT_SLOTS) return nullptr;
  return T_NAV_TWR_pBank(NAV_u32Bank(index)) + NAV_u32Slot(index);
}

bool s_bWaypointKind(U8 kind) { return kind >= NAV_KIND_SAVED && kind <= NAV_KIND_MOB; }
bool s_bDeclutters(const WAYPOINT& w) {
  return w.u8Status != NAV_KIND_FREE && w.u8Status != NAV_KIND_GROUP_HEADER && w.u8Status != NAV_KIND_GROUP_BODY &&
         w.u32DateTime != 0;
}

// The content the duplicate test compares: bytes 1-15 and the first 12 name bytes as text.
bool s_bSameContent(const WAYPOINT& a, const WAYPOINT& b) {
  return a.u8Icon == b.u8Icon && a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime && a.pt.x == b.pt.x &&
         a.pt.y == b.pt.y && std::strncmp(a.sName, b.sName, sizeof a.sName) == 0;
}

// Calls fn(index, slot) for every slot from index first on: the banks from first's bank to bank
// 3, each from first's slot (the first bank) or 0 up to its high-water mark.
template <typename FN>
void s_vEachFrom(U32 first, FN fn) {
  for (U32 bank = NAV_u32Bank(first); bank < NAV_WAYPOINT_BANKS; bank++) {
    const U32 mark = s_u32Mark(bank);
    WAYPOINT* pBank = s_pSlot(s_u32Index(bank, 0));
    if (pBank == nullptr) continue;
    for (U32 slot = bank == NAV_u32Bank(first) ? NAV_u32Slot(first) : 0; slot < mark; slot++) {
      fn(s_u32Index(bank, slot), pBank[slot]);
    }
  }
}

// x difference brought into plus or minus half the world; any S32 inputs.
S64 s_s64Dx(S32 to, S32 from) { return NAV_s32WrapX(static_cast<S64>(to) - from); }
S64 s_s64Abs(S64 v) { return v < 0 ? -v : v; }

S32 s_s32Scale(FOURCHARID id) {
  S32 level = 0;
  if (!H_DATABASE_bFetchS32(id, &level, nullptr, nullptr)) return 0;
  return level;
}

// The scale of a declutter pass: icon limits, factor (2^(32 - level) in 64 bits; a level above
// 32 counts as 32, one below 0 as 0) and the window of 0x40000000 / factor metres. The pixel
// tests are turned into ranges of metres once: the conversion is monotonic, so |pixels| < limit
// holds exactly for the offsets between the two reaches found by halving.
struct DeclutterScale {
  S64 factor, window;
  S64 xLow, xHigh, yLow, yHigh;  // offsets whose pixels lie within the width and height limits
};

S64 s_s64Pixels(S64 metres, S64 factor) {
  POINT p = {static_cast<S32>(metres), 0};
  const POINT centre = {0, 0};
  U_NAV_vConvertMMToPixelNoRotation(&p, &centre, static_cast<S32>(factor));
  return p.x;
}

// The largest offset m (0 <= m < window) in the direction sign whose pixels stay within the
// limit; -1 when not even 0 does.
S64 s_s64Reach(S64 limit, int sign, S64 factor, S64 window) {
  if (s_s64Abs(s_s64Pixels(0, factor)) >= limit) return -1;
  S64 lo = 0, hi = window;  // lo within, hi beyond
  while (hi - lo > 1) {
    const S64 mid = lo + (hi - lo) / 2;
    if (s_s64Abs(s_s64Pixels(sign * mid, factor)) < limit)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

DeclutterScale s_scale(U32 u32Scale) {
  S32 width = 0, height = 0;
  T_NAV_TWR_vGetLargeIconSize(&width, &height);
  const S64 wl = static_cast<S64>(std::trunc(width * 1.5)), hl = static_cast<S64>(std::trunc(height * 1.5));
  DeclutterScale d = {};
  const S32 level = std::clamp(static_cast<S32>(u32Scale), 0, 32);
  d.factor = S64{1} << (32 - level);
  d.window = S64{0x40000000} / d.factor;
  if (d.window == 0) return d;
  d.xHigh = s_s64Reach(wl, 1, d.factor, d.window);
  d.xLow = -s_s64Reach(wl, -1, d.factor, d.window);
  d.yHigh = s_s64Reach(hl, 1, d.factor, d.window);
  d.yLow = -s_s64Reach(hl, -1, d.factor, d.window);
  return d;
}

// One pair: source s (entry rs), later slot t (entry rt). Most pairs end at the window or the
// row test.
inline void s_vDeclutterPair(const POINT& ps, const POINT& pt, const DeclutterScale& d, S32& rs, S32& rt) {
  S64 dx = static_cast<S64>(pt.x) - ps.x;
  if (dx > NAV_X_LIMIT || dx < -NAV_X_LIMIT) dx = NAV_s32WrapX(dx);
  if (dx <= -d.window || dx >= d.window) return;
  const S64 dy = static_cast<S64>(pt.y) - ps.y;
  if (dy <= -d.window || dy >= d.window) return;
  if (dy < d.yLow || dy > d.yHigh) return;  // the rows do not overlap
  if (dx >= d.xLow && dx <= d.xHigh) rt = rs = NAV_DECLUTTER_OVERLAP;
  rs = std::min<S32>(rs, dx >= 0 ? static_cast<S32>(dx) : NAV_DECLUTTER_FREE);
  rt = std::min<S32>(rt, dx <= 0 ? static_cast<S32>(-dx) : NAV_DECLUTTER_FREE);
}
inline void s_vDeclutterPair(U32 s, const POINT& ps, U32 t, const POINT& pt, const DeclutterScale& d, S32* table) {
  s_vDeclutterPair(ps, pt, d, table[s], table[t]);
}

struct Placed {
  U32 index;
  POINT pt;
};

// Full rescan: every slot taking part (and not a duplicate) against the later ones, which is
// what the one-slot update of each from its next index does, over a compact copy of the slots.
// The pair test gives the same result whichever order the pairs come in.
// The store's load and bulk deletes set the disable flag under RES_NAV_DATA, so it is read under
// it too: a scan asked for while the store loads waits for the load and then scans what it
// loaded.
void s_vRescanDeclutter(int eTable) {
  const bool right = eTable != DCLTR_TABLE_LEFT, left = eTable != DCLTR_TABLE_RIGHT;
  s_lock();
  if (*T_NAV_TWR_pState()->pbDisableDeclutterScan != 0) {
    s_unlock();
    return;
  }
  std::vector<Placed> placed;
  s_vEachFrom(0, [&](U32 index, const WAYPOINT& w) {
    if (s_bDeclutters(w) && !s_bWaypointDuplicateTable[index]) placed.push_back(Placed{index, w.pt});
  });
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.pt.y < b.pt.y; });
  for (int pane = 0; pane < 2; pane++) {
    if ((pane == 0 && !right) || (pane == 1 && !left)) continue;
    S32* table = pane == 0 ? s_bDeclutterWaypoints : s_bDeclutterWaypointsLeft;
    std::fill(table, table + NAV_SLOT_INDEXES, NAV_DECLUTTER_FREE);
    const DeclutterScale d = s_scale(static_cast<U32>(s_s32Scale(pane == 0 ? FCID("SNCS") : FCID("SNCL"))));
    // Only pairs whose rows can overlap change a table: with the slots in order of y, the pairs
    // of each slot end where the y distance passes the row reach. Each pair is still taken with
    // the lower index as its source.
    if (d.window == 0 || d.yHigh < 0 || d.yLow > 0) continue;
    // The entries are kept in the order of y while the pairs run (each pair touches two
    // neighbours in memory) and written to the table at the end. An entry only ever falls, and
    // an overlap is its lowest value: a pair of two overlapped slots changes nothing.
    const S64 band = std::max(d.yHigh, -d.yLow);
    std::vector<S32> entry(placed.size(), NAV_DECLUTTER_FREE);
    for (size_t i = 0; i < placed.size(); i++) {
      const Placed& a = placed[i];
      for (size_t j = i + 1; j < placed.size() && static_cast<S64>(placed[j].pt.y) - a.pt.y <= band; j++) {
        if (entry[i] == NAV_DECLUTTER_OVERLAP && entry[j] == NAV_DECLUTTER_OVERLAP) continue;
        if (placed[j].index < a.index) {
          s_vDeclutterPair(placed[j].pt, a.pt, d, entry[j], entry[i]);
        } else {
          s_vDeclutterPair(a.pt, placed[j].pt, d, entry[i], entry[j]);
        }
      }
    }
    for (size_t k = 0; k < placed.size(); k++) table[placed[k].index] = entry[k];
  }
  s_unlock();
}

// The name field of an entry and its size; null for an entry that names nothing.
const char* s_pcEntryName(const ST_POINT_TYPE_INDEX& e, U32* pu32Field) {
  switch (e.nType) {
    case TWR_POINT_TYPE_WPT: {
      const WAYPOINT* w = s_pSlot(e.nIndex);
      *pu32Field = sizeof w->sName;
      return w == nullptr ? nullptr : w->sName;
    }
    case TWR_POINT_TYPE_ROVELO: {
      const ROVELO* r = T_NAV_TWR_pRoveloSlot(e.nIndex);
      *pu32Field = sizeof r->tHeader.sName;
      return r == nullptr ? nullptr : r->tHeader.sName;
    }
    case TWR_POINT_TYPE_ROUTE: {
      const ROUTE* r = e.nIndex < NAV_MAX_ROUTES ? T_NAV_pGetRoute(e.nIndex) : nullptr;
      *pu32Field = sizeof r->sName;
      return r == nullptr ? nullptr : r->sName;
    }
    default:
      log_me("WRONG TWR nType: %d", static_cast<int>(e.nType));
      return nullptr;
  }
}

// The tie rule of two entries of one track or route: its start (1) comes first.
int s_nStartFirst(U32 a, U32 b) {
  if (a == b) return 0;
  if (a == 1) return -1;
  if (b == 1) return 1;
  return a < b ? -1 : 1;
}

}  // namespace

// ---------------------------------------------------------------- duplicates
void T_NAV_TWR_vSetDuplicateFlag(U32 u32Source, U32 u32FirstCompare) {
  const T_NAV_GROUP_INDEX_QUIET quiet;  // reads the slots, writes only its own table
  const WAYPOINT* pSource = s_pSlot(u32Source);
  if (pSource == nullptr || pSource->u8Status == NAV_KIND_FREE || u32FirstCompare >= NAV_SLOT_INDEXES) return;
  const WAYPOINT source = *pSource;
  s_vEachFrom(u32FirstCompare, [&](U32 index, const WAYPOINT& w) {
    if (index == u32Source || w.u8Status == NAV_KIND_FREE || !s_bSameContent(source, w)) return;
    const U32 high = std::max(index, u32Source), low = std::min(index, u32Source);
    s_bWaypointDuplicateTable[high] = TRUE;
    s_nWaypointDuplicateTable[high] = low;
  });
}

// Full rescan. Testing every used slot against the later ones flags each member of a group of
// equal slots but the first with the nearest equal slot below it; sorting the slots by content
// (then index) finds the same groups in n log n steps.
void T_NAV_TWR_vScanForDuplicates(void) {
  s_lock();
  if (*T_NAV_TWR_pState()->pbDisableScanForDuplicates == 1) {  // set under RES_NAV_DATA
    s_unlock();
    return;
  }
  s_u32DuplicateScans.fetch_add(1, std::memory_order_relaxed);
  std::fill(std::begin(s_bWaypointDuplicateTable), std::end(s_bWaypointDuplicateTable), FALSE);
  std::fill(std::begin(s_nWaypointDuplicateTable), std::end(s_nWaypointDuplicateTable), 0u);
  std::vector<Placed> used;
  s_vEachFrom(0, [&](U32 index, const WAYPOINT& w) {
    if (w.u8Status != NAV_KIND_FREE) used.push_back(Placed{index, w.pt});
  });
  auto before = [](const Placed& pa, const Placed& pb) {
    const WAYPOINT& a = *s_pSlot(pa.index);
    const WAYPOINT& b = *s_pSlot(pb.index);
    if (a.u32DateTime != b.u32DateTime) return a.u32DateTime < b.u32DateTime;
    if (a.pt.x != b.pt.x) return a.pt.x < b.pt.x;
    if (a.pt.y != b.pt.y) return a.pt.y < b.pt.y;
    if (a.u8Icon != b.u8Icon) return a.u8Icon < b.u8Icon;
    if (a.u16Depth != b.u16Depth) return a.u16Depth < b.u16Depth;
    const int name = std::strncmp(a.sName, b.sName, sizeof a.sName);
    if (name != 0) return name < 0;
    return pa.index < pb.index;
  };
  std::sort(used.begin(), used.end(), before);
  for (size_t i = 1; i < used.size(); i++) {
    if (s_bSameContent(*s_pSlot(used[i - 1].index), *s_pSlot(used[i].index))) {
      s_bWaypointDuplicateTable[used[i].index] = TRUE;
      s_nWaypointDuplicateTable[used[i].index] = used[i - 1].index;
    }
  }
  s_unlock();
}

U32 T_NAV_TWR_u32DuplicateScans(void) { return s_u32DuplicateScans.load(std::memory_order_relaxed); }

BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U32 u32Index) {
  return u32Index < NAV_SLOT_INDEXES ? s_bWaypointDuplicateTable[u32Index] : FALSE;
}

U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U32 u32Index) {
  return u32Index < NAV_SLOT_INDEXES ? s_nWaypointDuplicateTable[u32Index] : NAV_NO_INDEX;
}

void T_NAV_TWR_vInitialScan(void) {
  s_lock();
  T_NAV_TWR_vScanForDuplicates();
  s_vRescanDeclutter(DCLTR_TABLE_BOTH);
  s_unlock();
}

// ---------------------------------------------------------------- declutter
void T_NAV_TWR_vSetDeclutterFlag(U32 u32Source, U32 u32FirstCompare, U32 u32Scale, S32* pTable) {
  const T_NAV_GROUP_INDEX_QUIET quiet;  // reads the slots, writes only its own table
  const WAYPOINT* pSource = s_pSlot(u32Source);
  if (pSource == nullptr || pTable == nullptr || u32FirstCompare >= NAV_SLOT_INDEXES) return;
  if (s_bWaypointDuplicateTable[u32Source]) return;
  const DeclutterScale d = s_scale(u32Scale);
  if (d.window == 0) return;
  const POINT source = pSource->pt;
  s_vEachFrom(u32FirstCompare, [&](U32 index, const WAYPOINT& t) {
    if (index == u32Source || s_bWaypointDuplicateTable[index] || !s_bDeclutters(t)) return;
    s_vDeclutterPair(u32Source, source, index, t.pt, d, pTable);
  });
}

void T_NAV_TWR_vDeclutterWaypointsScan(int eTable) { s_vRescanDeclutter(eTable); }

void T_NAV_TWR_vDeclutterWaypointsAdd(U32 u32Index) {
  const T_NAV_GROUP_INDEX_QUIET quiet;  // reads the slots, writes only its own table
  const WAYPOINT* w = s_pSlot(u32Index);
  if (w == nullptr || !s_bDeclutters(*w)) return;
  T_NAV_TWR_vSetDeclutterFlag(u32Index, 0, static_cast<U32>(s_s32Scale(FCID("SNCS"))), s_bDeclutterWaypoints);
  T_NAV_TWR_vSetDeclutterFlag(u32Index, 0, static_cast<U32>(s_s32Scale(FCID("SNCL"))), s_bDeclutterWaypointsLeft);
}

S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane) {
  return bLeftPane ? s_bDeclutterWaypointsLeft : s_bDeclutterWaypoints;
}

void T_NAV_TWR_vGetLargeIconSize(S32* pnWidth, S32* pnHeight) {
  const ICON* icon = g_NAV_Icons_Large[0];
  *pnWidth = icon == nullptr ? 0 : icon->nWidth;
  *pnHeight = icon == nullptr ? 0 : icon->nHeight;
}

// ---------------------------------------------------------------- searches
U16 T_NAV_nFindNearbyWaypoint(POINT ptPoint, S32 nWidthMM, S32 nLengthMM, U16 u16Direction) {
  (void)u16Direction;
  const S64 radius = std::max(nWidthMM, nLengthMM);
  S64 best = 2 * radius + 1;
  U16 found = NAV_NO_INDEX;
  s_lock();
  s_vEachFrom(0, [&](U32 index, const WAYPOINT& w) {
    if (!s_bWaypointKind(w.u8Status)) return;
    const S64 dx = s_s64Dx(w.pt.x, ptPoint.x), dy = static_cast<S64>(w.pt.y) - ptPoint.y;
    if (dx < -radius || dx > radius || dy < -radius || dy > radius) return;
    const S64 score = s_s64Abs(dx) + s_s64Abs(dy);
    if (score < best) {
      best = score;
      found = static_cast<U16>(index);
    }
  });
  s_unlock();
  return found;
}

U16 T_NAV_nFindWaypointAtPosition(POINT ptPoint, BOOLEAN bIncludePeers) {
  U16 found = NAV_NO_INDEX;
  s_lock();
  s_vEachFrom(0, [&](U32 index, const WAYPOINT& w) {
    if (found != NAV_NO_INDEX || (!bIncludePeers && NAV_u32Bank(index) != 0)) return;
    if (s_bWaypointKind(w.u8Status) && w.pt.x == ptPoint.x && w.pt.y == ptPoint.y) found = static_cast<U16>(index);
  });
  s_unlock();
  return found;
}

BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* pPoint, FLOAT fMaxNm, ais_DeviceInfo** ppTarget) {
  if (ppTarget == nullptr) return FALSE;
  *ppTarget = nullptr;
  BOOLEAN shown = FALSE;
  if (pPoint == nullptr || !H_DATABASE_bFetchBoolean(FCID("SAIS"), &shown, nullptr, nullptr) || !shown) return FALSE;
  POSITION from = {};
  if (ENG_bIsError(nv_MeterToDegr(pPoint, &from))) return FALSE;
  double limit = fMaxNm;
  BOOLEAN taken = FALSE;
  ais_DeviceInfo* pTarget = nullptr;
  for (S32 i = 0; T_NMEA_bScanAisPoints(i, &pTarget); i++) {
    const aisTargetINFO& info = pTarget->aisInfo;
    // The pool has no separate position flag: a position that is not a number is not valid.
    if (!info.validTarget || !std::isfinite(info.Latitude) || !std::isfinite(info.Longitude)) continue;
    POSITION to = {};
    to.lat = info.Latitude;
    to.lon = info.Longitude;
    POINT ptTarget = {};
    FLOAT bearing = 0, distance = 0;
    if (ENG_bIsError(nv_DegrToMeter(&to, &ptTarget)) || ENG_bIsError(nv_RouteAngle(pPoint, &ptTarget, &bearing)) ||
        ENG_bIsError(nv_CalcDistance(&from, &to, bearing, &distance)) || !std::isfinite(distance)) {
      continue;
    }
    if (limit <= 0 || distance <= limit) {
      *ppTarget = pTarget;
      limit = distance;
      taken = TRUE;
    }
  }
  return taken;
}

BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* pA, const WAYPOINT* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  return s_bSameContent(*pA, *pB) ? TRUE : FALSE;
}

U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return NAV_NO_INDEX;
  const WAYPOINT* table = pData == nullptr ? T_NAV_TWR_pBank0() : pData->pWaypoint;
  const U32 count = pData == nullptr ? NAV_WAYPOINT_SLOTS : std::min<U32>(pData->u16WaypointCount, NAV_WAYPOINT_SLOTS);
  if (table == nullptr) return NAV_NO_INDEX;
  for (U32 i = 0; i < count; i++) {
    const U8 kind = table[i].u8Status;
    if ((kind == NAV_KIND_SAVED || kind == NAV_KIND_MOB) && s_bSameContent(table[i], *pWaypoint))
      return static_cast<U16>(i);
  }
  return NAV_NO_INDEX;
}

BOOLEAN T_NAV_bScanWaypoints(S32* ps32Index, WAYPOINT** ppWaypoint, BOOLEAN bOnlyPeers) {
  if (ps32Index == nullptr) return FALSE;
  const U32 index = static_cast<U32>(*ps32Index);
  U32 bank = 0, slot = 0;
  if (NAV_u32Slot(index) > NAV_WAYPOINT_SLOTS - 1) {
    bank = bOnlyPeers ? 1 : 0;
  } else {
    bank = NAV_u32Bank(index);
    slot = NAV_u32Slot(index) + 1;
  }
  for (; bank < NAV_WAYPOINT_BANKS; bank++, slot = 0) {
    if (slot < s_u32Mark(bank)) {
      *ps32Index = static_cast<S32>(s_u32Index(bank, slot));
      if (ppWaypoint != nullptr) *ppWaypoint = s_pSlot(s_u32Index(bank, slot));
      return TRUE;
    }
  }
  return FALSE;
}

void T_NAV_TWR_vPointName(const ST_POINT_TYPE_INDEX* pEntry, char acName[24]) {
  std::memset(acName, 0, 24);
  if (pEntry == nullptr) return;
  U32 field = 0;
  const char* name = s_pcEntryName(*pEntry, &field);
  // Fields are 12 or 20 bytes: two zero bytes always follow the copy.
  if (name != nullptr) std::memcpy(acName, name, std::min<U32>(field, 22));
}

int T_NAV_nCompareTwrPointsByName(const void* pA, const void* pB) {
  const ST_POINT_TYPE_INDEX& a = *static_cast<const ST_POINT_TYPE_INDEX*>(pA);
  const ST_POINT_TYPE_INDEX& b = *static_cast<const ST_POINT_TYPE_INDEX*>(pB);
  if (a.nIndex == b.nIndex && a.nType == b.nType) {
    if (a.nType == TWR_POINT_TYPE_ROVELO) return s_nStartFirst(a.nRoveloStartEnd, b.nRoveloStartEnd);
    if (a.nType == TWR_POINT_TYPE_ROUTE) return s_nStartFirst(a.nRouteStartEnd, b.nRouteStartEnd);
  }
  char nameA[24], nameB[24];
  T_NAV_TWR_vPointName(&a, nameA);
  T_NAV_TWR_vPointName(&b, nameB);
  return std::strcmp(nameA, nameB);
}
