// A fixture for the navigation edit dialogs: a fresh navigation store with its group tree,
// recording doubles of the frame's neighbours (clicks, registrations, questions with their
// answers kept) and the keys as the frame receives them, each answered "pass", "good", "bad"
// or "silent".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_group_doubles.h"
#include "support/nav_seams_table.h"

struct NavEditLog {
  std::vector<std::string> calls;  // "sema 100", "box TEXT", "saved N", "cancelled N", ...
  void (*no)(void) = nullptr;      // the answers of the last question
  void (*yes)(void) = nullptr;
  bool has(const std::string& s) const {
    for (const auto& c : calls)
      if (c == s) return true;
    return false;
  }
};
inline NavEditLog g_navEdit;

inline ERC NAV_EDIT_FIXTURE_signal(SEMA s) {
  if (s != SEMA_VIEW_UPDATE) g_navEdit.calls.push_back("sema " + std::to_string(static_cast<int>(s)));
  return 0;
}
inline BOOLEAN NAV_EDIT_FIXTURE_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
inline BOOLEAN NAV_EDIT_FIXTURE_unkeys(MBOX, U32 keys) {
  g_navEdit.calls.push_back("unkeys " + std::to_string(keys));
  return TRUE;
}
inline BOOLEAN NAV_EDIT_FIXTURE_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                      DB_TEXT_TABLE, DB_TEXT_TABLE) {
  g_navEdit.calls.push_back("layer " + std::to_string(static_cast<int>(layer)));
  return TRUE;
}
inline BOOLEAN NAV_EDIT_FIXTURE_unlayer(LAYER_ID layer) {
  g_navEdit.calls.push_back("unlayer " + std::to_string(static_cast<int>(layer)));
  return TRUE;
}
inline void NAV_EDIT_FIXTURE_box(const char* text, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  g_navEdit.calls.push_back(std::string("box ") + text);
  g_navEdit.no = pNo;
  g_navEdit.yes = pYes;
}
inline U32 NAV_EDIT_FIXTURE_origin(void) { return 0; }
inline void NAV_EDIT_FIXTURE_saved(U32 n) { g_navEdit.calls.push_back("saved " + std::to_string(n)); }
inline void NAV_EDIT_FIXTURE_cancelled(U32 n) { g_navEdit.calls.push_back("cancelled " + std::to_string(n)); }

// A key as the frame receives it, with the calls it makes collected in log (cleared first):
// "pass" when no dialog took it, else "bad", "good" or "silent" by the click it signalled.
inline std::string NAV_EDIT_FIXTURE_press(std::vector<std::string>* log, U32 key, CURSOR_POSITION dir, U32 n) {
  log->clear();
  MSG_KEY_CHANGE m = {};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = n;
  m.cursor = dir;
  if (!T_NAV_EDIT_bHandleKeys(&m)) return "pass";
  const auto signalled = [&](const char* s) { return std::find(log->begin(), log->end(), s) != log->end(); };
  if (signalled("sema 101")) return "bad";
  if (signalled("sema 100")) return "good";
  return "silent";
}

inline const char* const NAV_EDIT_FIXTURE_title[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Edit");

class NavEditDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    NAV_SEAMS seams = {};
    seams.L_SEMA_Signal = NAV_EDIT_FIXTURE_signal;
    seams.U_KEYBOARD_bRegisterKeys = NAV_EDIT_FIXTURE_keys;
    seams.U_KEYBOARD_bUnregisterKeys = NAV_EDIT_FIXTURE_unkeys;
    seams.U_VIEW_bRegisterLayer = NAV_EDIT_FIXTURE_layer;
    seams.U_VIEW_bUnRegisterLayer = NAV_EDIT_FIXTURE_unlayer;
    seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = NAV_EDIT_FIXTURE_box;
    seams.T_INFO_u32XOrigin = NAV_EDIT_FIXTURE_origin;
    TEST_NAV_vResetSeams();
    TEST_NAV_vAddSeams(seams);
    T_NAV_EDIT_vResetState();
    language(LANGUAGE_ENGLISH);
    g_navEdit = NavEditLog{};
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    TEST_NAV_vResetSeams();
    language(LANGUAGE_ENGLISH);
  }
  static void language(U32 lang) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
    U_WSTRING_vUpdateCurrentLanguage();
  }
  // The key's result ("pass", "good", "bad", "silent").
  static std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL, U32 n = 1) {
    return NAV_EDIT_FIXTURE_press(&g_navEdit.calls, key, dir, n);
  }
  static std::string up(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_NORTH, n); }
  static std::string down(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_SOUTH, n); }
  static std::string left(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_WEST, n); }
  static std::string right(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_EAST, n); }
  static std::string exitKey(void) { return press(KEY_BIT_EXIT); }
  // A saved waypoint at a position in degrees, named with 8-bit text.
  static U16 wpAt(const char* name, double lat, double lon, U8 icon = 0) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = 1700000000;
    POSITION pos = {lat, lon};
    EXPECT_FALSE(ENG_bIsError(nv_DegrToMeter(&pos, &w.pt)));
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  static U16 routeOf(const char* name, const std::vector<U16>& points) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(points.size());
    r.u32DateTime = 1700000000;
    std::strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
    return T_NAV_nAddRoute(&r);
  }
};
