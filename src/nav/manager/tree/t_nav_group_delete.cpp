// The data manager's deletions.
#include "nav/manager/tree/t_nav_group_delete.h"

#include <bitset>
#include <cstring>

#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_route.h"

namespace {

// Removes items from the manager's groups: one occurrence, all occurrences, or a selection. Most
// menu entries first ask a question whose Yes runs the deleting function, which takes RES_NAV_DATA
// and works out its item again, because time has passed since the question. A deletion that
// concerns the motor follows a fixed order: start the motor's list, remove links, collect what no
// group holds, enter the directory again, send the list. Items that navigation or the motor is
// using are refused with a note and the bad click.
NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtDeleteWaypoint = U_WSTRING_ENGLISH_TEXTS("Delete Waypoint?");
NAV_GROUP_TEXT s_txtDeleteRoute = U_WSTRING_ENGLISH_TEXTS("Delete Route?");
NAV_GROUP_TEXT s_txtDeleteTrack = U_WSTRING_ENGLISH_TEXTS("Delete Track?");
NAV_GROUP_TEXT s_txtDeleteRovelo = U_WSTRING_ENGLISH_TEXTS("Delete Rovelo");
NAV_GROUP_TEXT s_txtDeleteGroup = U_WSTRING_ENGLISH_TEXTS("Delete Group?");
NAV_GROUP_TEXT s_txtAllWaypoints = U_WSTRING_ENGLISH_TEXTS("Delete All Waypoint Instances?");
NAV_GROUP_TEXT s_txtAllRoutes = U_WSTRING_ENGLISH_TEXTS("Delete All Route Instances ?");
NAV_GROUP_TEXT s_txtAllRovelos = U_WSTRING_ENGLISH_TEXTS("Delete All Rovelo Instances ?");
NAV_GROUP_TEXT s_txtUsedInRoute = U_WSTRING_ENGLISH_TEXTS("Waypoint cannot be deleted because it is used in a route");
NAV_GROUP_TEXT s_txtRouteInUse = U_WSTRING_ENGLISH_TEXTS("This Route is in use and cannot be deleted");
NAV_GROUP_TEXT s_txtRoveloInUse = U_WSTRING_ENGLISH_TEXTS("This Rovelo is in use and cannot be deleted");
NAV_GROUP_TEXT s_txtSomeInUse = U_WSTRING_ENGLISH_TEXTS("Some of the selected data is in use and cannot be deleted");
NAV_GROUP_TEXT s_txtDefaultDeleted = U_WSTRING_ENGLISH_TEXTS("The default group will be deleted and reset to Home.");

// The answer functions take no arguments, so the item chosen for an all-occurrences question waits
// in one of these until Yes. Working from the stored id makes the answer independent of where the
// highlight is by then.
U16 s_u16RoveloInstanceIndex = NAV_GROUP_NO_ITEM;
U16 s_u16RouteInstanceIndex = NAV_GROUP_NO_ITEM;
U16 WaypointInstanceIndex = NAV_GROUP_NO_ITEM;

// Deletions nest these scopes, for example T_NAV_GROUP_vDeleteGroup calling
// T_NAV_GROUP_vUpdateDefaultGroup, so the mutex has to admit its owner again.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
void s_vCollect(void) { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }
void s_vHide(void) { T_NAV_vActivateUpdateHideStatus(); }
BOOLEAN s_bRemove(U16 u16Group, U16 u16Link) { return T_NAV_GROUP_DATA_bRemoveLink(u16Group, u16Link); }

U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}
// The list on screen is a copy of the links, so it has to be built again after a removal or it
// would still name the removed item.
void s_vReenter(void) { T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM); }

void s_vAnswerYes(void) { T_NAV_GROUP_vNavConfYes(0); }
void s_vAnswerNo(void) { T_NAV_GROUP_vNavConfNo(0); }
// A question whose Yes runs pYes through the manager's answer (RES_NAV_DATA held).
void s_vAsk(const NAV_GROUP_TEXT& text, void (*pYes)(void)) {
  // There is one pair of answer pointers, so a new question replaces the one before. The No
  // pointer is cleared so that an earlier question's action cannot run.
  g.FuncPtr_NavConf_Yes = pYes;
  g.FuncPtr_NavConf_No = nullptr;
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_tx(text), s_vAnswerNo, s_vAnswerYes, TRUE, 0);
}
// A question whose Yes the message box runs directly (the answer takes the lock itself).
void s_vNothing(void) {}
// Leaves the manager's answer pointers alone; No does nothing at all.
void s_vAskDirect(const NAV_GROUP_TEXT& text, void (*pYes)(void)) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_tx(text), s_vNothing, pYes, TRUE, 0);
}

bool s_bExists(U16 id) { return T_NAV_GROUP_bItemExists(id) != FALSE; }

const ROUTE* s_pNavigated(void) {
  const ROUTE* r = T_NAV_pGetCurrentRoute();
  // A current route without points counts as no navigation, so it blocks no deletion.
  return r != nullptr && r->nCount != 0 ? r : nullptr;
}
bool s_bWaypointNavigated(U16 id) {
  const ROUTE* cur = s_pNavigated();
  return cur != nullptr && NAV_bIsWaypointLink(id) && T_NAV_bWaypointUsedInRoute(id, cur);
}
bool s_bRouteInUse(U16 id) { return NAV_bIsRouteLink(id) && T_NAV_bIsRouteActive(id & 0x7FF); }
bool s_bRoveloFollowed(U16 id) { return NAV_bIsRoveloLink(id) && T_NAV_VECTRO_bIsRoveloUnderNavigation(id & 0x1FF); }

// *pHeader is filled before the kind is known and is only meaningful when the answer is true.
bool s_bHeader(U16 id, GROUP_HEADER* pHeader) {
  if (!NAV_bIsGroupLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pHeader = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
  return pHeader->u8Status == NAV_KIND_GROUP_HEADER;
}
bool s_bBody(U16 id, GROUP_BODY* pBody) {
  if (!NAV_bIsChainLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pBody = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(p));
  return pBody->u8Status == NAV_KIND_GROUP_BODY;
}

// Walks the groups below u16Group (itself included), each group and body once; pVisit sees
// every item and ends the walk by answering true.
template <typename VISIT>
bool s_bWalk(U16 u16Group, VISIT pVisit) {
  // The tables are static and no lock is taken here, so the caller must hold RES_NAV_DATA, and a
  // visitor must not start the same walk again.
  static std::bitset<NAV_WAYPOINT_SLOTS> s_groups, s_bodies;
  static U16 s_stack[NAV_WAYPOINT_SLOTS];
  s_groups.reset();
  s_bodies.reset();
  U32 top = 0;
  const U32 first = NAV_u32GroupSlotOf(u16Group);
  // The kind and the slot range are tested before the slot is used as an index; anything but a
  // group gives an empty walk.
  if (!NAV_bIsGroupLink(u16Group) || first >= NAV_WAYPOINT_SLOTS) return false;
  s_groups[first] = true;
  s_stack[top++] = u16Group;
  while (top > 0) {
    GROUP_HEADER h = {};
    const U16 grp = s_stack[--top];
    if (!s_bHeader(grp, &h)) continue;
    for (U16 link = h.u16FirstBodyIndex; NAV_bIsChainLink(link);) {
      const U32 bs = NAV_u32GroupSlotOf(link);
      GROUP_BODY b = {};
      // An unreadable body or one already visited ends this group's chain, so a looped chain
      // cannot hold the walk.
      if (bs >= NAV_WAYPOINT_SLOTS || s_bodies[bs] || !s_bBody(link, &b)) break;
      s_bodies[bs] = true;
      for (U16 item : b.u16Item) {
        if (item == NAV_GROUP_NO_ITEM) continue;
        // The visitor is called before the visited test, so a link is reported wherever it occurs,
        // even when its group has been walked already. The marks only limit the descent.
        if (pVisit(grp, item)) return true;
        if (NAV_bIsGroupLink(item)) {
          const U32 gs = NAV_u32GroupSlotOf(item);
          // A group is marked when it is pushed, not when it is taken off. It can thus be on the
          // stack only once, and the stack never needs more than NAV_WAYPOINT_SLOTS entries.
          if (gs < NAV_WAYPOINT_SLOTS && !s_groups[gs] && top < NAV_WAYPOINT_SLOTS) {
            s_groups[gs] = true;
            s_stack[top++] = item;
          }
        }
      }
      link = b.u16NextIndex;
    }
  }
  return false;
}

bool s_bItselfInUse(U16 id) { return s_bWaypointNavigated(id) || s_bRouteInUse(id) || s_bRoveloFollowed(id); }

// The default group reset to the root with the note.
void s_vResetDefault(void) {
  static char s_aNote[96];
  std::memset(s_aNote, 0, sizeof s_aNote);
  NAV_GROUP_vCopyText(s_aNote, sizeof s_aNote, s_tx(s_txtDefaultDeleted));
  // The note goes out before the default changes; the text buffer is static and outlives the call.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_aNote, 2);
  T_NAV_GROUP_DATA_bSetDefaultGroup(T_NAV_GROUP_DATA_nGetRootGroup());  // also writes "SNDG"
}

// Whether u16Group is the default group or holds it at any depth.
bool s_bHoldsDefault(U16 u16Group) {
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // The walk reports what lies below a group and not the group itself, so this case needs its own
  // test.
  if (def == u16Group) return true;
  return s_bWalk(u16Group, [&](U16, U16 item) { return item == def; });
}

// Removing every occurrence of an item of this kind, after the motor notice.
void s_vAllInstances(U16 id, bool bNotice) {
  // With bNotice the motor's list is started before the first removal and sent after the
  // collection, so both steps fall between the two calls. Tracks come with false: no list and no
  // collection.
  if (bNotice) T_NAV_GROUP_vInitVectroDeleteData();
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  if (bNotice) s_vCollect();
  s_vReenter();
  if (bNotice) T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
}

}  // namespace

// A group is in use as soon as one item at any depth below it is. The walk's tables are shared, so
// call this with RES_NAV_DATA held.
BOOLEAN T_NAV_GROUP_bItemInUse(U16 u16Item) {
  if (s_bItselfInUse(u16Item)) return TRUE;
  if (!NAV_bIsGroupLink(u16Item)) return FALSE;
  return s_bWalk(u16Item, [](U16, U16 item) { return s_bItselfInUse(item); }) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- questions
void T_NAV_GROUP_vDeleteWaypointEX(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  // Only the route being navigated counts here. A waypoint that belongs to other stored routes
  // still gets the question.
  if (s_bWaypointNavigated(id)) {
    T_NAV_vSetNavUIError(s_txtUsedInRoute);
    s_vBad();
    return;
  }
  s_vAsk(s_txtDeleteWaypoint, T_NAV_GROUP_vDeleteWaypoint);
}
// These four ask without looking at the item; the kind and use tests come in the function that Yes
// runs. They take no lock themselves, and s_vAsk expects it to be held.
void T_NAV_GROUP_vDeleteRouteEX(U32) { s_vAsk(s_txtDeleteRoute, T_NAV_GROUP_vDeleteRoute); }
void T_NAV_GROUP_vDeleteTrackEX(U32) { s_vAsk(s_txtDeleteTrack, T_NAV_GROUP_vDeleteTrack); }
void T_NAV_GROUP_vDeleteRoveloEX(U32) { s_vAsk(s_txtDeleteRovelo, T_NAV_GROUP_vDeleteRovelo); }
void T_NAV_GROUP_vDeleteGroupEX(U32) { s_vAsk(s_txtDeleteGroup, T_NAV_GROUP_vDeleteGroup); }

void T_NAV_GROUP_vDeleteAllInstancesWaypoint(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  if (s_bWaypointNavigated(id)) {
    T_NAV_vSetNavUIError(s_txtUsedInRoute);
    s_vBad();
    return;
  }
  if (!NAV_bIsWaypointLink(id)) return;
  // Noted before the question is put up, because the answer function reads it.
  WaypointInstanceIndex = id;
  s_vAskDirect(s_txtAllWaypoints, T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm);
  s_vGood();
}

void T_NAV_GROUP_vDeleteAllInstancesRoute(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  if (!NAV_bIsRouteLink(id)) return;
  s_u16RouteInstanceIndex = id;
  s_vAskDirect(s_txtAllRoutes, T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm);
  s_vGood();
}

void T_NAV_GROUP_vDeleteAllInstancesRovelo(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  if (!NAV_bIsRoveloLink(id)) return;
  s_u16RoveloInstanceIndex = id;
  // Goes through the manager's answer pointers, unlike the waypoint and route questions, which the
  // message box answers directly.
  s_vAsk(s_txtAllRovelos, T_NAV_GROUP_vDeleteAllInstancesRoveloMsgConfirm);
  s_vGood();
}

void T_NAV_GROUP_vDeleteAllInstancesTrack(U32) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  if (!NAV_bIsTrackLink(id)) return;
  // Tracks are removed at once, without a question.
  s_vAllInstances(id, false);
}

// ---------------------------------------------------------------- one occurrence
void T_NAV_GROUP_vDeleteWaypoint(void) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  // The highlight is read again at Yes, so the row must still be an existing waypoint; otherwise
  // nothing happens.
  if (!NAV_bIsWaypointLink(id) || !s_bExists(id)) return;
  T_NAV_GROUP_vInitVectroDeleteData();
  // No collection runs here: the store deletes a waypoint this removal leaves in no group (or
  // lists it for the motor).
  s_bRemove(g.u16CurrentGroupID, id);
  s_vReenter();
  T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
  s_vHide();
}

void T_NAV_GROUP_vDeleteRoute(void) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  // The question did not test this, and travel may have started while it was open.
  if (s_bRouteInUse(id)) {
    T_NAV_vSetNavUINote(s_txtRouteInUse, nullptr, FALSE);
    s_vBad();
    return;
  }
  T_NAV_GROUP_vInitVectroDeleteData();
  s_bRemove(g.u16CurrentGroupID, id);
  // Removing the link may leave the route in no group, and its points with it; the collection
  // clears such leftovers before the list is shown again.
  s_vCollect();
  s_vReenter();
  s_vHide();
  T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
}

void T_NAV_GROUP_vDeleteRovelo(void) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  if (s_bRoveloFollowed(id)) {
    T_NAV_vSetNavUINote(s_txtRoveloInUse, nullptr, FALSE);
    s_vBad();
    return;
  }
  T_NAV_GROUP_vInitVectroDeleteData();
  s_bRemove(g.u16CurrentGroupID, id);
  s_vCollect();
  s_vReenter();
  s_vHide();
  T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
}

void T_NAV_GROUP_vDeleteTrack(void) {
  LOCK lock;
  // Only the link in the open group goes; the track's other occurrences stay. No motor list is
  // kept for tracks.
  s_bRemove(g.u16CurrentGroupID, s_u16Highlighted());
  s_vReenter();
  s_vHide();
}

void T_NAV_GROUP_vDeleteGroup(void) {
  LOCK lock;
  const U16 id = s_u16Highlighted();
  if (!NAV_bIsGroupLink(id) || !s_bExists(id)) return;
  // A group holding what the navigation or the motor uses stays (its contents at any depth).
  if (T_NAV_GROUP_bItemInUse(id)) {
    T_NAV_vSetNavUINote(s_txtSomeInUse, nullptr, FALSE);
    s_vBad();
    return;
  }
  T_NAV_GROUP_vInitVectroDeleteData();
  // Asked while the group can still be walked: after the removal and the collection its content
  // may be gone. If the default is the group or lies inside it, it becomes the root first, so it
  // never points into a deleted branch.
  if (s_bHoldsDefault(id)) {
    s_vResetDefault();
    T_NAV_GROUP_vSwitchToBrowseMode();
  }
  s_bRemove(g.u16CurrentGroupID, id);
  // The slot is fetched after the removal, so the header written back includes what the removal
  // changed in it.
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p != nullptr) {
    GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
    if (h.u8Status == NAV_KIND_GROUP_HEADER) {
      // Without a parent, neither this group nor those reached through it can climb to the root,
      // which is what the default-group check that follows tests.
      h.u16ParentIndex = NAV_GROUP_NO_ITEM;  // cut off
      GROUP_SLOT slot = {};
      slot.header = h;
      T_NAV_bSetGroupSlot(id, &slot);
      T_NAV_GROUP_vUpdateDefaultGroup();
    }
  }
  s_vCollect();
  s_vReenter();
  s_vHide();
  T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
}

void T_NAV_GROUP_vUpdateDefaultGroup(void) {
  LOCK lock;
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // A default that still climbs to the root is kept. This makes the call cheap to repeat, and it
  // does nothing after s_vResetDefault has already run.
  if (T_NAV_GROUP_bReachesRoot(def)) return;
  s_vResetDefault();
  // The open directory may lie in the branch that was cut, so the path starts again at the root
  // before the data is refreshed.
  T_NAV_GROUP_vBuildPathFrom(T_NAV_GROUP_DATA_nGetRootGroup());
  T_NAV_GROUP_vRefreshData();
}

// ---------------------------------------------------------------- every occurrence
void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm(void) {
  LOCK lock;
  if (!NAV_bIsWaypointLink(WaypointInstanceIndex)) return;
  // Tested when the question was asked and again now, since navigation may have begun in between.
  if (s_bWaypointNavigated(WaypointInstanceIndex)) {
    T_NAV_vSetNavUIError(s_txtUsedInRoute);
    s_vBad();
    return;
  }
  s_vAllInstances(WaypointInstanceIndex, true);
}

void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm(void) {
  LOCK lock;
  if (s_bRouteInUse(s_u16RouteInstanceIndex)) {
    T_NAV_vSetNavUINote(s_txtRouteInUse, nullptr, FALSE);
    s_vBad();
    return;
  }
  s_vAllInstances(s_u16RouteInstanceIndex, true);
}

void T_NAV_GROUP_vDeleteAllInstancesRoveloMsgConfirm(void) {
  LOCK lock;
  if (s_bRoveloFollowed(s_u16RoveloInstanceIndex)) {
    T_NAV_vSetNavUINote(s_txtRoveloInUse, nullptr, FALSE);
    s_vBad();
    return;
  }
  s_vAllInstances(s_u16RoveloInstanceIndex, true);
}

void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16Group, U16 u16Item) {
  // Free entries in a body hold 0xFFFF, so that value as the item would match every one of them.
  // Groups are refused because removing them needs the default-group and parent handling of
  // T_NAV_GROUP_vDeleteGroup.
  if (!NAV_bIsGroupLink(u16Group) || NAV_bIsGroupLink(u16Item) || u16Item == NAV_GROUP_NO_ITEM) return;
  LOCK lock;
  static std::bitset<NAV_WAYPOINT_SLOTS> s_groups, s_bodies;
  static U16 s_stack[NAV_WAYPOINT_SLOTS];
  // The group marks last for the whole call, while the body marks are cleared for each pass,
  // because a restarted pass has to read the same bodies again.
  s_groups.reset();
  U32 top = 0;
  s_groups[NAV_u32GroupSlotOf(u16Group) % NAV_WAYPOINT_SLOTS] = true;
  s_stack[top++] = u16Group;
  while (top > 0) {
    const U16 grp = s_stack[--top];
    // One pass over the group's bodies; a removal that succeeded changes the bodies, so the pass
    // starts again from the first body; a refused one is passed over.
    bool again = true;
    // If the group holds the item twice, the first pass removes one, the second removes the other,
    // and the third finds none and ends. A restart needs a successful removal, so the loop cannot
    // go on without progress.
    while (again) {
      again = false;
      GROUP_HEADER h = {};
      if (!s_bHeader(grp, &h)) break;
      s_bodies.reset();
      for (U16 link = h.u16FirstBodyIndex; NAV_bIsChainLink(link) && !again;) {
        const U32 bs = NAV_u32GroupSlotOf(link);
        GROUP_BODY b = {};
        if (bs >= NAV_WAYPOINT_SLOTS || s_bodies[bs] || !s_bBody(link, &b)) break;
        s_bodies[bs] = true;
        for (U16 item : b.u16Item) {
          if (item == u16Item) {
            // b is a copy taken before the removal and no longer matches the store after it, so
            // both the entry loop and the chain loop are left at once.
            if (s_bRemove(grp, item)) {
              again = true;
              break;
            }
          } else if (NAV_bIsRouteLink(item)) {
            // Every position of the item in the route (at most its 50 points).
            for (U32 n = 0; n < NAV_MAX_ROUTE_POINTS && s_bRemove(item, u16Item); n++) {
            }
          } else if (NAV_bIsGroupLink(item)) {
            const U32 gs = NAV_u32GroupSlotOf(item);
            // Marked when pushed, so a group reached by several links is cleaned once, and groups
            // that hold each other end.
            if (gs < NAV_WAYPOINT_SLOTS && !s_groups[gs] && top < NAV_WAYPOINT_SLOTS) {
              s_groups[gs] = true;
              s_stack[top++] = item;
            }
          }
        }
        link = b.u16NextIndex;
      }
    }
  }
  s_vHide();
}

// ---------------------------------------------------------------- a selection
void T_NAV_GROUP_vDeleteSelectedItemsEx(void) {
  LOCK lock;
  const U32 n = g.u16SelectedCount < NAV_GROUP_LIST_MAX ? g.u16SelectedCount : NAV_GROUP_LIST_MAX;
  for (U32 i = 0; i < n; i++) {
    // One item in use stops the whole deletion before anything is removed, and the manager returns
    // to the multi-select for deletion with the selection still in place, so the user can change
    // it and confirm again.
    if (T_NAV_GROUP_bItemInUse(g.u16SelectedIDs[i])) {
      T_NAV_vSetNavUINote(s_txtSomeInUse, nullptr, FALSE);
      s_vBad();
      g.GroupMgrMode = MODE_MULTI_SELECT;
      g.GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
      g.FuncPtr_MultiSelectDone = T_NAV_GROUP_vDeleteSelectedConfirm;
      return;
    }
  }
  // The list for the motor must be started before the first removal; it is sent at the very end,
  // after the collection.
  T_NAV_GROUP_vInitVectroDeleteData();
  T_NAV_vStartBusy();
  T_NAV_GROUP_vDeleteSelectedItems();
  s_vCollect();
  // The helper has already entered the directory once, but the collection may have dropped more
  // since then, so the rows are built again.
  s_vReenter();
  T_NAV_vStopBusy();
  s_vHide();
  T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
}

// Only removes the links and resets the selection. The use test, the motor's list and the
// collection belong to T_NAV_GROUP_vDeleteSelectedItemsEx, so call this through it or provide
// them.
void T_NAV_GROUP_vDeleteSelectedItems(void) {
  LOCK lock;
  const U32 n = g.u16SelectedCount < NAV_GROUP_LIST_MAX ? g.u16SelectedCount : NAV_GROUP_LIST_MAX;
  // Read once, before the loop: after a reset the store's default is the root, and the comparison
  // must still be with the group that was the default at the start.
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  for (U32 i = 0; i < n; i++) {
    const U16 id = g.u16SelectedIDs[i], parent = g.u16SelectedIDParents[i];
    if (id == def && NAV_bIsGroupLink(id)) s_vResetDefault();
    // The link is removed from the group noted when the item was selected, which need not be the
    // open one. Entries lacking an id or a parent are skipped.
    if (id != NAV_GROUP_NO_ITEM && parent != NAV_GROUP_NO_ITEM) s_bRemove(parent, id);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.u16HighlightIndex = 0;
  // Emptied so that a later paste or deletion cannot work on ids that are gone.
  g.u16SelectedCount = 0;
  g.InputState = STATE_ITEM_LIST;
  s_vReenter();
}
