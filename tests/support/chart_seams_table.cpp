// The chart area's table shared by the fixtures of a test.
#include "support/chart_seams_table.h"

namespace {

CHART_SEAMS s_seams{};

}  // namespace

CHART_SEAMS& TEST_CHART_Seams(void) { return s_seams; }

void TEST_CHART_vApplySeams(void) { CHART_vSetSeams(&s_seams); }

void TEST_CHART_vResetSeams(void) {
  CHART_vSetSeams(nullptr);
  s_seams = CHART_SEAMS{};
}
