// The navigation layer of the perspective (highway) view and its compass posts, drawn by the
// chart's perspective view through T_NAV_vDrawHighwayOverlay and T_NAV_vDrawHighwayCompass.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "chart/task/t_chart_types.h"
#include "gfx/image/g_image_types.h"

void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI);
void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI);

// The four limits of a relative point (right, left, back, horizon), as flags.
constexpr U32 NAV_HIGHWAY_RIGHT = 1, NAV_HIGHWAY_LEFT = 2, NAV_HIGHWAY_BACK = 4, NAV_HIGHWAY_HORIZON = 8;
constexpr U32 NAV_HIGHWAY_ALL = 15;
U32 T_NAV_HIGHWAY_u32Limits(NAV_VIEW_INFO* pNVI, POINT ptRelative);
BOOLEAN T_NAV_HIGHWAY_bVisible(NAV_VIEW_INFO* pNVI, POINT ptRelative);
POINT T_NAV_HIGHWAY_ptProject(NAV_VIEW_INFO* pNVI, POINT ptRelative);

void T_NAV_vRenderPerspectivePolyLineMM(POINT* pPoints, S32 nCount, NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color);
void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveWaypointGrid(NAV_VIEW_INFO* pNVI);
// Points nStart to nEnd of a recorded track in its recorded-track colour (u32Color), with pins at
// its first and last points; nothing without points or date.
void T_NAV_vRenderPerspectiveRovelo(NAV_VIEW_INFO* pNVI, ROVELO* pRovelo, int nStart, int nEnd, U32 u32Color,
                                    U32 u32Style, BOOLEAN bShowStart, BOOLEAN bShowEnd);
// A pin at a point (absolute Mercator metres) when it is visible.
void T_NAV_vRenderPerspectiveRoveloIcon(NAV_VIEW_INFO* pNVI, POINT pt, const ICON* pIcon);

// The lowest row a compass post was projected to (starts at 600, only lowered); tests reset it.
U32 T_NAV_HIGHWAY_u32Edge(void);
void T_NAV_HIGHWAY_vResetEdgeForTest(void);
