// Network-event callbacks of the message layer (connect succeeded or failed, send succeeded or
// failed, connection lost). They do nothing: the connect-succeeded one returns nothing, the
// others TRUE. Nothing calls them yet.
#pragma once

#include "core/net/gmsg.h"
#include "base/types.h"

void U_NETMSG_vConnectSucceeded(GMSG_ADDRESS* pAddress, const char* pcMessage);
BOOLEAN U_NETMSG_bConnectFailed(GMSG_ADDRESS* pAddress, const char* pcMessage);
BOOLEAN U_NETMSG_bSendDataSucceeded(GMSG_ADDRESS* pAddress, const char* pcMessage);
BOOLEAN U_NETMSG_bSendDataFailed(GMSG_ADDRESS* pAddress, const char* pcMessage);
BOOLEAN U_NETMSG_bConnectionLost(GMSG_ADDRESS* pAddress, const char* pcMessage);
