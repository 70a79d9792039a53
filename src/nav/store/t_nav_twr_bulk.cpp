// Whole-table operations of the store: delete-all, backup and restore, route moves and the
// route compaction, the last route starting at a waypoint.
#include "nav/store/t_nav_twr_bulk.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/manager/t_nav_group.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_shared.h"

namespace {

// RES_NAV_DATA is taken again by code that already holds it: T_NAV_vDeleteAllTracksWaypointsRoutes
// keeps it while s_vDeleteAllTracks locks each batch. The mutex therefore has to allow nested
// takes by one task, and a return after a take has to give back exactly that take.
void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }


// The const covers only the struct of pointers. The counters, flags and tables behind the pointers
// are live store data and are written through this reference.
const T_NAV_TWR_STATE& s_state(void) { return *T_NAV_TWR_pState(); }

// A route without points still counts as in use when it carries a date, so a free slot needs both
// count and date at zero. A count above NAV_MAX_ROUTE_POINTS is not in use either, which keeps
// callers from reading points past the array.
bool s_bRouteInUse(const ROUTE& r) { return (r.nCount != 0 && r.nCount <= NAV_MAX_ROUTE_POINTS) || (r.nCount == 0 && r.u32DateTime != 0); }

U32 s_u32Fetch(FOURCHARID id, U32 absent) {
  U32 v = absent;
  // The value is set again on failure, so the result does not depend on what a failed fetch may
  // have left in v.
  if (!H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) v = absent;
  return v;
}

// Group places that name a route's old link take its new one: otherwise the next collection
// would blank them and delete the moved route as unreferenced.
void s_vRelinkRoute(U16 u16Old, U16 u16New) {
  const U16 oldLink = static_cast<U16>(NAV_LINK_ROUTE_BASE | u16Old), newLink = static_cast<U16>(NAV_LINK_ROUTE_BASE | u16New);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    // Only bodies hold places. A header has other data in the same bytes, so a match there would
    // be an accident and must not be rewritten.
    if (bank[s].u8Status != NAV_KIND_GROUP_BODY) continue;
    GROUP_BODY body = NAV_GroupBodyOf(&bank[s]);
    bool changed = false;
    for (U16& item : body.u16Item) {
      if (item == oldLink) {
        item = newLink;
        changed = true;
      }
    }
    // Unchanged bodies are not written to flash. The bytes go straight into the slot because
    // T_NAV_bSetGroupSlot would report the old route link as gone, while here the route only
    // changes its number.
    if (changed) {
      std::memcpy(&bank[s], &body, sizeof body);
      T_NAV_NVRAM_vSaveWaypoint(&bank[s], static_cast<U16>(s), FALSE);
    }
  }
}

// Saved tracks: files of the tracks with points deleted, every header zeroed, every track shown.
void s_vDeleteAllTracks(BOOLEAN bForce) {
  // The inner loop runs a full five entries without a check of its own, so NAV_MAX_TRACKS has to
  // be a multiple of five.
  for (U32 first = 0; first < NAV_MAX_TRACKS; first += 5) {
    s_lock();
    for (U32 i = first; i < first + 5; i++) {
      TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
      if (h->u16Count != 0) T_NAV_NVRAM_vDeleteTrack(static_cast<U16>(i), bForce);
      std::memset(h, 0, sizeof *h);
      T_NAV_vSetTrackVisibility(i, TRUE);
    }
    s_unlock();
  }
}

// The backup of the shared half.
bool s_bBackuped = false;
// The arrays and counts mean something only while s_bBackuped is true. They are allocated by the
// backup and freed by the restore, or at once when the backup runs out of memory.
WAYPOINT* s_pWaypointsBackup = nullptr;
U16 s_cntWaypointsBackup = 0;
ROUTE* s_pRoutesBackup = nullptr;
U16 s_cntRoutesBackup = 0;

// Deleting a null array does nothing, so this also cleans up after a backup where only one of the
// two allocations succeeded.
void s_vReleaseBackup(void) {
  delete[] s_pWaypointsBackup;
  delete[] s_pRoutesBackup;
  s_pWaypointsBackup = nullptr;
  s_pRoutesBackup = nullptr;
  s_cntWaypointsBackup = 0;
  s_cntRoutesBackup = 0;
  s_bBackuped = false;
}

// The winner among visible routes in use starting at the waypoint; -1 when none.
S32 s_s32LastRouteStartingAt(U32 u32Waypoint) {
  // Without this test 0xFFFF would be compared with the first points like a real waypoint number.
  if (u32Waypoint == NAV_NO_INDEX) return -1;
  S32 best = -1;
  U32 bestDate = 0;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    // A free route is all zeros and so "starts" at waypoint 0: only routes in use count.
    if (!s_bRouteInUse(*r) || r->nCount == 0 || r->bHide || r->anWaypoint[0] != u32Waypoint) continue;
    // The test on best lets a route dated 0 win when it is the first candidate. The strict
    // comparison keeps the lower number on equal dates: if routes 3 and 7 have the same date, 3
    // stays.
    if (best < 0 || r->u32DateTime > bestDate) {
      best = static_cast<S32>(i);
      bestDate = r->u32DateTime;
    }
  }
  return best;
}

}  // namespace


// ---------------------------------------------------------------- delete all
void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bForce) {
  s_lock();
  *s_state().pbMultiWaypointAddDelete = TRUE;
  // These four numbers are read before anything is deleted and matched with the occupied slots in
  // the bank loop below. A missing value becomes NAV_NO_INDEX, which matches no slot, so its
  // follow-up call after the unlock is skipped.
  const U32 icwp = s_u32Fetch(FCID("ICWP"), NAV_NO_INDEX), clwc = s_u32Fetch(FCID("CLWC"), NAV_NO_INDEX);
  const U32 itwp = s_u32Fetch(FCID("ITWP"), NAV_NO_INDEX), igwp = s_u32Fetch(FCID("IGWP"), NAV_NO_INDEX);
  s_vDeleteAllTracks(bForce);
  for (U32 first = 0; first < NAV_MAX_ROVELOS; first += 5) {
    s_lock();
    for (U32 i = first; i < first + 5; i++) {
      ROVELO* v = T_NAV_TWR_pRoveloSlot(i);
      // An empty entry must be passed over here, because the used counter goes down by one for
      // each entry that is handled.
      if (v->tHeader.nCount == 0) continue;
      (*s_state().pnRovelosUsed)--;
      T_NAV_NVRAM_vDeleteRovelo(static_cast<U16>(i), bForce);
      v->tHeader.nCount = 0;
    }
    s_unlock();
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
  }
  NAV_SEAM(U_VECTRO_vDeleteAllTWR)();
  H_DATABASE_bUpdateValueS32(FCID("SIID"), 0, P_NORMAL);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    ROUTE* r = T_NAV_pGetRoute(i);
    // Only routes with points lower the counter and have their record and old copy removed. The
    // slot itself is zeroed in either case, and the counter is set to 0 after the loop.
    if (r->nCount != 0) {
      (*s_state().pnRoutesUsed)--;
      T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), bForce);
      std::memset(&s_state().pRouteBackup[i], 0, sizeof(ROUTE));
    }
    std::memset(r, 0, sizeof *r);
  }
  *s_state().pnRoutesUsed = 0;
  *s_state().pbDisableDeclutterScan = 1;
  *s_state().pbDisableScanForDuplicates = 1;
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  bool erased = false, cursor = false, last = false, target = false, grid = false;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    const U8 kind = bank[s].u8Status;
    if (kind == NAV_KIND_FREE) continue;
    // The first saved or MOB waypoint triggers one erase that replaces deletes slot by slot, after
    // which neither branch runs again. With groups in slots 0 and 1 and a saved waypoint in slot
    // 2, slots 0 and 1 are deleted singly, slot 2 erases, and later slots are only cleared in
    // memory.
    if (!erased && (kind == NAV_KIND_SAVED || kind == NAV_KIND_MOB)) {
      T_NAV_NVRAM_vErase();
      T_NAV_NVRAM_vInit();
      erased = true;
    } else if (!erased && NAV_bIsGroupKind(kind)) {
      // Group slots before the first waypoint: their files go one by one, so that no old
      // header or body is loaded with the rebuilt root.
      T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(s), bForce);
    }
    cursor = cursor || icwp == s;
    last = last || clwc == s;
    target = target || itwp == s;
    grid = grid || igwp == s;
    bank[s].u8Status = NAV_KIND_FREE;  // the hide and not-shared bits stay
    if (s_state().pnMaxUsedWaypointIndex[0] == static_cast<S32>(s) + 1) s_state().pnMaxUsedWaypointIndex[0] = static_cast<S32>(s);
    // The hash entry is cleared with the slot, so a lookup by hash cannot lead to a waypoint that
    // is gone.
    s_state().pu16WaypointHash[s] = 0;
  }
  s_state().pnMaxUsedWaypointIndex[0] = 0;
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFF);
  // The figures are first taken on the emptied bank, so the root group is built against separators
  // that no longer describe the deleted data. They are taken again after the build, which may have
  // filled slots.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_GROUP_DATA_bBuildRootGroup();
  if (!T_NAV_GROUP_vKeepInputStateMode()) T_NAV_GROUP_vRefreshData();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  *s_state().pbMultiWaypointAddDelete = FALSE;
  T_NAV_NETWORK_vMultiWaypointTransfer();
  T_NAV_NETWORK_vDeleteWaypoint(0, NAV_WAYPOINT_SLOTS, 0);
  s_unlock();
  // The follow-up calls come after this function has given back its lock. The four flags can only
  // be set by a slot that was occupied, so a stored number that pointed at a free slot causes no
  // call.
  if (cursor) T_NAV_vUpdateCursorWaypoint(NAV_NO_INDEX);
  if (last) T_NAV_vUnregister_Last_Waypoint_Menu();
  if (target) T_NAV_vRemoveTargetNow();
  if (grid) T_NAV_vRemoveGridNow();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  T_NAV_vUnregister_Last_Saved_Route_Menu();
}

void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bForce) {
  s_lock();
  s_vDeleteAllTracks(bForce);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    s_lock();
    ROUTE* r = T_NAV_pGetRoute(i);
    // This uses the full in-use rule, so a route with a date but no points is deleted as well,
    // unlike an all-zero slot, which must not lower the counter.
    if (!s_bRouteInUse(*r)) {
      s_unlock();
      continue;
    }
    (*s_state().pnRoutesUsed)--;
    T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), bForce);
    std::memset(&s_state().pRouteBackup[i], 0, sizeof(ROUTE));
    std::memset(r, 0, sizeof *r);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    s_unlock();
    // The number is fetched again for each deleted route and checked after the inner unlock, so
    // the menu entry goes only when its own route was deleted.
    if (s_u32Fetch(FCID("CLRT"), NAV_NO_INDEX) == i) T_NAV_vUnregister_Last_Saved_Route_Menu();
  }
  // The flash records of all waypoint slots are deleted, free ones included. This function does
  // not clear bank 0 itself and sends no network delete, unlike the full delete-all.
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(s), bForce);
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFF);
  s_unlock();
}

// ---------------------------------------------------------------- backup and restore
BOOLEAN T_NAV_bBackupAllWaypointsRoutes(void) {
  // A second backup is refused until the first is restored, so an existing copy is not overwritten
  // or leaked.
  if (s_bBackuped) return FALSE;
  U32 w = 0, r = 0;
  T_NAV_vGetSharedCounts(&w, &r);
  // At least one element is requested even when the half is empty, so a null pointer means only
  // that memory ran out.
  s_pWaypointsBackup = new (std::nothrow) WAYPOINT[std::max<U32>(w, 1)];
  s_pRoutesBackup = new (std::nothrow) ROUTE[std::max<U32>(r, 1)];
  if (s_pWaypointsBackup == nullptr || s_pRoutesBackup == nullptr) {
    s_vReleaseBackup();
    return FALSE;
  }
  // The shared half lies at the low end of both tables, so the first w slots and the first r
  // routes are the whole of it. Free slots among them are copied too, which keeps every record at
  // its number and route points valid.
  std::copy(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + w, s_pWaypointsBackup);
  for (U32 i = 0; i < r; i++) s_pRoutesBackup[i] = *T_NAV_pGetRoute(i);
  s_cntWaypointsBackup = static_cast<U16>(w);
  s_cntRoutesBackup = static_cast<U16>(r);
  s_bBackuped = true;
  return TRUE;
}

BOOLEAN T_NAV_bRestoreAllWaypointsRoutes(void) {
  if (!s_bBackuped) return FALSE;
  U32 w = 0, r = 0;
  // These are the counts of now, not of the backup. They are read before the first write because
  // they decide which later slots must be emptied.
  T_NAV_vGetSharedCounts(&w, &r);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 i = 0; i < s_cntWaypointsBackup; i++) {
    bank[i] = s_pWaypointsBackup[i];
    T_NAV_NVRAM_vSaveWaypoint(&bank[i], static_cast<U16>(i), FALSE);
    T_NAV_vUpdateWaypointHashTableItem(static_cast<U16>(i));
  }
  // Slots the shared half gained since the backup are emptied. With 10 slots in the backup and 12
  // now, slots 10 and 11 are cleared, deleted from flash and taken out of the hash; with 10 or
  // fewer now, the loop does nothing.
  for (U32 i = s_cntWaypointsBackup; i < w; i++) {
    std::memset(&bank[i], 0, sizeof bank[i]);
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
    T_NAV_vUpdateWaypointHashTableItem(static_cast<U16>(i));
  }
  for (U32 i = 0; i < s_cntRoutesBackup; i++) {
    ROUTE* route = T_NAV_pGetRoute(i);
    *route = s_pRoutesBackup[i];
    T_NAV_NVRAM_vSaveRoute(route, static_cast<U16>(i), FALSE);
    // The old-route copy follows the restored route, so a later comparison with it does not see
    // the restore as an edit.
    s_state().pRouteBackup[i] = *route;
  }
  for (U32 i = s_cntRoutesBackup; i < r; i++) T_NAV_vDeleteRouteSlot(static_cast<U16>(i));
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  // Releasing the arrays makes a backup good for one restore and lets the next backup start.
  s_vReleaseBackup();
  return TRUE;
}

void T_NAV_vSolidStoreAllWaypointsRoutes(void) {
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  // Free slots are written as well, so flash ends up matching the tables slot for slot and not
  // just for records in use.
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) T_NAV_NVRAM_vSaveWaypoint(&bank[s], static_cast<U16>(s), FALSE);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    T_NAV_NVRAM_vSaveRoute(T_NAV_pGetRoute(i), static_cast<U16>(i), FALSE);
    s_state().pRouteBackup[i] = *T_NAV_pGetRoute(i);
  }
}

// ---------------------------------------------------------------- routes
BOOLEAN T_NAV_bStoreOldRoute(U32 u32Route) { return u32Route < NAV_MAX_ROUTES ? TRUE : FALSE; }

// The result points into the store's own copy table and not at a snapshot, so its contents change
// when that route is saved, restored or deleted.
ROUTE* T_NAV_pGetOldRoute(U32 u32Route) { return u32Route < NAV_MAX_ROUTES ? &s_state().pRouteBackup[u32Route] : nullptr; }

U16 T_NAV_u16MoveRoute(U16 u16Route) {
  if (u16Route >= NAV_MAX_ROUTES) return NAV_NO_INDEX;
  s_lock();
  const ROUTE* route = T_NAV_pGetRoute(u16Route);
  S16 maxShare = -1, minLock = NAV_MAX_ROUTES;
  T_NAV_TWR_vGetRouteSeparators(&maxShare, &minLock, nullptr);
  S32 target = -1;
  if (route->bRtNotShared) {
    // A not-shared route takes the highest free number above maxShare. The extra test on nCount
    // passes over a slot whose count is too large: it is not in use by the rule, but it is not
    // empty either.
    for (S32 i = NAV_MAX_ROUTES - 1; i > maxShare && target < 0; i--)
      if (!s_bRouteInUse(*T_NAV_pGetRoute(i)) && T_NAV_pGetRoute(i)->nCount == 0) target = i;
  } else {
    // A shared route takes the lowest free number below minLock. That can be higher than its
    // present number, so the compaction looks for a lower hole before it calls this.
    for (S32 i = 0; i < minLock && target < 0; i++)
      if (!s_bRouteInUse(*T_NAV_pGetRoute(i)) && T_NAV_pGetRoute(i)->nCount == 0) target = i;
  }
  if (target < 0 || target == u16Route) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  T_NAV_bProcessRouteWaypoints(u16Route, static_cast<U16>(target));
  if (!s_bRouteInUse(*T_NAV_pGetRoute(static_cast<U32>(target)))) {
    // The copy was refused (a point it could not take): the route stays where it is.
    s_unlock();
    return NAV_NO_INDEX;
  }
  // The order matters: the copy is confirmed first, then the group places are turned to the new
  // number, and only then is the old slot emptied. Deleting first would leave places that name an
  // empty route.
  s_vRelinkRoute(u16Route, static_cast<U16>(target));
  T_NAV_NVRAM_vDeleteRoute(u16Route, FALSE);
  std::memset(&s_state().pRouteBackup[u16Route], 0, sizeof(ROUTE));
  std::memset(T_NAV_pGetRoute(u16Route), 0, sizeof(ROUTE));
  (*s_state().pnRoutesUsed)--;  // the save at the new number counted it again
  s_unlock();
  return static_cast<U16>(target);
}

void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic) {
  const T_NAV_GROUP_DATA_REWRITE rewrite;  // moved routes keep their places and points
  s_lock();
  S16 maxShare = -1, minLock = -1, sep = -1;
  if (!bOnlyStatistic) T_NAV_TWR_vResetWaypointDeletionList();
  U16 locked[NAV_MAX_ROUTES];
  U32 nLocked = 0;
  // The ring keeps the last twelve shared route numbers in ascending order, and ringNext is the
  // place after the newest. Adding 11 modulo 12 steps back by one: with shared routes 0 to 4,
  // ringNext is 5 and the first step back reaches place 4.
  S16 ring[12];
  std::fill(std::begin(ring), std::end(ring), static_cast<S16>(-1));
  U32 ringNext = 0;
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE& r = *T_NAV_pGetRoute(i);
    const bool used = (r.nCount >= 1 && r.nCount <= NAV_MAX_ROUTE_POINTS) || (r.nCount == 0 && r.u32DateTime != 0);
    if (!used) continue;
    if (r.bRtNotShared) {
      if (minLock == -1) minLock = static_cast<S16>(i);
      locked[nLocked++] = static_cast<U16>(i);
    } else {
      maxShare = static_cast<S16>(i);
      ring[ringNext] = static_cast<S16>(i);
      ringNext = (ringNext + 1) % 12;
    }
  }
  if (minLock == -1) minLock = NAV_MAX_ROUTES - 1;
  T_NAV_TWR_vSetRouteSeparators(maxShare, minLock, sep);
  if (!bOnlyStatistic) {
    U32 next = 0, ringPos = ringNext;
    bool movedLocked = false, lastOk = false, abort = false;
    U16 lastNew = NAV_NO_INDEX;
    // The loop works until at least two numbers lie free between the halves. With maxShare 20, a
    // minLock of 22 still needs room, while 23 leaves 21 and 22 free and ends it. Without a shared
    // route there is nothing to separate.
    while (maxShare + 2 >= minLock && maxShare >= 0) {
      if (maxShare > 50 || minLock > 50) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 10167);
        break;
      }
      if (next < nLocked) {
        const U16 moved = T_NAV_u16MoveRoute(locked[next]);
        if (moved != NAV_NO_INDEX) {
          movedLocked = true;
          lastOk = true;
          lastNew = moved;
          next++;
          // The list is ascending, so the next entry is the lowest route still to be moved. With
          // 22 and 30 listed, moving 22 makes minLock 30.
          minLock = next < nLocked ? static_cast<S16>(locked[next]) : static_cast<S16>(NAV_MAX_ROUTES - 1);
          T_NAV_TWR_vSetRouteSeparators(maxShare, minLock, sep);
          continue;
        }
        lastOk = false;
      }
      // No room above the shared routes: move the highest shared routes down first.
      const U32 place = (ringPos + 11) % 12;
      if (place == 1) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 10190);
        abort = true;
        break;
      }
      ringPos = place;
      // An entry of -1 was never filled: the walk back has passed the lowest shared route
      // recorded.
      if (ring[place] < 0) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 10196);
        break;
      }
      bool lower = false;  // a shared route only moves down, into a hole of its half
      for (S32 i = 0; i < ring[place] && !lower; i++) lower = !s_bRouteInUse(*T_NAV_pGetRoute(static_cast<U32>(i)));
      if (!lower || T_NAV_u16MoveRoute(static_cast<U16>(ring[place])) == NAV_NO_INDEX) {
        T_NAV_GROUP_DATA_vDisplayGroupNavDataError("t_nav_twr", 10204);
        abort = true;
        break;
      }
      maxShare = ring[(place + 11) % 12];
      T_NAV_TWR_vSetRouteSeparators(maxShare, minLock, sep);
      if (next >= nLocked) break;  // nothing left to move on the not-shared side
    }
    if (!abort) {
      if (movedLocked && lastOk) minLock = static_cast<S16>(lastNew);
      T_NAV_TWR_vSetRouteSeparators(maxShare, minLock, sep);
      // The lower bound of 0 is needed because maxShare may have become -1 from an unfilled ring
      // entry.
      for (S32 i = std::max<S16>(maxShare, 0); i < static_cast<S32>(NAV_MAX_ROUTES); i++) {
        T_NAV_bProcessRouteWaypoints(static_cast<U16>(i), NAV_NO_INDEX);
      }
      // Waypoints that a move replaced by copies go when no route uses them any more.
      const U16* list = T_NAV_TWR_pu16WaypointDeletionList();
      for (U32 k = 0; k < T_NAV_TWR_u32WaypointDeletionCount(); k++) {
        const U16 w = list[k];
        // A waypoint that a group still holds stays; the collection decides about it.
        if (T_NAV_bWaypointUsedInSavedRoute(w) || T_NAV_GROUP_DATA_bIsInAnyGroup(w)) continue;
        // The list may hold numbers that are not slots of bank 0, and those must not be used as an
        // index into it.
        if (w < NAV_WAYPOINT_SLOTS) {
          T_NAV_NVRAM_vDeleteWaypoint(w, FALSE);
          std::memset(T_NAV_TWR_pBank0() + w, 0, sizeof(WAYPOINT));
        }
      }
    }
  }
  // The separator is the midpoint: maxShare 4 and minLock 45 give 24. If the two have crossed, it
  // stays -1.
  if (minLock >= maxShare) sep = static_cast<S16>((minLock + maxShare) / 2);
  T_NAV_TWR_vSetRouteSeparators(maxShare, minLock, sep);
  s_unlock();
}

// ---------------------------------------------------------------- last route at a waypoint
BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U32 u32Waypoint, char* pcName) {
  s_lock();
  // The waypoint's name takes its screen form first, as the route's does in the copy.
  if (u32Waypoint != NAV_NO_INDEX) T_NAV_pGetWaypoint(u32Waypoint);
  const S32 best = s_s32LastRouteStartingAt(u32Waypoint);
  // A null pcName is allowed and turns the call into a plain test for such a route. The lock is
  // held over search and copy, so the name belongs to the route that was found.
  if (best >= 0 && pcName != nullptr) T_NAV_TWR_vCopyRouteName(static_cast<U32>(best), pcName);
  s_unlock();
  return best >= 0 ? TRUE : FALSE;
}

S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(S32 s32Waypoint) {
  // Negative numbers are stopped before the cast, since -1 would become 0xFFFFFFFF and slip past
  // the helper's test for 0xFFFF.
  if (s32Waypoint < 0) return -1;
  s_lock();
  const S32 best = s_s32LastRouteStartingAt(static_cast<U32>(s32Waypoint));
  s_unlock();
  return best;
}
