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
// The 256 8-bit samples of CHIRP spoke `spoke` of 250 (position 0 astern, clockwise), cell NM a sample.
void ChirpSpoke(const Scene& s, U32 spoke, double cell, U8 out[256]);
// Run-length code: 0x5C count value for runs of three or more and for the byte 0x5C itself.
std::vector<U8> ChirpRunLength(const U8* samples, size_t n);

}  // namespace radar_scene
