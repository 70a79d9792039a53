// The pulse radar server: item changes into scanner frames, scanner reports into the radar
// state, the client table and its burst, timed transmission, warm-up and playback. The scanner,
// the clients and the data task's mailbox are recording doubles, the view task's transmission
// calls are real and checked by what they leave in the store and on screen; every frame is
// checked against bytes written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "base/layer_id.h"
#include "radar/t_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_overlay.h"
#include "radar/radar_seams.h"
#include "radar/t_radar_server.h"
#include "support/log_capture.h"
#include "support/radar_datagram.h"
#include "support/service_fixture.h"

namespace {

using B = std::vector<U8>;
// One setting change as a client would receive it: the destination socket, the item's
// four-character id and the raw 32-bit value, so a float item shows up here as its bit pattern.
struct Setting {
  U32 address, port, id, value;
};
// A message to the data task cut down to what the tests compare; the message itself is freed in
// Post(), so nothing here may point into it.
struct Posted {
  CMD_ID cmd;
  U32 a, b;  // spoke position and length, or sector start and end
};

// The recorders are shared by the whole suite and grow with each call of a double. Tests call
// Clear() after their preparation so that the counts and indexes they check start from zero.
std::vector<B> g_frames;
std::vector<Setting> g_settings;
std::vector<Posted> g_posted;
std::vector<B> g_forwarded;
// The server's clock in seconds, read through Now(). It moves only when a test adds to it, which
// makes the 30 s silence limit exact to the second.
U32 g_now = 1000;
// Path of the recording to play; while it is empty OpenPlayback() returns null, as if there were
// no recording.
std::string g_playback;

// The datagrams to the scanner: from the server's mailbox to its port, no message header.
BOOLEAN Scanner(MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE eId, const G_DATA_TYPE* pType, void* pData, U64,
                U32 n) {
  RADAR_DATAGRAM d = TEST_RadarDatagram(M_RADAR_SERVER, mbox, pDst, eId, pType, pData, n);
  EXPECT_EQ(d.port, RADAR_SCANNER_PORT);
  g_frames.push_back(std::move(d.bytes));
  return TRUE;
}
// Stands in for the data task at the receiving end, so it also takes over the message: the two
// values are copied out first, then the block is released. Any command other than
// CMD_ID_RADAR_DATA is read as a sector message, so a third kind posted here would need its own
// branch.
ERC Post(MBOX mbox, void* pMessage, PRIORITY, SEMA) {
  EXPECT_EQ(mbox, M_RADAR_DATA);
  const auto* h = static_cast<GENERIC_MESSAGE*>(pMessage);
  if (h->Cmd == CMD_ID_RADAR_DATA) {
    const auto* m = static_cast<MSG_RADAR_DATA*>(pMessage);
    g_posted.push_back({h->Cmd, m->u32SweepPosition, m->u32DataLen});
  } else {
    const auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(pMessage);
    g_posted.push_back({h->Cmd, m->u32SectorBlankStart, m->u32SectorBlankEnd});
  }
  H_MEMORY_vFree(pMessage);
  return 0;
}
U32 Now(void) { return g_now; }
// The setting changes to the clients, from the server's TCP mailbox.
BOOLEAN SendSetting(MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE eId, const G_DATA_TYPE* pType, void* pData,
                    U64) {
  EXPECT_EQ(mbox, M_RADAR_SERVER_TCP);
  EXPECT_EQ(eId, GMSG_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(pType, &DT_RADAR_SETTING_CHANGE);
  const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(pData);
  g_settings.push_back({pDst->uAddr.Socket.u32Address, pDst->uAddr.Socket.u32Port, c->FourCharId, c->dbValue});
  EXPECT_EQ(c->Cmd, CMD_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(c->bValid, TRUE);
  return TRUE;
}
// The scanner frames to the radar stream group: the copy is the callee's.
BOOLEAN Forward(MBOX mbox, const GMSG_ADDRESS* pDst, GMSG_ID_TYPE, const G_DATA_TYPE*, void* pData, U64,
                const GMSG_ALT_TRANSPORT* pAlt) {
  EXPECT_EQ(mbox, M_RADAR_SERVER);
  EXPECT_EQ(pDst->uAddr.Socket.u32Port, RADAR_MULTICAST_PORT);
  U8* p = static_cast<U8*>(pData);
  // The frame length comes from the alternative transport's descriptor, and the bytes must be
  // copied before the release on the next line.
  g_forwarded.emplace_back(p, p + pAlt->u32DataLength);
  H_MEMORY_vFree(p);
  return TRUE;
}
// This unit always counts as the radar master with its network up and its mailboxes registered, so
// the tests never take the path of a slave unit.
BOOLEAN Master(void) { return TRUE; }
U32 MasterAddress(void) { return 0x0A000001; }
BOOLEAN AddressReady(void) { return TRUE; }
BOOLEAN Ports(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16, BOOLEAN) { return TRUE; }
FILE* OpenPlayback(const char* pcPath, const char* pcMode) {
  EXPECT_STREQ(pcPath, "RadarRecording");
  return g_playback.empty() ? nullptr : fopen(g_playback.c_str(), pcMode);
}

// Starts from an all-zero table, so a seam not set here stays null. A server call that goes
// through a new seam needs its double added here.
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.U_GMSG_bSendUdpMsgNoReply = Scanner;
  s.L_MBOX_Send = Post;
  s.U_GMSG_bSendMsgNoReply = SendSetting;
  s.U_GMSG_bSendMsgNoReplyAlt = Forward;
  s.T_SLP_CLIENT_bIsRadarMaster = Master;
  s.T_SLP_CLIENT_u32RadarMasterAddress = MasterAddress;
  s.T_ETHERNET_bIsAddressReady = AddressReady;
  s.U_GMSG_bRegisterMailboxAll = Ports;
  s.HOSTFS_fopen = OpenPlayback;
  return s;
}
// Installed by address in SetUp(), so it has static lifetime rather than living in a fixture or a
// test.
const RADAR_SEAMS kSeams = MakeSeams();

// What the view task's transmission calls leave in the store: "CRXM" (start: TRUE, stop: FALSE)
// and "CRXT" (stop: FALSE, timed: TRUE).
BOOLEAN Item(const char (&id)[5]) {
  // Starts at 2, neither TRUE nor FALSE, so a fetch that writes nothing cannot pass for either
  // expected value.
  BOOLEAN b = 2;
  H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr);
  return b;
}
// Changes only the store. The server learns of a change in these tests through Notice(), so the
// two can be set apart on purpose: a known value is put in first, and what the server does to it
// is checked afterwards.
void SetItem(const char (&id)[5], BOOLEAN b) { H_DATABASE_bUpdateValueBoolean(FCID(id), b, P_NORMAL); }

// Notices and setting changes carry floats as their raw 32 bits; 0.125f, for example, travels as
// 0x3E000000. The memcpy gives the bits without breaking the aliasing rules.
U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}
// The default port is the one a client registers from; ClientTable expects the changes to go to
// the port one above it, 50113.
GMSG_ADDRESS Addr(U32 ip, U32 port = 50112) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, ip, port);
  return a;
}

// Drives the server directly through its handlers, with no task loop or real timers: a timer
// "fires" when a test calls T_RADAR_SERVER_vHandleTimer(), and the timer state is only inspected.
// The server's state is global, so SetUp() and TearDown() both initialise it again.
class RadarServer : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    // The doubles and the clock go in before the server is initialised, and the recorders are
    // cleared last, so whatever the initialisation sends goes to the doubles and is not counted by
    // the test.
    RADAR_vSetSeams(&kSeams);
    T_RADAR_vSetClock(Now);
    // 481 is a model that does not simulate; the playback tests overwrite it with 494 before their
    // Run(4), and this line undoes that for the next test.
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 481, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
    // What an earlier test left in the store is not this test's.
    H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_NOT_PRESENT, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.125f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), 0, P_NORMAL);
    for (const char* pc : {"SRTR", "SRTP", "SRSB", "SRSE", "SRHA", "SRIR", "SRFC"}) {
      // Rebuilds each name as a five-byte array, the form the id helpers of this fixture take,
      // since the loop variable is only a pointer.
      const char t[5] = {pc[0], pc[1], pc[2], pc[3], 0};
      H_DATABASE_bUpdateValueU32(FCID(t), 0, P_NORMAL);
    }
    T_RADAR_SERVER_vInit(FALSE);
    g_now = 1000;
    Clear();
  }
  void TearDown() override {
    // The server is reset while the doubles are still installed; only then are the seams and the
    // clock given back.
    T_RADAR_SERVER_vInit(FALSE);
    T_RADAR_vLoadStandbyMessageLayer(FALSE);
    RADAR_vSetSeams(nullptr);
    T_RADAR_vSetClock(nullptr);
  }
  // Empties the recorders only; the clock and the playback path keep their values.
  static void Clear() {
    g_frames.clear();
    g_settings.clear();
    g_posted.clear();
    g_forwarded.clear();
  }
  // Puts the run state into the store first and then tells the server to run, as the message
  // itself carries no state. The tests use 3 for the normal run, 4 for the simulation and 2 for a
  // state in which the server stays idle.
  static void Run(U32 state) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    GENERIC_MESSAGE m = {};
    m.Cmd = CMD_ID_RUN_SYSTEM;
    T_RADAR_SERVER_vHandleMessage(M_RADAR_SERVER, &m);
  }
  // Delivers a new-data message for one item without writing the store. A test that needs both
  // must also update the item itself. Float items are passed through Bits().
  static void Notice(const char (&id)[5], U32 v) {
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = DB_VALUE_U32(v);
    m.bValid = TRUE;
    T_RADAR_SERVER_vHandleMessage(M_RADAR_SERVER, &m);
  }
  static void Frame(const B& f) { T_RADAR_SERVER_vHandleScannerFrame(f.data(), static_cast<U32>(f.size())); }
  // A normal-run master with a model 6 scanner.
  static void NormalModel6() {
    Run(3);
    Frame({'#', 'r', 6});
    Notice("SRMC", 6);
    Clear();
  }
};

// The identical notice is sent twice, so the only difference between silence and a command frame
// is the run state.
TEST_F(RadarServer, NoticesIgnoredInAnotherRunStateOnAModelThatDoesNotSimulate) {
  Run(2);
  EXPECT_FALSE(T_RADAR_SERVER_bRunSystem());
  Notice("SRFC", 3);
  EXPECT_TRUE(g_frames.empty());
  // In the normal run the same notice is an FTC command.
  Run(3);
  Notice("SRFC", 3);
  // The setting 3 is sent as 0x33, the digit in both halves of the byte; 0 goes out as 0x00. Every
  // command ends in 0x0D.
  EXPECT_EQ(g_frames, (std::vector<B>{{0x26, 0x46, 0x33, 0x0D}}));
  EXPECT_TRUE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_HEARTBEAT));
  EXPECT_TRUE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_WARMUP));
  EXPECT_EQ(T_RADAR_SERVER_u32TimerDelay(SEMA_TIMER_RADAR_WARMUP), 5000u);
  EXPECT_EQ(T_RADAR_SERVER_u32TimerDelay(SEMA_TIMER_RADAR_HEARTBEAT), 10000u);
}

// The normal run has already started the heartbeat and warm-up timers when the model number
// arrives, so this checks that the report stops running timers, not just that none are started.
TEST_F(RadarServer, AChirpModelReportLeavesTheServerIdle) {
  Run(3);
  Notice("SRMC", 83);
  for (SEMA s : {SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_WARMUP, SEMA_TIMER_RADAR_PLAYBACK, SEMA_TIMER_RADAR_XMIT,
                 SEMA_TIMER_RADAR_SERVER_HB})
    EXPECT_FALSE(T_RADAR_SERVER_bTimerRunning(s)) << s;
  EXPECT_FALSE(T_RADAR_SERVER_bRunSystem());
  Clear();
  Notice("SRFC", 3);
  EXPECT_TRUE(g_frames.empty());
}

TEST_F(RadarServer, RangeOffTheTableIsLoweredToTheModelsLargest) {
  NormalModel6();
  // 0.2 matches no entry of the range table, so it is not rounded to a neighbour but replaced by
  // the last range, index 13: 24 nautical miles, 24 x 1852 = 44448 m = 0xADA0, sent high byte
  // first. The corrected index is also written back to the store.
  Notice("CRRG", Bits(0.2f));
  EXPECT_EQ(T_RADAR_SERVER_u32RangeIdx(), 13u);
  U32 sri = 0;
  H_DATABASE_bFetchU32(FCID("SRRI"), &sri, nullptr, nullptr);
  EXPECT_EQ(sri, 13u);
  ASSERT_FALSE(g_frames.empty());
  EXPECT_EQ(g_frames[0], (B{0x26, 0x20, 0xAD, 0xA0, 0x0D}));  // 44448 m
  U32 gain = 0;
  H_DATABASE_bFetchU32(FCID("CRGN"), &gain, nullptr, nullptr);
  EXPECT_EQ(gain, 128u) << "the model 6 gain table at index 13";
}

TEST_F(RadarServer, ParkPosition) {
  NormalModel6();
  // A full turn is the same angle as 0, so it must give position 0 and not 1024, which is outside
  // the 0 to 1023 range.
  Notice("SRPP", Bits(360.0f));
  EXPECT_EQ(T_RADAR_SERVER_fParkDegree(), 0.0f);
  // A turn has 1024 positions: 90 x 1024 / 360 = 256, sent as 0x01 0x00.
  Notice("SRPP", Bits(90.0f));
  EXPECT_EQ(T_RADAR_SERVER_u32ParkPosition(), 256u);
  EXPECT_EQ(g_frames, (std::vector<B>{{0x26, 0xAA, 0x00, 0x00, 0x0D}, {0x26, 0xAA, 0x01, 0x00, 0x0D}}));
  // Degrees from another unit that are no angle of one turn (a float turned into an unsigned
  // position outside its range was undefined): taken within one turn, not finite as 0.
  struct Case {
    float degrees;
    U32 position;
  };
  // Worked out: -90 is 270 degrees, 270 x 1024 / 360 = 768; 450 is 90 degrees, 256; -901.533 + 3 x
  // 360 = 178.467 degrees, 507.6, cut to 507.
  const Case cases[] = {{-90.0f, 768}, {450.0f, 256}, {-901.533f, 507}, {1e30f, 0}, {NAN, 0}, {INFINITY, 0}};
  for (const Case& c : cases) {
    Notice("SRPP", Bits(c.degrees));
    const U32 p = T_RADAR_SERVER_u32ParkPosition();
    EXPECT_LT(p, 1024u) << c.degrees;
    // For 1e30 only the range check above counts; the 0 in its row is not compared, as the angle
    // left within one turn depends on how the remainder is formed.
    if (c.degrees != 1e30f) {
      EXPECT_EQ(p, c.position) << c.degrees;
    }
  }
}

TEST_F(RadarServer, SectorNeedsBothLimits) {
  NormalModel6();
  // With only one limit known the server must stay quiet towards both the scanner and the data
  // task; the second limit releases one command and one message, each with both values.
  Notice("SRSB", 100);
  EXPECT_TRUE(g_frames.empty());
  EXPECT_TRUE(g_posted.empty());
  Notice("SRSE", 200);
  EXPECT_EQ(g_frames, (std::vector<B>{{0x26, 0x9C, 0x00, 100, 0x00, 200, 0x0D}}));
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].cmd, CMD_ID_SECTOR_BLANK_DATA);
  EXPECT_EQ(g_posted[0].a, 100u);
  EXPECT_EQ(g_posted[0].b, 200u);
}

// Builds the smallest spoke the server accepts in these tests: 1068 bytes, all zero but for the
// header. The header's two-byte numbers are low byte first, so 0x02 in byte 39 means 0x0200 = 512,
// and the position is split over bytes 42 and 43.
std::vector<U8> Spoke(U32 p) {
  std::vector<U8> f(1068, 0);
  f[0] = '{';
  f[37] = 4;
  f[39] = 0x02;  // 512 samples
  f[41] = 0x04;  // 1024 per turn
  f[42] = static_cast<U8>(p);
  f[43] = static_cast<U8>(p >> 8);
  return f;
}

TEST_F(RadarServer, SpokesPostedOnlyInTheRadarViewsButAlwaysForwarded) {
  NormalModel6();
  const GMSG_ADDRESS client = Addr(0x0A000002);
  T_RADAR_SERVER_vHandleRegistration(&client, 1, 0x1234);
  // Registering sends the new client a burst of settings; it is dropped here along with the rest.
  Clear();
  Notice("CVEW", 1);
  // In the chart view the spoke is not handed to the data task, yet it still reaches the clients
  // and still makes the state active.
  Frame(Spoke(0));
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(g_forwarded.size(), 1u);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_ACTIVE);
  Notice("CVEW", 160);
  Frame(Spoke(4));
  Frame(Spoke(4));  // the same spoke number again
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].a, 4u);
  EXPECT_EQ(g_posted[0].b, 1068u);
  // One frame from the chart view plus both copies of spoke 4: dropping a repeated number affects
  // only the local picture, not the stream.
  EXPECT_EQ(g_forwarded.size(), 3u);
  // A damaged frame is dropped here and still forwarded.
  std::vector<U8> cut = Spoke(8);
  // One byte short of the full 1068, the smallest damage that must be noticed.
  cut.resize(1067);
  Frame(cut);
  EXPECT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_forwarded.size(), 4u);
}

TEST_F(RadarServer, HeartbeatTickWithNoScannerHeardChangesNothing) {
  NormalModel6();
  const RADAR_STATE before = T_RADAR_SERVER_eState();
  // Far more than the 30 s limit, to show that silence alone does not change the state before a
  // heartbeat answer has been received. The tick still sends its heartbeat request.
  g_now += 100;
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(g_frames, (std::vector<B>{{0x26, 0xAB, 0x11, 0x0D}}));
  EXPECT_EQ(T_RADAR_SERVER_eState(), before);
  // A scanner heard, then silent for more than 30 s while transmitting: stopped, then absent.
  Frame({'#', 0xAB});
  Notice("CRXM", 1);
  Frame(Spoke(0));
  ASSERT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_ACTIVE);
  // Set to TRUE by hand so that the FALSE checked after the timeout can only come from the server
  // stopping transmission.
  SetItem("CRXM", TRUE);
  // Lands exactly on the limit, 30 s after the last frame; the extra second further down makes it
  // 31 and triggers the loss.
  g_now += 30;
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_ACTIVE) << "30 s is not more than 30 s";
  EXPECT_EQ(Item("CRXM"), TRUE) << "not stopped yet";
  g_now += 1;
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_NOT_PRESENT);
  EXPECT_EQ(Item("CRXM"), FALSE) << "transmission stopped";
  U32 irdr = 99;
  H_DATABASE_bFetchU32(FCID("IRDR"), &irdr, nullptr, nullptr);
  EXPECT_EQ(irdr, 0u);
}

TEST_F(RadarServer, StateTable) {
  NormalModel6();
  // One transition: the state to start from, a frame from the scanner, and the state expected
  // after it. Rows with equal states check that a frame is ignored in that state.
  struct Row {
    RADAR_STATE from;
    B frame;
    RADAR_STATE to;
  } rows[] = {
      {RADAR_STATE_READY, {'#', 't', 0x11}, RADAR_STATE_ACTIVE},
      {RADAR_STATE_ACTIVE, {'#', 't', 0x00}, RADAR_STATE_READY},
      {RADAR_STATE_MANUAL_TUNING_START, {'#', 't', 0x00}, RADAR_STATE_MANUAL_TUNE},
      {RADAR_STATE_AUTO_TUNING_START, {'#', 't', 0x00}, RADAR_STATE_AUTO_TUNE},
      {RADAR_STATE_TUNING_DONE, {'#', 'A', 0x22}, RADAR_STATE_READY},
      {RADAR_STATE_ACTIVE, {'#', 'A', 0x22}, RADAR_STATE_ACTIVE},
      {RADAR_STATE_ACTIVE, {'$', 'A', '3'}, RADAR_STATE_READY},
      {RADAR_STATE_READY, {'&', 'a', 0x05}, RADAR_STATE_WARMING_UP},
      {RADAR_STATE_READY, {'&', 'a', 0xA5}, RADAR_STATE_READY},
      {RADAR_STATE_WARMING_UP, {'$', 'a', 0x11}, RADAR_STATE_READY},
      {RADAR_STATE_NOT_PRESENT, {'#', 0x9A, 0x01, 0, 0}, RADAR_STATE_READY},
      {RADAR_STATE_STANDBY, {'#', 0x9A, 0x01, 0, 0}, RADAR_STATE_STANDBY},
      {RADAR_STATE_NOT_PRESENT, {'#', 0xAB}, RADAR_STATE_READY},
      {RADAR_STATE_ACTIVE, {'#', 0xAB}, RADAR_STATE_READY},
      {RADAR_STATE_STANDBY, {'{'}, RADAR_STATE_ACTIVE},
      {RADAR_STATE_TUNE_FAIL, {'{'}, RADAR_STATE_TUNE_FAIL},
      {RADAR_STATE_READY, {'#', 't'}, RADAR_STATE_READY},  // too short: ignored
  };
  for (const Row& r : rows) {
    // The starting state is forced through the store, and the model notice makes the server load
    // it. Without that notice each row would start from the result of the row before.
    H_DATABASE_bUpdateValueU32(FCID("CRSE"), r.from, P_NORMAL);
    Notice("SRMC", 6);  // reads the state back among the copies
    Frame(r.frame);
    EXPECT_EQ(T_RADAR_SERVER_eState(), r.to) << "from " << r.from << " frame " << std::string(r.frame.begin(), r.frame.end());
  }
  // "CRAT" 1 while active stops transmission; "SRCT" makes tuning done then the tune end frame.
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_ACTIVE, P_NORMAL);
  Notice("SRMC", 6);
  SetItem("CRXM", TRUE);
  Notice("CRAT", 1);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_AUTO_TUNING_START);
  EXPECT_EQ(Item("CRXM"), FALSE) << "transmission stopped";
  // Removes whatever the start of automatic tuning sent, leaving only the frames caused by the new
  // tuning value.
  g_frames.clear();
  Notice("SRCT", 40);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_TUNING_DONE);
  // The value 40 goes out unscaled in the middle frame, between the two 0x41 frames, and the order
  // matters because the whole list is compared.
  EXPECT_EQ(g_frames, (std::vector<B>{{0x24, 0x41, 0x00, 0x0D}, {0x24, 0x55, 40, 0x0D}, {0x24, 0x41, 0x22, 0x0D}}));
}

TEST_F(RadarServer, TimedTransmissionPeriods) {
  NormalModel6();
  // A pause of 0 makes timed transmission the same as plain transmission: the radar is started,
  // but no period timer runs.
  Notice("SRTP", 0);
  SetItem("CRXM", FALSE);
  Notice("CRXT", 1);
  EXPECT_FALSE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_XMIT)) << "no pause: continuous";
  EXPECT_EQ(Item("CRXM"), TRUE) << "transmission started";
  Notice("CRXT", 0);
  Notice("SRTR", 20);
  Notice("SRTP", 45);
  // The periods are stored in seconds and the timer runs in milliseconds: 20 becomes 20000 for
  // transmitting, 45 becomes 45000 for the pause. Timed mode was switched off in between so that
  // this notice starts it afresh with the new periods.
  Notice("CRXT", 1);
  EXPECT_EQ(T_RADAR_SERVER_u32TimerDelay(SEMA_TIMER_RADAR_XMIT), 20000u);
  g_frames.clear();
  // The message must be absent beforehand, or the check after the first period would prove
  // nothing.
  ASSERT_FALSE(T_RADAR_OVERLAY_bStandbyShown());
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_XMIT);  // end of a transmit period
  EXPECT_EQ(T_RADAR_SERVER_u32TimerDelay(SEMA_TIMER_RADAR_XMIT), 45000u);
  EXPECT_EQ(g_frames, (std::vector<B>{{0x26, 0x74, 0x00, 0x0D}}));
  EXPECT_TRUE(T_RADAR_OVERLAY_bStandbyShown()) << "the standby message while the scanner rests";
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_XMIT);  // end of a standby period
  EXPECT_EQ(T_RADAR_SERVER_u32TimerDelay(SEMA_TIMER_RADAR_XMIT), 20000u);
  // The stop frame from the previous period is still in the list, so only the last one is
  // compared.
  EXPECT_EQ(g_frames.back(), (B{0x26, 0x74, 0x11, 0x0D}));
  EXPECT_FALSE(T_RADAR_OVERLAY_bStandbyShown()) << "gone when it transmits again";
  Notice("CRXT", 0);
  EXPECT_FALSE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_XMIT));
}

TEST_F(RadarServer, WarmUpThenTheSetUpFramesInOrder) {
  Run(3);
  Clear();
  // The end of the warm-up wait turns the timer off and asks the scanner about itself; here no
  // model has been reported yet.
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_WARMUP);
  EXPECT_FALSE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_WARMUP));
  const std::vector<B> request = {{0x26, 0x9A, 0x11, 0x0D}, {0x26, 0xA9, 0x11, 0x0D}, {0x26, 0xFD, 0x11, 0x0D},
                                  {0x26, 0xA7, 0x11, 0x0D}, {0x26, 0x72, 0xFF, 0x0D}, {0x24, 0x4E, 0x11, 0x0D}};
  EXPECT_EQ(g_frames, request);
  Frame({'#', 'r', 6});
  Notice("SRMC", 6);
  Clear();
  // The scanner's message that it has warmed up triggers the entire set-up in a single call.
  Frame({'$', 'a', 0x11});
  // The full list is compared, so the order and the repeats are both part of the check: the 0xA0
  // to 0xA3, 0x69, 0x78 and 0x79 frames are sent once in the first block and again in the
  // transmission set-up. Two-byte values go high byte first, the reverse of the spoke header: 0x04
  // 0x00 is 1024, and 0x00 0xE7 is 231 m for the range of 0.125 nautical miles.
  const std::vector<B> want = {
      {0x23, 0x61, 0x11, 0x0D},  // warm-up acknowledged
      {0x26, 0xA0, 0x02, 0x00, 0x0D}, {0x26, 0xA1, 0x04, 0x00, 0x0D}, {0x26, 0xA2, 0x04, 0x0D}, {0x26, 0xA3, 0x04, 0x0D},
      {0x26, 0x69, 34, 0x0D}, {0x26, 0x78, 0x01, 0xE0, 0x0D}, {0x26, 0x79, 0x01, 0xE0, 0x0D}, {0x26, 0x62, 0x00, 0x0D},
      {0x26, 0xA5, 0x00, 0x0D}, {0x26, 0xAC, 0x00, 0x0D}, {0x26, 0xFF, 0x00, 0x0D}, {0x26, 0x9B, 0x00, 0x00, 0x0D},
      {0x26, 0xFB, 0x00, 0x0D}, {0x26, 0xFC, 0x01, 0x0D}, {0x26, 0xA9, 0x11, 0x0D}, {0x26, 0xFD, 0x11, 0x0D},
      {0x26, 0xA7, 0x11, 0x0D}, {0x26, 0x72, 0xFF, 0x0D}, {0x24, 0x4E, 0x11, 0x0D},
      // the transmission set-up
      {0x26, 0x81, 11, 0x0D}, {0x26, 0x82, 11, 0x0D}, {0x26, 0x83, 0, 0x0D}, {0x26, 0x84, 0, 0x0D},
      {0x26, 0x87, 0, 0x0D}, {0x26, 0x88, 4, 0x0D}, {0x26, 0x86, 221, 0x0D}, {0x26, 0xB8, 6, 0x0D},
      {0x26, 0xA0, 0x02, 0x00, 0x0D}, {0x26, 0xA1, 0x04, 0x00, 0x0D}, {0x26, 0xA2, 0x04, 0x0D}, {0x26, 0xA3, 0x04, 0x0D},
      {0x26, 0x69, 34, 0x0D}, {0x26, 0x78, 0x01, 0xE0, 0x0D}, {0x26, 0x79, 0x01, 0xE0, 0x0D}, {0x26, 0xA4, 0x00, 0x0D},
      {0x26, 0x20, 0x00, 0xE7, 0x0D}, {0x24, 0x41, 0x22, 0x0D}, {0x26, 0x49, 0x00, 0x0D}, {0x26, 0x45, 0x00, 0x0D},
      {0x26, 0x52, 72, 0x0D}, {0x26, 0x10, 0x00, 0x00, 0x0D}, {0x26, 0x73, 0x00, 0x0D}, {0x26, 0xFF, 0x00, 0x0D},
      {0x24, 0x67, 0x00, 0x0D}, {0x24, 0x80, 0x00, 0x0D}, {0x24, 0x47, 71, 0x0D}, {0x24, 0x53, 26, 0x0D},
      {0x26, 0x46, 0x00, 0x0D}, {0x26, 0x44, 166, 0x0D}, {0x26, 0x30, 0x00, 0x00, 0x0D},
      {0x26, 0x9C, 0x00, 0x00, 0x00, 0x00, 0x0D},
  };
  EXPECT_EQ(g_frames, want);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_READY);
  // The set-up also fills the per-range gain and sensitivity items in the store, the same SG and
  // SS items that the client burst in ClientTable sends.
  U32 sg07 = 0;
  H_DATABASE_bFetchU32(FCID("SG07"), &sg07, nullptr, nullptr);
  EXPECT_EQ(sg07, 128u);
  U32 ss00 = 0;
  H_DATABASE_bFetchU32(FCID("SS00"), &ss00, nullptr, nullptr);
  EXPECT_EQ(ss00, 26u);
}

TEST_F(RadarServer, ClientTable) {
  NormalModel6();
  const GMSG_ADDRESS a = Addr(0x0A000002), b = Addr(0x0A000003);
  T_RADAR_SERVER_vHandleRegistration(&a, 1, 0x1111);
  // Registering again from the same address and MAC must not take a second entry, or the client
  // would get every change twice.
  T_RADAR_SERVER_vHandleRegistration(&a, 1, 0x1111);
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 1u);
  T_RADAR_SERVER_vHandleRegistration(&b, 1, 0x1111);  // same MAC from a new address: replaced
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 1u);
  Clear();
  Notice("SRFC", 2);
  ASSERT_EQ(g_settings.size(), 1u);
  EXPECT_EQ(g_settings[0].address, 0x0A000003u);
  EXPECT_EQ(g_settings[0].port, 50113u);
  EXPECT_EQ(g_settings[0].id, FCID("SRFC"));
  // Leaving is found by address alone; the MAC passed here is 0.
  T_RADAR_SERVER_vHandleRegistration(&b, 0, 0);
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 0u);

  // Fills the table to its limit of 20, each client with its own address and MAC so that none
  // replaces another.
  for (U32 i = 0; i < 20; ++i) {
    const GMSG_ADDRESS c = Addr(0x0A000100 + i);
    T_RADAR_SERVER_vHandleRegistration(&c, 1, 0x2000 + i);
  }
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 20u);
  Clear();
  const GMSG_ADDRESS late = Addr(0x0A0001FF);
  T_RADAR_SERVER_vHandleRegistration(&late, 1, 0x9999);
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 20u) << "the 21st client is not recorded";
  // The burst adds up to 54: 8 general items (0 to 7), SS00 to SS16 (8 to 24), SRFC, CRRG, nine
  // more (27 to 35), CRGN, and SG00 to SG16 (37 to 53). The checks below pin the ends of each
  // group, so an item added in the middle shifts the indexes after it.
  ASSERT_EQ(g_settings.size(), 54u) << "but it gets its burst";
  const char* order[] = {"CRSE", "SRMC", "CRXM", "CRXT", "SRIR", "SRHA", "SRPP", "CRSC"};
  for (int i = 0; i < 8; ++i) {
    char t[5] = {order[i][0], order[i][1], order[i][2], order[i][3], 0};
    // The id packs its first character into the lowest byte, done by hand as the names are picked
    // from an array at run time.
    EXPECT_EQ(g_settings[i].id, (FOURCHARID)(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24)) << i;
  }
  EXPECT_EQ(g_settings[8].id, FCID("SS00"));
  EXPECT_EQ(g_settings[8].value, 26u);
  EXPECT_EQ(g_settings[24].id, FCID("SS16"));
  EXPECT_EQ(g_settings[25].id, FCID("SRFC"));
  EXPECT_EQ(g_settings[26].id, FCID("CRRG"));
  EXPECT_EQ(g_settings[26].value, 0x3E000000u);
  EXPECT_EQ(g_settings[36].id, FCID("CRGN"));
  EXPECT_EQ(g_settings[37].id, FCID("SG00"));
  EXPECT_EQ(g_settings[53].id, FCID("SG16"));
  for (const Setting& s : g_settings) EXPECT_EQ(s.address, 0x0A0001FFu);
  Clear();
  Notice("SRIR", 1);
  // One message per recorded client, 20 in all.
  EXPECT_EQ(g_settings.size(), 20u);
  for (const Setting& s : g_settings) EXPECT_NE(s.address, 0x0A0001FFu) << "no later changes for the 21st";
}

// Writes a recording of the given positions and lengths: for each, the four-byte mark "CRDR" and a
// block of RADAR_DATA_RECORD_SIZE bytes. The block keeps its full size whatever length its field
// claims, so a damaged length spoils one record and not the place where the next one begins.
std::string WriteRecording(const std::vector<std::pair<U32, U32>>& records) {
  const std::string path = std::string(getenv("TEST_TMPDIR") ? getenv("TEST_TMPDIR") : "/tmp") + "/playback.bin";
  std::ofstream out(path, std::ios::binary);
  for (const auto& [position, len] : records) {
    std::vector<U8> r(RADAR_DATA_RECORD_SIZE, 0);
    auto put = [&](size_t at, U32 v) {
      // Low byte first: a length of 1068 = 0x42C is stored as 2C 04 00 00.
      for (int k = 0; k < 4; ++k) r[at + k] = static_cast<U8>(v >> (8 * k));
    };
    put(20, 4);
    put(24, position);
    put(28, len);
    put(32, 1024);
    put(36, 4);
    // The range index, which the playback test expects to find again as a range of 0.75. The spoke
    // itself begins at byte 48 with its '{' mark.
    put(40, 3);
    put(44, 90);
    r[48] = '{';
    out.write("CRDR", 4);
    out.write(reinterpret_cast<const char*>(r.data()), r.size());
  }
  return path;
}

TEST_F(RadarServer, PlaybackSkipsDamagedRecordsAndWraps) {
  LogCapture log;
  // Lengths 43, 4273 and 0xFFFFFFFF are the damaged ones: too short, too long and the largest
  // possible. The positions tell in the checks which records came through.
  g_playback = WriteRecording({{0, 1068}, {4, 43}, {8, 4273}, {12, 0xFFFFFFFF}, {16, 1068}});
  // The simulation needs both this model and run state 4, and the model must be stored before
  // Run() makes the server evaluate it.
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  Run(4);
  // The recording plays only while a radar picture is in view or a client is linked, so without
  // this notice the playback timer would not be running below.
  Notice("CVEW", RADAR_VIEW_PRIORITY);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_READY);
  U32 srmc = 0;
  H_DATABASE_bFetchU32(FCID("SRMC"), &srmc, nullptr, nullptr);
  EXPECT_EQ(srmc, 6u);
  SetItem("CRXM", FALSE);
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_WARMUP);
  EXPECT_EQ(Item("CRXM"), TRUE) << "transmission started once warm";
  Notice("CRXM", 1);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_ACTIVE);
  EXPECT_TRUE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_PLAYBACK));
  g_posted.clear();
  // Skipping damaged records costs no tick of its own, but reaching the end of the file does: five
  // ticks give four spokes and one rewind. Both passes skip three records, hence the six log
  // lines.
  for (int tick = 0; tick < 5; ++tick) T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_PLAYBACK);
  // Records 0 and 16, then the end of the file (rewound), then 0 and 16 again.
  ASSERT_EQ(g_posted.size(), 4u);
  EXPECT_EQ(g_posted[0].a, 0u);
  EXPECT_EQ(g_posted[1].a, 16u);
  EXPECT_EQ(g_posted[2].a, 0u);
  EXPECT_EQ(g_posted[3].a, 16u);
  EXPECT_EQ(log.count("data bytes skipped"), 6u);
  float range = 0;
  H_DATABASE_bFetchFloat(FCID("CRRG"), &range, nullptr, nullptr);
  EXPECT_EQ(range, 0.75f) << "range index 3 of the record";
  std::filesystem::remove(g_playback);
  // SetUp() does not reset this path, so each playback test clears it for the tests after it.
  g_playback.clear();
}

// The simulated radar transmits in every view, but its recording only plays while someone sees
// it: a radar picture on this unit or a linked client. In between it waits where it stopped.
TEST_F(RadarServer, ThePlaybackRestsWhileNoRadarPictureIsShownAndNoClientIsLinked) {
  g_playback = WriteRecording({{0, 1068}, {16, 1068}, {32, 1068}, {48, 1068}});
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  Run(4);
  Notice("CVEW", 1);
  T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_WARMUP);
  Notice("CRXM", 1);
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_ACTIVE) << "transmitting, whatever the view";
  EXPECT_FALSE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_PLAYBACK)) << "the chart view: nobody sees the picture";
  // Runs one playback tick and returns the position it posted, or 0xFFFFFFFF unless exactly one
  // message came out, a value that no record has.
  const auto positionsAfterTick = [] {
    g_posted.clear();
    T_RADAR_SERVER_vHandleTimer(SEMA_TIMER_RADAR_PLAYBACK);
    return g_posted.size() == 1 ? g_posted[0].a : 0xFFFFFFFFu;
  };
  // A change to the view or the clients, and whether the recording should be playing after it.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool bPlays;
  };
  const GMSG_ADDRESS client = Addr(0x0A000107);
  // The steps build on each other: the client links while the chart view is still shown, so it
  // alone restarts the playback, and its leaving stops it again. In that step the spoke is still
  // posted to the data task, unlike a spoke from a real scanner in the chart view.
  const Step steps[] = {
      {"radar view", [] { Notice("CVEW", RADAR_VIEW_PRIORITY); }, true},
      {"chart view", [] { Notice("CVEW", 1); }, false},
      {"a client links", [&] { T_RADAR_SERVER_vHandleRegistration(&client, 1, 0x4242); }, true},
      {"the client leaves", [&] { T_RADAR_SERVER_vHandleRegistration(&client, 0, 0); }, false},
      {"chart and radar view", [] { Notice("CVEW", RADAR_PLUS_CHART_VIEW_PRIORITY); }, true},
  };
  U32 u32Expected = 0;
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_PLAYBACK), step.bPlays ? TRUE : FALSE) << step.what;
    // Resting steps run no tick and leave the expected position alone. The three playing steps
    // therefore read 0, 16 and 32, and the fourth record keeps the end of the file out of the
    // test.
    if (!step.bPlays) continue;
    EXPECT_EQ(T_RADAR_SERVER_u32TimerDelay(SEMA_TIMER_RADAR_PLAYBACK), 20u) << step.what;
    EXPECT_EQ(positionsAfterTick(), u32Expected) << step.what << ": the recording goes on where it stopped";
    u32Expected += 16;
  }
  // The view still shows the radar here, so only the end of transmission can stop the timer.
  Notice("CRXM", 0);
  EXPECT_FALSE(T_RADAR_SERVER_bTimerRunning(SEMA_TIMER_RADAR_PLAYBACK)) << "standby, though the radar is shown";
  EXPECT_EQ(T_RADAR_SERVER_eState(), RADAR_STATE_READY);
  std::filesystem::remove(g_playback);
  g_playback.clear();
}

TEST_F(RadarServer, SettingChangeFromAClient) {
  NormalModel6();
  SetItem("CRXM", FALSE);
  RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, FCID("CRXM"), 1, TRUE};
  T_RADAR_SERVER_vHandleSetting(&c);
  EXPECT_EQ(Item("CRXM"), TRUE) << "transmission started";
  // Neither a start ("CRXM" TRUE) nor a stop ("CRXT" FALSE) follows.
  SetItem("CRXM", FALSE);
  SetItem("CRXT", TRUE);
  c = {CMD_ID_RADAR_SETTING_CHANGE, FCID("CRXT"), 0, TRUE};
  T_RADAR_SERVER_vHandleSetting(&c);
  EXPECT_EQ(Item("CRXM"), FALSE) << "CRXT 0 is ignored";
  EXPECT_EQ(Item("CRXT"), TRUE) << "CRXT 0 is ignored";
  // The change carries the float's bits, and the server must store them as a float: fetching the
  // item gives 45.0, not the integer made of the same bits.
  c = {CMD_ID_RADAR_SETTING_CHANGE, FCID("SRPP"), Bits(45.0f), TRUE};
  T_RADAR_SERVER_vHandleSetting(&c);
  float f = 0;
  H_DATABASE_bFetchFloat(FCID("SRPP"), &f, nullptr, nullptr);
  EXPECT_EQ(f, 45.0f);
  c = {CMD_ID_RADAR_SETTING_CHANGE, FCID("ZZZZ"), 7, TRUE};
  T_RADAR_SERVER_vHandleSetting(&c);
  U32 z = 0;
  EXPECT_FALSE(H_DATABASE_bFetchU32(FCID("ZZZZ"), &z, nullptr, nullptr)) << "an item not in the list is ignored";
}

// The view task's editors and the server together: the blank sector dragged anticlockwise and
// the pulse heading-line adjustment reach the scanner as the sector command, shifted by the
// heading line.
TEST_F(RadarServer, TheEditorsItemsReachTheScannerAsTheSectorCommand) {
  NormalModel6();
  // The view code reads the current view from the store, so it is written there, with no expiry,
  // instead of being sent to the server by Notice().
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), RADAR_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueU32(FCID("SRSB"), 100, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SRSE"), 0, P_NORMAL);
  T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, 6);
  T_RADAR_CURSOR_vReset();
  // Sends one key press to the view task's handler; the direction and count matter only for cursor
  // keys, where the count is the number of steps.
  auto key = [](U32 k, CURSOR_POSITION dir = CURSOR_ILLEGAL, U32 count = 1) {
    MSG_KEY_CHANGE m = {};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = k;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = dir;
    T_RADAR_vHandleKey(&m);
  };
  auto u32 = [](const char (&id)[5]) {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  };
  // The first INFO fixes one limit at 100, the cursor takes the other 40 positions west to 60, and
  // the second INFO stores the sector. As the drag went anticlockwise, the moved limit becomes the
  // start and the fixed one the end.
  T_RADAR_vHandleSectorBlanking();
  key(KEY_BIT_INFO);
  key(KEY_BIT_CURSOR, CURSOR_WEST, 40);
  key(KEY_BIT_INFO);
  ASSERT_EQ(u32("SRSB"), 60u);
  ASSERT_EQ(u32("SRSE"), 100u);
  // The editor writes only to the store, so the test passes both items on to the server itself.
  Notice("SRSB", u32("SRSB"));
  Notice("SRSE", u32("SRSE"));
  ASSERT_FALSE(g_frames.empty());
  EXPECT_EQ(g_frames.back(), (B{0x26, 0x9C, 0x00, 60, 0x00, 100, 0x0D}));
  Clear();
  T_RADAR_vHandleAdjustHeadingLine();
  key(KEY_BIT_CURSOR, CURSOR_EAST, 3);
  key(KEY_BIT_INFO);
  ASSERT_EQ(u32("SRHA"), 3u);
  Notice("SRHA", 3);
  // Shifted by twice the offset 1024 - 3: 60 + 2042 and 100 + 2042, modulo 1024.
  ASSERT_FALSE(g_frames.empty());
  // The shift of 2042 is the same as -6 in a turn of 1024: 60 becomes 54 and 100 becomes 94. A
  // heading-line change alone must send the sector again, with limits the user did not touch.
  EXPECT_EQ(g_frames.back(), (B{0x26, 0x9C, 0x00, 54, 0x00, 94, 0x0D}));
  // The cursor's state is global and not covered by TearDown(), so the test leaves it reset.
  T_RADAR_CURSOR_vReset();
}

}  // namespace
