// Task entries and calls of the chart area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "base/types.h"
#include "pending/pending.h"



// The lake-chart contour layers' card paths: none.
#include "nav/task/t_nav_services.h"
S32 T_CHART_nGetFTCPaths(char (*)[9]) {
  PENDING_NOT_IN_THIS_BUILD("T_CHART_nGetFTCPaths");
  return 0;
}

