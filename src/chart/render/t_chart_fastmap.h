// Fast map rendering: a quick outline of the chart (land lines and points, lake areas) drawn
// by the view task straight from the chart reader, as one-pixel lines in one colour, in slices
// of at most 100 ms that the next frame continues. Every caller (the main pane, the left pane,
// the popup) keeps its own map context, and the walk state belongs to that context, so that a
// pane never continues another pane's map.
#pragma once

#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_vector.h"

ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue);

// The walk kept for a caller's map context: where the next call goes on (tests).
struct T_CHART_FASTMAP_WALK {
  const MAPCONTEXT2* pOwner;
  LAYERCONTEXT2 layer;
  FEATURECONTEXT2 feature;
  VECTORCONTEXT2 vector;
  U32 u32Used;  // last use, for taking over the oldest walk
};
const T_CHART_FASTMAP_WALK* T_CHART_FASTMAP_pWalk(const MAPCONTEXT2* pMapContext);
// Walks kept at once: the main pane, the left pane, the popup and one spare.
constexpr S32 T_CHART_FASTMAP_WALKS = 4;
// The slice: at most this many ticks per call, tested every 64 coordinate reads.
constexpr U32 T_CHART_FASTMAP_SLICE_MS = 100;

// The view task's question whether the view changed during this frame, replaceable by tests
// (null: the real one).
void T_CHART_FASTMAP_vSetViewChanged(BOOLEAN (*pfnChanged)(void));
// Screen pixel of a chart-view pixel: p - centre, doubled for old eyes on the vendor source,
// rotated, plus the centre offset.
POINT T_CHART_FASTMAP_ptTransform(const NAV_VIEW_INFO* pNVI, S32 x, S32 y, BOOLEAN bDouble);
void T_CHART_FASTMAP_vResetForTest(void);
