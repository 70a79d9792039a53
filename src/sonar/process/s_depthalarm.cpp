// The depth and speed alarms.
#include "sonar/process/s_depthalarm.h"

#include <cmath>
#include <cstring>

#include "unit/power/t_battery.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "ui/alarm/t_alarm.h"
#include "gfx/text/u_wstring.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/sonar_seams.h"

// Watches depth and speed readings against their limits and tells the alarm task when an alarm
// starts or ends. Each compare function moves a per-source state between cleared, active and
// manually cancelled, and posts through vPost when the alarm is raised or withdrawn. The set
// message carries a cancel function that writes the cancelled state, which keeps the alarm quiet
// until a later reading re-arms it. Time stamps hold a depth alarm through brief changes, and a
// separate hold-off time blocks the speed alarm after a cancel or a retraction.
const TONE_BURST g_tDepthAlarmTone = {1, 2, {{{3500.0f, 2500.0f, 1500.0f}, 400, 50}}, 0};
const TONE_BURST g_tDepthAlarmReminderTone = {1, 1, {{{3500.0f, 2500.0f, 1500.0f}, 400, 1500}}, 0};

namespace {
namespace text {
// One entry per language. The set message carries the whole table and not a chosen string, so
// these tables must outlive the message.
typedef const char* const TEXTS[DB_LANGUAGE_COUNT];
TEXTS Depth_Alarm = U_WSTRING_ENGLISH_TEXTS("Depth Alarm");
TEXTS Remote_Depth_Alarm = U_WSTRING_ENGLISH_TEXTS("Remote Depth Alarm");
TEXTS ShallowWater2 = U_WSTRING_ENGLISH_TEXTS("Shallow Water2");
TEXTS Deep_Water = U_WSTRING_ENGLISH_TEXTS("Deep Water");
TEXTS Speed_Alarm_1 = U_WSTRING_ENGLISH_TEXTS("360 Sonar Speed Alarm has been reached.");
TEXTS Remote_Speed_Alarm = U_WSTRING_ENGLISH_TEXTS("Remote Speed Alarm");
TEXTS Speed_Alarm_2 = U_WSTRING_ENGLISH_TEXTS("Retract Sweeping Sonar?");
TEXTS Confirm = U_WSTRING_ENGLISH_TEXTS("Confirm:");
TEXTS No = U_WSTRING_ENGLISH_TEXTS("No");
TEXTS Yes = U_WSTRING_ENGLISH_TEXTS("Yes");

// Falls back to entry 0 when the language index is out of range or has no text of its own.
const char* Current(const char* const* table) {
  const int lang = nCurrentLanguage();
  return lang >= 0 && lang < static_cast<int>(DB_LANGUAGE_COUNT) && table[lang] != nullptr ? table[lang] : table[0];
}
}  // namespace text

// An alarm stays raised this long after its condition was last met.
constexpr U64 ALARM_HOLD_MS = 5000;
// During either hold-off a speed at or above the limit is ignored. Retracting the transducer gets
// twice the time of a plain cancel.
constexpr U64 SPEED_CANCEL_HOLD_OFF_MS = 5000;
constexpr U64 SPEED_RETRACT_HOLD_OFF_MS = 10000;


// Indexed by source. The time stamp below is shared by the local and the remote source.
DEPTH_ALARM_STATE s_eDepthState[2] = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
U64 s_DepthTimeLastTriggered = 0;
DEPTH_ALARM_STATE s_eSpeedState[2] = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
U64 s_SpeedTimeLastTriggered = 0;
// Checked for both speed sources, but moved forward only by the local cancel and by the retract
// key.
U64 s_u32SpeedAlarmNextAvailableTime = 0;

// The cancel functions post nothing. They only mark the state, so that further readings past the
// limit do not raise the alarm again.
void vDepthCancelled(void) { s_eDepthState[DEPTH_SOURCE_LOCAL_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED; }
void vRemoteDepthCancelled(void) { s_eDepthState[DEPTH_SOURCE_REMOTE_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED; }
// Besides marking the state, this starts the hold-off, so even an alarm re-armed by a short drop
// in speed cannot return within five seconds.
void vSpeedCancelled(void) {
  s_eSpeedState[SPEED_SOURCE_LOCAL_SPEED] = DEPTH_ALARM_MANUALLY_CANCELLED;
  s_u32SpeedAlarmNextAvailableTime = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)() + SPEED_CANCEL_HOLD_OFF_MS;
}
void vRemoteSpeedCancelled(void) { s_eSpeedState[SPEED_SOURCE_REMOTE_SPEED] = DEPTH_ALARM_MANUALLY_CANCELLED; }

// The second depth alarm: a state and a time stamp for each of its two limits, so that the
// deep limit never clears the alarm its shallow limit has just raised.
DEPTH_ALARM_STATE s_eShallow2State[2] = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
DEPTH_ALARM_STATE s_eDeep2State[2] = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
U64 s_Shallow2TimeLastTriggered = 0;
U64 s_Deep2TimeLastTriggered = 0;
void vShallow2Cancelled(void) { s_eShallow2State[DEPTH_SOURCE_LOCAL_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED; }
void vRemoteShallow2Cancelled(void) { s_eShallow2State[DEPTH_SOURCE_REMOTE_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED; }
void vDeep2Cancelled(void) { s_eDeep2State[DEPTH_SOURCE_LOCAL_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED; }
void vRemoteDeep2Cancelled(void) { s_eDeep2State[DEPTH_SOURCE_REMOTE_DEPTH] = DEPTH_ALARM_MANUALLY_CANCELLED; }

// Sends a set or clear message for a slot to the alarm task; without its mailbox item nothing.
void vPost(U32 slot, bool bSet, DB_TEXT_TABLE pText, void (*pfnCancel)(void), PRIORITY clearPriority) {
  U32 u32Mailbox = 0;
  BOOLEAN bValid = FALSE;
  // The mailbox is looked up for each message, so nothing here depends on the alarm task having
  // started first.
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Mailbox, &bValid, nullptr) || !bValid) return;
  if (bSet) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    // The slot identifies the alarm. The clear message must name the same one that was used to set
    // it.
    m->Priority = slot;
    m->InitialToneID = TONE_USE_CUSTOM;
    m->pInitialCustomTone = &g_tDepthAlarmTone;
    m->ReminderToneID = TONE_USE_CUSTOM;
    m->pReminderCustomTone = &g_tDepthAlarmReminderTone;
    m->pMessageString = pText;
    m->pFunctionAlarmCancel = pfnCancel;
    // A send result other than 0 leaves the message with this function, which must free it. After
    // a successful send it must not be touched here again.
    if (SONAR_SEAM(L_MBOX_Send)(static_cast<MBOX>(u32Mailbox), m, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(m);
  } else {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = slot;
    if (SONAR_SEAM(L_MBOX_Send)(static_cast<MBOX>(u32Mailbox), m, clearPriority, 0) != 0) H_MEMORY_vFree(m);
  }
}
void vPostDepthAlarmMessage(DEPTH_SOURCE eSource, DEPTH_ALARM_STATE state) {
  const bool local = eSource == DEPTH_SOURCE_LOCAL_DEPTH;
  // Any state other than active is sent as a clear, so callers must update the state before they
  // post.
  vPost(local ? DEPTH_ALARM : REMOTE_DEPTH_ALARM, state == DEPTH_ALARM_ACTIVE,
        local ? text::Depth_Alarm : text::Remote_Depth_Alarm, local ? vDepthCancelled : vRemoteDepthCancelled,
        NORMAL_PRIORITY);
}
// The second depth alarm posts on the depth alarm's slots with its own texts.
void vPostDepth2AlarmMessage(DEPTH_SOURCE eSource, DEPTH_ALARM_STATE state, bool bDeep) {
  const bool local = eSource == DEPTH_SOURCE_LOCAL_DEPTH;
  // The slot depends on the source alone, so both limits of a source post to the same one. Each
  // limit needs its own cancel function so that a cancel marks the state of the limit that was
  // raised.
  void (*pfnCancel)(void) = bDeep ? (local ? vDeep2Cancelled : vRemoteDeep2Cancelled)
                                  : (local ? vShallow2Cancelled : vRemoteShallow2Cancelled);
  vPost(local ? DEPTH_ALARM : REMOTE_DEPTH_ALARM, state == DEPTH_ALARM_ACTIVE,
        bDeep ? text::Deep_Water : text::ShallowWater2, pfnCancel, NORMAL_PRIORITY);
}
// Clears of the speed alarm go out at high priority, while clears of the depth alarms and all set
// messages use normal priority.
void vPostSpeedAlarmMessage(SPEED_SOURCE eSource, DEPTH_ALARM_STATE state) {
  const bool local = eSource == SPEED_SOURCE_LOCAL_SPEED;
  vPost(local ? SPEED_ALARM : REMOTE_SPEED_ALARM, state == DEPTH_ALARM_ACTIVE,
        local ? text::Speed_Alarm_1 : text::Remote_Speed_Alarm, local ? vSpeedCancelled : vRemoteSpeedCancelled,
        HIGH_PRIORITY);
}
}  // namespace


// Nothing to set up: the static initialisers already start the states as cleared and the times at
// 0.
void S_DEPTHALARM_vInitDepthAlarms(void) {}
void S_SPEEDALARM_vInitSpeedAlarms(void) {}

// Posts no clear messages, so an alarm already sent to the alarm task is not withdrawn by this.
void S_DEPTHALARM_vResetForTest(void) {
  s_eDepthState[0] = s_eDepthState[1] = DEPTH_ALARM_CLEARED;
  s_eSpeedState[0] = s_eSpeedState[1] = DEPTH_ALARM_CLEARED;
  s_DepthTimeLastTriggered = s_SpeedTimeLastTriggered = s_u32SpeedAlarmNextAvailableTime = 0;
  s_eShallow2State[0] = s_eShallow2State[1] = DEPTH_ALARM_CLEARED;
  s_eDeep2State[0] = s_eDeep2State[1] = DEPTH_ALARM_CLEARED;
  s_Shallow2TimeLastTriggered = s_Deep2TimeLastTriggered = 0;
}

DEPTH_ALARM_STATE S_DEPTHALARM_eState(DEPTH_SOURCE eDepthSource) {
  // An unknown source reads as cleared instead of indexing past the two entries.
  return eDepthSource <= DEPTH_SOURCE_REMOTE_DEPTH ? s_eDepthState[eDepthSource] : DEPTH_ALARM_CLEARED;
}
DEPTH_ALARM_STATE S_SPEEDALARM_eState(SPEED_SOURCE eSpeedSource) {
  return eSpeedSource <= SPEED_SOURCE_REMOTE_SPEED ? s_eSpeedState[eSpeedSource] : DEPTH_ALARM_CLEARED;
}

void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, float fCurrentDepth,
                                                       float fAlarmSetPoint) {
  // Values come from peers and settings: an unknown source or a value that is not a number is
  // not compared.
  if (eDepthSource > DEPTH_SOURCE_REMOTE_DEPTH || std::isnan(fCurrentDepth) || std::isnan(fAlarmSetPoint)) return;
  DEPTH_ALARM_STATE& state = s_eDepthState[eDepthSource];
  const U64 now = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
  // Switching the limit off withdraws an active alarm. A manual cancel is kept, and is lifted only
  // by a deeper reading once a limit is set again.
  if (fAlarmSetPoint == 0.0f) {
    if (state == DEPTH_ALARM_ACTIVE) {
      state = DEPTH_ALARM_CLEARED;
      vPostDepthAlarmMessage(eDepthSource, state);
    }
    return;
  }
  if (fCurrentDepth <= fAlarmSetPoint) {
    // Refreshed by every reading at or above the limit, even while cancelled, so the hold time
    // runs from the last shallow reading and not from the first.
    s_DepthTimeLastTriggered = now;
    // Only a cleared alarm is raised. An active one is not posted twice and a cancelled one stays
    // quiet.
    if (state == DEPTH_ALARM_CLEARED) {
      state = DEPTH_ALARM_ACTIVE;
      vPostDepthAlarmMessage(eDepthSource, state);
    }
    return;
  }
  // The first reading deeper than the limit re-arms a cancelled alarm. No message is needed
  // because the cancel has already ended it.
  if (state == DEPTH_ALARM_MANUALLY_CANCELLED) {
    state = DEPTH_ALARM_CLEARED;
  } else if (state == DEPTH_ALARM_ACTIVE) {
    const double tenFeet = dConvertToInternal(10.0, D_DEPTH, U_FEET);
    // Keeps the alarm from flickering around the limit. With a limit of 20 feet, a reading of 25
    // feet clears it only when more than five seconds have passed since the last shallow one,
    // while 31 feet clears it at once. The time is checked only when a new depth arrives.
    if (static_cast<double>(fCurrentDepth) - fAlarmSetPoint > tenFeet || now - s_DepthTimeLastTriggered > ALARM_HOLD_MS) {
      state = DEPTH_ALARM_CLEARED;
      vPostDepthAlarmMessage(eDepthSource, state);
    }
  }
}

DEPTH_ALARM_STATE S_DEPTH2ALARM_eShallowState(DEPTH_SOURCE eDepthSource) {
  return eDepthSource <= DEPTH_SOURCE_REMOTE_DEPTH ? s_eShallow2State[eDepthSource] : DEPTH_ALARM_CLEARED;
}
DEPTH_ALARM_STATE S_DEPTH2ALARM_eDeepState(DEPTH_SOURCE eDepthSource) {
  return eDepthSource <= DEPTH_SOURCE_REMOTE_DEPTH ? s_eDeep2State[eDepthSource] : DEPTH_ALARM_CLEARED;
}

// Judges both limits in one call, each with its own state and time stamp. A value that is not a
// number in either limit skips both, so neither state changes.
void S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, float fCurrentDepth,
                                                        float fShallowAlarmSetPoint, float fDeepAlarmSetPoint) {
  if (eDepthSource > DEPTH_SOURCE_REMOTE_DEPTH || std::isnan(fCurrentDepth) || std::isnan(fShallowAlarmSetPoint) ||
      std::isnan(fDeepAlarmSetPoint))
    return;
  const U64 now = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
  const double tenFeet = dConvertToInternal(10.0, D_DEPTH, U_FEET);
  const double depth = fCurrentDepth;

  // The shallow limit: raised at or above it, like the depth alarm.
  DEPTH_ALARM_STATE& shallow = s_eShallow2State[eDepthSource];
  if (fShallowAlarmSetPoint == 0.0f) {
    if (shallow == DEPTH_ALARM_ACTIVE) {
      shallow = DEPTH_ALARM_CLEARED;
      vPostDepth2AlarmMessage(eDepthSource, shallow, false);
    }
  } else if (depth <= fShallowAlarmSetPoint) {
    s_Shallow2TimeLastTriggered = now;
    if (shallow == DEPTH_ALARM_CLEARED) {
      shallow = DEPTH_ALARM_ACTIVE;
      vPostDepth2AlarmMessage(eDepthSource, shallow, false);
    }
  } else if (shallow == DEPTH_ALARM_MANUALLY_CANCELLED) {
    // Re-armed silently, as in the first depth alarm.
    shallow = DEPTH_ALARM_CLEARED;
  } else if (shallow == DEPTH_ALARM_ACTIVE &&
             (depth - fShallowAlarmSetPoint > tenFeet || now - s_Shallow2TimeLastTriggered > ALARM_HOLD_MS)) {
    // Reached when the water is more than ten feet deeper than the limit, or when the last shallow
    // reading is over five seconds old.
    shallow = DEPTH_ALARM_CLEARED;
    vPostDepth2AlarmMessage(eDepthSource, shallow, false);
  }

  // The deep limit mirrors it: raised at or below the limit.
  DEPTH_ALARM_STATE& deep = s_eDeep2State[eDepthSource];
  if (fDeepAlarmSetPoint == 0.0f) {
    if (deep == DEPTH_ALARM_ACTIVE) {
      deep = DEPTH_ALARM_CLEARED;
      vPostDepth2AlarmMessage(eDepthSource, deep, true);
    }
  } else if (depth >= fDeepAlarmSetPoint) {
    // Deep readings refresh their own stamp, so the hold of the shallow limit is not prolonged by
    // them.
    s_Deep2TimeLastTriggered = now;
    if (deep == DEPTH_ALARM_CLEARED) {
      deep = DEPTH_ALARM_ACTIVE;
      vPostDepth2AlarmMessage(eDepthSource, deep, true);
    }
  } else if (deep == DEPTH_ALARM_MANUALLY_CANCELLED) {
    deep = DEPTH_ALARM_CLEARED;
  } else if (deep == DEPTH_ALARM_ACTIVE &&
             (fDeepAlarmSetPoint - depth > tenFeet || now - s_Deep2TimeLastTriggered > ALARM_HOLD_MS)) {
    // The margin is measured upwards here: with a limit of 100 feet, 95 feet waits for the hold
    // time and 89 feet clears at once.
    deep = DEPTH_ALARM_CLEARED;
    vPostDepth2AlarmMessage(eDepthSource, deep, true);
  }
}

void S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE eSpeedSource, float fCurrentSpeed,
                                                       float fAlarmSetPoint) {
  if (eSpeedSource > SPEED_SOURCE_REMOTE_SPEED || std::isnan(fCurrentSpeed) || std::isnan(fAlarmSetPoint)) return;
  DEPTH_ALARM_STATE& state = s_eSpeedState[eSpeedSource];
  // Negative limits count as off too. Unlike the depth alarms, switching off also lifts a manual
  // cancel, and posts a clear for it.
  if (fAlarmSetPoint < 0.1f) {
    if (state != DEPTH_ALARM_CLEARED) {
      state = DEPTH_ALARM_CLEARED;
      vPostSpeedAlarmMessage(eSpeedSource, state);
    }
    return;
  }
  const U64 now = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
  if (fCurrentSpeed >= fAlarmSetPoint) {
    // Leaves the state untouched during the hold-off. If the speed is still too high afterwards, a
    // cleared alarm is raised then.
    if (now <= s_u32SpeedAlarmNextAvailableTime) return;
    s_SpeedTimeLastTriggered = now;
    if (state == DEPTH_ALARM_CLEARED) {
      state = DEPTH_ALARM_ACTIVE;
      vPostSpeedAlarmMessage(eSpeedSource, state);
    }
    return;
  }
  if (state == DEPTH_ALARM_MANUALLY_CANCELLED) {
    // After a cancel the speed must fall more than 0.2 mph below the limit before the alarm is
    // re-armed. With a limit of 5 mph, 4.9 keeps it cancelled and 4.7 re-arms it, so a speed
    // hovering at the limit does not bring it back.
    if (static_cast<double>(fCurrentSpeed) < fAlarmSetPoint - dConvertToInternal(0.2, D_SPEED, U_MPH))
      state = DEPTH_ALARM_CLEARED;
  } else if (state == DEPTH_ALARM_ACTIVE) {
    // An active speed alarm has no hold time: the first reading under the limit clears it.
    state = DEPTH_ALARM_CLEARED;
    vPostSpeedAlarmMessage(eSpeedSource, state);
  }
}

// Sets the state to cleared and not to cancelled, so the alarm can come back after ten seconds
// without the speed dropping first.
BOOLEAN S_SPEEDALARM_bHandleKeys(void) {
  T_N_HISTORY_vRetractAction();
  s_eSpeedState[SPEED_SOURCE_LOCAL_SPEED] = DEPTH_ALARM_CLEARED;
  s_u32SpeedAlarmNextAvailableTime = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)() + SPEED_RETRACT_HOLD_OFF_MS;
  return FALSE;
}

void S_SPEEDALARM_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  // Tested before the lock is taken, so the early return cannot leave the history locked.
  if (pBitmap == nullptr) return;
  L_MUTEX_LockWait(RES_HISTORY);
  U_DIALOG_vDraw2SentenceDialogWithConfirm(pBitmap, text::Current(text::Confirm), text::Current(text::Speed_Alarm_1),
                                           text::Current(text::Speed_Alarm_2), U_FONTS_pRegularFont(17),
                                           text::Current(text::No), text::Current(text::Yes), JUSTIFICATION_CENTER,
                                           JUSTIFICATION_CENTER, TRUE, TRUE);
  L_MUTEX_Unlock(RES_HISTORY);
}
