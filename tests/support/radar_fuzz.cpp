/*
 * Builds seed inputs for the radar's fuzz programs byte by byte and walks one kind of them back
 * through the CHIRP readers. Small helpers write little-endian fields and spoke frames, the chunk
 * and record builders wrap these, and the seed functions join the results into named byte strings.
 * Orderly traffic stands beside damaged input, much of it with claimed lengths that disagree with
 * the bytes present. RADAR_FUZZ_nChirpDatagrams parses the layout RADAR_FUZZ_Chunk writes, so the
 * two must change together.
 */
#include "support/radar_fuzz.h"

#include <cstring>

#include "radar/radar_msgs.h"
#include "radar/u_radar_server_chirp.h"

namespace {
// Overwrites four bytes in place, lowest byte first whatever the host's byte order: 1024 becomes
// 00 04 00 00. The vector is not grown, so it must already reach at + 4.
void Put32(std::vector<U8>* v, size_t at, U32 x) {
  for (int k = 0; k < 4; ++k) (*v)[at + k] = static_cast<U8>(x >> (8 * k));
}
// Copies by range, so zero bytes inside the data are kept and do not end the string.
std::string Str(const std::vector<U8>& v) { return std::string(v.begin(), v.end()); }
std::vector<U8> Cat(std::initializer_list<std::vector<U8>> parts) {
  std::vector<U8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A 44-byte header, then filler up to total. The arguments go into the header unchecked against
// total, which is how the damaged seeds get frames that contradict themselves. n keeps its low 8
// bits; s, r and p keep their low 16. total must be at least 1, as the first byte is written
// without a check.
std::vector<U8> SpokeFrame(U32 n, U32 s, U32 r, U32 p, size_t total) {
  std::vector<U8> f(total, 0);
  f[0] = '{';
  // Byte 43 is the last header byte, so a frame of 43 bytes or fewer is its first byte and zeros.
  if (total > 43) {
    f[37] = static_cast<U8>(n);
    f[38] = static_cast<U8>(s);
    f[39] = static_cast<U8>(s >> 8);
    f[40] = static_cast<U8>(r);
    f[41] = static_cast<U8>(r >> 8);
    f[42] = static_cast<U8>(p);
    f[43] = static_cast<U8>(p >> 8);
  }
  // 37 is odd, so the filler runs through all 256 byte values before it repeats; byte 44 is 1628,
  // kept as 0x5C.
  for (size_t i = 44; i < total; ++i) f[i] = static_cast<U8>(i * 37);
  return f;
}
}  // namespace

// The length field has 16 bits, so bytes may hold at most 65,535; beyond that the reader would
// lose its place in the chunks that follow. A 1,068-byte frame gets the length bytes 2C 04.
std::vector<U8> RADAR_FUZZ_Chunk(U8 u8Kind, const std::vector<U8>& bytes) {
  std::vector<U8> out = {u8Kind, static_cast<U8>(bytes.size()), static_cast<U8>(bytes.size() >> 8)};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// The record has a fixed size and always carries the same 1,068-byte frame, whatever u32DataLen
// says. A false length therefore damages one record without moving the start of the next. In the
// offsets below the leading 4 skips the tag.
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
  // The frame repeats the record's position, cut to 16 bits, so header and frame agree for the
  // positions used here.
  const std::vector<U8> frame = SpokeFrame(4, 512, 1024, u32Position, 1068);
  std::memcpy(r.data() + 4 + 48, frame.data(), frame.size());
  return r;
}

// Unlike a pulse record this one varies in size, and its second word tells how many bytes follow.
// For 256 data bytes that is 316, and the whole record takes 324.
std::vector<U8> RADAR_FUZZ_ChirpRecord(U32 u32Position, U32 u32DataLen, U32 u32Spokes, U32 u32Samples, U8 u8Format) {
  // The cap bounds only the bytes really present; the length field at b + 24 keeps the full
  // u32DataLen, so a huge claim does not make a huge seed.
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
  // Fills the last three header bytes as well as the data. The index counts from the start of the
  // record: byte 65 is 845, kept as 0x4D, and byte 70 is a multiple of 7 and so 0x5C, a byte the
  // run-length coded spoke below also uses.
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
  // The second frame is one byte short of its 44 + 1,024, and the third has 0 where the others
  // give 1,024. The last three stop early: the 0xA7 message has two bytes after its code where the
  // session's has six.
  const V damaged = Cat({RADAR_FUZZ_Chunk(0, SpokeFrame(255, 65535, 1024, 0, 4024)),
                         RADAR_FUZZ_Chunk(0, SpokeFrame(4, 512, 1024, 4, 1067)),
                         RADAR_FUZZ_Chunk(0, SpokeFrame(4, 512, 0, 0, 1068)), RADAR_FUZZ_Chunk(0, V{'#'}),
                         RADAR_FUZZ_Chunk(0, V{'$', 'a'}), RADAR_FUZZ_Chunk(0, V{'#', 0xA7, 1, 2})});
  // Order matters here: client 1 registers before its setting changes arrive. Client 2 then sends
  // a body cut off after six bytes, and client 1 ends with a second registration body that differs
  // only in its second word, 0 instead of 1.
  const V unit = Cat({RADAR_FUZZ_Chunk(2, V{1, 0, 0, 0, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}),
                      RADAR_FUZZ_Chunk(1, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'G', 'N', 0x80, 0, 0, 0, 1}),
                      RADAR_FUZZ_Chunk(1, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'R', 'G', 0, 0, 0, 0x3E, 1}),
                      RADAR_FUZZ_Chunk(1, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'X', 'M', 1, 0, 0, 0, 1}),
                      RADAR_FUZZ_Chunk(1, V{2, 0, 0, 0, 0x8A, 0}),
                      RADAR_FUZZ_Chunk(2, V{1, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11})});
  // What a client unit receives: the master's burst (a few settings) and its stream frames.
  const V client = Cat({RADAR_FUZZ_Chunk(4, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'S', 'R', 'M', 'C', 6, 0, 0, 0, 1}),
                        RADAR_FUZZ_Chunk(4, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'X', 'M', 1, 0, 0, 0, 1}),
                        RADAR_FUZZ_Chunk(4, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'S', 'R', 'P', 'P', 0, 0, 0xB4, 0x43, 1}),
                        RADAR_FUZZ_Chunk(4, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'S', 'R', 'S', 'B', 100, 0, 0, 0, 1}),
                        RADAR_FUZZ_Chunk(4, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'S', 'R', 'S', 'E', 200, 0, 0, 0, 1}),
                        RADAR_FUZZ_Chunk(4, V{1, 0, 0, 0, 0x8A, 0, 0, 0, 'C', 'R', 'X', 'T', 1, 0, 0, 0, 1}),
                        RADAR_FUZZ_Chunk(3, SpokeFrame(4, 512, 1024, 0, 1068)),
                        RADAR_FUZZ_Chunk(3, SpokeFrame(4, 512, 1024, 4, 1067)),
                        RADAR_FUZZ_Chunk(3, V{'#', 0x9C, 0x00, 0x10, 0x01, 0x00}), RADAR_FUZZ_Chunk(3, V{'&', 0x20}),
                        RADAR_FUZZ_Chunk(3, V{'?'})});
  return {{"session", Str(session)},
          {"damaged-frames", Str(damaged)},
          {"unit-messages", Str(unit)},
          {"client", Str(client)}};
}

std::vector<FuzzSeed> RADAR_FUZZ_PlaybackSeeds(void) {
  // Positions go up in steps of the four sweeps per packet; 1020 + 4 reaches 1024, the value each
  // pulse record holds at offset 32.
  const std::vector<U8> pulse = Cat({RADAR_FUZZ_PulseRecord(0, 1068, 4), RADAR_FUZZ_PulseRecord(4, 1068, 4),
                                     RADAR_FUZZ_PulseRecord(1020, 1068, 4)});
  // The claimed lengths sit just outside the limits: 43 is one less than a frame header, and 4,273
  // is one more than the 4,320 - 48 = 4,272 bytes left after the record's header. The other two
  // put the largest 32-bit value in the length and in the sweep count, where added offsets can
  // wrap.
  const std::vector<U8> damaged =
      Cat({RADAR_FUZZ_PulseRecord(0, 43, 4), RADAR_FUZZ_PulseRecord(4, 4273, 4),
           RADAR_FUZZ_PulseRecord(8, 0xFFFFFFFF, 4), RADAR_FUZZ_PulseRecord(12, 1068, 0xFFFFFFFF)});
  // The first record has one byte per sample, 1 x 256. The third claims 4 x 400 = 1,600 samples in
  // the same format but brings only 1,000 bytes.
  const std::vector<U8> chirp = Cat({RADAR_FUZZ_ChirpRecord(125, 256, 1, 256, 0), RADAR_FUZZ_ChirpRecord(126, 90, 1, 256, 1),
                                     RADAR_FUZZ_ChirpRecord(0, 1000, 4, 400, 0)});
  return {{"pulse-turn-start", Str(pulse)}, {"damaged-pulse-records", Str(damaged)}, {"chirp-records", Str(chirp)}};
}

// The kind byte is skipped, so chunks of any kind are read as CHIRP datagrams. Each round moves on
// by at least the three header bytes, so the loop ends on any input; one or two left-over bytes
// are ignored.
int RADAR_FUZZ_nChirpDatagrams(const U8* pu8, size_t size) {
  int taken = 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const size_t want = static_cast<size_t>(pu8[at + 1] | pu8[at + 2] << 8);
    at += 3;
    // A length beyond the input is cut to what is left: a chunk claiming 100 bytes in a 10-byte
    // input gives a datagram of 7.
    const size_t n = want < size - at ? want : size - at;
    const U8* d = pu8 + at;
    const U32 len = static_cast<U32>(n);
    // Moves on before the code is read, so that the continue below cannot visit the same chunk
    // twice.
    at += n;
    U32 code = 0;
    if (!U_RADAR_SERVER_CHIRP_bCode(d, len, &code)) continue;
    bool ok = false;
    switch (code) {
      case CHIRP_MSG_SERVICE_INFO: {
        CHIRP_SERVICE_INFO o{};
        ok = U_RADAR_SERVER_CHIRP_bReadServiceInfo(d, len, &o) != 0;
        break;
      }
      case CHIRP_MSG_UNIT_INFO: {
        CHIRP_UNIT_INFO o{};
        ok = U_RADAR_SERVER_CHIRP_bReadUnitInfo(d, len, &o) != 0;
        // A unit name may fill 32 bytes, so the 33rd must be the terminator. The trap stops the
        // program, which the fuzzer reports as a crash.
        if (ok && o.cName[32] != 0) __builtin_trap();
        break;
      }
      case CHIRP_MSG_ATTRIBUTES: {
        CHIRP_ATTRIBUTES o{};
        ok = U_RADAR_SERVER_CHIRP_bReadAttributes(d, len, &o) != 0;
        break;
      }
      case CHIRP_MSG_STATUS: {
        CHIRP_STATUS o{};
        ok = U_RADAR_SERVER_CHIRP_bReadStatus(d, len, &o) != 0;
        break;
      }
      case CHIRP_MSG_SPOKE: {
        CHIRP_SPOKE o{};
        ok = U_RADAR_SERVER_CHIRP_bReadSpoke(d, len, &o) != 0;
        if (ok) {
          // Touches each byte the reader vouched for, so a memory checker sees a length that runs
          // past the datagram. The volatile sum keeps the compiler from dropping the reads.
          volatile U32 sum = 0;
          for (U32 i = 0; i < o.u16DataLength; i++) sum = sum + o.pu8Data[i];
        }
        break;
      }
      case CHIRP_MSG_RADAR_MODE: {
        U8 mode = 0;
        ok = U_RADAR_SERVER_CHIRP_bReadRadarMode(d, len, &mode) != 0;
        break;
      }
      case CHIRP_MSG_NVM_READ_RESPONSE: {
        CHIRP_NVM_RESPONSE o{};
        ok = U_RADAR_SERVER_CHIRP_bReadNvmResponse(d, len, &o) != 0;
        // The text must not be longer than the length the reader reports with it.
        if (ok && std::strlen(o.acText) > o.u8Length) __builtin_trap();
        break;
      }
      // Codes without a reader here, such as CHIRP_MSG_WA_STATUS, leave ok false and are not
      // counted.
      default:
        break;
    }
    if (ok) taken++;
  }
  return taken;
}

namespace {
// Each pair is a value and its width in bytes, at most 4 because the shift must stay below 32.
// {2575, 2} gives 0F 0A.
std::vector<U8> Le(std::initializer_list<std::pair<U32, int>> fields) {
  std::vector<U8> b;
  for (const auto& f : fields)
    for (int i = 0; i < f.second; i++) b.push_back(static_cast<U8>(f.first >> (8 * i)));
  return b;
}
}  // namespace

std::vector<FuzzSeed> RADAR_FUZZ_ChirpSeeds(void) {
  using V = std::vector<U8>;
  // What a scanner and its adaptor send, in the order of a session.
  const V service = Le({{0, 4}, {7, 4}, {42, 4}, {1, 2}, {3000, 2}, {0, 2}, {16, 2}, {0xEF010203u, 4}, {2575, 2},
                        {0, 2}, {0x0A01020Au, 4}, {5801, 2}, {0, 2}});
  const V adaptor = Le({{0, 4}, {8, 4}, {41, 4}, {1, 2}, {3000, 2}, {0, 2}, {16, 2}, {0, 4}, {0, 2}, {0, 2},
                        {0x0A01020Bu, 4}, {5802, 2}, {0, 2}});
  V unit = Le({{1, 4}, {83, 4}, {7, 4}, {0x0102, 4}, {0x0A01020Au, 4}});
  // Fills all 32 name bytes and leaves no terminator, the case the check on cName[32] above is
  // for.
  unit.resize(unit.size() + 32, 'R');
  const V unitTail = Le({{12, 2}, {0, 2}});
  unit.insert(unit.end(), unitTail.begin(), unitTail.end());
  V attributes = Le({{CHIRP_MSG_ATTRIBUTES, 4}});
  for (int i = 0; i < 16; i++) attributes.push_back(static_cast<U8>('A' + i));
  attributes.resize(4 + 64, 0);
  V status(CHIRP_STATUS_BYTES, 0);
  // The code is set byte by byte, low byte first. Later indexes written as 4 + n count from the
  // end of this four-byte code.
  status[0] = 0x02;
  status[2] = 0x28;
  status[4] = QUANTUM_MODE_TRANSMITTING;
  status[4 + 16] = 4;
  // These fields take 20 bytes, the last two being the data length; the 256 bytes added next match
  // it.
  V spoke = Le({{CHIRP_MSG_SPOKE, 4}, {1, 2}, {0, 1}, {1, 1}, {256, 2}, {250, 2}, {4, 1}, {0, 1}, {1852, 2}, {0, 2},
                {256, 2}});
  spoke.resize(spoke.size() + 256, 0x35);
  const V mode = Le({{CHIRP_MSG_RADAR_MODE, 4}, {1, 1}});
  V nvm = Le({{CHIRP_MSG_NVM_READ_RESPONSE, 4}, {1, 4}, {0x4800000Eu, 4}, {0, 1}, {8, 1}});
  // Six characters and two zeros make up the length of 8 given in the byte before them.
  for (char c : std::string("947101")) nvm.push_back(static_cast<U8>(c));
  nvm.resize(nvm.size() + 2, 0);
  const V wa = Le({{CHIRP_MSG_WA_STATUS, 4}, {0, 4}});
  const V session = Cat({RADAR_FUZZ_Chunk(0, service), RADAR_FUZZ_Chunk(0, adaptor), RADAR_FUZZ_Chunk(0, unit),
                         RADAR_FUZZ_Chunk(0, attributes), RADAR_FUZZ_Chunk(0, status), RADAR_FUZZ_Chunk(0, mode),
                         RADAR_FUZZ_Chunk(0, spoke), RADAR_FUZZ_Chunk(0, nvm), RADAR_FUZZ_Chunk(0, wa)});
  // Damaged: a spoke claiming 65,535 bytes, one 10 bytes short, a status cut short, an NVM text
  // longer than its datagram.
  V bigSpoke = spoke, shortSpoke = spoke, nvmLong = nvm;
  // Bytes 18 and 19 are the data length, so the claim becomes 65,535 while 256 bytes follow.
  bigSpoke[18] = 0xFF;
  bigSpoke[19] = 0xFF;
  shortSpoke.resize(shortSpoke.size() - 10);
  // Byte 13 is the text length, now 200 with only 8 bytes behind it.
  nvmLong[13] = 200;
  const V damaged = Cat({RADAR_FUZZ_Chunk(0, bigSpoke), RADAR_FUZZ_Chunk(0, shortSpoke),
                         RADAR_FUZZ_Chunk(0, V(status.begin(), status.begin() + 100)), RADAR_FUZZ_Chunk(0, nvmLong),
                         RADAR_FUZZ_Chunk(0, V{0x01, 0x00})});
  // An exchange as radarpeer chirp has it with a unit: its announcements (control 10.237.7.2:50100,
  // adaptor :50101, data group 232.1.243.1:2574), a status after "set mode transmitting" and a
  // run-length coded spoke, then silence broken by a radar-mode report.
  const V peer42 = Le({{0, 4}, {1, 4}, {42, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0xE801F301u, 4}, {2574, 2}, {0, 2},
                       {0x0AED0702u, 4}, {50100, 2}});
  const V peer41 = Le({{0, 4}, {1, 4}, {41, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 2}, {0, 2},
                       {0x0AED0702u, 4}, {50101, 2}});
  V peerStatus(CHIRP_STATUS_BYTES, 0);
  peerStatus[0] = 0x02;
  peerStatus[2] = 0x28;
  peerStatus[4] = QUANTUM_MODE_TRANSMITTING;
  peerStatus[4 + 4] = 3;
  peerStatus[4 + 5] = 30;
  peerStatus[4 + 16] = 6;
  peerStatus[4 + 18] = 1;
  peerStatus[4 + 20] = 1;
  peerStatus[4 + 22] = 1;
  // The last field, 15, is the number of bytes in rleData; change both together or the spoke is no
  // longer whole.
  V rle = Le({{CHIRP_MSG_SPOKE, 4}, {7, 2}, {1, 1}, {1, 1}, {256, 2}, {250, 2}, {8, 1}, {0, 1}, {200, 2}, {17, 2},
              {15, 2}});
  const V rleData = {0x5C, 120, 0x00, 0x11, 0x22, 0x5C, 100, 0x77, 0x5C, 1, 0x5C, 0x5C, 33, 0x00, 0x10};
  rle.insert(rle.end(), rleData.begin(), rleData.end());
  const V exchange = Cat({RADAR_FUZZ_Chunk(0, peer42), RADAR_FUZZ_Chunk(0, peer41), RADAR_FUZZ_Chunk(0, unit),
                          RADAR_FUZZ_Chunk(0, attributes), RADAR_FUZZ_Chunk(0, peerStatus), RADAR_FUZZ_Chunk(0, rle),
                          RADAR_FUZZ_Chunk(0, rle), RADAR_FUZZ_Chunk(0, mode)});
  return {{"session", Str(session)}, {"damaged", Str(damaged)}, {"radarpeer-exchange", Str(exchange)}};
}
