// The chart in a popup window: the navigation data manager shows a small chart around the item
// it browses. While the mode is on the chart task renders the popup chart instead of the panes
// and the chart panes stay blank; the popup places the best cached image into the window, or
// draws a fast map there while none fits, and then the manager's items.
#pragma once

#include "chart/task/t_chart_types.h"
#include "gfx/view/u_view.h"

void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable);
void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, POINT* pChartCenterPosition,
                                     U16* pTwrItemsToShow);

// What the last popup draw did (tools and tests).
struct T_CHART_POPUP_REPORT {
  NAV_VIEW_INFO nvi;
  RENDERING_STATE eState;
  BOOLEAN bFilledOnly;  // the window was one box of entry 100
  BOOLEAN bFastPath;    // the saved copy was put back without news
  BOOLEAN bNoChart;
  BOOLEAN bOverzoom;
};
BOOLEAN T_CHART_POPUP_bLastDraw(T_CHART_POPUP_REPORT* pReport);
void T_CHART_POPUP_vResetForTest(void);
