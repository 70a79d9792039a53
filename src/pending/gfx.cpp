// Task entries of the gfx area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_VIEW_vMain(void) { PENDING_vTaskNotInThisBuild("T_VIEW_vMain"); }
void T_VIEWKEY_vMain(void) { PENDING_vTaskNotInThisBuild("T_VIEWKEY_vMain"); }
