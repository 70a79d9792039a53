// Routes on the chart and the proximity flag (T_NAV_vRenderRoute, T_NAV_vRenderSavedRoute,
// T_NAV_vRenderRouteForPopupWindow and T_NAV_vDrawProximityFlag are declared with the other
// renderers in nav/motor/t_nav_vectro_radar.h).
#pragma once

#include <cstddef>

#include "base/types.h"

// The proximity flag's distance text for a distance in metres by the distance units (a
// UNIT_TYPE); a distance that is not a number counts as 0.
void T_NAV_OVERLAY_vProximityText(float fMetres, U32 u32Units, char* pcOut, size_t size);
