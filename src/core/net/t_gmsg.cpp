// The network-message task, the socket task and the test task.
#include "core/net/t_gmsg.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"

// The Ethernet task's answer whether the interface has an IPv4 address (networking area).
BOOLEAN T_ETHERNET_bIsAddressReady(void);

namespace {

std::atomic<BOOLEAN> s_bShutdown{FALSE};
TIMER_INFO* s_pGmsgTimer = nullptr;  // the network-message task's own
std::atomic<U32> s_u32TickPeriod{T_GMSG_TICK_MS};
std::atomic<BOOLEAN (*)(void)> s_pfAddressReady{nullptr};
std::atomic<U32> s_u32TicksServed{0};
std::atomic<U32> s_u32SocketWakes{0};

const SEMA s_waitList[] = {SEMA_TIMER_GMSG, SEMA_MBOX_GMSG, 0};

BOOLEAN s_bAddressReady(void) {
  BOOLEAN (*check)(void) = s_pfAddressReady.load();
  return check != nullptr ? check() : T_ETHERNET_bIsAddressReady();
}

MSG_GMSG_RECEIVE* s_pNewReceive(void) {
  auto* received = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_RECEIVE)));
  memset(received, 0, sizeof *received);
  return received;
}

// Hands a received message to the registration's owner with a reading hold of its own.
void s_vPostReceived(GMSG_REG_MAILBOX_NODE* pRegistration, MSG_GMSG_RECEIVE* pReceived) {
  pReceived->Header.Cmd = CMD_ID_GMSG_RECEIVE;
  pReceived->Mailbox = pRegistration->Mailbox.RtxcMailbox;
  U_GMSG_bAcquireMailboxNode(pRegistration, TRUE);
  pReceived->pRegistration = pRegistration;
  if (L_MBOX_Send(pReceived->Mailbox, pReceived, NORMAL_PRIORITY, 0) != lsSUCCESS) {
    GMSG_bFree(&pReceived->MsgInfo);
    U_GMSG_bReleaseMailboxNode(pRegistration, TRUE);
    H_MEMORY_vFree(pReceived);
  }
}

// Peers whose headers named another source than their connection's, each logged once (the
// table is the network-message task's own; when full, the oldest entry makes room).
constexpr U32 s_u32ForgedPeers = 16;
U32 s_au32ForgedPeer[s_u32ForgedPeers] = {};
U32 s_u32ForgedNext = 0;

bool s_bFirstForgeryOf(U32 u32Peer) {
  for (U32 peer : s_au32ForgedPeer)
    if (peer == u32Peer) return false;
  s_au32ForgedPeer[s_u32ForgedNext] = u32Peer;
  s_u32ForgedNext = (s_u32ForgedNext + 1) % s_u32ForgedPeers;
  return true;
}

// A message's source is the host its connection comes from, whatever its header claims: the
// reply goes back to that host (at the port the header names, where the sender's mailbox
// listens), never to an address of the sender's choosing.
void s_vTakeRealSource(const GSOCKET* pSocket, GMSG_HEADER* pHeader) {
  if (pHeader == nullptr) return;
  GMSG_ADDRESS* source = &pHeader->SrcAddress;
  const U32 u32Peer = pSocket->Address.u32Address;
  if (source->MsgAddressType == GMSG_ADDRESS_TYPE_SOCKET && source->uAddr.Socket.u32Address == u32Peer) return;
  if (s_bFirstForgeryOf(u32Peer)) {
    char acPeer[INET_ADDRSTRLEN] = "?", acClaimed[INET_ADDRSTRLEN] = "?";
    in_addr a{};
    a.s_addr = u32Peer;
    inet_ntop(AF_INET, &a, acPeer, sizeof acPeer);
    a.s_addr = source->uAddr.Socket.u32Address;
    if (source->MsgAddressType == GMSG_ADDRESS_TYPE_SOCKET) inet_ntop(AF_INET, &a, acClaimed, sizeof acClaimed);
    log_me("T_GMSG_vHandleNewMessage: peer %s names source %s, answered at %s", acPeer, acClaimed, acPeer);
  }
  const U32 u32Port = source->MsgAddressType == GMSG_ADDRESS_TYPE_SOCKET ? source->uAddr.Socket.u32Port : 0;
  GMSG_vMakeSocketAddress(source, u32Peer, u32Port);
}

void s_vHandleNewMessage(MSG_GMSG_NEW_MESSAGE* pNotice) {
  GMSG_REG_MAILBOX_NODE* registration = pNotice->pRegistration;
  GMSG_SOCKET_NODE* record = pNotice->pSocketNode;
  if (registration == nullptr) {
    log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
    return;
  }
  GMSG_MAILBOX* mailbox = &registration->Mailbox;
  bool recordHeld = record != nullptr;
  if (U_GMSG_pFindMailboxNodeById(pNotice->Mailbox) != registration) {
    log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
  } else if (mailbox->bUdp) {
    if (GMSG_bMsgAvailableUdp(&mailbox->MsgObject.Socket, nullptr)) {
      MSG_GMSG_RECEIVE* received = s_pNewReceive();
      if (GMSG_bReceiveUDPSocket(&mailbox->MsgObject.Socket, &received->MsgInfo)) {
        s_vPostReceived(registration, received);
      } else {
        H_MEMORY_vFree(received);
      }
    }
  } else if (record == nullptr || U_GMSG_pFindSocketNodeByFd(mailbox, pNotice->nSocket) != record) {
    log_me("T_GMSG_vHandleNewMessage: Socket Node not found");
  } else {
    // A message is read as far as its bytes have come: a body still on its way stays with the
    // connection (the socket task watches it again), so no peer holds this task up.
    for (int i = 0; i < T_GMSG_MESSAGES_PER_NOTICE &&
                    (record->Partial.pBlock != nullptr || GMSG_bMsgAvailable(&record->MsgSocket.Socket, nullptr));
         i++) {
      MSG_GMSG_RECEIVE* received = s_pNewReceive();
      char acWhy[GMSG_WHY_SIZE];
      const GMSG_PART part = GMSG_eReceiveMessagePart(mailbox, &record->MsgSocket.Socket, &record->Partial,
                                                      &received->MsgInfo, acWhy, sizeof acWhy);
      if (part != GMSG_PART_WHOLE) {
        GMSG_bFree(&received->MsgInfo);
        H_MEMORY_vFree(received);
        if (part == GMSG_PART_FAILED) {
          U_GMSG_vLogPeer(record->MsgSocket.Socket.Address.u32Address,
                          "T_GMSG_vHandleNewMessage: Receive Message Failure: GMSG_nReceiveSocket: %s", acWhy);
          U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
          recordHeld = false;
          U_GMSG_bDeleteSocketNode(mailbox, record);
        }
        break;
      }
      s_vTakeRealSource(&record->MsgSocket.Socket, received->MsgInfo.pMsgHeader);
      // An accepted connection learns its peer from the first message on it.
      if (!record->bAddressSet) {
        U_GMSG_bUpdateSocketNodeAddress(mailbox, record, &received->MsgInfo.pMsgHeader->SrcAddress);
      }
      s_vPostReceived(registration, received);
    }
  }
  if (recordHeld) U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
  MBOX owner = pNotice->Mailbox;
  U_GMSG_bReleaseMailboxNode(registration, TRUE);
  U_GMSG_bSignal(owner);
}

void s_vHandleNewMessageExt(MSG_GMSG_NEW_MESSAGE_EXT* pNotice) {
  GMSG_REG_MAILBOX_NODE* registration = U_GMSG_pAcquireMailboxNodeById(pNotice->Mailbox, FALSE);
  if (registration == nullptr) {
    log_me("T_GMSG_vHandleNewMessage: Socket Node not found");
    H_MEMORY_vFree(pNotice->cpMessageBody);
    return;
  }
  MSG_GMSG_RECEIVE* received = s_pNewReceive();
  if (GMSG_bReceiveSocketAdapter(pNotice->cpMessageBody, pNotice->u32MessageLength, &received->MsgInfo)) {
    s_vPostReceived(registration, received);
  } else {
    H_MEMORY_vFree(received);
  }
  pNotice->cpMessageBody = nullptr;
  U_GMSG_bReleaseMailboxNode(registration, FALSE);
  U_GMSG_bSignal(pNotice->Mailbox);
}

BOOLEAN s_bSend(MSG_GMSG_SEND* pSend) {
  GMSG_INFO* info = &pSend->MsgInfo;
  if (!s_bAddressReady()) return FALSE;
  GMSG_REG_MAILBOX_NODE* registration = U_GMSG_pAcquireMailboxNodeById(pSend->Mailbox, FALSE);
  if (registration == nullptr) {
    log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
    return FALSE;
  }
  GMSG_MAILBOX* mailbox = &registration->Mailbox;
  GMSG_HEADER* header = info->pMsgHeader;
  header->SrcAddress = mailbox->MsgAddress;
  BOOLEAN success = FALSE;
  if (!mailbox->bUdp) {
    GMSG_SOCKET_NODE* record = U_GMSG_pAcquireSocketNodeByAddress(mailbox, &header->DstAddress, FALSE);
    if (record == nullptr) record = U_GMSG_pAddNewSocketNode(mailbox, &header->DstAddress, FALSE, TRUE);
    if (record == nullptr) {
      log_me("T_GMSG_vHandleSendMessage: Socket Node not found");
    } else {
      if (!GMSG_bHandleRequests(&mailbox->MsgRequestInfo, info)) {
        log_me("T_GMSG_vHandleSendMessage: Handle Request Failure");
        U_GMSG_bDeleteSocketNode(mailbox, record);
      } else if (!GMSG_bSendSocket(info, &record->MsgSocket.Socket, FALSE)) {
        log_me("T_GMSG_vHandleSendMessage: Send Failure");
        U_GMSG_bDeleteSocketNode(mailbox, record);
      } else {
        success = TRUE;
      }
      U_GMSG_bReleaseSocketNode(mailbox, record, FALSE);
    }
  } else {
    struct sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<U16>(header->DstAddress.uAddr.Socket.u32Port));
    destination.sin_addr.s_addr = header->DstAddress.uAddr.Socket.u32Address;
    success = GMSG_bSendSocketUDP(&mailbox->MsgObject.Socket, info->pStructMsg, static_cast<int>(info->u32UdpLength),
                                  &destination);
    if (!success) log_me("T_GMSG_vHandleSendMessage: Handle UDP Send Failure");
  }
  U_GMSG_bReleaseMailboxNode(registration, FALSE);
  return success;
}

void s_vStopTimer(void) {
  if (s_pGmsgTimer == nullptr) return;
  L_TIMER_Stop(s_pGmsgTimer);
  L_TIMER_Release(s_pGmsgTimer);
  s_pGmsgTimer = nullptr;
}

void s_vServe(GENERIC_MESSAGE* pMessage) {
  switch (pMessage->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_bShutdown.store(TRUE);
      s_vStopTimer();
      U_GMSG_vShutdown();
      break;
    case CMD_ID_GMSG_REGISTER: {
      auto* request = reinterpret_cast<MSG_GMSG_REGISTER*>(pMessage);
      request->bSuccess = U_GMSG_pAddNewMailboxNode(request->pMsgMapInfo, request->u16Port, request->Mailbox,
                                                    request->ResLock, request->Sema, request->bUdp, request->u32McIp) != nullptr;
      U_GMSG_bSignal(request->Mailbox);
      break;
    }
    case CMD_ID_GMSG_UNREGISTER: {
      auto* request = reinterpret_cast<MSG_GMSG_UNREGISTER*>(pMessage);
      request->bSuccess = U_GMSG_bDeleteMailboxNodeById(request->Mailbox);
      U_GMSG_bSignal(request->Mailbox);
      break;
    }
    case CMD_ID_GMSG_NEW_MESSAGE:
      s_vHandleNewMessage(reinterpret_cast<MSG_GMSG_NEW_MESSAGE*>(pMessage));
      break;
    case CMD_ID_GMSG_NEW_MESSAGE_EXT:
      s_vHandleNewMessageExt(reinterpret_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(pMessage));
      break;
    case CMD_ID_GMSG_SEND: {
      auto* send = reinterpret_cast<MSG_GMSG_SEND*>(pMessage);
      send->bSuccess = s_bSend(send);
      GMSG_bFree(&send->MsgInfo);
      break;
    }
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// ---- the socket task ----

// A UDP socket that is readable without a datagram to peek holds an empty one: it is taken
// off, or it would make the socket readable for ever.
void s_vDropEmptyDatagram(GSOCKET* pSocket) {
  U8 byte;
  if (GSOCKET_nDataAvailableUdp(pSocket, &byte, 1) == 0) {
    GSOCKET_nReceiveFrom(pSocket, &byte, 1);
    log_me("T_GMSG_vSocketMain: empty datagram dropped");
  }
}

void s_vServeDescriptor(int fd, bool readable) {
  BOOLEAN listening = FALSE;
  GMSG_REG_MAILBOX_NODE* registration = U_GMSG_pAcquireMailboxNodeByFd(fd, &listening, TRUE);
  if (registration == nullptr) return;
  GMSG_MAILBOX* mailbox = &registration->Mailbox;
  if (!readable) {
    if (!listening && !mailbox->bUdp) {
      if (GMSG_SOCKET_NODE* record = U_GMSG_pFindSocketNodeByFd(mailbox, fd)) U_GMSG_bDeleteSocketNode(mailbox, record);
    }
    U_GMSG_bReleaseMailboxNode(registration, TRUE);
    return;
  }
  if (mailbox->bUdp) {
    GMSG_SOCKET_NODE* record = U_GMSG_pAcquireSocketNodeByFd(mailbox, fd, TRUE);
    if (record == nullptr) {
      U_GMSG_pAddNewSocketNodeUdp(mailbox, nullptr, TRUE, FALSE);
    } else if (GMSG_bMsgAvailableUdp(&record->MsgSocket.Socket, nullptr)) {
      if (U_GMSG_bPostNewMessage(registration, record)) return;
      U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
    } else {
      s_vDropEmptyDatagram(&mailbox->MsgObject.Socket);
      U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
      U_GMSG_bDeleteSocketNode(mailbox, record);
    }
    U_GMSG_bReleaseMailboxNode(registration, TRUE);
    return;
  }
  if (listening) {
    U_GMSG_pAddNewSocketNode(mailbox, nullptr, TRUE, FALSE);
    U_GMSG_bReleaseMailboxNode(registration, TRUE);
    return;
  }
  GMSG_SOCKET_NODE* record = U_GMSG_pAcquireSocketNodeByFd(mailbox, fd, TRUE);
  if (record == nullptr) {
    U_GMSG_bReleaseMailboxNode(registration, TRUE);
    return;
  }
  // More of a body under way: read on.
  if (record->Partial.pBlock != nullptr) {
    if (U_GMSG_bPostNewMessage(registration, record)) return;  // both holds travel with it
    U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
    U_GMSG_bReleaseMailboxNode(registration, TRUE);
    return;
  }
  U8 wire[GMSG_HEADER_SIZE];
  int peeked = GSOCKET_nDataAvailable(&record->MsgSocket.Socket, wire, GMSG_HEADER_SIZE);
  int error = errno;
  if (peeked == static_cast<int>(GMSG_HEADER_SIZE)) {
    if (U_GMSG_bPostNewMessage(registration, record)) return;  // both holds travel with it
    U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
  } else if (peeked > 0) {
    // TCP may not have delivered the whole header yet: looked at again after the next wait.
    U_GMSG_vMarkHeaderIncomplete(mailbox, record);
    U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
  } else {
    U_GMSG_bReleaseSocketNode(mailbox, record, TRUE);
    // End of file or an error closes the connection; a readiness that has gone is nothing.
    if (peeked == 0 || (error != EAGAIN && error != EWOULDBLOCK)) U_GMSG_bDeleteSocketNode(mailbox, record);
  }
  U_GMSG_bReleaseMailboxNode(registration, TRUE);
}

}  // namespace

void T_GMSG_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error("Working/SOURCE/t_gmsg", 152, "Somebody else registered the GMSG Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  U32 period = s_u32TickPeriod.load();
  if (period != 0) {
    s_pGmsgTimer = L_TIMER_Allocate();
    if (s_pGmsgTimer == nullptr || L_TIMER_Start(s_pGmsgTimer, period, period, SEMA_TIMER_GMSG) == nullptr) {
      log_me("[%d]%s: no timer for the request time-outs", __LINE__, __func__);
    }
  }
  for (;;) {
    SEMA fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_GMSG) {
      U_GMSG_vOnTimer();
      s_u32TicksServed.fetch_add(1);
    } else if (fired == SEMA_MBOX_GMSG) {
      while (void* message = L_MBOX_Receive(M_GMSG)) s_vServe(static_cast<GENERIC_MESSAGE*>(message));
    }
  }
}

void T_GMSG_vSocketMain(void) {
  bool idle = true;
  for (;;) {
    while (idle || s_bShutdown.load()) {
      L_SEMA_Wait(SEMA_GMSG_SELECT);
      L_SEMA_SetPending(SEMA_GMSG_SELECT);
      idle = false;
    }
    s_u32SocketWakes.fetch_add(1);
    // Changes of the watched set from here on wake the wait below.
    U_GMSG_vDrainWakeFd();
    const bool headerPending = U_GMSG_bCheckIncompleteHeaders() == TRUE;
    fd_set readSet;
    FD_ZERO(&readSet);
    int maxSocket = -1;
    if (!U_GMSG_bGetMailboxFdSet(&readSet, &maxSocket) || maxSocket < 0) {
      idle = true;
      continue;
    }
    fd_set exceptSet = readSet;
    const int wakeFd = U_GMSG_nWakeFd();
    if (wakeFd >= 0 && wakeFd < FD_SETSIZE) {
      FD_SET(wakeFd, &readSet);
      if (wakeFd > maxSocket) maxSocket = wakeFd;
    }
    // An incomplete header is looked at again soon (its socket is not watched); otherwise the
    // wait ends with something to read, a change of the set, or the second that times out
    // bodies that stopped coming.
    struct timeval timeout = headerPending ? timeval{0, T_GMSG_SELECT_US} : timeval{T_GMSG_IDLE_S, 0};
    int ready = select(maxSocket + 1, &readSet, nullptr, &exceptSet, &timeout);
    // A failed wait (a descriptor closed meanwhile) is simply tried again with a fresh set.
    if (ready <= 0) continue;
    for (int fd = 0; fd <= maxSocket; fd++) {
      if (fd == wakeFd) continue;
      bool readable = FD_ISSET(fd, &readSet);
      if (readable || FD_ISSET(fd, &exceptSet)) s_vServeDescriptor(fd, readable);
    }
  }
}

void T_GMSG_vTestMain(void) { L_TASK_Terminate(0); }

U32 T_GMSG_u32TicksServed(void) { return s_u32TicksServed.load(); }

U32 T_GMSG_u32SocketWakes(void) { return s_u32SocketWakes.load(); }

void T_GMSG_vSetTickPeriod(U32 u32PeriodMs) { s_u32TickPeriod.store(u32PeriodMs); }

void T_GMSG_vSetAddressReadyCheck(BOOLEAN (*pfCheck)(void)) { s_pfAddressReady.store(pfCheck); }
