// The icon generator on sources written here: what it emits for each kind of source, the
// uncoded fallback, and the messages with which it rejects bad sources.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Each test writes a manifest and its sources into a directory of its own, runs the generator as a
// child process and then checks its exit status, its messages or the files it wrote.
class IconGen : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* board = getenv("TOLVIN_BOARD");
    // The directory is named after the running test, so tests do not overwrite each other's
    // sources.
    m_dir = fs::path(board != nullptr ? board : "board") /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Output left by an earlier run would otherwise satisfy the content checks, or break the check
    // that a rejected run writes no source file.
    fs::remove_all(m_dir);
    // This creates m_dir as well, which Write and WritePng need to exist.
    fs::create_directories(m_dir / "out");
  }

  void Write(const std::string& name, const std::string& text) {
    // Opening truncates the file, so a test can replace a source or the manifest and run the
    // generator again.
    std::ofstream out(m_dir / name);
    out << text;
  }

  // An 8-bit RGBA (or, with format, another kind of) PNG from rows of pixels top first.
  void WritePng(const std::string& name, U32 width, U32 height, U32 format, const std::vector<U8>& bytes) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    // The first 0 keeps linear formats at 16 bits per channel instead of reducing them to 8; the
    // second means tightly packed rows. A failed assertion here leaves only this helper, and the
    // test goes on.
    ASSERT_NE(png_image_write_to_file(&image, (m_dir / name).c_str(), 0, bytes.data(), 0, nullptr), 0);
  }

  ChildResult Run() {
    const char* tool = getenv("TOLVIN_ICONGEN");
    const char* font = getenv("TOLVIN_ICON_FONT");
    EXPECT_NE(tool, nullptr);
    EXPECT_NE(font, nullptr);
    return TEST_RunProgram({tool, "--manifest", (m_dir / "manifest.txt").string(), "--font", font, "--out",
                            (m_dir / "out").string()},
                           {}, 60000);
  }

  std::string Generated(const std::string& file) {
    // A file that was not generated reads as an empty text, so the searches in it fail without a
    // separate existence check.
    std::ifstream in(m_dir / "out" / file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The generator fails with a message holding every one of the parts.
  void ExpectRejected(const std::vector<std::string>& parts) {
    ChildResult r = Run();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const std::string& part : parts) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    // A rejected run must leave no source file. As this holds after each call, one test can check
    // several bad inputs in turn.
    EXPECT_FALSE(fs::exists(m_dir / "out" / "icons_generated.cpp"));
  }

  fs::path m_dir;
};

// Palette entry i as the 8-bit colour a PNG must use for it.
std::vector<U8> PaletteRgba(int i) {
  // Icon index i stands for colour table entry 80 + i.
  COLOR c = gCOLOR_pcolColorTable[80 + i];
  U32 r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // The upper bits are repeated in the lower ones so that the full range is reached: red 31
  // becomes 255 and red 16 becomes 128 | 4 = 132. The generator accepts only these exact values.
  return {static_cast<U8>((r << 3) | (r >> 2)), static_cast<U8>((g << 2) | (g >> 4)),
          static_cast<U8>((b << 3) | (b >> 2)), 255};
}

TEST_F(IconGen, EmitsEveryKindOfSource) {
  // Art: a compressible form-4 icon, a noisy one that the code cannot shrink, a form-3 icon.
  Write("art.txt",
        "# comment\n"
        "name=Flat form=4 transparent=F\n"
        "....5555\n"
        "....5555\n"
        "\n"
        "name=Noisy form=4 transparent=F\n"
        "0123\n"
        "4567\n"
        "89AB\n"
        "CDE.\n"
        "\n"
        "name=Opaque form=3\n"
        "3333333333333333\n"
        "3333333333333333\n");
  // A 32-bit icon whose transparent pixel has red 0x5A, and a 4-bit icon from a PNG.
  WritePng("rgba.png", 2, 1, PNG_FORMAT_RGBA, {0x5A, 0x10, 0x20, 0x00, 1, 2, 3, 255});
  std::vector<U8> four = PaletteRgba(5);
  for (U8 v : PaletteRgba(9)) four.push_back(v);
  // The colour 7, 7, 7 need not be in the palette, because with alpha 0 the pixel becomes the
  // transparent index whatever its colour. The three pixels therefore read back as "59." in the
  // dump.
  four.insert(four.end(), {7, 7, 7, 0});
  WritePng("four.png", 3, 1, PNG_FORMAT_RGBA, four);
  Write("manifest.txt",
        "art art.txt\n"
        "png name=Rgba file=rgba.png\n"
        "png name=FromPng file=four.png form=4 transparent=F\n"
        "glyph name=Tri size=12x12 px=12 color=4 outline=0 items=U+25B6\n");
  ChildResult r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string header = Generated("icons_generated.h");
  std::string source = Generated("icons_generated.cpp");
  for (const char* name : {"Flat", "Noisy", "Opaque", "Rgba", "FromPng", "Tri"}) {
    // The header must declare the icons extern, since a const object at namespace scope is
    // otherwise local to its own source file in C++.
    EXPECT_NE(header.find(std::string("extern const ICON ") + name + ";"), std::string::npos) << name;
  }
  EXPECT_NE(source.find("const ICON Flat = {s_au8Data_Flat, &s_u8Transparent_Flat, 8, 2, ICON_RLE_TRANSPARENT_COLOR};"),
            std::string::npos)
      << source;
  // Sixteen different nibbles cannot shrink: stored uncoded, the transparent index kept.
  EXPECT_NE(source.find("const ICON Noisy = {s_au8Data_Noisy, &s_u8Transparent_Noisy, 4, 4, ICON_TRANSPARENT_COLOR};"),
            std::string::npos);
  // Two pixels share a byte, the left one in the high nibble. The last row "CDE." becomes 0xCD,
  // 0xEF, the point stored as the transparent index F.
  EXPECT_NE(source.find("s_au8Data_Noisy[] = {\n    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,\n};"),
            std::string::npos)
      << source;
  EXPECT_NE(source.find("s_u8Transparent_Noisy = 0x0F;"), std::string::npos);
  // A form-3 icon has no transparent index, so the pointer to it is null.
  EXPECT_NE(source.find("const ICON Opaque = {s_au8Data_Opaque, nullptr, 16, 2, ICON_RLE_BUFFERS};"), std::string::npos);
  // Marker 0, then 32 x 3: marker, count 31 in two nibbles (8 + 1, F), 3; the last low nibble 0.
  EXPECT_NE(source.find("s_au8Data_Opaque[] = {\n    0x00, 0x9F, 0x30,\n};"), std::string::npos) << source;
  // The transparent pixel with red 0x5A is written as 0, 0, 0, 0.
  EXPECT_NE(source.find("s_au8Data_Rgba[] = {\n    0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0xFF,\n};"),
            std::string::npos)
      << source;
  // A png line without a form gives a 32-bit icon, which keeps its RGBA bytes and needs no
  // palette.
  EXPECT_NE(source.find("const ICON Rgba = {s_au8Data_Rgba, nullptr, 2, 1, ICON_PNG_IMAGE32};"), std::string::npos);
  std::string dump = Generated("icons_sources.txt");
  // The header line holds the name, width, height, form and transparent index, the last in
  // decimal: F is written as 15.
  EXPECT_NE(dump.find("icon FromPng 3 1 4 15\n59.\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("icon Flat 8 2 4 15\n....5555\n....5555\n"), std::string::npos) << dump;
  // Only the header line is checked, because the rows below it depend on the outlines in the font.
  EXPECT_NE(dump.find("icon Tri 12 12 4 15\n"), std::string::npos) << dump;
  // The dump covers the palette icons alone; a 32-bit icon has no nibbles to list.
  EXPECT_EQ(dump.find("icon Rgba"), std::string::npos);
}

TEST_F(IconGen, RejectsUnknownCharacters) {
  Write("art.txt", "name=Bad form=4 transparent=F\n0123\n01x3\n");
  Write("manifest.txt", "art art.txt\n");
  ExpectRejected({"art.txt:3", "icon Bad", "pixel (2, 1)", "unknown character 'x'"});
}

TEST_F(IconGen, RejectsRowsOfUnequalLength) {
  Write("art.txt", "name=Ragged form=4 transparent=F\n0123\n012\n");
  Write("manifest.txt", "art art.txt\n");
  ExpectRejected({"art.txt:3", "icon Ragged", "row 1 is 3 pixels wide, row 0 4"});
}

TEST_F(IconGen, RejectsTheTransparentIndexAsAVisiblePixel) {
  Write("art.txt", "name=SeeThrough form=4 transparent=7\n0123\n4567\n");
  Write("manifest.txt", "art art.txt\n");
  // A transparent pixel has to be written as a point. The digit 7 at the end of the second row
  // would vanish when drawn, so it is rejected rather than taken as a hole.
  ExpectRejected({"icon SeeThrough", "pixel (3, 1)", "uses the transparent index 7 as a visible colour"});
  // The manifest still names art.txt, so replacing that file is enough for the second case.
  Write("art.txt", "name=NoHoles form=3\n01.3\n");
  ExpectRejected({"icon NoHoles", "pixel (2, 0)", "transparent in a form-3 icon"});
}

TEST_F(IconGen, RejectsColoursOutsideThePalette) {
  std::vector<U8> pixels = PaletteRgba(4);
  // The first pixel is a valid palette colour, so the message must point to the second one, (1,
  // 0).
  pixels.insert(pixels.end(), {0x12, 0x34, 0x56, 255});
  WritePng("odd.png", 2, 1, PNG_FORMAT_RGBA, pixels);
  Write("manifest.txt", "png name=Odd file=odd.png form=4 transparent=F\n");
  ExpectRejected({"odd.png", "icon Odd", "pixel (1, 0)", "#123456", "not exactly one of the colour table entries 80-95"});
  // One step off a palette colour is not that colour.
  std::vector<U8> near = PaletteRgba(5);
  // Flipping the lowest blue bit leaves the upper five bits alone, so the colour would still match
  // after a reduction to 5-6-5. Its rejection shows that the comparison is made on all 8 bits.
  near[2] ^= 1;
  WritePng("odd.png", 1, 1, PNG_FORMAT_RGBA, near);
  ExpectRejected({"icon Odd", "pixel (0, 0)", "not exactly one of the colour table entries 80-95"});
}

TEST_F(IconGen, RejectsPngsThatAreNotEightBitRgba) {
  WritePng("rgb.png", 1, 1, PNG_FORMAT_RGB, {1, 2, 3});
  Write("manifest.txt", "png name=Flat file=rgb.png\n");
  // Colour type 2 is RGB without alpha in the PNG format: the depth is right here and only the
  // alpha channel is missing.
  ExpectRejected({"rgb.png", "icon Flat", "not an 8-bit RGBA PNG (bit depth 8, colour type 2)"});
  std::vector<U8> wide(8, 0x40);  // one 16-bit RGBA pixel
  WritePng("deep.png", 1, 1, PNG_FORMAT_LINEAR_RGB_ALPHA, wide);
  Write("manifest.txt", "png name=Deep file=deep.png\n");
  ExpectRejected({"deep.png", "icon Deep", "not an 8-bit RGBA PNG (bit depth 16"});
  // The name ends in .png but the content is not PNG, so the file has to be judged by its first
  // bytes.
  Write("not.png", "GIF89a");
  Write("manifest.txt", "png name=Fake file=not.png\n");
  ExpectRejected({"not.png", "icon Fake", "not a PNG file"});
}

TEST_F(IconGen, RejectsBadManifestLinesAndGlyphs) {
  Write("manifest.txt", "picture name=X\n");
  ExpectRejected({"manifest.txt:1", "unknown line kind \"picture\""});
  Write("manifest.txt", "glyph name=Smile size=20x20 px=16 color=4 items=U+4E00\n");
  ExpectRejected({"manifest.txt:1", "the font has no glyph for U+4E00"});
  // A glyph at 40 pixels cannot fit an icon of 10 x 10; it is refused, not clipped or scaled down.
  Write("manifest.txt", "glyph name=Big size=10x10 px=40 color=4 items=U+25B6\n");
  ExpectRejected({"icon Big", "more than the icon's size"});
  // The glyph line names no transparent index and gets F, as the Tri icon's 15 in the dump shows,
  // so drawing in colour F would make the glyph invisible.
  Write("manifest.txt", "glyph name=Clear size=20x20 px=16 color=F items=U+25B6\n");
  ExpectRejected({"icon Clear", "draws with its transparent index"});
  // Both definitions are valid by themselves; only the repeated name is wrong, as it would define
  // the same C++ object twice.
  Write("art.txt", "name=Twice form=3\n1\n\nname=Twice form=3\n2\n");
  Write("manifest.txt", "art art.txt\n");
  ExpectRejected({"icon Twice defined twice"});
  Write("art.txt", "name=9lives form=3\n1\n");
  // The name is emitted as a C++ identifier, which cannot begin with a digit.
  ExpectRejected({"\"9lives\" is not a C++ name"});
}

}  // namespace
