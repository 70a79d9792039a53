// The start-up screens' own pictures: the full-screen start-up picture in the program draws
// exactly the pixels of its PNG source, and the icon generator's IMAGE32 pictures are coded
// with the run records of the IMAGE32 stream, checked against bytes written out by hand.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/image/g_image32.h"
#include "gfx/icons_generated.h"
#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

namespace fs = std::filesystem;

TEST(StartupPictures, StartupPictureDrawsItsSourcePixels) {
  const TestPng source = TEST_ReadPng(std::string(TOLVIN_ICONS_DIR) + "/startup/startup_picture.png", true);
  ASSERT_EQ(source.width, 1024u);
  ASSERT_EQ(source.height, 600u);
  const std::vector<U8>& rgba = source.px;
  ASSERT_EQ(Startup_Picture.s32Width, 1024);
  ASSERT_EQ(Startup_Picture.s32Height, 600);
  // Run-length coded: far below the 2,457,600 bytes of pixel records.
  std::vector<U32> store(1024 * 600 / 2, 0x12341234u);
  BITMAP bmp{};
  TEST_vBitmapOver(&bmp, &store, 1024, 600);
  const POINT origin = {0, 0};
  G_IMAGE32_vPut(&bmp, &Startup_Picture, &origin);
  const COLOR* pixels = reinterpret_cast<const COLOR*>(store.data());
  int wrong = 0;
  for (U32 r = 0; r < 600; r++) {
    for (U32 x = 0; x < 1024; x++) {
      const U8* p = &rgba[(r * 1024 + x) * 4];
      ASSERT_EQ(p[3], 255) << "the start-up picture is opaque";
      const COLOR expected = static_cast<COLOR>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
      // Buffer row r is the picture's row r from the top.
      wrong += pixels[r * 1024 + x] != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(StartupPictures, IconsHaveTheirSourceSizes) {
  struct Case {
    const char* file;
    const ICON* icon;
  } cases[] = {{"model_name.png", &Startup_ModelName_icon}, {"cursor_key.png", &Startup_CursorKey_icon}};
  for (const Case& c : cases) {
    const TestPng png = TEST_ReadPng(std::string(TOLVIN_ICONS_DIR) + "/startup/" + c.file, true);
    ASSERT_FALSE(png.px.empty()) << c.file;
    EXPECT_EQ(c.icon->nWidth, static_cast<S32>(png.width)) << c.file;
    EXPECT_EQ(c.icon->nHeight, static_cast<S32>(png.height)) << c.file;
    EXPECT_EQ(c.icon->eCompression, ICON_PNG_IMAGE32) << c.file;
  }
}

// ---- The generator's IMAGE32 coding

class Image32Gen : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* board = getenv("TOLVIN_BOARD");
    m_dir = fs::path(board != nullptr ? board : "board") / "startup_pictures" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "out");
  }

  void WritePng(const std::string& name, U32 width, U32 height, const std::vector<U8>& rgba) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, (m_dir / name).c_str(), 0, rgba.data(), 0, nullptr), 0);
  }

  ChildResult Run(const std::string& manifest) {
    std::ofstream(m_dir / "manifest.txt") << manifest;
    const char* tool = getenv("TOLVIN_ICONGEN");
    const char* font = getenv("TOLVIN_ICON_FONT");
    EXPECT_NE(tool, nullptr);
    EXPECT_NE(font, nullptr);
    return TEST_RunProgram({tool, "--manifest", (m_dir / "manifest.txt").string(), "--font", font, "--out",
                            (m_dir / "out").string()},
                           {}, 60000);
  }

  std::string Generated(const std::string& file) {
    std::ifstream in(m_dir / "out" / file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The bytes of the generated array s_au8Data_NAME.
  std::vector<U8> Data(const std::string& name) {
    const std::string source = Generated("icons_generated.cpp");
    const std::string start = "s_au8Data_" + name + "[] = {";
    size_t at = source.find(start);
    EXPECT_NE(at, std::string::npos) << source;
    std::vector<U8> bytes;
    if (at == std::string::npos) return bytes;
    at += start.size();
    const size_t end = source.find("};", at);
    std::istringstream in(source.substr(at, end - at));
    for (std::string word; in >> word;) bytes.push_back(static_cast<U8>(strtoul(word.c_str(), nullptr, 16)));
    return bytes;
  }

  fs::path m_dir;
};

TEST_F(Image32Gen, RunsWithinRowsAndTransparentPixels) {
  // Top row: C, transparent, D, D. Bottom row: A, A, A, B.
  const std::vector<U8> a = {10, 20, 30, 255}, b = {40, 50, 60, 255}, c = {0x5A, 1, 2, 255}, d = {7, 8, 9, 128};
  std::vector<U8> rgba;
  for (const auto* p : {&c, static_cast<const std::vector<U8>*>(nullptr), &d, &d, &a, &a, &a, &b}) {
    if (p == nullptr) {
      rgba.insert(rgba.end(), {99, 99, 99, 0});
    } else {
      rgba.insert(rgba.end(), p->begin(), p->end());
    }
  }
  WritePng("small.png", 4, 2, rgba);
  ChildResult r = Run("image32 name=Small_Picture file=small.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Bottom row first; a run record 0x5A, count low, count high, 0 repeats the last pixel
  // record; a single repeat is a pixel record again; a transparent pixel is 0, 0, 0, 0.
  const std::vector<U8> expected = {
      10, 20, 30, 255, 0x5A, 2, 0, 0, 40, 50, 60, 255,   // A, 2 more A, B
      0x5A, 1, 2, 255, 0, 0, 0, 0, 7, 8, 9, 128, 7, 8, 9, 128,  // C, transparent, D, D
  };
  EXPECT_EQ(Data("Small_Picture"), expected);
  const std::string header = Generated("icons_generated.h");
  EXPECT_NE(header.find("extern const IMAGE32 Small_Picture;"), std::string::npos) << header;
  const std::string source = Generated("icons_generated.cpp");
  EXPECT_NE(source.find("const IMAGE32 Small_Picture = {s_au8Data_Small_Picture, nullptr, 4, 2, 5};"),
            std::string::npos)
      << source;
  // A picture is not an icon of the set.
  EXPECT_NE(source.find("gICONS_u32SetCount = 0;"), std::string::npos) << source;
}

TEST_F(Image32Gen, LongRowIsOnePixelAndOneRun) {
  std::vector<U8> rgba;
  for (int i = 0; i < 300; i++) rgba.insert(rgba.end(), {1, 2, 3, 255});
  WritePng("row.png", 300, 1, rgba);
  ChildResult r = Run("image32 name=Row_Picture file=row.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 299 = 0x012B more pixels.
  EXPECT_EQ(Data("Row_Picture"), (std::vector<U8>{1, 2, 3, 255, 0x5A, 0x2B, 0x01, 0}));
}

TEST_F(Image32Gen, BadSourcesAreRejected) {
  WritePng("ok.png", 2, 2, std::vector<U8>(16, 255));
  struct Case {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"image32 name=P file=missing.png\n", "not a PNG file"},
      {"image32 name=P file=ok.png form=4\n", "unknown key \"form\""},
      {"image32 file=ok.png\n", "\"name=\" missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    ChildResult r = Run(c.manifest);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
