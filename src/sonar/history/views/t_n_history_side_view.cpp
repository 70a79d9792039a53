/*
 * Paints one pane of side-looking sonar from the windows' history rings. The draw works out the
 * pane's geometry from the view layer, has the windows checked against that layer, and then paints
 * from by-value copies of the left and right windows. Later steps paint over earlier ones, so
 * pictures, fish, centre strip, labels, boat and zoom window must keep their order. RES_S_INFO and
 * RES_TSU are held in short separate stretches, and two atomics pass the split state of the last
 * horizontally split draw to the getters.
 */
#include "sonar/history/views/t_n_history_side_view.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_combo.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_panes.h"
#include "sonar/history/t_n_history_queries.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "sonar/process/s_zadiza.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

namespace {

// Both are stored by draws of horizontally split layers and read through the getters without a
// lock, hence atomic. They hold SPLIT_FULL_WINDOW until the first such draw, and draws of other
// layers leave the last values standing.
std::atomic<SPLIT_WINDOW_TYPE> s_eHorizontalWindowSplit{SPLIT_FULL_WINDOW};
std::atomic<SPLIT_WINDOW_TYPE> s_eHorizontalWindowActive{SPLIT_FULL_WINDOW};

// Layers whose pane takes its bottom row and height from the clip rectangle; the others use fixed
// heights.
BOOLEAN HorizontalSplit(S32 layer) {
  return layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY || layer == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY ||
                 layer == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY
             ? TRUE
             : FALSE;
}
// Layers that draw in the lowest 298 rows and place their labels and numbers the same way whether
// the cursor is on or not.
BOOLEAN ChartCombo(S32 layer) {
  return layer == CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY || layer == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY
             ? TRUE
             : FALSE;
}

// The boat seen from above, bow up, in entry 35 with a dark outline.
void Boat(BITMAP* b, S32 x, S32 y) {
  for (S32 r = 0; r < SIDE_BOAT_HEIGHT; r++) {
    // Rows count upwards, so the bow is at the high end. For r = 13 half is 7 (15 pixels), for r =
    // 14 it is 6, and for r = 19 it is 1 (3 pixels).
    const S32 half = r >= SIDE_BOAT_HEIGHT - 7 ? (SIDE_BOAT_HEIGHT - r) : 7;
    T_N_HISTORY_vHLine(b, x + 7 - half, x + 7 + half, y + r, T_N_HISTORY_colEntry(32));
    // The fill lies one pixel inside the outline on each side. The tip row has half = 1 and stays
    // all outline, which closes the bow.
    if (half > 1) T_N_HISTORY_vHLine(b, x + 8 - half, x + 6 + half, y + r, T_N_HISTORY_colEntry(35));
  }
}

// Empties both side column stores (a new side picture begins).
void ClearSideStores(void) {
  L_MUTEX_LockWait(RES_TSU);
  // Beams 2 and 3 are the left and right side beams, as s_vSidePair assigns them.
  for (U32 beam : {2u, 3u}) {
    FULL_SCREEN_TSU* s = s_sBeamInfo[beam].pTSUStore;
    if (s == nullptr) continue;
    // The counters and the columns are reset under one hold of RES_TSU, so no other holder of that
    // lock sees a zero count beside old columns.
    s->u32NextFreeColumn = 0;
    s->u32ColumnsInUse = 0;
    for (TSU_STORE_COLUMN& c : s->aTsuStore) S_TSU_vResetColumn(&c);
  }
  L_MUTEX_Unlock(RES_TSU);
}

}  // namespace

SPLIT_WINDOW_TYPE T_N_HISTORY_eHorizontalWindowSplit(void) { return s_eHorizontalWindowSplit; }
SPLIT_WINDOW_TYPE T_N_HISTORY_eHorizontalWindowActive(void) { return s_eHorizontalWindowActive; }

// The pane covers rows y0 to T inclusive, with T the top row where the boat sits. Side edges are
// settled first, because the chart layers below override x0 once more.
SIDE_PANE_GEOMETRY T_N_HISTORY_SidePaneGeometry(const WINDOW_SPECIFICATION* s) {
  const S32 layer = s->currentLayer;
  const WINDOW_LOCATION& d = s->drawWindow;
  SIDE_PANE_GEOMETRY g{};
  g.xR = d.s32ClipRight;
  g.x0 = d.s32ClipLeft;
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  // The data box column takes the left of the screen, so the picture starts right of it. A pane
  // that already begins further right keeps its own edge.
  if (T_INFO_eDataBoxOption() == DATA_BOXES_ON && g.x0 < X0) g.x0 = X0;
  // With SIRO zero these layers use the width from column 0, whatever the clip edge or the data
  // boxes say.
  if (!T_INFO_bFCIDNonZero(FCID("SIRO")) &&
      (layer == SONAR_SIDEVIEW || layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY ||
       layer == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY))
    g.x0 = 0;
  if (HorizontalSplit(layer)) {
    g.y0 = d.s32ClipBottom;
    // Both edge rows count: a clip from row 302 to row 599 gives H = 298.
    g.H = d.s32ClipTop + 1 - g.y0;
    g.T = d.s32ClipTop;
  } else if (ChartCombo(layer)) {
    g.y0 = 0;
    g.H = 298;
    // Goes back to the clip edge and drops the data box origin applied above.
    g.x0 = d.s32ClipLeft;
    g.T = g.H - 1;
  } else {
    g.y0 = 0;
    g.H = 600;
    g.T = g.H - 1;
  }
  // A pane that ends left of the data box origin would otherwise get a negative width; it
  // collapses onto xR instead.
  g.x0 = std::min(g.x0, g.xR);
  g.C = (g.x0 + g.xR) / 2;
  return g;
}

void T_N_HISTORY_vDrawVerticalScrollView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  WINDOW_SPECIFICATION* s = psWindowSpec;
  const S32 layer = s->currentLayer;
  const WINDOW_LOCATION& d = s->drawWindow;
  WINDOW_LOCATION pane = d;
  const SIDE_PANE_GEOMETRY g = T_N_HISTORY_SidePaneGeometry(s);
  // The clip is cut to the picture's own height, so its top row is at most 297.
  if (ChartCombo(layer)) pane.s32ClipTop = std::min(pane.s32ClipTop, g.H - 1);
  T_N_HISTORY_PaneClip clip(pBitmap, pane);
  if (HorizontalSplit(layer)) {
    s_eHorizontalWindowSplit = s->drawWindowType;
    s_eHorizontalWindowActive = s->activeWindow;
  }

  // 1-2.
  if (T_N_HISTORY_bTakeClearSIBuffer()) ClearSideStores();
  const BOOLEAN sideLines = T_INFO_bFCIDNonZero(FCID("SSVL"));
  const S32 iconH = SIDE_BOAT_HEIGHT;

  // 3-4. The two side windows.
  const BOOLEAN upperPane = layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY && s->drawWindowType == SPLIT_LEFT_WINDOW;
  const BOOLEAN lowerPane = layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY && !upperPane;
  // The side-plus-side layer has its own window pairs, 7 and 8 for the upper pane and 5 and 6 for
  // the lower one. The side selection slots follow suit: 2 upper, 1 lower, 0 for other layers.
  // These numbers must match the assignments in vSetupSonarWindows.
  const U32 li = layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY ? (upperPane ? 7 : 5) : 1;
  const U32 ri = layer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY ? (upperPane ? 8 : 6) : 2;
  const U32 sel = T_N_HISTORY_u32SideSelection(upperPane ? 2 : lowerPane ? 1 : 0);
  const BOOLEAN showL = sel == SIDE_BEAM_LEFT || sel == SIDE_BEAM_BOTH ? TRUE : FALSE;
  const BOOLEAN showR = sel == SIDE_BEAM_RIGHT || sel == SIDE_BEAM_BOTH ? TRUE : FALSE;
  const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();

  L_MUTEX_LockWait(RES_S_INFO);
  // Must come before the copies: a new view or split lays the windows out again, and earlier
  // copies would carry the old beams and ranges. It runs with RES_S_INFO held and locks it again
  // further down, so this mutex has to allow nested locking by one task.
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(layer));
  SONAR_WINDOW wl = T_N_HISTORY_sWindowCopy(li);
  const POST_PROCESS_MODE bottomView = SonarViewInfo.BottomView;
  const UNIT_TYPE units = static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth);
  const BOOLEAN zadiza = SonarViewInfo.bZadiZA;
  // wl was copied before this store and still carries the request tested after the unlock. A
  // request made from now on sets the shared flag again and waits for a later draw. An expedited
  // draw or a hidden side leaves the flag pending.
  if (!s->bExpedited && showL) SonarViewInfo.Window[li].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (!s->bExpedited && showL && wl.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&wl, wl.u32HistoryHeight, static_cast<U32>(g.H), bottomView, FALSE);
  L_MUTEX_LockWait(RES_S_INFO);
  SONAR_WINDOW wr = T_N_HISTORY_sWindowCopy(ri);
  if (!s->bExpedited && showR) SonarViewInfo.Window[ri].bTriggerTotalScreenUpdate = FALSE;
  L_MUTEX_Unlock(RES_S_INFO);
  if (!s->bExpedited && showR && wr.bTriggerTotalScreenUpdate)
    vTotalScreenUpdate(&wr, wr.u32HistoryHeight, static_cast<U32>(g.H), bottomView, FALSE);

  // 5. Cursor rectangle.
  const S32 bottom = d.s32ClipBottom;
  if (layer == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY || layer == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY) {
    // The side picture is the left split of the stacked layers and the right split of the chart
    // layers, as in bVerticalScrollingWindow. The cursor rectangle is set only while that split is
    // active.
    if (s->activeWindow == SPLIT_LEFT_WINDOW) T_N_HISTORY_vSetCursorWindow({g.x0, 544, g.xR, bottom});
  } else if (ChartCombo(layer)) {
    if (s->activeWindow == SPLIT_RIGHT_WINDOW) T_N_HISTORY_vSetCursorWindow({g.x0, 300, g.xR, bottom});
  } else if (T_N_HISTORY_bPaneHoldsCursor(s)) {
    if (layer != SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY) T_N_HISTORY_vSetCursorWindow({g.x0, 544, g.xR, bottom});
    else if (s->drawWindowType == s->activeWindow)
      T_N_HISTORY_vSetCursorWindow({g.x0, d.s32ClipTop - (upperPane ? 56 : 0), g.xR, bottom});
  }

  // 6-7. The pictures between their corners.
  const BOOLEAN terrain = T_N_HISTORY_bAddFlag(T_N_HISTORY_pAddState()->bTerrainMode);
  // With x0 = 0 and xR = 1023 the centre C is 511. The left picture then ends at 508 and the right
  // one starts at 513, leaving columns 509 to 512 for the centre strip. In terrain mode both reach
  // C, and with one side hidden the other takes the full width.
  const S32 lShallow = showL && !showR ? g.xR : g.C - 3 + (terrain ? 3 : 0);
  const S32 rShallow = showR && !showL ? g.x0 : g.C + 2 - (terrain ? 2 : 0);
  if (showL) T_N_HISTORY_vCopyRing(pBitmap, wl, g.x0, g.y0, lShallow, g.T, DRAW_HISTORY_ONLY_OLDEST_STRIP);
  // The right ring gets its corners from xR inwards, so both pictures have their shallow end at
  // the centre. The oldest strips of both sides are painted first, and the second pass lies on top
  // of them.
  if (showR) T_N_HISTORY_vCopyRing(pBitmap, wr, g.xR, g.y0, rShallow, g.T, DRAW_HISTORY_ONLY_OLDEST_STRIP);
  if (showL) T_N_HISTORY_vCopyRing(pBitmap, wl, g.x0, g.y0, lShallow, g.T, DRAW_HISTORY_EXCEPT_OLDEST_STRIP);
  if (showR) T_N_HISTORY_vCopyRing(pBitmap, wr, g.xR, g.y0, rShallow, g.T, DRAW_HISTORY_EXCEPT_OLDEST_STRIP);

  // 8. Fish.
  if (zadiza) {
    // The beam indexes s_sBeamInfo and a window can carry SONAR_NO_BEAM, so the range is tested
    // first.
    if (showL && wl.Beam < SONAR_DISPLAY_BEAMS) {
      POINT deep = {g.x0, g.y0}, shallow = {lShallow, g.T};
      S_ZADIZA_vDrawVerticalFishHistory(&s_sBeamInfo[wl.Beam].FishHistory, pBitmap, &deep, &shallow,
                                        wl.u32LowerSample, units, TRUE);
    }
    if (showR && wr.Beam < SONAR_DISPLAY_BEAMS) {
      POINT deep = {g.xR, g.y0}, shallow = {rShallow, g.T};
      S_ZADIZA_vDrawVerticalFishHistory(&s_sBeamInfo[wr.Beam].FishHistory, pBitmap, &deep, &shallow,
                                        wr.u32LowerSample, units, TRUE);
    }
  }

  // 9. Centre strip.
  const S32 lineTop = (HorizontalSplit(layer) ? d.s32ClipTop - 1 : g.H - 1) - iconH;
  // In terrain mode the pictures meet at C, so there is no gap to fill.
  if (showL && showR && !terrain) {
    T_N_HISTORY_vBox(pBitmap, g.C - 2, g.y0, 4, g.H, T_N_HISTORY_colEntry(32));
    T_N_HISTORY_vVLine(pBitmap, g.C - 2, g.y0, lineTop, T_N_HISTORY_colEntry(35));
    T_N_HISTORY_vVLine(pBitmap, g.C + 1, g.y0, lineTop, T_N_HISTORY_colEntry(35));
    T_N_HISTORY_vVLine(pBitmap, g.C - 1, g.y0, lineTop, T_N_HISTORY_colEntry(131));
    T_N_HISTORY_vVLine(pBitmap, g.C, g.y0, lineTop, T_N_HISTORY_colEntry(131));
  }

  // 10-12. Labels, numbers and side lines.
  const FONT_DEF* font = T_N_HISTORY_pFont(14);
  const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(font)), asc = static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  const S32 Y = HorizontalSplit(layer) ? d.s32ClipTop + 2 : g.H + 2;
  const BOOLEAN cursorOn = T_INFO_bFCIDNonZero(FCID("ICAC"));
  const BOOLEAN plainPane = ChartCombo(layer) || lowerPane;
  // With a font height of 16, an ascender of 12 and H = 600, Y is 602 and numbersY is 586. The
  // label then stands at 598 - 59 = 539 with the cursor on, or at 598 - 19 = 579 above a number
  // row.
  S32 labelY = Y + asc - fh;
  if (cursorOn && !plainPane) labelY -= 59;
  const S32 numbersY = Y - fh;
  const COLOR mark = c.u32SIColor == 2 ? T_N_HISTORY_colEntry(32) : T_N_HISTORY_colEntry(35);
  // No number row is drawn with the cursor on outside the plain panes, so the range goes into the
  // label itself, unless the side lines option is set.
  const BOOLEAN digitsInLabel = cursorOn && !sideLines && !plainPane;
  if (!cursorOn || plainPane) labelY -= fh + 3;
  char text[40];
  if (showL) {
    if (digitsInLabel) std::snprintf(text, sizeof text, "%u Left", static_cast<unsigned>(wl.u32LowerDigits));
    else std::snprintf(text, sizeof text, "Left");
    T_N_HISTORY_vText(pBitmap, text, g.x0 + 4, labelY, mark, font);
  }
  if (showR) {
    if (digitsInLabel) std::snprintf(text, sizeof text, "Right %u", static_cast<unsigned>(wr.u32LowerDigits));
    else std::snprintf(text, sizeof text, "Right");
    T_N_HISTORY_vText(pBitmap, text, g.xR - 2 - static_cast<S32>(T_N_HISTORY_u32TextWidth(text, font)), labelY, mark,
                      font);
  }
  if (!cursorOn || plainPane) {
    const S32 X1 = g.x0 + 1;
    // Side lines stand at eighths of the width. For x0 = 0 and xR = 1023, e is 127 and the lines
    // fall on 128, 255 and so on up to 890. The fourth, at 509, would hit the centre strip, so it
    // is skipped when both sides show.
    const S32 e = static_cast<S16>((g.xR + 1 - X1) / 8);
    const S32 lineEnd = numbersY - 4;
    auto number = [&](U32 v, S32 x, BOOLEAN rightAligned, BOOLEAN centred) {
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
      const S32 w = static_cast<S32>(T_N_HISTORY_u32TextWidth(text, font));
      const S32 at = rightAligned ? x - w : centred ? x - w / 2 : x;
      T_N_HISTORY_vText(pBitmap, text, at, numbersY, mark, font);
    };
    if (showL) number(wl.u32LowerDigits, X1 + 2, FALSE, FALSE);
    if (showR) number(wr.u32LowerDigits, g.xR - 1, TRUE, FALSE);
    if (sideLines)
      for (S32 i = 1; i <= 7; i++) {
        if (showL && showR && i == 4) continue;
        const S32 x = X1 + i * e;
        T_N_HISTORY_vVLine(pBitmap, x, g.y0, lineEnd, mark);
        if (terrain) continue;
        U32 v = 0;
        // Ranges grow outwards from the boat and are rounded down. With 100 as lower digits and
        // both sides shown, i = 1 gives 300 >> 2 = 75 and i = 5 gives 25. With the left side alone
        // i = 1 gives 700 >> 3 = 87, with the right side alone 12.
        if (showL && showR) v = i < 4 ? ((4 - i) * wl.u32LowerDigits) >> 2 : ((i - 4) * wr.u32LowerDigits) >> 2;
        else if (showL) v = ((8 - i) * wl.u32LowerDigits) >> 3;
        else v = (i * wr.u32LowerDigits) >> 3;
        number(v, x, FALSE, TRUE);
      }
  }

  // 13. The boat.
  const S32 boatY = (HorizontalSplit(layer) ? d.s32ClipTop : g.H) - iconH;
  // With one side hidden the boat is centred near the picture's shallow edge, so about half of it
  // lies outside the picture.
  const S32 boatX = showL && !showR   ? g.xR - 1 - SIDE_BOAT_WIDTH / 2
                    : showR && !showL ? g.x0 + 2 - SIDE_BOAT_WIDTH / 2
                                      : g.C - SIDE_BOAT_WIDTH / 2;
  if (showL || showR) Boat(pBitmap, boatX, boatY);

  // 14-16.
  if (!HorizontalSplit(layer) || s->drawWindowType == s->activeWindow) T_N_HISTORY_bUpdateSiZoomWindow(s);
  if (T_N_HISTORY_bSweepingUsedAsSide()) {
    POINT at = {g.x0 + 2, g.y0 + static_cast<S32>(T_N_HISTORY_u32MSSIconYOffset()) + 2};
    G_ICON_vPut(pBitmap, &SIDI_icon, &at);
  }
  // The edges are passed as unsigned, and a negative one would turn into a huge column, so both
  // are raised to 0 first.
  T_N_HISTORY_vDrawImagingFreqency(pBitmap, static_cast<U32>(std::max(g.x0, 0)), d.s32ClipBottom,
                                   static_cast<U32>(std::max(g.xR, 0)), SONAR_SOURCE_SI);
}
