// The data manager's chart preview: the zoom "INCN" and the items it covers.
#include "nav/manager/t_nav_group_draw.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>

#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"

namespace {

// Works out the zoom that frames the highlighted list item and stores it as "INCN". The id list
// and the set of seen groups are cleared first, then the list is filled from a route's points or
// from a walk through a group and the groups nested in it; the bounding box of the entries with a
// waypoint position gives the zoom. Single waypoints and this unit's tracks get a fixed zoom, and
// a rovelo uses the bounds in its header. The list is static and handed out by pointer, so the
// next computation overwrites it.
NAV_GROUP_MANAGER& g = g_NavGroup;

// The preview: the items whose extent it covers, the centre and what the chart draws.
U16 s_u16ShowGroupListIDs[NAV_GROUP_LIST_MAX];
U32 s_u16ShowGroupListCount = 0;
std::bitset<NAV_WAYPOINT_SLOTS> s_groupsSeen;  // groups already scanned in this computation

constexpr S32 INCN_MIN = 8;
constexpr S32 INCN_MAX = 25;

void s_vAppend(U16 u16Id) {
  // Ids beyond the list's capacity are dropped, so a very large group is framed by its first
  // entries.
  if (s_u16ShowGroupListCount < NAV_GROUP_LIST_MAX) s_u16ShowGroupListIDs[s_u16ShowGroupListCount++] = u16Id;
}

void s_vZoom(S32 s32Incn) { H_DATABASE_bUpdateValueS32(FCID("INCN"), s32Incn, 2); }

}  // namespace

BOOLEAN T_NAV_GROUP_bWaypointPosition(U16 u16Id, POINT* pPt) {
  if (!NAV_bIsWaypointLink(u16Id)) return FALSE;
  const WAYPOINT* w = NAV_u32Bank(u16Id) == 0
                          ? &T_NAV_TWR_pBank0()[NAV_u32Slot(u16Id)]
                          : T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(u16Id), static_cast<int>(NAV_u32Bank(u16Id)));
  if (w == nullptr) return FALSE;
  // Only these three kinds carry a position worth framing; for a slot of another kind the caller's
  // point stays untouched.
  if (w->u8Status != NAV_KIND_SAVED && w->u8Status != NAV_KIND_TEMPORARY && w->u8Status != NAV_KIND_MOB) return FALSE;
  *pPt = w->pt;
  return TRUE;
}

U16 T_NAV_GROUP_u16UnitID(void) { return T_NAV_GROUP_DATA_u16Getu7UnitID(); }
U16 T_NAV_GROUP_u16DefaultDirectory(void) { return T_NAV_GROUP_DATA_nGetDefaultGroup(); }
U16 T_NAV_GROUP_u16RootGroup(void) { return T_NAV_GROUP_DATA_nGetRootGroup(); }
void T_NAV_GROUP_vMakeDefault(U16 u16Group) { T_NAV_GROUP_DATA_bSetDefaultGroup(u16Group); }

namespace {
bool s_bWaypointAt(U16 u16Id, POINT* pPt) { return T_NAV_GROUP_bWaypointPosition(u16Id, pPt) != FALSE; }

// Follows a group's header to its first body. The body is copied out before its kind is checked,
// so both outputs are valid only when the result is true.
bool s_bFirstBody(U16 u16Group, U16* pBodyLink, GROUP_BODY* pBody) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(u16Group);
  if (p == nullptr) return false;
  const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
  if (h.u8Status != NAV_KIND_GROUP_HEADER || h.u16FirstBodyIndex == NAV_GROUP_NO_ITEM) return false;
  GROUP_SLOT* b = T_NAV_pGetGroupSlot(h.u16FirstBodyIndex);
  if (b == nullptr) return false;
  *pBody = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(b));
  if (pBody->u8Status != NAV_KIND_GROUP_BODY) return false;
  *pBodyLink = h.u16FirstBodyIndex;
  return true;
}

U32 s_u32LeadingZeros(U32 u32) { return static_cast<U32>(std::countl_zero(u32)); }

}  // namespace

U32 T_NAV_GROUP_u32PreviewList(const U16** ppList) {
  if (ppList != nullptr) *ppList = s_u16ShowGroupListIDs;
  return s_u16ShowGroupListCount;
}

void T_NAV_GROUP_vShowGroupList(U16 u16Group) {
  // Each group contributes once per computation; nesting is walked with a stack of our own.
  struct FRAME {
    GROUP_BODY body;
    U32 place;
  };
  // Each group is pushed at most once, so one frame per slot is enough for the deepest nesting.
  // The stack is static, which means the walk must not be entered again while it runs.
  static FRAME s_stack[NAV_WAYPOINT_SLOTS];
  U32 depth = 0;
  auto push = [&](U16 group) {
    if (!NAV_bIsGroupLink(group)) return;
    const U32 slot = NAV_u32GroupSlotOf(group);
    if (s_groupsSeen[slot]) return;
    // Marked before its body is read, so a group that contains itself or one of its ancestors is
    // not walked again. The marks are cleared in T_NAV_GROUP_vComputeChartScale, not here.
    s_groupsSeen[slot] = true;
    U16 bodyLink = NAV_GROUP_NO_ITEM;
    GROUP_BODY body = {};
    if (!s_bFirstBody(group, &bodyLink, &body)) return;
    if (body.u16NextIndex == group || body.u16NextIndex == bodyLink) {
      // The chain loops on itself: it is cut there.
      GROUP_SLOT* p = T_NAV_pGetGroupSlot(bodyLink);
      GROUP_SLOT copy;
      std::memcpy(&copy, p, sizeof copy);
      copy.body.u16NextIndex = NAV_GROUP_NO_ITEM;
      T_NAV_bSetGroupSlot(bodyLink, &copy);
      return;
    }
    if (depth < NAV_WAYPOINT_SLOTS) s_stack[depth++] = FRAME{body, 0};
  };
  push(u16Group);
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  while (depth > 0 && s_u16ShowGroupListCount < NAV_GROUP_LIST_MAX) {
    FRAME& f = s_stack[depth - 1];
    if (f.place >= 12) {
      depth--;
      continue;
    }
    // The place moves on before a nested group is pushed, so the parent resumes at its next item
    // once the child's frame is popped.
    const U16 id = f.body.u16Item[f.place++];
    if (id == NAV_GROUP_NO_ITEM) continue;
    if (NAV_bIsGroupLink(id)) {
      push(id);
    } else if (NAV_bIsWaypointLink(id) || NAV_bIsRouteLink(id) || (NAV_bIsTrackLink(id) && (id & 0x17C0) == unit) ||
               NAV_bIsRoveloLink(id)) {
      // Routes, tracks and rovelos are listed by id, but only waypoints yield a position, so the
      // others do not widen the extent.
      s_vAppend(id);
    }
  }
}

void T_NAV_GROUP_vComputeCenterPosition(POINT* pCentre, POINT* pMin, POINT* pMax) {
  bool any = false;
  POINT lo = {}, hi = {};
  for (U32 i = 0; i < s_u16ShowGroupListCount; i++) {
    POINT pt = {};
    if (!s_bWaypointAt(s_u16ShowGroupListIDs[i], &pt)) continue;
    if (!any) {
      lo = hi = pt;
      any = true;
      continue;
    }
    if (pt.x < lo.x) lo.x = pt.x;
    if (pt.y < lo.y) lo.y = pt.y;
    if (pt.x > hi.x) hi.x = pt.x;
    if (pt.y > hi.y) hi.y = pt.y;
  }
  // With no position found the outputs keep what the caller put there, so callers check for one
  // beforehand.
  if (!any) return;
  if (pMin != nullptr) *pMin = lo;
  if (pMax != nullptr) *pMax = hi;
  if (pCentre != nullptr) {
    // The sum is formed in 64 bits because two large 32-bit coordinates, such as 2000000000 and
    // 1000000000, would overflow.
    pCentre->x = static_cast<S32>((static_cast<S64>(lo.x) + hi.x) / 2);
    pCentre->y = static_cast<S32>((static_cast<S64>(lo.y) + hi.y) / 2);
  }
}

S32 T_NAV_GROUP_s32ZoomForExtent(S64 s64Dx, S64 s64Dy) {
  // A zero extent is taken as one metre: the members on one parallel (or one meridian, or one
  // point) are framed by the other side's extent alone, not shown at the coarsest scale.
  const U64 dx = s64Dx > 1 ? static_cast<U64>(s64Dx) : 1, dy = s64Dy > 1 ? static_cast<U64>(s64Dy) : 1;
  // The quotient halves when the extent doubles, which adds one leading zero and so one zoom step.
  // With both extents 100000, qx is 2217 (20 leading zeros) and qy is 1279 (21), so the larger,
  // 21, is taken to fit both sides. An extent large enough to make a quotient 0 gives 32 and is
  // cut to 25.
  const U32 qx = static_cast<U32>(((static_cast<U64>(423) << 20) / dx) >> 1);
  const U32 qy = static_cast<U32>(((static_cast<U64>(244) << 20) / dy) >> 1);
  S32 k = static_cast<S32>(std::max(s_u32LeadingZeros(qx), s_u32LeadingZeros(qy)));
  if (k < INCN_MIN) k = INCN_MIN;
  if (k > INCN_MAX) k = INCN_MAX;
  return k;
}

void T_NAV_GROUP_vComputeChartScale(void) {
  // Cleared before the early returns, so a highlight outside the list, a waypoint or a track
  // leaves an empty preview list.
  s_u16ShowGroupListCount = 0;
  s_groupsSeen.reset();
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return;
  const U16 id = g.u16ShowItemIDs[g.u16HighlightIndex];
  POINT lo = {}, hi = {};
  if (NAV_bIsRouteLink(id)) {
    const ROUTE* r = T_NAV_pGetRoute(id & 0x07FF);
    if (r == nullptr) return;
    // A damaged count is cut to the array size so that the loop stays within anWaypoint.
    const U32 n = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
    for (U32 i = 0; i < n; i++)
      if (r->anWaypoint[i] < 0x4000 && (r->anWaypoint[i] & 0x0FFF) < NAV_WAYPOINT_SLOTS) s_vAppend(r->anWaypoint[i]);
  } else if (NAV_bIsGroupLink(id)) {
    T_NAV_GROUP_vShowGroupList(id);
  } else if (NAV_bIsWaypointLink(id)) {
    s_vZoom(16);
    return;
  } else if (NAV_bIsTrackLink(id) && (id & 0x17C0) == T_NAV_GROUP_DATA_u16Getu7UnitID()) {
    s_vZoom(15);
    return;
  } else if (NAV_bIsRoveloLink(id)) {
    const ROVELO* v = T_NAV_TWR_pRoveloSlot(id & 0x1FF);
    if (v == nullptr || v->tHeader.nCount == 0) return;
    // The stored bounds are widened on each side by half the start icon's width, so that the box
    // leaves room for an icon on its edge.
    const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&roveloStart_icon) / 2);
    lo = {v->tHeader.ptLowerLeft.x - half, v->tHeader.ptLowerLeft.y - half};
    hi = {v->tHeader.ptUpperRight.x + half, v->tHeader.ptUpperRight.y + half};
    s_u16ShowGroupListCount = v->tHeader.nCount > NAV_MAX_ROVELO_POINTS ? NAV_MAX_ROVELO_POINTS : v->tHeader.nCount;
    s_vZoom(T_NAV_GROUP_s32ZoomForExtent(static_cast<S64>(hi.x) - lo.x, static_cast<S64>(hi.y) - lo.y));
    return;
  } else {
    return;
  }
  if (s_u16ShowGroupListCount == 0) return;
  // At least one entry must have a position. Otherwise lo and hi would stay at zero and a group
  // holding only tracks would store the closest zoom, 8.
  bool any = false;
  for (U32 i = 0; i < s_u16ShowGroupListCount && !any; i++) {
    POINT pt = {};
    any = s_bWaypointAt(s_u16ShowGroupListIDs[i], &pt);
  }
  if (!any) return;
  T_NAV_GROUP_vComputeCenterPosition(nullptr, &lo, &hi);
  s_vZoom(T_NAV_GROUP_s32ZoomForExtent(static_cast<S64>(hi.x) - lo.x, static_cast<S64>(hi.y) - lo.y));
}

