// The contour-following fuzz input on the small lake card.
#include "support/lake_follow_fuzz.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/cl_library.h"
#include "lakechart/follow/cl_vectro.h"
#include "lakechart/follow/cl_vectro_request.h"
#include "support/lake_fuzz.h"

namespace {

// South-west corner of the card in UTM metres; the quarter-metre header bytes are added to it.
constexpr double E0 = 500000, N0 = 3000000;

// Zone 17 and hemisphere 1 must match the set-up bytes LAKE_FuzzFollow writes, or the positions
// miss the card.
void latLon(double east, double north, double* lat, double* lon) { UTMtoLL(CL_WGS84, north, east, 17, 1, lat, lon); }

// Byte order has to match the data[0] to data[4] reads in LAKE_FuzzFollow. Positions reach 255 / 4
// = 63.75 m at most, and an offset of -3 is stored as 0xFD.
std::string header(int pickX, int pickY, int offset, int atX, int atY) {
  return std::string{static_cast<char>(pickX), static_cast<char>(pickY), static_cast<char>(offset),
                     static_cast<char>(atX), static_cast<char>(atY)};
}

}  // namespace

int LAKE_FuzzFollow(const std::string& hostRoot, const std::string& unitRoot, const uint8_t* data, size_t size) {
  if (size < LAKE_FOLLOW_HEADER) return -1;
  // Every grid a depth layer (the fuzz card's set-up makes them name layers).
  const LakeBytes setup = LAKE_SetupBytes(17, 0, "mn", 'A', "FUZZ", 4, 1);
  if (!LAKE_FuzzWriteCard(hostRoot, 0, setup.data(), setup.size())) return -1;
  const LakeBytes tiles(data + LAKE_FOLLOW_HEADER, data + size);
  // Must follow LAKE_FuzzWriteCard, so that the input's bytes replace the sub-file the card writer
  // made.
  if (!LAKE_WriteFile(hostRoot + "/Shoalcft/mn2A.bin", tiles)) return -1;
  // The files under this root have just been rewritten, so reads cached from an earlier input must
  // not be served.
  ClEmptyReadCache();
  ClInstance in = ClCreateInstance(unitRoot.c_str(), 0);
  if (in == nullptr) return -1;
  double lat = 0, lon = 0;
  latLon(E0 + data[0] / 4.0, N0 + data[1] / 4.0, &lat, &lon);
  char text[32];
  int depth = 0, az[2], deeper[2], user[2];
  void* pick = ClQSVPilotInit(in, lat, lon, 5.0, 30, 4.0, text, &depth, az, deeper, user);
  int made = -1;
  if (pick != nullptr) {
    made = 0;
    double atLat = 0, atLon = 0;
    latLon(E0 + data[3] / 4.0, N0 + data[4] / 4.0, &atLat, &atLon);
    // The signed cast turns 0xFD back into -3, so a track can lie on either side.
    const double offset = static_cast<int8_t>(data[2]);
    // Source context for kinds 3 to 8 below; it is not counted in the result and has to outlive
    // the loop.
    void* track = QSVVectroRequestTrack(pick, 1, atLon, atLat, 0, 0, offset, 15, 0, 1);
    for (int kind = 0; kind <= 8; kind++) {
      // Without a track the later kinds still run, from the pick itself.
      void* from = kind >= 3 && track != nullptr ? track : pick;
      void* v = QSVVectroRequestTrack(from, kind, atLon, atLat, 0, 0, offset, 15, 0, 1);
      if (v == nullptr) continue;
      made++;
      int n = 0;
      GetFTCTrackDepths(v, &n);
      QSVVectroClear(v);
    }
    QSVVectroClear(track);
  }
  QSVVectroClear(pick);
  ClDestroyInstance(in);
  return made;
}

std::vector<FuzzSeed> TEST_LakeFollowSeeds(void) {
  // The finest grid's sub-file as the card writer makes it.
  char pattern[] = "/tmp/lake-follow-seeds-XXXXXX";
  std::vector<FuzzSeed> seeds;
  if (mkdtemp(pattern) == nullptr) return seeds;
  const LakeBytes setup = LAKE_FuzzBaseFile(0);
  std::string tiles;
  if (LAKE_FuzzWriteCard(pattern, 0, setup.data(), setup.size())) {
    std::ifstream f(std::string(pattern) + "/Shoalcft/mn2A.bin", std::ios::binary);
    tiles.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  // Runs before the empty check so that a failed write leaves no directory behind; the error code
  // keeps it from throwing.
  std::filesystem::remove_all(pattern, ec);
  if (tiles.empty()) return seeds;
  // The lake: 30 m around (32, 32); its contours every foot.
  seeds.push_back({"ring-east", header(4 * 55, 4 * 32, 2, 4 * 32, 4 * 60) + tiles});
  // The pick is 57 - 32 = 25 m north of the centre, inside the 30 m radius.
  seeds.push_back({"ring-north-offset", header(4 * 32, 4 * 57, -3, 4 * 5, 4 * 32) + tiles});
  seeds.push_back({"centre", header(4 * 32, 4 * 32, 0, 4 * 32, 4 * 32) + tiles});
  std::string cut = tiles;
  // One changed byte in the middle keeps the length, so the damage lies in the content alone.
  if (cut.size() > 40) cut[cut.size() / 2] = static_cast<char>(0xFF);
  seeds.push_back({"ring-damaged-tile", header(4 * 55, 4 * 32, 1, 4 * 60, 4 * 60) + cut});
  return seeds;
}
