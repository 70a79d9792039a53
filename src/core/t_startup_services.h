// What the start-up task uses of its neighbours that have no header of their own yet: the
// layer registration of the view task, the key registration of the keyboard task, the menu
// registrations, the text set-up, the transducer detector and the IP-address editor, with
// their types, under their final names and signatures. Until an area lands, its functions live
// in src/pending/<area>.cpp; the area that builds them moves their declarations into its own
// header and deletes them here.
#pragma once

#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/menu_priority.h"
#include "core/types.h"
#include "gfx/g_image_types.h"
#include "gfx/g_types.h"
#include "gfx/layer_id.h"

// ---- The view task's layer list

// The layer ids the start-up task registers or removes.
constexpr LAYER_ID STARTUP_SPLASH_VIEW_PRIORITY = static_cast<LAYER_ID>(1);
constexpr LAYER_ID STARTUP_MENU_VIEW_PRIORITY = static_cast<LAYER_ID>(2);
constexpr LAYER_ID STARTUP_CHART_DISCLAIMER = static_cast<LAYER_ID>(3);
constexpr LAYER_ID DIAGNOSTIC_SELF_TEST = static_cast<LAYER_ID>(151);
constexpr LAYER_ID DIAGNOSTIC_GPS_CARTOGRAPHY = static_cast<LAYER_ID>(152);
constexpr LAYER_ID DIAGNOSTIC_ACCESSORY_CATALOG = static_cast<LAYER_ID>(153);
constexpr LAYER_ID INFO_SELF_TEST_LAYER = static_cast<LAYER_ID>(258);
constexpr LAYER_ID QUICK_CONFIGURE_LAYER = static_cast<LAYER_ID>(297);
constexpr LAYER_ID TRANSDUCER_NOT_DETECTED_LAYER = static_cast<LAYER_ID>(319);

typedef enum tag_SPLIT_WINDOW_TYPE : S32 {
  UNKNOWN_SPLIT = -3,
  NO_SPLIT_WINDOW = -2,
  SPLIT_FULL_WINDOW = 1,
  SPLIT_LEFT_WINDOW = 2,
  SPLIT_RIGHT_WINDOW = 3,
  SPLIT_QUICK_WINDOW = 4,
  SPLIT_REMOTE_WINDOW = 5,
} SPLIT_WINDOW_TYPE;

// A pane rectangle in screen pixels, edges inclusive; y points up, so top is the larger y.
typedef struct tag_WINDOW_LOCATION {
  S32 s32ClipLeft;
  S32 s32ClipTop;
  S32 s32ClipRight;
  S32 s32ClipBottom;
} WINDOW_LOCATION;

// What a draw callback is told about the frame it draws into.
typedef struct tag_WINDOW_SPECIFICATION {
  LAYER_ID currentLayer;
  SPLIT_WINDOW_TYPE activeWindow;
  SPLIT_WINDOW_TYPE drawWindowType;
  WINDOW_LOCATION drawWindow;
  BOOLEAN bExpedited;
  U32 u32User;
} WINDOW_SPECIFICATION;
typedef WINDOW_SPECIFICATION* WINDOW_SPECIFICATION_POINTER;

// A layer's draw callback; it runs on the view task's thread.
typedef void DRAW_FUNCTION(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// CMD_ID_REGISTER_LAYER.
struct MSG_REGISTER_LAYER {
  GENERIC_MESSAGE header;
  LAYER_ID layer;
  LAYER_ID where_used;
  DRAW_FUNCTION* pDrawFunction;
  FOURCHARID fcidDisplayFlag;
  BOOLEAN bDisplay;
  U32 user;
  DB_TEXT_TABLE pPlaybackString;
  DB_TEXT_TABLE pSimString;
  DB_TEXT_TABLE pPOSString;
  SPLIT_WINDOW_TYPE eLocation;
  FOURCHARID fcidSplitControl;
  BOOLEAN bHorizontalSplit;
  BOOLEAN flag;
};

// CMD_ID_UNREGISTER_LAYER.
struct MSG_UNREGISTER_LAYER {
  GENERIC_MESSAGE header;
  LAYER_ID layer;
  SPLIT_WINDOW_TYPE eLocation;
  BOOLEAN flag;
};

// Post a full-window registration or removal to the view task ("TVUE"); FALSE (nothing sent)
// while the view task's mailbox item is missing or invalid.
BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                              FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                              DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer);

// ---- The keyboard task's key registrations

// Key bits of registrations and events.
constexpr U32 KEY_BIT_POWER = 0x0001;
constexpr U32 KEY_BIT_VIEW = 0x0002;
constexpr U32 KEY_BIT_MENU = 0x0004;
constexpr U32 KEY_BIT_EXIT = 0x0008;
constexpr U32 KEY_BIT_CURSOR = 0x0010;
constexpr U32 KEY_BIT_ZOOM_IN = 0x0020;
constexpr U32 KEY_BIT_ZOOM_OUT = 0x0040;
constexpr U32 KEY_BIT_MARK = 0x0080;
constexpr U32 KEY_BIT_GOTO = 0x0100;
constexpr U32 KEY_BIT_INFO = 0x0200;
constexpr U32 KEY_BIT_SOFT1 = 0x0800;
constexpr U32 KEY_BIT_SOFT2 = 0x1000;
constexpr U32 KEY_BIT_SOFT3 = 0x2000;

typedef enum tag_KEY_STATE : U32 { KEY_UP = 1, KEY_DOWN = 2, KEY_CHANGE = 3 } KEY_STATE;

typedef enum tag_KEY_USAGE : U32 {
  REGISTER_BASIC = 1,
  REGISTER_EXCLUSIVE = 2,
  REGISTER_VIEW = 3,
  REGISTER_POP_UP = 4,
  REGISTER_MENU = 5,
  REGISTER_DIALOG_BOX = 6,
  REGISTER_POS_TUTORIAL = 7,
  REGISTER_SYSTEM_STATUS = 8,
  REGISTER_PC_CONNECT = 9,
  REGISTER_ALARM = 10,
  REGISTER_CONTRAST = 11,
  REGISTER_SCREEN_CAPTURE = 12,
  REGISTER_STARTUP = 13,
  REGISTER_REFLASH = 14,
  REGISTER_DIAGNOSTIC = 15,
} KEY_USAGE;

typedef enum tag_CURSOR_MODE : U32 { CURSOR_4 = 1, CURSOR_8 = 2, NOT_CURSOR_KEY = 3 } CURSOR_MODE;

// The cursor pad's direction, clockwise from north.
typedef enum tag_CURSOR_POSITION : U32 {
  CURSOR_NORTH = 1,
  CURSOR_NORTH_EAST = 2,
  CURSOR_EAST = 3,
  CURSOR_SOUTH_EAST = 4,
  CURSOR_SOUTH = 5,
  CURSOR_SOUTH_WEST = 6,
  CURSOR_WEST = 7,
  CURSOR_NORTH_WEST = 8,
  CURSOR_UP = 9,
  CURSOR_ILLEGAL = 10,
} CURSOR_POSITION;

// CMD_ID_KEY_CHANGE: one key event for the owner of the key's registration.
struct MSG_KEY_CHANGE {
  GENERIC_MESSAGE header;
  U32 key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
  U32 flag;
};

// Ask the keyboard task ("TKBD") to deliver, or stop delivering, key events to a mailbox;
// FALSE (nothing sent) while its mailbox item is missing.
BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate,
                                 CURSOR_MODE cursorMode, KEY_USAGE usage);
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys);
// Restores the factory settings: "SDBV" TRUE, "SBAK" 10, CMD_ID_RESET_POS to every task
// mailbox but the keyboard task's, "SRDF" TRUE, "SCDW" and "SCIW" FALSE, the good click.
void T_KEYBOARD_vRestoreFactoryDefaults(void);

// ---- The menu task's registrations

typedef enum tag_MENU_USER_LEVEL : U32 {
  M_BASIC = 1,
  M_ADVANCED = 2,
  M_SUPER_USER = 3,
  M_DIAGNOSTIC = 4,
  M_EXCLUSIVE_BASIC = 5,
} MENU_USER_LEVEL;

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
  FOURTEENTH_TAB_PRIORITY = 13,
  NUM_TAB_PRIORITIES = 14,
} TAB_PRIORITY;

// One row of a limits table; a row of unit U_NONE ends the table.
typedef struct tag_MENU_LIMITS {
  UNIT_TYPE Units;
  float fMinimum;
  float fMaximum;
  float fIncrement;
} MENU_LIMITS;

// One row of the step levels of a variable-step slider, parallel to its limits table.
typedef struct tag_MENU_STEP_LEVELS {
  UNIT_TYPE Units;
  float fStep1;
  float fStep2;
} MENU_STEP_LEVELS;

// Post a registration to the menu task ("TMNU"); FALSE while its mailbox item is missing. The
// menu task keeps the pointers: tables and lists must live for the whole run.
BOOLEAN U_MENU_bRegisterTab(DB_TEXT_TABLE pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const DB_TEXT_TABLE* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(DB_TEXT_TABLE pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, DB_TEXT_TABLE pControlTextLeft,
                                               DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                               MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bUnregisterQuickMenuItem(DB_TEXT_TABLE pMenuName);
// Opens the quick-configuration menu (its layer and the menu task's keys).
void T_MENU_vActivateQuickMenu(void);

// ---- Text

// Builds the TrueType tables and starts the font engine; TRUE on success.
BOOLEAN G_TRUETYPE_bInit(void);
// Character map 1 for Croatian, Russian and Bulgarian, 0 for the other 8-bit languages.
void G_TRUETYPE_vSelectFontSet(int nSelectSet);
void U_FONTS_vSelectFontSet(U32 u32Language);
// TRUE while the current language is one of the 16-bit languages (22 to 26).
BOOLEAN U_WSTRING_bIsUnicodeLanguage(void);

// ---- Transducer, instrument readouts, IP-address editor

// Initialises the sonar front end; TRUE when a transducer is connected. The command-line option
// "fake_transducer" reports one as connected.
BOOLEAN S_DETECT_bTransducerConnected(void);
// The instrument readouts drawn over the self-test view.
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// Offer a key to the IP-address editor (its save confirmation, then the editor); TRUE when
// the editor consumed it.
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(MSG_KEY_CHANGE* pMessage);
BOOLEAN T_STARTUP_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMessage);
// Closes the IP-address editor.
void T_STARTUP_EDIT_vResetState(void);
