// What the start-up task uses of its neighbours that have no header of their own yet: the
// layer registration of the view task, the key registration of the keyboard task, the menu
// registrations, the text set-up, the transducer detector and the IP-address editor, with
// their types, under their final names and signatures. Until an area lands, its functions live
// in src/pending/<area>.cpp; the area that builds them moves their declarations into its own
// header and deletes them here.
#pragma once

#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/types.h"
#include "gfx/g_image_types.h"
#include "gfx/g_truetype.h"
#include "gfx/g_types.h"
#include "gfx/layer_id.h"
#include "gfx/u_view.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "ui/u_wstring.h"

// ---- The view task's layer list: gfx/u_view.h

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

// ---- The menu task's registrations: ui/u_menu.h; the opening of the quick menu: ui/t_menu.h

// ---- Text

void U_FONTS_vSelectFontSet(U32 u32Language);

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
