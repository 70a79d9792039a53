// Readout layers and data-box overlays: the draw functions that the sonar and chart tasks
// register for their views' information layers. By setting "SDBO" a layer shows the readout
// column (six stacked boxes at the left edge, "Boxes"), a few large outlined numbers straight
// over the picture ("Overlay") or nothing ("Off"); in every case it then shows the cursor bar
// (t_info_cursor) and, while a man-overboard is in progress or the trolling motor navigates, a
// bar along the bottom of the screen. They run on the view task's thread once per frame and keep
// no state beyond the info task's.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/info/t_info_box.h"

// A readout choice of type D_POINTER holds a function of this form, called with the box's
// lower-left point, 0 and the language.
typedef void (*T_INFO_BOX_DRAW_FUNCTION)(BITMAP* pBitmap, POINT* pptLowerLeft, U32 u32Zero, U32 nLang);

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The shared body: all six slots of the selection table are drawn.
void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes);
// The cursor bar only.
void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The large-digit overlays.
void T_INFO_vDrawSonarDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView);
void T_INFO_vDrawChartDataBoxOverlay(BITMAP* pBitmap, LAYER_ID eView);
// The boxes the chart overlay's lines cover in a view (lower-left corner, width and height in
// bitmap rows counted upwards), lowest line first; none unless "SDBO" is "Overlay" and the view
// is a chart or sonar overlay view (the chart combinations have the sonar overlay's lines over
// their chart pane). Whatever sits beside the overlay places itself by them.
struct T_INFO_OVERLAY_BOX {
  S32 x, y, w, h;
};
constexpr U32 T_INFO_OVERLAY_LINES = 6;
struct T_INFO_OVERLAY_BOXES {
  U32 u32Count;
  T_INFO_OVERLAY_BOX box[T_INFO_OVERLAY_LINES];
};
void T_INFO_vChartOverlayBoxes(LAYER_ID eView, T_INFO_OVERLAY_BOXES* pBoxes);
// The same for the sonar overlay in a sonar overlay view.
void T_INFO_vSonarOverlayBoxes(LAYER_ID eView, T_INFO_OVERLAY_BOXES* pBoxes);
// How high the bar along the bottom of the screen reaches (the man-overboard bar, 48 rows, while
// one is drawn; else 0): the overlays' lines and the chart's orientation box start above it.
constexpr S32 T_INFO_MOB_BAR_HEIGHT = 48;
S32 T_INFO_s32BottomBarHeight(void);
// The first column right of the chart overlay's lines that reach into rows nMinY..nMaxY; 0 when
// no line does.
S32 T_INFO_nChartOverlayRight(LAYER_ID eView, S32 nMinY, S32 nMaxY);
// The overlay's text colour (result) and outline colour (out).
U32 T_INFO_u32GetDataBoxOverlayColor(LAYER_ID eView, U32* pu32ColorOutline);
// The trolling motor's target bar at the lower-left point *ppt.
void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* ppt);
// Six small diagnostic boxes for "DDB1" to "DDB6".
void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang);

// The view groups of the layers.
BOOLEAN T_INFO_bIsSonarOverlayView(LAYER_ID eView);
BOOLEAN T_INFO_bIsChartOverlayView(LAYER_ID eView);

// What the layers ask of the navigation task, the data manager, the trolling motor, the chart
// sources and the radar (higher floors, declared here).
BOOLEAN T_NAV_bIsMOBInProgress(void);
BOOLEAN T_NAV_GROUP_bIsWPMWindowUp(void);
BOOLEAN T_VECTRO_bIsKeepfixActive(void);
U32 U_CHART_GENERIC_eGetChartSourceMode(void);
void T_RADAR_vSetReadoutBoxDrawing(void);
// Draws the radar's readout boxes at x (row y) and returns the height they take.
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32X, S32 s32Y);
S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32SplitPercent);
BOOLEAN T_RADAR_bIsMyRadarSplitView(S32 s32View, S32 s32Pane);
BOOLEAN T_RADAR_bGainBoxActive(void);
BOOLEAN T_RADAR_bEblVrm1BoxActive(void);
S32 T_RADAR_vComputeLeftReadoutBoxWidth(void);
// The waypoint the motor holds position at (bank in bits 12-13, slot in bits 0-11).
U16 T_VECTRO_u16GetKeepfixIndex(void);
// TRUE while the navigation draws the contour-following circle.
BOOLEAN T_NAV_bIsFTCCircleMode(void);
// TRUE while the trolling motor's navigation is enabled.
BOOLEAN U_NAV_VECTRO_bIsVectroNavigationEnabled(void);

