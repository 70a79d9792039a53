// The chart area's table of calls into other areas.
#include "chart/chart_seams.h"

#include <atomic>

namespace {

std::atomic<const CHART_SEAMS*> s_pSeams{nullptr};

}  // namespace

void CHART_vSetSeams(const CHART_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const CHART_SEAMS* CHART_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
