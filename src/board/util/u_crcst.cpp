/*
 * Computes a CRC-32 over 32-bit words, four table steps per word, with a table built at compile
 * time.
 */
#include "board/util/u_crcst.h"

#include <array>

namespace {

constexpr std::array<U32, 256> s_makeTable(void) {
  std::array<U32, 256> table{};
  for (U32 i = 0; i < 256; i++) {
    U32 crc = i << 24;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<U32, 256> s_au32CrcTable = s_makeTable();
static_assert(s_au32CrcTable[1] == 0x04C11DB7u);

}  // namespace

U32 U_CRCST_u32Calc(U32 u32Crc, const U32* pu32Data, int nLen) {
  if (pu32Data == nullptr) return u32Crc;
  for (int i = 0; i < nLen; i++) {
    U32 word = pu32Data[i];
    for (int shift = 24; shift >= 0; shift -= 8) {
      U8 byte = static_cast<U8>(word >> shift);
      // Starting from 0, the word 1 feeds three zero bytes that leave the register 0; its last
      // byte then picks entry 1 and gives 0x04C11DB7.
      u32Crc = s_au32CrcTable[(u32Crc >> 24) ^ byte] ^ (u32Crc << 8);
    }
  }
  return u32Crc;
}

U32 U_CRCST_u32TableEntry(U8 u8Index) { return s_au32CrcTable[u8Index]; }
