/*
 * Holds the table pointer that SONAR_SEAM reads; release and acquire ordering make a filled table
 * visible to other threads.
 */
#include "sonar/sonar_seams.h"

#include <atomic>

namespace {
std::atomic<const SONAR_SEAMS*> s_pSeams{nullptr};
}  // namespace

void SONAR_vSetSeams(const SONAR_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }
const SONAR_SEAMS* SONAR_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
