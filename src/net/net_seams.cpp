/*
 * Publishes the seam table through one atomic pointer, release on store, acquire on load.
 */
#include "net/net_seams.h"

#include <atomic>

namespace {
std::atomic<const NET_SEAMS*> s_pSeams{nullptr};
}  // namespace

void NET_vSetSeams(const NET_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }
const NET_SEAMS* NET_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }
