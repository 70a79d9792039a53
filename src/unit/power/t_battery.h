// The battery task ("BATTTASK", task 26, mailbox 25, item "TBAT"): turns the raw supply reading
// "AD05" into "IVLT", raises the low-battery alarm and the input-voltage-high warning, offers
// the alarm threshold "SLBV" as a menu slider, and asks the keyboard task to power the unit
// down when the filtered supply stays below 8 V.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "ui/alarm/t_alarm.h"  // ALARM_SET_MESSAGE, ALARM_CLEAR_MESSAGE, the alarm slots
#include "ui/menu/u_menu.h"

// The filter starts at 13 V (the register holds 13 times the filtered voltage).
constexpr float BATTERY_REGISTER_START = 169.0f;
constexpr float BATTERY_ALARM_OFF = 8.0f;
constexpr float BATTERY_SHUTDOWN_VOLTS = 8.0f;
constexpr float BATTERY_HIGH_VOLTS = 18.0f;

// Volts (0.01 V steps) of a raw "AD05" value.
float T_BATTERY_fVolts(U32 u32Raw);

void T_BATTERY_vMain(void);
// The start (returns once "AD05" and "TALR" exist), one message, and the state tests look at.
void T_BATTERY_vStart(void);
void T_BATTERY_vHandleMessage(void* pMessage);
BOOLEAN T_BATTERY_bWaitingForShutdown(void);
float T_BATTERY_fFilteredVolts(void);

void T_BATTERY_vReset(void);

namespace battery_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Low_Voltage, Voltage, Low_Battery_Alarm, Alarms, Off, Volts_Suffix, Input_Voltage_High;
}  // namespace battery_text
