// Operations of the store on whole tables: delete-all (and the variant that keeps what network
// peers see), backup and restore of the shared half, writing every record to flash, moving a
// route between the halves and the route compaction, the old-route copies, and which route was
// last made starting at a waypoint.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

// ---- Delete all
void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale);
void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale);

// ---- Backup of the shared half (no lock: the caller holds RES_NAV_DATA)
BOOLEAN T_NAV_bBackupAllWaypointsRoutes(void);
BOOLEAN T_NAV_bRestoreAllWaypointsRoutes(void);
void T_NAV_vSolidStoreAllWaypointsRoutes(void);

// ---- Routes
// Moves a route to the far end of its half; the new number, 0xFFFF when there is no room.
U16 T_NAV_u16MoveRoute(U16 u16Route);
BOOLEAN T_NAV_bStoreOldRoute(U32 u32Route);
ROUTE* T_NAV_pGetOldRoute(U32 u32Route);  // null above 49
// The newest visible route in use whose first point is the waypoint (lowest number on equal
// dates): its name (20 bytes) or number; FALSE / -1 when none or for 0xFFFF.
BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U32 u32Waypoint, char* pcName);
S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(S32 s32Waypoint);

// The motor link's delete-all (u_vectro) is reached through NAV_SEAMS (nav/nav_seams.h); the
// data manager's refresh and the last saved route's menu are plain calls.
