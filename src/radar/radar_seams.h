// What the radar area calls in other areas through a table: the mailboxes, semaphores and the
// millisecond clock of the service layer, the network message service (the scanner's and the
// CHIRP scanner's datagrams, the settings to clients and to the master, the radar stream group,
// the mailboxes' ports), the network services (the unit's address, the radar master's
// advertisement, the multicast group), the raw packet socket, the working folder's files, the
// readout column, the confirmation box and the navigation store's waypoints. Tests replace these
// to run the radar tasks and the view without the rest of the unit; every other call of the
// area, and every call between its own files, is a plain call.
#pragma once

#include <cstdio>

#include "base/g_types.h"
#include "base/types.h"
#include "board/host/hostfs.h"
#include "board/host/raw_packet.h"
#include "core/net/gmsg.h"
#include "core/net/gsocket.h"
#include "core/net/u_gmsg.h"
#include "core/service/h_tick.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "net/t_ethernet_address.h"
#include "net/t_slp_client_connect.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/info/t_info_box.h"

struct RADAR_SEAMS {
  // The service layer: the data task's mailbox, the client's and CHIRP server's semaphores, the
  // free-running millisecond clock of the client.
  ERC (*L_MBOX_Send)(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);
  ERC (*L_SEMA_Signal)(SEMA sema);
  U32 (*H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(void);
  // The network message service: the datagrams to the scanners (without a message header), the
  // setting changes and requests, the frames forwarded to the radar stream group (the copy
  // belongs to the callee on TRUE), the servers' and the client's mailboxes on their ports.
  decltype(&::U_GMSG_bSendUdpMsgNoReply) U_GMSG_bSendUdpMsgNoReply;
  decltype(&::U_GMSG_bSendMsgNoReply) U_GMSG_bSendMsgNoReply;
  decltype(&::U_GMSG_bSendMsgNoReplyAlt) U_GMSG_bSendMsgNoReplyAlt;
  decltype(&::U_GMSG_bRegisterMailbox) U_GMSG_bRegisterMailbox;
  decltype(&::U_GMSG_bRegisterMailboxAll) U_GMSG_bRegisterMailboxAll;
  decltype(&::U_GMSG_bRegisterMailboxMulticast) U_GMSG_bRegisterMailboxMulticast;
  decltype(&::U_GMSG_bUnregisterMailbox) U_GMSG_bUnregisterMailbox;
  // The unit's "eth0" address (first octet in the first byte).
  decltype(&::GSOCKET_bGetLocalAddress) GSOCKET_bGetLocalAddress;
  // The network services: the unit's address ready, this unit as radar master (and its address),
  // the master's advertisement, the radar stream group joined or left.
  decltype(&::T_ETHERNET_bIsAddressReady) T_ETHERNET_bIsAddressReady;
  decltype(&::T_SLP_CLIENT_bIsRadarMaster) T_SLP_CLIENT_bIsRadarMaster;
  decltype(&::T_SLP_CLIENT_u32RadarMasterAddress) T_SLP_CLIENT_u32RadarMasterAddress;
  decltype(&::T_SLP_CLIENT_bFindRadarMasterService) T_SLP_CLIENT_bFindRadarMasterService;
  decltype(&::T_SLP_CLIENT_bRegisterForRadarMulticast) T_SLP_CLIENT_bRegisterForRadarMulticast;
  // The raw packet socket of the CHIRP scanner's join frame: the interface and the frame.
  decltype(&::RAW_PACKET_bInterface) RAW_PACKET_bInterface;
  decltype(&::RAW_PACKET_bSend) RAW_PACKET_bSend;
  // The playback recordings of the working folder.
  decltype(&::HOSTFS_fopen) HOSTFS_fopen;
  // Where the view area starts right of the data boxes; the untitled confirmation box.
  decltype(&::T_INFO_u32XOrigin) T_INFO_u32XOrigin;
  void (*T_MESSAGEBOX_vSetupConfMessageNoTitle)(const char* pStatement, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer);
  // The navigation store's waypoint search and position (the radar cursor's snap).
  decltype(&::T_NAV_nFindNearbyWaypoint) T_NAV_nFindNearbyWaypoint;
  decltype(&::T_NAV_vCopyWaypointPoint) T_NAV_vCopyWaypointPoint;
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void RADAR_vSetSeams(const RADAR_SEAMS* pSeams);
const RADAR_SEAMS* RADAR_pSeams(void);  // the table in force, or nullptr
// The one calling form: RADAR_SEAM(L_SEMA_Signal)(sema). The real function is taken as the
// member's type, which picks the overload a member stands for.
#define RADAR_SEAM(name)                                                                   \
  ((RADAR_pSeams() != nullptr && RADAR_pSeams()->name != nullptr) ? RADAR_pSeams()->name \
                                                                  : static_cast<decltype(RADAR_SEAMS::name)>(::name))
