// Recording doubles for the wireless remote task's neighbours (ACCESSORIES_SEAMS): every call is
// kept as a line of text, keys and requests the task posts are kept decoded, timers are slots of
// our own whose starts are recorded, and the clock is set by the test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "accessories/btremote/t_btremote.h"
#include "base/types.h"

struct TEST_BT_POST {
  MBOX mbox;
  U32 cmd;
  U32 key;    // MSG_KEY_CHANGE
  U32 state;  // KEY_DOWN / KEY_UP
  U32 cursor;
  S32 type;   // CMD_ID_BLUETOOTH_REMOTE_TX: eMsgtype
  U32 value;  // ... u8Value
};
struct TEST_BT_TIMER_START {
  SEMA sema;
  U32 start, recur;
};

struct TEST_BTREMOTE {
  std::vector<std::string> calls;       // "Name arg ..." in call order
  std::vector<TEST_BT_POST> posts;      // mailbox posts (the blocks are freed)
  std::vector<TEST_BT_TIMER_START> timerStarts;
  std::vector<std::string> logs;
  // The title and location tables of every single-centred activation (the menu task finds the
  // row by these addresses, not by their texts).
  std::vector<std::pair<DB_TEXT_TABLE, DB_TEXT_TABLE>> activations;
  std::string fatal;
  U32 now = 1000;  // seconds
  BOOLEAN unicode = FALSE;
  BOOLEAN shoalcraft = FALSE, ravick = FALSE;
  BOOLEAN composite = FALSE;
  BOOLEAN circleOk = TRUE;
  U32 pulseCode = 0, chirpCode = 0;  // model codes the radar seams recognise (0: none)
  SPLIT_WINDOW_TYPE split = static_cast<SPLIT_WINDOW_TYPE>(1);
  U32 selection = 0xFFFFFFFF;  // T_MENU_u32GetSelection's answer
  std::string selectionText;
  BOOLEAN failTimers = FALSE;
};

TEST_BTREMOTE& TEST_BTREMOTE_State(void);
void TEST_BTREMOTE_vInstallDoubles(void);
void TEST_BTREMOTE_vRemoveDoubles(void);
void TEST_BTREMOTE_vClear(void);  // calls, posts, timer starts and logs forgotten
// Calls whose line starts with prefix.
int TEST_BTREMOTE_nCount(const std::string& prefix);
bool TEST_BTREMOTE_bCalled(const std::string& prefix);
// Timer slots the task holds now.
int TEST_BTREMOTE_nTimersAllocated(void);

// Messages from the dongle posted to the remote's task, which handles all its mail at once
// (T_BTREMOTE_vHandleMessage on the calling thread): a generic message of a type and value, a
// status text (up to 8 characters), a button's press (state 1) or release (0) at a time stamp.
void TEST_BTREMOTE_vDrain(void);
void TEST_BTREMOTE_vGeneric(U32 u32Type, U8 u8Value);
void TEST_BTREMOTE_vStatus(const char* pcText, S32 s32Type = 1);
void TEST_BTREMOTE_vButton(S32 s32Key, S32 s32State, U32 u32Ms);
