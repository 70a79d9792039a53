// The host screen window. Without TOLVIN_WINDOW=1 no window opens and the log says where
// snapshots go; with it, SDL2's offscreen driver stands in for a display, so the window's
// picture can be read back without one.
#include "board/host/screen_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "board/devices/dd_lcd.h"
#include "board/host/fb_device.h"
#include "gfx/test_log_capture.h"
#include "support/child_process.h"
#include "support/service_fixture.h"

namespace {

using raster::LogCapture;

TEST(ScreenWindow, NoWindowWithoutTheSetting) {
  unsetenv("TOLVIN_WINDOW");
  LogCapture log;
  SCREEN_WINDOW_vStart();
  SCREEN_WINDOW_vStart();
  EXPECT_FALSE(SCREEN_WINDOW_bIsOpen());
  std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("screen: no window"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"snap FILE.png\""), std::string::npos) << lines[0];
  std::vector<U16> pixels(1024 * 600);
  EXPECT_FALSE(SCREEN_WINDOW_bReadPixels(pixels.data(), 100));
  SCREEN_WINDOW_vRequestClose();  // nothing to close
}

// In a fresh process, asked for a window with no display to show it on.
TEST(ScreenWindowHeadless, DISABLED_NoDisplayNoWindow) {
  LogCapture log;
  SCREEN_WINDOW_vStart();
  EXPECT_FALSE(SCREEN_WINDOW_bIsOpen());
  std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("screen: no display", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\"snap FILE.png\""), std::string::npos) << lines[0];
}

TEST(ScreenWindowHeadless, WindowAskedForWithoutADisplay) {
  setenv("TOLVIN_WINDOW", "1", 1);
  std::string display = getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "";
  std::string wayland = getenv("WAYLAND_DISPLAY") != nullptr ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  ChildResult r = TEST_RunSelfTest("ScreenWindowHeadless.DISABLED_NoDisplayNoWindow");
  unsetenv("TOLVIN_WINDOW");
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

// In a fresh process: the window shows each shown page, and closing it ends the unit with
// status 2. Prints "no window" and returns when SDL cannot open one here.
TEST(ScreenWindowShown, DISABLED_ShowsThePagesAndClosingEndsTheUnit) {
  TEST_vServiceInit();
  FB_DEVICE_vReadSettings();
  SCREEN_WINDOW_vStart();
  if (!SCREEN_WINDOW_bIsOpen()) {
    printf("no window\n");
    fflush(stdout);
    return;
  }
  DD_LCD_vInit();
  std::vector<U16> read(1024 * 600);
  // Before the first pan the window shows page 0: black.
  ASSERT_TRUE(SCREEN_WINDOW_bReadPixels(read.data(), 10000));
  EXPECT_EQ(read, std::vector<U16>(1024 * 600, 0));
  for (int frame = 0; frame < 3; frame++) {
    U32* page = DD_LCD_pu32GetDisplayBuffer();
    ASSERT_NE(page, nullptr);
    U16* pixels = reinterpret_cast<U16*>(page);
    for (size_t i = 0; i < 1024 * 600; i++) pixels[i] = static_cast<U16>(i * 7 + frame * 1000 + (i >> 10));
    DD_LCD_vDisplayScreen(page);
    ASSERT_TRUE(SCREEN_WINDOW_bReadPixels(read.data(), 10000));
    ASSERT_EQ(read, std::vector<U16>(pixels, pixels + 1024 * 600)) << "frame " << frame;
  }
  printf("window checked\n");
  fflush(stdout);
  SCREEN_WINDOW_vRequestClose();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ADD_FAILURE() << "closing the window did not end the unit";
}

TEST(ScreenWindowShown, OffscreenWindow) {
  setenv("TOLVIN_WINDOW", "1", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TOLVIN_VSYNC_HZ", "0", 1);
  ChildResult r = TEST_RunSelfTest("ScreenWindowShown.DISABLED_ShowsThePagesAndClosingEndsTheUnit", 30000);
  unsetenv("TOLVIN_WINDOW");
  unsetenv("SDL_VIDEODRIVER");
  if (r.out.find("no window\n") != std::string::npos) {
    GTEST_SKIP() << "SDL cannot open an offscreen window here: " << r.out;
  }
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("window checked"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Failure"), std::string::npos) << r.out;
}

}  // namespace
