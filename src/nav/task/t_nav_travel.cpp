// Saved-route travel, reversal under way and the trolling motor's route updates.
#include "nav/task/t_nav_travel.h"
#include "nav/nav_seams.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "gfx/text/u_wstring.h"

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Navigation_Begun = U_WSTRING_ENGLISH_TEXTS("Navigation begun along route {XXX}");
TABLE Navigation_Begun_Reverse = U_WSTRING_ENGLISH_TEXTS("Navigation begun along route {XXX} in reverse");

// Holds the count to the size of the point array, so loops over anWaypoint stay inside the record
// even when nCount is too large.
U32 s_u32Count(const ROUTE* r) { return r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount; }

// A failed fetch counts as motor navigation being off, so the callers then take the unit's own
// path.
BOOLEAN s_bMotorNav(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IPNE"), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

// A stored 0 is treated like a failed fetch. Callers that get TRUE can rely on a leg index of at
// least 1, since entry 0 of the current route is the origin.
BOOLEAN s_bInip(U32* pu32Inip) {
  return H_DATABASE_bFetchU32(FCID("INIP"), pu32Inip, nullptr, nullptr) && *pu32Inip != 0 ? TRUE : FALSE;
}

// A slot of this unit's bank.
bool s_bLocalSlot(U16 u16Index) { return u16Index < NAV_WAYPOINT_SLOTS; }

void s_vEndNow(void) {
  // Cleared ahead of the end call, so a pointer left by an earlier end request is no longer set
  // while navigation is being ended.
  s_pEndNavigationComplete = nullptr;
  T_NAV_vEndNavigationNow();
  T_NAV_ROUTE_vStartAutoZoomTimer();
}

void s_vBegunNote(const ROUTE* pRoute, BOOLEAN bReverse) {
  // One byte longer than the name field, which leaves room for a terminator when a name fills the
  // field completely.
  char acName[sizeof pRoute->sName + 1];
  T_NAV_ROUTE_vCopyName(acName, sizeof acName, pRoute->sName, sizeof pRoute->sName);
  T_NAV_vSetNavUINote(bReverse ? Navigation_Begun_Reverse : Navigation_Begun, acName, FALSE);
}

// The leg after a rebuild: "INIP" and "IDWP" of entry t, re-based on the boat.
void s_vHeadFor(U32 t) {
  // The target is set before the leg is published and the recalculation runs, so both start with
  // the new entry already in place. Callers keep t between 1 and the last entry.
  s_nRoutePointTarget = static_cast<S32>(t);
  T_NAV_ROUTE_vPublishLeg(t);
  T_NAV_vRecalculate();
}

void s_vLogTravel(int nLine, const char* pcFunction, U32 u32Route, BOOLEAN bPartial, BOOLEAN bReverse) {
  const char* pcDir = bReverse ? "reverse" : "forward";
  if (bPartial)
    log_me("[%d]%s: (%c%c%c%c) travel route %d (partial) %s\n", nLine, pcFunction, 'T', 'N', 'A', 'V',
           static_cast<int>(u32Route), pcDir);
  else
    log_me("[%d]%s: (%c%c%c%c) travel route %d %s\n", nLine, pcFunction, 'T', 'N', 'A', 'V', static_cast<int>(u32Route),
           pcDir);
}

// Builds a four-character item name from the slot number and reads the route index stored there.
// Slot 3 reads "IRT3"; the modulo keeps the suffix to one digit. The all-ones start value is what
// the caller gets if the fetch leaves the variable untouched.
U32 s_u32SlotRoute(U32 u32Slot) {
  char acId[8];
  snprintf(acId, sizeof acId, "%s%d", "IRT", static_cast<int>(u32Slot % 10));
  U32 u32Route = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(T_NAV_fcid(acId), &u32Route, nullptr, nullptr);
  return u32Route;
}

void s_vTravelSlot(U32 u32Slot, BOOLEAN bReverse) {
  const U32 u32Route = s_u32SlotRoute(u32Slot);
  s_vLogTravel(__LINE__, "T_NAV_vTravelSlotRoute", u32Route, FALSE, bReverse);
  T_NAV_vTravelSavedRoute(u32Route, 0, bReverse);
}

// The rebuilt current route is copied from an array the motor handed over: positions appended
// to the drawing points after the origin, the count, the target and the leg.
void s_vInstall(const U16* pau16Entries, U32 u32Entries, U32 u32Inip) {
  // Both callers hold RES_NAV_DATA and have checked that u32Entries fits the record and that
  // u32Inip lies between 1 and the last entry. Nothing is checked again here.
  ROUTE* r = T_NAV_pCurrentRoute();
  // Keeps drawing point 0, the origin, and drops the rest, so the loop below appends the new
  // points straight after it.
  s_nRoutePointUsed = 1;
  for (U32 i = 1; i < u32Entries; ++i) {
    POINT pt;
    if (T_NAV_ROUTE_bWaypointPoint(pau16Entries[i], &pt)) T_NAV_ROUTE_vAddDrawingPoint(pt);
  }
  for (U32 i = 0; i < u32Entries; ++i) r->anWaypoint[i] = pau16Entries[i];
  r->nCount = u32Entries;
  s_vHeadFor(u32Inip);
}

}  // namespace

// ---- Saved-route travel

void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
  // Navigation ends before the route is looked up, so an index without a route still stops the
  // current travel and then sounds the bad key click.
  s_vEndNow();
  T_NAV_ROUTE_vRemoveReverseItem();
  // Held until the travel has been set up, because pRoute points at the stored record and
  // T_NAV_vTravelMemoryRoute still reads it.
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* pRoute = T_NAV_pGetRoute(nIndex);
  if (pRoute == nullptr) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // With the motor navigating, the route is passed on by index and the current route is not built
  // here. An empty route is turned down first, since that path never reaches the empty check in
  // T_NAV_vTravelMemoryRoute.
  if (s_bMotorNav()) {
    if (pRoute->nCount == 0) {
      NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    } else {
      NAV_SEAM(U_VECTRO_vFollowRouteFromPt)(nIndex, u32StartAt, bReverse);
      H_DATABASE_bUpdateValueS32(FCID("CCRT"), static_cast<S32>(nIndex), 2);
      NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    }
  } else if (!T_NAV_vTravelMemoryRoute(pRoute, u32StartAt, bReverse)) {
    // T_NAV_vTravelMemoryRoute returns TRUE for failure, so this is the success branch. "CCRT" is
    // written only here and on the motor path, which means a failed travel does not record its
    // index. T_NAV_vReverseRoute later reads it to find the route again.
    H_DATABASE_bUpdateValueS32(FCID("CCRT"), static_cast<S32>(nIndex), 2);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  } else {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse) {
  // Only the low byte selects the route: 0x0103 travels route 3.
  T_NAV_vTravelSavedRoute(nIndex & 0xFF, u32StartAt, bReverse);
}

// Rebuilds the current route point by point from a saved record, then picks the leg to start on.
// Besides its arguments it depends on marks left by earlier calls: the middle index, the start
// waypoint, s_bReverse and s_bInitialTravelBackwards decide which stretch of the record is used.
BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE* pRoute, U32 u32StartAt, BOOLEAN bReverse) {
  s_vEndNow();
  T_NAV_ROUTE_vRemoveReverseItem();
  if (pRoute == nullptr) return TRUE;
  U32 k = u32StartAt;
  // The mark comes from an earlier call whose rebuilt route had fewer entries than
  // s_s16RouteWPCount. It moves the start on by one point and is cleared at once, so the shift is
  // applied a single time.
  if (s_bShortenedRoute && !s_bInitialTravelBackwards) {
    ++k;
    s_bShortenedRoute = FALSE;
  }
  // A count beyond the record (a corrupt file) is travelled over at most 50 points.
  const U32 N = s_u32Count(pRoute);
  // An empty record leaves the current route unbuilt, but navigation has already ended and the
  // one-shot marks are still cleared, so they cannot affect the next travel.
  if (N == 0) {
    s_bCurrentRouteHasChanged = s_bReverse = FALSE;
    return TRUE;
  }
  // The points are read from this copy because the count of the current route is reset below. If
  // pRoute were the current route itself, its points would be lost with it.
  const ROUTE copy = *pRoute;
  ROUTE* r = T_NAV_pCurrentRoute();
  *r = copy;
  // The copy brings over the name and the other fields; the count restarts at 0 so that the
  // entries are appended one by one.
  r->nCount = 0;
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
  s_bCurrentRouteIsInReverse = bReverse;
  s_s16UnifiedRouteSave = -1;
  s_pCurrentRoute = pRoute;

  BOOLEAN bInvalid = FALSE;
  // The first point that fails stops all further adding. The entries added before it stay in the
  // route, and the function reports the failure through its result.
  auto add = [&](U32 u32Waypoint) {
    if (!bInvalid && !T_NAV_bWaypointToCurrentRoute(u32Waypoint)) bInvalid = TRUE;
  };
  const bool bMiddle = s_s32MiddleWPIndex >= 0;
  const U32 middle = bMiddle ? static_cast<U32>(s_s32MiddleWPIndex) : 0;
  const U32 u32Begin = s_s16RouteStartWPIndex >= 0 ? static_cast<U32>(s_s16RouteStartWPIndex) : NAV_NO_INDEX;
  if (!bReverse) {
    // Reversal of a travel that began backwards from a middle point. The boat never saw the points
    // beyond the middle, so only the stretch up to it is used, followed by the place where the
    // travel began. With 6 points and middle 2 this adds 0, 1, 2 and then the start waypoint.
    if (bMiddle && s_bReverse && s_bInitialTravelBackwards) {
      for (U32 i = 0; i <= middle && i < N; ++i) add(copy.anWaypoint[i]);
      add(u32Begin);
    } else {
      for (U32 i = 0; i < N; ++i) add(copy.anWaypoint[i]);
    }
  } else {
    // The mirrored case, a travel begun forwards from the middle. With 6 points and middle 2 it
    // adds 5, 4, 3, 2 and then the start waypoint. The index is tested before it is decremented,
    // so the unsigned counter also ends correctly when middle is 0.
    if (bMiddle && s_bReverse && !s_bInitialTravelBackwards) {
      for (U32 i = N; i-- > middle;) add(copy.anWaypoint[i]);
      add(u32Begin);
    } else {
      for (U32 i = N; i-- > 0;) add(copy.anWaypoint[i]);
    }
  }
  s_vBegunNote(&copy, bReverse);
  const U32 u32Entries = s_u32Count(r);
  // With k at 0 the target stays at entry 1, as set above. Otherwise at least an origin and one
  // point are needed, or there is no leg to head for.
  if (k != 0 && u32Entries >= 2) {
    // s_s16RouteWPCount was stored as points plus origin when the travel began at the cursor. A
    // 6-point route gives 7; its reversal from middle 2 has only 5 entries, so the route is marked
    // as shortened. A negative count means none was stored.
    if (s_s16RouteWPCount >= 0 && u32Entries < static_cast<U32>(s_s16RouteWPCount)) s_bShortenedRoute = TRUE;
    // Turns a saved point number into an entry of the rebuilt route. Forwards, the origin shifts
    // it by one: point 2 is entry 3. Backwards with 5 points, entries 1 to 5 hold points 4 to 0,
    // so point 3 is entry 5 - 3 = 2. The limits below keep the result off the origin and inside
    // the route.
    U32 t = bReverse ? (N > k ? N - k : 1) : k + 1;
    if (t < 1) t = 1;
    if (t > u32Entries - 1) t = u32Entries - 1;
    s_vHeadFor(t);
  }
  // s_bReverse applies to one rebuild only; if it stayed set, a later ordinary travel could be cut
  // at the middle point.
  s_bCurrentRouteHasChanged = s_bReverse = FALSE;
  return bInvalid;
}

// Finds the cursor's waypoint in the route of the given slot and travels from there. If the route
// is missing or empty, or does not contain the waypoint, it returns before any navigation state
// changes. When a waypoint occurs twice, the first occurrence is used.
void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse) {
  U32 u32Cursor = NAV_NO_INDEX;
  H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr);
  const U32 u32Route = s_u32SlotRoute(u32Index);
  s_vLogTravel(__LINE__, "T_NAV_vTravelCursoredRouteFromPoint", u32Route, TRUE, bReverse);
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROUTE* pRoute = T_NAV_pGetRoute(u32Route);
  const U32 N = pRoute != nullptr ? s_u32Count(pRoute) : 0;
  U32 i = 0;
  while (i < N && pRoute->anWaypoint[i] != u32Cursor) ++i;
  // The lock is released before the travel, which takes it itself. From here on only the copied
  // numbers i and N are used, not pRoute.
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (N == 0 || i == N) return;
  log_me("[%d]%s: cursored waypoint is %d of %d\n", __LINE__, "T_NAV_vTravelCursoredRouteFromPoint",
         static_cast<int>(i + 1), static_cast<int>(N));
  // These marks describe the partial travel for a later reversal: where it began, in which
  // direction, and how many entries the full route has with its origin. T_NAV_vTravelMemoryRoute
  // uses them to choose the stretch to rebuild.
  s_s32MiddleWPIndex = static_cast<S32>(i);
  s_bStartedRouteInMiddle = TRUE;
  s_s16RouteWPCount = static_cast<S16>(N + 1);
  if (bReverse) s_bInitialTravelBackwards = TRUE;
  T_NAV_vTravelSavedRoute(u32Route, i, bReverse);
}

// Makes the four parameterless entry points of one slot. NAV_TRAVEL_SLOT(3), for example, defines
// T_NAV_vTravelForwardRoute3 and its three companions, each with the slot and direction fixed.
#define NAV_TRAVEL_SLOT(n)                                                            \
  void T_NAV_vTravelForwardRoute##n(void) { s_vTravelSlot(n, FALSE); }                \
  void T_NAV_vTravelReverseRoute##n(void) { s_vTravelSlot(n, TRUE); }                 \
  void T_NAV_vForwardFromPoint##n(void) { T_NAV_vTravelCursoredRouteFromPoint(n, FALSE); } \
  void T_NAV_vReverseFromPoint##n(void) { T_NAV_vTravelCursoredRouteFromPoint(n, TRUE); }
NAV_TRAVEL_SLOT(0)
NAV_TRAVEL_SLOT(1)
NAV_TRAVEL_SLOT(2)
NAV_TRAVEL_SLOT(3)
NAV_TRAVEL_SLOT(4)
#undef NAV_TRAVEL_SLOT

void T_NAV_vTravelForward(void) {
  U32 u32Route = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(FCID("CLRT"), &u32Route, nullptr, nullptr);
  s_vLogTravel(__LINE__, "T_NAV_vTravelForward", u32Route, FALSE, FALSE);
  T_NAV_vTravelSavedRoute(u32Route, 0, FALSE);
}

void T_NAV_vTravelReverse(void) {
  U32 u32Route = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(FCID("CLRT"), &u32Route, nullptr, nullptr);
  s_vLogTravel(__LINE__, "T_NAV_vTravelReverse", u32Route, FALSE, TRUE);
  T_NAV_vTravelSavedRoute(u32Route, 0, TRUE);
}

// Turns the travel round by travelling the saved route again in the other direction from the point
// last passed. It needs a saved route index in "CCRT"; without one nothing happens.
void T_NAV_vReverseRoute(void) {
  if (s_bMotorNav()) {
    NAV_SEAM(U_VECTRO_vReverseRoute)();
    return;
  }
  S32 s32Route = -1;
  if (!H_DATABASE_bFetchS32(FCID("CCRT"), &s32Route, nullptr, nullptr) || s32Route < 0) return;
  U32 m = 0;
  H_DATABASE_bFetchU32(FCID("INIP"), &m, nullptr, nullptr);
  WAYPOINT begin = s_RouteStartWaypoint;
  // The place where the travel began is stored as a waypoint again, so that the rebuild can append
  // it by index as the last stop of a partly travelled route.
  const U16 u16Begin = T_NAV_nAddWaypoint(&begin, TRUE);
  s_s16RouteStartWPIndex = u16Begin == NAV_NO_INDEX ? -1 : static_cast<S16>(u16Begin);
  s_bReverse = TRUE;
  char acName[sizeof begin.sName + 1];
  T_NAV_ROUTE_vCopyName(acName, sizeof acName, s_RouteStartWaypoint.sName, sizeof begin.sName);
  log_me("[%d]%s: current stop = %d, start WP index = %d, WP name = %s\n", __LINE__, "T_NAV_vReverseRoute",
         static_cast<int>(m), static_cast<int>(s_s16RouteStartWPIndex), acName);
  // On the first leg no route point has been passed yet, so there is nothing to go back to and
  // navigation simply ends.
  if (m < 2) {
    s_vEndNow();
    s_bRecalculate = FALSE;
    // No rebuild follows: the reversal's mark does not outlive it.
    s_bReverse = FALSE;
    return;
  }
  const U32 u32Count = s_u32Count(T_NAV_pCurrentRoute());
  // Finds the saved point passed last. Going forward to entry 3 means heading for point 2, so the
  // way back starts at point 3 - 2 = 1. In reverse, 5 points make 6 entries; entry 3 is point 2
  // and the one before it was point 6 - 3 = 3.
  const U32 u32To = s_bCurrentRouteIsInReverse ? (u32Count > m ? u32Count - m : 0) : m - 2;
  log_me("[%d]%s: currently going reverse, forward to wp index = %d, total WP = %d\n", __LINE__, "T_NAV_vReverseRoute",
         static_cast<int>(u32To), static_cast<int>(u32Count));
  T_NAV_vTravelSavedRoute(static_cast<U32>(s32Route), u32To, s_bCurrentRouteIsInReverse ? FALSE : TRUE);
}

// ---- The trolling motor's updates

BOOLEAN T_NAV_bReverseCurrentRoute(void) {
  U32 m = 0;
  if (!s_bInip(&m)) return FALSE;
  // Only the origin lies behind the first leg, so the route is ended instead of turned, and the
  // result is FALSE.
  if (m == 1) {
    T_NAV_ROUTE_vEndWithSaveRule(TRUE, nullptr);
    s_bRecalculate = FALSE;
    return FALSE;
  }
  POINT boat;
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) return FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  const U32 u32Count = s_u32Count(r);
  if (m >= u32Count) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    log_me("T_NAV_bReverseCurrentRoute: leg %u outside a route of %u entries\n", static_cast<unsigned>(m),
           static_cast<unsigned>(u32Count));
    return FALSE;
  }
  // The reversed order is built in a second array, because writing in place would overwrite
  // entries still to be read. If memory runs out, the route is left as it was.
  U16* pau16New = new (std::nothrow) U16[u32Count];
  if (pau16New == nullptr) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  // The new origin: an unnamed temporary origin moves to the boat; otherwise a local waypoint
  // exactly at the boat, else a new unnamed temporary one there.
  U16 u16Origin = r->anWaypoint[0];
  WAYPOINT old = {};
  T_NAV_vCopyWaypoint(u16Origin, &old);
  if (old.u8Status == NAV_KIND_TEMPORARY && old.sName[0] == '\0' && T_NAV_TWR_bIsLocalWaypoint(u16Origin)) {
    old.pt = boat;
    T_NAV_vSaveWaypoint(u16Origin, &old, FALSE, FALSE);
  } else {
    u16Origin = T_NAV_nFindWaypointAtPosition(boat, FALSE);
    if (u16Origin == NAV_NO_INDEX) {
      WAYPOINT wp = {};
      wp.u8Status = NAV_KIND_TEMPORARY;
      wp.u16Depth = T_NAV_ROUTE_u16BoatDepth();
      wp.pt = boat;
      u16Origin = T_NAV_nAddWaypoint(&wp, TRUE);
    }
  }
  // No waypoint could be found or stored for the new origin. The entries have not been touched
  // yet, so giving up here keeps the old route.
  if (u16Origin == NAV_NO_INDEX) {
    delete[] pau16New;
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  pau16New[0] = u16Origin;
  // Entry 0 is the new origin and the rest swap ends: O A B C D becomes O' D C B A.
  for (U32 k = 1; k < u32Count; ++k) pau16New[k] = r->anWaypoint[u32Count - k];
  for (U32 k = 0; k < u32Count; ++k) r->anWaypoint[k] = pau16New[k];
  s_bCurrentRouteIsInReverse = s_bCurrentRouteIsInReverse ? FALSE : TRUE;
  // Selects the point passed last. With 5 entries and the boat heading for entry 3 (C), the result
  // is 5 - 3 + 1 = 3, which now holds B. Since m is between 2 and the last entry, the result is
  // too.
  const U32 u32Inip = u32Count - m + 1;
  T_NAV_ROUTE_vPublishLeg(u32Inip);
  T_NAV_vRecalculate();
  T_NAV_ROUTE_vReplaceTargetByRecalculateOrigin();
  delete[] pau16New;
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

void T_NAV_vTravelRoute(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart) {
  if (pRoute == nullptr) return;
  const ROUTE copy = *pRoute;  // the caller's record may be the one the end clears
  s_vEndNow();
  ROUTE* r = T_NAV_pCurrentRoute();
  *r = copy;
  r->nCount = 0;
  s_bCurrentRouteIsInReverse = bReverse;
  s_s16UnifiedRouteSave = -1;
  // An index outside the saved routes leaves no saved route attached and "CCRT" unwritten; the
  // travel then runs from the copied record alone.
  s_pCurrentRoute = u16RouteNdx < NAV_MAX_ROUTES ? T_NAV_pGetRoute(u16RouteNdx) : nullptr;
  if (s_pCurrentRoute != nullptr) H_DATABASE_bUpdateValueS32(FCID("CCRT"), u16RouteNdx, 2);
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
  // A start position counts only when both coordinates are nonzero. It is used for the first point
  // added, and the later points are added the ordinary way.
  const bool bStart = ptStart != nullptr && ptStart->x != 0 && ptStart->y != 0;
  const U32 N = s_u32Count(&copy);
  BOOLEAN bFailed = FALSE;
  bool bFirst = true;
  auto add = [&](U32 i) {
    if (bFailed) return;
    const U16 u16Point = copy.anWaypoint[i];
    const BOOLEAN bOk = bFirst && bStart ? T_NAV_bStartRouteWithWayptOrigin(u16Point, ptStart)
                                         : T_NAV_bWaypointToCurrentRoute(u16Point);
    bFirst = false;
    if (!bOk) bFailed = TRUE;
  };
  // The start number counts from 1. Forwards, 3 begins at array index 2, and 0 and 1 both begin at
  // index 0. Backwards, 3 travels indexes 2, 1, 0, while a number below 2 stands for the whole
  // route.
  U32 start = u16StartNdx;
  if (bReverse) {
    if (start < 2) start = s_pCurrentRoute != nullptr ? s_u32Count(s_pCurrentRoute) : N;
    if (start > N) start = N;  // the motor's index is held to the route
    for (U32 i = start; i-- > 0;) add(i);
  } else {
    if (start != 0) --start;
    for (U32 i = start; i < N; ++i) add(i);
  }
  s_vBegunNote(&copy, bReverse);
  s_bCurrentRouteHasChanged = FALSE;
}

void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx) {
  U32 n = 0;
  if (!s_bInip(&n)) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  const U32 u32Count = s_u32Count(r);
  // The boat was on the last leg, so the route is travelled back the other way. The end just
  // reached is left out: after a forward run over 5 points, start 4 gives indexes 3, 2, 1, 0;
  // after a reverse run, start 2 begins at index 1.
  if (u32Count >= 1 && n == u32Count - 1) {
    // If the position cannot be read and this stays at zero, T_NAV_vTravelRoute treats it as no
    // start position given.
    POINT boat = {0, 0};
    T_NAV_ROUTE_bBoatPosition(&boat);
    const ROUTE* pSource = u16RteNdx < NAV_MAX_ROUTES ? T_NAV_pGetRoute(u16RteNdx) : s_pCurrentRoute;
    if (pSource != nullptr) {
      ROUTE copy = *pSource;
      const U32 N = s_u32Count(&copy);
      if (s_bCurrentRouteIsInReverse)
        T_NAV_vTravelRoute(&copy, u16RteNdx, 2, FALSE, &boat);
      else
        T_NAV_vTravelRoute(&copy, u16RteNdx, static_cast<U16>(N > 0 ? N - 1 : 0), TRUE, &boat);
    }
  } else if (n + 1 < u32Count) {
    // The leg index stays the same while the route moves up under it: in O A B C with n = 2,
    // removing B puts C at entry 2. That is why only the waypoint is published anew, not "INIP".
    T_NAV_ROUTE_vRemoveEntry(n);
    T_NAV_ROUTE_vPublishU32(FCID("IDWP"), r->anWaypoint[n], D_WAYPOINT);
    T_NAV_vRecalculate();
    T_NAV_ROUTE_vReplaceTargetByRecalculateOrigin();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

BOOLEAN T_NAV_bUpdateCurrentRoute(ROUTE* pUpdatedRoute, U16 NewIndex, BOOLEAN bReversed) {
  U32 u32Inip = 0;
  if (!s_bInip(&u32Inip) || pUpdatedRoute == nullptr) return FALSE;
  // The raw count is used here, not the limited one, so that an oversized route is refused instead
  // of being cut short.
  const U32 N = pUpdatedRoute->nCount;
  // The route must fit behind the origin, and the new leg must lie in it.
  const U32 u32NewInip = bReversed ? (NewIndex < N ? N - NewIndex : 0) : NewIndex;
  // One entry is kept for the origin, hence the limit of one less than the record holds. In
  // reverse, 5 points and NewIndex 2 give leg 3, the entry that receives anWaypoint[2]. A NewIndex
  // of 5 or more gives 0 and is refused.
  if (N == 0 || N > NAV_MAX_ROUTE_POINTS - 1 || u32NewInip < 1 || u32NewInip > N) {
    log_me("T_NAV_bUpdateCurrentRoute: refused a route of %u points heading for %u\n", static_cast<unsigned>(N),
           static_cast<unsigned>(NewIndex));
    return FALSE;
  }
  for (U32 i = 0; i < N; ++i)
    if (!s_bLocalSlot(pUpdatedRoute->anWaypoint[i])) {
      log_me("T_NAV_bUpdateCurrentRoute: refused point %u (0x%04x)\n", static_cast<unsigned>(i),
             static_cast<unsigned>(pUpdatedRoute->anWaypoint[i]));
      return FALSE;
    }
  L_MUTEX_LockWait(RES_NAV_DATA);
  U16 au16New[NAV_MAX_ROUTE_POINTS] = {};
  // The present origin is carried over; the motor's record holds only the points behind it.
  au16New[0] = T_NAV_pCurrentRoute()->anWaypoint[0];
  for (U32 i = 0; i < N; ++i) au16New[i + 1] = pUpdatedRoute->anWaypoint[bReversed ? N - 1 - i : i];
  s_bCurrentRouteIsInReverse = bReversed;
  s_vInstall(au16New, N + 1, u32NewInip);
  s_bCurrentRouteHasChanged = TRUE;
  log_me("[%d]%s: set s_bCurrentRouteHasChanged to TRUE\n", __LINE__, "T_NAV_bUpdateCurrentRoute");
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

// The array holds the origin at index 0 and the points at 1 to nNewCnt, so it must have nNewCnt +
// 1 elements. When "INIP" is unset it is not freed and still belongs to the caller.
BOOLEAN T_NAV_bReLoadCurrentRoute(U16* pNewIndexArray, U16 NewIndex, U32 nNewCnt) {
  U32 u32Inip = 0;
  if (!s_bInip(&u32Inip)) return FALSE;
  if (pNewIndexArray == nullptr) return FALSE;
  // The count is judged first, and the loop below does not run after a refusal, so a bad count is
  // never used to index the array.
  BOOLEAN bRefused = nNewCnt == 0 || nNewCnt > NAV_MAX_ROUTE_POINTS - 1 || NewIndex < 1 || NewIndex > nNewCnt;
  for (U32 i = 1; !bRefused && i <= nNewCnt; ++i)
    if (!s_bLocalSlot(pNewIndexArray[i])) bRefused = TRUE;
  if (bRefused) {
    log_me("T_NAV_bReLoadCurrentRoute: refused %u points heading for %u\n", static_cast<unsigned>(nNewCnt),
           static_cast<unsigned>(NewIndex));
    delete[] pNewIndexArray;
    return FALSE;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_vInstall(pNewIndexArray, nNewCnt + 1, NewIndex);
  L_MUTEX_Unlock(RES_NAV_DATA);
  delete[] pNewIndexArray;
  return TRUE;
}

// Moves the destination while the boat is on leg 1; on any other leg it returns FALSE. The
// position comes from pWaypt when given, otherwise from the waypoint slot.
BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(WAYPOINT* pWaypt, U16 WayptIndex) {
  U32 u32Inip = 0;
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr) || u32Inip != 1) return FALSE;
  if (!s_bLocalSlot(WayptIndex)) return FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  if (s_u32Count(r) < 2) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  r->anWaypoint[1] = WayptIndex;
  POINT pt;
  if (pWaypt != nullptr)
    s_ptRoutePoint[1] = pWaypt->pt;
  else if (T_NAV_ROUTE_bWaypointPoint(WayptIndex, &pt))
    s_ptRoutePoint[1] = pt;
  T_NAV_ROUTE_vPublishLegTrack(0, 1);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

void T_NAV_vUpdateCurrentRoute(ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  const U32 u32Count = s_u32Count(r);
  // The new record lacks the origin, so 5 points match a current route of 6 entries. With any
  // other count the update is ignored.
  if (u32Count >= 1 && pRoute->nCount == u32Count - 1) {
    r->u32DateTime = pRoute->u32DateTime;
    for (U32 i = 1; i < u32Count; ++i) {
      // The old entry is handed over for clearing before its index is overwritten, since
      // afterwards the route no longer says which waypoint it was.
      T_NAV_bClearTemporaryWaypoint(r->anWaypoint[i]);
      r->anWaypoint[i] = pRoute->anWaypoint[i - 1];
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
