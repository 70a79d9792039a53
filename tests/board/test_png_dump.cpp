// The PNG dump and the host-control verb "snap".
#include "board/host/png_dump.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/host/fb_device.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "gfx/test_log_capture.h"
#include "gfx/test_png_read.h"
#include "support/child_process.h"

namespace {

using raster::LogCapture;
using raster::ReadPng;
using raster::RgbImage;

// Checks the PNG writer on a tiny hand-made picture, and the "snap" verb on framebuffer pages,
// both inside the test process and in the unit run as a child. Pictures go to a scratch folder
// named after the board folder with "-png" added, are read back with ReadPng and compared with the
// pixels they came from. The Snap fixture maps the device memory, so a test can fill the pages
// directly, pan to one and see which page the verb wrote.
std::string Scratch(const std::string& name) {
  const char* board = getenv("TOLVIN_BOARD");
  std::string folder = std::string(board != nullptr ? board : "board") + "-png";
  mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

// A file that cannot be opened gives an empty vector, so callers must check the size before they
// take a range from it.
std::vector<U8> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PngDump, ChannelsAreExpandedAsTheSnapshotWriterDoes) {
  // Three by two, with a stride of four pixels (the fourth never written).
  const U16 pixels[8] = {0xF800, 0x07E0, 0x001F, 0x1111, 0xFFFF, 0x8401, 0x0000, 0x2222};
  std::string path = Scratch("six.png");
  ASSERT_TRUE(PNG_DUMP_bWriteRgb565(path.c_str(), pixels, 3, 2, 4));
  std::vector<U8> file = Bytes(path);
  // Signature, then the header chunk: 13 bytes, width 3, height 2, depth 8, colour type 2 (RGB),
  // deflate, adaptive filtering, not interlaced.
  const std::vector<U8> head = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I',  'H',
                                'D',  'R',  0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00,
                                0x00};
  ASSERT_GE(file.size(), head.size());
  // 29 bytes in all: 8 of signature, 4 of length, 4 of chunk type and 13 of header data.
  EXPECT_EQ(std::vector<U8>(file.begin(), file.begin() + static_cast<long>(head.size())), head);
  RgbImage image = ReadPng(path);
  EXPECT_EQ(image.format, static_cast<U32>(PNG_FORMAT_RGB));
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  // Each channel is shifted up to eight bits with zeros below, so full red is 31 x 8 = 248, full
  // green 63 x 4 = 252, and white is not 255. For 0x8401 the channels are 16, 32 and 1, which give
  // 128, 128 and 8.
  const std::vector<U8> expected = {
      248, 0,   0,   0,   252, 0,   0,   0, 248,  // red, green, blue
      248, 252, 248, 128, 128, 8,   0,   0, 0,    // white, the key colour 0x8401, black
  };
  EXPECT_EQ(image.rgb, expected);
}

TEST(PngDump, RefusesWhatItCannotWrite) {
  LogCapture log;
  const U16 pixel = 0;
  EXPECT_FALSE(PNG_DUMP_bWriteRgb565("/nonexistent-folder/x.png", &pixel, 1, 1, 1));
  EXPECT_EQ(log.count("png dump: cannot write /nonexistent-folder/x.png"), 1u);
  EXPECT_FALSE(PNG_DUMP_bWriteRgb565(Scratch("none.png").c_str(), &pixel, 0, 1, 1));
  // A stride of 1 is shorter than the width of 2, so the rows would overlap.
  EXPECT_FALSE(PNG_DUMP_bWriteRgb565(Scratch("none.png").c_str(), &pixel, 2, 1, 1));
  EXPECT_FALSE(PNG_DUMP_bWriteRgb565(nullptr, &pixel, 1, 1, 1));
}

class Snap : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    FB_DEVICE_vReadSettings();
    FB_DEVICE_vReset();
    PNG_DUMP_vStart();
    m_fd = HOSTFS_open("/dev/fb0", O_RDWR);
    ASSERT_GE(m_fd, 0);
    void* base = HOSTFS_mmap(nullptr, FB_DEVICE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    ASSERT_NE(base, MAP_FAILED);
    // Stored only after the check against MAP_FAILED, so TearDown unmaps nothing but a real
    // mapping.
    m_memory = static_cast<U16*>(base);
  }
  void TearDown() override {
    if (m_memory != nullptr) munmap(m_memory, FB_DEVICE_BYTES);
    if (m_fd >= 0) HOSTFS_close(m_fd);
    FB_DEVICE_vReset();
  }
  // Compares a picture with one page of the mapped memory, page x 1024 x 600 pixels from its
  // start. The checks are ASSERTs, so a wrong picture ends at its first bad pixel and does not
  // report up to 614400 of them.
  void CheckSnapIsPage(const std::string& path, U32 page) {
    RgbImage image = ReadPng(path);
    ASSERT_EQ(image.width, 1024u);
    ASSERT_EQ(image.height, 600u);
    const U16* pixels = m_memory + static_cast<size_t>(page) * 1024 * 600;
    for (size_t i = 0; i < 1024 * 600; i++) {
      U8 rgb[3];
      raster::Expand(pixels[i], rgb);
      ASSERT_EQ(image.rgb[i * 3], rgb[0]) << i;
      ASSERT_EQ(image.rgb[i * 3 + 1], rgb[1]) << i;
      ASSERT_EQ(image.rgb[i * 3 + 2], rgb[2]) << i;
    }
  }
  int m_fd = -1;
  U16* m_memory = nullptr;
};

TEST_F(Snap, WritesTheScannedOutPage) {
  // Gives the pages different contents, so a snapshot of the wrong page is noticed. The factor is
  // odd, so its low 16 bits run through all values every 65536 pixels, and i >> 16 shifts each
  // such run. For example, page 0 starts with 0 and page 2, at i = 1228800, with 16402.
  for (size_t i = 0; i < 4 * 1024 * 600; i++) m_memory[i] = static_cast<U16>(i * 40503u + (i >> 16));
  std::string first = Scratch("page0.png");
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("snap " + first).c_str()));
  CheckSnapIsPage(first, 0);  // before the first pan
  struct fb_var_screeninfo var = FB_DEVICE_varInfo();
  var.yoffset = 1200;
  ASSERT_EQ(HOSTFS_ioctl(m_fd, FBIOPAN_DISPLAY, &var), 0);
  std::string second = Scratch("page2.png");
  // The text from the # on is not taken as a second file name, which BadLines shows would be
  // refused.
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("snap " + second + "   # a comment").c_str()));
  CheckSnapIsPage(second, 2);
}

TEST_F(Snap, BadLines) {
  LogCapture log;
  EXPECT_FALSE(HOSTCTL_bExecuteLine("snap"));
  EXPECT_FALSE(HOSTCTL_bExecuteLine("snap a.png b.png"));
  EXPECT_EQ(log.count("host control: snap needs one file name"), 2u);
  // One name is the right number, so this line gets as far as the writer and fails there with the
  // writer's own message.
  EXPECT_FALSE(HOSTCTL_bExecuteLine("snap /nonexistent-folder/s.png"));
  EXPECT_EQ(log.count("png dump: cannot write"), 1u);
}

// The unit itself: "snap" from a host script writes page 0 before anything was shown; a
// relative name lands in the working directory.
TEST(SnapInTheUnit, ScriptSnapshot) {
  const char* bin = getenv("TOLVIN_BIN");
  ASSERT_NE(bin, nullptr);
  std::string absolute = Scratch("unit.png");
  std::string relative = "snap-relative-test.png";
  // Removes what an earlier run may have left, so the files read below must come from this one.
  unlink(absolute.c_str());
  unlink(relative.c_str());
  std::string script = Scratch("snap.ctl");
  {
    std::ofstream out(script);
    out << "snap " << absolute << "\n"
        << "snap " << relative << "\n"
        << "term\n";
  }
  std::string board = Scratch("unit-board");
  ChildResult r = TEST_RunProgram({bin}, {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script}, 20000);
  // The script ends the unit with "term", and the status expected for that is 2, not 0.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  for (const std::string& path : {absolute, relative}) {
    RgbImage image = ReadPng(path);
    ASSERT_EQ(image.width, 1024u) << path;
    ASSERT_EQ(image.height, 600u);
    // Three zero bytes for each pixel: the page is still black.
    EXPECT_EQ(image.rgb, std::vector<U8>(1024 * 600 * 3, 0)) << path;
  }
  // This one lies in the working directory and not in the scratch folder, so it is removed here.
  unlink(relative.c_str());
}

}  // namespace
