// sfscard: a fishing-area prediction card on the host.
//   sfscard CARD NAME FOLDER LAT LON ZONE RADIUS_M DEPTH_FT
// writes CARD/lakes/ (the lake list, the card mark and the lake's folder): one lake NAME in
// folder FOLDER, a bowl of RADIUS_M metres and DEPTH_FT feet at its deepest, centred on LAT, LON
// (degrees) on the grid of UTM zone ZONE (negative: southern), with the cell records, species
// knowledge and previews the prediction reads. Any lake chart already on CARD stays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fishing/sfs_utm.h"
#include "support/sfs_lake_card.h"

namespace {

bool s_bNumber(const char* text, double* pd) {
  char* end = nullptr;
  *pd = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*pd);
}

}  // namespace

int main(int argc, char** argv) {
  double lat = 0, lon = 0, zone = 0, radius = 0, depth = 0;
  if (argc != 9 || !s_bNumber(argv[4], &lat) || !s_bNumber(argv[5], &lon) || !s_bNumber(argv[6], &zone) ||
      !s_bNumber(argv[7], &radius) || !s_bNumber(argv[8], &depth) || std::fabs(lat) > 84 || std::fabs(lon) > 180 ||
      zone != std::trunc(zone) || zone == 0 || std::fabs(zone) > 60 || radius < 50 || radius > 20000 || depth < 1 ||
      depth > 1000) {
    std::fprintf(stderr, "usage: sfscard CARD NAME FOLDER LAT LON ZONE RADIUS_M DEPTH_FT\n");
    return 2;
  }
  SFSCARD_LAKE lake;
  lake.name = argv[2];
  lake.folder = argv[3];
  lake.zone = static_cast<int>(zone);
  // About 200 cells across the grid; the bowl's shore lies 0.42 of the grid's width from its centre.
  lake.cellSize = std::max(1, static_cast<int>(std::lround(radius / 0.42 / 200)));
  lake.width = lake.height = static_cast<int>(std::lround(radius / 0.42 / lake.cellSize));
  double x = 0, y = 0;
  ConvertLatLontoUtmDouble(lat, lon, lake.zone, &x, &y);
  lake.xll = std::lround(x) - static_cast<long>(lake.width) * lake.cellSize / 2;
  lake.yll = std::lround(y) - static_cast<long>(lake.height) * lake.cellSize / 2;
  try {
    SFSCARD_vBowl(&lake, static_cast<int>(std::lround(depth)));
    SFSCARD_vWriteCard(argv[1], {lake});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sfscard: %s\n", e.what());
    return 1;
  }
  std::printf("%s: %dx%d cells of %d m, lower left %ld %ld (zone %d), %zu water cells\n", lake.name.c_str(),
              lake.width, lake.height, lake.cellSize, lake.xll, lake.yll, lake.zone, lake.cells.size());
  return 0;
}
