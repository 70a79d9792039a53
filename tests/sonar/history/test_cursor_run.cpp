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
#include <functional>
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
  // Reads the item until its value meets ok (a minute at most, on a loaded machine): the state
  // the next key acts on. The value last read, -1 when none came.
  long long AwaitItem(const std::string& id, const std::function<bool(long long)>& ok) {
    long long value = -1;
    TEST_WaitFor([&] {
      const TestItem item = unit->Item(id, 10000);
      if (!item.valid) return false;
      value = item.u32;
      return ok(value);
    }, 60000);
    return value;
  }
  // A zoom key tapped once the last one acted on the sensitivity, and its new value (the old one
  // when none came in time).
  long long Zoom(const std::string& key, long long from) {
    unit->Control("key tap " + key + " 60");
    return AwaitItem("SSS2", [&](long long v) { return v != from; });
  }
};

TEST_F(CursorRun, TheCursorKeyExitAndZoomKeysOnThe2DView) {
  board = TEST_FreshBoard("-sonar-cursor");
  unit = TEST_StartPlainSimulator(board);
  // VIEW once the view it moves on from is the current one, until the 2D view is.
  bool in2D = false;
  long long view = AwaitItem("CVEW", [](long long) { return true; });
  for (size_t tap = 1; tap <= 20 && !in2D; tap++) {
    const long long from = view;
    Control(board, "key tap VIEW");
    view = AwaitItem("CVEW", [&](long long v) { return v != from; });
    in2D = view == 21;
  }
  EXPECT_TRUE(in2D);
  if (in2D) {
    Control(board, "key tap RIGHT");
    EXPECT_EQ(AwaitItem("ICAC", [](long long v) { return v == 1; }), 1);
    Log("ICAC ICPX ICPY", "ICPY", 1);
    const std::string items = TEST_ReadFile(board + "/host/items.log");
    ASSERT_FALSE(TEST_ItemValues(items, "ICAC").empty()) << items;
    EXPECT_EQ(TEST_ItemValues(items, "ICAC").back(), 1);
    EXPECT_EQ(TEST_ItemValues(items, "ICPX").back(), 491);
    EXPECT_EQ(TEST_ItemValues(items, "ICPY").back(), 299);

    // Held, the cursor runs right, faster with every repeat, towards the newest pings over the
    // recording's 6 m bottom; it never leaves the history left of the colour bar. The hold's
    // length is what is measured here (the key's repeats come with time), so it is a fixed
    // time; the read after it waits for the cursor to have moved.
    Control(board, "key down RIGHT");
    Control(board, "wait 2500");
    Control(board, "key up RIGHT");
    AwaitItem("ICPX", [](long long v) { return v > 600; });
    Log("ICLV ICDP ICPX", "ICPX", 2);
    const std::string held = TEST_ReadFile(board + "/host/items.log");
    EXPECT_GT(TEST_ItemValues(held, "ICPX").back(), 600);
    EXPECT_LE(TEST_ItemValues(held, "ICPX").back(), 983);
    EXPECT_EQ(TEST_ItemValues(held, "ICLV").back(), 1);
    EXPECT_NEAR(NewestFloat(held, "ICDP"), 6.0, 0.5) << held;

    Control(board, "key tap EXIT");
    EXPECT_EQ(AwaitItem("ICAC", [](long long v) { return v == 0; }), 0);
    const auto active = Log("CVEW ICAC", "ICAC", 2);
    EXPECT_EQ(active.back(), 0);
    EXPECT_EQ(TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW").back(), 21);

    // Each zoom key once the one before acted on the sensitivity, down to its end; one more at
    // the end must leave it there, which the next key's step shows (one up from the end, not
    // from a wrapped value), then up to the other end the same way.
    long long s = AwaitItem("SSS2", [](long long) { return true; });
    for (int k = 0; k < 22 && s > 1; k++) s = Zoom("ZOOM_OUT", s);
    EXPECT_EQ(s, 1);
    unit->Control("key tap ZOOM_OUT 60");
    EXPECT_EQ(Zoom("ZOOM_IN", 1), 2);
    s = 2;
    for (int k = 0; k < 22 && s < 20 && s >= 0; k++) s = Zoom("ZOOM_IN", s);
    EXPECT_EQ(s, 20);
    unit->Control("key tap ZOOM_IN 60");
    EXPECT_EQ(Zoom("ZOOM_OUT", 20), 19);
    EXPECT_EQ(Zoom("ZOOM_IN", 19), 20);

    // INFO switches transducer 15 between its 455 kHz and 200 kHz beams.
    auto beam = Log("YSSV", "YSSV", 1);
    const long long before = beam.back();
    Control(board, "key tap INFO");
    EXPECT_EQ(AwaitItem("YSSV", [&](long long v) { return v != before; }), before == 1 ? 0 : 1);
  }
  EXPECT_EQ(unit->Stop(), 2) << unit->Tail();
}

}  // namespace
