/*
 * Builds and draws two magnified insets around the cursor, one for the side picture and one for
 * the down-looking picture. An update runs on the view task: it checks the hand-over, the zoom
 * item and the cursor, returns early if nothing changed, then places the inset, shapes its bitmap
 * and fills it. The pixels are computed anew from the stored sample columns under RES_TSU,
 * blending two neighbouring pings, so the magnified picture is finer than the rings. A draw merely
 * copies the finished inset to the screen with its border and cursor ticks. The work rows and
 * filter states are shared statics, so building must stay on one thread.
 */
#include "sonar/history/views/t_n_history_zoomwin.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/process/s_filter.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

namespace {

// Set by the history task's start once it has laid the insets out (release); the view task's
// updates and draws act on them only once they see it (acquire).
std::atomic<bool> s_bZoomWindowsHandedOver{false};
bool HandedOver() { return s_bZoomWindowsHandedOver.load(std::memory_order_acquire); }
// The history task's rebuild request, taken whole.
BOOLEAN TakeForceUpdate(SI_ZOOM_WINDOW_TYPE* w) {
  // Reading and clearing in one step means that a request made after this point stays set for the
  // next update.
  return std::atomic_ref<BOOLEAN>(w->bForceUpdate).exchange(FALSE, std::memory_order_relaxed);
}

// Signed, so that the wrap in T_N_HISTORY_u32RingIndex can work on negative indexes.
constexpr S32 RING = static_cast<S32>(HISTORY_RING_COLUMNS);
constexpr S32 MAX_ROW = 1024;
// A buffer of 76800 32-bit words is used as two COLOR pixels per word.
constexpr U32 ZOOM_BUFFER_PIXELS = 76800 * 2;
// Indexed by the zoom item: 1, 2 and 3 magnify by 2, 4 and 6. Start refuses 0 and anything above
// 3, so entry 0 is not used as a factor.
constexpr U8 s_u8SiZoomTable[4] = {0, 2, 4, 6};
constexpr U8 s_u8DiZoomTable[4] = {0, 2, 4, 6};
constexpr U32 SIDE_FILTER_BYTES = 1296, DOWN_FILTER_BYTES = 1800;

// Work rows: the previous and next ping of the pair being interpolated, the result and its
// colours. One guard row's worth of slack is never needed: the builders write exactly the
// width they are given.
U8 s_au8RowPrev[MAX_ROW], s_au8RowNext[MAX_ROW], s_au8Row[MAX_ROW], s_au8Resample[2 * MAX_ROW];
COLOR s_acolRow[MAX_ROW];
// The first index picks the left beam, the right beam or beam 1's extra column. After combining,
// column 0 holds the result.
U8 s_au8ColPrev[3][600], s_au8ColNext[3][600], s_au8Col[3][600];
COLOR s_acolCol[600];
U8 su8FilterLeft[SIDE_FILTER_BYTES], su8FilterRight[SIDE_FILTER_BYTES], su8FilterDown[DOWN_FILTER_BYTES];
S32 s_s32FilterLineLeft = 0, s_s32FilterLineRight = 0, s_s32FilterLineDown = 0;
// FALSE makes the next side row clear both side filter stores and their line counters.
BOOLEAN s_bFiltersCleared = FALSE;

COLOR Entry(U32 k) { return COLOR_colEntry(k); }

void Box(BITMAP* b, S32 x, S32 y, S32 w, S32 h, COLOR c) {
  if (w <= 0 || h <= 0) return;
  POINT p = {x, y};
  G_BOX_vDrawFilled(b, c, &p, static_cast<U32>(w), static_cast<U32>(h));
}

// TRUE needs both a successful fetch and a value marked valid.
BOOLEAN FetchS32(FOURCHARID id, S32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(id, v, &valid, nullptr) && valid ? TRUE : FALSE;
}
// Gives the fallback if the fetch fails or the value is not valid, so callers see no half-read
// result.
U32 FetchU32(FOURCHARID id, U32 fallback) {
  U32 v = fallback;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return fallback;
  return v;
}
BOOLEAN DataBoxesShown(void) {
  return T_INFO_eDataBoxOption() == DATA_BOXES_ON && T_N_HISTORY_pCopies()->bAtLeastOneDataboxOn ? TRUE : FALSE;
}

// A pixel of the screen at (x, y), y up; nothing outside the bitmap's buffer.
void PutPixel(BITMAP* b, S32 x, S32 y, COLOR c) {
  if (x < 0 || y < 0 || x >= b->pixels_wide_full_screen || y >= b->pixels_high_full_screen) return;
  // Screen buffers keep their top row first, while y runs upward: in a bitmap 300 high, y 0 is row
  // 299.
  const size_t row = static_cast<size_t>(b->pixels_high_full_screen - 1 - y);
  // The buffer may be smaller than the full-screen size tested above, so the write is checked
  // against it as well.
  if (row >= b->__u32PixelHeightOfBuffer || static_cast<U32>(x) >= b->__u32PixelWidthOfBuffer) return;
  reinterpret_cast<COLOR*>(b->pBuffer)[row * b->__u32PixelWidthOfBuffer + static_cast<size_t>(x)] = c;
}

U32 (&s_u32SiZoomBuffer)[76800] = H_REGION_rMap<U32[76800]>();
U32 (&s_u32DiZoomBuffer)[76800] = H_REGION_rMap<U32[76800]>();

// Row 0 is the lowest row of the inset, the reverse of a screen buffer. The row length comes from
// the bitmap, so ShapeInset must have run for the current size.
COLOR* InsetRow(SI_ZOOM_WINDOW_TYPE* w, S32 r) {
  return reinterpret_cast<COLOR*>(w->Bitmap.pBuffer) + static_cast<size_t>(r) * w->Bitmap.__u32PixelWidthOfBuffer;
}

// Reshapes the inset bitmap to its size when that changed, and fills it with entry 0.
void ShapeInset(SI_ZOOM_WINDOW_TYPE* w) {
  const S32 zw = std::max<S32>(w->s32ZoomWidth, 0), zh = std::max<S32>(w->s32ZoomHeight, 0);
  BITMAP& b = w->Bitmap;
  // The first use attaches the fixed buffer that belongs to this inset: 0 for the side inset, 1
  // for the down inset.
  if (b.pBuffer == nullptr) b.pBuffer = T_N_HISTORY_pu32ZoomBuffer(w == &SiZoomWin ? 0 : 1);
  if (b.pixels_wide != zw || b.pixels_high != zh) {
    b.pixels_wide = b.pixels_wide_full_screen = zw;
    b.pixels_high = b.pixels_high_full_screen = zh;
    b.s32ClipLeft = b.s32ClipBottom = b.s32ClipLeft_full_screen = b.s32ClipBottom_full_screen = 0;
    b.s32ClipRight = b.s32ClipRight_full_screen = zw - 1;
    b.s32ClipTop = b.s32ClipTop_full_screen = zh - 1;
    b.__u32PixelWidthOfBuffer = static_cast<U32>(zw);
    b.__u32PixelHeightOfBuffer = static_cast<U32>(zh);
  }
  w->pBitmap = &w->Bitmap;
  COLOR* p = reinterpret_cast<COLOR*>(b.pBuffer);
  // T_N_HISTORY_vPlaceZoomWindow has already limited the area to the buffer, which keeps this fill
  // inside it. An update that builds nothing afterwards leaves the inset in this plain colour.
  std::fill(p, p + static_cast<size_t>(zw) * static_cast<size_t>(zh), Entry(0));
}

// Samples [min/f, max/f) of a stored column resampled to n values; nothing beyond what is stored.
void ResampleColumn(const TSU_STORE_COLUMN& col, S32 s32Min, S32 s32Max, U32 u32Offset, U8* out, U32 n) {
  const U32 f = col.u8SampleFactor;
  std::memset(out, 0, n);
  // A sample factor of 0 would divide by zero below; such a column gives a row of zeros.
  if (f == 0 || col.au8Data == nullptr || n == 0) return;
  const U32 stored = std::min(col.u32SamplesInStore, col.u32TSUDataLength);
  // The offset is already in stored samples, while the maximum is still in full samples. With
  // factor 4, a maximum of 800 and an offset of 100, stored samples 100 to 199 are spread over the
  // n values.
  const U32 lo = u32Offset, hi = static_cast<U32>(std::max(s32Max, 0)) / f;
  (void)s32Min;
  if (hi <= lo || lo >= stored) return;
  // The wanted span and the samples available are passed separately, because a deep range can ask
  // for more than the column stores.
  S_FRESAMPLE_vFastResample(col.au8Data + lo, hi - lo, stored - lo, out, n);
}

// In terrain mode a side row starts no nearer than the column's bottom (in stored samples).
U32 TerrainOffset(const TSU_STORE_COLUMN& col, U32 u32Offset) {
  if (!T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bTerrainMode) || col.u8SampleFactor == 0) return u32Offset;
  // Both values must be in stored samples to compare. A bottom at 600 samples with factor 4 is
  // 150, so an offset of 100 is raised to 150.
  return std::max(u32Offset, T_N_HISTORY_u32MetresToSamples(col.fDepthMetres) / col.u8SampleFactor);
}

// Null when the beam has no store. The callers hold RES_TSU while they use the pointer, since the
// column adders write the columns under it.
const TSU_STORE_COLUMN* StoredColumn(U32 beam, U32 index) {
  const FULL_SCREEN_TSU* s = s_sBeamInfo[beam].pTSUStore;
  if (s == nullptr) return nullptr;
  return &s->aTsuStore[index % HISTORY_RING_COLUMNS];
}

BOOLEAN ViewIs(S32 v, std::initializer_list<S32> views) {
  for (S32 x : views)
    if (x == v) return TRUE;
  return FALSE;
}

// The cursor position on the screen and the magnification, filled in by Start and usable only when
// it returned TRUE.
struct ZoomStart {
  S32 cx, cy, factor;
};

// The common start of both updates: the pane shows the picture, the cursor is on, the zoom
// item chooses a factor and the cursor position is known.
BOOLEAN Start(SI_ZOOM_WINDOW_TYPE* w, BOOLEAN bShows, FOURCHARID zoomItem, const U8 (&table)[4], ZoomStart* z) {
  U32 item = 0;
  if (!bShows || !T_INFO_bFCIDNonZero(FCID("ICAC")) ||
      (item = FetchU32(zoomItem, 0)) == 0 || item >= 4 || !FetchS32(FCID("ICPX"), &z->cx) ||
      !FetchS32(FCID("ICPY"), &z->cy)) {
    // Clearing bActive makes DrawInset stop showing the old inset, and makes Unchanged fail so
    // that it is rebuilt when zoom returns.
    w->bActive = FALSE;
    return FALSE;
  }
  z->factor = table[item];
  return TRUE;
}

// New pings are not looked at here, so an inset under a resting cursor is refreshed through
// T_N_HISTORY_vForceZoomUpdate.
BOOLEAN Unchanged(const SI_ZOOM_WINDOW_TYPE* w, POINT cursor, S32 factor, LAYER_ID view) {
  return w->bActive && w->ptCursor.x == cursor.x && w->ptCursor.y == cursor.y &&
                 w->s32ZoomFactor == factor && w->eView == view
             ? TRUE
             : FALSE;
}

// Paints f pixels of a mark at inset position p of a line of n pixels.
void Mark(COLOR* line, S32 n, S32 p, S32 f, COLOR c) {
  // Clipped at both ends, so a mark that lies partly or wholly outside the line is harmless to
  // compute.
  for (S32 k = std::max(p, 0); k < std::min(p + f, n); k++) line[k] = c;
}

// Fills the side inset row by row from its lowest row, the oldest ping shown, upward. L and W are
// the left edge and width of the side pane on the screen.
void BuildSideInset(SI_ZOOM_WINDOW_TYPE* w, WINDOW_SPECIFICATION* spec, S32 L, S32 W) {
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const U32 yst3 = c.au32TransducerSelect[2];
  w->pGrayScaleTable = ViewIs(static_cast<S32>(yst3), {5, 25, 9, 10, 16, 26, 31, 34}) ? &SidescanGrayScaleTable[0]
                                                                                        : &StandardBeamGrayScaleTable;
  const S32 layer = spec->currentLayer;
  // The usual side pane is windows 1 and 2. In the view with two side panes the left split stands
  // for the upper pane with windows 7 and 8, the other for the lower pane with windows 5 and 6.
  U32 left = 1, right = 2, sel = T_N_HISTORY_u32SideSelection(0);
  if (layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY) {
    const BOOLEAN upper = spec->drawWindowType == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    left = upper ? 7 : 5;
    right = upper ? 8 : 6;
    sel = T_N_HISTORY_u32SideSelection(upper ? 2 : 1);
  }
  // Both copies are taken under one lock, so they come from the same lay-out.
  L_MUTEX_LockWait(RES_S_INFO);
  const SONAR_WINDOW wl = T_N_HISTORY_sWindowCopy(left), wr = T_N_HISTORY_sWindowCopy(right);
  L_MUTEX_Unlock(RES_S_INFO);
  // Refusing selections outside 1 to 3 guarantees at least one side below, so the last branch of
  // the pane split can only mean the right side.
  if ((wl.ScreenHistory.pBmp == nullptr && wr.ScreenHistory.pBmp == nullptr) ||
      (s_sBeamInfo[2].pTSUStore == nullptr && s_sBeamInfo[3].pTSUStore == nullptr) || sel < 1 || sel > 3)
    return;
  const BOOLEAN bl = sel & SIDE_BEAM_LEFT ? TRUE : FALSE, br = sel & SIDE_BEAM_RIGHT ? TRUE : FALSE;
  const S32 f = std::max<S32>(w->s32ZoomFactor, 1);
  const S32 cx = w->ptCursor.x, cy = w->ptCursor.y, width = w->s32ZoomWidth;
  // A screen column x appears at inset column l + f * (x - cx), which leaves the cursor's own
  // column in place. d is the pane's left edge measured from the cursor.
  const S32 l = cx - w->ptWindow.x, d = L - cx;
  S32 LC = 0, RC = width, farL = L + W, nearR = L;
  S32 halfL = W, halfR = W;
  if (bl && br) {
    // The halves are 5 pixels apart on the screen and the gap is magnified too. With L 0, W 1000,
    // the cursor at 500, the inset at 254 and factor 2, l is 246, so the gap runs from 240 up to
    // 250.
    LC = l + f * (d + (W - 5) / 2);
    RC = l + f * (d + (W + 5) / 2);
    farL = L + (W - 5) / 2;
    nearR = L + (W + 5) / 2;
    halfL = (W - 5) / 2;
    halfR = W - (W + 5) / 2;
  } else if (bl) {
    // Past the right edge, so the left side fills the row; RC stays at the width and leaves no
    // room for the right side.
    LC = width + 1;
  } else {
    RC = 0;
  }
  // Samples per screen pixel of each half; 0 for a half without width, which then gets an empty
  // range.
  const double spL = halfL > 0 ? static_cast<double>(static_cast<S64>(wl.u32LowerSample) - wl.u32UpperSample) / halfL : 0;
  const double spR = halfR > 0 ? static_cast<double>(static_cast<S64>(wr.u32LowerSample) - wr.u32UpperSample) / halfR : 0;
  const double fx = static_cast<double>(f);
  // Keeps the conversion to S32 defined and turns ranges that start beyond the centre line into 0.
  auto clampS = [](double v) { return static_cast<S32>(std::clamp(v, 0.0, 2.0e9)); };
  // Range grows leftward from farL, so the inset's right edge gives the minimum and its left edge
  // the maximum. With 4 samples per pixel, farL 497, the cursor at 100, the inset at 4, width 492
  // and factor 2, the range is 796 to 1780.
  const S32 minL = bl ? clampS(spL * (farL - cx - (w->ptWindow.x + width - cx) / fx)) : 0;
  const S32 maxL = bl ? clampS(spL * (farL - cx + (cx - w->ptWindow.x) / fx)) : 0;
  // The right side mirrors this: its range grows rightward from nearR.
  const S32 minR = br ? clampS(spR * (cx - nearR - (cx - w->ptWindow.x) / fx)) : 0;
  const S32 maxR = br ? clampS(spR * (cx - nearR + (w->ptWindow.x + width - cx) / fx)) : 0;

  L_MUTEX_LockWait(RES_TSU);
  const FULL_SCREEN_TSU* s = s_sBeamInfo[2].pTSUStore != nullptr ? s_sBeamInfo[2].pTSUStore : s_sBeamInfo[3].pTSUStore;
  // This is the next free column; T_N_HISTORY_u32ZoomPing counts back from it.
  const U32 newest = s->u32NextFreeColumn % HISTORY_RING_COLUMNS;
  L_MUTEX_Unlock(RES_TSU);

  const S8 gain = bl ? s_sBeamInfo[2].s8Gain : s_sBeamInfo[3].s8Gain;
  const BOOLEAN lines = T_INFO_bFCIDNonZero(FCID("SSVL"));
  const COLOR markColour = c.u32SIColor == 2 ? Entry(32) : Entry(35);
  const S32 clipBottom = spec->drawWindow.s32ClipBottom;
  S64 lastPing = -1;
  for (S32 i = 0; i < w->s32ZoomHeight; i++) {
    // How many rows, and so pings, the shown screen row lies below the top of the pane. Moving up
    // one inset row lowers it by 1/f, so with factor 2 two rows share a pair of pings.
    const double J = w->s32Height + clipBottom - cy - (w->ptWindow.y + i - cy) / fx;
    const U32 ping = T_N_HISTORY_u32ZoomPing(newest, J);
    if (static_cast<S64>(ping) != lastPing) {
      // Going up, the pings get newer by one, so the row that was the newer of the pair becomes
      // the older and need not be resampled.
      if (lastPing >= 0 && ping == T_N_HISTORY_u32RingIndex(lastPing + 1)) {
        std::memcpy(s_au8RowPrev, s_au8RowNext, static_cast<size_t>(width));
      } else {
        T_N_HISTORY_vBuildSiZoomRow(ping, s_au8RowPrev, LC, RC, width, minL, maxL, minR, maxR, bl, br);
      }
      T_N_HISTORY_vBuildSiZoomRow(T_N_HISTORY_u32RingIndex(static_cast<S64>(ping) + 1), s_au8RowNext, LC, RC, width,
                                  minL, maxL, minR, maxR, bl, br);
      lastPing = ping;
    }
    for (S32 k = 0; k < width; k++) s_au8Row[k] = T_N_HISTORY_u8ZoomBlend(s_au8RowPrev[k], s_au8RowNext[k], J);
    S_GRAYSCALE_vCategorize(s_au8Row, s_acolRow, nullptr, static_cast<U32>(width), w->pGrayScaleTable, 0, gain);
    if (bl && br) {
      // The magnified gap is painted after the colouring, because its zero samples would otherwise
      // take a picture colour.
      for (S32 k = std::max(LC, 0); k <= std::min(RC - 1, width - 1); k++) s_acolRow[k] = BackGroundColor;
      // The middle 3 of the 5 gap pixels form the divider. In the example above it covers columns
      // 242 to 247 of the gap 240 to 249.
      const S32 c0 = l + f * (d + (W - 3) / 2), c1 = l + f * (d + (W + 3) / 2) - 1;
      for (S32 k = std::max(c0, 0); k <= std::min(c1, width - 1); k++) s_acolRow[k] = Entry(131);
    }
    if (lines)
      for (S32 k = 1; k <= 7; k++) {
        // The fourth of the eighths is the centre line, which the divider already marks when both
        // sides are shown.
        if (k == 4 && bl && br) continue;
        const S32 xs = L + k * W / 8;
        Mark(s_acolRow, width, l + f * (xs - cx), f, markColour);
      }
    std::memcpy(InsetRow(w, i), s_acolRow, static_cast<size_t>(width) * sizeof(COLOR));
  }
}

// Fills the down inset column by column, older pings to the left. T and B bound the down picture,
// W is its width, and cyArea is the cursor's y in the same coordinates as T and B.
void BuildDownInset(SI_ZOOM_WINDOW_TYPE* w, WINDOW_SPECIFICATION* spec, S32 T, S32 B, S32 W, S32 cyArea) {
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  w->pGrayScaleTable = &NadiviewGrayScaleTable[0];
  const U32 yst2 = c.au32TransducerSelect[1];
  const BOOLEAN trueDI = s_sBeamInfo[4].pTSUStore != nullptr && T_N_HISTORY_bIsTrueDI() ? TRUE : FALSE;
  const S32 layer = spec->currentLayer;
  // The window that holds the down picture in this view; its sample range gives the depth scale.
  const U32 window = layer == DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY ? 1
                     : ViewIs(layer, {36, 38, 39, 58, 61})    ? 3
                                                               : 0;
  L_MUTEX_LockWait(RES_S_INFO);
  const SONAR_WINDOW wd = T_N_HISTORY_sWindowCopy(window);
  L_MUTEX_Unlock(RES_S_INFO);
  // True down imaging reads beam 4 for both sides; otherwise the picture is combined from the two
  // side beams.
  const U32 beamL = trueDI ? 4 : 2, beamR = trueDI ? 4 : 3;
  if (wd.ScreenHistory.pBmp == nullptr || s_sBeamInfo[beamL].pTSUStore == nullptr ||
      s_sBeamInfo[beamR].pTSUStore == nullptr)
    return;
  const S32 f = std::max<S32>(w->s32ZoomFactor, 1);
  const double fx = f;
  // The work columns hold 600 values, which bounds the height.
  const S32 cx = w->ptCursor.x, cy = cyArea, H = std::min<S32>(w->s32ZoomHeight, 600);
  const S32 area = std::max<S32>(T - B, 1);
  const double sp = static_cast<double>(static_cast<S64>(wd.u32LowerSample) - wd.u32UpperSample) / area;
  auto clampS = [](double v) { return static_cast<S32>(std::clamp(v, 0.0, 2.0e9)); };
  // Depth grows downward from T, so the inset's lower edge gives the maximum. With T 600, 2
  // samples per pixel, the cursor at 300, the inset at 154, height 292 and factor 2, the range is
  // 454 to 746.
  const S32 mx = clampS(sp * ((cy - w->ptWindow.y) / fx + (T - cy)));
  const S32 mn = clampS(sp * (T - cy - (w->s32ZoomHeight + w->ptWindow.y - cy) / fx));
  // In these views the down picture shares the width with another pane, and the split percentage
  // is needed to recover the full width.
  S32 P = 0;
  if (layer == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY) P = static_cast<S32>(FetchU32(FCID("SZD3"), 0));
  else if (layer == CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY) P = static_cast<S32>(FetchU32(FCID("SZC1"), 0));
  else if (layer == DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY) P = static_cast<S32>(FetchU32(FCID("SZD2"), 0));
  // Selection 34 adds beam 1's column to the side beams; with true down imaging it is not used.
  const U32 xducer = yst2 == 34 && !trueDI ? 34 : 0;

  L_MUTEX_LockWait(RES_TSU);
  const U32 newest = s_sBeamInfo[beamL].pTSUStore->u32NextFreeColumn % HISTORY_RING_COLUMNS;
  L_MUTEX_Unlock(RES_TSU);
  const S8 gain = s_sBeamInfo[4].s8Gain;
  const BOOLEAN lines = SonarViewInfo.u32DepthLines != 0 ? TRUE : FALSE;
  const COLOR markColour = c.u32DIColor == 2 ? Entry(32) : Entry(35);
  const BOOLEAN boxes = DataBoxesShown();
  S64 lastPing = -1;
  for (S32 i = 0; i < w->s32ZoomWidth; i++) {
    const double A = T_N_HISTORY_dDiZoomPosition(cx, P, W, w->ptWindow.x, i, f, boxes);
    const U32 ping = T_N_HISTORY_u32ZoomPing(newest, A);
    if (static_cast<S64>(ping) != lastPing) {
      T_N_HISTORY_vBuildDiZoomColumn(ping, s_au8ColPrev[0], s_au8ColPrev[1], s_au8ColPrev[2], H, mn, mx, mn, mx,
                                     xducer);
      T_N_HISTORY_vBuildDiZoomColumn(T_N_HISTORY_u32RingIndex(static_cast<S64>(ping) + 1), s_au8ColNext[0],
                                     s_au8ColNext[1], s_au8ColNext[2], H, mn, mx, mn, mx, xducer);
      lastPing = ping;
    }
    // The beams are blended between pings first and combined afterwards, so the combining and the
    // filter run once per inset column.
    for (U32 k = 0; k < 3; k++)
      for (S32 r = 0; r < H; r++) s_au8Col[k][r] = T_N_HISTORY_u8ZoomBlend(s_au8ColPrev[k][r], s_au8ColNext[k][r], A);
    vCombineNadiviewBeams(s_au8Col[0], s_au8Col[1], xducer == 34 ? s_au8Col[2] : nullptr,
                          s_au8Col[0], c.fCurrentPingDepthMetres, TRUE);
    if (c.u32NadiviewFilter != 0 && wd.u32HistoryHeight <= 600)
      S_FILTER_v2D_Latiview_Filter(static_cast<U32>(H), s_au8Col[0], s_au8Col[0],
                                   static_cast<FILTER_TYPE>(c.u32NadiviewFilter), &s_s32FilterLineDown, su8FilterDown,
                                   600);
    S_GRAYSCALE_vCategorize(s_au8Col[0], s_acolCol, nullptr, static_cast<U32>(H), w->pGrayScaleTable, 0, gain);
    if (lines)
      for (S32 q = 1; q <= 3; q++) {
        // Three lines at the quarters of the depth area, at the same depths whatever the
        // magnification.
        const S32 ys = B + q * (T - B) / 4;
        // Inset row (from the top) of screen row ys.
        const S32 r = (w->ptWindow.y + w->s32ZoomHeight - 1) - (cy + (ys - cy) * f);
        Mark(s_acolCol, H, r, f, markColour);
      }
    // Column i from its top down: buffer row 0 is the lowest screen row.
    for (S32 r = 0; r < H; r++) InsetRow(w, w->s32ZoomHeight - 1 - r)[i] = s_acolCol[r];
  }
}

}  // namespace

U32* T_N_HISTORY_pu32ZoomBuffer(U32 u32Which) { return u32Which == 0 ? s_u32SiZoomBuffer : s_u32DiZoomBuffer; }

// The remainder takes the sign of the index in C++, so negative results are shifted up: -1 gives
// 1043 and 1044 gives 0.
U32 T_N_HISTORY_u32RingIndex(S64 s64Index) {
  const S64 r = s64Index % RING;
  return static_cast<U32>(r < 0 ? r + RING : r);
}

// Gives the older ping of the pair around a position dJ columns back from the newest. With next
// free column 10, position 0 gives 8 and position 2.5 gives 6; the newer ping is the following
// index.
U32 T_N_HISTORY_u32ZoomPing(U32 u32Newest, double dJ) {
  if (!std::isfinite(dJ)) dJ = 0;
  // The limits keep the conversion to S64 defined for very large positions.
  const S64 t = static_cast<S64>(std::trunc(std::clamp(dJ + 1, -1.0e12, 1.0e12)));
  return T_N_HISTORY_u32RingIndex(static_cast<S64>(u32Newest) - t - 1);
}

U8 T_N_HISTORY_u8ZoomBlend(U8 u8Prev, U8 u8Next, double dJ) {
  // The weight of the newer ping. At position 0 it is 1, so the newest ping shows unmixed; at 0.25
  // it is 0.75, and values of 100 and 200 give 175.
  const double frac = std::isfinite(dJ) ? std::floor(dJ + 1) - dJ : 0.0;
  const double v = u8Prev + frac * (static_cast<S32>(u8Next) - u8Prev);
  return static_cast<U8>(std::clamp(std::trunc(v), 0.0, 255.0));
}

double T_N_HISTORY_dDiZoomPosition(S32 s32CursorX, S32 s32SplitPercent, S32 s32AreaWidth, S32 s32WindowX, S32 i,
                                   S32 s32Factor, BOOLEAN bDataBoxes) {
  // Percentages outside 0 to 99 count as no split, which also keeps the division by 100 - P away
  // from zero.
  const S32 P = s32SplitPercent < 0 || s32SplitPercent > 99 ? 0 : s32SplitPercent;
  const double f = s32Factor > 0 ? s32Factor : 1;
  // The distance back from the newest ping for inset column i. With no split, W 1000, the cursor
  // at 500, the inset at 254 and factor 2, column 246 lies under the cursor and gives 508.
  double A = 8.0 - s32CursorX + 100.0 / (100 - P) * s32AreaWidth -
             (static_cast<double>(s32WindowX) + i - s32CursorX) / f;
  if (bDataBoxes) A += 158;
  return A;
}

// Places an inset of about half the pane's width and height so that it covers the cursor, and
// bounds its size for the bitmap and the work rows.
void T_N_HISTORY_vPlaceZoomWindow(SI_ZOOM_WINDOW_TYPE* pWin, BOOLEAN bSide, S32 L, S32 R, S32 T, S32 B,
                                  POINT ptCursor) {
  const S32 W = R - L;
  const S32 g = bSide ? T - B - 14 : T - B;
  pWin->s32LeftEdge = L;
  pWin->s32RightEdge = R;
  pWin->s32TopEdge = T;
  pWin->s32BottomEdge = B;
  pWin->s32TopOffset = 0;
  // Half the pane less a 4-pixel border on both sides. A down pane of 1024 by 600 gives 504 by
  // 292, or 147168 pixels, within the 153600 of the buffer.
  pWin->s32ZoomWidth = std::clamp<S32>(W / 2 - 8, 0, MAX_ROW);
  pWin->s32ZoomHeight = std::clamp<S32>(g / 2 - 8, 0, 600);
  // A wide pane may still exceed the buffer, and then height is given up: 624 by 292 becomes 624
  // by 246.
  if (static_cast<U32>(pWin->s32ZoomWidth) * static_cast<U32>(pWin->s32ZoomHeight) > ZOOM_BUFFER_PIXELS)
    pWin->s32ZoomHeight = static_cast<S32>(ZOOM_BUFFER_PIXELS / static_cast<U32>(std::max(pWin->s32ZoomWidth, 1)));
  S32 x = 0, y = 0;
  // Within a quarter of the pane from a side the inset rests against that side; elsewhere it is
  // centred on the cursor. With L 0 and W 1000, a cursor at 100 gives 0 and one at 500 gives 250.
  if (ptCursor.x - L < W / 4) x = L;
  else if (R - ptCursor.x < W / 4) x = R - W / 2;
  else x = ptCursor.x - W / 4;
  if (ptCursor.y - B < g / 4) y = B;
  else if (ptCursor.y >= T || T - ptCursor.y < g / 4) y = T - g / 2;
  else y = ptCursor.y - g / 4;
  // Leaves room for the border that DrawInset paints outside the picture.
  pWin->ptWindow = {x + 4, y + 4};
}

void T_N_HISTORY_vHandOverZoomWindows(void) { s_bZoomWindowsHandedOver.store(true, std::memory_order_release); }

void T_N_HISTORY_vForceZoomUpdate(SI_ZOOM_WINDOW_TYPE* pWin) {
  std::atomic_ref<BOOLEAN>(pWin->bForceUpdate).store(TRUE, std::memory_order_relaxed);
}

// Withdraws the hand-over, so updates and draws return FALSE until the insets are handed over
// again, and restarts the filters.
void T_N_HISTORY_vResetZoomWindows(void) {
  s_bZoomWindowsHandedOver.store(false, std::memory_order_release);
  s_bFiltersCleared = FALSE;
  s_s32FilterLineLeft = s_s32FilterLineRight = s_s32FilterLineDown = 0;
}

// Builds one ping's row of the side inset: the left beam mirrored up to s32LCPixel, the right beam
// from s32RCPixel on, zeros elsewhere. The row must hold s32WindowWidth bytes.
void T_N_HISTORY_vBuildSiZoomRow(U32 u32Index, U8* u8ZoomRow, S32 s32LCPixel, S32 s32RCPixel, S32 s32WindowWidth,
                                 S32 s32MinDepthL, S32 s32MaxDepthL, S32 s32MinDepthR, S32 s32MaxDepthR,
                                 BOOLEAN bLeftBeamActive, BOOLEAN bRightBeamActive) {
  if (!s_bFiltersCleared) {
    std::memset(su8FilterLeft, 0, sizeof su8FilterLeft);
    std::memset(su8FilterRight, 0, sizeof su8FilterRight);
    s_s32FilterLineLeft = s_s32FilterLineRight = 0;
    s_bFiltersCleared = TRUE;
  }
  const S32 width = std::clamp<S32>(s32WindowWidth, 0, MAX_ROW);
  if (width == 0) return;
  std::memset(u8ZoomRow, 0, static_cast<size_t>(width));
  const FILTER_TYPE filter = static_cast<FILTER_TYPE>(T_N_HISTORY_pCopies()->u32SideScanFilter);
  // Held through resampling and filtering, because the samples are read straight from the store's
  // memory.
  L_MUTEX_LockWait(RES_TSU);
  const TSU_STORE_COLUMN* left = StoredColumn(2, u32Index);
  const TSU_STORE_COLUMN* right = StoredColumn(3, u32Index);
  if (left != nullptr && left->u8SampleFactor != 0 && bLeftBeamActive && s32MaxDepthL > 0 &&
      s32MaxDepthL > s32MinDepthL && s32LCPixel >= 2) {
    const U32 n = static_cast<U32>(std::min(width - 1, s32LCPixel - 1));
    const U32 offset = TerrainOffset(*left, static_cast<U32>(std::max(s32MinDepthL, 0)) / left->u8SampleFactor);
    ResampleColumn(*left, s32MinDepthL, s32MaxDepthL, offset, s_au8Resample, n);
    if (filter != NO_FILTER)
      S_FILTER_v2D_Latiview_Filter(n, s_au8Resample, s_au8Resample, filter, &s_s32FilterLineLeft, su8FilterLeft, 432);
    std::memcpy(u8ZoomRow, s_au8Resample, n);
    // The left picture runs outward to the left, so the nearest sample goes to the right end. One
    // byte more than was copied is turned, which puts a zero in column 0: with s32LCPixel 240, n
    // is 239 and sample 0 lands in column 239.
    std::reverse(u8ZoomRow, u8ZoomRow + n + 1);
  }
  const S32 start = std::max(s32RCPixel, 0);
  // The last column stays zero. With a start of 250 and a width of 492, 241 values fill columns
  // 250 to 490.
  const S32 count = width - start - 1;
  if (right != nullptr && right->u8SampleFactor != 0 && bRightBeamActive && s32MaxDepthR > 0 &&
      s32MaxDepthR > s32MinDepthR && count > 0) {
    const U32 offset = TerrainOffset(*right, static_cast<U32>(std::max(s32MinDepthR, 0)) / right->u8SampleFactor);
    ResampleColumn(*right, s32MinDepthR, s32MaxDepthR, offset, s_au8Resample, static_cast<U32>(count));
    if (filter != NO_FILTER)
      S_FILTER_v2D_Latiview_Filter(static_cast<U32>(count), s_au8Resample, s_au8Resample, filter, &s_s32FilterLineRight,
                                   su8FilterRight, 432);
    std::memcpy(u8ZoomRow + start, s_au8Resample, static_cast<size_t>(count));
  }
  L_MUTEX_Unlock(RES_TSU);
}

// Builds one ping's columns for the down inset, top row first. The third column is touched only
// for transducer 34 and may otherwise be null.
void T_N_HISTORY_vBuildDiZoomColumn(U32 u32Index, U8* u8ZoomColumnL, U8* u8ZoomColumnR, U8* u8ZoomColumnD,
                                    S32 s32WindowHeight, S32 s32MinDepthL, S32 s32MaxDepthL, S32 s32MinDepthR,
                                    S32 s32MaxDepthR, U32 u32DIXducer) {
  const S32 H = std::clamp<S32>(s32WindowHeight, 0, 600);
  if (H == 0) return;
  std::memset(u8ZoomColumnL, 0, static_cast<size_t>(H));
  std::memset(u8ZoomColumnR, 0, static_cast<size_t>(H));
  if (u32DIXducer == 34 && u8ZoomColumnD != nullptr) std::memset(u8ZoomColumnD, 0, static_cast<size_t>(H));
  const BOOLEAN trueDI = s_sBeamInfo[4].pTSUStore != nullptr && T_N_HISTORY_bIsTrueDI() ? TRUE : FALSE;
  L_MUTEX_LockWait(RES_TSU);
  const TSU_STORE_COLUMN* l = StoredColumn(trueDI ? 4 : 2, u32Index);
  const TSU_STORE_COLUMN* r = StoredColumn(trueDI ? 4 : 3, u32Index);
  if (l != nullptr && l->u8SampleFactor != 0 && s32MaxDepthL > s32MinDepthL)
    ResampleColumn(*l, s32MinDepthL, s32MaxDepthL, static_cast<U32>(std::max(s32MinDepthL, 0)) / l->u8SampleFactor,
                   u8ZoomColumnL, static_cast<U32>(H));
  // One row fewer than the left column, so the lowest value stays zero; a height of 1 is skipped
  // because it would leave nothing to fill.
  if (r != nullptr && r->u8SampleFactor != 0 && s32MaxDepthR > s32MinDepthR && H > 1)
    ResampleColumn(*r, s32MinDepthR, s32MaxDepthR, static_cast<U32>(std::max(s32MinDepthR, 0)) / r->u8SampleFactor,
                   u8ZoomColumnR, static_cast<U32>(H - 1));
  if (u32DIXducer == 34 && u8ZoomColumnD != nullptr) {
    const TSU_STORE_COLUMN* d = StoredColumn(1, u32Index);
    if (d != nullptr && l != nullptr && d->u8SampleFactor != 0 && l->u8SampleFactor != 0 &&
        s32MaxDepthL > s32MinDepthL) {
      const U32 f = l->u8SampleFactor;
      // A copy, so that setting the left beam's sample factor does not alter the stored column.
      // The same stored positions are then read as for the left beam.
      TSU_STORE_COLUMN dl = *d;
      dl.u8SampleFactor = static_cast<U8>(f);
      ResampleColumn(dl, s32MinDepthL, s32MaxDepthL, static_cast<U32>(std::max(s32MinDepthL, 0)) / f, u8ZoomColumnD,
                     static_cast<U32>(H));
      // Only what lies below the current 2D bottom survives, less the amplitude adjustment.
      const U32 adjust = T_N_HISTORY_pCopies()->u32AmplitudeAdjust;
      const double bottom = d->u32SmoothedDepthInSamples;
      // The inset row of the 2D bottom. With a range of 454 to 746 over 292 rows, a bottom at 600
      // gives row 146, and rows 0 to 145 are blanked.
      const double row = (bottom - s32MinDepthL) * H / static_cast<double>(s32MaxDepthL - s32MinDepthL);
      // If the bottom is not inside the inset, this beam adds nothing.
      if (row < 0 || row >= H) {
        std::memset(u8ZoomColumnD, 0, static_cast<size_t>(H));
      } else {
        for (S32 k = 0; k < H; k++)
          u8ZoomColumnD[k] = k < row ? 0 : static_cast<U8>(u8ZoomColumnD[k] > adjust ? u8ZoomColumnD[k] - adjust : 0);
      }
    }
  }
  L_MUTEX_Unlock(RES_TSU);
}

// Brings the side inset up to date for the pane being drawn. TRUE means an inset is active,
// whether or not it was rebuilt now.
BOOLEAN T_N_HISTORY_bUpdateSiZoomWindow(WINDOW_SPECIFICATION* psWindowSpec) {
  SI_ZOOM_WINDOW_TYPE* w = &SiZoomWin;
  if (psWindowSpec == nullptr || !HandedOver()) return FALSE;
  const LAYER_ID view = psWindowSpec->currentLayer;
  ZoomStart z{};
  if (!Start(w, T_N_HISTORY_bIsSideImageView(view, psWindowSpec->drawWindowType), FCID("ISIZ"), s_u8SiZoomTable, &z))
    return FALSE;
  const POINT cursor = {z.cx, z.cy};
  // The request is taken only after Start succeeded, so one made while zoom is off stays pending.
  // It is tested first, so it overrides an unchanged cursor.
  if (!TakeForceUpdate(w) && Unchanged(w, cursor, z.factor, view)) return TRUE;
  w->ptCursor = cursor;
  w->s32ZoomFactor = z.factor;
  w->eView = view;
  const WINDOW_LOCATION& clip = psWindowSpec->drawWindow;
  S32 L = clip.s32ClipLeft;
  // Keeps the inset clear of the data boxes at the left.
  if (DataBoxesShown() && T_INFO_bFCIDNonZero(FCID("SIRO"))) L = std::max<S32>(L, 160);
  const S32 R = clip.s32ClipRight;
  // The area for placing the inset stops 56 rows below the pane's top, while H keeps the full
  // height, from which the rows' pings are counted.
  S32 T = clip.s32ClipTop - 56, B = clip.s32ClipBottom, H = clip.s32ClipTop - clip.s32ClipBottom;
  if (view == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY && psWindowSpec->drawWindowType != SPLIT_LEFT_WINDOW) {
    T = clip.s32ClipTop;
    B = 0;
    H = clip.s32ClipTop;
  } else if (ViewIs(view, {59, 61})) {
    T = 300;
    B = 0;
    H = 300;
  }
  w->s32Width = R - L;
  w->s32Height = H;
  // Placing sets the size that shaping needs, and shaping must precede building because it clears
  // the bitmap.
  T_N_HISTORY_vPlaceZoomWindow(w, TRUE, L, R, T, B, cursor);
  ShapeInset(w);
  w->bActive = TRUE;
  if (w->s32ZoomWidth > 0 && w->s32ZoomHeight > 0) BuildSideInset(w, psWindowSpec, L, R - L);
  return TRUE;
}

// The same steps for the down inset, with the area cut to the part of the pane that shows the down
// picture.
BOOLEAN T_N_HISTORY_bUpdateDiZoomWindow(WINDOW_SPECIFICATION* psWindowSpec) {
  SI_ZOOM_WINDOW_TYPE* w = &DiZoomWin;
  if (psWindowSpec == nullptr || !HandedOver()) return FALSE;
  const LAYER_ID view = psWindowSpec->currentLayer;
  ZoomStart z{};
  if (!Start(w, T_N_HISTORY_bIsDownImageView(view, psWindowSpec->drawWindowType), FCID("IDIZ"), s_u8DiZoomTable, &z))
    return FALSE;
  const POINT cursor = {z.cx, z.cy};
  if (!TakeForceUpdate(w) && Unchanged(w, cursor, z.factor, view)) return TRUE;
  w->ptCursor = cursor;
  w->s32ZoomFactor = z.factor;
  w->eView = view;
  const WINDOW_LOCATION& clip = psWindowSpec->drawWindow;
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  S32 L = std::max<S32>(clip.s32ClipLeft, X0);
  const S32 R = clip.s32ClipRight;
  S32 B = clip.s32ClipBottom, T = clip.s32ClipTop;
  // Placement and depth use this copy, while w->ptCursor keeps the position as fetched, which
  // Unchanged compares with the next one.
  POINT placed = cursor;
  // The down picture is the upper half here, so the area starts just above the middle.
  if (view == DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY) B = clip.s32ClipBottom + (clip.s32ClipTop - clip.s32ClipBottom) / 2 + 3;
  // The down picture is the right half here, so the area starts just past the middle.
  if (view == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY) L = (clip.s32ClipRight + X0 - clip.s32ClipLeft) / 2 + 3;
  if (view == CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY) {
    B = 0;
    T = 300;
    // Moves the cursor into the coordinates of an area that runs from 0 to 300.
    placed.y -= 300;
  }
  w->s32Width = R - L;
  w->s32Height = T - B;
  T_N_HISTORY_vPlaceZoomWindow(w, FALSE, L, R, T, B, placed);
  ShapeInset(w);
  w->bActive = TRUE;
  if (w->s32ZoomWidth > 0 && w->s32ZoomHeight > 0) BuildDownInset(w, psWindowSpec, T, B, R - L, placed.y);
  return TRUE;
}

namespace {

// Copies a finished inset to the screen and reports its factor and top offset. When there is
// nothing to show both reports are 0, so callers need not preset them.
BOOLEAN DrawInset(BITMAP* pBitmap, SI_ZOOM_WINDOW_TYPE* w, BOOLEAN bShows, BOOLEAN bSide, S32* ps32Zoom,
                  S32* ps32TopOffset) {
  if (!HandedOver() || !w->bActive || !bShows || pBitmap == nullptr) {
    if (ps32Zoom != nullptr) *ps32Zoom = 0;
    if (ps32TopOffset != nullptr) *ps32TopOffset = 0;
    return FALSE;
  }
  const S32 x = w->ptWindow.x, y = w->ptWindow.y, zw = w->s32ZoomWidth, zh = w->s32ZoomHeight;
  // Three filled boxes, each smaller than the last, leave a border of 1, 2 and 1 pixels once the
  // picture covers the middle.
  Box(pBitmap, x - 4, y - 4, zw + 8, zh + 8, Entry(35));
  Box(pBitmap, x - 3, y - 3, zw + 6, zh + 6, Entry(32));
  Box(pBitmap, x - 1, y - 1, zw + 2, zh + 2, Entry(35));
  for (S32 r = 0; r < zh; r++) {
    const COLOR* row = InsetRow(w, r);
    for (S32 c = 0; c < zw; c++) PutPixel(pBitmap, x + c, y + r, row[c]);
  }
  const S32 cx = w->ptCursor.x, cy = w->ptCursor.y;
  // Keeps the vertical ticks inside the area's edges when the cursor is at or beyond them;
  // elsewhere the 4-pixel tick starts 2 columns left of the cursor.
  S32 mx = cx >= w->s32RightEdge - 3 ? w->s32RightEdge - 3 : cx <= w->s32LeftEdge + 1 ? w->s32LeftEdge + 1 : cx - 1;
  mx -= 1;
  // One tick crosses the lower border and one the upper, each with 13 rows over the picture and 25
  // outside it.
  for (S32 my0 : {y - 25, y + zh - 13}) {
    Box(pBitmap, mx, my0, 4, 38, Entry(35));
    Box(pBitmap, mx + 1, my0 + 1, 2, 36, Entry(32));
  }
  S32 my = 0;
  if (bSide) {
    my = cy >= w->s32TopEdge - 3 ? w->s32TopEdge - 4 : cy < 2 ? 0 : cy - 2;
  } else {
    // The down area may start above row 0, so its lower edge is checked too. Away from the edges
    // the result is cursor y - 2, as for the side inset: 300 gives 298.
    my = w->s32TopEdge - 3;
    if (cy < my) my = cy < 2 ? 1 : cy - 1;
    if (my <= w->s32BottomEdge + 1) my = w->s32BottomEdge + 2;
    my -= 1;
  }
  for (S32 mx0 : {x - 25, x + zw - 13}) {
    Box(pBitmap, mx0, my, 38, 4, Entry(35));
    Box(pBitmap, mx0 + 1, my + 1, 36, 2, Entry(32));
  }
  if (ps32Zoom != nullptr) *ps32Zoom = w->s32ZoomFactor;
  if (ps32TopOffset != nullptr) *ps32TopOffset = w->s32TopOffset;
  return TRUE;
}

}  // namespace

BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32* ps32Zoom,
                                      S32* ps32TopOffset) {
  // Without a specification the current view and split decide.
  const LAYER_ID view = psWindowSpec != nullptr ? psWindowSpec->currentLayer : U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE pane = psWindowSpec != nullptr ? psWindowSpec->activeWindow : U_VIEW_eCurrentSplit();
  return DrawInset(pBitmap, &SiZoomWin, T_N_HISTORY_bIsSideImageView(view, pane), TRUE, ps32Zoom, ps32TopOffset);
}

BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32* ps32Zoom,
                                      S32* ps32TopOffset) {
  const LAYER_ID view = psWindowSpec != nullptr ? psWindowSpec->currentLayer : U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE pane = psWindowSpec != nullptr ? psWindowSpec->activeWindow : U_VIEW_eCurrentSplit();
  S32 px = 0, py = 0;
  // In these two panes the cursor icon is drawn here, 300 rows lower than its stored position. It
  // comes before the inset, which therefore covers it where they overlap.
  if (pBitmap != nullptr && FetchS32(FCID("ICPX"), &px) && FetchS32(FCID("ICPY"), &py) &&
      ((view == CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY && pane == SPLIT_RIGHT_WINDOW) ||
       (view == DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY && pane == SPLIT_LEFT_WINDOW))) {
    POINT at = {px + 1 - Cursor_icon.nWidth / 2, py - Cursor_icon.nHeight / 2 - 300};
    G_ICON_vPut(pBitmap, &Cursor_icon, &at);
  }
  return DrawInset(pBitmap, &DiZoomWin, T_N_HISTORY_bIsDownImageView(view, pane), FALSE, ps32Zoom, ps32TopOffset);
}

// Tells by view number alone whether some pane of the view shows the side picture; UNKNOWN_VIEW
// asks about the current view.
BOOLEAN T_N_HISTORY_bIsSideImageViewWithoutSplit(LAYER_ID eView) {
  const S32 v = eView == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : eView;
  return ViewIs(v, {23, 28, 33, 35, 36, 38, 39, 55, 59, 61});
}

BOOLEAN T_N_HISTORY_bIsDownImageViewWithoutSplit(LAYER_ID eView) {
  const S32 v = eView == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : eView;
  return ViewIs(v, {22, 25, 33, 36, 38, 39, 53, 58, 61});
}

BOOLEAN T_N_HISTORY_bInSideImageView(void) { return T_N_HISTORY_bIsSideImageView(UNKNOWN_VIEW, UNKNOWN_SPLIT); }
BOOLEAN T_N_HISTORY_bInDownImageView(void) { return T_N_HISTORY_bIsDownImageView(UNKNOWN_VIEW, UNKNOWN_SPLIT); }
