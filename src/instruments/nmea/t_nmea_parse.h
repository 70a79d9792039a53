// The NMEA task's sentence parser: one NMEA 0183 sentence of a port becomes data-store items
// (heading, rate of turn, fix, satellites, position error, heading-sensor values; position,
// speed, course and time through t_nmea_gps), AIS sentences go to the AIS pool, the wireless
// remote's sentences to the remote task, and sentences of local ports to the network.
#pragma once

#include "engine/ais_pool.h"
#include "gfx/view/u_view.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea_types.h"

// One sentence without its "$" or "!", usually with "*hh". Only a 150-character copy is read.
void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);

// The wireless remote's messages to M_BT_REMOTE (CMD_ID_BLUETOOTH_REMOTE_RX).
struct MSG_BLUETOOTH_REMOTE_BUTTON {
  GENERIC_MESSAGE header;
  S32 eMsgtype;         // BLUETOOTH_TYPE_BUTTON
  S32 eRemoteKey;       // the key byte minus 0x3a
  S32 eRemoteKeyState;  // the state byte
  U32 u32Timestamp;     // milliseconds of the service clock
};
constexpr int BLUETOOTH_STATUS_SIZE = 8;
struct MSG_BLUETOOTH_REMOTE_STATUS {
  GENERIC_MESSAGE header;
  S32 eMsgtype;  // BLUETOOTH_TYPE_STATUS
  S32 eStatusType;
  U8 au8Status[BLUETOOTH_STATUS_SIZE];  // the status text, cut to 8 bytes, not terminated when full
};

// The heading sensor's state and the AIS pool's collision values (t_nmea_compass, t_nmea_ais).
BOOLEAN T_NMEA_bCompassIdentified(void);
void T_NMEA_vSetCompassIdentified(BOOLEAN bIdentified);
void T_NMEA_vAisCalculateCollisionValue(AISPOOL* pPool);

// While NMEA 2000 GPS is selected: TRUE while its port delivers sentences.
BOOLEAN T_NMEA_bNMEA2kGPSAlive(void);

// What the parser wrote for the sentence being parsed (tools read it after each frame): the
// items in the order of their first write, each with its last value. Cleared at the start of
// every sentence and by T_NMEA_vClearWritten.
constexpr int T_NMEA_WRITTEN_MAX = 64;
struct T_NMEA_WRITTEN {
  int nCount;
  FOURCHARID afcid[T_NMEA_WRITTEN_MAX];
  DB_DATA_TYPE adbValue[T_NMEA_WRITTEN_MAX];
};
const T_NMEA_WRITTEN* T_NMEA_pWritten(void);
void T_NMEA_vClearWritten(void);
// Notes a write (the NMEA task's item writers call it).
void T_NMEA_vNoteWritten(FOURCHARID fcid, DB_DATA_TYPE dbValue);

// Back to the start state (tests): AIS menus not set up, GSV owners forgotten, heading ring
// empty, restart flag set.
void T_NMEA_vResetParser(void);

// The magnetic deviation and its direction letter ('E' or 'W') of the last HDG sentence
// (0.0 and 'E' before one arrives).
float T_NMEA_fMagDeviation(void);
char T_NMEA_cMagDevDirection(void);
