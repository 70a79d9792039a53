// The data manager's clipboard.
#include "nav/manager/tree/t_nav_group_clip.h"

#include <bitset>
#include <cstdio>
#include <cstring>

#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/tree/t_nav_group_route.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"

namespace {

// Copies and moves items between the manager's directories. A start function notes the selected
// links with the groups they came from and switches to MODE_PASTE; the user then walks to a
// destination, and the paste adds links there and, for a move, takes the old ones away. Where the
// destination's sharing differs from the item's, the conversion helpers find or make a waypoint,
// route or whole group with the right sharing. The same helpers serve the store's link operation,
// and the selection lives in g between start and paste.
NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtPasteHere = U_WSTRING_ENGLISH_TEXTS("Paste here");
NAV_GROUP_TEXT s_txtSelectDirectory = U_WSTRING_ENGLISH_TEXTS("Select Directory to Paste Items");
NAV_GROUP_TEXT s_txtCopied = U_WSTRING_ENGLISH_TEXTS("Total {XXX} items copied.");
NAV_GROUP_TEXT s_txtMoved = U_WSTRING_ENGLISH_TEXTS("Total {XXX} items moved.");
NAV_GROUP_TEXT s_txtNoGroups = U_WSTRING_ENGLISH_TEXTS("All items except groups will be copied");
NAV_GROUP_TEXT s_txtCannotMove = U_WSTRING_ENGLISH_TEXTS("The items cannot be moved into the desired directory.");

// Carries the choice between copy and move from s_vStart to the paste, which may come many key
// presses later.
BOOLEAN s_bCutSelectedItems = FALSE;

// Scopes nest: the paste holds RES_NAV_DATA while the deep copy takes it again, so the mutex has
// to admit the task that already owns it.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }

U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}

// A group slot can hold a header or a body, so the status is checked after decoding. *pHeader is
// overwritten even when the kind is wrong; use it only when the answer is true.
bool s_bHeader(U16 id, GROUP_HEADER* pHeader) {
  if (!NAV_bIsGroupLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pHeader = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
  return pHeader->u8Status == NAV_KIND_GROUP_HEADER;
}
// The counterpart for chain bodies. The answer false ends a chain walk, so a link to a slot that
// is no longer a body stops the walk there.
bool s_bBody(U16 id, GROUP_BODY* pBody) {
  if (!NAV_bIsChainLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pBody = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(p));
  return pBody->u8Status == NAV_KIND_GROUP_BODY;
}
const ROUTE* s_pRoute(U16 id) {
  if (!NAV_bIsRouteLink(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(id & 0x7FF);
  // A slot with no points and no date counts as free. A dated route with no points is a real one
  // and is returned.
  return r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) ? nullptr : r;
}
// Returns a pointer into the stored bank 0, not a copy. Waypoints of other banks, and slots that
// are neither saved nor man overboard, give null.
const WAYPOINT* s_pLocal(U16 id) {
  if (!NAV_bIsWaypointLink(id) || NAV_u32Bank(id) != 0) return nullptr;
  const WAYPOINT* w = &T_NAV_TWR_pBank0()[NAV_u32Slot(id)];
  return w->u8Status == NAV_KIND_SAVED || w->u8Status == NAV_KIND_MOB ? w : nullptr;
}

// A waypoint with the sharing bNotShared: itself when it has it already, else an equal stored
// copy or a new one (0xFFFF when the bank is full).
U16 s_u16ConvertWaypoint(U16 id, BOOLEAN bNotShared, bool bSearch) {
  const WAYPOINT* w = s_pLocal(id);
  if (w == nullptr) return id;  // a peer's waypoint is linked as it is
  if (w->bWpNotShared == (bNotShared ? 1 : 0)) return id;
  // The change is made on a copy, because w points into the bank: flipping the flag there would
  // change the sharing for every group and route that links this waypoint.
  WAYPOINT copy = *w;
  copy.u8Status = w->u8Status == NAV_KIND_MOB ? NAV_KIND_MOB : NAV_KIND_SAVED;
  copy.bWpNotShared = bNotShared ? 1 : 0;
  // Without the search a differing waypoint always becomes a new record, even when an equal one is
  // stored. The link hook at the end of the file asks for it that way.
  U16 found = bSearch ? T_NAV_GROUP_u16FindEqualWaypoint(&copy) : NAV_GROUP_NO_ITEM;
  if (found == NAV_GROUP_NO_ITEM) found = T_NAV_nAddWaypoint(&copy, FALSE);
  return found;
}

// A route with the sharing bNotShared: itself, an equal stored route, or a new converted copy.
U16 s_u16ConvertRoute(U16 id, BOOLEAN bNotShared) {
  const ROUTE* r = s_pRoute(id);
  if (r == nullptr) return NAV_GROUP_NO_ITEM;
  if (r->bRtNotShared == (bNotShared ? 1u : 0u)) return id;
  // The stored route stays as it is; the new point list is built in this record.
  ROUTE record = *r;
  record.bRtNotShared = bNotShared ? 1 : 0;
  // The stored count is limited to the array size before it is used as a loop bound.
  const U32 n = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
  U32 kept = 0;
  // Clearing the list first leaves zeros, not old links, behind the last kept point.
  std::memset(record.anWaypoint, 0, sizeof record.anWaypoint);
  for (U32 i = 0; i < n; i++) {
    // Points that no longer exist are dropped and the rest move up: A, a missing point, C becomes
    // A, C with a count of 2.
    if (!NAV_bIsWaypointLink(r->anWaypoint[i]) || !T_NAV_GROUP_bItemExists(r->anWaypoint[i])) continue;
    const U16 w = s_u16ConvertWaypoint(r->anWaypoint[i], bNotShared, true);
    // One point that cannot be converted gives up the whole route, so that no route with a
    // silently missing leg is stored.
    if (w == NAV_GROUP_NO_ITEM) return NAV_GROUP_NO_ITEM;
    record.anWaypoint[kept++] = w;
  }
  record.nCount = kept;
  const U16 found = T_NAV_u16FindRoute(&record);
  // Route links are 0x8800 with the slot in the low bits: slot 3 becomes 0x8803, and masking with
  // 0x7FF gives 3 again.
  if (found != NAV_GROUP_NO_ITEM && found < NAV_MAX_ROUTES) return static_cast<U16>(0x8800 | found);
  const U16 slot = T_NAV_nAddRoute(&record);
  return slot < NAV_MAX_ROUTES ? static_cast<U16>(0x8800 | slot) : NAV_GROUP_NO_ITEM;
}

// A new header like the source's below u16Parent with the sharing bNotShared, linked there.
U16 s_u16NewGroupLike(const GROUP_HEADER& src, U16 u16Parent, BOOLEAN bNotShared) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.bWpNotShared = bNotShared ? 1 : 0;
  h.bHide = src.bHide;
  h.u8Icon = src.u8Icon;
  h.u32DateTime = src.u32DateTime;
  std::memcpy(h.sName, src.sName, sizeof h.sName);
  h.u16ParentIndex = u16Parent;
  // The new group starts with no body and therefore empty; the caller fills it through the link
  // operation. The source's chain must not be taken over, or both headers would own the same
  // bodies.
  h.u16FirstBodyIndex = NAV_GROUP_NO_ITEM;
  const U16 copy = T_NAV_GROUP_DATA_nNewGroup(&h);
  // When no header can be made nothing is linked, and the caller gets 0xFFFF.
  if (copy == NAV_GROUP_NO_ITEM) return copy;
  T_NAV_GROUP_DATA_bAddLink(u16Parent, copy);
  return copy;
}

void s_vNote(const NAV_GROUP_TEXT& text, U32 u32Count) {
  // The largest U32, 4294967295, needs 10 digits and the end mark, so 16 characters are enough.
  char count[16];
  std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(u32Count));
  T_NAV_vSetNavUINoteWithTimeout(text, count, 2, FALSE);
}

// Only the mode, texts and highlight change here. The selection must already be in g, and the open
// directory stays the same, so the first possible destination is the one the user is in.
void s_vStart(BOOLEAN bCut) {
  NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(s_txtPasteHere));
  NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtSelectDirectory));
  s_bCutSelectedItems = bCut;
  g.GroupMgrMode = MODE_PASTE;
  g.InputState = STATE_ITEM_LIST;
  g.u16HighlightIndex = 0;
}

void s_vStartHighlighted(BOOLEAN bCut) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  const WAYPOINT* w = s_pLocal(id);
  // A man-overboard waypoint can be neither copied nor moved this way, and an empty row has
  // nothing to select.
  if (id == NAV_GROUP_NO_ITEM || (w != nullptr && w->u8Status == NAV_KIND_MOB)) {
    s_vBad();
    return;
  }
  g.u16SelectedIDs[0] = id;
  // The source group is noted now because the open directory will be another one by the time the
  // paste has to remove the old link.
  g.u16SelectedIDParents[0] = g.u16CurrentGroupID;
  g.u16SelectedCount = 1;
  s_vStart(bCut);
}

// Whether u16Group is u16Dest or a group above it (the parent walk ends after 3,000 steps and
// then counts as not above).
bool s_bAtOrAbove(U16 u16Group, U16 u16Dest) {
  // Equality is tested for every kind of item, so a route cannot be moved into itself either. Only
  // a group can have something below it, hence the kind test that follows.
  if (u16Group == u16Dest) return true;
  if (!NAV_bIsGroupLink(u16Group)) return false;
  U16 at = u16Dest;
  if (NAV_bIsRouteLink(at)) at = g.u16ParentGroupID;  // a route's directory lies in the group above
  // Climbs from the destination by parent links. Moving A into A/B/C visits C, then B, then A and
  // answers true. The step limit ends the climb when parents form a ring.
  for (U32 steps = 0; steps < 3000 && NAV_bIsGroupLink(at); steps++) {
    if (at == u16Group) return true;
    GROUP_HEADER h = {};
    if (!s_bHeader(at, &h)) return false;
    at = h.u16ParentIndex;
  }
  return false;
}

}  // namespace

U16 T_NAV_GROUP_u16ConvertWaypoint(U16 u16Id, BOOLEAN bNotShared) { return s_u16ConvertWaypoint(u16Id, bNotShared, true); }

void T_NAV_GROUP_vCopyHighlightedItem(U32) { s_vStartHighlighted(FALSE); }
void T_NAV_GROUP_vCutHighlightedItem(U32) { s_vStartHighlighted(TRUE); }
// For a selection made beforehand: the ids, parents and count in g are used as they stand, without
// the man-overboard test of the highlighted item.
void T_NAV_GROUP_vCopySelectedItems(void) {
  LOCK lock;
  s_vStart(FALSE);
}
void T_NAV_GROUP_vCutSelectedItems(void) {
  LOCK lock;
  s_vStart(TRUE);
}
void T_NAV_GROUP_vDupicateRoute(U32) { T_NAV_GROUP_vCopyHighlightedItem(0); }
void T_NAV_GROUP_vDupicateTrack(U32) { T_NAV_GROUP_vCopyHighlightedItem(0); }
void T_NAV_GROUP_vDupicateRovelo(U32) { T_NAV_GROUP_vCopyHighlightedItem(0); }
void T_NAV_GROUP_vMoveRoute(U32) {
  T_NAV_GROUP_vCutHighlightedItem(0);
  T_NAV_vActivateUpdateHideStatus();
}
void T_NAV_GROUP_vMoveGroup(U32) {
  T_NAV_GROUP_vCutHighlightedItem(0);
  T_NAV_vActivateUpdateHideStatus();
}
void T_NAV_GROUP_vMoveTrack(U32) { T_NAV_GROUP_vCutHighlightedItem(0); }
void T_NAV_GROUP_vMoveRovelo(U32) { T_NAV_GROUP_vCutHighlightedItem(0); }

void T_NAV_GROUP_vPasteRight(U16 u16Item) {
  LOCK lock;
  // Keeps the user from walking into the group being pasted. Just the first selected item is
  // compared here; a move tests each selected item against the destination when it is pasted.
  const bool firstSelected = g.u16SelectedCount > 0 && g.u16SelectedIDs[0] == u16Item;
  if ((NAV_bIsGroupLink(u16Item) && !firstSelected) || NAV_bIsRouteLink(u16Item)) {
    T_NAV_GROUP_vOpenDirectory(0);
    s_vGood();
    return;
  }
  s_vBad();
}

void T_NAV_GROUP_vPasteSelectedItems(void) {
  LOCK lock;
  const U16 dest = g.u16CurrentGroupID;
  BOOLEAN destNotShared = FALSE;
  GROUP_HEADER dh = {};
  if (NAV_bIsGroupLink(dest) && s_bHeader(dest, &dh)) {
    destNotShared = dh.bWpNotShared;
  } else if (NAV_bIsRouteLink(dest)) {
    const ROUTE* r = s_pRoute(dest);
    destNotShared = r != nullptr && r->bRtNotShared ? TRUE : FALSE;
  } else {
    // A directory that is neither a readable group nor a route ends the paste at once, with
    // MODE_PASTE and the selection unchanged.
    return;
  }
  const bool intoRoute = NAV_bIsRouteLink(dest);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U32 n = g.u16SelectedCount < NAV_GROUP_LIST_MAX ? g.u16SelectedCount : NAV_GROUP_LIST_MAX;
  // The lock is let go while the busy state starts and is taken again before any link changes. It
  // must be held again at the end, because the LOCK scope releases it on return.
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vStartBusy();
  L_MUTEX_LockWait(RES_NAV_DATA);
  U32 count = 0;
  bool collect = false, refused = false;
  if (!s_bCutSelectedItems) {
    bool groupMet = false;
    for (U32 i = 0; i < n; i++) {
      const U16 id = g.u16SelectedIDs[i], parent = g.u16SelectedIDParents[i];
      if (id == NAV_GROUP_NO_ITEM || parent == NAV_GROUP_NO_ITEM) continue;
      if (NAV_bIsGroupLink(id)) {
        // Groups are skipped in a copy, and the note about it is shown once however many are
        // selected. The count note is then left out, so this one stays the last shown.
        if (!groupMet) {
          groupMet = true;
          T_NAV_vSetNavUINoteWithTimeout(s_txtNoGroups, nullptr, 2, FALSE);
        }
        continue;
      }
      // A route can hold waypoints only; other kinds are passed over and not counted.
      if (intoRoute && !NAV_bIsWaypointLink(id)) continue;
      // No conversion here: MODE_PASTE is one of the modes in which
      // T_NAV_GROUP_u16CopyContentForAddLink converts for the link operation.
      if (T_NAV_GROUP_DATA_bAddLink(dest, id)) count++;
    }
    if (!groupMet) s_vNote(s_txtCopied, count);
  } else {
    // All items are checked before the first one moves, so a refused move leaves everything where
    // it was.
    for (U32 i = 0; i < n && !refused; i++) refused = s_bAtOrAbove(g.u16SelectedIDs[i], dest);
    if (refused) {
      T_NAV_vSetNavUINoteWithTimeout(s_txtCannotMove, nullptr, 2, FALSE);
    } else {
      for (U32 i = 0; i < n; i++) {
        const U16 id = g.u16SelectedIDs[i], parent = g.u16SelectedIDParents[i];
        if (id == NAV_GROUP_NO_ITEM || parent == NAV_GROUP_NO_ITEM) continue;
        if (intoRoute && !NAV_bIsWaypointLink(id)) continue;
        U16 link = id;
        GROUP_HEADER gh = {};
        // A waypoint or route moved to the root skips this conversion and keeps its link.
        if (NAV_bIsWaypointLink(id) && dest != root) {
          const WAYPOINT* w = s_pLocal(id);
          if (w != nullptr && w->bWpNotShared != (destNotShared ? 1 : 0)) {
            link = s_u16ConvertWaypoint(id, destNotShared, true);
            collect = true;
          }
        } else if (NAV_bIsRouteLink(id) && dest != root) {
          const ROUTE* r = s_pRoute(id);
          if (r != nullptr && r->bRtNotShared != (destNotShared ? 1u : 0u)) {
            link = s_u16ConvertRoute(id, destNotShared);
            collect = true;
          }
        } else if (NAV_bIsGroupLink(id) && s_bHeader(id, &gh) && gh.bWpNotShared != (destNotShared ? 1 : 0)) {
          // The converted deep copy, linked in the destination already, is the moved item.
          const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(id, dest, destNotShared);
          // The old link goes only after the copy exists; a failed copy leaves the group in its
          // old place and uncounted.
          if (copy != NAV_GROUP_NO_ITEM) {
            T_NAV_GROUP_DATA_bRemoveLink(parent, id);
            count++;
            collect = true;
          }
          // The copy is linked already, so the common add below must not run for it.
          continue;
        }
        if (link == NAV_GROUP_NO_ITEM) continue;
        // Add first, then remove. A refused add leaves the item in its old group, and the item is
        // never without a link in between, which matters because the store deletes a waypoint that
        // a removal leaves in no group.
        if (T_NAV_GROUP_DATA_bAddLink(dest, link)) {
          T_NAV_GROUP_DATA_bRemoveLink(parent, id);
          count++;
        }
      }
      s_vNote(s_txtMoved, count);
      // Converted items leave their originals behind, perhaps with no group holding them. A move
      // without conversion leaves none, so the scan is skipped.
      if (collect) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    }
  }
  // Reached after a refused move as well: the selection is emptied, MODE_PASTE ends, and the
  // destination is entered afresh to show its new content.
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.u16HighlightIndex = 0;
  g.u16SelectedCount = 0;
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterDirectory(dest, NAV_GROUP_NO_ITEM);
  T_NAV_vStopBusy();
}

U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 u16From, U16 u16ToParent, BOOLEAN bNotShared) {
  LOCK lock;
  GROUP_HEADER src = {};
  if (!s_bHeader(u16From, &src)) return NAV_GROUP_NO_ITEM;
  const U16 top = s_u16NewGroupLike(src, u16ToParent, bNotShared);
  if (top == NAV_GROUP_NO_ITEM) return top;
  // The default follows the copy, since a move removes the original right after this call.
  if (T_NAV_GROUP_DATA_nGetDefaultGroup() == u16From) T_NAV_GROUP_DATA_bSetDefaultGroup(top);
  // Each source group and body once: groups that hold each other are copied once each.
  static std::bitset<NAV_WAYPOINT_SLOTS> s_groups, s_bodies;
  // Pairs of a source group and its copy still to be filled. The tables are static, so this
  // function must not be entered again while it runs; the lock keeps other tasks out.
  static U16 s_from[NAV_WAYPOINT_SLOTS], s_to[NAV_WAYPOINT_SLOTS];
  s_groups.reset();
  s_bodies.reset();
  U32 depth = 0;
  s_groups[NAV_u32GroupSlotOf(u16From) % NAV_WAYPOINT_SLOTS] = true;
  s_from[depth] = u16From;
  s_to[depth++] = top;
  // An explicit stack replaces recursion. If A holds B and B holds A, A is marked at the start, B
  // is copied and pushed, and A is skipped when found inside B, so the result is two groups and no
  // ring.
  while (depth > 0) {
    depth--;
    const U16 from = s_from[depth], to = s_to[depth];
    GROUP_HEADER h = {};
    if (!s_bHeader(from, &h)) continue;
    for (U16 link = h.u16FirstBodyIndex; NAV_bIsChainLink(link);) {
      const U32 bs = NAV_u32GroupSlotOf(link);
      GROUP_BODY b = {};
      // A body seen before ends the chain, which stops a chain that loops back on itself.
      if (bs >= NAV_WAYPOINT_SLOTS || s_bodies[bs] || !s_bBody(link, &b)) break;
      s_bodies[bs] = true;
      for (U16 item : b.u16Item) {
        if (item == NAV_GROUP_NO_ITEM) continue;
        if (NAV_bIsWaypointLink(item)) {
          // Unlike a single conversion, which passes a peer's waypoint through, the deep copy
          // leaves out every waypoint that is not a local record.
          if (s_pLocal(item) == nullptr) continue;
          const U16 w = s_u16ConvertWaypoint(item, bNotShared, true);
          if (w != NAV_GROUP_NO_ITEM) T_NAV_GROUP_DATA_bAddLink(to, w);
        } else if (NAV_bIsGroupLink(item)) {
          const U32 gs = NAV_u32GroupSlotOf(item);
          GROUP_HEADER nested = {};
          // A group already copied is not linked a second time, so a group held in two places
          // appears only at the first one met.
          if (gs >= NAV_WAYPOINT_SLOTS || s_groups[gs] || !s_bHeader(item, &nested)) continue;
          s_groups[gs] = true;
          const U16 copy = s_u16NewGroupLike(nested, to, bNotShared);
          // A group that cannot be created is left out with its content; the rest of the copy goes
          // on.
          if (copy == NAV_GROUP_NO_ITEM || depth >= NAV_WAYPOINT_SLOTS) continue;
          s_from[depth] = item;
          s_to[depth++] = copy;
        } else if (NAV_bIsRouteLink(item)) {
          // The route is converted together with its points. One that fails is left out, and the
          // copy continues.
          const U16 r = s_u16ConvertRoute(item, bNotShared);
          if (r != NAV_GROUP_NO_ITEM) T_NAV_GROUP_DATA_bAddLink(to, r);
          T_NAV_vActivateUpdateHideStatus();
        } else if (NAV_bIsTrackLink(item) || NAV_bIsRoveloLink(item)) {
          // Tracks and Rovelos have no conversion: the copy links the same record as the source.
          if (T_NAV_GROUP_bItemExists(item)) T_NAV_GROUP_DATA_bAddLink(to, item);
        }
      }
      link = b.u16NextIndex;
    }
  }
  return top;
}

U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bNotShared, U16 u16IndexGroup, U16 u16Link) {
  const GROUP_MGR_MODE m = g.GroupMgrMode;
  // In any other mode links pass through unchanged, whatever their sharing.
  if (m != MODE_BROWSE && m != MODE_EDIT_GROUP && m != MODE_EDIT_ROUTE && m != MODE_PASTE) return u16Link;
  if (NAV_bIsWaypointLink(u16Link)) {
    if (!T_NAV_GROUP_bItemExists(u16Link)) return NAV_GROUP_NO_ITEM;
    return s_u16ConvertWaypoint(u16Link, bNotShared, false);
  }
  if (NAV_bIsRouteLink(u16Link)) {
    const ROUTE* r = s_pRoute(u16Link);
    if (r == nullptr) return NAV_GROUP_NO_ITEM;
    if (r->bRtNotShared == (bNotShared ? 1u : 0u)) return u16Link;
    ROUTE record = *r;
    record.bRtNotShared = bNotShared ? 1 : 0;
    return T_NAV_GROUP_u16CopyRouteContent(&record);
  }
  GROUP_HEADER h = {};
  // Only differing sharing starts a deep copy. A header made by s_u16NewGroupLike with the same
  // bNotShared comes back as it is, so linking it does not begin another copy.
  if (NAV_bIsGroupLink(u16Link) && s_bHeader(u16Link, &h) && h.bWpNotShared != (bNotShared ? 1 : 0))
    return T_NAV_GROUP_u16CopySelectedGroupContent(u16Link, u16IndexGroup, bNotShared);
  return u16Link;
}
