// The halves of the store, the content hashes and the synced record of the shared half.
#include "nav/store/t_nav_twr_shared.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"

namespace {

// Moves the start of bank 0 and of the route table between host form and the big-endian exchange
// form, and hashes or packs the converted bytes. Outgoing data is counted, converted entry by
// entry and then run through the CRC. Incoming records are checked for counts and length first,
// then converted, stored in the table and written to NVRAM, with routes also going to the backup
// table. The lock helpers serve the whole-record entry points; hashes and single-slot functions
// run under a lock the caller holds. T_NAV_bStoreSyncedRecord calls another locking function while
// holding RES_NAV_DATA, so that mutex must accept nested locking by its owner.
void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// Reversing twice restores the input, which is why one swap routine serves both directions: 34 12
// becomes 12 34 and back.
void s_vSwap(U8* p, U32 n) { std::reverse(p, p + n); }

// The little-endian record bytes turned into the exchange form, or back: the same swaps both
// ways, chosen by the kind in byte 0 (a route by its count word, read in the given order).
void s_vSwapSlot(U8* p) {
  // Byte 0 is not moved by the swaps, so the kind reads the same in either form. The mask drops
  // the two upper bits, which do not belong to the kind.
  const U8 kind = p[0] & 0x3F;
  if (kind == NAV_KIND_FREE) return;
  s_vSwap(p + 2, 2);
  if (kind == NAV_KIND_GROUP_BODY) {
    // Twelve 16-bit words from byte 4 on fill the 28-byte slot to its end.
    for (U32 i = 0; i < 12; i++) s_vSwap(p + 4 + 2 * i, 2);
    return;
  }
  s_vSwap(p + 4, 4);
  // A group header has four 16-bit words at bytes 8 to 15 where a waypoint has two 32-bit words,
  // so the kind must be settled before these bytes are touched.
  if (kind == NAV_KIND_GROUP_HEADER) {
    for (U32 i = 0; i < 4; i++) s_vSwap(p + 8 + 2 * i, 2);
    return;
  }
  // Bytes 16 to 27 of a waypoint are left alone, as they are not multi-byte numbers.
  s_vSwap(p + 8, 4);
  s_vSwap(p + 12, 4);
}

// The count comes from the caller because the word at p may be in either byte order here. Only
// that many point entries from byte 28 on are swapped: a count of 3 changes bytes 28 to 33 and
// leaves the rest. The cap keeps a larger count inside the record.
void s_vSwapRoute(U8* p, U32 count) {
  s_vSwap(p, 4);
  s_vSwap(p + 4, 4);
  for (U32 i = 0; i < std::min<U32>(count, NAV_MAX_ROUTE_POINTS); i++) s_vSwap(p + 28 + 2 * i, 2);
}

// The bytes are widened to U32 before shifting, since a promoted int would run into its sign bit
// for a first byte of 0x80 or more.
U32 s_u32Get32BE(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}
void s_vPut32BE(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (24 - 8 * i));
}
void s_vPut16BE(U8* p, U16 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v);
}

// A route without points still counts as in use while it has a date.
bool s_bRouteInUse(const ROUTE& r) { return r.nCount != 0 || r.u32DateTime != 0; }

// The staging tables of the hashes: the store's own tables stay as they are.
U8 s_BigendianWaypoint[NAV_WAYPOINT_SLOTS * NAV_SLOT_BYTES];
// Being static, these buffers stay off the caller's stack, but every hash overwrites them, so
// s_u32Stage is not re-entrant.
U8 s_BigendianRoute[NAV_MAX_ROUTES * NAV_ROUTE_BYTES];

// Slots and then routes go through one continuous CRC, in the order of the record's payload. The
// shared hash therefore equals the CRC that T_NAV_pGetGroupNavData stores for the same data. With
// no slots and no routes the result is 0.
U32 s_u32Stage(U32 slots, U32 routes) {
  for (U32 i = 0; i < slots; i++) NAV_vSlotToExchange(T_NAV_TWR_pBank0() + i, s_BigendianWaypoint + NAV_SLOT_BYTES * i);
  for (U32 i = 0; i < routes; i++) NAV_vRouteToExchange(T_NAV_pGetRoute(i), s_BigendianRoute + NAV_ROUTE_BYTES * i);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, s_BigendianWaypoint, NAV_SLOT_BYTES * slots);
  crc = crc32(crc, s_BigendianRoute, NAV_ROUTE_BYTES * routes);
  return static_cast<U32>(crc);
}

// The lowest slot of bank 0 and route in use on the not-shared side, counted afresh (the bounds
// may be stale between recounts); 3000 and 50 when there is none.
U32 s_u32LowestNotSharedSlot(void) {
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++)
    if (bank[s].u8Status != NAV_KIND_FREE && bank[s].bWpNotShared) return s;
  // Returning the table size lets callers compare a count with the result directly: a run of W
  // slots fits when W is not above it.
  return NAV_WAYPOINT_SLOTS;
}
U32 s_u32LowestNotSharedRoute(void) {
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (s_bRouteInUse(*r) && r->bRtNotShared) return i;
  }
  return NAV_MAX_ROUTES;
}

}  // namespace

// ---------------------------------------------------------------- exchange form
void NAV_vSlotToExchange(const WAYPOINT* pSlot, U8* pu8Out) {
  NAV_vWaypointToBytes(pSlot, pu8Out);
  s_vSwapSlot(pu8Out);
}

void NAV_vSlotFromExchange(const U8* pu8In, WAYPOINT* pSlot) {
  // Working on a copy leaves the input bytes unchanged, even though the swap itself runs in place.
  U8 bytes[NAV_SLOT_BYTES];
  std::memcpy(bytes, pu8In, sizeof bytes);
  s_vSwapSlot(bytes);
  NAV_vWaypointFromBytes(bytes, pSlot);
}

void NAV_vRouteToExchange(const ROUTE* pRoute, U8* pu8Out) {
  NAV_vRouteToBytes(pRoute, pu8Out);
  // The count is taken from the host record, because the count word in the buffer is about to be
  // reversed.
  s_vSwapRoute(pu8Out, pRoute->nCount);
}

void NAV_vRouteFromExchange(const U8* pu8In, ROUTE* pRoute) {
  U8 bytes[NAV_ROUTE_BYTES];
  std::memcpy(bytes, pu8In, sizeof bytes);
  // Here the count has to be read from the big-endian input before the swap. The mask keeps the
  // low 30 bits, as the upper two bits of that word are not part of the count.
  s_vSwapRoute(bytes, s_u32Get32BE(pu8In) & 0x3FFFFFFF);
  NAV_vRouteFromBytes(bytes, pRoute);
}

// ---------------------------------------------------------------- bounds and room
S16 T_NAV_s16GetMaxShareWaypointIndex(void) {
  // This is the stored bound, which can lag behind the table; T_NAV_vGetSharedCounts looks at the
  // slots themselves.
  S32 maxShare = 0;
  T_NAV_TWR_vGetSeparators(&maxShare, nullptr, nullptr);
  return static_cast<S16>(maxShare);
}
S16 T_NAV_s16GetMinLockWaypointIndex(void) {
  S32 minLock = 0;
  T_NAV_TWR_vGetSeparators(nullptr, &minLock, nullptr);
  return static_cast<S16>(minLock);
}
S16 T_NAV_s16GetMaxShareRouteIndex(void) {
  S16 maxShare = 0;
  T_NAV_TWR_vGetRouteSeparators(&maxShare, nullptr, nullptr);
  return maxShare;
}
S16 T_NAV_s16GetMinLockRouteIndex(void) {
  S16 minLock = 0;
  T_NAV_TWR_vGetRouteSeparators(nullptr, &minLock, nullptr);
  return minLock;
}

// Picks the slot a new item would get and then tests it. Shared items search upward from slot 0,
// not-shared ones downward from 2998; slot 2999 is not considered.
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared) {
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  S32 sep = 0;
  T_NAV_TWR_vGetSeparators(nullptr, nullptr, &sep);
  S32 candidate = -1;
  if (T_NAV_TWR_bIsSeparatorDisabled()) {
    if (bWpNotShared) {
      // The loop ends at slot 1, so slot 0 is what remains when nothing above it is free. The test
      // at the end decides whether it can be used.
      candidate = 0;
      for (S32 s = 2998; s >= 1; s--)
        if (bank[s].u8Status == NAV_KIND_FREE) {
          candidate = s;
          break;
        }
    } else {
      for (S32 s = 0; s <= 2998 && candidate < 0; s++)
        if (bank[s].u8Status == NAV_KIND_FREE) candidate = s;
    }
  } else if (bWpNotShared) {
    if (sep + 6 > 2998) {
      candidate = 2998;
    } else {
      // With a separator of 1500 the search runs from 2998 down to 1506, and 1505 stays the
      // candidate if those are taken.
      candidate = sep + 5;
      for (S32 s = 2998; s >= sep + 6; s--)
        if (bank[s].u8Status == NAV_KIND_FREE) {
          candidate = s;
          break;
        }
    }
  } else {
    if (sep - 6 < 0) {
      candidate = 0;
    } else {
      candidate = sep - 5;
      for (S32 s = 0; s <= sep - 6; s++)
        if (bank[s].u8Status == NAV_KIND_FREE) {
          candidate = s;
          break;
        }
    }
  }
  // The slot an add would take must be free: a bank filled up to it (or with none free on the
  // side at all) has no room, whatever the separator rule's candidate.
  if (candidate < 0 || candidate > 2998 || bank[candidate].u8Status != NAV_KIND_FREE) return FALSE;
  // Candidates on the separator or exactly six slots from it answer FALSE even when free: 1494,
  // 1500 and 1506 for a separator of 1500.
  return candidate == sep || candidate == sep - 6 || candidate == sep + 6 ? FALSE : TRUE;
}

// ---------------------------------------------------------------- hashes and the record
void T_NAV_vGetSharedCounts(U32* pu32W, U32* pu32R) {
  // Counted afresh: the bounds are recounted only now and then, and a shared item added since
  // must not be left out of the run that is hashed and sent.
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  // The last match wins, so free slots below the highest shared one belong to the run: shared
  // items in slots 0 and 4 give W = 5.
  U32 w = 0, r = 0;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++)
    if (bank[s].u8Status != NAV_KIND_FREE && !bank[s].bWpNotShared) w = s + 1;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* route = T_NAV_pGetRoute(i);
    if (s_bRouteInUse(*route) && !route->bRtNotShared) r = i + 1;
  }
  if (pu32W != nullptr) *pu32W = w;
  if (pu32R != nullptr) *pu32R = r;
}

U32 T_NAV_u32HashAllSharedNavData(void) {
  U32 w = 0, r = 0;
  T_NAV_vGetSharedCounts(&w, &r);
  return s_u32Stage(w, r);
}

U32 T_NAV_u32HashAllNavData(void) { return s_u32Stage(NAV_WAYPOINT_SLOTS, NAV_MAX_ROUTES); }

// The border between slots and routes comes from this unit's current W and R, not from a record
// header. The payload must therefore hold 28 W + 128 R bytes for those counts; with W = 3 and R =
// 2 the routes start at byte 84.
U32 T_NAV_u32HashAllSharedNavDataInBuffer(const U8* pu8Payload) {
  if (pu8Payload == nullptr) return 0;
  U32 w = 0, r = 0;
  T_NAV_vGetSharedCounts(&w, &r);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, pu8Payload, NAV_SLOT_BYTES * w);
  crc = crc32(crc, pu8Payload + NAV_SLOT_BYTES * w, NAV_ROUTE_BYTES * r);
  return static_cast<U32>(crc);
}

U8* T_NAV_pGetGroupNavData(U8* pu8Record) {
  if (pu8Record == nullptr) return nullptr;
  U32 w = 0, r = 0;
  T_NAV_vGetSharedCounts(&w, &r);
  s_vPut16BE(pu8Record + 4, static_cast<U16>(w));
  s_vPut16BE(pu8Record + 6, static_cast<U16>(r));
  // Clears the reserved bytes 8 to 11, which would otherwise carry old buffer contents into the
  // record.
  std::memset(pu8Record + 8, 0, 4);
  U8* p = pu8Record + NAV_SYNC_HEADER_BYTES;
  for (U32 i = 0; i < w; i++, p += NAV_SLOT_BYTES) NAV_vSlotToExchange(T_NAV_TWR_pBank0() + i, p);
  for (U32 i = 0; i < r; i++, p += NAV_ROUTE_BYTES) NAV_vRouteToExchange(T_NAV_pGetRoute(i), p);
  const U32 payload = static_cast<U32>(p - (pu8Record + NAV_SYNC_HEADER_BYTES));
  // The CRC goes in last because the payload must be complete; the header's counts are not covered
  // by it.
  s_vPut32BE(pu8Record, static_cast<U32>(crc32(crc32(0L, Z_NULL, 0), pu8Record + NAV_SYNC_HEADER_BYTES, payload)));
  return p;
}

U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* pu8Record) {
  // Counting and copying happen under one lock, so no item can be added or removed between W and R
  // and the payload they describe.
  s_lock();
  U8* end = T_NAV_pGetGroupNavData(pu8Record);
  s_unlock();
  return end;
}

U8* T_NAV_pBufferSendSyncedGroupNavDataToCrosstie(U8* pu8Record) {
  s_lock();
  U8* end = T_NAV_pGetGroupNavData(pu8Record);
  s_unlock();
  return end;
}

// ---------------------------------------------------------------- receiving
void T_NAV_vSaveGpWpSlot(U16 u16Index, const U8* pu8Slot) {
  // An index needs bank bits of 0 to 3 and a slot below 3000: 0x1BB7 is the last slot of bank 1,
  // while 0x1BB8 is refused.
  if (pu8Slot == nullptr || NAV_u32Slot(u16Index) >= NAV_WAYPOINT_SLOTS || u16Index >= 0x4000) return;
  const U32 bank = NAV_u32Bank(u16Index), slot = NAV_u32Slot(u16Index);
  WAYPOINT* p = bank == 0 ? T_NAV_TWR_pBank0() + slot : T_NAV_TWR_pGetNetworkWaypoint(slot, static_cast<int>(bank));
  if (p == nullptr) return;
  NAV_vSlotFromExchange(pu8Slot, p);
  // Only bank 0 is kept in NVRAM; the other banks are changed in memory alone.
  if (bank == 0) T_NAV_NVRAM_vSaveWaypoint(p, static_cast<U16>(slot), FALSE);
}

void T_NAV_vSaveRouteSlot(U16 u16Route, const U8* pu8Route) {
  if (pu8Route == nullptr || u16Route >= NAV_MAX_ROUTES) return;
  ROUTE* r = T_NAV_pGetRoute(u16Route);
  NAV_vRouteFromExchange(pu8Route, r);
  if (r->nCount > NAV_MAX_ROUTE_POINTS) r->nCount = NAV_MAX_ROUTE_POINTS;  // a count beyond the table bounds nothing
  T_NAV_NVRAM_vSaveRoute(r, u16Route, FALSE);
  // The backup is copied after the count is limited, so table, NVRAM and backup hold the same
  // route.
  T_NAV_TWR_pState()->pRouteBackup[u16Route] = *r;
}

void T_NAV_vDeleteGpWpSlot(U16 u16Index) {
  if (u16Index >= 0x4000 || NAV_u32Slot(u16Index) >= NAV_WAYPOINT_SLOTS) return;
  const U32 bank = NAV_u32Bank(u16Index), slot = NAV_u32Slot(u16Index);
  // The current route drops the index before the slot is emptied, so it does not go on naming a
  // waypoint that is gone.
  T_NAV_vUpdateCurrentRouteArray(u16Index);
  WAYPOINT* p = bank == 0 ? T_NAV_TWR_pBank0() + slot : T_NAV_TWR_pGetNetworkWaypoint(slot, static_cast<int>(bank));
  if (p == nullptr) return;
  // The whole slot is zeroed, not just its kind, because the hashes also cover free slots and
  // leftover bytes would alter them.
  std::memset(p, 0, sizeof *p);
  if (bank == 0) T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(slot), FALSE);
}

void T_NAV_vDeleteRouteSlot(U16 u16Route) {
  if (u16Route >= NAV_MAX_ROUTES) return;
  std::memset(T_NAV_pGetRoute(u16Route), 0, sizeof(ROUTE));
  std::memset(&T_NAV_TWR_pState()->pRouteBackup[u16Route], 0, sizeof(ROUTE));
  T_NAV_NVRAM_vDeleteRoute(u16Route, FALSE);
}

void T_NAV_vStoreAllSyncedGroupNavDataReceived(WAYPOINT* pSlots, U32 u32W, ROUTE* pRoutes, U32 u32R) {
  s_lock();
  // Both limits are taken before the first write and used twice: to refuse a run that is too long,
  // and to stop the clearing loops below.
  const U32 lowestSlot = s_u32LowestNotSharedSlot(), lowestRoute = s_u32LowestNotSharedRoute();
  // The received run must lie below this unit's not-shared items: a larger count would write
  // over them.
  if (u32W > NAV_WAYPOINT_SLOTS || u32W > lowestSlot || u32R > NAV_MAX_ROUTES || u32R > lowestRoute ||
      (u32W != 0 && pSlots == nullptr) || (u32R != 0 && pRoutes == nullptr)) {
    log_me("synced nav data refused: W %u (not-shared from %u), R %u (not-shared from %u)", u32W, lowestSlot, u32R,
           lowestRoute);
    s_unlock();
    return;
  }
  // The old run lengths must be known before the new data goes in, as they tell which entries are
  // left over afterwards.
  U32 ownW = 0, ownR = 0;
  T_NAV_vGetSharedCounts(&ownW, &ownR);
  U8* slots = reinterpret_cast<U8*>(pSlots);
  U8* routes = reinterpret_cast<U8*>(pRoutes);
  for (U32 i = 0; i < u32W; i++) {
    // Converted in place: the record's bytes become the slot's host form.
    WAYPOINT w;
    NAV_vSlotFromExchange(slots + NAV_SLOT_BYTES * i, &w);
    std::memcpy(slots + NAV_SLOT_BYTES * i, &w, sizeof w);
    T_NAV_TWR_pBank0()[i] = w;
    T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(i), FALSE);
  }
  // Clears what the old run had beyond the new one: with 10 shared slots before and 4 received,
  // slots 4 to 9 are emptied. The limit keeps the loop away from not-shared items.
  for (U32 i = u32W; i < std::min<U32>(ownW, lowestSlot); i++) {
    std::memset(T_NAV_TWR_pBank0() + i, 0, sizeof(WAYPOINT));
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
  }
  for (U32 i = 0; i < u32R; i++) {
    ROUTE r;
    NAV_vRouteFromExchange(routes + NAV_ROUTE_BYTES * i, &r);
    if (r.nCount > NAV_MAX_ROUTE_POINTS) r.nCount = NAV_MAX_ROUTE_POINTS;
    std::memcpy(routes + NAV_ROUTE_BYTES * i, &r, sizeof r);
    *T_NAV_pGetRoute(i) = r;
    T_NAV_NVRAM_vSaveRoute(&r, static_cast<U16>(i), FALSE);
    T_NAV_TWR_pState()->pRouteBackup[i] = r;
  }
  for (U32 i = u32R; i < std::min<U32>(ownR, lowestRoute); i++) T_NAV_vDeleteRouteSlot(static_cast<U16>(i));
  s_unlock();
}

BOOLEAN T_NAV_bStoreSyncedRecord(U8* pu8Record, U32 u32Bytes) {
  if (pu8Record == nullptr || u32Bytes < NAV_SYNC_HEADER_BYTES) return FALSE;
  const U32 w = (static_cast<U32>(pu8Record[4]) << 8) | pu8Record[5];
  const U32 r = (static_cast<U32>(pu8Record[6]) << 8) | pu8Record[7];
  // The length must match exactly: W = 10 and R = 2 need 12 + 280 + 256 = 548 bytes.
  if (w > NAV_WAYPOINT_SLOTS || r > NAV_MAX_ROUTES || u32Bytes != NAV_u32SyncRecordBytes(w, r)) {
    log_me("synced nav data refused: %u bytes for W %u, R %u", u32Bytes, w, r);
    return FALSE;
  }
  s_lock();
  // The receiver returns nothing, so its limits are tested here first, under the same lock, to
  // obtain the result for the caller.
  const bool fits = w <= s_u32LowestNotSharedSlot() && r <= s_u32LowestNotSharedRoute();
  // The payload is copied into aligned tables before the receiver converts it in place.
  std::vector<WAYPOINT> slots(std::max<U32>(w, 1));
  // At least one element is allocated, so data() gives a usable pointer for a count of 0 too.
  std::vector<ROUTE> routes(std::max<U32>(r, 1));
  std::memcpy(slots.data(), pu8Record + NAV_SYNC_HEADER_BYTES, NAV_SLOT_BYTES * w);
  std::memcpy(routes.data(), pu8Record + NAV_SYNC_HEADER_BYTES + NAV_SLOT_BYTES * w, NAV_ROUTE_BYTES * r);
  T_NAV_vStoreAllSyncedGroupNavDataReceived(slots.data(), w, routes.data(), r);
  s_unlock();
  return fits ? TRUE : FALSE;
}

BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSource) {
  if (pSource == nullptr) return FALSE;
  s_lock();
  S32 minLock = 0;
  T_NAV_TWR_vGetSeparators(nullptr, &minLock, nullptr);
  const S32 minLockRoute = T_NAV_s16GetMinLockRouteIndex();
  // The count has to stay below the stored lowest not-shared index: with 2000 there, at most 1999
  // waypoints are accepted. A source without waypoints is refused even if it has routes.
  if (pSource->pWaypoint == nullptr || pSource->u16WaypointCount == 0 || pSource->u16WaypointCount >= minLock ||
      pSource->u16RouteCount >= minLockRoute) {
    s_unlock();
    return FALSE;
  }
  S32 maxShare = 0, sep = 0;
  T_NAV_TWR_vGetSeparators(&maxShare, &minLock, &sep);
  const U32 n = std::min<U32>(pSource->u16WaypointCount, NAV_WAYPOINT_SLOTS);
  for (U32 i = 0; i < n; i++) {
    WAYPOINT* p = T_NAV_TWR_pBank0() + i;
    *p = pSource->pWaypoint[i];
    if (p->u8Status != NAV_KIND_FREE) T_NAV_NVRAM_vSaveWaypoint(p, static_cast<U16>(i), FALSE);
  }
  // The bound is an index, not a count: 120 slots give 119. The other two values are passed back
  // as read.
  T_NAV_TWR_vSetSeparators(static_cast<S32>(n) - 1, minLock, sep);
  S16 routeMax = 0, routeMin = 0, routeSep = 0;
  T_NAV_TWR_vGetRouteSeparators(&routeMax, &routeMin, &routeSep);
  if (pSource->pRoute != nullptr && pSource->u16RouteCount != 0) {
    const U32 m = std::min<U32>(pSource->u16RouteCount, NAV_MAX_ROUTES);
    for (U32 i = 0; i < m; i++) {
      ROUTE* r = T_NAV_pGetRoute(i);
      *r = pSource->pRoute[i];
      if (r->nCount > NAV_MAX_ROUTE_POINTS) r->nCount = NAV_MAX_ROUTE_POINTS;
      // A route without a date is placed in the table but reaches neither NVRAM nor the backup.
      if (r->u32DateTime != 0) {
        T_NAV_NVRAM_vSaveRoute(r, static_cast<U16>(i), FALSE);
        T_NAV_TWR_pState()->pRouteBackup[i] = *r;
      }
    }
    routeMax = static_cast<S16>(m - 1);
  } else {
    routeMax = 0;
  }
  T_NAV_TWR_vSetRouteSeparators(routeMax, routeMin, routeSep);
  s_unlock();
  return TRUE;
}
