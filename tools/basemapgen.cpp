// basemapgen [--head DESC] [--bands A-B[,C-D...]] [--land N] [--water N] [--box W/E/S/N] [FILE...]:
// shorelines into the description of a base map for wexgen, on standard output.
//
// The shorelines are polygon text as a shoreline extraction writes it (files in order, or
// standard input without FILE): a line starting with ">" opens a polygon and names its level
// ("Level 1" land, 2 lake, 3 island in a lake, 4 pond), then one "LON LAT" line per position;
// pieces of a shoreline cut at the extraction's bin edges are joined where they meet (the
// chains that never close are counted on standard error and left out). With --box (the region
// W/E/S/N in degrees of a regional extraction, as `gmt coast -R` takes it) the chains cut at the
// region's edge are closed along it (land on the left of a shoreline), and the ground of the
// region first covers the whole box in the tiles of the bands: the sea, or the land when the
// region holds lakes but no coast of land (inland).
// The output is the text of DESC (themes, definitions, features, levels and encodings of the
// map; nothing without --head), then per band of display levels (default 0-4,5-8,9-11,12-14)
// one wexgen area statement per ring with "tiles=FIRST-LAST", simplified at half a pixel of
// the band's last level (Douglas-Peucker, never crossing itself), land (levels 1 and 3) as
// feature N of --land (default 0), lakes and ponds (2 and 4) as feature N of --water (default
// 1), land before lakes before islands before ponds so that each covers the one below. Rings
// crossing the date line are cut there; a ring around a pole is closed along the map's edge.
// Errors: "basemapgen: LINE: reason" (FILE:LINE for a named file) and exit 1 on a malformed
// line or a position outside -180 .. 180 / -90 .. 90; bad arguments: usage, exit 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/basemap_shore.h"

namespace {

int s_nUsage(void) {
  std::fprintf(stderr, "usage: basemapgen [--head DESC] [--bands A-B[,C-D...]] [--land N] [--water N] [--box W/E/S/N] [FILE...]\n");
  return 2;
}

bool s_bInt(const std::string& w, int lo, int hi, int* pValue) {
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 10);
  if (w.empty() || end != w.c_str() + w.size() || v < lo || v > hi) return false;
  *pValue = static_cast<int>(v);
  return true;
}

bool s_bBands(const std::string& text, std::vector<std::pair<int, int>>* pBands) {
  pBands->clear();
  std::istringstream in(text);
  std::string band;
  while (std::getline(in, band, ',')) {
    const size_t dash = band.find('-');
    int a = 0, b = 0;
    if (dash == std::string::npos || !s_bInt(band.substr(0, dash), 0, 29, &a) || !s_bInt(band.substr(dash + 1), a, 29, &b)) {
      return false;
    }
    pBands->push_back({a, b});
  }
  return !pBands->empty();
}

bool s_bBox(const std::string& text, SHORE_BOX* pBox) {
  double v[4];
  std::istringstream in(text);
  std::string word;
  for (int i = 0; i < 4; i++) {
    if (!std::getline(in, word, '/')) return false;
    char* end = nullptr;
    v[i] = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size()) return false;
  }
  if (std::getline(in, word, '/')) return false;
  *pBox = {v[0], v[1], v[2], v[3]};
  return -180 <= v[0] && v[0] < v[1] && v[1] <= 180 && -90 <= v[2] && v[2] < v[3] && v[3] <= 90;
}

}  // namespace

int main(int argc, char** argv) {
  std::string head;
  std::vector<std::pair<int, int>> bands = {{0, 4}, {5, 8}, {9, 11}, {12, 14}};
  int land = 0, water = 1;
  std::vector<std::string> files;
  SHORE_BOX box{};
  bool boxed = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--head" && more) {
      head = argv[++i];
    } else if (a == "--bands" && more) {
      if (!s_bBands(argv[++i], &bands)) return s_nUsage();
    } else if (a == "--land" && more) {
      if (!s_bInt(argv[++i], 0, 1 << 30, &land)) return s_nUsage();
    } else if (a == "--water" && more) {
      if (!s_bInt(argv[++i], 0, 1 << 30, &water)) return s_nUsage();
    } else if (a == "--box" && more) {
      if (!s_bBox(argv[++i], &box)) return s_nUsage();
      boxed = true;
    } else if (a.rfind("--", 0) == 0) {
      return s_nUsage();
    } else {
      files.push_back(a);
    }
  }
  std::vector<SHORE_POLYGON> polygons;
  std::string error;
  if (files.empty()) {
    if (!BASEMAP_bReadShore(std::cin, "", &polygons, &error)) {
      std::fprintf(stderr, "basemapgen: %s\n", error.c_str());
      return 1;
    }
  }
  for (const std::string& f : files) {
    std::ifstream in(f);
    if (!in) {
      std::fprintf(stderr, "basemapgen: cannot read %s\n", f.c_str());
      return 1;
    }
    if (!BASEMAP_bReadShore(in, f, &polygons, &error)) {
      std::fprintf(stderr, "basemapgen: %s\n", error.c_str());
      return 1;
    }
  }
  // A region without any coast of land (level 1) but with lakes lies inland: its ground is land.
  bool coast = false, lakes = false;
  for (const SHORE_POLYGON& p : polygons) {
    coast = coast || p.level == 1;
    lakes = lakes || p.level == 2;
  }
  size_t open = 0;
  polygons = BASEMAP_JoinPieces(polygons, &open, boxed ? &box : nullptr);
  if (open != 0) std::fprintf(stderr, "basemapgen: %zu shoreline pieces do not close into a polygon: left out\n", open);
  if (!head.empty()) {
    std::ifstream in(head);
    if (!in) {
      std::fprintf(stderr, "basemapgen: cannot read %s\n", head.c_str());
      return 1;
    }
    std::cout << in.rdbuf();
  }
  if (boxed) {
    const std::vector<SHORE_POLYGON> ground = {
        {!coast && lakes ? 1 : 2, {{box.west, box.south}, {box.east, box.south}, {box.east, box.north}, {box.west, box.north}}}};
    std::cout << BASEMAP_AreaStatements(ground, bands, land, water);
  }
  std::cout << BASEMAP_AreaStatements(polygons, bands, land, water);
  return std::cout.good() ? 0 : 1;
}
