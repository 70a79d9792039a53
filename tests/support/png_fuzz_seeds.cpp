// Seeds of fuzz_png_reader.
#include "support/png_fuzz_seeds.h"

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unit/snapshot/t_mmc_snapshot.h"
#include "support/png_fixtures.h"

namespace {

// A simple screen that compresses well, so the seeds stay small: bands of a few colours.
std::vector<uint8_t> s_bands(void) {
  std::vector<uint8_t> rgb(1024 * 600 * 3);
  for (size_t y = 0; y < 600; y++)
    for (size_t x = 0; x < 1024; x++) {
      uint8_t* p = rgb.data() + (y * 1024 + x) * 3;
      // Eight bands of red down, eight of green across and four of blue down. The values are
      // multiples of 8, so RGB565 keeps them exactly.
      p[0] = static_cast<uint8_t>((y / 75) * 32);
      p[1] = static_cast<uint8_t>((x / 128) * 32);
      p[2] = static_cast<uint8_t>((y / 150) * 40);
    }
  return rgb;
}

// The output callback given to T_MMC_bEncodePng; `context` must be the std::string that collects
// the file.
BOOLEAN s_append(void* context, const U8* bytes, U32 length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), length);
  return TRUE;
}

std::string s_ourWriter(const std::vector<uint8_t>& rgb) {
  // One U32 holds two 16-bit pixels, and its type gives the buffer 32-bit alignment.
  std::vector<U32> buffer(1024 * 600 / 2);
  U16* pixels = reinterpret_cast<U16*>(buffer.data());
  for (size_t i = 0; i < 1024 * 600; i++) pixels[i] = TEST_Rgb565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  BITMAP bitmap = {};
  bitmap.pBuffer = buffer.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = 1024;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = 600;
  // Clip edges are inclusive, hence one less than the size.
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = 1023;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = 599;
  bitmap.__u32PixelWidthOfBuffer = 1024;
  bitmap.__u32PixelHeightOfBuffer = 600;
  std::string out;
  T_MMC_bEncodePng(&bitmap, s_append, &out, nullptr);
  return out;
}

}  // namespace

std::vector<FuzzSeed> TEST_PngReaderSeeds(void) {
  const std::vector<uint8_t> rgb = s_bands();
  const std::string ours = s_ourWriter(rgb);
  const std::string sub = TEST_PngEncode(rgb, 1024, 600, PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB, 4096);
  auto chunks = TEST_PngChunks(sub);
  auto withText = chunks;
  // PNG wants its IDAT chunks in a row, so text between the first two breaks that rule. With a
  // single IDAT nothing is inserted.
  for (size_t i = 0; i + 1 < withText.size(); i++) {
    if (withText[i].first == "IDAT" && withText[i + 1].first == "IDAT") {
      // The explicit length keeps the zero between keyword and text: 7 + 1 + 4 = 12.
      withText.insert(withText.begin() + static_cast<long>(i) + 1, {"tEXt", std::string("Comment\0seed", 12)});
      break;
    }
  }
  auto small = chunks;
  // Chunk 0 is IHDR, which starts with the big-endian width: 0x0400 becomes 0x0320. The CRC is
  // computed anew on assembly, so only the row data, still 1024 pixels wide, disagrees with the
  // header.
  small[0].second[2] = 0x03;  // width 800
  small[0].second[3] = 0x20;
  return {
      {"our-writer.png", ours},
      {"libpng-sub.png", sub},
      {"libpng-up.png", TEST_PngEncode(rgb, 1024, 600, PNG_COLOR_TYPE_RGB, PNG_FILTER_UP)},
      {"libpng-paeth.png", TEST_PngEncode(rgb, 1024, 600, PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH)},
      {"ancillary-between-idats.png", TEST_PngAssemble(withText)},
      {"width-800.png", TEST_PngAssemble(small)},
      {"truncated.png", ours.substr(0, ours.size() / 2)},
  };
}
