// The start-up task's start sequence. Each case runs in a fresh process (the sequence runs once
// per process) with the task's neighbours replaced by the doubles of tests/support.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "core/service/options.h"
#include "unit/startup/t_startup.h"
#include "gfx/icons_generated.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/startup_doubles.h"

namespace {

// Child side: a fresh board and the doubles; the case configures, then starts the task.
class StartupSequence : public ::testing::Test {
 protected:
  // The child's board is named after its case: the prefix is cut from the test name and the
  // variant appended, so "DISABLED_FreshUnit" with variant -1 becomes "FreshUnit-1". The fatal-log
  // case below opens its file under a folder built the same way, so both must change together.
  void SetUp() override {
    std::string board = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // This cuts nine characters without looking at them, so every case of this fixture has to be
    // named with the "DISABLED_" prefix. The prefix also keeps a plain run of the program from
    // executing the sequence in the parent process.
    board.erase(0, strlen("DISABLED_"));
    TEST_STARTUP_vSetUp(board + std::to_string(TEST_STARTUP_iVariant()));
  }
  void TearDown() override {
    // _exit skips the flushing of stdio buffers, so without this the text that the parent searches
    // in the child's output could be lost.
    fflush(stdout);
    // Leaving here ends the process without static destructors or exit handlers, and turns the
    // case's result into the status the parent compares: 0 when all expectations held, 1 when one
    // failed. A case that is meant to die inside the task never gets here and shows the task's own
    // status.
    _exit(HasFailure() ? 1 : 0);
  }
};

// Parent side of a case: runs it in a child process and checks how it ended. The default status 0
// means that the child's own expectations held. The lines are plain substrings to be found
// anywhere in the child's standard output, in no set order.
void s_expectCase(const std::string& name, int variant = -1, int status = 0,
                  const std::vector<std::string>& lines = {}, ChildResult* result = nullptr) {
  ChildResult r = TEST_STARTUP_RunCase("StartupSequence." + name, variant);
  EXPECT_EQ(r.status, status) << name << " " << variant << "\n" << r.out << r.err;
  EXPECT_FALSE(r.timedOut);
  // The sanitizers report on standard error, and an undefined-behaviour report ("runtime error")
  // does not end the process by default. The exit status alone could therefore be 0 in spite of a
  // report, which is why both texts are searched for.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  for (const std::string& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The checks above are non-fatal, so the caller gets the output even when one of them failed.
  if (result != nullptr) *result = r;
}

// Takes the record anew at each call, so a caller can poll it while mails are still arriving. The
// ids keep the order of the record and repeats stay in, which lets the callers compare order and
// number in one step.
std::vector<std::string> s_mailIds(MBOX mailbox, CMD_ID command) {
  std::vector<std::string> ids;
  for (const TEST_MAIL& m : TEST_STARTUP_Record().mails) {
    if (m.mailbox == mailbox && m.command == command) ids.push_back(TEST_STARTUP_Text(m.id));
  }
  return ids;
}

// Finds the first recorded call with this kind and label, or nullptr. The pointer leads into the
// record passed in, so that record must be a variable that outlives every use of the result.
const TEST_MENU_CALL* s_menu(const TEST_STARTUP_RECORD& r, const std::string& kind, const std::string& name) {
  for (const TEST_MENU_CALL& m : r.menus) {
    if (m.kind == kind && m.name == name) return &m;
  }
  return nullptr;
}

// Counts calls by kind alone, so an additional menu entry with an unexpected label shows up here
// although no lookup by name would find it.
int s_count(const TEST_STARTUP_RECORD& r, const std::string& kind) {
  return static_cast<int>(std::count_if(r.menus.begin(), r.menus.end(), [&](const TEST_MENU_CALL& m) { return m.kind == kind; }));
}

// Finds the first registration of a layer, or its first removal with bRegister false. As with
// s_menu, the result points into the caller's record.
const TEST_LAYER_CALL* s_layer(const TEST_STARTUP_RECORD& r, LAYER_ID layer, bool bRegister = true) {
  for (const TEST_LAYER_CALL& l : r.layers) {
    if (l.layer == layer && l.bRegister == bRegister) return &l;
  }
  return nullptr;
}

// A model of the table with or without a feature group.
MODEL_TYPE s_findModel(bool (*wanted)(U64 flags)) {
  // Row 0 is left out and rows without features are skipped; the first row that passes the test
  // wins. The result 0 means that no model fits, so callers check for it before they store the
  // number as "SMDL".
  for (U32 row = 1; row < MODEL_TABLE_ROWS; row++) {
    const MODEL_FEATURES* features = MODEL_pGetRow(row);
    if (features != nullptr && wanted(features->support_flags)) return features->eModel;
  }
  return 0;
}
// A model counts as international here when at least one of these four bits is set, and as
// domestic when none is.
constexpr U64 INTERNATIONAL_BITS = MODEL_FEATURE_INTERNATIONAL | MODEL_FEATURE_INTERNATIONAL2 |
                                   MODEL_FEATURE_INTERNATIONAL3 | MODEL_FEATURE_INTERNATIONAL4;
MODEL_TYPE s_domesticModel(void) {
  return s_findModel([](U64 flags) { return (flags & INTERNATIONAL_BITS) == 0; });
}
// Asks for the ice flag together with at least one international bit, so a domestic ice model is
// passed over.
MODEL_TYPE s_iceModel(void) {
  return s_findModel([](U64 flags) { return (flags & MODEL_FEATURE_ICE) != 0 && (flags & INTERNATIONAL_BITS) != 0; });
}

// ---- A fresh unit

TEST_F(StartupSequence, DISABLED_FreshUnit) {
  // Nothing is configured, so this case pins the behaviour with the doubles' defaults. The task
  // function has to return before the record is read.
  TEST_STARTUP_vRunTask();
  EXPECT_TRUE(bStartupTaskInitialized.load());
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();

  // The seven starts in their order, each lent priority 2; display and view get theirs back
  // at the end (the doubles answer 10 + id for a task's own priority).
  EXPECT_EQ(r.starts, (std::vector<TASK>{4, 5, 7, 6, 14, 8, 15}));
  // With 10 + id as a task's own priority, task 7 goes from 2 back to 17 before task 6 is touched,
  // and likewise 6, 14, 8 and 15. Tasks 4 and 5 stay at 2 until the end and then get 14 and 15.
  EXPECT_EQ(r.priorities, (std::vector<std::pair<TASK, PRIORITY>>{{4, 2},
                                                                  {5, 2},
                                                                  {7, 2},
                                                                  {7, 17},
                                                                  {6, 2},
                                                                  {6, 16},
                                                                  {14, 2},
                                                                  {14, 24},
                                                                  {8, 2},
                                                                  {8, 18},
                                                                  {15, 2},
                                                                  {15, 25},
                                                                  {4, 14},
                                                                  {5, 15}}));
  // Beyond its 100 us polls the sequence waits only in the 100 ms retries for the NVRAM task
  // (none here, or a few).
  for (U32 us : r.sleeps) EXPECT_EQ(us, 100000u);

  // Mailbox item, seeds, view.
  DB_ATTRIBUTES a = {};
  BOOLEAN valid = FALSE;
  DB_DATA_TYPE v;
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("TTAR"), &v, &valid, &a));
  EXPECT_EQ(v.u32Val, 17u);
  EXPECT_EQ(a.DataType, D_MAILBOX);
  EXPECT_EQ(a.u32TimeOut, DB_NEVER_EXPIRES);
  for (const char* id : {"ECPM", "ELPM", "ENPM", "SLNG", "SLNS", "SAGE", "SAGS"}) EXPECT_EQ(TEST_STARTUP_u32Value(id), 0u) << id;
  EXPECT_EQ(TEST_STARTUP_u32Value("CCST"), 1u);
  EXPECT_EQ(TEST_STARTUP_u32Value("CVEW"), 1u);
  EXPECT_EQ(TEST_STARTUP_u32Value("SDEN"), 1u);
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SAGE"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_TIME);
  EXPECT_EQ(a.u32TimeOut, 18000u);
  EXPECT_STREQ(a.ppcText[0], "Time of Operation");
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SVST"), &v, nullptr, &a));
  EXPECT_EQ(v.u32Val, 0u);
  EXPECT_STREQ(a.ppcText[0], "Self Test");

  // The nine header items with their defaults, each sent to the header.
  EXPECT_EQ(TEST_STARTUP_u32Value("SMDL"), 494u);
  EXPECT_EQ(TEST_STARTUP_u32Value("CREV"), 0u);
  // All bits set stands for "not programmed yet". For "SENU" this decides the run state: unset, it
  // leads to burn-in at the end of this case, while a stored 42 gives the point-of-sale state in
  // the table further down.
  for (const char* id : {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU", "SETB"}) {
    EXPECT_EQ(TEST_STARTUP_u32Value(id), 0xFFFFFFFFu) << id;
  }
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SENU"), nullptr, &valid, &a));
  EXPECT_EQ(a.DataType, D_UNKNOWN);
  EXPECT_EQ(a.u32TimeOut, DB_NEVER_EXPIRES);
  // The whole list is compared, so a missing write, a second write of the same item or a changed
  // order fails.
  EXPECT_EQ(s_mailIds(M_NVRAM, CMD_ID_WRITE_TO_HEADER),
            (std::vector<std::string>{"SMDL", "CREV", "SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU", "SETB"}));
  EXPECT_EQ(s_mailIds(M_NVRAM, CMD_ID_READ_PERSONALIZED).size(), 1u);
  EXPECT_STREQ(T_STARTUP_pcPersonalString(), "");

  // Text, keys, model, version.
  EXPECT_EQ(r.truetypeInits, 1);
  EXPECT_EQ(r.fontLanguages, (std::vector<U32>{LANGUAGE_ENGLISH}));
  EXPECT_EQ(r.fontSets, (std::vector<int>{0}));
  ASSERT_EQ(r.keys.size(), 1u);
  EXPECT_TRUE(r.keys[0].bRegister);
  EXPECT_EQ(r.keys[0].owner, M_STARTUP);
  EXPECT_EQ(r.keys[0].keys, 0xFBFEu);
  EXPECT_EQ(r.keys[0].state, KEY_DOWN);
  EXPECT_FALSE(r.keys[0].repeat);
  EXPECT_FALSE(r.keys[0].accelerate);
  EXPECT_EQ(r.keys[0].mode, CURSOR_4);
  EXPECT_EQ(r.keys[0].usage, REGISTER_STARTUP);
  EXPECT_EQ(r.versionChecks, 1);
  for (FOURCHARID id : {FCID("CCST"), FCID("SMDL"), FCID("SDBO")}) {
    MBOX subscribers[8];
    // The limit keeps the scan inside the eight slots whatever count is returned. The check below
    // wants exactly one entry, so a second subscription by the same mailbox fails as well.
    U32 n = std::min<U32>(H_DATABASE_u32Subscribers(id, subscribers, 8), 8);
    EXPECT_EQ(std::count(subscribers, subscribers + n, M_STARTUP), 1) << TEST_STARTUP_Text(id);
  }

  // Menu tabs and the main-menu selectors.
  const TEST_MENU_CALL* tab = s_menu(r, "tab", "Views");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->priority, 9u);
  EXPECT_EQ(tab->icon, &ViewTab_icon);
  EXPECT_EQ(tab->level, 1u);
  // The pointer is reused for the next tab inside the assertion. A missing tab ends the body here,
  // before the null pointer is read, and TearDown still reports the failure to the parent.
  ASSERT_NE(tab = s_menu(r, "tab", "Alarms"), nullptr);
  EXPECT_EQ(tab->priority, 0u);
  EXPECT_EQ(tab->icon, &Alarm_icon);
  EXPECT_EQ(tab->level, 2u);
  ASSERT_NE(tab = s_menu(r, "tab", "Setup"), nullptr);
  EXPECT_EQ(tab->priority, 8u);
  EXPECT_EQ(tab->icon, &Setup_icon);
  ASSERT_NE(tab = s_menu(r, "tab", "Accessories"), nullptr);
  EXPECT_EQ(tab->priority, 10u);
  EXPECT_EQ(tab->icon, &acc_icon);
  EXPECT_EQ(s_count(r, "tab"), 4);
  const TEST_MENU_CALL* language = s_menu(r, "main", "Language");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->tab, "Setup");
  EXPECT_EQ(language->priority, 153u);
  EXPECT_EQ(language->id, FCID("SLNG"));
  // Values and choices run in parallel: the position is the place in the menu, the value is what
  // goes into "SLNG". The second choice, "Bulgarian", is therefore stored as 17 and the last,
  // "Asian Mode", as 26. These 23 entries are the full list that the language cases count.
  EXPECT_EQ(language->values, (std::vector<U32>{0, 17, 15, 14, 1, 2, 18, 3, 4, 5, 6, 7, 8, 19, 20, 9, 10, 11, 16, 12,
                                                13, 21, 26}));
  EXPECT_EQ(language->choices.front(), "English");
  EXPECT_EQ(language->choices[1], "Bulgarian");
  EXPECT_EQ(language->choices.back(), "Asian Mode");
  const TEST_MENU_CALL* sonar = s_menu(r, "main", "Sonar");
  ASSERT_NE(sonar, nullptr);
  EXPECT_EQ(sonar->tab, "Setup");
  EXPECT_EQ(sonar->priority, 215u);
  EXPECT_EQ(sonar->id, FCID("SSEN"));
  EXPECT_EQ(sonar->values, (std::vector<U32>{0, 1}));
  EXPECT_EQ(sonar->level, 2u);

  // Layers: the splash, the self-test view, its readouts and the "Transducer not connected"
  // note (an unserialised unit without a transducer).
  const TEST_LAYER_CALL* splash = s_layer(r, STARTUP_SPLASH_VIEW_PRIORITY);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->pfnDraw, &T_STARTUP_vDisplaySplashScreen);
  EXPECT_EQ(splash->whereUsed, USED_BY_NONE);
  EXPECT_TRUE(splash->bDefault);
  const TEST_LAYER_CALL* selfTest = s_layer(r, DIAGNOSTIC_SELF_TEST);
  ASSERT_NE(selfTest, nullptr);
  EXPECT_EQ(selfTest->pfnDraw, &T_STARTUP_vDrawSelfTestView);
  EXPECT_EQ(selfTest->control, FCID("SVST"));
  EXPECT_FALSE(selfTest->bDefault);
  EXPECT_EQ(selfTest->playback, "Playback");
  EXPECT_EQ(selfTest->simulation, "Simulation");
  EXPECT_EQ(selfTest->pos, "Simulation");
  const TEST_LAYER_CALL* info = s_layer(r, INFO_SELF_TEST_LAYER);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->whereUsed, DIAGNOSTIC_SELF_TEST);
  EXPECT_EQ(info->pfnDraw, &T_INFO_vDrawInfoLayer_Instrumentation_SonarView);
  EXPECT_TRUE(info->bDefault);
  const TEST_LAYER_CALL* note = s_layer(r, TRANSDUCER_NOT_DETECTED_LAYER);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->whereUsed, USED_BY_ALL);
  EXPECT_EQ(note->pfnDraw, &T_STARTUP_vDrawTransducerNotDetected);
  EXPECT_FALSE(note->bDefault);

  // A first start restores the factory settings, which sets "SRDF": the quick menus follow.
  EXPECT_EQ(r.factoryResets, 1);
  EXPECT_EQ(TEST_STARTUP_u32Value("SQCD"), 0u);
  EXPECT_EQ(TEST_STARTUP_u32Value("SSRD"), 1u);
  // On the default model these are the three quick menus "Language", "Water Type" and "Connected
  // Transducer" plus the "Max Depth" slider. The two time-zone menus are absent, as variant 0 of
  // the quick-menu case shows.
  EXPECT_EQ(s_count(r, "quick") + s_count(r, "slider"), 4);

  // Burn-in proposed.
  EXPECT_EQ(T_STARTUP_eState(), STATE_BURN_IN);
  EXPECT_EQ(TEST_STARTUP_u32Value("ITXD"), 1u);
  EXPECT_NE(T_STARTUP_tBurnInTimerStart(), 0);
  // The flag reads TRUE although the note layer was registered. In burn-in it goes together with
  // "ITXD" 1, whereas the point-of-sale state of the stored-header case leaves both at 0.
  EXPECT_TRUE(T_STARTUP_bIsSonarTransducerDetected());
  EXPECT_EQ(r.transducerDetections, 1);
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);
  EXPECT_FALSE(T_STARTUP_bSystemStarted());
  EXPECT_TRUE(T_STARTUP_bDisplayFullSplashScreen());

  // The start-up timer runs for 8 s on SEMA_TIMER_STARTUP (read, not waited for).
  ASSERT_NE(T_STARTUP_pTimer(), nullptr);
  EXPECT_EQ(T_STARTUP_pTimer()->Semaphore.load(), SEMA_TIMER_STARTUP);
  EXPECT_LE(L_TIMER_GetRemaining(T_STARTUP_pTimer()), 8000u);
  // The gap between 8000 and 5000 ms allows a slow machine three seconds between the start of the
  // timer and this check.
  EXPECT_GT(L_TIMER_GetRemaining(T_STARTUP_pTimer()), 5000u);
}
TEST(StartupSequenceCases, FreshUnit) { s_expectCase("FreshUnit"); }

// ---- The NVRAM task never answers

TEST_F(StartupSequence, DISABLED_NvramNeverPublishes) {
  TEST_STARTUP_rConfig().bPublishNvram = false;
  TEST_STARTUP_vRunTask();
  // Reached only if the task function returns. The child would then end with status 1 instead of
  // the 10 that the parent expects from the fatal path.
  ADD_FAILURE() << "the start sequence went on without the NVRAM task";
}
TEST(StartupSequenceCases, NvramNeverPublishesEndsOnTheFatalPath) {
  ChildResult r;
  s_expectCase("NvramNeverPublishes", -1, 10, {"error: STARTUP: Where's tNVRAM in ./Working/SOURCE/t_startup at "}, &r);
  // 50 tries, each followed by a requested 100 ms pause.
  size_t pauses = 0;
  // Searching again from one character past the last hit counts every pause. The 50 pauses of 100
  // ms make 5 s of requested waiting before the sequence gives up.
  for (size_t at = r.out.find("test double: sleep 100000 us"); at != std::string::npos;
       at = r.out.find("test double: sleep 100000 us", at + 1)) {
    pauses++;
  }
  EXPECT_EQ(pauses, 50u);
  // "FATAL.LOG" in the unit's root folder ends with the error line.
  const char* base = getenv("TOLVIN_BOARD");
  // The folder is the board name that SetUp built from the case name and variant -1, below the
  // same base folder; without the environment variable the relative "board" is used.
  std::ifstream file(std::string(base != nullptr ? base : "board") + "/NvramNeverPublishes-1/usr/tolvin/FATAL.LOG");
  std::stringstream fatal;
  fatal << file.rdbuf();
  EXPECT_TRUE(std::regex_search(fatal.str(), std::regex("error: STARTUP: Where's tNVRAM in \\S+ at \\d+\n$")))
      << fatal.str();
}

// ---- Another task holds the start-up task's mailbox item

TEST_F(StartupSequence, DISABLED_MailboxItemTaken) {
  // The item is put in place before the task starts, with another mailbox number, the highest
  // priority and no expiry, so the sequence finds it occupied when it comes to register its own.
  H_DATABASE_bUpdateEverythingU32(FCID("TTAR"), 3, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  TEST_STARTUP_vRunTask();
  ADD_FAILURE() << "the start sequence went on";
}
TEST(StartupSequenceCases, MailboxItemTakenIsFatal) {
  s_expectCase("MailboxItemTaken", -1, 10, {"error: Somebody else registered the Startup Task Mailbox in "});
}

// ---- Stored header items

TEST_F(StartupSequence, DISABLED_StoredHeader) {
  // The items have different values, so a mix-up between the ones checked would show. Only "SMDL"
  // holds a value that the sequence does not accept, and "SENU" 6 makes the unit a serialised one.
  TEST_STARTUP_rConfig().settings = {{"SMDL", 0}, {"CREV", 3}, {"SEDB", 1}, {"SEDU", 2}, {"SEIB", 3},
                                     {"SEIU", 4}, {"SENB", 5}, {"SENU", 6}, {"SETB", 7}, {"SAGE", 1200}};
  TEST_STARTUP_vRunTask();
  // "SMDL" 0 becomes the default model and goes to the header; the others keep their values.
  EXPECT_EQ(TEST_STARTUP_u32Value("SMDL"), 494u);
  // Comparing the full list also proves that no stored item was written back to the header.
  EXPECT_EQ(s_mailIds(M_NVRAM, CMD_ID_WRITE_TO_HEADER), (std::vector<std::string>{"SMDL"}));
  EXPECT_EQ(TEST_STARTUP_u32Value("CREV"), 3u);
  EXPECT_EQ(TEST_STARTUP_u32Value("SENU"), 6u);
  // "SAGS" starts from the stored "SAGE", here 1200. On the fresh unit both are 0.
  EXPECT_EQ(TEST_STARTUP_u32Value("SAGS"), 1200u);
  // A serialised unit without a transducer: the point-of-sale state, the note, and "YICE"
  // FALSE on a model that is not an ice model.
  EXPECT_EQ(T_STARTUP_eState(), STATE_POINT_OF_SALE);
  // The result points into a record that is gone after this statement, so it is only compared with
  // nullptr and not kept.
  EXPECT_NE(s_layer(TEST_STARTUP_Record(), TRANSDUCER_NOT_DETECTED_LAYER), nullptr);
  EXPECT_EQ(TEST_STARTUP_u32Value("YICE"), 0u);
  EXPECT_EQ(TEST_STARTUP_u32Value("ITXD"), 0u);
  EXPECT_EQ(T_STARTUP_tBurnInTimerStart(), 0);
  EXPECT_FALSE(T_STARTUP_bIsSonarTransducerDetected());
}
TEST(StartupSequenceCases, StoredHeader) { s_expectCase("StoredHeader"); }

// ---- The owner's text

TEST_F(StartupSequence, DISABLED_PersonalText) {
  TEST_STARTUP_CONFIG& config = TEST_STARTUP_rConfig();
  config.bPersonalFound = true;
  // 252 bytes without a terminator, and a line separator: copied whole and terminated.
  config.personal.assign(252, 'x');
  config.personal[5] = 0x03;
  TEST_STARTUP_vRunTask();
  const char* text = T_STARTUP_pcPersonalString();
  // A length of 252 means that the terminator sits behind the last byte, so the task's buffer
  // needs at least 253. The comparison that follows shows that the separator at index 5 is kept as
  // it is.
  ASSERT_EQ(strlen(text), 252u);
  EXPECT_EQ(std::string(text, 252), std::string(config.personal.begin(), config.personal.end()));
}
TEST(StartupSequenceCases, PersonalTextIsBoundedAndTerminated) { s_expectCase("PersonalText"); }

// ---- Language check: {model (0 default 494, 1 domestic), SLNS, SLNG} -> SLNG, SLNS, mails

struct LanguageCase {
  int model;  // 0: 494 (international), 1: a domestic model
  // The stored list choice: 1 selects the Asian list with 6 entries, 0 the full list with 23. Any
  // change of the list can also force a new "SLNG", since a language must be in the list in use.
  U32 slns;
  U32 slng;
  U32 expectLanguage;
  U32 expectList;
  // In the order of sending; an empty list means that the stored values were accepted and nothing
  // may be saved.
  std::vector<std::string> expectSaved;  // CMD_ID_WRITE_TO_NVR ids
  size_t menuChoices;                    // of the language menu
  int fontSet;
};
// The variant number of a child is its index in this table. Both domestic rows expect "SLNS" to be
// saved although it is 0 before and after; international rows with a stored 0 expect no such
// write.
const LanguageCase s_languageCases[] = {
    {0, 1, 5, 26, 1, {"SLNG"}, 6, 0},            // German is not in the Asian list
    {1, 0, 12, 12, 0, {"SLNS"}, 23, 0},          // Spanish stays on a domestic model
    {1, 0, 5, 0, 0, {"SLNS", "SLNG"}, 23, 0},    // German does not
    {0, 2, 5, 5, 0, {"SLNS"}, 23, 0},            // "SLNS" 2 is treated as 0 and rewritten
    {0, 0, 1000, 0, 0, {"SLNG"}, 23, 0},         // out of every table
    {0, 1, 0, 26, 1, {"SLNG"}, 6, 0},            // English is 26 in the Asian list
    {0, 1, 24, 24, 1, {}, 6, 0},                 // Simplified Chinese stays
    {0, 0, 16, 16, 0, {}, 23, 1},                // Russian: character map 1
    {0, 0, 26, 26, 0, {}, 23, 0},                // "Asian Mode" is in the full list
};

TEST_F(StartupSequence, DISABLED_Language) {
  const LanguageCase& c = s_languageCases[TEST_STARTUP_iVariant()];
  U32 model = c.model == 0 ? 494 : s_domesticModel();
  // A table without a domestic model would give 0, which the sequence replaces with 494, and the
  // row would then run on the wrong kind of model.
  ASSERT_NE(model, 0u);
  TEST_STARTUP_rConfig().settings = {{"SMDL", model}, {"SLNS", c.slns}, {"SLNG", c.slng}};
  TEST_STARTUP_vRunTask();
  EXPECT_EQ(TEST_STARTUP_u32Value("SLNG"), c.expectLanguage);
  EXPECT_EQ(TEST_STARTUP_u32Value("SLNS"), c.expectList);
  // The mails may arrive after the task function has returned, so the case waits until there are
  // enough of them and then compares the exact list. A row that expects none passes the wait at
  // once.
  EXPECT_TRUE(TEST_WaitFor([&] { return s_mailIds(M_NVRAM, CMD_ID_WRITE_TO_NVR).size() >= c.expectSaved.size(); }));
  EXPECT_EQ(s_mailIds(M_NVRAM, CMD_ID_WRITE_TO_NVR), c.expectSaved);
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
  const TEST_MENU_CALL* menu = s_menu(r, "main", "Language");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->choices.size(), c.menuChoices);
  EXPECT_EQ(r.fontSets, (std::vector<int>{c.fontSet}));
  // Language numbers run from 0 to 26. The row with a stored 1000 shows that an outside value does
  // not reach the current language.
  EXPECT_LT(static_cast<U32>(nCurrentLanguage()), 27u);
}
TEST(StartupSequenceCases, LanguageCheck) {
  // Parent and child share the table, so a new row is picked up by the size computation alone, and
  // each row gets its own process.
  for (int i = 0; i < static_cast<int>(sizeof s_languageCases / sizeof s_languageCases[0]); i++) s_expectCase("Language", i);
}

// ---- The proposed run state

struct StateCase {
  // Stored items present before the task starts; an empty list leaves an unserialised unit with
  // the defaults.
  std::vector<std::pair<std::string, U32>> settings;
  BOOLEAN transducer;
  bool fakeTransducerOption;  // the product's detector with "fake_transducer"
  SYSTEM_STATE expect;
  bool note;  // the "Transducer not connected" layer
  U32 itxd;
};
// The first row is the base: no transducer and no serial number give burn-in with the note. The
// others change one thing each. Normal run can come with "ITXD" 1 (demonstration off) or 0 (sonar
// off), so the state and the item are checked separately.
const StateCase s_stateCases[] = {
    {{}, FALSE, false, STATE_BURN_IN, true, 1},
    {{}, TRUE, false, STATE_NORMAL_RUN, false, 1},
    {{{"SDEN", 0}}, FALSE, false, STATE_NORMAL_RUN, false, 1},  // demonstration off: connected
    {{{"SSEN", 0}}, FALSE, false, STATE_NORMAL_RUN, false, 0},  // sonar off
    {{{"SSTS", 27}}, FALSE, false, STATE_NORMAL_RUN, false, 0},  // the ice transducer
    {{{"SFEF", 1}}, FALSE, false, STATE_NORMAL_RUN, false, 0},  // factory flag
    {{{"SENU", 42}}, FALSE, false, STATE_POINT_OF_SALE, true, 0},
    {{}, FALSE, true, STATE_NORMAL_RUN, false, 1},  // "fake_transducer": connected
};

TEST_F(StartupSequence, DISABLED_ProposedState) {
  const StateCase& c = s_stateCases[TEST_STARTUP_iVariant()];
  TEST_STARTUP_CONFIG& config = TEST_STARTUP_rConfig();
  config.settings = c.settings;
  config.bTransducer = c.transducer;
  // The option is read by the product's own detector, so the row that sets it must switch the
  // double off; otherwise the double's answer would hide the option.
  config.bRealTransducerDetector = c.fakeTransducerOption;
  opt_fake_transducer = c.fakeTransducerOption ? TRUE : FALSE;
  TEST_STARTUP_vRunTask();
  EXPECT_EQ(T_STARTUP_eState(), c.expect);
  EXPECT_EQ(s_layer(TEST_STARTUP_Record(), TRANSDUCER_NOT_DETECTED_LAYER) != nullptr, c.note);
  EXPECT_EQ(TEST_STARTUP_u32Value("ITXD"), c.itxd);
}
TEST(StartupSequenceCases, ProposedState) {
  for (int i = 0; i < static_cast<int>(sizeof s_stateCases / sizeof s_stateCases[0]); i++) s_expectCase("ProposedState", i);
}

// ---- Quick-configuration menus

TEST_F(StartupSequence, DISABLED_QuickMenus) {
  // Variant 0 is the default model, variant 1 an ice model, and variant 2 a unit whose stored
  // "SQCD" 1 and "SRDF" 0 keep the factory reset from running.
  int variant = TEST_STARTUP_iVariant();
  if (variant == 1) TEST_STARTUP_rConfig().settings = {{"SMDL", s_iceModel()}};
  if (variant == 2) TEST_STARTUP_rConfig().settings = {{"SQCD", 1}, {"SRDF", 0}};
  TEST_STARTUP_vRunTask();
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
  if (variant == 2) {
    // Not after a factory reset: no reset, no quick menus.
    EXPECT_EQ(r.factoryResets, 0);
    EXPECT_EQ(s_count(r, "quick") + s_count(r, "slider"), 0);
    return;
  }
  const TEST_MENU_CALL* language = s_menu(r, "quick", "Language");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->priority, 153u);
  EXPECT_EQ(language->choices.size(), 23u);
  const TEST_MENU_CALL* water = s_menu(r, "quick", "Water Type");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->priority, 416u);
  EXPECT_EQ(water->id, FCID("SSWA"));
  EXPECT_EQ(water->choices, (std::vector<std::string>{"Fresh", "Salt (shallow)", "Salt (deep)"}));
  // The menu order differs from the stored numbers: the second choice, "Salt (shallow)", is stored
  // as 2 and the third, "Salt (deep)", as 1.
  EXPECT_EQ(water->values, (std::vector<U32>{0, 2, 1}));
  DB_ATTRIBUTES a = {};
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SSWA"), nullptr, nullptr, &a));
  EXPECT_STREQ(a.ppcText[0], "Water Type");
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SSWA"), 2, 6));  // held at priority 5
  const TEST_MENU_CALL* depth = s_menu(r, "slider", "Max Depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->priority, 415u);
  EXPECT_EQ(depth->id, FCID("SSMD"));
  EXPECT_EQ(depth->left, "Auto");
  // One range per unit, not conversions of a single one: 250 fathoms equal 1500 feet, but 500
  // metres are about 1640 feet.
  ASSERT_EQ(depth->limits.size(), 4u);
  EXPECT_EQ(depth->limits[0].Units, U_FEET);
  EXPECT_EQ(depth->limits[0].fMinimum, 1.0f);
  EXPECT_EQ(depth->limits[0].fMaximum, 1500.0f);
  EXPECT_EQ(depth->limits[1].Units, U_METRES);
  EXPECT_EQ(depth->limits[1].fMaximum, 500.0f);
  EXPECT_EQ(depth->limits[2].Units, U_FATHOMS);
  EXPECT_EQ(depth->limits[2].fMaximum, 250.0f);
  EXPECT_EQ(depth->limits[3].Units, U_NONE);
  EXPECT_EQ(depth->limits[3].fMaximum, 10.0f);
  ASSERT_EQ(depth->levels.size(), 4u);
  EXPECT_EQ(depth->levels[0].fStep1, 50.0f);
  EXPECT_EQ(depth->levels[1].fStep2, 45.0f);
  EXPECT_EQ(depth->levels[2].fStep1, 10.0f);
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SSMD"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_DEPTH);
  EXPECT_EQ(TEST_STARTUP_u32Value("SSMD"), 0u);
  const TEST_MENU_CALL* transducer = s_menu(r, "quick", "Connected Transducer");
  ASSERT_NE(transducer, nullptr);
  EXPECT_EQ(transducer->priority, 435u);
  EXPECT_EQ(transducer->id, FCID("LSTS"));
  EXPECT_EQ(transducer->values, (std::vector<U32>{15, 17, 18, 4, 1}));
  for (const TEST_MENU_CALL& m : r.menus) {
    if (m.kind == "quick" || m.kind == "slider") {
      EXPECT_EQ(m.level, 1u) << m.name;
    }
  }
  // Both are looked up before the split, since variant 0 requires their absence and variant 1
  // their content.
  const TEST_MENU_CALL* zone = s_menu(r, "quick", "Local Time Zone");
  const TEST_MENU_CALL* dst = s_menu(r, "quick", "Daylight Saving Time");
  if (variant == 0) {
    EXPECT_EQ(zone, nullptr);
    EXPECT_EQ(dst, nullptr);
    return;
  }
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->id, FCID("SLTZ"));
  ASSERT_EQ(zone->values.size(), 35u);
  // Offsets are minutes kept in an unsigned item, so the western ones need the cast: -660 is 11
  // hours behind GMT, and the last entry, 840, is 14 hours ahead.
  EXPECT_EQ(static_cast<S32>(zone->values.front()), -660);
  EXPECT_EQ(zone->values[12], 0u);
  EXPECT_EQ(zone->choices[12], "GMT (UTC)");
  EXPECT_EQ(zone->values.back(), 840u);
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(dst->id, FCID("SDST"));
  EXPECT_EQ(dst->values, (std::vector<U32>{0, 1}));
}
TEST(StartupSequenceCases, QuickMenusOnlyAfterAFactoryReset) {
  // Checked in the parent, because a result of 0 stored as "SMDL" would become the default model
  // and variant 1 would fail for a misleading reason.
  ASSERT_NE(s_iceModel(), 0u);
  for (int i = 0; i < 3; i++) s_expectCase("QuickMenus", i);
}

}  // namespace
