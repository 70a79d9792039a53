// The selection lists: set-ups, lake groups, keys, confirmation answers and drawing.
#include "nav/edit/t_nav_edit_select.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/store/t_nav_twr.h"
#include "board/navmath/datum.h"
#include "board/navmath/u_nav_position.h"
#include "nav/manager/t_nav_group_text.h"
#include "ui/info/t_info_format.h"
#include "ui/menu/u_menu.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/menu/u_menu_controls.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/nav_seams.h"

// These lists let the user pick a waypoint, lake, stored point or route and hand the choice to the
// caller's callback. A set-up function fills the list's record, with the sort or direction row as
// position -1, and opens the frame. The key functions then move the selection, change the order
// and rebuild the entries, and on right either ask for confirmation or call the callback.
// Waypoints and lakes share s_WptSel and the frame's index buffer, told apart by two mode flags.
// The records are guarded by RES_NAV_EDIT; RES_NAV_DATA is taken inside it where lake lists are
// built or stored data is drawn.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

WPT_SEL s_WptSel;
TWR_POINT_SEL s_TwrPointSel;
TWR_POINT_SEL_ACTION s_TwrPointSelAction;
RTE_SEL s_RteSel;
// At most one of the two lake flags is set. Both are FALSE for a waypoint list, and they decide
// how the indexes in s_WptSel are read: as waypoint indexes or as record numbers of a card's lake
// list.
BOOLEAN s_bLakeListMode = FALSE;
BOOLEAN s_bQBLakeListMode = FALSE;
void (*s_pfnQBSelect)(S32) = nullptr;
// The truncation message is logged once per program run, since the list is rebuilt at each change
// of group.
bool s_bTruncationLogged = false;

// The point list's entries (the store's largest point list).
ST_POINT_TYPE_INDEX s_atPoints[NAV_SORTED_POINTS_MAX];

const char* const Sort_By[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Sort By");
const char* const Direction[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Direction");
const char* const Cursor_To[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Cursor To");
const char* const GoTo_[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Go To");
const char* const Target[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Target");
// Indexed by the stored sort order, so the texts must stay in the order of NAV_WPT_SORT_ORDER.
// Lists that offer fewer orders use the first ones.
const char* const aSortByChoices[7][DB_LANGUAGE_COUNT] = {
    U_WSTRING_ENGLISH_TEXTS("Name"),     U_WSTRING_ENGLISH_TEXTS("Time"),   U_WSTRING_ENGLISH_TEXTS("Distance"),
    U_WSTRING_ENGLISH_TEXTS("Waypoints"), U_WSTRING_ENGLISH_TEXTS("Keepfixes"), U_WSTRING_ENGLISH_TEXTS("Routes"),
    U_WSTRING_ENGLISH_TEXTS("Rovelos")};
// Indexed by NAV_LAKELIST_SORT_ORDER. "Hi-Def" has to stay last, because the card without that
// group offers just the first four.
const char* const aSortByChoicesLakeList[5][DB_LANGUAGE_COUNT] = {
    U_WSTRING_ENGLISH_TEXTS("A - F"), U_WSTRING_ENGLISH_TEXTS("G - L"), U_WSTRING_ENGLISH_TEXTS("M - R"),
    U_WSTRING_ENGLISH_TEXTS("S - Z"), U_WSTRING_ENGLISH_TEXTS("Hi-Def")};
const char* const aDirectionChoices[2][DB_LANGUAGE_COUNT] = {U_WSTRING_ENGLISH_TEXTS("Forward"),
                                                             U_WSTRING_ENGLISH_TEXTS("Reverse")};
// The row number is passed to the action callback, so the order is part of its contract. "Circle"
// comes last and is left out when two actions are offered.
const char* const aActions[3][DB_LANGUAGE_COUNT] = {U_WSTRING_ENGLISH_TEXTS("GoTo Position"),
                                                    U_WSTRING_ENGLISH_TEXTS("Keepfix"), U_WSTRING_ENGLISH_TEXTS("Circle")};

struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};
struct DATA_LOCK : L_MUTEX_SCOPE {
  DATA_LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

// The default is used both when the fetch fails and when the value is marked invalid, so callers
// need no check of their own.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr) || !bValid) v = u32Default;
  return v;
}
U32 s_u32PosFormat(void) { return s_u32Fetch(FCID("SIPF"), 6); }
U32 s_u32Lang(void) { return static_cast<U32>(nCurrentLanguage()); }
bool s_bFirst(const MSG_KEY_CHANGE* pMsg) { return pMsg->count <= 1; }
// A list move: the good click only on the first press of a held key.
void s_vMoved(const MSG_KEY_CHANGE* pMsg) {
  if (s_bFirst(pMsg)) T_NAV_EDIT_vClick(TRUE);
}
void s_vRefused(void) { T_NAV_EDIT_vClick(FALSE); }

// Scrolls by the least amount that brings the position into view. Example: 8 rows, top 0 and
// position 10 give top 10 - 7 = 3, so entries 3 to 10 are shown.
void s_vFollowTop(S32 nPosition, S32* pnTop, S32 rows) {
  if (nPosition < *pnTop) *pnTop = nPosition;
  if (nPosition > *pnTop + rows - 1) *pnTop = nPosition - (rows - 1);
}

U32 s_u32LakeType(void) { return s_bQBLakeListMode ? 1u : 0u; }

// Lake names: bounded copies of the card's text (at most 40 characters).
void s_vLakeName(U32 u32Index, U32 u32Type, char* pcOut, U32 u32Size) {
  const char* pc = NAV_SEAM(U_CHART_GENERIC_pcLakeListGetName)(u32Index, u32Type);
  // Set before the null test, so a record without a name gives an empty text.
  pcOut[0] = 0;
  if (pc == nullptr) return;
  U32 n = 0;
  // Two limits apply: the longest lake name, and the buffer less one byte for the end mark.
  while (n < NAV_LAKE_NAME_CHARS && n + 1 < u32Size && pc[n] != 0) {
    pcOut[n] = pc[n];
    n++;
  }
  pcOut[n] = 0;
}

// qsort passes no context to its comparison, so the card type goes through this static. It must be
// set just before sorting, with RES_NAV_DATA held.
U32 s_u32SortType = 0;
// Compares two lake names fetched from the card by record number, without regard to ASCII case.
// Other bytes compare as unsigned values, so those from 0x80 sort after the letters. Equal names
// return 0 and their order is then up to qsort.
int s_nCompareLakeNames(const void* pA, const void* pB) {
  char a[NAV_LAKE_NAME_CHARS + 1], b[NAV_LAKE_NAME_CHARS + 1];
  s_vLakeName(*static_cast<const U16*>(pA), s_u32SortType, a, sizeof a);
  s_vLakeName(*static_cast<const U16*>(pB), s_u32SortType, b, sizeof b);
  for (U32 i = 0;; i++) {
    unsigned ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca > cb ? 1 : -1;
    // Both characters are equal here, so a zero means both names ended together. A shorter name
    // has already been decided above, its zero being the smaller value.
    if (ca == 0) return 0;
  }
}

// Tells whether record i belongs to group g. Letter groups go by the first character, so a name
// that starts with a digit, a sign or a byte from 0x80 is in none of them. The Hi-Def group exists
// for type 0 only.
bool s_bLakeInGroup(U32 i, U32 t, NAV_LAKELIST_SORT_ORDER g) {
  if (g == NAV_LAKELIST_SORT_BY_HI_DEF) return t == 0 && NAV_SEAM(U_CHART_GENERIC_bLakeListIsHiDef)(i);
  const char* pc = NAV_SEAM(U_CHART_GENERIC_pcLakeListGetName)(i, t);
  if (pc == nullptr || pc[0] == 0) return false;
  const unsigned char c = static_cast<unsigned char>(pc[0]);
  // The range test comes first: it leaves isalpha plain ASCII to judge, so the result does not
  // hang on the locale's upper characters.
  if (c >= 0x80 || !std::isalpha(c)) return false;
  const int l = std::tolower(c);
  switch (g) {
    case NAV_LAKELIST_SORT_BY_A_F: return l >= 'a' && l <= 'f';
    case NAV_LAKELIST_SORT_BY_G_L: return l >= 'g' && l <= 'l';
    case NAV_LAKELIST_SORT_BY_M_R: return l >= 'm' && l <= 'r';
    case NAV_LAKELIST_SORT_BY_S_Z: return l >= 's' && l <= 'z';
    default: return false;
  }
}

void s_vRebuildWaypoints(void) {
  U32 n = 0;
  const NAV_WPT_SORT_ORDER e = s_WptSel.eSortBy > NAV_WPT_SORT_BY_WAYPOINTS ? NAV_WPT_SORT_BY_WAYPOINTS : s_WptSel.eSortBy;
  T_NAV_vGetSortedWaypoints(e, &n, T_NAV_EDIT_pu16SortedIndexes(), TRUE, TRUE);
  s_WptSel.nCount = n > NAV_EDIT_SORTED_MAX ? NAV_EDIT_SORTED_MAX : n;
}

// Takes order, connection and start/end choice from the record, so these must be set before the
// call. Pointers to entries obtained earlier then refer to the new contents.
void s_vRebuildPoints(void) {
  U32 n = 0;
  T_NAV_vGetSortedPointsList(s_TwrPointSel.eSortBy, &n, s_atPoints, TRUE, TRUE, s_TwrPointSel.bVectroConnected,
                             s_TwrPointSel.bInclRoveloStartEnd);
  s_TwrPointSel.atSortedList = s_atPoints;
  s_TwrPointSel.nCount = n > NAV_SORTED_POINTS_MAX ? NAV_SORTED_POINTS_MAX : n;
}

// The No answer comes before the Yes answer in the argument list. The list stays open behind the
// question, and the answer functions close it.
void s_vAsk(DB_TEXT_TABLE pConfirmation, U32 u32Lang, void (*pNo)(void), void (*pYes)(void)) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(T_NAV_EDIT_pcText(pConfirmation, u32Lang), pNo, pYes, TRUE,
                                                         0);
  T_NAV_EDIT_vClick(TRUE);
}

// Passes the lake's record number on to the callback of the present mode. Without a callback the
// good click is the only response.
void s_vCallLake(U32 u32Index) {
  if (s_bQBLakeListMode) {
    if (s_pfnQBSelect != nullptr) s_pfnQBSelect(static_cast<S32>(u32Index));
    else T_NAV_EDIT_vClick(TRUE);
  } else if (s_WptSel.pSelect != nullptr) {
    s_WptSel.pSelect(u32Index);
  } else {
    T_NAV_EDIT_vClick(TRUE);
  }
}

// Opens a lake list on the first letter group that has entries, tried from A - F to S - Z. Returns
// FALSE and opens nothing when all four are empty. The mode flags and the record change only after
// a group was found.
BOOLEAN s_bLakeSetup(U32 u32Type, void (*pSelect)(U32), void (*pQB)(S32), DB_TEXT_TABLE pConfirmation,
                     DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  U32 n = 0;
  NAV_LAKELIST_SORT_ORDER g = NAV_LAKELIST_SORT_BY_A_F;
  for (U32 k = 0; k <= NAV_LAKELIST_SORT_BY_S_Z; k++) {
    g = static_cast<NAV_LAKELIST_SORT_ORDER>(k);
    n = T_NAV_EDIT_vGetSortedLakeLists(g, T_NAV_EDIT_pu16SortedIndexes(), u32Type);
    if (n != 0) break;
  }
  if (n == 0) return FALSE;
  s_bLakeListMode = u32Type == 0 ? TRUE : FALSE;
  s_bQBLakeListMode = u32Type == 0 ? FALSE : TRUE;
  s_WptSel = WPT_SEL{};
  // The list opens on the sort row, position -1, with that row at the top.
  s_WptSel.nPosition = s_WptSel.nTop = -1;
  s_WptSel.au16SortedIndexes = T_NAV_EDIT_pu16SortedIndexes();
  s_WptSel.nCount = n;
  s_WptSel.eSortByLakeList = g;
  s_WptSel.ePosFormat = s_u32PosFormat();
  s_WptSel.nLang = s_u32Lang();
  s_WptSel.pSelect = pSelect;
  s_WptSel.pConfirmation = pConfirmation;
  s_pfnQBSelect = pQB;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_WAYPOINT, pTitle, nullptr);
  return TRUE;
}

}  // namespace

// ---- Records (tests and tools)
WPT_SEL T_NAV_EDIT_sGetWptSel(void) {
  // The copy still points to the frame's index buffer, so its entries change when another list is
  // built.
  EDIT_LOCK lock;
  return s_WptSel;
}
TWR_POINT_SEL T_NAV_EDIT_sGetTwrPointSel(void) {
  EDIT_LOCK lock;
  return s_TwrPointSel;
}
TWR_POINT_SEL_ACTION T_NAV_EDIT_sGetTwrPointSelAction(void) {
  EDIT_LOCK lock;
  return s_TwrPointSelAction;
}
RTE_SEL T_NAV_EDIT_sGetRteSel(void) {
  EDIT_LOCK lock;
  return s_RteSel;
}
BOOLEAN T_NAV_EDIT_bLakeListMode(void) { return s_bLakeListMode; }
BOOLEAN T_NAV_EDIT_bQBLakeListMode(void) { return s_bQBLakeListMode; }

// ---- Lake groups

U32 T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eGroup, U16* pu16Indexes, U32 u32Type) {
  DATA_LOCK lock;
  // Collects the record numbers of one group and sorts them by name. pu16Indexes must have room
  // for NAV_EDIT_SORTED_MAX entries. The return value is the number kept, 0 for an empty group or
  // a missing list.
  U32 kept = 0;
  bool bTruncated = false;
  // The count is re-read after every record: the card may go while the list is built.
  for (U32 i = 0; i < NAV_SEAM(U_CHART_GENERIC_nLakeListGetNumberOfRecords)(u32Type) && i <= 0xFFFF; i++) {
    if (!s_bLakeInGroup(i, u32Type, eGroup)) continue;
    // Tested after the group match, so a group that just fills the buffer does not count as
    // truncated; one more matching record does.
    if (kept >= NAV_EDIT_SORTED_MAX) {
      bTruncated = true;
      break;
    }
    pu16Indexes[kept++] = static_cast<U16>(i);
  }
  if (bTruncated && !s_bTruncationLogged) {
    s_bTruncationLogged = true;
    log_me("lake list truncated at %u\n", static_cast<unsigned>(NAV_EDIT_SORTED_MAX));
  }
  // Must precede qsort: the comparison reads the names of this card type.
  s_u32SortType = u32Type;
  std::qsort(pu16Indexes, kept, sizeof(U16), s_nCompareLakeNames);
  return kept;
}

// Gives a lake's place in the map's metres and its chart scale, for the card of type 0. Both
// outputs are written together at the end, so on FALSE they keep their old values.
BOOLEAN T_NAV_vCopyLakeListPoint(U32 u32Index, POINT* pPosition, S32* ps32Scale) {
  if (pPosition == nullptr || ps32Scale == nullptr) return FALSE;
  if (!NAV_SEAM(U_CHART_GENERIC_bLakeListIsRecordValid)(u32Index, 0)) return FALSE;
  DATA_LOCK lock;
  POSITION pos{NAV_SEAM(U_CHART_GENERIC_dLakeListGetLatitude)(u32Index),
               NAV_SEAM(U_CHART_GENERIC_dLakeListGetLongitude)(u32Index)};
  POINT pt{};
  // Coordinates that are not finite are turned away before the projection, and a projection error
  // also ends in FALSE.
  if (!std::isfinite(pos.lat) || !std::isfinite(pos.lon) || ENG_bIsError(nv_DegrToMeter(&pos, &pt))) return FALSE;
  *pPosition = pt;
  *ps32Scale = NAV_SEAM(U_CHART_GENERIC_s32LakeListGetChartScale)(u32Index);
  return TRUE;
}

// ---- Set-ups

BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(void (*pSelect)(U32), DB_TEXT_TABLE pConfirmation, DB_TEXT_TABLE pTitle,
                                        BOOLEAN bDisplayNetworkedWaypoints) {
  EDIT_LOCK lock;
  s_bLakeListMode = s_bQBLakeListMode = FALSE;
  // "SNWS" above 3 stays stored as it is and is read as 3 (by name).
  U32 order = s_u32Fetch(FCID("SNWS"), 0);
  if (order > NAV_WPT_SORT_BY_WAYPOINTS) order = NAV_WPT_SORT_BY_WAYPOINTS;
  U32 n = 0;
  T_NAV_vGetSortedWaypoints(static_cast<NAV_WPT_SORT_ORDER>(order), &n, T_NAV_EDIT_pu16SortedIndexes(), TRUE,
                            bDisplayNetworkedWaypoints);
  // Without waypoints no dialog opens and the caller learns it from FALSE. s_WptSel keeps its
  // earlier contents.
  if (n == 0) return FALSE;
  s_WptSel = WPT_SEL{};
  s_WptSel.nPosition = s_WptSel.nTop = -1;
  s_WptSel.au16SortedIndexes = T_NAV_EDIT_pu16SortedIndexes();
  // The count is limited to the size of the shared index buffer, because the keys and the drawing
  // index it by this count.
  s_WptSel.nCount = n > NAV_EDIT_SORTED_MAX ? NAV_EDIT_SORTED_MAX : n;
  s_WptSel.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(order);
  s_WptSel.ePosFormat = s_u32PosFormat();
  s_WptSel.nLang = s_u32Lang();
  s_WptSel.pSelect = pSelect;
  s_WptSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_WAYPOINT, pTitle, nullptr);
  return TRUE;
}

BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pSelect)(U32), DB_TEXT_TABLE pTitle) {
  return s_bLakeSetup(0, pSelect, nullptr, nullptr, pTitle);
}
// The lake list of the card of type 1. Its callback takes a signed number and is kept in
// s_pfnQBSelect rather than in the record.
BOOLEAN T_NAV_EDIT_bSelectQBLakeListSetup(void (*pSelect)(S32), DB_TEXT_TABLE pTitle) {
  return s_bLakeSetup(1, nullptr, pSelect, nullptr, pTitle);
}
BOOLEAN T_NAV_EDIT_bSelectLakeListSetupConfirm(void (*pSelect)(U32), DB_TEXT_TABLE pConfirmation,
                                               DB_TEXT_TABLE pTitle, U32 u32Type) {
  return s_bLakeSetup(u32Type == 0 ? 0 : 1, pSelect, nullptr, pConfirmation, pTitle);
}

// Unlike the other set-ups, this one opens the dialog even when the list is empty, so the user can
// still change the order. The return value tells whether there are entries.
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(void (*pSelect)(ST_POINT_TYPE_INDEX*), DB_TEXT_TABLE pConfirmation,
                                        DB_TEXT_TABLE pTitle, BOOLEAN bDisplayNetworkedPoints,
                                        BOOLEAN bIncludeRoveloStartEnd, BOOLEAN bAllowFlyoutPositionMenu) {
  EDIT_LOCK lock;
  (void)bDisplayNetworkedPoints;
  s_TwrPointSel = TWR_POINT_SEL{};
  s_TwrPointSel.bVectroConnected = s_u32Fetch(FCID("IPNE"), 0) != 0 ? TRUE : FALSE;
  s_bLakeListMode = s_bQBLakeListMode = FALSE;
  s_TwrPointSel.bInclRoveloStartEnd = bIncludeRoveloStartEnd;
  U32 order = s_u32Fetch(FCID("SNWS"), 0);
  if (order > NAV_WPT_SORT_BY_ROVELOS) order = NAV_WPT_SORT_BY_ROVELOS;
  // Connected, the closest points of the rovelos are renewed before the list is built. Without a
  // connection the Rovelos order is not offered, so a stored one falls back to Routes.
  if (s_TwrPointSel.bVectroConnected) T_NAV_vSetAllRoveloClosest();
  else if (order == NAV_WPT_SORT_BY_ROVELOS) order = NAV_WPT_SORT_BY_ROUTES;
  s_TwrPointSel.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(order);
  // Comes after the order, the connection and the start/end choice are set, because the rebuild
  // reads all three from the record.
  s_vRebuildPoints();
  s_TwrPointSel.nPosition = s_TwrPointSel.nTop = -1;
  s_TwrPointSel.bAllowFlyoutPositionMenu = bAllowFlyoutPositionMenu;
  s_TwrPointSel.ePosFormat = s_u32PosFormat();
  s_TwrPointSel.nLang = s_u32Lang();
  s_TwrPointSel.pSelect = pSelect;
  s_TwrPointSel.pConfirmation = pConfirmation;
  // Clears a state kept by an earlier action list, so that it has no effect on this opening.
  T_NAV_EDIT_vSetSavedState(NAV_EDIT_NONE);
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TWR_POINT, pTitle, nullptr);
  return s_TwrPointSel.nCount != 0 ? TRUE : FALSE;
}

// Opens the route list, or returns FALSE without opening when no route is stored. The indexes are
// copied into the record itself, so building another list in the frame's shared buffer does not
// disturb them.
BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, void (*pSelect)(U32, BOOLEAN),
                                     DB_TEXT_TABLE pConfirmation, DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  U32 n = 0;
  U16 au16[NAV_MAX_ROUTES] = {};
  T_NAV_vGetRoutes(&n, au16);
  if (n == 0) return FALSE;
  s_RteSel = RTE_SEL{};
  s_RteSel.nCount = n > NAV_MAX_ROUTES ? NAV_MAX_ROUTES : n;
  std::memcpy(s_RteSel.au16SortedIndexes, au16, sizeof(U16) * s_RteSel.nCount);
  // The direction row is position -1 and exists when the caller asks for a direction. Otherwise
  // the list starts on the first route.
  s_RteSel.nPosition = s_RteSel.nTop = bAskDirection ? -1 : 0;
  s_RteSel.nLang = s_u32Lang();
  s_RteSel.bAskDirection = bAskDirection;
  s_RteSel.pSelect = pSelect;
  s_RteSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_ROUTE, pTitle, nullptr);
  return TRUE;
}

// ---- Confirmation answers

void T_NAV_vSWSelect(void) {
  EDIT_LOCK lock;
  const S32 pos = s_WptSel.nPosition;
  // The answer comes some time after the question, so the position is checked against the count
  // again before it is used as an index.
  const bool bEntry = pos >= 0 && static_cast<U32>(pos) < s_WptSel.nCount;
  // Read before closing and before the callback, which may open another list over the same index
  // buffer.
  const U32 index = bEntry ? s_WptSel.au16SortedIndexes[pos] : 0;
  T_NAV_EDIT_vClose();
  if (!bEntry) {
    T_NAV_EDIT_vClick(TRUE);
    return;
  }
  // A callback is left to make its own sound; the click here is for the case that there is none.
  if (s_bLakeListMode || s_bQBLakeListMode) s_vCallLake(index);
  else if (s_WptSel.pSelect != nullptr) s_WptSel.pSelect(index);
  else T_NAV_EDIT_vClick(TRUE);
}

// The No answer closes the whole list instead of returning to it. The waypoint, lake, point and
// route lists share it.
void T_NAV_vSWCancel(void) {
  EDIT_LOCK lock;
  T_NAV_EDIT_vClose();
  T_NAV_EDIT_vClick(TRUE);
}

// Serves both as the Yes answer and as the direct choice when no confirmation is wanted. The
// callback gets the route's index and whether Reverse was chosen, after the list has closed.
void T_NAV_vSRSelect(void) {
  EDIT_LOCK lock;
  const S32 pos = s_RteSel.nPosition;
  const bool bEntry = pos >= 0 && static_cast<U32>(pos) < s_RteSel.nCount;
  T_NAV_EDIT_vClose();
  if (bEntry && s_RteSel.pSelect != nullptr) s_RteSel.pSelect(s_RteSel.au16SortedIndexes[pos], s_RteSel.bReverse);
  else T_NAV_EDIT_vClick(TRUE);
}

void T_NAV_vSRCancel(void) { T_NAV_vSWCancel(); }

namespace {
// Runs after the point callback, which may have closed the dialog itself. FALSE means that there
// was nothing left to close.
BOOLEAN s_bFinishPointChoice(void) {
  if (T_NAV_EDIT_eGetState() == NAV_EDIT_NONE) return FALSE;
  T_NAV_EDIT_vClose();
  return TRUE;
}
// Returns null on the sort row or outside the list. The pointer leads into the list itself and
// holds until the next s_vRebuildPoints.
ST_POINT_TYPE_INDEX* s_pChosenPoint(void) {
  const S32 pos = s_TwrPointSel.nPosition;
  if (pos < 0 || static_cast<U32>(pos) >= s_TwrPointSel.nCount) return nullptr;
  return &s_TwrPointSel.atSortedList[pos];
}
}  // namespace

// The callback runs while the list is still open and gets a pointer to the chosen entry, so
// closing comes last. The waypoint and route lists do it the other way round, as they pass plain
// numbers.
BOOLEAN T_NAV_vSelectTWRPoint(void) {
  EDIT_LOCK lock;
  NAV_SEAM(T_MENU_vRemoveMenus)();
  ST_POINT_TYPE_INDEX* p = s_pChosenPoint();
  if (p != nullptr && s_TwrPointSel.pSelect != nullptr) s_TwrPointSel.pSelect(p);
  else T_NAV_EDIT_vClick(TRUE);
  return s_bFinishPointChoice();
}

BOOLEAN T_NAV_vSelectTWRPointAction(void) {
  EDIT_LOCK lock;
  NAV_SEAM(T_MENU_vRemoveMenus)();
  // The action list leaves nPosition of the point list alone, so the point chosen before is still
  // the selected one.
  ST_POINT_TYPE_INDEX* p = s_pChosenPoint();
  if (p != nullptr && s_TwrPointSelAction.pSelect != nullptr)
    s_TwrPointSelAction.pSelect(static_cast<U32>(s_TwrPointSelAction.nPosition), p);
  else T_NAV_EDIT_vClick(TRUE);
  return s_bFinishPointChoice();
}

// ---- Keys

BOOLEAN T_NAV_EDIT_bSelectWaypointKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  WPT_SEL& w = s_WptSel;
  const bool bLake = s_bLakeListMode || s_bQBLakeListMode;
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vClose();
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  // Is -1 for an empty list, so the sort row then counts as the last position.
  const S32 last = static_cast<S32>(w.nCount) - 1;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (w.nPosition < 0) {
        // In the lake lists the selection wraps from the sort row to the last entry. Waypoint
        // lists refuse, and so does an empty lake group.
        if (!bLake || last < 0) return s_vRefused(), TRUE;
        w.nPosition = last;
        // Puts the last entry on the lowest row. The limit of -1 keeps the sort row in view when
        // the group is short enough to fit below it.
        w.nTop = last - (NAV_SELECT_ROWS - 1) < -1 ? -1 : last - (NAV_SELECT_ROWS - 1);
      } else {
        w.nPosition--;
        if (w.nPosition < w.nTop) w.nTop = w.nPosition;
      }
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_SOUTH:
      if (w.nPosition >= last) {
        // The counterpart of the wrap above: from the last lake down to the sort row, while
        // waypoint lists stop at the end.
        if (!bLake) return s_vRefused(), TRUE;
        w.nPosition = w.nTop = -1;
      } else {
        w.nPosition++;
        if (w.nTop < 0 && w.nPosition > NAV_SELECT_ROWS - 1) w.nTop = 0;
        if (w.nTop >= 0) s_vFollowTop(w.nPosition, &w.nTop, NAV_SELECT_ROWS);
      }
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_EAST:
      if (w.nPosition < 0) {
        if (bLake) {
          // The Hi-Def group follows S - Z in the list of the type 0 card; the other card ends at
          // S - Z.
          const U32 maxGroup = s_bLakeListMode ? NAV_LAKELIST_SORT_BY_HI_DEF : NAV_LAKELIST_SORT_BY_S_Z;
          if (w.eSortByLakeList >= maxGroup) return s_vRefused(), TRUE;
          w.eSortByLakeList = static_cast<NAV_LAKELIST_SORT_ORDER>(w.eSortByLakeList + 1);
          // The new group may turn out empty. It is shown all the same, and the user steps on from
          // the sort row.
          w.nCount = T_NAV_EDIT_vGetSortedLakeLists(w.eSortByLakeList, w.au16SortedIndexes, s_u32LakeType());
        } else {
          if (w.eSortBy == NAV_WPT_SORT_BY_DISTANCE) return s_vRefused(), TRUE;
          // The steps are Name, Time, Distance. A stored order of 3 is shown as Name, so right
          // leads from it to Time as well.
          w.eSortBy = w.eSortBy == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_DISTANCE : NAV_WPT_SORT_BY_TIME;
          // The choice is stored at once, so the next list to open starts with this order.
          H_DATABASE_bUpdateValueU32(FCID("SNWS"), w.eSortBy, 2);
          s_vRebuildWaypoints();
        }
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
      }
      // With a confirmation the list stays open and T_NAV_vSWSelect or T_NAV_vSWCancel finishes
      // the choice. Without one the same steps are done below.
      if (w.pConfirmation != nullptr) {
        s_vAsk(w.pConfirmation, w.nLang, T_NAV_vSWCancel, T_NAV_vSWSelect);
        return TRUE;
      }
      {
        // Fetched before closing for the same reason as in T_NAV_vSWSelect: the callback may
        // refill the buffer.
        const U32 index = static_cast<U32>(w.nPosition) < w.nCount ? w.au16SortedIndexes[w.nPosition] : 0;
        const bool bEntry = static_cast<U32>(w.nPosition) < w.nCount;
        T_NAV_EDIT_vClose();
        if (!bEntry) T_NAV_EDIT_vClick(TRUE);
        else if (bLake) s_vCallLake(index);
        else if (w.pSelect != nullptr) w.pSelect(index);
        else T_NAV_EDIT_vClick(TRUE);
      }
      return TRUE;
    case CURSOR_WEST:
      // Left changes the order on the sort row; on an entry it has no meaning and is refused.
      if (w.nPosition >= 0) return s_vRefused(), TRUE;
      if (bLake) {
        if (w.eSortByLakeList == 0) return s_vRefused(), TRUE;
        w.eSortByLakeList = static_cast<NAV_LAKELIST_SORT_ORDER>(w.eSortByLakeList - 1);
        w.nCount = T_NAV_EDIT_vGetSortedLakeLists(w.eSortByLakeList, w.au16SortedIndexes, s_u32LakeType());
      } else {
        if (w.eSortBy == NAV_WPT_SORT_BY_NAME) return s_vRefused(), TRUE;
        w.eSortBy = w.eSortBy == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_NAME : NAV_WPT_SORT_BY_TIME;
        H_DATABASE_bUpdateValueU32(FCID("SNWS"), w.eSortBy, 2);
        s_vRebuildWaypoints();
      }
      T_NAV_EDIT_vClick(TRUE);
      return TRUE;
    default:
      return TRUE;
  }
}

BOOLEAN T_NAV_EDIT_bSelectRouteKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  RTE_SEL& r = s_RteSel;
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vClose();
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  // The highest position allowed: the direction row when it exists, else the first route.
  const S32 first = r.bAskDirection ? -1 : 0;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (r.nPosition <= first) return s_vRefused(), TRUE;
      r.nPosition--;
      if (r.nPosition < r.nTop) r.nTop = r.nPosition;
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_SOUTH:
      if (r.nPosition >= static_cast<S32>(r.nCount) - 1) return s_vRefused(), TRUE;
      r.nPosition++;
      // Eight rows are shown, the direction row among them. Example: position 7 with top -1 is
      // past -1 + 7 = 6, so the top becomes 0 and the direction row scrolls out.
      if (r.nPosition > r.nTop + 7) r.nTop = r.nPosition - 7;
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_EAST:
      if (r.nPosition < 0) {
        // On the direction row right selects Reverse and left Forward. Pressing towards the
        // direction already chosen is refused.
        if (r.bReverse) return s_vRefused(), TRUE;
        r.bReverse = TRUE;
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
      }
      if (r.pConfirmation != nullptr) {
        s_vAsk(r.pConfirmation, r.nLang, T_NAV_vSRCancel, T_NAV_vSRSelect);
        return TRUE;
      }
      T_NAV_vSRSelect();
      return TRUE;
    case CURSOR_WEST:
      if (r.nPosition < 0 && r.bReverse) {
        r.bReverse = FALSE;
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
      }
      return s_vRefused(), TRUE;
    default:
      return TRUE;
  }
}

BOOLEAN T_NAV_EDIT_bSelectTWRPointKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  TWR_POINT_SEL& p = s_TwrPointSel;
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vClose();
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  const S32 last = static_cast<S32>(p.nCount) - 1;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (p.nPosition <= -1) return s_vRefused(), TRUE;
      p.nPosition--;
      if (p.nPosition < p.nTop) p.nTop = p.nPosition;
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_SOUTH:
      if (p.nPosition >= last) return s_vRefused(), TRUE;
      p.nPosition++;
      if (p.nTop < 0 && p.nPosition > NAV_SELECT_ROWS - 1) p.nTop = 0;
      if (p.nTop >= 0) s_vFollowTop(p.nPosition, &p.nTop, NAV_SELECT_ROWS);
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_EAST: {
      if (p.nPosition < 0) {
        const U32 next = p.eSortBy + 1;
        // Allows orders up to 6 when connected and up to 5 otherwise. Example: from 5 the next is
        // 6; connected 6 + 0 is below 7 and is taken, unconnected 6 + 1 = 7 is refused.
        if (next + (p.bVectroConnected ? 0 : 1) >= 7) return s_vRefused(), TRUE;
        p.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(next);
        H_DATABASE_bUpdateValueU32(FCID("SNWS"), p.eSortBy, 2);
        // The entries change with the order here, but the selection stays on the sort row, so no
        // position has to be corrected.
        s_vRebuildPoints();
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
      }
      ST_POINT_TYPE_INDEX* pEntry = s_pChosenPoint();
      // The action list opens for a waypoint, with the motor connected and the caller's consent.
      // Other points go straight to the confirmation or the callback.
      if (pEntry != nullptr && pEntry->nType == TWR_POINT_TYPE_WPT && p.bVectroConnected && p.bAllowFlyoutPositionMenu) {
        // Remembers the point list as the state behind the action list.
        T_NAV_EDIT_vSetSavedState(NAV_EDIT_SELECT_TWR_POINT);
        p.bVectroConnected = s_u32Fetch(FCID("IPNE"), 0) != 0 ? TRUE : FALSE;
        s_TwrPointSelAction = TWR_POINT_SEL_ACTION{};
        // The third action, "Circle", is offered for version 3 alone. The count limits both the
        // keys and the rows drawn.
        s_TwrPointSelAction.nCount = T_NAV_bIsVectroVersion3() ? 3 : 2;
        s_TwrPointSelAction.pSelect = T_NAV_vGoToSelectedAction;
        s_TwrPointSelAction.nLang = p.nLang;
        T_NAV_EDIT_vSetState(NAV_EDIT_SELECT_TWR_POINT_ACTION);
        T_NAV_EDIT_vClick(TRUE);
        return TRUE;
      }
      if (p.pConfirmation != nullptr) {
        // The message box takes functions without a result, so a small lambda drops the BOOLEAN
        // that T_NAV_vSelectTWRPoint returns.
        s_vAsk(p.pConfirmation, p.nLang, T_NAV_vSWCancel, []() { T_NAV_vSelectTWRPoint(); });
        return TRUE;
      }
      T_NAV_vSelectTWRPoint();
      return TRUE;
    }
    case CURSOR_WEST:
      // Left works on the sort row and stops at order 0, which is "Name".
      if (p.nPosition >= 0 || p.eSortBy == 0) return s_vRefused(), TRUE;
      p.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(p.eSortBy - 1);
      H_DATABASE_bUpdateValueU32(FCID("SNWS"), p.eSortBy, 2);
      s_vRebuildPoints();
      T_NAV_EDIT_vClick(TRUE);
      return TRUE;
    default:
      return TRUE;
  }
}

BOOLEAN T_NAV_EDIT_bSelectTWRPointActionKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  TWR_POINT_SEL_ACTION& a = s_TwrPointSelAction;
  // Left leaves the action list as EXIT does, without an action being chosen; the click here is
  // for EXIT.
  if (pMsg->key == KEY_BIT_EXIT || pMsg->cursor == CURSOR_WEST) {
    T_NAV_EDIT_vResetState_PointAction();
    if (pMsg->key == KEY_BIT_EXIT) T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (a.nPosition <= 0) return s_vRefused(), TRUE;
      a.nPosition--;
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_SOUTH:
      if (a.nPosition >= static_cast<S32>(a.nCount) - 1) return s_vRefused(), TRUE;
      a.nPosition++;
      s_vMoved(pMsg);
      return TRUE;
    case CURSOR_EAST:
      if (a.pConfirmation != nullptr) {
        s_vAsk(s_TwrPointSel.pConfirmation, a.nLang, T_NAV_vSWCancel, []() { T_NAV_vSelectTWRPointAction(); });
        return TRUE;
      }
      T_NAV_vSelectTWRPointAction();
      return TRUE;
    default:
      return TRUE;
  }
}

// ---- Titles and entry texts

const char* T_NAV_EDIT_pcListTitle(DB_TEXT_TABLE pTitle, U32 u32Language) {
  const char* pc = T_NAV_EDIT_pcText(pTitle, u32Language);
  // The first entry of the table is the English text, so a title is recognised in whatever
  // language is shown. A missing table compares as an empty text and keeps the title found above.
  const char* en = pTitle != nullptr && pTitle[0] != nullptr ? pTitle[0] : "";
  if (std::strcmp(en, "Select Waypoint To Move Cursor To") == 0 || std::strcmp(en, "Select Point To Cursor To") == 0)
    return T_NAV_EDIT_pcText(Cursor_To, u32Language);
  if (std::strcmp(en, "Select Waypoint to Go To") == 0 || std::strcmp(en, "Select Point to Go To") == 0)
    return T_NAV_EDIT_pcText(GoTo_, u32Language);
  if (std::strcmp(en, "Select Waypoint to Target") == 0) return T_NAV_EDIT_pcText(Target, u32Language);
  return pc;
}

// Writes the text of entry k, or an empty text when k is outside the list. Lake names come out as
// 8-bit text and waypoint names as the store gives them, which is why s_vWptText converts just the
// first kind.
void T_NAV_EDIT_vWptSelEntryText(U32 k, char* pcOut, U32 u32Size) {
  EDIT_LOCK lock;
  if (u32Size == 0) return;
  pcOut[0] = 0;
  if (k >= s_WptSel.nCount || s_WptSel.au16SortedIndexes == nullptr) return;
  const U16 index = s_WptSel.au16SortedIndexes[k];
  if (s_bLakeListMode || s_bQBLakeListMode) {
    char name[NAV_LAKE_NAME_CHARS + 1];
    s_vLakeName(index, s_u32LakeType(), name, sizeof name);
    // "(HD)" marks high-definition lakes in the letter groups; in the Hi-Def group it would stand
    // on each entry and is left out. Long names do without it: 36 characters still get the mark,
    // since 36 + 3 = 39, and 37 do not.
    const bool bHD = s_bLakeListMode && s_WptSel.eSortByLakeList != NAV_LAKELIST_SORT_BY_HI_DEF &&
                     NAV_SEAM(U_CHART_GENERIC_bLakeListIsHiDef)(index) && std::strlen(name) + 3 <= 39;
    std::snprintf(pcOut, u32Size, bHD ? "%s (HD)" : "%s", name);
    return;
  }
  ST_POINT_TYPE_INDEX e{};
  // A waypoint index is wrapped as a point entry so that the point list's naming function can be
  // used for it.
  e.nIndex = index;
  e.nType = TWR_POINT_TYPE_WPT;
  T_NAV_vGetTwrPointName(&e, pcOut, static_cast<int>(u32Size), FALSE);
}

void T_NAV_EDIT_vTwrPointSelEntryText(U32 k, char* pcOut, U32 u32Size) {
  EDIT_LOCK lock;
  if (pcOut == nullptr || u32Size == 0) return;
  pcOut[0] = 0;
  if (k >= s_TwrPointSel.nCount || s_TwrPointSel.atSortedList == nullptr) return;
  T_NAV_vGetTwrPointName(&s_TwrPointSel.atSortedList[k], pcOut, static_cast<int>(u32Size), TRUE);
}

// ---- Drawing (y grows upwards)

namespace {

const char* const to_start[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("to start");
const char* const Waypoints[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Waypoints");

const FONT_DEF* s_pFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}
const FONT_DEF* s_pBold(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// 8-bit text (names from the card, formatted numbers) shown in the current width.
void s_vToScreen(char* pcOut, U32 u32Size, const char* pcNarrow) {
  // The conversion is given the full buffer size because 16-bit text needs two bytes for each
  // character.
  if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vAscii2Unicode(pcOut, pcNarrow, u32Size, FALSE);
  else std::snprintf(pcOut, u32Size, "%s", pcNarrow);
}

// The choices of a row drawn as a selection box while the row is selected: their texts, how
// many the row offers, how many decide the box's width (with its least width) and the current
// one.
struct ROW_CHOICES {
  const char* const (*pTexts)[DB_LANGUAGE_COUNT];
  U32 nOffered;
  // Counts from the first choice. Choices beyond it do not widen the box, and it may be larger
  // than nOffered, as s_s32ChoicesWidth stops at the smaller of the two.
  U32 nMeasured;
  U32 nLeastWidth;
  U32 nCurrent;
};

// The selection box of a row: as wide as the widest measured choice (at least the least width)
// plus 64, its left edge at x; the choice centred in it with the arrows of the steps left.
// The box's width.
S32 s_s32ChoicesWidth(const ROW_CHOICES& c, U32 u32Lang) {
  // Example: a least width of 120 and a widest text of 90 pixels give a box of 120 + 64 = 184.
  U32 widest = c.nLeastWidth;
  for (U32 k = 0; k < c.nMeasured && k < c.nOffered; k++) {
    const U32 w = G_STRING_u32GetWidth(s_pBold(), T_NAV_EDIT_pcText(c.pTexts[k], u32Lang));
    if (w > widest) widest = w;
  }
  return static_cast<S32>(widest) + 64;
}
void s_vSelectionBox(BITMAP* pBitmap, const ROW_CHOICES& c, U32 u32Lang, S32 x, S32 y) {
  DB_TEXT_TABLE list[7] = {};
  // Limited to the local table, which holds as many entries as the longest list of choices.
  const U32 n = c.nOffered < 7 ? c.nOffered : 7;
  for (U32 k = 0; k < n; k++) list[k] = c.pTexts[k];
  M_SELECTION_BOX_PARAMETERS p = {};
  p.pSelectionList = list;
  p.numberSelections = n;
  const U32 S = static_cast<U32>(s_s32ChoicesWidth(c, u32Lang));
  // A current choice outside the offered ones is drawn as the first, so the control does not index
  // past its list.
  U_MENU_vDrawControlSelectionBox(pBitmap, POINT{x, y}, static_cast<U8>(c.nCurrent < n ? c.nCurrent : 0), &p, S, 30,
                                  gCOLOR_pcolColorTable[238]);
}

// What the shared drawing needs from either list. The waypoint, lake and point lists each fill
// one, so s_vDrawList does not touch their records except through pfnText.
struct LIST_VIEW {
  S32 nPosition, nTop;
  U32 nCount;
  const char* pcSortLabel;
  ROW_CHOICES sort;
  U32 nLang;
  DB_TEXT_TABLE pTitle;
  U32 u32MenuWidth;  // the list's menu width before the entries widen the window
};

// The entries shown: the first and how many rows they may take below the sort row.
void s_vVisible(const LIST_VIEW& v, S32* pFirst, S32* pRows) {
  *pFirst = v.nTop < 0 ? 0 : v.nTop;
  *pRows = v.nTop < 0 ? NAV_SELECT_ROWS - 1 : NAV_SELECT_ROWS;
}

// The shared frame of the lists: title bar, sort row, rows, the selected row's frame and arrow,
// the footer arrows. Entry texts come from pfnText (already in the screen's width).
struct LIST_PLACE {
  // Returned by s_vDrawList so that the detail panel can be hung under the window with the same
  // left edge and width.
  S32 X;
  U32 width;
  S32 bottom;
};
LIST_PLACE s_vDrawList(BITMAP* pBitmap, const LIST_VIEW& v, S32 rowPitch, void (*pfnText)(U32 k, char* pc, U32 size)) {
  const FONT_DEF* f = s_pFont();
  const FONT_DEF* fb = s_pBold();
  const U32 menuWidth = v.u32MenuWidth > 1000 ? 1000 : v.u32MenuWidth;
  U32 width = menuWidth + 1;
  char text[96];
  S32 firstEntry = 0, rows = 0;
  s_vVisible(v, &firstEntry, &rows);
  // Only the entries on screen are measured, so the window can change its width while scrolling.
  // The 40 pixels leave room for the margin and the arrow.
  for (S32 k = firstEntry; k < firstEntry + rows && static_cast<U32>(k) < v.nCount; k++) {
    pfnText(static_cast<U32>(k), text, sizeof text);
    const U32 w = G_STRING_u32GetWidth(f, text) + 40;
    if (w > width) width = w;
  }
  if (width > 1000) width = 1000;
  const S32 o = static_cast<S32>(NAV_SEAM(T_INFO_u32XOrigin)());
  // Centres the menu width, not the widened window, so long entries make the window grow to the
  // right. Example: origin 0 and menu width 268 give (1024 - 268) / 2 - 1 = 377. The next two
  // lines push it back onto the screen.
  S32 X = o + (1024 - static_cast<S32>(menuWidth) - o) / 2 - 1;
  if (X + static_cast<S32>(width) > 1023) X = 1023 - static_cast<S32>(width);
  if (X < 0) X = 0;
  const bool bBelow = static_cast<U32>(firstEntry + rows) < v.nCount;
  // The hint at the foot adds 24 pixels: 398 against 374 with the sort row, 384 against 360
  // without. Each pair of body and bottom adds up to 559, so the top edge stays fixed below the
  // title bar and the window grows downwards.
  const S32 body = v.nTop < 0 ? (bBelow ? 398 : 374) : (bBelow ? 384 : 360);
  const S32 bottom = v.nTop < 0 ? (bBelow ? 161 : 185) : (bBelow ? 175 : 199);
  // Body and title bar (38 pixels at the top of the screen).
  T_NAV_EDIT_vFill(pBitmap, 238, X, bottom, width, static_cast<U32>(body));
  T_NAV_EDIT_vBox(pBitmap, 32, X, bottom, width, static_cast<U32>(body));
  T_NAV_EDIT_vFill(pBitmap, 239, X, 561, width, 39);
  T_NAV_EDIT_vBox(pBitmap, 32, X, 561, width, 39);
  T_NAV_EDIT_vText(pBitmap, 35, X + 10, 572, fb, T_NAV_EDIT_pcListTitle(v.pTitle, v.nLang));
  S32 y = bottom + body;  // the top of the body
  if (v.nTop < 0) {
    // The sort row is 54 pixels high, more than an entry, to hold the selection box. From here y
    // is the lower edge of the row being drawn.
    y -= 54;
    T_NAV_EDIT_vText(pBitmap, 35, X + 10, y + 20, f, v.pcSortLabel);
    if (v.nPosition < 0) {
      // The selection box with the order, centred in the window.
      T_NAV_EDIT_vRowFrame(pBitmap, X + 1, y, width - 2, 54);
      // Centred, but never over the label: its left arrow starts 8 pixels right of "Sort By".
      const S32 S = s_s32ChoicesWidth(v.sort, v.nLang);
      const S32 labelEnd = X + 10 + static_cast<S32>(G_STRING_u32GetWidth(f, v.pcSortLabel)) + 8;
      S32 xBox = X + (static_cast<S32>(width) - S) / 2;
      if (xBox < labelEnd) xBox = std::min(labelEnd, X + static_cast<S32>(width) - 4 - S);
      s_vSelectionBox(pBitmap, v.sort, v.nLang, xBox, y + 16);
    } else {
      // nCurrent can index the texts directly because s_tSortChoices has already brought it into
      // range.
      const char* pcValue = T_NAV_EDIT_pcText(v.sort.pTexts[v.sort.nCurrent], v.nLang);
      const S32 wv = static_cast<S32>(G_STRING_u32GetWidth(fb, pcValue));
      T_NAV_EDIT_vText(pBitmap, 35, X + static_cast<S32>(width) - 10 - wv, y + 20, fb, pcValue);
    }
    T_NAV_EDIT_vLine(pBitmap, 236, X + 11, y, X + static_cast<S32>(width) - 12, y);
  }
  for (S32 k = firstEntry; k < firstEntry + rows && static_cast<U32>(k) < v.nCount; k++) {
    y -= rowPitch;
    pfnText(static_cast<U32>(k), text, sizeof text);
    T_NAV_EDIT_vText(pBitmap, 35, X + 10, y + 13, f, text);
    T_NAV_EDIT_vLine(pBitmap, 236, X + 11, y, X + static_cast<S32>(width) - 12, y);
    // On the sort row nPosition is -1 and matches no entry, so no entry is framed.
    if (k == v.nPosition) {
      T_NAV_EDIT_vRowFrame(pBitmap, X + 1, y, width - 2, 40);
      T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Action_Arrow,
                       X + static_cast<S32>(width) - 4 - static_cast<S32>(G_ICON_u32GetWidth(&Yv_Torva_Action_Arrow)),
                       y + 3);
    }
  }
  // The hint points to hidden entries only: up, down or both. A sort row that has scrolled out
  // above entry 0 does not count.
  if (bBelow || firstEntry > 0) {
    const ICON* pHint = firstEntry > 0 && bBelow ? &Yv_Torva_Footer_Both
                        : bBelow                 ? &Yv_Torva_Footer_Down
                                                 : &Yv_Torva_Footer_Up;
    T_NAV_EDIT_vIcon(pBitmap, pHint, X + (static_cast<S32>(width) - static_cast<S32>(G_ICON_u32GetWidth(pHint))) / 2,
                     bottom + 2);
  }
  return LIST_PLACE{X, width, bottom};
}

void s_vWptText(U32 k, char* pc, U32 size) {
  if (s_bLakeListMode || s_bQBLakeListMode) {
    char narrow[64];
    T_NAV_EDIT_vWptSelEntryText(k, narrow, sizeof narrow);
    s_vToScreen(pc, size, narrow);
    return;
  }
  // Waypoint names come from the store in the screen's width already.
  T_NAV_EDIT_vWptSelEntryText(k, pc, size);
}
void s_vPointText(U32 k, char* pc, U32 size) {
  if (k >= s_TwrPointSel.nCount) {
    // Two zero bytes end the text in either character width.
    pc[0] = pc[1] = 0;
    return;
  }
  T_NAV_vGetTwrPointName(&s_TwrPointSel.atSortedList[k], pc, static_cast<int>(size), TRUE);
}

// The point list's menu width: 267, or the widest shown entry's name with " " and "to start".
U32 s_u32PointMenuWidth(const LIST_VIEW& v) {
  U32 menuWidth = 267;
  S32 first = 0, rows = 0;
  s_vVisible(v, &first, &rows);
  const bool bWide = U_WSTRING_bIsUnicodeLanguage();
  // The words are added to each measured name whether or not the entry shows them, so this gives a
  // lower limit for the window; s_vDrawList measures the real texts again.
  for (S32 k = first; k < first + rows && static_cast<U32>(k) < s_TwrPointSel.nCount; k++) {
    char name[96] = {}, text[160] = {};
    // The size passed is two bytes short of the zeroed buffer, which leaves a full 16-bit end mark
    // behind a long name.
    T_NAV_vGetTwrPointName(&s_TwrPointSel.atSortedList[k], name, sizeof name - 2, FALSE);
    NAV_GROUP_vCopyText(text, sizeof text, name);
    NAV_GROUP_vAppendAscii(text, sizeof text, " ", bWide);
    NAV_GROUP_vAppendText(text, sizeof text, T_NAV_EDIT_pcText(to_start, v.nLang));
    const U32 w = G_STRING_u32GetWidth(s_pFont(), text);
    if (w > menuWidth) menuWidth = w;
  }
  return menuWidth;
}

// The panel under a list while an entry is selected: up to four lines (screen texts) from the
// top, each at most the window's width.
void s_vDetailPanel(BITMAP* pBitmap, S32 X, U32 width, S32 top, U32 height, const char* const* lines, U32 n) {
  // The panel hangs down from top, which is the lower edge of the list window. Lines start 26
  // pixels below it and follow 30 apart, so the fourth stands at top - 116, still inside the
  // height of 136.
  T_NAV_EDIT_vFill(pBitmap, 238, X, top - static_cast<S32>(height), width, height);
  T_NAV_EDIT_vBox(pBitmap, 32, X, top - static_cast<S32>(height), width, height);
  for (U32 k = 0; k < n && k < 4; k++)
    if (lines[k] != nullptr) T_NAV_EDIT_vText(pBitmap, 35, X + 10, top - 26 - 30 * static_cast<S32>(k), s_pFont(), lines[k]);
}

// Latitude, longitude (in the user's datum when "SDTM" is set), "Created: time" (without the
// seconds when that line and the date would be wider than the window less 32 pixels) and the
// date of a position and date.
void s_vPositionPanel(BITMAP* pBitmap, S32 X, U32 width, S32 top, const POINT& pt, U32 u32Date, U32 u32Format,
                      U32 u32Lang) {
  POSITION pos{};
  // A position that can't be turned into degrees gives no panel at all, rather than one with wrong
  // numbers.
  if (ENG_bIsError(nv_MeterToDegr(&pt, &pos))) return;
  U32 datum = 0;
  BOOLEAN bDatum = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum, &bDatum, nullptr) && bDatum)
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, static_cast<DATUM_PLANE>(datum));
  char lat[96] = {}, lon[96] = {}, created[200] = {}, sDate[136] = {};
  const NAV_FORMAT_ENUM fmt = static_cast<NAV_FORMAT_ENUM>(u32Format);
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, fmt, u32Lang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, fmt, u32Lang, IPS_SPACE);
  // The test keeps the unsigned subtraction from wrapping on a very narrow window.
  const U32 limit = width > 32 ? width - 32 : 0;
  T_NAV_EDIT_vCreatedTexts(u32Date, u32Lang, s_pFont(), limit, created, sizeof created, sDate, sizeof sDate);
  const char* lines[4] = {lat, lon, created, sDate};
  s_vDetailPanel(pBitmap, X, width, top, 136, lines, 4);
}

ROW_CHOICES s_tSortChoices(U32 u32Current, bool bLake, U32 u32Offered, U32 u32Measured, U32 u32Least) {
  ROW_CHOICES c{bLake ? aSortByChoicesLakeList : aSortByChoices, u32Offered, u32Measured, u32Least, u32Current};
  // Falls back to the first choice when the order is not offered. Example: the waypoint list
  // offers 3 orders, so a stored order of 3 is shown as "Name".
  if (c.nCurrent >= c.nOffered) c.nCurrent = 0;
  return c;
}

}  // namespace

void T_NAV_vSelectWaypointRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  // Taken after RES_NAV_EDIT, the same order as when the lake list is built. Keeping one order
  // prevents two tasks from each waiting for the other's lock.
  DATA_LOCK data;
  if (pBitmap == nullptr) return;
  const WPT_SEL& w = s_WptSel;
  const bool bLake = s_bLakeListMode || s_bQBLakeListMode;
  // The orders the sort row steps through: name, time and distance; the letter groups, with
  // "Hi-Def" on the lake-chart card.
  const U32 offered = !bLake ? 3u : s_bLakeListMode ? 5u : 4u;
  const U32 current = bLake ? static_cast<U32>(w.eSortByLakeList) : static_cast<U32>(w.eSortBy);
  // At least as wide as the menus.
  const U32 least = NAV_SEAM(T_MENU_u32GetMinMenuWidth)();
  const LIST_VIEW v{w.nPosition, w.nTop, w.nCount, T_NAV_EDIT_pcText(Sort_By, w.nLang),
                    s_tSortChoices(current, bLake, offered, 3, 120), w.nLang, T_NAV_EDIT_pGetTitle(),
                    least > 268 ? least : 268};
  const LIST_PLACE at = s_vDrawList(pBitmap, v, 40, s_vWptText);
  // On the sort row or in an empty group there is no entry to describe, so the panel is left out.
  if (w.nPosition < 0 || static_cast<U32>(w.nPosition) >= w.nCount) return;
  const U16 index = w.au16SortedIndexes[w.nPosition];
  if (s_bLakeListMode) {
    // The lake-chart card's county and size.
    char a[2 * 64 + 2] = {}, b[2 * 64 + 2] = {};
    const char* i1 = NAV_SEAM(U_CHART_GENERIC_pcLakeListGetInfo1)(index);
    const char* i2 = NAV_SEAM(U_CHART_GENERIC_pcLakeListGetInfo2)(index);
    char n1[64] = {}, n2[64] = {};
    // A missing text is shown as an empty line, and a long one is cut to the buffer.
    std::snprintf(n1, sizeof n1, "%s", i1 != nullptr ? i1 : "");
    std::snprintf(n2, sizeof n2, "%s", i2 != nullptr ? i2 : "");
    s_vToScreen(a, sizeof a, n1);
    s_vToScreen(b, sizeof b, n2);
    const char* lines[2] = {a, b};
    s_vDetailPanel(pBitmap, at.X, at.width, at.bottom, 72, lines, 2);
  } else if (!s_bQBLakeListMode) {
    // Waypoints alone come here: lakes of the type 0 card were handled above, and those of the
    // other card have no detail panel.
    ST_POINT_TYPE_INDEX e{};
    e.nIndex = index;
    U32 date = 0;
    POINT pt{};
    T_NAV_vGetTwrPointDateTime(&e, &date, &pt);
    s_vPositionPanel(pBitmap, at.X, at.width, at.bottom, pt, date, w.ePosFormat, w.nLang);
  }
}

void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  DATA_LOCK data;
  if (pBitmap == nullptr) return;
  const TWR_POINT_SEL& p = s_TwrPointSel;
  // The six orders, and the recorded tracks' while the motor is connected.
  const U32 offered = p.bVectroConnected ? 7u : 6u;
  LIST_VIEW v{p.nPosition, p.nTop, p.nCount, T_NAV_EDIT_pcText(Sort_By, p.nLang),
              s_tSortChoices(static_cast<U32>(p.eSortBy), false, offered, offered, 0), p.nLang,
              T_NAV_EDIT_pGetTitle(), 267};
  // The view is built first with a stand-by width of 267, since s_u32PointMenuWidth needs its top
  // and count to find the entries on screen.
  v.u32MenuWidth = s_u32PointMenuWidth(v);
  NAV_SEAM(T_MENU_vDrawMaskBackground)(pBitmap);
  const LIST_PLACE at = s_vDrawList(pBitmap, v, 40, s_vPointText);
  if (p.nPosition >= 0 && static_cast<U32>(p.nPosition) < p.nCount) {
    U32 date = 0;
    POINT pt{};
    T_NAV_vGetTwrPointDateTime(&p.atSortedList[p.nPosition], &date, &pt);
    s_vPositionPanel(pBitmap, at.X, at.width, at.bottom, pt, date, p.ePosFormat, p.nLang);
  }
  // In the action state the point list is drawn first as the background, with its selected point
  // still framed and described.
  if (T_NAV_EDIT_eGetState() != NAV_EDIT_SELECT_TWR_POINT_ACTION) return;
  // The action list over the point list, the screen masked again between them.
  NAV_SEAM(T_MENU_vDrawMaskBackground)(pBitmap);
  const FONT_DEF* f = s_pFont();
  const TWR_POINT_SEL_ACTION& a = s_TwrPointSelAction;
  // Limited to the number of texts in aActions, which the loops below index.
  const U32 n = a.nCount > 3 ? 3 : a.nCount;
  const S32 circle = static_cast<S32>(G_ICON_u32GetWidth(&Pattern_Menu_Asset_Circle_White));
  const S32 arrow = static_cast<S32>(G_ICON_u32GetWidth(&Yv_Torva_Action_Arrow));
  U32 width = 0;
  for (U32 k = 0; k < n; k++) {
    // The row for "Circle" also carries an icon, so it needs the icon's width and a gap of 10 on
    // top of the usual 60.
    const U32 w = G_STRING_u32GetWidth(f, T_NAV_EDIT_pcText(aActions[k], a.nLang)) + 60 +
                  (k == 2 ? static_cast<U32>(circle) + 10 : 0u);
    if (w > width) width = w;
  }
  // The window keeps its right edge 20 pixels from the end of the screen and grows to the left
  // with the widest text.
  const S32 X = 1023 - static_cast<S32>(width) - 20;
  const S32 top = 520;
  T_NAV_EDIT_vFill(pBitmap, 238, X, top - 40 * static_cast<S32>(n), width, 40 * n);
  T_NAV_EDIT_vBox(pBitmap, 32, X, top - 40 * static_cast<S32>(n), width, 40 * n);
  for (U32 k = 0; k < n; k++) {
    // Rows run downwards from 520: with three actions their lower edges are at 480, 440 and 400,
    // the last being the bottom of the box.
    const S32 y = top - 40 * static_cast<S32>(k + 1);
    T_NAV_EDIT_vText(pBitmap, 35, X + 10, y + 13, f, T_NAV_EDIT_pcText(aActions[k], a.nLang));
    const bool bSelected = static_cast<S32>(k) == a.nPosition;
    const S32 arrowX = X + static_cast<S32>(width) - 4 - arrow;
    // Placed left of where the arrow would stand, selected or not, so the icon does not move when
    // the selection does.
    if (k == 2) T_NAV_EDIT_vIcon(pBitmap, &Pattern_Menu_Asset_Circle_White, arrowX - 10 - circle, y + 3);
    if (bSelected) {
      T_NAV_EDIT_vRowFrame(pBitmap, X + 1, y, width - 2, 40);
      T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Action_Arrow, arrowX, y + 3);
    }
  }
}

// The route list in the look of the track list: the title box, a list box of eight rows 32
// pixels apart from y 372 (the direction row first while it is shown), the scroll tab, and for
// the selected route the information box with its creation and its number of waypoints.
void T_NAV_vSelectRouteRender(BITMAP* pBitmap) {
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  const RTE_SEL& r = s_RteSel;
  const U32 L = r.nLang;
  const FONT_DEF* f = s_pBold();
  T_NAV_vDrawTitleBoxString(pBitmap, T_NAV_EDIT_pcListTitle(T_NAV_EDIT_pGetTitle(), L));
  POINT a{455, 109};
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[128], &a, 274, 296, 4);
  T_NAV_EDIT_vBox(pBitmap, 131, 456, 110, 272, 294);
  T_NAV_EDIT_vBox(pBitmap, 131, 457, 111, 270, 292);
  T_NAV_EDIT_vFill(pBitmap, 129, 458, 112, 268, 290);
  const S32 first = r.bAskDirection ? -1 : 0;
  // Keeps the top from falling above the first row that exists; without a direction row that is
  // entry 0.
  const S32 top = r.nTop < first ? first : r.nTop;
  const S32 count = static_cast<S32>(r.nCount > NAV_MAX_ROUTES ? NAV_MAX_ROUTES : r.nCount);
  // The arrows of the tab show whether rows are hidden above and below. Example: 10 routes with
  // top -1 show -1 to 6, and since -1 + 8 = 7 is below 10 there is more to come.
  T_NAV_vDrawScrollTab(pBitmap, 727, 110, 40, top > first ? TRUE : FALSE, top + 8 < count ? TRUE : FALSE);
  // Held to the end of the function, because the pointers from T_NAV_pGetRoute lead into the store
  // and are read while drawing.
  DATA_LOCK data;
  for (S32 k = 0; k < 8; k++) {
    const S32 index = top + k;
    // Stops after the last route, leaving the remaining rows of the box empty.
    if (index >= count) break;
    const S32 y = 372 - 32 * k;
    const bool bSelected = index == r.nPosition;
    if (bSelected) {
      POINT frame{462, y - 3};
      G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &frame, 260, 29, 3);
      T_NAV_EDIT_vFill(pBitmap, 128, 463, y - 2, 258, 27);
    }
    if (index < 0) {
      // "Direction": a selection box while selected, else the chosen direction at the right.
      T_NAV_EDIT_vText(pBitmap, 131, 468, y + 3, f, T_NAV_EDIT_pcText(Direction, L));
      const ROW_CHOICES c{aDirectionChoices, 2, 2, 0, r.bReverse ? 1u : 0u};
      if (bSelected) {
        // The box grows to the left from x 716, the same right edge at which the plain text ends
        // when the row is not selected.
        s_vSelectionBox(pBitmap, c, L, 716 - s_s32ChoicesWidth(c, L), y - 1);
      } else {
        const char* pc = T_NAV_EDIT_pcText(aDirectionChoices[c.nCurrent], L);
        T_NAV_EDIT_vText(pBitmap, 131, 716 - static_cast<S32>(G_STRING_u32GetWidth(f, pc)), y + 3, f, pc);
      }
      continue;
    }
    if (bSelected) T_NAV_EDIT_vIcon(pBitmap, &Yv_Torva_Selection_Arrow_Right, 704, y);
    const ROUTE* pRoute = T_NAV_pGetRoute(r.au16SortedIndexes[index]);
    // A route the store no longer gives leaves its row without a name; the other rows keep their
    // places.
    if (pRoute == nullptr) continue;
    char name[sizeof pRoute->sName + 2] = {};  // ends in two zero bytes in either width
    std::memcpy(name, pRoute->sName, sizeof pRoute->sName);
    POINT at{468, y};
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, gCOLOR_pcolColorTable[131], &at, f, name);
  }
  // The information box belongs to a selected route, so it is left out on the direction row.
  if (r.nPosition < 0 || r.nPosition >= count) return;
  const ROUTE* pRoute = T_NAV_pGetRoute(r.au16SortedIndexes[r.nPosition]);
  if (pRoute == nullptr) return;
  a = POINT{401, 7};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &a, 382, 78, 6);
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[131], &a, 382, 78, 6);
  // The creation time and the point count are read from the store at each drawing, not from the
  // list's record.
  T_NAV_EDIT_vInfoLines(pBitmap, pRoute->u32DateTime, pRoute->nCount, Waypoints, L, 22, 52);
}
