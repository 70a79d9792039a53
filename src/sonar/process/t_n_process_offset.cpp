// The depth offset of the per-ping road.
#include "sonar/process/t_n_process_offset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sonar/ping/t_n_ping_sched.h"

namespace {
// Converts a depth offset in metres into a whole number of samples and moves a ping's data by it.
// T_N_PROCESS_s32ApplyDepthOffset gets the signed shift, picks the helper for its direction,
// shifts up to three buffers in place and corrects the sample count. It returns the shift so that
// T_N_PROCESS_vShiftedSimulatedFish can move a simulated ping's targets by the same amount. A
// separate check sorts out pings with unusable descriptor values and keeps an atomic count per
// cause.
constexpr float OFFSET_DEAD_BAND_METRES = 0.03f;
constexpr double FEET_PER_METRE = 3.2808333290409095;

// The early return for large n keeps PING_MAX_SAMPLES - n from wrapping. Samples pushed past the
// buffer's end are dropped: with a limit of 71000, a count of 70000 and n of 2000, 69000 are kept.
void ShiftDeeper(U8* p, U32 count, U32 n) {
  if (p == nullptr) return;
  if (n >= PING_MAX_SAMPLES) {
    memset(p, 0, PING_MAX_SAMPLES);
    return;
  }
  const U32 kept = std::min(count, PING_MAX_SAMPLES - n);
  memmove(p + n, p, kept);
  memset(p, 0, n);
}
void ShiftShallower(U8* p, U32 count, U32 n) {
  if (p == nullptr) return;
  if (n >= PING_MAX_SAMPLES) {
    memset(p, 0, PING_MAX_SAMPLES);
    return;
  }
  // A shift of the whole count or more leaves nothing to move, and count - n below would wrap.
  if (n >= count) {
    memset(p, 0, count);
    return;
  }
  memmove(p, p + n, count - n);
  memset(p + count - n, 0, n);
}
}  // namespace

S32 T_N_PROCESS_s32DepthOffsetSamples(float fOffsetMetres, U32 u32SamplePeriodMicroSeconds) {
  // The offset is mirrored between units: any bit pattern may arrive, so the conversion is in
  // double and bounded.
  if (!std::isfinite(fOffsetMetres) || u32SamplePeriodMicroSeconds == 0) return 0;
  if (fOffsetMetres <= OFFSET_DEAD_BAND_METRES && fOffsetMetres >= -OFFSET_DEAD_BAND_METRES) return 0;
  // A speed of 0 would divide by zero below, so 1463 m/s stands in for it.
  const U32 c = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
  // Sound travels down and back, hence 2000000 / c microseconds per metre. For 1 m at 1463 m/s
  // that is 1367 us; with a 26 us period, (1367 + 13) / 26 rounds to 53 samples.
  const double us = std::trunc(std::fabs(static_cast<double>(fOffsetMetres)) * 2000000.0 / c);
  const double n = std::floor((us + u32SamplePeriodMicroSeconds / 2) / u32SamplePeriodMicroSeconds);
  // The bound is applied while the value is still a double, because converting one too large for
  // S32 is undefined.
  const S32 bounded = n >= PING_MAX_SAMPLES ? static_cast<S32>(PING_MAX_SAMPLES) : static_cast<S32>(n);
  return fOffsetMetres > 0.0f ? bounded : -bounded;
}

S32 T_N_PROCESS_s32ApplyDepthOffset(PING_DESCRIPTOR* pPing, U8* pu8DisplayTvg, float fOffsetMetres) {
  if (pPing == nullptr) return 0;
  // Written before the early return, so a reused descriptor does not keep an old offset. Shallower
  // offsets are recorded as 0.
  pPing->fDepthOffsetFeet =
      std::isfinite(fOffsetMetres) && fOffsetMetres > 0.0f ? static_cast<float>(fOffsetMetres * FEET_PER_METRE) : 0.0f;
  const S32 shift = T_N_PROCESS_s32DepthOffsetSamples(fOffsetMetres, pPing->u32SamplePeriodMicroSeconds);
  if (shift == 0) return 0;
  const U32 count = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (shift > 0) {
    const U32 n = static_cast<U32>(shift);
    ShiftDeeper(pPing->pu8RawSonarData, count, n);
    ShiftDeeper(pPing->pu8TvgdData, count, n);
    ShiftDeeper(pu8DisplayTvg, count, n);
    pPing->u32NumberOfSamples = n >= PING_MAX_SAMPLES ? PING_MAX_SAMPLES : std::min(count + n, PING_MAX_SAMPLES);
  } else {
    const U32 n = static_cast<U32>(-shift);
    ShiftShallower(pPing->pu8RawSonarData, count, n);
    ShiftShallower(pPing->pu8TvgdData, count, n);
    ShiftShallower(pu8DisplayTvg, count, n);
    pPing->u32NumberOfSamples = n >= count ? 0 : count - n;
  }
  return shift;
}

void T_N_PROCESS_vShiftedSimulatedFish(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource, S32 s32Shift) {
  if (pDestination == nullptr) return;
  pDestination->u8NumberOfTargets = 0;
  pDestination->bSimulatedFishList = FALSE;
  if (pSource == nullptr) return;
  pDestination->bSimulatedFishList = pSource->bSimulatedFishList;
  const U32 n = std::min<U32>(pSource->u8NumberOfTargets, MAX_FISH_TARGETS);
  for (U32 k = 0; k < n; k++) {
    FISH_TARGET t = pSource->target[k];
    // Signed 64-bit arithmetic lets a negative result be seen and clamped: depth 10 with shift -53
    // gives -43, stored as 0.
    const S64 depth = static_cast<S64>(t.u32DepthInSamples) + s32Shift;
    t.u32DepthInSamples = static_cast<U32>(std::clamp<S64>(depth, 0, 0xFFFFFFFF));
    t.pPreviousInstance = nullptr;
    pDestination->target[k] = t;
  }
  pDestination->u8NumberOfTargets = static_cast<U8>(n);
}

// ---- Pings the road refuses
#include <atomic>

#include "core/service/log_me.h"

namespace {
// Both arrays are indexed by PING_REFUSAL, so their order must follow that enum.
std::atomic<U32> s_au32Refusals[4] = {};
const char* const s_apcRefusalText[4] = {"", "a beam above 4", "a sample period of 0", "more than 71000 samples"};
}  // namespace

PING_REFUSAL T_N_PROCESS_eCheckPing(const PING_DESCRIPTOR* pPing) {
  // A null ping is refused without being counted or logged.
  if (pPing == nullptr) return PING_REFUSED_COUNT;
  PING_REFUSAL e = PING_USABLE;
  if (pPing->Beam > BEAM_DI)
    e = PING_REFUSED_BEAM;
  else if (pPing->u32SamplePeriodMicroSeconds == 0)
    e = PING_REFUSED_PERIOD;
  else if (pPing->u32NumberOfSamples > PING_MAX_SAMPLES)
    e = PING_REFUSED_COUNT;
  // fetch_add returns the count before the increment, so 0 marks the first refusal of this cause.
  if (e != PING_USABLE && s_au32Refusals[e].fetch_add(1) == 0)
    log_me("process: ping with %s returned unprocessed", s_apcRefusalText[e]);
  return e;
}

U32 T_N_PROCESS_u32Refusals(PING_REFUSAL eCause) { return eCause <= PING_REFUSED_COUNT ? s_au32Refusals[eCause].load() : 0; }
