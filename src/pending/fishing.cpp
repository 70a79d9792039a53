// Task entries of the fishing area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_BITEPLANNER_vMain(void) { PENDING_vTaskNotInThisBuild("T_BITEPLANNER_vMain"); }
