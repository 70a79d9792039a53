// The data manager's popup menus: the static menu trees, the entries linked in or out just before
// a menu opens (trolling-motor entries, 16-bit languages), opening them over the list and their
// keys. Runs on the navigation task under RES_NAV_DATA like the rest of the manager.
#pragma once

#include "base/types.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_actions.h"
#include "nav/manager/tree/t_nav_group_clip.h"
#include "nav/manager/tree/t_nav_group_delete.h"

// One menu entry; siblings form a doubly linked list, a submenu hangs from first_child.
struct GROUP_MGR_MENU_ITEM {
  GROUP_MGR_MENU_ITEM_STATE status;
  DB_TEXT_TABLE strName;
  GROUP_MGR_MENU_ITEM* parent;
  GROUP_MGR_MENU_ITEM* first_child;
  void (*p2Function)(U32 u32Unused);
  GROUP_MGR_MENU_ITEM* last;
  GROUP_MGR_MENU_ITEM* next;
};
struct POPUP_MENU_WINDOW {
  POPUP_WINDOW window;
  GROUP_MGR_MENU_ITEM* pMenu;
};

// The options menu of the lower bar (browse mode).
void T_NAV_GROUP_vOpenOptionsMenu(void);
// The menu of the highlighted item u16Item (browse mode); FALSE when the item has none.
BOOLEAN T_NAV_GROUP_bOpenItemMenu(U16 u16Item);
// The key handler of every popup menu.
BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_MENU_WINDOW* pWindow, MSG_KEY_CHANGE* pKey);
// The open menu (null when none).
POPUP_MENU_WINDOW* T_NAV_GROUP_pOpenMenu(void);
// Relinking of the conditional entries (exposed for tests).
void T_NAV_GROUP_vLinkOptionsMenu(void);
void T_NAV_GROUP_vLinkWaypointMenus(void);
void T_NAV_GROUP_vLinkRoveloMenu(void);
// The trees' first entries (tests, navsim).
GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pOptionsMenuTree(void);
GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pItemMenuTree(U16 u16Item);
// The English text of an entry (the table's entry 0) for logs and tools.
const char* T_NAV_GROUP_pMenuText(const GROUP_MGR_MENU_ITEM* pItem);

// Where a menu of u32Entries entries and fill width s32Fill anchored at pAnchor lies: its left edge
// and top edge (y grows upwards). Moved up to end at y 1, moved left to end at the screen edge.
void T_NAV_GROUP_vPlaceMenu(POINT pAnchor, U32 u32Entries, S32 s32Fill, S32* pLeft, S32* pTop);

// Drawing: the open menu's levels over the list (the window's draw function), one level with its
// expanded submenu (FALSE for an empty menu), and a level's fill width.
void T_NAV_GROUP_vMenuWindowDraw(POPUP_MENU_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pFirst, POINT anchor, U32 u32Depth);
S32 T_NAV_GROUP_s32MenuFillWidth(const GROUP_MGR_MENU_ITEM* pFirst);

// Actions of the menus that live in other modules: the multi-selection and select-all actions
// (t_nav_group_select) and the route and track info (t_nav_group_info).
#define T_NAV_GROUP_MENU_ACTIONS(X)                                                                     \
  X(T_NAV_GROUP_vSelectMultipleAndDelete) X(T_NAV_GROUP_vSelectMultipleAndExport)                      \
  X(T_NAV_GROUP_vSelectMultipleAndDuplicate) X(T_NAV_GROUP_vSelectMultipleAndMove)                     \
  X(T_NAV_GROUP_vSelectMultipleAndShow) X(T_NAV_GROUP_vSelectMultipleAndHide)                          \
  X(T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon) X(T_NAV_GROUP_vSelectMultipleAndExportToVectro)     \
  X(T_NAV_GROUP_vSelectAllAndDelete) X(T_NAV_GROUP_vSelectAllAndExport) X(T_NAV_GROUP_vSelectAllAndShow) \
  X(T_NAV_GROUP_vSelectAllAndHide) X(T_NAV_GROUP_vRouteInfo) X(T_NAV_GROUP_vRoveloInfo)
// The group forms (t_nav_group_groups).
void T_NAV_GROUP_vNewGroup(U32 u32Unused);
void T_NAV_GROUP_vEditGroup(U32 u32Unused);
void T_NAV_GROUP_vAddRemoveGroup(U32 u32Unused);
// The waypoint forms (t_nav_group_wpt).
void T_NAV_GROUP_vNewWaypoint(U32 u32Unused);
void T_NAV_GROUP_vEditWaypoint(U32 u32Unused);
void T_NAV_GROUP_vSaveAsWaypoint(U32 u32Unused);
// The track forms (t_nav_group_track).
void T_NAV_GROUP_vEditTrack(U32 u32Unused);
void T_NAV_GROUP_vSaveAsTrack(U32 u32Unused);
void T_NAV_GROUP_vEditRovelo(U32 u32Unused);
// The route forms and modes (t_nav_group_route).
void T_NAV_GROUP_vNewRoute(U32 u32Unused);
void T_NAV_GROUP_vEditRoute(U32 u32Unused);
void T_NAV_GROUP_vSaveAsRoute(U32 u32Unused);
void T_NAV_GROUP_vAddRemoveRoute(U32 u32Unused);
void T_NAV_GROUP_vRouteEditReorder(U32 u32Unused);
void T_NAV_GROUP_vRouteEditDelete(U32 u32Unused);
// The searches (t_nav_group_search).
void T_NAV_GROUP_vSearchByName(U32 u32Unused);
void T_NAV_GROUP_vSearchByDistance(U32 u32Unused);
void T_NAV_GROUP_vSearchByDate(U32 u32Unused);
void T_NAV_GROUP_vSearchByIcon(U32 u32Unused);
void T_NAV_GROUP_vSearchByIconCategory(U32 u32Unused);
void T_NAV_GROUP_vSearchJumpTo(U32 u32Unused);
void T_NAV_GROUP_vSearchDeleteEX(U32 u32Unused);
// The small menu of a group (or a route being opened) in a multi-selection, by its kind.
BOOLEAN T_NAV_GROUP_bOpenMultiSelectMenu(U16 u16Item, BOOLEAN bSelected);
// The search-result menu ("Jump To", "Delete") at the highlighted row.
BOOLEAN T_NAV_GROUP_bOpenSearchResultMenu(void);
// The route-edit menu ("Reorder", "Delete") at the highlighted row of the edited route.
BOOLEAN T_NAV_GROUP_bOpenRouteEditMenu(void);
#define T_NAV_GROUP_DECLARE_ACTION(name) void name(U32 u32Unused);
T_NAV_GROUP_MENU_ACTIONS(T_NAV_GROUP_DECLARE_ACTION)
#undef T_NAV_GROUP_DECLARE_ACTION
