// The two lake lists of the chart: the lake-chart cards' lakes ("Lake List" in "Yv Chart",
// moving the cursor onto the chosen lake) and the fishing-area prediction lakes (opening the
// prediction menu of the chosen lake). The menu actions run on the menu task.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

// "Lake List" offered while the lake-chart list has lakes, removed otherwise.
void T_NAV_vRegisterLakeList(void);
// Opens the lake selection; "Lake List Empty" and a bad click when it cannot.
void T_NAV_vSelectLakeListToCursorTo(void);
// The cursor onto the lake (less the map offset), its zoom into the pane's chart range.
void T_NAV_vCursorToLakeList(U32 nIndex);
// The chart information's "Biteplanner" entry: the prediction menu of the lake loaded, when the
// lake list has it, else the prediction lake selection.
void T_NAV_vSelectQBLake(void);
void T_NAV_vSelectQBLakeListToCursorTo(void);
void T_NAV_vCursorToQBLakeList(S32 s32Index);

// The data manager's lake dialogs, the lake list and the prediction menu (a null entry keeps
// the real call).
struct T_NAV_LAKES_SEAMS {
  U32 (*u32LakeCount)(U32 u32Type);
  BOOLEAN (*bSelectLakeListSetup)(void (*pfnChosen)(U32 u32Index), DB_TEXT_TABLE pTitle);
  BOOLEAN (*bCopyLakeListPoint)(U32 u32Index, POINT* pPoint, S32* ps32Zoom);
  BOOLEAN (*bSelectQBLakeListSetup)(void (*pfnChosen)(S32 s32Index), DB_TEXT_TABLE pTitle);
  void (*vSetupPredictionMenu)(S32 s32Index);
  BOOLEAN (*bIsLakeLoaded)(void);
  void (*vGetSfsStatus)(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                        U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage,
                        S32* s32TotalResult);
  S32 (*s32ExistingLakeIndex)(const char* pcText, S32 s32Index);
};
void T_NAV_LAKES_vSetSeams(const T_NAV_LAKES_SEAMS* pSeams);
