// Chart information (the INFO key and the "Chart Info" menu), the "AIS" menu items, the
// full-screen view of a saved screen snapshot, the arrival-alarm sliders for the trolling-motor
// menus and the two orderings of the chart overlay's waypoint proximity records.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_NAV_vHandleInfo(void);
void T_NAV_vSetupChartInfo(void);
void T_NAV_vSetupAISMenuItems(void);
BOOLEAN T_NAV_bIsAISAvailable(void);
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove);

// A proximity record of the chart overlay (16 bytes): distance from the boat, distance from the
// view centre (internal distance unit), the waypoint's Mercator x and y.
struct NAV_PROXIMITY {
  float fBoat;
  float fCenter;
  S32 x;
  S32 y;
};
static_assert(sizeof(NAV_PROXIMITY) == 16, "a proximity record is 16 bytes");
// Ascending by the distance from the boat / from the view centre; a NaN distance orders after
// every number and equal to another NaN, so that the order is total and a sort stays inside its
// array.
int T_NAV_iProximitySortBoat(const void* X, const void* Y);
int T_NAV_iProximitySortCenter(const void* X, const void* Y);

// The snapshot taken at the cursor waypoint (set by the cursor hot menus from the card's
// thumbnail list): its file name is copied, so a card change cannot leave a dangling pointer.
void T_NAV_INFO_vSetSnapshotAtCursor(const char* pcName, BOOLEAN bWrongSize);
void T_NAV_INFO_vClearSnapshotAtCursor(void);
BOOLEAN T_NAV_INFO_bSnapshotAtCursor(void);
// "View Snapshot": the picture loaded and shown full screen; its draw and its release. The
// release happens under the same lock as the draw, so a released picture is never drawn.
void T_NAV_vViewSnapshot(void);
void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
BOOLEAN T_NAV_INFO_bSnapshotPreviewShown(void);

// The prediction cards and their lake list, the chart source and the view service's pictures
// are reached through NAV_SEAMS (nav/nav_seams.h).
// Back to the state of a fresh process.
void T_NAV_INFO_vResetState(void);
