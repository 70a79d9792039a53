// Recording doubles of the data manager's neighbours.
#include "support/nav_group_doubles.h"

#include <string>

#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "nav/manager/t_nav_group.h"
#include "support/nav_doubles.h"

NavGroupLog g_navGroup;

size_t NavGroupLog::count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}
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
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), static_cast<U32>(m), 2);
}
void s_popup(BOOLEAN on) { s_log("popupchart " + std::to_string(on ? 1 : 0)); }
void s_chart(BITMAP*, WINDOW_SPECIFICATION*, POINT*, U16*) { s_log("chart"); }
void s_ask(const char* text, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  s_log(std::string("ask ") + (text ? text : ""));
  g_navGroup.askNo = pNo;
  g_navGroup.askYes = pYes;
}
BOOLEAN s_vectro(void) { return g_navGroup.vectroBefore ? TRUE : FALSE; }
void s_collect(U16 g) { s_log("collect " + std::to_string(g)); }
void s_hide(void) { s_log("hide"); }
void s_mark(void) {
  s_log("mark");
  if (g_navGroup.markMade != 0xFFFF) T_NAV_GROUP_vSetCurrentHighlight(g_navGroup.markMade);
}
void s_goto(U32 n) { s_log("goto " + std::to_string(n)); }
BOOLEAN s_navEnabled(void) { return g_navGroup.navEnabled ? TRUE : FALSE; }
BOOLEAN s_recording(void) { return g_navGroup.roveloRecording ? TRUE : FALSE; }
BOOLEAN s_v3(void) { return g_navGroup.vectro3 ? TRUE : FALSE; }
void* s_malloc(U32 size) {
  s_log("malloc " + std::to_string(size));
  return g_navGroup.mallocFails ? nullptr : H_MEMORY_pvMallocNoWait(size);
}
void s_free(void* p) {
  s_log("free");
  H_MEMORY_vFree(p);
}
}  // namespace
// The store's link removal (its header clashes with this file's colour names).
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 u16IndexGroup, U16 u16IndexLinkToRemove);
namespace {
BOOLEAN s_removeLink(U16 group, U16 link) {
  if (g_navGroup.refuseRemove == link) {
    g_navGroup.refuseRemove = 0xFFFF;  // refused once
    s_log("refused " + std::to_string(group) + " " + std::to_string(link));
    return FALSE;
  }
  return T_NAV_GROUP_DATA_bRemoveLink(group, link);
}
void s_motorGoto(U32 n, BOOLEAN bKeepfix) { s_log("motor goto " + std::to_string(n) + " " + std::to_string(bKeepfix)); }
void s_motorFollow(U32 n, BOOLEAN bToStart) { s_log("motor follow " + std::to_string(n) + " " + std::to_string(bToStart)); }
void s_motorRecord(BOOLEAN b) { s_log("motor record " + std::to_string(b)); }
std::string s_ids(U16 n, const U16* p) {
  std::string out;
  for (U16 i = 0; i < n; i++) out += (i > 0 ? "," : "") + std::to_string(p[i]);
  return out;
}
void s_motorExport(U16 nW, U16* pW, U16 nR, U16* pR) {
  s_log("motor export W " + s_ids(nW, pW) + " R " + s_ids(nR, pR));
  if (pW != nullptr) H_MEMORY_vFree(pW);
  if (pR != nullptr) H_MEMORY_vFree(pR);
}
}  // namespace

void NAV_GROUP_DOUBLES_vFresh(void) {
  NAV_DOUBLES_vFreshStoreWithGroups(3);
  g_navGroup = NavGroupLog{};
  static const T_NAV_GROUP_SEAMS seams = {s_signal, s_keys,  s_unkeys, s_layer,  s_unlayer, s_menu,
                                          s_popup,  s_chart, s_ask,    s_vectro, s_collect, s_hide, s_mark, s_goto,
                                          s_navEnabled, s_recording, s_v3, s_malloc, s_free, s_removeLink,
                                          s_motorGoto, s_motorFollow, s_motorRecord, s_motorExport};
  T_NAV_GROUP_vSetSeams(&seams);
  T_NAV_GROUP_vResetState();
}

void NAV_GROUP_DOUBLES_vIconPalette(void) { G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]); }

COLOR NAV_GROUP_DOUBLES_colEntry(U32 n) { return gCOLOR_pcolColorTable[n]; }
