// pingproc (--scene FILE | --sim DIR) [--pings N] [--beam B] [--change K:WORDS]... [--gain DB]
//          [--water fresh|salt]
//
// Runs pings through the process task's per-ping road with its default settings (recording
// hook, filter stage, TVG, depth offset, bottom search, depth choice and publication, fish, the
// accumulators and the history's column stores; each descriptor taken back from the pool's
// queue, no view behind it) and prints one line per ping of beam B (default 1):
// "ping <k> beam <b> samples <n> depth <m> lock <count> peak <index> cand <candidates>
// fish <n> [<metres>:<size>]... idep <metres>" (depth: the beam's own reading; fish: the ping's
// list, metres from the fish's sample index; idep: the last "IDEP" published, -1 before),
// ending in "itwe <v> itve <v>" (the last "ITWE" and "ITVE" published, -1 before).
// --gain: the bottom-type gain offset "SACG" the task starts with (default -4 dB); --water: the
// water type "YSWA" (default fresh).
// --scene: the host's simulated front end in-process, one 200 kHz + 83 kHz command for the
//   scene depth (listening to twice the depth + 5 m); --change K:WORDS applies the scene line
//   WORDS before exchange K (the command stays).
// --sim: the simulation recording in DIR (DIREV2.SON, DIREV2.IDX) replayed by the simulator.
// Time stamps are 40 ms apart.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_filter.h"
#include "sonar/frontend/s_synthsim.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_tvg.h"
#include "sonar/frontend/s_txcycles.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"

namespace {

int usage() {
  fprintf(stderr,
          "usage: pingproc (--scene FILE | --sim DIR) [--pings N] [--beam B] [--change K:WORDS]... [--gain DB] "
          "[--water fresh|salt]\n");
  return 2;
}

[[noreturn]] void fail(const char* what, const char* detail) {
  fprintf(stderr, "pingproc: %s %s\n", what, detail);
  exit(1);
}

bool number(const char* s, unsigned long max, unsigned long* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = strtoul(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v > max) return false;
  *out = v;
  return true;
}

U32 s_u32Printed = 0;
U32 s_u32Time = 100000;

U64 s_Now(void) { return s_u32Time; }

S32 s_s32Gain = -4;
U32 s_u32Water = WATER_FRESH;

// The process task's settings, the tool's clock and the history's column stores the pacing
// fills.
void startRoad() {
  H_DATABASE_bUpdateEverythingS32(FCID("SACG"), s_s32Gain, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  static SONAR_SEAMS seams = {};
  seams.L_CLOCK_qwGetTimeInMillis = s_Now;
  SONAR_vSetSeams(&seams);
  T_N_HISTORY_vLinkColumnStores();
  // The pool's queue of descriptor pointers, where the road gives each ping's descriptor back.
  static PING_DESCRIPTOR* queue[64];
  L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), 64, queue, 0);
  T_N_PROCESS_vSetDepthClock(s_Now);
  T_N_PROCESS_vStart();
  while (void* m = L_MBOX_Receive(M_PROCESS)) T_N_PROCESS_bHandleMessage(m);
  H_DATABASE_bUpdateValueU32(FCID("YSWA"), s_u32Water, 2);  // the water type the task uses
  while (void* m = L_MBOX_Receive(M_PROCESS)) T_N_PROCESS_bHandleMessage(m);
}

// One ping through the road; a line when it is of the beam asked for.
void process(PING_DESCRIPTOR* p, BEAM want) {
  p->u32TimeStampMilliSeconds = s_u32Time;
  p->bIsLocal = TRUE;
  T_N_PROCESS_vProcessPing(p);
  PING_DESCRIPTOR* back = nullptr;  // the descriptor the road gave back to the pool's queue
  while (L_QUEUE_Get(Q_PING, &back) == 0) continue;
  if (p->Beam != want) return;
  U32 lock = 0, peak = 0, n = 0;
  if (p->Beam <= BEAM_200KHZ) {
    const BottomTracker2018* t = S_DEPTH_pGetBottomTracker2018(p->Beam);
    lock = t->u32LockCount;
    peak = t->u32LastPeakIndex;
  } else if (const BOTTOMTRACKER* b = S_DEPTH_pGetBottomTrackerInfo(p->Beam)) {
    lock = b->u8LockedCounter;
    peak = p->u32SamplePeriodMicroSeconds != 0 ? b->u32LastLockedDepthMicroseconds / p->u32SamplePeriodMicroSeconds : 0;
  }
  S_DEPTH_pGetLastCandidates(&n);
  printf("ping %u beam %u samples %u depth %.3f lock %u peak %u cand %u", s_u32Printed++, p->Beam,
         p->u32NumberOfSamples, static_cast<double>(T_N_PROCESS_fLastBeamDepth()), lock, peak, n);
  const FISH_TARGET_LIST* f = T_N_PROCESS_pLastFishList();
  const U32 fish = std::min<U32>(f->u8NumberOfTargets, MAX_FISH_TARGETS);
  printf(" fish %u", fish);
  const double metresPerSample = g_u32SpeedOfSoundInWater * 5e-7 * p->u32SamplePeriodMicroSeconds;
  for (U32 k = 0; k < fish; k++)
    printf(" %.2f:%u", f->target[k].u32DepthInSamples * metresPerSample, f->target[k].u8Size);
  float idep = -1.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &idep, &bValid, nullptr) || bValid == FALSE) idep = -1.0f;
  printf(" idep %.3f", static_cast<double>(idep));
  const std::pair<FOURCHARID, const char*> items[] = {{FCID("ITWE"), "itwe"}, {FCID("ITVE"), "itve"}};
  for (const auto& [id, name] : items) {
    float v = -1.0f;
    if (!H_DATABASE_bFetchFloat(id, &v, nullptr, nullptr)) v = -1.0f;
    printf(" %s %.6g", name, static_cast<double>(v));
  }
  printf("\n");
}

double sceneDepth(const char* file) {
  std::ifstream in(file);
  if (!in) fail("cannot read", file);
  std::string line;
  double d = 10.0;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string word;
    double v = 0;
    if (w >> word && word == "depth" && w >> v) d = v;
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const char* scene = nullptr;
  const char* sim = nullptr;
  unsigned long pings = 100, beam = 1;
  std::multimap<unsigned long, std::string> changes;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
      scene = argv[++i];
    } else if (strcmp(argv[i], "--sim") == 0 && i + 1 < argc) {
      sim = argv[++i];
    } else if (strcmp(argv[i], "--pings") == 0 && i + 1 < argc) {
      if (!number(argv[++i], 1000000, &pings)) return usage();
    } else if (strcmp(argv[i], "--beam") == 0 && i + 1 < argc) {
      if (!number(argv[++i], 4, &beam)) return usage();
    } else if (strcmp(argv[i], "--change") == 0 && i + 1 < argc) {
      const std::string c = argv[++i];
      const size_t colon = c.find(':');
      unsigned long k = 0;
      if (colon == std::string::npos || !number(c.substr(0, colon).c_str(), 100000000, &k)) return usage();
      changes.emplace(k, c.substr(colon + 1));
    } else if (strcmp(argv[i], "--gain") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long g = strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || g < -100 || g > 100) return usage();
      s_s32Gain = static_cast<S32>(g);
    } else if (strcmp(argv[i], "--water") == 0 && i + 1 < argc) {
      const std::string w = argv[++i];
      if (w != "fresh" && w != "salt") return usage();
      s_u32Water = w == "salt" ? WATER_SALT_DEEP : WATER_FRESH;
    } else {
      return usage();
    }
  }
  if ((scene == nullptr) == (sim == nullptr)) return usage();
  opt_nolog = TRUE;
  std::string board;
  if (sim != nullptr) {
    // The simulator reads the unit's internal storage: a board of our own whose SONARSIM folder
    // is DIR.
    board = std::filesystem::temp_directory_path() / ("pingproc-" + std::to_string(getpid()));
    std::filesystem::create_directories(board + "/usr/tolvin");
    std::filesystem::create_directory_symlink(std::filesystem::absolute(sim), board + "/usr/tolvin/SONARSIM");
    setenv("TOLVIN_BOARD", board.c_str(), 1);
  }
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  for (U8 k = 0; k < 3; k++) S_TRANSDUCER_vSetCurrentTransducer(k, 0);
  S_TRANSDUCER_vSet2DTransducer(15);
  S_DEPTH_vReset();
  startRoad();  // noise filter 25, zero cut-off 0, fresh water, transducer 15 (no energy criterion)
  std::vector<U8> raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES);
  PING_DESCRIPTOR d{};
  const BEAM want = static_cast<BEAM>(beam);
  if (sim != nullptr) {
    opt_noadc = TRUE;
    for (unsigned long tries = 0; s_u32Printed < pings && tries < 20 * pings + 100; tries++) {
      d = PING_DESCRIPTOR{};
      d.pu8RawSonarData = raw.data();
      d.pu8TvgdData = tvg.data();
      d.Beam = BEAM_NONE;
      S_SYNTHSIM_fSynthesizeReturn(&d);
      if (d.Beam == BEAM_NONE) break;
      process(&d, want);
      s_u32Time += 40;
    }
    S_SYNTHSIM_vCloseRecording();
    std::filesystem::remove(board + "/usr/tolvin/SONARSIM");
    std::filesystem::remove_all(board);
    return 0;
  }
  SONAR_DEV_vStart();
  SONAR_DEV_vSetRealtime(FALSE);
  if (!SONAR_DEV_bSceneFromFile(scene)) fail("the scene was refused:", scene);
  H_COPROC_vInitialize();
  U8* block = gpu8NonCachedDataBlock;
  if (block == nullptr) fail("no transfer buffer", "");
  const float depth = static_cast<float>(sceneDepth(scene));
  const float listen = 2.0f * depth + 5.0f;
  MULTI_TX cmd{};
  S_COPROC_vBuildTxSequence200kHzParLF(&cmd, S_TXCYCLES_u8CalculateTxCycles(1, depth, 0, 15), 1,
                                       T_N_PING_u32SamplesForRange(std::min(listen, 350.0f)), 200, TXPOWER_MED,
                                       S_TXCYCLES_u8CalculateTxCycles(0, depth, 0, 15), 2,
                                       T_N_PING_u32SamplesForRange(listen), 83, TXPOWER_MED, FALSE, 236, 200, 83);
  memset(block, 0, MULTI_TX_WIRE_SIZE);
  S_MULTI_TX_vEncode(&cmd, block);
  if (H_COPROC_s32Transfer(block, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC) != static_cast<S32>(MULTI_TX_WIRE_SIZE))
    fail("the front end refused the command", "");
  U8 noise[50] = {};
  for (unsigned long k = 0; s_u32Printed < pings && k < 20 * pings + 100; k++) {
    for (auto it = changes.lower_bound(k); it != changes.upper_bound(k); ++it)
      if (!SONAR_DEV_bSceneLine(it->second.c_str())) fail("the scene line was refused:", it->second.c_str());
    const S32 got = H_COPROC_s32Transfer(block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
    if (got < static_cast<S32>(RX_BLOCK_DATA_OFFSET)) fail("no receive block", "");
    TX_SEQUENCE rawSeq, echo;
    U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block, &rawSeq, &data);
    S_COPROC_vCopyAndConvertEndianTxSequence(&rawSeq, &echo);
    BEAM beams[2];
    U32 pulses[2];
    T_N_PING_vDownBeamOnlyBeams(&echo, 200, 83, beams, pulses);
    for (U8 c = 0; c < 2; c++) {
      if (beams[c] == BEAM_NONE) continue;
      d = PING_DESCRIPTOR{};
      d.pu8RawSonarData = raw.data();
      d.pu8TvgdData = tvg.data();
      T_N_PING_vFillFromSequence(&d, &echo, pulses[c], beams[c], 15);
      T_N_PING_vExtractChannel(block, static_cast<U32>(got), c, &echo, noise, &d);
      process(&d, want);
    }
    s_u32Time += 40;
  }
  return 0;
}
