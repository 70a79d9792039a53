// Contour following on hostile tiles: the input (layout in tests/support/lake_follow_fuzz.h)
// replaces the finest grid's image sub-file of the small lake card; then a contour pick at a
// position of the input and one track request of each kind, every context cleared.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_library.h"
#include "support/lake_follow_fuzz.h"
#include "support/lake_fuzz.h"

namespace {

std::string s_hostRoot;

bool s_bStart(void) {
  s_hostRoot = LAKE_FuzzStart("fuzz-lake-follow");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_started = s_bStart();
  (void)s_started;
  std::filesystem::remove_all(s_hostRoot + "/Shoalcft");
  static std::vector<U8> heap(3u << 20);
  if (ClSetHeap(heap.data(), static_cast<U32>(heap.size())) != 1) std::abort();
  LAKE_FuzzFollow(s_hostRoot, "/cards/lake", data, size);
  void* back = nullptr;
  ClReleaseHeap(&back);
  return 0;
}
