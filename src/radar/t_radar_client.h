// The radar client "RADARCLIENTTASK" of every unit: a unit without a scanner finds the radar
// master's advertisement, registers with its pulse radar server, joins the radar stream group,
// mirrors the master's settings into its own items, sends its own changes of radar items to the
// master, and turns the stream's spoke frames and sector reports into the radar data task's
// messages. On the master itself it stays passive.
#pragma once

#include "base/types.h"
#include "core/net/gmsg.h"
#include "radar/radar_msgs.h"
#include "radar/u_radar.h"

void T_RADAR_CLIENT_vMain(void);
GMSG_MAP_INFO* T_RADAR_CLIENT_pMsgMapInfo(void);
// Handler of a setting change from the master.
BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
void T_RADAR_CLIENT_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// Finding and following the master (at the run command and every network tick).
void T_RADAR_CLIENT_vSetupNetworkInterface(void);

// ---- the task's steps, for its loop and the tests ----
void T_RADAR_CLIENT_vInit(BOOLEAN bPublishMailbox);
// One message of mailbox 64 (not freed here; a stream frame's body is).
void T_RADAR_CLIENT_vHandleMessage(void* pMessage);
void T_RADAR_CLIENT_vHandleNewData(U32 u32FourCharId, U32 u32Value, BOOLEAN bValid);
void T_RADAR_CLIENT_vHandleSetting(const RADAR_SETTING_CHANGE* pChange);
// One frame of the radar stream.
void T_RADAR_CLIENT_vHandleStreamFrame(const U8* pu8Frame, U32 u32Len);
// Timer expiries by semaphore (225 timed transmission, 229 network tick).
void T_RADAR_CLIENT_vHandleTimer(SEMA sema);

// State, for the tests.
BOOLEAN T_RADAR_CLIENT_bJoined(void);
BOOLEAN T_RADAR_CLIENT_bSynced(void);
BOOLEAN T_RADAR_CLIENT_bRunSystem(void);
BOOLEAN T_RADAR_CLIENT_bTimerRunning(SEMA sema);
U32 T_RADAR_CLIENT_u32TimerDelay(SEMA sema);
U32 T_RADAR_CLIENT_u32ServerIp(void);  // first octet in the lowest byte; 0 none
U32 T_RADAR_CLIENT_u32TransmissionReceived(void);
// The dotted address text read as d1 in the lowest byte; FALSE (0) for a text that is not four
// decimal numbers 0-255 within 16 characters.
BOOLEAN T_RADAR_CLIENT_bMakeIpFromString(const char* pcText, U32* pu32Address);
