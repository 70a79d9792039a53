// The display driver: the page table, showing, the 3D merge and the screen dump, over the
// host framebuffer device.
#include "board/devices/dd_lcd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "board/devices/dd_lcd_egl.h"
#include "board/host/fb_device.h"
#include "board/host/hostcmd.h"
#include "core/store/h_database.h"
#include "gfx/test_log_capture.h"
#include "support/service_fixture.h"

namespace {

using raster::LogCapture;

// A page holds 614400 RGB565 pixels of two bytes, 1228800 bytes in all.
constexpr size_t s_kPixels = 1024 * 600;

// Read by the driver through the s_bBirdsEye callback, so a test can change the answer without
// registering another query.
std::atomic<BOOLEAN> s_birdsEye{FALSE};
BOOLEAN s_bBirdsEye(void) { return s_birdsEye.load(); }

// The driver hands out pages as U32 pointers, but a pixel is 16 bits wide; indexing the raw
// pointer would step over two pixels at a time.
U16* Pixels(U32* page) { return reinterpret_cast<U16*>(page); }

// Reads by the device's page number and not through a lent pointer, so a comparison also shows
// which page a pointer belongs to.
std::vector<U16> DevicePage(U32 page) {
  std::vector<U16> pixels(s_kPixels);
  EXPECT_TRUE(FB_DEVICE_bCopyPage(page, pixels.data()));
  return pixels;
}

void Fill(U32* page, U16 color) { std::fill_n(Pixels(page), s_kPixels, color); }

// Driver, framebuffer device, database and pixmaps are shared by the whole process, so each test
// starts from a reset. SetUp leaves DD_LCD_vInit to the tests, which lets some of them look at the
// state before it.
class DdLcd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    // The environment has to be set before FB_DEVICE_vReadSettings, which takes it over.
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    unsetenv("TOLVIN_NO_FB");
    FB_DEVICE_vReadSettings();
    // The merge needs the memory of pixmaps 0 and 1, not EGL itself: without a display the
    // pixmaps get their memory and no surface.
    if (DD_LCD_EGL_pu16Pixmap(0) == nullptr) {
      create_pixmap_surfaces(EGL_NO_DISPLAY, nullptr, g_pixmaps, DD_LCD_EGL_PIXMAPS, 1024, 600);
    }
  }
  void SetUp() override {
    FB_DEVICE_vReset();
    DD_LCD_vReset();
    H_DATABASE_vInit();
    s_birdsEye.store(FALSE);
    DD_LCD_vSetBirdsEyeQuery(s_bBirdsEye);
    // The pixmap outlives a test, so an earlier test's 3D image has to be wiped here.
    std::fill_n(DD_LCD_EGL_pu16Pixmap(0), s_kPixels, 0x0000);
  }
  void TearDown() override {
    DD_LCD_vReset();
    FB_DEVICE_vReset();
    DD_LCD_vSetBirdsEyeQuery(nullptr);
  }
  // Sets the two conditions of the merge, the SP3E item and the bird's-eye answer. No pixel
  // changes until the next show or dump.
  static void Merge(bool on3D, bool birdsEye) {
    H_DATABASE_bUpdateValueBoolean(FCID("SP3E"), on3D ? TRUE : FALSE, 2);
    s_birdsEye.store(birdsEye ? TRUE : FALSE);
  }
  // The states in page order: 0 before initialisation, 1 on display, 2 idle, 3 lent to a caller.
  static std::vector<int> States(void) {
    std::vector<int> states;
    for (int k = 0; k < 4; k++) states.push_back(DD_LCD_iBufferStatus(k));
    return states;
  }
};

// Initialisation sets the colour key and frees the pages for lending but shows none of them, so
// there is no active frame and no present yet.
TEST_F(DdLcd, InitKeysAndIdlesFourPages) {
  DD_LCD_vInit();
  EXPECT_EQ(States(), (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), nullptr);
  EXPECT_EQ(DD_LCD_pfGetActiveFramePointer(), nullptr);
  EXPECT_EQ(FB_DEVICE_colorKey().trans_key, 0x8401u);
  EXPECT_EQ(FB_DEVICE_colorKey().key_type, OMAPFB_COLOR_KEY_VID_SRC);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 0u);
}

// Pages are lent in ascending order, and a fifth fetch yields a null pointer instead of waiting or
// reusing a page.
TEST_F(DdLcd, FiveFetches) {
  DD_LCD_vInit();
  std::vector<U32*> pages;
  for (int i = 0; i < 5; i++) pages.push_back(DD_LCD_pu32GetDisplayBuffer());
  EXPECT_EQ(pages[4], nullptr);
  for (U32 k = 0; k < 4; k++) {
    ASSERT_NE(pages[k], nullptr);
    // A different mark in each page, read back through the device, ties each pointer to its page
    // number.
    Pixels(pages[k])[7] = static_cast<U16>(0xA000 + k);
  }
  for (U32 k = 0; k < 4; k++) EXPECT_EQ(DevicePage(k)[7], 0xA000 + k) << "fetch " << k << " is page " << k;
  EXPECT_EQ(States(), (std::vector<int>{3, 3, 3, 3}));
}

// With all four pages lent, showing page 2 gives {3, 3, 1, 3}; showing page 0 then gives {1, 3, 2,
// 3}. The page that was on display becomes idle without being given back, so its old holder must
// not draw on it any more.
TEST_F(DdLcd, ShowingAPageIdlesThePreviousOne) {
  DD_LCD_vInit();
  U32* page[4];
  for (U32*& p : page) p = DD_LCD_pu32GetDisplayBuffer();
  DD_LCD_vDisplayScreen(page[2]);
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 2u);
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), page[2]);
  DD_LCD_vDisplayScreen(page[0]);
  EXPECT_EQ(States(), (std::vector<int>{1, 3, 2, 3}));
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 0u);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 2u);
  EXPECT_EQ(DD_LCD_pfGetActiveFramePointer()->buf.displayIdx, 0);
  // Pages 1 and 3 are lent: the next fetch gives page 2.
  EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), page[2]);
  // Page 0 is visible and the other three are lent, so nothing is left to fetch.
  EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), nullptr);
}

TEST_F(DdLcd, ShowingTheVisiblePageAgainDoesNothing) {
  DD_LCD_vInit();
  U32* page = DD_LCD_pu32GetDisplayBuffer();
  DD_LCD_vDisplayScreen(page);
  // Now the merge would be on: the second show must neither pan nor merge.
  Merge(true, true);
  std::fill_n(DD_LCD_EGL_pu16Pixmap(0), s_kPixels, 0x07E0);
  // A merge would turn this key pixel into 0x07E0, which makes an unwanted one visible.
  Pixels(page)[100] = 0x8401;
  DD_LCD_vDisplayScreen(page);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 1u);
  EXPECT_EQ(Pixels(page)[100], 0x8401);
  EXPECT_EQ(States(), (std::vector<int>{1, 2, 2, 2}));
}

// A pointer that is not one of the driver's pages is a source to copy from. The pixels land on the
// visible page without a pan, so the present count and the page states stay as they were.
TEST_F(DdLcd, ForeignBuffersAreCopiedOntoTheVisiblePage) {
  DD_LCD_vInit();
  std::vector<U16> foreign(s_kPixels, 0x1234);
  // The last pixel differs from the rest, so a copy that stops short is noticed.
  foreign.back() = 0x4321;
  // Before any show nothing happens.
  DD_LCD_vDisplayScreen(reinterpret_cast<U32*>(foreign.data()));
  for (U32 k = 0; k < 4; k++) EXPECT_EQ(DevicePage(k), std::vector<U16>(s_kPixels, 0)) << k;
  U32* page = DD_LCD_pu32GetDisplayBuffer();
  Fill(page, 0x0F0F);
  DD_LCD_vDisplayScreen(page);
  DD_LCD_vDisplayScreen(reinterpret_cast<U32*>(foreign.data()));
  EXPECT_EQ(DevicePage(0), foreign);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 1u);
  EXPECT_EQ(States(), (std::vector<int>{1, 2, 2, 2}));
}

// Unknown and null pointers leave the states alone. Giving back the visible page also clears the
// frame buffer pointer, so the driver then has no visible page.
TEST_F(DdLcd, GivingBack) {
  DD_LCD_vInit();
  U32* a = DD_LCD_pu32GetDisplayBuffer();
  U32* b = DD_LCD_pu32GetDisplayBuffer();
  U32 unknown[4];
  DD_LCD_vFreeDisplayBuffer(unknown);
  DD_LCD_vFreeDisplayBuffer(nullptr);
  EXPECT_EQ(States(), (std::vector<int>{3, 3, 2, 2}));
  DD_LCD_vDisplayScreen(a);
  DD_LCD_vFreeDisplayBuffer(a);  // the visible page: idle now
  EXPECT_EQ(States(), (std::vector<int>{2, 3, 2, 2}));
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), nullptr);
  DD_LCD_vFreeDisplayBuffer(b);
  EXPECT_EQ(States(), (std::vector<int>{2, 2, 2, 2}));
}

// Without initialisation a fetch yields null, and showing or clearing touches neither the device
// nor the states.
TEST_F(DdLcd, BeforeInitNothingWorks) {
  EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), nullptr);
  std::vector<U16> foreign(s_kPixels, 0xFFFF);
  DD_LCD_vDisplayScreen(reinterpret_cast<U32*>(foreign.data()));
  DD_LCD_vDisplayScreen(nullptr);
  DD_LCD_vCLS();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 0u);
  EXPECT_EQ(DevicePage(0), std::vector<U16>(s_kPixels, 0));
  EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
  // The fill value shows that the dump leaves the caller's buffer unwritten when there is no page
  // to read.
  std::vector<U16> dump(s_kPixels, 0x5555);
  DD_LCD_vScreenDump(reinterpret_cast<U32*>(dump.data()));
  EXPECT_EQ(dump, std::vector<U16>(s_kPixels, 0x5555));
}

// The three rounds fail in turn at opening the device, setting the mode and reading the fixed
// screen information. Each must log one line and lend no page.
TEST_F(DdLcd, OpenOrModeFailureLeavesTheDriverNotReady) {
  for (int failure = 0; failure < 3; failure++) {
    DD_LCD_vReset();
    LogCapture log;
    if (failure == 0) {
      setenv("TOLVIN_NO_FB", "1", 1);
      FB_DEVICE_vReadSettings();
    } else {
      FB_DEVICE_vSetFault(failure == 1 ? FBIOPUT_VSCREENINFO : FBIOGET_FSCREENINFO, EIO);
    }
    DD_LCD_vInit();
    // The failure causes are removed before the checks, so a missing page can only come from the
    // failed initialisation.
    unsetenv("TOLVIN_NO_FB");
    FB_DEVICE_vReadSettings();
    FB_DEVICE_vSetFault(0, 0);
    EXPECT_EQ(DD_LCD_pu32GetDisplayBuffer(), nullptr) << failure;
    DD_LCD_vDisplayScreen(nullptr);
    EXPECT_EQ(FB_DEVICE_u32PresentCount(), 0u);
    // EIO is 5 on Linux, hence the number in the expected text.
    EXPECT_EQ(log.count(failure == 0 ? "omapfb_open: " : "errno 5 FBIO"), 1u) << failure;
  }
  // Initialisation can be tried again.
  DD_LCD_vInit();
  EXPECT_NE(DD_LCD_pu32GetDisplayBuffer(), nullptr);
}

// Clearing blanks all four pages, lent ones included, and puts page 0 on display whichever page
// was visible; page 3 becomes idle as after any other show.
TEST_F(DdLcd, ClearScreen) {
  DD_LCD_vInit();
  U32* page[4];
  for (U32*& p : page) {
    p = DD_LCD_pu32GetDisplayBuffer();
    Fill(p, 0xFFFF);
  }
  DD_LCD_vDisplayScreen(page[3]);
  DD_LCD_vCLS();
  for (U32 k = 0; k < 4; k++) EXPECT_EQ(DevicePage(k), std::vector<U16>(s_kPixels, 0)) << k;
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 0u);
  EXPECT_EQ(DD_LCD_iBufferStatus(0), BUFFER_IS_ON_DISPLAY);
  EXPECT_EQ(DD_LCD_iBufferStatus(3), BUFFER_IS_IDLE);
  U32 presents = FB_DEVICE_u32PresentCount();
  DD_LCD_vCLS();  // page 0 is already on display: no pan
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents);
}

// A page with key-colour pixels in a few places, and a 3D image of its own.
void DrawKeyedPage(U32* page, std::vector<size_t>& keys) {
  U16* p = Pixels(page);
  // A varied pattern, so a pixel written to the wrong place is likely to show. The lowest bit is
  // set in each value, as it is in the key colour, which can therefore turn up by chance.
  for (size_t i = 0; i < s_kPixels; i++) p[i] = static_cast<U16>((i * 2654435761u) >> 7) | 0x0001;
  // The places include the first and last pixel of the page and both sides of the first row break
  // (1023 and 1024), where a loop working in blocks or rows is most easily wrong.
  keys = {0, 1, 17, 1023, 1024, 300 * 1024 + 512, s_kPixels - 1};
  for (size_t i = 0; i < s_kPixels; i++) {
    // Chance hits of the key colour are moved to a neighbouring value, so only the listed places
    // are merged.
    if (p[i] == 0x8401) p[i] = 0x8403;
  }
  for (size_t k : keys) p[k] = 0x8401;
  U16* image = DD_LCD_EGL_pu16Pixmap(0);
  // The image value depends on the position, so a pixel taken from the wrong offset differs.
  for (size_t i = 0; i < s_kPixels; i++) image[i] = static_cast<U16>(i * 31 + 7);
}

TEST_F(DdLcd, MergeFillsKeyPixelsFromThe3DImage) {
  DD_LCD_vInit();
  Merge(true, true);
  EXPECT_TRUE(DD_LCD_bMerge3DActive());
  U32* page = DD_LCD_pu32GetDisplayBuffer();
  std::vector<size_t> keys;
  DrawKeyedPage(page, keys);
  std::vector<U16> drawn(Pixels(page), Pixels(page) + s_kPixels);
  DD_LCD_vDisplayScreen(page);
  std::vector<U16> expected = drawn;
  // Pixel 17, for example, must become 17 * 31 + 7 = 534; pixels outside the list keep what was
  // drawn.
  for (size_t k : keys) expected[k] = static_cast<U16>(k * 31 + 7);
  EXPECT_EQ(DevicePage(0), expected);
}

TEST_F(DdLcd, NoMergeUnlessBothConditionsHold) {
  struct Case {
    int sp3e;  // -1: the item does not exist
    bool birdsEye;
  };
  for (Case c : {Case{1, false}, Case{0, true}, Case{-1, true}, Case{0, false}}) {
    DD_LCD_vReset();
    // Drops the SP3E item of the round before; otherwise the -1 case would still find it.
    H_DATABASE_vInit();
    DD_LCD_vInit();
    if (c.sp3e >= 0) H_DATABASE_bUpdateValueBoolean(FCID("SP3E"), c.sp3e ? TRUE : FALSE, 2);
    s_birdsEye.store(c.birdsEye ? TRUE : FALSE);
    EXPECT_FALSE(DD_LCD_bMerge3DActive());
    U32* page = DD_LCD_pu32GetDisplayBuffer();
    std::vector<size_t> keys;
    DrawKeyedPage(page, keys);
    std::vector<U16> drawn(Pixels(page), Pixels(page) + s_kPixels);
    DD_LCD_vDisplayScreen(page);
    EXPECT_EQ(DevicePage(0), drawn) << c.sp3e << " " << c.birdsEye;
  }
}

TEST_F(DdLcd, ScreenDumpIsTheVisiblePage) {
  DD_LCD_vInit();
  U32* page = DD_LCD_pu32GetDisplayBuffer();
  // The values stay below 0x8000, so none equals the key colour 0x8401 and the dump is a plain
  // copy.
  for (size_t i = 0; i < s_kPixels; i++) Pixels(page)[i] = static_cast<U16>(i % 0x8000);
  DD_LCD_vDisplayScreen(page);
  std::vector<U16> dump(s_kPixels, 0xFFFF);
  DD_LCD_vScreenDump(reinterpret_cast<U32*>(dump.data()));
  EXPECT_EQ(dump, DevicePage(0));
}

// The dump takes key-colour pixels from the 3D image while the merge is on and keeps them
// otherwise; page 0's content never shows through.
TEST_F(DdLcd, ScreenDumpTakesKeyPixelsFromThe3DImage) {
  DD_LCD_vInit();
  U32* page0 = DD_LCD_pu32GetDisplayBuffer();
  U32* page1 = DD_LCD_pu32GetDisplayBuffer();
  Fill(page0, 0x001F);
  Fill(page1, 0xF800);
  for (size_t k : {5u, 2048u, 400000u}) Pixels(page1)[k] = 0x8401;
  DD_LCD_vDisplayScreen(page1);  // shown with the merge off: the key pixels stay
  std::fill_n(DD_LCD_EGL_pu16Pixmap(0), s_kPixels, 0x07E0);
  std::vector<U16> dump(s_kPixels);
  // Switched on only after the show, so the page still holds its key pixels and the dump itself
  // has to replace them.
  Merge(true, true);
  DD_LCD_vScreenDump(reinterpret_cast<U32*>(dump.data()));
  std::vector<U16> expected(s_kPixels, 0xF800);
  for (size_t k : {5u, 2048u, 400000u}) expected[k] = 0x07E0;
  EXPECT_EQ(dump, expected);
  // With the merge off the same pixels read 0x8401 again: the first dump filled only the caller's
  // buffer and left the page alone.
  Merge(true, false);
  DD_LCD_vScreenDump(reinterpret_cast<U32*>(dump.data()));
  for (size_t k : {5u, 2048u, 400000u}) expected[k] = 0x8401;
  EXPECT_EQ(dump, expected);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), 0x001F), 0);
}

// The driver's bookkeeping goes ahead although the device did not pan: page 1 counts as visible
// while the present count stays 0. The next show works normally and adds no further error line.
TEST_F(DdLcd, AFailingPanIsLoggedAndThePageCountsAsVisible) {
  DD_LCD_vInit();
  LogCapture log;
  FB_DEVICE_vSetFault(FBIOPAN_DISPLAY, EIO);
  U32* page = DD_LCD_pu32GetDisplayBuffer();
  U32* other = DD_LCD_pu32GetDisplayBuffer();
  DD_LCD_vDisplayScreen(other);
  EXPECT_EQ(log.count("errno 5 FBIOPAN_DISPLAY"), 1u);
  EXPECT_EQ(DD_LCD_pu32GetFrameBufferPointer(), other);
  EXPECT_EQ(States(), (std::vector<int>{3, 1, 2, 2}));
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), 0u);
  FB_DEVICE_vSetFault(0, 0);
  DD_LCD_vDisplayScreen(page);
  EXPECT_EQ(FB_DEVICE_u32ScannedPage(), 0u);
  EXPECT_EQ(log.count("errno"), 1u);
}

// Showing frames never takes a child of the command seam away from it.
TEST_F(DdLcd, ShowsLeaveOtherChildrenAlone) {
  DD_LCD_vInit();
  // Both commands are allowed by name before the thread starts to run them.
  HOST_CMD_vAllow("true");
  HOST_CMD_vAllow("false");
  LogCapture quiet;  // the seam logs every command
  std::atomic<bool> done{false};
  std::atomic<int> right{0};
  std::thread commands([&] {
    for (int i = 0; i < 100; i++) {
      const char* const truth[] = {"true", nullptr};
      const char* const lie[] = {"false", nullptr};
      int status = HOST_CMD_iRun((i % 2 == 0) ? truth : lie);
      // The expected exit statuses are 0 for true and 1 for false. If showing a frame collected
      // the child first, the seam would lose its status and this count would fall short of 100.
      if (status == ((i % 2 == 0) ? 0 : 1)) right++;
    }
    done.store(true);
  });
  // Shows run for as long as the commands do, so that the two overlap; each show idles the page
  // before it, which keeps a page free for the next fetch.
  while (!done.load()) {
    U32* page = DD_LCD_pu32GetDisplayBuffer();
    if (page != nullptr) DD_LCD_vDisplayScreen(page);
  }
  commands.join();
  EXPECT_EQ(right.load(), 100);
  EXPECT_GT(FB_DEVICE_u32PresentCount(), 0u);
}

// Four threads fetch, tag, check and give back pages: no page is ever held twice.
TEST_F(DdLcd, NoPageIsLentTwice) {
  DD_LCD_vInit();
  // The first fetch gives page 0, whose address is the base for working out page numbers. It is
  // given back at once so that the threads have all four pages.
  U8* base = static_cast<U8*>(static_cast<void*>(DD_LCD_pu32GetDisplayBuffer()));
  DD_LCD_vFreeDisplayBuffer(reinterpret_cast<U32*>(base));
  std::atomic<int> holder[4] = {0, 0, 0, 0};
  std::atomic<int> twice{0}, corrupt{0}, none{0};
  auto worker = [&](int tag) {
    for (int cycle = 0; cycle < 10000; cycle++) {
      U32* page = DD_LCD_pu32GetDisplayBuffer();
      if (page == nullptr) {
        none++;
        continue;
      }
      // The pages lie one after another, 1228800 bytes apart, so the quotient is the page number;
      // 4 or more means a pointer outside them.
      size_t k = static_cast<size_t>(reinterpret_cast<U8*>(page) - base) / 1228800;
      int expected = 0;
      // The exchange succeeds only if the entry was 0. If thread 2 gets a page that thread 1 still
      // holds, it finds 1 and the page counts as lent twice.
      if (k >= 4 || !holder[k].compare_exchange_strong(expected, tag)) twice++;
      // The value is unique to thread and cycle, as cycles stay below 100000: thread 2 in cycle 5
      // writes 200005. A second writer would therefore be seen when the words are read back.
      for (int i = 0; i < 16; i++) page[i * 1000] = static_cast<U32>(tag * 100000 + cycle);
      for (int i = 0; i < 16; i++) {
        if (page[i * 1000] != static_cast<U32>(tag * 100000 + cycle)) corrupt++;
      }
      // The entry is cleared before the page is given back. In the other order another thread
      // could fetch the page at once, find the old tag and report a false double loan.
      if (k < 4) holder[k].store(0);
      DD_LCD_vFreeDisplayBuffer(page);
    }
  };
  std::vector<std::thread> threads;
  // Tags start at 1 because 0 marks a free page.
  for (int t = 1; t <= 4; t++) threads.emplace_back(worker, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(twice.load(), 0);
  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_EQ(none.load(), 0);  // four pages for four threads
  EXPECT_EQ(States(), (std::vector<int>{2, 2, 2, 2}));
}

// Each proxy returns its destination, like the C function it stands for. Copying 8 bytes takes the
// closing zero along; the later calls change only the first 3 and the first 2 characters.
TEST_F(DdLcd, CopyProxies) {
  char a[8] = "abcdefg", b[8] = {};
  EXPECT_EQ(DD_UTIL_MemcpyProxy(b, a, 8, __FILE__, __LINE__), b);
  EXPECT_STREQ(b, "abcdefg");
  EXPECT_EQ(DD_UTIL_MemsetProxy(b, 'x', 3, __FILE__, __LINE__), b);
  EXPECT_STREQ(b, "xxxdefg");
  EXPECT_EQ(DD_UTIL_FastMemcpyProxy(b, a, 2), b);
  EXPECT_STREQ(b, "abxdefg");
}

}  // namespace
