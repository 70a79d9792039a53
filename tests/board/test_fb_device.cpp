// The host framebuffer device behind "/dev/fb0".
#include "board/host/fb_device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"

namespace {

// Checks the host framebuffer from the outside, through open, ioctl, read and mmap on /dev/fb0,
// and compares what those calls do with the device's own query functions. Before each test the
// settings are read again, the device is reset and a fresh descriptor is opened in m_fd, so a
// mode, a pan or an injected fault does not carry over. Settings come from environment variables,
// so a test that changes one calls FB_DEVICE_vReadSettings afterwards and puts the old value back
// the same way.
class FbDevice : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    unsetenv("TOLVIN_NO_FB");
    FB_DEVICE_vReadSettings();
    FB_DEVICE_vReset();
    m_fd = HOSTFS_open("/dev/fb0", O_RDWR);
    ASSERT_GE(m_fd, 0) << strerror(errno);
  }
  void TearDown() override {
    // A failed ASSERT in SetUp skips the test body but still runs TearDown, so m_fd can be -1
    // here.
    if (m_fd >= 0) HOSTFS_close(m_fd);
    FB_DEVICE_vReset();
  }
  int m_fd = -1;
};

TEST_F(FbDevice, FixedInformation) {
  struct fb_fix_screeninfo fix;
  // Filled with ones so that a field the call leaves unwritten cannot pass by chance.
  memset(&fix, 0xFF, sizeof fix);
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_FSCREENINFO, &fix), 0);
  // 1024 pixels of 2 bytes make 2048 bytes a line; 2400 lines make 4,915,200 bytes in all.
  EXPECT_EQ(fix.line_length, 2048u);
  EXPECT_EQ(fix.smem_len, 2400u * 2048u);
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_FSCREENINFO, nullptr), -1);
  EXPECT_EQ(errno, EFAULT);
}

TEST_F(FbDevice, ModeIsKeptAsWritten) {
  struct fb_var_screeninfo var;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), 0);
  EXPECT_EQ(var.xres, 1024u);
  EXPECT_EQ(var.yres, 600u);
  // 2400 virtual lines over 600 visible ones give four pages, numbered 0 to 3.
  EXPECT_EQ(var.yres_virtual, 2400u);
  EXPECT_EQ(var.bits_per_pixel, 16u);
  EXPECT_EQ(var.red.offset, 11u);
  EXPECT_EQ(var.red.length, 5u);
  EXPECT_EQ(var.green.offset, 5u);
  EXPECT_EQ(var.green.length, 6u);
  // These values do not fit the panel. The device stores the mode without checking or adjusting
  // it.
  var.xres = 320;
  var.bits_per_pixel = 32;
  var.nonstd = 13;
  var.transp.offset = 24;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOPUT_VSCREENINFO, &var), 0);
  struct fb_var_screeninfo back;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &back), 0);
  // Comparing the whole structure also covers the fields the test did not touch.
  EXPECT_EQ(memcmp(&back, &var, sizeof var), 0);
}

TEST_F(FbDevice, PanSelectsThePageAndTellsTheObservers) {
  struct Seen {
    std::vector<U32> pages, presents;
  } seen;
  // The lambda captures nothing; it reaches seen through the context pointer, which together with
  // the function identifies the observer on removal.
  auto observer = [](void* context, U32 page, U32 presents) {
    static_cast<Seen*>(context)->pages.push_back(page);
    static_cast<Seen*>(context)->presents.push_back(presents);
  };
  ASSERT_TRUE(FB_DEVICE_bAddObserver(observer, &seen));
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 0u);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 0u);
  struct fb_var_screeninfo var;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), 0);
  // Offsets are in lines: 1200 / 600 is page 2, then come pages 1, 3 and 0.
  for (U32 yoffset : {1200u, 600u, 1800u, 0u}) {
    var.yoffset = yoffset;
    ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOPAN_DISPLAY, &var), 0);
    EXPECT_EQ(FB_DEVICE_u32ScannedPage(), yoffset / 600);
  }
  var.yoffset = 1801;  // the page would run past the memory
  // 1801 + 600 = 2401 lines, one more than there are. The refused pan must not move the page,
  // raise the count or call the observer.
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOPAN_DISPLAY, &var), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 0u);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 4u);
  EXPECT_EQ(seen.pages, (std::vector<U32>{2, 1, 3, 0}));
  EXPECT_EQ(seen.presents, (std::vector<U32>{1, 2, 3, 4}));
  // seen lives on this test's stack, so the observer is taken off before it goes away.
  FB_DEVICE_vRemoveObserver(observer, &seen);
  var.yoffset = 600;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOPAN_DISPLAY, &var), 0);
  EXPECT_EQ(seen.pages.size(), 4u);
}

TEST_F(FbDevice, MemoryIsMappedAndReadFromPageZero) {
  void* base = HOSTFS_mmap(nullptr, FB_DEVICE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
  ASSERT_NE(base, MAP_FAILED);
  U16* pixels = static_cast<U16*>(base);
  pixels[0] = 0x1111;                                 // page 0, first pixel
  // The index counts 16-bit pixels, hence the page's byte size is halved.
  pixels[FB_DEVICE_PAGE_BYTES / 2 - 1] = 0x2222;      // page 0, last pixel
  pixels[FB_DEVICE_PAGE_BYTES / 2] = 0x3333;          // page 1, first pixel
  std::vector<U16> page(FB_DEVICE_PAGE_BYTES / 2);
  // This is the plain system call, so HOSTFS_open has to return a real descriptor.
  ASSERT_EQ(read(m_fd, page.data(), FB_DEVICE_PAGE_BYTES), static_cast<ssize_t>(FB_DEVICE_PAGE_BYTES));
  EXPECT_EQ(page[0], 0x1111);
  EXPECT_EQ(page.back(), 0x2222);
  // Another open reads from offset 0 again.
  int other = HOSTFS_open("/dev/fb0", O_RDONLY);
  ASSERT_GE(other, 0);
  U16 first = 0;
  ASSERT_EQ(read(other, &first, 2), 2);
  EXPECT_EQ(first, 0x1111);
  HOSTFS_close(other);

  std::vector<U16> copy(1024 * 600);
  ASSERT_TRUE(FB_DEVICE_bCopyPage(1, copy.data()));
  EXPECT_EQ(copy[0], 0x3333);
  // Nothing has panned since the reset, so page 0 is the one scanned out.
  ASSERT_TRUE(FB_DEVICE_bCopyScannedPage(copy.data()));
  EXPECT_EQ(copy[0], 0x1111);
  EXPECT_FALSE(FB_DEVICE_bCopyPage(4, copy.data()));
  munmap(base, FB_DEVICE_BYTES);

  EXPECT_EQ(HOSTFS_mmap(nullptr, FB_DEVICE_BYTES + 4096, PROT_READ, MAP_SHARED, m_fd, 0), MAP_FAILED);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(FbDevice, ColorKeyRecord) {
  struct omapfb_color_key key;
  memset(&key, 0, sizeof key);
  key.trans_key = 0x8401;
  key.key_type = OMAPFB_COLOR_KEY_VID_SRC;
  key.background = 7;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, OMAPFB_SET_COLOR_KEY, &key), 0);
  struct omapfb_color_key back;
  // Zeroed first, so the values checked below can only come from the device.
  memset(&back, 0, sizeof back);
  ASSERT_EQ(HOSTFS_ioctl(m_fd, OMAPFB_GET_COLOR_KEY, &back), 0);
  EXPECT_EQ(back.trans_key, 0x8401u);
  EXPECT_EQ(back.key_type, OMAPFB_COLOR_KEY_VID_SRC);
  EXPECT_EQ(back.background, 7u);
  EXPECT_EQ(FB_DEVICE_colorKey().trans_key, 0x8401u);
}

TEST_F(FbDevice, UnknownRequestsAndFaults) {
  int value = 0;
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_CON2FBMAP, &value), -1);
  EXPECT_EQ(errno, ENOTTY);
  FB_DEVICE_vSetFault(FBIOGET_VSCREENINFO, EIO);
  struct fb_var_screeninfo var;
  // An injected fault makes the request fail with the chosen errno; setting it to 0 removes it.
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), -1);
  EXPECT_EQ(errno, EIO);
  FB_DEVICE_vSetFault(FBIOGET_VSCREENINFO, 0);
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), 0);
  // A fault for a number of calls only.
  FB_DEVICE_vSetFault(FBIOGET_VSCREENINFO, EINTR, 2);
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), -1);
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), -1);
  // The count of 2 is used up, so the third call works without the fault being cleared.
  EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIOGET_VSCREENINFO, &var), 0);
}

TEST_F(FbDevice, VerticalSyncFollowsTheSetting) {
  auto timed = [this](int waits) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < waits; i++) EXPECT_EQ(HOSTFS_ioctl(m_fd, FBIO_WAITFORVSYNC, nullptr), 0);
    return std::chrono::steady_clock::now() - start;
  };
  // At 50 Hz a hundred waits would take about two seconds.
  EXPECT_LT(timed(100), std::chrono::seconds(2));  // 0 Hz: no wait
  setenv("TOLVIN_VSYNC_HZ", "50", 1);
  FB_DEVICE_vReadSettings();
  // Three waits span at least two whole periods of 20 ms.
  auto elapsed = timed(3);
  // The first wait may begin anywhere within a period and end early; the other two each last a
  // full one, 2 x 20 = 40 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(40));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  setenv("TOLVIN_VSYNC_HZ", "0", 1);
  FB_DEVICE_vReadSettings();
}

TEST_F(FbDevice, NoFramebufferSetting) {
  setenv("TOLVIN_NO_FB", "1", 1);
  FB_DEVICE_vReadSettings();
  // The descriptor from SetUp is still open; the setting is tested on a new open.
  EXPECT_EQ(HOSTFS_open("/dev/fb0", O_RDWR), -1);
  EXPECT_EQ(errno, ENODEV);
  unsetenv("TOLVIN_NO_FB");
  FB_DEVICE_vReadSettings();
  int fd = HOSTFS_open("/dev/fb0", O_RDWR);
  EXPECT_GE(fd, 0);
  HOSTFS_close(fd);
}

}  // namespace
