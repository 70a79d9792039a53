// The navigation layer's notices (busy, formatting, track memory: one centred dialog each), the
// snapshot thumbnail drawn beside the cursor waypoint (frame, image and line cut to the bitmap's
// clip rectangle) and the end of navigation when the travelled route leaves the shortcut menu.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "gfx/view/u_view.h"
#include "nav/edit/t_nav_edit.h"

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_NAV_vDeleteRouteMenuInQuickreelMenu(ROUTE* pRoute);

// The chart view with side-looking imaging, where the thumbnail stands right of the waypoint.
constexpr LAYER_ID CHART_PLUS_SI_VIEW_PRIORITY = static_cast<LAYER_ID>(54);
// The lower left corner of the 266 x 160 thumbnail frame for a waypoint at that pixel: beside it
// (view 54) or below it, moved left to end at the clip's right edge.
BOOLEAN T_NAV_bThumbnailPlace(const BITMAP* pBitmap, POINT ptWaypoint, BOOLEAN bBeside, POINT* pCorner);
