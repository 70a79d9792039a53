// The two lake lists of the chart (see the header).
#include "nav/task/t_nav_lakes.h"

#include "chart/sources/u_chart_generic_lakes.h"
#include "chart/sources/u_sfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Two lake choosers lead to different ends: one moves the chart cursor onto the picked lake, the
// other opens the prediction menu for it. Each opener passes a callback to a selection setup call,
// and the callback takes the index of the chosen lake; if the setup fails, the user gets an error
// text and the bad click. The cursor path gathers all its inputs before it writes the zoom and
// then the cursor. The prediction path skips the selection when the loaded lake is found by name.
DB_TEXT_TABLE T_NAV_GPS_pYvChartTab(void);

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Lake_List = U_WSTRING_ENGLISH_TEXTS("Lake List");
TABLE Lake_List_Empty = U_WSTRING_ENGLISH_TEXTS("Lake List Empty");
TABLE Select_Lake_Cursor = U_WSTRING_ENGLISH_TEXTS("Select Lake to Move Cursor To");
TABLE Select_Lake = U_WSTRING_ENGLISH_TEXTS("Select Lake");

// The chart + chart view of the ice charts (no name in the view table yet).
constexpr S32 CHART_PLUS_CHART_ICE_VIEW = 78;

// The left pane of these views has its own chart range ("SNCL"); every other pane "SNCS".
bool s_bLeftChartRange(void) {
  const S32 view = NAV_SEAM(U_VIEW_eCurrentView)();
  if (NAV_SEAM(U_VIEW_eCurrentSplit)() != SPLIT_LEFT_WINDOW) return false;
  return view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW ||
         view == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY ||
         view == CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY || view == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY;
}

}  // namespace

void T_NAV_vRegisterLakeList(void) {
  // A count of zero or below takes the removal branch, so calling this again after the list has
  // emptied withdraws an entry registered earlier.
  if (NAV_SEAM(U_CHART_GENERIC_nLakeListGetNumberOfRecords)(0) > 0)
    U_MENU_bRegisterMainActionMenu(Lake_List, T_NAV_GPS_pYvChartTab(), MENU_CHART_LOCATIONS,
                                   T_NAV_vSelectLakeListToCursorTo, FALSE, M_BASIC);
  else
    U_MENU_bUnregisterMainMenuItem(Lake_List, T_NAV_GPS_pYvChartTab());
}

void T_NAV_vSelectLakeListToCursorTo(void) {
  if (T_NAV_EDIT_bSelectLakeListSetup(T_NAV_vCursorToLakeList, Select_Lake_Cursor)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    return;
  }
  T_NAV_vSetNavUIError(Lake_List_Empty);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
}

void T_NAV_vCursorToLakeList(U32 nIndex) {
  NAV_SEAM(T_MENU_vRemoveMenus)();
  POINT boat = {};
  float fHeading = 0;
  POINT lake = {};
  S32 s32Zoom = 0;
  // The heading is only a gate: its value is not used here, but the cursor stays put without it.
  // The chain stops at the first failure, so the lake is looked up last.
  if (!T_NAV_ROUTE_bBoatPosition(&boat) || !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr) ||
      !T_NAV_vCopyLakeListPoint(nIndex, &lake, &s32Zoom)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  S32 s32OffsetX = 0, s32OffsetY = 0;
  BOOLEAN bValid = FALSE;
  // Both offsets must be fetched before either is applied, so x and y shift together or not at
  // all. With offsets 30 and -20, a lake at (1000, 500) becomes (970, 520).
  if (H_DATABASE_bFetchS32(FCID("SCON"), &s32OffsetX, &bValid, nullptr) && bValid &&
      H_DATABASE_bFetchS32(FCID("SCOT"), &s32OffsetY, nullptr, nullptr)) {
    lake.x -= s32OffsetX;
    lake.y -= s32OffsetY;
  }
  // A zoom of zero or less leaves the pane's present range alone.
  if (s32Zoom > 0)
    H_DATABASE_bUpdateEverythingS32(s_bLeftChartRange() ? FCID("SNCL") : FCID("SNCS"), s32Zoom, 2, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  // Activates the cursor, publishes it with its bearing and distance from the boat, good click.
  T_NAV_vMoveCursorToWaypoint(&lake);
}

void T_NAV_vSelectQBLake(void) {
  if (NAV_SEAM(Sfs_IsLakeLoaded)()) {
    char acName[64] = {};
    NAV_SEAM(vGetSfsStatus)(acName, sizeof acName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    acName[sizeof acName - 1] = '\0';
    // An empty name skips the lookup and gives the same -1 as a lake not found. Index 0 is a real
    // lake, hence the test for >= 0 below.
    const S32 s32Index = acName[0] != '\0' ? NAV_SEAM(U_SFS_s32ExistingLakeIndex)(acName, -1) : -1;
    if (s32Index >= 0) {
      NAV_SEAM(T_MENU_vRemoveMenus)();
      NAV_SEAM(T_BITEPLANNER_vSetupBiteplannerMenu)(s32Index);
      return;
    }
  }
  T_NAV_vSelectQBLakeListToCursorTo();
}

void T_NAV_vSelectQBLakeListToCursorTo(void) {
  if (T_NAV_EDIT_bSelectQBLakeListSetup(T_NAV_vCursorToQBLakeList, Select_Lake)) {
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    return;
  }
  T_NAV_vSetNavUIError(Lake_List_Empty);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
}

void T_NAV_vCursorToQBLakeList(S32 s32Index) {
  NAV_SEAM(T_MENU_vRemoveMenus)();
  NAV_SEAM(T_BITEPLANNER_vSetupBiteplannerMenu)(s32Index);
}
