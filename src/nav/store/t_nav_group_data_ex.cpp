// The group tree on a data space (a selection or a card being read): groups and links changed in
// the space, the integrity test of a tree, the merge of an imported group into the unit's tree and
// the adding of a space's items that no group of it reaches.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_data_ex.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_space.h"

namespace {

// Edits, checks and merges group trees kept in a data space, where a header slot leads to a chain
// of body slots, twelve links to a body, in the same array as the waypoints. The editing functions
// pass a null space on to the unit's own function; otherwise they take the RES_NAV_DATA lock, work
// on copies of group slots and write them back through the store. The root's shared chain can run
// on through link 0xCFFF into its not-shared chain. Walks mark the slots they have met, so a
// looped tree ends the walk. The merge and the scan for unreached items read the space and write
// to the unit, reusing equal waypoints found there.
void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

// Slots of a space, or of the unit's bank 0 with null. A group link or 0xCFFF (slot 2999).
WAYPOINT* s_pSlot(NAV_DATA_SPACE* d, U16 link) {
  // 0xCFFF has to be let through by name, since the chain walks meet it as a next link and must
  // reach slot 2999 with it.
  if (link != NAV_LINK_SHARE_LOCK && !NAV_bIsGroupLink(link)) return nullptr;
  const U32 slot = NAV_u32GroupSlotOf(link);
  if (d == nullptr) return &T_NAV_TWR_pBank0()[slot];
  if (d->pWaypoint == nullptr || slot >= d->u16WaypointCount) return nullptr;
  return &d->pWaypoint[slot];
}
// A link with no slot gives false here, which makes this the guard to call before s_head or
// s_body.
bool s_bKind(NAV_DATA_SPACE* d, U16 link, U8 kind) {
  const WAYPOINT* p = s_pSlot(d, link);
  return p != nullptr && p->u8Status == kind;
}
bool s_bHeader(NAV_DATA_SPACE* d, U16 link) { return s_bKind(d, link, NAV_KIND_GROUP_HEADER); }
bool s_bBody(NAV_DATA_SPACE* d, U16 link) { return s_bKind(d, link, NAV_KIND_GROUP_BODY); }
// Needs s_bHeader to have held for the link, as a null slot is not caught here. The result is a
// copy: a change to it reaches the space through s_bWriteHeader.
GROUP_HEADER s_head(NAV_DATA_SPACE* d, U16 link) { return NAV_GroupHeaderOf(s_pSlot(d, link)); }
GROUP_BODY s_body(NAV_DATA_SPACE* d, U16 link) { return NAV_GroupBodyOf(s_pSlot(d, link)); }

// The writers of a space refuse 0xCFFF: slot 2999 is written through its group link.
U16 s_u16Writable(U16 link) {
  return link == NAV_LINK_SHARE_LOCK ? static_cast<U16>(NAV_LINK_GROUP_BASE + NAV_SHARE_LOCK_SLOT) : link;
}
bool s_bWriteBody(NAV_DATA_SPACE* d, U16 link, const GROUP_BODY& b) {
  GROUP_SLOT slot;
  slot.body = b;
  return T_NAV_bSetGroupSlotEX(d, s_u16Writable(link), &slot) != FALSE;
}
bool s_bWriteHeader(NAV_DATA_SPACE* d, U16 link, const GROUP_HEADER& h) {
  GROUP_SLOT slot;
  slot.header = h;
  return T_NAV_bSetGroupSlotEX(d, s_u16Writable(link), &slot) != FALSE;
}
bool s_bEmpty(const GROUP_BODY& b) {
  for (U16 item : b.u16Item)
    if (item != NAV_NO_INDEX) return false;
  return true;
}

// A waypoint of the space: bank 0 of the space, a slot it holds, kind saved, temporary or man
// overboard (the unit: any bank, as the store resolves it).
const WAYPOINT* s_pWaypoint(NAV_DATA_SPACE* d, U16 link) {
  if (!NAV_bIsWaypointLink(link)) return nullptr;
  const WAYPOINT* p = nullptr;
  if (d == nullptr) {
    p = T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(link), static_cast<int>(NAV_u32Bank(link)));
  } else if (d->pWaypoint != nullptr && link < d->u16WaypointCount) {
    p = &d->pWaypoint[link];
  }
  // The range test takes in the kinds from saved to man overboard, so group headers, bodies and
  // free slots found under a waypoint link come back as null.
  return p != nullptr && p->u8Status >= NAV_KIND_SAVED && p->u8Status <= NAV_KIND_MOB ? p : nullptr;
}
ROUTE* s_pRouteSlot(NAV_DATA_SPACE* d, U16 link) {
  if (!NAV_bIsRouteLink(link)) return nullptr;
  // The mask clears bits 15, 14 and 11 and keeps the rest as the route number, which for a space
  // is then held against both its route count and NAV_MAX_ROUTES.
  const U32 n = link & 0x37FF;
  if (d == nullptr) return T_NAV_pGetRoute(n);
  return d->pRoute != nullptr && n < d->u16RouteCount && n < NAV_MAX_ROUTES ? &d->pRoute[n] : nullptr;
}
ROUTE* s_pRoute(NAV_DATA_SPACE* d, U16 link) {
  ROUTE* r = s_pRouteSlot(d, link);
  // A route slot with neither points nor a date counts as free. A dated route without points is in
  // use, so points can be added to it.
  return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) ? r : nullptr;
}

// Whether a link names something the space holds.
bool s_bHolds(NAV_DATA_SPACE* d, U16 link) {
  // The space must not be null once a track or rovelo link gets this far, because their counts are
  // read from it. Both callers have handed a null space to the unit's function before.
  if (s_pWaypoint(d, link) != nullptr) return true;
  if (NAV_bIsGroupLink(link)) return s_bHeader(d, link);
  if (NAV_bIsRouteLink(link)) return s_pRoute(d, link) != nullptr;
  if (NAV_bIsTrackLink(link)) return (link & 0x3Fu) < d->u16TrackCount;
  if (NAV_bIsRoveloLink(link)) return (link & 0x3Fu) < d->u16RoveloCount;
  return false;
}
bool s_bNotShared(NAV_DATA_SPACE* d, U16 link) {
  // Links to tracks and rovelos carry no such bit here and count as shared.
  if (const WAYPOINT* w = s_pWaypoint(d, link)) return w->bWpNotShared != 0;
  if (NAV_bIsGroupLink(link) && s_bHeader(d, link)) return s_pSlot(d, link)->bWpNotShared != 0;
  if (const ROUTE* r = s_pRoute(d, link)) return r->bRtNotShared != 0;
  return false;
}
U16 s_u16Root(NAV_DATA_SPACE* d) {
  const GROUP_SLOT* root = T_NAV_pGetRootGroupSlotEX(d);
  if (root == nullptr) return NAV_NO_INDEX;
  // The root slot lies in the space's waypoint array, so the pointer difference is its slot
  // number: a root in slot 5 gives the group base plus 5. The space must not be null.
  return static_cast<U16>(NAV_LINK_GROUP_BASE + (reinterpret_cast<const WAYPOINT*>(root) - d->pWaypoint));
}

}  // namespace

// ---------------------------------------------------------------- groups of a space
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, GROUP_HEADER* pNewGroup) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_nNewGroup(pNewGroup);
  if (pNewGroup == nullptr || pNewGroup->u8Status != NAV_KIND_GROUP_HEADER) return NAV_NO_INDEX;
  s_lock();
  // The not-shared bit goes to the allocator, which picks the slot by it. Nothing here links the
  // new group to a parent; that takes a T_NAV_GROUP_DATA_bAddLinkEX call with the returned link.
  const U16 link = T_NAV_nAllocGroupSlotEX(pData, pNewGroup->bWpNotShared);
  if (link != NAV_NO_INDEX && !s_bWriteHeader(pData, link, *pNewGroup)) {
    // A slot whose header could not be written is given back, so a failed call keeps no slot.
    T_NAV_vFreeGroupSlotEX(pData, link);
    s_unlock();
    return NAV_NO_INDEX;
  }
  s_unlock();
  return link;
}

BOOLEAN T_NAV_GROUP_DATA_bModifyGroupEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, GROUP_HEADER* pGroup) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bModifyGroup(u16IndexGroup, pGroup);
  if (pGroup == nullptr || pGroup->u8Status != NAV_KIND_GROUP_HEADER || !NAV_bIsGroupLink(u16IndexGroup)) return FALSE;
  s_lock();
  // The whole header is replaced, first body index included. Start from the group's current
  // header, or the group loses its way to its chain.
  const bool ok = s_bHeader(pData, u16IndexGroup) && s_bWriteHeader(pData, u16IndexGroup, *pGroup);
  s_unlock();
  return ok ? TRUE : FALSE;
}

namespace {
// Deletes nested groups before the group's own header. Headers and bodies share the one met list,
// as a slot holds one or the other. If A holds B and B holds A, deleting A marks A, enters B,
// finds A met and returns, frees B and then A.
void s_vDeleteGroup(NAV_DATA_SPACE* d, U16 group, std::vector<bool>& met) {
  const U32 head = NAV_u32GroupSlotOf(group);
  if (met[head]) return;
  met[head] = true;
  for (U16 link = s_head(d, group).u16FirstBodyIndex; s_bBody(d, link) && !met[NAV_u32GroupSlotOf(link)];) {
    met[NAV_u32GroupSlotOf(link)] = true;
    // A copy, because the nested deletes below free slots of the space while this body's items and
    // next link are still needed.
    const GROUP_BODY b = s_body(d, link);
    for (U16 item : b.u16Item)
      if (NAV_bIsGroupLink(item) && s_bHeader(d, item)) s_vDeleteGroup(d, item, met);
    link = b.u16NextIndex;
  }
  T_NAV_vFreeGroupSlotEX(d, group);
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bDeleteGroup(u16IndexGroup);
  if (!NAV_bIsGroupLink(u16IndexGroup)) return FALSE;
  s_lock();
  if (!s_bHeader(pData, u16IndexGroup)) {
    s_unlock();
    return FALSE;
  }
  // One list serves the whole recursion; a fresh one per group would let two groups that hold each
  // other recurse without end.
  std::vector<bool> met(NAV_WAYPOINT_SLOTS, false);
  s_vDeleteGroup(pData, u16IndexGroup, met);
  s_unlock();
  return TRUE;
}

// ---------------------------------------------------------------- links of a space
GROUP_BODY NAV_GROUP_NewBody(bool bNotShared, U16 u16Next, U16 u16First) {
  GROUP_BODY b;
  std::memset(&b, 0, sizeof b);
  b.u8Status = NAV_KIND_GROUP_BODY;
  b.bWpNotShared = bNotShared ? 1 : 0;
  b.u16NextIndex = u16Next;
  // Blank is 0xFFFF, not zero: a place left at the zero from memset would read as a link to
  // waypoint slot 0.
  for (U16& item : b.u16Item) item = NAV_NO_INDEX;
  b.u16Item[0] = u16First;
  return b;
}

// Needs the lock held by the caller, since it works with a visit list kept outside this function
// and, with bCut, may write to the space. When bPresent is set the walk stopped at once, so the
// other results are not those of a full walk.
NAV_GROUP_ADD_WALK T_NAV_GROUP_DATA_tAddWalk(NAV_DATA_SPACE* pData, U16 u16Start, U16 u16Link, bool bCut) {
  NAV_GROUP_ADD_WALK w = {false, false, NAV_NO_INDEX, NAV_NO_INDEX, -1};
  // The list must start afresh for this chain, or bodies visited by an earlier walk would be taken
  // for a loop.
  T_NAV_GROUP_DATA_vResetBodyVisits(u16Start);
  for (U16 link = u16Start; link != NAV_NO_INDEX;) {
    if (!s_bBody(pData, link)) {
      w.bRefused = true;
      break;
    }
    GROUP_BODY b = s_body(pData, link);
    // A body that names itself as next is refused before its places are looked at, so neither a
    // match nor a blank place is taken from it.
    if (NAV_bIsChainLink(b.u16NextIndex) && NAV_u32GroupSlotOf(b.u16NextIndex) == NAV_u32GroupSlotOf(link)) {
      w.bRefused = true;
      break;
    }
    for (int i = 0; i < 12; i++) {
      if (b.u16Item[i] == u16Link) {
        w.bPresent = true;
        return w;
      }
      // The first blank place is remembered but the walk goes on, because the link may still stand
      // further along. With a blank at place 3 of the first body and the link in the second, the
      // result is bPresent.
      if (b.u16Item[i] == NAV_NO_INDEX && w.nBlankPlace < 0) {
        w.u16BlankBody = link;
        w.nBlankPlace = i;
      }
    }
    w.u16Last = link;
    // Stopping ahead of 0xCFFF keeps a walk of the shared chain out of the not-shared one. The
    // test is on the next link, so a walk that starts at 0xCFFF still reads that body.
    if (b.u16NextIndex == NAV_NO_INDEX || b.u16NextIndex == NAV_LINK_SHARE_LOCK) break;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, b.u16NextIndex)) {
      if (!bCut) {
        w.bRefused = true;
        break;
      }
      b.u16NextIndex = NAV_NO_INDEX;  // cut where the chain runs into a body met before
      s_bWriteBody(pData, link, b);
      break;
    }
    link = b.u16NextIndex;
  }
  return w;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, U16 u16Link) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bAddLink(u16IndexGroup, u16Link);
  if (NAV_bIsRouteLink(u16IndexGroup)) return T_NAV_GROUP_DATA_bRouteAddLinkEX(pData, u16IndexGroup, u16Link);
  // A group may not hold itself directly. Longer circles, such as A in B in A, are not looked for
  // here; the integrity test finds those.
  if (!NAV_bIsGroupLink(u16IndexGroup) || u16Link == u16IndexGroup) return FALSE;
  s_lock();
  // The link must name something present in this space, so that the tree does not gain a link that
  // leads nowhere.
  if (!s_bHeader(pData, u16IndexGroup) || !s_bHolds(pData, u16Link)) {
    s_unlock();
    return FALSE;
  }
  GROUP_HEADER head = s_head(pData, u16IndexGroup);
  const bool isRoot = u16IndexGroup == s_u16Root(pData);
  U16 start = head.u16FirstBodyIndex;
  // A not-shared item of the root goes to the chain that begins at 0xCFFF when that body exists,
  // otherwise to the chain the header names. The search for a duplicate covers the chain chosen
  // here.
  if (isRoot && s_bNotShared(pData, u16Link) && s_bBody(pData, NAV_LINK_SHARE_LOCK)) start = NAV_LINK_SHARE_LOCK;
  const NAV_GROUP_ADD_WALK walk = T_NAV_GROUP_DATA_tAddWalk(pData, start, u16Link, true);
  if (walk.bPresent) {
    s_unlock();
    return FALSE;
  }
  const U16 last = walk.u16Last, blankBody = walk.u16BlankBody;
  const int blankPlace = walk.nBlankPlace;
  const bool refused = walk.bRefused;
  // Places emptied by T_NAV_GROUP_DATA_bRemoveLinkEX are filled before the chain grows. If place 2
  // of a twelve-link body was cleared, the new link goes there and no slot is allocated.
  if (blankPlace >= 0) {
    GROUP_BODY b = s_body(pData, blankBody);
    b.u16Item[blankPlace] = u16Link;
    const bool ok = s_bWriteBody(pData, blankBody, b);
    s_unlock();
    return ok ? TRUE : FALSE;
  }
  if (refused) {
    s_unlock();
    return FALSE;
  }
  // The new body takes its half from the last body of the chain, or from the header when there is
  // none yet, so a chain keeps to one half.
  const bool notShared = last == NAV_NO_INDEX ? head.bWpNotShared != 0 : s_body(pData, last).bWpNotShared != 0;
  const U16 added = T_NAV_nAllocGroupSlotEX(pData, notShared);
  if (added == NAV_NO_INDEX) {
    s_unlock();
    return FALSE;
  }
  // The new body keeps the chain's way on to the root's not-shared chain.
  const U16 lastNext = last == NAV_NO_INDEX ? NAV_NO_INDEX : s_body(pData, last).u16NextIndex;
  // Two cases lead on to 0xCFFF: the last body already pointed there, or the root had no shared
  // body yet. In the first, a full A -> 0xCFFF becomes A -> new -> 0xCFFF; without this the
  // not-shared chain would drop out of the root's walk.
  const bool toShareLock = lastNext == NAV_LINK_SHARE_LOCK ||
                           (last == NAV_NO_INDEX && isRoot && !notShared && s_bBody(pData, NAV_LINK_SHARE_LOCK));
  // The new body is written with its next link in place before the header or the last body is
  // pointed at it.
  s_bWriteBody(pData, added, NAV_GROUP_NewBody(notShared, toShareLock ? NAV_LINK_SHARE_LOCK : NAV_NO_INDEX, u16Link));
  if (last == NAV_NO_INDEX) {
    head.u16FirstBodyIndex = added;
    s_bWriteHeader(pData, u16IndexGroup, head);
  } else {
    GROUP_BODY lb = s_body(pData, last);
    lb.u16NextIndex = added;
    s_bWriteBody(pData, last, lb);
  }
  s_unlock();
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, U16 u16Link) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bRemoveLink(u16IndexGroup, u16Link);
  if (NAV_bIsRouteLink(u16IndexGroup)) return T_NAV_GROUP_DATA_bRouteRemoveLinkEX(pData, u16IndexGroup, u16Link);
  // 0xFFFF marks a blank place, so searching for it would match the first gap instead of a link.
  if (!NAV_bIsGroupLink(u16IndexGroup) || u16Link == NAV_NO_INDEX) return FALSE;
  s_lock();
  if (!s_bHeader(pData, u16IndexGroup)) {
    s_unlock();
    return FALSE;
  }
  std::vector<bool> met(NAV_WAYPOINT_SLOTS, false);
  U16 prev = NAV_NO_INDEX;
  // The walk does not stop at 0xCFFF, as s_bBody accepts that link too. For the root both the
  // shared and the not-shared chain are searched in one pass.
  for (U16 link = s_head(pData, u16IndexGroup).u16FirstBodyIndex; s_bBody(pData, link);) {
    if (met[NAV_u32GroupSlotOf(link)]) break;
    met[NAV_u32GroupSlotOf(link)] = true;
    GROUP_BODY b = s_body(pData, link);
    for (U16& item : b.u16Item) {
      // The first match ends the search, and the places behind it do not move up: a removal leaves
      // a gap for a later add.
      if (item != u16Link) continue;
      item = NAV_NO_INDEX;
      if (s_bEmpty(b)) {
        // An empty body leaves its chain and its slot is freed.
        if (prev == NAV_NO_INDEX) {
          GROUP_HEADER h = s_head(pData, u16IndexGroup);
          // With header -> A -> B and A emptied, the header now names B. If A was the last body,
          // its 0xFFFF is copied and the group has no body.
          h.u16FirstBodyIndex = b.u16NextIndex;
          s_bWriteHeader(pData, u16IndexGroup, h);
        } else {
          GROUP_BODY pb = s_body(pData, prev);
          pb.u16NextIndex = b.u16NextIndex;
          s_bWriteBody(pData, prev, pb);
        }
        // Freed after the chain has been led past it, and through the group link, as 0xCFFF is no
        // link the writers take.
        T_NAV_vFreeGroupSlotEX(pData, s_u16Writable(link));
      } else {
        s_bWriteBody(pData, link, b);
      }
      s_unlock();
      return TRUE;
    }
    prev = link;
    link = b.u16NextIndex;
  }
  s_unlock();
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexGroup, U16 u16Remove, U16 u16Add) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bReplaceLink(u16IndexGroup, u16Remove, u16Add);
  // As in the removal, 0xFFFF would match a blank place.
  if (!NAV_bIsGroupLink(u16IndexGroup) || u16Remove == NAV_NO_INDEX) return FALSE;
  s_lock();
  // The new link is checked before the old one is searched for, so a refused replacement leaves
  // the group as it was.
  if (!s_bHeader(pData, u16IndexGroup) || !s_bHolds(pData, u16Add) || u16Add == u16IndexGroup) {
    s_unlock();
    return FALSE;
  }
  std::vector<bool> met(NAV_WAYPOINT_SLOTS, false);
  for (U16 link = s_head(pData, u16IndexGroup).u16FirstBodyIndex; s_bBody(pData, link);) {
    if (met[NAV_u32GroupSlotOf(link)]) break;
    met[NAV_u32GroupSlotOf(link)] = true;
    GROUP_BODY b = s_body(pData, link);
    for (U16& item : b.u16Item) {
      if (item != u16Remove) continue;
      // Written into the same place, so the item keeps its position in the group, which a removal
      // followed by an add would not ensure.
      item = u16Add;
      const bool ok = s_bWriteBody(pData, link, b);
      s_unlock();
      return ok ? TRUE : FALSE;
    }
    link = b.u16NextIndex;
  }
  s_unlock();
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexRoute, U16 u16Waypoint) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bRouteAddLink(u16IndexRoute, u16Waypoint);
  s_lock();
  ROUTE* r = s_pRoute(pData, u16IndexRoute);
  // The route must be in use already, and the bound on the waypoint keeps out links to other
  // banks. The count test leaves room for one more point in anWaypoint.
  bool ok = r != nullptr && u16Waypoint < NAV_WAYPOINT_SLOTS && s_pWaypoint(pData, u16Waypoint) != nullptr &&
            r->nCount < NAV_MAX_ROUTE_POINTS;
  // A point repeated right after itself is refused; a route may pass a waypoint again later
  // (a round trip ends where it began), so an earlier place holding it does not count.
  if (ok && r->nCount > 0) ok = r->anWaypoint[r->nCount - 1] != u16Waypoint;
  if (ok) {
    // The route is changed in place through the pointer into the space, which is why the lock is
    // held from the lookup on. With points A, B a further A is taken, while a further B has been
    // refused above.
    r->anWaypoint[r->nCount] = u16Waypoint;
    r->nCount = r->nCount + 1;
  }
  s_unlock();
  return ok ? TRUE : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLinkEX(NAV_DATA_SPACE* pData, U16 u16IndexRoute, U16 u16Waypoint) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bRouteRemoveLink(u16IndexRoute, u16Waypoint);
  s_lock();
  ROUTE* r = s_pRoute(pData, u16IndexRoute);
  U32 at = 0;
  // The stored count is cut to the array's size, so a route with too large a count is not read
  // past its end.
  const U32 count = r == nullptr ? 0 : std::min<U32>(r->nCount, NAV_MAX_ROUTE_POINTS);
  while (at < count && r->anWaypoint[at] != u16Waypoint) at++;
  // This covers a missing route as well: its count is 0, so the search ends at 0 and r is not
  // used.
  if (at == count) {
    s_unlock();
    return FALSE;
  }
  // Later points move down one and the place left over is zeroed: A, B, C without B becomes A, C
  // with count 2. One call takes out the first occurrence; A, B, A without A gives B, A.
  for (U32 i = at; i + 1 < count; i++) r->anWaypoint[i] = r->anWaypoint[i + 1];
  r->anWaypoint[count - 1] = 0;
  r->nCount = count - 1;
  s_unlock();
  return TRUE;
}

// ---------------------------------------------------------------- integrity
namespace {
// The marks last for the whole test, not for one branch: a group or a body reached twice from
// different places fails just as a loop does. A null space stands for the unit.
struct INTEGRITY {
  NAV_DATA_SPACE* pData;
  std::vector<bool> headers = std::vector<bool>(NAV_WAYPOINT_SLOTS, false);
  std::vector<bool> bodies = std::vector<bool>(NAV_WAYPOINT_SLOTS, false);
};

bool s_bIntegral(INTEGRITY& t, U16 group, U32 depth) {
  NAV_DATA_SPACE* d = t.pData;
  // The depth limit bounds the recursion on groups nested very deep even where no slot repeats.
  if (depth >= NAV_GROUP_VISIT_MAX || !NAV_bIsGroupLink(group) || !s_bHeader(d, group)) return false;
  // Marked before the items are read, so a group that holds itself, directly or through others, is
  // found already marked.
  t.headers[NAV_u32GroupSlotOf(group)] = true;
  for (U16 link = s_head(d, group).u16FirstBodyIndex; link != NAV_NO_INDEX;) {
    // A space too small for slot 2999 has no not-shared chain: the shared chain ends there.
    if (d != nullptr && link == NAV_LINK_SHARE_LOCK && d->u16WaypointCount <= NAV_SHARE_LOCK_SLOT) break;
    // Fails for a next link that leads to no body and for a body another chain, or this one, has
    // used already.
    if (!s_bBody(d, link) || t.bodies[NAV_u32GroupSlotOf(link)]) return false;
    t.bodies[NAV_u32GroupSlotOf(link)] = true;
    const GROUP_BODY b = s_body(d, link);
    if (NAV_bIsChainLink(b.u16NextIndex) && NAV_u32GroupSlotOf(b.u16NextIndex) == NAV_u32GroupSlotOf(link)) return false;
    for (U16 item : b.u16Item) {
      if (item == NAV_NO_INDEX) continue;
      if (NAV_bIsWaypointLink(item)) {
        if (s_pWaypoint(d, item) == nullptr) return false;
      } else if (NAV_bIsGroupLink(item)) {
        if (t.headers[NAV_u32GroupSlotOf(item)] || !s_bIntegral(t, item, depth + 1)) return false;
      } else if (NAV_bIsRouteLink(item)) {
        const ROUTE* r = s_pRoute(d, item);
        // Stricter than s_pRoute, which accepts an undated route that has points. The bound on the
        // count must come before the loop that reads the points.
        if (r == nullptr || r->nCount > NAV_MAX_ROUTE_POINTS || r->u32DateTime == 0) return false;
        for (U32 p = 0; p < r->nCount; p++)
          if (s_pWaypoint(d, r->anWaypoint[p]) == nullptr) return false;
      }
    }
    link = b.u16NextIndex;
  }
  return true;
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(NAV_DATA_SPACE* pData, U16 u16GroupID) {
  // Tested first because s_u16Root subtracts the waypoint array from the root's address.
  if (pData != nullptr && pData->pWaypoint == nullptr) return FALSE;
  s_lock();
  const U16 root = pData == nullptr ? T_NAV_GROUP_DATA_nGetRootGroup() : s_u16Root(pData);
  bool ok = false;
  if (u16GroupID == NAV_NO_INDEX) {
    // Naming no group is right just when there is no root: with a root present, 0xFFFF fails.
    ok = root == NAV_NO_INDEX;
  } else {
    INTEGRITY t;
    t.pData = pData;
    ok = s_bIntegral(t, u16GroupID, 0);
  }
  s_unlock();
  return ok ? TRUE : FALSE;
}

// ---------------------------------------------------------------- merge into the unit
namespace {
// The unit's waypoint equal to a space's waypoint (as saved, or man overboard), found or added;
// 0xFFFF when the bank is full.
U16 s_u16LocalWaypoint(const WAYPOINT& src) {
  WAYPOINT w = src;
  // The kind is settled before the search because equality includes it. A temporary waypoint is
  // thus looked up and stored as saved, and importing the same waypoint again finds the earlier
  // copy.
  w.u8Status = src.u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
  const U16 found = T_NAV_GROUP_u16FindEqualWaypoint(&w);
  return found != NAV_NO_INDEX ? found : T_NAV_nAddWaypoint(&w, TRUE);
}

bool s_bMergeable(const WAYPOINT* w) {
  // Temporary and not-shared waypoints stay out of a merge.
  return w != nullptr && (w->u8Status == NAV_KIND_SAVED || w->u8Status == NAV_KIND_MOB) && !w->bWpNotShared;
}

struct MERGE {
  NAV_DATA_SPACE* pData;
  std::vector<bool> met = std::vector<bool>(NAV_WAYPOINT_SLOTS, false);  // headers and bodies of the space
};

// Declared ahead because groups and items call each other: a group merges its items, and an item
// that is a group merges its own chain.
bool s_bMergeGroup(MERGE& m, const GROUP_HEADER& imported, U16 parent);

// Copies the route without its points first, links it to the parent and then adds the points one
// by one, since their slot numbers in the space mean nothing in the unit. Needs a dated route with
// a count in range, which s_bMergeItem sees to.
bool s_bMergeRoute(MERGE& m, const ROUTE& imp, U16 parent) {
  NAV_DATA_SPACE* d = m.pData;
  ROUTE probe = imp;
  if (T_NAV_bFindRouteInGroup(&probe, d, parent)) return true;
  ROUTE local;
  std::memset(&local, 0, sizeof local);
  local.bHide = imp.bHide;
  local.u32DateTime = imp.u32DateTime;
  std::memcpy(local.sName, imp.sName, sizeof local.sName);
  const U16 index = T_NAV_nAddRoute(&local);
  if (index == NAV_NO_INDEX || index >= NAV_MAX_ROUTES) return false;
  const U16 link = static_cast<U16>(NAV_LINK_ROUTE_BASE | index);
  if (!T_NAV_GROUP_DATA_bAddLink(parent, link)) return true;
  for (U32 p = 0; p < imp.nCount; p++) {
    const WAYPOINT* w = s_pWaypoint(d, imp.anWaypoint[p]);
    if (w == nullptr || w->u8Status == NAV_KIND_TEMPORARY) continue;
    const U16 point = s_u16LocalWaypoint(*w);
    // No waypoint could be stored, so the false goes up through the recursion and ends the whole
    // merge. What was added before stays.
    if (point == NAV_NO_INDEX) return false;
    T_NAV_GROUP_DATA_bAddLink(link, point);
  }
  // Copied out after the points went in, so the save gets the route with them.
  ROUTE saved = *T_NAV_pGetRoute(index);
  T_NAV_bSaveRoute(index, &saved, FALSE);
  return true;
}

// True means go on, also for an item that was skipped; false means the unit had no room and stops
// the merge.
bool s_bMergeItem(MERGE& m, U16 item, U16 parent) {
  NAV_DATA_SPACE* d = m.pData;
  if (NAV_bIsWaypointLink(item)) {
    const WAYPOINT* w = s_pWaypoint(d, item);
    // An equal waypoint already in this parent is left alone, so merging the same group again does
    // not link it twice.
    if (!s_bMergeable(w) || T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, w, parent) != NAV_NO_INDEX) return true;
    const U16 local = s_u16LocalWaypoint(*w);
    if (local == NAV_NO_INDEX) return false;
    T_NAV_GROUP_DATA_bAddLink(parent, local);
  } else if (NAV_bIsGroupLink(item)) {
    if (!s_bHeader(d, item) || m.met[NAV_u32GroupSlotOf(item)]) return true;
    const GROUP_HEADER imported = s_head(d, item);
    // A not-shared group is passed over with its contents, even where some of these are shared.
    if (imported.bWpNotShared) return true;
    U16 target = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &imported, parent);
    if (target == NAV_NO_INDEX) {
      // The header is built anew: hide bit, icon, date and name come from the space, while the
      // parent and the first body are the unit's, as the space's indices would point at unrelated
      // slots there.
      GROUP_HEADER h;
      std::memset(&h, 0, sizeof h);
      h.u8Status = NAV_KIND_GROUP_HEADER;
      h.bHide = imported.bHide;
      h.u8Icon = imported.u8Icon;
      h.u32DateTime = imported.u32DateTime;
      h.u16ParentIndex = parent;
      h.u16FirstBodyIndex = NAV_NO_INDEX;
      std::memcpy(h.sName, imported.sName, sizeof h.sName);
      target = T_NAV_GROUP_DATA_nNewGroup(&h);
      if (target == NAV_NO_INDEX) return false;
      T_NAV_GROUP_DATA_bAddLink(parent, target);
    }
    // Marked before the descent, so a nested link back to this group is skipped. When an equal
    // group was found in the parent, the items go into that one.
    m.met[NAV_u32GroupSlotOf(item)] = true;
    return s_bMergeGroup(m, imported, target);
  } else if (NAV_bIsRouteLink(item)) {
    const ROUTE* r = s_pRoute(d, item);
    if (r == nullptr || r->bRtNotShared || r->u32DateTime == 0 || r->nCount > NAV_MAX_ROUTE_POINTS) return true;
    return s_bMergeRoute(m, *r, parent);
  } else if (NAV_bIsTrackLink(item) && (item & 0x17C0) != T_NAV_GROUP_DATA_u16Getu7UnitID()) {
    // A link whose bits 0x17C0 match this unit's ID is left out. The track's data is not copied
    // here.
    T_NAV_GROUP_DATA_bAddLink(parent, item);  // another unit's track: the link as it is
  }
  return true;
}

// Puts the items of the imported group straight into parent; the imported group itself gets no
// header in the unit unless s_bMergeItem made one before the call.
bool s_bMergeGroup(MERGE& m, const GROUP_HEADER& imported, U16 parent) {
  if (imported.u8Status != NAV_KIND_GROUP_HEADER || imported.bWpNotShared) return true;
  for (U16 link = imported.u16FirstBodyIndex; link != NAV_NO_INDEX;) {
    // A broken or looped chain ends the group quietly with true, so the rest of the tree is still
    // merged.
    if (!s_bBody(m.pData, link) || m.met[NAV_u32GroupSlotOf(link)]) return true;
    m.met[NAV_u32GroupSlotOf(link)] = true;
    const GROUP_BODY b = s_body(m.pData, link);
    for (U16 item : b.u16Item)
      if (item != NAV_NO_INDEX && !s_bMergeItem(m, item, parent)) return false;
    link = b.u16NextIndex;
  }
  return true;
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pData, GROUP_HEADER* pGroupHeader, U16 u16Parent) {
  // Without a space or a header there is nothing to merge, which counts as success. A parent that
  // is no group of the unit is a failure.
  if (pData == nullptr || pData->pWaypoint == nullptr || pGroupHeader == nullptr) return TRUE;
  if (!NAV_bIsGroupLink(u16Parent) || !s_bHeader(nullptr, u16Parent)) return FALSE;
  MERGE m;
  m.pData = pData;
  // The header's own slot, when it lies in the space, counts as met: a group holding itself ends.
  const WAYPOINT* slot = reinterpret_cast<const WAYPOINT*>(pGroupHeader);
  // A header in slot 7 of the space marks entry 7. A header held outside the space has no slot to
  // mark.
  if (slot >= pData->pWaypoint && slot < pData->pWaypoint + pData->u16WaypointCount) m.met[slot - pData->pWaypoint] = true;
  const GROUP_HEADER imported = NAV_GroupHeaderOf(slot);
  return s_bMergeGroup(m, imported, u16Parent) ? TRUE : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pData, GROUP_HEADER* pGroupHeader, U16 u16Parent) {
  // The merge locks RES_NAV_DATA again further down, in T_NAV_GROUP_u16FindEqualWaypoint, so this
  // relies on the lock being re-entrant for its holder.
  // T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal takes no lock of its own.
  s_lock();
  const BOOLEAN ok = T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(pData, pGroupHeader, u16Parent);
  s_unlock();
  return ok;
}

void T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(U16 u16GroupID, NAV_DATA_SPACE* pData) {
  const U16 unitRoot = T_NAV_GROUP_DATA_nGetRootGroup();
  if (pData == nullptr || pData->pWaypoint == nullptr || unitRoot == NAV_NO_INDEX) return;
  s_lock();
  std::vector<U8> check(NAV_SPACE_CHECK_BYTES, 0);
  // Runs for the space's root alone, as marks taken from a lower group would show the rest of the
  // tree as unreached. If the marking fails nothing is added.
  if (u16GroupID != s_u16Root(pData) || !T_NAV_bMarkSpaceReached(pData, check.data())) {
    s_unlock();
    return;
  }
  const U32 slots = std::min<U32>(pData->u16WaypointCount, NAV_WAYPOINT_SLOTS);
  for (U32 i = 0; i < slots; i++) {
    const WAYPOINT& w = pData->pWaypoint[i];
    // A nonzero mark means a group reaches the slot already. Unlike in the merge, not-shared
    // waypoints are taken too and keep their bit.
    if (check[i] != 0 || (w.u8Status != NAV_KIND_SAVED && w.u8Status != NAV_KIND_MOB)) continue;
    const U16 local = s_u16LocalWaypoint(w);
    // A waypoint that could not be stored is passed over and the scan goes on, where the merge
    // would stop.
    if (local != NAV_NO_INDEX) T_NAV_GROUP_DATA_bAddLink(unitRoot, local);
  }
  const U32 routes = pData->pRoute == nullptr ? 0 : std::min<U32>(pData->u16RouteCount, NAV_MAX_ROUTES);
  for (U32 i = 0; i < routes; i++) {
    const ROUTE& imp = pData->pRoute[i];
    // Route marks follow the waypoint marks in the same array, so route 0 is at NAV_SPACE_SLOTS.
    // The count is checked here before the points are read.
    if (check[NAV_SPACE_SLOTS + i] != 0 || imp.nCount == 0 || imp.nCount > NAV_MAX_ROUTE_POINTS || imp.u32DateTime == 0) {
      continue;
    }
    // The points are slots of the space: each becomes the unit's equal waypoint (found or added);
    // a point that names no waypoint there is left out.
    ROUTE local;
    std::memset(&local, 0, sizeof local);
    local.bHide = imp.bHide;
    local.bRtNotShared = imp.bRtNotShared;
    local.u32DateTime = imp.u32DateTime;
    std::memcpy(local.sName, imp.sName, sizeof local.sName);
    U32 count = 0;
    for (U32 p = 0; p < imp.nCount; p++) {
      const WAYPOINT* w = s_pWaypoint(pData, imp.anWaypoint[p]);
      const U16 point = w != nullptr && w->u8Status != NAV_KIND_TEMPORARY ? s_u16LocalWaypoint(*w) : NAV_NO_INDEX;
      // Points that are kept close up: with the second of three missing, the first and third land
      // in places 0 and 1 and the count is 2.
      if (point != NAV_NO_INDEX) local.anWaypoint[count++] = point;
    }
    local.nCount = count;
    const U16 index = T_NAV_nAddRoute(&local);
    if (index == NAV_NO_INDEX || index >= NAV_MAX_ROUTES) continue;
    T_NAV_GROUP_DATA_bAddLink(unitRoot, static_cast<U16>(NAV_LINK_ROUTE_BASE | index));
    ROUTE saved = *T_NAV_pGetRoute(index);
    T_NAV_bSaveRoute(index, &saved, FALSE);
  }
  s_unlock();
}
