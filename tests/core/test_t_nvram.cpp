// The NVRAM task. Each case runs in a fresh process with a board folder of its own (the task
// runs for the life of the process); the unit's program itself is started for the checks of
// a whole start.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/t_nvram.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"

namespace {

constexpr SEMA ACK = SEMA_XID_COMPLETE;  // no task of this program uses it

// Slots computed by hand: 1296 v(c1) + 36 v(c2) + v(c3).
constexpr U32 SLOT_SMDL = 1296 * 22 + 36 * 13 + 21;  // 29,001
constexpr U32 SLOT_SMAC = 1296 * 22 + 36 * 10 + 12;  // 28,884
constexpr U32 SLOT_SCFO = 1296 * 12 + 36 * 15 + 24;  // 16,116
constexpr U32 SLOT_SLNG = 1296 * 21 + 36 * 23 + 16;  // 28,060
static_assert(SLOT_SMDL == 29001 && 4 * SLOT_SMDL == 116004);

FOURCHARID s_id(const std::string& text) {
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

std::string s_text(FOURCHARID id) {
  char text[5];
  return H_DATABASE_pcIdText(id, text);
}

// Ids the file layer wrote, as seen by its observer.
std::mutex s_writtenMutex;
std::vector<std::string> s_writtenIds;
void s_observe(FOURCHARID id) {
  std::lock_guard<std::mutex> lock(s_writtenMutex);
  s_writtenIds.push_back(s_text(id));
}
std::vector<std::string> s_takeWritten(void) {
  std::lock_guard<std::mutex> lock(s_writtenMutex);
  std::vector<std::string> ids;
  ids.swap(s_writtenIds);
  return ids;
}

// The board folder this program was given (read before any case switches to its own).
std::string s_boardBase(void) {
  static const std::string base = [] {
    const char* board = getenv("TOLVIN_BOARD");
    return std::string(board != nullptr ? board : "board");
  }();
  return base;
}

U32 s_fileWord(const char* name, size_t offset) { return TEST_u32LE(TEST_ReadBoardFile(std::string("/usr/tolvin/") + name), offset); }

// Child side: a fresh board, the service layer, the store; the task starts on request.
class NvramTaskRun : public ::testing::Test {
 protected:
  void SetUp() override { vUseBoard(::testing::UnitTest::GetInstance()->current_test_info()->name(), true); }
  void TearDown() override {
    fflush(stdout);
    _exit(HasFailure() ? 1 : 0);
  }
  static void vUseBoard(const std::string& name, bool wipe) {
    std::string board = s_boardBase() + "/" + name;
    if (wipe) std::filesystem::remove_all(board);
    setenv("TOLVIN_BOARD", board.c_str(), 1);
    HOSTFS_vReadSettings();
    HOSTFS_vInit();
    TEST_vServiceInit();
    L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
    H_DATABASE_vInit();
    H_NVRAM_vSetWriteObserver(s_observe);
  }
  static void start(void) {
    ASSERT_EQ(L_TASK_Start(TASK_NVRTASK), 0);
    ASSERT_TRUE(TEST_WaitFor([] {
      U32 mailbox = 0;
      return H_DATABASE_bFetchU32(FCID("TNVR"), &mailbox, nullptr, nullptr) && mailbox == M_NVRAM &&
             T_NVRAM_pSaveTimer() != nullptr;
    }, 10000));
    sync();
    s_takeWritten();  // what the start itself wrote
  }
  // Sends a message and waits until the task has served it (and everything before it).
  template <typename MESSAGE>
  static MESSAGE* send(CMD_ID command, MESSAGE* message = nullptr) {
    if (message == nullptr) {
      message = static_cast<MESSAGE*>(H_MEMORY_pvMalloc(sizeof(MESSAGE)));
      memset(message, 0, sizeof *message);
    }
    reinterpret_cast<GENERIC_MESSAGE*>(message)->Cmd = command;
    EXPECT_EQ(L_MBOX_SendWaitTicks(M_NVRAM, message, NORMAL_PRIORITY, ACK, 10000), 0);
    return message;
  }
  // Waits until the task has served everything sent before (a read without a block does
  // nothing else).
  static void sync(void) {
    auto* message = send<MSG_READ_PERSONALIZED>(CMD_ID_READ_PERSONALIZED);
    EXPECT_FALSE(message->bSuccess);
    H_MEMORY_vFree(message);
  }
  // A batch save on SEMA_NVRAM_UPDATE, waited for.
  static void save(void) {
    U32 done = T_NVRAM_u32SavesDone();
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    ASSERT_TRUE(TEST_WaitFor([done] { return T_NVRAM_u32SavesDone() > done; }, 10000));
  }
  static U32 value(const char* id) {
    U32 v = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(s_id(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  static bool exists(const char* id) { return H_DATABASE_bFetch(s_id(id), nullptr, nullptr, nullptr) == TRUE; }
  static void write(const char* id, U32 v) { H_DATABASE_bUpdateValueU32(s_id(id), v, P_NORMAL); }
};

void s_expectChild(const std::string& name, int status = 0, const std::vector<std::string>& lines = {}) {
  ChildResult r = TEST_RunSelfTest("NvramTaskRun.DISABLED_" + name, 30000);
  EXPECT_EQ(r.status, status) << r.out << r.err;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  for (const std::string& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// ---- Start

TEST_F(NvramTaskRun, DISABLED_EmptyRoot) {
  start();
  BOOLEAN status = FALSE;
  BOOLEAN valid = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CNVR"), &status, &valid, nullptr));
  EXPECT_TRUE(status);
  DB_ATTRIBUTES a = {};
  EXPECT_TRUE(H_DATABASE_bFetch(FCID("TNVR"), nullptr, &valid, &a));
  EXPECT_TRUE(valid);
  EXPECT_EQ(a.DataType, D_MAILBOX);
  EXPECT_EQ(a.u32TimeOut, DB_NEVER_EXPIRES);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("TNVR"), 1, P_SELECTED_GPS_OVERRIDE));  // held at priority 2
  EXPECT_EQ(s_fileWord("nvr_entries.dat", 186624), NVR_VERSION);
  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  walk.cMatch = 'S';
  // No settings loaded: the only "S" item is the backlight level the task declares itself.
  ASSERT_TRUE(H_DATABASE_bFetchNextBeginningWith(&walk));
  EXPECT_EQ(walk.id, FCID("SBAK"));
  EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&walk));
  EXPECT_TRUE(TEST_BoardFileExists("/tmp/tolvin"));
  // The batch save timer is armed for 600,000 ms (read, never waited for).
  U32 remaining = L_TIMER_GetRemaining(T_NVRAM_pSaveTimer());
  EXPECT_LE(remaining, 600000u);
  EXPECT_GT(remaining, 590000u);
}
TEST(NvramTask, EmptyRoot) {
  s_expectChild("EmptyRoot", 0, {"14 NVRTASK [", "]T_NVRAM_vMain: LWP ID ", "pmp ./Working/SOURCE/h_backlight:350 Revision bits = 0x00000000"});
}

TEST_F(NvramTaskRun, DISABLED_OtherVersionKeepsOnlyModelAndConfiguration) {
  TEST_NvrImage image;
  image.vSet(46656, 0xFFFFFFF7);
  image.vSet(1, 5);
  image.vSet(SLOT_SMDL, 493);
  image.vSet(SLOT_SCFO, 3);
  ASSERT_TRUE(TEST_WriteNvrImage(image));
  start();
  EXPECT_EQ(value("SMDL"), 493u);
  EXPECT_EQ(value("SCFO"), 3u);
  EXPECT_FALSE(exists("S001"));
  TEST_Bytes entries = TEST_ReadBoardFile("/usr/tolvin/nvr_entries.dat");
  EXPECT_EQ((TEST_Bytes{entries[116004], entries[116005], entries[116006], entries[116007]}),
            (TEST_Bytes{0xED, 0x01, 0x00, 0x00}));
  EXPECT_EQ(TEST_u32LE(entries, 4 * SLOT_SCFO), 3u);
  EXPECT_EQ(TEST_u32LE(entries, 186624), 0xFFFFFFF8u);
  EXPECT_EQ(s_fileWord("nvr_statbit.dat", 0), 0u);  // "S001" is gone
}
TEST(NvramTask, OtherVersionKeepsOnlyModelAndConfiguration) {
  s_expectChild("OtherVersionKeepsOnlyModelAndConfiguration");
}

TEST_F(NvramTaskRun, DISABLED_FilesWithoutAVersionStartFromTheDefaults) {
  // A bit map zeroed by a power loss: no "NVER" bit. Not fatal: a change of version.
  TEST_NvrImage image;
  image.vSet(1, 5);
  image.statbit.assign(5836, 0);
  ASSERT_TRUE(TEST_WriteNvrImage(image));
  start();
  EXPECT_EQ(s_fileWord("nvr_entries.dat", 186624), NVR_VERSION);
  EXPECT_FALSE(exists("S001"));
}
TEST(NvramTask, FilesWithoutAVersionStartFromTheDefaults) {
  s_expectChild("FilesWithoutAVersionStartFromTheDefaults", 0, {"settings files without a version"});
}

TEST_F(NvramTaskRun, DISABLED_StoredSettingsAreLoaded) {
  TEST_NvrImage image;
  image.vSet(46656, NVR_VERSION);
  image.vSet(46657, 12);  // "CREV"
  image.vSet(7, 70);
  image.vSet(SLOT_SMAC, 0x5A);
  ASSERT_TRUE(TEST_WriteNvrImage(image));
  start();
  EXPECT_EQ(value("S007"), 70u);
  EXPECT_EQ(value("SMAC"), 0x5Au);
  EXPECT_EQ(value("CREV"), 12u);
  EXPECT_EQ(value("NVER"), NVR_VERSION);
  // A default declared later at a weaker priority keeps the loaded value.
  DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  DB_DATA_TYPE v = DB_VALUE_U32(1);
  H_DATABASE_vReadOrSetDefault(FCID("S007"), &v, P_DEFAULT_SETTING, &attributes);
  EXPECT_EQ(v.u32Val, 70u);
}
TEST(NvramTask, StoredSettingsAreLoaded) { s_expectChild("StoredSettingsAreLoaded"); }

// ---- Saving

TEST_F(NvramTaskRun, DISABLED_HeaderItemIsWrittenOnItsNotice) {
  start();
  s_takeWritten();
  write("SMAC", 0xABCD);
  ASSERT_TRUE(TEST_WaitFor([] { return s_fileWord("nvr_entries.dat", 4 * SLOT_SMAC) == 0xABCDu; }));
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"SMAC"}));
  write("SMAC", 0xABCD);  // no change, no notice
  sync();
  EXPECT_TRUE(s_takeWritten().empty());
}
TEST(NvramTask, HeaderItemIsWrittenOnItsNotice) { s_expectChild("HeaderItemIsWrittenOnItsNotice"); }

TEST_F(NvramTaskRun, DISABLED_BatchSaveWritesChangedSettingsOnly) {
  start();
  save();
  EXPECT_TRUE(s_takeWritten().empty());  // "CCST" cannot be read: nothing is saved
  write("CCST", 3);
  write("S001", 5);
  write("S0AB", 7);
  H_DATABASE_bUpdateValueVoidPointer(FCID("SPTR"), &s_writtenIds, P_NORMAL);
  write("FCTC", 9);  // a live fuel item: no place in the files
  write("FFST", 4);
  save();
  std::vector<std::string> first = s_takeWritten();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"FFST", "S001", "S0AB", "SBAK"}));
  EXPECT_EQ(s_fileWord("nvr_entries.dat", 4), 5u);
  write("S002", 9);
  save();
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"S002"}));  // the unchanged ones are not rewritten
  // The shutdown saves, stops the timer and keeps serving.
  write("S003", 1);
  H_MEMORY_vFree(send<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN));
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"S003"}));
  EXPECT_EQ(T_NVRAM_pSaveTimer(), nullptr);
  write("S004", 1);
  save();
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"S004"}));
}
TEST(NvramTask, BatchSaveWritesChangedSettingsOnly) { s_expectChild("BatchSaveWritesChangedSettingsOnly"); }

TEST_F(NvramTaskRun, DISABLED_PointOfSaleSavesOnlyTheSaveAlwaysIds) {
  start();
  write("CCST", 6);
  write("SNWD", 1);
  write("SLNG", 3);
  save();
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"SLNG"}));
}
TEST(NvramTask, PointOfSaleSavesOnlyTheSaveAlwaysIds) { s_expectChild("PointOfSaleSavesOnlyTheSaveAlwaysIds"); }

TEST_F(NvramTaskRun, DISABLED_BurnInSavesOnlyTheSaveAlwaysIds) {
  const std::vector<std::string> always = {"SCUO", "CREV", "SCFO", "SFVR", "SMDL", "SENB", "SENU", "SEDB", "SEDU",
                                           "SEIB", "SEIU", "SETB", "SLNG", "SIMT", "SCOM", "SCOP", "SNNS", "SFID",
                                           "SFSR", "STMD", "SDBV", "SDEN", "SNNT", "SMAC", "SNMV", "SNNI"};
  start();
  write("CCST", 2);
  for (const std::string& id : always) H_DATABASE_bUpdateValueU32(s_id(id), 1, P_NORMAL);
  for (const char* id : {"S001", "SNWD", "FFST", "SZZZ"}) write(id, 1);
  save();
  std::vector<std::string> written = s_takeWritten();
  std::set<std::string> unique(written.begin(), written.end());
  // "CREV" is a header item: its notice writes it; the others are saved by the batch.
  EXPECT_EQ(unique, std::set<std::string>(always.begin(), always.end()));
}
TEST(NvramTask, BurnInSavesOnlyTheSaveAlwaysIds) { s_expectChild("BurnInSavesOnlyTheSaveAlwaysIds"); }

TEST_F(NvramTaskRun, DISABLED_WriteToNvrAndWriteToHeader) {
  start();
  write("S005", 55);
  s_takeWritten();
  auto* message = static_cast<MSG_NVRAM_WRITE_TO_NVR*>(H_MEMORY_pvMalloc(sizeof(MSG_NVRAM_WRITE_TO_NVR)));
  message->id = FCID("TNVR");
  H_MEMORY_vFree(send(CMD_ID_WRITE_TO_NVR, message));
  EXPECT_TRUE(s_takeWritten().empty());
  message = static_cast<MSG_NVRAM_WRITE_TO_NVR*>(H_MEMORY_pvMalloc(sizeof(MSG_NVRAM_WRITE_TO_NVR)));
  message->id = FCID("S005");
  H_MEMORY_vFree(send(CMD_ID_WRITE_TO_NVR, message));  // at once, without "CCST"
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"S005"}));
  EXPECT_EQ(s_fileWord("nvr_entries.dat", 4 * 5), 55u);

  write("SSTD", 8);  // a header item: already watched, so this change is written by its notice
  sync();
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"SSTD"}));
  auto* header = static_cast<MSG_NVRAM_WRITE_TO_HEADER*>(H_MEMORY_pvMalloc(sizeof(MSG_NVRAM_WRITE_TO_HEADER)));
  header->id = FCID("SSTD");
  H_MEMORY_vFree(send(CMD_ID_WRITE_TO_HEADER, header));
  EXPECT_EQ(s_takeWritten(), (std::vector<std::string>{"SSTD"}));
}
TEST(NvramTask, WriteToNvrAndWriteToHeader) { s_expectChild("WriteToNvrAndWriteToHeader"); }

TEST_F(NvramTaskRun, DISABLED_ResetRestoresTheStoredLanguage) {
  TEST_NvrImage image;
  image.vSet(46656, NVR_VERSION);
  image.vSet(SLOT_SLNG, 3);
  ASSERT_TRUE(TEST_WriteNvrImage(image));
  start();
  EXPECT_EQ(value("SLNG"), 3u);
  write("SLNG", 5);
  H_MEMORY_vFree(send<GENERIC_MESSAGE>(CMD_ID_RESET_POS));
  EXPECT_EQ(value("SLNG"), 3u);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SLNG"), 1, P_SELECTED_GPS_OVERRIDE));  // at priority 2
}
TEST(NvramTask, ResetRestoresTheStoredLanguage) { s_expectChild("ResetRestoresTheStoredLanguage"); }

TEST_F(NvramTaskRun, DISABLED_SonarAndOwnerBlocks) {
  start();
  SONAR_DATA_BLOCK sonar;
  for (U32 i = 0; i < SONAR_DATA_WORDS; i++) sonar.au16Data[i] = static_cast<U16>(i * 3);
  auto* request = static_cast<MSG_WRITE_SONAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_SONAR_DATA)));
  request->pSonarData = &sonar;
  request->bSuccess = FALSE;
  send(CMD_ID_WRITE_SONAR_DATA, request);
  EXPECT_TRUE(request->bSuccess);
  SONAR_DATA_BLOCK back = {};
  request->pSonarData = &back;
  request->bSuccess = FALSE;
  send(CMD_ID_READ_SONAR_DATA, request);
  EXPECT_TRUE(request->bSuccess);
  EXPECT_EQ(memcmp(&back, &sonar, sizeof sonar), 0);
  H_MEMORY_vFree(request);
  EXPECT_EQ(TEST_ReadBoardFile("/usr/tolvin/sonar.dat").size(), 508u);

  PERSONALIZATION_DATA_BLOCK owner = {};
  owner.au16Data[125] = 0x1234;
  auto* personal = static_cast<MSG_WRITE_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_PERSONALIZED)));
  personal->pPersonData = &owner;
  send(CMD_ID_WRITE_PERSONALIZED, personal);
  EXPECT_TRUE(personal->bSuccess);
  PERSONALIZATION_DATA_BLOCK ownerBack = {};
  personal->pPersonData = &ownerBack;
  personal->bSuccess = FALSE;
  send(CMD_ID_READ_PERSONALIZED, personal);
  EXPECT_TRUE(personal->bSuccess);
  EXPECT_EQ(ownerBack.au16Data[125], 0x1234);
  H_MEMORY_vFree(personal);
  TEST_Bytes file = TEST_ReadBoardFile("/usr/tolvin/personal.dat");
  ASSERT_EQ(file.size(), 252u);
  EXPECT_EQ(file[250], 0x34);
  EXPECT_EQ(file[251], 0x12);
}
TEST(NvramTask, SonarAndOwnerBlocks) { s_expectChild("SonarAndOwnerBlocks"); }

// ---- A scratch asked for by another task runs on the NVRAM task and stops saving.

TEST_F(NvramTaskRun, DISABLED_DirectScratchRunsOnTheTaskAndNothingIsSavedAfterIt) {
  start();
  write("CCST", 3);
  write("S001", 5);
  save();
  EXPECT_TRUE(TEST_BoardFileExists("/usr/tolvin/nvr_statbit.dat"));
  EXPECT_FALSE(H_NVRAM_bScratchNVR(1, 2));
  EXPECT_FALSE(T_NVRAM_bSavingStopped());
  EXPECT_TRUE(H_NVRAM_bScratchNVR(H_NVRAM_SCRATCH_CODE1, H_NVRAM_SCRATCH_CODE2));  // from this thread
  EXPECT_TRUE(T_NVRAM_bSavingStopped());
  EXPECT_FALSE(TEST_BoardFileExists("/usr/tolvin/nvr_statbit.dat"));
  EXPECT_FALSE(TEST_BoardFileExists("/usr/tolvin/nvr_entries.dat"));
  s_takeWritten();
  write("S002", 6);
  write("SMAC", 7);  // a header item's notice
  H_MEMORY_vFree(send<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN));
  EXPECT_TRUE(s_takeWritten().empty());
  EXPECT_FALSE(TEST_BoardFileExists("/usr/tolvin/nvr_statbit.dat"));
}
TEST(NvramTask, DirectScratchRunsOnTheTaskAndNothingIsSavedAfterIt) {
  s_expectChild("DirectScratchRunsOnTheTaskAndNothingIsSavedAfterIt", 0,
                {"14 NVRTASK [", "]H_NVRAM_bScratchNVR: erasing the settings files"});
}

TEST_F(NvramTaskRun, DISABLED_ScratchMessageStopsSaving) {
  start();
  write("CCST", 3);
  H_MEMORY_vFree(send<GENERIC_MESSAGE>(CMD_ID_SCRATCH_NVR));
  EXPECT_TRUE(T_NVRAM_bSavingStopped());
  EXPECT_FALSE(TEST_BoardFileExists("/usr/tolvin/nvr_entries.dat"));
  write("S001", 1);
  H_MEMORY_vFree(send<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN));
  EXPECT_FALSE(TEST_BoardFileExists("/usr/tolvin/nvr_entries.dat"));
}
TEST(NvramTask, ScratchMessageStopsSaving) { s_expectChild("ScratchMessageStopsSaving"); }

// ---- Across a restart: saved at priority 2, loaded, and stronger than a later default.

TEST_F(NvramTaskRun, DISABLED_PersistFirstRun) {
  vUseBoard("persist", true);
  start();
  write("CCST", 3);
  write("SPER", 7);
  save();
}
TEST_F(NvramTaskRun, DISABLED_PersistSecondRun) {
  vUseBoard("persist", false);
  start();
  DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  DB_DATA_TYPE v = DB_VALUE_U32(1);
  H_DATABASE_vReadOrSetDefault(FCID("SPER"), &v, P_DEFAULT_SETTING, &attributes);
  EXPECT_EQ(v.u32Val, 7u);
  EXPECT_EQ(value("SPER"), 7u);
}
TEST(NvramTask, SavedSettingWinsOverALaterDefault) {
  s_expectChild("PersistFirstRun");
  s_expectChild("PersistSecondRun");
}

// ---- Fatal starts

TEST_F(NvramTaskRun, DISABLED_RootIsAFile) {
  TEST_RemoveBoardPath("/usr/tolvin");
  ASSERT_TRUE(TEST_WriteBoardFile("/usr/tolvin", {'x'}));
  ASSERT_EQ(L_TASK_Start(TASK_NVRTASK), 0);
  TEST_WaitFor([] { return false; }, 5000);
}
TEST(NvramTask, RootIsAFile) { s_expectChild("RootIsAFile", 10, {"error: NVR Hardware Failure in "}); }

TEST_F(NvramTaskRun, DISABLED_StatusHeldByAnother) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("CNVR"), TRUE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(L_TASK_Start(TASK_NVRTASK), 0);
  TEST_WaitFor([] { return false; }, 5000);
}
TEST(NvramTask, StatusHeldByAnother) {
  s_expectChild("StatusHeldByAnother", 10, {"error: Somebody else registered the NVR status in "});
}

TEST_F(NvramTaskRun, DISABLED_MailboxItemHeldByAnother) {
  H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(L_TASK_Start(TASK_NVRTASK), 0);
  TEST_WaitFor([] { return false; }, 5000);
}
TEST(NvramTask, MailboxItemHeldByAnother) {
  s_expectChild("MailboxItemHeldByAnother", 10, {"error: Somebody else registered the NVR Task Maibox in "});
}

TEST(NvramTask, HeaderIndexes) {
  EXPECT_EQ(T_NVRAM_u32FetchItemNumber(FCID("NVER")), 0u);
  EXPECT_EQ(T_NVRAM_u32FetchItemNumber(FCID("SMDL")), 3u);
  EXPECT_EQ(T_NVRAM_u32FetchItemNumber(FCID("SMAC")), 13u);
  EXPECT_EQ(T_NVRAM_u32FetchItemNumber(FCID("S001")), 0xFFFFFFFFu);
  EXPECT_EQ(T_NVRAM_u32FetchItemNumber(NVR_HEADER_END), 0xFFFFFFFFu);
}

// ---- The unit's program on a board folder of its own.

std::string s_binary(void) {
  const char* bin = getenv("TOLVIN_BIN");
  return bin != nullptr ? bin : "build/tolvin";
}

// Runs the unit and ends it (SIGTERM) once every task has started and filesReady holds for the
// board folder: what the test reads is then on the card, however slowly the unit started.
ChildResult s_runUnit(const std::string& board, const std::function<bool(void)>& filesReady) {
  return TEST_RunProgramUntil(
      {s_binary()}, {"TOLVIN_BOARD=" + board},
      [&filesReady](const std::string& out) {
        return out.find(" BRASKNETWORKTASK ") != std::string::npos && filesReady();
      },
      SIGTERM);
}

// The bytes of one of the settings files of a board folder.
std::string s_settingsFile(const std::string& board, const char* name) {
  std::ifstream in(board + "/usr/tolvin/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "NVER" (slot 46,656) from the NVRAM task's start; then the start-up task has the nine header
// items of a fresh unit written: "SEDB" 18,623, "SEDU" 18,642, "SEIB" 18,803, "SEIU" 18,822,
// "SENB" 18,983, "SENU" 19,002, "SETB" 19,199, "SMDL" 29,001 and "CREV" 46,657 (byte slot / 8,
// bit slot % 8); and the Ethernet task seeds "SMAC" 28,884 at its start.
const std::map<size_t, U8> s_freshStatbits = {{2327, 0x80}, {2330, 0x04}, {2350, 0x08}, {2352, 0x40}, {2372, 0x80},
                                              {2375, 0x04}, {2399, 0x80}, {3610, 0x10}, {3625, 0x02}, {5832, 0x03}};

// The status bits file holds every bit of a fresh unit's header items and "SMAC".
bool s_bFreshStatbitsWritten(const std::string& board) {
  const std::string bytes = s_settingsFile(board, "nvr_statbit.dat");
  if (bytes.size() != 5836u) return false;
  for (const auto& [at, bits] : s_freshStatbits) {
    if ((static_cast<U8>(bytes[at]) & bits) != bits) return false;
  }
  return true;
}

TEST(NvramStart, FreshBoard) {
  std::string board = s_boardBase() + "/unit-fresh";
  std::filesystem::remove_all(board);
  // Ended once every task has started and the header items are in the settings file.
  ChildResult r = s_runUnit(board, [&board] { return s_bFreshStatbitsWritten(board); });
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n *\d+\.\d{3} +\d+\.\d{3} 72 MAINTHREAD pthread_create \(sync\): \d+\r)")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n *\d+\.\d{3} +\d+\.\d{3} 14 NVRTASK \[\d+\]T_NVRAM_vMain: LWP ID \d+\r)")))
      << r.out;
  EXPECT_EQ(r.out.find("NO FREE BLOCK"), std::string::npos);  // nothing waited for a block under the store lock
  EXPECT_TRUE(std::filesystem::is_directory(board + "/tmp/tolvin"));
  FILE* statbit = fopen((board + "/usr/tolvin/nvr_statbit.dat").c_str(), "rb");
  ASSERT_NE(statbit, nullptr);
  TEST_Bytes bits(6000);
  bits.resize(fread(bits.data(), 1, bits.size(), statbit));
  fclose(statbit);
  ASSERT_EQ(bits.size(), 5836u);
  // Beside the header items, only the settings the start itself writes may be there: the unit
  // is stopped from outside, and a slow machine lets it write "S2SG" and "SDBV" (the menu keys'
  // start) before it ends.
  const std::map<size_t, U8> startWrites = {{452, 0x01}, {2159, 0x08}};
  for (size_t i = 0; i < bits.size(); i++) {
    const U8 mayAlso = startWrites.count(i) != 0 ? startWrites.at(i) : 0;
    ASSERT_EQ(bits[i] & ~mayAlso, s_freshStatbits.count(i) != 0 ? s_freshStatbits.at(i) : 0) << i;
  }
  EXPECT_EQ(std::filesystem::file_size(board + "/usr/tolvin/nvr_entries.dat"), 186632u);
  FILE* entries = fopen((board + "/usr/tolvin/nvr_entries.dat").c_str(), "rb");
  ASSERT_NE(entries, nullptr);
  U8 tail[4] = {};
  fseek(entries, 186624, SEEK_SET);
  EXPECT_EQ(fread(tail, 1, 4, entries), 4u);
  fclose(entries);
  EXPECT_EQ((TEST_Bytes{tail[0], tail[1], tail[2], tail[3]}), (TEST_Bytes{0xF8, 0xFF, 0xFF, 0xFF}));
}

TEST(NvramStart, RootIsAFileEndsWithStatusTen) {
  std::string board = s_boardBase() + "/unit-rootfile";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board + "/usr");
  FILE* file = fopen((board + "/usr/tolvin").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  ChildResult r = TEST_RunProgram({s_binary()}, {"TOLVIN_BOARD=" + board}, 60000);
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find(" 14 NVRTASK error: NVR Hardware Failure in "), std::string::npos) << r.out;
}

TEST(NvramStart, HandWrittenFilesOfAnotherVersion) {
  std::string board = s_boardBase() + "/unit-version";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board + "/usr/tolvin");
  TEST_NvrImage image;
  image.vSet(46656, 0xFFFFFFF7);
  image.vSet(1, 5);
  image.vSet(SLOT_SMDL, 493);
  for (auto [name, bytes] : {std::pair<const char*, const TEST_Bytes*>{"nvr_statbit.dat", &image.statbit},
                             {"nvr_entries.dat", &image.entries}}) {
    FILE* file = fopen((board + "/usr/tolvin/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes->data(), 1, bytes->size(), file);
    fclose(file);
  }
  // Ended once the version word of this program is in the entries file.
  ChildResult r = s_runUnit(board, [&board] {
    const std::string entries = s_settingsFile(board, "nvr_entries.dat");
    return entries.size() >= 186628u && entries.compare(186624, 4, std::string("\xF8\xFF\xFF\xFF", 4)) == 0;
  });
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  auto read = [&](const char* name) {
    FILE* file = fopen((board + "/usr/tolvin/" + name).c_str(), "rb");
    TEST_Bytes bytes(200000);
    bytes.resize(file != nullptr ? fread(bytes.data(), 1, bytes.size(), file) : 0);
    if (file != nullptr) fclose(file);
    return bytes;
  };
  TEST_Bytes entries = read("nvr_entries.dat");
  TEST_Bytes bits = read("nvr_statbit.dat");
  EXPECT_EQ(TEST_u32LE(entries, 116004), 493u);
  EXPECT_EQ(TEST_u32LE(entries, 186624), 0xFFFFFFF8u);
  EXPECT_EQ(TEST_u32LE(bits, 0), 0u);
}

}  // namespace
