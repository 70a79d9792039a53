// Task entries of the nav area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_NAV_vMain(void) { PENDING_vTaskNotInThisBuild("T_NAV_vMain"); }
