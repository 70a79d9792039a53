// How a chart pane is turned and framed: the rotation for the orientation setting, the speed
// ranges behind auto zoom, the scale that shows boat and destination, and the vessel offset.
#pragma once

#include "chart/task/t_chart_types.h"

// The rotation of a pane (the chart task's renders, the view task's panes; both may ask at once).
S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive);
// The orientation setting "SCOR" changed (the chart task): Course-Up (2) keeps the heading of the
// moment until another orientation is chosen.
void T_CHART_ORIENTATION_vOrientationChosen(U32 u32Orientation);
S32 T_CHART_s32GetSpeedRange(float fSpeedOverGroundMPH);
S32 T_CHART_s32GetAutoZoomScale(void);
BOOLEAN T_CHART_bCrossSpeedRange(void);
S32 T_CHART_sGetAutoRangeScale(const POINT* pptBoatMM, const POINT* pptWaypoint, U32 xSize, U32 ySize);
BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle);
BOOLEAN T_CHART_bGetVesselOffsetPixelDistance(NAV_VIEW_INFO* pNVI, float* fOffsetPixelX, float* fOffsetPixelY,
                                              BOOLEAN bLeftPane);
// Speed over ground "ISOG" (metres per second) in miles per hour.
double T_CHART_dSpeedMph(float fMetresPerSecond);
// Back to the start state (tests).
void T_CHART_ORIENTATION_vResetForTest(void);
