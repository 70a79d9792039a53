// Task entries and calls of the chart area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "core/types.h"
#include "pending/pending.h"

void T_CHART_INFO_vMain(void) { PENDING_vTaskNotInThisBuild("T_CHART_INFO_vMain"); }


// What the chart task calls of the chart Parts of later work: the chart set-up and card typing,
// the block cache, the chart-source layer, the renders, the placement of cached images, the
// decorations, the layer groups and the chart material items. No chart is set up, no source is
// open, nothing is drawn or placed.
#include "chart/t_chart_seams.h"
U32 U_CHART_GENERIC_u32InitRavickLibrary(void) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32InitRavickLibrary");
  return 0;
}


// The lake-chart contour layers' card paths and the contour pick for contour following: no
// path, no pick context.
#include "nav/t_nav_services.h"
S32 T_CHART_nGetFTCPaths(char (*)[9]) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_nGetFTCPaths");
  return 0;
}
void* U_CHART_GENERIC_vQSVPilotInit(double, double, S32, double, char*, double*, double*, BOOLEAN*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_vQSVPilotInit");
  return nullptr;
}

// The aerial photos of a detailed render and the group display ids of the chart-select layer
// list: no photos drawn, no group.
#include "chart/t_chart_detailed.h"
void T_CHART_vDrawAerialPhotos(PLTK_WINDOWINFO*) { PENDING_NOT_IN_THIS_BUILD("T_CHART_vDrawAerialPhotos"); }
U32 U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(U32) {
  PENDING_NOT_IN_THIS_BUILD("U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex");
  return 0;
}
