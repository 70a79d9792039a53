#include "support/nav_task_doubles.h"

#include "board/t_battery.h"
#include "core/gen/service_tables.h"
#include "board/u_convert.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_nvram_movinand.h"
#include "support/nav_doubles.h"

NavTaskLog g_navTask;

size_t NavTaskLog::count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

namespace {

alignas(16) unsigned char s_timerSlot[256];

void add(const std::string& s) { g_navTask.calls.push_back(s); }
ERC sema(SEMA s) {
  add("sema " + std::to_string(s));
  return 0;
}
TIMER_INFO* timer(TIMER_INFO* slot, U32 start, U32 recur, SEMA s) {
  add("timer " + std::to_string(start) + " " + std::to_string(recur) + " " + std::to_string(s));
  return slot != nullptr ? slot : reinterpret_cast<TIMER_INFO*>(s_timerSlot);
}
BOOLEAN keys(MBOX m, U32 bits, KEY_STATE st, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  add("keys " + std::to_string(m) + " " + std::to_string(bits) + " " + std::to_string(st));
  return TRUE;
}
BOOLEAN unkeys(MBOX m, U32 bits) {
  add("unkeys " + std::to_string(m) + " " + std::to_string(bits));
  return TRUE;
}
BOOLEAN layer(DRAW_FUNCTION*, LAYER_ID l, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
              DB_TEXT_TABLE) {
  add("layer " + std::to_string(l));
  return TRUE;
}
BOOLEAN unlayer(LAYER_ID l) {
  add("unlayer " + std::to_string(l));
  return TRUE;
}
BOOLEAN tab(DB_TEXT_TABLE, TAB_PRIORITY p, const ICON*, MENU_USER_LEVEL) {
  add("tab " + std::to_string(p));
  return TRUE;
}
BOOLEAN ready(void) { return g_navTask.addressReady ? TRUE : FALSE; }
BOOLEAN gmsg(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16 port) {
  add("gmsg " + std::to_string(port));
  return TRUE;
}
ERC terminate(TASK t) {
  add("terminate " + std::to_string(t));
  return 0;
}
ERC shutdown(const FOURCHARID*) {
  add("shutdown");
  return 0;
}
void exitFn(const char*, int, int status) { add("exit " + std::to_string(status)); }
void sleepFn(U32 us) { add("sleep " + std::to_string(us)); }
U32 millis(void) { return g_navTask.millis; }
void fatal(const char*, int, const char* text) { add(std::string("fatal ") + text); }

BOOLEAN s_bProcess = FALSE;

}  // namespace

void NAV_TASK_DOUBLES_vFresh(U32 u32State) {
  NAV_DOUBLES_vInitProcess();
  U_CONVERT_vInitialiseConversionUtility();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  while (void* p = L_MBOX_Receive(M_NAV)) H_MEMORY_vDumpMail(p);
  H_DATABASE_vInit();
  NAV_DOUBLES_vFreshStore(u32State);
  T_NAV_NVRAM_vEraseCurrentTrack();
  g_navTask = NavTaskLog{};
  static const T_NAV_SEAMS seams = {sema,     timer,     keys,     unkeys,   layer,   unlayer, tab,   ready,
                                    gmsg,     terminate, shutdown, exitFn,   sleepFn, millis,  fatal};
  T_NAV_vSetSeams(&seams);
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
  T_NAV_vResetState();
  T_NAV_vInit();
  T_NAV_vDrainMailbox();
  NAV_TASK_DOUBLES_Alarms();
  g_navTask.calls.clear();
  s_bProcess = TRUE;
}

std::vector<std::string> NAV_TASK_DOUBLES_Alarms(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_ALARM); p != nullptr; p = L_MBOX_Receive(M_ALARM)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SET_ALARM) {
      auto* s = static_cast<ALARM_SET_MESSAGE*>(p);
      const char* text = s->pMessageString != nullptr ? s->pMessageString[0] : "";
      out.push_back("+" + std::to_string(s->Priority) + " " + text);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(static_cast<ALARM_CLEAR_MESSAGE*>(p)->Priority));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void NAV_TASK_DOUBLES_vTick(void) {
  g_navTask.millis += 1000;
  T_NAV_vHandleUpdateTimer();
  T_NAV_vDrainMailbox();
}
