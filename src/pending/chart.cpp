// Task entries and calls of the chart area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "core/types.h"
#include "pending/pending.h"

void T_CHART_INFO_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_INFO_vMain"); }

// The chart layer items from the mask "SLAY".
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_LAYER_vSetupDatabaseItems"); }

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
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2*, RESOURCECONTEXT2*, NAV_VIEW_INFO*, CHART_TYPE) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_eRenderDetailedMap");
  return 0x8100u;
}
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2*, NAV_VIEW_INFO*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_eRenderFastMap");
  return 0x80000000u;
}
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO*, S32, S32, BOOLEAN*, BOOLEAN*, BOOLEAN*, BOOLEAN, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_bRenderingAvailable");
  return FALSE;
}
void T_CHART_vRenderMapBorders(NAV_VIEW_INFO*) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vRenderMapBorders"); }
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO*, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vRenderLatLonLines"); }
void T_CHART_vRenderChartScale(NAV_VIEW_INFO*, S32, S32, const FONT_DEF*) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_vRenderChartScale");
}
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO*) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_eRenderBluePageInfo");
  return 0x80000000u;
}
U32 U_CHART_GENERIC_u32InitRavickLibrary(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32InitRavickLibrary");
  return 0;
}
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_LAYER_vProcessLayerChange");
}
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_LAYER_vRegisterForDatabaseItems");
}
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_LAYER_vSetupCustomChartLayerMenu");
}
void T_CHART_vSetSatelliteLayer(U32, S32, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vSetSatelliteLayer"); }
void T_CHART_vResetLayerIndices(void) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vResetLayerIndices"); }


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
