// Raw Ethernet frames of the unit (a packet socket on the board). On the host nothing leaves:
// each frame is appended to "host/packets.log" in the board folder as
// "<ms> <ifname> <hex digits>", and the interface queries go through host_netif's names.
#pragma once

#include "base/types.h"

// The hardware address, IPv4 address (network byte order) and index of a unit interface
// ("eth0", "eth0:avahi"); FALSE when one of them cannot be read.
BOOLEAN RAW_PACKET_bInterface(const char* pcUnitName, U8 au8Mac[6], U32* pu32Ipv4, int* pnIndex);
// "Sends" one frame on the unit interface: the line of the log; FALSE when it cannot be written.
BOOLEAN RAW_PACKET_bSend(const char* pcUnitName, const U8* pu8Frame, U32 u32Len);
