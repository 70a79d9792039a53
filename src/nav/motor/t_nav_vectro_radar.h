// The navigation overlays of the radar and 360-degree sweep views, the AIS targets on radar,
// the radar cursor's distance, the casting rings around a waypoint and the highlighted cursor
// waypoint. They draw through the chart overlay's renderers.
#pragma once

#include "chart/render/t_chart_decorations.h"
#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/edit/t_nav_edit_draw.h"

struct ais_DeviceInfo;

// The icons of circle mode, drawn centred on a point, turned counter-clockwise by degrees (by the
// nearest quarter). The start point's arrow points left unturned.
enum NAV_CIRCLE_ICON : U32 {
  NAV_CIRCLE_ICON_START = 0,        // Circle_Start_Point
  NAV_CIRCLE_ICON_CENTRE = 1,       // Circle_Mode_Center_Point
  NAV_CIRCLE_ICON_ARROW_CW = 2,     // Circle_Mode_Direction_Arrow_Clockwise
  NAV_CIRCLE_ICON_ARROW_CCW = 3,    // Circle_Mode_Direction_Arrow_Counter_Clockwise
  NAV_CIRCLE_ICON_START_ARROW = 4,  // Circle_Start_Point_Direction_Arrow
};
struct FTC_CONTOUR_SELECT;
void T_NAV_VECTRO_vRenderContourSelectSMX(FTC_CONTOUR_SELECT* pCtrSelect, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar,
                                          COLOR glColor);
void T_NAV_VECTRO_vRenderContourSelectLowerScaleSMX(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_VECTRO_vRenderCircleMode(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vDrawCircleModeOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI);
void T_NAV_vDrawSweepOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
float T_NAV_fRadarDistanceBetweenPoints(const POINT* pptA, const POINT* pptB);
void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt);
void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// Pixels of D metres at the view centre on a chart (0 without a scale-bar row).
S32 T_NAV_s32PixelsOfMetres(const NAV_VIEW_INFO* pNVI, double dMetres);
// The radar views' scale in pixels per metre (set by the radar view task before it draws).
extern float g_fNavRadarPixelsPerMM;

// The renderers of the chart overlay.
void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderRoute(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderTrack(NAV_VIEW_INFO* pNVI, TRACK* pTrack, U32 u32Style, U32 u32Color, BOOLEAN bCurrent,
                        BOOLEAN bRadar);
void T_NAV_vRenderWaypoint(NAV_VIEW_INFO* pNVI, U32 u32Index, S32 s32Declutter, BOOLEAN bDuplicateCheck,
                           BOOLEAN bRadar);
void T_NAV_vRenderRovelo(NAV_VIEW_INFO* pNVI, ROVELO* pRovelo, BOOLEAN bMarkers, BOOLEAN bRadar);
void T_NAV_vRenderMoveCopyRoveloOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_VECTRO_vRenderFTCRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_VECTRO_vRenderRecordingRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderRouteToRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderContourCandidates(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderAIS(NAV_VIEW_INFO* pNVI, ais_DeviceInfo* pVessel, BOOLEAN bRadar);
void T_NAV_vRenderCurosrRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderWaypointIcon(NAV_VIEW_INFO* pNVI, U32 u32Icon, BOOLEAN bLocal, S32 x, S32 y);
void T_NAV_vRenderPolyLineMM(NAV_VIEW_INFO* pNVI, POINT* pPoints, int nPoints, COLOR colour, U32 u32PixelSize,
                             BOOLEAN bRadar);
void T_NAV_vDrawCircleIcon(NAV_VIEW_INFO* pNVI, U32 u32Icon, S32 x, S32 y, int nDegrees);
BOOLEAN T_NAV_vRenderRoveloIcon(NAV_VIEW_INFO* pNVI, POINT ptMM, BOOLEAN bRadar, POINT* pptIcon);
// Further renderers of the chart overlay.
void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane);
void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bHighlight);
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT ptPixel, float fDistance);
void T_NAV_vRenderSMXColorBar(NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane);
void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat, S32 nBowSpaceLength,
                              U32 u32QZColorIndex);
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32Slot);
void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI);
