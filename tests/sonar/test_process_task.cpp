// The process task without its thread: its settings and their reactions, the per-ping road over
// the real recorder, accumulators, pacing and history column stores (the card's folder, the clock
// and the live chart's bottom model stood in for), the mailbox and the playback direction.
#include "sonar/process/t_n_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "unit/startup/t_startup.h"
#include "core/net/net_source_type.h"
#include "livemap/u_bottomtype.h"
#include "sonar/history/t_n_history_playback.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/t_n_process_pacing.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_depth_candidates.h"
#include "sonar/process/s_depthalarm.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/process/t_n_process_depth.h"
#include "sonar/process/t_n_process_offset.h"
#include "sonar/ping/u_ping.h"
#include "sonar/record/t_mmc_playback.h"
#include "sonar/record/t_mmc_record.h"
#include "sonar/sonar_seams.h"
#include "support/service_fixture.h"
#include "support/sonar_recordings.h"
#include "ui/alarm/t_alarm.h"

namespace {

namespace fs = std::filesystem;

// What the stand-ins of the other areas saw, the clock, and the descriptors back in the pool's
// queue.
struct Calls {
  std::vector<PING_DESCRIPTOR*> returned;  // read from Q_PING after each step
  int errors = 0;                          // the card's error message
  bool card = true;                        // a card to record to
  S32 queuedAtColumn = -1;                 // descriptors in Q_PING when the pacing last added a column
  U64 now = 100000;
};
Calls* s_pCalls = nullptr;
U64 s_DepthNow = 1000;

U64 Now(void) { return s_pCalls->now; }
U64 DepthNow(void) { return s_DepthNow; }
// The card's recording folder, or none without a card.
char* MakeRecordFolder(char**, U32*) {
  if (!s_pCalls->card) return nullptr;
  for (const char* d : {"/mnt", "/mnt/proctest", "/mnt/proctest/RECORD"}) HOSTFS_mkdir(d, 0777);
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(sizeof "/mnt/proctest/RECORD"));
  std::memcpy(p, "/mnt/proctest/RECORD", sizeof "/mnt/proctest/RECORD");
  return p;
}
void NoMark(const char*, U8, POINT*, BOOLEAN*) {}
void Nothing(void) {}
void NoView(SR_VIEW_STATE) {}
BOOLEAN NoKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
S32 NoPriority(TASK) { return 0; }
ERC SetNoPriority(TASK, PRIORITY) { return 0; }
void DrawError(void) { s_pCalls->errors++; }
void Invalid(void) {}
void Bt(PING_DESCRIPTOR*, float, U32) {}
void Gain(S32) {}
// The pacing's columns go to the real adder; the queue is read first.
void AddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer) {
  s_pCalls->queuedAtColumn = L_QUEUE_Inquire(Q_PING);
  T_N_HISTORY_vAddColumns(u32NumColumns, Beam, u8Transducer);
}

SONAR_SEAMS Doubles(void) {
  SONAR_SEAMS s = {};
  s.L_CLOCK_qwGetTimeInMillis = Now;
  s.T_MMC_pcDeviceMakeDirectory = MakeRecordFolder;
  s.T_NAV_vHandleNamedMarkWithIcon = NoMark;
  s.T_VIEW_vRecordingSaveComplete = Nothing;
  s.T_MMC_vShowStatusLayer = Nothing;
  s.T_VIEW_vSetSRViewState = NoView;
  s.U_KEYBOARD_bRegisterKeys = NoKeys;
  s.L_TASK_GetPriority = NoPriority;
  s.L_TASK_SetPriority = SetNoPriority;
  s.T_MMC_vDrawErrorMessage = DrawError;
  s.InvalidBtData = Invalid;
  s.BTUpdate = Bt;
  s.SetBTGain = Gain;
  return s;
}
const SONAR_SEAMS kDoubles = Doubles();

T_MMC_RECORD_STATUS Recording(void) {
  T_MMC_RECORD_STATUS st = {};
  T_MMC_vGetRecordStatus(&st);
  return st;
}
// The history columns a beam's store took.
U32 Columns(BEAM beam) { return TSUStore[beam].u32ColumnsInUse; }
// The time stamp of the ping in a beam's store column (0: an empty column).
U32 Stamp(BEAM beam, U32 column) { return TSUStore[beam].aTsuStore[column].u32TimeStamp; }
// A ping reached the beam's accumulator since the task started.
bool Placed(BEAM beam) { return Accumulator[beam].u32LvsSamples != 0; }
// The card's recordings gone.
void RemoveCard(void) {
  char host[4096];
  if (HOSTFS_bResolve("/mnt/proctest", host, sizeof host)) fs::remove_all(host);
}

float Float(const char (&id)[5], bool* pbValid = nullptr) {
  float f = -99.0f;
  BOOLEAN bValid = FALSE;
  const BOOLEAN exists = H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr);
  if (pbValid != nullptr) *pbValid = exists != FALSE && bValid != FALSE;
  return f;
}
U32 U32Item(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

class ProcessTask : public ::testing::Test {
 protected:
  Calls calls;
  std::vector<U8> raw = std::vector<U8>(PING_MAX_SAMPLES), tvg = std::vector<U8>(PING_MAX_SAMPLES);
  PING_DESCRIPTOR* queue_[64] = {};  // Q_PING's storage

  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    U_PING_vResetForTest();
    g_u32SpeedOfSoundInWater = 1463;
    S_TRANSDUCER_vSet2DTransducer(15);
    for (U8 k = 1; k < 3; k++) S_TRANSDUCER_vSetCurrentTransducer(k, 0);
    S_DEPTH_vReset();
    S_DEPTHALARM_vResetForTest();
    T_N_PROCESS_vResetForTest();
    T_N_PROCESS_vResetDepthChoice();
    T_N_PROCESS_vResetDepthPublication();
    T_MMC_vResetRecorder();
    T_MMC_vResetPlayback();
    RemoveCard();
    // Q_PING as the ping pool defines it (descriptor pointers), empty.
    ASSERT_EQ(L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), std::size(queue_), queue_, 0), 0);
    // The history behind the pacing: the column stores, forward, one column a ping of the 2D
    // beams of transducer 15 with the local sonar on; no windows laid out.
    T_N_HISTORY_vLinkColumnStores();
    T_N_HISTORY_vSetReverseScroll(FALSE);
    T_N_HISTORY_vResetPlaybackSupport();
    for (BEAM_INFO& b : s_sBeamInfo) {
      b.bPinging = FALSE;
      S_ZADIZA_vInitialiseHistory(&b.FishHistory);
    }
    T_N_PROCESS_vResetPacing();
    T_N_PROCESS_vSetAddColumns(AddColumns);
    H_DATABASE_bUpdateValueU32(FCID("SSSP"), 5, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YST1"), 15, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ISEN"), 1, P_NORMAL);
    s_pCalls = &calls;
    SONAR_vSetSeams(&kDoubles);
    T_N_PROCESS_vSetDepthClock(DepthNow);
  }
  void TearDown() override {
    Drain();
    T_MMC_vResetRecorder();
    T_MMC_vResetPlayback();
    RemoveCard();
    T_N_PROCESS_vSetAddColumns(nullptr);
    T_N_PROCESS_vSetDepthClock(nullptr);
    SONAR_vSetSeams(nullptr);
    s_pCalls = nullptr;
  }
  // The descriptors the task gave back to the pool's queue since the last look.
  void TakeBack() {
    PING_DESCRIPTOR* p = nullptr;
    while (L_QUEUE_Get(Q_PING, &p) == 0) calls.returned.push_back(p);
  }
  // Serves what the store sent to the task's mailbox.
  void Drain() {
    while (void* m = L_MBOX_Receive(M_PROCESS)) T_N_PROCESS_bHandleMessage(m);
  }
  void Start() {
    T_N_PROCESS_vStart();
    Drain();
  }
  void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
    Drain();
  }
  void SetFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL);
    Drain();
  }
  // A ping of quiet water with a bottom echo at the given depth.
  PING_DESCRIPTOR Ping(BEAM beam, float bottomMetres = 6.0f, U32 samples = 1000) {
    PING_DESCRIPTOR p{};
    p.Beam = beam;
    p.u8TransmitCycles = 10;
    p.u32NumberOfSamples = samples;
    p.u32SamplePeriodMicroSeconds = 26;
    p.pu8RawSonarData = raw.data();
    p.pu8TvgdData = tvg.data();
    p.u8Transducer = 15;
    p.u32TransmitFrequencyHertz = beam == BEAM_200KHZ ? 200000 : beam == BEAM_LF ? 83000 : 455000;
    p.bIsLocal = TRUE;
    std::fill(raw.begin(), raw.end(), 0);
    const U32 b = static_cast<U32>(bottomMetres * 2e6 / 1463 / 26);
    for (U32 k = b; k < samples && k < b + 40; k++) raw[k] = 250;
    return p;
  }
  // One ping through the road, stamped with the clock; the descriptor taken back.
  void Run(PING_DESCRIPTOR* p) {
    s_DepthNow += 300;
    calls.now += 40;
    p->u32TimeStampMilliSeconds = static_cast<U32>(calls.now);
    T_N_PROCESS_vProcessPing(p);
    TakeBack();
  }
};

TEST_F(ProcessTask, SettingsTakeTheirDefaultsAtStartAndOnAFactoryReset) {
  Start();
  struct {
    const char* id;
    U32 bits;  // the value's low 32 bits
    DATA_TYPE type;
    const char* text;  // English text, nullptr: none
    U32 prio;
  } table[] = {
      {"SSDA", 0, D_DEPTH, "Depth Alarm", 15},          {"YSDA", 0, D_DEPTH, "Depth Alarm", 15},
      {"SSCL", 5, D_UNKNOWN, nullptr, 15},              {"SSNF", 25, D_UNKNOWN, nullptr, 15},
      {"YSNF", 25, D_UNKNOWN, nullptr, 15},             {"SSSL", 0, D_UNKNOWN, nullptr, 15},
      {"SDPO", 0, D_DEPTH, "Depth Offset", 15},         {"YDPO", 0, D_DEPTH, "Depth Offset", 15},
      {"SSZC", 0, D_UNKNOWN, nullptr, 15},              {"SSWA", 0, D_UNKNOWN, "Water Type", 15},
      {"YSWA", 0, D_UNKNOWN, "Water Type", 15},         {"SDBW", 2, D_UNKNOWN, "Nadiview Beam Width", 15},
      {"SSFS", 5, D_UNKNOWN, "Zadi ZA Sensitivity", 15}, {"YSFS", 5, D_UNKNOWN, "Zadi ZA Sensitivity", 15},
      {"SSN8", 100, D_UNKNOWN, nullptr, 15},            {"SSN5", 80, D_UNKNOWN, nullptr, 15},
      {"SSN2", 160, D_UNKNOWN, nullptr, 15},            {"SSN4", 255, D_UNKNOWN, nullptr, 15},
      {"CSRB", 255, D_UNKNOWN, nullptr, 16},            {"BDEP", FCID("IDEP"), D_FCID, "Depth", 2},
      {"SSDB", 1637, D_SIGNED32, nullptr, 15},          {"SSSD", 0x3E9C0EBF, D_DEPTH, nullptr, 15},
      {"SSMB", 3, D_SIGNED32, nullptr, 15},             {"TSNR", 9, D_MAILBOX, nullptr, 2},
      {"STVG", 1, D_UNKNOWN, nullptr, 15},              {"YTVG", 1, D_UNKNOWN, nullptr, 15},
      {"SISF", 1, D_UNKNOWN, nullptr, 15},              {"YISF", 1, D_UNKNOWN, nullptr, 15},
      {"SEAS", 1, D_UNKNOWN, nullptr, 15},              {"SEAF", 3, D_UNKNOWN, nullptr, 15},
      {"SJIG", 0, D_UNKNOWN, nullptr, 15},              {"SDDS", 1, D_UNKNOWN, nullptr, 15},
  };
  for (int pass = 0; pass < 2; pass++) {
    for (const auto& t : table) {
      const FOURCHARID id = FCID(*reinterpret_cast<const char(*)[5]>(t.id));
      DB_DATA_TYPE v{};
      BOOLEAN bValid = FALSE;
      DB_ATTRIBUTES a{};
      ASSERT_TRUE(H_DATABASE_bFetch(id, &v, &bValid, &a)) << t.id;
      EXPECT_TRUE(bValid) << t.id;
      EXPECT_EQ(v.u32Val, t.bits) << t.id << " pass " << pass;
      EXPECT_EQ(a.DataType, t.type) << t.id;
      if (t.text == nullptr)
        EXPECT_EQ(a.ppcText, nullptr) << t.id;
      else
        EXPECT_STREQ(a.ppcText != nullptr ? a.ppcText[0] : "", t.text) << t.id;
      // The writer's priority: a weaker write is refused, an equal one taken.
      const U32 prio = pass == 0 ? t.prio : (t.prio == 15 ? 2 : t.prio);
      if (prio < 16) {
        EXPECT_TRUE(H_DATABASE_bUpdateValueU32(id, t.bits ^ 1, prio + 1)) << t.id << " pass " << pass;
        EXPECT_EQ(U32Item(*reinterpret_cast<const char(*)[5]>(t.id)), t.bits) << t.id;
      }
      EXPECT_FALSE(H_DATABASE_bUpdateValueU32(id, t.bits ^ 1, prio)) << t.id;
    }
    // A factory reset: every setting back to its default at priority 2.
    GENERIC_MESSAGE* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RESET_POS;
    EXPECT_TRUE(T_N_PROCESS_bHandleMessage(m));
    Drain();
  }
}

TEST_F(ProcessTask, TheTvgDisplayModeStartsOffInTheSimulatorAndTheDemonstration) {
  for (U32 state : {3u, 4u, 6u, 11u}) {
    H_DATABASE_vInit();
    T_N_PROCESS_vResetForTest();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    Start();
    const BOOLEAN expected = state == 4 || state == 6 ? FALSE : TRUE;
    BOOLEAN stvg = 2, ytvg = 2;
    H_DATABASE_bFetchBoolean(FCID("STVG"), &stvg, nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("YTVG"), &ytvg, nullptr, nullptr);
    EXPECT_EQ(stvg, expected) << state;
    EXPECT_EQ(ytvg, expected) << state;
    EXPECT_EQ(T_N_PROCESS_pGetState()->bSelectTvgView, expected) << state;
  }
}

TEST_F(ProcessTask, TheEnergyCriterionFollowsTheNoiseFilterAndTheTransducer) {
  Start();
  struct {
    U32 filter, transducer;
    BOOLEAN energy;
  } cases[] = {{25, 9, TRUE}, {75, 9, FALSE}, {25, 15, FALSE}, {75, 15, FALSE}, {125, 4, TRUE}};
  for (const auto& c : cases) {
    Set("YSNF", c.filter);
    Set("YST1", 0);
    Set("YST1", c.transducer);  // tells the tracker
    EXPECT_EQ(T_N_PROCESS_pGetState()->bUseEnergyAboveThreshold, c.energy) << c.filter << " " << c.transducer;
    EXPECT_EQ(S_DEPTH_bEnergyCriteriaFlag(), c.energy) << c.filter << " " << c.transducer;
  }
}

TEST_F(ProcessTask, BeamSelectionRules) {
  Start();
  // Row 15 gives the 2D beam bits 0x9 (no 0x2 or 0x4), row 1 gives 0x3 (no 0x8); no row has
  // 2D bits 0x10 or 0x20.
  struct {
    U32 transducer, value, selected;
  } yssv[] = {{15, 1, 1}, {15, 0, 1}, {15, 5, 1}, {15, 9, 1}, {15, 3, 3},
              {1, 0, 1},  {1, 5, 5},  {1, 9, 5},  {1, 2, 2}};
  for (const auto& c : yssv) {
    T_N_PROCESS_vResetDepthChoice();
    Set("YST1", c.transducer);
    Set("YSSV", 77);  // a change each time
    Set("YSSV", c.value);
    EXPECT_EQ(T_N_PROCESS_pGetState()->u32BeamSelected, c.selected) << c.transducer << " " << c.value;
    EXPECT_EQ(U_PING_beamGetBeamSelected(), c.selected);
    EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32LFBeamValidCnt, 0u);
  }
  // With the source CHIRP on "YCFT" chooses: 64 without the CHIRP beams for 64 and 0 to 5, and
  // 11 and 12 make the low frequency count; "YSSV" is then a down-looking frequency.
  Set("YCFE", 1);
  struct {
    U32 transducer, value, selected;
    bool lowFrequencyCounts;
  } ycft[] = {{15, 3, 64, false}, {15, 64, 64, false}, {15, 0, 64, false},
              {15, 11, 11, true}, {1, 12, 12, true},   {1, 20, 20, false}};
  for (const auto& c : ycft) {
    T_N_PROCESS_vResetDepthChoice();
    Set("YST1", c.transducer);
    Set("YCFT", 99);
    Set("YCFT", c.value);
    EXPECT_EQ(T_N_PROCESS_pGetState()->u32BeamSelected, c.selected) << c.transducer << " " << c.value;
    const BEAM_DEPTH_HISTORY* h = T_N_PROCESS_pGetBeamDepthHistory();
    EXPECT_EQ(h->u32LFBeamValidCnt, c.lowFrequencyCounts ? 6u : 0u) << c.transducer << " " << c.value;
    EXPECT_EQ(h->u32HFBeamValidCnt, 0u);
  }
  const U32 before = T_N_PROCESS_pGetState()->u32BeamSelected;
  Set("YSSV", FCID("SSF4"));
  EXPECT_EQ(T_N_PROCESS_pGetState()->u32BeamSelected, before);
  EXPECT_EQ(T_N_PROCESS_pGetState()->fcidDIFreq, FCID("SSF4"));
}

TEST_F(ProcessTask, ALocalPingWhileTheSonarIsOffGoesBackUnprocessed) {
  Start();
  Set("ISEN", 0);
  // The network gives the 2D pictures: their columns scroll with the local sonar off.
  H_DATABASE_bUpdateValueU32(FCID("ENPM"), 1u << SONAR_SOURCE_2D, P_NORMAL);
  Drain();
  PING_DESCRIPTOR local = Ping(BEAM_200KHZ);
  Run(&local);
  ASSERT_EQ(calls.returned.size(), 1u);
  EXPECT_EQ(calls.returned[0], &local);
  EXPECT_EQ(Columns(BEAM_200KHZ), 0u);
  EXPECT_FALSE(Placed(BEAM_200KHZ));
  PING_DESCRIPTOR net = Ping(BEAM_200KHZ);
  net.bIsLocal = FALSE;
  Run(&net);
  EXPECT_EQ(calls.returned.size(), 2u);
  EXPECT_TRUE(Placed(BEAM_200KHZ));
  ASSERT_EQ(Columns(BEAM_200KHZ), 1u);
  EXPECT_EQ(Stamp(BEAM_200KHZ, 0), net.u32TimeStampMilliSeconds);  // the column of the network ping
}

TEST_F(ProcessTask, APingWithoutTransmitCyclesIsRecordedAndPacedOnly) {
  Start();
  calls.card = true;
  Set("CSRE", 1);
  EXPECT_TRUE(T_N_PROCESS_pGetState()->bRecordSonarActive);
  EXPECT_TRUE(Recording().bOpen);
  SetFloat("IDE2", 3.0f);
  PING_DESCRIPTOR p = Ping(BEAM_200KHZ, 9.0f);
  p.u8TransmitCycles = 0;
  Run(&p);
  EXPECT_EQ(Recording().u32Pings, 1u);
  EXPECT_FALSE(Placed(BEAM_200KHZ));
  ASSERT_EQ(Columns(BEAM_200KHZ), 1u);  // paced: an empty column
  EXPECT_EQ(TSUStore[BEAM_200KHZ].aTsuStore[0].u32SamplesInStore, 0u);
  EXPECT_EQ(Columns(BEAM_LF), 0u);
  EXPECT_EQ(Float("IDE2"), 3.0f);
  EXPECT_EQ(Float("IDEP"), -99.0f);
  // The descriptor went back before the pacing ran.
  EXPECT_EQ(calls.queuedAtColumn, 1);
  EXPECT_EQ(calls.returned, std::vector<PING_DESCRIPTOR*>{&p});
}

TEST_F(ProcessTask, AFailedRecordingOpenIsRefusedAndShown) {
  Start();
  calls.card = false;
  Set("CSRE", 1);
  EXPECT_FALSE(T_N_PROCESS_pGetState()->bRecordSonarActive);
  EXPECT_FALSE(Recording().bOpen);
  EXPECT_EQ(U32Item("CSRE"), 0u);
  EXPECT_EQ(calls.errors, 1);
}

TEST_F(ProcessTask, TheDepthOffsetShiftsThePingThroughTheRoad) {
  Start();
  struct {
    float offset;
    S32 shift;
  } cases[] = {{0.03f, 0}, {-0.03f, 0}, {1.0f, 53}, {-1.0f, -53}};
  for (const auto& c : cases) {
    SetFloat("YDPO", c.offset);
    PING_DESCRIPTOR p = Ping(BEAM_200KHZ, 6.0f, 2000);
    raw[0] = 7;
    Run(&p);
    EXPECT_EQ(T_N_PROCESS_s32LastOffsetShift(), c.shift) << c.offset;
    EXPECT_EQ(p.u32NumberOfSamples, static_cast<U32>(2000 + c.shift)) << c.offset;
    if (c.shift > 0) {
      EXPECT_EQ(raw[0], 0) << "zeros in front";
    }
  }
  // Near the largest ping the count stops at 71,000.
  SetFloat("YDPO", 1.0f);
  PING_DESCRIPTOR big = Ping(BEAM_200KHZ, 6.0f, PING_MAX_SAMPLES - 10);
  Run(&big);
  EXPECT_EQ(big.u32NumberOfSamples, PING_MAX_SAMPLES);
}

TEST_F(ProcessTask, ASimulatedPingsDepthAndFishMoveWithTheOffset) {
  Start();
  SetFloat("YDPO", 1.0f);
  PING_DESCRIPTOR p = Ping(BEAM_200KHZ);
  p.bSimulated = TRUE;
  p.fDepthMetres = 5.0f;
  p.SimulatedFishList.u8NumberOfTargets = 2;
  p.SimulatedFishList.bSimulatedFishList = TRUE;
  p.SimulatedFishList.target[0].u32DepthInSamples = 100;
  p.SimulatedFishList.target[0].u8Size = 1;
  p.SimulatedFishList.target[1].u32DepthInSamples = 200;
  p.SimulatedFishList.target[1].u8Size = 2;
  Run(&p);
  EXPECT_NEAR(Float("IDE2"), 6.0f, 1e-4);
  bool bValid = false;
  EXPECT_NEAR(Float("IDEP", &bValid), 6.0f, 1e-4);
  EXPECT_TRUE(bValid);
  // The ping's column took the fish the road placed with it.
  ASSERT_EQ(Columns(BEAM_200KHZ), 1u);
  const FISH_TARGET_HISTORY& h = s_sBeamInfo[BEAM_200KHZ].FishHistory;
  const FISH_TARGET_LIST& f = h.Items[h.u16IndexToMostRecentTargets];
  ASSERT_EQ(f.u8NumberOfTargets, 2);
  EXPECT_EQ(f.target[0].u32DepthInSamples, 153u);
  EXPECT_EQ(f.target[1].u32DepthInSamples, 253u);
  EXPECT_EQ(f.target[1].u8Size, 2);
}

TEST_F(ProcessTask, TheDownLookingBeamAtItsHighestFrequencyPublishesNothingBelowSixMetres) {
  Set("SDDS", 0);
  Start();
  Set("SDDS", 0);
  H_DATABASE_bUpdateValueU32(FCID("YDIF"), FCID("SSF5"), P_NORMAL);
  Drain();
  // The model has the 800 kHz beam when the frequency was taken.
  if (T_N_PROCESS_pGetState()->fcidDIFreq != FCID("SSF5")) GTEST_SKIP() << "the model lacks the beam of SSF5";
  PING_DESCRIPTOR p = Ping(BEAM_DI);
  p.bSimulated = TRUE;
  p.fDepthMetres = 6.5f;
  Run(&p);
  EXPECT_EQ(p.fDepthMetres, 0.0f);
  EXPECT_EQ(Float("IDE4"), -99.0f);
  EXPECT_EQ(Float("IDEP"), -99.0f);
  // 5.5 m is published.
  PING_DESCRIPTOR q = Ping(BEAM_DI);
  q.bSimulated = TRUE;
  q.fDepthMetres = 5.5f;
  Run(&q);
  EXPECT_NEAR(Float("IDE4"), 5.5f, 1e-4);
}

TEST_F(ProcessTask, PingsTheRoadCannotTakeGoBackUnprocessed) {
  Start();
  struct {
    BEAM beam;
    U32 period, samples;
  } cases[] = {{5, 26, 1000}, {200, 26, 1000}, {1, 0, 1000}, {1, 26, PING_MAX_SAMPLES + 1}};
  for (const auto& c : cases) {
    PING_DESCRIPTOR p = Ping(BEAM_200KHZ);
    p.Beam = c.beam;
    p.u32SamplePeriodMicroSeconds = c.period;
    p.u32NumberOfSamples = c.samples;
    Run(&p);
    ASSERT_FALSE(calls.returned.empty());
    EXPECT_EQ(calls.returned.back(), &p);
  }
  EXPECT_EQ(calls.returned.size(), 4u);
  for (BEAM b : {BEAM_LF, BEAM_200KHZ, BEAM_SI_LEFT, BEAM_SI_RIGHT, BEAM_DI}) {
    EXPECT_FALSE(Placed(b)) << int(b);
    EXPECT_EQ(Columns(b), 0u) << int(b);
  }
}

TEST_F(ProcessTask, RealPingsFindTheBottomAndMeasureThePingRate) {
  Start();
  for (int k = 0; k < 40; k++) {
    PING_DESCRIPTOR p = Ping(BEAM_200KHZ, 6.0f);
    Run(&p);
  }
  bool bValid = false;
  // The bottom echo is 40 samples long: the tracker settles within its first samples.
  EXPECT_NEAR(Float("IDEP", &bValid), 6.0, 0.1);
  EXPECT_TRUE(bValid);
  EXPECT_EQ(Float("IDEP"), Float("IDE2"));
  EXPECT_EQ(U32Item("CSPT"), 40u);
  // Every ping placed and paced: 40 columns, each of its own ping.
  ASSERT_EQ(Columns(BEAM_200KHZ), 40u);
  for (U32 c = 0; c < 40; c++) EXPECT_EQ(Stamp(BEAM_200KHZ, c), 100040u + 40u * c) << c;
  EXPECT_EQ(calls.returned.size(), 40u);
  EXPECT_EQ(calls.queuedAtColumn, 1);  // the last ping's descriptor was back before its column
}

// The bottom-hardness model learns from real pings only: simulated pings of the same echoes leave
// "ITWE" and "ITVE" at -1, real ones give a hardness from the eleventh ping on.
TEST_F(ProcessTask, OnlyRealPingsReachTheBottomHardnessModel) {
  SONAR_SEAMS seams = kDoubles;
  seams.InvalidBtData = nullptr;  // the model itself, from its start
  seams.BTUpdate = nullptr;
  SONAR_vSetSeams(&seams);
  U_BOTTOMTYPE_vReset();
  Start();
  const struct {
    BOOLEAN simulated;
    bool hardness;
  } cases[] = {{TRUE, false}, {FALSE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.simulated);
    // More pings than the model keeps a value without an update.
    for (int k = 0; k < 30; k++) {
      PING_DESCRIPTOR p = Ping(BEAM_200KHZ, 6.0f);
      p.bSimulated = c.simulated;
      p.fDepthMetres = 6.0f;
      Run(&p);
    }
    EXPECT_NEAR(Float("IDEP"), 6.0f, 0.1f);
    if (c.hardness) {
      EXPECT_GE(Float("ITWE"), 0.0f);
    } else {
      EXPECT_EQ(Float("ITWE"), -1.0f);
      EXPECT_EQ(Float("ITVE"), -1.0f);
    }
  }
}

TEST_F(ProcessTask, ShutdownReturnsTheQueuedDescriptors) {
  Start();
  Set("CSRE", 1);
  ASSERT_TRUE(Recording().bOpen);
  PING_DESCRIPTOR a = Ping(BEAM_200KHZ), b = Ping(BEAM_LF);
  for (PING_DESCRIPTOR* p : {&a, &b}) {
    auto* m = static_cast<PING_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(PING_MESSAGE)));
    m->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m->pReturnDescriptor = p;
    ASSERT_EQ(L_MBOX_Send(M_PROCESS, m, NORMAL_PRIORITY, 0), 0);
  }
  auto* down = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  down->Cmd = CMD_ID_SHUTDOWN;
  EXPECT_FALSE(T_N_PROCESS_bHandleMessage(down));
  TakeBack();
  EXPECT_EQ(calls.returned, (std::vector<PING_DESCRIPTOR*>{&a, &b}));
  EXPECT_FALSE(Placed(BEAM_200KHZ));
  EXPECT_FALSE(Placed(BEAM_LF));
  // The recording was closed first: the queued pings are not in it.
  const T_MMC_RECORD_STATUS st = Recording();
  EXPECT_FALSE(st.bOpen);
  EXPECT_EQ(st.u32Pings, 0u);
  EXPECT_EQ(L_MBOX_Receive(M_PROCESS), nullptr);
}

TEST_F(ProcessTask, APlaybackDirectionChangeSeeksAndRefills) {
  // A recording being played: beam 1's pings at 0, 100, 200 and 300 ms.
  char host[4096];
  ASSERT_TRUE(HOSTFS_bResolve("/tmp/proctest", host, sizeof host));
  fs::remove_all(host);
  fs::create_directories(std::string(host) + "/R00001");
  TestBeamFiles files;
  for (U32 t : {0u, 100u, 200u, 300u}) {
    TestRecord r;
    r.ms = t;
    r.number = t / 100;
    files.add(r);
  }
  TEST_WriteBeam(std::string(host) + "/R00001", 1, files);
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, "/tmp/proctest/R00001.DAT"));
  // The history's column beam 1 shows at its reverse end is of the ping at 150 ms.
  TSUStore[BEAM_200KHZ].aTsuStore[1].u32TimeStamp = 150;
  const auto direction = [] {
    return std::vector<BOOLEAN>{T_N_HISTORY_bPlaybackReverse(), T_N_HISTORY_bPlaybackEndFill(),
                                T_N_HISTORY_bReverseScroll()};
  };
  const std::vector<BOOLEAN> forward = {FALSE, FALSE, FALSE}, reverse = {TRUE, FALSE, TRUE};
  Start();
  Set("CCST", STATE_PLAYBACK);
  EXPECT_TRUE(T_N_PROCESS_pGetState()->bPrepareForPlayback);
  T_N_PROCESS_vSetPlaybackMode(8);  // forward: no change of direction
  EXPECT_EQ(direction(), forward);
  T_N_PROCESS_vSetPlaybackMode(4);  // reverse
  EXPECT_EQ(direction(), reverse);
  EXPECT_TRUE(T_N_PROCESS_pGetState()->bReverseScroll);
  EXPECT_EQ(T_N_PROCESS_u32RefillAccumulatorBeams(), 7u);
  // The playback was sent to the history's time stamps: beam 1 goes on after 150 ms.
  PING_DESCRIPTOR played{};
  played.pu8RawSonarData = raw.data();
  S32 wait = 0;
  BOOLEAN seek = FALSE;
  EXPECT_EQ(T_MMC_u32ReadPingFromMMC(&played, &wait, PLAYBACK_MODE_FORWARD, &seek), PLAYBACK_READ_PING);
  EXPECT_EQ(played.Beam, BEAM_200KHZ);
  EXPECT_EQ(played.u32TimeStampMilliSeconds, 200u);
  T_N_PROCESS_vSetPlaybackMode(4);  // the same mode: nothing
  EXPECT_EQ(direction(), reverse);
  T_N_PROCESS_vSetPlaybackMode(12);  // end fill scrolls in reverse too: no change
  EXPECT_EQ(direction(), reverse);
  T_N_PROCESS_vSetPlaybackMode(8);  // leaving the end fill
  EXPECT_EQ(direction(), forward);
  T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  // The first played ping with a ping index prepares the history: the columns of the
  // down-looking beam's store go.
  TSUStore[BEAM_DI].u32ColumnsInUse = 7;
  PING_DESCRIPTOR p = Ping(BEAM_200KHZ);
  Run(&p);
  EXPECT_EQ(Columns(BEAM_DI), 7u);
  p = Ping(BEAM_200KHZ);
  p.u32PingIndex = 3;
  Run(&p);
  EXPECT_EQ(Columns(BEAM_DI), 0u);
  EXPECT_FALSE(T_N_PROCESS_pGetState()->bPrepareForPlayback);
  fs::remove_all(host);
}

TEST_F(ProcessTask, ADepthAtTheSetPointRaisesTheDepthAlarmOnce) {
  Start();
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  SetFloat("YSDA", 7.0f);
  const auto ping = [&](float metres) {
    PING_DESCRIPTOR p = Ping(BEAM_200KHZ);
    p.bSimulated = TRUE;
    p.fDepthMetres = metres;
    Run(&p);
  };
  ping(9.0f);
  EXPECT_EQ(L_MBOX_Receive(M_ALARM), nullptr);
  ping(6.5f);
  ping(6.0f);
  auto* m = static_cast<ALARM_SET_MESSAGE*>(L_MBOX_Receive(M_ALARM));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->header.Cmd, static_cast<U32>(CMD_ID_SET_ALARM));
  EXPECT_EQ(m->Priority, 3u);
  ASSERT_NE(m->pMessageString, nullptr);
  EXPECT_STREQ(m->pMessageString[0], "Depth Alarm");
  H_MEMORY_vDumpMail(m);
  EXPECT_EQ(L_MBOX_Receive(M_ALARM), nullptr) << "raised once";
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
}

}  // namespace
