// The data manager's directories: listings, rows, highlight, path bar and browsing mode.
#include "nav/manager/t_nav_group_dir.h"

#include <bitset>
#include <cstring>

#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav_cursor.h"

namespace {

// The text tables hold one entry per language and are indexed with nCurrentLanguage() at the
// moment of copying. The bars keep a copy, so a text changes language only when the function that
// fills its bar runs again.
NAV_GROUP_TEXT s_txtSortBy = U_WSTRING_ENGLISH_TEXTS("Sort By");
NAV_GROUP_TEXT s_txtReverse = U_WSTRING_ENGLISH_TEXTS("Reverse");
NAV_GROUP_TEXT s_txtOptions = U_WSTRING_ENGLISH_TEXTS("Options");
NAV_GROUP_TEXT s_txtDefaultGroup = U_WSTRING_ENGLISH_TEXTS("Default Group");

constexpr U32 PARENT_WALK_MAX = 3000;  // a parent chain longer than every slot has a cycle

// The same record the drawing reads. The functions here change it in several steps (list, count,
// first row, highlight), which only fit together once the function has returned, so the caller's
// hold on RES_NAV_DATA has to span the whole call.
NAV_GROUP_MANAGER& g = g_NavGroup;

// The header of a group link, or FALSE when its slot holds no group header.
bool s_bHeader(U16 u16Link, GROUP_HEADER* pHeader) {
  if (!NAV_bIsGroupLink(u16Link)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(u16Link);
  if (p == nullptr) return false;
  // The slot is read through the waypoint record type, so its status byte has to be checked before
  // the fields mean anything. The caller's header is written only on success and otherwise keeps
  // its former content.
  const GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(p));
  if (h.u8Status != NAV_KIND_GROUP_HEADER) return false;
  *pHeader = h;
  return true;
}
// A body of a chain: the root's shared chain goes on into its not-shared chain at 0xCFFF.
bool s_bBody(U16 u16Link, GROUP_BODY* pBody) {
  if (!NAV_bIsChainLink(u16Link)) return false;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(u16Link);
  if (p == nullptr) return false;
  const GROUP_BODY b = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(p));
  if (b.u8Status != NAV_KIND_GROUP_BODY) return false;
  *pBody = b;
  return true;
}
const ROUTE* s_pRoute(U16 u16Link) {
  // The low 11 bits of a route link are the record's index. A record with neither points nor a
  // date counts as missing, while a route that has a date but no points exists and is shown as
  // empty.
  if (!NAV_bIsRouteLink(u16Link)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(u16Link & 0x07FF);
  if (r == nullptr || (r->nCount == 0 && r->u32DateTime == 0)) return nullptr;
  return r;
}

void s_vBarTexts(void) {
  // A route keeps the order of its points, so the upper bar offers "Reverse" there and "Sort By"
  // in a group. The current directory has to be set before this runs.
  const bool bRoute = NAV_bIsRouteLink(g.u16CurrentGroupID);
  NAV_GROUP_vCopyText(g.strHighSelectionBarText, sizeof g.strHighSelectionBarText,
                      (bRoute ? s_txtReverse : s_txtSortBy)[nCurrentLanguage()]);
}

// Steps 7 and 8 of entering: the page that holds the item to highlight, the rows on screen, the
// preview; FALSE when no row is shown.
bool s_bPlaceRows(U16 u16Highlight) {
  // u16MaxShowItems is set by the drawing and can still be 0 before the first frame; the fallback
  // keeps the divisions below from dividing by zero.
  const U16 rows = g.u16MaxShowItems != 0 ? g.u16MaxShowItems : NAV_GROUP_ROWS;
  g.u16HighlightIndex = 0;
  g.u16FirstShowItemIndexInList = 0;
  if (u16Highlight != NAV_GROUP_NO_ITEM) {
    // The page is the block of rows that holds the item. With 9 rows and the item at index 22, the
    // highlight is 22 % 9 = 4 and the first shown index is 22 - 4 = 18. An item that isn't found
    // leaves the first row of the first page; one listed twice is found at its first place.
    for (U16 i = 0; i < g.u16ListCount; i++) {
      if (g.u16ListIDs[i] != u16Highlight) continue;
      g.u16HighlightIndex = static_cast<U16>(i % rows);
      g.u16FirstShowItemIndexInList = static_cast<U16>(i - i % rows);
      break;
    }
  }
  return T_NAV_GROUP_vUpdateShownRows() > 0;
}

// Step 9: an empty or vanished directory.
void s_vEmpty(bool bFound) {
  // When the directory could not be read but rows of the former one are still up, those rows stay
  // and only the preview is computed again. In the other cases the rows and the highlight are
  // cleared.
  if (!bFound && g.u16ShowItemsCount > 0 && g.u16ShowItemIDs[0] != NAV_GROUP_NO_ITEM) {
    T_NAV_GROUP_vComputeChartScale();
    return;
  }
  g.u16ShowItemsCount = 0;
  g.u16ShowItemIDs[0] = NAV_GROUP_NO_ITEM;
  g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
  // With no row to stand on, the focus moves to the options bar. A closed manager has to stay in
  // STATE_SLEEP, because any other state makes the render function draw it.
  if (g.InputState != STATE_SLEEP) g.InputState = STATE_OPTIONS_MENU;
}

// The name of a group header into a path entry.
void s_vPathName(char* pEntry, const GROUP_HEADER& h) { NAV_GROUP_vCopyName(pEntry, NAV_GROUP_PATH_NAME, h.sName, sizeof h.sName); }

}  // namespace

U16 T_NAV_GROUP_vUpdateShownRows(void) {
  const U16 rows = g.u16MaxShowItems != 0 ? g.u16MaxShowItems : NAV_GROUP_ROWS;
  // A first row beyond the end, as after the list has shrunk, goes back to the top. This also
  // keeps the subtraction below from going negative. With 20 entries and first row 18, two rows
  // are shown.
  if (g.u16FirstShowItemIndexInList >= g.u16ListCount) g.u16FirstShowItemIndexInList = 0;
  U32 n = static_cast<U32>(g.u16ListCount - g.u16FirstShowItemIndexInList);
  if (n > rows) n = rows;
  if (n > NAV_GROUP_SHOW_MAX) n = NAV_GROUP_SHOW_MAX;
  g.u16ShowItemsCount = static_cast<U16>(n);
  for (U32 i = 0; i < n; i++) g.u16ShowItemIDs[i] = g.u16ListIDs[g.u16FirstShowItemIndexInList + i];
  if (n == 0) {
    // The first entry is marked as well as the count being 0, so that reading row 0 alone yields
    // no stale item.
    g.u16ShowItemIDs[0] = NAV_GROUP_NO_ITEM;
  } else {
    T_NAV_GROUP_vComputeChartScale();
  }
  return static_cast<U16>(n);
}

BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16Group, U16 u16Highlight) {
  // Asked once, before the listing is built: recorded tracks of the rovelo form are listed only
  // when this holds.
  const BOOLEAN bRovelos = NAV_SEAM(U_NAV_VECTRO_bIsVectroConnectedBefore)();
  GROUP_HEADER head = {};
  bool bShown = false;
  const bool bFound = s_bHeader(u16Group, &head);
  if (bFound) {
    g.u16CurrentGroupID = u16Group;
    g.u16ParentGroupID = head.u16ParentIndex;
    if (g.u16CurrentGroupPathDepth >= 1 && g.u16CurrentGroupPathDepth - 1 < static_cast<int>(NAV_GROUP_PATH_DEPTH))
      s_vPathName(g.strGroupPath[g.u16CurrentGroupPathDepth - 1], head);
    for (U16& id : g.u16ListIDs) id = NAV_GROUP_NO_ITEM;
    g.u16ListCount = 0;
    // One bit for each possible 16-bit link, so a duplicate is found without searching the list.
    // Both sets are static and shared by all calls: they must be cleared at each entry, and two
    // listings must not be built at the same time.
    static std::bitset<65536> s_listed;
    static std::bitset<NAV_WAYPOINT_SLOTS> s_walked;
    s_listed.reset();
    s_walked.reset();
    const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
    // The body chain: it ends at 0xFFFF, at a link that is no body, or at a body walked before
    // (a chain that loops back on itself ends there instead of running for ever).
    for (U16 link = head.u16FirstBodyIndex; link != NAV_GROUP_NO_ITEM && g.u16ListCount < NAV_GROUP_LIST_MAX;) {
      GROUP_BODY body = {};
      if (!s_bBody(link, &body)) break;
      const U32 slot = NAV_u32GroupSlotOf(link);
      if (s_walked[slot]) break;
      s_walked[slot] = true;
      for (U16 item : body.u16Item) {
        // An unused place in a body is skipped and does not end it, so items behind a gap are
        // still listed. Only an item that is taken gets its bit.
        if (item == NAV_GROUP_NO_ITEM || s_listed[item]) continue;
        if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(item)) continue;
        const bool bTake = NAV_bIsWaypointLink(item) || NAV_bIsGroupLink(item) || NAV_bIsRouteLink(item) ||
                           (NAV_bIsTrackLink(item) && (item & 0x17C0) == unit) ||
                           (NAV_bIsRoveloLink(item) && bRovelos);
        if (!bTake) continue;
        s_listed[item] = true;
        g.u16ListIDs[g.u16ListCount++] = item;
        // This leaves the current body only; the condition of the outer loop then ends the walk of
        // the chain.
        if (g.u16ListCount >= NAV_GROUP_LIST_MAX) break;
      }
      if (body.u16NextIndex == link) break;
      link = body.u16NextIndex;
    }
    // The root lists the peers' waypoints too.
    if (u16Group == T_NAV_GROUP_DATA_nGetRootGroup()) {
      S32 index = 0xFFFF;
      WAYPOINT* pW = nullptr;
      while (g.u16ListCount < NAV_GROUP_LIST_MAX && T_NAV_bScanWaypoints(&index, &pW, TRUE)) {
        if (pW == nullptr || pW->u8Status == NAV_KIND_FREE || pW->u8Status == NAV_KIND_TEMPORARY) continue;
        if (pW->u8Status != NAV_KIND_SAVED && pW->u8Status != NAV_KIND_MOB) continue;
        const U16 id = static_cast<U16>(index);
        // Bank 0 is left out because the unit's own waypoints come in through the body chains. A
        // peer's waypoint that a body has already brought in is not listed twice.
        if (NAV_u32Bank(id) == 0 || !NAV_bIsWaypointLink(id) || s_listed[id]) continue;
        s_listed[id] = true;
        g.u16ListIDs[g.u16ListCount++] = id;
      }
    }
    // Sorting has to come before the rows are placed: the page is worked out from the item's
    // position in the list, which sorting changes.
    T_NAV_GROUP_vSortByOrder(g.SortByOrder);
    bShown = s_bPlaceRows(u16Highlight);
  }
  if (!bShown) s_vEmpty(bFound);
  s_vBarTexts();
  // For a group the whole bar is rebuilt from the parent chain, which also corrects the depth
  // raised by T_NAV_GROUP_vOpenDirectory. A route is no group header, so its name stays where the
  // entry put it.
  if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) T_NAV_GROUP_vBuildPathFrom(g.u16CurrentGroupID);
  // TRUE even when the group was missing or empty; the outcome is to be read from the shown rows.
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16Route, U16 u16Highlight) {
  const ROUTE* r = s_pRoute(u16Route);
  bool bShown = false;
  if (r != nullptr) {
    // The parent is taken only when coming from a group. When a route is entered again to refresh
    // it, the current directory is already a route and the group it was opened from is kept.
    if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) g.u16ParentGroupID = g.u16CurrentGroupID;
    g.u16CurrentGroupID = u16Route;
    if (g.u16CurrentGroupPathDepth >= 1 && g.u16CurrentGroupPathDepth - 1 < static_cast<int>(NAV_GROUP_PATH_DEPTH))
      NAV_GROUP_vCopyName(g.strGroupPath[g.u16CurrentGroupPathDepth - 1], NAV_GROUP_PATH_NAME, r->sName,
                          sizeof r->sName);
    // The stored count is limited before it is used as a loop bound over the points.
    const U32 count = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
    for (U16& id : g.u16ListIDs) id = NAV_GROUP_NO_ITEM;
    // Points are copied in route order, without sorting or dropping duplicates, since the same
    // waypoint may stand at several positions of a route.
    for (U32 i = 0; i < count; i++) g.u16ListIDs[i] = r->anWaypoint[i];
    g.u16ListCount = static_cast<U16>(count);
    bShown = s_bPlaceRows(u16Highlight);
  }
  if (!bShown) s_vEmpty(r != nullptr);
  s_vBarTexts();
  // Reached with a group only when the route was missing: the old group is still current, and its
  // path is restored.
  if (!NAV_bIsRouteLink(g.u16CurrentGroupID)) T_NAV_GROUP_vBuildPathFrom(g.u16CurrentGroupID);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 u16Link, U16 u16Highlight) {
  if (NAV_bIsGroupLink(u16Link)) return T_NAV_GROUP_bEnterGroup(u16Link, u16Highlight);
  if (NAV_bIsRouteLink(u16Link)) return T_NAV_GROUP_bEnterRoute(u16Link, u16Highlight);
  return FALSE;
}

void T_NAV_GROUP_vOpenDirectory(U32) {
  // This also stops the "no highlight" value 0xFFFF.
  if (g.u16HighlightIndex >= g.u16ShowItemsCount) return;
  const U16 id = g.u16ShowItemIDs[g.u16HighlightIndex];
  if (!NAV_bIsGroupLink(id) && !NAV_bIsRouteLink(id)) return;
  // The depth is raised before entering because a route writes its name into entry depth - 1. From
  // a group at depth 2, the route's name lands in entry 2, behind the two group names. At the full
  // depth of 16 the last name is replaced.
  if (g.u16CurrentGroupPathDepth < NAV_GROUP_PATH_DEPTH) g.u16CurrentGroupPathDepth++;
  T_NAV_GROUP_bEnterDirectory(id, NAV_GROUP_NO_ITEM);
  if (g.u16ShowItemsCount > 0) g.u16HighlightIndex = 0;
}

void T_NAV_GROUP_vBuildPathFrom(U16 u16Group) {
  char names[NAV_GROUP_PATH_DEPTH][NAV_GROUP_PATH_NAME] = {};
  U32 filled = 0;
  U16 link = u16Group;
  GROUP_HEADER h = {};
  // Names are met from the group upwards, so they are stored from the back of the array. For a
  // root, A and B starting at B, B goes to 15, A to 14 and the root to 13; the copy below moves 13
  // to 15 into entries 0 to 2. Deeper paths lose their topmost names, and a cycle ends after 16.
  while (link != NAV_GROUP_NO_ITEM && filled < NAV_GROUP_PATH_DEPTH && s_bHeader(link, &h)) {
    s_vPathName(names[NAV_GROUP_PATH_DEPTH - 1 - filled], h);
    filled++;
    link = h.u16ParentIndex;
  }
  std::memset(g.strGroupPath, 0, sizeof g.strGroupPath);
  for (U32 i = 0; i < filled; i++)
    std::memcpy(g.strGroupPath[i], names[NAV_GROUP_PATH_DEPTH - filled + i], NAV_GROUP_PATH_NAME);
  g.u16CurrentGroupPathDepth = static_cast<U16>(filled);
}

void T_NAV_GROUP_vBuildDefaultGroupInstruction(void) {
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  char path[256] = {};
  U32 chars = 0;
  U16 link = T_NAV_GROUP_DATA_nGetDefaultGroup();
  GROUP_HEADER h = {};
  // Built upwards, each name put in front; the walk ends at the root, at a slot that is no group,
  // where the path would pass 63 characters, or after 3,000 steps (a parent chain with a cycle).
  for (U32 step = 0; step < PARENT_WALK_MAX && link != NAV_GROUP_NO_ITEM && s_bHeader(link, &h); step++) {
    char name[NAV_GROUP_PATH_NAME] = {};
    NAV_GROUP_vCopyName(name, sizeof name, h.sName, sizeof h.sName);
    const U32 n = NAV_GROUP_u32TextChars(name, sizeof name, wide);
    // Characters are counted twice, as two-byte text needs, with one more for the separator. With
    // 50 characters so far, a name of 12 gives 126 and is taken, one of 13 gives 128 and ends the
    // walk. The path then lacks its upper groups, while the default group's own end is kept.
    if (2 * (chars + n + 1) > 127) break;
    char joined[256] = {};
    NAV_GROUP_vCopyText(joined, sizeof joined, name);
    if (chars > 0) {
      NAV_GROUP_vAppendAscii(joined, sizeof joined, "/", wide);
      NAV_GROUP_vAppendText(joined, sizeof joined, path);
    }
    std::memcpy(path, joined, sizeof path);
    chars += n + (chars > 0 ? 1 : 0);
    link = h.u16ParentIndex;
  }
  NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_txtDefaultGroup[nCurrentLanguage()]);
  NAV_GROUP_vAppendAscii(g.strInstructionText, sizeof g.strInstructionText, ": ", wide);
  NAV_GROUP_vAppendText(g.strInstructionText, sizeof g.strInstructionText, path);
}

void T_NAV_GROUP_vSwitchToBrowseMode(void) {
  T_NAV_GROUP_vBuildDefaultGroupInstruction();
  s_vBarTexts();
  NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_txtOptions[nCurrentLanguage()]);
  g.GroupMgrMode = MODE_BROWSE;
  T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN T_NAV_GROUP_bReachesRoot(U16 u16Group) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 link = u16Group;
  GROUP_HEADER h = {};
  for (U32 step = 0; step < PARENT_WALK_MAX; step++) {
    // The header is checked before the comparison, so a root whose slot holds no header is not
    // reached either. A cycle runs out of steps and gives FALSE.
    if (!s_bHeader(link, &h)) return FALSE;
    if (link == root) return TRUE;
    link = h.u16ParentIndex;
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_bItemExists(U16 u16Link) {
  GROUP_HEADER h = {};
  if (NAV_bIsGroupLink(u16Link)) return s_bHeader(u16Link, &h) ? TRUE : FALSE;
  if (NAV_bIsRouteLink(u16Link)) return s_pRoute(u16Link) != nullptr ? TRUE : FALSE;
  if (NAV_bIsTrackLink(u16Link)) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(u16Link & 0x3F);
    return t != nullptr && t->u32DateTime != 0 ? TRUE : FALSE;
  }
  if (NAV_bIsRoveloLink(u16Link)) {
    const ROVELO* v = T_NAV_TWR_pRoveloSlot(u16Link & 0x1FF);
    return v != nullptr && v->tHeader.u32DateTime != 0 ? TRUE : FALSE;
  }
  if (NAV_bIsWaypointLink(u16Link)) {
    // Bank 0 is an array in the store; the other banks go through a lookup, hence the null test
    // below. Temporary waypoints count as existing here although the root's scan for peers'
    // waypoints leaves them out.
    const WAYPOINT* w = NAV_u32Bank(u16Link) == 0 ? &T_NAV_TWR_pBank0()[NAV_u32Slot(u16Link)]
                                                  : T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(u16Link),
                                                                                  static_cast<int>(NAV_u32Bank(u16Link)));
    return w != nullptr && (w->u8Status == NAV_KIND_SAVED || w->u8Status == NAV_KIND_TEMPORARY ||
                            w->u8Status == NAV_KIND_MOB)
               ? TRUE
               : FALSE;
  }
  return FALSE;
}

void T_NAV_GROUP_vGetRootPath(void) {
  g.u16CurrentGroupPathDepth = 0;
  // One name fewer than the bar holds: entry 0 is not written by this function, and the collected
  // names follow it.
  char work[NAV_GROUP_PATH_DEPTH - 1][NAV_GROUP_PATH_NAME] = {};
  U32 names = 0;
  if (g.u16HighlightIndex >= g.u16ShowItemsCount) return;
  const U16 id = g.u16ShowItemIDs[g.u16HighlightIndex];
  const U16 parent = g.u16ShowCurrentParentID[g.u16HighlightIndex];
  U16 start = NAV_GROUP_NO_ITEM;
  GROUP_HEADER h = {};
  if (NAV_bIsGroupLink(id)) {
    if (!s_bHeader(id, &h)) return;
    start = h.u16ParentIndex;
  } else if (NAV_bIsWaypointLink(id)) {
    if (!T_NAV_GROUP_bItemExists(id)) return;
    start = parent;
    // For a waypoint found inside a route, the route's name comes first and the walk goes on from
    // the group above the route. The parent is looked up by screen row, but that group by the
    // position in the result list, so both indices have to match the same result.
    if (const ROUTE* r = s_pRoute(parent)) {
      NAV_GROUP_vCopyName(work[names++], NAV_GROUP_PATH_NAME, r->sName, sizeof r->sName);
      const U16 i = g.u16HighLightSearchResultListIndex;
      start = i < NAV_GROUP_LIST_MAX ? g.u16CurrentGrandParentID[i] : NAV_GROUP_NO_ITEM;
    }
  } else if (NAV_bIsRouteLink(id) || NAV_bIsTrackLink(id) || NAV_bIsRoveloLink(id)) {
    start = parent;
  } else {
    for (U32 i = 1; i < NAV_GROUP_PATH_DEPTH; i++) std::memset(g.strGroupPath[i], 0, NAV_GROUP_PATH_NAME);
    return;
  }
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  for (U32 step = 0; step < PARENT_WALK_MAX && start != NAV_GROUP_NO_ITEM && start != root && s_bHeader(start, &h);
       step++) {
    if (names < NAV_GROUP_PATH_DEPTH - 1) {
      s_vPathName(work[names++], h);
    } else {
      break;
    }
    start = h.u16ParentIndex;
  }
  // The names were collected from the bottom up and are put in reverse. For an item in B below A,
  // work holds B, A; entries 1 and 2 become A, B, and the depth is 3 with entry 0. The root's name
  // is not collected, as the walk stops before it.
  for (U32 i = 0; i < names; i++) std::memcpy(g.strGroupPath[1 + i], work[names - 1 - i], NAV_GROUP_PATH_NAME);
  g.u16CurrentGroupPathDepth = static_cast<U16>(names + 1);
}
