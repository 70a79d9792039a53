// The chart area's one table of neighbours as a test fills it: each fixture sets the members it
// doubles and hands the table in again; members left null keep the real neighbours.
#pragma once

#include "chart/chart_seams.h"

CHART_SEAMS& TEST_CHART_Seams(void);
// Hands the table in (again) after a fixture changed it.
void TEST_CHART_vApplySeams(void);
// Every member null and the real neighbours in force.
void TEST_CHART_vResetSeams(void);
