// The cursor hot menus.
#include "nav/task/t_nav_hotmenu.h"
#include "nav/nav_seams.h"

#include <cstdio>

#include "unit/snapshot/t_mmc_thumbnails.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_goto.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/task/t_nav_info.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "nav/task/t_nav_target.h"
#include "nav/task/t_nav_travel.h"
#include "nav/store/t_nav_twr.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Calls into other modules, declared here: the waypoint and route forms and the group delete of
// the data manager, the motor's waypoints and keep-fix index (u_vectro, t_vectro_status) and the
// circle patterns (t_nav_vectro_circle).
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U32 u32Index);
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U32 u32Route);
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16Group, U16 u16Link);
void U_VECTRO_vDeleteWaypoint(U32 u32Slot);
U16 T_VECTRO_u16GetKeepfixIndex(void);
void T_NAV_vCircleCursorWaypoint(void);
void T_NAV_vCircleLastWaypoint(void);
// The text of the last saved route's hot item, which the setting reactions register.
extern const char* const g_NAV_Last_Saved_Route[DB_LANGUAGE_COUNT];
// A const array at namespace scope has internal linkage in C++, so the extern declaration just
// above is what lets other modules link to this table.
const char* const g_NAV_Last_Saved_Route[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Route");

namespace {

// One text pointer per language. Several tables below carry the same text but stay separate
// arrays, so each hot item has its own table, and that same table is passed again to unregister
// it.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Cursor_Waypoint = U_WSTRING_ENGLISH_TEXTS("Waypoint");
TABLE Last_Waypoint = U_WSTRING_ENGLISH_TEXTS("Waypoint");
TABLE Route0 = U_WSTRING_ENGLISH_TEXTS("Route");
TABLE Route1 = U_WSTRING_ENGLISH_TEXTS("Route");
TABLE Route2 = U_WSTRING_ENGLISH_TEXTS("Route");
TABLE Route3 = U_WSTRING_ENGLISH_TEXTS("Route");
TABLE Route4 = U_WSTRING_ENGLISH_TEXTS("Route");
TABLE Edit = U_WSTRING_ENGLISH_TEXTS("Edit");
TABLE Delete = U_WSTRING_ENGLISH_TEXTS("Delete");
TABLE Go_To = U_WSTRING_ENGLISH_TEXTS("Go To");
TABLE Keepfix = U_WSTRING_ENGLISH_TEXTS("Keepfix");
TABLE Circle = U_WSTRING_ENGLISH_TEXTS("Circle");
TABLE Target = U_WSTRING_ENGLISH_TEXTS("Target");
TABLE Grid = U_WSTRING_ENGLISH_TEXTS("Grid");
TABLE Travel_Forward = U_WSTRING_ENGLISH_TEXTS("Travel Forward");
TABLE Travel_Reverse = U_WSTRING_ENGLISH_TEXTS("Travel Reverse");
TABLE In_Use = U_WSTRING_ENGLISH_TEXTS("Waypoint cannot be deleted because it is used in a route");

constexpr U8 KEEPFIX_ICON = 71;
constexpr U32 SLOTS = 5;

const DB_TEXT_TABLE s_aDisplayedRoutes[SLOTS] = {Route0, Route1, Route2, Route3, Route4};
// TRUE while the slot's hot item is registered. Registering skips a slot that is TRUE and
// unregistering skips one that is FALSE, so the flag has to change together with the menu item.
BOOLEAN s_aDisplayRoutesMenu[SLOTS] = {};
BOOLEAN s_bLastWaypointMenuCreated = FALSE;
BOOLEAN s_bLastRouteMenuCreated = FALSE;

// The choice lists handed to the menu task: it keeps the pointers, so they are static.
DB_TEXT_TABLE s_apCursorChoices[7];
MENU_FUNCTION s_apfnCursorActions[7];
BOOLEAN s_abCursorConfirm[7];
// Seven entries is exactly the longest list: Edit, Delete, Go To, Keepfix, Circle, Target and Grid
// for the last waypoint. s_vAdd does not check the bound, so an eighth choice needs all three
// arrays enlarged.
DB_TEXT_TABLE s_apLastChoices[7];
MENU_FUNCTION s_apfnLastActions[7];
BOOLEAN s_abLastConfirm[7];

// The position in this list ties a text to its action and its confirm flag: entry 3 is Delete
// here, the delete function in each row of s_apfnRoute, and TRUE in s_abRouteConfirm. Reorder all
// of them together. The last saved route's menu uses the same texts and flags with its own action
// list.
const DB_TEXT_TABLE s_apRouteChoices[4] = {Travel_Forward, Travel_Reverse, Edit, Delete};
const DB_TEXT_TABLE s_apTravelledChoices[2] = {Edit, Delete};
const BOOLEAN s_abRouteConfirm[4] = {FALSE, FALSE, FALSE, TRUE};
const BOOLEAN s_abTravelledConfirm[2] = {FALSE, TRUE};
// A menu action takes no argument, so the slot number has to be built into the function itself;
// hence one row of functions per slot. Raising SLOTS needs new rows here and in s_apfnTravelled,
// new tables in s_aDisplayedRoutes and new numbered wrappers.
const MENU_FUNCTION s_apfnRoute[SLOTS][4] = {
    {T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0, T_NAV_vEditCursoredRoute0, T_NAV_vDeleteCursoredRoute0},
    {T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1, T_NAV_vEditCursoredRoute1, T_NAV_vDeleteCursoredRoute1},
    {T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2, T_NAV_vEditCursoredRoute2, T_NAV_vDeleteCursoredRoute2},
    {T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3, T_NAV_vEditCursoredRoute3, T_NAV_vDeleteCursoredRoute3},
    {T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4, T_NAV_vEditCursoredRoute4, T_NAV_vDeleteCursoredRoute4},
};
// The travelled route's actions, in the order of s_apTravelledChoices; the two travel choices are
// left out because that route is already under way.
const MENU_FUNCTION s_apfnTravelled[SLOTS][2] = {
    {T_NAV_vEditCursoredRoute0, T_NAV_vDeleteCursoredRoute0}, {T_NAV_vEditCursoredRoute1, T_NAV_vDeleteCursoredRoute1},
    {T_NAV_vEditCursoredRoute2, T_NAV_vDeleteCursoredRoute2}, {T_NAV_vEditCursoredRoute3, T_NAV_vDeleteCursoredRoute3},
    {T_NAV_vEditCursoredRoute4, T_NAV_vDeleteCursoredRoute4},
};

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

// Builds the database id of a slot's route, for example slot 3 gives "IRT3". The menu actions find
// their route through this item, not through a pointer or parameter.
FOURCHARID s_idSlot(U32 u32Slot) {
  char ac[8];
  std::snprintf(ac, sizeof ac, "%s%d", "IRT", static_cast<int>(u32Slot));
  return T_NAV_fcid(ac);
}

// A missing item reads as FALSE. The array reference of five chars accepts only a four-character
// literal with its terminator, so an id of the wrong length does not compile.
BOOLEAN s_bFetchedBool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}
// A failed fetch gives NAV_NO_INDEX, so callers need only one test for both a missing item and an
// item that holds no index.
U32 s_u32Item(const char (&id)[5]) {
  U32 u = NAV_NO_INDEX;
  if (!H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr)) return NAV_NO_INDEX;
  return u;
}

// The view of these menus: "CVEW", and the whole screen for the two chart views, else "CVAS".
void s_vCurrentView(U32* pu32View, U32* pu32Split) {
  S32 s32View = 0, s32Split = SPLIT_FULL_WINDOW;
  H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr);
  if (s32View != CHART_VIEW_PRIORITY && s32View != CHART_ICE_VIEW_PRIORITY)
    H_DATABASE_bFetchS32(FCID("CVAS"), &s32Split, nullptr, nullptr);
  *pu32View = static_cast<U32>(s32View);
  *pu32Split = static_cast<U32>(s32Split);
}

// An index read from an item that names a saved route: out of the table counts as none.
bool s_bRouteIndex(U32 u32Route) { return u32Route < NAV_MAX_ROUTES; }

// The motor choices for a waypoint: position hold unless its icon is already the hold icon,
// and the circle with a protocol-3 motor; neither without the motor's navigation.
void s_vMotorChoices(U32 u32Waypoint, bool* pbKeepfix, bool* pbCircle) {
  *pbKeepfix = *pbCircle = false;
  if (!s_bFetchedBool("IPNE")) return;
  *pbKeepfix = T_NAV_u8GetWaypointIcon(u32Waypoint) != KEEPFIX_ICON;
  *pbCircle = T_NAV_bIsVectroVersion3() ? true : false;
}

// Writes the same position in the three parallel arrays and only then advances the count, so text,
// action and confirm flag stay in step even when optional choices are left out. The count must
// start at 0 for each new list.
void s_vAdd(DB_TEXT_TABLE* pChoices, MENU_FUNCTION* pActions, BOOLEAN* pConfirm, U32* pn, DB_TEXT_TABLE pText,
            MENU_FUNCTION pfn, BOOLEAN bConfirm) {
  pChoices[*pn] = pText;
  pActions[*pn] = pfn;
  pConfirm[*pn] = bConfirm;
  ++*pn;
}

// The routes through a waypoint, one item per slot in the given view.
void s_vRegisterRoutesOf(U32 u32Waypoint, U32 u32View, U32 u32Split) {
  // The lock covers the lookup that fills the slot array. A negative entry is an empty slot: with
  // 12, 40, -1, -1, -1 only slots 0 and 1 get an item. Slots that are still registered keep their
  // old menu, so callers unregister them all first.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vGetRoutesUsingWaypoint(u32Waypoint, s_aRoutesUnderCursor);
  L_MUTEX_Unlock(RES_NAV_DATA);
  for (U32 slot = 0; slot < SLOTS; ++slot)
    if (s_aRoutesUnderCursor[slot] >= 0)
      T_NAV_vRegister_Routes_Under_Cursor_Menu(u32View, u32Split, slot, static_cast<U32>(s_aRoutesUnderCursor[slot]));
}

// Gives the route a slot's item names, or NAV_NO_INDEX for a slot out of range or a failed fetch.
// A fetch that succeeds can still yield a value outside the route table, because unregistering
// stores -1, so check it with s_bRouteIndex before using it as an index.
U32 s_u32SlotRoute(U32 u32Slot) {
  U32 u = NAV_NO_INDEX;
  if (u32Slot >= SLOTS || !H_DATABASE_bFetchU32(s_idSlot(u32Slot), &u, nullptr, nullptr)) return NAV_NO_INDEX;
  return u;
}

// The bad click is given here only when the slot names no route; otherwise the outcome is left to
// the form setup.
void s_vEditSlot(U32 u32Slot) {
  const U32 u32Route = s_u32SlotRoute(u32Slot);
  if (!s_bRouteIndex(u32Route)) {
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(u32Route);
}

// The thumbnail beside the cursor waypoint goes: its layer and the preview.
void s_vRemoveThumbnail(void) {
  // Without a preview there is nothing to take down. With one, the layer is unregistered before
  // the preview it draws is cleared.
  if (T_NAV_OVERLAY_pSnapshotPreview() == nullptr) return;
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(SNAPSHOT_THUMBNAIL_LAYER);
  T_NAV_OVERLAY_vClearSnapshotPreview();
}

void s_vEditWaypoint(U32 u32Index) {
  if (T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(u32Index)) s_vClick(SEMA_KEYCLICK_GOOD);
}

}  // namespace

// Clears the name kept for the snapshot view as well as the thumbnail, so that T_NAV_vViewSnapshot
// can no longer open the picture of a waypoint the cursor has left.
void T_NAV_vRemoveSnapshotThumbnail(void) {
  s_vRemoveThumbnail();
  T_NAV_INFO_vClearSnapshotAtCursor();
}

// Resets this module's flags only; it neither unregisters menu items nor changes the database
// items, so it belongs where the menus themselves start afresh.
void T_NAV_HOTMENU_vReset(void) {
  for (BOOLEAN& b : s_aDisplayRoutesMenu) b = FALSE;
  s_bLastWaypointMenuCreated = s_bLastRouteMenuCreated = FALSE;
}

// Rebuilds everything tied to the waypoint under the cursor: its hot item, the route items and the
// snapshot thumbnail. The index goes into "ICWP" first because the edit and delete actions read
// the waypoint back from that item when the user picks them.
void T_NAV_vUpdateCursorWaypoint(U16 nCursorWaypoint) {
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), nCursorWaypoint, 2);
  U32 u32View = 0, u32Split = 0;
  s_vCurrentView(&u32View, &u32Split);
  const auto eView = static_cast<LAYER_ID>(u32View);
  const auto eSplit = static_cast<SPLIT_WINDOW_TYPE>(u32Split);
  // No waypoint: nothing is read from the store, so the cursor waypoint may be cleared by a
  // caller that holds RES_AIS_DATA (the navigation task takes RES_NAV_DATA before it).
  WAYPOINT wp = {};
  if (nCursorWaypoint != NAV_NO_INDEX) T_NAV_vCopyWaypoint(nCursorWaypoint, &wp);
  // A waypoint exists only if its status lies between NAV_KIND_SAVED and NAV_KIND_MOB, both
  // included. An index whose record falls outside that range is handled like no waypoint, and all
  // its menus are taken away.
  const bool bExists = nCursorWaypoint != NAV_NO_INDEX && wp.u8Status >= NAV_KIND_SAVED && wp.u8Status <= NAV_KIND_MOB;
  if (!bExists) {
    s_vRemoveThumbnail();
    T_NAV_INFO_vClearSnapshotAtCursor();
    U_MENU_bUnregisterHotMenuItem(Cursor_Waypoint, eView, eSplit);
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, -1);
    return;
  }
  // The old route items must go before new ones are registered: a slot still marked as registered
  // would keep its old choice list.
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, -1);
  U32 n = 0;
  // Only a local waypoint offers Edit and Delete, and only it gets route items further down. Other
  // waypoints get the motor choices instead. Either way at most five entries are filled.
  if (T_NAV_TWR_bIsLocalWaypoint(nCursorWaypoint)) {
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Edit, T_NAV_vEditCursorWaypoint, FALSE);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Delete, T_NAV_vDeleteCursorWaypoint, TRUE);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Go_To, T_NAV_vGoToCursorWaypoint, FALSE);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Target, T_NAV_vTargetCursorWaypoint, FALSE);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Grid, T_NAV_vGridCursorWaypoint, FALSE);
  } else {
    bool bKeepfix = false, bCircle = false;
    s_vMotorChoices(nCursorWaypoint, &bKeepfix, &bCircle);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Go_To, T_NAV_vGoToCursorWaypoint, FALSE);
    if (bKeepfix)
      s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Keepfix, T_NAV_vKeepfixCursorWaypoint,
             FALSE);
    if (bCircle)
      s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Circle, T_NAV_vCircleCursorWaypoint, FALSE);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Target, T_NAV_vTargetCursorWaypoint, FALSE);
    s_vAdd(s_apCursorChoices, s_apfnCursorActions, s_abCursorConfirm, &n, Grid, T_NAV_vGridCursorWaypoint, FALSE);
  }
  // The count n limits what the menu may read. The arrays are reused, so after a five-choice list
  // a three-choice one (Go To, Target, Grid) leaves old entries at positions 3 and 4, which n = 3
  // keeps out.
  U_MENU_bRegisterHotActionListMenu(Cursor_Waypoint, nullptr, MENU_MARK, s_apCursorChoices, s_apfnCursorActions, n,
                                    M_BASIC, eView, eSplit, FCID("ICWP"), s_abCursorConfirm);
  if (T_NAV_TWR_bIsLocalWaypoint(nCursorWaypoint)) s_vRegisterRoutesOf(nCursorWaypoint, u32View, u32Split);
  // The snapshot taken at this waypoint, if the card's list has one: its thumbnail shows beside
  // the waypoint (the chart overlay registers the layer). One already shown there stays.
  const THUMBNAIL_HEADER_TYPE* pShown = T_NAV_OVERLAY_pSnapshotPreview();
  // The match is on the exact position, not the waypoint index, so two waypoints at the same point
  // share the thumbnail. Returning here also leaves the snapshot name held by the info module as
  // it was.
  if (pShown != nullptr && pShown->snapshot != nullptr && pShown->snapshot->Header.Image_Waypoint.pt.x == wp.pt.x &&
      pShown->snapshot->Header.Image_Waypoint.pt.y == wp.pt.y)
    return;
  s_vRemoveThumbnail();
  // The lookup loads into the one preview buffer the thumbnail layer reads under this lock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  THUMBNAIL_HEADER_TYPE* pThumb = T_MMC_pFindThumbNailInListByLocation(nCursorWaypoint);
  // The preview is armed only when the list entry has its picture loaded. An entry without one
  // still passes its name and size flag on below, so the snapshot view can ask for the picture by
  // name.
  if (pThumb != nullptr && pThumb->snapshot != nullptr)
    T_NAV_OVERLAY_vArmSnapshotPreview(pThumb);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (pThumb != nullptr)
    T_NAV_INFO_vSetSnapshotAtCursor(pThumb->sName, pThumb->bWrongSizeThumbnail);
  else
    T_NAV_INFO_vClearSnapshotAtCursor();
}

// Ties a route to one of the five slots and shows its hot item. For slot 2 and route 17 it writes
// 17 to "IRT2" and registers the item with the priority MENU_CURSORED_ROUTE_0 + 2. A slot or route
// out of range changes nothing.
void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex) {
  if (u32Index >= SLOTS || !s_bRouteIndex(u32RouteIndex)) return;
  H_DATABASE_bUpdateValueU32(s_idSlot(u32Index), u32RouteIndex, 2);
  // The -1 stands for no travelled route when the item cannot be fetched, so no route is then
  // taken for the travelled one.
  S32 s32Travelled = -1;
  H_DATABASE_bFetchS32(FCID("CCRT"), &s32Travelled, nullptr, nullptr);
  log_me("[%d]%s: register index %d(route index %d)\n", __LINE__, "T_NAV_vRegister_Routes_Under_Cursor_Menu",
         static_cast<int>(u32Index), static_cast<int>(u32RouteIndex));
  // By now the slot's item already names the new route, and the existing menu's actions will
  // follow it. Its choice list does not change, though: to switch between the travelled and the
  // normal list, unregister the slot first.
  if (s_aDisplayRoutesMenu[u32Index]) return;
  const auto eView = static_cast<LAYER_ID>(u32CurrentView);
  const auto eSplit = static_cast<SPLIT_WINDOW_TYPE>(u32CurrentSplit);
  // Relies on the five route priorities being consecutive values, one per slot.
  const auto ePriority = static_cast<MENU_PRIORITY>(MENU_CURSORED_ROUTE_0 + u32Index);
  // The travelled route gets only Edit and Delete. With "CCRT" at 17, the slot holding 17 takes
  // the two-entry lists and the other slots the four-entry ones. The sign test comes first so that
  // -1 is not compared as a large unsigned value.
  if (s32Travelled >= 0 && static_cast<U32>(s32Travelled) == u32RouteIndex)
    U_MENU_bRegisterHotActionListMenu(s_aDisplayedRoutes[u32Index], nullptr, ePriority, s_apTravelledChoices,
                                      s_apfnTravelled[u32Index], 2, M_BASIC, eView, eSplit, s_idSlot(u32Index),
                                      s_abTravelledConfirm);
  else
    U_MENU_bRegisterHotActionListMenu(s_aDisplayedRoutes[u32Index], nullptr, ePriority, s_apRouteChoices,
                                      s_apfnRoute[u32Index], 4, M_BASIC, eView, eSplit, s_idSlot(u32Index),
                                      s_abRouteConfirm);
  s_aDisplayRoutesMenu[u32Index] = TRUE;
}

// A negative index removes every registered slot, any other index just that slot. The flags are
// kept per slot and not per view, so the item is taken only from the view and split passed in.
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, S32 s32Index) {
  const auto eView = static_cast<LAYER_ID>(u32CurrentView);
  const auto eSplit = static_cast<SPLIT_WINDOW_TYPE>(u32CurrentSplit);
  for (U32 slot = 0; slot < SLOTS; ++slot) {
    if ((s32Index >= 0 && static_cast<U32>(s32Index) != slot) || !s_aDisplayRoutesMenu[slot]) continue;
    H_DATABASE_bUpdateValueS32(s_idSlot(slot), -1, 2);
    U_MENU_bUnregisterHotMenuItem(s_aDisplayedRoutes[slot], eView, eSplit);
    s_aDisplayRoutesMenu[slot] = FALSE;
  }
}

void T_NAV_vDeleteCursoredRoute(U32 u32Index) {
  const U32 u32Waypoint = s_u32Item("ICWP");
  // The waypoint and the route have to be read before the unregister call below, which overwrites
  // the slot items with -1.
  const U32 u32Route = s_u32SlotRoute(u32Index);
  U32 u32View = 0, u32Split = 0;
  s_vCurrentView(&u32View, &u32Split);
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, -1);
  // The delete comes between taking the items down and looking the routes up again, so the renewed
  // items reflect the routes left after it.
  if (s_bRouteIndex(u32Route)) T_NAV_bDeleteRoute(u32Route, FALSE);
  if (u32Waypoint != NAV_NO_INDEX) s_vRegisterRoutesOf(u32Waypoint, u32View, u32Split);
}
void T_NAV_vDeleteCursoredRoute0(void) { T_NAV_vDeleteCursoredRoute(0); }
void T_NAV_vDeleteCursoredRoute1(void) { T_NAV_vDeleteCursoredRoute(1); }
void T_NAV_vDeleteCursoredRoute2(void) { T_NAV_vDeleteCursoredRoute(2); }
void T_NAV_vDeleteCursoredRoute3(void) { T_NAV_vDeleteCursoredRoute(3); }
void T_NAV_vDeleteCursoredRoute4(void) { T_NAV_vDeleteCursoredRoute(4); }
void T_NAV_vEditCursoredRoute0(void) { s_vEditSlot(0); }
void T_NAV_vEditCursoredRoute1(void) { s_vEditSlot(1); }
void T_NAV_vEditCursoredRoute2(void) { s_vEditSlot(2); }
void T_NAV_vEditCursoredRoute3(void) { s_vEditSlot(3); }
void T_NAV_vEditCursoredRoute4(void) { s_vEditSlot(4); }

// Unlike the last saved route's menu this one has no early return when already registered, so each
// call builds the choices again from the waypoint's current icon and the motor state. Without
// "CLWC" nothing is registered and the flag stays as it was.
void T_NAV_vRegister_Last_Waypoint_Menu(void) {
  U32 u32Last = NAV_NO_INDEX;
  if (!H_DATABASE_bFetchU32(FCID("CLWC"), &u32Last, nullptr, nullptr)) return;
  U32 n = 0;
  bool bKeepfix = false, bCircle = false;
  s_vMotorChoices(u32Last, &bKeepfix, &bCircle);
  s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Edit, T_NAV_vEditLastWaypoint, FALSE);
  s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Delete, T_NAV_vDeleteLastWaypoint, TRUE);
  s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Go_To, T_NAV_vGoToLastWaypoint, FALSE);
  // Both motor choices are optional. Without them the list is Edit, Delete, Go To, Target, Grid
  // and n ends at 5; with both it ends at 7 and fills the arrays.
  if (bKeepfix) s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Keepfix, T_NAV_vKeepfixLastWaypoint, FALSE);
  if (bCircle) s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Circle, T_NAV_vCircleLastWaypoint, FALSE);
  s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Target, T_NAV_vTargetLastWaypoint, FALSE);
  s_vAdd(s_apLastChoices, s_apfnLastActions, s_abLastConfirm, &n, Grid, T_NAV_vGridLastWaypoint, FALSE);
  T_NAV_ROUTE_vRegisterListInChartViews(Last_Waypoint, MENU_LAST_CREATED_WYPT, s_apLastChoices, s_apfnLastActions, n,
                                        FCID("CLWC"), s_abLastConfirm);
  s_bLastWaypointMenuCreated = TRUE;
}

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {
  T_NAV_ROUTE_vRemoveFromChartViews(Last_Waypoint);
  // The remote view's item is removed on its own, in addition to the removal from the chart views.
  U_MENU_bUnregisterHotMenuItem(Last_Waypoint, VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
  s_bLastWaypointMenuCreated = FALSE;
}

BOOLEAN T_NAV_HOTMENU_bLastWaypointMenuCreated(void) { return s_bLastWaypointMenuCreated; }

void T_NAV_vRegister_Last_Saved_Route_Menu(void) {
  if (s_bLastRouteMenuCreated) return;
  const U32 u32Waypoint = s_u32Item("ICWP");
  T_NAV_ROUTE_vForEachNavView([](LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    // Static because the menu task keeps the pointer after this function returns. The order must
    // match s_apRouteChoices.
    static const MENU_FUNCTION s_apfnLastRoute[4] = {T_NAV_vTravelForward, T_NAV_vTravelReverse,
                                                      T_NAV_vEditLastSavedRoute, T_NAV_vDeleteLastSavedRoute};
    U_MENU_bRegisterHotActionListMenu(g_NAV_Last_Saved_Route, nullptr, MENU_LAST_SAVED_ROUTE, s_apRouteChoices,
                                      s_apfnLastRoute, 4, M_BASIC, eView, eSplit, FCID("CLRT"), s_abRouteConfirm);
  });
  // The newly saved route may pass through the waypoint under the cursor, so its route items are
  // taken down and looked up again.
  if (u32Waypoint != NAV_NO_INDEX) {
    U32 u32View = 0, u32Split = 0;
    s_vCurrentView(&u32View, &u32Split);
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, -1);
    s_vRegisterRoutesOf(u32Waypoint, u32View, u32Split);
  }
  s_bLastRouteMenuCreated = TRUE;
}

// Registers the reverse item, then renews the slot that shows this route so that its four choices
// shrink to Edit and Delete. That works only if "CCRT" already names the route, because the
// register call compares against that item.
void T_NAV_vRegister_Current_Active_Route_Menu(S32 s32Route) {
  if (s_bCurrentActiveRouteMenuCreated || s32Route < 0) return;
  T_NAV_ROUTE_vRegisterReverseItem();
  s_bCurrentActiveRouteMenuCreated = TRUE;
  for (U32 slot = 0; slot < SLOTS; ++slot) {
    if (s_aRoutesUnderCursor[slot] != s32Route) continue;
    U32 u32View = 0, u32Split = 0;
    s_vCurrentView(&u32View, &u32Split);
    // Only this slot is taken down, which clears its flag; without that the register call would
    // return early and leave the travel choices in place.
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, static_cast<S32>(slot));
    T_NAV_vRegister_Routes_Under_Cursor_Menu(u32View, u32Split, slot, static_cast<U32>(s32Route));
    break;
  }
}

void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {
  const U32 u32LastRoute = s_u32Item("CLRT");
  const U32 u32Waypoint = s_u32Item("ICWP");
  T_NAV_ROUTE_vRemoveFromNavViews(g_NAV_Last_Saved_Route);
  if (u32Waypoint != NAV_NO_INDEX && s_bRouteIndex(u32LastRoute)) {
    bool bHeld = false;
    // The test goes through the slot items, not the array of the last lookup. The routes under the
    // cursor are rebuilt only if one of the five names the last saved route; once a match is found
    // no further item is fetched.
    for (U32 slot = 0; slot < SLOTS; ++slot) bHeld = bHeld || s_u32SlotRoute(slot) == u32LastRoute;
    if (bHeld) {
      U32 u32View = 0, u32Split = 0;
      s_vCurrentView(&u32View, &u32Split);
      T_NAV_vUnregister_Routes_Under_Cursor_Menu(u32View, u32Split, -1);
      s_vRegisterRoutesOf(u32Waypoint, u32View, u32Split);
    }
  }
  s_bLastRouteMenuCreated = FALSE;
}

void T_NAV_vUnregister_Current_Traveling_Route_Menu(void) {
  T_NAV_ROUTE_vRemoveReverseItem();
  // Clearing the flag lets the next travelled route register its reverse item again.
  s_bCurrentActiveRouteMenuCreated = FALSE;
}

void T_NAV_vEditCursorWaypoint(void) { s_vEditWaypoint(s_u32Item("ICWP")); }
void T_NAV_vEditLastWaypoint(void) { s_vEditWaypoint(s_u32Item("CLWC")); }
void T_NAV_vEditLastSavedRoute(void) {
  const U32 u32Route = s_u32Item("CLRT");
  if (s_bRouteIndex(u32Route)) T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(u32Route);
}
void T_NAV_vDeleteCursorWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(s_u32Item("ICWP")); }
void T_NAV_vDeleteLastWaypoint(void) { T_NAV_vDeleteSelectedWaypoint(s_u32Item("CLWC")); }

// An index outside the route table is logged but deletes nothing.
void T_NAV_vDeleteLastSavedRoute(void) {
  const U32 u32Route = s_u32Item("CLRT");
  log_me("[%d]%s: index last route saved = %d\n", __LINE__, "T_NAV_vDeleteLastSavedRoute", static_cast<int>(u32Route));
  if (s_bRouteIndex(u32Route)) T_NAV_bDeleteRoute(u32Route, FALSE);
}

// Deletes a waypoint unless it is missing or in use. The lock is held from the first copy to the
// second, so the usage checks and the delete work on the same data.
void T_NAV_vDeleteSelectedWaypoint(U32 nIndex) {
  WAYPOINT wp = {};
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vCopyWaypoint(nIndex, &wp);
  const bool bExists = wp.u8Status >= NAV_KIND_SAVED && wp.u8Status <= NAV_KIND_MOB;
  // A waypoint counts as in use if it belongs to the current route or a saved route, or is the
  // point the motor is holding on to. A missing waypoint is never in use, so it gets the bad click
  // but not the message about routes.
  const bool bInUse = bExists && (T_NAV_bWaypointUsedInRoute(nIndex, T_NAV_pCurrentRoute()) ||
                                  T_NAV_bWaypointUsedInSavedRoute(nIndex) ||
                                  (T_VECTRO_bIsKeepfixActive() && T_VECTRO_u16GetKeepfixIndex() == nIndex));
  if (!bExists || bInUse) {
    // The lock is released before the message and the click, so neither runs while the navigation
    // data is held.
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (bInUse) T_NAV_vSetNavUIError(In_Use);
    s_vClick(SEMA_KEYCLICK_BAD);
    return;
  }
  // Its links and the waypoint leave the flash as one step.
  T_NAV_NVRAM_vBeginChange();
  // The group links go before the waypoint they refer to. Both steps sit between the begin and end
  // calls of the flash change, so keep any further step of the delete inside that pair.
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), static_cast<U16>(nIndex));
  T_NAV_bDeleteWaypoint(nIndex, FALSE);
  T_NAV_NVRAM_vEndChange();
  WAYPOINT after = {};
  T_NAV_vCopyWaypoint(nIndex, &after);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (after.u8Status >= NAV_KIND_SAVED && after.u8Status <= NAV_KIND_MOB) U_VECTRO_vDeleteWaypoint(nIndex);
  s_vClick(SEMA_KEYCLICK_GOOD);
}
