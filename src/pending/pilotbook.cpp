// Task entries of the pilotbook area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_HTML_vMain(void) { PENDING_vTaskNotInThisBuild("T_HTML_vMain"); }
