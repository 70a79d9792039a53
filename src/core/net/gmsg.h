// Network messages between head units (the gmsg protocol): a fixed 72-byte header followed by
// a body packed by the body's descriptor (core/net/datatype.h). This module composes, serialises,
// receives, sends and releases one message, matches replies with pending requests, and
// dispatches a received message through a network mailbox's handler table.
//
// A message block holds the header as an in-memory GMSG_HEADER and the packed body right
// behind it. The header crosses the wire only through GMSG_vHeaderToWire/FromWire, field by
// field: numbers little-endian, the IPv4 address inside an address in network byte order.
#pragma once

#include <cstddef>
#include <netinet/in.h>

#include "core/net/datatype.h"
#include "core/net/gmsg_id.h"
#include "core/net/gsocket.h"
#include "base/types.h"

struct GMSG_MAILBOX;  // one registration (core/net/u_gmsg.h)

enum GMSG_ADDRESS_TYPE : U32 { GMSG_ADDRESS_TYPE_SOCKET = 0, GMSG_ADDRESS_TYPE_QUEUE = 1 };

typedef char QUEUE_ADDRESS[16];

union GMSG_ADDRESS_U {
  GSOCKET_ADDRESS Socket;
  QUEUE_ADDRESS Queue;
};

struct GMSG_ADDRESS {
  GMSG_ADDRESS_TYPE MsgAddressType;
  GMSG_ADDRESS_U uAddr;
};
constexpr U32 GMSG_ADDRESS_WIRE_SIZE = 20;
static_assert(sizeof(GMSG_ADDRESS) == GMSG_ADDRESS_WIRE_SIZE);

struct GMSG_HEADER {
  U32 u32MsgSignature;  // the bytes "GMSG"
  U32 u32MsgId;         // service class << 16 | number
  U32 u32MsgFlags;      // GMSG_FLAG_REQUEST, GMSG_FLAG_REPLY
  U32 u32MsgSize;       // length of the packed body behind the header
  GMSG_ADDRESS SrcAddress;
  GMSG_ADDRESS DstAddress;
  U64 u64Token;         // the sender's user token
  U64 __u64ReplyToken;  // a request's fresh token; a reply repeats it
};
constexpr U32 GMSG_HEADER_SIZE = 72;
static_assert(sizeof(GMSG_HEADER) == GMSG_HEADER_SIZE);
static_assert(offsetof(GMSG_HEADER, u32MsgId) == 4 && offsetof(GMSG_HEADER, u32MsgFlags) == 8 &&
              offsetof(GMSG_HEADER, u32MsgSize) == 12 && offsetof(GMSG_HEADER, SrcAddress) == 16 &&
              offsetof(GMSG_HEADER, DstAddress) == 36 && offsetof(GMSG_HEADER, u64Token) == 56 &&
              offsetof(GMSG_HEADER, __u64ReplyToken) == 64);

// "GMSG" as the little-endian word of the header's first four bytes.
constexpr U32 GMSG_SIGNATURE = 'G' | 'M' << 8 | 'S' << 16 | static_cast<U32>('G') << 24;
constexpr U32 GMSG_FLAG_REQUEST = 1;
constexpr U32 GMSG_FLAG_REPLY = 2;
// The reply token of a message that is neither a request nor a reply.
constexpr U64 GMSG_NO_REPLY_TOKEN = 0xFFFFFFFFFFFFFFFFull;
// Message blocks start at 4096 bytes and grow four times at a time up to 262,144: the largest
// body is 262,072 bytes. A received header announcing more is refused.
constexpr U32 GMSG_BLOCK_START = 4096;
constexpr U32 GMSG_BLOCK_LARGEST = 0x40000;
constexpr U32 GMSG_MAX_BODY = GMSG_BLOCK_LARGEST - GMSG_HEADER_SIZE;
// Bodies are read and written in chunks of at most this size, with a readiness wait before each.
constexpr U32 GMSG_CHUNK = 32768;
// Longest datagram a UDP network mailbox delivers.
constexpr U32 GMSG_UDP_MAX = 4024;
// Each wait for the next part of a body; the default wait for a writable socket.
constexpr U32 GMSG_IO_WAIT_MS = 5000;
// Ticks (of the network-message task's 250 ms timer) a request waits for its reply.
constexpr S32 GMSG_REQUEST_TICKS = 12;

// Field-by-field wire forms.
void GMSG_vAddressToWire(const GMSG_ADDRESS* pAddress, U8 wire[GMSG_ADDRESS_WIRE_SIZE]);
void GMSG_vAddressFromWire(const U8 wire[GMSG_ADDRESS_WIRE_SIZE], GMSG_ADDRESS* pAddress);
void GMSG_vHeaderToWire(const GMSG_HEADER* pHeader, U8 wire[GMSG_HEADER_SIZE]);
void GMSG_vHeaderFromWire(const U8 wire[GMSG_HEADER_SIZE], GMSG_HEADER* pHeader);

// One message in flight.
typedef struct __tag_GMSG_INFO {
  GMSG_HEADER* pMsgHeader;             // pool block: header, then the packed body
  const G_DATA_TYPE* pDataType;        // the body's descriptor, or NULL
  void* pRawMsg;                       // the packed body, NULL when a received message has none
  void* pStructMsg;                    // sender: the sender's record (UDP: the raw bytes);
                                       // receiver: the record read from the body
  const G_DATA_TYPE* pRequestDataType;  // a matched reply: the request body's descriptor
  void* pRequestMsg;                   // ... and a private copy of the request's body
  BOOLEAN bReceived;
  BOOLEAN bReply;                      // a received reply that matched a pending request
  U32 u32UdpLength;                    // bytes of pStructMsg sent as one datagram
  U32 u32TimeoutInMs;                  // each wait for a writable socket; 0: 5 s
} GMSG_INFO;

typedef BOOLEAN (*GMSG_HANDLER_FP)(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// One row of a handler table; a row with id 0 ends the table.
typedef struct __tag_GMSG_MAP_INFO {
  GMSG_ID_TYPE MsgIdType;
  GMSG_HANDLER_FP pfHandler;
  const G_DATA_TYPE* pDataType;  // the body's descriptor, or NULL to leave the body packed
  void* pvParam1;
  void* pvParam2;
} GMSG_MAP_INFO;

// The body of GMSG_ID_STATUS.
struct GMSG_STATUS {
  U32 u32MsgStatus;
  U32 u32MsgId;   // the id of the message it answers
  U64 u64Token;   // that message's user token
};
constexpr U32 GMSG_STATUS_NOT_HANDLED = 2;
constexpr U32 GMSG_STATUS_TIMEOUT = 3;
extern const G_DATA_TYPE* const DT_GMSG_STATUS_MEMBER_LIST[];
extern const G_DATA_TYPE DT_GMSG_STATUS;
extern const G_DATA_TYPE* const DT_GSOCKET_ADDRESS_MEMBER_LIST[];
extern const G_DATA_TYPE DT_GSOCKET_ADDRESS;
extern const G_DATA_TYPE* const DT_GMSG_ADDRESS_MEMBER_LIST[];
extern const G_DATA_TYPE DT_GMSG_ADDRESS;

// Pending requests of one network mailbox, in the order they were sent.
struct GMSG_REQUEST {
  U32 u32MsgId;
  S32 s32RequestTimeout;  // ticks left; -1 once reported expired
  U64 u64Token;
  U64 __u64ReplyToken;
  const G_DATA_TYPE* pDataType;
  void* pData;            // a private copy of the request's body
};
struct GMSG_REQUEST_NODE {
  GMSG_REQUEST MsgRequest;
  GMSG_REQUEST_NODE* pNext;
};
struct GMSG_REQUEST_INFO {
  GMUTEX RequestMutex;
  GMSG_REQUEST_NODE* pHead;
};

// Building and serialising.
BOOLEAN GMSG_bCreate(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pMyAddress, GMSG_ID_TYPE eMsgId,
                     const G_DATA_TYPE* pDataType, void* pData, U32 u32Flags);
BOOLEAN GMSG_bSerialize(GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bCompose(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress, const GMSG_ADDRESS* pDstAddress,
                      GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData, U64 u64Token,
                      U64 __u64ReplyToken, U32 u32Flags, BOOLEAN bUdp, U32 u32UdpLength);
BOOLEAN GMSG_bAddress(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pDstAddress, U64 u64Token);
void GMSG_vMakeSocketAddress(GMSG_ADDRESS* pAddress, U32 u32Address, U32 u32Port);
BOOLEAN GMSG_bAddressEqual(const GMSG_ADDRESS* pAddress1, const GMSG_ADDRESS* pAddress2);

// Receiving and releasing.
// Waits for the rest of a message as long as its bytes keep coming (GMSG_IO_WAIT_MS between
// them); FALSE, logged, when it is not one of ours or does not come whole.
BOOLEAN GMSG_bReceiveSocket(GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo);
// A message read in parts, as its bytes come: its block once the header is in.
struct GMSG_PARTIAL {
  GMSG_HEADER* pBlock;  // nullptr while no message is under way
  U32 u32Have;          // body bytes in so far
  U64 u64LastIn;        // when bytes of it last came (lm_gettime, ms)
};
enum GMSG_PART : U8 { GMSG_PART_WHOLE, GMSG_PART_MORE, GMSG_PART_FAILED };
constexpr size_t GMSG_WHY_SIZE = 96;
// Reads, without waiting, what the socket holds of the next message (its header must be all
// there when none is under way). WHOLE: the message is in pMsgInfo; MORE: the part stays in
// pPartial for the next call; FAILED: nothing kept, the reason in acWhy.
GMSG_PART GMSG_eReceiveSocketPart(GSOCKET* pReceiveSocket, GMSG_PARTIAL* pPartial, GMSG_INFO* pMsgInfo, char* acWhy,
                                  size_t whySize);
// Frees a part under way.
void GMSG_vDropPartial(GMSG_PARTIAL* pPartial);
// Takes a pool block that holds a whole message of messageLen bytes (header and body, as
// another transport received it); the block belongs to the message from here on, and is
// released on failure.
BOOLEAN GMSG_bReceiveSocketAdapter(void* messageBody, U32 messageLen, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bReceiveUDPSocket(GSOCKET* pListenSocket, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bReceiveMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo);
// The part read of a registration's connection, a whole message matched with its request.
GMSG_PART GMSG_eReceiveMessagePart(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_PARTIAL* pPartial,
                                   GMSG_INFO* pMsgInfo, char* acWhy, size_t whySize);
BOOLEAN GMSG_bHandleReplies(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
// Reads the body into a new record in pStructMsg; FALSE, nothing kept, when the body is not a
// value of the descriptor.
BOOLEAN GMSG_bParse(GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType);
BOOLEAN GMSG_bFree(GMSG_INFO* pMsgInfo);

// Sending.
BOOLEAN GMSG_bSendSocket(GMSG_INFO* pMsgInfo, GSOCKET* pSendSocket, BOOLEAN bFreeMsgInfo);
BOOLEAN GMSG_bSendSocketUDP(const GSOCKET* pSocket, const void* pBuffer, int nLen, const struct sockaddr_in* pDstAddr);
BOOLEAN GMSG_bMsgAvailable(GSOCKET* pSocket, GMSG_HEADER* pHeader);
BOOLEAN GMSG_bMsgAvailableUdp(GSOCKET* pSocket, GMSG_HEADER* pHeader);
BOOLEAN GMSG_bMsgAvailableAll(GSOCKET* pSocket, GMSG_HEADER* pHeader, BOOLEAN bUdp);

// Dispatch.
BOOLEAN GMSG_bHandleMsg(GMSG_MAILBOX* pMsgMailbox, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bDefaultMsgHandler(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// Pending requests (each under the list's RequestMutex).
BOOLEAN GMSG_bHandleRequests(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
BOOLEAN GMSG_bAddRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo);
GMSG_REQUEST_NODE* GMSG_pFindRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken);
BOOLEAN GMSG_bDeleteRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_REQUEST_NODE* pNode);
BOOLEAN GMSG_bDeleteRequestByToken(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken);
BOOLEAN GMSG_bMessageTimeout(GMSG_MAILBOX* pMailbox);
GMSG_REQUEST_NODE* GMSG_pFindExpiredRequest(GMSG_REQUEST_INFO* pMsgRequestInfo);
// Deletes every pending request and releases its body copy (a mailbox being closed).
void GMSG_vDeleteAllRequests(GMSG_REQUEST_INFO* pMsgRequestInfo);
