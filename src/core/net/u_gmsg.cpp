// The network mailbox registry and the client interface of the network-message tasks.
#include "core/net/u_gmsg.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"

namespace {

// Singly linked, newest registration first. Links and hold counts change under RES_GMSG_MBOX_LIST.
// Where a registration's list lock is needed as well, the registry lock is taken first; the
// opposite order could deadlock two tasks.
GMSG_REG_MAILBOX_LIST s_RegMailboxList = {nullptr};

// The registry's lock; nestable, so registry functions call each other freely.
class RegistryLock {
 public:
  RegistryLock() { L_MUTEX_LockWait(RES_GMSG_MBOX_LIST); }
  ~RegistryLock() { L_MUTEX_Unlock(RES_GMSG_MBOX_LIST); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
};

// A registration's connection list lock (the resource its task gave).
class SocketListLock {
 public:
  // The same task takes this lock again in nested calls: U_GMSG_bDeleteSocketNode holds it while
  // s_vFinishSocketNode locks once more. The resource a task registers with must therefore be
  // nestable.
  explicit SocketListLock(GMSG_MAILBOX* pMailbox) : m_lock(&pMailbox->MsgSocketInfo.SocketInfoMutex) { MUTEX_bLock(m_lock); }
  ~SocketListLock() { MUTEX_bUnlock(m_lock); }
  SocketListLock(const SocketListLock&) = delete;
  SocketListLock& operator=(const SocketListLock&) = delete;

 private:
  // Points into the mailbox itself, so the registration must not be freed while a SocketListLock
  // on it is still in scope.
  GMUTEX* m_lock;
};

// The address is copied into the notice because the caller frees the connection record right
// afterwards. Once the send succeeds, the block belongs to the receiving task.
void s_vPostDisconnect(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress) {
  auto* notice = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_DISCONNECT)));
  memset(notice, 0, sizeof *notice);
  notice->Header.Cmd = CMD_ID_GMSG_DISCONNECT;
  notice->Mailbox = pMailbox->RtxcMailbox;
  notice->Address = *pAddress;
  // A notice that could not be queued has no receiver, so it is freed here and the owner does not
  // hear of this disconnect.
  if (L_MBOX_Send(pMailbox->RtxcMailbox, notice, NORMAL_PRIORITY, 0) != lsSUCCESS) H_MEMORY_vFree(notice);
}

// Unlinks a connection record (under the list lock), tells the owner, closes the connection
// (never the socket a UDP registration only lends) and frees the record.
void s_vFinishSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode) {
  SocketListLock lock(pMailbox);
  // Walking the address of each link instead of the nodes lets the first record be unlinked in the
  // same way as one in the middle.
  for (GMSG_SOCKET_NODE** link = &pMailbox->MsgSocketInfo.pHead; *link != nullptr; link = &(*link)->pNext) {
    if (*link == pNode) {
      *link = pNode->pNext;
      break;
    }
  }
  // This has to come before the record is freed, since the address is read from it.
  s_vPostDisconnect(pMailbox, &pNode->MsgSocket.MsgAddress);
  // A record that shares the registration's UDP socket holds a copy of the same descriptor;
  // closing it here would silence the whole registration.
  if (!pNode->bSharedUdp && pNode->MsgSocket.Socket.nSocket >= 0) GSOCKET_bClose(&pNode->MsgSocket.Socket);
  GMSG_vDropPartial(&pNode->Partial);
  H_MEMORY_vFree(pNode);
  // The socket task may be waiting on the closed descriptor: it builds its set afresh.
  U_GMSG_vWakeSocketTask();
}

// Compares addresses only and does not read through pNode, so it can be asked about a record that
// another task may have finished already. The caller holds the list lock.
bool s_bOnList(GMSG_MAILBOX* pMailbox, const GMSG_SOCKET_NODE* pNode) {
  for (GMSG_SOCKET_NODE* node = pMailbox->MsgSocketInfo.pHead; node != nullptr; node = node->pNext) {
    if (node == pNode) return true;
  }
  return false;
}

// Closes every connection of a registration and the registration itself, and frees it; it is
// already off the registry.
void s_vFinishMailboxNode(GMSG_REG_MAILBOX_NODE* pNode) {
  GMSG_MAILBOX* mailbox = &pNode->Mailbox;
  // Takes the head afresh on each pass, because s_vFinishSocketNode unlinks and frees it. The list
  // lock is confined to the inner block, so it is released before the mailbox that contains it is
  // freed.
  for (;;) {
    GMSG_SOCKET_NODE* record = nullptr;
    {
      SocketListLock lock(mailbox);
      record = mailbox->MsgSocketInfo.pHead;
    }
    if (record == nullptr) break;
    s_vFinishSocketNode(mailbox, record);
  }
  // The registration's own socket goes last: the UDP records finished above were still sharing its
  // descriptor.
  GMSG_bCloseMailbox(mailbox);
  H_MEMORY_vFree(pNode);
}

// Under the registry lock: unlinks the registration.
void s_vUnlinkMailboxNode(GMSG_REG_MAILBOX_NODE* pNode) {
  // A registration that is not on the list leaves the list unchanged.
  for (GMSG_REG_MAILBOX_NODE** link = &s_RegMailboxList.pHead; *link != nullptr; link = &(*link)->pNext) {
    if (*link == pNode) {
      *link = pNode->pNext;
      return;
    }
  }
}

// The caller holds the list lock. Records marked for deletion count too, since they keep their
// descriptor until the last hold is dropped.
int s_nConnectionCount(GMSG_MAILBOX* pMailbox) {
  int count = 0;
  for (GMSG_SOCKET_NODE* node = pMailbox->MsgSocketInfo.pHead; node != nullptr; node = node->pNext) count++;
  return count;
}

// Descriptors the socket task's select cannot hold never enter the registry.
bool s_bWatchable(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

// Keeps the highest descriptor for select(), which wants that value plus one. With *pnMax at 7,
// adding 12 raises it to 12 and adding 5 afterwards leaves it there. FD_SET on a descriptor of
// FD_SETSIZE or more would write outside the set, hence the check.
void s_vAddToSet(int fd, fd_set* pSet, int* pnMax) {
  if (!s_bWatchable(fd)) return;
  FD_SET(fd, pSet);
  if (fd > *pnMax) *pnMax = fd;
}

// The reply to a received message: to its source, with both its tokens.
BOOLEAN s_bReplyTo(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
  // Without a header there is neither a source address nor a token to answer with.
  if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return FALSE;
  // The reply's destination points into this header, so the received message must stay allocated
  // until U_GMSG_bSend returns.
  const GMSG_HEADER* header = pMsgInfo->pMsgHeader;
  return U_GMSG_bSend(Mailbox, &header->SrcAddress, eMsgId, pDataType, pData, header->u64Token, header->__u64ReplyToken,
                      GMSG_FLAG_REPLY, nullptr, FALSE, 0, FALSE, 0);
}

}  // namespace

// ---- registering ----

BOOLEAN U_GMSG_bRegisterMailbox(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port) {
  // FALSE and 0 select a TCP registration that listens on the unit's address.
  return U_GMSG_bRegisterMailboxMulticast(Mailbox, ResLock, Sema, pMsgMapInfo, u16Port, FALSE, 0);
}

// With bUdp set, the group address 0 makes GMSG_bInitSocketMailbox set up the socket for
// broadcast; without it this is the plain TCP registration.
BOOLEAN U_GMSG_bRegisterMailboxAll(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port,
                                   BOOLEAN bUdp) {
  return U_GMSG_bRegisterMailboxMulticast(Mailbox, ResLock, Sema, pMsgMapInfo, u16Port, bUdp, 0);
}

// The registration is carried out by the network-message task; the caller sleeps on Sema until
// that task has answered. ResLock becomes the lock of both the connection list and the request
// list, and Sema is used again for later waiting sends.
BOOLEAN U_GMSG_bRegisterMailboxMulticast(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo,
                                         U16 u16Port, BOOLEAN bUdp, U32 u32McIp) {
  auto* message = static_cast<MSG_GMSG_REGISTER*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_REGISTER)));
  memset(message, 0, sizeof *message);
  message->Header.Cmd = CMD_ID_GMSG_REGISTER;
  message->Mailbox = Mailbox;
  message->ResLock = ResLock;
  message->Sema = Sema;
  message->pMsgMapInfo = pMsgMapInfo;
  message->u16Port = u16Port;
  message->bUdp = bUdp;
  message->u32McIp = u32McIp;
  BOOLEAN success = FALSE;
  // The result is read from the message block itself, so the block stays with the caller for the
  // whole exchange and is freed here whether or not the send succeeded.
  if (L_MBOX_SendWait(M_GMSG, message, NORMAL_PRIORITY, Sema) == lsSUCCESS) success = message->bSuccess;
  H_MEMORY_vFree(message);
  return success;
}

// Waits on the semaphore given at registration, so the caller needs to know only its mailbox.
// FALSE can mean that the mailbox is unknown, that the request could not be sent or that the
// network-message task reported no success.
BOOLEAN U_GMSG_bUnregisterMailbox(MBOX Mailbox) {
  SEMA sema = 0;
  {
    // The lock covers only the lookup and the copy of the semaphore. Holding it during the wait
    // below would block the network-message task, which needs the same lock to remove the
    // registration.
    RegistryLock lock;
    GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeById(Mailbox);
    if (node == nullptr) return FALSE;
    sema = node->Mailbox.RtxcSema;
  }
  auto* message = static_cast<MSG_GMSG_UNREGISTER*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_UNREGISTER)));
  memset(message, 0, sizeof *message);
  message->Header.Cmd = CMD_ID_GMSG_UNREGISTER;
  message->Mailbox = Mailbox;
  BOOLEAN success = FALSE;
  if (L_MBOX_SendWait(M_GMSG, message, NORMAL_PRIORITY, sema) == lsSUCCESS) success = message->bSuccess;
  H_MEMORY_vFree(message);
  return success;
}

// ---- sending ----

BOOLEAN U_GMSG_bSend(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData, U64 u64UserToken, U64 __u64ReplyToken, U32 u32Flags,
                     const GMSG_ALT_TRANSPORT* altTransport, BOOLEAN bUdp, U32 u32UdpLength, BOOLEAN bAsync,
                     U32 u32TimeoutInMs) {
  // The access hold keeps the registration from being freed while it is used here; a deletion in
  // the meantime only marks it. Each way out below has to give the hold back.
  GMSG_REG_MAILBOX_NODE* registration = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
  if (registration == nullptr || pDstAddress == nullptr) {
    // The release accepts null, so one exit serves both an unknown mailbox and a missing
    // destination.
    U_GMSG_bReleaseMailboxNode(registration, FALSE);
    return FALSE;
  }
  // The alternative transport bypasses the network-message task: the message goes straight to
  // M_SUDPOUT and the function returns once it is queued. bAsync, bUdp and u32TimeoutInMs play no
  // part on this path.
  if (altTransport != nullptr) {
    auto* message = static_cast<MSG_SUDP_OUT_SEND*>(H_MEMORY_pvMalloc(sizeof(MSG_SUDP_OUT_SEND)));
    memset(message, 0, sizeof *message);
    message->Header.Cmd = CMD_ID_SUDP_OUT_SEND;
    message->u32Address = pDstAddress->uAddr.Socket.u32Address;
    message->u32Port = pDstAddress->uAddr.Socket.u32Port;
    message->u32Raw = altTransport->bRaw;
    message->u32MultiPacket = altTransport->u32MultiPacket;
    if (altTransport->bRaw) {
      // The caller's pool block passes to the stream sender.
      message->ucpMessage = static_cast<U8*>(pData);
      // Raw data has no header from which a length could be taken, so the caller has to supply it.
      message->u32MessageLength = altTransport->u32DataLength;
    } else {
      GMSG_INFO composed;
      if (!GMSG_bCompose(&composed, nullptr, pDstAddress, eMsgId, pDataType, pData, u64UserToken, __u64ReplyToken,
                         u32Flags, FALSE, 0)) {
        log_me("Compose failed!\n");
        H_MEMORY_vFree(message);
        U_GMSG_bReleaseMailboxNode(registration, FALSE);
        return FALSE;
      }
      // The whole block in its wire form: the header written over its in-memory form.
      U32 length = GMSG_HEADER_SIZE + composed.pMsgHeader->u32MsgSize;
      // The conversion goes through a separate buffer because its source is the very header being
      // replaced. The length was taken beforehand, since u32MsgSize can no longer be read as a
      // number once the wire form is in place.
      U8 wire[GMSG_HEADER_SIZE];
      GMSG_vHeaderToWire(composed.pMsgHeader, wire);
      memcpy(composed.pMsgHeader, wire, GMSG_HEADER_SIZE);
      message->ucpMessage = reinterpret_cast<U8*>(composed.pMsgHeader);
      message->u32MessageLength = length;
    }
    if (L_MBOX_Send(M_SUDPOUT, message, NORMAL_PRIORITY, 0) != lsSUCCESS) {
      // A composed block was allocated in this call and is freed here. A raw block stays with the
      // caller when the send fails, so the caller must free it after FALSE.
      if (!altTransport->bRaw) H_MEMORY_vFree(message->ucpMessage);
      H_MEMORY_vFree(message);
      U_GMSG_bReleaseMailboxNode(registration, FALSE);
      return FALSE;
    }
    U_GMSG_bReleaseMailboxNode(registration, FALSE);
    return TRUE;
  }
  // The semaphore is copied so that the hold can be dropped before the wait. From here on the
  // message names the registration by its mailbox and carries no pointer that could go stale.
  SEMA sema = registration->Mailbox.RtxcSema;
  U_GMSG_bReleaseMailboxNode(registration, FALSE);

  auto* message = static_cast<MSG_GMSG_SEND*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_SEND)));
  memset(message, 0, sizeof *message);
  if (!GMSG_bCompose(&message->MsgInfo, nullptr, pDstAddress, eMsgId, pDataType, pData, u64UserToken, __u64ReplyToken,
                     u32Flags, bUdp, u32UdpLength)) {
    H_MEMORY_vFree(message);
    return FALSE;
  }
  // Preset to FALSE, so that success is reported only if the network-message task sets it.
  message->bSuccess = FALSE;
  message->Mailbox = Mailbox;
  message->Header.Cmd = CMD_ID_GMSG_SEND;
  message->MsgInfo.u32TimeoutInMs = u32TimeoutInMs;
  // After a successful asynchronous post the block belongs to the network-message task and must
  // not be touched again. TRUE then means queued, not sent.
  if (bAsync) {
    if (L_MBOX_Send(M_GMSG, message, NORMAL_PRIORITY, 0) != lsSUCCESS) {
      // Nobody else has seen the message yet, so both the composed block and its envelope are
      // released here.
      GMSG_bFree(&message->MsgInfo);
      H_MEMORY_vFree(message);
      return FALSE;
    }
    return TRUE;
  }
  BOOLEAN success = FALSE;
  // The caller sleeps until the network-message task has answered. That task must not take this
  // path itself, as it would wait for an answer that only it can give.
  if (L_MBOX_SendWait(M_GMSG, message, NORMAL_PRIORITY, sema) == lsSUCCESS) success = message->bSuccess;
  H_MEMORY_vFree(message);
  return success;
}

// Without the request flag, no reply is announced to the peer. The caller still waits until the
// network-message task has dealt with the message.
BOOLEAN U_GMSG_bSendMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                               const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_REPLY_TOKEN, 0, nullptr,
                      FALSE, 0, FALSE, 0);
}

// Differs from U_GMSG_bSendMsgNoReply only in GMSG_FLAG_REQUEST. The caller waits for the sending,
// not for the reply, which reaches its mailbox later as a message of its own.
BOOLEAN U_GMSG_bRequest(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                        void* pData, U64 u64UserToken) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_REPLY_TOKEN,
                      GMSG_FLAG_REQUEST, nullptr, FALSE, 0, FALSE, 0);
}

BOOLEAN U_GMSG_bReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
  return s_bReplyTo(Mailbox, pMsgInfo, eMsgId, pDataType, pData);
}

// Answers with a status in place of data. The id and token of the received message are repeated in
// the body, so that the requester can see which message the status is about.
BOOLEAN U_GMSG_bReplyWithStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus) {
  if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return FALSE;
  // The order follows GMSG_STATUS: status, message id, token. A message with id 40 and token 7
  // refused with status 3 gives {3, 40, 7}.
  GMSG_STATUS status = {u32MsgStatus, pMsgInfo->pMsgHeader->u32MsgId, pMsgInfo->pMsgHeader->u64Token};
  return s_bReplyTo(Mailbox, pMsgInfo, GMSG_ID_STATUS, &DT_GMSG_STATUS, &status);
}

// Passes bAsync as TRUE, so the call returns as soon as the message is queued. A later failure to
// send is not visible in the return value.
BOOLEAN U_GMSG_bSendMsgNoWait(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                              const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_REPLY_TOKEN, 0, nullptr,
                      FALSE, 0, TRUE, u32TimeoutInMs);
}

BOOLEAN U_GMSG_bSendMsgNoWaitAsync(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_REPLY_TOKEN, 0, nullptr,
                      FALSE, 0, FALSE, u32TimeoutInMs);
}

// With altTransport set, the message goes to the stream sender. With null it becomes an ordinary
// asynchronous send through the network-message task.
BOOLEAN U_GMSG_bSendMsgNoReplyAlt(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                  const GMSG_ALT_TRANSPORT* altTransport) {
  return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_REPLY_TOKEN, 0,
                      altTransport, FALSE, 0, TRUE, 0);
}

// The message id and data type are ignored: the data goes out as an untyped block of u32MsgLength
// bytes under GMSG_ID_DEFAULT_UNKNOWN. The registration should be a UDP one.
BOOLEAN U_GMSG_bSendUdpMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE,
                                  const G_DATA_TYPE*, void* pData, U64 u64UserToken, U32 u32MsgLength) {
  return U_GMSG_bSend(Mailbox, pDstAddress, GMSG_ID_DEFAULT_UNKNOWN, nullptr, pData, u64UserToken, GMSG_NO_REPLY_TOKEN,
                      0, nullptr, TRUE, u32MsgLength, FALSE, 0);
}

// ---- receiving ----

namespace {

// Drops the reading hold a received message brought; wakes the socket task when the
// registration has no reading hold left or is gone.
void s_vDropReceiveHold(GMSG_REG_MAILBOX_NODE* pNode) {
  // Decided under the lock but acted on after it, because the socket task needs the registry lock
  // to rebuild its set.
  bool wake = false;
  {
    RegistryLock lock;
    if (pNode != nullptr) {
      pNode->Mailbox.nReading--;
      // Read before the registration may be freed below. Going from 2 reading holds to 1 wakes
      // nobody, since the registration stays unwatched; going from 1 to 0 does, as its sockets can
      // be watched again.
      wake = pNode->Mailbox.nReading < 1 || pNode->Mailbox.bMarkForDelete;
      // This was the last hold on a registration whose deletion had been put off, so the deletion
      // is completed here. The pointer is dead afterwards.
      if (pNode->Mailbox.bMarkForDelete && pNode->Mailbox.nReading < 1 && pNode->Mailbox.nAccess < 1) {
        s_vUnlinkMailboxNode(pNode);
        s_vFinishMailboxNode(pNode);
      }
    } else {
      // Without a registration there is no count to go by, so the socket task is woken in any
      // case.
      wake = true;
    }
  }
  if (wake) U_GMSG_vWakeSocketTask();
}

// Shared end of a received message: dispatch if wanted, free the contents, drop the hold. TRUE
// means the message was disposed of, even when it was not dispatched; only a null message gives
// FALSE. The envelope itself is not freed here.
BOOLEAN s_bReceive(MSG_GMSG_RECEIVE* pMsgReceive, bool dispatch) {
  if (pMsgReceive == nullptr) return FALSE;
  GMSG_REG_MAILBOX_NODE* node = pMsgReceive->pRegistration;
  bool gone = true;
  if (node != nullptr) {
    // The lock is released before the dispatch, so a message handler runs without blocking the
    // registry. The reading hold alone keeps the registration in memory meanwhile.
    RegistryLock lock;
    gone = node->Mailbox.bMarkForDelete != FALSE;
  }
  // A registration removed meanwhile stays (marked) until this hold is dropped: its message is
  // freed without dispatch.
  if (dispatch && !gone && pMsgReceive->MsgInfo.pMsgHeader != nullptr) GMSG_bHandleMsg(&node->Mailbox, &pMsgReceive->MsgInfo);
  GMSG_bFree(&pMsgReceive->MsgInfo);
  // Cleared so that passing the same message in twice cannot drop the hold a second time.
  pMsgReceive->pRegistration = nullptr;
  s_vDropReceiveHold(node);
  return TRUE;
}

}  // namespace

// The owning task has to pass each received message either here or to U_GMSG_bSkipReceive. Until
// then the reading hold stays and the socket task does not watch the registration.
BOOLEAN U_GMSG_bHandleReceive(MSG_GMSG_RECEIVE* pMsgReceive) { return s_bReceive(pMsgReceive, true); }

// For a message the task does not want to handle: contents and hold are released just as after a
// dispatch.
BOOLEAN U_GMSG_bSkipReceive(MSG_GMSG_RECEIVE* pMsgReceive) { return s_bReceive(pMsgReceive, false); }

// ---- connections and the registry ----

BOOLEAN U_GMSG_bDisconnect(MBOX Mailbox, const GMSG_ADDRESS* pAddress) {
  GMSG_REG_MAILBOX_NODE* registration = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
  if (registration == nullptr) return FALSE;
  // Asks for the writing direction, so records marked bReadOnly are passed over. The hold it
  // brings is a writing hold and must be released as one.
  GMSG_SOCKET_NODE* record = U_GMSG_pAcquireSocketNodeByAddress(&registration->Mailbox, pAddress, FALSE);
  if (record == nullptr) {
    U_GMSG_bReleaseMailboxNode(registration, FALSE);
    return FALSE;
  }
  // Held: the deletion only marks it, and our release (or the one of whoever else holds it)
  // closes it once it is free.
  U_GMSG_bDeleteSocketNode(&registration->Mailbox, record);
  U_GMSG_bReleaseSocketNode(&registration->Mailbox, record, FALSE);
  U_GMSG_bReleaseMailboxNode(registration, FALSE);
  return TRUE;
}

// pAddress may be null, which turns the call into a test of whether the mailbox is registered.
BOOLEAN U_GMSG_bGetMailboxAddress(GMSG_ADDRESS* pAddress, MBOX Mailbox) {
  RegistryLock lock;
  GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeById(Mailbox);
  if (node == nullptr) return FALSE;
  if (pAddress != nullptr) *pAddress = node->Mailbox.MsgAddress;
  return TRUE;
}

void U_GMSG_vOnTimer(void) {
  {
    // The first pass lets each registration update its request time-outs; the loop below then
    // collects the requests that have expired.
    RegistryLock lock;
    for (GMSG_REG_MAILBOX_NODE* node = s_RegMailboxList.pHead; node != nullptr; node = node->pNext) {
      GMSG_bMessageTimeout(&node->Mailbox);
    }
  }
  // Takes one expired request at a time, with the registry lock released in between. The hold that
  // comes with the node keeps it in memory while the answer is built and posted.
  for (;;) {
    GMSG_REQUEST_NODE* request = nullptr;
    GMSG_REG_MAILBOX_NODE* node = U_GMSG_pAcquireMailboxNodeWithExpiredRequest(&request);
    if (node == nullptr) break;
    GMSG_MAILBOX* mailbox = &node->Mailbox;
    GMSG_STATUS status = {};
    U64 replyToken = 0;
    {
      // The fields are copied under the request lock, so that the send below works from local
      // values and not from the list entry. The send is asynchronous because the tick runs on the
      // network-message task, which would otherwise wait for itself.
      MUTEX_bLock(&mailbox->MsgRequestInfo.RequestMutex);
      status = {GMSG_STATUS_TIMEOUT, request->MsgRequest.u32MsgId, request->MsgRequest.u64Token};
      replyToken = request->MsgRequest.__u64ReplyToken;
      MUTEX_bUnlock(&mailbox->MsgRequestInfo.RequestMutex);
    }
    // Answered locally: a status from the registration to itself, matched like any reply.
    U_GMSG_bSend(mailbox->RtxcMailbox, &mailbox->MsgAddress, GMSG_ID_STATUS, &DT_GMSG_STATUS, &status, status.u64Token,
                 replyToken, GMSG_FLAG_REPLY, nullptr, FALSE, 0, TRUE, 0);
    U_GMSG_bReleaseMailboxNode(node, FALSE);
  }
}

void U_GMSG_vShutdown(void) {
  RegistryLock lock;
  GMSG_REG_MAILBOX_NODE* node = s_RegMailboxList.pHead;
  while (node != nullptr) {
    // Read first, because the deletion below may free the node.
    GMSG_REG_MAILBOX_NODE* next = node->pNext;
    // A registration already marked is left to whoever holds it; the last release finishes it.
    if (!node->Mailbox.bMarkForDelete) {
      // Searches from the head again after each deletion, since the record found may have been
      // freed. Each pass either unlinks an unmarked record or marks it, so the loop comes to an
      // end.
      for (;;) {
        GMSG_SOCKET_NODE* record = nullptr;
        {
          SocketListLock listLock(&node->Mailbox);
          for (GMSG_SOCKET_NODE* r = node->Mailbox.MsgSocketInfo.pHead; r != nullptr; r = r->pNext) {
            if (!r->bMarkForDelete) {
              record = r;
              break;
            }
          }
        }
        if (record == nullptr) break;
        U_GMSG_bDeleteSocketNode(&node->Mailbox, record);
      }
      U_GMSG_bDeleteMailboxNode(node);
    }
    node = next;
  }
}

// Wakes the socket task only if that can change what it watches: the mailbox is unknown, or no
// received message is waiting to be handled. TRUE means it was woken.
BOOLEAN U_GMSG_bSignal(MBOX Mailbox) {
  bool wake;
  {
    RegistryLock lock;
    GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeById(Mailbox);
    wake = node == nullptr || node->Mailbox.nReading < 1;
  }
  if (!wake) return FALSE;
  U_GMSG_vWakeSocketTask();
  return TRUE;
}

// Only adds to the set and raises the maximum, so the caller clears the set and initialises
// *pnMaxSocket beforehand. TRUE means that at least one registration is ready to be watched.
BOOLEAN U_GMSG_bGetMailboxFdSet(fd_set* pReadFdSet, int* pnMaxSocket) {
  RegistryLock lock;
  BOOLEAN added = FALSE;
  for (GMSG_REG_MAILBOX_NODE* node = s_RegMailboxList.pHead; node != nullptr; node = node->pNext) {
    // A registration whose received message is still unhandled is not watched.
    if (node->Mailbox.bMarkForDelete || node->Mailbox.nReading > 0) continue;
    s_vAddToSet(node->Mailbox.MsgObject.Socket.nSocket, pReadFdSet, pnMaxSocket);
    U_GMSG_bGetSocketInfoFdSet(node, pReadFdSet, pnMaxSocket);
    added = TRUE;
  }
  return added;
}

BOOLEAN U_GMSG_bGetSocketInfoFdSet(GMSG_REG_MAILBOX_NODE* pMailboxNode, fd_set* pReadFdSet, int* pnMaxSocket) {
  GMSG_MAILBOX* mailbox = &pMailboxNode->Mailbox;
  SocketListLock lock(mailbox);
  BOOLEAN added = FALSE;
  for (GMSG_SOCKET_NODE* node = mailbox->MsgSocketInfo.pHead; node != nullptr; node = node->pNext) {
    // A record with bHeaderPending is left out because the bytes already waiting would make
    // select() return at once, again and again. U_GMSG_bCheckIncompleteHeaders looks after it
    // instead. Write-only records and those being read are not watched either.
    if (node->bMarkForDelete || node->nReading > 0 || node->bWriteOnly || node->bHeaderPending) continue;
    if (!s_bWatchable(node->MsgSocket.Socket.nSocket)) continue;
    s_vAddToSet(node->MsgSocket.Socket.nSocket, pReadFdSet, pnMaxSocket);
    added = TRUE;
  }
  return added;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAddNewMailboxNode(GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, MBOX Mailbox, RESOURCE ResLock,
                                                 SEMA Sema, BOOLEAN bUdp, U32 u32McIp) {
  // Held from the duplicate check until the node is linked, so two registrations of one mailbox
  // cannot both pass the check.
  RegistryLock lock;
  // The lookup passes over registrations marked for deletion, so a mailbox can be registered again
  // while its old entry still waits for its last hold.
  if (U_GMSG_pFindMailboxNodeById(Mailbox) != nullptr) {
    log_me("U_GMSG_pAddNewMailboxNode: mailbox %d is registered already", static_cast<int>(Mailbox));
    return nullptr;
  }
  auto* node = static_cast<GMSG_REG_MAILBOX_NODE*>(H_MEMORY_pvMalloc(sizeof(GMSG_REG_MAILBOX_NODE)));
  memset(node, 0, sizeof *node);
  if (!GMSG_bInitSocketMailbox(&node->Mailbox, pMsgMapInfo, u16Port, GMSG_LISTEN_BACKLOG, Mailbox, ResLock, Sema, bUdp,
                               u32McIp)) {
    H_MEMORY_vFree(node);
    return nullptr;
  }
  U_GMSG_bAddMailboxNode(node);
  // The socket task may be sleeping on a set without the new socket; waking it makes it build a
  // new one.
  U_GMSG_vWakeSocketTask();
  return node;
}

// Links the node at the head without checking for duplicates, which U_GMSG_pAddNewMailboxNode has
// done before calling.
BOOLEAN U_GMSG_bAddMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode) {
  RegistryLock lock;
  pMailboxNode->pNext = s_RegMailboxList.pHead;
  s_RegMailboxList.pHead = pMailboxNode;
  return TRUE;
}

// TRUE means the registration is closed and freed; FALSE means it is held and only marked. Once
// marked, lookups no longer find it, and the last release completes the deletion. The caller
// should not use the pointer after either result unless it has a hold of its own.
BOOLEAN U_GMSG_bDeleteMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode) {
  RegistryLock lock;
  if (pMailboxNode->Mailbox.nReading > 0 || pMailboxNode->Mailbox.nAccess > 0) {
    pMailboxNode->Mailbox.bMarkForDelete = TRUE;
    return FALSE;
  }
  s_vUnlinkMailboxNode(pMailboxNode);
  s_vFinishMailboxNode(pMailboxNode);
  return TRUE;
}

// FALSE covers two cases: no such mailbox, or a registration that was marked because it is still
// held.
BOOLEAN U_GMSG_bDeleteMailboxNodeById(MBOX Mailbox) {
  RegistryLock lock;
  GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeById(Mailbox);
  return node != nullptr ? U_GMSG_bDeleteMailboxNode(node) : FALSE;
}

// The lock ends with this function, so the pointer can be relied on only while the caller holds
// the registry lock itself. Otherwise use U_GMSG_pAcquireMailboxNodeById.
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeById(MBOX Mailbox) {
  RegistryLock lock;
  for (GMSG_REG_MAILBOX_NODE* node = s_RegMailboxList.pHead; node != nullptr; node = node->pNext) {
    if (!node->Mailbox.bMarkForDelete && node->Mailbox.RtxcMailbox == Mailbox) return node;
  }
  return nullptr;
}

// Tests the registration's own socket before its connections. For UDP, where records share that
// descriptor, the answer is therefore the registration with *pbListenSocket TRUE. Without a match
// the flag is left as it was.
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeByFd(int nSocket, BOOLEAN* pbListenSocket) {
  RegistryLock lock;
  for (GMSG_REG_MAILBOX_NODE* node = s_RegMailboxList.pHead; node != nullptr; node = node->pNext) {
    if (node->Mailbox.bMarkForDelete) continue;
    if (node->Mailbox.MsgObject.Socket.nSocket == nSocket) {
      if (pbListenSocket != nullptr) *pbListenSocket = TRUE;
      return node;
    }
    if (U_GMSG_pFindSocketNodeByFd(&node->Mailbox, nSocket) != nullptr) {
      if (pbListenSocket != nullptr) *pbListenSocket = FALSE;
      return node;
    }
  }
  return nullptr;
}

// Returns the first registration with an expired request and the request itself. As with the other
// lookups, no hold is taken.
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeWithExpiredRequest(GMSG_REQUEST_NODE** ppRequestNode) {
  RegistryLock lock;
  for (GMSG_REG_MAILBOX_NODE* node = s_RegMailboxList.pHead; node != nullptr; node = node->pNext) {
    if (node->Mailbox.bMarkForDelete) continue;
    if (GMSG_REQUEST_NODE* request = GMSG_pFindExpiredRequest(&node->Mailbox.MsgRequestInfo)) {
      if (ppRequestNode != nullptr) *ppRequestNode = request;
      return node;
    }
  }
  return nullptr;
}

// Lookup and hold happen under one lock, so the registration cannot be freed between them. A
// non-null result must be given back through U_GMSG_bReleaseMailboxNode with the same bReading.
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeById(MBOX Mailbox, BOOLEAN bReading) {
  RegistryLock lock;
  GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeById(Mailbox);
  if (node != nullptr) U_GMSG_bAcquireMailboxNode(node, bReading);
  return node;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeByFd(int nSocket, BOOLEAN* pbListenSocket, BOOLEAN bReading) {
  RegistryLock lock;
  GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeByFd(nSocket, pbListenSocket);
  if (node != nullptr) U_GMSG_bAcquireMailboxNode(node, bReading);
  return node;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeWithExpiredRequest(GMSG_REQUEST_NODE** ppRequestNode) {
  RegistryLock lock;
  GMSG_REG_MAILBOX_NODE* node = U_GMSG_pFindMailboxNodeWithExpiredRequest(ppRequestNode);
  if (node != nullptr) U_GMSG_bAcquireMailboxNode(node, FALSE);
  return node;
}

// Both counts keep the registration in memory, but nReading also takes its sockets out of the
// watched set. A reading hold is therefore meant for a message on its way to the owner, an access
// hold for brief use.
BOOLEAN U_GMSG_bAcquireMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading) {
  if (pMailboxNode == nullptr) return FALSE;
  RegistryLock lock;
  if (bReading) {
    pMailboxNode->Mailbox.nReading++;
  } else {
    pMailboxNode->Mailbox.nAccess++;
  }
  return TRUE;
}

// bReading must match the acquire, or one count stays above zero and the other falls below it.
BOOLEAN U_GMSG_bReleaseMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading) {
  if (pMailboxNode == nullptr) return FALSE;
  RegistryLock lock;
  GMSG_MAILBOX* mailbox = &pMailboxNode->Mailbox;
  if (bReading) {
    mailbox->nReading--;
  } else {
    mailbox->nAccess--;
  }
  // With the mark set, nReading 0 and nAccess going from 1 to 0, the registration is unlinked and
  // freed here. The caller must not use the pointer after a release.
  if (mailbox->bMarkForDelete && mailbox->nReading < 1 && mailbox->nAccess < 1) {
    s_vUnlinkMailboxNode(pMailboxNode);
    s_vFinishMailboxNode(pMailboxNode);
  }
  return TRUE;
}

// ---- connection records ----

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNode(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading,
                                           BOOLEAN bAcquire) {
  auto* node = static_cast<GMSG_SOCKET_NODE*>(H_MEMORY_pvMalloc(sizeof(GMSG_SOCKET_NODE)));
  memset(node, 0, sizeof *node);
  // After the memset the descriptor would read 0, which is a valid one; -1 says that there is none
  // yet.
  node->MsgSocket.Socket.nSocket = -1;
  if (pAddress != nullptr) {
    if (!GMSG_bNewSocket(&node->MsgSocket.Socket, pAddress)) {
      H_MEMORY_vFree(node);
      return nullptr;
    }
    node->MsgSocket.MsgAddress = *pAddress;
    node->bAddressSet = TRUE;
    // When the unit connects to its own address, both ends of the connection are records of the
    // same mailbox with the same address. This end is kept for writing; the accepted end is marked
    // bReadOnly in U_GMSG_bUpdateSocketNodeAddress.
    node->bWriteOnly = GMSG_bAddressEqual(pAddress, &pMailbox->MsgAddress);
  } else if (!GMSG_bAcceptMessage(pMailbox, &node->MsgSocket.Socket)) {
    H_MEMORY_vFree(node);
    return nullptr;
  }
  int fd = node->MsgSocket.Socket.nSocket;
  if (!s_bWatchable(fd)) {
    log_me("U_GMSG_pAddNewSocketNode: descriptor %d is beyond what the socket task watches, connection closed", fd);
    GSOCKET_bClose(&node->MsgSocket.Socket);
    H_MEMORY_vFree(node);
    return nullptr;
  }
  // The hold is set before the record is linked, so no other task can find it unheld and delete
  // it.
  if (bAcquire) {
    if (bReading) {
      node->nReading = 1;
    } else {
      node->nWriting = 1;
    }
  }
  // Connecting or accepting was done before taking the lock, so a slow peer does not block the
  // list. Counting and linking share one lock, so two tasks cannot both take the last free place.
  SocketListLock lock(pMailbox);
  if (s_nConnectionCount(pMailbox) >= GMSG_MAX_CONNECTIONS) {
    U_GMSG_vLogPeer(node->MsgSocket.Socket.Address.u32Address,
                    "U_GMSG_pAddNewSocketNode: %d connections on port %u already, connection closed", GMSG_MAX_CONNECTIONS,
                    pMailbox->MsgAddress.uAddr.Socket.u32Port);
    GSOCKET_bClose(&node->MsgSocket.Socket);
    H_MEMORY_vFree(node);
    return nullptr;
  }
  node->pNext = pMailbox->MsgSocketInfo.pHead;
  pMailbox->MsgSocketInfo.pHead = node;
  return node;
}

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNodeUdp(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading,
                                              BOOLEAN bAcquire) {
  auto* node = static_cast<GMSG_SOCKET_NODE*>(H_MEMORY_pvMalloc(sizeof(GMSG_SOCKET_NODE)));
  memset(node, 0, sizeof *node);
  // Copies the socket structure, so the record uses the registration's own descriptor. bSharedUdp
  // below is what keeps s_vFinishSocketNode from closing it.
  node->MsgSocket.Socket = pMailbox->MsgObject.Socket;
  node->MsgSocket.Socket.bListen = FALSE;
  node->MsgSocket.Socket.bNonBlocking = TRUE;
  // bAddressSet stays FALSE here, so lookups by address do not return this record even though it
  // carries an address.
  node->MsgSocket.MsgAddress = pAddress != nullptr ? *pAddress : pMailbox->MsgAddress;
  node->bSharedUdp = TRUE;
  if (bAcquire) {
    if (bReading) {
      node->nReading = 1;
    } else {
      node->nWriting = 1;
    }
  }
  U_GMSG_bAddSocketNode(pMailbox, node);
  return node;
}

// Links without checking the number of connections; the limit is enforced in
// U_GMSG_pAddNewSocketNode.
BOOLEAN U_GMSG_bAddSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode) {
  SocketListLock lock(pMailbox);
  pSocketNode->pNext = pMailbox->MsgSocketInfo.pHead;
  pMailbox->MsgSocketInfo.pHead = pSocketNode;
  return TRUE;
}

BOOLEAN U_GMSG_bDeleteSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode) {
  SocketListLock lock(pMailbox);
  // Another task may have finished the record already; only one still on the list is touched.
  if (!s_bOnList(pMailbox, pSocketNode)) return FALSE;
  // A held record is only marked, and its last release closes it. TRUE is returned in both cases,
  // so the caller cannot tell from the result whether the connection is closed yet.
  if (pSocketNode->nReading > 0 || pSocketNode->nWriting > 0) {
    pSocketNode->bMarkForDelete = TRUE;
    return TRUE;
  }
  s_vFinishSocketNode(pMailbox, pSocketNode);
  return TRUE;
}

// An accepted connection starts without an address and becomes findable by address only through
// this call.
BOOLEAN U_GMSG_bUpdateSocketNodeAddress(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode,
                                        const GMSG_ADDRESS* pAddress) {
  SocketListLock lock(pMailbox);
  pSocketNode->MsgSocket.MsgAddress = *pAddress;
  pSocketNode->bAddressSet = TRUE;
  // A peer that gives this mailbox's own address is the other end of a connection the unit made to
  // itself, so it must not be chosen for sending.
  pSocketNode->bReadOnly = GMSG_bAddressEqual(pAddress, &pMailbox->MsgAddress);
  return TRUE;
}

GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket) {
  SocketListLock lock(pMailbox);
  for (GMSG_SOCKET_NODE* node = pMailbox->MsgSocketInfo.pHead; node != nullptr; node = node->pNext) {
    if (!node->bMarkForDelete && node->MsgSocket.Socket.nSocket == nSocket) return node;
  }
  return nullptr;
}

// For a connection to the unit itself, two records carry the same address. Looking for writing
// skips the bReadOnly one and finds the connecting end; looking for reading skips the bWriteOnly
// one and finds the accepted end.
GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading) {
  SocketListLock lock(pMailbox);
  for (GMSG_SOCKET_NODE* node = pMailbox->MsgSocketInfo.pHead; node != nullptr; node = node->pNext) {
    if (node->bMarkForDelete || !node->bAddressSet) continue;
    if (bReading ? node->bWriteOnly : node->bReadOnly) continue;
    if (GMSG_bAddressEqual(&node->MsgSocket.MsgAddress, pAddress)) return node;
  }
  return nullptr;
}

// Lookup and hold under one lock, so the record cannot be freed in between. Release it with the
// same bReading.
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket, BOOLEAN bReading) {
  SocketListLock lock(pMailbox);
  GMSG_SOCKET_NODE* node = U_GMSG_pFindSocketNodeByFd(pMailbox, nSocket);
  if (node != nullptr) {
    if (bReading) {
      node->nReading++;
    } else {
      node->nWriting++;
    }
  }
  return node;
}

GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                                     BOOLEAN bReading) {
  SocketListLock lock(pMailbox);
  GMSG_SOCKET_NODE* node = U_GMSG_pFindSocketNodeByAddress(pMailbox, pAddress, bReading);
  if (node != nullptr) {
    if (bReading) {
      node->nReading++;
    } else {
      node->nWriting++;
    }
  }
  return node;
}

BOOLEAN U_GMSG_bReleaseSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode, BOOLEAN bWasReading) {
  if (pSocketNode == nullptr) return FALSE;
  SocketListLock lock(pMailbox);
  if (bWasReading) {
    pSocketNode->nReading--;
  } else {
    pSocketNode->nWriting--;
  }
  // The last hold on a marked record closes and frees it, so the pointer must not be used after
  // the release.
  if (pSocketNode->bMarkForDelete && pSocketNode->nReading < 1 && pSocketNode->nWriting < 1) {
    s_vFinishSocketNode(pMailbox, pSocketNode);
  }
  return TRUE;
}

// ---- the socket work of registrations and connections ----

BOOLEAN GMSG_bInitSocketMailbox(GMSG_MAILBOX* pMyMailbox, GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, int nBacklog,
                                MBOX Mailbox, RESOURCE Resource, SEMA Sema, BOOLEAN bUdp, U32 u32McIp) {
  memset(pMyMailbox, 0, sizeof *pMyMailbox);
  GSOCKET* socket = &pMyMailbox->MsgObject.Socket;
  // TCP listens on the unit's own address, so registering fails while that address cannot be
  // obtained. UDP binds to address 0, that is to every interface, and does not need it.
  if (!bUdp) {
    U32 address = 0;
    if (!GSOCKET_bGetUnitAddress(&address)) {
      log_me("GMSG_bInitSocketMailbox: error getting address");
      return FALSE;
    }
    if (!GSOCKET_bCreate(socket, address, u16Port, TRUE, nBacklog, TRUE)) {
      log_me("GMSG_bInitSocketMailbox: failed to create TCP socket");
      return FALSE;
    }
    GMSG_vMakeSocketAddress(&pMyMailbox->MsgAddress, address, u16Port);
  } else {
    if (!GSOCKET_bCreateUdp(socket, 0, u16Port, TRUE, 0, TRUE)) {
      log_me("GMSG_bInitSocketMailbox: failed to create UDP socket");
      return FALSE;
    }
    if (u32McIp == 0) {
      if (!GSOCKET_bSetBroadcastOptions(socket)) {
        log_me("GMSG_bInitSocketMailbox: fail to set as broadcast");
        GSOCKET_bClose(socket);
        return FALSE;
      }
    } else if (!GSOCKET_bSetMulticastOptions(socket, u32McIp, TRUE)) {
      // A registration that cannot hear its group would report success for nothing.
      log_me("GMSG_bInitSocketMailbox: failed to join the multicast group, registration refused");
      GSOCKET_bClose(socket);
      return FALSE;
    }
    GMSG_vMakeSocketAddress(&pMyMailbox->MsgAddress, 0, u16Port);
  }
  if (!s_bWatchable(socket->nSocket)) {
    log_me("GMSG_bInitSocketMailbox: descriptor %d is beyond what the socket task watches", socket->nSocket);
    // The group is left before the socket closes, undoing the join above.
    if (bUdp && u32McIp != 0) GSOCKET_bSetMulticastOptions(socket, u32McIp, FALSE);
    GSOCKET_bClose(socket);
    return FALSE;
  }
  pMyMailbox->RtxcMailbox = Mailbox;
  pMyMailbox->RtxcSema = Sema;
  pMyMailbox->MsgMailboxType = GMSG_MAILBOX_TYPE_SOCKET;
  pMyMailbox->pMsgMapInfoArray = pMsgMapInfo;
  pMyMailbox->u32MulticastAddress = u32McIp;
  pMyMailbox->bUdp = bUdp;
  // The same resource guards the request list and the connection list, so holding one of these
  // locks excludes users of the other too.
  pMyMailbox->MsgRequestInfo.RequestMutex = Resource;
  pMyMailbox->MsgRequestInfo.pHead = nullptr;
  pMyMailbox->MsgSocketInfo.SocketInfoMutex = Resource;
  pMyMailbox->MsgSocketInfo.pHead = nullptr;
  return TRUE;
}

BOOLEAN GMSG_bCloseMailbox(GMSG_MAILBOX* pMyMailbox) {
  // Pending requests are dropped with the registration and get no time-out status any more.
  GMSG_vDeleteAllRequests(&pMyMailbox->MsgRequestInfo);
  GSOCKET* socket = &pMyMailbox->MsgObject.Socket;
  if (pMyMailbox->u32MulticastAddress != 0) GSOCKET_bSetMulticastOptions(socket, pMyMailbox->u32MulticastAddress, FALSE);
  // A mailbox without a socket counts as closed.
  return socket->nSocket >= 0 ? GSOCKET_bClose(socket) : TRUE;
}

BOOLEAN GMSG_bAcceptMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket) {
  if (!GSOCKET_bAccept(&pMailbox->MsgObject.Socket, pReceiveSocket, TRUE)) {
    log_me("GMSG_nReceiveSocket: accept error");
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GMSG_bNewSocket(GSOCKET* pSocket, const GMSG_ADDRESS* pDstAddress) {
  const GSOCKET_ADDRESS& peer = pDstAddress->uAddr.Socket;
  if (!GSOCKET_bCreate(pSocket, peer.u32Address, static_cast<U16>(peer.u32Port), FALSE, 0, TRUE)) {
    log_me("GMSG_bNewSocket: create socket error");
    return FALSE;
  }
  if (!GSOCKET_bConnect(pSocket)) {
    log_me("GMSG_bNewSocket: connect to socket error");
    return FALSE;
  }
  return TRUE;
}

// ---- incomplete headers ----

void U_GMSG_vMarkHeaderIncomplete(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode) {
  // The start time is set only when the header first turns out incomplete. Further calls leave it
  // alone, so a peer that sends single bytes cannot keep restarting the wait.
  SocketListLock lock(pMailbox);
  if (!pSocketNode->bHeaderPending) {
    pSocketNode->bHeaderPending = TRUE;
    pSocketNode->u64HeaderSince = static_cast<U64>(lm_gettime(nullptr));
  }
}

// The notice carries bare pointers to the registration and the record, so the caller must take a
// reading hold on both before posting. After FALSE nothing was queued and the caller has to take
// those holds back.
BOOLEAN U_GMSG_bPostNewMessage(GMSG_REG_MAILBOX_NODE* pMailboxNode, GMSG_SOCKET_NODE* pSocketNode) {
  // Does not wait for memory: U_GMSG_bCheckIncompleteHeaders calls this with the registry and list
  // locks held, and waiting there could block the very tasks that would free a block.
  auto* notice = static_cast<MSG_GMSG_NEW_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_NEW_MESSAGE)));
  if (notice == nullptr) return FALSE;
  memset(notice, 0, sizeof *notice);
  notice->Header.Cmd = CMD_ID_GMSG_NEW_MESSAGE;
  notice->Mailbox = pMailboxNode->Mailbox.RtxcMailbox;
  notice->nSocket = pSocketNode->MsgSocket.Socket.nSocket;
  notice->pRegistration = pMailboxNode;
  notice->pSocketNode = pSocketNode;
  if (L_MBOX_Send(M_GMSG, notice, NORMAL_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(notice);
    return FALSE;
  }
  return TRUE;
}

// Goes over the connections that select() does not watch and decides for each whether to read on,
// wait or close. TRUE means a header is still incomplete, so the caller should look again soon and
// not sleep for the long time-out.
BOOLEAN U_GMSG_bCheckIncompleteHeaders(void) {
  RegistryLock lock;
  U64 now = static_cast<U64>(lm_gettime(nullptr));
  for (GMSG_REG_MAILBOX_NODE* registration = s_RegMailboxList.pHead; registration != nullptr;
       registration = registration->pNext) {
    GMSG_MAILBOX* mailbox = &registration->Mailbox;
    if (mailbox->bMarkForDelete || mailbox->nReading > 0 || mailbox->bUdp) continue;
    SocketListLock listLock(mailbox);
    GMSG_SOCKET_NODE* node = mailbox->MsgSocketInfo.pHead;
    while (node != nullptr) {
      // Read before the record is examined, since a deletion below may free it.
      GMSG_SOCKET_NODE* next = node->pNext;
      if (node->bMarkForDelete || node->nReading > 0) {
        node = next;
        continue;
      }
      // A body that stopped coming: the connection is closed, as a header would be.
      if (node->Partial.pBlock != nullptr) {
        const U64 quiet = now - node->Partial.u64LastIn;
        // The first test guards the unsigned subtraction: with the last byte at 5000 and a clock
        // now showing 4900, the difference would wrap to a huge value and close a healthy
        // connection.
        if (now >= node->Partial.u64LastIn && quiet >= GMSG_IO_WAIT_MS) {
          U_GMSG_vLogPeer(node->MsgSocket.Socket.Address.u32Address,
                          "U_GMSG_vCheckIncompleteHeaders: %u of %u body bytes, nothing more for %u ms, connection closed",
                          node->Partial.u32Have, node->Partial.pBlock->u32MsgSize, static_cast<U32>(quiet));
          U_GMSG_bDeleteSocketNode(mailbox, node);
        }
        node = next;
        continue;
      }
      if (!node->bHeaderPending) {
        node = next;
        continue;
      }
      U8 wire[GMSG_HEADER_SIZE];
      // The header is only looked at and stays in the socket, because the network-message task
      // reads it itself after the notice.
      int peeked = GSOCKET_nDataAvailable(&node->MsgSocket.Socket, wire, GMSG_HEADER_SIZE);
      // Saved at once, before another call can overwrite errno.
      int error = errno;
      if (peeked == static_cast<int>(GMSG_HEADER_SIZE)) {
        node->bHeaderPending = FALSE;
        // Both holds are taken before the post, because the network-message task may act on the
        // notice immediately. If the post fails they are taken back and the header is marked
        // pending again, so the next pass retries.
        node->nReading++;
        mailbox->nReading++;
        if (!U_GMSG_bPostNewMessage(registration, node)) {
          node->nReading--;
          mailbox->nReading--;
          node->bHeaderPending = TRUE;
        } else {
          // One notice per registration at a time: the registration is now in flight.
          break;
        }
      } else if (peeked == 0 || (peeked < 0 && error != EAGAIN && error != EWOULDBLOCK)) {
        // Zero bytes means the peer has closed, and an error other than "would block" means the
        // connection is broken. With EAGAIN or EWOULDBLOCK the record simply stays pending.
        U_GMSG_bDeleteSocketNode(mailbox, node);
      } else if (peeked > 0) {
        // The peer's half-close means the rest of the header will never come.
        struct pollfd watch = {node->MsgSocket.Socket.nSocket, POLLRDHUP, 0};
        // A time-out of 0 makes poll() a mere query, so the locks are not held while waiting.
        bool closed = poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
        if (closed || now - node->u64HeaderSince >= GMSG_HEADER_WAIT_MS) {
          U_GMSG_vLogPeer(node->MsgSocket.Socket.Address.u32Address,
                          "U_GMSG_vCheckIncompleteHeaders: %d of %u header bytes for %u ms%s, connection closed", peeked,
                          GMSG_HEADER_SIZE, static_cast<U32>(now - node->u64HeaderSince),
                          closed ? " and the peer has closed" : "");
          U_GMSG_bDeleteSocketNode(mailbox, node);
        }
      }
      node = next;
    }
  }
  // What is still incomplete, looked at again soon.
  for (GMSG_REG_MAILBOX_NODE* registration = s_RegMailboxList.pHead; registration != nullptr;
       registration = registration->pNext) {
    // Registrations skipped by the first pass because a message is in flight are counted here, so
    // their pending headers are not forgotten.
    GMSG_MAILBOX* mailbox = &registration->Mailbox;
    if (mailbox->bUdp) continue;
    SocketListLock listLock(mailbox);
    for (GMSG_SOCKET_NODE* node = mailbox->MsgSocketInfo.pHead; node != nullptr; node = node->pNext) {
      if (node->bHeaderPending && !node->bMarkForDelete) return TRUE;
    }
  }
  return FALSE;
}

// ---- log lines about a peer's bad traffic ----

namespace {

// Per peer, the lines of the current minute; the table is shared by the two tasks (its own
// lock). When full, the peer whose minute began first makes room.
struct PEER_LOG {
  // In network byte order, as it is copied straight into in_addr when the line is written.
  U32 u32Peer;
  // Zero marks an unused entry, which is why a clock value of 0 is stored as 1.
  U64 u64MinuteStart;  // lm_gettime, ms
  U32 u32Lines;        // lines written in this minute
  U32 u32Held;         // lines held back in it
};
constexpr U32 s_u32PeerLogs = 16;
PEER_LOG s_aPeerLog[s_u32PeerLogs] = {};
std::mutex s_peerLogMutex;

}  // namespace

void U_GMSG_vLogPeer(U32 u32Peer, const char* format, ...) {
  const U64 now = static_cast<U64>(lm_gettime(nullptr));
  U32 u32HeldBefore = 0;
  {
    std::lock_guard<std::mutex> lock(s_peerLogMutex);
    PEER_LOG* entry = nullptr;
    for (PEER_LOG& e : s_aPeerLog) {
      // The start time is tested as well, so that an unused entry, whose peer reads 0, is not
      // taken for the peer with address 0.
      if (e.u64MinuteStart != 0 && e.u32Peer == u32Peer) entry = &e;
    }
    if (entry == nullptr) {
      // Picks the smallest start time. Unused entries have 0 and so are taken before any peer is
      // displaced; a displaced peer loses its count of held lines.
      entry = &s_aPeerLog[0];
      for (PEER_LOG& e : s_aPeerLog) {
        if (e.u64MinuteStart < entry->u64MinuteStart) entry = &e;
      }
      *entry = PEER_LOG{u32Peer, now != 0 ? now : 1, 0, 0};
    }
    // A new minute begins when the window has passed or when the clock has gone backwards, where
    // the subtraction alone would wrap. The held count is saved first for the line about to be
    // written.
    if (now < entry->u64MinuteStart || now - entry->u64MinuteStart >= GMSG_PEER_LOG_WINDOW_MS) {
      u32HeldBefore = entry->u32Held;
      *entry = PEER_LOG{u32Peer, now != 0 ? now : 1, 0, 0};
    }
    // If the limit were 5 and a peer caused 8 lines in one window, 5 would be written and u32Held
    // would reach 3; the peer's first line in the next window then mentions those 3.
    if (entry->u32Lines >= GMSG_PEER_LOG_LINES) {
      entry->u32Held++;
      return;
    }
    entry->u32Lines++;
  }
  // Formatting and output happen after the table lock is released, so slow logging does not hold
  // up the other task. Longer text is cut to 255 characters.
  char acText[256];
  va_list args;
  va_start(args, format);
  vsnprintf(acText, sizeof acText, format, args);
  va_end(args);
  // The question mark remains if the address cannot be converted.
  char acPeer[INET_ADDRSTRLEN] = "?";
  in_addr address{};
  address.s_addr = u32Peer;
  inet_ntop(AF_INET, &address, acPeer, sizeof acPeer);
  if (u32HeldBefore != 0) {
    log_me("%s (peer %s; %u more such lines of it were not logged in the minute before)", acText, acPeer, u32HeldBefore);
  } else {
    log_me("%s (peer %s)", acText, acPeer);
  }
}

// Clearing sets the start times to 0, so the next line of each peer opens a new window with
// nothing held back.
void U_GMSG_vForgetPeerLogs(void) {
  std::lock_guard<std::mutex> lock(s_peerLogMutex);
  for (PEER_LOG& e : s_aPeerLog) e = PEER_LOG{};
}

// ---- waking the socket task ----

namespace {
std::once_flag s_wakeOnce;
// Stays -1 when the descriptor cannot be created; waking and draining then skip it.
int s_nWakeFd = -1;
void s_vMakeWakeFd(void) {
  // Non-blocking is essential: draining a counter at 0 or adding to a full one would otherwise
  // stop the calling task.
  s_nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (s_nWakeFd < 0) log_me("U_GMSG_nWakeFd: no event descriptor (%s): the socket task looks again every second", strerror(errno));
}
}  // namespace

// Any task may be the first to ask; call_once creates the descriptor once and makes the others
// wait until it is there.
int U_GMSG_nWakeFd(void) {
  std::call_once(s_wakeOnce, s_vMakeWakeFd);
  return s_nWakeFd;
}

// Callable from any task, also with the registry or list lock held. Wakes add up in the counter:
// three calls leave 3, and a single read clears them all, so a burst costs the socket task one
// pass.
void U_GMSG_vWakeSocketTask(void) {
  const int fd = U_GMSG_nWakeFd();
  if (fd >= 0) {
    const uint64_t one = 1;
    ssize_t written = write(fd, &one, sizeof one);
    (void)written;  // a full counter means the task is woken already
  }
  // Signalled whether or not the descriptor exists, so a task waiting on the semaphore and not in
  // select() is woken too.
  L_SEMA_Signal(SEMA_GMSG_SELECT);
}

// To be called before the watched set is rebuilt. Drained afterwards, a change made during the
// rebuilding would lose its wake and wait for the select() time-out.
void U_GMSG_vDrainWakeFd(void) {
  const int fd = U_GMSG_nWakeFd();
  uint64_t count = 0;
  if (fd >= 0) {
    ssize_t got = read(fd, &count, sizeof count);
    (void)got;  // nothing to read is the same as a drained counter
  }
}
