// The alarm task ("ALARMTASK", mailbox M_ALARM, item "TALR"): the one place where alarms are
// shown, sounded and acknowledged. A task raises an alarm by posting an ALARM_SET_MESSAGE that
// names one of 80 slots (a smaller slot is more important) and ends it with an
// ALARM_CLEAR_MESSAGE. The task keeps at most one alarm per slot, shows the lowest occupied slot
// on ALARM_LAYER over every view, plays its initial tone once and its reminder tone over and
// over through the tone task, and takes the keys while an alarm is up: a key acknowledges the
// shown alarm. Acknowledged and cleared alarms are sent to the networked head units that use
// this unit's data (the alarm peers), and a clear received from one of them clears the same
// slot here.
//
// The alarm messages are declared here; the tone message and its modes and pitches in
// board/devices/tone_types.h, which the button task includes too.
#pragma once

#include "board/devices/tone_types.h"  // TONE_SEQUENCE, TONE_BURST, MSG_PLAY_TONE
#include "core/net/gmsg.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// ---- The alarm task's messages (mailbox from "TALR").
// The slots of the battery task's low-battery alarm and input-voltage-high warning.
constexpr U32 LOW_BATTERY_ALARM = 5;
constexpr U32 VOLTAGE_HIGH_WARNING = 78;

struct ALARM_SET_MESSAGE {
  GENERIC_MESSAGE header;
  U32 Priority;  // the alarm slot
  BOOLEAN bExtended;
  const void* pLeftIcon;
  const void* pRightIcon;
  DB_TEXT_TABLE pMessageString;
  DB_TEXT_TABLE pLeftChoice;
  DB_TEXT_TABLE pRightChoice;
  void (*pFunctionCbLeftKeyAction)(void);
  void (*pFunctionCbRightKeyAction)(void);
  TONE_SEQUENCE InitialToneID;
  const TONE_BURST* pInitialCustomTone;
  TONE_SEQUENCE ReminderToneID;
  const TONE_BURST* pReminderCustomTone;
  void (*pFunctionAlarmCancel)(void);
};
struct ALARM_CLEAR_MESSAGE {
  GENERIC_MESSAGE header;
  U32 Priority;
};

// The 80 alarm slots.
typedef enum tag_ALARM_PRIORITY : S32 {
  MOST_SERIOUS_ALARM = 0,
  HARDWARE_FAULT_ALARM = 1,
  SOFTWARE_FAULT_ALARM = 2,
  DEPTH_ALARM = 3,
  REMOTE_DEPTH_ALARM = 4,
  SHALLOW_WATER_DEPTH_ALARM = 6,
  DEEP_WATER_DEPTH_ALARM = 7,
  SHALLOW_WATER_DEPTH2_ALARM = 8,
  DEEP_WATER_DEPTH2_ALARM = 9,
  DOWNRIGGER_DEPTH_ALARM = 10,
  MAINTENANCE_ALARM1 = 11,
  MAINTENANCE_ALARM2 = 12,
  SPEED_ALARM = 13,
  REMOTE_SPEED_ALARM = 14,
  RETRACTION_ALARM = 15,
  DEPLOYMENT_ALARM = 16,
  FTC_MINDEPTH_ALARM = 17,
  STARTUP_UI_ALARM = 18,
  DHCP_ERROR_ALARM = 19,
  IP_ADDRESS_CONFLICT_ALARM = 20,
  MAC_ADDRESS_CONFLICT_ALARM = 21,
  IP_SETUP_ERROR_ALARM = 22,
  ETHERNET_CONNECTION_FAULT_ALARM = 23,
  FATAL_ETHERNET_ERROR_ALARM = 24,
  NAV_OFF_COURSE_ALARM = 25,
  NAV_QZ_OFFCOURSE_ALARM = 26,
  NAV_PAST_WAYPOINT_ALARM = 27,
  NAV_ARRIVAL_ALARM = 28,
  NAV_QZ_ARRIVAL_ALARM = 29,
  NAV_DRIFT_ALARM = 30,
  NAV_UI_ALARM = 31,
  GATEWAY_UI_ALARM = 32,
  DATASOURCE_ALARM_ENGINE = 33,
  DATASOURCE_ALARM_TANK = 34,
  DATASOURCE_ALARM_SPEED = 35,
  DATASOURCE_ALARM_DEPTH = 36,
  DATASOURCE_ALARM_ATTITUDE = 37,
  DATASOURCE_ALARM_HEADING = 38,
  DATASOURCE_ALARM_TEMP_AIR = 39,
  DATASOURCE_ALARM_TEMP_WATER = 40,
  DATASOURCE_ALARM_HUMIDITY = 41,
  DATASOURCE_ALARM_PRESSURE = 42,
  DATASOURCE_ALARM_WIND = 43,
  DATASOURCE_ALARM_ENGINE2 = 44,
  DATASOURCE_ALARM_TANK2 = 45,
  AIS_CPA_ALARM = 46,
  SEA_TEMPERATURE_HIGH_ALARM = 47,
  SEA_TEMPERATURE_LOW_ALARM = 48,
  AIR_TEMPERATURE_HIGH_ALARM = 49,
  AIR_TEMPERATURE_LOW_ALARM = 50,
  BAROMETER_FAILURE_ALARM = 51,
  ATMOSPHERIC_PRESSURE_RISING_ALARM = 52,
  ATMOSPHERIC_PRESSURE_FALLING_ALARM = 53,
  TOTAL_FUEL_ALARM = 54,
  CHECK_ENGINE_ALARM = 55,
  ENGINE_OVER_TEMP_ALARM = 56,
  ENGINE_LOW_OIL_PRESSURE_ALARM = 57,
  ENGINE_LOW_OIL_VALUE_ALARM = 58,
  ENGINE_LOW_FUEL_PRESSURE_ALARM = 59,
  ENGINE_LOW_SYSTEM_VOLTAGE_ALARM = 60,
  ENGINE_LOW_COOLANT_LEVEL_ALARM = 61,
  ENGINE_WATER_FLOW_ALARM = 62,
  ENGINE_CHARGE_INDICATOR_ALARM = 63,
  WEATHER_LINK_ALARM_HARDWARE_FAILURE = 64,
  WEATHER_LINK_ALARM_CHECK_ANTENNA = 65,
  WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS = 66,
  WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE = 67,
  BAROMETER_BATTERY_LOW_ALARM = 68,
  AUX_WATER_TEMPERATURE_ALARM = 69,
  WATER_TEMPERATURE_ALARM = 70,
  REMOTE_AUX_WATER_TEMPERATURE_ALARM = 71,
  REMOTE_WATER_TEMPERATURE_ALARM = 72,
  HEADING_LOST_ALARM = 73,
  WATER_TEMP_LOST = 74,
  ACCESSORY_LOST_ALARM = 75,
  TIMER_ALARM = 76,
  VOLTAGE_LOW_WARNING = 77,
  LEAST_IMPORTANT_ALARM = 79,
  NUMBER_OF_SUPPORTED_ALARMS = 80,
} ALARM_PRIORITY;

// The keys an alarm takes: VIEW, MENU, EXIT, cursor, zoom in, zoom out, MARK, GO TO, INFO.
constexpr U32 ALARM_KEYS = 0x3FE;
// The alarm peers' port (49152 + 64 x 25) and the clear message between units.
constexpr U16 ALARM_PEER_PORT = 50752;
constexpr GMSG_ID_TYPE GMSG_ID_ALARM_RECEIVE_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_ALARM, 1));
// A reminder never re-arms sooner than this, whatever the tone's length.
constexpr U32 ALARM_MIN_REMINDER_MS = 100;

// The body of GMSG_ID_ALARM_RECEIVE_DATA: activate (0: clear; nothing else is acted on) and
// the slot.
struct NETWORK_ALARM_MESSAGE {
  U32 activate;
  U32 priority;
};
static_assert(sizeof(NETWORK_ALARM_MESSAGE) == 8);
extern const G_DATA_TYPE* const DT_NETWORK_ALARM_MESSAGE_MEMBER_LIST[];
extern const G_DATA_TYPE DT_NETWORK_ALARM_MESSAGE;

// CMD_ID_ALARM_ADD_PEER: add (bAdd) or remove an alarm peer.
struct ALARM_NETWORK_PEER_ADD_MSG {
  GENERIC_MESSAGE header;
  BOOLEAN bAdd;
  GMSG_ADDRESS gmsgAddress;
};

void T_ALARM_vMain(void);
// The parts of the entry, for tests: the start (returns once "TTON" exists), the step before
// each wait (registers the network mailbox once the address is ready), one message, one wake-up.
void T_ALARM_vStart(void);
void T_ALARM_vBeforeWait(void);
void T_ALARM_vHandleMessage(void* pMessage);
void T_ALARM_vHandleSemaphore(SEMA sema);

// Draw callback of ALARM_LAYER (330), view task's thread.
void vDrawCurrentAlarm(BITMAP* pBmp, WINDOW_SPECIFICATION* psWindowSpec);
// Handler of GMSG_ID_ALARM_RECEIVE_DATA in the alarm task's network handler table.
BOOLEAN T_ALARM_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// Adds or removes the NMEA 2000 alarm menus as "SNID" and "CCST" want them.
void T_ALARM_vRegisterMenu(void);

// State for tests and the countdown timer.
S32 T_ALARM_s32ShownSlot(void);  // -1: none
U32 T_ALARM_u32ActiveAlarms(void);
BOOLEAN T_ALARM_bSlotOccupied(S32 s32Slot);
BOOLEAN T_ALARM_bEnabled(void);
// The alarm peers in table order.
U32 T_ALARM_u32Peers(GMSG_ADDRESS* pAddresses, U32 u32Max);

// The countdown timer built into the alarm task.
// Reads the saved countdown length ("STAW") at the task's start.
void T_ALARM_vLoadTimerSetting(void);
// Registers "Timer Setup" and "Start Timer".
void T_ALARM_vRegisterTimerMenus(void);
// Restore defaults of the countdown timer.
void T_ALARM_vResetTimer(void);
// TRUE while the set-up dialog is open.
BOOLEAN T_ALARM_bTimerSetupOpen(void);
// TRUE while the set-up dialog or the expiry confirmation is open.
BOOLEAN T_ALARM_bTimerDialogOpen(void);
// A key event of the countdown timer's dialogs.
void T_ALARM_vHandleTimerKeys(const MSG_KEY_CHANGE* pKey);

// What the task calls of higher floors: the tone length (t_tone) and the speed alarm's keys and
// drawing (s_depthalarm).
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE eTone, const TONE_BURST* pCustomTone);
BOOLEAN S_SPEEDALARM_bHandleKeys(void);
void S_SPEEDALARM_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// Frees every stored alarm and peer table and forgets the module state (tests).
void T_ALARM_vReset(void);

namespace alarm_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Lost_Source, Confirm, NMEA2K_Depth, NMEA2K_Engine, NMEA2K_Environment;
}  // namespace alarm_text
