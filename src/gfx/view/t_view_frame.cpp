// Frame composition and redraw scheduling of the view task.
#include "gfx/view/t_view_frame.h"

#include <algorithm>
#include <cstring>

#include "board/devices/h_display.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/g_line.h"
#include "gfx/icons_generated.h"
#include "gfx/gfx_seams.h"

namespace {

// Decides when a frame is composed and builds it on a page taken from H_DISPLAY. A request arrives
// as a semaphore; its handler draws at once or arms a timer whose handler draws later, and both
// end in T_VIEW_vHandleRefreshDisplay. That walks the layer list and puts each item's pane into
// the shared s_windowSpec before calling its draw function. Other tasks influence a running frame
// through atomics: the cancel flag is tested after each layer, and the expedited state records a
// request made meanwhile. T_VIEW_vFrameInit must run before a request can arm the timer.
constexpr PRIORITY PRIORITY_UNCHANGED = 101;
constexpr U32 COLOR_NO_VIEW = 34;
constexpr U32 COLOR_SPLIT_EDGE = 128;
constexpr U32 COLOR_SPLIT_MIDDLE = 131;
constexpr U32 COLOR_DIM = 131;
constexpr U8 ALPHA_DIM = 51;
constexpr U32 MENU_HOT_OPEN = 2;
constexpr U32 FROZEN_PIXELS = 1024 * 600;

// The rectangle is left, top, right, bottom. Top is 599 and bottom 0, so y grows upward in all the
// geometry below.
WINDOW_SPECIFICATION s_windowSpec = {NO_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0}, FALSE, 0};
std::atomic<BOOLEAN> s_bViewChanged{FALSE};
std::atomic<BOOLEAN> s_bViewUpdateCancelled{FALSE};
std::atomic<S32> s_s32RefreshesSinceLastRequest{0};
// Holds EVU_DONE, EVU_REQUESTED or EVU_IN_PROGRESS. Requesters move it to EVU_REQUESTED; the view
// task moves it on, and back to EVU_DONE only if no new request came in between.
std::atomic<U32> s_eExpeditedViewUpdateState{EVU_DONE};
std::atomic<BOOLEAN> s_bVectroRemote{FALSE};
std::atomic<PRIORITY> s_priorityNormal{PRIORITY_UNCHANGED};
std::atomic<PRIORITY> s_priorityHigh{PRIORITY_UNCHANGED};
DATA_BOXES_OPTION s_eDataBoxOption = DATA_BOXES_OFF;
U64 s_u64LastUpdateMs = 0;
BOOLEAN s_bLastUpdateSet = FALSE;
TIMER_INFO* s_pViewUpdateTimer = nullptr;
// While TRUE a frame is already due, so ordinary requests return without drawing. It must be
// cleared whenever the timer fires or is stopped, or those requests would be dropped for good.
BOOLEAN s_bViewUpdateTimerArmed = FALSE;
// Only the pointer is kept, so the pixel buffer must stay valid for as long as it is set here.
std::atomic<const U16*> s_pu16Frozen{nullptr};

COLOR s_color(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

// X0 and R of the split geometry.
S32 s_s32X0(void) {
  return s_eDataBoxOption == DATA_BOXES_ON ? static_cast<S32>(GFX_SEAM(T_INFO_u32XOrigin)()) : 0;
}
S32 s_s32RemoteWidth(void) { return s_bVectroRemote.load() ? VIEW_REMOTE_PANEL_WIDTH : 0; }

// The x of the split: X0 + P x (W - X0 - R) / 100, in unsigned arithmetic.
S32 s_s32SplitX(S32 s32Width, S32 s32Percent) {
  const S32 x0 = s_s32X0();
  // The remote panel's width comes off before the percentage is taken. With X0 0, width 1024 and
  // 50 percent the split is at 512; with the 266 pixel panel the span is 758 and the split 379.
  const U32 u32Span = static_cast<U32>(s32Width - x0 - s_s32RemoteWidth());
  return x0 + static_cast<S32>(static_cast<U32>(s32Percent) * u32Span / 100u);
}
// The y of a stacked split: H x (100 - P) / 100.
S32 s_s32SplitY(S32 s32Height, S32 s32Percent) {
  // The percentage is the upper pane's share, and y counts from the bottom: height 600 at 30
  // percent gives 600 x 70 / 100 = 420, leaving the top 180 rows to the upper pane.
  return static_cast<S32>(static_cast<U32>(s32Height) * static_cast<U32>(100 - s32Percent) / 100u);
}

void s_vStartViewTimer(U32 u32Ms) {
  GFX_SEAM(L_TIMER_Start)(s_pViewUpdateTimer, u32Ms, 0, SEMA_TIMER_VIEW_UPDATE);
  s_bViewUpdateTimerArmed = TRUE;
}
void s_vStopViewTimer(void) {
  if (s_bViewUpdateTimerArmed) GFX_SEAM(L_TIMER_Stop)(s_pViewUpdateTimer);
  s_bViewUpdateTimerArmed = FALSE;
}
void s_vRestartStopwatch(void) {
  // Callers restart this before composing, so the 100 ms run from the start of one frame to the
  // start of the next and drawing time is not added.
  s_u64LastUpdateMs = GFX_SEAM(L_CLOCK_qwGetTimeInMillis)();
  s_bLastUpdateSet = TRUE;
}

void s_vBox(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  // The nested outlines of the pane highlight shrink towards the middle. In a small pane a size
  // can reach zero or less, and the cast to U32 would turn a negative one into a huge box.
  if (w <= 0 || h <= 0) return;
  POINT anchor = {x, y};
  G_BOX_vDraw(pBitmap, s_color(u32Entry), &anchor, static_cast<U32>(w), static_cast<U32>(h));
}
void s_vLine(BITMAP* pBitmap, U32 u32Entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a = {x0, y0};
  POINT b = {x1, y1};
  G_LINE_vDraw(pBitmap, s_color(u32Entry), &a, &b);
}

// Every call of a layer's draw: under the draw's lock, while the view task holds no lock of
// its own (RES_VIEW_LIST is not held across a frame).
void s_vDraw(BITMAP* pBitmap, const LAYER_ITEM* pItem) {
  U_VIEW_vCallDraw(pItem->pDrawFunction, pBitmap, &s_windowSpec);
}

void s_vCallLayer(BITMAP* pBitmap, const LAYER_ITEM* pItem) {
  // These fields must be set before the call, since the callback reads its pane from them. They
  // also stay set afterwards, and s_vMarkPane relies on that to mark the pane just drawn.
  s_windowSpec.drawWindowType = pItem->eSplit;
  s_windowSpec.drawWindow = T_VIEW_paneGeometry(pBitmap, pItem);
  s_windowSpec.u32User = pItem->user;
  s_vDraw(pBitmap, pItem);
}

// The arrow in the active pane drawn last (its rectangle is in s_windowSpec).
void s_vPaneArrow(BITMAP* pBitmap, const LAYER_ITEM* pView) {
  const WINDOW_LOCATION& pane = s_windowSpec.drawWindow;
  S32 s32Below = 66;
  if (GFX_SEAM(T_N_HISTORY_bInSideImageView)()) {
    s32Below = 81;
  } else if (pView->layer == SONAR_2D_PLUS_FLASHER_ICE_PRIORITY || pView->layer == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY ||
             pView->layer == CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY) {
    s32Below = 90;
  }
  // The offset is taken down from the pane's top edge: a top of 599 with the usual 66 puts the
  // anchor at y 533. The other offsets place the arrow lower in views that need it.
  POINT anchor = {0, pane.s32ClipTop - s32Below};
  switch (s_windowSpec.activeWindow) {
    case SPLIT_LEFT_WINDOW:
    case SPLIT_FULL_WINDOW:
      anchor.x = pane.s32ClipRight - 14;
      break;
    case SPLIT_RIGHT_WINDOW:
      if (pView->bHorizontalSplit) {
        // A lower pane's rectangle starts at the bitmap's left clip edge, which may lie left of
        // the info origin, so the larger of the two is used before the 14 pixel margin.
        anchor.x = std::max<S32>(pane.s32ClipLeft, static_cast<S32>(GFX_SEAM(T_INFO_u32XOrigin)())) + 14;
      } else {
        anchor.x = pane.s32ClipLeft + 14;
      }
      break;
    case SPLIT_REMOTE_WINDOW:
      anchor.x = 0;
      break;
    default:
      return;
  }
  T_VIEW_vDrawArrow(pBitmap, s_windowSpec.activeWindow, &anchor);
}

void s_vMarkPane(BITMAP* pBitmap, const LAYER_ITEM* pView, U32 u32Menu) {
  // Compares the pane that s_vCallLayer has just drawn with the active one, so this must run after
  // each pane and before the next. With the hot menu open, inactive panes are dimmed and the
  // active one gets frame and arrow; otherwise the active pane gets just the arrow.
  const BOOLEAN bActive = s_windowSpec.drawWindowType == s_windowSpec.activeWindow;
  if (u32Menu == MENU_HOT_OPEN && GFX_SEAM(T_MENU_u32GetHotMenuView)() != VIRTUAL_DISPLAY_VIEW_LAYER) {
    const WINDOW_LOCATION& pane = s_windowSpec.drawWindow;
    if (!bActive) {
      POINT anchor = {pane.s32ClipLeft, pane.s32ClipBottom};
      // The edges are inclusive, hence the + 1: a pane from 515 to 1023 is 509 pixels wide.
      G_BOX_vDrawFilledAlpha(pBitmap, s_color(COLOR_DIM), &anchor,
                             static_cast<U32>(pane.s32ClipRight - pane.s32ClipLeft + 1),
                             static_cast<U32>(pane.s32ClipTop - pane.s32ClipBottom + 1), ALPHA_DIM);
      return;
    }
    T_VIEW_vDrawPaneHighlight(pBitmap, &s_windowSpec);
    s_vPaneArrow(pBitmap, pView);
    return;
  }
  if (bActive) s_vPaneArrow(pBitmap, pView);
}

void s_vSplitLine(BITMAP* pBitmap, const LAYER_ITEM* pView) {
  // Five parallel lines fill exactly the gap T_VIEW_paneGeometry leaves between panes. For a split
  // at 512 they cover 510 to 514, while the panes end at 509 and begin at 515. Changing the number
  // of lines means changing the 3 pixel offsets there too.
  static const U32 au32Entries[5] = {COLOR_SPLIT_EDGE, COLOR_SPLIT_MIDDLE, COLOR_SPLIT_MIDDLE, COLOR_SPLIT_MIDDLE,
                                     COLOR_SPLIT_EDGE};
  if (pView->bHorizontalSplit) {
    const S32 y = s_s32SplitY(pBitmap->pixels_high, pView->s32SplitPercentage);
    const S32 x0 = static_cast<S32>(GFX_SEAM(T_INFO_u32XOrigin)());
    for (S32 i = 0; i < 5; ++i) s_vLine(pBitmap, au32Entries[i], x0, y - 2 + i, pBitmap->s32ClipRight, y - 2 + i);
  } else {
    const S32 x = s_s32SplitX(pBitmap->pixels_wide, pView->s32SplitPercentage);
    for (S32 i = 0; i < 5; ++i)
      s_vLine(pBitmap, au32Entries[i], x - 2 + i, pBitmap->s32ClipTop, x - 2 + i, pBitmap->s32ClipBottom);
  }
}

U32 s_u32MenuState(void) {
  U32 u32Menu = 0;
  // A failed fetch counts as state 0, so the panes are marked as if the hot menu were closed.
  if (!H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, nullptr, nullptr)) u32Menu = 0;
  return u32Menu;
}

}  // namespace

// Hands out the live structure, not a copy. currentLayer and activeWindow are read here but set
// only by the reset, so code that changes them does so through such a pointer.
WINDOW_SPECIFICATION* T_VIEW_pWindowSpec(void) { return &s_windowSpec; }
void T_VIEW_vSetDataBoxOption(DATA_BOXES_OPTION eOption) { s_eDataBoxOption = eOption; }
void T_VIEW_vSetPriorities(PRIORITY normal, PRIORITY high) {
  s_priorityNormal = normal;
  s_priorityHigh = high;
}

void T_VIEW_vFrameInit(void) {
  // Allocates once; a second start keeps the same timer. T_VIEW_vFrameReset leaves the pointer
  // alone for the same reason.
  if (s_pViewUpdateTimer == nullptr) s_pViewUpdateTimer = L_TIMER_Allocate();
}

void T_VIEW_vFrameReset(void) {
  s_windowSpec = {NO_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0}, FALSE, 0};
  s_bViewChanged = FALSE;
  s_bViewUpdateCancelled = FALSE;
  s_s32RefreshesSinceLastRequest = 0;
  s_eExpeditedViewUpdateState = EVU_DONE;
  s_bVectroRemote = FALSE;
  s_priorityNormal = PRIORITY_UNCHANGED;
  s_priorityHigh = PRIORITY_UNCHANGED;
  s_eDataBoxOption = DATA_BOXES_OFF;
  s_u64LastUpdateMs = 0;
  s_bLastUpdateSet = FALSE;
  s_bViewUpdateTimerArmed = FALSE;
  s_pu16Frozen = nullptr;
}

BOOLEAN T_VIEW_bViewUpdateCancelled(void) { return s_bViewUpdateCancelled.load(); }
BOOLEAN T_VIEW_bViewChangedWhileRendering(void) { return s_bViewChanged.load(); }
void T_VIEW_vMarkViewChanged(void) {
  // Both flags last until the next frame that gets a page clears them. The cancel flag makes the
  // running frame stop after its current layer.
  s_bViewChanged = TRUE;
  s_bViewUpdateCancelled = TRUE;
}
// Reads and clears in one atomic step, so no refresh is lost between two calls. The count includes
// frames that found no page or were abandoned.
S32 T_VIEW_s32RefreshesSinceLastRequest(void) { return s_s32RefreshesSinceLastRequest.exchange(0); }
void T_VIEW_vVectroVirtualRemoteView(BOOLEAN bValue) { s_bVectroRemote = bValue; }
BOOLEAN T_VIEW_bIsVectroVirtualRemoteView(void) { return s_bVectroRemote.load(); }
EXPEDITED_VIEW_UPDATE_STATE T_VIEW_eExpeditedViewUpdateState(void) {
  return static_cast<EXPEDITED_VIEW_UPDATE_STATE>(s_eExpeditedViewUpdateState.load());
}

void T_VIEW_vSetFrozenScreen(const U16* pu16Pixels) { s_pu16Frozen = pu16Pixels; }
const U16* T_VIEW_pu16FrozenScreen(void) { return s_pu16Frozen.load(); }

void T_VIEW_vRequestExpeditedViewUpdate(void) {
  U32 u32State = s_eExpeditedViewUpdateState.load();
  // A failed exchange reloads u32State, so the test for an already pending request is made again
  // on the fresh value. After a successful exchange u32State still holds the state before this
  // request, which chooses the branch below.
  for (;;) {
    if (u32State == EVU_REQUESTED) return;
    if (s_eExpeditedViewUpdateState.compare_exchange_weak(u32State, EVU_REQUESTED)) break;
  }
  // From EVU_DONE any frame being drawn is an ordinary one, so it is cancelled and the task's
  // priority raised. From EVU_IN_PROGRESS the expedited frame may finish; the priority is still
  // raised, and the signal brings one more frame.
  if (u32State == EVU_DONE) {
    s_bViewUpdateCancelled = TRUE;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    if (s_priorityHigh.load() != PRIORITY_UNCHANGED) L_TASK_SetPriority(TASK_VIEWTASK, s_priorityHigh.load());
  } else {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

void T_VIEW_vHandleViewUpdateRequest(void) {
  if (s_pu16Frozen.load() != nullptr) return;
  if (s_eExpeditedViewUpdateState.load() == EVU_REQUESTED) {
    GFX_SEAM(GUI_vSetRedrawStaticPart)();
    // Must be set before composing, so that a request made during the frame changes the state
    // again and is noticed by the exchange after it.
    s_eExpeditedViewUpdateState = EVU_IN_PROGRESS;
    s_vRestartStopwatch();
    // This frame also serves the ordinary requests that were waiting for the timer.
    s_vStopViewTimer();
    s_windowSpec.bExpedited = TRUE;
    T_VIEW_vHandleRefreshDisplay();
    s_windowSpec.bExpedited = FALSE;
    U32 u32Expected = EVU_IN_PROGRESS;
    // Fails if another request set EVU_REQUESTED during the frame. The state and the raised
    // priority then stay as they are for the next pass, which the request's own signal starts.
    if (s_eExpeditedViewUpdateState.compare_exchange_strong(u32Expected, EVU_DONE) &&
        s_priorityNormal.load() != PRIORITY_UNCHANGED) {
      L_TASK_SetPriority(TASK_VIEWTASK, s_priorityNormal.load());
    }
    return;
  }
  if (s_bViewUpdateTimerArmed) return;
  const U64 u64Now = GFX_SEAM(L_CLOCK_qwGetTimeInMillis)();
  // Before the first frame a full interval counts as elapsed, so that frame is drawn at once.
  // Later, a frame at 1000 ms and a request at 1040 ms give 40 ms elapsed, and the timer is
  // started for the remaining 60.
  const U64 u64Elapsed = s_bLastUpdateSet ? u64Now - s_u64LastUpdateMs : VIEW_FRAME_INTERVAL_MS;
  if (u64Elapsed < VIEW_FRAME_INTERVAL_MS) {
    s_vStartViewTimer(static_cast<U32>(VIEW_FRAME_INTERVAL_MS - u64Elapsed));
    return;
  }
  s_vRestartStopwatch();
  T_VIEW_vHandleRefreshDisplay();
}

void T_VIEW_vHandleViewUpdateTimer(void) {
  s_bViewUpdateTimerArmed = FALSE;
  const U16* pu16Frozen = s_pu16Frozen.load();
  if (pu16Frozen != nullptr) {
    U32* pu32Page = H_DISPLAY_pu32GetDisplayBuffer();
    if (pu32Page == nullptr) return;
    BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
    pBitmap->pBuffer = pu32Page;
    // Copies 1024 x 600 two-byte pixels, 1,228,800 bytes, replacing the whole page before the
    // messages are drawn on top.
    std::memcpy(pu32Page, pu16Frozen, FROZEN_PIXELS * sizeof(U16));
    for (LAYER_ITEM* p = T_VIEW_pListHead(); p != nullptr; p = p->next) {
      if (p->layer != ALARM_LAYER && p->layer != MMC_MESSAGE_LAYER && p->layer != MMC_VENDOR_MESSAGE) continue;
      s_windowSpec.u32User = p->user;
      s_vDraw(pBitmap, p);
    }
    H_DISPLAY_vDisplayBitmap(pBitmap);
    G_BUFFERS_vFreeFullScreenBitmapHeader(pBitmap);
    return;
  }
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  s_vRestartStopwatch();
  T_VIEW_vHandleRefreshDisplay();
}

void T_VIEW_vHandleRefreshDisplay(void) {
  GFX_SEAM(GUI_OnTick)();
  // Counted before a page is asked for, so a refresh that finds none still counts.
  s_s32RefreshesSinceLastRequest.fetch_add(1);
  U32* pu32Page = H_DISPLAY_pu32GetDisplayBuffer();
  if (pu32Page == nullptr) return;
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
  pBitmap->pBuffer = pu32Page;
  // The flags are cleared before currentLayer is read. A view change marked earlier is picked up
  // by that read, and one marked later cancels this frame; clearing after the read could lose a
  // change.
  s_bViewChanged = FALSE;
  s_bViewUpdateCancelled = FALSE;

  const LAYER_ID current = s_windowSpec.currentLayer;
  LAYER_ITEM* pView = current == NO_VIEW_PRIORITY ? nullptr : T_VIEW_pFindDisplayedLayer(current);
  // With no view to start from, the overlay walk begins at the head. The where_used test below
  // then passes over background views, which carry USED_BY_NONE.
  LAYER_ITEM* pOverlays = T_VIEW_pListHead();
  if (pView == nullptr) {
    // No background this frame: the next view replaces the one that is not there, and the
    // change notice of "CVEW" brings it. A view another task named meanwhile (the start-up
    // menu opened during the splash, say) stands: its notice is already on the way.
    T_VIEW_vReplaceMissingView(current);
    POINT origin = {0, 0};
    G_BOX_vDrawFilled(pBitmap, s_color(COLOR_NO_VIEW), &origin, static_cast<U32>(pBitmap->pixels_wide),
                      static_cast<U32>(pBitmap->pixels_high));
  } else {
    const U32 u32Menu = s_u32MenuState();
    const BOOLEAN bMark = pView->eSplit != SPLIT_FULL_WINDOW || s_bVectroRemote.load();
    // The panes of one view hang on pSplit while next leads to the following layer, so this loop
    // draws the panes and the one below the overlays. The cancel test comes after each draw, so a
    // layer is never cut off midway.
    for (LAYER_ITEM* p = pView; p != nullptr; p = p->pSplit) {
      s_vCallLayer(pBitmap, p);
      if (bMark) s_vMarkPane(pBitmap, pView, u32Menu);
      if (s_bViewUpdateCancelled.load()) break;
    }
    if (pView->eSplit != SPLIT_FULL_WINDOW) s_vSplitLine(pBitmap, pView);
    // The list is sorted by rising layer id, so overlays are taken from the items after the view,
    // and a higher id is drawn on top of a lower one.
    pOverlays = pView->next;
  }
  if (!s_bViewUpdateCancelled.load() && current != STARTUP_CHART_DISCLAIMER) {
    for (LAYER_ITEM* p = pOverlays; p != nullptr; p = p->next) {
      if (p->where_used != current && p->where_used != USED_BY_ALL) continue;
      s_vCallLayer(pBitmap, p);
      if (s_bViewUpdateCancelled.load()) break;
    }
  }
  if (s_bViewUpdateCancelled.load()) {
    // The page goes either back to H_DISPLAY unused or on to the screen, never both. The bitmap
    // header is freed in both cases, after its last use.
    H_DISPLAY_vFreeDisplayBuffer(pu32Page);
  } else {
    H_DISPLAY_vDisplayBitmap(pBitmap);
  }
  G_BUFFERS_vFreeFullScreenBitmapHeader(pBitmap);
}

WINDOW_LOCATION T_VIEW_paneGeometry(const BITMAP* pBitmap, const LAYER_ITEM* pItem) {
  // The main pane ends at 1023 - 270 = 753 and the remote pane starts at 1023 - 265 = 758, which
  // is 266 pixels wide and leaves four columns between them.
  const S32 s32RemoteCut = s_bVectroRemote.load() ? 270 : 0;
  WINDOW_LOCATION pane = {pBitmap->s32ClipLeft, pBitmap->s32ClipTop, pBitmap->s32ClipRight - s32RemoteCut,
                          pBitmap->s32ClipBottom};
  const S32 P = pItem->s32SplitPercentage;
  switch (pItem->eSplit) {
    case SPLIT_LEFT_WINDOW:
      if (pItem->bHorizontalSplit) {
        pane.s32ClipRight = pBitmap->s32ClipRight;
        // The left window of a stacked split is the upper pane. With a height of 600 and 30
        // percent the split is at 420, so this pane covers 423 to 599 and the lower one 0 to 417.
        pane.s32ClipBottom = s_s32SplitY(pBitmap->pixels_high, P) + 3;
      } else {
        pane.s32ClipRight = s_s32SplitX(pBitmap->pixels_wide, P) - 3;
      }
      break;
    case SPLIT_RIGHT_WINDOW:
      if (pItem->bHorizontalSplit) {
        pane.s32ClipRight = pBitmap->s32ClipRight;
        pane.s32ClipTop = s_s32SplitY(pBitmap->pixels_high, P) - 3;
      } else {
        pane.s32ClipLeft = s_s32SplitX(pBitmap->pixels_wide, P) + 3;
      }
      break;
    case SPLIT_REMOTE_WINDOW:
      pane.s32ClipLeft = pBitmap->s32ClipRight - 265;
      pane.s32ClipRight = pBitmap->s32ClipRight;
      break;
    default:
      break;
  }
  return pane;
}

S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
  // Counted from x 0, not from the info origin: a split at 512 gives 510, the columns 0 to 509.
  return s_s32SplitX(s32ViewWidth, s32PositionPercent) - 2;
}
S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
  // X0 cancels out apart from its effect on the split itself: 1024 - 512 - 3 = 509, the columns
  // 515 to 1023.
  return s32ViewWidth - s_s32X0() - (s_s32SplitX(s32ViewWidth, s32PositionPercent) - s_s32X0()) - 3;
}
S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit) {
  if (eSplit == SPLIT_RIGHT_WINDOW) return s_s32SplitX(s32ViewWidth, s32PositionPercent) + 3;
  // Any pane but the right one starts at the info origin, whether or not the data box option is
  // on; T_VIEW_paneGeometry starts at the bitmap's clip edge instead.
  return static_cast<S32>(GFX_SEAM(T_INFO_u32XOrigin)());
}
S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit) {
  if (eSplit == SPLIT_LEFT_WINDOW) return s_s32SplitX(s32ViewWidth, s32PositionPercent) - 3;
  return s32ViewWidth - 1;
}

void T_VIEW_vDrawPaneHighlight(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  const S32 L = psWindowSpec->drawWindow.s32ClipLeft;
  const S32 R = psWindowSpec->drawWindow.s32ClipRight;
  const S32 B = psWindowSpec->drawWindow.s32ClipBottom;
  const S32 T = psWindowSpec->drawWindow.s32ClipTop;
  s_vBox(pBitmap, 240, L, B, R - L + 1, T - B + 1);
  s_vBox(pBitmap, 240, L + 1, B + 1, R - L - 1, T - B - 1);
  // Each pass moves in one pixel on every side, so the size drops by two: in a pane from 0 to 509
  // the first outline is 506 wide and the fifth 498.
  for (S32 i = 0; i <= 4; ++i) s_vBox(pBitmap, 241, L + 2 + i, B + 2 + i, R - L - 3 - 2 * i, T - B - 3 - 2 * i);
  s_vBox(pBitmap, 240, L + 6, B + 7, R - L - 11, T - B - 12);
  s_vBox(pBitmap, 240, L + 7, B + 8, R - L - 13, T - B - 14);
  // These lines go over the outlines already drawn, on the outer bottom and right edges and the
  // inner left and top ones, so they must come after the boxes.
  s_vLine(pBitmap, 242, L + 1, B, R + 1, B);
  s_vLine(pBitmap, 242, L + 2, B + 1, R + 1, B + 1);
  s_vLine(pBitmap, 242, R, T - 1, R, B);
  s_vLine(pBitmap, 242, R - 1, T - 2, R - 1, B);
  s_vLine(pBitmap, 242, L + 5, B + 7, L + 5, T - 6);
  s_vLine(pBitmap, 242, L + 6, B + 8, L + 6, T - 6);
  s_vLine(pBitmap, 242, L + 5, T - 6, R - 6, T - 6);
  s_vLine(pBitmap, 242, L + 5, T - 7, R - 7, T - 7);
  s_vBox(pBitmap, 32, L + 7, B + 9, R - L - 14, T - B - 16);
}

const ICON* T_VIEW_pActivePaneArrow(void) { return &ActivePane_Arrow; }

void T_VIEW_vDrawArrow(BITMAP* pBitmap, SPLIT_WINDOW_TYPE eDirection, POINT* pAnchor) {
  const ICON* pIcon = T_VIEW_pActivePaneArrow();
  switch (eDirection) {
    case SPLIT_FULL_WINDOW:
    case SPLIT_LEFT_WINDOW:
      // For full and left panes the anchor is the icon's right edge, so its width is taken off.
      // The shift is written to the caller's point, so a point used for a second call would move
      // again.
      pAnchor->x -= pIcon->nWidth;
      break;
    case SPLIT_RIGHT_WINDOW:
      break;
    case SPLIT_REMOTE_WINDOW:
      // The remote pane's anchor marks the icon's top; with y growing upward, its height is
      // subtracted to get the bottom.
      pAnchor->y -= pIcon->nHeight;
      break;
    default:
      return;
  }
  G_IMAGE32_vPutOld(pBitmap, pIcon, pAnchor);
}
