// The bottom tracker: threshold, target search, target tests, candidate choice and smoothing.

#include "sonar/process/s_depth.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "core/store/h_database.h"
#include "sonar/process/s_satconv.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {

constexpr U32 N_BEAMS = 5;
// Only the first five of the 50 columns of the depth and time rings are used; nIndex wraps after 4
// to match.
constexpr U32 RING = 5;

U8 s_u8ExpAveragedData[3][PING_MAX_SAMPLES];
BOOLEAN s_bInitialized[3];
U32 s_u32ExpAvSamples[3];
// Shared by all beams and overwritten by each ping that gets as far as the threshold step, so two
// calls of the depth search must not overlap.
U8 u8Threshold[PING_MAX_SAMPLES];
BottomTracker2018 bottomTrackerData[N_BEAMS];
BOOLEAN s_bBottomTracker2018Initialized = FALSE;
BOTTOMTRACKER BottomTrackerInfo[N_BEAMS];
U32 u32Depth[N_BEAMS][50];
U32 u32Timestamp[N_BEAMS][50];
int nIndex[N_BEAMS];
TARGETCANDIDATE s_aLastCandidates[BOTTOM_CANDIDATES];
U32 s_u32LastCandidates;

const U8 kSetS[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};

// The values of one ping: p is the sample period in microseconds, c the speed of sound in metres
// per second, N the sample count. Both p and c must be nonzero, which S_DEPTH_u32FindDepth
// ensures.
struct Ctx {
  PING_DESCRIPTOR* pPing;
  const U8* data;
  const U8* raw;
  U32 N;
  U32 p;
  U32 c;
  bool bArray;
  float fOffsetFeet;
  // In single mode only element 0 belongs to this ping; the rest may be left from an earlier one.
  U8 thr(U32 i) const { return bArray ? u8Threshold[i] : u8Threshold[0]; }
  // Sample index of a depth of d feet below the transducer, rounded to the nearest sample.
  U32 idxFeet(double d) const {
    double off = fOffsetFeet;
    if (!std::isfinite(off)) off = 0.0;
    // 609600 is two ways times 0.3048 m per foot times 10^6 microseconds. With c 1500, p 100 and
    // no offset, 10 feet give 4064 microseconds and (4064 + 50) / 100 = sample 41.
    const U64 t = S_SATCONV_Trunc<U32>((off + d) * 609600.0 / c);
    return static_cast<U32>(std::min<U64>((t + p / 2) / p, 0xFFFFFFFF));
  }
  float metres(U32 k) const { return static_cast<float>(p) * static_cast<float>(k) * static_cast<float>(c) * 5e-7f; }
};

// Requires a minimum echo length that grows with depth, in zones split at 10 and 20 feet: at
// 200000 Hz a peak between them needs 400 microseconds. Frequencies of exactly 100000 or 250000,
// or from 500000 up, match no row and pass.
bool elongationOk(const Ctx& x, const TARGETCANDIDATE& t) {
  const U32 i10 = x.idxFeet(10), i20 = x.idxFeet(20);
  const int zone = t.u32PeakIndex < i10 ? 0 : t.u32PeakIndex < i20 ? 1 : 2;
  const U32 f = x.pPing->u32TransmitFrequencyHertz;
  static const U32 kLow[3] = {300, 600, 800}, kMid[3] = {200, 400, 600}, kHighS[3] = {200, 400, 600},
                   kHigh[3] = {100, 200, 300};
  const U32* row = nullptr;
  if (f <= 99999) row = kLow;
  else if (f >= 100001 && f <= 249999) row = kMid;
  else if (f >= 250001 && f <= 499999)
    row = std::find(std::begin(kSetS), std::end(kSetS), x.pPing->u8Transducer) != std::end(kSetS) ? kHighS : kHigh;
  return row == nullptr || t.u32ElongationMicroSeconds >= row[zone];
}

// Rejects a ragged echo by counting how often the samples change sides of the threshold; a sample
// equal to it changes nothing. Ten crossings need a span of at least 30 samples, and more than 45
// fail at any length. The end e is exclusive.
bool noiseOk(const Ctx& x, const TARGETCANDIDATE& t, U32 e) {
  if (e <= t.u32StartIndex) return true;
  U32 crossings = 0;
  bool above = x.data[t.u32StartIndex] > x.thr(t.u32StartIndex);
  for (U32 j = t.u32StartIndex + 1; j < e; j++) {
    const U8 th = x.thr(j);
    if (x.data[j] > th) {
      if (!above) crossings++;
      above = true;
    } else if (x.data[j] < th) {
      if (above) crossings++;
      above = false;
    }
  }
  if (crossings > 45) return false;
  return static_cast<U64>(t.u32StopIndex - t.u32StartIndex) >= 3ull * crossings;
}

// The target search from s: fills the candidate list.
void findTargets(const Ctx& x, U32 s, bool bHaveLower, float fManualLowerDepth, TARGETCANDIDATE* list, U32* pCount) {
  const U32* alog = g_pu32AntiLogTable;
  U32 i = s;
  const U32 i4 = x.idxFeet(4);
  while (i < x.N) {
    const float d = x.metres(i);
    // The window holds 2L samples and shift is its base-2 logarithm, so sum >> shift is the mean.
    // The width grows with depth and stays fixed until this target ends.
    S64 L;
    int shift;
    if (d > 750) L = 32, shift = 6;
    else if (d > 500) L = 16, shift = 5;
    else if (d > 250) L = 8, shift = 4;
    else L = 4, shift = 3;
    const S64 limit = static_cast<S64>(x.N) - L;
    auto at = [&](S64 k) -> U32 { return x.data[k < 0 ? 0 : (k >= x.N ? x.N - 1 : k)]; };
    U32 sum = 0;
    for (S64 k = static_cast<S64>(i) - L; k < static_cast<S64>(i) + L; k++) sum += at(k);
    // Moves the window one sample on, so it must run before the index is raised. With L 4 at index
    // 10 the window is 6-13; adding 14 and dropping 6 makes it 7-14.
    auto slide = [&](S64 from) { sum = sum + at(from + L) - at(from - L); };
    while (static_cast<S64>(i) < limit && (sum >> shift) < x.thr(i)) {
      slide(i);
      i++;
    }
    if (static_cast<S64>(i) >= limit) return;
    TARGETCANDIDATE t{};
    t.u32StartIndex = i;
    t.u8TVGPeak = x.data[i];
    t.u8RawPeak = x.raw[i];
    t.u32PeakIndex = i;
    U32 j = i;
    for (;;) {
      const U32 avg = sum >> shift;
      // The mean is at or above the threshold whenever the loop body runs, so the subtraction
      // cannot wrap below zero.
      t.u64Energy += alog[std::min<U32>(avg - x.thr(j), 255)];
      t.u64EnergyTotal += alog[x.data[j]];
      t.u8TVGPeak = std::max(t.u8TVGPeak, x.data[j]);
      // The strict comparison keeps the earliest of equal raw peaks.
      if (x.raw[j] > t.u8RawPeak) {
        t.u8RawPeak = x.raw[j];
        t.u32PeakIndex = j;
      }
      slide(j);
      j++;
      if (static_cast<S64>(j) >= limit || (sum >> shift) < x.thr(j)) break;
    }
    const U32 e = j;
    t.u32StopIndex = e - 1;
    t.u32ElongationMicroSeconds = static_cast<U32>(std::min<U64>(static_cast<U64>(e - t.u32StartIndex) * x.p, 0xFFFFFFFF));
    // Set before the tests, so a rejected target is also skipped and the search moves on.
    i = e;
    const U8 rp = x.raw[t.u32PeakIndex];
    // A peak at 4 feet or shallower needs a raw value above 230; strictly shallower ones also pass
    // above 210 in pings of 1500 samples or more.
    if (i4 >= t.u32PeakIndex && !(rp > 230 || (i4 > t.u32PeakIndex && rp > 210 && x.N > 1499))) continue;
    if (!elongationOk(x, t)) continue;
    if (!noiseOk(x, t, e)) continue;
    if (x.bArray && bHaveLower) {
      // The limit falls with depth, for example to 127.5 at sample 10000. Beyond the manual lower
      // depth, a peak whose threshold exceeds it is dropped.
      const double lim = 255.0 / (1.0 + 0.0001 * t.u32PeakIndex);
      if (u8Threshold[t.u32PeakIndex] > lim && x.metres(t.u32PeakIndex) > fManualLowerDepth) continue;
    }
    S_DEPTH_vAddCandidateToList(list, pCount, &t, BOTTOM_CANDIDATES);
  }
}

void initTrackers() {
  for (BottomTracker2018& t : bottomTrackerData) {
    t.u32PeakHistIndex = PEAK_HIST_EMPTY;
    t.u32LockCount = 0;
  }
  s_bBottomTracker2018Initialized = TRUE;
}

}  // namespace

BottomTracker2018* S_DEPTH_pGetBottomTracker2018(BEAM Beam) { return Beam < N_BEAMS ? &bottomTrackerData[Beam] : nullptr; }
BOTTOMTRACKER* S_DEPTH_pGetBottomTrackerInfo(BEAM Beam) { return Beam < N_BEAMS ? &BottomTrackerInfo[Beam] : nullptr; }
const U8* S_DEPTH_pu8ExpAveragedRow(BEAM Beam) { return Beam < 3 ? s_u8ExpAveragedData[Beam] : nullptr; }
const U8* S_DEPTH_pu8Threshold(void) { return u8Threshold; }
const TARGETCANDIDATE* S_DEPTH_pGetLastCandidates(U32* pu32Count) {
  if (pu32Count != nullptr) *pu32Count = s_u32LastCandidates;
  return s_aLastCandidates;
}

void S_DEPTH_vReset(void) {
  memset(s_u8ExpAveragedData, 0, sizeof s_u8ExpAveragedData);
  memset(s_bInitialized, 0, sizeof s_bInitialized);
  memset(s_u32ExpAvSamples, 0, sizeof s_u32ExpAvSamples);
  memset(u8Threshold, 0, sizeof u8Threshold);
  memset(bottomTrackerData, 0, sizeof bottomTrackerData);
  memset(BottomTrackerInfo, 0, sizeof BottomTrackerInfo);
  memset(u32Depth, 0, sizeof u32Depth);
  memset(u32Timestamp, 0, sizeof u32Timestamp);
  memset(nIndex, 0, sizeof nIndex);
  s_u32LastCandidates = 0;
  // Must follow the memsets, which would overwrite the empty-history mark.
  initTrackers();
}

U32 S_DEPTH_u32FindDepth(PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds, U32 /*u32StopSearchMicroSeconds*/) {
  if (!s_bBottomTracker2018Initialized) initTrackers();
  const BEAM b = pPing->Beam;
  const U32 p = pPing->u32SamplePeriodMicroSeconds;
  const U32 N = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  // Cleared before the early returns, so a ping without a result does not report the previous
  // ping's candidates.
  s_u32LastCandidates = 0;
  if (p == 0 || b >= N_BEAMS || N == 0) return 0;
  const U8* data = pPing->pu8TvgdData;
  const U8* raw = pPing->pu8RawSonarData;
  // An all-zero ping shows nothing and changes no state.
  U64 sum = 0;
  U32 nonZero = 0;
  for (U32 i = 0; i < N; i++)
    if (data[i] != 0) {
      sum += data[i];
      nonZero++;
    }
  if (nonZero == 0) return 0;
  // The exponential average of the raw samples (beams 0-2).
  if (b < 3) {
    U8* row = s_u8ExpAveragedData[b];
    if (!s_bInitialized[b]) {
      memcpy(row, raw, N);
      memset(row + N, 0, PING_MAX_SAMPLES - N);
      s_bInitialized[b] = TRUE;
    } else {
      const U32 m = s_u32ExpAvSamples[b];
      // Each sample moves halfway to the new value: 50 averaged with raw 100 gives 75. Samples
      // beyond the previous length have no history and are copied, and those beyond the new length
      // are zeroed.
      for (U32 i = 0; i < std::min(m, N); i++) row[i] = static_cast<U8>((raw[i] + row[i]) >> 1);
      for (U32 i = m; i < N; i++) row[i] = raw[i];
      for (U32 i = N; i < m; i++) row[i] = 0;
    }
    s_u32ExpAvSamples[b] = N;
  }
  float fManualLowerDepth = 0.0f;
  const bool bHaveLower = H_DATABASE_bFetchFloat(FCID("YSLD"), &fManualLowerDepth, nullptr, nullptr) != FALSE;
  Ctx x{pPing, data, raw, N, p, g_u32SpeedOfSoundInWater.load() == 0 ? 1 : g_u32SpeedOfSoundInWater.load(), false,
        pPing->fDepthOffsetFeet};
  if ((b == BEAM_LF || b == BEAM_200KHZ || b == BEAM_DI) && N > 300) {
    S_DEPTH_vMedianThresholdDepthDep2018b(pPing, u8Threshold, data);
    x.bArray = true;
  } else {
    // The mean of the nonzero samples, rounded up: a sum of 10 over 4 samples gives 3.
    u8Threshold[0] = static_cast<U8>((sum + nonZero - 1) / nonZero);
  }
  U32 s = u32StartSearchMicroSeconds / p;
  // An early start is halved, for example from 30 to 15, unless one of raw samples 5-14 is above
  // 240.
  if (s <= 32) {
    bool bLoud = false;
    for (U32 i = 5; i <= 14 && i < N; i++) bLoud = bLoud || raw[i] > 240;
    if (!bLoud) s /= 2;
  }
  TARGETCANDIDATE list[BOTTOM_CANDIDATES];
  U32 count = 0;
  findTargets(x, s, bHaveLower, fManualLowerDepth, list, &count);
  memcpy(s_aLastCandidates, list, sizeof(TARGETCANDIDATE) * count);
  s_u32LastCandidates = count;
  // Returns before the smoothing ring is written, so earlier depths stay in it.
  if (count == 0) {
    S_DEPTH_vDecraseLockCount(pPing, TRUE);
    return 0;
  }
  // The choice of candidate.
  U32 k;
  U64 sel;
  if (b <= BEAM_200KHZ) {
    k = S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, pPing, count, &bottomTrackerData[b]);
    if (k == DEPTH_NO_CANDIDATE || k >= count) {
      k = DEPTH_NO_CANDIDATE;
      sel = 0;
    } else {
      const U32 f = S_DEPTH_u32MedianFilt(list[k].u32PeakIndex, &bottomTrackerData[b]);
      // The guard keeps a zero filter result from wrapping to a huge index.
      sel = f == 0 ? 0 : f - 1;
    }
  } else {
    BOTTOMTRACKER* B = &BottomTrackerInfo[b];
    k = S_DEPTHALGORITHMS_u8WindowTest(list, count, p, B, TRUE, pPing->u32TimeStampMilliSeconds, S_DEPTH_bEnergyCriteriaFlag());
    // With no match, a locked counter of 4 or more holds the last locked depth; otherwise the ping
    // has no choice.
    if (k == DEPTH_NO_CANDIDATE) k = B->u8LockedCounter <= 3 ? DEPTH_NO_CANDIDATE : DEPTH_HOLD;
    U32 shallowest = 0;
    for (U32 i = 1; i < count; i++)
      if (list[i].u32StartIndex < list[shallowest].u32StartIndex) shallowest = i;
    // list[0] has the most energy, not the least depth, so the shallowest start is searched for
    // separately.
    if (static_cast<U64>(list[0].u32StartIndex) * p <= 10399 && list[shallowest].u8RawPeak > 229) {
      const U8 r = S_DEPTHALGORITHMS_u8SecondReturnTest(list, count, p, B, FALSE, TRUE);
      if (r != DEPTH_NO_CANDIDATE) k = r;
    }
    // A hold is a marker, not a list index, so it is handled before the range check.
    if (k == DEPTH_HOLD) sel = B->u32LastLockedDepthMicroseconds / p;
    else if (k == DEPTH_NO_CANDIDATE || k >= count) k = DEPTH_NO_CANDIDATE, sel = 0;
    else if (b == BEAM_DI) sel = list[k].u32PeakIndex > 7 ? list[k].u32PeakIndex - 7 : 0;
    else sel = list[k].u32StartIndex;
  }
  // A weak choice shallower than 4 feet becomes 0, meaning no depth. Held depths are exempt
  // because k is then no list index.
  if (k < count && x.idxFeet(4) > sel && list[k].u8RawPeak < (N > 1499 ? 230 : 210)) sel = 0;
  // Smoothing over the beam's last five choices, weighted by their age.
  const U32 now = pPing->u32TimeStampMilliSeconds;
  u32Depth[b][nIndex[b]] = static_cast<U32>(std::min<U64>(sel, 0xFFFFFFFF));
  u32Timestamp[b][nIndex[b]] = now;
  nIndex[b] = nIndex[b] >= 4 ? 0 : nIndex[b] + 1;
  U32 A = 0;
  // The unsigned difference stays right when the millisecond clock wraps.
  for (U32 j = 0; j < RING; j++) A = std::max(A, now - u32Timestamp[b][j]);
  // Weights fall with age: ages 0, 100, 200, 300 and 400 give I = 500 and weights 500 to 100. No
  // entry used is older than I, so the weight cannot wrap.
  const U64 I = std::min<U64>(static_cast<U64>(A) + A / 4, 500);
  U64 sw = 0, sdw = 0;
  for (U32 j = 0; j < RING; j++) {
    const U64 age = now - u32Timestamp[b][j];
    // Zero depths carry no weight, so a ping without a choice can still return the mean of recent
    // ones.
    if (u32Depth[b][j] == 0 || age >= 500) continue;
    const U64 w = I - age;
    sw += w;
    sdw += static_cast<U64>(u32Depth[b][j]) * w;
  }
  // All five entries of this very time stamp weigh nothing: the choice itself stands.
  const U64 result = sw == 0 ? sel : (sdw + sw / 2) / sw;
  // The cap is the largest multiple of p that fits in 32 bits.
  return static_cast<U32>(std::min<U64>(result * p, 0xFFFFFFFFull / p * p));
}
