#include "support/startup_doubles.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "unit/startup/main_start.h"
#include "core/store/t_nvram.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "unit/unit_seams.h"

namespace {

std::mutex s_mutex;
TEST_STARTUP_RECORD s_record;
TEST_STARTUP_CONFIG s_config;
std::string s_boardFolder;

template <typename FN>
void s_vRecord(FN fn) {
  // The callback runs with s_mutex held, so it must do no more than change the record; calling
  // another recording double from inside it would deadlock.
  std::lock_guard<std::mutex> lock(s_mutex);
  fn(s_record);
}

// Entry 0 of a text table is the English text. A missing table or entry becomes an empty string,
// so optional texts need no test at the call sites.
std::string s_english(DB_TEXT_TABLE table) { return table != nullptr && table[0] != nullptr ? table[0] : ""; }

FOURCHARID s_id(const char* text) {
  // The first character lands in the lowest byte: "TNVR" gives 0x52564E54. Going through U8 keeps
  // a character above 127 from spreading its sign into the higher bytes. The text must have at
  // least four characters.
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

// ---- Calls

BOOLEAN s_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID whereUsed, U32, FOURCHARID control,
                         BOOLEAN bDefault, DB_TEXT_TABLE playback, DB_TEXT_TABLE simulation, DB_TEXT_TABLE pos) {
  s_vRecord([&](TEST_STARTUP_RECORD& r) {
    r.layers.push_back({true, layer, whereUsed, pfnDraw, control, bDefault, s_english(playback), s_english(simulation),
                        s_english(pos)});
  });
  return TRUE;
}

BOOLEAN s_bUnRegisterLayer(LAYER_ID layer) {
  // Goes into the same list as the registrations, told apart by the leading false, so a case can
  // check the order of both. The other fields are neutral fillers.
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.layers.push_back({false, layer, USED_BY_NONE, nullptr, 0, FALSE, "", "", ""}); });
  return TRUE;
}

BOOLEAN s_bRegisterKeys(MBOX owner, U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accelerate, CURSOR_MODE mode,
                        KEY_USAGE usage) {
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.keys.push_back({true, owner, keys, state, repeat, accelerate, mode, usage}); });
  return TRUE;
}

BOOLEAN s_bUnregisterKeys(MBOX owner, U32 keys) {
  s_vRecord([&](TEST_STARTUP_RECORD& r) {
    r.keys.push_back({false, owner, keys, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_BASIC});
  });
  return TRUE;
}

// What the keyboard task does on a factory reset.
void s_vRestoreFactoryDefaults(void) {
  s_vRecord([](TEST_STARTUP_RECORD& r) { r.factoryResets++; });
  H_DATABASE_bUpdateValueBoolean(FCID("SDBV"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SBAK"), 10, P_NORMAL);
  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  // Mailbox items are published under names starting with T, so walking that letter finds the
  // running tasks without a list of them.
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    // Items of another type carry no mailbox number, and TKBD is left out because this function
    // plays the keyboard task itself.
    if (walk.extras.DataType != D_MAILBOX || walk.id == FCID("TKBD")) continue;
    // Each recipient gets a message of its own, since the receiver frees what it takes; one shared
    // message would be freed several times.
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(message, 0, sizeof *message);
    message->Cmd = CMD_ID_RESET_POS;
    L_MBOX_Send(static_cast<MBOX>(walk.data.u32Val), message, NORMAL_PRIORITY, 0);
  }
  H_DATABASE_bUpdateValueBoolean(FCID("SRDF"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SCDW"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SCIW"), FALSE, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void s_vChoices(TEST_MENU_CALL& call, U32 n, const DB_TEXT_TABLE* list, const U32* values) {
  for (U32 i = 0; i < n; i++) {
    call.choices.push_back(s_english(list[i]));
    call.values.push_back(values[i]);
  }
}

BOOLEAN s_bRegisterTab(DB_TEXT_TABLE name, TAB_PRIORITY priority, const ICON* icon, MENU_USER_LEVEL level) {
  TEST_MENU_CALL call;
  call.kind = "tab";
  call.name = s_english(name);
  call.priority = priority;
  call.icon = icon;
  call.level = level;
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.menus.push_back(call); });
  return TRUE;
}

BOOLEAN s_bRegisterMainSelector(DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY priority, FOURCHARID id, U32 n,
                                const DB_TEXT_TABLE* list, const U32* values, MENU_USER_LEVEL level) {
  TEST_MENU_CALL call;
  call.kind = "main";
  call.name = s_english(name);
  call.tab = s_english(tab);
  call.priority = static_cast<U32>(priority);
  call.id = id;
  s_vChoices(call, n, list, values);
  call.level = level;
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.menus.push_back(call); });
  return TRUE;
}

BOOLEAN s_bRegisterQuickSelector(DB_TEXT_TABLE name, MENU_PRIORITY priority, FOURCHARID id, U32 n,
                                 const DB_TEXT_TABLE* list, const U32* values, MENU_USER_LEVEL level) {
  TEST_MENU_CALL call;
  call.kind = "quick";
  call.name = s_english(name);
  call.priority = static_cast<U32>(priority);
  call.id = id;
  s_vChoices(call, n, list, values);
  call.level = level;
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.menus.push_back(call); });
  return TRUE;
}

BOOLEAN s_bRegisterQuickSlider(DB_TEXT_TABLE name, MENU_PRIORITY priority, FOURCHARID id, const MENU_LIMITS* limits,
                               const MENU_STEP_LEVELS* levels, DB_TEXT_TABLE left, DB_TEXT_TABLE, DB_TEXT_TABLE,
                               MENU_USER_LEVEL level) {
  TEST_MENU_CALL call;
  call.kind = "slider";
  call.name = s_english(name);
  call.priority = static_cast<U32>(priority);
  call.id = id;
  // Rows up to and with the one of unit U_NONE (at most 16).
  for (int i = 0; limits != nullptr && i < 16; i++) {
    call.limits.push_back(limits[i]);
    // The step levels are read in step with the limits, so a levels array needs as many rows as
    // the limits array, the closing U_NONE row included.
    if (levels != nullptr) call.levels.push_back(levels[i]);
    if (limits[i].Units == U_NONE) break;
  }
  call.left = s_english(left);
  call.level = level;
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.menus.push_back(call); });
  return TRUE;
}

BOOLEAN s_bUnregisterQuick(DB_TEXT_TABLE name) {
  TEST_MENU_CALL call;
  call.kind = "remove quick";
  call.name = s_english(name);
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.menus.push_back(call); });
  return TRUE;
}

void s_vActivateQuickMenu(void) {
  s_vRecord([](TEST_STARTUP_RECORD& r) { r.quickMenuOpenings++; });
}

BOOLEAN s_bTrueTypeInit(void) {
  s_vRecord([](TEST_STARTUP_RECORD& r) { r.truetypeInits++; });
  return TRUE;
}
void s_vSelectFontSet(int set) {
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.fontSets.push_back(set); });
}
void s_vSelectFonts(U32 language) {
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.fontLanguages.push_back(language); });
}
BOOLEAN s_bUnicodeLanguage(void) { return FALSE; }

BOOLEAN s_bVersionChange(void) {
  s_vRecord([](TEST_STARTUP_RECORD& r) { r.versionChecks++; });
  return FALSE;
}

BOOLEAN s_bTransducer(void) {
  s_vRecord([](TEST_STARTUP_RECORD& r) { r.transducerDetections++; });
  // Taken only after s_vRecord has released the same mutex. The product's detector runs while it
  // is held, so it must not reach a double that records.
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_config.bRealTransducerDetector ? S_DETECT_bTransducerConnected() : s_config.bTransducer;
}

// Gives each task id a different value, id 3 yielding 13, so a priority derived from this answer
// can be traced to the task that was asked about.
S32 s_s32GetPriority(TASK id) { return 10 + id; }
ERC s_ercSetPriority(TASK id, PRIORITY priority) {
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.priorities.push_back({id, priority}); });
  return lsSUCCESS;
}

// The task's waits of a millisecond and more are counted, with a log line so that a case that
// ends on the fatal path still shows them, and sleep 10 ms only: enough for the stand-in tasks
// to run on a loaded machine, short enough for 50 of them. (Its polls of 100 us are its own.)
void s_vSleep(U32 ms) {
  // The record holds the requested time, not the time slept: a wait of 50 ms is recorded as 50000
  // while the thread pauses for 10 ms.
  const U32 micros = ms * 1000;
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.sleeps.push_back(micros); });
  log_me("test double: sleep %u us", static_cast<unsigned>(micros));
  usleep(10000);
}

// Time stands still unless the case changes the value; the sleeps above do not advance it.
U64 s_u64Clock(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_config.u64ClockMs;
}

// ---- Stand-in tasks

void s_vRecordMail(MBOX mailbox, void* message) {
  // The command is read through the common header first, and only then is the message cast to the
  // type that command implies. For other commands the item stays 0.
  auto* generic = static_cast<GENERIC_MESSAGE*>(message);
  FOURCHARID id = 0;
  if (generic->Cmd == CMD_ID_WRITE_TO_HEADER) id = static_cast<MSG_NVRAM_WRITE_TO_HEADER*>(message)->id;
  if (generic->Cmd == CMD_ID_WRITE_TO_NVR) id = static_cast<MSG_NVRAM_WRITE_TO_NVR*>(message)->id;
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.mails.push_back({mailbox, generic->Cmd, id}); });
}

[[noreturn]] void s_vEmpty(MBOX mailbox, SEMA sema, const std::function<void(void*)>& serve = nullptr) {
  // The zero ends the list of semaphores to wait on.
  const SEMA list[] = {sema, 0};
  for (;;) {
    L_SEMA_WaitMultiple(list);
    // Drains the mailbox on each wake-up, so several mails queued behind one signal are all
    // handled.
    while (void* message = L_MBOX_Receive(mailbox)) {
      s_vRecordMail(mailbox, message);
      // Serving comes after recording and before the message is given up, so an answer can still
      // be written through it. The callback must not keep the pointer.
      if (serve) serve(message);
      H_MEMORY_vDumpMail(message);
    }
  }
}

void s_vPublish(const char* item, MBOX mailbox) {
  // The D_MAILBOX type matters as much as the number: the factory reset above sends its command
  // only to items of that type.
  H_DATABASE_bUpdateEverythingU32(s_id(item), static_cast<U32>(mailbox), P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

void s_vViewTask(void) {
  s_vPublish("TVUE", M_VIEW);
  s_vEmpty(M_VIEW, SEMA_MBOX_VIEW, [](void* message) {
    auto* header = static_cast<GENERIC_MESSAGE*>(message);
    if (header->Cmd != CMD_ID_REGISTER_LAYER) return;
    auto* m = static_cast<MSG_REGISTER_LAYER*>(message);
    s_vRecord([&](TEST_STARTUP_RECORD& r) {
      // Copies the fields out, semaphore included, because the message is gone once the callback
      // returns.
      r.layerMessages.push_back({m->layer, m->where_used, m->pDrawFunction, m->bDisplay, m->eLocation,
                                 m->fcidDisplayFlag, m->header.msghdr.sema});
    });
  });
}

void s_vNvramTask(void) {
  TEST_STARTUP_CONFIG config;
  {
    // Copies the configuration once and works without the lock from then on, so what the case
    // wants from this task must be set before it starts.
    std::lock_guard<std::mutex> lock(s_mutex);
    config = s_config;
  }
  // The settings are written before TNVR appears, so a task that waits for TNVR finds them in
  // place. Publishing first would let it read values not yet loaded.
  for (const auto& [id, value] : config.settings) H_DATABASE_bUpdateValueU32(s_id(id.c_str()), value, P_NORMAL);
  if (config.bPublishNvram) s_vPublish("TNVR", M_NVRAM);
  s_vEmpty(M_NVRAM, SEMA_MBOX_NVRAM, [config](void* message) {
    auto* header = static_cast<GENERIC_MESSAGE*>(message);
    if (header->Cmd != CMD_ID_READ_PERSONALIZED) return;
    auto* request = static_cast<MSG_READ_PERSONALIZED*>(message);
    if (config.bPersonalFound) {
      // Clearing first leaves zeros behind a short text, and the copy is capped at the buffer: of
      // 300 configured bytes, 252 arrive. When nothing is to be found the buffer stays untouched
      // and only bSuccess tells.
      memset(request->pPersonData, 0, sizeof *request->pPersonData);
      memcpy(request->pPersonData, config.personal.data(),
             std::min(config.personal.size(), sizeof *request->pPersonData));
    }
    request->bSuccess = config.bPersonalFound ? TRUE : FALSE;
  });
}

ERC s_ercStartTask(TASK id) {
  // Recorded before the thread exists, so the start precedes in time anything the new task
  // records.
  s_vRecord([&](TEST_STARTUP_RECORD& r) { r.starts.push_back(id); });
  switch (id) {
    case TASK_DISPTASK:
      return TEST_StartTask(id, [] {
        L_SEMA_Signal(SEMA_DISPINIT_COMPLETE);
        s_vEmpty(M_DISPLAY, SEMA_MBOX_DISPLAY);
      });
    case TASK_VIEWTASK:
      return TEST_StartTask(id, s_vViewTask);
    case TASK_NVRTASK:
      return TEST_StartTask(id, s_vNvramTask);
    case TASK_KBDTASK:
      return TEST_StartTask(id, [] {
        s_vPublish("TKBD", M_KEYB);
        s_vEmpty(M_KEYB, SEMA_MBOX_KEYB);
      });
    case TASK_MENUTASK:
      return TEST_StartTask(id, [] {
        s_vPublish("TMNU", M_MENU);
        s_vEmpty(M_MENU, SEMA_MBOX_MENU);
      });
    default:
      // Any other task gets a body that returns at once: its start is recorded, but nothing
      // empties its mailbox, so mails to it stay there for TEST_STARTUP_TakeMails.
      return TEST_StartTask(id, [] {});
  }
}

const UNIT_SEAMS s_doubles = [] {
  // Value-initialised, so entries not assigned below are null. The table has static lifetime
  // because UNIT_vSetSeams is given its address, not a local copy.
  UNIT_SEAMS seams{};
  seams.U_VIEW_bRegisterLayer = s_bRegisterLayer;
  seams.U_VIEW_bUnRegisterLayer = s_bUnRegisterLayer;
  seams.U_KEYBOARD_bRegisterKeys = s_bRegisterKeys;
  seams.U_KEYBOARD_bUnregisterKeys = s_bUnregisterKeys;
  seams.T_KEYBOARD_vRestoreFactoryDefaults = s_vRestoreFactoryDefaults;
  seams.U_MENU_bRegisterTab = s_bRegisterTab;
  seams.U_MENU_bRegisterMainSelectorMenu = s_bRegisterMainSelector;
  seams.U_MENU_bRegisterQuickSelectorMenu = s_bRegisterQuickSelector;
  seams.U_MENU_bRegisterQuickVarStepSliderMenu = s_bRegisterQuickSlider;
  seams.U_MENU_bUnregisterQuickMenuItem = s_bUnregisterQuick;
  seams.T_MENU_vActivateQuickMenu = s_vActivateQuickMenu;
  seams.G_TRUETYPE_bInit = s_bTrueTypeInit;
  seams.G_TRUETYPE_vSelectFontSet = s_vSelectFontSet;
  seams.U_FONTS_vSelectFontSet = s_vSelectFonts;
  seams.U_WSTRING_bIsUnicodeLanguage = s_bUnicodeLanguage;
  seams.VERSION_bDetectVersionChange = s_bVersionChange;
  seams.S_DETECT_bTransducerConnected = s_bTransducer;
  seams.L_TASK_Start = s_ercStartTask;
  seams.L_TASK_GetPriority = s_s32GetPriority;
  seams.L_TASK_SetPriority = s_ercSetPriority;
  seams.L_CLOCK_Sleep = s_vSleep;
  seams.L_CLOCK_qwGetTimeInMillis = s_u64Clock;
  return seams;
}();

// ---- The task's thread

std::mutex s_jobMutex;
// One condition serves three events: a job queued, a job finished and the start sequence done.
// Waiters differ in what they wait for, hence notify_all throughout; waking a single thread could
// pick the wrong one.
std::condition_variable s_jobCondition;
std::deque<std::function<void()>> s_jobs;
// Finished and requested jobs are counted from process start and never reset; comparing them tells
// a caller whether its own job is done.
U64 s_jobsDone = 0;
U64 s_jobsAsked = 0;
bool s_bInitDone = false;

}  // namespace

TEST_STARTUP_CONFIG& TEST_STARTUP_rConfig(void) { return s_config; }

void TEST_STARTUP_vSetUp(const std::string& board) {
  const char* base = getenv("TOLVIN_BOARD");
  // The base path is copied into the string before setenv replaces the variable it came from. With
  // no variable set and board "a" the folder is "board/a"; a second call in the process would nest
  // the next folder inside that one.
  s_boardFolder = std::string(base != nullptr ? base : "board") + "/" + board;
  std::filesystem::remove_all(s_boardFolder);
  // Must precede the HOSTFS calls, which are to work on the fresh folder rather than the base.
  setenv("TOLVIN_BOARD", s_boardFolder.c_str(), 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  TEST_vServiceInit();
  H_DATABASE_vInit();
  MAIN_vBindMailboxes();
  UNIT_vSetSeams(&s_doubles);
}

std::string TEST_STARTUP_BoardFolder(void) { return s_boardFolder; }

void TEST_STARTUP_vRunTask(bool bRunInit) {
  TEST_StartTask(TASK_STARTTASK, [bRunInit] {
    if (bRunInit) {
      // Runs on this thread and not the caller's, and the initialised flag is raised only after it
      // returns.
      T_STARTUP_vInit();
      bStartupTaskInitialized.store(TRUE);
    }
    std::unique_lock<std::mutex> lock(s_jobMutex);
    // Set even when the start sequence is skipped, because the caller waits on it in both cases.
    s_bInitDone = true;
    s_jobCondition.notify_all();
    for (;;) {
      s_jobCondition.wait(lock, [] { return !s_jobs.empty(); });
      std::function<void()> job = std::move(s_jobs.front());
      s_jobs.pop_front();
      // The lock is released while the job runs, so other threads can queue work meanwhile. It is
      // taken again before the counter changes, so a waiter cannot miss the update.
      lock.unlock();
      job();
      lock.lock();
      s_jobsDone++;
      s_jobCondition.notify_all();
    }
  });
  std::unique_lock<std::mutex> lock(s_jobMutex);
  s_jobCondition.wait(lock, [] { return s_bInitDone; });
}

void TEST_STARTUP_vOnTask(const std::function<void()>& job) {
  std::unique_lock<std::mutex> lock(s_jobMutex);
  s_jobs.push_back(job);
  // With a first-in first-out queue and one worker, the n-th request is the n-th to finish. If two
  // threads hold tickets 1 and 2, the first completion releases only ticket 1. A job must not call
  // this function itself: it would wait for a job queued behind it.
  U64 ticket = ++s_jobsAsked;
  s_jobCondition.notify_all();
  s_jobCondition.wait(lock, [ticket] { return s_jobsDone >= ticket; });
}

void TEST_STARTUP_vHandle(SEMA fired) {
  TEST_STARTUP_vOnTask([fired] { T_STARTUP_vHandleEvent(fired); });
}

void TEST_STARTUP_vPost(CMD_ID command) {
  // The receiver frees the message, so it has to come from the mail allocator and not from the
  // stack.
  auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(message, 0, sizeof *message);
  message->Cmd = command;
  L_MBOX_Send(M_STARTUP, message, NORMAL_PRIORITY, 0);
}

void TEST_STARTUP_vKey(U32 key, KEY_STATE state, CURSOR_POSITION cursor) {
  auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(message, 0, sizeof *message);
  message->header.Cmd = CMD_ID_KEY_CHANGE;
  message->key = key;
  message->state = state;
  message->count = 0;
  message->cursor = cursor;
  L_MBOX_Send(M_STARTUP, message, NORMAL_PRIORITY, 0);
  // Returns after the task has handled its mailbox, so a case can check the effects of the key
  // straight away.
  TEST_STARTUP_vServeMail();
}

void TEST_STARTUP_vServeMail(void) { TEST_STARTUP_vHandle(SEMA_MBOX_STARTUP); }

TEST_STARTUP_RECORD TEST_STARTUP_Record(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_record;
}

void TEST_STARTUP_vClear(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_record = TEST_STARTUP_RECORD();
}

bool TEST_STARTUP_bTakeSignal(SEMA sema) {
  // The waiting-task query answers minus lsSEMA_DONE for a signalled semaphore. Setting it to
  // pending afterwards makes a second look false until the next signal.
  bool signalled = L_SEMA_GetWaitingTaskID(sema) == -lsSEMA_DONE;
  L_SEMA_SetPending(sema);
  return signalled;
}

std::vector<CMD_ID> TEST_STARTUP_TakeMails(MBOX mailbox) {
  std::vector<CMD_ID> commands;
  while (void* message = L_MBOX_Receive(mailbox)) {
    // The command is saved before the message is released on the next line.
    commands.push_back(static_cast<GENERIC_MESSAGE*>(message)->Cmd);
    H_MEMORY_vDumpMail(message);
  }
  return commands;
}

U32 TEST_STARTUP_u32Value(const char* id, bool* pbExists) {
  // A recognisable filler for an item that could not be fetched. An item may hold this very value,
  // so pbExists is the reliable answer.
  U32 value = 0xDEADBEEF;
  bool exists = H_DATABASE_bFetchU32(s_id(id), &value, nullptr, nullptr) == TRUE;
  if (pbExists != nullptr) *pbExists = exists;
  return value;
}

void TEST_STARTUP_vWrite(const char* id, U32 value) { H_DATABASE_bUpdateValueU32(s_id(id), value, P_NORMAL); }

std::string TEST_STARTUP_Text(FOURCHARID id) {
  // Four characters and the terminator; the returned string is built before this buffer goes out
  // of scope.
  char text[5];
  return H_DATABASE_pcIdText(id, text);
}

ChildResult TEST_STARTUP_RunCase(const std::string& fixtureAndName, int variant, int timeoutMs) {
  char exe[4096];
  // readlink adds no terminator, so one byte is held back for it. On failure the caller gets an
  // empty result and no process is started.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = '\0';
  std::string filter = fixtureAndName;
  size_t dot = filter.find('.');
  // Turns "Startup.Runs" into "Startup.DISABLED_Runs". The prefix keeps such cases out of an
  // ordinary run, and the extra flag below lets the child run them; each gets a new process
  // because the set-up works once per process.
  if (dot != std::string::npos) filter.insert(dot + 1, "DISABLED_");
  std::vector<std::string> env;
  if (variant >= 0) env.push_back("TOLVIN_TEST_CASE=" + std::to_string(variant));
  return TEST_RunProgram({exe, "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"}, env, timeoutMs);
}

int TEST_STARTUP_iVariant(void) {
  const char* text = getenv("TOLVIN_TEST_CASE");
  // Text that is not a number reads as 0, which looks like variant 0; -1 is kept for a missing
  // variable.
  return text != nullptr ? atoi(text) : -1;
}
