// Calls of the vector-tile map library that are not in this build yet: the query answers no
// items.

#include "pending/pending.h"
#include "vectortile/wex_library.h"

void WexFile_ChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, double, double, int) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_ChartInfo");
  if (pInstance == nullptr) return;
  pInstance->nQueryItemCount = 0;
  pInstance->queryItems = nullptr;
}
void WexFile_FreeChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_FreeChartInfo");
}
