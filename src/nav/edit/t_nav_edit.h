// The navigation edit dialog frame: which of the navigation task's small modal dialogs is open
// (one at a time), their opening and closing, the one layer that draws the open dialog
// (NAV_EDIT_LAYER, view task) and the one key handler that the navigation task offers every key
// first. RES_NAV_EDIT (recursive) guards the state word and every dialog record: setups, keys,
// drawing, the confirmation answers and the resets all hold it while they change or read them.
// Everything the frame calls outside the navigation area goes through T_NAV_EDIT_SEAMS.
#pragma once

#include <string>

#include "base/g_types.h"
#include "base/key_types.h"
#include "base/types.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/ais_pool.h"
#include "gfx/view/u_view.h"

typedef enum tag_NAV_EDIT_STATE : U32 {
  NAV_EDIT_NONE = 0,
  NAV_EDIT_SELECT_TRACK = 1,
  NAV_EDIT_CURRENT_TRACK_APPEARANCE = 2,
  NAV_EDIT_TRACK = 3,
  NAV_EDIT_TRACK_DEFAULT = 4,
  NAV_EDIT_SELECT_WAYPOINT = 5,
  NAV_EDIT_WAYPOINT = 6,
  NAV_EDIT_SELECT_ROUTE = 7,
  NAV_EDIT_ROUTE = 8,
  NAV_EDIT_ROUTE_INFO = 9,
  NAV_EDIT_AIS_CPA_LIMIT = 10,
  NAV_AIS_LIST = 11,
  NAV_EDIT_SELECT_TWR_POINT = 12,
  NAV_EDIT_SELECT_TWR_POINT_ACTION = 13,
} NAV_EDIT_STATE;

constexpr U32 NAV_EDIT_SORTED_MAX = 12000;  // the shared index buffer of the lists

// ---- Interfaces of the frame
void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
BOOLEAN T_NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg);
// Closes the open dialog at once: no callback, no tone.
void T_NAV_EDIT_vResetState(void);
// As vResetState, then "SNWS" := 0 (by name) at that priority, never expiring.
void T_NAV_EDIT_vReset(U32 u32Priority);
void T_NAV_EDIT_vResetState_PointAction(void);
NAV_EDIT_STATE T_NAV_EDIT_eGetState(void);
// For the host's menu dump: TRUE while a dialog is open, with "dialog", its title (English), the
// highlighted entry of a waypoint or lake list (its text as the list shows it; "-" on the sort
// row) or of the AIS list (the vessel's MMSI), and no value.
BOOLEAN T_NAV_EDIT_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue);

// ---- For the dialogs of this folder (callers hold RES_NAV_EDIT)
// Fills nothing: sets the state and title, registers the keys (0xFFEF without repeat, 0x10 with
// repeat in four directions, both as a dialog box) and layer 304 with the draw function given
// (the frame's renderer when null) for every view.
void T_NAV_EDIT_vOpen(NAV_EDIT_STATE eState, DB_TEXT_TABLE pTitle, DRAW_FUNCTION* pfnDraw);
// State NONE, keys 0xFFFE and layer 304 unregistered. Nothing when no dialog is open.
void T_NAV_EDIT_vClose(void);
void T_NAV_EDIT_vSetState(NAV_EDIT_STATE eState);
void T_NAV_EDIT_vSetSavedState(NAV_EDIT_STATE eState);
NAV_EDIT_STATE T_NAV_EDIT_eGetSavedState(void);
DB_TEXT_TABLE T_NAV_EDIT_pGetTitle(void);
U16* T_NAV_EDIT_pu16SortedIndexes(void);  // NAV_EDIT_SORTED_MAX entries (24,000 bytes)
void T_NAV_EDIT_vClick(BOOLEAN bGood);
void T_NAV_EDIT_vRedraw(void);
// The text of a table in a language (entry 0 when missing).
const char* T_NAV_EDIT_pcText(DB_TEXT_TABLE pTable, U32 u32Language);

// Three nested rectangles in entry 241 (w x h, then 2 and 4 pixels smaller) from (x, y).
void T_NAV_EDIT_vRowFrame(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h);
// The left edge of a 410-wide dialog centred right of the data-box column.
S32 T_NAV_EDIT_s32DialogX(void);

// ---- Neighbours (a null entry keeps the real call)
struct T_NAV_EDIT_SEAMS {
  ERC (*L_SEMA_Signal)(SEMA sema);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  void (*T_MESSAGEBOX_vSetupConfMessageWithTitle)(const char* pStatement, void (*pNo)(void), void (*pYes)(void),
                                                  BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
  void (*T_NAV_CONF_vSetup)(const char* pStatement, void (*pYes)(void), void (*pNo)(void));
  void (*T_MENU_vRemoveMenus)(void);
  void (*T_NAV_vCursorToAisPoint)(ais_DeviceInfo* pTarget);
  BOOLEAN (*T_NAV_bIsVectroVersion3)(void);
  U32 (*T_INFO_u32XOrigin)(void);
  // The chart task's lake lists (type 0 the lake-chart card, 1 the prediction card).
  U32 (*U_CHART_GENERIC_nLakeListGetNumberOfRecords)(U32 u32Type);
  BOOLEAN (*U_CHART_GENERIC_bLakeListIsRecordValid)(U32 u32Index, U32 u32Type);
  const char* (*U_CHART_GENERIC_pcLakeListGetName)(U32 u32Index, U32 u32Type);
  BOOLEAN (*U_CHART_GENERIC_bLakeListIsHiDef)(U32 u32Index);
  const char* (*U_CHART_GENERIC_pcLakeListGetInfo1)(U32 u32Index);
  const char* (*U_CHART_GENERIC_pcLakeListGetInfo2)(U32 u32Index);
  double (*U_CHART_GENERIC_dLakeListGetLatitude)(U32 u32Index);
  double (*U_CHART_GENERIC_dLakeListGetLongitude)(U32 u32Index);
  S32 (*U_CHART_GENERIC_s32LakeListGetChartScale)(U32 u32Index);
  // The menu task's mask behind the point list and its action list.
  void (*T_MENU_vDrawMaskBackground)(BITMAP* pBitmap);
  // The menu task's least menu width (the waypoint and lake lists are at least as wide).
  U32 (*T_MENU_u32GetMinMenuWidth)(void);
};
void T_NAV_EDIT_vSetSeams(const T_NAV_EDIT_SEAMS* pSeams);
extern T_NAV_EDIT_SEAMS g_NavEditSeams;
