// Target rings and trolling grids around waypoints: at most one waypoint carries rings ("ITWP")
// and at most one a grid ("IGWP"), 0xFFFF none; setting one kind clears the other. Each marker
// registers its "Remove Target" / "Remove Grid" hot item in every navigation view while set.
#pragma once

#include "base/types.h"

void T_NAV_vTargetCursorWaypoint(void);
void T_NAV_vTargetLastWaypoint(void);
void T_NAV_vTargetWaypoint(U32 nIndex);
void T_NAV_vAddWaypointTarget(U32 nIndex);
void T_NAV_vGridCursorWaypoint(void);
void T_NAV_vGridLastWaypoint(void);
void T_NAV_vGridWaypoint(U32 nIndex);
void T_NAV_vAddWaypointGrid(U32 nIndex);
// Clear a marker without a key click (the store, when its waypoint goes).
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);
// The hot items' actions: clear the marker and give the good key click.
void T_NAV_vRemoveTarget(void);
void T_NAV_vRemoveGrid(void);
