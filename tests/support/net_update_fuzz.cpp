/*
 * Builds example inputs for the two fuzz targets as raw bytes and cuts a script of several
 * connections apart. Small helpers write little-endian numbers, file heads, handshake replies and
 * motor messages; the two seed lists put a selector character in front and join the parts. Fields
 * are found by their byte position, so a length changed in a helper shifts what follows it in the
 * seeds built from it.
 */
#include "support/net_update_fuzz.h"

#include "support/eth_updater_double.h"

namespace {

// Low byte first, and bits above the sixteenth are dropped: 5000 is 0x1388 and becomes 88 13.
std::string LE16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string LE32(unsigned v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }

std::string Head(unsigned magic, unsigned version) {
  // The explicit length 8 keeps the NUL that ends the middle text; converted as a plain literal it
  // would stop after seven characters.
  return "HDR XYZZY" + LE32(magic) + std::string("@V@e@r@\0", 8) + LE32(version) + std::string(40, 'p');
}

std::string GoodClient(unsigned size, unsigned packet) {
  std::string s = "ACK " + LE32(packet) + "ACK ACK ACK ACK ";
  // One acknowledgement per piece, a piece being at most 4096 bytes: size 5000 with packet 1024
  // gives five, size 10000 with packet 1048575 gives three. A packet of 0 would keep the loop from
  // ending.
  unsigned piece = packet < 4096 ? packet : 4096;
  for (unsigned sent = 0; sent < size; sent += piece) s += "ACK ";
  return s + "DONE";
}

std::string Motor(char part, unsigned pieces) {
  std::string s = TEST_VectroMsg(67, 0, 0, 0) + TEST_VectroMsg(71, static_cast<unsigned char>(part), 100, 0) +
                  TEST_VectroMsg(65, 0, 0, 0);
  for (unsigned i = 0; i < pieces; i++) s += TEST_VectroMsg(65, 0, 0, 0);
  return s + TEST_VectroMsg(65, 0, 0, 0);
}

}  // namespace

std::vector<std::string> NET_UPDATE_FUZZ_Split(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  // Empty input still gives one empty piece, and a separator at the very end gives an empty last
  // piece. What follows a fourth separator is dropped.
  while (out.size() < 4) {
    size_t next = bytes.find("|||", at);
    out.push_back(bytes.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 3;
  }
  return out;
}

std::vector<FuzzSeed> NET_UPDATE_FUZZ_EthUpdaterSeeds(void) {
  std::string vectro = "Vectro" + std::string(100, '-') + "XYZZY" + LE32(0x544C0105);
  // The text so far is 6 + 100 + 5 + 4 = 115 bytes; the resize fills it with NULs so that the
  // number 321 lands at offset 132.
  vectro.resize(132);
  vectro += LE32(321);
  return {
      {"head_gateway", "H" + Head(0x544C0101, 1000)},
      {"head_vectro", "H" + vectro},
      {"head_edge", "H" + std::string(503, 'x') + "XYZZY" + LE32(0x544C0102)},
      {"net_good", "N" + LE16(5000) + GoodClient(5000, 1024)},
      {"net_big_packet", "N" + LE16(10000) + GoodClient(10000, 1048575)},
      {"net_nak_then_good", "N" + LE16(3000) + "ACK " + LE32(1024) + "ACK ACK ACK ACK NAK |||" + GoodClient(3000, 2048)},
      {"net_bad_size", "N" + LE16(2000) + "ACK " + LE32(1023)},
      {"motor_controller", "M\x04" + LE16(3000) + "\x00" + Motor('C', 6)},
      {"motor_package", std::string("M\x05", 2) + LE16(1200) + "\x01" + Motor('P', 3)},
      {"motor_wait", std::string("M\x03", 2) + LE16(600) + "\x00" + TEST_VectroMsg(70, 0, 0, 0) + Motor('R', 2)},
      {"urls", "Uservice:ethacc.quellwave:0950:1://10.231.3.3,50002\nservice:mssacc.quellwave:12\nservice:ethacc.quellwave:09x0:"},
  };
}

std::vector<FuzzSeed> NET_UPDATE_FUZZ_NetSurveySeeds(void) {
  const std::string head = "D(service=client),(instance=base),(address=10.231.3.1),(unitname=HELM),";
  return {
      {"one_head_unit", head + "(unitmodel=70),(m2=94),(modelstring=TORVA),(macaddress=02:54:4c:00:00:a1)\nASFVR" +
                            LE32(0x0AE70301) + LE32(1900) + "\nASEDU" + LE32(0x0AE70301) + LE32(86) + "\nAIVLT" +
                            LE32(0x0AE70301) + LE32(0x41480000) + "\n"},
      {"accessories", head + "(unitmodel=24),(macaddress=02:54:4c:00:00:c1)\n" + head +
                          "(unitmodel=49),(version=12),(serialnum=SW1),(macaddress=02:54:4c:00:00:c2)\n" + head +
                          "(unitmodel=47),(macaddress=02:54:4c:00:00:c3)\n"},
      {"gateway_motor_radar", "F\x07" + LE32(0x0AE70305) + "\nUservice:ethacc.quellwave:0950://10.231.3.3,50002\n"
                              "Uservice:ethacc.quellwave://-f,1\nI10.231.3.3\nI-f\n"},
      {"bad_texts", head + "(unitmodel=70),(m2=99999999999),(macaddress=zz:54:4c:00:00:a1)\n" +
                        "D(service=client),(instance=base),(address=300.1.1.1),(macaddress=02:54:4c:00:00:a9)\n"},
  };
}
