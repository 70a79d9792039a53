// The data manager's keys.
#include "nav/manager/t_nav_group_keys.h"

#include <utility>

#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_groups.h"
#include "nav/manager/tree/t_nav_group_route.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_select.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_route.h"

namespace {

// Turns one key message into a change of the data manager's shared state g: its mode, the focus
// (InputState), the first list entry on screen and the highlighted row. T_NAV_GROUP_bHandleKeys
// holds the navigation data lock, hands the key to an active popup window if there is one, then
// tries the global keys, and passes a remaining cursor key to the handler of the focused area.
// Those handlers move the focus between list, lower bar and upper bar by setting InputState, and
// call the directory, search, route-edit and menu functions for the work itself.
NAV_GROUP_MANAGER& g = g_NavGroup;

// The navigation data held for a scope.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }

U16 s_u16Highlighted(void) {
  // The second bound keeps the index below NAV_GROUP_SHOW_MAX even if the row count is larger.
  // Callers get NAV_GROUP_NO_ITEM when no shown row is highlighted and must test for it.
  if (g.u16HighlightIndex >= g.u16ShowItemsCount || g.u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return NAV_GROUP_NO_ITEM;
  return g.u16ShowItemIDs[g.u16HighlightIndex];
}

// Up to the parent directory; FALSE where there is none.
bool s_bUp(void) {
  const U16 current = g.u16CurrentGroupID;
  if (NAV_bIsGroupLink(g.u16ParentGroupID) && !NAV_bIsRouteLink(current)) {
    // The depth is lowered only above zero, so it can't wrap. The directory being left goes along
    // as the second argument of the enter call.
    if (g.u16CurrentGroupPathDepth > 0) g.u16CurrentGroupPathDepth--;
    T_NAV_GROUP_bEnterGroup(g.u16ParentGroupID, current);
  } else if (NAV_bIsRouteLink(current) && (NAV_bIsGroupLink(g.u16ParentGroupID) || NAV_bIsRouteLink(g.u16ParentGroupID))) {
    if (g.u16CurrentGroupPathDepth > 0) g.u16CurrentGroupPathDepth--;
    T_NAV_GROUP_bEnterDirectory(g.u16ParentGroupID, current);
  } else {
    return false;
  }
  T_NAV_GROUP_vComputeChartScale();
  return true;
}

void s_vZoom(S32 s32Step) {
  S32 incn = 0;
  if (!H_DATABASE_bFetchS32(FCID("INCN"), &incn, nullptr, nullptr)) {
    s_vBad();
    return;
  }
  // A step down needs 9 or more and a step up needs 24 or less, so a step down never ends below 8
  // and a step up never above 25: 9 goes to 8, while 8 is refused with the bad click.
  if ((s32Step < 0 && incn < 9) || (s32Step > 0 && incn >= 25)) {
    s_vBad();
    return;
  }
  H_DATABASE_bUpdateValueS32(FCID("INCN"), incn + s32Step, 2);
  s_vGood();
}

void s_vListKeys(CURSOR_POSITION dir) {
  const U16 rows = g.u16MaxShowItems != 0 ? g.u16MaxShowItems : NAV_GROUP_ROWS;
  switch (dir) {
    case CURSOR_NORTH:
      // While reordering, the waypoint is moved first, with its list index (first shown entry plus
      // row) still the old one; the highlight then moves the same way and so stays on the
      // waypoint.
      if (g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE && g.u16HighlightIndex != NAV_GROUP_NO_ITEM)
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(g.u16FirstShowItemIndexInList + g.u16HighlightIndex, TRUE);
      if (g.u16HighlightIndex != NAV_GROUP_NO_ITEM && g.u16HighlightIndex > 0) {
        g.u16HighlightIndex--;
      } else if (g.u16FirstShowItemIndexInList > 0) {
        // On the top row the list scrolls under a highlight that stays where it is. Only when the
        // list is at its start does the focus leave for the lower bar, and never while reordering.
        g.u16FirstShowItemIndexInList--;
        T_NAV_GROUP_vUpdateShownRows();
      } else if (g.GroupMgrMode != MODE_REORDER_WAYPOINT_IN_ROUTE) {
        g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
        g.InputState = STATE_OPTIONS_MENU;
      }
      if (g.GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vSearchResultMoved();
      T_NAV_GROUP_vComputeChartScale();
      s_vGood();
      return;
    case CURSOR_SOUTH:
      if (g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE && g.u16HighlightIndex != NAV_GROUP_NO_ITEM)
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(g.u16FirstShowItemIndexInList + g.u16HighlightIndex, FALSE);
      if (g.u16HighlightIndex != NAV_GROUP_NO_ITEM && g.u16HighlightIndex + 1 < g.u16ShowItemsCount) {
        // The highlight moves down within the shown rows first; after that the list scrolls while
        // entries remain below. With 13 entries, 9 rows and first entry 3, 3 + 9 < 13 lets it
        // scroll to 4; there 4 + 9 = 13 and the key is refused.
        g.u16HighlightIndex++;
      } else if (g.u16FirstShowItemIndexInList + g.u16ShowItemsCount < g.u16ListCount) {
        g.u16FirstShowItemIndexInList++;
        T_NAV_GROUP_vUpdateShownRows();
        if (g.u16HighlightIndex >= rows) g.u16HighlightIndex = static_cast<U16>(rows - 1);
      } else {
        s_vBad();
        return;
      }
      if (g.GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vSearchResultMoved();
      T_NAV_GROUP_vComputeChartScale();
      s_vGood();
      return;
    case CURSOR_WEST:
      // s_bUp comes last in the condition because it changes the directory as it tests; in search
      // and reorder mode it must not run at all.
      if (g.GroupMgrMode == MODE_SEARCH || g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !s_bUp()) {
        s_vBad();
        return;
      }
      s_vGood();
      return;
    case CURSOR_EAST: {
      const U16 item = s_u16Highlighted();
      if (g.GroupMgrMode == MODE_ROVELO_SETTINGS) return;
      if (g.GroupMgrMode == MODE_EDIT_GROUP) {
        T_NAV_GROUP_vEditGroupRight(item);
        return;
      }
      if (g.GroupMgrMode == MODE_EDIT_ROUTE) {
        T_NAV_GROUP_vEditRouteRight(item);
        return;
      }
      if (g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        T_NAV_GROUP_vRouteEditPlace();
        return;
      }
      if (g.GroupMgrMode == MODE_PASTE) {
        T_NAV_GROUP_vPasteRight(item);
        return;
      }
      if (g.GroupMgrMode == MODE_MULTI_SELECT) {
        T_NAV_GROUP_vMultiSelectRight(item);
        return;
      }
      if (g.GroupMgrMode == MODE_SEARCH) {
        // A track counts as own only if its bits under 0x17C0 equal this unit's ID; links of other
        // kinds pass. The menu call stands last in the test below, so a menu opens only for an own
        // item that exists.
        const bool own = !NAV_bIsTrackLink(item) || (item & 0x17C0) == T_NAV_GROUP_DATA_u16Getu7UnitID();
        if (item != NAV_GROUP_NO_ITEM && own && T_NAV_GROUP_bItemExists(item) && T_NAV_GROUP_bOpenSearchResultMenu()) {
          s_vGood();
        } else {
          s_vBad();
        }
        return;
      }
      if (g.GroupMgrMode != MODE_BROWSE || item == NAV_GROUP_NO_ITEM || !T_NAV_GROUP_bOpenItemMenu(item)) {
        s_vBad();
        return;
      }
      s_vGood();
      return;
    }
    default:
      return;
  }
}

NAV_GROUP_TEXT s_txtInUse = U_WSTRING_ENGLISH_TEXTS("The selected data is in use and cannot be edited");

// The shown route reversed in place, unless the route being navigated uses one of its waypoints.
void s_vReverseRoute(void) {
  // The low 11 bits of the link are the route's index in the store.
  const U32 r = g.u16CurrentGroupID & 0x07FF;
  ROUTE* route = T_NAV_pGetRoute(r);
  if (route == nullptr) {
    s_vBad();
    return;
  }
  if (T_NAV_bIsRouteActive(r)) {
    T_NAV_vSetNavUINote(s_txtInUse, nullptr, FALSE);
    s_vBad();
    return;
  }
  const U32 n = route->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : route->nCount;
  // Mirrors the shown list to match the saved route. Here j is one past the partner of i: with 5
  // entries 0 and 4 swap, then 1 and 3, and the middle one stays. An empty or single-entry list is
  // left alone.
  for (U32 i = 0, j = g.u16ListCount; i + 1 < j; i++, j--) std::swap(g.u16ListIDs[i], g.u16ListIDs[j - 1]);
  // Has to come before the save, while the store still holds the old order.
  T_NAV_bStoreOldRoute(r);
  // The points are filled into a copy, because writing them into the route itself would overwrite
  // entries that are still to be read.
  ROUTE reversed = *route;
  for (U32 i = 0; i < n; i++) reversed.anWaypoint[i] = route->anWaypoint[n - 1 - i];
  T_NAV_bSaveRoute(r, &reversed, FALSE);
  T_NAV_GROUP_vUpdateShownRows();
  s_vGood();
}

void s_vUpperBarKeys(CURSOR_POSITION dir) {
  const bool bGroup = NAV_bIsGroupLink(g.u16CurrentGroupID);
  if (dir == CURSOR_EAST && NAV_bIsRouteLink(g.u16CurrentGroupID) && g.GroupMgrMode != MODE_SEARCH) {
    s_vReverseRoute();
    return;
  }
  if (dir == CURSOR_SOUTH) {
    g.InputState = STATE_OPTIONS_MENU;
    s_vGood();
    return;
  }
  if (bGroup && g.GroupMgrMode != MODE_SEARCH &&
      ((dir == CURSOR_EAST && g.s16SortByMenuSelection < 5) || (dir == CURSOR_WEST && g.s16SortByMenuSelection > 0))) {
    // The selection runs from 0 to 5 and is used directly as the sort order. Entering the same
    // group again rebuilds the list in that order; the scroll position and highlight are reset
    // afterwards, since the old rows no longer fit.
    g.s16SortByMenuSelection = static_cast<S16>(g.s16SortByMenuSelection + (dir == CURSOR_EAST ? 1 : -1));
    g.SortByOrder = static_cast<SORTBY_ORDER>(g.s16SortByMenuSelection);
    T_NAV_GROUP_bEnterGroup(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
    g.u16FirstShowItemIndexInList = 0;
    g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
    s_vGood();
    return;
  }
  s_vBad();
}

// EXIT, ZOOM IN, ZOOM OUT, GO TO; FALSE for any other key.
bool s_bGlobalKeys(U32 key) {
  switch (key) {
    case KEY_BIT_EXIT:
      // EXIT works in stages: from the list it only moves the focus to the lower bar, and from
      // there or the upper bar it leaves the mode. In browse mode that closes the manager; the
      // edit modes ask about discarding first.
      if (g.InputState == STATE_ITEM_LIST) {
        if (g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) T_NAV_GROUP_vRouteEditTexts(FALSE);
        g.u16HighlightIndex = NAV_GROUP_NO_ITEM;
        g.InputState = STATE_OPTIONS_MENU;
        s_vGood();
      } else if (g.GroupMgrMode == MODE_BROWSE) {
        T_NAV_GROUP_vClose();
        s_vGood();
      } else if (g.GroupMgrMode == MODE_SEARCH) {
        T_NAV_GROUP_vExitSearch();
      } else if (g.GroupMgrMode == MODE_EDIT_GROUP || g.GroupMgrMode == MODE_EDIT_ROUTE ||
                 g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        T_NAV_GROUP_vAskDiscard();
      } else {
        // The remaining modes, such as paste and multi-select, drop their selection and return to
        // browsing in the same directory. The first row is highlighted after the re-entry, and
        // only if there are rows.
        T_NAV_GROUP_vSwitchToBrowseMode();
        g.u16SelectedCount = 0;
        g.InputState = STATE_ITEM_LIST;
        T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
        if (g.u16ShowItemsCount > 0) g.u16HighlightIndex = 0;
        s_vGood();
      }
      return true;
    case KEY_BIT_ZOOM_IN:
      s_vZoom(-1);
      return true;
    case KEY_BIT_ZOOM_OUT:
      s_vZoom(1);
      return true;
    case KEY_BIT_MARK: {
      log_me("zaz [%d] %s \n", __LINE__, __func__);
      if (g.GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
      BOOLEAN bCursor = FALSE;
      if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor)
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
      // Cleared before the mark is handled, so that the directory entry below can't pick up the
      // waypoint of an earlier mark.
      g.u16NewMarkedWpUid = NAV_GROUP_NO_ITEM;
      T_NAV_vHandleMark();
      g.InputState = STATE_ITEM_LIST;
      T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, g.u16NewMarkedWpUid);
      return true;
    }
    case KEY_BIT_GOTO: {
      const U16 item = s_u16Highlighted();
      if ((g.GroupMgrMode == MODE_BROWSE || g.GroupMgrMode == MODE_SEARCH) && NAV_bIsWaypointLink(item) &&
          T_NAV_GROUP_bItemExists(item)) {
        // The item was read before this point because closing the manager ends the list it came
        // from.
        T_NAV_vGoToWaypoint(item);
        T_NAV_GROUP_vClose();
        s_vGood();
      } else {
        s_vBad();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Handles the lower bar, whose EAST key carries out the action of the current mode: options menu,
// done, leave search or paste. It returns TRUE even for a refused key, so the key counts as
// consumed.
BOOLEAN T_NAV_GROUP_bLowSelectionBarHandleKeys(U32 u32Key, CURSOR_POSITION dir) {
  if (u32Key != KEY_BIT_CURSOR) {
    s_vBad();
    return TRUE;
  }
  switch (dir) {
    case CURSOR_NORTH:
      g.InputState = STATE_SORTBY_MENU;
      s_vGood();
      break;
    case CURSOR_SOUTH:
      // An empty list can't take the focus, as there would be no row to highlight.
      if (g.u16ShowItemsCount == 0) {
        s_vBad();
        break;
      }
      if (g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) T_NAV_GROUP_vRouteEditTexts(TRUE);
      g.u16HighlightIndex = 0;
      g.InputState = STATE_ITEM_LIST;
      T_NAV_GROUP_vComputeChartScale();
      s_vGood();
      break;
    case CURSOR_WEST:
      if (g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !s_bUp()) {
        s_vBad();
        break;
      }
      g.InputState = STATE_ITEM_LIST;
      s_vGood();
      break;
    case CURSOR_EAST:
      if (g.GroupMgrMode == MODE_BROWSE) {
        T_NAV_GROUP_vOpenOptionsMenu();
        s_vGood();
      } else if (g.GroupMgrMode == MODE_EDIT_GROUP) {
        T_NAV_GROUP_vEditGroupDone();
      } else if (g.GroupMgrMode == MODE_EDIT_ROUTE || g.GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        T_NAV_GROUP_vEditRouteDone();
      } else if (g.GroupMgrMode == MODE_SEARCH) {
        T_NAV_GROUP_vExitSearch();
        s_vGood();
      } else if (g.GroupMgrMode == MODE_PASTE) {
        T_NAV_GROUP_vPasteSelectedItems();
        s_vGood();
      } else if (g.GroupMgrMode == MODE_MULTI_SELECT) {
        T_NAV_GROUP_vMultiSelectDone();
      }
      break;
    default:
      break;
  }
  return TRUE;
}

BOOLEAN T_NAV_GROUP_bHandleKeys(MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return FALSE;
  LOCK lock;
  T_NAV_GROUP_bExitNote();
  if (g.InputState == STATE_SLEEP) return FALSE;
  // An active popup gets every key, EXIT, zoom and MARK included; nothing falls through to the
  // manager behind it. If its handler returns FALSE, the key is reported as not consumed and no
  // redraw is asked for.
  if (g.pPopupWindow != nullptr && g.pPopupWindow->bActive && g.pPopupWindow->pKeyHandleFunc != nullptr) {
    const BOOLEAN b = g.pPopupWindow->pKeyHandleFunc(pKey);
    if (b) NAV_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
    return b;
  }
  if (!s_bGlobalKeys(pKey->key)) {
    if (pKey->key != KEY_BIT_CURSOR) {
      s_vBad();
    } else if (g.InputState == STATE_OPTIONS_MENU) {
      T_NAV_GROUP_bLowSelectionBarHandleKeys(pKey->key, pKey->cursor);
    } else if (g.InputState == STATE_SORTBY_MENU) {
      s_vUpperBarKeys(pKey->cursor);
    } else {
      s_vListKeys(pKey->cursor);
    }
  }
  NAV_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  return TRUE;
}
