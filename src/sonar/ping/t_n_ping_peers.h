// Loss of sonar peers: a server of a kind this unit takes that closed its connection or fell
// silent for 60 s, and a client that closed its connection or fell silent; the small
// client-list services the SLP client task and the transducer menus call.
#pragma once

#include "base/types.h"
#include "core/net/u_gmsg.h"

// Source code of a lost server in the loss report to the SLP client task: 10 + kind.
constexpr U32 PING_LOST_SOURCE_BASE = 10;

BOOLEAN T_N_PING_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout);
BOOLEAN T_N_PING_bActiveClients(void);
BOOLEAN T_N_PING_bCheckActiveClientList(U32 u32SonarSource);
void T_N_PING_vSetClientLost(U32 u32Set);
// Empties the DI and SI client lists (the client mask is kept); under RES_SONAR_SHARE, which
// the ping task also holds while it changes or walks the lists.
void T_N_PING_vReset2DAdvClients(void);
void T_N_PING_vHandleClients(U32 u32SonarSource);
