// The data manager's search for an equal waypoint among the unit's own slots: what the store's
// copies from peers and the card import ask before they add a waypoint.
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/text/u_wstring.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_twr.h"

namespace {

// Names compared within their 12 bytes: by 16-bit characters up to the 16-bit terminator in the
// 16-bit languages (a Latin name begins with a zero byte there), by bytes up to the terminator
// otherwise.
bool s_bSameName(const char* a, const char* b, U32 u32Bytes) {
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) return std::strncmp(a, b, u32Bytes) == 0;
  for (U32 i = 0; i + 1 < u32Bytes; i += 2) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    if (a[i] == 0 && a[i + 1] == 0) return true;
  }
  return true;
}

bool s_bEqual(const WAYPOINT& c, const WAYPOINT& w) {
  return c.u8Status == w.u8Status && c.bWpNotShared == w.bWpNotShared && c.u8Icon == w.u8Icon &&
         c.u16Depth == w.u16Depth && c.u32DateTime == w.u32DateTime && c.pt.x == w.pt.x && c.pt.y == w.pt.y &&
         s_bSameName(c.sName, w.sName, sizeof c.sName);
}

}  // namespace

// The first saved or man-overboard slot of bank 0 equal to the record in kind, not-shared bit,
// icon, depth, date, position and name (the hide bit is not compared); 0xFFFF when none.
U16 T_NAV_GROUP_u16FindEqualWaypoint(const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return NAV_NO_INDEX;
  const WAYPOINT& w = *pWaypoint;
  if (w.u8Status != NAV_KIND_SAVED && w.u8Status != NAV_KIND_MOB) return NAV_NO_INDEX;
  U16 found = NAV_NO_INDEX;
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE && T_NAV_GROUP_INDEX_bEnabled()) {
    // The slots of equal key from the group-content index, lowest first, each compared.
    if (const std::vector<U16>* slots = T_NAV_GROUP_INDEX_pEqualWaypointSlots(&w)) {
      for (U16 s : *slots) {
        if (s_bEqual(*T_NAV_TWR_pcSlot(0, s), w)) {
          found = s;
          break;
        }
      }
    }
  } else {
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS && found == NAV_NO_INDEX; s++) {
      const WAYPOINT& c = *T_NAV_TWR_pcSlot(0, s);
      if ((c.u8Status == NAV_KIND_SAVED || c.u8Status == NAV_KIND_MOB) && s_bEqual(c, w)) found = static_cast<U16>(s);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return found;
}

// The same for the waypoint in slot index u32Slot (any bank).
U16 T_NAV_GROUP_u16FindWaypoint(U32 u32Slot) {
  const WAYPOINT* p = T_NAV_TWR_pGetNetworkWaypoint(u32Slot, 0);
  if (p == nullptr) return NAV_NO_INDEX;
  const WAYPOINT copy = *p;
  return T_NAV_GROUP_u16FindEqualWaypoint(&copy);
}
