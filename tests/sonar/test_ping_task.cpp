// The ping task: scheduling helpers, the shared sonar state, the two down-looking cycles against
// the host's front end (no pacing), the ping director and the loop's ping step. The clock and
// every sleep go through the task's seams, so the tests read requested delays, not wall time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <map>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/options.h"
#include "core/net/u_networkdest.h"
#include "core/net/u_server_monitor.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/u_ping.h"
#include "support/child_process.h"
#include "support/fuzz_seeds.h"
#include "support/sonar_fuzz_seeds.h"
#include "support/service_fixture.h"

namespace {

// The recording doubles of the task's neighbours.
U32 s_u32Now = 1000;
// Delays asked of the sleep double, in order. Tests compare whole lists or only the last entry, so
// an extra sleep in the task shows up as a failure here.
std::vector<U32> s_aSleeps;
// Raw wire images of the transmit commands, kept undecoded so a test can count the writes first
// and decode just the ones it needs through Command().
std::vector<std::vector<U8>> s_aCommands;
U32 s_u32Receives = 0;
S32 s_s32ForceReceive = 1;  // 1: the front end's answer; 0 or below: that result
U32 s_u32Adc = 0;
BOOLEAN s_bDetected = TRUE;

// The task's clock is a plain variable that moves only when s_Sleep is called. A cycle that never
// sleeps takes 0 ms, which makes any time difference in a test the sum of the requested delays.
U64 s_Millis(void) { return s_u32Now; }
// Sleeping returns at once but advances the fake clock by the same amount. Without that step, code
// that computes a remaining wait from the clock would see no time pass after its own sleep.
void s_Sleep(U32 ms) {
  s_aSleeps.push_back(ms);
  s_u32Now += ms;
}
// The front end's device: a write of a whole command is a transmit command, a 2-byte read an
// analogue input, any other read a receive block.
ssize_t s_Write(int fd, const void* p, size_t size) {
  const U8* b = static_cast<const U8*>(p);
  // The command is copied before the device sees it, so a write the device then refuses is counted
  // too. ATransmitFailureReturnsAllThreeAndRebuilds depends on this: it expects two commands
  // although the first one failed.
  if (size == MULTI_TX_WIRE_SIZE) s_aCommands.emplace_back(b, b + MULTI_TX_WIRE_SIZE);
  return HOSTFS_write(fd, p, size);
}
ssize_t s_Read(int fd, void* p, size_t size) {
  if (size == sizeof(U16)) {
    s_u32Adc++;
    return HOSTFS_read(fd, p, size);
  }
  s_u32Receives++;
  // Values below 1 replace the device's answer, while the call still counts as a receive. The
  // default of 1 is no byte count; it only lets the real result through.
  if (s_s32ForceReceive < 1) {
    HOSTFS_read(fd, p, size);  // the ping is consumed all the same
    return s_s32ForceReceive;
  }
  return HOSTFS_read(fd, p, size);
}
BOOLEAN s_Detected(void) { return s_bDetected; }

BOOLEAN s_bAddressReady = FALSE;
BOOLEAN s_AddressReady(void) { return s_bAddressReady; }
U32 s_u32ServerTransducer = 0;
std::vector<U32> s_aTransducerAsks;  // kind of each question
// Answers the same transducer number for whichever server is asked about and records the kind, so
// a test can check that the question was put once and for the right source.
U32 s_ServerTransducer(U32, U32, U32 kind) {
  s_aTransducerAsks.push_back(kind);
  return s_u32ServerTransducer;
}
// The arguments of one mailbox registration. The handler table is held by pointer, not copied, so
// a test reads the task's own table through it.
struct Registration {
  MBOX mbox;
  RESOURCE res;
  SEMA sema;
  GMSG_MAP_INFO* table;
  U16 port;
};
std::vector<Registration> s_aRegistrations;
BOOLEAN s_Register(MBOX m, RESOURCE r, SEMA sm, GMSG_MAP_INFO* t, U16 port) {
  s_aRegistrations.push_back({m, r, sm, t, port});
  return TRUE;
}

// One message handed to the network. The payload is copied into the vector because the sending
// double releases the original buffer on success.
struct Sent {
  GMSG_ADDRESS to;
  U32 id;
  GMSG_ALT_TRANSPORT alt;
  std::vector<U8> bytes;
};
std::vector<Sent> s_aSent;
BOOLEAN s_bSendOk = TRUE;
// Stands in for the network send and keeps its ownership rule: on success the buffer is freed
// here, on failure it stays with the caller, who must free it. The bytes are copied before that,
// with the length taken from the transport block, since the data pointer itself carries no size.
BOOLEAN s_SendAlt(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE*, void* data, U64,
                  const GMSG_ALT_TRANSPORT* alt) {
  const U8* b = static_cast<const U8*>(data);
  s_aSent.push_back({*to, static_cast<U32>(id), *alt, std::vector<U8>(b, b + alt->u32DataLength)});
  if (s_bSendOk) H_MEMORY_vFree(data);  // the sender owns a buffer it took
  return s_bSendOk;
}

// Builds the seam table from an all-zero one, so a seam without an assignment here stays null.
// When the task starts to use a further seam in these tests, it needs a line here as well.
SONAR_SEAMS Doubles(void) {
  SONAR_SEAMS d = {};
  d.L_CLOCK_qwGetTimeInMillis = s_Millis;
  d.L_CLOCK_Sleep = s_Sleep;
  d.HOSTFS_read = s_Read;
  d.HOSTFS_write = s_Write;
  d.T_STARTUP_bIsSonarTransducerDetected = s_Detected;
  d.T_ETHERNET_bIsAddressReady = s_AddressReady;
  d.T_SLP_CLIENT_u32GetTransducerFromServerIP = s_ServerTransducer;
  d.U_GMSG_bRegisterMailbox = s_Register;
  d.U_GMSG_bSendMsgNoReplyAlt = s_SendAlt;
  return d;
}
// Has static lifetime because SetUp installs its address, and the pointer must stay valid for the
// whole of each test.
const SONAR_SEAMS s_doubles = Doubles();

// Fixture for the ping task. Services, host files, the front-end device and the descriptor queue
// are set up once for the suite; the database, the task's state, the doubles' records and the pool
// are put back to known values before each test. Much of the state is global, so a test that
// changes something SetUp doesn't reset must undo it itself, as the network tests do with the
// destination list.
class PingTask : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SONAR_DEV_vStart();
    vInitialisePingDescriptorQueue();
  }
  void SetUp() override {
    H_DATABASE_vInit();
    unsetenv("TOLVIN_NO_SONAR");
    setenv("TOLVIN_SONAR_PACE", "none", 1);
    SONAR_DEV_vReset();
    SONAR_DEV_bSceneFromString("depth 12\ntransducer on\n");
    // Must be set before the front end is initialised below, since the choice of opening the
    // analogue inputs is made there. Changing it later needs another reset and initialise, which
    // is what WithAnalogueInputs does.
    opt_noadc = TRUE;
    opt_sleeper = 0;
    H_COPROC_vResetForTest();
    H_COPROC_vInitialize();
    T_N_PING_vResetForTest();
    // Installed after the front end has been initialised, so that start-up traffic doesn't pass
    // through the doubles. The records are cleared below it, and each test begins with empty lists
    // and zero counts.
    SONAR_vSetSeams(&s_doubles);
    s_u32Now = 1000;
    s_aSleeps.clear();
    s_aCommands.clear();
    s_u32Receives = 0;
    s_s32ForceReceive = 1;
    s_u32Adc = 0;
    s_bDetected = TRUE;
    s_bAddressReady = FALSE;
    s_u32ServerTransducer = 0;
    s_aTransducerAsks.clear();
    s_aRegistrations.clear();
    s_aSent.clear();
    s_bSendOk = TRUE;
    // In metres per second. The sample counts expected in the tests are derived from it: 10 m
    // gives 10 x 2,000,000 / 1463 = 13,670 microseconds there and back.
    g_u32SpeedOfSoundInWater = 1463;
    // The range that caps the depth search when no maximum is set. Tests that ping deeper raise it
    // first, or their depths would be cut to 200 m.
    S_TRANSDUCER_vSetMaximumDepthRangeMetres(200.0f);
    Refill();
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    s_bSystemPinging = TRUE;
    // One bit per source kind: 1 for 2D, 2 for down-looking, 4 for side-looking. The value 3
    // therefore has the unit ping 2D and down-looking itself.
    s_u32LocalPingMask = 3;
  }
  // Mail left for the process task is removed before the pool is refilled. A ping message still
  // waiting would point at a descriptor that is back in Q_PING, and the next test would count it
  // as its own.
  void TearDown() override {
    Drain();
    Refill();
    SONAR_vSetSeams(nullptr);
  }
  // Every descriptor back in Q_PING, once.
  static void Refill() {
    // The purge comes first because some descriptors may still be queued. Putting all 27 on top of
    // them would queue a descriptor twice and hand it to two pings at once.
    L_QUEUE_Purge(Q_PING);
    for (U32 k = 0; k < PING_POOL_DESCRIPTORS; k++) {
      PING_DESCRIPTOR* p = T_N_PING_pGetPoolDescriptor(k);
      L_QUEUE_Put(Q_PING, &p);
    }
  }
  // The pings the director sent to the process task, in order.
  static std::vector<PING_DESCRIPTOR*> Drain(std::vector<U32>* pCmds = nullptr) {
    // Dumps the messages but does not put their descriptors back in Q_PING. The returned pointers
    // stay usable since they point into the pool's own array. A test that cycles many times must
    // call Refill after it, or the 27 descriptors run out.
    std::vector<PING_DESCRIPTOR*> got;
    while (void* m = L_MBOX_Receive(M_PROCESS)) {
      // The type is read through the common header before the cast to PING_MESSAGE, because other
      // messages, such as a blank scroll or a playback change, arrive in the same mailbox.
      const GENERIC_MESSAGE* g = static_cast<GENERIC_MESSAGE*>(m);
      if (pCmds != nullptr) pCmds->push_back(g->Cmd);
      if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) got.push_back(static_cast<PING_MESSAGE*>(m)->pReturnDescriptor);
      H_MEMORY_vDumpMail(m);
    }
    return got;
  }
  // Uses at(), so asking for a command that was never written throws and fails the test instead of
  // reading past the list.
  static MULTI_TX Command(size_t k) {
    MULTI_TX c;
    S_MULTI_TX_vDecode(s_aCommands.at(k).data(), &c);
    return c;
  }
  static S32 Free() { return L_QUEUE_Inquire(Q_PING); }
  // The front end with its analogue inputs open (the fixture runs without them).
  static void WithAnalogueInputs() {
    opt_noadc = FALSE;
    // The reset is needed before the second initialise so that the new opt_noadc takes effect.
    H_COPROC_vResetForTest();
    H_COPROC_vInitialize();
    // The doubles are installed by now, so reads made during initialisation may have been counted.
    // Starting again from 0 leaves only the reads of the step under test.
    s_u32Adc = 0;
  }
  // Takes an array of exactly five characters, that is a four-letter literal and its terminator,
  // so an item name of another length doesn't compile. Tests that keep their names as const char*
  // cast them back to this array type for FCID.
  static void Set(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }
  static void SetF(const char (&id)[5], float v) { H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL); }
  // Tells whether the item exists at all. The value and its validity are not looked at, which is
  // enough where a test uses an item as a marker that gets deleted and written again.
  static bool Has(const char (&id)[5]) { return H_DATABASE_bFetch(FCID(id), nullptr, nullptr, nullptr) != FALSE; }
};

// ---- Scheduling

TEST_F(PingTask, DepthToPingAndListenFromTheDepthAndTheFactorTable) {
  // The expected ping depth is 1.25 times the larger of IDEP and CSLD. At 20 m the CSLD of 30 wins
  // and gives 37.5; at 100 m the depth wins and gives 125. The listening depth comes from the
  // factor at the given index: about 1.84 times the ping depth at index 0 and 1.12 times at index
  // 12.
  struct Case {
    float depth;
    U32 index;
    float listen, ping;
  } cases[] = {{20.0f, 0, 68.82f, 37.5f}, {100.0f, 12, 139.8f, 125.0f}};
  // Together with the 300 m maximum set in the loop this keeps the limits above both results, so
  // the numbers show the factors alone.
  S_TRANSDUCER_vSetMaximumDepthRangeMetres(300.0f);
  SetF("CSLD", 30.0f);
  for (const Case& c : cases) {
    T_N_PING_vResetDepthSearch();
    T_N_PING_vSetFactorIndex(c.index);
    s_db_MaximumDepthToPing = 300.0f;
    SetF("IDEP", c.depth);
    float L = 0;
    const float P = fLocalFindDepthToPing(&L);
    EXPECT_NEAR(L, c.listen, 0.01f) << c.depth;
    EXPECT_NEAR(P, c.ping, 0.01f) << c.depth;
  }
}

// With no IDEP the search starts at CSLD and adds 5 m for each call. The ping depth is 1.25 times
// that: 87.5, 93.75, 100 and so on. It meets the 200 m limit when the search reaches 160 m, on the
// 19th call, so 40 calls go well past it.
TEST_F(PingTask, WithoutDepthTheSearchDeepensFiveMetresAPingUpToTheLimit) {
  SetF("CSLD", 70.0f);
  float L = 0;
  for (int k = 0; k < 4; k++) {
    fLocalFindDepthToPing(&L);
  }
  EXPECT_EQ(U_PING_u32GetDepthKnownCnt(), 0u);
  // Four calls have already deepened the search. The reset must take it back to the stored 70 m,
  // otherwise the first recorded depth would be 1.25 x 90.
  T_N_PING_vResetDepthSearch();
  std::vector<float> pings;
  for (int k = 0; k < 40; k++) pings.push_back(fLocalFindDepthToPing(&L));
  EXPECT_FLOAT_EQ(pings[0], 1.25f * 70.0f);
  EXPECT_FLOAT_EQ(pings[1], 1.25f * 75.0f);
  EXPECT_FLOAT_EQ(pings[2], 1.25f * 80.0f);
  EXPECT_FLOAT_EQ(pings.back(), 200.0f) << "the transducer's range limits a maximum of 0";
  EXPECT_FLOAT_EQ(L, 200.0f);
}

// A range becomes its echo time in microseconds, then samples of 26 microseconds, rounded by
// adding 13. For 200 m: 400,000,000 / 1463 = 273,410, and (273,410 + 13) / 26 = 10,516. Huge
// finite ranges stop at 71,000, the size of a descriptor's sample buffer. NaN, negative and
// infinite ranges give 0, so infinity is not treated as a very large range.
TEST_F(PingTask, SampleCountsOfRangesAreBoundedWhateverTheSetting) {
  EXPECT_EQ(T_N_PING_u32SamplesForRange(200.0f), 10516u);
  EXPECT_EQ(T_N_PING_u32SamplesForRange(10.0f), (13670u + 13) / 26) << "10 x 2,000,000 / 1463 = 13,670.5";
  EXPECT_EQ(T_N_PING_u32SamplesForRange(1e30f), 71000u);
  EXPECT_EQ(T_N_PING_u32SamplesForRange(std::nanf("")), 0u);
  EXPECT_EQ(T_N_PING_u32SamplesForRange(-5.0f), 0u);
  EXPECT_EQ(T_N_PING_u32SamplesForRange(INFINITY), 0u);
}

TEST_F(PingTask, BandwidthsAndPlaybackModes) {
  EXPECT_EQ(u8FetchDIBandwidth(3, 800000), 3);
  EXPECT_EQ(u8FetchDIBandwidth(3, 455000), 1);
  // The second byte is set on purpose: if the whole word were used, the answer would be 0x102 or
  // its cut-off form from another byte instead of 2.
  Set("SSW3", 0x102);
  EXPECT_EQ(u8FetchDIBandwidth(3, 800000), 2) << "low byte of SSW3";
  // The playback mode decides about pinging in the playback state, so the state has to be set
  // before the modes are tried. Forward and stop keep the unit silent, while the end mode lets it
  // ping.
  U_PING_vSetSystemState(STATE_PLAYBACK);
  struct {
    U32 mode;
    BOOLEAN ping;
  } modes[] = {{PLAYBACK_MODE_FORWARD, FALSE}, {PLAYBACK_MODE_END, TRUE}, {PLAYBACK_MODE_STOP, FALSE}, {1, TRUE}};
  for (auto m : modes) {
    s_u32PlaybackMode = m.mode;
    EXPECT_EQ(bShouldSystemPing(), m.ping) << m.mode;
  }
}

// ---- Shared state

TEST_F(PingTask, ClientListsKeepOneNodePerAddress) {
  // The list head is passed by address because adding to an empty list and deleting the first node
  // both change it. Adding each address twice must leave one node each, in the order of first
  // arrival.
  sonarRegisteredClientNode* head = nullptr;
  for (U32 a : {1u, 2u, 3u}) U_PING_vAddClientNode(&head, a);
  for (U32 a : {1u, 2u, 3u}) U_PING_vAddClientNode(&head, a);
  std::vector<U32> seen;
  for (auto* p = head; p != nullptr; p = p->next) seen.push_back(p->u32ClientAddress);
  EXPECT_EQ(seen, (std::vector<U32>{1, 2, 3}));
  // Address 9 is not in the list and must change nothing; address 2 sits in the middle, so its
  // neighbours have to be linked to each other.
  U_PING_vDeleteClientNode(&head, 9);
  U_PING_vDeleteClientNode(&head, 2);
  seen.clear();
  for (auto* p = head; p != nullptr; p = p->next) seen.push_back(p->u32ClientAddress);
  EXPECT_EQ(seen, (std::vector<U32>{1, 3}));
  U_PING_vAllDeleteClientNodes(&head);
  EXPECT_EQ(head, nullptr);
  // Deleting from an empty list is allowed and leaves the head null.
  U_PING_vDeleteClientNode(&head, 1);
  EXPECT_EQ(head, nullptr);
}

// Holds every block the pools will give for this size, so the next registration finds no memory.
// The add must then return without waiting and without touching the existing node.
TEST_F(PingTask, AClientRegistrationWithThePoolsDrainedLeavesTheListAlone) {
  sonarRegisteredClientNode* head = nullptr;
  U_PING_vAddClientNode(&head, 7);
  std::vector<void*> held;
  while (void* b = H_MEMORY_pvMallocNoWait(sizeof(sonarRegisteredClientNode))) held.push_back(b);
  U_PING_vAddClientNode(&head, 8);
  // The blocks go back before the assertions. A failed ASSERT leaves the test at once, and with
  // the pools still empty the later tests would fail too.
  for (void* b : held) H_MEMORY_vFree(b);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->u32ClientAddress, 7u);
  EXPECT_EQ(head->next, nullptr);
  U_PING_vAllDeleteClientNodes(&head);
}

TEST_F(PingTask, MonitorHandleLookup) {
  // Two source indexes share handle 5, and the lookup answers the lower one. A handle that no
  // source has gives -1, which callers must check before using it as an index.
  U_PING_vSetServerMonitorHandle(5, 2);
  U_PING_vSetServerMonitorHandle(5, 3);
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(5), 2);
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(77), -1);
}

// ---- Cycles

TEST_F(PingTask, DownLookingCycleOfTheDefaultTransducerWritesOnceAndFillsThreeChannels) {
  s_db_TransducerSelect = 15;
  Set("SSF4", 462);
  // SDIF holds the name of another item, not a frequency. The down-looking frequency is read
  // through it, here from SSF4, which was set to 462 kHz above.
  Set("SDIF", FCID("SSF4"));
  Set("SSPS", 4);
  SetF("IDEP", 12.0f);
  // The same inputs twice: the second cycle finds its command unchanged and goes straight to the
  // receive, hence one write and two reads.
  vPerformDIPing();
  vPerformDIPing();
  ASSERT_EQ(s_aCommands.size(), 1u) << "the front end repeats an unchanged command";
  EXPECT_EQ(s_u32Receives, 2u);
  const MULTI_TX c = Command(0);
  const TX_SEQUENCE& s = c.MultiSonar[0];
  EXPECT_EQ(s.TxPulse[0].u16TxFreq, 462);
  EXPECT_EQ(s.TxPulse[0].u8TxOutput, 4);
  EXPECT_EQ(s.TxPulse[1].u16TxFreq, 200);
  EXPECT_EQ(s.TxPulse[1].u8TxOutput, 1);
  EXPECT_EQ(s.bRxFrequency, 0x18);
  EXPECT_EQ(s.bRxEnable, 0xED);
  auto pings = Drain();
  // Each cycle takes three descriptors, one per receive channel. Channel 1 has no beam with this
  // command, so its descriptor is put back and two are sent on. Over two cycles that makes 4
  // messages and leaves 23 of the 27 in the queue, since Drain returns none.
  ASSERT_EQ(pings.size(), 4u) << "channel 1 is off: two pings per cycle";
  // Pings are sent in channel order, so the 200 kHz one of channel 0 comes before the down-looking
  // one of channel 2.
  EXPECT_EQ(pings[0]->Beam, BEAM_200KHZ);
  EXPECT_EQ(pings[0]->u32TransmitFrequencyHertz, 200000u);
  EXPECT_EQ(pings[1]->Beam, BEAM_DI);
  EXPECT_EQ(pings[1]->u32TransmitFrequencyHertz, 462000u);
  EXPECT_EQ(pings[1]->u32PPIPositionInfo, 4u) << "stepper 0, sector step factor of SSPS";
  for (PING_DESCRIPTOR* p : pings) {
    EXPECT_EQ(p->u32NumberOfSamples, s.u32Samples);
    EXPECT_EQ(p->u8Transducer, 15);
    EXPECT_TRUE(p->bIsLocal);
  }
  EXPECT_EQ(Free(), 27 - 4) << "channel 1's descriptor went back";
  // 40 ms between front-end pings: the second receive came at once, so it waited.
  ASSERT_FALSE(s_aSleeps.empty());
  EXPECT_GE(s_aSleeps.back(), 40u);
}

// The command is kept as long as its inputs stay the same. A depth of 40 m asks for 50 m and
// 40.008 m for 50.01 m, and even this small step counts as a change that needs a new command.
TEST_F(PingTask, TwoDOnlyCycleRebuildsOnlyWhenAnInputChanges) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  SetF("IDEP", 40.0f);
  vPerformDownBeamOnlyPing();
  vPerformDownBeamOnlyPing();
  EXPECT_EQ(s_aCommands.size(), 1u);
  EXPECT_EQ(s_u32Receives, 2u);
  SetF("IDEP", 40.008f);  // the depth to ping moves by 0.01 m
  vPerformDownBeamOnlyPing();
  EXPECT_EQ(s_aCommands.size(), 2u);
}

TEST_F(PingTask, TwoDOnlyCycleChoosesSingleOrParallelByDepth) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  U_PING_vSetBeamSelected(1);
  Set("CVEW", 21);
  // Both limits go up to 400 m because the second depth asks for 250 m, above the 200 m of the
  // fixture. With the cut to 200 m the parallel case might not be reached as intended.
  s_db_MaximumDepthToPing = 400.0f;
  S_TRANSDUCER_vSetMaximumDepthRangeMetres(400.0f);
  SetF("IDEP", 120.0f);  // P = 150
  // Between a ping depth of 150 m and one of 250 m the cycle turns from a single 200 kHz pulse to
  // two pulses. The low frequency, 83 kHz, then takes pulse 0 and 200 kHz moves to pulse 1.
  vPerformDownBeamOnlyPing();
  SetF("IDEP", 200.0f);  // P = 250
  vPerformDownBeamOnlyPing();
  ASSERT_EQ(s_aCommands.size(), 2u);
  const MULTI_TX single = Command(0);
  const MULTI_TX parallel = Command(1);
  EXPECT_EQ(single.MultiSonar[0].TxPulse[0].u16TxFreq, 200);
  EXPECT_EQ(single.MultiSonar[0].TxPulse[1].u16TxFreq, 0) << "one pulse";
  EXPECT_EQ(parallel.MultiSonar[0].TxPulse[0].u16TxFreq, 83) << "the low beam in parallel";
  EXPECT_EQ(parallel.MultiSonar[0].TxPulse[1].u16TxFreq, 200);
  Drain();
}

TEST_F(PingTask, AFailedReceivePutsTheDescriptorsBackAndWaits) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  // A receive result of 0 stands for a read that brought nothing. The descriptors must all be
  // returned and no message sent, and the 40 ms wait keeps a front end that goes on failing from
  // being asked in a tight loop.
  s_s32ForceReceive = 0;
  vPerformDownBeamOnlyPing();
  EXPECT_EQ(Free(), 27);
  EXPECT_TRUE(Drain().empty());
  ASSERT_FALSE(s_aSleeps.empty());
  EXPECT_EQ(s_aSleeps.back(), 40u);
}

TEST_F(PingTask, PingingOnlyForAClientWithoutDepthsUsesTenMetres) {
  s_db_TransducerSelect = 1;
  // The local mask is empty and the ping is made for a remote client alone. With no depth in the
  // store the range is fixed at 10 m, which is published as CSPD and gives (13,670 + 13) / 26 =
  // 526 samples.
  s_u32LocalPingMask = 0;
  s_u32ClientPingMask = 1;
  vPerformDownBeamOnlyPing();
  float cspd = 0;
  H_DATABASE_bFetchFloat(FCID("CSPD"), &cspd, nullptr, nullptr);
  EXPECT_FLOAT_EQ(cspd, 10.0f);
  const MULTI_TX c = Command(0);
  EXPECT_EQ(c.MultiSonar[0].u32Samples, T_N_PING_u32SamplesForRange(10.0f));
  Drain();
}

TEST_F(PingTask, ATransmitFailureReturnsAllThreeAndRebuilds) {
  s_db_TransducerSelect = 15;
  SetF("IDEP", 12.0f);
  // Makes the device refuse the next command. The cycle holds three descriptors by then and must
  // return all of them. It must also forget the command it tried to send: if it were remembered as
  // sent, the second cycle would skip the write and receive with a front end that was never set
  // up.
  SONAR_DEV_bSetFault("txfail", 1);
  vPerformDIPing();
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Free(), 27);
  vPerformDIPing();
  EXPECT_EQ(s_aCommands.size(), 2u) << "rebuilt after the failure";
  EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(PingTask, LivePingsAreNeverSimulatedOnes) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  // Descriptors are reused without being cleared, so a live ping can get one that last carried a
  // simulated return. Marking the whole pool this way proves that the fill resets the marks,
  // whichever descriptor it takes.
  for (U32 k = 0; k < PING_POOL_DESCRIPTORS; k++) {
    PING_DESCRIPTOR* p = T_N_PING_pGetPoolDescriptor(k);
    p->bSimulated = TRUE;
    p->SimulatedFishList.u8NumberOfTargets = 2;
    p->SimulatedFishList.bSimulatedFishList = TRUE;
  }
  vPerformDownBeamOnlyPing();
  auto pings = Drain();
  ASSERT_FALSE(pings.empty());
  for (PING_DESCRIPTOR* p : pings) {
    EXPECT_FALSE(p->bSimulated);
    EXPECT_EQ(p->SimulatedFishList.u8NumberOfTargets, 0);
    EXPECT_FALSE(p->SimulatedFishList.bSimulatedFishList);
  }
}

// The block holds 60 bytes ahead of three channels of 71,020 values each. The noise samples are
// taken from the same values, so with 20 of them 71,000 remain and with 50 only 70,970, although
// the command asked for 80,000. The count must follow what was received, or the copy would read
// beyond its channel.
TEST_F(PingTask, ExtractionStaysWithinTheChannelsValues) {
  struct {
    U16 noise;
    U32 expected;
  } cases[] = {{20, 71000}, {50, 70970}};
  // Static because a whole transfer is over 200,000 bytes, which is a lot for a stack.
  static U8 block[COPROC_TRANSFER_BYTES];
  for (auto c : cases) {
    memset(block, 7, sizeof(block));
    TX_SEQUENCE s = {};
    s.u32Samples = 80000;
    s.u16NoiseSamples = c.noise;
    U8 noise[50] = {};
    PING_DESCRIPTOR* p = T_N_PING_pGetPoolDescriptor(0);
    T_N_PING_vExtractChannel(block, 60 + 3 * 71020, 2, &s, noise, p);
    EXPECT_EQ(p->u32NumberOfSamples, c.expected) << c.noise;
    // Every byte of the block is 7, so the peak of the noise part must be 7 whatever its length.
    EXPECT_EQ(p->u8PeakNoiseLevel, 7);
  }
}

TEST_F(PingTask, FillRulesOfTheDownLookingChannels) {
  // Hand-written echoes: frequency and output of the three pulses, receive enable.
  struct Case {
    U32 transducer;
    U16 f[3];
    U8 out[3];
    U8 rxEnable;
    BEAM beams[3];
  } cases[] = {
      {15, {462, 200, 0}, {4, 1, 0}, 0xED, {BEAM_200KHZ, BEAM_NONE, BEAM_DI}},
      {15, {462, 0, 0}, {1, 0, 0}, 0x00, {BEAM_NONE, BEAM_LF, BEAM_NONE}},
      {30, {83, 0, 0}, {1, 0, 0}, 0x00, {BEAM_LF, BEAM_LF, BEAM_NONE}},
      {17, {200, 0, 0}, {1, 0, 0}, 0x00, {BEAM_200KHZ, BEAM_NONE, BEAM_NONE}},
      {33, {462, 0, 0}, {4, 0, 0}, 0x00, {BEAM_LF, BEAM_NONE, BEAM_DI}},
      {17, {83, 200, 0}, {1, 1, 0}, 0x00, {BEAM_200KHZ, BEAM_NONE, BEAM_NONE}},
  };
  // Each row gives the expected beam of the three receive channels for a command as it was sent.
  // The same 462 kHz pulse counts as down-looking on output 4 but not on output 1, so frequency
  // alone doesn't decide. A channel with BEAM_NONE sends no ping.
  for (const Case& c : cases) {
    TX_SEQUENCE s = {};
    for (int k = 0; k < 3; k++) {
      s.TxPulse[k].u16TxFreq = c.f[k];
      s.TxPulse[k].u8TxOutput = c.out[k];
    }
    s.bRxEnable = c.rxEnable;
    BEAM beams[3];
    U32 pulses[3];
    T_N_PING_vDIBeams(&s, c.transducer, 200, 83, 462, beams, pulses);
    for (int k = 0; k < 3; k++) EXPECT_EQ(beams[k], c.beams[k]) << c.transducer << " channel " << k;
  }
  // The 2D cycle fills a channel for each of the two pulses, while the last row above, with the
  // same pair of frequencies, fills channel 0 alone. The pulse index returned for channel 1 says
  // which pulse its frequency is taken from.
  TX_SEQUENCE s = {};
  s.TxPulse[0].u16TxFreq = 83;
  s.TxPulse[1].u16TxFreq = 200;
  BEAM beams[2];
  U32 pulses[2];
  T_N_PING_vDownBeamOnlyBeams(&s, 200, 83, beams, pulses);
  EXPECT_EQ(beams[0], BEAM_LF);
  EXPECT_EQ(beams[1], BEAM_200KHZ);
  EXPECT_EQ(pulses[1], 1u);
}

TEST_F(PingTask, HugeOrNaNMaximumDepthsNeverAskMoreThanAPing) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  // A quiet NaN given by its bits and copied with memcpy, which avoids reading an integer through
  // a float pointer.
  U32 nan = 0x7FC00001;
  float fNan;
  memcpy(&fNan, &nan, 4);
  for (float m : {1e30f, fNan}) {
    s_db_MaximumDepthToPing = m;
    // No depth is known, so every cycle deepens the search by 5 m and 300 cycles ask for far more
    // than any real range. Each round drains and refills the pool, because the pings sent would
    // otherwise use up the 27 descriptors after a few cycles.
    for (int k = 0; k < 300; k++) {
      vPerformDownBeamOnlyPing();
      Drain();
      Refill();
    }
  }
  // Looks at every command written and at both of its sequences, since one oversized count
  // anywhere would ask for more samples than a descriptor's buffer holds.
  for (size_t k = 0; k < s_aCommands.size(); k++) {
    const MULTI_TX c = Command(k);
    EXPECT_LE(c.MultiSonar[0].u32Samples, 71000u);
    EXPECT_LE(c.MultiSonar[1].u32Samples, 71000u);
  }
}

TEST_F(PingTask, SimulatedCyclesAreSpacedAtLeastFortyMilliseconds) {
  s_db_TransducerSelect = 15;
  U_PING_vSetSystemState(STATE_SIMULATION);
  // The system state alone doesn't switch the front end. The decision is made in this call, after
  // the state is set, and the cycles below go by its result.
  T_N_PING_vDecideSimulation();
  ASSERT_TRUE(s_bSimulateCoprocessor);
  vPerformDIPing();
  vPerformDIPing();
  EXPECT_TRUE(s_aCommands.empty()) << "nothing is written to a simulated front end";
  EXPECT_EQ(s_u32Receives, 0u);
  const std::vector<PING_DESCRIPTOR*> simulated = Drain();
  // The simulation fills all three channels, unlike the live cycle of the same transducer, which
  // leaves channel 1 out.
  EXPECT_EQ(simulated.size(), 6u) << "three synthesized returns per cycle";
  ASSERT_EQ(s_aSleeps.size(), 2u);
  // There is no receive to set the pace of a simulated cycle, so the spacing comes from the sleeps
  // alone: one for each cycle, of at least 40 ms.
  for (U32 ms : s_aSleeps) EXPECT_GE(ms, 40u);
  Drain();
}

// ---- Director

TEST_F(PingTask, DirectorDropsPingsOfSourcesTakenFromElsewhere) {
  // With 2D taken from another unit, this unit's own 2D ping must not reach the display. The
  // director owns the descriptor once it is called, so dropping the ping includes putting it back.
  PING_DESCRIPTOR* p = nullptr;
  ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
  p->Beam = BEAM_LF;
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_2D);
  X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Free(), 27);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, SONAR_SOURCE_2D);
  U_PING_vSetSystemState(STATE_PLAYBACK);
  // During playback a live ping is dropped and a recorded one goes through. The second argument of
  // the director is what tells them apart.
  struct {
    BOOLEAN recorded;
    size_t processed;
  } cases[] = {{FALSE, 0}, {TRUE, 1}};
  for (auto c : cases) {
    ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
    X_pingDataDirector(SONAR_SOURCE_2D, c.recorded, NETWORK_SONAR_PROCESS, p);
    EXPECT_EQ(Drain().size(), c.processed) << c.recorded;
    Refill();
  }
}

TEST_F(PingTask, DirectorBlankScrollReturnsTheDescriptorFirst) {
  PING_DESCRIPTOR* p = nullptr;
  ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
  p->Beam = BEAM_DI;
  X_pingDataDirector(SONAR_SOURCE_DI, TRUE, NETWORK_SONAR_PROCESS_BLANK, p);
  // Checked while the message is still in the mailbox: the descriptor is free again before the
  // process task has read anything. That works because the message carries the beam itself and no
  // pointer to the descriptor.
  EXPECT_EQ(Free(), 27);
  void* m = L_MBOX_Receive(M_PROCESS);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<GENERIC_MESSAGE*>(m)->Cmd, CMD_ID_BLANK_SCROLL_PING);
  EXPECT_EQ(static_cast<MSG_BLANK_SCROLL_PING*>(m)->Beam, BEAM_DI);
  H_MEMORY_vDumpMail(m);
}

TEST_F(PingTask, DirectorShortensToTheFirstClientsLimit) {
  s_pNetworkDestinations = U_NETWORKDEST_pvNew();
  GMSG_ADDRESS a = {};
  a.MsgAddressType = static_cast<GMSG_ADDRESS_TYPE>(1);
  // The first four address bytes are all 0x11, which matches the client node 0x11111111 added
  // below in any byte order. The destination and the node must name the same client for its limit
  // to apply.
  memset(&a.uAddr, 0x11, 4);
  ASSERT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(s_pNetworkDestinations, &a, TRUE, 0));
  // Slot 0 belongs to the destination just registered, the first one in the new list. Its 500
  // samples cut the ping of 2,000.
  s_aPerClientData[0].u32MaximumSampleCount = 500;
  U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_2D], 0x11111111);
  PING_DESCRIPTOR* p = nullptr;
  ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
  p->Beam = BEAM_200KHZ;
  p->u32NumberOfSamples = 2000;
  X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
  auto pings = Drain();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0]->u32NumberOfSamples, 500u) << "the local copy is shortened too";
  // The client list and the destination list are globals that SetUp leaves alone. They are emptied
  // here and the pointer set to null, or a later test would send to a list that has been freed.
  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_2D]);
  U_NETWORKDEST_pvFree(s_pNetworkDestinations);
  s_pNetworkDestinations = nullptr;
}

// ---- Loop

TEST_F(PingTask, TransducerSixteenOutsideSimulationTakesNothing) {
  // The analogue inputs are opened so that the count of 0 reads at the end means something; with
  // the fixture's setting there would be nothing to read anyway.
  WithAnalogueInputs();
  s_db_TransducerSelect = 16;
  T_N_PING_vPingStep();
  EXPECT_EQ(Free(), 27);
  EXPECT_TRUE(s_aSleeps.empty()) << "no idle pass: the loop waits for its next event";
  EXPECT_EQ(s_u32Adc, 0u);
}

TEST_F(PingTask, EmptyMasksIdleWithOneTakeAndPut) {
  WithAnalogueInputs();
  s_u32LocalPingMask = 0;
  // With nothing to ping, the step still reads the inputs, takes one descriptor, puts it back and
  // sleeps 2 ms. The pool must be complete afterwards, since this pass repeats for as long as the
  // masks are empty.
  T_N_PING_vPingStep();
  EXPECT_EQ(s_u32Adc, 3u) << "normal run reads the three analogue inputs";
  EXPECT_EQ(s_aSleeps, (std::vector<U32>{2}));
  EXPECT_EQ(Free(), 27);
  EXPECT_TRUE(s_aCommands.empty());
}

TEST_F(PingTask, RecordingLimitsThePingRate) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  struct {
    BOOLEAN recording;
    U32 rate;
    bool limited;
  } cases[] = {{TRUE, 5, true}, {TRUE, 11, false}, {FALSE, 5, false}};
  for (auto c : cases) {
    s_bRecordingActive = c.recording;
    s_u32MaxPingsPerSecond = c.rate;
    // The first step only sets the time of the last ping. The second one is measured, because the
    // wait is counted from the ping before it.
    T_N_PING_vPingStep();
    Drain();
    Refill();
    const U32 before = s_u32Now;
    T_N_PING_vPingStep();
    Drain();
    Refill();
    if (c.limited) {
      EXPECT_GE(s_u32Now - before, 200u) << c.rate;
    } else {
      EXPECT_LT(s_u32Now - before, 200u) << c.rate << " " << c.recording;
    }
  }
}

TEST_F(PingTask, StandbyStopsTheReadsAndResumesThem) {
  s_db_TransducerSelect = 15;
  T_N_PING_vSonarStandbyMode(TRUE);
  // In standby the cycle gives its descriptors back, reads nothing and waits 100 ms. The sources
  // to ping are reported as none even though the local mask still has its bits, which is why
  // pinging can resume without setting the mask again.
  vPerformDIPing();
  EXPECT_EQ(s_u32Receives, 0u);
  EXPECT_EQ(Free(), 27);
  EXPECT_EQ(s_aSleeps, (std::vector<U32>{100}));
  EXPECT_EQ(T_N_PING_u32GetSourcesToPingOnLocalTx(), 0u);
  T_N_PING_vSonarStandbyMode(FALSE);
  vPerformDIPing();
  EXPECT_EQ(s_u32Receives, 1u);
  EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(PingTask, ShutdownStopsCommandsAndDiscardsLaterChanges) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  // The handler takes ownership of the message and frees it, so each one must come from the mail
  // pools and not from the stack. Clearing it first leaves the unused fields defined.
  auto post = [](CMD_ID cmd) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    memset(m, 0, sizeof(*m));
    m->Header.Cmd = cmd;
    m->FourCharId = FCID("SRPS");
    m->dbValue.u32Val = 3;
    m->bValid = TRUE;
    T_N_PING_vHandleMessage(m);
  };
  post(CMD_ID_SHUTDOWN);
  EXPECT_TRUE(T_N_PING_bStopped());
  // This change would set the rate to 3. It comes after the shutdown, so it must be thrown away
  // and the rate keep its 11.
  post(CMD_ID_NEW_DATA);
  EXPECT_EQ(s_u32MaxPingsPerSecond, 11u) << "discarded unapplied";
  T_N_PING_vPingStep();
  EXPECT_TRUE(s_aCommands.empty());
}

// ---- Items, reactions, sources

TEST_F(PingTask, ItemsAtStart) {
  Set("SRPS", 5);
  Set("SICA", 1);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 30, P_NORMAL);
  // Stored as TRUE with a normal priority, so the registration can set the three items back to
  // FALSE. A stronger writer's value would stay, as ItemsShownByTextCarryTheirTexts shows for
  // SCFE.
  for (const char* id : {"SCFE", "SCIE", "SCJE"}) {
    H_DATABASE_bUpdateValueBoolean(FCID(*reinterpret_cast<const char(*)[5]>(id)), TRUE, P_NORMAL);
  }
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(s_u32MaxPingsPerSecond, 5u) << "a stored rate is kept";
  EXPECT_TRUE(s_bSelectTvgView);
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("CSF2"), &v, nullptr, nullptr);
  // Transducer 30 with cone 1 selects 170 kHz as the second high frequency.
  EXPECT_EQ(v, 170u);
  for (const char* id : {"SCFE", "SCIE", "SCJE"}) {
    BOOLEAN b = TRUE;
    H_DATABASE_bFetchBoolean(FCID(*reinterpret_cast<const char(*)[5]>(id)), &b, nullptr, nullptr);
    EXPECT_FALSE(b) << id;
  }
  H_DATABASE_bFetchU32(FCID("TPNG"), &v, nullptr, nullptr);
  // The item publishes the number of the task's own mailbox, so others can find where to post.
  EXPECT_EQ(v, static_cast<U32>(M_PING));
  H_DATABASE_vDeleteEntry(FCID("SRPS"));
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(s_u32MaxPingsPerSecond, 11u) << "a missing rate is created as 11";
  while (void* m = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(m);
}

// The items that readouts and menus show by their text carry it, also when a stored value of a
// stronger writer (a settings file) keeps its own value.
TEST_F(PingTask, ItemsShownByTextCarryTheirTexts) {
  // Written without a text. The registration must add the text and leave the 42 m alone, while the
  // deleted SASR is created with its default of 10 m.
  H_DATABASE_bUpdateEverythingFloat(FCID("SSSR"), 42.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_vDeleteEntry(FCID("SASR"));
  H_DATABASE_bUpdateValueBoolean(FCID("SCFE"), TRUE, P_HIGHEST);
  vRegisterDatabaseItems(FALSE);
  struct Case {
    const char* id;
    const char* text;
    float value;  // the value afterwards (SCFE: its 0/1)
  };
  const Case cases[] = {{"SSSR", "SI Range", 42.0f},     {"SASR", "Sweep Range", 10.0f}, {"CSPD", "Ping Depth", 0.0f},
                        {"CSSD", "Ping Depth Side", 0.0f}, {"SCFE", "Chirp Mode", 1.0f}};
  for (const Case& c : cases) {
    DB_DATA_TYPE value;
    value.u64Raw = 0;
    BOOLEAN bValid = FALSE;
    DB_ATTRIBUTES attributes{};
    ASSERT_TRUE(H_DATABASE_bFetch(FCID(*reinterpret_cast<const char(*)[5]>(c.id)), &value, &bValid, &attributes)) << c.id;
    EXPECT_TRUE(bValid) << c.id;
    ASSERT_NE(attributes.ppcText, nullptr) << c.id;
    for (int language = 0; language < 22; language++) EXPECT_STREQ(attributes.ppcText[language], c.text) << c.id;
    // SCFE is a boolean stored as an integer and the others are floats. Reading the integer 1
    // through the float member would give a tiny number instead of 1.
    const float got = std::string(c.id) == "SCFE" ? static_cast<float>(value.u32Val) : value.fVal;
    EXPECT_EQ(got, c.value) << c.id;
  }
  while (void* m = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(m);
}

// A fresh unit's side and sweep ranges are the history task's first-start defaults (30 m or
// 100 ft) whichever of the two tasks registers its items first; 10 m where nobody wrote one.
TEST_F(PingTask, TheHistorysRangeDefaultsHoldWhicheverTaskStartsFirst) {
  for (const char* id : {"SSSR", "SASR"}) H_DATABASE_vDeleteEntry(FCID(*reinterpret_cast<const char(*)[5]>(id)));
  // Plays the part of the history task starting first: its default is already stored, so the
  // registration must only add the text.
  H_DATABASE_bUpdateEverythingFloat(FCID("SSSR"), 30.0f, P_DEFAULT_SETTING, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SASR"), 30.0f, P_DEFAULT_SETTING, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  vRegisterDatabaseItems(FALSE);
  float f = 0.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SSSR"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 30.0f) << "the history task came first";
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SASR"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 30.0f);
  DB_ATTRIBUTES a{};
  DB_DATA_TYPE v;
  v.u64Raw = 0;
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SASR"), &v, nullptr, &a));
  ASSERT_NE(a.ppcText, nullptr);
  EXPECT_STREQ(a.ppcText[0], "Sweep Range");
  // Now the other order. The ping task creates the item at 10 m, and the 30 m written afterwards
  // must replace it. This holds only as long as the 10 m is stored with a priority that a
  // P_DEFAULT_SETTING write can overrule.
  H_DATABASE_vDeleteEntry(FCID("SASR"));
  vRegisterDatabaseItems(FALSE);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SASR"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 10.0f) << "the ping task came first";
  H_DATABASE_bUpdateEverythingFloat(FCID("SASR"), 30.0f, P_DEFAULT_SETTING, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SASR"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 30.0f) << "the history task's default, written after, stands";
  while (void* m = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(m);
}

TEST_F(PingTask, ReactionsClampLimitsAndMaximumDepth) {
  struct {
    U32 row, cone;
    const char* id;
    U32 value, expected;
  } cases[] = {{15, 0, "SCHL", 100, 185}, {30, 2, "SCHL", 100, 170}, {20, 0, "SCMU", 200, 155}, {3, 0, "SCMU", 200, 200}};
  // The allowed band depends on the transducer row and on the cone from SICA. A lower limit of 100
  // is raised to 185 for row 15, and an upper limit of 200 is lowered to 155 for row 20, while row
  // 3 allows 200 as it is.
  for (auto c : cases) {
    s_db_TransducerSelect = c.row;
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = FCID("SICA");
    m.dbValue.u32Val = c.cone;
    vHandleNewData(&m);
    EXPECT_EQ(T_N_PING_u32ModifyLimits(FCID(*reinterpret_cast<const char(*)[5]>(c.id)), c.value), c.expected)
        << c.row << " " << c.id;
  }
  MESSAGE_NEW_DATA m = {};
  m.FourCharId = FCID("SSMD");
  // A maximum of half a metre is too small to use and becomes 0, which means automatic, instead of
  // being raised to some smallest depth.
  m.dbValue.fVal = 0.5f;
  s_db_MaximumDepthToPing = 30.0f;
  vHandleNewData(&m);
  EXPECT_EQ(s_db_MaximumDepthToPing, 0.0f);
}

TEST_F(PingTask, SonarOffThenOnRestoresTheLocalMaskOutsideSimulation) {
  // Switching the sonar off clears the published local mask in both states. Switching it on brings
  // back 3 in a normal run but leaves 0 in simulation, where this unit's transducer must stay
  // silent.
  for (SYSTEM_STATE e : {STATE_NORMAL_RUN, STATE_SIMULATION}) {
    U_PING_vSetSystemState(e);
    s_u32LocalPingMask = 3;
    H_DATABASE_bUpdateValueU32(FCID("ELPM"), 3, P_NORMAL);
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = FCID("SSEN");
    m.dbValue.u32Val = FALSE;
    vHandleNewData(&m);
    // Starts from a value the task never writes, so a fetch that finds nothing can't pass for a 0.
    U32 v = 99;
    H_DATABASE_bFetchU32(FCID("ELPM"), &v, nullptr, nullptr);
    EXPECT_EQ(v, 0u);
    m.dbValue.u32Val = TRUE;
    vHandleNewData(&m);
    H_DATABASE_bFetchU32(FCID("ELPM"), &v, nullptr, nullptr);
    EXPECT_EQ(v, e == STATE_SIMULATION ? 0u : 3u) << e;
  }
}

TEST_F(PingTask, SwitchingKindsToTheLocalTransducer) {
  s_u32LocalPingMask = 0;
  Set("SSTS", 15);
  // Each switch adds its own bit: 2D gives 1 and down-looking 2, together 3. The refused
  // side-looking switch must not set its bit or move the state from INIT.
  EXPECT_TRUE(T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_2D));
  EXPECT_TRUE(T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_DI));
  EXPECT_FALSE(T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_SI)) << "transducer 15 has no side beams";
  EXPECT_EQ(s_u32LocalPingMask.load(), 3u);
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("YST2"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 15u);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_LOCAL);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_SI), NETWORK_CLIENT_STATE_INIT);
}

// ---- More items, reactions, sources and the network side

MESSAGE_NEW_DATA Notice(FOURCHARID id, U32 value) {
  // Builds the notice the database would post for a changed item, so a reaction can be tested by
  // calling vHandleNewData directly. It lives on the stack, which is fine there because that
  // function doesn't free it; vHandleMessage needs a pool block.
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = id;
  m.dbValue.u32Val = value;
  m.bValid = TRUE;
  return m;
}
MESSAGE_NEW_DATA NoticeF(FOURCHARID id, float value) {
  MESSAGE_NEW_DATA m = Notice(id, 0);
  // The value is a union, so this replaces the 0 that Notice stored with the bits of the float.
  m.dbValue.fVal = value;
  return m;
}
// Returns the default when the item is missing. The unusual default lets a test tell an item that
// was never written from one holding 0.
U32 ItemU32(FOURCHARID id, U32 dflt = 0xDEADBEEF) {
  U32 v = dflt;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}
// The notices waiting in mailbox m, by item, emptied.
std::map<FOURCHARID, int> Notices(MBOX m) {
  // Only change notices are counted, but every message is released, so nothing is left over for
  // the next check.
  std::map<FOURCHARID, int> seen;
  while (void* p = L_MBOX_Receive(m)) {
    if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_NEW_DATA) seen[static_cast<MESSAGE_NEW_DATA*>(p)->FourCharId]++;
    H_MEMORY_vDumpMail(p);
  }
  return seen;
}
void Empty(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

TEST_F(PingTask, AWaitResultOtherThanTheTwoSemaphoresIsFatal) {
  // Runs in a child process because the fault ends the program. The semaphore number lies outside
  // the wait list, and the fault text is searched for so that a crash for some other reason
  // doesn't pass.
  const ChildResult r = TEST_RunInChild([] { T_N_PING_vServeWait(SEMA_PING_QNE + 1000); });
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("RTXC Fault"), std::string::npos) << r.out;
  // The two semaphores of the wait list are served, not fatal.
  const ChildResult ok = TEST_RunInChild([] {
    T_N_PING_vServeWait(SEMA_MBOX_PING);
    // Reached only when the call returns. The child then leaves with status 0 and without running
    // the exit handlers of the test program it was copied from.
    _exit(0);
  });
  EXPECT_EQ(ok.status, 0) << ok.out;
}

TEST_F(PingTask, TheSecondBandOfHighFrequencyFollowsTheConeSelection) {
  struct {
    U32 row, cone, csf2;
  } cases[] = {{28, 1, 170}, {31, 1, 170}, {35, 1, 170}, {28, 0, 210}, {33, 2, 210},
               {32, 1, 200}, {15, 1, 200}, {27, 0, 200}};
  // Cone 1 gives 170 for rows 28, 31 and 35, and the other cones tried give 210 for rows 28 and
  // 33. The last three rows have a fixed 200, whatever the cone.
  for (auto c : cases) {
    Set("SSTS", c.row);
    Set("SICA", c.cone);
    vRegisterDatabaseItems(FALSE);
    EXPECT_EQ(ItemU32(FCID("CSF2")), c.csf2) << c.row << " cone " << c.cone;
    Empty(M_PING);
  }
}

TEST_F(PingTask, WithoutStoredTvgChoicesBothTvgViewsAreSelected) {
  s_bSelectTvgView = FALSE;
  s_bSelectImagingTvgView = FALSE;
  vRegisterDatabaseItems(FALSE);
  EXPECT_TRUE(s_bSelectTvgView);
  EXPECT_TRUE(s_bSelectImagingTvgView);
  H_DATABASE_bUpdateValueBoolean(FCID("SISF"), FALSE, P_NORMAL);
  vRegisterDatabaseItems(FALSE);
  EXPECT_FALSE(s_bSelectImagingTvgView) << "a stored choice is kept";
  Empty(M_PING);
}

TEST_F(PingTask, StartRestoresTheChosenNetworkSources) {
  // Without a transducer no kind may become local, not even side-looking, whose stored choice is
  // this unit's own address. The addresses keep their low 24 bits, so 0x02123456 is stored as
  // 0x123456, and a missing choice becomes 0x00FFFFFF.
  s_bDetected = FALSE;
  Set("SMAC", 0x00ABCDEF);
  Set("SNDI", 0x02123456);
  Set("SNSI", 0x00ABCDEF);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(T_N_PING_u32SonarSourceMAC(SONAR_SOURCE_2D), 0x00FFFFFFu) << "a missing choice is none";
  EXPECT_EQ(T_N_PING_u32SonarSourceMAC(SONAR_SOURCE_DI), 0x00123456u);
  EXPECT_EQ(T_N_PING_u32SonarSourceMAC(SONAR_SOURCE_360), 0x00FFFFFFu);
  for (U16 k = 0; k < 4; k++) {
    EXPECT_EQ(U_PING_eGetNetworkClientState(k), NETWORK_CLIENT_STATE_DISCONNECTED)
        << k << ": without a transducer even this unit's own choice is no source";
  }
  Empty(M_PING);
  // With a transducer (not in burn-in) the kinds it provides go back to it.
  T_N_PING_vResetForTest();
  s_bDetected = TRUE;
  Set("SSTS", 15);
  Set("ITXD", 1);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_LOCAL);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_LOCAL);
  EXPECT_EQ(ItemU32(FCID("ELPM")), 3u);
  EXPECT_EQ(ItemU32(FCID("YST1")), 15u);
  Empty(M_PING);
}

TEST_F(PingTask, TheFirstPassGetsOneNoticePerSubscribedItem) {
  Set("SSTS", 15);
  vRegisterDatabaseItems(FALSE);
  Empty(M_PING);  // the first start creates items, and creating one is a change
  // Every item exists now, so what this second registration posts are the first notices of the
  // subscriptions alone. Two for one item would mean that it was subscribed twice.
  vRegisterDatabaseItems(FALSE);
  const std::map<FOURCHARID, int> seen = Notices(M_PING);
  for (const auto& [id, n] : seen) {
    EXPECT_EQ(n, 1) << "one notice each: " << std::string(reinterpret_cast<const char*>(&id), 4);
  }
  for (const char* id : {"SSEN", "SSMD", "SSTC", "SSTP", "SUDP", "SSTS", "SSSR", "SASR", "SSSF", "SDIF", "SSIF",
                         "SRPS", "SSIA", "YSIO", "SLFD", "CSIC"}) {
    EXPECT_EQ(seen.count(FCID(*reinterpret_cast<const char(*)[5]>(id))), 1u) << id;
  }
  // The masks are watched on every update, the settings only on change.
  Set("ELPM", 3);
  Set("SSTP", 2);
  // Both values are stored by now and the mailbox is empty, so the next two writes repeat what is
  // already there.
  Empty(M_PING);
  Set("ELPM", 3);
  Set("SSTP", 2);
  const std::map<FOURCHARID, int> again = Notices(M_PING);
  EXPECT_EQ(again.count(FCID("ELPM")), 1u) << "an update without change is noticed";
  EXPECT_EQ(again.count(FCID("SSTP")), 0u);
}

TEST_F(PingTask, PlainSettingsTakeTheirValues) {
  struct {
    const char* id;
    U32 value;
    std::function<U32()> field;
    U32 expected;
  } cases[] = {
      {"YSIO", 3, [] { return s_u32SIOrientation; }, 3},
      {"SSPS", 0x10005, [] { return static_cast<U32>(s_u16PPISectorStepFactor); }, 5},
      {"YSPS", 7, [] { return static_cast<U32>(s_u16PPISectorStepFactor); }, 7},
      {"YMDI", 9, [] { return s_u32MaxDI; }, 9},
      {"SISF", 0, [] { return static_cast<U32>(s_bSelectImagingTvgView); }, 0},
      {"YSIA", 0, [] { return static_cast<U32>(s_bSIBackgroundPinging); }, 0},
      {"SLFD", 25, [] { return s_u32DelayAfterLFBeamMS; }, 25},
      {"SSCG", 6, [] { return s_ChirpSettings.u32ChirpGain; }, 6},
      {"SCTL", 400, [] { return s_ChirpSettings.u32High455FreqLowLimit; }, 400},
      {"SCTU", 510, [] { return s_ChirpSettings.u32High455FreqUpperLimit; }, 510},
      {"SC2L", 250, [] { return s_ChirpSettings.ImagingDI.u32Imaging262kHzLowLimit; }, 250},
      {"SCFU", 880, [] { return s_ChirpSettings.ImagingSI.u32Imaging800kHzUpperLimit; }, 880},
      {"SCLL", 30, [] { return s_ChirpSettings.u32LowFreqLowLimit; }, 30},
      {"YBMT", 1, [] { return static_cast<U32>(s_bPodIsBowMounted); }, 1},
      {"YBMT", 255, [] { return static_cast<U32>(s_bPodIsBowMounted); }, 1},
      {"ECPM", 2, [] { return s_u32ClientPingMask.load(); }, 2},
  };
  // The fields have different types, so each case reads its own through a function. Two cases go
  // beyond a copy: SSPS keeps the low 16 bits, so 0x10005 becomes 5, and any value other than 0
  // for YBMT becomes 1.
  for (const auto& c : cases) {
    MESSAGE_NEW_DATA m = Notice(FCID(*reinterpret_cast<const char(*)[5]>(c.id)), c.value);
    vHandleNewData(&m);
    EXPECT_EQ(c.field(), c.expected) << c.id << " " << c.value;
  }
  // Set by the last case, the client mask. The loop looks at this flag to learn that a ping mask
  // is no longer what it was.
  EXPECT_TRUE(s_bPingMaskChanged);
}

TEST_F(PingTask, ImagingLimitsInMegahertzBecomeBoundedKilohertz) {
  U32 nanBits = 0x7FC00001;
  float fNan;
  memcpy(&fNan, &nanBits, 4);
  struct {
    const char* id;
    float mhz;
    U32 khz;
    U32* field;
  } cases[] = {{"SC1L", 1.125f, 1125, &s_ChirpSettings.ImagingDI.u32Imaging1200kHzLowLimit},
               {"SC1U", 1.25f, 1250, &s_ChirpSettings.ImagingDI.u32Imaging1200kHzUpperLimit},
               {"SCAL", fNan, 0, &s_ChirpSettings.ImagingSI.u32Imaging1200kHzLowLimit},
               {"SCAU", 1e30f, 0xFFFFFFFFu, &s_ChirpSettings.ImagingSI.u32Imaging1200kHzUpperLimit},
               {"SC1L", -2.0f, 0, &s_ChirpSettings.ImagingDI.u32Imaging1200kHzLowLimit}};
  // Megahertz times 1000, with the ends made safe for an unsigned value: NaN and negative numbers
  // give 0 and a huge one the largest U32. Converting such floats directly is undefined in C++.
  // The field is preset to 77 so that a reaction that does nothing can't pass.
  for (const auto& c : cases) {
    *c.field = 77;
    MESSAGE_NEW_DATA m = NoticeF(FCID(*reinterpret_cast<const char(*)[5]>(c.id)), c.mhz);
    vHandleNewData(&m);
    EXPECT_EQ(*c.field, c.khz) << c.id << " " << c.mhz;
  }
}

TEST_F(PingTask, DeepSaltWaterStartsTheSearchFromTheFullRange) {
  struct Step {
    const char* id;
    U32 value;
    bool deep;
  };
  struct {
    U32 water;
    Step step;
  } cases[] = {
      {0, {"YSWA", 1, true}},   {0, {"YSWA", 2, false}},  {1, {"SSSV", 0, true}},  {1, {"SSSV", 5, true}},
      {1, {"SSSV", 1, false}},  {0, {"SSSV", 0, false}},  {1, {"CVEW", 32, true}}, {1, {"CVEW", 74, true}},
      {1, {"CVEW", 21, false}}, {0, {"CVEW", 32, false}},
  };
  // Deep mode needs salt water, type 1, together with a suitable SSSV or CVEW value: 0 or 5 and 32
  // or 74 do, 1 and 21 don't. Entering it also sets the count of known depths to 0, which restarts
  // the search; in the other cases the 9 must survive.
  for (const auto& c : cases) {
    U_PING_vSetDeepWaterMode(FALSE);
    U_PING_vSetDepthKnownCnt(9);
    U_PING_vSetBeamSelected(1);
    s_u32WaterType = c.water;
    MESSAGE_NEW_DATA m = Notice(FCID(*reinterpret_cast<const char(*)[5]>(c.step.id)), c.step.value);
    vHandleNewData(&m);
    EXPECT_EQ(U_PING_bGetDeepWaterMode(), c.step.deep) << c.water << " " << c.step.id << " " << c.step.value;
    EXPECT_EQ(U_PING_u32GetDepthKnownCnt(), c.step.deep ? 0u : 9u);
  }
  MESSAGE_NEW_DATA m = Notice(FCID("YSWA"), 0x10001);
  vHandleNewData(&m);
  EXPECT_EQ(s_u32WaterType, 1u) << "the low 16 bits";
}

TEST_F(PingTask, MenuMaximumDepthIsSavedForTheNextStart) {
  MESSAGE_NEW_DATA m = Notice(FCID("YMSD"), 1234);
  vHandleNewData(&m);
  EXPECT_EQ(ItemU32(FCID("SMDD")), 1234u);
}

TEST_F(PingTask, LeavingPlaybackClosesTheFileAndRestoresTheSweepStep) {
  struct {
    SYSTEM_STATE to;
    U32 cleanups;
    BOOLEAN playback;
  } cases[] = {{STATE_NORMAL_RUN, 1, FALSE}, {STATE_SIMULATION, 0, FALSE}};
  // Items serve as markers here, since closing a file can't be seen directly. SSTS comes back when
  // the playback file is closed, and ILAT disappears when recorded data is cleaned up, which
  // happens on the way to a normal run but not to simulation.
  for (auto c : cases) {
    H_DATABASE_vDeleteEntry(FCID("SSTS"));  // written back when the playback file closes
    SetF("ILAT", 0.5f);                      // a recorded position, gone after a cleanup
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    vUpdateSystemState(STATE_PLAYBACK);
    EXPECT_TRUE(U_PING_bGetPlayback());
    EXPECT_FALSE(Has("SSTS")) << "entering playback opens nothing here";
    // SSQS holds the sweep step to return to and SSPS the one used in playback. After leaving,
    // SSPS must be 9 again.
    Set("SSQS", 9);
    Set("SSPS", 4);
    s_bNeedSeekPing = TRUE;
    vUpdateSystemState(c.to);
    EXPECT_TRUE(Has("SSTS")) << "the playback file closed, " << c.to;
    EXPECT_EQ(Has("ILAT") ? 0u : 1u, c.cleanups) << c.to;
    EXPECT_EQ(ItemU32(FCID("SSPS")), 9u);
    EXPECT_EQ(U_PING_bGetPlayback(), c.playback);
    EXPECT_FALSE(s_bNeedSeekPing);
    EXPECT_EQ(U_PING_eGetSystemState(), c.to);
    H_DATABASE_vDeleteEntry(FCID("SSQS"));
  }
  // The same state again changes nothing; without "SSQS" the step stays.
  H_DATABASE_vDeleteEntry(FCID("SSTS"));
  // The loop ended in simulation, so this call changes no state and must not run the closing steps
  // again.
  vUpdateSystemState(STATE_SIMULATION);
  EXPECT_FALSE(Has("SSTS"));
  U_PING_vSetSystemState(STATE_PLAYBACK);
  Set("SSPS", 4);
  vUpdateSystemState(STATE_NORMAL_RUN);
  EXPECT_EQ(ItemU32(FCID("SSPS")), 4u);
}

TEST_F(PingTask, APlaybackModeChangeTellsTheProcessTaskAndAsksForASeek) {
  Drain();
  s_u32PlaybackMode = PLAYBACK_MODE_STOP;
  MESSAGE_NEW_DATA m = Notice(FCID("CPSP"), PLAYBACK_MODE_FORWARD);
  // The same notice is sent twice. Only the first differs from the stored mode, so the process
  // task gets one message.
  vHandleNewData(&m);
  vHandleNewData(&m);  // unchanged: nothing more
  std::vector<U32> modes;
  while (void* p = L_MBOX_Receive(M_PROCESS)) {
    EXPECT_EQ(static_cast<GENERIC_MESSAGE*>(p)->Cmd, CMD_ID_NEW_PLAYBACK_STATE);
    modes.push_back(static_cast<MSG_NEW_PLAYBACK_STATE*>(p)->u32PlaybackMode);
    H_MEMORY_vDumpMail(p);
  }
  EXPECT_EQ(modes, (std::vector<U32>{PLAYBACK_MODE_FORWARD}));
  EXPECT_EQ(s_u32PlaybackMode, PLAYBACK_MODE_FORWARD);
  EXPECT_FALSE(s_bNeedSeekPing) << "same direction";
  m = Notice(FCID("CPSP"), 4);  // a reverse mode
  vHandleNewData(&m);
  EXPECT_TRUE(s_bNeedSeekPing) << "the direction turned";
  s_bNeedSeekPing = FALSE;
  s_bReverseScroll = FALSE;
  m = Notice(FCID("CPSP"), PLAYBACK_MODE_END_FILL);
  vHandleNewData(&m);
  EXPECT_FALSE(s_bNeedSeekPing) << "the end fill seeks nothing";
  Drain();
}

TEST_F(PingTask, DownLookingKindFromASideLookingOnlyTransducer) {
  U32 row = 0;
  // Looks the row up in the transducer table instead of fixing a number, so the test still holds
  // when rows change. It wants a row with the side-looking bit and without the down-looking one.
  for (U32 t = 1; t <= 35 && row == 0; t++) {
    const U32 src = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t));
    if ((src & (1u << SONAR_SOURCE_SI)) && !(src & (1u << SONAR_SOURCE_DI))) row = t;
  }
  ASSERT_NE(row, 0u) << "the table has a side-looking transducer without down-looking beams";
  Set("SSTS", row);
  s_u32LocalPingMask = 0;
  // The switch is accepted although the table gives this transducer no down-looking source: a
  // side-looking transducer can serve that kind as well.
  EXPECT_TRUE(T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_DI));
  EXPECT_EQ(s_u32LocalPingMask.load(), 2u);
  EXPECT_EQ(ItemU32(FCID("YST2")), row);
}

TEST_F(PingTask, AKindTheTransducerLacksChangesNothing) {
  Set("SSTS", 1);  // 2D only
  s_u32LocalPingMask = 1;
  s_u32NetworkPingMask = 4;
  Set("ELPM", 1);
  Set("ENPM", 4);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_SI);
  // The refusal must come before any change, so both masks, their published items and the
  // connection state are all compared with what was set above.
  EXPECT_FALSE(T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_SI));
  EXPECT_EQ(s_u32LocalPingMask.load(), 1u);
  EXPECT_EQ(s_u32NetworkPingMask.load(), 4u);
  EXPECT_EQ(ItemU32(FCID("ELPM")), 1u);
  EXPECT_EQ(ItemU32(FCID("ENPM")), 4u);
  // The missing item reads as the default of ItemU32.
  EXPECT_EQ(ItemU32(FCID("YST3")), 0xDEADBEEFu) << "not written";
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_SI), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_FALSE(T_N_PING_vSwitchToLocalSonar(7)) << "no such kind";
}

TEST_F(PingTask, SonarViewsStayOnDuringPlaybackWithoutTransducer) {
  // With the sonar switched off, playback alone must keep the views enabled, since a recording
  // needs no transducer. Once playback ends, the same call turns them off.
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), FALSE, P_NORMAL);
  U_PING_vSetPlayback(TRUE);
  T_N_PING_vSetSonarViewEnable();
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(FCID("ISEN"), &b, nullptr, nullptr);
  EXPECT_TRUE(b);
  U_PING_vSetPlayback(FALSE);
  T_N_PING_vSetSonarViewEnable();
  H_DATABASE_bFetchBoolean(FCID("ISEN"), &b, nullptr, nullptr);
  EXPECT_FALSE(b);
}

TEST_F(PingTask, PingDepthLimitedByTheDisplayedRange) {
  struct {
    float range, idep, maximum, ping, listen;
  } cases[] = {
      {8.0f, 20.0f, 0.0f, 12.0f, 12.0f},     // a short range: 12 m
      {20.0f, 20.0f, 0.0f, 22.0f, 22.0f},    // automatic maximum: range + 2
      {20.0f, 20.0f, 100.0f, 22.0f, 22.0f},  // range well below the maximum
      {20.0f, 20.0f, 21.0f, 30.0f, 40.0f},   // range near the maximum: left
      {0.0f, 20.0f, 0.0f, 30.0f, 40.0f},     // no range
      {8.0f, 0.0f, 0.0f, 30.0f, 40.0f},      // no depth
  };
  s_unitsDepth = U_METRES;
  // The limit is the displayed range plus 2 m, but at least 12 m: a range of 20 gives 22, and 8
  // gives 12 instead of 10. The depths passed in are 30 and 40, and they can only be lowered.
  // Depths are in metres here, so the ranges need no conversion.
  for (auto c : cases) {
    SetF("YSLD", c.range);  // the lower range shown
    SetF("IDEP", c.idep);
    s_db_MaximumDepthToPing = c.maximum;
    float P = 30.0f, L = 40.0f;
    T_N_PING_vModifyPingDepth(&P, &L);
    EXPECT_FLOAT_EQ(P, c.ping) << c.range << " " << c.idep << " " << c.maximum;
    EXPECT_FLOAT_EQ(L, std::fmin(40.0f, c.listen)) << c.range << " " << c.idep << " " << c.maximum;
  }
}

TEST_F(PingTask, JiggingLimitsEverySecondCycle) {
  s_db_TransducerSelect = 1;
  s_u32LocalPingMask = 1;
  s_bJiggingModeOn = TRUE;
  SetF("YSLD", 8.0f);
  S_TRANSDUCER_vSetMaximumDepthRangeMetres(400.0f);
  SetF("IDEP", 40.0f);
  std::vector<float> pinged;
  for (int k = 0; k < 4; k++) {
    vPerformDownBeamOnlyPing();
    float f = 0;
    H_DATABASE_bFetchFloat(FCID("CSPD"), &f, nullptr, nullptr);
    pinged.push_back(f);
    Drain();
  }
  // A depth of 40 m asks for 1.25 x 40 = 50 m. Every second cycle is cut to the 12 m that a
  // displayed range of 8 m allows, so a fast shallow ping alternates with one that still reaches
  // the bottom. The depth differs each time, hence four commands.
  EXPECT_EQ(pinged, (std::vector<float>{50.0f, 12.0f, 50.0f, 12.0f}));
  EXPECT_EQ(s_aCommands.size(), 4u);
}

TEST_F(PingTask, AConnectedKindGivenItsOwnAddressPingsLocallyAgain) {
  Set("SMAC", 0x00ABCDEF);
  Set("SSTS", 15);
  Set("ITXD", 1);
  Set("SSES", 1);
  s_u32LocalPingMask = 0;
  s_u32NetworkPingMask = 1;
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_2D);
  // The address differs from SMAC in its top byte alone. Only the low 24 bits are compared, so
  // this counts as the unit's own address.
  T_N_PING_vUpdateSonarSource(0x07ABCDEF, SONAR_SOURCE_2D);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_LOCAL);
  EXPECT_EQ(s_u32NetworkPingMask.load(), 0u);
  EXPECT_EQ(ItemU32(FCID("ENPM")), 0u);
  EXPECT_EQ(s_u32LocalPingMask.load(), 1u) << "the element selection has the 2D bit";
  EXPECT_EQ(ItemU32(FCID("YST1")), 15u);
  EXPECT_EQ(T_N_PING_u32SonarSourceMAC(SONAR_SOURCE_2D), 0x00ABCDEFu);
  // Another unit's address for a local kind: disconnected, local bit gone.
  T_N_PING_vUpdateSonarSource(0x00111111, SONAR_SOURCE_2D);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(ItemU32(FCID("ELPM")), 0u);
  // A kind waiting for its server's answer is left alone.
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_REGISTER, SONAR_SOURCE_DI);
  T_N_PING_vUpdateSonarSource(0x00ABCDEF, SONAR_SOURCE_DI);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_REGISTER);
  // Without "SMAC" nothing but the choice is kept.
  H_DATABASE_vDeleteEntry(FCID("SMAC"));
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_SI);
  T_N_PING_vUpdateSonarSource(0x00ABCDEF, SONAR_SOURCE_SI);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_SI), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_EQ(T_N_PING_u32SonarSourceMAC(SONAR_SOURCE_SI), 0x00ABCDEFu);
}

TEST_F(PingTask, SwitchingAKindToANetworkUnit) {
  Set("SMAC", 0x00ABCDEF);
  s_u32LocalPingMask = 3;
  Set("ELPM", 3);
  // The down-looking bit, 2, moves from the local mask to the network mask: 3 becomes 1 and 0
  // becomes 2. The kind stays disconnected at first; it is the server's answer that connects it,
  // as the next test shows.
  T_N_PING_vSwitchToNetworkSonar(SONAR_SOURCE_DI, 26, 0x55123456);
  EXPECT_EQ(s_u32LocalPingMask.load(), 1u);
  EXPECT_EQ(ItemU32(FCID("ELPM")), 1u);
  EXPECT_EQ(s_u32NetworkPingMask.load(), 2u);
  EXPECT_EQ(ItemU32(FCID("ENPM")), 2u);
  EXPECT_EQ(ItemU32(FCID("YST2")), 26u);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(T_N_PING_u32SonarSourceMAC(SONAR_SOURCE_DI), 0x00123456u);
}

TEST_F(PingTask, AServersFirstAnswerConnectsTheKind) {
  Empty(M_SLPCLIENT);
  Empty(M_ALARM);
  // The monitor is shared by all tests, so it is emptied before a handle is taken and again at the
  // end.
  U_SERVER_MONITOR_vReset();
  const S32 h = U_SERVER_MONITOR_u32Allocate();
  U_PING_vSetServerMonitorHandle(h, SONAR_SOURCE_SI);
  GMSG_ADDRESS server;
  GMSG_vMakeSocketAddress(&server, 0x0A01A8C0, PING_SERVICE_PORT);  // 192.168.1.10
  U_PING_vSetServerAddress(server, SONAR_SOURCE_SI);
  s_u32ServerTransducer = 26;
  // Side-looking starts as a local kind. Connecting must clear this bit and set the same one in
  // the network mask, or the unit would ping a source it also receives.
  s_u32LocalPingMask = 4;
  T_N_PING_vSetConnected(SONAR_SOURCE_SI, FALSE);
  EXPECT_EQ(s_aTransducerAsks, (std::vector<U32>{SONAR_SOURCE_SI}));
  EXPECT_EQ(ItemU32(FCID("YST3")), 26u);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_SI), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_EQ(s_u32NetworkPingMask.load(), 4u);
  EXPECT_EQ(s_u32LocalPingMask.load(), 0u);
  void* p = L_MBOX_Receive(M_SLPCLIENT);
  ASSERT_NE(p, nullptr);
  const auto* pConnect = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(p);
  EXPECT_EQ(pConnect->header.Cmd, CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE);
  EXPECT_EQ(pConnect->eService, static_cast<U32>(SONAR_SOURCE_SI));
  EXPECT_TRUE(GMSG_bAddressEqual(&pConnect->sServerAddress, &server));
  H_MEMORY_vDumpMail(p);
  EXPECT_EQ(Notices(M_ALARM).size(), 0u);  // the add-peer request is no change notice
  // Down-looking taken from the same server: its address copied, its transducer that of SI.
  T_N_PING_vSetConnected(SONAR_SOURCE_DI, TRUE);
  GMSG_ADDRESS di;
  U_PING_vGetServerAddress(&di, SONAR_SOURCE_DI);
  EXPECT_TRUE(GMSG_bAddressEqual(&di, &server));
  EXPECT_EQ(ItemU32(FCID("YST2")), 26u);
  Empty(M_SLPCLIENT);
  // No server address: nothing happens.
  s_aTransducerAsks.clear();
  T_N_PING_vSetConnected(SONAR_SOURCE_2D, FALSE);
  EXPECT_TRUE(s_aTransducerAsks.empty());
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_INIT);
  EXPECT_EQ(L_MBOX_Receive(M_SLPCLIENT), nullptr);
  Empty(M_ALARM);
  U_SERVER_MONITOR_vReset();
}

TEST_F(PingTask, NetworkRegistrationOnceTheAddressIsReady) {
  U_SERVER_MONITOR_vReset();
  T_N_PING_vRegisterNetworkOnce();
  // Without an address the call does nothing and may be repeated. Once the registration has
  // succeeded, further calls must not register the mailbox again.
  EXPECT_TRUE(s_aRegistrations.empty()) << "no address yet";
  EXPECT_FALSE(T_N_PING_bNetworkRegistered());
  s_bAddressReady = TRUE;
  T_N_PING_vRegisterNetworkOnce();
  T_N_PING_vRegisterNetworkOnce();
  ASSERT_EQ(s_aRegistrations.size(), 1u);
  EXPECT_EQ(s_aRegistrations[0].mbox, M_PING);
  EXPECT_EQ(s_aRegistrations[0].res, RES_PING);
  EXPECT_EQ(s_aRegistrations[0].sema, SEMA_GMSG_PING);
  EXPECT_EQ(s_aRegistrations[0].port, 50688);
  EXPECT_NE(s_pNetworkDestinations, nullptr);
  // The handler table: the five sonar messages of class 24 and the status message, then the
  // end row.
  const U32 ids[] = {0x180001, 0x180002, 0x180003, 0x180004, 0x180005, 1, 0};
  const GMSG_MAP_INFO* t = s_aRegistrations[0].table;
  // The table ends with a row whose id is 0 and whose handler is null. Every other row needs a
  // handler, since the end row is the only one allowed to lack it.
  for (size_t k = 0; k < sizeof(ids) / sizeof(ids[0]); k++) {
    EXPECT_EQ(static_cast<U32>(t[k].MsgIdType), ids[k]) << k;
    EXPECT_EQ(t[k].pfHandler == nullptr, ids[k] == 0) << k;
  }
  std::vector<S32> handles;
  // Each of the four source kinds gets a monitor slot of its own. The numbers run from 0 because
  // the monitor was emptied at the start.
  for (U16 k = 0; k < 4; k++) handles.push_back(U_PING_s32GetServerMonitorHandle(k));
  EXPECT_EQ(handles, (std::vector<S32>{0, 1, 2, 3}));
  U_NETWORKDEST_pvFree(s_pNetworkDestinations);
  s_pNetworkDestinations = nullptr;
  U_SERVER_MONITOR_vReset();
}

U32 s_u32MonitorNow = 0;
// The server monitor has its own clock hook apart from the sonar seams, so its time is moved by
// hand and does not follow s_Sleep.
U32 s_MonitorClock(void) { return s_u32MonitorNow; }

TEST_F(PingTask, TheHeartbeatOfThe360UnitKeepsItsServersAlive) {
  U_SERVER_MONITOR_vReset();
  U_SERVER_MONITOR_vSetClock(s_MonitorClock);
  s_u32MonitorNow = 1000;
  s_bAddressReady = TRUE;
  T_N_PING_vRegisterNetworkOnce();
  GMSG_ADDRESS server;
  GMSG_vMakeSocketAddress(&server, 0x0B01A8C0, PING_SERVICE_PORT);
  for (U16 k : {SONAR_SOURCE_SI, SONAR_SOURCE_360}) {
    U_SERVER_MONITOR_vSetServerAddress(U_PING_s32GetServerMonitorHandle(k), &server);
    U_SERVER_MONITOR_vSetActive(U_PING_s32GetServerMonitorHandle(k), TRUE);
  }
  Empty(M_PING);
  // Side-looking from the 360 unit: both kept alive by its heartbeat.
  Set("YST3", 16);
  auto timeouts = [] {
    std::vector<U32> got;
    while (void* p = L_MBOX_Receive(M_PING)) {
      if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_SERVER_MONITOR_TIMEOUT) got.push_back(1);
      H_MEMORY_vDumpMail(p);
    }
    return got.size();
  };
  for (int k = 0; k < 3; k++) {
    s_u32MonitorNow += 50000;
    // Both heartbeat items count, so they take turns here. With transducer 16 as the side-looking
    // source, one heartbeat refreshes the side-looking slot and the 360 slot.
    MESSAGE_NEW_DATA m = Notice(FCID(k % 2 ? "MHBT" : "YHBT"), static_cast<U32>(k));
    vHandleNewData(&m);
    U_SERVER_MONITOR_vCheckForTimeouts();
  }
  EXPECT_EQ(timeouts(), 0u) << "150 s with a heartbeat every 50 s";
  // Side-looking from elsewhere: only the 360 slot is refreshed.
  Set("YST3", 5);
  s_u32MonitorNow += 50000;
  MESSAGE_NEW_DATA m = Notice(FCID("YHBT"), 9);
  vHandleNewData(&m);
  // The last heartbeat is now 20 s old for the 360 slot, but the side-looking slot was last
  // refreshed 70 s ago. Only that one may time out, and the loop above showed that 50 s is still
  // within the limit.
  s_u32MonitorNow += 20000;
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(timeouts(), 1u) << "the side-looking server fell silent";
  U_NETWORKDEST_pvFree(s_pNetworkDestinations);
  s_pNetworkDestinations = nullptr;
  U_SERVER_MONITOR_vSetClock(nullptr);
  U_SERVER_MONITOR_vReset();
}

TEST_F(PingTask, PeerMessagesAndAResetWithoutNetwork) {
  auto post = [](CMD_ID cmd) {
    auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_DISCONNECT)));
    memset(m, 0, sizeof(*m));
    m->Header.Cmd = cmd;
    T_N_PING_vHandleMessage(m);
  };
  post(CMD_ID_SERVER_MONITOR_TIMEOUT);
  EXPECT_FALSE(T_N_PING_bLostClientFlag()) << "a silent server is no lost client";
  post(CMD_ID_GMSG_DISCONNECT);
  EXPECT_TRUE(T_N_PING_bLostClientFlag());
  U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_2D], 0x0C01A8C0);
  Set("ENPM", 1);
  Set("ECPM", 1);
  Set("YST4", 16);
  auto* r = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(r, 0, sizeof(*r));
  r->Cmd = CMD_ID_RESET_POS;
  // The reset clears the client list and both published masks, and it has to manage with no
  // destination list, since nothing was registered in this test.
  T_N_PING_vHandleMessage(r);
  EXPECT_EQ(sonarSourcesArray[SONAR_SOURCE_2D], nullptr);
  EXPECT_EQ(ItemU32(FCID("ENPM")), 0u);
  EXPECT_EQ(ItemU32(FCID("ECPM")), 0u);
  EXPECT_EQ(ItemU32(FCID("YST4")), 0u);
  Empty(M_PING);
}

TEST_F(PingTask, SideLookingRangeResetAndLocalSourceUse) {
  T_N_PING_vResetSIRange();
  const float expected = MODEL_bDomesticModel() ? 30.48f : 30.0f;  // 100 ft or 30 m
  for (FOURCHARID id : {FCID("SSSR"), FCID("SSDR"), FCID("YSSR")}) {
    float f = 0;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr));
    EXPECT_NEAR(f, expected, 1e-4f);
  }
  // Transducer 15 provides 2D and down-looking: used locally only when both are local.
  Set("SSTS", 15);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, SONAR_SOURCE_2D);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_DI);
  EXPECT_FALSE(T_N_PING_bIsLocalSourceUsed());
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, SONAR_SOURCE_DI);
  EXPECT_TRUE(T_N_PING_bIsLocalSourceUsed());
  Set("SSTS", 0);  // no sources at all
  // With no sources there is none that isn't local, yet the answer must be no. A plain check of
  // all sources would say yes here.
  EXPECT_FALSE(T_N_PING_bIsLocalSourceUsed());
}

TEST_F(PingTask, RetractOfThe360PodAndTheUartText) {
  for (BOOLEAN bow : {FALSE, TRUE}) {
    H_DATABASE_vDeleteEntry(FCID("YMSS"));
    H_DATABASE_vDeleteEntry(FCID("YMRR"));
    U_PING_vSetMSSDeployState(TRUE);
    s_bPodIsBowMounted = bow;
    // Set to the opposite of what it should be, so the test fails unless the retract works the
    // value out again.
    s_bSystemPinging = !bShouldSystemPing();
    T_N_PING_vRetract();
    EXPECT_FALSE(U_PING_bGetMSSDeployState()) << bow;
    EXPECT_EQ(s_bSystemPinging, bShouldSystemPing()) << bow;
    EXPECT_TRUE(H_PPI_MOTOR_GetState().bInitialized) << bow;
    // Only a bow-mounted pod reports its state: 1, not rotating.
    EXPECT_EQ(ItemU32(FCID("YMSS")), bow ? 1u : 0xDEADBEEFu) << bow;
    EXPECT_EQ(ItemU32(FCID("YMRR")), bow ? 0u : 0xDEADBEEFu) << bow;
  }
  s_bPodIsBowMounted = FALSE;
  L_QUEUE_Purge(Q_TRANSMIT_UART1);
  // Sent up to the terminating zero, which is not transmitted itself. A null pointer sends
  // nothing.
  U8 text[] = "$P\r";
  T_N_PING_vSendString(text);
  std::string sent;
  U8 c = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART1, &c) == lsSUCCESS) sent.push_back(static_cast<char>(c));
  EXPECT_EQ(sent, "$P\r");
  T_N_PING_vSendString(nullptr);
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART1), 0);
}

TEST_F(PingTask, ThePingRecordOfTheStreamFieldByField) {
  PING_DESCRIPTOR d = {};
  d.Beam = 4;
  d.u8AdcChannel = 2;
  d.u8TransmitCycles = 0x1C;
  d.u8TransmitPower = 1;
  d.u32NumberOfSamples = 0x0102;  // the record carries the count it is given
  d.bSimulated = TRUE;
  d.u32SamplePeriodMicroSeconds = 26;
  d.u16MilliSecondsBetweenPings = 0x0304;
  d.u16MilliSecondsBeforeNextPing = 0x0506;
  d.SimulatedFishList.u8NumberOfTargets = 2;
  d.SimulatedFishList.bSimulatedFishList = TRUE;
  d.Location = {TRUE, -2, 0x11223344};
  d.fDepthMetres = 1.5f;       // 0x3FC00000
  d.fDepthOffsetFeet = -2.0f;  // 0xC0000000
  d.u8NoiseLevel = 9;
  d.u8PeakNoiseLevel = 30;
  d.u8Transducer = 15;
  d.u32TransmitFrequencyHertz = 462000;  // 0x00070CB0
  d.u32TimeStampMilliSeconds = 0xA1B2C3D4;
  d.u8BandwidthControl = 3;
  d.u32PingIndex = 7;
  d.bReversePing = TRUE;
  d.u32PPIPositionInfo = 0x00050004;
  d.bIsLocal = TRUE;
  U8 got[PING_STREAM_DESCRIPTOR_BYTES];
  // Filled with 0xEE so that any byte the writer skips shows. All bytes without an entry in the
  // table below must be written as zero, and no leftover memory may go out on the network.
  memset(got, 0xEE, sizeof got);
  // The count passed in, 500, goes into the record in place of the descriptor's own 0x0102, which
  // lets a copy be shortened without changing the ping. As bytes it is F4 01 00 00.
  T_N_PING_vWritePingRecord(&d, 500, got);
  std::vector<U8> want(276, 0);
  // Writes the given bytes one after another from offset o into the expected record.
  auto at = [&want](size_t o, std::initializer_list<U8> bytes) {
    for (U8 b : bytes) want[o++] = b;
  };
  at(0, {0x04, 0x02, 0x1C, 0x01, 0xF4, 0x01, 0x00, 0x00});  // beam .. power, 500 samples
  at(16, {0x01});
  at(20, {0x1A, 0x00, 0x00, 0x00, 0x04, 0x03, 0x06, 0x05});
  at(28, {0x02, 0x01});
  at(224, {0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11});
  at(236, {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0});
  at(244, {0x09, 0x1E, 0x0F, 0x00, 0xB0, 0x0C, 0x07, 0x00, 0xD4, 0xC3, 0xB2, 0xA1});
  at(256, {0x03, 0, 0, 0, 0x07, 0, 0, 0, 0x01, 0, 0, 0, 0x04, 0x00, 0x05, 0x00});
  // The descriptor was marked local, yet nothing after byte 271 is set: for the unit that receives
  // the record, the ping is not a local one.
  at(272, {0x00});
  for (size_t k = 0; k < 276; k++) EXPECT_EQ(got[k], want[k]) << "byte " << k;
}

TEST_F(PingTask, APingCopyGoesToTheSourcesMulticastGroupOnlyWithClients) {
  s_pNetworkDestinations = U_NETWORKDEST_pvNew();
  GMSG_ADDRESS client;
  GMSG_vMakeSocketAddress(&client, 0x0D01A8C0, PING_SERVICE_PORT);
  ASSERT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(s_pNetworkDestinations, &client, TRUE, 0));
  // 71,000 samples allowed, so nothing is shortened, and an error count of 3 that a successful
  // send must bring back to 0.
  s_aPerClientData[0] = {71000, 3};
  const U8 group[4] = {239, 0, 1, 2};  // 239.0.1.2 as the address word holds it
  memcpy(&s_au32MulticastAddress[0], group, 4);
  // Sends one ping of four known bytes through the director and restores the pool, so each call
  // starts with all descriptors free.
  auto ping = [](BEAM beam, NET_SOURCE_TYPE src) {
    PING_DESCRIPTOR* p = nullptr;
    L_QUEUE_Get(Q_PING, &p);
    p->Beam = beam;
    p->u32NumberOfSamples = 4;
    memcpy(p->pu8RawSonarData, "\x0A\x0B\x0C\x0D", 4);
    X_pingDataDirector(src, FALSE, NETWORK_SONAR_PROCESS, p);
    Drain();
    Refill();
  };
  ping(BEAM_200KHZ, SONAR_SOURCE_2D);
  EXPECT_TRUE(s_aSent.empty()) << "no client of the 2D source";
  U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_2D], 0x0D01A8C0);
  struct {
    BOOLEAN chirp;
    U32 port;
  } cases[] = {{FALSE, 50880}, {TRUE, 50884}};
  for (auto c : cases) {
    s_aSent.clear();
    s_ChirpSettings.bLocalChirpOn = c.chirp;
    ping(BEAM_200KHZ, SONAR_SOURCE_2D);
    ASSERT_EQ(s_aSent.size(), 1u);
    const Sent& m = s_aSent[0];
    EXPECT_EQ(memcmp(&m.to.uAddr.Socket.u32Address, group, 4), 0);
    EXPECT_EQ(m.to.uAddr.Socket.u32Port, c.port);
    EXPECT_EQ(m.id, 0x180002u);
    EXPECT_TRUE(m.alt.bRaw);
    EXPECT_EQ(m.alt.u32MultiPacket, 1u);
    // The record of 276 bytes and then one byte for each of the 4 samples.
    ASSERT_EQ(m.bytes.size(), 280u);
    EXPECT_EQ(std::vector<U8>(m.bytes.begin() + 276, m.bytes.end()), (std::vector<U8>{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(m.bytes[0], BEAM_200KHZ);
    EXPECT_EQ(m.bytes[4], 4);
    EXPECT_EQ(s_aPerClientData[0].u32SendConsecutiveErrorCount, 0u);
  }
  // A failed send: the director frees the copy, the error count is left alone.
  s_bSendOk = FALSE;
  s_aPerClientData[0].u32SendConsecutiveErrorCount = 3;
  ping(BEAM_200KHZ, SONAR_SOURCE_2D);
  EXPECT_EQ(s_aPerClientData[0].u32SendConsecutiveErrorCount, 3u);
  // Down-looking ports by transducer and CHIRP.
  EXPECT_EQ(T_N_PING_u32StreamPort(SONAR_SOURCE_DI), 50882u);
  s_db_TransducerSelect = 26;
  EXPECT_EQ(T_N_PING_u32StreamPort(SONAR_SOURCE_DI), 50887u);
  // CHIRP decides before the transducer does: with row 26 still selected the port changes from
  // 50887 to 50885. Down-looking and side-looking have separate CHIRP switches, so side-looking
  // keeps its port until its own is set.
  s_ChirpSettings.ImagingDI.bLocalChirpOn = TRUE;
  EXPECT_EQ(T_N_PING_u32StreamPort(SONAR_SOURCE_DI), 50885u);
  EXPECT_EQ(T_N_PING_u32StreamPort(SONAR_SOURCE_SI), 50882u);
  s_ChirpSettings.ImagingSI.bLocalChirpOn = TRUE;
  EXPECT_EQ(T_N_PING_u32StreamPort(SONAR_SOURCE_SI), 50886u);
  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_2D]);
  U_NETWORKDEST_pvFree(s_pNetworkDestinations);
  s_pNetworkDestinations = nullptr;
}

TEST_F(PingTask, TheSettingsFuzzSeedsAreIndexAndLittleEndianValue) {
  const std::vector<const char*>& items = TEST_PingSettingItems();
  // The seeds refer to items by their position in this table. Inserting an item in the middle
  // would make them change other settings without any error, so the positions used below are
  // pinned here.
  ASSERT_GT(items.size(), 36u);
  EXPECT_STREQ(items[35], "ELPM");
  EXPECT_STREQ(items[36], "ECPM");
  EXPECT_STREQ(items[8], "ENPM");
  EXPECT_STREQ(items[12], "YJIG");
  std::string masks;
  for (const FuzzSeed& seed : TEST_FuzzSeeds("fuzz_ping_settings")) {
    if (seed.name == "masks") masks = seed.bytes;
  }
  // Four records of five bytes: the item's index, then its value with the low byte first. They set
  // ELPM to 0, ECPM to 1, ENPM to 0x0F and YJIG to 1.
  const U8 want[] = {35, 0, 0, 0, 0, 36, 1, 0, 0, 0, 8, 0x0F, 0, 0, 0, 12, 1, 0, 0, 0};
  EXPECT_EQ(masks, std::string(reinterpret_cast<const char*>(want), sizeof want));
}

TEST_F(PingTask, ANetworkMessageAfterShutdownGivesItsBodyBack) {
  // Sums the free blocks of all pools, which are numbered from 1. The sum is enough because it
  // doesn't matter which pool a block comes from, only that it returns.
  auto pools = [] {
    S32 n = 0;
    for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) n += H_MEMORY_s32PoolAvailable(pool);
    return n;
  };
  auto* stop = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(stop, 0, sizeof(*stop));
  stop->Cmd = CMD_ID_SHUTDOWN;
  T_N_PING_vHandleMessage(stop);
  const S32 before = pools();
  auto* m = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_RECEIVE)));
  memset(m, 0, sizeof(*m));
  m->Header.Cmd = CMD_ID_GMSG_RECEIVE;
  m->MsgInfo.bReceived = TRUE;
  // The body is a separate block that the message merely points to. Freeing the message alone
  // would lose it, so even a message that is discarded after the shutdown needs both released.
  m->MsgInfo.pMsgHeader = static_cast<GMSG_HEADER*>(H_MEMORY_pvMalloc(GMSG_HEADER_SIZE + 12));
  ASSERT_EQ(pools(), before - 2);
  T_N_PING_vHandleMessage(m);
  EXPECT_EQ(pools(), before) << "the message and its received body are both freed";
}

}  // namespace
