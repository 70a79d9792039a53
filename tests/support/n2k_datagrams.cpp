/*
 * Builds binary data records and packs them into seeds for two fuzz inputs. The typed helpers fill
 * a record description, which becomes a 96-byte datagram with its checksum put in last. The seed
 * builder then frames each datagram with a length and a flag byte and joins many into one string,
 * so a seed plays a whole sequence. The value seeds do not use datagrams: they are plain runs of
 * 12-byte records taken from the property table.
 */
#include "support/n2k_datagrams.h"

#include <cstring>
#include <string>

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

// Covers the bytes from offset 6 up to the end tag, leaving out the start tag, the checksum itself
// and the end tag. A 96-byte record gives 86 bytes, offsets 6 to 91. Fewer than 10 bytes would
// make the length wrap, so those return 0.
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
  // At most 63 characters are copied, to offsets 28 to 90, so the zero at offset 91 still ends the
  // longest text.
  std::memcpy(b.data() + 28, r.source.data(), r.source.size() < 63 ? r.source.size() : 63);
  s_vPut32(b, 92, 0x45448045);  // endTag
  // Must stay last: the checksum runs over the fields filled in above.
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

// Restores framing and checksum on altered bytes and leaves the payload alone. Sizes under 32 or
// not divisible by 4 are left untouched. The end tag goes to the last four bytes whatever the
// size, while the length field stays 86.
void N2K_TEST_Repair(std::vector<U8>& b) {
  if (b.size() < 32 || b.size() % 4 != 0) return;
  s_vPut32(b, 0, 0x45448083);
  s_vPut16(b, 6, 86);
  b[8] = 1;
  s_vPut32(b, b.size() - 4, 0x45448045);
  s_vPut16(b, 4, N2K_TEST_Crc(b));
}

namespace {

// One datagram of a fuzz input; flag bit 0 keeps the bytes raw, bits 1-7 advance the clock by
// 256 ms steps.
void s_vAppend(std::string& out, const std::vector<U8>& bytes, U8 flag) {
  // The size goes low byte first, then the flag, then the bytes: a 96-byte datagram begins 96, 0,
  // flag.
  out += static_cast<char>(bytes.size() & 0xFF);
  out += static_cast<char>((bytes.size() >> 8) & 0xFF);
  out += static_cast<char>(flag);
  out.append(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<FuzzSeed> N2K_TEST_FuzzSeeds(void) {
  const std::string gw = "GW\nWYQ,GW2000,Instance 0\n1011020099";
  std::vector<FuzzSeed> seeds;
  std::string categories;
  s_vAppend(categories, N2K_TEST_Heartbeat(gw), 1);
  const struct {
    U32 id;
    const char* model;
  } ids[] = {{1, "SPD2000"},   {8, "DEP2000"},   {12, "DEP2000"},  {42, "ENG2000"}, {71, "ENG2000"},
             {47, "TAN2000"},  {132, "VES2000"}, {125, "VES2000"}, {155, "ENV2000"}, {154, "ENV2000"},
             {160, "ENV2000"}, {158, "ENV2000"}, {161, "WIN2000"}, {129, "GPS2000"}, {140, "DSC2000"}};
  for (const auto& r : ids) {
    s_vAppend(categories, N2K_TEST_Float(r.id, 12.5f, std::string("GW\nWYQ,") + r.model + ",Instance 0\n1011020060"), 1);
  }
  seeds.push_back({"categories", categories});
  std::string tanks;
  for (int k = 0; k < 4; k++) {
    const std::string tank = "GW\nWYQ,TAN2000,Instance " + std::to_string(k) + "\n101102003" + std::to_string(k);
    s_vAppend(tanks, N2K_TEST_Float(46, 0.25f * static_cast<float>(k + 1), tank), 1);
    s_vAppend(tanks, N2K_TEST_Float(51, 100.0f * static_cast<float>(k + 1), tank), 1);
  }
  // The flag is 61: raw, with the clock moved on by 30 steps, or 7680 ms, and instance 0 reporting
  // again.
  s_vAppend(tanks, N2K_TEST_Float(46, 0.5f, "GW\nWYQ,TAN2000,Instance 0\n1011020030"), 1 | (30 << 1));
  seeds.push_back({"tanks", tanks});
  std::string fuel;
  for (int e = 0; e < 4; e++) {
    // Flag 17 puts 8 steps, or 2048 ms, with every engine's value.
    s_vAppend(fuel, N2K_TEST_Float(60, 10.0f + static_cast<float>(e), "GW\nWYQ,ENG2000,Instance " + std::to_string(e) + "\n1"), 1 | (8 << 1));
  }
  seeds.push_back({"fuel", fuel});
  std::string gps;
  const std::string a = "GW\nWYQ,GPS2000,Instance 0\n1011020060", b = "GW\nWYQ,GPS2000,Instance 1\n1011020067";
  // Both sources send the same set of values and differ in their instance and trailing number.
  for (const std::string& g : {a, b}) {
    s_vAppend(gps, N2K_TEST_Float(129, 25.7f, g), 1);
    s_vAppend(gps, N2K_TEST_Float(130, -80.2f, g), 1);
    s_vAppend(gps, N2K_TEST_Float(2, 36.0f, g), 1);
    s_vAppend(gps, N2K_TEST_Float(123, 90.0f, g), 1);
    s_vAppend(gps, N2K_TEST_Unsigned(136, 3, g), 1);
    s_vAppend(gps, N2K_TEST_Float(138, 1.2f, g), 1);
    s_vAppend(gps, N2K_TEST_Unsigned(146, 43200, g), 1);
    s_vAppend(gps, N2K_TEST_Unsigned(147, 1700000000, g), 1);
  }
  // Source a alone speaks again with 24 steps, or 6144 ms, on the clock, while b has no further
  // record.
  s_vAppend(gps, N2K_TEST_Float(129, 25.7f, a), 1 | (24 << 1));
  seeds.push_back({"gps", gps});
  std::string sats;
  for (U32 s = 0; s < 24; s++) {
    // Packs a flag in the top bit and two bytes below it. For s = 3 the id is 211 and the value
    // 0x801E0C00, from 30 << 16 and 12 << 8. At s = 23 the parts are 230 and 92, so they still fit
    // their bytes.
    s_vAppend(sats, N2K_TEST_Unsigned(205 + s * 2, (s % 3 == 0 ? 0x80000000u : 0) | (s * 10) << 16 | (s * 4) << 8, a), 1);
    s_vAppend(sats, N2K_TEST_Float(269 + s * 2, 30.0f + static_cast<float>(s), a), 1);
  }
  seeds.push_back({"satellites", sats});
  std::string bad;
  std::vector<U8> body = N2K_TEST_Float(8, 1.0f, "GW\nWYQ,DEP2000,Instance 0\n1");
  // One byte short, so the end tag is cut.
  s_vAppend(bad, std::vector<U8>(body.begin(), body.begin() + 95), 1);
  // Flips a bit of the source text after the checksum was made, so the two no longer agree.
  body[40] ^= 1;
  s_vAppend(bad, body, 1);
  std::vector<U8> unterminated(96, 'A');
  // The only datagram here with the raw bit clear; its 96 bytes contain no zero to end a text.
  s_vAppend(bad, unterminated, 0);
  // An empty datagram is still framed: two zero size bytes and the flag.
  s_vAppend(bad, {}, 1);
  seeds.push_back({"bad", bad});
  return seeds;
}

#include <cmath>
#include <limits>

#include "n2k/views/n2k_data_dict.h"

std::vector<FuzzSeed> N2K_TEST_ValueFuzzSeeds(void) {
  // One record per property-table id: typical, boundary and non-finite values, every unit item.
  const float values[] = {0.0f, 1.0f, -3.0f, 20.5f, 0.25f, 1013.0f, 7000.0f, 1e30f, -1e30f, 4294967296.0f,
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
  auto record = [](std::string& out, U32 id, U32 slot, U32 unitItem, U32 unitValue, float value, U32 type, U32 fuel) {
    U32 bits;
    std::memcpy(&bits, &value, 4);
    // Twelve bytes with the id and the float's bits low byte first. The other arguments keep only
    // their low byte, so a unitValue of 256 is written as 0.
    const U8 r[12] = {static_cast<U8>(id), static_cast<U8>(id >> 8), static_cast<U8>(slot), static_cast<U8>(unitItem),
                      static_cast<U8>(unitValue), 0, static_cast<U8>(type), static_cast<U8>(fuel),
                      static_cast<U8>(bits), static_cast<U8>(bits >> 8), static_cast<U8>(bits >> 16),
                      static_cast<U8>(bits >> 24)};
    out.append(reinterpret_cast<const char*>(r), sizeof r);
  };
  std::vector<FuzzSeed> seeds;
  std::string typical, edges;
  U32 n = 0;
  for (const DATA_SOURCE_PROPERTY& row : sNema2KDataProperty) {
    // The first six values are the ordinary ones; the edges take the eight from index 6,
    // non-finite ones included.
    record(typical, row.DataId, n % 18, n % 12, row.UnitType, values[n % 6], row.DataType, 0);
    // Slots run to 19 here against 17 above. Since 7 shares no factor with 20, twenty rows in a
    // row meet every slot once.
    record(edges, row.DataId, (n * 7) % 20, (n * 5) % 12, n, values[6 + n % 8], row.DataType, 0xFF);
    ++n;
  }
  seeds.push_back({"typical", typical});
  seeds.push_back({"edges", edges});
  std::string fuel;
  // Goes through all 14 values while alternating between two neighbouring ids, so each id gets
  // seven. The bound must follow the size of values.
  for (U32 i = 0; i < 14; ++i) record(fuel, DI_TIME_TO_EMPTY + (i % 2), i % 18, 8, U_USGALLONS, values[i], D_FLOAT, 0xFF);
  seeds.push_back({"fuel", fuel});
  return seeds;
}
