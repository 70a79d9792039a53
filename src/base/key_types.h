// The keys of the keypad as the key layer and every key client name them: the key bits, the
// states of a key event, what a registration is for, the cursor pad's modes and directions,
// and the key event the keyboard task delivers.
#pragma once

#include "base/types.h"
#include "core/service/l_mbox.h"  // GENERIC_MESSAGE

// Key bits of registrations and events. 0x0400 belongs to no key.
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

// The level of a registration: a larger value takes the key.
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
  U32 key;                 // one key bit
  KEY_STATE state;         // KEY_DOWN (press and every repeat) or KEY_UP
  U32 count;               // repeat count: 0 without repeat, 1 on the press, +1 per accelerated repeat
  CURSOR_POSITION cursor;  // the pad's direction; CURSOR_UP on its release
  U32 flag;                // the registration entry's flag
  U32 u32Ms;               // when the key layer took the edge (service clock ms, low 32 bits; a
                           // repeat: when it fell due); 0 from senders that do not stamp
};
