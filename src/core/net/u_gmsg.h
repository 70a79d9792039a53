// Network mailboxes: the registry shared by the two network-message tasks and every task that
// offers or uses a network service, and the client functions those tasks call.
//
// A task registers its own mailbox and semaphore, a resource, a handler table and a port. The
// registration becomes a listening TCP socket on the unit's address (or a bound UDP socket),
// and carries the task's connections to its peers and its pending requests. Received messages
// reach the task as CMD_ID_GMSG_RECEIVE (handed to U_GMSG_bHandleReceive, which dispatches and
// frees), lost connections as CMD_ID_GMSG_DISCONNECT.
//
// Locking: the registry under RES_GMSG_MBOX_LIST, a registration's connection records and
// pending requests under the resource its task gave, always taken after the registry's. Holds
// (reading: notices and received messages in flight; writing/access: senders, the time-out
// check, disconnects) keep a registration or a record alive after the lock is dropped; removing
// a held object only marks it, and the last release completes the removal.
//
// Limits: descriptors at or above FD_SETSIZE never enter the registry (the socket task watches
// with select), and a registration keeps at most GMSG_MAX_CONNECTIONS connection records; a
// connection beyond either is closed at once with a log line.
#pragma once

#include <sys/select.h>

#include "core/net/gmsg.h"
#include "core/net/gsocket.h"
#include "core/service/l_mbox.h"
#include "base/types.h"

constexpr int GMSG_MAX_CONNECTIONS = 64;
constexpr int GMSG_LISTEN_BACKLOG = 16;
// A connection whose header stays incomplete this long is closed.
constexpr U32 GMSG_HEADER_WAIT_MS = GMSG_IO_WAIT_MS;

struct GMSG_SOCKET {
  GMSG_ADDRESS MsgAddress;  // the peer registration's address
  GSOCKET Socket;
};

// One connection record of a registration.
struct GMSG_SOCKET_NODE {
  GMSG_SOCKET MsgSocket;
  int nReading;
  int nWriting;
  BOOLEAN bAddressSet;    // the peer address is known
  BOOLEAN bReadOnly;      // accepted from the registration's own address: never used to send
  BOOLEAN bWriteOnly;     // opened to the registration's own address: never watched for reading
  BOOLEAN bMarkForDelete;
  BOOLEAN bSharedUdp;     // shares the socket of a UDP registration (never closed with it)
  BOOLEAN bHeaderPending;  // bytes of a header are in, not all 72: looked at again later
  U64 u64HeaderSince;      // when the incomplete header was first seen (lm_gettime, ms)
  GMSG_PARTIAL Partial;    // a message whose body is still coming in (read as its bytes come)
  GMSG_SOCKET_NODE* pNext;
};

struct GMSG_SOCKET_INFO {
  GMSG_SOCKET_NODE* pHead;
  GMUTEX SocketInfoMutex;
};

union GMSG_OBJECT {
  GSOCKET Socket;
};

enum GMSG_MAILBOX_TYPE : U32 { GMSG_MAILBOX_TYPE_SOCKET = 0 };

// One registration.
struct GMSG_MAILBOX {
  MBOX RtxcMailbox;    // the owner's mailbox; identifies the registration
  SEMA RtxcSema;       // the owner waits on it for the network-message task
  GMSG_MAILBOX_TYPE MsgMailboxType;
  GMSG_ADDRESS MsgAddress;  // own address: TCP the unit's address and port, UDP {0, port}
  GMSG_OBJECT MsgObject;    // the listening TCP socket or the bound UDP socket
  GMSG_MAP_INFO* pMsgMapInfoArray;
  GMSG_REQUEST_INFO MsgRequestInfo;
  GMSG_SOCKET_INFO MsgSocketInfo;
  int nReading;
  int nAccess;
  BOOLEAN bMarkForDelete;
  BOOLEAN bUdp;
  U32 u32MulticastAddress;  // host order, first octet in the top byte; 0 for none
};

struct GMSG_REG_MAILBOX_NODE {
  GMSG_MAILBOX Mailbox;
  GMSG_REG_MAILBOX_NODE* pNext;
};

struct GMSG_REG_MAILBOX_LIST {
  GMSG_REG_MAILBOX_NODE* pHead;
};

// ---- messages to the network-message task (M_GMSG) ----

struct MSG_GMSG_REGISTER {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  RESOURCE ResLock;
  SEMA Sema;
  GMSG_MAP_INFO* pMsgMapInfo;
  U16 u16Port;
  BOOLEAN bSuccess;
  BOOLEAN bUdp;
  U32 u32McIp;
};

struct MSG_GMSG_UNREGISTER {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  BOOLEAN bSuccess;
};

// From the socket task: a connection (or UDP socket) of a registration has a message; it comes
// with a reading hold on the registration and on the record.
struct MSG_GMSG_NEW_MESSAGE {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  int nSocket;
  GMSG_REG_MAILBOX_NODE* pRegistration;  // held for reading
  GMSG_SOCKET_NODE* pSocketNode;         // held for reading
};

struct MSG_GMSG_NEW_MESSAGE_EXT {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  U8* cpMessageBody;  // pool block with a whole message, header and body
  U32 u32MessageLength;
  BOOLEAN bIsRaw;
};

struct MSG_GMSG_SEND {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_INFO MsgInfo;
  BOOLEAN bSuccess;
};

// ---- messages to the registered task ----

struct MSG_GMSG_RECEIVE {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_INFO MsgInfo;                     // owned by this message
  GMSG_REG_MAILBOX_NODE* pRegistration;  // the reading hold that came with it
};

// CMD_ID_GMSG_DISCONNECT (and CMD_ID_SERVER_MONITOR_TIMEOUT).
struct MSG_GMSG_DISCONNECT {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_ADDRESS Address;
};

// ---- the segmented stream sender ----

struct GMSG_ALT_TRANSPORT {
  BOOLEAN bRaw;
  U32 u32DataLength;
  U32 u32MultiPacket;
};

// CMD_ID_SUDP_OUT_SEND to M_SUDPOUT; the sender releases ucpMessage after sending.
struct MSG_SUDP_OUT_SEND {
  GENERIC_MESSAGE Header;
  U8* ucpMessage;
  U32 u32MessageLength;
  U32 u32Address;  // network byte order
  U32 u32Port;
  U32 u32Raw;
  U32 u32MultiPacket;
};

// ---- registering ----

BOOLEAN U_GMSG_bRegisterMailbox(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port);
BOOLEAN U_GMSG_bRegisterMailboxAll(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port,
                                   BOOLEAN bUdp);
BOOLEAN U_GMSG_bRegisterMailboxMulticast(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo,
                                         U16 u16Port, BOOLEAN bUdp, U32 u32McIp);
BOOLEAN U_GMSG_bUnregisterMailbox(MBOX Mailbox);

// ---- sending ----

BOOLEAN U_GMSG_bSend(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                     void* pData, U64 u64UserToken, U64 __u64ReplyToken, U32 u32Flags,
                     const GMSG_ALT_TRANSPORT* altTransport, BOOLEAN bUdp, U32 u32UdpLength, BOOLEAN bAsync,
                     U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bSendMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                               const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
BOOLEAN U_GMSG_bRequest(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                        void* pData, U64 u64UserToken);
BOOLEAN U_GMSG_bReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData);
BOOLEAN U_GMSG_bReplyWithStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus);
BOOLEAN U_GMSG_bSendMsgNoWait(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                              const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bSendMsgNoWaitAsync(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32TimeoutInMs);
BOOLEAN U_GMSG_bSendMsgNoReplyAlt(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                                  const GMSG_ALT_TRANSPORT* altTransport);
BOOLEAN U_GMSG_bSendUdpMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken, U32 u32MsgLength);

// ---- receiving ----

BOOLEAN U_GMSG_bHandleReceive(MSG_GMSG_RECEIVE* pMsgReceive);
BOOLEAN U_GMSG_bSkipReceive(MSG_GMSG_RECEIVE* pMsgReceive);

// ---- connections and the registry ----

BOOLEAN U_GMSG_bDisconnect(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
BOOLEAN U_GMSG_bGetMailboxAddress(GMSG_ADDRESS* pAddress, MBOX Mailbox);
void U_GMSG_vOnTimer(void);
void U_GMSG_vShutdown(void);
BOOLEAN U_GMSG_bSignal(MBOX Mailbox);
BOOLEAN U_GMSG_bGetMailboxFdSet(fd_set* pReadFdSet, int* pnMaxSocket);
BOOLEAN U_GMSG_bGetSocketInfoFdSet(GMSG_REG_MAILBOX_NODE* pMailboxNode, fd_set* pReadFdSet, int* pnMaxSocket);

GMSG_REG_MAILBOX_NODE* U_GMSG_pAddNewMailboxNode(GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, MBOX Mailbox, RESOURCE ResLock,
                                                 SEMA Sema, BOOLEAN bUdp, U32 u32McIp);
BOOLEAN U_GMSG_bAddMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode);
BOOLEAN U_GMSG_bDeleteMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode);
BOOLEAN U_GMSG_bDeleteMailboxNodeById(MBOX Mailbox);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeById(MBOX Mailbox);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeByFd(int nSocket, BOOLEAN* pbListenSocket);
GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeWithExpiredRequest(GMSG_REQUEST_NODE** ppRequestNode);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeById(MBOX Mailbox, BOOLEAN bReading);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeByFd(int nSocket, BOOLEAN* pbListenSocket, BOOLEAN bReading);
GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeWithExpiredRequest(GMSG_REQUEST_NODE** ppRequestNode);
BOOLEAN U_GMSG_bAcquireMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading);
BOOLEAN U_GMSG_bReleaseMailboxNode(GMSG_REG_MAILBOX_NODE* pMailboxNode, BOOLEAN bReading);

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNode(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading,
                                           BOOLEAN bAcquire);
GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNodeUdp(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading,
                                              BOOLEAN bAcquire);
BOOLEAN U_GMSG_bAddSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode);
BOOLEAN U_GMSG_bDeleteSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode);
BOOLEAN U_GMSG_bUpdateSocketNodeAddress(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode,
                                        const GMSG_ADDRESS* pAddress);
GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket);
GMSG_SOCKET_NODE* U_GMSG_pFindSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress, BOOLEAN bReading);
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket, BOOLEAN bReading);
GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByAddress(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                                     BOOLEAN bReading);
BOOLEAN U_GMSG_bReleaseSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode, BOOLEAN bWasReading);

BOOLEAN GMSG_bInitSocketMailbox(GMSG_MAILBOX* pMyMailbox, GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, int nBacklog,
                                MBOX Mailbox, RESOURCE Resource, SEMA Sema, BOOLEAN bUdp, U32 u32McIp);
BOOLEAN GMSG_bCloseMailbox(GMSG_MAILBOX* pMyMailbox);
BOOLEAN GMSG_bAcceptMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket);
BOOLEAN GMSG_bNewSocket(GSOCKET* pSocket, const GMSG_ADDRESS* pDstAddress);

// ---- for the socket task: connections whose header is not complete yet ----

// Marks a record whose header has only partly arrived; it leaves the read set and is looked at
// again by U_GMSG_vCheckIncompleteHeaders.
void U_GMSG_vMarkHeaderIncomplete(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pSocketNode);
// Looks again at every such record of a registration that is watched: a complete header posts
// MSG_GMSG_NEW_MESSAGE (with its holds), end of file, an error or a header incomplete for
// GMSG_HEADER_WAIT_MS closes the connection, as does a message body of which nothing more
// came for GMSG_IO_WAIT_MS. TRUE while a header is still incomplete (the socket task then
// looks again soon).
BOOLEAN U_GMSG_bCheckIncompleteHeaders(void);
// A log line about a peer's bad traffic (a failed receive, a header or body that stopped
// coming), the peer's address added: at most GMSG_PEER_LOG_LINES per peer in a minute; the
// number held back is told with the peer's next line after that minute.
void U_GMSG_vLogPeer(U32 u32Peer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The socket task's wake-up: an event descriptor in its select set, written whenever the set
// it watches changes (a registration or connection added or closed, a reading hold dropped).
int U_GMSG_nWakeFd(void);
void U_GMSG_vWakeSocketTask(void);
void U_GMSG_vDrainWakeFd(void);
// Forgets every peer's lines (each test of the network-message tasks starts afresh).
void U_GMSG_vForgetPeerLogs(void);
constexpr U32 GMSG_PEER_LOG_LINES = 5;
constexpr U64 GMSG_PEER_LOG_WINDOW_MS = 60000;
// Posts MSG_GMSG_NEW_MESSAGE for a registration and record both held for reading; the holds
// travel with it. FALSE (holds kept by the caller) when it could not be posted.
BOOLEAN U_GMSG_bPostNewMessage(GMSG_REG_MAILBOX_NODE* pMailboxNode, GMSG_SOCKET_NODE* pSocketNode);
