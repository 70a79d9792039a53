// Navigation alarms and notes: the per-tick conditions of the navigation tick become set and
// clear messages of the alarm task's slots (edge-triggered, remembered user cancellations,
// expiry after five ticks, the hand-over to the arrival handling), notes with a parameter and
// their time-out, and the busy notice of long navigation data operations.
#pragma once

#include "base/types.h"
#include "engine/ais_pool.h"
#include "ui/alarm/t_alarm.h"

typedef void (*T_NAV_COMPLETE_FN)(void);
typedef void (*T_NAV_ARRIVAL_FN)(T_NAV_COMPLETE_FN pfnComplete);

// Once per tick that has a position.
void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         T_NAV_ARRIVAL_FN pfnArrival);
// After the former while the trolling motor navigates.
void T_NAV_vUpdateVectroAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse);
// Per AIS target, per tick (the caller holds RES_AIS_DATA).
void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pTarget);
// Sends the set message of one of the navigation slots (the text is used by slot 46 only).
void T_NAV_vSetAlarm(ALARM_PRIORITY eSlot, const char* pcText);

// Cancel callbacks (called by the alarm task).
void T_NAV_vOffCourseAlarmCancelled(void);
void T_NAV_vDriftAlarmCancelled(void);
void T_NAV_vIpOffCourseAlarmCancelled(void);
void T_NAV_vIpArrivalAlarmCancelled(void);
void T_NAV_vPastWaypointAlarmCancelled(void);
void T_NAV_vArrivalAlarmCancelled(void);
void T_NAV_vAisAlarmCancelled(void);
void T_NAV_vUIErrorCancelled(void);
void T_NAV_vUINoteCancelled(void);
// Completion callbacks handed to the arrival function.
void T_NAV_vPastWaypointAlarmCancelledComplete(void);
void T_NAV_vArrivalAlarmCancelledComplete(void);

// Notes and errors (slot 31). A "{...}" in the text is replaced by the parameter; an unmatched
// "{" drops the rest of the text.
void T_NAV_vSetNavUIError(DB_TEXT_TABLE pText);
void T_NAV_vClearNavUIError(void);
void T_NAV_vSetNavUINote(DB_TEXT_TABLE pText, const char* sParam, BOOLEAN bParamWyptName);
void T_NAV_vSetNavUINoteWithTimeout(DB_TEXT_TABLE pText, const char* sParam, S32 nUINoteCountdown,
                                    BOOLEAN bParamWyptName);
void T_NAV_ALARM_vSetNavUIRawNote(char* pcText);
void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pcText, S32 nUINoteCountdown);
void T_NAV_ALARM_vInit(void);

// The busy notice.
void T_NAV_vStartBusy(void);
void T_NAV_vStopBusy(void);
void T_NAV_vRefreshBusy(void);
BOOLEAN T_NAV_bIsBusyNotice(void);
void T_NAV_vSetBusyNotice(BOOLEAN bBusy);

// The note text as formatted (bounded to 255 characters), the slot-46 text, and the state
// the tests look at; back to the start state.
const char* T_NAV_ALARM_pcNoteText(void);
const char* T_NAV_ALARM_pcAisText(void);
S32 T_NAV_ALARM_nUINoteCount(void);
S32 T_NAV_ALARM_nUINoteCountdown(void);
void T_NAV_ALARM_vReset(void);
// Formats a note into pcOut (at most u32Max - 1 characters and the terminator).
void T_NAV_ALARM_vFormatNote(const char* pcTemplate, const char* pcParam, U32 u32ParamMax, char* pcOut, U32 u32Max);
