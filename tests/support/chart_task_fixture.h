#pragma once
// The chart task as at its start, for the tests that run its steps on threads of their own (the
// service layer comes from the tests' service fixture, so the benchmarks that share the chart
// doubles do without it).

#include "support/chart_doubles.h"

// The service layer and the data store fresh, the task mailboxes bound, the doubles installed,
// the task's state and mailbox empty. CHART_DOUBLES_vEndTask undoes it.
CHART_DOUBLES& CHART_DOUBLES_vFreshTask(void);
void CHART_DOUBLES_vEndTask(void);
