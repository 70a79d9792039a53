// Marks: a new saved waypoint at the active cursor (chart, radar, sweeping-sonar or
// sonar-history view) or at the boat, from the Mark key, its floating "Mark" menu and the mark
// functions other tasks call (trolling motor, recording, snapshots, the data manager).
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "board/navmath/nav_records.h"

void T_NAV_vHandleMarkKey(void);
void T_NAV_vHandleMarkPreCheck(void);
void T_NAV_vHandleMarkAtPosition(void);
void T_NAV_vRemoveMarkMenu(void);
void T_NAV_vHandleMark(void);
void T_NAV_vHandleNamedMark(const char* sWaypointName);
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
// The place a new mark takes, asked before its icon is picked: the cursor in a pane that owns it
// (a sonar pane's only with a valid cursor and its depth), else (or for bVesselPosition) the
// boat. FALSE with the bad click when there is none (the boat's missing fix also raises "GPS Fix
// required for this operation"); FALSE at once for a null ptMark.
BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark, BOOLEAN bVesselPosition);
void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid);
// The depth under the sonar-history cursor ("ICDP", metres) as waypoint centimetres, held to
// 0 ... 655.35 m.
U16 T_NAV_MARK_u16CursorDepth(float fMetres);
void T_NAV_MARK_vReset(void);
// The title of the floating "Mark" menu (the trolling motor adds its entries to it).
DB_TEXT_TABLE T_NAV_MARK_pMenuTitle(void);
