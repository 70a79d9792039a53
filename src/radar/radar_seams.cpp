/*
 * Holds the call table's pointer; release and acquire ordering make a table filled before the
 * store visible to its readers.
 */
#include "radar/radar_seams.h"

#include <atomic>

namespace {
std::atomic<const RADAR_SEAMS*> s_pSeams{nullptr};
}  // namespace

// Only the pointer is kept, so the table must outlive its use.
void RADAR_vSetSeams(const RADAR_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }
const RADAR_SEAMS* RADAR_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
