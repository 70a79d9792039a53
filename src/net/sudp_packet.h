// The packet of a segmented UDP stream: a 16-byte header (message sequence number, part
// number, total parts, total length; each 32 bits little-endian) and 1024 bytes of payload.
// Every packet of a series is 1040 bytes long, the last one too.
#pragma once

#include "core/service/h_memory.h"
#include "base/types.h"

constexpr U32 SUDP_HEADER_SIZE = 16;
constexpr U32 SUDP_PAYLOAD_SIZE = 1024;
constexpr U32 SUDP_PACKET_SIZE = SUDP_HEADER_SIZE + SUDP_PAYLOAD_SIZE;
// A series must fit the largest pool block.
constexpr U32 SUDP_MAX_PARTS = H_MEMORY_MAX_BLOCK / SUDP_PAYLOAD_SIZE;
static_assert(SUDP_PACKET_SIZE == 1040);
static_assert(SUDP_MAX_PARTS == 1367);

struct SUDP_PACKET_HEADER {
  U32 u32MessageSequence;
  U32 u32PartSequence;
  U32 u32TotalParts;
  U32 u32TotalLength;
};
static_assert(sizeof(SUDP_PACKET_HEADER) == SUDP_HEADER_SIZE);

void SUDP_PACKET_vWriteHeader(const SUDP_PACKET_HEADER* pHeader, U8* pu8Out);
void SUDP_PACKET_vReadHeader(const U8* pu8In, SUDP_PACKET_HEADER* pHeader);
// ceil(length / 1024).
U32 SUDP_PACKET_u32Parts(U32 u32Length);
// Packet `part` of a message of `length` bytes as sequence `sequence` into 1040 bytes; the
// room behind a short last payload is zero.
void SUDP_PACKET_vBuild(const U8* pu8Message, U32 u32Length, U32 u32Sequence, U32 u32Part, U8* pu8Out);
