// The unit's table of outward calls.
#include "unit/unit_seams.h"

#include <atomic>

namespace {
std::atomic<const UNIT_SEAMS*> s_pSeams{nullptr};
}  // namespace

void UNIT_vSetSeams(const UNIT_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }
const UNIT_SEAMS* UNIT_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
