/*
 * Receives UDP datagrams on sockets opened by request and passes their contents to other tasks'
 * mailboxes. Each slot of a fixed table holds one socket, its multicast group and the state of one
 * message being put together from parts. T_SUDP_IN_vMain waits for the address, resets the table
 * and then repeats T_SUDP_IN_vLoopOnce, which reads the sockets and handles the mailbox. Datagrams
 * go either through the part assembly or directly to s_vDeliver, which takes over the buffer. The
 * static helpers that touch slots expect the caller to hold s_slotLock.
 */
#include "net/t_sudp_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "net/net_seams.h"
#include "net/t_ethernet_address.h"

namespace {

// A slot is open while readSocket is 0 or more. Zeroed static storage would read as open on
// descriptor 0, so the table means nothing until T_SUDP_IN_vResetSlots has run.
sudpReceiverContextType s_aContextArray[SUDP_SLOT_COUNT];
// Guards the slot table against the host view; the task alone changes it.
std::mutex s_slotLock;
// In network byte order, as it goes straight into imr_interface; 0 leaves the choice of interface
// to the kernel. Atomic because the setter does not take the slot lock.
std::atomic<U32> s_u32LocalAddress{0};
// The table holds sockets only once it was made free the first time.
bool s_bSlotsReady = false;

// Only overwrites the fields: a socket or buffer still held by the slot must be released first, as
// s_vCloseSlot does.
void s_vFreeSlot(sudpReceiverContextType* pSlot) {
  std::memset(pSlot, 0, sizeof *pSlot);
  pSlot->readSocket = -1;
  pSlot->state = SUDP_RECEIVE_WAIT_START;
  std::strcpy(pSlot->mcastAddress, "0.0.0.0");
  pSlot->s32Registered = -1;
}

BOOLEAN s_bHasGroup(const sudpReceiverContextType* pSlot) { return pSlot->mcastAddress[0] != '0'; }

// Leaves the group until leaving fails, then joins it; the join's result.
S32 s_s32Join(sudpReceiverContextType* pSlot) {
  U32 u32Group = 0;
  if (!T_SUDP_IN_bParseGroup(pSlot->mcastAddress, &u32Group)) return -1;
  ip_mreq request = {};
  request.imr_multiaddr.s_addr = u32Group;
  request.imr_interface.s_addr = s_u32LocalAddress;
  // Joining a group the socket already belongs to fails, so old memberships are dropped first. A
  // failing drop is the normal end, as it means no membership is left; 32 bounds the loop.
  for (int i = 0; i < 32; i++) {
    if (setsockopt(pSlot->readSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request) != 0) break;
  }
  return setsockopt(pSlot->readSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 ? 0 : -1;
}

// Leaves the group, closes the socket and frees a half-built message. The group text is needed for
// leaving, so the slot is cleared last. On a slot that is already free this does nothing harmful:
// the descriptor is -1 and the buffer null.
void s_vCloseSlot(sudpReceiverContextType* pSlot) {
  if (pSlot->readSocket >= 0) {
    U32 u32Group = 0;
    if (s_bHasGroup(pSlot) && T_SUDP_IN_bParseGroup(pSlot->mcastAddress, &u32Group)) {
      ip_mreq request = {};
      request.imr_multiaddr.s_addr = u32Group;
      request.imr_interface.s_addr = s_u32LocalAddress;
      for (int i = 0; i < 32; i++) {
        if (setsockopt(pSlot->readSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request) != 0) break;
      }
    }
    close(pSlot->readSocket);
  }
  if (pSlot->messageBuffer != nullptr) H_MEMORY_vFree(pSlot->messageBuffer);
  s_vFreeSlot(pSlot);
}

// Takes ownership of pu8Buffer: it is freed here if no message can be allocated and otherwise
// travels with the message. Raw slots send to their own mailbox with port and group; the others
// send to M_GMSG, with the slot's mailbox named inside the message.
void s_vDeliver(sudpReceiverContextType* pSlot, U8* pu8Buffer, U32 u32Length) {
  if (pSlot->isRaw != 0) {
    auto* pMessage = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_RECEIVE)));
    if (pMessage == nullptr) {
      log_me("T_SUDP_IN_vSendRaw no memory!!");
      H_MEMORY_vFree(pu8Buffer);
      return;
    }
    std::memset(pMessage, 0, sizeof *pMessage);
    pMessage->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    pMessage->cpMessageBody = pu8Buffer;
    pMessage->u32MessageLength = u32Length;
    pMessage->u32Port = static_cast<unsigned>(pSlot->port);
    std::memcpy(pMessage->mcastAddress, pSlot->mcastAddress, sizeof pMessage->mcastAddress);
    NET_SEAM(L_MBOX_Send)(static_cast<MBOX>(pSlot->mailBox), pMessage, NORMAL_PRIORITY, 0);
    return;
  }
  auto* pMessage = static_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_NEW_MESSAGE_EXT)));
  if (pMessage == nullptr) {
    H_MEMORY_vFree(pu8Buffer);
    return;
  }
  std::memset(pMessage, 0, sizeof *pMessage);
  pMessage->Header.Cmd = CMD_ID_GMSG_NEW_MESSAGE_EXT;
  pMessage->Mailbox = static_cast<MBOX>(pSlot->mailBox);
  pMessage->cpMessageBody = pu8Buffer;
  pMessage->u32MessageLength = u32Length;
  pMessage->bIsRaw = FALSE;
  NET_SEAM(L_MBOX_Send)(M_GMSG, pMessage, NORMAL_PRIORITY, 0);
}

// The first part (number 0) of a new message: a buffer of total parts × 1024 bytes when the series fits a pool
// block and its length fits its parts.
void s_vStartMessage(sudpReceiverContextType* pSlot, const SUDP_PACKET_HEADER* pHeader, const U8* pu8Payload,
                     const char* pcFailure) {
  // Set first, so that each early return below leaves the slot waiting for a new message. The slot
  // must hold no buffer at this point, because messageBuffer is overwritten further down.
  pSlot->state = SUDP_RECEIVE_WAIT_START;
  // Widened to 64 bits so that the products below cannot wrap on large header values. The length
  // must reach into the last part: three parts of 1024 bytes accept 2049 to 3072 bytes.
  const U64 parts = pHeader->u32TotalParts;
  const U64 length = pHeader->u32TotalLength;
  // Totals that cannot be true are refused before anything is sized by them: one line for the
  // first of a slot's refusals and one for every thousandth after it, so a flood writes few.
  if (parts < 1 || parts > SUDP_MAX_PARTS || length <= (parts - 1) * SUDP_PAYLOAD_SIZE ||
      length > parts * SUDP_PAYLOAD_SIZE) {
    if (pSlot->u32TotalsRefused++ % 1000 == 0) {
      log_me("sudpReceive: %u parts of %u bytes refused (%u refused on port %d)", pHeader->u32TotalParts,
             pHeader->u32TotalLength, pSlot->u32TotalsRefused, pSlot->port);
    }
    return;
  }
  // Sized in whole parts, not by the message length, because the last part is also copied at full
  // payload size.
  U8* pu8Buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(parts * SUDP_PAYLOAD_SIZE)));
  if (pu8Buffer == nullptr) {
    log_me("%s", pcFailure);
    return;
  }
  std::memset(pu8Buffer, 0, static_cast<size_t>(parts * SUDP_PAYLOAD_SIZE));
  std::memcpy(pu8Buffer, pu8Payload, SUDP_PAYLOAD_SIZE);
  std::memset(pSlot->au8PartSeen, 0, sizeof pSlot->au8PartSeen);
  // Bit 0 of byte 0 stands for part 0, which has just been copied.
  pSlot->au8PartSeen[0] = 1;
  pSlot->messageBuffer = pu8Buffer;
  pSlot->currentMessageSequenceNumber = pHeader->u32MessageSequence;
  pSlot->currentTotalPartsCount = pHeader->u32TotalParts;
  pSlot->currentTotalSize = pHeader->u32TotalLength;
  pSlot->packetCount = 1;
  pSlot->state = SUDP_RECEIVE_READ_MESSAGE;
}

// Called after each stored part, and right after a start too, since a message of one part is
// already whole then.
void s_vCompleteIfWhole(sudpReceiverContextType* pSlot) {
  if (pSlot->state != SUDP_RECEIVE_READ_MESSAGE || pSlot->packetCount != pSlot->currentTotalPartsCount) return;
  U8* pu8Buffer = pSlot->messageBuffer;
  // The buffer is detached before delivery because s_vDeliver takes it over; left in the slot, it
  // would be freed a second time later.
  pSlot->messageBuffer = nullptr;
  pSlot->state = SUDP_RECEIVE_WAIT_START;
  s_vDeliver(pSlot, pu8Buffer, pSlot->currentTotalSize);
}

void s_vDropMessage(sudpReceiverContextType* pSlot) {
  if (pSlot->messageBuffer != nullptr) H_MEMORY_vFree(pSlot->messageBuffer);
  pSlot->messageBuffer = nullptr;
  pSlot->state = SUDP_RECEIVE_WAIT_START;
}

// Assembles one message per slot. Part 0 has to come first; the others may follow in any order.
// The caller must have checked that the packet has the full SUDP_PACKET_SIZE, as the header and a
// whole payload are read without a further check.
void s_vHandlePacket(sudpReceiverContextType* pSlot, const U8* pu8Packet) {
  SUDP_PACKET_HEADER header;
  SUDP_PACKET_vReadHeader(pu8Packet, &header);
  pSlot->thisMessageSequenceNumber = header.u32MessageSequence;
  pSlot->messagePartSequenceNumber = header.u32PartSequence;
  pSlot->messageTotalPartsCount = header.u32TotalParts;
  pSlot->messageTotalSize = header.u32TotalLength;
  const U8* pu8Payload = pu8Packet + SUDP_HEADER_SIZE;
  if (pSlot->state != SUDP_RECEIVE_READ_MESSAGE) {
    // Without a part 0 there is no buffer to store into, so stray later parts are ignored.
    if (header.u32PartSequence != 0) return;
    s_vStartMessage(pSlot, &header, pu8Payload, "sudpReceive: malloc failed!\n");
    s_vCompleteIfWhole(pSlot);
    return;
  }
  // A packet of another sequence number ends the unfinished message. If it is part 0 it begins the
  // next one; otherwise it is lost as well.
  if (header.u32MessageSequence != pSlot->currentMessageSequenceNumber) {
    // A flood of series begun and abandoned is told once per thousand, not once per series.
    if (pSlot->u32SeriesDropped++ % 1000 == 0) {
      if (pSlot->u32SeriesDropped == 1) {
        log_me("sudpReceive: sequence mismatch!!\n");
      } else {
        log_me("sudpReceive: sequence mismatch (%u unfinished series dropped on port %d)", pSlot->u32SeriesDropped,
               pSlot->port);
      }
    }
    s_vDropMessage(pSlot);
    if (header.u32PartSequence != 0) return;
    s_vStartMessage(pSlot, &header, pu8Payload, "sudpReceive: re-malloc failed!\n");
    s_vCompleteIfWhole(pSlot);
    return;
  }
  // Totals that differ from those of part 0 would not match the buffer's size. Such a packet is
  // ignored and the message goes on.
  if (header.u32TotalParts == 0 || header.u32TotalParts != pSlot->currentTotalPartsCount ||
      header.u32TotalLength != pSlot->currentTotalSize) {
    return;
  }
  // Keeps the index inside both the bitmap and the buffer below; such a part discards the whole
  // message.
  if (header.u32PartSequence >= header.u32TotalParts) {
    log_me("sudpReceive: messagePartSequenceNumber >= messageTotalPartsCount!\n");
    s_vDropMessage(pSlot);
    return;
  }
  const U32 u32Part = header.u32PartSequence;
  // One bit per part: part 10 is bit 2 (value 4) of byte 1. Repeats return before packetCount is
  // raised, so the count reaches the total only when all the different parts are there.
  const U8 u8Bit = static_cast<U8>(1u << (u32Part % 8));
  if ((pSlot->au8PartSeen[u32Part / 8] & u8Bit) != 0) return;  // a repeat
  pSlot->au8PartSeen[u32Part / 8] |= u8Bit;
  // Part 2 lands at offset 2048, whatever order the parts came in.
  std::memcpy(pSlot->messageBuffer + static_cast<size_t>(u32Part) * SUDP_PAYLOAD_SIZE, pu8Payload,
              SUDP_PAYLOAD_SIZE);
  pSlot->packetCount++;
  s_vCompleteIfWhole(pSlot);
}

// Mailbox and port are checked only when registering, since a removal is matched by group or
// source type. A group text beginning with '0' means none and is not parsed.
BOOLEAN s_bRequestIsSound(const MSG_SUDP_IN_REGISTER* pRequest) {
  if (pRequest->doRegister != 0 && (pRequest->mailBox < 1 || pRequest->mailBox > SUDP_LAST_MAILBOX)) return FALSE;
  if (pRequest->doRegister != 0 && (pRequest->port < 1 || pRequest->port > 0xFFFF)) return FALSE;
  if (pRequest->mcastAddress[0] == '0') return TRUE;
  U32 u32Group = 0;
  return T_SUDP_IN_bParseGroup(pRequest->mcastAddress, &u32Group);
}

BOOLEAN s_bSameGroup(const sudpReceiverContextType* pSlot, const char* pcGroup) {
  return pSlot->readSocket >= 0 && std::strncmp(pSlot->mcastAddress, pcGroup, sizeof pSlot->mcastAddress) == 0;
}

void s_vCloseKind(unsigned uiKind) {
  for (auto& slot : s_aContextArray) {
    if (slot.readSocket >= 0 && slot.uiSourceType == uiKind) {
      s_vCloseSlot(&slot);
      return;
    }
  }
}

// The slot is written only after the socket is bound, so each failure before that closes the
// socket and leaves the slot free.
void s_vOpenSlot(const MSG_SUDP_IN_REGISTER* pRequest) {
  sudpReceiverContextType* pSlot = nullptr;
  for (auto& slot : s_aContextArray) {
    if (slot.readSocket < 0) {
      pSlot = &slot;
      break;
    }
  }
  if (pSlot == nullptr) {
    log_me("T_SUDP_IN: no free slot for port %u", pRequest->port);
    return;
  }
  int nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (nSocket <= 0) {
    log_me("[%d] %s ERROR port=%d socket=%d ret=%d error=%s\n", __LINE__, "T_SUDP_IN_s32CreateUDPReceiveSocket",
           static_cast<int>(pRequest->port), nSocket, -1, std::strerror(errno));
    return;
  }
  int one = 1;
  // Must come before bind: it lets several slots share one UDP port.
  if (setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    log_me("ERROR T_SUDP_IN_s32CreateUDPReceiveSocket reuse address option - port %d\n",
           static_cast<int>(pRequest->port));
    close(nSocket);
    return;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<U16>(pRequest->port));
  int ret = bind(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (ret != 0) {
    log_me("[%d] %s ERROR port=%d socket=%d ret=%d error=%s\n", __LINE__, "T_SUDP_IN_s32CreateUDPReceiveSocket",
           static_cast<int>(pRequest->port), nSocket, ret, std::strerror(errno));
    close(nSocket);
    return;
  }
  log_me("[%d]%s: port %d, socket %d", __LINE__, "T_SUDP_IN_s32CreateUDPReceiveSocket",
         static_cast<int>(pRequest->port), nSocket);
  s_vFreeSlot(pSlot);
  pSlot->readSocket = nSocket;
  pSlot->port = static_cast<int>(pRequest->port);
  pSlot->mailBox = pRequest->mailBox;
  pSlot->isRaw = pRequest->isRaw;
  pSlot->isMultiPacket = pRequest->isMultiPacket;
  std::memcpy(pSlot->mcastAddress, pRequest->mcastAddress, sizeof pSlot->mcastAddress);
  // The request's text may fill the array without a terminator.
  pSlot->mcastAddress[sizeof pSlot->mcastAddress - 1] = '\0';
  // A failed join leaves -1 in s32Registered, and T_SUDP_IN_vLoopOnce tries again on a later pass.
  if (s_bHasGroup(pSlot)) pSlot->s32Registered = s_s32Join(pSlot);
  pSlot->uiSourceType = pRequest->uiSourceType;
}

// A removal looks for the group first and falls back to the source type. A registration whose
// group is already joined changes nothing.
void s_vRegister(const MSG_SUDP_IN_REGISTER* pRequest) {
  if (pRequest->doRegister == 0) {
    for (auto& slot : s_aContextArray) {
      if (s_bSameGroup(&slot, pRequest->mcastAddress)) {
        s_vCloseSlot(&slot);
        return;
      }
    }
    s_vCloseKind(pRequest->uiSourceType);
    return;
  }
  for (auto& slot : s_aContextArray) {
    if (!s_bSameGroup(&slot, pRequest->mcastAddress)) continue;
    if (slot.s32Registered == 0) return;
    slot.s32Registered = s_s32Join(&slot);
    s_vOpenSlot(pRequest);
    return;
  }
  // The slot of the same source type is closed before the new one opens, so a change of group can
  // reuse it even when the table is full.
  s_vCloseKind(pRequest->uiSourceType);
  s_vOpenSlot(pRequest);
}

}  // namespace

// Accepts text that fills its 16 bytes without a terminator, hence the bounded length and the
// terminated copy. The result stays in network byte order, and on failure *pu32Group is left
// untouched.
BOOLEAN T_SUDP_IN_bParseGroup(const char* pcText16, U32* pu32Group) {
  const size_t length = strnlen(pcText16, 16);
  if (length == 0 || length > 15) return FALSE;
  char acText[16] = {};
  std::memcpy(acText, pcText16, length);
  in_addr group = {};
  if (inet_pton(AF_INET, acText, &group) != 1) return FALSE;
  const U32 u32First = ntohl(group.s_addr) >> 24;
  if (u32First < 224 || u32First > 239) return FALSE;
  *pu32Group = group.s_addr;
  return TRUE;
}

void T_SUDP_IN_vSetLocalAddress(U32 u32Address) { s_u32LocalAddress = u32Address; }

void T_SUDP_IN_vResetSlots(void) {
  std::lock_guard<std::mutex> lock(s_slotLock);
  for (auto& slot : s_aContextArray) {
    // The first time, the slots are only initialised: closing them would close descriptor 0, which
    // the zeroed storage seems to hold.
    if (s_bSlotsReady) {
      s_vCloseSlot(&slot);
    } else {
      s_vFreeSlot(&slot);
    }
  }
  s_bSlotsReady = true;
}

// The copied messageBuffer pointers still belong to the table, so the reader must neither follow
// nor free them. Before the first reset the copy shows free slots while the table stays as it is.
void T_SUDP_IN_vSnapshot(sudpReceiverContextType aOut[SUDP_SLOT_COUNT]) {
  std::lock_guard<std::mutex> lock(s_slotLock);
  std::memcpy(aOut, s_aContextArray, sizeof s_aContextArray);
  if (!s_bSlotsReady) {
    for (U32 i = 0; i < SUDP_SLOT_COUNT; i++) s_vFreeSlot(&aOut[i]);
  }
}

// Takes s_slotLock itself, and the mutex is not recursive, so the caller must not hold it.
void T_SUDP_IN_vHandleDatagram(U32 u32Slot, const U8* pu8Data, U32 n) {
  if (u32Slot >= SUDP_SLOT_COUNT) return;
  std::lock_guard<std::mutex> lock(s_slotLock);
  sudpReceiverContextType* pSlot = &s_aContextArray[u32Slot];
  if (pSlot->isMultiPacket != 0) {
    // The part assembly copies a full payload without looking at n, so only the exact size may
    // pass.
    if (n != SUDP_PACKET_SIZE) {
      log_me("sudpReceive: got wrong sized packet. n = %d\n", static_cast<int>(n));
      return;
    }
    s_vHandlePacket(pSlot, pu8Data);
    return;
  }
  if (n > SUDP_PACKET_SIZE) {
    log_me("sudpReceive: got wrong sized packet. n = %d\n", static_cast<int>(n));
    return;
  }
  // An empty datagram still gets a one-byte buffer and is delivered with length 0.
  auto* pu8Buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(n > 0 ? n : 1));
  if (pu8Buffer == nullptr) {
    if (pSlot->isRaw != 0) log_me("T_SUDP_IN_vSendRaw no memory!!");
    return;
  }
  std::memcpy(pu8Buffer, pu8Data, n);
  s_vDeliver(pSlot, pu8Buffer, n);
}

// Consumes the message: it is freed at the end whether it was handled, refused or of another kind.
void T_SUDP_IN_vHandleRequest(GENERIC_MESSAGE* pMessage) {
  if (pMessage->Cmd == CMD_ID_SUDP_IN_REGISTER) {
    auto* pRequest = reinterpret_cast<MSG_SUDP_IN_REGISTER*>(pMessage);
    if (s_bRequestIsSound(pRequest)) {
      std::lock_guard<std::mutex> lock(s_slotLock);
      s_vRegister(pRequest);
    } else {
      log_me("T_SUDP_IN: request dropped (mailbox %u, port %u)", pRequest->mailBox, pRequest->port);
    }
  } else if (pMessage->Cmd == CMD_ID_SUDP_IN_MULTICAST_RESET) {
    std::lock_guard<std::mutex> lock(s_slotLock);
    // The sockets stay open; -1 makes the next pass of T_SUDP_IN_vLoopOnce join the groups again.
    for (auto& slot : s_aContextArray) {
      slot.s32Registered = -1;
      slot.uiSourceType = 0;
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

// One pass: block on the mailbox if no socket is open, sleep if the address is not ready,
// otherwise wait for data for up to 100 ms. The mailbox is then emptied, so requests wait for
// little more than that while streams run.
void T_SUDP_IN_vLoopOnce(void) {
  bool bAnyOpen = false;
  {
    std::lock_guard<std::mutex> lock(s_slotLock);
    for (const auto& slot : s_aContextArray) bAnyOpen = bAnyOpen || slot.readSocket >= 0;
  }
  if (!bAnyOpen) {
    // No stream to receive: only a request can give this task work, so wait for one.
    if (void* pMessage = L_MBOX_ReceiveWait(M_SUDPIN)) T_SUDP_IN_vHandleRequest(static_cast<GENERIC_MESSAGE*>(pMessage));
  } else if (!T_ETHERNET_bIsAddressReady()) {
    NET_SEAM(L_CLOCK_Sleep)(100);
  } else {
    fd_set readSet;
    FD_ZERO(&readSet);
    int nHighest = -1;
    {
      std::lock_guard<std::mutex> lock(s_slotLock);
      for (auto& slot : s_aContextArray) {
        // FD_SET is undefined for descriptors of FD_SETSIZE or more.
        if (slot.readSocket < 0 || slot.readSocket >= FD_SETSIZE) continue;
        FD_SET(slot.readSocket, &readSet);
        if (slot.readSocket > nHighest) nHighest = slot.readSocket;
        if (slot.s32Registered == -1 && s_bHasGroup(&slot)) slot.s32Registered = s_s32Join(&slot);
      }
    }
    // Reached when the open sockets are all beyond FD_SETSIZE; the sleep keeps the task from
    // spinning.
    if (nHighest < 0) {
      NET_SEAM(L_CLOCK_Sleep)(100);
    } else {
      timeval timeout = {0, 100000};
      if (select(nHighest + 1, &readSet, nullptr, nullptr, &timeout) > 0) {
        for (U32 i = 0; i < SUDP_SLOT_COUNT; i++) {
          // Read without the lock, which works because this task alone changes the table; holding
          // it here would deadlock in T_SUDP_IN_vHandleDatagram.
          sudpReceiverContextType* pSlot = &s_aContextArray[i];
          if (pSlot->readSocket < 0 || !FD_ISSET(pSlot->readSocket, &readSet)) continue;
          auto* pu8Buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(SUDP_RECEIVE_BUFFER_SIZE));
          if (pu8Buffer == nullptr) {
            log_me("zaz T_SUDP_IN_vDoReceive no mem\r\n");
            continue;
          }
          // The limit keeps one busy stream from holding up the other slots and the mailbox.
          for (U32 u32Read = 0; u32Read < SUDP_READS_PER_PASS; u32Read++) {
            // MSG_TRUNC: the datagram's own length, so that a longer one is not taken cut.
            ssize_t n = recv(pSlot->readSocket, pu8Buffer, SUDP_PACKET_SIZE, MSG_DONTWAIT | MSG_TRUNC);
            if (n < 0) break;
            // Here n can exceed the bytes actually stored, but T_SUDP_IN_vHandleDatagram refuses
            // anything above SUDP_PACKET_SIZE before copying.
            T_SUDP_IN_vHandleDatagram(i, pu8Buffer, static_cast<U32>(n));
          }
          H_MEMORY_vFree(pu8Buffer);
        }
      }
    }
  }
  while (void* pMessage = L_MBOX_Receive(M_SUDPIN)) T_SUDP_IN_vHandleRequest(static_cast<GENERIC_MESSAGE*>(pMessage));
}

void T_SUDP_IN_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SUDP_IN_vMain", static_cast<long>(syscall(SYS_gettid)));
  while (!T_ETHERNET_bIsAddressReady()) NET_SEAM(L_CLOCK_Sleep)(100);
  // Has to precede the first pass, which would otherwise take the zeroed slots for open sockets.
  T_SUDP_IN_vResetSlots();
  char acAddress[16] = {};
  in_addr own = {};
  if (!T_ETHERNET_vGetIPAddress(acAddress) || inet_pton(AF_INET, acAddress, &own) != 1) {
    log_me("Can't get local address!!!!\n");
  }
  // If no address text could be fetched this passes 0, and joins then use the interface the kernel
  // picks.
  T_SUDP_IN_vSetLocalAddress(own.s_addr);
  for (;;) T_SUDP_IN_vLoopOnce();
}
