// Target rings and trolling grids around waypoints.
#include "nav/task/t_nav_target.h"
#include "nav/nav_seams.h"

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "board/navmath/nav_records.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "base/menu_priority.h"

namespace {

// Each marker kind is one row: its database item, its remove text and priority, and its remove
// action, so target rings and grids share s_vSet and s_vClear. Setting stores the waypoint index,
// registers the remove item in the navigation views and then clears the other kind. The public
// functions just choose the row and the source of the index, which is the caller, "ICWP" or
// "CLWC".
struct MARKER {
  FOURCHARID id;
  DB_TEXT_TABLE pRemoveText;
  MENU_PRIORITY ePriority;
  void (*pfnRemove)(void);
};
const MARKER& s_target(void) {
  static const MARKER m = {FCID("ITWP"), g_NAV_Remove_Target, MENU_REMOVE_TARGET, T_NAV_vRemoveTarget};
  return m;
}
const MARKER& s_grid(void) {
  static const MARKER m = {FCID("IGWP"), g_NAV_Remove_Grid, MENU_REMOVE_GRID, T_NAV_vRemoveGrid};
  return m;
}

// A waypoint index from an item; one that names no waypoint counts as none.
U32 s_u32Item(const char (&id)[5]) {
  U32 u = NAV_NO_INDEX;
  POINT pt;
  if (!H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr) || !T_NAV_ROUTE_bWaypointPoint(u, &pt)) return NAV_NO_INDEX;
  return u;
}

// The item stays in the database holding NAV_NO_INDEX, which is why s_vSet tests the fetched value
// as well as the fetch itself.
void s_vClear(const MARKER& m) {
  H_DATABASE_bUpdateValueU32(m.id, NAV_NO_INDEX, 2);
  T_NAV_ROUTE_vRemoveFromNavViews(m.pRemoveText);
}

// The marker on a waypoint, the other kind cleared; the good click only when there was no
// other marker to clear.
void s_vSet(const MARKER& m, const MARKER& other, U32 nIndex) {
  H_DATABASE_bUpdateEverythingU32(m.id, nIndex, 2, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
  T_NAV_ROUTE_vRegisterInNavViews(m.pRemoveText, m.ePriority, m.pfnRemove, FALSE);
  U32 u32Other = NAV_NO_INDEX;
  // With a grid on waypoint 7 and rings now set on 9, "IGWP" yields 7 and is cleared without a
  // click. With "IGWP" at NAV_NO_INDEX the click is given.
  if (H_DATABASE_bFetchU32(other.id, &u32Other, nullptr, nullptr) && u32Other != NAV_NO_INDEX)
    s_vClear(other);
  else
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

}  // namespace

void T_NAV_vTargetWaypoint(U32 nIndex) { s_vSet(s_target(), s_grid(), nIndex); }
void T_NAV_vAddWaypointTarget(U32 nIndex) { s_vSet(s_target(), s_grid(), nIndex); }
void T_NAV_vTargetCursorWaypoint(void) { s_vSet(s_target(), s_grid(), s_u32Item("ICWP")); }
void T_NAV_vTargetLastWaypoint(void) { s_vSet(s_target(), s_grid(), s_u32Item("CLWC")); }
void T_NAV_vGridWaypoint(U32 nIndex) { s_vSet(s_grid(), s_target(), nIndex); }
void T_NAV_vAddWaypointGrid(U32 nIndex) { s_vSet(s_grid(), s_target(), nIndex); }
void T_NAV_vGridCursorWaypoint(void) { s_vSet(s_grid(), s_target(), s_u32Item("ICWP")); }
void T_NAV_vGridLastWaypoint(void) { s_vSet(s_grid(), s_target(), s_u32Item("CLWC")); }

// The quiet form; T_NAV_vRemoveTarget wraps it and adds the click.
void T_NAV_vRemoveTargetNow(void) { s_vClear(s_target()); }
void T_NAV_vRemoveGridNow(void) { s_vClear(s_grid()); }

void T_NAV_vRemoveTarget(void) {
  T_NAV_vRemoveTargetNow();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}
void T_NAV_vRemoveGrid(void) {
  T_NAV_vRemoveGridNow();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}
