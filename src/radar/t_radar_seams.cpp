#include "radar/t_radar_seams.h"

#include <atomic>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/service/l_mbox.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server.h"
#include "board/host/host_netif.h"
#include "board/host/hostfs.h"
#include "net/t_ethernet_address.h"
#include "net/t_slp_client_connect.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "ui/info/t_info_box.h"

namespace {
std::atomic<const T_RADAR_SEAMS*> s_pSeams{nullptr};
}

void T_RADAR_vSetSeams(const T_RADAR_SEAMS* pSeams) { s_pSeams.store(pSeams); }

BOOLEAN T_RADAR_SEAMS_bSendToScanner(const U8* pu8Bytes, U32 u32Len) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bSendToScanner != nullptr) return p->bSendToScanner(pu8Bytes, u32Len);
  // The scanner is addressed as 255.255.255.255; on the host the datagram leaves as the directed
  // broadcast of the unit's interface, so it never reaches another interface of the host.
  U32 u32Broadcast = 0xFFFFFFFFu;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    U32 u32Address = 0, u32Mask = 0;
    if (HOST_NETIF_bGetAddress(fd, "eth0", &u32Address) && HOST_NETIF_bGetNetmask(fd, "eth0", &u32Mask))
      u32Broadcast = u32Address | ~u32Mask;
    close(fd);
  }
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Broadcast, RADAR_SCANNER_PORT);
  return U_GMSG_bSendUdpMsgNoReply(M_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr,
                                   const_cast<U8*>(pu8Bytes), 0, u32Len);
}

BOOLEAN T_RADAR_SEAMS_bSendToChirp(U32 u32Address, U16 u16Port, const U8* pu8Bytes, U32 u32Len) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bSendToChirp != nullptr) return p->bSendToChirp(u32Address, u16Port, pu8Bytes, u32Len);
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Address, u16Port);
  return U_GMSG_bSendUdpMsgNoReply(M_CHIRP_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr,
                                   const_cast<U8*>(pu8Bytes), 0, u32Len);
}

ERC T_RADAR_SEAMS_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->L_MBOX_Send != nullptr) return p->L_MBOX_Send(mbox, pMessage, priority, sema);
  return L_MBOX_Send(mbox, pMessage, priority, sema);
}

U32 T_RADAR_SEAMS_u32NowSeconds(void) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->u32NowSeconds != nullptr) return p->u32NowSeconds();
  return static_cast<U32>(time(nullptr));
}

BOOLEAN T_RADAR_SEAMS_bSendSetting(const GMSG_ADDRESS* pDst, RADAR_SETTING_CHANGE* pChange) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bSendSetting != nullptr) return p->bSendSetting(pDst, pChange);
  return U_GMSG_bSendMsgNoReply(M_RADAR_SERVER_TCP, pDst, GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE,
                                pChange, 0);
}

BOOLEAN T_RADAR_SEAMS_bForwardToGroup(U8* pu8Copy, U32 u32Len, U32 u32Group) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bForwardToGroup != nullptr) return p->bForwardToGroup(pu8Copy, u32Len, u32Group);
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Group, RADAR_MULTICAST_PORT);
  const GMSG_ALT_TRANSPORT alt = {TRUE, u32Len, 1};
  return U_GMSG_bSendMsgNoReplyAlt(M_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr, pu8Copy, 0, &alt);
}

void T_RADAR_SEAMS_vViewCall(RADAR_VIEW_CALL eCall, BOOLEAN bOn) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->vViewCall != nullptr) {
    p->vViewCall(eCall, bOn);
    return;
  }
  switch (eCall) {
    case RADAR_VIEW_START_TRANSMISSION:
      T_RADAR_vToggleStartTransmission();
      break;
    case RADAR_VIEW_STOP_TRANSMISSION:
      T_RADAR_vToggleStopTransmission();
      break;
    case RADAR_VIEW_TIMED_TRANSMISSION:
      T_RADAR_vToggleTimedTransmission();
      break;
    case RADAR_VIEW_STANDBY_MESSAGE:
      T_RADAR_vLoadStandbyMessageLayer(bOn);
      break;
  }
}

BOOLEAN T_RADAR_SEAMS_bIsRadarMaster(U32* pu32Address) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bIsRadarMaster != nullptr) return p->bIsRadarMaster(pu32Address);
  if (!T_SLP_CLIENT_bIsRadarMaster()) return FALSE;
  *pu32Address = T_SLP_CLIENT_u32RadarMasterAddress();
  return TRUE;
}

BOOLEAN T_RADAR_SEAMS_bRegisterServerPorts(void) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bRegisterServerPorts != nullptr) return p->bRegisterServerPorts();
  if (!T_ETHERNET_bIsAddressReady()) return FALSE;
  if (!U_GMSG_bRegisterMailboxAll(M_RADAR_SERVER, RES_RADAR_SERVER, SEMA_GMSG_RADAR_SERVER,
                                  T_RADAR_SERVER_pMsgMapInfo(), RADAR_SCANNER_PORT, TRUE))
    return FALSE;
  U_GMSG_bRegisterMailboxAll(M_RADAR_SERVER_TCP, RES_RADAR_SERVER_TCP, SEMA_GMSG_RADAR_SERVER_TCP,
                             T_RADAR_SERVER_pMsgMapInfo(), RADAR_SERVER_TCP_PORT, FALSE);
  return TRUE;
}

FILE* T_RADAR_SEAMS_pOpenPlayback(void) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->pOpenPlayback != nullptr) return p->pOpenPlayback();
  return HOSTFS_fopen("RadarRecording", "rb");
}

U32 T_RADAR_SEAMS_u32XOrigin(void) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->u32XOrigin != nullptr) return p->u32XOrigin();
  return T_INFO_u32XOrigin();
}

U16 T_RADAR_SEAMS_nFindNearbyWaypoint(POINT ptPoint, S32 nWidthMM, S32 nLengthMM, U16 u16Direction) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->nFindNearbyWaypoint != nullptr)
    return p->nFindNearbyWaypoint(ptPoint, nWidthMM, nLengthMM, u16Direction);
  return T_NAV_nFindNearbyWaypoint(ptPoint, nWidthMM, nLengthMM, u16Direction);
}

void T_RADAR_SEAMS_vCopyWaypointPoint(U32 u32Index, POINT* pPoint) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->vCopyWaypointPoint != nullptr) {
    p->vCopyWaypointPoint(u32Index, pPoint);
    return;
  }
  T_NAV_vCopyWaypointPoint(u32Index, pPoint);
}
