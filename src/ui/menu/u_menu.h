// The menu registration interface: every task adds its settings and actions to the menus at
// run time by posting messages to the menu task, and takes them away the same way. A menu, a
// tab and an item are identified by the address of their language text table, never by the
// text: every table, icon, array and limits table handed over must live for the whole run.
// The U_MENU_ functions run in the caller's task; they only build and post a message.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "gfx/view/u_view.h"

// Tab positions run from 0 without gaps, so NUM_TAB_PRIORITIES must stay one above the last entry:
// FOURTEENTH_TAB_PRIORITY is 13 and the count is 14. A new tab means renumbering whatever follows
// it and raising the count. The fixed U32 base lets a variable of this type hold numbers outside
// the list, which MSG_ADD_SUB_MENU depends on when it stores a MENU_PRIORITY in such a field.
typedef enum tag_TAB_PRIORITY : U32 {
  ALARM_TAB_PRIORITY = 0,
  SONAR_TAB_PRIORITY = 1,
  SIDEVIEW_TAB_PRIORITY = 2,
  SONAR_3D_TAB_PRIORITY = 3,
  NAV_TAB_PRIORITY = 4,
  CHART_TAB_PRIORITY = 5,
  Yv_CARTOGRAPHY_TAB_PRIORITY = 6,
  REDERUDI_TAB_PRIORITY = 7,
  SETUP_TAB_PRIORITY = 8,
  SELECT_VIEWS_TAB_PRIORITY = 9,
  ACCESSORY_TAB_PRIORITY = 10,
  NETWORK_TAB_PRIORITY = 11,
  DATA_TAB_PRIORITY = 12,
  // Zero-based like the others, hence 13 for the fourteenth place.
  FOURTEENTH_TAB_PRIORITY = 13,
  // A count, not a position: an array of this size takes the indexes 0 to 13.
  NUM_TAB_PRIORITIES = 14,
} TAB_PRIORITY;

// Tells which member of CONTROL_PARAMETERS a MENU_DESCRIPTOR has filled. There are 20 controls but
// 13 union members, so some controls share one: M_SLIDER_VARIABLE_STEP and M_SLIDER_IMMEDIATE, for
// instance, have no structure of their own. Whoever adds a value must also settle which member
// goes with it, since the union keeps no record of that itself.
typedef enum tag_MENU_CONTROL : U32 {
  M_SLIDER = 0,
  M_PROGRESS_BAR = 1,
  M_SELECTION_BOX = 2,
  M_SELECTION_BUTTONS = 3,
  M_NUMERIC_ENTRY = 4,
  M_ALPHA_NUMERIC_ENTRY = 5,
  M_ACTION = 6,
  M_SUB_MENU = 7,
  M_ACTION_LIST = 8,
  M_ACTION_LIST_SHRUNKEN = 9,
  M_CHECK_LIST = 10,
  M_CHECK_BOX = 11,
  M_ACTION_HOT = 12,
  M_SUB_MENU_HOT = 13,
  // The control that needs step levels beside the limits; M_SLIDER_PARAMETERS has pLevels for
  // them.
  M_SLIDER_VARIABLE_STEP = 14,
  M_SLIDER_IMMEDIATE = 15,
  M_ACTION_EXT = 16,
  M_ANGLE_ADJUST = 17,
  M_LEFT_RIGHT_ACTION = 18,
  // Has no union member, because its parameters enclose a whole slider and more; see
  // M_COMBO_BOX_PARAMETERS.
  M_COMBO_BOX = 19,
} MENU_CONTROL;

// One row of the step levels of a variable-step slider, parallel to its limits table.
typedef struct tag_MENU_STEP_LEVELS {
  // Rows are matched with the limits table by position, so row 2 here belongs to row 2 there.
  // Sorting, inserting or deleting a row in one table without the same change in the other pairs
  // steps with the wrong limits.
  UNIT_TYPE Units;
  float fStep1;
  float fStep2;
} MENU_STEP_LEVELS;

// The enumerators hold the step sizes themselves, not a running index: VAR_STEP_2 is 5, not 2.
// Using one as an array index would therefore go wrong.
typedef enum tag_STEP_LEVEL : U32 { VAR_STEP_1 = 1, VAR_STEP_2 = 5, VAR_STEP_3 = 10 } STEP_LEVEL;

// Carries no argument and no result, so a callback cannot learn which row called it. Two actions
// that must behave differently need two functions, which is why an action list takes an array of
// these.
typedef void (*MENU_FUNCTION)(void);
// The context is the number given at registration, so one function can serve many rows: rows
// registered with contexts 3 and 4 can share it and be told apart by the argument.
typedef BOOLEAN (*GET_CHECK_FUNC)(U32 context);
// Receives the context but not the wanted state, so the function has to work out the new state by
// itself, for example by inverting the one its GET_CHECK_FUNC partner reports.
typedef BOOLEAN (*SET_CHECK_FUNC)(U32 context);

// Sizes two text buffers in the slider, which sets the size of the union and so of each message
// that holds a descriptor. Going from 24 to 32 adds 8 characters twice, 16 bytes per descriptor.
constexpr U32 MENU_VALUE_STRING_CHARS = 24;
constexpr U32 MENU_ALT_NAME_CHARS = 40;  // 39 characters and the terminator

// Fields marked (menu task) are left zero by every registration.
struct M_SLIDER_PARAMETERS {
  // The setting is named by its id, not by a pointer to its value, so a registration carries no
  // current value with it.
  FOURCHARID FourCharId;
  // The registering task cannot give the range here. It hands over pLimits instead, and whatever
  // is put in these value fields before posting is not part of the registration.
  DB_DATA_TYPE minValue;    // (menu task)
  DB_DATA_TYPE maxValue;    // (menu task)
  DB_DATA_TYPE stepValue;   // (menu task)
  DB_DATA_TYPE accelStep1;  // (menu task)
  DB_DATA_TYPE accelStep2;  // (menu task)
  // This and the two control texts are language tables, not plain strings. The three have the same
  // type, so swapping them in a call compiles without complaint.
  DB_TEXT_TABLE valueStrSuffix;
  DB_TEXT_TABLE pCtrlTextLeft;
  DB_TEXT_TABLE pCtrlTextRight;
  // Held inside the structure rather than pointed to, so the two strings travel and are copied
  // along with the parameters.
  char maxString[MENU_VALUE_STRING_CHARS];  // (menu task)
  char minString[MENU_VALUE_STRING_CHARS];  // (menu task)
  // No row count comes with this pointer or with pLevels, so neither length can be checked against
  // the other here; the two tables have to agree by construction.
  const MENU_LIMITS* pLimits;
  // Wanted by the variable-step registrations, the ones that have a pLevels parameter. The plain
  // and immediate slider calls offer no way to pass it.
  const MENU_STEP_LEVELS* pLevels;
  U8 u8precision;  // (menu task)
  // The icon of the control itself, separate from the pMenuIcon of the message.
  // U_MENU_bRegisterFloatingMenuSliderItemWithIcon takes both, which shows that one does not stand
  // in for the other.
  const ICON* pSelectorIcon;
};

// Starts with the same four fields as the slider, then parts from it: there are no acceleration
// steps, so the suffix and the fields after it lie at other offsets. Reading a progress bar
// through the slider member would go wrong from there on.
struct M_PROGRESS_BAR_PARAMETERS {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  DB_TEXT_TABLE valueStrSuffix;
  DB_TEXT_TABLE pCtrlTextLeft;
  DB_TEXT_TABLE pCtrlTextRight;
  char maxString[MENU_VALUE_STRING_CHARS];
  char minString[MENU_VALUE_STRING_CHARS];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
};

// The maximum comes before the minimum here, the reverse of the slider and the progress bar. An
// initialiser list copied from one of those would swap the bounds unnoticed, since both have the
// same type; so would reading this structure through another union member. Assign the fields by
// name.
struct M_NUMERIC_ENTRY_PARAMETERS {
  FOURCHARID FourCharId;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE stepValue;
  DB_TEXT_TABLE valueStrSuffix;
  DB_TEXT_TABLE pCtrlTextLeft;
  DB_TEXT_TABLE pCtrlTextRight;
  char maxString[MENU_VALUE_STRING_CHARS];
  char minString[MENU_VALUE_STRING_CHARS];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
};

// A list of choices shown either as text or as icons. The selector registrations take a text list
// and the icon selector registrations an icon list, with no call here taking both, so code that
// reads this has to cope with one of the two being absent.
struct M_SELECTION_BOX_PARAMETERS {
  FOURCHARID FourCharId;
  const DB_TEXT_TABLE* pSelectionList;
  const ICON* const* pSelectionIcons;
  // Parallel to the list in use: entry 1 is the value that row 1 stands for, so values may have
  // gaps or follow any order. With numberSelections at 3, the values and the texts or icons must
  // each have at least 3 entries.
  const U32* pSelectionValueArray;
  // Eight bits wide, so it can tell apart 256 selections at most, although the count below is a
  // U32.
  U8 CurSelection;  // (menu task)
  U32 numberSelections;
};

struct M_SELECTION_BUTTONS_PARAMETERS {
  FOURCHARID FourCharId;
  const DB_TEXT_TABLE* pButtonText;
  U32 numberButtons;
};

// Holds a length and nothing else: neither an id nor a buffer, so these parameters alone do not
// tell where the entered text belongs.
struct M_ALPHA_NUMERIC_ENTRY_PARAMETERS {
  U32 maxStringLength;
};

// One function with one confirm flag. The action list below replaces both by arrays, so that each
// of its rows has its own.
struct M_ACTION_PARAMETERS {
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;
  const ICON* pSelectorIcon;
};

// Describes a row that leads to sub-menus, not the sub-menus themselves; those are declared by
// U_MENU_bRegisterSubMenu and filled by the sub-menu item calls. The three arrays run in parallel,
// with numberChoices as their common length.
struct M_SUB_MENU_PARAMETERS {
  const DB_TEXT_TABLE* pSubMenuChoices;
  // As a sub-menu is known by its table's address, an entry has to be the very table the sub-menu
  // was registered with. Another table with the same words names a different menu.
  const DB_TEXT_TABLE* pSubMenuNames;
  const ICON* const* pSubMenuIcons;
  U32 numberChoices;
  // Can be given through U_MENU_bRegisterMainSubMenuWithAction; the other sub-menu registrations
  // have no parameter for it.
  MENU_FUNCTION pt2Function;
  BOOLEAN bIsActive;     // (menu task)
  S32 lastUsedMenuItem;  // (menu task)
  S32 subMenuID;         // (menu task): the slot of the first sub-menu
};

// Row n is made of pActionListChoices[n], pt2Function[n] and bConfirm[n], so with numberChoices at
// 4 each array supplied needs entries 0 to 3. The arrays are passed as addresses and read later,
// so building them on the stack of the registering function would leave dangling pointers.
struct M_ACTION_LIST_PARAMETERS {
  const DB_TEXT_TABLE* pActionListChoices;
  U32 numberChoices;
  const MENU_FUNCTION* pt2Function;
  const ICON* pSelectorIcon;
  BOOLEAN bIsActive;     // (menu task)
  S32 lastUsedMenuItem;  // (menu task)
  FOURCHARID FourCharId;
  // A pointer to one flag per row, unlike the single BOOLEAN of M_ACTION_PARAMETERS.
  // U_MENU_bRegisterSubMenuActionListMenu has no parameter for it, so a caller of that function
  // cannot choose confirmation per row.
  const BOOLEAN* bConfirm;
};

// Has no FourCharId: the checked state is reached through the two callbacks, which both get the
// same context. They can therefore keep the state wherever they like, for instance as one bit per
// context value.
struct M_CHECK_LIST_PARAMETERS {
  U32 context;
  GET_CHECK_FUNC getCheck;
  SET_CHECK_FUNC setCheck;
};

// An action with a second icon for its active state. The ordinary icon has no field here and
// travels as the pMenuIcon of the message, so changing one of the pair means looking in both
// places.
struct M_ACTION_EXT_PARAMETERS {
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;
  BOOLEAN bDispIconAlways;
  BOOLEAN bDispIconOnly;
  const ICON* pMenuActiveIcon;
};

// Here the caller does give the range as plain numbers: the registration takes S32 minimum,
// maximum and step and has no pLimits parameter. It has none for the two acceleration steps
// either.
struct M_ANGLE_ADJUST_PARAMETERS {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  DB_DATA_TYPE accelStep1;
  DB_DATA_TYPE accelStep2;
  const MENU_LIMITS* pLimits;
  // Lets a full circle be adjusted without stopping at its ends: with a range of 0 to 359 and a
  // step of 1, stepping up from 359 can go on at 0.
  BOOLEAN bWrapOver;
  DB_TEXT_TABLE pChkItemName;
  const ICON* pChkIcon;
  MENU_FUNCTION fnCbOnInfo;
};

// Splits a key press into two callbacks, one for the press and one for the release, so that an
// action can last as long as the key is held. Work begun in fnSelected has to be ended in
// fnRelease.
struct CONTINUOUS_ACTION {
  DB_TEXT_TABLE pText;
  BOOLEAN bContinuousAction;
  MENU_FUNCTION fnSelected;
  MENU_FUNCTION fnRelease;
};

// Two independent halves in one row; each has its own text and its own pair of functions.
// U_MENU_bRegisterSubMenuLeftRightActionMenu fills them from separate left and right arguments.
struct M_LEFT_RIGHT_ACTION_PARAMETERS {
  CONTINUOUS_ACTION left;
  CONTINUOUS_ACTION right;
};

// Much like CONTINUOUS_ACTION, but with icons in front and bContinuousAction moved to the end.
// Because the order differs, neither structure can be copied over the other or share a positional
// initialiser.
struct COMBO_BOX_ACTION {
  const ICON* pIcon;
  const ICON* pActiveIcon;
  DB_TEXT_TABLE pText;
  MENU_FUNCTION fnSelected;
  MENU_FUNCTION fnRelease;
  BOOLEAN bContinuousAction;
};

// Not a member of the union: handed directly to the combo-box drawing.
struct M_COMBO_BOX_PARAMETERS {
  // Putting this structure in CONTROL_PARAMETERS would break the size assertion below, as it holds
  // a complete slider in center plus four actions and is thus larger than the slider.
  DB_TEXT_TABLE pTitle;
  COMBO_BOX_ACTION left;
  COMBO_BOX_ACTION right;
  COMBO_BOX_ACTION top;
  COMBO_BOX_ACTION lower;
  M_SLIDER_PARAMETERS center;
  const ICON* pIcon;
  BOOLEAN bDisplayNumeric;
  UNIT_TYPE eUnitType;
};

// One member is valid at a time, namely the one that belongs to MENU_DESCRIPTOR::control; read
// control first. The position of FourCharId is no common ground: it leads the slider and the
// selector, comes near the end of the action list, and is missing from the action and the
// sub-menu.
union CONTROL_PARAMETERS {
  M_SLIDER_PARAMETERS slider;
  M_PROGRESS_BAR_PARAMETERS progress;
  M_SELECTION_BOX_PARAMETERS selector;
  M_SELECTION_BUTTONS_PARAMETERS button;
  M_NUMERIC_ENTRY_PARAMETERS numEntry;
  M_ALPHA_NUMERIC_ENTRY_PARAMETERS alphaEntry;
  M_ACTION_PARAMETERS action;
  M_SUB_MENU_PARAMETERS submenu;
  M_ACTION_LIST_PARAMETERS actionList;
  M_CHECK_LIST_PARAMETERS checkList;
  M_ACTION_EXT_PARAMETERS actionExt;
  M_ANGLE_ADJUST_PARAMETERS angleadjust;
  M_LEFT_RIGHT_ACTION_PARAMETERS leftRightAction;
};
// Stops the build when some member outgrows the slider, since that would enlarge each record that
// embeds a descriptor. A slider registration then uses the whole union, so clearing or copying the
// slider covers every byte of it.
static_assert(sizeof(CONTROL_PARAMETERS) == sizeof(M_SLIDER_PARAMETERS), "the slider is the largest member");

// The part of a registration that is the same wherever the item goes; the surrounding message says
// which menu it joins. It is stored by value, so the sender's own copy may go once the message has
// been built, while the tables it points to may not.
struct MENU_DESCRIPTOR {
  DB_TEXT_TABLE pMenuName;
  MENU_PRIORITY menuPriority;
  MENU_USER_LEVEL menuUserLevel;
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
};

// ---- Message records of commands 17..36 (each begins with GENERIC_MESSAGE)

struct MSG_ADD_MENU_TAB {  // CMD_ID_REGISTER_MENU_TAB
  // Keep the header first in this and the following records: the receiver has to read the command
  // there before it can know which record it holds.
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pTabName;
  TAB_PRIORITY priority;
  const ICON* pTabIcon;
  MENU_USER_LEVEL menuUserLevel;
};

// One record for items of several kinds of menu, with the destination spread over pTabName, view
// with splitType, pSubMenuName and pInfoMenuName. For a floating item pTabName holds the floating
// menu's table, so the command must be looked at before that field is taken for a tab.
struct MSG_ADD_MENU_ITEM {  // CMD_ID_REGISTER_MENU_ITEM, CMD_ID_REGISTER_FLOATING_MENU_ITEM
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  DB_TEXT_TABLE pSubMenuName;
  DB_TEXT_TABLE pInfoMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
};

struct MSG_ADD_SUB_MENU {  // CMD_ID_REGISTER_SUB_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pSubMenuName;
  TAB_PRIORITY priority;  // callers pass the sub-menu's MENU_PRIORITY; not used by the menu task
  const ICON* pMenuIcon;
  MENU_USER_LEVEL menuUserLevel;  // not used by the menu task
};

// Has no name table: a hot menu is identified by its view and pane together, so the same view can
// have a separate menu for each split type.
struct MSG_ADD_HOT_MENU {  // CMD_ID_REGISTER_HOT_MENU
  GENERIC_MESSAGE header;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE type;
};

struct MSG_ADD_INFO_MENU {  // CMD_ID_REGISTER_INFO_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pInfoMenuName;
};

// Holds its alternative name as characters, whereas the other texts are table addresses. The name
// may be built at run time in a buffer that the caller reuses straight after the call.
struct MSG_ADD_FLOATING_MENU {  // CMD_ID_REGISTER_FLOATING_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pFloatingMenuName;
  MENU_FUNCTION GoToKeyHandler;
  MENU_FUNCTION ExitKeyHandler;
  BOOLEAN bDisplayAltName;
  // Room for 40 bytes: a name of 45 characters is cut to its first 39, followed by the zero.
  char aStrAltName[MENU_ALT_NAME_CHARS];
};

struct MSG_REMOVE_FLOATING_MENU {  // CMD_ID_UNREGISTER_FLOATING_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pFloatingMenuName;
};

// Names the item by pMenuName and its container by the remaining fields, so an item that appears
// in two menus is removed from each with its own message. The item comes first here, before the
// tab, unlike in MSG_ADD_MENU_ITEM, where it sits inside the descriptor.
struct MSG_REMOVE_MENU {  // CMD_ID_UNREGISTER_MENU_ITEM, CMD_ID_UNREGISTER_FLOATING_MENU_ITEM
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pMenuName;
  DB_TEXT_TABLE pTabName;
  DB_TEXT_TABLE pInfoMenuName;  // not used
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  DB_TEXT_TABLE pSubMenuName;
};

// Laid out exactly like MSG_REMOVE_FLOATING_MENU; just the command in the header separates opening
// a menu from removing it.
struct MSG_ACTIVATE_FLOATING_MENU {  // CMD_ID_ACTIVATE_FLOATING_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pFloatingMenuName;
};

struct MSG_REMOVE_SINGLE_CENTERED_MENU {  // CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pSingleCenteredMenuName;
};

// Repeats the fields of MSG_ADD_MENU_ITEM in the same order and adds two flags at the end. Keep
// the two in step when a destination field is added, and leave the flags last.
struct MSG_ADD_SINGLE_CENTERED_MENU_ITEM {  // CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  DB_TEXT_TABLE pSubMenuName;
  DB_TEXT_TABLE pInfoMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
};

struct MSG_ACTIVATE_SINGLE_CENTERED_MENU {  // CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pSingleCenteredMenuName;
  LAYER_ID eCurrentView;
  BOOLEAN bDisplayMenu;
  // Receives what the U_MENU_ functions call bLoopValues.
  BOOLEAN bLoopSelection;
  DB_TEXT_TABLE pMenuLocation;
};

struct MSG_REMOVE_TAB {  // CMD_ID_UNREGISTER_MENU_TAB
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pTabName;
};

// The alternative name is copied into the record, but pActiveMenus remains a pointer to the
// caller's array, so that array must not be a local variable. Its length is a U8, which limits it
// to 255 entries.
struct MSG_ACTIVATE_INFO_MENU {  // CMD_ID_ACTIVATE_INFO_MENU
  GENERIC_MESSAGE header;
  DB_TEXT_TABLE pInfoMenuName;
  const DB_TEXT_TABLE* pActiveMenus;
  U8 u8numActiveMenus;
  BOOLEAN bDisplayAltName;
  char aStrAltName[MENU_ALT_NAME_CHARS];
};

// Carries the view as a bare U32 and no split type, so the pane cannot be chosen by the sender.
struct MSG_ACTIVATE_HOT_MENU {  // CMD_ID_ACTIVATE_HOT_MENU
  GENERIC_MESSAGE header;
  U32 u32view;
};

// ---- The client family. Each returns FALSE (posting nothing) while "TMNU" is missing or not
// valid, else TRUE; the messages go to the menu task at priority 3.

// Hot menus (the shortcut menu of one view and pane).
BOOLEAN U_MENU_bRegisterHotActionMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// TRUE means that the message was posted, not that the item is in the menu yet. The menu task adds
// it later and reports nothing back through this result.
BOOLEAN U_MENU_bRegisterHotActionListMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const DB_TEXT_TABLE* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId, const BOOLEAN* bConfirm);
// Takes the same parameters in the same order as U_MENU_bRegisterHotActionListMenu, so a caller
// can move between the two forms by changing the name alone.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm);
// Offers icons where the next function offers texts. Both need one value per row, so numSelctions
// has to match the shorter of the two arrays at most.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSelectorMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
// The four limit-based hot controls share one parameter list, so a change here alters all four
// declarations at once and their definitions must follow. It is undefined right after use to keep
// the name out of the files that include this header.
#define U_MENU_HOT_LIMITS_PARAMETERS                                                                              \
  DB_TEXT_TABLE pMenuName, const ICON *pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,             \
      const MENU_LIMITS *pLimits, DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,                \
      DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(U_MENU_HOT_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterHotProgBarMenu(U_MENU_HOT_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterHotSliderMenu(U_MENU_HOT_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(U_MENU_HOT_LIMITS_PARAMETERS);
#undef U_MENU_HOT_LIMITS_PARAMETERS
// Adds pLevels straight after pLimits, as the two tables are read row by row together; it cannot
// use the shared parameter list for that reason.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                             const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                             DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                             DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSubMenu(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                              const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                              U32 u32numSubMenus, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType);

// The quick-setup menu.
BOOLEAN U_MENU_bRegisterQuickSliderMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                        DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
// The quick calls name no container and take no icon. An item is therefore found again by its own
// name table, the single argument of U_MENU_bUnregisterQuickMenuItem.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, DB_TEXT_TABLE pControlTextLeft,
                                               DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                               MENU_USER_LEVEL userLevel);

// Info menus.
BOOLEAN U_MENU_bRegisterInfoActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                       MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                       MENU_USER_LEVEL userLevel);
// Here the icon is the selector icon of the control, placed after the info menu's name, while the
// hot and sub-menu calls take a pMenuIcon for the message.
BOOLEAN U_MENU_bRegisterInfoActionMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterInfoActionListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                           MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pActionListChoices,
                                           const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId, const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterInfoActionListMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                                   const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                                   const DB_TEXT_TABLE* pActionListChoices,
                                                   const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                   MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                                   const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterInfoSliderMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                       DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterInfoSliderMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pInfoMenuName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                               DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel);

// Main-menu tabs.
BOOLEAN U_MENU_bRegisterMainActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainActionListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                           MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pActionListChoices,
                                           const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                           MENU_USER_LEVEL userLevel, FOURCHARID fourCharId, const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// Differs from the hot list in having a tab in place of the menu icon, view and pane. pMenuName
// and pTabName have the same type and stand side by side, so the compiler cannot catch them
// swapped.
#define U_MENU_MAIN_LIMITS_PARAMETERS                                                                             \
  DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,            \
      const MENU_LIMITS *pLimits, DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,                \
      DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(U_MENU_MAIN_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterMainProgBarMenu(U_MENU_MAIN_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterMainSliderMenu(U_MENU_MAIN_LIMITS_PARAMETERS);
#undef U_MENU_MAIN_LIMITS_PARAMETERS
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                              MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                              const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                                              DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                              DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                    const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                            const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// The function comes last, after the user level, unlike in the action registrations, where it
// precedes the confirm flag.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                              MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                              const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                              U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                              MENU_FUNCTION p2Function);

// Sub-menus.
BOOLEAN U_MENU_bRegisterSubMenuActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel);
// Despite the Hot in its name it takes no view or pane: the item is placed by pSubMenuName, with
// the same parameters as the function above.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                              const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const DB_TEXT_TABLE* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId);
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// Contains both a sub-menu name and an icon, so it is one argument longer than the main-menu list.
// Item first, then sub-menu; the matching removal expects them the other way round.
#define U_MENU_SUB_LIMITS_PARAMETERS                                                                              \
  DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName, const ICON *pMenuIcon, MENU_PRIORITY menuPriority,        \
      FOURCHARID FourCharId, const MENU_LIMITS *pLimits, DB_TEXT_TABLE pControlTextLeft,                          \
      DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(U_MENU_SUB_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(U_MENU_SUB_LIMITS_PARAMETERS);
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(U_MENU_SUB_LIMITS_PARAMETERS);
#undef U_MENU_SUB_LIMITS_PARAMETERS
// The context is handed back to both callbacks unchanged, so it must be enough on its own for them
// to find the row's state.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                             const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                             GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                             MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                            GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const DB_TEXT_TABLE* pSumMenuChoices,
                                       const DB_TEXT_TABLE* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// Press and release functions are given for each side, left before right. There is no argument for
// bContinuousAction, so the caller cannot set it.
BOOLEAN U_MENU_bRegisterSubMenuLeftRightActionMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                   const ICON* pMenuIcon, DB_TEXT_TABLE pLeftOption,
                                                   MENU_FUNCTION pLeftPressFunction,
                                                   MENU_FUNCTION pLeftReleaseFunction, DB_TEXT_TABLE pRightOption,
                                                   MENU_FUNCTION pRightPressFunction,
                                                   MENU_FUNCTION pRightReleaseFunction, MENU_PRIORITY menuPriority,
                                                   MENU_USER_LEVEL userLevel);

// Floating menus (command 24, pTabName = the floating menu).
BOOLEAN U_MENU_bRegisterFloatingSelectorMenu(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName,
                                             const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
// In the floating calls the menu comes first and the item second, the reverse of the main and
// sub-menu calls. Both are DB_TEXT_TABLE, so an argument list moved over from a sub-menu call
// compiles but files the item under the wrong name.
BOOLEAN U_MENU_bRegisterFloatingIconSelectorMenu(DB_TEXT_TABLE pFloatingMenuName,
                                                 DB_TEXT_TABLE pFloatingMenuItemName, const ICON* pFloatingMenuIcon,
                                                 MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                 const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                 MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingActionMenu(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName,
                                           const ICON* pFloatingMenuIcon, MENU_PRIORITY menuPriority,
                                           MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingActionListMenu(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName,
                                               const ICON* pSelectorIcon, MENU_PRIORITY menuPriority,
                                               const DB_TEXT_TABLE* pActionListChoices,
                                               const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                               MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                               const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(DB_TEXT_TABLE pFloatingMenuName,
                                                  DB_TEXT_TABLE pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon,
                                                  const ICON* pFloatingMenuItemActiveIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                               DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel);
// Takes two icons in a row of the same type: first the one for the menu item, then the one for the
// slider control.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItemWithIcon(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pSliderName,
                                                       const ICON* pFloatingMenuItemIcon, const ICON* pSelectorIcon,
                                                       MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                       const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                                       DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                                       MENU_USER_LEVEL userLevel);
// The range is passed by value, so unlike a limits table these three numbers may come from local
// variables.
BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pMenuItemName,
                                                    const ICON* pItemIcon, MENU_FUNCTION fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                                    S32 s32MinVal, S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    DB_TEXT_TABLE pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel);

// The single-centred menu (registering its item opens it).
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const DB_TEXT_TABLE* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues);
// There is no priority, user level or container to give, as the menu consists of this one item.
// Since registering opens it, call this when the menu is wanted and not during start-up with the
// other registrations.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                                     DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(DB_TEXT_TABLE pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            DB_TEXT_TABLE pControlTextLeft,
                                                            DB_TEXT_TABLE pControlTextRight,
                                                            DB_TEXT_TABLE pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues);

// Declarations, removals and openings.
BOOLEAN U_MENU_bRegisterTab(DB_TEXT_TABLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
// Declares an empty sub-menu; its rows come from the sub-menu item calls, which must pass the same
// pSubMenuName table. The priority is a MENU_PRIORITY here, although the record stores it as a
// TAB_PRIORITY.
BOOLEAN U_MENU_bRegisterSubMenu(DB_TEXT_TABLE pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel);
// Takes just the view and pane pair that MSG_ADD_HOT_MENU carries; there is no name table to pass,
// because that pair identifies a hot menu.
BOOLEAN U_MENU_bRegisterEvivereMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterInfoMenu(DB_TEXT_TABLE pMenuTitle);
// Copies at most 39 characters of pStrAltName (8-bit) and a zero; none clears bDisplayAltName.
BOOLEAN U_MENU_bRegisterFloatingMenu(DB_TEXT_TABLE pMenuTitle, MENU_FUNCTION fnCbOnGoTo, MENU_FUNCTION fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName);
BOOLEAN U_MENU_bUnregisterFloatingMenu(DB_TEXT_TABLE pFloatingMenuName);
// Menu first, item second, in line with the floating registrations.
BOOLEAN U_MENU_bUnregisterFloatingMenuItem(DB_TEXT_TABLE pFloatingMenuName, DB_TEXT_TABLE pFloatingMenuItemName);
// Returns nothing, so a caller cannot tell from it that the menu task was missing and no message
// was sent. The same goes for the other void functions below.
void U_MENU_ActivateFloatingMenu(DB_TEXT_TABLE pFloatingMenuName);
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(DB_TEXT_TABLE pSingleCenteredMenuName);
// Gives the display and loop flags anew for this opening, together with the current view, so they
// need not equal those used at registration.
void U_MENU_vActivateSingleCenteredMenu(DB_TEXT_TABLE pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, DB_TEXT_TABLE pMenuLocation);
BOOLEAN U_MENU_bUnregisterTab(DB_TEXT_TABLE pTabName);
// Item first, then tab, as in the main-menu registrations.
BOOLEAN U_MENU_bUnregisterMainMenuItem(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName);
// Sub-menu first, then item, the opposite of the registrations that added it. On return the
// removal may still be waiting in the queue, so the item's callbacks can still be called. Where
// the next step relies on the item being gone, use the waiting form below; it must not run in the
// menu task itself, which would then wait for a signal that it alone can give.
BOOLEAN U_MENU_bUnregisterSubMenuItem(DB_TEXT_TABLE pSubMenuName, DB_TEXT_TABLE pSubMenuItemName);
// Returns only once the menu task has handled the removal (it signals semaphore).
BOOLEAN U_MENU_bUnregisterSubMenuItemWait(DB_TEXT_TABLE pSubMenuName, DB_TEXT_TABLE pSubMenuItemName,
                                          SEMA semaphore);
// The same item may be registered for several views or panes, so view and splitType must repeat
// those of the registration to be removed.
BOOLEAN U_MENU_bUnregisterHotMenuItem(DB_TEXT_TABLE pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bUnregisterQuickMenuItem(DB_TEXT_TABLE pMenuName);
// Copies at most 39 characters of pStrAltName (8-bit) and a zero; none clears bDisplayAltName.
void U_MENU_ActivateInfoMenu(DB_TEXT_TABLE pInfoMenuName, const DB_TEXT_TABLE* pActiveMenus, U8 u8numActiveMenus,
                             BOOLEAN bDisplayAltName, const char* pStrAltName);
// Opens by view alone; there is no split type to pass, in contrast to the registration of a hot
// menu.
void U_MENU_vActivateSpecifiedHotMenu(U32 u32View);
void U_MENU_vClearMenus(void);
void U_MENU_vHideMenus(void);
void U_MENU_vRestoreMenus(void);
