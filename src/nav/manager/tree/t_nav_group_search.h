// The data manager's search: the five "Search By" forms (name, date, distance, icon, icon
// category), the walk of the whole group tree that collects the matches into the listing
// (MODE_SEARCH), and the result menu's "Jump To" and "Delete". Navigation task, RES_NAV_DATA.
#pragma once

#include "base/types.h"
#include "engine/engine_types.h"
#include "nav/manager/t_nav_group_edit.h"

enum SEARCHBY_MENU_MODE : U32 {
  SEARCHBY_NAME = 0,
  SEARCHBY_DATE = 1,
  SEARCHBY_DISTANCE = 2,
  SEARCHBY_ICON = 3,
  SEARCHBY_ICON_CATEGORY = 4,
};

// A criterion, or a candidate of the walk. The date field holds the 16-bit form of a date with
// its terminator, so a date of the 16-bit languages fits.
struct SEARCHBYMODE {
  U8 u8Status;
  FLOAT fDistance;     // nautical miles
  FLOAT fDistanceMin;  // nautical miles
  FLOAT fDistanceMax;
  U8 u8Icon;  // waypoint icon, or 200 group, 201 route, 202 saved track, 203 recorded track
  U16 u16Depth;
  char sDateTime[32];
  POINT pt;
  char sName[28];  // a name of either width, terminated
  U8 u8IconCategory;
};

// The form set-ups (menu actions of "Search By").
void T_NAV_GROUP_vSearchByName(U32 u32Unused);
void T_NAV_GROUP_vSearchByDate(U32 u32Unused);
void T_NAV_GROUP_vSearchByDistance(U32 u32Unused);
void T_NAV_GROUP_vSearchByIcon(U32 u32Unused);
void T_NAV_GROUP_vSearchByIconCategory(U32 u32Unused);
// The forms' validation (always TRUE; a bad month-first date gives the bad click) and save (the
// search of mode u32Mode runs with the criteria in pData).
BOOLEAN T_NAV_GROUP_bUpdateSearch(POPUP_EDIT_WINDOW* pEditWin);
void T_NAV_GROUP_vSearchData(void* pData, U32 u32Mode);
// The walk from the root with the criteria in pCriteria (tests and the fuzz target).
void T_NAV_GROUP_vRunSearch(const SEARCHBYMODE* pCriteria, SEARCHBY_MENU_MODE eMode);
// Whether a candidate meets the running criteria.
BOOLEAN T_NAV_GROUP_vComparionData(const SEARCHBYMODE* pData, SEARCHBY_MENU_MODE eMode);
// Case-insensitive substring search: 8-bit text, and text of the current width.
const char* stristr(const char* pstrSource, const char* pStrTofind);
const char* U_WSTRING_pw_stristr(const char* pstrSource, const char* pStrTofind);

// The result menu and leaving the search.
void T_NAV_GROUP_vSearchJumpTo(U32 u32Unused);
void T_NAV_GROUP_vSearchDeleteEX(U32 u32Unused);
void T_NAV_GROUP_vSearchDelete(void);
void T_NAV_GROUP_vExitSearch(void);
// The result menu at the highlighted row; a step of the highlighted result (UP/DOWN).
BOOLEAN T_NAV_GROUP_bOpenSearchResultMenu(void);
void T_NAV_GROUP_vSearchResultMoved(void);
