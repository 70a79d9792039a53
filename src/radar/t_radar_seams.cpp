/*
 * Stands between the radar code and the services it uses: network, mailboxes, clocks, files and
 * dialogs. Every function but the setter loads the table installed with T_RADAR_vSetSeams; if
 * there is a table and it has that entry, the entry takes the call, otherwise the real service
 * does. A table may therefore fill in just some entries. The pointer is loaded once per call, so
 * the test and the call see the same table even if another one is installed meanwhile.
 */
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
#include "radar/t_radar_overlay.h"
#include "radar/t_radar_server.h"
#include "radar/t_radar_client.h"
#include "radar/t_radar_server_chirp.h"
#include "board/host/raw_packet.h"
#include "core/net/gsocket.h"
#include "core/service/h_tick.h"
#include "core/service/l_sema.h"
#include "ui/dialog/t_messagebox.h"
#include "gfx/text/u_wstring.h"
#include <cstdio>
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

// Only the pointer is kept: the caller's table must stay alive until another one, or nullptr for
// the real services, is installed and the calls already running have returned.
void T_RADAR_vSetSeams(const T_RADAR_SEAMS* pSeams) { s_pSeams.store(pSeams); }

BOOLEAN T_RADAR_SEAMS_bSendToScanner(const U8* pu8Bytes, U32 u32Len) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bSendToScanner != nullptr) return p->bSendToScanner(pu8Bytes, u32Len);
  // The scanner is addressed as 255.255.255.255; on the host the datagram leaves as the directed
  // broadcast of the unit's interface, so it never reaches another interface of the host.
  U32 u32Broadcast = 0xFFFFFFFFu;
  // This socket serves the two interface queries alone and is closed before the send. If it can't
  // be opened, or a query fails, the limited broadcast set above stays in use.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    U32 u32Address = 0, u32Mask = 0;
    // Setting all host bits of the address gives the directed broadcast: with a 24 bit mask the
    // last octet becomes 255. The step is bitwise, so it needs both values in the same byte order,
    // whichever that is.
    if (HOST_NETIF_bGetAddress(fd, "eth0", &u32Address) && HOST_NETIF_bGetNetmask(fd, "eth0", &u32Mask))
      u32Broadcast = u32Address | ~u32Mask;
    close(fd);
  }
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Broadcast, RADAR_SCANNER_PORT);
  // Raw bytes have no message description, so the id is 0, the description nullptr and the length
  // is given explicitly. The cast is there for the parameter type.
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

// Goes out through the server's TCP mailbox; T_RADAR_SEAMS_bSendClientSetting sends the same
// message id and description from the client's mailbox.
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
  // bOn matters for the two message layers only; the transmission calls ignore it. A value not
  // listed here does nothing.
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
    case RADAR_VIEW_SIM_MESSAGE:
      T_RADAR_vLoadSimMessageLayer(bOn);
      break;
  }
}

BOOLEAN T_RADAR_SEAMS_bIsRadarMaster(U32* pu32Address) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bIsRadarMaster != nullptr) return p->bIsRadarMaster(pu32Address);
  // On this path the address is written only when the answer is TRUE, so a caller must test the
  // result before reading it.
  if (!T_SLP_CLIENT_bIsRadarMaster()) return FALSE;
  *pu32Address = T_SLP_CLIENT_u32RadarMasterAddress();
  return TRUE;
}

BOOLEAN T_RADAR_SEAMS_bRegisterServerPorts(void) {
  const T_RADAR_SEAMS* p = s_pSeams.load();
  if (p != nullptr && p->bRegisterServerPorts != nullptr) return p->bRegisterServerPorts();
  // Gives FALSE until the unit has its address, so the caller can try again later. The scanner
  // port comes first: if its registration fails, the TCP mailbox is not touched.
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

// ---- the radar client ----

#define RADAR_SEAM(name) \
  const T_RADAR_SEAMS* p = s_pSeams.load(); \
  if (p != nullptr && p->name != nullptr)

// RADAR_SEAM declares p and ends in an open if, so the statement or block after it is the branch
// for an installed entry and the lines below are the default. Because of the declaration it can
// stand only once in a scope, and it must not be the unbraced body of another if.
BOOLEAN T_RADAR_SEAMS_bFindRadarMaster(char acServer[16], char acMulticast[16], U32* pu32State) {
  RADAR_SEAM(bFindRadarMaster) return p->bFindRadarMaster(acServer, acMulticast, pu32State);
  return T_SLP_CLIENT_bFindRadarMasterService(acServer, acMulticast, pu32State);
}

BOOLEAN T_RADAR_SEAMS_bOwnAddressText(char acAddress[16]) {
  RADAR_SEAM(bOwnAddressText) return p->bOwnAddressText(acAddress);
  U32 u32Address = 0;
  // Emptied first, so that a FALSE return on this path leaves a valid empty string.
  acAddress[0] = '\0';
  if (!GSOCKET_bGetLocalAddress(&u32Address, "eth0") || u32Address == 0) return FALSE;
  // The bytes are printed in memory order, which suits an address held in network byte order. The
  // longest text is four groups of three digits and three dots, 15 characters, so 16 bytes hold it
  // with the terminator.
  const U8* b = reinterpret_cast<const U8*>(&u32Address);
  std::snprintf(acAddress, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return TRUE;
}

BOOLEAN T_RADAR_SEAMS_bClientPort(BOOLEAN bRegister) {
  RADAR_SEAM(bClientPort) return p->bClientPort(bRegister);
  if (!bRegister) return U_GMSG_bUnregisterMailbox(M_RADAR_CLIENT);
  return U_GMSG_bRegisterMailbox(M_RADAR_CLIENT, RES_RADAR_CLIENT, SEMA_GMSG_RADAR_CLIENT, T_RADAR_CLIENT_pMsgMapInfo(),
                                 RADAR_CLIENT_PORT);
}

BOOLEAN T_RADAR_SEAMS_bClientGroup(const char* pcGroup, BOOLEAN bJoin) {
  RADAR_SEAM(bClientGroup) return p->bClientGroup(pcGroup, bJoin);
  // The port is the one T_RADAR_SEAMS_bForwardToGroup sends to; the two must stay equal, or the
  // client joins the group without receiving what is forwarded.
  return T_SLP_CLIENT_bRegisterForRadarMulticast(M_RADAR_CLIENT, pcGroup, RADAR_MULTICAST_PORT, bJoin);
}

BOOLEAN T_RADAR_SEAMS_bSendRequest(const GMSG_ADDRESS* pDst, radarRequestDataType* pRequest) {
  RADAR_SEAM(bSendRequest) return p->bSendRequest(pDst, pRequest);
  return U_GMSG_bSendMsgNoReply(M_RADAR_CLIENT, pDst, GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, pRequest, 0);
}

BOOLEAN T_RADAR_SEAMS_bSendClientSetting(const GMSG_ADDRESS* pDst, RADAR_SETTING_CHANGE* pChange) {
  RADAR_SEAM(bSendClientSetting) return p->bSendClientSetting(pDst, pChange);
  return U_GMSG_bSendMsgNoReply(M_RADAR_CLIENT, pDst, GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, pChange,
                                0);
}

void T_RADAR_SEAMS_vSignal(SEMA sema) {
  RADAR_SEAM(vSignal) {
    p->vSignal(sema);
    return;
  }
  L_SEMA_Signal(sema);
}

// A different clock from T_RADAR_SEAMS_u32NowSeconds, so the two must not be mixed in one
// interval. 32 bits of milliseconds span about 49.7 days; across a wrap only the unsigned
// difference holds, as 5 - 0xFFFFFFFB is 10.
U32 T_RADAR_SEAMS_u32NowMs(void) {
  RADAR_SEAM(u32NowMs) return p->u32NowMs();
  return H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// ---- the CHIRP server ----

BOOLEAN T_RADAR_SEAMS_bChirpMailbox(MBOX mbox, U32 u32Group, U16 u16Port, BOOLEAN bRegister) {
  RADAR_SEAM(bChirpMailbox) return p->bChirpMailbox(mbox, u32Group, u16Port, bRegister);
  // Unregistering comes before the address test, so a mailbox can be given up even while the unit
  // has no address.
  if (!bRegister) return U_GMSG_bUnregisterMailbox(mbox);
  if (!T_ETHERNET_bIsAddressReady()) return FALSE;  // registered once the unit's address is ready
  // The data mailbox has its own resource and semaphore; any other mailbox passed here is
  // registered with the RES_CHIRP_RADAR_SERVER pair.
  const bool bData = mbox == M_DATA_CHIRP_RADAR_SERVER;
  return U_GMSG_bRegisterMailboxMulticast(mbox, bData ? RES_DATA_CHIRP_RADAR_SERVER : RES_CHIRP_RADAR_SERVER,
                                          bData ? SEMA_DATA_CHIRP_RADAR_SERVER : SEMA_CHIRP_RADAR_SERVER,
                                          T_RADAR_SERVER_CHIRP_pMsgMapInfo(), u16Port, TRUE, u32Group);
}

BOOLEAN T_RADAR_SEAMS_bJoinInterface(U8 au8Mac[6], U32* pu32Ipv4) {
  RADAR_SEAM(bJoinInterface) return p->bJoinInterface(au8Mac, pu32Ipv4);
  int nIndex = 0;
  U32 u32Address = 0;
  // The second name is the alias that Avahi uses on the same interface for a self-assigned
  // address; it is tried when plain eth0 gives nothing. The address is handed out only on success.
  if (!RAW_PACKET_bInterface("eth0", au8Mac, &u32Address, &nIndex) &&
      !RAW_PACKET_bInterface("eth0:avahi", au8Mac, &u32Address, &nIndex))
    return FALSE;
  *pu32Ipv4 = u32Address;
  return TRUE;
}

BOOLEAN T_RADAR_SEAMS_bSendRawFrame(const U8* pu8Frame, U32 u32Len) {
  RADAR_SEAM(bSendRawFrame) return p->bSendRawFrame(pu8Frame, u32Len);
  return RAW_PACKET_bSend("eth0", pu8Frame, u32Len);
}

FILE* T_RADAR_SEAMS_pOpenChirpPlayback(void) {
  RADAR_SEAM(pOpenChirpPlayback) return p->pOpenChirpPlayback();
  return HOSTFS_fopen("ChirpRadarRecording", "rb");
}

void T_RADAR_SEAMS_vShowConfirmation(const char* pcText) {
  RADAR_SEAM(vShowConfirmation) {
    p->vShowConfirmation(pcText);
    return;
  }
  // The box reads the language's text form: in a 16-bit language the 8-bit text is widened
  // (cut to RADAR_CONFIRMATION_CHARS characters; the box keeps its own copy).
  char acWide[2 * RADAR_CONFIRMATION_CHARS + 2];
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vWidenNarrowText(acWide, pcText, sizeof acWide - 2);
    // The last two bytes are kept out of the widening and form a 16-bit terminator, so a text that
    // fills the buffer still ends. With a limit of 10 characters the buffer would have 22 bytes,
    // 20 of them for text.
    acWide[sizeof acWide - 2] = '\0';
    acWide[sizeof acWide - 1] = '\0';
    pcText = acWide;
  }
  T_MESSAGEBOX_vSetupConfMessageNoTitle(pcText, nullptr, nullptr, 0, 0);
}
