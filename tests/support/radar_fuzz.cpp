#include "support/radar_fuzz.h"

#include <cstring>

#include "radar/radar_msgs.h"

namespace {
void Put32(std::vector<U8>* v, size_t at, U32 x) {
  for (int k = 0; k < 4; ++k) (*v)[at + k] = static_cast<U8>(x >> (8 * k));
}
std::string Str(const std::vector<U8>& v) { return std::string(v.begin(), v.end()); }
std::vector<U8> Cat(std::initializer_list<std::vector<U8>> parts) {
  std::vector<U8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<U8> SpokeFrame(U32 n, U32 s, U32 r, U32 p, size_t total) {
  std::vector<U8> f(total, 0);
  f[0] = '{';
  if (total > 43) {
    f[37] = static_cast<U8>(n);
    f[38] = static_cast<U8>(s);
    f[39] = static_cast<U8>(s >> 8);
    f[40] = static_cast<U8>(r);
    f[41] = static_cast<U8>(r >> 8);
    f[42] = static_cast<U8>(p);
    f[43] = static_cast<U8>(p >> 8);
  }
  for (size_t i = 44; i < total; ++i) f[i] = static_cast<U8>(i * 37);
  return f;
}
}  // namespace

std::vector<U8> RADAR_FUZZ_Chunk(U8 u8Kind, const std::vector<U8>& bytes) {
  std::vector<U8> out = {u8Kind, static_cast<U8>(bytes.size()), static_cast<U8>(bytes.size() >> 8)};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<U8> RADAR_FUZZ_PulseRecord(U32 u32Position, U32 u32DataLen, U32 u32SweepsPerPacket) {
  std::vector<U8> r(4 + RADAR_DATA_RECORD_SIZE, 0);
  std::memcpy(r.data(), "CRDR", 4);
  Put32(&r, 4 + 20, 4);
  Put32(&r, 4 + 24, u32Position);
  Put32(&r, 4 + 28, u32DataLen);
  Put32(&r, 4 + 32, 1024);
  Put32(&r, 4 + 36, u32SweepsPerPacket);
  Put32(&r, 4 + 40, 3);
  Put32(&r, 4 + 44, 128);
  const std::vector<U8> frame = SpokeFrame(4, 512, 1024, u32Position, 1068);
  std::memcpy(r.data() + 4 + 48, frame.data(), frame.size());
  return r;
}

std::vector<U8> RADAR_FUZZ_ChirpRecord(U32 u32Position, U32 u32DataLen, U32 u32Spokes, U32 u32Samples, U8 u8Format) {
  const U32 len = (u32DataLen > 1500 ? 1500 : u32DataLen) + 60;
  std::vector<U8> r(8 + len, 0);
  std::memcpy(r.data(), "CRDR", 4);
  Put32(&r, 4, len);
  const size_t b = 8;
  Put32(&r, b + 20, u32Position);
  Put32(&r, b + 24, u32DataLen);
  Put32(&r, b + 28, 250);
  Put32(&r, b + 32, u32Spokes);
  Put32(&r, b + 36, 5);
  Put32(&r, b + 40, 50);
  Put32(&r, b + 44, u32Samples);
  r[b + 48] = 8;
  Put32(&r, b + 52, 200);
  r[b + 56] = u8Format;
  for (size_t i = b + 57; i < r.size(); ++i) r[i] = static_cast<U8>(i % 7 == 0 ? 0x5C : i * 13);
  return r;
}

std::vector<FuzzSeed> RADAR_FUZZ_FrameSeeds(void) {
  using V = std::vector<U8>;
  // What the pulse scanner emulator sends, in the order of a session.
  const V session = Cat({RADAR_FUZZ_Chunk(0, V{'#', 0x9A, 0x01, 0x00, 0x00}),
                         RADAR_FUZZ_Chunk(0, V{'#', 0xA9, 192, 168, 1, 10}),
                         RADAR_FUZZ_Chunk(0, V{'#', 0xFD, 255, 255, 255, 0}),
                         RADAR_FUZZ_Chunk(0, V{'#', 0xA7, 0x00, 0x1A, 0xBC, 0x0D, 0xEF, 0x99}),
                         RADAR_FUZZ_Chunk(0, V{'#', 'r', 6}), RADAR_FUZZ_Chunk(0, V{'$', 'a', 0x11}),
                         RADAR_FUZZ_Chunk(0, V{'#', 0xAB}), RADAR_FUZZ_Chunk(0, V{'#', 't', 0x11}),
                         RADAR_FUZZ_Chunk(0, SpokeFrame(4, 512, 1024, 0, 1068)),
                         RADAR_FUZZ_Chunk(0, V{'#', 0x9C, 0x00, 0x10, 0x01, 0x00}),
                         RADAR_FUZZ_Chunk(0, V{'$', 'A', '3'}), RADAR_FUZZ_Chunk(0, V{'&', 'e', 'R'})});
  const V damaged = Cat({RADAR_FUZZ_Chunk(0, SpokeFrame(255, 65535, 1024, 0, 4024)),
                         RADAR_FUZZ_Chunk(0, SpokeFrame(4, 512, 1024, 4, 1067)),
                         RADAR_FUZZ_Chunk(0, SpokeFrame(4, 512, 0, 0, 1068)), RADAR_FUZZ_Chunk(0, V{'#'}),
                         RADAR_FUZZ_Chunk(0, V{'$', 'a'}), RADAR_FUZZ_Chunk(0, V{'#', 0xA7, 1, 2})});
  const V unit = Cat({RADAR_FUZZ_Chunk(2, V{1, 0, 0, 0, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}),
                      RADAR_FUZZ_Chunk(1, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'G', 'N', 0x80, 0, 0, 0, 1}),
                      RADAR_FUZZ_Chunk(1, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'R', 'G', 0, 0, 0, 0x3E, 1}),
                      RADAR_FUZZ_Chunk(1, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'X', 'M', 1, 0, 0, 0, 1}),
                      RADAR_FUZZ_Chunk(1, V{2, 0, 0, 0, 0x8A, 0}),
                      RADAR_FUZZ_Chunk(2, V{1, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11})});
  return {{"session", Str(session)}, {"damaged-frames", Str(damaged)}, {"unit-messages", Str(unit)}};
}

std::vector<FuzzSeed> RADAR_FUZZ_PlaybackSeeds(void) {
  const std::vector<U8> pulse = Cat({RADAR_FUZZ_PulseRecord(0, 1068, 4), RADAR_FUZZ_PulseRecord(4, 1068, 4),
                                     RADAR_FUZZ_PulseRecord(1020, 1068, 4)});
  const std::vector<U8> damaged =
      Cat({RADAR_FUZZ_PulseRecord(0, 43, 4), RADAR_FUZZ_PulseRecord(4, 4273, 4),
           RADAR_FUZZ_PulseRecord(8, 0xFFFFFFFF, 4), RADAR_FUZZ_PulseRecord(12, 1068, 0xFFFFFFFF)});
  const std::vector<U8> chirp = Cat({RADAR_FUZZ_ChirpRecord(125, 256, 1, 256, 0), RADAR_FUZZ_ChirpRecord(126, 90, 1, 256, 1),
                                     RADAR_FUZZ_ChirpRecord(0, 1000, 4, 400, 0)});
  return {{"pulse-turn-start", Str(pulse)}, {"damaged-pulse-records", Str(damaged)}, {"chirp-records", Str(chirp)}};
}
