// The chart task's table of its own replaceable steps.
#include "chart/task/t_chart_seams.h"

namespace {

const T_CHART_SEAMS s_real = {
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
    U_CHART_CACHE_s32GetAPChartId,
    U_CHART_CACHE_pComposeAerialPhotoName,
    T_CHART_vResetLayerIndices,
    T_CHART_SELECT_bIsManual,
    T_CHART_SELECT_vResetManual,
    T_CHART_vReloadCharts,
    T_CHART_vDrawAerialPhotos,
    U_CHART_GENERIC_bIsChartRavick,
    U_CHART_GENERIC_bIsChartShoalcraft,
    U_CHART_GENERIC_vRenderChart,
    U_CHART_GENERIC_pGetLayerID,
    U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex,
    U_CHART_GENERIC_u32NumOfRecords,
    U_CHART_GENERIC_bIsListLoaded,
    U_CHART_GENERIC_pGetChartCacheID,
    U_CHART_GENERIC_pGetCardPath,
    U_CHART_GENERIC_eGetCardTypeFromIndex,
    U_CHART_GENERIC_u32GetGroupingOfIndex,
    U_CHART_GENERIC_u32FirstLayerOfType,
    U_CHART_GENERIC_u32NumOfLakeGroups,
    U_CHART_GENERIC_vFindClosestLake,
    U_CHART_GENERIC_u32IndexFromCacheID,
    U_CHART_GENERIC_bHasRavickData,
    U_CHART_GENERIC_u32GetRavickDataPartNumber,
    U_CHART_GENERIC_u32GetRavickDataVersionNumber,
    U_CHART_GENERIC_u32GetRavickDataSoftwareNumber,
    U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber,
    U_CHART_GENERIC_u32InitUpdateMapdata,
    U_CHART_GENERIC_u32UpdateRavickEmbeddedData,
    U_CHART_GENERIC_vRenderChart_RvTestChartData,
    U_CHART_GENERIC_vRenderChart_Shoalcraft,
    T_CHART_bCheckpointDetailed,
    T_CHART_bAbortDetailedRender,
};
T_CHART_SEAMS s_seams = s_real;

}  // namespace

void T_CHART_vSetSeams(const T_CHART_SEAMS* pSeams) {
  if (pSeams == nullptr) {
    s_seams = s_real;
    return;
  }
#define KEEP(name) s_seams.name = pSeams->name != nullptr ? pSeams->name : s_real.name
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
  KEEP(U_CHART_CACHE_s32GetAPChartId);
  KEEP(U_CHART_CACHE_pComposeAerialPhotoName);
  KEEP(T_CHART_vResetLayerIndices);
  KEEP(T_CHART_SELECT_bIsManual);
  KEEP(T_CHART_SELECT_vResetManual);
  KEEP(T_CHART_vReloadCharts);
  KEEP(T_CHART_vDrawAerialPhotos);
  KEEP(U_CHART_GENERIC_bIsChartRavick);
  KEEP(U_CHART_GENERIC_bIsChartShoalcraft);
  KEEP(U_CHART_GENERIC_vRenderChart);
  KEEP(U_CHART_GENERIC_pGetLayerID);
  KEEP(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex);
  KEEP(U_CHART_GENERIC_u32NumOfRecords);
  KEEP(U_CHART_GENERIC_bIsListLoaded);
  KEEP(U_CHART_GENERIC_pGetChartCacheID);
  KEEP(U_CHART_GENERIC_pGetCardPath);
  KEEP(U_CHART_GENERIC_eGetCardTypeFromIndex);
  KEEP(U_CHART_GENERIC_u32GetGroupingOfIndex);
  KEEP(U_CHART_GENERIC_u32FirstLayerOfType);
  KEEP(U_CHART_GENERIC_u32NumOfLakeGroups);
  KEEP(U_CHART_GENERIC_vFindClosestLake);
  KEEP(U_CHART_GENERIC_u32IndexFromCacheID);
  KEEP(U_CHART_GENERIC_bHasRavickData);
  KEEP(U_CHART_GENERIC_u32GetRavickDataPartNumber);
  KEEP(U_CHART_GENERIC_u32GetRavickDataVersionNumber);
  KEEP(U_CHART_GENERIC_u32GetRavickDataSoftwareNumber);
  KEEP(U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber);
  KEEP(U_CHART_GENERIC_u32InitUpdateMapdata);
  KEEP(U_CHART_GENERIC_u32UpdateRavickEmbeddedData);
  KEEP(U_CHART_GENERIC_vRenderChart_RvTestChartData);
  KEEP(U_CHART_GENERIC_vRenderChart_Shoalcraft);
  KEEP(T_CHART_bCheckpointDetailed);
  KEEP(T_CHART_bAbortDetailedRender);
#undef KEEP
}

const T_CHART_SEAMS& T_CHART_Seams(void) { return s_seams; }
