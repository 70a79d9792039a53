// Marks.
#include "nav/task/t_nav_mark.h"

#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "unit/startup/t_startup.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_route.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_scan.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

namespace {

// A press of the Mark key, or a request from another caller, becomes a saved waypoint here. The
// key either opens a floating menu or goes straight on, and the "STOS" item then chooses between
// an icon picker and an immediate mark. Once a position is known, the marking paths meet in
// s_vMarkAt, which reports a waypoint already there or adds a new one and links it to the default
// group. s_bMarkMenu carries the state of the floating menu between the key press and the later
// menu action.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Mark = U_WSTRING_ENGLISH_TEXTS("Mark");
TABLE Waypoint = U_WSTRING_ENGLISH_TEXTS("Waypoint");
TABLE Vessel_Position = U_WSTRING_ENGLISH_TEXTS("Vessel Position");
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE Out_Of_Waypoint_Memory = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be saved. Out of waypoint memory.");
TABLE Waypoint_Created = U_WSTRING_ENGLISH_TEXTS("Waypoint {XXX} Created");
TABLE Keepfix_Created = U_WSTRING_ENGLISH_TEXTS("Keepfix {XXX} Created");
TABLE Already_Exists = U_WSTRING_ENGLISH_TEXTS("Waypoint {XXX} already exists at this location");

constexpr U8 KEEPFIX_ICON = 71;

// TRUE while the floating menu opened by the Mark key is up. s_vCloseMarkMenu does nothing without
// it, so a stray call leaves other menus alone.
BOOLEAN s_bMarkMenu = FALSE;

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

// The array reference admits only a four-letter id with its terminator; another length does not
// compile. An item that cannot be fetched reads as FALSE.
BOOLEAN s_bFetchedBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

// The default icon "SWDI" (its low byte); 0 when absent or invalid.
U8 s_u8DefaultIcon(void) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &u, &bValid, nullptr) || !bValid) return 0;
  return static_cast<U8>(u & 0xFF);
}

// Closes the open menus at once rather than through the menu task's clear command: that command
// also shuts the data manager, and so would take with it the icon picker the caller opens next.
void s_vCloseMarkMenu(void) {
  if (!s_bMarkMenu) return;
  NAV_SEAM(T_MENU_vRemoveMenus)();
  U_MENU_bUnregisterFloatingMenu(Mark);
  s_bMarkMenu = FALSE;
}

// Step 3 of the Mark key: the icon picker when "STOS" asks for it, else a mark at once.
void s_vMarkOrPickIcon(void) {
  s_bMarkMenu = FALSE;
  if (s_bFetchedBool("STOS"))
    T_NAV_GROUP_vSelectWaypointIconForMark();
  else
    T_NAV_vHandleMark();
}

// The name into a record: at most 11 bytes, byte 11 zero; in a 16-bit language byte 10 too.
void s_vCopyName(char (&acName)[12], const char* pcName, bool bWide) {
  // Clearing the whole field first supplies the terminator for either loop, and makes a null name
  // an empty one.
  std::memset(acName, 0, sizeof acName);
  if (pcName == nullptr) return;
  if (bWide) {
    // i takes 0, 2, 4, 6 and 8, so at most five two-byte characters fill bytes 0 to 9, and bytes
    // 10 and 11 remain as a two-byte terminator.
    for (U32 i = 0; i + 1 < 10; i += 2) {
      // Only a pair of zeros ends the name, since one zero byte can be half of a character, as in
      // 0x41 0x00.
      if (pcName[i] == 0 && pcName[i + 1] == 0) break;
      acName[i] = pcName[i];
      acName[i + 1] = pcName[i + 1];
    }
  } else {
    for (U32 i = 0; i < 11 && pcName[i] != '\0'; ++i) acName[i] = pcName[i];
  }
}

// Steps 5 to 11 of a mark at a known position and depth.
void s_vMarkAt(const char* pcName, bool bWideName, U8 u8Icon, POINT pt, U16 u16Depth, bool bCursorMark,
               bool bKeepfixNote) {
  // Marking the same place twice makes no second waypoint. The note names the existing one, and
  // the click is the good one.
  const U16 u16Existing = T_NAV_nFindWaypointAtPosition(pt, FALSE);
  if (u16Existing != NAV_NO_INDEX) {
    char acName[24] = {};
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vCopyWaypointName(u16Existing, acName, sizeof acName);
    T_NAV_vSetNavUINote(Already_Exists, acName, TRUE);
    L_MUTEX_Unlock(RES_NAV_DATA);
    s_vClick(SEMA_KEYCLICK_GOOD);
    return;
  }
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.u8Icon = u8Icon;
  wp.u16Depth = u16Depth;
  wp.pt = pt;
  s_vCopyName(wp.sName, pcName, bWideName);
  // The group is read once and serves both the sharing flag and the link, so the flag in the
  // record matches the group the waypoint joins.
  const U16 u16Group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  wp.bWpNotShared = T_NAV_bIsNotSharedLink(u16Group) ? 1 : 0;
  // The waypoint and the link that puts it in its group reach the flash as one step, before the
  // note says it was made.
  T_NAV_NVRAM_vBeginChange();
  const U16 u16Index = T_NAV_nAddWaypoint(&wp, FALSE);
  if (u16Index == NAV_NO_INDEX) {
    // The change opened above must be closed on this path too, before the early return.
    T_NAV_NVRAM_vEndChange();
    T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_GROUP_vSetWaypointVisible(u16Index);
  T_NAV_GROUP_DATA_bAddLink(u16Group, u16Index);
  T_NAV_NVRAM_vEndChange();
  T_NAV_GROUP_vSetCurrentHighlight(u16Index);
  char acName[24] = {};
  // The name is read back from the store because pcName may be null, as it is for marks made by
  // the key. The lock keeps other holders of RES_NAV_DATA out during the copy.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vCopyWaypointName(u16Index, acName, sizeof acName);
  T_NAV_vSetNavUINote(bKeepfixNote && u8Icon == KEEPFIX_ICON ? Keepfix_Created : Waypoint_Created, acName, TRUE);
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Only a mark made at the cursor ties the cursor to the new waypoint; a mark at the boat leaves
  // it as it was.
  if (bCursorMark) T_NAV_vUpdateCursorWaypoint(u16Index);
  s_vClick(SEMA_VIEW_UPDATE);
  s_vClick(SEMA_KEYCLICK_GOOD);
}

}  // namespace

U16 T_NAV_MARK_u16CursorDepth(float fMetres) {
  // This test comes first so that NaN and both infinities give 0; positive infinity therefore does
  // not reach the upper limit below.
  if (!std::isfinite(fMetres) || fMetres <= 0.0f) return 0;
  if (fMetres >= 655.35f) return 65535;
  // Rounding rather than truncating makes 1.999 m 200, not 199. The limit above keeps the result
  // within 16 bits.
  return static_cast<U16>(std::lround(static_cast<double>(fMetres) * 100.0));
}

void T_NAV_MARK_vReset(void) { s_bMarkMenu = FALSE; }

void T_NAV_vHandleMarkKey(void) {
  s_bMarkMenu = FALSE;
  if (NAV_SEAM(U_NAV_VECTRO_bIsVectroConnectedBefore)()) {
    U_MENU_bRegisterFloatingMenu(Mark, T_NAV_vHandleMarkPreCheck, nullptr, FALSE, nullptr);
    const BOOLEAN bCursor = s_bFetchedBool("ICAC");
    U_MENU_bRegisterFloatingActionMenu(Mark, Waypoint, nullptr, MENU_MARK_WAYPOINT, T_NAV_vHandleMarkPreCheck, FALSE,
                                       M_BASIC);
    if (bCursor) {
      U_MENU_bRegisterFloatingActionMenu(Mark, Vessel_Position, nullptr, MENU_MARK_VESSEL_POSITION,
                                         T_NAV_vHandleMarkAtPosition, FALSE, M_BASIC);
      // The menu is worth opening only if it offers more than "Waypoint". Without an active cursor
      // or an entry from the motor the flag stays FALSE, and the menu just registered is removed
      // again below.
      s_bMarkMenu = TRUE;
    }
    if (NAV_SEAM(T_VECTRO_bRegisterVectroMarkMenu)()) s_bMarkMenu = TRUE;
    if (s_bMarkMenu) {
      U_MENU_ActivateFloatingMenu(Mark);
      return;
    }
  }
  // The motor's own entries are removed by the motor's side with its menu.
  U_MENU_bUnregisterFloatingMenuItem(Mark, Waypoint);
  U_MENU_bUnregisterFloatingMenu(Mark);
  s_vMarkOrPickIcon();
}

void T_NAV_vHandleMarkPreCheck(void) {
  s_vCloseMarkMenu();
  s_vMarkOrPickIcon();
}

void T_NAV_vRemoveMarkMenu(void) { s_vCloseMarkMenu(); }

void T_NAV_vHandleMarkAtPosition(void) {
  s_vCloseMarkMenu();
  if (s_bFetchedBool("STOS")) {
    T_NAV_GROUP_vSelectWaypointIconForVesselMark();
    return;
  }
  POINT boat = {};
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  // The missing-fix return lies above this pair of calls, so the temporary setting is switched off
  // again on every path that switched it on.
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  // The boat's position is passed in explicitly because T_NAV_vHandleNamedMarkWithIcon would
  // choose the cursor while one is active.
  T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, s_u8DefaultIcon(), &boat, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

void T_NAV_vHandleMark(void) {
  if (NAV_SEAM(T_INFO_bIsMssView)()) {
    // The starting value 1 stands when "CCST" cannot be fetched.
    U32 u32State = 1;
    H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
    bool bAllowed;
    if (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE) {
      bAllowed = s_bFetchedBool("SNIM");
    } else {
      float f = 0;
      BOOLEAN bValid = FALSE;
      // Only the presence and validity of "IHDC" decide; the number itself is not used.
      bAllowed = H_DATABASE_bFetchFloat(FCID("IHDC"), &f, &bValid, nullptr) && bValid;
    }
    if (!bAllowed) {
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
  }
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  T_NAV_vHandleNamedMarkWithIcon(nullptr, s_u8DefaultIcon(), nullptr, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

void T_NAV_vHandleNamedMark(const char* sWaypointName) {
  // Icon 0 is passed here, not the default from "SWDI" that T_NAV_vHandleMark uses.
  T_NAV_vHandleNamedMarkWithIcon(sWaypointName, 0, nullptr, nullptr);
}

void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid) {
  // Cleared before any check, so each refusal below leaves it FALSE; ptMark is not written in
  // those cases.
  if (bMarkValid != nullptr) *bMarkValid = FALSE;
  POINT pt = {};
  U16 u16Depth = 0;
  const bool bCursorMark = s_bFetchedBool("ICAC");
  if (bCursorMark) {
    const S32 eView = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentView)());
    const S32 eSplit = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentSplit)());
    const bool bPosition = H_DATABASE_bFetchS32(FCID("ICLN"), &pt.x, nullptr, nullptr) &&
                           H_DATABASE_bFetchS32(FCID("ICLT"), &pt.y, nullptr, nullptr);
    // In these views a position is enough, and the depth stays 0. The sonar-history branch also
    // requires "ICLV" and a depth.
    if (T_NAV_bIsMyChartCursorView(eView, eSplit) || NAV_SEAM(T_RADAR_bIsMyRadarView)(eView, eSplit) || NAV_SEAM(T_INFO_bIsMssView)()) {
      if (!bPosition) {
        s_vClick(SEMA_KEYCLICK_BAD);
        return;
      }
    } else if (NAV_SEAM(T_N_HISTORY_bIsMyCursorView)(eView, eSplit)) {
      float fDepth = 0;
      if (!s_bFetchedBool("ICLV") || !bPosition || !H_DATABASE_bFetchFloat(FCID("ICDP"), &fDepth, nullptr, nullptr)) {
        s_vClick(SEMA_KEYCLICK_BAD);
        return;
      }
      u16Depth = T_NAV_MARK_u16CursorDepth(fDepth);
    } else {
      // An active cursor in a view that does not own it refuses the mark; it does not fall back to
      // the boat.
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
  } else {
    if (!T_NAV_ROUTE_bBoatPosition(&pt)) {
      T_NAV_vSetNavUIError(Gps_Fix_Required);
      s_vClick(SEMA_KEYCLICK_BAD);
      return;
    }
    u16Depth = T_NAV_ROUTE_u16BoatDepth();
  }
  // Both results are set before the waypoint is stored. TRUE means that a place was found, not
  // that a waypoint was made: it stays TRUE when waypoint memory is full.
  if (ptMark != nullptr) *ptMark = pt;
  if (bMarkValid != nullptr) *bMarkValid = TRUE;
  s_vMarkAt(sWaypointName, U_WSTRING_bIsUnicodeLanguage() ? true : false, u8Icon, pt, u16Depth, bCursorMark, true);
}

void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid) {
  if (bMarkValid != nullptr) *bMarkValid = FALSE;
  if (ptMark == nullptr) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  const bool bCursor = s_bFetchedBool("ICAC");
  const U16 u16Depth = bCursor ? 0 : T_NAV_ROUTE_u16BoatDepth();
  if (bMarkValid != nullptr) *bMarkValid = TRUE;
  // With the last two flags off, the cursor is not tied to the new waypoint, and icon 71 gets the
  // ordinary created note.
  s_vMarkAt(sWaypointName, false, u8Icon, *ptMark, u16Depth, false, false);
}

BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark, BOOLEAN bVesselPosition) {
  if (ptMark == nullptr) return FALSE;
  BOOLEAN bCursor = FALSE;
  // The choice of place repeats the tests in T_NAV_vHandleNamedMarkWithIcon. Change the two
  // together, or the place reported before the icon is picked may differ from the one that
  // function would mark.
  if (!bVesselPosition && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor) {
    const S32 eView = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentView)());
    const S32 eSplit = static_cast<S32>(NAV_SEAM(U_VIEW_eCurrentSplit)());
    POINT pt = {};
    const bool bPosition = H_DATABASE_bFetchS32(FCID("ICLN"), &pt.x, nullptr, nullptr) &&
                           H_DATABASE_bFetchS32(FCID("ICLT"), &pt.y, nullptr, nullptr);
    bool bFound = false;
    if (T_NAV_bIsMyChartCursorView(eView, eSplit) || NAV_SEAM(T_RADAR_bIsMyRadarView)(eView, eSplit) || NAV_SEAM(T_INFO_bIsMssView)()) {
      bFound = bPosition;
    } else if (NAV_SEAM(T_N_HISTORY_bIsMyCursorView)(eView, eSplit) && s_bFetchedBool("ICLV")) {
      float fDepth = 0;
      // The depth is fetched only as a condition, since the caller receives just the position.
      bFound = bPosition && H_DATABASE_bFetchFloat(FCID("ICDP"), &fDepth, nullptr, nullptr);
    }
    // ptMark keeps its old contents on failure, because the cursor position is gathered in a local
    // first.
    if (!bFound) {
      s_vClick(SEMA_KEYCLICK_BAD);
      return FALSE;
    }
    *ptMark = pt;
    return TRUE;
  }
  POINT boat = {};
  if (!T_NAV_ROUTE_bBoatPosition(&boat)) {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    s_vClick(SEMA_KEYCLICK_BAD);
    return FALSE;
  }
  *ptMark = boat;
  return TRUE;
}

DB_TEXT_TABLE T_NAV_MARK_pMenuTitle(void) { return Mark; }
