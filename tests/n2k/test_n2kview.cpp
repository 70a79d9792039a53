// The view tool against the approved pictures (tests/n2k/approved/, drawn again by
// "ninja n2k_approved"): the same fixed values give the same frames, and the printed report
// holds the windows, gauges and lamps; bad arguments exit with 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::string Tool(void) {
  const std::string unit = TEST_UnitBinary();
  return unit.substr(0, unit.rfind('/') + 1) + "tools/n2kview";
}

std::vector<std::string> Args(const std::string& view, const std::string& values, const std::string& out) {
  std::vector<std::string> argv = {Tool(), view};
  std::istringstream words(values);
  for (std::string w; words >> w;) argv.push_back(w);
  argv.push_back(out);
  return argv;
}

const char* kEngine =
    "--value 47=f:0.62 --value 155=f:18 --value 95=f:82 --value 96=f:85 --value 75=f:95 --value 2=f:22 "
    "--value 123=f:275 --value 1=f:20.5 --value 42=f:3200 --value 43=f:3350 --value 178=u:1 --value 179=f:1";

TEST(N2kView, TwoEngineViewMatchesItsApprovedPicture) {
  const std::string out = std::string(::testing::TempDir()) + "/two.png";
  const ChildResult r = TEST_RunProgram(Args("two", kEngine, out), {}, 120000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("window 7 id 42 title \"Tach\" unit \"RPM \" value \"3200\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("window 0 id 47 title \"Fuel 1\" unit \"%\" value \"-\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("gauge 7 min 0 max 7 fill 83.66 pointer 83.66"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lamp check on\nlamp temp on\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frame 1 static 1\nframe 2 static 0\n"), std::string::npos) << r.out;
  const TestPng got = TEST_ReadPng(out), approved = TEST_ReadPng(APPROVED_DIR "/two.png");
  ASSERT_EQ(got.width, 1024u);
  ASSERT_EQ(approved.width, 1024u);
  EXPECT_TRUE(got.px == approved.px) << "the two-engine view no longer draws its approved picture";
}

// The gauge view with a gateway's data (its approved picture): each dial is a band along its
// 220-degree sweep over the top, open in the middle, so the dial rows never run through each
// other's numbers; where an upper dial's whole circle would pass through the lower row's scale,
// the picture shows the lower dial's middle or its numbers' background, never a rim.
TEST(N2kView, GaugeViewDialRowsDoNotOverlap) {
  const std::string out = std::string(::testing::TempDir()) + "/gauge.png";
  const char* values =
      "--value 155=f:18.5 --value 2=f:22 --value 1=f:20.5 --value 154=f:16 --value 163=f:35 --value 161=f:28 "
      "--value 123=f:275 --value 125=f:268 --value 8=f:12.4 --value 146=f:45000 --value 147=f:1700000000 "
      "--value 132=f:2.5 --value 133=f:-3";
  const ChildResult r = TEST_RunProgram(Args("gauge", values, out), {}, 120000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("window 1 id 2 title \"SOG\""), std::string::npos) << r.out;
  const TestPng got = TEST_ReadPng(out), approved = TEST_ReadPng(APPROVED_DIR "/gauge.png");
  ASSERT_EQ(got.width, 1024u);
  ASSERT_EQ(approved.width, 1024u);
  EXPECT_TRUE(got.px == approved.px) << "the gauge view no longer draws its approved picture";
  // 20 degrees either side of straight down, on the rim radius of the upper dials (centres 342
  // and 682, 132 rows from the top): inside the lower dials, beside their titles.
  for (const U32 x : {299u, 385u, 639u, 725u}) {
    const COLOR c = got.at(x, 600 - 250);
    EXPECT_LT(c >> 11, 10u) << "a rim at " << x;
  }
}

// Values of the GPS category (speed over ground 2, course 123, time 146, date 147) are stored
// once the tool's GPS source is listed and chosen as the Ethernet task chooses it.
TEST(N2kView, GpsValuesAreStored) {
  const std::string out = std::string(::testing::TempDir()) + "/gps.png";
  const ChildResult r =
      TEST_RunProgram(Args("data", "--value 2=f:36.0 --value 123=f:123 --value 8=f:12.4", out), {}, 120000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("was not stored"), std::string::npos) << r.err;
  for (const char* window : {"window 1 id 2 title \"SOG\"", "window 4 id 123 "}) {
    const size_t at = r.out.find(window);
    ASSERT_NE(at, std::string::npos) << window << "\n" << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_EQ(line.find("value \"-\""), std::string::npos) << line;
    EXPECT_EQ(line.find("---"), std::string::npos) << line;
  }
}

TEST(N2kView, BadArgumentsExitWithTwo) {
  for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
           {Tool()}, {Tool(), "radar"}, {Tool(), "gauge", "--set", "SUT=u:1"}, {Tool(), "gauge", "--set", "SUTE=x:1"},
           {Tool(), "gauge", "--value", "333=f:1"}, {Tool(), "gauge", "--value", "8=s:1"},
           {Tool(), "gauge", "--frames", "0"}, {Tool(), "gauge", "--sim", "-1"}, {Tool(), "gauge", "a.png", "b.png"}}) {
    EXPECT_EQ(TEST_RunProgram(argv, {}, 60000).status, 2) << argv.size();
  }
}

}  // namespace
