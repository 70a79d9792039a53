// Task entries of the terrain area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_CHART_3D_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_3D_vMain"); }
