// The NMEA task's shared types: GPS sources, ports, receiver states and kinds, and the
// receive state of a serial port.
#pragma once

#include <atomic>

#include "core/store/h_database.h"
#include "base/types.h"

enum GPS_SOURCE_ID : S32 {
  ID_INVALID = 0,
  ID_NETWORK_GPS = 4,
  ID_GATEWAY_ATTACHED_GPS = 5,
  ID_EXTERNAL_GPS = 6,
  ID_INTERNAL_GPS = 7,
  ID_REMOTE_EXTERNAL_GPS = 8,
  ID_REMOTE_INTERNAL_GPS = 9,
  ID_VECTRO_GPS = 10,
  ID_NMEA2K_GPS = 11,
  ID_EXTERNAL_AIS = 12,
  ID_EXTERNAL_AIS2 = 13,
  ID_AUTO_SELECT = 14,
};
static_assert(static_cast<U32>(ID_NETWORK_GPS) == P_NETWORK_GPS && static_cast<U32>(ID_NMEA2K_GPS) == P_NMEA2K_GPS &&
              static_cast<U32>(ID_EXTERNAL_AIS2) == P_EXTERNAL_AIS2);

enum PORT_INDEX : S32 {
  PORT_INDEX_INVALID = -1,
  PORT_INDEX_NETWORK_GPS = 0,
  PORT_INDEX_GATEWAY_GPS = 1,
  PORT_INDEX_EXTERNAL_GPS = 2,
  PORT_INDEX_INTERNAL_GPS = 3,
  PORT_INDEX_REMOTE_EXTERNAL_GPS = 4,
  PORT_INDEX_REMOTE_INTERNAL_GPS = 5,
  PORT_INDEX_EXTERNAL_AIS = 6,
  PORT_INDEX_EXTERNAL_AIS2 = 7,
  PORT_INDEX_NMEA2K_GPS = 8,
  PORT_INDEX_MAX = 9,
};

enum NMEA_PORT_TYPE : S32 {
  NMEA_PORT_TYPE_SERIAL = 0,
  NMEA_PORT_TYPE_NETWORK = 1,
  NMEA_PORT_TYPE_GATEWAY = 2,
  NMEA_PORT_TYPE_NMEA2K = 3,
};

enum NMEA_STATE : S32 {
  NMEA_STATE_OFFLINE = 0,
  NMEA_STATE_SCAN = 1,
  NMEA_STATE_DETECT = 2,
  NMEA_STATE_IDENT = 3,
  NMEA_STATE_INIT = 4,
  NMEA_STATE_RESET = 5,
  NMEA_STATE_BAUDRATE = 6,
  NMEA_STATE_NAVMAN_SBAS_1 = 7,
  NMEA_STATE_NAVMAN_SBAS_2 = 8,
  NMEA_STATE_NAVMAN_SBAS_3 = 9,
  NMEA_STATE_ONLINE = 10,
};

enum GPS_TYPE : S32 {
  GPS_TYPE_DISCONNECTED = 0,
  GPS_TYPE_LEGACY = 1,
  GPS_TYPE_UBLOX = 2,
  GPS_TYPE_NAVMAN = 3,
  GPS_TYPE_TESEOII = 4,
  GPS_TYPE_COMPASS = 5,
};

enum NMEA_SENTENCE_RATE : S32 {
  NMEA_SENTENCE_RATE_UNKNOWN = 0,
  NMEA_SENTENCE_RATE_DIAG = 1,
  NMEA_SENTENCE_RATE_TEST = 2,
  NMEA_SENTENCE_RATE_CHART = 3,
};

enum NMEA_RESET : S32 {
  NMEA_RESET_NONE = 0,
  NMEA_RESET_COLD = 1,
  NMEA_RESET_HOT = 2,
  NMEA_RESET_FACTORY = 3,
};

enum NMEA_TALKER_ID_TYPE : U32 { NMEA_TALKER_ID_IN = 0, NMEA_TALKER_ID_GP = 1 };
enum UBLOX_INTERNAL_GPS_FREQ : U32 { UBLOX_INTERNAL_GPS_5HZ = 0, UBLOX_INTERNAL_GPS_10HZ = 1 };
enum UBLOX_ACQUISITION_MODE : U32 { NORMAL_MODE = 0, FAST_MODE = 1, HIGH_SENSITIVITY = 2, AUTO_MODE = 3 };
enum COMPASS_MODE : S32 {
  COMPASS_TEST_MODE = 1,
  COMPASS_NORMAL_MODE = 2,
  COMPASS_DIAG_MODE = 3,
  COMPASS_ALL_MSG_MODE = 4,
};
enum COMPASS_TEST : S32 {
  TEST_SEND_VERSION = 1,
  TEST_RUN_ZERO_TILT_CAL = 2,
  TEST_RUN_HARD_IRON_CAL = 3,
  TEST_STOP_HARD_IRON_CAL = 4,
  TEST_SEND_CAL_DATA = 5,
};
enum COMPASS_BAUD : S32 { COMPASS_BAUD_4800 = 4800, COMPASS_BAUD_9600 = 9600, COMPASS_BAUD_38400 = 38400 };

// Framing states of a serial port's receive side.
enum NMEA_RECEIVE_STATE : S32 {
  WAITING_DOLLAR = 0,
  WAITING_STAR = 1,
  WAITING_CHECKSUM1 = 2,
  WAITING_CHECKSUM2 = 3,
  WAITING_SCHAR2 = 4,
  WAITING_CLASS = 5,
  WAITING_ID = 6,
  WAITING_LENGTH1 = 7,
  WAITING_LENGTH2 = 8,
  WAITING_PAYLOAD = 9,
  WAITING_CHECKSUMA = 10,
  WAITING_CHECKSUMB = 11,
  WAITING_NM_SCHAR2 = 12,
  WAITING_NM_LENGTH1 = 13,
  WAITING_NM_LENGTH2 = 14,
  WAITING_NM_PAYLOAD = 15,
  WAITING_NM_CHECKSUM1 = 16,
  WAITING_NM_CHECKSUM2 = 17,
};

// The frame buffer of a port: the text of a sentence with its "*", two checksum digits and
// terminator, or a whole binary frame.
constexpr int NMEA_SENTENCE_SIZE = 150;

struct RX_PARSE_INFO {
  NMEA_RECEIVE_STATE eReceiveState;
  int nCharCount;
  char sSentence[NMEA_SENTENCE_SIZE];
  U8 cGivenChecksum;
  U8 cRunningChecksum;
  U32 u32LengthLSW;
  U32 u32Length;
  U8 cGivenChecksumA;
  U8 cRunningChecksumA;
  U8 cGivenChecksumB;
  U8 cRunningChecksumB;
  U16 u16Length;
  U16 u16RunningChecksum;
  U16 u16GivenChecksum;
  U64 u64Taken;  // elements taken from the queue since this state was made: the position of the one being fed
};

struct NMEA_SERIAL_INFO {
  U8 u8Port;
  U8 u8BaudRateIndex;
  U8 u8BaudShiftCounter;
  int nBaudRate;
  int nNewBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
};

struct NMEA_PORT_INFO {
  NMEA_STATE eState;
  GPS_TYPE eGPSType;
  NMEA_PORT_TYPE ePortType;
  NMEA_SENTENCE_RATE eSentenceRate;
  GPS_SOURCE_ID eSourceID;
  U32 GPSWritePriority;
  BOOLEAN bDataReceived;
  BOOLEAN bSentenceReceived;
  BOOLEAN bBinaryMsgReceived;
  BOOLEAN bRemoteHeard;  // a wireless remote's dongle talks on this port (its rate is found)
  BOOLEAN bConfiguredNavmanSBAS;
  BOOLEAN bChannelIsAIS;
  BOOLEAN bCalculateCOG;
  BOOLEAN bReceivedVELNED;
  float fLastCOG;
  FOURCHARID fcidGPSStatus;
  // Ticks since the port's last data: counted by the NMEA task, read by others (the network
  // service client asks for the external receiver's).
  std::atomic<int> nDataTimeout;
  int nStateTimeout;
  int nWarmStarts;
  // The receiver's fix quality of its last GGA: written by the NMEA task, read by others (the
  // network source list and the service client ask for it).
  std::atomic<U32> u32PFI;
  float fPositionError;
  int* pnSatsInUse;
  NMEA_SERIAL_INFO* pSerialInfo;
  RX_PARSE_INFO* pRxParseInfo;
  double RMC_Lat;
  double RMC_Lon;
  double RMC_pre_Lat;
  double RMC_pre_Lon;
};

struct PORT_SCAN_STATUS {
  BOOLEAN bLocked;
  BOOLEAN bTimedOutLock;
};
