// The process task's per-ping road on untrusted pings: a series of pings, each a 28-byte header
// (beam, transmit cycles, peak noise level, fish sensitivity, water type, simulated flag, fish
// count, column byte; then little-endian sample period, sample count, depth in metres as float
// bits, depth offset in metres as float bits, speed of sound bits 0-15, set-point byte and road
// byte: bit 0 a network ping, bit 1 local sonar off, bits 2-4 the transducer, bit 5 noise filter
// 75, bit 6 the 2D TVG display off, bit 7 the playback state), for a simulated ping 6 fish
// targets of 8 bytes (depth in samples, size, peak, beam, ignore), then its samples (at most the
// count, 71,000 and what is left). Each ping goes through T_N_PROCESS_vProcessPing with the
// real accumulators, pacing and history column stores behind it (no windows laid out): the
// accumulator merges the ping's fish, the pacing adds the columns the chart speed (the column
// byte, 0 to 10) gives, each a column of the beam's store and fish history kept across the pings
// of one input (scrolling in reverse by bit 7 of the column byte), and the fish alarm runs on it
// at the size of the set-point byte. Whatever the header says, every descriptor goes back to the
// pool's queue exactly once and everything stays within the 71,000-sample buffers and the
// 6-target lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/t_n_process_pacing.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"
#include "sonar/sonar_seams.h"

namespace {

U32 s_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24); }
float s_float(const uint8_t* p) {
  const U32 bits = s_u32(p);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

constexpr size_t HEADER = 28;
constexpr size_t FISH_BYTES = 8;
std::vector<U8> s_raw(PING_MAX_SAMPLES), s_tvg(PING_MAX_SAMPLES);
U64 s_now = 0;
constexpr U8 kTransducers[8] = {15, 1, 9, 16, 26, 31, 5, 34};

U64 Now(void) { return s_now; }

// The descriptors back in the pool's queue since the last call: TRUE when it is exactly this one.
bool s_bBackOnce(const PING_DESCRIPTOR* p) {
  PING_DESCRIPTOR* back = nullptr;
  U32 n = 0;
  bool mine = false;
  while (L_QUEUE_Get(Q_PING, &back) == 0) {
    n++;
    mine = back == p;
  }
  return n == 1 && mine;
}

void NewData(const char (&id)[5], U32 value) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(value);
  m.bValid = TRUE;
  T_N_PROCESS_vHandleNewData(&m);
}

// A setting the pacing also reads from the store.
void Setting(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL);
  NewData(id, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  QUEUE_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  // The pool's queue of descriptor pointers, where the road gives each ping's descriptor back.
  static PING_DESCRIPTOR* queue[64];
  L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), 64, queue, 0);
  static SONAR_SEAMS seams = {};
  seams.L_CLOCK_qwGetTimeInMillis = Now;
  SONAR_vSetSeams(&seams);
  T_N_PROCESS_vSetDepthClock(Now);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vInitializeAccumulators();
  T_N_HISTORY_vLinkColumnStores();
  for (BEAM_INFO& b : s_sBeamInfo) S_ZADIZA_vInitialiseHistory(&b.FishHistory);
  *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
  SonarViewInfo.bZadiZA = TRUE;
  T_N_PROCESS_vResetPacing();
  T_N_PROCESS_vResetDepthChoice();
  T_N_PROCESS_vResetDepthPublication();
  S_DEPTH_vReset();
  size_t at = 0;
  for (int pings = 0; pings < 64 && size - at >= HEADER; pings++) {
    const uint8_t* h = data + at;
    at += HEADER;
    PING_DESCRIPTOR p{};
    p.Beam = h[0];
    p.u8TransmitCycles = h[1];
    p.u8PeakNoiseLevel = h[2];
    p.bSimulated = h[5] & 1;
    p.u32SamplePeriodMicroSeconds = s_u32(h + 8);
    p.u32NumberOfSamples = s_u32(h + 12);
    p.fDepthMetres = s_float(h + 16);
    g_u32SpeedOfSoundInWater = 1400 + (h[24] | (h[25] << 8)) % 200;
    const U8 road = h[27];
    p.bIsLocal = (road & 1) == 0 ? TRUE : FALSE;
    p.u8Transducer = kTransducers[(road >> 2) & 7];
    p.u32TransmitFrequencyHertz = p.Beam == 1 ? 200000 : p.Beam == 0 ? 83000 : 455000;
    p.u32PingIndex = static_cast<U32>(pings);
    p.u32PPIPositionInfo = s_u32(h + 20);
    if (p.bSimulated) {
      // The count byte is the peer's: the list holds 6 targets whatever it says.
      p.SimulatedFishList.u8NumberOfTargets = h[6];
      p.SimulatedFishList.bSimulatedFishList = TRUE;
      for (U32 k = 0; k < MAX_FISH_TARGETS && size - at >= FISH_BYTES; k++, at += FISH_BYTES) {
        FISH_TARGET& t = p.SimulatedFishList.target[k];
        t.u32DepthInSamples = s_u32(data + at);
        t.u8Size = data[at + 4];
        t.u8Peak = data[at + 5];
        t.beam = data[at + 6];
        t.bIgnoreThisFish = data[at + 7] & 1;
      }
    }
    size_t n = size - at;
    if (n > p.u32NumberOfSamples) n = p.u32NumberOfSamples;
    if (n > PING_MAX_SAMPLES) n = PING_MAX_SAMPLES;
    std::fill(s_raw.begin(), s_raw.end(), 0);
    memcpy(s_raw.data(), data + at, n);
    memcpy(s_tvg.data(), data + at, n);
    at += n;
    p.pu8RawSonarData = s_raw.data();
    p.pu8TvgdData = s_tvg.data();

    // The settings a peer or the menus may have set.
    NewData("YSWA", h[4] % 3);
    NewData("YSFS", h[3]);
    Setting("ISEN", (road & 2) == 0 ? 1 : 0);
    Setting("YST1", p.u8Transducer);
    NewData("YSNF", (road & 0x20) != 0 ? 75 : 25);
    NewData("YTVG", (road & 0x40) == 0 ? 1 : 0);
    Setting("CCST", (road & 0x80) != 0 ? 11 : 3);
    NewData("SSN2", h[26]);
    H_DATABASE_bUpdateValueU32(FCID("SSSP"), h[7] % 11, P_NORMAL);
    const BOOLEAN reverse = (h[7] & 0x80) != 0 ? TRUE : FALSE;
    T_N_HISTORY_vSetReverseScroll(reverse);
    S_ZADIZA_vSetReverseScroll(reverse);
    T_N_HISTORY_pAddState()->u32FishAlarmSize = h[26] % 5;
    H_DATABASE_bUpdateValueFloat(FCID("YDPO"), s_float(h + 20), P_NORMAL);

    s_now += 40 + h[26];
    T_N_PROCESS_vProcessPing(&p);
    if (!s_bBackOnce(&p)) __builtin_trap();  // every descriptor goes back once
  }
  T_N_HISTORY_vSetReverseScroll(FALSE);
  S_ZADIZA_vSetReverseScroll(FALSE);
  return 0;
}
