// Repair of waypoint files written by older software: version-2 files stored position-hold
// waypoints ("KF…") with the ice-hole icon; every waypoint or group file older than version 3
// is written again as version 3 once the start-up scan has read it.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

constexpr U8 NAV_ICON_BAD_ICE_HOLE = 31;
constexpr U8 NAV_ICON_VECTRO_KEEPFIX = 71;

// Called by the scan for every waypoint file it loads: mends the icon of an old position-hold
// waypoint in memory and remembers the highest version seen at the index.
void T_NAV_DATA_vFixBadKeepfixIcon(U16 u16Index, U8 u8Version, WAYPOINT* pWaypt);
// Rewrites (forced) every used, non-temporary slot whose file was older than version 3, then
// forgets the versions.
void T_NAV_DATA_vRewriteFlaggedWaypoints(WAYPOINT* pWaypoints);
// Forgets the versions without rewriting anything (a viewer that only reads the folders).
void T_NAV_DATA_vForgetFlaggedWaypoints(void);
