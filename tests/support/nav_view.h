// A navigation view over a test bitmap, as the chart's layers hand one to the overlays.
#pragma once

#include <vector>

#include "base/types.h"
#include "chart/task/t_chart_types.h"

// pNVI draws into pBitmap, laid over pStore (w x h pixels, as TEST_vBitmapOver takes it): the drawing library's
// context on the same pixels, clipped to them, the centre offset at (w / 2, h / 2), north up,
// nPixelsPerMMM and the chart scale as given.
void TEST_vNavViewOver(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, std::vector<U32>* pStore, S32 w, S32 h,
                       S32 nPixelsPerMMM, S32 nChartScale);
