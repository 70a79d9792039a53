// The route edit dialog of the navigation edit dialog frame (state NAV_EDIT_ROUTE): a route's
// name (four characters), its points picked from the list of all waypoints, moved up or down or
// deleted through a small point menu, and saved into the route's slot. The name is edited as
// 16-bit text in every language, as the waypoint dialog does (t_nav_edit_name).
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"
#include "nav/store/t_nav_twr_sort.h"

typedef enum tag_RTE_EDIT_STATE : U32 {
  RTE_EDIT_NONE = 0,
  RTE_EDIT_NAME = 1,
  RTE_EDIT_NAME_VALUE = 2,
  RTE_EDIT_WPTS = 3,
  RTE_EDIT_WPTS_ALL = 4,
  RTE_EDIT_WPTS_RTE = 5,
  RTE_EDIT_MENU_UP = 6,
  RTE_EDIT_MENU_DOWN = 7,
  RTE_EDIT_MENU_DEL = 8,
  RTE_EDIT_SAVE = 9,
} RTE_EDIT_STATE;

constexpr S32 RTE_EDIT_NAME_END = 8;   // the name holds 4 characters (byte offsets 0 to 6)
constexpr S32 RTE_EDIT_LIST_ROWS = 8;  // rows of each list

typedef struct {
  S32 nPosition;  // name: byte offset of the character; waypoint list: the selected entry
  S32 nTop;       // the first waypoint-list entry on screen
  U16* au16SortedIndexes;  // the frame's shared buffer: all waypoints, sorted
  RTE_EDIT_STATE eState;
  U32 nCount;  // entries of the waypoint list
  NAV_WPT_SORT_ORDER eSortBy;
  S32 nRtePosition;  // the selected route point
  S32 nRteTop;       // the first route point on screen
  U32 nIndex;        // the route slot
  ROUTE Route;       // working copy; sName as 16-bit big-endian text
  U32 nLang;
  void (*pSave)(U32 nIndex);
  void (*pCancel)(U32 nIndex);
  BOOLEAN bDirty;
  BOOLEAN bWide;         // a 16-bit language at opening
  BOOLEAN bNameStepped;  // a name character was changed
  char sStoredName[20];  // the name field as stored
} RTE_EDIT;

// Opens the dialog for route slot nIndex (0 to 49; nothing opens for another).
void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_TABLE pTitle);
// For the frame (RES_NAV_EDIT held): every key of state 8 (FALSE for keys other than EXIT and
// the cursor key), the drawing.
BOOLEAN T_NAV_vEditRouteHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vEditRouteRender(BITMAP* pBitmap);
// Saves and closes (also Yes of "Save Changes?"); closes without saving (No of "Save Changes?",
// Yes of "Discard Incomplete Route?").
void T_NAV_vERSave(void);
void T_NAV_vERCancel(void);
// The point menu's box on a bitmap s32ScreenWidth wide (left, bottom, width, height; its rows).
void T_NAV_EDIT_vRoutePointMenuBox(S32 s32ScreenWidth, S32* pX, S32* pY, U32* pW, U32* pH);
// A copy of the record (tools and tests).
RTE_EDIT T_NAV_EDIT_sGetRteEdit(void);
