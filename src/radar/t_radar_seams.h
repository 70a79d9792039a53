// The neighbours of the radar tasks (the scanner's UDP port, the other units, the mailboxes,
// the clock, the view task's transmission calls, the network set-up), replaced by tests with
// recording doubles. A null table or a null entry means the real neighbour.
#pragma once

#include <cstdio>

#include "base/g_types.h"
#include "base/types.h"

struct tag_RADAR_SETTING_CHANGE;
struct tag_radarRequestDataType;
struct GMSG_ADDRESS;

// The calls the servers make into the radar view task.
enum RADAR_VIEW_CALL : U32 {
  RADAR_VIEW_START_TRANSMISSION = 0,
  RADAR_VIEW_STOP_TRANSMISSION = 1,
  RADAR_VIEW_TIMED_TRANSMISSION = 2,
  RADAR_VIEW_STANDBY_MESSAGE = 3,  // with bOn
  RADAR_VIEW_SIM_MESSAGE = 4,      // the master's radar is simulated (with bOn)
};

struct T_RADAR_SEAMS {
  // One datagram to the scanner (255.255.255.255 port 10001 from mailbox 61).
  BOOLEAN (*bSendToScanner)(const U8* pu8Bytes, U32 u32Len);
  ERC (*L_MBOX_Send)(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);
  U32 (*u32NowSeconds)(void);  // time() of the server's scanner watch
  // One setting change to a client unit (port 50113 from mailbox 63).
  BOOLEAN (*bSendSetting)(const GMSG_ADDRESS* pDst, tag_RADAR_SETTING_CHANGE* pChange);
  // One scanner frame to the radar multicast group; the copy belongs to the callee on TRUE.
  BOOLEAN (*bForwardToGroup)(U8* pu8Copy, U32 u32Len, U32 u32Group);
  void (*vViewCall)(RADAR_VIEW_CALL eCall, BOOLEAN bOn);
  // This unit is the radar master (its "eth0:serv" address out).
  BOOLEAN (*bIsRadarMaster)(U32* pu32Address);
  // Registers the scanner and unit ports; FALSE when the scanner port fails.
  BOOLEAN (*bRegisterServerPorts)(void);
  // The playback file "RadarRecording" of the working folder, opened for reading.
  FILE* (*pOpenPlayback)(void);
  // Where the view area starts right of the data boxes (T_INFO_u32XOrigin).
  U32 (*u32XOrigin)(void);
  // The navigation store's waypoint search and position (the radar cursor's snap).
  U16 (*nFindNearbyWaypoint)(POINT ptPoint, S32 nWidthMM, S32 nLengthMM, U16 u16Direction);
  void (*vCopyWaypointPoint)(U32 u32Index, POINT* pPoint);
  // One datagram to the CHIRP scanner or its adaptor (address in send order, from mailbox 78,
  // without a network-message header).
  BOOLEAN (*bSendToChirp)(U32 u32Address, U16 u16Port, const U8* pu8Bytes, U32 u32Len);

  // ---- the radar client ----
  // The radar master's advertisement: its address and group texts and its run state.
  BOOLEAN (*bFindRadarMaster)(char acServer[16], char acMulticast[16], U32* pu32State);
  // This unit's "eth0" address as dotted text; FALSE when it has none.
  BOOLEAN (*bOwnAddressText)(char acAddress[16]);
  // Mailbox 64 on TCP port 50113 (register or unregister).
  BOOLEAN (*bClientPort)(BOOLEAN bRegister);
  // Joins or leaves the radar stream group of that dotted text, port 50881.
  BOOLEAN (*bClientGroup)(const char* pcGroup, BOOLEAN bJoin);
  // A registration or unregistration to the master's server port (from mailbox 64).
  BOOLEAN (*bSendRequest)(const GMSG_ADDRESS* pDst, tag_radarRequestDataType* pRequest);
  // A setting change to the master (from mailbox 64).
  BOOLEAN (*bSendClientSetting)(const GMSG_ADDRESS* pDst, tag_RADAR_SETTING_CHANGE* pChange);
  void (*vSignal)(SEMA sema);
  U32 (*u32NowMs)(void);  // the free-running millisecond clock

  // ---- the CHIRP server ----
  // Mailbox 78 or 79 for a multicast group (first octet most significant) and port.
  BOOLEAN (*bChirpMailbox)(MBOX mbox, U32 u32Group, U16 u16Port, BOOLEAN bRegister);
  // The interface of the join frame: hardware address and IPv4 address in send order.
  BOOLEAN (*bJoinInterface)(U8 au8Mac[6], U32* pu32Ipv4);
  // One Ethernet frame on the raw packet socket.
  BOOLEAN (*bSendRawFrame)(const U8* pu8Frame, U32 u32Len);
  // "ChirpRadarRecording" of the working folder, opened for reading.
  FILE* (*pOpenChirpPlayback)(void);
  // An untitled confirmation box with the text.
  void (*vShowConfirmation)(const char* pcText);
};
void T_RADAR_vSetSeams(const T_RADAR_SEAMS* pSeams);

BOOLEAN T_RADAR_SEAMS_bSendToScanner(const U8* pu8Bytes, U32 u32Len);
ERC T_RADAR_SEAMS_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);
U32 T_RADAR_SEAMS_u32NowSeconds(void);
BOOLEAN T_RADAR_SEAMS_bSendSetting(const GMSG_ADDRESS* pDst, tag_RADAR_SETTING_CHANGE* pChange);
BOOLEAN T_RADAR_SEAMS_bForwardToGroup(U8* pu8Copy, U32 u32Len, U32 u32Group);
void T_RADAR_SEAMS_vViewCall(RADAR_VIEW_CALL eCall, BOOLEAN bOn);
BOOLEAN T_RADAR_SEAMS_bIsRadarMaster(U32* pu32Address);
BOOLEAN T_RADAR_SEAMS_bRegisterServerPorts(void);
FILE* T_RADAR_SEAMS_pOpenPlayback(void);
U32 T_RADAR_SEAMS_u32XOrigin(void);
U16 T_RADAR_SEAMS_nFindNearbyWaypoint(POINT ptPoint, S32 nWidthMM, S32 nLengthMM, U16 u16Direction);
void T_RADAR_SEAMS_vCopyWaypointPoint(U32 u32Index, POINT* pPoint);
BOOLEAN T_RADAR_SEAMS_bSendToChirp(U32 u32Address, U16 u16Port, const U8* pu8Bytes, U32 u32Len);
BOOLEAN T_RADAR_SEAMS_bFindRadarMaster(char acServer[16], char acMulticast[16], U32* pu32State);
BOOLEAN T_RADAR_SEAMS_bOwnAddressText(char acAddress[16]);
BOOLEAN T_RADAR_SEAMS_bClientPort(BOOLEAN bRegister);
BOOLEAN T_RADAR_SEAMS_bClientGroup(const char* pcGroup, BOOLEAN bJoin);
BOOLEAN T_RADAR_SEAMS_bSendRequest(const GMSG_ADDRESS* pDst, tag_radarRequestDataType* pRequest);
BOOLEAN T_RADAR_SEAMS_bSendClientSetting(const GMSG_ADDRESS* pDst, tag_RADAR_SETTING_CHANGE* pChange);
void T_RADAR_SEAMS_vSignal(SEMA sema);
U32 T_RADAR_SEAMS_u32NowMs(void);
BOOLEAN T_RADAR_SEAMS_bChirpMailbox(MBOX mbox, U32 u32Group, U16 u16Port, BOOLEAN bRegister);
BOOLEAN T_RADAR_SEAMS_bJoinInterface(U8 au8Mac[6], U32* pu32Ipv4);
BOOLEAN T_RADAR_SEAMS_bSendRawFrame(const U8* pu8Frame, U32 u32Len);
FILE* T_RADAR_SEAMS_pOpenChirpPlayback(void);
// An 8-bit text; in a 16-bit language the box gets it widened, its first
// RADAR_CONFIRMATION_CHARS characters.
constexpr U32 RADAR_CONFIRMATION_CHARS = 128;
void T_RADAR_SEAMS_vShowConfirmation(const char* pcText);
