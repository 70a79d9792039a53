// Recording doubles of the data manager's neighbours in the navigation area's table.
#include "support/nav_group_doubles.h"

#include <string>

#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "nav/manager/t_nav_group.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"

// Stands in for the modules the data manager calls, so a test can see which calls it makes. The
// doubles append a line of text to g_navGroup.calls, or give an answer from the flags beside it,
// and the test reads the lines back with count and has. NAV_GROUP_DOUBLES_vFresh must run first:
// it renews the store, empties the log and puts the doubles into the table.
// NAV_GROUP_DOUBLES_vRemove takes the same set out again.
NavGroupLog g_navGroup;

// rfind from position 0 can match only at the start, so "keys" does not count "unkeys 16", while
// "motor goto 1" also counts "motor goto 12 0".
size_t NavGroupLog::count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}
// Compares the whole line, so "menu 1" does not find "menu 13".
bool NavGroupLog::has(const std::string& call) const {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

namespace {
void s_log(const std::string& s) { g_navGroup.calls.push_back(s); }
ERC s_signal(SEMA sema) {
  s_log("sema " + std::to_string(static_cast<int>(sema)));
  return 0;
}
BOOLEAN s_keys(MBOX, U32 keys, KEY_STATE state, BOOLEAN rep, BOOLEAN acc, CURSOR_MODE mode, KEY_USAGE usage) {
  s_log("keys " + std::to_string(keys) + " " + std::to_string(state) + " " + std::to_string(rep) + " " +
        std::to_string(acc) + " " + std::to_string(mode) + " " + std::to_string(usage));
  return TRUE;
}
BOOLEAN s_unkeys(MBOX, U32 keys) {
  s_log("unkeys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN on, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  s_log("layer " + std::to_string(static_cast<int>(layer)) + " " + std::to_string(static_cast<int>(where)) +
        (on ? " on" : " off"));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  s_log("unlayer " + std::to_string(static_cast<int>(layer)));
  return TRUE;
}
void s_menu(ACTIVE_MENU m) {
  s_log("menu " + std::to_string(static_cast<int>(m)));
  // The menu is also stored, so code that reads "CMNU" back finds the one just asked for.
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), static_cast<U32>(m), 2);
}
void s_popup(BOOLEAN on) { s_log("popupchart " + std::to_string(on ? 1 : 0)); }
void s_chart(BITMAP*, WINDOW_SPECIFICATION*, POINT*, U16*) { s_log("chart"); }
// The callbacks are only kept, No before Yes as in the parameters; the test calls one to answer. A
// second question overwrites them.
void s_ask(const char* text, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  s_log(std::string("ask ") + (text ? text : ""));
  g_navGroup.askNo = pNo;
  g_navGroup.askYes = pYes;
}
BOOLEAN s_vectro(void) { return g_navGroup.vectroBefore ? TRUE : FALSE; }
BOOLEAN s_navEnabled(void) { return g_navGroup.navEnabled ? TRUE : FALSE; }
BOOLEAN s_recording(void) { return g_navGroup.roveloRecording ? TRUE : FALSE; }
void* s_malloc(U32 size) {
  s_log("malloc " + std::to_string(size));
  // The request is logged before the forced failure, so a refused allocation still leaves its
  // "malloc N" line.
  return g_navGroup.mallocFails ? nullptr : H_MEMORY_pvMallocNoWait(size);
}
void s_free(void* p) {
  s_log("free");
  H_MEMORY_vFree(p);
}
void s_motorGoto(U32 n, BOOLEAN bKeepfix) { s_log("motor goto " + std::to_string(n) + " " + std::to_string(bKeepfix)); }
void s_motorFollow(U32 n, BOOLEAN bToStart) { s_log("motor follow " + std::to_string(n) + " " + std::to_string(bToStart)); }
void s_motorRecord(BOOLEAN b) { s_log("motor record " + std::to_string(b)); }
std::string s_ids(U16 n, const U16* p) {
  std::string out;
  for (U16 i = 0; i < n; i++) out += (i > 0 ? "," : "") + std::to_string(p[i]);
  return out;
}
// Takes ownership of both lists and frees them after logging. It calls H_MEMORY_vFree directly, so
// no "free" line appears for them.
void s_motorExport(U16 nW, U16* pW, U16 nR, U16* pR) {
  s_log("motor export W " + s_ids(nW, pW) + " R " + s_ids(nR, pR));
  if (pW != nullptr) H_MEMORY_vFree(pW);
  if (pR != nullptr) H_MEMORY_vFree(pR);
}

// The data manager's neighbours in the area's table.
NAV_SEAMS s_part(void) {
  // Members not set below stay null. Adding and dropping both start from this table, so a double
  // added here is also removed.
  NAV_SEAMS t{};
  t.L_SEMA_Signal = s_signal;
  t.U_KEYBOARD_bRegisterKeys = s_keys;
  t.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  t.U_VIEW_bRegisterLayer = s_layer;
  t.U_VIEW_bUnRegisterLayer = s_unlayer;
  t.T_MENU_vUpdateActivateMenu = s_menu;
  t.T_CHART_vEnableChartInPopupWindow = s_popup;
  t.T_CHART_vDrawChartInPopupWindow = s_chart;
  t.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_ask;
  t.U_NAV_VECTRO_bIsVectroConnectedBefore = s_vectro;
  t.U_NAV_VECTRO_bIsVectroNavigationEnabled = s_navEnabled;
  t.T_VECTRO_bIsRoveloRecordActive = s_recording;
  t.H_MEMORY_pvMallocNoWait = s_malloc;
  t.H_MEMORY_vFree = s_free;
  t.U_VECTRO_vGotoWaypoint = s_motorGoto;
  t.U_VECTRO_vFollowRovelo = s_motorFollow;
  t.U_VECTRO_vRecord = s_motorRecord;
  t.U_VECTRO_vExportToVectro = s_motorExport;
  return t;
}
}  // namespace

void NAV_GROUP_DOUBLES_vFresh(void) {
  NAV_DOUBLES_vFreshStore(3);
  // Cleared after the store is built and before the manager's reset, so the log starts with
  // whatever the reset itself calls.
  g_navGroup = NavGroupLog{};
  TEST_NAV_vAddSeams(s_part());
  T_NAV_GROUP_vResetState();
}

void NAV_GROUP_DOUBLES_vRemove(void) { TEST_NAV_vDropSeams(s_part()); }

void NAV_GROUP_DOUBLES_vIconPalette(void) { G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]); }

COLOR NAV_GROUP_DOUBLES_colEntry(U32 n) { return gCOLOR_pcolColorTable[n]; }
