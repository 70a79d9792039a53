// The imaging zoom windows: while the sonar cursor is on a side-looking or down-looking imaging
// pane and an imaging zoom level is chosen ("ISIZ", "IDIZ"), a magnified inset rebuilt from the
// stored pings around the cursor floats over the pane. The panes' callbacks update the insets
// while they draw (view task); the cursor layer puts them on the screen. Also the predicates
// that tell whether a view shows side-looking or down-looking imaging.
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "sonar/history/t_n_history.h"

// Rebuilds the inset of the pane being drawn when the cursor, the factor or the view changed
// (or a rebuild is forced); TRUE while the inset is active.
BOOLEAN T_N_HISTORY_bUpdateSiZoomWindow(WINDOW_SPECIFICATION* psWindowSpec);
BOOLEAN T_N_HISTORY_bUpdateDiZoomWindow(WINDOW_SPECIFICATION* psWindowSpec);

// Draw the prepared inset with its frame and cursor marks when it is active and the current
// view and pane show its kind of picture; report the factor and the top offset (0 and 0, FALSE
// otherwise). Pointers may be null.
BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32* ps32Zoom,
                                      S32* ps32TopOffset);
BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32* ps32Zoom,
                                      S32* ps32TopOffset);

// Whether a view (UNKNOWN_VIEW: the current one) shows the picture in any of its panes, and
// whether the current view's active pane shows it.
BOOLEAN T_N_HISTORY_bIsSideImageViewWithoutSplit(LAYER_ID eView);
BOOLEAN T_N_HISTORY_bIsDownImageViewWithoutSplit(LAYER_ID eView);
BOOLEAN T_N_HISTORY_bInSideImageView(void);
BOOLEAN T_N_HISTORY_bInDownImageView(void);

// One inset row from stored ping u32Index of beams 2 (left) and 3 (right): the left beam
// reversed into pixels 0 .. min(width - 1, LC - 1) when LC >= 2, the right beam from pixel
// max(RC, 0); depths are full-resolution sample indexes. Writes exactly s32WindowWidth bytes.
void T_N_HISTORY_vBuildSiZoomRow(U32 u32Index, U8* u8ZoomRow, S32 s32LCPixel, S32 s32RCPixel, S32 s32WindowWidth,
                                 S32 s32MinDepthL, S32 s32MaxDepthL, S32 s32MinDepthR, S32 s32MaxDepthR,
                                 BOOLEAN bLeftBeamActive, BOOLEAN bRightBeamActive);
// Three inset columns from stored ping u32Index (D only for transducer 34); s32WindowHeight
// bytes each.
void T_N_HISTORY_vBuildDiZoomColumn(U32 u32Index, U8* u8ZoomColumnL, U8* u8ZoomColumnR, U8* u8ZoomColumnD,
                                    S32 s32WindowHeight, S32 s32MinDepthL, S32 s32MaxDepthL, S32 s32MinDepthR,
                                    S32 s32MaxDepthR, U32 u32DIXducer);

// The ring index reduced into 0-1043 (a non-negative remainder).
U32 T_N_HISTORY_u32RingIndex(S64 s64Index);
// The older ping of the pair an inset line at position J interpolates: newest - trunc(J + 1) - 1.
U32 T_N_HISTORY_u32ZoomPing(U32 u32Newest, double dJ);
// A sample between the older (prev) and newer (next) ping of a pair at position J:
// prev + (floor(J + 1) - J) x (next - prev), truncated.
U8 T_N_HISTORY_u8ZoomBlend(U8 u8Prev, U8 u8Next, double dJ);
// J of a down-looking inset column i: 8 - cursor x + 100 / (100 - P) x W - (window x + i -
// cursor x) / f, plus 158 with the data boxes on; a split share P outside 0-99 counts as 0.
double T_N_HISTORY_dDiZoomPosition(S32 s32CursorX, S32 s32SplitPercent, S32 s32AreaWidth, S32 s32WindowX, S32 i,
                                   S32 s32Factor, BOOLEAN bDataBoxes);
// Places an inset in the area (L, R, T, B) around the cursor: size and lower-left corner.
// bSide selects the side-looking height rule (14 rows kept for the labels).
void T_N_HISTORY_vPlaceZoomWindow(SI_ZOOM_WINDOW_TYPE* pWin, BOOLEAN bSide, S32 L, S32 R, S32 T, S32 B,
                                  POINT ptCursor);
// The static pixel buffers of the two insets (76,800 words each): 0 side, 1 down.
U32* T_N_HISTORY_pu32ZoomBuffer(U32 u32Which);
// Filter states and the hand-over below back to their start (tests).
void T_N_HISTORY_vResetZoomWindows(void);
// The insets are laid out by the history task's start and belong to the view task from then on:
// the start hands them over, and before it the updates and draws report an inactive inset and
// touch neither.
void T_N_HISTORY_vHandOverZoomWindows(void);
// The history task asks for an inset to be built again (new colour tables or settings): one
// byte set whole, taken by the view task's next update.
void T_N_HISTORY_vForceZoomUpdate(SI_ZOOM_WINDOW_TYPE* pWin);

