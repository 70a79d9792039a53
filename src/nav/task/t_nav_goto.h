// Go-to navigation: the Go To key and its menus (the floating "Go To" menu, the "GoTo Menu" of
// the routes through the cursor waypoint, the menu of a recorded track near the cursor), the
// contour pick at the cursor, and the go-to actions, which append the target to the current
// route or hand it to the trolling motor.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

// A point chosen in the point list (8 bytes): word 0 the index (bits 0-15) and the start or end
// of a route (bits 26-27, 2 = towards the end) or of a recorded track (bits 28-29, 1 = towards
// its start), word 1 the kind (bits 0-3: 0 waypoint, 1 recorded track, 2 route).
struct ST_POINT_TYPE_INDEX;

void T_NAV_vHandleGoTo(void);
void T_NAV_vHandleGoTo_Common(BOOLEAN bFTC, BOOLEAN bIpActive, BOOLEAN bActiveCursor);
void T_NAV_vHandleGoTo_NavData(void);
void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* ptSelectedIndex);
void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint, BOOLEAN bSignalKeyClick);
void T_NAV_vHandleGoTo_GoToCursorPosition(void);
void T_NAV_vGoToWaypointInMenu(void);
void T_NAV_vGoToWaypoint(U32 nIndex);
void T_NAV_vGoToCursorWaypoint(void);
void T_NAV_vGoToLastWaypoint(void);
void T_NAV_vKeepfixCursorWaypoint(void);
void T_NAV_vKeepfixLastWaypoint(void);
void T_NAV_vClearGoToMenu(void);
BOOLEAN T_NAV_GOTO_bGoToMenuOpen(void);
// The entries of the "GoTo Menu" info menu, registered once by the run system.
void T_NAV_GOTO_vRegisterInfoMenu(void);
void T_NAV_GOTO_vReset(void);

// The routes through the cursor waypoint, one per slot (-1 free).
extern S32 s_aRoutesUnderCursor[5];

// Texts of the Go To menus (their identity names the entries).
namespace nav_goto_text {
extern const char* const GoTo_Menu[DB_LANGUAGE_COUNT];
extern const char* const Go_To[DB_LANGUAGE_COUNT];
extern const char* const GoTo_Position[DB_LANGUAGE_COUNT];
extern const char* const Forward_From_Point[DB_LANGUAGE_COUNT];
extern const char* const Reverse_From_Point[DB_LANGUAGE_COUNT];
extern const char* const Travel_Forward[DB_LANGUAGE_COUNT];
extern const char* const Travel_Reverse[DB_LANGUAGE_COUNT];
extern const char* const Nav_Data[DB_LANGUAGE_COUNT];
extern const char* const Cancel_Navigation[DB_LANGUAGE_COUNT];
extern const char* const Skip_Next_Waypoint[DB_LANGUAGE_COUNT];
extern const char* const Reset_XTE[DB_LANGUAGE_COUNT];
// "Route" of each cursor slot: the four-choice list and the two-choice list of the travelled
// route.
extern const DB_TEXT_TABLE Route_Slot[5];
extern const DB_TEXT_TABLE Route_Slot_Nav[5];
}  // namespace nav_goto_text
