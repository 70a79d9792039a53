// The CHIRP scanner's datagrams against bytes written out by hand: what the encoders send and
// where, the bodies read field by field within their bytes, the join frame of 224.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "radar/radar_seams.h"
#include "radar/u_radar_server_chirp.h"
#include "support/fuzz_seeds.h"
#include "support/radar_datagram.h"
#include "support/radar_fuzz.h"

namespace {

using B = std::vector<U8>;
struct Sent {
  U32 address;
  U16 port;
  B bytes;
};
std::vector<Sent> g_sent;
// The datagrams from the CHIRP server's mailbox, without a message header.
BOOLEAN Record(MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE eId, const G_DATA_TYPE* pType, void* pData, U64,
               U32 n) {
  RADAR_DATAGRAM d = TEST_RadarDatagram(M_CHIRP_RADAR_SERVER, mbox, pDst, eId, pType, pData, n);
  g_sent.push_back(Sent{d.address, d.port, std::move(d.bytes)});
  return TRUE;
}
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.U_GMSG_bSendUdpMsgNoReply = Record;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();

constexpr U32 SCANNER = 0x0A01020Au;  // 10.1.2.10 as announced (first octet most significant)
constexpr U32 ADAPTOR = 0x0A01020Bu;  // 10.1.2.11

class ChirpProtocol : public testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    U_RADAR_SERVER_CHIRP_vReset();
    RADAR_vSetSeams(&kSeams);
  }
  void TearDown() override {
    RADAR_vSetSeams(nullptr);
    U_RADAR_SERVER_CHIRP_vReset();
  }
  static void Endpoints() {
    U_RADAR_SERVER_CHIRP_vUpdateQuantumControlInfo(SCANNER, 5801);
    U_RADAR_SERVER_CHIRP_vUpdateQuantumWiredAdaptorInfo(ADAPTOR, 5802);
  }
};

TEST_F(ChirpProtocol, NothingIsSentBeforeTheEndpointsAreKnownOrInSimulation) {
  U_RADAR_SERVER_CHIRP_vSendQuantumRadarRange(0, 4);
  U_RADAR_SERVER_CHIRP_vSendSetIP(TRUE);
  EXPECT_TRUE(g_sent.empty());
  // The scanner known, the adaptor not: only the scanner's message goes.
  U_RADAR_SERVER_CHIRP_vUpdateQuantumControlInfo(SCANNER, 5801);
  U_RADAR_SERVER_CHIRP_vSendTelnetToWA(TRUE);
  U_RADAR_SERVER_CHIRP_vSendQuantumHeartBeat();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].bytes, (B{0x00, 0x00, 0x28, 0x00, 0x52, 0x61, 0x64, 0x61, 0x72, 0x00, 0x00, 0x00}));
  EXPECT_EQ(g_sent[0].address, 0x0A02010Au);  // send order: 10 first
  EXPECT_EQ(g_sent[0].port, 5801);
  U_RADAR_SERVER_CHIRP_vUpdateSimulationMode(TRUE);
  U_RADAR_SERVER_CHIRP_vSendQuantumHeartBeat();
  EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(ChirpProtocol, ScannerMessagesWrittenByHand) {
  Endpoints();
  struct Case {
    void (*send)(void);
    B want;
  } cases[] = {
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumMode(QUANTUM_MODE_TRANSMITTING); }, {0x10, 0x00, 0x28, 0x00, 0x01}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumTimedTransmitParameters(5, 20); }, {0x11, 0x00, 0x28, 0x00, 0x05, 0x14}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumBearingAlignment(-15); }, {0x01, 0x04, 0x28, 0x00, 0xF1, 0xFF}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumScannerCommand(QUANTUM_SCANNER_COMMAND_SYSTEM_RESET); },
       {0x04, 0x04, 0x28, 0x00, 0x02}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumTxFreq(2); }, {0x09, 0x04, 0x28, 0x00, 0x02}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumRadarRange(0, 4); }, {0x01, 0x01, 0x28, 0x00, 0x00, 0x04}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumGainMode(0, 1); }, {0x01, 0x03, 0x28, 0x00, 0x00, 0x01}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumGainValue(0, 40); }, {0x02, 0x03, 0x28, 0x00, 0x00, 0x28}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumColorGainMode(0, 0); }, {0x03, 0x03, 0x28, 0x00, 0x00, 0x00}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumColorGainValue(0, 7); }, {0x04, 0x03, 0x28, 0x00, 0x00, 0x07}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumSeaMode(0, 1); }, {0x05, 0x03, 0x28, 0x00, 0x00, 0x01}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumSeaValue(0, 99); }, {0x06, 0x03, 0x28, 0x00, 0x00, 0x63}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumRainMode(0, 1); }, {0x0B, 0x03, 0x28, 0x00, 0x00, 0x01}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumRainValue(0, 12); }, {0x0C, 0x03, 0x28, 0x00, 0x00, 0x0C}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumTargetExpansionMode(0, 1); }, {0x0F, 0x03, 0x28, 0x00, 0x00, 0x01}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumInterferenceRejection(5); }, {0x11, 0x03, 0x28, 0x00, 0x05}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumSeaClutterCurve(0, 2); }, {0x12, 0x03, 0x28, 0x00, 0x00, 0x02}},
      {[] { U_RADAR_SERVER_CHIRP_vSendQuantumPresetMode(0, QUANTUM_PRESET_MODE_WEATHER); },
       {0x14, 0x03, 0x28, 0x00, 0x00, 0x03}},
  };
  for (const Case& c : cases) {
    g_sent.clear();
    c.send();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].bytes, c.want);
    EXPECT_EQ(g_sent[0].port, 5801);
  }
  // 0.375 NM is the table's entry 3, sent as range 4; a range outside the table has no index.
  EXPECT_EQ(U_RADAR_SERVER_CHIRP_u8ConvertRangeToIdx(0.375f), 3u);
  EXPECT_EQ(U_RADAR_SERVER_CHIRP_u8ConvertRangeToIdx(0.0625f), 0u);
  EXPECT_EQ(U_RADAR_SERVER_CHIRP_u8ConvertRangeToIdx(0.3f), 16u);
}

TEST_F(ChirpProtocol, AdaptorMessagesAndTheMemoryPairs) {
  Endpoints();
  U_RADAR_SERVER_CHIRP_vSendSetIP(FALSE);
  U_RADAR_SERVER_CHIRP_vSendSetIP(TRUE);
  U_RADAR_SERVER_CHIRP_vSendTelnetToWA(TRUE);
  U_RADAR_SERVER_CHIRP_vSendTelnetToWA(FALSE);
  ASSERT_EQ(g_sent.size(), 4u);
  const B head = {0x09, 0x10, 0x29, 0x00, 0x11, 0x00, 0x00, 0x28, 0, 0, 0, 0, 0x08, 0, 0, 0};
  B fixed = head, dhcp = head;
  fixed.insert(fixed.end(), {0xC0, 0xA8, 0x1F, 0x01, 0xFF, 0xFF, 0xFF, 0x00});
  dhcp.insert(dhcp.end(), 8, 0xFF);
  EXPECT_EQ(g_sent[0].bytes, fixed);
  EXPECT_EQ(g_sent[1].bytes, dhcp);
  EXPECT_EQ(g_sent[2].bytes, (B{0x0A, 0x10, 0x29, 0x00}));
  EXPECT_EQ(g_sent[3].bytes, (B{0x0B, 0x10, 0x29, 0x00}));
  for (const Sent& s : g_sent) {
    EXPECT_EQ(s.address, 0x0B02010Au);
    EXPECT_EQ(s.port, 5802);
  }
  // The memory of the product code: reads and writes of two objects, to the scanner.
  g_sent.clear();
  U_RADAR_SERVER_CHIRP_vSendReadToWA_NVM();
  U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM(TRUE);
  U_RADAR_SERVER_CHIRP_vSendWriteToWA_NVM(FALSE);
  ASSERT_EQ(g_sent.size(), 6u);
  EXPECT_EQ(g_sent[0].bytes, (B{0x06, 0x07, 0x28, 0x00, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x88, 0x00}));
  EXPECT_EQ(g_sent[1].bytes, (B{0x06, 0x07, 0x28, 0x00, 1, 0, 0, 0, 0x0E, 0x00, 0x00, 0x48, 0x00}));
  EXPECT_EQ(g_sent[2].bytes, (B{0x05, 0x07, 0x28, 0x00, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x88, 0x00, 0x08, '9', '4', '7',
                                '1', '0', '1', 0x00, 0x00}));
  EXPECT_EQ(g_sent[3].bytes, (B{0x05, 0x07, 0x28, 0x00, 1, 0, 0, 0, 0x0E, 0x00, 0x00, 0x48, 0x00, 0x08, '9', '4', '7',
                                '1', '0', '1', 0x00, 0x00}));
  EXPECT_EQ(g_sent[4].bytes, (B{0x05, 0x07, 0x28, 0x00, 0, 0, 0, 0, 0x10, 0x00, 0x00, 0x88, 0x00, 0x08, 'E', '7', '0',
                                '2', '1', '0', ' ', 0x00}));
  for (const Sent& s : g_sent) EXPECT_EQ(s.port, 5801);
}

TEST_F(ChirpProtocol, RadarInfoAndTheAddressTexts) {
  U8 serial[16];
  std::memset(serial, 0xAA, sizeof serial);
  const U8 mine[16] = {'S', 'N', '1', '2', '3', '4', '5', 0};
  U_RADAR_SERVER_CHIRP_vUpdateSerialNumber(mine);
  U_RADAR_SERVER_CHIRP_vUpdateModelCode(27);  // a pulse scanner
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bGetRadarInfo(serial));
  EXPECT_EQ(B(serial, serial + 16), B(16, 0));
  U_RADAR_SERVER_CHIRP_vUpdateModelCode(83);
  EXPECT_TRUE(U_RADAR_SERVER_CHIRP_bGetRadarInfo(serial));
  EXPECT_EQ(B(serial, serial + 16), B(mine, mine + 16));
  Endpoints();
  const U8 mac[6] = {0x00, 0x1B, 0xA5, 0x0C, 0xFE, 0x01};
  U_RADAR_SERVER_CHIRP_vUpdateMacAddress(mac);
  char ip[16] = {}, text[18] = {};
  U_RADAR_SERVER_CHIRP_vRadarIpAndMac(ip, text);
  EXPECT_STREQ(ip, "10.1.2.10");
  EXPECT_STREQ(text, "00:1b:a5:0c:fe:01");
  U_RADAR_SERVER_CHIRP_vUpdateIpAddress(0xC0A81F05u);
  U_RADAR_SERVER_CHIRP_vRadarIpAndMac(ip, nullptr);
  EXPECT_STREQ(ip, "192.168.31.5");
  EXPECT_EQ(U_RADAR_SERVER_CHIRP_u32ControlAddress(), 0x0A02010Au);  // the endpoint stays
}

TEST_F(ChirpProtocol, TheMembershipReportByteForByte) {
  const U8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  U8 f[CHIRP_MEMBERSHIP_REPORT_BYTES];
  U_RADAR_SERVER_CHIRP_vBuildMembershipReport(mac, 0x010DE70Au, f);  // 10.231.13.1 in send order
  const B want = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x08, 0x00,
                  // IPv4 with the router alert; checksum EC 11 over these 24 bytes
                  0x46, 0xC0, 0x00, 0x28, 0x00, 0x00, 0x40, 0x00, 0x01, 0x02, 0xEC, 0x11, 0x0A, 0xE7, 0x0D, 0x01, 0xE0,
                  0x00, 0x00, 0x16, 0x94, 0x04, 0x00, 0x00,
                  // IGMPv3 report: one record, change to exclude (join) 224.0.0.1
                  0x22, 0x00, 0xF9, 0xFC, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x01,
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(B(f, f + sizeof f), want);
}

B Le(std::initializer_list<std::pair<U32, int>> fields) {
  B b;
  for (const auto& [v, n] : fields)
    for (int i = 0; i < n; i++) b.push_back(static_cast<U8>(v >> (8 * i)));
  return b;
}

TEST_F(ChirpProtocol, ReceivedBodiesReadFieldByField) {
  // Service information of the scanner: data group 239.1.2.3:2575, control 10.1.2.10:5801.
  const B service = Le({{0, 4}, {7, 4}, {42, 4}, {1, 2}, {3000, 2}, {0, 2}, {16, 2}, {0xEF010203u, 4}, {2575, 2},
                        {0, 2}, {SCANNER, 4}, {5801, 2}, {0, 2}});
  CHIRP_SERVICE_INFO si{};
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadServiceInfo(service.data(), static_cast<U32>(service.size()), &si));
  EXPECT_EQ(si.u32NodeId, 7u);
  EXPECT_EQ(si.u32ServiceID, CHIRP_SERVICE_SCANNER);
  EXPECT_EQ(si.u16Timeout, 3000);
  EXPECT_EQ(si.u32DataIpAddress, 0xEF010203u);
  EXPECT_EQ(si.u16DataPort, 2575);
  EXPECT_EQ(si.u32ControlIpAddress, SCANNER);
  EXPECT_EQ(si.u16ControlPort, 5801);
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bReadServiceInfo(service.data(), 33, &si));  // one byte short
  // Unit information with a name of 32 characters (no terminator on the wire).
  B unit = Le({{1, 4}, {83, 4}, {7, 4}, {0x0102, 4}, {SCANNER, 4}});
  unit.insert(unit.end(), 32, 'R');
  const B tail = Le({{12, 2}, {0, 2}});
  unit.insert(unit.end(), tail.begin(), tail.end());
  CHIRP_UNIT_INFO ui{};
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadUnitInfo(unit.data(), static_cast<U32>(unit.size()), &ui));
  EXPECT_EQ(ui.u32UnitType, CHIRP_UNIT_TYPE_SCANNER);
  EXPECT_EQ(std::strlen(ui.cName), 32u);
  EXPECT_EQ(ui.u16DataLength, 12);
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bReadUnitInfo(service.data(), static_cast<U32>(service.size()), &ui));  // other code
  // Attributes: serial (16), address, MAC.
  B attr = Le({{0x00280001u, 4}});
  for (int i = 0; i < 16; i++) attr.push_back(static_cast<U8>('A' + i));
  const B rest = Le({{SCANNER, 4}, {0x0C0BA51Bu, 4}, {0xFE00, 2}});
  attr.insert(attr.end(), rest.begin(), rest.end());
  attr.resize(4 + 64, 0);
  CHIRP_ATTRIBUTES at{};
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadAttributes(attr.data(), static_cast<U32>(attr.size()), &at));
  EXPECT_EQ(at.au8SerialNumber[15], 'P');
  EXPECT_EQ(at.u32IpAddress, SCANNER);
  EXPECT_EQ(B(at.au8MacAddress, at.au8MacAddress + 6), (B{0x1B, 0xA5, 0x0B, 0x0C, 0x00, 0xFE}));
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bReadAttributes(attr.data(), 67, &at));
  // Status (220 bytes): transmitting, bearing -2.5 degrees, range index 4 with preset harbour
  // and automatic gain, custom range 17 at the end.
  B status(CHIRP_STATUS_BYTES, 0);
  std::memcpy(status.data(), "\x02\x00\x28\x00", 4);
  U8* s = status.data() + 4;
  s[0] = QUANTUM_MODE_TRANSMITTING;
  s[10] = 0xE7;
  s[11] = 0xFF;
  s[13] = 3;
  s[16] = 4;
  s[17] = QUANTUM_PRESET_MODE_HARBOUR;
  s[18] = 1;   // harbour: gain automatic
  s[19] = 55;  // harbour: gain value
  s[16 + 40] = 9;  // the second channel's range
  s[136 + 4 * 16] = 0x10;
  s[136 + 4 * 16 + 1] = 0x27;
  CHIRP_STATUS st{};
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadStatus(status.data(), static_cast<U32>(status.size()), &st));
  EXPECT_EQ(st.u8RadarMode, QUANTUM_MODE_TRANSMITTING);
  EXPECT_EQ(st.s16BearingAlignment, -25);
  EXPECT_EQ(st.u8InterferenceRejection, 3);
  EXPECT_EQ(st.aRange[0].u8RangeIndex, 4);
  EXPECT_EQ(st.aRange[0].aPreset[QUANTUM_PRESET_MODE_HARBOUR].u8GainMode, 1);
  EXPECT_EQ(st.aRange[0].aPreset[QUANTUM_PRESET_MODE_HARBOUR].u8GainValue, 55);
  EXPECT_EQ(st.aRange[1].u8RangeIndex, 9);
  EXPECT_EQ(st.au32CustomRanges[16], 10000u);
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bReadStatus(status.data(), CHIRP_STATUS_BYTES - 1, &st));
  U8 mode = 0;
  const B modeMsg = {0x05, 0x00, 0x28, 0x00, 0x04};
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadRadarMode(modeMsg.data(), 5, &mode));
  EXPECT_EQ(mode, QUANTUM_MODE_TIMED_TX);
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bReadRadarMode(modeMsg.data(), 4, &mode));
}

// A spoke is read only when its data length fits the 1,500-byte record and the datagram, and
// uncompressed samples (a byte each) fill every spoke the packet says it holds.
TEST_F(ChirpProtocol, SpokeLengthsBeyondTheRecordOrTheDatagramAreRefused) {
  auto spoke = [](U32 dataLength, U32 carried, U32 format = 1, U32 spokes = 1) {
    B b = Le({{0x00280003u, 4}, {77, 2}, {format, 1}, {spokes, 1}, {256, 2}, {250, 2}, {4, 1}, {0, 1}, {1852, 2},
              {125, 2}, {dataLength, 2}});
    b.resize(CHIRP_SPOKE_HEADER_BYTES + carried, 0x11);
    return b;
  };
  struct Case {
    U32 length, carried, format, spokes;
    bool ok;
  } cases[] = {{128, 128, 1, 1, true},    {1500, 1500, 1, 1, true},  {1501, 1501, 1, 1, false},
               {65535, 1500, 1, 1, false}, {138, 128, 1, 1, false},   {512, 512, 0, 2, true},
               {511, 511, 0, 2, false},    {1024, 1024, 0, 5, false}};
  for (const Case& c : cases) {
    const B b = spoke(c.length, c.carried, c.format, c.spokes);
    CHIRP_SPOKE sp{};
    EXPECT_EQ(U_RADAR_SERVER_CHIRP_bReadSpoke(b.data(), static_cast<U32>(b.size()), &sp) != 0, c.ok) << c.length;
    if (c.ok) {
      EXPECT_EQ(sp.u16SequenceNumber, 77);
      EXPECT_EQ(sp.u16SamplesPerSpoke, 256);
      EXPECT_EQ(sp.u16SpokesPerScan, 250);
      EXPECT_EQ(sp.u16Bearing, 125);
      EXPECT_EQ(sp.pu8Data, b.data() + CHIRP_SPOKE_HEADER_BYTES);
    }
  }
}

// The code text of a memory read is bounded by the datagram and by its own length, and ends.
TEST_F(ChirpProtocol, TheMemoryReadResponseTextIsBoundedAndTerminated) {
  B r = Le({{0x00280707u, 4}, {1, 4}, {0x4800000Eu, 4}, {0, 1}, {40, 1}});
  const char* code = "947101";
  r.insert(r.end(), code, code + 6);
  CHIRP_NVM_RESPONSE resp{};
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadNvmResponse(r.data(), static_cast<U32>(r.size()), &resp));
  EXPECT_EQ(resp.u32Device, 1u);
  EXPECT_EQ(resp.u32ObjectId, 0x4800000Eu);
  EXPECT_STREQ(resp.acText, "947101");
  r[13] = 3;
  ASSERT_TRUE(U_RADAR_SERVER_CHIRP_bReadNvmResponse(r.data(), static_cast<U32>(r.size()), &resp));
  EXPECT_STREQ(resp.acText, "947");
  EXPECT_FALSE(U_RADAR_SERVER_CHIRP_bReadNvmResponse(r.data(), 13, &resp));
}

// The fuzz target's seeds: a session of every kind is read whole; of the damaged datagrams
// (spoke lengths 65,535 and 10 bytes beyond, a status cut short) only the memory response with
// a text longer than its datagram is taken (its text cut to the datagram); the exchange with
// radarpeer is read whole (its eight datagrams, the run-length spoke twice).
TEST(ChirpFuzzSeeds, TheSessionIsReadAndTheDamagedDatagramsRefused) {
  const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_chirp_datagrams");
  ASSERT_EQ(seeds.size(), 3u);
  for (const FuzzSeed& seed : seeds) {
    const int taken =
        RADAR_FUZZ_nChirpDatagrams(reinterpret_cast<const U8*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(taken, seed.name == "damaged" ? 1 : 8) << seed.name;
  }
}

}  // namespace
