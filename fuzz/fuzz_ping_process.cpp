// The process task's per-ping steps on untrusted pings: a series of pings, each a 28-byte header
// (beam, transmit cycles, peak noise level, fish sensitivity, water type, simulated flag, fish
// count, 1 spare byte; then little-endian sample period, sample count, depth in metres as float
// bits, depth offset in metres as float bits, speed of sound bits 0-15 and set-point byte),
// for a simulated ping 6 fish targets of 8 bytes (depth in samples, size, peak, beam, ignore),
// then its samples (at most the count, 71,000 and what is left). Each ping is checked, shifted
// by the offset, scanned for fish, merged into a column list that goes into a fish history kept
// across the pings of one input, and the fish alarm and the depth choice run on it. Whatever the
// header says, everything stays within the 71,000-sample buffers and the 6-target lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/h_database.h"
#include "core/l_mem.h"
#include "core/l_mutex.h"
#include "core/l_sema.h"
#include "core/options.h"
#include "sonar/s_zadiza.h"
#include "sonar/t_n_ping_sched.h"
#include "sonar/t_n_process_depth.h"
#include "sonar/t_n_process_offset.h"
#include "sonar/t_n_process_road.h"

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
std::vector<U8> s_raw(PING_MAX_SAMPLES), s_tvg(PING_MAX_SAMPLES), s_display(PING_MAX_SAMPLES);
std::unique_ptr<FISH_TARGET_HISTORY> s_history;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  s_history = std::make_unique<FISH_TARGET_HISTORY>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  S_ZADIZA_vInitialiseHistory(s_history.get());
  S_ZADIZA_vSetReverseScroll(FALSE);
  T_N_PROCESS_vResetDepthChoice();
  FISH_TARGET_LIST column{};
  size_t at = 0;
  for (int pings = 0; pings < 64 && size - at >= HEADER; pings++) {
    const uint8_t* h = data + at;
    at += HEADER;
    PING_DESCRIPTOR p{};
    p.Beam = h[0];
    p.u8TransmitCycles = h[1];
    p.u8PeakNoiseLevel = h[2];
    const U8 sensitivity = h[3];
    const WATER_TYPE water = static_cast<WATER_TYPE>(h[4] % 3);
    p.bSimulated = h[5] & 1;
    p.u32SamplePeriodMicroSeconds = s_u32(h + 8);
    p.u32NumberOfSamples = s_u32(h + 12);
    p.fDepthMetres = s_float(h + 16);
    const float offset = s_float(h + 20);
    g_u32SpeedOfSoundInWater = 1400 + (h[24] | (h[25] << 8)) % 200;
    const U8 setPoint = h[26];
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
    memcpy(s_display.data(), data + at, n);
    at += n;
    p.pu8RawSonarData = s_raw.data();
    p.pu8TvgdData = s_tvg.data();

    if (T_N_PROCESS_eCheckPing(&p) != PING_USABLE) continue;
    const S32 shift = T_N_PROCESS_s32ApplyDepthOffset(&p, s_display.data(), offset);
    FISH_TARGET_LIST fish;
    const FISH_CUTOFFS cut = {100, 80, 160, 255};
    T_N_PROCESS_vFindFish(&fish, &p, shift, water, sensitivity, &cut);
    S_ZADIZA_vMergeFishTargetLists(&column, &fish);
    T_N_PROCESS_vSetDepthChoiceWaterType(water);
    T_N_PROCESS_fSelectBestDepthInMeters(p.fDepthMetres, offset, static_cast<float>(setPoint) / 10.0f);
    // Every fourth ping closes a history column; some columns repeat or stay empty.
    switch (pings % 4) {
      case 3:
        S_ZADIZA_vSetReverseScroll(h[7] & 1);
        if (h[7] & 2)
          S_ZADIZA_vDuplicateFishTargetListInHistory(s_history.get());
        else if (h[7] & 4)
          S_ZADIZA_vAddEmptyFishTargetListToHistory(s_history.get());
        else
          S_ZADIZA_vAddFishTargetListToHistory(s_history.get(), &column);
        S_ZADIZA_vCheckAlarm(s_history.get(), setPoint % 5);
        column.u8NumberOfTargets = 0;
        column.bSimulatedFishList = FALSE;
        break;
      default:
        break;
    }
  }
  S_ZADIZA_vSetReverseScroll(FALSE);
  return 0;
}
