// The two lake lists of the chart: the lake-chart cards' lakes ("Lake List" in "Yv Chart",
// moving the cursor onto the chosen lake) and the fishing-area prediction lakes (opening the
// prediction menu of the chosen lake). The menu actions run on the menu task. The chart task's
// lake list, the prediction search's loaded lake and the prediction menu are reached through
// NAV_SEAMS; the lake selection dialogs are the edit frame's (t_nav_edit_select).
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
