// The data manager's popup menus.
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_select.h"

#include <initializer_list>

#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr_group.h"

namespace {

// Holds the manager's popup menus as static entries linked into trees, opens them and handles
// their keys. s_vBuild links the fixed chains once; the options, waypoint and recorded-track menus
// are linked again when they are fetched, as their entries depend on settings and on the Vectro
// state. s_vOpen then resets the entries' states, highlights the first one and makes the window
// the manager's popup through g.pPopupWindow. From there T_NAV_GROUP_bMenuWindowHandleKeys moves
// the highlight through the tree, and on an entry without children closes the window and runs its
// action.
NAV_GROUP_MANAGER& g = g_NavGroup;
using ITEM = GROUP_MGR_MENU_ITEM;

#define TEXT(name, text) NAV_GROUP_TEXT name = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(s_txtNew, "New");
TEXT(s_txtNewGroup, "New Group");
TEXT(s_txtNewWaypoint, "New Waypoint");
TEXT(s_txtNewRoute, "New Route");
TEXT(s_txtNewRovelo, "New Rovelo");
TEXT(s_txtSelectMultiple, "Select Multiple and . . .");
TEXT(s_txtDelete, "Delete");
TEXT(s_txtExport, "Export");
TEXT(s_txtDuplicate, "Duplicate");
TEXT(s_txtMove, "Move");
TEXT(s_txtShow, "Show");
TEXT(s_txtHide, "Hide");
TEXT(s_txtSetWaypointIcon, "Set Waypoint Icon");
TEXT(s_txtExportToVectro, "Export to Vectro");
TEXT(s_txtSearchBy, "Search By");
TEXT(s_txtName, "Name");
TEXT(s_txtDistance, "Distance");
TEXT(s_txtDate, "Date");
TEXT(s_txtIcon, "Icon");
TEXT(s_txtIconCategory, "Icon Category");
TEXT(s_txtSelectAllAnd, "Select All and. . .");
TEXT(s_txtSetAsDefault, "Set As Default");
TEXT(s_txtBackTrack, "BackTrack");
TEXT(s_txtStopRoveloRecording, "Stop Recording Rovelo");
TEXT(s_txtOpen, "Open");
TEXT(s_txtAddRemove, "Add/Remove");
TEXT(s_txtEdit, "Edit");
TEXT(s_txtSelected, "Selected");
TEXT(s_txtAllInstances, "All Instances");
TEXT(s_txtSaveAs, "Save As");
TEXT(s_txtCursorTo, "Cursor To");
TEXT(s_txtGoTo, "Go To");
TEXT(s_txtKeepfix, "Keepfix");
TEXT(s_txtCircle, "Circle");
TEXT(s_txtTarget, "Target");
TEXT(s_txtGrid, "Grid");
TEXT(s_txtReorder, "Reorder");
TEXT(s_txtTravel, "Travel");
TEXT(s_txtForward, "Forward");
TEXT(s_txtReverse, "Reverse");
TEXT(s_txtInfo, "Info");
TEXT(s_txtNavToStart, "Navigate to Start");
TEXT(s_txtNavToEnd, "Navigate to End");
TEXT(s_txtJumpTo, "Jump To");
TEXT(s_txtSelect, "Select");
TEXT(s_txtDeselect, "Deselect");
#undef TEXT

// Makes an idle entry without links; a chain function must link it before it is shown. Entries
// made without an action are the ones that get a submenu.
ITEM s_item(DB_TEXT_TABLE text, void (*action)(U32) = nullptr) {
  return ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, text, nullptr, nullptr, action, nullptr, nullptr};
}

// Options menu.
ITEM s_MenuNew = s_item(s_txtNew), s_MenuNewGroup = s_item(s_txtNewGroup, T_NAV_GROUP_vNewGroup),
     s_MenuNewWaypoint = s_item(s_txtNewWaypoint, T_NAV_GROUP_vNewWaypoint),
     s_MenuNewRoute = s_item(s_txtNewRoute, T_NAV_GROUP_vNewRoute),
     s_MenuNewRovelo = s_item(s_txtNewRovelo, T_NAV_GROUP_vNewRovelo);
ITEM s_MenuSelectMultipleItems = s_item(s_txtSelectMultiple),
     s_MenuSMDelete = s_item(s_txtDelete, T_NAV_GROUP_vSelectMultipleAndDelete),
     s_MenuSMExport = s_item(s_txtExport, T_NAV_GROUP_vSelectMultipleAndExport),
     s_MenuSMDuplicate = s_item(s_txtDuplicate, T_NAV_GROUP_vSelectMultipleAndDuplicate),
     s_MenuSMMove = s_item(s_txtMove, T_NAV_GROUP_vSelectMultipleAndMove),
     s_MenuSMShow = s_item(s_txtShow, T_NAV_GROUP_vSelectMultipleAndShow),
     s_MenuSMHide = s_item(s_txtHide, T_NAV_GROUP_vSelectMultipleAndHide),
     s_MenuSMSetIcon = s_item(s_txtSetWaypointIcon, T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon),
     s_MenuSMExportToVectro = s_item(s_txtExportToVectro, T_NAV_GROUP_vSelectMultipleAndExportToVectro);
ITEM s_MenuSearchBy = s_item(s_txtSearchBy), s_MenuSBName = s_item(s_txtName, T_NAV_GROUP_vSearchByName),
     s_MenuSBDistance = s_item(s_txtDistance, T_NAV_GROUP_vSearchByDistance),
     s_MenuSBDate = s_item(s_txtDate, T_NAV_GROUP_vSearchByDate),
     s_MenuSBIcon = s_item(s_txtIcon, T_NAV_GROUP_vSearchByIcon),
     s_MenuSBIconCategory = s_item(s_txtIconCategory, T_NAV_GROUP_vSearchByIconCategory);
ITEM s_MenuSelectAllAnd = s_item(s_txtSelectAllAnd), s_MenuSADelete = s_item(s_txtDelete, T_NAV_GROUP_vSelectAllAndDelete),
     s_MenuSAExport = s_item(s_txtExport, T_NAV_GROUP_vSelectAllAndExport),
     s_MenuSAShow = s_item(s_txtShow, T_NAV_GROUP_vSelectAllAndShow),
     s_MenuSAHide = s_item(s_txtHide, T_NAV_GROUP_vSelectAllAndHide);
ITEM s_MenuSetAsDefault = s_item(s_txtSetAsDefault, T_NAV_GROUP_vSetAsDefaultGroup),
     s_MenuBackTrack = s_item(s_txtBackTrack, T_NAV_GROUP_vBackTrack),
     s_MenuStopRoveloRecording = s_item(s_txtStopRoveloRecording, T_NAV_GROUP_vStopRoveloRecording);

// Group menu.
ITEM s_GroupMenuOpen = s_item(s_txtOpen, T_NAV_GROUP_vOpenDirectory),
     s_GroupMenuAddRemove = s_item(s_txtAddRemove, T_NAV_GROUP_vAddRemoveGroup),
     s_GroupMenuEdit = s_item(s_txtEdit, T_NAV_GROUP_vEditGroup),
     s_GroupMenuDelete = s_item(s_txtDelete, T_NAV_GROUP_vDeleteGroupEX),
     s_GroupMenuMove = s_item(s_txtMove, T_NAV_GROUP_vMoveGroup);

// The three waypoint menus: this unit's, a peer's, inside a route.
struct WAYPOINT_MENU {
  // The order must match the initializer in s_wpMenu, which fills the fields by position.
  // delSelected and delAll are not in the main chain; they form the submenu of del.
  ITEM reorder, edit, del, delSelected, delAll, duplicate, saveAs, move, cursorTo, goTo, keepfix, circle, target, grid;
};
WAYPOINT_MENU s_wpMenu(void) {
  return WAYPOINT_MENU{s_item(s_txtReorder, T_NAV_GROUP_vRouteEditReorder),
                       s_item(s_txtEdit, T_NAV_GROUP_vEditWaypoint),
                       s_item(s_txtDelete),
                       s_item(s_txtSelected, T_NAV_GROUP_vDeleteWaypointEX),
                       s_item(s_txtAllInstances, T_NAV_GROUP_vDeleteAllInstancesWaypoint),
                       s_item(s_txtDuplicate, T_NAV_GROUP_vCopyHighlightedItem),
                       s_item(s_txtSaveAs, T_NAV_GROUP_vSaveAsWaypoint),
                       s_item(s_txtMove, T_NAV_GROUP_vCutHighlightedItem),
                       s_item(s_txtCursorTo, T_NAV_GROUP_vWaypointCursorTo),
                       s_item(s_txtGoTo, T_NAV_GROUP_vWaypointGoTo),
                       s_item(s_txtKeepfix, T_NAV_GROUP_vWaypointKeepfix),
                       s_item(s_txtCircle, T_NAV_GROUP_vWaypointCircle),
                       s_item(s_txtTarget, T_NAV_GROUP_vWaypointTarget),
                       s_item(s_txtGrid, T_NAV_GROUP_vWaypointGrid)};
}
// Three full sets are needed because the links are stored in the entries themselves: one entry can
// stand in only one chain at a time.
WAYPOINT_MENU s_WaypointMenu = s_wpMenu(), s_PeerWaypointMenu = s_wpMenu(), s_RouteWaypointMenu = s_wpMenu();

// Route menu.
ITEM s_RouteMenuOpen = s_item(s_txtOpen, T_NAV_GROUP_vOpenDirectory), s_RouteMenuTravel = s_item(s_txtTravel),
     s_RouteMenuForward = s_item(s_txtForward, T_NAV_GROUP_vTravelRouteForward),
     s_RouteMenuReverse = s_item(s_txtReverse, T_NAV_GROUP_vTravelRouteReverse),
     s_RouteMenuAddRemove = s_item(s_txtAddRemove, T_NAV_GROUP_vAddRemoveRoute),
     s_RouteMenuEdit = s_item(s_txtEdit, T_NAV_GROUP_vEditRoute), s_RouteMenuDelete = s_item(s_txtDelete),
     s_RouteMenuDelSelected = s_item(s_txtSelected, T_NAV_GROUP_vDeleteRouteEX),
     s_RouteMenuDelAll = s_item(s_txtAllInstances, T_NAV_GROUP_vDeleteAllInstancesRoute),
     s_RouteMenuDuplicate = s_item(s_txtDuplicate, T_NAV_GROUP_vDupicateRoute),
     s_RouteMenuSaveAs = s_item(s_txtSaveAs, T_NAV_GROUP_vSaveAsRoute),
     s_RouteMenuMove = s_item(s_txtMove, T_NAV_GROUP_vMoveRoute),
     s_RouteMenuInfo = s_item(s_txtInfo, T_NAV_GROUP_vRouteInfo);

// Route-edit menu (a waypoint of the edited route).
ITEM s_RouteEditMenuReorder = s_item(s_txtReorder, T_NAV_GROUP_vRouteEditReorder),
     s_RouteEditMenuDelete = s_item(s_txtDelete, T_NAV_GROUP_vRouteEditDelete);

// Search-result menu.
ITEM s_GroupSearchJumpTo = s_item(s_txtJumpTo, T_NAV_GROUP_vSearchJumpTo),
     s_GroupSearchDelete = s_item(s_txtDelete, T_NAV_GROUP_vSearchDeleteEX);

// Track menu.
ITEM s_TrackMenuEdit = s_item(s_txtEdit, T_NAV_GROUP_vEditTrack), s_TrackMenuDelete = s_item(s_txtDelete),
     s_TrackMenuDelSelected = s_item(s_txtSelected, T_NAV_GROUP_vDeleteTrackEX),
     s_TrackMenuDelAll = s_item(s_txtAllInstances, T_NAV_GROUP_vDeleteAllInstancesTrack),
     s_TrackMenuDuplicate = s_item(s_txtDuplicate, T_NAV_GROUP_vDupicateTrack),
     s_TrackMenuSaveAs = s_item(s_txtSaveAs, T_NAV_GROUP_vSaveAsTrack),
     s_TrackMenuMove = s_item(s_txtMove, T_NAV_GROUP_vMoveTrack);

// Rovelo menu.
ITEM s_RoveloMenuEdit = s_item(s_txtEdit, T_NAV_GROUP_vEditRovelo),
     s_RoveloMenuNavStart = s_item(s_txtNavToStart, T_NAV_GROUP_vNavToRoveloStart),
     s_RoveloMenuNavEnd = s_item(s_txtNavToEnd, T_NAV_GROUP_vNavToRoveloEnd), s_RoveloMenuDelete = s_item(s_txtDelete),
     s_RoveloMenuDelSelected = s_item(s_txtSelected, T_NAV_GROUP_vDeleteRoveloEX),
     s_RoveloMenuDelAll = s_item(s_txtAllInstances, T_NAV_GROUP_vDeleteAllInstancesRovelo),
     s_RoveloMenuDuplicate = s_item(s_txtDuplicate, T_NAV_GROUP_vDupicateRovelo),
     s_RoveloMenuMove = s_item(s_txtMove, T_NAV_GROUP_vMoveRovelo),
     s_RoveloMenuInfo = s_item(s_txtInfo, T_NAV_GROUP_vRoveloInfo);

// The small menus of a group (or a route being opened) in a multi-selection.
ITEM s_MenuMSBSelectForShareOrLock = s_item(s_txtSelect, T_NAV_GROUP_vSelectItem),
     s_MenuMSBDeselectForShareOrLock = s_item(s_txtDeselect, T_NAV_GROUP_vSelectItem),
     s_MenuMSBOpen = s_item(s_txtOpen, T_NAV_GROUP_vOpenDirectory),
     s_MenuMSBOpenForDuplicate = s_item(s_txtOpen, T_NAV_GROUP_vOpenDirectory),
     s_MenuMSBSelect = s_item(s_txtSelect, T_NAV_GROUP_vSelectItem),
     s_MenuMSBDeselect = s_item(s_txtDeselect, T_NAV_GROUP_vSelectItem);

// Sets every link of one chain of siblings (so a chain is right whatever was linked before).
void s_vChain(ITEM* pParent, std::initializer_list<ITEM*> items) {
  // The next link is cleared before the following entry sets it, so the last entry always ends the
  // chain. This matters when a chain gets shorter: once the new-rovelo entry is left out, the
  // new-route entry must not still point to it.
  ITEM* prev = nullptr;
  for (ITEM* it : items) {
    it->parent = pParent;
    it->last = prev;
    it->next = nullptr;
    if (prev != nullptr) prev->next = it;
    prev = it;
  }
  // Without a parent the chain is a top level, and the caller must know its first entry. An empty
  // list leaves the parent without children, which makes it an entry that runs its action.
  if (pParent != nullptr) pParent->first_child = items.size() > 0 ? *items.begin() : nullptr;
}

// Links the waypoint entries that apply, in a fixed order. The first one depends on the flags:
// reorder inside a route, else edit for an own waypoint, else cursorTo. T_NAV_GROUP_pItemMenuTree
// returns exactly these heads, so a change in the order here must be made there as well.
void s_vWaypointChain(WAYPOINT_MENU& m, bool bRoute, bool bOwn, bool bKeepfix, bool bCircle) {
  // At most 12 places are used: reorder, five entries for own waypoints, two optional ones and the
  // four that are always there.
  ITEM* order[14] = {};
  U32 n = 0;
  if (bRoute) order[n++] = &m.reorder;
  if (bOwn) {
    order[n++] = &m.edit;
    order[n++] = &m.del;
    order[n++] = &m.duplicate;
    order[n++] = &m.saveAs;
    order[n++] = &m.move;
  }
  order[n++] = &m.cursorTo;
  order[n++] = &m.goTo;
  if (bKeepfix) order[n++] = &m.keepfix;
  if (bCircle) order[n++] = &m.circle;
  order[n++] = &m.target;
  order[n++] = &m.grid;
  for (U32 i = 0; i < n; i++) {
    order[i]->parent = nullptr;
    order[i]->last = i > 0 ? order[i - 1] : nullptr;
    order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
  }
  // The submenu of del is a chain of its own, linked after the main one.
  s_vChain(&m.del, {&m.delSelected, &m.delAll});
}

bool s_bBuilt = false;
void s_vBuild(void) {
  // The fixed chains are linked on the first call only; every function that hands out or opens a
  // tree calls this first.
  if (s_bBuilt) return;
  s_bBuilt = true;
  s_vChain(&s_MenuSelectAllAnd, {&s_MenuSADelete, &s_MenuSAExport, &s_MenuSAShow, &s_MenuSAHide});
  s_vChain(&s_MenuSearchBy, {&s_MenuSBName, &s_MenuSBDistance, &s_MenuSBDate, &s_MenuSBIcon, &s_MenuSBIconCategory});
  s_vChain(nullptr, {&s_GroupMenuOpen, &s_GroupMenuAddRemove, &s_GroupMenuEdit, &s_GroupMenuDelete, &s_GroupMenuMove});
  s_vChain(nullptr, {&s_RouteMenuOpen, &s_RouteMenuTravel, &s_RouteMenuAddRemove, &s_RouteMenuEdit, &s_RouteMenuDelete,
                     &s_RouteMenuDuplicate, &s_RouteMenuSaveAs, &s_RouteMenuMove, &s_RouteMenuInfo});
  s_vChain(&s_RouteMenuTravel, {&s_RouteMenuForward, &s_RouteMenuReverse});
  s_vChain(&s_RouteMenuDelete, {&s_RouteMenuDelSelected, &s_RouteMenuDelAll});
  s_vChain(nullptr, {&s_RouteEditMenuReorder, &s_RouteEditMenuDelete});
  s_vChain(nullptr, {&s_GroupSearchJumpTo, &s_GroupSearchDelete});
  s_vChain(nullptr, {&s_TrackMenuEdit, &s_TrackMenuDelete, &s_TrackMenuDuplicate, &s_TrackMenuSaveAs, &s_TrackMenuMove});
  s_vChain(&s_TrackMenuDelete, {&s_TrackMenuDelSelected, &s_TrackMenuDelAll});
  s_vChain(&s_RoveloMenuDelete, {&s_RoveloMenuDelSelected, &s_RoveloMenuDelAll});
  // Linked once with both optional flags off, so a waypoint inside a route never gets the keepfix
  // or circle entry, whatever the settings are.
  s_vWaypointChain(s_RouteWaypointMenu, true, true, false, false);
  T_NAV_GROUP_vLinkOptionsMenu();
  T_NAV_GROUP_vLinkWaypointMenus();
  T_NAV_GROUP_vLinkRoveloMenu();
}

// A setting counts as on only if it can be read and is true; a failed read counts as off.
bool s_bItem(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) && b != FALSE;
}
bool s_bNavEnabled(void) { return NAV_SEAM(U_NAV_VECTRO_bIsVectroNavigationEnabled)() != FALSE; }

// Every state of a tree back to idle (bounded: the trees are small and static).
void s_vResetTree(ITEM* pFirst, U32 u32Depth = 0) {
  // Depth 4 and 32 entries per level are the same limits as in drawing, so every entry that can be
  // drawn is also reset.
  if (u32Depth > 4) return;
  U32 guard = 0;
  for (ITEM* it = pFirst; it != nullptr && guard < 32; it = it->next, guard++) {
    it->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
    if (it->first_child != nullptr) s_vResetTree(it->first_child, u32Depth + 1);
  }
}

// The options window also serves the multi-select menus, and the browse window also the search
// results.
POPUP_MENU_WINDOW s_OptionsMenu;
POPUP_MENU_WINDOW s_BrowseMenu;
POPUP_MENU_WINDOW s_EditMenu;
// The menu window that is up. The key callback gets no window argument, so s_bKeys can find its
// menu only through this pointer.
POPUP_MENU_WINDOW* s_pOpen = nullptr;

BOOLEAN s_bKeys(MSG_KEY_CHANGE* pKey) { return T_NAV_GROUP_bMenuWindowHandleKeys(s_pOpen, pKey); }
void s_vDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap) {
  // Draws only for the window now open; a draw call for a menu window that has been replaced does
  // nothing.
  if (s_pOpen != nullptr && pWindow == &s_pOpen->window) T_NAV_GROUP_vMenuWindowDraw(s_pOpen, pBitmap);
}

void s_vOpen(POPUP_MENU_WINDOW* pWin, ITEM* pFirst, POINT anchor) {
  // The entries are static and keep the states of their last use, so an old highlight or expanded
  // submenu has to go before the first entry is lit. Key handling relies on finding one
  // highlighted entry.
  s_vResetTree(pFirst);
  *pWin = POPUP_MENU_WINDOW{};
  pWin->window.strTitle = nullptr;
  pWin->window.bActive = TRUE;
  pWin->window.ptAnchor = anchor;
  pWin->window.pKeyHandleFunc = s_bKeys;
  pWin->window.pDrawFunc = s_vDraw;
  pWin->pMenu = pFirst;
  pFirst->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  s_pOpen = pWin;
  // From here on T_NAV_GROUP_bHandleKeys sends the keys to this menu.
  g.pPopupWindow = &pWin->window;
}

void s_vClose(POPUP_MENU_WINDOW* pWin) {
  s_vResetTree(pWin->pMenu);
  T_NAV_GROUP_vClosePopupWindow(&pWin->window);
  // Both pointers are cleared only if they still name this window, so closing it can't drop
  // another popup that has taken its place.
  if (g.pPopupWindow == &pWin->window) g.pPopupWindow = nullptr;
  if (s_pOpen == pWin) s_pOpen = nullptr;
}

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }

}  // namespace

void T_NAV_GROUP_vLinkOptionsMenu(void) {
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // Five entries are always there; the backtrack and stop-recording entries can follow, which
  // fills all seven places.
  ITEM* top[7] = {&s_MenuNew, &s_MenuSelectMultipleItems, &s_MenuSearchBy, &s_MenuSelectAllAnd, &s_MenuSetAsDefault};
  U32 n = 5;
  bool bRovelo = false;
  // In a Unicode language, or if no Vectro was ever connected, the menu keeps its five basic
  // entries and offers no new rovelo.
  if (!wide && NAV_SEAM(U_NAV_VECTRO_bIsVectroConnectedBefore)() != FALSE) {
    const bool ipne = s_bItem(FCID("IPNE"));
    const bool ipno = s_bItem(FCID("IPNO"));
    const bool recording = NAV_SEAM(T_VECTRO_bIsRoveloRecordActive)() != FALSE;
    // A new rovelo can be started only while none is being recorded and IPNO is off. The stop
    // entry needs a running recording, so the two are never offered together.
    bRovelo = !recording && !ipno;
    if (ipne && s_bItem(FCID("CTRE"))) top[n++] = &s_MenuBackTrack;
    if (recording) top[n++] = &s_MenuStopRoveloRecording;
  }
  // Relinks the whole top level each time, so an optional entry from an earlier opening drops out
  // once its condition no longer holds.
  for (U32 i = 0; i < n; i++) {
    top[i]->parent = nullptr;
    top[i]->last = i > 0 ? top[i - 1] : nullptr;
    top[i]->next = i + 1 < n ? top[i + 1] : nullptr;
  }
  if (bRovelo) {
    s_vChain(&s_MenuNew, {&s_MenuNewGroup, &s_MenuNewWaypoint, &s_MenuNewRoute, &s_MenuNewRovelo});
  } else {
    s_vChain(&s_MenuNew, {&s_MenuNewGroup, &s_MenuNewWaypoint, &s_MenuNewRoute});
  }
  // The export to the Vectro needs its navigation enabled and a language that is not Unicode;
  // otherwise the chain ends at the icon entry.
  if (!wide && s_bNavEnabled()) {
    s_vChain(&s_MenuSelectMultipleItems, {&s_MenuSMDelete, &s_MenuSMExport, &s_MenuSMDuplicate, &s_MenuSMMove,
                                          &s_MenuSMShow, &s_MenuSMHide, &s_MenuSMSetIcon, &s_MenuSMExportToVectro});
  } else {
    s_vChain(&s_MenuSelectMultipleItems, {&s_MenuSMDelete, &s_MenuSMExport, &s_MenuSMDuplicate, &s_MenuSMMove,
                                          &s_MenuSMShow, &s_MenuSMHide, &s_MenuSMSetIcon});
  }
}

void T_NAV_GROUP_vLinkWaypointMenus(void) {
  const bool ipne = s_bItem(FCID("IPNE"));
  // The version is asked for only if IPNE is on, so the circle entry never appears without the
  // keepfix entry.
  const bool v3 = ipne && T_NAV_bIsVectroVersion3() != FALSE;
  s_vWaypointChain(s_WaypointMenu, false, true, ipne, v3);
  s_vWaypointChain(s_PeerWaypointMenu, false, false, ipne, v3);
}

void T_NAV_GROUP_vLinkRoveloMenu(void) {
  // The two entries that navigate to the start or end of the track exist only while Vectro
  // navigation is enabled. The delete submenu does not depend on this and is linked in s_vBuild.
  if (s_bNavEnabled()) {
    s_vChain(nullptr, {&s_RoveloMenuEdit, &s_RoveloMenuNavStart, &s_RoveloMenuNavEnd, &s_RoveloMenuDelete,
                       &s_RoveloMenuDuplicate, &s_RoveloMenuMove, &s_RoveloMenuInfo});
  } else {
    s_vChain(nullptr, {&s_RoveloMenuEdit, &s_RoveloMenuDelete, &s_RoveloMenuDuplicate, &s_RoveloMenuMove,
                       &s_RoveloMenuInfo});
  }
}

GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pOptionsMenuTree(void) {
  s_vBuild();
  // Linked again on every call, not just in s_vBuild, because the settings may have changed since
  // the menu was last opened.
  T_NAV_GROUP_vLinkOptionsMenu();
  return &s_MenuNew;
}

GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pItemMenuTree(U16 u16Item) {
  s_vBuild();
  if (NAV_bIsGroupLink(u16Item)) return &s_GroupMenuOpen;
  if (NAV_bIsWaypointLink(u16Item)) {
    // The directory decides before the bank does: inside a route every waypoint gets the route
    // menu, even one from another bank.
    if (NAV_bIsRouteLink(g.u16CurrentGroupID)) return &s_RouteWaypointMenu.reorder;
    T_NAV_GROUP_vLinkWaypointMenus();
    // Bank 0 is this unit's own data and gets the full menu. A peer's waypoint starts at cursorTo,
    // without the entries that edit, delete, duplicate or move it.
    return NAV_u32Bank(u16Item) == 0 ? &s_WaypointMenu.edit : &s_PeerWaypointMenu.cursorTo;
  }
  if (NAV_bIsRouteLink(u16Item)) return &s_RouteMenuOpen;
  if (NAV_bIsTrackLink(u16Item)) return &s_TrackMenuEdit;
  if (NAV_bIsRoveloLink(u16Item)) {
    T_NAV_GROUP_vLinkRoveloMenu();
    return &s_RoveloMenuEdit;
  }
  return nullptr;
}

const char* T_NAV_GROUP_pMenuText(const GROUP_MGR_MENU_ITEM* pItem) {
  // The text at index 0 is the English one, whatever language is shown; an entry without a name
  // gives an empty string.
  return pItem != nullptr && pItem->strName != nullptr ? pItem->strName[0] : "";
}

void T_NAV_GROUP_vOpenOptionsMenu(void) {
  GROUP_MGR_MENU_ITEM* first = T_NAV_GROUP_pOptionsMenuTree();
  // The menu hangs down from y 505. With all seven entries it needs 7 * 39 + 2 = 275 pixels, so
  // T_NAV_GROUP_vPlaceMenu never has to raise it.
  s_vOpen(&s_OptionsMenu, first, POINT{g.PtItemListRightClickMenu.x - 3, 505});
}

BOOLEAN T_NAV_GROUP_bOpenItemMenu(U16 u16Item) {
  GROUP_MGR_MENU_ITEM* first = T_NAV_GROUP_pItemMenuTree(u16Item);
  // A link of no known kind has no menu. The function then returns before anything is opened, and
  // a popup already up stays as it is.
  if (first == nullptr) return FALSE;
  s_vOpen(&s_BrowseMenu, first, g.PtItemListRightClickMenu);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bOpenRouteEditMenu(void) {
  s_vBuild();
  s_vOpen(&s_EditMenu, &s_RouteEditMenuReorder, g.PtItemListRightClickMenu);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bOpenMultiSelectMenu(U16 u16Item, BOOLEAN bSelected) {
  s_vBuild();
  const GROUP_MGR_MULTI_SELECT_MODE kind = g.GroupMultiSelectMode;
  ITEM* first = nullptr;
  // Sharing and locking offer a single entry, select or deselect. Both run the same action,
  // T_NAV_GROUP_vSelectItem; only the label follows bSelected.
  if (kind == GROUP_MULTI_SELECT_SHARE || kind == GROUP_MULTI_SELECT_LOCK) {
    first = bSelected ? &s_MenuMSBDeselectForShareOrLock : &s_MenuMSBSelectForShareOrLock;
    s_vChain(nullptr, {first});
  } else if (kind == GROUP_MULTI_SELECT_DUPLICATE) {
    // While duplicating, or setting icons below, a directory can only be opened from this menu,
    // not selected.
    first = NAV_bIsRouteLink(u16Item) ? &s_MenuMSBOpen : &s_MenuMSBOpenForDuplicate;
    s_vChain(nullptr, {first});
  } else if (kind == GROUP_MULTI_SELECT_SETWAYPOINTICON) {
    first = &s_MenuMSBOpen;
    // Linking it again as a single entry is needed: the same open entry is followed by select or
    // deselect in the last branch, and that link would otherwise remain.
    s_vChain(nullptr, {first});
  } else {
    first = &s_MenuMSBOpen;
    s_vChain(nullptr, {first, bSelected ? &s_MenuMSBDeselect : &s_MenuMSBSelect});
  }
  s_vOpen(&s_OptionsMenu, first, g.PtItemListRightClickMenu);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bOpenSearchResultMenu(void) {
  s_vBuild();
  s_vOpen(&s_BrowseMenu, &s_GroupSearchJumpTo, g.PtItemListRightClickMenu);
  return TRUE;
}

POPUP_MENU_WINDOW* T_NAV_GROUP_pOpenMenu(void) {
  // The pointer alone is not enough, as a window can be made inactive without s_vClose having
  // cleared it.
  return s_pOpen != nullptr && s_pOpen->window.bActive ? s_pOpen : nullptr;
}

BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_MENU_WINDOW* pWindow, MSG_KEY_CHANGE* pKey) {
  if (pWindow == nullptr || pKey == nullptr || pWindow->pMenu == nullptr) return FALSE;
  ITEM* it = pWindow->pMenu;
  U32 guard = 0;
  // Finds the highlighted entry by walking along the siblings and stepping into the children of an
  // expanded one. This works because exactly the entries above the highlighted one are expanded.
  // After 64 steps the search gives up, and without a highlighted entry the key is not consumed.
  while (it != nullptr && it->status != GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED && guard++ < 64)
    it = it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED ? it->first_child : it->next;
  if (it == nullptr || it->status != GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return FALSE;

  // EXIT closes the whole menu from any level; going back a single level is done with WEST.
  if (pKey->key == KEY_BIT_EXIT) {
    s_vClose(pWindow);
    return TRUE;
  }
  // Other keys are refused but still consumed, so zoom, MARK or GO TO have no effect while a menu
  // is open.
  if (pKey->key != KEY_BIT_CURSOR) {
    s_vBad();
    return TRUE;
  }
  switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      ITEM* to = nullptr;
      if (pKey->cursor == CURSOR_NORTH) {
        // The highlight wraps around within its level: NORTH on the first of three entries runs
        // along the next links to the third, SOUTH on the third goes back to the first. A single
        // entry finds itself and gives the bad click.
        to = it->last;
        if (to == nullptr)
          for (to = it; to->next != nullptr;) to = to->next;
      } else {
        to = it->next;
        if (to == nullptr)
          for (to = it; to->last != nullptr;) to = to->last;
      }
      if (to == it) {
        s_vBad();
        return TRUE;
      }
      it->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
      to->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
      s_vGood();
      return TRUE;
    }
    case CURSOR_EAST: {
      if (it->first_child != nullptr) {
        // The entry changes from highlighted to expanded as its first child takes the highlight,
        // so there is still just one highlighted entry. Resetting the children first removes
        // states left from an earlier visit.
        it->status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
        s_vResetTree(it->first_child);
        it->first_child->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        s_vGood();
        return TRUE;
      }
      // The menu is closed before its action runs, because the action may open a popup of its own,
      // such as the route information, and closing afterwards could disturb it. The action is read
      // out first.
      void (*action)(U32) = it->p2Function;
      s_vClose(pWindow);
      // Called through T_NAV_GROUP_bHandleKeys, this is a second take of a lock the same task
      // already holds, so every take needs its own unlock below.
      L_MUTEX_LockWait(RES_NAV_DATA);
      if (action != nullptr) action(0);
      // After these actions the groups are scanned from the root, still under the same lock, so no
      // other holder of it sees the data between the action and the scan.
      if (action == T_NAV_GROUP_vDeleteAllInstancesTrack || action == T_NAV_GROUP_vRouteEditDelete ||
          action == T_NAV_GROUP_vSelectAllAndShow || action == T_NAV_GROUP_vSelectAllAndHide ||
          action == T_NAV_GROUP_vSelectAllAndShare || action == T_NAV_GROUP_vSelectAllAndLock)
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
      L_MUTEX_Unlock(RES_NAV_DATA);
      return TRUE;
    }
    case CURSOR_WEST:
      // In a submenu WEST hands the highlight back to the parent; that ends its expanded state, so
      // the submenu is no longer drawn. On the top level there is nothing to go back to and the
      // menu closes.
      if (it->parent != nullptr) {
        it->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
        it->parent->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        s_vGood();
      } else {
        s_vClose(pWindow);
      }
      return TRUE;
    default:
      s_vBad();
      return TRUE;
  }
}

void T_NAV_GROUP_vPlaceMenu(POINT pAnchor, U32 u32Entries, S32 s32Fill, S32* pLeft, S32* pTop) {
  const S32 height = static_cast<S32>(39 * u32Entries);
  S32 top = pAnchor.y;
  // Raises a menu that would reach below the screen, with y pointing up. Five entries are 195
  // high; at anchor y 100, less than 197, the top becomes 100 + 195 - 100 + 2 = 197, whatever the
  // anchor was.
  if (pAnchor.y < height + 2) top += height - pAnchor.y + 2;
  S32 shift = 0;
  // Moves the menu left when anchor plus width reaches 1024. Anchor x 900 with width 208 gives
  // 1108, a shift of 85 and a left edge of 816; at x 500 there is no shift and the left edge is
  // 501.
  if (pAnchor.x + s32Fill >= 1024) shift = pAnchor.x + s32Fill - 1023;
  // Either result may be left out by passing null.
  if (pLeft != nullptr) *pLeft = pAnchor.x - shift + 1;
  if (pTop != nullptr) *pTop = top;
}
