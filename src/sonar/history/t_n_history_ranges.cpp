/*
 * Chooses which of beams 0 to 4 ping and gives the side-looking and 360 windows their lower range.
 * vSelectPingMode writes only bPinging in the beam table. vSetSideBeamRange first puts ranges in
 * metres into the windows, from the settings or from window 0, and replaces a very small side
 * range with one worked out from the bottom depth. SetRange and CopyEdges then turn the metres
 * into digits and samples. Window 0 needs its range before that call, because the other windows
 * may copy it. The static values remember what was last applied, so that an unchanged range can be
 * skipped.
 */
#include "sonar/history/t_n_history_ranges.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "gfx/view/u_view.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {

constexpr U32 RUN_STATE_POS = 6, RUN_STATE_PLAYBACK = 11;
constexpr double FEET = 0.3048;

// The bottom depth in metres behind the automatic range. It follows the current depth only in
// moves of 2 m or more, so small changes of depth do not keep rescaling the side windows.
float s_fLastDepth = 0.0f;
// Starts at -1 because no accepted range is negative, so the first valid range counts as moved.
float s_fOldLeftLowerDisplayedMetres = -1.0f;
float s_fOldDIDisplayedMetres = -1.0f;
float s_fSIRange = 0.0f;
// The last ranges of the side-plus-side pairs: a pair is rebuilt only when its range moves
// (the column adder asks at every ping).
float s_fOldLowerPairMetres = -1.0f, s_fOldUpperPairMetres = -1.0f;

BOOLEAN In(S32 v, std::initializer_list<S32> list) {
  for (S32 x : list)
    if (x == v) return TRUE;
  return FALSE;
}

U32 FetchU32(FOURCHARID id, U32 fallback) {
  U32 v = fallback;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return fallback;
  return v;
}
// A range item: TRUE with a finite value above 0 only.
BOOLEAN FetchRange(FOURCHARID id, float* pf) {
  float f = 0.0f;
  BOOLEAN valid = FALSE;
  // *pf is written only on success, so the caller keeps its earlier range when the item is missing
  // or unusable.
  if (!H_DATABASE_bFetchFloat(id, &f, &valid, nullptr) || !valid || !std::isfinite(f) || f <= 0.0f) return FALSE;
  *pf = f;
  return TRUE;
}

BOOLEAN Shown(BEAM b) {
  // A window that names only the blend partner counts too; without this, one beam of a blended
  // picture could stop pinging.
  const BEAM partner = s_sBeamInfo[b].beamBlend;
  for (const SONAR_WINDOW& w : SonarViewInfo.Window)
    if (w.Beam == b || (partner != SONAR_NO_BEAM && w.Beam == partner)) return TRUE;
  return FALSE;
}

UNIT_TYPE Units(void) {
  const U32 u = SonarViewInfo.unitsDepth;
  if (u != U_METRES && u != U_FEET && u != U_FATHOMS) {
    ERROR_error("t_n_history_ranges", __LINE__, "Invalid Units");
    U_RESET_vReset(FALSE, FALSE);
  }
  return static_cast<UNIT_TYPE>(u);
}

// The lower edge of a window at a range: digits rounded in the depth unit, the sample of those
// digits; upper edge at the surface. Ranges that are not finite or not above 0 change nothing.
void SetRange(SONAR_WINDOW& w, float fMetres, UNIT_TYPE units) {
  if (!std::isfinite(fMetres) || fMetres <= 0.0f) return;
  w.fUpperDisplayedMetres = 0.0f;
  w.u32UpperDigits = 0;
  w.u32UpperSample = 0;
  w.fLowerDisplayedMetres = fMetres;
  // The sample comes from the rounded digits, not from fMetres, so the picture ends at the depth
  // the scale shows. In feet, 10 m is 32.8, so the digits are 33 and the sample is that of 33 ft
  // (10.06 m), while fLowerDisplayedMetres stays 10.
  const double digits = std::round(T_N_HISTORY_dDigits(fMetres, units));
  // Capped before the cast, because converting a double beyond the U32 range is undefined.
  w.u32LowerDigits = digits >= 4.0e9 ? 4000000000u : static_cast<U32>(std::max(digits, 0.0));
  w.u32LowerSample = T_N_HISTORY_u32MetresToSamples(T_N_HISTORY_dMetres(w.u32LowerDigits, units));
  w.bTriggerTotalScreenUpdate = TRUE;
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bForceResample, TRUE);
}

void CopyEdges(SONAR_WINDOW& to, const SONAR_WINDOW& from) {
  to.fUpperDisplayedMetres = from.fUpperDisplayedMetres;
  to.fLowerDisplayedMetres = from.fLowerDisplayedMetres;
  to.u32UpperDigits = from.u32UpperDigits;
  to.u32LowerDigits = from.u32LowerDigits;
  to.u32UpperSample = from.u32UpperSample;
  to.u32LowerSample = from.u32LowerSample;
  to.bManualDepthRange = from.bManualDepthRange;
  to.bTriggerTotalScreenUpdate = TRUE;
}

// An offset shortens a pair only when negative and both ranges exceed 16 m.
float Shortened(float fRange, float fOffset) {
  if (!std::isfinite(fOffset)) fOffset = 0.0f;
  // With both ranges at 30 m an offset of -5 gives 25 m; a range of exactly 16 m stays as it is.
  // s_fSIRange is 0 until a side range has been read from the settings, so no offset applies
  // before then.
  if (fOffset < 0.0f && fRange > 16.0f && s_fSIRange > 16.0f) return fRange + fOffset;
  return fRange;
}

}  // namespace

// The pieces meet at their limits, so the range never jumps or falls as the bottom gets deeper: 10
// ft gives 50, 20 gives 100, 30 gives 120, 40 to 50 give 150, 60 gives 180, and from 80 on it
// stays at 240.
double T_N_HISTORY_dAutoSideRangeFeet(double d) {
  if (d <= 10.0) return 50.0;
  if (d <= 20.0) return 5.0 * d;
  if (d <= 25.0) return 100.0;
  if (d <= 40.0) return std::min(4.0 * d, 150.0);
  if (d <= 50.0) return 150.0;
  return std::min(3.0 * d, 240.0);
}

float T_N_HISTORY_fSIRange(void) { return s_fSIRange; }

void T_N_HISTORY_vResetSideRanges(void) {
  s_fLastDepth = 0.0f;
  s_fOldLeftLowerDisplayedMetres = s_fOldDIDisplayedMetres = -1.0f;
  s_fSIRange = 0.0f;
  s_fOldLowerPairMetres = s_fOldUpperPairMetres = -1.0f;
}

void vSelectPingMode(void) {
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  if (FetchU32(FCID("CCST"), 0) == RUN_STATE_PLAYBACK) {
    // Bit b of the mask belongs to beam b: a mask of 5 makes beams 0 and 2 ping and stops 1, 3 and
    // 4.
    for (U32 b = 0; b < 5; b++) s_sBeamInfo[b].bPinging = (c.u32ReadBeamPingMask >> b) & 1 ? TRUE : FALSE;
    return;
  }
  // Bit 0 covers beams 0 and 1, bit 2 covers beams 2 and 3, and bit 1 covers beam 4. Beams of a
  // source that is not selected keep the bPinging they had.
  const U32 sources = T_N_PING_u32GetSourcesSelectedByLocal();
  const U8 xducer = S_TRANSDUCER_u8CurrentTransducer(0);
  const BOOLEAN pos = FetchU32(FCID("CCST"), 0) == RUN_STATE_POS ? TRUE : FALSE;
  if (sources & 1) {
    s_sBeamInfo[0].bPinging = c.beamSelect == 0 || c.beamSelect == 5 || Shown(0) ? TRUE : FALSE;
    // Unlike the other beams, this one does not depend on the windows, only on the transducer.
    s_sBeamInfo[1].bPinging = xducer == 19 || xducer == 20 ? FALSE : TRUE;
  }
  if (sources & 4) {
    const BOOLEAN side = S_TRANSDUCER_bIsLatiview();
    s_sBeamInfo[2].bPinging = pos || Shown(2) || side ? TRUE : FALSE;
    s_sBeamInfo[3].bPinging = pos || Shown(3) || side ? TRUE : FALSE;
  }
  if (sources & 2) s_sBeamInfo[4].bPinging = pos || Shown(4) || S_TRANSDUCER_bIsNadiview() ? TRUE : FALSE;
}

void vSetSideBeamRange(BOOLEAN bForceRecalculation) {
  const S32 view = U_VIEW_eCurrentView();
  const BOOLEAN sweepView = In(view, {24, 30, 56});
  if (!In(view, {23, 28, 33, 35, 36, 38, 39, 55, 59, 61}) && !sweepView) return;
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  SONAR_WINDOW* W = SonarViewInfo.Window;
  const UNIT_TYPE units = Units();
  // The pod's deployed flag is the task variable the pod status keeps, not the record's field.
  const BOOLEAN deployed = s_bMSSDeployed;
  const BOOLEAN sweepSide = T_N_HISTORY_bSweepingUsedAsSide();
  const U32 yst3 = c.au32TransducerSelect[2];

  // These transducers, or a deployed pod, have range settings of their own. Otherwise the windows
  // follow window 0 up to a limit.
  if (In(static_cast<S32>(yst3), {3, 5, 9, 10, 16, 25, 26, 31, 34}) || deployed) {
    float range = 0.0f;
    if (FetchRange(sweepSide ? FCID("YASR") : FCID("YSSR"), &range)) {
      // Window 2 gets its edges from window 1 further down, and windows 6 and 8 get theirs with
      // the pairs, so they are left out here.
      for (U32 k : {1u, 5u, 7u}) {
        W[k].fLowerDisplayedMetres = range;
        W[k].bManualDepthRange = TRUE;
      }
      s_fSIRange = range;
    }
    float r4 = 0.0f;
    // In the 360 views window 4 reads the 360 range even when the side windows read the side
    // range.
    if (FetchRange(sweepSide || sweepView ? FCID("YASR") : FCID("YSSR"), &r4)) {
      W[4].fLowerDisplayedMetres = r4;
      W[4].bManualDepthRange = TRUE;
    }
  } else {
    // The limit is a round figure in the depth unit, held in metres: 50 m, 160 ft (48.77 m) or 30
    // fathoms (54.86 m).
    const double maxMetres = units == U_METRES ? 50.0 : units == U_FEET ? 160.0 * FEET : 30.0 * 6.0 * FEET;
    const float limit = static_cast<float>(maxMetres);
    // In metres, a window 0 range of 20 m is copied with its manual flag; at 100 m the windows
    // stop at 50 m and the flag is cleared.
    const BOOLEAN follow = limit >= W[0].fLowerDisplayedMetres ? TRUE : FALSE;
    for (U32 k : {1u, 4u, 5u, 6u, 7u, 8u}) {
      W[k].fLowerDisplayedMetres = follow ? W[0].fLowerDisplayedMetres : limit;
      W[k].bManualDepthRange = follow ? W[0].bManualDepthRange : FALSE;
    }
  }

  float autoRange = 0.0f;
  if (W[1].fLowerDisplayedMetres <= 2.0f && yst3 != 16) {
    const float now = T_N_HISTORY_pAddState()->fCurrentDepth;
    if (std::isfinite(now) && std::fabs(now - s_fLastDepth) >= 2.0f) s_fLastDepth = now;
    // A last depth of 6.096 m is 20 ft, which gives 100 ft or 30.48 m. Until a depth of 2 m or
    // more has come in, the last depth is 0 and the range is 50 ft or 15.24 m.
    autoRange = static_cast<float>(T_N_HISTORY_dAutoSideRangeFeet(s_fLastDepth / FEET) * FEET);
    for (U32 k : {1u, 5u, 7u}) W[k].fLowerDisplayedMetres = autoRange;
  }
  H_DATABASE_bUpdateValueFloat(FCID("CSIR"), autoRange, 2);

  const float r1 = W[1].fLowerDisplayedMetres;
  const BOOLEAN moved1 = std::fabs(r1 - s_fOldLeftLowerDisplayedMetres) > 0.0001f ? TRUE : FALSE;
  if (bForceRecalculation || moved1) {
    SetRange(W[1], r1, units);
    if (std::isfinite(r1) && r1 > 0.0f) s_fOldLeftLowerDisplayedMetres = r1;
  }
  // Window 2 mirrors window 1. The last two tests restore it when its own values differ although
  // window 1 has not moved.
  if (bForceRecalculation || moved1 || W[2].fLowerDisplayedMetres != W[1].fLowerDisplayedMetres ||
      W[2].u32LowerSample != W[1].u32LowerSample)
    CopyEdges(W[2], W[1]);

  const float r4 = W[4].fLowerDisplayedMetres;
  // While the pod is deployed window 4 is rebuilt at every call, moved or not.
  if (bForceRecalculation || deployed || std::fabs(r4 - s_fOldDIDisplayedMetres) > 0.0001f) {
    SetRange(W[4], r4, units);
    if (std::isfinite(r4) && r4 > 0.0f) s_fOldDIDisplayedMetres = r4;
  }

  if (view == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY) {
    // Windows 5 and 6 take the right offset, windows 7 and 8 the left one. The shortened values
    // are the ones compared and remembered, so a changed offset rebuilds a pair too.
    const float lower = Shortened(W[5].fLowerDisplayedMetres, c.fSIRangeRightOffset);
    const float upper = Shortened(W[7].fLowerDisplayedMetres, c.fSIRangeLeftOffset);
    const BOOLEAN lowerMoved = bForceRecalculation || std::fabs(lower - s_fOldLowerPairMetres) > 0.0001f;
    const BOOLEAN upperMoved = bForceRecalculation || std::fabs(upper - s_fOldUpperPairMetres) > 0.0001f;
    if (lowerMoved) s_fOldLowerPairMetres = lower;
    if (upperMoved) s_fOldUpperPairMetres = upper;
    for (U32 k : {5u, 6u}) {
      if (!lowerMoved) break;
      SetRange(W[k], lower, units);
      // This must follow SetRange, which puts the upper edge back to the surface. Window 5 takes
      // its upper edge from window 1, window 6 from window 2.
      W[k].fUpperDisplayedMetres = W[k == 5 ? 1 : 2].fUpperDisplayedMetres;
      W[k].u32UpperDigits = W[k == 5 ? 1 : 2].u32UpperDigits;
      W[k].u32UpperSample = W[k == 5 ? 1 : 2].u32UpperSample;
    }
    for (U32 k : {7u, 8u}) {
      if (!upperMoved) break;
      SetRange(W[k], upper, units);
      W[k].fUpperDisplayedMetres = W[k == 7 ? 1 : 2].fUpperDisplayedMetres;
      W[k].u32UpperDigits = W[k == 7 ? 1 : 2].u32UpperDigits;
      W[k].u32UpperSample = W[k == 7 ? 1 : 2].u32UpperSample;
    }
  }
}
