#include "support/ppi_doubles.h"

#include <algorithm>
#include <cstring>

#include "sonar/history/s_grayscale.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "support/wide_text.h"

namespace {

TEST_PPI_RECORD s_Record;

void Refresh(BEAM Beam, U8* pu8Dest, U32 u32Offset, U32 u32Count, U32 u32Size, U32 u32Column) {
  if (pu8Dest == nullptr || Beam > 4 || u32Column >= static_cast<U32>(PPI_SECTORS)) return;
  s_Record.refreshed.push_back(u32Column);
  const std::vector<U8>& live = s_Record.live[Beam];
  std::vector<U8> out(u32Size, 0);
  for (U32 i = 0; i < u32Size && u32Offset + i < live.size() && i < u32Count; i++) out[i] = live[u32Offset + i];
  s_Record.column[u32Column] = out;
  memcpy(pu8Dest, out.data(), u32Size);
}

void Fetch(U8* pu8Dest, U32 u32Offset, U32 u32Count, U32 u32Size, U32 u32Column) {
  if (pu8Dest == nullptr || u32Column >= static_cast<U32>(PPI_SECTORS)) return;
  s_Record.u32Fetches++;
  const std::vector<U8>& c = s_Record.column[u32Column];
  for (U32 i = 0; i < u32Size; i++) pu8Dest[i] = i < u32Count && u32Offset + i < c.size() ? c[u32Offset + i] : 0;
}

void Clear(void) {
  s_Record.u32Clears++;
  for (auto& c : s_Record.column) std::fill(c.begin(), c.end(), 0);
}

BOOLEAN RegisterKeys(MBOX, U32 u32Keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  s_Record.calls.push_back("keys+ " + std::to_string(u32Keys));
  return TRUE;
}
BOOLEAN UnregisterKeys(MBOX, U32 u32Keys) {
  s_Record.calls.push_back("keys- " + std::to_string(u32Keys));
  return TRUE;
}
BOOLEAN RegisterHotAction(DB_TEXT_TABLE pName, const ICON*, MENU_PRIORITY prio, MENU_FUNCTION, BOOLEAN,
                          MENU_USER_LEVEL, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  s_Record.calls.push_back(std::string("menu+ ") + pName[0] + " " + std::to_string(view) + " " +
                           std::to_string(split) + " " + std::to_string(prio));
  return TRUE;
}
BOOLEAN UnregisterHot(DB_TEXT_TABLE pName, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  s_Record.calls.push_back(std::string("menu- ") + pName[0] + " " + std::to_string(view) + " " +
                           std::to_string(split));
  return TRUE;
}
void ClearMenus(void) { s_Record.calls.push_back("clear menus"); }
ERC Signal(SEMA sema) {
  s_Record.calls.push_back("sema " + std::to_string(sema));
  return 0;
}
void SetArea(S32 start, S32 range) {
  s_Record.calls.push_back("area " + std::to_string(start) + " " + std::to_string(range));
}
void FullSweep(void) { s_Record.calls.push_back("full sweep"); }
LAYER_ID View(void) { return s_Record.eView; }
U32 XOrigin(void) { return s_Record.u32XOrigin; }
void Sleep(U32 ms) { s_Record.calls.push_back("sleep " + std::to_string(ms)); }

BOOLEAN RegisterMainAction(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab, MENU_PRIORITY prio, MENU_FUNCTION, BOOLEAN,
                           MENU_USER_LEVEL) {
  s_Record.calls.push_back(std::string("main+ ") + pName[0] + " " + pTab[0] + " " + std::to_string(prio));
  return TRUE;
}
BOOLEAN UnregisterMain(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab) {
  s_Record.calls.push_back(std::string("main- ") + pName[0] + " " + pTab[0]);
  return TRUE;
}
TIMER_INFO* Timer(U32 u32Timer) { return u32Timer < 10 ? &s_Record.timers[u32Timer] : nullptr; }
U32 TimerIndex(TIMER_INFO* t) { return static_cast<U32>(t - s_Record.timers); }
TIMER_INFO* TimerStart(TIMER_INFO* t, U32 first, U32 repeat, SEMA sema) {
  s_Record.calls.push_back("timer start " + std::to_string(TimerIndex(t)) + " " + std::to_string(first) + " " +
                           std::to_string(repeat) + " " + std::to_string(sema));
  t->u8TimerState = repeat != 0 ? TMRST_CYCLING : TMRST_RUNNING;
  return t;
}
ERC TimerStop(TIMER_INFO* t) {
  s_Record.calls.push_back("timer stop " + std::to_string(TimerIndex(t)));
  t->u8TimerState = TMRST_IDLE;
  return 0;
}
void Alarm(U32 slot) { s_Record.calls.push_back("alarm " + std::to_string(slot)); }
void ClearAlarm(U32 slot) { s_Record.calls.push_back("clear alarm " + std::to_string(slot)); }
void ClearMessage(void) { s_Record.calls.push_back("clear message"); }
void Deploy(void) { s_Record.calls.push_back("deploy"); }
void Retract(void) { s_Record.calls.push_back("retract"); }
void SpeedCompare(float speed, float setPoint) {
  s_Record.calls.push_back("speed alarm " + std::to_string(speed) + " " + std::to_string(setPoint));
}

std::string Text(const char* pc) { return TEST_ScreenText(pc); }
std::string Action(MESSAGEBOX_ACTION f) {
  return f == nullptr ? "-" : f == T_N_HISTORY_vDeployAction ? "deploy" : f == T_N_HISTORY_vAutoDeployUserCancelled ? "cancel" : "?";
}
void LocalConf(const char* pc, MESSAGEBOX_ACTION no, MESSAGEBOX_ACTION yes, BOOLEAN left, U32 timer, U32 fcid,
               SPLIT_WINDOW_TYPE split) {
  s_Record.calls.push_back("local ask " + Text(pc) + " | " + Action(no) + " " + Action(yes) + " " +
                           std::to_string(left) + " " + std::to_string(timer) + " " +
                           (fcid == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&fcid), 4)) + " " +
                           std::to_string(split));
}
void Conf(const char* pc, MESSAGEBOX_ACTION no, MESSAGEBOX_ACTION yes, BOOLEAN left, U32 timer) {
  s_Record.calls.push_back("ask " + Text(pc) + " | " + Action(no) + " " + Action(yes) + " " + std::to_string(left) +
                           " " + std::to_string(timer));
}
void LocalNote(const char* pc, U32 timer, U32 fcid, SPLIT_WINDOW_TYPE split) {
  s_Record.calls.push_back("local note " + Text(pc) + " | " + std::to_string(timer) + " " +
                           (fcid == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&fcid), 4)) + " " +
                           std::to_string(split));
}
void RemoveMatching(const char* pc) { s_Record.calls.push_back("remove " + Text(pc)); }
void BowOffset(BOOLEAN b) { s_Record.calls.push_back("bow offset " + std::to_string(b)); }

const T_N_HISTORY_PPI_SEAMS s_Seams = {
    RegisterKeys, UnregisterKeys, RegisterHotAction, UnregisterHot, ClearMenus, Signal, SetArea, FullSweep,
    View, XOrigin, Sleep, Refresh, Fetch, Clear, RegisterMainAction, UnregisterMain, Timer, TimerStart,
    TimerStop, Alarm, ClearAlarm, ClearMessage, Deploy, Retract, SpeedCompare, LocalConf, Conf, LocalNote,
    RemoveMatching, BowOffset,
};

}  // namespace

int TEST_PPI_RECORD::count(const std::string& s) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), s));
}
TEST_PPI_RECORD& TEST_PPIRecord(void) { return s_Record; }
void TEST_vResetPPIRecord(void) {
  for (auto& l : s_Record.live) l.clear();
  for (auto& c : s_Record.column) c.clear();
  s_Record.refreshed.clear();
  s_Record.u32Fetches = s_Record.u32Clears = 0;
  s_Record.calls.clear();
  s_Record.eView = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  s_Record.u32XOrigin = 0;
  for (TIMER_INFO& t : s_Record.timers) t.u8TimerState = TMRST_IDLE;
}
const T_N_HISTORY_PPI_SEAMS& TEST_PPISeams(void) { return s_Seams; }

void TEST_vIdentitySweepTable(void) {
  for (U32 a = 0; a < 256; a++) SweepscanGrayScaleTable.acColor[a] = static_cast<COLOR>(a);
  SweepscanGrayScaleTable.ps32IndexTable = nullptr;
  SweepscanGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
}
