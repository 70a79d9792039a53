// The chart task's neighbour table.
#include "chart/task/t_chart_seams.h"

#include "core/service/l_clock.h"

namespace {

U32 s_u32Millis(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMillis()); }

const T_CHART_SEAMS s_real = {
    s_u32Millis,
    L_SEMA_WaitTicks,
    L_SEMA_GetWaitingTaskID,
    U_VIEW_eCurrentView,
    U_VIEW_eCurrentSplit,
    T_NAV_bIsMyChartView,
    T_NAV_bIsMyChartMainView,
    T_NAV_bIsMyChartPlusChartView,
    T_NAV_bIsMyChartPlusChartLeftView,
    T_NAV_bIsMyChartCursorView,
    T_N_HISTORY_bIsMyCursorView,
    T_NAV_vSetNavUIError,
    T_NAV_vClearNavUIError,
    T_NAV_vRegisterChartDetailMenuItem,
    T_NAV_TWR_vDeclutterWaypointsScan,
    T_NAV_vCopyWaypointPoint,
    T_NAV_VECTRO_vOnShoalcraftCardOpen,
    T_NAV_vDrawChartOverlay,
    U_LIVEMAPPER_bIsRecordingOn,
    U_LIVEMAPPER_vUpdateChartCenterPosition,
    T_CHART_eRenderDetailedMap,
    T_CHART_eRenderFastMap,
    T_CHART_bRenderingAvailable,
    T_CHART_vRenderMapBorders,
    T_CHART_vRenderLatLonLines,
    T_CHART_vRenderChartScale,
    T_CHART_eRenderBluePageInfo,
    U_CHART_GENERIC_bIsChartVendor,
    U_CHART_GENERIC_bIsPOSMode,
    U_CHART_GENERIC_eGetChartSourceMode,
    U_CHART_GENERIC_fScaleAdjustment,
    U_CHART_GENERIC_vGetCurrentPathName,
    U_CHART_GENERIC_vChartCardClose,
    U_CHART_GENERIC_u32InitRavickLibrary,
    U_CHART_CACHE_vCloseAllChartFiles,
    U_CHART_CACHE_eGetChartFileType,
    T_CHART_vSetupCharts,
    T_CHART_vEstablishChartTypesInSlots,
    T_CHART_LAYER_vProcessLayerChange,
    T_CHART_LAYER_vRegisterForDatabaseItems,
    T_CHART_LAYER_vSetupCustomChartLayerMenu,
    T_CHART_LAYER_vSetupDatabaseItems,
    T_CHART_vSetSatelliteLayer,
    T_CHART_vHandleChartMaterialItem,
    T_CHART_vOfferBaseMapUpdate,
    U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath,
    SetOverlayInProgressSF,
    ClSetLayerType,
    DD_SD_eReadCardType,
    nullptr,
};
T_CHART_SEAMS s_seams = s_real;

}  // namespace

void T_CHART_vSetSeams(const T_CHART_SEAMS* pSeams) {
  if (pSeams == nullptr) {
    s_seams = s_real;
    return;
  }
#define KEEP(name) s_seams.name = pSeams->name != nullptr ? pSeams->name : s_real.name
  KEEP(u32Millis);
  KEEP(L_SEMA_WaitTicks);
  KEEP(L_SEMA_GetWaitingTaskID);
  KEEP(U_VIEW_eCurrentView);
  KEEP(U_VIEW_eCurrentSplit);
  KEEP(T_NAV_bIsMyChartView);
  KEEP(T_NAV_bIsMyChartMainView);
  KEEP(T_NAV_bIsMyChartPlusChartView);
  KEEP(T_NAV_bIsMyChartPlusChartLeftView);
  KEEP(T_NAV_bIsMyChartCursorView);
  KEEP(T_N_HISTORY_bIsMyCursorView);
  KEEP(T_NAV_vSetNavUIError);
  KEEP(T_NAV_vClearNavUIError);
  KEEP(T_NAV_vRegisterChartDetailMenuItem);
  KEEP(T_NAV_TWR_vDeclutterWaypointsScan);
  KEEP(T_NAV_vCopyWaypointPoint);
  KEEP(T_NAV_VECTRO_vOnShoalcraftCardOpen);
  KEEP(T_NAV_vDrawChartOverlay);
  KEEP(U_LIVEMAPPER_bIsRecordingOn);
  KEEP(U_LIVEMAPPER_vUpdateChartCenterPosition);
  KEEP(T_CHART_eRenderDetailedMap);
  KEEP(T_CHART_eRenderFastMap);
  KEEP(T_CHART_bRenderingAvailable);
  KEEP(T_CHART_vRenderMapBorders);
  KEEP(T_CHART_vRenderLatLonLines);
  KEEP(T_CHART_vRenderChartScale);
  KEEP(T_CHART_eRenderBluePageInfo);
  KEEP(U_CHART_GENERIC_bIsChartVendor);
  KEEP(U_CHART_GENERIC_bIsPOSMode);
  KEEP(U_CHART_GENERIC_eGetChartSourceMode);
  KEEP(U_CHART_GENERIC_fScaleAdjustment);
  KEEP(U_CHART_GENERIC_vGetCurrentPathName);
  KEEP(U_CHART_GENERIC_vChartCardClose);
  KEEP(U_CHART_GENERIC_u32InitRavickLibrary);
  KEEP(U_CHART_CACHE_vCloseAllChartFiles);
  KEEP(U_CHART_CACHE_eGetChartFileType);
  KEEP(T_CHART_vSetupCharts);
  KEEP(T_CHART_vEstablishChartTypesInSlots);
  KEEP(T_CHART_LAYER_vProcessLayerChange);
  KEEP(T_CHART_LAYER_vRegisterForDatabaseItems);
  KEEP(T_CHART_LAYER_vSetupCustomChartLayerMenu);
  KEEP(T_CHART_LAYER_vSetupDatabaseItems);
  KEEP(T_CHART_vSetSatelliteLayer);
  KEEP(T_CHART_vHandleChartMaterialItem);
  KEEP(T_CHART_vOfferBaseMapUpdate);
  KEEP(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath);
  KEEP(SetOverlayInProgressSF);
  KEEP(ClSetLayerType);
  KEEP(DD_SD_eReadCardType);
#undef KEEP
  s_seams.vRenderDone = pSeams->vRenderDone;
}

const T_CHART_SEAMS& T_CHART_Seams(void) { return s_seams; }
