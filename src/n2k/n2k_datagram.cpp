/*
 * Reads and writes little-endian fields byte by byte, and checks a received datagram before its
 * fields are handed on. N2K_DATAGRAM_eCheck works on its own copy and stops at the first failed
 * test, so *pRecord is written only for an accepted datagram. Going through single bytes makes the
 * result independent of the processor's byte order and alignment.
 */
#include "n2k/n2k_datagram.h"

#include <cstring>

#include "board/util/u_crc16.h"

U16 N2K_DATAGRAM_u16Get(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 N2K_DATAGRAM_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
void N2K_DATAGRAM_vPut16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void N2K_DATAGRAM_vPut32(U8* p, U32 v) {
  // The lowest byte goes first: 0x45448083 is stored as 83 80 44 45.
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}

N2K_VERDICT N2K_DATAGRAM_eCheck(const U8* pu8Bytes, U32 u32Length, ETH_SINGLE_DATA_ITEM_PACKET* pRecord) {
  // The upper bound protects the copy into work, and the lower one keeps u32Length - 10 below from
  // wrapping.
  if (pu8Bytes == nullptr || u32Length < N2K_MIN_DATAGRAM || (u32Length % 4) != 0 ||
      u32Length > N2K_WORK_BUFFER_SIZE) {
    return N2K_BAD_LENGTH;
  }
  U8 work[N2K_WORK_BUFFER_SIZE] = {};
  std::memcpy(work, pu8Bytes, u32Length);
  if (N2K_DATAGRAM_u32Get(work + N2K_OFF_START_TAG) != N2K_START_TAG ||
      N2K_DATAGRAM_u32Get(work + u32Length - 4) != N2K_END_TAG) {
    return N2K_BAD_FRAMING;
  }
  U16 crc = 0;
  // The 10 bytes left out are the start tag (4), the CRC itself (2) and the end tag (4): 96 - 10 =
  // 86.
  U_CRC16_vCrc16(&crc, work + N2K_OFF_LEN, static_cast<U16>(u32Length - 10), TRUE);
  if (crc != N2K_DATAGRAM_u16Get(work + N2K_OFF_CRC)) return N2K_BAD_CRC;
  if (work[N2K_OFF_VERSION] != N2K_VERSION || N2K_DATAGRAM_u16Get(work + N2K_OFF_LEN) != N2K_CRC_LENGTH) {
    return N2K_BAD_HEADER;
  }
  if (N2K_DATAGRAM_u32Get(work + N2K_OFF_DATA_ID) > DI_MAX) return N2K_BAD_DATA_ID;
  // A NUL inside the field lets later code treat sourceInfo as a C string.
  if (std::memchr(work + N2K_OFF_SOURCE_INFO, '\0', N2K_SOURCE_TEXT_SIZE) == nullptr) return N2K_UNTERMINATED;
  if (pRecord != nullptr) {
    pRecord->startTag = N2K_DATAGRAM_u32Get(work + N2K_OFF_START_TAG);
    pRecord->crc = N2K_DATAGRAM_u16Get(work + N2K_OFF_CRC);
    pRecord->len = N2K_DATAGRAM_u16Get(work + N2K_OFF_LEN);
    pRecord->version = work[N2K_OFF_VERSION];
    pRecord->packetType = work[N2K_OFF_PACKET_TYPE];
    pRecord->sourceType = work[N2K_OFF_SOURCE_TYPE];
    pRecord->dataType = work[N2K_OFF_DATA_TYPE];
    pRecord->ip = N2K_DATAGRAM_u32Get(work + N2K_OFF_IP);
    pRecord->sequence = N2K_DATAGRAM_u32Get(work + N2K_OFF_SEQUENCE);
    pRecord->value = N2K_DATAGRAM_u32Get(work + N2K_OFF_VALUE);
    pRecord->dataId = N2K_DATAGRAM_u32Get(work + N2K_OFF_DATA_ID);
    std::memcpy(pRecord->sourceInfo, work + N2K_OFF_SOURCE_INFO, N2K_SOURCE_TEXT_SIZE);
    pRecord->endTag = N2K_DATAGRAM_u32Get(work + N2K_OFF_END_TAG);
  }
  return N2K_ACCEPTED;
}
