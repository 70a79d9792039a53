#include "support/n2k_datagrams.h"

#include <cstring>

#include "board/util/u_crc16.h"

namespace {

void s_vPut16(std::vector<U8>& b, size_t at, U16 v) {
  b[at] = static_cast<U8>(v);
  b[at + 1] = static_cast<U8>(v >> 8);
}
void s_vPut32(std::vector<U8>& b, size_t at, U32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<U8>(v >> (8 * i));
}

}  // namespace

U16 N2K_TEST_Crc(const std::vector<U8>& bytes) {
  U16 crc = 0;
  if (bytes.size() < 10) return 0;
  U_CRC16_vCrc16(&crc, bytes.data() + 6, static_cast<U16>(bytes.size() - 10), TRUE);
  return crc;
}

std::vector<U8> N2K_TEST_Record(const N2kRecord& r) {
  std::vector<U8> b(96, 0);
  s_vPut32(b, 0, 0x45448083);  // startTag
  s_vPut16(b, 6, 86);          // len
  b[8] = 1;                    // version
  b[9] = r.packetType;
  b[10] = r.sourceType;
  b[11] = r.dataType;
  s_vPut32(b, 12, r.ip);
  s_vPut32(b, 16, r.sequence);
  s_vPut32(b, 20, r.value);
  s_vPut32(b, 24, r.dataId);
  std::memcpy(b.data() + 28, r.source.data(), r.source.size() < 63 ? r.source.size() : 63);
  s_vPut32(b, 92, 0x45448045);  // endTag
  s_vPut16(b, 4, N2K_TEST_Crc(b));
  return b;
}

U32 N2K_TEST_FloatBits(float f) {
  U32 u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

std::vector<U8> N2K_TEST_Float(U32 dataId, float f, const std::string& source) {
  N2kRecord r;
  r.dataId = dataId;
  r.dataType = 28;
  r.value = N2K_TEST_FloatBits(f);
  r.source = source;
  return N2K_TEST_Record(r);
}

std::vector<U8> N2K_TEST_Unsigned(U32 dataId, U32 u, const std::string& source) {
  N2kRecord r;
  r.dataId = dataId;
  r.dataType = 30;
  r.value = u;
  r.source = source;
  return N2K_TEST_Record(r);
}

std::vector<U8> N2K_TEST_Heartbeat(const std::string& source) { return N2K_TEST_Unsigned(333, 0xaa55a55a, source); }

void N2K_TEST_Repair(std::vector<U8>& b) {
  if (b.size() < 32 || b.size() % 4 != 0) return;
  s_vPut32(b, 0, 0x45448083);
  s_vPut16(b, 6, 86);
  b[8] = 1;
  s_vPut32(b, b.size() - 4, 0x45448045);
  s_vPut16(b, 4, N2K_TEST_Crc(b));
}
