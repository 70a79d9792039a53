// Waypoints in visible groups (see the header).
#include "nav/manager/t_nav_group_visible.h"

#include <atomic>
#include <cstring>

#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"

namespace {

// Works out which waypoint slots are reachable from the root group through groups and routes that
// are not hidden. A rebuild clears the table and the scan flags, then walks the group tree
// recursively, setting an entry for each visible waypoint it meets. The recursion shares its scan
// flags, depth and body marks in static storage, so two scans must not run at once.
constexpr U32 GROUP_SLOTS = 3050;

// Written by the navigation task, read by the view task entry by entry.
std::atomic<BOOLEAN> s_bWaypointInVisibleGroup[NAV_WAYPOINT_SLOTS];
BOOLEAN s_u8GroupScanFlag[GROUP_SLOTS];
U32 s_u32Depth = 0;

// Translates a chain link into its slot in bank 0; null covers both a link that ends the chain and
// a missing bank.
const WAYPOINT* s_pSlot(U16 link) {
  if (!NAV_bIsChainLink(link)) return nullptr;  // 0xCFFF: the root's not-shared chain
  WAYPOINT* pBank = T_NAV_TWR_pBank0();
  return pBank == nullptr ? nullptr : &pBank[NAV_u32GroupSlotOf(link)];
}

// The table covers bank 0 alone, so links with bits 12 or 13 set are dropped. A hidden, free or
// group slot is not marked either, even when a visible group lists it.
void s_vMark(U16 u16Link) {
  if (!NAV_bIsWaypointLink(u16Link) || (u16Link & 0x3000) != 0) return;
  const WAYPOINT* p = T_NAV_pGetWaypoint(u16Link);
  if (p == nullptr || p->bHide || p->u8Status == NAV_KIND_FREE || NAV_bIsGroupKind(p->u8Status)) return;
  s_bWaypointInVisibleGroup[u16Link & 0xFFF] = TRUE;
}

}  // namespace

void T_NAV_GROUP_vCheckWPVisible(U16 u16Group) {
  const WAYPOINT* pHead = s_pSlot(u16Group);
  if (pHead == nullptr || pHead->u8Status != NAV_KIND_GROUP_HEADER) return;
  const U32 u32Slot = NAV_u32GroupSlotOf(u16Group);
  if (u32Slot >= GROUP_SLOTS || s_u8GroupScanFlag[u32Slot] || s_u32Depth >= NAV_GROUP_VISIT_MAX) return;
  // Set before the members are followed, so a group that contains itself through another ends
  // here. The depth limit above returns before this line, which leaves a group turned away by it
  // open to a shorter path.
  s_u8GroupScanFlag[u32Slot] = TRUE;
  const GROUP_HEADER h = NAV_GroupHeaderOf(pHead);
  // Nothing below a hidden group is followed, though its members may still be marked through
  // another, visible group.
  if (h.bHide) return;
  s_u32Depth++;
  // The body chain, each body once (a chain that runs back into itself ends there).
  static BOOLEAN s_abBodySeen[NAV_WAYPOINT_SLOTS];
  U16 au16Bodies[NAV_GROUP_VISIT_MAX];
  U32 u32Bodies = 0;
  for (U16 link = h.u16FirstBodyIndex; link != NAV_NO_INDEX && u32Bodies < NAV_GROUP_VISIT_MAX;) {
    const WAYPOINT* pBody = s_pSlot(link);
    if (pBody == nullptr || pBody->u8Status != NAV_KIND_GROUP_BODY) break;
    const U32 b = NAV_u32GroupSlotOf(link);
    if (s_abBodySeen[b]) break;
    s_abBodySeen[b] = TRUE;
    au16Bodies[u32Bodies++] = static_cast<U16>(b);
    const GROUP_BODY body = NAV_GroupBodyOf(pBody);
    for (U16 item : body.u16Item) {
      if (NAV_bIsGroupLink(item)) {
        T_NAV_GROUP_vCheckWPVisible(item);
      } else if (NAV_bIsRouteLink(item)) {
        const ROUTE* r = T_NAV_pGetRoute(item & 0x37FF);
        if (r == nullptr || r->bHide) continue;
        // Holds a damaged count to the size of the route's point array.
        const U32 n = r->nCount < NAV_MAX_ROUTE_POINTS ? r->nCount : NAV_MAX_ROUTE_POINTS;
        for (U32 p = 0; p < n; p++) s_vMark(r->anWaypoint[p]);
      } else {
        s_vMark(item);
      }
    }
    link = body.u16NextIndex;
  }
  // Clears just the marks this call set; groups further up the recursion still need theirs.
  for (U32 i = 0; i < u32Bodies; i++) s_abBodySeen[au16Bodies[i]] = FALSE;
  s_u32Depth--;
}

void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void) {
  for (auto& e : s_bWaypointInVisibleGroup) e = FALSE;
  std::memset(s_u8GroupScanFlag, 0, sizeof s_u8GroupScanFlag);
  s_u32Depth = 0;
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (root == NAV_NO_INDEX) return;
  T_NAV_GROUP_vCheckWPVisible(root);
}

// Sets a single entry between rebuilds; the next rebuild clears it and decides again from the
// groups.
void T_NAV_GROUP_vSetWaypointVisible(U16 u16Index) {
  if (u16Index < NAV_WAYPOINT_SLOTS) s_bWaypointInVisibleGroup[u16Index] = TRUE;
}

BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32Slot) {
  return u32Slot < NAV_WAYPOINT_SLOTS ? s_bWaypointInVisibleGroup[u32Slot].load() : FALSE;
}
