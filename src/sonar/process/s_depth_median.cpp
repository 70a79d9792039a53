// Threshold curves, the lock counter filter, peak refinement and the anti-log tables.

#include "sonar/process/s_depth_median.h"

#include <algorithm>
#include <cmath>

#include "sonar/process/s_depth.h"

namespace {

// Derives per-sample thresholds from 25-sample running medians, steadies the tracked peak from
// ping to ping with a lock count, and moves a candidate to the steepest rise in its averaged row.
// The lock state lives in BottomTracker2018: S_DEPTH_u32MedianFilt writes the ring of peaks and
// the count, S_DEPTH_u32MedianFind takes the ring's median through a scratch copy, and
// S_DEPTH_vDecraseLockCount lowers the count alone.
struct Tables {
  U32 power[256];
  U32 amp[256];
  Tables() {
    for (int i = 0; i < 256; i++) {
      power[i] = static_cast<U32>(std::llround(4294967295.0L * std::pow(10.0L, 9.0L * (i - 255) / 255.0L)));
      amp[i] = static_cast<U32>(std::llround(std::pow(2.0L, (i + 68) / 17.0L)));
    }
  }
};
const Tables& tables() {
  static const Tables t;
  return t;
}

U8 clamp8(S64 v) { return static_cast<U8>(std::clamp<S64>(v, 0, 255)); }

// Median of 25 samples data[start + k * step] (samples outside 0..N-1 read as 0).
U8 median25(const U8* data, S64 N, S64 start, S64 step) {
  U8 w[25];
  for (S64 k = 0; k < 25; k++) {
    const S64 j = start + k * step;
    w[k] = (j >= 0 && j < N) ? data[j] : 0;
  }
  return S_DEPTH_u8GetKthSmallest(w, 25, 12);
}

}  // namespace

const U32* const g_pu32AntiLogTable = tables().power;
const U32* const PU32_ANTI_LOG_TABLE_AMP = tables().amp;

// Partitions around a[K] and keeps the side that holds rank k (counted from 0), so the array is
// left reordered. {5, 1, 3} with k = 1 becomes {1, 3, 5} and returns 3.
U8 S_DEPTH_u8GetKthSmallest(U8* a, U32 n, U32 k) {
  if (n == 0 || k >= n) return 0;
  S64 l = 0, m = static_cast<S64>(n) - 1;
  const S64 K = k;
  while (l < m) {
    const U8 x = a[K];
    S64 i = l, j = m;
    do {
      while (a[i] < x) i++;
      while (x < a[j]) j--;
      if (i <= j) {
        std::swap(a[i], a[j]);
        i++;
        j--;
      }
    } while (i <= j);
    if (j < K) l = i;
    if (K < i) m = j;
  }
  return a[K];
}

void S_DEPTH_vMemCopyWithStep(U8* pu8Out, const U8* pu8In, S32 s32InLength, S32 s32OutLength, S32 s32Step) {
  for (S32 k = 0; k < s32OutLength; k++) {
    const S64 j = static_cast<S64>(k) * s32Step;
    pu8Out[k] = (j >= 0 && j < s32InLength) ? pu8In[j] : 0;
  }
}

void S_DEPTH_vMedianThresholdDepthDep2018b(PING_DESCRIPTOR* pPing, U8* thr, const U8* data) {
  const S64 N = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (N <= 0) return;
  // 1. The surface value.
  S64 m = median25(data, N, 0, 10);
  const U8 thr0 = static_cast<U8>(std::max<S64>(m, 10));
  for (S64 j = 0; j <= 120 && j < N; j++) thr[j] = thr0;
  // 2. Running medians every d samples, interpolated between.
  S64 s = 10, h = 120, L = 250, d = 20, q = 120, t = 140;
  // With h = 12 * s the 25 samples are centred on t, and the loop bound keeps them inside the
  // record.
  while (t < N - h) {
    m = median25(data, N, t - h, s);
    thr[t] = static_cast<U8>(std::max<S64>(m, 10));
    const S64 a = thr[q];
    // Slope in 16.16 fixed point. d still equals t - q here because it changes only after the
    // interpolation; from 10 to 30 over 20 samples the slope is 65536, one code per sample.
    const S64 g = ((static_cast<S64>(thr[t]) - a) * 65536) / d;
    for (S64 j = q + 1; j < t; j++) thr[j] = clamp8(a + ((g * (j - q)) >> 16));
    // Window and spacing widen only in the first half of the record: at t = 500, s is 30, h is 360
    // and d reaches 50.
    if (t < N / 2) {
      if (d != 50) d = std::min<S64>(20 + (30 * t - 4200) / 360, 50);
      if (t <= 500) {
        s = (20 * t - 2800) / 360 + 10;
        h = 12 * s;
        L = 25 * s;
      } else if (t <= 1499) {
        s = (t - 500) / 25 + 30;
        h = 12 * s;
        L = 25 * s;
      }
    }
    q = t;
    t = t + d;
  }
  // 3. The tail.
  for (S64 j = q + 1; j < N; j++) thr[j] = static_cast<U8>(std::max<S64>(m, 10));
  // 4. Raise by the mean excess; a threshold stays at most 255 (a wrap would let noise pass).
  if (N - L > 0) {
    U64 D = 0, X = 0, n = 0;
    for (S64 j = 120; j < N - h; j++) {
      const S64 diff = static_cast<S64>(data[j]) - thr[j];
      D += static_cast<U64>(diff < 0 ? -diff : diff);
      if (diff > 0) {
        X += static_cast<U64>(diff);
        n++;
      }
    }
    U8 o = 0;
    // Excesses of 10, 20 and 30 raise the curve by 20. If no sample lies above it, the mean
    // distance below is used.
    if (n > 0) o = static_cast<U8>(X / n);
    else if (N - h - 120 > 0) o = static_cast<U8>(D / static_cast<U64>(N - h - 120));
    for (S64 j = 0; j < N; j++) thr[j] = static_cast<U8>(std::min<U32>(static_cast<U32>(thr[j]) + o, 255));
  }
  // 5. The near-field ramp.
  const U8* raw = pPing->pu8RawSonarData;
  int count = 0;
  for (S64 j = 30; j < std::min<S64>(N, 200) && count <= 10; j++)
    if (raw[j] == 255) count++;
  S64 b;
  if (count > 10) b = thr[0] > 30 ? thr[0] - 30 : 0;
  else b = thr[0] > 15 ? thr[0] - 15 : 0;
  const S64 t200 = thr[std::min<S64>(200, N - 1)];
  // The slope spans 200 samples but only the first 150 are rewritten. With b = 25 and thr[200] =
  // 60, sample 100 gets 25 + 17 = 42.
  const S64 g = ((t200 - b) * 65536) / 200;
  for (S64 j = 0; j < 150 && j < N; j++) thr[j] = clamp8(b + ((g * j) >> 16));
}

// Picks one window size for the whole record from its length, instead of widening with depth.
void S_DEPTH_vMedianThreshold(PING_DESCRIPTOR* pPing, U8* thr, const U8* data) {
  const S64 N = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (N <= 0) return;
  const bool bLong = N > 850;
  const S64 s = bLong ? 30 : 10, h = bLong ? 360 : 120, d = bLong ? 50 : 20, L = bLong ? 750 : 250;
  const bool bScale = pPing->u8Transducer == 8;
  // Transducer 8 scales its medians down, but not below 10: 100 gives 58.
  auto scale = [&](S64 v) { return bScale ? std::max<S64>(static_cast<S64>(v * 0.588235), 10) : v; };
  S64 m = median25(data, N, 0, s);
  const U8 thr0 = static_cast<U8>(std::min<S64>(scale(std::max<S64>(m, 10)), 255));
  for (S64 j = 0; j <= h && j < N; j++) thr[j] = thr0;
  S64 q = h, t = h + d;
  while (t < N - h) {
    m = median25(data, N, t - h, s);
    thr[t] = static_cast<U8>(std::min<S64>(scale(std::max<S64>(m, 10)), 255));
    const S64 a = thr[q];
    const S64 g = ((static_cast<S64>(thr[t]) - a) * 65536) / d;
    // Between two (scaled) medians the curve is interpolated as it stands.
    for (S64 j = q + 1; j < t; j++) thr[j] = clamp8(a + ((g * (j - q)) >> 16));
    q = t;
    t += d;
  }
  for (S64 j = q + 1; j < N; j++) thr[j] = static_cast<U8>(std::min<S64>(scale(std::max<S64>(m, 10)), 255));
  if (N - L > 0) {
    U64 D = 0;
    for (S64 j = h; j < N - h; j++) D += static_cast<U64>(std::abs(static_cast<S64>(data[j]) - thr[j]));
    const U8 o = static_cast<U8>(D / static_cast<U64>(N - L));
    for (S64 j = 0; j < N; j++) thr[j] = static_cast<U8>(std::min<U32>(static_cast<U32>(thr[j]) + o, 255));
  }
}

U32 S_DEPTH_u32MedianFind(BottomTracker2018* t) {
  for (int k = 0; k < 11; k++) t->u32PeakHistTemp[k] = t->u32PeakHist[k];
  U32* a = t->u32PeakHistTemp;
  // Six rounds of selection sort are enough to place the middle one of 11 values.
  for (int p = 0; p <= 5; p++) {
    int best = p;
    for (int k = p + 1; k < 11; k++)
      if (a[k] < a[best]) best = k;
    std::swap(a[p], a[best]);
  }
  return a[5];
}

U32 S_DEPTH_u32MedianFilt(U32 u32NewPeakIndex, BottomTracker2018* t) {
  const U32 nw = u32NewPeakIndex;
  if (t->u32PeakHistIndex > 10) {
    for (U32& x : t->u32PeakHist) x = nw;
    t->u32PeakHistIndex = 0;
    t->u32LastPeakIndex = nw;
    t->u32LockCount = 0;
    return nw;
  }
  const U32 at = t->u32PeakHistIndex;
  t->u32PeakHist[at] = nw;
  t->u32PeakHistIndex = at == 10 ? 0 : at + 1;
  U32 m;
  if (t->u32LockCount == 20) {
    // At full lock the three peaks before this one decide, so the new peak has no vote: 100, 300
    // and 200 give 200.
    U32 a = t->u32PeakHist[(at + 10) % 11], b = t->u32PeakHist[(at + 9) % 11], c = t->u32PeakHist[(at + 8) % 11];
    m = std::max(std::min(a, b), std::min(std::max(a, b), c));
  } else {
    m = S_DEPTH_u32MedianFind(t);
  }
  U32& LC = t->u32LockCount;
  // Strictly within a fifth: a median of 100 accepts 81 to 119. Below 5 the margin is 0 and
  // nothing matches.
  if (m - m / 5 < nw && static_cast<U64>(nw) < static_cast<U64>(m) + m / 5) {
    t->u32LastPeakIndex = nw;
    if (LC < 20) {
      LC++;
      return LC <= 4 ? 1 : nw;
    }
    return nw;
  }
  // At high lock a miss costs one count and repeats the last accepted peak, so four misses bring
  // 20 down to 16. From there a miss costs three and answers with the median, or with 1 once the
  // count is 4 or less.
  if (LC > 16) {
    LC--;
    return t->u32LastPeakIndex;
  }
  if (LC <= 3) {
    LC = 0;
    return 1;
  }
  LC -= 3;
  return LC <= 4 ? 1 : m;
}

// Charges the same penalties as a miss in S_DEPTH_u32MedianFilt, but leaves the history and the
// last peak alone.
void S_DEPTH_vDecraseLockCount(PING_DESCRIPTOR* pPing, BOOLEAN bGraceful) {
  BottomTracker2018* t = S_DEPTH_pGetBottomTracker2018(pPing->Beam);
  if (t == nullptr) return;
  U32& LC = t->u32LockCount;
  if (bGraceful && LC > 16) LC--;
  else LC = LC > 3 ? LC - 3 : 0;
}

U32 S_DEPTH_u32RefinePeakLocation(TARGETCANDIDATE* pCandidates, PING_DESCRIPTOR* pPing, U8 u8SelectedCandidateIndex) {
  const TARGETCANDIDATE& c = pCandidates[u8SelectedCandidateIndex];
  const U8* x = S_DEPTH_pu8ExpAveragedRow(pPing->Beam);
  const S64 S = c.u32StartIndex, P = c.u32PeakIndex;
  if (x == nullptr) return c.u32StartIndex;
  const S64 n = S > 600 ? 40 : S > 300 ? 28 : S >= 30 ? 16 : 10;
  const S64 N = PING_MAX_SAMPLES;
  auto at = [&](S64 j) -> U64 { return (j >= 0 && j < N) ? x[j] : 0; };
  U64 lower = 0, upper = 0;
  for (S64 k = S - n; k < S; k++) lower += at(k);
  for (S64 k = S; k < S + n; k++) upper += at(k);
  S64 best = S;
  U64 bestStep = 0;
  bool bAny = false;
  const U32* amp = PU32_ANTI_LOG_TABLE_AMP;
  for (S64 j = S; j <= P && j < N; j++) {
    if (lower < upper) {
      // Compares the means of the n samples before j and from j on. Means of 17 and 34 give 64 -
      // 32 = 32, while 0 and 17 give only 16, so equal code steps weigh more at higher levels.
      const U64 step = static_cast<U64>(amp[upper / n]) - amp[lower / n];
      if (!bAny || step > bestStep) {
        bAny = true;
        bestStep = step;
        best = j;
      }
    }
    // The unsigned difference may wrap, but the sum still comes out right because the true total
    // is not negative.
    lower += at(j) - at(j - n);
    upper += at(j + n) - at(j);
  }
  return static_cast<U32>(best);
}
