// The chart task's own render that the task tests still replace: the detailed map render.
// Calls into other areas go through the area's table (chart/chart_seams.h).
#pragma once

#include "chart/render/t_chart_detailed.h"

struct T_CHART_SEAMS {
  decltype(&::T_CHART_eRenderDetailedMap) T_CHART_eRenderDetailedMap;
};

// Replaces the table; a null entry keeps the real call, a null table restores every one.
void T_CHART_vSetSeams(const T_CHART_SEAMS* pSeams);
const T_CHART_SEAMS& T_CHART_Seams(void);
