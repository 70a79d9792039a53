// The unit's program in the simulator: the VIEW key walks through the imaging and zoom views
// the simulated transducer offers (down-looking imaging 22, 2D beside it 25, the 2D zoom view
// 31) and each comes up and is drawn; the view task never sticks on one of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// The longest run of one colour over all rows of a snapshot.
U32 LongestRun(const TestPng& png, COLOR c) {
  U32 best = 0;
  for (U32 y = 0; y < png.height; y++) best = std::max(best, png.run(c, y));
  return best;
}

TEST(ImagingRun, TheImagingAndZoomViewsComeUpAndDraw) {
  const std::string board = TEST_FreshBoard("-imaging-views");
  const std::unique_ptr<TestUnit> unit = TEST_StartPlainSimulator(board);
  auto Control = [&](const std::string&, const std::string& line) { return unit->Control(line); };
  // Each VIEW press is followed by the item log of "CVEW": the next line must come, whatever
  // view was drawn before it (a view task stuck in a frame would never log it).
  std::set<long long> seen;
  size_t logged = 0;
  auto current = [&](const std::string& why) {
    Control(board, "item CVEW");
    logged++;
    EXPECT_TRUE(TEST_WaitFor("CVEW logged " + why,
                             [&] { return TEST_ItemValues(unit->Items(), "CVEW").size() >= logged; },
                             60000));
    const auto values = TEST_ItemValues(unit->Items(), "CVEW");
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
  unit->Stop();
  const ChildResult& result = unit->Result();
  for (long long v : {22, 25, 31}) EXPECT_EQ(seen.count(v), 1u) << "view " << v << " never came up";
  ASSERT_TRUE(snapped22);
  // The down-looking picture has white depth lines across the dark history.
  const TestPng png = TEST_ReadPng(board + "/view22.png");
  EXPECT_GE(LongestRun(png, 0xFFFF), 800u);
  EXPECT_EQ(result.out.find("invalid view"), std::string::npos);
}

}  // namespace
