/*
 * Turns the newest accumulated ping data of one beam into a stored column, colour columns and new
 * columns in the history rings. T_N_HISTORY_vAddColumns holds RES_S_INFO and calls s_vOneColumn
 * per column, which fetches and resamples samples under RES_TSU, maps them to colours, advances
 * the store and then writes the windows. Beams that share a blend window cooperate through static
 * colour columns kept between calls, and the closing beam of a group clears, refills and advances
 * that window. When playback runs in reverse, the window columns are rebuilt from the store
 * instead. After the columns, the temperature chart and depth ranges are refreshed and the view
 * task is signalled.
 */
#include "sonar/history/t_n_history_add.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "gfx/raster/color.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"

float fTemperatureReading[TEMPERATURE_READINGS];
// After the first reading these two hold a guessed band around it; from the second reading on they
// are the true extremes of the valid chart entries.
float fMinTemperatureReading = 0.0f;
float fMaxTemperatureReading = 0.0f;
U32 u32TemperatureRange = 10;
BOOLEAN bInitialTemperatureCycle = TRUE;

namespace {

// Only beams 0 to 4 own working columns. The blend beams 5 and 6 have windows and fish lists but
// no entry in the arrays sized by this constant, so they must not be used to index them.
constexpr U32 REAL_BEAMS = 5;
constexpr U32 COLUMN = 1024;  // entries of every sample and colour column
constexpr U32 RUN_STATE_PLAYBACK = 11;
constexpr BEAM BLEND_2D = 5, BLEND_DI = 6;
constexpr U32 DI_FILTER_BYTES = 1800;

HISTORY_ADD_STATE s_State = {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, 0, 0, 0, 0.0f};

// Working buffers, reused for every column. The colour columns of the real beams keep their
// content between calls: the blend of a pair reads the other beam's last column.
U8 s_au8Main[COLUMN], s_au8Zoom[COLUMN], s_au8DaviDevuzav[COLUMN], s_au8Lower[COLUMN], s_au8Upper[COLUMN];
// The left buffer is also the output of the combine and filter steps, so after a composite it no
// longer holds the left beam's samples.
U8 s_au8DaviDevuzavLeft[COLUMN], s_au8DaviDevuzav2D[COLUMN];
COLOR s_aColorColumnMain[REAL_BEAMS][COLUMN];
COLOR s_aColorColumnZoom[REAL_BEAMS][COLUMN];
COLOR s_aColorColumnMainLower[REAL_BEAMS][COLUMN];
COLOR s_aColorColumnMainUpper[REAL_BEAMS][COLUMN];
// One composite column serves whichever beam completes the down-looking picture, so it has no beam
// index.
COLOR s_aColorColumnDaviDevuzav[COLUMN];
U8 s_au8ResampleColumn[COLUMN];
// The row of each beam's last depth line, used to join the next one to it. 0 means there is no
// previous row.
S32 s_as32LastDepthRow[REAL_BEAMS];
U8 s_au8DaviDevuzavFilter[DI_FILTER_BYTES];
S32 s_s32DaviDevuzavFilterLine = 0;
BOOLEAN s_bDaviDevuzavFilterInit = TRUE;
// Stands in for a beam without any window. Its zero height and empty sample range make the
// resampling ask for nothing, while the store steps still run.
SONAR_WINDOW s_DefaultWindow;  // all sizes 0
TSU_STORE_COLUMN s_NoStoreColumn;  // a beam without a store: nothing is kept

bool s_bIn(U32 v, std::initializer_list<U32> list) {
  for (U32 x : list)
    if (x == v) return true;
  return false;
}

// Returns the default both when the fetch fails and when the item exists but is marked invalid, so
// callers need no separate check.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

// The cap at COLUMN keeps every loop and resample within the static buffers, whatever height a
// window reports.
U32 s_u32Height(const SONAR_WINDOW* w) { return w->u32HistoryHeight < COLUMN ? w->u32HistoryHeight : COLUMN; }
// An inverted range counts as empty. A plain unsigned subtraction would wrap to a huge length.
U32 s_u32Span(U32 upper, U32 lower) { return lower > upper ? lower - upper : 0; }

// The side-looking grey table serves beams 2 and 3 of a side-looking transducer (or beam 3 of a
// down-looking one of the same kind) and beam 4 of a true down-looking one.
BOOLEAN s_bSideTable(BEAM b) {
  const std::initializer_list<U32> side = {5, 9, 10, 16, 25, 26, 31, 34};
  const std::initializer_list<U32> down = {15, 17, 18, 26, 28, 30, 31, 33, 35};
  if (b == BEAM_SI_LEFT || b == BEAM_SI_RIGHT) {
    if (s_bIn(S_TRANSDUCER_u8CurrentTransducer(2), side)) return TRUE;
    return b == BEAM_SI_RIGHT && s_bIn(S_TRANSDUCER_u8CurrentTransducer(1), side) ? TRUE : FALSE;
  }
  if (b == BEAM_DI) return s_bIn(S_TRANSDUCER_u8CurrentTransducer(1), down) ? TRUE : FALSE;
  // The 2D beams end up here and use the standard table.
  return FALSE;
}

const GRAYSCALE_TABLE* s_pTable(BEAM b) {
  return s_bSideTable(b) ? &SidescanGrayScaleTable[0] : &StandardBeamGrayScaleTable;
}

// Moves one place round a ring of the given width. With width 10, forward goes from 9 to 0 and
// reverse goes from 0 to 9.
U32 s_u32Step(U32 c, U32 width, BOOLEAN reverse) {
  if (reverse) return c == 0 ? width - 1 : c - 1;
  return c + 1 >= width ? 0 : c + 1;
}

void s_vEmptyColumn(TSU_STORE_COLUMN* s) {
  // Only the header fields are reset. A sample count of 0 is what marks the old sample bytes as
  // unused, and a depth of 0 is what the look-back treats as no depth.
  s->u32SamplesInStore = 0;
  s->Location.bPositionValid = FALSE;
  s->fDepthMetres = 0.0f;
  s->bNoiseTooHighForBlend = FALSE;
  s->u32TimeStamp = 0;
  s->HeadingSource = HEADING_SOURCE_NO_DATA;
  s->fHeadingTrueDegrees = 0.0f;
  s->u32PingIndex = 0;
}

// The newest stored depth, stepping back over columns without one (at most five columns).
float s_fLookBackDepth(const FULL_SCREEN_TSU* store, U32 newest) {
  L_MUTEX_LockWait(RES_TSU);
  U32 c = newest % TSU_COLUMNS;
  float f = 0.0f;
  for (U32 i = 0; i < 5; i++) {
    f = store->aTsuStore[c].fDepthMetres;
    if (f != 0.0f) break;
    c = c == 0 ? TSU_COLUMNS - 1 : c - 1;
  }
  L_MUTEX_Unlock(RES_TSU);
  return f;
}

// The first row of bottom black for a depth against a window's displayed range.
U32 s_u32BottomStart(float f, const SONAR_WINDOW* w) {
  const U32 height = s_u32Height(w);
  // Written as a negated comparison so that a depth that is not a number also gives no bottom
  // black, just like 0 or a negative depth.
  if (!(f > 0.0f)) return height;
  // The bottom lies above the displayed range, so the whole column is below it and black starts at
  // row 0.
  if (f < w->fUpperDisplayedMetres) return 0;
  if (f >= w->fLowerDisplayedMetres) return height;
  // Linear mapping of depth to row, rounded to nearest. A depth of 10 m in a 0 to 40 m window of
  // 400 rows gives 100.5, so black starts at row 100.
  const double v = (static_cast<double>(f) - w->fUpperDisplayedMetres) * height /
                       (static_cast<double>(w->fLowerDisplayedMetres) - w->fUpperDisplayedMetres) +
                   0.5;
  // Ranges come from settings: a range that is not a number gives no bottom black.
  if (!std::isfinite(v)) return height;
  return v < 0.0 ? 0 : v > height ? height : static_cast<U32>(v);
}

void s_vWriteColumn(SONAR_WINDOW* w, const COLOR* colours) {
  SONAR_HISTORY* h = &w->ScreenHistory;
  if (h->pBmp == nullptr) return;
  const U32 H = static_cast<U32>(h->pBmp->pixels_high_full_screen);
  // The picture is aligned to the lower end of the bitmap: with 600 bitmap rows and a height of
  // 400, the column covers rows 599 down to 200.
  U32 height = s_u32Height(w);
  if (height > H) height = H;
  // With no height the row range would be empty, yet the ring still has to move on by one column,
  // so a background column is added instead.
  if (height == 0) {
    L_MUTEX_LockWait(RES_HISTORY);
    T_N_HISTORY_vFillNextColumn(h, BackGroundColor);
    T_N_HISTORY_vAdvanceColumn(h);
    L_MUTEX_Unlock(RES_HISTORY);
    return;
  }
  vDrawColumnInHistory(colours, h, H - 1, H - height);
}

void s_vDuplicate(SONAR_WINDOW* w) {
  if (w->ScreenHistory.pBmp != nullptr) vDuplicateColumnInHistory(&w->ScreenHistory);
}

void s_vBackgroundAndAdvance(SONAR_WINDOW* w) {
  if (w->ScreenHistory.pBmp == nullptr) return;
  L_MUTEX_LockWait(RES_HISTORY);
  T_N_HISTORY_vFillNextColumn(&w->ScreenHistory, BackGroundColor);
  T_N_HISTORY_vAdvanceColumn(&w->ScreenHistory);
  L_MUTEX_Unlock(RES_HISTORY);
}

// Blends one beam's colour column into a blend window's next column over a sample range.
void s_vBlend(const BEAM_INFO* p, SONAR_WINDOW* x, const COLOR* colours, U32 upper, U32 lower, BOOLEAN noise) {
  const U32 h = s_u32Height(x);
  // Besides skipping absent blends, the test on h protects the division by h - 1 below, which
  // would be by zero for a one-row window.
  if (p->pfBlend == nullptr || h < 2 || x->ScreenHistory.pBmp == nullptr) return;
  // Samples per row in 1/256 steps, so the loop needs no floating point. For samples 100 to 500
  // over 201 rows the step is 512: row 10 maps to sample 120 and row 200 to sample 500.
  const U64 step = static_cast<U64>(s_u32Span(upper, lower)) * 256 / (h - 1);
  const COLOR background = BackGroundColor;
  L_MUTEX_LockWait(RES_HISTORY);
  for (U32 k = 0; k < h; k++) {
    const COLOR c = p->pfBlend(colours[k], upper + static_cast<U32>((step * k) >> 8), noise);
    // Background results are not written, so whatever another beam of the group has already put in
    // this column shows through. This is why the column has to be cleared before the first blend.
    if (c == background) continue;
    if (COLOR* q = T_N_HISTORY_pcolNextColumnEntry(&x->ScreenHistory, k)) *q = c;
  }
  L_MUTEX_Unlock(RES_HISTORY);
}

void s_vDepthLine(BEAM B, const SONAR_WINDOW* M, float fDepthMetres, COLOR* column) {
  // Works in samples, like the window limits. A depth at or above the upper limit, or an empty or
  // inverted window, draws nothing and leaves the remembered row as it was.
  const U32 s = T_N_PING_u32SamplesForRange(fDepthMetres);
  const U32 upper = M->u32UpperSample, lower = M->u32LowerSample;
  const S32 height = static_cast<S32>(s_u32Height(M));
  if (s == 0 || lower == upper || s <= upper || lower < upper) return;
  // Sample 300 in a window of 100 to 500 with 400 rows gives row 200. The limit on the next line
  // keeps a depth far below the window within S32, also after the additions of 2.
  const U64 rr = static_cast<U64>(s - upper) * static_cast<U64>(height) / (lower - upper);
  const S32 r = rr > 0x7FFFFFF ? 0x7FFFFFF : static_cast<S32>(rr);
  S32 last = s_as32LastDepthRow[B];
  if (last == 0) last = r;
  S32 from = 0, to = 0;
  // The line spans from the previous row to the new one so that it stays joined across columns,
  // and covers at least three rows before clipping. From 100 to 110 it fills 100 to 110; from 100
  // to 99 it fills 99 to 101.
  if (r >= last) {
    from = last < r - 2 ? last : r - 2;
    to = r;
  } else {
    from = r;
    to = r + 2 > last ? r + 2 : last;
  }
  const COLOR colour = COLOR_colEntry(B <= BEAM_200KHZ ? GRAYSCALE_BOTTOM_BLACK_ENTRY : GRAYSCALE_PALEBAR_ENTRY);
  // Rows outside the window are clipped here only. The unclipped row is remembered, so a line that
  // leaves the window at the lower edge comes back at the right slope.
  for (S32 row = from < 0 ? 0 : from; row <= to && row < height; row++) column[row] = colour;
  s_as32LastDepthRow[B] = r;
}

void s_vTemperature(void) {
  float reading = 0.0f;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("ITMP"), &reading, &valid, nullptr) || !valid) return;
  // A value that is not a number must stay out of the chart: comparisons with it are false, so as
  // the starting maximum it would never be replaced. The message is logged once only.
  if (!std::isfinite(reading)) {
    static BOOLEAN s_bLogged = FALSE;
    if (!s_bLogged) log_me("t_n_history: ITMP is not a number, ignored");
    s_bLogged = TRUE;
    return;
  }
  const BOOLEAN fahrenheit = s_u32Fetch(FCID("SUTE"), U_CELSIUS) == U_FAHRENHEIT ? TRUE : FALSE;
  const float h = fahrenheit ? 10.0f : 5.0f;
  u32TemperatureRange = fahrenheit ? 20 : 10;
  // The first reading clears the chart and sets a band of 5 degrees Celsius or 10 Fahrenheit on
  // either side, for example 15 to 25 for a reading of 20 °C. It is not entered in the chart
  // itself.
  if (bInitialTemperatureCycle) {
    for (float& t : fTemperatureReading) t = TEMPERATURE_NONE;
    bInitialTemperatureCycle = FALSE;
    if (reading != TEMPERATURE_NONE) {
      fMinTemperatureReading = reading - h;
      fMaxTemperatureReading = reading + h;
    }
    return;
  }
  // Shifts the readings one place towards the old end, dropping the oldest, to free entry 0 for
  // the newest.
  std::memmove(&fTemperatureReading[1], &fTemperatureReading[0], sizeof(float) * (TEMPERATURE_READINGS - 1));
  fTemperatureReading[0] = reading;
  float mx = fTemperatureReading[0];
  float mn = 0.0f;
  BOOLEAN any = FALSE;
  for (float t : fTemperatureReading) {
    if (t > mx) mx = t;
    // Empty entries are skipped for the minimum, or -300 would become the lower end of the band
    // until the chart had filled up.
    if (t == TEMPERATURE_NONE) continue;
    if (!any || t < mn) mn = t;
    any = TRUE;
  }
  fMaxTemperatureReading = mx;
  if (any) fMinTemperatureReading = mn;
}

// One column of beam B (steps 3 to 8 of the whole call).
void s_vOneColumn(BEAM B) {
  HISTORY_ADD_STATE& st = s_State;
  // A resample asked for by the history task is taken by one column; one asked for while this
  // column is drawn stays set for the next.
  const BOOLEAN resample = std::atomic_ref<BOOLEAN>(st.bForceResample).exchange(FALSE, std::memory_order_relaxed);
  BEAM_INFO* bi = &s_sBeamInfo[B];
  // The blend index is checked before use because a beam without a blend partner carries a value
  // outside the beam table.
  const BEAM X = bi->beamBlend < SONAR_DISPLAY_BEAMS ? bi->beamBlend : SONAR_NO_BEAM;
  BEAM_INFO* xi = X != SONAR_NO_BEAM ? &s_sBeamInfo[X] : nullptr;
  // The closing beam is the last of its group for a ping: the 200 kHz beam for the 2D pair, and
  // for the down-looking blend either the true down-looking beam or, without one, the right side
  // beam.
  const BOOLEAN closing =
      B == BEAM_200KHZ || B == BEAM_DI || (B == BEAM_SI_RIGHT && !st.bIsTrueDI) ? TRUE : FALSE;
  const BEAM closingBlend = B == BEAM_200KHZ ? BLEND_2D : BLEND_DI;
  const BOOLEAN playback = s_u32Fetch(FCID("CCST"), 0) == RUN_STATE_PLAYBACK ? TRUE : FALSE;
  const BOOLEAN reverse = T_N_HISTORY_bReverseScroll();
  const LAYER_ID view = U_VIEW_eCurrentView();

  // 3. The closing beam clears the blend window's next column.
  if (closing) {
    BEAM_INFO* ci = &s_sBeamInfo[closingBlend];
    // Blending only adds non-background pixels to the next column. Clearing it here removes what
    // earlier beams blended in provisionally; the closing beam then blends its whole group again
    // before the ring advances.
    for (SONAR_WINDOW* w : {ci->pMain, ci->pZoom}) {
      if (w == nullptr || w->ScreenHistory.pBmp == nullptr) continue;
      L_MUTEX_LockWait(RES_HISTORY);
      T_N_HISTORY_vFillNextColumn(&w->ScreenHistory, BackGroundColor);
      L_MUTEX_Unlock(RES_HISTORY);
    }
    ci->bFishListDirty = FALSE;
  }

  // During an end fill no data is fetched or drawn, and only the playback bookkeeping at the end
  // of the function runs.
  if (!st.bEndFill) {
    // 5. Destinations.
    const GRAYSCALE_TABLE* table = s_pTable(B);
    SONAR_WINDOW* M = bi->pMain;
    // A beam shown only inside a blend takes its range and height from the blend window, so that
    // its colour column matches that window row for row.
    if (M == nullptr && xi != nullptr) M = xi->pMain;
    if (M == nullptr) M = &s_DefaultWindow;
    // The extra side panes are filled only for a beam with a main window of its own; the drawing
    // step below has the same condition.
    SONAR_WINDOW* lowerW = bi->pMain != nullptr ? bi->pLowerMain : nullptr;
    SONAR_WINDOW* upperW = bi->pMain != nullptr ? bi->pUpperMain : nullptr;
    SONAR_WINDOW* Z = bi->pZoom;
    if (Z == nullptr && xi != nullptr) Z = xi->pZoom;
    SONAR_WINDOW* D = X == BLEND_DI ? s_sBeamInfo[BLEND_DI].pMain : nullptr;

    FULL_SCREEN_TSU* store = bi->pTSUStore;
    L_MUTEX_LockWait(RES_TSU);
    // RES_TSU is held from here until the store has advanced, so slot c, its contents and the
    // column count change together. The modulo keeps the index inside the store.
    const U32 c = store != nullptr ? store->u32NextFreeColumn % TSU_COLUMNS : 0;
    TSU_STORE_COLUMN* S = store != nullptr ? &store->aTsuStore[c] : &s_NoStoreColumn;

    const U32 mainHeight = s_u32Height(M);
    U32 mainLength = s_u32Span(M->u32UpperSample, M->u32LowerSample);
    if (T_N_HISTORY_bAddFlag(st.bTerrainMode) && s_bSideTable(B)) {
      // In terrain mode the lower limit is a slant range, so the horizontal distance is found by
      // Pythagoras. A limit of 50 m at a depth of 30 m gives 40 m, which is then converted to
      // samples through the speed of sound; adding 13 before dividing by 26 rounds to nearest.
      const double L = M->fLowerDisplayedMetres, d = st.fCurrentDepth;
      const double across = L * L - d * d;
      mainLength = 0;
      // Guards the square root and the division. If the depth exceeds the range, or the speed of
      // sound is 0, the length stays 0.
      if (std::isfinite(across) && across > 0.0 && g_u32SpeedOfSoundInWater.load() != 0) {
        const double n = (std::sqrt(across) * 2000000.0 / g_u32SpeedOfSoundInWater.load() + 13.0) / 26.0;
        mainLength = n >= PING_MAX_SAMPLES ? PING_MAX_SAMPLES : static_cast<U32>(n);
      }
    }
    U8* zoomDest = nullptr;
    U32 zoomOffset = 0, zoomLength = 0, zoomSize = 0;
    if (Z != nullptr) {
      const U32 zh = s_u32Height(Z);
      zoomDest = s_au8Zoom;
      zoomSize = zh;
      // Without bottom lock the zoom limits are absolute sample numbers. With it they are
      // distances above and below the smoothed bottom, so the same two fields have to be read
      // differently.
      if (!SonarViewInfo.bBottomLockZoom) {
        zoomOffset = Z->u32UpperSample;
        zoomLength = s_u32Span(Z->u32UpperSample, Z->u32LowerSample);
      } else {
        const U32 b = T_N_PROCESS_u32GetSmoothedDepthInSamples(B);
        const U32 U = Z->u32UpperSample, W = Z->u32LowerSample;
        // The bottom is deep enough for the whole window. With the bottom at sample 500 and limits
        // of 100 above and 60 below, 160 samples are taken from sample 400 on.
        if (b >= U) {
          zoomOffset = b - U;
          zoomLength = U + W;
        } else {
          // The window reaches above the first sample, so the missing part becomes blank rows.
          // With 400 rows, limits of 100 and 100 and the bottom at sample 50, k is 100: 100 zero
          // rows, then 150 samples over the other 300 rows. k cannot exceed zh, because U - b is
          // at most the sum.
          const U64 sum = static_cast<U64>(U) + W;
          const U32 k = sum == 0 ? 0 : static_cast<U32>(static_cast<U64>(zh) * (U - b) / sum);
          std::memset(s_au8Zoom, 0, k);
          zoomDest = s_au8Zoom + k;
          zoomSize = zh - k;
          zoomOffset = 0;
          zoomLength = b + W;
        }
      }
    }
    BOOLEAN noise = FALSE;
    // One call serves all destinations, and a null buffer with size 0 switches one off. The noise
    // flag it returns is handed on to the blend functions.
    const ACCUMULATOR_STATUS status = T_N_PROCESS_eGetDataForDisplay(
        B, S, s_au8Main, M->u32UpperSample, mainLength, zoomDest, zoomOffset, zoomLength,
        D != nullptr ? s_au8DaviDevuzav : nullptr, D != nullptr ? D->u32UpperSample : 0,
        D != nullptr ? s_u32Span(D->u32UpperSample, D->u32LowerSample) : 0, &bi->FishList, mainHeight, zoomSize,
        D != nullptr ? s_u32Height(D) : 0, resample, &noise, lowerW != nullptr ? s_au8Lower : nullptr,
        lowerW != nullptr ? s_u32Height(lowerW) : 0, upperW != nullptr ? s_au8Upper : nullptr,
        upperW != nullptr ? s_u32Height(upperW) : 0);

    // 6. The result.
    BOOLEAN drawn = FALSE;
    // The bit for this beam's group in u32NetworkPingMask: 2D, down-looking or side-looking.
    const U32 pingBit = B <= BEAM_200KHZ ? 1u : B == BEAM_DI ? 2u : 4u;
    if (status == ACCUMULATOR_HAD_NO_DATA) {
      s_vEmptyColumn(S);
      S_ZADIZA_vAddEmptyFishTargetListToHistory(&bi->FishHistory);
    } else if (status == ACCUMULATOR_HAD_NO_NEW_DATA) {
      // No new data while the beam is pinging, locally or on the network, repeats the last column
      // so that the history shows no gap. A silent beam gets an empty column instead.
      if (store != nullptr && (bi->bPinging || (st.u32NetworkPingMask & pingBit) != 0)) {
        // The neighbour written last lies on the side the store comes from: c + 1 in reverse, c -
        // 1 otherwise. TSU_COLUMNS is added before subtracting 1 so that c = 0 does not wrap the
        // unsigned value.
        const U32 previous = reverse ? (c + 1) % TSU_COLUMNS : (c + TSU_COLUMNS - 1) % TSU_COLUMNS;
        S_TSU_vCopyTsuColumn(S, &store->aTsuStore[previous]);
        S_ZADIZA_vDuplicateFishTargetListInHistory(&bi->FishHistory);
      } else {
        s_vEmptyColumn(S);
        S_ZADIZA_vAddEmptyFishTargetListToHistory(&bi->FishHistory);
      }
    } else {
      // c. Bottom black from the newest stored depth.
      const BOOLEAN bottomBlack = SonarViewInfo.BottomView == POST_PROCESS_BOTTOM_BLACK ? TRUE : FALSE;
      // Bottom black is left out for side beams and for a true down-looking beam. A start row
      // equal to the height then leaves no row to blacken.
      const BOOLEAN noBlack = !bottomBlack || M->Beam == BEAM_SI_LEFT || M->Beam == BEAM_SI_RIGHT ||
                              (M->Beam == BEAM_DI && st.bIsTrueDI);
      float f = 0.0f;
      if (!noBlack && store != nullptr) f = s_fLookBackDepth(store, c);
      const U32 mainStart = noBlack ? mainHeight : s_u32BottomStart(f, M);
      // d. Colours.
      S_GRAYSCALE_vCategorize(s_au8Main, s_aColorColumnMain[B], nullptr, mainHeight, table, mainStart, bi->s8Gain);
      if (view == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY) {
        if (lowerW != nullptr)
          S_GRAYSCALE_vCategorize(s_au8Lower, s_aColorColumnMainLower[B], nullptr, s_u32Height(lowerW), table,
                                  s_u32Height(lowerW), bi->s8Gain);
        if (upperW != nullptr)
          S_GRAYSCALE_vCategorize(s_au8Upper, s_aColorColumnMainUpper[B], nullptr, s_u32Height(upperW), table,
                                  s_u32Height(upperW), bi->s8Gain);
      }
      // e. The composite down-looking picture.
      SONAR_WINDOW* d6 = s_sBeamInfo[BLEND_DI].pMain;
      // The composite is skipped for a window taller than a history pane, since the filter below
      // works on a fixed pane height.
      if (d6 != nullptr && d6->u32HistoryHeight <= HISTORY_PANE_HEIGHT) {
        const U32 n = d6->u32HistoryHeight;
        // The composite is gathered over several calls: the 200 kHz and left beams only save their
        // samples, and the last beam combines them with its own. The beams therefore have to be
        // added in that order for the parts to belong to the same ping.
        if (B == BEAM_200KHZ) {
          std::memcpy(s_au8DaviDevuzav2D, s_au8DaviDevuzav, n);
        } else if (B == BEAM_SI_LEFT && !st.bIsTrueDI) {
          std::memcpy(s_au8DaviDevuzavLeft, s_au8DaviDevuzav, n);
        } else if ((B == BEAM_SI_RIGHT && !st.bIsTrueDI) || B == BEAM_DI) {
          // A true down-looking beam has no left and right halves, so its column is passed as
          // both.
          if (B == BEAM_DI && st.bIsTrueDI) std::memcpy(s_au8DaviDevuzavLeft, s_au8DaviDevuzav, n);
          vCombineNadiviewBeams(s_au8DaviDevuzavLeft, s_au8DaviDevuzav, s_au8DaviDevuzav2D,
                                          s_au8DaviDevuzavLeft, st.fCurrentDepth, FALSE);
          if (s_bDaviDevuzavFilterInit) {
            std::memset(s_au8DaviDevuzavFilter, 0, sizeof s_au8DaviDevuzavFilter);
            s_s32DaviDevuzavFilterLine = 0;
            s_bDaviDevuzavFilterInit = FALSE;
          }
          // The filter works in place and carries its line position and history from column to
          // column, so it has to see the composite columns in sequence.
          if (st.u32DaviDevuzavFilter != 0)
            S_FILTER_v2D_Latiview_Filter(HISTORY_PANE_HEIGHT, s_au8DaviDevuzavLeft, s_au8DaviDevuzavLeft,
                                         static_cast<FILTER_TYPE>(st.u32DaviDevuzavFilter),
                                         &s_s32DaviDevuzavFilterLine, s_au8DaviDevuzavFilter, HISTORY_PANE_HEIGHT);
          S_GRAYSCALE_vCategorize(s_au8DaviDevuzavLeft, s_aColorColumnDaviDevuzav, nullptr, n,
                                  &NadiviewGrayScaleTable[0], n, 0);
        }
      }
      // f. The depth line.
      if (T_N_HISTORY_bAddFlag(st.bDrawDepthLine))
        s_vDepthLine(B, M, S->fDepthMetres, B == BEAM_DI ? s_aColorColumnDaviDevuzav : s_aColorColumnMain[B]);
      // g. The zoom colours.
      if (Z != nullptr) {
        // The zoom window has its own range, so its black start row is computed afresh from the
        // same depth.
        float fz = f;
        if (noBlack || store == nullptr) fz = 0.0f;
        S_GRAYSCALE_vCategorize(s_au8Zoom, s_aColorColumnZoom[B], nullptr, s_u32Height(Z), table,
                                s_u32BottomStart(fz, Z), bi->s8Gain);
      }
      // h. Fish.
      S_ZADIZA_vAddFishTargetListToHistory(&bi->FishHistory, &bi->FishList);
      if (SonarViewInfo.bZadiZA) S_ZADIZA_vCheckAlarm(&bi->FishHistory, st.u32FishAlarmSize);
      if (xi != nullptr) {
        if (!xi->bFishListDirty) {
          xi->bFishListDirty = TRUE;
          S_ZADIZA_vCopyFishTargetList(&xi->FishList, &bi->FishList);
        } else {
          S_ZADIZA_vMergeFishTargetLists(&xi->FishList, &bi->FishList);
        }
        const U32 n = xi->FishList.u8NumberOfTargets < MAX_FISH_TARGETS ? xi->FishList.u8NumberOfTargets
                                                                         : MAX_FISH_TARGETS;
        for (U32 i = 0; i < n; i++) xi->FishList.target[i].pPreviousInstance = nullptr;
      }
      drawn = TRUE;
    }

    // i. Advance the store.
    if (store != nullptr) {
      // Forward scrolling fills the store upwards and counts columns until it is full; after that
      // the oldest are overwritten.
      if (!reverse) {
        store->u32NextFreeColumn = s_u32Step(c, TSU_COLUMNS, FALSE);
        if (store->u32ColumnsInUse < TSU_COLUMNS) store->u32ColumnsInUse++;
      } else {
        store->u32NextFreeColumn = s_u32Step(c, TSU_COLUMNS, TRUE);
        // Reverse playback republishes the position, heading and depth of the column below the new
        // free one, so the other displays follow the replay. With c = 10 the free column becomes 9
        // and column 8 is read.
        const U32 i = s_u32Step(store->u32NextFreeColumn, TSU_COLUMNS, TRUE);
        const TSU_STORE_COLUMN* col = &store->aTsuStore[i];
        if (col->Location.bPositionValid) {
          H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), col->Location.s32LatitudeMM, 2, D_POSITION_LAT_MM, nullptr,
                                          DB_NEVER_EXPIRES);
          H_DATABASE_bUpdateEverythingS32(FCID("ILON"), col->Location.s32LongitudeMM, 2, D_POSITION_LON_MM, nullptr,
                                          DB_NEVER_EXPIRES);
          H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), col->fHeadingTrueDegrees, 2, D_HEADING, nullptr,
                                            DB_NEVER_EXPIRES);
          if (T_NAV_bIsMyChartView(view, U_VIEW_eCurrentSplit()) || T_NAV_bIsMyBirdsEyeView(view))
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
        // Only these three beams publish a depth, each also under an item of its own.
        if (B == BEAM_LF || B == BEAM_200KHZ || B == BEAM_DI) {
          T_N_PROCESS_vUpdateDepthInDatabase(col->fDepthMetres);
          const char* item = B == BEAM_LF ? "IDE8" : B == BEAM_200KHZ ? "IDE2" : "IDE4";
          H_DATABASE_bUpdateEverythingFloat(FCID(reinterpret_cast<const char(&)[5]>(*item)), col->fDepthMetres, 2,
                                            D_DEPTH, nullptr, DB_NEVER_EXPIRES);
        }
        // A replay step that brought nothing uses up one stored column. When the count for window
        // 0's store reaches 0, the bookkeeping below writes CPSP.
        if (!drawn && playback && !bi->bPinging && store->u32ColumnsInUse > 0) store->u32ColumnsInUse--;
      }
    }
    // Released before any ring is drawn, because the drawing helpers take RES_HISTORY.
    L_MUTEX_Unlock(RES_TSU);

    // j. Reverse playback redraws from the store.
    if (playback && reverse && store != nullptr) {
      const GRAYSCALE_TABLE* t = s_pTable(B);
      L_MUTEX_LockWait(RES_TSU);
      struct REDRAW {
        SONAR_WINDOW* w;
        COLOR* out;
      } redraws[2] = {{M != &s_DefaultWindow ? M : nullptr, s_aColorColumnMain[B]}, {Z, s_aColorColumnZoom[B]}};
      // From here on the flag tells whether the store supplied a column, whatever the fetch
      // returned.
      drawn = FALSE;
      for (const REDRAW& r : redraws) {
        if (r.w == nullptr || r.w->ScreenHistory.pBmp == nullptr) continue;
        const U32 width = static_cast<U32>(r.w->ScreenHistory.pBmp->pixels_wide);
        // Picks the column one screen width behind the free one, which is the one coming into
        // view. Twice TSU_COLUMNS is added so that the unsigned subtraction cannot go below zero.
        const TSU_STORE_COLUMN* col =
            &store->aTsuStore[(store->u32NextFreeColumn + TSU_COLUMNS * 2 - width % TSU_COLUMNS) % TSU_COLUMNS];
        const U32 q = col->u8SampleFactor;
        // The factor is a divisor below, so a column without one, or without data, is skipped.
        if (q == 0 || col->au8Data == nullptr) continue;
        // One stored entry stands for q samples. With q = 4, a window of samples 200 to 1000
        // starts at entry 50 and spans 200 entries; if the column holds 150, only 100 are
        // available.
        const U32 from = r.w->u32UpperSample / q;
        const U32 available = col->u32SamplesInStore > from ? col->u32SamplesInStore - from : 0;
        const U32 h = s_u32Height(r.w);
        S_FRESAMPLE_vFastResample(available != 0 ? col->au8Data + from : col->au8Data,
                                  s_u32Span(r.w->u32UpperSample, r.w->u32LowerSample) / q, available,
                                  s_au8ResampleColumn, h);
        S_GRAYSCALE_vCategorize(s_au8ResampleColumn, r.out, nullptr, h, t, h, bi->s8Gain);
        drawn = TRUE;
      }
      L_MUTEX_Unlock(RES_TSU);
    }

    // 7a. The main window and the side-by-side panes.
    struct PANE {
      SONAR_WINDOW* w;
      const COLOR* colours;
    } panes[3] = {{bi->pMain, s_aColorColumnMain[B]}, {nullptr, nullptr}, {nullptr, nullptr}};
    // In this view a side beam can feed three panes: its main window, and the lower and upper
    // panes when their selection names this side or both.
    if (view == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY && (B == BEAM_SI_LEFT || B == BEAM_SI_RIGHT)) {
      const U32 want = B == BEAM_SI_LEFT ? SIDE_BEAM_LEFT : SIDE_BEAM_RIGHT;
      const U32 lowerSel = T_N_HISTORY_u32SideSelection(1), upperSel = T_N_HISTORY_u32SideSelection(2);
      if (lowerSel == want || lowerSel == SIDE_BEAM_BOTH)
        panes[1] = {&SonarViewInfo.Window[B == BEAM_SI_LEFT ? 5 : 6], s_aColorColumnMainLower[B]};
      if (upperSel == want || upperSel == SIDE_BEAM_BOTH)
        panes[2] = {&SonarViewInfo.Window[B == BEAM_SI_LEFT ? 7 : 8], s_aColorColumnMainUpper[B]};
    }
    if (bi->pMain != nullptr) {
      for (const PANE& p : panes) {
        if (p.w == nullptr) continue;
        // A fresh column is written. Without one, live sonar or a pinging beam repeats the last
        // column, while playback of a silent beam adds background.
        if (drawn) s_vWriteColumn(p.w, p.colours);
        else if (!playback || bi->bPinging) s_vDuplicate(p.w);
        else s_vBackgroundAndAdvance(p.w);
      }
    }
    // b. The pair's blend into the main blend windows.
    BEAM first = B <= BEAM_200KHZ ? BEAM_LF : B == BEAM_DI ? BEAM_DI : BEAM_SI_LEFT;
    BEAM last = B <= BEAM_200KHZ ? BEAM_200KHZ : B == BEAM_DI ? BEAM_DI : BEAM_SI_RIGHT;
    if ((B == BEAM_SI_LEFT || B == BEAM_SI_RIGHT) && st.bIsTrueDI) first = last = BEAM_LF;
    // Each beam blends its whole group, using the other beam's last colours, so the next column
    // shows both even before the closing beam arrives.
    for (BEAM p = first; p <= last; p++) {
      BEAM_INFO* pi = &s_sBeamInfo[p];
      if (pi->beamBlend >= SONAR_DISPLAY_BEAMS) continue;
      SONAR_WINDOW* xw = s_sBeamInfo[pi->beamBlend].pMain;
      // In playback, a beam that is not pinging is left out, so its old colours are not blended in
      // again.
      if (xw == nullptr || (playback && !pi->bPinging)) continue;
      s_vBlend(pi, xw, pi->beamBlend == BLEND_DI ? s_aColorColumnDaviDevuzav : s_aColorColumnMain[p],
               xw->u32UpperSample, xw->u32LowerSample, noise);
    }
    // c. Zoom.
    if (bi->pZoom != nullptr) {
      if (drawn) s_vWriteColumn(bi->pZoom, s_aColorColumnZoom[B]);
      else if (playback && !bi->bPinging) s_vBackgroundAndAdvance(bi->pZoom);
      else s_vDuplicate(bi->pZoom);
    } else {
      for (BEAM p = first; p <= last; p++) {
        BEAM_INFO* pi = &s_sBeamInfo[p];
        if (pi->beamBlend >= SONAR_DISPLAY_BEAMS) continue;
        SONAR_WINDOW* zw = s_sBeamInfo[pi->beamBlend].pZoom;
        if (zw == nullptr || (playback && !pi->bPinging)) continue;
        U32 upper = zw->u32UpperSample, lower = zw->u32LowerSample;
        // Under bottom lock each beam's limits follow its own smoothed depth, so p is used here
        // rather than B. The upper limit stops at 0 when the bottom is shallower than the distance
        // above it.
        if (SonarViewInfo.bBottomLockZoom) {
          const U32 b = T_N_PROCESS_u32GetSmoothedDepthInSamples(p);
          upper = b > zw->u32UpperSample ? b - zw->u32UpperSample : 0;
          lower = b + zw->u32LowerSample;
        }
        s_vBlend(pi, zw, s_aColorColumnZoom[p], upper, lower, noise);
      }
    }
    // d. The closing beam moves its blend window on.
    if (closing) {
      BEAM_INFO* ci = &s_sBeamInfo[closingBlend];
      for (SONAR_WINDOW* w : {ci->pMain, ci->pZoom}) {
        if (w == nullptr || w->ScreenHistory.pBmp == nullptr) continue;
        L_MUTEX_LockWait(RES_HISTORY);
        // The ring moves on only here, once per group, after main and zoom blends are complete.
        // Advancing for each beam would spread one ping over several columns.
        T_N_HISTORY_vAdvanceColumn(&w->ScreenHistory);
        L_MUTEX_Unlock(RES_HISTORY);
      }
      if (ci->bFishListDirty) S_ZADIZA_vAddFishTargetListToHistory(&ci->FishHistory, &ci->FishList);
      else S_ZADIZA_vDuplicateFishTargetListInHistory(&ci->FishHistory);
    }
  }

  // 8. Playback bookkeeping.
  if (playback && reverse) {
    // Progress is judged by the store of window 0's 2D beam; any beam other than the low-frequency
    // one counts as 200 kHz.
    const BEAM b0 = SonarViewInfo.Window[0].Beam == BEAM_LF ? BEAM_LF : BEAM_200KHZ;
    FULL_SCREEN_TSU* store = s_sBeamInfo[b0].pTSUStore;
    if (store == nullptr) {
      ERROR_error("t_n_history", __LINE__, "No TSUStore for Window 0");
      U_RESET_vReset(FALSE, FALSE);
      return;
    }
    if (!st.bEndFill) {
      if (store->u32ColumnsInUse == 0) H_DATABASE_bUpdateValueU32(FCID("CPSP"), 1, 2);
    } else {
      const U32 next = store->u32NextFreeColumn % TSU_COLUMNS;
      // The free column falls during reverse playback, so the reported value rises from 0 at the
      // last column to TSU_COLUMNS - 2 at column 1.
      H_DATABASE_bUpdateValueU32(FCID("CTCU"), TSU_COLUMNS - 1 - next, 2);
      if (next < 2) {
        H_DATABASE_bUpdateValueU32(FCID("CPSP"), 16, 2);
        T_MMC_vSetEndFillDone();
        // Makes T_N_HISTORY_vAddColumns skip columns in playback until the flag is cleared.
        st.bWaitEndFillDone = TRUE;
      }
    }
  }
}

}  // namespace

HISTORY_ADD_STATE* T_N_HISTORY_pAddState(void) { return &s_State; }

void T_N_HISTORY_vClearColorColumns(U32 u32BeamMask) {
  for (U32 b = 0; b < REAL_BEAMS; b++) {
    // Clearing a beam keeps its old picture out of later blends, which read these columns even
    // when the beam has added nothing new.
    if ((u32BeamMask & (1u << b)) == 0) continue;
    const COLOR background = BackGroundColor;
    for (COLOR& c : s_aColorColumnMain[b]) c = background;
    for (COLOR& c : s_aColorColumnZoom[b]) c = background;
  }
}

void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8) {
  // The windows, the beams' window pointers and ranges are laid out again by the view and
  // history tasks under RES_S_INFO: the whole add holds it, so every column goes to the windows
  // of one lay-out. Inside, RES_TSU (the stores) and RES_HISTORY (the rings) are taken in turn,
  // never together (the order is written beside the lay-out's lock).
  L_MUTEX_LockWait(RES_S_INFO);
  if (T_N_HISTORY_bAddFlag(s_State.bCursorActive)) {
    // The accumulated pings are dropped so that data gathered while the history is frozen does not
    // appear as a column afterwards. Chart, ranges and view signal are skipped as well.
    T_N_PROCESS_vClearAllAccumulators();
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  for (U32 n = u32NumColumns; n != 0; n--) {
    // The beam indexes arrays of REAL_BEAMS entries, so larger values must not reach s_vOneColumn.
    if (Beam >= REAL_BEAMS) continue;
    if (s_u32Fetch(FCID("CCST"), 0) == RUN_STATE_PLAYBACK && s_State.bWaitEndFillDone) continue;
    s_vOneColumn(Beam);
  }
  s_vTemperature();

  const LAYER_ID view = U_VIEW_eCurrentView();
  // The automatic range is worked out after the columns, so a new range takes effect from the next
  // add. The dual-beam views copy it to window 1 so that both panes share one scale.
  if (!SonarViewInfo.Window[0].bManualDepthRange) {
    vAutoSelectLowerDepthRange();
    vCalculateDisplayedDepthRanges(FALSE);
    if (view == SONAR_DUAL_BEAM_VIEW_PRIORITY || view == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY) {
      SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
      SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
      w1.fUpperDisplayedMetres = w0.fUpperDisplayedMetres;
      w1.fLowerDisplayedMetres = w0.fLowerDisplayedMetres;
      w1.u32UpperDigits = w0.u32UpperDigits;
      w1.u32LowerDigits = w0.u32LowerDigits;
      w1.u32UpperSample = w0.u32UpperSample;
      w1.u32LowerSample = w0.u32LowerSample;
      w1.bManualDepthRange = w0.bManualDepthRange;
      w1.bTriggerTotalScreenUpdate = w0.bTriggerTotalScreenUpdate;
    }
  }
  if (s_bIn(view, {23, 24, 27, 28, 29, 30, 33, 35, 36, 38, 39, 54, 55, 56, 59, 61})) vSetSideBeamRange(FALSE);
  if (s_bIn(view, {31, 70, 73})) vSetupZoomRange(FALSE);
  // Released before the signal, so that the view task does not wake up only to wait for this lock.
  L_MUTEX_Unlock(RES_S_INFO);

  if (s_bIn(view, {21, 22, 23, 25, 27, 28, 29, 30, 31, 32, 33, 35, 36, 38, 39, 52, 53, 54, 55, 56, 58, 59, 61, 63, 69, 70,
                   71, 72, 73, 74, 76}))
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
