// The group tree: root, links, chains, the in-group tests, the collector and the start.
#include "nav/store/t_nav_group_data.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "nav/store/t_nav_group_data_ex.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"

namespace {

U16 s_IdRootGroup = NAV_NO_INDEX;
U16 s_DefaultGroupID = NAV_NO_INDEX;
U16 s_u7UnitID = 64;

// The body visit list of one chain walk.
U16 s_u16GroupBodyArray[NAV_GROUP_VISIT_MAX];
U32 s_iTotalGroupBodyCount = 0;

// The longest wait for a block of the motor's deletion lists.
constexpr U32 VECTRO_LIST_WAIT_MS = 500;
U16 s_au16Waypoints2Delete[NAV_WAYPOINT_SLOTS];
U32 s_u16WaypointsDeleted = 0;
U16 s_au16Rovelos2Delete[NAV_MAX_ROVELOS];
U32 s_u16RovelosDeleted = 0;

// The check buffer of a collection run (null outside one).
std::vector<U8>* s_pCheck = nullptr;
bool s_bForceBreakLink = false;

void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

bool s_bWide(void) {
  const int language = nCurrentLanguage();
  return language >= static_cast<int>(LANGUAGE_JAPANESE) && language <= 26;
}

void s_vHomeName(char* name) {
  std::memset(name, 0, 12);
  const char* home = "Home";
  for (int i = 0; i < 4; i++) {
    if (s_bWide()) name[2 * i + 1] = home[i];
    else name[i] = home[i];
  }
}

WAYPOINT* s_pSlotOf(U16 link) {
  if (link != NAV_LINK_SHARE_LOCK && !NAV_bIsGroupLink(link)) return nullptr;
  return &T_NAV_TWR_pBank0()[NAV_u32GroupSlotOf(link)];
}
bool s_bIsHeader(U16 link) {
  const WAYPOINT* p = s_pSlotOf(link);
  return p != nullptr && p->u8Status == NAV_KIND_GROUP_HEADER;
}
bool s_bIsBody(U16 link) {
  const WAYPOINT* p = s_pSlotOf(link);
  return p != nullptr && p->u8Status == NAV_KIND_GROUP_BODY;
}
GROUP_HEADER s_header(U16 link) { return NAV_GroupHeaderOf(s_pSlotOf(link)); }
GROUP_BODY s_body(U16 link) { return NAV_GroupBodyOf(s_pSlotOf(link)); }
bool s_bWriteHeader(U16 link, const GROUP_HEADER& h) {
  GROUP_SLOT slot;
  slot.header = h;
  return T_NAV_bSetGroupSlot(link, &slot);
}
bool s_bWriteBody(U16 link, const GROUP_BODY& b) {
  GROUP_SLOT slot;
  slot.body = b;
  return T_NAV_bSetGroupSlot(link, &slot);
}
GROUP_BODY s_newBody(bool notShared, U16 next) { return NAV_GROUP_NewBody(notShared, next, NAV_NO_INDEX); }

// Visit-list step: may the walk follow this next link?
void s_vResetVisits(U16 start) {
  s_u16GroupBodyArray[0] = start;
  s_iTotalGroupBodyCount = 1;
}
bool s_bMayFollow(U16 next) { return T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next) != FALSE; }

void s_vSetParent(U16 group, U16 parent) {
  if (!NAV_bIsGroupLink(group) || !s_bIsHeader(group)) return;
  GROUP_HEADER h = s_header(group);
  h.u16ParentIndex = parent;
  s_bWriteHeader(group, h);
}

bool s_bWaypointKind(U8 kind) { return kind >= NAV_KIND_SAVED && kind <= NAV_KIND_MOB; }

const ROUTE* s_pRouteInUse(U16 link) {
  if (!NAV_bIsRouteLink(link)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(link & 0x37FF);
  if (r == nullptr || (r->nCount == 0 && r->u32DateTime == 0)) return nullptr;
  return r;
}

U16 s_u16TrackUnit(U16 link) { return link & 0x17C0; }

}  // namespace

// ---------------------------------------------------------------- the visit-list step
void T_NAV_GROUP_DATA_vResetBodyVisits(U16 u16Start) { s_vResetVisits(u16Start); }

BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 u16GroupBody) {
  if (u16GroupBody == NAV_NO_INDEX) return TRUE;
  if (u16GroupBody != NAV_LINK_SHARE_LOCK && !NAV_bIsGroupLink(u16GroupBody)) return FALSE;
  const U32 slot = NAV_u32GroupSlotOf(u16GroupBody);
  const WAYPOINT* p = nullptr;
  if (pData == nullptr) {
    p = s_pSlotOf(u16GroupBody);
  } else {
    if (pData->pWaypoint == nullptr) return FALSE;
    // A space too small for the not-shared chain's body has no such chain to follow.
    if (slot >= pData->u16WaypointCount) return u16GroupBody == NAV_LINK_SHARE_LOCK ? TRUE : FALSE;
    p = &pData->pWaypoint[slot];
  }
  if (p == nullptr || p->u8Status != NAV_KIND_GROUP_BODY) return FALSE;
  // 0xCFFF and the group form of slot 2999 name one body: the list is compared by slot.
  for (U32 i = 0; i < s_iTotalGroupBodyCount; i++)
    if (s_u16GroupBodyArray[i] != NAV_NO_INDEX && NAV_u32GroupSlotOf(s_u16GroupBodyArray[i]) == slot) return FALSE;
  if (s_iTotalGroupBodyCount >= NAV_GROUP_VISIT_MAX) return FALSE;
  s_u16GroupBodyArray[s_iTotalGroupBodyCount++] = u16GroupBody;
  return TRUE;
}

// ---------------------------------------------------------------- root, default, unit id
U16 T_NAV_GROUP_DATA_nGetRootGroup(void) { return s_IdRootGroup; }
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void) { return s_IdRootGroup; }
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) { return s_DefaultGroupID; }
U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void) { return s_u7UnitID; }
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char*, int) {}

BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 u16GroupID) {
  if ((u16GroupID & 0xC000) != 0xC000 || (u16GroupID & 0x0FFF) > 2999) return FALSE;
  const WAYPOINT* p = s_pSlotOf(u16GroupID);
  if (p == nullptr || !NAV_bIsGroupKind(p->u8Status)) return FALSE;
  s_DefaultGroupID = u16GroupID;
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), u16GroupID, P_NORMAL);
  return TRUE;
}

namespace {
GROUP_HEADER s_rootHeader(void) {
  GROUP_HEADER h;
  std::memset(&h, 0, sizeof h);
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u8Icon = 1;
  h.u16ParentIndex = NAV_NO_INDEX;
  h.u16FirstBodyIndex = NAV_NO_INDEX;
  s_vHomeName(h.sName);
  return h;
}

void s_vSetRootAndDefault(U16 root) {
  s_IdRootGroup = root;
  s_DefaultGroupID = root;
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), root, P_NORMAL);
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void) {
  s_lock();
  const U16 root = T_NAV_nAllocGroupSlot(FALSE);
  if (root == NAV_NO_INDEX) {
    s_unlock();
    return FALSE;
  }
  s_bWriteHeader(root, s_rootHeader());
  s_vSetRootAndDefault(root);
  const BOOLEAN ok = T_NAV_GROUP_DATA_bAddShareLockBody(root);
  s_unlock();
  return ok;
}

BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 u16IndexGroup) {
  if (!NAV_bIsGroupLink(u16IndexGroup) || !s_bIsHeader(u16IndexGroup)) return TRUE;
  s_lock();
  const U16 first = T_NAV_nAllocGroupSlot(FALSE);
  if (first == NAV_NO_INDEX) {
    s_unlock();
    return FALSE;
  }
  GROUP_BODY body = s_newBody(false, NAV_NO_INDEX);
  s_bWriteBody(first, body);
  const U16 lock = T_NAV_nAllocGroupSlot(TRUE);
  if (lock != NAV_NO_INDEX) {
    // The body of the not-shared chain is addressed as 0xCFFF; the slot taken is 2999 whenever
    // the not-shared half is empty. Bodies are written before the links that lead to them.
    s_bWriteBody(lock == NAV_LINK_GROUP_BASE + NAV_SHARE_LOCK_SLOT ? NAV_LINK_SHARE_LOCK : lock, s_newBody(true, NAV_NO_INDEX));
    body.u16NextIndex = NAV_LINK_SHARE_LOCK;
    s_bWriteBody(first, body);
  }
  GROUP_HEADER h = s_header(u16IndexGroup);
  h.u16FirstBodyIndex = first;
  s_bWriteHeader(u16IndexGroup, h);
  s_unlock();
  return lock != NAV_NO_INDEX ? TRUE : FALSE;
}


BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading(void) {
  s_lock();
  const U16 root = T_NAV_nAllocGroupSlot(FALSE);
  if (root == NAV_NO_INDEX || !s_bWriteHeader(root, s_rootHeader())) {
    if (root != NAV_NO_INDEX) T_NAV_vFreeGroupSlot(root);
    s_unlock();
    return FALSE;
  }
  s_vSetRootAndDefault(root);
  s_unlock();
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup(void) {
  // The root of loaded data is the header in slot 0; anything else there is no root to take.
  const U16 root = NAV_LINK_GROUP_BASE;
  s_lock();
  const bool isRoot = s_bIsHeader(root) && s_header(root).u16ParentIndex == NAV_NO_INDEX;
  if (isRoot) s_vSetRootAndDefault(root);
  s_unlock();
  return isRoot ? TRUE : FALSE;
}

// ---------------------------------------------------------------- groups
U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup) {
  if (pNewGroup == nullptr) return NAV_NO_INDEX;
  s_lock();
  const U16 link = T_NAV_nAllocGroupSlot(pNewGroup->bWpNotShared);
  if (link != NAV_NO_INDEX && !s_bWriteHeader(link, *pNewGroup)) {
    T_NAV_vFreeGroupSlot(link);
    s_unlock();
    return NAV_NO_INDEX;
  }
  s_unlock();
  return link;
}

BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 u16IndexGroup, GROUP_HEADER* pGroup) {
  if (pGroup == nullptr) return FALSE;
  GROUP_SLOT slot;
  slot.header = *pGroup;
  return T_NAV_bSetGroupSlot(u16IndexGroup, &slot);
}

namespace {
// A group and every group its places reach, depth first: the bodies of each are freed (which
// names every place they held gone), then its header. What only these groups held goes as the
// outermost change closes; records another group holds stay. The chain of a group other than
// the root never leads to slot 2999 (the root's not-shared body), which is never freed here.
void s_vDeleteGroup(U16 group, std::vector<bool>& seen, U32 depth) {
  const U32 headSlot = NAV_u32GroupSlotOf(group);
  if (seen[headSlot] || depth >= NAV_GROUP_VISIT_MAX) return;
  seen[headSlot] = true;
  std::vector<U16> chain;
  std::vector<bool> bodies(NAV_WAYPOINT_SLOTS, false);
  U16 link = s_header(group).u16FirstBodyIndex;
  while (link != NAV_NO_INDEX && link != NAV_LINK_SHARE_LOCK && NAV_u32GroupSlotOf(link) != NAV_SHARE_LOCK_SLOT &&
         s_bIsBody(link) && !bodies[NAV_u32GroupSlotOf(link)]) {
    bodies[NAV_u32GroupSlotOf(link)] = true;
    chain.push_back(link);
    const GROUP_BODY b = s_body(link);
    for (U16 item : b.u16Item)
      if (NAV_bIsGroupLink(item) && item != s_IdRootGroup && s_bIsHeader(item)) s_vDeleteGroup(item, seen, depth + 1);
    link = b.u16NextIndex;
  }
  for (const U16 body : chain) T_NAV_vFreeGroupSlot(body);
  T_NAV_vFreeGroupSlot(group);
}

// Every place of a body that names the link is blanked (the link's slot is no header any more).
void s_vBlankPlacesOf(U16 u16Link) {
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    if (bank[s].u8Status != NAV_KIND_GROUP_BODY) continue;
    GROUP_BODY b = NAV_GroupBodyOf(&bank[s]);
    bool changed = false;
    for (U16& item : b.u16Item) {
      if (item != u16Link) continue;
      item = NAV_NO_INDEX;
      changed = true;
    }
    if (changed) s_bWriteBody(s == NAV_SHARE_LOCK_SLOT ? NAV_LINK_SHARE_LOCK : static_cast<U16>(NAV_LINK_GROUP_BASE + s), b);
  }
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 u16IndexGroup) {
  const T_NAV_NVRAM_CHANGE change;  // the group, its subgroups, their bodies and what only they held, as one step
  s_lock();
  // The root is no group to delete: the tree would go with it.
  if (!NAV_bIsGroupLink(u16IndexGroup) || !s_bIsHeader(u16IndexGroup) || u16IndexGroup == s_IdRootGroup) {
    s_unlock();
    return FALSE;
  }
  // The parent's place goes too (or, when the header names no parent that holds it, any place
  // that names the slot), so that a later group in the slot is not taken for this one.
  const U16 parent = s_header(u16IndexGroup).u16ParentIndex;
  const bool unlinked = NAV_bIsGroupLink(parent) && parent != u16IndexGroup && s_bIsHeader(parent) &&
                        T_NAV_GROUP_DATA_bRemoveLink(parent, u16IndexGroup);
  std::vector<bool> seen(NAV_WAYPOINT_SLOTS, false);
  s_vDeleteGroup(u16IndexGroup, seen, 0);
  if (!unlinked) s_vBlankPlacesOf(u16IndexGroup);
  if (s_DefaultGroupID != NAV_NO_INDEX && !s_bIsHeader(s_DefaultGroupID) && s_IdRootGroup != NAV_NO_INDEX) {
    T_NAV_GROUP_DATA_bSetDefaultGroup(s_IdRootGroup);
  }
  s_unlock();
  return TRUE;
}

// ---------------------------------------------------------------- links
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 u) {
  if (u == NAV_NO_INDEX || u == NAV_LINK_SHARE_LOCK) return FALSE;
  if (NAV_bIsWaypointLink(u)) {
    const WAYPOINT* w = T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(u), static_cast<int>(NAV_u32Bank(u)));
    if (NAV_u32Bank(u) == 0) w = &T_NAV_TWR_pBank0()[NAV_u32Slot(u)];
    return w != nullptr && s_bWaypointKind(w->u8Status) && w->u32DateTime != 0 ? TRUE : FALSE;
  }
  if (NAV_bIsGroupLink(u)) {
    const WAYPOINT* p = s_pSlotOf(u);
    return p->u8Status == NAV_KIND_GROUP_HEADER || p->u8Status == NAV_KIND_GROUP_BODY ? TRUE : FALSE;
  }
  if (NAV_bIsRouteLink(u)) {
    const ROUTE* r = T_NAV_pGetRoute(u & 0x37FF);
    return r != nullptr && r->nCount <= NAV_MAX_ROUTE_POINTS && r->u32DateTime != 0 ? TRUE : FALSE;
  }
  if (NAV_bIsTrackLink(u)) {
    if (s_u16TrackUnit(u) != s_u7UnitID) return TRUE;
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(u & 0x3F);
    return t != nullptr && t->u32DateTime != 0 && t->sName[0] != 0 ? TRUE : FALSE;
  }
  if (NAV_bIsRoveloLink(u)) {
    const ROVELO* v = T_NAV_TWR_pRoveloSlot(u & 0x3F);
    return v != nullptr && v->tHeader.u32DateTime != 0 && v->tHeader.sName[0] != 0 ? TRUE : FALSE;
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16IndexGroup, U16 u16Link) {
  const T_NAV_NVRAM_CHANGE change;  // every body and header it writes, as one step
  if (NAV_bIsRouteLink(u16IndexGroup)) {
    const WAYPOINT* p = u16Link < 0x4000 && NAV_u32Slot(u16Link) < NAV_WAYPOINT_SLOTS
                            ? &T_NAV_TWR_pBank0()[NAV_u32Slot(u16Link)]
                            : nullptr;
    if (p == nullptr || p->u8Status == NAV_KIND_FREE || NAV_bIsGroupKind(p->u8Status)) return FALSE;
    return T_NAV_GROUP_DATA_bRouteAddLink(u16IndexGroup, u16Link);
  }
  // Its reads stay with it; what it writes it names slot by slot to the group-content index
  // (only the data manager's copy below runs outside).
  const T_NAV_GROUP_INDEX_QUIET quiet;
  const T_NAV_TWR_LANGUAGE_HOLD language;
  if (!NAV_bIsGroupLink(u16IndexGroup)) return FALSE;
  if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(u16Link) || u16Link == s_IdRootGroup) return FALSE;
  if (T_NAV_bHasSameContentLinkInTargetGroup(u16IndexGroup, u16Link)) return FALSE;
  s_lock();
  if (!s_bIsHeader(u16IndexGroup)) {
    s_unlock();
    return FALSE;
  }
  GROUP_HEADER head = s_header(u16IndexGroup);
  const bool isRoot = u16IndexGroup == s_IdRootGroup;
  U16 start = head.u16FirstBodyIndex;
  if (isRoot && T_NAV_bIsNotSharedLink(u16Link)) {
    start = NAV_LINK_SHARE_LOCK;
  } else {
    if (!isRoot && !NAV_bIsTrackLink(u16Link) && !NAV_bIsRoveloLink(u16Link)) {
      U16 used = u16Link;
      {
        const T_NAV_GROUP_INDEX_LOUD loud;  // the data manager may copy items through pointers
        used = T_NAV_GROUP_u16CopyContentForAddLink(head.bWpNotShared, u16IndexGroup, u16Link);
      }
      if (NAV_bIsGroupLink(u16Link) && used != u16Link) {
        s_unlock();
        return TRUE;
      }
      if ((T_NAV_bIsNotSharedLink(used) ? 1 : 0) != head.bWpNotShared) {
        s_unlock();
        return TRUE;
      }
      u16Link = used;
    }
    if (start == NAV_LINK_SHARE_LOCK && isRoot) {
      const U16 body = T_NAV_nAllocGroupSlot(FALSE);
      if (body == NAV_NO_INDEX) {
        s_unlock();
        return FALSE;
      }
      s_bWriteBody(body, s_newBody(false, NAV_LINK_SHARE_LOCK));
      head.u16FirstBodyIndex = body;
      s_bWriteHeader(u16IndexGroup, head);
      start = body;
    }
  }
  U16 link = start, last = NAV_NO_INDEX, blankBody = NAV_NO_INDEX;
  int blankPlace = -1;
  bool refused = false;
  // A sound chain is answered by the group-content index (the same link placed, the first blank
  // place, the last body); any other is walked.
  NAV_GROUP_CHAIN* pChain = T_NAV_TWR_bWideNames() ? nullptr : T_NAV_GROUP_INDEX_pChain(u16IndexGroup, start);
  if (pChain != nullptr) {
    if (NAV_GROUP_CHAIN_bPlaced(pChain, u16Link)) {
      s_unlock();
      return FALSE;
    }
    if (pChain->u32FirstBlank != NAV_CHAIN_NO_BLANK) {
      blankBody = pChain->bodies[pChain->u32FirstBlank / 12];
      blankPlace = static_cast<int>(pChain->u32FirstBlank % 12);
    }
    if (!pChain->bodies.empty()) last = pChain->bodies.back();
    link = NAV_NO_INDEX;
    // The place it names is read back before it is written: were the tables changed unseen
    // under the index, an item would be overwritten. Then the index goes and the chain is walked.
    if (blankPlace >= 0 && (!s_bIsBody(blankBody) || s_body(blankBody).u16Item[blankPlace] != NAV_NO_INDEX)) {
      T_NAV_GROUP_INDEX_vForget();
      pChain = nullptr;
      blankBody = last = NAV_NO_INDEX;
      blankPlace = -1;
      link = start;
    }
  }
  if (link != NAV_NO_INDEX) {
    const NAV_GROUP_ADD_WALK walk = T_NAV_GROUP_DATA_tAddWalk(nullptr, start, u16Link, false);
    if (walk.bPresent) {
      s_unlock();
      return FALSE;
    }
    last = walk.u16Last;
    blankBody = walk.u16BlankBody;
    blankPlace = walk.nBlankPlace;
    refused = walk.bRefused;
  }
  if (blankPlace >= 0) {
    // A group gets its parent before the place that links it is written: a reset in between
    // leaves an unlinked group that names a parent, never a linked one that looks like a root.
    if (NAV_bIsGroupLink(u16Link)) s_vSetParent(u16Link, u16IndexGroup);
    GROUP_BODY b = s_body(blankBody);
    b.u16Item[blankPlace] = u16Link;
    T_NAV_GROUP_INDEX_vExpectWrite(pChain, NAV_u32GroupSlotOf(blankBody));
    s_bWriteBody(blankBody, b);
    T_NAV_GROUP_INDEX_vPlacedInBlank(pChain, u16Link);
    s_unlock();
    return TRUE;
  }
  if (refused) {
    s_unlock();
    return FALSE;
  }
  const bool notShared = last == NAV_NO_INDEX ? head.bWpNotShared != 0 : s_body(last).bWpNotShared != 0;
  const U16 added = T_NAV_nAllocGroupSlot(notShared);
  if (added == NAV_NO_INDEX) {
    s_unlock();
    return FALSE;
  }
  if (last != NAV_NO_INDEX) {
    const U16 lastNext = s_body(last).u16NextIndex;
    if (lastNext != NAV_NO_INDEX && lastNext != NAV_LINK_SHARE_LOCK) {
      T_NAV_vFreeGroupSlot(added);
      s_unlock();
      return FALSE;
    }
  }
  // The new body is written before anything points to it: a reset in between leaves a chain
  // that ends where it ended, never one that leads to a slot without a file.
  if (NAV_bIsGroupLink(u16Link)) s_vSetParent(u16Link, u16IndexGroup);
  GROUP_BODY nb = s_newBody(notShared, isRoot && !notShared ? NAV_LINK_SHARE_LOCK : NAV_NO_INDEX);
  nb.u16Item[0] = u16Link;
  s_bWriteBody(added, nb);
  if (last == NAV_NO_INDEX) {
    head.u16FirstBodyIndex = added;
    s_bWriteHeader(u16IndexGroup, head);  // the chain's start changes: its index is dropped
  } else {
    GROUP_BODY lb = s_body(last);
    lb.u16NextIndex = added;
    T_NAV_GROUP_INDEX_vExpectWrite(pChain, NAV_u32GroupSlotOf(last));
    s_bWriteBody(last, lb);
    T_NAV_GROUP_INDEX_vPlacedInNewBody(pChain, added, u16Link);
  }
  s_unlock();
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 u16IndexGroup, U16* pLinks, U32 nLinks) {
  const T_NAV_NVRAM_CHANGE change;  // every body and header it writes, as one step
  if (pLinks == nullptr || nLinks == 0) return FALSE;
  if (NAV_bIsRouteLink(u16IndexGroup)) {
    for (U32 i = 0; i < nLinks; i++)
      if (!T_NAV_GROUP_DATA_bRouteAddLink(u16IndexGroup, pLinks[i])) return FALSE;
    return TRUE;
  }
  if (!NAV_bIsGroupLink(u16IndexGroup)) return FALSE;
  s_lock();
  if (!s_bIsHeader(u16IndexGroup)) {
    s_unlock();
    return FALSE;
  }
  GROUP_HEADER head = s_header(u16IndexGroup);
  const bool isRoot = u16IndexGroup == s_IdRootGroup;
  U16 start = isRoot && T_NAV_bIsNotSharedLink(pLinks[0]) ? NAV_LINK_SHARE_LOCK : head.u16FirstBodyIndex;
  if (isRoot && start == NAV_LINK_SHARE_LOCK && !T_NAV_bIsNotSharedLink(pLinks[0])) {
    // A root without its shared body gets one in front of the share-lock body.
    const U16 body = T_NAV_nAllocGroupSlot(FALSE);
    if (body == NAV_NO_INDEX) {
      s_unlock();
      return FALSE;
    }
    s_bWriteBody(body, s_newBody(false, NAV_LINK_SHARE_LOCK));
    head.u16FirstBodyIndex = body;
    s_bWriteHeader(u16IndexGroup, head);
    start = body;
  }
  // The root's not-shared chain starts at the body of slot 2999; without it there is no chain to
  // add to (and the root's first body must not be taken for one).
  if (isRoot && start == NAV_LINK_SHARE_LOCK && !s_bIsBody(NAV_LINK_SHARE_LOCK)) {
    s_unlock();
    return FALSE;
  }
  std::vector<U16> list(pLinks, pLinks + nLinks);
  std::vector<U16> chain;
  std::vector<bool> placed(0x10000, false);  // the links the chain holds
  s_vResetVisits(start);
  for (U16 link = start; link != NAV_NO_INDEX;) {
    if (!s_bIsBody(link)) break;
    GROUP_BODY b = s_body(link);
    chain.push_back(link);
    for (U16 item : b.u16Item) placed[item] = true;
    if (b.u16NextIndex == NAV_NO_INDEX || b.u16NextIndex == NAV_LINK_SHARE_LOCK) break;
    if (b.u16NextIndex == link || !s_bMayFollow(b.u16NextIndex)) {
      b.u16NextIndex = NAV_NO_INDEX;  // cut the chain where it runs into itself
      s_bWriteBody(link, b);
      break;
    }
    link = b.u16NextIndex;
  }
  // Each link once, and none the chain holds already.
  placed[NAV_NO_INDEX] = true;
  std::vector<U16> adding;
  for (U16 link : list) {
    if (placed[link]) continue;
    placed[link] = true;
    adding.push_back(link);
  }
  if (adding.empty()) {
    s_unlock();
    return TRUE;
  }
  // The new bodies the blank places leave needed, taken first (an allocation may rewrite the
  // chain's bodies when it makes room); then every body is written once: the new ones from the
  // end of the chain backwards, each before anything points to it, then the chain's bodies whose
  // places (or, the last, whose next link) changed, then the header when the chain was empty.
  size_t blanks = 0;
  for (U16 link : chain)
    for (U16 item : s_body(link).u16Item) blanks += item == NAV_NO_INDEX ? 1 : 0;
  const U16 last = chain.empty() ? NAV_NO_INDEX : chain.back();
  const bool notShared = last == NAV_NO_INDEX ? head.bWpNotShared != 0 : s_body(last).bWpNotShared != 0;
  std::vector<U16> added;
  bool room = true;
  for (size_t places = blanks; places < adding.size(); places += 12) {
    const U16 body = T_NAV_nAllocGroupSlot(notShared);
    if (body == NAV_NO_INDEX) {
      room = false;
      break;
    }
    added.push_back(body);
  }
  size_t next = 0;
  std::vector<std::pair<U16, GROUP_BODY>> changed;
  for (U16 link : chain) {
    GROUP_BODY b = s_body(link);
    bool filled = false;
    for (U16& item : b.u16Item) {
      if (item == NAV_NO_INDEX && next < adding.size()) {
        item = adding[next++];
        filled = true;
      }
    }
    if (link == last && !added.empty()) {
      b.u16NextIndex = added.front();
      filled = true;
    }
    if (filled) changed.emplace_back(link, b);
  }
  std::vector<GROUP_BODY> bodies;
  for (size_t k = 0; k < added.size(); k++) {
    GROUP_BODY nb = s_newBody(notShared, NAV_NO_INDEX);
    for (U16& item : nb.u16Item)
      if (next < adding.size()) item = adding[next++];
    bodies.push_back(nb);
  }
  for (size_t k = added.size(); k-- > 0;) {
    bodies[k].u16NextIndex = k + 1 < added.size() ? added[k + 1] : isRoot && !notShared ? NAV_LINK_SHARE_LOCK : NAV_NO_INDEX;
    s_bWriteBody(added[k], bodies[k]);
  }
  for (const auto& [link, b] : changed) s_bWriteBody(link, b);
  if (last == NAV_NO_INDEX && !added.empty()) {
    head.u16FirstBodyIndex = added.front();
    s_bWriteHeader(u16IndexGroup, head);
  }
  s_unlock();
  return room ? TRUE : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 u16IndexGroup, U16 u16Link) {
  const T_NAV_NVRAM_CHANGE change;  // every body and header it writes, as one step
  if (NAV_bIsRouteLink(u16IndexGroup)) return T_NAV_GROUP_DATA_bRouteRemoveLink(u16IndexGroup, u16Link);
  if (!NAV_bIsGroupLink(u16IndexGroup)) return FALSE;
  s_lock();
  if (!s_bIsHeader(u16IndexGroup)) {
    s_unlock();
    return FALSE;
  }
  const GROUP_HEADER head = s_header(u16IndexGroup);
  const bool isRoot = u16IndexGroup == s_IdRootGroup;
  const U16 start = isRoot && T_NAV_bIsNotSharedLink(u16Link) ? NAV_LINK_SHARE_LOCK : head.u16FirstBodyIndex;
  s_vResetVisits(start);
  U16 prev = NAV_NO_INDEX;
  for (U16 link = start; link != NAV_NO_INDEX;) {
    if (!s_bIsBody(link)) break;
    GROUP_BODY b = s_body(link);
    int place = -1;
    for (int i = 0; i < 12 && place < 0; i++)
      if (b.u16Item[i] == u16Link) place = i;
    if (place >= 0) {
      b.u16Item[place] = NAV_NO_INDEX;
      const bool empty = std::all_of(std::begin(b.u16Item), std::end(b.u16Item), [](U16 i) { return i == NAV_NO_INDEX; });
      if (empty && NAV_u32GroupSlotOf(link) != NAV_SHARE_LOCK_SLOT && b.u16NextIndex != NAV_LINK_SHARE_LOCK) {
        if (prev == NAV_NO_INDEX) {
          GROUP_HEADER h = head;
          h.u16FirstBodyIndex = b.u16NextIndex;
          s_bWriteHeader(u16IndexGroup, h);
        } else {
          GROUP_BODY pb = s_body(prev);
          pb.u16NextIndex = b.u16NextIndex;
          s_bWriteBody(prev, pb);
        }
        T_NAV_vFreeGroupSlot(link);
      } else {
        s_bWriteBody(link, b);
      }
      s_unlock();
      return TRUE;
    }
    if (b.u16NextIndex == NAV_NO_INDEX || b.u16NextIndex == NAV_LINK_SHARE_LOCK) break;
    if (b.u16NextIndex == link || !s_bMayFollow(b.u16NextIndex)) {
      b.u16NextIndex = NAV_NO_INDEX;
      s_bWriteBody(link, b);
      break;
    }
    prev = link;
    link = b.u16NextIndex;
  }
  s_unlock();
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 u16IndexGroup, U16 u16Remove, U16 u16Add) {
  const T_NAV_NVRAM_CHANGE change;  // every body and header it writes, as one step
  if (!NAV_bIsGroupLink(u16IndexGroup)) return FALSE;
  s_lock();
  if (!s_bIsHeader(u16IndexGroup)) {
    s_unlock();
    return FALSE;
  }
  const U16 start = s_header(u16IndexGroup).u16FirstBodyIndex;
  s_vResetVisits(start);
  for (U16 link = start; link != NAV_NO_INDEX && s_bIsBody(link);) {
    GROUP_BODY b = s_body(link);
    for (U16& item : b.u16Item) {
      if (item == u16Remove) {
        item = u16Add;
        s_bWriteBody(link, b);
        s_unlock();
        return TRUE;
      }
    }
    if (b.u16NextIndex == link || !s_bMayFollow(b.u16NextIndex)) break;
    link = b.u16NextIndex;
  }
  s_unlock();
  return FALSE;
}

namespace {
// The waypoint a route takes in its own half: the waypoint itself, or a copy with the route's
// not-shared bit; 0xFFFF when the route already holds one of equal content or the copy finds no
// room. Under the lock.
U16 s_u16InRouteHalf(U16 u16Route, const ROUTE& route, U16 u16Waypoint) {
  const WAYPOINT* pw = &T_NAV_TWR_pBank0()[u16Waypoint];
  if (pw->bWpNotShared == route.bRtNotShared) return u16Waypoint;
  if (T_NAV_bHasSameContentLinkInTargetRoute(u16Route, u16Waypoint)) return NAV_NO_INDEX;
  WAYPOINT copy = *pw;
  copy.bWpNotShared = route.bRtNotShared;
  return T_NAV_nAddWaypoint(&copy, TRUE);
}

// The same slot, or two slots equal but for their status byte.
bool s_bSamePoint(U16 a, U16 b) {
  if (a == b) return true;
  if (a >= NAV_WAYPOINT_SLOTS || b >= NAV_WAYPOINT_SLOTS) return false;
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  return std::memcmp(reinterpret_cast<const U8*>(&bank[a]) + 1, reinterpret_cast<const U8*>(&bank[b]) + 1, 27) == 0;
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 u16IndexRoute, U16 u16Waypoint) {
  if (u16Waypoint >= NAV_WAYPOINT_SLOTS || !NAV_bIsRouteLink(u16IndexRoute)) return FALSE;
  const U32 n = u16IndexRoute & 0x37FF;
  s_lock();
  const ROUTE* pRoute = s_pRouteInUse(u16IndexRoute);
  const WAYPOINT* pw = &T_NAV_TWR_pBank0()[u16Waypoint];
  if (pRoute == nullptr || pRoute->nCount >= NAV_MAX_ROUTE_POINTS || !s_bWaypointKind(pw->u8Status)) {
    s_unlock();
    return FALSE;
  }
  ROUTE route = *pRoute;
  u16Waypoint = s_u16InRouteHalf(u16IndexRoute, route, u16Waypoint);
  if (u16Waypoint == NAV_NO_INDEX || (route.nCount > 0 && s_bSamePoint(route.anWaypoint[route.nCount - 1], u16Waypoint))) {
    s_unlock();
    return FALSE;
  }
  route.anWaypoint[route.nCount] = u16Waypoint;
  route.nCount = route.nCount + 1;
  const BOOLEAN ok = T_NAV_bSaveRoute(n, &route, FALSE);
  s_unlock();
  return ok;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(U16, U16*, U32) { return FALSE; }

U16 T_NAV_GROUP_DATA_nGetGroupChildList(U16 u16IndexGroup, U16 u16StartChild, U16* pChildList, U32 u32LenList) {
  if (pChildList == nullptr || u32LenList == 0 || !NAV_bIsGroupLink(u16IndexGroup)) return 0;
  s_lock();
  if (!s_bIsHeader(u16IndexGroup)) {
    s_unlock();
    return 0;
  }
  // The items in chain order (the root's shared chain runs on into its not-shared chain),
  // skipping the first u16StartChild of them.
  U32 seen = 0, filled = 0;
  const U16 start = s_header(u16IndexGroup).u16FirstBodyIndex;
  s_vResetVisits(start);
  for (U16 link = start; link != NAV_NO_INDEX && s_bIsBody(link) && filled < u32LenList;) {
    const GROUP_BODY b = s_body(link);
    for (U16 item : b.u16Item) {
      if (item == NAV_NO_INDEX || filled >= u32LenList) continue;
      if (seen++ >= u16StartChild) pChildList[filled++] = item;
    }
    if (b.u16NextIndex == link || !s_bMayFollow(b.u16NextIndex)) break;
    link = b.u16NextIndex;
  }
  s_unlock();
  return static_cast<U16>(filled);
}

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkOnline(U16 u16IndexRoute, U16 u16Waypoint, U32 nCount, U32* pIndex,
                                             U16* pLastIndex) {
  if (u16Waypoint >= NAV_WAYPOINT_SLOTS) {
    char note[32] = "CANNOT ADD this data!";
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(note, 2);
    return FALSE;
  }
  if (pIndex == nullptr || pLastIndex == nullptr || !NAV_bIsRouteLink(u16IndexRoute)) return FALSE;
  const U32 n = u16IndexRoute & 0x37FF;
  s_lock();
  const ROUTE* pRoute = s_pRouteInUse(u16IndexRoute);
  const WAYPOINT* pw = &T_NAV_TWR_pBank0()[u16Waypoint];
  // The position is the caller's; past the route's 50 places nothing is written.
  if (pRoute == nullptr || *pIndex >= NAV_MAX_ROUTE_POINTS || !s_bWaypointKind(pw->u8Status)) {
    s_unlock();
    return FALSE;
  }
  ROUTE route = *pRoute;
  u16Waypoint = s_u16InRouteHalf(u16IndexRoute, route, u16Waypoint);
  if (u16Waypoint == NAV_NO_INDEX) {
    s_unlock();
    return FALSE;
  }
  if (nCount != 0 && s_bSamePoint(*pLastIndex, u16Waypoint)) {
    // The same point twice in a row is kept once: the route holds one point less.
    if (route.nCount > 0) route.nCount = route.nCount - 1;
    T_NAV_vRouteStore(n, &route, TRUE, FALSE);
    s_unlock();
    return FALSE;
  }
  route.anWaypoint[*pIndex] = u16Waypoint;
  (*pIndex)++;
  *pLastIndex = u16Waypoint;
  T_NAV_vRouteStore(n, &route, TRUE, FALSE);
  s_unlock();
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 u16IndexRoute, U16 u16Waypoint) {
  s_lock();
  const ROUTE* pRoute = s_pRouteInUse(u16IndexRoute);
  if (pRoute == nullptr || pRoute->nCount == 0 || pRoute->nCount > NAV_MAX_ROUTE_POINTS) {
    s_unlock();
    return FALSE;
  }
  ROUTE route = *pRoute;
  U32 at = 0;
  while (at < route.nCount && route.anWaypoint[at] != u16Waypoint) at++;
  if (at == route.nCount) {
    s_unlock();
    return FALSE;
  }
  for (U32 i = at; i + 1 < route.nCount; i++) route.anWaypoint[i] = route.anWaypoint[i + 1];
  route.anWaypoint[route.nCount - 1] = 0;
  route.nCount = route.nCount - 1;
  const BOOLEAN ok = T_NAV_bSaveRoute(u16IndexRoute & 0x37FF, &route, FALSE);
  s_unlock();
  return ok;
}

// ---------------------------------------------------------------- in-group tests
namespace {
// TRUE when the group reaches the link; steps counted in *pSteps, FALSE once above the limit.
bool s_bIsInGroup(U16 group, U16 wanted, bool visible, U32* pSteps, std::vector<bool>& seen, U32 depth) {
  if (++*pSteps > NAV_GROUP_SEARCH_STEPS) return false;
  if (!s_bIsHeader(group) || depth >= NAV_GROUP_VISIT_MAX) return false;
  const U32 headSlot = NAV_u32GroupSlotOf(group);
  if (seen[headSlot]) return false;
  seen[headSlot] = true;
  const GROUP_HEADER h = s_header(group);
  if (visible && h.bHide) return false;
  std::vector<bool> bodies(NAV_WAYPOINT_SLOTS, false);
  for (U16 link = h.u16FirstBodyIndex; link != NAV_NO_INDEX && s_bIsBody(link);) {
    if (bodies[NAV_u32GroupSlotOf(link)]) break;
    bodies[NAV_u32GroupSlotOf(link)] = true;
    if (++*pSteps > NAV_GROUP_SEARCH_STEPS) return false;
    const GROUP_BODY b = s_body(link);
    for (U16 item : b.u16Item) {
      if (++*pSteps > NAV_GROUP_SEARCH_STEPS) return false;
      if (item == wanted) return true;
      if (NAV_bIsRouteLink(item) && (visible || NAV_bIsWaypointLink(wanted))) {
        const ROUTE* r = s_pRouteInUse(item);
        if (r == nullptr || (visible && r->bHide)) continue;
        for (U32 p = 0; p < std::min<U32>(r->nCount, NAV_MAX_ROUTE_POINTS); p++) {
          if (++*pSteps > NAV_GROUP_SEARCH_STEPS) return false;
          if (r->anWaypoint[p] == wanted) return true;
        }
      } else if (NAV_bIsGroupLink(item) && s_bIsInGroup(item, wanted, visible, pSteps, seen, depth + 1)) {
        return true;
      }
      if (*pSteps > NAV_GROUP_SEARCH_STEPS) return false;
    }
    link = b.u16NextIndex;
  }
  return false;
}

BOOLEAN s_bSearch(U16 wanted, bool visible) {
  if (s_IdRootGroup == NAV_NO_INDEX) return FALSE;
  s_lock();
  U32 steps = 0;
  std::vector<bool> seen(NAV_WAYPOINT_SLOTS, false);
  const bool found = s_bIsInGroup(s_IdRootGroup, wanted, visible, &steps, seen, 0);
  s_unlock();
  return found ? TRUE : FALSE;
}
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 u16Index) { return s_bSearch(u16Index, false); }
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 u16Index) { return s_bSearch(u16Index, true); }

// ---------------------------------------------------------------- collector
namespace {
constexpr U32 CHECK_ROUTES = 3000, CHECK_TRACKS = 3050, CHECK_ROVELOS = 3100, CHECK_BYTES = 3150;

struct COLLECT_RUN {
  std::vector<U8> check = std::vector<U8>(CHECK_BYTES, 0);
  std::vector<bool> headers = std::vector<bool>(NAV_WAYPOINT_SLOTS, false);
  std::vector<bool> bodies = std::vector<bool>(NAV_WAYPOINT_SLOTS, false);
  U32 headerCount = 0;
  // The points of a route whose place the walk blanks (a point's slot holds no waypoint) stay
  // marked in a collection; the start's walk leaves them unmarked, to be linked themselves.
  bool bBrokenRoutesMarkPoints = true;
};

bool s_bHoldsWaypoint(U8 kind) { return kind != NAV_KIND_FREE && !NAV_bIsGroupKind(kind); }

void s_vCollectChain(COLLECT_RUN& run, U16 group, U16 start, U32 depth);

void s_vCollectGroup(COLLECT_RUN& run, U16 group, U32 depth) {
  run.check[NAV_u32GroupSlotOf(group)] = 1;
  s_vCollectChain(run, group, s_header(group).u16FirstBodyIndex, depth);
  // The root's not-shared chain is reached even when a reset cut the shared chain before its
  // way to slot 2999 was written.
  if (group == s_IdRootGroup && !run.bodies[NAV_SHARE_LOCK_SLOT] && s_bIsBody(NAV_LINK_SHARE_LOCK)) {
    s_vCollectChain(run, NAV_NO_INDEX, NAV_LINK_SHARE_LOCK, depth);
  }
}

// group: the header that owns the chain, 0xFFFF for the root's not-shared chain.
void s_vCollectChain(COLLECT_RUN& run, U16 group, U16 start, U32 depth) {
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  U16 link = start;
  U16 prev = NAV_NO_INDEX;
  while (link != NAV_NO_INDEX) {
    if (!s_bIsBody(link) || run.bodies[NAV_u32GroupSlotOf(link)] || link == prev) {
      // A chain that runs into a body met before, or into something that is no body: cut it at
      // the body that leads there, so that the next run ends.
      s_bForceBreakLink = true;
      if (prev != NAV_NO_INDEX) {
        GROUP_BODY pb = s_body(prev);
        pb.u16NextIndex = NAV_NO_INDEX;
        s_bWriteBody(prev, pb);
      } else if (group != NAV_NO_INDEX) {
        GROUP_HEADER h = s_header(group);
        h.u16FirstBodyIndex = NAV_NO_INDEX;
        s_bWriteHeader(group, h);
      }
      return;
    }
    const U32 bodySlot = NAV_u32GroupSlotOf(link);
    run.bodies[bodySlot] = true;
    run.check[bodySlot] = 1;
    GROUP_BODY b = s_body(link);
    bool changed = false;
    for (U16& item : b.u16Item) {
      if (item == NAV_NO_INDEX) continue;
      if (NAV_bIsWaypointLink(item)) {
        const WAYPOINT& w = bank[NAV_u32Slot(item)];
        if (NAV_u32Bank(item) == 0 && w.u8Status != NAV_KIND_FREE && !NAV_bIsGroupKind(w.u8Status) && w.u32DateTime != 0) {
          run.check[NAV_u32Slot(item)] = 1;
        } else if (NAV_u32Bank(item) == 0) {
          item = NAV_NO_INDEX;
          changed = true;
        }
      } else if (NAV_bIsGroupLink(item)) {
        const U32 slot = NAV_u32GroupSlotOf(item);
        if (!s_bIsHeader(item) || run.headers[slot] || depth + 1 >= NAV_GROUP_VISIT_MAX ||
            run.headerCount >= NAV_WAYPOINT_SLOTS) {
          item = NAV_NO_INDEX;
          changed = true;
        } else {
          run.headers[slot] = true;
          run.headerCount++;
          s_vCollectGroup(run, item, depth + 1);
        }
      } else if (NAV_bIsRouteLink(item)) {
        const U32 n = item & 0x37FF;
        const ROUTE* r = s_pRouteInUse(item);
        if (r == nullptr || r->nCount > NAV_MAX_ROUTE_POINTS || r->u32DateTime == 0) {
          item = NAV_NO_INDEX;
          changed = true;
        } else {
          run.check[CHECK_ROUTES + n] = 1;
          bool broken = false;
          for (U32 p = 0; p < r->nCount; p++) {
            const U16 point = r->anWaypoint[p];
            if (point < NAV_WAYPOINT_SLOTS && !s_bHoldsWaypoint(bank[point].u8Status)) broken = true;
          }
          for (U32 p = 0; p < r->nCount && (!broken || run.bBrokenRoutesMarkPoints); p++) {
            const U16 point = r->anWaypoint[p];
            if (point < NAV_WAYPOINT_SLOTS && s_bHoldsWaypoint(bank[point].u8Status)) run.check[point] = 1;
          }
          if (broken) {
            item = NAV_NO_INDEX;
            changed = true;
          }
        }
      } else if (NAV_bIsTrackLink(item)) {
        if (s_u16TrackUnit(item) == s_u7UnitID) run.check[CHECK_TRACKS + (item & 0x3F)] = 1;
      } else if (NAV_bIsRoveloLink(item)) {
        U8& c = run.check[CHECK_ROVELOS + (item & 0x3F)];
        if (c < 255) c++;
      }
    }
    if (changed) s_bWriteBody(link, b);
    if (b.u16NextIndex == link) {
      s_bForceBreakLink = true;
      b.u16NextIndex = NAV_NO_INDEX;
      s_bWriteBody(link, b);
      return;
    }
    prev = link;
    link = b.u16NextIndex;
  }
}

bool s_bSameSlot(const WAYPOINT& a, const WAYPOINT& b) {
  U8 x[NAV_SLOT_BYTES], y[NAV_SLOT_BYTES];
  NAV_vWaypointToBytes(&a, x);
  NAV_vWaypointToBytes(&b, y);
  return std::memcmp(x, y, NAV_SLOT_BYTES) == 0;
}

// Every place of the half's chains (each header's, and for the not-shared half the root's chain
// from slot 2999) that names a duplicate names its origin instead; inside one chain only the first
// reference to an origin stays. One pass for all duplicates of the half: a bank full of equal
// waypoints costs one walk of the tree, not one per pair.
void s_vReplaceDuplicates(const std::vector<U16>& originOf, const std::vector<bool>& isOrigin, bool notShared) {
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  std::vector<std::pair<U16, U16>> chains;  // (start, owner)
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    if (bank[s].u8Status != NAV_KIND_GROUP_HEADER || (bank[s].bWpNotShared != 0) != notShared) continue;
    chains.emplace_back(NAV_GroupHeaderOf(&bank[s]).u16FirstBodyIndex, static_cast<U16>(NAV_LINK_GROUP_BASE + s));
  }
  if (notShared) chains.emplace_back(NAV_LINK_SHARE_LOCK, s_IdRootGroup);
  std::vector<U32> met(NAV_WAYPOINT_SLOTS, 0);  // the chain number that last met a body
  U32 chainNumber = 0;
  std::vector<U16> seen;
  for (auto [start, owner] : chains) {
    (void)owner;
    chainNumber++;
    seen.clear();
    for (U16 link = start; link != NAV_NO_INDEX && s_bIsBody(link);) {
      if (link == NAV_LINK_SHARE_LOCK && link != start) break;
      const U32 slot = NAV_u32GroupSlotOf(link);
      if (met[slot] == chainNumber) break;
      met[slot] = chainNumber;
      GROUP_BODY b = s_body(link);
      bool changed = false;
      for (U16& item : b.u16Item) {
        if (item >= NAV_WAYPOINT_SLOTS) continue;
        const U16 origin = originOf[item] != NAV_NO_INDEX ? originOf[item] : (isOrigin[item] ? item : NAV_NO_INDEX);
        if (origin == NAV_NO_INDEX) continue;
        if (std::find(seen.begin(), seen.end(), origin) != seen.end()) {
          item = NAV_NO_INDEX;
          changed = true;
        } else {
          seen.push_back(origin);
          if (item != origin) {
            item = origin;
            changed = true;
          }
        }
      }
      if (changed) s_bWriteBody(link, b);
      link = b.u16NextIndex;
    }
  }
}

void s_vMergeDuplicates(COLLECT_RUN& run) {
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  const U16* hash = T_NAV_TWR_pu16GetWaypointsHash();
  S32 maxShare = -1, minLock = 0;
  T_NAV_TWR_vGetSeparators(&maxShare, &minLock, nullptr);
  std::vector<U16> originOf(NAV_WAYPOINT_SLOTS, NAV_NO_INDEX);
  std::vector<bool> isOrigin(NAV_WAYPOINT_SLOTS, false);
  bool any[2] = {false, false};
  // Shared: the lower slot is the origin; not shared: the higher one.
  for (S32 i = 0; i <= std::min<S32>(maxShare, 2998); i++) {
    if (originOf[i] != NAV_NO_INDEX || hash[i] == 0 || !run.check[i] || !s_bHoldsWaypoint(bank[i].u8Status) ||
        bank[i].bWpNotShared) {
      continue;
    }
    for (S32 j = i + 1; j <= std::min<S32>(maxShare, 2998); j++) {
      if (originOf[j] != NAV_NO_INDEX || isOrigin[j] || hash[j] != hash[i] || !s_bHoldsWaypoint(bank[j].u8Status) ||
          bank[j].bWpNotShared) {
        continue;
      }
      if (s_bSameSlot(bank[i], bank[j])) {
        originOf[j] = static_cast<U16>(i);
        isOrigin[i] = true;
        any[0] = true;
      }
    }
  }
  for (S32 i = 2998; i >= std::max<S32>(minLock, 1); i--) {
    if (originOf[i] != NAV_NO_INDEX || hash[i] == 0 || !run.check[i] || !s_bHoldsWaypoint(bank[i].u8Status) ||
        !bank[i].bWpNotShared) {
      continue;
    }
    for (S32 j = i - 1; j >= std::max<S32>(minLock, 0); j--) {
      if (originOf[j] != NAV_NO_INDEX || isOrigin[j] || hash[j] != hash[i] || !s_bHoldsWaypoint(bank[j].u8Status) ||
          !bank[j].bWpNotShared) {
        continue;
      }
      if (s_bSameSlot(bank[i], bank[j])) {
        originOf[j] = static_cast<U16>(i);
        isOrigin[i] = true;
        any[1] = true;
      }
    }
  }
  if (!any[0] && !any[1]) return;
  if (any[0]) s_vReplaceDuplicates(originOf, isOrigin, false);
  if (any[1]) s_vReplaceDuplicates(originOf, isOrigin, true);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) || r->nCount > NAV_MAX_ROUTE_POINTS) continue;
    ROUTE copy = *r;
    bool changed = false;
    for (U32 p = 0; p < copy.nCount; p++) {
      const U16 point = copy.anWaypoint[p];
      if (point < NAV_WAYPOINT_SLOTS && originOf[point] != NAV_NO_INDEX) {
        copy.anWaypoint[p] = originOf[point];
        changed = true;
      }
    }
    if (changed) T_NAV_bSaveRoute(i, &copy, FALSE);
  }
  for (U32 j = 0; j < NAV_WAYPOINT_SLOTS; j++)
    if (originOf[j] != NAV_NO_INDEX) T_NAV_bDeleteWaypoint(j, FALSE);
}

bool s_bMotorConnected(void) {
  BOOLEAN motor = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IPUF"), &motor, nullptr, nullptr) && motor;
}

// A waypoint no group reaches any more goes. With the motor connected a saved one is listed for
// the motor instead, which is told of it before the record goes (one waypoint for each of the
// motor's answers); its flash copy goes now, so that a start before then (or a motor that never
// answers) cannot link it into the default group as a record no group reaches.
// Index i on one of the motor's deletion lists, once.
void s_vListForMotor(U16* pList, U32* pCount, U32 u32Max, U32 i) {
  for (U32 k = 0; k < *pCount; k++)
    if (pList[k] == i) return;
  if (*pCount < u32Max) pList[(*pCount)++] = static_cast<U16>(i);
}

void s_vDropWaypoint(U32 i, bool bMotor) {
  if (bMotor && T_NAV_TWR_pBank0()[i].u8Status == NAV_KIND_SAVED) {
    s_vListForMotor(s_au16Waypoints2Delete, &s_u16WaypointsDeleted, NAV_WAYPOINT_SLOTS, i);
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
  } else {
    T_NAV_bDeleteWaypoint(i, FALSE);
  }
}

// A recorded track no group reaches any more goes; with the motor connected it is listed for the
// motor instead, which is told of it before the record goes, and its flash copy goes now (as a
// waypoint's): a motor that never answers cannot keep it past the next start.
void s_vDropRovelo(U32 i, bool bMotor) {
  const ROVELO* v = T_NAV_TWR_pRoveloSlot(i);
  if (v == nullptr || v->tHeader.nCount == 0) return;
  if (bMotor) {
    s_vListForMotor(s_au16Rovelos2Delete, &s_u16RovelosDeleted, NAV_MAX_ROVELOS, i);
    T_NAV_NVRAM_vDeleteRovelo(static_cast<U16>(i), FALSE);
  } else {
    T_NAV_bDeleteRovelo(i, FALSE);
  }
}

void s_vSweep(COLLECT_RUN& run) {
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  const bool motor = s_bMotorConnected();
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (!run.check[CHECK_ROUTES + i] && r != nullptr && (r->nCount != 0 || r->u32DateTime != 0)) T_NAV_bDeleteRoute(i, FALSE);
  }
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const U8 kind = bank[i].u8Status;
    if (run.check[i] || kind == NAV_KIND_FREE || kind == NAV_KIND_TEMPORARY) continue;
    if (NAV_bIsGroupKind(kind)) {
      T_NAV_vFreeGroupSlot(static_cast<U16>(NAV_LINK_GROUP_BASE + i));
    } else {
      s_vDropWaypoint(i, motor);
    }
  }
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(i);
    if (!run.check[CHECK_TRACKS + i] && t != nullptr && t->u16Count != 0) T_NAV_vDeleteTrack(i, FALSE);
  }
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    if (!run.check[CHECK_ROVELOS + i]) s_vDropRovelo(i, motor);
  }
}
}  // namespace

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 u16GroupID) {
  if (u16GroupID == NAV_NO_INDEX || s_IdRootGroup == NAV_NO_INDEX) return;
  s_lock();
  if (u16GroupID != s_IdRootGroup || s_pCheck != nullptr || !s_bIsHeader(s_IdRootGroup)) {
    s_unlock();
    return;
  }
  const T_NAV_NVRAM_CHANGE change;  // the bodies it repairs and the items it deletes, as one step
  // A run repeats only while it had to cut a chain; each cut shortens the tree, so the repeats end.
  for (int round = 0; round < 8; round++) {
    COLLECT_RUN run;
    s_pCheck = &run.check;
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
    s_bForceBreakLink = false;
    run.headers[NAV_u32GroupSlotOf(s_IdRootGroup)] = true;
    run.headerCount = 1;
    s_vCollectGroup(run, s_IdRootGroup, 0);
    s_vMergeDuplicates(run);
    s_vSweep(run);
    s_pCheck = nullptr;
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
    if (!s_bForceBreakLink) break;
  }
  s_unlock();
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U32 u32OriginID,
                                                       U32 u32DuplicateID) {
  s_lock();
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  const U16 origin = static_cast<U16>(u32OriginID), dup = static_cast<U16>(u32DuplicateID);
  // Every chain of the half: each header's, and the root's not-shared chain for that half.
  std::vector<std::pair<U16, U16>> chains;  // (start, owner)
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    if (bank[s].u8Status != NAV_KIND_GROUP_HEADER || (bank[s].bWpNotShared != 0) != (bNotShared != 0)) continue;
    chains.emplace_back(NAV_GroupHeaderOf(&bank[s]).u16FirstBodyIndex, static_cast<U16>(NAV_LINK_GROUP_BASE + s));
  }
  if (bNotShared) chains.emplace_back(NAV_LINK_SHARE_LOCK, s_IdRootGroup);
  for (auto [start, owner] : chains) {
    (void)owner;
    bool seenOne = false;
    std::vector<bool> bodies(NAV_WAYPOINT_SLOTS, false);
    for (U16 link = start; link != NAV_NO_INDEX && s_bIsBody(link);) {
      if (link == NAV_LINK_SHARE_LOCK && link != start) break;
      if (bodies[NAV_u32GroupSlotOf(link)]) break;
      bodies[NAV_u32GroupSlotOf(link)] = true;
      GROUP_BODY b = s_body(link);
      bool changed = false;
      for (U16& item : b.u16Item) {
        if (item != origin && item != dup) continue;
        if (!seenOne) {
          seenOne = true;
          if (item != origin) {
            item = origin;
            changed = true;
          }
        } else {
          item = NAV_NO_INDEX;
          changed = true;
        }
      }
      if (changed) s_bWriteBody(link, b);
      link = b.u16NextIndex;
    }
  }
  if (bItemType) {
    for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
      const ROUTE* r = T_NAV_pGetRoute(i);
      if (r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) || r->nCount > NAV_MAX_ROUTE_POINTS) continue;
      ROUTE copy = *r;
      bool changed = false;
      for (U32 p = 0; p < copy.nCount; p++) {
        if (copy.anWaypoint[p] == dup) {
          copy.anWaypoint[p] = origin;
          changed = true;
        }
      }
      if (changed) T_NAV_bSaveRoute(i, &copy, FALSE);
    }
    T_NAV_bDeleteWaypoint(dup, FALSE);
  } else {
    T_NAV_bDeleteRoute(dup & 0x37FF, FALSE);
  }
  s_unlock();
  return FALSE;
}

// ---------------------------------------------------------------- start of the tree
namespace {
// Whether the shared chain of a header leads to the root's not-shared chain (slot 2999): only
// the root's does.
bool s_bChainReachesShareLock(U16 group) {
  std::vector<bool> met(NAV_WAYPOINT_SLOTS, false);
  U16 link = s_header(group).u16FirstBodyIndex;
  for (U32 steps = 0; steps < NAV_GROUP_VISIT_MAX && link != NAV_NO_INDEX; steps++) {
    if (link == NAV_LINK_SHARE_LOCK) return true;
    if (!s_bIsBody(link) || met[NAV_u32GroupSlotOf(link)]) return false;
    met[NAV_u32GroupSlotOf(link)] = true;
    link = s_body(link).u16NextIndex;
  }
  return false;
}

// The root: a header without parent, searched in every slot. A group whose creation a reset
// cut short may also lack its parent; the root is the one whose chain leads to slot 2999, and
// only when none does, the first header without parent.
U16 s_u16FindRoot(void) {
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  U16 first = NAV_NO_INDEX;
  for (U32 s = 0; s < NAV_SHARE_LOCK_SLOT; s++) {
    if (bank[s].u8Status != NAV_KIND_GROUP_HEADER || NAV_GroupHeaderOf(&bank[s]).u16ParentIndex != NAV_NO_INDEX) continue;
    const U16 link = static_cast<U16>(NAV_LINK_GROUP_BASE + s);
    if (s_bChainReachesShareLock(link)) return link;
    if (first == NAV_NO_INDEX) first = link;
  }
  return first;
}
}  // namespace

void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup(void) {
  s_lock();
  if (s_IdRootGroup == NAV_NO_INDEX) {
    s_unlock();
    return;
  }
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  std::vector<U16> shared, locked, routesShared, routesLocked, tracks;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    if (!s_bWaypointKind(bank[s].u8Status)) continue;
    (bank[s].bWpNotShared ? locked : shared).push_back(static_cast<U16>(s));
  }
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (r == nullptr || !((r->nCount >= 1 && r->nCount <= 49) || r->u32DateTime != 0)) continue;
    (r->bRtNotShared ? routesLocked : routesShared).push_back(static_cast<U16>(NAV_LINK_ROUTE_BASE | i));
  }
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(i);
    if (t != nullptr && t->u16Count != 0) tracks.push_back(static_cast<U16>(NAV_LINK_TRACK_BASE | s_u7UnitID | i));
  }
  for (std::vector<U16>* list : {&shared, &locked, &routesShared, &routesLocked, &tracks}) {
    if (!list->empty()) T_NAV_GROUP_DATA_bAddLinks(s_IdRootGroup, list->data(), static_cast<U32>(list->size()));
  }
  s_unlock();
}

namespace {
// The slots, routes and saved tracks the root reaches (the collector's walk, without its sweep).
void s_vMarkReached(COLLECT_RUN& run) {
  s_pCheck = &run.check;
  s_bForceBreakLink = false;
  run.headers[NAV_u32GroupSlotOf(s_IdRootGroup)] = true;
  run.headerCount = 1;
  s_vCollectGroup(run, s_IdRootGroup, 0);
  s_pCheck = nullptr;
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bDeleteUnreachedWaypoint(U16 u16Waypoint) {
  if (!NAV_bIsWaypointLink(u16Waypoint) || NAV_u32Bank(u16Waypoint) != 0 || s_IdRootGroup == NAV_NO_INDEX) return FALSE;
  s_lock();
  const U32 slot = NAV_u32Slot(u16Waypoint);
  const U8 kind = T_NAV_TWR_pBank0()[slot].u8Status;
  // Inside a collection the collector decides; a temporary waypoint never reaches the flash.
  if (s_pCheck != nullptr || (kind != NAV_KIND_SAVED && kind != NAV_KIND_MOB)) {
    s_unlock();
    return FALSE;
  }
  // The walk a start makes: what it would not reach, it would link into the default group.
  COLLECT_RUN run;
  s_vMarkReached(run);
  const bool reached = run.check[slot] != 0;
  if (!reached) s_vDropWaypoint(slot, s_bMotorConnected());
  s_unlock();
  return reached ? FALSE : TRUE;
}

// ---------------------------------------------------------------- records whose last link goes
namespace {
std::vector<U16> s_linksGone;  // under RES_NAV_DATA: links taken away in the open operation
bool s_bHeld = false;          // an edit that may still be cancelled holds the deletions
int s_nRewrites = 0;           // the store's own rewrites name no link
bool s_bSettling = false;

// The records of s_linksGone that the root no longer reaches go (their own links with them: a
// route's points, a group's places, which the next round looks at). Under the lock, inside the
// change whose writes took the links.
void s_vSettle(void) {
  if (s_bSettling || s_IdRootGroup == NAV_NO_INDEX || !s_bIsHeader(s_IdRootGroup)) return;
  s_bSettling = true;
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  // Each round deletes at least one record or ends; records are finite.
  for (U32 round = 0; round < NAV_WAYPOINT_SLOTS && !s_linksGone.empty(); round++) {
    COLLECT_RUN run;
    s_vMarkReached(run);
    // A stored route holds its points even where no group reaches it yet: a start links such a
    // route, with its points, into the default group.
    for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
      const ROUTE* r = s_pRouteInUse(static_cast<U16>(NAV_LINK_ROUTE_BASE | i));
      if (r == nullptr || run.check[CHECK_ROUTES + i]) continue;
      for (U32 p = 0; p < std::min<U32>(r->nCount, NAV_MAX_ROUTE_POINTS); p++)
        if (r->anWaypoint[p] < NAV_WAYPOINT_SLOTS) run.check[r->anWaypoint[p]] = 1;
    }
    std::vector<U16> gone;
    gone.swap(s_linksGone);
    const bool motor = s_bMotorConnected();
    for (const U16 link : gone) {
      if (NAV_bIsWaypointLink(link)) {
        const U32 slot = NAV_u32Slot(link);
        const U8 kind = bank[slot].u8Status;
        if (!run.check[slot] && (kind == NAV_KIND_SAVED || kind == NAV_KIND_MOB)) s_vDropWaypoint(slot, motor);
      } else if (NAV_bIsRouteLink(link)) {
        const U32 n = link & 0x37FF;
        if (n < NAV_MAX_ROUTES && !run.check[CHECK_ROUTES + n] && s_pRouteInUse(link) != nullptr) T_NAV_bDeleteRoute(n, FALSE);
      } else if (NAV_bIsTrackLink(link)) {
        const TRACK_HEADER* t = T_NAV_pGetTrackHeader(link & 0x3F);
        if (s_u16TrackUnit(link) == s_u7UnitID && !run.check[CHECK_TRACKS + (link & 0x3F)] && t != nullptr &&
            t->u16Count != 0) {
          T_NAV_vDeleteTrack(link & 0x3F, FALSE);
        }
      } else if (NAV_bIsRoveloLink(link)) {
        if (!run.check[CHECK_ROVELOS + (link & 0x3F)]) s_vDropRovelo(link & 0x3F, motor);
      } else if (NAV_bIsGroupLink(link) && link != s_IdRootGroup && s_bIsHeader(link) &&
                 !run.check[NAV_u32GroupSlotOf(link)]) {
        // Its bodies go (their places are named gone, so what only this group held follows in
        // the next round), then the header.
        std::vector<bool> met(NAV_WAYPOINT_SLOTS, false);
        for (U16 body = s_header(link).u16FirstBodyIndex; body != NAV_NO_INDEX && body != NAV_LINK_SHARE_LOCK &&
                                                           s_bIsBody(body) && !met[NAV_u32GroupSlotOf(body)];) {
          met[NAV_u32GroupSlotOf(body)] = true;
          const U16 next = s_body(body).u16NextIndex;
          T_NAV_vFreeGroupSlot(body);
          body = next;
        }
        T_NAV_vFreeGroupSlot(link);
        if (s_DefaultGroupID == link) T_NAV_GROUP_DATA_bSetDefaultGroup(s_IdRootGroup);
      }
    }
  }
  s_bSettling = false;
}

// Run as the outermost change closes.
void s_vClosing(void) {
  if (s_bHeld || s_linksGone.empty()) return;
  s_lock();
  s_vSettle();
  s_unlock();
}
const bool s_bClosingSet = (T_NAV_NVRAM_vSetClosing(s_vClosing), true);
}  // namespace

void T_NAV_GROUP_DATA_vLinkGone(U16 u16Link) {
  (void)s_bClosingSet;
  // Inside a collection the collector decides; the store's own rewrites move links, never drop.
  if (u16Link == NAV_NO_INDEX || s_pCheck != nullptr || s_nRewrites > 0 || s_IdRootGroup == NAV_NO_INDEX) return;
  const bool record = (NAV_bIsWaypointLink(u16Link) && NAV_u32Bank(u16Link) == 0) || NAV_bIsRouteLink(u16Link) ||
                      NAV_bIsTrackLink(u16Link) || NAV_bIsRoveloLink(u16Link) || NAV_bIsGroupLink(u16Link);
  if (!record) return;
  s_lock();
  if (std::find(s_linksGone.begin(), s_linksGone.end(), u16Link) == s_linksGone.end()) s_linksGone.push_back(u16Link);
  // A write outside any change is an operation of its own.
  if (!T_NAV_NVRAM_bInChange() && !s_bHeld) s_vSettle();
  s_unlock();
}

void T_NAV_GROUP_DATA_vHoldUnlinked(BOOLEAN bHold) {
  s_lock();
  if (bHold) {
    s_bHeld = true;
  } else if (s_bHeld) {
    s_bHeld = false;
    const T_NAV_NVRAM_CHANGE change;  // the deletions held, as one step (its closing settles)
  }
  s_unlock();
}

T_NAV_GROUP_DATA_REWRITE::T_NAV_GROUP_DATA_REWRITE() {
  s_lock();
  s_nRewrites++;
}
T_NAV_GROUP_DATA_REWRITE::~T_NAV_GROUP_DATA_REWRITE() {
  s_nRewrites--;
  s_unlock();
}

namespace {
// The records a start links, one list per group (and per half of the root), each list added in
// one step: every body is written once, and the content check reads each group's chain once.
struct START_LIST {
  U16 u16Group = NAV_NO_INDEX;
  bool bNotShared = false;  // the root's not-shared chain
  std::vector<U16> links;
  std::unordered_map<U64, std::vector<U16>> byKey;  // the links taken, by content key
};

// At most this many records are logged one by one at a start; the rest are counted.
constexpr U32 START_LINKS_LOGGED = 32;

struct START_LINKS {
  COLLECT_RUN run;
  std::vector<START_LIST> lists;
  U32 u32Linked = 0;
};

// The key of equal content for a start list: waypoints and group headers by their content (as
// the group-content index keys them), every other record by its kind.
U64 s_u64StartKey(U16 link) {
  if (NAV_bIsWaypointLink(link)) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(link);
    return w != nullptr ? T_NAV_GROUP_INDEX_u64WaypointKey(w) : 1;
  }
  if (NAV_bIsGroupLink(link)) {
    const GROUP_HEADER h = s_header(link);
    return T_NAV_GROUP_INDEX_u64GroupKey(&h);
  }
  return NAV_bIsRouteLink(link) ? 2 : NAV_bIsTrackLink(link) ? 3 : 4;
}

// Takes a record into the start's list for `group`, as T_NAV_GROUP_DATA_bAddLink would take it:
// a group holds items of its own half only (the root holds both), a record that is no whole
// record or whose equal the group holds (or was given at this start) is refused. The group that
// takes it, or 0xFFFF.
U16 s_u16TakeAtStart(START_LINKS& st, U16 group, U16 link, const char* what, U32 index) {
  if (group != s_IdRootGroup && (T_NAV_bIsNotSharedLink(link) ? 1 : 0) != s_header(group).bWpNotShared) group = s_IdRootGroup;
  if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(link) || link == s_IdRootGroup) return NAV_NO_INDEX;
  const bool notShared = group == s_IdRootGroup && T_NAV_bIsNotSharedLink(link);
  START_LIST* list = nullptr;
  for (START_LIST& l : st.lists)
    if (l.u16Group == group && l.bNotShared == notShared) list = &l;
  if (list == nullptr) {
    st.lists.push_back(START_LIST{group, notShared, {}, {}});
    list = &st.lists.back();
  }
  if (T_NAV_bHasSameContentLinkInTargetGroup(group, link)) return NAV_NO_INDEX;
  std::vector<U16>& equal = list->byKey[s_u64StartKey(link)];
  for (const U16 taken : equal)
    if (T_NAV_bSameContentLinks(taken, link)) return NAV_NO_INDEX;
  equal.push_back(link);
  list->links.push_back(link);
  if (st.u32Linked++ < START_LINKS_LOGGED)
    log_me("nav groups: %s %u was in no group, linked into group %u at start", what, index, NAV_u32GroupSlotOf(group));
  return group;
}

// A group taken at the start: everything it reaches is reached now.
void s_vMarkTakenGroup(COLLECT_RUN& run, U16 group) {
  const U32 slot = NAV_u32GroupSlotOf(group);
  if (run.headers[slot]) return;
  run.headers[slot] = true;
  run.headerCount++;
  s_vCollectGroup(run, group, 1);
}

// The default group when the root reaches it, else the root.
U16 s_u16StartTarget(const COLLECT_RUN& run) {
  U32 sndg = 0;
  if (H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr) && sndg <= 0xFFFF &&
      NAV_bIsGroupLink(static_cast<U16>(sndg)) && s_bIsHeader(static_cast<U16>(sndg)) &&
      run.check[NAV_u32GroupSlotOf(static_cast<U16>(sndg))]) {
    return static_cast<U16>(sndg);
  }
  return s_IdRootGroup;
}

// The records no group reaches, taken into the lists of the groups that will hold them. One
// walk from the root marks what is reached; groups go first, each after the unreached groups
// above it, and what a taken group reaches is marked at once; then routes and saved tracks,
// whose points they reach; then waypoints. Temporary waypoints never reach the flash.
void s_vTakeUnreached(START_LINKS& st) {
  const T_NAV_GROUP_INDEX_QUIET quiet;  // it reads; what it writes (repairs, parents) names its slots
  const T_NAV_TWR_LANGUAGE_HOLD language;
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  COLLECT_RUN& run = st.run;
  run.bBrokenRoutesMarkPoints = false;
  s_vMarkReached(run);
  auto reached = [&](U16 group) { return run.check[NAV_u32GroupSlotOf(group)] != 0; };
  // A group whose header names a parent other than itself, a header.
  auto candidate = [&](U16 link) {
    if (!NAV_bIsGroupLink(link) || link == s_IdRootGroup) return false;
    const U32 slot = NAV_u32GroupSlotOf(link);
    if (slot >= NAV_SHARE_LOCK_SLOT || bank[slot].u8Status != NAV_KIND_GROUP_HEADER) return false;
    const U16 parent = NAV_GroupHeaderOf(&bank[slot]).u16ParentIndex;
    return NAV_bIsGroupLink(parent) && s_bIsHeader(parent) && parent != link;
  };
  auto parentOf = [&](U16 link) { return NAV_GroupHeaderOf(&bank[NAV_u32GroupSlotOf(link)]).u16ParentIndex; };

  const U16 groupTarget = s_u16StartTarget(run);
  std::vector<U32> onPath(NAV_WAYPOINT_SLOTS, 0);
  std::vector<U16> path;
  for (U32 s = 0; s < NAV_SHARE_LOCK_SLOT; s++) {
    const U16 link = static_cast<U16>(NAV_LINK_GROUP_BASE + s);
    if (!candidate(link) || reached(link)) continue;
    // Its unreached ancestors first, from the top (a loop of parents ends where it closes).
    path.assign(1, link);
    onPath[s] = s + 1;
    for (U16 p = parentOf(link); candidate(p) && !reached(p) && onPath[NAV_u32GroupSlotOf(p)] != s + 1; p = parentOf(p)) {
      onPath[NAV_u32GroupSlotOf(p)] = s + 1;
      path.push_back(p);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const U16 group = *it;
      if (reached(group)) continue;  // a group above it holds it
      const U16 parent = parentOf(group);
      const U16 taker = s_u16TakeAtStart(st, reached(parent) ? parent : groupTarget, group, "group", NAV_u32GroupSlotOf(group));
      if (taker == NAV_NO_INDEX) continue;
      // The group names the group that takes it before the place that links it is written.
      if (taker != parent) s_vSetParent(group, taker);
      s_vMarkTakenGroup(run, group);
    }
  }

  const U16 into = s_u16StartTarget(run);
  for (U32 i = 0; i < NAV_MAX_ROUTES; i++) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    if (run.check[CHECK_ROUTES + i] || r == nullptr || r->u32DateTime == 0 || r->nCount > NAV_MAX_ROUTE_POINTS) continue;
    // A route with a point whose slot holds no waypoint is no whole record: the collector takes
    // its place from a group, so it is not linked (and is collected).
    bool whole = true;
    for (U32 p = 0; p < r->nCount; p++) {
      const U16 point = r->anWaypoint[p];
      whole = whole && (point >= NAV_WAYPOINT_SLOTS || s_bHoldsWaypoint(bank[point].u8Status));
    }
    if (!whole || s_u16TakeAtStart(st, into, static_cast<U16>(NAV_LINK_ROUTE_BASE | i), "route", i) == NAV_NO_INDEX) continue;
    run.check[CHECK_ROUTES + i] = 1;
    for (U32 p = 0; p < r->nCount; p++) {
      const U16 point = r->anWaypoint[p];
      if (point < NAV_WAYPOINT_SLOTS) run.check[point] = 1;
    }
  }
  for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(i);
    if (run.check[CHECK_TRACKS + i] || t == nullptr || t->u16Count == 0) continue;
    if (s_u16TakeAtStart(st, into, static_cast<U16>(NAV_LINK_TRACK_BASE | s_u7UnitID | i), "saved track", i) != NAV_NO_INDEX) {
      run.check[CHECK_TRACKS + i] = 1;
    }
  }
  for (U32 s = 0; s < NAV_SHARE_LOCK_SLOT; s++) {
    const WAYPOINT& w = bank[s];
    if (run.check[s] || (w.u8Status != NAV_KIND_SAVED && w.u8Status != NAV_KIND_MOB) || w.u32DateTime == 0) continue;
    if (s_u16TakeAtStart(st, into, static_cast<U16>(s), "waypoint", s) != NAV_NO_INDEX) run.check[s] = 1;
  }
}

// Whole records that no group reaches (a build that saved a record and its group link as two
// steps, reset between them) are linked at start into the group their header names (a group's
// parent) or else the default group, instead of being collected: what the user saw made stays.
// A group naming no parent is no such record and is collected.
// What each group takes is added to it in one step (each body written once), all in one change.
// A group slot's allocation may move waypoints between the halves, after which the slots taken
// may be stale: then the records still unreached are taken again.
void s_vLinkUnreached(void) {
  const T_NAV_NVRAM_CHANGE change;  // every body it writes, as one step
  U32 linked = 0;
  for (int round = 0; round < 4; round++) {
    const U32 compactions = T_NAV_TWR_u32Compactions();
    START_LINKS st;
    s_vTakeUnreached(st);
    linked += st.u32Linked;
    for (START_LIST& l : st.lists) {
      if (l.links.empty()) continue;
      // The root's not-shared chain starts at slot 2999, only while that slot holds its body.
      if (l.bNotShared && !s_bIsBody(NAV_LINK_SHARE_LOCK)) continue;
      T_NAV_GROUP_DATA_bAddLinks(l.u16Group, l.links.data(), static_cast<U32>(l.links.size()));
    }
    if (st.u32Linked == 0 || T_NAV_TWR_u32Compactions() == compactions) break;
  }
  if (linked > START_LINKS_LOGGED) log_me("nav groups: %u records in no group were linked at start", linked);
}
}  // namespace

void T_NAV_GROUP_DATA_vInitGroups(void) {
  s_lock();
  const T_NAV_GROUP_DATA_REWRITE rewrite;  // a start links, it never takes a link away
  s_linksGone.clear();
  s_bHeld = false;
  U32 uid = 0;
  if (H_DATABASE_bFetchU32(FCID("SUID"), &uid, nullptr, nullptr) && uid >= 64 && uid <= 1984 && uid % 64 == 0) {
    s_u7UnitID = static_cast<U16>(uid);
  } else {
    U32 model = 0, serial = 0;
    if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr)) model = 0;
    if (!H_DATABASE_bFetchU32(FCID("SENU"), &serial, nullptr, nullptr)) serial = 0;
    const U64 number = (static_cast<U64>(model) << 32) | serial;
    s_u7UnitID = static_cast<U16>(((number % 31) + 1) * 64);
    H_DATABASE_bUpdateValueU32(FCID("SUID"), s_u7UnitID, P_NORMAL);
  }
  U32 cgrp = 0;
  if (!H_DATABASE_bFetchU32(FCID("CGRP"), &cgrp, nullptr, nullptr)) H_DATABASE_bUpdateValueU32(FCID("CGRP"), 1, P_NORMAL);

  // The root is looked for in every slot, and the tree rebuilt only when there is none: a unit
  // whose firmware marks were not saved yet keeps its folders.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  s_IdRootGroup = s_u16FindRoot();
  if (s_IdRootGroup != NAV_NO_INDEX) {
    // A reset while the root was built may have left it without its not-shared body.
    if (bank[NAV_SHARE_LOCK_SLOT].u8Status == NAV_KIND_FREE) s_bWriteBody(NAV_LINK_SHARE_LOCK, s_newBody(true, NAV_NO_INDEX));
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    s_vLinkUnreached();
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(s_IdRootGroup);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  } else {
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      if (NAV_bIsGroupKind(bank[s].u8Status)) T_NAV_vFreeGroupSlot(static_cast<U16>(NAV_LINK_GROUP_BASE + s));
    }
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    T_NAV_TWR_vStatisticRouteStore(FALSE);
    if (T_NAV_GROUP_DATA_bBuildRootGroup()) T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
  }
  U32 sndg = 0;
  if (H_DATABASE_bFetchU32(FCID("SNDG"), &sndg, nullptr, nullptr) && sndg <= 0xFFFF && NAV_bIsGroupLink(static_cast<U16>(sndg)) &&
      s_bIsHeader(static_cast<U16>(sndg))) {
    s_DefaultGroupID = static_cast<U16>(sndg);
  } else {
    s_DefaultGroupID = s_IdRootGroup;
    H_DATABASE_bUpdateValueU32(FCID("SNDG"), s_IdRootGroup, P_NORMAL);
  }
  s_unlock();
}

void T_NAV_GROUP_DATA_vReloadGroups(void) {
  s_lock();
  const T_NAV_GROUP_DATA_REWRITE rewrite;
  s_linksGone.clear();
  s_bHeld = false;
  // The tree made anew around every stored item: the old group slots go, a root with both its
  // chains is built and every item linked into it.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++)
    if (NAV_bIsGroupKind(bank[s].u8Status)) T_NAV_vFreeGroupSlot(static_cast<U16>(NAV_LINK_GROUP_BASE + s));
  s_IdRootGroup = s_DefaultGroupID = NAV_NO_INDEX;
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  if (T_NAV_GROUP_DATA_bBuildRootGroup()) T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
  s_unlock();
}

namespace {
bool s_bStep(U32* pSteps) { return ++*pSteps <= NAV_GROUP_SEARCH_STEPS; }
}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(U16 u16Group, U16 u16UnitID, U32* pSteps) {
  if (pSteps == nullptr || !s_bStep(pSteps)) return FALSE;
  if (!NAV_bIsGroupLink(u16Group) || !s_bIsHeader(u16Group)) return FALSE;
  std::vector<bool> bodies(NAV_WAYPOINT_SLOTS, false);
  for (U16 link = s_header(u16Group).u16FirstBodyIndex; link != NAV_NO_INDEX;) {
    if (!s_bIsBody(link) || bodies[NAV_u32GroupSlotOf(link)]) return TRUE;  // the chain ends here
    bodies[NAV_u32GroupSlotOf(link)] = true;
    if (!s_bStep(pSteps)) return FALSE;
    GROUP_BODY b = s_body(link);
    bool changed = false;
    for (U16& item : b.u16Item) {
      if (!s_bStep(pSteps)) return FALSE;
      if (NAV_bIsTrackLink(item) && s_u16TrackUnit(item) == s_u7UnitID) {
        item = static_cast<U16>(NAV_LINK_TRACK_BASE | u16UnitID | (item & 0x3F));
        changed = true;
      } else if (NAV_bIsGroupLink(item) && s_bIsHeader(item) &&
                 !T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(item, u16UnitID, pSteps)) {
        if (changed) s_bWriteBody(link, b);
        return FALSE;
      }
    }
    // Written, not only changed in memory: after a restart the links still name this unit.
    if (changed) s_bWriteBody(link, b);
    if (b.u16NextIndex == link) return TRUE;
    link = b.u16NextIndex;
  }
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u16UnitID) {
  if (s_IdRootGroup == NAV_NO_INDEX) return FALSE;
  if (u16UnitID < 64 || u16UnitID > 1984 || u16UnitID % 64 != 0) return FALSE;
  const T_NAV_NVRAM_CHANGE change;  // every body it rewrites, as one step
  s_lock();
  const T_NAV_GROUP_DATA_REWRITE rewrite;  // each track link takes the new id: none goes
  U32 steps = 0;
  const BOOLEAN ok = T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(s_IdRootGroup, u16UnitID, &steps);
  s_u7UnitID = u16UnitID;
  H_DATABASE_bUpdateValueU32(FCID("SUID"), u16UnitID, P_NORMAL);
  s_unlock();
  return ok;
}

// ---------------------------------------------------------------- trolling-motor lists
void T_NAV_GROUP_vInitVectroDeleteData(void) {
  s_u16WaypointsDeleted = 0;
  s_u16RovelosDeleted = 0;
  std::memset(s_au16Waypoints2Delete, 0, sizeof s_au16Waypoints2Delete);
  std::memset(s_au16Rovelos2Delete, 0, sizeof s_au16Rovelos2Delete);
}

U32 T_NAV_GROUP_u32WaypointsListedForVectro(const U16** ppList) {
  if (ppList != nullptr) *ppList = s_au16Waypoints2Delete;
  return s_u16WaypointsDeleted;
}

void T_NAV_GROUP_vSendNavDataBeingDeletedToVectro(void) {
  if (s_u16WaypointsDeleted != 0 || s_u16RovelosDeleted != 0) {
    // Pool blocks: the motor link frees them once the deletion has been sent. The deletions come
    // from menu actions, whose task never waits for ever on the pools: each list is waited for
    // at most VECTRO_LIST_WAIT_MS, and without both the motor is not told (logged).
    U16* wpts = s_u16WaypointsDeleted != 0
                    ? static_cast<U16*>(H_MEMORY_pvMallocWithin(s_u16WaypointsDeleted * sizeof(U16), VECTRO_LIST_WAIT_MS))
                    : nullptr;
    U16* rovs = s_u16RovelosDeleted != 0
                    ? static_cast<U16*>(H_MEMORY_pvMallocWithin(s_u16RovelosDeleted * sizeof(U16), VECTRO_LIST_WAIT_MS))
                    : nullptr;
    if ((s_u16WaypointsDeleted != 0 && wpts == nullptr) || (s_u16RovelosDeleted != 0 && rovs == nullptr)) {
      log_me("[%d]%s: no memory block within %u ms: the motor is not told of %u waypoints and %u tracks deleted",
             __LINE__, __func__, static_cast<unsigned>(VECTRO_LIST_WAIT_MS), static_cast<unsigned>(s_u16WaypointsDeleted),
             static_cast<unsigned>(s_u16RovelosDeleted));
      H_MEMORY_vFree(wpts);
      H_MEMORY_vFree(rovs);
    } else {
      if (wpts != nullptr) std::memcpy(wpts, s_au16Waypoints2Delete, s_u16WaypointsDeleted * sizeof(U16));
      if (rovs != nullptr) std::memcpy(rovs, s_au16Rovelos2Delete, s_u16RovelosDeleted * sizeof(U16));
      U_VECTRO_vDeleteWptsRovelos(s_u16WaypointsDeleted, wpts, s_u16RovelosDeleted, rovs);
    }
  }
  T_NAV_GROUP_vInitVectroDeleteData();
}
