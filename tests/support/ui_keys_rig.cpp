/*
 * Drives the keyboard task without hardware by replacing its key, clock, timer, shutdown and layer
 * calls with doubles that share one record. A test queues events or moves the fake clock and runs
 * the task's poll tick itself, then reads the record and the mailboxes. Registrations travel
 * through the task's real mailbox and are handled at once on the calling thread. Install the layer
 * before each test, since that is what clears the record.
 */
#include "support/ui_keys_rig.h"

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "ui/ui_seams.h"

namespace {

TEST_KEY_LAYER s_layer;

std::string s_hex(U32 value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%X", static_cast<unsigned>(value));
  return text;
}

void s_vInit(void) { s_layer.calls.push_back("init"); }
BOOLEAN s_bProcess(void) { return s_layer.pending.empty() ? FALSE : TRUE; }
// Hands out one event per call, oldest first; when none is left the output parameters are
// untouched.
BOOLEAN s_bFetch(HKEY_ID* key, KEY_STATE* state, U32* count, CURSOR_POSITION* cursor) {
  if (s_layer.pending.empty()) return FALSE;
  const TEST_KEY_EVENT e = s_layer.pending.front();
  s_layer.pending.pop_front();
  *key = e.key;
  *state = e.state;
  *count = e.count;
  *cursor = e.cursor;
  return TRUE;
}
void s_vSetup(HKEY_ID key, BOOLEAN repeat, BOOLEAN accelerate, CURSOR_MODE mode) {
  s_layer.calls.push_back("setup " + std::to_string(key) + " " + std::to_string(repeat) + " " +
                          std::to_string(accelerate) + " " + std::to_string(mode));
}
BOOLEAN s_bPower(void) {
  // Tested before the countdown, so with powerContactPolls = 2 a closed contact reads TRUE twice
  // and FALSE from the third read on. The default of -1 skips both steps and leaves the contact as
  // the test set it.
  if (s_layer.powerContactPolls == 0) s_layer.powerContact = false;
  if (s_layer.powerContactPolls > 0) s_layer.powerContactPolls--;
  return s_layer.powerContact ? TRUE : FALSE;
}
BOOLEAN s_bDown(HKEY_ID key) { return key < HKEY_NUM_KEYS && s_layer.down[key] ? TRUE : FALSE; }
U32 s_u32Now(void) { return s_layer.nowMs; }
void s_vSleep(U32 ticks) { s_layer.calls.push_back("sleep " + std::to_string(ticks)); }
ERC s_Shutdown(const FOURCHARID* keep) {
  std::string line = "shutdown ";
  // The list ends at a 0 entry, and a null list gives a line with no ids.
  for (const FOURCHARID* id = keep; id != nullptr && *id != 0; id++) {
    if (id != keep) line += ",";
    // Characters come out from the lowest byte up: 0x44434241 is written as "ABCD".
    for (int shift = 0; shift < 32; shift += 8) line += static_cast<char>(*id >> shift);
  }
  s_layer.calls.push_back(line);
  return 0;
}
void s_vPowerDown(void) { s_layer.calls.push_back("powerdown"); }
// Only recorded, and control returns to the caller, so a test can go on to check what led here.
void s_vReset(BOOLEAN, BOOLEAN) { s_layer.calls.push_back("reset"); }
BOOLEAN s_bRegisterLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN shown, DB_TEXT_TABLE,
                         DB_TEXT_TABLE, DB_TEXT_TABLE) {
  s_layer.calls.push_back("register " + std::to_string(layer) + " " + std::to_string(where) + " " +
                          std::to_string(shown));
  return TRUE;
}
BOOLEAN s_bUnregisterLayer(LAYER_ID layer) {
  s_layer.calls.push_back("unregister " + std::to_string(layer));
  return TRUE;
}
// The poll timer: a slot of the rig's own that never fires (the tests run the ticks).
TIMER_INFO s_pollSlot;
TIMER_INFO* s_pAllocateTimer(void) { return &s_pollSlot; }
TIMER_INFO* s_pStartTimer(TIMER_INFO* pTimer, U32 u32Start, U32, SEMA) {
  // The poll timer is recognised by its first delay alone; a start with any other delay leaves the
  // flag as it is.
  if (u32Start == KEYBOARD_FIRST_POLL_TICKS) s_layer.pollTimerStarted = true;
  return pTimer;
}
ERC s_StopTimer(TIMER_INFO*) { return 0; }
void s_vEdgeWake(void (*)(void)) {}
// Reports the fake clock's current time for every key, so an edge never looks older than the poll
// that asks.
U32 s_u32EdgeMs(HKEY_ID) { return s_layer.nowMs; }

const UI_SEAMS s_seams = [] {
  UI_SEAMS s = {};
  s.L_TIMER_Allocate = s_pAllocateTimer;
  s.L_TIMER_Start = s_pStartTimer;
  s.L_TIMER_Stop = s_StopTimer;
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_u32Now;
  s.L_CLOCK_Sleep = s_vSleep;
  s.H_KEYBOARD_vInit = s_vInit;
  s.H_KEYBOARD_bProcessKeys = s_bProcess;
  s.H_KEYBOARD_bFetchKeyEvent = s_bFetch;
  s.H_KEYBOARD_vSetupKey = s_vSetup;
  s.H_KEYBOARD_bIsPowerPressed = s_bPower;
  s.H_KEYBOARD_bIsDown = s_bDown;
  s.H_KEYBOARD_u32EdgeMs = s_u32EdgeMs;
  s.H_KEYBOARD_vSetEdgeWake = s_vEdgeWake;
  s.U_SHUTDOWN_vShutdown = s_Shutdown;
  s.H_SHUTDOWN_vShutdown = s_vPowerDown;
  s.U_RESET_vReset = s_vReset;
  s.U_VIEW_bRegisterLayer = s_bRegisterLayer;
  s.U_VIEW_bUnRegisterLayer = s_bUnregisterLayer;
  return s;
}();

}  // namespace

int TEST_KEY_LAYER::count(const std::string& prefix) const {
  int n = 0;
  // rfind with position 0 matches only at the start of the line, so "register" does not count the
  // "unregister" lines.
  for (const std::string& line : calls) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST_KEY_LAYER& TEST_KeyLayer(void) { return s_layer; }

void TEST_vInstallKeyLayer(void) {
  // A fresh record also puts the clock back to 100000 and drops events not yet fetched.
  s_layer = TEST_KEY_LAYER{};
  UI_vSetSeams(&s_seams);
}

void TEST_vKeyEvent(HKEY_ID key, KEY_STATE state, U32 count, CURSOR_POSITION cursor) {
  s_layer.pending.push_back(TEST_KEY_EVENT{key, state, count, cursor});
  // Set before the tick, so the polled key state agrees with the event the task fetches. Any state
  // other than KEY_DOWN counts as released.
  if (key < HKEY_NUM_KEYS) s_layer.down[key] = state == KEY_DOWN;
  T_KEYBOARD_vPollTick();
}

void TEST_vHoldFor(U32 ms) {
  // Rounds up to whole ticks: with ticks of 25 ms, 60 ms runs three and moves the clock by 75.
  for (U32 t = 0; t < ms; t += KEYBOARD_POLL_TICKS) {
    // The clock moves first, so each tick sees the time at the end of its interval.
    s_layer.nowMs += KEYBOARD_POLL_TICKS;
    T_KEYBOARD_vPollTick();
  }
}

void TEST_vDrainKeyboardMailbox(void) {
  while (void* message = L_MBOX_Receive(M_KEYB)) {
    T_KEYBOARD_vHandleMessage(message);
    // The handler does not release the message, so it is freed here once handled.
    H_MEMORY_vDumpMail(message);
  }
}

void TEST_vRegister(MBOX owner, U32 keys, KEY_STATE state, KEY_USAGE usage, BOOLEAN repeat, BOOLEAN accelerate,
                    CURSOR_MODE mode, U32 flag) {
  auto* m = static_cast<MSG_REGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_FOR_KEYS)));
  // Clears the header and any field not assigned below, since the block comes straight from the
  // allocator.
  memset(m, 0, sizeof(*m));
  m->header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
  m->keys = keys;
  m->flag = flag;
  m->mailbox = owner;
  m->state = state;
  m->usage = usage;
  m->cursor_mode = mode;
  m->repeat = repeat;
  m->accelerate = accelerate;
  // Sending gives the message away: the drain on the next line frees it, so m must not be used
  // afterwards.
  L_MBOX_Send(M_KEYB, m, NORMAL_PRIORITY, 0);
  TEST_vDrainKeyboardMailbox();
}

void TEST_vUnregister(MBOX owner, U32 keys) {
  // The client call only posts the request; the drain makes it take effect before this function
  // returns.
  U_KEYBOARD_bUnregisterKeys(owner, keys);
  TEST_vDrainKeyboardMailbox();
}

std::vector<std::string> TEST_TakeKeyEvents(MBOX mailbox) {
  std::vector<std::string> out;
  while (void* message = L_MBOX_Receive(mailbox)) {
    const auto* header = static_cast<const GENERIC_MESSAGE*>(message);
    if (header->Cmd == CMD_ID_KEY_CHANGE) {
      const auto* e = static_cast<const MSG_KEY_CHANGE*>(message);
      out.push_back(s_hex(e->key) + " " + std::to_string(e->state) + " " + std::to_string(e->count) + " " +
                    std::to_string(e->cursor) + " " + std::to_string(e->flag) + " " +
                    std::to_string(header->msghdr.MsgPriority));
    } else {
      // Other messages are kept in the list in their order, so an unexpected one makes a
      // comparison fail instead of vanishing.
      out.push_back("cmd " + std::to_string(header->Cmd));
    }
    H_MEMORY_vDumpMail(message);
  }
  return out;
}

std::vector<int> TEST_TakeCommands(MBOX mailbox) {
  std::vector<int> out;
  while (void* message = L_MBOX_Receive(mailbox)) {
    // Copies the id before the message is freed. Key events are taken out as well, and their
    // details are lost.
    out.push_back(static_cast<const GENERIC_MESSAGE*>(message)->Cmd);
    H_MEMORY_vDumpMail(message);
  }
  return out;
}

// The milliseconds are passed on as ticks unchanged, which counts one tick as one millisecond.
bool TEST_bSignalled(SEMA sema, U32 ms) { return L_SEMA_WaitTicks(sema, ms) == lsSUCCESS; }
