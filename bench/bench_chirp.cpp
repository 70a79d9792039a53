// The CHIRP radar: the run-length decoding of one 256-sample spoke by the radar data task beside
// memcpy of the same 256 bytes, and the CHIRP server's spoke path (datagram read, message built
// and posted) in datagrams a second beside a scanner's 250 spokes in a 2.5 s turn (100 a second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_data.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server_chirp.h"
#include "radar/u_radar_server_chirp.h"

#include "bench_check.h"

namespace {

// Google Benchmark may enter a benchmark function several times while it settles the iteration
// count, so the flag keeps initialisation to once per process. It has no lock: call this from one
// thread.
void Setup(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  H_DATABASE_vInit();
  s_bDone = true;
}

// A spoke of 256 samples as the scanner codes it: runs of echo and of nothing.
std::vector<U8> CodedSpoke(void) {
  std::vector<U8> code;
  for (U32 k = 0; k < 256;) {
    // One block of 16 samples in three is literals, but a run of 12 can cross a block edge:
    // samples 16-51 are three runs, 52-63 twelve literals. The pattern lands exactly on 256 with
    // 76 literals and 15 runs, 76 + 15 * 3 = 121 bytes.
    const U32 run = (k / 16) % 3 == 0 ? 1 : 12;
    const U8 v = static_cast<U8>((k * 7) & 0xFF);
    if (run == 1) {
      // 0x5C opens a run triple, so a literal of that value would read as a run. It does occur: k
      // = 196 gives 1372 & 0xFF = 0x5C, stored as 0x5D.
      code.push_back(v == 0x5C ? 0x5D : v);
    } else {
      code.insert(code.end(), {0x5C, static_cast<U8>(run), v});
    }
    k += run;
  }
  return code;
}

void BM_RunLengthDecodeSpoke256(benchmark::State& state) {
  Setup();
  T_RADAR_DATA_vInit(FALSE);
  T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 83);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 160);
  static MSG_RADAR_DATA_CHIRP msg;
  std::memset(&msg, 0, sizeof msg);
  msg.header.Cmd = CMD_ID_RADAR_DATA_CHIRP;
  const std::vector<U8> code = CodedSpoke();
  std::memcpy(msg.u8Data, code.data(), code.size());
  msg.u32DataLen = static_cast<U32>(code.size());
  msg.u32SweepsPerRevolution = 250;
  msg.u32SweepsPerPacket = 1;
  msg.u32SamplesPerSweep = 256;
  msg.u8BitsPerSample = 8;
  msg.u32SamplesForRange = 200;
  msg.u8CompressionFormat = 1;
  msg.u32SweepPosition = 0;
  T_RADAR_DATA_vHandleMessage(&msg);
  // Checked before timing, so that a decoder rejecting the message cannot pass for a fast one.
  BENCH_vRequire(BENCH_nNonZero(T_RADAR_DATA_pu8ChirpRow(0), 200) > 0, "the spoke decoded to an empty row");
  U32 p = 0;
  for (auto _ : state) {
    msg.u32SweepPosition = p;
    p = (p + 1) % 250;
    T_RADAR_DATA_vHandleMessage(&msg);
  }
  benchmark::DoNotOptimize(T_RADAR_DATA_pu8ChirpRow(0)[0]);
  state.SetLabel(std::to_string(code.size()) + " coded bytes");
}
BENCHMARK(BM_RunLengthDecodeSpoke256)->Unit(benchmark::kNanosecond);

void BM_Memcpy256(benchmark::State& state) {
  static U8 src[256], dst[256];
  for (size_t i = 0; i < sizeof src; i++) src[i] = static_cast<U8>(i + 1);
  std::memcpy(dst, src, sizeof dst);
  BENCH_vRequire(BENCH_nBytesDiffer(dst, src, sizeof dst) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    // Makes the compiler assume src may have changed; with ClobberMemory below, the copy can be
    // neither hoisted out of the loop nor dropped.
    benchmark::DoNotOptimize(src);
    std::memcpy(dst, src, sizeof dst);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy256)->Unit(benchmark::kNanosecond);

U32 s_u32Posts = 0;
// Replaces L_MBOX_Send: with no task to receive the message, it is freed here, or messages would
// pile up with the iterations.
ERC FreePost(MBOX, void* pMessage, PRIORITY, SEMA) {
  s_u32Posts++;
  H_MEMORY_vFree(pMessage);
  return 0;
}
BOOLEAN NoSend(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64, U32) { return TRUE; }
BOOLEAN AddressReady(void) { return TRUE; }
BOOLEAN NoMailbox(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16, BOOLEAN, U32) { return TRUE; }
BOOLEAN NoUnregister(MBOX) { return TRUE; }
BOOLEAN NoInterface(const char*, U8*, U32*, int*) { return FALSE; }
// Time stands still, so no interval measured by this clock elapses during the run.
U32 Now(void) { return 1000; }

void BM_ChirpServerSpokePath_Scanner100PerSecond(benchmark::State& state) {
  Setup();
  static RADAR_SEAMS seams = {};
  seams.L_MBOX_Send = FreePost;
  seams.U_GMSG_bSendUdpMsgNoReply = NoSend;
  seams.T_ETHERNET_bIsAddressReady = AddressReady;
  seams.U_GMSG_bRegisterMailboxMulticast = NoMailbox;
  seams.U_GMSG_bUnregisterMailbox = NoUnregister;
  seams.RAW_PACKET_bInterface = NoInterface;
  RADAR_vSetSeams(&seams);
  T_RADAR_vSetClock(Now);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_RADAR_SERVER_CHIRP_vInit(FALSE);
  std::vector<U8> d = {0x03, 0x00, 0x28, 0x00, 1, 0, 1, 1, 0, 1, 250, 0, 8, 0, 200, 0, 0, 0, 0, 0};
  const std::vector<U8> code = CodedSpoke();
  // Coded length, low byte first: 121 becomes 0x79, 0x00. With the 20 header bytes the datagram is
  // 141 bytes long.
  d[18] = static_cast<U8>(code.size());
  d[19] = static_cast<U8>(code.size() >> 8);
  d.insert(d.end(), code.begin(), code.end());
  // Reset after the init, so that only a post caused by the datagram below satisfies the check.
  s_u32Posts = 0;
  T_RADAR_SERVER_CHIRP_vHandleDatagram(d.data(), static_cast<U32>(d.size()));
  BENCH_vRequire(s_u32Posts > 0, "the spoke datagram was not passed on");
  U32 p = 0;
  for (auto _ : state) {
    // The position stays below 250, so it fits one byte and d[17] remains 0.
    d[16] = static_cast<U8>(p);

    p = (p + 1) % 250;
    T_RADAR_SERVER_CHIRP_vHandleDatagram(d.data(), static_cast<U32>(d.size()));
  }
  state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Runs while the seams are still installed, so that calls it makes through them reach the stubs.
  T_RADAR_SERVER_CHIRP_vInit(FALSE);
  RADAR_vSetSeams(nullptr);
  T_RADAR_vSetClock(nullptr);
}
BENCHMARK(BM_ChirpServerSpokePath_Scanner100PerSecond);

}  // namespace

