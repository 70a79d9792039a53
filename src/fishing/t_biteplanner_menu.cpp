// The prediction menu's model: linking and finding items, the tree of the three tabs with its
// choices and defaults, the popup's scroll window and the selection pointers.
#include "fishing/t_biteplanner_menu.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/h_slab.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "fishing/fishing_seams.h"
#include "fishing/t_biteplanner.h"

// Builds the tabs' menu tree as linked lists of up to three levels and keeps the state that
// drawing and selection share in this one object. Setup code makes an item, writes its starting
// value to the database and links it by the titles of its parents, so parents must come first.
// Items are later found again by their English text. The cursor indices start at 1, with 0 meaning
// no row, and the selection pointers and the popup's scroll window are worked out from them.
T_BITEPLANNER_STATE g_Biteplanner;

// Gives entry 0 of a text table, the one that SFS_pcText reads and that title comparisons use.
#define SFS_TXT(name, english) SFS_TEXT name = {english}

SFS_TXT(sfsTxtOptions, "Options");
SFS_TXT(sfsTxtSpecies, "Species");
SFS_TXT(sfsTxtAdvanced, "Advanced");
SFS_TXT(sfsTxtDisplayResults, "Display Results");
SFS_TXT(sfsTxtClearResults, "Clear Results");
SFS_TXT(sfsTxtSelectLake, "Select Lake");
SFS_TXT(sfsTxtClearCriteria, "Clear Criteria");
SFS_TXT(sfsTxtTargetSpecies, "Target Species");
// T_BITEPLANNER_vModifyMenu compares this title and the next one with literal strings, so a
// changed text has to be changed there too.
SFS_TXT(sfsTxtTimeOfYear, "Time of Year");
SFS_TXT(sfsTxtTimeOfDay, "Time of Day");
SFS_TXT(sfsTxtWeather, "Weather");
SFS_TXT(sfsTxtWind, "Wind");
SFS_TXT(sfsTxtWater, "Water");
SFS_TXT(sfsTxtExecuteSearch, "Execute Search");
SFS_TXT(sfsTxtPresetSearches, "Preset Searches");
// This title and "Structure" are compared as literals when the opened tab is drawn, to decide
// which popups get a summary line.
SFS_TXT(sfsTxtLakeRegion, "Lake Region");
// The four popups from here to "Structure" are listed by their literal text in
// T_BITEPLANNER_vSetActiveMenuItems as the ones whose entries can be hidden.
SFS_TXT(sfsTxtDepthSlope, "Depth/Slope");
SFS_TXT(sfsTxtSunDirection, "Sun and Direction");
SFS_TXT(sfsTxtProximity, "Proximity");
SFS_TXT(sfsTxtStructure, "Structure");
SFS_TXT(sfsTxtEntireLake, "Entire Lake");
// drawSelectedString leaves this entry out of the summary by comparing the same literal.
SFS_TXT(sfsTxtLimitSpots, "Limit Search to Spot on Spots");
SFS_TXT(sfsTxtUnknown, "UNKNOWN");
SFS_TXT(sfsTxtSelect, "Select");

namespace {

SFS_TXT(tInlets, "Inlets");
SFS_TXT(tMainLake, "Main Lake/Channel");
SFS_TXT(tCovesInlets, "Coves/Bays with Inlets");
SFS_TXT(tCovesSide, "Coves/Bays/Side Channel");
SFS_TXT(tDepthRange, "Depth Range");
SFS_TXT(tDepth, "Depth");
SFS_TXT(tDepthStart, "Depth Start");
SFS_TXT(tDepthEnd, "Depth End");
SFS_TXT(tFlat, "Flat");
SFS_TXT(tGradual, "Gradual");
SFS_TXT(tModerate, "Moderate");
SFS_TXT(tSharp, "Sharp Slope");
SFS_TXT(tVerySharp, "Very Sharp Slope");
SFS_TXT(tExposure, "Exposure");
SFS_TXT(tSeason, "Season");
SFS_TXT(tNorth, "North");
SFS_TXT(tNortheast, "Northeast");
SFS_TXT(tEast, "East");
SFS_TXT(tSoutheast, "Southeast");
SFS_TXT(tSouth, "South");
SFS_TXT(tSouthwest, "Southwest");
SFS_TXT(tWest, "West");
SFS_TXT(tNorthwest, "Northwest");
SFS_TXT(tDistance, "Distance");
SFS_TXT(tDistanceFrom, "Distance From");
SFS_TXT(tPoints, "Points/Humps");
SFS_TXT(tBends, "Inside Bends/Holes");
SFS_TXT(tLedges, "Ledge/Drop-offs");
SFS_TXT(tBases, "Base of Drop-offs");
SFS_TXT(tShallow, "Shallow");
SFS_TXT(tMidDepth, "Mid-Depth");
SFS_TXT(tDeep, "Deep");
SFS_TXT(tOther, "Other");
// The same text as the top-level "Structure" item. They do not collide, because a lookup searches
// one list at a time and this title is used on the third level.
SFS_TXT(tPresetStructure, "Structure");
SFS_TXT(tPresetSpots, "Spot on Spots");
SFS_TXT(tPresetShelves, "Feeding Shelves");
SFS_TXT(tPresetDrops, "Drop Offs");
SFS_TXT(tPresetWeedline, "Structures at Weedline");
SFS_TXT(tPresetThermocline, "Structures at Thermocline");

}  // namespace

// Choice tables: each entry a text table of its own.
namespace {
// Turns a plain list of English names into one text table per name, plus an array of pointers to
// those tables. The pointers refer to the object's own storage, so a copy would still point into
// the original; menu items keep these pointers too, so the objects must outlive them.
template <size_t N>
struct TextTables {
  const char* tables[N][SFS_TEXT_LANGUAGES];
  DB_TEXT_TABLE pointers[N];
  constexpr explicit TextTables(const char* const (&english)[N]) : tables{}, pointers{} {
    for (size_t i = 0; i < N; ++i) tables[i][0] = english[i];
    for (size_t i = 0; i < N; ++i) pointers[i] = tables[i];
  }
};

// Fish, season and time names are looked up as whole texts against the names in the search data,
// ignoring case. Their order here does not matter, but their spelling is the key: a name that
// differs by a letter is shown as "UNKNOWN".
const char* const kFish[22] = {"Bluegill", "Brown Trout", "Catfish", "Coho Salmon", "Crappie", "King Salmon",
                               "Kokanee", "Lake Trout", "Landlocked Salmon", "Largemouth Bass", "Muskie",
                               "Northern Pike", "Pike/Muskie", "Rainbow Trout", "Salmon", "Smallmouth Bass",
                               "Spotted Bass", "Steelhead", "Stripers/Hybrids", "Stripers", "Walleye",
                               "Yellow Perch"};
const char* const kSeasons[19] = {"Early Fall", "Early/Late Winter", "Fall", "Fall/Winter", "Late Fall",
                                  "Lt Fall/Early Winter", "Late Fall/Winter", "Late Spring/Summer", "Late Sumer/Fall",
                                  "Lt Winter/Early Spring", "Mid-Fall", "Mid to Late Fall", "Mid-Winter",
                                  "Mid Winter", "Spring", "Summer", "Winter", "Winter/Early Spring",
                                  "Spring/Summer"};
const char* const kTimes[21] = {"Afternoon", "Cold-Front Conditions", "Cold Weather Trend", "Dawn/Dusk",
                                "Dawn/Dusk/Night", "Daytime", "High Flow", "High Tide", "Incoming/High Tide",
                                "Low_Tide", "Midday", "Morning", "Morning/Afternoon", "Low Flow", "None",
                                "Normal Flow (high)", "Normal Flow (low)", "Normal Flow (mod)", "Outgoing/Low Tide",
                                "Warm/Sunny Conditions", "Warm Weather Trend"};
// For these fixed lists the position is the value stored in the database, so reordering them
// changes what a stored number means. Index 0 is the starting choice.
const char* const kWeather[3] = {"Select", "Clear Skies", "Hazy Skies"};
const char* const kWind[3] = {"Select", "Calm", "Windy"};
const char* const kWaterC[3] = {"Select", "Clear", "Murky/Stained"};
// "Between" has to stay last: the proximity selector uses the first three entries and the depth
// range uses all four.
const char* const kRange[4] = {"None", "Less Than", "Greater Than", "Between"};
const char* const kExposure[3] = {"None", "Sunniest Areas Only", "Shadiest Areas Only"};
const char* const kExpSeason[3] = {"Spring", "Summer", "Fall"};
const char* const kExpTime[3] = {"Morning", "Midday", "Afternoon"};
const char* const kDistance[5] = {"80ft, 27yds, 25m", "165ft, 55yds, 50m", "320ft, 110yds, 100m",
                                  "820ft, 275yds, 250m", "1650ft, 550yds, 500m"};
const char* const kDistanceFrom[13] = {"Shoreline",  "Boat Ramp",  "Vegetation", "Shallow Areas", "Deep Areas",
                                       "Base of Drop-offs", "Points", "Inside Bends", "Ledges", "Inlets",
                                       "Bays/Coves", "Main Lake", "Drop Offs"};

const TextTables<22> s_fish(kFish);
const TextTables<19> s_seasons(kSeasons);
const TextTables<21> s_times(kTimes);
const TextTables<3> s_AvailableWeatherCondition(kWeather);
const TextTables<3> s_AvailableWindCondition(kWind);
const TextTables<3> s_AvailableWaterCondition(kWaterC);
const TextTables<4> s_RangeSelections(kRange);
const TextTables<3> s_Exposure(kExposure);
const TextTables<3> s_ExposureSeason(kExpSeason);
const TextTables<3> s_ExposureTimeOfDay(kExpTime);
const TextTables<5> s_DistanceValues(kDistance);
const TextTables<13> s_DistanceFromValues(kDistanceFrom);

constexpr U32 kPriority = 2;

}  // namespace

// Does not return null, so the result can go straight to strcmp or a format; a missing table or
// text comes back as an empty string.
const char* SFS_pcText(DB_TEXT_TABLE pText) {
  return (pText != nullptr && pText[0] != nullptr) ? pText[0] : "";
}

namespace {

// A null on either side counts as no match, so an item without a title is not found by an empty
// search text.
bool same(DB_TEXT_TABLE a, const char* b) {
  return a != nullptr && a[0] != nullptr && b != nullptr && std::strcmp(a[0], b) == 0;
}

// Indexes without a range check; callers test the number with tabOk first or pass a constant.
SFS_TAB& tab(S16 s16Tab) { return g_Biteplanner.SFSMenuTabs[s16Tab]; }
bool tabOk(S16 s16Tab) { return s16Tab >= 0 && s16Tab < SFS_NUM_TABS; }

// Returns the first match, so a second item with the same title in one list cannot be reached
// through it.
SFS_menu_item* findIn(SFS_menu_item* p, const char* pTitle) {
  for (; p != nullptr; p = p->pNextMenu)
    if (same(p->pMenuTitle, pTitle)) return p;
  return nullptr;
}

}  // namespace

// Looks in the tab's top list and, if pEntry is given, in the submenu of the item found:
// "Depth/Slope" with "Flat" gives that checkbox. The third level is not searched. A bad tab or an
// unknown title gives null.
SFS_menu_item* T_BITEPLANNER_pFindItem(S16 s16Tab, const char* pTitle, const char* pEntry) {
  if (!tabOk(s16Tab)) return nullptr;
  SFS_menu_item* item = findIn(tab(s16Tab).pFirstItem, pTitle);
  if (item == nullptr || pEntry == nullptr) return item;
  return findIn(item->pSubMenu, pEntry);
}

// Items live in slabs: one 4,096-byte pool block holds many of them. An item (under
// 200 bytes) has no pool of its size and would each take a block of the 80-block 1,024-byte pool,
// which the three tabs' items then emptied (the other tasks' short messages left waiting or
// moved to larger blocks); packed, the whole tree takes a few large blocks. A slab goes back to
// the pools when its last item is freed. Items are made and freed by the prediction task and by
// the navigation task (the species tab of a picked lake), so the slabs are kept under a mutex of
// their own, and a slab is never waited for under it.
namespace {
H_SLAB_POOL<SFS_menu_item> s_items;
}  // namespace

SFS_menu_item* T_BITEPLANNER_pNewItem(void) { return s_items.pNew("prediction menu item"); }
void T_BITEPLANNER_vFreeItem(SFS_menu_item* p) { s_items.vFree(p, "prediction menu item"); }

// Appends an item at the level that the two titles select: none for the tab itself, one for the
// submenu of that item, two for the flyout list of an entry. A parent must already be linked,
// since it is found by its text. On FALSE the item is in no list and still belongs to the caller.
BOOLEAN T_BITEPLANNER_vAddMenu(S16 s16Tab, SFS_menu_item* pNewMenu, DB_TEXT_TABLE pString1, DB_TEXT_TABLE pString2) {
  if (!tabOk(s16Tab) || pNewMenu == nullptr) return FALSE;
  SFS_TAB& t = tab(s16Tab);
  pNewMenu->pNextMenu = nullptr;
  if (pString1 == nullptr) {
    // A top-level item starts without children, so entries have to be added after it is linked.
    pNewMenu->pSubMenu = nullptr;
    pNewMenu->pFlyoutSubMenu = nullptr;
    pNewMenu->s16NumSubMenuItems = 0;
    pNewMenu->pParentMenuTitle = nullptr;
    // Starts at 1 for the new item, so after the walk n is the length of the list including it.
    S16 n = 1;
    // Walks the links rather than the items, so an empty list needs no case of its own: the loop
    // ends at once and the head itself is set.
    SFS_menu_item** link = &t.pFirstItem;
    while (*link != nullptr) {
      link = &(*link)->pNextMenu;
      ++n;
    }
    *link = pNewMenu;
    t.s16NumMenuItems = n;
    return TRUE;
  }
  SFS_menu_item* parent = findIn(t.pFirstItem, SFS_pcText(pString1));
  if (parent == nullptr) return FALSE;
  if (pString2 == nullptr) {
    pNewMenu->pFlyoutSubMenu = nullptr;
    // Keeps the caller's table pointer, not a copy. The popup's heading and the choice of counting
    // rule in T_BITEPLANNER_vSetActiveMenuItems both read it.
    pNewMenu->pParentMenuTitle = pString1;
    S16 n = 1;
    SFS_menu_item** link = &parent->pSubMenu;
    while (*link != nullptr) {
      link = &(*link)->pNextMenu;
      ++n;
    }
    *link = pNewMenu;
    parent->s16NumSubMenuItems = n;
    return TRUE;
  }
  // Searched among the entries of this parent alone, so the same group title under another item
  // would not be picked up.
  SFS_menu_item* entry = findIn(parent->pSubMenu, SFS_pcText(pString2));
  if (entry == nullptr) return FALSE;
  pNewMenu->pParentMenuTitle = pString2;
  S16 n = 1;
  SFS_menu_item** link = &entry->pFlyoutSubMenu;
  while (*link != nullptr) {
    link = &(*link)->pNextMenu;
    ++n;
  }
  *link = pNewMenu;
  entry->s16NumFlyoutSubMenuItems = n;
  return TRUE;
}

// Sets an item's selection and passes it on to the database, so the two stay in step. pParent null
// means a top-level item; otherwise pString is an entry of that parent. An unknown title changes
// nothing.
void T_BITEPLANNER_vResetValue(DB_TEXT_TABLE pString, DB_TEXT_TABLE pParent, S16 s16Tab, S16 s16Value) {
  SFS_menu_item* p = pParent == nullptr ? T_BITEPLANNER_pFindItem(s16Tab, SFS_pcText(pString), nullptr)
                                        : T_BITEPLANNER_pFindItem(s16Tab, SFS_pcText(pParent), SFS_pcText(pString));
  if (p == nullptr) return;
  p->s16CurrentSelection = s16Value;
  // Items made without a database id, such as actions and popups, have nothing to store.
  if (p->fcid != 0) H_DATABASE_bUpdateValueU32(p->fcid, static_cast<U32>(s16Value), kPriority);
}

void T_BITEPLANNER_vActivateSubMenuItem(DB_TEXT_TABLE pSubMenuTitle, DB_TEXT_TABLE pMenuTitle, BOOLEAN bActive,
                                        S16 s16Tab) {
  // The parameters name the entry first and its parent second, while the lookup wants the parent
  // first.
  SFS_menu_item* p = T_BITEPLANNER_pFindItem(s16Tab, SFS_pcText(pMenuTitle), SFS_pcText(pSubMenuTitle));
  if (p != nullptr) p->bActive = bActive;
  // Showing or hiding an entry renumbers the ones after it, so the scroll window is worked out
  // again if the popup flag is set.
  T_BITEPLANNER_vFindTopAndBottom();
}

namespace {
void freeList(SFS_menu_item* p) {
  while (p != nullptr) {
    // Read before the item is freed, as the link is gone afterwards. Siblings are handled by the
    // loop and children by recursion, so the depth is that of the tree, not the length of a list.
    SFS_menu_item* next = p->pNextMenu;
    freeList(p->pSubMenu);
    freeList(p->pFlyoutSubMenu);
    T_BITEPLANNER_vFreeItem(p);
    p = next;
  }
}
}  // namespace

void T_BITEPLANNER_vFreeMenus(S16 s16Tab) {
  if (!tabOk(s16Tab)) return;
  SFS_TAB& t = tab(s16Tab);
  // The list is detached and the counters cleared before the first item is freed, so a walk that
  // starts from the tab during the freeing finds it empty.
  SFS_menu_item* first = t.pFirstItem;
  t.pFirstItem = nullptr;
  t.s16NumMenuItems = 0;
  t.s16CurrentMenuIndex = 0;
  freeList(first);
}

// ---- the popup's scroll window --------------------------------------------------------------

SFS_menu_item* T_BITEPLANNER_pNthActiveEntry(SFS_menu_item* pFirst, S16 s16N) {
  // Counts from 1 over active entries and returns null for 0 or a number past the end. In
  // "Depth/Slope" as first built, the three sliders after "Depth Range" are hidden, so number 2 is
  // "Flat".
  S16 n = 0;
  for (SFS_menu_item* p = pFirst; p != nullptr; p = p->pNextMenu) {
    if (p->bActive && ++n == s16N) return p;
  }
  return nullptr;
}

void T_BITEPLANNER_vSetActiveMenuItems(void) {
  T_BITEPLANNER_STATE& s = g_Biteplanner;
  SFS_menu_item* first = s.pFirstSubmenu.load();
  SFS_menu_item* item = s.pSelectedMenuItem.load();
  // Without an open submenu the count is 0, and T_BITEPLANNER_vComputeTopAndBottom goes on from
  // that.
  if (first == nullptr || item == nullptr) {
    log_me("[%d]%s: s_pFirstSubmenu = NULL, parent menu %s", __LINE__, __func__,
           item != nullptr ? SFS_pcText(item->pMenuTitle) : "");
    s.s16ActiveSubMenus = 0;
    return;
  }
  const char* parent = SFS_pcText(first->pParentMenuTitle);
  // These four popups are the ones built with hidden entries, so their active entries must be
  // counted. For other lists the stored number of entries is enough, and the window covers the
  // whole list.
  if (std::strcmp(parent, "Proximity") != 0 && std::strcmp(parent, "Sun and Direction") != 0 &&
      std::strcmp(parent, "Depth/Slope") != 0 && std::strcmp(parent, "Structure") != 0) {
    s.s16ActiveSubMenus = item->s16NumSubMenuItems;
    s.s16BottomMenuIndex = item->s16NumSubMenuItems;
    s.s16TopMenuIndex = 1;
    return;
  }
  L_MUTEX_LockWait(RES_SFS);
  S16 n = 0;
  for (SFS_menu_item* p = first; p != nullptr; p = p->pNextMenu)
    if (p->bActive) ++n;
  L_MUTEX_Unlock(RES_SFS);
  s.s16ActiveSubMenus = n;
  // With ten or more the window is left alone here, as it carries the scroll position from the
  // last time.
  if (n < 10) s.s16BottomMenuIndex = n;
}

// Keeps a window of nine rows around the cursor, in numbers that count active entries from 1. It
// starts from the previous window, so the list scrolls by as little as the cursor needs and does
// not jump. The results are the first and last row to draw and the two flags for the scroll
// arrows.
void T_BITEPLANNER_vComputeTopAndBottom(void) {
  T_BITEPLANNER_STATE& s = g_Biteplanner;
  T_BITEPLANNER_vSetActiveMenuItems();
  s.bScrollUp = FALSE;
  s.bScrollDown = FALSE;
  SFS_menu_item* item = s.pSelectedMenuItem.load();
  if (item == nullptr) return;
  const S16 n = s.s16ActiveSubMenus;
  // A cursor past the shown entries (an entry hidden meanwhile) comes back to the last one.
  if (n > 0 && item->s16CurrentSubMenuIndex > n) item->s16CurrentSubMenuIndex = n;
  const S16 c = item->s16CurrentSubMenuIndex;
  S16 top = s.s16TopMenuIndex, bottom = s.s16BottomMenuIndex;
  // Up to nine entries fit at once, so the window is the whole list. For an empty one this gives 1
  // and 0, and the message below is logged.
  if (n < 10) {
    top = 1;
    bottom = n;
  } else if (c <= 1) {
    top = 1;
    bottom = 9;
  } else if (c >= n) {
    // Nine rows ending at n: with 11 entries and the cursor on the last, the window is 3 to 11.
    top = static_cast<S16>(n - 8);
    bottom = n;
  } else {
    if (top < 1 || bottom - top != 8 || bottom > n) {  // a window of another list: start at the top
      top = 1;
      bottom = 9;
    }
    // Follow the cursor until it is inside the window (one row at a time).
    while (bottom < c && bottom < n) {
      ++top;
      ++bottom;
    }
    // The same in the other direction: with the window at 3 to 11 and the cursor on 2, one step
    // gives 2 to 10. The loop above would turn 1 to 9 into 2 to 10 for a cursor on 10.
    while (c < top && top > 1) {
      --top;
      --bottom;
    }
  }
  if (bottom == 0 || top == 0) log_me("[%d]%s: we missed something, active menus %d", __LINE__, __func__, n);
  s.s16TopMenuIndex = top;
  s.s16BottomMenuIndex = bottom;
  // An arrow is wanted where entries lie outside the window. With 11 entries, 2 to 10 sets both
  // flags, while 1 to 9 sets only the downward one.
  s.bScrollUp = top > 1 ? TRUE : FALSE;
  s.bScrollDown = bottom < n ? TRUE : FALSE;
}

void T_BITEPLANNER_vFindTopAndBottom(void) {
  // The flag is raised around the drawing of a popup; at other times the call does nothing.
  // T_BITEPLANNER_vComputeTopAndBottom does the same work without this condition.
  if (!g_Biteplanner.bPopupMenuUp) return;
  T_BITEPLANNER_vComputeTopAndBottom();
}

// Derives the selection pointers from the cursor indices without drawing, by the numbering that
// the drawing code uses. It goes level by level and stops at the first one without a selection;
// pointers below that keep their former values.
void T_BITEPLANNER_vResolveSelection(void) {
  T_BITEPLANNER_STATE& s = g_Biteplanner;
  const S16 t = s.s16CurrentTab;
  if (!tabOk(t)) return;
  SFS_TAB& tb = tab(t);
  SFS_menu_item* item = nullptr;
  S16 n = 0;
  for (SFS_menu_item* p = tb.pFirstItem; p != nullptr; p = p->pNextMenu)
    if (++n == tb.s16CurrentMenuIndex) item = p;
  if (item != nullptr) s.pSelectedMenuItem = item;
  SFS_menu_item* first = s.pFirstSubmenu.load();
  if (first == nullptr || item == nullptr) return;
  SFS_menu_item* entry = nullptr;
  // A popup's index skips hidden entries and a flyout's does not. Using the wrong rule would
  // select an entry other than the highlighted one once something is hidden.
  if (item->eMenuType == POPUP) {
    entry = T_BITEPLANNER_pNthActiveEntry(first, item->s16CurrentSubMenuIndex);
  } else {
    S16 k = 0;
    for (SFS_menu_item* p = first; p != nullptr; p = p->pNextMenu)
      if (++k == item->s16CurrentSubMenuIndex) entry = p;
  }
  if (entry != nullptr) {
    L_MUTEX_LockWait(RES_SFS);
    s.pSelectedSubmenuItem = entry;
    L_MUTEX_Unlock(RES_SFS);
  }
  SFS_menu_item* third = s.pFirstFlyoutSubmenu.load();
  if (third == nullptr || entry == nullptr) return;
  S16 k = 0;
  // The index comes from the second-level entry just found, so that entry has to be settled first.
  for (SFS_menu_item* p = third; p != nullptr; p = p->pNextMenu)
    if (++k == entry->s16CurrentFlyoutSubMenuIndex) s.pSelectedFlyoutSubmenuItem = p;
}

// ---- the tree ---------------------------------------------------------------------------------

namespace {

// Links an item; one that cannot be linked is freed.
SFS_menu_item* add(S16 s16Tab, SFS_menu_item* p, DB_TEXT_TABLE s1, DB_TEXT_TABLE s2) {
  // Accepts null, so the result of make() can be passed straight in; if no item could be had, that
  // row is simply missing.
  if (p == nullptr) return nullptr;
  if (!T_BITEPLANNER_vAddMenu(s16Tab, p, s1, s2)) {
    log_me("[%d]%s: cannot link %s", __LINE__, __func__, SFS_pcText(p->pMenuTitle));
    T_BITEPLANNER_vFreeItem(p);
    return nullptr;
  }
  return p;
}

// Makes an unlinked item and, if it has a database id, writes its starting value there at once.
// Building a tab therefore also sets the stored criteria back to their defaults.
SFS_menu_item* make(DB_TEXT_TABLE title, SFS_Menu_Type kind, const char* fcid = nullptr, S16 value = 0,
                    BOOLEAN active = TRUE) {
  SFS_menu_item* p = T_BITEPLANNER_pNewItem();
  if (p == nullptr) return nullptr;
  p->pMenuTitle = title;
  p->eMenuType = kind;
  p->bActive = active;
  p->s16CurrentSelection = value;
  if (fcid != nullptr) {
    p->fcid = SFS_Fcid(fcid);
    // Checkboxes are stored as booleans; selectors and sliders are stored as numbers.
    if (kind == CHECKBOX)
      H_DATABASE_bUpdateValueBoolean(p->fcid, value != 0 ? TRUE : FALSE, kPriority);
    else
      H_DATABASE_bUpdateValueU32(p->fcid, static_cast<U32>(value), kPriority);
  }
  return p;
}

// Gives a selector its choices by pointer, without copying texts. A smaller count uses just the
// start of a table, and the number is held to SFS_MAX_CHOICES, the size the item has room for.
template <size_t N>
void choices(SFS_menu_item* p, const TextTables<N>& t, size_t count = N) {
  if (p == nullptr) return;
  const size_t n = count < static_cast<size_t>(SFS_MAX_CHOICES) ? count : SFS_MAX_CHOICES;
  for (size_t i = 0; i < n; ++i) p->pChoices[i] = t.pointers[i];
  p->s16NumChoices = static_cast<S16>(n);
}

// Makes an item that carries a function to run and has no database id, so it stores no value.
SFS_menu_item* action(DB_TEXT_TABLE title, SFS_Menu_Type kind, void (*fn)(void)) {
  SFS_menu_item* p = make(title, kind);
  if (p != nullptr) p->p2Function = fn;
  return p;
}

// Wraps the call in a function without parameters or result, the form that action() takes.
void selNavLake(void) { FISHING_SEAM(T_NAV_vSelectQBLakeListToCursorTo)(); }

}  // namespace

// The order of the calls is the order of the rows. Items are appended, so building a tab that
// still has its items would double them; T_BITEPLANNER_vFreeMenus empties it first.
void T_BITEPLANNER_vSetupOptionsTab(void) {
  tab(SFS_OPTIONS).pTabTitle = sfsTxtOptions;
  add(SFS_OPTIONS, make(sfsTxtDisplayResults, CHECKBOX, "CS07", 1), nullptr, nullptr);
  add(SFS_OPTIONS, action(sfsTxtClearResults, ACTION, T_BITEPLANNER_vClearResults), nullptr, nullptr);
  add(SFS_OPTIONS, action(sfsTxtSelectLake, ACTION, selNavLake), nullptr, nullptr);
  add(SFS_OPTIONS, action(sfsTxtClearCriteria, ACTION, T_BITEPLANNER_vClearCriteria), nullptr, nullptr);
}

// Builds from the top down, since linking looks up the parent by title: the popup or flyout first,
// then its entries, then the third level. The items made inactive here keep their place in the
// list and can be shown later by T_BITEPLANNER_vActivateSubMenuItem.
void T_BITEPLANNER_vSetupAdvancedTab(void) {
  const S16 A = SFS_ADVANCED;
  tab(A).pTabTitle = sfsTxtAdvanced;
  add(A, make(sfsTxtPresetSearches, FLYOUT), nullptr, nullptr);
  struct Preset {
    DB_TEXT_TABLE group;
    DB_TEXT_TABLE title;
    void (*fn)(void);
  };
  // The same preset titles occur in several groups; the group decides where an entry is linked,
  // and the function is what tells them apart.
  const Preset presets[] = {
      {tShallow, tPresetStructure, T_BITEPLANNER_vLoadShallowStructure},
      {tShallow, tPresetSpots, T_BITEPLANNER_vLoadShallowSpots},
      {tShallow, tPresetShelves, T_BITEPLANNER_vLoadShallowShelves},
      {tMidDepth, tPresetStructure, T_BITEPLANNER_vLoadMidDepthStructure},
      {tMidDepth, tPresetSpots, T_BITEPLANNER_vLoadMidDepthSpots},
      {tDeep, tPresetStructure, T_BITEPLANNER_vLoadDeepStructure},
      {tDeep, tPresetSpots, T_BITEPLANNER_vLoadDeepSpots},
      {tDeep, tPresetShelves, T_BITEPLANNER_vLoadDeepShelves},
      {tOther, tPresetDrops, T_BITEPLANNER_vLoadOtherDrops},
      {tOther, tPresetWeedline, T_BITEPLANNER_vLoadOtherWeedline},
      {tOther, tPresetThermocline, T_BITEPLANNER_vLoadOtherThermocline},
  };
  // The groups must be linked before the loop below, which hangs each preset under one of them.
  for (DB_TEXT_TABLE g : {DB_TEXT_TABLE(tShallow), DB_TEXT_TABLE(tMidDepth), DB_TEXT_TABLE(tDeep),
                          DB_TEXT_TABLE(tOther)})
    add(A, make(g, FLYOUT_SUBMENU), sfsTxtPresetSearches, nullptr);
  for (const Preset& p : presets) add(A, action(p.title, ACTION, p.fn), sfsTxtPresetSearches, p.group);

  add(A, make(sfsTxtLakeRegion, POPUP), nullptr, nullptr);
  // Ticked at the start, so the popup's summary line is not empty when the menu first appears.
  add(A, make(sfsTxtEntireLake, CHECKBOX, "CS08", 1), sfsTxtLakeRegion, nullptr);
  add(A, make(tInlets, CHECKBOX, "CS09"), sfsTxtLakeRegion, nullptr);
  add(A, make(tMainLake, CHECKBOX, "CS10"), sfsTxtLakeRegion, nullptr);
  add(A, make(tCovesInlets, CHECKBOX, "CS11"), sfsTxtLakeRegion, nullptr);
  add(A, make(tCovesSide, CHECKBOX, "CS12"), sfsTxtLakeRegion, nullptr);

  add(A, make(sfsTxtDepthSlope, POPUP), nullptr, nullptr);
  // Nine entries in all, of which the three sliders start hidden, so six rows show at first. Even
  // with everything shown the list fits without scrolling.
  SFS_menu_item* range = make(tDepthRange, SELECTOR, "CS39");
  choices(range, s_RangeSelections);
  add(A, range, sfsTxtDepthSlope, nullptr);
  add(A, make(tDepth, SLIDER, "CS40", 0, FALSE), sfsTxtDepthSlope, nullptr);
  add(A, make(tDepthStart, SLIDER, "CS13", 0, FALSE), sfsTxtDepthSlope, nullptr);
  add(A, make(tDepthEnd, SLIDER, "CS14", 0, FALSE), sfsTxtDepthSlope, nullptr);
  add(A, make(tFlat, CHECKBOX, "CS15"), sfsTxtDepthSlope, nullptr);
  add(A, make(tGradual, CHECKBOX, "CS16"), sfsTxtDepthSlope, nullptr);
  add(A, make(tModerate, CHECKBOX, "CS17"), sfsTxtDepthSlope, nullptr);
  add(A, make(tSharp, CHECKBOX, "CS18"), sfsTxtDepthSlope, nullptr);
  add(A, make(tVerySharp, CHECKBOX, "CS19"), sfsTxtDepthSlope, nullptr);

  add(A, make(sfsTxtSunDirection, POPUP), nullptr, nullptr);
  // With season and time of day hidden there are nine rows and no scrolling; once both are shown
  // there are eleven and the window starts to move.
  SFS_menu_item* exposure = make(tExposure, SELECTOR, "CS28");
  choices(exposure, s_Exposure);
  add(A, exposure, sfsTxtSunDirection, nullptr);
  SFS_menu_item* season = make(tSeason, SELECTOR, "CS29", 0, FALSE);
  choices(season, s_ExposureSeason);
  add(A, season, sfsTxtSunDirection, nullptr);
  SFS_menu_item* tod = make(sfsTxtTimeOfDay, SELECTOR, "CS30", 0, FALSE);
  choices(tod, s_ExposureTimeOfDay);
  add(A, tod, sfsTxtSunDirection, nullptr);
  const struct {
    DB_TEXT_TABLE t;
    const char* id;
  } dirs[] = {{tNorth, "CS20"}, {tNortheast, "CS21"}, {tEast, "CS22"}, {tSoutheast, "CS23"},
              {tSouth, "CS24"}, {tSouthwest, "CS25"}, {tWest, "CS26"}, {tNorthwest, "CS27"}};
  for (const auto& d : dirs) add(A, make(d.t, CHECKBOX, d.id), sfsTxtSunDirection, nullptr);

  add(A, make(sfsTxtProximity, POPUP), nullptr, nullptr);
  // This entry has the same title as the popup that holds it. Both can be found, as the first
  // title is searched in the tab and the second in the submenu.
  SFS_menu_item* prox = make(sfsTxtProximity, SELECTOR, "CS31");
  // Stops before "Between".
  choices(prox, s_RangeSelections, 3);
  add(A, prox, sfsTxtProximity, nullptr);
  SFS_menu_item* dist = make(tDistance, SELECTOR, "CS38", 0, FALSE);
  choices(dist, s_DistanceValues);
  add(A, dist, sfsTxtProximity, nullptr);
  SFS_menu_item* from = make(tDistanceFrom, SELECTOR, "CS32", 0, FALSE);
  choices(from, s_DistanceFromValues);
  add(A, from, sfsTxtProximity, nullptr);

  add(A, make(sfsTxtStructure, POPUP), nullptr, nullptr);
  add(A, make(tPoints, CHECKBOX, "CS33"), sfsTxtStructure, nullptr);
  add(A, make(tBends, CHECKBOX, "CS34"), sfsTxtStructure, nullptr);
  add(A, make(tLedges, CHECKBOX, "CS35"), sfsTxtStructure, nullptr);
  add(A, make(tBases, CHECKBOX, "CS36"), sfsTxtStructure, nullptr);
  // Starts ticked but hidden, so its stored value is 1 before it is shown.
  add(A, make(sfsTxtLimitSpots, CHECKBOX, "CS37", 1, FALSE), sfsTxtStructure, nullptr);

  add(A, action(sfsTxtExecuteSearch, PNG_ACTION, T_BITEPLANNER_vExecAdvancedSearch), nullptr, nullptr);
}

namespace {

// The choice table entry whose English text equals name ignoring case, else "UNKNOWN".
template <size_t N>
DB_TEXT_TABLE match(const TextTables<N>& t, const char* name, size_t bytes) {
  // The name is copied first because it may fill its field without a terminator. The loop tests
  // the field size before it reads a character, and names are cut at 63.
  char copy[64];
  size_t n = 0;
  while (n < bytes && n + 1 < sizeof copy && name[n] != '\0') {
    copy[n] = name[n];
    ++n;
  }
  copy[n] = '\0';
  // Returns the table's own entry rather than the copy, so the pointer stays valid after this
  // function ends.
  for (size_t i = 0; i < N; ++i)
    if (strcasecmp(t.pointers[i][0], copy) == 0) return t.pointers[i];
  return sfsTxtUnknown;
}

S32 fetchS32(const char* id) {
  // Stays 0, the first choice, if the fetch writes nothing.
  S32 v = 0;
  H_DATABASE_bFetchS32(SFS_Fcid(id), &v, nullptr, nullptr);
  return v;
}

// Fills the seasons of species f from the search data. A name that is not in the table still takes
// its place as "UNKNOWN", so a choice's position equals the season's position in the data;
// fillTimes relies on that when it gets the stored selection as an index. Missing data or an index
// out of range leaves no choices.
void fillSeasons(SFS_menu_item* p, S32 f) {
  const SFS_FISH_SEARCH_INFO* k = g_Biteplanner.pFishSearch;
  S16 n = 0;
  if (k != nullptr && f >= 0 && f < k->s32MaxFishInfo && f < 15) {
    const SINGLE_FISH_INFO& sp = k->sFishInfo[f];
    // The count comes from the data, so it is held between 0 and 20 before it drives the loop.
    const S32 count = sp.s32FishSeason < 0 ? 0 : sp.s32FishSeason > 20 ? 20 : sp.s32FishSeason;
    for (S32 j = 0; j < count && n < SFS_MAX_CHOICES; ++j)
      p->pChoices[n++] = match(s_seasons, sp.sFishSeason[j].cFishInfoSeasonName, sizeof sp.sFishSeason[j].cFishInfoSeasonName);
  }
  p->s16NumChoices = n;
}

void fillTimes(SFS_menu_item* p, S32 f, S32 s) {
  const SFS_FISH_SEARCH_INFO* k = g_Biteplanner.pFishSearch;
  S16 n = 0;
  // Both indices are checked against the counts in the data and against the fixed limits, 15
  // species and 20 seasons, before the season is touched.
  if (k != nullptr && f >= 0 && f < k->s32MaxFishInfo && f < 15 && s >= 0 && s < k->sFishInfo[f].s32FishSeason &&
      s < 20) {
    const FISH_INFO_SEASON& se = k->sFishInfo[f].sFishSeason[s];
    const S32 count = se.s32FishTimeofDay < 0 ? 0 : se.s32FishTimeofDay > 23 ? 23 : se.s32FishTimeofDay;
    for (S32 j = 0; j < count && n < SFS_MAX_CHOICES; ++j)
      p->pChoices[n++] = match(s_times, se.sFishTimeofDay[j].cFishInfoTimeofDay, sizeof se.sFishTimeofDay[j].cFishInfoTimeofDay);
  }
  // Only a leading "None" is replaced, so the first choice reads "Select", as in the weather, wind
  // and water lists.
  if (n > 0 && std::strcmp(SFS_pcText(p->pChoices[0]), "None") == 0) p->pChoices[0] = sfsTxtSelect;
  p->s16NumChoices = n;
}

}  // namespace

// Builds the species tab from the search data, or with empty species, season and time lists when
// there is none. The seasons and times are filled for species 0 and season 0, which agrees with
// the zeros that make() stores for these selectors.
void T_BITEPLANNER_vSetupSpeciesTab(void) {
  const S16 S = SFS_SPECIES;
  tab(S).pTabTitle = sfsTxtSpecies;
  const SFS_FISH_SEARCH_INFO* k = g_Biteplanner.pFishSearch;
  SFS_menu_item* target = make(sfsTxtTargetSpecies, SELECTOR, "CS01");
  if (target != nullptr && k != nullptr) {
    // Held to 15, the same bound that fillSeasons and fillTimes put on the species index.
    const S32 count = k->s32MaxFishInfo < 0 ? 0 : k->s32MaxFishInfo > 15 ? 15 : k->s32MaxFishInfo;
    for (S32 i = 0; i < count; ++i)
      target->pChoices[i] = match(s_fish, k->sFishInfo[i].cFishSpeciesName, sizeof k->sFishInfo[i].cFishSpeciesName);
    target->s16NumChoices = static_cast<S16>(count);
  }
  add(S, target, nullptr, nullptr);
  SFS_menu_item* year = make(sfsTxtTimeOfYear, SELECTOR, "CS02");
  if (year != nullptr) fillSeasons(year, 0);
  add(S, year, nullptr, nullptr);
  SFS_menu_item* day = make(sfsTxtTimeOfDay, SELECTOR, "CS03");
  if (day != nullptr) fillTimes(day, 0, 0);
  add(S, day, nullptr, nullptr);
  SFS_menu_item* w = make(sfsTxtWeather, SELECTOR, "CS04");
  choices(w, s_AvailableWeatherCondition);
  add(S, w, nullptr, nullptr);
  SFS_menu_item* v = make(sfsTxtWind, SELECTOR, "CS05");
  choices(v, s_AvailableWindCondition);
  add(S, v, nullptr, nullptr);
  SFS_menu_item* q = make(sfsTxtWater, SELECTOR, "CS06");
  choices(q, s_AvailableWaterCondition);
  add(S, q, nullptr, nullptr);
  add(S, action(sfsTxtExecuteSearch, PNG_ACTION, T_BITEPLANNER_vExecSpeciesSearch), nullptr, nullptr);
}

// Refills a list that depends on another selection and puts it back to its first entry. After a
// change of species, "Time of Year" has to come before "Time of Day": the second reads the stored
// season, which the first has just reset. Other titles change nothing.
void T_BITEPLANNER_vModifyMenu(DB_TEXT_TABLE pTitle) {
  SFS_menu_item* p = T_BITEPLANNER_pFindItem(SFS_SPECIES, SFS_pcText(pTitle), nullptr);
  if (p == nullptr) return;
  const S32 f = fetchS32("CS01");
  if (same(pTitle, "Time of Year")) {
    fillSeasons(p, f);
    T_BITEPLANNER_vResetValue(sfsTxtTimeOfYear, nullptr, SFS_SPECIES, 0);
  } else if (same(pTitle, "Time of Day")) {
    fillTimes(p, f, fetchS32("CS02"));
    T_BITEPLANNER_vResetValue(sfsTxtTimeOfDay, nullptr, SFS_SPECIES, 0);
  } else {
    return;
  }
  // Weather, wind and water go back to "Select" in both cases, so conditions chosen for the former
  // season or time are not carried over.
  T_BITEPLANNER_vResetValue(sfsTxtWeather, nullptr, SFS_SPECIES, 0);
  T_BITEPLANNER_vResetValue(sfsTxtWind, nullptr, SFS_SPECIES, 0);
  T_BITEPLANNER_vResetValue(sfsTxtWater, nullptr, SFS_SPECIES, 0);
}
