// The network message: header, composition, serialisation with a growing block, receiving
// and sending on sockets, reply matching and dispatch through a handler table.
#include "core/net/gmsg.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"

namespace {

// Reply tokens of every request composed in the process; the first request gets 1.
std::atomic<U64> s_u64Token{0};

// The index is the upper half of a message id, so the order of the names is fixed. Id 0x00070003
// gives index 7, "Nmea", with offset 3 in the lower half.
const char* const s_cServiceClass[SERVICE_CLASS_COUNT] = {
    "Default", "System",  "Service",      "Database", "Serial", "Sonar",  "Xsonar",  "Nmea",
    "Gps",     "Ais",     "Compass",      "Autopilot", "Chart", "Nav",    "Twr",     "Radar",
    "Weather", "Log",     "Socketserver", "Video",    "Pane",   "Test",   "YvNmea",  "YvTemp",
    "YvSonar", "YvAlarm", "YvNav",        "YvMCast",  "Vectro", "Bluetooth", "FCID_Server",
};

const GMSG_MAP_INFO s_DefaultMspMapInfo = {GMSG_ID_DEFAULT_UNKNOWN, GMSG_bDefaultMsgHandler, nullptr, nullptr, nullptr};

// Shifting instead of copying memory gives the same bytes on any host: 0x12345678 becomes 78 56 34
// 12.
void s_vPut32(U8* out, U32 value) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<U8>(value >> (8 * i));
}
void s_vPut64(U8* out, U64 value) {
  for (int i = 0; i < 8; i++) out[i] = static_cast<U8>(value >> (8 * i));
}
// Each byte is widened to U32 before its shift; promoted to a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
U32 s_get32(const U8* in) {
  return static_cast<U32>(in[0]) | static_cast<U32>(in[1]) << 8 | static_cast<U32>(in[2]) << 16 |
         static_cast<U32>(in[3]) << 24;
}
U64 s_get64(const U8* in) { return static_cast<U64>(s_get32(in)) | static_cast<U64>(s_get32(in + 4)) << 32; }

// Puts the info into the state of a received message that has no body yet. pMsgHeader is left
// alone, so each caller sets it. bReceived is what later tells GMSG_bFree that the parsed record
// belongs to the message.
void s_vClearReceived(GMSG_INFO* pMsgInfo) {
  pMsgInfo->pDataType = nullptr;
  pMsgInfo->pStructMsg = nullptr;
  pMsgInfo->pRequestDataType = nullptr;
  pMsgInfo->pRequestMsg = nullptr;
  pMsgInfo->pRawMsg = nullptr;
  pMsgInfo->bReceived = TRUE;
  pMsgInfo->bReply = FALSE;
}

// pRawMsg points into the header's own block, so it has to be cleared together with the header.
void s_vDropHeader(GMSG_INFO* pMsgInfo) {
  H_MEMORY_vFree(pMsgInfo->pMsgHeader);
  pMsgInfo->pMsgHeader = nullptr;
  pMsgInfo->pRawMsg = nullptr;
}

// Header and body share one block: the body begins GMSG_HEADER_SIZE bytes in, for composed and
// received messages alike. Reallocating the block therefore moves the body too.
U8* s_body(GMSG_HEADER* pHeader) { return reinterpret_cast<U8*>(pHeader) + GMSG_HEADER_SIZE; }

// Waits up to timeoutMs for the socket to read (POLLIN) or write (POLLOUT); the poll result,
// with the returned events in *pRevents.
int s_nWait(int fd, short events, int timeoutMs, short* pRevents) {
  struct pollfd watch = {fd, events, 0};
  int ret;
  do {
    // A signal restarts the wait with the full timeout, so the total can exceed timeoutMs. A
    // result of 0 means the time ran out.
    ret = poll(&watch, 1, timeoutMs);
  } while (ret < 0 && errno == EINTR);
  *pRevents = watch.revents;
  return ret;
}

void s_vLogUnhandled(U32 u32MsgId) {
  log_me("Unhandled Message - Class: %s, Offset: %d", GMSG_pcServiceClassName(u32MsgId), static_cast<int>(u32MsgId & 0xFFFF));
}

// A message that reached no handler: a request is answered with status 2.
void s_vUnhandled(GMSG_MAILBOX* pMailbox, GMSG_INFO* pMsgInfo) {
  // Only a request has a sender waiting for an answer; other messages are just logged.
  if (pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST) {
    U_GMSG_bReplyWithStatus(pMailbox->RtxcMailbox, pMsgInfo, GMSG_STATUS_NOT_HANDLED);
  }
  s_vLogUnhandled(pMsgInfo->pMsgHeader->u32MsgId);
}

// Holds the request list's mutex for a scope, so early returns release it too.
// GMSG_bHandleReplies, GMSG_bAddRequest and GMSG_bDeleteRequestByToken call functions that lock
// again while they hold it, so RequestMutex must let the thread that owns it lock it once more.
class RequestLock {
 public:
  explicit RequestLock(GMSG_REQUEST_INFO* info) : m_info(info) { MUTEX_bLock(&m_info->RequestMutex); }
  ~RequestLock() { MUTEX_bUnlock(&m_info->RequestMutex); }
  // A copy would unlock the same mutex a second time when it is destroyed.
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;

 private:
  GMSG_REQUEST_INFO* m_info;
};

}  // namespace

// The id may come straight from a peer, so its class is checked against the table before it is
// used as an index.
const char* GMSG_pcServiceClassName(U32 u32MsgId) {
  U32 serviceClass = u32MsgId >> 16;
  return serviceClass < SERVICE_CLASS_COUNT ? s_cServiceClass[serviceClass] : "Unknown";
}

// ---- wire forms ----

void GMSG_vAddressToWire(const GMSG_ADDRESS* pAddress, U8 wire[GMSG_ADDRESS_WIRE_SIZE]) {
  // An address takes 20 bytes: the type word, then 16 bytes whose meaning depends on the type.
  // Types other than QUEUE are written in the socket form, and GMSG_vAddressFromWire makes the
  // same choice.
  s_vPut32(wire, pAddress->MsgAddressType);
  if (pAddress->MsgAddressType == GMSG_ADDRESS_TYPE_QUEUE) {
    // A queue address is copied as raw bytes, so QUEUE_ADDRESS must fit in the 16 bytes behind the
    // type word.
    memcpy(wire + 4, pAddress->uAddr.Queue, sizeof(QUEUE_ADDRESS));
    return;
  }
  const GSOCKET_ADDRESS& socket = pAddress->uAddr.Socket;
  memcpy(wire + 4, &socket.u32Address, 4);  // network byte order as it stands
  s_vPut32(wire + 8, socket.u32Port);
  s_vPut32(wire + 12, socket.u32Unused1);
  s_vPut32(wire + 16, socket.u32Unused2);
}

void GMSG_vAddressFromWire(const U8 wire[GMSG_ADDRESS_WIRE_SIZE], GMSG_ADDRESS* pAddress) {
  // The two address forms differ in what they fill, so clearing first keeps leftover memory out of
  // the parts the chosen form does not set.
  memset(pAddress, 0, sizeof *pAddress);
  pAddress->MsgAddressType = static_cast<GMSG_ADDRESS_TYPE>(s_get32(wire));
  if (pAddress->MsgAddressType == GMSG_ADDRESS_TYPE_QUEUE) {
    memcpy(pAddress->uAddr.Queue, wire + 4, sizeof(QUEUE_ADDRESS));
    return;
  }
  GSOCKET_ADDRESS& socket = pAddress->uAddr.Socket;
  // Copied, not decoded: the address stays in network byte order in memory, while the port beside
  // it is an ordinary host number.
  memcpy(&socket.u32Address, wire + 4, 4);
  socket.u32Port = s_get32(wire + 8);
  socket.u32Unused1 = s_get32(wire + 12);
  socket.u32Unused2 = s_get32(wire + 16);
}

// Fixed layout of 72 bytes: four words at 0 to 15, the source address at 16, the destination at
// 36, the token at 56 and the reply token at 64. The offsets must match GMSG_vHeaderFromWire, or
// the two ends of a connection misread each other.
void GMSG_vHeaderToWire(const GMSG_HEADER* pHeader, U8 wire[GMSG_HEADER_SIZE]) {
  s_vPut32(wire + 0, pHeader->u32MsgSignature);
  s_vPut32(wire + 4, pHeader->u32MsgId);
  s_vPut32(wire + 8, pHeader->u32MsgFlags);
  s_vPut32(wire + 12, pHeader->u32MsgSize);
  GMSG_vAddressToWire(&pHeader->SrcAddress, wire + 16);
  GMSG_vAddressToWire(&pHeader->DstAddress, wire + 36);
  s_vPut64(wire + 56, pHeader->u64Token);
  s_vPut64(wire + 64, pHeader->__u64ReplyToken);
}

// Decodes without judging: signature and body size are whatever the bytes say, and the receiving
// functions check them before relying on them.
void GMSG_vHeaderFromWire(const U8 wire[GMSG_HEADER_SIZE], GMSG_HEADER* pHeader) {
  pHeader->u32MsgSignature = s_get32(wire + 0);
  pHeader->u32MsgId = s_get32(wire + 4);
  pHeader->u32MsgFlags = s_get32(wire + 8);
  pHeader->u32MsgSize = s_get32(wire + 12);
  GMSG_vAddressFromWire(wire + 16, &pHeader->SrcAddress);
  GMSG_vAddressFromWire(wire + 36, &pHeader->DstAddress);
  pHeader->u64Token = s_get64(wire + 56);
  pHeader->__u64ReplyToken = s_get64(wire + 64);
}

// ---- descriptors ----

const G_DATA_TYPE* const DT_GMSG_STATUS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
// Packed, a status takes 20 bytes: the 4-byte version word, two 4-byte numbers and one of 8 bytes.
const G_DATA_TYPE DT_GMSG_STATUS = DATATYPE_Record("DT_GMSG_STATUS", sizeof(GMSG_STATUS), DT_GMSG_STATUS_MEMBER_LIST);
const G_DATA_TYPE* const DT_GSOCKET_ADDRESS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
                                                             &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_GSOCKET_ADDRESS =
    DATATYPE_Record("DT_GSOCKET_ADDRESS", sizeof(GSOCKET_ADDRESS), DT_GSOCKET_ADDRESS_MEMBER_LIST);
const G_DATA_TYPE* const DT_GMSG_ADDRESS_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_GSOCKET_ADDRESS, nullptr};
// This describes an address inside a message body, where it takes 28 bytes: version word, type,
// then the nested record with its own version word and four numbers. The header uses the 20-byte
// form of GMSG_vAddressToWire instead; the two are not interchangeable.
const G_DATA_TYPE DT_GMSG_ADDRESS = DATATYPE_Record("DT_GMSG_ADDRESS", sizeof(GMSG_ADDRESS), DT_GMSG_ADDRESS_MEMBER_LIST);

// ---- building ----

BOOLEAN GMSG_bCreate(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pMyAddress, GMSG_ID_TYPE eMsgId,
                     const G_DATA_TYPE* pDataType, void* pData, U32 u32Flags) {
  // Zeroing leaves bReceived FALSE, which is why GMSG_bFree never releases the caller's pData for
  // a composed message.
  memset(pMsgInfo, 0, sizeof *pMsgInfo);
  // With a descriptor the block already has room for a body, and GMSG_bSerialize counts on that
  // starting size. Without one it holds the header alone.
  auto* header = static_cast<GMSG_HEADER*>(H_MEMORY_pvMalloc(pDataType != nullptr ? GMSG_BLOCK_START : GMSG_HEADER_SIZE));
  memset(header, 0, sizeof *header);
  pMsgInfo->pMsgHeader = header;
  pMsgInfo->pStructMsg = pData;
  pMsgInfo->pDataType = pDataType;
  if (pMyAddress != nullptr) header->SrcAddress = *pMyAddress;
  header->u32MsgSignature = GMSG_SIGNATURE;
  header->u32MsgId = eMsgId;
  header->u32MsgSize = 0;
  header->u32MsgFlags = u32Flags;
  // Placeholder token of all ones until GMSG_bCompose or GMSG_bAddress stores the real one.
  header->u64Token = 0xFFFFFFFFFFFFFFFFull;
  return TRUE;
}

// Packs the record directly behind the header and, when it does not fit, enlarges the block and
// packs again from the start. The message must come from GMSG_bCreate with a descriptor, because
// the first pass assumes a block of GMSG_BLOCK_START bytes. On failure the block stays attached
// for the caller to release.
BOOLEAN GMSG_bSerialize(GMSG_INFO* pMsgInfo) {
  const G_DATA_TYPE* dataType = pMsgInfo->pDataType;
  // No descriptor means no body: u32MsgSize keeps the 0 that GMSG_bCreate gave it.
  if (dataType == nullptr) return TRUE;
  U32 blockSize = GMSG_BLOCK_START;
  for (;;) {
    // Taken anew on each pass, since the reallocation below may have moved the block. Being
    // non-null, it also keeps the standard serializer from allocating a block of its own.
    void* raw = s_body(pMsgInfo->pMsgHeader);
    int remaining = static_cast<int>(blockSize - GMSG_HEADER_SIZE);
    int size = 0;
    int rc = dataType->pfSerialize != nullptr
                 ? dataType->pfSerialize(pMsgInfo->pStructMsg, &raw, &remaining, &size, dataType)
                 : DATATYPE_UNSUPPORTED;
    if (rc >= 0) {
      pMsgInfo->pRawMsg = s_body(pMsgInfo->pMsgHeader);
      pMsgInfo->pMsgHeader->u32MsgSize = static_cast<U32>(rc);
      return TRUE;
    }
    // Growing cures only a lack of room; any other code would come back on the next pass. Growth
    // also ends once the block has reached GMSG_BLOCK_LARGEST.
    if (rc != DATATYPE_TOO_SHORT || blockSize > GMSG_BLOCK_LARGEST - 1) break;
    blockSize *= 4;
    // The new pointer has to be stored at once, as the old block may be gone. The header fields
    // set by GMSG_bCreate are carried along in the block.
    pMsgInfo->pMsgHeader = static_cast<GMSG_HEADER*>(H_MEMORY_pvRealloc(pMsgInfo->pMsgHeader, blockSize));
  }
  log_me("GMSG_bSerialize: serialization error");
  return FALSE;
}

BOOLEAN GMSG_bCompose(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress, const GMSG_ADDRESS* pDstAddress,
                      GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData, U64 u64Token,
                      U64 __u64ReplyToken, U32 u32Flags, BOOLEAN bUdp, U32 u32UdpLength) {
  // For UDP the descriptor is withheld, so nothing is packed and the block holds a header only.
  // The caller's data stays reachable through pStructMsg, with its length in u32UdpLength.
  GMSG_bCreate(pMsgInfo, pSrcAddress, eMsgId, bUdp ? nullptr : pDataType, pData, u32Flags);
  if (!bUdp && !GMSG_bSerialize(pMsgInfo)) {
    s_vDropHeader(pMsgInfo);
    return FALSE;
  }
  // Addressing comes after packing and goes through pMsgHeader again, because packing may have
  // replaced the block.
  if (pDstAddress != nullptr) pMsgInfo->pMsgHeader->DstAddress = *pDstAddress;
  pMsgInfo->pMsgHeader->u64Token = u64Token;
  if (bUdp) pMsgInfo->u32UdpLength = u32UdpLength;
  // A request ignores the reply token passed in and draws a fresh one; the atomic counter keeps
  // tokens distinct between threads without a lock. Other messages carry the given token, so a
  // reply must be composed with the token of the request it answers.
  pMsgInfo->pMsgHeader->__u64ReplyToken = (u32Flags & GMSG_FLAG_REQUEST) ? s_u64Token.fetch_add(1) + 1 : __u64ReplyToken;
  return TRUE;
}

// Redirects a message that is already composed. The body and the reply token stay as they are, and
// unlike in GMSG_bCompose the destination must not be null.
BOOLEAN GMSG_bAddress(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pDstAddress, U64 u64Token) {
  pMsgInfo->pMsgHeader->DstAddress = *pDstAddress;
  pMsgInfo->pMsgHeader->u64Token = u64Token;
  return TRUE;
}

// u32Address is expected in network byte order and u32Port as a host number, which is how
// GMSG_vAddressToWire treats them.
void GMSG_vMakeSocketAddress(GMSG_ADDRESS* pAddress, U32 u32Address, U32 u32Port) {
  memset(pAddress, 0, sizeof *pAddress);
  pAddress->MsgAddressType = GMSG_ADDRESS_TYPE_SOCKET;
  pAddress->uAddr.Socket.u32Address = u32Address;
  pAddress->uAddr.Socket.u32Port = u32Port;
}

// Compares sockets by address and port and ignores the two unused words. Queue addresses compare
// unequal, even to themselves, and so does a null pointer.
BOOLEAN GMSG_bAddressEqual(const GMSG_ADDRESS* pAddress1, const GMSG_ADDRESS* pAddress2) {
  if (pAddress1 == nullptr || pAddress2 == nullptr) return FALSE;
  if (pAddress1->MsgAddressType != GMSG_ADDRESS_TYPE_SOCKET || pAddress2->MsgAddressType != GMSG_ADDRESS_TYPE_SOCKET) {
    return FALSE;
  }
  return pAddress1->uAddr.Socket.u32Address == pAddress2->uAddr.Socket.u32Address &&
         pAddress1->uAddr.Socket.u32Port == pAddress2->uAddr.Socket.u32Port;
}

// ---- receiving ----

namespace {

// Reads the header of the next message and makes its block, sized for the body the header
// announces: false, with the reason in acWhy, when the header is short or not one of ours.
bool s_bStartMessage(GSOCKET* pReceiveSocket, GMSG_PARTIAL* pPartial, char* acWhy, size_t whySize) {
  U8 wire[GMSG_HEADER_SIZE];
  // The header has to arrive in this one call. A short count is a failure, not a pause, because
  // GMSG_PARTIAL can resume a body but keeps no half-read header.
  int received = GSOCKET_nReceive(pReceiveSocket, wire, GMSG_HEADER_SIZE);
  if (received < 0) {
    snprintf(acWhy, whySize, "msg header receive error");
    return false;
  }
  if (received != static_cast<int>(GMSG_HEADER_SIZE)) {
    snprintf(acWhy, whySize, "msg header size error");
    return false;
  }
  GMSG_HEADER header;
  GMSG_vHeaderFromWire(wire, &header);
  // Tested before the size field is used, so bytes that are not a message do not decide how much
  // is allocated.
  if (header.u32MsgSignature != GMSG_SIGNATURE) {
    snprintf(acWhy, whySize, "msg header signature error");
    return false;
  }
  // No sender can make a larger body; a header that says otherwise ends the connection.
  if (header.u32MsgSize > GMSG_MAX_BODY) {
    snprintf(acWhy, whySize, "msg size %u above the largest body %u", header.u32MsgSize, GMSG_MAX_BODY);
    return false;
  }
  // The size was announced by the peer, so the allocator that can fail is used and a null result
  // ends the attempt.
  auto* block = static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocNoWait(GMSG_HEADER_SIZE + header.u32MsgSize));
  if (block == nullptr) {
    snprintf(acWhy, whySize, "no block for a body of %u bytes", header.u32MsgSize);
    return false;
  }
  *block = header;
  // From here the partial owns the block. A non-null pBlock is also the sign that the header has
  // been read.
  pPartial->pBlock = block;
  pPartial->u32Have = 0;
  pPartial->u64LastIn = static_cast<U64>(lm_gettime(nullptr));
  return true;
}

}  // namespace

// Takes in as much of a message as has arrived, without waiting for body bytes. After
// GMSG_PART_MORE, call again with the same partial: if 4000 of 10000 body bytes came, u32Have is
// 4000 and the next call continues there. GMSG_PART_WHOLE hands the block to pMsgInfo;
// GMSG_PART_FAILED leaves no block in either place and the reason in acWhy.
GMSG_PART GMSG_eReceiveSocketPart(GSOCKET* pReceiveSocket, GMSG_PARTIAL* pPartial, GMSG_INFO* pMsgInfo, char* acWhy,
                                  size_t whySize) {
  s_vClearReceived(pMsgInfo);
  pMsgInfo->pMsgHeader = nullptr;
  // With a block present the header is behind us and only the body is resumed; reading a header
  // now would swallow body bytes.
  if (pPartial->pBlock == nullptr && !s_bStartMessage(pReceiveSocket, pPartial, acWhy, whySize)) return GMSG_PART_FAILED;
  const U32 size = pPartial->pBlock->u32MsgSize;
  U8* body = s_body(pPartial->pBlock);
  while (pPartial->u32Have < size) {
    const size_t want = std::min(GMSG_CHUNK, size - pPartial->u32Have);
    // MSG_DONTWAIT returns at once when nothing is there, so a slow peer cannot hold the thread in
    // this loop.
    const ssize_t n = recv(pReceiveSocket->nSocket, body + pPartial->u32Have, want, MSG_DONTWAIT);
    if (n > 0) {
      pPartial->u32Have += static_cast<U32>(n);
      pPartial->u64LastIn = static_cast<U64>(lm_gettime(nullptr));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing more for now. Block and count stay in the partial for the next call.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return GMSG_PART_MORE;
    // At least one byte was asked for, so a count of 0 can only mean that the peer closed the
    // connection in the middle of the body.
    if (n == 0) {
      snprintf(acWhy, whySize, "receive = %u, msg size = %u, the peer closed", pPartial->u32Have, size);
    } else {
      snprintf(acWhy, whySize, "receive error after %u of %u body bytes", pPartial->u32Have, size);
    }
    // Dropped after the reason is written, since dropping resets the u32Have that the text
    // reports.
    GMSG_vDropPartial(pPartial);
    return GMSG_PART_FAILED;
  }
  pMsgInfo->pMsgHeader = pPartial->pBlock;
  // An empty body is shown as a null pRawMsg, which GMSG_bParse takes as zero bytes.
  pMsgInfo->pRawMsg = size != 0 ? body : nullptr;
  // Ownership has passed to pMsgInfo. Clearing the pointer keeps a later GMSG_vDropPartial from
  // freeing the message and makes the next call start with a header.
  pPartial->pBlock = nullptr;
  pPartial->u32Have = 0;
  return GMSG_PART_WHOLE;
}

void GMSG_vDropPartial(GMSG_PARTIAL* pPartial) {
  if (pPartial == nullptr) return;
  H_MEMORY_vFree(pPartial->pBlock);
  pPartial->pBlock = nullptr;
  pPartial->u32Have = 0;
}

// Waiting form of GMSG_eReceiveSocketPart: it alternates between taking what is there and waiting
// for more until the message is whole or fails.
BOOLEAN GMSG_bReceiveSocket(GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo) {
  GMSG_PARTIAL partial{};
  char acWhy[GMSG_WHY_SIZE];
  for (;;) {
    switch (GMSG_eReceiveSocketPart(pReceiveSocket, &partial, pMsgInfo, acWhy, sizeof acWhy)) {
      case GMSG_PART_WHOLE:
        return TRUE;
      case GMSG_PART_FAILED:
        log_me("GMSG_nReceiveSocket: %s", acWhy);
        return FALSE;
      case GMSG_PART_MORE:
        break;
    }
    short revents = 0;
    // The wait begins afresh after each part, so GMSG_IO_WAIT_MS limits the silence between
    // pieces, not the time for the whole message.
    const int ready = s_nWait(pReceiveSocket->nSocket, POLLIN, static_cast<int>(GMSG_IO_WAIT_MS), &revents);
    if (ready <= 0) {
      log_me(ready < 0 ? "GMSG_nReceiveSocket: select error." : "GMSG_nReceiveSocket: select timeout");
      log_me("GMSG_nReceiveSocket: msg body receive size error");
      // pBlock is not null here, as GMSG_PART_MORE is returned only once the header has been read.
      log_me("GMSG_nReceiveSocket: receive = %d, msg size = %d", static_cast<int>(partial.u32Have),
             static_cast<int>(partial.pBlock->u32MsgSize));
      GMSG_vDropPartial(&partial);
      return FALSE;
    }
  }
}

// Turns a block that already holds a complete wire message into a received one without copying the
// body. It takes over messageBody: on success the block becomes the message, on failure it is
// freed, so the caller must not use it afterwards. The block must come from the H_MEMORY
// functions.
BOOLEAN GMSG_bReceiveSocketAdapter(void* messageBody, U32 messageLen, GMSG_INFO* pMsgInfo) {
  s_vClearReceived(pMsgInfo);
  pMsgInfo->pMsgHeader = nullptr;
  if (messageBody == nullptr) return FALSE;
  // Must come first: messageLen - GMSG_HEADER_SIZE below is unsigned and would wrap to a huge
  // number for a shorter block.
  if (messageLen < GMSG_HEADER_SIZE) {
    log_me("GMSG_nReceiveSocketAdapter: msg header size error");
    H_MEMORY_vFree(messageBody);
    return FALSE;
  }
  // Decoded into a local copy, because the in-memory header is later written over the very bytes
  // it is read from.
  GMSG_HEADER header;
  GMSG_vHeaderFromWire(static_cast<const U8*>(messageBody), &header);
  if (header.u32MsgSignature != GMSG_SIGNATURE) {
    H_MEMORY_vFree(messageBody);
    log_me("GMSG_nReceiveSocketAdapter: msg header signature error");
    return FALSE;
  }
  // The announced body must fit behind the header, but surplus bytes are tolerated. With 100 bytes
  // in the block 28 follow the header, so a size of 20 passes and 29 is refused.
  if (header.u32MsgSize > messageLen - GMSG_HEADER_SIZE || header.u32MsgSize > GMSG_MAX_BODY) {
    log_me("GMSG_nReceiveSocketAdapter: msg size %u, %u bytes behind the header", header.u32MsgSize,
           messageLen - GMSG_HEADER_SIZE);
    H_MEMORY_vFree(messageBody);
    return FALSE;
  }
  // The block's first 72 bytes become the in-memory header.
  auto* block = static_cast<GMSG_HEADER*>(messageBody);
  *block = header;
  pMsgInfo->pMsgHeader = block;
  pMsgInfo->pRawMsg = header.u32MsgSize != 0 ? s_body(block) : nullptr;
  return TRUE;
}

// Wraps a bare datagram as a message. The datagram is stored where a body belongs and a header is
// made up in front of it, so the dispatch code can treat it like any other message.
BOOLEAN GMSG_bReceiveUDPSocket(GSOCKET* pListenSocket, GMSG_INFO* pMsgInfo) {
  s_vClearReceived(pMsgInfo);
  auto* block = static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocNoWait(GMSG_BLOCK_START));
  pMsgInfo->pMsgHeader = block;
  if (block == nullptr) {
    log_me("GMSG_nReceiveUDPSocket: no block for a datagram");
    return FALSE;
  }
  // Leaves flags, tokens and addresses at 0, so the made-up message counts as neither request nor
  // reply.
  memset(block, 0, GMSG_BLOCK_START);
  int full = 0;
  int received = GSOCKET_nReceiveDatagram(pListenSocket, s_body(block), GMSG_UDP_MAX, &full);
  if (received < 0) {
    log_me("GMSG_nReceiveUDPSocket: msg receive error");
    s_vDropHeader(pMsgInfo);
    return FALSE;
  }
  // A datagram longer than a block holds would arrive cut; it is not delivered as if whole.
  if (full > static_cast<int>(GMSG_UDP_MAX)) {
    log_me("GMSG_nReceiveUDPSocket: datagram of %d bytes is longer than %u, dropped", full, GMSG_UDP_MAX);
    s_vDropHeader(pMsgInfo);
    return FALSE;
  }
  if (received == 0) {
    log_me("GMSG_nReceiveSocket: msg body receive size error");
    s_vDropHeader(pMsgInfo);
    return FALSE;
  }
  block->u32MsgSignature = GMSG_SIGNATURE;
  // The datagram names no id of its own; this fixed one selects the handler row in
  // GMSG_bHandleMsg.
  block->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
  block->u32MsgSize = static_cast<U32>(received);
  pMsgInfo->pRawMsg = s_body(block);
  return TRUE;
}

BOOLEAN GMSG_bReceiveMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo) {
  if (!GMSG_bReceiveSocket(pReceiveSocket, pMsgInfo)) return FALSE;
  // An unmatched reply is logged but still delivered. When no request was found, bReply stays
  // FALSE and the request fields stay null, which is how a handler can tell.
  if (!GMSG_bHandleReplies(&pMailbox->MsgRequestInfo, pMsgInfo)) log_me("GMSG_bHandleSynchronously: Got unmatched reply.");
  return TRUE;
}

GMSG_PART GMSG_eReceiveMessagePart(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_PARTIAL* pPartial,
                                   GMSG_INFO* pMsgInfo, char* acWhy, size_t whySize) {
  const GMSG_PART part = GMSG_eReceiveSocketPart(pReceiveSocket, pPartial, pMsgInfo, acWhy, whySize);
  if (part == GMSG_PART_WHOLE && !GMSG_bHandleReplies(&pMailbox->MsgRequestInfo, pMsgInfo))
    log_me("GMSG_bHandleSynchronously: Got unmatched reply.");
  return part;
}

// Ties a reply to its pending request and moves the saved request body into pMsgInfo. Messages
// without the reply flag pass through with TRUE.
BOOLEAN GMSG_bHandleReplies(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
  if (!(pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REPLY)) return TRUE;
  // Held across the search and the removal, so no other thread can free the node in between.
  RequestLock lock(pMsgRequestInfo);
  GMSG_REQUEST_NODE* node = GMSG_pFindRequest(pMsgRequestInfo, pMsgInfo->pMsgHeader->__u64ReplyToken);
  if (node == nullptr) {
    log_me("GMSG_bHandleReplies: unable to find request");
    return FALSE;
  }
  pMsgInfo->bReply = TRUE;
  pMsgInfo->pRequestDataType = node->MsgRequest.pDataType;
  // Taken over before the node is freed. GMSG_bDeleteRequest does not release pData, so from here
  // GMSG_bFree must do it, guided by bReply.
  pMsgInfo->pRequestMsg = node->MsgRequest.pData;
  if (!GMSG_bDeleteRequest(pMsgRequestInfo, node)) {
    log_me("GMSG_bHandleReplies: unable to delete request");
    return FALSE;
  }
  return TRUE;
}

// Turns the packed body into the record that the descriptor describes. Success means the value
// could be read; bytes left over behind it are not reported.
BOOLEAN GMSG_bParse(GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType) {
  pMsgInfo->pDataType = pDataType;
  // A null pointer asks the deserializer to allocate the record itself, which is what allows
  // GMSG_bFree to release it later.
  pMsgInfo->pStructMsg = nullptr;
  if (pDataType == nullptr) return TRUE;
  if (pDataType->pfDeserialize == nullptr) return FALSE;
  int remaining = pMsgInfo->pRawMsg != nullptr ? static_cast<int>(pMsgInfo->pMsgHeader->u32MsgSize) : 0;
  int size = 0;
  int rc = pDataType->pfDeserialize(&pMsgInfo->pStructMsg, pMsgInfo->pRawMsg, &remaining, &size, pDataType);
  if (rc < 0) {
    // Whatever was read is released: no handler sees a half-read record.
    if (pMsgInfo->pStructMsg != nullptr && pDataType->pfDeallocate != nullptr) {
      pDataType->pfDeallocate(pMsgInfo->pStructMsg, TRUE, pDataType);
    }
    pMsgInfo->pStructMsg = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GMSG_bFree(GMSG_INFO* pMsgInfo) {
  // Only a received message owns its records. For a composed one pStructMsg still belongs to
  // whoever supplied it, and just the block is freed.
  if (pMsgInfo->bReceived) {
    const G_DATA_TYPE* dataType = pMsgInfo->pDataType;
    if (pMsgInfo->pStructMsg != nullptr && dataType != nullptr && dataType->pfDeallocate != nullptr) {
      dataType->pfDeallocate(pMsgInfo->pStructMsg, TRUE, dataType);
    }
    pMsgInfo->pStructMsg = nullptr;
    const G_DATA_TYPE* requestType = pMsgInfo->pRequestDataType;
    if (pMsgInfo->bReply && pMsgInfo->pRequestMsg != nullptr && requestType != nullptr &&
        requestType->pfDeallocate != nullptr) {
      requestType->pfDeallocate(pMsgInfo->pRequestMsg, TRUE, requestType);
    }
    pMsgInfo->pRequestMsg = nullptr;
  }
  s_vDropHeader(pMsgInfo);
  return TRUE;
}

// ---- sending ----

BOOLEAN GMSG_bSendSocket(GMSG_INFO* pMsgInfo, GSOCKET* pSendSocket, BOOLEAN bFreeMsgInfo) {
  GMSG_HEADER* header = pMsgInfo->pMsgHeader;
  U8 wire[GMSG_HEADER_SIZE];
  // The header goes out from its own wire copy, while the body is already packed in the block
  // behind the in-memory header.
  GMSG_vHeaderToWire(header, wire);
  const U8* body = s_body(header);
  U32 total = GMSG_HEADER_SIZE + header->u32MsgSize;
  U32 sent = 0;
  // A timeout of 0 selects the default. It applies to each wait, so a peer that keeps reading
  // slowly does not run into it.
  int timeoutMs = pMsgInfo->u32TimeoutInMs != 0 ? static_cast<int>(pMsgInfo->u32TimeoutInMs) : static_cast<int>(GMSG_IO_WAIT_MS);
  while (sent < total) {
    short revents = 0;
    int ready = s_nWait(pSendSocket->nSocket, POLLOUT, timeoutMs, &revents);
    if (ready < 0) {
      log_me("GMSG_bSendSocket: select() error.");
      break;
    }
    if (ready == 0) {
      log_me("GMSG_bSendSocket: select() timeout");
      break;
    }
    // poll reports these events even though only POLLOUT was asked for, so they need a test of
    // their own before writing.
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
      log_me("GMSG_bSendSocket: select() error on socket");
      break;
    }
    // The rest of the header and as much of the body as a chunk holds go out together.
    U32 chunk = std::min(GMSG_CHUNK, total - sent);
    int n;
    if (sent < GMSG_HEADER_SIZE) {
      U32 headerPart = GMSG_HEADER_SIZE - sent;
      // With a 100-byte body and a chunk that holds everything, the first pass offers 72 header
      // and 100 body bytes. If 50 go out, the next pass offers the remaining 22 header bytes and
      // again 100 of the body.
      U32 bodyPart = chunk > headerPart ? chunk - headerPart : 0;
      n = GSOCKET_nSendParts(pSendSocket, wire + sent, static_cast<int>(std::min(chunk, headerPart)), body,
                             static_cast<int>(bodyPart));
    } else {
      // sent counts the header too, so it is taken off to get the position in the body.
      n = GSOCKET_nSend(pSendSocket, body + (sent - GMSG_HEADER_SIZE), static_cast<int>(chunk));
    }
    if (n < 0) {
      log_me("GMSG_bSendSocket: send() error.");
      break;
    }
    if (n == 0) {
      log_me("GMSG_bSendSocket: sent 0 bytes on write-ready socket");
      break;
    }
    // A write may take less than was offered; the loop carries on from the new position.
    sent += static_cast<U32>(n);
  }
  if (bFreeMsgInfo) {
    GMSG_bFree(pMsgInfo);
    H_MEMORY_vFree(pMsgInfo);
  }
  // sent and total are local copies, so they can still be compared after the message has been
  // freed.
  if (sent < total) {
    log_me("GMSG_bSendSocket: msg send size error");
    log_me("GMSG_bSendSocket: send = %d, msg size = %d", static_cast<int>(sent), static_cast<int>(total));
    return FALSE;
  }
  return TRUE;
}

// Sends the caller's bytes as one datagram, without a message header. MSG_NOSIGNAL makes a broken
// socket show up as an error result instead of a SIGPIPE.
BOOLEAN GMSG_bSendSocketUDP(const GSOCKET* pSocket, const void* pBuffer, int nLen, const struct sockaddr_in* pDstAddr) {
  if (nLen <= 0 || pBuffer == nullptr) return FALSE;
  ssize_t sent = sendto(pSocket->nSocket, pBuffer, static_cast<size_t>(nLen), MSG_NOSIGNAL,
                        reinterpret_cast<const struct sockaddr*>(pDstAddr), sizeof *pDstAddr);
  if (sent != nLen) {
    log_me("GMSG_bSendSocketUDP: send error");
    return FALSE;
  }
  return TRUE;
}

// Reports a message only when all 72 header bytes are there, and fills pHeader if one is given.
// The signature is not checked here, and the body may still be on its way.
BOOLEAN GMSG_bMsgAvailable(GSOCKET* pSocket, GMSG_HEADER* pHeader) {
  U8 wire[GMSG_HEADER_SIZE];
  if (GSOCKET_nDataAvailable(pSocket, wire, GMSG_HEADER_SIZE) != static_cast<int>(GMSG_HEADER_SIZE)) return FALSE;
  if (pHeader != nullptr) GMSG_vHeaderFromWire(wire, pHeader);
  return TRUE;
}

// One byte is enough to know, as datagrams arrive whole. There is no message header to decode, so
// the second argument is ignored.
BOOLEAN GMSG_bMsgAvailableUdp(GSOCKET* pSocket, GMSG_HEADER*) {
  U8 first;
  return GSOCKET_nDataAvailableUdp(pSocket, &first, 1) >= 1 ? TRUE : FALSE;
}

BOOLEAN GMSG_bMsgAvailableAll(GSOCKET* pSocket, GMSG_HEADER* pHeader, BOOLEAN bUdp) {
  return bUdp ? GMSG_bMsgAvailableUdp(pSocket, pHeader) : GMSG_bMsgAvailable(pSocket, pHeader);
}

// ---- dispatch ----

BOOLEAN GMSG_bHandleMsg(GMSG_MAILBOX* pMsgMailbox, GMSG_INFO* pMsgInfo) {
  U32 id = pMsgInfo->pMsgHeader->u32MsgId;
  const GMSG_MAP_INFO* row = nullptr;
  // The table ends at a row with id 0, so that id cannot have a row of its own. The first match
  // wins, and a null table simply leads to the default row.
  for (const GMSG_MAP_INFO* r = pMsgMailbox->pMsgMapInfoArray; r != nullptr && r->MsgIdType != 0; r++) {
    if (r->MsgIdType == id) {
      row = r;
      break;
    }
  }
  if (row == nullptr) row = &s_DefaultMspMapInfo;
  // A body that is not a value of the row's descriptor reaches no handler.
  if (!GMSG_bParse(pMsgInfo, row->pDataType)) {
    s_vUnhandled(pMsgMailbox, pMsgInfo);
    return TRUE;
  }
  // A row without a handler counts as unhandled, just like a handler that returns FALSE.
  BOOLEAN handled = row->pfHandler != nullptr
                        ? row->pfHandler(pMsgMailbox->RtxcMailbox, pMsgInfo, row->pvParam1, row->pvParam2)
                        : FALSE;
  if (!handled) s_vUnhandled(pMsgMailbox, pMsgInfo);
  return TRUE;
}

// Answers and logs by itself and returns TRUE; with FALSE, GMSG_bHandleMsg would call s_vUnhandled
// and the requester would get a second status.
BOOLEAN GMSG_bDefaultMsgHandler(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST) {
    U_GMSG_bReplyWithStatus(Mailbox, pMsgInfo, GMSG_STATUS_NOT_HANDLED);
  }
  s_vLogUnhandled(pMsgInfo->pMsgHeader->u32MsgId);
  return TRUE;
}

// ---- pending requests ----

BOOLEAN GMSG_bHandleRequests(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
  if (!(pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST)) return TRUE;
  if (!GMSG_bAddRequest(pMsgRequestInfo, pMsgInfo)) {
    log_me("GMSG_bCommonSend: add request fail");
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GMSG_bAddRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
  const GMSG_HEADER* header = pMsgInfo->pMsgHeader;
  // One lock spans the uniqueness test and the append, so two threads cannot both add the same
  // token.
  RequestLock lock(pMsgRequestInfo);
  if (GMSG_pFindRequest(pMsgRequestInfo, header->__u64ReplyToken) != nullptr) {
    log_me("GMSG_bAddRequest: token not unique.");
    return FALSE;
  }
  auto* node = static_cast<GMSG_REQUEST_NODE*>(H_MEMORY_pvMalloc(sizeof(GMSG_REQUEST_NODE)));
  memset(node, 0, sizeof *node);
  node->MsgRequest.u32MsgId = header->u32MsgId;
  // Counted down by one on each call of GMSG_bMessageTimeout, so the real duration depends on how
  // often that is called.
  node->MsgRequest.s32RequestTimeout = GMSG_REQUEST_TICKS;
  node->MsgRequest.u64Token = header->u64Token;
  node->MsgRequest.__u64ReplyToken = header->__u64ReplyToken;
  node->MsgRequest.pDataType = pMsgInfo->pDataType;
  // The requester gets its request's body back with the reply: a private copy, read from the
  // bytes just composed.
  const G_DATA_TYPE* dataType = pMsgInfo->pDataType;
  if (dataType != nullptr && dataType->pfDeserialize != nullptr) {
    int remaining = static_cast<int>(header->u32MsgSize);
    int size = 0;
    void* copy = nullptr;
    // A failed copy does not fail the request: the entry is still added with a null pData, and the
    // reply then comes without the request's body.
    if (dataType->pfDeserialize(&copy, s_body(pMsgInfo->pMsgHeader), &remaining, &size, dataType) < 0) {
      if (copy != nullptr) dataType->pfDeallocate(copy, TRUE, dataType);
      copy = nullptr;
    }
    node->MsgRequest.pData = copy;
  }
  // Following the address of the link handles an empty list without a special case. Appending
  // keeps the oldest request first.
  GMSG_REQUEST_NODE** tail = &pMsgRequestInfo->pHead;
  while (*tail != nullptr) tail = &(*tail)->pNext;
  *tail = node;
  return TRUE;
}

// The lock ends when this returns. A caller that goes on to use the node must hold the lock around
// both, as GMSG_bHandleReplies does, or another thread may free the node meanwhile.
GMSG_REQUEST_NODE* GMSG_pFindRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken) {
  RequestLock lock(pMsgRequestInfo);
  for (GMSG_REQUEST_NODE* node = pMsgRequestInfo->pHead; node != nullptr; node = node->pNext) {
    if (node->MsgRequest.__u64ReplyToken == __u64ReplyToken) return node;
  }
  return nullptr;
}

// Unlinks and frees the node but not its pData, which the caller must have taken over. pNode is
// followed only after it has been found in the list, so an unknown pointer just yields FALSE.
BOOLEAN GMSG_bDeleteRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_REQUEST_NODE* pNode) {
  RequestLock lock(pMsgRequestInfo);
  for (GMSG_REQUEST_NODE** link = &pMsgRequestInfo->pHead; *link != nullptr; link = &(*link)->pNext) {
    if (*link == pNode) {
      *link = pNode->pNext;
      H_MEMORY_vFree(pNode);
      return TRUE;
    }
  }
  log_me("GMSG_bDeleteRequest: Node not found.");
  return FALSE;
}

BOOLEAN GMSG_bDeleteRequestByToken(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 __u64ReplyToken) {
  RequestLock lock(pMsgRequestInfo);
  GMSG_REQUEST_NODE* node = GMSG_pFindRequest(pMsgRequestInfo, __u64ReplyToken);
  return node != nullptr ? GMSG_bDeleteRequest(pMsgRequestInfo, node) : FALSE;
}

// One tick for the pending requests. Counting stops at 0, the mark for expired, and leaves the -1
// of those already reported untouched.
BOOLEAN GMSG_bMessageTimeout(GMSG_MAILBOX* pMailbox) {
  RequestLock lock(&pMailbox->MsgRequestInfo);
  for (GMSG_REQUEST_NODE* node = pMailbox->MsgRequestInfo.pHead; node != nullptr; node = node->pNext) {
    if (node->MsgRequest.s32RequestTimeout > 0) node->MsgRequest.s32RequestTimeout--;
  }
  return TRUE;
}

// Reports each expired request once: a count of 1 drops to 0 at the next tick, is returned here
// and becomes -1. The node stays listed until it is deleted, so a late reply can still match. Call
// again until null to collect the rest.
GMSG_REQUEST_NODE* GMSG_pFindExpiredRequest(GMSG_REQUEST_INFO* pMsgRequestInfo) {
  RequestLock lock(pMsgRequestInfo);
  for (GMSG_REQUEST_NODE* node = pMsgRequestInfo->pHead; node != nullptr; node = node->pNext) {
    if (node->MsgRequest.s32RequestTimeout == 0) {
      node->MsgRequest.s32RequestTimeout = -1;
      return node;
    }
  }
  return nullptr;
}

void GMSG_vDeleteAllRequests(GMSG_REQUEST_INFO* pMsgRequestInfo) {
  RequestLock lock(pMsgRequestInfo);
  while (GMSG_REQUEST_NODE* node = pMsgRequestInfo->pHead) {
    // The head moves on before anything is released, so the list never points at a freed node.
    pMsgRequestInfo->pHead = node->pNext;
    const G_DATA_TYPE* dataType = node->MsgRequest.pDataType;
    // No reply will take over these saved bodies any more, so unlike GMSG_bDeleteRequest this
    // releases them along with the nodes.
    if (node->MsgRequest.pData != nullptr && dataType != nullptr && dataType->pfDeallocate != nullptr) {
      dataType->pfDeallocate(node->MsgRequest.pData, TRUE, dataType);
    }
    H_MEMORY_vFree(node);
  }
}
