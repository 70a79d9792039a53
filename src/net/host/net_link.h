// The link monitor of the unit's interface (TOLVIN_NETIF): an rtnetlink socket on a thread of
// its own posts ETHERNET_EVENT_NETLINK_UP (11) / _DOWN (12) to the Ethernet task ("TETH") when
// the interface's IFF_RUNNING changes, and ETHERNET_EVENT_ADDRESS_DOWN (4) when it loses its
// last IPv4 address. Nothing is posted while the interface is missing.
#pragma once

#include <cstddef>

#include "base/types.h"

void NET_LINK_vStart(void);

// Posts MSG_ETHERNET_EVENT {u32Event} to the mailbox in "TETH"; FALSE when there is none.
BOOLEAN NET_LINK_bPostEvent(U32 u32Event);

// What the monitor makes of one buffer of rtnetlink messages (read within nLength bytes) for
// the interface with index nIfIndex: the events to post, in order, given the running state
// before (updated). bHasAddress answers whether the interface still holds an IPv4 address.
struct NET_LINK_EVENTS {
  U32 au32Event[16];
  U32 u32Count;
};
void NET_LINK_vParse(const void* pBuffer, size_t nLength, int nIfIndex, BOOLEAN* pbRunning,
                     BOOLEAN (*bHasAddress)(void), NET_LINK_EVENTS* pEvents);
