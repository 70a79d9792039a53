// Repair of old waypoint files found by the start-up scan.
#include "nav/store/t_nav_data_fix.h"

#include <cstdlib>

#include "nav/store/t_nav_nvram_movinand.h"

namespace {
U8* s_u8RewriteWaypointFlags = nullptr;  // highest file version seen per bank-0 slot
}

void T_NAV_DATA_vFixBadKeepfixIcon(U16 u16Index, U8 u8Version, WAYPOINT* pWaypt) {
  if (u16Index >= NAV_WAYPOINT_SLOTS || pWaypt == nullptr) return;
  // The array is made on the first call and zeroed, so 0 means that no file was seen for a slot;
  // without memory the icon is left unmended too.
  if (s_u8RewriteWaypointFlags == nullptr) {
    s_u8RewriteWaypointFlags = static_cast<U8*>(std::calloc(NAV_WAYPOINT_SLOTS, 1));
    if (s_u8RewriteWaypointFlags == nullptr) return;
  }
  if (u8Version == 2 && pWaypt->u8Status != NAV_KIND_FREE && pWaypt->u8Icon == NAV_ICON_BAD_ICE_HOLE &&
      pWaypt->sName[0] == 'K' && pWaypt->sName[1] == 'F') {
    // This changes the caller's record only; the version noted below is what later gets it saved.
    pWaypt->u8Icon = NAV_ICON_VECTRO_KEEPFIX;
  }
  // The maximum is kept, so files of versions 2 and 3 at one index leave 3 in either order, and
  // that slot is not rewritten.
  if (s_u8RewriteWaypointFlags[u16Index] < u8Version) s_u8RewriteWaypointFlags[u16Index] = u8Version;
}

// pWaypoints must hold NAV_WAYPOINT_SLOTS records, indexed as in the scan.
void T_NAV_DATA_vRewriteFlaggedWaypoints(WAYPOINT* pWaypoints) {
  if (s_u8RewriteWaypointFlags == nullptr) return;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    U8 flag = s_u8RewriteWaypointFlags[i];
    U8 kind = pWaypoints[i].u8Status;
    if (flag != 0 && flag != 3 && kind != NAV_KIND_FREE && kind != NAV_KIND_TEMPORARY) {
      T_NAV_NVRAM_vSaveWaypoint(&pWaypoints[i], static_cast<U16>(i), TRUE);
    }
  }
  std::free(s_u8RewriteWaypointFlags);
  // Null makes a second call return at once and lets a later scan start from zeros.
  s_u8RewriteWaypointFlags = nullptr;
}

void T_NAV_DATA_vForgetFlaggedWaypoints(void) {
  std::free(s_u8RewriteWaypointFlags);
  s_u8RewriteWaypointFlags = nullptr;
}
