// The 360 sweep's per-ping processing, on the process task's thread. The rows it writes are
// written under RES_MSS, held for one ping at most, so a frame never paints a half-written row.
#include "sonar/history/ppi/t_n_history_ppi_ping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/process/s_filter.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/sonar_seams.h"

namespace {

// T_N_HISTORY_vResetPPIPing must run before the first ping: in zeroed storage, Pos would name
// sector 0 as expected instead of none.
PPI_PING_STATE s_State;

S32 s_s32FetchS32(const char (&id)[5], S32 s32Default) {
  S32 v = s32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID(id), &v, &bValid, nullptr) || bValid == FALSE) return s32Default;
  return v;
}

// A heading, position or locked item read as valid.
BOOLEAN s_bFetchFloat(const char (&id)[5], float* pf) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), pf, &bValid, nullptr) && bValid != FALSE ? TRUE : FALSE;
}
BOOLEAN s_bFetchS32Valid(const char (&id)[5], S32* ps) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), ps, &bValid, nullptr) && bValid != FALSE ? TRUE : FALSE;
}

// Freezes the view data for the cursor of the zoomed sweep.
void s_vLockViewData(void) {
  const U32 state = T_N_HISTORY_pCopies()->u32SystemState;
  float heading = 0.0f;
  // This is the raw compass reading, not the average that the overlay keeps.
  const BOOLEAN bHeading = s_bFetchFloat(state == STATE_SIMULATION || state == STATE_POINT_OF_SALE ? "IHDG" : "IHDC",
                                         &heading);
  BOOLEAN bValid = FALSE;
  if (bHeading) {
    S32 lat = 0, lon = 0;
    float latDeg = 0.0f, lonDeg = 0.0f;
    bValid = s_bFetchS32Valid("ILAT", &lat) && s_bFetchS32Valid("ILON", &lon) && s_bFetchFloat("ILTD", &latDeg) &&
                     s_bFetchFloat("ILND", &lonDeg)
                 ? TRUE
                 : FALSE;
    // The locked values change together, after the heading and the four position items have been
    // read as valid. A failure leaves the old ones in place, marked invalid by the flag below.
    if (bValid) {
      s_fLockedHeading = heading;
      s_ptLockedPosition = POINT{lon, lat};
      s_fLockedLat = latDeg;
      s_fLockedLon = lonDeg;
    }
  }
  // Decided before the lock flag goes up. The lock is set even without a position, and the ping
  // code then does not try again while it stays set.
  s_bLockedPosValid = bValid;
  s_bMSSDataLocked = TRUE;
}

void s_vCategorize(const U8* pu8Values, COLOR* pRow, U32 u32Samples, BEAM Beam) {
  S_GRAYSCALE_vCategorize(pu8Values, pRow, nullptr, u32Samples, &SweepscanGrayScaleTable, u32Samples,
                          s_sBeamInfo[Beam].s8Gain);
}

}  // namespace

// The position is held in two forms: projected for placing the boat, and in degrees for working
// out the scale.
float s_fLockedHeading = 0.0f;
POINT s_ptLockedPosition{};
float s_fLockedLat = 0.0f, s_fLockedLon = 0.0f;

PPI_PING_STATE* T_N_HISTORY_pPPIPingState(void) { return &s_State; }

void T_N_HISTORY_vResetPPIPing(void) {
  // Clears the guards too, so they are filled again below.
  memset(&s_State, 0, sizeof(s_State));
  s_State.Pos[0] = s_State.Pos[1] = -1;
  s_State.bFilterInit[0] = s_State.bFilterInit[1] = TRUE;
  memset(s_State.au8AverageGuard, PPI_GUARD_VALUE, sizeof(s_State.au8AverageGuard));
  memset(s_State.au8ColorGuard, PPI_GUARD_VALUE, sizeof(s_State.au8ColorGuard));
}

// Just raises the flags. The buffers themselves are cleared by the next filtered ping while it
// holds RES_MSS, so a settings change does not touch them in the middle of a ping.
void T_N_HISTORY_vInitPPIFilters(void) { s_State.bFilterInit[0] = s_State.bFilterInit[1] = TRUE; }

// Works in stages: find the sectors covered, build one row of samples, filter it, then write it
// flat or faded into the colour rows. The direction of the previous ping stays in s_bClockwise
// until the end, because several stages compare against it.
void T_N_HISTORY_vProcessPPISonar(S32 s32CurrentPosition, U8 Beam, U32 u32TargetFactor, BOOLEAN bClockwise) {
  // Only the two side faces have a state to follow.
  if (Beam != 2 && Beam != 3) return;
  const BOOLEAN d = bClockwise != FALSE ? TRUE : FALSE;
  S64 n = std::min<U32>(u32TargetFactor, 127);
  // Takes the heading offset off the transducer's position to get the sector on the picture.
  const S32 p = PPI_s32Wrap(static_cast<S64>(s32CurrentPosition) + PPI_SECTORS -
                            PPI_s64HeadingSteps(s_s32FetchS32("YMHL", 0)));
  // A ping outside the swept area hides the sweep line and leaves the expected sectors and the
  // direction as they were.
  if (!bIsSectorInSweepArea(p, d, static_cast<U32>(n))) {
    s_bMSSSweepLineHide = TRUE;
    return;
  }
  s_bMSSSweepLineHide = FALSE;
  const U32 zoom = [] {
    U32 z = 0;
    BOOLEAN bValid = FALSE;
    return H_DATABASE_bFetchU32(FCID("PPIZ"), &z, &bValid, nullptr) && bValid ? z : 0u;
  }();
  const U32 face = Beam - 2u;
  const BOOLEAN bLastClockwise = s_bClockwise;
  // Beam 3 looks the opposite way, half a turn or 800 sectors further on: position 1000 gives
  // 1800, which wraps to 200.
  S64 c = Beam == 3 ? PPI_s32Wrap(static_cast<S64>(p) + 800) : p;
  // The sweep's position and ranges are followed on one face, so a pair of pings does not update
  // them twice.
  if (Beam == 3) {
    const S32 sector = PPI_s32Wrap(bLastClockwise ? p + n : p);
    s_s32PPISector = sector;
    const S64 start = s_MSSObject.s32SweepStart.load(), range = s_MSSObject.s32SweepRange.load();
    const U32 setting = s_MSSObject.SweepingSetting;
    if (setting == QUICK_SWEEP_SETTING) {
      // While a quick sweep is being set, its range is the distance still open between start and
      // position, kept below half a turn: start 100 and position 1500 give 200.
      S64 r = (start - p + PPI_SECTORS) % 800;
      if (r < 0) r += 800;
      s_MSSObject.s32SweepRange = static_cast<S32>(r);
    } else if (setting == QUICK_SWEEP_IN_ISOLATE_SETTING) {
      // The start is the area's upper end, and the area runs down from it. Start 500 with range
      // 300 covers 201 to 500; start 100 with range 300 passes zero and covers 0 to 100 and the
      // sectors above 1400.
      const BOOLEAN bInside = range > start ? (sector <= start || sector > start + PPI_SECTORS - range)
                                            : (start - range < sector && sector <= start);
      if (bInside) {
        const S32 edge = s_s32QuickSweepLeftEdge;
        if (s_bQuickSweepLeftEdgeSet) {
          if (edge > -1600) {
            s_MSSObject.s32SweepDisplayStart = sector;
            // Measured from the left edge up to the current sector, with a turn added when it
            // passes zero: edge 1550 and sector 50 give 100.
            S64 r = static_cast<S64>(sector) - edge;
            if (sector < edge) r += PPI_SECTORS;
            s_MSSObject.s32SweepDisplayRange = static_cast<S32>(std::clamp<S64>(r, 0, PPI_SECTORS));
          }
        } else {
          const S64 r = std::llabs(static_cast<S64>(s_MSSObject.s32SweepDisplayStart.load()) + PPI_SECTORS - p) % 800;
          s_MSSObject.s32SweepDisplayRange = static_cast<S32>(r);
        }
      }
    }
  }
  // Gap filling: a ping that lands a little past where the face was expected also covers the
  // sectors it skipped.
  S64 g = 0;
  BOOLEAN bGapFilled = FALSE;
  const S64 E = s_State.Pos[face];
  // Filling needs an expected sector and an unchanged direction; after a reversal the distance
  // would not be a gap.
  if (E != -1 && c != E && d == bLastClockwise) {
    g = std::llabs(c - E);
    if (g > 0 && g < 10 * n) {
      // Clockwise with n = 4, expected 100 and landed 106: g is 6, so the ping covers ten sectors
      // from 100 to 109. Turning the other way, c is already the lowest sector and stays.
      n += g;
      if (d) c = E;
      bGapFilled = TRUE;
    }
  }
  // The next ping is expected past the covered sectors in the turning direction. Going down, g is
  // added back because n was widened by it: landing on 94 with n = 4 and g = 6 gives 94 + 6 - 10 =
  // 90.
  s_State.Pos[face] = PPI_s32Wrap(d ? c + n : c + g - n);
  // A target factor of 0 still fetches and draws one row.
  const S64 covered = std::max<S64>(n, 1);

  // The window's samples under the lay-out's lock, which comes before RES_MSS; the sector
  // store, the sample count and the rows under RES_MSS for the rest of the ping.
  L_MUTEX_LockWait(RES_S_INFO);
  const SONAR_WINDOW& window = SonarViewInfo.Window[PPI_SONAR_WINDOW];  // its range only: the ring is not read here
  const struct {
    U32 u32UpperSample, u32LowerSample;
  } win = {window.u32UpperSample, window.u32LowerSample};
  L_MUTEX_Unlock(RES_S_INFO);
  L_MUTEX_LockWait(RES_MSS);
  // Limited to the row size, because this count drives the loops and copies over fixed rows below.
  const U32 samples = std::min<U32>(s_PPIDisplayDescriptor.u32MaxSamples, PPI_ROW_SAMPLES);
  U8* temp = s_State.TempPPIValue;
  memset(temp, 0, PPI_ROW_SAMPLES);
  for (S64 k = 0; k < covered; k++)
    T_N_PROCESS_vRefreshMssLvsDataForDisplay(Beam, temp, win.u32UpperSample, win.u32LowerSample,
                                                   PPI_ROW_SAMPLES, static_cast<U32>(PPI_s32Wrap(c + k)));
  const float depth = T_N_HISTORY_pCopies()->fCurrentPingDepthMetres;
  if (s_bSweepTerrainMode) {
    memset(temp, 0, PPI_ROW_SAMPLES);
    // The fallback speed keeps a missing value from dividing by zero.
    const U32 speed = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
    const double metres = std::isfinite(depth) && depth > 0 ? depth : 0.0;
    // The down-and-back time to the bottom in microseconds, for a speed in metres per second,
    // divided by 26 with the 13 rounding to the nearest: 10 metres at 1463 gives 526. Limiting it
    // to the lower sample keeps the unsigned subtraction in the next call from wrapping.
    const S64 o = std::min<S64>((static_cast<S64>(metres * 2000000.0 / speed) + 13) / 26, win.u32LowerSample);
    T_N_PROCESS_vFetchMssLvsDataForDisplay(temp, static_cast<U32>(o), win.u32LowerSample - static_cast<U32>(o),
                                                 PPI_ROW_SAMPLES, static_cast<U32>(c));
  }
  U8 resampled[PPI_ROW_SAMPLES] = {};
  S_FRESAMPLE_vFastResample(temp, PPI_ROW_SAMPLES, PPI_ROW_SAMPLES, resampled, samples);
  memcpy(temp, resampled, PPI_ROW_SAMPLES);
  for (S64 k = 0; k < n; k++) s_fMssDepth[PPI_s32Wrap(c + k)] = depth;

  // The picture stands still while the cursor is used on a zoomed sweep, so no colour rows are
  // written. RES_MSS is released before the database reads of the freeze, which is taken once.
  if (zoom != 0 && s_bPPICursorActive) {
    L_MUTEX_Unlock(RES_MSS);
    if (!s_bMSSDataLocked) s_vLockViewData();
    return;
  }
  if (s_u32SweepScanFilter != 0) {
    if (s_State.bFilterInit[face]) {
      memset(s_State.FilterBuffer[face], 0, sizeof(s_State.FilterBuffer[face]));
      s_State.FilterLine[face] = 0;
      s_State.bFilterInit[face] = FALSE;
    }
    U8 out[PPI_ROW_SAMPLES];
    // Starts as a copy, so a sample that the filter leaves alone keeps its unfiltered value.
    memcpy(out, temp, PPI_ROW_SAMPLES);
    S_FILTER_v2D_Latiview_Filter(samples, temp, out, static_cast<FILTER_TYPE>(static_cast<U32>(s_u32SweepScanFilter)),
                                 &s_State.FilterLine[face], s_State.FilterBuffer[face], PPI_ROW_SAMPLES);
    memcpy(temp, out, PPI_ROW_SAMPLES);
  }

  // Pings covering more rows than the buffers hold are drawn flat.
  const BOOLEAN bInterpolate = d == bLastClockwise && s_State.bPPIinited && n >= 3 &&
                                       n <= static_cast<S64>(PPI_INTERPOLATION_ROWS) && !bGapFilled
                                   ? TRUE
                                   : FALSE;
  if (!bInterpolate) {
    // After a reversal or at the first ping, the old fade rows belong to another path and are
    // cleared.
    if (d != bLastClockwise || !s_State.bPPIinited) {
      memset(s_State.AveragePPIValue, 0, sizeof(s_State.AveragePPIValue));
      memset(s_State.AvgPPIColor, 0, sizeof(s_State.AvgPPIColor));
      s_State.bPPIinited = TRUE;
    }
    // A flat ping is remembered as well, so that the next one can fade from it.
    memcpy(s_State.PreviousPPIValue[face], temp, PPI_ROW_SAMPLES);
    s_State.bAvgReady = FALSE;
    // c is already wrapped on each path that leads here and can index directly; c + k may pass the
    // last sector and must be wrapped.
    COLOR* row = s_aPPIColorData[c];
    s_vCategorize(temp, row, samples, Beam);
    for (S64 k = 1; k < n; k++) memcpy(s_aPPIColorData[PPI_s32Wrap(c + k)], row, samples * sizeof(COLOR));
  } else {
    U8* f = s_State.PreviousPPIValue[face];
    for (U32 j = 0; j < samples; j++) {
      const S32 fv = f[j], v = temp[j], diff = fv - v;
      for (S64 k = 0; k < n; k++) {
        // Both directions fade from the old echo to the new one, but k counts sectors upwards.
        // From 100 to 40 over three rows, clockwise gives 80, 60, 40 and the other way 40, 60, 80.
        // The results lie between two U8 values, so the cast loses nothing.
        const S64 part = d ? diff * (k + 1) / n : diff * (n - k) / n;
        s_State.AveragePPIValue[k][j] = static_cast<U8>(fv - part);
      }
      f[j] = static_cast<U8>(v);
    }
    s_State.bAvgReady = TRUE;
    for (S64 k = 0; k < n; k++) {
      s_vCategorize(s_State.AveragePPIValue[k], s_State.AvgPPIColor[k], samples, Beam);
      memcpy(s_aPPIColorData[PPI_s32Wrap(c + k)], s_State.AvgPPIColor[k], samples * sizeof(COLOR));
    }
  }
  // Released before the view is signalled, so a woken drawing task need not wait for this ping.
  L_MUTEX_Unlock(RES_MSS);

  const LAYER_ID view = SONAR_SEAM(U_VIEW_eCurrentView)();
  if (view == SONAR_PPI_DISPLAY_VIEW_PRIORITY || view == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
      view == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY)
    SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  // Updated last, since the stages above needed the previous ping's direction.
  s_bClockwise = d;
}
