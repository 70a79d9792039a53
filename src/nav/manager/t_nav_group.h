// The navigation data manager ("Waypoints, Routes, Tracks"): the full-screen window over the
// group tree of the navigation store. No task of its own: its state lives here, changed by the
// navigation task (keys, menu actions, notifications, the one-second tick) while it holds
// RES_NAV_DATA, and read by the view task's layer NAV_GROUP_MAIN_LAYER under the same mutex.
// This module holds the state, opening and closing, the refreshes after outside changes, the
// notes with their time-out and the popup-window model. Calls out of the navigation area go
// through NAV_SEAMS (nav/nav_seams.h).
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "ui/menu/t_menu.h"

enum GROUP_MGR_INPUT_STATE : U32 {
  STATE_SLEEP = 0,
  STATE_ITEM_LIST = 1,
  STATE_OPTIONS_MENU = 2,
  STATE_SORTBY_MENU = 3,
};
enum GROUP_MGR_MODE : U32 {
  MODE_INVALID = 0,
  MODE_BROWSE = 1,
  MODE_EDIT_GROUP = 2,
  MODE_EDIT_ROUTE = 3,
  MODE_MULTI_SELECT = 4,
  MODE_SEARCH = 5,
  MODE_PASTE = 6,
  MODE_WAYPOINTSETTINGS = 7,
  MODE_REORDER_WAYPOINT_IN_ROUTE = 8,
  MODE_ROVELO_SETTINGS = 9,
};
enum GROUP_MGR_MULTI_SELECT_MODE : U32 {
  GROUP_MULTI_SELECT_INVALID = 0,
  GROUP_MULTI_SELECT_DELETE = 1,
  GROUP_MULTI_SELECT_EXPORT = 2,
  GROUP_MULTI_SELECT_DUPLICATE = 3,
  GROUP_MULTI_SELECT_MOVE = 4,
  GROUP_MULTI_SELECT_SHARE = 5,
  GROUP_MULTI_SELECT_LOCK = 6,
  GROUP_MULTI_SELECT_SHOW = 7,
  GROUP_MULTI_SELECT_HIDE = 8,
  GROUP_MULTI_SELECT_SETWAYPOINTICON = 9,
  GROUP_MULTI_SELECT_EXPORT_TO_VECTRO = 10,
};
enum GROUP_MGR_MENU_ITEM_STATE : U32 {
  GROUP_MGR_MENU_ITEM_STATE_IDLE = 0,
  GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED = 1,
  GROUP_MGR_MENU_ITEM_STATE_EXPANDED = 2,
};
enum SORTBY_ORDER : U32 {
  SORTBY_ATOZ = 0,
  SORTBY_ZTOA = 1,
  SORTBY_NEWEST = 2,
  SORTBY_OLDEST = 3,
  SORTBY_DISTANCE = 4,
  SORTBY_ICON = 5,
};

constexpr U32 NAV_GROUP_LIST_MAX = 3150;   // entries of a listing
constexpr U32 NAV_GROUP_SHOW_MAX = 32;     // room for rows on screen
constexpr U16 NAV_GROUP_ROWS = 9;          // rows on screen while open
constexpr U32 NAV_GROUP_PATH_DEPTH = 16;   // names of the path bar
constexpr U32 NAV_GROUP_PATH_NAME = 20;    // bytes of one path name
constexpr U16 NAV_GROUP_NO_ITEM = 0xFFFF;

// Every window the manager puts over its list begins with this record.
struct POPUP_WINDOW {
  DB_TEXT_TABLE strTitle;
  BOOLEAN bActive;
  POINT ptAnchor;
  S32 nWidth;
  S32 nHeight;
  const char* const* ppStrFooter;
  void (*pDrawFunc)(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
  BOOLEAN (*pKeyHandleFunc)(MSG_KEY_CHANGE* pKey);
  void (*pDestoryFunc)(void);
  void* pData;
};
// A note over the manager. Its text is held in the note itself (copied when it is shown, cut to
// fit and terminated in the language's form): callers show texts of their own stack frames.
constexpr U32 NAV_GROUP_NOTE_BYTES = 192;
struct POPUP_ALARMWINDOW {
  POPUP_WINDOW window;
  const char* pStrMessage;  // acText, or null for a note without text
  char acText[NAV_GROUP_NOTE_BYTES];
  U32 nUINoteCountdown;  // seconds; 1..65534, any other value keeps the note up
  BOOLEAN (*pExitHandleFunc)(void);
};

// The manager's state (one record; the navigation task writes it under RES_NAV_DATA).
struct NAV_GROUP_MANAGER {
  GROUP_MGR_INPUT_STATE InputState;
  GROUP_MGR_MODE GroupMgrMode;
  GROUP_MGR_MULTI_SELECT_MODE GroupMultiSelectMode;
  void (*FuncPtr_MultiSelectDone)(void);
  U16 u16CurrentGroupID;
  U16 u16ParentGroupID;
  U16 u16CurrentEditGroupID;
  U16 u16ListIDs[NAV_GROUP_LIST_MAX];
  U16 u16ListCount;
  U16 u16MaxShowItems;
  U16 u16FirstShowItemIndexInList;
  U16 u16ShowItemIDs[NAV_GROUP_SHOW_MAX];
  U16 u16ShowItemsCount;
  U16 u16HighlightIndex;
  U16 u16CurrentParentID[NAV_GROUP_LIST_MAX];
  U16 u16CurrentGrandParentID[NAV_GROUP_LIST_MAX];
  U16 u16ShowCurrentParentID[NAV_GROUP_LIST_MAX];
  U16 u16SearchResultListCount;
  U16 u16HighLightSearchResultListIndex;
  char strGroupPath[NAV_GROUP_PATH_DEPTH][NAV_GROUP_PATH_NAME];
  U16 u16CurrentGroupPathDepth;
  char strInstructionText[256];
  char strHighSelectionBarText[64];
  char strLowSelectionBarText[64];
  SORTBY_ORDER SortByOrder;
  S16 s16SortByMenuSelection;
  U16 u16SelectedCount;
  // The multi-selection: the links and the group each was selected in (0xFFFF: none).
  U16 u16SelectedIDs[NAV_GROUP_LIST_MAX];
  U16 u16SelectedIDParents[NAV_GROUP_LIST_MAX];
  U16 u16SelectedIDGrandparents[NAV_GROUP_LIST_MAX];
  // Route positions taken apart by the last toggle, the ids waiting for the card export and the
  // counters of the trolling-motor export.
  BOOLEAN bSelectedWaypointInRoute[NAV_MAX_ROUTE_POINTS];
  U16 u16SelectedForExportCount;
  U16 nWaypointsSelected;
  U16 nRovelosSelected;
  U16 u16NewMarkedWpUid;
  POINT PtItemListRightClickMenu;
  BOOLEAN bWPMWindowUp;
  POPUP_WINDOW* pPopupWindow;
  POPUP_ALARMWINDOW* pPopupAlarmWindow;
  void (*FuncPtr_NavConf_Yes)(void);
  void (*FuncPtr_NavConf_No)(void);
  U32 u32NavTimerCount;
  BOOLEAN bNoteRestart;
  // Editing a group's members: what was added (item id) or removed (bit 31 set), in order, and
  // the group this edit created (deleted again when the edit is discarded), or NAV_GROUP_NO_ITEM.
  U32 u32GroupEditUndoList[NAV_GROUP_LIST_MAX];
  U32 u32GroupEditUndoListCount;
  U16 u16GroupIndexBackupForDelete;
};
extern NAV_GROUP_MANAGER g_NavGroup;

// ---- Opening, closing, queries (navigation task)
// Names RES_NAV_DATA as the draw lock of the manager's layer draws (the list and the two settings
// windows): the view task draws them holding it. Called by the opening before anything is drawn.
void T_NAV_GROUP_vNameDrawLocks(void);
void T_NAV_GROUP_vSetup(void);
void T_NAV_GROUP_vReset(U32 u32Priority);
void T_NAV_GROUP_vShutdown(void);
BOOLEAN T_NAV_GROUP_bIsWPMWindowUp(void);
S32 T_NAV_GROUP_vWindowExist(void);
BOOLEAN T_NAV_GROUP_vKeepInputStateMode(void);
void T_NAV_GROUP_vNavGroup(void);
void T_NAV_GROUP_vClose(void);  // the closing steps (EXIT on a bar, GO TO, reset)
void T_NAV_GROUP_vExitDialog(void);

// ---- Outside changes
void T_NAV_GROUP_vHandleNewData(MESSAGE_NEW_DATA* pMessage);
void T_NAV_GROUP_vRefreshDirectory(void);
void T_NAV_GROUP_vRefreshData(void);
void T_NAV_GROUP_vSetDirectoryForRender(void);
void T_NAV_GROUP_vReturnToBrowseState(void);
void T_NAV_GROUP_vSetCurrentHighlight(U16 u16Uid);

// ---- Notes and popup windows
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pText, U32 u32Seconds);
void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(char* pText, U32 u32Seconds);
void T_NAV_vHandleUpdateNAVUITimer(void);
BOOLEAN T_NAV_GROUP_vExitAlarmMessage(void);
void T_NAV_GROUP_vDrawAlarmMessage(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
void T_NAV_GROUP_vDrawAlarmMessageLeft(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
// The common closing step of a popup window: its destroy function under RES_NAV_DATA, inactive,
// the good click.
void T_NAV_GROUP_vClosePopupWindow(POPUP_WINDOW* pWindow);
// Runs the exit function of an active note (a key or a notification arrived); TRUE when one ran.
BOOLEAN T_NAV_GROUP_bExitNote(void);

// ---- The answers of the manager's confirmation boxes (message-box task): each runs its stored
// action under RES_NAV_DATA and clears it; nothing when none is stored.
void T_NAV_GROUP_vNavConfYes(U32 u32Unused);
void T_NAV_GROUP_vNavConfNo(U32 u32Unused);

// ---- Back to a fresh process (tests, navsim)
void T_NAV_GROUP_vResetState(void);
