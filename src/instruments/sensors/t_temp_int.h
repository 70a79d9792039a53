// What the two halves of the water temperature task share: the sensor table, the network mode,
// publishing, the alarm check and the neighbours. Runs on the task's thread only.
#pragma once

#include "instruments/sensors/t_temp.h"

// The texts both halves show.
namespace temp_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Temp_1, Temp_2, Temp_3, Temp_4, Temp1_Alarm, Temp2_Alarm, Temp3_Alarm, Temp4_Alarm, Off;
}  // namespace temp_text

TEMP_SENSOR_CONTROL* T_TEMP_pControl(U32 u32Index);
// Sets a slot's found flag and the copy of it that T_TEMP_bIsSensorPresent gives other threads.
void T_TEMP_vSetFound(TEMP_SENSOR_CONTROL* p, BOOLEAN bFound);
BOOLEAN T_TEMP_bNetworkMode(void);
// Writes a slot's info item (and "ITMP" when the slot is the primary one), runs its alarm check.
void T_TEMP_vPublish(TEMP_SENSOR_CONTROL* pSensor, U32 u32TimeOut);
void T_TEMP_vCheckAlarm(TEMP_SENSOR_CONTROL* pSensor);
// Set point from the slot's alarm item; below 0.1 the alarm is off and its slot cleared.
void T_TEMP_vReadSetpoint(TEMP_SENSOR_CONTROL* pSensor);
void T_TEMP_vSetWindow(TEMP_SENSOR_CONTROL* pSensor);
// The local menus of the found local slots (the network menus rebuilt them away).
void T_TEMP_vRestoreLocalMenus(void);
void T_TEMP_vUnregisterLocalAlarmMenus(void);
// The network half's reactions, called by the task.
void T_TEMP_NET_vRegister(void);
void T_TEMP_NET_vHandleRegister4Data(const void* pMessage);
void T_TEMP_NET_vShutdown(void);
void T_TEMP_NET_vReset(void);
