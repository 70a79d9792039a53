/*
 * Builds synthetic images from a spec and writes their samples out as binary PGM/PPM or as
 * headerless raw data with a matching format string. The noise comes from an integer generator
 * seeded by the spec, so equal specs give equal samples and equal files. Plane sizes and the raw
 * format string read the sub-sampling through one helper, which keeps them in step.
 */
#include "support/jp2_images.h"

namespace {

// Components past the end of the list count as 1 x 1, so the list may be empty or shorter than the
// component count.
std::pair<U32, U32> s_sub(const TEST_JP2_ImageSpec& spec, U32 c) {
  return c < spec.subsampling.size() ? spec.subsampling[c] : std::pair<U32, U32>{1, 1};
}

}  // namespace

U32 TEST_JP2_Image::ComponentWidth(U32 c) const {
  // Rounds up: width 5 with dx 2 gives (5 + 1) / 2 = 3. A dx of 0 would divide by zero.
  return (spec.width + s_sub(spec, c).first - 1) / s_sub(spec, c).first;
}

U32 TEST_JP2_Image::ComponentHeight(U32 c) const {
  return (spec.height + s_sub(spec, c).second - 1) / s_sub(spec, c).second;
}

TEST_JP2_Image TEST_JP2_MakeImage(const TEST_JP2_ImageSpec& spec) {
  TEST_JP2_Image image;
  image.spec = spec;
  // Held in 64 bits because a depth of 31 or more would overflow S32. Signed depth 8 gives range
  // 256 and low -128.
  S64 range = S64{1} << spec.depth;
  S64 low = spec.is_signed ? -(range / 2) : 0;
  U32 state = spec.seed * 2654435761u + 12345;
  for (U32 c = 0; c < spec.components; c++) {
    U32 w = image.ComponentWidth(c), h = image.ComponentHeight(c);
    std::vector<S32> plane(static_cast<size_t>(w) * h);
    for (U32 y = 0; y < h; y++) {
      for (U32 x = 0; x < w; x++) {
        // A diagonal gradient, a vertical edge at a third of the width, a noise patch in
        // the middle quarter.
        S64 v = (static_cast<S64>(x + y + c * 7) * (range - 1)) / (w + h + 14);
        // Moving by half the range, modulo the range, makes the edge: at 8 bits 100 becomes 228.
        if (x * 3 >= w && x * 3 < w + w / 3) v = (v + range / 2) % range;
        if (x * 4 >= w && x * 4 < 3 * w && y * 4 >= h && y * 4 < 3 * h) {
          state = state * 1664525u + 1013904223u;
          // The low bits of such a generator repeat quickly, so they are dropped.
          v = (state >> 8) % range;
        }
        plane[static_cast<size_t>(y) * w + x] = static_cast<S32>(v + low);
      }
    }
    image.planes.push_back(std::move(plane));
  }
  return image;
}

std::string TEST_JP2_EncodePnm(const TEST_JP2_Image& image) {
  const TEST_JP2_ImageSpec& s = image.spec;
  // TEST_JP2_Compress takes "" as the cue to use raw input instead.
  if (s.is_signed || (s.components != 1 && s.components != 3) || s.depth > 16) return "";
  for (U32 c = 0; c < s.components; c++) {
    if (s_sub(s, c) != std::pair<U32, U32>{1, 1}) return "";
  }
  U32 maxval = (1u << s.depth) - 1;
  std::string out = std::string(s.components == 1 ? "P5" : "P6") + "\n" + std::to_string(s.width) + " " +
                    std::to_string(s.height) + "\n" + std::to_string(maxval) + "\n";
  for (U32 i = 0; i < s.width * s.height; i++) {
    for (U32 c = 0; c < s.components; c++) {
      U32 v = static_cast<U32>(image.planes[c][i]);
      // PNM stores samples of a maxval above 255 with the high byte first.
      if (maxval > 255) out += static_cast<char>(v >> 8);
      out += static_cast<char>(v & 0xFF);
    }
  }
  return out;
}

std::string TEST_JP2_EncodeRaw(const TEST_JP2_Image& image) {
  std::string out;
  for (U32 c = 0; c < image.spec.components; c++) {
    for (S32 sample : image.planes[c]) {
      // The cast keeps two's complement: -1 at depth 8 is written as 0xFF.
      U32 v = static_cast<U32>(sample);
      if (image.spec.depth > 8) out += static_cast<char>((v >> 8) & 0xFF);
      out += static_cast<char>(v & 0xFF);
    }
  }
  return out;
}

std::string TEST_JP2_RawFormat(const TEST_JP2_Image& image) {
  const TEST_JP2_ImageSpec& s = image.spec;
  // Three 8-bit components with halved chroma give "64,48,3,8,u@1x1:2x2:2x2".
  std::string out = std::to_string(s.width) + "," + std::to_string(s.height) + "," + std::to_string(s.components) +
                    "," + std::to_string(s.depth) + "," + (s.is_signed ? "s" : "u") + "@";
  for (U32 c = 0; c < s.components; c++) {
    if (c > 0) out += ":";
    out += std::to_string(s_sub(s, c).first) + "x" + std::to_string(s_sub(s, c).second);
  }
  return out;
}
