// Task 1 has no work on this board: its entry ends the task at once.
#include "core/gen/task_entries.h"

void rtxcbug(void) {}
