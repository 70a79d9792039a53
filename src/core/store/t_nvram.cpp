// The NVRAM task. All settings-file access runs on this task's thread: a scratch that
// another task asks for (CMD_ID_SCRATCH_NVR, or a direct H_NVRAM_bScratchNVR) is handed over
// and runs here, and after it nothing is saved until the next start, so a shutdown that
// follows the erase does not write the settings back.
#include "core/store/t_nvram.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"

// The backlight set-up of the board layer (declared by its module once that is built).
void H_BACKLIGHT_vSetup(MBOX mailbox);

namespace {

constexpr U32 NO_HEADER_ITEM = 0xFFFFFFFF;

// Run states of "CCST" in which only the save-always ids are saved.
constexpr U32 RUN_STATE_BURN_IN = 2;
constexpr U32 RUN_STATE_POINT_OF_SALE = 6;

const FOURCHARID s_4chSaveAlways[] = {
    FCID("SCUO"), FCID("CREV"), FCID("SCFO"), FCID("SFVR"), FCID("SMDL"), FCID("SENB"), FCID("SENU"),
    FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SETB"), FCID("SLNG"), FCID("SIMT"),
    FCID("SCOM"), FCID("SCOP"), FCID("SNNS"), FCID("SFID"), FCID("SFSR"), FCID("STMD"), FCID("SDBV"),
    FCID("SDEN"), FCID("SNNT"), FCID("SMAC"), FCID("SNMV"), FCID("SNNI"),
};
static_assert(sizeof s_4chSaveAlways / sizeof s_4chSaveAlways[0] == 26);

const SEMA s_waitList[] = {SEMA_MBOX_NVRAM, SEMA_NVRAM_UPDATE, 0};

BOOLEAN s_bRegistered[NVR_HEADER_ENTRIES];
std::atomic<TIMER_INFO*> s_pSaveTimer{nullptr};
std::atomic<BOOLEAN> s_bSavingStopped{FALSE};
std::atomic<U32> s_u32SavesDone{0};

// Scratch requests of other threads, completed by the task.
std::mutex s_scratchMutex;
std::condition_variable s_scratchDone;
U64 s_u64ScratchAsked = 0;
U64 s_u64ScratchServed = 0;
BOOLEAN s_bScratchResult = FALSE;

[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

bool s_bSaveAlways(FOURCHARID id) {
  return std::find(std::begin(s_4chSaveAlways), std::end(s_4chSaveAlways), id) != std::end(s_4chSaveAlways);
}

// Pointers never go into the files (they keep only 32 bits).
bool s_bPointerValue(DATA_TYPE type, const DB_DATA_TYPE& value) { return type == D_POINTER || (value.u64Raw >> 32) != 0; }

bool s_bWriteNow(FOURCHARID id, const DB_DATA_TYPE& value) {
  if (s_bSavingStopped.load()) return false;
  bool written = H_NVRAM_bWriteFCID({id, value}) == TRUE;
  H_NVRAM_vFlashWriteBack();
  return written;
}

bool s_bSubscribe(FOURCHARID id) { return H_DATABASE_bRegisterForDataWithConditions(id, M_NVRAM, TRUE, FALSE, FALSE); }

// A stored value into the data store at priority 2; a missing item is created without type,
// text or time-out. A setting declared later with its default at a weaker priority keeps it.
void s_vLoadItem(FOURCHARID id, const DB_DATA_TYPE& value) {
  if (H_DATABASE_bFetch(id, nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateValue(id, value, P_NORMAL);
  } else {
    H_DATABASE_bUpdateEverything(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

void s_vWriteVersion(void) {
  NVR_ENTRY version = {FCID("NVER"), DB_VALUE_U32(NVR_VERSION)};
  if (!H_NVRAM_bWriteFCID(version)) log_me("[%d]%s: cannot write the settings file version", __LINE__, __func__);
  H_NVRAM_vFlashWriteBack();
}

}  // namespace

// The storage check: fatal when the root cannot hold the files; files of another version, or
// files without a version (zeroed or cut by power loss), are erased, keeping only the model
// and the configuration items.
void T_NVRAM_vInitHardware(void) {
  NVR_STATE state = H_NVRAM_eInit();
  if (state == STATE_HARDWARE_FAILURE) s_vFatal(__LINE__, "NVR Hardware Failure");
  H_DATABASE_bUpdateValueBoolean(FCID("CNVR"), TRUE, P_NORMAL);
  if (state == STATE_VIRGIN) s_vWriteVersion();
  NVR_ENTRY version = {};
  bool stored = H_NVRAM_bReadUnitHeaderEntry(0, &version) == TRUE;
  if (stored && version.data.u32Val == NVR_VERSION) return;
  if (stored) {
    log_me("[%d]%s: settings files of version 0x%08x: starting from the defaults", __LINE__, __func__,
           version.data.u32Val);
  } else {
    log_me("[%d]%s: settings files without a version: starting from the defaults", __LINE__, __func__);
  }
  H_NVRAM_vVersionChangeFindAndSave(FCID("SMDL"));
  H_NVRAM_vVersionChangeFindAndSave(FCID("SCFO"));
  H_NVRAM_bScratchNVR(H_NVRAM_SCRATCH_CODE1, H_NVRAM_SCRATCH_CODE2);
  H_NVRAM_eInit();
  s_vWriteVersion();
}
namespace {

// The unit header: stored items are loaded, all are watched; a header item the store already
// holds but the files do not is written at once.
void s_vSetupHeader(void) {
  for (U32 i = 0; i < NVR_HEADER_ENTRIES; i++) {
    FOURCHARID id = H_NVRAM_u32HeaderId(i);
    NVR_ENTRY entry = {};
    if (!H_NVRAM_bReadUnitHeaderEntry(i, &entry)) {
      if (id == NVR_HEADER_END || s_bRegistered[i]) continue;
      if (!s_bSubscribe(id)) s_vFatal(__LINE__, "Database: problem registering");
      DB_DATA_TYPE value;
      BOOLEAN valid = FALSE;
      if (H_DATABASE_bFetch(id, &value, &valid, nullptr) && valid) {
        if (!H_NVRAM_bWriteFCID({id, value})) s_vFatal(__LINE__, "NVRAM - error writing header");
        H_NVRAM_vFlashWriteBack();
      }
      s_bRegistered[i] = TRUE;
    } else if (entry.id != FCID("NVER")) {
      s_vLoadItem(entry.id, entry.data);
      if (!s_bRegistered[i]) {
        if (!s_bSubscribe(entry.id)) s_vFatal(__LINE__, "Database: problem registering");
        s_bRegistered[i] = TRUE;
      }
    }
  }
}

void s_vLoadStoredSettings(void) {
  NVR_ENTRY entry = {};
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &entry) && entry.id != 0xFFFFFFFF; i++) s_vLoadItem(entry.id, entry.data);
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &entry) && entry.id != 0xFFFFFFFF; i++) s_vLoadItem(entry.id, entry.data);
}

// Runs a scratch another thread asked for on this task (see H_NVRAM_bScratchNVR).
BOOLEAN s_bScratchOnTaskThread(void) {
  auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(message, 0, sizeof *message);
  message->Cmd = CMD_ID_SCRATCH_NVR;
  std::unique_lock<std::mutex> lock(s_scratchMutex);
  U64 ticket = ++s_u64ScratchAsked;
  lock.unlock();
  if (L_MBOX_Send(M_NVRAM, message, NORMAL_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(message);
    return FALSE;
  }
  lock.lock();
  s_scratchDone.wait(lock, [ticket] { return s_u64ScratchServed >= ticket; });
  return s_bScratchResult;
}

void s_vScratch(void) {
  std::unique_lock<std::mutex> lock(s_scratchMutex);
  U64 asked = s_u64ScratchAsked;
  lock.unlock();
  BOOLEAN result = H_NVRAM_bScratchNVR(H_NVRAM_SCRATCH_CODE1, H_NVRAM_SCRATCH_CODE2);
  if (result) {
    s_bSavingStopped.store(TRUE);
    log_me("[%d]%s: settings files erased; nothing is saved until the next start", __LINE__, __func__);
  }
  lock.lock();
  s_bScratchResult = result;
  s_u64ScratchServed = std::max(s_u64ScratchServed, asked);
  lock.unlock();
  s_scratchDone.notify_all();
}

void s_vWriteToHeader(FOURCHARID id) {
  U32 index = T_NVRAM_u32FetchItemNumber(id);
  if (index == NO_HEADER_ITEM) {
    char text[5];
    log_me("[%d]%s: %s is not a header item", __LINE__, __func__, H_DATABASE_pcIdText(id, text));
    return;
  }
  if (!s_bRegistered[index]) {
    if (!s_bSubscribe(id)) s_vFatal(__LINE__, "Database: problem registering");
    s_bRegistered[index] = TRUE;
  }
  DB_DATA_TYPE value;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetch(id, &value, &valid, nullptr) && valid) s_bWriteNow(id, value);
}

void s_vWriteToNvr(FOURCHARID id) {
  U8 first = static_cast<U8>(id);
  DB_DATA_TYPE value;
  DB_ATTRIBUTES attributes;
  if ((first != 'F' && first != 'S') || H_NVRAM_s32Slot(id) < 0) return;
  if (!H_DATABASE_bFetch(id, &value, nullptr, &attributes) || s_bPointerValue(attributes.DataType, value)) return;
  s_bWriteNow(id, value);
}

void s_vServe(GENERIC_MESSAGE* message) {
  switch (message->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (TIMER_INFO* timer = s_pSaveTimer.exchange(nullptr)) {
        L_TIMER_Stop(timer);
        L_TIMER_Release(timer);
      }
      T_NVRAM_vHandleDataSave();
      break;
    case CMD_ID_NEW_DATA: {
      auto* notice = reinterpret_cast<MESSAGE_NEW_DATA*>(message);
      if (T_NVRAM_u32FetchItemNumber(notice->FourCharId) != NO_HEADER_ITEM) s_bWriteNow(notice->FourCharId, notice->dbValue);
      break;
    }
    case CMD_ID_RESET_POS: {
      NVR_ENTRY language = {FCID("SLNG"), DB_VALUE_U32(0)};
      if (H_NVRAM_bGetItemByID(&language)) H_DATABASE_bUpdateValue(FCID("SLNG"), language.data, P_NORMAL);
      break;
    }
    case CMD_ID_WRITE_TO_HEADER:
      s_vWriteToHeader(reinterpret_cast<MSG_NVRAM_WRITE_TO_HEADER*>(message)->id);
      break;
    case CMD_ID_WRITE_TO_NVR:
      s_vWriteToNvr(reinterpret_cast<MSG_NVRAM_WRITE_TO_NVR*>(message)->id);
      break;
    case CMD_ID_SCRATCH_NVR:
      s_vScratch();
      break;
    case CMD_ID_READ_SONAR_DATA: {
      auto* request = reinterpret_cast<MSG_READ_SONAR_DATA*>(message);
      request->bSuccess = H_NVRAM_bReadSonarData(request->pSonarData);
      break;
    }
    case CMD_ID_WRITE_SONAR_DATA: {
      auto* request = reinterpret_cast<MSG_WRITE_SONAR_DATA*>(message);
      request->bSuccess = s_bSavingStopped.load() ? FALSE : H_NVRAM_bWriteSonarData(request->pSonarData);
      break;
    }
    case CMD_ID_READ_PERSONALIZED: {
      auto* request = reinterpret_cast<MSG_READ_PERSONALIZED*>(message);
      request->bSuccess = H_NVRAM_bReadPersonalizationData(request->pPersonData);
      break;
    }
    case CMD_ID_WRITE_PERSONALIZED: {
      auto* request = reinterpret_cast<MSG_WRITE_PERSONALIZED*>(message);
      request->bSuccess = s_bSavingStopped.load() ? FALSE : H_NVRAM_bWritePersonalizationData(request->pPersonData);
      break;
    }
    case CMD_ID_RUN_SYSTEM:
      // The start-up task's start of the run: the settings were loaded at the task's own start.
      break;
    default:
      log_me("[%d]%s: unexpected command %d", __LINE__, __func__, static_cast<int>(message->Cmd));
      break;
  }
  H_MEMORY_vDumpMail(message);
}

}  // namespace

void T_NVRAM_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  H_NVRAM_vSetScratchHandOver(s_bScratchOnTaskThread);
  if (H_DATABASE_bUpdateEverythingBoolean(FCID("CNVR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the NVR status");
  }
  T_NVRAM_vInitHardware();
  s_vSetupHeader();
  s_vLoadStoredSettings();
  if (H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the NVR Task Maibox");
  }
  TIMER_INFO* timer = L_TIMER_Allocate();
  if (timer == nullptr || L_TIMER_Start(timer, T_NVRAM_SAVE_PERIOD_MS, T_NVRAM_SAVE_PERIOD_MS, SEMA_NVRAM_UPDATE) == nullptr) {
    log_me("[%d]%s: no timer for the batch save", __LINE__, __func__);
  }
  s_pSaveTimer.store(timer);
  H_BACKLIGHT_vSetup(M_DISPLAY);

  for (;;) {
    SEMA fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_MBOX_NVRAM) {
      while (void* message = L_MBOX_Receive(M_NVRAM)) s_vServe(static_cast<GENERIC_MESSAGE*>(message));
    } else if (fired == SEMA_NVRAM_UPDATE) {
      T_NVRAM_vHandleDataSave();
    }
  }
}

U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id) {
  if (id == NVR_HEADER_END) return NO_HEADER_ITEM;
  for (U32 i = 0; i < NVR_HEADER_ENTRIES; i++) {
    if (H_NVRAM_u32HeaderId(i) == id) return i;
  }
  return NO_HEADER_ITEM;
}

namespace {

void s_vSaveAll(void) {
  if (s_bSavingStopped.load()) return;
  U32 runState = 0;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &runState, nullptr, nullptr)) return;
  bool restricted = runState == RUN_STATE_BURN_IN || runState == RUN_STATE_POINT_OF_SALE;
  for (U8 letter : {U8{'F'}, U8{'S'}}) {
    MULTI_FETCH_CONTROL_STRUCTURE walk = {};
    walk.cMatch = letter;
    walk.__bNotFirst = FALSE;
    while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
      if (restricted && !s_bSaveAlways(walk.id)) continue;
      // Ids without a place in the files (live "F" items such as the fuel counters) cost nothing.
      if (H_NVRAM_s32Slot(walk.id) < 0 || s_bPointerValue(walk.extras.DataType, walk.data)) continue;
      if (T_NVRAM_u32FetchItemNumber(walk.id) == NO_HEADER_ITEM) {
        NVR_ENTRY stored = {walk.id, DB_VALUE_U32(0)};
        if (H_NVRAM_bGetItemByID(&stored) && stored.data.u32Val == walk.data.u32Val) continue;
      }
      // A failed write is retried by the next save: the file still differs.
      H_NVRAM_bWriteFCID({walk.id, walk.data});
    }
  }
  H_NVRAM_vFlashWriteBack();
}

}  // namespace

void T_NVRAM_vHandleDataSave(void) {
  s_vSaveAll();
  s_u32SavesDone.fetch_add(1);
}

TIMER_INFO* T_NVRAM_pSaveTimer(void) { return s_pSaveTimer.load(); }

BOOLEAN T_NVRAM_bSavingStopped(void) { return s_bSavingStopped.load(); }

U32 T_NVRAM_u32SavesDone(void) { return s_u32SavesDone.load(); }
