// The NMEA task's network side: serving the sentences of this unit's GPS ports to peers that
// ask for them, and using another unit's GPS through the network GPS port (source 4, the
// strongest writer). Runs on the NMEA task's thread, driven by its mailbox; the network
// mailbox listens on TCP port 50560.
#pragma once

#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "base/layer_id.h"
#include "instruments/nmea/t_nmea_types.h"

constexpr GMSG_ID_TYPE GMSG_ID_NMEA_REQUEST_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_NMEA, 1));
constexpr GMSG_ID_TYPE GMSG_ID_NMEA_SEND_DIAG_GPS_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_NMEA, 2));
constexpr GMSG_ID_TYPE GMSG_ID_NMEA_SEND_CHART_GPS_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_NMEA, 3));
constexpr GMSG_ID_TYPE GMSG_ID_NMEA_RECEIVE_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_NMEA, 4));
constexpr U16 NMEA_SERVICE_PORT = 50560;
constexpr U32 NMEA_SERVER_MONITOR_MS = 10000;
constexpr U32 NMEA_NETWORK_SEND_WAIT_MS = 250;
// What the sentence parser keeps of a sentence: 149 characters and the terminator.
constexpr U32 NMEA_NETWORK_SENTENCE_BYTES = 150;
// The service selection and source-lost ids the SLP client task knows the GPS by.
constexpr U32 SERVICE_SEL_GPS = 4;
constexpr U32 DIA_GPS_SOURCE_LOST = 14;

// {registerFlag, source}: 1 asks for the sentences of a GPS_SOURCE_ID, 0 cancels.
struct NMEA_REQUEST_DATA_TYPE {
  U32 registerFlag;
  U32 source;
};
static_assert(sizeof(NMEA_REQUEST_DATA_TYPE) == 8);
extern const G_DATA_TYPE DT_NMEA_REQUEST_DATA;
// One zero-terminated text.
extern const G_DATA_TYPE& DT_DATASTR;

// A client of this unit's GPS: the source it asked for and whether it wants the diagnostic set.
struct NMEA_CLIENT_DATA_TYPE {
  GPS_SOURCE_ID gpsSourceID;
  BOOLEAN bDiagMode;
};

// Set-up of the network side: the network mailbox and the server monitor, once, when the
// unit has its address (nothing before; tried again later).
void T_NMEA_SetupNetworkInterface(void);
// A sentence to the destinations of a source (those that asked for it).
BOOLEAN T_NMEA_bSendToNetworkDestinations(char* pSentence, GPS_SOURCE_ID eSourceID);
// The messages of the network layer (CMD_ID_GMSG_RECEIVE, CMD_ID_GMSG_DISCONNECT,
// CMD_ID_NETWORK_REGISTER_4DATA, CMD_ID_SERVER_MONITOR_TIMEOUT, CMD_ID_CLIENT_MONITOR_TIMEOUT);
// the message is disposed of here.
void T_NMEA_vHandleNetworkMessage(void* pMessage);
// Leaves another unit's GPS.
void T_NMEA_vUnregisterForNetworkData(void);
// Whether a network destination of this source asked for the diagnostic sentence set.
BOOLEAN T_NMEA_bDestinationWantsDiag(GPS_SOURCE_ID eSourceID);

// The five handlers of the network mailbox.
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

struct NETWORK_REGISTER_4DATA_MESSAGE;
// The client side.
BOOLEAN T_NMEA_bHandleServerConnection(NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
BOOLEAN T_NMEA_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 userData);
BOOLEAN T_NMEA_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout);
// Asks the server in use for the sentence set of the view shown now (nothing without one).
void T_NMEA_vSendDataModeRequest(void);

// What tests and the fuzz target look at.
U32 T_NMEA_u32DestinationCount(void);
U32 T_NMEA_u32ClientRecordCount(void);
BOOLEAN T_NMEA_bUsingNetworkServer(void);
// Back to the start state (client records freed, registration forgotten).
void T_NMEA_vResetNetwork(void);
