/*
 * Turns send requests from mailbox 58 into UDP datagrams on one shared socket. The task waits
 * until the unit has an address, opens the socket and then hands each message to the handler,
 * which sends the payload, frees it and disposes of the message block. After a shutdown message
 * the loop keeps running but discards whatever still arrives.
 */
#include "net/t_sudp_out.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "net/sudp_packet.h"
#include "net/t_ethernet_address.h"

namespace {
// While this is -1, sendto fails and its result is ignored, so requests are still consumed and
// their buffers freed.
std::atomic<int> s_nSocket{-1};
std::atomic<U32> s_u32Sequence{0};
}  // namespace

S32 T_SUDP_OUT_s32SudpSend(const U8* pu8Message, U32 u32Length, U32 u32Sequence, int nSocket,
                           const sockaddr_in* pDestination) {
  const U32 u32Parts = SUDP_PACKET_u32Parts(u32Length);
  U8 au8Packet[SUDP_PACKET_SIZE];
  for (U32 u32Part = 0; u32Part < u32Parts; u32Part++) {
    // The packet buffer is refilled for each part and sent at its full size, the last part
    // included, however few message bytes remain.
    SUDP_PACKET_vBuild(pu8Message, u32Length, u32Sequence, u32Part, au8Packet);
    (void)sendto(nSocket, au8Packet, sizeof au8Packet, 0, reinterpret_cast<const sockaddr*>(pDestination),
                 sizeof *pDestination);
  }
  return 0;
}

int T_SUDP_OUT_nOpenSocket(void) {
  int nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (nSocket < 0) return -1;
  char acAddress[16] = {};
  in_addr own = {};
  if (!T_ETHERNET_vGetIPAddress(acAddress) || inet_pton(AF_INET, acAddress, &own) != 1) {
    log_me("Can't get local address!!!!\n");
  }
  unsigned char loop = 0;
  if (setsockopt(nSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    log_me("T_SUDP_OUT_vMain: Error IP_MULTICAST_LOOP\n");
  }
  if (setsockopt(nSocket, IPPROTO_IP, IP_MULTICAST_IF, &own, sizeof own) != 0) {
    log_me("T_SUDP_OUT_vMain: Error IP_MULTICAST_IF\n");
  }
  return nSocket;
}

void T_SUDP_OUT_vSetSocket(int nSocket) { s_nSocket = nSocket; }
U32 T_SUDP_OUT_u32NextSequence(void) { return s_u32Sequence; }

BOOLEAN T_SUDP_OUT_bHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage->Cmd == CMD_ID_SHUTDOWN) {
    H_MEMORY_vDumpMail(pMessage);
    return TRUE;
  }
  if (pMessage->Cmd == CMD_ID_SUDP_OUT_SEND) {
    auto* pSend = reinterpret_cast<MSG_SUDP_OUT_SEND*>(pMessage);
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    // The address is copied as it comes, so the requester supplies it in network byte order, while
    // the port arrives in host order.
    destination.sin_addr.s_addr = pSend->u32Address;
    destination.sin_port = htons(static_cast<U16>(pSend->u32Port));
    if (pSend->u32MultiPacket != 0) {
      // The first series gets 0, after which T_SUDP_OUT_u32NextSequence answers 1. A number is
      // used up even if the request carries no buffer.
      const U32 u32Sequence = s_u32Sequence++;
      if (pSend->ucpMessage != nullptr) {
        T_SUDP_OUT_s32SudpSend(pSend->ucpMessage, pSend->u32MessageLength, u32Sequence, s_nSocket, &destination);
      }
    } else if (pSend->ucpMessage != nullptr || pSend->u32MessageLength == 0) {
      (void)sendto(s_nSocket, pSend->ucpMessage, pSend->ucpMessage != nullptr ? pSend->u32MessageLength : 0, 0,
                   reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    }
    // The handler owns the payload once the request arrives, so both send paths end here.
    if (pSend->ucpMessage != nullptr) H_MEMORY_vFree(pSend->ucpMessage);
    pSend->ucpMessage = nullptr;
  }
  H_MEMORY_vDumpMail(pMessage);
  return FALSE;
}

void T_SUDP_OUT_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SUDP_OUT_vMain", static_cast<long>(syscall(SYS_gettid)));
  while (!T_ETHERNET_bIsAddressReady()) L_CLOCK_Sleep(100);
  T_SUDP_OUT_vSetSocket(T_SUDP_OUT_nOpenSocket());
  const SEMA waitList[] = {SEMA_MBOX_SUDPOUT, static_cast<SEMA>(0)};
  BOOLEAN bShutDown = FALSE;
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* pMessage = L_MBOX_Receive(M_SUDPOUT)) {
      if (bShutDown) {
        H_MEMORY_vDumpMail(pMessage);
        continue;
      }
      bShutDown = T_SUDP_OUT_bHandleMessage(static_cast<GENERIC_MESSAGE*>(pMessage));
    }
  }
}
