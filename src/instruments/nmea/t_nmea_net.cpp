// The NMEA task's network side: the GPS server for peers and the client of another unit's GPS.
#include "instruments/nmea/t_nmea_net.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "core/net/u_networkdest.h"
#include "core/net/u_server_monitor.h"
#include "gfx/view/u_view.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_config.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "ui/alarm/u_alarm.h"

// The order is that of the fields in NMEA_REQUEST_DATA_TYPE, registerFlag and then source, as the
// {1, source} and {0, 0} initialisers below rely on; the null entry ends the list.
const G_DATA_TYPE* const DT_NMEA_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_NMEA_REQUEST_DATA =
    DATATYPE_Record("DT_NMEA_REQUEST_DATA", sizeof(NMEA_REQUEST_DATA_TYPE), DT_NMEA_REQUEST_DATA_MEMBER_LIST);
const G_DATA_TYPE& DT_DATASTR = DT_STRING;

namespace {

// Stands for "no destination". It lies outside the index range of s_apClients, so s_pClient turns
// it into a null record without a separate test.
constexpr U32 ALL_USER_DATA = 0xFFFFFFFF;
constexpr U32 MAX_FAILED_SENDS = 10;

// Ties each message ID to its handler and the type of its payload; the zero entry ends the table.
// The request and the two mode messages come from clients and act on s_apClients, while
// GMSG_ID_NMEA_RECEIVE_DATA comes from a server and feeds the client side.
GMSG_MAP_INFO s_NMEA_MsgMapInfo[] = {
    {GMSG_ID_NMEA_REQUEST_DATA, T_NMEA_bHandleNewDataRequest, &DT_NMEA_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_NMEA_RECEIVE_DATA, T_NMEA_bHandleDataRecieve, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_STATUS, T_NMEA_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_DIAG_GPS_DATA, T_NMEA_bHandleDiagGPSData, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_CHART_GPS_DATA, T_NMEA_bHandleChartGPSData, &DT_STRING, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// The registration waits for the network-message task: without one (a tool running the task
// in-process) it would wait for ever, so it is not tried.
BOOLEAN s_bRegister(MBOX m, RESOURCE r, SEMA s, GMSG_MAP_INFO* p, U16 port) {
  // Only the success of the fetch counts; the value itself is not used. The FALSE leaves
  // s_bRegistered unset, so a later call of T_NMEA_SetupNetworkInterface tries again.
  U32 u32Mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TMSG"), &u32Mailbox, nullptr, nullptr)) return FALSE;
  return INSTRUMENTS_SEAM(U_GMSG_bRegisterMailbox)(m, r, s, p, port);
}

// Server side. The destination list's user data is a handle: the index of the client's record
// in s_apClients (a record is a pool block, and a pointer does not fit the list's 32-bit word).
void* s_pvNetworkDestinations = nullptr;
// A null entry is a free slot. Registration fills it, and s_vRemoveDestination or
// T_NMEA_vResetNetwork frees the record and sets it to null again.
NMEA_CLIENT_DATA_TYPE* s_apClients[NETWORKDEST_SLOTS] = {};
// One count for all destinations together: a successful send to any of them sets it back to 0.
U32 s_u32SendConsecutiveErrorCount = 0;
BOOLEAN s_bRegistered = FALSE;
// Client side.
GMSG_ADDRESS s_sServerAddress = {};
// TRUE means that a registration request went out to s_sServerAddress, not that the server
// confirmed it, since the request is sent without a reply.
BOOLEAN s_bUsingNetworkServer = FALSE;
// Negative means that there is no monitor. The task then still works as a client, but no server
// timeout is watched, so each use tests for >= 0 first.
S32 s_s32ServerMonitorHandle = -1;
char s_acMonitorName[] = "T_NMEA";

NMEA_CLIENT_DATA_TYPE* s_pClient(U32 u32Handle) {
  return u32Handle < NETWORKDEST_SLOTS ? s_apClients[u32Handle] : nullptr;
}

// Removes exactly the entry (address, handle) and frees its record.
void s_vRemoveDestination(const GMSG_ADDRESS* pAddress, U32 u32Handle) {
  U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, pAddress, FALSE, u32Handle);
  if (u32Handle < NETWORKDEST_SLOTS && s_apClients[u32Handle] != nullptr) {
    H_MEMORY_vFree(s_apClients[u32Handle]);
    // Setting the slot to null makes the handle free for the next registration and keeps lookups
    // away from the freed record.
    s_apClients[u32Handle] = nullptr;
  }
}

// The first destination with that address: its handle, or ALL_USER_DATA when there is none.
U32 s_u32FirstHandleOf(const GMSG_ADDRESS* pAddress) {
  if (s_pvNetworkDestinations == nullptr) return ALL_USER_DATA;
  U32 u32Index = 0, u32Handle = 0;
  while (GMSG_ADDRESS* p = U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &u32Index, &u32Handle)) {
    if (GMSG_bAddressEqual(p, pAddress)) return u32Handle;
  }
  return ALL_USER_DATA;
}

// Hands the message over to the SLP client's mailbox. A non-zero result means it was not taken, so
// the block is still ours and is freed here; callers must not touch it after the call in either
// case.
void s_vPostToSlpClient(void* pMessage) {
  if (INSTRUMENTS_SEAM(L_MBOX_Send)(M_SLPCLIENT, pMessage, NORMAL_PRIORITY, static_cast<SEMA>(0)) != 0) H_MEMORY_vFree(pMessage);
}
// Copies s_sServerAddress into the message, so it must be called while that still holds the
// address of the server that was lost.
void s_vPostLost(U32 eReason) {
  auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
      H_MEMORY_pvCalloc(1, sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
  m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  m->u32SourceEnum = DIA_GPS_SOURCE_LOST;
  m->sServerAddress = s_sServerAddress;
  m->eConnectionLostReason = eReason;
  s_vPostToSlpClient(m);
}
void s_vMonitorActive(BOOLEAN bActive) {
  if (s_s32ServerMonitorHandle >= 0) U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, bActive);
}

// Finds the sender's record by its address and stores the mode there; a sender that never
// registered is ignored. The mode is stored before the port is set up, so
// T_NMEA_bDestinationWantsDiag already answers with the new value.
void s_vSetMode(GMSG_INFO* pMsgInfo, BOOLEAN bDiag) {
  if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return;
  NMEA_CLIENT_DATA_TYPE* pClient = s_pClient(s_u32FirstHandleOf(&pMsgInfo->pMsgHeader->SrcAddress));
  if (pClient == nullptr) return;
  pClient->bDiagMode = bDiag;
  // The source number was stored just as the peer sent it, so its range is checked here before a
  // port is looked up with it.
  if (pClient->gpsSourceID < ID_NETWORK_GPS || pClient->gpsSourceID > ID_EXTERNAL_AIS2) return;
  NMEA_PORT_INFO* pPort = T_NMEA_pPortOfSource(pClient->gpsSourceID);
  if (pPort != nullptr && pPort->ePortType == NMEA_PORT_TYPE_SERIAL) {
    T_NMEA_vSetupSentences(pPort, UNKNOWN_VIEW);
  }
}

void s_vWriteSource(U32 u32Source) {
  H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), u32Source, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

}  // namespace

// May be called repeatedly: it does nothing until the Ethernet address is ready and nothing again
// once registration succeeded. The mailbox comes first, so a failed attempt leaves no list or
// monitor behind.
void T_NMEA_SetupNetworkInterface(void) {
  if (s_bRegistered || !INSTRUMENTS_SEAM(T_ETHERNET_bIsAddressReady)()) return;
  if (!s_bRegister(M_NMEA, RES_NMEA, SEMA_GMSG_NMEA, s_NMEA_MsgMapInfo, NMEA_SERVICE_PORT)) {
    log_me("T_NMEA_SetupNetworkInterface: network mailbox not registered");  // tried again at the next "IERD"
    return;
  }
  if (s_pvNetworkDestinations == nullptr) s_pvNetworkDestinations = U_NETWORKDEST_pvNew();
  s_s32ServerMonitorHandle = U_SERVER_MONITOR_u32Allocate();
  if (s_s32ServerMonitorHandle >= 0) {
    U_SERVER_MONITOR_vSetUserName(s_s32ServerMonitorHandle, s_acMonitorName);
    U_SERVER_MONITOR_vSetMailbox(s_s32ServerMonitorHandle, M_NMEA);
    U_SERVER_MONITOR_vSetTimeoutInterval(s_s32ServerMonitorHandle, NMEA_SERVER_MONITOR_MS);
  }
  s_bRegistered = TRUE;
}

// Gives back the records and the list and forgets the server, without sending anything to clients
// or server. The list holds only handles, so the records have to be freed separately.
void T_NMEA_vResetNetwork(void) {
  for (NMEA_CLIENT_DATA_TYPE*& p : s_apClients) {
    if (p != nullptr) H_MEMORY_vFree(p);
    p = nullptr;
  }
  if (s_pvNetworkDestinations != nullptr) U_NETWORKDEST_pvFree(s_pvNetworkDestinations);
  s_pvNetworkDestinations = nullptr;
  s_u32SendConsecutiveErrorCount = 0;
  s_bRegistered = FALSE;
  s_sServerAddress = NULL_GMSG_ADDRESS;
  s_bUsingNetworkServer = FALSE;
  s_s32ServerMonitorHandle = -1;
}

U32 T_NMEA_u32DestinationCount(void) {
  if (s_pvNetworkDestinations == nullptr) return 0;
  U32 u32Index = 0, u32Handle = 0, u32Count = 0;
  while (U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &u32Index, &u32Handle) != nullptr) u32Count++;
  return u32Count;
}
// Should equal T_NMEA_u32DestinationCount, because registering adds a list entry and a record
// together or neither, and removing takes both away.
U32 T_NMEA_u32ClientRecordCount(void) {
  U32 u32Count = 0;
  for (const NMEA_CLIENT_DATA_TYPE* p : s_apClients) u32Count += p != nullptr ? 1 : 0;
  return u32Count;
}
BOOLEAN T_NMEA_bUsingNetworkServer(void) { return s_bUsingNetworkServer; }

// ---- Server side

BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  // An incomplete message, or one arriving before the destination list exists, is dropped; the
  // result is TRUE on every path.
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr || pMsgInfo->pMsgHeader == nullptr ||
      s_pvNetworkDestinations == nullptr) {
    return TRUE;
  }
  const auto* pRequest = static_cast<const NMEA_REQUEST_DATA_TYPE*>(pMsgInfo->pStructMsg);
  const GMSG_ADDRESS* pSender = &pMsgInfo->pMsgHeader->SrcAddress;
  if (pRequest->registerFlag != 0) {
    // Takes the lowest free slot. With slots 0 and 1 in use the handle becomes 2; with all in use
    // it ends at NETWORKDEST_SLOTS, which is refused below.
    U32 u32Handle = 0;
    while (u32Handle < NETWORKDEST_SLOTS && s_apClients[u32Handle] != nullptr) u32Handle++;
    auto* pClient = static_cast<NMEA_CLIENT_DATA_TYPE*>(H_MEMORY_pvMalloc(sizeof(NMEA_CLIENT_DATA_TYPE)));
    pClient->gpsSourceID = static_cast<GPS_SOURCE_ID>(pRequest->source);
    pClient->bDiagMode = FALSE;
    // A full list takes no further destination: the record is given back, so a peer that keeps
    // asking cannot drain the pools.
    if (u32Handle >= NETWORKDEST_SLOTS ||
        !U_NETWORKDEST_bRegisterNetworkDestination(s_pvNetworkDestinations, pSender, TRUE, u32Handle)) {
      H_MEMORY_vFree(pClient);
      return TRUE;
    }
    // Stored only after the list accepted the handle, so a refused request leaves the slot free.
    s_apClients[u32Handle] = pClient;
    return TRUE;
  }
  // Unregistering goes by the sender's address alone; the source in the request is not read. A
  // sender that is not in the list is ignored.
  const U32 u32Handle = s_u32FirstHandleOf(pSender);
  if (u32Handle != ALL_USER_DATA) s_vRemoveDestination(pSender, u32Handle);
  return TRUE;
}

BOOLEAN T_NMEA_bHandleStatus(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  s_vSetMode(pMsgInfo, TRUE);
  return TRUE;
}
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  s_vSetMode(pMsgInfo, FALSE);
  return TRUE;
}

// Sends the sentence to the destinations registered for this source. TRUE says that the list had
// at least one destination, even if none wanted this source or the sends failed.
BOOLEAN T_NMEA_bSendToNetworkDestinations(char* pSentence, GPS_SOURCE_ID eSourceID) {
  if (s_pvNetworkDestinations == nullptr || pSentence == nullptr) return FALSE;
  BOOLEAN bAny = FALSE;
  U32 u32Index = 0, u32Handle = 0;
  while (GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(s_pvNetworkDestinations, &u32Index, &u32Handle)) {
    bAny = TRUE;
    const NMEA_CLIENT_DATA_TYPE* pClient = s_pClient(u32Handle);
    if (pClient == nullptr || pClient->gpsSourceID != eSourceID) continue;
    // A copy, so that the address stays valid while the entry it came from is being removed.
    const GMSG_ADDRESS address = *pAddress;
    if (INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoWait)(M_NMEA, &address, GMSG_ID_NMEA_RECEIVE_DATA, &DT_STRING, pSentence, 0,
                                      NMEA_NETWORK_SEND_WAIT_MS)) {
      s_u32SendConsecutiveErrorCount = 0;
      continue;
    }
    // The old count is compared before it goes up: failures 1 to 11 in a row compare 0 to 10 and
    // pass, and the 12th compares 11 > 10 and drops the destination it was meant for.
    if (s_u32SendConsecutiveErrorCount++ > MAX_FAILED_SENDS) {
      INSTRUMENTS_SEAM(U_GMSG_bDisconnect)(M_NMEA, &address);
      s_vRemoveDestination(&address, u32Handle);
    }
  }
  return bAny;
}

// One client in diagnostic mode is enough, even when others of the same source are in chart mode.
BOOLEAN T_NMEA_bDestinationWantsDiag(GPS_SOURCE_ID eSourceID) {
  for (const NMEA_CLIENT_DATA_TYPE* p : s_apClients) {
    if (p != nullptr && p->gpsSourceID == eSourceID && p->bDiagMode) return TRUE;
  }
  return FALSE;
}

// ---- Client side

BOOLEAN T_NMEA_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  // Reported before the content is looked at, so even a message without text counts as a sign of
  // life from the server.
  if (s_s32ServerMonitorHandle >= 0) U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle);
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  // The parser keeps 149 characters: only those are copied, whatever the peer sent.
  const char* pcText = static_cast<const char*>(pMsgInfo->pStructMsg);
  // strnlen stops at the limit, so a text without a terminator in that range is not read beyond
  // it. A longer sentence is cut, and the terminator then takes the last byte of the block.
  const size_t length = strnlen(pcText, NMEA_NETWORK_SENTENCE_BYTES - 1);
  auto* pcCopy = static_cast<char*>(H_MEMORY_pvMalloc(NMEA_NETWORK_SENTENCE_BYTES));
  std::memcpy(pcCopy, pcText, length);
  pcCopy[length] = '\0';
  auto* m = static_cast<NMEA_NETWORK_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NMEA_NETWORK_MESSAGE)));
  m->header.Cmd = CMD_ID_NETWORK_NMEA_MESSAGE;
  m->cpMessage = pcCopy;
  // The sentence is queued to the task's own mailbox instead of being parsed here. If the mailbox
  // refuses it, both blocks are still ours: freeing the message alone would leak the text.
  if (INSTRUMENTS_SEAM(L_MBOX_Send)(M_NMEA, m, NORMAL_PRIORITY, static_cast<SEMA>(0)) != 0) {
    H_MEMORY_vFree(pcCopy);
    H_MEMORY_vFree(m);
  }
  return TRUE;
}

// Tells the server which mode this unit needs, judged by the view now shown. The message ID
// carries the whole request; the empty string is there because the payload type is a string.
void T_NMEA_vSendDataModeRequest(void) {
  if (!s_bUsingNetworkServer) return;
  const LAYER_ID eView = INSTRUMENTS_SEAM(U_VIEW_eCurrentView)();
  const bool bDiag = eView == DIAGNOSTIC_GPS_CARTOGRAPHY || eView == IN_LINE_TEST_LAYER;
  char acEmpty[1] = {'\0'};
  INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoReply)(M_NMEA, &s_sServerAddress,
                                 bDiag ? GMSG_ID_NMEA_SEND_DIAG_GPS_DATA : GMSG_ID_NMEA_SEND_CHART_GPS_DATA, &DT_STRING,
                                 acEmpty, 0);
}

// The request needs the server's address, so it is sent before address and port are cleared. Flag
// 0 means unregister, and the source beside it has no meaning then.
void T_NMEA_vUnregisterForNetworkData(void) {
  if (!s_bUsingNetworkServer) return;
  NMEA_REQUEST_DATA_TYPE request{0, 0};
  if (INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoReply)(M_NMEA, &s_sServerAddress, GMSG_ID_NMEA_REQUEST_DATA, &DT_NMEA_REQUEST_DATA,
                                     &request, 0)) {
    s_bUsingNetworkServer = FALSE;
  }
  s_vMonitorActive(FALSE);
  s_sServerAddress.uAddr.Socket.u32Address = 0;
  s_sServerAddress.uAddr.Socket.u32Port = 0;
}

BOOLEAN T_NMEA_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 userData) {
  const GPS_SOURCE_ID eSource = userData != 0 ? ID_INTERNAL_GPS : ID_EXTERNAL_GPS;
  // The old server must be told first, because the next line overwrites the only copy of its
  // address.
  if (s_bUsingNetworkServer) T_NMEA_vUnregisterForNetworkData();
  GMSG_vMakeSocketAddress(&s_sServerAddress, u32ServerIP, u32ServerPort);
  NMEA_REQUEST_DATA_TYPE request{1, static_cast<U32>(eSource)};
  if (INSTRUMENTS_SEAM(U_GMSG_bSendMsgNoReply)(M_NMEA, &s_sServerAddress, GMSG_ID_NMEA_REQUEST_DATA, &DT_NMEA_REQUEST_DATA,
                                     &request, 0)) {
    s_bUsingNetworkServer = TRUE;
    if (s_s32ServerMonitorHandle >= 0) {
      U_SERVER_MONITOR_vSetServerAddress(s_s32ServerMonitorHandle, &s_sServerAddress);
      U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, TRUE);
    }
    // The SLP client learns of the new connection with its own copy of the address; s_vPostLost is
    // the counterpart when a connection fails or ends.
    auto* m =
        static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
    m->sServerAddress = s_sServerAddress;
    m->eService = SERVICE_SEL_GPS;
    s_vPostToSlpClient(m);
  } else {
    s_bUsingNetworkServer = FALSE;
    s_vMonitorActive(FALSE);
    s_vPostLost(CONNECTION_LOST_REG_FAILED);
  }
  return s_bUsingNetworkServer;
}

// Joins or leaves a server as the message asks. A failed registration is handled like a request to
// leave, so the unit falls back to a source of its own.
BOOLEAN T_NMEA_bHandleServerConnection(NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  bool bLeave = !pMsg->bRegister;
  if (pMsg->bRegister) {
    if (T_NMEA_bRegisterForNetworkData(pMsg->ip, pMsg->port, pMsg->userData)) {
      // Has to follow the registration, since the server ignores a mode message from an address it
      // has no record for.
      T_NMEA_vSendDataModeRequest();
      s_vWriteSource(ID_AUTO_SELECT);
    } else {
      log_me("T_NMEA_bHandleServerConnection GPS Registration failed");
      bLeave = true;
    }
  } else if (s_bUsingNetworkServer) {
    T_NMEA_vUnregisterForNetworkData();
  }
  if (bLeave) {
    s_vWriteSource(ID_AUTO_SELECT);
    // The second write is the one that stays. A userDataLocal of 0 or 255 selects the external
    // GPS, any other value, such as 1, the internal one.
    s_vWriteSource(pMsg->userDataLocal != 0 && pMsg->userDataLocal != 255 ? ID_INTERNAL_GPS : ID_EXTERNAL_GPS);
  }
  // From here on joining and leaving are treated alike: the compass and the network port's GPS
  // type go back to their unidentified state, so nothing found with the former source is carried
  // over.
  H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vSetCompassIdentified(FALSE);
  T_NMEA_vSetAlreadyDisconnected();
  NMEA_PORT_INFO* pPort = T_NMEA_pPortAt(PORT_INDEX_NETWORK_GPS);
  if (pPort != nullptr) pPort->eGPSType = GPS_TYPE_DISCONNECTED;
  T_NMEA_vUpdateNavCompassMenus();
  return TRUE;
}

// The peer may be our server, our client or both, so the two parts are tested separately. The flag
// says that our own monitor of the server ran out, rather than that the peer went away.
BOOLEAN T_NMEA_bHandlePeerDisconnect(MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout) {
  if (s_bUsingNetworkServer && GMSG_bAddressEqual(&pMsg->Address, &s_sServerAddress)) {
    s_bUsingNetworkServer = FALSE;
    s_vMonitorActive(FALSE);
    s_vPostLost(bCauseServerMonitorTimeout ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT);
    // After a timeout the link has not been closed by the peer, so it is closed from this side.
    if (bCauseServerMonitorTimeout) INSTRUMENTS_SEAM(U_GMSG_bDisconnect)(M_NMEA, &pMsg->Address);
  }
  // A silent server says nothing about the peer as a client, so its registration and its alarms
  // are kept after a server timeout.
  if (!bCauseServerMonitorTimeout) {
    const U32 u32Handle = s_u32FirstHandleOf(&pMsg->Address);
    if (u32Handle != ALL_USER_DATA) s_vRemoveDestination(&pMsg->Address, u32Handle);
    INSTRUMENTS_SEAM(U_ALARM_bRemovePeer)(&pMsg->Address);
  }
  return TRUE;
}

// Owns the message: every command is freed at the end, unknown ones included, except a received
// network message, which returns early. That one reaches the handlers of s_NMEA_MsgMapInfo through
// the network layer.
void T_NMEA_vHandleNetworkMessage(void* pMessage) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_GMSG_RECEIVE:
      INSTRUMENTS_SEAM(U_GMSG_bHandleReceive)(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      return;  // dispatched and freed by the network layer
    case CMD_ID_GMSG_DISCONNECT:
    // A client that timed out is treated as if it had disconnected, so its record and list entry
    // are released.
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
      T_NMEA_bHandlePeerDisconnect(static_cast<MSG_GMSG_DISCONNECT*>(pMessage), FALSE);
      break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      T_NMEA_bHandlePeerDisconnect(static_cast<MSG_GMSG_DISCONNECT*>(pMessage), TRUE);
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      T_NMEA_bHandleServerConnection(static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(pMessage));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}
