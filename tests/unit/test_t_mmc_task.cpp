// The SD card task's own loop: T_MMC_vMain on its task thread, cards in the host's slots, the
// NVRAM double, and the software update's neighbours recorded. The task never ends, so each
// scenario runs in a fresh process (a DISABLED_ test started by the table test at the end).
// Ordering: mail is handled in the order its semaphore fired, so a barrier message sent after
// signalling SEMA_TIMER_MMC is handled after that poll; a barrier that never completes means
// the task is stuck in a question, where other mail is dropped.
#include "unit/cards/t_mmc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/devices/dd_sd.h"
#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc_update.h"
#include "unit/unit_seams.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data.h"
#include "support/card_doubles.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "ui/keys/u_keyboard.h"

namespace fs = std::filesystem;

namespace {

// What the update did with its neighbours.
struct Record {
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::string> notes;
  void Add(std::vector<std::string>& list, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    list.push_back(text);
  }
  size_t Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (const std::string& e : events) n += e == text ? 1 : 0;
    return n;
  }
};
Record s_record;

BOOLEAN s_regKeys(MBOX owner, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  s_record.Add(s_record.events, "keys " + std::to_string(owner) + " " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_unregKeys(MBOX owner, U32 keys) {
  s_record.Add(s_record.events, "release " + std::to_string(owner) + " " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_regLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                   DB_TEXT_TABLE) {
  s_record.Add(s_record.events, "layer " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_unregLayer(LAYER_ID layer) {
  s_record.Add(s_record.events, "remove " + std::to_string(layer));
  return TRUE;
}
void s_note(char* text) { s_record.Add(s_record.notes, text); }
void s_factory(void) { s_record.Add(s_record.events, "factory"); }
ERC s_shutdown(const FOURCHARID*) {
  s_record.Add(s_record.events, "shutdown");
  return 0;
}
void s_noSleep(U32) {}
void s_exit(const char*, int, int status) { s_record.Add(s_record.events, "exit " + std::to_string(status)); }
const UNIT_SEAMS s_seams = [] {
  UNIT_SEAMS s{};
  s.U_KEYBOARD_bRegisterKeys = s_regKeys;
  s.U_KEYBOARD_bUnregisterKeys = s_unregKeys;
  s.U_VIEW_bRegisterLayer = s_regLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregLayer;
  s.T_NAV_ALARM_vSetNavUIRawNote = s_note;
  s.T_KEYBOARD_vRestoreFactoryDefaults = s_factory;
  s.U_SHUTDOWN_vShutdown = s_shutdown;
  s.L_CLOCK_Sleep = s_noSleep;
  s.lm_exit = s_exit;
  return s;
}();

NvramDouble s_nvram;

fs::path s_board(void) { return fs::path(getenv("TOLVIN_BOARD")); }

// A software image whose trailer names every model and the given version.
void s_vImage(const fs::path& folder, const std::string& version) {
  std::string trailer = std::string("model=all") + '\0' + "version=" + version + '\0';
  trailer.resize(512, '\0');
  fs::create_directories(folder);
  std::ofstream(folder / "TEST.BIN", std::ios::binary) << std::string(2000, 'I') + trailer;
}

// A card in a slot; its host folder.
std::string s_card(U32 slot, const std::string& name) {
  std::string folder = TEST_CardFolder(name);
  EXPECT_TRUE(SD_SLOTS_bInsert(slot, folder.c_str(), nullptr));
  return folder;
}

void s_vSend(void* message, CMD_ID cmd) {
  static_cast<GENERIC_MESSAGE*>(message)->Cmd = cmd;
  L_MBOX_Send(M_MMC, message, NORMAL_PRIORITY, 0);
}
void s_vCommand(CMD_ID cmd) { s_vSend(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)), cmd); }
// The notice the data store sends for "DLUA" (the task does not look at its value).
void s_vDownloadNotice(void) {
  auto* notice = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  notice->FourCharId = FCID("DLUA");
  notice->dbValue.u32Val = TRUE;
  notice->bValid = TRUE;
  s_vSend(notice, CMD_ID_NEW_DATA);
}
void s_vKey(U32 key, CURSOR_POSITION cursor) {
  auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  message->key = key;
  message->state = KEY_DOWN;
  message->cursor = cursor;
  s_vSend(message, CMD_ID_KEY_CHANGE);
}

BOOLEAN s_bItem(const char (&id)[5]) {
  BOOLEAN value = FALSE;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &value, &valid, nullptr)) return FALSE;
  return value;
}

// The navigation export of the barrier below finds no card folder (it counts its calls and
// writes nothing); the import offer is recorded instead of asked.
std::atomic<int> s_exports{0};
std::atomic<int> s_importOffers{0};
void s_vNavDoubles(void) {
  static NAV_SEAMS seams;
  if (NAV_pSeams() != &seams) seams = NAV_pSeams() != nullptr ? *NAV_pSeams() : NAV_SEAMS{};
  seams.T_MMC_pcDeviceMakeDirectory = [](char**, U32*) -> char* {
    s_exports++;
    return nullptr;
  };
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = [](const char*, void (*)(void), void (*)(void), BOOLEAN, U32) {
    s_importOffers++;
  };
  NAV_vSetSeams(&seams);
}

// TRUE once the task's main loop has handled all mail sent before: the export command, which
// only the main loop serves, has reached the navigation export.
bool s_bBarrier(void) {
  const int before = s_exports.load();
  s_vCommand(CMD_ID_EXPORT_NAV_DATA);
  return TEST_WaitFor([before] { return s_exports.load() > before; });
}
// One watcher wake-up, handled completely.
bool s_bPoll(void) {
  L_SEMA_Signal(SEMA_TIMER_MMC);
  return s_bBarrier();
}

bool s_bQuestionOpen(void) {
  return TEST_WaitFor([] { return T_MMC_eReflashState() == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE; });
}
// The question has ended and its keys are released: mail sent from now on reaches the main
// loop (while the question is open, its turn drops every other message).
bool s_bQuestionClosed(size_t questions) {
  return TEST_WaitFor([questions] { return s_record.Count("release 29 64510") == questions; });
}

// The card task as at power-on, with no card in either slot; "CBMI" as given.
void s_vStartTask(U32 cbmi) {
  TEST_vServiceInit();
  HOSTFS_vInit();
  SD_SLOTS_vStart();
  HOSTFS_vResetMounts();
  DD_SD_vSetSleep(s_noSleep);
  T_MMC_vSetSleep(s_noSleep);
  T_MMC_vResetState();
  T_MMC_UPDATE_vReset();
  UNIT_vSetSeams(&s_seams);
  L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
  for (const char* folder : {"usr/tolvin/download", "tmp"}) {
    fs::remove_all(s_board() / folder);
    fs::create_directories(s_board() / folder);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 494, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CBMI"), cbmi, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // FALSE already: the task's own write-back brings no further notice.
  H_DATABASE_bUpdateEverythingBoolean(FCID("DLUA"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_nvram.block = "Owner";
  TEST_StartNvramDouble(&s_nvram);
  s_vNavDoubles();
  ASSERT_EQ(TEST_StartTask(TASK_MMCTASK, [] { T_MMC_vMain(); }), 0);
  ASSERT_TRUE(TEST_WaitFor([] {
    U32 mailbox = 0;
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(FCID("TMMC"), &mailbox, &valid, nullptr) && mailbox == M_MMC;
  }));
  ASSERT_TRUE(s_bBarrier());
}

// Ends the scenario's process (the task thread is still waiting), with a mark the table test
// looks for: a filter that matched nothing would also end with status 0.
constexpr const char* kEndMark = "card task scenario ended";
[[noreturn]] void s_vEnd(void) {
  printf("%s\n", kEndMark);
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

constexpr const char* kCalling = "Calling T_MMC_vUpdateFlash(10)";
const char* const kNoUpdate = "Current software version 1.900, MMC/SD card version 1.900. No update required.";

// A card examined while being set up ("CBMI" 1) counts as examined: a later "DLUA" is ignored.
TEST(CardTask, DISABLED_CardExaminedWhileSetUpMakesDownloadNoticesIgnored) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(1));
  s_vImage(s_board() / "usr/tolvin/download", "1800");
  s_vImage(s_card(0, "update"), "1800");
  ASSERT_TRUE(s_bPoll());
  EXPECT_TRUE(s_bItem("CSD0"));
  EXPECT_TRUE(T_MMC_bUpdateQueried());
  // The poll wrote "CBMI" 0, so an examination now would ask (and drop the barrier).
  s_vDownloadNotice();
  EXPECT_TRUE(s_bBarrier()) << "the download folder was examined";
  EXPECT_EQ(log.count(kCalling), 0u);
  EXPECT_EQ(s_record.Count("keys 29 64510"), 0u);
  s_vEnd();
}

// An image of the running version is no examined update: each notice examines the folder
// again, until an image with another version has been offered and declined.
TEST(CardTask, DISABLED_DownloadNoticesExamineUntilAnImageWasOffered) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(0));
  s_vImage(s_board() / "usr/tolvin/download", "1900");
  for (size_t notice = 1; notice <= 2; notice++) {
    s_vDownloadNotice();
    ASSERT_TRUE(s_bBarrier());
    EXPECT_EQ(log.count(kCalling), notice);
    EXPECT_EQ(s_record.notes, std::vector<std::string>(notice, kNoUpdate));
  }
  EXPECT_FALSE(T_MMC_bUpdateQueried());
  s_vImage(s_board() / "usr/tolvin/download", "1800");
  s_vDownloadNotice();
  ASSERT_TRUE(s_bQuestionOpen());
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);  // left at the first question declines
  ASSERT_TRUE(s_bQuestionClosed(1));
  ASSERT_TRUE(s_bBarrier());
  EXPECT_EQ(T_MMC_eReflashState(), REFLASH_ABORT);
  EXPECT_EQ(log.count(kCalling), 3u);
  EXPECT_EQ(s_record.Count("keys 29 64510"), 1u);
  s_vDownloadNotice();
  ASSERT_TRUE(s_bBarrier());
  EXPECT_EQ(log.count(kCalling), 3u);
  EXPECT_EQ(s_record.Count("keys 29 64510"), 1u);
  EXPECT_EQ(s_record.notes.size(), 2u);
  s_vEnd();
}

// The card task's own write-back of "DLUA" brings it no notice: an image of the running version,
// downloaded or on a card, gives "No update required" once per announcement or insertion, and a
// newer image is still offered once. Notices come from real writes through the data store.
TEST(CardTask, DISABLED_OneAnswerPerAnnouncementAndPerInsertion) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(0));
  auto notes = [] {
    std::lock_guard<std::mutex> lock(s_record.mutex);
    return s_record.notes.size();
  };
  // Two barriers: a notice the task posted to itself while handling mail is handled before the
  // second one completes, whatever its place in the mailbox.
  auto settled = [] { return s_bBarrier() && s_bBarrier(); };

  s_vImage(s_board() / "usr/tolvin/download", "1900");
  ASSERT_TRUE(H_DATABASE_bUpdateValueBoolean(FCID("DLUA"), TRUE, P_NORMAL) == FALSE);
  ASSERT_TRUE(settled());
  EXPECT_EQ(log.count(kCalling), 1u);
  EXPECT_EQ(notes(), 1u);
  EXPECT_FALSE(s_bItem("DLUA")) << "the task writes the announcement back";
  // A second download announces itself again and is answered again, once.
  ASSERT_TRUE(H_DATABASE_bUpdateValueBoolean(FCID("DLUA"), TRUE, P_NORMAL) == FALSE);
  ASSERT_TRUE(settled());
  EXPECT_EQ(log.count(kCalling), 2u);
  EXPECT_EQ(notes(), 2u);
  fs::remove_all(s_board() / "usr/tolvin/download");

  // The same version on a card: one answer per insertion.
  const std::string folder = s_card(0, "same");
  s_vImage(folder, "1900");
  for (size_t insertion = 1; insertion <= 2; insertion++) {
    ASSERT_TRUE(s_bPoll());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(s_bItem("CSD0")) << insertion;
    EXPECT_EQ(notes(), 2u + insertion) << insertion;
    ASSERT_TRUE(SD_SLOTS_bRemove(0));
    ASSERT_TRUE(s_bPoll());
    ASSERT_FALSE(s_bItem("CSD0"));
    ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), nullptr));
  }
  {
    std::lock_guard<std::mutex> lock(s_record.mutex);
    EXPECT_EQ(s_record.notes, std::vector<std::string>(4, kNoUpdate));
  }
  EXPECT_EQ(log.count(kCalling), 2u);
  EXPECT_EQ(s_record.Count("keys 29 64510"), 0u);
  ASSERT_TRUE(SD_SLOTS_bRemove(0));
  ASSERT_TRUE(s_bPoll());

  // A newer image is offered once.
  s_vImage(s_card(1, "newer"), "1950");
  L_SEMA_Signal(SEMA_TIMER_MMC);
  ASSERT_TRUE(s_bQuestionOpen());
  s_vKey(KEY_BIT_EXIT, CURSOR_ILLEGAL);
  ASSERT_TRUE(s_bQuestionClosed(1));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(s_bItem("CSD1"));
  EXPECT_EQ(s_record.Count("keys 29 64510"), 1u);
  EXPECT_EQ(notes(), 4u);
  s_vEnd();
}

// A shutdown in the main loop: both slots unmounted, no more polls, mail still served.
TEST(CardTask, DISABLED_ShutdownStopsPollingAndUnmounts) {
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(0));
  s_card(0, "first");
  ASSERT_TRUE(s_bPoll());
  ASSERT_TRUE(s_bItem("CSD0"));
  ASSERT_TRUE(HOSTFS_bIsMounted("/mnt/mmc0"));
  s_vCommand(CMD_ID_SHUTDOWN);
  ASSERT_TRUE(s_bBarrier());
  EXPECT_FALSE(HOSTFS_bIsMounted("/mnt/mmc0"));
  s_card(1, "later");
  ASSERT_TRUE(s_bPoll());
  EXPECT_FALSE(HOSTFS_bIsMounted("/mnt/mmc1"));
  EXPECT_FALSE(s_bItem("CSD1"));
  EXPECT_EQ(T_MMC_u8CardFlags(1) & CARD_FLAG_CARD_PRESENT, 0);
  s_vEnd();
}

// A shutdown while the update question is open declines it and shuts the task down as well:
// the card being set up is not published, slot 1 is not mounted, and later polls do nothing.
TEST(CardTask, DISABLED_ShutdownDuringTheQuestionStopsPolling) {
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(0));
  s_vImage(s_card(0, "update"), "1800");
  s_card(1, "plain");
  L_SEMA_Signal(SEMA_TIMER_MMC);
  ASSERT_TRUE(s_bQuestionOpen());
  ASSERT_TRUE(HOSTFS_bIsMounted("/mnt/mmc0"));
  s_vCommand(CMD_ID_SHUTDOWN);
  ASSERT_TRUE(s_bQuestionClosed(1));
  ASSERT_TRUE(s_bBarrier());
  EXPECT_EQ(T_MMC_eReflashState(), REFLASH_ABORT);
  EXPECT_EQ(s_record.Count("remove 332"), 1u);
  EXPECT_EQ(s_record.Count("factory"), 0u);
  for (const char* mountPoint : {"/mnt/mmc0", "/mnt/mmc1"}) EXPECT_FALSE(HOSTFS_bIsMounted(mountPoint)) << mountPoint;
  EXPECT_FALSE(s_bItem("CSD0"));
  EXPECT_FALSE(s_bItem("CSD1"));
  for (S32 slot : {0, 1}) EXPECT_EQ(T_MMC_u8CardFlags(slot) & CARD_FLAG_CARD_PRESENT, 0) << slot;
  ASSERT_TRUE(s_bPoll());
  EXPECT_FALSE(HOSTFS_bIsMounted("/mnt/mmc1"));
  EXPECT_FALSE(s_bItem("CSD1"));
  s_vEnd();
}

// A shutdown during the question about one downloaded image ends the examination: the other
// image of the folder is not offered.
TEST(CardTask, DISABLED_ShutdownDuringADownloadQuestionOffersNoFurtherImage) {
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(0));
  s_vImage(s_board() / "usr/tolvin/download", "1800");
  std::ofstream(s_board() / "usr/tolvin/download/OTHER.BIN", std::ios::binary)
      << std::ifstream(s_board() / "usr/tolvin/download/TEST.BIN", std::ios::binary).rdbuf();
  s_vDownloadNotice();
  ASSERT_TRUE(s_bQuestionOpen());
  s_vCommand(CMD_ID_SHUTDOWN);
  ASSERT_TRUE(s_bQuestionClosed(1));
  EXPECT_TRUE(s_bBarrier()) << "a second question was opened";
  EXPECT_EQ(s_record.Count("keys 29 64510"), 1u);
  EXPECT_EQ(s_record.Count("factory"), 0u);
  s_vEnd();
}

// A card with navigation exchange files inserted on a unit that has never navigated ("INIP"
// absent) is offered for import; while a navigation runs it is not.
TEST(CardTask, DISABLED_ExchangeFilesAreOfferedWhenNoNavigationRuns) {
  ASSERT_NO_FATAL_FAILURE(s_vStartTask(0));
  H_DATABASE_vDeleteEntry(FCID("INIP"));
  // The first poll is the start-up check, whose cards are not offered: it ends before the card
  // comes, so the card is one inserted while the unit runs.
  ASSERT_TRUE(s_bPoll());
  const std::string folder = s_card(0, "navdata");
  fs::create_directories(folder + "/TOLVIN");
  std::ofstream(folder + "/TOLVIN/DATA.YWR", std::ios::binary) << std::string(36, '\0');
  ASSERT_TRUE(s_bPoll());
  ASSERT_TRUE(s_bItem("CSD0"));
  // The offer follows the card's notice; a loaded machine may show the item first.
  EXPECT_TRUE(TEST_WaitFor([] { return s_importOffers.load() == 1; }));
  ASSERT_TRUE(SD_SLOTS_bRemove(0));
  ASSERT_TRUE(s_bPoll());
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), nullptr));
  ASSERT_TRUE(s_bPoll());
  ASSERT_TRUE(s_bItem("CSD0"));
  EXPECT_TRUE(s_bBarrier());
  EXPECT_EQ(s_importOffers.load(), 1);
  s_vEnd();
}

TEST(CardTask, Scenarios) {
  for (const char* scenario : {"CardTask.DISABLED_CardExaminedWhileSetUpMakesDownloadNoticesIgnored",
                               "CardTask.DISABLED_DownloadNoticesExamineUntilAnImageWasOffered",
                               "CardTask.DISABLED_OneAnswerPerAnnouncementAndPerInsertion",
                               "CardTask.DISABLED_ShutdownStopsPollingAndUnmounts",
                               "CardTask.DISABLED_ShutdownDuringTheQuestionStopsPolling",
                               "CardTask.DISABLED_ShutdownDuringADownloadQuestionOffersNoFurtherImage",
                               "CardTask.DISABLED_ExchangeFilesAreOfferedWhenNoNavigationRuns"}) {
    ChildResult r = TEST_RunSelfTest(scenario, 30000);
    EXPECT_EQ(r.status, 0) << scenario << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(kEndMark), std::string::npos) << scenario << "\n" << r.out;
  }
}

}  // namespace
