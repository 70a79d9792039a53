// The address queries of the Ethernet task that every task calls on its own thread, without
// a lock: is the address ready, the unit's address, the multicast group of a data source and
// the addressing mode. Each call opens its own sockets (at most two) and makes at most four
// interface queries; nothing is cached.
#pragma once

#include "base/types.h"
#include "core/net/net_source_type.h"

enum E_SYSTEM_DATA_MODE : U32 { e_SystemStandaloneMode = 0, e_SystemNetworkMode = 1 };

// TRUE when "eth0" (or, when its flags cannot be read, "eth0:avahi") runs and "eth0" or
// "eth0:avahi" has an IPv4 address. Writes "IERD" = the answer (priority 2) on every call; a
// TRUE answer puts the unit into network mode.
BOOLEAN T_ETHERNET_bIsAddressReady(void);
// The unit's address ("eth0", then "eth0:avahi") as dotted decimal text (room for 16 bytes);
// FALSE, with an empty text, when neither has one.
BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress);
// The multicast group 239.K.o3.o4 of a data source (o3, o4 the unit's third and fourth
// octets), first octet in the lowest-addressed byte; 0 without an own address.
void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress);
// TRUE only when "SIPD" exists, is valid and TRUE.
BOOLEAN T_ETHERNET_bIsDynamic(void);
// Writes "SIPA", "SIPM", "SIPG" (priority 2, first octet in bits 31-24).
void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway);
// Back to standalone mode, then T_ETHERNET_bIsAddressReady.
void T_ETHERNET_vCheckSystemDataMode(void);
BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void);
E_SYSTEM_DATA_MODE T_ETHERNET_eSystemDataMode(void);

// The CHIRP flags of the 2D, DI and SI streams, shared with the Ethernet task.
void T_ETHERNET_vSetChirpFlags(BOOLEAN b2D, BOOLEAN bDI, BOOLEAN bSI);
void T_ETHERNET_vSetChirpFlag(U32 u32Kind, BOOLEAN bOn);
