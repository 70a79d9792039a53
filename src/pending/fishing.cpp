// Task entries of the fishing area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_BITEPLANNER_vMain(void) { PENDING_vTaskNotInThisBuild("T_BITEPLANNER_vMain"); }

// The fishing-area prediction menu: never open, nothing to reset, no search result to clear.
#include "nav/task/t_nav_services.h"
BOOLEAN T_BITEPLANNER_bMenuIsUp(void) {
  PENDING_NOT_IN_THIS_BUILD("T_BITEPLANNER_bMenuIsUp");
  return FALSE;
}
void T_BITEPLANNER_vResetBiteplannerMenuStatus(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_BITEPLANNER_vResetBiteplannerMenuStatus");
}
void T_BITEPLANNER_vSetupBiteplannerMenu(S32) { PENDING_NOT_IN_THIS_BUILD("T_BITEPLANNER_vSetupBiteplannerMenu"); }
