// The data manager's generic edit window: one modal popup over the manager (or over a view, for
// the forms opened outside it) holding labelled rows, each row a value of a kind that decides how
// it is shown and how the cursor keys change it. Forms fill a row table and a window record and
// hand the window to the manager's popup slot; this module runs its keys (navigation task, under
// RES_NAV_DATA for validation, save, cancel and destroy), steps the values and draws it (view
// task, RES_NAV_DATA held by the manager's layer).
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "nav/manager/t_nav_group.h"

// Row kinds and mask characters (the value is the character's code).
enum GROUP_MGR_EDIT_TYPE : U8 {
  EDIT_TYPE_INVALID = 0,
  EDIT_TYPE_SAVE = 10,
  EDIT_TYPE_STATIC = ' ',
  EDIT_TYPE_00 = '0',
  EDIT_TYPE_01 = '1',
  EDIT_TYPE_03 = '3',
  EDIT_TYPE_05 = '5',
  EDIT_TYPE_07 = '7',
  EDIT_TYPE_09 = '9',
  EDIT_TYPE_ICON_ARRAY = 'A',
  EDIT_TYPE_YESNO = 'B',
  EDIT_TYPE_CHAR = 'C',
  EDIT_TYPE_ICON = 'I',
  EDIT_TYPE_STRING_LIST = 'L',
  EDIT_TYPE_MIXED_CHAR = 'M',
  EDIT_TYPE_COLOR = 'O',
  EDIT_TYPE_ROVELOSTYLE = 'P',
  EDIT_TYPE_ROVELOCOLOR = 'R',
  EDIT_TYPE_NS = 'S',
  EDIT_TYPE_TRACKSTYLE = 'T',
  EDIT_TYPE_CHAR_U = 'U',
  EDIT_TYPE_ICON_VAR = 'V',
  EDIT_TYPE_EW = 'W',
};

// One row; a row whose name is null ends a table.
struct EDIT_FIELD {
  DB_TEXT_TABLE name;
  S16 highlight;  // -1 not current; 0 current, whole value; k > 0 text cursor on position k
  GROUP_MGR_EDIT_TYPE type;
  U16 string_len;      // character positions of a text row (1 for single-value rows)
  char* value_string;  // a text row's buffer (8-bit or 16-bit big-endian), else one U8
  const char* candidate_mask;
  S16 left_part_percent;
  BOOLEAN bInactive;
  void (*pHookDataFunc)(struct POPUP_EDIT_WINDOW* pWindow);
  const void* pDisplayList;
  U16 nDisplayList;
  BOOLEAN bDisabled;
};

struct POPUP_EDIT_WINDOW {
  POPUP_WINDOW window;
  EDIT_FIELD* pEditFields;
  BOOLEAN bDirty;
  BOOLEAN (*pUpdateDataFunc)(POPUP_EDIT_WINDOW* pWindow);
  void (*pSaveFunc)(void* pData, U32 u32Index);
  void (*pCancelFunc)(U32 u32Index);
  void* pData;
  U32 u32Index;
  BOOLEAN bOutside;
};

constexpr U8 EDIT_STEP_NONE = 255;
constexpr U32 EDIT_MAX_ROWS = 16;  // rows a table may hold before its end row

// The step rules of the row kinds: the value after old_value at a position (or of a row) of kind
// cMask, forwards or backwards; 8-bit positions use the low byte. pDisplayList: the list of a
// list kind ('A': U16 icon ids, else entries counted by nDisplayList).
U16 T_NAV_GROUP_cEditWindowStepValue(const void* pDisplayList, U16 nDisplayList, U16 u16Old, char cMask,
                                     BOOLEAN bForward);

// Opens a filled window as the manager's popup: first selectable row current, not dirty, active.
void T_NAV_GROUP_vOpenEditWindow(POPUP_EDIT_WINDOW* pWindow);
// The open edit window, or null.
POPUP_EDIT_WINDOW* T_NAV_GROUP_pEditWindow(void);
void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_EDIT_WINDOW* pWindow, MSG_KEY_CHANGE* pKey);
void T_NAV_GROUP_vEditWindowSaveAndExit(void);
void T_NAV_GROUP_vEditWindowCancelAndExit(void);
// The text editor is up (a text row's position above 0).
BOOLEAN T_NAV_GROUP_bEditMenuChange(void);
// The open window is a mark icon picker (MARK saves it).
void T_NAV_GROUP_vSetMarkFlag(BOOLEAN bMark);
// The open window creates a new group or waypoint whose default-name number was taken: the
// number goes back when the form ends without saving.
void T_NAV_GROUP_vSetNewItemCreated(BOOLEAN bGroup, BOOLEAN bWaypoint);
// The editor's title for a row label and a window title (English tables' entry 0 compared).
const char* T_NAV_GROUP_pEditorTitle(DB_TEXT_TABLE rowLabel, DB_TEXT_TABLE windowTitle);
// Forgets every edit-window state (tests, navsim).
void T_NAV_GROUP_vResetEditState(void);
