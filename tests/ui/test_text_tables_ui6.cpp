// Text tables of the demonstration player, the countdown timer and the date and time window,
// read in every language: each entry must read whole in its language's text form (8-bit in
// languages 0-21, big-endian 16-bit ending in two zero bytes in 22-26). An 8-bit text in a
// 16-bit slot is measured past its end (ASan reports the overread), and a missing entry is a
// null pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "support/ui_canvas.h"
#include "ui/alarm/t_alarm_timer.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/dialog/u_datetime.h"
#include "gfx/text/u_wstring.h"

namespace {

struct TABLE_CASE {
  const char* name;
  DB_TEXT_TABLE table;
  const char* english;
};

const std::vector<TABLE_CASE>& s_cases() {
  static const std::vector<TABLE_CASE> cases = {
      {"POS_Press_Exit", POS_Press_Exit, "Press EXIT to leave demo"},
      {"pos Demo_Balloons", keyboard_pos_text::Demo_Balloons, "Demo Balloons"},
      {"pos Hidden", keyboard_pos_text::Hidden, "Hidden"},
      {"pos Visible", keyboard_pos_text::Visible, "Visible"},
      {"timer Timer_Setup", alarm_timer_text::Timer_Setup, "Timer Setup"},
      {"timer Start_Timer", alarm_timer_text::Start_Timer, "Start Timer"},
      {"timer Stop_Timer", alarm_timer_text::Stop_Timer, "Stop Timer"},
      {"timer Confirm", alarm_timer_text::Confirm, "Confirm:"},
      {"timer Save_Changes", alarm_timer_text::Save_Changes, "Save Changes?"},
      {"timer No", alarm_timer_text::No, "No"},
      {"timer Yes", alarm_timer_text::Yes, "Yes"},
      {"timer Timer_Alarm", alarm_timer_text::Timer_Alarm, "Timer Alarm"},
      {"timer Clear", alarm_timer_text::Clear, "Clear"},
      {"timer Repeat", alarm_timer_text::Repeat, "Repeat"},
      {"timer Hr", alarm_timer_text::Hr, "hr"},
      {"timer Min", alarm_timer_text::Min, "min"},
      {"timer Sec", alarm_timer_text::Sec, "sec"},
      {"timer Start", alarm_timer_text::Start, "Start"},
      {"timer Save", alarm_timer_text::Save, "Save"},
      {"datetime Hours", datetime_text::Hours, "Hours"},
      {"datetime Minutes", datetime_text::Minutes, "Minutes"},
      {"datetime Seconds", datetime_text::Seconds, "Seconds"},
      {"datetime Month", datetime_text::Month, "Month"},
      {"datetime Day", datetime_text::Day, "Day"},
      {"datetime Year", datetime_text::Year, "Year"},
      {"datetime Time", datetime_text::Time, "Time"},
      {"datetime Date", datetime_text::Date, "Date"},
      {"datetime Save", datetime_text::Save, "Save"},
      {"datetime Title", datetime_text::Title, "Enter Time and Date"},
      {"datetime Confirm", datetime_text::Confirm, "Confirm:"},
      {"datetime Save_Changes", datetime_text::Save_Changes, "Save Changes?"},
      {"datetime Yes", datetime_text::Yes, "Yes"},
      {"datetime No", datetime_text::No, "No"},
  };
  return cases;
}

// The bytes of the English text in the given form, with its terminator, written out here
// rather than taken from the shared helper.
std::vector<U8> s_expected(const char* english, bool wide) {
  std::vector<U8> bytes;
  for (const char* p = english; *p != '\0'; p++) {
    if (wide) bytes.push_back(0);
    bytes.push_back(static_cast<U8>(*p));
  }
  bytes.push_back(0);
  if (wide) bytes.push_back(0);
  return bytes;
}

// The text as the current form reads it: measured by the form's own length, then its
// terminator (one zero byte, or two).
std::vector<U8> s_read(const char* text, bool wide) {
  const U32 length = U_WSTRING_u32w_strlen(text, FALSE);
  const U32 total = length + (wide ? 2 : 1);
  return std::vector<U8>(reinterpret_cast<const U8*>(text), reinterpret_cast<const U8*>(text) + total);
}

class TextTablesUi6 : public ::testing::Test {
 protected:
  void SetUp() override { TEST_UI_vInit(); }
  void TearDown() override { TEST_UI_vLanguage(LANGUAGE_ENGLISH); }
};

TEST_F(TextTablesUi6, EveryEntryReadsWholeInItsLanguagesForm) {
  for (U32 language = 0; language < DB_LANGUAGE_COUNT; language++) {
    TEST_UI_vLanguage(language);
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    ASSERT_EQ(wide, language >= LANGUAGE_JAPANESE) << "language " << language;
    for (const TABLE_CASE& c : s_cases()) {
      SCOPED_TRACE(std::string(c.name) + ", language " + std::to_string(language));
      const char* entry = c.table[language];
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(s_read(entry, wide), s_expected(c.english, wide));
    }
  }
}

}  // namespace
