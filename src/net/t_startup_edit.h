// The address and MAC texts of the unit: the formatters the Ethernet task, the SLP client and
// the system status view use.
#pragma once

#include "core/h_database.h"
#include "core/types.h"

// The fixed vendor prefix of the unit's MAC address; "SMAC" holds the other three bytes.
constexpr U8 ETH_MAC_PREFIX[3] = {0x02, 0x54, 0x4c};

// The item's IPv4 value (first octet in bits 31-24) as "%03d.%03d.%03d.%03d" (16 bytes); an
// absent item formats as 0.
void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sAddress);
// The same as "%d.%d.%d.%d".
void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sAddress);
// The unit's MAC as "%02x:%02x:%02x:%02x:%02x:%02x" (18 bytes): the prefix, then bits 23-16,
// 15-8 and 7-0 of "SMAC".
void T_STARTUP_EDIT_vFormatMACAddress(char* sAddress);
