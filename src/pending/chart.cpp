// Task entries and calls of the chart area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "core/types.h"
#include "pending/pending.h"

void T_CHART_SELECT_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_SELECT_vMain"); }


// The internal vector base map of the system status view: none until the chart area lands.
#include "core/t_startup_services.h"
const char* U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber");
  return nullptr;
}
U32 U_CHART_GENERIC_u32GetRavickDataVersionNumber(const char*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetRavickDataVersionNumber");
  return 0;
}

// The base-map update's progress: none until the chart task lands.
#include "ui/t_messagebox.h"
U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetUpdateMapdataPercent");
  return 0;
}

// What the chart task calls of the chart Parts of later work: the chart set-up and card typing,
// the block cache, the chart-source layer, the renders, the placement of cached images, the
// decorations, the layer groups and the chart material items. No chart is set up, no source is
// open, nothing is drawn or placed.
#include "chart/t_chart_seams.h"
U32 U_CHART_GENERIC_u32InitRavickLibrary(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32InitRavickLibrary");
  return 0;
}

// The chart-select layer list and its manual choices: no layer records.
#include "chart/u_chart_generic.h"
U32 U_CHART_GENERIC_u32NumOfRecords(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32NumOfRecords");
  return 0;
}
BOOLEAN U_CHART_GENERIC_bIsListLoaded(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_bIsListLoaded");
  return FALSE;
}
char* U_CHART_GENERIC_pGetChartCacheID(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_pGetChartCacheID");
  return nullptr;
}
const char* U_CHART_GENERIC_pGetLayerID(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_pGetLayerID");
  return nullptr;
}
const char* U_CHART_GENERIC_pGetCardPath(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_pGetCardPath");
  return nullptr;
}
S32 U_CHART_GENERIC_eGetCardTypeFromIndex(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_eGetCardTypeFromIndex");
  return -1;
}
U32 U_CHART_GENERIC_u32GetGroupingOfIndex(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetGroupingOfIndex");
  return 0;
}
U32 U_CHART_GENERIC_u32FirstLayerOfType(S32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32FirstLayerOfType");
  return 0;
}
U32 U_CHART_GENERIC_u32NumOfLakeGroups(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32NumOfLakeGroups");
  return 0;
}
void U_CHART_GENERIC_vFindClosestLake(U32*, S32*) { PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vFindClosestLake"); }
U32 U_CHART_GENERIC_u32IndexFromCacheID(const char*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32IndexFromCacheID");
  return 0;
}
#include "chart/t_chart_cards.h"
BOOLEAN T_CHART_SELECT_bIsManual(CS_LAYER_TYPE) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_SELECT_bIsManual");
  return FALSE;
}
void T_CHART_SELECT_vResetManual(CS_LAYER_TYPE) { PENDING_NOT_IN_THIS_BUILD("T_CHART_SELECT_vResetManual"); }

// The vector base-map data of cards and internal flash, its update, and the renders of the
// lake-chart and vector sources: no base map, nothing drawn.
BOOLEAN U_CHART_GENERIC_bHasRavickData(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_bHasRavickData");
  return FALSE;
}
U32 U_CHART_GENERIC_u32GetRavickDataPartNumber(const char*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetRavickDataPartNumber");
  return 0;
}
U32 U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(const char*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetRavickDataSoftwareNumber");
  return 0;
}
U32 U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber");
  return 0;
}
U32 U_CHART_GENERIC_u32InitUpdateMapdata(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32InitUpdateMapdata");
  return 0;
}
U32 U_CHART_GENERIC_u32UpdateRavickEmbeddedData(const char*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32UpdateRavickEmbeddedData");
  return 0;
}
U32 U_CHART_GENERIC_vRenderChart_RvTestChartData(NAV_VIEW_INFO*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vRenderChart_RvTestChartData");
  return 0x8100u;
}
U32 U_CHART_GENERIC_vRenderChart_Shoalcraft(NAV_VIEW_INFO*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vRenderChart_Shoalcraft");
  return 0x8100u;
}
// The lake-chart contour layers' card paths and the contour pick for contour following: no
// path, no pick context.
#include "nav/t_nav_services.h"
S32 T_CHART_nGetFTCPaths(char (*)[9]) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_nGetFTCPaths");
  return 0;
}
void* U_CHART_GENERIC_vQSVPilotInit(double, double, S32, double, char*, double*, double*, BOOLEAN*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vQSVPilotInit");
  return nullptr;
}

// The aerial photos of a detailed render and the group display ids of the chart-select layer
// list: no photos drawn, no group.
#include "chart/t_chart_detailed.h"
void T_CHART_vDrawAerialPhotos(PLTK_WINDOWINFO*) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vDrawAerialPhotos"); }
U32 U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex");
  return 0;
}
