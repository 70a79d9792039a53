/*
 * Computes a 16-bit CRC from a table built at compile time. U_CRC16_u16CrcByte does all the
 * register work; the buffer and word functions only chain it, so a message can be fed in pieces
 * through the caller's CRC variable.
 */
#include "board/util/u_crc16.h"

#include <array>

namespace {

constexpr std::array<U16, 256> s_makeTable(void) {
  std::array<U16, 256> table{};
  for (U32 i = 0; i < 256; i++) {
    U32 crc = i << 8;
    // Bits shifted past bit 15 pile up in the U32, but the test looks at bit 15 alone and the cast
    // below drops them.
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<U16>(crc);
  }
  return table;
}

constexpr std::array<U16, 256> s_CRCTab = s_makeTable();
static_assert(s_CRCTab[1] == 0x1021 && s_CRCTab[2] == 0x2042 && s_CRCTab[255] == 0x1EF0);

}  // namespace

U16 U_CRC16_u16CrcByte(U8 u8_DataByte, U16 u16_Crc) {
  return static_cast<U16>(((u16_Crc << 8) | u8_DataByte) ^ s_CRCTab[u16_Crc >> 8]);
}

void U_CRC16_vCrc16(U16* u16_Crc, const U8* u8_DataPtr, U16 u16_NumberBytes, BOOLEAN bInitCrcFlag) {
  if (u16_Crc == nullptr) return;
  if (bInitCrcFlag) *u16_Crc = 0;
  // Tested after the reset, so a null data pointer with the flag set still leaves a CRC of 0.
  if (u8_DataPtr == nullptr) return;
  U16 crc = *u16_Crc;
  for (U32 i = 0; i < u16_NumberBytes; i++) crc = U_CRC16_u16CrcByte(u8_DataPtr[i], crc);
  *u16_Crc = crc;
}

void U_CRC16_vCrcU16HighLow(U16* u16_Crc, const U16* u16_DataPtr, BOOLEAN bInitCrcFlag) {
  if (u16_Crc == nullptr) return;
  if (bInitCrcFlag) *u16_Crc = 0;
  if (u16_DataPtr == nullptr) return;
  U16 value = *u16_DataPtr;
  *u16_Crc = U_CRC16_u16CrcByte(static_cast<U8>(value & 0xFF), U_CRC16_u16CrcByte(static_cast<U8>(value >> 8), *u16_Crc));
}

U16 U_CRC16_u16TableEntry(U8 u8Index) { return s_CRCTab[u8Index]; }
