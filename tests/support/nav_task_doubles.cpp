/*
 * Replaces the navigation task's neighbours with functions that write a line of text for most
 * calls and answer from g_navTask. NAV_TASK_DOUBLES_vFresh comes first: it resets the log,
 * installs the functions and starts the task, so a test sets its own answers after it. A test then
 * drives time with the tick and replies to questions through the answer function. Messages that
 * the code posts to the alarm, menu and view mailboxes are taken out by the three list functions,
 * which turn them into short strings and free the mail.
 */
#include "support/nav_task_doubles.h"

#include <cstring>

#include "unit/power/t_battery.h"
#include "core/gen/service_tables.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "nav/task/t_nav.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "ui/menu/u_menu.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"
#include "chart/render/t_chart_pane.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "ui/info/t_info_layers.h"

// The one state shared by all the functions here; a fresh start replaces it whole, with any
// callback a test had set.
NavTaskLog g_navTask;

size_t NavTaskLog::count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

namespace {

// Memory whose address serves as a timer handle when the caller brings no slot of its own. All
// such callers get the same address.
alignas(16) unsigned char s_timerSlot[256];

void add(const std::string& s) {
  g_navTask.calls.push_back(s);
  // The line is stored before the callback runs, so the callback finds its own call at the end of
  // the log.
  if (g_navTask.onCall) g_navTask.onCall(s);
}
ERC sema(SEMA s) {
  add("sema " + std::to_string(s));
  return 0;
}
// No timer runs; NAV_TASK_DOUBLES_vTick calls the update handler itself. The result is never null,
// so a caller that tests the handle sees a started timer.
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
BOOLEAN layer(DRAW_FUNCTION* pfn, LAYER_ID l, LAYER_ID where, U32 user, FOURCHARID control, BOOLEAN, DB_TEXT_TABLE,
              DB_TEXT_TABLE, DB_TEXT_TABLE) {
  add("layer " + std::to_string(l));
  // The log line carries just the layer's number; the place, user value, control and draw function
  // are kept here.
  g_navTask.layers.push_back({true, l, where, user, control, pfn});
  return TRUE;
}
BOOLEAN unlayer(LAYER_ID l) {
  add("unlayer " + std::to_string(l));
  // Goes into the same list as registrations, marked false, so the order of adding and removing
  // can be checked.
  g_navTask.layers.push_back({false, l, USED_BY_NONE, 0, 0, nullptr});
  return TRUE;
}
BOOLEAN tab(DB_TEXT_TABLE, TAB_PRIORITY p, const ICON* icon, MENU_USER_LEVEL) {
  add("tab " + std::to_string(p) + (icon != nullptr ? " icon" : " none"));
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
ERC shutdown(const FOURCHARID* pKeep) {
  std::string line = "shutdown";
  // The list ends at a zero id, and a null list gives the bare word "shutdown". Ids are spelled
  // from the low byte up: 0x54534343 gives "CCST".
  for (const FOURCHARID* p = pKeep; p != nullptr && *p != 0; p++) {
    line += ' ';
    for (int k = 0; k < 4; k++) line += static_cast<char>(*p >> (8 * k) & 0xFF);
  }
  add(line);
  return 0;
}
// Returns to the caller, unlike a real exit, so the code after the call runs on in the test.
void exitFn(const char*, int, int status) { add("exit " + std::to_string(status)); }
void sleepFn(U32 ticks) { add("sleep " + std::to_string(ticks)); }
// Time stands still unless a tick or the test itself moves it.
S64 millis(struct timeval*) { return g_navTask.millis; }
void fatal(const char*, int, const char* text) { add(std::string("fatal ") + text); }
// The reset after a fatal error: the process goes on (the error is the line above).
void reset(BOOLEAN, BOOLEAN) {}

void ask(const char* text, void (*no)(void), void (*yes)(void), BOOLEAN, U32) {
  // A null text is logged and stored as an empty one, since a std::string must not be built from
  // null.
  add(std::string("ask ") + (text != nullptr ? text : ""));
  g_navTask.questions.push_back(NavTaskLog::Question{text != nullptr ? text : "", no, yes});
}
void unask(const char* text) {
  const std::string t = text != nullptr ? text : "";
  add("unask " + t);
  auto& q = g_navTask.questions;
  // Runs from the back so that an erase does not shift entries still to be looked at. With A, B, A
  // and the text A, index 2 goes, 1 stays and 0 goes. Neither callback of a removed question is
  // called.
  for (size_t i = q.size(); i-- > 0;)
    if (q[i].text == t) q.erase(q.begin() + static_cast<long>(i));
}
void removeMenus(void) { add("removemenus"); }
LAYER_ID currentView(void) { return g_navTask.view; }
SPLIT_WINDOW_TYPE currentSplit(void) { return g_navTask.split; }
void background(LAYER_ID l) { add("background " + std::to_string(l)); }
void vcmd(U32 c, U32 p) { add("vectro cmd " + std::to_string(c) + " " + std::to_string(p)); }
void vskip(void) { add("vectro skip"); }
void vgoto(U32 s, BOOLEAN h) { add("vectro goto " + std::to_string(s) + " " + std::to_string(h)); }
void vroute(U32 r, BOOLEAN b) { add("vectro route " + std::to_string(r) + " " + std::to_string(b)); }
void vroutefrom(U32 r, U32 p, BOOLEAN b) {
  add("vectro routefrom " + std::to_string(r) + " " + std::to_string(p) + " " + std::to_string(b));
}
void vreverse(void) { add("vectro reverse"); }
void vstop(void) { add("vectro stop"); }
S32 livemap(double, double, float, S32 mode, S32) {
  add("livemap " + std::to_string(mode));
  return g_navTask.liveContour;
}
// Returns null and leaves all the output arguments as they were.
void* lakepick(double, double, S32, double, char*, int*, int*, int*, int*) {
  add("lakepick");
  return nullptr;
}

BOOLEAN s_bProcess = FALSE;

}  // namespace

// Brings the process, data store, navigation store and task to a known start. Mail left by an
// earlier test is taken out and freed first, so it cannot show up in this test's lists.
void NAV_TASK_DOUBLES_vFresh(U32 u32State) {
  NAV_DOUBLES_vInitProcess();
  U_CONVERT_vInitialiseConversionUtility();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  while (void* p = L_MBOX_Receive(M_NAV)) H_MEMORY_vDumpMail(p);
  while (void* p = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(p);
  H_DATABASE_vInit();
  NAV_DOUBLES_vFreshStore(u32State);
  T_NAV_NVRAM_vEraseCurrentTrack();
  // Reset before the task starts, so its start-up calls get the default answers and not those of
  // the test before.
  g_navTask = NavTaskLog{};
  NAV_SEAMS seams = {};
  seams.L_SEMA_Signal = sema;
  seams.L_TIMER_Start = timer;
  seams.U_KEYBOARD_bRegisterKeys = keys;
  seams.U_KEYBOARD_bUnregisterKeys = unkeys;
  seams.U_VIEW_bRegisterLayer = layer;
  seams.U_VIEW_bUnRegisterLayer = unlayer;
  seams.U_MENU_bRegisterTab = tab;
  seams.T_ETHERNET_bIsAddressReady = ready;
  seams.U_GMSG_bRegisterMailbox = gmsg;
  seams.L_TASK_Terminate = terminate;
  seams.U_SHUTDOWN_vShutdown = shutdown;
  seams.lm_exit = exitFn;
  seams.L_CLOCK_Sleep = sleepFn;
  seams.lm_gettime = millis;
  seams.ERROR_error = fatal;
  seams.U_RESET_vReset = reset;
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = ask;
  seams.T_MESSAGEBOX_vRemoveAllMatching = unask;
  seams.T_MENU_vRemoveMenus = removeMenus;
  seams.U_VIEW_eCurrentView = currentView;
  seams.U_VIEW_eCurrentSplit = currentSplit;
  seams.T_VIEW_vSetBackgroundLayer = background;
  seams.U_VECTRO_vSendCommandOneParam = vcmd;
  seams.U_VECTRO_vSkipNextRoutePt = vskip;
  seams.U_VECTRO_vGotoWaypoint = vgoto;
  seams.U_VECTRO_vFollowRoute = vroute;
  seams.U_VECTRO_vFollowRouteFromPt = vroutefrom;
  seams.U_VECTRO_vReverseRoute = vreverse;
  seams.U_VECTRO_vStopGoto = vstop;
  seams.U_LIVEMAPPER_s32GetFTCContour = livemap;
  seams.U_CHART_GENERIC_vQSVPilotInit = lakepick;
  // The functions have to be in place before the task is reset and started below, as its start-up
  // may already call them.
  TEST_NAV_vAddSeams(seams);
  // Gives M_ALARM as the mailbox for alarms, which NAV_TASK_DOUBLES_Alarms reads. It has to follow
  // H_DATABASE_vInit, which sets the data store up anew.
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
  T_NAV_vResetState();
  T_NAV_vInit();
  T_NAV_vDrainMailbox();
  // Drops the alarms raised by the start-up, as the next line drops its calls, so a test sees what
  // it causes itself. Layers and questions recorded during the start-up are kept.
  NAV_TASK_DOUBLES_Alarms();
  g_navTask.calls.clear();
  s_bProcess = TRUE;
}

// Empties the alarm mailbox in order of arrival. Setting an alarm of priority 3 with the text
// "Shallow" gives "+3 Shallow", clearing it gives "-3"; other commands are freed without an entry.
std::vector<std::string> NAV_TASK_DOUBLES_Alarms(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_ALARM); p != nullptr; p = L_MBOX_Receive(M_ALARM)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SET_ALARM || g->Cmd == CMD_ID_SET_EXT_ALARM) {
      auto* s = static_cast<ALARM_SET_MESSAGE*>(p);
      // Takes the first string of the text table; an alarm without a table gets an empty text.
      const char* text = s->pMessageString != nullptr ? s->pMessageString[0] : "";
      out.push_back("+" + std::to_string(s->Priority) + " " + text);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(static_cast<ALARM_CLEAR_MESSAGE*>(p)->Priority));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// One second of the task. The clock moves first so that the handler sees the new time, and the
// mailbox is drained last so that what the handler posts to the task is dealt with in the same
// tick.
void NAV_TASK_DOUBLES_vTick(void) {
  g_navTask.millis += 1000;
  T_NAV_vHandleUpdateTimer();
  T_NAV_vDrainMailbox();
}

// Menu messages are directed to M_MENU from this call on. The list read at once is thrown away, so
// the next one starts with what the test does.
void NAV_TASK_DOUBLES_vWatchMenus(void) {
  H_DATABASE_bUpdateValueU32(FCID("TMNU"), M_MENU, 2);
  NAV_TASK_DOUBLES_Menus();
}

namespace {
// A missing table or first string shows as "?", so the entry still appears in the list.
std::string s_text(DB_TEXT_TABLE t) { return t != nullptr && t[0] != nullptr ? t[0] : "?"; }
// The detail of a registration, when asked for: " L<level>", and " N<choices>" for a selector.
std::string s_detail(const MSG_ADD_MENU_ITEM* m) {
  // Off unless a test asks, which keeps the usual lines free of levels and choice counts.
  if (!g_navTask.menuDetail) return "";
  std::string d = " L" + std::to_string(m->descriptor.menuUserLevel);
  if (m->descriptor.control == M_SELECTION_BOX)
    d += " N" + std::to_string(m->descriptor.parameters.selector.numberSelections);
  return d;
}
}  // namespace

// Empties the menu mailbox and gives one line for each message, in order of arrival. The first
// word tells the kind, with + for adding and - for removing.
std::vector<std::string> NAV_TASK_DOUBLES_Menus(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    switch (g->Cmd) {
      case CMD_ID_REGISTER_MENU_ITEM: {
        auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
        // Tested first, because an info item may have neither tab nor submenu and would then be
        // listed as a hot item.
        if (m->pInfoMenuName != nullptr)
          out.push_back("info+ " + s_text(m->descriptor.pMenuName));
        else if (m->pTabName == nullptr && m->pSubMenuName == nullptr)
          out.push_back("hot+ " + s_text(m->descriptor.pMenuName) + " " + std::to_string(m->view) + " " +
                        std::to_string(m->splitType));
        else if (g_navTask.menuDetail)
          out.push_back("menu+ " + s_text(m->pSubMenuName != nullptr ? m->pSubMenuName : m->pTabName) + "/" +
                        s_text(m->descriptor.pMenuName) + s_detail(m));
        else
          out.push_back("menu+ " + s_text(m->descriptor.pMenuName));
        break;
      }
      case CMD_ID_UNREGISTER_MENU_ITEM: {
        auto* m = static_cast<MSG_REMOVE_MENU*>(p);
        // The same rule as for adding: with neither tab nor submenu it is a hot item, and the view
        // and split type tell apart entries of the same name.
        if (m->pTabName == nullptr && m->pSubMenuName == nullptr)
          out.push_back("hot- " + s_text(m->pMenuName) + " " + std::to_string(m->view) + " " +
                        std::to_string(m->splitType));
        else
          out.push_back("menu- " + s_text(m->pMenuName));
        break;
      }
      case CMD_ID_UNREGISTER_FLOATING_MENU_ITEM: {
        auto* m = static_cast<MSG_REMOVE_MENU*>(p);
        out.push_back("float- " + s_text(m->pTabName) + "/" + s_text(m->pMenuName));
        break;
      }
      case CMD_ID_REGISTER_FLOATING_MENU:
        out.push_back("float " + s_text(static_cast<MSG_ADD_FLOATING_MENU*>(p)->pFloatingMenuName));
        break;
      case CMD_ID_REGISTER_FLOATING_MENU_ITEM: {
        auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
        out.push_back("float+ " + s_text(m->pTabName) + "/" + s_text(m->descriptor.pMenuName) + s_detail(m));
        break;
      }
      case CMD_ID_ACTIVATE_FLOATING_MENU:
        out.push_back("open " + s_text(static_cast<MSG_ACTIVATE_FLOATING_MENU*>(p)->pFloatingMenuName));
        break;
      case CMD_ID_ACTIVATE_INFO_MENU: {
        auto* m = static_cast<MSG_ACTIVATE_INFO_MENU*>(p);
        std::string list;
        // Joins the active menus with commas: A and B give "[A,B]", none gives "[]".
        for (U8 i = 0; i < m->u8numActiveMenus; ++i) list += (i == 0 ? "" : ",") + s_text(m->pActiveMenus[i]);
        out.push_back("info " + s_text(m->pInfoMenuName) + " [" + list + "] " + std::to_string(m->bDisplayAltName) +
                      " " + m->aStrAltName);
        break;
      }
      case CMD_ID_CLEAR_MENU:
        out.push_back("clear");
        break;
      default:
        // An unknown command is listed by its number, so an unexpected message shows in a test's
        // comparison.
        out.push_back("cmd " + std::to_string(g->Cmd));
        break;
    }
    // Freed after the switch, when the texts have been copied into the strings.
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// Answers the oldest open question and returns false when there is none. A question without a
// callback for the chosen answer still counts as answered.
bool NAV_TASK_DOUBLES_bAnswer(bool bYes) {
  if (g_navTask.questions.empty()) return false;
  const NavTaskLog::Question q = g_navTask.questions.front();
  // Copied and removed before the callback runs, since the callback may ask or withdraw questions
  // and so change the list.
  g_navTask.questions.erase(g_navTask.questions.begin());
  void (*pfn)(void) = bYes ? q.pYes : q.pNo;
  if (pfn != nullptr) pfn();
  return true;
}

namespace {
// Names a draw function by comparing addresses; one not in the list gives "?".
std::string s_draw(DRAW_FUNCTION* p) {
  return p == T_CHART_vDrawChartView                           ? "chart"
         : p == T_N_HISTORY_vDrawSonarSplit                     ? "2d"
         : p == T_N_HISTORY_vDrawSidescanSonarSplit             ? "si-split"
         : p == T_N_HISTORY_vDrawDaviDevuzavSonarSplit          ? "di-split"
         : p == T_N_HISTORY_vDrawVerticalScrollView             ? "si"
         : p == T_N_HISTORY_vDrawDaviDevuzavSplit               ? "di"
         : p == T_N_HISTORY_vDrawSidescanDaviDevuzavSplit       ? "sidi"
         : p == T_N_HISTORY_vDrawPPIDisplay                     ? "ppi"
         : p == T_INFO_vDrawInfoLayer_Instrumentation_SonarView ? "info"
                                                                : "?";
}
std::string s_id(FOURCHARID id) {
  if (id == 0) return "0";
  char ac[5] = {};
  // Copies the id's four bytes in memory order; the fifth byte stays zero and ends the string.
  std::memcpy(ac, &id, 4);
  return ac;
}
}  // namespace

// Empties the view mailbox into lines, "+" for a registered layer and "-" for a removed one. Other
// messages are freed without a line.
std::vector<std::string> NAV_TASK_DOUBLES_Views(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_VIEW); p != nullptr; p = L_MBOX_Receive(M_VIEW)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      const auto* m = static_cast<MSG_REGISTER_LAYER*>(p);
      std::string s = "+" + std::to_string(m->layer);
      // A layer used on another is listed with that layer and its draw function alone, such as
      // "+12 on 3 chart"; the location, flags and texts are given for the others.
      if (m->where_used != USED_BY_NONE) {
        s += " on " + std::to_string(m->where_used) + " " + s_draw(m->pDrawFunction);
      } else {
        // True when the three texts are the expected ones, with "Simulation" for both the
        // simulator and point of sale. Like "off" and "user", the mark "notexts" is added just for
        // the exception, so an ordinary line stays short.
        const bool bTexts = m->pPlaybackString != nullptr && std::string(m->pPlaybackString[0]) == "Playback" &&
                            std::string(m->pSimString[0]) == "Simulation" &&
                            std::string(m->pPOSString[0]) == "Simulation";
        s += " " + std::to_string(m->eLocation) + " " + s_draw(m->pDrawFunction) + " " + s_id(m->fcidDisplayFlag) +
             " " + s_id(m->fcidSplitControl) + (bTexts ? "" : " notexts") + (m->bDisplay ? "" : " off") +
             (m->user == 0 ? "" : " user");
      }
      out.push_back(s);
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      const auto* m = static_cast<MSG_UNREGISTER_LAYER*>(p);
      out.push_back("-" + std::to_string(m->layer) + " " + std::to_string(m->eLocation));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}
