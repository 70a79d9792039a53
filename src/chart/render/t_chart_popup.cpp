// The chart in a popup window.
#include "chart/render/t_chart_popup.h"

#include <algorithm>
#include <cmath>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_fastmap.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_placement.h"
#include "chart/task/t_chart_orientation.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

// Draws the chart of a popup window, over several frames if necessary. The saved state says what
// the saved screen holds: nothing, a fast map in progress, or a finished picture. Depending on it,
// a frame puts the saved copy back, places a cached image, or starts or continues a fast map,
// during which the chart task is put to sleep. The new frame is then saved together with its view
// context, and the two must stay a pair. The saved screen and the state are shared with the main
// chart pane.
constexpr U32 BACKGROUND_ENTRY = 100;

// The popup's own last drawn view context, window width, chart states and fast-map context.
NAV_VIEW_INFO s_NVI{};
// No window has a width of -1, so the first draw starts without a saved copy.
S32 s_nLastWidth = -1;
BOOLEAN s_bOverzoom = FALSE;
BOOLEAN s_bNoChart = FALSE;
// TRUE from the sleep signal until the wake signal, across frames if the fast map needs several.
// It keeps either signal from being sent twice.
BOOLEAN s_bChartTaskSleeping = FALSE;
// Kept between frames because an unfinished fast map continues from it.
MAPCONTEXT2 s_FastMapContext{};
T_CHART_POPUP_REPORT s_report{};
bool s_bReported = false;

const FONT_DEF* s_pFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

void s_vFill(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  POINT ll{w.s32ClipLeft, w.s32ClipBottom};
  // Window edges are inclusive: 10 to 109 is 100 pixels wide.
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
  if (width > 0 && height > 0) {
    G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[BACKGROUND_ENTRY], &ll, static_cast<U32>(width),
                      static_cast<U32>(height));
  }
}

void s_vWakeChartTask(void) {
  // Wakes the task only if this popup put it to sleep, so callers need not know whether it sleeps.
  if (s_bChartTaskSleeping) {
    s_bChartTaskSleeping = FALSE;
    L_SEMA_Signal(SEMA_CHART_AWAKE);
  }
}

void s_vPostWakeUp(void) {
  auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  // Without memory the message is simply not sent. After sending, the message is not freed here.
  if (pMessage == nullptr) return;
  pMessage->Cmd = CMD_ID_CHART_WAKE_UP;
  L_MBOX_Send(M_CHART, pMessage, 3, static_cast<SEMA>(0));
}

// Pixels per 2^20 metres when no map supplies a figure: 2^(32 - scale), so scale 20 gives 4096.
// Scales 0 and 1 would exceed 32 bits and are capped. The scale must lie within 0 to 32.
S32 s_nPowerPpm(S32 nScale) { return static_cast<S32>(std::min<S64>(S64{1} << (32 - nScale), INT32_MAX)); }

}  // namespace

// Opening only sets the flag that lets the draw run. Closing also marks both panes' saved copies
// and the cached images as invalid, because the popup used the same saved screen.
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) {
  s_bHasChartInPopupWindow.store(bEnable != FALSE);
  if (!bEnable) {
    // The chart panes are rebuilt from the pool, not from a copy of the popup's frame.
    s_stateMain.bInvalidateSavedBitmap.store(true);
    s_stateLeft.bInvalidateSavedBitmap.store(true);
    s_bInvalidateChartImages.store(true);
  }
}

// Draws nothing unless the popup is enabled and the screen, window and centre are given. Whichever
// branch runs below, the view context ends up describing the pixels on screen, since the selected
// items are drawn with it afterwards.
void T_CHART_vDrawChartInPopupWindow(BITMAP* pScreen, WINDOW_SPECIFICATION* psWindowSpec, POINT* pChartCenterPosition,
                                     U16* pTwrItemsToShow) {
  if (!s_bHasChartInPopupWindow.load() || pScreen == nullptr || psWindowSpec == nullptr || pChartCenterPosition == nullptr) {
    return;
  }
  CHART_BITMAP_STATE& state = s_stateMain;
  {
    // The chart task renders the popup's image around it (T_CHART_bBackgroundRender).
    L_MUTEX_SCOPE images(RES_CHART_IMAGES);
    // Written under the images' lock because the chart task reads this position.
    s_ChartInPopupWindowCenterMM = *pChartCenterPosition;
  }
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  s_bReported = true;
  s_report = T_CHART_POPUP_REPORT{};

  S32 nScale = 0, nLat = 0, nLon = 0;
  float fBoatHeading = 0;
  // Without a scale or a boat position the window is plain background. The saved state is left
  // alone, so a later frame can still use it.
  if (!H_DATABASE_bFetchS32(FCID("INCN"), &nScale, nullptr, nullptr) ||
      !T_CHART_bCheckErrorConditions(&nLat, &nLon, &fBoatHeading)) {
    s_vFill(pScreen, w);
    s_report.bFilledOnly = TRUE;
    return;
  }
  if (!std::isfinite(fBoatHeading)) fBoatHeading = 0;
  // Keeps the shift that derives the pixels per metre from the scale within its range.
  nScale = std::clamp(nScale, 0, 32);
  // A copy of the bitmap's description, so that clipping it to the window leaves the caller's
  // screen as it was; the pixels are the same.
  BITMAP pane = *pScreen;
  T_CHART_PANE_vClipToWindow(&pane, &w);
  NAV_VIEW_INFO nvi{};
  T_CHART_PANE_vInitViewInfo(&nvi, &pane, POINT{nLon, nLat}, fBoatHeading);
  nvi.fHeading = fBoatHeading;
  nvi.nChartScale = nScale;
  // The view is centred on the position handed in, not on the boat.
  nvi.ptCenterMM = *pChartCenterPosition;
  nvi.bCursorActive = FALSE;

  // Map offset.
  S32 nMapN = 0, nMapE = 0;
  if (H_DATABASE_bFetchS32(FCID("SCOT"), &nMapN, nullptr, nullptr) && H_DATABASE_bFetchS32(FCID("SCON"), &nMapE, nullptr, nullptr) &&
      (nMapN != 0 || nMapE != 0)) {
    // East is added to x and north to y, in 64 bits so that the sum cannot overflow before it is
    // wrapped and limited. The offset applies only if both halves can be read.
    nvi.ptOffsetCenterMM = T_CHART_ptWrapClamp(static_cast<S64>(nvi.ptCenterMM.x) + nMapE,
                                               static_cast<S64>(nvi.ptCenterMM.y) + nMapN);
  } else {
    nvi.ptOffsetCenterMM = nvi.ptCenterMM;
  }

  // Rotation.
  S32 nRotation = T_CHART_s32GetChartOrientationAngle(FALSE);
  if (nRotation >= 360) nRotation -= 360;
  nvi.nChartRotation = nRotation;
  gr_ResetRotationContext(&nvi.RotContext);
  if (nRotation != 0) gr_SetRotationAngle(&nvi.RotContext, nRotation);

  // Graphic context, centre pixel and margins of the window.
  T_CHART_PANE_vInitGraphicContext(&nvi, &pane);
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
  nvi.nWindowWidth = width;
  nvi.nWindowHeight = height;
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, width, height);
  // A saved copy of another width does not fit this window.
  if (width != s_nLastWidth) state.eSavedBitmapState = SBS_NONE;
  nvi.CenterOffset = POINT{w.s32ClipLeft + width / 2, w.s32ClipBottom + height / 2};
  s_nBorderPixelsLeft.store(width / 2);
  s_nBorderPixelsRight.store(width / 2);
  s_nBorderPixelsBottom.store(height / 2);
  s_nBorderPixelsTop.store(height / 2);

  // The saved copy: a new view or an invalidation forgets it; otherwise it survives small turns
  // and sub-pixel moves.
  const S32 eLayer = psWindowSpec->currentLayer;
  // Another view has used the saved screen since, so its contents are not the popup's. Forgetting
  // the copy also settles a pending invalidation.
  if (eLayer != T_CHART_PANE_eLastView()) {
    T_CHART_PANE_vSetLastView(eLayer);
    state.bInvalidateSavedBitmap.store(false);
    state.eSavedBitmapState = SBS_NONE;
  } else {
    T_CHART_PANE_vKeepOrForgetSaved(&state, &nvi, &s_NVI, nRotation, nScale);
  }

  const FONT_DEF* pFont = s_pFont();
  const S32 nScaleX = w.s32ClipLeft + 2, nScaleY = w.s32ClipBottom + height / 2;
  const RENDERING_STATE eSaved = state.eSavedBitmapState;
  // Without news a finished picture is just copied back. States still in progress must go the long
  // way so that the fast map advances.
  if (!state.bBitmapUpdateAvailable.load() &&
      (eSaved == SBS_FAST_COMPLETE || eSaved == SBS_PARTIAL_PLUS_FAST_COMPLETE || eSaved == SBS_COMPLETE)) {
    T_CHART_PANE_vCopySavedRect(&pane, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop, FALSE);
    // The restored pixels belong to the saved view, so its resolution and centre have to come back
    // with them.
    nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
    nvi.ptCenterRel = s_NVI.ptCenterRel;
    s_report.bFastPath = TRUE;
  } else {
    // Cleared before the image is looked up, so that news arriving during the draw is kept for the
    // next frame.
    state.bBitmapUpdateAvailable.store(false);
    BOOLEAN bOverzoom = FALSE, bCovered = FALSE, bComplete = FALSE;
    const BOOLEAN bImage = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &bOverzoom, &bCovered,
                                                             &bComplete, FALSE, FALSE);
    const RENDERING_STATE e = state.eSavedBitmapState;
    bool bFreshFast = false;
    // An image covering the window is taken as it is, except when a partial image filled up by the
    // fast map is showing and the new one is not complete yet; the mixed picture then stays.
    if (bImage && bCovered && !((e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || e == SBS_PARTIAL_PLUS_FAST_COMPLETE) && !bComplete)) {
      s_bNoChart = FALSE;
      s_bOverzoom = bOverzoom;
      T_CHART_vRenderChartScale(&nvi, nScaleX, nScaleY, pFont);
      s_vWakeChartTask();
      state.eSavedBitmapState = SBS_COMPLETE;
    } else if (bImage && !bCovered && (e == SBS_NONE || e == SBS_FAST_COMPLETE || e == SBS_PARTIAL_PLUS_FAST_COMPLETE)) {
      // The image covers only part of the window. It is already placed, and the fast map started
      // below works on top of it.
      state.eSavedBitmapState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
      bFreshFast = true;
    } else if (!bImage && e == SBS_NONE) {
      // Nothing to show yet: plain background, with the fast map from scratch.
      s_vFill(&pane, w);
      state.eSavedBitmapState = SBS_FAST_IN_PROGRESS;
      bFreshFast = true;
    } else {
      // The placement above may already have changed the pane and the view, so the saved pixels
      // and their figures are put back before the fast map continues.
      T_CHART_PANE_vCopySavedRect(&pane, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop, FALSE);
      nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
      nvi.ptCenterRel = s_NVI.ptCenterRel;
      if (e == SBS_FAST_IN_PROGRESS || e == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) {
        // 0 is not the finished code. If the chart data is busy, the value stays 0 and the work is
        // tried again next frame.
        ERRORCODE eFast = 0;
        if (T_CHART_bTryLockChartDataShared()) {
          // TRUE continues the map begun in an earlier frame; the first call further down passes
          // FALSE.
          eFast = T_CHART_eRenderFastMap(&s_FastMapContext, &nvi, TRUE);
          T_CHART_vUnlockChartDataShared();
        }
        if (eFast == 0x80000000u) {
          s_vWakeChartTask();
          state.eSavedBitmapState = e == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE : SBS_PARTIAL_PLUS_FAST_COMPLETE;
        } else {
          // Asks for another frame, since the map is not finished.
          L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
      }
      T_CHART_vRenderChartScale(&nvi, nScaleX, nScaleY, pFont);
    }
    if (bFreshFast) {
      // Without charts, or at scales up to 7, no map is drawn, only the latitude and longitude
      // lines. The state is complete at once because there is nothing to continue.
      if (!s_bChartsAvailable.load() || nScale <= 7) {
        nvi.nPixelsPerMMM = s_nPowerPpm(nScale);
        T_CHART_vRenderLatLonLines(&nvi, FALSE);
        s_bNoChart = TRUE;
        state.eSavedBitmapState = SBS_COMPLETE;
      } else if (T_CHART_bTryLockChartDataShared()) {
        if (!s_bChartTaskSleeping) {
          s_bChartTaskSleeping = TRUE;
          // The wake semaphore is set pending before the sleep signal goes out, so that this step
          // cannot wipe out a wake sent afterwards.
          L_SEMA_SetPending(SEMA_CHART_AWAKE);
          L_SEMA_Signal(SEMA_CHART_SLEEP);
        }
        T_CHART_vInitializeMapContext(&s_FastMapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
        const ERRORCODE eChoose = T_CHART_eChooseView(CHART_FILETYPE_NV2, nScale, &nvi.ptOffsetCenterMM, &s_FastMapContext,
                                                      &nvi.ptCenterRel, 6, nullptr, nullptr, FALSE);
        const MAPVIEW2& v = s_FastMapContext.sMapView;
        // A map view without height is treated like no map at all.
        if (eChoose == 0x80000000u && v.sRightTopInMM.y != v.sLeftBottomInMM.y) {
          // Over-zoomed maps get the pixels per metre the background render and the panes use.
          nvi.nPixelsPerMMM = T_CHART_nPixelsPerMMMOfMap(&s_FastMapContext);
          BOOLEAN bGrid = FALSE;
          // Drawn before the map, so the map's own content comes on top of the lines.
          if (H_DATABASE_bFetchBoolean(FCID("SCLG"), &bGrid, nullptr, nullptr) && bGrid) {
            T_CHART_vRenderLatLonLines(&nvi, TRUE);
          }
          const ERRORCODE eFast = T_CHART_eRenderFastMap(&s_FastMapContext, &nvi, FALSE);
          if (eFast == 0x80000000u) {
            s_vWakeChartTask();
            s_vPostWakeUp();
            // The state was set to one of the two in-progress values above; each has its own
            // finished value, which tells later frames whether a partial image lies underneath.
            state.eSavedBitmapState = state.eSavedBitmapState == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE
                                                                                      : SBS_PARTIAL_PLUS_FAST_COMPLETE;
          } else {
            // The state stays in progress and the chart task stays asleep; the next frame
            // continues the map in the branch above.
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
          }
          s_bNoChart = FALSE;
          s_bOverzoom = s_FastMapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
        } else {
          // No map for this place: the lines and the map borders are drawn, at the resolution
          // derived from the scale.
          nvi.nPixelsPerMMM = s_nPowerPpm(nScale);
          T_CHART_vRenderLatLonLines(&nvi, FALSE);
          T_CHART_vRenderMapBorders(&nvi);
          s_bNoChart = TRUE;
          s_vWakeChartTask();
          // Counts as finished, so following frames reuse the copy until the view changes or news
          // arrives.
          state.eSavedBitmapState = SBS_COMPLETE;
        }
        T_CHART_vUnlockChartDataShared();
      } else {
        // A reload holds the chart data: try again next frame.
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
      T_CHART_vRenderChartScale(&nvi, nScaleX, nScaleY, pFont);
    }
    // Saved after the scale bar and before the selected items, so the copy contains the bar, while
    // the items are drawn afresh in every frame.
    T_CHART_PANE_vCopySavedRect(&pane, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight, w.s32ClipTop, TRUE);
    s_NVI = nvi;
    // The bitmap is a local of this call, so the saved context must not keep a pointer to it.
    s_NVI.pBitmap = nullptr;
    s_nLastWidth = width;
  }
  // Published on the fast path as well, with the resolution of the pixels really shown.
  H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), nvi.nPixelsPerMMM, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);

  // The state texts are not drawn while the popup is shown (the call draws nothing then).
  T_CHART_vDrawUpperRightStrings(&pane, psWindowSpec, width, nullptr, nullptr, nullptr);
  CHART_SEAM(T_NAV_vDrawChartTwrSelected)(&nvi, pTwrItemsToShow);

  s_report.nvi = nvi;
  s_report.nvi.pBitmap = nullptr;
  s_report.eState = state.eSavedBitmapState;
  s_report.bNoChart = s_bNoChart;
  s_report.bOverzoom = s_bOverzoom;
}

// FALSE until a draw has got past its first checks; a frame of plain background counts as a draw.
BOOLEAN T_CHART_POPUP_bLastDraw(T_CHART_POPUP_REPORT* pReport) {
  if (!s_bReported || pReport == nullptr) return FALSE;
  *pReport = s_report;
  return TRUE;
}

void T_CHART_POPUP_vResetForTest(void) {
  s_NVI = NAV_VIEW_INFO{};
  s_nLastWidth = -1;
  s_bOverzoom = s_bNoChart = s_bChartTaskSleeping = FALSE;
  s_FastMapContext = MAPCONTEXT2{};
  s_report = T_CHART_POPUP_REPORT{};
  s_bReported = false;
}
