// Task entries of the terrain area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_CHART_3D_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_3D_vMain"); }

// The 3D chart's image toolkit.
void T_CHART_3D_vInitImageToolkit(void) { PENDING_NOT_IN_THIS_BUILD("T_CHART_3D_vInitImageToolkit"); }

// The 3D chart layer: nothing to freeze or resume.
#include "gfx/t_view_snapshot.h"
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_CHART_3D_vToggleDisplayUpdateFreeze"); }

// The image toolkit's read of a picture file scaled into a bitmap: nothing read.
#include "core/types.h"
BOOLEAN iitReadImageScaled(const char*, U16*, U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("iitReadImageScaled");
  return FALSE;
}
