// The selection lists of the navigation edit dialog frame: waypoints (sorted by "SNWS"), the
// lakes of a lake-chart or prediction card (by letter group), navigation points (waypoints,
// routes and recorded tracks, with the motor's action list) and routes with a direction. The
// lists share the frame's 12,000-entry index buffer; a lake group keeps at most that many.
#pragma once

#include "base/g_types.h"
#include "base/key_types.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_sort.h"

enum NAV_LAKELIST_SORT_ORDER : U32 {
  NAV_LAKELIST_SORT_BY_A_F = 0,
  NAV_LAKELIST_SORT_BY_G_L = 1,
  NAV_LAKELIST_SORT_BY_M_R = 2,
  NAV_LAKELIST_SORT_BY_S_Z = 3,
  NAV_LAKELIST_SORT_BY_HI_DEF = 4,
  NAV_LAKELIST_SORT_BY_SIZEOFLIST = 5,
};

typedef struct {
  S32 nPosition;  // -1: the sort row
  S32 nTop;
  U16* au16SortedIndexes;
  U32 nCount;
  NAV_WPT_SORT_ORDER eSortBy;
  NAV_LAKELIST_SORT_ORDER eSortByLakeList;
  U32 ePosFormat;
  U32 nLang;
  void (*pSelect)(U32 u32Index);
  DB_TEXT_TABLE pConfirmation;
} WPT_SEL;

typedef struct {
  S32 nPosition;
  S32 nTop;
  ST_POINT_TYPE_INDEX* atSortedList;
  U32 nCount;
  NAV_WPT_SORT_ORDER eSortBy;
  U32 ePosFormat;
  U32 nLang;
  void (*pSelect)(ST_POINT_TYPE_INDEX* pEntry);
  DB_TEXT_TABLE pConfirmation;
  BOOLEAN bVectroConnected;
  BOOLEAN bInclRoveloStartEnd;
  BOOLEAN bAllowFlyoutPositionMenu;
} TWR_POINT_SEL;

typedef struct {
  S32 nPosition;
  S32 nTop;
  U32 nCount;  // 2 or 3 actions
  void (*pSelect)(U32 u32Action, ST_POINT_TYPE_INDEX* pEntry);
  U32 nLang;
  DB_TEXT_TABLE pConfirmation;
} TWR_POINT_SEL_ACTION;

typedef struct {
  S32 nPosition;  // -1: the direction row
  S32 nTop;
  U16 au16SortedIndexes[50];
  U32 nCount;
  U32 nLang;
  BOOLEAN bAskDirection;
  BOOLEAN bReverse;
  void (*pSelect)(U32 u32Route, BOOLEAN bReverse);
  DB_TEXT_TABLE pConfirmation;
} RTE_SEL;

constexpr S32 NAV_SELECT_ROWS = 9;
constexpr U32 NAV_LAKE_NAME_CHARS = 40;

// ---- Set-ups
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(void (*pSelect)(U32 u32Index), DB_TEXT_TABLE pConfirmation,
                                        DB_TEXT_TABLE pTitle, BOOLEAN bDisplayNetworkedWaypoints);
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pSelect)(U32 u32Index), DB_TEXT_TABLE pTitle);
BOOLEAN T_NAV_EDIT_bSelectQBLakeListSetup(void (*pSelect)(S32 s32Index), DB_TEXT_TABLE pTitle);
// The same with a confirmation question before the choice.
BOOLEAN T_NAV_EDIT_bSelectLakeListSetupConfirm(void (*pSelect)(U32 u32Index), DB_TEXT_TABLE pConfirmation,
                                               DB_TEXT_TABLE pTitle, U32 u32Type);
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(void (*pSelect)(ST_POINT_TYPE_INDEX* pEntry), DB_TEXT_TABLE pConfirmation,
                                        DB_TEXT_TABLE pTitle, BOOLEAN bDisplayNetworkedPoints,
                                        BOOLEAN bIncludeRoveloStartEnd, BOOLEAN bAllowFlyoutPositionMenu);
BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, void (*pSelect)(U32 u32Route, BOOLEAN bReverse),
                                     DB_TEXT_TABLE pConfirmation, DB_TEXT_TABLE pTitle);
// A lake of the lake-chart card: its Mercator position and chart scale; FALSE (outputs
// untouched) for an invalid record.
BOOLEAN T_NAV_vCopyLakeListPoint(U32 u32Index, POINT* pPosition, S32* ps32Scale);
// Builds a letter group of a lake list into the buffer (at most NAV_EDIT_SORTED_MAX entries,
// logging "lake list truncated at 12000" once when more match); the count.
U32 T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eGroup, U16* pu16Indexes, U32 u32Type);

// ---- Confirmation answers
void T_NAV_vSWSelect(void);
void T_NAV_vSWCancel(void);
void T_NAV_vSRSelect(void);
void T_NAV_vSRCancel(void);
BOOLEAN T_NAV_vSelectTWRPoint(void);
BOOLEAN T_NAV_vSelectTWRPointAction(void);

// ---- For the frame (RES_NAV_EDIT held)
BOOLEAN T_NAV_EDIT_bSelectWaypointKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bSelectRouteKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bSelectTWRPointKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bSelectTWRPointActionKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vSelectWaypointRender(BITMAP* pBitmap);
void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap);
void T_NAV_vSelectRouteRender(BITMAP* pBitmap);

// Copies of the records and the lake flags (tools and tests).
WPT_SEL T_NAV_EDIT_sGetWptSel(void);
TWR_POINT_SEL T_NAV_EDIT_sGetTwrPointSel(void);
TWR_POINT_SEL_ACTION T_NAV_EDIT_sGetTwrPointSelAction(void);
RTE_SEL T_NAV_EDIT_sGetRteSel(void);
BOOLEAN T_NAV_EDIT_bLakeListMode(void);
BOOLEAN T_NAV_EDIT_bQBLakeListMode(void);
// The title the lists show for a title table ("Cursor To", "Go To", "Target" in place of the
// long forms), in a language.
const char* T_NAV_EDIT_pcListTitle(DB_TEXT_TABLE pTitle, U32 u32Language);
// Entry k's text of the open state-5 list (name, lake name cut to 40 characters with " (HD)").
void T_NAV_EDIT_vWptSelEntryText(U32 k, char* pcOut, U32 u32Size);
// Entry k of the point list ("Go To" > "Nav Data", "Cursor To") as the list shows it, a route's
// or track's end with "to start" or "to end"; empty beyond the list. Takes RES_NAV_EDIT.
void T_NAV_EDIT_vTwrPointSelEntryText(U32 k, char* pcOut, U32 u32Size);
