// Cached chart image placement: the best pool image for a pane copied into it, the margins it
// does not cover filled with the chart background, the fishing-area result drawn into the
// image, and in the panes that carry the live sonar chart a copy of the image with that overlay.
#pragma once

#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_types.h"

BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset, BOOLEAN nLeftPane);

// The live-chart renderer's counter per side (15 right after it drew its overlay into a copy).
extern S32 s_s32hasSoundmeshOnChartImageMain;
extern S32 s_s32hasSoundmeshOnChartImageRight;

// What the last placement did (tests).
struct T_CHART_PLACEMENT_REPORT {
  S32 nSourceX, nSourceY;   // the source rectangle's lower-left corner in the image
  BOOLEAN bMoving;          // the pane counted as moving its cursor
  BOOLEAN bCopy;            // the live-chart copy was placed
  S32 nCopySide;            // 0 main copy, 1 right copy, -1 none
  BOOLEAN bRightChoice;     // the right pane's layer choice was used
  char acPath[9];
};
const T_CHART_PLACEMENT_REPORT& T_CHART_PLACEMENT_LastReport(void);
void T_CHART_PLACEMENT_vResetForTest(void);
