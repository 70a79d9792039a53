// Task entries of the terrain area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_CHART_3D_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_3D_vMain"); }

// The 3D chart layer: nothing to freeze or resume.
#include "unit/snapshot/t_view_snapshot.h"
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_3D_vToggleDisplayUpdateFreeze"); }
