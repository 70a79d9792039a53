// The NMEA 2000 area's table of outward calls.
#include "n2k/n2k_seams.h"

#include <atomic>

namespace {
std::atomic<const N2K_SEAMS*> s_pSeams{nullptr};
}  // namespace

void N2K_vSetSeams(const N2K_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const N2K_SEAMS* N2K_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
