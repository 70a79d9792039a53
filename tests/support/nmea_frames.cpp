/*
 * Builds receiver frames byte by byte, with correct lengths and checksums, and from them the named
 * inputs for the serial fuzz targets. Three framing functions wrap a text or payload; the message
 * functions fill a zeroed payload at fixed offsets and pass it to one of them. Damaged inputs are
 * made by cutting or joining finished frames, so a cut frame still announces its full length.
 */
#include "support/nmea_frames.h"

#include <cstdio>

namespace {

// Overwrites four bytes in place, so p must already reach to at + 4. 123456 is 0x0001E240 and
// becomes 40 E2 01 00.
void PutLE32(NmeaBytes& p, size_t at, U32 v) {
  for (int i = 0; i < 4; i++) p[at + i] = static_cast<U8>(v >> (8 * i));
}

}  // namespace

std::string NMEA_FRAMES_Sentence(const std::string& text, char start, bool lowerHex) {
  U8 sum = 0;
  // The start character and the star are left out of the sum. The whole sentence is six characters
  // longer than its text.
  for (char c : text) sum ^= static_cast<U8>(c);
  char hex[3];
  snprintf(hex, sizeof(hex), lowerHex ? "%02x" : "%02X", sum);
  return std::string(1, start) + text + "*" + hex + "\r\n";
}

NmeaBytes NMEA_FRAMES_Ubx(U8 u8Class, U8 u8Id, const NmeaBytes& payload) {
  NmeaBytes f = {0xB5, 0x62, u8Class, u8Id, static_cast<U8>(payload.size() & 0xFF),
                 static_cast<U8>(payload.size() >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  U8 a = 0, b = 0;
  // Starts at 2 to leave out the two sync bytes. The second sum adds the first one after its
  // update, so the order of the two lines matters. For 05 01 02 00 06 01 the sums are 0F and 38.
  for (size_t i = 2; i < f.size(); i++) {
    a = static_cast<U8>(a + f[i]);
    b = static_cast<U8>(b + a);
  }
  f.push_back(a);
  f.push_back(b);
  return f;
}

NmeaBytes NMEA_FRAMES_Sirf(const NmeaBytes& payload) {
  NmeaBytes f = {0xA0, 0xA2, static_cast<U8>(payload.size() >> 8), static_cast<U8>(payload.size() & 0xFF)};
  U32 sum = 0;
  for (U8 c : payload) sum += c;
  // The top bit is cleared because the sum has 15 bits. A payload of 144 bytes of 0x02 adds up to
  // 288, or 0x0120, and is sent as 01 20.
  sum &= 0x7FFF;
  f.insert(f.end(), payload.begin(), payload.end());
  f.push_back(static_cast<U8>(sum >> 8));
  f.push_back(static_cast<U8>(sum & 0xFF));
  f.push_back(0xB0);
  f.push_back(0xB3);
  return f;
}

NmeaBytes NMEA_FRAMES_UbxPosLLH(U32 u32HorizontalAccuracyMm, size_t payloadSize) {
  NmeaBytes p(28, 0);
  PutLE32(p, 0, 123456);       // time of week
  PutLE32(p, 4, static_cast<U32>(-1222500000));  // longitude, 1e-7 degree (-122.25)
  PutLE32(p, 8, 475000000);    // latitude (47.5)
  PutLE32(p, 20, u32HorizontalAccuracyMm);
  // Cut after the fields are written, since PutLE32 needs the full 28 bytes, and before framing,
  // so that length and checksum fit the shortened payload. A size above 28 adds zeros.
  p.resize(payloadSize);
  return NMEA_FRAMES_Ubx(0x01, 0x02, p);
}

NmeaBytes NMEA_FRAMES_UbxVelNED(S32 s32North, S32 s32East, U32 u32CourseAccuracy) {
  // Fields not set below stay zero; the course accuracy fills the last four bytes, 32 to 35.
  NmeaBytes p(36, 0);
  PutLE32(p, 4, static_cast<U32>(s32North));
  PutLE32(p, 8, static_cast<U32>(s32East));
  PutLE32(p, 32, u32CourseAccuracy);
  return NMEA_FRAMES_Ubx(0x01, 0x12, p);
}

NmeaBytes NMEA_FRAMES_Sirf41(U32 u32ErrorCm) {
  NmeaBytes p(91, 0);
  p[0] = 41;
  // High byte first, unlike the UBX payloads: 1234 is 0x04D2 and is stored as 00 00 04 D2 at
  // offsets 46 to 49.
  for (int i = 0; i < 4; i++) p[46 + i] = static_cast<U8>(u32ErrorCm >> (24 - 8 * i));
  return NMEA_FRAMES_Sirf(p);
}

// Both conversions go by length, so NUL bytes inside a frame are kept.
std::string NMEA_FRAMES_Text(const NmeaBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
NmeaBytes NMEA_FRAMES_Bytes(const std::string& text) { return NmeaBytes(text.begin(), text.end()); }

std::vector<std::pair<std::string, NmeaBytes>> NMEA_FRAMES_Seeds(void) {
  std::vector<std::pair<std::string, NmeaBytes>> seeds;
  const std::string gga = NMEA_FRAMES_Sentence("GPGGA,102030,4730.0000,N,12215.0000,W,1,08,0.9,12.3,M,,M,,");
  const std::string rmc = NMEA_FRAMES_Sentence("GPRMC,102030,A,4730.0000,N,12215.0000,W,6.5,123.4,140621,,");
  const std::string vdm = NMEA_FRAMES_Sentence("AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", '!');
  seeds.push_back({"sentences", NMEA_FRAMES_Bytes(gga + rmc + vdm)});
  // Written by hand because NMEA_FRAMES_Sentence would add a star and a checksum.
  seeds.push_back({"unchecked", NMEA_FRAMES_Bytes("$GPGLL,4730.0000,N,12215.0000,W,102030,A\r\n")});
  // The whole sentence is 152 characters here and 153 in the next seed. An even number of equal
  // letters cancels out to checksum 00, an odd number leaves 41.
  seeds.push_back({"sentence_146", NMEA_FRAMES_Bytes(NMEA_FRAMES_Sentence(std::string(146, 'A')))});
  seeds.push_back({"sentence_147", NMEA_FRAMES_Bytes(NMEA_FRAMES_Sentence(std::string(147, 'A')))});
  // Ends with the carriage return alone, without a line feed.
  seeds.push_back({"unchecked_150", NMEA_FRAMES_Bytes("$" + std::string(150, 'B') + "\r")});
  // The first sentence breaks off after 30 characters and runs straight into the second, which
  // lacks its last checksum digit and the line end.
  seeds.push_back({"truncated", NMEA_FRAMES_Bytes(gga.substr(0, 30) + rmc.substr(0, rmc.size() - 3))});
  NmeaBytes binary = NMEA_FRAMES_UbxPosLLH(2500);
  NmeaBytes velned = NMEA_FRAMES_UbxVelNED(100, 100, 100000);
  binary.insert(binary.end(), velned.begin(), velned.end());
  NmeaBytes sirf = NMEA_FRAMES_Sirf41(1234);
  binary.insert(binary.end(), sirf.begin(), sirf.end());
  seeds.push_back({"binary", binary});
  // Framing adds eight bytes in both binary formats: the UBX seeds are 150 and 151 bytes long, the
  // SiRF seeds 152 and 153.
  seeds.push_back({"ubx_142", NMEA_FRAMES_Ubx(0x06, 0x41, NmeaBytes(142, 0x5A))});
  seeds.push_back({"ubx_143", NMEA_FRAMES_Ubx(0x06, 0x41, NmeaBytes(143, 0x5A))});
  seeds.push_back({"sirf_144", NMEA_FRAMES_Sirf(NmeaBytes(144, 0x02))});
  seeds.push_back({"sirf_145", NMEA_FRAMES_Sirf(NmeaBytes(145, 0x02))});
  NmeaBytes cut = NMEA_FRAMES_UbxVelNED(5, 0, 0);
  // Removes both checksum bytes and the last three payload bytes while the length field still says
  // 36, so a reader that trusts it takes the missing bytes from what follows.
  cut.resize(cut.size() - 5);
  NmeaBytes mixed = cut;
  // Two stray bytes, a SiRF start pair with no frame behind it, the first UBX sync byte alone and
  // an extra dollar sign, then a whole sentence by which a reader can find its way back.
  const NmeaBytes tail = NMEA_FRAMES_Bytes("\x01\xff\xa0\xa2\xb5$" + gga);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  seeds.push_back({"mixed", mixed});
  // The receivers' answers to the configuration: a UBX acknowledgement and refusal of a rate
  // change, and a u-blox time-of-day answer.
  seeds.push_back({"ubx_ack", NMEA_FRAMES_Ubx(0x05, 0x01, NmeaBytes{0x06, 0x01})});
  seeds.push_back({"ubx_nak", NMEA_FRAMES_Ubx(0x05, 0x00, NmeaBytes{0x06, 0x3E})});
  seeds.push_back({"pubx_time", NMEA_FRAMES_Bytes(NMEA_FRAMES_Sentence("PUBX,04,102030.00,121225,123456.00,2396,18,0,-1234,21"))});
  return seeds;
}

// The texts become full sentences through NMEA_FRAMES_Sentence; the AIS kinds VDM, VDO, BBM and
// ABM start with "!" instead of its default "$". DUVO151 appears twice because its number of
// fields differs: three values after the first field in one, seven in the other.
std::vector<std::pair<std::string, std::string>> NMEA_FRAMES_ParserSentences(void) {
  return {
      {"rmc", "GPRMC,102030.00,A,4807.038,N,01131.000,E,022.4,084.4,140621,003.1,W"},
      {"gga", "GPGGA,102030.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,2.5,0031"},
      {"hdt", "HEHDT,123.4,T"},
      {"hdm", "HCHDM,122.0,M"},
      {"hdg", "HCHDG,10.0,0.0,E,5.0,W"},
      {"rot", "TIROT,-3.5,A"},
      {"gsv", "GPGSV,2,1,07,04,40,083,46,05,17,308,41,12,45,300,38,14,22,228,45"},
      {"glgsv", "GLGSV,1,1,02,70,10,010,20,71,55,120,33"},
      {"gsa", "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"},
      {"gngsa", "GNGSA,A,3,04,05,70,71,,,,,,,,,2.5,1.3,2.1"},
      {"txt", "GPTXT,01,01,02,ANTSTATUS=OK"},
      {"pemt", "PEMT,100,1"},
      {"pubxepe", "PUBXEPE,2.500000"},
      {"psrfepe", "PSRFEPE,102030.00,A,1.2,7.25,0.5"},
      {"duvo100", "DUVO100,3B,01"},
      {"duvo101", "DUVO101,0A,ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"duvo102", "DUVO102"},
      {"duvo103", "DUVO103,7F"},
      {"duvo125", "DUVO125,A5"},
      {"duvo151-1", "DUVO151,1,11,12,13"},
      {"duvo151-5", "DUVO151,5,1,2,3,4,5,1.5,2.5"},
      {"duvo160", "DUVO160,-12,7"},
      {"pubx04", "PUBX,04,102030.00,121225,123456.00,2396,18,0,-1234,21"},
      {"psrf150", "PSRF150,1"},
      {"vdm", "AIVDM,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0"},
      {"vdo", "AIVDO,1,1,,A,15M67FC000G?ufbE`FepT@3n00Sa,0"},
      {"bbm", "AIBBM,1,1,0,1,8,A,0"},
      {"abm", "AIABM,1,1,0,123456789,1,6,A,0"},
      {"psmt", "PSMTAIS,1,2,3"},
  };
}
