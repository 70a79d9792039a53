// The history task's 360-unit alarms and the clean-up of its 360 message boxes.
#pragma once

#include "core/store/h_database.h"
#include "ui/alarm/t_alarm.h"

// Raises one of the four 360-unit alarms (maintenance due, maintenance overdue, not retracted,
// partly deployed) with the alert tone; other slots are not the task's and are ignored.
void T_N_HISTORY_vAlarm(ALARM_PRIORITY eSlot);
// Clears an alarm slot.
void T_N_HISTORY_vClearAlarm(ALARM_PRIORITY eSlot);
// Removes the queued 360 message boxes (deploy and ping questions, retract and pause notes).
void T_N_HISTORY_vClearMessage(void);
// The right key of the overdue-maintenance warning: later deployment counts raise it no more.
void T_N_HISTORY_vMaintenanceWarningAcknowledged(void);
BOOLEAN T_N_HISTORY_bMaintenanceWarningAcknowledged(void);
// The texts the task removes, in removal order: text tables, shown and removed in the text form
// the message box reads (T_MESSAGEBOX_pcText).
constexpr U32 HISTORY_360_MESSAGES = 7;
extern const DB_TEXT_TABLE g_apHistory360Messages[HISTORY_360_MESSAGES];
