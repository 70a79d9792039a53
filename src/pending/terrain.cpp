// Task entries of the terrain area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_CHART_3D_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_3D_vMain"); }

// The 3D chart layer: nothing to freeze or resume.
#include "unit/snapshot/t_view_snapshot.h"
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_3D_vToggleDisplayUpdateFreeze"); }

// The bird's-eye layer of the 3D chart task: without the 3D task there is no 3D data, so it draws
// the perspective chart of the chart area and says the pane is not drawn from 3D terrain.
#include "chart/render/t_chart_highway.h"
#include "core/store/h_database.h"
void T_CHART_3D_vDrawRederudi(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  T_CHART_vDrawHighwayView(pBitmap, psWindowSpec);
  H_DATABASE_bUpdateEverythingBoolean(FCID("IBP3"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
