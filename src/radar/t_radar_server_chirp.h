// The CHIRP radar server "CHIRPRADARSERVERTASK" of the unit wired to a CHIRP scanner: joins the
// scanner's discovery group 224.0.0.1:5800 (with the all-hosts membership report), learns the
// scanner's and adaptor's endpoints, keeps the scanner alive with a heartbeat every second,
// turns radar item changes into scanner commands and the scanner's reports into radar items,
// hands every spoke to the radar data task, and in the simulation states plays the CHIRP
// recording as if a scanner were there. CHIRP spokes are not shared with other units.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "core/net/gmsg.h"
#include "radar/u_radar.h"

// The default data group of the scanner's spokes until it announces its own.
constexpr U32 CHIRP_DEFAULT_DATA_GROUP = 0xE801F301u;  // 232.1.243.1
constexpr U16 CHIRP_DEFAULT_DATA_PORT = 2574;

void T_RADAR_SERVER_CHIRP_vMain(void);
GMSG_MAP_INFO* T_RADAR_SERVER_CHIRP_pMsgMapInfo(void);
BOOLEAN T_RADAR_SERVER_CHIRP_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// The power button of the in-pane box: power down from standby or transmission.
void T_RADAR_SERVER_CHIRP_vPowerDownRadar(void);
// The connect request: standby from transmission or sleep.
void T_RADAR_SERVER_CHIRP_vConnectToRadar(void);
void T_RADAR_SERVER_CHIRP_vSetDefaults(BOOLEAN bSetFactoryDefaults);

// ---- the task's steps, for its loop and the tests ----
void T_RADAR_SERVER_CHIRP_vInit(BOOLEAN bPublishMailbox);
// One message of mailbox 78 or 79 (not freed here).
void T_RADAR_SERVER_CHIRP_vHandleMessage(MBOX Mailbox, void* pMessage);
void T_RADAR_SERVER_CHIRP_vHandleNewData(U32 u32FourCharId, U32 u32Value);
// One datagram of the scanner or the adaptor.
void T_RADAR_SERVER_CHIRP_vHandleDatagram(const U8* pu8, U32 u32Len);
// Timer expiries by semaphore (286 heartbeat, 287 playback, 291 join).
void T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA sema);
// The network set-up (run command and every heartbeat).
void T_RADAR_SERVER_CHIRP_vHandleRunSystem(void);
// One playback tick; FALSE when no spoke was posted.
BOOLEAN T_RADAR_SERVER_CHIRP_bSimulateRadar(void);

// State, for the tests.
QUANTUM_MODE T_RADAR_SERVER_CHIRP_eMode(void);
BOOLEAN T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA sema);
BOOLEAN T_RADAR_SERVER_CHIRP_bRunSystem(void);
BOOLEAN T_RADAR_SERVER_CHIRP_bJoinSent(void);
U32 T_RADAR_SERVER_CHIRP_u32DataGroup(void);  // first octet most significant
U16 T_RADAR_SERVER_CHIRP_u16DataPort(void);
