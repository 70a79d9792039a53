// Task entries of the fishing area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_BITEPLANNER_vMain(void) { PENDING_vTaskNotInThisBuild("T_BITEPLANNER_vMain"); }

// The fishing-area search result over a chart image: none.
#include "chart/render/t_chart_placement.h"
BOOLEAN Sfs_bRenderOverlay(S32) {
  PENDING_NOT_IN_THIS_BUILD("Sfs_bRenderOverlay");
  return FALSE;
}
void T_Sfs_vRenderSfsOverlay(NAV_VIEW_INFO*, BITMAP*, S32, S32, S32, S32, S32, S32, S32*) {
  PENDING_NOT_IN_THIS_BUILD("T_Sfs_vRenderSfsOverlay");
}

// The fishing-area prediction menu: never open, nothing to reset, no search result to clear.
#include "nav/task/t_nav_services.h"
BOOLEAN T_BITEPLANNER_bMenuIsUp(void) {
  PENDING_NOT_IN_THIS_BUILD("T_BITEPLANNER_bMenuIsUp");
  return FALSE;
}
void T_BITEPLANNER_vResetBiteplannerMenuStatus(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_BITEPLANNER_vResetBiteplannerMenuStatus");
}
void Sfs_ClearSearchResult(void) { PENDING_NOT_IN_THIS_BUILD("Sfs_ClearSearchResult"); }
void T_BITEPLANNER_vSetupBiteplannerMenu(S32) { PENDING_NOT_IN_THIS_BUILD("T_BITEPLANNER_vSetupBiteplannerMenu"); }
// No lake grid is loaded, so no lake name.
BOOLEAN Sfs_IsLakeLoaded(void) {
  PENDING_NOT_IN_THIS_BUILD("Sfs_IsLakeLoaded");
  return FALSE;
}
void vGetSfsStatus(char* pcLakeName, U32 u32NameBytes, BOOLEAN* pbLoading, BOOLEAN* pbSearching) {
  PENDING_NOT_IN_THIS_BUILD("vGetSfsStatus");
  if (pcLakeName != nullptr && u32NameBytes > 0) pcLakeName[0] = '\0';
  if (pbLoading != nullptr) *pbLoading = FALSE;
  if (pbSearching != nullptr) *pbSearching = FALSE;
}

// The fishing-area search's UTM conversion: no position until the search lands.
#include "chart/sources/u_sfs.h"
void Sfs_vUTMtoLatLon(double, double, S32, double* pdLat, double* pdLon) {
  PENDING_NOT_IN_THIS_BUILD("Sfs_vUTMtoLatLon");
  *pdLat = 0;
  *pdLon = 0;
}
