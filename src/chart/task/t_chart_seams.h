// Every neighbour the chart task, its render and its panes call (the data store excepted), and
// the millisecond clock, as one table that tests replace with recording doubles.
#pragma once

#include "board/devices/dd_sd.h"
#include "chart/task/t_chart_types.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "engine/ch2/ch2_directory.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"

// Neighbours of the chart task under their own names (declared here until their areas have
// headers of their own).
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView, SPLIT_WINDOW_TYPE ePane);
BOOLEAN T_NAV_bIsMyChartMainView(S32 eView, S32 eSplit);
BOOLEAN T_NAV_bIsMyChartPlusChartView(S32 eView);
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(S32 eView, S32 eSplit);
BOOLEAN T_NAV_bIsMyChartCursorView(S32 s32View, S32 s32Pane);
BOOLEAN T_N_HISTORY_bIsMyCursorView(S32 s32View, S32 s32Pane);
void T_NAV_vSetNavUIError(DB_TEXT_TABLE pText);
void T_NAV_vClearNavUIError(void);
void T_NAV_vRegisterChartDetailMenuItem(void);
void T_NAV_TWR_vDeclutterWaypointsScan(int eTable);
void T_NAV_vCopyWaypointPoint(U32 u32Index, POINT* pPoint);
void T_NAV_VECTRO_vOnShoalcraftCardOpen(void);
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
typedef struct scale_bar_lengths_tag SCALE_BAR_LENGTHS;
SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale);
BOOLEAN U_LIVEMAPPER_bIsRecordingOn(void);
void U_LIVEMAPPER_vUpdateChartCenterPosition(double dLatitude, double dLongitude);
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI, CHART_TYPE eChartType);
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue);
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset, BOOLEAN nLeftPane);
void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI);
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography);
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont);
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI);
BOOLEAN U_CHART_GENERIC_bIsChartVendor(void);
BOOLEAN U_CHART_GENERIC_bIsPOSMode(void);
U32 U_CHART_GENERIC_eGetChartSourceMode(void);
double U_CHART_GENERIC_fScaleAdjustment(NAV_VIEW_INFO* pNVI);
void U_CHART_GENERIC_vGetCurrentPathName(char* pcPath);
void U_CHART_GENERIC_vChartCardClose(void);
U32 U_CHART_GENERIC_u32InitRavickLibrary(void);
void U_CHART_CACHE_vCloseAllChartFiles(void);
CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 nChartId);
void T_CHART_vSetupCharts(U32 nLanguage);
void T_CHART_vEstablishChartTypesInSlots(BOOLEAN bForce);
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState);
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox);
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu);
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
void T_CHART_vSetSatelliteLayer(U32 u32Base, S32 s32Overlay, BOOLEAN bRight);
// The steps of the chart material items ("CLMB", "CLMO", "CLRO", "CSD0", "CSD1", "IBMU") and the
// base-map update offer for a slot value (1 slot 0, 2 slot 1).
void T_CHART_vHandleChartMaterialItem(FOURCHARID fcid, U32 u32Value, BOOLEAN bDetailedRenderInProgress);
void T_CHART_vOfferBaseMapUpdate(U8 u8SlotValue);
U32 U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(U32 u32Index, U32 u32Width, U32 u32Height);
void SetOverlayInProgressSF(int nOn);
void ClSetLayerType(U32 u32Type);

struct T_CHART_SEAMS {
  U32 (*u32Millis)(void);
  ERC (*L_SEMA_WaitTicks)(SEMA sema, U32 ticks);
  ERC (*L_SEMA_GetWaitingTaskID)(SEMA sema);
  LAYER_ID (*U_VIEW_eCurrentView)(void);
  SPLIT_WINDOW_TYPE (*U_VIEW_eCurrentSplit)(void);
  decltype(&::T_NAV_bIsMyChartView) T_NAV_bIsMyChartView;
  decltype(&::T_NAV_bIsMyChartMainView) T_NAV_bIsMyChartMainView;
  decltype(&::T_NAV_bIsMyChartPlusChartView) T_NAV_bIsMyChartPlusChartView;
  decltype(&::T_NAV_bIsMyChartPlusChartLeftView) T_NAV_bIsMyChartPlusChartLeftView;
  decltype(&::T_NAV_bIsMyChartCursorView) T_NAV_bIsMyChartCursorView;
  decltype(&::T_N_HISTORY_bIsMyCursorView) T_N_HISTORY_bIsMyCursorView;
  decltype(&::T_NAV_vSetNavUIError) T_NAV_vSetNavUIError;
  decltype(&::T_NAV_vClearNavUIError) T_NAV_vClearNavUIError;
  decltype(&::T_NAV_vRegisterChartDetailMenuItem) T_NAV_vRegisterChartDetailMenuItem;
  decltype(&::T_NAV_TWR_vDeclutterWaypointsScan) T_NAV_TWR_vDeclutterWaypointsScan;
  decltype(&::T_NAV_vCopyWaypointPoint) T_NAV_vCopyWaypointPoint;
  decltype(&::T_NAV_VECTRO_vOnShoalcraftCardOpen) T_NAV_VECTRO_vOnShoalcraftCardOpen;
  decltype(&::T_NAV_vDrawChartOverlay) T_NAV_vDrawChartOverlay;
  decltype(&::U_LIVEMAPPER_bIsRecordingOn) U_LIVEMAPPER_bIsRecordingOn;
  decltype(&::U_LIVEMAPPER_vUpdateChartCenterPosition) U_LIVEMAPPER_vUpdateChartCenterPosition;
  decltype(&::T_CHART_eRenderDetailedMap) T_CHART_eRenderDetailedMap;
  decltype(&::T_CHART_eRenderFastMap) T_CHART_eRenderFastMap;
  decltype(&::T_CHART_bRenderingAvailable) T_CHART_bRenderingAvailable;
  decltype(&::T_CHART_vRenderMapBorders) T_CHART_vRenderMapBorders;
  decltype(&::T_CHART_vRenderLatLonLines) T_CHART_vRenderLatLonLines;
  decltype(&::T_CHART_vRenderChartScale) T_CHART_vRenderChartScale;
  decltype(&::T_CHART_eRenderBluePageInfo) T_CHART_eRenderBluePageInfo;
  decltype(&::U_CHART_GENERIC_bIsChartVendor) U_CHART_GENERIC_bIsChartVendor;
  decltype(&::U_CHART_GENERIC_bIsPOSMode) U_CHART_GENERIC_bIsPOSMode;
  decltype(&::U_CHART_GENERIC_eGetChartSourceMode) U_CHART_GENERIC_eGetChartSourceMode;
  decltype(&::U_CHART_GENERIC_fScaleAdjustment) U_CHART_GENERIC_fScaleAdjustment;
  decltype(&::U_CHART_GENERIC_vGetCurrentPathName) U_CHART_GENERIC_vGetCurrentPathName;
  decltype(&::U_CHART_GENERIC_vChartCardClose) U_CHART_GENERIC_vChartCardClose;
  decltype(&::U_CHART_GENERIC_u32InitRavickLibrary) U_CHART_GENERIC_u32InitRavickLibrary;
  decltype(&::U_CHART_CACHE_vCloseAllChartFiles) U_CHART_CACHE_vCloseAllChartFiles;
  decltype(&::U_CHART_CACHE_eGetChartFileType) U_CHART_CACHE_eGetChartFileType;
  decltype(&::T_CHART_vSetupCharts) T_CHART_vSetupCharts;
  decltype(&::T_CHART_vEstablishChartTypesInSlots) T_CHART_vEstablishChartTypesInSlots;
  decltype(&::T_CHART_LAYER_vProcessLayerChange) T_CHART_LAYER_vProcessLayerChange;
  decltype(&::T_CHART_LAYER_vRegisterForDatabaseItems) T_CHART_LAYER_vRegisterForDatabaseItems;
  decltype(&::T_CHART_LAYER_vSetupCustomChartLayerMenu) T_CHART_LAYER_vSetupCustomChartLayerMenu;
  decltype(&::T_CHART_LAYER_vSetupDatabaseItems) T_CHART_LAYER_vSetupDatabaseItems;
  decltype(&::T_CHART_vSetSatelliteLayer) T_CHART_vSetSatelliteLayer;
  decltype(&::T_CHART_vHandleChartMaterialItem) T_CHART_vHandleChartMaterialItem;
  decltype(&::T_CHART_vOfferBaseMapUpdate) T_CHART_vOfferBaseMapUpdate;
  decltype(&::U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath) U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath;
  decltype(&::SetOverlayInProgressSF) SetOverlayInProgressSF;
  decltype(&::ClSetLayerType) ClSetLayerType;
  CARD_PRESENT (*DD_SD_eReadCardType)(U32 id);
  // Told after every background render of a pane (tools and tests; null: nobody).
  void (*vRenderDone)(CHART_TYPE eChartType, ERRORCODE eResult, BOOLEAN bComplete, S32 nChartScale, U32 u32Ms);
};

// Replaces the table; a null entry keeps the real call, a null table restores every one.
void T_CHART_vSetSeams(const T_CHART_SEAMS* pSeams);
const T_CHART_SEAMS& T_CHART_Seams(void);
