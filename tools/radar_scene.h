// The radar simulation's scene (assets/radar/sim.scene): land polygons, point targets and rain
// cells in nautical miles east and north of the scanner, and the echo a scanner sees of them.
// Shared by make_radarsim and the pulse scanner emulator radarpeer.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace radar_scene {

struct Land {
  int strength;
  std::vector<std::pair<double, double>> points;
};
struct Target {
  int strength;
  double x, y;
};
struct Rain {
  int strength;
  double x, y, r;
};
struct Scene {
  unsigned rangeIdx = 3;
  unsigned gain = 128;
  std::vector<Land> land;
  std::vector<Target> targets;
  std::vector<Rain> rain;
};

// FALSE (with a message on stderr) for a file that cannot be read or a line it does not know.
bool ReadScene(const char* path, Scene* scene);
// The echo strength 0-15 at a distance (NM) and bearing (degrees clockwise from north); cell is
// the size of one sample and spread the width of one spoke there; the seeds vary the rain.
int Echo(const Scene& s, double d, double bearing, double cell, double spread, unsigned seedA, unsigned seedB);
// The 256 bytes (512 4-bit samples, high nibble first) of pulse spoke `spoke` of 1,024, the
// range at sample 240.
void PulseSpoke(const Scene& s, U32 spoke, U8 out[256]);

}  // namespace radar_scene
