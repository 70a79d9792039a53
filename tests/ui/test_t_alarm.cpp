// The alarm task: raising, showing, sounding, acknowledging and clearing alarms, clears from and
// to the alarm peers, the NMEA 2000 alarm menus and restore defaults. The task's handlers run on
// the test thread with recording doubles for the keyboard, view, timer and menu calls and a
// tone mailbox double published as "TTON".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/png_dump.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "support/alarm_doubles.h"
#include "support/ui_canvas.h"
#include "ui/alarm/t_alarm.h"
#include "ui/dialog/u_dialog.h"

namespace {

// Builds raise, clear, key and command messages, hands them directly to the alarm task's handlers
// and checks what the task did before the call returned. Three traces show it: the text record of
// the doubled calls, the tones taken from the mailbox, and the counters here, which the alarms'
// callbacks raise. Timer expiries are played by calling the semaphore handler, so no test waits
// for real time. The run state ("CCST") and "SNID" in the database steer the task, and the fixture
// sets both, resets the counters and starts the task before each test.
int s_nCancel[NUMBER_OF_SUPPORTED_ALARMS];
int s_nLeft = 0, s_nRight = 0;
// An alarm callback takes no argument, so it can't say which alarm it belongs to; each N gives a
// separate function with its own counter. N must be below NUMBER_OF_SUPPORTED_ALARMS. It need not
// be the alarm's slot: s_vCancel<4> serves a second DEPTH_ALARM, and s_vCancel<0> is shared by
// five alarms.
template <int N>
void s_vCancel(void) {
  s_nCancel[N]++;
}
void s_vLeft(void) { s_nLeft++; }
void s_vRight(void) { s_nRight++; }

// Only the first language has a text in these tables; any further entries are null. A test that
// draws an alarm therefore depends on the first language being the current one.
const char* const Depth_Text[DB_LANGUAGE_COUNT] = {"Shallow Water Alarm"};
const char* const Off_Course[DB_LANGUAGE_COUNT] = {"Off Course"};
const char* const Arrival[DB_LANGUAGE_COUNT] = {"Arrival"};
const char* const Other_Text[DB_LANGUAGE_COUNT] = {"Another alarm"};
const char* const Left_Text[DB_LANGUAGE_COUNT] = {"Retract"};
const char* const Right_Text[DB_LANGUAGE_COUNT] = {"Ignore"};

// The tone test compares this burst by address, so the task has to pass the pointer on and not a
// copy. Static storage keeps the address good for as long as a reminder may use it.
const TONE_BURST s_reminderBurst = {1, 1, {{{1000.0f, 1000.0f, 1000.0f}, 200, 100}}, 0};

// What a test says about one alarm. The tests fill it by position, so a new field belongs at the
// end: one put in earlier would shift the values behind it. The defaults give an initial tone and
// no custom reminder burst.
struct RAISE {
  // Signed, so that a test can ask for a slot below the table, such as -5.
  S32 slot;
  DB_TEXT_TABLE text = Depth_Text;
  TONE_SEQUENCE initial = TONE_ALARM_ALERT;
  TONE_SEQUENCE reminder = TONE_USE_CUSTOM;
  const TONE_BURST* reminderBurst = nullptr;
  void (*cancel)(void) = nullptr;
  // Chooses the command alone. The left and right actions go into the message either way, which
  // lets a test give choices to a plain alarm.
  bool extended = false;
  void (*left)(void) = nullptr;
  void (*right)(void) = nullptr;
};

// The message comes zeroed from the memory pools, so fields not set here, such as a custom initial
// tone, are null. Whoever hands it to the task gives up ownership, because the task frees it; a
// message that is not sent must be freed by the caller.
ALARM_SET_MESSAGE* s_pMessage(const RAISE& r) {
  auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
  m->header.Cmd = r.extended ? CMD_ID_SET_EXT_ALARM : CMD_ID_SET_ALARM;
  // The slot travels unsigned: -5 arrives as 0xFFFFFFFB.
  m->Priority = static_cast<U32>(r.slot);
  m->pMessageString = r.text;
  m->pLeftChoice = Left_Text;
  m->pRightChoice = Right_Text;
  m->pFunctionCbLeftKeyAction = r.left;
  m->pFunctionCbRightKeyAction = r.right;
  m->InitialToneID = r.initial;
  m->ReminderToneID = r.reminder;
  m->pReminderCustomTone = r.reminderBurst;
  m->pFunctionAlarmCancel = r.cancel;
  return m;
}

// The handler runs inside this call, so layer, key, timer and tone effects can be checked on the
// next line.
void s_vRaise(const RAISE& r) { T_ALARM_vHandleMessage(s_pMessage(r)); }

// Clears by command from within the unit; s_vPeerClear takes the other way in, through the receive
// handler.
void s_vClear(S32 slot) {
  auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
  m->header.Cmd = CMD_ID_CLEAR_ALARM;
  m->Priority = static_cast<U32>(slot);
  T_ALARM_vHandleMessage(m);
}

// The cursor position matters to these tests only together with KEY_BIT_CURSOR, where it tells
// left from right; the other keys pass the default.
void s_vKey(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = KEY_DOWN;
  m->count = 0;
  m->cursor = cursor;
  T_ALARM_vHandleMessage(m);
}

// For commands that carry nothing but their id: shutdown, restore defaults and the new data
// notice.
void s_vCommand(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  T_ALARM_vHandleMessage(m);
}

// An activate of 0 is a clear. The body lives on this stack frame, so it is valid only during the
// call. The handler must answer TRUE even for a message it ignores, such as a slot outside the
// table.
void s_vPeerClear(U32 activate, U32 slot) {
  NETWORK_ALARM_MESSAGE body = {activate, slot};
  GMSG_INFO info = {};
  info.pStructMsg = &body;
  EXPECT_TRUE(T_ALARM_bHandleDataRecieve(M_ALARM, &info, nullptr, nullptr));
}

// Writes the state and sends no notice. The task sees it at the next raise, or for the menus at
// the next CMD_ID_NEW_DATA.
void s_vRunState(U32 state) {
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), state, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The record's text for the two key clicks: GOOD for a key that answered the alarm, BAD for one
// that was refused.
const std::string GOOD = "signal " + std::to_string(SEMA_KEYCLICK_GOOD);
const std::string BAD = "signal " + std::to_string(SEMA_KEYCLICK_BAD);

// Gives each test a freshly started task with no alarms, in the normal run state and without NMEA
// 2000 data. The order of the steps in both methods matters.
class Alarm : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    // Before the reset and the start, so that whatever the task calls there reaches the recorder.
    TEST_ALARM_vInstallDoubles();
    T_ALARM_vReset();
    TEST_TONE_vPublish();
    s_vRunState(STATE_NORMAL_RUN);
    // Some tests leave this at 1, which would make the NMEA 2000 menus wanted from the beginning.
    H_DATABASE_bUpdateEverythingU32(FCID("SNID"), 0, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // The counters are static and outlive the fixture object, so the last test's counts would
    // otherwise carry over.
    for (int& n : s_nCancel) n = 0;
    s_nLeft = s_nRight = 0;
    T_ALARM_vStart();
    // Last, so that calls made by the start itself don't count in a test that expects an empty
    // record.
    TEST_AlarmRecord().clear();
  }
  void TearDown() override {
    // Reset while the doubles are still in place; then the mailbox is emptied, so that no tone is
    // left over for the next test's count.
    T_ALARM_vReset();
    TEST_TONE_Take();
    TEST_ALARM_vRemoveDoubles();
  }
  TEST_ALARM_RECORD& rec() { return TEST_AlarmRecord(); }
};

TEST_F(Alarm, StartPublishesTheMailboxAndClearsHach) {
  U32 mailbox = 0;
  DB_ATTRIBUTES extras = {};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TALR"), &mailbox, nullptr, &extras));
  EXPECT_EQ(mailbox, static_cast<U32>(M_ALARM));
  EXPECT_EQ(extras.DataType, D_MAILBOX);
  // Starts at a value other than the expected 0, so the check can't pass on the variable's own
  // initial value.
  S32 hach = -1;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("HACH"), &hach, nullptr, nullptr));
  EXPECT_EQ(hach, 0);
  EXPECT_TRUE(T_ALARM_bEnabled());
}

TEST_F(Alarm, FirstAlarmTakesLayerAndKeysAndPlaysItsInitialToneOnce) {
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT});
  EXPECT_EQ(T_ALARM_s32ShownSlot(), DEPTH_ALARM);
  EXPECT_EQ(rec().with("layer+"), std::vector<std::string>{"layer+ 330"});
  // VIEW..INFO for KEY_DOWN, level REGISTER_ALARM, CURSOR_8, no repeat or acceleration.
  EXPECT_EQ(rec().with("keys+"), std::vector<std::string>{"keys+ 0x3FE 2 10 2 0 0"});
  // Taking the tones also empties the mailbox, so the next call returns just what was played
  // since.
  std::vector<TEST_TONE> tones = TEST_TONE_Take();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].id, TONE_ALARM_ALERT);
  EXPECT_TRUE(tones[0].bAlarm);
  EXPECT_EQ(tones[0].u32Priority, 0u);
  // A second alarm below it neither registers again nor sounds.
  s_vRaise({NAV_ARRIVAL_ALARM, Arrival, TONE_GENERAL_ALERT});
  EXPECT_EQ(rec().count("layer+"), 1);
  EXPECT_TRUE(TEST_TONE_Take().empty());
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 2u);
}

TEST_F(Alarm, LessImportantAlarmWaitsSilentlyUntilTheShownOneIsAcknowledged) {
  s_vRaise({NAV_OFF_COURSE_ALARM, Off_Course, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<25>});
  TEST_TONE_Take();
  // Its initial tone is held back, not lost: it sounds below, when the acknowledged alarm makes
  // room for this one.
  s_vRaise({NAV_ARRIVAL_ALARM, Arrival, TONE_GENERAL_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<28>});
  EXPECT_EQ(T_ALARM_s32ShownSlot(), NAV_OFF_COURSE_ALARM);
  EXPECT_TRUE(TEST_TONE_Take().empty());
  // One key press does the whole handover: it runs the shown alarm's cancel callback, frees its
  // slot, shows the waiting alarm and plays that alarm's initial tone.
  s_vKey(KEY_BIT_EXIT);
  EXPECT_EQ(s_nCancel[25], 1);
  EXPECT_EQ(s_nCancel[28], 0);
  EXPECT_EQ(T_ALARM_s32ShownSlot(), NAV_ARRIVAL_ALARM);
  std::vector<TEST_TONE> tones = TEST_TONE_Take();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].id, TONE_GENERAL_ALERT);
  EXPECT_EQ(rec().count("layer-"), 0);  // one alarm is still up
}

TEST_F(Alarm, ReplacingAnOccupiedSlotCancelsTheOldAndSoundsTheNew) {
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
  TEST_TONE_Take();
  s_vRaise({DEPTH_ALARM, Other_Text, TONE_GENERAL_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<4>});
  // The old alarm's owner is told through its callback before any key is pressed, while the new
  // alarm's callback waits for the acknowledgement.
  EXPECT_EQ(s_nCancel[3], 1);
  EXPECT_EQ(s_nCancel[4], 0);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
  std::vector<TEST_TONE> tones = TEST_TONE_Take();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].id, TONE_GENERAL_ALERT);
  // Acknowledging runs the new alarm's cancel callback.
  s_vKey(KEY_BIT_MENU);
  EXPECT_EQ(s_nCancel[4], 1);
}

TEST_F(Alarm, PlainAlarmIsAcknowledgedByAnyOfTheNineKeys) {
  const struct {
    U32 key;
    CURSOR_POSITION cursor;
  } keys[] = {{KEY_BIT_VIEW, CURSOR_UP},      {KEY_BIT_MENU, CURSOR_UP},     {KEY_BIT_EXIT, CURSOR_UP},
              {KEY_BIT_CURSOR, CURSOR_NORTH}, {KEY_BIT_ZOOM_IN, CURSOR_UP},  {KEY_BIT_ZOOM_OUT, CURSOR_UP},
              {KEY_BIT_MARK, CURSOR_UP},      {KEY_BIT_GOTO, CURSOR_UP},     {KEY_BIT_INFO, CURSOR_UP}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // The record is cumulative, so without this the counts of one would fail from the second key
    // on.
    rec().clear();
    // This index and s_vCancel<3> must name the same counter, so the test relies on DEPTH_ALARM
    // being 3.
    s_nCancel[DEPTH_ALARM] = 0;
    s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
    s_vKey(k.key, k.cursor);
    EXPECT_EQ(s_nCancel[DEPTH_ALARM], 1);
    EXPECT_FALSE(T_ALARM_bSlotOccupied(DEPTH_ALARM));
    EXPECT_EQ(rec().count(GOOD), 1);
    EXPECT_EQ(rec().count(BAD), 0);
    // The mask 0x3FE has bits 1 to 9 set, nine bits for the nine keys. The release must use the
    // mask of the registration.
    EXPECT_EQ(rec().with("keys-"), std::vector<std::string>{"keys- 0x3FE"});
    EXPECT_EQ(rec().with("layer-"), std::vector<std::string>{"layer- 330"});
  }
  TEST_TONE_Take();
}

TEST_F(Alarm, ExtendedAlarmAnswersOnlyCursorLeftOrRight) {
  const struct {
    U32 key;
    CURSOR_POSITION cursor;
  } refused[] = {{KEY_BIT_VIEW, CURSOR_UP},     {KEY_BIT_EXIT, CURSOR_UP},      {KEY_BIT_MENU, CURSOR_UP},
                 {KEY_BIT_CURSOR, CURSOR_NORTH}, {KEY_BIT_CURSOR, CURSOR_SOUTH}, {KEY_BIT_INFO, CURSOR_UP}};
  RAISE r{RETRACTION_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<15>, true, s_vLeft,
          s_vRight};
  s_vRaise(r);
  for (const auto& k : refused) s_vKey(k.key, k.cursor);
  // One bad click for each of the six refused keys. Cursor up and down are among them, so the
  // direction decides and not the cursor key alone.
  EXPECT_EQ(rec().count(BAD), 6);
  EXPECT_EQ(rec().count(GOOD), 0);
  EXPECT_TRUE(T_ALARM_bSlotOccupied(RETRACTION_ALARM));
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_nLeft, 1);
  EXPECT_EQ(s_nRight, 0);
  EXPECT_EQ(s_nCancel[15], 0);  // the choices replace the cancel callback
  EXPECT_FALSE(T_ALARM_bSlotOccupied(RETRACTION_ALARM));
  // The same description can be raised again because s_pMessage builds a new message from it each
  // time.
  s_vRaise(r);
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nRight, 1);
  // One good click for the left answer and one for the right.
  EXPECT_EQ(rec().count(GOOD), 2);
  TEST_TONE_Take();
}

TEST_F(Alarm, PlainAlarmDropsTheChoicesItWasGiven) {
  // A plain alarm with key callbacks set: cursor right runs the cancel callback, not the right action.
  RAISE r{DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>, false, s_vLeft, s_vRight};
  s_vRaise(r);
  // On an extended alarm this key would run the right action; here it acknowledges like the other
  // eight.
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nCancel[3], 1);
  EXPECT_EQ(s_nRight, 0);
  TEST_TONE_Take();
}

TEST_F(Alarm, ReceivedClearRemovesTheSlotWithoutItsCallback) {
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
  s_vPeerClear(1, DEPTH_ALARM);  // not a clear
  EXPECT_TRUE(T_ALARM_bSlotOccupied(DEPTH_ALARM));
  s_vPeerClear(0, NAV_ARRIVAL_ALARM);  // a free slot
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
  // As a signed number this is also the value T_ALARM_s32ShownSlot gives when nothing is shown, so
  // it must not be mistaken for the shown alarm.
  s_vPeerClear(0, 0xFFFFFFFF);  // -1
  EXPECT_TRUE(T_ALARM_bSlotOccupied(DEPTH_ALARM));
  s_vPeerClear(0, DEPTH_ALARM);
  EXPECT_FALSE(T_ALARM_bSlotOccupied(DEPTH_ALARM));
  // Unlike a key press, a clear from a peer leaves the cancel callback uncalled.
  EXPECT_EQ(s_nCancel[3], 0);
  EXPECT_EQ(T_ALARM_s32ShownSlot(), -1);
  EXPECT_EQ(rec().with("layer-"), std::vector<std::string>{"layer- 330"});
  TEST_TONE_Take();
}

TEST_F(Alarm, SlotsOutsideTheTableAreNeverIndexed) {
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
  TEST_TONE_Take();
  rec().clear();
  // The first index past the end, where a comparison off by one would show.
  s_vRaise({NUMBER_OF_SUPPORTED_ALARMS, Other_Text, TONE_GENERAL_ALERT});
  // Read as signed, this passes a check of the upper bound alone, so the lower bound needs its own
  // check.
  s_vRaise({-5, Other_Text, TONE_GENERAL_ALERT});
  s_vClear(1000);
  s_vClear(-2);
  s_vPeerClear(0, 1000);
  s_vPeerClear(0, NUMBER_OF_SUPPORTED_ALARMS);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
  EXPECT_EQ(T_ALARM_s32ShownSlot(), DEPTH_ALARM);
  EXPECT_TRUE(TEST_TONE_Take().empty());
  EXPECT_TRUE(rec().calls.empty());
  // The task goes on serving.
  s_vKey(KEY_BIT_EXIT);
  EXPECT_EQ(s_nCancel[3], 1);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
}

TEST_F(Alarm, ReminderOnlyAlarmStartsRemindingOneSecondAfterItIsShown) {
  // TONE_USE_CUSTOM without a custom tone means no initial tone. The first delay is then 0 ms of
  // tone plus the fixed second: 1000.
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_USE_CUSTOM, TONE_ALARM_ALERT});
  EXPECT_TRUE(TEST_TONE_Take().empty());
  EXPECT_EQ(rec().with("timer "), std::vector<std::string>{"timer 1000"});
  rec().clear();
  // The length the doubles report for a tone. It is set after the raise, so it affects only the
  // delay armed by the expiry below.
  rec().u32ToneLength = 750;
  T_ALARM_vHandleSemaphore(SEMA_TIMER_ALARM);
  std::vector<TEST_TONE> tones = TEST_TONE_Take();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].id, TONE_ALARM_ALERT);
  // Back to back: the next reminder after the reminder's own length.
  EXPECT_EQ(rec().with("timer "), std::vector<std::string>{"timer 750"});
}

TEST_F(Alarm, InitialAndReminderTonesOfTheDepthAlarm) {
  rec().u32ToneLength = 400;
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, &s_reminderBurst, s_vCancel<3>});
  std::vector<TEST_TONE> tones = TEST_TONE_Take();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].id, TONE_ALARM_ALERT);
  // The first reminder waits for the initial tone and one second more.
  EXPECT_EQ(rec().with("timer "), std::vector<std::string>{"timer 1400"});
  // Each expiry plays one reminder and arms the next after the tone's 400 ms. The extra second of
  // the first delay (400 + 1000 = 1400) is not added again.
  for (int i = 0; i < 3; i++) T_ALARM_vHandleSemaphore(SEMA_TIMER_ALARM);
  tones = TEST_TONE_Take();
  ASSERT_EQ(tones.size(), 3u);
  for (const TEST_TONE& t : tones) {
    EXPECT_EQ(t.id, TONE_USE_CUSTOM);
    EXPECT_EQ(t.pCustom, &s_reminderBurst);
    EXPECT_TRUE(t.bAlarm);
  }
  EXPECT_EQ(rec().with("timer "), (std::vector<std::string>{"timer 1400", "timer 400", "timer 400", "timer 400"}));
  // The display leaves standby for a reminder.
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSBM"), TRUE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_ALARM_vHandleSemaphore(SEMA_TIMER_ALARM);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSBM"), FALSE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(rec().count("standby 0"), 1);
  TEST_TONE_Take();
  // Once acknowledged, a late reminder plays nothing.
  s_vKey(KEY_BIT_ZOOM_IN);
  EXPECT_EQ(s_nCancel[3], 1);
  T_ALARM_vHandleSemaphore(SEMA_TIMER_ALARM);
  EXPECT_TRUE(TEST_TONE_Take().empty());
}

// With a reported length of 0 the next reminder would be due at once and the tone mailbox would
// fill, so the task has to hold to a least delay.
TEST_F(Alarm, ZeroLengthTonesNeverRearmFasterThanTheFloor) {
  rec().u32ToneLength = 0;
  // No text and no cancel callback: the task must cope with null for both.
  s_vRaise({TIMER_ALARM, nullptr, TONE_ALARM_ALERT, TONE_ALARM_ALERT});
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_USE_CUSTOM, TONE_ALARM_ALERT});
  s_vKey(KEY_BIT_EXIT);  // back to the timer alarm, whose initial tone has sounded
  for (int i = 0; i < 5; i++) T_ALARM_vHandleSemaphore(SEMA_TIMER_ALARM);
  const std::vector<std::string> timers = rec().with("timer ");
  // Two raises and five expiries arm the timer seven times; the return to the timer alarm may add
  // one more.
  ASSERT_GE(timers.size(), 7u);
  // Skips the six characters of "timer " to read the milliseconds.
  for (const std::string& t : timers) EXPECT_GE(std::atoi(t.c_str() + 6), static_cast<int>(ALARM_MIN_REMINDER_MS)) << t;
  // One tone per expiry: at most one MSG_PLAY_TONE per 100 ms of requested delay.
  EXPECT_EQ(TEST_TONE_Take().size(), 1u + 5u);
}

TEST_F(Alarm, ClearAllRemovesEveryAlarmAndReleasesLayerAndKeys) {
  // All five share counter 0, so a zero there at the end proves that none of their callbacks ran.
  for (S32 slot : {DEPTH_ALARM, REMOTE_SPEED_ALARM, NAV_OFF_COURSE_ALARM, AIS_CPA_ALARM, VOLTAGE_LOW_WARNING})
    s_vRaise({slot, Other_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<0>});
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 5u);
  T_ALARM_vHandleSemaphore(SEMA_CLEAR_ALARMS);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(T_ALARM_s32ShownSlot(), -1);
  EXPECT_EQ(s_nCancel[0], 0);
  EXPECT_GE(rec().count("layer- 330"), 1);
  EXPECT_GE(rec().count("keys- 0x3FE"), 1);
  TEST_TONE_Take();
}

TEST_F(Alarm, InlineTestStateRunsTheCancelOnceAndShowsNothing) {
  s_vRunState(STATE_INLINE_TEST);
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
  // The callback runs during the raise itself, as if the alarm had been acknowledged at once, and
  // the slot stays free.
  EXPECT_EQ(s_nCancel[3], 1);
  EXPECT_FALSE(T_ALARM_bSlotOccupied(DEPTH_ALARM));
  EXPECT_TRUE(TEST_TONE_Take().empty());
  EXPECT_TRUE(rec().calls.empty());
}

TEST_F(Alarm, AfterShutdownMessagesAreFreedUnread) {
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
  // Never sent: it only shows which pool a message of this size comes from, and is freed before
  // the blocks are counted.
  ALARM_SET_MESSAGE* probe = s_pMessage({DEPTH_ALARM});
  const U32 pool = H_MEMORY_u32PoolOf(probe);
  H_MEMORY_vFree(probe);
  s_vCommand(CMD_ID_SHUTDOWN);
  EXPECT_FALSE(T_ALARM_bEnabled());
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  TEST_TONE_Take();
  rec().clear();
  // Counted after the shutdown, so that blocks freed by it don't disturb the comparison. An equal
  // count later shows that the raise message was given back although the task no longer acts on
  // it.
  const S32 freeBefore = H_MEMORY_s32PoolAvailable(pool);
  s_vRaise({NAV_ARRIVAL_ALARM, Arrival, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<28>});
  s_vClear(NAV_ARRIVAL_ALARM);
  s_vKey(KEY_BIT_EXIT);
  EXPECT_EQ(H_MEMORY_s32PoolAvailable(pool), freeBefore);
  EXPECT_FALSE(T_ALARM_bSlotOccupied(NAV_ARRIVAL_ALARM));
  EXPECT_EQ(s_nCancel[28], 0);
  EXPECT_TRUE(TEST_TONE_Take().empty());
  EXPECT_TRUE(rec().calls.empty());
}

TEST_F(Alarm, MenuRegistrationGivesMissingThresholdsTheirOffEnd) {
  // A first start: the thresholds do not exist yet. The air temperature threshold must not
  // become 0 (a live 0 °C / 32 °F alarm); each gets its "Off" end. The NMEA 2000 rows come with
  // NMEA 2000 data ("SNID" 1).
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_HIGHEST);
  T_ALARM_vRegisterMenu();
  // The step from 0 to 1 is what brings in the NMEA 2000 rows, and with them the missing
  // thresholds.
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_HIGHEST);
  T_ALARM_vRegisterMenu();
  const struct {
    const char* id;
    float value;
    DATA_TYPE type;
  } floats[] = {{"SDA1", 0.0f, D_DEPTH}, {"SDA2", 0.0f, D_DEPTH}, {"SATP", -41.0f, D_TEMPERATURE},
                {"SWTP", 0.0f, D_TEMPERATURE}};
  for (const auto& f : floats) {
    SCOPED_TRACE(f.id);
    FOURCHARID id = 0;
    memcpy(&id, f.id, 4);
    // A value that none of the rows expects, so a fetch that leaves it untouched is noticed.
    float value = 99.0f;
    DB_ATTRIBUTES extras = {};
    ASSERT_TRUE(H_DATABASE_bFetchFloat(id, &value, nullptr, &extras));
    EXPECT_EQ(value, f.value);
    EXPECT_EQ(extras.DataType, f.type);
  }
  // A set threshold is kept.
  H_DATABASE_bUpdateValueFloat(FCID("SATP"), 12.0f, P_NORMAL);
  // Goes through 0 again so that the rows are registered a second time, now with a threshold
  // already stored.
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_HIGHEST);
  T_ALARM_vRegisterMenu();
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_HIGHEST);
  T_ALARM_vRegisterMenu();
  float value = 0.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SATP"), &value, nullptr, nullptr));
  EXPECT_EQ(value, 12.0f);
}

TEST_F(Alarm, RestoreDefaultsWritesTheNmeaAlarmSettings) {
  // Two settings get values other than their defaults first, one of each type, so the restore has
  // to overwrite and not just create.
  H_DATABASE_bUpdateEverythingU32(FCID("SAI5"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SATP"), 12.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  s_vCommand(CMD_ID_RESET_POS);
  const struct {
    const char* id;
    float value;
    DATA_TYPE type;
  } floats[] = {{"SDA1", 0.0f, D_DEPTH},
                {"SDA2", 0.0f, D_DEPTH},
                {"SATP", -41.0f, D_TEMPERATURE},
                {"SWTP", 0.0f, D_TEMPERATURE},
                {"SAI1", 0.0f, D_PERCENT}};
  for (const auto& f : floats) {
    SCOPED_TRACE(f.id);
    FOURCHARID id = 0;
    memcpy(&id, f.id, 4);
    float value = 99.0f;
    DB_ATTRIBUTES extras = {};
    ASSERT_TRUE(H_DATABASE_bFetchFloat(id, &value, nullptr, &extras));
    EXPECT_EQ(value, f.value);
    EXPECT_EQ(extras.DataType, f.type);
  }
  for (const char* name : {"SAI2", "SAI4", "SAI5", "SAI6", "SAI7", "SAI8", "SAI9", "SAIA", "SAIC"}) {
    SCOPED_TRACE(name);
    FOURCHARID id = 0;
    memcpy(&id, name, 4);
    U32 value = 7;
    DB_ATTRIBUTES extras = {};
    ASSERT_TRUE(H_DATABASE_bFetchU32(id, &value, nullptr, &extras));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(extras.DataType, D_UNSIGNED32);
  }
}

TEST_F(Alarm, NmeaMenusAreAddedOnceAndRemovedOncePerChange) {
  // The task compares what is wanted with what it has registered when this notice comes, so a
  // repeated notice without a change must add or remove nothing.
  auto notice = [] { s_vCommand(CMD_ID_NEW_DATA); };
  notice();
  EXPECT_EQ(rec().count("submenu+"), 0);
  H_DATABASE_bUpdateEverythingU32(FCID("SNID"), 1, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  notice();
  notice();
  EXPECT_EQ(rec().with("submenu+"),
            (std::vector<std::string>{"submenu+ NMEA2K Engine", "submenu+ NMEA2K Environment", "submenu+ NMEA2K Depth"}));
  s_vRunState(STATE_SIMULATION);  // still wanted
  notice();
  EXPECT_EQ(rec().count("submenu+"), 3);
  EXPECT_EQ(rec().count("mainitem-"), 0);
  H_DATABASE_bUpdateEverythingU32(FCID("SNID"), 0, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  notice();
  EXPECT_EQ(rec().count("mainitem-"), 0);  // the simulator keeps them
  s_vRunState(STATE_NORMAL_RUN);
  notice();
  notice();
  EXPECT_EQ(rec().with("mainitem-"),
            (std::vector<std::string>{"mainitem- NMEA2K Depth", "mainitem- NMEA2K Engine", "mainitem- NMEA2K Environment"}));
  // "SNID" is still 0 here, so the state alone makes the menus wanted: three more are added to the
  // first three, six in all.
  s_vRunState(STATE_POINT_OF_SALE);
  notice();
  EXPECT_EQ(rec().count("submenu+"), 6);
}

// The depth alarm on the screen: the amber bar across the top of the view area.
TEST_F(Alarm, DepthAlarmDrawsTheAmberBarAtTheTop) {
  s_vRaise({DEPTH_ALARM, Depth_Text, TONE_ALARM_ALERT, TONE_USE_CUSTOM, nullptr, s_vCancel<3>});
  // The first drawing uses the real colours and is written out as a picture to look at; the checks
  // work on the second one.
  COLOR_vSetStandardPalette();
  TestScreen real;
  vDrawCurrentAlarm(&real.bmp, nullptr);
  const char* dir = std::getenv("TOLVIN_TEST_OUTPUT");
  std::string path = std::string(dir != nullptr ? dir : ".") + "/alarm_depth.png";
  EXPECT_TRUE(PNG_DUMP_bWriteRgb565(path.c_str(), reinterpret_cast<const U16*>(real.store.data()), 1024, 600, 1024));

  // Gives the palette entries colours that can be told apart, so the bar's area can be found by
  // entry 241. Both later drawings need this palette, since they are compared pixel by pixel.
  TEST_UI_vDistinctColors();
  TestScreen probe;
  vDrawCurrentAlarm(&probe.bmp, nullptr);
  const TestScreen::Box amber = probe.colored(TEST_UI_Entry(241));
  ASSERT_GT(amber.w, 0);
  EXPECT_EQ(amber.x, 2);  // no readout column: the view area starts at 0
  // From 2 to 1022 the bar is 1020 wide, which leaves 2 pixels free on either side of the 1024.
  EXPECT_EQ(amber.x + amber.w, 1022);
  EXPECT_GE(amber.y + amber.h, 590);  // reaches the top rows
  EXPECT_LE(amber.y + amber.h, 600);
  // The alarm's text in the current language, as the dialog library draws the bar.
  TestScreen want;
  U_DIALOG_vDrawDialogAlarm(&want.bmp, "Shallow Water Alarm");
  // Compares the whole screen, so anything drawn besides the bar would fail too.
  EXPECT_TRUE(probe.store == want.store);
  TEST_TONE_Take();
}

}  // namespace
