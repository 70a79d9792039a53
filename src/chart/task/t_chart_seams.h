// The chart task's own steps that the task tests still replace: the renders, the decorations,
// the chart-source queries, the set-up, the layer items, the aerial-photo file names, the
// manual layer choices, the full chart reload and the chart-select layer list. Calls into other areas go through
// the area's table (chart/chart_seams.h).
#pragma once

#include "chart/render/t_chart_decorations.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_fastmap.h"
#include "chart/render/t_chart_layer.h"
#include "chart/render/t_chart_photos.h"
#include "chart/render/t_chart_placement.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_cards.h"
#include "chart/task/t_chart_render.h"
#include "chart/task/t_chart_setup.h"
#include "chart/task/t_chart_types.h"

struct T_CHART_SEAMS {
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
  decltype(&::U_CHART_CACHE_s32GetAPChartId) U_CHART_CACHE_s32GetAPChartId;
  decltype(&::U_CHART_CACHE_pComposeAerialPhotoName) U_CHART_CACHE_pComposeAerialPhotoName;
  decltype(&::T_CHART_vResetLayerIndices) T_CHART_vResetLayerIndices;
  decltype(&::T_CHART_SELECT_bIsManual) T_CHART_SELECT_bIsManual;
  decltype(&::T_CHART_SELECT_vResetManual) T_CHART_SELECT_vResetManual;
  decltype(&::T_CHART_vReloadCharts) T_CHART_vReloadCharts;
  decltype(&::T_CHART_vDrawAerialPhotos) T_CHART_vDrawAerialPhotos;
  decltype(&::U_CHART_GENERIC_bIsChartRavick) U_CHART_GENERIC_bIsChartRavick;
  decltype(&::U_CHART_GENERIC_bIsChartShoalcraft) U_CHART_GENERIC_bIsChartShoalcraft;
  decltype(&::U_CHART_GENERIC_vRenderChart) U_CHART_GENERIC_vRenderChart;
  decltype(&::U_CHART_GENERIC_pGetLayerID) U_CHART_GENERIC_pGetLayerID;
  decltype(&::U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex) U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex;
  decltype(&::U_CHART_GENERIC_u32NumOfRecords) U_CHART_GENERIC_u32NumOfRecords;
  decltype(&::U_CHART_GENERIC_bIsListLoaded) U_CHART_GENERIC_bIsListLoaded;
  decltype(&::U_CHART_GENERIC_pGetChartCacheID) U_CHART_GENERIC_pGetChartCacheID;
  decltype(&::U_CHART_GENERIC_pGetCardPath) U_CHART_GENERIC_pGetCardPath;
  decltype(&::U_CHART_GENERIC_eGetCardTypeFromIndex) U_CHART_GENERIC_eGetCardTypeFromIndex;
  decltype(&::U_CHART_GENERIC_u32GetGroupingOfIndex) U_CHART_GENERIC_u32GetGroupingOfIndex;
  decltype(&::U_CHART_GENERIC_u32FirstLayerOfType) U_CHART_GENERIC_u32FirstLayerOfType;
  decltype(&::U_CHART_GENERIC_u32NumOfLakeGroups) U_CHART_GENERIC_u32NumOfLakeGroups;
  decltype(&::U_CHART_GENERIC_vFindClosestLake) U_CHART_GENERIC_vFindClosestLake;
  decltype(&::U_CHART_GENERIC_u32IndexFromCacheID) U_CHART_GENERIC_u32IndexFromCacheID;
  decltype(&::U_CHART_GENERIC_bHasRavickData) U_CHART_GENERIC_bHasRavickData;
  decltype(&::U_CHART_GENERIC_u32GetRavickDataPartNumber) U_CHART_GENERIC_u32GetRavickDataPartNumber;
  decltype(&::U_CHART_GENERIC_u32GetRavickDataVersionNumber) U_CHART_GENERIC_u32GetRavickDataVersionNumber;
  decltype(&::U_CHART_GENERIC_u32GetRavickDataSoftwareNumber) U_CHART_GENERIC_u32GetRavickDataSoftwareNumber;
  decltype(&::U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber) U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber;
  decltype(&::U_CHART_GENERIC_u32InitUpdateMapdata) U_CHART_GENERIC_u32InitUpdateMapdata;
  decltype(&::U_CHART_GENERIC_u32UpdateRavickEmbeddedData) U_CHART_GENERIC_u32UpdateRavickEmbeddedData;
  decltype(&::U_CHART_GENERIC_vRenderChart_RvTestChartData) U_CHART_GENERIC_vRenderChart_RvTestChartData;
  decltype(&::U_CHART_GENERIC_vRenderChart_Shoalcraft) U_CHART_GENERIC_vRenderChart_Shoalcraft;
  decltype(&::T_CHART_bCheckpointDetailed) T_CHART_bCheckpointDetailed;
  decltype(&::T_CHART_bAbortDetailedRender) T_CHART_bAbortDetailedRender;
};

// Replaces the table; a null entry keeps the real call, a null table restores every one.
void T_CHART_vSetSeams(const T_CHART_SEAMS* pSeams);
const T_CHART_SEAMS& T_CHART_Seams(void);
