// The fishing-area prediction's table of outward calls.
#include "fishing/fishing_seams.h"

#include <atomic>

namespace {
std::atomic<const FISHING_SEAMS*> s_pSeams{nullptr};
}  // namespace

void FISHING_vSetSeams(const FISHING_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const FISHING_SEAMS* FISHING_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
