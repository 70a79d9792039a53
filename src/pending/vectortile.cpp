// Calls of the vector-tile map library that are not in this build yet: no file is a vector
// base map.

#include "pending/pending.h"
#include "vectortile/wex_library.h"

BOOLEAN WexFile_Check(const char*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_Check");
  return FALSE;
}
WexFileH WexFile_Open(const char*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_Open");
  return nullptr;
}
void WexFile_Close(WexFileH) { PENDING_NOT_IN_THIS_BUILD("WexFile_Close"); }
U32 WexFile_PartNumberMajor(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_PartNumberMajor");
  return 0;
}
U32 WexFile_PartNumberMinor(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_PartNumberMinor");
  return 0;
}
const char* WexFile_BuildNumber(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_BuildNumber");
  return nullptr;
}
U32 WexFile_BuildNumberTimes1000(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_BuildNumberTimes1000");
  return 0;
}
void WexFile_FindBoundaries(U_CHART_GENERIC_ChartInstance_RBTestChartData*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_FindBoundaries");
}
void WexFile_DrawPolygonsAndLines(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, BITMAP*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_DrawPolygonsAndLines");
  if (pInstance == nullptr) return;
  pInstance->nTextStyleCount = 0;
  pInstance->textStyles = nullptr;
  pInstance->nRenderItemCount = 0;
  pInstance->renderItems = nullptr;
}
void WexFile_FreeLists(U_CHART_GENERIC_ChartInstance_RBTestChartData*) { PENDING_NOT_IN_THIS_BUILD("WexFile_FreeLists"); }
void WexFile_ChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, double, double, int) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_ChartInfo");
  if (pInstance == nullptr) return;
  pInstance->nQueryItemCount = 0;
  pInstance->queryItems = nullptr;
}
void WexFile_FreeChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_FreeChartInfo");
}
