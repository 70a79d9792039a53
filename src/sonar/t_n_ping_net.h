// The ping task on the network: its registration with the network message layer once the
// unit has an address (listening port, handler table, destination table of its clients, one
// server monitor per sonar source kind), the multicast groups of its streams, and the mailbox
// messages that peers cause.
#pragma once

#include "core/gmsg.h"
#include "core/types.h"
#include "core/u_gmsg.h"

// The sonar service's TCP port (service class 24).
constexpr U16 PING_SERVICE_PORT = 50688;
// A server that has sent nothing for this long is reported by its monitor.
constexpr U32 PING_SERVER_MONITOR_TIMEOUT_MS = 60000;

// The handler table of the sonar service (ended by a zero row).
extern GMSG_MAP_INFO s_PING_MsgMapInfo[];
// The multicast groups of this unit's 2D, down-looking and side-looking streams.
extern U32 s_au32MulticastAddress[3];

void T_N_PING_vFetchMulticastAddresses(void);
void T_N_PING_vRegisterNetworkOnce(void);
BOOLEAN T_N_PING_bNetworkRegistered(void);
// Withdraws this unit's data requests from the servers of all four kinds (under
// RES_SONAR_SHARE).
void T_N_PING_vUnregisterAllSources(void);
// A peer connection closed or a client fell silent.
void T_N_PING_vSetLostClientFlag(void);
BOOLEAN T_N_PING_bLostClientFlag(void);
// The 360 unit's heartbeat ("YHBT", "MHBT"): keeps its server monitor alive, and the
// side-looking one while the 360 unit serves as side-looking source.
void T_N_PING_vHeartbeat(void);
void T_N_PING_vResetNetForTest(void);

// Handlers and peer operations of the sonar service that are not in this build yet.
BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX Mailbox, GMSG_INFO* pInfo, void* pv1, void* pv2);
BOOLEAN T_N_PING_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32SonarSource);
BOOLEAN T_N_PING_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMessage, BOOLEAN bServer);
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(void* pMessage);
