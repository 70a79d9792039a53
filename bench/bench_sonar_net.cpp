// The sonar ping stream beside plain memory copies: writing a ping of 2,048, 20,000 and 71,000
// samples into its stream form (the 276-byte record and the samples) and reading it back into
// a descriptor, each beside a memcpy of the same bytes; and the ping director's network copy
// of one ping to a registered client (the stream sender a double that frees the block).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "core/net/u_networkdest.h"
#include "sonar/net/ping_stream.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/u_ping.h"

#include "bench_check.h"

namespace {

// Times the ping stream's writer and reader and the director's path to a network client. The
// stream benchmarks share their buffers: s_samples is the source, s_body holds one record followed
// by its samples, and s_own is the destination for reads and copies. Those that reach the sonar
// code call Services first, and the three that use s_body fill it again before their timed loops.
// Each benchmark checks its result once, so that a call that did nothing cannot pass as a fast
// one.
std::vector<U8> s_samples(PING_MAX_SAMPLES), s_own(PING_MAX_SAMPLES);
std::vector<U8> s_body(PING_STREAM_DESCRIPTOR_BYTES + PING_MAX_SAMPLES);

// The benchmark library may call a benchmark function several times while it settles the iteration
// count, and calls it again for each Arg, so the flag limits the set-up to the first call.
void Services() {
  static bool done = false;
  if (done) return;
  done = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  vInitialisePingDescriptorQueue();
  // 13 is odd, so the bytes take all 256 values before they repeat: sample 20 is 260, stored as 4.
  for (U32 k = 0; k < PING_MAX_SAMPLES; k++) s_samples[k] = static_cast<U8>(k * 13);
}

// The descriptor borrows s_samples and owns nothing, so n must not exceed PING_MAX_SAMPLES.
PING_DESCRIPTOR Ping(U32 n) {
  PING_DESCRIPTOR p = {};
  p.Beam = BEAM_200KHZ;
  p.u32NumberOfSamples = n;
  p.pu8RawSonarData = s_samples.data();
  p.u32TransmitFrequencyHertz = 200000;
  p.SimulatedFishList.u8NumberOfTargets = 2;
  return p;
}

void BM_StreamWrite(benchmark::State& state) {
  Services();
  const U32 n = static_cast<U32>(state.range(0));
  const PING_DESCRIPTOR p = Ping(n);
  // Cleared first, because bytes left by another benchmark would otherwise satisfy the non-zero
  // check below.
  std::fill(s_body.begin(), s_body.end(), 0);
  T_N_PING_vWritePingRecord(&p, n, s_body.data());
  BENCH_vRequire(BENCH_nNonZero(s_body.data(), PING_STREAM_DESCRIPTOR_BYTES) > 0, "the ping record wrote nothing");
  for (auto _ : state) {
    T_N_PING_vWritePingRecord(&p, n, s_body.data());
    // The samples go directly behind the fixed-size record: 2,048 samples make a body of 276 +
    // 2,048 = 2,324 bytes, the figure counted per pass below.
    memcpy(s_body.data() + PING_STREAM_DESCRIPTOR_BYTES, p.pu8RawSonarData, n);
    benchmark::DoNotOptimize(s_body.data());
  }
  state.SetBytesProcessed(state.iterations() * (PING_STREAM_DESCRIPTOR_BYTES + n));
}

void BM_StreamRead(benchmark::State& state) {
  Services();
  const U32 n = static_cast<U32>(state.range(0));
  const PING_DESCRIPTOR p = Ping(n);
  T_N_PING_vWritePingRecord(&p, n, s_body.data());
  memcpy(s_body.data() + PING_STREAM_DESCRIPTOR_BYTES, p.pu8RawSonarData, n);
  PING_DESCRIPTOR q = {};
  q.pu8RawSonarData = s_own.data();
  BENCH_vRequire(T_N_PING_eReadPingRecord(s_body.data(), PING_STREAM_DESCRIPTOR_BYTES + n, &q) == PING_STREAM_READ_OK &&
                     q.u32NumberOfSamples == n,
                 "the stream body did not read back");
  for (auto _ : state) {
    if (T_N_PING_eReadPingRecord(s_body.data(), PING_STREAM_DESCRIPTOR_BYTES + n, &q) != PING_STREAM_READ_OK) {
      state.SkipWithError("the stream body did not read");
      break;
    }
    benchmark::DoNotOptimize(q.pu8RawSonarData);
  }
  state.SetBytesProcessed(state.iterations() * (PING_STREAM_DESCRIPTOR_BYTES + n));
}

void BM_Memcpy(benchmark::State& state) {
  const size_t n = PING_STREAM_DESCRIPTOR_BYTES + static_cast<size_t>(state.range(0));
  // s_own has room for samples only, not for the record as well, so the copy is cut to its size.
  const size_t bytes = n < s_own.size() ? n : s_own.size();
  for (size_t i = 0; i < bytes; i++) s_body[i] = static_cast<U8>(i * 7 + 1);
  memcpy(s_own.data(), s_body.data(), bytes);
  BENCH_vRequire(BENCH_nBytesDiffer(s_own.data(), s_body.data(), bytes) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(s_own.data(), s_body.data(), bytes);
    benchmark::DoNotOptimize(s_own.data());
    // Makes the compiler assume that the copied bytes are read, so that it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

U32 s_u32Sent = 0;
// Takes over the block it is handed and frees it; otherwise each timed pass would leak one network
// copy. The count lets the benchmark prove that the director reached the sender.
BOOLEAN SendAlt(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void* data, U64,
                const GMSG_ALT_TRANSPORT*) {
  s_u32Sent++;
  H_MEMORY_vFree(data);
  return TRUE;
}

void BM_DirectorNetworkCopy(benchmark::State& state) {
  Services();
  static SONAR_SEAMS seams = {};
  seams.U_GMSG_bSendMsgNoReplyAlt = SendAlt;
  SONAR_vSetSeams(&seams);
  s_bSonarEnabled = TRUE;
  U_PING_vSetSystemState(STATE_SIMULATION);
  void* destinations = U_NETWORKDEST_pvNew();
  s_pNetworkDestinations = destinations;
  GMSG_ADDRESS client;
  GMSG_vMakeSocketAddress(&client, 0x0A00A8C0, PING_SERVICE_PORT);
  T_N_PING_bRegisterNetworkDestination(destinations, &client, TRUE, PING_MAX_SAMPLES);
  U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_2D], 0x0A00A8C0);
  const U32 n = static_cast<U32>(state.range(0));
  bool bFirst = true;
  s_u32Sent = 0;
  for (auto _ : state) {
    PING_DESCRIPTOR* p = nullptr;

    if (L_QUEUE_Get(Q_PING, &p) != 0) {
      state.SkipWithError("no free descriptor");
      break;
    }
    p->Beam = BEAM_200KHZ;
    p->u32NumberOfSamples = n;
    X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
    // Empties the process task's mailbox on each pass. The descriptor goes back to Q_PING before
    // its message is freed, since the pointer is read from the message; without the return the
    // pool would run dry and L_QUEUE_Get would fail.
    while (void* m = L_MBOX_Receive(M_PROCESS)) {
      if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SONAR_PROCESS_PING) {
        PING_DESCRIPTOR* back = static_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
        L_QUEUE_Put(Q_PING, &back);
      }
      H_MEMORY_vDumpMail(m);
    }
    // Checked after the first pass only, as nothing is sent before the loop.
    if (bFirst) {
      BENCH_vRequire(s_u32Sent > 0, "the director sent the ping to no network destination");
      bFirst = false;
    }
  }

  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_2D]);
  // The global is cleared before the list is freed, so it never points at released memory. The
  // early break above comes through this clean-up too.
  s_pNetworkDestinations = nullptr;
  U_NETWORKDEST_pvFree(destinations);
  SONAR_vSetSeams(nullptr);
  state.SetBytesProcessed(state.iterations() * (PING_STREAM_DESCRIPTOR_BYTES + n));
}

}  // namespace

BENCHMARK(BM_StreamWrite)->Arg(2048)->Arg(20000)->Arg(71000);
BENCHMARK(BM_StreamRead)->Arg(2048)->Arg(20000)->Arg(71000);
BENCHMARK(BM_Memcpy)->Arg(2048)->Arg(20000)->Arg(71000);
BENCHMARK(BM_DirectorNetworkCopy)->Arg(2048)->Arg(71000);
