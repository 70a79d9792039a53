// The ping task's per-ping work beside the 40 ms that separate two front-end pings (the ping
// budget): one 2D plus down-looking cycle of transducer 15 against the host's simulated front
// end without pacing, and the stand-in's own cost for the same receive (subtract it to get the
// unit's share); the depth search of one ping; the director's routing of one ping to the
// process task without network clients; one side-scan cycle of transducer 2 (2D and both
// sides) against the same front end beside the ping budget; 1,600 steps of the 360 motor model
// (a full turn of single steps).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_imaging.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_sched.h"

#include "bench_check.h"

namespace {

constexpr double PING_BUDGET_US = 40000.0;

U32 s_now = 1000;
U64 Millis(void) { return s_now; }
void Sleep(U32 ms) { s_now += ms; }
BOOLEAN Detected(void) { return TRUE; }
SONAR_SEAMS s_seams = {};

void Setup(void) {
  static bool done = false;
  if (done) return;
  done = true;
  opt_nolog = TRUE;
  opt_noadc = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  H_DATABASE_vInit();
  static char board[] = "/tmp/bench_ping_boardXXXXXX";
  if (mkdtemp(board) != nullptr) setenv("TOLVIN_BOARD", board, 1);
  setenv("TOLVIN_SONAR_PACE", "none", 1);
  HOSTFS_vInit();
  SONAR_DEV_vStart();
  SONAR_DEV_vSetRealtime(FALSE);
  SONAR_DEV_bSceneFromString("depth 12\ntransducer on\n");
  H_COPROC_vInitialize();
  vInitialisePingDescriptorQueue();
  s_seams.L_CLOCK_qwGetTimeInMillis = Millis;
  s_seams.L_CLOCK_Sleep = Sleep;
  s_seams.T_STARTUP_bIsSonarTransducerDetected = Detected;
  SONAR_vSetSeams(&s_seams);
}

void Prepare(void) {
  Setup();
  T_N_PING_vResetForTest();
  SONAR_vSetSeams(&s_seams);
  U_PING_vSetSystemState(STATE_NORMAL_RUN);
  s_bSystemPinging = TRUE;
  s_db_TransducerSelect = 15;
  s_u32LocalPingMask = 3;
  S_TRANSDUCER_vSetMaximumDepthRangeMetres(200.0f);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 12.0f, P_NORMAL);
}

// The pings handed to the process task, given back to the free queue; their number.
U32 ReturnProcessed(void) {
  U32 n = 0;
  while (void* p = L_MBOX_Receive(M_PROCESS)) {
    if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_SONAR_PROCESS_PING) {
      PING_DESCRIPTOR* d = static_cast<PING_MESSAGE*>(p)->pReturnDescriptor;
      L_QUEUE_Put(Q_PING, &d);
      n++;
    }
    H_MEMORY_vDumpMail(p);
  }
  return n;
}

void Budget(benchmark::State& state) { state.counters["budget_us"] = PING_BUDGET_US; }

void BM_DownLookingCycle(benchmark::State& state) {
  Prepare();
  vPerformDIPing();
  BENCH_vRequire(ReturnProcessed() > 0, "the cycle handed no ping on");
  for (auto _ : state) {
    vPerformDIPing();
    ReturnProcessed();
  }
  Budget(state);
}
BENCHMARK(BM_DownLookingCycle)->Unit(benchmark::kMicrosecond);

void BM_SideScanCycle(benchmark::State& state) {
  Prepare();
  s_db_TransducerSelect = 2;
  s_u32LocalPingMask = 7;
  H_DATABASE_bUpdateValueU32(FCID("SSF4"), 462, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSIF"), FCID("SSF4"), P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("SSSR"), 30.0f, P_NORMAL);
  vPerformSideScanPing();
  BENCH_vRequire(ReturnProcessed() > 0, "the cycle handed no ping on");
  for (auto _ : state) {
    vPerformSideScanPing();
    ReturnProcessed();
  }
  Budget(state);
}
BENCHMARK(BM_SideScanCycle)->Unit(benchmark::kMicrosecond);

// A full turn of the motor model in single steps (the simulated cycles step it once a ping).
void BM_MotorFullTurn(benchmark::State& state) {
  Setup();
  H_PPI_MOTOR_vInitialize();
  BOOLEAN bClockwise = TRUE;
  {
    // Once before timing: the turn walks the motor through its positions.
    std::set<S32> positions;
    for (int k = 0; k < 1600; k++) positions.insert(H_PPI_MOTOR_s32Step(1, &bClockwise));
    BENCH_vRequire(positions.size() > 100, "the motor stepped through " + std::to_string(positions.size()) + " positions");
  }
  for (auto _ : state) {
    for (int k = 0; k < 1600; k++) benchmark::DoNotOptimize(H_PPI_MOTOR_s32Step(1, &bClockwise));
  }
  state.counters["steps"] = 1600;
}
BENCHMARK(BM_MotorFullTurn)->Unit(benchmark::kMicrosecond);

// The host front end's share of the cycle above: the same receive without the unit's work.
void BM_StandInReceive(benchmark::State& state) {
  Prepare();
  vPerformDIPing();  // leaves the cycle's command in the front end
  ReturnProcessed();
  BENCH_vRequire(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC) > 0,
                 "the stand-in received nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC));
  }
  Budget(state);
}
BENCHMARK(BM_StandInReceive)->Unit(benchmark::kMicrosecond);

void BM_LocalFindDepthToPing(benchmark::State& state) {
  Prepare();
  float listen = 0.0f;
  BENCH_vRequire(fLocalFindDepthToPing(&listen) > 0.0f && listen > 0.0f, "no depth to ping was found");
  for (auto _ : state) benchmark::DoNotOptimize(fLocalFindDepthToPing(&listen));
  Budget(state);
}
BENCHMARK(BM_LocalFindDepthToPing);

void BM_DirectorOnePingWithoutNetwork(benchmark::State& state) {
  Prepare();
  {
    PING_DESCRIPTOR* p = nullptr;
    BENCH_vRequire(L_QUEUE_Get(Q_PING, &p) == 0 && p != nullptr, "no free descriptor");
    p->Beam = BEAM_200KHZ;
    p->u32NumberOfSamples = 2000;
    X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
    BENCH_vRequire(ReturnProcessed() > 0, "the director handed no ping to the process task");
  }
  for (auto _ : state) {
    PING_DESCRIPTOR* p = nullptr;
    L_QUEUE_Get(Q_PING, &p);
    p->Beam = BEAM_200KHZ;
    p->u32NumberOfSamples = 2000;
    X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
    ReturnProcessed();
  }
  Budget(state);
}
BENCHMARK(BM_DirectorOnePingWithoutNetwork);

}  // namespace
