/*
 * Turns each network need of the radar tasks into one call: a function builds the destination
 * address where one is needed and enters the other area through RADAR_SEAM, so a table set with
 * RADAR_vSetSeams can stand in for the real service. Scanner and CHIRP datagrams leave as plain
 * bytes under message id 0 without a data type, while settings and requests carry an id and a type
 * description. Results are handed back to the caller, and nothing is retried here. No state is
 * kept between calls; which mailbox a function names decides on whose behalf it sends or listens.
 */
#include "radar/radar_net.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "board/host/host_netif.h"
#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "gfx/text/u_wstring.h"
#include "radar/radar_msgs.h"
#include "radar/radar_seams.h"
#include "radar/t_radar_client.h"
#include "radar/t_radar_server.h"
#include "radar/t_radar_server_chirp.h"

// ---- the pulse radar server ----

BOOLEAN RADAR_NET_bSendToScanner(const U8* pu8Bytes, U32 u32Len) {
  // The scanner is addressed as 255.255.255.255; on the host the datagram leaves as the directed
  // broadcast of the unit's interface, so it never reaches another interface of the host.
  U32 u32Broadcast = 0xFFFFFFFFu;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    U32 u32Address = 0, u32Mask = 0;
    if (HOST_NETIF_bGetAddress(fd, "eth0", &u32Address) && HOST_NETIF_bGetNetmask(fd, "eth0", &u32Mask))
      u32Broadcast = u32Address | ~u32Mask;
    // This socket serves the two interface queries alone; the datagram itself leaves through the
    // message service.
    close(fd);
  }
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Broadcast, RADAR_SCANNER_PORT);
  return RADAR_SEAM(U_GMSG_bSendUdpMsgNoReply)(M_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr,
                                               const_cast<U8*>(pu8Bytes), 0, u32Len);
}

BOOLEAN RADAR_NET_bSendToChirp(U32 u32Address, U16 u16Port, const U8* pu8Bytes, U32 u32Len) {
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Address, u16Port);
  return RADAR_SEAM(U_GMSG_bSendUdpMsgNoReply)(M_CHIRP_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr,
                                               const_cast<U8*>(pu8Bytes), 0, u32Len);
}

BOOLEAN RADAR_NET_bSendSetting(const GMSG_ADDRESS* pDst, RADAR_SETTING_CHANGE* pChange) {
  return RADAR_SEAM(U_GMSG_bSendMsgNoReply)(M_RADAR_SERVER_TCP, pDst, GMSG_ID_RADAR_SETTING_CHANGE,
                                            &DT_RADAR_SETTING_CHANGE, pChange, 0);
}

BOOLEAN RADAR_NET_bForwardToGroup(U8* pu8Copy, U32 u32Len, U32 u32Group) {
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Group, RADAR_MULTICAST_PORT);
  // The length travels in this block, as the plain call has no type description to take it from.
  const GMSG_ALT_TRANSPORT alt = {TRUE, u32Len, 1};
  return RADAR_SEAM(U_GMSG_bSendMsgNoReplyAlt)(M_RADAR_SERVER, &Dst, static_cast<GMSG_ID_TYPE>(0), nullptr, pu8Copy, 0,
                                               &alt);
}

BOOLEAN RADAR_NET_bIsRadarMaster(U32* pu32Address) {
  // On FALSE the caller's address is left unwritten.
  if (!RADAR_SEAM(T_SLP_CLIENT_bIsRadarMaster)()) return FALSE;
  *pu32Address = RADAR_SEAM(T_SLP_CLIENT_u32RadarMasterAddress)();
  return TRUE;
}

BOOLEAN RADAR_NET_bRegisterServerPorts(void) {
  // Nothing has been registered at this point, so the caller can simply try again later.
  if (!RADAR_SEAM(T_ETHERNET_bIsAddressReady)()) return FALSE;
  if (!RADAR_SEAM(U_GMSG_bRegisterMailboxAll)(M_RADAR_SERVER, RES_RADAR_SERVER, SEMA_GMSG_RADAR_SERVER,
                                              T_RADAR_SERVER_pMsgMapInfo(), RADAR_SCANNER_PORT, TRUE))
    return FALSE;
  // The scanner port alone decides the result. Both mailboxes share the server's message map.
  RADAR_SEAM(U_GMSG_bRegisterMailboxAll)(M_RADAR_SERVER_TCP, RES_RADAR_SERVER_TCP, SEMA_GMSG_RADAR_SERVER_TCP,
                                         T_RADAR_SERVER_pMsgMapInfo(), RADAR_SERVER_TCP_PORT, FALSE);
  return TRUE;
}

// ---- the radar client ----

BOOLEAN RADAR_NET_bOwnAddressText(char acAddress[16]) {
  U32 u32Address = 0;
  // Emptied first, so the caller holds a terminated string on FALSE too.
  acAddress[0] = '\0';
  if (!RADAR_SEAM(GSOCKET_bGetLocalAddress)(&u32Address, "eth0") || u32Address == 0) return FALSE;
  const U8* b = reinterpret_cast<const U8*>(&u32Address);
  std::snprintf(acAddress, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return TRUE;
}

BOOLEAN RADAR_NET_bClientPort(BOOLEAN bRegister) {
  if (!bRegister) return RADAR_SEAM(U_GMSG_bUnregisterMailbox)(M_RADAR_CLIENT);
  return RADAR_SEAM(U_GMSG_bRegisterMailbox)(M_RADAR_CLIENT, RES_RADAR_CLIENT, SEMA_GMSG_RADAR_CLIENT,
                                             T_RADAR_CLIENT_pMsgMapInfo(), RADAR_CLIENT_PORT);
}

BOOLEAN RADAR_NET_bClientGroup(const char* pcGroup, BOOLEAN bJoin) {
  return RADAR_SEAM(T_SLP_CLIENT_bRegisterForRadarMulticast)(M_RADAR_CLIENT, pcGroup, RADAR_MULTICAST_PORT, bJoin);
}

BOOLEAN RADAR_NET_bSendRequest(const GMSG_ADDRESS* pDst, radarRequestDataType* pRequest) {
  return RADAR_SEAM(U_GMSG_bSendMsgNoReply)(M_RADAR_CLIENT, pDst, GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA,
                                            pRequest, 0);
}

BOOLEAN RADAR_NET_bSendClientSetting(const GMSG_ADDRESS* pDst, RADAR_SETTING_CHANGE* pChange) {
  return RADAR_SEAM(U_GMSG_bSendMsgNoReply)(M_RADAR_CLIENT, pDst, GMSG_ID_RADAR_SETTING_CHANGE,
                                            &DT_RADAR_SETTING_CHANGE, pChange, 0);
}

// ---- the CHIRP server ----

BOOLEAN RADAR_NET_bChirpMailbox(MBOX mbox, U32 u32Group, U16 u16Port, BOOLEAN bRegister) {
  // Unregistering comes before the address check, so a mailbox can be given up while the unit has
  // no address.
  if (!bRegister) return RADAR_SEAM(U_GMSG_bUnregisterMailbox)(mbox);
  if (!RADAR_SEAM(T_ETHERNET_bIsAddressReady)()) return FALSE;  // registered once the unit's address is ready
  // A mailbox other than the data one gets the resource and semaphore of M_CHIRP_RADAR_SERVER; the
  // message map is the same for both.
  const bool bData = mbox == M_DATA_CHIRP_RADAR_SERVER;
  return RADAR_SEAM(U_GMSG_bRegisterMailboxMulticast)(
      mbox, bData ? RES_DATA_CHIRP_RADAR_SERVER : RES_CHIRP_RADAR_SERVER,
      bData ? SEMA_DATA_CHIRP_RADAR_SERVER : SEMA_CHIRP_RADAR_SERVER, T_RADAR_SERVER_CHIRP_pMsgMapInfo(), u16Port, TRUE,
      u32Group);
}

BOOLEAN RADAR_NET_bJoinInterface(U8 au8Mac[6], U32* pu32Ipv4) {
  int nIndex = 0;
  U32 u32Address = 0;
  // The alias is asked only when plain "eth0" fails, and *pu32Ipv4 is written only when one of
  // them answers.
  if (!RADAR_SEAM(RAW_PACKET_bInterface)("eth0", au8Mac, &u32Address, &nIndex) &&
      !RADAR_SEAM(RAW_PACKET_bInterface)("eth0:avahi", au8Mac, &u32Address, &nIndex))
    return FALSE;
  *pu32Ipv4 = u32Address;
  return TRUE;
}

BOOLEAN RADAR_NET_bSendRawFrame(const U8* pu8Frame, U32 u32Len) {
  return RADAR_SEAM(RAW_PACKET_bSend)("eth0", pu8Frame, u32Len);
}

void RADAR_NET_vShowConfirmation(const char* pcText) {
  // The box reads the language's text form: in a 16-bit language the 8-bit text is widened
  // (cut to RADAR_CONFIRMATION_CHARS characters; the box keeps its own copy).
  char acWide[2 * RADAR_CONFIRMATION_CHARS + 2];
  if (U_WSTRING_bIsUnicodeLanguage()) {
    // The buffer has 2 * 128 + 2 = 258 bytes. The widening may use 256 of them, and the zeros at
    // 256 and 257 form a whole 16-bit terminator even when the text was cut.
    U_WSTRING_vWidenNarrowText(acWide, pcText, sizeof acWide - 2);
    acWide[sizeof acWide - 2] = '\0';
    acWide[sizeof acWide - 1] = '\0';
    pcText = acWide;
  }
  RADAR_SEAM(T_MESSAGEBOX_vSetupConfMessageNoTitle)(pcText, nullptr, nullptr, 0, 0);
}
