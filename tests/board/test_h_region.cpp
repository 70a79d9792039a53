// Buffers in mappings of their own: zero-filled, aligned, writable over their whole length, and
// stopped at once past either end; the unit library's data segments stay small, since every
// sanitised program's leak check reads all of them when it ends.
#include "board/devices/h_region.h"

#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#include "base/types.h"
#include "chart/render/t_chart_images.h"
#include "fishing/sfs_engine.h"
#include "livemap/u_datafilemng.h"
#include "terrain/dam/dam_dataset.h"

namespace {

TEST(Region, BlocksAreZeroAlignedAndWritableToTheirEnd) {
  struct CASE {
    size_t bytes;
    size_t align;
  };
  const CASE cases[] = {{1, 1}, {16, 16}, {4095, 16}, {4096, 16}, {5000, 64}, {12345, 32}, {3 * 4096, 4096}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes on " << c.align);
    auto* p = static_cast<volatile U8*>(H_REGION_pvMap(c.bytes, c.align));
    ASSERT_NE(p, nullptr);
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    EXPECT_EQ(address % (c.align < 16 ? 16 : c.align), 0u);
    size_t nonZero = 0;
    for (size_t i = 0; i < c.bytes; i++) nonZero += p[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    for (size_t i = 0; i < c.bytes; i++) p[i] = static_cast<U8>(i + 1);
    EXPECT_EQ(p[c.bytes - 1], static_cast<U8>(c.bytes));
  }
}

TEST(Region, AnObjectKeepsItsTypeAndAnArrayItsSize) {
  struct GRID {
    S32 s32Cells;
    S16 as16Depth[300][300];
  };
  GRID& grid = H_REGION_rMap<GRID>();
  EXPECT_EQ(grid.s32Cells, 0);
  EXPECT_EQ(grid.as16Depth[299][299], 0);
  U32 (&pixels)[1024][600] = H_REGION_rMap<U32[1024][600]>();
  static_assert(sizeof pixels == 1024 * 600 * 4);
  pixels[1023][599] = 0xDEADBEEF;
  EXPECT_EQ(pixels[1023][599], 0xDEADBEEFu);
  EXPECT_NE(static_cast<void*>(&pixels), static_cast<void*>(&grid));
}

// The access of the page that holds address, from /proc/self/maps ("rw-p", "---p"), or "" when
// no mapping holds it.
std::string s_access(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long begin = 0, end = 0;
    char access[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, access) == 3 && address >= begin && address < end) {
      return access;
    }
  }
  return "";
}

// A block whose size is a whole number of pages lies exactly between its two guard pages, so a
// run past either end stops the program at its first byte.
TEST(Region, ABlockLiesBetweenTwoInaccessiblePages) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t pages : {1, 2, 5}) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(H_REGION_pvMap(pages * page, 16));
    EXPECT_EQ(p % page, 0u);
    EXPECT_EQ(s_access(p), "rw-p");
    EXPECT_EQ(s_access(p + pages * page - 1), "rw-p");
    EXPECT_EQ(s_access(p + pages * page), "---p") << pages << " pages";
    EXPECT_EQ(s_access(p - 1), "---p") << pages << " pages";
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Where the size leaves bytes before the upper guard page, the address checker sees them as out
// of bounds, and the block itself as in bounds.
TEST(Region, TheBytesBesideAnOddBlockAreOutOfBoundsForTheAddressChecker) {
  auto* p = static_cast<U8*>(H_REGION_pvMap(1000, 16));
  EXPECT_EQ(__asan_region_is_poisoned(p, 1000), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(p + 1000));
  EXPECT_TRUE(__asan_address_is_poisoned(p - 1));
}

// A mapped block's handles that the leak check is told to read keep their allocations
// reachable: without that the allocation below, whose only pointer lies in the block, is
// reported as leaked. It is made on another thread so that no copy lingers on this one's stack.
TEST(Region, TheLeakCheckReadsTheHandlesItIsToldOf) {
  void** handles = static_cast<void**>(H_REGION_pvMap(4096, 16));
  H_REGION_vScanForLeaks(&handles[100], 3 * sizeof(void*));
  std::thread([handles] { handles[101] = std::malloc(48); }).join();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  std::free(handles[101]);
  handles[101] = nullptr;
}
#endif

// The writable segments of the object that holds the unit's code (the library, or the program
// itself when linked statically), and whether address lies inside one of them.
struct SEGMENTS {
  uintptr_t code;
  uintptr_t probe;
  size_t writableBytes;
  bool probeInside;
  bool found;
};

int s_visit(dl_phdr_info* info, size_t, void* data) {
  auto* s = static_cast<SEGMENTS*>(data);
  bool holdsCode = false;
  size_t writable = 0;
  bool probeInside = false;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    if (s->code >= begin && s->code < begin + ph.p_memsz) holdsCode = true;
    if ((ph.p_flags & PF_W) != 0) {
      writable += ph.p_memsz;
      if (s->probe >= begin && s->probe < begin + ph.p_memsz) probeInside = true;
    }
  }
  if (!holdsCode) return 0;
  s->writableBytes = writable;
  s->probeInside = probeInside;
  s->found = true;
  return 1;
}

TEST(Region, TheUnitsBuffersLieOutsideItsDataSegments) {
  struct PROBE {
    const char* name;
    const void* p;
  };
  // The chart images' buffer alone is some 47 MB, the log data manager 12, the fish search 9.
  const PROBE probes[] = {{"chart images", T_CHART_vpAlloc()},
                          {"log data manager", &DataFileMng},
                          {"fish search", CFishSearch::instance()},
                          {"3D dataset manager", &gDatasetMgr}};
  size_t writable = 0;
  for (const PROBE& probe : probes) {
    SEGMENTS s{reinterpret_cast<uintptr_t>(&H_REGION_pvMap), reinterpret_cast<uintptr_t>(probe.p), 0, false, false};
    dl_iterate_phdr(s_visit, &s);
    ASSERT_TRUE(s.found);
    EXPECT_FALSE(s.probeInside) << probe.name;
    writable = s.writableBytes;
  }
  // About 69 MB in the sanitised build (of which some 39 MB the sanitiser's own tables, and
  // 18 MB the core's block pools), some 310 MB before the largest buffers moved out. A new
  // buffer of a megabyte or more belongs in a mapping, when it never holds the only pointer to
  // an allocation.
  EXPECT_LT(writable, size_t{90} << 20) << writable << " writable bytes";
}

}  // namespace
