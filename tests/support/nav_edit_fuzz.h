// The navigation edit dialogs' neighbours for the fuzz targets: clicks, key and layer
// registrations that always succeed, the questions' answers kept for the input to give, and one
// key step as the frame receives it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/key_types.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/manager/t_nav_group.h"
#include "nav/nav_seams.h"

// The answers of the last question asked (box or option question).
inline void (*g_pfnNavEditFuzzNo)(void) = nullptr;
inline void (*g_pfnNavEditFuzzYes)(void) = nullptr;

inline ERC NAV_EDIT_FUZZ_signal(SEMA) { return 0; }
inline BOOLEAN NAV_EDIT_FUZZ_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
inline BOOLEAN NAV_EDIT_FUZZ_unkeys(MBOX, U32) { return TRUE; }
inline BOOLEAN NAV_EDIT_FUZZ_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                   DB_TEXT_TABLE, DB_TEXT_TABLE) {
  return TRUE;
}
inline BOOLEAN NAV_EDIT_FUZZ_unlayer(LAYER_ID) { return TRUE; }
inline void NAV_EDIT_FUZZ_box(const char*, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  g_pfnNavEditFuzzNo = pNo;
  g_pfnNavEditFuzzYes = pYes;
}
inline void NAV_EDIT_FUZZ_none(void) {}
inline U32 NAV_EDIT_FUZZ_zero(void) { return 0; }

// The dialogs' neighbours above put into the area's table: clicks, keys and layers that always
// succeed, the confirmation box (the option popup's yes/no questions too, which the data manager
// asks), the menus closed silently, the readout column at the left edge. The caller adds
// what else it answers and hands the table in.
inline void NAV_EDIT_FUZZ_vFill(NAV_SEAMS* pSeams) {
  pSeams->L_SEMA_Signal = NAV_EDIT_FUZZ_signal;
  pSeams->U_KEYBOARD_bRegisterKeys = NAV_EDIT_FUZZ_keys;
  pSeams->U_KEYBOARD_bUnregisterKeys = NAV_EDIT_FUZZ_unkeys;
  pSeams->U_VIEW_bRegisterLayer = NAV_EDIT_FUZZ_layer;
  pSeams->U_VIEW_bUnRegisterLayer = NAV_EDIT_FUZZ_unlayer;
  pSeams->T_MESSAGEBOX_vSetupConfMessageWithTitle = NAV_EDIT_FUZZ_box;
  pSeams->T_MENU_vRemoveMenus = NAV_EDIT_FUZZ_none;
  pSeams->T_INFO_u32XOrigin = NAV_EDIT_FUZZ_zero;
}

// Answers the open question (Yes when *pbYes, then No the next time), if one is open.
inline void NAV_EDIT_FUZZ_vAnswer(bool* pbYes) {
  void (*answer)(void) = *pbYes ? g_pfnNavEditFuzzYes : g_pfnNavEditFuzzNo;
  g_pfnNavEditFuzzNo = g_pfnNavEditFuzzYes = nullptr;
  *pbYes = !*pbYes;
  if (answer != nullptr) answer();
}

// Key step 0-7 (up, down, right, left, EXIT, INFO, MENU, MARK) pressed with a repeat count of
// 1 to 4 from the low bits of u8Repeat.
inline void NAV_EDIT_FUZZ_vKey(U32 u32Step, U8 u8Repeat) {
  static const U32 s_aKeys[8] = {KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_CURSOR, KEY_BIT_CURSOR,
                                 KEY_BIT_EXIT,   KEY_BIT_INFO,   KEY_BIT_MENU,   KEY_BIT_MARK};
  static const CURSOR_POSITION s_aDirs[4] = {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST};
  MSG_KEY_CHANGE key = {};
  key.key = s_aKeys[u32Step & 7];
  key.state = KEY_DOWN;
  key.count = (u8Repeat & 3u) + 1;
  key.cursor = (u32Step & 7) < 4 ? s_aDirs[u32Step & 3] : CURSOR_ILLEGAL;
  T_NAV_EDIT_bHandleKeys(&key);
}

// The input's steps from data[at] on, two bytes each (the step, then the key's repeat), at most
// maxSteps: the first byte modulo kinds picks the step, 0-7 a key (NAV_EDIT_FUZZ_vKey), 8 an
// answer to the open question, 9 and up the caller's own step (pExtra, given the step). A frame
// is drawn after every eighth step and once at the end.
inline void NAV_EDIT_FUZZ_vSteps(const uint8_t* data, size_t size, size_t at, size_t maxSteps, U32 kinds,
                                 void (*pExtra)(U32), void (*pFrame)(void)) {
  bool yes = true;
  for (size_t k = 0; k < maxSteps && at + 1 < size; k++, at += 2) {
    const U32 step = data[at] % kinds;
    if (step == 8) {
      NAV_EDIT_FUZZ_vAnswer(&yes);
      continue;
    }
    if (step > 8) {
      if (pExtra != nullptr) pExtra(step);
      continue;
    }
    NAV_EDIT_FUZZ_vKey(step, data[at + 1]);
    if ((k & 7) == 7) pFrame();
  }
  pFrame();
}
