// The data manager's search.
#include "nav/manager/tree/t_nav_group_search.h"

#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/tree/t_nav_group_sort.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_route.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"

namespace {

// Runs the data manager's search, from the criteria form to the list of hits. Each form fills
// shared row buffers and opens one edit window; its update callback turns the typed text into
// criteria, and its save callback runs the search. The run copies the criteria into a static
// record, walks the group tree from the root and writes each hit with its parent and grandparent
// into the manager's list arrays. The result handlers use those parallel arrays to show paths,
// jump to a hit or delete it, and leaving the search blanks the parents and returns to browsing.
NAV_GROUP_MANAGER& g = g_NavGroup;

NAV_GROUP_TEXT s_txtByName = U_WSTRING_ENGLISH_TEXTS("Search By Name");
NAV_GROUP_TEXT s_txtByDate = U_WSTRING_ENGLISH_TEXTS("Search By Date");
NAV_GROUP_TEXT s_txtByDistance = U_WSTRING_ENGLISH_TEXTS("Search By Distance");
NAV_GROUP_TEXT s_txtByIcon = U_WSTRING_ENGLISH_TEXTS("Search By Icon");
NAV_GROUP_TEXT s_txtByCategory = U_WSTRING_ENGLISH_TEXTS("Search By Icon Category");
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtIcon = U_WSTRING_ENGLISH_TEXTS("Icon");
NAV_GROUP_TEXT s_txtCategory = U_WSTRING_ENGLISH_TEXTS("Category");
NAV_GROUP_TEXT s_txtEnter = U_WSTRING_ENGLISH_TEXTS("Enter");
NAV_GROUP_TEXT s_txtMDY = U_WSTRING_ENGLISH_TEXTS("mm/dd/yy");
NAV_GROUP_TEXT s_txtDMY = U_WSTRING_ENGLISH_TEXTS("dd.mm.yy");
NAV_GROUP_TEXT s_txtYMD = U_WSTRING_ENGLISH_TEXTS("yy.mm.dd");
NAV_GROUP_TEXT s_txtMinSm = U_WSTRING_ENGLISH_TEXTS("Dist. Min (sm)");
NAV_GROUP_TEXT s_txtMaxSm = U_WSTRING_ENGLISH_TEXTS("Dist. Max (sm)");
NAV_GROUP_TEXT s_txtMinKm = U_WSTRING_ENGLISH_TEXTS("Dist. Min (km)");
NAV_GROUP_TEXT s_txtMaxKm = U_WSTRING_ENGLISH_TEXTS("Dist. Max (km)");
NAV_GROUP_TEXT s_txtMinNm = U_WSTRING_ENGLISH_TEXTS("Dist. Min (nm)");
NAV_GROUP_TEXT s_txtMaxNm = U_WSTRING_ENGLISH_TEXTS("Dist. Max (nm)");
NAV_GROUP_TEXT s_txtDone = U_WSTRING_ENGLISH_TEXTS("Done");
NAV_GROUP_TEXT s_txtResults = U_WSTRING_ENGLISH_TEXTS("Search Results");
NAV_GROUP_TEXT s_txtConfirmDeletion = U_WSTRING_ENGLISH_TEXTS("Confirm deletion");
NAV_GROUP_TEXT s_txtUsedInRoute = U_WSTRING_ENGLISH_TEXTS("Waypoint cannot be deleted because it is used in a route");
NAV_GROUP_TEXT s_txtAll = U_WSTRING_ENGLISH_TEXTS("All");
NAV_GROUP_TEXT s_txtEnvironment = U_WSTRING_ENGLISH_TEXTS("Environment");
NAV_GROUP_TEXT s_txtFish = U_WSTRING_ENGLISH_TEXTS("Fish");
NAV_GROUP_TEXT s_txtRecreation = U_WSTRING_ENGLISH_TEXTS("Recreation");
NAV_GROUP_TEXT s_txtNavigation = U_WSTRING_ENGLISH_TEXTS("Navigation");
NAV_GROUP_TEXT s_txtSupplies = U_WSTRING_ENGLISH_TEXTS("Supplies");
NAV_GROUP_TEXT s_txtAlerts = U_WSTRING_ENGLISH_TEXTS("Alerts");
NAV_GROUP_TEXT s_txtGeometry = U_WSTRING_ENGLISH_TEXTS("Geometry");
NAV_GROUP_TEXT s_txtIceFishing = U_WSTRING_ENGLISH_TEXTS("Ice Fishing");
// The order is fixed: the row's value is both the index into this list and the category number
// given to s_bInCategory, where 0 ("All") matches everything.
DB_TEXT_TABLE s_StringListIconCategory[NAV_ICON_CATEGORIES] = {
    s_txtAll, s_txtEnvironment, s_txtFish, s_txtRecreation, s_txtNavigation,
    s_txtSupplies, s_txtAlerts, s_txtGeometry, s_txtIceFishing};

// These stand in for an icon number on items that carry none, so the category search can look them
// up like icons. They lie above 82, the highest icon the form accepts, so a group's key cannot
// equal an icon chosen there.
constexpr U8 KEY_GROUP = 200, KEY_ROUTE = 201, KEY_TRACK = 202, KEY_ROVELO = 203;

SEARCHBY_MENU_MODE s_SearchbyFlag = SEARCHBY_NAME;
U8 s_SearchbyIconCategoryFlag = 0;
SEARCHBYMODE s_WindowData = {};    // what the open form holds
// Kept apart from s_WindowData because the form holds its date as 8-bit text, while the comparison
// needs it in the current language's form.
SEARCHBYMODE s_pSearchByMode = {};  // the running search's criteria
// Rows, window and text buffers are static because the edit window is given pointers to them and
// they must outlive the function that opens it. All the forms share them, so each form writes its
// rows anew.
EDIT_FIELD s_aRows[4];
POPUP_EDIT_WINDOW s_Window;
char s_aText1[40], s_aText2[40];  // the forms' text rows (either width)
U8 s_u8Icon = 0, s_u8Category = 0;

// Holds RES_NAV_DATA for the enclosing scope, so early returns release it too.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
bool s_bCjk(void) {
  const int l = nCurrentLanguage();
  return l == LANGUAGE_KOREAN || l == LANGUAGE_SIMPLIFIED_CHINESE || l == LANGUAGE_TRADITIONAL_CHINESE;
}
// Falls back to the default both when the fetch fails and when the stored item is flagged invalid,
// so callers need no check of their own.
U32 s_u32Item(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return u32Default;
  return v;
}

// Call this last, once s_aRows and the text buffers are filled, since it opens the window on them.
// The mode travels in u32Index and tells the update callback which criterion to read.
void s_vOpen(DB_TEXT_TABLE title, S32 s32Height, SEARCHBY_MENU_MODE eMode) {
  s_SearchbyFlag = eMode;
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.window.strTitle = title;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the window in the part of the 1024 by 600 screen right of the origin. With origin 0
  // and height 148 the anchor is x = (1024 - 410) / 2 = 307 and y = (600 - 148) / 2 = 226.
  s_Window.window.ptAnchor = POINT{o + (1024 - 410 - o) / 2, (600 - s32Height) / 2};
  s_Window.window.nWidth = 410;
  s_Window.window.nHeight = s32Height;
  s_Window.pEditFields = s_aRows;
  s_Window.pUpdateDataFunc = T_NAV_GROUP_bUpdateSearch;
  s_Window.pSaveFunc = T_NAV_GROUP_vSearchData;
  s_Window.pData = &s_WindowData;
  s_Window.u32Index = eMode;
  T_NAV_GROUP_vOpenEditWindow(&s_Window);
}

EDIT_FIELD s_enterRow(void) {
  return EDIT_FIELD{s_txtEnter, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
}

// A text into a row buffer in the current form.
void s_vRowText(char* pRow, U32 u32Size, const char* pAscii) {
  std::memset(pRow, 0, u32Size);
  NAV_GROUP_vAppendAscii(pRow, u32Size, pAscii, s_bWide());
}

// ---------------------------------------------------------------- matching
U32 s_u32Char(const char* p, U32 i, bool wide) {
  if (wide) return (static_cast<U32>(static_cast<U8>(p[2 * i])) << 8) | static_cast<U8>(p[2 * i + 1]);
  return static_cast<U8>(p[i]);
}
// Folds only A to Z; accented and non-Latin letters come back unchanged and so must match exactly
// in a wide search.
U32 s_u32Lower(U32 c) { return c < 256 && c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

// The candidate's date text: the date part of the record's date, in the current form.
void s_vDateText(U32 u32DateTime, char* pOut, U32 u32Size) {
  char sTime[64] = {}, sDate[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, sTime, sDate, nullptr);
  std::memset(pOut, 0, u32Size);
  NAV_GROUP_vCopyText(pOut, u32Size, sDate);
}

// Category 0 accepts any key, including those of groups, routes and tracks. For the others the key
// must appear in the category's id list.
bool s_bInCategory(U8 u8Icon, U32 u32Category) {
  if (u32Category == 0) return true;
  U16 n = 0;
  const U16* ids = T_NAV_GROUP_pIconCategory(u32Category, &n);
  if (u32Category >= NAV_ICON_CATEGORIES) return false;
  for (U16 i = 0; i < n; i++)
    if (ids[i] == u8Icon) return true;
  return false;
}

// ---------------------------------------------------------------- the walk
struct RESULT_SINK {
  bool bFull = false;
  void vAppend(U16 id, U16 parent, U16 grand) {
    if (g.u16ListCount >= NAV_GROUP_LIST_MAX) {
      bFull = true;
      return;
    }
    const U16 i = g.u16ListCount++;
    g.u16ListIDs[i] = id;
    g.u16CurrentParentID[i] = parent;
    g.u16CurrentGrandParentID[i] = grand;
    g.u16SearchResultListCount = g.u16ListCount;
    if (g.u16ListCount >= NAV_GROUP_LIST_MAX) bFull = true;
  }
};

// Resolves a link to a stored waypoint, or null. Bank 0 is indexed directly, while other banks go
// through a lookup that may give null. Slots of any kind other than saved or MOB are rejected, so
// a stale link does not become a hit.
const WAYPOINT* s_pWaypoint(U16 id) {
  if (!NAV_bIsWaypointLink(id)) return nullptr;
  const WAYPOINT* w = NAV_u32Bank(id) == 0 ? &T_NAV_TWR_pBank0()[NAV_u32Slot(id)]
                                           : T_NAV_TWR_pGetNetworkWaypoint(NAV_u32Slot(id), static_cast<int>(NAV_u32Bank(id)));
  if (w == nullptr || (w->u8Status != NAV_KIND_SAVED && w->u8Status != NAV_KIND_MOB)) return nullptr;
  return w;
}
// The kind byte is checked after the slot is read as a header, because group headers and bodies
// share the same slot type. *pHeader may be written even when the result is false, so use it only
// on true.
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
// A route with neither points nor a date counts as an empty slot. One with a date but no points is
// still a route and can be found by name.
const ROUTE* s_pRoute(U16 id) {
  if (!NAV_bIsRouteLink(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(id & 0x7FF);
  return r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) ? nullptr : r;
}

// Clears the whole record first, so fields the caller does not set, such as the distance, are zero
// and not left from the previous item.
void s_vCandidate(SEARCHBYMODE* c, const char* pName, U32 u32NameField, U32 u32Date, U8 u8Key) {
  *c = SEARCHBYMODE{};
  NAV_GROUP_vCopyName(c->sName, sizeof c->sName, pName, u32NameField);
  s_vDateText(u32Date, c->sDateTime, sizeof c->sDateTime);
  c->u8Icon = u8Key;
}

// A waypoint's candidate and comparison.
bool s_bWaypointMatches(U16 id, SEARCHBY_MENU_MODE eMode) {
  const WAYPOINT* w = s_pWaypoint(id);
  if (w == nullptr) return false;
  SEARCHBYMODE c;
  s_vCandidate(&c, w->sName, sizeof w->sName, w->u32DateTime, w->u8Icon);
  // The boat distance is worked out only for the search that needs it; in the other modes the
  // field stays 0 and is not compared.
  if (eMode == SEARCHBY_DISTANCE) c.fDistance = T_NAV_GROUP_dBoatDistanceNm(w->pt);
  return T_NAV_GROUP_vComparionData(&c, eMode) != FALSE;
}

// One level of the walk: the group, its parent, the body being read and the next item in that
// body. Keeping the position here lets the walk resume a group after finishing a subgroup.
struct FRAME {
  U16 group, parent, body;
  U8 item;
};

// Walks the tree depth first with its own stack instead of recursion. Groups and bodies are marked
// when first entered, so links that form a loop cannot keep it running, and a group linked twice
// is searched only under the first parent reached. Waypoints and routes are not marked, so they
// are listed once for each link that matches. The root itself is not compared, only what it holds.
void s_vWalk(U16 root, SEARCHBY_MENU_MODE eMode) {
  // Static to keep these large tables off the task's stack. They are shared between runs, so the
  // caller must hold the lock, as T_NAV_GROUP_vRunSearch does.
  static std::bitset<NAV_WAYPOINT_SLOTS> s_groups, s_bodies;
  static FRAME s_stack[NAV_WAYPOINT_SLOTS + 1];
  s_groups.reset();
  s_bodies.reset();
  RESULT_SINK sink;
  U32 top = 0;
  auto push = [&](U16 grp, U16 parent) {
    GROUP_HEADER h = {};
    const U32 slot = NAV_u32GroupSlotOf(grp);
    // Each push marks a new slot, so the depth cannot exceed the number of slots and the stack's
    // extra entry is enough. A link that is not a valid header is dropped here.
    if (slot >= NAV_WAYPOINT_SLOTS || s_groups[slot] || !s_bHeader(grp, &h) || top > NAV_WAYPOINT_SLOTS) return;
    s_groups[slot] = true;
    s_stack[top++] = FRAME{grp, parent, h.u16FirstBodyIndex, 0};
  };
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  push(root, NAV_GROUP_NO_ITEM);
  while (top > 0 && !sink.bFull) {
    FRAME& f = s_stack[top - 1];
    GROUP_BODY b = {};
    const U32 bslot = NAV_u32GroupSlotOf(f.body);
    // The group is finished when its chain ends, a link is unreadable, or a body seen before comes
    // up. The seen test applies only at item 0, because a body in progress has already been marked
    // by its own first item.
    if (!NAV_bIsChainLink(f.body) || bslot >= NAV_WAYPOINT_SLOTS || !s_bBody(f.body, &b) ||
        (f.item == 0 && s_bodies[bslot])) {
      top--;
      continue;
    }
    if (f.item == 0) s_bodies[bslot] = true;
    const U16 item = b.u16Item[f.item];
    // Copied before a subgroup can be pushed. For a hit directly in this group, the group is the
    // parent and its own parent the grandparent; for items of the root the grandparent is
    // NAV_GROUP_NO_ITEM.
    const U16 grp = f.group, parent = f.parent;
    // The position moves on before the item is handled, so every continue below and every return
    // from a subgroup goes on with the next item. After item 11 the counter reaches 12, wraps to 0
    // and the next body is taken.
    if (++f.item >= 12) {
      f.item = 0;
      f.body = b.u16NextIndex;
    }
    if (NAV_bIsWaypointLink(item)) {
      if (s_bWaypointMatches(item, eMode)) sink.vAppend(item, grp, parent);
    } else if (NAV_bIsRouteLink(item)) {
      const ROUTE* r = s_pRoute(item);
      if (r == nullptr) continue;
      // A route has no position or icon of its own, so in these modes only its points can match.
      if (eMode != SEARCHBY_DISTANCE && eMode != SEARCHBY_ICON) {
        SEARCHBYMODE c;
        s_vCandidate(&c, r->sName, sizeof r->sName, r->u32DateTime, KEY_ROUTE);
        if (T_NAV_GROUP_vComparionData(&c, eMode)) sink.vAppend(item, grp, parent);
      }
      // The stored count is capped at the array's size before it is used as a loop limit.
      const U32 n = r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount;
      // A route's points are listed with the route as parent and the group as grandparent. Jump
      // and delete rely on this to tell a point in a route from a waypoint in a group.
      for (U32 i = 0; i < n && !sink.bFull; i++)
        if (s_bWaypointMatches(r->anWaypoint[i], eMode)) sink.vAppend(r->anWaypoint[i], item, grp);
    } else if (NAV_bIsGroupLink(item)) {
      GROUP_HEADER h = {};
      const U32 slot = NAV_u32GroupSlotOf(item);
      // An already entered group is skipped before the comparison, so it is not listed a second
      // time either.
      if (slot >= NAV_WAYPOINT_SLOTS || s_groups[slot] || !s_bHeader(item, &h)) continue;
      if (eMode != SEARCHBY_DISTANCE) {
        SEARCHBYMODE c;
        s_vCandidate(&c, h.sName, sizeof h.sName, h.u32DateTime, KEY_GROUP);
        if (T_NAV_GROUP_vComparionData(&c, eMode)) sink.vAppend(item, grp, parent);
      }
      // Pushed whether or not the group itself matched, since its contents are searched in their
      // own right. They are read before the remaining items of the current group.
      if (!sink.bFull) push(item, grp);
    } else if (NAV_bIsTrackLink(item) || NAV_bIsRoveloLink(item)) {
      // Tracks take part in the name, date and category searches only.
      if (eMode == SEARCHBY_DISTANCE || eMode == SEARCHBY_ICON) continue;
      SEARCHBYMODE c;
      if (NAV_bIsTrackLink(item)) {
        // Compares the link's unit bits with this unit's id, so tracks belonging to another unit
        // are passed over. The low six bits then select the header.
        if ((item & 0x17C0) != unit) continue;
        const TRACK_HEADER* t = T_NAV_pGetTrackHeader(item & 0x3F);
        if (t == nullptr || t->u32DateTime == 0) continue;
        s_vCandidate(&c, t->sName, sizeof t->sName, t->u32DateTime, KEY_TRACK);
      } else {
        const ROVELO* v = T_NAV_TWR_pRoveloSlot(item & 0x1FF);
        if (v == nullptr || v->tHeader.u32DateTime == 0) continue;
        s_vCandidate(&c, v->tHeader.sName, sizeof v->tHeader.sName, v->tHeader.u32DateTime, KEY_ROVELO);
      }
      if (T_NAV_GROUP_vComparionData(&c, eMode)) sink.vAppend(item, grp, parent);
    }
  }
}

// The first page of results on screen.
void s_vFirstPage(void) {
  g.u16HighlightIndex = 0;
  g.u16HighLightSearchResultListIndex = 0;
  g.u16FirstShowItemIndexInList = 0;
  const U16 rows = g.u16MaxShowItems != 0 ? g.u16MaxShowItems : NAV_GROUP_ROWS;
  U32 n = g.u16ListCount < rows ? g.u16ListCount : rows;
  if (n > NAV_GROUP_SHOW_MAX) n = NAV_GROUP_SHOW_MAX;
  for (U16& id : g.u16ShowItemIDs) id = NAV_GROUP_NO_ITEM;
  for (U32 i = 0; i < n; i++) {
    g.u16ShowItemIDs[i] = g.u16ListIDs[i];
    g.u16ShowCurrentParentID[i] = g.u16CurrentParentID[i];
  }
  g.u16ShowItemsCount = static_cast<U16>(n);
}

}  // namespace

// ---------------------------------------------------------------- the forms
void T_NAV_GROUP_vSearchByName(U32) {
  LOCK lock;
  const bool wide = s_bWide(), cjk = s_bCjk();
  std::memset(s_aText1, 0, sizeof s_aText1);
  // Length and mask agree in each form: 6 characters for Korean and Chinese, 5 for other wide
  // languages, 11 for 8-bit text. At two bytes a character, the wide forms need 12 and 10 bytes,
  // within the 12 that the update callback copies.
  s_aRows[0] = EDIT_FIELD{s_txtName, 0, cjk ? EDIT_TYPE_MIXED_CHAR : wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR,
                          static_cast<U16>(cjk ? 6 : wide ? 5 : 11), s_aText1,
                          cjk ? "MUUUUU" : wide ? "UUUUU" : "CCCCCCCCCCC", 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[1] = s_enterRow();
  // A blank record follows the last row. It also clears what a longer form left behind: after the
  // distance form this place holds that form's Enter row.
  s_aRows[2] = EDIT_FIELD{};
  s_vOpen(s_txtByName, 148, SEARCHBY_NAME);
}

void T_NAV_GROUP_vSearchByDate(U32) {
  LOCK lock;
  const U32 fmt = s_u32Item(FCID("SIDF"), 0);
  const NAV_GROUP_TEXT& label = fmt == 1 ? s_txtDMY : fmt == 2 ? s_txtYMD : s_txtMDY;
  char sTime[64] = {}, sDate[64] = {};
  T_INFO_vFormatTimeAscii(static_cast<time_t>(s_u32Item(FCID("IDTM"), 0)), TRUE, TRUE, sTime, sDate, nullptr, FALSE);
  // The format "99 99 99" has eight places, so a longer date text is cut to match, and the row
  // length is taken from the result.
  sDate[8] = 0;  // the mask's length
  s_vRowText(s_aText1, sizeof s_aText1, sDate);
  const bool wide = s_bWide();
  s_aRows[0] = EDIT_FIELD{label, 0, wide ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR, static_cast<U16>(std::strlen(sDate)),
                          s_aText1, "99 99 99", 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_aRows[1] = s_enterRow();
  s_aRows[2] = EDIT_FIELD{};
  s_vOpen(s_txtByDate, 148, SEARCHBY_DATE);
}

void T_NAV_GROUP_vSearchByDistance(U32) {
  LOCK lock;
  const U32 unit = s_u32Item(FCID("SUDS"), 0);
  const bool sm = unit == U_STAT_MILES, km = unit == U_KM;
  // Both limits start at zero followed by blanks. Left as they are, they match every waypoint at
  // any distance, because a maximum not above the minimum sets no upper limit.
  s_vRowText(s_aText1, sizeof s_aText1, "0       ");
  s_vRowText(s_aText2, sizeof s_aText2, "0       ");
  const GROUP_MGR_EDIT_TYPE kind = s_bWide() ? EDIT_TYPE_CHAR_U : EDIT_TYPE_CHAR;
  s_aRows[0] = EDIT_FIELD{sm ? s_txtMinSm : km ? s_txtMinKm : s_txtMinNm, 0, kind, 8, s_aText1, "00000000", 55, FALSE,
                          nullptr, nullptr, 0, FALSE};
  s_aRows[1] = EDIT_FIELD{sm ? s_txtMaxSm : km ? s_txtMaxKm : s_txtMaxNm, -1, kind, 8, s_aText2, "00000000", 55, FALSE,
                          nullptr, nullptr, 0, FALSE};
  s_aRows[2] = s_enterRow();
  s_aRows[3] = EDIT_FIELD{};
  s_vOpen(s_txtByDistance, 202, SEARCHBY_DISTANCE);
}

void T_NAV_GROUP_vSearchByIcon(U32) {
  LOCK lock;
  const U32 icon = s_u32Item(FCID("SWDI"), 0);
  // A stored icon number above 82 falls back to icon 0. The row edits this byte in place through
  // its char pointer.
  s_u8Icon = static_cast<U8>(icon <= 82 ? icon : 0);
  s_aRows[0] = EDIT_FIELD{s_txtIcon, 0, EDIT_TYPE_ICON, 1, reinterpret_cast<char*>(&s_u8Icon), nullptr, 0, FALSE,
                          nullptr, nullptr, 0, FALSE};
  s_aRows[1] = s_enterRow();
  s_aRows[2] = EDIT_FIELD{};
  s_vOpen(s_txtByIcon, 148, SEARCHBY_ICON);
}

void T_NAV_GROUP_vSearchByIconCategory(U32) {
  LOCK lock;
  U32 icon = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &valid, nullptr) && valid) {
    // Proposes the first category that contains the default waypoint icon. The search starts at 1
    // because category 0 would match any icon; with no match it stays 0. If the stored icon cannot
    // be read, the category from last time is kept.
    s_SearchbyIconCategoryFlag = 0;
    for (U32 c = 1; c < NAV_ICON_CATEGORIES; c++)
      if (icon <= 0xFF && s_bInCategory(static_cast<U8>(icon), c)) {
        s_SearchbyIconCategoryFlag = static_cast<U8>(c);
        break;
      }
  }
  s_u8Category = s_SearchbyIconCategoryFlag < NAV_ICON_CATEGORIES ? s_SearchbyIconCategoryFlag : 0;
  s_aRows[0] = EDIT_FIELD{s_txtCategory, 0, EDIT_TYPE_STRING_LIST, 1, reinterpret_cast<char*>(&s_u8Category), nullptr,
                          0, FALSE, nullptr, s_StringListIconCategory, NAV_ICON_CATEGORIES, FALSE};
  s_aRows[1] = s_enterRow();
  s_aRows[2] = EDIT_FIELD{};
  s_vOpen(s_txtByCategory, 148, SEARCHBY_ICON_CATEGORY);
}

// Reads the row buffers into the window's record for the mode in u32Index and always returns TRUE.
// Only that mode's criterion is written; the others may hold values from an earlier form, which
// does no harm since the comparison reads just the one for its mode.
BOOLEAN T_NAV_GROUP_bUpdateSearch(POPUP_EDIT_WINDOW* pEditWin) {
  if (pEditWin == nullptr || pEditWin->pData == nullptr) return TRUE;
  auto* d = static_cast<SEARCHBYMODE*>(pEditWin->pData);
  const bool wide = s_bWide();
  char narrow[40] = {};
  switch (static_cast<SEARCHBY_MENU_MODE>(pEditWin->u32Index)) {
    case SEARCHBY_NAME: {
      std::memset(d->sName, 0, sizeof d->sName);
      NAV_GROUP_vCopyName(d->sName, sizeof d->sName, s_aText1, 12);  // a term of at most 12 bytes
      NAV_GROUP_vTrimTrailingBlanks(d->sName, sizeof d->sName, wide);
      break;
    }
    case SEARCHBY_DATE: {
      NAV_GROUP_vToNarrow(narrow, sizeof narrow, s_aText1, sizeof s_aText1);
      // The calendar check covers only the month/day/year format. For example 02/29/24 becomes
      // 2024, a leap year with 29 days in February, and passes, while 02/29/23 gives the bad key
      // click but is still searched for.
      if (s_u32Item(FCID("SIDF"), 0) == 0) {
        int m = 0, day = 0, y = 0;
        bool ok = std::sscanf(narrow, "%d/%d/%d", &m, &day, &y) == 3;
        y += 2000;
        const bool leap = (y % 400 == 0) || (y % 4 == 0 && y % 100 != 0);
        const int days[13] = {0, 31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        ok = ok && m >= 1 && m <= 12 && day >= 1 && day <= days[m];
        if (!ok) s_vBad();  // taken as typed all the same
      }
      std::memset(d->sDateTime, 0, sizeof d->sDateTime);
      std::memcpy(d->sDateTime, narrow, std::strlen(narrow) < sizeof d->sDateTime - 1 ? std::strlen(narrow) : sizeof d->sDateTime - 1);
      break;
    }
    case SEARCHBY_DISTANCE: {
      const U32 unit = s_u32Item(FCID("SUDS"), 0);
      // Factors from the displayed unit to nautical miles, the unit of the boat distance: 10 km
      // becomes 5.39957 and 10 statute miles 8.68976.
      const double f = unit == U_STAT_MILES ? 0.868976 : unit == U_KM ? 0.539957 : 1.0;
      NAV_GROUP_vToNarrow(narrow, sizeof narrow, s_aText1, sizeof s_aText1);
      // strtol stops at the first character that is not a digit, so the row's trailing blanks are
      // ignored and an empty row gives 0.
      d->fDistanceMin = static_cast<double>(std::strtol(narrow, nullptr, 10)) * f;
      NAV_GROUP_vToNarrow(narrow, sizeof narrow, s_aText2, sizeof s_aText2);
      d->fDistanceMax = static_cast<double>(std::strtol(narrow, nullptr, 10)) * f;
      log_me("[%d]%s: fDistanceMin(nm) %f, fDistanceMax(nm) %f", __LINE__, __func__, d->fDistanceMin,
             d->fDistanceMax);
      break;
    }
    case SEARCHBY_ICON:
      d->u8Icon = s_u8Icon <= 82 ? s_u8Icon : 0;
      break;
    case SEARCHBY_ICON_CATEGORY:
      d->u8IconCategory = s_u8Category < NAV_ICON_CATEGORIES ? s_u8Category : 0;
      // Remembered so that the category form can offer it again when no default icon can be read.
      s_SearchbyIconCategoryFlag = d->u8IconCategory;
      break;
  }
  return TRUE;
}

// Works on a copy because the date must change form: the window's record keeps it as 8-bit text,
// and it is written again in the current language's form to compare with the candidates. The range
// test relies on SEARCHBY_ICON_CATEGORY being the last mode.
void T_NAV_GROUP_vSearchData(void* pData, U32 u32Mode) {
  if (pData == nullptr || u32Mode > SEARCHBY_ICON_CATEGORY) return;
  const auto* d = static_cast<const SEARCHBYMODE*>(pData);
  SEARCHBYMODE c = *d;
  // The date text in the current form (its field holds the 16-bit form and its terminator).
  std::memset(c.sDateTime, 0, sizeof c.sDateTime);
  NAV_GROUP_vAppendAscii(c.sDateTime, sizeof c.sDateTime, d->sDateTime, s_bWide());
  T_NAV_GROUP_vRunSearch(&c, static_cast<SEARCHBY_MENU_MODE>(u32Mode));
}

// Replaces the manager's list with the hits for these criteria and switches the list to
// MODE_SEARCH. The criteria must be copied before the walk starts, since
// T_NAV_GROUP_vComparionData reads them from the static record. With no hits the mode is entered
// all the same, with an empty page.
void T_NAV_GROUP_vRunSearch(const SEARCHBYMODE* pCriteria, SEARCHBY_MENU_MODE eMode) {
  if (pCriteria == nullptr) return;
  LOCK lock;
  s_pSearchByMode = *pCriteria;
  // Two zero bytes at the end of each text, because a wide terminator takes both.
  s_pSearchByMode.sName[sizeof s_pSearchByMode.sName - 1] = 0;
  s_pSearchByMode.sName[sizeof s_pSearchByMode.sName - 2] = 0;
  s_pSearchByMode.sDateTime[sizeof s_pSearchByMode.sDateTime - 1] = 0;
  s_pSearchByMode.sDateTime[sizeof s_pSearchByMode.sDateTime - 2] = 0;
  s_SearchbyFlag = eMode;
  g.u16ListCount = 0;
  g.u16SearchResultListCount = 0;
  for (U16& id : g.u16ListIDs) id = NAV_GROUP_NO_ITEM;
  for (U16& id : g.u16ShowItemIDs) id = NAV_GROUP_NO_ITEM;
  s_vWalk(T_NAV_GROUP_DATA_nGetRootGroup(), eMode);
  s_vFirstPage();
  NAV_GROUP_vCopyText(g.strLowSelectionBarText, sizeof g.strLowSelectionBarText, s_tx(s_txtDone));
  NAV_GROUP_vCopyText(g.strInstructionText, sizeof g.strInstructionText, s_tx(s_txtResults));
  g.GroupMgrMode = MODE_SEARCH;
  g.InputState = STATE_ITEM_LIST;
  // Comes after s_vFirstPage, which sets the highlighted result the path belongs to.
  T_NAV_GROUP_vGetRootPath();
}

// Tests one candidate against the criteria of the running search, so it has meaning only after
// T_NAV_GROUP_vRunSearch has stored them. An unknown mode matches nothing.
BOOLEAN T_NAV_GROUP_vComparionData(const SEARCHBYMODE* pData, SEARCHBY_MENU_MODE eMode) {
  if (pData == nullptr) return FALSE;
  const SEARCHBYMODE& c = *pData;
  const SEARCHBYMODE& k = s_pSearchByMode;
  switch (eMode) {
    case SEARCHBY_NAME:
      // In the wide form both bytes must be zero for the term to be empty, as the first byte of a
      // plain Latin letter is already zero. An empty name matches every item.
      if (s_bWide() ? k.sName[0] == 0 && k.sName[1] == 0 : k.sName[0] == 0) return TRUE;
      return U_WSTRING_pw_stristr(c.sName, k.sName) != nullptr ? TRUE : FALSE;
    case SEARCHBY_DATE:
      return U_WSTRING_s32w_strncmp(c.sDateTime, k.sDateTime, sizeof c.sDateTime / 2) == 0 ? TRUE : FALSE;
    case SEARCHBY_DISTANCE:
      // The upper limit counts only when it is above the minimum. With 2 and 5 the range is 2 to 5
      // inclusive; with 5 and 3, or 5 and 5, everything from 5 outwards matches.
      if (k.fDistanceMax > k.fDistanceMin) return c.fDistance >= k.fDistanceMin && c.fDistance <= k.fDistanceMax;
      return c.fDistance >= k.fDistanceMin ? TRUE : FALSE;
    case SEARCHBY_ICON:
      return c.u8Icon == k.u8Icon ? TRUE : FALSE;
    case SEARCHBY_ICON_CATEGORY:
      return s_bInCategory(c.u8Icon, k.u8IconCategory) ? TRUE : FALSE;
  }
  return FALSE;
}

// The 8-bit form: the term's first character in either case, the rest differing at most in
// bit 0x20 against a name byte that is not zero.
const char* stristr(const char* pstrSource, const char* pStrTofind) {
  if (pstrSource == nullptr || pStrTofind == nullptr) return nullptr;
  if (pStrTofind[0] == 0) return pstrSource;
  const U8 first = static_cast<U8>(pStrTofind[0]);
  for (const char* p = pstrSource; *p != 0; p++) {
    const U8 c = static_cast<U8>(*p);
    if (c != std::toupper(first) && c != std::tolower(first)) continue;
    U32 i = 1;
    for (; pStrTofind[i] != 0; i++) {
      const U8 a = static_cast<U8>(p[i]), b = static_cast<U8>(pStrTofind[i]);
      // 'a' (0x61) and 'A' (0x41) differ only in 0x20 and so match. The zero test must stay: a
      // blank in the term (0x20) against the name's terminator (0x00) also differs only in that
      // bit, and the loop would run past the end of the name.
      if (a == 0 || ((a ^ b) & ~0x20u) != 0) break;
    }
    if (pStrTofind[i] == 0) return p;
  }
  return nullptr;
}

// Picks the search by the current language, so both texts must already be in that language's form.
// The result points into the source, or is null; an empty term gives the source itself.
const char* U_WSTRING_pw_stristr(const char* pstrSource, const char* pStrTofind) {
  if (!s_bWide()) return stristr(pstrSource, pStrTofind);
  if (pstrSource == nullptr || pStrTofind == nullptr) return nullptr;
  if (s_u32Char(pStrTofind, 0, true) == 0) return pstrSource;
  for (U32 s = 0; s_u32Char(pstrSource, s, true) != 0; s++) {
    U32 i = 0;
    for (; s_u32Char(pStrTofind, i, true) != 0; i++) {
      // A zero here means the name ended before the term did, and stopping keeps the reads inside
      // the name.
      const U32 a = s_u32Char(pstrSource, s + i, true);
      if (a == 0 || s_u32Lower(a) != s_u32Lower(s_u32Char(pStrTofind, i, true))) break;
    }
    // The position counts characters, so it is doubled for the pointer: a match at character 3
    // starts at byte 6.
    if (s_u32Char(pStrTofind, i, true) == 0) return pstrSource + 2 * s;
  }
  return nullptr;
}

// ---------------------------------------------------------------- results
void T_NAV_GROUP_vSearchResultMoved(void) {
  LOCK lock;
  if (g.u16HighlightIndex >= g.u16ShowItemsCount) return;
  for (U32 i = 0; i < g.u16ShowItemsCount && g.u16FirstShowItemIndexInList + i < NAV_GROUP_LIST_MAX; i++)
    g.u16ShowCurrentParentID[i] = g.u16CurrentParentID[g.u16FirstShowItemIndexInList + i];
  g.u16HighLightSearchResultListIndex = static_cast<U16>(g.u16FirstShowItemIndexInList + g.u16HighlightIndex);
  T_NAV_GROUP_vGetRootPath();
}

void T_NAV_GROUP_vSearchJumpTo(U32) {
  LOCK lock;
  const U16 r = g.u16HighLightSearchResultListIndex;
  if (g.u16HighlightIndex < g.u16ShowItemsCount && r < NAV_GROUP_LIST_MAX) {
    const U16 id = g.u16ShowItemIDs[g.u16HighlightIndex];
    const U16 parent = g.u16ShowCurrentParentID[g.u16HighlightIndex];
    // The group level is set to the grandparent before the parent is entered. For a point in a
    // route, this is the group in which the route was found.
    g.u16CurrentGroupID = g.u16CurrentGrandParentID[r];
    if (T_NAV_GROUP_bItemExists(id)) {
      if (NAV_bIsRouteLink(parent)) {
        T_NAV_GROUP_bEnterRoute(parent, id);
      } else {
        T_NAV_GROUP_bEnterGroup(parent, id);
      }
    }
  }
  // Reached even if the item has gone or nothing is highlighted, so the search always ends here.
  // The ids were read above, before the result arrays are blanked.
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.InputState = STATE_ITEM_LIST;
  const U32 n = g.u16SearchResultListCount < NAV_GROUP_LIST_MAX ? g.u16SearchResultListCount : NAV_GROUP_LIST_MAX;
  for (U32 i = 0; i < n; i++) g.u16CurrentParentID[i] = g.u16ShowCurrentParentID[i] = NAV_GROUP_NO_ITEM;
  g.u16SearchResultListCount = 0;
  g.u16HighLightSearchResultListIndex = 0;
}

namespace {
// Adapters: the box takes callbacks without arguments, while the manager's answer functions take
// one.
void s_vAnswerYes(void) { T_NAV_GROUP_vNavConfYes(0); }
void s_vAnswerNo(void) { T_NAV_GROUP_vNavConfNo(0); }
}  // namespace

void T_NAV_GROUP_vSearchDeleteEX(U32) {
  LOCK lock;
  // Set before the box is put up, so the action is in place when the answer comes. The box takes
  // the No callback ahead of the Yes callback.
  g.FuncPtr_NavConf_Yes = T_NAV_GROUP_vSearchDelete;
  g.FuncPtr_NavConf_No = nullptr;
  // The box's own title is "Confirm:".
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_tx(s_txtConfirmDeletion), s_vAnswerNo, s_vAnswerYes, TRUE, 0);
}

// Deletes the highlighted result's link from the parent it was found under, then drops the entry
// from the list. An item that no longer exists is not touched, but its entry still goes. The
// highlight and the list index must refer to the same result, which T_NAV_GROUP_vSearchResultMoved
// ensures.
void T_NAV_GROUP_vSearchDelete(void) {
  LOCK lock;
  if (g.u16HighlightIndex >= g.u16ShowItemsCount) return;
  const U16 id = g.u16ShowItemIDs[g.u16HighlightIndex];
  const U16 parent = g.u16ShowCurrentParentID[g.u16HighlightIndex];
  const bool exists = T_NAV_GROUP_bItemExists(id) != FALSE;
  // The order matters: the delete data is reset before the removal and sent only after the scan
  // from the root has followed it.
  auto removeWithNotice = [&]() {
    T_NAV_GROUP_vInitVectroDeleteData();
    T_NAV_GROUP_DATA_bRemoveLink(parent, id);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
    s_vGood();
  };
  if (NAV_bIsGroupLink(id) || NAV_bIsRouteLink(id) || NAV_bIsTrackLink(id)) {
    if (exists) {
      // The parent decides which removal applies, as routes and groups store their links
      // differently.
      if (NAV_bIsRouteLink(parent)) {
        T_NAV_GROUP_DATA_bRouteRemoveLink(parent, id);
      } else {
        T_NAV_GROUP_DATA_bRemoveLink(parent, id);
      }
      s_vGood();
    }
  } else if (NAV_bIsRoveloLink(id)) {
    if (exists) removeWithNotice();
  } else if (NAV_bIsWaypointLink(id)) {
    const ROUTE* cur = T_NAV_pGetCurrentRoute();
    // A waypoint used by the current route is refused only when it was found in a group. Found as
    // a point of a route, it is taken out of that route instead.
    if (!NAV_bIsRouteLink(parent) && cur != nullptr && cur->nCount != 0 && T_NAV_bWaypointUsedInRoute(id, cur)) {
      T_NAV_vSetNavUIError(s_txtUsedInRoute);
      s_vBad();
    } else if (exists) {
      if (NAV_bIsRouteLink(parent)) {
        T_NAV_GROUP_vInitVectroDeleteData();
        T_NAV_GROUP_DATA_bRouteRemoveLink(parent, id);
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
        T_NAV_GROUP_vSendNavDataBeingDeletedToVectro();
        s_vGood();
      } else {
        removeWithNotice();
      }
    }
  }
  // Done or refused, the entry leaves the results.
  const U32 at = g.u16HighLightSearchResultListIndex;
  if (at < g.u16ListCount) {
    // All three arrays shift together so that they stay parallel. With 5 results and entry 1
    // deleted, entries 2 to 4 move to 1 to 3, the count becomes 4 and place 4 is blanked.
    for (U32 i = at; i + 1 < g.u16ListCount; i++) {
      g.u16ListIDs[i] = g.u16ListIDs[i + 1];
      g.u16CurrentParentID[i] = g.u16CurrentParentID[i + 1];
      g.u16CurrentGrandParentID[i] = g.u16CurrentGrandParentID[i + 1];
    }
    g.u16ListCount--;
    g.u16ListIDs[g.u16ListCount] = NAV_GROUP_NO_ITEM;
    g.u16SearchResultListCount = g.u16ListCount;
  }
  // The view returns to the first result after a deletion, so the path is rebuilt afterwards for
  // the new highlight.
  s_vFirstPage();
  T_NAV_GROUP_vGetRootPath();
  T_NAV_vActivateUpdateHideStatus();
}

// Leaves the search without jumping to a result and shows the root group again. The result parents
// are blanked while the list count still describes the results, before the root is entered.
void T_NAV_GROUP_vExitSearch(void) {
  LOCK lock;
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.InputState = STATE_ITEM_LIST;
  // Entry 0 of the path is kept, which fits the depth of 1 set below for the root.
  for (U32 i = 1; i < NAV_GROUP_PATH_DEPTH; i++) std::memset(g.strGroupPath[i], 0, NAV_GROUP_PATH_NAME);
  for (U32 i = 0; i < g.u16ListCount && i < NAV_GROUP_LIST_MAX; i++)
    g.u16CurrentParentID[i] = g.u16ShowCurrentParentID[i] = NAV_GROUP_NO_ITEM;
  g.u16HighLightSearchResultListIndex = 0;
  g.u16CurrentGroupPathDepth = 1;
  g.u16SearchResultListCount = 0;
  T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_GROUP_NO_ITEM);
  s_SearchbyFlag = SEARCHBY_NAME;
}
