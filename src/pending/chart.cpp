// Task entries and calls of the chart area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "core/types.h"
#include "pending/pending.h"

void T_CHART_INFO_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_INFO_vMain"); }
void T_DEVELOPMENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_DEVELOPMENT_vMain"); }
void T_CHART_SELECT_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_SELECT_vMain"); }

// The chart layer items from the mask "SLAY".
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_LAYER_vSetupDatabaseItems"); }

// The chart file block cache.
void U_CHART_CACHE_vInit(void) { PENDING_NOT_IN_THIS_BUILD("U_CHART_CACHE_vInit"); }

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

// The chart source mode: until the chart-source layer lands, the built-in vector base map's
// mode (4), so no call goes to the vendor engine.
#include "ui/t_info_layers.h"
U32 U_CHART_GENERIC_eGetChartSourceMode(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_eGetChartSourceMode");
  return 4;
}

// The point-of-sale chart demonstration item "IPCG" of the demonstration player.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vSetPOSMode"); }

// The chart file block cache's read hooks: no chart file is open in this build, so every read
// escapes as for a closed file.
#include "engine/ch2_read.h"
UCHAR ch2_ReadByte(CHARTCONTEXT2* context) {
  PENDING_NOT_IN_THIS_BUILD("ch2_ReadByte");
  throw CH2_READ_ESCAPE{context->ChartId, context->Address};
}
UINT16 ch2_ReadWord(CHARTCONTEXT2* context) {
  PENDING_NOT_IN_THIS_BUILD("ch2_ReadWord");
  throw CH2_READ_ESCAPE{context->ChartId, context->Address};
}
UINT32 ch2_ReadLong(CHARTCONTEXT2* context) {
  PENDING_NOT_IN_THIS_BUILD("ch2_ReadLong");
  throw CH2_READ_ESCAPE{context->ChartId, context->Address};
}
void ch2_ReadBlock(void*, UINT32, CHARTCONTEXT2* context) {
  PENDING_NOT_IN_THIS_BUILD("ch2_ReadBlock");
  throw CH2_READ_ESCAPE{context->ChartId, context->Address};
}
// The file test of aerial photos: no card file is known in this build.
BOOL ap_CheckFile(SINT, const char*) {
  PENDING_NOT_IN_THIS_BUILD("ap_CheckFile");
  return FALSE;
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
BOOLEAN U_CHART_GENERIC_bIsChartVendor(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_bIsChartVendor");
  return FALSE;
}
BOOLEAN U_CHART_GENERIC_bIsPOSMode(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_bIsPOSMode");
  return FALSE;
}
double U_CHART_GENERIC_fScaleAdjustment(NAV_VIEW_INFO*) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_fScaleAdjustment");
  return 1.0;
}
void U_CHART_GENERIC_vGetCurrentPathName(char* pcPath) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vGetCurrentPathName");
  if (pcPath != nullptr) pcPath[0] = '\0';
}
void U_CHART_GENERIC_vChartCardClose(void) { PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vChartCardClose"); }
U32 U_CHART_GENERIC_u32InitRavickLibrary(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32InitRavickLibrary");
  return 0;
}
U32 U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(U32, U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath");
  return 0;
}
void U_CHART_CACHE_vCloseAllChartFiles(void) { PENDING_NOT_IN_THIS_BUILD("U_CHART_CACHE_vCloseAllChartFiles"); }
CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_CACHE_eGetChartFileType");
  return CHART_FILETYPE_NONE;
}
void T_CHART_vSetupCharts(U32) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vSetupCharts"); }
void T_CHART_vEstablishChartTypesInSlots(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vEstablishChartTypesInSlots"); }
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
void T_CHART_vHandleChartMaterialItem(FOURCHARID, U32, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_vHandleChartMaterialItem");
}
void T_CHART_vOfferBaseMapUpdate(U8) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vOfferBaseMapUpdate"); }

// The chart file block cache's lock: a plain lock until the cache lands.
#include "instruments/t_inlinetest_services.h"
pthread_mutex_t g_U_CHART_CACHE_mutex = PTHREAD_MUTEX_INITIALIZER;
