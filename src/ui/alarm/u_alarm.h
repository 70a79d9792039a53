// The alarm task's client calls for its network peers: the ping task adds a networked head unit
// that uses this unit's data, and removes it when it leaves; the NMEA, temperature and
// network-ping-receive tasks remove peers on disconnects. Each posts an
// ALARM_NETWORK_PEER_ADD_MSG to mailbox M_ALARM (priority 3, no semaphore); the alarm task sets
// the peer's port to 50752 and changes its peer table.
#pragma once

#include "core/net/gmsg.h"
#include "base/types.h"

// FALSE only when no message could be allocated (or no address was given).
BOOLEAN U_ALARM_bAddPeer(GMSG_ADDRESS* PeerAddress);
BOOLEAN U_ALARM_bRemovePeer(GMSG_ADDRESS* PeerAddress);
