#include "board/devices/h_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define H_REGION_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define H_REGION_ASAN 1
#endif
#ifdef H_REGION_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

size_t s_szPage(void) {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

[[noreturn]] void s_vFail(size_t bytes, const char* what, int err) {
  std::fprintf(stderr, "h_region: cannot map a buffer of %zu bytes: %s: %s\n", bytes, what, std::strerror(err));
  std::abort();
}

}  // namespace

void* H_REGION_pvMap(size_t szBytes, size_t szAlign) {
  const size_t page = s_szPage();
  if (szBytes == 0) szBytes = 1;
  if (szAlign < 16) szAlign = 16;
  if ((szAlign & (szAlign - 1)) != 0 || szAlign > page) s_vFail(szBytes, "alignment", EINVAL);
  if (szBytes > SIZE_MAX - 4 * page) s_vFail(szBytes, "size", ENOMEM);
  // The block ends where the upper guard page begins, a page boundary, so its start is aligned
  // when it lies the size rounded up to the alignment below; whole pages hold that much.
  const size_t aligned = (szBytes + szAlign - 1) & ~(szAlign - 1);
  const size_t inner = (aligned + page - 1) / page * page;
  const size_t total = inner + 2 * page;
  void* const base = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) s_vFail(szBytes, "mmap", errno);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(base) + page;
  const uintptr_t end = begin + inner;
  if (mprotect(reinterpret_cast<void*>(begin), inner, PROT_READ | PROT_WRITE) != 0) s_vFail(szBytes, "mprotect", errno);
  // The block ends on the upper guard page when its size is a multiple of the alignment, and
  // starts on the lower one when that is a whole number of pages; the bytes between the block
  // and a guard page are out of bounds for the address checker as well.
  const uintptr_t block = end - aligned;
#ifdef H_REGION_ASAN
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(begin), block - begin);
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(block + szBytes), end - (block + szBytes));
#endif
  return reinterpret_cast<void*>(block);
}

void H_REGION_vScanForLeaks(const void* pv, size_t szBytes) {
#ifdef H_REGION_ASAN
  __lsan_register_root_region(pv, szBytes);
#else
  (void)pv;
  (void)szBytes;
#endif
}
