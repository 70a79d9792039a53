// The motor's navigation modes: requests of the unit and the motor's announcements.
#include "accessories/motor/t_vectro_modes.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "accessories/motor/t_vectro_sim.h"
#include "accessories/motor/u_nav_vectro.h"
#include "board/util/u_convert.h"
#include "board/util/u_crcst.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_sort.h"

namespace {

const char* const Navigation_Cancelled[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Navigation Cancelled");

VECTRO_LINK& L(void) { return T_VECTRO_Link(); }

// Marks "no slot" for waypoint, route and track lookups alike, so a result has to be compared with
// it before it is used as an index.
constexpr U16 NO_SLOT = 0xFFFF;
constexpr U32 P_MOTOR = P_NORMAL;

// Consulted only by the route handler, which sends its acknowledgement only when the link is not
// simulated.
bool s_bReal(void) { return !L().bSimulatedVectro; }
void s_vClick(bool bGood) { ACCESSORIES_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
// The reference to an array of five chars makes the compiler accept only four-character item names
// plus their terminator.
void s_vU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void s_vFloat(const char (&id)[5], double v, DATA_TYPE t) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(v), P_MOTOR, t, nullptr, DB_NEVER_EXPIRES);
}
// One bearing in whole degrees fills both IBRG and ITRK, and IXTE is set to zero beside them. The
// contour and track announcements both end up here, so the three items change together.
void s_vBearingItems(U32 u32Degrees) {
  const double h = dConvertToInternal(static_cast<double>(u32Degrees), D_HEADING, U_DEG_TRUE);
  s_vFloat("IBRG", h, D_HEADING);
  s_vFloat("ITRK", h, D_HEADING);
  s_vFloat("IXTE", 0.0, D_DISTANCE);
}
// At most 11 bytes of the name are passed on, whatever the size of the source field.
void s_vSetActiveName(const char* pName, U32 u32Bytes) {
  T_VECTRO_vPutActiveName(pName, u32Bytes < 11 ? u32Bytes : 11);
}

// The go-to and its hold variant: steps 2-5 (the caller decides about step 1).
BOOLEAN s_bGoTo(GMSG_VCTR_U_WAYPOINT* g, VECTRO_STATUS_CHANGE eStatus) {
  // Resolves the announced point to a store slot and then reports the status with that slot. FALSE
  // means the point could not be converted or stored; in both cases no status change is made and
  // the slot fields keep their former values.
  VECTRO_LINK& l = L();
  WAYPOINT w;
  if (!T_VECTRO_bGmsgToWaypoint(g, &w)) return FALSE;
  POINT origin{0, 0};
  // The navigation origin is replaced only when the wire position converts; otherwise the former
  // origin stays in force.
  if (T_VECTRO_bWireToPoint(g->s32OriginPtX, g->s32OriginPtY, &origin)) l.tNavOriginPt = origin;
  U16 slot = T_NAV_GROUP_u16FindEqualWaypoint(&w);
  // An equal waypoint already in the store is reused and leaves u16TempWaypt empty. Only a point
  // stored here, with temporary status, is remembered there, which keeps the user's own waypoints
  // apart from those made for one navigation.
  if (slot == NO_SLOT) {
    w.u8Status = NAV_KIND_TEMPORARY;
    slot = T_NAV_u16SaveWaypointFromVectro(&w);
    if (slot == NO_SLOT) return FALSE;
    l.u16TempWaypt = slot;
  } else {
    l.u16TempWaypt = NO_SLOT;
  }
  l.u16LastSavedWaypt = slot;
  T_VECTRO_vStatusChange(eStatus, slot);
  return TRUE;
}

// A new record of the motor's track, or null (no block).
ROVELO* s_pNewRovelo(void) { return static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO))); }

}  // namespace

// ---- announcements ----

BOOLEAN T_VECTRO_bProcessGoToWaypoint(GMSG_VCTR_U_WAYPOINT* g) {
  // The two early exits differ in result: with navigation not allowed the announcement counts as
  // handled, while a repeat during active navigation returns FALSE. The go-to handler ignores
  // both, as it sends no reply.
  VECTRO_LINK& l = L();
  if (!l.bNavAllowed) return TRUE;
  if ((g->u32commFlags & VECTRO_FLAG_REANNOUNCE) != 0 && l.bNavigationActive) return FALSE;
  return s_bGoTo(g, VECTRO_STATUS_GOWAYPT);
}

// Shares s_bGoTo with the plain go-to and differs in the status reported. A repeat during active
// navigation returns TRUE, which the handler turns into a success acknowledgement; bNavAllowed is
// not looked at here.
BOOLEAN T_VECTRO_bProcessGoToKeepfix(GMSG_VCTR_U_WAYPOINT* g) {
  if ((g->u32commFlags & VECTRO_FLAG_REANNOUNCE) != 0 && L().bNavigationActive) return TRUE;
  return s_bGoTo(g, VECTRO_STATUS_GOKEEPFIX);
}

// Starts a hold in stages: give the previous hold point its icon back, end a running route unless
// this is a resume, find or store the hold point, borrow its icon, then publish the slot and the
// status. T_VECTRO_vCancelNavigationPause undoes this using u8KeepfixIconRestore,
// u8KeepfixStatusRestore and the two slot fields, so changes here must be matched there.
BOOLEAN T_VECTRO_bProcessStartKeepfix(GMSG_VCTR_U_WAYPOINT* g) {
  VECTRO_LINK& l = L();
  if ((g->u32commFlags & VECTRO_FLAG_REANNOUNCE) != 0) {
    // A repeat of a hold already running must leave the saved icon and slots alone, or the later
    // cancel would have nothing to restore from.
    if (l.bKeepfixActive) return TRUE;
  } else if (l.bKeepfixActive && l.u8KeepfixIconRestore != 0 && l.u16LastSavedWaypt != NO_SLOT) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(l.u16LastSavedWaypt);
    if (p != nullptr && p->u8Status != NAV_KIND_FREE) {
      WAYPOINT back = *p;
      // The icon is kept as its value plus one so that 0 can mean "nothing to restore": icon 4 is
      // held as 5 and comes back here as 4.
      back.u8Icon = static_cast<U8>(l.u8KeepfixIconRestore - 1);
      T_NAV_vSaveWaypoint(l.u16LastSavedWaypt, &back, TRUE, FALSE);
    }
  }
  l.u8KeepfixIconRestore = 0;
  WAYPOINT w;
  // The conversion result is held back until the slot fields are cleared, so even a message that
  // cannot be converted leaves no slot of the previous hold behind.
  const BOOLEAN bConverted = T_VECTRO_bGmsgToWaypoint(g, &w);
  l.u16TempWaypt = l.u16LastSavedWaypt = NO_SLOT;
  if (!bConverted) return FALSE;
  const bool bResume = (g->u32commFlags & VECTRO_FLAG_RESUME_IN_ROUTE) != 0;
  // A new hold ends the route being followed, while a hold flagged as resuming in a route leaves
  // the route state as it is.
  if (l.bRouteActive && !bResume) {
    s_vU32("INIP", 0);
    // Only a unified or temporary route passes its slot on; any other route passes NO_SLOT. The
    // flags tested here are cleared below, so this has to be worked out first.
    const U16 index = (l.bRouteFromUnified || l.bRouteIsTemporary) ? l.u16ActiveRouteNdx : NO_SLOT;
    ACCESSORIES_SEAM(T_NAV_vSaveChangedRouteAndEndNav)(TRUE, nullptr, index, l.bRouteIsTemporary);
    l.bRouteActive = FALSE;  // the route navigation has ended
    l.bRouteFromUnified = l.bRouteIsTemporary = FALSE;
    l.u16ActiveRouteNdx = NO_SLOT;
  }
  bool bNewTemporary = false;
  // The search goes by position alone, so a hold on top of a stored waypoint uses that waypoint
  // even if the names differ.
  U16 hold = T_NAV_nFindWaypointAtPosition(w.pt, FALSE);
  if (hold == NO_SLOT) {
    hold = T_NAV_u16SaveWaypointFromVectro(&w);
    l.u16LastSavedWaypt = hold;
    // Recording the temporary kind here is what makes T_VECTRO_vCancelNavigationPause delete the
    // point when the hold ends. A point that was converted with another kind stays in the store.
    if (hold != NO_SLOT && w.u8Status == NAV_KIND_TEMPORARY) {
      l.u8KeepfixStatusRestore = NAV_KIND_TEMPORARY;
      l.u16TempWaypt = hold;
      bNewTemporary = true;
    }
  } else {
    l.u16LastSavedWaypt = hold;
    const WAYPOINT* p = T_NAV_pGetWaypoint(hold);
    // Works on a copy taken before the store is touched, so the tests below still see the original
    // kind and icon after the live record has changed. If the slot gives no record, the announced
    // point stands in.
    WAYPOINT stored = p != nullptr ? *p : w;
    GMSG_VCTR_U_WAYPOINT back;
    memset(&back, 0, sizeof back);
    if (T_VECTRO_bWaypointToGmsg(&stored, &back)) {
      // The stored version of the point goes back to the motor with the hold flag, so the motor
      // gets the name and icon known to this unit.
      back.u32commFlags = VECTRO_FLAG_HOLD;
      T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_UPDATE_WAYPOINT, &DT_VCTR_U_WAYPOINT, &back);
    }
    // A temporary point is made permanent for the length of the hold, and its former kind is noted
    // so that the cancel still deletes it.
    if (stored.u8Status == NAV_KIND_TEMPORARY) {
      l.u8KeepfixStatusRestore = NAV_KIND_TEMPORARY;
      T_NAV_vMakeWaypointPermanent(hold);
      l.u16TempWaypt = hold;
    }
    if (stored.u8Icon != VECTRO_KEEPFIX_ICON) {
      l.u8KeepfixIconRestore = static_cast<U8>(stored.u8Icon + 1);
      // This is the one place in the hold start that writes to a live record instead of saving a
      // copy, so it takes the navigation data lock and fetches the pointer again inside it.
      L_MUTEX_LockWait(RES_NAV_DATA);
      WAYPOINT* live = T_NAV_pGetWaypoint(hold);
      if (live != nullptr) live->u8Icon = VECTRO_KEEPFIX_ICON;  // in the store only, not on flash
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
  }
  // Reached with no slot only when storing a new point failed; nothing has been published yet at
  // this stage.
  if (hold == NO_SLOT) return FALSE;
  s_vU32("IPSL", hold);
  // Resuming reports its own status and skips the T_NAV_vUpdateVectroOWT call that a fresh hold
  // makes.
  if (bResume) {
    T_VECTRO_vStatusChange(VECTRO_STATUS_KEEPFIX_RESUME, l.u16TempWaypt);
    return TRUE;
  }
  POINT pt = w.pt;
  ACCESSORIES_SEAM(T_NAV_vUpdateVectroOWT)(&pt, TRUE);
  // The status carries the temporary slot, which is NO_SLOT when the hold uses a waypoint that was
  // already permanent.
  T_VECTRO_vStatusChange(VECTRO_STATUS_KEEPFIX, l.u16TempWaypt);
  // Raised only for a point that this announcement itself stored as temporary; saving, keeping or
  // cancelling the hold lowers it again.
  if (bNewTemporary) l.bSaveKeepfix = TRUE;
  return TRUE;
}

// Undoes a hold in two steps: first the link state and the borrowed icon, then the hold point
// itself. The second step also runs when no hold is active, as long as a temporary slot and a kind
// to restore are still noted.
void T_VECTRO_vCancelNavigationPause(void) {
  VECTRO_LINK& l = L();
  bool bIconRestored = false;
  WAYPOINT restored{};
  if (l.bKeepfixActive) {
    l.bKeepfixActive = FALSE;
    l.bNavigationPaused = FALSE;
    l.tNavOriginPt = POINT{0, 0};
    s_vU32("IPSL", NO_SLOT);
    l.bMarkKeepfixMenu = TRUE;
    l.bSaveKeepfix = FALSE;
    if (l.u8KeepfixIconRestore != 0 && l.u16LastSavedWaypt != NO_SLOT) {
      const WAYPOINT* p = T_NAV_pGetWaypoint(l.u16LastSavedWaypt);
      // The restored record is only prepared here. Whether it is written depends on the second
      // step, since a temporary point is deleted and saving its icon would be pointless.
      if (p != nullptr && p->u8Status != NAV_KIND_FREE) {
        restored = *p;
        restored.u8Icon = static_cast<U8>(l.u8KeepfixIconRestore - 1);
        bIconRestored = true;
      }
      l.u8KeepfixIconRestore = 0;
    }
  }
  // No temporary point is involved, so the waypoint stays in the store and at most gets its own
  // icon back.
  if (l.u16TempWaypt == NO_SLOT || l.u8KeepfixStatusRestore == 0) {
    if (bIconRestored) T_NAV_vSaveWaypoint(l.u16LastSavedWaypt, &restored, TRUE, FALSE);
    return;
  }
  const U8 kind = l.u8KeepfixStatusRestore;
  // The point existed only for this hold and is removed. Both fields are cleared afterwards so
  // that a second call finds nothing left to delete.
  if (kind == NAV_KIND_TEMPORARY) {
    T_NAV_bDeleteWaypoint(l.u16LastSavedWaypt, TRUE);
    l.u16TempWaypt = NO_SLOT;
    l.u8KeepfixStatusRestore = 0;
    return;
  }
  l.u16TempWaypt = NO_SLOT;
  l.u8KeepfixStatusRestore = 0;
  if (bIconRestored) T_NAV_vSaveWaypoint(l.u16LastSavedWaypt, &restored, TRUE, FALSE);
}

// Turns the temporary hold point into a saved waypoint without telling the motor;
// T_VECTRO_vSaveKeepfix does the same and also sends the command.
void T_VECTRO_vKeepTemporaryHoldPoint(void) {
  VECTRO_LINK& l = L();
  if (l.u16TempWaypt != NO_SLOT) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(l.u16TempWaypt);
    // Free slots and kinds from the group header upwards are not ordinary waypoints and must not
    // be overwritten with the saved kind.
    if (p != nullptr && p->u8Status != NAV_KIND_FREE && p->u8Status < NAV_KIND_GROUP_HEADER) {
      WAYPOINT w = *p;
      w.u8Status = NAV_KIND_SAVED;  // the hide and not-shared bits kept
      T_NAV_vSaveWaypoint(l.u16TempWaypt, &w, TRUE, FALSE);
      T_VECTRO_vShowWaypoint(l.u16TempWaypt);
    }
    l.u16TempWaypt = NO_SLOT;
    // With this cleared, a later T_VECTRO_vCancelNavigationPause no longer deletes the point that
    // was just kept.
    l.u8KeepfixStatusRestore = 0;
  }
  l.bSaveKeepfix = FALSE;
}

// Unpacks the track, stores it if it is new, fills the link's origin, end points, target and
// distance, and starts the navigation. The record r is freed here only when conversion fails;
// otherwise it is handed over and must not be freed again.
BOOLEAN T_VECTRO_bProcessRoveloFollow(GMSG_VCTR_U_ROVELO* g) {
  VECTRO_LINK& l = L();
  if (!l.bNavAllowed) return FALSE;
  const U32 f = g->u32commFlags;
  // A repeated announcement without the recording flag is turned away while a track is being
  // played back or recorded, so it cannot replace the activity in progress.
  if ((f & VECTRO_FLAG_REANNOUNCE) != 0 && (f & VECTRO_FLAG_RECORDING) == 0 && (l.bPlayBackActive || l.bRecordActive))
    return FALSE;
  ROVELO* r = s_pNewRovelo();
  if (r == nullptr) return FALSE;
  if (!T_VECTRO_bGmsgToRovelo(g, r)) {
    H_MEMORY_vFree(r);
    return FALSE;
  }
  s_vSetActiveName(r->tHeader.sName, sizeof r->tHeader.sName);
  T_VECTRO_vSimKeepRovelo(r);
  // A repeat that reports a recording only synchronises the recording; no target, distance or
  // follow status is set.
  if ((f & VECTRO_FLAG_REANNOUNCE) != 0 && (f & VECTRO_FLAG_RECORDING) != 0) {
    U_NAV_VECTRO_vRoveloRecordingSync(r);  // the record passes to the navigation task
    T_VECTRO_vStatusChange(VECTRO_STATUS_RECORDING, 1);
    return TRUE;
  }
  // Stored only when neither the UID nor the points match a track in the store, so announcing the
  // same track again adds no second copy.
  if (T_NAV_u16FindRoveloByUid(r->tHeader.u64UID) == NO_SLOT && T_NAV_u16FindRoveloTrackPoints(r) == NO_SLOT)
    T_NAV_u16SaveRoveloFromVectro(r);
  POINT origin{0, 0};
  T_VECTRO_bWireToPoint(g->s32OriginPtX, g->s32OriginPtY, &origin);
  l.tNavOriginPt = origin;
  r->tHeader.ptOriginPt = origin;
  const U32 n = r->tHeader.nCount;
  // An empty track leaves the first and last points as they were; without this test n - 1 would
  // wrap round to a huge index.
  if (n > 0) {
    l.tRoveloFirstPt = r->aTrackPoints[0];
    l.tRoveloLastPt = r->aTrackPoints[n - 1];
  }
  const U32 target = r->tHeader.u32ClosestTP;
  // A target index outside the track gives the point 0, 0 instead of reading past the valid
  // points: with 5 points, target 4 is read and target 5 is not.
  T_VECTRO_vSetTarget(static_cast<U16>(target), target < n ? r->aTrackPoints[target] : POINT{0, 0});
  POINT start = origin;
  // A repeat means the motor is already under way, so the leg starts at the point before the
  // target: target 3 starts at point 2. Target 0 has no predecessor and keeps the origin.
  if ((f & VECTRO_FLAG_REANNOUNCE) != 0 && target > 0 && target - 1 < n) start = r->aTrackPoints[target - 1];
  l.tRoveloStartPt = l.tRoveloCurrentPt = start;
  // The length arrives in feet; the link keeps it that way while IDTG gets the internal distance
  // unit.
  l.u32DistRemaining = r->tHeader.u32TotalLengthFt;
  s_vFloat("IDTG", dConvertToInternal(static_cast<double>(l.u32DistRemaining), D_DISTANCE, U_FEET), D_DISTANCE);
  s_vBearingItems(r->tHeader.u32ClosestBRG);
  ACCESSORIES_SEAM(T_NAV_vUpdateVectroOWT)(&start, TRUE);
  const BOOLEAN bToStart = (f & VECTRO_FLAG_REVERSE) != 0 ? TRUE : FALSE;
  // The record is handed over here, so everything needed from it has been read above. The status
  // below uses only the direction.
  U_NAV_VECTRO_vRoveloNavStarted(r, bToStart, static_cast<U16>(target), ROVELO_TYPE_REGULAR);
  T_VECTRO_vStatusChange(bToStart ? VECTRO_STATUS_ROVELO_TO_START : VECTRO_STATUS_ROVELO_TO_END, 0);
  return TRUE;
}

// Follows the same path as a track, but does not store the record or set end points or distance. A
// repeat while a contour is active counts as success.
BOOLEAN T_VECTRO_bProcessContourFollow(GMSG_VCTR_U_ROVELO* g) {
  VECTRO_LINK& l = L();
  if (!l.bNavAllowed) return FALSE;
  if ((g->u32commFlags & VECTRO_FLAG_REANNOUNCE) != 0 && l.bFTContourActive) return TRUE;
  // Each announcement's record is a block of its own: the navigation task keeps the one it is
  // told of and frees it when the next comes, so nothing of it is read here after the notice.
  ROVELO* r = s_pNewRovelo();
  if (r == nullptr) return TRUE;
  if (!T_VECTRO_bGmsgToRovelo(g, r)) {
    H_MEMORY_vFree(r);
    return FALSE;
  }
  s_vSetActiveName(r->tHeader.sName, sizeof r->tHeader.sName);
  T_VECTRO_vSimKeepRovelo(r);
  POINT origin{0, 0};
  T_VECTRO_bWireToPoint(g->s32OriginPtX, g->s32OriginPtY, &origin);
  // Target, count and bearing are copied out now because the record is either handed over or freed
  // before they are used.
  const U32 target = r->tHeader.u32ClosestTP, n = r->tHeader.nCount, bearing = r->tHeader.u32ClosestBRG;
  const POINT targetPt = target < n ? r->aTrackPoints[target] : POINT{0, 0};
  POINT start = origin;
  if ((g->u32commFlags & VECTRO_FLAG_REANNOUNCE) != 0 && target > 0 && target - 1 < n) start = r->aTrackPoints[target - 1];
  // In circle mode the navigation task is not told, so the record stays ours and is freed at once.
  if ((g->u32commFlags & VECTRO_FLAG_CIRCLE) == 0)
    U_NAV_VECTRO_vOnFTCStarted(r);
  else
    H_MEMORY_vFree(r);
  l.tNavOriginPt = origin;
  T_VECTRO_vSetTarget(static_cast<U16>(target), targetPt);
  T_VECTRO_vStatusChange(VECTRO_STATUS_FTCONTOUR, 0);
  l.tRoveloStartPt = l.tRoveloCurrentPt = start;
  s_vBearingItems(bearing);
  return TRUE;
}

// Hands the changed contour to exactly one of the three notices, or frees it if no flag matches.
// The flags are tested in a fixed order: a message with both the reversed and the offset flag is
// treated as reversed.
BOOLEAN T_VECTRO_bProcessContourUpdate(GMSG_VCTR_U_ROVELO* g) {
  if (!L().bNavAllowed) return FALSE;
  ROVELO* r = s_pNewRovelo();
  if (r == nullptr) return FALSE;
  if (!T_VECTRO_bGmsgToRovelo(g, r)) {
    H_MEMORY_vFree(r);
    return FALSE;
  }
  s_vSetActiveName(r->tHeader.sName, sizeof r->tHeader.sName);
  T_VECTRO_vSimKeepRovelo(r);
  const U32 f = g->u32commFlags;
  if ((f & VECTRO_FLAG_REVERSED) != 0)
    U_NAV_VECTRO_vOnFTCReversed(r);
  else if ((f & VECTRO_FLAG_EXTEND) != 0)
    U_NAV_VECTRO_vOnFTCExtended(r);
  else if ((f & VECTRO_FLAG_OFFSET) != 0)
    U_NAV_VECTRO_vOnFTCNewOffset(r);
  else
    H_MEMORY_vFree(r);
  return TRUE;
}

// Maps each announced point to a store slot, finds or stores the route made of those slots, ends
// the navigation in progress and then starts the new route. A point that cannot be converted or
// stored gives up with FALSE before the old navigation is touched, though points stored up to then
// remain.
BOOLEAN T_VECTRO_bProcessRouteFollow(GMSG_VCTR_U_ROUTE* g) {
  VECTRO_LINK& l = L();
  const U32 f = g->u32commFlags;
  if ((f & VECTRO_FLAG_REANNOUNCE) != 0 && l.bRouteActive) return TRUE;
  // The loop below writes to anWaypoint with no bound other than the count, so it relies on this
  // check having passed.
  if (!T_VECTRO_bRouteCountValid(g)) return FALSE;
  ROUTE route;
  memset(&route, 0, sizeof route);
  T_VECTRO_vNameFromWire(route.sName, sizeof route.sName, g->uName, VECTRO_ROUTE_NAME_CHARS);
  // Drops the two top bits of the count: 0x40000005 gives 5 points.
  const U32 count = g->u32Count & 0x3FFFFFFFu;
  route.nCount = count;
  route.u32DateTime = g->u32DateTime;
  const bool bUnified = (f & VECTRO_FLAG_UNIFIED) != 0;
  l.bRouteFromUnified = bUnified ? TRUE : FALSE;
  const auto* pts = static_cast<GMSG_VCTR_U_WAYPOINT*>(g->daWaypts.pElements);
  bool bStoredNew = false;
  for (U32 i = 0; i < count; i++) {
    WAYPOINT w;
    if (!T_VECTRO_bGmsgToWaypoint(&pts[i], &w)) return FALSE;
    U16 slot = NO_SLOT;
    // In a unified route the exact name "Point" is treated as no real name; "Point 1" does not
    // match and takes the other branch. If a stored waypoint with another name lies at the
    // position, it is used. Otherwise the point is stored with an empty name.
    if (bUnified && strncmp(w.sName, "Point", sizeof w.sName) == 0) {
      const U16 at = T_NAV_nFindWaypointAtPosition(w.pt, FALSE);
      const WAYPOINT* p = at != NO_SLOT ? T_NAV_pGetWaypoint(at) : nullptr;
      if (p != nullptr && strncmp(p->sName, "Point", sizeof p->sName) != 0) {
        slot = at;
      } else {
        memset(w.sName, 0, sizeof w.sName);
        w.u8Status = (f & VECTRO_FLAG_TEMPORARY) != 0 ? NAV_KIND_TEMPORARY : NAV_KIND_SAVED;
      }
    } else {
      // Points with a name of their own, and all points of a route that is not unified, are
      // matched by T_NAV_GROUP_u16FindEqualWaypoint instead of by position.
      slot = T_NAV_GROUP_u16FindEqualWaypoint(&w);
      if (slot == NO_SLOT) {
        if (!bUnified || l.bRouteIsTemporary) {
          l.bRouteIsTemporary = TRUE;
          w.u8Status = NAV_KIND_TEMPORARY;
        } else {
          w.u8Status = NAV_KIND_SAVED;
        }
      }
    }
    // Still empty only when no stored waypoint fits, so each point ends up with a valid slot or
    // the whole route is refused.
    if (slot == NO_SLOT) {
      slot = T_NAV_u16SaveWaypointFromVectro(&w);
      if (slot == NO_SLOT) return FALSE;
      bStoredNew = true;
    }
    route.anWaypoint[i] = slot;
  }
  POINT origin{0, 0};
  T_VECTRO_bWireToPoint(g->s32OriginPtX, g->s32OriginPtY, &origin);
  l.tNavOriginPt = origin;
  l.u32TotalDist = g->u32TotalLengthFt;
  U16 routeSlot = NO_SLOT;
  // A route containing a slot filled a moment ago cannot match one already in the store, so the
  // search is worth making only if every point was found.
  if (!bStoredNew) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    routeSlot = T_NAV_u16FindRouteByPts(&route);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  if (routeSlot == NO_SLOT) routeSlot = T_NAV_u16SaveRouteFromVectro(&route);
  // The old navigation is closed before the new route starts: a route gets the cancel status,
  // anything else has its alarms switched off.
  if (l.bNavigationActive) {
    if (l.bRouteActive)
      T_VECTRO_vStatusChange(VECTRO_STATUS_ROUTE_CANCEL, 0);
    else
      ACCESSORIES_SEAM(T_NAV_vUpdateVectroAlarms)(FALSE, FALSE);
    l.bNavigationActive = FALSE;
  }
  const BOOLEAN bReverse = (f & VECTRO_FLAG_REVERSE) != 0 ? TRUE : FALSE;
  POINT navOrigin = l.tNavOriginPt;
  ACCESSORIES_SEAM(T_NAV_vTravelRoute)(&route, routeSlot, static_cast<U16>(g->u32TargetPt & 0xFFFF), bReverse,
                                       &navOrigin);
  l.u16ActiveRouteNdx = routeSlot;
  // The announcement's own flag now replaces whatever the loop above left in this field.
  l.bRouteIsTemporary = (f & VECTRO_FLAG_TEMPORARY) != 0 ? TRUE : FALSE;
  T_VECTRO_vStatusChange(bReverse ? VECTRO_STATUS_ROUTE_TO_START : VECTRO_STATUS_ROUTE_TO_END, 0);
  // A unified route that is still temporary is marked as changed once it is running.
  if (bUnified && l.bRouteIsTemporary) ACCESSORIES_SEAM(T_NAV_vSetRouteHasChanged)();
  return TRUE;
}

// ---- handlers ----

BOOLEAN T_VECTRO_bGmsgGoToWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  // Unlike the hold handlers below, this one sends no acknowledgement, so a failed go-to is not
  // reported back.
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g != nullptr) T_VECTRO_bProcessGoToWaypoint(g);
  return TRUE;
}
BOOLEAN T_VECTRO_bGmsgGoToKeepfix(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g != nullptr)
    T_VECTRO_vReplyWaypoint(pMsgInfo, GMSG_ID_VECTRO_GOTO_KF_ACK, g,
                            T_VECTRO_bProcessGoToKeepfix(g) ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL);
  return TRUE;
}
BOOLEAN T_VECTRO_bGmsgStartKeepfix(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if (g != nullptr)
    T_VECTRO_vReplyWaypoint(pMsgInfo, GMSG_ID_VECTRO_START_KF_ACK, g,
                            T_VECTRO_bProcessStartKeepfix(g) ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL);
  return TRUE;
}
BOOLEAN T_VECTRO_bGmsgFollowRovelo(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROVELO*>(pMsgInfo->pStructMsg);
  // The reply repeats the announcement without its points, and the result of processing becomes
  // the status.
  if (g != nullptr)
    T_VECTRO_vReplyRoveloNoPoints(pMsgInfo, GMSG_ID_VCTR_U_FOLLOW_ROVELO_ACK, g,
                                  T_VECTRO_bProcessRoveloFollow(g) ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL);
  return TRUE;
}
BOOLEAN T_VECTRO_bGmsgFollowContour(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROVELO*>(pMsgInfo->pStructMsg);
  if (g != nullptr)
    T_VECTRO_vReplyRoveloNoPoints(pMsgInfo, GMSG_ID_VECTRO_FOLLOW_CONTOUR_ACK, g,
                                  T_VECTRO_bProcessContourFollow(g) ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL);
  return TRUE;
}
BOOLEAN T_VECTRO_bGmsgUpdateContour(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROVELO*>(pMsgInfo->pStructMsg);
  if (g != nullptr)
    T_VECTRO_vReplyRoveloNoPoints(pMsgInfo, GMSG_ID_VECTRO_UPDATE_CONTOUR_ACK, g,
                                  T_VECTRO_bProcessContourUpdate(g) ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL);
  return TRUE;
}
BOOLEAN T_VECTRO_bGmsgFollowRoute(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* g = static_cast<GMSG_VCTR_U_ROUTE*>(pMsgInfo->pStructMsg);
  // Both branches process the route; only the reply depends on the link being real.
  if (g != nullptr && s_bReal())
    T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_FOLLOW_ROUTE_ACK,
                       T_VECTRO_bProcessRouteFollow(g) ? QZ_STATUS_SUCCESS : QZ_STATUS_FAIL);
  else if (g != nullptr)
    T_VECTRO_bProcessRouteFollow(g);
  return TRUE;
}

// ---- requests ----

void T_VECTRO_vGotoWaypointIndex(U32 u32WayptIndex, U32 u32WayptFlags) {
  // Free slots and group headers are refused silently: nothing is sent and no click is given.
  const WAYPOINT* p = T_NAV_pGetWaypoint(u32WayptIndex);
  if (p == nullptr || p->u8Status == NAV_KIND_FREE || p->u8Status >= NAV_KIND_GROUP_HEADER) return;
  const WAYPOINT w = *p;
  GMSG_VCTR_U_WAYPOINT g;
  memset(&g, 0, sizeof g);
  if (!T_VECTRO_bWaypointToGmsg(&w, &g)) return;
  // The caller's flags are kept, and the unit's own mark is added to show where the go-to came
  // from.
  g.u32commFlags = u32WayptFlags | VECTRO_FLAG_UNIT_GOTO;
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_GOTO_WAYPOINT, &DT_VCTR_U_WAYPOINT, &g);
}

void T_VECTRO_vGotoRoveloIndex(U32 u32RoveloIndex, U32 u32RoveloFlags) {
  if (u32RoveloIndex >= NAV_MAX_ROVELOS) return;
  ROVELO* r = s_pNewRovelo();
  if (r == nullptr) return;
  // The lock covers only the copy; conversion and sending run on the private record, so the store
  // is not held during them.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROVELO* stored = T_NAV_pGetRovelo(u32RoveloIndex);
  const bool bHave = stored != nullptr && stored->tHeader.nCount > 0;
  if (bHave) memcpy(r, stored, sizeof *r);
  L_MUTEX_Unlock(RES_NAV_DATA);
  GMSG_VCTR_U_ROVELO g;
  memset(&g, 0, sizeof g);
  if (bHave && T_VECTRO_bRoveloToGmsg(&g, r, TRUE)) {
    // A zero hash means it has not been worked out yet. It is calculated over the point words as
    // encoded for the wire, then put into the copy, the live record and the permanent store, so
    // the next request for this track skips the work.
    if (r->tHeader.u32PointsHash == 0) {
      std::vector<U32> words(static_cast<size_t>(g.daPoints.nElements));
      const auto* v = static_cast<const S32*>(g.daPoints.pElements);
      for (size_t i = 0; i < words.size(); i++) words[i] = static_cast<U32>(v[i]);
      r->tHeader.u32PointsHash = U_CRCST_u32Calc(0xFFFFFFFFu, words.data(), static_cast<int>(words.size()));
      L_MUTEX_LockWait(RES_NAV_DATA);
      ROVELO* live = T_NAV_pGetRovelo(u32RoveloIndex);
      if (live != nullptr) live->tHeader.u32PointsHash = r->tHeader.u32PointsHash;
      L_MUTEX_Unlock(RES_NAV_DATA);
      T_NAV_NVRAM_vSaveRovelo(r, static_cast<U16>(u32RoveloIndex), TRUE);
    }
    // Any value other than zero asks for the reverse direction; the number itself is not sent.
    g.u32commFlags = u32RoveloFlags != 0 ? VECTRO_FLAG_REVERSE : 0;
    T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, &DT_VCTR_U_ROVELO, &g);
  }
  // Also reached when nothing was copied or converted, which is why g is zeroed before the test.
  T_VECTRO_vFreeGmsgRovelo(&g);
  H_MEMORY_vFree(r);
}

void T_VECTRO_vRunRoute(ROUTE* pRoute, S32 nPointIndex, U32 u32RteFlags) {
  if (pRoute == nullptr || pRoute->nCount == 0) return;
  // Longer routes are cut to the maximum, so the point block and the count sent always agree.
  const U32 n = pRoute->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : pRoute->nCount;
  GMSG_VCTR_U_ROUTE g;
  memset(&g, 0, sizeof g);
  T_VECTRO_vNameToWire(g.uName, VECTRO_ROUTE_NAME_CHARS, pRoute->sName, sizeof pRoute->sName);
  g.u32Count = n;
  g.u32DateTime = g.u32LastUsed = pRoute->u32DateTime;
  // The target goes out counted from one, with 0 left for no particular point: index 4 is sent as
  // 5, and index 0 stays 0.
  g.u32TargetPt = nPointIndex != 0 ? static_cast<U32>(nPointIndex) + 1 : 0;
  g.u32commFlags = u32RteFlags != 0 ? VECTRO_FLAG_REVERSE : 0;
  auto* pts = static_cast<GMSG_VCTR_U_WAYPOINT*>(H_MEMORY_pvMallocNoWait(n * sizeof(GMSG_VCTR_U_WAYPOINT)));
  if (pts == nullptr) return;
  memset(pts, 0, n * sizeof(GMSG_VCTR_U_WAYPOINT));
  bool bOk = true;
  // One missing or unconvertible waypoint stops the loop, and the route is not sent at all rather
  // than sent with a gap.
  for (U32 i = 0; i < n && bOk; i++) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(pRoute->anWaypoint[i]);
    bOk = p != nullptr && T_VECTRO_bWaypointToGmsg(p, &pts[i]);
  }
  if (bOk) {
    // The message only borrows the block, which is freed right after the request returns.
    g.daWaypts = C_DYNAMIC_ARRAY{static_cast<int>(n), pts};
    T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_FOLLOW_ROUTE, &DT_VCTR_U_ROUTE, &g);
  }
  H_MEMORY_vFree(pts);
}

void T_VECTRO_vRunRouteIndex(U32 u32Route, U32 u32PointIndex, U32 u32RteFlags) {
  ROUTE route;
  memset(&route, 0, sizeof route);
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROUTE* stored = T_NAV_pGetRoute(u32Route);
  if (stored != nullptr) route = *stored;
  L_MUTEX_Unlock(RES_NAV_DATA);
  // After the unlock the pointer is used only as a found or not found mark; the data comes from
  // the local copy.
  if (stored != nullptr) T_VECTRO_vRunRoute(&route, static_cast<S32>(u32PointIndex), u32RteFlags);
}

namespace {
// A contour record (points in millionths of a degree) as a track body in wire units; FALSE for
// a null or empty record or no block for the points.
bool s_bContourBody(ROVELO* r, GMSG_VCTR_U_ROVELO* g) {
  if (r == nullptr || r->tHeader.nCount == 0) return false;
  if (r->tHeader.nCount > NAV_MAX_ROVELO_POINTS) r->tHeader.nCount = NAV_MAX_ROVELO_POINTS;
  // Scales the caller's record in place: 45 degrees comes in as 45000000 and becomes 270000000. A
  // record must therefore go through here only once, or its points are scaled twice.
  for (U32 i = 0; i < r->tHeader.nCount; i++) {
    r->aTrackPoints[i].x *= 6;
    r->aTrackPoints[i].y *= 6;
  }
  memset(g, 0, sizeof *g);
  // On failure the body is released here; on success the caller has to release it with
  // T_VECTRO_vFreeGmsgRovelo after sending.
  if (!T_VECTRO_bRoveloToGmsg(g, r, FALSE)) {
    T_VECTRO_vFreeGmsgRovelo(g);
    return false;
  }
  return true;
}
}  // namespace

void T_VECTRO_vStartFollowContourData(ROVELO* pFTCdata) {
  VECTRO_LINK& l = L();
  GMSG_VCTR_U_ROVELO g;
  if (!s_bContourBody(pFTCdata, &g)) return;
  char text[16] = {};
  memcpy(text, pFTCdata->tHeader.sName, sizeof pFTCdata->tHeader.sName);
  int number = 0;
  // The contour number is read from the start of the record's name, with the point count as
  // fallback: "12" gives "Contour 12", and a name with no leading number and 40 points gives
  // "Contour 40".
  if (sscanf(text, "%d", &number) != 1) number = static_cast<int>(pFTCdata->tHeader.nCount);
  char name[32];
  snprintf(name, sizeof name, "%s %d", "Contour", number);
  // Names are limited to 11 characters, so number 1234 ends up as "Contour 123".
  name[11] = '\0';
  T_VECTRO_vPutActiveName(name, static_cast<U32>(strlen(name)));
  T_VECTRO_vNameToWire(g.uName, VECTRO_NAME_CHARS, name, 11);
  g.u32commFlags =
      ACCESSORIES_SEAM(T_NAV_bIsFTCCircleMode)() ? (VECTRO_FLAG_CIRCLE | VECTRO_FLAG_CONTOUR) : VECTRO_FLAG_CONTOUR;
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, &DT_VCTR_U_ROVELO, &g);
  T_VECTRO_vFreeGmsgRovelo(&g);
  l.bRegisterBackTrack = FALSE;
  l.bExtendInProgress = FALSE;
  l.bFTCinitiator = TRUE;
}

// While a recording runs, the contour is set aside and the user is asked about the recording
// first; TRUE reports that case. Otherwise the request goes out at once and the record still
// belongs to the message.
BOOLEAN T_VECTRO_bStartFollowContourCmd(VECTRO_DATA_MSG* pMsg) {
  VECTRO_LINK& l = L();
  auto* r = static_cast<ROVELO*>(pMsg->pMsgData);
  if (l.bRecordActive && r != nullptr) {
    // Only one contour can wait for an answer, so a newer request replaces and frees the older
    // one.
    if (l.pKeptContour != nullptr) H_MEMORY_vFree(l.pKeptContour);
    l.pKeptContour = r;  // kept for the answer; the request no longer frees it
    pMsg->pMsgData = nullptr;
    T_VECTRO_vRecordConfirmation(POSTREC_START_FTC, TRUE);
    return TRUE;
  }
  T_VECTRO_vStartFollowContourData(r);
  return FALSE;
}

// Uses the same message as the start of a contour; the flag alone tells the motor what kind of
// change it is. The points in pMsg are scaled in place on the way.
void T_VECTRO_vUpdateFollowContour(VECTRO_DATA_MSG* pMsg, U32 u32RoveloFlag) {
  GMSG_VCTR_U_ROVELO g;
  if (!s_bContourBody(static_cast<ROVELO*>(pMsg->pMsgData), &g)) return;
  g.u32commFlags = u32RoveloFlag;
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_FOLLOW_ROVELO, &DT_VCTR_U_ROVELO, &g);
  T_VECTRO_vFreeGmsgRovelo(&g);
}

void T_VECTRO_vSendRoveloRequest(U32 eMsgId, U32 u32RoveloIndex, const ROVELO* pCopy, U32 u32Flags) {
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
  if (r == nullptr) return;
  bool bHave = false;
  // A record given by the caller takes precedence and the index is then ignored; otherwise the
  // stored track is copied under the lock, and an empty one sends nothing.
  if (pCopy != nullptr) {
    memcpy(r, pCopy, sizeof *r);
    bHave = true;
  } else if (u32RoveloIndex < NAV_MAX_ROVELOS) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    const ROVELO* stored = T_NAV_pGetRovelo(u32RoveloIndex);
    bHave = stored != nullptr && stored->tHeader.nCount > 0;
    if (bHave) memcpy(r, stored, sizeof *r);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  GMSG_VCTR_U_ROVELO g;
  memset(&g, 0, sizeof g);
  if (bHave && T_VECTRO_bRoveloToGmsg(&g, r, TRUE)) {
    g.u32commFlags = u32Flags;
    T_VECTRO_vSendGmsgRequest(eMsgId, &DT_VCTR_U_ROVELO, &g);
  }
  T_VECTRO_vFreeGmsgRovelo(&g);
  H_MEMORY_vFree(r);
}

void T_VECTRO_vSendDeleteWaypoint(const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return;
  GMSG_VCTR_U_WAYPOINT g;
  memset(&g, 0, sizeof g);
  if (T_VECTRO_bWaypointToGmsg(pWaypoint, &g))
    T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_DELETE_WAYPOINT, &DT_VCTR_U_WAYPOINT, &g);
}

void T_VECTRO_vSendPatternModeData(void) {
  // A TRUE result means the action has been posted and this call is finished; the same guard opens
  // the other requests below.
  if (T_VECTRO_bPostAction(VECTRO_ACTION_PATTERN_DATA)) return;
  VCTR_PATTERN_MODE_DATA d;
  memset(&d, 0, sizeof d);
  if (!ACCESSORIES_SEAM(T_NAV_bPatternModeParams)(&d.s32Direction, &d.s32StartIndex, &d.s32PassedIndex, &d.u32Radius,
                                                  &d.ptCenter))
    return;
  d.u32PatternType = 0;
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_PATTERN_MODE, &DT_VCTR_PATTERN_MODE, &d);
}

BOOLEAN T_VECTRO_bStartKeepfix(void) {
  // FALSE is returned only when a hold is already running; a posted request counts as started.
  if (L().bKeepfixActive) return FALSE;
  if (T_VECTRO_bPostAction(VECTRO_ACTION_HOLD)) return TRUE;
  ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_START_KEEPFIX);
  s_vClick(true);
  return TRUE;
}

void T_VECTRO_vSaveKeepfix(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_SAVE_KEEPFIX)) return;
  VECTRO_LINK& l = L();
  if (l.u16TempWaypt != NO_SLOT) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(l.u16TempWaypt);
    if (p != nullptr && p->u8Status != NAV_KIND_FREE && p->u8Status < NAV_KIND_GROUP_HEADER) {
      WAYPOINT w = *p;
      w.u8Status = NAV_KIND_SAVED;
      T_NAV_vSaveWaypoint(l.u16TempWaypt, &w, TRUE, FALSE);
      T_VECTRO_vShowWaypoint(l.u16TempWaypt);
    }
  }
  // Cleared even if no waypoint was saved, so that a later cancel does not delete the point the
  // user has just kept.
  l.u16TempWaypt = NO_SLOT;
  l.u8KeepfixStatusRestore = 0;
  l.bSaveKeepfix = FALSE;
  T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_SAVE_KEEPFIX);
  s_vClick(true);
}

void T_VECTRO_vCancelNavigation(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_CANCEL_NAV)) return;
  VECTRO_LINK& l = L();
  U32 menuState = 0;
  H_DATABASE_bFetchU32(FCID("CMNU"), &menuState, nullptr, nullptr);
  // Menus are left alone in menu state 2, except that the autopilot branch below removes them in
  // any case.
  if (menuState != 2) ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
  if (ACCESSORIES_SEAM(T_NAV_bIsFTCCircleMode)()) U_NAV_VECTRO_vOnFTCEnded();
  // Exactly one stop command is sent, with the autopilot first, then the hold. The go-to stop
  // covers whatever else is running. The link's mode flags are not changed here.
  if (l.bAutoPilotActive) {
    T_VECTRO_vOfferCancelNavigation(FALSE);
    ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOP_AUTOPILOT);
  } else if (l.bKeepfixActive) {
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOP_KEEPFIX);
  } else {
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOP_GOTO);
  }
  s_vClick(true);
}

void T_VECTRO_vCancelNavigationBySteering(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_CANCEL_BY_STEER)) return;
  // Steering with no navigation running must not send a stop command or show the message.
  if (!L().bNavigationActive) return;
  T_VECTRO_vCancelNavigation();
  ACCESSORIES_SEAM(T_MESSAGEBOX_vSetupBasicMessage)(T_VECTRO_pcBoxText(Navigation_Cancelled), 5);
}

namespace {
// The next "KF%03d" name: "SWID" + 1, written back.
void s_vNextHoldName(char* pName, size_t n) {
  // A first use, with nothing stored, starts from 0 and gives KF001; 7 becomes KF008. From 1000 on
  // the name simply grows a digit.
  S32 id = 0;
  H_DATABASE_bFetchS32(FCID("SWID"), &id, nullptr, nullptr);
  id++;
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), id, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  snprintf(pName, n, "KF%03d", static_cast<int>(id));
}
POINT s_ptBoat(void) {
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr);
  return POINT{x, y};
}
bool s_bCursorActive(void) {
  BOOLEAN b = FALSE, v = FALSE;
  // Active only if the item can be fetched, is marked valid and is true; a stale true value does
  // not count.
  return H_DATABASE_bFetchBoolean(FCID("ICAC"), &b, &v, nullptr) && v && b;
}
POINT s_ptCursor(void) {
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
  return POINT{x, y};
}
}  // namespace

void T_VECTRO_vKeepfixHere(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_KEEPFIX_HERE)) return;
  ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
  U32 slot = T_VECTRO_u32FetchU32(FCID("ICWP"), 0xFFFF);
  // With no waypoint selected, a new mark is made at the cursor if it is active, otherwise at the
  // boat, and ICWP is read again to learn the slot of that mark.
  if (slot == NO_SLOT) {
    char name[16];
    s_vNextHoldName(name, sizeof name);
    POINT at = s_bCursorActive() ? s_ptCursor() : s_ptBoat();
    BOOLEAN bValid = FALSE;
    ACCESSORIES_SEAM(T_NAV_vHandleNamedMarkWithIcon)(name, VECTRO_KEEPFIX_ICON, &at, &bValid);
    slot = T_VECTRO_u32FetchU32(FCID("ICWP"), 0xFFFF);
  }
  const WAYPOINT* p = slot != NO_SLOT ? T_NAV_pGetWaypoint(slot) : nullptr;
  GMSG_VCTR_U_WAYPOINT g;
  memset(&g, 0, sizeof g);
  // Nothing has been sent yet, so a missing or free waypoint ends with the bad click only.
  if (p == nullptr || p->u8Status == NAV_KIND_FREE || !T_VECTRO_bWaypointToGmsg(p, &g)) {
    s_vClick(false);
    return;
  }
  g.u32commFlags = VECTRO_FLAG_UNIT_GOTO | VECTRO_FLAG_HOLD;
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_U_GOTO_WAYPOINT, &DT_VCTR_U_WAYPOINT, &g);
  s_vClick(true);
}

void T_VECTRO_vMarkKeepfix(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_MARK_KEEPFIX)) return;
  ACCESSORIES_SEAM(T_NAV_vRemoveMarkMenu)();
  const bool bCursor = s_bCursorActive();
  // The mark is made in this unit if the cursor picks the place or no motor has been found;
  // otherwise the motor is told to mark its own position.
  if (bCursor || !L().bUnitFound) {
    char name[16];
    s_vNextHoldName(name, sizeof name);
    POINT at = bCursor ? s_ptCursor() : s_ptBoat();
    BOOLEAN bValid = FALSE;
    ACCESSORIES_SEAM(T_NAV_vHandleNamedMarkWithIcon)(name, VECTRO_KEEPFIX_ICON, &at, &bValid);
  } else {
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_MARK_KEEPFIX);
  }
  s_vClick(true);
}

void T_VECTRO_vBluetoothRemoteKeepfix(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_REMOTE_KEEPFIX)) return;
  // The remote has one action for both directions: it stops a running hold and starts one
  // otherwise.
  if (L().bKeepfixActive) {
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_STOP_KEEPFIX);
  } else {
    ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
    T_VECTRO_vSendGmsgCmdNoParam(QZ_CMD_START_KEEPFIX);
  }
  s_vClick(true);
}

BOOLEAN T_VECTRO_bStartBackTrack(void) {
  if (T_VECTRO_bPostAction(VECTRO_ACTION_BACKTRACK)) return TRUE;
  ACCESSORIES_SEAM(T_MENU_vRemoveMenus)();
  // During a recording the question about it comes first, and the backtrack is not created in this
  // call.
  if (L().bRecordActive)
    T_VECTRO_vRecordConfirmation(POSTREC_START_BACKTRACK, TRUE);
  else
    ACCESSORIES_SEAM(T_NAV_TWR_vCreateBackTrackRovelo)(10.0);
  s_vClick(true);
  return TRUE;
}
void T_VECTRO_vStartBackTrack(void) { T_VECTRO_bStartBackTrack(); }

BOOLEAN T_VECTRO_bCancelNavigation(void) {
  T_VECTRO_vCancelNavigation();
  return TRUE;
}
