// The demonstration program: its picture reaches the PNG through the host framebuffer, and
// its swatches carry the colour table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/raster/color.h"
#include "gfx/test_png_read.h"
#include "support/child_process.h"

namespace {

TEST(GfxDemo, WritesTheScannedOutFrame) {
  const char* demo = getenv("TOLVIN_GFX_DEMO");
  ASSERT_NE(demo, nullptr);
  const char* board = getenv("TOLVIN_BOARD");
  std::string out = std::string(board != nullptr ? board : "board") + "-demo.png";
  ChildResult r = TEST_RunProgram({demo, "--out", out}, {"TOLVIN_BOARD=" + std::string(board != nullptr ? board : "board")},
                                  60000);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("written to " + out), std::string::npos) << r.out;
  raster::RgbImage image = raster::ReadPng(out);
  ASSERT_EQ(image.width, 1024u);
  ASSERT_EQ(image.height, 600u);
  // Swatch i: 32 x 16 pixels at column i % 32, row i / 32 from the bottom.
  for (U32 i = 0; i < 256; i++) {
    U32 x = (i % 32) * 32 + 16;
    U32 y = (i / 32) * 16 + 8;
    size_t at = (static_cast<size_t>(599 - y) * 1024 + x) * 3;
    U8 rgb[3];
    raster::Expand(gCOLOR_pcolColorTable[i], rgb);
    EXPECT_EQ(image.rgb[at], rgb[0]) << "entry " << i;
    EXPECT_EQ(image.rgb[at + 1], rgb[1]) << "entry " << i;
    EXPECT_EQ(image.rgb[at + 2], rgb[2]) << "entry " << i;
  }
  // The background above the swatches.
  size_t background = (static_cast<size_t>(599 - 135) * 1024 + 500) * 3;
  U8 rgb[3];
  raster::Expand(0x2104, rgb);
  EXPECT_EQ(image.rgb[background], rgb[0]);
  EXPECT_EQ(image.rgb[background + 1], rgb[1]);
  EXPECT_EQ(image.rgb[background + 2], rgb[2]);
  // Usage errors.
  EXPECT_EQ(TEST_RunProgram({demo}, {}, 20000).status, 1);
  EXPECT_EQ(TEST_RunProgram({demo, "--out"}, {}, 20000).status, 1);
}

// The text sheet: every mapped byte of both font sets has a glyph (the program ends with 4
// otherwise), and text pixels of each colour reach the frame.
TEST(GfxDemo, WritesTheTextSheet) {
  const char* demo = getenv("TOLVIN_GFX_DEMO");
  ASSERT_NE(demo, nullptr);
  const char* board = getenv("TOLVIN_BOARD");
  std::string out = std::string(board != nullptr ? board : "board") + "-text.png";
  ChildResult r = TEST_RunProgram({demo, "--text", "--out", out},
                                  {"TOLVIN_BOARD=" + std::string(board != nullptr ? board : "board") + "-text"}, 60000);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  raster::RgbImage image = raster::ReadPng(out);
  ASSERT_EQ(image.width, 1024u);
  ASSERT_EQ(image.height, 600u);
  // Count pixels of the text colours (rotated text is resampled, so near the colour counts):
  // white (character sets), yellow (16-bit texts), cyan (sizes) and magenta (rotated text).
  const COLOR colours[] = {0xFFFF, 0xFFE0, 0x07FF, 0xF81F};
  for (COLOR c : colours) {
    U8 rgb[3];
    raster::Expand(c, rgb);
    size_t count = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
      bool near = true;
      for (int k = 0; k < 3; k++) near = near && std::abs(image.rgb[i + k] - rgb[k]) <= 24;
      if (near) count++;
    }
    EXPECT_GT(count, 100u) << std::hex << c;
  }
}

}  // namespace
