// The depth and speed alarms: raising, holding and clearing by the time and distance rules,
// acknowledgement and re-arming, the speed hold-offs, the messages and tones, and no post
// without the alarm task's mailbox.
#include "sonar/process/s_depthalarm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "unit/power/t_battery.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "ui/alarm/t_alarm.h"
#include "core/service/l_sema.h"
#include "sonar/sonar_seams.h"

namespace {

// One message as the alarm task would have received it. The slot is the Priority field inside the
// message, while priority is the one the mailbox send was given; the two can differ, as with the
// speed alarm's clear message. The tone and cancel members are filled for set messages only.
struct Sent {
  U32 cmd;
  U32 slot;
  U32 priority;
  std::string text;
  TONE_SEQUENCE initial, reminder;
  const TONE_BURST* pInitial;
  const TONE_BURST* pReminder;
  void (*pfnCancel)(void);
};
// State shared by the doubles and the tests: the clock the alarm code reads and the messages it
// posted, in order. SetUp replaces it before each test.
struct Record {
  U64 now = 0;
  std::vector<Sent> sent;
} R;

U64 s_now(void) { return R.now; }
// Stands in for the mailbox send and plays the receiver too. It copies what the tests look at,
// including the text, before freeing the message, because the sender has handed the block over and
// no alarm task runs here to release it. Every command other than the set command is read as a
// clear message.
ERC s_send(MBOX mbox, void* p, PRIORITY priority, SEMA) {
  EXPECT_EQ(mbox, static_cast<MBOX>(M_ALARM));
  Sent s{};
  s.cmd = static_cast<GENERIC_MESSAGE*>(p)->Cmd;
  s.priority = priority;
  if (s.cmd == CMD_ID_SET_ALARM) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(p);
    s.slot = m->Priority;
    s.text = m->pMessageString != nullptr ? m->pMessageString[0] : "";
    s.initial = m->InitialToneID;
    s.reminder = m->ReminderToneID;
    s.pInitial = m->pInitialCustomTone;
    s.pReminder = m->pReminderCustomTone;
    s.pfnCancel = m->pFunctionAlarmCancel;
  } else {
    s.slot = static_cast<ALARM_CLEAR_MESSAGE*>(p)->Priority;
  }
  R.sent.push_back(s);
  H_MEMORY_vFree(p);
  return 0;
}
SONAR_SEAMS s_vDoubles(void) {
  SONAR_SEAMS s = {};
  s.L_CLOCK_qwGetTimeInMillis = s_now;
  s.L_MBOX_Send = s_send;
  return s;
}
// Lives as long as the program, so the pointer given to SONAR_vSetSeams stays valid through every
// test.
const SONAR_SEAMS kSeams = s_vDoubles();
// TRUE when the key click semaphore was given since the last look (taken now).
bool s_bClicked(SEMA sema) { return L_SEMA_WaitTicks(sema, 0) == lsSUCCESS; }

class Alarms : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    // Registers the mailbox that the alarm code looks up before it posts. Without this entry the
    // states still change but nothing reaches s_send.
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    R = Record{};
    // The clock starts 100 s in, ten times the longest hold-off tested, and moves only when a test
    // adds to it, so the time limits can be checked to the millisecond.
    R.now = 100000;
    SONAR_vSetSeams(&kSeams);
    S_DEPTHALARM_vResetForTest();
  }
  // The seams are global, so they are taken out again to keep later suites in the same program off
  // this clock and recorder.
  void TearDown() override { SONAR_vSetSeams(nullptr); }
  static void Depth(float d, float setPoint = 5.0f, DEPTH_SOURCE src = DEPTH_SOURCE_LOCAL_DEPTH) {
    S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(src, d, setPoint);
  }
  static void Speed(float s, float setPoint = 5.0f, SPEED_SOURCE src = SPEED_SOURCE_LOCAL_SPEED) {
    S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(src, s, setPoint);
  }
};

// The raising test compares only the addresses of these two tones, so their contents are checked
// here. The reminder has the same 400 tick tone but a space of 1500 ticks instead of 50.
TEST_F(Alarms, TonesMatchHandValues) {
  EXPECT_EQ(g_tDepthAlarmTone.u32NumPulses, 1u);
  EXPECT_EQ(g_tDepthAlarmTone.s32RepeatCount, 2);
  EXPECT_FLOAT_EQ(g_tDepthAlarmTone.tone[0].sFreq.fHigh, 3500.0f);
  EXPECT_FLOAT_EQ(g_tDepthAlarmTone.tone[0].sFreq.fNormal, 2500.0f);
  EXPECT_FLOAT_EQ(g_tDepthAlarmTone.tone[0].sFreq.fLow, 1500.0f);
  EXPECT_EQ(g_tDepthAlarmTone.tone[0].ticksToneDuration, 400u);
  EXPECT_EQ(g_tDepthAlarmTone.tone[0].ticksSpaceDuration, 50u);
  EXPECT_EQ(g_tDepthAlarmTone.ticksSpaceBetweenBurstDuration, 0u);
  EXPECT_EQ(g_tDepthAlarmReminderTone.s32RepeatCount, 1);
  EXPECT_EQ(g_tDepthAlarmReminderTone.tone[0].ticksToneDuration, 400u);
  EXPECT_EQ(g_tDepthAlarmReminderTone.tone[0].ticksSpaceDuration, 1500u);
}

TEST_F(Alarms, DepthAlarmRaisedOnceHeldAndClearedByTime) {
  Depth(6.0f);
  EXPECT_TRUE(R.sent.empty());
  Depth(5.0f);  // at the set point
  ASSERT_EQ(R.sent.size(), 1u);
  EXPECT_EQ(R.sent[0].cmd, static_cast<U32>(CMD_ID_SET_ALARM));
  EXPECT_EQ(R.sent[0].slot, 3u);
  EXPECT_EQ(R.sent[0].priority, 3u);
  EXPECT_EQ(R.sent[0].text, "Depth Alarm");
  EXPECT_EQ(R.sent[0].initial, TONE_USE_CUSTOM);
  EXPECT_EQ(R.sent[0].reminder, TONE_USE_CUSTOM);
  EXPECT_EQ(R.sent[0].pInitial, &g_tDepthAlarmTone);
  EXPECT_EQ(R.sent[0].pReminder, &g_tDepthAlarmReminderTone);
  Depth(4.0f);
  EXPECT_EQ(R.sent.size(), 1u) << "raised once";
  // At 5.1 the depth is past the set point by only 0.1, so the time rule alone decides. Deeper
  // readings do not restart the hold: at 105000 it is 5000 ms since the shallow readings at
  // 100000, and the alarm clears at 105001.
  R.now += 2000;
  Depth(5.1f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
  R.now += 3000;  // exactly 5000 ms after the last shallow reading: kept
  Depth(5.1f);
  EXPECT_EQ(R.sent.size(), 1u);
  R.now += 1;
  Depth(5.1f);
  ASSERT_EQ(R.sent.size(), 2u);
  EXPECT_EQ(R.sent[1].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  EXPECT_EQ(R.sent[1].slot, 3u);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
}

TEST_F(Alarms, DepthAlarmClearsAtOnceMoreThanTenFeetAbove) {
  // 10 ft = 3.048 m in internal units.
  Depth(5.0f);
  // The clock stands still in this test, so the clearing can only come from distance: 3.04 m above
  // the set point is under 3.048 and holds, 3.06 is over it and clears.
  Depth(5.0f + 3.04f);
  EXPECT_EQ(R.sent.size(), 1u);
  Depth(5.0f + 3.06f);
  ASSERT_EQ(R.sent.size(), 2u);
  EXPECT_EQ(R.sent[1].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  // A set point of 0 clears an active alarm.
  Depth(2.0f);
  // A depth of 2 is less than 3.048 above a set point of 0 and no time has passed, so neither of
  // the other rules could clear the alarm here.
  Depth(2.0f, 0.0f);
  ASSERT_EQ(R.sent.size(), 4u);
  EXPECT_EQ(R.sent[3].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
}

TEST_F(Alarms, AcknowledgedDepthAlarmReArmsWithOneDeeperReading) {
  Depth(4.0f, 5.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  ASSERT_EQ(R.sent.size(), 1u);
  EXPECT_EQ(R.sent[0].slot, 4u);
  EXPECT_EQ(R.sent[0].text, "Remote Depth Alarm");
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
  // Runs the callback carried in the message, as an acknowledgement would. It changes the state of
  // its own source and posts nothing.
  R.sent[0].pfnCancel();
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_MANUALLY_CANCELLED);
  Depth(3.0f, 5.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  EXPECT_EQ(R.sent.size(), 1u) << "quiet while shallow";
  // Half a metre deeper with no time passed is enough: re-arming waits for neither the 5 s hold
  // nor the 10 ft distance.
  Depth(5.5f, 5.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  EXPECT_EQ(R.sent.size(), 1u) << "re-armed without a message";
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_CLEARED);
  Depth(4.0f, 5.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  EXPECT_EQ(R.sent.size(), 2u);
}

TEST_F(Alarms, WithoutTheAlarmMailboxOnlyStatesChange) {
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  Depth(4.0f);
  Speed(6.0f);
  EXPECT_TRUE(R.sent.empty());
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), DEPTH_ALARM_ACTIVE);
  // Values that are not numbers and unknown sources are not compared.
  Depth(NAN, 5.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  // A depth of 1 would raise an alarm at this set point, so the remote state staying cleared shows
  // that source 7 was not taken for the remote one.
  Depth(1.0f, 5.0f, static_cast<DEPTH_SOURCE>(7));
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_CLEARED);
}

TEST_F(Alarms, SpeedAlarmRaisesClearsAndReArms) {
  Speed(4.9f);
  EXPECT_TRUE(R.sent.empty());
  Speed(5.0f);
  ASSERT_EQ(R.sent.size(), 1u);
  EXPECT_EQ(R.sent[0].slot, 13u);
  EXPECT_EQ(R.sent[0].text, "360 Sonar Speed Alarm has been reached.");
  // Speed has no hold on clearing: the first reading under the set point clears the alarm with the
  // clock unmoved.
  Speed(4.99f);
  ASSERT_EQ(R.sent.size(), 2u);
  EXPECT_EQ(R.sent[1].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  EXPECT_EQ(R.sent[1].priority, 2u);
  // Acknowledged: no alarm for 5 s; re-armed only below the set point less 0.2 mph (0.0894 m/s).
  Speed(6.0f);
  ASSERT_EQ(R.sent.size(), 3u);
  R.sent[2].pfnCancel();
  R.now += 5000;
  Speed(6.0f);
  EXPECT_EQ(R.sent.size(), 3u);
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), DEPTH_ALARM_MANUALLY_CANCELLED);
  // The re-arm limit is 5 - 0.0894 = 4.9106, so 4.92 is still too fast and 4.90 re-arms. One
  // millisecond later the 5 s hold-off is over too, and the next 6.0 raises the alarm again.
  Speed(4.92f);
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), DEPTH_ALARM_MANUALLY_CANCELLED);
  Speed(4.90f);
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), DEPTH_ALARM_CLEARED);
  EXPECT_EQ(R.sent.size(), 3u);
  R.now += 1;
  Speed(6.0f);
  EXPECT_EQ(R.sent.size(), 4u);
  // Set point 0.05 clears it.
  Speed(6.0f, 0.05f);
  // The clear comes although 6.0 is far above 0.05: so small a set point counts as switched off.
  ASSERT_EQ(R.sent.size(), 5u);
  EXPECT_EQ(R.sent[4].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), DEPTH_ALARM_CLEARED);
}

TEST_F(Alarms, RetractHoldsTheSpeedAlarmOffForTenSeconds) {
  Speed(6.0f);
  // The retraction is the history task's: with the pod not deployed and no main menu open it
  // refuses with the bad click.
  s_bClicked(SEMA_KEYCLICK_BAD);
  EXPECT_FALSE(S_SPEEDALARM_bHandleKeys());
  // The semaphore was emptied just before the keys were handled, so a click found now comes from
  // that call and not from earlier work.
  EXPECT_TRUE(s_bClicked(SEMA_KEYCLICK_BAD)) << "the retraction was asked for";
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), DEPTH_ALARM_CLEARED);
  R.now += 10000;
  Speed(6.0f);
  // The count is still 1, so the retraction cleared the state without posting a clear message, and
  // at exactly 10,000 ms the hold-off still applies.
  EXPECT_EQ(R.sent.size(), 1u);
  R.now += 1;
  Speed(6.0f);
  EXPECT_EQ(R.sent.size(), 2u);
  // The remote speed alarm has its own slot and text.
  Speed(6.0f, 5.0f, SPEED_SOURCE_REMOTE_SPEED);
  ASSERT_EQ(R.sent.size(), 3u);
  EXPECT_EQ(R.sent[2].slot, 14u);
  EXPECT_EQ(R.sent[2].text, "Remote Speed Alarm");
}

TEST_F(Alarms, SpeedDialogIsTheConfirmDialogWithItsTexts) {
  // The fonts must be ready before either dialog is drawn, since both bitmaps are compared with
  // their text.
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  std::vector<U32> mine(1024 * 600 / 2, 0), direct(1024 * 600 / 2, 0);
  BITMAP a, b;
  TEST_vBitmapOver(&a, &mine, 1024, 600);
  TEST_vBitmapOver(&b, &direct, 1024, 600);
  S_SPEEDALARM_vRender(&a, nullptr);
  U_DIALOG_vDraw2SentenceDialogWithConfirm(&b, "Confirm:", "360 Sonar Speed Alarm has been reached.",
                                           "Retract Sweeping Sonar?", U_FONTS_pRegularFont(17), "No", "Yes",
                                           JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE);
  size_t drawn = 0;
  for (U32 w : mine) drawn += w != 0 ? 1 : 0;
  // Two blank bitmaps would also be equal, so this makes sure that something was drawn. Each word
  // holds two 16-bit pixels, hence the 1024 * 600 / 2 words.
  EXPECT_GT(drawn, 1000u);
  EXPECT_TRUE(mine == direct);
  // Other texts draw differently (the comparison can fail).
  std::vector<U32> other(1024 * 600 / 2, 0);
  BITMAP c;
  TEST_vBitmapOver(&c, &other, 1024, 600);
  U_DIALOG_vDraw2SentenceDialogWithConfirm(&c, "Confirm:", "360 Sonar Speed Alarm has been reached.",
                                           "Retract Sweeping Sonar!", U_FONTS_pRegularFont(17), "No", "Yes",
                                           JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE);
  EXPECT_FALSE(mine == other);
}

// One call checks both limits, each with its own state, while the two alarms of a source share a
// message slot. Depths between 5 and 30 raise nothing; 5 or shallower raises the shallow alarm, 30
// or deeper the deep one.
TEST_F(Alarms, TheSecondDepthAlarmWatchesAShallowAndADeepLimit) {
  const auto D2 = [](float d, DEPTH_SOURCE src = DEPTH_SOURCE_LOCAL_DEPTH) {
    S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(src, d, 5.0f, 30.0f);
  };
  // Shallow: raised once at or above 5 m, and the deep limit leaves it alone.
  D2(10.0f);
  EXPECT_TRUE(R.sent.empty());
  D2(5.0f);
  D2(4.0f);
  ASSERT_EQ(R.sent.size(), 1u);
  EXPECT_EQ(R.sent[0].cmd, static_cast<U32>(CMD_ID_SET_ALARM));
  EXPECT_EQ(R.sent[0].slot, 3u);
  EXPECT_EQ(R.sent[0].text, "Shallow Water2");
  EXPECT_EQ(S_DEPTH2ALARM_eShallowState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
  EXPECT_EQ(S_DEPTH2ALARM_eDeepState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
  // Held 5,000 ms after the last shallow reading, then cleared.
  R.now += 2000;
  D2(5.5f);
  EXPECT_EQ(R.sent.size(), 1u);
  R.now += 3001;
  D2(5.5f);
  ASSERT_EQ(R.sent.size(), 2u);
  EXPECT_EQ(R.sent[1].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  EXPECT_EQ(R.sent[1].slot, 3u);
  // Deep: raised at or below 30 m, cleared at once more than 10 ft shallower.
  D2(30.0f);
  ASSERT_EQ(R.sent.size(), 3u);
  EXPECT_EQ(R.sent[2].text, "Deep Water");
  EXPECT_EQ(R.sent[2].slot, 3u);
  // Half a metre shallower than the limit with no time passed keeps the alarm. The next reading,
  // 3.1 m shallower, is beyond 3.048 and clears it without waiting.
  D2(29.5f);
  EXPECT_EQ(R.sent.size(), 3u);
  D2(30.0f - 3.1f);
  ASSERT_EQ(R.sent.size(), 4u);
  EXPECT_EQ(R.sent[3].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  // An acknowledged deep alarm stays quiet while deep and re-arms once shallower.
  D2(31.0f);
  ASSERT_EQ(R.sent.size(), 5u);
  R.sent[4].pfnCancel();
  EXPECT_EQ(S_DEPTH2ALARM_eDeepState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_MANUALLY_CANCELLED);
  D2(32.0f);
  EXPECT_EQ(R.sent.size(), 5u);
  // One metre shallower re-arms the acknowledged alarm without a message, so the next reading of
  // 31 can raise it again.
  D2(29.0f);
  EXPECT_EQ(S_DEPTH2ALARM_eDeepState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
  EXPECT_EQ(R.sent.size(), 5u);
  // A deep limit of 0 clears an active alarm; the remote source posts on its own slot.
  D2(31.0f);
  S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, 31.0f, 5.0f, 0.0f);
  ASSERT_EQ(R.sent.size(), 7u);
  EXPECT_EQ(R.sent[6].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  D2(2.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  ASSERT_EQ(R.sent.size(), 8u);
  EXPECT_EQ(R.sent[7].slot, 4u);
  EXPECT_EQ(R.sent[7].text, "Shallow Water2");
  // The first depth alarm's state is not touched.
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
}

}  // namespace
