// The unit's program in the simulator: the VIEW key walks through the imaging and zoom views
// the simulated transducer offers (down-looking imaging 22, 2D beside it 25, the 2D zoom view
// 31) and each comes up and is drawn; the view task never sticks on one of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

bool Control(const std::string& board, const std::string& line) {
  int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The values of the "<ms> <ID> valid <u32> <f32>" lines of an item, in order.
std::vector<long long> Values(const std::string& items, const std::string& id) {
  std::vector<long long> out;
  std::istringstream in(items);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, name, state;
    long long bits = 0;
    if (one >> ms >> name >> state && name == id && state == "valid" && one >> bits) out.push_back(bits);
  }
  return out;
}

// The longest run of one colour over all rows of a snapshot.
U32 LongestRun(const TestPng& png, COLOR c) {
  U32 best = 0;
  for (U32 y = 0; y < png.height; y++) best = std::max(best, png.run(c, y));
  return best;
}

TEST(ImagingRun, TheImagingAndZoomViewsComeUpAndDraw) {
  const std::string board = TEST_FreshBoard("-imaging-views");
  const std::string tools = std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools";
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  std::filesystem::create_directories(sim);
  ASSERT_EQ(std::system((tools + "/make_sonarsim " + sim + " --plain 315 --records 64 > /dev/null").c_str()), 0);
  const std::string script = board + ".sim.ctl";
  {
    std::ifstream src(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
    std::ofstream(script) << src.rdbuf();
  }
  ChildResult result;
  std::thread unit([&] {
    result = TEST_RunProgram({TEST_UnitBinary()},
                             {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 300000);
  });
  EXPECT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(board + "/host/ctl"); }, 60000));
  // Each VIEW press is followed by the item log of "CVEW": the next line must come, whatever
  // view was drawn before it (a view task stuck in a frame would never log it).
  std::set<long long> seen;
  size_t logged = 0;
  auto current = [&](const std::string& why) {
    Control(board, "item CVEW");
    logged++;
    EXPECT_TRUE(TEST_WaitFor("CVEW logged " + why,
                             [&] { return Values(TEST_ReadFile(board + "/host/items.log"), "CVEW").size() >= logged; },
                             60000));
    const auto values = Values(TEST_ReadFile(board + "/host/items.log"), "CVEW");
    return values.empty() ? -1LL : values.back();
  };
  bool snapped22 = false;
  for (size_t tap = 1; tap <= 14 && !(snapped22 && seen.count(31) != 0); tap++) {
    Control(board, "key tap VIEW");
    Control(board, "wait 800");
    const long long view = current("after VIEW press " + std::to_string(tap));
    seen.insert(view);
    if (view == 22 && !snapped22) {
      // A snapshot taken while the view is still 22 a moment later.
      Control(board, "wait 1500");
      Control(board, "snap " + board + "/view22.png");
      if (current("after the snapshot") == 22) {
        EXPECT_TRUE(TEST_WaitFor([&] { return TEST_ReadPng(board + "/view22.png").width == 1024; }, 60000));
        snapped22 = true;
      }
    }
  }
  Control(board, "term");
  unit.join();
  for (long long v : {22, 25, 31}) EXPECT_EQ(seen.count(v), 1u) << "view " << v << " never came up";
  ASSERT_TRUE(snapped22);
  // The down-looking picture has white depth lines across the dark history.
  const TestPng png = TEST_ReadPng(board + "/view22.png");
  EXPECT_GE(LongestRun(png, 0xFFFF), 800u);
  EXPECT_EQ(result.out.find("invalid view"), std::string::npos);
}

}  // namespace
