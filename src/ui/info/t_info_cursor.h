// Cursor readout bars: while the user moves the cursor over a sonar, chart, radar or 360-degree
// sweep view, a bar along the top of the screen shows what lies under the cursor (bearing and
// distance from the boat, depth, the cursor's own depth or position, zoom factor), and the
// cursor icon is drawn at the cursor point. Called by the information layers (t_info_layers) and
// by the radar's information layer, on the view task's thread; the values are the cursor items
// ("IC..") that the sonar history, navigation and radar tasks publish.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"

// The standard bottom row of a bar: 543 - "HACH".
constexpr S32 T_INFO_CURSOR_BAR_ROW = 543;

// The cursor bar and cursor icon of the pane being drawn; only pt.x is used (the left edge of
// the area the bar may use: -2 from the information layers, 0 from the radar's layer).
void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, POINT pt);
// The cursor icon at ("ICPX", "ICPY").
void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bWaypointCursorEnabled);
// The 360-degree sweep bar (the common information layer draws it in place of the cursor bar).
void T_INFO_vDrawSweepCursorBar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// What the bars ask of the sonar history, the navigation overlays and the radar.
BOOLEAN T_N_HISTORY_bIsMyCursorView(S32 s32View, S32 s32Pane);
BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32* ps32Zoom,
                                      S32* ps32TopOffset);
BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32* ps32Zoom,
                                      S32* ps32TopOffset);
BOOLEAN T_N_HISTORY_bInDownImageView(void);
BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT* pPoint);
BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void);
BOOLEAN T_NAV_bIsMyChartCursorView(S32 s32View, S32 s32Pane);
BOOLEAN T_RADAR_bIsMyRadarInfoView(S32 s32View);

