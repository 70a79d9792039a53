// The NMEA 2000 intake beside its references:
// - validation and dispatch of one depth record (datagrams per second), beside memcpy of its
//   96 bytes and U_CRC16_vCrc16 over its 86 checked bytes;
// - one simulation tick of the 104 table rows, beside its 100 ms period (counter
//   "period_share": the part of the period a tick takes);
// - DataMgr_bGetData over a store of 300 records, beside the 1000 ms view tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board/util/u_crc16.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"

#include "bench_check.h"

namespace {

U32 s_u32Now = 100000;
U32 Now(void) { return s_u32Now; }
void Offer(const char*, U32, U32, U32, U32, U32, BOOLEAN, BOOLEAN, const char*) {}
ERC Post(MBOX, void* pMessage, PRIORITY, SEMA) {
  H_MEMORY_vFree(pMessage);
  return 0;
}
N2K_SEAMS s_vSeams(void) {
  N2K_SEAMS s{};
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = Now;
  s.T_ETHERNET_vAddNetSource = Offer;
  s.L_MBOX_Send = Post;
  return s;
}
const N2K_SEAMS s_seams = s_vSeams();

void Setup(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    N2K_vSetSeams(&s_seams);
  });
  NMEA2kSource_bInit();
  T_ETHBCAST_vEnterMode(N2K_MODE_GATEWAY);
}

// The depth record of 3.5 m, written field by field.
std::vector<U8> Depth(void) {
  std::vector<U8> b(96, 0);
  auto put32 = [&](size_t at, U32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<U8>(v >> (8 * i));
  };
  put32(0, N2K_START_TAG);
  b[6] = 86;
  b[8] = 1;
  b[11] = 28;
  put32(20, 0x40600000);
  put32(24, 8);
  const char text[] = "GW\nWYQ,DEP2000,Instance 0\n1011020060";
  std::memcpy(b.data() + 28, text, sizeof text - 1);
  put32(92, N2K_END_TAG);
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, b.data() + 6, 86, TRUE);
  b[4] = static_cast<U8>(crc);
  b[5] = static_cast<U8>(crc >> 8);
  return b;
}

void BM_ValidateAndDispatchDepth(benchmark::State& state) {
  Setup();
  const std::vector<U8> b = Depth();
  BENCH_vRequire(T_ETHBCAST_eHandleDatagram(b.data(), 96) == N2K_ACCEPTED, "the depth datagram was not accepted");
  for (auto _ : state) benchmark::DoNotOptimize(T_ETHBCAST_eHandleDatagram(b.data(), 96));
  state.counters["datagrams_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ValidateAndDispatchDepth);

void BM_Reference_Memcpy96(benchmark::State& state) {
  const std::vector<U8> b = Depth();
  U8 out[96] = {};
  std::memcpy(out, b.data(), 96);
  BENCH_vRequire(BENCH_nBytesDiffer(out, b.data(), 96) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(out, b.data(), 96);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Reference_Memcpy96);

void BM_Reference_Crc86(benchmark::State& state) {
  const std::vector<U8> b = Depth();
  {
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, b.data() + 6, 86, TRUE);
    BENCH_vRequire(crc != 0, "the CRC was not computed");
  }
  for (auto _ : state) {
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, b.data() + 6, 86, TRUE);
    benchmark::DoNotOptimize(crc);
  }
}
BENCHMARK(BM_Reference_Crc86);

void BM_SimulationTick(benchmark::State& state) {
  Setup();
  T_SIMULATION_vClearIDMAP();
  T_SIMULATION_vTick();
  s_u32Now += 100;
  T_SIMULATION_vTick();
  BENCH_vRequire(DataMgr_u32RecordCount() > 0, "the simulation made no record");

  for (auto _ : state) {
    s_u32Now += 100;
    T_SIMULATION_vTick();
  }
  state.counters["period_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 0.1, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimulationTick)->Unit(benchmark::kMicrosecond);

void BM_GetDataOver300Records(benchmark::State& state) {
  Setup();
  // 300 records: one depth source selected, the others under keys never read.
  char text[64] = "GW\nWYQ,DEP2000,Instance 0\n1";
  U32 index = 0;
  U8 instance = 0;
  NMEA2kSource_bSaveSource(DI_DEPTH, text, &index, &instance);
  // The value read is the oldest record, so a read walks the whole store.
  NMEA2kSource_bUpdateData(index, instance, DI_DEPTH, 28, 0x40600000);
  for (U32 i = 0; i < 299; i++) NMEA2kSource_bUpdateData(1 + i % 60, 1, 100 + i / 60, 28, i);
  {
    DB_DATA_TYPE v;
    U32 stamp = 0;
    BENCH_vRequire(DataMgr_u32RecordCount() >= 300 && DataMgr_bGetData(DI_DEPTH, &v, &stamp), "the depth was not read");
  }
  for (auto _ : state) {
    DB_DATA_TYPE v;
    U32 stamp = 0;

    benchmark::DoNotOptimize(DataMgr_bGetData(DI_DEPTH, &v, &stamp));
  }
  state.counters["records"] = static_cast<double>(DataMgr_u32RecordCount());
  state.counters["view_tick_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetDataOver300Records);

}  // namespace
