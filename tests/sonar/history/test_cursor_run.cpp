// The unit's program in the simulator: on the full-screen 2D view the cursor key brings up the
// sonar cursor in the middle of the history left of the colour bar, EXIT puts it away, and the
// zoom keys walk the 2D sensitivity to its ends and INFO switches the 2D beam, as the host's item
// log shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// The newest value of an item read as a float.
double NewestFloat(const std::string& items, const std::string& id) {
  std::istringstream in(items);
  std::string line;
  double value = -1.0e9;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, name, state;
    unsigned long long bits = 0;
    double f = 0;
    if (one >> ms >> name >> state >> bits >> f && name == id && state == "valid") value = f;
  }
  return value;
}

class CursorRun : public ::testing::Test {
 protected:
  std::string board;
  std::unique_ptr<TestUnit> unit;
  void Control(const std::string&, const std::string& line) { unit->Control(line); }
  // Logs the items and waits until the log holds n lines of the last one.
  std::vector<long long> Log(const std::string& ids, const std::string& last, size_t n) {
    unit->Control("item " + ids);
    TEST_WaitFor([&] { return TEST_ItemValues(unit->Items(), last).size() >= n; }, 90000);
    return TEST_ItemValues(unit->Items(), last);
  }
};

TEST_F(CursorRun, TheCursorKeyExitAndZoomKeysOnThe2DView) {
  board = TEST_FreshBoard("-sonar-cursor");
  unit = TEST_StartPlainSimulator(board);
  bool in2D = false;
  for (size_t tap = 1; tap <= 20 && !in2D; tap++) {
    Control(board, "key tap VIEW");
    Control(board, "wait 1500");
    const auto views = Log("CVEW", "CVEW", tap);
    in2D = !views.empty() && views.back() == 21;
  }
  EXPECT_TRUE(in2D);
  if (in2D) {
    Control(board, "key tap RIGHT");
    Control(board, "wait 500");
    Log("ICAC ICPX ICPY", "ICPY", 1);
    const std::string items = TEST_ReadFile(board + "/host/items.log");
    ASSERT_FALSE(TEST_ItemValues(items, "ICAC").empty()) << items;
    EXPECT_EQ(TEST_ItemValues(items, "ICAC").back(), 1);
    EXPECT_EQ(TEST_ItemValues(items, "ICPX").back(), 491);
    EXPECT_EQ(TEST_ItemValues(items, "ICPY").back(), 299);

    // Held, the cursor runs right, faster with every repeat, towards the newest pings over the
    // recording's 6 m bottom; it never leaves the history left of the colour bar.
    Control(board, "key down RIGHT");
    Control(board, "wait 2500");
    Control(board, "key up RIGHT");
    Control(board, "wait 500");
    Log("ICLV ICDP ICPX", "ICPX", 2);
    const std::string held = TEST_ReadFile(board + "/host/items.log");
    EXPECT_GT(TEST_ItemValues(held, "ICPX").back(), 600);
    EXPECT_LE(TEST_ItemValues(held, "ICPX").back(), 983);
    EXPECT_EQ(TEST_ItemValues(held, "ICLV").back(), 1);
    EXPECT_NEAR(NewestFloat(held, "ICDP"), 6.0, 0.5) << held;

    Control(board, "key tap EXIT");
    Control(board, "wait 500");
    const auto active = Log("CVEW ICAC", "ICAC", 2);
    EXPECT_EQ(active.back(), 0);
    EXPECT_EQ(TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW").back(), 21);

    // A tap, then a pause of a few key scans so that the next press is a new one.
    for (int k = 0; k < 22; k++) {
      Control(board, "key tap ZOOM_OUT 60");
      Control(board, "wait 120");
    }
    Control(board, "wait 500");
    auto s = Log("SSS2", "SSS2", 1);
    EXPECT_EQ(s.back(), 1);
    for (int k = 0; k < 22; k++) {
      Control(board, "key tap ZOOM_IN 60");
      Control(board, "wait 120");
    }
    Control(board, "wait 500");
    s = Log("SSS2", "SSS2", 2);
    EXPECT_EQ(s.back(), 20);

    // INFO switches transducer 15 between its 455 kHz and 200 kHz beams.
    auto beam = Log("YSSV", "YSSV", 1);
    const long long before = beam.back();
    Control(board, "key tap INFO");
    Control(board, "wait 500");
    beam = Log("YSSV", "YSSV", 2);
    EXPECT_EQ(beam.back(), before == 1 ? 0 : 1);
  }
  EXPECT_EQ(unit->Stop(), 2) << unit->Tail();
}

}  // namespace
