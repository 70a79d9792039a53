// Sorted lists of navigation items for the data manager and the motor's go-to lists: waypoint
// slot indexes, recorded-track numbers and mixed point entries (waypoints, and recorded tracks
// and routes as a whole or by their start and end), ordered by name, by time (newest first) or
// by distance from the boat. Man-overboard waypoints always come first. The builders hold
// RES_NAV_DATA, sort with a strict order (equal entries in no defined order) and write the
// count last; names are compared within their fields.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_twr_scan.h"

enum NAV_WPT_SORT_ORDER : U32 {
  NAV_WPT_SORT_BY_NAME = 0,
  NAV_WPT_SORT_BY_TIME = 1,
  NAV_WPT_SORT_BY_DISTANCE = 2,
  NAV_WPT_SORT_BY_WAYPOINTS = 3,  // waypoints without position-hold points, by name
  NAV_WPT_SORT_BY_KEEPFIXES = 4,  // position-hold points only, by name
  NAV_WPT_SORT_BY_ROUTES = 5,
  NAV_WPT_SORT_BY_ROVELOS = 6,
};
constexpr U8 VECTRO_KEEPFIX_ICON = 71;
// The largest lists: waypoints of four banks, and tracks and routes by start and end.
constexpr U32 NAV_SORTED_POINTS_MAX = 4 * NAV_WAYPOINT_SLOTS + 2 * NAV_MAX_ROVELOS + 2 * NAV_MAX_ROUTES;

// ---- List builders
void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, U16* pu16Indexes,
                               BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints);
void T_NAV_vGetSortedRovelos(NAV_WPT_SORT_ORDER eSortBy, U32 nCount, U16* pu16Indexes);
void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, ST_POINT_TYPE_INDEX* patSortedList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bVectroConnected, BOOLEAN bInclRoveloStartEnd);

// ---- Entry accessors (no lock)
// Date and position of an entry; a route whose point is missing (0xFFFF, or no points) gives its
// date and leaves the position as it was.
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pEntry, U32* pu32Date, POINT* pPosition);
// The name, bounded by nBufLen and terminated; with bIncludeStartEnd a track or route gets " "
// and "to start" or "to end".
void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pEntry, char* pBuf, int nBufLen, BOOLEAN bIncludeStartEnd);
// Distance from the boat in nautical miles; -1 when unknown.
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pEntry);

// ---- Comparisons (qsort form)
int T_NAV_nCompareWaypointsByName(const void* pA, const void* pB);
int T_NAV_nCompareWaypointsByTime(const void* pA, const void* pB);
int T_NAV_nCompareWaypointsByDistance(const void* pA, const void* pB);
int T_NAV_nCompareRoveloNames(const void* pA, const void* pB);
int T_NAV_nCompareRovelosByName(const void* pA, const void* pB);
int T_NAV_nCompareRovelosByTime(const void* pA, const void* pB);
int T_NAV_nCompareRovelosByDistance(const void* pA, const void* pB);
int T_NAV_nCompareRouteNames(const void* pA, const void* pB);
int T_NAV_nCompareTracks(const void* pA, const void* pB);
int T_NAV_nCompareTwrPointsByTime(const void* pA, const void* pB);
int T_NAV_nCompareTwrPointsByDistance(const void* pA, const void* pB);
