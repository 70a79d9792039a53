// The battery task's supply filter, alarms and shutdown request, the shortcut-button task and
// the analogue-input task's mailbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "unit/power/t_adc.h"
#include "unit/power/t_battery.h"
#include "unit/power/t_button.h"
#include "unit/unit_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// The box numbers are this test's own choice. The tasks learn them from the database items "TALR",
// "TKBD" and "TTON", which the tests fill in, so the tests can read here what the tasks send.
constexpr MBOX ALARM_BOX = 20;
constexpr MBOX KEYB_BOX = 10;
constexpr MBOX TONE_BOX = 41;

// Reports success without registering a menu, so the battery task can start with no menu behind
// it.
BOOLEAN s_slider(DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, const MENU_LIMITS*, DB_TEXT_TABLE,
                 DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_USER_LEVEL) {
  return TRUE;
}
void s_noSleep(U32) {}
// Seams not named here stay null, because the structure is value-initialised before the two
// doubles are put in.
const UNIT_SEAMS s_batteryDoubles = [] {
  UNIT_SEAMS s{};
  s.U_MENU_bRegisterMainSliderMenu = s_slider;
  s.L_CLOCK_Sleep = s_noSleep;
  return s;
}();

// Frees each message as it is taken out. The loop relies on a receive from an empty box giving
// null instead of waiting.
void s_drain(MBOX box) {
  while (void* m = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(m);
}

// "set 5" / "clear 78" per alarm message, in order.
std::vector<std::string> s_alarms(void) {
  // Reading the alarms also empties the box, so a second call returns only what was sent since the
  // first. Messages with another command are freed and left out of the list.
  std::vector<std::string> out;
  while (void* m = L_MBOX_Receive(ALARM_BOX)) {
    const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_SET_ALARM) {
      const auto* a = static_cast<const ALARM_SET_MESSAGE*>(m);
      // The text and numbers are copied into a string before the message is freed below. A low
      // voltage alarm reads "set 5 Low Voltage tone 8".
      out.push_back("set " + std::to_string(a->Priority) + " " + a->pMessageString[0] + " tone " +
                    std::to_string(a->InitialToneID));
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("clear " + std::to_string(static_cast<const ALARM_CLEAR_MESSAGE*>(m)->Priority));
    }
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

class Battery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    s_drain(ALARM_BOX);
    s_drain(KEYB_BOX);
    s_drain(M_BATTERY);
    T_BATTERY_vReset();
    UNIT_vSetSeams(&s_batteryDoubles);
    // "AD05" must exist before the task starts, as the start takes its time-out from there. The
    // 4000 here is why the supply reading is expected to last 8000.
    H_DATABASE_bUpdateEverythingU32(FCID("AD05"), 0, P_NORMAL, D_UNKNOWN, nullptr, 4000);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_BOX, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), KEYB_BOX, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_BATTERY_vStart();
    // Drops whatever the start and the updates above left in the task's own box. From here the
    // tests hand messages to the handler themselves.
    s_drain(M_BATTERY);
  }
  void TearDown() override {
    UNIT_vSetSeams(nullptr);
    s_drain(ALARM_BOX);
    s_drain(KEYB_BOX);
    s_drain(M_BATTERY);
  }
  // Gives one raw reading straight to the handler, past the mailbox. Only the message carries the
  // value; the item "AD05" in the database stays as it was.
  static void supply(U32 raw, BOOLEAN bValid = TRUE) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID("AD05");
    m->dbValue = DB_VALUE_U32(raw);
    m->bValid = bValid;
    T_BATTERY_vHandleMessage(m);
  }
  static void threshold(float volts) {
    H_DATABASE_bUpdateValueFloat(FCID("SLBV"), volts, P_NORMAL);
    // The update above may itself post mail about "SLBV". It is dropped so that the handler sees
    // the change once, through the message built below.
    s_drain(M_BATTERY);
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID("SLBV");
    m->dbValue = DB_VALUE_FLOAT(volts);
    m->bValid = TRUE;
    T_BATTERY_vHandleMessage(m);
  }
  static float ivlt(U32* pTimeOut = nullptr) {
    // The -1 is no possible voltage here: it is what the caller gets while "IVLT" has not been
    // written.
    float v = -1;
    DB_ATTRIBUTES extras = {};
    H_DATABASE_bFetchFloat(FCID("IVLT"), &v, nullptr, &extras);
    if (pTimeOut != nullptr) *pTimeOut = extras.u32TimeOut;
    return v;
  }
};

// The count sits above the low 6 bits of the raw value, hence the factor 64. One count is about
// 0.02 V and the result is rounded to hundredths: 497 gives 11.99 and 498 gives 12.01.
TEST_F(Battery, VoltsFromRawValues) {
  struct CASE {
    U32 raw;
    float volts;
  };
  for (const CASE& c : {CASE{497 * 64, 11.99f}, CASE{498 * 64, 12.01f}, CASE{299 * 64, 7.50f}, CASE{387 * 64, 9.49f},
                        CASE{762 * 64, 18.01f}, CASE{761 * 64, 17.98f}, CASE{0, 71.47f - 0.0f}}) {
    if (c.raw == 0) {
      // A count of zero still reads 0.71 V, because the conversion has an offset.
      EXPECT_NEAR(T_BATTERY_fVolts(0), 0.71f, 1e-4);
      continue;
    }
    EXPECT_NEAR(T_BATTERY_fVolts(c.raw), c.volts, 1e-4) << c.raw;
    EXPECT_NEAR(T_BATTERY_fVolts(c.raw + 63), c.volts, 1e-4) << "the low 6 bits do not count";
  }
  // One sample is enough to bring "IVLT" to 11.99 although the filter starts at 13.0, so the
  // published value is the reading itself and not the filtered one.
  supply(497 * 64);
  U32 timeOut = 0;
  EXPECT_NEAR(ivlt(&timeOut), 11.99f, 1e-4);
  EXPECT_EQ(timeOut, 8000u);
  supply(498 * 64);
  EXPECT_NEAR(ivlt(), 12.01f, 1e-4);
}

TEST_F(Battery, SupplyReadingExpiresAfterTwiceTheTimeOutOfTheRawReading) {
  struct CASE {
    U32 rawTimeOut;  // seconds
    // 0x80000000 is the smallest time-out whose double no longer fits: 2 * 0x80000000 is 2^32,
    // which would wrap to 0 in a U32. It has to become "never" as well.
    U32 supplyTimeOut;
  };
  // A raw reading that never expires gives a supply reading that never expires (twice the
  // "never" word would wrap round to a time-out of its own).
  for (const CASE& c : {CASE{4000, 8000}, CASE{3, 6}, CASE{DB_NEVER_EXPIRES, DB_NEVER_EXPIRES},
                        CASE{0x80000000u, DB_NEVER_EXPIRES}}) {
    // A fresh start, which takes the raw reading's time-out once "AD05" exists.
    H_DATABASE_vInit();
    s_drain(M_BATTERY);
    // The fixture has already started the task with a time-out of 4000, so each case resets it and
    // starts it again with its own.
    T_BATTERY_vReset();
    H_DATABASE_bUpdateEverythingU32(FCID("AD05"), 0, P_NORMAL, D_UNKNOWN, nullptr, c.rawTimeOut);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_BOX, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), KEYB_BOX, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_BATTERY_vStart();
    s_drain(M_BATTERY);
    supply(600 * 64);
    U32 timeOut = 0;
    EXPECT_NEAR(ivlt(&timeOut), 14.33f, 1e-4);
    EXPECT_EQ(timeOut, c.supplyTimeOut) << "AD05 time-out " << c.rawTimeOut;
  }
}

TEST_F(Battery, SupplyBelowEightVoltsAsksForShutdownAtTheThirtiethSample) {
  for (int i = 1; i <= 29; ++i) {
    // 299 counts are 7.50 V. The assertions inside the loop stop at the first early request and
    // name the sample.
    supply(299 * 64);
    ASSERT_FALSE(T_BATTERY_bWaitingForShutdown()) << "sample " << i;
    ASSERT_EQ(L_MBOX_Receive(KEYB_BOX), nullptr);
  }
  supply(299 * 64);
  EXPECT_TRUE(T_BATTERY_bWaitingForShutdown());
  void* m = L_MBOX_Receive(KEYB_BOX);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<GENERIC_MESSAGE*>(m)->Cmd, CMD_ID_SHUTDOWN);
  H_MEMORY_vDumpMail(m);
  // Afterwards mail is only drained.
  const float before = ivlt();
  // 18.01 V would change "IVLT" and raise alarm 78 if it were still handled. The empty alarm list
  // also covers the thirty low samples before it.
  supply(762 * 64);
  EXPECT_FLOAT_EQ(ivlt(), before);
  EXPECT_TRUE(s_alarms().empty());
}

TEST_F(Battery, LowVoltageAlarmOnceAndClearedWhenTheThresholdGoesOff) {
  threshold(10.0f);
  // 387 counts are 9.49 V, below the threshold of 10. The second equal reading must not repeat the
  // alarm.
  supply(387 * 64);
  supply(387 * 64);
  EXPECT_EQ(s_alarms(), (std::vector<std::string>{"set 5 Low Voltage tone 8"}));
  // The alarm is cleared by the new threshold alone, with no reading in between.
  threshold(8.0f);
  EXPECT_EQ(s_alarms(), (std::vector<std::string>{"clear 5"}));
  // 300 counts are about 7.5 V, so even a reading below 8.0 raises nothing. Three samples are far
  // too few to ask for a shutdown.
  for (U32 raw : {300u, 387u, 400u}) supply(raw * 64);
  EXPECT_TRUE(s_alarms().empty()) << "8.0 is off";
}

TEST_F(Battery, HighVoltageWarningOnceThenCleared) {
  // The limit lies between two neighbouring counts: 762 is 18.01 V and sets the warning, 761 is
  // 17.98 V and clears it. Each is sent twice to show that only the change sends a message.
  supply(762 * 64);
  supply(762 * 64);
  supply(761 * 64);
  supply(761 * 64);
  EXPECT_EQ(s_alarms(), (std::vector<std::string>{"set 78 Input Voltage High tone 0", "clear 78"}));
}

TEST_F(Battery, InvalidReadingIsOnlyLogged) {
  LogCapture log;
  supply(300 * 64, FALSE);
  EXPECT_EQ(log.count("BATTERY_VOLTAGE_ADC data lost"), 1u);
  // Neither the database nor the filter has taken the reading: -1 is the helper's own start value
  // and 13.0 is where the filter begins.
  EXPECT_FLOAT_EQ(ivlt(), -1.0f);
  EXPECT_FLOAT_EQ(T_BATTERY_fFilteredVolts(), 13.0f);
}

// ---- buttons

std::vector<std::string> g_calls;
// What the timer double reports as time left. A test sets it before the key release that asks for
// it.
U32 g_remaining = 0;
// The doubles from here on note their calls as short texts in g_calls, so a test checks the order
// along with the calls. Only s_remaining leaves no note.
BOOLEAN s_keys(MBOX, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  g_calls.push_back("keys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_unkeys(MBOX, U32 keys) {
  g_calls.push_back("unkeys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  g_calls.push_back("layer " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  g_calls.push_back("unlayer " + std::to_string(layer));
  return TRUE;
}
// No timer runs: only the start value is noted. The tests play the expiry by calling
// T_BUTTON_vHandleSemaphore.
TIMER_INFO* s_start(TIMER_INFO* slot, U32 start, U32, SEMA) {
  g_calls.push_back("timer " + std::to_string(start));
  return slot;
}
ERC s_stop(TIMER_INFO*) {
  g_calls.push_back("stop");
  return 0;
}
U32 s_remaining(TIMER_INFO*) { return g_remaining; }
ERC s_signal(SEMA sema) {
  // Other semaphores are left out so that they cannot upset the exact comparisons of g_calls. The
  // signal is noted but not delivered.
  if (sema == SEMA_TIMER_BUTTON) g_calls.push_back("fire");
  return 0;
}
// The bitmap is not touched here or in s_dialog, which lets the tests draw with null pointers.
void s_notify(BITMAP*, const char* text) { g_calls.push_back(std::string("notify ") + text); }
void s_dialog(BITMAP*, const char* text, const FONT_DEF*, const ICON*, const ICON*, JUSTIFICATION, JUSTIFICATION) {
  g_calls.push_back(std::string("dialog ") + text);
}
const UNIT_SEAMS s_buttonDoubles = [] {
  UNIT_SEAMS s{};
  s.U_KEYBOARD_bRegisterKeys = s_keys;
  s.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  s.U_VIEW_bRegisterLayer = s_layer;
  s.U_VIEW_bUnRegisterLayer = s_unlayer;
  s.L_TIMER_Start = s_start;
  s.L_TIMER_Stop = s_stop;
  s.L_TIMER_GetRemaining = s_remaining;
  s.L_SEMA_Signal = s_signal;
  s.U_DIALOG_vDrawDialogGenericNotification = s_notify;
  s.U_DIALOG_vDrawDialog = s_dialog;
  return s;
}();

class Button : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    s_drain(TONE_BOX);
    T_BUTTON_vReset();
    UNIT_vSetSeams(&s_buttonDoubles);
    T_BUTTON_vStart();
    // Forgets the calls made by the start, so each test sees just those it causes.
    g_calls.clear();
  }
  void TearDown() override {
    UNIT_vSetSeams(nullptr);
    s_drain(TONE_BOX);
  }
  static void key(U32 bit, KEY_STATE state) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = bit;
    m->state = state;
    T_BUTTON_vHandleMessage(m);
  }
  // The array reference accepts only literals of four characters and their terminator. A result of
  // -99 means that nothing was fetched.
  static S32 item(const char (&id)[5]) {
    S32 v = -99;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

TEST_F(Button, ShortPressShowsTheStoredViewAndTheHintForTheRest) {
  struct CASE {
    U32 remaining;
    std::vector<std::string> afterRelease;
  };
  // With 800 of the 2000 left, 1200 have passed and the hint gets 300 more, 1500 in all. With 200
  // left, 1800 have passed, so the timer is stopped and its semaphore signalled at once.
  for (const CASE& c : {CASE{800, {"timer 300"}}, CASE{200, {"stop", "fire"}}}) {
    g_calls.clear();
    // Set back to another view in each round, so the 32 expected below must come from this round's
    // key. 32 is the default of "SKY1".
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 20, P_NORMAL);
    key(KEY_BIT_SOFT1, KEY_DOWN);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"timer 2000", "layer 321"}));
    g_calls.clear();
    g_remaining = c.remaining;
    key(KEY_BIT_SOFT1, KEY_UP);
    EXPECT_EQ(g_calls, c.afterRelease);
    EXPECT_EQ(item("CVEW"), 32);
    EXPECT_EQ(T_BUTTON_eState(), BUTTON_HELPER_MESSAGE);
    T_BUTTON_vDrawMessage(nullptr, nullptr);
    // Needed in both cases, as the double does not pass the signal on. It ends the hint and
    // removes its layer as the last call.
    T_BUTTON_vHandleSemaphore(SEMA_TIMER_BUTTON);
    EXPECT_EQ(T_BUTTON_eState(), BUTTON_TIMER_NOT_IN_USE);
    EXPECT_EQ(g_calls.back(), "unlayer 321");
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "notify Press and hold to set shortcut"), g_calls.end());
  }
}

TEST_F(Button, HoldingStoresTheCurrentViewAndPlaysTheTone) {
  H_DATABASE_bUpdateEverythingU32(FCID("TTON"), TONE_BOX, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 44, P_NORMAL);
  key(KEY_BIT_SOFT2, KEY_DOWN);
  g_calls.clear();
  // The timer runs out while the key is still down, which is what makes the press a hold.
  T_BUTTON_vHandleSemaphore(SEMA_TIMER_BUTTON);
  EXPECT_EQ(item("SKY2"), 44);
  // The index counts from 0, so 1 belongs to SOFT2 and "SKY2". The task's own copy must change
  // together with the database item.
  EXPECT_EQ(T_BUTTON_keyControl(1).eCurrentLayer, 44);
  EXPECT_EQ(T_BUTTON_eState(), BUTTON_SAVED_MESSAGE);
  // Only the timer is started again; the layer registered at the key press stays and now shows the
  // saved message.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"timer 1000"}));
  void* m = L_MBOX_Receive(TONE_BOX);
  ASSERT_NE(m, nullptr);
  const auto* tone = static_cast<const MSG_PLAY_TONE*>(m);
  EXPECT_EQ(tone->header.Cmd, CMD_ID_PLAY_TONE);
  EXPECT_EQ(tone->StandardToneID, TONE_USE_CUSTOM);
  EXPECT_FALSE(tone->bAlarmTone);
  // The message points to the shared tone itself and not to a copy, so the pulses can be checked
  // through s_toneburst: 100 on, 100 off, then 500 on.
  ASSERT_EQ(tone->pCustomTone, &s_toneburst);
  EXPECT_EQ(s_toneburst.u32NumPulses, 2u);
  EXPECT_EQ(s_toneburst.s32RepeatCount, 1);
  EXPECT_EQ(s_toneburst.tone[0].ticksToneDuration, 100u);
  EXPECT_EQ(s_toneburst.tone[0].ticksSpaceDuration, 100u);
  EXPECT_EQ(s_toneburst.tone[1].ticksToneDuration, 500u);
  EXPECT_EQ(s_toneburst.tone[1].ticksSpaceDuration, 0u);
  EXPECT_FLOAT_EQ(s_toneburst.tone[1].sFreq.fHigh, 2000.0f);
  EXPECT_FLOAT_EQ(s_toneburst.tone[1].sFreq.fNormal, 1200.0f);
  EXPECT_FLOAT_EQ(s_toneburst.tone[1].sFreq.fLow, 1000.0f);
  // Freed only after the checks, since tone points into this message.
  H_MEMORY_vDumpMail(m);
  T_BUTTON_vDrawMessage(nullptr, nullptr);
  EXPECT_EQ(g_calls.back(), "dialog Shortcut Saved");
  // The release after the save shows nothing new.
  key(KEY_BIT_SOFT2, KEY_UP);
  EXPECT_EQ(item("CVEW"), 44);
}

TEST_F(Button, FactoryResetRestoresTheDefaults) {
  H_DATABASE_bUpdateValueS32(FCID("SKY1"), 5, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SKY3"), 6, P_NORMAL);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RESET_POS;
  T_BUTTON_vHandleMessage(m);
  EXPECT_EQ(item("SKY1"), 32);
  // "SKY2" was not changed above: it shows that a default already in place survives the reset.
  EXPECT_EQ(item("SKY2"), 31);
  EXPECT_EQ(item("SKY3"), 21);
  EXPECT_EQ(T_BUTTON_keyControl(2).eCurrentLayer, 21);
}

TEST(Adc, MailboxIsKeptEmpty) {
  TEST_vServiceInit();
  for (int i = 0; i < 3; ++i) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_ADC, m, NORMAL_PRIORITY, 0), 0);
  }
  // One message goes per call, so three calls must each report one before the box is empty.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(T_ADC_bDrainOnce());
  EXPECT_EQ(L_MBOX_Receive(M_ADC), nullptr);
  EXPECT_EQ(FS__MMC_Init(), -1);
  EXPECT_EQ(FS__MMC_CheckStatus(), -1);
}

}  // namespace
