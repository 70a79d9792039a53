// The current route and its companion state: starting a navigation from an origin, appending
// waypoints, arrival and the advance to the next leg, skipping a point, ending with or without
// the question whether to save a changed route, saving the current route as a saved route, and
// the leg recalculation from the boat.
#include "nav/task/t_nav_route.h"
#include "nav/nav_seams.h"

#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_services.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/store/t_nav_twr.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Keeps the current route in step with its drawing points, the database entries for the active leg
// and the menu items. Entry 0 is the origin; INIP is the index of the entry steered to, 0 meaning
// no navigation, while IOWP and IDWP publish the leg's two ends. A start fills entries 0 and 1,
// appending adds behind them, arrival moves INIP on and a skip removes the entry it names. Most
// ends pass through a save rule that may ask first, so T_NAV_vEndNavigationNow can run later, from
// the answer. Route changes are made under RES_NAV_DATA, which is taken nested.
extern TIMER_INFO* s_clkAutoZoom;
extern BOOLEAN s_bUpdateHideStatus;

// The points drawn for the route, kept apart from its waypoint entries: a recalculation puts a
// boat position in here that is no waypoint, so an index here can run ahead of the index in the
// route.
POINT s_ptRoutePoint[NAV_MAX_ROUTE_POINTS];
S32 s_nRoutePointUsed = 0;
// Index in s_ptRoutePoint of the point steered to; -1 after a reset, 1 after a start.
S32 s_nRoutePointTarget = -1;
BOOLEAN s_bCurrentRouteHasChanged = FALSE;
BOOLEAN s_bCurrentRouteIsInReverse = FALSE;
ROUTE* s_pCurrentRoute = nullptr;
// Stored by the save rule and called by T_NAV_vEndNavigationNow, because the end may have to wait
// for the user's answer.
T_NAV_COMPLETE_FN s_pEndNavigationComplete = nullptr;
// The saved route that a save of the current route replaces, or -1. With s_bUnifiedTempRoute set,
// an end without a save deletes it.
S16 s_s16UnifiedRouteSave = -1;
BOOLEAN s_bUnifiedTempRoute = FALSE;
// Slot of the origin of the first start, or -1. It is kept so that its temporary waypoint can be
// deleted when the navigation ends.
S16 s_s16RouteStartWPIndex = -1;
WAYPOINT s_RouteStartWaypoint;
BOOLEAN s_bRecalculate = FALSE;
// The boat position taken by the last T_NAV_vRecalculate; the two recalculate-origin helpers copy
// it into the drawing points.
POINT s_ptRecalculateOrigin = {0, 0};
BOOLEAN s_bStartedRouteInMiddle = FALSE;
S32 s_s32MiddleWPIndex = -1;
S16 s_s16RouteWPCount = -1;
BOOLEAN s_bReverse = FALSE;
BOOLEAN s_bShortenedRoute = FALSE;
BOOLEAN s_bInitialTravelBackwards = FALSE;
std::atomic<BOOLEAN> s_bCurrentActiveRouteMenuCreated{FALSE};

const char* const g_NAV_Remove_Target[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Remove Target");
const char* const g_NAV_Remove_Grid[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Remove Grid");

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Start_Name = U_WSTRING_ENGLISH_TEXTS("START");
TABLE Navigation_Started = U_WSTRING_ENGLISH_TEXTS("Navigation started toward waypoint {XXX}");
TABLE Out_Of_Waypoint_Memory = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be saved. Out of waypoint memory.");
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE Already_In_Route = U_WSTRING_ENGLISH_TEXTS("Waypoint {XXX} already in the current route");
TABLE Route_Full = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be added to the route");
TABLE Waypoint_Added = U_WSTRING_ENGLISH_TEXTS("Waypoint {XXX} added to the current route");
TABLE Save_Current_Route = U_WSTRING_ENGLISH_TEXTS("Save Current Route");
TABLE Out_Of_Route_Memory = U_WSTRING_ENGLISH_TEXTS("No more routes can be saved. Out of route memory.");
TABLE Route_Saved = U_WSTRING_ENGLISH_TEXTS("Route {XXX} Saved");
TABLE Cancel_Navigation = U_WSTRING_ENGLISH_TEXTS("Cancel Navigation");
TABLE Clear_Current_Track = U_WSTRING_ENGLISH_TEXTS("Clear Current Track");
TABLE Save_Current_Track = U_WSTRING_ENGLISH_TEXTS("Save Current Track");
TABLE Reverse = U_WSTRING_ENGLISH_TEXTS("Reverse");

constexpr U32 QZ_ROUTE_SAVED = 0x80000;
constexpr U8 BEGIN_ICON = 23;
// Language numbers outside the table and missing texts both end at entry 0, which must therefore
// exist.
const char* s_pcText(DB_TEXT_TABLE pText) {
  int nLang = nCurrentLanguage();
  if (nLang < 0 || nLang >= static_cast<int>(DB_LANGUAGE_COUNT)) nLang = 0;
  const char* pc = pText[nLang];
  return pc != nullptr ? pc : pText[0];
}

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

// The parameter type accepts only a four-letter literal with its terminator. An entry that cannot
// be read counts as FALSE.
BOOLEAN s_bFetchedBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr)) return FALSE;
  return b ? TRUE : FALSE;
}

BOOLEAN s_bRunState(U32* pu32State) { return H_DATABASE_bFetchU32(FCID("CCST"), pu32State, nullptr, nullptr); }
BOOLEAN s_bSimulationState(void) {
  U32 u32State = 0;
  return s_bRunState(&u32State) && (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

// The position of an existing waypoint (saved, temporary or man overboard).
BOOLEAN s_bWaypointPoint(U32 u32Index, POINT* pPoint) {
  // On each failure pPoint is left alone, and callers build on that: they preset a fallback point
  // and ignore the result, as for ptLocal in T_NAV_bWaypointToCurrentRoute.
  if (u32Index == NAV_NO_INDEX) return FALSE;
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(u32Index, &wp);
  if (wp.u8Status < NAV_KIND_SAVED || wp.u8Status > NAV_KIND_MOB) return FALSE;
  *pPoint = wp.pt;
  return TRUE;
}

void s_vPublishTrack(const POINT& from, const POINT& to) {
  FLOAT brg = 0;
  // With no usable angle the last ITRK stays in place.
  if (ENG_bIsError(nv_RouteAngle(&from, &to, &brg)) || !std::isfinite(brg)) return;
  H_DATABASE_bUpdateEverythingFloat(FCID("ITRK"), static_cast<float>(brg), 2, D_HEADING, nullptr, DB_NEVER_EXPIRES);
}
void s_vPublishLegTrack(U32 u32From, U32 u32To) {
  POINT a, b;
  // Tested against the array size and not the count, so callers have to pass entries that lie
  // within the route.
  if (u32From >= NAV_MAX_ROUTE_POINTS || u32To >= NAV_MAX_ROUTE_POINTS) return;
  const ROUTE* r = T_NAV_pCurrentRoute();
  if (s_bWaypointPoint(r->anWaypoint[u32From], &a) && s_bWaypointPoint(r->anWaypoint[u32To], &b)) s_vPublishTrack(a, b);
}

void s_vRegisterHot(DB_TEXT_TABLE pText, const ICON* pIcon, MENU_PRIORITY ePriority, MENU_FUNCTION pfn, LAYER_ID eView,
                    SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bRegisterHotActionMenu(pText, pIcon, ePriority, pfn, TRUE, M_BASIC, eView, eSplit);
}

// The count of the current route (its two flag bits kept).
void s_vSetCount(U32 u32Count) { T_NAV_pCurrentRoute()->nCount = u32Count & 0x3FFFFFFF; }

// Removes entry n of the current route; the later entries move down.
void s_vRemoveEntry(U32 n) {
  ROUTE* r = T_NAV_pCurrentRoute();
  const U32 u32Count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  // This also covers the empty route, where u32Count - 1 below would wrap around.
  if (n >= u32Count) return;
  // With five entries and n = 2, entries 3 and 4 move to 2 and 3, entry 4 becomes 0 and the count
  // 4.
  for (U32 i = n; i + 1 < u32Count; ++i) r->anWaypoint[i] = r->anWaypoint[i + 1];
  r->anWaypoint[u32Count - 1] = 0;
  s_vSetCount(u32Count - 1);
}

// The save rule: ask "Save Current Route" when the route has more than two entries, the run
// state is readable and not point of sale, and the caller's condition holds; else end now.
void s_vEndWithSaveRule(BOOLEAN bCallerCondition, T_NAV_COMPLETE_FN pComplete) {
  // Stored before the choice, since both answers to the question and the direct end finish in
  // T_NAV_vEndNavigationNow. When the question is put up, this returns with the navigation still
  // running.
  s_pEndNavigationComplete = pComplete;
  U32 u32State = 0;
  // Three entries are the origin and two waypoints. A plain go-to has two and ends without a
  // question.
  if (T_NAV_pCurrentRoute()->nCount >= 3 && s_bRunState(&u32State) && u32State != STATE_POINT_OF_SALE &&
      bCallerCondition) {
    NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_pcText(Save_Current_Route), T_NAV_vEndNavigationOnly,
                                                       T_NAV_vSaveRouteAndEndNavigation, TRUE, 0);
  } else {
    T_NAV_vEndNavigationNow();
  }
  T_NAV_ROUTE_vStartAutoZoomTimer();
}

}  // namespace

// ---- Helpers shared with the travel, go-to and man-overboard modules

U16 T_NAV_ROUTE_u16BoatDepth(void) {
  float f = 0;
  BOOLEAN bValid = FALSE;
  // A missing, invalid, non-finite or negative depth is stored as 0.
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &f, &bValid, nullptr) || !bValid || !std::isfinite(f) || f < 0.0f) return 0;
  // 655.35 * 100 is 65535, the largest U16, so a deeper reading stays at that value and does not
  // wrap. A depth of 12.34 is stored as 1234.
  if (f > 655.35f) f = 655.35f;
  return static_cast<U16>(lrint(static_cast<double>(f) * 100.0));
}

BOOLEAN T_NAV_ROUTE_bBoatPosition(POINT* pBoat) {
  S32 x = 0, y = 0;
  BOOLEAN bX = FALSE, bY = FALSE;
  // ILAT is the y and ILON the x coordinate. Both have to be valid before pBoat is written, so a
  // caller never sees half a position.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bY, nullptr) || !bY) return FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &bX, nullptr) || !bX) return FALSE;
  *pBoat = POINT{x, y};
  return TRUE;
}

// A point beyond the array is dropped without a report; the points already there stay as they are.
void T_NAV_ROUTE_vAddDrawingPoint(POINT pt) {
  if (s_nRoutePointUsed < 0) s_nRoutePointUsed = 0;
  if (s_nRoutePointUsed < static_cast<S32>(NAV_MAX_ROUTE_POINTS)) s_ptRoutePoint[s_nRoutePointUsed++] = pt;
}

// Used after a skip: the skipped point's place takes the boat position and the target moves to the
// point behind it. Points O A B with target 1 become O boat B with target 2, so the line to B
// begins at the boat.
void T_NAV_ROUTE_vReplaceTargetByRecalculateOrigin(void) {
  if (s_nRoutePointTarget >= 0 && s_nRoutePointTarget < static_cast<S32>(NAV_MAX_ROUTE_POINTS)) {
    s_ptRoutePoint[s_nRoutePointTarget] = s_ptRecalculateOrigin;
    ++s_nRoutePointTarget;
  }
}

// Keeps the target point and puts the boat position in front of it. Points O A B with target 1
// become O boat A B with target 2, still A. A full array or a target outside it changes nothing.
void T_NAV_ROUTE_vInsertRecalculateOrigin(void) {
  constexpr S32 MAX = static_cast<S32>(NAV_MAX_ROUTE_POINTS);
  if (s_nRoutePointUsed >= MAX || s_nRoutePointTarget >= MAX || s_nRoutePointTarget < 0) return;
  const S32 at = s_nRoutePointTarget < s_nRoutePointUsed ? s_nRoutePointTarget : s_nRoutePointUsed;
  // Runs from the end down, since going upwards would overwrite each point before it was moved.
  for (S32 i = s_nRoutePointUsed; i > at; --i) s_ptRoutePoint[i] = s_ptRoutePoint[i - 1];
  s_ptRoutePoint[at] = s_ptRecalculateOrigin;
  ++s_nRoutePointUsed;
  ++s_nRoutePointTarget;
}

// Does nothing as long as the timer does not exist.
void T_NAV_ROUTE_vStartAutoZoomTimer(void) {
  if (s_clkAutoZoom != nullptr) NAV_SEAM(L_TIMER_Start)(s_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
}

void T_NAV_ROUTE_vRemoveFromChartViews(DB_TEXT_TABLE pText) {
  for (const VIEW_AND_SPLIT& row : s_aChartViews)
    U_MENU_bUnregisterHotMenuItem(pText, row.eView, row.eSplit);
}

void T_NAV_ROUTE_vRegisterInChartViews(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, void (*pfnAction)(void),
                                       BOOLEAN bConfirm) {
  for (const VIEW_AND_SPLIT& row : s_aChartViews)
    U_MENU_bRegisterHotActionMenu(pText, nullptr, ePriority, pfnAction, bConfirm, M_BASIC, row.eView, row.eSplit);
}

void T_NAV_ROUTE_vRegisterInChartViewsAt(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, void (*pfnAction)(void),
                                         BOOLEAN bConfirm, MENU_USER_LEVEL eLevel) {
  for (const VIEW_AND_SPLIT& row : s_aChartViews)
    U_MENU_bRegisterHotActionMenu(pText, nullptr, ePriority, pfnAction, bConfirm, eLevel, row.eView, row.eSplit);
}

void T_NAV_ROUTE_vRegisterListInChartViews(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, const DB_TEXT_TABLE* pChoices,
                                           const MENU_FUNCTION* pActions, U32 u32Count, FOURCHARID id,
                                           const BOOLEAN* pConfirm) {
  for (const VIEW_AND_SPLIT& row : s_aChartViews)
    U_MENU_bRegisterHotActionListMenu(pText, nullptr, ePriority, pChoices, pActions, u32Count, M_BASIC, row.eView,
                                      row.eSplit, id, pConfirm);
}

void T_NAV_ROUTE_vForEachChartView(void (*pfn)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit)) {
  for (const VIEW_AND_SPLIT& row : s_aChartViews) pfn(row.eView, row.eSplit);
}

void T_NAV_ROUTE_vRemoveFromNavViews(DB_TEXT_TABLE pText) {
  for (const VIEW_AND_SPLIT& row : s_aNavViews) U_MENU_bUnregisterHotMenuItem(pText, row.eView, row.eSplit);
}

void T_NAV_ROUTE_vRegisterInNavViews(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, void (*pfnAction)(void),
                                     BOOLEAN bConfirm) {
  for (const VIEW_AND_SPLIT& row : s_aNavViews)
    U_MENU_bRegisterHotActionMenu(pText, nullptr, ePriority, pfnAction, bConfirm, M_BASIC, row.eView, row.eSplit);
}

void T_NAV_ROUTE_vDeclareNavViewHotMenus(void) {
  // Read once before the loop, so the views cannot end up with different sets of track items.
  const BOOLEAN bTracking = T_NAV_bTrackEnabled();
  for (const VIEW_AND_SPLIT& row : s_aNavViews) {
    U_MENU_bRegisterEvivereMenu(row.eView, row.eSplit);
    if (!bTracking) continue;
    U_MENU_bRegisterHotActionMenu(Clear_Current_Track, nullptr, MENU_CLEAR_CTRACK, T_NAV_vClearCurrentTrack, TRUE, M_BASIC,
                                  row.eView, row.eSplit);
    U_MENU_bRegisterHotActionMenu(Save_Current_Track, nullptr, MENU_SAVE_CTRACK, T_NAV_vSaveCurrentTrack, TRUE, M_BASIC,
                                  row.eView, row.eSplit);
  }
}

// The counterpart of T_NAV_ROUTE_vDeclareNavViewHotMenus: it takes the two track items out again,
// but keeps them while a track is being recorded.
void T_NAV_ROUTE_vRemoveTrackItemsWhenNotRecording(void) {
  if (T_NAV_bTrackEnabled()) return;
  for (const VIEW_AND_SPLIT& row : s_aNavViews) {
    U_MENU_bUnregisterHotMenuItem(Clear_Current_Track, row.eView, row.eSplit);
    U_MENU_bUnregisterHotMenuItem(Save_Current_Track, row.eView, row.eSplit);
  }
}

// u32NameBytes bounds the reading because a stored name may fill its field without a terminator;
// u32Out bounds the writing with one byte kept for the zero. A null pcName gives an empty string.
void T_NAV_ROUTE_vCopyName(char* pcOut, U32 u32Out, const char* pcName, U32 u32NameBytes) {
  if (pcOut == nullptr || u32Out == 0) return;
  U32 n = 0;
  if (pcName != nullptr)
    for (; n < u32NameBytes && n + 1 < u32Out && pcName[n] != '\0'; ++n) pcOut[n] = pcName[n];
  pcOut[n] = '\0';
}

// Published without an expiry, since these values are written when they change and not refreshed
// in between.
void T_NAV_ROUTE_vPublishU32(FOURCHARID id, U32 u32Value, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingU32(id, u32Value, 2, eType, nullptr, DB_NEVER_EXPIRES);
}

// "INIP" = n and "IDWP" = entry n.
void T_NAV_ROUTE_vPublishLeg(U32 u32Inip) {
  H_DATABASE_bUpdateValueU32(FCID("INIP"), u32Inip, 2);
  if (u32Inip < NAV_MAX_ROUTE_POINTS)
    T_NAV_ROUTE_vPublishU32(FCID("IDWP"), T_NAV_pCurrentRoute()->anWaypoint[u32Inip], D_WAYPOINT);
}

// Resets the variables of this module alone; INIP, the other database entries and the menu items
// keep their state.
void T_NAV_ROUTE_vReset(void) {
  memset(s_ptRoutePoint, 0, sizeof s_ptRoutePoint);
  s_nRoutePointUsed = 0;
  s_nRoutePointTarget = -1;
  s_bCurrentRouteHasChanged = s_bCurrentRouteIsInReverse = FALSE;
  s_pCurrentRoute = nullptr;
  s_pEndNavigationComplete = nullptr;
  s_s16UnifiedRouteSave = -1;
  s_bUnifiedTempRoute = FALSE;
  s_s16RouteStartWPIndex = -1;
  memset(&s_RouteStartWaypoint, 0, sizeof s_RouteStartWaypoint);
  s_bRecalculate = FALSE;
  s_ptRecalculateOrigin = POINT{0, 0};
  s_bStartedRouteInMiddle = FALSE;
  s_s32MiddleWPIndex = -1;
  s_s16RouteWPCount = -1;
  s_bReverse = s_bShortenedRoute = s_bInitialTravelBackwards = FALSE;
  s_bCurrentActiveRouteMenuCreated = FALSE;
}

void T_NAV_ROUTE_vEndWithSaveRule(BOOLEAN bCallerCondition, T_NAV_COMPLETE_FN pComplete) {
  s_vEndWithSaveRule(bCallerCondition, pComplete);
}
void T_NAV_ROUTE_vRemoveReverseItem(void) {
  T_NAV_ROUTE_vRemoveFromChartViews(Reverse);
  s_bCurrentActiveRouteMenuCreated = FALSE;
}
void T_NAV_ROUTE_vRegisterReverseItem(void) {
  for (const VIEW_AND_SPLIT& row : s_aNavViews)
    U_MENU_bRegisterHotActionMenu(Reverse, nullptr, MENU_CURRENT_ACTIVE_ROUTE, T_NAV_vReverseRoute, FALSE,
                                  M_BASIC, row.eView, row.eSplit);
}
void T_NAV_ROUTE_vForEachNavView(void (*pfn)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit)) {
  for (const VIEW_AND_SPLIT& row : s_aNavViews) pfn(row.eView, row.eSplit);
}
void T_NAV_ROUTE_vRemoveEntry(U32 n) { s_vRemoveEntry(n); }
BOOLEAN T_NAV_ROUTE_bWaypointPoint(U32 u32Index, POINT* pPoint) { return s_bWaypointPoint(u32Index, pPoint); }
void T_NAV_ROUTE_vPublishLegTrack(U32 u32From, U32 u32To) { s_vPublishLegTrack(u32From, u32To); }

// ---- Starting and appending

BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, POINT* ptOrigin) {
  if (ptOrigin == nullptr) return FALSE;
  // Copied at the start, so a later change of the caller's point has no effect on the steps below.
  const POINT origin = *ptOrigin;
  BOOLEAN bAutoRange = FALSE;
  const BOOLEAN bSars = H_DATABASE_bFetchBoolean(FCID("SARS"), &bAutoRange, nullptr, nullptr);
  // IAZR becomes FALSE only if SARS can be read and is TRUE; with SARS missing it becomes TRUE.
  H_DATABASE_bUpdateValueBoolean(FCID("IAZR"), bSars && bAutoRange ? FALSE : TRUE, 2);
  U32 u32DateTime = 0;
  BOOLEAN bTimeValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32DateTime, &bTimeValid, nullptr) || !bTimeValid) u32DateTime = 0;
  const U16 u16Depth = T_NAV_ROUTE_u16BoatDepth();

  L_MUTEX_LockWait(RES_NAV_DATA);
  U16 u16Origin = T_NAV_nFindWaypointAtPosition(origin, TRUE);
  // A waypoint already found at the origin is used again; otherwise a temporary START waypoint is
  // added. If that fails too, u16Origin stays NAV_NO_INDEX and the destination test below stops
  // the start.
  if (u16Origin == NAV_NO_INDEX) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_TEMPORARY;
    wp.u16Depth = u16Depth;
    wp.pt = origin;
    if (U_WSTRING_bIsUnicodeLanguage())
      U_WSTRING_vw_strncpy(wp.sName, s_pcText(Start_Name), 11, TRUE);
    else
      T_NAV_ROUTE_vCopyName(wp.sName, 12, s_pcText(Start_Name), 11);
    u16Origin = T_NAV_nAddWaypoint(&wp, TRUE);
  }
  // Only the first start fills this record. A start that follows without an end in between keeps
  // the original beginning.
  if (s_s16RouteStartWPIndex == -1) {
    memset(&s_RouteStartWaypoint, 0, sizeof s_RouteStartWaypoint);
    s_RouteStartWaypoint.u8Status = NAV_KIND_TEMPORARY;
    s_RouteStartWaypoint.u8Icon = BEGIN_ICON;
    s_RouteStartWaypoint.u16Depth = u16Depth;
    s_RouteStartWaypoint.pt = origin;
    // Copies the five letters alone; the terminator comes from the memset above.
    memcpy(s_RouteStartWaypoint.sName, "BEGIN", 5);
    // A failed add is turned into the -1 that means none, so the next start may fill the record
    // again.
    s_s16RouteStartWPIndex = u16Origin == NAV_NO_INDEX ? -1 : static_cast<S16>(u16Origin);
  }
  // Without an origin no local waypoint is made for the destination, as the route will not start.
  const U16 u16Dest = u16Origin == NAV_NO_INDEX ? NAV_NO_INDEX : T_NAV_TWR_u16MakeLocal(static_cast<U16>(nIndex));
  POINT ptDest = {0, 0};
  // A missing origin, a failed local waypoint and a destination that does not exist all leave
  // here, before an entry of the current route has been changed.
  if (u16Dest == NAV_NO_INDEX || !s_bWaypointPoint(u16Dest, &ptDest)) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    return FALSE;
  }
  WAYPOINT dest = {};
  T_NAV_vCopyWaypoint(u16Dest, &dest);
  T_NAV_vSetNavUINote(Navigation_Started, dest.sName, TRUE);

  ROUTE* r = T_NAV_pCurrentRoute();
  r->u32DateTime = u32DateTime;
  r->anWaypoint[0] = u16Origin;
  r->anWaypoint[1] = u16Dest;
  s_vSetCount(2);
  s_nRoutePointTarget = 1;
  // The drawing points begin anew with exactly the two ends, so that target 1 is the destination
  // both here and in the route.
  s_nRoutePointUsed = 0;
  // Holds the requested origin in case the entry yields no position; otherwise the entry's own
  // point is drawn and kept in s_ptOWT.
  POINT ptOrigin2 = origin;
  s_bWaypointPoint(u16Origin, &ptOrigin2);
  T_NAV_ROUTE_vAddDrawingPoint(ptOrigin2);
  T_NAV_ROUTE_vAddDrawingPoint(ptDest);
  L_MUTEX_Unlock(RES_NAV_DATA);

  // Entry 1 is the destination, and the nonzero value tells the other functions here that a
  // navigation runs.
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  if (s_bSimulationState()) H_DATABASE_bUpdateValueBoolean(FCID("CSMX"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("IARA"), TRUE, 2);
  T_NAV_ROUTE_vPublishU32(FCID("IOWP"), u16Origin, D_WAYPOINT);
  s_ptOWT = ptOrigin2;
  s_u32TimeOWT = s_u32NavStartTime = u32DateTime;
  T_NAV_TICK_vRestartDistance();
  T_NAV_ROUTE_vPublishU32(FCID("IDWP"), u16Dest, D_WAYPOINT);
  s_vPublishTrack(origin, ptDest);
  T_NAV_ROUTE_vRemoveTrackItemsWhenNotRecording();
  // T_NAV_vEndNavigationNow removes this item under the same IPNE condition; the two tests have to
  // stay alike or an item would be left behind.
  if (!s_bFetchedBool("IPNE")) s_vRegisterHot(Cancel_Navigation, nullptr, MENU_CANCEL_NAV, T_NAV_vCancelNavigation,
                                              USED_BY_ALL, SPLIT_FULL_WINDOW);
  return TRUE;
}

// Takes the boat as the origin, so without a valid position nothing is changed and the user gets a
// note.
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex) {
  POINT boat;
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    return FALSE;
  }
  return T_NAV_bStartRouteWithWayptOrigin(nIndex, &boat);
}

BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex) {
  U32 u32State = 0;
  if (s_bRunState(&u32State) && u32State == STATE_PLAYBACK) return FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  POINT ptNew;
  // Indexes above 0xFFFF are refused before the casts to U16 below, which would turn 0x10005 into
  // slot 5.
  if (nIndex > 0xFFFF || !s_bWaypointPoint(nIndex, &ptNew)) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  ROUTE* r = T_NAV_pCurrentRoute();
  // On an empty route the append becomes a start from the boat. T_NAV_bStartRouteWithWayptOrigin
  // takes RES_NAV_DATA again while it is held here.
  if (r->nCount == 0) {
    POINT boat;
    BOOLEAN bResult = FALSE;
    if (!T_NAV_ROUTE_bBoatPosition(&boat))
      T_NAV_vSetNavUIError(Gps_Fix_Required);
    else
      bResult = T_NAV_bStartRouteWithWayptOrigin(nIndex, &boat);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return bResult;
  }
  // The item belongs to routes that grow beyond a plain go-to, in line with the limit of three
  // entries in the save rule.
  if (r->nCount == 2)
    for (const VIEW_AND_SPLIT& row : s_aNavViews)
      s_vRegisterHot(Save_Current_Route, nullptr, MENU_SAVE_CROUTE, T_NAV_vSaveCurrentRoute, row.eView, row.eSplit);
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(nIndex, &wp);
  // Only the last entry is compared, so a route may come back to an earlier waypoint: after O A B,
  // adding B gives the note while adding A is accepted. The repeat returns TRUE because the
  // waypoint is already where it was wanted.
  if (r->nCount <= NAV_MAX_ROUTE_POINTS && r->anWaypoint[r->nCount - 1] == nIndex) {
    T_NAV_vSetNavUINote(Already_In_Route, wp.sName, TRUE);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return TRUE;
  }
  if (r->nCount >= NAV_MAX_ROUTE_POINTS) {
    T_NAV_vSetNavUIError(Route_Full);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  // The local index can differ from nIndex, so the entry and the drawing point below are both
  // taken from u16Local.
  const U16 u16Local = T_NAV_TWR_u16MakeLocal(static_cast<U16>(nIndex));
  if (u16Local == NAV_NO_INDEX) {
    T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  r->anWaypoint[r->nCount] = u16Local;
  s_vSetCount(r->nCount + 1);
  POINT ptLocal = ptNew;
  s_bWaypointPoint(u16Local, &ptLocal);
  T_NAV_ROUTE_vAddDrawingPoint(ptLocal);
  T_NAV_vSetNavUINote(Waypoint_Added, wp.sName, TRUE);
  // T_NAV_vSaveChangedRouteAndEndNav asks about saving only when this flag is set.
  s_bCurrentRouteHasChanged = TRUE;
  L_MUTEX_Unlock(RES_NAV_DATA);
  return TRUE;
}

// ---- Arrival, skip and the leg recalculation

void T_NAV_vOnArrival(T_NAV_COMPLETE_FN pComplete) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  U32 n = 0;
  const BOOLEAN bInip = H_DATABASE_bFetchU32(FCID("INIP"), &n, nullptr, nullptr);
  const U32 u32Count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  // True while another leg follows. With three entries n = 1 passes, as 1 < 2, and goes on to
  // entry 2, but n = 2 is the last point. The test for u32Count > 0 keeps the subtraction from
  // wrapping.
  if (bInip && n > 0 && u32Count > 0 && n < u32Count - 1) {
    ++n;
    // Stepped by one and not set to n, because boat positions put in by a recalculation can place
    // the drawing target ahead of INIP.
    ++s_nRoutePointTarget;
    H_DATABASE_bUpdateValueU32(FCID("INIP"), n, 2);
    T_NAV_ROUTE_vPublishU32(FCID("IOWP"), r->anWaypoint[n - 1], D_WAYPOINT);
    POINT boat;
    // The new leg is measured from where the boat is, if that is known, although IOWP names the
    // waypoint just reached.
    if (T_NAV_ROUTE_bBoatPosition(&boat)) s_ptOWT = boat;
    U32 u32Now = 0;
    if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) s_u32TimeOWT = u32Now;
    T_NAV_ROUTE_vPublishU32(FCID("IDWP"), r->anWaypoint[n], D_WAYPOINT);
    s_vPublishLegTrack(n - 1, n);
    // On an advance the completion is called right here; at the last point it goes through the
    // save rule, and in the IPNO branch it is not called.
    if (pComplete != nullptr) pComplete();
    H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, 2);
  } else if (s_bFetchedBool("IPNO")) {
    if (u32Count >= 2) s_vPublishLegTrack(u32Count - 2, u32Count - 1);
  } else {
    s_vEndWithSaveRule(TRUE, pComplete);
    // Counted afresh because the save rule may already have ended the navigation and emptied the
    // route. If it only put up the question, the entries are still there and the last leg's track
    // is published.
    const U32 u32Left = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
    if (u32Left >= 2) s_vPublishLegTrack(u32Left - 2, u32Left - 1);
  }
  s_bRecalculate = FALSE;
  s_bStartedRouteInMiddle = FALSE;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Renews the bearing from the boat to entry INIP and notes the boat as the new origin. Without a
// navigation or a valid position nothing changes. The drawing points are left to the caller, as in
// T_NAV_vSkipCurrentRouteWaypoint.
void T_NAV_vRecalculate(void) {
  U32 n = 0;
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &n, nullptr, nullptr) || n == 0 || n >= NAV_MAX_ROUTE_POINTS) return;
  POINT boat, dest;
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_ptRecalculateOrigin = boat;
  s_bRecalculate = TRUE;
  if (n < T_NAV_pCurrentRoute()->nCount && s_bWaypointPoint(T_NAV_pCurrentRoute()->anWaypoint[n], &dest))
    s_vPublishTrack(boat, dest);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vSkipCurrentRouteWaypoint(void) {
  U32 n = 0;
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &n, nullptr, nullptr) || n == 0) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  const U32 u32Count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  // INIP names the last entry, so no leg is left and the skip becomes an end under the save rule.
  if (u32Count == n + 1) {
    s_vEndWithSaveRule(TRUE, nullptr);
    s_bRecalculate = FALSE;
  } else if (n + 1 < u32Count) {
    // Remembered before the entry goes, as the deletion and the cursor test need it. INIP does not
    // change: with four entries and n = 1, removing entry 1 lets the former entry 2 move into its
    // place.
    const U16 u16Skipped = r->anWaypoint[n];
    U32 u32Cursor = NAV_NO_INDEX;
    H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr);
    // The cursor lets go of the waypoint only if it was really deleted; one that stays in the
    // store can stay under the cursor.
    if (T_NAV_bDeleteTemporaryWaypoint(u16Skipped) && u32Cursor == u16Skipped) T_NAV_vUpdateCursorWaypoint(NAV_NO_INDEX);
    s_vRemoveEntry(n);
    T_NAV_ROUTE_vPublishU32(FCID("IDWP"), r->anWaypoint[n], D_WAYPOINT);
    // Has to follow the removal, because it reads entry n for the new bearing, and has to precede
    // the next call, which draws the origin it sets.
    T_NAV_vRecalculate();
    T_NAV_ROUTE_vReplaceTargetByRecalculateOrigin();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vSkipNextWaypoint(void) {
  U32 n = 0;
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &n, nullptr, nullptr) || n == 0) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  U_MENU_vClearMenus();
  // With IPNE set the skip is handed to the motor and the route kept here is not edited.
  if (s_bFetchedBool("IPNE"))
    NAV_SEAM(U_VECTRO_vSkipNextRoutePt)();
  else
    T_NAV_vSkipCurrentRouteWaypoint();
  s_vClick(SEMA_KEYCLICK_GOOD);
}

// ---- Ending

void T_NAV_vEndNavigationNow(void) {
  // An open save question goes first: its answers lead back into this function and would come when
  // the route is already gone.
  NAV_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(s_pcText(Save_Current_Route));
  const BOOLEAN bMotorNav = s_bFetchedBool("IPNE");
  U32 u32OldInip = 0;
  // Read before INIP is zeroed, since it decides below whether there is a navigation to clean up.
  H_DATABASE_bFetchU32(FCID("INIP"), &u32OldInip, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
  if (s_bSimulationState()) {
    float fLat = 0, fLon = 0;
    H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, nullptr, nullptr);
    H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, nullptr, nullptr);
    T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(fLat, fLon);
  }
  S32 s32OldRoute = -1;
  H_DATABASE_bFetchS32(FCID("CCRT"), &s32OldRoute, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), -1, 2);
  if (s32OldRoute >= 0) {
    for (U32 slot = 0; slot < 5; ++slot) {
      if (s_aRoutesUnderCursor[slot] != s32OldRoute) continue;
      U32 u32View = 0, u32Split = SPLIT_FULL_WINDOW;
      H_DATABASE_bFetchU32(FCID("CVEW"), &u32View, nullptr, nullptr);
      // For these two views the split stays SPLIT_FULL_WINDOW; only other views take it from CVAS.
      if (u32View != CHART_VIEW_PRIORITY && u32View != CHART_ICE_VIEW_PRIORITY)
        H_DATABASE_bFetchU32(FCID("CVAS"), &u32Split, nullptr, nullptr);
      T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, static_cast<S32>(slot));
      U32 u32Cursor = NAV_NO_INDEX;
      // The slot's menu was just taken down with the route selected; it is put back for the same
      // route only while a waypoint is under the cursor.
      if (H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr) && u32Cursor != NAV_NO_INDEX)
        T_NAV_vRegister_Routes_Under_Cursor_Menu(u32View, u32Split, slot, static_cast<U32>(s32OldRoute));
      break;
    }
  }
  const BOOLEAN bWasNavigating = u32OldInip != 0 ? TRUE : FALSE;
  if (bWasNavigating && !bMotorNav) U_MENU_bUnregisterHotMenuItem(Cancel_Navigation, USED_BY_ALL, SPLIT_FULL_WINDOW);
  if (bWasNavigating || bMotorNav) {
    for (const VIEW_AND_SPLIT& row : s_aNavViews) {
      if (s_u16MOBWaypoint == 0xFFFF) U_MENU_bUnregisterHotMenuItem(Save_Current_Route, row.eView, row.eSplit);
      if (T_NAV_bTrackEnabled()) {
        U_MENU_bRegisterHotActionMenu(Clear_Current_Track, nullptr, MENU_CLEAR_CTRACK, T_NAV_vClearCurrentTrack, TRUE,
                                      M_BASIC, row.eView, row.eSplit);
        U_MENU_bRegisterHotActionMenu(Save_Current_Track, nullptr, MENU_SAVE_CTRACK, T_NAV_vSaveCurrentTrack, TRUE,
                                      M_BASIC, row.eView, row.eSplit);
      }
    }
    // Fetched before the loop so that each deleted waypoint can be compared with all three, and no
    // entry goes on naming a freed slot.
    U32 u32Cursor = NAV_NO_INDEX, u32Target = NAV_NO_INDEX, u32Grid = NAV_NO_INDEX;
    H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("ITWP"), &u32Target, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("IGWP"), &u32Grid, nullptr, nullptr);
    L_MUTEX_LockWait(RES_NAV_DATA);
    ROUTE* r = T_NAV_pCurrentRoute();
    const U32 u32Count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
    for (U32 i = 0; i < u32Count; ++i) {
      const U16 u16Entry = r->anWaypoint[i];
      // Where no deletion is reported the waypoint lives on, and the cursor, target and grid may
      // keep pointing at it.
      if (u16Entry == NAV_NO_INDEX || !T_NAV_bDeleteTemporaryWaypoint(u16Entry)) continue;
      if (u16Entry == u32Cursor) T_NAV_vUpdateCursorWaypoint(NAV_NO_INDEX);
      if (u16Entry == u32Target) {
        H_DATABASE_bUpdateValueU32(FCID("ITWP"), NAV_NO_INDEX, 2);
        T_NAV_ROUTE_vRemoveFromChartViews(g_NAV_Remove_Target);
      }
      if (u16Entry == u32Grid) {
        H_DATABASE_bUpdateValueU32(FCID("IGWP"), NAV_NO_INDEX, 2);
        T_NAV_ROUTE_vRemoveFromChartViews(g_NAV_Remove_Grid);
      }
    }
    s_vSetCount(0);
    memset(r->sName, 0, sizeof r->sName);
    r->u32DateTime = 0;
    s_nRoutePointTarget = 1;
    s_nRoutePointUsed = 0;
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  // Called after the entries have been cleared and before the whole record is wiped below, outside
  // the lock taken above.
  if (s_pEndNavigationComplete != nullptr) {
    s_pEndNavigationComplete();
    s_bShortenedRoute = s_bInitialTravelBackwards = FALSE;
    s_s32MiddleWPIndex = -1;
    if (s_s16RouteStartWPIndex >= 0) {
      T_NAV_bDeleteTemporaryWaypoint(static_cast<U32>(s_s16RouteStartWPIndex));
      s_s16RouteStartWPIndex = -1;
    }
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  memset(r, 0, sizeof *r);
  // The memset cleared this flag together with the rest, so it has to be set again afterwards.
  r->bRtNotShared = 1;
  L_MUTEX_Unlock(RES_NAV_DATA);
  s_pCurrentRoute = nullptr;
  s_bCurrentRouteIsInReverse = FALSE;
  T_NAV_ROUTE_vRemoveFromChartViews(Reverse);
  s_bCurrentActiveRouteMenuCreated = FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("CCNC"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // T_NAV_vSaveCurrentRoute sets the index to -1 when it replaces the route, so a temporary route
  // is thrown away here only if it was not saved.
  if (s_s16UnifiedRouteSave != -1) {
    if (s_bUnifiedTempRoute) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      ROUTE* pSaved = T_NAV_pGetRoute(static_cast<U32>(s_s16UnifiedRouteSave));
      if (pSaved != nullptr) {
        const U32 u32Count = pSaved->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : pSaved->nCount;
        // The points go before the route, because the list of their indexes is lost with it.
        for (U32 i = 0; i < u32Count; ++i) T_NAV_bDeleteTemporaryWaypoint(pSaved->anWaypoint[i]);
        T_NAV_bDeleteRoute(static_cast<U32>(s_s16UnifiedRouteSave), TRUE);
      }
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
    s_s16UnifiedRouteSave = -1;
  }
}

// The answer to the save question that gives the route up. With IPNE set, the motor gets the
// command with 0.
void T_NAV_vEndNavigationOnly(void) {
  if (s_bFetchedBool("IPNE")) NAV_SEAM(U_VECTRO_vSendCommandOneParam)(QZ_CMD_CLR_ROUTE_CONFIRM, 0);
  T_NAV_vEndNavigationNow();
  s_vClick(SEMA_KEYCLICK_GOOD);
}

// The answer that keeps the route; the motor gets QZ_ROUTE_SAVED with the same command. The save
// has to come before the end, which wipes the route it reads.
void T_NAV_vSaveRouteAndEndNavigation(void) {
  if (s_bFetchedBool("IPNE")) NAV_SEAM(U_VECTRO_vSendCommandOneParam)(QZ_CMD_CLR_ROUTE_CONFIRM, QZ_ROUTE_SAVED);
  T_NAV_vSaveCurrentRoute();
  T_NAV_vEndNavigationNow();
  s_vClick(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vCancelNavigation(void) {
  U32 u32Menu = NO_MENU;
  H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, nullptr, nullptr);
  if (u32Menu != EVIVERE_MENU) NAV_SEAM(T_MENU_vRemoveMenus)();
  s_vEndWithSaveRule(TRUE, nullptr);
  s_bRecalculate = s_bShortenedRoute = s_bInitialTravelBackwards = FALSE;
  s_s32MiddleWPIndex = -1;
  // Done here because T_NAV_vEndNavigationNow deletes this waypoint only when it has a completion
  // to call, and a cancel passes none.
  if (s_s16RouteStartWPIndex >= 0) {
    T_NAV_bDeleteTemporaryWaypoint(static_cast<U32>(s_s16RouteStartWPIndex));
    s_s16RouteStartWPIndex = -1;
  }
  s_vClick(SEMA_KEYCLICK_GOOD);
}

// With bStopNavConfirm FALSE the navigation ends at once, whatever the length of the route.
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, T_NAV_COMPLETE_FN pComplete) {
  s_vEndWithSaveRule(bStopNavConfirm, pComplete);
}

void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, T_NAV_COMPLETE_FN pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute) {
  // Set before the save rule runs, since that may end the navigation at once and
  // T_NAV_vEndNavigationNow reads both values. An index outside the route store counts as none.
  s_s16UnifiedRouteSave = u16SaveIndex < NAV_MAX_ROUTES ? static_cast<S16>(u16SaveIndex) : -1;
  s_bUnifiedTempRoute = bTempRoute;
  s_vEndWithSaveRule(bConfirm && s_bCurrentRouteHasChanged ? TRUE : FALSE, pComplete);
}

// ---- Saving

void T_NAV_vSaveCurrentRoute(void) {
  ROUTE* r = T_NAV_pCurrentRoute();
  if (r->nCount == 0) {
    s_vClick(SEMA_KEYCLICK_GOOD);
    return;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Its points made permanent, the route, its link into the default group and the route it
  // replaces reach the flash as one step, before the note says it was saved.
  T_NAV_NVRAM_vBeginChange();
  const U32 u32Count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  ROUTE saved = {};
  // The origin in entry 0 is not saved: O A B becomes A B with a count of 2. An empty route has
  // returned above, so the subtraction cannot wrap.
  saved.nCount = u32Count - 1;
  for (U32 i = 1; i < u32Count; ++i) {
    const U16 u16Entry = r->anWaypoint[i];
    // Made permanent before the end of the navigation, which would otherwise delete a temporary
    // point and leave the saved route with an entry that no longer exists.
    if (T_NAV_TWR_bIsLocalWaypoint(u16Entry)) T_NAV_vMakeWaypointPermanent(u16Entry);
    const U16 u16Local = T_NAV_TWR_u16MakeLocal(u16Entry);
    // Both early returns have to close the flash change and release the mutex themselves. Points
    // made permanent up to here stay so.
    if (u16Local == NAV_NO_INDEX) {
      T_NAV_NVRAM_vEndChange();
      L_MUTEX_Unlock(RES_NAV_DATA);
      T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    saved.anWaypoint[i - 1] = u16Local;
  }
  // A new route gets the default name, while one that replaces a saved route takes the name and
  // the time of the current route.
  if (s_s16UnifiedRouteSave == -1) {
    const char* pcName = T_NAV_GROUP_pGetDefaultRouteName();
    if (pcName == nullptr) {
      T_NAV_NVRAM_vEndChange();
      L_MUTEX_Unlock(RES_NAV_DATA);
      T_NAV_vSetNavUIError(Out_Of_Route_Memory);
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    // Widened in a buffer of its own: a 16-bit name takes twice the bytes, and the record keeps
    // its 20.
    char acWide[2 * sizeof r->sName + 2] = {};
    T_NAV_ROUTE_vCopyName(acWide, sizeof r->sName, pcName, sizeof r->sName - 1);
    U_WSTRING_vReplaceNarrowWithWide(acWide);
    memcpy(r->sName, acWide, sizeof r->sName);
    memcpy(saved.sName, acWide, sizeof saved.sName);
  } else {
    memcpy(saved.sName, r->sName, sizeof saved.sName);
    saved.u32DateTime = r->u32DateTime;
  }
  const U16 u16Route = T_NAV_nAddRoute(&saved);
  s_bUpdateHideStatus = TRUE;
  if (u16Route == NAV_NO_INDEX) {
    T_NAV_vSetNavUIError(Out_Of_Route_Memory);
    s_vClick(SEMA_KEYCLICK_BAD);
  } else {
    // The base value marks the link as a route; a waypoint is linked by its plain slot, as
    // T_NAV_vCreateMOBWaypoint does.
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), static_cast<U16>(NAV_LINK_ROUTE_BASE | u16Route));
  }
  if (s_s16UnifiedRouteSave != -1) {
    T_NAV_bDeleteRoute(static_cast<U32>(s_s16UnifiedRouteSave), FALSE);
    s_s16UnifiedRouteSave = -1;
  }
  T_NAV_NVRAM_vEndChange();
  if (u16Route != NAV_NO_INDEX) {
    // One byte longer than the field, as a name that fills sName has no terminator and the note
    // needs one.
    char acName[sizeof saved.sName + 1];
    T_NAV_ROUTE_vCopyName(acName, sizeof acName, saved.sName, sizeof saved.sName);
    T_NAV_vSetNavUINote(Route_Saved, acName, FALSE);
    s_vClick(SEMA_KEYCLICK_GOOD);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// ---- Queries and the store's and the motor's updates

BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROUTE* pSaved = T_NAV_pGetRoute(u32RteId);
  BOOLEAN bActive = FALSE;
  if (pSaved != nullptr && T_NAV_pCurrentRoute()->nCount != 0) {
    const U32 u32Count = pSaved->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : pSaved->nCount;
    // One shared waypoint is enough and stops the search, so a saved route that only touches the
    // current one at a single point is reported as active too.
    for (U32 i = 0; i < u32Count && !bActive; ++i)
      if (T_NAV_bWaypointUsedInRoute(pSaved->anWaypoint[i], T_NAV_pCurrentRoute())) bActive = TRUE;
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return bActive;
}

// Hands out the pointer to the current record itself and takes no lock, so changes made through it
// are changes to the running route.
ROUTE* T_NAV_vGetCurrentRoute(void) { return T_NAV_pCurrentRoute(); }
ROUTE* T_NAV_pGetCurrentRoute(void) { return T_NAV_pCurrentRoute(); }
void T_NAV_vSetRouteHasChanged(void) { s_bCurrentRouteHasChanged = TRUE; }

void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  const U32 u32Count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  // Begins at 1, so the origin is never removed even if it is the waypoint in question.
  for (U32 i = 1; i < u32Count; ++i) {
    if (r->anWaypoint[i] != uCheckWptIndex) continue;
    // Only the first match goes. This shortens the entry list alone; INIP and the drawing points
    // are not adjusted here.
    s_vRemoveEntry(i);
    break;
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
