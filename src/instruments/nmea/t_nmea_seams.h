// The NMEA task's calls between its own parts: the sentence parser, receiver detection and
// configuration, the heading sensor, the output cycle and the network side. Each is reached
// through T_NMEA_SEAMS, which tests replace with recording doubles (a null entry keeps the
// real call); the task's calls into other areas go through INSTRUMENTS_SEAMS.
#pragma once

#include "core/service/l_mbox.h"
#include "engine/ais_pool.h"
#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_output.h"
#include "instruments/nmea/t_nmea_types.h"
#include "ui/menu/u_menu.h"

// One sentence of a port, without its "$" or "!", with "*hh" when it had a checksum.
void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);
// Receiver detection and configuration.
void T_NMEA_vHandleTimer(SEMA* pWaitList);
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vChangeBaudRate(int nTargetBaudRate, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pNMEAPortInfo, LAYER_ID eView);
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pNMEAPortInfo);
void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// The network side: set-up, sentences to the destinations of a source, the messages of the
// network layer (CMD_ID_GMSG_RECEIVE, CMD_ID_GMSG_DISCONNECT, CMD_ID_NETWORK_REGISTER_4DATA,
// CMD_ID_SERVER_MONITOR_TIMEOUT, CMD_ID_CLIENT_MONITOR_TIMEOUT), and leaving another unit's GPS.
void T_NMEA_SetupNetworkInterface(void);
BOOLEAN T_NMEA_bSendToNetworkDestinations(char* pSentence, GPS_SOURCE_ID eSourceID);
void T_NMEA_vHandleNetworkMessage(void* pMessage);
void T_NMEA_vUnregisterForNetworkData(void);
// Whether a network destination of this source asked for the diagnostic sentence set.
BOOLEAN T_NMEA_bDestinationWantsDiag(GPS_SOURCE_ID eSourceID);

struct T_NMEA_SEAMS {
  decltype(&::T_NMEA_vParseSentence) T_NMEA_vParseSentence;
  decltype(&::T_NMEA_vHandleTimer) T_NMEA_vHandleTimer;
  decltype(&::T_NMEA_vGPSDetected) T_NMEA_vGPSDetected;
  decltype(&::T_NMEA_vChangeBaudRate) T_NMEA_vChangeBaudRate;
  decltype(&::T_NMEA_vInitializeGPS) T_NMEA_vInitializeGPS;
  decltype(&::T_NMEA_vSetupSentences) T_NMEA_vSetupSentences;
  decltype(&::T_NMEA_vSetupUBloxSentences) T_NMEA_vSetupUBloxSentences;
  decltype(&::T_NMEA_vTransmitUBloxInitialization) T_NMEA_vTransmitUBloxInitialization;
  decltype(&::T_NMEA_vTransmitNavmanInitialization) T_NMEA_vTransmitNavmanInitialization;
  decltype(&::T_NMEA_vHandleCompassCommand) T_NMEA_vHandleCompassCommand;
  decltype(&::T_NMEA_vHandleTransmit) T_NMEA_vHandleTransmit;
  decltype(&::T_NMEA_SetupNetworkInterface) T_NMEA_SetupNetworkInterface;
  decltype(&::T_NMEA_bSendToNetworkDestinations) T_NMEA_bSendToNetworkDestinations;
  decltype(&::T_NMEA_vHandleNetworkMessage) T_NMEA_vHandleNetworkMessage;
  decltype(&::T_NMEA_vUnregisterForNetworkData) T_NMEA_vUnregisterForNetworkData;
  decltype(&::T_NMEA_bDestinationWantsDiag) T_NMEA_bDestinationWantsDiag;
};
// Null restores the real calls.
void T_NMEA_vSetSeams(const T_NMEA_SEAMS* pSeams);
// The table in force, every entry filled (the real call where the installed table has none).
const T_NMEA_SEAMS& T_NMEA_Seams(void);

// The pauses of the task (the 100 ms steps of transmit waits, the 10 ms e-fuse polls and
// pauses after commands); default L_CLOCK_Sleep, null restores it.
void T_NMEA_vSetSleep(void (*pfnSleep)(U32 u32Ticks));
void T_NMEA_vSleep(U32 u32Ticks);
