// The data manager's sorting: the listing of a directory put into one of six orders (A to Z,
// Z to A, newest, oldest, distance from the boat, icon), and the distance measure that the
// distance search shares. Navigation task, RES_NAV_DATA held by the caller.
#pragma once

#include "base/types.h"
#include "engine/engine_types.h"
#include "nav/manager/t_nav_group.h"

// One sort entry: the key and the item it belongs to. An item of none of the five kinds keeps
// the largest key (bUnknown) in every order.
struct CMP_DATA {
  union {
    const char* pBuff;
    U8 u8Buff;
    U32 u32Buff;
    float fBuff;
  } puff;
  U16 u16ListIDs;
  BOOLEAN bUnknown;
};

// The distance key of a position that cannot be measured, or of a route without points.
constexpr float NAV_GROUP_FAR_AWAY = 40075004.0f;

// Sorts the first u16ListCount ids of the listing in place; the root group's own id leaves it.
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER sortByOrder);
// Distance from the boat (0 N 0 E without a valid position) to a Mercator point in the user's
// distance unit ("SUDS": statute miles, kilometres, else nautical miles); NAV_GROUP_FAR_AWAY
// when it cannot be measured (beyond 80 degrees of latitude).
void T_NAV_GROUP_vCalDistance(POINT ptWaypointMM, FLOAT* fdistance);
// The same in nautical miles whatever the unit (NAV_GROUP_FAR_AWAY when it cannot be measured).
FLOAT T_NAV_GROUP_dBoatDistanceNm(POINT ptWaypointMM);
// The largest distance of every waypoint a group holds, directly, in its routes and in nested
// groups at any depth (each group and body walked once); 0 without waypoints.
void T_NAV_GROUP_vCalGroupDistance(U16 indexGroup, FLOAT* fdistance);

// The comparators (negative: X first).
int T_NAV_GROUP_iCmpA2Z(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iiCmpZ2A(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpNewest(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpOldest(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpDistance(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpIcon(const void* pDataX, const void* pDataY);
