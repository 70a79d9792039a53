// The unit's network interfaces on the host. The unit names its interface "eth0" and the
// aliases "eth0:LABEL" ("eth0:avahi", "eth0:serv"); on the host these are the interface named
// by TOLVIN_NETIF (default "lo") and its addresses labelled "<TOLVIN_NETIF>:LABEL". Every
// interface query of the unit goes through here: flags, IPv4 address, hardware address and the
// ARP table. Other names pass unchanged.
#pragma once

#include <net/if.h>

#include "base/types.h"

// The host name of a unit interface name; FALSE when the result does not fit IFNAMSIZ (such
// an interface has no address and no flags).
BOOLEAN HOST_NETIF_bMapName(const char* pcUnitName, char acHostName[IFNAMSIZ]);

// The interface flags (SIOCGIFFLAGS) through the open datagram socket fd. An alias answers
// with its device's flags.
BOOLEAN HOST_NETIF_bGetFlags(int fd, const char* pcUnitName, U32* pu32Flags);

// The IPv4 address (SIOCGIFADDR, network byte order) through the open datagram socket fd.
BOOLEAN HOST_NETIF_bGetAddress(int fd, const char* pcUnitName, U32* pu32Address);

// The IPv4 netmask (SIOCGIFNETMASK, network byte order) through the open datagram socket fd:
// with the address it gives the interface's directed broadcast address.
BOOLEAN HOST_NETIF_bGetNetmask(int fd, const char* pcUnitName, U32* pu32Mask);

// The hardware address the ARP table holds for a dotted IPv4 address on a unit interface
// (SIOCGARP, complete entries only); FALSE when there is none or the text is no address.
BOOLEAN HOST_NETIF_bArpQuery(const char* pcUnitName, const char* pcIP, U8 au8Mac[6]);

// Test seam: replaces the ioctl of the queries (null restores the real one). The hook gets
// the host interface name already mapped in the request.
typedef int (*HOST_NETIF_IOCTL)(int fd, unsigned long request, struct ifreq* pRequest);
void HOST_NETIF_vSetIoctlForTest(HOST_NETIF_IOCTL pfIoctl);
