// The sonarrec tool's 360 pod recording: a turn of the pod over a flat bottom with one rock
// abeam to starboard, read back play by play. Each ping drives one face in turn (beam 2, then 3),
// carries the motor model's position from its start (1200, clockwise, "SSPS" 4 steps a ping),
// and its echoes are what the face saw where that stamp says it looked: the rock only in the
// pings that looked at it, every other ping the same bottom.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::string s_tool(void) {
  std::string bin = TEST_UnitBinary();
  return bin.substr(0, bin.rfind('/') + 1) + "tools/sonarrec";
}

ChildResult s_run(const std::vector<std::string>& args, const std::string& board) {
  std::vector<std::string> argv = {s_tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board}, 120000);
}

struct PodPing {
  unsigned beam = 0, index = 0, position = 0, clockwise = 0, steps = 0;
  std::string crc;
};

// The "ping" lines of `sonarrec play` that carry a motor stamp.
std::vector<PodPing> s_pings(const std::string& out) {
  std::vector<PodPing> pings;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string word;
    PodPing p;
    bool stamped = false;
    while (w >> word) {
      if (word == "beam") w >> p.beam;
      if (word == "index") w >> p.index;
      if (word == "crc") w >> p.crc;
      if (word == "ppi") stamped = static_cast<bool>(w >> p.position >> p.clockwise >> p.steps);
    }
    if (line.rfind("ping ", 0) == 0 && stamped) pings.push_back(p);
  }
  return pings;
}

TEST(SonarrecPod, OneTurnStampedWhereEachFaceLooked) {
  const std::string board = TEST_FreshBoard("-sonarrec-pod");
  // 10 m of still water, no noise jitter, a rock 4 m tall 12 m to starboard, 3 m long from
  // abeam forward (0 to 3 m ahead of the boat).
  const std::string scene = board + "/pod.scene";
  std::ofstream(scene) << "depth 10\nspeed 1500\nnoise 8 0\nobject 12 4 100 3\n";
  const std::string out = board + "/out";
  ChildResult r =
      s_run({"record", out, "--scene", scene, "--transducer", "16", "--pings", "402", "--depth", "10"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("recording R00001 pings 402\n"), std::string::npos) << r.out;
  r = s_run({"play", out + "/RECORD/R00001.DAT", "--max", "2000"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<PodPing> pings = s_pings(r.out);
  // The player ends each beam at its last record: 402 pings play as the first 400, one turn.
  ASSERT_EQ(pings.size(), 400u) << r.out.substr(0, 2000);

  // A face looks where the model stands (beam 2, port at the start) or half a turn on (beam 3).
  // The rock abeam to starboard, 12 m across and 0 to 3 m ahead, meets a face looking b degrees
  // clockwise from the bow where 12 / tan b lies in [0, 3): from atan(12 / 3) = 75.96 degrees
  // (position 337.6 of 1,600) to 90 degrees (400). Position 400 itself lies on the rock's edge
  // and is left out.
  std::map<std::string, unsigned> plain;  // the samples of the pings that missed the rock
  std::set<unsigned> rockLooks;
  for (size_t k = 0; k < pings.size(); k++) {
    const PodPing& p = pings[k];
    SCOPED_TRACE("ping " + std::to_string(p.index));
    EXPECT_EQ(p.index, k);
    EXPECT_EQ(p.beam, p.index % 2 == 0 ? 2u : 3u);
    EXPECT_EQ(p.position, (1200 + 4 * p.index) % 1600);
    EXPECT_EQ(p.clockwise, 1u);
    EXPECT_EQ(p.steps, 4u);
    const unsigned look = (p.position + (p.beam == 3 ? 800 : 0)) % 1600;
    if (look == 400) continue;
    if (look >= 340 && look <= 396) {
      rockLooks.insert(look);
    } else {
      plain[p.crc]++;
    }
  }
  // Every ping that missed the rock holds the same bottom; each that looked at it differs.
  ASSERT_EQ(plain.size(), 1u) << "pings that missed the rock differ";
  EXPECT_EQ(rockLooks.size(), 15u);  // 340, 344, ..., 396
  for (size_t k = 0; k < pings.size(); k++) {
    const unsigned look = (pings[k].position + (pings[k].beam == 3 ? 800 : 0)) % 1600;
    if (look >= 340 && look <= 396) {
      EXPECT_EQ(plain.count(pings[k].crc), 0u) << "ping " << k << " looking at " << look;
    }
  }
}

}  // namespace
