// The water temperature task ("WTEMPTASK", mailbox M_WTEMP, item "TTEM"): turns the raw
// thermistor readings of the transducer ("AD02") and of the paddle-wheel sensor ("AD00") into
// water temperatures ("ITMT", "ITMS", the primary "ITMP"), keeps the temperature settings
// (units "SUTE", offsets "SCAT"/"SCAX", alarm set points "SATM", "SATX", "SRTM", "SRTX") with
// their menus, raises temperature alarms, and shares temperatures with other units (the
// network half lives in t_temp_net). Also the transducer-identification task entry, which
// ends its own task at once.
#pragma once

#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "ui/menu/u_menu.h"

enum TEMP_SENSOR_INDEX : U32 {
  SENSOR_TRANSDUCER = 0,
  SENSOR_PADDLEWHEEL = 1,
  SENSOR_TEMP1 = 2,
  SENSOR_TEMP2 = 3,
  SENSOR_TEMP3 = 4,
  SENSOR_TEMP4 = 5,
  NUMBER_OF_SENSORS = 6,
};

enum TEMP_ALARM_STATE : U32 {
  INITIAL_STATE = 0,
  WAITING_TO_EXCEED_SP = 1,
  WAITING_TO_DROP_BELOW_SP = 2,
  WAITING_TO_EXCEED_SP_PLUS_HYST = 3,
  WAITING_TO_DROP_BELOW_SP_LESS_HYST = 4,
};

constexpr U32 TEMP_NO_SOURCE = 0xFFFFFFFF;

// One sensor slot.
struct TEMP_SENSOR_CONTROL {
  U32 u32Source;
  BOOLEAN bSensorFound;
  BOOLEAN bMenusUp;
  BOOLEAN bAlarmEnabled;
  U8 u8SensorType;
  U32 u32RawCounts;
  UNIT_TYPE eUnits;
  FOURCHARID fcidInfoItem;
  FOURCHARID fcidAlarmItem;
  FOURCHARID fcidCalibrationItem;
  float fTemperature;
  float fAlarmSetpoint;
  float fCalibration;
  float fAlarmHysteresis;
  float fAlarmWindow;
  DB_TEXT_TABLE pString;
  U32 u32AdcTimeOut;
  U16 u16SimPosition;
  TEMP_ALARM_STATE eTempAlarmState;
  U32 u32NetworkSource;
  U32 u32LocalSource;
  BOOLEAN bNetworkSensor;
};

// The thermistor table: 1024 entries, degrees Celsius, indexed by raw / 64.
constexpr U32 TEMP_TABLE_ENTRIES = 1024;
float T_TEMP_fTableEntry(U32 u32Index);
// The temperature of a raw reading with an offset in the given units; FALSE (nothing in
// *pfCelsius) for a raw value beyond the table's 16-bit range.
BOOLEAN T_TEMP_bRawToCelsius(U32 u32Raw, float fOffset, UNIT_TYPE eUnits, float* pfCelsius);
// Strictly between -20 and 80 degrees Celsius (and a number).
BOOLEAN T_TEMP_bIsValidTemperature(float fCelsius);

void T_TEMP_vMain(void);
void T_XDUCERID_vMain(void);
// Whether slot nSensorIndex (a TEMP_SENSOR_INDEX) has delivered a temperature; FALSE for an
// index out of range. Called from other threads.
BOOLEAN T_TEMP_bIsSensorPresent(int nSensorIndex);

// The task's steps, run by its entry and by tests: the start (returns once "AD02", "AD00" and
// "TALR" could be read), one mailbox message (freed here), and back to the start state.
void T_TEMP_vStart(void);
void T_TEMP_vHandleMessage(void* pMessage);
void T_TEMP_vReset(void);
// A copy of one slot (tests, the fuzz target); FALSE for an index out of range.
BOOLEAN T_TEMP_bSensor(U32 u32Index, TEMP_SENSOR_CONTROL* pCopy);

// ---- The network half (t_temp_net): sharing temperatures between units.

constexpr GMSG_ID_TYPE GMSG_ID_TEMP_REQUEST_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_TEMP, 1));
constexpr GMSG_ID_TYPE GMSG_ID_TEMP_RECEIVE_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_TEMP, 2));
constexpr U16 TEMP_SERVICE_PORT = 50624;
constexpr U32 TEMP_SERVER_MONITOR_MS = 60000;
constexpr U32 TEMP_NETWORK_SEND_WAIT_MS = 500;
constexpr U32 TEMP_NETWORK_ITEM_TIMEOUT_S = 15;

// The bodies: {registerFlag, u32UserData} and {u32UserData, fTempCelsius}.
struct tempRequestDataType {
  U32 registerFlag;
  U32 u32UserData;
};
struct tempNetworkDataType {
  U32 u32UserData;
  float fTempCelsius;
};
static_assert(sizeof(tempRequestDataType) == 8 && sizeof(tempNetworkDataType) == 8);
extern const G_DATA_TYPE DT_TEMP_REQUEST_DATA;
extern const G_DATA_TYPE DT_TEMP_NETWORK_DATA;

// The service selection and source-lost ids the SLP client task knows the temperatures by.
constexpr U32 SERVICE_SEL_TEMP1 = 5;
constexpr U32 DIA_TEMP1_SOURCE_LOST = 15;

// The three handlers of the network mailbox.
BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_TEMP_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_TEMP_bHandleNiceMessageAboutSomethingInThePast(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                                         void* pvParam2);
BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Source);
void T_TEMP_vSetNetworkSource(TEMP_SENSOR_INDEX eSensor, U32 u32NetworkTempSource);
void T_TEMP_vUpdateNetworkTempMenus(U32 u32NetworkTempCount, BOOLEAN bInit);
BOOLEAN T_TEMP_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout);

// What tests look at: destinations in the list, whether a client slot (0-3) uses a server.
U32 T_TEMP_u32DestinationCount(void);
BOOLEAN T_TEMP_bUsingNetworkServer(U32 u32Slot);
