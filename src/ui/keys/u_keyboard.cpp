/*
 * Turns a task's request for keys into a message and posts it to the keyboard task's mailbox,
 * which is looked up in the database on every call. Both calls check the mailbox first, so a
 * failed lookup leaves nothing to free. They then fill a zeroed message and hand it to one shared
 * post function, whose result they return.
 */
#include "ui/keys/u_keyboard.h"

#include <cstring>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"

namespace {

// The keyboard task's mailbox, or 0 while "TKBD" is missing or not valid.
MBOX s_mboxKeyboard(void) {
  U32 mailbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TKBD"), &mailbox, &bValid, nullptr) || !bValid) return 0;
  return static_cast<MBOX>(mailbox);
}

// Clearing the block first means that fields the callers do not set, such as flag and pass, go out
// as 0.
template <typename MESSAGE>
MESSAGE* s_pNew(CMD_ID cmd) {
  auto* message = static_cast<MESSAGE*>(H_MEMORY_pvMalloc(sizeof(MESSAGE)));
  memset(message, 0, sizeof(MESSAGE));
  message->header.Cmd = cmd;
  return message;
}

// A message that was sent belongs to the receiver; one that could not be sent is freed here, so
// callers must not touch it afterwards.
BOOLEAN s_bPost(MBOX mailbox, void* message) {
  if (L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0) != 0) {
    H_MEMORY_vFree(message);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate,
                                 CURSOR_MODE cursorMode, KEY_USAGE usage) {
  const MBOX keyboard = s_mboxKeyboard();
  if (keyboard == 0) return FALSE;
  auto* message = s_pNew<MSG_REGISTER_FOR_KEYS>(CMD_ID_REGISTER_FOR_KEYS);
  message->keys = u32Keys;
  message->mailbox = mboxOwner;
  message->state = state;
  message->usage = usage;
  message->cursor_mode = cursorMode;
  message->repeat = bRepeat;
  message->accelerate = bAccelerate;
  return s_bPost(keyboard, message);
}

BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys) {
  const MBOX keyboard = s_mboxKeyboard();
  if (keyboard == 0) return FALSE;
  auto* message = s_pNew<MSG_UNREGISTER_FOR_KEYS>(CMD_ID_UNREGISTER_FOR_KEYS);
  message->keys = u32Keys;
  message->mailbox = mboxOwner;
  return s_bPost(keyboard, message);
}
