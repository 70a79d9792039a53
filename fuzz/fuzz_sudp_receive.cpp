// Datagrams of a stream slot from anyone: the first byte chooses the slot (bit 0 raw, bit 1
// packet series); the rest is cut into datagrams, each a two-byte little-endian length and
// that many bytes (fewer at the end). Datagrams longer than a packet arrive as the receive
// loop sees them: 1,040 bytes read, the datagram's own length told. Deliveries are recorded by
// a mailbox double that checks them and frees them; every block goes back to the pools.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/net/u_gmsg.h"
#include "net/net_seams.h"
#include "net/t_sudp_in.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<S32> PoolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

U32 s_u32Raw = 0;
U32 s_u32Series = 0;
U32 s_u32Delivered = 0;

ERC Deliver(MBOX mbox, void* pMessage, PRIORITY, SEMA) {
  auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
  U8* pBody = nullptr;
  U32 u32Length = 0;
  if (pHeader->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
    auto* p = static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage);
    Check(s_u32Raw != 0 && mbox == M_GMSG_TEST);
    pBody = p->cpMessageBody;
    u32Length = p->u32MessageLength;
  } else {
    Check(pHeader->Cmd == CMD_ID_GMSG_NEW_MESSAGE_EXT && mbox == M_GMSG && s_u32Raw == 0);
    auto* p = static_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(pMessage);
    Check(p->Mailbox == M_GMSG_TEST && p->bIsRaw == FALSE);
    pBody = p->cpMessageBody;
    u32Length = p->u32MessageLength;
  }
  Check(s_u32Series != 0 ? u32Length >= 1 && u32Length <= SUDP_MAX_PARTS * SUDP_PAYLOAD_SIZE
                         : u32Length <= SUDP_PACKET_SIZE);
  // Every byte of the delivery is readable (ASan checks the reads).
  volatile U8 sum = 0;
  for (U32 i = 0; i < u32Length; i++) sum = static_cast<U8>(sum + pBody[i]);
  H_MEMORY_vFree(pBody);
  H_MEMORY_vFree(pMessage);
  s_u32Delivered++;
  return 0;
}

// "eth0" up and running with an address: the receiver's address check passes.
BOOLEAN Running(int, const char*, U32* pu32Flags) {
  *pu32Flags = static_cast<U32>(IFF_UP) | static_cast<U32>(IFF_RUNNING);
  return TRUE;
}
BOOLEAN Address(int, const char*, U32* pu32Address) {
  *pu32Address = htonl(INADDR_LOOPBACK);
  return TRUE;
}
void NoSleep(U32) {}
NET_SEAMS Doubles(void) {
  NET_SEAMS seams{};
  seams.HOST_NETIF_bGetFlags = Running;
  seams.HOST_NETIF_bGetAddress = Address;
  seams.L_CLOCK_Sleep = NoSleep;
  seams.L_MBOX_Send = Deliver;
  return seams;
}
const NET_SEAMS s_seams = Doubles();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  NET_vSetSeams(&s_seams);
  T_SUDP_IN_vResetSlots();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<S32> before = PoolsFree();
  s_u32Raw = data[0] & 1;
  s_u32Series = (data[0] >> 1) & 1;
  auto* pRequest = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_REGISTER)));
  pRequest->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  pRequest->doRegister = 1;
  pRequest->port = 47931;
  pRequest->mailBox = M_GMSG_TEST;
  pRequest->isRaw = s_u32Raw;
  pRequest->isMultiPacket = s_u32Series;
  pRequest->uiSourceType = 1;
  std::strcpy(pRequest->mcastAddress, "0");
  T_SUDP_IN_vHandleRequest(&pRequest->header);
  sudpReceiverContextType slots[SUDP_SLOT_COUNT];
  T_SUDP_IN_vSnapshot(slots);
  Check(slots[0].readSocket >= 0);
  U8 buffer[SUDP_RECEIVE_BUFFER_SIZE];
  for (size_t at = 1; at < size;) {
    size_t n = data[at];
    if (at + 1 < size) n |= static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (at > size) break;
    size_t available = size - at < n ? size - at : n;
    size_t read = available < SUDP_PACKET_SIZE ? available : SUDP_PACKET_SIZE;
    std::memset(buffer, 0xEE, sizeof buffer);
    std::memcpy(buffer, data + at, read);
    T_SUDP_IN_vHandleDatagram(0, buffer, static_cast<U32>(available));
    at += available;
  }
  T_SUDP_IN_vResetSlots();
  Check(PoolsFree() == before);
  return 0;
}
