// The pilot-book browser's table of outward calls.
#include "pilotbook/pilotbook_seams.h"

#include <atomic>

namespace {
std::atomic<const PILOTBOOK_SEAMS*> s_pSeams{nullptr};
}  // namespace

void PILOTBOOK_vSetSeams(const PILOTBOOK_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const PILOTBOOK_SEAMS* PILOTBOOK_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
