// The CHIRP radar server: the join of 224.0.0.1, the scanner's announcements, reports and spokes
// into items and the data task's messages, the item changes into scanner datagrams, the silence
// watch, transmission in the normal run and in simulation, and the playback of a recording.
// Datagrams are written out by hand; the scanner's endpoint, the mailboxes, the raw frame, the
// recording, the confirmation box and the clock are recording doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server_chirp.h"
#include "radar/u_radar_server_chirp.h"
#include "support/radar_datagram.h"
#include "support/radar_fuzz.h"
#include "support/service_fixture.h"

namespace {

using B = std::vector<U8>;
struct Sent {
  U32 address;
  U16 port;
  B bytes;
};
struct Reg {
  MBOX mbox;
  U32 group;
  U16 port;
  bool on;
};

std::vector<Sent> g_sent;
std::vector<Reg> g_regs;
std::vector<B> g_raw;
std::vector<U32> g_posted;  // spoke positions
std::vector<U32> g_postedLen;
std::vector<std::string> g_boxes;
U32 g_now = 1000;
FILE* g_playback = nullptr;

// The datagrams from the CHIRP server's mailbox, without a message header.
BOOLEAN Send(MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE eId, const G_DATA_TYPE* pType, void* pData, U64,
             U32 n) {
  RADAR_DATAGRAM d = TEST_RadarDatagram(M_CHIRP_RADAR_SERVER, mbox, pDst, eId, pType, pData, n);
  g_sent.push_back({d.address, d.port, std::move(d.bytes)});
  return TRUE;
}
// The server's two mailboxes on their multicast groups (the unit's address is ready).
BOOLEAN AddressReady(void) { return TRUE; }
BOOLEAN Mailbox(MBOX m, RESOURCE res, SEMA sema, GMSG_MAP_INFO* pMap, U16 p, BOOLEAN bUdp, U32 g) {
  const bool bData = m == M_DATA_CHIRP_RADAR_SERVER;
  EXPECT_EQ(res, bData ? RES_DATA_CHIRP_RADAR_SERVER : RES_CHIRP_RADAR_SERVER);
  EXPECT_EQ(sema, bData ? SEMA_DATA_CHIRP_RADAR_SERVER : SEMA_CHIRP_RADAR_SERVER);
  EXPECT_NE(pMap, nullptr);
  EXPECT_EQ(bUdp, TRUE);
  g_regs.push_back({m, g, p, true});
  return TRUE;
}
BOOLEAN Unregister(MBOX m) {
  g_regs.push_back({m, 0, 0, false});
  return TRUE;
}
BOOLEAN Interface(const char* pcUnit, U8 mac[6], U32* ip, int*) {
  EXPECT_STREQ(pcUnit, "eth0");
  const U8 m[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(mac, m, 6);
  *ip = 0x0201A8C0;  // 192.168.1.2 in send order
  return TRUE;
}
BOOLEAN Raw(const char* pcUnit, const U8* f, U32 n) {
  EXPECT_STREQ(pcUnit, "eth0");
  g_raw.emplace_back(f, f + n);
  return TRUE;
}
ERC Post(MBOX mbox, void* pMessage, PRIORITY prio, SEMA) {
  EXPECT_EQ(mbox, M_RADAR_DATA);
  EXPECT_EQ(prio, 3);
  auto* m = static_cast<MSG_RADAR_DATA_CHIRP*>(pMessage);
  EXPECT_EQ(m->header.Cmd, CMD_ID_RADAR_DATA_CHIRP);
  g_posted.push_back(m->u32SweepPosition);
  g_postedLen.push_back(m->u32DataLen);
  H_MEMORY_vFree(pMessage);
  return 0;
}
U32 Now(void) { return g_now; }
FILE* Playback(const char* pcPath, const char* pcMode) {
  EXPECT_STREQ(pcPath, "ChirpRadarRecording");
  EXPECT_STREQ(pcMode, "rb");
  return g_playback;
}
void Box(const char* pc, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes, BOOLEAN, U32) {
  EXPECT_EQ(pNo, nullptr);
  EXPECT_EQ(pYes, nullptr);
  g_boxes.emplace_back(pc);
}
ERC Signal(SEMA) { return 0; }

RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.U_GMSG_bSendUdpMsgNoReply = Send;
  s.T_ETHERNET_bIsAddressReady = AddressReady;
  s.U_GMSG_bRegisterMailboxMulticast = Mailbox;
  s.U_GMSG_bUnregisterMailbox = Unregister;
  s.RAW_PACKET_bInterface = Interface;
  s.RAW_PACKET_bSend = Raw;
  s.L_MBOX_Send = Post;
  s.HOSTFS_fopen = Playback;
  s.T_MESSAGEBOX_vSetupConfMessageNoTitle = Box;
  s.L_SEMA_Signal = Signal;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();

void Le16(B* b, U32 v) {
  b->push_back(static_cast<U8>(v));
  b->push_back(static_cast<U8>(v >> 8));
}
void Le32(B* b, U32 v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
U32 Item(const char (&id)[5]) {
  U32 v = 0xDEAD;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}
float ItemF(const char (&id)[5]) {
  float v = -1;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}
U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The scanner's service information: control 10.0.0.9:6000, data group and port.
B Service42(U32 group = 0xE801F301, U16 port = 2574) {
  B b;
  Le32(&b, 0x00000000);
  Le32(&b, 7);   // node
  Le32(&b, 42);  // service: the scanner
  Le16(&b, 0);
  Le16(&b, 0);
  Le16(&b, 0);
  Le16(&b, 0);
  Le32(&b, group);
  Le16(&b, port);
  Le16(&b, 0);
  Le32(&b, 0x0A000009);
  Le16(&b, 6000);
  return b;
}
constexpr U32 kControl = 0x0900000A;  // 10.0.0.9 in send order

// A status of 224 bytes: mode, preset record of the preset mode, range index (1-based).
B Status(U8 mode, U8 rangeIndex, U8 preset, U8 gainMode, U8 gain) {
  B b(224, 0);
  b[0] = 0x02;
  b[2] = 0x28;  // code 0x00280002
  U8* s = b.data() + 4;
  s[0] = mode;
  s[4] = 3;   // standby minutes
  s[5] = 30;  // transmit scans
  s[13] = 2;  // interference rejection
  s[16] = rangeIndex;
  s[17] = preset;
  U8* p = s + 16 + 2 + 8 * preset;
  p[0] = gainMode;
  p[1] = gain;
  p[4] = 1;  // sea automatic
  p[5] = 77;
  return b;
}

// A spoke datagram: 20-byte header and the data length it announces (bytes present: have).
B Spoke(U16 bearing, U16 dataLength, U32 have, U8 format = 1, U8 spokes = 1, U16 samples = 256) {
  B b;
  Le32(&b, 0x00280003);
  Le16(&b, 1);
  b.push_back(format);
  b.push_back(spokes);
  Le16(&b, samples);
  Le16(&b, 250);
  b.push_back(4);
  b.push_back(0);
  Le16(&b, 300);
  Le16(&b, bearing);
  Le16(&b, dataLength);
  b.resize(20 + have, 0x11);
  return b;
}

class ChirpServer : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    RADAR_vSetSeams(&kSeams);
    T_RADAR_vSetClock(Now);
    U_RADAR_SERVER_CHIRP_vReset();
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 481, P_NORMAL);
    for (const char* pc : {"SRRI", "SRMC", "SRTR", "SRTP", "SRHA", "SRIR", "SRFC", "SRMO", "CRGN", "CRSC", "CRCO"}) {
      const char t[5] = {pc[0], pc[1], pc[2], pc[3], 0};
      H_DATABASE_bUpdateValueU32(FCID(t), 0, P_NORMAL);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("SRXT"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IRDR"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRSE"), 3, P_NORMAL);
    T_RADAR_SERVER_CHIRP_vInit(FALSE);
    g_now = 1000;
    g_playback = nullptr;
    Clear();
  }
  void TearDown() override {
    T_RADAR_SERVER_CHIRP_vInit(FALSE);
    T_RADAR_vLoadStandbyMessageLayer(FALSE);
    RADAR_vSetSeams(nullptr);
    T_RADAR_vSetClock(nullptr);
    U_RADAR_SERVER_CHIRP_vReset();
  }
  static void Clear() {
    g_sent.clear();
    g_regs.clear();
    g_raw.clear();
    g_posted.clear();
    g_postedLen.clear();
    g_boxes.clear();
  }
  static void Run(U32 state) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    GENERIC_MESSAGE m = {};
    m.Cmd = CMD_ID_RUN_SYSTEM;
    T_RADAR_SERVER_CHIRP_vHandleMessage(M_CHIRP_RADAR_SERVER, &m);
  }
  // A notice as it was queued, whatever the item holds now.
  static void QueuedNotice(const char (&id)[5], U32 v) {
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = DB_VALUE_U32(v);
    m.bValid = TRUE;
    T_RADAR_SERVER_CHIRP_vHandleMessage(M_CHIRP_RADAR_SERVER, &m);
  }
  // The notice of a write (the item written first, as the store does).
  static void Notice(const char (&id)[5], U32 v) {
    if (FCID(id) == FCID("CRXM") || FCID(id) == FCID("SRXT"))
      H_DATABASE_bUpdateValueBoolean(FCID(id), v != 0 ? TRUE : FALSE, P_NORMAL);
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = DB_VALUE_U32(v);
    m.bValid = TRUE;
    T_RADAR_SERVER_CHIRP_vHandleMessage(M_CHIRP_RADAR_SERVER, &m);
  }
  static void In(const B& b) { T_RADAR_SERVER_CHIRP_vHandleDatagram(b.data(), static_cast<U32>(b.size())); }
  // Normal run with the scanner announced (standby).
  static void Announced() {
    Run(3);
    In(Service42());
    Clear();
  }
  static std::vector<B> SentBytes() {
    std::vector<B> v;
    for (const Sent& s : g_sent) {
      EXPECT_EQ(s.address, kControl);
      EXPECT_EQ(s.port, 6000);
      v.push_back(s.bytes);
    }
    return v;
  }
};

TEST_F(ChirpServer, TheRunCommandJoinsTheDiscoveryGroupAndRegistersBothMailboxes) {
  Run(3);
  ASSERT_EQ(g_raw.size(), 1u);
  ASSERT_EQ(g_raw[0].size(), 60u);
  EXPECT_EQ(B(g_raw[0].begin(), g_raw[0].begin() + 12), (B{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(B(g_raw[0].begin() + 26, g_raw[0].begin() + 30), (B{192, 168, 1, 2}));
  EXPECT_EQ(B(g_raw[0].begin() + 38, g_raw[0].begin() + 42), (B{0x22, 0x00, 0xF9, 0xFC}));
  ASSERT_EQ(g_regs.size(), 2u);
  EXPECT_EQ(g_regs[0].mbox, M_CHIRP_RADAR_SERVER);
  EXPECT_EQ(g_regs[0].group, 0xE0000001u);
  EXPECT_EQ(g_regs[0].port, 5800);
  EXPECT_EQ(g_regs[1].mbox, M_DATA_CHIRP_RADAR_SERVER);
  EXPECT_EQ(g_regs[1].group, 0xE801F301u);
  EXPECT_EQ(g_regs[1].port, 2574);
  EXPECT_TRUE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_HRTBEAT));
  EXPECT_TRUE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_JOIN));
  // The heartbeat tick neither joins nor registers again; the join timer repeats the frame.
  Clear();
  T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_HRTBEAT);
  EXPECT_TRUE(g_raw.empty());
  EXPECT_TRUE(g_regs.empty());
  EXPECT_TRUE(g_sent.empty()) << "no control endpoint yet: no heartbeat";
  T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_JOIN);
  ASSERT_EQ(g_raw.size(), 1u);
}

TEST_F(ChirpServer, AnnouncementMakesTheScannerStandByAndTheHeartbeatGoesToItsControlEndpoint) {
  Run(3);
  EXPECT_EQ(Item("IRDR"), 0u);
  In(Service42());
  EXPECT_EQ(Item("SRMC"), 83u);
  EXPECT_EQ(Item("CRSE"), 0u);
  EXPECT_EQ(Item("IRDR"), 1u);
  T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_HRTBEAT);
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x00, 0x00, 0x28, 0x00, 0x52, 0x61, 0x64, 0x61, 0x72, 0x00, 0x00, 0x00}}));
}

// The adaptor's endpoint: its telnet message goes there; an announcement of the known address
// with port 0 changes nothing, another address with port 0 is taken (and sends nothing).
TEST_F(ChirpServer, TheAdaptorsAnnouncement) {
  Announced();
  auto adaptor = [](U32 address, U16 port) {
    B b = Service42();
    b[8] = 41;
    for (int k = 0; k < 4; ++k) b[28 + k] = static_cast<U8>(address >> (8 * k));
    b[32] = static_cast<U8>(port);
    b[33] = static_cast<U8>(port >> 8);
    return b;
  };
  In(adaptor(0x0A00000B, 6001));
  U_RADAR_SERVER_CHIRP_vSendTelnetToWA(TRUE);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].address, 0x0B00000Au);
  EXPECT_EQ(g_sent[0].port, 6001);
  EXPECT_EQ(g_sent[0].bytes, (B{0x0A, 0x10, 0x29, 0x00}));
  In(adaptor(0x0A00000B, 0));
  g_sent.clear();
  U_RADAR_SERVER_CHIRP_vSendTelnetToWA(FALSE);
  ASSERT_EQ(g_sent.size(), 1u) << "the known adaptor without a port: kept";
  EXPECT_EQ(g_sent[0].port, 6001);
  EXPECT_EQ(g_sent[0].bytes, (B{0x0B, 0x10, 0x29, 0x00}));
  In(adaptor(0x0A00000C, 0));
  g_sent.clear();
  U_RADAR_SERVER_CHIRP_vSendTelnetToWA(FALSE);
  EXPECT_TRUE(g_sent.empty()) << "another adaptor without a port: nowhere to send";
}

TEST_F(ChirpServer, AnotherDataGroupReRegistersTheSpokeMailboxOnce) {
  Run(3);
  Clear();
  In(Service42(0xE8010203, 3000));
  ASSERT_EQ(g_regs.size(), 2u);
  EXPECT_FALSE(g_regs[0].on);
  EXPECT_EQ(g_regs[0].mbox, M_DATA_CHIRP_RADAR_SERVER) << "the spoke mailbox leaves its group";
  EXPECT_TRUE(g_regs[1].on);
  EXPECT_EQ(g_regs[1].mbox, M_DATA_CHIRP_RADAR_SERVER);
  EXPECT_EQ(g_regs[1].group, 0xE8010203u);
  EXPECT_EQ(g_regs[1].port, 3000);
  In(Service42(0xE8010203, 3000));
  EXPECT_EQ(g_regs.size(), 2u) << "the same group again: nothing";
  In(Spoke(10, 100, 100));
  EXPECT_EQ(g_posted, std::vector<U32>{10});
  // A data group that is not a multicast address is not joined.
  In(Service42(0x0A000009, 3000));
  EXPECT_EQ(g_regs.size(), 2u);
  EXPECT_EQ(T_RADAR_SERVER_CHIRP_u32DataGroup(), 0xE8010203u);
}

TEST_F(ChirpServer, SpokesRefusedByTheirLength) {
  Announced();
  struct Case {
    U16 length;
    U32 have;
    U8 format, spokes;
    U16 samples;
    bool posted;
  };
  const Case cases[] = {
      {1500, 1500, 1, 1, 256, true},  {1501, 1501, 1, 1, 256, false}, {65535, 1500, 1, 1, 256, false},
      {400, 390, 1, 1, 256, false},   // 10 bytes short of its length
      {1000, 1000, 0, 4, 400, false}, // uncompressed 4 x 400 samples in 1,000 bytes
      {1000, 1000, 0, 4, 250, true},
  };
  for (const Case& c : cases) {
    g_posted.clear();
    g_postedLen.clear();
    In(Spoke(5, c.length, c.have, c.format, c.spokes, c.samples));
    EXPECT_EQ(!g_posted.empty(), c.posted) << c.length << " " << c.have;
    if (c.posted) {
      EXPECT_EQ(g_postedLen[0], c.length);
    }
  }
}

TEST_F(ChirpServer, SixSilentSecondsMakeTheScannerNotPresent) {
  Announced();
  In(Status(1, 1, 0, 0, 50));  // transmitting
  EXPECT_EQ(Item("CRXM"), 1u);
  Notice("CRXM", 1);  // the notice of that write
  g_sent.clear();
  g_now += 5;
  T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_HRTBEAT);
  EXPECT_EQ(Item("CRSE"), 1u) << "5 s";
  g_sent.clear();
  g_now += 1;
  T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_HRTBEAT);
  EXPECT_EQ(Item("CRSE"), 3u);
  EXPECT_EQ(Item("IRDR"), 0u);
  EXPECT_EQ(Item("CRXM"), 0u);
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x00, 0x00, 0x28, 0x00, 0x52, 0x61, 0x64, 0x61, 0x72, 0x00, 0x00, 0x00},
                                         {0x10, 0x00, 0x28, 0x00, 0x00}}))
      << "heartbeat, then set mode standby";
}

TEST_F(ChirpServer, GainColourSeaAndRainValues) {
  Announced();
  struct Case {
    const char* item;
    U32 value;
    std::vector<B> sent;
  };
  const Case cases[] = {
      {"CRGN", 0, {}},  // equal to the copy: nothing
      {"CRGN", 40, {{0x01, 0x03, 0x28, 0x00, 0x00, 0x00}, {0x02, 0x03, 0x28, 0x00, 0x00, 40}}},
      {"CRGN", 0, {{0x01, 0x03, 0x28, 0x00, 0x00, 0x01}}},
      {"CRSC", 9, {{0x05, 0x03, 0x28, 0x00, 0x00, 0x00}, {0x06, 0x03, 0x28, 0x00, 0x00, 9}}},
      {"CRCO", 0, {}},
      {"CRCO", 3, {{0x03, 0x03, 0x28, 0x00, 0x00, 0x00}, {0x04, 0x03, 0x28, 0x00, 0x00, 3}}},
      {"SRFC", 5, {{0x0B, 0x03, 0x28, 0x00, 0x00, 0x01}, {0x0C, 0x03, 0x28, 0x00, 0x00, 5}}},
      {"SRFC", 0, {{0x0B, 0x03, 0x28, 0x00, 0x00, 0x00}}},
      {"SRIR", 2, {{0x11, 0x03, 0x28, 0x00, 0x02}}},
      {"SRMO", 3, {{0x14, 0x03, 0x28, 0x00, 0x00, 0x03}}},
      {"CRHA", static_cast<U32>(-15), {{0x01, 0x04, 0x28, 0x00, 0xF1, 0xFF}}},
      {"SRTR", 30, {{0x11, 0x00, 0x28, 0x00, 0, 30}}},  // minutes as stored ("SRTP" 0)
      {"SRTP", 5, {{0x11, 0x00, 0x28, 0x00, 5, 30}}},
  };
  for (const Case& c : cases) {
    g_sent.clear();
    const char id[5] = {c.item[0], c.item[1], c.item[2], c.item[3], 0};
    Notice(id, c.value);
    EXPECT_EQ(SentBytes(), c.sent) << c.item << " " << c.value;
  }
}

TEST_F(ChirpServer, StatusReportsBecomeItemsAndTheRangeGoesBack) {
  Announced();
  In(Status(0, 4, QUANTUM_PRESET_MODE_HARBOUR, 1, 99));  // harbour, automatic gain 99
  EXPECT_EQ(Item("CRGN"), 0u);
  EXPECT_EQ(Item("CRSC"), 0u) << "sea automatic";
  EXPECT_EQ(Item("SRIR"), 2u);
  EXPECT_EQ(Item("SRTR"), 30u);
  EXPECT_EQ(Item("SRTP"), 3u);
  EXPECT_EQ(ItemF("CRRG"), 0.375f);
  Notice("CRRG", Bits(0.375f));
  EXPECT_EQ(Item("SRRI"), 3u);
  ASSERT_FALSE(g_sent.empty());
  EXPECT_EQ(g_sent.back().bytes, (B{0x01, 0x01, 0x28, 0x00, 0x00, 0x04}));
  In(Status(0, 4, QUANTUM_PRESET_MODE_COASTAL, 0, 99));
  EXPECT_EQ(Item("CRGN"), 99u) << "manual gain";
  EXPECT_EQ(Item("SRMO"), 1u);
  // A range that is not a CHIRP range sends nothing.
  g_sent.clear();
  Notice("CRRG", Bits(0.3f));
  EXPECT_TRUE(g_sent.empty());
  // In timed transmission the standby time remaining (2 min 5 s) becomes "CRTP" in seconds.
  H_DATABASE_bUpdateValueU32(FCID("CRTP"), 0, P_NORMAL);
  B timed = Status(4, 4, 0, 1, 0);
  timed[4 + 2] = 2;
  timed[4 + 3] = 5;
  In(timed);
  EXPECT_EQ(Item("SRXT"), 1u) << "timed transmission reported";
  In(timed);
  EXPECT_EQ(Item("CRTP"), 125u);
}

TEST_F(ChirpServer, BeforeTheAnnouncementNothingIsSent) {
  Run(3);
  Notice("CRRG", Bits(0.375f));
  Notice("CRGN", 40);
  EXPECT_TRUE(g_sent.empty());
}

// The pulse server writes "CRRG" at start (0.125 nm, its index 0 in "SRRI"); the CHIRP server
// hears it too. Until a CHIRP scanner is known the range is the pulse server's: converted with
// the CHIRP table it would put CHIRP index 1 into "SRRI", which the pulse side reads as 0.25 nm.
TEST_F(ChirpServer, RangeItemsAreThePulseServersUntilAChirpScannerIsKnown) {
  struct Case {
    const char* what;
    U32 headUnit;   // "SMDL"
    U32 runState;   // "CCST"
    U32 model;      // "SRMC" as the pulse server left it
    bool announce;  // a CHIRP scanner announces itself
    U32 wantIdx;    // "SRRI" after "CRRG" 0.125 nm
  };
  const Case cases[] = {
      {"normal run, no scanner announced", 481, 3, 0, false, 7},
      {"normal run, a pulse scanner reported", 481, 3, 6, false, 7},
      {"pulse simulation", 477, 4, 6, false, 7},
      {"normal run, CHIRP scanner announced", 481, 3, 0, true, 1},
  };
  for (const Case& c : cases) {
    T_RADAR_SERVER_CHIRP_vInit(FALSE);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.headUnit, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), c.model, P_NORMAL);
    Run(c.runState);
    if (c.announce) In(Service42());
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), 7, P_NORMAL);  // a value the CHIRP server never writes here
    Clear();
    Notice("CRRG", Bits(0.125f));
    EXPECT_EQ(Item("SRRI"), c.wantIdx) << c.what;
    if (c.announce)
      EXPECT_EQ(SentBytes(), (std::vector<B>{{0x01, 0x01, 0x28, 0x00, 0x00, 0x02}})) << c.what;
    else
      EXPECT_TRUE(g_sent.empty()) << c.what;
  }
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 481, P_NORMAL);
}

TEST_F(ChirpServer, TransmissionOnAndOffInTheNormalRun) {
  Announced();
  Notice("CRXM", 1);
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x10, 0x00, 0x28, 0x00, 0x01}}));
  In(Status(1, 1, 0, 0, 50));
  EXPECT_EQ(Item("CRXM"), 1u);
  EXPECT_EQ(Item("CRSE"), 1u);
  g_sent.clear();
  Notice("CRXM", 0);
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x10, 0x00, 0x28, 0x00, 0x00}}));
  g_sent.clear();
  Notice("CRXM", 0);
  EXPECT_TRUE(g_sent.empty()) << "equal to the present state";
  // Timed transmission both ways.
  In(Status(1, 1, 0, 0, 50));
  g_sent.clear();
  Notice("SRXT", 1);
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x10, 0x00, 0x28, 0x00, 0x00}, {0x10, 0x00, 0x28, 0x00, 0x04}}));
  In(Status(4, 1, 0, 0, 50));
  EXPECT_EQ(Item("CRSE"), 4u);
  g_sent.clear();
  Notice("SRXT", 0);
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x10, 0x00, 0x28, 0x00, 0x01}}));
  EXPECT_EQ(Item("CRTP"), 0u);
  // The scanner reporting transmission again clears the timed flag and writes "SRXT" false.
  H_DATABASE_bUpdateValueBoolean(FCID("SRXT"), TRUE, P_NORMAL);
  Notice("SRXT", 1);
  In(Status(1, 1, 0, 0, 50));
  EXPECT_EQ(Item("SRXT"), 0u);
}

TEST_F(ChirpServer, PowerDownAndConnect) {
  Announced();
  T_RADAR_SERVER_CHIRP_vConnectToRadar();
  EXPECT_TRUE(g_sent.empty()) << "standby already";
  T_RADAR_SERVER_CHIRP_vPowerDownRadar();
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x10, 0x00, 0x28, 0x00, 0x03}}));
  In(Status(5, 1, 0, 0, 50));  // asleep
  g_sent.clear();
  T_RADAR_SERVER_CHIRP_vPowerDownRadar();
  EXPECT_TRUE(g_sent.empty());
  T_RADAR_SERVER_CHIRP_vConnectToRadar();
  EXPECT_EQ(SentBytes(), (std::vector<B>{{0x10, 0x00, 0x28, 0x00, 0x00}}));
}

TEST_F(ChirpServer, APulseModelMakesTheTaskDormant) {
  Announced();
  Notice("SRMC", 6);
  EXPECT_FALSE(T_RADAR_SERVER_CHIRP_bRunSystem());
  for (SEMA s : {SEMA_TIMER_RADAR_CHIRP_HRTBEAT, SEMA_TIMER_RADAR_CHIRP_PLAYBK, SEMA_TIMER_RADAR_CHIRP_JOIN})
    EXPECT_FALSE(T_RADAR_SERVER_CHIRP_bTimerRunning(s));
  Notice("CRGN", 40);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(ChirpServer, NvmResponseShownInABox) {
  Announced();
  B b;
  Le32(&b, 0x00280707);
  Le32(&b, 0);
  Le32(&b, 0x88000010);
  b.push_back(0);
  b.push_back(40);  // a length beyond the datagram
  for (char c : std::string("947101")) b.push_back(static_cast<U8>(c));
  In(b);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Device:0x00000000 Id:0x88000010 Instance:0x00 len:40 code:947101"});
}

TEST_F(ChirpServer, SimulationPlaysTheRecordingInALoopAndSkipsDamagedRecords) {
  B file;
  auto add = [&](const std::vector<U8>& r) { file.insert(file.end(), r.begin(), r.end()); };
  add(RADAR_FUZZ_ChirpRecord(1, 100, 1, 100, 1));
  for (U32 bad : {1561u, 0xFFFFFFFFu, 10u}) {
    file.insert(file.end(), {'C', 'R', 'D', 'R'});
    Le32(&file, bad);
    file.insert(file.end(), 12, 0x00);
  }
  add(RADAR_FUZZ_ChirpRecord(2, 200, 1, 200, 1));
  g_playback = tmpfile();
  ASSERT_NE(g_playback, nullptr);
  ASSERT_EQ(fwrite(file.data(), 1, file.size(), g_playback), file.size());
  rewind(g_playback);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), 160, P_NORMAL);  // the radar view
  Run(4);
  EXPECT_EQ(Item("SRMC"), 83u);
  EXPECT_EQ(Item("IRDR"), 1u);
  EXPECT_EQ(Item("CRXM"), 1u);
  Notice("CRXM", 1);  // the notice of that write
  EXPECT_EQ(Item("CRSE"), 1u);
  EXPECT_TRUE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_PLAYBK));
  for (int i = 0; i < 30 && g_posted.size() < 6; ++i) T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA_TIMER_RADAR_CHIRP_PLAYBK);
  EXPECT_EQ(g_posted, (std::vector<U32>{1, 2, 1, 2, 1, 2}));
  EXPECT_TRUE(g_sent.empty()) << "nothing is sent in simulation";
  // Off: playback stops, standby.
  Notice("CRXM", 0);
  EXPECT_FALSE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_PLAYBK));
  EXPECT_EQ(Item("CRSE"), 0u);
  T_RADAR_SERVER_CHIRP_vInit(FALSE);
  g_playback = nullptr;
}

// The start of the simulation writes "CRXM" four times (defaults, standby, start); their
// notices arrive after the last write. The item as it stands decides: transmission comes on
// once and stays on (acting on each old value switched playback on and off, each switch
// writing "CRXM" again and queueing the next notice, for ever).
TEST_F(ChirpServer, QueuedTransmissionNoticesFollowTheItemAsItStands) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), 57, P_NORMAL);  // a radar view
  Run(4);
  ASSERT_EQ(Item("CRXM"), 1u);
  for (U32 v : {0u, 1u, 0u, 1u}) QueuedNotice("CRXM", v);
  EXPECT_EQ(T_RADAR_SERVER_CHIRP_eMode(), QUANTUM_MODE_TRANSMITTING);
  EXPECT_TRUE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_PLAYBK));
  EXPECT_EQ(Item("CRXM"), 1u);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  QueuedNotice("CRXM", 0);
  QueuedNotice("CRXM", 1);  // an older notice behind the newest write
  EXPECT_EQ(T_RADAR_SERVER_CHIRP_eMode(), QUANTUM_MODE_STANDBY);
  EXPECT_FALSE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_PLAYBK));
}

// The recording plays only while a radar picture is on screen: in any other view the data task
// drops the spokes, so the 10 ms timer rests (the unit in a sonar view does not wake for it).
TEST_F(ChirpServer, PlaybackRestsOutsideTheRadarViews) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), 21, P_NORMAL);  // a sonar view
  Run(4);
  Notice("CRXM", 1);  // the notice of the start's write
  ASSERT_EQ(T_RADAR_SERVER_CHIRP_eMode(), QUANTUM_MODE_TRANSMITTING);
  EXPECT_FALSE(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_PLAYBK));
  struct Step {
    const char* item;
    U32 value;
    bool bPlaying;
  };
  for (const Step& step : {Step{"CVEW", 160, true}, Step{"CVEW", 40, false}, Step{"CVEW", 57, true},
                           Step{"CRXM", 0, false}, Step{"CVEW", 160, false}, Step{"CRXM", 1, true}}) {
    const char id[5] = {step.item[0], step.item[1], step.item[2], step.item[3], '\0'};
    Notice(id, step.value);
    EXPECT_EQ(T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA_TIMER_RADAR_CHIRP_PLAYBK) != FALSE, step.bPlaying)
        << step.item << " " << step.value;
  }
}

}  // namespace
