// The sonar's per-ping chain on untrusted pings: a series of pings, each a 24-byte header
// (little-endian: beam, transducer, noise level, peak noise level (1 byte each), sample period,
// transmit frequency, depth offset in feet as float bits, sample count, noise filter setting
// (4 bytes each)) and then its raw samples (at most the count, 71,000 and what is left). Each
// ping goes through the filter stage, TVG from the raw samples and the bottom tracker, whose
// state is kept across the pings of one input; whatever the header says, everything stays
// within the 71,000-sample buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_filter.h"
#include "sonar/process/s_tvg.h"

namespace {

U32 s_u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24); }

constexpr size_t HEADER = 24;
std::vector<U8> s_raw(PING_MAX_SAMPLES), s_tvg(PING_MAX_SAMPLES);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  S_DEPTH_vReset();
  size_t at = 0;
  for (int pings = 0; pings < 64 && size - at >= HEADER; pings++) {
    const uint8_t* h = data + at;
    at += HEADER;
    PING_DESCRIPTOR p{};
    p.Beam = h[0] % 5;
    p.u8Transducer = h[1];
    p.u8NoiseLevel = h[2];
    p.u8PeakNoiseLevel = h[3];
    p.u32SamplePeriodMicroSeconds = s_u32(h + 4);
    p.u32TransmitFrequencyHertz = s_u32(h + 8);
    const U32 bits = s_u32(h + 12);
    memcpy(&p.fDepthOffsetFeet, &bits, 4);
    p.u32NumberOfSamples = s_u32(h + 16);
    H_DATABASE_bUpdateValueU32(FCID("YSNF"), s_u32(h + 20), 2);
    size_t n = size - at;
    if (n > p.u32NumberOfSamples) n = p.u32NumberOfSamples;
    if (n > PING_MAX_SAMPLES) n = PING_MAX_SAMPLES;
    std::fill(s_raw.begin(), s_raw.end(), 0);
    memcpy(s_raw.data(), data + at, n);
    at += n;
    p.pu8RawSonarData = s_raw.data();
    p.pu8TvgdData = s_tvg.data();
    p.u32TimeStampMilliSeconds = 1000 + 40 * static_cast<U32>(pings);
    U32 cut = 0;
    vFilterSonarData(&p, &cut);
    const U8* in = (S_FILTER_bExpAverageSelect() && p.Beam <= BEAM_200KHZ) ? S_FILTER_pu8ExpAveragedData()
                                                                          : S_FILTER_pu8TemporaryStore();
    S_TVG_TvgRawSonar(&p, in, p.pu8TvgdData, h[1] % 12, (h[0] & 0x80) != 0, static_cast<WATER_TYPE>(h[2] % 3), h[3]);
    const U32 r = S_DEPTH_u32FindDepth(&p, 1219200 / 1463, 0);
    if (p.u32SamplePeriodMicroSeconds != 0 && r % p.u32SamplePeriodMicroSeconds != 0) __builtin_trap();
  }
  return 0;
}
