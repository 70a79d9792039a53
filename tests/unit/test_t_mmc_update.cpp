// Software update from a card: trailers written byte by byte, and whole examinations of a card
// folder on the card task's thread with the keys sent as the keyboard task sends them and the
// neighbours recorded; the exits in child processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "unit/cards/t_mmc.h"
#include "unit/cards/t_mmc_update.h"
#include "unit/unit_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "base/layer_id.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/ui_canvas.h"
#include "support/wide_text.h"
#include "ui/keys/u_keyboard.h"

namespace fs = std::filesystem;

namespace {

// A trailer: the lines, each with its NUL, then NULs to 512 bytes.
std::string s_trailer(const std::vector<std::string>& lines) {
  // The lines model=all and version=1800 take 10 and 13 bytes with their NULs, and 489 more NULs
  // follow. An empty line adds a single NUL, which puts two in a row.
  std::string bytes;
  for (const std::string& line : lines) bytes += line + std::string(1, '\0');
  // resize also cuts: lines that add up to more than 512 bytes lose their end.
  bytes.resize(512, '\0');
  return bytes;
}

class TrailerTest : public ::testing::Test {
 protected:
  // The services are started once for the suite; the model check reads its model number from the
  // database.
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

TEST_F(TrailerTest, ValuesComeFromTheFirstCompleteLineWithTheirKey) {
  struct Case {
    const char* name;
    std::string trailer;
    const char* key;
    bool bFound;
    std::string value;
  };
  // Holds no NUL within its 512 bytes. std::string keeps one right behind them, so a search that
  // ran one byte too far would take this for a complete line and find a version.
  std::string unterminated(512, 'x');
  unterminated.replace(0, 13, "version=1800x");
  // 500 letters, a NUL and the 12 characters of the version line make 513 bytes; the cut drops the
  // last 0. A reader that accepted the unfinished line would report 180.
  std::string lastLineCut = std::string(500, 'a') + std::string(1, '\0') + "version=1800";  // 513 bytes
  lastLineCut.resize(512);
  // Only lines closed by a NUL inside the 512 bytes count, and the first line with the key and a
  // value wins. Blanks after the = are skipped, an empty value passes the search on to the next
  // line with the key, and an empty line ends it.
  const Case cases[] = {
      {"plain", s_trailer({"model=all", "version=1800"}), "version", true, "1800"},
      {"first of two", s_trailer({"model=tlv494", "model=all"}), "model", true, "tlv494"},
      {"blank after =", s_trailer({"version=  1900"}), "version", true, "1900"},
      {"63 characters at most", s_trailer({"model=" + std::string(70, 'm')}), "model", true, std::string(63, 'm')},
      {"empty line ends the list", s_trailer({"model=all", "", "version=1800"}), "version", false, ""},
      {"without =", s_trailer({"version 1800"}), "version", false, ""},
      {"key must start the line", s_trailer({" version=1800", "xversion=1"}), "version", false, ""},
      {"no NUL in 512 bytes", unterminated, "version", false, ""},
      {"last line cut by the end", lastLineCut, "version", false, ""},
      {"empty value", s_trailer({"version=", "version=7"}), "version", true, "7"},
  };
  for (const Case& c : cases) {
    // Guards the cases themselves: the parser gets only a pointer, so a shorter buffer would let
    // it read past the end.
    ASSERT_EQ(c.trailer.size(), 512u) << c.name;
    // 64 bytes hold the longest value, 63 characters and the NUL, which is where the case with 70
    // letters is cut.
    char value[64] = "untouched";
    EXPECT_EQ(T_MMC_bTrailerValue(c.trailer.data(), c.key, value) != FALSE, c.bFound) << c.name;
    // When the key is not found, only the return value is checked; what the buffer then holds is
    // left open.
    if (c.bFound) {
      EXPECT_EQ(std::string(value), c.value) << c.name;
    }
  }
}

TEST_F(TrailerTest, VersionAndModel) {
  EXPECT_EQ(T_MMC_u32FetchNewCodeVersion(s_trailer({"model=all", "version=1800"}).data()), 1800u);
  // 0 stands for no usable version: the line is missing or, as in the next check, the number does
  // not fit in 32 bits. Text after the digits is ignored, so 2000abc counts as 2000.
  EXPECT_EQ(T_MMC_u32FetchNewCodeVersion(s_trailer({"model=all"}).data()), 0u);
  EXPECT_EQ(T_MMC_u32FetchNewCodeVersion(s_trailer({"version=99999999999"}).data()), 0u);
  EXPECT_EQ(T_MMC_u32FetchNewCodeVersion(s_trailer({"version=2000abc"}).data()), 2000u);
  // The update tests further down build on this number: 1800 is a downgrade, 1900 the same version
  // and 2000 an update.
  EXPECT_EQ(T_MMC_u32RunningVersion(), 1900u);

  // The unit's model has to be in the database before the first check, as the trailer's model is
  // compared with it.
  H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 494, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  struct Case {
    std::vector<std::string> lines;
    bool bOurs;
  };
  // Only the first model line decides: tlv493 followed by tlv494 is refused on a 494, and the
  // reverse order is accepted. The comparison heeds case, and a trailer without a model line
  // matches no unit.
  const Case cases[] = {
      {{"model=all"}, true},     {{"model=tlv494"}, true},  {{"model=tlv493"}, false},
      {{"model=ALL"}, false},    {{"model=tlv493", "model=tlv494"}, false}, {{"version=1800"}, false},
      {{"model=tlv494", "model=tlv493"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_MMC_bVerifyNewCodeModel(s_trailer(c.lines).data()) != FALSE, c.bOurs) << c.lines[0];
  }
  // A model number the table does not have matches only "all".
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 9999, P_NORMAL);
  EXPECT_FALSE(T_MMC_bVerifyNewCodeModel(s_trailer({"model=tlv494"}).data()));
  EXPECT_TRUE(T_MMC_bVerifyNewCodeModel(s_trailer({"model=all"}).data()));
  // Puts the model back, as the database outlives this test.
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  // Every row of the table has a key of its own.
  for (U32 i = 0; i < u32LinuxModelNamesCount; i++) {
    // The key is the text tlv and the model number, so 494 must have tlv494. A row with a mistyped
    // name would make its units refuse their own images.
    EXPECT_EQ(std::string(sLinuxModelNames[i].pName), "tlv" + std::to_string(sLinuxModelNames[i].u32ModelNumber));
  }
  // A row added to or taken from the table needs this number changed with it.
  EXPECT_EQ(u32LinuxModelNamesCount, 126u);
}

// What the update did with its neighbours.
struct Record {
  // Guards the two lists, which the card task's thread fills. The two numbers below have no lock;
  // the tests read them after Examine has seen the examination end.
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::string> notes;
  // -1 means that lm_exit was not called.
  int exitStatus = -1;
  int factoryResets = 0;
  // Takes the lock itself, and std::mutex is not recursive: a caller that already holds it must
  // not call Add.
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(e);
  }
};
// The seams are plain functions with no argument for a context, so they reach the current case's
// record through this pointer. It must be set before any of them can run.
Record* s_record = nullptr;

// Writes owner, key mask and usage as numbers, as in "keys 29 64510 14"; the tests compare the
// whole text. The arguments without a name are not recorded.
BOOLEAN s_regKeys(MBOX owner, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE usage) {
  s_record->Add("keys " + std::to_string(owner) + " " + std::to_string(keys) + " " + std::to_string(usage));
  return TRUE;
}
BOOLEAN s_unregKeys(MBOX owner, U32 keys) {
  s_record->Add("release " + std::to_string(owner) + " " + std::to_string(keys));
  return TRUE;
}
// Keeps the layer and its place, as in "layer 332 -1"; the matching removal appears as "remove
// 332".
BOOLEAN s_regLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                   DB_TEXT_TABLE, DB_TEXT_TABLE) {
  s_record->Add("layer " + std::to_string(layer) + " " + std::to_string(where));
  return TRUE;
}
BOOLEAN s_unregLayer(LAYER_ID layer) {
  s_record->Add("remove " + std::to_string(layer));
  return TRUE;
}
// Locks by hand because it fills notes and not events. The text is copied, so the caller may reuse
// its buffer.
void s_note(char* text) {
  std::lock_guard<std::mutex> lock(s_record->mutex);
  s_record->notes.push_back(text);
}
void s_factory(void) {
  s_record->factoryResets++;
  // The hand-over must be in place before the settings are given up.
  bool bHandover = fs::exists(fs::path(getenv("TOLVIN_BOARD")) / "tmp/up_fname.txt");
  s_record->Add(bHandover ? "factory after the hand-over" : "factory");
}
// The list of items to keep ends with a 0. Each id is read as its four bytes in memory and
// followed by a blank, so the recorded text ends in a blank too.
ERC s_shutdown(const FOURCHARID* keep) {
  std::string list;
  for (; *keep != 0; keep++) list += std::string(reinterpret_cast<const char*>(keep), 4) + " ";
  s_record->Add("shutdown " + list);
  return 0;
}
// Returns at once, so the pauses of the update cost the tests no time.
void s_sleep(U32) {}
// Returns to its caller, unlike a real exit: the update runs on after it, and the test can look at
// the state it leaves.
void s_exit(const char*, int, int status) {
  s_record->exitStatus = status;
  s_record->Add("exit " + std::to_string(status));
}
// Entries not named here stay null. The table has static lifetime, as UNIT_vSetSeams is given its
// address.
const UNIT_SEAMS s_seams = [] {
  UNIT_SEAMS s{};
  s.U_KEYBOARD_bRegisterKeys = s_regKeys;
  s.U_KEYBOARD_bUnregisterKeys = s_unregKeys;
  s.U_VIEW_bRegisterLayer = s_regLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregLayer;
  s.T_NAV_ALARM_vSetNavUIRawNote = s_note;
  s.T_KEYBOARD_vRestoreFactoryDefaults = s_factory;
  s.U_SHUTDOWN_vShutdown = s_shutdown;
  s.L_CLOCK_Sleep = s_sleep;
  s.lm_exit = s_exit;
  return s;
}();

class UpdateTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    // Keys and commands reach the card task through this mailbox, so its semaphore is defined
    // before the first test sends anything.
    L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
  }
  // Besides the call before each test, tests with several cases call this themselves to start each
  // one afresh. Whatever a case can leave behind must therefore be undone here and not only in
  // TearDown.
  void SetUp() override {
    board_ = getenv("TOLVIN_BOARD");
    for (const char* folder : {"mnt/mmc0", "mnt/mmc1", "usr/tolvin/download", "tmp"}) {
      fs::remove_all(board_ / folder);
      fs::create_directories(board_ / folder);
    }
    // Assigning the new record deletes the one of the earlier case, so s_record has to be moved to
    // the new one straight away.
    record_ = std::make_unique<Record>();
    s_record = record_.get();
    T_MMC_vResetState();  // a shutdown of an earlier case ended the card task's examinations
    T_MMC_UPDATE_vReset();
    UNIT_vSetSeams(&s_seams);
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 494, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // The refused updates look for this 3 again at their end.
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("CBMI"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SSRD"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    while (void* mail = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(mail);
  }
  // The record goes away with the fixture, so no seam may stay in place that would still write to
  // it.
  void TearDown() override { UNIT_vSetSeams(nullptr); }

  void Image(const fs::path& folder, const std::string& name, const std::vector<std::string>& lines) {
    // The trailer has to be the last 512 bytes of the image; the 3000 letters before it only stand
    // for the code.
    std::ofstream(folder / name, std::ios::binary) << std::string(3000, 'I') + s_trailer(lines);
  }
  static void KeyPublic(U32 key, CURSOR_POSITION cursor = CURSOR_ILLEGAL) { Key(key, cursor); }
  // Sends a key press to the card task's mailbox. The message is not freed here: it goes with the
  // mail, and SetUp empties the mailbox of any that a case left unread.
  static void Key(U32 key, CURSOR_POSITION cursor = CURSOR_ILLEGAL) {
    auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
    memset(static_cast<void*>(message), 0, sizeof *message);
    message->header.Cmd = CMD_ID_KEY_CHANGE;
    message->key = key;
    message->state = KEY_DOWN;
    message->cursor = cursor;
    L_MBOX_Send(M_MMC, message, 1, 0);
  }
  // Sends a message that carries nothing but its command, for requests that reach the card task
  // while a question is open.
  static void Command(CMD_ID cmd) {
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(static_cast<void*>(message), 0, sizeof *message);
    message->Cmd = cmd;
    L_MBOX_Send(M_MMC, message, 3, 0);
  }
  // Runs the examination on the card task's thread; keys are sent once the question is open.
  void Examine(int source, const std::vector<std::function<void()>>& answers) {
    std::atomic<bool> bDone{false};
    // The examination stops at each question until a message comes, so it needs a thread of its
    // own while this one sends the answers.
    ASSERT_EQ(TEST_StartTask(TASK_MMCTASK,
                             [&] {
                               T_MMC_vUpdateFlash(source);
                               bDone = true;
                             }),
              0);
    for (const auto& answer : answers) {
      // An answer goes out only when one of the two questions is open, so no key is sent ahead of
      // the question it is meant for.
      ASSERT_TRUE(TEST_WaitFor([] {
        REFLASH_STATUS s = T_MMC_eReflashState();
        return s == REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE || s == REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE;
      }));
      // The state is noted before the answer. Without the wait for it to change, the next turn
      // could still see the first question and send the second key too early. After the last
      // answer, bDone can end the wait as well.
      REFLASH_STATUS before = T_MMC_eReflashState();
      answer();
      TEST_WaitFor([&] { return T_MMC_eReflashState() != before || bDone.load(); }, 2000);
    }
    ASSERT_TRUE(TEST_WaitFor([&] { return bDone.load(); }));
  }
  // The array type admits only ids of four characters and a NUL. The result stays 0 if the fetch
  // writes nothing.
  U32 Item(const char (&id)[5]) {
    U32 value = 0;
    BOOLEAN valid;
    H_DATABASE_bFetchU32(FCID(id), &value, &valid, nullptr);
    return value;
  }
  // A file that cannot be opened gives an empty text, so the comparison fails rather than the
  // read.
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Looks for the exact text and ignores order. It takes no lock, so call it only after Examine
  // has returned.
  bool Has(const std::string& event) {
    for (const auto& e : record_->events)
      if (e == event) return true;
    return false;
  }

  fs::path board_;
  std::unique_ptr<Record> record_;
};

TEST_F(UpdateTest, TheSameVersionGivesOnlyTheNoUpdateNoteAtEachInsertion) {
  Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1900"});
  // No SetUp in between: the second examination must give its note again, although nothing about
  // the card has changed. 1900 is shown as 1.900.
  for (int insertion = 0; insertion < 2; insertion++) Examine(0, {});
  EXPECT_EQ(record_->notes,
            std::vector<std::string>(2, "Current software version 1.900, MMC/SD card version 1.900. No update required."));
  EXPECT_TRUE(record_->events.empty());
  EXPECT_FALSE(T_MMC_bUpdateQueried());
}

const std::function<void()> kRight = [] { UpdateTest::KeyPublic(KEY_BIT_CURSOR, CURSOR_EAST); };
const std::function<void()> kLeft = [] { UpdateTest::KeyPublic(KEY_BIT_CURSOR, CURSOR_WEST); };
const std::function<void()> kExit = [] { UpdateTest::KeyPublic(KEY_BIT_EXIT); };

TEST_F(UpdateTest, TheAnswersToTheTwoQuestions) {
  struct Case {
    const char* name;
    std::vector<std::function<void()>> keys;
    bool bAccepted;
  };
  // The accepting side changes: right agrees to the first question, left to the second. Pressing
  // right twice therefore starts nothing, and Exit declines at either question.
  const Case cases[] = {
      {"right, left", {kRight, kLeft}, true},
      {"right, right", {kRight, kRight}, false},
      {"left", {kLeft}, false},
      {"Exit at the first", {kExit}, false},
      {"right, Exit", {kRight, kExit}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1800"});
    Examine(0, c.keys);
    // The card in slot 0 ends the process with 20; a declined update leaves the initial -1.
    EXPECT_EQ(record_->exitStatus, c.bAccepted ? 20 : -1) << c.name;
    EXPECT_TRUE(T_MMC_bUpdateQueried()) << c.name;
    // These four hold for every case: the question takes the keys and shows its layer, and both
    // are given back whatever the answer.
    EXPECT_TRUE(Has("keys 29 64510 14")) << c.name;
    EXPECT_TRUE(Has("layer 332 -1")) << c.name;
    EXPECT_TRUE(Has("remove 332")) << c.name;
    EXPECT_TRUE(Has("release 29 64510")) << c.name;
    if (c.bAccepted) {
      // The hand-over holds the path as the unit sees it, without the board folder that stands in
      // front of it on the host.
      EXPECT_EQ(Read(board_ / "tmp/up_fname.txt"), "/mnt/mmc0/TEST.BIN") << c.name;
      EXPECT_EQ(record_->factoryResets, 1) << c.name;
      // The accepted update takes the keys a second time with a wider mask: 65535 has all 16 low
      // bits, while the question's 64510 lacks 1025, which is bits 0 and 10.
      EXPECT_TRUE(Has("keys 29 65535 14")) << c.name;
      EXPECT_TRUE(Has("layer 154 0")) << c.name;
      EXPECT_TRUE(Has("shutdown TMMC TVUE TDSP ")) << c.name;
      EXPECT_EQ(Item("CVEW"), 154u) << c.name;
      EXPECT_EQ(T_MMC_eReflashState(), REFLASH_STARTING) << c.name;
      EXPECT_STREQ(T_MMC_pcReflashMessage(), "Updating software to version 1.800. Do not interrupt this operation!");
      EXPECT_TRUE(Has("factory after the hand-over")) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(board_ / "tmp/up_fname.txt")) << c.name;
      EXPECT_EQ(record_->factoryResets, 0) << c.name;
      EXPECT_EQ(Item("CCST"), 3u) << c.name;
    }
  }
}

// The question's dialog in a 16-bit language: its title, statement and answers are read as 16-bit
// text (8-bit ones were read past their end) and the box is drawn.
TEST_F(UpdateTest, TheQuestionIsDrawnInASixteenBitLanguage) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);  // the fonts, with the 16-bit face of the model
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1800"});
  TestScreen screen;
  Examine(0, {[&] {
            // Drawn from within the answer, while the first question is still open; Exit then
            // closes it so that the examination can end.
            T_MMC_vDrawConfirmMessage(&screen.bmp, nullptr);
            kExit();
          }});
  EXPECT_GT(screen.drawn().w, 0);
  EXPECT_EQ(record_->exitStatus, -1);
}

TEST_F(UpdateTest, TheSecondQuestionNamesADowngradeOrAnUpdate) {
  struct Case {
    const char* version;
    const char* first;
    const char* second;
  };
  // The wording follows from the comparison with the running 1900: 1800 is called older and
  // replaces it, 2000 is an update. A null first text means that only the second question is
  // compared.
  const Case cases[] = {
      {"version=1800",
       "Replacing the software on this unit will restore the factory defaults.  Losing power during this process may "
       "corrupt the unit and require shipment to Skerrymoor Service which is not covered under the warranty.  "
       "Replace software version 1.900 with version 1.800?",
       "Abort replacing Software version 1.900 with older version 1.800"},
      {"version=2000", nullptr, "Abort software update to version 2.000"},
  };
  for (const Case& c : cases) {
    SetUp();
    Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", c.version});
    std::string first, second;
    // The texts are copied while their question is open, as the next state replaces the message.
    // The answers run on the test's thread, so the two strings need no lock.
    Examine(0, {[&] {
                  first = T_MMC_pcReflashMessage();
                  kRight();
                },
                [&] {
                  // The state turns to the second question before its text replaces the first.
                  TEST_WaitFor([&] { return std::string(T_MMC_pcReflashMessage()) != first; }, 2000);
                  second = T_MMC_pcReflashMessage();
                  kExit();
                }});
    if (c.first != nullptr) {
      EXPECT_EQ(first, c.first);
    }
    EXPECT_EQ(second, c.second);
  }
}

TEST_F(UpdateTest, ImagesForOtherModelsOrWithoutAVersionAreSkippedSilently) {
  // Each file drops out for a reason of its own: another model, version 0, no version line, a name
  // that is not .BIN, and nine bytes where a trailer needs 512. The trailer of D.TXT is good, so
  // only its name keeps it out.
  Image(board_ / "mnt/mmc0", "A.BIN", {"model=tlv493", "version=1800"});
  Image(board_ / "mnt/mmc0", "B.bin", {"model=all", "version=0"});
  Image(board_ / "mnt/mmc0", "C.BIN", {"model=all"});
  Image(board_ / "mnt/mmc0", "D.TXT", {"model=all", "version=1800"});
  std::ofstream(board_ / "mnt/mmc0/SHORT.BIN") << "model=all";
  Examine(0, {});
  EXPECT_TRUE(record_->events.empty());
  EXPECT_TRUE(record_->notes.empty());
  EXPECT_FALSE(T_MMC_bUpdateQueried());
}

TEST_F(UpdateTest, ACardBeingSetUpAsksNothingButCountsAsExamined) {
  // Has to follow SetUp, which puts CBMI back to 0. The same image opens a question in the other
  // tests, so the silence here comes from this item.
  H_DATABASE_bUpdateValueU32(FCID("CBMI"), 1, P_NORMAL);
  Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1800"});
  Examine(0, {});
  EXPECT_TRUE(record_->events.empty());
  EXPECT_TRUE(T_MMC_bUpdateQueried());
  EXPECT_EQ(Item("CCST"), 3u);
}

TEST_F(UpdateTest, TheSourceGivesTheExitStatus) {
  struct Case {
    int source;
    const char* folder;
    const char* handover;
    int status;
  };
  // The status is 20 plus the source: 1 gives 21 and 10 gives 30. Source 0 is covered by the test
  // of the answers.
  const Case cases[] = {{1, "mnt/mmc1", "/mnt/mmc1/TEST.BIN", 21},
                        {10, "usr/tolvin/download", "/usr/tolvin/download/TEST.BIN", 30}};
  for (const Case& c : cases) {
    SetUp();
    Image(board_ / c.folder, "TEST.BIN", {"model=all", "version=1800"});
    Examine(c.source, {kRight, kLeft});
    EXPECT_EQ(record_->exitStatus, c.status);
    EXPECT_EQ(Read(board_ / "tmp/up_fname.txt"), c.handover);
  }
}

TEST_F(UpdateTest, AnUnwritableHandoverStartsNothing) {
  // A folder where the hand-over file must go: no process can create the file.
  fs::create_directories(board_ / "tmp/up_fname.txt");
  Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1800"});
  // The capture must begin before the examination, as the message is written while it runs.
  testing::internal::CaptureStderr();
  Examine(0, {kRight, kLeft});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("fopen failed: "), std::string::npos) << err;
  // The file is written before anything that cannot be taken back, so a failure there must leave
  // the settings alone, shut nothing down and tell the user that the software is unchanged.
  EXPECT_EQ(record_->factoryResets, 0);
  EXPECT_EQ(record_->exitStatus, -1);
  EXPECT_FALSE(Has("shutdown TMMC TVUE TDSP "));
  EXPECT_EQ(record_->notes,
            std::vector<std::string>{"Software update could not be started. Software has not been modified."});
  EXPECT_EQ(T_MMC_eReflashState(), REFLASH_ABORT);
  EXPECT_EQ(Item("CCST"), 3u);
  EXPECT_EQ(Item("SSRD"), 0u);
}

TEST_F(UpdateTest, ScreenDumpsAreRefusedAndAShutdownDeclines) {
  Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1800"});
  Examine(0, {[] {
                // Both commands go out as one answer, because Examine waits for the state to leave
                // the question before it sends another. The shutdown must end in the same state as
                // a refusal, with the dialog removed.
                Command(CMD_ID_SCREEN_DUMP);
                Command(CMD_ID_SHUTDOWN);
              }});
  EXPECT_EQ(T_MMC_eReflashState(), REFLASH_ABORT);
  EXPECT_EQ(record_->exitStatus, -1);
  EXPECT_TRUE(Has("remove 332"));
}

// The real exit: the log line and status 20, in a child.
TEST_F(UpdateTest, AnAcceptedUpdateEndsTheProcessWithItsStatus) {
  Image(board_ / "mnt/mmc0", "TEST.BIN", {"model=all", "version=1800"});
  // A real exit would end the whole test program, so the examination runs in a child, and only its
  // status and output come back.
  ChildResult result = TEST_RunInChild([this] {
    // Only the exit is real: the neighbours stay recorded.
    static UNIT_SEAMS withExit = s_seams;
    withExit.lm_exit = nullptr;
    UNIT_vSetSeams(&withExit);
    Examine(0, {kRight, kLeft});
    // Reached only if the update came back without ending the process; 99 then fails the check for
    // 20.
    _exit(99);
  });
  EXPECT_EQ(result.status, 20) << result.out << result.err;
  EXPECT_NE(result.out.find("status 20"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("exit from file"), std::string::npos) << result.out;
}

}  // namespace
