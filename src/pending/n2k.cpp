// Task entries of the n2k area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_ETHBCAST_vMain(void) { PENDING_vTaskNotInThisBuild("T_ETHBCAST_vMain"); }
