// The host verb "vectro": each form posts the client request it names; bad forms are logged and
// skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessories/host/vectro_verb.h"
#include "accessories/motor/t_vectro.h"
#include "board/host/hostctl.h"
#include "core/gen/service_tables.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/vectro_doubles.h"

namespace {

// Runs text lines through the host control's executor and checks what the verb posted, using the
// list of posted requests kept by the doubles. The fixture starts the services, installs the
// doubles and then starts the verb before each test. Good lines must return true and leave a
// request with the expected fields; bad ones must return false and leave the list as it was.
class VectroVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    TEST_VECTRO_vInstallDoubles();
    VECTRO_VERB_vStart();
  }
  // Runs even after a failed ASSERT, so the doubles do not stay installed for the next test.
  void TearDown() override { TEST_VECTRO_vRemoveDoubles(); }
};

TEST_F(VectroVerb, EachFormPostsItsRequest) {
  // The numbers are the request's fields as posted: "route 4 2 start" gives command 4, flags 1,
  // item 4, sub-index 2, and without "start" the flags are 0. "cmd 16" travels as item 16 of
  // command 44, but "cmd 45 0x80000" as item 45 of command 54 with the hex number in the flags.
  const struct {
    const char* line;
    U32 cmd, flags, item, sub;
  } cases[] = {
      {"vectro goto 12 hold", 1, 0x100, 12, 0},
      {"vectro goto 12", 1, 0, 12, 0},
      {"vectro track 3 start", 2, 1, 3, 0},
      {"vectro route 4", 4, 0, 4, 0},
      {"vectro route 4 start", 4, 1, 4, 0},
      {"vectro route 4 2 start", 4, 1, 4, 2},
      {"vectro route 4 2", 4, 0, 4, 2},
      {"vectro backtrack 5", 10, 0, 5, 0},
      {"vectro skip", 6, 0, 0, 0},
      {"vectro reverse", 11, 0, 0, 0},
      {"vectro stop", 12, 0, 0, 0},
      {"vectro record on", 13, 1, 0, 0},
      {"vectro autopilot 270", 25, 0, 270, 0},
      {"vectro erase", 27, 0, 0, 0},
      {"vectro steer left", 54, 1, 59, 0},
      {"vectro steer stop", 54, 4, 59, 0},
      {"vectro trim stop", 54, 4, 60, 0},
      {"vectro jog right", 54, 4, 62, 0},
      {"vectro bypass", 54, 0, 61, 0},
      {"vectro stow", 56, 0, 0, 0},
      {"vectro deploy", 57, 0, 0, 0},
      {"vectro pause", 58, 0, 0, 0},
      {"vectro query remote", 38, 2, 0, 0},
      {"vectro query both", 38, 3, 0, 0},
      {"vectro update 347 50001", 37, 50001, 347, 0},
      {"vectro cmd 16", 44, 0, 16, 0},
      {"vectro cmd 45 0x80000", 54, 0x80000, 45, 0},
  };
  for (const auto& c : cases) {
    // Emptied for each line, so that entry 0 below is this line's own request.
    TEST_VECTRO_vClear();
    EXPECT_TRUE(HOSTCTL_bExecuteLine(c.line)) << c.line;
    ASSERT_EQ(TEST_VECTRO_Posted().size(), 1u) << c.line;
    const VECTRO_POSTED& p = TEST_VECTRO_Posted()[0];
    EXPECT_EQ(p.request.eVectroCmd, c.cmd) << c.line;
    EXPECT_EQ(p.request.u32flags, c.flags) << c.line;
    EXPECT_EQ(p.request.u32ItemIndex, c.item) << c.line;
    EXPECT_EQ(p.request.u32SubIndex, c.sub) << c.line;
  }
}

TEST_F(VectroVerb, ListsAreHandedOverAndBadFormsAreSkipped) {
  TEST_VECTRO_vClear();
  // The first list fills the waypoints, the second the rovelos; "-" leaves its list empty.
  EXPECT_TRUE(HOSTCTL_bExecuteLine("vectro export 1,2,40 -"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("vectro delete - 7"));
  ASSERT_EQ(TEST_VECTRO_Posted().size(), 2u);
  EXPECT_EQ(TEST_VECTRO_Posted()[0].request.eVectroCmd, 26u);
  EXPECT_EQ(TEST_VECTRO_Posted()[0].waypoints, (std::vector<U16>{1, 2, 40}));
  EXPECT_TRUE(TEST_VECTRO_Posted()[0].rovelos.empty());
  EXPECT_EQ(TEST_VECTRO_Posted()[1].request.eVectroCmd, 35u);
  EXPECT_EQ(TEST_VECTRO_Posted()[1].rovelos, (std::vector<U16>{7}));

  LogCapture log;
  for (const char* bad : {"vectro", "vectro goto", "vectro goto x", "vectro goto 1 2", "vectro record maybe",
                          "vectro autopilot 400", "vectro export 1,,2 -", "vectro export 1,", "vectro steer up",
                          "vectro cmd 99", "vectro update 347", "vectro fly"}) {
    EXPECT_FALSE(HOSTCTL_bExecuteLine(bad)) << bad;
  }
  // Not cleared since the two good lines, so a bad form that posted would raise the count above 2.
  EXPECT_TRUE(TEST_VECTRO_Posted().size() == 2u);
  EXPECT_EQ(log.count("host control: vectro: fly: bad arguments"), 1u);
}

}  // namespace
