// The navigation overlay of the chart panes: the frame that draws every navigation item over a
// 2D chart pane in a fixed order, the popup chart's preview of selected items, the saved tracks
// of a view and the scale-bar tables of the chart task. The boat and the north-up indicator are
// in t_nav_overlay_boat, the line work (poly-line, tracks, recorded tracks) in
// t_nav_overlay_tracks. Everything here runs in the view task.
#pragma once

#include "base/layer_id.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "chart/render/t_chart_decorations.h"
#include "chart/task/t_chart_types.h"

// The chart pane's overlay: bRenderCursorWaypoint FALSE for a pane of a combination view that is
// not the active window, bLeftPane TRUE for the left pane of a chart + chart view.
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
// The popup chart: the boat, then every item of the list (ids ending with 0xFFFF).
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected);
// The row the north-up box and its text are placed from: the pane's bottom, or the top of the
// man-overboard bar along the bottom of the screen while it is drawn, whichever is higher.
S32 T_NAV_OVERLAY_s32NupFloor(const NAV_VIEW_INFO* pNVI);
// The saved tracks near the view (nothing in point-of-sale chart mode).
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// The scale-bar row of a chart scale (8 to 25) in the current distance unit; null for others.
SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale);
// The four tables themselves, 18 rows each (0 kilometres, 1 nautical miles with metres,
// 2 nautical miles with feet, 3 statute miles with feet), for tools and tests.
const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarTable(U32 u32Table);

// The proximity candidates of one chart-overlay pass: emptied at its start, appended by the
// waypoint renderer (at most 3,000), drawn as flags near its end (the 10 nearest to the boat, or
// to the view centre while the cursor is active; the nearest drawn last).
constexpr U32 NAV_PROXIMITY_ENTRIES = 3000;
void T_NAV_OVERLAY_vClearProximity(void);
void T_NAV_OVERLAY_vAddProximity(U32 u32Index);
U32 T_NAV_OVERLAY_u32ProximityCount(void);
void T_NAV_OVERLAY_vDrawProximityFlags(NAV_VIEW_INFO* pNVI, BOOLEAN bCursorActive);
// The outline of the bird's-eye pane's ground area on the chart pane (chart + bird's eye view).
void T_NAV_OVERLAY_vDrawViewOutline(NAV_VIEW_INFO* pNVI);

// The snapshot preview of the cursor waypoint: armed by the navigation task's cursor handling
// with the snapshot taken there (the thumbnail layer is registered by the next chart pane that
// draws the cursor items), cleared when the cursor leaves (the caller removes the layer). While
// armed, each such pane leaves a copy of its drawing context for the thumbnail layer.
constexpr LAYER_ID SNAPSHOT_THUMBNAIL_LAYER = static_cast<LAYER_ID>(209);
struct THUMBNAIL_HEADER_TYPE;
void T_NAV_OVERLAY_vArmSnapshotPreview(THUMBNAIL_HEADER_TYPE* pSnapshot);
void T_NAV_OVERLAY_vClearSnapshotPreview(void);
THUMBNAIL_HEADER_TYPE* T_NAV_OVERLAY_pSnapshotPreview(void);
const NAV_VIEW_INFO* T_NAV_OVERLAY_pSnapshotNVI(void);
// The thumbnail layer's draw function: the armed snapshot's preview beside its waypoint.
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// An observer of the items drawn, one line each ("overlay boat X Y symbol NAME sector S", ...);
// null (the unit's state) reports nothing. Set by tools and tests only.
typedef void (*T_NAV_OVERLAY_OBSERVER)(const char* pcLine);
void T_NAV_OVERLAY_vSetObserver(T_NAV_OVERLAY_OBSERVER pfnObserver);
// printf-style report to the observer, when one is set.
void T_NAV_OVERLAY_vReport(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
BOOLEAN T_NAV_OVERLAY_bObserving(void);

// ---- The boat and the north-up indicator (t_nav_overlay_boat)
void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI);
// The course-projection mark spacing (statute miles) of a chart scale; 0 outside 0..25.
float T_NAV_fCourseMarkSpacing(S32 nChartScale);
// The 10-degree sector of a heading relative to the chart: trunc(((K + 365) mod 360) x 0.1).
S32 T_NAV_s32HeadingSector(float fHeading);

// ---- Line work (t_nav_overlay_tracks)
// The 1024-pixel clip limit and the bitmap clip limit of a view, in metres.
S64 T_NAV_s64ClipLimit1024(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
S64 T_NAV_s64ClipLimitBitmap(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// A Mercator point made relative to the view centre, x wrapped at the 180th meridian.
POINT T_NAV_ptRelative(const NAV_VIEW_INFO* pNVI, POINT ptMM);
// The move/copy arrow (of 73) for a direction in degrees: 36 + trunc(clamped to -180..180) / 5.
constexpr U32 NAV_OFFSET_ARROWS = 73;
U32 T_NAV_u32OffsetArrowIndex(float fDirection);
// The poly-line of T_NAV_vRenderPolyLineMM with the pen as the caller set it (colour, tool, size).
void T_NAV_vRenderPolyLineMMPen(NAV_VIEW_INFO* pNVI, POINT* pPoints, int nPoints, BOOLEAN bRadar);
// The slot whose proximity flag is being drawn (0xFFFF outside the flags).
U32 T_NAV_OVERLAY_u32FlagSlot(void);
// Points of the last track drawn: scanned, and inside the clip limit.
void T_NAV_vLastTrackCounts(U32* pu32Points, U32* pu32Drawn);
