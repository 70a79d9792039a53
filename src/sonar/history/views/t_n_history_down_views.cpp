/*
 * Draws the panes that show down-looking imaging, alone or combined with 2D sonar, and the stacked
 * panes with side-looking imaging below. A draw holds RES_S_INFO while it verifies the window
 * settings, copies the window and view fields and takes over the rebuild request; the slow work
 * then runs on the copies without the lock. A requested rebuild comes first, then the picture,
 * then dividers, depth lines, scales, zoom window, icons and frequency labels on top. Expedited
 * draws neither rebuild nor clear a request, so it waits for the next normal draw.
 */
#include "sonar/history/views/t_n_history_down_views.h"

#include <algorithm>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/views/t_n_history_combo.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "sonar/process/s_zadiza.h"
#include "ui/info/t_info_box.h"

namespace {

constexpr U32 ROWS = 600;

// The view settings a draw needs after it has released the lock, taken together so that they
// belong to the same moment as the window copy.
struct ViewFields {
  POST_PROCESS_MODE BottomView;
  UNIT_TYPE unitsDepth;
  U32 u32DepthLines;
  BOOLEAN bZadiZA;
};
// The caller must hold RES_S_INFO, since the fields are read straight from the shared
// SonarViewInfo.
ViewFields Fields(void) {
  return {SonarViewInfo.BottomView, static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth), SonarViewInfo.u32DepthLines,
          SonarViewInfo.bZadiZA};
}

// The imaging window takes over the 2D window's displayed range (both rebuilt together).
void FollowRange(SONAR_WINDOW& di, const SONAR_WINDOW& w0) {
  di.fUpperDisplayedMetres = w0.fUpperDisplayedMetres;
  di.fLowerDisplayedMetres = w0.fLowerDisplayedMetres;
  di.u32UpperDigits = w0.u32UpperDigits;
  di.u32LowerDigits = w0.u32LowerDigits;
  di.u32UpperSample = w0.u32UpperSample;
  di.u32LowerSample = w0.u32LowerSample;
  di.bManualDepthRange = w0.bManualDepthRange;
  di.bTriggerTotalScreenUpdate = w0.bTriggerTotalScreenUpdate;
}

// Turns a negative coordinate into 0; a plain cast would wrap it, making -1 into 4294967295.
U32 U(S32 v) { return static_cast<U32>(std::max(v, 0)); }

// The SIDI icon (a 360 unit stands in for side-looking imaging on a DI slot of type 16).
void SidiIcon(BITMAP* b, S32 x, S32 y) {
  if (T_N_HISTORY_pCopies()->au32TransducerSelect[1] != 16 || !T_N_HISTORY_bSweepingUsedAsSide()) return;
  POINT at = {x, y};
  G_ICON_vPut(b, &SIDI_icon, &at);
}
// The same icon for panes with side-looking imaging, without the test of the down-looking slot.
void SweepIcon(BITMAP* b, S32 x, S32 y) {
  if (!T_N_HISTORY_bSweepingUsedAsSide()) return;
  POINT at = {x, y};
  G_ICON_vPut(b, &SIDI_icon, &at);
}

// Guards draw routines whose layout fits particular views: a draw called while another view is
// current is logged and dropped. The caller passes its own function name and line so that the log
// points to it.
BOOLEAN CurrentViewIs(std::initializer_list<S32> views, const char* function, int line) {
  const S32 v = U_VIEW_eCurrentView();
  for (S32 x : views)
    if (x == v) return TRUE;
  log_me("[%d]%s: invalid view %d, return", line, function, static_cast<int>(v));
  return FALSE;
}

// Divider rows 298-301 across a pane.
void HorizontalDivider(BITMAP* b, S32 left, S32 right) {
  // Rows 298 and 299 belong to the lower half and 300 and 301 to the upper, so the divider covers
  // two rows of each picture. It must be drawn after both, or their copies would overwrite it.
  T_N_HISTORY_vHLine(b, left, right, 298, BackGroundColor);
  T_N_HISTORY_vHLine(b, left, right, 301, BackGroundColor);
  T_N_HISTORY_vHLine(b, left, right, 299, T_N_HISTORY_colEntry(131));
  T_N_HISTORY_vHLine(b, left, right, 300, T_N_HISTORY_colEntry(131));
}

void Fish2D(BITMAP* b, const SONAR_WINDOW& w, S32 left, S32 right, S32 bottom, S32 top, UNIT_TYPE units) {
  // Beam value 5 stands for two beams and draws the fish of 0 and 1; another value draws its own
  // beam. The loop also stops at SONAR_DISPLAY_BEAMS, so a larger value draws nothing instead of
  // reading past s_sBeamInfo.
  const BEAM first = w.Beam == 5 ? 0 : w.Beam, last = w.Beam == 5 ? 1 : w.Beam;
  for (BEAM k = first; k <= last && k < SONAR_DISPLAY_BEAMS; k++)
    S_ZADIZA_vDrawStandardFishHistory(b, &s_sBeamInfo[k].FishHistory, left, right, bottom, top, w.u32UpperSample,
                                      w.u32LowerSample, units, T_N_HISTORY_colEntry(35), FALSE);
}

}  // namespace

// Middle column of the part of a pane right of the info boxes, for a pane that starts at column 0.
// With right edge 1023 and origin 0 it gives 511; with origin 266 it gives 511 + 133 = 644.
S32 T_N_HISTORY_s32SplitMiddle(S32 s32ClipLeft, S32 s32ClipRight, U32 u32XOrigin) {
  return (s32ClipRight - s32ClipLeft) / 2 + static_cast<S32>(u32XOrigin / 2);
}

// The full-screen down-looking view, drawn from window 0.
void T_N_HISTORY_vDrawDaviDevuzav(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  T_N_HISTORY_PaneClip clip(pBitmap, psWindowSpec->drawWindow);
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(DAVIDEVUZAV_VIEW_PRIORITY));
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0);
  const ViewFields v = Fields();
  // Without a column store there is nothing to draw. The return comes before the request is
  // cleared, so the rebuild is still pending when a store exists.
  if (w0.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  // Cleared after the copy was taken and under the same lock: w0 still carries the request for
  // this draw, and one raised during the rebuild stays set for the next.
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  const BOOLEAN zadiza = v.bZadiZA && !T_N_HISTORY_bIsTrueDI() ? TRUE : FALSE;
  const BOOLEAN temperature = T_N_HISTORY_pCopies()->bTemperatureOverlay;
  L_MUTEX_Unlock(RES_S_INFO);

  const BOOLEAN remote = T_N_HISTORY_bRemoteViewOn();
  // With the remote view on, the picture ends at column 757 and is 758 columns wide; otherwise it
  // takes the whole 1024. The cursor rectangle gets the same right edge, so the cursor stays on
  // the picture.
  const U32 right = remote ? 757 : 1023, width = right + 1;
  WINDOW_LOCATION cursor = psWindowSpec->drawWindow;
  cursor.s32ClipRight = static_cast<S32>(right);
  T_N_HISTORY_vSetCursorWindow(cursor);
  // Has to precede vDrawSonarWindow, which would otherwise show columns built for the previous
  // settings. It can take long, which is why it works on the copy with the lock released.
  if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&w0, ROWS, width, v.BottomView, FALSE);
  vDrawSonarWindow(pBitmap, &w0, 0, right, ROWS, v.unitsDepth, v.u32DepthLines, zadiza, TRUE);
  if (temperature) T_N_HISTORY_vDrawTemperatureChart(pBitmap, 0, 503, width);
  T_N_HISTORY_bUpdateDiZoomWindow(psWindowSpec);
  SidiIcon(pBitmap, 2, static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + 2);
  T_N_HISTORY_vDrawImagingFreqency(pBitmap, T_INFO_u32XOrigin(), psWindowSpec->drawWindow.s32ClipBottom,
                                   s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
}

// Draws a full-height down-looking pane beside another pane. The layer decides which window
// supplies it: window 1 when 2D sonar is the partner, window 0 otherwise.
void T_N_HISTORY_vDrawDaviDevuzavSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  T_N_HISTORY_PaneClip clip(pBitmap, d);
  const S32 layer = psWindowSpec->currentLayer;
  const U32 k = layer == DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY ? 1 : 0;
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(layer));
  SONAR_WINDOW w = T_N_HISTORY_sWindowCopy(k);
  const ViewFields v = Fields();
  if (w.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[k].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  // The neighbouring pane is drawn too, so the rectangle is set just by the pane that holds the
  // cursor; otherwise the last one drawn would win.
  if (T_N_HISTORY_bPaneHoldsCursor(psWindowSpec)) T_N_HISTORY_vSetCursorWindow(d);
  // The right edge is clamped against the left one, so the width is at least one column even for a
  // reversed rectangle. A pane from 512 to 1023 gives 512 columns.
  const S32 left = std::clamp<S32>(d.s32ClipLeft, 0, 1023), right = std::clamp<S32>(d.s32ClipRight, left, 1023);
  if (!psWindowSpec->bExpedited && w.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w, ROWS, U(right + 1 - left), v.BottomView, FALSE);
  vDrawSonarWindow(pBitmap, &w, U(left), U(right), ROWS, v.unitsDepth, v.u32DepthLines, v.bZadiZA, TRUE);
  if (layer == DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY)
    vDrawDepthScale(pBitmap, U(left), 1023, w.u32UpperDigits, w.u32LowerDigits, ROWS, 0, w.bManualDepthRange, FALSE,
                    FALSE);
  T_N_HISTORY_bUpdateDiZoomWindow(psWindowSpec);
  SidiIcon(pBitmap, left + 2, d.s32ClipBottom + static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + 2);
  // The label positions count from the screen edge, so the pane's left edge is added to the limit
  // at the scale box.
  T_N_HISTORY_vDrawImagingFreqency(pBitmap, U(left), d.s32ClipBottom, U(left) + s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
}

// Draws the lower, down-looking pane of the view with side-looking imaging on top, from window 3.
// The pane is taken to start at row 0, so its top row also gives its height.
void T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!CurrentViewIs({SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY}, __func__, __LINE__)) return;
  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  T_N_HISTORY_PaneClip clip(pBitmap, d);
  const S32 top = std::clamp<S32>(d.s32ClipTop, 0, 599);
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY));
  // Written to the shared window before the copy is made, so that w3 and the rebuild below use the
  // pane's real height: a top row of 299 gives 300.
  SonarViewInfo.Window[3].u32HistoryHeight = U(top + 1);
  SONAR_WINDOW w3 = T_N_HISTORY_sWindowCopy(3);
  const ViewFields v = Fields();
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[3].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (w3.ScreenHistory.pBmp == nullptr) return;
  if (!psWindowSpec->bExpedited && w3.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w3, U(top + 1), U(d.s32ClipRight - d.s32ClipLeft + 1), v.BottomView, FALSE);
  // The cursor rectangle is set when this pane is the active one. Its left edge is moved past the
  // info boxes, which cover the start of the pane.
  if (psWindowSpec->currentLayer == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY &&
      psWindowSpec->activeWindow == SPLIT_RIGHT_WINDOW) {
    WINDOW_LOCATION cursor = d;
    cursor.s32ClipLeft = std::max<S32>(cursor.s32ClipLeft, static_cast<S32>(T_INFO_u32XOrigin()));
    T_N_HISTORY_vSetCursorWindow(cursor);
  }
  // The window's columns fill the top rows of its ring (a full-height ring in this view): the
  // ring's top row goes to the pane's top row.
  const S32 ringRows = w3.ScreenHistory.pBmp->pixels_high_full_screen;
  // A 600-row ring in a pane with top row 299 gives 300 - 600 = -300: the copy runs from row -300
  // to 299 and the clip cuts off the part below the screen. A ring no taller than the pane is
  // copied from row 0.
  const S32 deep = ringRows > top + 1 ? top + 1 - ringRows : 0;
  T_N_HISTORY_vCopyRing(pBitmap, w3, d.s32ClipLeft, deep, d.s32ClipRight, top, DRAW_HISTORY_FULL);
  // The offset is the distance from the top of the screen to the pane: 599 - 299 = 300 for a pane
  // that fills the lower half.
  vDrawDepthLinesWhite(pBitmap, v.u32DepthLines, U(d.s32ClipLeft), U(d.s32ClipRight), U(top + 1), U(599 - top),
                       w3.u32UpperDigits, w3.u32LowerDigits);
  vDrawDepthScale(pBitmap, U(d.s32ClipLeft), U(d.s32ClipRight), w3.u32UpperDigits, w3.u32LowerDigits, U(top - 1),
                  U(601 - top), w3.bManualDepthRange, TRUE, FALSE);
  T_N_HISTORY_bUpdateDiZoomWindow(psWindowSpec);
  SidiIcon(pBitmap, 2, static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + top / 2 + 4);
  T_N_HISTORY_vDrawImagingFreqency(pBitmap, T_INFO_u32XOrigin(), d.s32ClipBottom, s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
}

// Draws the lower pane with 2D sonar (window 0) on the left and down-looking imaging (window 3) on
// the right, parted by a four-column divider at the middle.
void T_N_HISTORY_vDrawSplit2DAndDaviDevuzav(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!CurrentViewIs({SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY}, __func__, __LINE__)) return;
  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  T_N_HISTORY_PaneClip clip(pBitmap, d);
  const U32 X0 = T_INFO_u32XOrigin();
  const S32 L = std::max<S32>(d.s32ClipLeft, static_cast<S32>(X0)), R = std::min<S32>(d.s32ClipRight, 1023);
  const S32 top = std::clamp<S32>(d.s32ClipTop, 0, 599), H = top + 1;
  const S32 M = T_N_HISTORY_s32SplitMiddle(d.s32ClipLeft, d.s32ClipRight, X0);
  // Gives up when the divider does not fit between the edges; the widths and right edges computed
  // from M below depend on this.
  if (M - 2 < L || M + 2 > R) return;

  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY));
  // Runs before both copies are taken and before window 0's request is cleared, so the two halves
  // get the same depth range and are rebuilt in the same draw.
  FollowRange(SonarViewInfo.Window[3], SonarViewInfo.Window[0]);
  SonarViewInfo.Window[0].u32HistoryHeight = SonarViewInfo.Window[3].u32HistoryHeight = U(H);
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0), w3 = T_N_HISTORY_sWindowCopy(3);
  const ViewFields v = Fields();
  const U32 chirp = T_N_HISTORY_pCopies()->ChirpInfo.u32ChirpType;
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (w0.ScreenHistory.pBmp == nullptr || w3.ScreenHistory.pBmp == nullptr) return;
  // The rebuild uses the width of the whole pane, not of the half that is finally shown.
  if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w0, U(H), U(R + 1 - d.s32ClipLeft), v.BottomView, FALSE);
  L_MUTEX_LockWait(RES_S_INFO);
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[3].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (!psWindowSpec->bExpedited && w3.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w3, U(H), U(R - 1 - d.s32ClipLeft), v.BottomView, FALSE);
  if (psWindowSpec->activeWindow == SPLIT_RIGHT_WINDOW) {
    WINDOW_LOCATION cursor = d;
    // Moves the left edge to the middle so that the cursor stays in the imaging half: with origin
    // 0 and a pane from 0 to 1023 it becomes 511.
    cursor.s32ClipLeft = static_cast<S32>((X0 + static_cast<U32>(R - d.s32ClipLeft)) / 2);
    T_N_HISTORY_vSetCursorWindow(cursor);
  }
  T_N_HISTORY_vCopyRing(pBitmap, w3, M + 2, 0, R, top, DRAW_HISTORY_FULL);
  T_N_HISTORY_vCopyRing(pBitmap, w0, L, 0, M - 2, top, DRAW_HISTORY_FULL);
  // Painted after both pictures because it covers the last 2D column. With M = 511 the divider
  // takes columns 509 to 512, so the 2D part stays visible up to 508 and imaging starts at 513;
  // the lines and scales below use these edges.
  T_N_HISTORY_vVLine(pBitmap, M - 2, 0, top, BackGroundColor);
  T_N_HISTORY_vVLine(pBitmap, M + 1, 0, top, BackGroundColor);
  T_N_HISTORY_vVLine(pBitmap, M - 1, 0, top, T_N_HISTORY_colEntry(131));
  T_N_HISTORY_vVLine(pBitmap, M, 0, top, T_N_HISTORY_colEntry(131));
  // Fish are drawn over the 2D half alone, at the depths of window 0.
  if (v.bZadiZA) Fish2D(pBitmap, w0, L, M - 2, 0, top, v.unitsDepth);
  vDrawDepthLinesWhite(pBitmap, v.u32DepthLines, U(M + 2), U(R), U(H), U(600 - H), w3.u32UpperDigits,
                       w3.u32LowerDigits);
  vDrawDepthLines(pBitmap, v.u32DepthLines, U(L), U(M - 3), U(H), U(600 - H), w0.u32UpperDigits, w0.u32LowerDigits,
                  FALSE);
  vDrawDepthScale(pBitmap, U(M + 2), U(R), w3.u32UpperDigits, w3.u32LowerDigits, U(H - 2), U(600 - H),
                  w3.bManualDepthRange, TRUE, FALSE);
  vDrawDepthScale(pBitmap, U(L), U(M - 3), w0.u32UpperDigits, w0.u32LowerDigits, U(H - 2), U(602 - H),
                  w0.bManualDepthRange, TRUE, FALSE);
  T_N_HISTORY_bUpdateDiZoomWindow(psWindowSpec);
  SidiIcon(pBitmap, 2, static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + top / 2 + 4);
  T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, X0, d.s32ClipBottom, s_u32ScaleBoxLeft, chirp);
  T_N_HISTORY_vDrawImagingFreqency(pBitmap, U(M + 2), d.s32ClipBottom, U(M + 2) + s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
}

// Draws 2D sonar and down-looking imaging stacked in halves of 300 rows. Which one is on top
// depends on the current view, not on the layer passed in.
void T_N_HISTORY_vDrawDaviDevuzavSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // View 61 passes the guard but has no stacked layout: it is refused like any other view.
  if (!CurrentViewIs({DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY,
                      SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY},
                     __func__, __LINE__))
    return;
  const S32 view = U_VIEW_eCurrentView();
  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  T_N_HISTORY_PaneClip clip(pBitmap, d);
  const S32 left = d.s32ClipLeft, right = d.s32ClipRight;
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(view));
  // Both halves show the same depths, so the range is carried over before the copies are taken.
  FollowRange(SonarViewInfo.Window[3], SonarViewInfo.Window[0]);
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0), w3 = T_N_HISTORY_sWindowCopy(3);
  const ViewFields v = Fields();
  const U32 chirp = T_N_HISTORY_pCopies()->ChirpInfo.u32ChirpType;
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  // A reversed pane is refused along with a missing store, which keeps the width below at one
  // column or more.
  if (w0.ScreenHistory.pBmp == nullptr || w3.ScreenHistory.pBmp == nullptr || right < left) return;
  const U32 width = U(right + 1 - left);
  if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w0, w0.u32HistoryHeight, width, v.BottomView, FALSE);
  L_MUTEX_LockWait(RES_S_INFO);
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[3].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (!psWindowSpec->bExpedited && w3.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&w3, w3.u32HistoryHeight, width, v.BottomView, FALSE);
  if (T_N_HISTORY_bPaneHoldsCursor(psWindowSpec)) {
    WINDOW_LOCATION cursor = d;
    // The cursor is kept to the upper half, whichever picture lies there.
    cursor.s32ClipBottom = 300;
    T_N_HISTORY_vSetCursorWindow(cursor);
  }
  // Imaging is on top in the view that also has side-looking imaging and 2D sonar, and at the
  // bottom in the other accepted views. It then takes rows 0 to 299 and the 2D picture rows 300 to
  // 599.
  const BOOLEAN diBelow = view != DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY ? TRUE : FALSE;
  const S32 diBottom = diBelow ? 0 : 300, twoDBottom = diBelow ? 300 : 0;
  T_N_HISTORY_vCopyRing(pBitmap, w3, left, diBottom, right, diBottom + 299, DRAW_HISTORY_FULL);
  T_N_HISTORY_vCopyRing(pBitmap, w0, left, twoDBottom, right, twoDBottom + 299, DRAW_HISTORY_FULL);
  HorizontalDivider(pBitmap, left, right);
  // The fish follow the 2D picture into its half.
  if (v.bZadiZA) Fish2D(pBitmap, w0, left, right, twoDBottom, twoDBottom + 299, v.unitsDepth);
  // Top offsets count from the screen top: the upper half 0, the lower one 300.
  vDrawDepthLinesWhite(pBitmap, v.u32DepthLines, U(left), U(right), 300, diBelow ? 300 : 0, w3.u32UpperDigits,
                       w3.u32LowerDigits);
  vDrawDepthLines(pBitmap, v.u32DepthLines, U(left), U(right), 300, diBelow ? 0 : 300, w0.u32UpperDigits,
                  w0.u32LowerDigits, FALSE);
  // The upper scale is drawn from w3 and the lower from w0 in both arrangements. FollowRange gave
  // the two windows the same digits and manual flag, so the scales do not depend on which picture
  // is where. Offset 302 and height 298 keep the lower scale clear of the divider.
  vDrawDepthScale(pBitmap, U(left), U(right), w3.u32UpperDigits, w3.u32LowerDigits, 298, 0, w3.bManualDepthRange,
                  TRUE, FALSE);
  vDrawDepthScale(pBitmap, U(left), U(right), w0.u32UpperDigits, w0.u32LowerDigits, 298, 302, w0.bManualDepthRange,
                  TRUE, FALSE);
  T_N_HISTORY_bUpdateDiZoomWindow(psWindowSpec);
  SidiIcon(pBitmap, 2, static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + 304);
  // The labels change places with the pictures. The one for the upper half sits at row 302, just
  // above the divider.
  if (!diBelow) {
    T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, T_INFO_u32XOrigin(), d.s32ClipBottom, s_u32ScaleBoxLeft, chirp);
    T_N_HISTORY_vDrawImagingFreqency(pBitmap, U(left), 302, U(left) + s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
  } else {
    T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, U(left), 302, s_u32ScaleBoxLeft, chirp);
    T_N_HISTORY_vDrawImagingFreqency(pBitmap, U(left), d.s32ClipBottom, U(left) + s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
  }
}

namespace {

// The chart combinations: a picture in the upper half of the pane, side-looking imaging below.
void SideSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, BOOLEAN bDownOnTop) {
  const WINDOW_LOCATION& d = psWindowSpec->drawWindow;
  const S32 layer = bDownOnTop ? CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY : CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY;
  const U32 k = bDownOnTop ? 3 : 0;
  const S32 left = d.s32ClipLeft, right = d.s32ClipRight;
  {
    T_N_HISTORY_PaneClip clip(pBitmap, d);
    L_MUTEX_LockWait(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(layer));
    SONAR_WINDOW w = T_N_HISTORY_sWindowCopy(k);
    const ViewFields v = Fields();
    const U32 chirp = T_N_HISTORY_pCopies()->ChirpInfo.u32ChirpType;
    // The request is taken over under the lock that covered the copy, so one raised later is kept
    // for the next draw.
    if (!psWindowSpec->bExpedited) SonarViewInfo.Window[k].bTriggerTotalScreenUpdate = FALSE;
    L_MUTEX_Unlock(RES_S_INFO);
    if (w.ScreenHistory.pBmp == nullptr || right < left) return;
    if (!psWindowSpec->bExpedited && w.bTriggerTotalScreenUpdate)
      vTotalScreenUpdate(&w, w.u32HistoryHeight, U(right + 1 - left), v.BottomView, FALSE);
    T_N_HISTORY_vCopyRing(pBitmap, w, left, 300, right, 599, DRAW_HISTORY_FULL);
    HorizontalDivider(pBitmap, left, right);
    // 2D sonar gets the fish and the normal depth lines; imaging gets the white lines and no fish.
    if (!bDownOnTop) {
      const BOOLEAN here = U_VIEW_eCurrentView() == CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY ? TRUE : FALSE;
      if (v.bZadiZA) Fish2D(pBitmap, w, left, right, here ? 300 : 0, here ? 599 : 299, v.unitsDepth);
      vDrawDepthLines(pBitmap, v.u32DepthLines, U(left), U(right), 300, 0, w.u32UpperDigits, w.u32LowerDigits, FALSE);
    } else {
      vDrawDepthLinesWhite(pBitmap, v.u32DepthLines, U(left), U(right), 300, 0, w.u32UpperDigits, w.u32LowerDigits);
    }
    vDrawDepthScale(pBitmap, U(left), U(right), w.u32UpperDigits, w.u32LowerDigits, 298, 0, w.bManualDepthRange, TRUE,
                    FALSE);
    // Called with RES_S_INFO released and after the upper picture, so the zoom window and icon
    // that follow lie on top of both halves.
    T_N_HISTORY_vDrawVerticalScrollView(pBitmap, psWindowSpec);
    T_N_HISTORY_bUpdateSiZoomWindow(psWindowSpec);
    SweepIcon(pBitmap, 2, static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + 304);
    // Names the source of the upper picture, at the foot of that half and clear of the divider.
    if (!bDownOnTop) T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, U(left), 302, s_u32ScaleBoxLeft, chirp);
    else T_N_HISTORY_vDrawImagingFreqency(pBitmap, U(left), 302, s_u32ScaleBoxLeft, SONAR_SOURCE_DI);
  }
}

}  // namespace

// Layer draw function for the chart view with 2D sonar over side-looking imaging.
void T_N_HISTORY_vDrawSidescanSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  SideSplit(pBitmap, psWindowSpec, FALSE);
}

// Layer draw function for the chart view with down-looking over side-looking imaging.
void T_N_HISTORY_vDrawSidescanDaviDevuzavSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  SideSplit(pBitmap, psWindowSpec, TRUE);
}
