// Neighbours the navigation task calls that live in other navigation parts or other areas not
// built yet (their placeholders are in src/pending/nav.cpp and src/pending/accessories.cpp).
#pragma once

#include "core/h_database.h"
#include "core/types.h"
#include "gfx/u_view.h"
#include "nav/t_nav_alarm.h"

// Route travel, go-to and man overboard.
void T_NAV_vOnArrival(T_NAV_COMPLETE_FN pfnComplete);
void T_NAV_vEndNavigationNow(void);
void T_NAV_vCreateMOBWaypoint(void);
void T_NAV_vStartMOBNavigation(void);
void T_NAV_vForwardFromPoint0(void);
void T_NAV_vReverseFromPoint0(void);
void T_NAV_vTravelForwardRoute0(void);
void T_NAV_vTravelReverseRoute0(void);
void T_NAV_vHandleGoTo_NavData(void);
void T_NAV_vCancelNavigation(void);
void T_NAV_vSkipNextWaypoint(void);
// Keys, cursor and setting reactions.
struct MSG_KEY_CHANGE;
// The forward declaration above suffices because only a pointer crosses this interface; code that
// fills in or reads the message needs the full definition of MSG_KEY_CHANGE.
void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pKey);
void T_NAV_vHandleCursor(U32 u32Key, U32 u32Count, U32 u32State);
// A message that is not valid can still carry an event: for "IPOT" valid means nothing is pending,
// and not valid means the settling timer ran out and the contour must be recomputed. An invalid
// message must therefore not be dropped unread.
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
// Trolling-motor commands, contour alarm, network, maintenance, chart information.
void T_NAV_VECTRO_vExecuteVectroCmd(void* pMsg);
// The lake-level reaction sets this anew at each evaluation: TRUE for a path that is too shallow,
// FALSE otherwise and also when no depths could be read. On the live chart a minimum of 1.9 m with
// an offset of -0.5 m gives 1.4 m, below 1.524 m, so TRUE. On the lake-chart path the call is made
// with RES_QSV_YvIMAGE held, so it must not wait for a task that needs that lock.
void T_NAV_VECTRO_vPlayWaterDepthAlarmSound(BOOLEAN bOn);
void T_NAV_vWipeNav(void);
// Also declared in nav/t_nav_info.h, as is T_NAV_vSetupChartInfo below. The declarations have to
// stay alike: a changed parameter list in one place would declare a second overload instead of the
// same function.
void T_NAV_vHandleInfo(void);
void T_NAV_vViewSnapshot(void);
void T_NAV_vSetupChartInfo(void);
// Also declared in nav/t_nav_chartmenu.h; change both together.
void T_NAV_vUpdateChartMenu(void);
// The data manager and editors.
void T_NAV_vHandleUpdateNAVUITimer(void);
void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void);
void T_NAV_EDIT_vResetState(void);
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void);
void T_NAV_EDIT_vTrackDefaultsSetup(void);
void T_NAV_EDIT_vReset(U32 u32Priority);
void T_NAV_GROUP_vReset(U32 u32Priority);
void T_NAV_GROUP_vSetup(void);
void T_NAV_GROUP_vWaypointSettings_Setup(void);
// Returns a value in spite of the v in its name.
S32 T_NAV_GROUP_vWindowExist(void);
void T_NAV_GROUP_vRefreshDirectory(void);
// Fills the duplicate and declutter tables from the stored waypoints; until a scan has run, the
// duplicate test answers FALSE for each index.
void T_NAV_TWR_vInitialScan(void);
// The overlays and readouts.
void T_NAV_vRecalculate(void);
void T_NAV_INFO_vReset(void);
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable, U32 u32Transducer);
void T_NAV_vEnableSonarDIDisplays(BOOLEAN bEnable, U32 u32Transducer);
void T_NAV_vEnableSonarSIDisplays(BOOLEAN bEnable, U32 u32Transducer);
void T_NAV_vEnableSonar360Displays(BOOLEAN bEnable);
// Readout renderers (the readout column calls them through "B…"/"Q…" items).
void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
// The renderers of this block share one parameter list, so a single function pointer type fits
// them all; a change to one signature has to be made to the whole block.
void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderSunriseSunsetInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderMoonPhaseInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderWayPointOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection,
                                                                  U32 nLang);
void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
// The trolling motor.
void T_VECTRO_vGetRoveloCurrentPt(POINT* pPoint);
void T_VECTRO_vGetRoveloTargetPt(POINT* pPoint);
void T_VECTRO_vGetRoveloOriginPt(POINT* pPoint);
U32 T_VECTRO_u32GetVectroBearingDeg(void);
U32 T_VECTRO_u32GetVectroRemainDistFt(void);
BOOLEAN T_VECTRO_bIsNavigationPaused(void);
BOOLEAN T_VECTRO_bIsAutoPilotNavigating(void);
void T_VECTRO_vRegisterVectroGoTo_RouteMenu(BOOLEAN bRemove);
void U_VECTRO_vStopGoto(void);
// Live charting.
void T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(double dLat, double dLon);
