// Man overboard: the waypoint at the boat with its target rings, the navigation back to it, its
// cancellation, and the long Go To press of the main loop.
#include "nav/task/t_nav_mob.h"
#include "nav/nav_seams.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "gfx/view/t_view_list.h"
#include "nav/task/t_nav.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "base/menu_priority.h"
#include "nav/task/t_nav_goto.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Marks the boat's stored position as a man-overboard waypoint and runs a two-entry route back to
// it. A long press ends the running navigation, creates the waypoint and starts the route;
// T_NAV_vInitiateMOB does the same with a waypoint it is given. s_u16MOBWaypoint ties the steps
// together: creating or initiating sets it, the start reads it and therefore has to come later,
// and stopping puts it back to NAV_NO_INDEX, which also lets the next long press through. Both
// entry points hold RES_NAV_DATA across these steps, and the results go out as four-letter
// database entries and menu items.
extern BOOLEAN s_bUpdateHideStatus;

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE MOB_Name = U_WSTRING_ENGLISH_TEXTS("MOB");
TABLE MOB_Started = U_WSTRING_ENGLISH_TEXTS("MOB navigation started");
TABLE Cancel_MOB_Navigation = U_WSTRING_ENGLISH_TEXTS("Cancel MOB Navigation");
TABLE Out_Of_Waypoint_Memory = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be saved. Out of waypoint memory.");

constexpr U8 MOB_ICON = 30;

// Entry 0 stands in for a language number outside the table and for a language without a text, so
// entry 0 has to be filled in each table passed here.
const char* s_pcText(DB_TEXT_TABLE pText) {
  int nLang = nCurrentLanguage();
  if (nLang < 0 || nLang >= static_cast<int>(DB_LANGUAGE_COUNT)) nLang = 0;
  return pText[nLang] != nullptr ? pText[nLang] : pText[0];
}

BOOLEAN s_bSimulationState(void) {
  U32 u32State = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) &&
                 (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE)
             ? TRUE
             : FALSE;
}

// Target rings on the MOB point, a grid cleared, "MOBX"/"MOBY" its position in degrees.
void s_vMarkPoint(U16 u16Slot, BOOLEAN bClickWithoutGrid) {
  T_NAV_ROUTE_vPublishU32(FCID("ITWP"), u16Slot, D_WAYPOINT);
  T_NAV_ROUTE_vRegisterInChartViews(g_NAV_Remove_Target, MENU_REMOVE_TARGET, T_NAV_vRemoveTarget, FALSE);
  U32 u32Grid = NAV_NO_INDEX;
  // The click belongs to the other branch: clearing a grid stays silent even with
  // bClickWithoutGrid TRUE.
  if (H_DATABASE_bFetchU32(FCID("IGWP"), &u32Grid, nullptr, nullptr) && u32Grid != NAV_NO_INDEX) {
    H_DATABASE_bUpdateValueU32(FCID("IGWP"), NAV_NO_INDEX, 2);
    T_NAV_ROUTE_vRemoveFromChartViews(g_NAV_Remove_Grid);
  } else if (bClickWithoutGrid) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  }
}

void s_vPublishPosition(const POINT& pt) {
  POSITION pos = {};
  // A position that cannot be converted leaves the last MOBX and MOBY standing.
  if (ENG_bIsError(nv_MeterToDegr(&pt, &pos))) return;
  // MOBX carries the latitude although the latitude is y in pt, and MOBY carries the longitude.
  H_DATABASE_bUpdateEverythingFloat(FCID("MOBX"), static_cast<float>(pos.lat), 2, D_POSITION_LAT, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("MOBY"), static_cast<float>(pos.lon), 2, D_POSITION_LON, nullptr,
                                    DB_NEVER_EXPIRES);
}

// The index and its menu item go together, so no Remove Target item outlives the target.
void s_vTargetOff(void) {
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), NAV_NO_INDEX, 2);
  T_NAV_ROUTE_vRemoveFromChartViews(g_NAV_Remove_Target);
}

}  // namespace

void T_NAV_MOB_vName(char* pcName, U32 u32Time, BOOLEAN bTimeValid) {
  // The zeros written here terminate the narrow name: the steps below fill at most 11 bytes and
  // add no terminator for the stamp.
  memset(pcName, 0, 12);
  const BOOLEAN bWide = U_WSTRING_bIsUnicodeLanguage();
  if (bWide)
    U_WSTRING_vw_strncpy(pcName, s_pcText(MOB_Name), 12, TRUE);
  else
    T_NAV_ROUTE_vCopyName(pcName, 12, s_pcText(MOB_Name), 11);
  if (!bTimeValid) return;
  S64 s64Local = u32Time;
  S32 s32Zone = 0;
  BOOLEAN bDst = FALSE;
  // The shift needs both entries; with either unreadable the time stays as it is. The zone counts
  // in minutes: 120 with daylight time adds 60 * 120 + 3600 = 10800 seconds.
  if (H_DATABASE_bFetchS32(FCID("SLTZ"), &s32Zone, nullptr, nullptr) &&
      H_DATABASE_bFetchBoolean(FCID("SDST"), &bDst, nullptr, nullptr))
    s64Local += 60 * static_cast<S64>(s32Zone) + (bDst ? 3600 : 0);
  const time_t t = static_cast<time_t>(s64Local);
  struct tm tmLocal = {};
  if (localtime_r(&t, &tmLocal) == nullptr) return;
  char acStamp[24];
  if (bWide) {
    // At 16 bits a character the 12 bytes hold six units, which three letters, two digits and the
    // terminator use up.
    snprintf(acStamp, sizeof acStamp, "%02d", tmLocal.tm_min % 100);
    U_WSTRING_vAscii2UnicodeCat(pcName, acStamp, 12);
  } else {
    // The % 100 holds each part to two digits, so the stamp has eight characters: March 15, 17:42
    // gives 03151742.
    snprintf(acStamp, sizeof acStamp, "%02d%02d%02d%02d", (tmLocal.tm_mon + 1) % 100, tmLocal.tm_mday % 100,
             tmLocal.tm_hour % 100, tmLocal.tm_min % 100);
    const size_t n = strnlen(pcName, 11);
    // Copies only what fits before the last byte. MOB leaves 11 - 3 = 8 bytes, the whole stamp; a
    // word of five letters would leave 6 and lose the minute.
    memcpy(pcName + n, acStamp, 11 - n < strlen(acStamp) ? 11 - n : strlen(acStamp));
  }
}

// Returns nothing, so a caller learns of a full store by finding s_u16MOBWaypoint still at
// NAV_NO_INDEX.
void T_NAV_vCreateMOBWaypoint(void) {
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_MOB;
  wp.u8Icon = MOB_ICON;
  // The last stored boat position, valid or not: a man overboard needs no fix.
  H_DATABASE_bFetchS32(FCID("ILAT"), &wp.pt.y, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILON"), &wp.pt.x, nullptr, nullptr);
  wp.u16Depth = T_NAV_ROUTE_u16BoatDepth();
  U32 u32Time = 0;
  BOOLEAN bTimeValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bTimeValid, nullptr)) bTimeValid = FALSE;
  T_NAV_MOB_vName(wp.sName, u32Time, bTimeValid);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  // The waypoint and its link into the root reach the flash as one step.
  T_NAV_NVRAM_vBeginChange();
  const U16 u16Slot = T_NAV_u16WaypointAdd(&wp, FALSE, FALSE);
  // Switched off before the result is looked at, so that the failure path leaves it off too.
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
  // No room: nothing to mark or navigate to; the long press can try again.
  if (u16Slot == NAV_NO_INDEX) {
    // The early return has to close the change opened above.
    T_NAV_NVRAM_vEndChange();
    return;
  }
  s_u16MOBWaypoint = u16Slot;
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), u16Slot < NAV_WAYPOINT_SLOTS ? u16Slot : NAV_LINK_NONE);
  T_NAV_NVRAM_vEndChange();
  s_vMarkPoint(u16Slot, TRUE);
  s_vPublishPosition(wp.pt);
  s_bUpdateHideStatus = TRUE;
}

void T_NAV_vStartMOBNavigation(void) {
  U32 u32State = 0;
  // Only a state that can be read and is playback blocks the start.
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_PLAYBACK) return;
  const U16 u16Mob = s_u16MOBWaypoint;
  if (u16Mob == NAV_NO_INDEX) return;
  U32 u32DateTime = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32DateTime, &bValid, nullptr) || !bValid) u32DateTime = 0;
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROUTE* r = T_NAV_pCurrentRoute();
  r->u32DateTime = u32DateTime;
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
  // INIP 1 names entry 1 as the destination, so the route needs an entry 0 as well; both are the
  // MOB point.
  r->anWaypoint[0] = r->anWaypoint[1] = u16Mob;
  r->nCount = 2;
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(u16Mob, &wp);
  const BOOLEAN bExists = wp.u8Status >= NAV_KIND_SAVED && wp.u8Status <= NAV_KIND_MOB ? TRUE : FALSE;
  T_NAV_ROUTE_vAddDrawingPoint(wp.pt);
  T_NAV_ROUTE_vAddDrawingPoint(wp.pt);
  L_MUTEX_Unlock(RES_NAV_DATA);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  if (s_bSimulationState()) H_DATABASE_bUpdateValueBoolean(FCID("CSMX"), FALSE, 2);
  T_NAV_ROUTE_vPublishU32(FCID("IOWP"), u16Mob, D_WAYPOINT);
  if (bExists) s_ptOWT = wp.pt;
  s_u32TimeOWT = s_u32NavStartTime = u32DateTime;
  T_NAV_TICK_vRestartDistance();
  T_NAV_ROUTE_vPublishU32(FCID("IDWP"), u16Mob, D_WAYPOINT);
  // The leg's two ends are the same point and have no bearing between them, so a fixed 0 is
  // published.
  H_DATABASE_bUpdateEverythingFloat(FCID("ITRK"), 0.0f, 2, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  T_NAV_ROUTE_vRemoveTrackItemsWhenNotRecording();
  // This item has a text of its own, and T_NAV_vEndNavigationNow removes only Cancel Navigation;
  // T_NAV_vCancelMOB has to take this one down.
  U_MENU_bRegisterHotActionMenu(Cancel_MOB_Navigation, nullptr, MENU_CANCEL_NAV, T_NAV_vCancelMOB, TRUE, M_BASIC,
                                USED_BY_ALL, SPLIT_FULL_WINDOW);
}

void T_NAV_vCancelMOB(void) {
  BOOLEAN bMotorNav = FALSE;
  H_DATABASE_bFetchBoolean(FCID("IPNE"), &bMotorNav, nullptr, nullptr);
  // Kept before INIP is zeroed, because the menu decision below needs it. T_NAV_vEndNavigationNow,
  // reached through T_NAV_vStopMOB, then reads 0 and skips its navigation cleanup unless IPNE is
  // set.
  U32 u32OldInip = 0;
  H_DATABASE_bFetchU32(FCID("INIP"), &u32OldInip, nullptr, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
  if (s_bSimulationState()) {
    float fLat = 0, fLon = 0;
    H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, nullptr, nullptr);
    H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, nullptr, nullptr);
    T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(fLat, fLon);
  }
  if (u32OldInip != 0 || bMotorNav) U_MENU_bUnregisterHotMenuItem(Cancel_MOB_Navigation, USED_BY_ALL, SPLIT_FULL_WINDOW);
  T_NAV_vStopMOB();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vStopMOB(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  // A completion left by an earlier request would otherwise run inside T_NAV_vEndNavigationNow.
  s_pEndNavigationComplete = nullptr;
  T_NAV_vEndNavigationNow();
  T_NAV_ROUTE_vStartAutoZoomTimer();
  s_vTargetOff();
  // Cleared after the end, since T_NAV_vEndNavigationNow tests this index when it handles the Save
  // Current Route item.
  s_u16MOBWaypoint = NAV_NO_INDEX;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vInitiateMOB(U16 u16MOBIndex) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_pEndNavigationComplete = nullptr;
  T_NAV_vEndNavigationNow();
  T_NAV_ROUTE_vStartAutoZoomTimer();
  s_u16MOBWaypoint = u16MOBIndex;
  s_vMarkPoint(u16MOBIndex, TRUE);
  WAYPOINT wp = {};
  if (u16MOBIndex != NAV_NO_INDEX) T_NAV_vCopyWaypoint(u16MOBIndex, &wp);
  const BOOLEAN bExists = wp.u8Status >= NAV_KIND_SAVED && wp.u8Status <= NAV_KIND_MOB ? TRUE : FALSE;
  if (bExists) s_vPublishPosition(wp.pt);
  T_NAV_vStartMOBNavigation();
  // The start stamped the current time; an older waypoint moves both times back to its own. A
  // record from 1000 started at 1600 counts from 1000. With no valid clock the stamp is 0 and
  // stays.
  if (bExists && wp.u32DateTime < s_u32TimeOWT) {
    s_u32TimeOWT = s_u32NavStartTime = wp.u32DateTime;
    T_NAV_TICK_vRestartDistance();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  NAV_SEAM(T_VIEW_vSetBackgroundLayer)(CHART_VIEW_PRIORITY);
  T_NAV_vSetNavUINote(MOB_Started, nullptr, FALSE);
}

BOOLEAN T_NAV_bIsMOBInProgress(void) { return s_u16MOBWaypoint != NAV_NO_INDEX ? TRUE : FALSE; }
U16 T_NAV_u16GetMOBWaypoint(void) { return s_u16MOBWaypoint; }

void T_NAV_MOB_vLongGoTo(void) {
  // While a MOB point is set, a further long press changes nothing, so the first position is kept.
  if (s_u16MOBWaypoint != NAV_NO_INDEX) return;
  BOOLEAN bMotorNav = FALSE;
  H_DATABASE_bFetchBoolean(FCID("IPNE"), &bMotorNav, nullptr, nullptr);
  // The open dialog closes before RES_NAV_DATA: the dialogs take RES_NAV_EDIT before it.
  T_NAV_EDIT_vResetState();
  // The functions called below lock RES_NAV_DATA again, so its owner must be able to take it more
  // than once.
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_pEndNavigationComplete = nullptr;
  T_NAV_vEndNavigationNow();
  T_NAV_ROUTE_vStartAutoZoomTimer();
  if (bMotorNav) NAV_SEAM(U_VECTRO_vStopGoto)();
  T_NAV_vCreateMOBWaypoint();
  const BOOLEAN bMade = s_u16MOBWaypoint != NAV_NO_INDEX ? TRUE : FALSE;
  if (bMade) T_NAV_vStartMOBNavigation();
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The former navigation has ended by now and is not brought back when the store is full.
  if (!bMade) {
    T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  // The menus close: the Go To menu that the same key's short press opened would otherwise stay
  // over the navigation back to the MOB point, offering go-to entries that all refuse now.
  U_MENU_vClearMenus();
  T_NAV_vClearGoToMenu();
  if (T_NAV_GROUP_vWindowExist() == 1)
    T_NAV_GROUP_vRefreshDirectory();
  else
    NAV_SEAM(T_VIEW_vSetBackgroundLayer)(CHART_VIEW_PRIORITY);
  T_NAV_vSetNavUINote(MOB_Started, nullptr, FALSE);
}
