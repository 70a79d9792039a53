// The pulse radar server "RADARSERVERTASK": on the radar master it alone talks to the pulse
// scanner. Item changes become scanner commands, scanner reports become the radar state in
// "CRSE", spoke frames go to the radar data task and to the client units, client units' settings
// follow the server's, a heartbeat watches the scanner, timed transmission alternates transmit
// and standby, and in the simulation states a recording plays as if a scanner were there.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "core/net/gmsg.h"
#include "radar/u_radar.h"

// Gain and STC per pulse range index.
typedef struct tag_RADAR_DEFAULT_TABLE {
  U32 Data[17];
} RADAR_DEFAULT_TABLE;

void T_RADAR_SERVER_vMain(void);
GMSG_MAP_INFO* T_RADAR_SERVER_pMsgMapInfo(void);

// Network handlers.
BOOLEAN T_RADAR_SERVER_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// The client table: records (or removes) the client of an address and MAC value.
BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(void* pTable, const GMSG_ADDRESS* pSource, BOOLEAN bRegister,
                                                   U32 u32MacAddress);

// ---- the task's steps, for its loop and the tests ----
// Start: mailbox items (when bPublishMailboxes), defaults, subscriptions.
void T_RADAR_SERVER_vInit(BOOLEAN bPublishMailboxes);
// One message of mailbox 61 or 63 (not freed here).
void T_RADAR_SERVER_vHandleMessage(MBOX Mailbox, void* pMessage);
void T_RADAR_SERVER_vHandleNewData(U32 u32FourCharId, U32 u32Value);
// A scanner datagram, as the handler of 0xF0001 sees it.
void T_RADAR_SERVER_vHandleScannerFrame(const U8* pu8Frame, U32 u32Len);
// A setting change or registration body from a client at pSource.
void T_RADAR_SERVER_vHandleSetting(const tag_RADAR_SETTING_CHANGE* pChange);
void T_RADAR_SERVER_vHandleRegistration(const GMSG_ADDRESS* pSource, U32 u32RegisterFlag, U32 u32MacAddress);
// Timer expiries by semaphore (216 warm-up, 217 heartbeat, 218 playback, 215 timed, 228 network).
void T_RADAR_SERVER_vHandleTimer(SEMA sema);
BOOLEAN T_RADAR_SERVER_bHandleRunSystem(void);

// State, for the tests and the tools.
RADAR_STATE T_RADAR_SERVER_eState(void);
BOOLEAN T_RADAR_SERVER_bTimerRunning(SEMA sema);
U32 T_RADAR_SERVER_u32TimerDelay(SEMA sema);  // the last first-expiry of that timer
U32 T_RADAR_SERVER_u32ClientCount(void);
BOOLEAN T_RADAR_SERVER_bRunSystem(void);
U32 T_RADAR_SERVER_u32RangeIdx(void);
U32 T_RADAR_SERVER_u32ParkPosition(void);
float T_RADAR_SERVER_fParkDegree(void);
// One playback tick (also the picture tool's reader); FALSE when no record was read.
BOOLEAN T_RADAR_SERVER_bSimulateRadar(void);
// Reads one pulse record of a recording: TRUE with the message filled, FALSE at the end or on a
// short read (*pbEnd tells which). Records with a data length outside 44 to 4,272 are skipped.
BOOLEAN T_RADAR_SERVER_bReadPlaybackRecord(FILE* pFile, struct tag_MSG_RADAR_DATA* pMsg, BOOLEAN* pbEnd);
