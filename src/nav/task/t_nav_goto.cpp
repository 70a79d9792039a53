// Go-to navigation: the Go To key, its floating and info menus, the contour pick at the cursor
// and the go-to actions.
#include "nav/task/t_nav_goto.h"
#include "nav/nav_seams.h"

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "unit/startup/t_startup.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "nav/task/t_nav_travel.h"
#include "nav/store/t_nav_twr.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_cursor.h"
#include "ui/menu/t_menu_services.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Turns a press of the Go To key into a menu that suits what lies under the cursor, and carries
// out the chosen entry. The key handler refuses during MOB navigation or without a boat position,
// then opens a menu for a waypoint used by routes, a rovelo, or a followable contour, with a plain
// floating menu as the fallback. Targets go to the motor while "IPNE" is set, otherwise to route
// navigation. Routes found at the cursor reach the slot actions through the items "IRT0" to
// "IRT4". Where both locks are needed, RES_QSV_YvIMAGE is taken before RES_NAV_DATA, and new code
// must keep that order.
S32 s_aRoutesUnderCursor[5] = {-1, -1, -1, -1, -1};

// s32FtcType tells what the last pick found: 0 nothing, 1 a lake-chart contour (s_pContourAddr is
// then set), 2 a live or bottom-layer contour. It is written under RES_NAV_DATA.
NAV_FTC_DATA s_tFTCData{};
// Handle of the picked lake-chart contour, owned here: s_vReleaseLakeContour must give it back
// through QSVVectroClear before another pick replaces it.
void* s_pContourAddr = nullptr;
NAV_FTC_CONTOUR_SELECT tFtcSMXContourSelect1 = {};
NAV_FTC_CONTOUR_SELECT tFtcSMXContourSelect2 = {};
// One of the NAV_CONTOUR_ values, set by a successful pick and read when the floating menu chooses
// between the hardness, vegetation and contour labels.
S32 s_CurrentContourLineType = 0;
BOOLEAN s_bInGoToContourMenu = FALSE;
BOOLEAN s_bChartRefreshReqd = FALSE;
// With s_u32SMXTransparency, decides whether the live depth layer takes part in a pick: shown but
// with transparency 0 it is left out.
BOOLEAN s_bShowSMXData = FALSE;
U32 s_u32SMXTransparency = 0;
BOOLEAN s_bBottomLayer = FALSE;
// 1 makes the bottom layer count as hardness and 2 as vegetation; each has its own transparency
// below, and 0 there keeps the layer out of the pick.
U32 s_u32BTType = 1;
U32 s_u32BTBHTransparency = 0;
U32 s_u32BTVegTransparency = 0;
BOOLEAN s_bSMXDepthShading = FALSE;
float s_fSMXContourIntervalValue = 0.0f;
S32 s_s32BTDisplayMinRange = 0;

namespace nav_goto_text {
const char* const GoTo_Menu[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("GoTo Menu");
const char* const Go_To[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Go To");
const char* const GoTo_Position[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("GoTo Position");
const char* const Forward_From_Point[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Forward from Point");
const char* const Reverse_From_Point[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Reverse from Point");
const char* const Travel_Forward[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Travel Forward");
const char* const Travel_Reverse[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Travel Reverse");
const char* const Nav_Data[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Nav Data");
const char* const Cancel_Navigation[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Cancel Navigation");
const char* const Skip_Next_Waypoint[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Skip Next Waypoint");
const char* const Reset_XTE[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Reset XTE");
namespace {
// Ten separate tables with the same text: menu entries are listed by table, so sharing one would
// leave nothing to tell the five slots, or their two variants, apart.
const char* const Route0[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const Route1[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const Route2[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const Route3[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const Route4[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const RouteNav0[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const RouteNav1[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const RouteNav2[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const RouteNav3[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
const char* const RouteNav4[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");
}  // namespace
const DB_TEXT_TABLE Route_Slot[5] = {Route0, Route1, Route2, Route3, Route4};
// The variant for the route now being travelled; it is registered with a shorter choice list than
// the table of the same slot in Route_Slot.
const DB_TEXT_TABLE Route_Slot_Nav[5] = {RouteNav0, RouteNav1, RouteNav2, RouteNav3, RouteNav4};
}  // namespace nav_goto_text

using namespace nav_goto_text;

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE MOB_In_Progress = U_WSTRING_ENGLISH_TEXTS("MOB navigation is in progress");
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE Vectro_Nav_Off = U_WSTRING_ENGLISH_TEXTS("Vectro Navigation is off. Rovelos cannot be followed.");
TABLE Out_Of_Waypoint_Memory = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be saved. Out of waypoint memory.");
TABLE Too_Far = U_WSTRING_ENGLISH_TEXTS("Selected location is too far for Vectro navigation");
TABLE No_Saved_Waypoints = U_WSTRING_ENGLISH_TEXTS("No Saved Waypoints Available");
TABLE Select_Point = U_WSTRING_ENGLISH_TEXTS("Select Point to Go To");
TABLE Navigate_Rovelo = U_WSTRING_ENGLISH_TEXTS("Navigate Rovelo");
TABLE Navigate_To_Start = U_WSTRING_ENGLISH_TEXTS("Navigate to Start");
TABLE Navigate_To_End = U_WSTRING_ENGLISH_TEXTS("Navigate to End");
TABLE Follow_Hardness = U_WSTRING_ENGLISH_TEXTS("Follow Hardness");
TABLE Follow_Vegetation = U_WSTRING_ENGLISH_TEXTS("Follow Vegetation");
TABLE Follow_Contour = U_WSTRING_ENGLISH_TEXTS("Follow the Contour");

constexpr U8 KEEPFIX_ICON = 71;
// Compared with the item "IPMD" to learn whether a contour is being followed right now.
constexpr U32 NAV_MODE_FOLLOW_CONTOUR = 9;

// The Go To menu is open: set by the navigation task as it opens the menu, cleared by the menu
// task as it closes it and by the navigation task's MOB start. A lone flag: nothing else must agree
// with it.
std::atomic<bool> s_bGoToMenu{false};
// Set at each Go To key press that gets past the MOB and position checks, and read later by the
// contour pick and by the go-to action, which may run only once a menu entry is chosen.
BOOLEAN s_bSonarCursorView = FALSE;
// The entry list of the open info menu (the menu task reads it after the call).
DB_TEXT_TABLE s_apInfoEntries[24];

// The order is fixed by two users: it must match the columns of s_apfnSlot, and the two "from
// Point" choices must stay first because the travelled route's menu passes a count of 2.
const DB_TEXT_TABLE s_apChoices[4] = {Forward_From_Point, Reverse_From_Point, Travel_Forward, Travel_Reverse};
const BOOLEAN s_abConfirm[4] = {FALSE, FALSE, FALSE, FALSE};
// Row is the route slot, column the choice in s_apChoices. Slot 2 with choice 3, for example, runs
// T_NAV_vTravelReverseRoute2.
const MENU_FUNCTION s_apfnSlot[5][4] = {
    {T_NAV_vForwardFromPoint0, T_NAV_vReverseFromPoint0, T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0},
    {T_NAV_vForwardFromPoint1, T_NAV_vReverseFromPoint1, T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1},
    {T_NAV_vForwardFromPoint2, T_NAV_vReverseFromPoint2, T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2},
    {T_NAV_vForwardFromPoint3, T_NAV_vReverseFromPoint3, T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3},
    {T_NAV_vForwardFromPoint4, T_NAV_vReverseFromPoint4, T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4},
};

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

// A failed read and a stored FALSE look the same to the caller. The parameter type admits only
// arrays of five characters, so an id of the wrong length does not compile.
BOOLEAN s_bFetchedBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}
// The default is returned explicitly on failure, so the result does not depend on what the failed
// read left in u.
U32 s_u32Fetched(const char (&id)[5], U32 u32Default) {
  U32 u = u32Default;
  if (!H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr)) return u32Default;
  return u;
}
// The item must be readable, flagged valid and non-zero; a stale "INIP" therefore counts as not
// navigating.
BOOLEAN s_bNavigating(void) {
  U32 u32Inip = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, &bValid, nullptr) && bValid && u32Inip != 0 ? TRUE : FALSE;
}
U32 s_u32RouteEntries(void) { return T_NAV_pCurrentRoute()->nCount; }
// "Skip Next Waypoint" is offered for more than two entries while the motor holds no position.
BOOLEAN s_bSkipOffered(void) { return s_u32RouteEntries() > 2 && !T_VECTRO_bIsKeepfixActive() ? TRUE : FALSE; }

void s_vMobNote(void) { T_NAV_vSetNavUINoteWithTimeout(MOB_In_Progress, nullptr, 2, FALSE); }

// The common rule of a waypoint go-to: to the motor while its navigation is enabled (with
// position hold for the position-hold icon), else appended to the current route.
BOOLEAN s_bGoToWaypoint(U32 u32Index) {
  if (s_bFetchedBool("IPNE")) {
    NAV_SEAM(U_VECTRO_vGotoWaypoint)(u32Index, T_NAV_u8GetWaypointIcon(u32Index) == KEEPFIX_ICON ? TRUE : FALSE);
    return TRUE;
  }
  return T_NAV_bWaypointToCurrentRoute(u32Index);
}

// Locking wrapper for callers that do not hold RES_NAV_DATA. The pick calls it with
// RES_QSV_YvIMAGE held, which sets the lock order.
void s_vClearSelectionsLocked(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_FTC_vClearSelections();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Both callers hold RES_QSV_YvIMAGE. Clearing the pointer after the release keeps a second call
// from releasing the same contour again.
void s_vReleaseLakeContour(void) {
  if (s_pContourAddr != nullptr) {
    QSVVectroClear(s_pContourAddr);
    s_pContourAddr = nullptr;
  }
}

// The cursor shifted by the chart offset, in degrees.
BOOLEAN s_bLookupPoint(POSITION* pPos) {
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr))
    return FALSE;
  S32 dx = 0, dy = 0;
  BOOLEAN bX = FALSE, bY = FALSE;
  // The offset counts only when both halves are readable and valid; otherwise both become 0, so
  // the point is never shifted along one axis alone.
  if (!H_DATABASE_bFetchS32(FCID("SCON"), &dx, &bX, nullptr) || !H_DATABASE_bFetchS32(FCID("SCOT"), &dy, &bY, nullptr) ||
      !bX || !bY)
    dx = dy = 0;
  // The sums are formed in 64 bits because adding an offset to a large coordinate could overflow
  // S32, which is undefined for signed values.
  const POINT pt = {static_cast<S32>(static_cast<S64>(x) + dx), static_cast<S32>(static_cast<S64>(y) + dy)};
  return ENG_bIsError(nv_MeterToDegr(&pt, pPos)) ? FALSE : TRUE;
}

// The contour pick at the cursor: TRUE when the floating menu gets the contour entry.
BOOLEAN s_bPickContour(void) {
  BOOLEAN bContour = FALSE;
  // Held for the whole pick, since the chart path, the contour handle and the pick results have to
  // stay consistent until the outcome is known.
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  BOOLEAN bBase = FALSE, bOverlay = FALSE, bRight = FALSE;
  // The card paths of the lake-chart contour layers (8 characters each, not terminated when full).
  char aacPaths[2][8] = {};
  const S32 s32Paths = T_CHART_nGetFTCPaths(aacPaths);
  // The overlay and right-hand flags count only when their layer number, "CLMO" or "CLRO", is
  // readable and not negative. With no card path all three stay FALSE, leaving the live and bottom
  // layers as the only sources.
  if (s32Paths > 0) {
    bBase = s_bFetchedBool("SCCL");
    S32 s32Layer = -1;
    if (H_DATABASE_bFetchS32(FCID("CLMO"), &s32Layer, nullptr, nullptr) && s32Layer >= 0) bOverlay = s_bFetchedBool("SCOL");
    s32Layer = -1;
    if (H_DATABASE_bFetchS32(FCID("CLRO"), &s32Layer, nullptr, nullptr) && s32Layer >= 0) bRight = s_bFetchedBool("SCRL");
  }
  const BOOLEAN bFtcNavOn = s_u32Fetched("IPMD", 0) == NAV_MODE_FOLLOW_CONTOUR ? TRUE : FALSE;
  const bool bDisplays = bBase || bOverlay || bRight || s_bShowSMXData || s_bBottomLayer;
  // Needs a contour layer on display, motor navigation enabled and a cursor outside the sonar
  // history. While a contour is being followed, a new pick runs only if neither a lake handle nor
  // kind 2 is held, so the contour in use is not released under the motor.
  if (!s_bSonarCursorView && bDisplays && s_bFetchedBool("IPNE") &&
      (!bFtcNavOn || (s_pContourAddr == nullptr && s_tFTCData.s32FtcType != 2))) {
    // The old result is dropped first; the tests further down take a leftover kind 2 or handle for
    // a fresh find.
    T_NAV_FTC_vSetKind(0);
    s_vReleaseLakeContour();
    s_vClick(SEMA_KEYCLICK_GOOD);
    POSITION pos = {};
    const BOOLEAN bPoint = s_bLookupPoint(&pos);
    const bool bHardness = s_bBottomLayer && s_u32BTType == 1 && s_u32BTBHTransparency != 0;
    const bool bVegetation = s_bBottomLayer && s_u32BTType == 2 && s_u32BTVegTransparency != 0;
    // Mode 1 is live depth alone, 2 the bottom layer alone, 3 and 4 both together with and without
    // depth shading. Live data shown at transparency 50 plus visible hardness, shading off, gives
    // 4; with the live layer hidden it gives 2; with neither visible the mode stays 0 and no live
    // pick is made.
    S32 s32Mode = 0;
    if (s_bShowSMXData && s_u32SMXTransparency != 0)
      s32Mode = bHardness || bVegetation ? (s_bSMXDepthShading ? 3 : 4) : 1;
    else if (bHardness || bVegetation)
      s32Mode = 2;
    if (bPoint && s32Mode != 0) {
      s_vClearSelectionsLocked();
      const S32 s32Found = NAV_SEAM(U_LIVEMAPPER_s32GetFTCContour)(pos.lat, pos.lon, s_fSMXContourIntervalValue, s32Mode,
                                                                    s_s32BTDisplayMinRange);
      // Result 1 is a live depth contour, 2 a bottom-layer one. Both set kind 2, so only
      // s_CurrentContourLineType keeps them apart for the menu label.
      if (s32Found == 1) {
        s_CurrentContourLineType = NAV_CONTOUR_LIVE_DEPTH;
        T_NAV_FTC_vSetKind(2);
      } else if (s32Found == 2) {
        s_CurrentContourLineType = bHardness ? NAV_CONTOUR_HARDNESS : NAV_CONTOUR_VEGETATION;
        T_NAV_FTC_vSetKind(2);
      }
    }
    // Lake charts are tried only when the live pick found nothing, and the loop ends at the first
    // card path that yields a contour.
    if (s_tFTCData.s32FtcType != 2 && bPoint) {
      for (S32 i = 0; i < s32Paths && i < 2 && s_pContourAddr == nullptr; ++i) {
        char acPath[sizeof s_tFTCData.sSoundmeshVectroPath] = {};
        // Copies exactly the 8 path characters into a zeroed buffer, because a full source entry
        // has no terminator of its own.
        memcpy(acPath, aacPaths[i], sizeof aacPaths[i]);
        T_CHART_vSetVectroPath(acPath);
        // s_bLookupPoint fills pos anew for each path, and the pick is abandoned if the cursor can
        // no longer be read.
        if (!s_bLookupPoint(&pos)) break;
        s_vClearSelectionsLocked();
        s_pContourAddr = NAV_SEAM(U_CHART_GENERIC_vQSVPilotInit)(pos.lat, pos.lon, 60, 8.0, s_achPickText,
                                                                  &s_nPickDepthActual, s_anAzimuthFromStart,
                                                                  s_anDeeperFlag, s_anUserPicked);
        if (s_pContourAddr != nullptr) {
          T_NAV_FTC_vSetKind(1);
          s_CurrentContourLineType = NAV_CONTOUR_LAKE_DEPTH;
          // The path is kept only with a found contour, so it belongs to the handle in
          // s_pContourAddr.
          memcpy(s_tFTCData.sSoundmeshVectroPath, acPath, sizeof s_tFTCData.sSoundmeshVectroPath);
        }
      }
    }
    // While a contour is already being followed the menu gets no follow entry, even if this pick
    // found one.
    bContour = (s_pContourAddr != nullptr || s_tFTCData.s32FtcType == 2) && !bFtcNavOn ? TRUE : FALSE;
  }
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  return bContour;
}

// "Cancel Navigation", "Reset XTE" and "Skip Next Waypoint" in an info-menu list, as in the
// floating menu: only while a navigation is in progress.
void s_vAddNavigationEntries(U8* pu8Count) {
  if (!s_bNavigating()) return;
  if (!s_bFetchedBool("IPNE")) s_apInfoEntries[(*pu8Count)++] = Cancel_Navigation;
  if (s_u32RouteEntries() != 0) s_apInfoEntries[(*pu8Count)++] = Reset_XTE;
  if (s_bSkipOffered()) s_apInfoEntries[(*pu8Count)++] = Skip_Next_Waypoint;
}

// Rebuilds the floating menu for the rovelo near the cursor. The rovelo is first recorded through
// T_NAV_vUpdateCursorRovelo; the start and end actions carry no index of their own.
void s_vRoveloMenu(U16 u16Rovelo, BOOLEAN bCursorActive) {
  s_vClick(SEMA_KEYCLICK_GOOD);
  T_NAV_vUpdateCursorRovelo(u16Rovelo);
  char acName[16] = {};
  // The name is copied out under the lock so that the menu calls run without it. An empty slot
  // gives a null pointer and leaves the name blank.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROVELO* pRovelo = T_NAV_TWR_pRoveloSlot(u16Rovelo);
  if (pRovelo != nullptr)
    T_NAV_ROUTE_vCopyName(acName, sizeof acName, pRovelo->tHeader.sName, sizeof pRovelo->tHeader.sName);
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The previous registration is removed first, so entries that depended on an earlier state, such
  // as "Cancel Navigation", do not linger.
  U_MENU_bUnregisterFloatingMenu(Navigate_Rovelo);
  U_MENU_bRegisterFloatingMenu(Navigate_Rovelo, T_NAV_vHandleGoTo_GoToCursorPosition, nullptr, TRUE, acName);
  if (bCursorActive)
    U_MENU_bRegisterFloatingActionMenu(Navigate_Rovelo, GoTo_Position, nullptr, MENU_GOTO_POS,
                                       T_NAV_vHandleGoTo_GoToCursorPosition, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Rovelo, Navigate_To_Start, &roveloStart_icon, &roveloStart_icon,
                                            FALSE, FALSE, MENU_TRAVEL_FORWARD, T_NAV_vGoToCursorRovelo_NavToStart,
                                            FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(Navigate_Rovelo, Navigate_To_End, &roveloEnd_icon, &roveloEnd_icon, FALSE,
                                            FALSE, MENU_TRAVEL_REVERSE, T_NAV_vGoToCursorRovelo_NavToEnd, FALSE, M_BASIC);
  if (s_bNavigating()) {
    if (!s_bFetchedBool("IPNE"))
      U_MENU_bRegisterFloatingActionMenu(Navigate_Rovelo, Cancel_Navigation, nullptr, MENU_GOTO_CANCEL_NAV,
                                         T_NAV_vCancelNavigation, TRUE, M_BASIC);
    if (s_u32RouteEntries() != 0)
      U_MENU_bRegisterFloatingActionMenu(Navigate_Rovelo, Reset_XTE, nullptr, MENU_GOTO_RESET_XTE, T_NAV_vResetXTE,
                                         FALSE, M_BASIC);
    if (s_bSkipOffered())
      U_MENU_bRegisterFloatingActionMenu(Navigate_Rovelo, Skip_Next_Waypoint, nullptr, MENU_GOTO_SKIP_NEXT_WPT,
                                         T_NAV_vSkipNextWaypoint, TRUE, M_BASIC);
  }
  T_VECTRO_vRegisterVectroGoToMenu(Navigate_Rovelo, bCursorActive);
  U_MENU_bRegisterFloatingActionMenu(Navigate_Rovelo, Nav_Data, nullptr, MENU_GOTO_NAV, T_NAV_vHandleGoTo_NavData, FALSE,
                                     M_BASIC);
  U_MENU_ActivateFloatingMenu(Navigate_Rovelo);
  s_vClick(SEMA_VIEW_UPDATE);
}

// Position hold at a waypoint. The distance test comes before the menus are cleared, so a target
// that is too far leaves them open under the note. For the cursor's waypoint hold is forced on and
// a key click given; for the last waypoint the icon decides and there is no click.
void s_vKeepfix(U32 u32Index, BOOLEAN bCursor) {
  if (!U_NAV_VECTRO_bIsWaypointCloseForVectroNav(u32Index)) {
    T_NAV_vSetNavUINoteWithTimeout(Too_Far, nullptr, 3, FALSE);
    if (bCursor) s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  U_MENU_vClearMenus();
  if (s_bFetchedBool("IPNE"))
    NAV_SEAM(U_VECTRO_vGotoWaypoint)(u32Index, bCursor ? TRUE
                                                         : (T_NAV_u8GetWaypointIcon(u32Index) == KEEPFIX_ICON ? TRUE : FALSE));
  else
    T_NAV_bWaypointToCurrentRoute(u32Index);
  if (bCursor) s_vClick(SEMA_KEYCLICK_GOOD);
}

// Hot-item form of the go-to: it follows the same "IPNE" choice as s_bGoToWaypoint and also asks
// for a view update.
void s_vHotGoTo(U32 u32Index) {
  if (s_bFetchedBool("IPNE")) {
    NAV_SEAM(U_VECTRO_vGotoWaypoint)(u32Index, T_NAV_u8GetWaypointIcon(u32Index) == KEEPFIX_ICON ? TRUE : FALSE);
    s_vClick(SEMA_KEYCLICK_GOOD);
  } else {
    T_NAV_bWaypointToCurrentRoute(u32Index);
  }
  s_vClick(SEMA_VIEW_UPDATE);
  s_vClick(SEMA_KEYCLICK_GOOD);
}

}  // namespace

// Takes RES_NAV_DATA itself; s_bPickContour calls it with RES_QSV_YvIMAGE already held.
void T_NAV_FTC_vSetKind(S32 s32Kind) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_tFTCData.s32FtcType = s32Kind;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_FTC_vSetCurrentType(S32 s32Type) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_CurrentFTCType = s32Type;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Takes no lock; s_vClearSelectionsLocked is the form that does. Kind and chart path in s_tFTCData
// are left alone, so the pick can call this between its attempts.
void T_NAV_FTC_vClearSelections(void) {
  tFtcSMXContourSelect1 = NAV_FTC_CONTOUR_SELECT{};
  tFtcSMXContourSelect2 = NAV_FTC_CONTOUR_SELECT{};
  s_tFTCData.s32SelectedContour = 0;
  s_tFTCData.s32SelectedDirection = 0;
}

// Puts menu, route slots and contour state back to their starting values. The layer display
// settings, from s_bShowSMXData to s_s32BTDisplayMinRange, keep theirs.
void T_NAV_GOTO_vReset(void) {
  s_bGoToMenu.store(false);
  s_bSonarCursorView = FALSE;
  for (S32& r : s_aRoutesUnderCursor) r = -1;
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_tFTCData = NAV_FTC_DATA{};
  L_MUTEX_Unlock(RES_NAV_DATA);
  s_pContourAddr = nullptr;
  T_NAV_FTC_vClearSelections();
  s_CurrentContourLineType = 0;
  s_bInGoToContourMenu = s_bChartRefreshReqd = FALSE;
}

void T_NAV_vClearGoToMenu(void) { s_bGoToMenu.store(false); }
BOOLEAN T_NAV_GOTO_bGoToMenuOpen(void) { return s_bGoToMenu.load() ? TRUE : FALSE; }

// Registers every entry of this file that the info menu may show; T_NAV_vHandleGoTo later lists
// the subset that fits, using the same text tables. The two have to be kept in step when an entry
// is added.
void T_NAV_GOTO_vRegisterInfoMenu(void) {
  U_MENU_bRegisterInfoActionMenu(GoTo_Position, GoTo_Menu, MENU_GO_TO_WAYPOINT, T_NAV_vGoToWaypointInMenu, FALSE,
                                 M_BASIC);
  // The four single-route entries use the slot 0 actions, because a waypoint used by exactly one
  // route has that route in slot 0.
  U_MENU_bRegisterInfoActionMenu(Forward_From_Point, GoTo_Menu, MENU_FORWARD_FROM_POINT, T_NAV_vForwardFromPoint0,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Reverse_From_Point, GoTo_Menu, static_cast<MENU_PRIORITY>(MENU_FORWARD_FROM_POINT + 1),
                                 T_NAV_vReverseFromPoint0, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Travel_Forward, GoTo_Menu, MENU_TRAVEL_FORWARD, T_NAV_vTravelForwardRoute0, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Travel_Reverse, GoTo_Menu, MENU_TRAVEL_REVERSE, T_NAV_vTravelReverseRoute0, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Nav_Data, GoTo_Menu, MENU_GOTO_NAV, T_NAV_vHandleGoTo_NavData, FALSE, M_BASIC);
  for (U32 n = 0; n < 5; ++n) {
    // Each slot's menus are tied to the item that holds its route, the same ids that
    // T_NAV_vHandleGoTo fills before it opens the menu.
    const FOURCHARID id = T_NAV_fcid(n == 0 ? "IRT0" : n == 1 ? "IRT1" : n == 2 ? "IRT2" : n == 3 ? "IRT3" : "IRT4");
    const auto ePriority = static_cast<MENU_PRIORITY>(MENU_GOTO_ROUTE0 + n);
    U_MENU_bRegisterInfoActionListMenu(Route_Slot[n], GoTo_Menu, ePriority, s_apChoices, s_apfnSlot[n], 4, M_BASIC, id,
                                       s_abConfirm);
    // A count of 2 cuts s_apChoices after "Reverse from Point": a route already being travelled
    // offers no travel choices.
    U_MENU_bRegisterInfoActionListMenu(Route_Slot_Nav[n], GoTo_Menu, ePriority, s_apChoices, s_apfnSlot[n], 2, M_BASIC,
                                       id, s_abConfirm);
  }
  U_MENU_bRegisterInfoActionMenu(Cancel_Navigation, GoTo_Menu, MENU_GOTO_CANCEL_NAV, T_NAV_vCancelNavigation, TRUE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Skip_Next_Waypoint, GoTo_Menu, MENU_GOTO_SKIP_NEXT_WPT, T_NAV_vSkipNextWaypoint,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Reset_XTE, GoTo_Menu, MENU_GOTO_RESET_XTE, T_NAV_vResetXTE, FALSE, M_BASIC);
}

// ---- The Go To key

void T_NAV_vHandleGoTo(void) {
  LAYER_ID eView = NAV_SEAM(U_VIEW_eCurrentView)();
  const SPLIT_WINDOW_TYPE eSplit = NAV_SEAM(U_VIEW_eCurrentSplit)();
  // The replacement must precede the cursor-view tests below, which judge the pane by eView.
  if (eSplit == SPLIT_REMOTE_WINDOW) eView = VECTRO_REMOTE_VIEW_PRIORITY;
  const BOOLEAN bMotorNav = s_bFetchedBool("IPNE");
  const BOOLEAN bMotorFound = s_bFetchedBool("IPUF");
  if (s_u16MOBWaypoint != NAV_NO_INDEX) {
    s_vMobNote();
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  POINT boat;
  // Only the success of the read matters here; the position itself is not used further.
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  const BOOLEAN bCursorActive = s_bFetchedBool("ICAC");
  // Stored before any menu can open, since the actions started from the menu still depend on it.
  s_bSonarCursorView = T_N_HISTORY_bIsMyCursorView(eView, eSplit);
  if ((!T_NAV_bIsMyChartCursorView(eView, eSplit) && !s_bSonarCursorView && !T_RADAR_bIsMyRadarView(eView, eSplit)) ||
      !bCursorActive) {
    T_NAV_vHandleGoTo_Common(FALSE, FALSE, bCursorActive);
    return;
  }
  S32 x = 0, y = 0;
  // Makes sure the cursor position is readable before anything is looked up under it; the values
  // are not used here.
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr)) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  if (T_INFO_bIsMssView()) {
    T_NAV_vHandleGoTo_Common(FALSE, FALSE, bCursorActive);
    return;
  }
  U16 u16Rovelo = NAV_NO_INDEX;
  U32 u32CursorWaypoint = NAV_NO_INDEX;
  // Over the sonar history both indexes stay NAV_NO_INDEX, so neither the waypoint nor the rovelo
  // menu can come up, and the contour pick declines that view as well.
  if (!s_bSonarCursorView) {
    if (bMotorFound) u16Rovelo = T_NAV_nNearByCursorRovelo();
    u32CursorWaypoint = s_u32Fetched("ICWP", NAV_NO_INDEX);
  }
  // Stands ahead of the waypoint branch, so a rovelo near the cursor refuses the key while motor
  // navigation is off, even if a waypoint is there too.
  if (u16Rovelo != NAV_NO_INDEX && bMotorFound && !bMotorNav) {
    T_NAV_vSetNavUINoteWithTimeout(Vectro_Nav_Off, nullptr, 3, FALSE);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  if (u32CursorWaypoint != NAV_NO_INDEX) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    const U32 n = T_NAV_vGetRoutesUsingWaypoint(u32CursorWaypoint, s_aRoutesUnderCursor);
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (n == 0) {
      T_NAV_vHandleGoTo_Common(FALSE, FALSE, bCursorActive);
      s_vClick(SEMA_VIEW_UPDATE);
      return;
    }
    // The slot actions read the route of their slot from its item.
    for (U32 slot = 0; slot < 5; ++slot) {
      const char acId[5] = {'I', 'R', 'T', static_cast<char>('0' + slot), '\0'};
      H_DATABASE_bUpdateValueU32(T_NAV_fcid(acId), static_cast<U32>(s_aRoutesUnderCursor[slot]), 2);
    }
    // Stays -1 when "CCRT" cannot be read, which means no route counts as travelled and the travel
    // entries are offered.
    S32 s32Travelled = -1;
    H_DATABASE_bFetchS32(FCID("CCRT"), &s32Travelled, nullptr, nullptr);
    U8 u8Count = 0;
    char acHeading[MENU_ALT_NAME_CHARS] = {};
    if (n == 1) {
      s_apInfoEntries[u8Count++] = GoTo_Position;
      s_apInfoEntries[u8Count++] = Forward_From_Point;
      s_apInfoEntries[u8Count++] = Reverse_From_Point;
      // With route 3 travelled and route 3 in slot 0, both travel entries are left out; with route
      // 5 in the slot they are shown.
      if (s32Travelled < 0 || s32Travelled != s_aRoutesUnderCursor[0]) {
        s_apInfoEntries[u8Count++] = Travel_Forward;
        s_apInfoEntries[u8Count++] = Travel_Reverse;
      }
      s_apInfoEntries[u8Count++] = Nav_Data;
      T_VECTRO_vActivateVectroGoTo_RouteMenu(s_apInfoEntries, &u8Count);
      // Leaves room for the navigation entries appended next: 16 plus at most 3 is 19, within the
      // 24 places of s_apInfoEntries.
      if (u8Count > 16) u8Count = 16;
      s_vAddNavigationEntries(&u8Count);
      L_MUTEX_LockWait(RES_NAV_DATA);
      const ROUTE* pRoute = T_NAV_pGetRoute(static_cast<U32>(s_aRoutesUnderCursor[0]));
      // If the route cannot be found the heading simply stays empty.
      if (pRoute != nullptr) {
        // Two bytes longer than the name and zeroed, so the text ends in a double zero byte even
        // when sName fills its whole array, as a two-byte character string needs.
        char acWide[sizeof pRoute->sName + 2] = {};
        memcpy(acWide, pRoute->sName, sizeof pRoute->sName);
        if (U_WSTRING_bIsUnicodeLanguage())
          U_WSTRING_vUnicode2Ascii(acHeading, acWide, sizeof acHeading - 1, TRUE);
        else
          T_NAV_ROUTE_vCopyName(acHeading, sizeof acHeading, pRoute->sName, sizeof pRoute->sName);
      }
      L_MUTEX_Unlock(RES_NAV_DATA);
      U_MENU_ActivateInfoMenu(GoTo_Menu, s_apInfoEntries, u8Count, TRUE, acHeading);
    } else {
      s_apInfoEntries[u8Count++] = GoTo_Position;
      // One entry per route using the waypoint; the travelled one takes the table with the short
      // choice list. The second bound keeps the index within the five slots.
      for (U32 slot = 0; slot < n && slot < 5; ++slot)
        s_apInfoEntries[u8Count++] =
            s32Travelled >= 0 && s_aRoutesUnderCursor[slot] == s32Travelled ? Route_Slot_Nav[slot] : Route_Slot[slot];
      s_apInfoEntries[u8Count++] = Nav_Data;
      // By now the list holds at most 1 + 5 + 1 = 7 entries, and at most 10 after this call.
      s_vAddNavigationEntries(&u8Count);
      T_VECTRO_vActivateVectroGoTo_RouteMenu(s_apInfoEntries, &u8Count);
      if (u8Count > 24) u8Count = 24;
      U_MENU_ActivateInfoMenu(GoTo_Menu, s_apInfoEntries, u8Count, FALSE, nullptr);
    }
    s_vClick(SEMA_KEYCLICK_GOOD);
    s_vClick(SEMA_VIEW_UPDATE);
    return;
  }
  if (u16Rovelo != NAV_NO_INDEX) {
    s_vRoveloMenu(u16Rovelo, bCursorActive);
    return;
  }
  // Reached only with neither a usable waypoint nor a rovelo at the cursor. The pick gives its own
  // good click when it runs.
  const BOOLEAN bContour = s_bPickContour();
  T_NAV_vHandleGoTo_Common(bContour, FALSE, bCursorActive);
  s_vClick(SEMA_VIEW_UPDATE);
}

// Builds the "Go To" floating menu afresh on each call, so its entries match the present cursor
// and navigation state. Without an active cursor it has no main action and no "GoTo Position"
// entry.
void T_NAV_vHandleGoTo_Common(BOOLEAN bFTC, BOOLEAN bIpActive, BOOLEAN bActiveCursor) {
  (void)bIpActive;
  U_MENU_bUnregisterFloatingMenu(Go_To);
  // T_NAV_vClearContour is left out while a contour is being followed, so this menu cannot discard
  // the contour in use.
  U_MENU_bRegisterFloatingMenu(Go_To, bActiveCursor ? T_NAV_vHandleGoTo_GoToCursorPosition : nullptr,
                               s_u32Fetched("IPMD", 0) == NAV_MODE_FOLLOW_CONTOUR ? nullptr : T_NAV_vClearContour, FALSE,
                               nullptr);
  if (bFTC) {
    s_bInGoToContourMenu = TRUE;
    // Live depth and lake depth contours share the general label; only the two bottom-layer types
    // have their own.
    DB_TEXT_TABLE pText = s_CurrentContourLineType == NAV_CONTOUR_HARDNESS     ? Follow_Hardness
                          : s_CurrentContourLineType == NAV_CONTOUR_VEGETATION ? Follow_Vegetation
                                                                               : Follow_Contour;
    U_MENU_bRegisterFloatingActionMenu(Go_To, pText, nullptr, MENU_GOTO_FOLLOW_CONTOUR, T_NAV_vHandleGoTo_ShowFollowContour,
                                       FALSE, M_BASIC);
  }
  T_VECTRO_vRegisterVectroGoToMenu(Go_To, bActiveCursor);
  U_MENU_bRegisterFloatingActionMenu(Go_To, Nav_Data, nullptr, MENU_GOTO_NAV, T_NAV_vHandleGoTo_NavData, FALSE, M_BASIC);
  if (bActiveCursor)
    U_MENU_bRegisterFloatingActionMenu(Go_To, GoTo_Position, nullptr, MENU_GOTO_POS, T_NAV_vHandleGoTo_GoToCursorPosition,
                                       FALSE, M_BASIC);
  if (s_bNavigating()) {
    if (!s_bFetchedBool("IPNE"))
      U_MENU_bRegisterFloatingActionMenu(Go_To, Cancel_Navigation, nullptr, MENU_GOTO_CANCEL_NAV, T_NAV_vCancelNavigation,
                                         TRUE, M_BASIC);
    if (s_u32RouteEntries() != 0)
      U_MENU_bRegisterFloatingActionMenu(Go_To, Reset_XTE, nullptr, MENU_GOTO_RESET_XTE, T_NAV_vResetXTE, FALSE, M_BASIC);
    if (s_bSkipOffered())
      U_MENU_bRegisterFloatingActionMenu(Go_To, Skip_Next_Waypoint, nullptr, MENU_GOTO_SKIP_NEXT_WPT,
                                         T_NAV_vSkipNextWaypoint, TRUE, M_BASIC);
  }
  U_MENU_ActivateFloatingMenu(Go_To);
  s_bGoToMenu.store(true);
}

// Choosing the position gives up any contour picked for the menu, so selections and lake handle
// are dropped under both locks. These are released again before the menus are cleared and the
// go-to starts.
void T_NAV_vHandleGoTo_GoToCursorPosition(void) {
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  s_bInGoToContourMenu = s_bChartRefreshReqd = FALSE;
  s_vClearSelectionsLocked();
  s_vReleaseLakeContour();
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  U_MENU_vClearMenus();
  // An unreadable "ICWP" becomes NAV_NO_INDEX, which makes the next call create a waypoint at the
  // cursor.
  T_NAV_vHandleGoTo_Waypoint(s_u32Fetched("ICWP", NAV_NO_INDEX), TRUE);
}

// Goes to an existing waypoint, or for NAV_NO_INDEX first saves a temporary one at the cursor. The
// new point takes the cursor items as they are; the chart offset that s_bLookupPoint adds for
// contour lookups is not applied.
void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint, BOOLEAN bSignalKeyClick) {
  U32 u32Index = nCursorWaypoint;
  if (u32Index == NAV_NO_INDEX) {
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr)) {
      if (bSignalKeyClick) s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_TEMPORARY;
    wp.pt = POINT{x, y};
    u32Index = T_NAV_nAddWaypoint(&wp, FALSE);
    if (u32Index == NAV_NO_INDEX) {
      T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
      if (bSignalKeyClick) s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    // Makes the new point the cursor's waypoint, except over the sonar history, where the key
    // handler does not look at "ICWP" either.
    if (!s_bSonarCursorView) T_NAV_vUpdateCursorWaypoint(static_cast<U16>(u32Index));
  }
  const BOOLEAN bDone = s_bGoToWaypoint(u32Index);
  if (bSignalKeyClick) s_vClick(bDone ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

// The waypoint is read before the menus are removed. If there is none, the call ends without a
// click and leaves the menus open.
void T_NAV_vGoToWaypointInMenu(void) {
  U32 u32Cursor = NAV_NO_INDEX;
  if (!H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, nullptr, nullptr) || u32Cursor == NAV_NO_INDEX) return;
  NAV_SEAM(T_MENU_vRemoveMenus)();
  T_NAV_vHandleGoTo_Waypoint(u32Cursor, TRUE);
}

void T_NAV_vGoToWaypoint(U32 nIndex) {
  s_bGoToWaypoint(nIndex);
  s_vClick(SEMA_VIEW_UPDATE);
}

void T_NAV_vGoToCursorWaypoint(void) { s_vHotGoTo(s_u32Fetched("ICWP", NAV_NO_INDEX)); }
void T_NAV_vGoToLastWaypoint(void) { s_vHotGoTo(s_u32Fetched("CLWC", NAV_NO_INDEX)); }
void T_NAV_vKeepfixCursorWaypoint(void) { s_vKeepfix(s_u32Fetched("ICWP", NAV_NO_INDEX), TRUE); }
void T_NAV_vKeepfixLastWaypoint(void) { s_vKeepfix(s_u32Fetched("CLWC", NAV_NO_INDEX), FALSE); }

// Opens the selection list, whose result arrives in T_NAV_vGoToPoint. MOB is tested again because
// it can start while the Go To menu is open. Rovelos count as something to select only if the
// motor has been connected before.
void T_NAV_vHandleGoTo_NavData(void) {
  if (s_u16MOBWaypoint != NAV_NO_INDEX) {
    s_vMobNote();
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  if (T_NAV_bWaypointsExist() || (U_NAV_VECTRO_bIsVectroConnectedBefore() && T_NAV_TWR_bRoveloExist())) {
    T_NAV_EDIT_bSelectTWRPointSetup(T_NAV_vGoToPoint, FALSE, Select_Point, TRUE, TRUE, TRUE);
    s_vClick(SEMA_KEYCLICK_GOOD);
  } else {
    T_NAV_vSetNavUIError(No_Saved_Waypoints);
    s_vClick(SEMA_KEYCLICK_BAD);
  }
}

// Callback of the selection list; a null pointer gives the bad click. With motor navigation on it
// accepts waypoints (type 0), rovelos (1) and routes (2); with it off, a rovelo falls through to
// the bad click.
void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* ptSelectedIndex) {
  if (ptSelectedIndex == nullptr) {
    s_vClick(SEMA_KEYCLICK_BAD);
    s_vClick(SEMA_VIEW_UPDATE);
    return;
  }
  U32 au32Words[2];
  // The selection is read as two packed words. In the first, bits 0-15 are the index, 26-27 the
  // route end and 28-29 the rovelo end; the low 4 bits of the second are the type. For example
  // 0x08000005 with type 2 is route 5 with end value 2, which is followed with FALSE.
  memcpy(au32Words, ptSelectedIndex, sizeof au32Words);
  const U32 u32Index = au32Words[0] & 0xFFFF;
  const U32 u32RouteStartEnd = (au32Words[0] >> 26) & 0x3;
  const U32 u32RoveloStartEnd = (au32Words[0] >> 28) & 0x3;
  const U32 u32Type = au32Words[1] & 0xF;
  SEMA click = SEMA_KEYCLICK_BAD;
  if (s_bFetchedBool("IPNE")) {
    if (u32Type == 0) {
      if (!U_NAV_VECTRO_bIsWaypointCloseForVectroNav(u32Index)) {
        T_NAV_vSetNavUINoteWithTimeout(Too_Far, nullptr, 3, FALSE);
      } else {
        NAV_SEAM(U_VECTRO_vGotoWaypoint)(u32Index, T_NAV_u8GetWaypointIcon(u32Index) == KEEPFIX_ICON ? TRUE : FALSE);
        click = SEMA_KEYCLICK_GOOD;
      }
    } else if (u32Type == 1) {
      // Done before the distance test on the same rovelo, and so also when that test then refuses
      // it.
      T_NAV_vSetRoveloClosest(u32Index);
      if (!U_NAV_VECTRO_bIsRoveloCloseForVectroNav(u32Index)) {
        T_NAV_vSetNavUINoteWithTimeout(Too_Far, nullptr, 3, FALSE);
      } else {
        // Rovelo and route read their end values differently: a rovelo gets TRUE only for 1, a
        // route for anything but 2. An end value of 0 therefore means FALSE here and TRUE for a
        // route.
        U_VECTRO_vFollowRovelo(u32Index, u32RoveloStartEnd == 1 ? TRUE : FALSE);
        click = SEMA_KEYCLICK_GOOD;
      }
    } else if (u32Type == 2) {
      // Routes have no distance test here, unlike the other two types.
      NAV_SEAM(U_VECTRO_vFollowRoute)(u32Index, u32RouteStartEnd != 2 ? TRUE : FALSE);
      click = SEMA_KEYCLICK_GOOD;
    }
  } else if (u32Type == 0) {
    click = T_NAV_bWaypointToCurrentRoute(u32Index) ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD;
  } else if (u32Type == 2) {
    // The travel gives its own key click, good or bad; a second one would contradict it.
    T_NAV_vTravelSavedRoute(u32Index, 0, u32RouteStartEnd != 2 ? TRUE : FALSE);
    // 0 stands for no click, which the test below relies on.
    click = static_cast<SEMA>(0);
  }
  if (click != static_cast<SEMA>(0)) s_vClick(click);
  s_vClick(SEMA_VIEW_UPDATE);
}
