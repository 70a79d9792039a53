// The framebuffer layer over the host framebuffer device.
#include "board/devices/omapfb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/fb_device.h"
#include "gfx/test_log_capture.h"

namespace {

using raster::LogCapture;

// Drives the framebuffer layer against the host device and checks both sides: the fields the layer
// keeps in its surface, and the device state read back through the FB_DEVICE calls. SetUp puts the
// environment in place before the device reads its settings, then resets the device and clears the
// surface. Open opens and starts that surface, and TearDown undoes it in reverse. Tests of
// failures set a fault on one device request, check the result and the log, and then clear it or
// leave that to the next reset.
class Omapfb : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    // The variable may come from the caller's environment, and with it set to 1 omapfb_open fails,
    // as OpenFailures shows.
    unsetenv("TOLVIN_NO_FB");
    FB_DEVICE_vReadSettings();
    FB_DEVICE_vReset();
    memset(&m_surface, 0, sizeof m_surface);
  }
  void TearDown() override {
    if (m_started) omapfb_stop(&m_surface);
    // The descriptor is 0 in a cleared surface and -1 after a failed open, so neither case is
    // closed.
    if (m_surface.s.fd > 0) omapfb_close(&m_surface);
    FB_DEVICE_vReset();
  }
  void Open(void) {
    ASSERT_EQ(omapfb_open(&m_surface), 0);
    ASSERT_EQ(omapfb_start(&m_surface), 0);
    // Set last, so TearDown stops the surface only after a start that succeeded.
    m_started = true;
  }
  omapfb_osal_surface_t m_surface;
  bool m_started = false;
};

TEST_F(Omapfb, OpenSetsFourPagesOfTheScreen) {
  Open();
  struct fb_var_screeninfo var = FB_DEVICE_varInfo();
  EXPECT_EQ(var.xres, 1024u);
  EXPECT_EQ(var.yres, 600u);
  EXPECT_EQ(var.xres_virtual, 1024u);
  // Four pages of 600 lines stacked in one virtual screen: 4 x 600 = 2400.
  EXPECT_EQ(var.yres_virtual, 2400u);
  EXPECT_EQ(var.xoffset, 0u);
  EXPECT_EQ(var.yoffset, 0u);
  // One page in bytes: 1024 pixels x 600 lines x 2 bytes.
  EXPECT_EQ(m_surface.s.displaySize, 1228800);
  EXPECT_EQ(m_surface.fixInfo.line_length, 2048u);
  for (int k = 1; k < 4; k++) {
    // The casts to U8 make the difference count bytes, not pixels.
    EXPECT_EQ(static_cast<U8*>(m_surface.s.virtDisplays[k]) - static_cast<U8*>(m_surface.s.virtDisplays[0]),
              1228800 * k);
  }
  // Page k is the device memory from line 600 k.
  static_cast<U16*>(m_surface.s.virtDisplays[2])[5] = 0xBEEF;
  std::vector<U16> page(1024 * 600);
  // Reads the pixel back through the device and not through the mapping, which proves that the
  // mapped page 2 is the device's page 2.
  ASSERT_TRUE(FB_DEVICE_bCopyPage(2, page.data()));
  EXPECT_EQ(page[5], 0xBEEF);
}

TEST_F(Omapfb, PagesAreHandedOutInTurn) {
  Open();
  std::vector<int> order;
  for (int i = 0; i < 6; i++) {
    osal_buf_t buf;
    ASSERT_EQ(omapfb_getpbuff(&m_surface, &buf), 0);
    order.push_back(buf.displayIdx);
    EXPECT_EQ(buf.buffer, m_surface.s.virtDisplays[buf.displayIdx]);
  }
  // Six requests with no put between them: after page 3 the turn wraps to 0, whether or not a page
  // was given back.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST_F(Omapfb, PutPansToThePage) {
  Open();
  osal_buf_t buf{m_surface.s.virtDisplays[3], 3};
  ASSERT_EQ(omapfb_putpbuff(&m_surface, &buf), 0);
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 3u);
  EXPECT_EQ(FB_DEVICE_varInfo().yoffset, 1800u);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 1u);
  // The horizontal offset of omapfb_pan is kept for later pans.
  ASSERT_EQ(omapfb_pan(&m_surface, 8, 12345), 0);
  EXPECT_EQ(FB_DEVICE_varInfo().xoffset, 8u);
  // The 12345 passed as vertical offset does not reach the device; the page shown stays where the
  // last put left it.
  EXPECT_EQ(FB_DEVICE_varInfo().yoffset, 1800u);
  buf = {m_surface.s.virtDisplays[1], 1};
  ASSERT_EQ(omapfb_putpbuff(&m_surface, &buf), 0);
  EXPECT_EQ(FB_DEVICE_varInfo().xoffset, 8u);
  EXPECT_EQ(FB_DEVICE_varInfo().yoffset, 600u);
}

TEST_F(Omapfb, FillRgbFillsTheNextPageAndShowsIt) {
  Open();
  osal_buf_t buf;
  omapfb_getpbuff(&m_surface, &buf);  // page 0 handed out; next is 1
  ASSERT_EQ(omapfb_fillrgb(&m_surface, 0x8401F800u), 0);
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 1u);
  std::vector<U16> page(1024 * 600);
  ASSERT_TRUE(FB_DEVICE_bCopyPage(1, page.data()));
  // The 32-bit fill value covers two pixels, low half first: even pixels get 0xF800 and odd ones
  // 0x8401. The last pixel, 614399, is odd.
  EXPECT_EQ(page[0], 0xF800);
  EXPECT_EQ(page[1], 0x8401);
  EXPECT_EQ(page.back(), 0x8401);
  ASSERT_TRUE(FB_DEVICE_bCopyPage(2, page.data()));
  // Page 2 is still black, so the fill ended at the end of page 1.
  EXPECT_EQ(page[0], 0x0000);
  // The fill uses up a turn just as omapfb_getpbuff does: it took page 1, so 2 is next.
  EXPECT_EQ(m_surface.displayIdx, 2);
}

TEST_F(Omapfb, ChromaKey) {
  Open();
  omapfb_set_chromakey(&m_surface, 0x8401);
  EXPECT_EQ(FB_DEVICE_colorKey().trans_key, 0x8401u);
  EXPECT_EQ(FB_DEVICE_colorKey().key_type, 2);
  // A colour of -1 switches the key off.
  omapfb_set_chromakey(&m_surface, -1);
  EXPECT_EQ(FB_DEVICE_colorKey().key_type, 0);
}

TEST_F(Omapfb, SetFormat) {
  Open();
  ASSERT_EQ(omapfb_setformat(&m_surface, 1024, 600, OSAL_VIDEO_RGB565), 0);
  struct fb_var_screeninfo var = FB_DEVICE_varInfo();
  EXPECT_EQ(var.bits_per_pixel, 16u);
  EXPECT_EQ(var.nonstd, 0u);
  // Comes from omapfb_setformat: after open alone the field is 0, as the Dump test shows.
  EXPECT_EQ(var.activate, 128u);
  EXPECT_EQ(var.yres_virtual, 2400u);
  EXPECT_EQ(m_surface.s.displaySize, 1228800);

  ASSERT_EQ(omapfb_setformat(&m_surface, 640, 480, OSAL_VIDEO_ARGB32), 0);
  var = FB_DEVICE_varInfo();
  EXPECT_EQ(var.xres, 640u);
  EXPECT_EQ(var.yres, 480u);
  // The virtual height follows the new screen height, 4 x 480, so there are still four pages.
  EXPECT_EQ(var.yres_virtual, 1920u);
  EXPECT_EQ(var.bits_per_pixel, 32u);
  EXPECT_EQ(var.nonstd, 13u);
  EXPECT_EQ(var.red.offset, 16u);
  EXPECT_EQ(var.red.length, 8u);
  EXPECT_EQ(var.green.offset, 8u);
  EXPECT_EQ(var.green.length, 8u);
  EXPECT_EQ(var.blue.offset, 0u);
  EXPECT_EQ(var.blue.length, 8u);
  EXPECT_EQ(var.transp.offset, 24u);
  EXPECT_EQ(var.transp.length, 8u);
  // 480 lines of 2048 bytes, the line_length seen after open; the expected size does not come from
  // xres and the pixel size.
  EXPECT_EQ(m_surface.s.displaySize, 480 * 2048);

  ASSERT_EQ(omapfb_setformat(&m_surface, 640, 480, OSAL_VIDEO_RGBA32), 0);
  var = FB_DEVICE_varInfo();
  // Against ARGB32 the colours move up one byte and alpha goes from the top byte to the lowest.
  EXPECT_EQ(var.red.offset, 8u);
  EXPECT_EQ(var.green.offset, 16u);
  EXPECT_EQ(var.blue.offset, 24u);
  EXPECT_EQ(var.transp.offset, 0u);

  ASSERT_EQ(omapfb_setformat(&m_surface, 800, 480, OSAL_VIDEO_RGB24), 0);
  EXPECT_EQ(FB_DEVICE_varInfo().bits_per_pixel, 24u);
  EXPECT_EQ(FB_DEVICE_varInfo().nonstd, 7u);
  ASSERT_EQ(omapfb_setformat(&m_surface, 800, 480, OSAL_VIDEO_YCBCR), 0);
  EXPECT_EQ(FB_DEVICE_varInfo().bits_per_pixel, 16u);
  EXPECT_EQ(FB_DEVICE_varInfo().nonstd, 1u);

  // The state after the last accepted format, 800 x 480 YCBCR. Each refused format below must
  // leave both the device and the surface's own copy exactly so.
  var = FB_DEVICE_varInfo();
  for (osalcolorspaceenum_t other : {OSAL_VIDEO_BGR24, OSAL_VIDEO_YUYV, OSAL_VIDEO_UYVY, OSAL_VIDEO_YUY422,
                                     OSAL_VIDEO_YUV420}) {
    EXPECT_EQ(omapfb_setformat(&m_surface, 320, 240, other), -1);
    struct fb_var_screeninfo after = FB_DEVICE_varInfo();
    EXPECT_EQ(memcmp(&after, &var, sizeof var), 0);
    EXPECT_EQ(m_surface.varInfo.xres, 800u);
  }
}

TEST_F(Omapfb, SetFormatRefusedByTheDevice) {
  Open();
  LogCapture log;
  // Set after Open, because opening makes the same request and would fail first.
  FB_DEVICE_vSetFault(FBIOPUT_VSCREENINFO, EINVAL);
  EXPECT_EQ(omapfb_setformat(&m_surface, 640, 480, OSAL_VIDEO_RGB565), -1);
  EXPECT_EQ(log.count("errno 22 FBIOPUT_VSCREENINFO"), 1u);
  // The new size must not stay in the surface when the device refused it.
  EXPECT_EQ(m_surface.varInfo.xres, 1024u);
  EXPECT_EQ(FB_DEVICE_varInfo().xres, 1024u);
  FB_DEVICE_vSetFault(0, 0);
}

TEST_F(Omapfb, Dump) {
  Open();
  LogCapture log;
  omapfb_dump(&m_surface);
  std::vector<std::string> expected = {
      "xres = 1024",      "yres = 600",       "xres_virtual = 1024", "yres_virtual = 2400", "xoffset = 0",
      "yoffset = 0",      "bits_per_pixel = 16", "nonstd = 0",       "activate = 0",        "height = 0",
      "width = 0",        "red.length = 5",   "blue.length = 5",     "green.length = 6",    "transp.length = 0",
      "red.offset = 11",  "blue.offset = 0",  "green.offset = 5",    "transp.offset = 0",
  };
  // Compares the whole log, so the order counts too: blue comes before green. The capture starts
  // after Open to keep out anything logged there.
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(Omapfb, RequestFailuresAreLoggedWithTheirName) {
  Open();
  LogCapture log;
  FB_DEVICE_vSetFault(FBIOPAN_DISPLAY, EIO);
  osal_buf_t buf{m_surface.s.virtDisplays[1], 1};
  EXPECT_EQ(omapfb_putpbuff(&m_surface, &buf), -1);
  std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "errno 5 FBIOPAN_DISPLAY");
  EXPECT_EQ(lines[1], std::string("FBIOPAN_DISPLAY: ") + strerror(EIO));
  // A refused pan does not count as a present.
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 0u);
  // Interrupted requests are repeated, silently.
  FB_DEVICE_vSetFault(0, 0);
  FB_DEVICE_vSetFault(FBIOPAN_DISPLAY, EINTR, 3);
  EXPECT_EQ(omapfb_putpbuff(&m_surface, &buf), 0);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 1u);
  // The capture still holds the two lines from the first failure; the three interruptions added
  // none.
  EXPECT_EQ(log.texts().size(), 2u);
  FB_DEVICE_vSetFault(FBIO_WAITFORVSYNC, EBUSY);
  EXPECT_EQ(omapfb_putpbuff(&m_surface, &buf), -1);
  EXPECT_EQ(log.count("errno 16 FBIO_WAITFORVSYNC"), 1u);
  // The pan comes before the wait, so the page is presented and counted although the put returns
  // -1.
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 2u);
}

TEST_F(Omapfb, OpenFailures) {
  {
    LogCapture log;
    setenv("TOLVIN_NO_FB", "1", 1);
    FB_DEVICE_vReadSettings();
    EXPECT_EQ(omapfb_open(&m_surface), -1);
    EXPECT_EQ(log.count(std::string("omapfb_open: ") + strerror(ENODEV)), 1u);
    unsetenv("TOLVIN_NO_FB");
    FB_DEVICE_vReadSettings();
  }
  for (unsigned long request : {FBIOGET_FSCREENINFO, FBIOGET_VSCREENINFO, FBIOPUT_VSCREENINFO}) {
    LogCapture log;
    FB_DEVICE_vSetFault(request, EIO);
    EXPECT_EQ(omapfb_open(&m_surface), -1);
    EXPECT_EQ(m_surface.s.fd, -1);
    // The prefix fits the names of all three requests, and a count of one shows that open gives up
    // at the first failure.
    EXPECT_EQ(log.count("errno 5 FBIO"), 1u);
    FB_DEVICE_vSetFault(0, 0);
  }
  Open();
  EXPECT_EQ(omapfb_stop(&m_surface), 0);
  // Keeps TearDown from stopping the surface a second time.
  m_started = false;
}

}  // namespace
