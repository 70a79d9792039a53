/*
 * Draws the 2D sonar views (full screen, split, dual beam, flasher) into the bitmap passed in. A
 * frame takes RES_S_INFO, brings the window settings up to date, copies the windows and settings
 * it needs and clears the pending full-update flag, then releases the lock. The slow part then
 * works from the copies: the history is rebuilt if the copied flag asked for it, the pane is
 * drawn, and the live strip and frequency labels go on afterwards. Rows count upwards from the
 * bottom of the screen, so row 599 is the shallowest.
 */
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/views/t_n_history_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/frontend/s_transducer.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/info/u_fonts.h"

namespace {

// Both the pane height in pixels and the number of samples in a live strip, so one sample maps to
// one row.
constexpr U32 ROWS = 600;
constexpr COLOR LABEL_BOX_COLOR = 0x3A08;
constexpr U32 DATA_BOXES_ON_VALUE = 2;

// Moves the colour bar of the full-screen view, and with it the right edge of the sonar, 266
// columns to the left (984 becomes 718).
BOOLEAN s_bVectroRemoteViewOn = FALSE;
// These buffers are static and filled without a lock of their own, so draws that share them must
// not overlap.
U8 s_au8LvsFull[ROWS], s_au8LvsSplit[ROWS];
COLOR s_aLvsColours[ROWS];

// What a frame copies under RES_S_INFO.
struct ViewCopy {
  BEAM LVSBeam;
  U32 u32LVSWidth;
  U32 u32DepthLines;
  POST_PROCESS_MODE BottomView;
  UNIT_TYPE unitsDepth;
  BOOLEAN bZadiZA;
  BOOLEAN bColorIntensityBar;
};

// The caller must hold RES_S_INFO, so that the values belong together. The initialisers are
// positional and must stay in the order of the ViewCopy fields.
ViewCopy CopyView(void) {
  return {SonarViewInfo.LVSBeam,  SonarViewInfo.u32LVSWidth, SonarViewInfo.u32DepthLines, SonarViewInfo.BottomView,
          static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth), SonarViewInfo.bZadiZA, SonarViewInfo.bColorIntensityBar};
}

COLOR Entry(U32 k) { return COLOR_colEntry(k); }

void Box(BITMAP* b, S32 x, S32 y, U32 w, U32 h, COLOR c) {
  POINT p = {x, y};
  G_BOX_vDrawFilled(b, c, &p, w, h);
}
void VLine(BITMAP* b, S32 x, S32 y0, S32 y1, COLOR c) {
  POINT p0 = {x, y0}, p1 = {x, y1};
  G_LINE_vDraw(b, c, &p0, &p1);
}

// The live strip of a kind at x0, w wide, from 600 samples (0 the shallowest at the top).
void DrawLvs(BITMAP* b, U32 kind, U8* samples, S32 x0, U32 w, BEAM beam) {
  // The bound keeps the index inside the beam table; a beam beyond it is drawn with no gain
  // correction.
  const S8 gain = beam < SONAR_DISPLAY_BEAMS ? s_sBeamInfo[beam].s8Gain : 0;
  // The kind is both the drawing style and the unscaled strip width, so 85 and 86 select quite
  // different pictures rather than nearly equal widths. Other values draw nothing.
  switch (kind) {
    case 113: vDrawMonoAScopeLVS(b, samples, static_cast<U32>(x0), w); break;
    case 86: vDrawColorAScopeLVS(b, samples, static_cast<U16>(x0), static_cast<U16>(w), gain); break;
    case 85: {
      S_GRAYSCALE_vCategorize(samples, s_aLvsColours, nullptr, ROWS, &StandardBeamGrayScaleTable, 0, gain);
      const S32 x = static_cast<U16>(x0);
      // Sample 0 lands on row 599 at the top and sample 599 on row 0. Line ends are inclusive,
      // hence the minus 1 on the right end.
      for (U32 i = 0; i < ROWS; i++) {
        POINT p0 = {x, static_cast<S32>(599 - i)}, p1 = {x + static_cast<S32>(w) - 1, static_cast<S32>(599 - i)};
        G_LINE_vDraw(b, s_aLvsColours[i], &p0, &p1);
      }
      break;
    }
    default: break;
  }
}

// The frequency label box and text at (x, 0).
void FrequencyLabel(BITMAP* b, const char* text, S32 x, const FONT_DEF* font, U8 alpha) {
  const U32 tw = G_TRUETYPE_M_u32GetWidth(text, font);
  const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font));
  const S32 h = fh + 4 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  const S32 w = static_cast<S32>(tw) + 5;
  // On the man-overboard bar and beside the banner, as every label at the bottom of a pane.
  const S32 y = T_N_HISTORY_s32LabelFloor(0, x, x + w);
  POINT box = {x, y};
  // The box height shrinks with the font's ascender height; without the test a negative result
  // would become a huge unsigned height.
  if (h > 0) G_BOX_vDrawFilledAlpha(b, LABEL_BOX_COLOR, &box, static_cast<U32>(w), static_cast<U32>(h), alpha);
  POINT at = {x + 2, y + 3};
  G_TRUETYPE_M_vPut(b, text, &at, Entry(35), font);
  // The text starts 3 rows above the box's lower edge and may rise past its top, so the larger of
  // the two extents is reported.
  T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL_FREQUENCY, x, y, w, std::max(h, 3 + fh));
}

}  // namespace

void T_N_HISTORY_vSetRemoteViewOn(BOOLEAN bOn) { s_bVectroRemoteViewOn = bOn; }
BOOLEAN T_N_HISTORY_bRemoteViewOn(void) { return s_bVectroRemoteViewOn; }

// Returns the scaled strip width in columns, cut to a whole number: kind 85 at 1.5 gives 127. A
// result of 0 means no strip, which is also the answer to an unknown kind or to a multiplier that
// is zero, negative or not finite.
U32 T_N_HISTORY_u32LvsWidth(U32 u32Kind, float fMultiplier, U32 u32PaneWidth) {
  if (u32Kind != 85 && u32Kind != 86 && u32Kind != 113) return 0;
  if (!std::isfinite(fMultiplier) || fMultiplier <= 0.0f) return 0;
  const double w = static_cast<double>(u32Kind) * fMultiplier;
  // Callers put a 3-column gap beside the strip, so stopping 4 short of the pane leaves at least
  // one history column. Kind 113 at 10.0 in a 1024-column pane gives 1020, not 1130. The
  // comparison is made before the conversion, so an oversized product never reaches the integer
  // cast.
  const U32 limit = u32PaneWidth > 4 ? u32PaneWidth - 4 : 0;
  return w >= limit ? limit : static_cast<U32>(w);
}

const char* T_N_HISTORY_pcDualBeamLeftLabel(U32 u32Transducer2D) {
  // Ids beyond the capability table have no beams.
  const U32 beams = u32Transducer2D < TRANSDUCER_ROWS
                        ? S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(u32Transducer2D), 0) &
                              S_TRANSDUCER_u32GetBeamsSupportedByModel()
                        : 0;
  // A beam counts only if both the transducer and the model have it, and 83 kHz wins when both
  // bits are set. Transducer bits 0x6 with model bits 0x4 leave 0x4, so the label is 50 kHz.
  if (beams & 0x2) return "83 kHz";
  if (beams & 0x4) return "50 kHz";
  return "455 kHz";
}

void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  L_MUTEX_LockWait(RES_S_INFO);
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  if (c.beamSelect == SONAR_NO_BEAM) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  // Runs before the copies below, so that window settings it updates are used in this same frame.
  vVerifyAndUpdateWindowSettings(psWindowSpec->currentLayer);
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0);
  const ViewCopy v = CopyView();
  // Leaves before the update flag is cleared, so a pending rebuild is still pending once the
  // window has its bitmap.
  if (w0.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  // Only the shared flag is cleared; the copy in w0 keeps the old value for the rebuild below.
  // Clearing under the lock means a request raised after the unlock survives for the next frame.
  // An expedited draw skips the rebuild and so must leave the flag alone.
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  const float multiplier = c.fLvsWidthMultiplier;
  const BOOLEAN remote = s_bVectroRemoteViewOn;
  const BOOLEAN temperature = c.bTemperatureOverlay;
  const U32 chirp = c.ChirpInfo.u32ChirpType;
  L_MUTEX_Unlock(RES_S_INFO);

  const S32 layer = static_cast<S32>(psWindowSpec->currentLayer);
  const BOOLEAN view2D = layer == SONAR_VIEW_PRIORITY || layer == SONAR_ICE_VIEW_PRIORITY;
  // X is the first column not available to history and strip: the full width, or the left border
  // of the colour bar.
  U32 X = 1024;
  if (v.bColorIntensityBar && view2D) {
    X = remote ? 718 : 984;
    const S32 B = remote ? 721 : 987;
    // Entries 1 to 31 take 18 rows each from row 42 up, and entry 0 takes the 42 rows below: 42 +
    // 31 * 18 = 600 fills the height exactly.
    for (U32 k = 31; k >= 1; k--) Box(pBitmap, B, static_cast<S32>(42 + (k - 1) * 18), 36, 18, Entry(k));
    Box(pBitmap, B, 0, 36, 42, Entry(0));
    const S32 x0 = static_cast<S32>(X);
    VLine(pBitmap, remote ? 757 : 1023, 0, 599, Entry(35));
    VLine(pBitmap, x0 + 2, 0, 599, Entry(35));
    VLine(pBitmap, x0 + 1, 0, 599, Entry(131));
    VLine(pBitmap, x0, 0, 599, Entry(35));
  }
  const U32 w = T_N_HISTORY_u32LvsWidth(v.u32LVSWidth, multiplier, X);
  // S is the history width. With X at 984 and a strip of 85, S is 896: history fills columns 0 to
  // 895, three columns stay free and the strip covers 899 to 983.
  const U32 S = w != 0 ? X - 3 - w : X;
  WINDOW_LOCATION cursorWindow = psWindowSpec->drawWindow;
  // Keeps the cursor on the history, off the strip and the colour bar.
  cursorWindow.s32ClipRight = static_cast<S32>(S) - 1;
  T_N_HISTORY_vSetCursorWindow(cursorWindow);
  if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&w0, ROWS, S, v.BottomView, FALSE);
  vDrawSonarWindow(pBitmap, &w0, 0, S - 1, ROWS, v.unitsDepth, v.u32DepthLines, v.bZadiZA, TRUE);
  if (temperature && view2D) T_N_HISTORY_vDrawTemperatureChart(pBitmap, 0, 503, S);
  if (w != 0 && v.LVSBeam < 5) {
    if (T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bEndFill)) {
      std::memset(s_au8LvsFull, 0, sizeof s_au8LvsFull);
    } else if (T_N_HISTORY_bReverseScroll()) {
      std::memset(s_au8LvsFull, 0, sizeof s_au8LvsFull);
      // The store pointer, the column and its data are used only while RES_TSU is held; the
      // resampled copy is what gets drawn after the unlock.
      L_MUTEX_LockWait(RES_TSU);
      const FULL_SCREEN_TSU* store = s_sBeamInfo[v.LVSBeam].pTSUStore;
      if (store != nullptr) {
        const TSU_STORE_COLUMN& col = store->aTsuStore[store->u32NextFreeColumn % TSU_COLUMNS];
        const U32 f = col.u8SampleFactor;
        const U32 stored = std::min(col.u32SamplesInStore, col.u32TSUDataLength);
        if (f != 0 && col.au8Data != nullptr) {
          // Window limits are in full-rate samples, stored data is reduced by the column's factor:
          // limits 400 and 2800 at factor 4 become 100 and 700. If the window starts beyond the
          // stored data, the extent is 0 and the pointer stays at the start of the data.
          const U32 u = w0.u32UpperSample / f, l = w0.u32LowerSample / f;
          const U32 extent = u < stored ? stored - u : 0;
          S_FRESAMPLE_vFastResample(u < stored ? col.au8Data + u : col.au8Data, l > u ? l - u : 0, extent,
                                    s_au8LvsFull, ROWS);
        }
      }
      L_MUTEX_Unlock(RES_TSU);
    } else {
      // Cleared first so that no samples of the previous frame remain. A lower limit not below the
      // upper one gives a span of 0 instead of wrapping around.
      std::memset(s_au8LvsFull, 0, sizeof s_au8LvsFull);
      T_N_PROCESS_vGetLvsDataForDisplay(v.LVSBeam, s_au8LvsFull, w0.u32UpperSample,
                                        w0.u32LowerSample > w0.u32UpperSample ? w0.u32LowerSample - w0.u32UpperSample
                                                                              : 0,
                                        ROWS);
    }
    DrawLvs(pBitmap, v.u32LVSWidth, s_au8LvsFull, static_cast<S32>(X - w), w, v.LVSBeam);
  }
  T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, T_INFO_u32XOrigin(), psWindowSpec->drawWindow.s32ClipBottom,
                                   s_u32ScaleBoxLeft, chirp);
}

void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(psWindowSpec->currentLayer);
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0);
  const ViewCopy v = CopyView();
  if (w0.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const float multiplier = c.fLvsWidthMultiplier;
  const U32 chirp = c.ChirpInfo.u32ChirpType;
  L_MUTEX_Unlock(RES_S_INFO);

  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  // Two panes may be drawn in turn, but the cursor window should follow the active one. A pane
  // starting at column 0 counts as the left one; in the side-plus-side view it takes the cursor
  // window even when the right window is active.
  BOOLEAN cursor = FALSE;
  if (psWindowSpec->drawWindowType == SPLIT_FULL_WINDOW) cursor = TRUE;
  else if (d.s32ClipLeft == 0)
    cursor = psWindowSpec->activeWindow == SPLIT_LEFT_WINDOW ||
                     (psWindowSpec->activeWindow == SPLIT_RIGHT_WINDOW &&
                      psWindowSpec->currentLayer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY)
                 ? TRUE
                 : FALSE;
  else cursor = psWindowSpec->activeWindow == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
  if (cursor) T_N_HISTORY_vSetCursorWindow(d);

  // The right edge is clamped against the left one, so the pane is at least one column wide. For a
  // pane of 512 to 1023 and a strip of 43, history ends at 977 and the strip covers 981 to 1023.
  const S32 left = std::clamp<S32>(d.s32ClipLeft, 0, 1023), right0 = std::clamp<S32>(d.s32ClipRight, left, 1023);
  const U32 paneWidth = static_cast<U32>(right0 - left + 1);
  const U32 w = T_N_HISTORY_u32LvsWidth(v.u32LVSWidth, multiplier, paneWidth);
  const S32 right = w != 0 ? right0 - static_cast<S32>(w) - 3 : right0;
  if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w0, ROWS, static_cast<U32>(right - left + 1), v.BottomView, FALSE);
  vDrawSonarWindow(pBitmap, &w0, static_cast<U32>(left), static_cast<U32>(right), ROWS, v.unitsDepth, v.u32DepthLines,
                   v.bZadiZA, TRUE);
  if (w != 0 && v.LVSBeam < 5) {
    std::memset(s_au8LvsSplit, 0, sizeof s_au8LvsSplit);
    T_N_PROCESS_vGetLvsDataForDisplay(v.LVSBeam, s_au8LvsSplit, w0.u32UpperSample,
                                      w0.u32LowerSample > w0.u32UpperSample ? w0.u32LowerSample - w0.u32UpperSample : 0,
                                      ROWS);
    DrawLvs(pBitmap, v.u32LVSWidth, s_au8LvsSplit, right0 - static_cast<S32>(w) + 1, w, v.LVSBeam);
  }
  T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, T_INFO_u32XOrigin(), d.s32ClipBottom, s_u32ScaleBoxLeft, chirp);
}

void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const BOOLEAN wide = nCurrentLanguage() >= 22 ? TRUE : FALSE;
  const U32 modelBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  (void)modelBeams;
  const U8 alpha = T_INFO_u8ConvertAlphaVector(0x333333);
  const FONT_DEF* font = wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // A is the left margin kept for the data boxes, 0 when they are off. With A at 200, C is 612:
  // the left pane covers 200 to 609 and the right one 613 to 1023, with three columns between
  // them.
  S32 A = 0;
  if (c.eDataBoxOption == DATA_BOXES_ON_VALUE && c.bAtLeastOneDataboxOn)
    A = std::clamp<S32>(static_cast<S32>(T_INFO_u32XOrigin()), 0, 512);
  const S32 W = 1024 - A, C = (A + 1024) / 2;

  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SONAR_DUAL_BEAM_VIEW_PRIORITY));
  // Window 1 is the left, lower-frequency pane and window 0 the right, 200 kHz pane. Both need a
  // bitmap, otherwise nothing is drawn and neither update flag is cleared.
  SONAR_WINDOW left = T_N_HISTORY_sWindowCopy(1), right = T_N_HISTORY_sWindowCopy(0);
  const ViewCopy v = CopyView();
  if (left.ScreenHistory.pBmp == nullptr || right.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  if (!psWindowSpec->bExpedited) {
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
    SonarViewInfo.Window[1].bTriggerTotalScreenUpdate = FALSE;
  }
  const U32 yst1 = c.au32TransducerSelect[0];
  L_MUTEX_Unlock(RES_S_INFO);
  WINDOW_LOCATION cursorWindow = psWindowSpec->drawWindow;
  cursorWindow.s32ClipRight = 1023;
  T_N_HISTORY_vSetCursorWindow(cursorWindow);

  if (!psWindowSpec->bExpedited) {
    if (left.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&left, ROWS, static_cast<U32>(W / 2 - 2), v.BottomView, FALSE);
    if (right.bTriggerTotalScreenUpdate)
      vTotalScreenUpdate(&right, ROWS, static_cast<U32>(W / 2 - 1), v.BottomView, FALSE);
  }
  vDrawSonarWindow(pBitmap, &left, static_cast<U32>(A), static_cast<U32>(C - 3), ROWS, v.unitsDepth, 0, v.bZadiZA,
                   TRUE);
  vDrawSonarWindow(pBitmap, &right, static_cast<U32>(C + 1), 1023, ROWS, v.unitsDepth, 0, v.bZadiZA, TRUE);
  // Both panes were drawn with 0 depth lines, because the lines are drawn here once across the
  // two, with the digits of the right window.
  vDrawDepthLines(pBitmap, v.u32DepthLines, static_cast<U32>(A), 1023, ROWS, 0, right.u32UpperDigits,
                  right.u32LowerDigits, FALSE);
  FrequencyLabel(pBitmap, T_N_HISTORY_pcDualBeamLeftLabel(yst1), static_cast<S32>(T_INFO_u32XOrigin()), font, alpha);
  FrequencyLabel(pBitmap, "200 kHz", C + 1, font, alpha);
  // Filled last, so it covers whatever reached into the data box margin.
  if (A > 0) Box(pBitmap, 0, 0, static_cast<U32>(A), ROWS, BackGroundColor);
}

void T_N_HISTORY_vDrawSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_N_HISTORY_vDrawFullScreenSonar(pBitmap, psWindowSpec);
  // Drawn on top of the full-screen view, and also when that view returned early without drawing.
  VLine(pBitmap, 0, 0, 600, Entry(32));
}

void T_N_HISTORY_vDrawVexaDigitsScreenSonar(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
