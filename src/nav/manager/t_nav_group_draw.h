// The data manager's drawing (view task, layer NAV_GROUP_MAIN_LAYER) and its chart preview: the
// zoom "INCN", the centre and the items handed to the chart, computed in the navigation task
// whenever the highlight or the listing changes.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "gfx/view/u_view.h"

void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow);
void T_NAV_GROUP_vComputeChartScale(void);
// Appends a group's members to the preview list (each group once per computation).
void T_NAV_GROUP_vShowGroupList(U16 u16Group);
void T_NAV_GROUP_vComputeCenterPosition(POINT* pCentre, POINT* pMin, POINT* pMax);
// The zoom index for an extent of the preview (metres; 8 to 25).
S32 T_NAV_GROUP_s32ZoomForExtent(S64 s64Dx, S64 s64Dy);
// The preview list (tests, tools).
U32 T_NAV_GROUP_u32PreviewList(const U16** ppList);
