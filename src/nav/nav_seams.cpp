// The navigation area's table of outward calls.
#include "nav/nav_seams.h"

#include <atomic>

namespace {
std::atomic<const NAV_SEAMS*> s_pSeams{nullptr};
}  // namespace

void NAV_vSetSeams(const NAV_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const NAV_SEAMS* NAV_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
