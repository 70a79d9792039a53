// Waypoints in visible groups: per waypoint slot of this unit, whether a visible group reaches
// it (directly, through visible sub-groups or through a visible route). Rebuilt by the
// navigation task on its waypoint timer, patched for a waypoint just made, read by the chart and
// highway overlays in the view task. No lock of its own: an entry read during a rebuild may read
// FALSE for one frame.
#pragma once

#include "base/types.h"

// Rebuilds the table from the root group.
void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void);
// The scan of one group and what it reaches (the rebuild's recursion; each group once).
void T_NAV_GROUP_vCheckWPVisible(U16 u16Group);
// Marks one slot of this unit (below 3000) visible.
void T_NAV_GROUP_vSetWaypointVisible(U16 u16Index);
// The table's entry for a slot below 3000; FALSE for any other slot.
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32Slot);
