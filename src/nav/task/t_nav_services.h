// Neighbours the navigation task calls that live in other navigation parts or other areas.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/view/u_view.h"
#include "nav/task/t_nav_alarm.h"

// Route travel, go-to and man overboard (t_nav_route, t_nav_travel, t_nav_goto, t_nav_mob).
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
// What they need of the store's searches, the data manager, the point choice, recorded tracks
// and the motor link, the cursor menus, and the contour pick of the chart sources, the lake-chart
// library and the live chart (declared here, defined in their own modules).
U16 T_NAV_nFindWaypointAtPosition(POINT pt, BOOLEAN bIncludePeers);
const char* T_NAV_GROUP_pGetDefaultRouteName(void);
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(void (*pfnSelected)(ST_POINT_TYPE_INDEX* pSelection), DB_TEXT_TABLE pConfirm,
                                        DB_TEXT_TABLE pTitle, BOOLEAN bPeers, BOOLEAN bRoveloEnds, BOOLEAN bPositionMenu);
U16 T_NAV_nNearByCursorRovelo(void);
void T_NAV_vUpdateCursorRovelo(U16 u16Rovelo);
void T_NAV_vGoToCursorRovelo_NavToStart(void);
void T_NAV_vGoToCursorRovelo_NavToEnd(void);
void T_NAV_vHandleGoTo_ShowFollowContour(void);
BOOLEAN T_NAV_TWR_bRoveloExist(void);
void T_NAV_vSetRoveloClosest(U32 u32Rovelo);
S32 T_CHART_nGetFTCPaths(char (*paacPaths)[8]);  // two 8-character paths, the count usable
void T_CHART_vSetVectroPath(const char* pcPath);
void* U_CHART_GENERIC_vQSVPilotInit(double dLat, double dLon, S32 s32Points, double dSpacing, char* pcText,
                                    int* pnDepth, int anAzimuth[2], int anDeeper[2], int anUserPicked[2]);
void QSVVectroClear(void* pContext);
S32 U_LIVEMAPPER_s32GetFTCContour(double dLat, double dLon, float fInterval, S32 s32Mode, S32 s32MinRange);
BOOLEAN U_NAV_VECTRO_bIsWaypointCloseForVectroNav(U32 u32Waypoint);
BOOLEAN U_NAV_VECTRO_bIsRoveloCloseForVectroNav(U32 u32Rovelo);
BOOLEAN U_NAV_VECTRO_bIsVectroConnectedBefore(void);
void U_VECTRO_vFollowRovelo(U32 u32Rovelo, BOOLEAN bToStart);
void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex);
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, S32 s32Index);
void T_NAV_vClearContour(void);
void T_NAV_vRemoveTarget(void);
void U_VECTRO_vSendCommandOneParam(U32 u32Command, U32 u32Parameter);
void U_VECTRO_vSkipNextRoutePt(void);
void U_VECTRO_vGotoWaypoint(U32 u32Slot, BOOLEAN bHold);
void U_VECTRO_vFollowRoute(U32 u32Route, BOOLEAN bToStart);
void U_VECTRO_vFollowRouteFromPt(U32 u32Route, U32 u32Point, BOOLEAN bToStart);
void U_VECTRO_vReverseRoute(void);
BOOLEAN T_VECTRO_bIsKeepfixActive(void);
void T_VECTRO_vRegisterVectroGoToMenu(DB_TEXT_TABLE pMenu, BOOLEAN bCursorActive);
void T_VECTRO_vActivateVectroGoTo_RouteMenu(DB_TEXT_TABLE* pEntries, U8* pu8Count);
// Keys, cursor and setting reactions.
struct MSG_KEY_CHANGE;
void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pKey);
void T_NAV_vHandleCursor(U32 u32Key, U32 u32Count, U32 u32State);
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
// Trolling-motor commands, contour alarm, network, maintenance, chart information.
void T_NAV_VECTRO_vExecuteVectroCmd(void* pMsg);
void T_NAV_VECTRO_vPlayWaterDepthAlarmSound(BOOLEAN bOn);
// The trolling motor follows a recorded track.
BOOLEAN U_NAV_VECTRO_bIsRoveloNavActive(void);
void T_NAV_vHandleInfo(void);
void T_NAV_vViewSnapshot(void);
void T_NAV_vSetupChartInfo(void);
void T_NAV_vUpdateChartMenu(void);
// The data manager and editors.
void T_NAV_vHandleUpdateNAVUITimer(void);
void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void);
void T_NAV_EDIT_vResetState(void);
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void);
void T_NAV_EDIT_vTrackDefaultsSetup(void);
void T_NAV_EDIT_vReset(U32 u32Priority);
// Comparisons ignoring ASCII letter case (at most u32Length characters for the second).
S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2);
S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length);
void T_NAV_GROUP_vReset(U32 u32Priority);
void T_NAV_GROUP_vSetup(void);
void T_NAV_GROUP_vWaypointSettings_Setup(void);
S32 T_NAV_GROUP_vWindowExist(void);
void T_NAV_GROUP_vRefreshDirectory(void);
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
// The name the motor shows for the contour it follows.
void U_VECTRO_vUpdateContourStr(const char* pcText);
// Live charting.
void T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(double dLat, double dLon);
// The live-charting task's card messages (its message codes): no writable card, the card gone.
enum SMX_CARD_MESSAGE : U32 { SMX_CARD_LOCKED = 1, SMX_CARD_REMOVED = 2 };
void T_SOUNDMESH_LIVE_vAddMessage(U32 u32Message);
// The live-chart data manager: whether community data is on the cards; the deletion of the
// recorded points of an area (degrees, diameter in metres), the chart redrawn afterwards.
BOOLEAN U_SOCIALDATAMNG_bHasSocialData(void);
void U_LIVEMAPPER_vDeleteDataAndRefresh(double dLat, double dLon, double dDiameter);
// The live-chart overlay's floating menu "Soundmesh Options" of the right pane.
void T_NAV_vRegisterSMXOptionsFloatingMenus(void);
// The live-chart overlay's contour-interval selector ("SACI") for the current depth unit.
void T_NAV_vSMXContourIntervalsMenu(void);
// The pilot-book page pane's layer callback.
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The data manager's own reaction to a change notice ("CLWC").
void T_NAV_GROUP_vHandleNewData(MESSAGE_NEW_DATA* pMessage);
// The colour pictures of the live chart's bottom-type palettes (hardness 1-6, vegetation 1-7).
extern const ICON* const g_SMX_Menu_Hardness_Palette[6];
extern const ICON* const g_SMX_Menu_Vegetation_Palette[7];
// The live chart's colour pictures: depth palettes, highlight and shallow-water colours.
extern const ICON* const g_SMX_Menu_Generic_Palette[12];
extern const ICON* const g_SMX_Menu_DepthHighlight_Palette[2];
extern const ICON* const g_SMX_Menu_ShallowWater_Palette[2];
// Fishing-area prediction: its menu, the reset of its state, the search result.
BOOLEAN T_BITEPLANNER_bMenuIsUp(void);
void T_BITEPLANNER_vResetBiteplannerMenuStatus(U32 u32Status);
void T_BITEPLANNER_vSetupBiteplannerMenu(S32 s32LakeIndex);
// The fishing-area search: whether a lake's grid data is loaded; its status (the loaded lake's
// name terminated within u32NameBytes; a null output is skipped).
BOOLEAN Sfs_IsLakeLoaded(void);
void vGetSfsStatus(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                   U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage,
                   S32* s32TotalResult);
// The data manager's lake dialogs (lakes paged by first letter) and a lake's point (Mercator
// metres) with its chart zoom.
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pfnChosen)(U32 u32Index), DB_TEXT_TABLE pTitle);
BOOLEAN T_NAV_EDIT_bSelectQBLakeListSetup(void (*pfnChosen)(S32 s32Index), DB_TEXT_TABLE pTitle);
BOOLEAN T_NAV_vCopyLakeListPoint(U32 u32Index, POINT* pPoint, S32* ps32Zoom);

// The bird's-eye view's big-digit readouts (the navigation info boxes).
DRAW_FUNCTION T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews;
