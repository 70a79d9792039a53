// The data manager's multi-selection, sharing and visibility.
#include "nav/manager/t_nav_group_select.h"

#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <cstring>

#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/view/t_view_frame.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/tree/t_nav_group_export.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/manager/tree/t_nav_group_clip.h"
#include "nav/manager/tree/t_nav_group_delete.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_maint.h"

namespace {

// Runs the manager's multi-selection and the sharing and visibility changes. A start function sets
// the mode, the texts and a completion callback; the right key then toggles entries in three
// parallel arrays (id, parent, grandparent), and the done key hands the set to the callback. A
// selected group stands for everything below it, so toggling also settles overlaps between an item
// and a selected container. Sharing replaces records by copies and relinks them, while hiding
// changes a flag or visibility setting on the existing item. The lengthy actions run under a busy
// notice and then rebuild the list in browse mode.
NAV_GROUP_MANAGER& g = g_NavGroup;

struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

NAV_GROUP_TEXT s_txtDone = U_WSTRING_ENGLISH_TEXTS("Done");
NAV_GROUP_TEXT s_txtExportSelected = U_WSTRING_ENGLISH_TEXTS("Export Selected");
NAV_GROUP_TEXT s_txtPasteHere = U_WSTRING_ENGLISH_TEXTS("Paste here");
NAV_GROUP_TEXT s_txtSelectIcon = U_WSTRING_ENGLISH_TEXTS("Select Icon");
NAV_GROUP_TEXT s_txtExportSelectedToVectro = U_WSTRING_ENGLISH_TEXTS("Export Selected to Vectro");
NAV_GROUP_TEXT s_txtSelectItemsTo = U_WSTRING_ENGLISH_TEXTS("Select items to");
NAV_GROUP_TEXT s_txtDelete = U_WSTRING_ENGLISH_TEXTS("Delete");
NAV_GROUP_TEXT s_txtExport = U_WSTRING_ENGLISH_TEXTS("Export");
NAV_GROUP_TEXT s_txtDuplicate = U_WSTRING_ENGLISH_TEXTS("Duplicate");
NAV_GROUP_TEXT s_txtMove = U_WSTRING_ENGLISH_TEXTS("Move");
NAV_GROUP_TEXT s_txtShare = U_WSTRING_ENGLISH_TEXTS("Share");
NAV_GROUP_TEXT s_txtLock = U_WSTRING_ENGLISH_TEXTS("Lock");
NAV_GROUP_TEXT s_txtShow = U_WSTRING_ENGLISH_TEXTS("Show");
NAV_GROUP_TEXT s_txtHide = U_WSTRING_ENGLISH_TEXTS("Hide");
NAV_GROUP_TEXT s_txtSetWaypointIcon = U_WSTRING_ENGLISH_TEXTS("Set Waypoint Icon");
NAV_GROUP_TEXT s_txtVectroLimits =
    U_WSTRING_ENGLISH_TEXTS("Select upto ## Rovelos and ## waypoints to store on Vectro.");
NAV_GROUP_TEXT s_txtCannotBeShared = U_WSTRING_ENGLISH_TEXTS("Cannot be shared");
NAV_GROUP_TEXT s_txtCannotBeLocked = U_WSTRING_ENGLISH_TEXTS("Cannot be locked");
NAV_GROUP_TEXT s_txtOutOfMemory = U_WSTRING_ENGLISH_TEXTS("Out of waypoint/route memory.");
NAV_GROUP_TEXT s_txtConfirmDeletion = U_WSTRING_ENGLISH_TEXTS("Confirm deletion");

void s_vDefaultPause(void) { usleep(3000); }
// Called before each item in a sharing change of the whole tree; T_NAV_GROUP_vSetSharePause
// replaces it. The default waits 3 ms.
void (*s_pfnPause)(void) = s_vDefaultPause;

const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
void s_vRescan(void) { T_NAV_vActivateUpdateHideStatus(); }
void s_vCollect(void) { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }

U16 s_u16Highlighted(void) {
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}
// The stored count is capped here so that loops over the selection stay within the arrays.
U32 s_u32Count(void) { return g.u16SelectedCount < NAV_GROUP_LIST_MAX ? g.u16SelectedCount : NAV_GROUP_LIST_MAX; }

// The busy notice is brought on screen with one level of the caller's hold on the navigation
// data given back, so that the view task can draw; the level is taken again by the caller's
// scope (or by s_vBusyEnd).
struct BUSY {
  // True when the constructor's unlock gave back a level the caller held, which the destructor
  // then has to take again.
  bool bRelock = false;
  BUSY() {
    const ERC released = L_MUTEX_Unlock(RES_NAV_DATA);
    // Both results mean a level was given back: either the last one, or one of several nested
    // ones.
    bRelock = released == lsSUCCESS || released == -lsMUTEX_NESTED;
    T_NAV_vStartBusy();
    // Taken again for the work itself. A caller holding one level goes 1, 0 while the notice
    // starts, 1 during the work, 0 after the notice stops and 1 again on leaving; a caller holding
    // none ends with none.
    L_MUTEX_LockWait(RES_NAV_DATA);
  }
  ~BUSY() {
    T_NAV_vStopBusy();
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (bRelock) L_MUTEX_LockWait(RES_NAV_DATA);
  }
};

// Copies the group's header out. The copy is filled even when the slot turns out not to be a
// header, so it may be used only when the result is true; changes to it take effect only when
// written back, as s_vSetHide does.
bool s_bHeader(U16 id, GROUP_HEADER* pHeader) {
  if (!NAV_bIsGroupLink(id)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return false;
  *pHeader = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
  return pHeader->u8Status == NAV_KIND_GROUP_HEADER;
}
ROUTE* s_pRoute(U16 id) {
  if (!NAV_bIsRouteLink(id)) return nullptr;
  ROUTE* r = T_NAV_pGetRoute(id & 0x7FF);
  // A slot with neither points nor a date counts as empty; a route without points but with a date
  // is still a route.
  return r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) ? nullptr : r;
}
U32 s_u32RouteCount(const ROUTE* r) { return r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount; }
U16 s_u16Parent(U16 group) {
  GROUP_HEADER h = {};
  return s_bHeader(group, &h) ? h.u16ParentIndex : NAV_GROUP_NO_ITEM;
}

// The bodies of a group, each once, in order: its chain, and for the root also the chain of its
// not-shared part. A copy of each body is handed to pfnBody; FALSE from it ends the walk. FALSE
// when a body is missing.
template <typename F>
bool s_bForEachBody(U16 group, F&& pfnBody) {
  GROUP_HEADER h = {};
  if (!s_bHeader(group, &h)) return false;
  // The marks are static, so a callback must not start another walk through this template: the
  // inner reset would erase the outer walk's marks.
  static std::bitset<NAV_WAYPOINT_SLOTS> s_walked;
  s_walked.reset();
  const U16 starts[2] = {h.u16FirstBodyIndex,
                         group == T_NAV_GROUP_DATA_nGetRootGroup() ? NAV_LINK_SHARE_LOCK : NAV_GROUP_NO_ITEM};
  for (U16 start : starts) {
    for (U16 link = start; link == NAV_LINK_SHARE_LOCK || NAV_bIsGroupLink(link);) {
      const U32 slot = NAV_u32GroupSlotOf(link);
      // A slot already walked ends this chain, so a looping chain terminates and a body shared by
      // both chains is visited once. The root's second chain is still tried after that.
      if (slot >= NAV_WAYPOINT_SLOTS || s_walked[slot]) break;
      const GROUP_BODY body = NAV_GroupBodyOf(&T_NAV_TWR_pBank0()[slot]);
      if (body.u8Status != NAV_KIND_GROUP_BODY) return false;
      s_walked[slot] = true;
      // An early stop still returns true. A caller that needs to know why the walk ended keeps its
      // own result, as T_NAV_GROUP_s32ChangeAllItemShareOrHide does.
      if (!pfnBody(body)) return true;
      // The next link comes from the copy made before the callback, so relinking done in the
      // callback does not change the path of the walk.
      link = body.u16NextIndex;
    }
  }
  return true;
}

// The direct items of a group, at most u32Max.
U32 s_u32GroupItems(U16 group, U16* pOut, U32 u32Max) {
  U32 n = 0;
  s_bForEachBody(group, [&](const GROUP_BODY& body) {
    for (U16 item : body.u16Item)
      if (item != NAV_GROUP_NO_ITEM && n < u32Max) pOut[n++] = item;
    return n < u32Max;
  });
  return n;
}

// Whether group u16Container is u16Dir or is reached from it going up the parents (bounded: a
// damaged tree whose parents form a cycle does not reach it).
bool s_bLeadsUpTo(U16 u16Dir, U16 u16Container) {
  U16 at = u16Dir;
  for (U32 step = 0; step < NAV_PARENT_WALK_MAX && at != NAV_GROUP_NO_ITEM; step++) {
    if (at == u16Container) return true;
    at = s_u16Parent(at);
  }
  return false;
}

// ---- the selection arrays
bool s_bAdd(U16 id, U16 parent, U16 grand) {
  if (g.u16SelectedCount >= NAV_GROUP_LIST_MAX) return false;
  g.u16SelectedIDs[g.u16SelectedCount] = id;
  g.u16SelectedIDParents[g.u16SelectedCount] = parent;
  // The three arrays describe one entry at the same index, so they are always written together. A
  // full selection changes nothing and returns false.
  g.u16SelectedIDGrandparents[g.u16SelectedCount] = grand;
  g.u16SelectedCount++;
  return true;
}
void s_vRemoveAt(U32 i) {
  const U32 n = s_u32Count();
  if (i >= n) return;
  // Closes the gap in all three arrays and keeps the order: removing index 1 of 5 moves three
  // entries down. The next entry is then at index i, which loops that remove entries rely on.
  const size_t tail = (n - i - 1) * sizeof(U16);
  std::memmove(&g.u16SelectedIDs[i], &g.u16SelectedIDs[i + 1], tail);
  std::memmove(&g.u16SelectedIDParents[i], &g.u16SelectedIDParents[i + 1], tail);
  std::memmove(&g.u16SelectedIDGrandparents[i], &g.u16SelectedIDGrandparents[i + 1], tail);
  g.u16SelectedCount = static_cast<U16>(n - 1);
}
// An item can be linked in more than one group, so the id alone does not identify an entry; the
// parent has to match too.
bool s_bIsSelected(U16 id, U16 parent) {
  for (U32 i = 0; i < s_u32Count(); i++)
    if (g.u16SelectedIDs[i] == id && g.u16SelectedIDParents[i] == parent) return true;
  return false;
}

// The items of group `dir` other than `except` selected one by one.
void s_vSelectOthersOfGroup(U16 dir, U16 except) {
  static U16 s_items[NAV_GROUP_LIST_MAX];
  const U32 n = s_u32GroupItems(dir, s_items, NAV_GROUP_LIST_MAX);
  const U16 grand = s_u16Parent(dir);
  for (U32 k = 0; k < n; k++)
    if (s_items[k] != except) s_bAdd(s_items[k], dir, grand);
}

// Taking u16Item (shown in u16Dir below u16Grand) out of the selected container u16Container:
// every other item on the way up to it is selected instead.
void s_vTakeOutOfContainer(U16 u16Item, U16 u16Dir, U16 u16Grand, U16 u16Container) {
  // With waypoint W in group B, B in group A and A selected, the other items of B are added first
  // and then the items of A except B. The caller removes A's own entry afterwards.
  U16 except = u16Item, dir = u16Dir;
  if (NAV_bIsRouteLink(u16Dir)) {
    if (const ROUTE* r = s_pRoute(u16Dir)) {
      for (U32 k = 0; k < s_u32RouteCount(r); k++) {
        // Points are compared by id, so a waypoint that occurs twice in the route is left out at
        // both places.
        if (r->anWaypoint[k] == u16Item) continue;
        if (s_bAdd(r->anWaypoint[k], u16Dir, u16Grand)) g.bSelectedWaypointInRoute[k] = TRUE;
      }
    }
    // If the route itself was selected, its other points are all that is needed. Otherwise the
    // climb goes on from the group holding the route, with the route as the item to leave out.
    if (u16Container == u16Dir) return;
    except = u16Dir;
    dir = u16Grand;
  }
  for (U32 step = 0; step < NAV_PARENT_WALK_MAX && dir != NAV_GROUP_NO_ITEM; step++) {
    s_vSelectOthersOfGroup(dir, except);
    if (dir == u16Container) return;
    except = dir;
    dir = s_u16Parent(dir);
  }
}

// ---- starting
void s_vStart(GROUP_MGR_MULTI_SELECT_MODE kind, const NAV_GROUP_TEXT& bar, const NAV_GROUP_TEXT* pOperation,
              void (*pDone)(void)) {
  g.u16SelectedCount = 0;
  g.u16HighlightIndex = 0;
  g.InputState = STATE_ITEM_LIST;
  g.GroupMgrMode = MODE_MULTI_SELECT;
  NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(bar));
  // Null leaves the instruction text to the caller, which must then write it after this call; the
  // Vectro start does so.
  if (pOperation != nullptr) {
    NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtSelectItemsTo));
    NAV_GROUP_vAppendAscii(g.strInstructionText, sizeof g.strInstructionText, " ", U_WSTRING_bIsUnicodeLanguage());
    NAV_GROUP_vAppendText(g.strInstructionText, sizeof g.strInstructionText, s_tx(*pOperation));
  }
  g.FuncPtr_MultiSelectDone = pDone;
  g.GroupMultiSelectMode = kind;
}

bool s_bRootShown(void) {
  // The root and its not-shared part are shown as separate directories but both count as the root
  // here.
  return g.u16CurrentGroupID == T_NAV_GROUP_DATA_nGetRootGroup() || g.u16CurrentGroupID == NAV_LINK_SHARE_LOCK;
}
// The sharing of the shown directory: 1 shared, 0 not shared, -1 neither a group nor a route.
int s_nShownShared(void) {
  GROUP_HEADER h = {};
  if (s_bHeader(g.u16CurrentGroupID, &h)) return h.bWpNotShared ? 0 : 1;
  if (const ROUTE* r = s_pRoute(g.u16CurrentGroupID)) return r->bRtNotShared ? 0 : 1;
  return -1;
}

// The message box takes callbacks without arguments, so these two wrappers supply the unused one.
void s_vAnswerYes(void) { T_NAV_GROUP_vNavConfYes(0); }
void s_vAnswerNo(void) { T_NAV_GROUP_vNavConfNo(0); }

// ---- sharing
// A waypoint's link in group u16Parent replaced by its copy of the other sharing.
S32 s_s32ShareLockWaypoint(U16 id, U16 parent, BOOLEAN bNotShared) {
  // The sharing functions return 1 when done or when there is nothing to do, and -1 when no copy
  // could be made. A waypoint outside bank 0 is left as it is.
  if (NAV_u32Bank(id) != 0) return 1;
  const WAYPOINT* w = &T_NAV_TWR_pBank0()[NAV_u32Slot(id)];
  if (w->u8Status != NAV_KIND_SAVED && w->u8Status != NAV_KIND_MOB) return 1;
  if (w->bWpNotShared == (bNotShared ? 1 : 0)) return 1;
  const U16 copy = T_NAV_GROUP_u16ConvertWaypoint(id, bNotShared);
  if (copy == NAV_GROUP_NO_ITEM || !NAV_bIsWaypointLink(copy)) return -1;
  // The links change only once the copy exists, so a failure above leaves the group as it was. The
  // original is deleted only when no group links it any more, since another group may still use
  // it.
  T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  T_NAV_GROUP_DATA_bAddLink(parent, copy);
  if (!T_NAV_GROUP_DATA_bIsInAnyGroup(id)) T_NAV_bDeleteWaypoint(id, FALSE);
  return 1;
}

S32 s_s32ShareLockRoute(U16 id, U16 parent, BOOLEAN bNotShared) {
  const ROUTE* r = s_pRoute(id);
  if (r == nullptr || r->bRtNotShared == (bNotShared ? 1u : 0u)) return 1;
  ROUTE record = {};
  record.bRtNotShared = bNotShared ? 1 : 0;
  record.bHide = r->bHide;
  record.u32DateTime = r->u32DateTime;
  std::memcpy(record.sName, r->sName, sizeof record.sName);
  const U32 n = r->nCount;
  // A count of zero or beyond the array gives a route without points instead of reading past the
  // end.
  if (n >= 1 && n <= NAV_MAX_ROUTE_POINTS) {
    U32 kept = 0;
    for (U32 k = 0; k < n; k++) {
      const U16 wp = r->anWaypoint[k];
      // Entries that are not waypoint links are skipped and the rest close up, so five entries
      // with one bad one give a count of 4.
      if (!NAV_bIsWaypointLink(wp)) continue;
      const U16 copy = T_NAV_GROUP_u16ConvertWaypoint(wp, bNotShared);
      if (copy == NAV_GROUP_NO_ITEM) return -1;
      record.anWaypoint[kept++] = copy;
    }
    record.nCount = kept;
  } else {
    record.nCount = 0;
  }
  bool bAdded = false;
  // A stored route that matches the new record is reused, so that sharing the same route from
  // several groups does not use up a slot each time.
  U16 slot = T_NAV_u16FindRoute(&record);
  if (slot >= NAV_MAX_ROUTES) {
    slot = T_NAV_nAddRoute(&record);
    if (slot >= NAV_MAX_ROUTES) return -1;
    bAdded = true;
  }
  s_vRescan();
  const U16 link = static_cast<U16>(NAV_LINK_ROUTE_BASE | slot);
  T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  const BOOLEAN bLinked = T_NAV_GROUP_DATA_bAddLink(parent, link);
  if (!T_NAV_GROUP_DATA_bIsInAnyGroup(id)) T_NAV_bDeleteRoute(id & 0x7FF, FALSE);
  // Saved only when the slot was newly filled here and the link was accepted; a reused route is
  // left as stored.
  if (bAdded && bLinked) T_NAV_bSaveRoute(slot, &record, FALSE);
  return 1;
}

S32 s_s32ShareLockGroup(U16 id, U16 parent, BOOLEAN bNotShared) {
  GROUP_HEADER h = {};
  if (!s_bHeader(id, &h) || h.bWpNotShared == (bNotShared ? 1 : 0)) return 1;
  // Asked before the copy is made, because the copy has a different id and must take over the role
  // of default group.
  const bool bDefault = id == T_NAV_GROUP_DATA_nGetDefaultGroup();
  const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(id, parent, bNotShared);
  if (copy == NAV_GROUP_NO_ITEM) return -1;
  if (bDefault) T_NAV_GROUP_DATA_bSetDefaultGroup(copy);
  // Unlike the waypoint and route cases, the old records are not deleted here; both sharing
  // actions run s_vCollect once the items are done.
  T_NAV_GROUP_DATA_bRemoveLink(parent, id);
  return 1;
}

void s_vSetHide(U16 id, bool bHide) {
  if (NAV_bIsWaypointLink(id)) {
    WAYPOINT* w = T_NAV_pGetWaypoint(id);
    // Only saved and MOB waypoints are changed; a waypoint of another kind keeps its flag.
    if (w != nullptr && (w->u8Status == NAV_KIND_SAVED || w->u8Status == NAV_KIND_MOB)) {
      WAYPOINT copy = *w;
      copy.bHide = bHide ? 1 : 0;
      T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
    }
  } else if (NAV_bIsGroupLink(id)) {
    GROUP_HEADER h = {};
    if (s_bHeader(id, &h)) {
      // Only the group's own flag changes here; the records of its members are not touched.
      h.bHide = bHide ? 1 : 0;
      T_NAV_GROUP_DATA_bModifyGroup(id, &h);
    }
  } else if (ROUTE* r = s_pRoute(id)) {
    r->bHide = bHide ? 1 : 0;
    T_NAV_bSaveRoute(id & 0x7FF, r, FALSE);
  } else if (NAV_bIsTrackLink(id)) {
    const U32 t = id & 0x3F;
    // Visibility is the opposite of hidden, so equal values mean a change is needed: visible
    // (true) with bHide true is switched off, while invisible (false) with bHide true is already
    // right.
    if ((T_NAV_bGetTrackVisibility(t) != FALSE) == bHide) T_NAV_vSetTrackVisibility(t, bHide ? FALSE : TRUE);
  } else if (NAV_bIsRoveloLink(id)) {
    const U32 t = id & 0x3F;
    if ((T_NAV_bGetRoveloVisibility(t) != FALSE) == bHide) T_NAV_vSetRoveloVisibility(t, bHide ? FALSE : TRUE);
  }
  s_vRescan();
}

void s_vShareLockSelected(BOOLEAN bNotShared) {
  S32 result = 1;
  {
    BUSY busy;
    // The first failure ends the loop. Items converted before it keep their new sharing.
    for (U32 i = 0; i < s_u32Count() && result != -1; i++) {
      const U16 id = g.u16SelectedIDs[i], parent = g.u16SelectedIDParents[i];
      if (id == NAV_GROUP_NO_ITEM || parent == NAV_GROUP_NO_ITEM) continue;
      result = T_NAV_GROUP_s32HandleShareLockSelectedItem(id, parent, bNotShared);
    }
    s_vCollect();
    g.InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vSwitchToBrowseMode();
    // A converted group gets a new id, so the directory shown before may no longer be in the tree;
    // the list starts again at the root with a path of depth 1.
    g.u16CurrentGroupPathDepth = 1;
    T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_GROUP_NO_ITEM);
    g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
    g.u16SelectedCount = 0;
  }
  // Shown after the busy block has ended, so the note does not compete with the busy notice.
  if (result == -1) {
    T_NAV_vSetNavUINoteWithTimeout(s_txtOutOfMemory, nullptr, 5, FALSE);
    T_VIEW_vRequestExpeditedViewUpdate();
  }
}

void s_vShowHideSelected(bool bHide) {
  {
    BUSY busy;
    for (U32 i = 0; i < s_u32Count(); i++) {
      const U16 id = g.u16SelectedIDs[i], parent = g.u16SelectedIDParents[i];
      if (id == NAV_GROUP_NO_ITEM || parent == NAV_GROUP_NO_ITEM) continue;
      s_vSetHide(id, bHide);
    }
    T_NAV_GROUP_vSwitchToBrowseMode();
    g.u16SelectedCount = 0;
    g.InputState = STATE_ITEM_LIST;
    // Hiding keeps the ids, so the same directory can be entered again, unlike after a sharing
    // change.
    T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
  }
  s_vRescan();
}

void s_vAllShareLock(CHANGE_ITEM_MODE mode) {
  // Stays set across the whole change, including the collection and the second statistics, and is
  // taken back near the end. An early return in between would leave it on.
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  S32 result = 1;
  {
    BUSY busy;
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    result = T_NAV_GROUP_s32ChangeAllItemShareOrHide(T_NAV_GROUP_DATA_nGetRootGroup(), mode);
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  }
  // A failure is only reported here; the clean-up below still has to run, because part of the tree
  // may already have been converted.
  if (result == -1) {
    T_NAV_vSetNavUINoteWithTimeout(s_txtOutOfMemory, nullptr, 5, FALSE);
    T_VIEW_vRequestExpeditedViewUpdate();
  }
  // Holds the navigation data from here to the end of the function, after the busy block has given
  // back its own level.
  LOCK lock;
  s_vCollect();
  // Counted again because the collection just above works on the same stores as the first count.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.u16CurrentGroupPathDepth = 1;
  T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_GROUP_NO_ITEM);
}

void s_vAllShowHide(CHANGE_ITEM_MODE mode) {
  {
    BUSY busy;
    T_NAV_GROUP_s32ChangeAllItemShareOrHide(T_NAV_GROUP_DATA_nGetRootGroup(), mode);
  }
  LOCK lock;
  T_NAV_GROUP_vSwitchToBrowseMode();
  T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
}

}  // namespace

// ---------------------------------------------------------------- starts
void T_NAV_GROUP_vSelectMultipleAndDelete(U32) {
  s_vStart(GROUP_MULTI_SELECT_DELETE, s_txtDone, &s_txtDelete, T_NAV_GROUP_vDeleteSelectedConfirm);
  s_vRescan();
}
void T_NAV_GROUP_vSelectMultipleAndExport(U32) {
  s_vStart(GROUP_MULTI_SELECT_EXPORT, s_txtExportSelected, &s_txtExport, T_NAV_GROUP_vExportSelectedItems);
}
void T_NAV_GROUP_vSelectMultipleAndDuplicate(U32) {
  s_vStart(GROUP_MULTI_SELECT_DUPLICATE, s_txtPasteHere, &s_txtDuplicate, T_NAV_GROUP_vCopySelectedItems);
  s_vRescan();
}
void T_NAV_GROUP_vSelectMultipleAndMove(U32) {
  s_vStart(GROUP_MULTI_SELECT_MOVE, s_txtPasteHere, &s_txtMove, T_NAV_GROUP_vCutSelectedItems);
  s_vRescan();
}
void T_NAV_GROUP_vSelectMultipleAndShare(U32) {
  // In the root the start is always allowed, since shared and not-shared items meet there.
  // Elsewhere the directory must itself be shared; one that is neither a group nor a route is
  // refused.
  if (!s_bRootShown() && s_nShownShared() != 1) {
    T_NAV_vSetNavUINote(s_txtCannotBeShared, nullptr, FALSE);
    return;
  }
  s_vStart(GROUP_MULTI_SELECT_SHARE, s_txtDone, &s_txtShare, T_NAV_GROUP_vShareSelectedItems);
}
void T_NAV_GROUP_vSelectMultipleAndLock(U32) {
  // The opposite test: only a shared directory refuses, so one that is neither a group nor a route
  // passes here.
  if (!s_bRootShown() && s_nShownShared() == 1) {
    T_NAV_vSetNavUINote(s_txtCannotBeLocked, nullptr, FALSE);
    return;
  }
  s_vStart(GROUP_MULTI_SELECT_LOCK, s_txtDone, &s_txtLock, T_NAV_GROUP_vNoShareSelectedItems);
}
void T_NAV_GROUP_vSelectMultipleAndShow(U32) {
  s_vStart(GROUP_MULTI_SELECT_SHOW, s_txtDone, &s_txtShow, T_NAV_GROUP_vShowSelectedItems);
}
void T_NAV_GROUP_vSelectMultipleAndHide(U32) {
  s_vStart(GROUP_MULTI_SELECT_HIDE, s_txtDone, &s_txtHide, T_NAV_GROUP_vHideSelectedItems);
}
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(U32) {
  s_vStart(GROUP_MULTI_SELECT_SETWAYPOINTICON, s_txtSelectIcon, &s_txtSetWaypointIcon,
           T_NAV_GROUP_vSetWaypointIconForSelectedItems);
}
void T_NAV_GROUP_vSelectMultipleAndExportToVectro(U32) {
  s_vStart(GROUP_MULTI_SELECT_EXPORT_TO_VECTRO, s_txtExportSelectedToVectro, nullptr,
           T_NAV_GROUP_vExportSelectedItemsToVectro);
  // The line in the language's form with each "##" replaced by the limit.
  const char* pattern = s_tx(s_txtVectroLimits);
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const U32 unit = wide ? 2 : 1;
  // Reads character i in either form; 16-bit text has its high byte first, so the bytes 00 23 give
  // '#'.
  auto at = [&](U32 i) -> U32 { return wide ? (static_cast<U8>(pattern[2 * i]) << 8) | static_cast<U8>(pattern[2 * i + 1]) : static_cast<U8>(pattern[i]); };
  char limit[4];
  std::snprintf(limit, sizeof limit, "%2d", static_cast<int>(NAV_MULTI_SELECT_MOTOR_LIMIT));
  std::memset(g.strInstructionText, 0, sizeof g.strInstructionText);
  for (U32 i = 0; i < sizeof g.strInstructionText && at(i) != 0; i++) {
    // Looking one character ahead stays within the text: character i is not zero, so i + 1 is at
    // worst the terminator.
    if (at(i) == '#' && at(i + 1) == '#') {
      NAV_GROUP_vAppendAscii(g.strInstructionText, sizeof g.strInstructionText, limit, wide);
      // Together with the loop's own step this passes over both '#' characters.
      i++;
      continue;
    }
    // Four zero bytes leave room for one 16-bit character and its two-byte terminator.
    char piece[4] = {};
    std::memcpy(piece, pattern + i * unit, unit);
    NAV_GROUP_vAppendText(g.strInstructionText, sizeof g.strInstructionText, piece);
  }
  // Kept apart from u16SelectedCount because the limit applies to waypoints and rovelos
  // separately; T_NAV_GROUP_vMultiSelectRight keeps them in step with the selection.
  g.nWaypointsSelected = 0;
  g.nRovelosSelected = 0;
}

void T_NAV_GROUP_vSelectAllAndDelete(U32) { T_NAV_vDeleteAllNavData(); }
void T_NAV_GROUP_vSelectAllAndExport(U32) { T_NAV_vExportAllNavData(); }
void T_NAV_GROUP_vSelectAllAndShare(U32) { s_vAllShareLock(CHANGE_ITEM_TO_SHARE); }
void T_NAV_GROUP_vSelectAllAndLock(U32) { s_vAllShareLock(CHANGE_ITEM_TO_LOCK); }
void T_NAV_GROUP_vSelectAllAndShow(U32) { s_vAllShowHide(CHANGE_ITEM_TO_SHOW); }
void T_NAV_GROUP_vSelectAllAndHide(U32) { s_vAllShowHide(CHANGE_ITEM_TO_HIDE); }
void T_NAV_GROUP_vSelectAllAndDeleteShared(U32) { log_me("Delete All Shared Data: no effect\n"); }

// ---------------------------------------------------------------- deletion of a selection
void T_NAV_GROUP_vDeleteSelectedConfirm(void) {
  // The selection itself is not changed here, so a "No" can return to it as it was.
  g.FuncPtr_NavConf_Yes = T_NAV_GROUP_vDeleteSelectedItemsEx;
  g.FuncPtr_NavConf_No = T_NAV_GROUP_vCancelDeleteSelectedItemsEx;
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_tx(s_txtConfirmDeletion), s_vAnswerNo, s_vAnswerYes, TRUE, 0);
}
void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void) {
  // T_NAV_GROUP_vMultiSelectDone has already cleared the callback and the kind before the question
  // appeared, so both are set again; without them the done key would do nothing.
  g.GroupMgrMode = MODE_MULTI_SELECT;
  g.FuncPtr_MultiSelectDone = T_NAV_GROUP_vDeleteSelectedConfirm;
  g.GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  s_vGood();
}

// ---------------------------------------------------------------- toggling
void T_NAV_GROUP_vSelectItem(U32) {
  const U16 item = s_u16Highlighted();
  if (item == NAV_GROUP_NO_ITEM) return;
  const U16 parent = g.u16CurrentGroupID, grand = g.u16ParentGroupID;
  // The route flags are rebuilt on each toggle: they stay clear unless a route's points are
  // selected one by one further down.
  std::memset(g.bSelectedWaypointInRoute, 0, sizeof g.bSelectedWaypointInRoute);
  const bool itemGroup = NAV_bIsGroupLink(item), itemRoute = NAV_bIsRouteLink(item);
  for (U32 i = 0; i < s_u32Count();) {
    const U16 id = g.u16SelectedIDs[i];
    if (id == item && g.u16SelectedIDParents[i] == parent) {
      s_vRemoveAt(i);
      return;
    }
    // When the list shows a route's points, the parent is the route, and the climb through the
    // groups has to begin at the group holding it.
    const U16 dirGroup = NAV_bIsRouteLink(parent) ? grand : parent;
    const bool container = (NAV_bIsRouteLink(id) && id == parent) ||
                           (NAV_bIsGroupLink(id) && s_bLeadsUpTo(dirGroup, id));
    // The item is already covered by a selected route or group above it, so toggling it means
    // taking it out and selecting everything else that container covered.
    if (container) {
      s_vTakeOutOfContainer(item, parent, grand, id);
      // The container's entry: found again, the expansion appended after it.
      s_vRemoveAt(i);
      return;
    }
    bool inside = false;
    if (itemGroup) {
      const U16 p = g.u16SelectedIDParents[i];
      // An entry picked inside a route has the route as its parent, so its grandparent is where
      // the climb starts.
      const U16 up = NAV_bIsGroupLink(p) ? p : g.u16SelectedIDGrandparents[i];
      inside = s_bLeadsUpTo(up, item);
    } else if (itemRoute) {
      inside = g.u16SelectedIDParents[i] == item;
    }
    // Selecting a group or route absorbs entries below it: with waypoint W selected in group B,
    // selecting B drops W. The index stays put because the next entry has moved into this place.
    if (inside) {
      s_vRemoveAt(i);
      continue;
    }
    i++;
  }
  // Reached only when the item was neither selected nor covered by a container. A full selection
  // leaves it unselected.
  s_bAdd(item, parent, grand);
}

BOOLEAN T_NAV_GROUP_bCountsAsSelected(U16 u16Item) {
  if (s_bIsSelected(u16Item, g.u16CurrentGroupID)) return TRUE;
  // For a point of a route the search for a selected group starts at the route's group, as in
  // T_NAV_GROUP_vSelectItem.
  const U16 dir = NAV_bIsRouteLink(g.u16CurrentGroupID) ? g.u16ParentGroupID : g.u16CurrentGroupID;
  for (U32 i = 0; i < s_u32Count(); i++) {
    const U16 id = g.u16SelectedIDs[i];
    if (id == g.u16CurrentGroupID) return TRUE;
    if (NAV_bIsGroupLink(id) && s_bLeadsUpTo(dir, id)) return TRUE;
  }
  return FALSE;
}

void T_NAV_GROUP_vMultiSelectRight(U16 u16Item) {
  const GROUP_MGR_MULTI_SELECT_MODE kind = g.GroupMultiSelectMode;
  if (u16Item == NAV_GROUP_NO_ITEM || !T_NAV_GROUP_bItemExists(u16Item)) {
    s_vBad();
    return;
  }
  const bool group = NAV_bIsGroupLink(u16Item), route = NAV_bIsRouteLink(u16Item);
  // These two modes pick single points, so a group or route is entered instead of being selected
  // as a whole.
  const bool enter = kind == GROUP_MULTI_SELECT_SETWAYPOINTICON || kind == GROUP_MULTI_SELECT_EXPORT_TO_VECTRO;
  if ((group || route) && enter) {
    if (g.u16CurrentGroupPathDepth < NAV_GROUP_PATH_DEPTH) g.u16CurrentGroupPathDepth++;
    T_NAV_GROUP_bEnterDirectory(u16Item, NAV_GROUP_NO_ITEM);
    g.u16HighlightIndex = 0;
    s_vGood();
    return;
  }
  // A route opens the menu only when duplicating; in the remaining modes it is toggled below like
  // a single item.
  if (group || (route && kind == GROUP_MULTI_SELECT_DUPLICATE)) {
    if (T_NAV_GROUP_bOpenMultiSelectMenu(u16Item, T_NAV_GROUP_bCountsAsSelected(u16Item))) {
      s_vGood();
    } else {
      s_vBad();
    }
    return;
  }
  // Refusals.
  bool refuse = false;
  const bool waypoint = NAV_bIsWaypointLink(u16Item), rovelo = NAV_bIsRoveloLink(u16Item);
  if (waypoint && NAV_u32Bank(u16Item) != 0) refuse = true;
  if (kind == GROUP_MULTI_SELECT_SETWAYPOINTICON && (NAV_bIsTrackLink(u16Item) || rovelo)) refuse = true;
  // A MOB waypoint can only be deleted or exported; each other mode refuses it.
  if (waypoint && NAV_u32Bank(u16Item) == 0 && T_NAV_TWR_pBank0()[NAV_u32Slot(u16Item)].u8Status == NAV_KIND_MOB &&
      kind != GROUP_MULTI_SELECT_DELETE && kind != GROUP_MULTI_SELECT_EXPORT && kind != GROUP_MULTI_SELECT_EXPORT_TO_VECTRO)
    refuse = true;
  if (rovelo && (kind == GROUP_MULTI_SELECT_SHARE || kind == GROUP_MULTI_SELECT_LOCK)) refuse = true;
  const bool selected = s_bIsSelected(u16Item, g.u16CurrentGroupID);
  if (kind == GROUP_MULTI_SELECT_EXPORT_TO_VECTRO) {
    if (!waypoint && !rovelo) refuse = true;
    const U16 have = waypoint ? g.nWaypointsSelected : g.nRovelosSelected;
    // The limit blocks additions only, so an entry that is already selected can still be taken out
    // when the limit is reached.
    if (!selected && have >= NAV_MULTI_SELECT_MOTOR_LIMIT) refuse = true;
  }
  if (refuse) {
    s_vBad();
    return;
  }
  if (kind == GROUP_MULTI_SELECT_EXPORT_TO_VECTRO) {
    // Anything but waypoints and rovelos was refused above, so the second counter can only mean
    // rovelos here. The counter changes before the toggle because "selected" describes the state
    // before it.
    U16& counter = waypoint ? g.nWaypointsSelected : g.nRovelosSelected;
    if (selected) {
      if (counter > 0) counter--;
    } else {
      counter++;
    }
  }
  T_NAV_GROUP_vSelectItem(0);
  s_vGood();
}

void T_NAV_GROUP_vMultiSelectDone(void) {
  // Copied because the manager's fields are cleared before the call, which lets the callback set
  // them again.
  void (*done)(void) = g.FuncPtr_MultiSelectDone;
  if (done == nullptr) return;
  const GROUP_MGR_MULTI_SELECT_MODE kind = g.GroupMultiSelectMode;
  // With nothing selected there is no icon to choose, so the mode ends here without calling the
  // callback.
  if (kind == GROUP_MULTI_SELECT_SETWAYPOINTICON && g.u16SelectedCount == 0) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    g.u16HighlightIndex = 0;
    g.InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
    g.FuncPtr_MultiSelectDone = nullptr;
    g.GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    s_vGood();
    return;
  }
  // The completion may put the multi-select back (a "No", a refusal): only what it left is cleared.
  g.FuncPtr_MultiSelectDone = nullptr;
  g.GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
  done();
  // In these two modes the callback only copies or cuts; the paste follows here, once it has
  // returned.
  if (kind == GROUP_MULTI_SELECT_DUPLICATE || kind == GROUP_MULTI_SELECT_MOVE) T_NAV_GROUP_vPasteSelectedItems();
  s_vGood();
}

// ---------------------------------------------------------------- sharing
S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 uId, U16 uParentGpIndex, BOOLEAN bDestNotShared) {
  if (NAV_bIsGroupLink(uId)) return s_s32ShareLockGroup(uId, uParentGpIndex, bDestNotShared);
  if (NAV_bIsWaypointLink(uId)) return s_s32ShareLockWaypoint(uId, uParentGpIndex, bDestNotShared);
  if (NAV_bIsRouteLink(uId)) return s_s32ShareLockRoute(uId, uParentGpIndex, bDestNotShared);
  // Tracks and rovelos have no sharing to change and count as done.
  return 1;
}

void T_NAV_GROUP_vShareSelectedItems(void) { s_vShareLockSelected(FALSE); }
void T_NAV_GROUP_vNoShareSelectedItems(void) { s_vShareLockSelected(TRUE); }

S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode) {
  const bool share = changeMode == CHANGE_ITEM_TO_SHARE || changeMode == CHANGE_ITEM_TO_LOCK;
  const BOOLEAN notShared = changeMode == CHANGE_ITEM_TO_LOCK ? TRUE : FALSE;
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  // Carries a failure out of the walk, whose own return value does not tell an early stop from a
  // full pass.
  S32 result = 1;
  // Each body's twelve items are copied before they are worked on (a share relinks them).
  s_bForEachBody(indexGroup, [&](const GROUP_BODY& body) {
    for (U16 item : body.u16Item) {
      if (item == NAV_GROUP_NO_ITEM) continue;
      const bool waypoint = NAV_bIsWaypointLink(item);
      if (waypoint) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(item);
        // MOB waypoints are left out of changes to the whole tree, with the bad key click as the
        // only sign.
        if (w != nullptr && w->u8Status == NAV_KIND_MOB) {
          s_vBad();
          continue;
        }
      }
      // Tracks of other units fail this test and are skipped below.
      const bool ownTrack = NAV_bIsTrackLink(item) && (item & 0x17C0) == unit;
      const bool rovelo = NAV_bIsRoveloLink(item);
      if (!(waypoint || ownTrack || NAV_bIsGroupLink(item) || NAV_bIsRouteLink(item) || rovelo)) continue;
      if (share) {
        s_pfnPause();
        // One failed copy ends the whole walk, since the following items would need memory as
        // well.
        if (T_NAV_GROUP_s32HandleShareLockSelectedItem(item, indexGroup, notShared) == -1) {
          result = -1;
          return false;
        }
      } else {
        s_vSetHide(item, changeMode == CHANGE_ITEM_TO_HIDE);
      }
      // Runs in all modes, so a rovelo is written to permanent storage even when a sharing change
      // did nothing to it.
      if (rovelo) {
        if (const ROVELO* r = T_NAV_pGetRovelo(item & 0x3F)) T_NAV_NVRAM_vSaveRovelo(r, item & 0x3F, FALSE);
      }
    }
    return true;
  });
  return result;
}

// ---------------------------------------------------------------- visibility
void T_NAV_GROUP_vShowOneItem(U16 slotIndex) { s_vSetHide(slotIndex, false); }
void T_NAV_GROUP_vHideOneItem(U16 slotIndex) { s_vSetHide(slotIndex, true); }
void T_NAV_GROUP_vShowSelectedItems(void) { s_vShowHideSelected(false); }
void T_NAV_GROUP_vHideSelectedItems(void) { s_vShowHideSelected(true); }

// Null brings back the default pause, so s_pfnPause can be called without a check.
void T_NAV_GROUP_vSetSharePause(void (*pfnPause)(void)) { s_pfnPause = pfnPause != nullptr ? pfnPause : s_vDefaultPause; }
