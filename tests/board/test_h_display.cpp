// The host framebuffer end to end: initialise, fetch a page, draw into it through a
// full-screen header, show it, and snap what the display scans out.
#include "board/devices/h_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "board/devices/dd_lcd.h"
#include "board/host/fb_device.h"
#include "board/host/png_dump.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_line.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/test_png_read.h"
#include "support/service_fixture.h"

namespace {

using raster::ReadPng;
using raster::RgbImage;

// Runs the display layer on top of the host framebuffer and checks one picture at each stage: the
// page drawn into, the page scanned out, the PNG snapshot and the screen dump must all agree.
// Pages come from H_DISPLAY_pu32GetDisplayBuffer and go on display through
// H_DISPLAY_vDisplayBitmap, after H_DISPLAY_vInitScreen. The LCD driver and the framebuffer are
// reset around each test, so page numbers and present counts start afresh.
class HDisplay : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    FB_DEVICE_vReadSettings();
    FB_DEVICE_vReset();
    DD_LCD_vReset();
  }
  void TearDown() override {
    DD_LCD_vReset();
    FB_DEVICE_vReset();
  }
};

TEST_F(HDisplay, InitFetchDrawShowAndSnap) {
  H_DISPLAY_vInitScreen(0);
  // Until a bitmap has been displayed there is no current frame, so the pointer is null.
  EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), nullptr);
  U32* page = nullptr;
  // Ending on a page other than 0 means that a show which did not switch pages would be noticed
  // below.
  for (int i = 0; i < 3; i++) page = H_DISPLAY_pu32GetDisplayBuffer();  // the third: page 2
  ASSERT_NE(page, nullptr);
  BITMAP* frame = G_BUFFERS_pCreateFullScreenBitmapHeader();
  // The header is pointed at the page itself, so the drawing calls write straight into framebuffer
  // memory.
  frame->pBuffer = page;
  G_BMP_vSet(frame, 0x2104);
  POINT anchor{100, 50}, a{0, 0}, b{1023, 599};
  G_BOX_vDrawFilled(frame, 0xF800, &anchor, 300, 200);
  G_BOX_vDrawRoundedFilledAlpha(frame, 0xFFFF, &anchor, 150, 100, 8, 96);
  G_LINE_vDraw(frame, 0x07E0, &a, &b);
  H_DISPLAY_vDisplayBitmap(frame);
  // Frees the header; the page stays readable and is compared below.
  G_BUFFERS_vFreeFullScreenBitmapHeader(frame);

  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 1u);
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 2u);
  EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), page);
  std::vector<U16> scanned(1024 * 600);
  ASSERT_TRUE(FB_DEVICE_bCopyScannedPage(scanned.data()));
  const U16* drawn = reinterpret_cast<const U16*>(page);
  EXPECT_EQ(scanned, std::vector<U16>(drawn, drawn + 1024 * 600));
  // Logical y runs upwards, so y = 0 is memory row 599. The line was drawn last and lies on top of
  // the fill.
  EXPECT_EQ(scanned[599 * 1024], 0x07E0);  // logical (0, 0): the line's start, bottom left

  const char* board = getenv("TOLVIN_BOARD");
  std::string path = std::string(board != nullptr ? board : "board") + "-snap.png";
  ASSERT_TRUE(PNG_DUMP_bSnap(path.c_str()));
  RgbImage image = ReadPng(path);
  ASSERT_EQ(image.width, 1024u);
  ASSERT_EQ(image.height, 600u);
  // Each 16-bit pixel is expanded to three 8-bit channels and must match the PNG exactly.
  for (size_t i = 0; i < scanned.size(); i++) {
    U8 rgb[3];
    raster::Expand(scanned[i], rgb);
    ASSERT_EQ(image.rgb[i * 3], rgb[0]) << i;
    ASSERT_EQ(image.rgb[i * 3 + 1], rgb[1]) << i;
    ASSERT_EQ(image.rgb[i * 3 + 2], rgb[2]) << i;
  }

  // The dump sees the same screen.
  std::vector<U16> dump(1024 * 600);
  H_DISPLAY_vScreenDump(reinterpret_cast<SCREEN_BUFFER*>(dump.data()));
  EXPECT_EQ(dump, scanned);

  // Power down: every page black, page 0 on display.
  H_DISPLAY_vPowerDown();
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 0u);
  for (U32 k = 0; k < 4; k++) {
    ASSERT_TRUE(FB_DEVICE_bCopyPage(k, scanned.data()));
    EXPECT_EQ(scanned, std::vector<U16>(1024 * 600, 0)) << k;
  }
}

TEST_F(HDisplay, AFreedPageIsFetchedAgain) {
  H_DISPLAY_vInitScreen(0);
  U32* page = H_DISPLAY_pu32GetDisplayBuffer();
  H_DISPLAY_vFreeDisplayBuffer(page);
  // A page given back without being shown is handed out next, instead of the one after it.
  EXPECT_EQ(H_DISPLAY_pu32GetDisplayBuffer(), page);
}

}  // namespace
