// The lock tracker of the 2D beams, the depth-window tracker of the imaging beams, the
// second-return test, the standard depth ranges and the minimum-slope table.

#include "sonar/process/s_depthalgorithms.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sonar/process/s_satconv.h"
#include "sonar/ping/t_n_ping_sched.h"

// Decides which echo candidate of a ping is the bottom, and picks display ranges and slope limits
// for a depth. The two trackers return a candidate's index or DEPTH_NO_CANDIDATE and carry their
// state between pings. The first works in sample indices and builds on the lock count and last
// peak that S_DEPTH_u32MedianFilt maintains. The second stores depths as echo times in
// microseconds and divides by the sample period to compare them with candidates, so its lock
// survives a change of period.
const SLOPETESTVALUE g_BottomSlopeTestValues[4] = {{5, 240}, {4, 800}, {3, 2240}, {2, 0xFFFFFFFF}};

namespace {

// Each table must stay in ascending order, because the selection takes the first entry above the
// scaled depth.
const U16 u16StandardDepthRangesFeet[] = {6,   10,  16,  20,   30,   40,   60,   80,   100,  120,  160,
                                          200, 240, 320, 400,  480,  600,  800,  1000, 1200, 1400, 1600,
                                          1800, 2000, 2200, 2400, 2600, 2800, 3000, 3200, 3280};
const U16 u16StandardDepthRangesMetres[] = {2,   4,   6,   8,   10,  12,  16,  20,  24,  30,  40,  50,  60, 80,
                                            100, 120, 160, 200, 240, 280, 300, 400, 500, 600, 700, 800, 900, 1000};
const U16 u16StandardDepthRangesFathoms[] = {2,  3,  5,   8,   10,  15,  20,  25,  30,  35,  40,  60,  70,
                                             90, 100, 120, 160, 200, 250, 300, 350, 400, 450, 500, 545};
static_assert(std::size(u16StandardDepthRangesFeet) == 31 && std::size(u16StandardDepthRangesMetres) == 28 &&
              std::size(u16StandardDepthRangesFathoms) == 25);

BOOLEAN s_bIceMode = FALSE;

// Strictly within 20 % of v.
bool within20(U64 x, U64 v) { return x > v - v / 5 && x < v + v / 5; }

// A speed of 0 is replaced by 1 because the callers divide by it.
U32 speed() { return g_u32SpeedOfSoundInWater.load() == 0 ? 1 : g_u32SpeedOfSoundInWater.load(); }

// With the index at 0 nothing counts as near it, so the next candidate 0 starts a fresh watch.
void clearPeakZero(BottomTracker2018* t) {
  t->u32EnergyPeakZero = 0;
  t->u32PeakZeroPeakIndex = 0;
  t->u32PeakZeroPeakCnt = 0;
}

}  // namespace

void S_DEPTH_vSetIceMode(BOOLEAN bIceMode) { s_bIceMode = bIceMode ? TRUE : FALSE; }

U8 S_DEPTH_u8DepthAlgorithmsWindowTest2018(TARGETCANDIDATE* c, PING_DESCRIPTOR* pPing, U32 n, BottomTracker2018* t) {
  if (n == 0) return DEPTH_NO_CANDIDATE;
  U64 L = t->u32LastPeakIndex;
  const U64 N = pPing->u32NumberOfSamples;
  // Overwrites the peak indices in the caller's array, and must come first because the tests below
  // compare those peaks.
  for (U32 i = 0; i < n; i++)
    if (c[i].u32StartIndex > 16) c[i].u32PeakIndex = S_DEPTH_u32RefinePeakLocation(c, pPing, static_cast<U8>(i));
  // Without a lock the multiple-return pattern decides alone, with candidate 0 as the fallback.
  if (t->u32LockCount < 16) {
    const S32 r = S_DEPTH_s32FindMultiReturnPattern(c, n, 0, t->u32LastPeakIndex);
    t->u32PatternInLockCount = 0;
    t->u32ReverseHoldCount = 0;
    return r < 0 ? 0 : static_cast<U8>(r);
  }
  // The lock candidate: the strongest near the tracked peak (its running maximum in 32 bits).
  S32 k = -1;
  U32 u32Max = 0;
  for (U32 i = 0; i < n; i++)
    if (within20(c[i].u32PeakIndex, L) && c[i].u64Energy > u32Max) {
      u32Max = static_cast<U32>(c[i].u64Energy);
      k = static_cast<S32>(i);
    }
  S32 choice;
  if (k < 0) {
    if (L <= 150) {
      if (t->u32ReverseHoldCount > 0) t->u32ReverseHoldCount--;
      clearPeakZero(t);
      return 0;
    }
    const U64 P0 = c[0].u32PeakIndex;
    // Nothing lies near the tracked peak. Candidate 0 is accepted at once if it is neither very
    // shallow, nor close to the end of the record, nor beyond 2.5 times the tracked index.
    if (P0 >= 75 && P0 + 100 <= N && P0 <= L * 5 / 2) {
      clearPeakZero(t);
      return 0;
    }
    // An implausible jump is held back for 49 pings and accepted on the 50th.
    if (t->u32ReverseHoldCount >= 50 || ++t->u32ReverseHoldCount >= 50) {
      clearPeakZero(t);
      return 0;
    }
    // While holding, the median of the history stands in for the tracked peak in the energy tests
    // below.
    L = S_DEPTH_u32MedianFind(t);
    choice = -1;
  } else {
    const S32 r = S_DEPTH_s32FindMultiReturnPattern(c, n, k, t->u32LastPeakIndex);
    if (r >= 0 && r != k) {
      const U32 Pr = c[r].u32PeakIndex;
      // A pattern that points to another candidate must collect 20 counts at about the same peak.
      // A ping without it takes one count off instead of starting over.
      if (t->u32PatternInLockCount == 0) {
        t->u32PatternInLockCount = 1;
      } else if (within20(Pr, t->u32PatternInLockPeakIndex)) {
        if (t->u32PatternInLockCount < 20) t->u32PatternInLockCount++;
      } else {
        t->u32PatternInLockCount = 1;
      }
      t->u32PatternInLockPeakIndex = Pr;
    } else if (t->u32PatternInLockCount > 0) {
      t->u32PatternInLockCount--;
    }
    if (t->u32PatternInLockCount >= 20 && r >= 0) {
      // 15 is just below the lock threshold, so the next ping is again decided by the pattern.
      t->u32LockCount = 15;
      choice = r;
    } else {
      choice = k;
    }
    if (choice == 0) {
      clearPeakZero(t);
      return 0;
    }
    const U64 E = c[choice].u64Energy;
    // A fresh lock seeds the average with a fifth of the energy. Later pings weigh 3 to 7: an
    // average of 1000 and a new 2000 give 1300.
    t->u32EnergyTrackedPeak = static_cast<U32>(t->u32LockCount <= 17 ? E / 5 : (3 * E + 7 * static_cast<U64>(t->u32EnergyTrackedPeak)) / 10);
  }
  const U8 result = choice < 0 ? DEPTH_NO_CANDIDATE : static_cast<U8>(choice);
  const U64 P0 = c[0].u32PeakIndex, E0 = c[0].u64Energy;
  if (within20(P0, t->u32PeakZeroPeakIndex)) {
    t->u32EnergyPeakZero = static_cast<U32>((3 * E0 + 7 * static_cast<U64>(t->u32EnergyPeakZero)) / 10);
    t->u32PeakZeroPeakIndex = static_cast<U32>(P0);
    // A rival at candidate 0 is only averaged at first. Its energy is compared from the seventh
    // consecutive sighting on.
    if (t->u32PeakZeroPeakCnt < 5) {
      t->u32PeakZeroPeakCnt++;
      return result;
    }
    const U64 EPZ = t->u32EnergyPeakZero, ETP = t->u32EnergyTrackedPeak;
    const U64 L4 = L * 4 / 10;
    if ((P0 <= L4 && N > 2000 && EPZ > 100 * ETP) || (P0 > L4 && P0 < L && P0 > 500 && EPZ > 14 * ETP) ||
        (P0 > L4 && P0 <= 500 && P0 > 250 && EPZ > 20 * ETP)) {
      // The rival takes over. Marking the history empty makes S_DEPTH_u32MedianFilt refill it with
      // the next peak, so old peaks cannot outvote the new one.
      t->u32PeakHistIndex = PEAK_HIST_EMPTY;
      t->u32LockCount = 14;
      return 0;
    }
  } else {
    t->u32EnergyPeakZero = static_cast<U32>(E0 / 5);
    t->u32PeakZeroPeakIndex = static_cast<U32>(P0);
    t->u32PeakZeroPeakCnt = 0;
  }
  return result;
}

// The half window grows with depth and with the time since the last lock. At c = 1500, D = 10000
// and 1000 ms it is 200 + 4064 + 4064 = 8328 microseconds.
U32 S_DEPTHALGORITHMS_u32WindowSize(U32 D, U32 u32ElapsedMs) {
  const U32 c = speed();
  U64 base;
  if (D < 3048000 / c) base = static_cast<U64>(914400.0 / c);
  else if (D < 6096000 / c) base = static_cast<U64>(1524000.0 / c);
  else if (D < 12192000 / c) base = 3048000 / c;
  else base = 6096000 / c;
  const U64 w = D / 50 + base + (static_cast<U64>(u32ElapsedMs / 100) * 609600) / c;
  return static_cast<U32>(std::min<U64>(w, 0xFFFFFFFF));
}

U8 S_DEPTHALGORITHMS_u8WindowTest(TARGETCANDIDATE* c, U32 n, U32 p, BOTTOMTRACKER* B, BOOLEAN bUsePeak, U32 u32TimeStampMs,
                                  BOOLEAN bUseEnenergyAboveThreshold) {
  if (n == 0 || p == 0) return DEPTH_NO_CANDIDATE;
  const U32 cs = speed();
  auto idx = [&](U32 i) -> U64 { return bUsePeak ? c[i].u32PeakIndex : c[i].u32StartIndex; };
  auto Ep = [&](U32 i) { return bUseEnenergyAboveThreshold ? c[i].u64Energy : c[i].u64EnergyTotal; };
  U8& LC = B->u8LockedCounter;
  // Up to a count of 3 there is no lock yet, so the window is centred on the previous ping's
  // candidate 0.
  const U32 D = LC > 3 ? B->u32LastLockedDepthMicroseconds : B->u32PrevTallestDepthMicroseconds;
  const U32 t = u32TimeStampMs > B->u32LastLockTimeMs ? u32TimeStampMs - B->u32LastLockTimeMs
                                                      : u32TimeStampMs + (0xFFFFFFFF - B->u32LastLockTimeMs);
  B->u32DepthWindowSizeDividedBy2 = S_DEPTHALGORITHMS_u32WindowSize(D, t);
  const U64 w = B->u32DepthWindowSizeDividedBy2 / p, d = D / p;
  const U64 lo = w >= d ? 0 : d - w, hi = d + w;
  auto inside = [&](U32 i) { return idx(i) > lo && idx(i) < hi; };
  if (LC <= 3) B->u64LockedEnergy = 0;
  U8 choice = DEPTH_NO_CANDIDATE;
  // Candidate 0 has precedence. Otherwise the first one inside the window wins, even if a later
  // one is stronger.
  if (inside(0)) {
    if (LC < 255) LC++;
    B->u64LockedEnergy = Ep(0);
    B->u8TallestLockedCounter = 0;
    B->u64TallestEnergy = 0;
    choice = 0;
  } else {
    for (U32 i = 1; i < n; i++)
      if (inside(i)) {
        if (LC < 255) LC++;
        B->u64LockedEnergy = Ep(i);
        choice = static_cast<U8>(i);
        break;
      }
  }
  // Leaves a weak lock for candidate 0 if that has over ten times the energy and stayed near its
  // previous depth. The count of 3 lets the depth jump there below without the rate limit.
  if (LC > 3 && c[0].u64Energy > 100 && 10 * B->u64LockedEnergy < Ep(0)) {
    const U64 v = (6096000 / cs) / p, q = B->u32PrevTallestDepthMicroseconds / p;
    const U64 qlo = v >= q ? 0 : q - v;
    if (idx(0) > qlo && idx(0) < q + v) {
      LC = 3;
      B->u8TallestLockedCounter = 0;
      B->u64LockedEnergy = c[0].u64Energy;
      choice = 0;
    }
  }
  if (choice == DEPTH_NO_CANDIDATE) {
    // Half the echo time times the speed gives metres. Beyond 600 m the lock survives 5 seconds
    // without a match instead of 2.5.
    const double m = static_cast<double>(B->u32LastLockedDepthMicroseconds) * cs * 5e-7;
    if (t > (m > 600.0 ? 5000u : 2500u)) LC = 0;
  } else {
    B->u32LastLockTimeMs = u32TimeStampMs;
    const U64 X = std::min<U64>(static_cast<U64>(p) * idx(choice), 0xFFFFFFFF);
    const U64 locked = B->u32LastLockedDepthMicroseconds;
    if (LC == 3) {
      B->u32LastLockedDepthMicroseconds = static_cast<U32>(X);
    } else if (LC > 3) {
      // Limits how far a locked depth may move: at c = 1500 and 500 ms, by 2032 microseconds.
      const U64 m = ((6096000 / cs) * static_cast<U64>(t)) / 1000;
      U64 nw;
      if ((X > locked ? X - locked : locked - X) <= m) nw = X;
      else if (X > locked) nw = locked + m;
      else nw = locked > m ? locked - m : 0;
      B->u32LastLockedDepthMicroseconds = static_cast<U32>(std::min<U64>(nw, 0xFFFFFFFF));
    }
  }
  // Must stay last, since the tests above need the value of the previous ping.
  B->u32PrevTallestDepthMicroseconds = static_cast<U32>(std::min<U64>(static_cast<U64>(p) * idx(0), 0xFFFFFFFF));
  return choice;
}

U8 S_DEPTHALGORITHMS_u8SecondReturnTest(TARGETCANDIDATE* c, U32 n, U32 p, BOTTOMTRACKER* B,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak) {
  auto idx = [&](U32 i) -> S64 { return bUsePeak ? c[i].u32PeakIndex : c[i].u32StartIndex; };
  if (n == 0) return DEPTH_NO_CANDIDATE;
  if (bUseModifiedSecondReturnTest) {
    if (p == 0) return DEPTH_NO_CANDIDATE;
    const S64 w = 624 / p;
    U32 s = 0;
    for (U32 i = 1; i < n; i++)
      if (c[i].u64Energy > c[s].u64Energy) s = i;
    const S64 Ps = c[s].u32PeakIndex;
    for (U32 j = 0; j < n; j++) {
      const S64 Pj = c[j].u32PeakIndex;
      // Looks for a first return at half the strongest peak, confirmed by a third at three times
      // its index: peaks at 500, 1000 and 1500 with 1000 the strongest select 500.
      if (std::llabs(2 * Pj - Ps) >= w) continue;
      for (U32 k = 0; k < n; k++)
        if (std::llabs(static_cast<S64>(c[k].u32PeakIndex) - 3 * Pj) < w) return static_cast<U8>(j);
    }
    return DEPTH_NO_CANDIDATE;
  }
  S32 best = -1;
  for (U32 m = 0; m < n; m++) {
    const S64 x = idx(m);
    // The tolerance is 7.5 % within 12 to 48 samples. For x = 500 it is 37, so a strong echo from
    // 964 to 1036 confirms it. The shallowest confirmed candidate wins.
    const S64 g = std::clamp<S64>(static_cast<S64>(static_cast<double>(x) * 0.075), 12, 48);
    bool bQualifies = false;
    for (U32 i = 0; i < n && !bQualifies; i++)
      bQualifies = c[i].u8RawPeak > 229 && idx(i) > 2 * x - g && idx(i) < 2 * x + g;
    if (bQualifies && (best < 0 || x < idx(static_cast<U32>(best)))) best = static_cast<S32>(m);
  }
  if (best < 0) return DEPTH_NO_CANDIDATE;
  B->u32LastLockedDepthMicroseconds = static_cast<U32>(std::min<U64>(static_cast<U64>(p) * idx(static_cast<U32>(best)), 0xFFFFFFFF));
  return static_cast<U8>(best);
}

U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits) {
  const U16* tab;
  size_t len;
  switch (uUnits) {
    case U_FEET: tab = u16StandardDepthRangesFeet; len = std::size(u16StandardDepthRangesFeet); break;
    case U_METRES: tab = u16StandardDepthRangesMetres; len = std::size(u16StandardDepthRangesMetres); break;
    case U_FATHOMS: tab = u16StandardDepthRangesFathoms; len = std::size(u16StandardDepthRangesFathoms); break;
    default: return 11;
  }
  // Leaves room below the bottom: 100 feet becomes 117 and selects the range 120.
  const U16 s = S_SATCONV_Trunc<U16>(static_cast<double>(u16DepthInAnyUnits) * 1.1764706);
  // Ice mode uses the scaled depth itself, raised by one where truncation removed the margin: 5
  // gives 6.
  if (s_bIceMode && s != 0) return static_cast<U16>(s == u16DepthInAnyUnits && s < 0xFFFF ? s + 1 : s);
  for (size_t k = 0; k < len; k++)
    if (tab[k] > s) return tab[k];
  return tab[len - 1];
}

U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable, U32 u32SamplePeriodMicroseconds) {
  const U64 p = u32SamplePeriodMicroseconds == 0 ? 26 : u32SamplePeriodMicroseconds;
  const U64 c26 = p == 26 ? u32SamplesSinceTransmit : static_cast<U64>(u32SamplesSinceTransmit) * p / 26;
  int row = 0;
  while (row < 3 && pSlopeTable[row].u32ValidUntilSample < c26) row++;
  const U64 limit = pSlopeTable[row].u32ValidUntilSample;
  // The table counts samples of 26 microseconds, so the limit is converted back to the caller's
  // period. At 52, sample 200 is looked up as 400, gives slope 4 and next changes at 401.
  U64 next = p == 26 ? limit + 1 : (limit * 26 + p - 1) / p + 1;
  if (pu32NextSlopeChangeIndex != nullptr) *pu32NextSlopeChangeIndex = static_cast<U32>(std::min<U64>(next, 0xFFFFFFFF));
  return pSlopeTable[row].u8MinimumSlope;
}
