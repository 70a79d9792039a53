// The instruments area's table of outward calls.
#include "instruments/instruments_seams.h"

#include <atomic>

namespace {
std::atomic<const INSTRUMENTS_SEAMS*> s_pSeams{nullptr};
}  // namespace

void INSTRUMENTS_vSetSeams(const INSTRUMENTS_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const INSTRUMENTS_SEAMS* INSTRUMENTS_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
