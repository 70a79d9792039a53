// Waypoint duplicates, declutter and searches.
#include "nav/t_nav_twr_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/log_me.h"
#include "engine/nv_math.h"
#include "gfx/g_image_types.h"
#include "instruments/t_nmea_ais.h"
#include "nav/t_nav_twr.h"
#include "ui/t_menu_strings.h"
#include "ui/u_wstring.h"

namespace {

// Finds waypoints that repeat one another, waypoints whose icons crowd each other on the chart,
// and the waypoint, AIS target or name a caller asks for. Most walks over the four banks go
// through s_vEachFrom, which hands each slot below a bank's high-water mark to a callback. The
// duplicate scan fills two tables, and the declutter pass reads the first of them to leave
// repeated waypoints out, so duplicates have to be scanned first. The tables are shared state
// indexed by bank and slot together; the full scans hold RES_NAV_DATA while they rebuild them, and
// the flag setters take no lock of their own.
BOOLEAN s_bWaypointDuplicateTable[NAV_SLOT_INDEXES];
U32 s_nWaypointDuplicateTable[NAV_SLOT_INDEXES];
// Per index, the x distance to the nearest waypoint to the right whose icon row overlaps, or one
// of two marks. Since entries are lowered with min, NAV_DECLUTTER_FREE must lie above any distance
// and NAV_DECLUTTER_OVERLAP must not exceed one.
S32 s_bDeclutterWaypoints[NAV_SLOT_INDEXES];
S32 s_bDeclutterWaypointsLeft[NAV_SLOT_INDEXES];

// T_NAV_TWR_vInitialScan holds this lock while it calls scans that take it again, so the same task
// must be able to lock it repeatedly.
void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// Slots of a bank below its high-water mark (the mark held within the bank).
U32 s_u32Mark(U32 bank) {
  const int mark = T_NAV_TWR_nGetMaxUsedWaypointIndex(static_cast<int>(bank));
  // The sign is tested before the cast, as a negative mark would turn into a huge number and be
  // read as a full bank.
  return mark <= 0 ? 0 : std::min<U32>(static_cast<U32>(mark), NAV_WAYPOINT_SLOTS);
}

// The slot takes the low 12 bits: bank 2, slot 5 is 8197.
U32 s_u32Index(U32 bank, U32 slot) { return (bank << 12) | slot; }

// The slot of an index of the four banks, null for anything else (no name widening).
WAYPOINT* s_pSlot(U32 index) {
  // Both tests are needed: an index below NAV_SLOT_INDEXES can still carry slot bits past the end
  // of its bank.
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
  // strncmp stops at a zero byte or at the end of the field, so a name that fills the field
  // without a terminator is compared within bounds. The status is left out, so records of
  // different kinds can match.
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
    // A start at or past the mark yields nothing for that bank and the walk goes on with the next,
    // so callers can pass index + 1 after a last slot. From 4101 it runs bank 1 from slot 5, then
    // banks 2 and 3 from slot 0.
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
  // A setting that cannot be read counts as level 0, for which the declutter pass marks nothing.
  if (!H_DATABASE_bFetchS32(id, &level, nullptr, nullptr)) return 0;
  return level;
}

void s_vRescanDeclutter(int eTable) {
  const T_NAV_TWR_STATE* state = T_NAV_TWR_pState();
  // While the scan is disabled the tables keep their last contents; they are not cleared.
  if (*state->pbDisableDeclutterScan != 0) return;
  const bool right = eTable != DCLTR_TABLE_LEFT, left = eTable != DCLTR_TABLE_RIGHT;
  s_lock();
  if (right) std::fill(std::begin(s_bDeclutterWaypoints), std::end(s_bDeclutterWaypoints), NAV_DECLUTTER_FREE);
  if (left) std::fill(std::begin(s_bDeclutterWaypointsLeft), std::end(s_bDeclutterWaypointsLeft), NAV_DECLUTTER_FREE);
  const S32 rightScale = s_s32Scale(FCID("SNCS")), leftScale = s_s32Scale(FCID("SNCL"));
  s_vEachFrom(0, [&](U32 index, const WAYPOINT& w) {
    if (!s_bDeclutters(w)) return;
    // The setter writes both members of a pair, so comparing only with later indexes covers each
    // pair once.
    if (right) T_NAV_TWR_vSetDeclutterFlag(index, index + 1, static_cast<U32>(rightScale), s_bDeclutterWaypoints);
    if (left) T_NAV_TWR_vSetDeclutterFlag(index, index + 1, static_cast<U32>(leftScale), s_bDeclutterWaypointsLeft);
  });
  s_unlock();
}

// The name field of an entry and its size; null for an entry that names nothing.
const char* s_pcEntryName(const ST_POINT_TYPE_INDEX& e, U32* pu32Field) {
  switch (e.nType) {
    case TWR_POINT_TYPE_WPT: {
      // The size is taken before the null test; sizeof looks only at the type and does not follow
      // the pointer. The same goes for the two cases below.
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
  const WAYPOINT* pSource = s_pSlot(u32Source);
  if (pSource == nullptr || pSource->u8Status == NAV_KIND_FREE || u32FirstCompare >= NAV_SLOT_INDEXES) return;
  const WAYPOINT source = *pSource;
  s_vEachFrom(u32FirstCompare, [&](U32 index, const WAYPOINT& w) {
    if (index == u32Source || w.u8Status == NAV_KIND_FREE || !s_bSameContent(source, w)) return;
    // The flag goes to the higher index, so the lowest of a set of copies stays unflagged. In a
    // full scan with copies at 3, 7 and 9, source 3 writes 7 to 3 and 9 to 3, then source 7
    // overwrites the latter with 9 to 7: an entry names a nearer twin, not necessarily the first.
    const U32 high = std::max(index, u32Source), low = std::min(index, u32Source);
    s_bWaypointDuplicateTable[high] = TRUE;
    s_nWaypointDuplicateTable[high] = low;
  });
}

void T_NAV_TWR_vScanForDuplicates(void) {
  if (*T_NAV_TWR_pState()->pbDisableScanForDuplicates == 1) return;
  s_lock();
  // The setter only ever sets flags, so this clearing is what frees a waypoint whose twin has been
  // changed or deleted.
  std::fill(std::begin(s_bWaypointDuplicateTable), std::end(s_bWaypointDuplicateTable), FALSE);
  std::fill(std::begin(s_nWaypointDuplicateTable), std::end(s_nWaypointDuplicateTable), 0u);
  s_vEachFrom(0, [](U32 index, const WAYPOINT& w) {
    if (w.u8Status != NAV_KIND_FREE) T_NAV_TWR_vSetDuplicateFlag(index, index + 1);
  });
  s_unlock();
}

BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U32 u32Index) {
  return u32Index < NAV_SLOT_INDEXES ? s_bWaypointDuplicateTable[u32Index] : FALSE;
}

// 0 is the answer both for an index without a twin and for a twin at index 0;
// T_NAV_TWR_bIsDuplicateWaypoint tells them apart.
U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U32 u32Index) {
  return u32Index < NAV_SLOT_INDEXES ? s_nWaypointDuplicateTable[u32Index] : NAV_NO_INDEX;
}

void T_NAV_TWR_vInitialScan(void) {
  // Held across both scans, so that no other task holding to the lock can change slots between
  // them and the declutter pass sees flags that fit the slots.
  s_lock();
  T_NAV_TWR_vScanForDuplicates();
  s_vRescanDeclutter(DCLTR_TABLE_BOTH);
  s_unlock();
}

// ---------------------------------------------------------------- declutter
void T_NAV_TWR_vSetDeclutterFlag(U32 u32Source, U32 u32FirstCompare, U32 u32Scale, S32* pTable) {
  const WAYPOINT* pSource = s_pSlot(u32Source);
  if (pSource == nullptr || pTable == nullptr || u32FirstCompare >= NAV_SLOT_INDEXES) return;
  // A duplicate lies on the very point of its twin; counted here, the two would always mark each
  // other as overlapping.
  if (s_bWaypointDuplicateTable[u32Source]) return;
  S32 width = 0, height = 0;
  T_NAV_TWR_pSeams()->pfnGetLargeIconSize(&width, &height);
  // Icons collide when their centres are closer than one and a half icon sizes on both axes: 21 by
  // 16 pixels gives limits of 31 and 24. A size of 0 marks nothing.
  const S64 wl = static_cast<S64>(std::trunc(width * 1.5)), hl = static_cast<S64>(std::trunc(height * 1.5));
  // Factor 2^(32 - level) pixels per metre in units of 2^-20, in 64 bits: a level above 32 counts
  // as 32 and one below 0 as 0 (whose window of 0 metres holds nothing).
  const S32 level = std::clamp(static_cast<S32>(u32Scale), 0, 32);
  // Level 20 gives a factor of 4096 and a window of 262144; pairs at least that far apart on
  // either axis are dropped before the conversion. Level 1 still has a window of 0, so the largest
  // factor that gets past the test is 2^30 at level 2, which fits the S32 cast below.
  const S64 factor = S64{1} << (32 - level);
  const S64 window = S64{0x40000000} / factor;
  if (window == 0) return;
  const WAYPOINT source = *pSource;
  s_vEachFrom(u32FirstCompare, [&](U32 index, const WAYPOINT& t) {
    if (index == u32Source || s_bWaypointDuplicateTable[index] || !s_bDeclutters(t)) return;
    const S64 dx = s_s64Dx(t.pt.x, source.pt.x);
    const S64 dy = static_cast<S64>(t.pt.y) - source.pt.y;
    if (dx <= -window || dx >= window || dy <= -window || dy >= window) return;
    // Inside the window |dx| x factor stays below 2^30, so the factor fits the conversion.
    POINT px = {static_cast<S32>(dx), static_cast<S32>(dy)};
    const POINT centre = {0, 0};
    U_NAV_vConvertMMToPixelNoRotation(&px, &centre, static_cast<S32>(factor));
    const bool rowsOverlap = s_s64Abs(px.y) < hl;
    if (s_s64Abs(px.x) < wl && rowsOverlap) pTable[index] = pTable[u32Source] = NAV_DECLUTTER_OVERLAP;
    // The distance is stored with the left waypoint of the pair, as the room to its right. A
    // source at x 1000 and a target at 1400 give dx 400, kept for the source; with dx 0 both get
    // 0.
    if (rowsOverlap) {
      if (dx >= 0) pTable[u32Source] = std::min<S32>(pTable[u32Source], static_cast<S32>(dx));
      if (dx <= 0) pTable[index] = std::min<S32>(pTable[index], static_cast<S32>(-dx));
    }
  });
}

void T_NAV_TWR_vDeclutterWaypointsScan(int eTable) { s_vRescanDeclutter(eTable); }

// Compares from index 0, because the waypoint has to be checked against those before it too.
// Entries are only lowered here, and the duplicate flags are taken as they stand; a full scan is
// what resets them.
void T_NAV_TWR_vDeclutterWaypointsAdd(U32 u32Index) {
  const WAYPOINT* w = s_pSlot(u32Index);
  if (w == nullptr || !s_bDeclutters(*w)) return;
  T_NAV_TWR_vSetDeclutterFlag(u32Index, 0, static_cast<U32>(s_s32Scale(FCID("SNCS"))), s_bDeclutterWaypoints);
  T_NAV_TWR_vSetDeclutterFlag(u32Index, 0, static_cast<U32>(s_s32Scale(FCID("SNCL"))), s_bDeclutterWaypointsLeft);
}

// Hands out the live table, not a copy: a later scan refills it in place.
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane) {
  return bLeftPane ? s_bDeclutterWaypointsLeft : s_bDeclutterWaypoints;
}

void T_NAV_TWR_vGetLargeIconSize(S32* pnWidth, S32* pnHeight) {
  // The first large icon gives the size used for all of them.
  const ICON* icon = g_NAV_Icons_Large[0];
  *pnWidth = icon == nullptr ? 0 : icon->nWidth;
  *pnHeight = icon == nullptr ? 0 : icon->nHeight;
}

// ---------------------------------------------------------------- searches
U16 T_NAV_nFindNearbyWaypoint(POINT ptPoint, S32 nWidthMM, S32 nLengthMM, U16 u16Direction) {
  (void)u16Direction;
  // The search box is a square whose half side is the larger size. With 30 and 50 the radius is 50
  // and the start value 101, just above the 100 a waypoint in the corner scores, so whatever lies
  // in the box can win.
  const S64 radius = std::max(nWidthMM, nLengthMM);
  S64 best = 2 * radius + 1;
  U16 found = NAV_NO_INDEX;
  s_lock();
  s_vEachFrom(0, [&](U32 index, const WAYPOINT& w) {
    if (!s_bWaypointKind(w.u8Status)) return;
    const S64 dx = s_s64Dx(w.pt.x, ptPoint.x), dy = static_cast<S64>(w.pt.y) - ptPoint.y;
    if (dx < -radius || dx > radius || dy < -radius || dy > radius) return;
    const S64 score = s_s64Abs(dx) + s_s64Abs(dy);
    // Strictly less, so the lowest index wins a tie.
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
    // The callback cannot end the walk, so once a match is found the remaining slots are passed
    // over and the lowest index stands.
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
    // The order matters: the projected point gives the bearing, and the bearing goes into the
    // distance. A target that fails at one of the steps is skipped and the search goes on.
    if (ENG_bIsError(nv_DegrToMeter(&to, &ptTarget)) || ENG_bIsError(nv_RouteAngle(pPoint, &ptTarget, &bearing)) ||
        ENG_bIsError(nv_CalcDistance(&from, &to, bearing, &distance)) || !std::isfinite(distance)) {
      continue;
    }
    // With a limit of 5 and targets at 4, 6 and 3, the first is taken, the second refused and the
    // third replaces the first. Of two at the same distance the later one stays.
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
  // The unit's own table is searched over the whole bank, not just up to its mark; a space's count
  // is capped at the size of a bank.
  const U32 count = pData == nullptr ? NAV_WAYPOINT_SLOTS : std::min<U32>(pData->u16WaypointCount, NAV_WAYPOINT_SLOTS);
  if (table == nullptr) return NAV_NO_INDEX;
  for (U32 i = 0; i < count; i++) {
    const U8 kind = table[i].u8Status;
    if ((kind == NAV_KIND_SAVED || kind == NAV_KIND_MOB) && s_bSameContent(table[i], *pWaypoint)) return static_cast<U16>(i);
  }
  return NAV_NO_INDEX;
}

BOOLEAN T_NAV_bScanWaypoints(S32* ps32Index, WAYPOINT** ppWaypoint, BOOLEAN bOnlyPeers) {
  if (ps32Index == nullptr) return FALSE;
  const U32 index = static_cast<U32>(*ps32Index);
  U32 bank = 0, slot = 0;
  // The index passed in is the one returned last. A slot part past the end of a bank starts a new
  // walk, and only then does bOnlyPeers matter, by skipping bank 0.
  if (NAV_u32Slot(index) > NAV_WAYPOINT_SLOTS - 1) {
    bank = bOnlyPeers ? 1 : 0;
  } else {
    bank = NAV_u32Bank(index);
    slot = NAV_u32Slot(index) + 1;
  }
  for (; bank < NAV_WAYPOINT_BANKS; bank++, slot = 0) {
    // Free slots below the mark are returned too, so the caller has to check the status. With
    // marks 3, 0 and 2, the call after index 2 passes the empty bank 1 and returns 8192.
    if (slot < s_u32Mark(bank)) {
      *ps32Index = static_cast<S32>(s_u32Index(bank, slot));
      if (ppWaypoint != nullptr) *ppWaypoint = s_pSlot(s_u32Index(bank, slot));
      return TRUE;
    }
  }
  return FALSE;
}

void T_NAV_TWR_vPointName(const ST_POINT_TYPE_INDEX* pEntry, char acName[24]) {
  // Clearing first makes a null entry, an unknown type or an absent record an empty name; the
  // caller must provide all 24 bytes.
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
  // Both ends of one track or route carry the same name, so the start and end marks have to
  // decide. Different records with equal names compare as 0, and a sort may leave them in either
  // order.
  if (a.nIndex == b.nIndex && a.nType == b.nType) {
    if (a.nType == TWR_POINT_TYPE_ROVELO) return s_nStartFirst(a.nRoveloStartEnd, b.nRoveloStartEnd);
    if (a.nType == TWR_POINT_TYPE_ROUTE) return s_nStartFirst(a.nRouteStartEnd, b.nRouteStartEnd);
  }
  char nameA[24], nameB[24];
  T_NAV_TWR_vPointName(&a, nameA);
  T_NAV_TWR_vPointName(&b, nameB);
  return std::strcmp(nameA, nameB);
}
