// The filter stage of each ping, noise removal, side-looking sharpening and noise measures.

#include "sonar/process/s_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/store/h_database.h"
#include "core/service/h_tick.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_satconv.h"

// Cleans the raw samples of each ping and keeps the noise figures that later stages use.
// vFilterSonarData is the main path: it moves the beam's noise cut-off, passes the samples through
// the spike filter (or copies them) into the temporary store, and for the lowest beams feeds that
// store into the exponential average. History is held per beam from one ping to the next, so the
// pings of a beam have to arrive in order. The two output stores are shared by the beams, so a
// result must be used before the next ping is filtered. The noise flags and the noise history keep
// separate state of their own.
BOOLEAN bNoiseTooHighFlag[6] = {};

namespace {

constexpr U32 N_BEAMS = 5;
U8 (&s_u8ExponentialAverageData)[N_BEAMS][PING_MAX_SAMPLES] = H_REGION_rMap<U8[N_BEAMS][PING_MAX_SAMPLES]>();
U8 (&s_u8PreviousRawData)[N_BEAMS][PING_MAX_SAMPLES] = H_REGION_rMap<U8[N_BEAMS][PING_MAX_SAMPLES]>();
float s_fPreviousNoiseCutoff[N_BEAMS];
U8 s_u8TemporaryStore[PING_MAX_SAMPLES];
U8 s_u8ExpAveragedData[PING_MAX_SAMPLES];
BOOLEAN s_bExpAverageSelect = TRUE;
U32 s_u32ExpAverageFactor = 3;

U32 s_u32DampedNoiseValue[4];
U32 s_TimeStamps[4];
// A flag is raised at threshold + 25 and the damped value never exceeds 255, so with these numbers
// only beam 0 (raised at 170) can be flagged; 255 would need 280.
const U8 u8NoiseThreshold[4] = {145, 255, 255, 255};

U8 s_u8HFNoiseLevel[5], s_u8LFNoiseLevel[5];
U32 s_u32HFNoiseIndex, s_u32LFNoiseIndex, s_u32HFNoiseCount;
U32 s_u32HighNoiseCount, s_u32LowNoiseCount;

// The weights of each kernel add up to 4 (for example 8 - 4 x 1), which the shift by 2 in the row
// filter divides out, so flat areas keep their level at each strength.
const int sharpFilter1_low[9] = {0, -1, 0, -1, 8, -1, 0, -1, 0};
const int sharpFilter1_med[9] = {0, -2, 0, -2, 12, -2, 0, -2, 0};
const int sharpFilter1_high[9] = {0, -3, 0, -3, 16, -3, 0, -3, 0};

constexpr U32 MAX_ROW = 1024;

// The result of the fetch is ignored: v starts as the default, which is returned whenever the
// fetch leaves it untouched.
U32 fetchU32(const char (&id)[5], U32 u32Default) {
  U32 v = u32Default;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

}  // namespace

U8* S_FILTER_pu8TemporaryStore(void) { return s_u8TemporaryStore; }
U8* S_FILTER_pu8ExpAveragedData(void) { return s_u8ExpAveragedData; }
BOOLEAN S_FILTER_bExpAverageSelect(void) { return s_bExpAverageSelect; }
void S_FILTER_vSetExpAverage(BOOLEAN bSelect, U32 u32Factor) {
  s_bExpAverageSelect = bSelect ? TRUE : FALSE;
  s_u32ExpAverageFactor = u32Factor;
}
float S_FILTER_fTrackedNoiseCutoff(BEAM Beam) { return Beam < N_BEAMS ? s_fPreviousNoiseCutoff[Beam] : 0.0f; }

void vFilterSonarData(PING_DESCRIPTOR* pReturn, U32* pu32NoiseCutoff) {
  const U32 nf = fetchU32("YSNF", 25);
  const U32 zc = fetchU32("SSZC", 0);
  // A beam outside the arrays shares the history of BEAM_DI.
  const BEAM b = pReturn->Beam < N_BEAMS ? pReturn->Beam : BEAM_DI;
  const U32 n = std::min(pReturn->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (pu32NoiseCutoff != nullptr) {
    // Setting 0 restarts the tracking from 0, so a later non-zero setting climbs again from there.
    if (nf == 0) {
      s_fPreviousNoiseCutoff[b] = 0.0f;
      *pu32NoiseCutoff = zc;
    } else {
      // The setting counts in fiftieths of the gap between noise and peak: with noise 40, peak 90
      // and setting 25 the target is 40 + 0.5 x 50 = 65, and setting 50 lands on the peak.
      const double noise = pReturn->u8NoiseLevel, peak = pReturn->u8PeakNoiseLevel;
      // In double: a setting of any size gives a finite target, converted with saturation.
      const double target = std::trunc(noise + static_cast<double>(nf) * 0.02 * (peak - noise));
      // The cut-off moves only part of the way per ping. From 0 towards 65 the step is capped at
      // 20 and weighted 0.15 for a gap of 50, a rise of 3. A fall has no cap but a weight of 0.04:
      // from 65 to 40 it drops by 1. Because the difference is truncated, movement stops once the
      // target is less than 1 away.
      const double d = std::trunc(target - static_cast<double>(s_fPreviousNoiseCutoff[b]));
      double step = d > 20.0 ? 20.0 : d;
      double w;
      if (step <= 0.0) w = 0.04;
      else if (peak - noise > 20.0) w = 0.15;
      else w = nf == 125 ? 0.9 : 0.6;
      s_fPreviousNoiseCutoff[b] = static_cast<float>(static_cast<double>(s_fPreviousNoiseCutoff[b]) + step * w);
      *pu32NoiseCutoff = std::max(zc, S_SATCONV_Trunc<U32>(s_fPreviousNoiseCutoff[b]));
    }
  }
  // The raw samples are still saved as history while the spike filter is off, so that it compares
  // with the latest ping when it is turned on again.
  if (nf == 0) {
    s_bExpAverageSelect = FALSE;
    memcpy(s_u8TemporaryStore, pReturn->pu8RawSonarData, n);
    memcpy(s_u8PreviousRawData[b], pReturn->pu8RawSonarData, n);
  } else {
    if (b <= BEAM_200KHZ) s_bExpAverageSelect = TRUE;
    S_FILTER_v2of2Filter(n, pReturn->pu8RawSonarData, s_u8PreviousRawData[b], s_u8TemporaryStore, FALSE);
  }
  // The average is updated whatever the select switch says. The factor is limited before the cast,
  // since 256 would otherwise become 0; a factor of 0 or 1 makes the call return without writing.
  if (b <= BEAM_200KHZ)
    S_FILTER_vGetExponentialAverageData(n, b, s_u8TemporaryStore, s_u8ExpAveragedData,
                                        static_cast<U8>(std::min<U32>(s_u32ExpAverageFactor, 255)));
}

// Passes a sample only if it is less than 5/4 of the one at the same place in the previous ping,
// otherwise the previous one. After 100, an input of 124 passes but 125 gives 100; after 0 the
// output is 0, so an echo has to appear in two pings. The minimum variant takes the smaller of the
// two.
void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput, U8* pu8Output, BOOLEAN bMinFilter) {
  for (U32 i = 0; i < u32NumberOfSamples; i++) {
    const U8 in = pu8Input[i], prev = pu8PrevInput[i];
    if (bMinFilter) pu8Output[i] = std::min(in, prev);
    else pu8Output[i] = (static_cast<U32>(in) < static_cast<U32>(prev) * 5 / 4) ? in : prev;
    // History takes the input, not the output; storing the output would hold a new echo at 0 for
    // good.
    pu8PrevInput[i] = in;
  }
}

void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam, const U8* pu8RawSonarData,
                                         U8* pu8DecayedAverageData, U8 u8AveragingFactor) {
  if (pu8RawSonarData == nullptr || pu8DecayedAverageData == nullptr || u8AveragingFactor <= 1 ||
      u32NumberOfSamples == 0 || Beam >= N_BEAMS)
    return;
  const U32 f = u8AveragingFactor;
  U8* state = s_u8ExponentialAverageData[Beam];
  const U32 n = std::min(u32NumberOfSamples, PING_MAX_SAMPLES);
  for (U32 i = 0; i < n; i++) {
    // Both divisions truncate, so the sum fits 8 bits but settles slightly low. With factor 3, an
    // input of 90 on a state of 0 gives 30, then 20 + 30 = 50; inputs below the factor add
    // nothing.
    const U32 v = static_cast<U32>(state[i]) * (f - 1) / f + static_cast<U32>(pu8RawSonarData[i]) / f;
    pu8DecayedAverageData[i] = static_cast<U8>(v);
    state[i] = static_cast<U8>(v);
  }
}

// Clears the averages of the beams only; the spike filter's history and the tracked cut-offs stay.
void S_FILTER_vInitExponentialAverageData(void) { memset(s_u8ExponentialAverageData, 0, sizeof s_u8ExponentialAverageData); }

void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn, U8* pu8FilterOut,
                            U8 u8NoiseLevel) {
  // One buffer decides and the other supplies the value, so a differently filtered copy can be
  // masked. A sample equal to the level is kept.
  for (U32 i = 0; i < u32NumberOfSamples; i++) pu8FilterOut[i] = pu8NoiseIn[i] < u8NoiseLevel ? 0 : pu8FilterIn[i];
}

void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData, U8* pu8FilteredData,
                                     U8* pu8PreviousRawData, BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel) {
  for (U32 i = 0; i < u32NumberOfSamples; i++) {
    const U8 s = pu8RawSonarData[i];
    if (s < u8BackgroundNoiseLevel) {
      pu8FilteredData[i] = 0;
      // Zeroed history makes the first sample above the level come out as 0 when the 2-of-2 filter
      // is active, so the echo must repeat.
      pu8PreviousRawData[i] = 0;
    } else if (b2Of2FilterActive) {
      const U8 prev = pu8PreviousRawData[i];
      pu8FilteredData[i] = (static_cast<U32>(s) < static_cast<U32>(prev) * 5 / 4) ? s : prev;
      pu8PreviousRawData[i] = s;
    } else {
      pu8FilteredData[i] = s;
      pu8PreviousRawData[i] = s;
    }
  }
}

void S_FILTER_v2D_Latiview_Filter(U32 u32NumberOfSamples, U8* pu8In, U8* pu8Out, FILTER_TYPE eFilter, S32* ps32Line,
                                  U8* pu8FilterBuffer, U32 u32PixelsInRow) {
  if (u32NumberOfSamples < 1) return;
  const S32 idx = *ps32Line;
  // Rows that cannot be sharpened pass straight through without entering the ring or moving the
  // line index, and are cut to MAX_ROW pixels.
  if (eFilter == NO_FILTER || eFilter > SHARP_FILTER_1H || idx < 0 || idx > 2 || u32NumberOfSamples > MAX_ROW ||
      u32PixelsInRow < u32NumberOfSamples) {
    const U32 n = std::min(u32NumberOfSamples, MAX_ROW);
    if (pu8In != pu8Out) memmove(pu8Out, pu8In, n);
    return;
  }
  const int* k = eFilter == SHARP_FILTER_1L ? sharpFilter1_low : eFilter == SHARP_FILTER_1M ? sharpFilter1_med : sharpFilter1_high;
  const U32 n = u32NumberOfSamples;
  // The buffer holds three rows of u32PixelsInRow bytes. With index 0 the newest row is 0, the
  // previous one 2 and the oldest 1, which the advanced index overwrites on the next call.
  U8* newest = pu8FilterBuffer + static_cast<U32>(idx) * u32PixelsInRow;
  U8* prev = pu8FilterBuffer + static_cast<U32>((idx + 2) % 3) * u32PixelsInRow;
  U8* oldest = pu8FilterBuffer + static_cast<U32>((idx + 1) % 3) * u32PixelsInRow;
  // The input is saved before any output is written, so both may be the same buffer.
  memcpy(newest, pu8In, n);
  for (U32 i = 1; i + 1 < n; i++) {
    int sum = 0;
    for (int c = 0; c < 3; c++) {
      sum += k[c] * oldest[i - 1 + c];
      sum += k[3 + c] * prev[i - 1 + c];
      sum += k[6 + c] * newest[i - 1 + c];
    }
    // With the low kernel, a centre of 100 among four neighbours of 80 gives (800 - 320) >> 2 =
    // 120.
    const int v = sum < 0 ? 0 : (sum >> 2);
    pu8Out[i] = static_cast<U8>(std::min(v, 255));
  }
  // The end pixels lack a neighbour and are taken unsharpened from the same delayed row.
  pu8Out[0] = prev[0];
  pu8Out[n - 1] = prev[n - 1];
  *ps32Line = (idx + 1) % 3;
}

const S8* S_MATCHEDFILTER_ps8Weights(U32 u32Duration) {
  // One row per pulse duration d (samples): half a cosine period over d samples, then zeros.
  static S8 as8FilterWeights[127][64];
  // Filled once, on the first call. Durations above 64 keep only the first 64 weights of their
  // curve; duration 2 gives 90, 90.
  static const bool bInit = [] {
    for (int d = 1; d <= 127; d++)
      for (int k = 0; k < 64; k++)
        as8FilterWeights[d - 1][k] =
            k < d ? static_cast<S8>(std::lround(127.0 * std::sin(3.14159265358979 * (k + 0.5) / d))) : 0;
    return true;
  }();
  (void)bInit;
  return as8FilterWeights[std::clamp<U32>(u32Duration, 1, 127) - 1];
}

void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength, U32 u32TxFrequencyHertz,
                             U8 u8TxCycles, U8 u8PulseStretchingFactor) {
  U64 d = 0;
  if (u32TxFrequencyHertz != 0) {
    // 64-bit arithmetic is needed because the products exceed 32 bits; adding fq / 2 rounds to the
    // nearest duration.
    const U64 fq = static_cast<U64>(u32TxFrequencyHertz) * 1664;
    d = (static_cast<U64>(u8PulseStretchingFactor) * u8TxCycles * 1000000 + fq / 2) / fq;
  }
  d = std::min<U64>(d, 127);
  // A zero frequency leaves d at 0 and also ends here as a plain copy.
  if (d < 2) {
    memmove(pu8Output, pu8Input, u32OutLength);
    return;
  }
  const S8* w = S_MATCHEDFILTER_ps8Weights(static_cast<U32>(d));
  for (U32 i = 0; i < u32OutLength; i++) {
    // The window looks forward from i and shrinks near the end so that it never reads past the
    // input. As later outputs need only later samples, filtering in place works.
    const U32 m = std::min<U32>(64, u32OutLength - i);
    S32 sum = 0;
    for (U32 k = 0; k < m; k++) sum += w[k] * pu8Input[i + k];
    if (sum < 0) sum += 127;
    pu8Output[i] = static_cast<U8>(sum / 128);
  }
}

U8 S_NOISE_u8Measure(PING_DESCRIPTOR* pPing, U8* pu8Max) {
  const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (n == 0) return 255;
  const U32 p = pPing->u32SamplePeriodMicroSeconds;
  // Leaves out the first 832 microseconds, 52 samples at a period of 16. At least the last sample
  // is measured, even for a short ping or a period of 0.
  const U32 skip = std::min(n - 1, p == 0 ? n - 1 : 832 / p);
  U64 sum = 0;
  U8 mx = 0;
  for (U32 i = skip; i < n; i++) {
    sum += pPing->pu8RawSonarData[i];
    mx = std::max(mx, pPing->pu8RawSonarData[i]);
  }
  if (pu8Max != nullptr) *pu8Max = mx;
  const U32 cnt = n - skip;
  return cnt == 0 ? 255 : static_cast<U8>(std::min<U64>(sum / cnt, 255));
}

void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM Beam, U8 u8NoiseMeasure) {
  if (Beam > 3) return;
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // Unsigned subtraction keeps the elapsed time right when the millisecond timer wraps.
  const U32 ms = now - s_TimeStamps[Beam];
  U32& v = s_u32DampedNoiseValue[Beam];
  if (u8NoiseMeasure > v) {
    v = u8NoiseMeasure;
  } else if (ms == 0) {
    v = v * 5 / 6;
  } else {
    // A louder measure is taken at once, while the decay depends on elapsed time: after 100 ms k
    // is 5, so 180 falls to 150; after more than 500 ms k is 0 and the value drops to 0.
    const U32 k = 500 / ms;
    v = static_cast<U32>(static_cast<U64>(v) * k / (k + 1));
  }
  s_TimeStamps[Beam] = now;
  // The gap of 25 between raising and clearing stops the flag from flickering: beam 0 raises it at
  // 170 and clears it at 145.
  if (bNoiseTooHighFlag[Beam]) {
    if (v <= u8NoiseThreshold[Beam]) bNoiseTooHighFlag[Beam] = FALSE;
  } else if (v >= static_cast<U32>(u8NoiseThreshold[Beam]) + 25) {
    bNoiseTooHighFlag[Beam] = TRUE;
  }
}

void vAddToNoiseHistory(PING_DESCRIPTOR* pReturn) {
  if (pReturn->Beam == BEAM_LF) {
    s_u8LFNoiseLevel[s_u32LFNoiseIndex] = pReturn->u8NoiseLevel;
    s_u32LFNoiseIndex = (s_u32LFNoiseIndex + 1) % 5;
    return;
  }
  if (pReturn->Beam != BEAM_200KHZ) return;
  s_u8HFNoiseLevel[s_u32HFNoiseIndex] = pReturn->u8NoiseLevel;
  s_u32HFNoiseIndex = (s_u32HFNoiseIndex + 1) % 5;
  U32 sum = 0;
  for (U8 x : s_u8HFNoiseLevel) sum += x;
  bool bHigh = false;
  // The first five pings only fill the ring and count as low noise. After that, high means a sum
  // of at least 255, since the average is truncated.
  if (s_u32HFNoiseCount < 5) s_u32HFNoiseCount++;
  else bHigh = sum / 5 > 50;
  if (bHigh) {
    // The counts need not be consecutive: a ping of the other kind does not reset them, only the
    // other count passing 5 does. It therefore takes six pings of a kind to change the flag, which
    // is then set again on each further one.
    if (++s_u32HighNoiseCount > 5) {
      s_u32LowNoiseCount = 0;
      S_DEPTH_vSetEnergyCriteriaFlag(TRUE);
    }
  } else if (++s_u32LowNoiseCount > 5) {
    s_u32HighNoiseCount = 0;
    S_DEPTH_vSetEnergyCriteriaFlag(FALSE);
  }
}
