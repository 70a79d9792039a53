// Waypoints on the chart: the icon tables and the icon of a waypoint number (the renderers
// T_NAV_vRenderWaypoint, T_NAV_vRenderWaypointTarget, T_NAV_vRenderWaypointGrid and
// T_NAV_vRenderWaypointIcon are declared in nav/motor/t_nav_vectro_radar.h).
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "gfx/image/g_image_types.h"

extern const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT];
extern const ICON* const g_NAV_Icons_Remote[NAV_ICON_COUNT];
// The icon of a waypoint number, local or remote; a number above 82 (from a peer or a card)
// gives icon 0.
const ICON* T_NAV_pWaypointIcon(U32 u32Icon, BOOLEAN bLocal);
