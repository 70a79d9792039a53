// The accessories' table of outward calls.
#include "accessories/accessories_seams.h"

#include <atomic>

namespace {
// Holds one atomic pointer to the table in force; the release store publishes a filled table to
// acquire loads elsewhere.
std::atomic<const ACCESSORIES_SEAMS*> s_pSeams{nullptr};
}  // namespace

void ACCESSORIES_vSetSeams(const ACCESSORIES_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const ACCESSORIES_SEAMS* ACCESSORIES_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
