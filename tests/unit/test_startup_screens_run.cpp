// The start-up screens in the running unit on a fresh board folder, caught with the host
// control verb "snap": the splash during the first 8 s, and after the start the burn-in box of
// "Transducer not connected" (a fresh host board is an unserialised unit without transducer).
// The PNGs stay in the test's board folder for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "gfx/image/g_image32.h"
#include <cstdio>

#include "gfx/icons_generated.h"
#include "support/unit_run.h"

namespace {

TEST(StartupScreensRun, SplashFirstThenTheBurnInBox) {
  const std::string board = TEST_FreshBoard("-run");
  const std::string splash = board + "/splash.png";
  const std::string burnIn = board + "/burn_in.png";
  // The splash: the start-up picture where nothing covers it (the sky's top corners).
  TestFrame picture(0);
  const POINT origin = {0, 0};
  G_IMAGE32_vPut(&picture.bmp, &Startup_Picture, &origin);

  // Each snapshot once the screen shows what it is taken for: the picture's top left corner,
  // then (after the start) the bottom edge of the burn-in box.
  char corner[64];
  snprintf(corner, sizeof corner, "await pixel 0 599 0x%04X 60000\n", static_cast<unsigned>(picture.at(0, 599)));
  const std::string script = std::string(corner) + "snap " + splash + "\nawait log 120000 run state 2\n" +
                             "await pixel 512 238 0xFDC4 60000\nsnap " + burnIn + "\nterm\n";

  ChildResult r = TEST_RunUnit(board, script);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("run state 2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("await"), std::string::npos) << r.out;

  const TestPng first = TEST_ReadPng(splash);
  ASSERT_EQ(first.width, 1024u) << splash;
  ASSERT_EQ(first.height, 600u);
  int same = 0;
  for (U32 y = 560; y < 600; y++)
    for (U32 x : {0u, 1u, 2u, 1021u, 1022u, 1023u}) same += first.at(x, y) == picture.at(x, y);
  EXPECT_EQ(same, 40 * 6);

  // After the start: the burn-in box, framed in the dialogs' amber, in the middle of the screen.
  const TestPng second = TEST_ReadPng(burnIn);
  ASSERT_EQ(second.width, 1024u) << burnIn;
  int amber = 0;
  for (U32 y = 200; y < 400; y++)
    for (U32 x = 200; x < 824; x++) amber += second.at(x, y) == 0xFDC4;
  EXPECT_GT(amber, 100);
}

}  // namespace
