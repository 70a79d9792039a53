// The cursor shared by the chart, bird's-eye, radar and sonar-history panes: the navigation
// task's key handler (Exit, cursor pad, zoom, Mark, Go To, Info), moving the cursor with
// acceleration and snapping to waypoints and recorded-track ends, the bird's-eye forward and
// turn rule, placing the cursor on a point, the "Cursor To" hot item and the map offset.
// Everything runs on the navigation task; the cursor lives in data-store items ("ICAC", "ICLT",
// "ICLN", "ICHD", "ICTD", "ICND", "ICBH", "ICBD", "ICWP", "ICIT").
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "board/navmath/nav_records.h"
#include "ui/keys/u_keyboard.h"

struct ST_POINT_TYPE_INDEX;
struct ais_DeviceInfo;

void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vHandleCursor(U32 eCursor, U32 nCount, U32 eState);
void T_NAV_vMakeCursorActive(void);
void T_NAV_vMakeCursorInactive(void);
U32 T_NAV_nCursorRovelo(void);
void T_NAV_vMoveCursorToWaypoint(POINT* pptCursorMM);
void T_NAV_vCursorToWaypoint(U32 nIndex);
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* ptSelectedIndex);
// The cursor onto an AIS target (under RES_AIS_DATA): the boat's position and heading must be
// readable, the cursor is made active, and a target with a valid position puts the cursor there
// with the boat's heading (good click); otherwise the bad click.
void T_NAV_vCursorToAisPoint(ais_DeviceInfo* pTarget);
void T_NAV_vSelectWaypointToCursorTo(void);
void T_NAV_vSelectTWRPointToCursorTo(void);
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void);
void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void);
BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void);
void T_NAV_vSetMapOffset(void);
void T_NAV_vClearMapOffset(void);
// "Set Map Offset" or "Clear Map Offset" in "Chart" by the offset stored in "SCOT" and "SCON";
// neither while the chart source is not the chart cards' own (GPS detection).
void T_NAV_vUpdateMapOffsetMenu(void);
void T_NAV_vActivateUpdateHideStatus(void);

// The main loop's SEMA_CURSOR_STOP: the saved release goes to T_NAV_vHandleCursor once 600 ms
// passed without a new press.
void T_NAV_CURSOR_vOnSnapTimer(void);
// Back to the state of a fresh process.
void T_NAV_CURSOR_vReset(void);

// The world limits of the Mercator plane: x wraps, y is clamped.
constexpr S32 NAV_CURSOR_MAX_X = 20038300;
constexpr S32 NAV_CURSOR_WORLD_WIDTH = 40076600;
constexpr S32 NAV_CURSOR_MAX_Y = 15433198;
// x wrapped into the world; y clamped (*pbClamped set when it had to be).
S32 T_NAV_CURSOR_nWrapX(S64 x);
S32 T_NAV_CURSOR_nClampY(S64 y, BOOLEAN* pbClamped);

// The cursor's and the marks' neighbours in other areas that tests answer (the sonar history's
// and the radar's cursor views, the sweep view, the chart source and re-render, the motor known
// before and its Mark menu) are reached through NAV_SEAMS.
