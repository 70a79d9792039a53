// Network-event callbacks (see u_netmsg.h).
#include "core/net/u_netmsg.h"

// Stubs for the message layer's network events: no callback reads its arguments, and the BOOLEAN
// ones answer TRUE even for failures.
void U_NETMSG_vConnectSucceeded(GMSG_ADDRESS*, const char*) {}
BOOLEAN U_NETMSG_bConnectFailed(GMSG_ADDRESS*, const char*) { return TRUE; }
BOOLEAN U_NETMSG_bSendDataSucceeded(GMSG_ADDRESS*, const char*) { return TRUE; }
BOOLEAN U_NETMSG_bSendDataFailed(GMSG_ADDRESS*, const char*) { return TRUE; }
BOOLEAN U_NETMSG_bConnectionLost(GMSG_ADDRESS*, const char*) { return TRUE; }
