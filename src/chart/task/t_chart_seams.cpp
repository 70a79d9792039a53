// The chart task's table of its own replaceable steps.
#include "chart/task/t_chart_seams.h"

namespace {

const T_CHART_SEAMS s_real = {
    T_CHART_eRenderDetailedMap,
};
T_CHART_SEAMS s_seams = s_real;

}  // namespace

void T_CHART_vSetSeams(const T_CHART_SEAMS* pSeams) {
  if (pSeams == nullptr) {
    s_seams = s_real;
    return;
  }
#define KEEP(name) s_seams.name = pSeams->name != nullptr ? pSeams->name : s_real.name
  KEEP(T_CHART_eRenderDetailedMap);
#undef KEEP
}

const T_CHART_SEAMS& T_CHART_Seams(void) { return s_seams; }
