// The route edit dialog: opening, keys, saving and drawing.
#include "nav/edit/t_nav_edit_route.h"

#include <algorithm>
#include <cstring>

#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/edit/t_nav_edit_name.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/nav_seams.h"
#include "ui/menu/u_menu_controls.h"

// The dialog edits a working copy of one route in s_RteEdit and writes it to its slot when the
// user saves. T_NAV_EDIT_vEditRouteSetup loads the copy, the sorted waypoint list and two
// callbacks, then opens the frame. T_NAV_vEditRouteHandleKeys passes cursor keys to s_vCursor, a
// state machine on eState, while EXIT steps one level out or asks about unsaved changes.
// T_NAV_vERSave and T_NAV_vERCancel end the dialog through s_vCloseAndCall. Keys, saving and
// drawing share the record under RES_NAV_EDIT, and RES_NAV_DATA is taken inside it while the lists
// read waypoint names.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

RTE_EDIT s_RteEdit;

const char* const Save_Changes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
const char* const Discard_Incomplete_Route[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Discard Incomplete Route?");
const char* const Cant_Save_Incomplete_Route[DB_LANGUAGE_COUNT] =
    U_WSTRING_ENGLISH_TEXTS("Can't Save Incomplete Route");
const char* const Name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Name");
const char* const Waypoints[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Waypoints");
const char* const All[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("All");
const char* const In_Route[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("In Route");
const char* const Up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Up");
const char* const Down[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Down");
const char* const Delete[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Delete");
const char* const Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save");

// T_NAV_vERSave takes this lock again while s_vSaveKey runs under the key handler's, so
// RES_NAV_EDIT has to be a lock its holder can take twice.
struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};
struct DATA_LOCK : L_MUTEX_SCOPE {
  DATA_LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

// The count is capped to the size of anWaypoint and made signed, so that n - 1 is -1 for an empty
// route and comparisons such as p < n - 1 work without wrapping.
S32 s_s32Points(void) {
  const U32 n = s_RteEdit.Route.nCount;
  return static_cast<S32>(n > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : n);
}

void s_vGood(void) { T_NAV_EDIT_vClick(TRUE); }
void s_vBad(void) { T_NAV_EDIT_vClick(FALSE); }
// A held key repeats with a growing count. The click sounds for the first press only, while the
// move itself is still made on each repeat.
void s_vGoodIfSingle(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->count <= 1) s_vGood();
}
void s_vNothing(void) {}

void s_vResetLists(void) {
  s_RteEdit.nPosition = s_RteEdit.nTop = s_RteEdit.nRtePosition = s_RteEdit.nRteTop = 0;
}

// The route's first row on screen keeps the selected point within the eight rows.
void s_vRteTopFollows(void) {
  // Example: point 9 selected with top 0 gives 9 - 8 + 1 = 2, so rows 2 to 9 are shown. A
  // selection above the top simply becomes the new top.
  RTE_EDIT& r = s_RteEdit;
  if (r.nRtePosition < r.nRteTop) r.nRteTop = r.nRtePosition;
  if (r.nRtePosition >= r.nRteTop + RTE_EDIT_LIST_ROWS) r.nRteTop = r.nRtePosition - RTE_EDIT_LIST_ROWS + 1;
  if (r.nRteTop < 0) r.nRteTop = 0;
}

// The slot number is copied before the frame closes, and the frame closes before the callback
// runs, so a callback can open another dialog without having it closed here. A null callback is
// skipped and the good click still sounds.
void s_vCloseAndCall(void (*pfn)(U32)) {
  const U32 nIndex = s_RteEdit.nIndex;
  if (T_NAV_EDIT_eGetState() != NAV_EDIT_NONE) T_NAV_EDIT_vClose();
  if (pfn != nullptr) pfn(nIndex);
  s_vGood();
}

// nPosition is a byte offset while the name is edited and a list entry elsewhere, so it must go
// back to 0 whenever the name is left.
void s_vLeaveName(RTE_EDIT_STATE e) {
  // Blanks the cursor left at the end are not part of the name.
  T_NAV_EDIT_vTrimName(s_RteEdit.Route.sName, sizeof s_RteEdit.Route.sName, RTE_EDIT_NAME_END - 2);
  s_RteEdit.eState = e;
  s_RteEdit.nPosition = 0;
}

// Edits the 16-bit name in place, two bytes per character. Up and down step the character at the
// cursor, right and left move the cursor, and moving past either end leaves the name: to the save
// button on the right, to the name row on the left.
void s_vNameKey(const MSG_KEY_CHANGE* pMsg) {
  RTE_EDIT& r = s_RteEdit;
  char* name = r.Route.sName;
  const U32 size = sizeof r.Route.sName;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      const U16 c = T_NAV_EDIT_u16NameAt(name, size, r.nPosition);
      T_NAV_EDIT_vNamePut(name, size, r.nPosition,
                          T_NAV_EDIT_u16StepNameChar(r.nLang, c, pMsg->cursor == CURSOR_NORTH, false));
      // Stepping at the end mark has just overwritten it, so a new end goes right after the
      // character.
      if (c == 0) T_NAV_EDIT_vNameEnd(name, size, r.nPosition + 2);
      // Set by stepping only. Walking through the name may add blanks, but without a step
      // T_NAV_vERSave writes the stored name back unchanged.
      r.bNameStepped = TRUE;
      r.bDirty = TRUE;
      break;
    }
    case CURSOR_EAST:
      // The last character stands at offset 6. From there 6 + 2 = 8 is no longer below
      // RTE_EDIT_NAME_END, so right leaves the name.
      if (r.nPosition + 2 < RTE_EDIT_NAME_END) {
        // An empty name's cursor stands on the end: that place becomes a blank before moving on.
        if (T_NAV_EDIT_u16NameAt(name, size, r.nPosition) == 0) T_NAV_EDIT_vNamePut(name, size, r.nPosition, 0x0020);
        r.nPosition += 2;
        if (T_NAV_EDIT_u16NameAt(name, size, r.nPosition) == 0) {
          T_NAV_EDIT_vNamePut(name, size, r.nPosition, 0x0020);
          // The new blank took the place of the old end mark, so the end moves one character on.
          T_NAV_EDIT_vNameEnd(name, size, r.nPosition + 2);
        }
      } else {
        s_vLeaveName(RTE_EDIT_SAVE);
      }
      break;
    case CURSOR_WEST: {
      const U16 c = T_NAV_EDIT_u16NameAt(name, size, r.nPosition);
      // A blank in last place is dropped when the cursor goes left over it. Example: right from
      // the end of "AB" puts a blank at offset 4 and the end at 6; left again puts the end back at
      // 4 and the cursor at 2.
      if ((c == 0x0020 || c == 0x3000) && T_NAV_EDIT_u16NameAt(name, size, r.nPosition + 2) == 0)
        T_NAV_EDIT_vNameEnd(name, size, r.nPosition);
      r.nPosition -= 2;
      if (r.nPosition < 0) s_vLeaveName(RTE_EDIT_NAME);
      break;
    }
    default:
      break;
  }
  s_vGoodIfSingle(pMsg);
}

// Right in the waypoint list: the selected waypoint becomes the route's last point.
void s_vAddWaypoint(void) {
  RTE_EDIT& r = s_RteEdit;
  const S32 n = s_s32Points();
  if (r.nPosition < 0 || static_cast<U32>(r.nPosition) >= r.nCount || r.au16SortedIndexes == nullptr) {
    s_vBad();
    return;
  }
  const U16 w = r.au16SortedIndexes[r.nPosition];
  // Refuses a full route and a waypoint equal to the present last point, which would make a leg of
  // no length. The same waypoint may still come back later in the route.
  if (n >= static_cast<S32>(NAV_MAX_ROUTE_POINTS) || (n > 0 && r.Route.anWaypoint[n - 1] == w)) {
    s_vBad();
    return;
  }
  r.Route.anWaypoint[n] = w;
  r.Route.nCount = static_cast<U32>(n + 1);
  r.nRtePosition = n;
  // Shows the new point on the lowest row once the list is full. Example: the tenth point has n =
  // 9, so the top is 9 + 1 - 8 = 2.
  r.nRteTop = n < RTE_EDIT_LIST_ROWS - 1 ? 0 : n + 1 - RTE_EDIT_LIST_ROWS;
  r.bDirty = TRUE;
  // The focus jumps to the route list, so each further point needs a step left back to the
  // waypoint list first.
  r.eState = RTE_EDIT_WPTS_RTE;
  s_vGood();
}

void s_vDeletePoint(void) {
  RTE_EDIT& r = s_RteEdit;
  S32 n = s_s32Points();
  const S32 p = r.nRtePosition;
  if (p < 0 || p >= n) {
    s_vBad();
    return;
  }
  // Closes the gap by moving the points behind p down by one. With 4 points and p = 1 that is 4 -
  // 1 - 1 = 2 entries; for the last point it is none.
  std::memmove(&r.Route.anWaypoint[p], &r.Route.anWaypoint[p + 1], sizeof(U16) * static_cast<size_t>(n - p - 1));
  n--;
  // The freed place is marked as holding no waypoint, so no old index stays behind the count.
  r.Route.anWaypoint[n] = static_cast<U16>(NAV_NO_INDEX);
  r.Route.nCount = static_cast<U32>(n);
  r.bDirty = TRUE;
  if (n == 0) {
    r.nRtePosition = r.nRteTop = 0;
    // An empty route has no point for the menu to act on, so the focus returns to the waypoint
    // list. Otherwise eState stays on Delete and another press removes the next point.
    r.eState = RTE_EDIT_WPTS_ALL;
  } else {
    r.nRtePosition = std::min(p, n - 1);
    // Keeps the eight rows filled after the list shrinks. Example: 9 points left with top 2 gives
    // a largest top of 9 - 8 = 1.
    if (r.nRteTop > std::max(0, n - RTE_EDIT_LIST_ROWS)) r.nRteTop = std::max(0, n - RTE_EDIT_LIST_ROWS);
    s_vRteTopFollows();
  }
  s_vGood();
}

// Without changes the button ends the dialog like a cancel and nothing is written. A changed route
// needs at least two points; with fewer, a note is shown and the dialog stays open with its edits.
void s_vSaveKey(void) {
  RTE_EDIT& r = s_RteEdit;
  if (!r.bDirty) {
    s_vCloseAndCall(r.pCancel);
    return;
  }
  if (s_s32Points() > 1) {
    T_NAV_vERSave();
    return;
  }
  T_NAV_vSetNavUINote(Cant_Save_Incomplete_Route, nullptr, FALSE);
  s_vBad();
}

// One cursor press in the present state. Each case either changes the state, moves a selection or
// edits the route, and answers with the good or the bad click.
void s_vCursor(const MSG_KEY_CHANGE* pMsg) {
  RTE_EDIT& r = s_RteEdit;
  const S32 n = s_s32Points();
  // A reference, so p++ and p-- in the cases below move the selected route point itself, and
  // s_vRteTopFollows then sees the new value.
  S32& p = r.nRtePosition;
  const CURSOR_POSITION d = pMsg->cursor;
  const bool bDiagonal = d != CURSOR_NORTH && d != CURSOR_EAST && d != CURSOR_SOUTH && d != CURSOR_WEST;
  // Must come before the diagonal test: the name editor receives all directions and ignores those
  // it has no use for.
  if (r.eState == RTE_EDIT_NAME_VALUE) {
    s_vNameKey(pMsg);
    return;
  }
  if (bDiagonal) {
    if (r.eState == RTE_EDIT_NAME || r.eState == RTE_EDIT_WPTS) s_vGood();
    return;
  }
  switch (r.eState) {
    case RTE_EDIT_NAME:
      if (d == CURSOR_EAST) r.eState = RTE_EDIT_NAME_VALUE, r.nPosition = 0;
      else if (d == CURSOR_SOUTH) r.eState = RTE_EDIT_WPTS, r.nPosition = 0;
      s_vGood();
      break;
    case RTE_EDIT_WPTS:
      if (d == CURSOR_NORTH || d == CURSOR_WEST) {
        r.eState = RTE_EDIT_NAME;
      } else if (d == CURSOR_EAST) {
        s_vResetLists();
        // With no points yet the focus starts in the list of all waypoints, otherwise in the
        // route's own list.
        r.eState = n == 0 ? RTE_EDIT_WPTS_ALL : RTE_EDIT_WPTS_RTE;
      } else {
        r.eState = RTE_EDIT_SAVE;
      }
      s_vGood();
      break;
    case RTE_EDIT_WPTS_ALL:
      if (d == CURSOR_NORTH) {
        if (r.nPosition <= 0) return s_vBad();
        r.nPosition--;
        if (r.nPosition < r.nTop) r.nTop = r.nPosition;
        s_vGoodIfSingle(pMsg);
      } else if (d == CURSOR_SOUTH) {
        if (r.nPosition + 1 >= static_cast<S32>(r.nCount)) return s_vBad();
        r.nPosition++;
        if (r.nPosition >= r.nTop + RTE_EDIT_LIST_ROWS) r.nTop = r.nPosition - RTE_EDIT_LIST_ROWS + 1;
        s_vGoodIfSingle(pMsg);
      } else if (d == CURSOR_EAST) {
        s_vAddWaypoint();
      } else {
        s_vResetLists();
        r.eState = RTE_EDIT_WPTS;
        s_vGood();
      }
      break;
    case RTE_EDIT_WPTS_RTE:
      if (d == CURSOR_NORTH) {
        if (p <= 0) return s_vBad();
        p--;
        s_vRteTopFollows();
        s_vGoodIfSingle(pMsg);
      } else if (d == CURSOR_SOUTH) {
        if (p + 1 >= n) return s_vBad();
        p++;
        s_vRteTopFollows();
        s_vGoodIfSingle(pMsg);
      } else if (d == CURSOR_EAST) {
        // Opens the menu on its first usable row: Up unless the point is first, else Down unless
        // it is last, else Delete when it is the only point.
        r.eState = p > 0 ? RTE_EDIT_MENU_UP : p < n - 1 ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_DEL;
        s_vGood();
      } else {
        r.eState = RTE_EDIT_WPTS_ALL;
        s_vGood();
      }
      break;
    case RTE_EDIT_MENU_UP:
      if (d == CURSOR_NORTH) return s_vBad();
      if (d == CURSOR_EAST) {
        if (p <= 0 || p >= n) return s_vBad();
        // Moves the point one place earlier by swapping it with its neighbour. The selection
        // follows the point, so repeated presses carry it on up the route.
        std::swap(r.Route.anWaypoint[p - 1], r.Route.anWaypoint[p]);
        p--;
        r.nRteTop = std::min(r.nRteTop, p);
        // Up is not offered for the first point, so the focus goes to Down. That row exists
        // because a swap needs at least two points.
        if (p == 0) r.eState = RTE_EDIT_MENU_DOWN;
        r.bDirty = TRUE;
      } else if (d == CURSOR_SOUTH) {
        r.eState = p < n - 1 ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_DEL;
      } else {
        r.eState = RTE_EDIT_WPTS_RTE;
      }
      s_vGood();
      break;
    case RTE_EDIT_MENU_DOWN:
      if (d == CURSOR_NORTH) {
        if (p <= 0) return s_vBad();
        r.eState = RTE_EDIT_MENU_UP;
      } else if (d == CURSOR_EAST) {
        if (p < 0 || p + 1 >= n) return s_vBad();
        std::swap(r.Route.anWaypoint[p], r.Route.anWaypoint[p + 1]);
        p++;
        s_vRteTopFollows();
        // The mirror case: the last point has no Down row, so the focus goes to Up.
        if (p == n - 1) r.eState = RTE_EDIT_MENU_UP;
        r.bDirty = TRUE;
      } else if (d == CURSOR_SOUTH) {
        r.eState = RTE_EDIT_MENU_DEL;
      } else {
        r.eState = RTE_EDIT_WPTS_RTE;
      }
      s_vGood();
      break;
    case RTE_EDIT_MENU_DEL:
      if (d == CURSOR_NORTH) {
        // Skips rows that are not shown: Down if the point is not last, else Up if it is not
        // first. A single point has Delete alone, so up is refused.
        if (p < n - 1) r.eState = RTE_EDIT_MENU_DOWN;
        else if (p > 0) r.eState = RTE_EDIT_MENU_UP;
        else return s_vBad();
        s_vGood();
      } else if (d == CURSOR_EAST) {
        s_vDeletePoint();
      } else if (d == CURSOR_SOUTH) {
        s_vBad();
      } else {
        r.eState = RTE_EDIT_WPTS_RTE;
        s_vGood();
      }
      break;
    case RTE_EDIT_SAVE:
      if (d == CURSOR_EAST) return s_vSaveKey();
      // Down has nowhere further to go and stays on the button, with the good click all the same;
      // up and left return to the waypoints row.
      if (d != CURSOR_SOUTH) r.eState = RTE_EDIT_WPTS;
      s_vGood();
      break;
    default:
      r.eState = RTE_EDIT_NAME;
      break;
  }
}

}  // namespace

RTE_EDIT T_NAV_EDIT_sGetRteEdit(void) {
  EDIT_LOCK lock;
  return s_RteEdit;
}

// Fills the whole record before T_NAV_EDIT_vOpen, so the first drawing or key already finds a
// complete route, name and list. An index outside the route slots leaves the present record
// untouched.
void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  if (nIndex >= NAV_MAX_ROUTES) return;
  RTE_EDIT& r = s_RteEdit;
  std::memset(&r, 0, sizeof r);
  r.eState = RTE_EDIT_NAME;
  U32 sort = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SNWS"), &sort, &bValid, nullptr) || !bValid) sort = 0;
  // The stored order is shared with the point list, which also knows higher orders. Here those are
  // read as NAV_WPT_SORT_BY_WAYPOINTS, and the stored value is left alone.
  r.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(sort > NAV_WPT_SORT_BY_WAYPOINTS ? NAV_WPT_SORT_BY_WAYPOINTS : sort);
  r.au16SortedIndexes = T_NAV_EDIT_pu16SortedIndexes();
  T_NAV_vGetSortedWaypoints(r.eSortBy, &r.nCount, r.au16SortedIndexes, FALSE, TRUE);
  if (r.nCount > NAV_EDIT_SORTED_MAX) r.nCount = NAV_EDIT_SORTED_MAX;
  r.nLang = static_cast<U32>(nCurrentLanguage());
  r.bWide = U_WSTRING_bIsUnicodeLanguage() ? TRUE : FALSE;
  r.nIndex = nIndex;
  T_NAV_vCopyRoute(nIndex, &r.Route);
  if (r.Route.nCount > NAV_MAX_ROUTE_POINTS) r.Route.nCount = NAV_MAX_ROUTE_POINTS;
  // The raw name is kept before T_NAV_EDIT_vWideName rewrites Route.sName as 16-bit text.
  // T_NAV_vERSave needs these bytes for a name that was not stepped.
  std::memcpy(r.sStoredName, r.Route.sName, sizeof r.sStoredName);
  T_NAV_EDIT_vWideName(r.Route.sName, r.sStoredName, sizeof r.sStoredName, r.bWide, RTE_EDIT_NAME_END - 2);
  r.pSave = pSave;
  r.pCancel = pCancel;
  T_NAV_EDIT_vOpen(NAV_EDIT_ROUTE, pTitle, nullptr);
}

void T_NAV_vERSave(void) {
  EDIT_LOCK lock;
  RTE_EDIT& r = s_RteEdit;
  // The name is converted in a second copy, so when saving fails the dialog goes on with its
  // 16-bit working name.
  ROUTE rec = r.Route;
  // The name back in the language's width; a name not stepped stays as it was stored.
  if (r.bNameStepped) T_NAV_EDIT_vStoredName(rec.sName, r.Route.sName, sizeof rec.sName, r.bWide);
  else std::memcpy(rec.sName, r.sStoredName, sizeof rec.sName);
  // A failed save sounds the bad click and leaves the dialog open with the edits in place; pSave
  // is called on success only.
  if (!T_NAV_bSaveRoute(r.nIndex, &rec, FALSE)) {
    s_vBad();
    return;
  }
  s_vCloseAndCall(r.pSave);
}

void T_NAV_vERCancel(void) {
  EDIT_LOCK lock;
  s_vCloseAndCall(s_RteEdit.pCancel);
}

// Returns TRUE for the cursor key and EXIT, which are then used up even when refused, and FALSE
// for other keys.
BOOLEAN T_NAV_vEditRouteHandleKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  if (pMsg == nullptr) return FALSE;
  RTE_EDIT& r = s_RteEdit;
  if (pMsg->key == KEY_BIT_CURSOR) {
    s_vCursor(pMsg);
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_EXIT) return FALSE;
  switch (r.eState) {
    case RTE_EDIT_NAME:
    case RTE_EDIT_WPTS:
    case RTE_EDIT_SAVE:
      // Nothing was changed, so no question is asked. Otherwise the question depends on the
      // points: with fewer than two the route can't be saved, so Yes discards and No goes on
      // editing; with two or more Yes saves and No discards.
      if (!r.bDirty) {
        s_vCloseAndCall(r.pCancel);
        break;
      }
      if (s_s32Points() < 2)
        NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(Discard_Incomplete_Route, r.nLang),
                                                               s_vNothing, T_NAV_vERCancel, TRUE, 0);
      else
        NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(Save_Changes, r.nLang),
                                                               T_NAV_vERCancel, T_NAV_vERSave, TRUE, 0);
      s_vGood();
      break;
    case RTE_EDIT_NAME_VALUE:
      s_vLeaveName(RTE_EDIT_NAME);
      s_vGood();
      break;
    case RTE_EDIT_WPTS_ALL:
    case RTE_EDIT_WPTS_RTE:
      s_vResetLists();
      r.eState = RTE_EDIT_WPTS;
      s_vGood();
      break;
    case RTE_EDIT_MENU_UP:
    case RTE_EDIT_MENU_DOWN:
    case RTE_EDIT_MENU_DEL:
      // EXIT leaves one level at a time: from the menu to the route list, then to the waypoints
      // row, and from there out of the dialog.
      r.eState = RTE_EDIT_WPTS_RTE;
      s_vGood();
      break;
    default:
      T_NAV_EDIT_vClose();
      break;
  }
  return TRUE;
}

// ---- Drawing

namespace {

// The lists stand inside the Waypoints box (which starts at x 160), side by side.
constexpr S32 ALL_X = 175, RTE_X = 401, LIST_Y = 88, LIST_W = 190, LIST_H = 238;
// The menu starts 6 pixels inside the right edge of the route list, which ends at 401 + 190 = 591.
constexpr S32 MENU_X = RTE_X + 184;

const FONT_DEF* s_pFont17(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}
const FONT_DEF* s_pFont14(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}
S32 s_s32Width(const FONT_DEF* f, const char* t) { return static_cast<S32>(G_STRING_u32GetWidth(f, t)); }
void s_vRounded(BITMAP* b, U32 col, S32 x, S32 y, U32 w, U32 h) {
  POINT p{x, y};
  G_BOX_vDrawRounded(b, gCOLOR_pcolColorTable[col], &p, w, h, 3);
}
void s_vRoundedFill(BITMAP* b, U32 col, S32 x, S32 y, U32 w, U32 h) {
  POINT p{x, y};
  G_BOX_vDrawRoundedFilled(b, gCOLOR_pcolColorTable[col], &p, w, h, 3);
}
void s_vArrow(BITMAP* b, S32 x, S32 y) { U_MENU_vDrawArrowRight(b, POINT{x, y}, 17, gCOLOR_pcolColorTable[131]); }

// A label highlighted (frame and fill) when it has the focus.
void s_vLabel(BITMAP* b, const FONT_DEF* f, S32 x, S32 y, const char* t, bool bFocus, bool bArrow) {
  const S32 w = s_s32Width(f, t);
  if (bFocus) {
    // The frame is one pixel larger on each side than the fill. With an arrow both grow 24 pixels
    // to the right to make room for it.
    s_vRounded(b, 130, x - 5, y - 5, static_cast<U32>(w + (bArrow ? 34 : 10)), 33);
    s_vRoundedFill(b, 128, x - 4, y - 4, static_cast<U32>(w + (bArrow ? 32 : 8)), 31);
    if (bArrow) s_vArrow(b, x + w + 8, y + 3);
  }
  T_NAV_EDIT_vText(b, 131, x, y, f, t);
}

// One list box: eight names from entry top, the selected one framed when the list has the focus.
void s_vList(BITMAP* b, S32 x, const char* pcLabel, const U16* pu16, S32 count, S32 top, S32 sel, bool bFocus) {
  const FONT_DEF* f = s_pFont14();
  s_vRounded(b, 131, x, LIST_Y, LIST_W, LIST_H);
  s_vRoundedFill(b, 129, x + 1, LIST_Y + 1, LIST_W - 2, LIST_H - 2);
  T_NAV_EDIT_vText(b, 131, x + LIST_W - 2 - s_s32Width(f, pcLabel), 328, f, pcLabel);
  // Held for the whole loop, so the names of one drawing come from the same state of the store.
  DATA_LOCK lock;
  for (S32 i = 0; i < RTE_EDIT_LIST_ROWS && top + i < count; i++) {
    // The first row is the highest: y falls from 290 by 28 per row, to 94 for the eighth.
    const S32 e = top + i, y = 290 - 28 * i;
    if (bFocus && e == sel) {
      s_vRounded(b, 130, x + 3, y - 7, 184, 29);
      s_vRoundedFill(b, 128, x + 4, y - 6, 182, 27);
      s_vArrow(b, x + 168, y - 1);
    }
    char name[sizeof(WAYPOINT::sName) + 2] = {};
    T_NAV_vCopyWaypointName(pu16[e], name, sizeof name);
    POINT at{x + 8, y};
    T_NAV_EDIT_vRenderWyptRteTrkName(b, gCOLOR_pcolColorTable[131], &at, f, name);
  }
}

}  // namespace

// Works out the menu's place from the selected point; T_NAV_vEditRouteRender calls it with
// RES_NAV_EDIT held. Output pointers may be null. Example: point 2 of 5 with top 0 has 3 rows and
// h = 87, so y = 301 - 56 - 43 = 202, within the limits 90 and 237.
void T_NAV_EDIT_vRoutePointMenuBox(S32 s32ScreenWidth, S32* pX, S32* pY, U32* pW, U32* pH) {
  const RTE_EDIT& r = s_RteEdit;
  const S32 n = s_s32Points(), p = r.nRtePosition;
  const S32 rows = (p > 0 ? 1 : 0) + (p < n - 1 ? 1 : 0) + 1;
  const S32 w = s_s32Width(s_pFont14(), T_NAV_EDIT_pcText(Delete, r.nLang)) + 24;
  const S32 h = 28 * rows + 3;
  S32 x = MENU_X;
  // A wide "Delete" text would run off the screen, so the box moves left until it ends at the
  // screen's edge.
  if (x + w > s32ScreenWidth) x = s32ScreenWidth - w;
  S32 y = 301 - 28 * (p - r.nRteTop) - h / 2;
  y = std::max(90, std::min(y, 324 - h));
  if (pX != nullptr) *pX = x;
  if (pY != nullptr) *pY = y;
  if (pW != nullptr) *pW = static_cast<U32>(w);
  if (pH != nullptr) *pH = static_cast<U32>(h);
}

void T_NAV_vEditRouteRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  const RTE_EDIT& r = s_RteEdit;
  const FONT_DEF* f = s_pFont17();
  const U32 lang = r.nLang;
  T_NAV_EDIT_vFill(pBitmap, 237, 160, 3, 864, 600 - 3);
  // Three frames, each one pixel inside the last and with a different colour in the middle, make
  // the raised border of the title box.
  for (S32 k = 0; k < 3; k++) s_vRounded(pBitmap, k == 1 ? 32 : 238, 160 + k, 430 + k, 864 - 2 * k, 50 - 2 * k);
  char title[128] = {};
  std::strncpy(title, T_NAV_EDIT_pcText(T_NAV_EDIT_pGetTitle(), lang), sizeof title - 2);
  T_NAV_EDIT_vText(pBitmap, 35, 160 + (864 - s_s32Width(f, title)) / 2, 450, f, title);

  // The name row.
  const char* pcName = T_NAV_EDIT_pcText(Name, lang);
  s_vLabel(pBitmap, f, 175, 389, pcName, r.eState == RTE_EDIT_NAME, false);
  const S32 vx = 175 + s_s32Width(f, pcName) + 15;
  s_vRounded(pBitmap, 130, vx, 384, static_cast<U32>(1019 - vx), 33);
  // While edited, the 16-bit working name is drawn with its cursor. Otherwise a copy in the
  // language's width goes to the ordinary name drawing.
  if (r.eState == RTE_EDIT_NAME_VALUE) {
    s_vRoundedFill(pBitmap, 128, vx + 1, 385, static_cast<U32>(1017 - vx), 31);
    T_NAV_EDIT_vDrawEditedName(pBitmap, f, vx + 8, 389, r.Route.sName, sizeof r.Route.sName, r.nPosition, false);
  } else {
    char shown[sizeof r.Route.sName] = {};
    T_NAV_EDIT_vStoredName(shown, r.Route.sName, sizeof shown, U_WSTRING_bIsUnicodeLanguage());
    POINT at{vx + 8, 389};
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, gCOLOR_pcolColorTable[131], &at, f, shown);
  }

  // The Waypoints box with its two lists.
  s_vRounded(pBitmap, 131, 160, 78, 864, 288);
  s_vLabel(pBitmap, f, 175, 354, T_NAV_EDIT_pcText(Waypoints, lang), r.eState == RTE_EDIT_WPTS, true);
  const S32 n = s_s32Points();
  s_vList(pBitmap, ALL_X, T_NAV_EDIT_pcText(All, lang), r.au16SortedIndexes, static_cast<S32>(r.nCount), r.nTop,
          r.nPosition, r.eState == RTE_EDIT_WPTS_ALL);
  // The route list keeps its focus frame while the point menu is open, which relies on the states
  // from RTE_EDIT_WPTS_RTE to RTE_EDIT_MENU_DEL being consecutive.
  s_vList(pBitmap, RTE_X, T_NAV_EDIT_pcText(In_Route, lang), r.Route.anWaypoint, n, r.nRteTop, r.nRtePosition,
          r.eState >= RTE_EDIT_WPTS_RTE && r.eState <= RTE_EDIT_MENU_DEL);

  // The point menu.
  if (r.eState >= RTE_EDIT_MENU_UP && r.eState <= RTE_EDIT_MENU_DEL) {
    S32 mx = 0, my = 0;
    U32 mw = 0, mh = 0;
    T_NAV_EDIT_vRoutePointMenuBox(pBitmap->pixels_wide, &mx, &my, &mw, &mh);
    s_vRounded(pBitmap, 131, mx, my, mw, mh);
    s_vRoundedFill(pBitmap, 129, mx + 1, my + 1, mw - 2, mh - 2);
    struct ITEM {
      RTE_EDIT_STATE e;
      const char* const* t;
      bool bShown;
    };
    // The conditions must match the row count in T_NAV_EDIT_vRoutePointMenuBox, or the rows would
    // not fill the box.
    const ITEM items[] = {{RTE_EDIT_MENU_UP, Up, r.nRtePosition > 0},
                          {RTE_EDIT_MENU_DOWN, Down, r.nRtePosition < n - 1},
                          {RTE_EDIT_MENU_DEL, Delete, true}};
    S32 rowTop = my + static_cast<S32>(mh) - 2;
    const FONT_DEF* f14 = s_pFont14();
    for (const ITEM& it : items) {
      if (!it.bShown) continue;
      if (r.eState == it.e) {
        s_vRoundedFill(pBitmap, 128, mx + 2, rowTop - 28, mw - 4, 27);
        s_vArrow(pBitmap, mx + static_cast<S32>(mw) - 14, rowTop - 22);
      }
      T_NAV_EDIT_vText(pBitmap, 131, mx + 6, rowTop - 20, f14, T_NAV_EDIT_pcText(it.t, lang));
      rowTop -= 28;
    }
  }

  // The save button.
  if (r.eState != RTE_EDIT_SAVE)
    s_vRounded(pBitmap, 130, 170, 9, static_cast<U32>(s_s32Width(f, T_NAV_EDIT_pcText(Save, lang)) + 10), 33);
  // In focus the label draws its own wider frame with an arrow, so the plain frame above is left
  // out then.
  s_vLabel(pBitmap, f, 175, 14, T_NAV_EDIT_pcText(Save, lang), r.eState == RTE_EDIT_SAVE, true);
}
