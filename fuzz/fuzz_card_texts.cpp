// The card texts of chart-select and lake-list cards: the first byte chooses the reader (0 layer
// metadata filling a record, 1 layer metadata for the group lake id and version, 2 the head of
// "setup.bin", 3 "minfo.txt", 4 a lake-chart "lakelist.txt", 5 a fishing-area "lakelist.txt", 6
// a "grid.txt"), the rest is the file. Every reader is bounded by the bytes given and by its
// fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "chart/sources/u_sfs.h"

namespace {

// The text as a stream, read line by line as the card readers read their files.
template <typename F>
void s_vLines(const uint8_t* data, size_t size, F each) {
  if (size == 0) return;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return;
  char line[256];
  while (U_CHART_GENERIC_bNextLine(f, line, sizeof line)) each(line);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 7) {
    case 0: {
      LAYERITEM r;
      BOOLEAN valid = FALSE;
      if (U_CHART_GENERIC_bParseMetaData(p, n, &r, &valid, TRUE, nullptr, nullptr)) {
        if (std::strlen(r.cLakeName) >= sizeof r.cLakeName || std::strlen(r.cVersion) >= sizeof r.cVersion) __builtin_trap();
      }
      break;
    }
    case 1: {
      char group[20], version[5];
      BOOLEAN valid = FALSE;
      if (U_CHART_GENERIC_bParseMetaData(p, n, nullptr, &valid, FALSE, group, version)) {
        if (std::strlen(group) >= sizeof group || std::strlen(version) >= sizeof version) __builtin_trap();
      }
      break;
    }
    case 2: {
      SETUPDATA setup;
      U_CHART_GENERIC_bParseSetup(p, static_cast<U32>(n), &setup);
      break;
    }
    case 3: {
      if (n == 0) break;
      FILE* f = fmemopen(const_cast<uint8_t*>(p), n, "rb");
      if (f == nullptr) break;
      char lake[64], type[16];
      U_CHART_GENERIC_bParseMInfo(f, lake, sizeof lake, type, sizeof type);
      std::fclose(f);
      break;
    }
    case 4:
      s_vLines(p, n, [](const char* line) {
        SFLakeListItem lake;
        U_CHART_GENERIC_vParseLakeLine(line, &lake);
        U_CHART_GENERIC_s32ScaleOfExtent(lake.u32Width, lake.u32Height);
      });
      break;
    case 5:
      s_vLines(p, n, [](const char* line) {
        QBLakeListItem lake{};
        U_SFS_vParseLine(line, &lake);
      });
      break;
    default: {
      double e = 0, north = 0;
      S32 zone = 0;
      U_SFS_bParseGrid(reinterpret_cast<const char*>(p), n, &e, &north, &zone);
      break;
    }
  }
  return 0;
}
