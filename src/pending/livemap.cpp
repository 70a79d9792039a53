// Task entries of the livemap area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_SOUNDMESH_LIVE_vMain(void) { PENDING_vTaskNotInThisBuild("T_SOUNDMESH_LIVE_vMain"); }
