/*
 * Rebuilds the newest W columns of a sonar window's ring bitmap from the stored ping columns,
 * oldest first. vTotalScreenUpdate finds where the run starts in both circular buffers, then takes
 * each stored column through Resample, optional filtering, categorisation into colours and
 * WriteRingColumn. Windows of beams 0 to 4 read one store, while windows 5 and 6 blend the beams
 * routed to them. RES_TSU and RES_HISTORY are taken one after the other for each column. The
 * static scratch columns and filter rings are shared by all calls without a lock of their own, so
 * two rebuilds must not overlap.
 */
#include "sonar/history/t_n_history_update.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/view/t_view_frame.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/process/s_filter.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/t_n_process_depth.h"

namespace {

constexpr U32 COLUMN = 1024;
// Three rows of 1024 bytes and three rows of 600 bytes; 1024 and 600 are also the last arguments
// of the matching filter calls, so each pair has to change together.
constexpr U32 SIDE_FILTER_BYTES = 3072, DI_FILTER_BYTES = 1800;

U8 s_au8Samples[COLUMN], s_au8Left[COLUMN], s_au8Down[COLUMN];
COLOR s_aColours[COLUMN], s_aOut[COLUMN];
U8 s_au8SideFilter[2][SIDE_FILTER_BYTES];
S32 s_as32SideFilterLine[2];
BOOLEAN s_bSideFilterFirst = TRUE;
U8 s_au8DIFilter[DI_FILTER_BYTES];
S32 s_s32DIFilterLine = 0;
BOOLEAN s_bDIFilterFirst = TRUE;
U32 s_u32SideScanFilter = 0, s_u32NadiviewFilter = 0;
T_N_HISTORY_VIEW_CHANGED* s_pViewChanged = T_VIEW_bViewChangedWhileRendering;

bool In(U32 v, std::initializer_list<U32> list) {
  for (U32 x : list)
    if (x == v) return true;
  return false;
}

// Beam 2 is judged by transducer slot 2 alone, beam 3 by slot 2 or slot 1, and beam 4 by slot 1
// against its own list.
bool SideTable(BEAM b) {
  const std::initializer_list<U32> side = {5, 9, 10, 16, 25, 26, 31, 34};
  if (b == 2 || b == 3) {
    if (In(S_TRANSDUCER_u8CurrentTransducer(2), side)) return true;
    return b == 3 && In(S_TRANSDUCER_u8CurrentTransducer(1), side);
  }
  if (b == 4) return In(S_TRANSDUCER_u8CurrentTransducer(1), {15, 17, 18, 26, 28, 30, 31, 33, 35});
  return false;
}

// The first store column of the last W.
U32 FirstStoreColumn(const FULL_SCREEN_TSU* s, U32 W) {
  // With the next free column at 10 and W at 4 the run starts at 6; with it at 2 the run starts at
  // TSU_COLUMNS - 2. W must not exceed TSU_COLUMNS, or the subtraction wraps below zero.
  const U32 nf = s->u32NextFreeColumn % TSU_COLUMNS;
  return nf >= W ? nf - W : nf + TSU_COLUMNS - W;
}

// Bottom black's start row with its five-column hold.
struct BottomBlack {
  U32 row;
  U32 hold;
};
// Returns the first black row, where H means none. For a display from 10 m to 30 m, a depth of 20
// m and H of 400, the row is 400 * 10 / 20 = 200.
U32 BottomBlackRow(BottomBlack* bb, const TSU_STORE_COLUMN& col, const SONAR_WINDOW* w, U32 H) {
  const float d = col.fDepthMetres;
  if (d > 0.0f && std::isfinite(d)) {
    const double u = w->fUpperDisplayedMetres, l = w->fLowerDisplayedMetres;
    if (d < u) bb->row = 0;
    else if (d < l && l > u) bb->row = static_cast<U32>(std::min<double>(H, H * (d - u) / (l - u) + 0.5));
    else bb->row = H;
    bb->hold = 5;
    return bb->row;
  }
  // A column without a usable depth borrows the last row for up to five columns, so short dropouts
  // leave no gaps in the black area.
  if (bb->hold > 0) {
    bb->hold--;
    return bb->row;
  }
  return H;
}

// Resamples a stored column into the H rows for the window's sample range: the blank rows
// above a bottom-lock band reaching above the surface are 0. Returns the samples per row x 256.
U32 Resample(const TSU_STORE_COLUMN& col, const SONAR_WINDOW* w, U32 H, BOOLEAN bBottomLock, U32 D, BEAM Beam,
             BOOLEAN bTerrain, U8* out) {
  // The factor is a divisor throughout, so callers must leave out columns whose factor is 0.
  const U32 f = col.u8SampleFactor;
  const U32 U = w->u32UpperSample, L = w->u32LowerSample;
  U32 start = 0, count = 0, blank = 0;
  if (bBottomLock) {
    // In bottom lock U and L are distances above and below the bottom, so the band runs from D - U
    // to D + L. With D 1000, U 200, L 300 and f 2, it starts at stored sample 400 and takes 250.
    const U32 share = static_cast<U32>((static_cast<U64>(U) + L) / f);
    if (D >= U) {
      start = (D - U) / f;
      count = share;
    } else {
      // A share of 0 (a band shorter than one stored sample) blanks no rows.
      blank = share == 0 ? 0 : static_cast<U32>(std::min<U64>(H, static_cast<U64>(H) * ((U - D) / f) / share));
      // The band begins above the surface here, so only D + L samples exist. With D 100, U 300, L
      // 200, f 1 and H 500, the first 200 rows are blank and 300 samples fill the other 300.
      start = 0;
      count = static_cast<U32>((static_cast<U64>(D) + L) / f);
    }
  } else if (bTerrain && (Beam == 2 || Beam == 3)) {
    const double depth = col.fDepthMetres, lower = w->fLowerDisplayedMetres;
    start = T_N_HISTORY_u32MetresToSamples(depth) / f;
    // The root is taken only when the lower range exceeds the depth, which keeps its argument
    // positive. A lower range of 50 m and a depth of 30 m give 40 m, so the column runs from the
    // 30 m sample to the 40 m sample.
    const double reach = lower > depth ? std::sqrt(lower * lower - depth * depth) : 0.0;
    const U32 end = T_N_HISTORY_u32MetresToSamples(reach) / f;
    count = end > start ? end - start : 0;
  } else {
    start = U / f;
    count = L > U ? (L - U) / f : 0;
  }
  std::memset(out, 0, blank);
  // The stored count is capped by the slot's length, and a start past it gives an extent of 0 with
  // the pointer kept at the slot's beginning, so no address beyond the data is formed.
  const U32 stored = std::min(col.u32SamplesInStore, col.u32TSUDataLength);
  const U32 extent = start < stored ? stored - start : 0;
  const U8* in = col.au8Data != nullptr && start < stored ? col.au8Data + start : col.au8Data;
  if (in != nullptr) S_FRESAMPLE_vFastResample(in, count, in == nullptr ? 0 : extent, out + blank, H - blank);
  else std::memset(out + blank, 0, H - blank);
  // The span is in full-rate samples, not divided by the store's factor. A span of 2048 over 512
  // rows returns 1024, which is 4 samples per row.
  const U32 span = bBottomLock ? U + L : (L > U ? L - U : 0);
  return H != 0 ? static_cast<U32>(static_cast<U64>(span) * 256 / H) : 0;
}

// Entry 35 from the depth's row to the previous column's row (0: none yet).
void BottomLine(const TSU_STORE_COLUMN& col, const SONAR_WINDOW* w, U32 H, U32* pPrevious, COLOR* colours) {
  const U32 s = T_N_HISTORY_u32MetresToSamples(col.fDepthMetres);
  const U32 U = w->u32UpperSample, L = w->u32LowerSample;
  // Leaving here keeps the previous row as it was, so the next valid depth is joined to the last
  // one drawn.
  if (!(col.fDepthMetres > 0.0f) || s <= U || L <= U) return;
  // With a history height of 400, U 1000, L 3000 and the depth at sample 2000, the row is 400 *
  // 1000 / 2000 = 200. The product is 64-bit to avoid overflow, and the result is then capped to
  // the last row.
  const U64 p64 = static_cast<U64>(w->u32HistoryHeight) * (s - U) / (L - U);
  const U32 p = static_cast<U32>(std::min<U64>(p64, H == 0 ? 0 : H - 1));
  const U32 from = *pPrevious == 0 ? p : std::min(p, *pPrevious), to = *pPrevious == 0 ? p : std::max(p, *pPrevious);
  for (U32 k = from; k <= to && k < H; k++) colours[k] = COLOR_colEntry(35);
  *pPrevious = p;
}

// The categorisation takes a start row of 0 as no bottom black: a ping shallower than the
// upper range is bottom black from the top row.
void BottomBlackFromTheTop(const GRAYSCALE_TABLE* table, U32 row, U32 H, COLOR* colours) {
  if (row != 0 || table->ePostProcessMode != POST_PROCESS_BOTTOM_BLACK) return;
  for (U32 v = 0; v < H; v++) colours[v] = COLOR_colEntry(GRAYSCALE_BOTTOM_BLACK_ENTRY);
}

// Ring column r: the H colours from the top, the rest of the column BackGroundColor. FALSE,
// and nothing written, when the ring was shaped again since the update began and r is no
// longer one of its columns (the new layout brings its own total update).
SONAR_PIXEL_LOOP
BOOLEAN WriteRingColumn(SONAR_HISTORY* h, U32 r, const COLOR* colours, U32 H) {
  L_MUTEX_LockWait(RES_HISTORY);
  const BITMAP* b = h->pBmp;
  // The column is checked against both the visible width and the buffer's line width, because r
  // was worked out under an earlier hold of the lock.
  if (r >= static_cast<U32>(std::max(b->pixels_wide, 0)) || r >= b->__u32PixelWidthOfBuffer) {
    L_MUTEX_Unlock(RES_HISTORY);
    return FALSE;
  }
  COLOR* base = G_PIXEL_pcolBuffer(b);
  const U32 rows = static_cast<U32>(b->pixels_high_full_screen);
  const COLOR background = BackGroundColor;
  for (U32 line = 0; line < rows; line++)
    base[static_cast<size_t>(line) * b->__u32PixelWidthOfBuffer + r] = line < H ? colours[line] : background;
  L_MUTEX_Unlock(RES_HISTORY);
  return TRUE;
}

}  // namespace

void T_N_HISTORY_vSetRebuildFilters(U32 u32SideScanFilter, U32 u32NadiviewFilter) {
  s_u32SideScanFilter = u32SideScanFilter;
  s_u32NadiviewFilter = u32NadiviewFilter;
}

void T_N_HISTORY_vSetViewChangedPoll(T_N_HISTORY_VIEW_CHANGED* pPoll) {
  s_pViewChanged = pPoll != nullptr ? pPoll : T_VIEW_bViewChangedWhileRendering;
}

const GRAYSCALE_TABLE* T_N_HISTORY_pRebuildTable(BEAM Beam) {
  // Callers may compare the returned address: vTotalScreenUpdate recognises the side-scan table
  // that way before it filters.
  if (Beam == 6) return &NadiviewGrayScaleTable[0];
  if (Beam >= 2 && Beam <= 4 && SideTable(Beam)) return &SidescanGrayScaleTable[0];
  return &StandardBeamGrayScaleTable;
}

void vTotalScreenUpdate(SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width, POST_PROCESS_MODE BottomView,
                        BOOLEAN bBottomLockZoom) {
  SONAR_WINDOW* w = pSonarWindow;
  if (w == nullptr || w->Beam > 6 || w->ScreenHistory.pBmp == nullptr) return;
  const BEAM beam = w->Beam;
  const GRAYSCALE_TABLE* table = T_N_HISTORY_pRebuildTable(beam);
  const BITMAP* ring = w->ScreenHistory.pBmp;

  // The ring's shape is the history task's to change (a lay-out): read under its lock.
  L_MUTEX_LockWait(RES_HISTORY);
  const U32 H = std::min({u32ScreenHeight, static_cast<U32>(std::max(ring->pixels_high_full_screen, 0)), COLUMN});
  const U32 P = static_cast<U32>(std::max(ring->pixels_wide, 0));
  const U32 c = T_N_HISTORY_pWindowRing(w)->u16NextFreeColumn;  // the window's, not the copy's
  L_MUTEX_Unlock(RES_HISTORY);
  if (P == 0) return;
  // Reverse scroll rebuilds the whole ring whatever width was asked for. The cap by TSU_COLUMNS
  // also meets the precondition of FirstStoreColumn.
  U32 W = T_N_HISTORY_bReverseScroll() ? P : u32Width;
  W = std::min({W, P, TSU_COLUMNS});
  // With P 800 and W 600, a next free column of 100 starts the run at 300, and one of 700 starts
  // it at 100.
  U32 r = c < W ? c + P - W : c - W;
  if (r >= P) r %= P;

  HISTORY_ADD_STATE& st = *T_N_HISTORY_pAddState();
  const BOOLEAN bTerrainMode = T_N_HISTORY_bAddFlag(st.bTerrainMode);
  const BOOLEAN bDrawDepthLine = T_N_HISTORY_bAddFlag(st.bDrawDepthLine);
  const BOOLEAN bb = BottomView == POST_PROCESS_BOTTOM_BLACK;

  if (beam <= 4) {
    FULL_SCREEN_TSU* store = s_sBeamInfo[beam].pTSUStore;
    if (store == nullptr) return;
    L_MUTEX_LockWait(RES_TSU);
    U32 t = FirstStoreColumn(store, W);
    L_MUTEX_Unlock(RES_TSU);
    const BOOLEAN filter = s_u32SideScanFilter != 0 && table == &SidescanGrayScaleTable[0] && (beam == 2 || beam == 3);
    // The ring is zeroed only before its first use; later rebuilds carry on with the rows and line
    // position left by the one before.
    if (filter && s_bSideFilterFirst) {
      std::memset(s_au8SideFilter, 0, sizeof s_au8SideFilter);
      s_as32SideFilterLine[0] = s_as32SideFilterLine[1] = 0;
      s_bSideFilterFirst = FALSE;
    }
    // Starting at H means that columns ahead of the first valid depth get no bottom black.
    BottomBlack hold = {H, 0};
    U32 previous = 0;
    for (U32 i = 0; i < W; i++) {
      if (i != 0 && i % 16 == 0 && s_pViewChanged() != FALSE) return;
      // The stored column is read under RES_TSU (the column adders and the playback's emptying
      // write the store under it), the ring column written under RES_HISTORY after it.
      L_MUTEX_LockWait(RES_TSU);
      // This copies the column's fields, but the samples are still reached through its data
      // pointer, so the resampling has to finish before the lock is released.
      const TSU_STORE_COLUMN col = store->aTsuStore[t];
      if (col.u8SampleFactor != 0)
        Resample(col, w, H, bBottomLockZoom, col.u32SmoothedDepthInSamples, beam, bTerrainMode, s_au8Samples);
      L_MUTEX_Unlock(RES_TSU);
      // A factor of 0 marks a column with nothing to show: its ring column keeps its old pixels,
      // yet both positions still advance so that later pings stay in place.
      if (col.u8SampleFactor != 0) {
        const U32 bbRow = bb && beam != 2 && beam != 3 ? BottomBlackRow(&hold, col, w, H) : H;
        if (filter) {
          const U32 side = beam - 2;
          S_FILTER_v2D_Latiview_Filter(H, s_au8Samples, s_au8Samples, static_cast<FILTER_TYPE>(s_u32SideScanFilter),
                                       &s_as32SideFilterLine[side], s_au8SideFilter[side], COLUMN);
        }
        S_GRAYSCALE_vCategorize(s_au8Samples, s_aColours, nullptr, H, table, bbRow, s_sBeamInfo[beam].s8Gain);
        BottomBlackFromTheTop(table, bbRow, H, s_aColours);
        if (bDrawDepthLine && beam <= 3) BottomLine(col, w, H, &previous, s_aColours);
        if (!WriteRingColumn(&w->ScreenHistory, r, s_aColours, H)) return;
      }
      r = r + 1 >= P ? 0 : r + 1;
      t = t + 1 >= TSU_COLUMNS ? 0 : t + 1;
    }
    return;
  }

  // Blended windows: every acquired beam routed into this one paints over the earlier ones
  // wherever it has echo.
  U32 t[5] = {0, 0, 0, 0, 0};
  bool part[5] = {false, false, false, false, false};
  L_MUTEX_LockWait(RES_TSU);
  for (U32 k = 0; k < 5; k++) {
    // A beam takes part when its routing names this window and it has a store; the flag and start
    // column are fixed here for the whole rebuild.
    if (s_sBeamInfo[k].beamBlend != beam || s_sBeamInfo[k].pTSUStore == nullptr) continue;
    part[k] = true;
    t[k] = FirstStoreColumn(s_sBeamInfo[k].pTSUStore, W);
  }
  L_MUTEX_Unlock(RES_TSU);
  const BOOLEAN trueDI = T_N_HISTORY_bIsTrueDI();
  if (s_u32NadiviewFilter != 0 && s_bDIFilterFirst) {
    std::memset(s_au8DIFilter, 0, sizeof s_au8DIFilter);
    s_s32DIFilterLine = 0;
    s_bDIFilterFirst = FALSE;
  }
  U32 previousDI = 0;
  const COLOR background = BackGroundColor;
  for (U32 i = 0; i < W; i++) {
    if (i != 0 && i % 16 == 0 && s_pViewChanged() != FALSE) return;
    for (U32 v = 0; v < H; v++) s_aOut[v] = background;
    // The hold is renewed for every ring column, so it passes a bottom row between beams of the
    // same column and not from one column to the next.
    BottomBlack hold = {H, 0};
    for (U32 k = 0; k < 5; k++) {
      if (!part[k]) continue;
      // Beam 4 stands in for beams 2 and 3 in true DI, so the two sources are never painted
      // together.
      if ((k == 4 && !trueDI) || ((k == 2 || k == 3) && trueDI)) continue;
      // The stored column under RES_TSU, as for a single beam.
      L_MUTEX_LockWait(RES_TSU);
      const TSU_STORE_COLUMN col = s_sBeamInfo[k].pTSUStore->aTsuStore[t[k]];
      // The noise flag drops only beam 0 from the blend.
      const bool skip = col.u8SampleFactor == 0 || (k == 0 && col.bNoiseTooHighForBlend);
      U32 D = col.u32SmoothedDepthInSamples;
      if (!skip && bBottomLockZoom && beam == 5 && s_sBeamInfo[0].pTSUStore != nullptr &&
          s_sBeamInfo[1].pTSUStore != nullptr)
        D = T_N_PROCESS_u32SelectBestDepthInSamples(
            s_sBeamInfo[1].pTSUStore->aTsuStore[t[1]].u32SmoothedDepthInSamples,
            s_sBeamInfo[0].pTSUStore->aTsuStore[t[0]].u32SmoothedDepthInSamples);
      const U32 spp = skip ? 0 : Resample(col, w, H, bBottomLockZoom, D, static_cast<BEAM>(k), FALSE, s_au8Samples);
      L_MUTEX_Unlock(RES_TSU);
      if (skip) continue;
      const U32 bbRow = bb ? BottomBlackRow(&hold, col, w, H) : H;
      if (beam == 6) {
        // The ascending beam order matters: beam 1 is kept as the down column and beam 2 as the
        // left one before beam 3 or 4 combines them. Beam 1 is also painted in its own right,
        // whereas beam 2 is only kept.
        if (k == 1) {
          std::memcpy(s_au8Down, s_au8Samples, H);
        }
        if (!trueDI && k == 2) {
          std::memcpy(s_au8Left, s_au8Samples, H);
          continue;
        }
        if ((!trueDI && k == 3) || (trueDI && k == 4)) {
          U8* left = trueDI ? s_au8Samples : s_au8Left;
          vCombineNadiviewBeams(left, s_au8Samples, s_au8Down, s_au8Samples, col.fDepthMetres, bBottomLockZoom);
          if (s_u32NadiviewFilter != 0 && w->u32HistoryHeight <= 600)
            S_FILTER_v2D_Latiview_Filter(H, s_au8Samples, s_au8Samples, static_cast<FILTER_TYPE>(s_u32NadiviewFilter),
                                         &s_s32DIFilterLine, s_au8DIFilter, 600);
        }
      }
      S_GRAYSCALE_vCategorize(s_au8Samples, s_aColours, nullptr, H, table, bbRow, s_sBeamInfo[k].s8Gain);
      BottomBlackFromTheTop(table, bbRow, H, s_aColours);
      if (bDrawDepthLine && beam == 6 && ((trueDI && k == 4) || (!trueDI && k == 3)))
        BottomLine(col, w, H, &previousDI, s_aColours);
      BLENDING_FUNCTION* pf = s_sBeamInfo[k].pfBlend;
      if (pf == nullptr) continue;
      const U32 U = w->u32UpperSample;
      for (U32 v = 0; v < H; v++) {
        // Background pixels are passed over so that they do not erase what an earlier beam
        // painted.
        if (s_aColours[v] == background) continue;
        // The row is turned back into a sample number for the blend function: with spp 1024, row
        // 10 is sample U + 40.
        const COLOR c2 = pf(s_aColours[v], U + static_cast<U32>(static_cast<U64>(v) * spp / 256), FALSE);
        if (c2 != background) s_aOut[v] = c2;
      }
    }
    // The column is written even when every beam was left out, and then it is plain background.
    if (!WriteRingColumn(&w->ScreenHistory, r, s_aOut, H)) return;
    // Beams left out of this column advance too, which keeps all the stores in step.
    for (U32 k = 0; k < 5; k++)
      if (part[k]) t[k] = t[k] + 1 >= TSU_COLUMNS ? 0 : t[k] + 1;
    r = r + 1 >= P ? 0 : r + 1;
  }
}
