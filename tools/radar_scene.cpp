/*
 * Turns a text scene into simulated radar spokes. ReadScene appends the parsed land, targets and
 * rain to a Scene, and the two spoke functions then sample it by calling Echo once for each
 * distance step along a bearing. PulseSpoke packs two 4-bit echoes in a byte, while ChirpSpoke
 * widens each echo to 8 bits; ChirpRunLength compresses a byte buffer separately. Nothing is kept
 * between calls, and the rain noise depends only on spoke and sample numbers, so a scene gives
 * repeatable spokes.
 */
#include "radar_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "radar/u_radar.h"

namespace radar_scene {

static constexpr double kPi = 3.14159265358979323846;

bool ReadScene(const char* path, Scene* scene) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    bool ok = true;
    if (kind == "range") {
      // The index is bounded here because PulseSpoke uses it to subscript the range table without
      // a check of its own.
      ok = static_cast<bool>(words >> scene->rangeIdx) && scene->rangeIdx < RADAR_PULSE_RANGE_COUNT;
    } else if (kind == "gain") {
      ok = static_cast<bool>(words >> scene->gain);
    } else if (kind == "land") {
      Land l;
      ok = static_cast<bool>(words >> l.strength);
      std::string pair;
      while (ok && words >> pair) {
        double x, y;
        char comma;
        std::istringstream p(pair);
        // Blanks separate the points, so a pair has to be written without any, as in 1.5,-2.
        ok = static_cast<bool>(p >> x >> comma >> y) && comma == ',';
        l.points.emplace_back(x, y);
      }
      ok = ok && l.points.size() >= 3;
      scene->land.push_back(l);
    } else if (kind == "target") {
      Target t;
      ok = static_cast<bool>(words >> t.strength >> t.x >> t.y);
      scene->targets.push_back(t);
    } else if (kind == "rain") {
      Rain r;
      ok = static_cast<bool>(words >> r.strength >> r.x >> r.y >> r.r);
      scene->rain.push_back(r);
    } else {
      ok = false;
    }
    if (!ok) {
      fprintf(stderr, "make_radarsim: %s:%d: cannot read \"%s\"\n", path, number, line.c_str());
      return false;
    }
  }
  return true;
}

static bool Inside(const Land& l, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = l.points.size() - 1; i < l.points.size(); j = i++) {
    const auto [xi, yi] = l.points[i];
    const auto [xj, yj] = l.points[j];
    // Even-odd test: each edge crossed by a ray towards larger x flips the result. The first
    // condition also ensures yi and yj differ, so the division cannot be by zero.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// A small deterministic speckle for rain.
static unsigned Speckle(unsigned a, unsigned b) {
  unsigned h = a * 2654435761u ^ (b + 0x9E3779B9u) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return (h ^ (h >> 15)) & 3u;
}

// The echo strength 0-15 at a distance (NM) and bearing (degrees clockwise from north); cell is
// the size of one sample and spread the width of one spoke at that distance.
int Echo(const Scene& s, double d, double bearing, double cell, double spread, unsigned seedA, unsigned seedB) {
  const double a = bearing * kPi / 180.0;
  const double x = d * std::sin(a), y = d * std::cos(a);
  int v = 0;
  for (const Land& l : s.land)
    if (Inside(l, x, y)) v = std::max(v, l.strength);
  for (const Target& t : s.targets) {
    const double dt = std::hypot(t.x - x, t.y - y);
    // The radius grows with the sample and spoke size so that a point target is not lost between
    // samples: cell 0.05 and spread 0.061 give about 0.1 NM.
    if (dt < std::max(cell, spread) * 1.5 + 0.008) v = std::max(v, t.strength);
  }
  for (const Rain& r : s.rain)
    if (std::hypot(r.x - x, r.y - y) < r.r) v = std::max(v, static_cast<int>(r.strength + Speckle(seedA, seedB)) - 1);
  // Speckle moves rain from one below its strength to two above, so strength 14 could reach 16
  // without this cap; PulseSpoke needs the value to fit a nibble.
  return std::min(v, 15);
}


void PulseSpoke(const Scene& s, U32 spoke, U8 out[256]) {
  const double range = s_RadarRangeInNMTable[s.rangeIdx];
  const double cell = range / 240.0;
  const double bearing = (spoke + 0.5) * 360.0 / 1024.0;
  for (U32 k = 0; k < 512; ++k) {
    const double d = (k + 0.5) * cell;
    const int v = Echo(s, d, bearing, cell, d * 2 * kPi / 1024.0, spoke, k);
    U8& b = out[k / 2];
    b = static_cast<U8>(k % 2 == 0 ? (b & 0x0F) | v << 4 : (b & 0xF0) | v);
  }
}

}  // namespace radar_scene

namespace radar_scene {

void ChirpSpoke(const Scene& s, U32 spoke, double cell, U8 out[256]) {
  // Spoke position 0 lies astern on screen and positions grow clockwise.
  const double bearing = 180.0 + (spoke + 0.5) * 360.0 / 250.0;
  for (U32 k = 0; k < 256; ++k) {
    const double d = (k + 0.5) * cell;
    // Multiplying by 17 spreads 0-15 over the full byte: 15 becomes 255.
    out[k] = static_cast<U8>(Echo(s, d, bearing, cell, d * 2 * 3.14159265358979323846 / 250.0, spoke, k) * 17);
  }
}

std::vector<U8> ChirpRunLength(const U8* samples, size_t n) {
  std::vector<U8> out;
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && samples[i + run] == samples[i] && run < 255) ++run;
    // Shorter runs are copied as they are, since a triple would be longer. A lone 0x5C still
    // becomes 5C 01 5C, or it would read as a marker. The count is one byte, so 300 equal samples
    // give runs of 255 and 45.
    if (run >= 3 || samples[i] == 0x5C) {
      out.insert(out.end(), {0x5C, static_cast<U8>(run), samples[i]});
    } else {
      out.insert(out.end(), samples + i, samples + i + run);
    }
    i += run;
  }
  return out;
}

}  // namespace radar_scene
