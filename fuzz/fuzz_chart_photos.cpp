// The aerial-photo walks on arbitrary bytes served as chart id 0: the chart header, all photos,
// the photos in a view, in a view at a range's zoom level, and the same with the card file
// test, each with its restart loop. The file test answers from the input's last byte, one bit
// per test in turn. Reads past the end escape and are caught; every walk must end by itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ch2/ap_photo.h"
#include "support/chart_memory.h"

namespace {

constexpr int kCalls = 1000;

template <typename Walk>
void Loop(Walk walk, AP_TOPDOWN_INFO_PHOTOS* photos) {
  AP_SECTIONCONTEXT section{};
  for (int call = 0; call < kCalls; ++call) {
    ERRORCODE e;
    try {
      e = walk(call == 0 ? 1 : 0, &section, photos);
    } catch (const CH2_READ_ESCAPE&) {
      return;
    }
    if (photos->iNoOfPhotos > AP_PHOTOS) __builtin_trap();
    if (e != AP_MORE) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bInstalled = (TEST_CHART_vInstall(), true);
  (void)s_bInstalled;
  TEST_CHART_vSetChart(0, std::vector<U8>(data, data + size));
  const U8 answer = size ? data[size - 1] : 0;
  unsigned tests = 0;
  TEST_CHART_vSetFileRule([&](const char*) -> BOOL { return (answer >> (tests++ % 8)) & 1; });
  auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  const AP_VIEW_CORNERS view{{0, 0}, {60000, 60000}};
  const FLOAT range = size > 1 ? data[size - 2] / 8.0 : 1.0;
  try {
    AP_CHARTINFO info{};
    ap_ChartInfo(0, &info);
  } catch (const CH2_READ_ESCAPE&) {
  }
  Loop([&](SINT r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) { return ap_GetAllTopDownHandles(0, 65535, r, s, p); },
       photos.get());
  Loop([&](SINT r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) { return ap_GetTopDownHandlesInDevice(0, 7, r, s, p); },
       photos.get());
  Loop([&](SINT r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
    return ap_GetTopdownPhotosInfoInView(0, r, &view, s, p);
  }, photos.get());
  Loop([&](SINT r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
    return ap_GetTopdownPhotosInfoInViewInDevice(0, r, &view, s, p);
  }, photos.get());
  Loop([&](SINT r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
    return ap_GetBestTopdownPhotosInfoInView(0, r, range, &view, s, p);
  }, photos.get());
  Loop([&](SINT r, AP_SECTIONCONTEXT* s, AP_TOPDOWN_INFO_PHOTOS* p) {
    return ap_GetBestTopdownPhotosInfoInViewInDevice(0, r, range, &view, s, p);
  }, photos.get());
  TEST_CHART_vSetFileRule(nullptr);
  return 0;
}
