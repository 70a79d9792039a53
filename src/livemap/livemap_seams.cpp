// The live-charting modules' table of calls into other areas.
#include "livemap/livemap_seams.h"

#include <atomic>

namespace {

std::atomic<const LIVEMAP_SEAMS*> s_pSeams{nullptr};

}  // namespace

void LIVEMAP_vSetSeams(const LIVEMAP_SEAMS* pSeams) { s_pSeams.store(pSeams, std::memory_order_release); }

const LIVEMAP_SEAMS* LIVEMAP_pSeams(void) { return s_pSeams.load(std::memory_order_acquire); }

U32 LIVEMAP_u32Seconds(void) {
  struct timespec now = {};
  if (!LIVEMAP_SEAM(GTIME_bGetTime)(&now)) return 0;
  return static_cast<U32>(now.tv_sec);
}
