// Fish identification: scanning one ping for fish echoes, merging and copying fish lists.
#include "sonar/process/s_zadiza.h"

#include <algorithm>
#include <cmath>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {
// Fills the 11 rows from a flat list, small, medium, large for each row, row 0 first. The loop
// counts rows and not list entries, so a list has to hold exactly 33 values.
constexpr FISH_SIZING_TABLE MakeTable(U8 maxPeak, std::initializer_list<U8> v) {
  FISH_SIZING_TABLE t{};
  t.u8MaxPeak = maxPeak;
  auto it = v.begin();
  for (U32 row = 0; row < FISH_SENSITIVITY_ROWS; row++) {
    t.Table[row].u8Small = *it++;
    t.Table[row].u8Medium = *it++;
    t.Table[row].u8Large = *it++;
  }
  return t;
}
}  // namespace

const FISH_SIZING_TABLE FishThresholdTable50kHzSalt = MakeTable(
    208, {120, 128, 136, 109, 117, 125, 99, 107, 115, 89, 97, 105, 79, 87, 95, 69, 77, 85,
          58,  66,  74,  48,  56,  64,  38, 46,  54,  28, 36, 44,  18, 26, 34});
const FISH_SIZING_TABLE FishThresholdTable50kHzFresh = MakeTable(
    175, {72, 80, 88, 66, 74, 82, 61, 69, 77, 55, 63, 71, 50, 58, 66, 45, 53, 61,
          39, 47, 55, 34, 42, 50, 28, 36, 44, 23, 31, 39, 18, 26, 34});
const FISH_SIZING_TABLE FishThresholdTable83kHzSalt = MakeTable(
    208, {130, 138, 146, 120, 128, 136, 109, 117, 125, 99, 107, 115, 89, 97, 105, 79, 87, 95,
          69,  77,  85,  58,  66,  74,  48,  56,  64,  38, 46,  54,  28, 36, 44});
const FISH_SIZING_TABLE FishThresholdTable83kHzFresh = MakeTable(
    175, {82, 89, 98, 77, 84, 93, 72, 79, 88, 66, 74, 82, 61, 69, 77, 55, 63, 71,
          50, 58, 66, 45, 53, 61, 39, 47, 55, 34, 42, 50, 28, 36, 44});
const FISH_SIZING_TABLE FishThresholdTable83kHzSaltTransducer11 = MakeTable(
    178, {109, 117, 125, 99, 107, 115, 89, 97, 105, 79, 87, 95, 69, 77, 85, 58, 66, 74,
          48,  56,  64,  38, 46,  54,  28, 36, 44,  17, 25, 33, 7,  15, 23});
const FISH_SIZING_TABLE FishThresholdTable83kHzFreshTransducer11 = MakeTable(
    157, {72, 79, 88, 66, 74, 82, 61, 69, 77, 55, 63, 71, 50, 58, 66, 45, 53, 61,
          39, 47, 55, 34, 42, 50, 28, 36, 44, 23, 31, 39, 18, 26, 34});
const FISH_SIZING_TABLE FishThresholdTable200kHzSalt = MakeTable(
    208, {180, 192, 204, 176, 188, 200, 164, 178, 194, 152, 170, 188, 140, 158, 178, 124, 146, 168,
          108, 132, 156, 92,  118, 144, 78,  102, 128, 66,  88,  110, 56,  76,  94});
const FISH_SIZING_TABLE FishThresholdTable200kHzFresh = MakeTable(
    175, {114, 130, 146, 110, 126, 142, 106, 122, 138, 102, 118, 134, 98, 114, 130, 90, 106, 122,
          82,  98,  114, 74,  90,  106, 66,  82,  98,  60,  76,  92,  56, 72,  88});
const FISH_SIZING_TABLE FishThresholdTable200kHzSaltTransducer11 = MakeTable(
    198, {164, 178, 194, 152, 170, 188, 140, 158, 178, 124, 146, 168, 108, 132, 156, 92, 118, 144,
          78,  102, 128, 66,  88,  110, 56,  76,  94,  41,  68,  94,  28,  55,  83});
const FISH_SIZING_TABLE FishThresholdTable200kHzFreshTransducer11 = MakeTable(
    166, {106, 122, 138, 102, 118, 134, 98, 114, 130, 90, 106, 122, 82, 98, 114, 74, 90, 106,
          66,  82,  98,  60,  76,  92,  56, 72,  88,  50, 66,  82,  44, 60, 76});
const FISH_SIZING_TABLE FishThresholdTable455kHzSaltSide3 = MakeTable(
    208, {176, 188, 200, 164, 178, 194, 152, 170, 188, 140, 158, 178, 124, 146, 168, 108, 132, 156,
          92,  118, 144, 78,  102, 128, 66,  88,  110, 56,  76,  94,  48,  64,  80});
const FISH_SIZING_TABLE FishThresholdTable455kHzFreshSide3 = MakeTable(
    175, {106, 122, 138, 102, 118, 134, 98, 114, 130, 90, 106, 122, 82, 98, 114, 74, 90, 106,
          66,  82,  98,  60,  76,  92,  56, 72,  88,  52, 68,  84,  48, 64, 80});
const FISH_SIZING_TABLE FishThresholdTable455kHzSaltImaging = MakeTable(
    208, {176, 188, 200, 164, 178, 194, 152, 170, 188, 140, 158, 178, 124, 146, 168, 108, 132, 156,
          92,  118, 144, 78,  102, 128, 66,  88,  110, 56,  76,  94,  48,  64,  80});
const FISH_SIZING_TABLE FishThresholdTable455kHzFreshImaging = MakeTable(
    175, {106, 122, 138, 102, 118, 134, 98, 114, 130, 90, 106, 122, 82, 98, 114, 74, 90, 106,
          66,  82,  98,  60,  76,  92,  56, 72,  88,  52, 68,  84,  48, 64, 80});

const SLOPETESTVALUE FishSlopeTestValues[4] = {{5, 240}, {4, 800}, {3, 2240}, {2, 0xFFFFFFFF}};

namespace {
// The extraction below writes this length less one as the literal 7 in its index limits, so both
// have to change together.
constexpr U32 RUN_OF_ZEROS = 8;
constexpr U32 TRANSDUCER_11 = 11;
constexpr U32 SIDE_TRANSDUCER_3 = 3;

BOOLEAN IsSalt(WATER_TYPE eWaterType) { return eWaterType != WATER_FRESH ? TRUE : FALSE; }

// A stored speed of 0 is replaced by 1463 because the callers divide by the result.
U32 SpeedOfSound(void) { return g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463; }

// Transmit duration of the ping in microseconds, truncated.
U32 TransmitDurationUs(BEAM beam, U8 u8TransmitCycles) {
  double cycle = 0.0;
  if (beam == BEAM_200KHZ) {
    cycle = 5.0;
  } else if (beam == BEAM_SI_LEFT || beam == BEAM_SI_RIGHT) {
    cycle = 2.2026432;
  } else {
    // A frequency of 50000 Hz gives a 20 us cycle, so 10 cycles last 200 us. A frequency of 0
    // gives a duration of 0, which makes the longest permitted echo 0 as well, and no echo passes.
    const U32 hz = S_TRANSDUCER_u32LFBeamFrequencyHertz();
    cycle = hz != 0 ? 1000000.0 / hz : 0.0;
  }
  return static_cast<U32>(cycle * u8TransmitCycles);
}

// The samples s..s+7 are all zero.
bool ZeroRun(const U8* d, U32 s) {
  for (U32 k = 0; k < RUN_OF_ZEROS; k++)
    if (d[s + k] != 0) return false;
  return true;
}

// Appends the accepted echoes of the ping, at most 12: with no energies every new candidate
// goes to the front and a full list drops its shallowest.
void vExtractFishFromReturnIntoList(PING_DESCRIPTOR* pReturn, POTENTIAL_FISH_TARGET_LIST* pList,
                                    U32 u32DepthInMicroSeconds, WATER_TYPE eWaterType, U8 u8FishSensitivity) {
  // The count is cleared before the checks, so a ping that cannot be scanned yields an empty list;
  // the caller passes the list in uninitialised.
  pList->u8NumberOfTargets = 0;
  const FISH_SIZING_TABLE* pTable = S_ZADIZA_pGetSizingTable(pReturn->Beam, eWaterType);
  const U32 P = pReturn->u32SamplePeriodMicroSeconds;
  const U32 n = std::min(pReturn->u32NumberOfSamples, PING_MAX_SAMPLES);
  const U8* d = pReturn->pu8TvgdData;
  if (pTable == nullptr || P == 0 || n == 0 || d == nullptr) return;

  const U32 T = TransmitDurationUs(pReturn->Beam, pReturn->u8TransmitCycles);
  // The bottom index, held to the ping's last sample whatever depth the ping carries.
  const U32 B = static_cast<U32>(std::min<U64>((static_cast<U64>(u32DepthInMicroSeconds) + P / 2) / P, n - 1));

  // Moves down to the first run of eight zeros. Without one before the bottom, start ends at B -
  // 7, or stays 0 when B is 7 or less.
  U32 start = 0;
  while (start + 7 < B && !ZeroRun(d, start)) start++;

  U32 stop = 7;
  if (B <= 7) {
    stop = B;
  } else {
    // Looks upwards from the bottom for the last run of eight zeros and keeps its deepest sample,
    // which leaves out the bottom echo. With B = 100 and zeros only at 10 to 17 and 80 to 87, the
    // search covers 10 to 87. The limit e >= 7 keeps the unsigned e - 7 from wrapping.
    for (U32 e = B; e >= 7; e--) {
      if (ZeroRun(d, e - 7)) {
        stop = e;
        break;
      }
    }
  }

  // Limits of the echo length in microseconds: about 1.5 transmit durations at least, and ten,
  // rounded up to whole samples, at most. P = 26 and T = 200 give 325 and 2002.
  const U64 minElong = static_cast<U64>(static_cast<double>(P) - 1.0 + 1.5 * T);
  const U64 maxElong = ((static_cast<U64>(T) * 10 + P - 1) / P) * P;
  const U32 row = std::min<U32>(u8FishSensitivity, FISH_SENSITIVITY_ROWS - 1);
  const FISH_SIZE_THRESHOLD& thr = pTable->Table[row];
  // The peak may exceed the table's maximum by a quarter: 175 gives 218, while 208 would give 260
  // and is held at 255.
  const U32 peakLimit = std::min<U32>(pTable->u8MaxPeak * 5u / 4u, 255);
  const U32 S = thr.u8Small;

  TARGETCANDIDATE cand[MAX_POTENTIAL_FISH_TARGETS] = {};
  U32 count = 0;
  U32 i = start;
  while (i < stop) {
    const U8 slope = S_DEPTH_u8GetMinimumSlopeValue(nullptr, i, FishSlopeTestValues, P);
    // An echo begins where the rise between neighbouring samples exceeds the slope: after 20 with
    // a slope of 5, 25 is passed over and 26 starts an echo.
    if (static_cast<U32>(d[i + 1]) <= static_cast<U32>(d[i]) + slope) {
      i++;
      continue;
    }
    const U32 r = i + 1;
    const U8 v = d[r];
    U32 f = r;
    U32 peakIndex = r;
    // The echo lasts while the samples stay at or above its first level v. The strict comparison
    // inside keeps the shallowest of equal peaks.
    while (f <= stop && d[f] >= v) {
      if (d[f] > d[peakIndex]) peakIndex = f;
      f++;
    }
    // An echo that has not dropped below v before stop is discarded, and nothing is left to search
    // behind it.
    if (f >= stop) break;
    const U32 width = f - r;
    // The centre of the peak sample in tenths of the width. For a width of 10, offsets 4 to 6
    // pass; offset 3 gives 35 / 10 = 3 and sets the peak to 0, which the amplitude test below
    // rejects.
    const U32 ratio = ((peakIndex - r) * 10 + 5) / width;
    const U32 peak = (ratio >= 4 && ratio <= 6) ? d[peakIndex] : 0;
    const U64 elong = static_cast<U64>(P) * width;
    // The limits are a quarter wider here than those stored with the fish;
    // S_ZADIZA_vAddFishTargetListToHistory later holds echoes that continue no earlier fish to the
    // exact ones. With 325 and 2002 us and 26 us samples, widths of 10 to 96 samples pass.
    if (S * 3 / 4 < peak && peak < peakLimit && minElong * 3 / 4 <= elong && elong <= maxElong * 5 / 4) {
      TARGETCANDIDATE c{};
      c.u32StartIndex = r;
      c.u32StopIndex = f;
      c.u32PeakIndex = peakIndex;
      c.u8TVGPeak = static_cast<U8>(peak);
      c.u8RawPeak = pReturn->pu8RawSonarData != nullptr ? pReturn->pu8RawSonarData[peakIndex] : 0;
      c.u32ElongationMicroSeconds = static_cast<U32>(std::min<U64>(elong, 0xFFFFFFFF));
      S_DEPTH_vAddCandidateToList(cand, &count, &c, MAX_POTENTIAL_FISH_TARGETS);
    }
    i = f;
  }

  for (U32 k = 0; k < count; k++) {
    FISH_TARGET& t = pList->target[k];
    t = FISH_TARGET{};
    t.u32DepthInSamples = cand[k].u32PeakIndex;
    const U8 peak = cand[k].u8TVGPeak;
    // The thresholds are exclusive: with 72, 80 and 88, a peak of 88 is medium and 89 is large. A
    // peak in the margin below the small threshold counts as small.
    t.u8Size = peak > thr.u8Large ? FISH_SIZE_LARGE : (peak > thr.u8Medium ? FISH_SIZE_MEDIUM : FISH_SIZE_SMALL);
    t.u8Peak = peak;
    t.beam = pReturn->Beam;
    t.bIgnoreThisFish = FALSE;
    // The standard and bottom-locked views add the depth label by this flag, so side beam fish
    // carry none.
    t.bIdPlusThisFish = (pReturn->Beam == BEAM_SI_LEFT || pReturn->Beam == BEAM_SI_RIGHT) ? FALSE : TRUE;
    // The exact limits travel with the fish because the history code receives neither the sizing
    // table nor the ping.
    t.criteria.u8MinPeakAmplitude = static_cast<U8>(S);
    t.criteria.u8MaxPeakAmplitude = pTable->u8MaxPeak;
    t.criteria.bRemovedFish = FALSE;
    t.criteria.u32MinElongationUs = static_cast<U32>(std::min<U64>(minElong, 0xFFFFFFFF));
    t.criteria.u32MaxElongationUs = static_cast<U32>(std::min<U64>(maxElong, 0xFFFFFFFF));
    t.criteria.u32ElongationUs = cand[k].u32ElongationMicroSeconds;
    t.pPreviousInstance = nullptr;
  }
  pList->u8NumberOfTargets = static_cast<U8>(count);
}
}  // namespace

const FISH_SIZING_TABLE* S_ZADIZA_pGetSizingTable(BEAM beam, WATER_TYPE eWaterType) {
  const bool salt = IsSalt(eWaterType) == TRUE;
  switch (beam) {
    case BEAM_LF: {
      // A frequency other than exactly 50000, 0 included, uses the 83 kHz tables. Transducer 11
      // makes a difference there but not at 50 kHz.
      if (S_TRANSDUCER_u32LFBeamFrequencyHertz() == 50000)
        return salt ? &FishThresholdTable50kHzSalt : &FishThresholdTable50kHzFresh;
      if (S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_11)
        return salt ? &FishThresholdTable83kHzSaltTransducer11 : &FishThresholdTable83kHzFreshTransducer11;
      return salt ? &FishThresholdTable83kHzSalt : &FishThresholdTable83kHzFresh;
    }
    case BEAM_200KHZ:
      if (S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_11)
        return salt ? &FishThresholdTable200kHzSaltTransducer11 : &FishThresholdTable200kHzFreshTransducer11;
      return salt ? &FishThresholdTable200kHzSalt : &FishThresholdTable200kHzFresh;
    case BEAM_SI_LEFT:
    case BEAM_SI_RIGHT:
      if (S_TRANSDUCER_u8CurrentTransducer(2) == SIDE_TRANSDUCER_3)
        return salt ? &FishThresholdTable455kHzSaltSide3 : &FishThresholdTable455kHzFreshSide3;
      return salt ? &FishThresholdTable455kHzSaltImaging : &FishThresholdTable455kHzFreshImaging;
    case BEAM_DI:
      return salt ? &FishThresholdTable455kHzSaltImaging : &FishThresholdTable455kHzFreshImaging;
    default:
      return nullptr;
  }
}

// Half a foot there and back is 304800 um; divided by metres per second this gives microseconds,
// and adding 13 rounds to the nearest sample. At 1463 it is (208 + 13) / 26 = 8 samples.
U32 S_ZADIZA_u32HalfFootSamples(void) { return (304800 / SpeedOfSound() + 13) / 26; }

int iCompareTargets(const void* pA, const void* pB) {
  const U8 a = static_cast<const FISH_TARGET*>(pA)->u8Peak;
  const U8 b = static_cast<const FISH_TARGET*>(pB)->u8Peak;
  return a > b ? -1 : (a < b ? 1 : 0);
}

void S_ZADIZA_vScanForFish(FISH_TARGET_LIST* pFishTargetList, PING_DESCRIPTOR* pReturn, WATER_TYPE eWaterType,
                           U8 u8FishSensitivity) {
  if (pFishTargetList == nullptr) return;
  pFishTargetList->u8NumberOfTargets = 0;
  pFishTargetList->bSimulatedFishList = FALSE;
  if (pReturn == nullptr) return;

  // The search depth in microseconds of echo time; salt water limits the low-frequency search
  // to 80 % of a depth of 30 m or more, but never above 30 m.
  double depth = std::isfinite(pReturn->fDepthMetres) && pReturn->fDepthMetres > 0.0f ? pReturn->fDepthMetres : 0.0;
  // Depths from 30 to 37.5 m are thus searched to 30 m, and 50 m becomes 40 m.
  if (IsSalt(eWaterType) == TRUE && pReturn->Beam == BEAM_LF && depth >= 30.0) depth = std::max(0.8 * depth, 30.0);
  // The time covers the way down and back: 30 m at 1463 m/s takes 41011 us. The cap precedes the
  // cast because converting a double beyond the U32 range is undefined.
  const double us = depth * 2000000.0 / SpeedOfSound();
  const U32 u32DepthUs = us >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(us);

  L_MUTEX_LockWait(RES_ZADIZA);
  POTENTIAL_FISH_TARGET_LIST potential;
  vExtractFishFromReturnIntoList(pReturn, &potential, u32DepthUs, eWaterType, u8FishSensitivity);
  // A stable sort keeps equal peaks in extraction order, which decides who stays when more than
  // MAX_FISH_TARGETS echoes were accepted.
  std::stable_sort(potential.target, potential.target + potential.u8NumberOfTargets,
                   [](const FISH_TARGET& a, const FISH_TARGET& b) { return iCompareTargets(&a, &b) < 0; });
  const U32 n = std::min<U32>(potential.u8NumberOfTargets, MAX_FISH_TARGETS);
  for (U32 k = 0; k < n; k++) pFishTargetList->target[k] = potential.target[k];
  pFishTargetList->u8NumberOfTargets = static_cast<U8>(n);
  L_MUTEX_Unlock(RES_ZADIZA);
}

// A new fish is absorbed by the first existing fish nearer than half a foot, which keeps its own
// depth, peak and criteria and takes over the larger size and beam value. Fish appended earlier in
// the same call count as existing, so two close new fish also merge. Ignored fish neither absorb
// nor are absorbed, but are appended while there is room.
void S_ZADIZA_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, FISH_TARGET_LIST* pNewFish) {
  if (pExistingFish == nullptr || pNewFish == nullptr) return;
  L_MUTEX_LockWait(RES_ZADIZA);
  const U32 reach = S_ZADIZA_u32HalfFootSamples();
  if (pExistingFish->u8NumberOfTargets > MAX_FISH_TARGETS) pExistingFish->u8NumberOfTargets = MAX_FISH_TARGETS;
  const U32 newCount = std::min<U32>(pNewFish->u8NumberOfTargets, MAX_FISH_TARGETS);
  for (U32 k = 0; k < newCount; k++) {
    const FISH_TARGET& t = pNewFish->target[k];
    bool absorbed = false;
    if (pExistingFish->u8NumberOfTargets > 0 && t.bIgnoreThisFish == FALSE) {
      for (U32 e = 0; e < pExistingFish->u8NumberOfTargets; e++) {
        FISH_TARGET& x = pExistingFish->target[e];
        if (x.bIgnoreThisFish != FALSE) continue;
        const U32 diff = x.u32DepthInSamples > t.u32DepthInSamples ? x.u32DepthInSamples - t.u32DepthInSamples
                                                                   : t.u32DepthInSamples - x.u32DepthInSamples;
        // The limit is exclusive: with a reach of 8 samples, fish 7 apart merge and fish 8 apart
        // stay separate.
        if (diff < reach) {
          x.u8Size = std::max(x.u8Size, t.u8Size);
          x.beam = std::max(x.beam, t.beam);
          absorbed = true;
          break;
        }
      }
    }
    if (!absorbed && pExistingFish->u8NumberOfTargets < MAX_FISH_TARGETS)
      pExistingFish->target[pExistingFish->u8NumberOfTargets++] = t;
  }
  // The mark is sticky: one simulated list makes the merged list simulated, and a real one does
  // not clear it.
  if (pNewFish->bSimulatedFishList != FALSE) pExistingFish->bSimulatedFishList = TRUE;
  L_MUTEX_Unlock(RES_ZADIZA);
}

// A null source empties the destination. Otherwise the targets are copied whole, so their
// pPreviousInstance pointers still refer to the same earlier targets as in the source.
void S_ZADIZA_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, FISH_TARGET_LIST* pSource) {
  if (pDestination == nullptr) return;
  if (pSource == nullptr) {
    pDestination->u8NumberOfTargets = 0;
    pDestination->bSimulatedFishList = FALSE;
    return;
  }
  L_MUTEX_LockWait(RES_ZADIZA);
  const U32 n = std::min<U32>(pSource->u8NumberOfTargets, MAX_FISH_TARGETS);
  pDestination->u8NumberOfTargets = static_cast<U8>(n);
  pDestination->bSimulatedFishList = pSource->bSimulatedFishList;
  for (U32 k = 0; k < n; k++) pDestination->target[k] = pSource->target[k];
  L_MUTEX_Unlock(RES_ZADIZA);
}
