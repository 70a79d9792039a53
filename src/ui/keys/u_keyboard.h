// The key registration interface of the keyboard task ("KBDTASK", mailbox M_KEYB): the key
// bits, the states, levels and cursor modes of a registration, the messages the task takes and
// the event it delivers, and the two client calls. A task claims keys with
// U_KEYBOARD_bRegisterKeys and releases them with U_KEYBOARD_bUnregisterKeys; each key event
// then goes as MSG_KEY_CHANGE (priority 1) to the head of that key's registration list only.
#pragma once

#include "core/service/l_mbox.h"
#include "base/key_types.h"  // the key bits, states, usages and cursor modes
#include "base/types.h"

typedef enum tag_SHUTDOWN_TYPE : U32 { POWER_DOWN = 1, RESET = 2 } SHUTDOWN_TYPE;

typedef enum tag_SHUTDOWN_MESSAGE : U32 {
  FIRST_SHUTDOWN_MESSAGE = 1,
  SECOND_SHUTDOWN_MESSAGE = 2,
  LAST_SHUTDOWN_MESSAGE = 3,
} SHUTDOWN_MESSAGE;

// CMD_ID_REGISTER_FOR_KEYS.
struct MSG_REGISTER_FOR_KEYS {
  GENERIC_MESSAGE header;
  U32 keys;  // mask of key bits to claim
  U32 flag;  // copied into every entry and returned in its events
  MBOX mailbox;
  KEY_STATE state;
  KEY_USAGE usage;
  CURSOR_MODE cursor_mode;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  BOOLEAN pass;  // the keyboard task's own
};

// CMD_ID_UNREGISTER_FOR_KEYS.
struct MSG_UNREGISTER_FOR_KEYS {
  GENERIC_MESSAGE header;
  U32 keys;
  MBOX mailbox;
};

// CMD_ID_INITIATE_SHUTDOWN (the wireless remote's power-off): exactly one flag set acts.
struct MSG_INITIATE_SHUTDOWN {
  GENERIC_MESSAGE header;
  BOOLEAN bReset;
  BOOLEAN bPowerOff;
};

// Ask the keyboard task ("TKBD") to deliver, or stop delivering, key events to a mailbox. They
// run in the caller's task and post without waiting; FALSE (nothing sent) while "TKBD" is
// missing or not valid. The change takes effect when the keyboard task handles the message.
BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate,
                                 CURSOR_MODE cursorMode, KEY_USAGE usage);
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys);
