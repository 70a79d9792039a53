// The specimen tool writes a 1024 x 600 PNG of the drawing library's page.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

struct Image {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<std::vector<png_byte>> rows;
};

bool ReadPng(const std::string& path, Image* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_byte signature[8];
  if (std::fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(f);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  const bool bRgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
  if (bRgb8) {
    out->rows.assign(out->height, std::vector<png_byte>(out->width * 3));
    for (auto& row : out->rows) png_read_row(png, row.data(), nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return bRgb8;
}

std::vector<int> Rgb(const Image& img, int x, int row) {
  const auto& r = img.rows[static_cast<std::size_t>(row)];
  return {r[x * 3], r[x * 3 + 1], r[x * 3 + 2]};
}

TEST(EngineSpecimen, WritesTheFullScreenPage) {
  const std::string out = std::filesystem::temp_directory_path() / ("engine_specimen_" + std::to_string(getpid()) + ".png");
  const ChildResult r = TEST_RunProgram({ENGINE_SPECIMEN_BIN, out}, {}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  Image img;
  ASSERT_TRUE(ReadPng(out, &img));
  const std::string stem = out.substr(0, out.size() - 4);
  for (const std::string& page : {out, stem + "-2.png", stem + "-3.png"}) std::filesystem::remove(page);
  EXPECT_EQ(img.width, 1024u);
  EXPECT_EQ(img.height, 600u);
  // The grey frame of the lower-left panel, its dark ground, and the first (red) stripe of
  // the copy-mode panel, with the channels expanded from RGB565.
  EXPECT_EQ(Rgb(img, 0, 599), (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(Rgb(img, 10, 590), (std::vector<int>{24, 28, 40}));
  EXPECT_EQ(Rgb(img, 20, 20), (std::vector<int>{248, 0, 0}));
}

// Page 2 shows the fonts' cells, page 3 the text, symbols and polygons: a few pixels whose
// colour follows from the page's layout.
TEST(EngineSpecimen, WritesTheFontAndPolygonPages) {
  const std::string out = std::filesystem::temp_directory_path() / ("engine_specimen_p_" + std::to_string(getpid()) + ".png");
  const std::string stem = out.substr(0, out.size() - 4);
  const ChildResult r = TEST_RunProgram({ENGINE_SPECIMEN_BIN, out}, {}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(stem + "-2.png"), std::string::npos);
  EXPECT_NE(r.out.find(stem + "-3.png"), std::string::npos);
  Image fonts, polygons;
  ASSERT_TRUE(ReadPng(stem + "-2.png", &fonts));
  ASSERT_TRUE(ReadPng(stem + "-3.png", &polygons));
  std::filesystem::remove(out);
  std::filesystem::remove(stem + "-2.png");
  std::filesystem::remove(stem + "-3.png");
  EXPECT_EQ(fonts.width, 1024u);
  EXPECT_EQ(fonts.height, 600u);
  EXPECT_EQ(Rgb(fonts, 9, 25), (std::vector<int>{0, 0, 0}));       // slot 0's blank cell of code 0: palette colour 0
  EXPECT_EQ(Rgb(fonts, 4, 300), (std::vector<int>{24, 28, 40}));   // the page's ground
  EXPECT_EQ(polygons.width, 1024u);
  const std::vector<int> sea{144, 200, 240}, land{240, 220, 160};
  EXPECT_EQ(Rgb(polygons, 50, 599 - 20), sea);    // uncovered: the inverse-mask fill
  EXPECT_EQ(Rgb(polygons, 110, 599 - 150), land);  // the island
  EXPECT_EQ(Rgb(polygons, 185, 599 - 150), sea);   // its lake, a hole
  EXPECT_EQ(Rgb(polygons, 220, 599 - 150), land);  // the islet in the lake
}

TEST(EngineSpecimen, RefusesAMissingArgument) {
  const ChildResult r = TEST_RunProgram({ENGINE_SPECIMEN_BIN}, {}, 60000);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage"), std::string::npos);
}

}  // namespace
