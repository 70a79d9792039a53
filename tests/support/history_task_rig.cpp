/*
 * Runs the history task's code on the test's own thread and records what it asks of its
 * surroundings. SetUp puts the doubles into the sonar table and installs the sleep and enable
 * hooks; from then on timer, slider, sleep and enable calls land in g_history, which count and
 * enabled search. Notices reach the handler either directly or through the mailbox. TearDown
 * empties the mailbox and takes the doubles out again.
 */
#include "support/history_task_rig.h"

#include <cstdio>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_ring.h"
#include "support/service_fixture.h"

HistoryRecord g_history;

size_t HistoryRecord::count(const std::string& prefix) const {
  size_t n = 0;
  // rfind limited to position 0 finds the text only at the start, so this adds 1 for a matching
  // prefix and 0 otherwise.
  for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
  return n;
}
size_t HistoryRecord::enabled(PVFUNC pvf, BOOLEAN bEnable) const {
  size_t n = 0;
  for (const Enable& e : enables) n += e.pvf == pvf && e.bEnable == bEnable;
  return n;
}

namespace {

TIMER_INFO s_aTimers[10];

void s_rec(const std::string& s) { g_history.calls.push_back(s); }
std::string s_n(long long v) { return std::to_string(v); }
U32 s_u32TimerIndex(TIMER_INFO* t) {
  for (U32 i = 0; i < 10; i++)
    if (t == &s_aTimers[i]) return i;
  // Marks a pointer that is not in the table, null included; real indices end at 9.
  return 99;
}

TIMER_INFO* s_Allocate(void) {
  if (g_history.timersLeft == 0) return nullptr;
  g_history.timersLeft--;
  // Counted before the call is recorded, so the first allocation gets slot 0. The eleventh is
  // still recorded but answers null, whereas a refusal through timersLeft leaves no line.
  const size_t k = g_history.count("timer allocate");
  s_rec("timer allocate");
  return k < 10 ? &s_aTimers[k] : nullptr;
}
TIMER_INFO* s_Start(TIMER_INFO* t, U32 first, U32 repeat, SEMA sema) {
  s_rec("timer start " + s_n(s_u32TimerIndex(t)) + " " + s_n(first) + " " + s_n(repeat) + " " + s_n(sema));
  // The state has to follow the start as a real timer's would: cycling when a repeat time is
  // given, running for a single shot.
  t->u8TimerState = repeat != 0 ? TMRST_CYCLING : TMRST_RUNNING;
  return t;
}
ERC s_Stop(TIMER_INFO* t) {
  s_rec("timer stop " + s_n(s_u32TimerIndex(t)));
  t->u8TimerState = TMRST_IDLE;
  return 0;
}
BOOLEAN s_HotSlider(DB_TEXT_TABLE text, const ICON*, MENU_PRIORITY menu, FOURCHARID id, const MENU_LIMITS*, DB_TEXT_TABLE,
                    DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_USER_LEVEL level, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  char t[5];
  s_rec(std::string("hot slider ") + text[0] + " " + s_n(menu) + " " + H_DATABASE_pcIdText(id, t) + " " + s_n(level) +
        " " + s_n(view) + " " + s_n(split));
  return TRUE;
}
BOOLEAN s_HotRemove(DB_TEXT_TABLE text, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  s_rec(std::string("hot remove ") + text[0] + " " + s_n(view) + " " + s_n(split));
  return TRUE;
}

void s_EnableHook(PVFUNC pvf, BOOLEAN bEnable) { g_history.enables.push_back({pvf, bEnable}); }

SONAR_SEAMS s_MakeSeams(void) {
  SONAR_SEAMS s = {};
  s.L_TIMER_Allocate = s_Allocate;
  s.L_TIMER_Start = s_Start;
  s.L_TIMER_Stop = s_Stop;
  s.U_MENU_bRegisterHotSliderMenu = s_HotSlider;
  s.U_MENU_bUnregisterHotMenuItem = s_HotRemove;
  return s;
}

}  // namespace

const SONAR_SEAMS& HISTORY_RecordingSeams(void) {
  static const SONAR_SEAMS s_Seams = s_MakeSeams();
  return s_Seams;
}

void HISTORY_RecordSleep(U32 u32Ms) {
  g_history.sleeps.push_back(u32Ms);
  // Taken after the push, so the first sleep is call 1 and a write with call 1 happens during it.
  const U32 n = static_cast<U32>(g_history.sleeps.size());
  for (const HistoryRecord::Write& w : g_history.writesOnSleep)
    if (w.call == n) H_DATABASE_bUpdateValueU32(w.id, w.value, P_NORMAL);
}

TIMER_INFO* HISTORY_Timer(U32 index) { return index < 10 ? &s_aTimers[index] : nullptr; }

void HistoryTask::SetUp() {
  TEST_vServiceInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  T_N_HISTORY_vReset();
  SONAR_vSetSeams(&HISTORY_RecordingSeams());
  T_N_HISTORY_vSetSleep(HISTORY_RecordSleep);
  S_TRANSDUCER_vResetEnable();
  S_TRANSDUCER_vSetEnableHook(s_EnableHook);
  // Cleared only once the doubles are in place, so nothing recorded earlier reaches the test.
  g_history = HistoryRecord{};
  for (TIMER_INFO& t : s_aTimers) t.u8TimerState = TMRST_IDLE;
  *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
  T_N_HISTORY_vSetSweepStandIn(FALSE, FALSE, 0);
  T_N_HISTORY_vSetReverseScroll(FALSE);
  DropMail();
  // Uses up view signals that are still pending; otherwise the first Redrawn of the test would
  // report an old one.
  while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
  }
}

void HistoryTask::TearDown() {
  DropMail();
  SONAR_vSetSeams(nullptr);
  S_TRANSDUCER_vSetEnableHook(nullptr);
  T_N_HISTORY_vSetSleep(nullptr);
}

void HistoryTask::Register(U32 u32State, BOOLEAN bFactory) {
  // The state must be in the store before the registration runs.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), u32State, P_NORMAL);
  t_n_history::vRegisterDatabaseItems(bFactory);
}

void HistoryTask::DropMail(void) {
  while (void* m = L_MBOX_Receive(M_HISTORY)) H_MEMORY_vDumpMail(m);
}

void HistoryTask::HandleMail(void) {
  while (void* m = L_MBOX_Receive(M_HISTORY)) T_N_HISTORY_vHandleMessage(m);
}

// The array reference accepts a four-character literal with its terminator. The message lives on
// the stack and goes straight to the handler, past the mailbox.
void HistoryTask::Notice(const char (&id)[5], U32 value) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(value);
  m.bValid = TRUE;
  t_n_history::vHandleNewData(&m);
}

void HistoryTask::NoticeFloat(const char (&id)[5], float value) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_FLOAT(value);
  m.bValid = TRUE;
  t_n_history::vHandleNewData(&m);
}

U32 HistoryTask::U(const char (&id)[5]) {
  // A recognisable preset: it comes back when the fetch writes nothing.
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}
float HistoryTask::F(const char (&id)[5]) {
  float v = -12345.0f;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}
bool HistoryTask::Exists(const char (&id)[5]) {
  DB_DATA_TYPE v;
  return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) == TRUE;
}
bool HistoryTask::Redrawn(void) {
  // Takes all pending signals, so several redraw requests count as one and the next call starts
  // from none.
  bool any = false;
  while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) any = true;
  return any;
}
