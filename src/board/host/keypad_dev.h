// The keypad on the host: "/dev/input/event6" is a FIFO in the board folder
// ("$TOLVIN_BOARD/dev/input/event6") carrying the keypad's 16-byte input records. The host
// keeps it open for reading and writing, so the key thread never sees its end, and writes the
// records of the control verbs "key down|up|tap NAME [MS]" and of the window's keys into it;
// tests write raw records. Records are written whole (16 bytes, below the pipe's atomic size).
#pragma once

#include "base/types.h"

// Creates the FIFO (a file of another kind there is replaced), opens it and registers "key".
// Calling it again after the board folder changed (tests) makes the new folder's FIFO.
void KEYPAD_DEV_vStart(void);

// Key code of a host key name (POWER MENU EXIT VIEW ZOOM_IN ZOOM_OUT MARK GOTO INFO UP DOWN
// LEFT RIGHT SOFT1 SOFT2 SOFT3); -1 for any other name.
S32 KEYPAD_DEV_s32KeyCode(const char* name);
// Key code of a window key (an SDL key code), -1 for a key the keypad does not have.
S32 KEYPAD_DEV_s32WindowKeyCode(S32 s32SdlKey);

// Writes one key record {now, type 1, code, value}; FALSE when the FIFO is not open or the
// write failed.
BOOLEAN KEYPAD_DEV_bSendKey(U16 code, S32 value);
// A window key went down (bRepeat: the window's own auto-repeat, sent as value 2) or up.
void KEYPAD_DEV_vWindowKey(S32 s32SdlKey, BOOLEAN bDown, BOOLEAN bRepeat);

// Test seam: the sleep of "key tap" (null restores L_CLOCK_Sleep).
void KEYPAD_DEV_vSetSleep(void (*sleep)(U32 milliseconds));
