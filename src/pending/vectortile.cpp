// Calls of the vector-tile map library that are not in this build yet: drawing answers no text
// styles and no render items, the query no items.

#include "pending/pending.h"
#include "vectortile/wex_library.h"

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
