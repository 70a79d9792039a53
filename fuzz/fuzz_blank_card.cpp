// The shoreline of a blank charting card with one file replaced by the input (layout in
// tests/support/livemap_sources_fuzz.h): the card load, the cells of an area over the whole
// card and the extraction into arrays of exactly their capacity.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "lakechart/card/cl_geo.h"
#include "livemap/u_qsvslwrapper.h"
#include "support/fuzz_folder.h"
#include "support/livemap_sources_fuzz.h"

namespace {

std::string s_hostCard;

bool s_bStart(void) {
  std::string folderPattern = FUZZ_sFolderRoot() + "/fuzz_blank_card.XXXXXX";
  char* folder = folderPattern.data();
  if (mkdtemp(folder) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", folder, 1);
  HOSTFS_vInit();
  s_hostCard = std::string(folder) + "/mnt/mmc0";
  return true;
}

void s_vWrite(const std::string& unitPath, const uint8_t* data, size_t size) {
  FILE* fp = HOSTFS_fopen(unitPath.c_str(), "wb");
  if (fp == nullptr) return;
  if (size > 0) fwrite(data, 1, size, fp);
  fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_started = s_bStart();
  (void)s_started;
  if (size < 1) return 0;
  const int zoom = data[0] % 3 == 0 ? 20 : data[0] % 3 == 1 ? 40 : 80;
  const int role = (data[0] / 3) % 5;
  // A fresh base card of the zoom, then the input in place of one of its files.
  LIVE_WriteBlankCard(s_hostCard, LIVEMAP_FUZZ_BaseCard(zoom));
  for (int z : {20, 40, 80})
    if (z != zoom) {
      remove((s_hostCard + "/Shoalcft/zr" + std::to_string(z) + "A.bin").c_str());
      remove((s_hostCard + "/Shoalcft/zr" + std::to_string(z) + "X.bin").c_str());
    }
  s_vWrite("/mnt/mmc0/Shoalcft/" + LIVEMAP_FUZZ_CardFile(role, zoom), data + 1, size - 1);
  memset(&QsvSLWrapper, 0, sizeof QsvSLWrapper);
  if (!U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv("/mnt/mmc0/")) return 0;
  const LiveBlankCard base;
  double s, w, n, e;
  UTMtoLL(23, base.minY - 50.0, base.minX - 50.0, base.zone, 1, &s, &w);
  UTMtoLL(23, base.minY + 1700.0, base.minX + 1700.0, base.zone, 1, &n, &e);
  if (!U_QSVSLWRAPPER_bPrepareSLTiling(s, n, w, e)) return 0;
  static std::vector<double> lat(5000), lon(5000);
  static std::vector<float> dpt(5000), bt(5000);
  const S32 got = U_QSVSLWRAPPER_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 100, 5000);
  if (got < 0 || got > 4900) std::abort();
  return 0;
}
