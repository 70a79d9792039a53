/*
 * Serves blocks straight from the C heap, so a block's own pointer doubles as its physical address
 * and start-up and shutdown have nothing to do.
 */
#include "board/host/cmem.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t s_kPage = 4096;

}  // namespace

int CMEM_init(void) { return 0; }

void* CMEM_alloc(size_t size, CMEM_AllocParams* params) {
  size_t alignment = (params != nullptr) ? params->alignment : s_kPage;
  // Zero, a small value or a non-power of two such as 6000 falls back to 4096.
  if (alignment < s_kPage || (alignment & (alignment - 1)) != 0) alignment = s_kPage;
  if (size == 0) return nullptr;
  // aligned_alloc wants a multiple of the alignment.
  size_t rounded = (size + alignment - 1) / alignment * alignment;
  // A size near the top of size_t wraps in the rounding and comes out smaller.
  if (rounded < size) return nullptr;
  return aligned_alloc(alignment, rounded);
}

unsigned long CMEM_getPhys(void* ptr) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)); }

int CMEM_free(void* ptr, CMEM_AllocParams* params) {
  (void)params;
  if (ptr == nullptr) return -1;
  free(ptr);
  return 0;
}

int CMEM_exit(void) { return 0; }
