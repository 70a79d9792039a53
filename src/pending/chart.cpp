// Task entries and calls of the chart area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "core/types.h"
#include "pending/pending.h"

void T_CHART_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_vMain"); }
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

// The chart task's image pool: none while the chart task is not built (the internal-flash
// compare then uses buffers of its own).
void* T_CHART_vpAlloc(void) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_vpAlloc");
  return nullptr;
}

// The base-map update's progress: none until the chart task lands.
#include "ui/t_messagebox.h"
U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetUpdateMapdataPercent");
  return 0;
}

// The chart source mode: 0 until the chart task lands.
#include "ui/t_info_layers.h"
U32 U_CHART_GENERIC_eGetChartSourceMode(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_eGetChartSourceMode");
  return 0;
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
