// The peer waypoint tables: banks 1-3 of the slot table mirror the own tables (bank 0) of up to
// three other units. Maps a peer's address to its bank, applies the waypoint slices peers send,
// and passes every change of the own waypoints to the sharing protocol through one callback,
// holding the notifications back while the store makes a bulk change and then sending the whole
// own table once.
//
// Addresses are IPv4 addresses as U32 in network byte order, as the interface query and the
// message layer give them; 0 means every receiving unit. Every function takes RES_NAV_DATA.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

enum NAV_NETWORK_OP {
  NAV_NETWORK_OP_ADD = 0,
  NAV_NETWORK_OP_EDIT = 1,
  NAV_NETWORK_OP_DELETE = 2,
};

typedef void (*NAV_WAYPOINT_CALLBACK)(U32 u32IpAddress, U16 u16Index, U16 u16Count, WAYPOINT* pWaypointData,
                                      NAV_NETWORK_OP eNetworkOp);

// Reads the own address ("eth0", else "eth0:avahi"); FALSE, callback unset, when neither has one.
BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfWaypointCallback);
// Bank 0 (this unit: 0, 127.0.0.1 or the own address), 1-3 (a listed peer), -1 (unlisted).
int T_NAV_NETWORK_nGetPeer(U32 u32IpAddress);
// The bank of the address, taking and clearing the first free peer bank for a new one; -1 when
// all three are taken.
int T_NAV_NETWORK_nAddPeer(U32 u32IpAddress);
// The peer bank freed and cleared (1-3); -1 for this unit's addresses and unlisted ones.
int T_NAV_NETWORK_nDeletePeer(U32 u32IpAddress);
int T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32IpAddress);
// Copies u16Count slots (28 bytes each) from slot u16StartIndex of the address's bank. FALSE for
// an unlisted address and for a range beyond slot 2999 (the range comes from a peer's request).
BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32IpAddress, U16 u16StartIndex, U16 u16Count, WAYPOINT* pWaypointData);
// Applies a slice received from a peer to its bank: ADD stores kinds 1-3, EDIT stores kinds 1-3
// and deletes on kind 0, DELETE deletes the range. Slots beyond 2999 and bank 0 are never changed.
BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32IpAddress, U16 u16StartIndex, U16 u16Count, WAYPOINT* pWaypointData,
                                       NAV_NETWORK_OP eOperation);
// The own address (entry 0), and entry 1-3: the address of the peer in that bank (0 when free).
U32 T_NAV_NETWORK_u32PeerAddress(int nBank);

// Notifications from the store (declared with the store's seams in t_nav_twr.h):
// T_NAV_NETWORK_vAddWaypoint, T_NAV_NETWORK_vEditWaypoint, T_NAV_NETWORK_vDeleteWaypoint and
// T_NAV_NETWORK_vMultiWaypointTransfer.

// The interface query goes through NAV_SEAMS (nav/nav_seams.h); a slice received refreshes the
// data manager's listing (T_NAV_GROUP_vRefreshDirectory).
// Forgets the peers, the own address, the callback and the held-back count (tests, restarts).
void T_NAV_NETWORK_vReset(void);
