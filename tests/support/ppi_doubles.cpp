/*
 * Records what the 360 sweep modules ask of menus, keys, timers, message boxes and mail as lines
 * of text, and feeds and reads the real sector store. The doubles append through one function to a
 * single shared record, and MakeSeams places them in the table the modules are given. The store
 * helpers put samples into a beam's accumulator, let the store's own refresh keep them and fetch
 * them back. Record, timers and store outlive a test, so a test that needs a fresh state must
 * reset first.
 */
#include "support/ppi_doubles.h"

#include <algorithm>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_alarm.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "support/wide_text.h"
#include "ui/alarm/t_alarm.h"

namespace {

TEST_PPI_RECORD s_Record;

void Rec(const std::string& s) { s_Record.calls.push_back(s); }
std::string Text(const char* pc) { return TEST_ScreenText(pc); }

// Reports success in every case, so a module under test never sees a refused registration. Only
// the key mask is recorded.
BOOLEAN RegisterKeys(MBOX, U32 u32Keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  Rec("keys+ " + std::to_string(u32Keys));
  return TRUE;
}
BOOLEAN UnregisterKeys(MBOX, U32 u32Keys) {
  Rec("keys- " + std::to_string(u32Keys));
  return TRUE;
}
BOOLEAN RegisterHotAction(DB_TEXT_TABLE pName, const ICON*, MENU_PRIORITY prio, MENU_FUNCTION, BOOLEAN,
                          MENU_USER_LEVEL, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  // Only the first text of the table is recorded, so the lines do not change with the selected
  // language.
  Rec(std::string("menu+ ") + pName[0] + " " + std::to_string(view) + " " + std::to_string(split) + " " +
      std::to_string(prio));
  return TRUE;
}
BOOLEAN UnregisterHot(DB_TEXT_TABLE pName, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  Rec(std::string("menu- ") + pName[0] + " " + std::to_string(view) + " " + std::to_string(split));
  return TRUE;
}
void ClearMenus(void) { Rec("clear menus"); }
void RemoveMenus(void) { Rec("remove menus"); }
// The seven 360 messages taken off in their order just before this signal of the view: the
// history task cleared its messages.
bool ClearedMessages(void) {
  const std::vector<std::string>& c = s_Record.calls;
  // Without this check the unsigned subtraction below would wrap when fewer calls are recorded.
  // With ten calls and seven messages the comparison starts at index 3.
  if (c.size() < HISTORY_360_MESSAGES) return false;
  const size_t first = c.size() - HISTORY_360_MESSAGES;
  for (size_t k = 0; k < HISTORY_360_MESSAGES; k++)
    if (c[first + k] != "remove " + Text(T_MESSAGEBOX_pcText(g_apHistory360Messages[k]))) return false;
  return true;
}
ERC Signal(SEMA sema) {
  // Folds only when the removals are the very last lines; any other call recorded in between
  // leaves them and the signal as separate lines.
  if (sema == SEMA_VIEW_UPDATE && ClearedMessages()) {
    s_Record.calls.resize(s_Record.calls.size() - HISTORY_360_MESSAGES);
    Rec("clear message");
    return 0;
  }
  Rec("sema " + std::to_string(sema));
  return 0;
}
// Reads the record at each call, so a test can change the view between two steps.
LAYER_ID View(void) { return s_Record.eView; }
U32 XOrigin(void) { return s_Record.u32XOrigin; }
// Returns at once, so tests do not spend the time asked for.
void Sleep(U32 ms) { Rec("sleep " + std::to_string(ms)); }

BOOLEAN RegisterMainAction(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab, MENU_PRIORITY prio, MENU_FUNCTION, BOOLEAN,
                           MENU_USER_LEVEL) {
  Rec(std::string("main+ ") + pName[0] + " " + pTab[0] + " " + std::to_string(prio));
  return TRUE;
}
BOOLEAN UnregisterMain(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab) {
  Rec(std::string("main- ") + pName[0] + " " + pTab[0]);
  return TRUE;
}
// The history task's timer a slot is, or 99.
U32 TimerIndex(TIMER_INFO* t) {
  // A null or foreign timer ends as 99, which lets the start and stop doubles record it without
  // failing.
  for (U32 i = 0; i < HISTORY_TIMERS; i++)
    if (t != nullptr && t == T_N_HISTORY_pTimer(static_cast<HISTORY_TIMER>(i))) return i;
  return 99;
}
TIMER_INFO* TimerStart(TIMER_INFO* t, U32 first, U32 repeat, SEMA sema) {
  Rec("timer start " + std::to_string(TimerIndex(t)) + " " + std::to_string(first) + " " + std::to_string(repeat) +
      " " + std::to_string(sema));
  // Writes the state into the real slot, so code that looks at the timer sees it as started. A
  // repeat of 0 means one run, any other value a cycling timer. This double never lets it expire.
  if (t != nullptr) t->u8TimerState = repeat != 0 ? TMRST_CYCLING : TMRST_RUNNING;
  return t;
}
ERC TimerStop(TIMER_INFO* t) {
  Rec("timer stop " + std::to_string(TimerIndex(t)));
  if (t != nullptr) t->u8TimerState = TMRST_IDLE;
  return 0;
}
// The alarm task's mail, read and freed as the alarm task would.
ERC Send(MBOX, void* pMessage, PRIORITY, SEMA) {
  const GENERIC_MESSAGE* h = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (h->Cmd == CMD_ID_SET_ALARM || h->Cmd == CMD_ID_SET_EXT_ALARM)
    Rec("alarm " + std::to_string(static_cast<const ALARM_SET_MESSAGE*>(pMessage)->Priority));
  else if (h->Cmd == CMD_ID_CLEAR_ALARM)
    Rec("clear alarm " + std::to_string(static_cast<const ALARM_CLEAR_MESSAGE*>(pMessage)->Priority));
  else
    Rec("mail " + std::to_string(h->Cmd));
  // The receiver owns the mail, so it is released here after its fields are read; the sender must
  // not use it again.
  H_MEMORY_vFree(pMessage);
  return 0;
}

// Compares function addresses; an action that is neither of the two known ones shows as "?", so a
// wrong callback is visible in the line.
std::string Action(MESSAGEBOX_ACTION f) {
  return f == nullptr ? "-" : f == T_N_HISTORY_vDeployAction ? "deploy" : f == T_N_HISTORY_vAutoDeployUserCancelled ? "cancel" : "?";
}
// Takes the four bytes as they lie in memory, with an explicit length because no terminator
// follows them.
std::string Fcid(U32 fcid) { return fcid == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&fcid), 4); }
void LocalConf(const char* pc, MESSAGEBOX_ACTION no, MESSAGEBOX_ACTION yes, BOOLEAN left, U32 timer, U32 fcid,
               SPLIT_WINDOW_TYPE split) {
  Rec("local ask " + Text(pc) + " | " + Action(no) + " " + Action(yes) + " " + std::to_string(left) + " " +
      std::to_string(timer) + " " + Fcid(fcid) + " " + std::to_string(split));
}
void Conf(const char* pc, MESSAGEBOX_ACTION no, MESSAGEBOX_ACTION yes, BOOLEAN left, U32 timer) {
  Rec("ask " + Text(pc) + " | " + Action(no) + " " + Action(yes) + " " + std::to_string(left) + " " +
      std::to_string(timer));
}
void LocalNote(const char* pc, U32 timer, U32 fcid, SPLIT_WINDOW_TYPE split) {
  Rec("local note " + Text(pc) + " | " + std::to_string(timer) + " " + Fcid(fcid) + " " + std::to_string(split));
}
void Note(const char* pc, U32 timer) { Rec("note " + Text(pc) + " | " + std::to_string(timer)); }
// ClearedMessages builds the same "remove " text for its comparison, so the two must change
// together.
void RemoveMatching(const char* pc) { Rec("remove " + Text(pc)); }

SONAR_SEAMS MakeSeams() {
  // Starts with all members null; those not set below stay so.
  SONAR_SEAMS s = {};
  s.U_KEYBOARD_bRegisterKeys = RegisterKeys;
  s.U_KEYBOARD_bUnregisterKeys = UnregisterKeys;
  s.U_MENU_bRegisterHotActionMenu = RegisterHotAction;
  s.U_MENU_bUnregisterHotMenuItem = UnregisterHot;
  s.U_MENU_vClearMenus = ClearMenus;
  s.T_MENU_vRemoveMenus = RemoveMenus;
  s.L_SEMA_Signal = Signal;
  s.U_VIEW_eCurrentView = View;
  s.T_INFO_u32XOrigin = XOrigin;
  s.L_CLOCK_Sleep = Sleep;
  s.U_MENU_bRegisterMainActionMenu = RegisterMainAction;
  s.U_MENU_bUnregisterMainMenuItem = UnregisterMain;
  s.L_TIMER_Start = TimerStart;
  s.L_TIMER_Stop = TimerStop;
  s.L_MBOX_Send = Send;
  s.T_MESSAGEBOX_vSetupLocalConfMessageNoTitle = LocalConf;
  s.T_MESSAGEBOX_vSetupConfMessageNoTitle = Conf;
  s.T_MESSAGEBOX_vSetupLocalBasicMessage = LocalNote;
  s.T_MESSAGEBOX_vSetupBasicMessage = Note;
  s.T_MESSAGEBOX_vRemoveAllMatching = RemoveMatching;
  return s;
}
// Beam 2 carries the columns the helpers keep.
constexpr BEAM STORE_BEAM = 2;

}  // namespace

// Counts whole lines that are equal; a part of a line does not match.
int TEST_PPI_RECORD::count(const std::string& s) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), s));
}
TEST_PPI_RECORD& TEST_PPIRecord(void) { return s_Record; }
void TEST_vResetPPIRecord(void) {
  s_Record.calls.clear();
  s_Record.eView = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  s_Record.u32XOrigin = 0;
  // TimerStart writes into the real slots, so a timer left running by one test would otherwise
  // still look active in the next.
  for (U32 i = 0; i < HISTORY_TIMERS; i++)
    if (TIMER_INFO* t = T_N_HISTORY_pTimer(static_cast<HISTORY_TIMER>(i))) t->u8TimerState = TMRST_IDLE;
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_N_PROCESS_vClearMssBuffer();
  H_PPI_MOTOR_vResetForTest();
}
const SONAR_SEAMS& TEST_PPISeams(void) {
  // Built once at the first call; the reference stays valid for the rest of the program.
  static const SONAR_SEAMS s_Seams = MakeSeams();
  return s_Seams;
}

void TEST_vIdentitySweepTable(void) {
  for (U32 a = 0; a < 256; a++) SweepscanGrayScaleTable.acColor[a] = static_cast<COLOR>(a);
  SweepscanGrayScaleTable.ps32IndexTable = nullptr;
  SweepscanGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
}

void TEST_vPPILive(BEAM Beam, const std::vector<U8>& samples) {
  // A beam outside the accumulators is ignored. Samples beyond PING_MAX_SAMPLES are cut, and the
  // stored count tells how many bytes are valid, as older bytes behind them are not cleared.
  if (Beam >= ACCUMULATOR_BEAMS) return;
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  const size_t n = std::min<size_t>(samples.size(), PING_MAX_SAMPLES);
  std::memcpy(a.pu8LvsData, samples.data(), n);
  a.u32LvsSamples = static_cast<U32>(n);
}
void TEST_vPPILive(BEAM Beam, U8 u8Value) { TEST_vPPILive(Beam, std::vector<U8>(PPI_ROW_SAMPLES, u8Value)); }

void TEST_vStorePPIColumn(U32 u32Column, U8 u8Value) {
  // Replaces the live samples of STORE_BEAM, so a test that set its own on that beam must set them
  // again. The row is only the output the refresh demands and is dropped.
  TEST_vPPILive(STORE_BEAM, u8Value);
  U8 row[PPI_ROW_SAMPLES];
  T_N_PROCESS_vRefreshMssLvsDataForDisplay(STORE_BEAM, row, 0, PPI_ROW_SAMPLES, PPI_ROW_SAMPLES, u32Column);
}

std::vector<U32> TEST_PPIStoredColumns(void) {
  std::vector<U32> out;
  U8 row[PPI_ROW_SAMPLES];
  for (U32 c = 0; c < static_cast<U32>(PPI_SECTORS); c++) {
    // Limits the fetch to the size of the row buffer; a column without samples is skipped, and one
    // holding only zeros is not listed either.
    const U32 n = std::min<U32>(T_N_PROCESS_u32MssSamples(c), PPI_ROW_SAMPLES);
    if (n == 0) continue;
    T_N_PROCESS_vFetchMssLvsDataForDisplay(row, 0, n, n, c);
    if (std::any_of(row, row + n, [](U8 v) { return v != 0; })) out.push_back(c);
  }
  return out;
}

U8 TEST_PPIStoredSample(U32 u32Column) {
  U8 v = 0;
  T_N_PROCESS_vFetchMssLvsDataForDisplay(&v, 0, 1, 1, u32Column);
  return v;
}
