// Text tables read in every language: each entry must read whole in its language's text form
// (8-bit in languages 0-21, big-endian 16-bit ending in two zero bytes in 22-26). An 8-bit
// English text left in a 16-bit slot is measured past its end (ASan reports the overread) and
// shows as units with a non-zero high byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/view/t_view_list.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/unit_seams.h"
#include "gfx/gfx_seams.h"
#include "support/service_fixture.h"
#include "ui/alarm/t_alarm.h"
#include "ui/info/t_info_format.h"
#include "ui/keys/t_keyboard.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_hot_draw.h"
#include "ui/menu/t_menu_keys.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

namespace {

// Tables built by the shared helper from texts at its edges: no characters at all, and a byte
// above 0x7F (the degree sign of the 8-bit fonts) that must widen to {0, 0xB0}.
const char* const Empty_Text[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("");
// The hexadecimal escape has to stay last in its literal, because it takes in every hex digit that
// follows it.
const char* const Degrees_Text[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("5\xB0");
const T_INFO_TEXT Readout_Text("Readout 1");

// One table under test. The cases own nothing: name goes into failure traces only, and english is
// a plain 8-bit text that s_expected turns into the form of the language being checked.
struct TABLE_CASE {
  const char* name;
  // Indexed directly with the language number, so it needs an entry for each value from 0 to
  // DB_LANGUAGE_COUNT - 1.
  DB_TEXT_TABLE table;
  const char* english;  // the text every language shows until translations exist
};

// The list is built on the first call, which comes from a running test, so Readout_Text at
// namespace scope has been constructed by the time its row is made. Later calls return the same
// list.
const std::vector<TABLE_CASE>& s_cases() {
  static const std::vector<TABLE_CASE> cases = {
      {"helper: empty", Empty_Text, ""},
      {"helper: byte above 0x7F", Degrees_Text, "5\xB0"},
      {"T_INFO_TEXT", Readout_Text, "Readout 1"},
      {"startup Views", menu_text::Views, "Views"},
      {"startup Alarms", menu_text::Alarms, "Alarms"},
      {"startup Setup", menu_text::Setup, "Setup"},
      {"startup Accessories", menu_text::Accessories, "Accessories"},
      {"startup Language", menu_text::Language, "Language"},
      {"startup Sonar", menu_text::Sonar, "Sonar"},
      {"startup Water_Type", menu_text::Water_Type, "Water Type"},
      {"startup Max_Depth", menu_text::Max_Depth, "Max Depth"},
      {"startup Connected_Transducer", menu_text::Connected_Transducer, "Connected Transducer"},
      {"startup Local_Time_Zone", menu_text::Local_Time_Zone, "Local Time Zone"},
      {"startup Daylight_Saving_Time", menu_text::Daylight_Saving_Time, "Daylight Saving Time"},
      {"startup Demonstration", menu_text::Demonstration, "Demonstration"},
      {"startup Off", menu_text::Off, "Off"},
      {"startup Visible", menu_text::Visible, "Visible"},
      {"startup Normal", menu_text::Normal, "Normal"},
      {"startup Simulator", menu_text::Simulator, "Simulator"},
      {"startup System_Status", menu_text::System_Status, "System Status"},
      {"startup PC_Connect", menu_text::PC_Connect, "PC Connect"},
      {"menu User_Mode", menu_text::User_Mode, "User Mode"},
      {"menu Angler", menu_text::Angler, "Angler"},
      {"menu Custom", menu_text::Custom, "Custom"},
      {"menu open Radar_Installation_Warning", menu_open_text::Radar_Installation_Warning,
       "Change to a radar view before adjusting the installation settings"},
      {"keyboard Shutdown_In_Seconds", keyboard_text::Shutdown_In_Seconds, "Shutdown in {#} seconds"},
      {"keyboard Shutting_Down", keyboard_text::Shutting_Down, "Shutting Down..."},
      {"keyboard Restore_Defaults", keyboard_text::Restore_Defaults, "Restore Defaults"},
      {"menu keys Asian_Mode", menu_keys_text::Asian_Mode, "Asian Mode"},
      {"menu keys International_Mode", menu_keys_text::International_Mode, "International Mode"},
      {"menu keys Language_Mode_Warning", menu_keys_text::Language_Mode_Warning,
       "WARNING: Changing language mode will delete all waypoints, routes, and tracks, restore defaults, and "
       "restart the unit.  Do you want to continue?"},
      {"menu draw Confirm", menu_draw_text::Confirm, "Confirm:"},
      {"menu draw No", menu_draw_text::No, "No"},
      {"menu draw Yes", menu_draw_text::Yes, "Yes"},
      {"hot menu Views", menu_hot_text::Views, "Views"},
      {"hot menu Quick_Setup", menu_hot_text::Quick_Setup, "Quick Setup"},
      {"hot menu Choose_Settings", menu_hot_text::Choose_Settings, "Choose settings and EXIT to continue"},
      {"menu strings Hidden", Hidden, "Hidden"},
      {"menu strings Freq_MHz", Freq_MHz, "MHz"},
      {"menu strings Freq_kHz", Freq_kHz, "kHz"},
      {"menu strings No_Menus_Available", No_Menus_Available, "No Menus Available"},
      {"controls Circle", Circle, "Circle"},
      {"alarm Lost_Source", alarm_text::Lost_Source, "Lost Source"},
      {"alarm Confirm", alarm_text::Confirm, "Confirm:"},
      {"alarm NMEA2K_Depth", alarm_text::NMEA2K_Depth, "NMEA2K Depth"},
      {"alarm NMEA2K_Engine", alarm_text::NMEA2K_Engine, "NMEA2K Engine"},
      {"alarm NMEA2K_Environment", alarm_text::NMEA2K_Environment, "NMEA2K Environment"},
      {"view Views", view_text::Views, "Views"},
      {"view Hidden", view_text::Hidden, "Hidden"},
      {"view Visible", view_text::Visible, "Visible"},
      {"view Active_Pane", view_text::Active_Pane, "Active Pane"},
      {"view Left", view_text::Left, "Left"},
      {"view Right", view_text::Right, "Right"},
      {"view Upper", view_text::Upper, "Upper"},
      {"view Lower", view_text::Lower, "Lower"},
      {"view Middle", view_text::Middle, "Middle"},
      {"view Split_Position", view_text::Split_Position, "Split Position"},
      {"view Setup", view_text::Setup, "Setup"},
      {"view Accessories", view_text::Accessories, "Accessories"},
      {"view Simulation_Playback_Messages", view_text::Simulation_Playback_Messages,
       "/Simulation Playback Messages"},
      {"view Screen_Snapshot_Waypoint", view_text::Screen_Snapshot_Waypoint, "Screen Snapshot Waypoint"},
      {"view Off", view_text::Off, "Off"},
      {"view On", view_text::On, "On"},
      {"view Playback_Paused", view_text::Playback_Paused, "Playback Paused"},
      {"view Recording", view_text::Recording, "Recording"},
      {"view Snapshot_and_Recording_View", view_text::Snapshot_and_Recording_View, "Snapshot and Recording View"},
      {"view Playback", view_text::Playback, "Playback"},
      {"view Simulation", view_text::Simulation, "Simulation"},
  };
  return cases;
}

// Switches the language for everything read afterwards. The update call takes no language
// argument, so the new value has to be in the database before it runs;
// U_WSTRING_bIsUnicodeLanguage and the length measurement in s_read then follow the new form.
void s_vSetLanguage(U32 language) {
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), language, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
}

// The bytes of the English text in the given form, with its terminator.
std::vector<U8> s_expected(const char* english, bool wide) {
  // Worked example: "5\xB0" gives {0x35, 0xB0, 0} in the 8-bit form and {0, 0x35, 0, 0xB0, 0, 0}
  // in the wide one. An empty text gives just the terminator, one zero byte or two.
  std::vector<U8> bytes;
  for (const char* p = english; *p != '\0'; p++) {
    if (wide) bytes.push_back(0);
    // The cast keeps a byte above 0x7F at its own value where char is signed: 0xB0 stays 176 and
    // does not pass through a negative number.
    bytes.push_back(static_cast<U8>(*p));
  }
  bytes.push_back(0);
  if (wide) bytes.push_back(0);
  return bytes;
}

// The text as read in the current form: measured by the form's own length, then its
// terminator (one zero byte, or two).
std::vector<U8> s_read(const char* text, bool wide) {
  // The length counts bytes, not characters: a wide "No" must measure 4, which makes 6 bytes with
  // its terminator. The measurement goes by the current language while wide only sizes the
  // terminator, so the caller must pass the form of the language it has just set.
  const U32 length = U_WSTRING_u32w_strlen(text, FALSE);
  const U32 total = length + (wide ? 2 : 1);
  // The terminator is copied along with the text, so comparing with s_expected also checks that
  // the entry ends in the right number of zero bytes.
  return std::vector<U8>(reinterpret_cast<const U8*>(text), reinterpret_cast<const U8*>(text) + total);
}

// The services and the database are set up once and shared by all tests of the suite. The current
// language is therefore state that passes from one test to the next, and each test sets it before
// reading a text.
class TextTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
  }
  // Runs after a failed ASSERT too, so a test that stops halfway through the languages still hands
  // English on to the next one.
  void TearDown() override { s_vSetLanguage(LANGUAGE_ENGLISH); }
};

TEST_F(TextTables, EveryEntryReadsWholeInItsLanguagesForm) {
  for (U32 language = 0; language < DB_LANGUAGE_COUNT; language++) {
    s_vSetLanguage(language);
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    // The form is checked before any entry is read, since a wrong one would make every comparison
    // below fail or measure past a text's end. The switch comes at LANGUAGE_JAPANESE: 21 must be
    // 8-bit, 22 must be wide.
    ASSERT_EQ(wide, language >= LANGUAGE_JAPANESE) << "language " << language;
    for (const TABLE_CASE& c : s_cases()) {
      SCOPED_TRACE(std::string(c.name) + ", language " + std::to_string(language));
      const char* entry = c.table[language];
      // Ends the test on a missing entry, because s_read would go on to measure through the null
      // pointer.
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(s_read(entry, wide), s_expected(c.english, wide));
    }
  }
}

// The menu layers read tables through U_MENU_pcText: an entry present in every language is
// returned as it stands and reads in the language's form, with no copy into the buffer.
TEST_F(TextTables, MenuTextReaderReturnsEachLanguagesOwnEntry) {
  for (U32 language = 0; language < DB_LANGUAGE_COUNT; language++) {
    s_vSetLanguage(language);
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    for (const TABLE_CASE& c : s_cases()) {
      SCOPED_TRACE(std::string(c.name) + ", language " + std::to_string(language));
      // Eight bytes are too few for most of the texts, such as "Language" with its terminator, so
      // those can only come back whole from the table itself.
      char buffer[8] = {};
      const char* text = U_MENU_pcText(c.table, buffer, sizeof buffer);
      // On two char pointers this compares addresses, not characters: an equal text copied into
      // buffer would fail here.
      ASSERT_EQ(text, c.table[language]);
      EXPECT_EQ(s_read(text, wide), s_expected(c.english, wide));
    }
  }
}

// The review view's own menu texts, as it hands them to the menus: setting up the sonar for a
// playback takes the six frequency items off the Sonar tab.
std::vector<DB_TEXT_TABLE> s_removedItems;
// Overwritten by each removal, so it ends up holding the tab named in the last one.
DB_TEXT_TABLE s_removedFromTab = nullptr;
// Keeps the table pointers, not the texts, so that a single run of the playback setup can be
// checked in every language afterwards. Returning TRUE reports each removal as done.
BOOLEAN s_bRecordRemoval(DB_TEXT_TABLE pName, DB_TEXT_TABLE pTab) {
  s_removedItems.push_back(pName);
  s_removedFromTab = pTab;
  return TRUE;
}
void s_vNoSonarMenu(void) {}
void s_vNoSonarValue(U32) {}

TEST_F(TextTables, ReviewViewSonarTextsReadWholeInEveryLanguage) {
  GFX_SEAMS seams = GFX_seamsProduct();
  seams.U_MENU_bUnregisterMainMenuItem = s_bRecordRemoval;
  GFX_vSetSeams(&seams);
  // Starts from an empty set and fills in three transducer calls that do nothing, whereas the gfx
  // set above is the product's own with one entry replaced.
  const UNIT_SEAMS review = [] {
    UNIT_SEAMS s{};
    s.S_TRANSDUCER_vUpdateChirpFreqMenu = s_vNoSonarMenu;
    s.S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu = s_vNoSonarValue;
    s.S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu = s_vNoSonarValue;
    return s;
  }();
  UNIT_vSetSeams(&review);
  // The list outlives the test, so a repeated run in the same process would otherwise find twelve
  // items where six are expected.
  s_removedItems.clear();
  T_VIEW_vSetupPlaybackSonar(0x43000000);
  // Both sets are locals of this test. They are taken out before the first assertion, so an ASSERT
  // that returns early cannot leave them installed for later tests.
  UNIT_vSetSeams(nullptr);
  GFX_vSetSeams(nullptr);

  // Listed in the order in which the setup removes the items, as the loop below pairs the two
  // lists by index.
  const std::vector<const char*> english = {"Imaging Display Frequency", "Imaging CHIRP Display Frequency",
                                            "SI Display Frequency",      "SI CHIRP Display Frequency",
                                            "DI Display Frequency",      "DI CHIRP Display Frequency"};
  // Guards the indexing below: with fewer removals than names, s_removedItems[i] would run past
  // its end.
  ASSERT_EQ(s_removedItems.size(), english.size());
  ASSERT_NE(s_removedFromTab, nullptr);
  for (U32 language = 0; language < DB_LANGUAGE_COUNT; language++) {
    s_vSetLanguage(language);
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    SCOPED_TRACE("language " + std::to_string(language));
    ASSERT_NE(s_removedFromTab[language], nullptr);
    EXPECT_EQ(s_read(s_removedFromTab[language], wide), s_expected("Sonar", wide));
    for (size_t i = 0; i < english.size(); i++) {
      ASSERT_NE(s_removedItems[i][language], nullptr) << english[i];
      EXPECT_EQ(s_read(s_removedItems[i][language], wide), s_expected(english[i], wide)) << english[i];
    }
  }
}

}  // namespace
