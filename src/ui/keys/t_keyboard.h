// The keyboard task ("KBDTASK", mailbox M_KEYB, item "TKBD"): it polls the key layer every
// 25 ms while a key is down and hands each key event to exactly one task, the head of that key's registration
// list (lists in descending KEY_USAGE; among equal levels the newest first). It also watches
// three long presses (power counts down to a shutdown; GO TO and MARK signal a semaphore after
// 1.5 s), runs the orderly shutdown and the restore-defaults action, and resets every task
// when the unit model changes.
//
// Once two polls in a row found every key up, the task stops its poll timer and sleeps until
// the key thread, at the next key edge, signals the timer's semaphore: that poll starts the
// timer again. An idle unit's keyboard task thus does not wake at all.
//
// The key layer, the clock, the poll timer, the shutdown and the shutdown layer are reached
// through the framework's table (UI_SEAMS, ui_seams.h), so that tests drive the task with a
// recording key layer and a fake clock.
#pragma once

#include "board/devices/h_keyboard.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

constexpr U32 KEYBOARD_POLL_TICKS = 25;
constexpr U32 KEYBOARD_FIRST_POLL_TICKS = 10;
constexpr U32 KEYBOARD_LONG_PRESS_MS = 1500;
// Polls in a row with every key up before the poll timer rests.
constexpr U32 KEYBOARD_QUIET_POLLS = 2;
constexpr U32 KEYBOARD_SHUTDOWN_TEXT_BYTES = 100;

// One registration entry, owned by the keyboard task.
struct KEY_USER {
  U32 key_ID;
  KEY_USAGE usage;
  KEY_STATE state;
  CURSOR_MODE cursor_mode;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  MBOX mailbox;
  U32 flag;
  KEY_USER* next;
};

// The task entry; never returns.
void T_KEYBOARD_vMain(void);
// The task's parts, run by T_KEYBOARD_vMain on the task's thread: the start (items, key layer,
// poll timer), one poll tick, one mailbox message (disposed of by the caller).
void T_KEYBOARD_vStart(void);
void T_KEYBOARD_vPollTick(void);
void T_KEYBOARD_vHandleMessage(void* pMessage);
// Hands the head of each key list to the key layer when it changed.
void T_KEYBOARD_vReConfigure(void);
// Orderly shutdown; ends the process (returns only when a test's seams return).
void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE shutdownType);
// Draw function of SHUTDOWN_LAYER.
void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The "Restore Defaults" action; runs in the calling task.
void T_KEYBOARD_vRestoreFactoryDefaults(void);
// Posts CMD_ID_RESET_POS to every task registered under a "T" item but the keyboard task.
void T_KEYBOARD_vResetEveryTask(void);
// The shutdown text for a countdown stage in the current language, built into pText (100 bytes).
void T_KEYBOARD_vBuildShutdownText(SHUTDOWN_MESSAGE message, char* pText);

// ---- Inspection for tests (the task's thread only)
// The mailboxes of a key's list from the head, with their levels.
struct T_KEYBOARD_ENTRY {
  MBOX mailbox;
  KEY_USAGE usage;
  KEY_STATE state;
  U32 flag;
};
U32 T_KEYBOARD_u32ListLength(HKEY_ID key);
T_KEYBOARD_ENTRY T_KEYBOARD_Entry(HKEY_ID key, U32 u32Position);
// The poll timer rests (every key was up for KEYBOARD_QUIET_POLLS polls); any thread.
BOOLEAN T_KEYBOARD_bPollResting(void);
// Polls since the start; any thread.
U32 T_KEYBOARD_u32Polls(void);
// The power countdown's stage (0, 1, 2) and the message to draw.
U32 T_KEYBOARD_u32CountdownStage(void);

// ---- The demonstration player (point-of-sale state) hosted by the task: its hooks
// BOOLEAN: demonstration mode is on.
BOOLEAN T_KEYBOARD_bPOSMode(void);
// The run state became point of sale (bAtRunSystem: at CMD_ID_RUN_SYSTEM), or left it.
void T_KEYBOARD_vEnterPOSMode(BOOLEAN bAtRunSystem);
void T_KEYBOARD_vLeavePOSMode(void);
// The point-of-sale timer fired.
void T_KEYBOARD_vPOSTimer(void);
// A poll tick that reported key changes, in demonstration mode.
void T_KEYBOARD_vPOSKeyHook(void);
// A card slot item ("CSD0", "CSD1") changed.
void T_KEYBOARD_vPOSCardChanged(FOURCHARID slotItem);
// A key event of the player's own registration.
void T_KEYBOARD_vPOSKeyEvent(MSG_KEY_CHANGE* pMessage);

// The module's text tables (27 languages).
namespace keyboard_text {
extern const char* const Shutdown_In_Seconds[];
extern const char* const Shutting_Down[];
extern const char* const Restore_Defaults[];
}  // namespace keyboard_text
