// PNG, BMP and thumbnail fixtures.
#include "support/png_fixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace {

// High byte first, the order of PNG lengths and CRCs and of the card records. The Le pair serves
// the BMP header, which is low byte first.
void putBe32(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v >> 24));
  s.push_back(static_cast<char>(v >> 16));
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}
void putBe16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}
void putLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s.push_back(static_cast<char>(v >> (8 * i)));
}
void putLe16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
// The casts through uint8_t stop a byte of 0x80 or more from being sign-extended where char is
// signed. The caller makes sure four bytes are left at `at`.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint8_t(s[at + 3]);
}

// The read position handed to libpng's callback. It borrows the bytes, which must outlive the
// decoding.
struct ReadState {
  const std::string* bytes;
  size_t pos;
};

}  // namespace

// `pixels` must hold height rows of width * channels bytes without padding. An error inside libpng
// gives an empty string.
std::string TEST_PngEncode(const std::vector<uint8_t>& pixels, int width, int height, int colorType, int filterFlag,
                           size_t idatBytes) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so a failure in one of the later calls also ends
  // in this cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, filterFlag);
  png_set_compression_level(png, 1);
  // libpng writes an IDAT whenever this buffer is full, so a small size splits the picture into
  // several chunks.
  png_set_compression_buffer_size(png, idatBytes);
  png_write_info(png, info);
  const size_t channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
  for (int y = 0; y < height; y++) {
    png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width * channels));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Width and height are set as soon as the header is read, so they can hold values even when the
// result is false. `rgb` is sized only after the format check and may be partly filled if a later
// row fails.
bool TEST_PngDecode(const std::string& bytes, int* width, int* height, std::vector<uint8_t>* rgb) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadState state = {&bytes, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state, [](png_structp p, png_bytep data, png_size_t n) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(p));
    // png_error does not return, so the copy never reads past the end and a cut file makes the
    // decoding fail.
    if (s->pos + n > s->bytes->size()) png_error(p, "short");
    std::memcpy(data, s->bytes->data() + s->pos, n);
    s->pos += n;
  });
  png_read_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  // No conversion is requested from libpng, so palette, grey, RGBA and 16-bit pictures are turned
  // down here; the row size below counts on three bytes a pixel.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  rgb->assign(static_cast<size_t>(*width) * *height * 3, 0);
  for (int y = 0; y < *height; y++) png_read_row(png, rgb->data() + static_cast<size_t>(y) * *width * 3, nullptr);
  // Reads on to IEND, so a file cut after its last row fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::vector<std::pair<std::string, std::string>> TEST_PngChunks(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> chunks;
  size_t at = 8;
  // A chunk costs 12 bytes besides its data: length, type and CRC. IHDR with 13 data bytes moves
  // `at` from 8 to 33. CRCs are not compared.
  while (at + 12 <= bytes.size()) {
    const uint32_t n = be32(bytes, at);
    // A length that runs past the end stops the walk; the chunks before it are kept.
    if (at + 12 + n > bytes.size()) break;
    chunks.emplace_back(bytes.substr(at + 4, 4), bytes.substr(at + 8, n));
    at += 12 + n;
  }
  return chunks;
}

std::string TEST_PngAssemble(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  for (const auto& [type, data] : chunks) {
    putBe32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length, while the length counts the data alone.
    const std::string body = type + data;
    out += body;
    putBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  }
  return out;
}

std::vector<uint8_t> TEST_PictureRgb(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      // The low bits left at zero are those RGB565 drops, so the picture survives the conversion
      // unchanged. At x = 10, y = 5 the pixel is 200, 40, 56.
      p[0] = static_cast<uint8_t>(((x + 3 * y) & 31) << 3);
      p[1] = static_cast<uint8_t>(((x / 2 + y) & 63) << 2);
      p[2] = static_cast<uint8_t>(((7 * x + y / 3) & 31) << 3);
    }
  }
  return rgb;
}

uint16_t TEST_Rgb565(uint8_t r, uint8_t g, uint8_t b) {
  // Low bits are cut, not rounded: 200, 40, 56 gives 25, 10 and 7, packed as 0xC947.
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::string TEST_BmpBytes(const std::vector<uint8_t>& rgb, int width, int height) {
  // Rounds a row up to a multiple of 4: width 5 needs 15 bytes and takes 16, width 1024 needs 3072
  // and takes no padding.
  const int stride = (3 * width + 3) / 4 * 4;
  std::string out;
  out += "BM";
  putLe32(out, static_cast<uint32_t>(54 + stride * height));
  putLe16(out, 0);
  putLe16(out, 0);
  putLe32(out, 54);
  putLe32(out, 40);
  putLe32(out, static_cast<uint32_t>(width));
  // A positive height tells BMP readers that the bottom row comes first, which the loop below
  // follows.
  putLe32(out, static_cast<uint32_t>(height));
  putLe16(out, 1);
  putLe16(out, 24);
  // The zeros include the compression field, where 0 means plain pixels, and the palette counts.
  for (int i = 0; i < 6; i++) putLe32(out, 0);
  for (int y = height - 1; y >= 0; y--) {
    for (int x = 0; x < width; x++) {
      const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      // BMP stores blue, green, red.
      out.push_back(static_cast<char>(p[2]));
      out.push_back(static_cast<char>(p[1]));
      out.push_back(static_cast<char>(p[0]));
    }
    out.append(static_cast<size_t>(stride - 3 * width), '\0');
  }
  return out;
}

// Always 28 bytes, which the fixed sizes of both headers rely on: 4 + 28 = 32 for the thumbnail
// and 16 + 28 + 20 = 64 for the recording.
static std::string waypointBytes(const TestWaypoint& w) {
  std::string out;
  out.push_back(static_cast<char>(w.status));
  out.push_back(static_cast<char>(w.icon));
  putBe16(out, w.depth);
  putBe32(out, w.time);
  putBe32(out, static_cast<uint32_t>(w.x));
  putBe32(out, static_cast<uint32_t>(w.y));
  // A name of 12 or more characters fills the field and leaves no closing zero.
  std::string name = w.name.substr(0, 12);
  name.resize(12, '\0');
  return out + name;
}

std::string TEST_ThumbnailHeaderBytes(bool waypointValid, const TestWaypoint& waypoint) {
  std::string out;
  out.push_back(0);  // version
  out.push_back(waypointValid ? 1 : 0);
  out.push_back(0);  // priority
  out.push_back(0);  // pad
  // The waypoint bytes are written even when the valid flag is 0, so the header keeps its size.
  return out + waypointBytes(waypoint);
}

std::string TEST_ThumbnailFileBytes(bool waypointValid, const TestWaypoint& waypoint, size_t pixels, uint16_t first) {
  std::string out = TEST_ThumbnailHeaderBytes(waypointValid, waypoint);
  // The value wraps to 0 after 65535. The default 38400 pixels starting at 0 stay below that.
  for (size_t i = 0; i < pixels; i++) putBe16(out, static_cast<uint16_t>(first + i));
  return out;
}

std::string TEST_RecordingHeaderBytes(const TestRecording& r) {
  std::string out;
  out.push_back(1);  // version
  out.push_back(0);  // water type
  out.push_back(12);  // battery
  out.push_back(r.waypointValid ? 1 : 0);
  putBe32(out, 0x1234);  // model
  putBe32(out, 0);       // temperature
  putBe32(out, 0);       // pressure
  out += waypointBytes(r.waypoint);
  putBe32(out, r.pings);
  putBe32(out, r.totalMs);
  putBe32(out, r.pingBytes);
  putBe32(out, r.firstPeriodMs);
  putBe32(out, r.beamMask);
  return out;
}
