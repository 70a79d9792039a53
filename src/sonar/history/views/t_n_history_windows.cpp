/*
 * Holds the sonar windows, beam records, column stores and history rings, and gives each window
 * its beam, length and scroll direction for the view on screen. The stores are linked and the
 * rings created first; each lay-out then clears the windows, assigns them by view and reshapes the
 * same ring buffers. The selection setters only store values, and beams and lengths follow at the
 * next lay-out. Windows and beam pointers belong to RES_S_INFO, ring pixels and shapes to
 * RES_HISTORY, column stores to RES_TSU. The predicates at the end sort views and splits into
 * kinds.
 */
#include "sonar/history/views/t_n_history_windows.h"

#include <atomic>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "gfx/view/t_view_frame.h"
#include "ui/info/t_info_box.h"

SONAR_VIEW_INFO SonarViewInfo;
// A reference to an array in mapped storage, so range loops and sizeof work as on a plain array.
BEAM_INFO (&s_sBeamInfo)[SONAR_DISPLAY_BEAMS] = H_REGION_rMap<BEAM_INFO[SONAR_DISPLAY_BEAMS]>();
std::atomic<COLOR> BackGroundColor{0};
FULL_SCREEN_TSU TSUStore[TSU_STORES];
U8 (&TSUData)[2][TSU_COLUMNS][TSU_DATA_LENGTH] = H_REGION_rMap<U8[2][TSU_COLUMNS][TSU_DATA_LENGTH]>();
U8 (&TSUSIData)[2][TSU_COLUMNS][TSU_DATA_LENGTH] = H_REGION_rMap<U8[2][TSU_COLUMNS][TSU_DATA_LENGTH]>();
U8 (&TSUSTData)[1][TSU_COLUMNS][TSU_DATA_LENGTH] = H_REGION_rMap<U8[1][TSU_COLUMNS][TSU_DATA_LENGTH]>();

void T_N_HISTORY_vLinkColumnStores(void) {
  // The position in this table is the beam number: beams 0 and 1 get the TSUData planes, the side
  // beams 2 and 3 the TSUSIData planes and beam 4 the TSUSTData plane. A changed order would give
  // beams each other's columns.
  U8 (*const planes[TSU_STORES])[TSU_DATA_LENGTH] = {TSUData[0], TSUData[1], TSUSIData[0], TSUSIData[1],
                                                     TSUSTData[0]};
  L_MUTEX_LockWait(RES_TSU);
  for (U32 k = 0; k < TSU_STORES; k++) {
    FULL_SCREEN_TSU* store = &TSUStore[k];
    s_sBeamInfo[k].pTSUStore = store;
    store->u32NextFreeColumn = 0;
    store->u32ColumnsInUse = 0;
    for (U32 c = 0; c < TSU_COLUMNS; c++) {
      // Data pointer and length are set before the reset, so the reset is handed a complete
      // column.
      store->aTsuStore[c].au8Data = planes[k][c];
      store->aTsuStore[c].u32TSUDataLength = TSU_DATA_LENGTH;
      S_TSU_vResetColumn(&store->aTsuStore[c]);
    }
  }
  L_MUTEX_Unlock(RES_TSU);
}

namespace {

BEAM s_beamSelect = 1;
U32 s_aeSide[3] = {SIDE_BEAM_BOTH, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH};  // main, lower, upper
// Used by the zoom views as window 0's depth range lookback, capped at 256.
U32 s_u32UnZoomedWidth = 0;

// The ring pixels: 1044 x 600 pixels per window, created once.
U32 (&s_au32RingPixels)[SONAR_WINDOWS][HISTORY_RING_COLUMNS * HISTORY_PANE_HEIGHT / 2] = H_REGION_rMap<U32[SONAR_WINDOWS][HISTORY_RING_COLUMNS * HISTORY_PANE_HEIGHT / 2]>();
// One bitmap per window. Their addresses stay fixed and serve T_N_HISTORY_pWindowRing as the
// window's identity.
BITMAP s_aRingBitmap[SONAR_WINDOWS];

// A percentage from the database, held to 0..100: a failed fetch gives 0, a stored 150 gives 100
// and -5 gives 0.
S32 s_s32Percent(FOURCHARID id) {
  S32 value = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchS32(id, &value, &valid, nullptr)) value = 0;
  return value < 0 ? 0 : value > 100 ? 100 : value;
}

U32 s_u32Bound(S32 length, U32 limit) {
  // Tested before the cast, since a negative length would turn into a huge unsigned one and come
  // out as the limit. A side pair of width 0 gets here with 0 / 2 - 1 = -1.
  if (length < 0) return 0;
  return static_cast<U32>(length) > limit ? limit : static_cast<U32>(length);
}

// Any non-zero x origin counts as data boxes shown, here and in the widths below.
BOOLEAN s_bDataBoxesOn() { return T_INFO_u32XOrigin() != 0 ? TRUE : FALSE; }

SONAR_WINDOW* s_pWin(U32 k) { return &SonarViewInfo.Window[k]; }

// A window given a beam; it becomes the beam's main window when bMain.
void s_vAssign(U32 k, BEAM beam, S32 length, BOOLEAN bVertical, BOOLEAN bMain) {
  SONAR_WINDOW* w = s_pWin(k);
  w->Beam = beam;
  w->bVerticalScroll = bVertical;
  // A vertical window's length runs along the ring's long side, so its limit differs from that of
  // a sideways scrolling one.
  w->u32HistoryHeight = s_u32Bound(length, bVertical ? HISTORY_VERTICAL_LENGTH : HISTORY_PANE_HEIGHT);
  // Only a beam inside the table is linked. A hidden side carries SONAR_NO_BEAM, and its beam's
  // pMain stays null from the start of the lay-out.
  if (bMain && beam < SONAR_DISPLAY_BEAMS) s_sBeamInfo[beam].pMain = w;
}

void s_vWindow0(BEAM beam, S32 length, U32 lookback) {
  s_vAssign(0, beam, length, FALSE, TRUE);
  s_pWin(0)->u32DepthRangeLookback = lookback;
}

// The two vertically scrolling side windows (left, right) from a side selection and their lengths.
void s_vSidePair(U32 left, U32 right, U32 side, S32 leftLength, S32 rightLength, BOOLEAN bMain) {
  const BOOLEAN showLeft = side == SIDE_BEAM_LEFT || side == SIDE_BEAM_BOTH;
  const BOOLEAN showRight = side == SIDE_BEAM_RIGHT || side == SIDE_BEAM_BOTH;
  // A hidden side loses its beam but stays a vertical window with its length, so its ring is still
  // shaped like its partner's.
  s_vAssign(left, showLeft ? 2 : SONAR_NO_BEAM, leftLength, TRUE, bMain);
  s_vAssign(right, showRight ? 3 : SONAR_NO_BEAM, rightLength, TRUE, bMain);
}

void s_vSidePairFromWidth(S32 w) {
  const U32 side = s_aeSide[0];
  // A single side takes the whole width. For both, w = 1024 gives 511 on the left and 512 on the
  // right, one column less than w in all.
  s_vSidePair(1, 2, side, side == SIDE_BEAM_LEFT ? w : w / 2 - 1, side == SIDE_BEAM_RIGHT ? w : w / 2, TRUE);
}

S32 s_s32RightWidth(FOURCHARID id) { return T_VIEW_s32SplitViewRightWidth(1024, s_s32Percent(id)); }

// Views 35, 38 and 39: full width or halves, narrower beside the readout column.
void s_vSidePairHalves(U32 left, U32 right, U32 side, BOOLEAN bMain) {
  const BOOLEAN boxes = s_bDataBoxesOn();
  // With the data boxes shown 864 of the 1024 columns remain. The halves add up to one column less
  // than the full width, 431 + 432 = 863 or 511 + 512 = 1023.
  const S32 f = boxes ? 864 : 1024, lh = boxes ? 431 : 511, rh = boxes ? 432 : 512;
  s_vSidePair(left, right, side, side == SIDE_BEAM_LEFT ? f : lh, side == SIDE_BEAM_RIGHT ? f : rh, bMain);
}

void s_vShape(SONAR_WINDOW* w, BOOLEAN bHalfHeight) {
  // Reshapes the bitmap without touching its buffer, so each shape must fit the ring's 1044 x 600
  // = 626400 pixels. The vertical one, 600 x 1024 = 614400, does. Call with RES_HISTORY held and
  // after bVerticalScroll is set.
  BITMAP* b = w->ScreenHistory.pBmp;
  if (b == nullptr) return;
  const S32 width = w->bVerticalScroll ? HISTORY_PANE_HEIGHT : 1024;
  const S32 height = w->bVerticalScroll ? 1024 : bHalfHeight ? HISTORY_HALF_PANE_HEIGHT : HISTORY_PANE_HEIGHT;
  b->pixels_wide = b->pixels_wide_full_screen = width;
  b->pixels_high = b->pixels_high_full_screen = height;
  b->s32ClipLeft = b->s32ClipLeft_full_screen = 0;
  b->s32ClipBottom = b->s32ClipBottom_full_screen = 0;
  b->s32ClipRight = b->s32ClipRight_full_screen = width - 1;
  b->s32ClipTop = b->s32ClipTop_full_screen = height - 1;
  b->__u32PixelWidthOfBuffer = static_cast<U32>(width);
  b->__u32PixelHeightOfBuffer = static_cast<U32>(height);
}

// The unknown values stand for what is on screen now, so a caller can ask about the current view
// without fetching it.
LAYER_ID s_eView(LAYER_ID v) { return v == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : v; }
SPLIT_WINDOW_TYPE s_eSplit(SPLIT_WINDOW_TYPE s) { return s == UNKNOWN_SPLIT ? U_VIEW_eCurrentSplit() : s; }

// The first table matches in any split, the other two only in their own. A table that should match
// nothing holds -1000, because an array cannot have zero elements.
template <size_t A, size_t L, size_t R>
BOOLEAN s_bMatch(LAYER_ID view, SPLIT_WINDOW_TYPE split, const S32 (&any)[A], const S32 (&left)[L],
                 const S32 (&right)[R]) {
  view = s_eView(view);
  split = s_eSplit(split);
  for (S32 v : any)
    if (v == view) return TRUE;
  if (split == SPLIT_LEFT_WINDOW)
    for (S32 v : left)
      if (v == view) return TRUE;
  if (split == SPLIT_RIGHT_WINDOW)
    for (S32 v : right)
      if (v == view) return TRUE;
  return FALSE;
}

}  // namespace

void T_N_HISTORY_vSetBeamSelect(BEAM beamSelect) { s_beamSelect = beamSelect; }
void T_N_HISTORY_vSetSideSelection(U32 u32Main, U32 u32Lower, U32 u32Upper) {
  s_aeSide[0] = u32Main;
  s_aeSide[1] = u32Lower;
  s_aeSide[2] = u32Upper;
}
void T_N_HISTORY_vSetUnZoomedWidth(U32 u32Width) { s_u32UnZoomedWidth = u32Width; }
// An index past the three panes gives both sides.
U32 T_N_HISTORY_u32SideSelection(U32 u32Which) { return u32Which < 3 ? s_aeSide[u32Which] : SIDE_BEAM_BOTH; }

void T_N_HISTORY_vCreateRings(void) {
  const L_MUTEX_SCOPE ring(RES_HISTORY);
  for (U32 k = 0; k < SONAR_WINDOWS; k++) {
    // The ring is counted in U32 words of two pixels each: 1044 x 600 / 2 = 313200 words, or
    // 1252800 bytes.
    std::memset(s_au32RingPixels[k], 0, sizeof s_au32RingPixels[k]);
    // Starts from an empty bitmap, so the fields not set below are zero.
    s_aRingBitmap[k] = BITMAP{};
    s_aRingBitmap[k].pBuffer = s_au32RingPixels[k];
    SonarViewInfo.Window[k].ScreenHistory.pBmp = &s_aRingBitmap[k];
    // As created every ring is 1044 x 600; the layout shapes it to its pane.
    BITMAP* b = &s_aRingBitmap[k];
    b->pixels_wide = b->pixels_wide_full_screen = HISTORY_RING_COLUMNS;
    b->pixels_high = b->pixels_high_full_screen = HISTORY_PANE_HEIGHT;
    b->s32ClipRight = b->s32ClipRight_full_screen = HISTORY_RING_COLUMNS - 1;
    b->s32ClipTop = b->s32ClipTop_full_screen = HISTORY_PANE_HEIGHT - 1;
    b->__u32PixelWidthOfBuffer = HISTORY_RING_COLUMNS;
    b->__u32PixelHeightOfBuffer = HISTORY_PANE_HEIGHT;
  }
}

// An index out of range gives window 0. The copy holds a pointer to the ring's bitmap, not the
// pixels, so it goes on sharing the ring with the live window.
SONAR_WINDOW T_N_HISTORY_sWindowCopy(U32 u32Window) {
  const L_MUTEX_SCOPE ring(RES_HISTORY);
  return SonarViewInfo.Window[u32Window < SONAR_WINDOWS ? u32Window : 0];
}

// Leads from a window copy back to the live window's ring, whose fields may have moved on since
// the copy was made. Before the rings exist nothing matches and the caller's own ring is returned,
// which lasts only as long as the window passed in.
const SONAR_HISTORY* T_N_HISTORY_pWindowRing(const SONAR_WINDOW* pWindow) {
  // Every window's ring bitmap is its own for the life of the process: it names the window.
  for (U32 k = 0; k < SONAR_WINDOWS; k++)
    if (pWindow->ScreenHistory.pBmp == &s_aRingBitmap[k]) return &SonarViewInfo.Window[k].ScreenHistory;
  return &pWindow->ScreenHistory;
}

namespace {
// Stored by the lay-out and read without a lock by the check in vVerifyAndUpdateWindowSettings,
// which compares it with the view on screen.
std::atomic<S32> s_eLaidOutView{0};
}  // namespace

LAYER_ID T_N_HISTORY_eLaidOutView(void) { return static_cast<LAYER_ID>(s_eLaidOutView.load()); }

void vSetupSonarWindows(void) {
  // The lay-out is read by the column adder (process task) and the draws (view task) and laid
  // out again by both the view task and the history task: the windows and the beams' window
  // pointers are under RES_S_INFO, the ring pixels and their shapes under RES_HISTORY. Lock
  // order: RES_S_INFO before RES_TSU and RES_HISTORY, which are never held together; no holder
  // of RES_TSU, RES_HISTORY or an accumulator's resource takes RES_S_INFO.
  const L_MUTEX_SCOPE info(RES_S_INFO);
  // All window links are dropped first, so a beam the new view does not use cannot keep pointing
  // to a window of the old one.
  for (BEAM_INFO& b : s_sBeamInfo) b.pMain = b.pZoom = b.pLowerMain = b.pUpperMain = nullptr;
  L_MUTEX_LockWait(RES_HISTORY);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    w.Beam = SONAR_NO_BEAM;
    w.bVerticalScroll = FALSE;
    // Clears the whole buffer, not just the present shape. Pixels left from the old shape would
    // otherwise show up as scattered remains once the width changes.
    if (w.ScreenHistory.pBmp != nullptr)
      std::memset(w.ScreenHistory.pBmp->pBuffer, 0, HISTORY_RING_COLUMNS * HISTORY_PANE_HEIGHT * sizeof(COLOR));
  }
  L_MUTEX_Unlock(RES_HISTORY);
  SonarViewInfo.LVSBeam = SONAR_NO_BEAM;
  const BEAM sel = s_beamSelect;
  // Beam choice 5 uses beam 1 as the live strip's beam; other choices stand for themselves.
  const BEAM lvsSel = sel == 5 ? 1 : sel;
  // Read once, so the switch and the recorded view agree even if the screen changes during the
  // lay-out. The next check then sees the difference and lays out again.
  const LAYER_ID view = U_VIEW_eCurrentView();
  s_eLaidOutView.store(static_cast<S32>(view));
  BOOLEAN halfHeight03 = FALSE;
  switch (static_cast<S32>(view)) {
    case SONAR_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
    case SONAR_2D_PLUS_FLASHER_ICE_PRIORITY:
    case SONAR_FLASHER_ICE_PRIORITY:
    case SONAR_ICE_VIEW_PRIORITY:
    case CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY:
    case CHART_PLUS_2D_ICE_VIEW_PRIORITY:
      s_vWindow0(sel, 600, 51);
      SonarViewInfo.LVSBeam = lvsSel;
      break;
    case DAVIDEVUZAV_VIEW_PRIORITY:
      s_vWindow0(6, 600, 51);
      SonarViewInfo.LVSBeam = 6;
      break;
    case SONAR_SIDEVIEW: {
      s_vWindow0(1, 300, 51);
      const U32 side = s_aeSide[0];
      BOOLEAN rotated = FALSE;
      H_DATABASE_bFetchBoolean(FCID("SIRO"), &rotated, nullptr, nullptr);
      // Narrow lengths need both the data boxes and SIRO, because the pane geometry starts this
      // view at column 0 when SIRO is zero. Both sides together take 430 + 432 = 862 columns when
      // narrow, otherwise 510 + 512 = 1022.
      const BOOLEAN narrow = s_bDataBoxesOn() && rotated;
      const S32 full = narrow ? 864 : 1024;
      s_vSidePair(1, 2, side, side == SIDE_BEAM_LEFT ? full : narrow ? 430 : 510,
                  side == SIDE_BEAM_RIGHT ? full : narrow ? 432 : 512, TRUE);
      break;
    }
    case SONAR_PPI_DISPLAY_VIEW_PRIORITY: {
      s_vWindow0(1, 300, 51);
      const U32 side = s_aeSide[0];
      s_vSidePair(1, 2, side, side == SIDE_BEAM_LEFT ? 864 : 430, side == SIDE_BEAM_RIGHT ? 864 : 431, TRUE);
      // Repeats window 2's beam and length, so it must follow the side pair. It is not made main,
      // which leaves the beam's pMain on window 2.
      s_vAssign(4, s_pWin(2)->Beam, static_cast<S32>(s_pWin(2)->u32HistoryHeight), TRUE, FALSE);
      break;
    }
    case DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY:
      s_vWindow0(sel, 600, 51);
      s_vAssign(1, 6, 600, FALSE, TRUE);
      s_pWin(1)->u32DepthRangeLookback = 51;
      SonarViewInfo.LVSBeam = lvsSel;
      break;
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
      s_vWindow0(sel, 600, 51);
      s_vSidePairFromWidth(s_s32RightWidth(FCID("SZS2")));
      SonarViewInfo.LVSBeam = lvsSel;
      break;
    case SONAR_PPI_PLUS_2D_VIEW_PRIORITY:
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY:
      s_vWindow0(sel, 600, 51);
      s_vAssign(4, 3, 600, FALSE, FALSE);
      s_pWin(4)->u32DepthRangeLookback = 51;
      SonarViewInfo.LVSBeam = lvsSel;
      break;
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY:
    case SONAR_ZOOM_ICE_VIEW_PRIORITY:
      // An unzoomed width of 100 is used as it is, while 400 is cut to 256.
      s_vWindow0(sel, 600, s_u32UnZoomedWidth < 256 ? s_u32UnZoomedWidth : 256);
      // The zoom window shows the same beam as window 0. It is linked as pZoom and not as main, or
      // it would take pMain away from window 0.
      s_vAssign(1, sel, 600, FALSE, FALSE);
      if (sel < SONAR_DISPLAY_BEAMS) s_sBeamInfo[sel].pZoom = s_pWin(1);
      SonarViewInfo.LVSBeam = lvsSel;
      break;
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY:
      // This view shows beams 1 and 0 whatever the selection, and LVSBeam stays SONAR_NO_BEAM.
      s_vWindow0(1, 600, 51);
      s_vAssign(1, 0, 600, FALSE, TRUE);
      break;
    case DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY:
      s_vWindow0(6, 600, 51);
      s_vSidePairFromWidth(s_s32RightWidth(FCID("SZDS")));
      break;
    case SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY: {
      s_vWindow0(sel, 600, 51);
      s_s32Percent(FCID("SZSH"));
      s_vSidePairHalves(1, 2, s_aeSide[0], TRUE);
      // Pairs 5, 6 and 7, 8 carry the same two beams as pair 1, 2. They are not main and are
      // reached through the lower and upper pointers set below.
      s_vSidePairHalves(5, 6, s_aeSide[1], FALSE);
      s_vSidePairHalves(7, 8, s_aeSide[2], FALSE);
      // Beams 2 and 3 keep their windows whether or not their side is shown.
      s_sBeamInfo[2].pMain = s_pWin(1);
      s_sBeamInfo[3].pMain = s_pWin(2);
      s_sBeamInfo[2].pLowerMain = s_pWin(5);
      s_sBeamInfo[3].pLowerMain = s_pWin(6);
      s_sBeamInfo[2].pUpperMain = s_pWin(7);
      s_sBeamInfo[3].pUpperMain = s_pWin(8);
      break;
    }
    case DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
      s_vWindow0(sel, 300, 51);
      s_vAssign(3, 6, 300, FALSE, TRUE);
      s_pWin(3)->u32DepthRangeLookback = 51;
      s_vSidePairFromWidth(s_s32RightWidth(FCID("SZDZ")));
      halfHeight03 = TRUE;
      break;
    case SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY:
    case SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY: {
      const S32 p = s_s32Percent(view == SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY ? FCID("SZDH") : FCID("SZD3"));
      // The rows left after p percent of 600: p = 40 gives (60000 - 24000) / 100 = 360, p = 0
      // gives 600 and p = 100 gives 0.
      const S32 h = (60000 - p * 600) / 100;
      s_vWindow0(sel, h, 51);
      s_vAssign(3, 6, h, FALSE, TRUE);
      s_pWin(3)->u32DepthRangeLookback = 51;
      s_vSidePairHalves(1, 2, s_aeSide[0], TRUE);
      halfHeight03 = view == SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY ? TRUE : FALSE;
      break;
    }
    case CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY:
      s_vWindow0(6, 600, 51);
      break;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: {
      s_vWindow0(sel, 600, 51);
      S32 w = T_VIEW_s32SplitViewLeftWidth(1024, s_s32Percent(FCID("SZCS")));
      // The data boxes take 160 columns, which leaves 864 of a full 1024. Should the result go
      // negative, s_u32Bound turns the lengths into 0.
      if (s_bDataBoxesOn()) w -= 160;
      s_vSidePairFromWidth(w);
      break;
    }
    // The chart combinations draw their 300-row windows in half a pane each, from the ring's
    // bottom row: the rings of windows 0 and 3 are 300 rows high, so that a column written from
    // the ring's top row down fills the rows the draw copies.
    case CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY:
      s_vWindow0(sel, 300, 51);
      s_vAssign(3, 6, 300, FALSE, TRUE);
      s_pWin(3)->u32DepthRangeLookback = 51;
      halfHeight03 = TRUE;
      break;
    case CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY:
      s_vWindow0(sel, 300, 51);
      s_vSidePairFromWidth(s_s32RightWidth(FCID("SZC2")));
      halfHeight03 = TRUE;
      break;
    case CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY:
      s_vWindow0(sel, 300, 51);
      s_vAssign(3, 6, 300, FALSE, TRUE);
      s_pWin(3)->u32DepthRangeLookback = 51;
      s_vSidePairFromWidth(s_s32RightWidth(FCID("SZC4")));
      halfHeight03 = TRUE;
      break;
    default:
      break;
  }
  L_MUTEX_LockWait(RES_HISTORY);
  // Shaping comes after the switch because it reads the scroll direction set there. Only rings 0
  // and 3 can be half height.
  for (U32 k = 0; k < SONAR_WINDOWS; k++) s_vShape(s_pWin(k), halfHeight03 && (k == 0 || k == 3));
  L_MUTEX_Unlock(RES_HISTORY);
  // Passes on the live beam of this lay-out, which is SONAR_NO_BEAM for views that set none.
  H_DATABASE_bUpdateValueU32(FCID("CSRB"), SonarViewInfo.LVSBeam, 2);
}

// Takes view and split as given: the unknown values are not replaced by the current ones here, as
// s_bMatch does for the predicates below.
BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit) {
  static const S32 any[] = {SONAR_SIDEVIEW, SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY};
  static const S32 left[] = {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY,
                             SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY};
  static const S32 right[] = {SONAR_SIDESCAN_PLUS_2D_PRIORITY, DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY,
                              DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY,
                              CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY,
                              CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY};
  for (S32 v : any)
    if (v == eLayer) return TRUE;
  if (eSplit == SPLIT_LEFT_WINDOW)
    for (S32 v : left)
      if (v == eLayer) return TRUE;
  if (eSplit == SPLIT_RIGHT_WINDOW)
    for (S32 v : right)
      if (v == eLayer) return TRUE;
  return FALSE;
}

// The split decides in mixed views: view 38 counts as a down image on the right, while
// T_N_HISTORY_bIsSideImageView claims its left.
BOOLEAN T_N_HISTORY_bIsDownImageView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static const S32 any[] = {22};
  static const S32 left[] = {33, 36, 53};
  static const S32 right[] = {25, 38, 39, 58, 61};
  return s_bMatch(eView, eSplit, any, left, right);
}

// Differs from T_N_HISTORY_bIs2DCheckKeyView only in the first table, with 32 and 74 here against
// 31 and 73 there. A change to the left table probably belongs in both.
BOOLEAN T_N_HISTORY_bIs2DZoomKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static const S32 any[] = {21, 32, 72, 74};
  static const S32 left[] = {25, 28, 29, 30, 52, 63, 77};
  static const S32 right[] = {-1000};
  return s_bMatch(eView, eSplit, any, left, right);
}

BOOLEAN T_N_HISTORY_bIs2DCheckKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  static const S32 any[] = {21, 31, 72, 73};
  static const S32 left[] = {25, 28, 29, 30, 52, 63, 77};
  static const S32 right[] = {-1000};
  return s_bMatch(eView, eSplit, any, left, right);
}

BOOLEAN T_N_HISTORY_bIsSideImageView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  BOOLEAN ignored = FALSE;
  H_DATABASE_bFetchBoolean(FCID("ICSI"), &ignored, nullptr, nullptr);
  static const S32 any[] = {23, 35};
  // Views 38 and 39 on the left here, and 33 and 36 on the right below, mirror the down image
  // tables. View 61 is in the right table of both, so its right pane counts as either kind.
  static const S32 left[] = {38, 39, 55};
  static const S32 right[] = {28, 33, 36, 59, 61};
  return s_bMatch(eView, eSplit, any, left, right);
}
