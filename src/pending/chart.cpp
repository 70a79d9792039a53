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
