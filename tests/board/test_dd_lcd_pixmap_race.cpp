// The 3D task's EGL set-up against the view task's 3D merge at start-up, on two threads as in
// the unit: the 3D task makes the pixmaps (DD_LCD_vInitGraphicsLib, or, on a host without EGL,
// create_pixmap_surfaces as the set-up calls it) while the view task shows pages and asks whether
// the merge is on, which reads the pixmaps' records. The records are published once made, so the
// view task sees either no pixmaps or whole ones; under ThreadSanitizer the pair is free of data
// races. The pixmaps are made once a process: one start-up a run (ctest --repeat for more).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "board/devices/dd_lcd.h"
#include "board/devices/dd_lcd_egl.h"
#include "board/host/fb_device.h"
#include "core/store/h_database.h"
#include "support/service_fixture.h"

namespace {

BOOLEAN s_bBirdsEye(void) { return TRUE; }

TEST(DdLcdPixmapRace, TheViewTaskAsksForTheMergeWhileThe3DTaskMakesThePixmaps) {
  TEST_vServiceInit();
  setenv("TOLVIN_VSYNC_HZ", "0", 1);
  unsetenv("TOLVIN_NO_FB");
  FB_DEVICE_vReadSettings();
  FB_DEVICE_vReset();
  DD_LCD_vReset();
  DD_LCD_vInit();
  H_DATABASE_bUpdateValueBoolean(FCID("SP3E"), TRUE, 2);
  DD_LCD_vSetBirdsEyeQuery(s_bBirdsEye);
  ASSERT_EQ(DD_LCD_EGL_pu16Pixmap(0), nullptr) << "no pixmaps before the set-up";
  ASSERT_FALSE(DD_LCD_bMerge3DActive());

  std::atomic<bool> go{false};
  std::thread task3D([&] {
    while (!go.load()) std::this_thread::yield();
    DD_LCD_vInitGraphicsLib();
    if (DD_LCD_EGL_pu16Pixmap(0) == nullptr) {
      create_pixmap_surfaces(EGL_NO_DISPLAY, nullptr, g_pixmaps, DD_LCD_EGL_PIXMAPS, DD_LCD_EGL_WIDTH,
                             DD_LCD_EGL_HEIGHT);
    }
  });
  // The view task: a page shown (merged once the pixmaps are there) and the merge asked for, over
  // and over until the merge is on.
  U32* page = DD_LCD_pu32GetDisplayBuffer();
  ASSERT_NE(page, nullptr);
  U32 asks = 0;
  go.store(true);
  const bool merged = TEST_WaitFor("the merge on", [&] {
    asks++;
    DD_LCD_vDisplayScreen(page);
    return DD_LCD_bMerge3DActive() == TRUE;
  }, 60000);
  task3D.join();
  EXPECT_TRUE(merged);
  EXPECT_GE(asks, 1u);
  for (int k = 0; k < DD_LCD_EGL_PIXMAPS; k++) {
    EXPECT_NE(DD_LCD_EGL_pu16Pixmap(k), nullptr) << k;
    EXPECT_EQ(DD_LCD_EGL_lPixmapBytes(k), 1024 * 600 * 2) << k;
  }
  DD_LCD_vSetBirdsEyeQuery(nullptr);
  DD_LCD_vReset();
  FB_DEVICE_vReset();
}

}  // namespace
