// The sonar state several tasks share: per sonar source kind the client state towards a
// networked sonar server, the server's address and the handle of its server monitor; once for
// the unit the sonar run state, playback, deep-water mode, the count of pings with a known
// depth, the current depth, the selected 2D beam, the current sonar view, the 360 pod's deploy
// state; and the lists of client units registered for this unit's sonar. Plain accessors: the
// callers take RES_SONAR_SHARE where a sequence must not be interleaved.
#pragma once

#include "core/net/gmsg.h"
#include "unit/startup/t_startup.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "sonar/ping/ping_descriptor.h"

enum NETWORK_CLIENT_STATE : U32 {
  NETWORK_CLIENT_STATE_INIT = 1,
  NETWORK_CLIENT_STATE_LOCAL = 2,
  NETWORK_CLIENT_STATE_REGISTER = 3,
  NETWORK_CLIENT_STATE_CONNECTED = 4,
  NETWORK_CLIENT_STATE_DISCONNECTED = 5,
};

// One registered client unit of one source kind (its IPv4 address as carried in GMSG_ADDRESS).
struct sonarRegisteredClientNode {
  U32 u32ClientAddress;
  sonarRegisteredClientNode* next;
};

NETWORK_CLIENT_STATE U_PING_eGetNetworkClientState(U16 u16Source);
void U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE eState, U16 u16Source);
void U_PING_vInitServerAddress(void);
void U_PING_vGetServerAddress(GMSG_ADDRESS* pAddress, U16 u16Source);
void U_PING_vSetServerAddress(GMSG_ADDRESS Address, U16 u16Source);
S32 U_PING_s32GetServerMonitorHandle(U16 u16Source);
void U_PING_vSetServerMonitorHandle(S32 s32Handle, U16 u16Source);
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32Handle);
SYSTEM_STATE U_PING_eGetSystemState(void);
void U_PING_vSetSystemState(SYSTEM_STATE eState);
BOOLEAN U_PING_bGetPlayback(void);
void U_PING_vSetPlayback(BOOLEAN bPlayback);
BOOLEAN U_PING_bGetDeepWaterMode(void);
void U_PING_vSetDeepWaterMode(BOOLEAN bOn);
U32 U_PING_u32GetDepthKnownCnt(void);
void U_PING_vSetDepthKnownCnt(U32 u32Count);
void U_PING_vIncrementDepthKnownCnt(U32 u32Increment);
float U_PING_fGetCurrentDepth(void);
void U_PING_vSetCurrentDepth(float fDepth);
BEAM U_PING_beamGetBeamSelected(void);
void U_PING_vSetBeamSelected(BEAM beam);
LAYER_ID U_PING_layeridGetCurrentView(void);
void U_PING_vSetCurrentView(LAYER_ID eView);
void U_PING_vSetMSSDeployState(BOOLEAN bDeployed);
BOOLEAN U_PING_bGetMSSDeployState(void);

// Appends an address not yet in the list. The node comes from the block pools without waiting:
// when none is free the call logs and leaves the list unchanged (peers make the lists grow,
// so a shortage must not end the program).
void U_PING_vAddClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address);
void U_PING_vDeleteClientNode(sonarRegisteredClientNode** ppHead, U32 u32Address);
void U_PING_vAllDeleteClientNodes(sonarRegisteredClientNode** ppHead);

// Everything back to its start value (tests).
void U_PING_vResetForTest(void);
