// The info task (run for real beside the real menu task, each case in a child process), its
// palettes and the readout placement of other tasks (U_INFO_).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/raster/color.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "ui/info/t_info.h"
#include "ui/alarm/t_alarm_timer.h"
#include "ui/info/u_info.h"
#include "ui/menu/u_menu.h"
#include "ui/ui_seams.h"
#include "gfx/text/u_wstring.h"

namespace {

// What the task's seams saw.
struct Seen {
  // Guards calls: the seams add to it from the info task's thread while the test thread counts, so
  // both methods take the lock for their whole access.
  std::mutex lock;
  std::vector<std::string> calls;
  void add(const std::string& s) {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(s);
  }
  // Compares whole strings, arguments included, so "timer 1000 1000 ..." with another semaphore
  // number is not counted.
  size_t count(const std::string& s) {
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (const std::string& c : calls) n += c == s;
    return n;
  }
};
Seen s_seen;

// Records the request instead of starting a clock, so no tick comes by itself and a test gives
// SEMA_TIMER_INFO by hand when it wants one. The static slot gives the caller a non-null timer
// whose address stays valid after the return.
TIMER_INFO* s_timerStart(TIMER_INFO*, U32 start, U32 recur, SEMA sema) {
  s_seen.add("timer " + std::to_string(start) + " " + std::to_string(recur) + " " + std::to_string(sema));
  static TIMER_INFO slot;
  return &slot;
}
// Notes the signal and does not pass it on. The tests' own L_SEMA_Signal calls go past this seam,
// so they reach the real semaphore and leave no entry in s_seen.
ERC s_signal(SEMA sema) {
  s_seen.add("signal " + std::to_string(sema));
  return 0;
}
// Starts from an all-zero struct, so the members not assigned here stay null. It has static
// storage because UI_vSetSeams gets its address and the task runs on after that call.
const UI_SEAMS s_seams = [] {
  UI_SEAMS s = {};
  s.L_TIMER_Start = s_timerStart;
  s.L_SEMA_Signal = s_signal;
  return s;
}();

void s_vPost(CMD_ID cmd) {
  // The message travels as a pointer, so it needs a heap block that outlives this function;
  // nothing here frees it after the send. Clearing it first keeps stray heap bytes out of the
  // fields other than Cmd.
  void* block = H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(block, 0, sizeof(GENERIC_MESSAGE));
  static_cast<GENERIC_MESSAGE*>(block)->Cmd = cmd;
  L_MBOX_Send(M_INFO, block, NORMAL_PRIORITY, 0);
}

// The info task has handled everything posted to its mailbox so far once it answers a marker
// posted after it (a command it ignores). SEMA_INFOBOX_UPDATE and the blink clock wake it apart
// from its mailbox: a marker may be answered before such a wake-up is handled (the drain that
// takes an earlier message takes the marker too), so after a signal the tests wait for what its
// handling shows.
void s_vInfoSync(void) { EXPECT_TRUE(TEST_MailboxSync(M_INFO, CMD_ID_SHUTDOWN, SEMA_GMSG_FCID)); }

// Run-time counterpart of FCID for ids that come from tables as plain pointers. It copies the
// first four characters in memory order, so text must hold at least four; the terminator is not
// part of the id.
FOURCHARID s_id(const char* text) {
  FOURCHARID id = 0;
  memcpy(&id, text, 4);
  return id;
}

// Reads an item's value and ignores whether the fetch succeeded. The odd start value keeps a fetch
// that leaves v alone from passing for a stored 0. The parameter type takes just literals of four
// characters plus the terminator.
U32 s_u32(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// Runs body in a child with the menu task, the "Setup" tab and the info task started.
void s_vRunCase(const std::function<void()>& before, const std::function<void()>& body) {
  // Expectations that fail in the child are not seen by the parent's test run, so the result comes
  // back as the exit status: 0 passed, 1 an expectation failed, 2 the menu task did not start, 3
  // the info task never published its mailbox.
  ChildResult r = TEST_RunInChild(
      [&] {
        if (!TEST_MENU_bStart()) _exit(2);
        // The tab has to exist before the info task adds its setup items to it; the tests later
        // look them up under SETUP_TAB_PRIORITY.
        U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
        TEST_MENU_vSync();
        // Set ahead of the task start, so that even the task's first timer or signal call is
        // recorded.
        UI_vSetSeams(&s_seams);
        // Runs while the database is up but the info task is not, which is how a case plants
        // values that the task finds as already saved.
        before();
        TEST_StartTask(TASK_INFOTASK, [] { T_INFO_vMain(); });
        // "TINF" holding M_INFO shows that the task has published its mailbox; the sync after it
        // lets the start-up work finish before the body looks at anything.
        if (!TEST_WaitFor([] { return s_u32("TINF") == M_INFO; })) _exit(3);
        s_vInfoSync();
        body();
        // _exit skips the flushing of stdio buffers, so without this the text of failed
        // expectations could be lost. It is used because the tasks' threads are still running and
        // must not meet the destructors of statics.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A sanitizer report need not change the exit status, so the child's error output is searched as
  // well.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// Stores a choice: the entry id holds the id of the item it shows, and its text table is the name
// offered in the menus. For example "BDEP" holds "IDEP" and is listed as "Depth". A null name is
// allowed.
void s_vChoice(const char (&id)[5], const char (&shows)[5], DB_TEXT_TABLE name) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), FCID(shows), P_NORMAL, D_FCID, name, DB_NEVER_EXPIRES);
}

// Finds an item by entry 0 of its title table, the English one, and skips items without a title.
// The result points into list, so it must not be used after that snapshot goes or changes; null
// means no such title.
const menu_item* s_item(const T_MENU_LIST_SNAPSHOT& list, const char* title) {
  for (const menu_item& item : list.items) {
    if (item.pMenuTitle != nullptr && strcmp(item.pMenuTitle[0], title) == 0) return &item;
  }
  return nullptr;
}

// Looks through the registered sub menus alone, since an unregistered place may hold stale data.
// The result points into s, and null means that the menu is not registered under that name.
const T_MENU_LIST_SNAPSHOT* s_subMenu(const T_MENU_SNAPSHOT& s, const char* name) {
  for (int i = 0; i < MENU_NUM_SUB_MENUS; i++) {
    if (s.subMenuRegistered[i] && s.subMenus[i].name != nullptr && strcmp(s.subMenus[i].name[0], name) == 0) {
      return &s.subMenus[i];
    }
  }
  return nullptr;
}

// The names offered by a slot selector, in order, in language nLang.
std::string s_choices(const menu_item* item, U32 nLang = 0) {
  // Joins column nLang of the selection list with commas and no blanks. A missing item gives "(no
  // item)", which a failed comparison shows apart from an empty list.
  std::string out;
  if (item == nullptr) return "(no item)";
  for (U32 i = 0; i < item->parameters.selector.numberSelections; i++) {
    if (!out.empty()) out += ",";
    out += item->parameters.selector.pSelectionList[i][nLang];
  }
  return out;
}

// Follows the task from start-up through the run command to one tick of the blink clock. The
// phases share one child, so the order matters: the checks for absent menus and clock must come
// before CMD_ID_RUN_SYSTEM is posted.
TEST(InfoTask, StartPublishesMailboxSettingsAndTimer) {
  s_vRunCase(
      [] {
        // A saved value (priority 2) outlives the defaults written at 15.
        H_DATABASE_bUpdateEverythingU32(FCID("SIS2"), FCID("BXYZ"), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
      },
      [] {
        DB_ATTRIBUTES a{};
        U32 v = 0;
        ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TINF"), &v, nullptr, &a));
        // s_vRunCase has already waited for "TINF" to equal M_INFO, so this line fixes the mailbox
        // number itself.
        EXPECT_EQ(v, 12u);
        EXPECT_EQ(a.DataType, D_MAILBOX);
        EXPECT_EQ(s_u32("SIS1"), FCID("BDEP"));
        EXPECT_EQ(s_u32("SIS2"), FCID("BXYZ"));
        // "SIS2" is left out because it keeps the saved "BXYZ"; "SIS1" is checked above.
        const char* defaults[][2] = {{"SIS3", "BPOS"}, {"SIS4", "BTMO"}, {"SIS5", "BSPD"}, {"SIS6", "BVLT"},
                                     {"SC50", "BDEP"}, {"SC51", "BHDG"}, {"SC52", "QBRG"}, {"SC53", "QCTD"},
                                     {"SC54", "QTSP"}, {"SC55", "BVLT"}};
        for (auto& row : defaults) {
          const U32 want = s_id(row[1]);
          U32 got = 0;
          ASSERT_TRUE(H_DATABASE_bFetchU32(s_id(row[0]), &got, nullptr, &a));
          EXPECT_EQ(got, want) << row[0];
          EXPECT_EQ(a.DataType, D_FCID) << row[0];
        }
        EXPECT_EQ(s_u32("SDBO"), 1u);
        EXPECT_EQ(s_u32("SFMT"), 1u);
        ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("ITAW"), &v, nullptr, &a));
        EXPECT_EQ(v, 0u);
        EXPECT_EQ(a.DataType, D_TIME);
        // "BTAW" is the task's own choice entry: it names "ITAW" and carries the text "Timer".
        // That is why "Timer" turns up in the lists of later cases that announce no such choice.
        ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("BTAW"), &v, nullptr, &a));
        EXPECT_EQ(v, FCID("ITAW"));
        EXPECT_EQ(a.DataType, D_FCID);
        // Stops the case here if there is no text table, since the next line reads its first
        // entry.
        ASSERT_NE(a.ppcText, nullptr);
        EXPECT_STREQ(a.ppcText[0], "Timer");
        // No blink clock and no menus before the run state.
        EXPECT_EQ(s_seen.count("timer 1000 1000 " + std::to_string(SEMA_TIMER_INFO)), 0u);
        EXPECT_EQ(s_item(TEST_MENU_Snapshot().tabs[SETUP_TAB_PRIORITY], "Digital Readouts"), nullptr);
        // An update request ahead of the run state must not build the slot menus, although the
        // same signal rebuilds them later.
        L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        s_vInfoSync();
        EXPECT_EQ(s_subMenu(TEST_MENU_Snapshot(), "Select Readouts"), nullptr);
        // The run state: menus, and the blink clock every 1000 ms.
        s_vPost(CMD_ID_RUN_SYSTEM);
        s_vInfoSync();
        const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
        for (const char* title : {"Digital Readouts", "Digits Format", "Units - Depth", "Select Readouts",
                                  "Select Nav Readouts"}) {
          EXPECT_NE(s_item(s.tabs[SETUP_TAB_PRIORITY], title), nullptr) << title;
        }
        EXPECT_EQ(s_seen.count("timer 1000 1000 " + std::to_string(SEMA_TIMER_INFO)), 1u);
        // A repeated run command must not start a second blink clock, so the count stays at 1.
        s_vPost(CMD_ID_RUN_SYSTEM);
        s_vInfoSync();
        EXPECT_EQ(s_seen.count("timer 1000 1000 " + std::to_string(SEMA_TIMER_INFO)), 1u);
        // A tick: the blink phase toggles, the countdown timer is checked (a running countdown
        // of 10 minutes writes the seconds left to "ITAW"), the views redrawn.
        H_DATABASE_bUpdateEverythingU32(FCID("STAW"), 600, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
        // The 600 seconds are stored before the setting is loaded, and the setting is loaded
        // before the countdown starts.
        T_ALARM_vLoadTimerSetting();
        T_ALARM_vStartTimer();
        // A value far above 600, so that a write of the seconds left cannot be taken for it. The
        // sync below shows that handling a mailbox message leaves it alone; the change may come
        // from the tick alone.
        constexpr U32 kUnchecked = 0xC0FFEE;
        H_DATABASE_bUpdateEverythingU32(FCID("ITAW"), kUnchecked, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
        s_vInfoSync();
        EXPECT_EQ(s_u32("ITAW"), kUnchecked);
        // Both states are read before the signal, because the task may handle it as soon as it is
        // given.
        const BOOLEAN before = T_INFO_bBlinkState();
        const int prop = T_INFO_nPropIconId();
        L_SEMA_Signal(SEMA_TIMER_INFO);
        EXPECT_TRUE(TEST_WaitFor([&] { return T_INFO_bBlinkState() != before; }));
        EXPECT_TRUE(TEST_WaitFor([] { return s_seen.count("signal " + std::to_string(SEMA_VIEW_UPDATE)) == 1; }));
        EXPECT_TRUE(TEST_WaitFor([] { return s_u32("ITAW") != kUnchecked; }));
        EXPECT_LE(s_u32("ITAW"), 600u);
        // The lower bound leaves ten seconds for a slow run: a tick handled after two seconds
        // would write about 598 and still pass.
        EXPECT_GE(s_u32("ITAW"), 590u);
        // The icon number runs 0, 1, 2 and back to 0: from 2 it goes to (2 + 1) % 3 = 0. It is
        // read after the waits above, when the tick's work has shown.
        EXPECT_EQ(T_INFO_nPropIconId(), (prop + 1) % 3);
      });
}

TEST(InfoTask, ChoiceListsAreSortedWithOff) {
  s_vRunCase([] {},
             [] {
               // No "B" items (the task's own timer choice taken away): only "Off".
               H_DATABASE_vDeleteEntry(FCID("BTAW"));
               s_vPost(CMD_ID_RUN_SYSTEM);
               s_vInfoSync();
               const T_MENU_LIST_SNAPSHOT* sub = s_subMenu(TEST_MENU_Snapshot(), "Select Readouts");
               ASSERT_NE(sub, nullptr);
               EXPECT_EQ(TEST_MENU_Titles(*sub), "Readout 1,Readout 2,Readout 3,Readout 4,Readout 5,Readout 6");
               EXPECT_EQ(s_choices(s_item(*sub, "Readout 1")), "Off");
               // Choices announced later, one without a name (never listed), one before "Off".
               s_vChoice("BDEP", "IDEP", TEST_MENU_Text("Depth"));
               s_vChoice("BSPD", "ISPD", TEST_MENU_Text("Speed"));
               s_vChoice("BAAA", "IAAA", TEST_MENU_Text("Air Temp"));
               s_vChoice("BNON", "INON", nullptr);
               // A "Q" entry is expected in the nav menu and not in the basic one, while the "B"
               // entries appear in both.
               s_vChoice("QBRG", "IBRG", TEST_MENU_Text("Bearing"));
               L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
               // Takes a new snapshot at each call, as the wait below must see the lists change,
               // and copes with a menu that is not there at that moment.
               auto choices = [](const char* menu, const char* title) {
                 const T_MENU_LIST_SNAPSHOT* list = s_subMenu(TEST_MENU_Snapshot(), menu);
                 return list == nullptr ? std::string("(no menu)") : s_choices(s_item(*list, title));
               };
               EXPECT_TRUE(TEST_WaitFor("the new choices in both slot menus", [&] {
                 // "Off" is sorted among the names like the others: "Air Temp" and "Depth" come
                 // before it, "Speed" after it.
                 return choices("Select Readouts", "Readout 6") == "Air Temp,Depth,Off,Speed" &&
                        choices("Select Nav Readouts", "Readout 1") == "Air Temp,Bearing,Depth,Off,Speed";
               })) << choices("Select Readouts", "Readout 6") << " / " << choices("Select Nav Readouts", "Readout 1");
               const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
               const T_MENU_LIST_SNAPSHOT* basic = s_subMenu(s, "Select Readouts");
               const T_MENU_LIST_SNAPSHOT* nav = s_subMenu(s, "Select Nav Readouts");
               ASSERT_NE(basic, nullptr);
               ASSERT_NE(nav, nullptr);
               // Each selector writes to its own setting. The basic ones count from 1, so "Readout
               // 2" is "SIS2"; the nav ones count from "SC50", so "Readout 6" is "SC55".
               EXPECT_EQ(s_item(*basic, "Readout 2")->parameters.selector.FourCharId, FCID("SIS2"));
               EXPECT_EQ(s_item(*nav, "Readout 6")->parameters.selector.FourCharId, FCID("SC55"));
               // The value array runs parallel to the sorted names. Index 1 is "Depth" in "Air
               // Temp,Depth,Off,Speed", and its value is the choice "BDEP", not the item "IDEP" it
               // shows.
               EXPECT_EQ(s_item(*basic, "Readout 1")->parameters.selector.pSelectionValueArray[1], FCID("BDEP"));
             });
}

// Text tables whose German entries sort the other way round.
DB_TEXT_TABLE s_twoLanguages(const char* english, const char* german) {
  // The vector has its eight tables from the start and never grows, so the pointers handed out
  // stay valid. Each call uses up one table, which allows eight calls in a process.
  static std::vector<std::array<const char*, 27>> tables(8);
  static int used = 0;
  std::array<const char*, 27>& t = tables[used++];
  t.fill(english);
  t[LANGUAGE_GERMAN] = german;
  return t.data();
}

// The two choices swap names between English and German, so the sorted text reads the same in both
// languages and the value array tells which choice comes first.
TEST(InfoTask, LanguageChangeSortsAnew) {
  s_vRunCase([] {},
             [] {
               s_vChoice("BONE", "IONE", s_twoLanguages("Alpha", "Zulu"));
               s_vChoice("BTWO", "ITWO", s_twoLanguages("Zulu", "Alpha"));
               s_vPost(CMD_ID_RUN_SYSTEM);
               s_vInfoSync();
               const menu_item* item = s_item(*s_subMenu(TEST_MENU_Snapshot(), "Select Readouts"), "Readout 1");
               EXPECT_EQ(s_choices(item), "Alpha,Off,Timer,Zulu");
               EXPECT_EQ(item->parameters.selector.pSelectionValueArray[0], FCID("BONE"));
               H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), LANGUAGE_GERMAN, P_NORMAL, D_UNKNOWN, nullptr,
                                               DB_NEVER_EXPIRES);
               // The language setting is stored first, then made current. The test posts no
               // rebuild command of its own; after this call a mailbox sync is enough for the new
               // order to show.
               U_WSTRING_vUpdateCurrentLanguage();
               s_vInfoSync();
               // Looked up again, since the rebuild may have replaced the item found before.
               item = s_item(*s_subMenu(TEST_MENU_Snapshot(), "Select Readouts"), "Readout 1");
               EXPECT_EQ(item->parameters.selector.pSelectionValueArray[0], FCID("BTWO"));
               EXPECT_EQ(s_choices(item, LANGUAGE_GERMAN), "Alpha,Off,Timer,Zulu");
             });
}

// Item tables holding only the English entry (as some tasks' items have) sort by that text in
// every language, widened in the 16-bit ones, beside tables with an entry in each language.
const char* const s_pcDepthInEveryLanguage[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Depth");
// An initializer shorter than the array leaves the other entries null, so sorting in another
// language finds no text of its own here and has to use entry 0.
const char* const s_pcVoltageInEnglishOnly[DB_LANGUAGE_COUNT] = {"Voltage"};

TEST(InfoTask, EnglishOnlyChoiceNamesSortInEveryLanguage) {
  // Index 26 is the last one in a text table of 27 entries. Each language gets its own child, so
  // no choice or setting carries over.
  for (const U32 language : {static_cast<U32>(LANGUAGE_GERMAN), static_cast<U32>(LANGUAGE_JAPANESE), 26u}) {
    SCOPED_TRACE("language " + std::to_string(language));
    s_vRunCase([] {},
               [language] {
                 H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), language, P_NORMAL, D_UNKNOWN, nullptr,
                                                 DB_NEVER_EXPIRES);
                 U_WSTRING_vUpdateCurrentLanguage();
                 s_vChoice("BVLT", "IVLT", s_pcVoltageInEnglishOnly);
                 s_vChoice("BDEP", "IDEP", s_pcDepthInEveryLanguage);
                 s_vPost(CMD_ID_RUN_SYSTEM);
                 s_vInfoSync();
                 const menu_item* item = s_item(*s_subMenu(TEST_MENU_Snapshot(), "Select Readouts"), "Readout 1");
                 // Reads the English column whatever the language is, because the other entries of
                 // the "Voltage" table are null and cannot be appended to a string.
                 EXPECT_EQ(s_choices(item), "Depth,Off,Timer,Voltage");
               });
  }
}

// In view 157 both slot menus stay registered but hold no items; going to view 53 brings the six
// slots back.
TEST(InfoTask, NmeaViewsEmptyTheSlotMenus) {
  s_vRunCase([] {},
             [] {
               s_vChoice("BDEP", "IDEP", TEST_MENU_Text("Depth"));
               s_vPost(CMD_ID_RUN_SYSTEM);
               s_vInfoSync();
               // The slot menus' sizes as "basic/nav".
               auto sizes = [] {
                 const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
                 std::string out;
                 for (const char* name : {"Select Readouts", "Select Nav Readouts"}) {
                   const T_MENU_LIST_SNAPSHOT* list = s_subMenu(s, name);
                   // "none" sets a menu that is not registered apart from one that is registered
                   // and empty, which gives "0".
                   out += (out.empty() ? "" : "/") + (list == nullptr ? std::string("none") : std::to_string(list->items.size()));
                 }
                 return out;
               };
               ASSERT_EQ(sizes(), "6/6");
               H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 157, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
               L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
               EXPECT_TRUE(TEST_WaitFor("empty slot menus in an NMEA view", [&] { return sizes() == "0/0"; })) << sizes();
               // Changes the value alone; the entry was created with its type and lifetime above.
               H_DATABASE_bUpdateValueU32(FCID("CVEW"), 53, P_NORMAL);
               L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
               EXPECT_TRUE(TEST_WaitFor("six slots again in another view", [&] { return sizes() == "6/6"; })) << sizes();
             });
}

TEST(InfoTask, FactoryResetRestoresOverSavedValues) {
  s_vRunCase(
      [] {
        // Covers both groups of slots and two plain settings. The value 7 equals none of their
        // defaults, so a restored default can be told from a saved value.
        for (const char* id : {"SIS1", "SC55", "SDBO", "SFMT"}) {
          H_DATABASE_bUpdateEverythingU32(s_id(id), 7, P_NORMAL, D_FCID, nullptr,
                                          DB_NEVER_EXPIRES);
        }
      },
      [] {
        // Shows first that the saved values survived the task's start; otherwise the defaults
        // found after the reset would prove nothing.
        EXPECT_EQ(s_u32("SIS1"), 7u);
        EXPECT_EQ(s_u32("SDBO"), 7u);
        s_vPost(CMD_ID_RESET_POS);
        s_vInfoSync();
        EXPECT_EQ(s_u32("SIS1"), FCID("BDEP"));
        EXPECT_EQ(s_u32("SC55"), FCID("BVLT"));
        EXPECT_EQ(s_u32("SDBO"), 1u);
        EXPECT_EQ(s_u32("SFMT"), 1u);
      });
}

TEST(InfoPalette, EntriesByUserPalette) {
  TEST_vServiceInit();
  struct Row {
    U32 palette;
    COLOR colors[4];
    BOOLEAN inverted;
  };
  // In the two inverted rows entry 128 is the dark end and entry 131 white; in the others it is
  // the reverse. Palette 7 is expected to get the same colours as palette 0.
  const Row rows[] = {{2, {0x2815, 0x7BFF, 0x8C94, 0xFFFF}, TRUE},
                      {3, {0x0000, 0x5AF5, 0x424A, 0xFFFF}, TRUE},
                      {0, {0xFFFF, 0xB5B4, 0x424A, 0x0000}, FALSE},
                      {7, {0xFFFF, 0xB5B4, 0x424A, 0x0000}, FALSE}};
  for (const Row& row : rows) {
    // Entries 127 and 132 lie on either side of the four that are written, 128 to 131. Marking
    // them shows a write that goes one too far.
    gCOLOR_pcolColorTable[127] = 0x1111;
    gCOLOR_pcolColorTable[132] = 0x2222;
    T_INFO_vApplyPalette(row.palette);
    for (int i = 0; i < 4; i++) EXPECT_EQ(gCOLOR_pcolColorTable[128 + i], row.colors[i]) << row.palette << " " << i;
    EXPECT_EQ(gCOLOR_pcolColorTable[127], 0x1111);
    EXPECT_EQ(gCOLOR_pcolColorTable[132], 0x2222);
    EXPECT_EQ(T_INFO_bUseInvertedXTEBoatIcon(), row.inverted);
    EXPECT_EQ(T_INFO_u32Palette(), row.palette);
  }
  T_INFO_vSetAlpha(0x12345678);
  // The low byte is kept: 0x12345678 gives 0x78, as 0xABCD gives 0xCD below.
  EXPECT_EQ(T_INFO_u8Alpha(), 0x78);
  EXPECT_EQ(T_INFO_u8ConvertAlphaVector(0xABCD), 0xCD);
}

// ---- Readout placement by other tasks

class SelectBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
  }
  void SetUp() override {
    // The recorded requests live on between cases in one process and are limited to five, so each
    // case has to start with none.
    U_INFO_vForgetRequests();
    // All six slots are filled, so a case empties just the slots in which an item may land.
    for (int i = 1; i <= 6; i++) s_vSlot(i, FCID("BFUL"));
  }
  static void s_vSlot(int i, U32 value) {
    // Builds "SIS1" to "SIS6" at run time; adding i to '0' works for a single digit only.
    const char id[5] = {'S', 'I', 'S', static_cast<char>('0' + i), '\0'};
    H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  static U32 s_slot(int i) {
    const char id[5] = {'S', 'I', 'S', static_cast<char>('0' + i), '\0'};
    // A slot without an entry reads as 0, the same as a slot that was emptied.
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

// The steps build on each other: "BSPD" placed in slot 1 by the first is the item already shown in
// the second, and the fourth needs slots 1 to 5 full.
TEST_F(SelectBox, Rules) {
  // Desired slot 3, only slot 1 empty: slot 1 receives the item.
  s_vSlot(1, 0);
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BSPD"), 3));
  EXPECT_EQ(s_slot(1), FCID("BSPD"));
  // Already in a slot: TRUE and nothing changes.
  s_vSlot(4, 0);
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BSPD"), 4));
  // Slot 4 was both wanted and empty, so its 0 shows that the search for the item in the slots
  // comes before the placement.
  EXPECT_EQ(s_slot(4), 0u);
  // The desired slot when it is empty.
  EXPECT_TRUE(U_INFO_bSelectBox(FCID("BTMP"), 4));
  EXPECT_EQ(s_slot(4), FCID("BTMP"));
  // All full: FALSE; slots 0 and 6 are refused; slot 6 is never touched.
  s_vSlot(6, 0);
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BVLT"), 2));
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BVLT"), 0));
  EXPECT_FALSE(U_INFO_bSelectBox(FCID("BVLT"), 6));
  EXPECT_EQ(s_slot(6), 0u);
}

TEST_F(SelectBox, FiveRequestsAtMostFromAnyThread) {
  s_vSlot(5, 0);
  std::vector<std::thread> threads;
  std::atomic<int> accepted{0};
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&accepted, t] {
      // The eight threads make 24 requests in all. The wanted slot stays within 1 to 5: t = 7 and
      // i = 2 give 1 + 9 % 5 = 5.
      for (int i = 0; i < 3; i++) accepted += U_INFO_bDisplayInInfoBox(FCID("BSPD"), 1 + (t + i) % 5) ? 1 : 0;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(U_INFO_u32Requests(), 5u);
  EXPECT_EQ(accepted.load(), 5);
  // Slot 5 was the only empty one, so the item lands there whichever request comes first. The
  // later accepted requests find it already placed and still count towards the five.
  EXPECT_EQ(s_slot(5), FCID("BSPD"));
  // The sixth request changes nothing.
  s_vSlot(2, 0);
  EXPECT_FALSE(U_INFO_bDisplayInInfoBox(FCID("BTMP"), 2));
  EXPECT_EQ(s_slot(2), 0u);
  // Replaying puts the recorded item back after a reset of the slots.
  s_vSlot(5, FCID("BFUL"));
  U_INFO_vReinitializeInfoBoxes();
  // With slot 5 full again, slot 2 is the only empty one, so the replay puts "BSPD" there
  // whichever slots were asked for.
  EXPECT_EQ(s_slot(2), FCID("BSPD"));
}

}  // namespace
