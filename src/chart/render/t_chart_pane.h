// The chart pane draw callback of every two-dimensional chart pane (run by the view task each
// frame): the pane's view context, the best cached image or a fast map, a saved copy for frames
// without news, the scale bar, the state texts at the top right and the navigation overlay.
#pragma once

#include <atomic>

#include "chart/task/t_chart_types.h"
#include "gfx/view/u_view.h"

struct CHART_BITMAP_STATE {
  std::atomic<bool> bInvalidateSavedBitmap{false};
  RENDERING_STATE eSavedBitmapState = SBS_NONE;
  std::atomic<bool> bBitmapUpdateAvailable{false};
};
extern CHART_BITMAP_STATE s_stateMain;
extern CHART_BITMAP_STATE s_stateLeft;

void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    const char* const* pString1, const char* const* pString2,
                                    const char* const* pString3);

// Set by the chart task: a newly drawn image (or layer) is in the pool / forget the saved copies.
void T_CHART_PANE_vSetUpdateAvailable(void);
void T_CHART_PANE_vInvalidateSaved(void);

// What the last draw of a pane did (tools and tests).
struct T_CHART_PANE_REPORT {
  NAV_VIEW_INFO nvi;
  RENDERING_STATE eState;
  const char* apcTexts[3];  // English texts of the three lines, null when absent
  BOOLEAN bFilledOnly;      // the pane was one box of entry 100 (no texts, no overlay)
  BOOLEAN bFastPath;        // the saved copy was put back without news
};
BOOLEAN T_CHART_PANE_bLastDraw(BOOLEAN bLeftPane, T_CHART_PANE_REPORT* pReport);
void T_CHART_PANE_vResetForTest(void);

// The saved screen the chart panes share with the popup chart and the perspective view, and the
// view (layer) drawn last by any of them: copy a rectangle (edges inclusive, y up) between a
// bitmap and the saved screen; read or set the last view.
void T_CHART_PANE_vCopySavedRect(BITMAP* pBitmap, S32 left, S32 bottom, S32 right, S32 top, BOOLEAN bSave);
S32 T_CHART_PANE_eLastView(void);
void T_CHART_PANE_vSetLastView(S32 eView);

// The view set-up the chart panes and the popup chart share: clip a copy of the screen to the
// window (the full-screen clip too); point the view context at that pane and give it the boat's
// position, heading and the old-eyes setting; the pane's graphic context (no pattern, no zoom,
// transparent colour 15).
void T_CHART_PANE_vClipToWindow(BITMAP* pPane, const WINDOW_LOCATION* pWindow);
void T_CHART_PANE_vInitViewInfo(NAV_VIEW_INFO* pNvi, BITMAP* pPane, POINT ptBoatMM, float fBoatHeading);
void T_CHART_PANE_vInitGraphicContext(NAV_VIEW_INFO* pNvi, const BITMAP* pPane);

// Whether the saved copy of a pane still serves this frame: an invalidation forgets it;
// a turn of at most 4 degrees at the same scale and a move of less than half a pixel keep it and
// give the view context the saved centre, rotation and rotation context; else it is forgotten.
void T_CHART_PANE_vKeepOrForgetSaved(CHART_BITMAP_STATE* pState, NAV_VIEW_INFO* pNvi, const NAV_VIEW_INFO* pSaved,
                                     S32 nRotation, S32 nScale);
