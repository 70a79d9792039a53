// The alarm on the screen in every text form: an alarm whose tables hold only the English entry
// shows that entry in a 16-bit language in the 16-bit form (two bytes a character, two zero
// bytes at the end), as the dialog library reads it; read as 8-bit text it would be measured
// past its end (ASan reports the overread) and drawn as other characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "support/alarm_doubles.h"
#include "support/ui_canvas.h"
#include "ui/alarm/t_alarm.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"

namespace {

// English alone: every other language falls back to entry 0.
const char* const Message_Text[DB_LANGUAGE_COUNT] = {"Shallow Water Alarm"};
const char* const Left_Text[DB_LANGUAGE_COUNT] = {"Retract"};
const char* const Right_Text[DB_LANGUAGE_COUNT] = {"Ignore"};
// Longer than the 512 characters the widened form keeps.
const std::string Long_English(600, 'W');
const char* const Long_Text[DB_LANGUAGE_COUNT] = {Long_English.c_str()};

void s_vNoChoice(void) {}

// The text in the current language's form, written out here byte by byte.
std::vector<char> s_form(const std::string& english, bool wide) {
  std::vector<char> bytes;
  for (char c : english) {
    if (wide) bytes.push_back('\0');
    bytes.push_back(c);
  }
  bytes.push_back('\0');
  if (wide) bytes.push_back('\0');
  return bytes;
}

void s_vRaise(S32 slot, DB_TEXT_TABLE text, bool extended) {
  auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
  m->header.Cmd = extended ? CMD_ID_SET_EXT_ALARM : CMD_ID_SET_ALARM;
  m->Priority = static_cast<U32>(slot);
  m->pMessageString = text;
  m->pLeftChoice = Left_Text;
  m->pRightChoice = Right_Text;
  m->pFunctionCbLeftKeyAction = extended ? s_vNoChoice : nullptr;
  m->pFunctionCbRightKeyAction = extended ? s_vNoChoice : nullptr;
  m->InitialToneID = TONE_ALARM_ALERT;
  m->ReminderToneID = TONE_USE_CUSTOM;
  T_ALARM_vHandleMessage(m);
}

enum class DIALOG { PLAIN, CONFIRM, LOST_SOURCE };

struct DRAW_CASE {
  const char* name;
  S32 slot;
  DIALOG dialog;
  DB_TEXT_TABLE text;
  std::string shown;  // the English text the dialog shows (cut where the form's room ends)
};

class AlarmTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    TEST_ALARM_vInstallDoubles();
    T_ALARM_vReset();
    TEST_TONE_vPublish();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SNID"), 0, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_ALARM_vStart();
    COLOR_vSetStandardPalette();
  }
  void TearDown() override {
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_ALARM_vReset();
    TEST_TONE_Take();
    TEST_ALARM_vRemoveDoubles();
  }
};

TEST_F(AlarmTexts, EnglishOnlyTablesAreShownInTheLanguagesForm) {
  const std::vector<DRAW_CASE> cases = {
      {"plain", DEPTH_ALARM, DIALOG::PLAIN, Message_Text, "Shallow Water Alarm"},
      {"extended with choices", RETRACTION_ALARM, DIALOG::CONFIRM, Message_Text, "Shallow Water Alarm"},
      {"lost source", DATASOURCE_ALARM_ENGINE, DIALOG::LOST_SOURCE, Message_Text, "Shallow Water Alarm"},
      {"longer than the room", DEPTH_ALARM, DIALOG::PLAIN, Long_Text, std::string(512, 'W')},
  };
  for (const U32 language : {U32{LANGUAGE_ENGLISH}, U32{LANGUAGE_JAPANESE}, U32{DB_LANGUAGE_COUNT - 1}}) {
    TEST_UI_vLanguage(language);
    const bool wide = language >= LANGUAGE_JAPANESE;
    for (const DRAW_CASE& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", language " + std::to_string(language));
      // An 8-bit language shows the whole English entry.
      const std::string english = wide ? c.shown : std::string(c.text[0]);
      s_vRaise(c.slot, c.text, c.dialog == DIALOG::CONFIRM);
      TestScreen real;
      vDrawCurrentAlarm(&real.bmp, nullptr);

      const std::vector<char> text = s_form(english, wide);
      TestScreen want;
      const FONT_DEF* pFont = U_FONTS_pRegularFont(17);
      switch (c.dialog) {
        case DIALOG::PLAIN:
          U_DIALOG_vDrawDialogAlarm(&want.bmp, text.data());
          break;
        case DIALOG::CONFIRM: {
          const std::vector<char> title = s_form("Confirm:", wide);
          const std::vector<char> left = s_form("Retract", wide);
          const std::vector<char> right = s_form("Ignore", wide);
          U_DIALOG_vDrawDialogWithConfirm(&want.bmp, title.data(), text.data(), pFont, left.data(), right.data(),
                                          JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
          break;
        }
        case DIALOG::LOST_SOURCE: {
          const std::vector<char> title = s_form("Lost Source", wide);
          U_DIALOG_vDrawDialogWithConfirm(&want.bmp, title.data(), text.data(), pFont, nullptr, nullptr,
                                          JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0);
          break;
        }
      }
      EXPECT_TRUE(real.store == want.store);
      T_ALARM_vReset();
      T_ALARM_vStart();
      TEST_TONE_Take();
    }
  }
}

}  // namespace
