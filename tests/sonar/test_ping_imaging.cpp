// The side-scan and imaging ping cycles against the host's front end (no pacing) and in
// simulation: channel rules, rebuild triggers, the builder of each request, the 360 stamp and
// steps, and the imaging cycle's all-beams plan. Clock and sleeps go through the task's seams.
#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <cmath>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_synthsim.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/frontend/s_txcycles.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_imaging.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/u_ping.h"
#include "sonar/sonar_seams.h"
#include "support/service_fixture.h"

namespace {

U32 s_u32Now = 1000;
std::vector<U32> s_aSleeps;
std::vector<std::vector<U8>> s_aCommands;
U32 s_u32Receives = 0;
S32 s_s32ForceReceive = 1;

U64 s_Millis(void) { return s_u32Now; }
void s_Sleep(U32 ms) {
  // Within a test, time moves only through this function: a sleep adds its length to the fake
  // clock, so code that sleeps sees the time pass without any real waiting.
  s_aSleeps.push_back(ms);
  s_u32Now += ms;
}
// The front end's device: a whole command written, a receive block read (analogue inputs are off).
ssize_t s_Write(int fd, const void* p, size_t size) {
  const U8* b = static_cast<const U8*>(p);
  // Only a write of exactly one command's size is kept; other writes still reach the host device
  // but do not count in s_aCommands.
  if (size == MULTI_TX_WIRE_SIZE) s_aCommands.emplace_back(b, b + MULTI_TX_WIRE_SIZE);
  return HOSTFS_write(fd, p, size);
}
ssize_t s_Read(int fd, void* p, size_t size) {
  s_u32Receives++;
  // A forced value of 0 or less replaces the real byte count, so the caller sees a receive that
  // brought nothing although the device did its part.
  if (s_s32ForceReceive < 1) {
    HOSTFS_read(fd, p, size);  // the ping is consumed all the same
    return s_s32ForceReceive;
  }
  return HOSTFS_read(fd, p, size);
}
std::vector<BEAM> s_aSynthBeams;  // the beams the simulator gives, in turn
size_t s_uSynth = 0;
float s_Synth(PING_DESCRIPTOR* p) {
  // The index grows with every call and wraps by the list's length: with {1, 2, 4} the fourth call
  // gives 1 again. An empty list leaves the beam as the caller set it, which also avoids a modulo
  // by zero.
  if (!s_aSynthBeams.empty()) p->Beam = s_aSynthBeams[s_uSynth++ % s_aSynthBeams.size()];
  p->u32NumberOfSamples = 1000;
  p->u32SamplePeriodMicroSeconds = 26;
  return 0.0f;
}
BOOLEAN s_Detected(void) { return TRUE; }

SONAR_SEAMS Doubles(void) {
  SONAR_SEAMS d = {};
  d.L_CLOCK_qwGetTimeInMillis = s_Millis;
  d.L_CLOCK_Sleep = s_Sleep;
  d.HOSTFS_read = s_Read;
  d.HOSTFS_write = s_Write;
  d.T_STARTUP_bIsSonarTransducerDetected = s_Detected;
  return d;
}
const SONAR_SEAMS s_doubles = Doubles();

// Each test starts with a full descriptor pool, a fresh database, a reset front end and the
// doubles in place. SetUp gives the defaults that the tests then change: transducer 2, all three
// request bits, sides at 462 kHz and 30 m.
class ImagingCycles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SONAR_DEV_vStart();
    vInitialisePingDescriptorQueue();
  }
  void SetUp() override {
    H_DATABASE_vInit();
    setenv("TOLVIN_SONAR_PACE", "none", 1);
    SONAR_DEV_vReset();
    SONAR_DEV_bSceneFromString("depth 12\ntransducer on\n");
    opt_noadc = TRUE;
    opt_sleeper = 0;
    H_COPROC_vResetForTest();
    H_COPROC_vInitialize();
    T_N_PING_vResetForTest();
    SONAR_vSetSeams(&s_doubles);
    S_SYNTHSIM_vSetReplaySource(s_Synth);
    H_PPI_MOTOR_vResetForTest();
    s_u32Now = 1000;
    s_aSleeps.clear();
    s_aCommands.clear();
    s_u32Receives = 0;
    s_s32ForceReceive = 1;
    s_aSynthBeams.clear();
    s_uSynth = 0;
    g_u32SpeedOfSoundInWater = 1463;
    S_TRANSDUCER_vSetMaximumDepthRangeMetres(200.0f);
    Refill();
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    U_PING_vSetBeamSelected(1);
    s_bSystemPinging = TRUE;
    s_db_TransducerSelect = 2;
    s_u32LocalPingMask = 7;
    Set("SSF4", 462);
    // SSIF holds the identifier of another database item, not a frequency; the 462 kHz that the
    // tests expect is the value stored under SSF4 just before.
    Set("SSIF", FCID("SSF4"));
    SetF("SSSR", 30.0f);
    SetF("IDEP", 12.0f);
  }
  void TearDown() override {
    // Waiting mail is emptied first, since it carries pointers to descriptors that Refill puts
    // back in the pool; otherwise the next test could receive this one's pings.
    Drain();
    Refill();
    S_SYNTHSIM_vSetReplaySource(nullptr);
    SONAR_vSetSeams(nullptr);
  }
  static void Refill() {
    // Without the purge a descriptor still queued would be in the pool twice and could be handed
    // out for two pings at once.
    L_QUEUE_Purge(Q_PING);
    for (U32 k = 0; k < PING_POOL_DESCRIPTORS; k++) {
      PING_DESCRIPTOR* p = T_N_PING_pGetPoolDescriptor(k);
      L_QUEUE_Put(Q_PING, &p);
    }
  }
  // Receives until the mailbox gives null and collects the descriptors in order of arrival. They
  // are not put back in Q_PING, so a test that needs the pool full again has to return them
  // itself.
  static std::vector<PING_DESCRIPTOR*> Drain() {
    std::vector<PING_DESCRIPTOR*> got;
    while (void* m = L_MBOX_Receive(M_PROCESS)) {
      const GENERIC_MESSAGE* g = static_cast<GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) got.push_back(static_cast<PING_MESSAGE*>(m)->pReturnDescriptor);
      // The mail is released only after its descriptor pointer has been copied out; the pointer
      // stays usable because the descriptors belong to the pool, not to the mail.
      H_MEMORY_vDumpMail(m);
    }
    return got;
  }
  static MULTI_TX Command(size_t k) {
    MULTI_TX c;
    S_MULTI_TX_vDecode(s_aCommands.at(k).data(), &c);
    return c;
  }
  // The transmit frequencies of each sequence's pulses (0 where none).
  static std::vector<U32> Pulses(const MULTI_TX& c) {
    std::vector<U32> f;
    // The count comes from the wire, so the loop is also held to the array's length. Each sequence
    // adds three numbers, so two sequences give a list of six.
    for (U32 s = 0; s < c.u8NumberOfSequences && s < MULTI_TX_SEQUENCES; s++) {
      for (const TX_PULSE& p : c.MultiSonar[s].TxPulse) f.push_back(p.u16TxFreq);
    }
    return f;
  }
  static S32 Free() { return L_QUEUE_Inquire(Q_PING); }
  static void Set(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }
  static void SetF(const char (&id)[5], float v) { H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL); }
};

// A sequence written out field by field: pulses (channel, frequency, output), enables.
TX_SEQUENCE Seq(std::initializer_list<std::array<U32, 3>> pulses, U8 en) {
  TX_SEQUENCE s;
  memset(&s, 0, sizeof(s));
  U32 k = 0;
  for (const auto& p : pulses) {
    s.TxPulse[k].u8ChannelId = static_cast<U8>(p[0]);
    s.TxPulse[k].u16TxFreq = static_cast<U16>(p[1]);
    s.TxPulse[k].u8TxOutput = static_cast<U8>(p[2]);
    s.TxPulse[k].u16TxCycles = static_cast<U16>(10 + k);
    k++;
  }
  s.bRxEnable = en;
  s.u32Samples = 2000;
  return s;
}

TEST_F(ImagingCycles, SideScanChannelRules) {
  Set("CSF2", 200);
  struct Case {
    const char* what;
    TX_SEQUENCE seq;
    U32 orientation;
    BEAM beams[3];
    // In kHz per channel, and read only where the beam is not BEAM_NONE, so rows leave the unused
    // entries at 0.
    U32 freq[3];
  };
  // Bit n of a pulse's output selects channel n: output 6 (4 + 2) feeds channels 1 and 2, output 1
  // feeds channel 0. In the first row channel 0 thus gets 200 and both sides get 462.
  const Case cases[] = {
      {"side pulse and 200 kHz", Seq({{1, 462, 6}, {0, 200, 1}}, 0xE9), 0, {1, 2, 3}, {200, 462, 462}},
      {"orientation 1 swaps the sides", Seq({{1, 462, 6}, {0, 200, 1}}, 0xE9), 1, {1, 3, 2}, {200, 462, 462}},
      {"an unknown orientation swaps nothing", Seq({{1, 462, 6}, {0, 200, 1}}, 0xE9), 7, {1, 2, 3}, {200, 462, 462}},
      {"pulse 0 without channel: nothing", Seq({{255, 462, 6}, {0, 200, 1}}, 0xE9), 0, {255, 255, 255}, {}},
      {"the low beam on channel 0", Seq({{0, 83, 1}}, 0x00), 0, {0, 255, 255}, {83}},
      {"receivers 1 and 2 off", Seq({{1, 462, 6}, {0, 200, 1}}, 0x16), 0, {255, 255, 255}, {}},
      {"only the right side flagged", Seq({{1, 455, 4}}, 0x00), 0, {255, 255, 3}, {0, 0, 455}},
      // The side output flagged on a pulse of frequency 0 only: no descriptor.
      {"flagged pulse of frequency 0", Seq({{1, 0, 2}, {1, 455, 4}}, 0x00), 0, {255, 255, 3}, {0, 0, 455}},
  };
  for (const Case& c : cases) {
    s_u32SIOrientation = c.orientation;
    for (U8 ch = 0; ch < 3; ch++) {
      PING_DESCRIPTOR d;
      memset(&d, 0, sizeof(d));
      // The 7 is a marker: a channel with no beam must leave the descriptor alone, so the marker
      // has to be there still after the call.
      d.u32TransmitFrequencyHertz = 7;
      vConvertSideScanTxSequenceToPingDescriptor(ch, &c.seq, &d);
      EXPECT_EQ(d.Beam, c.beams[ch]) << c.what << " channel " << int(ch);
      if (c.beams[ch] == BEAM_NONE) {
        EXPECT_EQ(d.u32TransmitFrequencyHertz, 7u) << "nothing filled: " << c.what;
      } else {
        EXPECT_EQ(d.u32TransmitFrequencyHertz, c.freq[ch] * 1000) << c.what;
        EXPECT_EQ(d.u32NumberOfSamples, 2000u);
        EXPECT_EQ(d.u32SamplePeriodMicroSeconds, 26u);
        EXPECT_EQ(d.u8Transducer, 2);
      }
    }
  }
}

TEST_F(ImagingCycles, SideScanAgainstTheFrontEnd) {
  vPerformSideScanPing();
  ASSERT_EQ(s_aCommands.size(), 1u);
  const MULTI_TX c = Command(0);
  const TX_SEQUENCE& s = c.MultiSonar[0];
  EXPECT_EQ(c.u8NumberOfSequences, 1);
  EXPECT_EQ(s.TxPulse[0].u16TxFreq, 462);
  EXPECT_EQ(s.TxPulse[0].u8TxOutput, 6);
  EXPECT_EQ(s.TxPulse[0].u8ChannelId, 1);
  EXPECT_EQ(s.TxPulse[0].eTxMode, TXMODE_DMA);
  EXPECT_EQ(s.TxPulse[0].u8DutyCycle, 65);
  EXPECT_EQ(s.TxPulse[1].u16TxFreq, 200);
  EXPECT_EQ(s.bRxFrequency, 0x18);
  EXPECT_EQ(s.bRxEnable, 0xE9);
  float cssd = 0;
  H_DATABASE_bFetchFloat(FCID("CSSD"), &cssd, nullptr, nullptr);
  EXPECT_FLOAT_EQ(cssd, 30.0f);
  auto pings = Drain();
  ASSERT_EQ(pings.size(), 3u);
  EXPECT_EQ(pings[0]->Beam, BEAM_200KHZ);
  EXPECT_EQ(pings[1]->Beam, BEAM_SI_LEFT);
  EXPECT_EQ(pings[2]->Beam, BEAM_SI_RIGHT);
  EXPECT_EQ(pings[1]->u32TransmitFrequencyHertz, 462000u);
  // The side range moves by 0.04 m: the same command; by 0.10 m: a new one.
  SetF("SSSR", 30.04f);
  // An unchanged command is not written again, so the number of captured commands counts the
  // rebuilds: still one at 30.04, two at 30.10, three once CSIR is 40.
  vPerformSideScanPing();
  EXPECT_EQ(s_aCommands.size(), 1u);
  SetF("SSSR", 30.10f);
  vPerformSideScanPing();
  EXPECT_EQ(s_aCommands.size(), 2u);
  SetF("CSIR", 40.0f);
  vPerformSideScanPing();
  ASSERT_EQ(s_aCommands.size(), 3u) << "CSIR above 0 replaces the side range";
  EXPECT_EQ(Command(2).MultiSonar[0].u32Samples, T_N_PING_u32SamplesForRange(40.0f));
  // Clears the pings of the last three cycles, so that the next Drain returns just the three made
  // with the new orientation. None go back to the pool, but five cycles of three take only 15 of
  // its 27.
  Drain();
  s_u32SIOrientation = 1;
  vPerformSideScanPing();
  pings = Drain();
  ASSERT_EQ(pings.size(), 3u);
  EXPECT_EQ(pings[1]->Beam, BEAM_SI_RIGHT) << "channel 1 is the right side";
  EXPECT_EQ(pings[2]->Beam, BEAM_SI_LEFT);
}

TEST_F(ImagingCycles, SideRangesOfAnyValueAskABoundedPing) {
  s_u32LocalPingMask = 4;
  const float nan = std::nanf("");
  struct Case {
    float sssr, csir, used;
  };
  // CSIR is used only when it is above 0, and a comparison with NaN is false, so {30, NaN} falls
  // back to 30. A NaN in SSSR counts as 0, while 1e30 and -5 go on to T_N_PING_u32SamplesForRange,
  // which must bound them.
  const Case cases[] = {{nan, 0.0f, 0.0f}, {30.0f, nan, 30.0f}, {30.0f, 1e30f, 1e30f}, {-5.0f, 0.0f, -5.0f}};
  for (const Case& c : cases) {
    // Drops what the cycle remembers of the last request, so each case has to write its own
    // command whatever the case before it asked for.
    T_N_PING_vResetImagingForTest();
    s_aCommands.clear();
    SetF("SSSR", c.sssr);
    SetF("CSIR", c.csir);
    vPerformSideScanPing();
    Drain();
    ASSERT_EQ(s_aCommands.size(), 1u) << c.sssr;
    const U32 n = Command(0).MultiSonar[0].u32Samples;
    EXPECT_EQ(n, T_N_PING_u32SamplesForRange(c.used)) << c.sssr << "/" << c.csir;
    EXPECT_LE(n, PING_MAX_SAMPLES);
  }
}

TEST_F(ImagingCycles, SideScanBuilderByRequestAndDual) {
  struct Case {
    const char* what;
    U32 mask, beam;
    S32 view;
    std::vector<U32> pulses;
  };
  // Dual: the 2D CHIRP off with beam 0 or 5, or view 32 or 74. The pulses of each sequence.
  const Case cases[] = {
      {"2D and sides, dual", 7, 0, 1, {462, 200, 0, 462, 83, 0}},
      {"2D only, dual", 1, 0, 1, {83, 0, 0, 200, 0, 0}},
      {"2D and sides, view 32", 5, 1, 32, {462, 200, 0, 462, 83, 0}},
      {"2D and sides", 5, 1, 1, {462, 200, 0}},
      {"2D only", 1, 1, 1, {200, 0, 0}},
      {"sides only, dual", 4, 0, 1, {462, 0, 0}},
      {"sides only", 6, 1, 1, {462, 0, 0}},
  };
  for (const Case& c : cases) {
    T_N_PING_vResetImagingForTest();
    s_aCommands.clear();
    s_u32LocalPingMask = c.mask;
    U_PING_vSetBeamSelected(static_cast<BEAM>(c.beam));
    Set("CVEW", static_cast<U32>(c.view));
    vPerformSideScanPing();
    Drain();
    ASSERT_EQ(s_aCommands.size(), 1u) << c.what;
    EXPECT_EQ(Pulses(Command(0)), c.pulses) << c.what;
  }
  // Only the sides: the single side-beam command on beam 3, built with the side parameters.
  MULTI_TX expect;
  memset(&expect, 0, sizeof(expect));
  // A fetched bandwidth of 0 is replaced by 2, and the expected command must make the same
  // replacement to compare equal.
  const U8 sideBw = u8FetchBandwidth(3) ? u8FetchBandwidth(3) : 2;
  float P = 0;
  H_DATABASE_bFetchFloat(FCID("CSPD"), &P, nullptr, nullptr);
  S_COPROC_vBuildSingleBeamSSPing455kHzLR(&expect, 3, S_TXCYCLES_u8CalculateTxCycles(2, P, 0, 2), TXPOWER_HI, sideBw,
                                          T_N_PING_u32SamplesForRange(30.0f), 462, FALSE);
  // This is the command of the table's last row, mask 6 with beam 1, as s_aCommands is cleared per
  // case; the last row therefore has to stay a sides-only one.
  MULTI_TX got = Command(0);
  EXPECT_TRUE(S_MULTI_TX_bEqual(&got, &expect));
}

TEST_F(ImagingCycles, SimulatedSideScanTurnsThe360ModelEveryCycle) {
  U_PING_vSetSystemState(STATE_SIMULATION);
  s_bSimulateCoprocessor = TRUE;
  s_db_TransducerSelect = 16;
  s_u16PPISectorStepFactor = 4;
  s_aSynthBeams = {1, 2, 4};
  std::vector<U32> stamps;
  for (int k = 0; k < 3; k++) {
    vPerformSideScanPing();
    auto pings = Drain();
    ASSERT_EQ(pings.size(), 2u) << "the simulated down-looking beam goes back";
    EXPECT_EQ(pings[0]->u32PPIPositionInfo, pings[1]->u32PPIPositionInfo);
    stamps.push_back(pings[0]->u32PPIPositionInfo);
    // Handing these two descriptors back lets the pool check after the loop show that the cycle
    // returned the third by itself.
    for (PING_DESCRIPTOR* p : pings) L_QUEUE_Put(Q_PING, &p);
  }
  EXPECT_EQ(Free(), 27);
  // Position << 16, clockwise bit 7, step factor: 1200, 1204, 1208.
  EXPECT_EQ(stamps, (std::vector<U32>{(1200u << 16) | 0x84, (1204u << 16) | 0x84, (1208u << 16) | 0x84}));
  EXPECT_TRUE(s_aCommands.empty()) << "a simulated front end gets no command";
  // Counter-clockwise after a reversal; a failed receive of a real front end still steps.
  H_PPI_MOTOR_vTurningDirection(FALSE);
  s_bSimulateCoprocessor = FALSE;
  s_s32ForceReceive = 0;
  // Three cycles took the model from 1200 to 1212. This one, turned round and with an empty
  // receive, steps back to 1208; the next is stamped 1208 before it steps to 1204.
  vPerformSideScanPing();
  EXPECT_EQ(s_s16StepperPosition, 1208);
  s_s32ForceReceive = 1;
  vPerformSideScanPing();
  auto pings = Drain();
  ASSERT_FALSE(pings.empty());
  EXPECT_EQ(pings[0]->u32PPIPositionInfo, (1208u << 16) | 0x04) << "counter-clockwise: bit 7 clear";
  EXPECT_EQ(s_s16StepperPosition, 1204);
}

TEST_F(ImagingCycles, ImagingSweepByBandAndChirp) {
  ImagingInfo info = {};
  info.u32Imaging262kHzLowLimit = 250;
  info.u32Imaging262kHzUpperLimit = 280;
  info.u32Imaging455kHzLowLimit = 420;
  info.u32Imaging455kHzUpperLimit = 520;
  info.u32Imaging800kHzLowLimit = 790;
  info.u32Imaging800kHzUpperLimit = 850;
  info.u32Imaging1200kHzLowLimit = 1150;
  info.u32Imaging1200kHzUpperLimit = 1275;
  struct Case {
    U32 f;
    BOOLEAN chirp;
    U32 start, end;
  };
  // With CHIRP off, start and end are both the asked frequency; with it on they are the limits of
  // the band it falls in, so 455 and 462 both give 420 to 520.
  const Case cases[] = {
      {262, TRUE, 250, 280}, {262, FALSE, 262, 262}, {812, TRUE, 790, 850},  {1210, TRUE, 1150, 1275},
      {455, TRUE, 420, 520}, {462, TRUE, 420, 520},  {812, FALSE, 812, 812},
  };
  for (const Case& c : cases) {
    info.bLocalChirpOn = c.chirp;
    U32 s = 0, e = 0;
    T_N_PING_vImagingSweep(c.f, &info, &s, &e);
    EXPECT_EQ(s, c.start) << c.f << " chirp " << int(c.chirp);
    EXPECT_EQ(e, c.end) << c.f << " chirp " << int(c.chirp);
  }
}

TEST_F(ImagingCycles, ImagingPlanOfTheAllBeamsCommand) {
  const U32 nL = T_N_PING_u32SamplesForRange(20.0f);
  const U32 nR = T_N_PING_u32SamplesForRange(30.0f);
  IMAGING_PLAN_INPUTS base = {};
  base.u32Mask = 7;
  base.bBackground = TRUE;
  // The two transducer fields act apart: 31 in u32Yst3 can drop the side when nobody looks at it,
  // while 31 in u32Transducer with u32MaxDI at 0 changes the sweeps.
  base.u32Yst3 = 26;
  base.u32Transducer = 26;
  base.u32MaxDI = 1;
  base.u32Beam = 0;
  base.fP = 20.0f;
  base.fL = 20.0f;
  base.fR = 30.0f;
  base.s32View = 1;
  base.fcidSide = FCID("SSF4");
  base.fcidDown = FCID("SSF4");
  base.u32SidekHz = 455;
  base.u32DownkHz = 455;
  // All CHIRP flags start off, so a sweep in the table is the single frequency 455 to 455 unless
  // the transducer 31 rule sets another.
  ChirpInfo chirp = {};
  struct Case {
    const char* what;
    void (*edit)(IMAGING_PLAN_INPUTS*);
    U32 high, low, side, down, sideStart, sideEnd, downStart, downEnd;
  };
  const Case cases[] = {
      {"everything", [](IMAGING_PLAN_INPUTS*) {}, nL, nL, nR, nL, 455, 455, 455, 455},
      {"only 2D", [](IMAGING_PLAN_INPUTS* p) { p->u32Mask = 1; }, nL, nL, 0, 0, 455, 455, 455, 455},
      {"no 2D", [](IMAGING_PLAN_INPUTS* p) { p->u32Mask = 6; }, 0, 0, nR, nL, 455, 455, 455, 455},
      {"single 2D beam: no low", [](IMAGING_PLAN_INPUTS* p) { p->u32Beam = 1; }, nL, 0, nR, nL, 455, 455, 455, 455},
      {"single beam below 200 m in view 74: low kept",
       [](IMAGING_PLAN_INPUTS* p) {
         p->u32Beam = 1;
         p->s32View = 74;
       },
       nL, nL, nR, nL, 455, 455, 455, 455},
      {"side of transducer 31 nobody looks at",
       [](IMAGING_PLAN_INPUTS* p) {
         p->u32Yst3 = 31;
         p->bBackground = FALSE;
       },
       nL, nL, 0, nL, 455, 455, 455, 455},
      {"... unless a client takes the side",
       [](IMAGING_PLAN_INPUTS* p) {
         p->u32Yst3 = 31;
         p->bBackground = FALSE;
         p->u32ClientMask = 4;
       },
       nL, nL, nR, nL, 455, 455, 455, 455},
      {"... or a side view shows it",
       [](IMAGING_PLAN_INPUTS* p) {
         p->u32Yst3 = 31;
         p->bBackground = FALSE;
         p->bSideView = TRUE;
       },
       nL, nL, nR, nL, 455, 455, 455, 455},
      {"transducer 31 without maximum mode, SSF4",
       [](IMAGING_PLAN_INPUTS* p) {
         p->u32Transducer = 31;
         p->u32MaxDI = 0;
       },
       nL, nL, nR, nL, 400, 500, 420, 520},
      {"transducer 31 without maximum mode, SSF1 and SSF5",
       [](IMAGING_PLAN_INPUTS* p) {
         p->u32Transducer = 31;
         p->u32MaxDI = 0;
         p->fcidSide = FCID("SSF1");
         p->fcidDown = FCID("SSF5");
       },
       nL, nL, nR, nL, 1025, 1125, 790, 850},
  };
  for (const Case& c : cases) {
    IMAGING_PLAN_INPUTS in = base;
    c.edit(&in);
    IMAGING_PLAN plan;
    T_N_PING_vPlanImaging(&in, &chirp, &plan);
    EXPECT_EQ(plan.u32HighSamples, c.high) << c.what;
    EXPECT_EQ(plan.u32LowSamples, c.low) << c.what;
    EXPECT_EQ(plan.u32SideSamples, c.side) << c.what;
    EXPECT_EQ(plan.u32DownSamples, c.down) << c.what;
    EXPECT_EQ(plan.u32SideStart, c.sideStart) << c.what;
    EXPECT_EQ(plan.u32SideEnd, c.sideEnd) << c.what;
    EXPECT_EQ(plan.u32DownStart, c.downStart) << c.what;
    EXPECT_EQ(plan.u32DownEnd, c.downEnd) << c.what;
  }
  // The side CHIRP at 262 kHz sweeps the side 262 kHz band.
  chirp.ImagingSI.bLocalChirpOn = TRUE;
  chirp.ImagingSI.u32Imaging262kHzLowLimit = 240;
  chirp.ImagingSI.u32Imaging262kHzUpperLimit = 290;
  IMAGING_PLAN_INPUTS in = base;
  in.u32SidekHz = 262;
  IMAGING_PLAN plan;
  T_N_PING_vPlanImaging(&in, &chirp, &plan);
  EXPECT_EQ(plan.u32SideStart, 240u);
  EXPECT_EQ(plan.u32SideEnd, 290u);
  EXPECT_EQ(plan.u32DownStart, 455u) << "the down-looking CHIRP stays off";
}

// Two cycles with nothing changed write one command. It is all zero, so no channel gets a beam,
// and each descriptor taken must come back, leaving 27 free and no mail.
TEST_F(ImagingCycles, ImagingCycleWritesItsEmptyCommandOnceAndReturnsUnlabelledChannels) {
  s_db_TransducerSelect = 26;
  vPerformVexaImagingPing();
  vPerformVexaImagingPing();
  ASSERT_EQ(s_aCommands.size(), 1u);
  EXPECT_EQ(s_aCommands[0], std::vector<U8>(MULTI_TX_WIRE_SIZE, 0)) << "the host builder fills nothing";
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Free(), 27);
}

TEST_F(ImagingCycles, SimulatedImagingKeepsTheDownLookingBeamAndSteps) {
  U_PING_vSetSystemState(STATE_POINT_OF_SALE);
  s_bSimulateCoprocessor = TRUE;
  s_db_TransducerSelect = 31;
  s_u16PPISectorStepFactor = 8;
  s_u32SIOrientation = 1;
  s_aSynthBeams = {1, 2, 4};
  vPerformVexaImagingPing();
  vPerformVexaImagingPing();
  auto pings = Drain();
  // Two cycles of three channels: unlike the side-scan cycle this one passes on the third beam as
  // well, so indexes 2 and 5 are the down-looking pings of the first and second cycle.
  ASSERT_EQ(pings.size(), 6u);
  EXPECT_EQ(pings[1]->Beam, BEAM_SI_RIGHT) << "orientation 1 swaps the simulated sides";
  EXPECT_EQ(pings[2]->Beam, BEAM_DI) << "the down-looking beam goes on";
  EXPECT_EQ(pings[2]->u32PPIPositionInfo, (1200u << 16) | 0x88);
  EXPECT_EQ(pings[5]->u32PPIPositionInfo, (1208u << 16) | 0x88);
}

}  // namespace
