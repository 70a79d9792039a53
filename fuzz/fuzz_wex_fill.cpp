// The scan-line polygon fill with rings from the input: counts and vertices (up to +-2^31) into
// 1-, 2-, 4- and 3-byte buffers of sizes from the input. Input layout: support/wex_fuzz_seeds.h.
#include <cstdint>
#include <vector>

#include "support/wex_fuzz_seeds.h"
#include "vectortile/wex_fill.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WEX_FILL_INPUT in = TEST_WexFillDecode(data, size);
  // Exactly the buffer's bytes, so any write past it is caught.
  std::vector<uint8_t> pixels(static_cast<size_t>(in.width) * in.height * in.pixelSize);
  WEX_BITMAP bitmap{pixels.empty() ? nullptr : pixels.data(), in.width, in.height, in.pixelSize};
  polygonFill(&bitmap, in.color, static_cast<int>(in.counts.size()), in.counts.data(), in.vertices.data());
  return 0;
}
