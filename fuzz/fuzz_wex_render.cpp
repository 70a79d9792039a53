// The rendering pass of the vector-tile library on hostile files: the input (the layout of
// fuzz_wex_file in tests/support/wex_fuzz_seeds.h; the seeds are valid maps of areas with holes,
// casings, labelled points, soundings, contours and degenerate rings) becomes the main file and
// its segments; the pass draws it into a 64 x 48 bitmap at two scales and two rotations for the
// first theme and an unknown one, with soundings on and off, each frame followed by
// WexFile_FreeLists. indexes[0] and [1]: the view's latitude and longitude in millionths of a
// degree, indexes[2]: the larger scale. (The fill itself: fuzz_wex_fill.)
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/raster/g_buffers.h"
#include "support/wex_fuzz.h"
#include "support/wex_fuzz_seeds.h"
#include "vectortile/wex_file.h"
#include "vectortile/wex_library.h"
#include "vectortile/wex_metres.h"

using namespace Tarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WEX_FUZZ_sStart("fuzz-wex-render");
  const WEX_FUZZ_INPUT in = TEST_WexFuzzDecode(data, size);
  if (in.files.empty()) return 0;
  WEX_FUZZ_vWriteFiles("map.wex", in.files);
  WexFileH h = WexFile_Open("/tmp/wex/map.wex");
  if (h == nullptr) return 0;
  const auto at = [&](size_t i) { return i < in.indexes.size() ? in.indexes[i] : 0u; };
  const POSITION pos{static_cast<int32_t>(at(0)) / 1e6, static_cast<int32_t>(at(1)) / 1e6};
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
  inst.wexFile = h;
  fnv_DegrToMeter(&pos, &inst.ptCenterMM);
  std::vector<std::string> themes{"Unknown"};
  for (const auto& t : WexFile_pReader(h)->themeNameIndices) {
    themes.insert(themes.begin(), t.first);
    break;
  }
  std::vector<U32> pixels(64 * 48 / 2);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(64, 48, &bitmap, pixels.data());
  const S32 scales[2] = {static_cast<S32>(at(2) % 4000000u) + 1, 20};
  for (std::string& theme : themes) {
    for (S32 scale : scales) {
      for (double angle : {0.0, 2.5}) {
        inst.themeName = theme.data();
        inst.nPixelsPerMMM = scale;
        inst.CenterOffset = POINT{32, 24};
        inst.RotContext.AngleRad = angle;
        inst.bSpotSoundingVisible = angle == 0.0 ? TRUE : FALSE;
        WEX_FUZZ_vQuietly([&] { WexFile_FindBoundaries(&inst); });
        WexFile_DrawPolygonsAndLines(&inst, &bitmap);
        WexFile_FreeLists(&inst);
      }
    }
  }
  WexFile_Close(h);
  return 0;
}
