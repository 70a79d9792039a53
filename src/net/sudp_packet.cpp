/*
 * Packs and unpacks the stream header byte by byte, so the wire order holds on a machine of either
 * byte order, and cuts one packet at a time out of a message held whole in memory.
 */
#include "net/sudp_packet.h"

#include <cstring>

namespace {
void s_vPut32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}
U32 s_u32Get32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
}  // namespace

void SUDP_PACKET_vWriteHeader(const SUDP_PACKET_HEADER* pHeader, U8* pu8Out) {
  s_vPut32(pu8Out + 0, pHeader->u32MessageSequence);
  s_vPut32(pu8Out + 4, pHeader->u32PartSequence);
  s_vPut32(pu8Out + 8, pHeader->u32TotalParts);
  s_vPut32(pu8Out + 12, pHeader->u32TotalLength);
}

void SUDP_PACKET_vReadHeader(const U8* pu8In, SUDP_PACKET_HEADER* pHeader) {
  pHeader->u32MessageSequence = s_u32Get32(pu8In + 0);
  pHeader->u32PartSequence = s_u32Get32(pu8In + 4);
  pHeader->u32TotalParts = s_u32Get32(pu8In + 8);
  pHeader->u32TotalLength = s_u32Get32(pu8In + 12);
}

// Summed in 64 bits so that a length near 2^32 does not wrap; 0 gives 0 parts, 1024 gives 1 and
// 1025 gives 2.
U32 SUDP_PACKET_u32Parts(U32 u32Length) {
  return static_cast<U32>((static_cast<U64>(u32Length) + SUDP_PAYLOAD_SIZE - 1) / SUDP_PAYLOAD_SIZE);
}

void SUDP_PACKET_vBuild(const U8* pu8Message, U32 u32Length, U32 u32Sequence, U32 u32Part, U8* pu8Out) {
  const SUDP_PACKET_HEADER header = {u32Sequence, u32Part, SUDP_PACKET_u32Parts(u32Length), u32Length};
  SUDP_PACKET_vWriteHeader(&header, pu8Out);
  const U64 offset = static_cast<U64>(u32Part) * SUDP_PAYLOAD_SIZE;
  U32 u32Take = 0;
  // For 2500 bytes, part 2 starts at 2048, takes 452 bytes and leaves 572 to be zeroed. A part
  // past the end copies nothing and is all zero.
  if (offset < u32Length) {
    const U64 remaining = u32Length - offset;
    u32Take = static_cast<U32>(remaining < SUDP_PAYLOAD_SIZE ? remaining : SUDP_PAYLOAD_SIZE);
    std::memcpy(pu8Out + SUDP_HEADER_SIZE, pu8Message + offset, u32Take);
  }
  std::memset(pu8Out + SUDP_HEADER_SIZE + u32Take, 0, SUDP_PAYLOAD_SIZE - u32Take);
}
