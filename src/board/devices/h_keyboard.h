// The key layer: turns the sixteen physical key flags of the keypad driver into thirteen
// logical keys (the four direction keys become one cursor key with a direction), detects
// changes, generates auto-repeat and repeat counts, and hands out pending key events one at a
// time. The keyboard task polls it every 25 ms while a key is down: H_KEYBOARD_bProcessKeys,
// and when that reports an event, H_KEYBOARD_bFetchKeyEvent until it returns FALSE. With every
// key up the task may stop polling; the key thread wakes it at the next key edge.
//
// The table is used by the polling thread only; H_KEYBOARD_vSetCursorKeyMode (one word) and
// H_KEYBOARD_bIsPowerPressed (the driver's flags) may be called from any thread.
#pragma once

#include "base/key_types.h"  // KEY_STATE, CURSOR_MODE, CURSOR_POSITION
#include "base/types.h"

// The logical keys, in the order pending events are fetched.
typedef enum tag_HKEY_ID : U32 {
  HKEY_POWER = 0,
  HKEY_MENU = 1,
  HKEY_EXIT = 2,
  HKEY_VIEW = 3,
  HKEY_CURSOR = 4,
  HKEY_ZOOM_IN = 5,
  HKEY_ZOOM_OUT = 6,
  HKEY_MARK = 7,
  HKEY_GOTO = 8,
  HKEY_INFO = 9,
  HKEY_SOFT_KEY_1 = 10,
  HKEY_SOFT_KEY_2 = 11,
  HKEY_SOFT_KEY_3 = 12,
  HKEY_NUM_KEYS = 13,
} HKEY_ID;

// The state of one logical key.
typedef struct tag_H_KEY_STATE {
  KEY_STATE state;            // 0 before the first scan, then KEY_UP or KEY_DOWN
  CURSOR_POSITION cursor;     // the cursor key's direction; CURSOR_UP for the others
  CURSOR_MODE c_mode;         // CURSOR_4 / CURSOR_8 for the cursor key, NOT_CURSOR_KEY otherwise
  BOOLEAN changed;            // an event is pending
  BOOLEAN repeat;             // auto-repeat on
  BOOLEAN accelerate;         // count repeats
  S32 count_down;             // milliseconds to the next repeat
  U32 acceleration_count;     // 1 at the press, +1 per repeat when accelerating
  U32 elapsed;                // stopwatch reference (milliseconds of the service clock)
  U32 edge_ms;                // when the key thread took the change this state shows (service
                              // clock ms, low 32 bits); a repeat: the scan that made it
} H_KEY_STATE;

// Repeat timing in milliseconds.
constexpr S32 H_KEYBOARD_FIRST_REPEAT_MS = 500;         // ordinary keys
constexpr S32 H_KEYBOARD_CURSOR_FIRST_REPEAT_MS = 200;  // cursor key while the mode word is 3
constexpr S32 H_KEYBOARD_CURSOR_SLOW_REPEAT_MS = 400;   // cursor key in any other mode
constexpr S32 H_KEYBOARD_REPEAT_MS = 125;               // every further repeat

// Starts the keypad driver and sets the table up: every key without repeat, the cursor key in
// CURSOR_4; then one scan whose changes are dropped, so a key held during start-up is KEY_DOWN
// without a press event.
void H_KEYBOARD_vInit(void);
// One scan of the physical flags; TRUE when a key check produced an event (a change of the
// cursor direction alone sets the cursor's pending flag without counting here).
BOOLEAN H_KEYBOARD_bProcessKeys(void);
// The pending event of the lowest-numbered key: clears it and returns the key, its state, its
// repeat count and its cursor direction. FALSE when none is pending.
BOOLEAN H_KEYBOARD_bFetchKeyEvent(HKEY_ID* phKey, KEY_STATE* pState, U32* pu32RepeatCount, CURSOR_POSITION* pCursor);
// When the key thread took the change of hKey's last fetched or pending event (the field
// edge_ms; the polling thread only): a task that gets the event late still times the press
// as the person made it.
U32 H_KEYBOARD_u32EdgeMs(HKEY_ID hKey);
// The key thread has hKey down now (the driver's flags; the cursor key: any direction key).
// Any thread; the table is not touched.
BOOLEAN H_KEYBOARD_bIsHeld(HKEY_ID hKey);
// Configures one key's repeat, repeat counting and cursor mode; clears its pending event.
void H_KEYBOARD_vSetupKey(HKEY_ID key, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE cursor_mode);
// The key's state is KEY_DOWN.
BOOLEAN H_KEYBOARD_bIsDown(HKEY_ID hKey);
// Reads the physical power flag through the driver (the table is not touched).
BOOLEAN H_KEYBOARD_bIsPowerPressed(void);
// Stores the cursor key mode word that sets the cursor's first repeat delay (the navigation
// task passes 1 while a menu is open and 3 otherwise; 3 at start).
void H_KEYBOARD_vSetCursorKeyMode(HKEY_ID hKey);

// The function the key thread calls, on its own thread, after each key record it applied (null:
// none): a poller resting while every key is up polls again from there.
void H_KEYBOARD_vSetEdgeWake(void (*pfnWake)(void));
// FALSE while the keys must be polled even with every key up (the fake key of the "fake_key"
// option changes only at a poll).
BOOLEAN H_KEYBOARD_bMayRest(void);

// Diagnostics and tests: a copy of one key's state (a key outside the table gives zeros), and
// the cursor key mode word.
H_KEY_STATE H_KEYBOARD_keyState(HKEY_ID hKey);
U32 H_KEYBOARD_u32CursorKeyMode(void);
