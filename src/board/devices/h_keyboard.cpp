// The key layer over the keypad driver.
#include "board/devices/h_keyboard.h"

#include <atomic>

#include "board/devices/dd_keyboard.h"
#include "core/service/l_clock.h"

namespace {

// Indexed by HKEY_ID, while s_bState and s_u32EdgeMs are indexed by DKEY_ID and hold the driver's
// flags and edge times as of the last H_KEYBOARD_bProcessKeys.
H_KEY_STATE s_keyState[HKEY_NUM_KEYS];
BOOLEAN s_bState[DKEY_NUM_KEYS];
U32 s_u32EdgeMs[DKEY_NUM_KEYS];
// The cursor key mode word for the cursor's first repeat delay.
std::atomic<U32> s_keyType{NOT_CURSOR_KEY};

// The stopwatch runs on the service clock (the raw millisecond clock, which tests drive).
U32 s_u32Now(void) { return static_cast<U32>(lm_gettime(nullptr)); }

// Starts the wait for the first repeat. The mode word is read at this moment, so changing it while
// the cursor is held leaves the running countdown alone.
void H_KEYBOARD_vInitRepeat(HKEY_ID hKey) {
  H_KEY_STATE& key = s_keyState[hKey];
  if (hKey == HKEY_CURSOR) {
    key.count_down = s_keyType.load() == NOT_CURSOR_KEY ? H_KEYBOARD_CURSOR_FIRST_REPEAT_MS
                                                        : H_KEYBOARD_CURSOR_SLOW_REPEAT_MS;
  } else {
    key.count_down = H_KEYBOARD_FIRST_REPEAT_MS;
  }
  key.acceleration_count = 1;
  key.elapsed = s_u32Now();
}

// Takes the time since the previous check off count_down, so the pace follows the clock and not
// the number of scans. The unsigned subtraction stays right when the millisecond clock wraps.
BOOLEAN H_KEYBOARD_bRepeatCheck(HKEY_ID hKey) {
  H_KEY_STATE& key = s_keyState[hKey];
  if (!key.repeat || key.count_down == 0) return FALSE;
  const U32 now = s_u32Now();
  const U32 u32Elapsed = now - key.elapsed;
  key.elapsed = now;
  key.count_down -= static_cast<S32>(u32Elapsed);
  if (key.count_down > 0) return FALSE;
  // Adding instead of assigning carries the overshoot over: with 10 ms left and 25 ms passed, -15
  // becomes 110, so a slightly late scan does not delay the repeats after it.
  key.count_down += H_KEYBOARD_REPEAT_MS;
  key.changed = TRUE;
  key.edge_ms = now;
  // Without accelerate the count stays at 1, so a repeat reports the same count as the press.
  if (key.accelerate) ++key.acceleration_count;
  return TRUE;
}

// Turns one raw flag into a press, a release or a repeat. A release leaves acceleration_count
// alone, so its event still carries the count reached while the key was held.
BOOLEAN H_KEYBOARD_bCheck(HKEY_ID hKey, BOOLEAN bKeyState, U32 u32EdgeMs) {
  H_KEY_STATE& key = s_keyState[hKey];
  if (!bKeyState) {
    if (key.state == KEY_UP) return FALSE;
    key.state = KEY_UP;
    key.changed = TRUE;
    key.edge_ms = u32EdgeMs;
    return TRUE;
  }
  if (key.state != KEY_DOWN) {
    key.state = KEY_DOWN;
    key.changed = TRUE;
    key.edge_ms = u32EdgeMs;
    if (key.repeat) H_KEYBOARD_vInitRepeat(hKey);
    return TRUE;
  }
  return H_KEYBOARD_bRepeatCheck(hKey);
}

struct CURSOR_ENTRY {
  CURSOR_POSITION direction;
  U32 count;
};
// By mask: up 1, down 2, left 4, right 8.
constexpr CURSOR_ENTRY s_cursorTable[11] = {
    {CURSOR_UP, 0},         {CURSOR_NORTH, 1},      {CURSOR_SOUTH, 1},      {CURSOR_ILLEGAL, 0},
    {CURSOR_WEST, 1},       {CURSOR_NORTH_WEST, 2}, {CURSOR_SOUTH_WEST, 2}, {CURSOR_ILLEGAL, 0},
    {CURSOR_EAST, 1},       {CURSOR_NORTH_EAST, 2}, {CURSOR_SOUTH_EAST, 2},
};

// Folds four direction flags into one key: up with right gives 1 + 8 = 9, CURSOR_NORTH_EAST, which
// CURSOR_4 mode turns into CURSOR_ILLEGAL. Up with down gives 3, illegal in the table; left with
// right gives 12, past its end and illegal too.
BOOLEAN H_KEYBOARD_bProcCursor(void) {
  const U32 mask = (s_bState[DKEY_CURSOR_UP] ? 1u : 0u) | (s_bState[DKEY_CURSOR_DOWN] ? 2u : 0u) |
                   (s_bState[DKEY_CURSOR_LEFT] ? 4u : 0u) | (s_bState[DKEY_CURSOR_RIGHT] ? 8u : 0u);
  CURSOR_POSITION direction = CURSOR_ILLEGAL;
  if (mask < 11) {
    direction = s_cursorTable[mask].direction;
    if (s_cursorTable[mask].count > 1 && s_keyState[HKEY_CURSOR].c_mode == CURSOR_4) direction = CURSOR_ILLEGAL;
  }
  H_KEY_STATE& cursor = s_keyState[HKEY_CURSOR];
  // The cursor key's edge: the latest edge of the four direction keys.
  const U32 now = s_u32Now();
  U32 edge = s_u32EdgeMs[DKEY_CURSOR_UP];
  for (DKEY_ID d : {DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}) {
    // Ages are compared, not times, so the newest edge is found across a clock wrap: with now at
    // 5, an edge at 2 (age 3) beats one at 0xFFFFFFF0 (age 21).
    if (now - s_u32EdgeMs[d] < now - edge) edge = s_u32EdgeMs[d];
  }
  if (direction != cursor.cursor) {
    cursor.cursor = direction;
    cursor.changed = TRUE;
    cursor.edge_ms = edge;
  }
  // A non-zero mask counts as down even when the direction is illegal, so rolling from one
  // direction to another makes no new press and keeps the repeat countdown running.
  return H_KEYBOARD_bCheck(HKEY_CURSOR, mask != 0 ? TRUE : FALSE, edge);
}

struct KEY_MAP {
  HKEY_ID hKey;
  DKEY_ID dKey;
};
// The cursor is absent because H_KEYBOARD_bProcCursor builds it from four flags. This order does
// not affect the order of fetched events, which follows HKEY_ID.
constexpr KEY_MAP s_scanOrder[] = {
    {HKEY_POWER, DKEY_POWER},          {HKEY_MENU, DKEY_MENU},           {HKEY_VIEW, DKEY_VIEW},
    {HKEY_EXIT, DKEY_EXIT},            {HKEY_ZOOM_IN, DKEY_ZOOM_IN},     {HKEY_ZOOM_OUT, DKEY_ZOOM_OUT},
    {HKEY_MARK, DKEY_MARK},            {HKEY_INFO, DKEY_INFO},           {HKEY_GOTO, DKEY_GOTO},
    {HKEY_SOFT_KEY_1, DKEY_SOFT_KEY_1}, {HKEY_SOFT_KEY_2, DKEY_SOFT_KEY_2}, {HKEY_SOFT_KEY_3, DKEY_SOFT_KEY_3},
};

}  // namespace

void H_KEYBOARD_vInit(void) {
  DD_KEYBOARD_vInit();
  for (auto& key : s_keyState) {
    key = H_KEY_STATE{};
    key.cursor = CURSOR_UP;
    key.c_mode = NOT_CURSOR_KEY;
  }
  s_keyState[HKEY_CURSOR].c_mode = CURSOR_4;
  H_KEYBOARD_bProcessKeys();
  for (auto& key : s_keyState) key.changed = FALSE;
}

BOOLEAN H_KEYBOARD_bProcessKeys(void) {
  DD_KEYBOARD_vGetState(s_bState, s_u32EdgeMs);
  BOOLEAN bEvent = FALSE;
  for (const KEY_MAP& entry : s_scanOrder) {
    if (H_KEYBOARD_bCheck(entry.hKey, s_bState[entry.dKey], s_u32EdgeMs[entry.dKey])) bEvent = TRUE;
  }
  if (H_KEYBOARD_bProcCursor()) bEvent = TRUE;
  return bEvent;
}

BOOLEAN H_KEYBOARD_bFetchKeyEvent(HKEY_ID* phKey, KEY_STATE* pState, U32* pu32RepeatCount, CURSOR_POSITION* pCursor) {
  for (U32 i = 0; i < HKEY_NUM_KEYS; ++i) {
    H_KEY_STATE& key = s_keyState[i];
    if (!key.changed) continue;
    // There is one flag per key, so changes that pile up between fetches merge into one event with
    // the latest state.
    key.changed = FALSE;
    *phKey = static_cast<HKEY_ID>(i);
    *pState = key.state;
    *pu32RepeatCount = key.acceleration_count;
    *pCursor = key.cursor;
    return TRUE;
  }
  return FALSE;
}

void H_KEYBOARD_vSetupKey(HKEY_ID hKey, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE cursor_mode) {
  if (hKey >= HKEY_NUM_KEYS) return;
  H_KEY_STATE& key = s_keyState[hKey];
  key.c_mode = cursor_mode;
  key.accelerate = bAccelerate;
  key.repeat = bRepeat;
  key.changed = FALSE;
  // The key's state is kept, so a key already held starts repeating after a fresh first delay.
  if (bRepeat) {
    H_KEYBOARD_vInitRepeat(hKey);
  } else {
    key.elapsed = 0;
    key.count_down = 0;
    key.acceleration_count = 0;
  }
}

U32 H_KEYBOARD_u32EdgeMs(HKEY_ID hKey) { return hKey < HKEY_NUM_KEYS ? s_keyState[hKey].edge_ms : 0; }

BOOLEAN H_KEYBOARD_bIsHeld(HKEY_ID hKey) {
  if (hKey == HKEY_CURSOR) {
    for (DKEY_ID d : {DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}) {
      if (DD_KEYBOARD_bFlag(d)) return TRUE;
    }
    return FALSE;
  }
  for (const KEY_MAP& entry : s_scanOrder) {
    if (entry.hKey == hKey) return DD_KEYBOARD_bFlag(entry.dKey);
  }
  return FALSE;
}

// Answers from the last scan, whereas H_KEYBOARD_bIsHeld asks the driver.
BOOLEAN H_KEYBOARD_bIsDown(HKEY_ID hKey) {
  return (hKey < HKEY_NUM_KEYS && s_keyState[hKey].state == KEY_DOWN) ? TRUE : FALSE;
}

// Uses a local array so that a call from another thread does not overwrite the scan's s_bState.
BOOLEAN H_KEYBOARD_bIsPowerPressed(void) {
  BOOLEAN abList[DKEY_NUM_KEYS];
  DD_KEYBOARD_vGetState(abList);
  return abList[DKEY_POWER];
}

void H_KEYBOARD_vSetEdgeWake(void (*pfnWake)(void)) { DD_KEYBOARD_vSetEdgeHook(pfnWake); }

BOOLEAN H_KEYBOARD_bMayRest(void) { return DD_KEYBOARD_bScansNeeded() ? FALSE : TRUE; }

void H_KEYBOARD_vSetCursorKeyMode(HKEY_ID hKey) { s_keyType.store(static_cast<U32>(hKey)); }

H_KEY_STATE H_KEYBOARD_keyState(HKEY_ID hKey) { return hKey < HKEY_NUM_KEYS ? s_keyState[hKey] : H_KEY_STATE{}; }

U32 H_KEYBOARD_u32CursorKeyMode(void) { return s_keyType.load(); }
