// Frame composition and redraw scheduling of the view task: at most one frame per 100 ms
// except expedited ones; a frame takes a free display page, draws the current view with its
// panes, the split line and the active-pane marking, then the overlays of that view and of all
// views, and shows the page unless the frame was abandoned. Also the split-pane geometry that
// drawing code elsewhere uses.
#pragma once

#include <atomic>

#include "core/store/run_state.h"  // DATA_BOXES_OPTION
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "base/g_types.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"

enum EXPEDITED_VIEW_UPDATE_STATE : U32 { EVU_DONE = 0, EVU_REQUESTED = 1, EVU_IN_PROGRESS = 2 };


// Width of the trolling-motor remote panel at the right edge.
constexpr S32 VIEW_REMOTE_PANEL_WIDTH = 266;
// Frames closer than this are merged.
constexpr U32 VIEW_FRAME_INTERVAL_MS = 100;

// Composes and shows one frame (view task only).
void T_VIEW_vHandleRefreshDisplay(void);
// The view task's handling of SEMA_VIEW_UPDATE and SEMA_TIMER_VIEW_UPDATE.
void T_VIEW_vHandleViewUpdateRequest(void);
void T_VIEW_vHandleViewUpdateTimer(void);
// Allocates the view-update timer (view task start).
void T_VIEW_vFrameInit(void);

// Asks for a frame now, abandoning the one being drawn; any task.
void T_VIEW_vRequestExpeditedViewUpdate(void);
BOOLEAN T_VIEW_bViewUpdateCancelled(void);
BOOLEAN T_VIEW_bViewChangedWhileRendering(void);
// Sets the view-changed and cancel flags (a view change).
void T_VIEW_vMarkViewChanged(void);
S32 T_VIEW_s32RefreshesSinceLastRequest(void);
void T_VIEW_vVectroVirtualRemoteView(BOOLEAN bValue);
BOOLEAN T_VIEW_bIsVectroVirtualRemoteView(void);
EXPEDITED_VIEW_UPDATE_STATE T_VIEW_eExpeditedViewUpdateState(void);

// The one WINDOW_SPECIFICATION handed to every callback.
WINDOW_SPECIFICATION* T_VIEW_pWindowSpec(void);
void T_VIEW_vSetDataBoxOption(DATA_BOXES_OPTION eOption);
// The normal and raised priorities of the view task (101: leave the priority alone).
void T_VIEW_vSetPriorities(PRIORITY normal, PRIORITY high);

// Split geometry for drawing code.
S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);
S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);
// The rectangle of an item's pane on the bitmap.
WINDOW_LOCATION T_VIEW_paneGeometry(const BITMAP* pBitmap, const LAYER_ITEM* pItem);

// The active-pane frame around psWindowSpec->drawWindow, and the active-pane arrow.
void T_VIEW_vDrawPaneHighlight(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_VIEW_vDrawArrow(BITMAP* pBitmap, SPLIT_WINDOW_TYPE eDirection, POINT* pAnchor);
// The arrow icon.
const ICON* T_VIEW_pActivePaneArrow(void);

// The frozen screen of a snapshot being saved (1024 x 600 pixels, top row first), or null:
// while set, redraw requests do nothing and each view-update timer tick shows the copy with
// the alarm and card messages drawn over it.
void T_VIEW_vSetFrozenScreen(const U16* pu16Pixels);
const U16* T_VIEW_pu16FrozenScreen(void);

// Back to the state at start (tests).
void T_VIEW_vFrameReset(void);
