// The navigation edit dialog frame: which of the navigation task's small modal dialogs is open
// (one at a time), their opening and closing, the one layer that draws the open dialog
// (NAV_EDIT_LAYER, view task) and the one key handler that the navigation task offers every key
// first. RES_NAV_EDIT (recursive) guards the state word and every dialog record: setups, keys,
// drawing, the confirmation answers and the resets all hold it while they change or read them.
// It is the dialogs' draw lock (T_NAV_EDIT_vNameDrawLocks): the view task holds it for the whole
// frame of the layer. Lock order: RES_NAV_EDIT before RES_NAV_DATA and RES_AIS_DATA, which the
// dialogs take inside it; a task holding either of those never waits for RES_NAV_EDIT (the AIS
// decoder hands a removal over through an atomic, T_NAV_vDeleteTargetListIndex).
// Its neighbours that tests answer (clicks, keys, layers, the confirmation box, the menus, the
// readout column's origin, the chart task's lake lists) are reached through NAV_SEAMS.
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

// Names RES_NAV_EDIT as the draw lock of the frame's renderer and of the AIS list's draw (done by
// every opening, before the layer is registered).
void T_NAV_EDIT_vNameDrawLocks(void);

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

