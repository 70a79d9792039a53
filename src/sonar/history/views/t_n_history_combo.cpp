/*
 * Draws a small sonar window at the right edge of the screen over another view. Each callback
 * brings the window settings up to date and copies what it needs under RES_S_INFO, then releases
 * the lock and draws from the copies. The 2D callback shares the width between the scrolling
 * history and a strip of the newest ping, and may draw the depth scale across both. The imaging
 * callback gives the whole width to the history and may add an icon. The strip's buffers are
 * static, so two 2D draws must not overlap.
 */
#include "sonar/history/views/t_n_history_combo.h"

#include <algorithm>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/icons_generated.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/history/t_n_process_acc.h"

namespace {

constexpr U32 ROWS = 600, SCREEN = 1024;
// Sized for the largest height T_N_HISTORY_u32ComboHeight can return, so a read of Hc samples
// always fits.
U8 s_au8Lvs[ROWS];
COLOR s_aLvsColours[ROWS];

void HLine(BITMAP* b, S32 x0, S32 x1, S32 y, COLOR c) {
  POINT p0 = {x0, y}, p1 = {x1, y};
  G_LINE_vDraw(b, c, &p0, &p1);
}

}  // namespace

// The lower bound of 1 keeps SCREEN - W within the screen and the last column at or right of the
// first, even for a stored 0.
U32 T_N_HISTORY_u32ComboWidth(U32 u32Item) { return std::clamp<U32>(u32Item, 1, SCREEN); }
U32 T_N_HISTORY_u32ComboHeight(U32 u32Item) { return std::clamp<U32>(u32Item, 1, ROWS); }

void T_N_HISTORY_vDrawComboViewSonarOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(CHART_PLUS_2D_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(CHART_PLUS_2D_ICE_VIEW_PRIORITY);
  // The copy follows the settings calls so that it carries whatever they change, and precedes the
  // clearing of the trigger below, so w0 still shows a pending rebuild.
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0);
  const BEAM beam = SonarViewInfo.LVSBeam;
  const U32 kind = SonarViewInfo.u32LVSWidth, depthLines = SonarViewInfo.u32DepthLines;
  const POST_PROCESS_MODE bottomView = SonarViewInfo.BottomView;
  const UNIT_TYPE units = static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth);
  const BOOLEAN zadiZA = SonarViewInfo.bZadiZA;
  if (w0.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  // An expedited draw skips the rebuild, so it leaves the trigger set for the next ordinary draw.
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const U32 W = T_N_HISTORY_u32ComboWidth(c.u32ComboViewSonarWindowWidth);
  const U32 Hc = T_N_HISTORY_u32ComboHeight(c.u32ComboViewSonarWindowHeight);
  const float multiplier = c.fLvsWidthMultiplier;
  // The strip may be as wide as the screen allows: at least as wide as the window, it is all
  // that is drawn.
  const U32 w = T_N_HISTORY_u32LvsWidth(kind, multiplier, SCREEN + 4);
  L_MUTEX_Unlock(RES_S_INFO);

  const S32 left = static_cast<S32>(SCREEN - W);
  if (w < W) {
    // The history keeps 4 columns between itself and the strip; it needs one column at least.
    const U32 history = w == 0 ? W : W - w >= 5 ? W - 4 - w : 0;
    // With W 170 and w 85 the history gets 170 - 4 - 85 = 81 columns, x 854 to 934. With fewer
    // than 5 columns beside the strip it is left out.
    if (history >= 1) {
      if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate)
        vTotalScreenUpdate(&w0, Hc, history, bottomView, FALSE);
      if (W == 170 && w == 85) s_bSonarDoNotDisplayScale = TRUE;
      vDrawSonarWindow(pBitmap, &w0, static_cast<U32>(left), static_cast<U32>(left) + history - 1, Hc, units,
                       depthLines, zadiZA, TRUE);
    }
  }
  // Beams above 4 have no accumulator and so no live samples.
  if (beam >= 5 || w == 0) return;

  // The read below fills at most Hc entries, while the gray strip colours and draws all 600; the
  // rest must not show an earlier ping.
  std::memset(s_au8Lvs, 0, sizeof s_au8Lvs);
  // The sample count is unsigned and would wrap if the lower limit were not below the upper one in
  // depth, so that case asks for 0 samples.
  T_N_PROCESS_vGetLvsDataForDisplay(beam, s_au8Lvs, w0.u32UpperSample,
                                    w0.u32LowerSample > w0.u32UpperSample ? w0.u32LowerSample - w0.u32UpperSample : 0,
                                    Hc);
  // The width limit passed above is 1028, and SCREEN - w would wrap below zero for anything over
  // 1024.
  const U32 ws = std::min(w, SCREEN);
  switch (kind) {
    case 113:
      vDrawMonoAScopeLVS(pBitmap, s_au8Lvs, SCREEN - ws, ws);
      break;
    case 86:
      vDrawColorAScopeLVS(pBitmap, s_au8Lvs, static_cast<U16>(SCREEN + 1 - ws), static_cast<U16>(ws), 0);
      break;
    case 85: {
      const S8 gain = beam < SONAR_DISPLAY_BEAMS ? s_sBeamInfo[beam].s8Gain : 0;
      S_GRAYSCALE_vCategorize(s_au8Lvs, s_aLvsColours, nullptr, ROWS, &StandardBeamGrayScaleTable, 0, gain);
      const S32 x = static_cast<S32>(SCREEN + 1 - ws);
      // Entry 0, the sample nearest the upper limit, goes to row 599 and later ones to lower row
      // numbers, so Hc samples fill rows 600 - Hc to 599.
      for (U32 i = 0; i < ROWS; i++)
        HLine(pBitmap, x, x + static_cast<S32>(ws) - 1, static_cast<S32>(599 - i), s_aLvsColours[i]);
      break;
    }
    default:
      break;
  }
  // Lines and scale are drawn here when the strip fills the window or the flag is set, and they
  // then span history and strip together.
  if (w == W || s_bSonarDoNotDisplayScale) {
    vDrawDepthLines(pBitmap, depthLines, static_cast<U32>(left), SCREEN - 1, Hc, 0, w0.u32UpperDigits,
                    w0.u32LowerDigits, FALSE);
    // A negative clip edge would turn into a huge column number in the unsigned parameter.
    const S32 clipLeft = std::clamp<S32>(psWindowSpec->drawWindow.s32ClipLeft, 0, SCREEN - 1);
    vDrawDepthScale(pBitmap, static_cast<U32>(clipLeft), SCREEN - 1, w0.u32UpperDigits, w0.u32LowerDigits, Hc, 0,
                    w0.bManualDepthRange, FALSE, FALSE);
    if (s_bSonarDoNotDisplayScale) {
      // For w 85 the separator stands at x 937, between the history ending at 934 and the gray
      // strip starting at 940.
      const S32 x = static_cast<S32>(SCREEN - 2 - w);
      POINT p0 = {x, static_cast<S32>(ROWS - Hc)}, p1 = {x, static_cast<S32>(ROWS)};
      G_LINE_vDraw(pBitmap, COLOR_colEntry(131), &p0, &p1);
    }
    s_bSonarDoNotDisplayScale = FALSE;
  }
}

void T_N_HISTORY_vDrawComboViewDIOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  L_MUTEX_LockWait(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY);
  SONAR_WINDOW w0 = T_N_HISTORY_sWindowCopy(0);
  const U32 depthLines = SonarViewInfo.u32DepthLines;
  const POST_PROCESS_MODE bottomView = SonarViewInfo.BottomView;
  const UNIT_TYPE units = static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth);
  // True down-looking data are drawn with this setting off, whatever the view holds.
  const BOOLEAN zadiZA = T_N_HISTORY_bIsTrueDI() ? FALSE : SonarViewInfo.bZadiZA;
  if (w0.ScreenHistory.pBmp == nullptr) {
    L_MUTEX_Unlock(RES_S_INFO);
    return;
  }
  if (!psWindowSpec->bExpedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  const U32 W = T_N_HISTORY_u32ComboWidth(c.u32ComboViewSonarWindowWidth);
  const U32 Hc = T_N_HISTORY_u32ComboHeight(c.u32ComboViewSonarWindowHeight);
  const U32 yst2 = c.au32TransducerSelect[1];
  L_MUTEX_Unlock(RES_S_INFO);
  if (!psWindowSpec->bExpedited && w0.bTriggerTotalScreenUpdate) vTotalScreenUpdate(&w0, Hc, W, bottomView, FALSE);
  vDrawSonarWindow(pBitmap, &w0, SCREEN - W, SCREEN - 1, Hc, units, depthLines, zadiZA, TRUE);
  // The 360 unit standing in as the side-looking source is marked in the window's corner.
  if (yst2 == 16 && T_N_HISTORY_bSweepingUsedAsSide()) {
    // With Hc 300 and no icon offset the mark goes to row 302, two rows inside the window's edge
    // at row 300, and two columns in from its left edge.
    const POINT at = {static_cast<S32>(SCREEN + 2 - W), static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset() + 602 - Hc)};
    G_ICON_vPut(pBitmap, &SIDI_icon, &at);
  }
}
