// The chart-information query of the vector-tile library on hostile files: the input (the layout
// of fuzz_wex_file in tests/support/wex_fuzz_seeds.h; the seeds are valid maps with points of
// every vertex encoding, soundings, features with every attribute type, a coarse parent standing
// in and a refinement three levels deep) becomes the main file and its segments; then for every
// four indexes (latitude and longitude in millionths of a degree, scale, radius in pixels) a
// query with the reader's debug level 0 and 1, each followed by WexFile_FreeChartInfo.
#include <cstdint>
#include <cstdlib>

#include "support/wex_fuzz.h"
#include "support/wex_fuzz_seeds.h"
#include "vectortile/wex_file.h"
#include "vectortile/wex_library.h"

using namespace Tarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WEX_FUZZ_sStart("fuzz-wex-query");
  const WEX_FUZZ_INPUT in = TEST_WexFuzzDecode(data, size);
  if (in.files.empty()) return 0;
  WEX_FUZZ_vWriteFiles("map.wex", in.files);
  WexFileH h = WexFile_Open("/tmp/wex/map.wex");
  if (h == nullptr) return 0;
  WexFile& f = *WexFile_pReader(h);
  for (size_t i = 0; i + 3 < in.indexes.size() && i < 64; i += 4) {
    U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
    inst.wexFile = h;
    inst.nPixelsPerMMM = static_cast<S32>(in.indexes[i + 2]);
    const double lat = static_cast<int32_t>(in.indexes[i]) / 1e6, lon = static_cast<int32_t>(in.indexes[i + 1]) / 1e6;
    const int radius = static_cast<int>(in.indexes[i + 3] % 4096u);
    for (int debug : {0, 1}) {
      f.debugLevel = debug;
      WexFile_ChartInfo(&inst, lat, lon, radius);
      if (inst.nQueryItemCount > 1) std::abort();  // never more than the one nearest item
      WexFile_FreeChartInfo(&inst);
    }
  }
  WexFile_Close(h);
  return 0;
}
