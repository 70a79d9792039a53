// The shallow-water depth alarm (compared with every published depth) and the speed alarm of
// the sweeping transducer, each for the local unit and a remote source, raised and cleared
// through the alarm task.
#pragma once

#include "core/service/l_mbox.h"
#include "base/types.h"
#include "instruments/sensors/t_tone.h"

enum DEPTH_SOURCE : U32 { DEPTH_SOURCE_LOCAL_DEPTH = 0, DEPTH_SOURCE_REMOTE_DEPTH = 1 };
enum SPEED_SOURCE : U32 { SPEED_SOURCE_LOCAL_SPEED = 0, SPEED_SOURCE_REMOTE_SPEED = 1 };
enum DEPTH_ALARM_STATE : U32 {
  DEPTH_ALARM_ACTIVE = 0,
  DEPTH_ALARM_MANUALLY_CANCELLED = 1,
  DEPTH_ALARM_CLEARED = 2,
};

extern const TONE_BURST g_tDepthAlarmTone;
extern const TONE_BURST g_tDepthAlarmReminderTone;

// The millisecond clock and the sends to the alarm task's mailbox go through SONAR_SEAMS; the
// retraction of the sweeping transducer is the history task's T_N_HISTORY_vRetractAction.

void S_DEPTHALARM_vInitDepthAlarms(void);
// Depth and set point in internal depth units; a set point of 0 is off.
void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, float fCurrentDepth,
                                                       float fAlarmSetPoint);
DEPTH_ALARM_STATE S_DEPTHALARM_eState(DEPTH_SOURCE eDepthSource);

// The second depth alarm, with a shallow and a deep limit (internal depth units; 0 is off),
// posted on the depth alarm's slots as "Shallow Water2" and "Deep Water". Nothing in this
// system calls it.
void S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE eDepthSource, float fCurrentDepth,
                                                        float fShallowAlarmSetPoint, float fDeepAlarmSetPoint);
DEPTH_ALARM_STATE S_DEPTH2ALARM_eShallowState(DEPTH_SOURCE eDepthSource);
DEPTH_ALARM_STATE S_DEPTH2ALARM_eDeepState(DEPTH_SOURCE eDepthSource);

void S_SPEEDALARM_vInitSpeedAlarms(void);
// Speed and set point in internal speed units; a set point below 0.1 is off.
void S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE eSpeedSource, float fCurrentSpeed,
                                                       float fAlarmSetPoint);
DEPTH_ALARM_STATE S_SPEEDALARM_eState(SPEED_SOURCE eSpeedSource);
// The alarm task's key handler: the user chose to retract the transducer.
BOOLEAN S_SPEEDALARM_bHandleKeys(void);

// The speed alarm's dialog ("Confirm:", the two sentences, "No" and "Yes") is drawn by
// S_SPEEDALARM_vRender, declared with the alarm task.

// All four states back to cleared, time stamps and the speed hold-off to 0 (tests).
void S_DEPTHALARM_vResetForTest(void);
