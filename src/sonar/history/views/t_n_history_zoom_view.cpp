/*
 * Draws the 2D zoom view into a pane of 1024 by 600: the magnified picture on the left, the full
 * range to its right and, when chosen, a live strip at the right edge. A draw copies its settings
 * and windows 0 and 1 under RES_S_INFO, turns the widths into a pixel layout and rebuilds the
 * rings where asked. It then paints the pictures, the fish over them, and the frames, scales and
 * labels last. Bottom lock replaces the frame around the zoomed band with a bracket placed from
 * the newest stored bottom depth.
 */
#include "sonar/history/views/t_n_history_zoom_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/process/s_zadiza.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

namespace {

constexpr U32 ROWS = 600;
constexpr COLOR LABEL_BOX_COLOR = 0x3A08;
constexpr U8 LABEL_ALPHA = 0x33;
const char* const ZoomLevelList[6] = {"2x", "4x", "6x", "8x", "10x", "12x"};

// Scratch samples and colours of the live strip. Strip overwrites them on every call, so it must
// stay on one thread.
U8 s_au8Lvs[ROWS];
COLOR s_acolLvs[ROWS];

// Limits a 64-bit pixel position to S32. A range of one sample can scale far past it: 10000000 *
// 600 / 1 becomes 2147483647.
S32 Clamp32(S64 v) { return static_cast<S32>(std::clamp<S64>(v, -2147483647LL, 2147483647LL)); }
U32 U(S32 v) { return static_cast<U32>(std::max(v, 0)); }

// A label box at (x, y) tw + 5 wide and h high, the text at (x + dx, y + dy).
void Label(BITMAP* b, const char* text, S32 x, S32 y, S32 h, S32 dx, S32 dy, const FONT_DEF* font) {
  const S32 tw = static_cast<S32>(T_N_HISTORY_u32TextWidth(text, font));
  if (h > 0) {
    POINT p = {x, y};
    G_BOX_vDrawFilledAlpha(b, LABEL_BOX_COLOR, &p, static_cast<U32>(tw + 5), static_cast<U32>(h), LABEL_ALPHA);
  }
  T_N_HISTORY_vText(b, text, x + dx, y + dy, T_N_HISTORY_colEntry(35), font);
}

// The view's corner label ("2x" or "Bottom Lock") at the bottom left, right of the readouts.
void CornerLabel(BITMAP* b, const char* text, U32 points) {
  const FONT_DEF* font = T_N_HISTORY_pFont(points);
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(font)) - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  // With data boxes shown the label starts 3 pixels inside the width they take at its own rows;
  // otherwise it starts at column 0.
  const S32 x = T_INFO_eDataBoxOption() == DATA_BOXES_ON ? T_INFO_nBoxWidth_SonarView(598 - h, 599) - 3 : 0;
  Label(b, text, x, 598 - h, h + 4, 5, 3, font);
}

// Paints the newest samples of one beam over w columns from x0. They are fetched for window 0's
// sample range, so a depth sits at the same height as in the full-range picture beside it.
void Strip(BITMAP* b, U32 kind, BEAM beam, const SONAR_WINDOW& w0, S32 x0, U32 w) {
  std::memset(s_au8Lvs, 0, sizeof s_au8Lvs);
  // While bEndFill is set nothing is fetched, and the strip is painted from the zeros above.
  if (!T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bEndFill))
    T_N_PROCESS_vGetLvsDataForDisplay(beam, s_au8Lvs, w0.u32UpperSample,
                                      w0.u32LowerSample > w0.u32UpperSample ? w0.u32LowerSample - w0.u32UpperSample : 0,
                                      ROWS);
  const S8 gain = s_sBeamInfo[beam].s8Gain;
  switch (kind) {
    case 113: vDrawMonoAScopeLVS(b, s_au8Lvs, U(x0), w); break;
    case 86: vDrawColorAScopeLVS(b, s_au8Lvs, static_cast<U16>(x0), static_cast<U16>(w), gain); break;
    case 85:
      S_GRAYSCALE_vCategorize(s_au8Lvs, s_acolLvs, nullptr, ROWS, &StandardBeamGrayScaleTable, 0, gain);
      // Row 0 holds the shallowest sample and y runs upward, so it goes to y 599 and row 599 to y
      // 0.
      for (U32 i = 0; i < ROWS; i++)
        T_N_HISTORY_vHLine(b, x0, x0 + static_cast<S32>(w) - 1, static_cast<S32>(599 - i), s_acolLvs[i]);
      break;
    default: break;
  }
}

}  // namespace

// Splits the 1024 columns. With an unzoomed width of 300 and a strip of 64, Z is 361, the zoomed
// picture takes columns 0 to 659, the full range 663 to 959 and the strip starts at 960.
ZOOM_VIEW_GEOMETRY T_N_HISTORY_ZoomViewGeometry(U32 u32UnZoomedWidth, U32 u32LvsWidth, BOOLEAN bNoFullRange) {
  ZOOM_VIEW_GEOMETRY g{};
  const S32 Uw = static_cast<S32>(std::min<U32>(u32UnZoomedWidth, 1000));
  S32 w = static_cast<S32>(std::min<U32>(u32LvsWidth, 1023));
  // Narrows the strip until Z is 1019 and R is 1. A width of 1000 with a strip of 100 leaves a
  // strip of 22.
  if (w != 0 && Uw + w - 3 >= 1020) w = std::max(1022 - Uw, 0);
  g.w = w;
  g.Z = bNoFullRange ? 0 : w == 0 ? Uw : Uw + w - 3;
  g.R = 1020 - g.Z;
  g.fullLeft = 1024 - g.Z;
  g.fullRight = 1023 - w;
  g.stripLeft = 1024 - w;
  g.frameX = 1023 - g.Z;
  g.frameWidth = w == 0 ? Uw + 1 : Uw - 4;
  return g;
}

BOOLEAN T_N_HISTORY_bZoomFrame(U32 u32Upper0, U32 u32Lower0, U32 u32Upper1, U32 u32Lower1, S32* ps32Y, S32* ps32H) {
  // The second test also keeps D above zero for the divisions below. On FALSE the outputs are left
  // untouched, so callers must preset them or test the result.
  if (u32Upper1 >= u32Lower0 || u32Lower0 <= u32Upper0) return FALSE;
  const S64 D = static_cast<S64>(u32Lower0) - u32Upper0;
  // y counts up from the lower edge. A band of 40 to 60 in a range of 0 to 100 gives a height of
  // 120 at y 240.
  S64 h = (static_cast<S64>(u32Lower1) - u32Upper1) * 600 / D;
  S64 y = (static_cast<S64>(u32Lower0) - u32Lower1) * 600 / D;
  if (y < 0) {
    // The part below the pane is taken off the height. A band of 80 to 120 in 0 to 100 starts as y
    // -120, height 240 and ends as y 0, height 120.
    h = std::max<S64>(h + y, 0);
    y = 0;
  }
  *ps32Y = Clamp32(y);
  *ps32H = Clamp32(h);
  return TRUE;
}

void T_N_HISTORY_vBottomLockMarks(U32 u32Upper0, U32 u32Lower0, U32 u32Upper1, U32 u32Lower1, U32 u32Bottom,
                                  S32* ps32Yb, S32* ps32Y0, S32* ps32Yt) {
  const S64 N = std::max<S64>(static_cast<S64>(u32Lower0) - u32Upper0, 1);
  // In bottom lock window 1's samples are distances from the bottom. With window 0 showing 0 to
  // 600, the bottom at 400, and 100 above and 50 below it, the marks are 150, 200 and 300.
  const S64 d = static_cast<S64>(u32Lower0) - u32Bottom;
  const S64 y0 = d * 600 / N;
  *ps32Yb = Clamp32((d - static_cast<S64>(u32Lower1)) * 600 / N);
  *ps32Y0 = Clamp32(y0);
  *ps32Yt = Clamp32(y0 + static_cast<S64>(u32Upper1) * 600 / N);
}

void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  T_N_HISTORY_PaneClip clip(pBitmap, d);
  const S32 layer = psWindowSpec->currentLayer;
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(layer));
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0), w1 = T_N_HISTORY_sWindowCopy(1);
  const BEAM lvsBeam = SonarViewInfo.LVSBeam;
  const U32 depthLines = SonarViewInfo.u32DepthLines, zoomLevel = SonarViewInfo.u32ZoomLevel;
  const POST_PROCESS_MODE bottomView = SonarViewInfo.BottomView;
  const UNIT_TYPE units = static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth);
  const BOOLEAN zadiza = SonarViewInfo.bZadiZA, bottomLock = SonarViewInfo.bBottomLockZoom;
  if (w0.ScreenHistory.pBmp == nullptr || w1.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  // The copies above still hold the requests, so clearing them under the lock consumes what this
  // draw handles, and one raised later waits for the next draw. An expedited draw leaves them
  // pending.
  if (!psWindowSpec->bExpedited) {
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
    SonarViewInfo.Window[1].bTriggerTotalScreenUpdate = FALSE;
  }
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const U32 kind = c.u32SonarZoomLvsWidth, Uw = c.u32UnZoomedWidth, chirp = c.ChirpInfo.u32ChirpType;
  const U32 lvs = T_N_HISTORY_u32LvsWidth(kind, c.fZoomViewLvsWidthMultiplier, 1024);
  L_MUTEX_Unlock(RES_S_INFO);

  const ZOOM_VIEW_GEOMETRY g =
      T_N_HISTORY_ZoomViewGeometry(Uw, lvs, layer == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY ? TRUE : FALSE);
  WINDOW_LOCATION cursor = d;
  // The cursor's window ends where the live strip starts.
  cursor.s32ClipRight = 1024 - g.w;
  T_N_HISTORY_vSetCursorWindow(cursor);

  // An empty range cannot be scaled to rows, and bottom lock needs some samples above the bottom.
  if (w0.u32UpperDigits == w0.u32LowerDigits || w0.u32UpperSample == w0.u32LowerSample ||
      (bottomLock && w1.u32UpperSample == 0))
    return;
  if (!psWindowSpec->bExpedited) {
    // Window 0 is rebuilt over the unzoomed width and window 1 over 1021 - Z columns, which is R +
    // 1. Only window 1 is aligned to the bottom.
    if (w0.bTriggerTotalScreenUpdate && Uw != 0) vTotalScreenUpdate(&w0, ROWS, Uw, bottomView, FALSE);
    if (w1.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&w1, ROWS, U(1021 - g.Z), bottomView, bottomLock);
  }
  if (g.Z != 0 && g.fullRight >= g.fullLeft)
    vDrawSonarWindow(pBitmap, &w0, U(g.fullLeft), U(g.fullRight), ROWS, units, 0, zadiza, FALSE);
  if (g.R >= 0) vCopyHistoryToBitmap(pBitmap, T_N_HISTORY_pWindowRing(&w1), U(g.R + 1), U(g.R));

  // The beam test keeps SONAR_NO_BEAM (255) from indexing past the seven beam records.
  if (zadiza && w1.Beam < SONAR_DISPLAY_BEAMS) {
    // The blended beam 5 has no column store, so beam 1's store stands in for it. Beam 6 has none
    // either and gets no bottom-lock fish.
    const BEAM store = w1.Beam == 5 ? 1 : w1.Beam;
    if (bottomLock) {
      if (store < 5)
        S_ZADIZA_vDrawBottomLockFishHistory(pBitmap, &s_sBeamInfo[w1.Beam].FishHistory, s_sBeamInfo[store].pTSUStore,
                                            0, g.R, ROWS, w1.u32UpperSample, w1.u32LowerSample, units,
                                            T_N_HISTORY_colEntry(35));
    } else {
      // For the blended picture the fish of both its source beams, 0 and 1, are drawn.
      const BEAM first = w1.Beam == 5 ? 0 : w1.Beam, last = w1.Beam == 5 ? 1 : w1.Beam;
      for (BEAM k = first; k <= last; k++)
        S_ZADIZA_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[k].FishHistory, 0, g.R, 0, 599, w1.u32UpperSample,
                                          w1.u32LowerSample, units, T_N_HISTORY_colEntry(35), FALSE);
    }
  }

  const S32 wS = g.w;
  if (!bottomLock) {
    S32 y = 0, h = 0;
    if (Uw != 0 && w1.u32UpperDigits < w0.u32LowerDigits &&
        T_N_HISTORY_bZoomFrame(w0.u32UpperDigits, w0.u32LowerDigits, w1.u32UpperDigits, w1.u32LowerDigits, &y, &h)) {
      // Four nested one-pixel rectangles form the frame, light and dark told apart by palette
      // entry. A height of 5 leaves 5, 3 and 1, and the fourth is skipped.
      const U32 entries[4] = {35, 32, 32, 35};
      for (S32 k = 0; k < 4; k++) {
        POINT p = {g.frameX + k, y + k};
        const S32 fw = g.frameWidth - 2 * k, fh = h - 2 * k;
        if (fw > 0 && fh > 0)
          G_BOX_vDraw(pBitmap, T_N_HISTORY_colEntry(entries[k]), &p, static_cast<U32>(fw), static_cast<U32>(fh));
      }
    }
    vDrawDepthScale(pBitmap, U(d.s32ClipLeft), U(1023 - wS), w0.u32UpperDigits, w0.u32LowerDigits, ROWS, 0,
                    w0.bManualDepthRange, FALSE, FALSE);
    vDrawDepthScale(pBitmap, U(d.s32ClipLeft), U(g.R + 3), w1.u32UpperDigits, w1.u32LowerDigits, ROWS, 0, FALSE, FALSE,
                    FALSE);
    CornerLabel(pBitmap, ZoomLevelList[std::min<U32>(zoomLevel, 5)], 21);
    vDrawDepthLines(pBitmap, depthLines, 0, U(g.R), ROWS, 0, w1.u32UpperDigits, w1.u32LowerDigits, FALSE);
  } else {
    const BEAM store = w0.Beam == 5 ? 1 : w0.Beam;
    // Without a store the bottom stays 0, which for an ordinary range puts the zero line at or
    // above row 600, where its label is left out.
    U32 B = 0;
    if (store < 5 && s_sBeamInfo[store].pTSUStore != nullptr) {
      const FULL_SCREEN_TSU* s = s_sBeamInfo[store].pTSUStore;
      L_MUTEX_LockWait(RES_TSU);  // the store the column adders write under it
      const U32 next = s->u32NextFreeColumn;
      // The newest column lies one after the next free one in reverse scroll and one before it
      // otherwise, wrapping at the ends of the store.
      const U32 ref = T_N_HISTORY_bReverseScroll() ? (next >= TSU_COLUMNS - 1 ? 0 : next + 1)
                                                   : (next == 0 ? TSU_COLUMNS - 1 : (next - 1) % TSU_COLUMNS);
      B = s->aTsuStore[ref].u32SmoothedDepthInSamples;
      L_MUTEX_Unlock(RES_TSU);
    }
    S32 yb = 0, y0 = 0, yt = 0;
    T_N_HISTORY_vBottomLockMarks(w0.u32UpperSample, w0.u32LowerSample, w1.u32UpperSample, w1.u32LowerSample, B, &yb,
                                 &y0, &yt);
    const S32 tx = 1010 - wS;
    // The lower cap needs three rows beneath the mark, so it is dropped when the bracket runs off
    // the lower edge.
    if (yb >= 3) {
      T_N_HISTORY_vBox(pBitmap, tx, yb - 3, 14, 4, T_N_HISTORY_colEntry(35));
      T_N_HISTORY_vBox(pBitmap, tx + 1, yb - 2, 12, 2, T_N_HISTORY_colEntry(131));
    }
    // A bracket whose top lies above the pane has no upper cap, and its bar runs up to the edge.
    S32 barTop = 599;
    if (yt < 599) {
      T_N_HISTORY_vBox(pBitmap, tx, yt, 14, 4, T_N_HISTORY_colEntry(35));
      T_N_HISTORY_vBox(pBitmap, tx + 1, yt + 1, 12, 2, T_N_HISTORY_colEntry(131));
      barTop = yt + 1;
    }
    const S32 bx = 1018 - wS, by = std::max(yb, 0);
    T_N_HISTORY_vBox(pBitmap, bx, by, 5, barTop - by, T_N_HISTORY_colEntry(35));
    T_N_HISTORY_vBox(pBitmap, bx + 1, by + 1, 3, (yt >= 600 ? 599 : yt) - (by + 1), T_N_HISTORY_colEntry(131));
    const FONT_DEF* f14 = T_N_HISTORY_pFont(14);
    const S32 asc14 = static_cast<S32>(G_FONTS_u32GetAscenderHeight(f14));
    // Near either edge the zero label would not fit, so it is left out.
    if (y0 >= 10 && y0 <= 598) {
      const S32 tw = static_cast<S32>(T_N_HISTORY_u32TextWidth("0", f14));
      Label(pBitmap, "0", 1014 - wS - tw, y0 - 1 - (19 - asc14) / 2, 23 - asc14, 3, 3, f14);
    }
    vDrawDepthScale(pBitmap, U(d.s32ClipLeft), U(1023 - wS), w0.u32UpperDigits, w0.u32LowerDigits, ROWS, 0,
                    w0.bManualDepthRange, FALSE, FALSE);
    T_N_HISTORY_vVLine(pBitmap, g.R + 3, 0, 599, T_N_HISTORY_colEntry(35));
    T_N_HISTORY_vVLine(pBitmap, g.R + 2, 0, 599, T_N_HISTORY_colEntry(131));
    T_N_HISTORY_vVLine(pBitmap, g.R + 1, 0, 599, T_N_HISTORY_colEntry(35));
    const FONT_DEF* f21 = T_N_HISTORY_pFont(21);
    const S32 asc21 = static_cast<S32>(G_FONTS_u32GetAscenderHeight(f21));
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(w1.u32UpperDigits));
    S32 tw = static_cast<S32>(T_N_HISTORY_u32TextWidth(text, f21));
    Label(pBitmap, text, g.R - 4 - tw, 570 + asc21, 32 - asc21, 3, 3, f21);
    // Summed in 64 bits, as two U32 values can overflow. The zero label goes where the bottom lies
    // in the zoomed window: 100 samples above and 50 below give row 50 * 600 / 150 = 200.
    const U64 sum = static_cast<U64>(w1.u32LowerSample) + w1.u32UpperSample;
    if (sum != 0) {
      tw = static_cast<S32>(T_N_HISTORY_u32TextWidth("0", f21));
      const S32 zy = static_cast<S32>(static_cast<U64>(w1.u32LowerSample) * 600 / sum) - (30 - asc21) / 2;
      Label(pBitmap, "0", g.R - 4 - tw, zy, 32 - asc21, 3, 3, f21);
    }
    CornerLabel(pBitmap, "Bottom Lock", 17);
    vDrawDepthLines(pBitmap, depthLines, 0, U(g.R), ROWS, 0, w1.u32UpperDigits, w1.u32LowerDigits, FALSE);
  }

  // Only the acquired beams 0 to 4 can feed the strip, and it is left out when there is no
  // full-range picture.
  if (wS != 0 && lvsBeam < 5 && Uw != 0) Strip(pBitmap, kind, lvsBeam, w0, g.stripLeft, U(wS));
  T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, T_INFO_u32XOrigin(), d.s32ClipBottom, s_u32ScaleBoxLeft, chirp);
}

void T_N_HISTORY_vDrawZoomSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_N_HISTORY_vDrawZoomSonar(pBitmap, psWindowSpec);
  // The clip made inside the call above ended with it, so the dividing line needs its own.
  T_N_HISTORY_PaneClip clip(pBitmap, psWindowSpec->drawWindow);
  T_N_HISTORY_vVLine(pBitmap, 0, 0, 600, T_N_HISTORY_colEntry(32));
}
