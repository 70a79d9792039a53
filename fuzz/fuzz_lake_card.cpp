// The lake-chart library on hostile cards: the input (layout in tests/support/lake_fuzz.h)
// replaces one file of a small valid card; then ClCreateInstance, a render of 256 x 256 at two
// scales (with the label pass), the symbol BMP's load, an object enumeration of each kind, pick
// enumerations at two scales and the depth at a point, and the instance and heap taken back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "lakechart/image/cl_bitmap.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_library.h"
#include "lakechart/objects/cl_objects.h"
#include "lakechart/objects/cl_pick.h"
#include "support/lake_fuzz.h"

namespace {

std::string s_hostRoot;

bool s_bStart(void) {
  s_hostRoot = LAKE_FuzzStart("fuzz-lake-card");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_started = s_bStart();
  (void)s_started;
  if (size < 1) return 0;
  std::filesystem::remove_all(s_hostRoot + "/Shoalcft");
  if (!LAKE_FuzzWriteCard(s_hostRoot, data[0], data + 1, size - 1)) return 0;
  static std::vector<U8> heap(3u << 20);
  if (ClSetHeap(heap.data(), static_cast<U32>(heap.size())) != 1) std::abort();
  ClInstance in = ClCreateInstance("/cards/lake", 256 * 256);
  if (in != nullptr) {
    static std::vector<U8> pixels(256 * 256);
    ClBitmap b{256, 256, pixels.data()};
    for (double scale : {2.0, 5.0}) {
      ClRenderChartParams p{};
      UTMtoLL(CL_WGS84, 3000032, 500032, 17, 1, &p.dblLatitude, &p.dblLongitude);  // the card's middle
      p.dblScale = scale;
      p.bIsNorthUp = scale > 3 ? 1 : 0;
      p.iHeadingRotation = 33;
      p.iWantDepthColors = 2;
      p.iWantContourLines = 3;
      ClRenderChart(in, &p, &b, nullptr, 0);
    }
    CL_BITMAP bmp;
    if (BmLoad(&bmp, "/cards/lake/Shoalcft/mn12.bmp") == 0) BmDestroy(&bmp);
    for (int kind : {3, 4, 11, 12, 13, -3}) {
      CL_OBJ_ENUM* e = nullptr;
      if (!QSVBeginEnumObjects(500032, 3000032, 100, 2.0, kind, &e)) continue;
      CL_OBJECT* o = nullptr;
      for (int guard = 0; guard < 4096 && QSVEnumNextObject(e, &o); guard++) cl_free(o);
      QSVEndEnumObjects(e);
    }
    double lat = 0, lon = 0;
    UTMtoLL(CL_WGS84, 3000030, 500030, 17, 1, &lat, &lon);
    for (double scale : {2.0, 0.0}) {
      ClEnumTextHandle h = nullptr;
      if (ClBeginEnumObjectsText(in, lat, lon, 50, scale, &h)) {
        char text[128];
        for (int guard = 0; guard < 4096 && ClEnumNextObjectText(h, text, sizeof text); guard++) {
        }
        ClEndEnumObjectsText(h);
      }
    }
    GetDepthAtPoint(DPOINT{500020, 3000020});
    ClDestroyInstance(in);
  }
  void* back = nullptr;
  ClReleaseHeap(&back);
  return 0;
}
