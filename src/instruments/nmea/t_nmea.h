// The NMEA task ("NMEATASK", task 20, mailbox M_NMEA, item "TNME"): brings GPS, heading and
// AIS data from every source into the data store. Its sources are ports: the internal GPS
// receiver on serial channel 1, the external port on channel 2 (shared by trigger
// characters), GPS data of another head unit over the network, and NMEA 2000 GPS values.
// Each port writes with its own writer priority, so the strongest live source wins.
#pragma once

#include <cstddef>

#include "core/service/l_mbox.h"
#include "instruments/nmea/t_nmea_types.h"
#include "ui/menu/menu_texts.h"

void T_NMEA_vMain(void);

// The task's steps, run by its entry and by tests: the start, one mailbox message (ended with
// H_MEMORY_vDumpMail), one semaphore of the wait list (all waiting mail for the mailbox's).
void T_NMEA_vStart(void);
void T_NMEA_vHandleMessage(void* pMessage);
void T_NMEA_vHandleSemaphore(SEMA sema);
// The task's 500 ms timer (null before the start).
struct TIMER_INFO;
const TIMER_INFO* T_NMEA_pTimer(void);
// The zero-terminated wait list (nine entries and the end); slots 6-8 fill up at run time.
SEMA* T_NMEA_pWaitList(void);

// Makes (or resets) the port of a source from the port table; NULL for a source without one.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID);
// The port in a slot of the task's table (NULL for an empty slot or an index out of range).
NMEA_PORT_INFO* T_NMEA_pPortAt(PORT_INDEX eIndex);
// The port of a source, NULL when it has none or it was not made.
NMEA_PORT_INFO* T_NMEA_pPortOfSource(GPS_SOURCE_ID eSourceID);
PORT_INDEX T_NMEA_ePortIndex(GPS_SOURCE_ID eSourceID);

// The run state the task keeps (a copy of "CCST"), and whether channel 2 passes through to the
// internal receiver.
U32 T_NMEA_u32SystemState(void);
void T_NMEA_vSetSystemState(U32 u32State);
BOOLEAN T_NMEA_bEchoReceivedData(void);
BOOLEAN T_NMEA_bIgnoreInput(void);
NMEA_TALKER_ID_TYPE T_NMEA_eTalkerId(void);
const PORT_SCAN_STATUS* T_NMEA_pPortScanStatus(U8 u8Channel);
PORT_SCAN_STATUS* T_NMEA_pPortScanStatusToChange(U8 u8Channel);
// The port-scan period in timer ticks (40 from the run state on; the timer counts it down) and
// whether the scan has timed out (cleared at start).
int T_NMEA_nPortScanTicks(void);
void T_NMEA_vSetPortScanTicks(int nTicks);
BOOLEAN T_NMEA_bScanTimedOut(void);
void T_NMEA_vSetScanTimedOut(BOOLEAN bTimedOut);

// The message that programs the internal receiver's e-fuse answers in its Cmd field:
// 0 receiver not online, 1 not confirmed, 2 confirmed.
constexpr U32 T_NMEA_EFUSE_WAIT_MS = 4000;

// Messages to the task.
struct NMEA_NETWORK_MESSAGE {
  GENERIC_MESSAGE header;
  char* cpMessage;  // a copy of one sentence, owned by the message
};
struct NMEA2K_MESSAGE {
  GENERIC_MESSAGE header;
  FOURCHARID fcid;
  DB_DATA_TYPE dbdata;
  DATA_TYPE dtype;
};
struct GPS_DETECT_MSG {
  GENERIC_MESSAGE header;
  GPS_SOURCE_ID eSourceID;
};
struct GPS_RATE_MSG {
  GENERIC_MESSAGE header;
  S32 eView;  // a LAYER_ID; -3 asks for a re-evaluation
};
struct GPS_RESET_MSG {
  GENERIC_MESSAGE header;
  GPS_SOURCE_ID eSourceID;
  NMEA_RESET eNMEAReset;
};
struct COMPASS_MSG {
  GENERIC_MESSAGE header;
  S32 s32CompassCmd;
};
enum REMOTE_MSG_TYPE : S32 {
  BLUETOOTH_TYPE_NONE = 0,
  BLUETOOTH_TYPE_BUTTON = 1,
  BLUETOOTH_TYPE_STATUS = 2,
  BLUETOOTH_TYPE_ACK = 3,
  BLUETOOTH_TYPE_HEARTBEAT = 4,
  BLUETOOTH_TYPE_HELLO = 5,
  BLUETOOTH_TYPE_SET_MODE = 6,
  BLUETOOTH_TYPE_BAUDRATE = 7,
  BLUETOOTH_TYPE_POLLINGRATE = 8,
  BLUETOOTH_TYPE_CHECKSUM = 9,
};
struct MSG_BLUETOOTH_REMOTE_GENERIC {
  GENERIC_MESSAGE header;
  REMOTE_MSG_TYPE eMsgtype;
  U8 u8Value;
};

// The AIS target pool the task keeps (changed only under RES_AIS_DATA).
struct AISPOOL;
AISPOOL* T_NMEA_pAisPool(void);

// Back to the start contents (tests): ports freed, copies and flags at their initial values,
// timer released.
void T_NMEA_vReset(void);

// The GPS source menu ("GPS Receiver Override") rebuilt from the sources found so far.
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void);
// The GPS source choice ("SGPP") the task applied last, and its copy of "SNOE".
U32 T_NMEA_u32AppliedSourceChoice(void);
BOOLEAN T_NMEA_bNmeaOutputOn(void);
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore);
// A position as NMEA sentences carry it: "ddmm.mmmm,N,dddmm.mmmm,E," (minutes rounded to four
// decimals). FALSE (text unspecified) for a position off the globe or a text that does not fit.
bool T_NMEA_bFormatPosition(double dLatitude, double dLongitude, char* pcText, size_t size);
// The internal receiver's navigation rate (UBLOX_INTERNAL_GPS_FREQ), the task's copy of "SGPO".
U32 T_NMEA_u32UbloxGPSFreq(void);
// The gate of receiver initialisations and resets, shared by every path that sends one: TRUE
// (and the time noted) when at least 1000 ms passed since the last accepted request.
BOOLEAN T_NMEA_bInitRequestAllowed(void);

// The pauses of the task (the 100 ms steps of transmit waits, the 10 ms e-fuse polls and
// pauses after commands); default L_CLOCK_Sleep, null restores it.
void T_NMEA_vSetSleep(void (*pfnSleep)(U32 u32Ticks));
void T_NMEA_vSleep(U32 u32Ticks);

// The task's menu texts that other parts of the subsystem share (menu tabs are known by
// their table).
namespace nmea_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
inline constexpr const TABLE& Nav = menu_text::Nav;  // the tab, shared with the navigation task
extern TABLE GPS_Receiver_Override, Auto, External_GPS, Internal_GPS, GPS_Diagnostic_View;
extern TABLE NMEA_0183_Output, Configure_NMEA_Talker_ID, Talker_IN, Talker_GP, GPS_Output, Rate_5Hz, Rate_10Hz,
    GPS_GLONASS, Off, On, Playback, Simulation;
}  // namespace nmea_text
