// The data manager's directories: the listing of a group or a route built from the store, the
// rows on screen and the highlight, the path bar, browsing mode and the path of a search result.
// Every change of the store ends by entering the current directory again through these
// functions, so the listing is rebuilt, never patched. Callers hold RES_NAV_DATA.
#pragma once

#include "base/types.h"

// Make the group (or route) the current directory and list it; u16Highlight 0xFFFF: none.
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16Group, U16 u16Highlight);
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16Route, U16 u16Highlight);
// Enter a directory by the form of its link (group or route); FALSE for any other link.
BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 u16Link, U16 u16Highlight);
// The menu action "Open": the highlighted group or route one level down.
void T_NAV_GROUP_vOpenDirectory(U32 u32Unused);
void T_NAV_GROUP_vSwitchToBrowseMode(void);
// The path bar of the highlighted search result.
void T_NAV_GROUP_vGetRootPath(void);
// The path bar from a group upwards (the default group's path when given the default group).
void T_NAV_GROUP_vBuildPathFrom(U16 u16Group);
// The instruction line of browsing: "Default Group: " and the default group's path.
void T_NAV_GROUP_vBuildDefaultGroupInstruction(void);
// The rows on screen from the first shown row (and the preview when a row is shown); their count.
U16 T_NAV_GROUP_vUpdateShownRows(void);
// Whether a group's parent chain reaches the root within 3,000 steps.
BOOLEAN T_NAV_GROUP_bReachesRoot(U16 u16Group);
// The link's record exists (a group header, a route record, a track or recorded track of the
// store, a waypoint of any bank).
BOOLEAN T_NAV_GROUP_bItemExists(U16 u16Link);

// Later parts of the manager that the listing calls (sorting, search).
enum SORTBY_ORDER : U32;
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER eOrder);
void T_NAV_GROUP_vExitSearch(void);
