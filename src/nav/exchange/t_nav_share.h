// Waypoint sharing between head units. Every sharing unit serves its own waypoint table (bank 0)
// to the units that registered for it, sending each change as a slice, and registers with the
// units the service directory reports, keeping their tables in the peer banks (t_nav_network).
//
// Three messages on the navigation mailbox (port 50816): a registration {registerFlag, source},
// a slice {operation, start, count, records of 28 bytes} and the message layer's status, whose
// value answers a registration: GMSG_ID_Yv_NAV_UNKNOWN accepted, GMSG_ID_NAV_REQUEST_DATA
// refused, GMSG_STATUS_TIMEOUT no reply (sent by this unit to itself).
//
// The handlers and the discovery, disconnect and unregister-all steps run in the navigation
// task; the change callback runs in whatever task changes waypoints, holding RES_NAV_DATA.
// Sharing is on while item "SEND" is present, valid and TRUE.
#pragma once

#include <cstddef>

#include "core/net/datatype.h"
#include "core/net/gmsg.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/exchange/t_nav_network.h"

struct NETWORK_REGISTER_4DATA_MESSAGE;

// Body of GMSG_ID_NAV_REQUEST_DATA: 1 registers for the receiver's data, 0 unregisters; source
// is kept with the sender's address in the receiver's destination table (this unit sends 0).
struct NAVRequestDataType {
  U32 registerFlag;
  U32 source;
};
static_assert(sizeof(NAVRequestDataType) == 8);

// The records of a slice, laid out as the descriptors' dynamic array (count, then the block).
struct DynamicWaypointType {
  S32 s32Count;
  WAYPOINT* vWaypointArray;
};
static_assert(sizeof(DynamicWaypointType) == sizeof(C_DYNAMIC_ARRAY) &&
              offsetof(DynamicWaypointType, vWaypointArray) == offsetof(C_DYNAMIC_ARRAY, pElements));

// Body of GMSG_ID_NAV_RECEIVE_DATA: slots s32StartIndex .. s32StartIndex + s32Count - 1 of the
// sender's table; the records follow for an add or an edit, none for a delete.
struct DynamicWaypointArraySlice {
  S32 s32NetworkOperation;  // NAV_NETWORK_OP
  S32 s32StartIndex;
  S32 s32Count;
  DynamicWaypointType dwtDynamicArray;
};

extern const G_DATA_TYPE DT_NAV_REQUEST_DATA;
extern const G_DATA_TYPE DT_WAYPOINT_TYPE;  // the 28-byte slot record as it is in memory
extern const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_TYPE;
extern const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE;

// The navigation mailbox's handler table (registered with the mailbox).
extern GMSG_MAP_INFO s_NAV_MsgMapInfo[4];

// Consecutive failed slice sends to destinations after which each further failure removes the
// destination it failed on.
constexpr U32 NAV_SHARE_FAILURES_BEFORE_REMOVAL = 11;

BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// The change callback handed to T_NAV_NETWORK_bInit.
void T_NAV_SHARE_vWaypointCallback(U32 u32IpAddress, U16 u16Index, U16 u16Count, WAYPOINT* pWaypointData,
                                   NAV_NETWORK_OP eNetworkOp);

// The main loop's steps: a discovery message, unregistering from everybody (shutdown), a lost
// connection or a server-monitor time-out.
BOOLEAN T_NAV_bHandleServerConnection(NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
void T_NAV_vUnregisterForAllNetworkData(void);
void T_NAV_SHARE_vPeerDisconnect(const GMSG_ADDRESS* pAddress);

BOOLEAN T_NAV_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 userData);
BOOLEAN T_NAV_bUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 userData);
void NAV_vSendAllWaypointsToPeer(GMSG_ADDRESS* destAddr);
BOOLEAN T_NAV_bSendToNetworkDestinations(DynamicWaypointArraySlice* slice);
BOOLEAN T_NAV_bSendToThisNetworkDestination(GMSG_ADDRESS* destAddr, DynamicWaypointArraySlice* slice);

// The destination table: made when the mailbox is registered (T_NAV_SHARE_vStart, which also
// hands the callback to the peer tables), read by tests and the fuzz target.
void T_NAV_SHARE_vStart(void);
void* T_NAV_SHARE_pvDestinations(void);
U32 T_NAV_SHARE_u32ConsecutiveErrors(void);
// Forgets the table and the failure count (tests, restarts).
void T_NAV_SHARE_vReset(void);

// The message layer's calls go through NAV_SEAMS (nav/nav_seams.h).
