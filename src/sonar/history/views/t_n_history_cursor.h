// The sonar cursor: in which views and panes the history task owns it, switching it on and
// off, and what lies under it. A cursor over a sonar pane names one column (ping) of the pane's
// column store; its depth, side range and ground position are published as "IC.." items for
// the cursor bar, the info boxes and the navigation task.
//
// The cursor state (active flag, position, pane rectangle, view last recorded, zoom-key flags,
// saved playback mode) is written by the history task, by the view task (the pane callbacks set
// the pane rectangle) and by the menu task (the show-cursor action). It sits behind one lock of
// its own, a leaf taken only for copies and updates.
#pragma once

#include "board/navmath/datum.h"
#include "base/types.h"
#include "engine/engine_types.h"
#include "base/g_types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

typedef struct tag_T_N_HISTORY_CURSOR {
  BOOLEAN bActive;
  POINT Position;           // screen pixels, y up
  WINDOW_LOCATION Window;   // the pane the cursor moves in
  LAYER_ID eView;           // the view last recorded by the cursor code
  BOOLEAN bZoomKeysRegistered;    // zoom keys registered for the view
  BOOLEAN bSiZoomKeysRegistered;  // zoom keys registered by the cursor in a side-looking view
  BOOLEAN bDiZoomKeysRegistered;  // zoom keys registered by the cursor in a down-looking view
  U32 u32OldPlaybackMode;
  S32 s32HorizontalWindowActive;  // 2: the upper pane of the two-pane side view
  U32 u32CursorWaypoint;          // 0xFFFF none
} T_N_HISTORY_CURSOR;

// A consistent copy of the state, and updates of parts of it.
T_N_HISTORY_CURSOR T_N_HISTORY_Cursor(void);
void T_N_HISTORY_vSetCursorWindow(const WINDOW_LOCATION& Window);
WINDOW_LOCATION T_N_HISTORY_CursorWindow(void);
void T_N_HISTORY_vSetCursorPosition(POINT Position);
void T_N_HISTORY_vSetHorizontalWindowActive(S32 s32Active);
void T_N_HISTORY_vSetZoomKeyFlags(BOOLEAN bView, BOOLEAN bSi, BOOLEAN bDi);
// The state back to its start (tests).
void T_N_HISTORY_vResetCursor(void);

// TRUE in the views and panes where the history task owns the cursor; -3 means the current
// view or pane. Reads "YST3" on every call.
BOOLEAN T_N_HISTORY_bIsMyCursorView(S32 s32View, S32 s32Pane);
// TRUE for the panes whose history scrolls vertically (side-looking), where the cursor row
// names the ping.
BOOLEAN T_N_HISTORY_bIsCursorVerticalPane(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// Places the cursor in the middle of its pane, publishes what lies under it, routes EXIT to the
// task, pauses playback and arms the imaging zoom-under-cursor items and keys.
void T_N_HISTORY_vSetCursorActive(void);
// Forgets the cursored waypoint (the state only; the caller tells the navigation task).
void T_N_HISTORY_vForgetCursorWaypoint(void);
// Leaves cursor mode (nothing when the cursor is off).
void vMakeCursorInactive(void);
// What lies under the cursor: over a horizontally scrolling pane whose newest column is at the
// right pixel, and over a side-looking pane.
void vUpdateSonarCursorPositionHorizScroll(S32 s32RightPixel);
void vUpdateSonarCursorPositionVerticalScroll(void);
// Publishes a cursor position in Mercator metres ("ICLN", "ICLT", "ICTD", "ICND", "ICLV").
void vUpdateCursorNavData(S32 s32Longitude, S32 s32Latitude);

// The ground offset of a side-range r (metres, negative to the left) over a ping at depth d
// moved perpendicular to the heading: the new position (Mercator metres), clamped to the S32
// range. Non-finite or absurd depths and headings give no offset.
void T_N_HISTORY_vGroundOffset(S32 s32Longitude, S32 s32Latitude, double dRange, double dDepth, double dHeading,
                               S32* ps32Longitude, S32* ps32Latitude);


// The navigation task's cursor calls.
void T_NAV_vUpdateCursorDistAndBearing(POINT* pBoat, POINT* pCursor);
void T_NAV_vUpdateCursorWaypoint(U16 nCursorWaypoint);
