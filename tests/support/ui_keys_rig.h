// Doubles for the keyboard task's tests: a scripted key layer, a fake millisecond clock and
// recording shutdown and layer calls (installed as the framework's seams, UI_vSetSeams), and
// readers of the mailboxes and click semaphores that tests use as the receiving tasks.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "base/types.h"
#include "ui/keys/t_keyboard.h"

struct TEST_KEY_EVENT {
  HKEY_ID key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
};

struct TEST_KEY_LAYER {
  std::deque<TEST_KEY_EVENT> pending;     // handed out by the next poll tick
  bool down[HKEY_NUM_KEYS] = {};          // H_KEYBOARD_bIsDown
  bool powerContact = false;              // H_KEYBOARD_bIsPowerPressed
  int powerContactPolls = -1;             // >= 0: the contact opens after this many reads
  U32 nowMs = 100000;
  std::vector<std::string> calls;         // "setup KEY repeat accel mode", "register 347", "unregister 347",
                                          // "sleep N", "shutdown TDSP,TKBD,...", "powerdown", "reset"
  bool pollTimerStarted = false;
  // Number of call lines starting with prefix.
  int count(const std::string& prefix) const;
};

// The record the doubles write; cleared and installed by TEST_vInstallKeyLayer.
TEST_KEY_LAYER& TEST_KeyLayer(void);
void TEST_vInstallKeyLayer(void);

// Queues one event and runs one poll tick of the task (call on the keyboard task's thread).
void TEST_vKeyEvent(HKEY_ID key, KEY_STATE state, U32 count = 0, CURSOR_POSITION cursor = CURSOR_UP);
// Advances the fake clock by ms in poll ticks of 25 ms, running the task's tick each time.
void TEST_vHoldFor(U32 ms);

// Posts a registration or unregistration as the client would, and lets the task handle it
// (the task's thread).
void TEST_vRegister(MBOX owner, U32 keys, KEY_STATE state, KEY_USAGE usage, BOOLEAN repeat = FALSE,
                    BOOLEAN accelerate = FALSE, CURSOR_MODE mode = NOT_CURSOR_KEY, U32 flag = 0);
void TEST_vUnregister(MBOX owner, U32 keys);
// Handles every message waiting in the keyboard task's mailbox (the task's thread).
void TEST_vDrainKeyboardMailbox(void);

// The key events waiting in a mailbox, taken out: "KEY state count cursor flag prio" lines.
std::vector<std::string> TEST_TakeKeyEvents(MBOX mailbox);
// Every message waiting in a mailbox, taken out, as its command ids.
std::vector<int> TEST_TakeCommands(MBOX mailbox);
// Whether the semaphore is signalled (consumes the signal); waits at most ms.
bool TEST_bSignalled(SEMA sema, U32 ms = 0);
